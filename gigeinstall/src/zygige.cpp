// The installer's run: list the drivers, find the high-performance one, look
// at every adapter, upgrade where it runs already, install where it is
// missing, and switch device sharing off for each adapter that has it.
#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "ebsetup/EbSetupLib.h"
#include "gigeinstall/zygige.h"
#include "platform/os.h"
#include "platform/registry_keys.h"

namespace zygige {
namespace {

// The installer record: the pending list grows with the adapters that need
// the driver, so every one of them is installed.
struct Installer_record {
  EbInstaller installer;
  std::vector<const EbNetworkAdapter*> pending;
  const EbDriver* high_performance = nullptr;
};

template <class... Args>
void say(Text t, Args... args) {
  os::debug_output(format_text(text(t), args...).c_str());
}

// DeviceSharing = 0 under the adapter's key. A MAC text that is empty or
// holds a backslash would name another key: nothing is written then. Every
// registry failure is silent.
void update_registry(const PtString& mac) {
  const char* m = mac.GetAscii();
  say(Text::kUpdatingRegistry, m);
  const std::string address = m;
  if (address.empty() || address.find('\\') != std::string::npos) return;
  const std::string key = format_text(text(Text::kRegistryKey), m);
  os::RegistryKey handle = 0;
  if (os::registry_open_key(os::kHkeyLocalMachine, key.c_str(), os::kKeyAllAccess, &handle) != os::kRegSuccess &&
      os::registry_create_key(os::kHkeyLocalMachine, key.c_str(), os::kRegOptionNonVolatile, os::kKeyAllAccess,
                              &handle, nullptr) != os::kRegSuccess)
    return;
  const uint32_t zero = 0;
  os::registry_set_value(handle, text(Text::kDeviceSharing), os::kRegDword, &zero, sizeof zero);
  os::registry_close_key(handle);
}

void find_driver(Installer_record& r) {
  const uint32_t drivers = r.installer.GetDriverCount();
  for (uint32_t i = 0; i < drivers; ++i) {
    const EbDriver* d = r.installer.GetDriver(i);
    if (d == nullptr) continue;
    const PtString name = d->GetName();
    if (name == text(Text::kDriverName)) r.high_performance = d;
    say(Text::kDriverIs, static_cast<int>(i), name.GetAscii());
  }
}

void scan_adapters(Installer_record& r) {
  const uint32_t adapters = r.installer.GetNetworkAdapterCount();
  for (uint32_t i = 0; i < adapters; ++i) {
    const EbNetworkAdapter* a = r.installer.GetNetworkAdapter(i);
    if (a == nullptr) continue;
    if (!a->IsDriverSupported(r.high_performance)) {
      say(Text::kNotSupported, a->GetName().GetAscii());
      continue;
    }
    say(Text::kHasSupport, a->GetName().GetAscii());
    say(Text::kMacAddress, a->GetMACAddress().GetAscii());
    // An adapter that runs no driver needs the driver like any other.
    const EbDriver* current = a->GetCurrentDriver();
    if (current == nullptr || !(current->GetName() == text(Text::kDriverName))) {
      r.pending.push_back(a);
      continue;
    }
    if (current->GetInstalledVersion() != current->GetAvailableVersion()) r.installer.UpdateAll();
    say(Text::kAlreadyInstalled);
    say(Text::kInstalledVersion, current->GetInstalledVersion().GetAscii());
    say(Text::kAvailableVersion, current->GetAvailableVersion().GetAscii());
    update_registry(a->GetMACAddress());
  }
}

// Installs in order and stops at the first failure.
void install_pending(Installer_record& r) {
  if (r.pending.empty()) return;
  say(Text::kInstalling);
  bool successful = false;
  for (const EbNetworkAdapter* a : r.pending) {
    successful = r.installer.Install(a, r.high_performance).IsOK();
    if (!successful) break;
    update_registry(a->GetMACAddress());
  }
  say(Text::kInstallation, text(successful ? Text::kSuccessful : Text::kFailed));
}

}  // namespace

int run() {
  std::unique_ptr<Installer_record> r(new (std::nothrow) Installer_record);
  if (!r) return 0;
  r->installer.Initialize();
  say(Text::kTotalCards, static_cast<int>(r->installer.GetNetworkAdapterCount()));
  say(Text::kSearching);
  find_driver(*r);
  if (r->high_performance == nullptr)
    say(Text::kNotFound);
  else
    scan_adapters(*r);
  install_pending(*r);
  return 0;
}

}  // namespace zygige

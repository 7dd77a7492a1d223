// The installer library's stand-in: adapters through SETUPAPI, drivers from
// the fixture, step-wise binding with roll-back.
#include <algorithm>
#include <mutex>
#include <vector>

#include "ebsetup/EbSetupLib.h"
#include "ebsetup/fixture.h"
#include "platform/setupapi.h"
#include "platform/setupapi_devices.h"

namespace {

using setupapi::Bind_step;

struct Fixture {
  std::mutex lock;
  std::vector<ebsetup::DriverEntry> drivers;
  std::vector<bool> upgrade_pending;  // per entry: installed becomes available at restart
  ebsetup::UpgradeEffect effect = ebsetup::UpgradeEffect::kAfterRestart;
  std::vector<std::string> calls;
};

Fixture& fixture() {
  static Fixture f;
  return f;
}

// Marks an entry upgraded (the lock held): at once or at the next restart.
void upgrade(Fixture& f, size_t entry) {
  if (entry >= f.drivers.size()) return;
  if (f.effect == ebsetup::UpgradeEffect::kAtOnce)
    f.drivers[entry].installed = f.drivers[entry].available;
  else
    f.upgrade_pending[entry] = true;
}

// The paths of the present network adapter interfaces, in order.
std::vector<std::string> adapter_paths(bool* ok) {
  std::vector<std::string> paths;
  const uint32_t list =
      SetupDiGetClassDevsA(&kGuidDevinterfaceNet, nullptr, 0, kDigcfPresent | kDigcfDeviceInterface);
  *ok = list != kSetupInvalidHandle;
  if (!*ok) return paths;
  for (uint32_t i = 0;; ++i) {
    Sp_device_interface_data data{};
    data.cb_size = sizeof data;
    if (!SetupDiEnumDeviceInterfaces(list, nullptr, &kGuidDevinterfaceNet, i, &data)) break;
    uint32_t need = 0;
    SetupDiGetDeviceInterfaceDetailA(list, &data, nullptr, 0, &need, nullptr);
    std::vector<char> block(std::max<uint32_t>(need, sizeof(Sp_device_interface_detail_data_a)));
    auto* detail = reinterpret_cast<Sp_device_interface_detail_data_a*>(block.data());
    detail->cb_size = kSetupDetailSize;
    if (SetupDiGetDeviceInterfaceDetailA(list, &data, detail, static_cast<uint32_t>(block.size()), nullptr, nullptr))
      paths.emplace_back(detail->device_path);
    else
      paths.emplace_back();  // a path that names no device
  }
  SetupDiDestroyDeviceInfoList(list);
  return paths;
}

std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> out;
  size_t start = 0;
  while (start <= text.size() && !text.empty()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    out.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return out;
}

}  // namespace

// ---- EbDriver ------------------------------------------------------------------

PtString EbDriver::GetName() const { return PtString(name_.c_str()); }

PtString EbDriver::GetInstalledVersion() const {
  Fixture& f = fixture();
  std::lock_guard<std::mutex> g(f.lock);
  const size_t e = static_cast<size_t>(entry_);
  return PtString(entry_ >= 0 && e < f.drivers.size() ? f.drivers[e].installed.c_str() : "");
}

PtString EbDriver::GetAvailableVersion() const {
  Fixture& f = fixture();
  std::lock_guard<std::mutex> g(f.lock);
  const size_t e = static_cast<size_t>(entry_);
  return PtString(entry_ >= 0 && e < f.drivers.size() ? f.drivers[e].available.c_str() : "");
}

// ---- EbNetworkAdapter ----------------------------------------------------------

PtString EbNetworkAdapter::GetName() const { return PtString(name_.c_str()); }

PtString EbNetworkAdapter::GetMACAddress() const { return PtString(mac_.c_str()); }

bool EbNetworkAdapter::IsDriverSupported(const EbDriver* driver) const {
  std::string list;
  if (driver == nullptr || !setupapi::device_property(path_, setupapi::kPropertyCompatibleDrivers, &list))
    return false;
  const auto names = split_lines(list);
  return std::find(names.begin(), names.end(), driver->name_) != names.end();
}

const EbDriver* EbNetworkAdapter::GetCurrentDriver() const {
  std::string name;
  if (!setupapi::device_driver(path_, &name) || name.empty()) return nullptr;
  return installer_->driver_named(name);
}

// ---- EbInstaller ---------------------------------------------------------------

struct EbInstaller::Impl {
  std::vector<std::unique_ptr<EbDriver>> drivers;       // null: unreadable entry
  std::vector<std::unique_ptr<EbDriver>> known_by_name;  // drivers adapters run beside the library's
  std::vector<std::unique_ptr<EbNetworkAdapter>> adapters;  // null: unreadable device
};

EbInstaller::EbInstaller() : impl_(std::make_unique<Impl>()) {}
EbInstaller::~EbInstaller() = default;

PtResult EbInstaller::Initialize() {
  Impl fresh;
  {
    Fixture& f = fixture();
    std::lock_guard<std::mutex> g(f.lock);
    for (size_t i = 0; i < f.drivers.size(); ++i)
      fresh.drivers.emplace_back(f.drivers[i].readable ? new EbDriver(f.drivers[i].name, static_cast<int>(i))
                                                       : nullptr);
  }
  bool ok = false;
  for (const std::string& path : adapter_paths(&ok)) {
    std::string name, mac;
    if (path.empty() || !setupapi::device_property(path, setupapi::kPropertyFriendlyName, &name)) {
      fresh.adapters.emplace_back(nullptr);
      continue;
    }
    setupapi::device_property(path, setupapi::kPropertyNetworkAddress, &mac);
    fresh.adapters.emplace_back(new EbNetworkAdapter(this, path, name, mac));
  }
  *impl_ = std::move(fresh);
  return PtResult(ok ? PtResult::OK : PtResult::FAILED);
}

uint32_t EbInstaller::GetNetworkAdapterCount() const { return static_cast<uint32_t>(impl_->adapters.size()); }

const EbNetworkAdapter* EbInstaller::GetNetworkAdapter(uint32_t index) const {
  return index < impl_->adapters.size() ? impl_->adapters[index].get() : nullptr;
}

uint32_t EbInstaller::GetDriverCount() const { return static_cast<uint32_t>(impl_->drivers.size()); }

const EbDriver* EbInstaller::GetDriver(uint32_t index) const {
  return index < impl_->drivers.size() ? impl_->drivers[index].get() : nullptr;
}

// The library's driver of that name (the last of several), else one known
// by name only.
const EbDriver* EbInstaller::driver_named(const std::string& name) const {
  for (auto it = impl_->drivers.rbegin(); it != impl_->drivers.rend(); ++it)
    if (*it && (*it)->name_ == name) return it->get();
  for (const auto& d : impl_->known_by_name)
    if (d->name_ == name) return d.get();
  impl_->known_by_name.emplace_back(new EbDriver(name, -1));
  return impl_->known_by_name.back().get();
}

PtResult EbInstaller::UpdateAll() {
  Fixture& f = fixture();
  std::lock_guard<std::mutex> g(f.lock);
  f.calls.push_back("UpdateAll()");
  for (size_t i = 0; i < f.drivers.size(); ++i) {
    const ebsetup::DriverEntry& d = f.drivers[i];
    if (d.readable && !d.installed.empty() && d.installed != d.available) upgrade(f, i);
  }
  return PtResult(PtResult::OK);
}

PtResult EbInstaller::Install(const EbNetworkAdapter* adapter, const EbDriver* driver) {
  {
    Fixture& f = fixture();
    std::lock_guard<std::mutex> g(f.lock);
    std::string d = "null";
    if (driver) d = driver->name_ + " [" + (driver->entry_ >= 0 ? std::to_string(driver->entry_) : "-") + "]";
    f.calls.push_back("Install(" + (adapter ? adapter->name_ : std::string("null")) + ", " + d + ")");
  }
  std::string old;
  if (adapter == nullptr || driver == nullptr || !setupapi::device_driver(adapter->path_, &old))
    return PtResult(PtResult::INVALID_PARAMETER);
  const std::string& path = adapter->path_;
  const std::string& next = driver->name_;
  auto step = [&](Bind_step s, const std::string& d) { return setupapi::device_bind_step(path, s, d); };

  const bool bound = step(Bind_step::kStop, "") && (old.empty() || step(Bind_step::kUnbind, old)) &&
                     step(Bind_step::kCopy, next) && step(Bind_step::kBind, next) && step(Bind_step::kStart, "");
  if (bound) {
    if (driver->entry_ >= 0) {
      Fixture& f = fixture();
      std::lock_guard<std::mutex> g(f.lock);
      upgrade(f, static_cast<size_t>(driver->entry_));
    }
    return PtResult(PtResult::OK);
  }
  // Roll back: the old driver bound again, the adapter started.
  std::string now;
  setupapi::device_driver(path, &now);
  if (now != old) {
    if (!now.empty()) {
      step(Bind_step::kStop, "");
      step(Bind_step::kUnbind, now);
    }
    if (!old.empty()) step(Bind_step::kBind, old);
  }
  step(Bind_step::kStart, "");
  return PtResult(PtResult::FAILED);
}

// ---- Fixture -------------------------------------------------------------------

namespace ebsetup {

void set_drivers(std::vector<DriverEntry> drivers) {
  Fixture& f = fixture();
  std::lock_guard<std::mutex> g(f.lock);
  f.drivers = std::move(drivers);
  f.upgrade_pending.assign(f.drivers.size(), false);
}

std::vector<DriverEntry> drivers() {
  Fixture& f = fixture();
  std::lock_guard<std::mutex> g(f.lock);
  return f.drivers;
}

void set_upgrade_effect(UpgradeEffect effect) {
  Fixture& f = fixture();
  std::lock_guard<std::mutex> g(f.lock);
  f.effect = effect;
}

std::vector<std::string> calls() {
  Fixture& f = fixture();
  std::lock_guard<std::mutex> g(f.lock);
  return f.calls;
}

void restart() {
  Fixture& f = fixture();
  std::lock_guard<std::mutex> g(f.lock);
  for (size_t i = 0; i < f.drivers.size(); ++i)
    if (f.upgrade_pending[i]) f.drivers[i].installed = f.drivers[i].available;
  f.upgrade_pending.assign(f.drivers.size(), false);
}

void reset() {
  Fixture& f = fixture();
  std::lock_guard<std::mutex> g(f.lock);
  f.drivers.clear();
  f.upgrade_pending.clear();
  f.calls.clear();
  f.effect = UpgradeEffect::kAfterRestart;
}

}  // namespace ebsetup

#pragma once
// ZyGigE: puts the vendor's high-performance GigE network driver ("HPD") on
// every network adapter that supports it, upgrades it where it runs already,
// and switches device sharing off for those adapters in the registry
// parameters of the "Pro1000" network service. Progress goes to the debugger
// output only; the exit code is always 0.
#include <string>

namespace zygige {

// The program's texts, in one table for the program and its tests. The
// printf formats are kept as the installer has always printed them.
enum class Text {
  kTotalCards,        // adapter count
  kSearching,
  kDriverIs,          // driver index, driver name
  kNotFound,
  kHasSupport,        // adapter name
  kMacAddress,        // MAC text
  kAlreadyInstalled,
  kInstalledVersion,  // version text
  kAvailableVersion,  // version text
  kNotSupported,      // adapter name
  kInstalling,
  kInstallation,      // kSuccessful or kFailed
  kSuccessful,
  kFailed,
  kUpdatingRegistry,  // MAC text
  kDriverName,        // the high-performance driver's name
  kRegistryKey,       // under HKEY_LOCAL_MACHINE; MAC text
  kDeviceSharing,     // the value set to 0
  kCount
};

const char* text(Text t);
// The text of a printf format with its arguments, of any length.
std::string format_text(const char* format, ...);

// The whole run: scan the adapters, upgrade, install. Returns the exit code.
int run();

}  // namespace zygige

#pragma once
// What stands behind the installer library's stand-in: the drivers it
// carries, the record of the upgrades and installs it was asked for, and the
// machine's restart. The adapters themselves come from SETUPAPI (simulated
// in sim/netadapters).
//
// Installed versions change when the machine restarts after an upgrade or
// an install (UpgradeEffect::kAfterRestart, the default), so within one run
// an upgraded driver still reports its old installed version;
// UpgradeEffect::kAtOnce makes them change at once instead.
#include <string>
#include <vector>

#include "platform/export.h"

namespace ebsetup {

struct DriverEntry {
  std::string name;
  std::string installed;  // version text; empty when not installed
  std::string available;  // the version the library carries
  bool readable = true;   // false: the library gives no driver for this entry
};

enum class UpgradeEffect { kAfterRestart, kAtOnce };

// The library's drivers as installers initialised from now on see them.
VX_API void set_drivers(std::vector<DriverEntry> drivers);
VX_API std::vector<DriverEntry> drivers();
VX_API void set_upgrade_effect(UpgradeEffect effect);
// Every UpdateAll and Install in order: "UpdateAll()",
// "Install(<adapter name>, <driver name> [<driver entry>])" (entry "-" for a
// driver known by name only).
VX_API std::vector<std::string> calls();
// The machine restarts: the upgrades and installs done take effect.
VX_API void restart();
// No drivers, no calls, no pending upgrades, upgrades after a restart.
VX_API void reset();

}  // namespace ebsetup

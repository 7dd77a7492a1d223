#pragma once
// The device side of SETUPAPI: device interfaces that simulated hardware
// announces, in the order they were added. The system's libraries never
// include this header.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/export.h"
#include "platform/setupapi.h"

namespace setupapi {

// Announces an interface of the class with its device path; present
// interfaces are the ones a list with kDigcfPresent holds.
VX_API void add_device_interface(const Setup_guid& class_guid, const std::string& path, bool present = true);
VX_API void remove_device_interface(const std::string& path);
VX_API void clear_device_interfaces();
// Interface lists now open (tests use it to find leaks).
VX_API int open_lists();

// ---- The device behind an interface ------------------------------------------
// An interface may name a device node: its properties by name, the driver
// bound to it and the steps that bind another driver. Installer libraries
// reach it by the interface's path.
enum class Bind_step : uint32_t { kStop = 1, kUnbind = 2, kCopy = 3, kBind = 4, kStart = 5 };

class Device_node {
 public:
  virtual ~Device_node() = default;
  // False when the device has no such property.
  virtual bool property(const std::string& name, std::string* value) = 0;
  // The driver bound now; empty when none.
  virtual std::string bound_driver() = 0;
  // One step of binding: stop or start the device, unbind the driver, copy
  // or bind `driver`. False when the step failed; a failed step changes
  // nothing.
  virtual bool bind_step(Bind_step step, const std::string& driver) = 0;
};

// Property names of the network adapters: the adapter's name, its MAC
// address text, and the drivers it can run (names separated by '\n').
inline constexpr char kPropertyFriendlyName[] = "FriendlyName";
inline constexpr char kPropertyNetworkAddress[] = "NetworkAddress";
inline constexpr char kPropertyCompatibleDrivers[] = "CompatibleDrivers";

// Announces an interface with the device node behind it (null: an interface
// whose device cannot be read).
VX_API void add_device_node(const Setup_guid& class_guid, const std::string& path, std::shared_ptr<Device_node> node,
                            bool present = true);
// By the interface's path; false for a path without a readable device.
VX_API bool device_property(const std::string& path, const std::string& name, std::string* value);
VX_API bool device_driver(const std::string& path, std::string* driver);
VX_API bool device_bind_step(const std::string& path, Bind_step step, const std::string& driver);

}  // namespace setupapi

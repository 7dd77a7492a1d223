#pragma once
// The device side of SETUPAPI: device interfaces that simulated hardware
// announces, in the order they were added. The system's libraries never
// include this header.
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

}  // namespace setupapi

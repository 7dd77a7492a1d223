#pragma once
// Access rights per handle, as a kernel driver's object manager checks them.
// Every event handle carries the rights it was opened with: create_event and
// open_event grant them all; duplicate_event gives a second handle to the
// same event with fewer. Setting and resetting need kEventModifyState,
// waiting kEventSynchronize.
#include <cstdint>

#include "platform/device.h"
#include "platform/export.h"
#include "platform/sync.h"

namespace os {

enum EventRights : uint32_t {
  kEventQueryState = 0x0001,
  kEventModifyState = 0x0002,
  kEventSynchronize = 0x00100000,
  kEventAllAccess = 0x001F0003,
};

// DuplicateHandle: a new handle to the same event granting only `rights`;
// 0 when the handle is not an open event.
VX_API EventHandle duplicate_event(EventHandle handle, uint32_t rights);
// The rights a handle grants; 0 for a handle that is not an open event.
VX_API uint32_t event_rights(EventHandle handle);
// The event's state, without taking the signal of an automatic-reset event.
VX_API bool event_signalled(EventHandle handle);

// Whether a device handle is open (for a type check on a handle that is no event).
VX_API bool device_handle_open(DeviceHandle handle);

}  // namespace os

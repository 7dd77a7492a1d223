#pragma once
// Events and waits, as the system uses them: named and unnamed events with
// manual or automatic reset, one event object per name within the process,
// waits with a time-out, and the conversion of an event into a handle that an
// interface card's driver can signal.
//
// Handles are 32-bit words (0 is no handle), so that they travel in driver
// request blocks and long parameters unchanged. Every handle refers to one
// event object; the object lives while a handle to it is open.
//
// Waits and the virtual clock: on the virtual clock a wait with a time-out
// never sleeps. It looks at the event, and while the event is not signalled
// it advances virtual time by 1 ms (which runs the clock observers, through
// which simulated devices make progress and may signal the event), until the
// event is signalled or the time-out is reached. A wait that is not satisfied
// therefore returns kWaitTimeout with virtual time moved to its deadline. An
// infinite wait on the virtual clock blocks until another thread signals.
#include <cstdint>

#include "platform/export.h"

namespace os {

using EventHandle = uint32_t;
constexpr uint32_t kInfinite = 0xFFFFFFFFu;

enum WaitResult : uint32_t { kWaitObject0 = 0, kWaitTimeout = 258, kWaitFailed = 0xFFFFFFFFu };

// CreateEventA: a new event, or, when an event of that name exists, a new
// handle to it (its reset kind and state stay as they are; event_existed()
// then answers true). A null or empty name makes an unnamed event.
VX_API EventHandle create_event(bool manual_reset, bool initial_state, const char* name);
// Whether the last create_event on this thread found its name in use.
VX_API bool event_existed();
// OpenEventA: a new handle to the named event, 0 when no event has that name.
VX_API EventHandle open_event(const char* name);
VX_API bool set_event(EventHandle handle);
VX_API bool reset_event(EventHandle handle);
// CloseHandle: false for a handle that is not open.
VX_API bool close_event(EventHandle handle);
// WaitForSingleObject: kWaitObject0 when signalled (an automatic-reset event
// is reset by the wait that takes it), kWaitTimeout, or kWaitFailed for a
// handle that is not open.
VX_API uint32_t wait_for_event(EventHandle handle, uint32_t timeout_ms);
// The handle through which a driver signals the event (OpenVxDHandle's role):
// 0 when the handle is not an open event.
VX_API uint32_t driver_event_handle(EventHandle handle);
// Handles now open, and whether a handle is open; tests use them to find leaks.
VX_API int open_event_handles();
VX_API bool event_handle_open(EventHandle handle);

}  // namespace os

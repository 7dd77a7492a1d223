// The host's user event: created here and handed to the card's driver, which
// signals it per frame, in the way of the running system's driver family.
#include <cstring>

#include "driver_codes.h"
#include "object.h"
#include "platform/sync.h"

namespace kelda {

uint32_t base_set_user_event(DC* dc, uint32_t, uint32_t manual_reset, uint32_t initial_state,
                             const char* name, uint32_t code) {
  const uint32_t replaced = dc->user_event;
  uint32_t kept = 0;
  switch (dc->os_kind) {
    case 1: {
      kept = os::create_event(manual_reset != 0, initial_state != 0, name);
      uint32_t in[2] = {os::driver_event_handle(kept), code};
      uint32_t out[2] = {};
      driver_request(dc, kVxdSetEvent, in, sizeof in, out, sizeof out);
      break;
    }
    case 3: {
      // The driver opens the named event itself; the object keeps none unless
      // the driver refuses, and then keeps an event of its own to set.
      uint32_t in[3] = {code, address_of(name), 0};
      uint32_t out[3] = {};
      if (!driver_request(dc, kKdSetEvent, in, sizeof in, out, sizeof out))
        kept = os::create_event(false, false, "Demo");
      break;
    }
    case 4: {
      kept = os::create_event(manual_reset != 0, initial_state != 0, name);
      uint32_t in[3] = {code, address_of(name), kept};
      uint32_t out[3] = {};
      driver_request(dc, kKdSetEvent, in, sizeof in, out, sizeof out);
      break;
    }
    default:
      break;
  }
  dc->user_event = kept;
  // The handle this call replaces is the object's own: close it, not drop it.
  if (replaced != 0 && replaced != kept) os::close_event(replaced);
  return kept;
}

}  // namespace kelda

#pragma once
// A worker thread's pause that leaves the virtual clock to others.
//
// os::sleep_ms moves virtual time itself; a worker thread that paused with
// it would drive the clock at its own pace. pause_thread_ms waits instead:
// on the real clock it sleeps ms milliseconds; on the virtual clock it
// returns once someone else (the test, or a wait that steps the clock) has
// moved virtual time ms milliseconds on, or the clock went back to real time.
#include <cstdint>

#include "platform/export.h"

namespace os {

VX_API void pause_thread_ms(uint32_t ms);

}  // namespace os

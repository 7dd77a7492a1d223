#pragma once
// The camera-head demos' frame wait: virtual time moves on until the head
// reports a new frame; false after a generous real-time limit.
#include <chrono>
#include <thread>

#include "core/controller_object.h"
#include "datacollect/kelda.h"
#include "platform/os.h"

inline bool Wait_for_head_frame(Controller_object* o) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  call_slot<int32_t>(o, kClear_frame_status);
  while ((call_slot<int32_t>(o, kCheck_data) & kStatusNewFrame) == 0) {
    if (std::chrono::steady_clock::now() > until) return false;
    os::advance_clock(1);
    std::this_thread::sleep_for(std::chrono::microseconds(50));
  }
  return true;
}

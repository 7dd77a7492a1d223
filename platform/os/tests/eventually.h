#pragma once
// Waiting in a test for what another thread does. The condition is looked at
// every 100 us of real time until it holds, for at most a minute: far above
// any scheduling delay of a loaded machine, so that a wait fails only when
// its condition never comes. Wait only for a condition that stays true once
// it holds (a count reached, a read queued, an event left set); a state that
// passes can be missed by every look.
#include <chrono>
#include <functional>
#include <thread>

#include "platform/os.h"

inline bool eventually(const std::function<bool()>& condition,
                       std::chrono::steady_clock::duration limit = std::chrono::seconds(60)) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return condition();
    std::this_thread::sleep_for(std::chrono::microseconds(100));
  }
  return true;
}

// The same, moving the virtual clock on by 1 ms before each look: for what
// another thread does when its timed wait runs out. Such a wait counts from
// the moment the thread enters it, which the test cannot see, so moving the
// clock once by the time-out may come before the thread waits.
inline bool eventually_moving_clock(const std::function<bool()>& condition,
                                    std::chrono::steady_clock::duration limit = std::chrono::seconds(60)) {
  return eventually(
      [&] {
        os::advance_clock(1);
        return condition();
      },
      limit);
}

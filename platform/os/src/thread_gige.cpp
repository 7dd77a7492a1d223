#include "platform/thread_gige.h"

#include <chrono>
#include <thread>

#include "platform/os.h"

namespace os {

void pause_thread_ms(uint32_t ms) {
  if (!virtual_clock()) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    return;
  }
  const uint32_t start = tick_count();
  while (virtual_clock() && tick_count() - start < ms) std::this_thread::sleep_for(std::chrono::microseconds(100));
}

}  // namespace os

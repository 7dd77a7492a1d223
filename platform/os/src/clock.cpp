// Tick count, sleep and local time, on the real clock or on a virtual one.
#include <sys/time.h>
#include <time.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>

#include "platform/os.h"

namespace os {
namespace {

struct ClockState {
  std::mutex lock;
  bool is_virtual = false;
  uint32_t now = 0;  // virtual tick count
  int next_id = 1;
  std::map<int, std::function<void(uint32_t)>> observers;
};

ClockState& state() {
  static ClockState s;
  return s;
}

const std::chrono::steady_clock::time_point g_start = std::chrono::steady_clock::now();

// Virtual time starts at the start of 2026 for listing time stamps.
constexpr time_t kVirtualEpoch = 1767225600;

}  // namespace

uint32_t tick_count() {
  ClockState& s = state();
  {
    std::lock_guard<std::mutex> g(s.lock);
    if (s.is_virtual) return s.now;
  }
  auto d = std::chrono::steady_clock::now() - g_start;
  return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(d).count());
}

void use_virtual_clock(bool on, uint32_t start_ms) {
  ClockState& s = state();
  std::lock_guard<std::mutex> g(s.lock);
  s.is_virtual = on;
  s.now = start_ms;
}

bool virtual_clock() {
  ClockState& s = state();
  std::lock_guard<std::mutex> g(s.lock);
  return s.is_virtual;
}

void advance_clock(uint32_t ms) {
  ClockState& s = state();
  std::map<int, std::function<void(uint32_t)>> observers;
  uint32_t now;
  {
    std::lock_guard<std::mutex> g(s.lock);
    if (!s.is_virtual) return;
    s.now += ms;
    now = s.now;
    observers = s.observers;
  }
  // Observers run outside the lock: they may read the clock or sleep.
  for (auto& [id, fn] : observers) fn(now);
}

void sleep_ms(uint32_t ms) {
  if (virtual_clock()) {
    advance_clock(ms);
    std::this_thread::yield();
    return;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

int add_clock_observer(std::function<void(uint32_t)> fn) {
  ClockState& s = state();
  std::lock_guard<std::mutex> g(s.lock);
  int id = s.next_id++;
  s.observers[id] = std::move(fn);
  return id;
}

void remove_clock_observer(int id) {
  ClockState& s = state();
  std::lock_guard<std::mutex> g(s.lock);
  s.observers.erase(id);
}

LocalTime local_time() {
  time_t secs;
  int ms;
  if (virtual_clock()) {
    uint32_t t = tick_count();
    secs = kVirtualEpoch + t / 1000;
    ms = static_cast<int>(t % 1000);
  } else {
    timeval tv;
    gettimeofday(&tv, nullptr);
    secs = tv.tv_sec;
    ms = static_cast<int>(tv.tv_usec / 1000);
  }
  tm parts;
  // The virtual clock runs in a fixed time zone (UTC), so that stamps do not
  // depend on the machine's zone.
  if (virtual_clock()) gmtime_r(&secs, &parts);
  else localtime_r(&secs, &parts);
  return LocalTime{parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday, parts.tm_hour,
                   parts.tm_min,         parts.tm_sec,      ms,           parts.tm_wday};
}

void time_stamp(char* buf, size_t size) {
  if (buf == nullptr || size == 0) return;
  LocalTime t = local_time();
  static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  char date[32];
  snprintf(date, sizeof date, "%s %s %2d %02d:%02d:%02d %d", kDays[t.weekday % 7], kMonths[(t.month - 1) % 12],
           t.day, t.hour, t.minute, t.second, t.year);
  snprintf(buf, size, "%.19s.%03hu", date, static_cast<unsigned short>(t.millisecond));
}

}  // namespace os

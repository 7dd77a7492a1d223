// Threads over std::thread with a handle table, waits for a thread's end on
// the real or the virtual clock, the wait on several events, and critical
// sections over a recursive mutex. Waits look at their object under its mutex
// and pause between looks; they use no condition variable, whose waits the
// thread checker (helgrind) does not follow on this 32-bit platform.
#include "platform/thread.h"

#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/os.h"

namespace os {
namespace {

struct ThreadRecord {
  std::mutex lock;
  bool ended = false;
  uint32_t exit_code = kStillActive;
  int priority = kThreadPriorityNormal;
};

struct Table {
  std::mutex lock;
  std::map<ThreadHandle, std::shared_ptr<ThreadRecord>> handles;
  ThreadHandle next = 0x2000;
};

Table& table() {
  static Table* t = new Table;  // outlives every static user and detached thread
  return *t;
}

std::atomic<int> g_running{0};
std::atomic<uint32_t> g_next_id{1};
thread_local uint32_t t_id = 0;

std::shared_ptr<ThreadRecord> find(ThreadHandle handle) {
  Table& t = table();
  std::lock_guard<std::mutex> g(t.lock);
  auto it = t.handles.find(handle);
  return it == t.handles.end() ? nullptr : it->second;
}

bool known_priority(int p) {
  switch (p) {
    case kThreadPriorityIdle:
    case kThreadPriorityLowest:
    case kThreadPriorityBelowNormal:
    case kThreadPriorityNormal:
    case kThreadPriorityAboveNormal:
    case kThreadPriorityHighest:
    case kThreadPriorityTimeCritical:
      return true;
    default:
      return false;
  }
}

// The pause between two looks at a set of events.
constexpr auto kPollPause = std::chrono::microseconds(100);

}  // namespace

ThreadHandle create_thread(ThreadProc proc, void* arg) {
  if (proc == nullptr) return 0;
  auto rec = std::make_shared<ThreadRecord>();
  ThreadHandle h;
  {
    Table& t = table();
    std::lock_guard<std::mutex> g(t.lock);
    do {
      h = t.next;
      t.next += 4;
      if (t.next == 0 || t.next >= 0xFFFF0000u) t.next = 0x2000;
    } while (h == 0 || t.handles.count(h) != 0);
    t.handles[h] = rec;
  }
  g_running.fetch_add(1);
  try {
    std::thread th([rec, proc, arg] {
      uint32_t code = proc(arg);
      {
        std::lock_guard<std::mutex> g(rec->lock);
        rec->exit_code = code;
        rec->ended = true;
        g_running.fetch_sub(1);
      }
    });
    th.detach();
  } catch (...) {
    g_running.fetch_sub(1);
    Table& t = table();
    std::lock_guard<std::mutex> g(t.lock);
    t.handles.erase(h);
    return 0;
  }
  return h;
}

bool set_thread_priority(ThreadHandle handle, int priority) {
  auto rec = find(handle);
  if (!rec || !known_priority(priority)) return false;
  std::lock_guard<std::mutex> g(rec->lock);
  rec->priority = priority;
  return true;
}

int thread_priority(ThreadHandle handle) {
  auto rec = find(handle);
  if (!rec) return kThreadPriorityNormal;
  std::lock_guard<std::mutex> g(rec->lock);
  return rec->priority;
}

uint32_t wait_for_thread(ThreadHandle handle, uint32_t timeout_ms) {
  auto rec = find(handle);
  if (!rec) return kWaitFailed;
  auto ended = [&] {
    std::lock_guard<std::mutex> g(rec->lock);
    return rec->ended;
  };
  if (ended()) return kWaitObject0;
  if (timeout_ms == 0) return kWaitTimeout;
  // On the virtual clock time moves by 1 ms per look, with a moment of real
  // time for the thread after each step.
  const bool on_virtual = virtual_clock();
  const uint32_t start_tick = tick_count();
  const auto start_real = std::chrono::steady_clock::now();
  for (;;) {
    if (timeout_ms != kInfinite) {
      if (on_virtual && virtual_clock()) {
        if (tick_count() - start_tick >= timeout_ms) return ended() ? kWaitObject0 : kWaitTimeout;
        advance_clock(1);
      } else if (std::chrono::steady_clock::now() - start_real >= std::chrono::milliseconds(timeout_ms)) {
        return ended() ? kWaitObject0 : kWaitTimeout;
      }
    }
    std::this_thread::sleep_for(kPollPause);
    if (ended()) return kWaitObject0;
  }
}

bool thread_exit_code(ThreadHandle handle, uint32_t* code) {
  auto rec = find(handle);
  if (!rec || code == nullptr) return false;
  std::lock_guard<std::mutex> g(rec->lock);
  *code = rec->exit_code;
  return true;
}

bool close_thread(ThreadHandle handle) {
  Table& t = table();
  std::lock_guard<std::mutex> g(t.lock);
  return t.handles.erase(handle) != 0;
}

int open_thread_handles() {
  Table& t = table();
  std::lock_guard<std::mutex> g(t.lock);
  return static_cast<int>(t.handles.size());
}

int running_threads() { return g_running.load(); }

namespace {
thread_local int t_priority = kThreadPriorityNormal;
}

bool set_current_thread_priority(int priority) {
  if (!known_priority(priority)) return false;
  t_priority = priority;
  return true;
}

int current_thread_priority() { return t_priority; }

uint32_t current_thread_id() {
  if (t_id == 0) t_id = g_next_id.fetch_add(1);
  return t_id;
}

uint32_t wait_for_any(const EventHandle* handles, uint32_t count, uint32_t timeout_ms) {
  if (handles == nullptr || count == 0) return kWaitFailed;
  for (uint32_t i = 0; i < count; ++i)
    if (!event_handle_open(handles[i])) return kWaitFailed;
  const bool on_virtual = virtual_clock();
  const uint32_t start_tick = tick_count();
  const auto start_real = std::chrono::steady_clock::now();
  for (;;) {
    for (uint32_t i = 0; i < count; ++i) {
      uint32_t r = wait_for_event(handles[i], 0);
      if (r == kWaitObject0) return kWaitObject0 + i;
      if (r == kWaitFailed) return kWaitFailed;
    }
    if (timeout_ms == 0) return kWaitTimeout;
    if (timeout_ms != kInfinite) {
      if (on_virtual && virtual_clock()) {
        if (tick_count() - start_tick >= timeout_ms) return kWaitTimeout;
      } else {
        auto waited = std::chrono::steady_clock::now() - start_real;
        if (waited >= std::chrono::milliseconds(timeout_ms)) return kWaitTimeout;
      }
    }
    std::this_thread::sleep_for(kPollPause);
  }
}

struct CriticalSection::Impl {
  std::recursive_mutex mutex;
};

CriticalSection::CriticalSection() : impl_(new Impl) {}
CriticalSection::~CriticalSection() { delete impl_; }
void CriticalSection::enter() { impl_->mutex.lock(); }
void CriticalSection::leave() { impl_->mutex.unlock(); }
bool CriticalSection::try_enter() { return impl_->mutex.try_lock(); }

}  // namespace os

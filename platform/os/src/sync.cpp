// Events: a handle table over shared event objects, a name table of weak
// references, and waits on the real or the virtual clock.
#include "platform/sync.h"

#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "platform/object_rights.h"
#include "platform/os.h"

namespace os {
namespace {

struct Event {
  std::mutex lock;
  std::condition_variable changed;
  bool manual = false;
  bool signalled = false;
  std::string name;

  // Takes the signal when it is there; an automatic-reset event loses it.
  bool take() {
    if (!signalled) return false;
    if (!manual) signalled = false;
    return true;
  }
};

struct Table {
  std::mutex lock;
  std::map<EventHandle, std::shared_ptr<Event>> handles;
  std::map<std::string, std::weak_ptr<Event>> names;
  std::map<EventHandle, uint32_t> rights;  // access granted through each handle
  EventHandle next = 0x1000;
};

Table& table() {
  static Table* t = new Table;  // outlives every static user
  return *t;
}

thread_local bool t_existed = false;

// Caller holds the table lock.
EventHandle add_handle(Table& t, std::shared_ptr<Event> event, uint32_t rights = kEventAllAccess) {
  EventHandle h;
  do {
    h = t.next;
    t.next += 4;
    if (t.next == 0 || t.next == kInfinite) t.next = 0x1000;
  } while (h == 0 || t.handles.count(h) != 0);
  t.handles[h] = std::move(event);
  t.rights[h] = rights;
  return h;
}

std::shared_ptr<Event> find(EventHandle handle) {
  Table& t = table();
  std::lock_guard<std::mutex> g(t.lock);
  auto it = t.handles.find(handle);
  return it == t.handles.end() ? nullptr : it->second;
}

// The event behind a handle that grants `needed`; null otherwise.
std::shared_ptr<Event> find(EventHandle handle, uint32_t needed) {
  Table& t = table();
  std::lock_guard<std::mutex> g(t.lock);
  auto it = t.handles.find(handle);
  if (it == t.handles.end() || (t.rights[handle] & needed) != needed) return nullptr;
  return it->second;
}

}  // namespace

EventHandle create_event(bool manual_reset, bool initial_state, const char* name) {
  Table& t = table();
  std::lock_guard<std::mutex> g(t.lock);
  t_existed = false;
  std::string key = name ? name : "";
  if (!key.empty()) {
    auto it = t.names.find(key);
    if (it != t.names.end()) {
      if (auto existing = it->second.lock()) {
        t_existed = true;
        return add_handle(t, existing);
      }
      t.names.erase(it);
    }
  }
  auto event = std::make_shared<Event>();
  event->manual = manual_reset;
  event->signalled = initial_state;
  event->name = key;
  if (!key.empty()) t.names[key] = event;
  return add_handle(t, event);
}

bool event_existed() { return t_existed; }

EventHandle open_event(const char* name) {
  if (name == nullptr || *name == 0) return 0;
  Table& t = table();
  std::lock_guard<std::mutex> g(t.lock);
  auto it = t.names.find(name);
  if (it == t.names.end()) return 0;
  auto existing = it->second.lock();
  if (!existing) return 0;
  return add_handle(t, existing);
}

bool set_event(EventHandle handle) {
  auto event = find(handle, kEventModifyState);
  if (!event) return false;
  {
    std::lock_guard<std::mutex> g(event->lock);
    event->signalled = true;
  }
  event->changed.notify_all();
  return true;
}

bool reset_event(EventHandle handle) {
  auto event = find(handle, kEventModifyState);
  if (!event) return false;
  std::lock_guard<std::mutex> g(event->lock);
  event->signalled = false;
  return true;
}

bool close_event(EventHandle handle) {
  std::shared_ptr<Event> event;
  Table& t = table();
  std::lock_guard<std::mutex> g(t.lock);
  auto it = t.handles.find(handle);
  if (it == t.handles.end()) return false;
  event = std::move(it->second);
  t.handles.erase(it);
  t.rights.erase(handle);
  // The last handle of a named event frees its name.
  if (!event->name.empty() && event.use_count() == 1) t.names.erase(event->name);
  return true;
}

uint32_t wait_for_event(EventHandle handle, uint32_t timeout_ms) {
  auto event = find(handle, kEventSynchronize);
  if (!event) return kWaitFailed;
  {
    std::unique_lock<std::mutex> g(event->lock);
    if (event->take()) return kWaitObject0;
    if (timeout_ms == 0) return kWaitTimeout;
    if (timeout_ms == kInfinite) {
      event->changed.wait(g, [&] { return event->signalled; });
      event->take();
      return kWaitObject0;
    }
    if (!virtual_clock()) {
      // Timed: the event is looked at every millisecond up to the deadline
      // (timed condition waits are not followed by valgrind's thread checkers
      // on this target; an untimed wait, above, is).
      auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
      for (;;) {
        g.unlock();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        g.lock();
        if (event->take()) return kWaitObject0;
        if (std::chrono::steady_clock::now() >= deadline) return kWaitTimeout;
      }
    }
  }
  // Virtual clock: step time to the deadline, looking at the event after each
  // step; the clock observers run outside the event's lock.
  const uint32_t start = tick_count();
  for (;;) {
    uint32_t waited = tick_count() - start;
    if (waited >= timeout_ms) break;
    advance_clock(1);
    std::this_thread::yield();
    std::lock_guard<std::mutex> g(event->lock);
    if (event->take()) return kWaitObject0;
    if (!virtual_clock()) break;  // the test went back to real time
  }
  std::lock_guard<std::mutex> g(event->lock);
  return event->take() ? kWaitObject0 : kWaitTimeout;
}

uint32_t driver_event_handle(EventHandle handle) { return find(handle) ? handle : 0; }

int open_event_handles() {
  Table& t = table();
  std::lock_guard<std::mutex> g(t.lock);
  return static_cast<int>(t.handles.size());
}

bool event_handle_open(EventHandle handle) { return find(handle) != nullptr; }

EventHandle duplicate_event(EventHandle handle, uint32_t rights) {
  Table& t = table();
  std::lock_guard<std::mutex> g(t.lock);
  auto it = t.handles.find(handle);
  if (it == t.handles.end()) return 0;
  return add_handle(t, it->second, rights);
}

uint32_t event_rights(EventHandle handle) {
  Table& t = table();
  std::lock_guard<std::mutex> g(t.lock);
  auto it = t.rights.find(handle);
  return it == t.rights.end() ? 0 : it->second;
}

bool event_signalled(EventHandle handle) {
  auto event = find(handle);
  if (!event) return false;
  std::lock_guard<std::mutex> g(event->lock);
  return event->signalled;
}

}  // namespace os

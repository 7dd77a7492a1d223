// Events and references to user events, deferred work, DPCs, the interrupt
// controller and critical regions.
#include <algorithm>
#include <atomic>
#include <deque>
#include <map>
#include <vector>

#include "internal.h"
#include "platform/object_rights.h"
#include "platform/sync.h"

namespace kn {
namespace detail {
namespace {

// State shared by the deferred work, DPC and reference functions. All of it is guarded by the
// kernel lock except critical_depth, which is atomic because the critical region functions take no
// lock.
struct SyncState {
  std::deque<std::function<void()>> deferred;
  std::deque<Dpc*> dpcs;
  bool hold_dpcs = false;
  int references = 0;
  std::atomic<int> critical_depth{0};
};

SyncState& sync_state() {
  static SyncState* s = new SyncState;
  return *s;
}

}  // namespace

void defer(std::function<void()> work) {
  std::lock_guard<std::recursive_mutex> g(kernel_lock());
  sync_state().deferred.push_back(std::move(work));
}

// Runs the oldest deferred item, if there is one. The item leaves the queue before it runs, so it
// may defer more work, which goes to the back. The lock taken here is released first, though a
// caller may still hold its own.
bool run_deferred() {
  std::function<void()> work;
  {
    std::lock_guard<std::recursive_mutex> g(kernel_lock());
    auto& d = sync_state().deferred;
    if (d.empty()) return false;
    work = std::move(d.front());
    d.pop_front();
  }
  work();
  return true;
}

}  // namespace detail

using namespace detail;

int complete_pending_lower() {
  int n = 0;
  while (run_deferred()) n++;
  return n;
}

// ---- Events ----------------------------------------------------------------------------
void initialize_event(Event* event, EventKind kind, bool state) {
  event->user_handle = 0;
  event->kind = kind;
  event->signalled = state ? 1 : 0;
}

int32_t set_event(Event* event, int32_t, bool) {
  // An event with a user handle keeps its state in the operating system's event; signalled is then
  // not used. Either way the result is the state before the call, so setting a clear event twice
  // returns 0 and then 1.
  if (event->user_handle) {
    bool before = os::event_signalled(event->user_handle);
    os::set_event(event->user_handle);
    return before ? 1 : 0;
  }
  int32_t before = event->signalled;
  event->signalled = 1;
  return before;
}

void clear_event(Event* event) {
  if (event->user_handle)
    os::reset_event(event->user_handle);
  else
    event->signalled = 0;
}

int32_t read_event_state(Event* event) {
  if (event->user_handle) return os::event_signalled(event->user_handle) ? 1 : 0;
  return event->signalled;
}

// Never blocks. It runs deferred items one by one until the event is set, which is how a request
// pended by the bus gets completed. If the queue runs dry first, nothing queued can set the event
// any more and the wait fails.
Status wait_for_event(Event* event) {
  while (!read_event_state(event)) {
    if (!run_deferred()) return kUnsuccessful;
  }
  // A synchronization event is used up by the wait that it satisfies; a notification event stays
  // set.
  if (event->kind == kSynchronizationEvent) clear_event(event);
  return kSuccess;
}

// ---- Object references ---------------------------------------------------------------------
Status reference_object_by_handle(uint32_t handle, uint32_t desired_access, ObjectType type, AccessMode mode,
                                  Event** object) {
  *object = nullptr;
  // An open device handle is a real handle of the wrong type, so it gets a different status from a
  // handle that is not open at all.
  if (!os::event_handle_open(handle)) return os::device_handle_open(handle) ? kObjectTypeMismatch : kInvalidHandle;
  if (type != kEventObject) return kObjectTypeMismatch;
  // Each requested right must be present, but only for user mode callers; kernel mode skips the
  // check.
  if (mode == kUserMode && (os::event_rights(handle) & desired_access) != desired_access) return kAccessDenied;
  // The reference owns a duplicate with full access, so it still works after the caller closes its
  // handle, and it can set an event whose original handle only allowed waiting.
  os::EventHandle own = os::duplicate_event(handle, os::kEventAllAccess);
  if (!own) return kInvalidHandle;
  auto* e = new Event{own, kNotificationEvent, 0};
  std::lock_guard<std::recursive_mutex> g(kernel_lock());
  sync_state().references++;
  *object = e;
  return kSuccess;
}

// Closes the duplicate and frees the Event, so it may be given only objects from
// reference_object_by_handle, once each.
void dereference_object(Event* object) {
  if (!object) return;
  os::close_event(object->user_handle);
  delete object;
  std::lock_guard<std::recursive_mutex> g(kernel_lock());
  sync_state().references--;
}

int live_object_references() {
  std::lock_guard<std::recursive_mutex> g(kernel_lock());
  return sync_state().references;
}

// ---- DPCs --------------------------------------------------------------------------------------
void initialize_dpc(Dpc* dpc, DpcRoutine routine, void* context) {
  dpc->routine = routine;
  dpc->context = context;
  dpc->argument1 = dpc->argument2 = nullptr;
  // Must not be done to a DPC that is still queued: with the mark cleared, insert_queue_dpc would
  // put it in the queue a second time.
  dpc->queued = 0;
}

bool insert_queue_dpc(Dpc* dpc, void* argument1, void* argument2) {
  std::lock_guard<std::recursive_mutex> g(kernel_lock());
  // A DPC sits in the queue at most once. A second insert before it runs is refused and the
  // arguments of the first are kept.
  if (dpc->queued) return false;
  dpc->queued = 1;
  dpc->argument1 = argument1;
  dpc->argument2 = argument2;
  sync_state().dpcs.push_back(dpc);
  return true;
}

bool remove_queue_dpc(Dpc* dpc) {
  std::lock_guard<std::recursive_mutex> g(kernel_lock());
  if (!dpc->queued) return false;
  auto& q = sync_state().dpcs;
  q.erase(std::remove(q.begin(), q.end(), dpc), q.end());
  dpc->queued = 0;
  return true;
}

void hold_dpcs(bool hold) {
  std::lock_guard<std::recursive_mutex> g(kernel_lock());
  sync_state().hold_dpcs = hold;
}

// Drains the queue in order under the kernel lock and returns how many routines ran.
int run_dpcs() {
  std::lock_guard<std::recursive_mutex> g(kernel_lock());
  auto& q = sync_state().dpcs;
  int n = 0;
  while (!q.empty()) {
    Dpc* dpc = q.front();
    q.pop_front();
    // Cleared before the call, so the routine can queue its own DPC again. This same loop then
    // runs it, since it ends only on an empty queue.
    dpc->queued = 0;
    dpc->routine(dpc, dpc->context, dpc->argument1, dpc->argument2);
    n++;
  }
  return n;
}

int queued_dpcs() {
  std::lock_guard<std::recursive_mutex> g(kernel_lock());
  return static_cast<int>(sync_state().dpcs.size());
}

// ---- Interrupt controller -------------------------------------------------------------------------
struct Interrupt {
  uint32_t vector;
  InterruptRoutine routine;
  void* context;
  // Set only by connect_foreign_interrupt, where routine is null. signal_interrupt tests it to
  // decide which of the two to call.
  std::function<bool()> foreign;
  int id;
  bool shared;
  InterruptMode mode;
  uint8_t irql;
};

namespace {

// The simulated controller. The kernel lock guards its tables, while interrupt_lock is held around
// service routines and by synchronize_execution, which keeps those two apart.
struct Controller {
  std::recursive_mutex interrupt_lock;
  std::map<uint32_t, std::vector<Interrupt*>> lines;
  // Signals not yet delivered, counted per vector, so two signals on one vector lead to two passes
  // over its line.
  std::map<uint32_t, int> pending;
  bool delivering = false;
  int unclaimed = 0;
  // Starts at 1, which leaves 0 free as the failure result of connect_foreign_interrupt.
  int next_id = 1;
  int fail_count = 0;
  Status fail_status = kUnsuccessful;
};

Controller& controller() {
  static Controller* c = new Controller;
  return *c;
}

// An empty line accepts any interrupt. After that, both the newcomer and those already there must
// be shared, so an exclusive interrupt is always alone on its vector.
Status attach_line(Interrupt* intr) {
  Controller& c = controller();
  auto& line = c.lines[intr->vector];
  for (Interrupt* other : line)
    if (!other->shared || !intr->shared) return kInvalidParameter;
  line.push_back(intr);
  return kSuccess;
}

void detach_line(Interrupt* intr) {
  Controller& c = controller();
  auto& line = c.lines[intr->vector];
  line.erase(std::remove(line.begin(), line.end(), intr), line.end());
}

}  // namespace

Status connect_interrupt(Interrupt** interrupt, InterruptRoutine routine, void* context, uint32_t vector,
                         uint8_t irql, uint8_t, InterruptMode mode, bool shared, uint32_t, bool) {
  std::lock_guard<std::recursive_mutex> g(kernel_lock());
  Controller& c = controller();
  *interrupt = nullptr;
  // Failures ordered by fail_connect_interrupt come first and touch no line. Foreign connections
  // do not pass through here and use none of them up.
  if (c.fail_count > 0) {
    c.fail_count--;
    return c.fail_status;
  }
  auto* intr = new Interrupt{vector, routine, context, {}, c.next_id++, shared, mode, irql};
  Status s = attach_line(intr);
  if (!succeeded(s)) {
    delete intr;
    return s;
  }
  *interrupt = intr;
  return kSuccess;
}

void disconnect_interrupt(Interrupt* interrupt) {
  if (!interrupt) return;
  std::lock_guard<std::recursive_mutex> g(kernel_lock());
  // signal_interrupt holds the kernel lock for its whole delivery, so another thread cannot free
  // an interrupt while its routine is being called.
  detach_line(interrupt);
  delete interrupt;
}

uint8_t synchronize_execution(Interrupt* interrupt, SynchronizeRoutine routine, void* context) {
  // One lock serves all interrupts, so the routine cannot overlap any service routine on another
  // thread. Being recursive, it also lets a service routine call this.
  std::lock_guard<std::recursive_mutex> g(controller().interrupt_lock);
  return routine(context);
}

// Delivers a signal before returning. A signal raised by a service routine is only counted, and
// the outer call picks it up: if a routine on vector 50 signals 60, the nested call returns at
// once and the loop then finds 60 pending. Waiting vectors are served lowest number first.
void signal_interrupt(uint32_t vector) {
  std::lock_guard<std::recursive_mutex> g(kernel_lock());
  Controller& c = controller();
  c.pending[vector]++;
  if (c.delivering) return;
  c.delivering = true;
  for (;;) {
    auto it = std::find_if(c.pending.begin(), c.pending.end(), [](const auto& p) { return p.second > 0; });
    if (it == c.pending.end()) break;
    it->second--;
    // A copy, so a service routine that connects another interrupt does not disturb the loop over
    // the line.
    std::vector<Interrupt*> line = c.lines[it->first];
    bool claimed = false;
    {
      std::lock_guard<std::recursive_mutex> il(c.interrupt_lock);
      for (Interrupt* intr : line) {
        // A nonzero result claims the interrupt, and the routines connected later are then not
        // called.
        claimed = intr->foreign ? intr->foreign() : intr->routine(intr, intr->context) != 0;
        if (claimed) break;
      }
    }
    // Counted once per signal, including signals on a vector with nothing connected.
    if (!claimed) c.unclaimed++;
  }
  c.delivering = false;
  // DPCs wait until every pending signal is delivered. As delivering is already false, a DPC
  // routine that signals starts a full delivery of its own.
  if (!sync_state().hold_dpcs) run_dpcs();
}

int unclaimed_interrupts() {
  std::lock_guard<std::recursive_mutex> g(kernel_lock());
  return controller().unclaimed;
}

int connect_foreign_interrupt(uint32_t vector, std::function<bool()> service) {
  std::lock_guard<std::recursive_mutex> g(kernel_lock());
  Controller& c = controller();
  // Foreign devices always join as shared, so the connection fails with 0 only when an exclusive
  // interrupt holds the vector.
  auto* intr = new Interrupt{vector, nullptr, nullptr, std::move(service), c.next_id++, true, kLevelSensitive, 0};
  if (!succeeded(attach_line(intr))) {
    delete intr;
    return 0;
  }
  return intr->id;
}

void disconnect_foreign_interrupt(int id) {
  std::lock_guard<std::recursive_mutex> g(kernel_lock());
  for (auto& [vector, line] : controller().lines) {
    for (Interrupt* intr : line) {
      // Ids come from the same counter as those of driver interrupts, so the second test keeps a
      // driver's interrupt from being removed here.
      if (intr->id == id && intr->foreign) {
        detach_line(intr);
        delete intr;
        // Must leave at once: detach_line has just changed the vector that this loop walks. An
        // unknown id falls through and changes nothing.
        return;
      }
    }
  }
}

int connected_interrupts(uint32_t vector) {
  std::lock_guard<std::recursive_mutex> g(kernel_lock());
  return static_cast<int>(controller().lines[vector].size());
}

void fail_connect_interrupt(Status status, int count) {
  std::lock_guard<std::recursive_mutex> g(kernel_lock());
  controller().fail_status = status;
  controller().fail_count = count;
}

// ---- Critical regions ------------------------------------------------------------------------------
void enter_critical_region() { sync_state().critical_depth++; }
void leave_critical_region() { sync_state().critical_depth--; }
int critical_region_depth() { return sync_state().critical_depth.load(); }

}  // namespace kn

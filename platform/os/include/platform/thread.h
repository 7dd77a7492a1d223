#pragma once
// Threads, as the system uses them: a thread started on a routine with one
// argument, a priority, a wait for its end with a time-out, its exit code, and
// critical sections. Also the wait on several events at once that a data
// thread uses to watch its pipes and its abort event.
//
// Handles are 32-bit words (0 is no handle). Closing a thread's handle while
// the thread runs detaches it: the thread goes on and its record lives until
// it ends.
//
// Virtual clock: a timed wait for a thread's end steps virtual time by 1 ms
// while the thread runs, as the event waits of platform/sync.h do.
// wait_for_any never moves virtual time: it returns when one of its events is
// signalled or when someone else (the test) has moved virtual time past its
// deadline. So a worker thread's time-outs happen exactly when the test says.
#include <cstdint>

#include "platform/export.h"
#include "platform/sync.h"

namespace os {

using ThreadHandle = uint32_t;
using ThreadProc = uint32_t (*)(void* arg);

// The priority levels of the original platform.
enum ThreadPriority : int {
  kThreadPriorityIdle = -15,
  kThreadPriorityLowest = -2,
  kThreadPriorityBelowNormal = -1,
  kThreadPriorityNormal = 0,
  kThreadPriorityAboveNormal = 1,
  kThreadPriorityHighest = 2,
  kThreadPriorityTimeCritical = 15,
};
// The exit code of a thread that has not ended yet.
constexpr uint32_t kStillActive = 259;

// CreateThread: starts proc(arg) at normal priority; 0 when no thread could
// be started.
VX_API ThreadHandle create_thread(ThreadProc proc, void* arg);
// SetThreadPriority / GetThreadPriority. The level is recorded (this host
// schedules every thread alike); an unknown level or handle is refused.
VX_API bool set_thread_priority(ThreadHandle handle, int priority);
VX_API int thread_priority(ThreadHandle handle);  // kThreadPriorityNormal for an unknown handle
// WaitForSingleObject on a thread: kWaitObject0 once it has ended,
// kWaitTimeout, or kWaitFailed for a handle that is not open.
VX_API uint32_t wait_for_thread(ThreadHandle handle, uint32_t timeout_ms);
// GetExitCodeThread: the routine's result, or kStillActive while it runs.
VX_API bool thread_exit_code(ThreadHandle handle, uint32_t* code);
// CloseHandle on a thread; false for a handle that is not open.
VX_API bool close_thread(ThreadHandle handle);
// Thread handles now open, and threads started and not yet ended.
VX_API int open_thread_handles();
VX_API int running_threads();
// The calling thread's own priority (any thread, started here or not).
VX_API bool set_current_thread_priority(int priority);
VX_API int current_thread_priority();
// An id of the calling thread, distinct among live threads.
VX_API uint32_t current_thread_id();

// WaitForMultipleObjects(count, handles, FALSE, timeout): the index of the
// first signalled event (an automatic-reset event is reset by the wait that
// takes it) as kWaitObject0 + index, kWaitTimeout, or kWaitFailed when a
// handle is not open or count is 0. On the virtual clock see above.
VX_API uint32_t wait_for_any(const EventHandle* handles, uint32_t count, uint32_t timeout_ms);

// A critical section: a lock that the thread holding it may take again.
class VX_API CriticalSection {
 public:
  CriticalSection();
  ~CriticalSection();
  CriticalSection(const CriticalSection&) = delete;
  CriticalSection& operator=(const CriticalSection&) = delete;
  void enter();
  void leave();
  bool try_enter();

 private:
  struct Impl;
  Impl* impl_;
};

// Holds a critical section for a scope.
class CriticalSectionLock {
 public:
  explicit CriticalSectionLock(CriticalSection& cs) : cs_(cs) { cs_.enter(); }
  ~CriticalSectionLock() { cs_.leave(); }
  CriticalSectionLock(const CriticalSectionLock&) = delete;
  CriticalSectionLock& operator=(const CriticalSectionLock&) = delete;

 private:
  CriticalSection& cs_;
};

}  // namespace os

// Threads: start, priority, exit code, waits for the end on both clocks,
// detached threads, the wait on several events and critical sections.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/os.h"
#include "platform/sync.h"
#include "platform/thread.h"

#include "eventually.h"

namespace {

class ThreadTest : public ::testing::Test {
 protected:
  // Records both handle counts and leaves the clock alone; tests that need virtual time switch it
  // on themselves.
  void SetUp() override {
    handles_before_ = os::open_thread_handles();
    events_before_ = os::open_event_handles();
  }
  void TearDown() override {
    os::use_virtual_clock(false);
    EXPECT_EQ(os::open_thread_handles(), handles_before_) << "a test leaked a thread handle";
    EXPECT_EQ(os::open_event_handles(), events_before_) << "a test leaked an event handle";
  }
  int handles_before_ = 0;
  int events_before_ = 0;
};

// A routine that waits for its event and returns its argument's value.
struct Gate {
  // Manual reset lets the gate be opened before the thread gets to its wait without losing the
  // signal.
  os::EventHandle go = os::create_event(true, false, nullptr);
  uint32_t result = 0;
  // The thread uses this event and the struct around it, so a test must see the routine end before
  // its Gate goes out of scope.
  ~Gate() { os::close_event(go); }
};
uint32_t wait_at_gate(void* arg) {
  auto* g = static_cast<Gate*>(arg);
  // Waits with wait_for_any even for a single event because that wait leaves virtual time to
  // others. A thread parked here does not disturb the tick counts a test compares.
  os::wait_for_any(&g->go, 1, os::kInfinite);
  return g->result;
}

TEST_F(ThreadTest, RunsRoutineAndReportsExitCode) {
  Gate gate;
  gate.result = 1234;
  os::ThreadHandle t = os::create_thread(wait_at_gate, &gate);
  ASSERT_NE(t, 0u);
  uint32_t code = 0;
  ASSERT_TRUE(os::thread_exit_code(t, &code));
  // Certain at this point, since the routine cannot return while the gate is shut.
  EXPECT_EQ(code, os::kStillActive);
  EXPECT_EQ(os::wait_for_thread(t, 0), os::kWaitTimeout);
  os::set_event(gate.go);
  EXPECT_EQ(os::wait_for_thread(t, os::kInfinite), os::kWaitObject0);
  ASSERT_TRUE(os::thread_exit_code(t, &code));
  EXPECT_EQ(code, 1234u);
  EXPECT_TRUE(os::close_thread(t));
  EXPECT_FALSE(os::close_thread(t));
  // After the close the handle is unknown to every call, although the thread had ended normally
  // and its code was read before.
  EXPECT_EQ(os::wait_for_thread(t, 0), os::kWaitFailed);
  EXPECT_FALSE(os::thread_exit_code(t, &code));
}

TEST_F(ThreadTest, NullRoutineStartsNothing) { EXPECT_EQ(os::create_thread(nullptr, nullptr), 0u); }

TEST_F(ThreadTest, PriorityLevels) {
  Gate gate;
  os::ThreadHandle t = os::create_thread(wait_at_gate, &gate);
  ASSERT_NE(t, 0u);
  EXPECT_EQ(os::thread_priority(t), os::kThreadPriorityNormal);
  EXPECT_TRUE(os::set_thread_priority(t, os::kThreadPriorityTimeCritical));
  EXPECT_EQ(os::thread_priority(t), os::kThreadPriorityTimeCritical);
  EXPECT_FALSE(os::set_thread_priority(t, 7)) << "not a level of the platform";
  // The refused level must leave the earlier one in place.
  EXPECT_EQ(os::thread_priority(t), os::kThreadPriorityTimeCritical);
  EXPECT_FALSE(os::set_thread_priority(0, os::kThreadPriorityNormal));
  os::set_event(gate.go);
  // The gate lives on this stack frame, so the thread has to be finished before the test returns.
  EXPECT_EQ(os::wait_for_thread(t, os::kInfinite), os::kWaitObject0);
  os::close_thread(t);
}

TEST_F(ThreadTest, CallingThreadPriority) {
  EXPECT_EQ(os::current_thread_priority(), os::kThreadPriorityNormal);
  EXPECT_TRUE(os::set_current_thread_priority(os::kThreadPriorityTimeCritical));
  EXPECT_EQ(os::current_thread_priority(), os::kThreadPriorityTimeCritical);
  EXPECT_FALSE(os::set_current_thread_priority(99));
  // Puts the level back, because the thread that runs this test also runs the others.
  EXPECT_TRUE(os::set_current_thread_priority(os::kThreadPriorityNormal));
}

TEST_F(ThreadTest, TimedWaitOnVirtualClockStepsToDeadline) {
  os::use_virtual_clock(true, 500);
  Gate gate;
  os::ThreadHandle t = os::create_thread(wait_at_gate, &gate);
  ASSERT_NE(t, 0u);
  // The gate is shut, so the thread cannot end and the wait moves the clock the full way from 500
  // to 540.
  EXPECT_EQ(os::wait_for_thread(t, 40), os::kWaitTimeout);
  EXPECT_EQ(os::tick_count(), 540u);
  os::set_event(gate.go);
  EXPECT_EQ(os::wait_for_thread(t, 5000), os::kWaitObject0);
  // How far the clock moves depends on how soon the thread really ends, so only the upper bound is
  // fixed: 540 + 5000 = 5540.
  EXPECT_LE(os::tick_count(), 5540u);
  os::close_thread(t);
}

TEST_F(ThreadTest, ClosedHandleLeavesThreadRunning) {
  Gate gate;
  int running_before = os::running_threads();
  os::ThreadHandle t = os::create_thread(wait_at_gate, &gate);
  ASSERT_NE(t, 0u);
  EXPECT_TRUE(os::close_thread(t));
  // Closing the handle gives up access to the thread and does not stop it; it still counts as
  // running.
  EXPECT_EQ(os::running_threads(), running_before + 1);
  os::set_event(gate.go);
  // With no handle left to wait on, the count of running threads is polled. This also keeps the
  // gate alive until the routine is done with it.
  EXPECT_TRUE(eventually([&] { return os::running_threads() == running_before; }));
}

TEST_F(ThreadTest, WaitForAnyPicksFirstSignalled) {
  os::EventHandle manual = os::create_event(true, false, nullptr);
  os::EventHandle automatic = os::create_event(false, false, nullptr);
  os::EventHandle list[] = {manual, automatic};
  EXPECT_EQ(os::wait_for_any(list, 2, 0), os::kWaitTimeout);
  os::set_event(automatic);
  // The result carries the position in the list: the automatic event is at index 1, hence
  // kWaitObject0 + 1.
  EXPECT_EQ(os::wait_for_any(list, 2, 0), os::kWaitObject0 + 1);
  EXPECT_EQ(os::wait_for_any(list, 2, 0), os::kWaitTimeout) << "the wait took the automatic event";
  os::set_event(manual);
  os::set_event(automatic);
  // Both are set and the lower index wins, even though the automatic event was set last.
  EXPECT_EQ(os::wait_for_any(list, 2, 0), os::kWaitObject0);
  EXPECT_EQ(os::wait_for_any(list, 2, 0), os::kWaitObject0) << "a manual event stays set";
  EXPECT_EQ(os::wait_for_any(list, 0, 0), os::kWaitFailed);
  EXPECT_EQ(os::wait_for_any(nullptr, 1, 0), os::kWaitFailed);
  // The manual event at index 0 is still set, yet one bad handle later in the list fails the whole
  // wait.
  os::EventHandle bad[] = {manual, 0};
  EXPECT_EQ(os::wait_for_any(bad, 2, 0), os::kWaitFailed);
  os::close_event(manual);
  os::close_event(automatic);
}

// The wait for several events leaves virtual time to others: it times out
// only once someone has moved the clock past its deadline.
struct AnyWaiter {
  // Filled in before the thread starts and changed again only after it has ended, which is why
  // these fields need no lock.
  os::EventHandle events[2];
  uint32_t timeout = 0;
  // Atomic because the test reads it while the thread may still be writing. The starting value
  // differs from the results the tests expect and so means that the wait has not returned.
  std::atomic<uint32_t> result{0xDEAD};
};
uint32_t wait_any_routine(void* arg) {
  auto* w = static_cast<AnyWaiter*>(arg);
  w->result = os::wait_for_any(w->events, 2, w->timeout);
  return 0;
}

TEST_F(ThreadTest, WaitForAnyOnVirtualClockTimesOutWhenTimeIsMoved) {
  os::use_virtual_clock(true, 0);
  AnyWaiter w;
  w.events[0] = os::create_event(true, false, nullptr);
  w.events[1] = os::create_event(false, false, nullptr);
  w.timeout = 100;
  os::ThreadHandle t = os::create_thread(wait_any_routine, &w);
  ASSERT_NE(t, 0u);
  // Real time passes here while the virtual clock stands at 0, so a wait that measured real time
  // or moved the clock itself would get the chance to show it.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(w.result.load(), 0xDEADu) << "no virtual time has passed";
  // The wait's 100 ms count from when the thread began to wait, at 0 or
  // later: 99 ms on it has not timed out. Whether the thread already waits
  // the test cannot see, so the clock then moves on until it has.
  os::advance_clock(99);
  std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_EQ(w.result.load(), 0xDEADu);
  EXPECT_TRUE(eventually_moving_clock([&] { return os::wait_for_thread(t, 0) == os::kWaitObject0; }));
  EXPECT_EQ(w.result.load(), os::kWaitTimeout);
  os::close_thread(t);

  // A signal ends it at once.
  w.result = 0xDEAD;
  // The first thread has ended, so the record can be used again; without a time limit only a
  // signal can end this wait.
  w.timeout = os::kInfinite;
  t = os::create_thread(wait_any_routine, &w);
  ASSERT_NE(t, 0u);
  os::set_event(w.events[1]);
  EXPECT_EQ(os::wait_for_thread(t, os::kInfinite), os::kWaitObject0);
  // The second event was set, so its index is added to kWaitObject0.
  EXPECT_EQ(w.result.load(), os::kWaitObject0 + 1);
  os::close_thread(t);
  os::close_event(w.events[0]);
  os::close_event(w.events[1]);
}

// The value is a plain int, and the critical section next to it is its only protection while both
// threads run.
struct Counter {
  os::CriticalSection cs;
  int value = 0;
};
uint32_t add_many(void* arg) {
  auto* c = static_cast<Counter*>(arg);
  for (int i = 0; i < 2000; ++i) {
    // Entered twice per round and left twice as the two locks go out of scope, inner first. The
    // section is open to the other thread only after both are gone.
    os::CriticalSectionLock outer(c->cs);
    os::CriticalSectionLock inner(c->cs);  // the holder may enter again
    ++c->value;
  }
  return 0;
}

TEST_F(ThreadTest, CriticalSectionSerialisesAndNests) {
  Counter c;
  os::ThreadHandle a = os::create_thread(add_many, &c);
  os::ThreadHandle b = os::create_thread(add_many, &c);
  ASSERT_NE(a, 0u);
  ASSERT_NE(b, 0u);
  // Both threads must have ended before the plain int is read below.
  EXPECT_EQ(os::wait_for_thread(a, os::kInfinite), os::kWaitObject0);
  EXPECT_EQ(os::wait_for_thread(b, os::kInfinite), os::kWaitObject0);
  os::close_thread(a);
  os::close_thread(b);
  // Two threads add 2000 each; an update lost to an overlap would leave the sum short.
  EXPECT_EQ(c.value, 4000);
  // Entry succeeds only if each nested entry was matched by a leave; one too few would keep the
  // section held by a thread that has ended.
  EXPECT_TRUE(c.cs.try_enter());
  c.cs.leave();
}

TEST_F(ThreadTest, ThreadIdsDiffer) {
  struct Ids {
    uint32_t id = 0;
  } ids;
  // The lambda captures nothing, so it can be passed as a plain routine; the struct reaches it
  // through the argument.
  os::ThreadHandle t = os::create_thread(
      [](void* arg) -> uint32_t {
        static_cast<Ids*>(arg)->id = os::current_thread_id();
        return 0;
      },
      &ids);
  ASSERT_NE(t, 0u);
  // The id is an ordinary field, so it is read only after the thread that writes it has ended.
  EXPECT_EQ(os::wait_for_thread(t, os::kInfinite), os::kWaitObject0);
  os::close_thread(t);
  EXPECT_NE(ids.id, 0u);
  EXPECT_NE(ids.id, os::current_thread_id());
  EXPECT_EQ(os::current_thread_id(), os::current_thread_id());
}

}  // namespace

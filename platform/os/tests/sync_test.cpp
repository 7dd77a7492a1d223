// Events: reset kinds, names, handle lifetime, waits on both clocks.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "platform/os.h"
#include "platform/sync.h"

namespace {

class SyncTest : public ::testing::Test {
 protected:
  // The virtual clock starts at a known tick, 1000, so tests can compare exact times. The handle
  // count is taken first as the baseline for the leak check.
  void SetUp() override {
    handles_before_ = os::open_event_handles();
    os::use_virtual_clock(true, 1000);
  }
  // Goes back to the real clock even when a test has failed, so that later tests do not inherit
  // virtual time.
  void TearDown() override {
    os::use_virtual_clock(false);
    EXPECT_EQ(os::open_event_handles(), handles_before_) << "a test leaked an event handle";
  }
  int handles_before_ = 0;
};

TEST_F(SyncTest, ResetKindsAndInitialState) {
  struct Case {
    bool manual, initial;
    uint32_t first, second;  // results of two zero-time waits
  } cases[] = {
      {true, true, os::kWaitObject0, os::kWaitObject0},
      {false, true, os::kWaitObject0, os::kWaitTimeout},
      {true, false, os::kWaitTimeout, os::kWaitTimeout},
      {false, false, os::kWaitTimeout, os::kWaitTimeout},
  };
  // The rows differ in what the first wait leaves behind. With automatic reset and an initial
  // signal the first wait takes it and the second times out; with manual reset both succeed.
  for (const Case& c : cases) {
    // Names the row in a failure message, since all rows share the same checks.
    SCOPED_TRACE(testing::Message() << "manual " << c.manual << " initial " << c.initial);
    os::EventHandle e = os::create_event(c.manual, c.initial, nullptr);
    ASSERT_NE(e, 0u);
    EXPECT_EQ(os::wait_for_event(e, 0), c.first);
    EXPECT_EQ(os::wait_for_event(e, 0), c.second);
    // Set, then reset: nothing to take.
    EXPECT_TRUE(os::set_event(e));
    EXPECT_TRUE(os::reset_event(e));
    EXPECT_EQ(os::wait_for_event(e, 0), os::kWaitTimeout);
    EXPECT_TRUE(os::close_event(e));
  }
}

TEST_F(SyncTest, OneObjectPerName) {
  os::EventHandle a = os::create_event(true, false, "Check Controller Overrun0");
  // The answer concerns the latest create, so it has to be read before the next one.
  EXPECT_FALSE(os::event_existed());
  // A second create of the name keeps the first one's kind and state.
  os::EventHandle b = os::create_event(false, true, "Check Controller Overrun0");
  EXPECT_TRUE(os::event_existed());
  // Two separate handles to one object; each of them needs its own close.
  ASSERT_NE(a, b);
  // This create asked for a signalled event. The timeout shows that the unsignalled state from the
  // first create was kept.
  EXPECT_EQ(os::wait_for_event(b, 0), os::kWaitTimeout);
  os::EventHandle c = os::open_event("Check Controller Overrun0");
  ASSERT_NE(c, 0u);
  EXPECT_TRUE(os::set_event(c));
  // Manual reset: every handle sees the signal.
  EXPECT_EQ(os::wait_for_event(a, 0), os::kWaitObject0);
  EXPECT_EQ(os::wait_for_event(b, 0), os::kWaitObject0);
  // Names are case-sensitive; another name is another object.
  EXPECT_EQ(os::open_event("check controller overrun0"), 0u);
  os::EventHandle other = os::create_event(true, false, "Check Controller Overrun1");
  EXPECT_EQ(os::wait_for_event(other, 0), os::kWaitTimeout);
  // The name is held by a, b and c together; with one of them left open, the lookup below would
  // still find the event.
  for (os::EventHandle h : {a, b, c, other}) EXPECT_TRUE(os::close_event(h));
  // With its last handle closed the name is free again.
  EXPECT_EQ(os::open_event("Check Controller Overrun0"), 0u);
  os::EventHandle fresh = os::create_event(false, false, "Check Controller Overrun0");
  EXPECT_FALSE(os::event_existed());
  EXPECT_EQ(os::wait_for_event(fresh, 0), os::kWaitTimeout);
  EXPECT_TRUE(os::close_event(fresh));
}

TEST_F(SyncTest, ClosedAndUnknownHandlesFailCleanly) {
  os::EventHandle e = os::create_event(true, true, nullptr);
  EXPECT_TRUE(os::event_handle_open(e));
  // An open handle maps to itself and a closed one to zero, as checked again after the close.
  EXPECT_EQ(os::driver_event_handle(e), e);
  EXPECT_TRUE(os::close_event(e));
  EXPECT_FALSE(os::event_handle_open(e));
  EXPECT_FALSE(os::close_event(e));
  EXPECT_FALSE(os::set_event(e));
  EXPECT_FALSE(os::reset_event(e));
  // The timeout is 10 and not 0 so that the tick check at the end can tell a failed wait from one
  // that ran its time.
  EXPECT_EQ(os::wait_for_event(e, 10), os::kWaitFailed);
  EXPECT_EQ(os::driver_event_handle(e), 0u);
  EXPECT_FALSE(os::close_event(0));
  EXPECT_EQ(os::open_event(nullptr), 0u);
  EXPECT_EQ(os::open_event(""), 0u);
  // A failed wait does not move time.
  EXPECT_EQ(os::tick_count(), 1000u);
}

TEST_F(SyncTest, VirtualWaitRunsToItsDeadline) {
  os::EventHandle e = os::create_event(false, false, nullptr);
  EXPECT_EQ(os::wait_for_event(e, 0), os::kWaitTimeout);
  EXPECT_EQ(os::tick_count(), 1000u);
  // Nobody else moves the clock here. The wait itself carries it from 1000 to 1050 and then
  // reports the timeout.
  EXPECT_EQ(os::wait_for_event(e, 50), os::kWaitTimeout);
  EXPECT_EQ(os::tick_count(), 1050u);
  // A signalled event is taken at once, without moving time.
  os::set_event(e);
  EXPECT_EQ(os::wait_for_event(e, 50), os::kWaitObject0);
  EXPECT_EQ(os::tick_count(), 1050u);
  EXPECT_TRUE(os::close_event(e));
}

TEST_F(SyncTest, VirtualWaitEndsWhenADeviceSignals) {
  os::EventHandle e = os::create_event(false, false, nullptr);
  // A simulated device that signals at tick 1020.
  int id = os::add_clock_observer([e](uint32_t now) {
    // The observer runs while the test is inside its wait, so the event must be settable from
    // there. The exact comparison needs the clock to report tick 1020 itself; a single jump from
    // 1000 to 1500 would miss it.
    if (now == 1020) os::set_event(e);
  });
  EXPECT_EQ(os::wait_for_event(e, 500), os::kWaitObject0);
  // Stops 20 ticks in, at 1020 and not at the deadline of 1500.
  EXPECT_EQ(os::tick_count(), 1020u);
  // The automatic reset took the signal.
  EXPECT_EQ(os::wait_for_event(e, 0), os::kWaitTimeout);
  // Removed before the event is closed, because the observer holds that handle.
  os::remove_clock_observer(id);
  EXPECT_TRUE(os::close_event(e));
}

TEST_F(SyncTest, RealWaitTakesASignalFromAnotherThread) {
  // Under virtual time the wait would run the clock to its deadline by itself, perhaps before the
  // other thread had started.
  os::use_virtual_clock(false);
  os::EventHandle e = os::create_event(false, false, nullptr);
  std::thread signaller([e] { os::set_event(e); });
  // The signal may come before or during the wait. Either order works, as an automatic event stays
  // set until a wait takes it.
  EXPECT_EQ(os::wait_for_event(e, 10000), os::kWaitObject0);
  signaller.join();
  EXPECT_EQ(os::wait_for_event(e, 1), os::kWaitTimeout);
  EXPECT_TRUE(os::close_event(e));
}

TEST_F(SyncTest, AManualEventReleasesEveryWaiterAnAutomaticOneEachSetOne) {
  os::use_virtual_clock(false);
  // Manual reset: one set releases every waiter.
  os::EventHandle go = os::create_event(true, false, nullptr);
  std::atomic<int> released{0};
  std::vector<std::thread> waiters;
  for (int i = 0; i < 4; ++i)
    waiters.emplace_back([&] {
      if (os::wait_for_event(go, os::kInfinite) == os::kWaitObject0) ++released;
    });
  // Some waiters may not have reached their wait yet. They still pass, because a manual event
  // stays set.
  os::set_event(go);
  // The event may be closed only after every waiter has returned from it.
  for (std::thread& t : waiters) t.join();
  EXPECT_EQ(released.load(), 4);
  // Automatic reset: each set is taken by exactly one wait.
  os::EventHandle one = os::create_event(false, false, nullptr);
  std::atomic<int> taken{0};
  waiters.clear();
  for (int i = 0; i < 3; ++i)
    waiters.emplace_back([&] {
      if (os::wait_for_event(one, 10000) == os::kWaitObject0) ++taken;
    });
  for (int i = 0; i < 3; ++i) {
    // Wait until the previous signal was taken before giving the next.
    while (taken.load() < i) std::this_thread::yield();
    // An automatic event holds at most one signal. Two sets with no wait in between would count as
    // one, and a waiter would be left without its signal.
    os::set_event(one);
  }
  for (std::thread& t : waiters) t.join();
  EXPECT_EQ(taken.load(), 3);
  // Three sets and three successful waits cancel out, so nothing is left to take.
  EXPECT_EQ(os::wait_for_event(one, 0), os::kWaitTimeout);
  EXPECT_TRUE(os::close_event(go));
  EXPECT_TRUE(os::close_event(one));
}

TEST_F(SyncTest, NamesAreSharedSafelyAcrossThreads) {
  os::use_virtual_clock(false);
  std::vector<std::thread> threads;
  std::atomic<int> ok{0};
  for (int i = 0; i < 4; ++i)
    threads.emplace_back([&] {
      // Any of the four threads may create the event or find it existing, and may also be the one
      // that closes its last handle. The name must therefore be looked up, created and dropped as
      // single steps.
      for (int k = 0; k < 50; ++k) {
        os::EventHandle h = os::create_event(true, false, "SharedAcrossThreads");
        os::EventHandle o = os::open_event("SharedAcrossThreads");
        // Set through one handle and seen through the other. Since no thread resets the event and
        // h keeps it alive, the zero-time wait cannot miss the signal.
        if (h != 0 && o != 0 && os::set_event(o) && os::wait_for_event(h, 0) == os::kWaitObject0) ++ok;
        os::close_event(o);
        os::close_event(h);
      }
    });
  for (std::thread& t : threads) t.join();
  // Four threads with 50 rounds each; one failed step anywhere lowers the count.
  EXPECT_EQ(ok.load(), 200);
  EXPECT_EQ(os::open_event("SharedAcrossThreads"), 0u);
}

}  // namespace

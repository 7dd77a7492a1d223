// The host's user event without a card driver: what the object keeps on each
// system family, and that a replaced event is closed, not dropped.
#include <gtest/gtest.h>

#include "datacollect/kelda.h"
#include "object.h"
#include "platform/device.h"
#include "platform/sync.h"

namespace {

class UserEventTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = os::system_version();
    events_before_ = os::open_event_handles();
  }
  void TearDown() override {
    if (dc) Kelda_Destroy(dc);
    os::set_system_version(saved_);
    EXPECT_EQ(os::open_event_handles(), events_before_) << "event handles left open";
  }
  void make(os::SystemVersion v) {
    os::set_system_version(v);
    dc = Kelda_Create_datacollect_object(kKindPciInitiator, kModeSequential);
    ASSERT_NE(dc, nullptr);
  }
  os::SystemVersion saved_;
  int events_before_ = 0;
  Datacollect_object* dc = nullptr;
};

TEST_F(UserEventTest, WindowsNineAndTwoThousandKeepTheEventTheyCreate) {
  for (os::SystemVersion v : {os::SystemVersion{os::kPlatformWin9x, 4, 10}, os::SystemVersion{os::kPlatformNt, 5, 1}}) {
    SCOPED_TRACE(v.platform);
    make(v);
    // Manual reset, signalled at once, named.
    uint32_t e = Kelda_SetUserEvent(dc, 0, 1, 1, "KeldaHostEvent", 9);
    ASSERT_NE(e, 0u);
    EXPECT_EQ(os::wait_for_event(e, 0), os::kWaitObject0);
    EXPECT_EQ(os::wait_for_event(e, 0), os::kWaitObject0);
    uint32_t kept = 0;
    EXPECT_EQ(Kelda_GetLongParam(dc, kDcUserEvent, &kept), 1u);
    EXPECT_EQ(kept, e);
    // The host's own handle to the name reaches the same event.
    os::EventHandle host = os::open_event("KeldaHostEvent");
    ASSERT_NE(host, 0u);
    os::reset_event(host);
    EXPECT_EQ(os::wait_for_event(e, 0), os::kWaitTimeout);
    os::close_event(host);
    // A failed driver request makes no spare event.
    EXPECT_EQ(os::open_event("Demo"), 0u);
    Kelda_Destroy(dc);
    dc = nullptr;
  }
}

TEST_F(UserEventTest, WindowsNt4WithoutTheDriverKeepsAnEventNamedDemo) {
  make({os::kPlatformNt, 4, 0});
  uint32_t e = Kelda_SetUserEvent(dc, 0, 1, 1, "KeldaIgnored", 9);
  ASSERT_NE(e, 0u);
  EXPECT_EQ(os::open_event("KeldaIgnored"), 0u);
  os::EventHandle demo = os::open_event("Demo");
  ASSERT_NE(demo, 0u);
  // Automatic reset and not signalled, whatever the host asked for.
  EXPECT_EQ(os::wait_for_event(e, 0), os::kWaitTimeout);
  os::set_event(demo);
  EXPECT_EQ(os::wait_for_event(e, 0), os::kWaitObject0);
  EXPECT_EQ(os::wait_for_event(e, 0), os::kWaitTimeout);
  os::close_event(demo);
}

TEST_F(UserEventTest, ASecondEventClosesTheFirst) {
  make({os::kPlatformNt, 5, 1});
  const int before = os::open_event_handles();
  uint32_t first = Kelda_SetUserEvent(dc, 0, 0, 0, nullptr, 1);
  uint32_t second = Kelda_SetUserEvent(dc, 0, 0, 0, nullptr, 2);
  ASSERT_NE(first, 0u);
  ASSERT_NE(second, 0u);
  EXPECT_NE(first, second);
  EXPECT_FALSE(os::event_handle_open(first));
  EXPECT_TRUE(os::event_handle_open(second));
  EXPECT_EQ(os::open_event_handles(), before + 1);
  uint32_t kept = 0;
  Kelda_GetLongParam(dc, kDcUserEvent, &kept);
  EXPECT_EQ(kept, second);
  // The same again on Windows NT 4, where the kept event is the object's own.
  Kelda_Destroy(dc);
  dc = nullptr;
  EXPECT_FALSE(os::event_handle_open(second));
  make({os::kPlatformNt, 4, 0});
  first = Kelda_SetUserEvent(dc, 0, 0, 0, nullptr, 1);
  second = Kelda_SetUserEvent(dc, 0, 0, 0, nullptr, 2);
  EXPECT_FALSE(os::event_handle_open(first));
  EXPECT_TRUE(os::event_handle_open(second));
  EXPECT_EQ(os::open_event_handles(), before + 1);
}

TEST_F(UserEventTest, AnotherFamilyKeepsNoEvent) {
  make({os::kPlatformNt, 5, 1});
  dc->os_kind = 2;  // no driver family of this library
  EXPECT_EQ(Kelda_SetUserEvent(dc, 0, 0, 0, nullptr, 1), 0u);
  uint32_t kept = 7;
  Kelda_GetLongParam(dc, kDcUserEvent, &kept);
  EXPECT_EQ(kept, 0u);
}

}  // namespace

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/os.h"

namespace {

struct VirtualClock : ::testing::Test {
  void SetUp() override { os::use_virtual_clock(true, 1000); }
  void TearDown() override { os::use_virtual_clock(false); }
};

TEST_F(VirtualClock, SleepAdvancesTimeAtOnceAndNotifiesObservers) {
  std::vector<uint32_t> seen;
  int id = os::add_clock_observer([&](uint32_t now) { seen.push_back(now); });
  EXPECT_EQ(os::tick_count(), 1000u);
  os::sleep_ms(25);
  os::advance_clock(5);
  EXPECT_EQ(os::tick_count(), 1030u);
  os::remove_clock_observer(id);
  os::sleep_ms(10);
  EXPECT_EQ(seen, (std::vector<uint32_t>{1025, 1030}));
}

TEST_F(VirtualClock, TimeStampHasDateTimeAndMilliseconds) {
  os::advance_clock(123);
  char buf[40];
  os::time_stamp(buf, sizeof buf);
  // "Www Mmm dd hh:mm:ss" is 19 characters, then ".mmm".
  ASSERT_EQ(strlen(buf), 23u) << buf;
  EXPECT_EQ(buf[19], '.');
  EXPECT_STREQ(buf + 20, "123");
}

TEST_F(VirtualClock, TimeStampIsCutToItsBuffer) {
  char buf[8];
  memset(buf, 'x', sizeof buf);
  os::time_stamp(buf, sizeof buf);
  EXPECT_EQ(strlen(buf), 7u);
}

TEST(RealClock, TicksMoveForward) {
  uint32_t a = os::tick_count();
  os::sleep_ms(2);
  EXPECT_GE(os::tick_count(), a + 1);
}

}  // namespace

// The simulated two-wire EEPROM driven edge by edge through its register.
#include "sim/scc/two_wire_eeprom.h"

#include <gtest/gtest.h>

namespace sim::scc {
namespace {

using Ev = TwoWireEeprom::BusEvent;

class TwoWireEepromTest : public ::testing::Test {
 protected:
  void lines(std::initializer_list<int> values) {
    for (int v : values) e.write(7, static_cast<uint32_t>(v));
  }
  void start() { lines({1, 3, 2, 0, 1}); }
  void stop() { lines({0, 2, 3, 1}); }
  bool byte_out(uint8_t b) {
    for (int i = 7; i >= 0; --i) {
      int bit = (b >> i) & 1;
      lines({bit, bit + 2, bit});
    }
    lines({1, 1, 3, 1});  // release, then the acknowledge clock
    return (e.read(7) & 1) == 0;
  }
  uint8_t byte_in(bool ack) {
    for (int i = 0; i < 8; ++i) lines({1, 3, 1});
    uint8_t v = static_cast<uint8_t>(e.read(7));
    if (ack) {
      lines({0, 2, 0, 1});
    } else {
      lines({1, 3, 1});
    }
    return v;
  }

  TwoWireEeprom e{7};
};

TEST_F(TwoWireEepromTest, PageWriteIsProgrammedAtStopAndReadBack) {
  start();
  ASSERT_TRUE(byte_out(0xA6));  // block 3
  ASSERT_TRUE(byte_out(0xFE));
  ASSERT_TRUE(byte_out(0x11));
  ASSERT_TRUE(byte_out(0x22));
  ASSERT_TRUE(byte_out(0x33));  // wraps to the page start
  EXPECT_EQ(e.memory()[0x3FE], 0xFF);
  stop();
  EXPECT_EQ(e.memory()[0x3FE], 0x11);
  EXPECT_EQ(e.memory()[0x3FF], 0x22);
  EXPECT_EQ(e.memory()[0x3F0], 0x33);

  start();
  ASSERT_TRUE(byte_out(0xA6));
  ASSERT_TRUE(byte_out(0xFE));
  start();
  ASSERT_TRUE(byte_out(0xA7));
  EXPECT_EQ(byte_in(true), 0x11);
  EXPECT_EQ(byte_in(false), 0x22);
  stop();
  ASSERT_GE(e.events().size(), 3u);
  EXPECT_EQ(e.events().back().kind, Ev::kStop);
}

TEST_F(TwoWireEepromTest, WriteCycleRefusesSelectionsThenAccepts) {
  e.set_write_cycle_refusals(2);
  start();
  ASSERT_TRUE(byte_out(0xA0));
  ASSERT_TRUE(byte_out(0x05));
  ASSERT_TRUE(byte_out(0x77));
  stop();
  for (int i = 0; i < 2; ++i) {
    start();
    EXPECT_FALSE(byte_out(0xA0)) << i;
  }
  start();
  EXPECT_TRUE(byte_out(0xA0));
  stop();
  EXPECT_EQ(e.writes_committed(), 1);
}

TEST_F(TwoWireEepromTest, OtherSelectCodeAndAbsentDeviceAreNotAcknowledged) {
  start();
  EXPECT_FALSE(byte_out(0xB0));
  stop();
  e.set_present(false);
  start();
  EXPECT_FALSE(byte_out(0xA0));
  stop();
}

TEST_F(TwoWireEepromTest, WriteWithoutStopIsDiscarded) {
  start();
  ASSERT_TRUE(byte_out(0xA0));
  ASSERT_TRUE(byte_out(0x00));
  ASSERT_TRUE(byte_out(0x42));
  start();
  stop();
  EXPECT_EQ(e.memory()[0], 0xFF);
  EXPECT_EQ(e.writes_committed(), 0);
}

}  // namespace
}  // namespace sim::scc

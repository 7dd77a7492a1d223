// The simulated GigE head on its own: the command protocol on serial port 4,
// streaming by register 8 at the period the test sets, and a sink that sees
// frames only while it is attached.
#include <gtest/gtest.h>

#include <vector>

#include "platform/os.h"
#include "sim/gige_head.h"

namespace {

struct Sink : gige::FrameSink {
  gige::ImageFormat format() const override { return {3, 2, 16}; }
  void deliver(const void* data, uint32_t size, uint32_t) override {
    const auto* b = static_cast<const uint8_t*>(data);
    frames.emplace_back(b, b + size);
  }
  void fifo_overflow() override { ++overflows; }
  std::vector<std::vector<uint8_t>> frames;
  int overflows = 0;
};

class GigeHeadTest : public ::testing::Test {
 protected:
  void SetUp() override { os::use_virtual_clock(true, 0); }
  void TearDown() override { os::use_virtual_clock(false); }
  bool Send(std::vector<uint8_t> c) { return head.serial_send(4, c.data(), static_cast<uint32_t>(c.size())); }
  std::vector<uint8_t> Answer() {
    uint8_t b[16];
    uint32_t n = head.serial_receive(4, b, sizeof b);
    return {b, b + n};
  }
  sim::GigeHead head{gige::HeadIdentity{}};
};

TEST_F(GigeHeadTest, CommandsSelectWriteAndReadConsecutiveRegisters) {
  EXPECT_TRUE(Send({1, 0x10, 0, 2, 0x34, 0x12, 2, 0x78, 0x56}));
  EXPECT_EQ(head.registers().peek(0x10), 0x1234u);
  EXPECT_EQ(head.registers().peek(0x12), 0x5678u);
  EXPECT_TRUE(Send({1, 0x10, 0, 3, 0, 0, 3, 0, 0}));
  EXPECT_EQ(Answer(), (std::vector<uint8_t>{0x34, 0x12, 0x78, 0x56}));
  EXPECT_FALSE(Send({2, 1, 1})) << "a value without a register";
  EXPECT_FALSE(Send({1, 0x10, 0, 9, 0, 0})) << "an unknown item";
  head.faults().fail(0x10);
  EXPECT_FALSE(Send({1, 0x10, 0, 3, 0, 0}));
  head.faults().time_out(0x10, 0);
  EXPECT_TRUE(Send({1, 0x10, 0, 3, 0, 0}));
  EXPECT_TRUE(Answer().empty()) << "taken, never answered";
  head.set_link(false);
  EXPECT_FALSE(Send({1, 0x10, 0, 3, 0, 0}));
}

TEST_F(GigeHeadTest, StreamsAtItsPeriodBetweenStartAndStop) {
  Sink sink;
  head.attach(&sink);
  head.set_frame_period(5);
  os::advance_clock(20);
  EXPECT_TRUE(sink.frames.empty()) << "not streaming";
  ASSERT_TRUE(Send({1, 8, 0, 2, 1, 0}));
  EXPECT_TRUE(head.streaming());
  for (int i = 0; i < 10; ++i) os::advance_clock(1);
  EXPECT_EQ(sink.frames.size(), 2u);
  ASSERT_EQ(sink.frames[0].size(), 12u);  // 3 x 2 pixels of 16 bits
  EXPECT_EQ(sink.frames[1][0] | (sink.frames[1][1] << 8), sim::GigeHead::pixel_value(1, 0, 0));
  EXPECT_EQ(sink.frames[1][10] | (sink.frames[1][11] << 8), sim::GigeHead::pixel_value(1, 2, 1));
  ASSERT_TRUE(Send({1, 8, 0, 2, 2, 0}));
  os::advance_clock(20);
  EXPECT_EQ(sink.frames.size(), 2u);
  head.overflow();
  EXPECT_EQ(sink.overflows, 1);
  head.attach(nullptr);
  head.send_frames(2);
  head.overflow();
  EXPECT_EQ(sink.frames.size(), 2u);
  EXPECT_EQ(sink.overflows, 1);
}

TEST_F(GigeHeadTest, FramesOfTheHeadsOwnPixelsWhateverTheGrabberExpects) {
  Sink sink;  // expects 3 x 2 pixels
  head.attach(&sink);
  head.set_frame_pixels({0x0102, 0x0304, 0x0506, 0x0708});
  head.send_frames(1);
  ASSERT_EQ(sink.frames.size(), 1u);
  EXPECT_EQ(sink.frames[0], (std::vector<uint8_t>{2, 1, 4, 3, 6, 5, 8, 7}));
  head.set_frame_pixels({});  // a head that makes no frame sends none
  head.send_frames(1);
  EXPECT_EQ(sink.frames.size(), 1u);
  EXPECT_EQ(head.frames_sent(), 1u);
  head.use_pattern_frames();
  head.send_frames(1);
  ASSERT_EQ(sink.frames.size(), 2u);
  EXPECT_EQ(sink.frames[1].size(), 12u);
}

}  // namespace

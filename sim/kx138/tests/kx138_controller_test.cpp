// The simulated KX138: register answers, the pattern bracket and the frame
// walk of the patterns it was sent.
#include <gtest/gtest.h>

#include "platform/os.h"
#include "sim/kx138_controller.h"

namespace {

using Words = std::vector<uint16_t>;

void Send(sim::Kx138Controller& c, const Words& x, const Words& y) {
  c.write_register(46, 0, 2);
  for (uint16_t w : x) {
    c.write_register(32, w >> 8, 2);
    c.write_register(32, w & 0xFF, 2);
  }
  for (uint16_t w : y) {
    c.write_register(34, w >> 8, 2);
    c.write_register(34, w & 0xFF, 2);
  }
  c.read_register(46, 2);
}

TEST(SimKx138, RegisterAnswers) {
  sim::Kx138Controller c;
  c.options = 0x1D;
  c.version = 46;
  EXPECT_EQ(c.read_register(32, 2), 0x1Du);
  EXPECT_EQ(c.read_register(34, 2), 0u) << "version only while 48 holds 0xFF";
  c.write_register(48, 0xFF, 2);
  EXPECT_EQ(c.read_register(34, 2), 46u);
  c.aux_input = 0x1A5;
  EXPECT_EQ(c.read_register(8, 2), 0xA5u);
  c.write_register(8, 3, 2);
  EXPECT_EQ(c.aux_writes, std::vector<uint32_t>{3});
  for (uint32_t strobe : {0u, 2u, 36u, 46u}) EXPECT_EQ(c.read_register(strobe, 2), 0u);
  c.write_register(38, 0x31, 2);
  c.write_register(99, 7, 2);
  EXPECT_EQ(c.image(38), 0x31u);
  EXPECT_EQ(c.image_writes, (std::vector<sim::Kx138Controller::Write>{{48, 0xFF}, {38, 0x31}}));
}

TEST(SimKx138, BracketsAssembleWordsHighByteFirst) {
  sim::Kx138Controller c;
  c.write_register(46, 0, 2);
  c.read_register(46, 2);
  EXPECT_TRUE(c.blocks.empty()) << "a bracket without bytes is no block";
  Send(c, {0x4001, 0xC002}, {0x8003});
  ASSERT_EQ(c.blocks.size(), 1u);
  EXPECT_EQ(c.x_pattern(), (Words{0x4001, 0xC002}));
  EXPECT_EQ(c.y_pattern(), (Words{0x8003}));
  EXPECT_EQ(c.blocks[0].x_bytes, 4u);
  EXPECT_EQ(c.blocks[0].y_bytes, 2u);
  c.write_register(32, 0x12, 2);
  EXPECT_EQ(c.blocks.size(), 1u) << "bytes outside a bracket are no pattern";
}

// Skips and kinetics words shift without reading; the frame ends at the
// first x word with 0x8000 and without 0x1000, even when words follow.
TEST(SimKx138, FrameWalk) {
  sim::Kx138Controller c;
  Send(c, {0x1003, 0x9002, 0x0004, 0x4002, 0x4003, 0xC001, 0x4001},
       {0x0005, 0x4002, 0x0001, 0xC003, 0x4001});
  const sim::Kx138Controller::Frame f = c.make_frame();
  ASSERT_TRUE(f.ok) << f.error;
  EXPECT_EQ(f.lines, 3u);
  EXPECT_EQ(f.per_line, 2u);
  using K = sim::Kx138Controller;
  EXPECT_EQ(f.pixels, (Words{K::pixel_value(11, 7), K::pixel_value(11, 11), K::pixel_value(14, 7),
                             K::pixel_value(14, 11), K::pixel_value(15, 7), K::pixel_value(15, 11)}));
  Send(c, {0x4001}, {0x8001});
  EXPECT_FALSE(c.make_frame().ok) << "an x pattern without its end word";
  Send(c, {0xC001}, {0x4001});
  EXPECT_FALSE(c.make_frame().ok) << "a y pattern without its end word";
}

// Started, the controller makes one frame per exposure period plus the
// readout time; stopped, none (without a card nothing is delivered).
TEST(SimKx138, PeriodFromTheCounterAndTimeBase) {
  os::use_virtual_clock(true, 0);
  sim::Kx138Controller c;
  const uint32_t e = static_cast<uint32_t>(-100 - 2);  // 100 ticks
  c.write_register(40, e & 0xFF, 2);
  c.write_register(42, (e >> 8) & 0xFF, 2);
  c.write_register(44, (e >> 16) & 0xFF, 2);
  c.write_register(38, 0x30, 2);
  EXPECT_DOUBLE_EQ(c.exposure_ms(), 500.0);
  EXPECT_EQ(c.period_ms(), 510u);
  c.write_register(38, 0x31, 2);
  EXPECT_NEAR(c.exposure_ms(), 0.02, 1e-12);
  EXPECT_EQ(c.period_ms(), 11u);
  c.write_register(2, 0, 2);
  EXPECT_TRUE(c.running());
  c.read_register(2, 2);
  EXPECT_FALSE(c.running());
  EXPECT_EQ(c.starts, 1u);
  EXPECT_EQ(c.stops, 1u);
  os::use_virtual_clock(false);
}

}  // namespace

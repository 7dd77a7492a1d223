// The simulated KX130 on its own: patterns written by hand through the
// select and data port, and the frame its walk makes of them.
#include <gtest/gtest.h>

#include <vector>

#include "sim/kx130_controller.h"

namespace {

using sim::Kx130Controller;

void Load(Kx130Controller& c, uint32_t select, const std::vector<uint16_t>& words) {
  c.write_register(14, 0, 1);
  c.write_register(4, select, 1);
  for (uint16_t w : words) {
    c.write_register(6, w & 0xFF, 1);
    c.write_register(6, w >> 8, 1);
  }
}

TEST(SimKx130, FrameFromHandWrittenPatterns) {
  Kx130Controller c;
  // Line: dump 3, read 1 (first word), read a group of 4, dump 2, end of line.
  Load(c, 8, {0x2FFC, 0x4FFE, 0x4FFB, 0x0FFD, 0xAFFE, 0x0FFE});
  // Rows: 2 leading dummies, read 1, dump 1, read a group of 2, 3 trailing, end.
  Load(c, 16, {0x0FFD, 0x4FFE, 0x0FFE, 0x4FFD, 0x0FFC, 0x8FFD});
  const Kx130Controller::Frame f = c.make_frame();
  ASSERT_TRUE(f.ok) << f.error;
  EXPECT_EQ(f.lines, 2u);
  EXPECT_EQ(f.per_line, 2u);
  auto v = Kx130Controller::pixel_value;
  EXPECT_EQ(f.pixels, (std::vector<uint16_t>{v(3, 4), v(3, 8), v(6, 4), v(6, 8)}));
}

TEST(SimKx130, PatternsWithoutTheirEndAreRefused) {
  Kx130Controller c;
  Load(c, 8, {0x4FFE, 0x4FFE});
  Load(c, 16, {0x4FFE, 0x8FFE});
  EXPECT_FALSE(c.make_frame().ok);
  Load(c, 8, {0x4FFE, 0xAFFE});
  Load(c, 16, {0x4FFE, 0x4FFE});
  EXPECT_FALSE(c.make_frame().ok);
}

TEST(SimKx130, MemoryBoundsVersionAndExposure) {
  Kx130Controller c;
  c.write_register(4, 8, 1);
  for (int i = 0; i < 8200; ++i) c.write_register(6, 0, 1);
  EXPECT_EQ(c.overflow, 8u) << "writes past the horizontal memory are counted";
  c.version = 0x91;
  c.status = 0x33;
  c.write_register(4, 0x18, 1);
  c.write_register(6, 12, 1);
  c.write_register(4, 8, 1);
  EXPECT_EQ(c.read_register(10, 1), 0x91u);
  c.write_register(4, 0, 1);
  EXPECT_EQ(c.read_register(10, 1), 0x33u);
  c.write_register(0, 0xEB, 1);
  c.write_register(2, 0xFF, 1);
  c.write_register(18, 0xFF, 1);
  EXPECT_DOUBLE_EQ(c.exposure_ms(), 100.0);
  EXPECT_EQ(c.period_ms(), 110u);
}

}  // namespace

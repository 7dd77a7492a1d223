// The shared scan engine: the run's time from an operation-time table (loop
// control at its minimum) and a failed program delivering nothing. The
// operations themselves are exercised by sim/kx133's engine tests.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "sim/scan_engine.h"

namespace {

std::vector<uint8_t> Memory(const std::vector<uint8_t>& program, uint32_t at) {
  std::vector<uint8_t> memory(0x8000, 0x70);
  std::copy(program.begin(), program.end(), memory.begin() + at);
  return memory;
}

TEST(ScanEngine, TimesEachExecutedByteFromTheTable) {
  double times[32] = {};
  times[0x0] = 1.0;  // PxNormal
  times[0x5] = 2.0;  // PxEOL
  times[0x7] = 0.5;  // PxEOFrame
  // PxEOL, then a loop of PxNormal run three times (opened by a PxNormal
  // loop start): the opening byte 1.0 (above the 0.2 minimum), the closing
  // byte on its first pass max(1.0, 0.55), then 1.0 and the last 1.0.
  const std::vector<uint8_t> memory = Memory({0x50, 0x04, 0x06, 0x01, 0x00, 0x70}, 0x300);
  sim::ScanMode mode;
  mode.op_times_us = times;
  const sim::ScanFrame f = sim::Execute_scan_program(memory, 0x300, 1000, mode);
  ASSERT_TRUE(f.ok) << f.error;
  EXPECT_EQ(f.pixels, (std::vector<uint16_t>{sim::Scan_pixel_value(1, 1), sim::Scan_pixel_value(1, 2),
                                             sim::Scan_pixel_value(1, 3)}));
  EXPECT_DOUBLE_EQ(f.time_us, 2.0 + 1.0 + 1.0 + 1.0 + 0.5);
  // Without a table the run takes no time.
  EXPECT_DOUBLE_EQ(sim::Execute_scan_program(memory, 0x300).time_us, 0.0);
}

TEST(ScanEngine, AFailedProgramDeliversNothing) {
  sim::SimPciSystem system(1);
  sim::ScanFrame f;
  std::vector<uint8_t> memory(0x8000, 0x00);  // no frame end
  EXPECT_EQ(sim::Deliver_scan_frame(system, 0, memory, 0, {}, &f), -1);
  EXPECT_FALSE(f.ok);
  EXPECT_EQ(f.error, "the program runs past the scan memory");
}

}  // namespace

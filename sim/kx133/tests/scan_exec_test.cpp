// The simulated KX133 scan engine: conversions, binned groups, line shifts,
// hardware loops (nested, run count + 1 times), the frame end, and the
// programs it refuses to run.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "scan_exec.h"

namespace {

using Bytes = std::vector<uint8_t>;
using Pixels = std::vector<uint16_t>;

sim::Kx133ScanFrame Execute(const Bytes& program, uint64_t limit = 1000000) {
  Bytes memory(0x8000, 0x70);
  std::copy(program.begin(), program.end(), memory.begin() + 0x100);
  return sim::Execute_kx133_scan(memory, 0x100, limit);
}

TEST(Kx133ScanEngine, PixelsCarryTheirLineAndPixelShifts) {
  // Line 1: skip, convert, convert; line 3 (after two more shifts): a group
  // of three converted once; the frame end.
  const sim::Kx133ScanFrame f = Execute({0x50, 0x10, 0x00, 0x00, 0x50, 0x50, 0xE0, 0x20, 0x30, 0x70, 0x00});
  ASSERT_TRUE(f.ok) << f.error;
  EXPECT_EQ(f.pixels, (Pixels{sim::Kx133_pixel_value(1, 2), sim::Kx133_pixel_value(1, 3),
                              sim::Kx133_pixel_value(3, 3)}));
  EXPECT_EQ(f.line_lengths, (std::vector<uint32_t>{2, 1}));
  EXPECT_EQ(f.line_shifts, 3u);
  EXPECT_EQ(f.pixel_shifts, 6u);
}

TEST(Kx133ScanEngine, VramFlagAndTimeOnlyOperationsShiftNothing) {
  const sim::Kx133ScanFrame f = Execute({0xD8, 0x61, 0x40, 0x80, 0x90, 0x08, 0x78});
  ASSERT_TRUE(f.ok) << f.error;
  EXPECT_EQ(f.pixels, (Pixels{sim::Kx133_pixel_value(1, 1)}));
  EXPECT_EQ(f.line_shifts, 1u);
}

TEST(Kx133ScanEngine, NestedHardwareLoops) {
  // An outer loop (count 2) opened by a PxEOL; inside it an inner loop
  // (count 3) opened and closed by PxNormal; the outer end is a PxSkip. A
  // loop-start byte runs with each pass of its enclosing body.
  const Bytes program = {0x54, 0x04, 0x06, 0x03, 0x00, 0x16, 0x02, 0x00, 0x70};
  const sim::Kx133ScanFrame f = Execute(program);
  ASSERT_TRUE(f.ok) << f.error;
  EXPECT_EQ(f.line_shifts, 1u) << "the outer loop's start runs once";
  EXPECT_EQ(f.pixels.size(), 3u * 5u) << "inner start once per outer pass, its end 4 times";
  EXPECT_EQ(f.pixel_shifts, 3u * 6u);
}

TEST(Kx133ScanEngine, LinesInALoop) {
  // Three lines of two pixels: a loop whose body is PxEOL, PxNormal and a
  // PxNormal loop end.
  const sim::Kx133ScanFrame f = Execute({0x14, 0x50, 0x00, 0x06, 0x02, 0x00, 0x70});
  ASSERT_TRUE(f.ok) << f.error;
  EXPECT_EQ(f.line_lengths, (std::vector<uint32_t>{2, 2, 2}));
  EXPECT_EQ(f.pixels.back(), sim::Kx133_pixel_value(3, 2));
}

TEST(Kx133ScanEngine, RefusedPrograms) {
  EXPECT_EQ(Execute({0x00, 0x06, 0x01, 0x00, 0x70}).error, "a loop end without its start");
  EXPECT_EQ(Execute({0x04, 0x06, 0xFF, 0xFF, 0x70}, 1000).error, "too many operations");
  Bytes memory(0x8000, 0x00);  // no frame end before the memory ends
  EXPECT_EQ(sim::Execute_kx133_scan(memory, 0).error, "the program runs past the scan memory");
  memory[0x7FFE] = 0x04;
  memory[0x7FFF] = 0x06;  // its count would lie beyond the memory
  EXPECT_EQ(sim::Execute_kx133_scan(memory, 0x7FFE).error, "a loop count past the scan memory");
}

}  // namespace

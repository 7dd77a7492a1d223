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

sim::Kx133ScanFrame Execute(const Bytes& program, uint64_t limit = 1000000, const sim::Kx133ScanMode& mode = {}) {
  Bytes memory(0x8000, 0x70);
  std::copy(program.begin(), program.end(), memory.begin() + 0x100);
  return sim::Execute_kx133_scan(memory, 0x100, limit, mode);
}

sim::Kx133ScanMode Dual(uint32_t lines, uint32_t line_length) {
  sim::Kx133ScanMode m;
  m.dual = true;
  m.sensor = {lines, line_length};
  return m;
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

// Dual readout of a line of 5: the low half (pixels 1-3) from pixel 1 up,
// the high half (4-5) from pixel 5 down, both on each clock; a third clock
// finds the high half empty. The frame is in sensor order.
TEST(Kx133ScanEngine, DualReadoutReadsBothEndsOfALine) {
  const sim::Kx133ScanFrame f = Execute({0x50, 0x00, 0x10, 0x00, 0x50, 0x48, 0x00, 0x70}, 1000, Dual(4, 5));
  ASSERT_TRUE(f.ok) << f.error;
  EXPECT_EQ(f.pixels, (Pixels{sim::Kx133_pixel_value(1, 1), sim::Kx133_pixel_value(1, 3),
                              sim::Kx133_pixel_value(1, 5), sim::Kx133_pixel_value(2, 2),
                              sim::Kx133_pixel_value(2, 5)}))
      << "PxDummy with the VRAM flag clocks the low half alone";
  EXPECT_EQ(f.line_lengths, (std::vector<uint32_t>{3, 2}));
  // Without the dual readout the same program reads one end only.
  EXPECT_EQ(Execute({0x50, 0x00, 0x10, 0x00, 0x70}).pixels.size(), 2u);
}

// The line halves: PxVFTgl on, each shift takes a line from each half of 5
// lines (1-3 from line 1 up, 4-5 from line 5 down), a shift with the VRAM
// flag the low half's alone; both serial registers are read on each clock.
TEST(Kx133ScanEngine, DualReadoutLineHalves) {
  const sim::Kx133ScanFrame f = Execute({0x98, 0x58, 0x50, 0x00, 0x50, 0x00, 0x98, 0x70}, 1000, Dual(5, 2));
  ASSERT_TRUE(f.ok) << f.error;
  Pixels expected;
  for (uint32_t line : {2u, 3u, 4u, 5u})
    for (uint32_t pixel : {1u, 2u}) expected.push_back(sim::Kx133_pixel_value(line, pixel));
  EXPECT_EQ(f.pixels, expected);
  EXPECT_EQ(f.line_shifts, 3u);
  // Without the halves the shifts come from the low end only.
  EXPECT_EQ(Execute({0x58, 0x50, 0x00, 0x50, 0x00, 0x70}, 1000, Dual(5, 2)).pixels,
            (Pixels{sim::Kx133_pixel_value(2, 1), sim::Kx133_pixel_value(2, 2), sim::Kx133_pixel_value(3, 1),
                    sim::Kx133_pixel_value(3, 2)}));
}

TEST(Kx133ScanEngine, DualReadoutNeedsTheSensor) {
  EXPECT_EQ(Execute({0x00, 0x70}, 1000, Dual(0, 4)).error, "a dual readout without the sensor's geometry");
  // The head's setting: the family's toggle bit with the not-dual bit clear.
  sim::Kx133Controller ctl;
  std::fill(ctl.scan_memory.begin(), ctl.scan_memory.end(), 0x70);
  EXPECT_FALSE(sim::Kx133_dual_readout(ctl));
  EXPECT_TRUE(sim::Execute_kx133_scan(ctl).ok) << "single output needs no geometry";
  ctl.write_register(64, 0x81, 2);
  EXPECT_TRUE(sim::Kx133_dual_readout(ctl));
  EXPECT_EQ(sim::Execute_kx133_scan(ctl).error, "a dual readout without the sensor's geometry");
  EXPECT_TRUE(sim::Execute_kx133_scan(ctl, {4, 4}).ok);
  ctl.write_register(64, 0x85, 2);
  EXPECT_FALSE(sim::Kx133_dual_readout(ctl));
}

}  // namespace

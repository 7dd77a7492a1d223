// The readout kinds a KX133 object chooses besides the plain readout, run
// on the simulated controller's scan engine: the kinetics window of
// readout-program mode 4 on a frame-transfer sensor, and the window readout
// with a PxVSEOL lead of a head with option bit 0x10.
#include <gtest/gtest.h>

#include <vector>

#include "core/generic.h"
#include "core/manager.h"
#include "kx133/kx133_program.h"
#include "kx133_fixture.h"
#include "scan/readout_block.h"
#include "scan/superroi.h"
#include "scan_exec.h"

namespace {

class KX133ReadoutKinds : public KX133SimTest {
 protected:
  void Ready(int32_t chip) { Open_checked_object(chip); }
  int32_t Set(int32_t code, int32_t value) { return call_slot<int32_t>(o, kSetLongParam, code, value); }
  sim::Kx133ScanFrame Frame() {
    sim::Kx133ScanFrame f = sim::Execute_kx133_scan(ctl);
    EXPECT_TRUE(f.ok) << f.error;
    return f;
  }
};

// Chip 26: 1024 rows of 512 pixels, 16 pre-dummy rows, 16 transfer dummy
// rows. In frame transfer with the kinetics readout, each decomposition the
// host can pick through parameter 257 reads one window of its block of rows
// after shifting its lead, each row as wide as parameter 256 asks (the
// whole row while it is unset).
TEST_F(KX133ReadoutKinds, KineticsReadsTheWindowOfTheChosenDecomposition) {
  Ready(26);
  ASSERT_EQ(call_slot<int32_t>(o, kSet_ContSetup_sensorMode, int32_t{2}), 1);
  ASSERT_EQ(Set(254, 1), 1);
  const std::vector<Loop_factor_record> records = Kinetics_loop_factors_KX133(o);
  ASSERT_GE(records.size(), 2u);
  // The host's enumeration of parameter 255 lists the same blocks.
  for (size_t i = 0; i < records.size(); ++i) {
    int32_t item = 0;
    ASSERT_EQ(call_slot<int32_t>(o, kGetEnumParam, int32_t{255}, static_cast<int32_t>(i), &item), 1);
    EXPECT_EQ(item, records[i].block) << i;
  }
  struct Case {
    size_t selection;
    int32_t width;  // parameter 256, 0 unset
    int32_t pixels;
  } cases[] = {{0, 0, 512}, {records.size() - 1, 0, 512}, {0, 100, 100}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "selection " << c.selection << " width " << c.width);
    const Loop_factor_record& r = records[c.selection];
    ASSERT_EQ(Set(257, static_cast<int32_t>(c.selection)), 1);
    KX133_private(o)->params.kinetics_second = c.width;
    ASSERT_EQ(call_slot<int32_t>(o, kProgram_controller), 1);
    EXPECT_EQ(Scan_program_kind(o), r.variant == 1 ? 7 : 6);
    const sim::Kx133ScanFrame f = Frame();
    ASSERT_EQ(f.line_lengths.size(), static_cast<size_t>(r.block));
    for (uint32_t n : f.line_lengths) EXPECT_EQ(n, static_cast<uint32_t>(c.pixels));
    // The first row read comes after the lead's shifts.
    ASSERT_FALSE(f.pixels.empty());
    EXPECT_EQ(f.pixels.front(), sim::Kx133_pixel_value(static_cast<uint32_t>(r.lead) + 1, 1));
    // The host is told the window's geometry.
    EXPECT_EQ(o->image_height, r.block);
    EXPECT_EQ(o->image_width, c.pixels);
  }
}

TEST_F(KX133ReadoutKinds, KineticsWithoutADecompositionAtTheSelectionReadsTheSensor) {
  Ready(26);
  ASSERT_EQ(call_slot<int32_t>(o, kSet_ContSetup_sensorMode, int32_t{2}), 1);
  ASSERT_EQ(Set(254, 1), 1);
  KX133_private(o)->params.loop_selection = 10000;
  ASSERT_EQ(call_slot<int32_t>(o, kProgram_controller), 1);
  EXPECT_EQ(Scan_program_kind(o), 1);
}

// Option bit 0x10 of the head with a readout region: program kind 102 (the
// variant with software repeats, 80 lines in all before the window), the
// frame-splitting word and the data collection's mode (parameter 34) at 2, and the
// closing writes of registers 0 and 254 with their frame-splitting flags.
TEST_F(KX133ReadoutKinds, HeadOptionBit0x10ReadsRegionsAsAWindowWithALead) {
  Ready(50);
  ASSERT_EQ(Set(221, 0x10), 1);
  const int32_t rect[4] = {11, 21, 50, 45};  // columns 11..50, rows 21..45
  ASSERT_EQ(call_slot<int32_t>(o, kSet_image_access_rect, rect, int32_t{0}), 1);
  call_slot<int32_t>(o, kSet_use_accesspattern_x, int32_t{1});
  call_slot<int32_t>(o, kSet_use_accesspattern_y, int32_t{1});
  log().clear();
  ASSERT_EQ(call_slot<int32_t>(o, kProgram_controller), 1);
  EXPECT_EQ(Scan_program_kind(o), 102);
  EXPECT_EQ(KX133_private(o)->program.frame_splitting, 2);
  EXPECT_EQ(o->datacollect_mode, 2) << "slot 383, the data collection's parameter 34";
  const Lines lines = Register_lines();
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(Lines(lines.end() - 2, lines.end()), (Lines{W(0, 0x2), W(254, 0x80)}));
  const sim::Kx133ScanFrame f = Frame();
  ASSERT_EQ(f.line_lengths.size(), 25u);
  for (uint32_t n : f.line_lengths) EXPECT_EQ(n, 40u);
  // The window's lines come after the 80 lines of the lead: the PxVSEOL
  // run of its 25 lines and the 55 lines before it.
  EXPECT_EQ(f.pixels.front() >> 8, 81u);
  EXPECT_EQ(o->image_height, 25);
  EXPECT_EQ(o->image_width, 40);
}

TEST_F(KX133ReadoutKinds, WithoutRegionsOrWithoutTheOptionTheReadoutIsPlain) {
  Ready(50);
  ASSERT_EQ(Set(221, 0x10), 1);
  ASSERT_EQ(call_slot<int32_t>(o, kProgram_controller), 1);
  EXPECT_EQ(Scan_program_kind(o), 1) << "no access pattern in use";
  EXPECT_EQ(KX133_private(o)->program.frame_splitting, 0);
  ASSERT_EQ(Set(221, 0), 1);
  const int32_t rect[4] = {11, 21, 50, 45};
  ASSERT_EQ(call_slot<int32_t>(o, kSet_image_access_rect, rect, int32_t{0}), 1);
  call_slot<int32_t>(o, kSet_use_accesspattern_x, int32_t{1});
  ASSERT_EQ(call_slot<int32_t>(o, kProgram_controller), 1);
  EXPECT_EQ(Scan_program_kind(o), 1) << "no option bit";
}

}  // namespace

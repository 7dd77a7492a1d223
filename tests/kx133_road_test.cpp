// The host's road on a simulated KX133 controller, through the exports and
// the method slots only: create the manager, create a KX133 on the PCI
// interface, attach, check, set the sensor, exposure, regions, binning and
// ADC speed, program, start, take frames, stop, destroy. The scan engine of
// the simulated controller runs the downloaded readout program; every
// frame's pixels tell the line and pixel they came from, so each frame is
// checked pixel by pixel against the regions asked for.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/controller_object.h"
#include "core/exports.h"
#include "core/generic.h"
#include "platform/os.h"
#include "scan_exec.h"
#include "sim/kx133_controller.h"
#include "sim/pci_card.h"
#include "pci_road.h"

namespace {

using O = Controller_object;
constexpr int32_t kChip = 50;

using Region = Road_region;

class KX133Road : public PciRoadTest {
 protected:
  sim::ControllerLink* Controller_link() override { return &ctl; }
  // The road up to the check, then sensor, speed and exposure.
  void Open(int32_t chip = kChip) {
    o = Create_controller_export(10);
    ASSERT_NE(o, nullptr);
    ASSERT_EQ(Call<int32_t>(kSet_interface_type, int32_t{11}, uint32_t{0}), 1);
    ASSERT_EQ(Call<int32_t>(kAttach_port, int32_t{0x900}), 1);
    ASSERT_EQ(Call<int32_t>(kCheck_controller), 1);
    ASSERT_EQ(Call<int32_t>(kSet_sensor_type, chip), 1);
    ASSERT_EQ(Call<int32_t>(kSet_controller_speed, int32_t{11}), 1);
    ASSERT_EQ(Call<int32_t>(kSet_exposuretime, 0.01), 1);
    rows = o->sensor_rows;
    columns = o->sensor_columns;
    pre_rows = o->row_predummy;
    pre_columns = o->col_predummy;
  }
  // The frame in sensor orientation that the regions give: each binned
  // pixel carries the line and pixel shifts up to its last row and column.
  std::vector<uint16_t> Expected(const std::vector<Region>& list, int32_t cg, int32_t rg, int32_t* out_rows,
                                 int32_t* out_columns) {
    std::vector<int32_t> row_ends, column_ends;
    auto collect = [](std::vector<std::pair<int32_t, int32_t>> spans, int32_t group) {
      std::sort(spans.begin(), spans.end());
      std::vector<int32_t> ends;
      int32_t last = 0;
      for (auto [a, b] : spans) {
        if (b <= last) continue;
        a = std::max(a, last + 1);
        for (int32_t s = a; s + group - 1 <= b; s += group) ends.push_back(s + group - 1);
        last = b;
      }
      return ends;
    };
    std::vector<std::pair<int32_t, int32_t>> rs, cs;
    for (const Region& r : list) {
      rs.push_back({r.r1, r.r2});
      cs.push_back({r.c1, r.c2});
    }
    if (list.empty()) {
      rs.push_back({1, rows});
      cs.push_back({1, columns});
    }
    row_ends = collect(rs, rg);
    column_ends = collect(cs, cg);
    std::vector<uint16_t> frame;
    for (int32_t re : row_ends)
      for (int32_t ce : column_ends)
        frame.push_back(sim::Kx133_pixel_value(static_cast<uint32_t>(pre_rows + re),
                                               static_cast<uint32_t>(pre_columns + ce)));
    *out_rows = static_cast<int32_t>(row_ends.size());
    *out_columns = static_cast<int32_t>(column_ends.size());
    return frame;
  }
  // Initialize (which programs), start, deliver `frames` frames and read
  // each, stop. Returns the frames read.
  std::vector<std::vector<uint16_t>> Acquire(int frames, size_t pixels) {
    std::vector<std::vector<uint16_t>> out;
    EXPECT_EQ(Call<int32_t>(kInitialize), 1);
    EXPECT_NE(o->status & static_cast<int32_t>(kObjStatusProgrammed), 0) << "programmed";
    EXPECT_EQ(Call<int32_t>(kStart_acquisition), 1);
    for (int i = 0; i < frames; ++i) {
      sim::Kx133ScanFrame f;
      EXPECT_GE(sim::Deliver_kx133_frame(sys, 0, ctl, &f, geometry), 0) << f.error;
      EXPECT_EQ(f.pixels.size(), pixels) << "the program's frame is the frame the data collection expects";
      std::vector<uint16_t> frame(pixels, 0xDEAD);
      EXPECT_EQ(Call<void*>(kRead_frame, static_cast<void*>(frame.data())), frame.data());
      out.push_back(frame);
    }
    EXPECT_EQ(Call<int32_t>(kStop_acquisition), 1);
    return out;
  }

  // The controller-register accesses since the log was cleared; runs of
  // block writes to registers 32 and 72 become one line with their count.
  std::vector<std::string> Trace() {
    std::vector<std::string> out;
    uint32_t run_reg = 0, run = 0;
    auto flush = [&]() {
      if (run != 0) out.push_back("W 0x" + Hex(run_reg) + " x" + std::to_string(run));
      run = 0;
    };
    for (const sim::LogEntry& e : sys.card(0).mailbox().log().entries()) {
      if (e.address >= 0x100 || e.kind == sim::Access::Request) continue;
      if (e.kind == sim::Access::Write && (e.address == 32 || e.address == 72)) {
        if (run != 0 && run_reg != e.address) flush();
        run_reg = e.address;
        ++run;
        continue;
      }
      flush();
      out.push_back(sim::format(e));
    }
    flush();
    return out;
  }
  static std::string Hex(uint32_t v) {
    char t[16];
    std::snprintf(t, sizeof t, "%x", v);
    return t;
  }

  sim::Kx133Controller ctl;
  // The sensor as the head's scan engine sees it (needed by a dual readout).
  sim::Kx133ScanSensor geometry;
  int32_t rows = 0, columns = 0, pre_rows = 0, pre_columns = 0;
};

TEST_F(KX133Road, FullFrame) {
  Open();
  ASSERT_GT(rows, 0);
  int32_t er = 0, ec = 0;
  const std::vector<uint16_t> expected = Expected({}, 1, 1, &er, &ec);
  EXPECT_EQ(Call<int32_t>(kGet_image_size_y), er);
  EXPECT_EQ(Call<int32_t>(kGet_image_size_x), ec);
  auto frames = Acquire(2, expected.size());
  ASSERT_EQ(frames.size(), 2u);
  for (const auto& f : frames) EXPECT_EQ(f, expected);
}

// Another sensor of the intrapixel data file, with its own geometry: the
// full frame and a binned window.
TEST_F(KX133Road, AnotherSensor) {
  Open(25);
  ASSERT_GT(rows, 0);
  int32_t er = 0, ec = 0;
  std::vector<uint16_t> expected = Expected({}, 1, 1, &er, &ec);
  auto frames = Acquire(1, expected.size());
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0], expected);
  const std::vector<Region> window = {{5, 7, 5 + 3 * 20 - 1, 7 + 2 * 15 - 1}};
  Set_regions(window, 3, 2);
  expected = Expected(window, 3, 2, &er, &ec);
  ASSERT_EQ(er, 15);
  ASSERT_EQ(ec, 20);
  frames = Acquire(2, expected.size());
  ASSERT_EQ(frames.size(), 2u);
  for (const auto& f : frames) EXPECT_EQ(f, expected);
}

// What the programming writes, in order: the head-alive check, the idle
// controller, register 48 to state 1, the control word around the
// intrapixel block (register 72), the readout program at 0 and the clean
// program at 0x7E00 (registers 34, 36, 32), the clock registers 66 and 68,
// the control word twice, register 80 (fast converter), the exposure timer
// (52, 50, 52), the clean count (56), the shutter compensation (54), the
// readout mode (58), the vertical
// shift (60), register 48 back to state 2, registers 0 and 254.
TEST_F(KX133Road, RegisterTraceOfTheProgramming) {
  Open();
  sys.card(0).mailbox().log().clear();
  ASSERT_EQ(Call<int32_t>(kProgram_controller), 1);
  const std::vector<std::string> expected = {
      "R 0x40=0x1/2",  "W 0x40=0x80/2", "R 0x40=0x81/2", "W 0x40=0x0/2",  "R 0x40=0x1/2",  "W 0x0=0x0/2",
      "W 0x30=0x2/2",  "W 0x30=0x0/2",  "W 0x30=0x1/2",  "R 0x40=0x1/2",  "W 0x40=0x86/2", "W 0x40=0x87/2",
      "W 0x48 x32768", "W 0x22=0x0/2",  "W 0x24=0x1/2",  "W 0x20 x1044",  "W 0x22=0x7e/2", "W 0x24=0x1/2",
      "W 0x20 x512",   "W 0x22=0x0/2",  "W 0x24=0x1/2",  "W 0x42=0x34/2", "W 0x44=0x34/2", "W 0x40=0x86/2",
      "W 0x40=0x85/2", "W 0x50=0x80/2", "W 0x34=0x0/2",  "W 0x32=0x0/2",  "W 0x34=0x0/2",  "W 0x38=0x1/2",
      "W 0x3a=0x2/2",  "W 0x3c=0x0/2",  "W 0x30=0x0/2",  "W 0x30=0x1/2",  "W 0x30=0x3/2",  "W 0x0=0x0/2",
      "W 0xfe=0x0/2"};
  // Register 54 (shutter compensation over the increment of parameter 194)
  // comes after the clean count when parameter 194 has an increment.
  Parameter_info info{};
  std::vector<std::string> with54 = expected;
  if (Call<int32_t>(kIsAvail, int32_t{194}, &info) != 0 && info.increment != 0.0)
    with54.insert(std::find(with54.begin(), with54.end(), "W 0x38=0x1/2") + 1, "W 0x36=0x0/2");
  EXPECT_EQ(Trace(), with54);
  EXPECT_NE(o->status & static_cast<int32_t>(kObjStatusProgrammed), 0);
}

// The downloaded programs in the simulated scan memory: the readout program
// at 0 runs to the full frame; the clean program fills the last 512 bytes,
// padded with PxEOFrame (0x70), and shifts no pixel into the frame.
TEST_F(KX133Road, DownloadedProgramsInScanMemory) {
  Open();
  ASSERT_EQ(Call<int32_t>(kProgram_controller), 1);
  sim::Kx133ScanFrame readout = sim::Execute_kx133_scan(ctl.scan_memory, 0);
  ASSERT_TRUE(readout.ok) << readout.error;
  EXPECT_EQ(readout.line_lengths, std::vector<uint32_t>(static_cast<size_t>(rows), static_cast<uint32_t>(columns)));
  sim::Kx133ScanFrame clean = sim::Execute_kx133_scan(ctl.scan_memory, 0x7E00);
  ASSERT_TRUE(clean.ok) << clean.error;
  EXPECT_TRUE(clean.pixels.empty());
  EXPECT_EQ(clean.line_shifts, 5u) << "the clean strips: at least 5 lines";
  const uint32_t line_length = static_cast<uint32_t>(o->col_predummy + columns + o->col_postdummy);
  EXPECT_GT(clean.pixel_shifts, 0u);
  EXPECT_EQ(clean.pixel_shifts % line_length, 0u) << "the serial register is shifted out whole";
  EXPECT_EQ(ctl.scan_memory[0x7FFF], 0x70);
  // The same settings make the same program; other regions another one.
  const std::vector<uint8_t> first(ctl.scan_memory.begin(), ctl.scan_memory.begin() + 1044);
  ASSERT_EQ(Call<int32_t>(kProgram_controller), 1);
  EXPECT_TRUE(std::equal(first.begin(), first.end(), ctl.scan_memory.begin()));
  Set_regions({{101, 21, 400, 60}}, 1, 1);
  ASSERT_EQ(Call<int32_t>(kProgram_controller), 1);
  sim::Kx133ScanFrame window = sim::Execute_kx133_scan(ctl.scan_memory, 0);
  ASSERT_TRUE(window.ok) << window.error;
  EXPECT_EQ(window.line_lengths, std::vector<uint32_t>(40, 300));
}

// Unchanged chip, speed and clock counts load the intrapixel block once,
// unless the head says it lost its program (bit 0x80 of register 64 clear).
TEST_F(KX133Road, IntrapixelBlockOnlyWhenChangedOrLost) {
  Open();
  ASSERT_EQ(Call<int32_t>(kProgram_controller), 1);
  auto blocks72 = [&]() {
    int n = 0;
    for (const std::string& l : Trace()) n += l == "W 0x48 x32768" ? 1 : 0;
    return n;
  };
  sys.card(0).mailbox().log().clear();
  ASSERT_EQ(Call<int32_t>(kProgram_controller), 1);
  EXPECT_EQ(blocks72(), 0) << "cached";
  ctl.write_register(64, 0x05, 2);  // the head restarted: bit 0x80 clear
  sys.card(0).mailbox().log().clear();
  ASSERT_EQ(Call<int32_t>(kProgram_controller), 1);
  EXPECT_EQ(blocks72(), 1) << "the head lost it";
  sys.card(0).mailbox().log().clear();
  ASSERT_EQ(Call<int32_t>(kSet_controller_speed, int32_t{10}), 1);
  ASSERT_EQ(Call<int32_t>(kProgram_controller), 1);
  EXPECT_EQ(blocks72(), 1) << "another speed";
}

struct Region_case {
  const char* name;
  std::vector<Region> regions;
  int32_t column_group, row_group;
};
void PrintTo(const Region_case& c, std::ostream* os) { *os << c.name; }

class KX133RoadRegions : public KX133Road, public ::testing::WithParamInterface<Region_case> {};

TEST_P(KX133RoadRegions, EveryFrameHoldsTheRegionsPixels) {
  const Region_case& c = GetParam();
  Open();
  Set_regions(c.regions, c.column_group, c.row_group);
  int32_t er = 0, ec = 0;
  const std::vector<uint16_t> expected = Expected(c.regions, c.column_group, c.row_group, &er, &ec);
  ASSERT_EQ(Call<int32_t>(kGet_image_size_y), er);
  ASSERT_EQ(Call<int32_t>(kGet_image_size_x), ec);
  auto frames = Acquire(3, expected.size());
  ASSERT_EQ(frames.size(), 3u);
  for (const auto& f : frames) EXPECT_EQ(f, expected);
}

INSTANTIATE_TEST_SUITE_P(
    Readouts, KX133RoadRegions,
    ::testing::Values(Region_case{"window", {{101, 21, 400, 60}}, 1, 1},
                      Region_case{"side_by_side", {{1, 10, 50, 40}, {101, 10, 150, 40}}, 1, 1},
                      Region_case{"stacked", {{30, 5, 90, 20}, {30, 100, 90, 130}}, 1, 1},
                      Region_case{"grid", {{11, 11, 30, 20}, {61, 11, 80, 20}, {11, 41, 30, 50}, {61, 41, 80, 50}}, 1, 1},
                      Region_case{"last_line_and_pixel", {{1000, 250, 1024, 256}}, 1, 1},
                      Region_case{"binned_2x2", {{1, 1, 1024, 256}}, 2, 2},
                      Region_case{"binned_4x2_window", {{17, 33, 80, 96}}, 4, 2},
                      Region_case{"binned_rows_by_3", {{1, 1, 1024, 255}}, 1, 3},
                      Region_case{"binned_columns_by_8", {{9, 1, 1024, 256}}, 8, 1}),
    [](const ::testing::TestParamInfo<Region_case>& i) { return std::string(i.param.name); });

// The orientation code maps the host's regions onto the sensor; the frames
// themselves come to the host as the sensor reads them, whatever the code.
class KX133RoadOrientation : public KX133Road, public ::testing::WithParamInterface<int32_t> {};

TEST_P(KX133RoadOrientation, FullFrameAsTheSensorReadsIt) {
  const int32_t code = GetParam();
  Open();
  o->orientation = code;
  int32_t R = 0, C = 0;
  const std::vector<uint16_t> sensor = Expected({}, 1, 1, &R, &C);
  auto frames = Acquire(2, sensor.size());
  ASSERT_EQ(frames.size(), 2u);
  for (const auto& f : frames) EXPECT_EQ(f, sensor);
}

// A window given in host coordinates is read where it lies on the sensor
// and comes back as the sensor reads it.
TEST_P(KX133RoadOrientation, HostWindowReadWhereItLiesOnTheSensor) {
  const int32_t code = GetParam();
  Open();
  o->orientation = code;
  const int32_t xs = 21, ys = 31, xe = 60, ye = 90, W = columns, H = rows;
  Region r{xs, ys, xe, ye};
  switch (code) {
    case 1: r = {W + 1 - xe, ys, W + 1 - xs, ye}; break;
    case 2: r = {xs, H + 1 - ye, xe, H + 1 - ys}; break;
    case 3: r = {W + 1 - xe, H + 1 - ye, W + 1 - xs, H + 1 - ys}; break;
    case 4: r = {ys, H + 1 - xe, ye, H + 1 - xs}; break;
    case 5: r = {ys, xs, ye, xe}; break;
    case 6: r = {W + 1 - ye, H + 1 - xe, W + 1 - ys, H + 1 - xs}; break;
    case 7: r = {W + 1 - ye, xs, W + 1 - ys, xe}; break;
    default: break;
  }
  int32_t rect[4] = {xs, ys, xe, ye};
  ASSERT_EQ(Call<int32_t>(kSet_image_access_rect, rect, int32_t{0}), 1);
  Call<int32_t>(kSet_use_accesspattern_x, int32_t{1});
  Call<int32_t>(kSet_use_accesspattern_y, int32_t{1});
  int32_t R = 0, C = 0;
  const std::vector<uint16_t> sensor = Expected({r}, 1, 1, &R, &C);
  auto frames = Acquire(2, sensor.size());
  ASSERT_EQ(frames.size(), 2u);
  for (const auto& f : frames) EXPECT_EQ(f, sensor);
}

INSTANTIATE_TEST_SUITE_P(Codes, KX133RoadOrientation, ::testing::Range(0, 8));

// The preset readout set (readout-program mode 2): the programming builds
// the whole set into scan memory and selects the current preset; each
// preset's program starts where the selection points register 34 and gives
// the lines the image size says; the full-frame preset's frames reach the
// host pixel by pixel.
TEST_F(KX133Road, PresetReadoutSet) {
  Open();
  ASSERT_EQ(Call<int32_t>(kSetLongParam, int32_t{24}, int32_t{1}), 1);
  ASSERT_EQ(Call<int32_t>(kSet_readout_scheme, int32_t{2}), 1);
  ASSERT_EQ(Call<int32_t>(kInitialize), 1);
  for (int32_t i = 0; i < 31; ++i) {
    ASSERT_EQ(Call<int32_t>(kSet_readout_preset, i), 1) << i;
    sim::Kx133ScanFrame f = sim::Execute_kx133_scan(ctl);
    ASSERT_TRUE(f.ok) << i << ": " << f.error;
    EXPECT_EQ(static_cast<int32_t>(f.line_lengths.size()), Call<int32_t>(kGet_image_size_y)) << i;
  }
  EXPECT_EQ(Call<int32_t>(kSet_readout_preset, int32_t{31}), 0);
  ASSERT_EQ(Call<int32_t>(kSet_readout_preset, int32_t{30}), 1);
  int32_t er = 0, ec = 0;
  const std::vector<uint16_t> expected = Expected({}, 1, 1, &er, &ec);
  ASSERT_EQ(Call<int32_t>(kGet_image_size_y), er);
  ASSERT_EQ(Call<int32_t>(kGet_image_size_x), ec);
  auto frames = Acquire(2, expected.size());
  ASSERT_EQ(frames.size(), 2u);
  for (const auto& f : frames) EXPECT_EQ(f, expected);
}

// The dual readout (slot 264): the head reads each line from both ends at
// once, and the family's readout set-up reads with skip factor 2. The frame
// holds every second line and, in each half of a line, every second pixel
// of a window centred in the half; it reaches the host in sensor order.
TEST_F(KX133Road, DualReadoutFrame) {
  Open();
  ASSERT_EQ(Call<int32_t>(264, int32_t{1}), 1);
  const uint32_t X = static_cast<uint32_t>(pre_rows + rows + o->row_postdummy);
  const uint32_t L = static_cast<uint32_t>(pre_columns + columns + o->col_postdummy);
  geometry = {X, L};
  // Lines: the whole sensor, one of each two.
  std::vector<uint32_t> lines, pixels;
  for (int32_t r = 1; r <= rows; r += 2) lines.push_back(static_cast<uint32_t>(pre_rows + r));
  // Pixels: after the low half's extra pixel (odd lines), each half's common
  // clocks hold as many blocks of two as fit, centred; the high half is read
  // from the line's end.
  const uint32_t fill = L % 2, half = L / 2;
  const uint32_t blocks = std::min<uint32_t>(static_cast<uint32_t>(columns) / 2, half / 2);
  const uint32_t rest = half - 2 * blocks, lead = rest - rest / 2;
  std::vector<uint32_t> high;
  for (uint32_t b = 0; b < blocks; ++b) {
    pixels.push_back(fill + lead + 2 * b + 1);
    high.push_back(L - (lead + 2 * b));
  }
  pixels.insert(pixels.end(), high.rbegin(), high.rend());
  std::vector<uint16_t> expected;
  for (uint32_t l : lines)
    for (uint32_t p : pixels) expected.push_back(sim::Kx133_pixel_value(l, p));
  ASSERT_EQ(Call<int32_t>(kInitialize), 1);
  EXPECT_TRUE(sim::Kx133_dual_readout(ctl)) << "the control word asks for the dual readout";
  // The frame the data collection is told of: lines in the height words.
  EXPECT_EQ(o->image_height, static_cast<int32_t>(lines.size()));
  EXPECT_EQ(o->image_width, static_cast<int32_t>(pixels.size()));
  auto frames = Acquire(2, expected.size());
  ASSERT_EQ(frames.size(), 2u);
  for (const auto& f : frames) EXPECT_EQ(f, expected);
  // Single output again: the same program read by one amplifier is not the
  // frame, so the head's setting and the program go together.
  ASSERT_EQ(Call<int32_t>(264, int32_t{0}), 1);
  geometry = {};
  int32_t er = 0, ec = 0;
  const std::vector<uint16_t> full = Expected({}, 1, 1, &er, &ec);
  frames = Acquire(1, full.size());
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0], full);
}

}  // namespace

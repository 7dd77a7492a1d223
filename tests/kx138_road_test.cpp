// The host's road on a simulated KX138 controller, through the exports and
// the method slots only: the manager, a KX138 from the factory on the PCI
// interface (11), attach, check, Initialize, sensor, speed, exposure,
// regions and binning, program, start, frames in the host's buffer, stop,
// destroy. The simulated controller runs the patterns it was sent, one
// frame per exposure period on the virtual clock; each pixel tells the line
// and pixel shifts it came from, so every frame is checked pixel by pixel
// against the regions asked for, against the patterns the simulator holds
// and against the image size the programming reported.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "controllers/kx138.h"
#include "core/controller_object.h"
#include "core/exports.h"
#include "pci_road.h"
#include "platform/os.h"
#include "sim/kx138_controller.h"
#include "sim/pci_card.h"

namespace {

using O = Controller_object;
constexpr int32_t kChip = 1;
constexpr double kExposureMs = 20.0;

using Region = Road_region;

// The last column (row) of every binned group that the spans cover, each
// line counted once, spans in order.
std::vector<int32_t> Group_ends(std::vector<std::pair<int32_t, int32_t>> spans, int32_t group) {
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
}

class KX138Road : public PciRoadTest {
 protected:
  sim::ControllerLink* Controller_link() override { return &ctl; }
  void Open() {
    o = Create_controller_export(3);
    ASSERT_NE(o, nullptr);
    ASSERT_EQ(o->controller_type, 3);
    ASSERT_EQ(Call<int32_t>(kSet_interface_type, int32_t{11}, uint32_t{0}), 1);
    ASSERT_EQ(Call<int32_t>(kAttach_port, int32_t{1}), 1);
    ASSERT_EQ(Call<int32_t>(kCheck_controller), 1);
    Call<int32_t>(kInitialize);
    ASSERT_EQ(Call<int32_t>(kSet_sensor_type, kChip), 1);
    ASSERT_EQ(Call<int32_t>(kSet_controller_speed, int32_t{6}), 1);
    ASSERT_EQ(Call<int32_t>(kSet_expoTUnit, int32_t{2}), 1);
    ASSERT_EQ(Call<int32_t>(kSet_exposuretime, kExposureMs), 1);
  }
  // The frame the regions give: for each column group (a line group of the
  // x pattern) the row groups; each pixel holds the shifts up to the group's
  // last column and row behind the sensor's pre-skips.
  std::vector<uint16_t> Expected(const std::vector<Region>& list, int32_t cg, int32_t rg, int32_t* columns,
                                 int32_t* rows) {
    std::vector<std::pair<int32_t, int32_t>> cs, rs;
    for (const Region& r : list) {
      cs.push_back({r.c1, r.c2});
      rs.push_back({r.r1, r.r2});
    }
    if (list.empty()) {
      cs.push_back({1, o->sensor_columns});
      rs.push_back({1, o->sensor_rows});
    }
    const std::vector<int32_t> ce = Group_ends(cs, list.empty() ? 1 : cg);
    const std::vector<int32_t> re = Group_ends(rs, list.empty() ? 1 : rg);
    std::vector<uint16_t> frame;
    for (int32_t c : ce)
      for (int32_t r : re)
        frame.push_back(sim::Kx138Controller::pixel_value(static_cast<uint32_t>(o->row_predummy + c),
                                                          static_cast<uint32_t>(o->col_predummy + r)));
    *columns = static_cast<int32_t>(ce.size());
    *rows = static_cast<int32_t>(re.size());
    return frame;
  }
  // Program, initialise, start, take `count` frames one exposure period
  // apart, stop; returns the frames read into the host's buffer.
  std::vector<std::vector<uint16_t>> Acquire(int count, size_t pixels) {
    std::vector<std::vector<uint16_t>> out;
    EXPECT_EQ(Call<int32_t>(kProgram_controller), 1);
    EXPECT_EQ(Call<int32_t>(kInitialize), 1);
    EXPECT_NE(o->status & static_cast<int32_t>(kObjStatusProgrammed), 0);
    EXPECT_EQ(Call<int32_t>(kStart_acquisition), 1);
    EXPECT_TRUE(ctl.running());
    EXPECT_EQ(ctl.period_ms(), static_cast<uint32_t>(kExposureMs) + sim::Kx138Controller::kReadoutMs);
    const uint32_t sent = ctl.frames_sent;
    for (int i = 0; i < count; ++i) {
      os::advance_clock(ctl.period_ms());
      EXPECT_EQ(ctl.frames_sent, sent + static_cast<uint32_t>(i) + 1) << "one frame per period";
      std::vector<uint16_t> frame(pixels, 0xDEAD);
      EXPECT_EQ(Call<void*>(kRead_frame, static_cast<void*>(frame.data())), frame.data());
      out.push_back(frame);
    }
    EXPECT_NE(Call<int32_t>(kStop_acquisition), 0);
    EXPECT_FALSE(ctl.running());
    os::advance_clock(5 * ctl.period_ms());
    EXPECT_EQ(ctl.frames_sent, sent + static_cast<uint32_t>(count)) << "no frame after the stop";
    return out;
  }
  // The road with regions: frames match the regions, the simulator's own
  // walk of the patterns it was sent, and the image size words.
  // `before` runs after the set-up, before the regions; `trailer` is what
  // the controller sends behind each image.
  void Road(const std::vector<Region>& list, int32_t cg, int32_t rg, void (*before)(O*) = nullptr,
            const std::vector<uint16_t>& trailer = {}) {
    Open();
    if (before != nullptr) before(o);
    if (!list.empty()) Set_regions(list, cg, rg);
    int32_t columns = 0, rows = 0;
    std::vector<uint16_t> expected = Expected(list, cg, rg, &columns, &rows);
    expected.insert(expected.end(), trailer.begin(), trailer.end());
    auto frames = Acquire(3, expected.size());
    EXPECT_EQ(o->image_width, columns) << "x read groups";
    EXPECT_EQ(o->image_height, rows) << "y read groups";
    const sim::Kx138Controller::Frame made = ctl.make_frame();
    ASSERT_TRUE(made.ok) << made.error;
    EXPECT_EQ(made.lines, static_cast<uint32_t>(o->image_width));
    EXPECT_EQ(made.per_line, static_cast<uint32_t>(o->image_height));
    ASSERT_FALSE(ctl.blocks.empty());
    EXPECT_EQ(ctl.blocks.back().x_bytes, 32768u);
    EXPECT_EQ(ctl.blocks.back().y_bytes, 32768u);
    ASSERT_EQ(frames.size(), 3u);
    for (const auto& f : frames) {
      EXPECT_EQ(f, made.pixels) << "the frame the simulator's patterns make";
      EXPECT_EQ(f, expected) << "the regions' pixels";
    }
  }

  sim::Kx138Controller ctl{&sys, 0};
};

TEST_F(KX138Road, FullFrame) { Road({}, 1, 1); }

TEST_F(KX138Road, BinnedWindow) { Road({{101, 21, 400, 60}}, 3, 2); }

TEST_F(KX138Road, RegionsWithGaps) { Road({{11, 5, 50, 24}, {201, 101, 260, 140}}, 2, 4); }

TEST_F(KX138Road, LastColumnsAndRows) { Road({{1001, 241, 1024, 256}}, 2, 2); }

// An odd pixel count arrives behind the DMA's pad word, which the data
// collection skips.
TEST_F(KX138Road, OddPixelCount) { Road({{11, 5, 13, 7}}, 1, 1); }

// Programming again with other regions changes the frame the next start
// delivers; the online exposure change moves the frame period.
TEST_F(KX138Road, ReprogrammedRegionsAndOnlineExposure) {
  Road({{1, 1, 1024, 256}}, 4, 4);
  ASSERT_EQ(Call<int32_t>(kClear_access_pattern), 1);
  Set_regions({{33, 9, 96, 40}}, 1, 1);
  int32_t columns = 0, rows = 0;
  const std::vector<uint16_t> expected = Expected({{33, 9, 96, 40}}, 1, 1, &columns, &rows);
  auto frames = Acquire(1, expected.size());
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0], expected);
  ASSERT_EQ(Call<int32_t>(kStart_acquisition), 1);
  ASSERT_EQ(Call<int32_t>(kSet_Exposure_Online, 40.0, int32_t{2}), 1);
  EXPECT_EQ(ctl.period_ms(), 40u + sim::Kx138Controller::kReadoutMs);
  EXPECT_NE(Call<int32_t>(kStop_acquisition), 0);
}

// With the look-up table in use and the accumulator board fitted:
// programming loads the table and programs the board's control, and the
// frames are those of the patterns as before.
TEST_F(KX138Road, TableInUseAndBoardPresent) {
  ctl.board = true;
  Road({{101, 21, 400, 60}}, 3, 2, [](O* obj) {
    ASSERT_EQ(call_slot<int32_t>(obj, 280), 1) << "the probe finds the board";
    ASSERT_EQ(call_slot<int32_t>(obj, 281, int32_t{1}), 1);
    ASSERT_EQ(call_slot<int32_t>(obj, 234, int32_t{1}), 1);
  });
  EXPECT_EQ(ctl.lut_writes % 65536u, 0u);
  EXPECT_GE(ctl.lut_writes, 65536u) << "the table was loaded";
  EXPECT_EQ(ctl.lut[0], 16);
  EXPECT_EQ(ctl.lut[32768], 128);
  EXPECT_EQ(ctl.lut[65535], 0xF1);
  EXPECT_EQ(ctl.image(64), 0x20u) << "the board's control byte after the register images";
  EXPECT_EQ(ctl.image(26), 0u);
}

// Register-26 bits 0x02 and 0x04 add one and two pixels behind each image,
// which the frame size counts.
TEST_F(KX138Road, TrailerPixelsOfRegister26) {
  Road({{11, 5, 50, 24}}, 2, 4, [](O* obj) { ASSERT_EQ(call_slot<int32_t>(obj, 236, int32_t{1}), 1); },
       {sim::Kx138Controller::kTrailerBit1});
  EXPECT_EQ(ctl.image(26), 0x02u);
}
TEST_F(KX138Road, TwoTrailerPixels) {
  Road({{11, 5, 13, 7}}, 1, 1, [](O* obj) { ASSERT_EQ(call_slot<int32_t>(obj, 238, int32_t{1}), 1); },
       {sim::Kx138Controller::kTrailerBit2, static_cast<uint16_t>(sim::Kx138Controller::kTrailerBit2 + 1)});
  EXPECT_EQ(ctl.image(26), 0x04u);
}

}  // namespace

// The host's road on a simulated KX130 controller, through the exports and
// the method slots: the factory, the PCI interface (11), attach, check (the
// version), Initialize, sensor, exposure, regions and binning, program (the
// pattern memories), start, frames by DMA into the host's buffer, stop,
// destroy. The simulated controller decodes the patterns it was loaded with
// by its own walk; each frame is checked pixel by pixel against the regions
// and binning asked for, against the simulator's walk and against the
// swapped slot-279/278 words.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "controllers/kx130.h"
#include "core/controller_object.h"
#include "core/exports.h"
#include "pci_road.h"
#include "platform/os.h"
#include "sim/kx130_controller.h"
#include "sim/pci_card.h"

namespace {

constexpr int32_t kChip = 1;
constexpr double kExposureMs = 20.0;

// The last row (column) of every whole group of each span (the regions
// keep whole groups only).
std::vector<int32_t> Group_ends(const std::vector<std::pair<int32_t, int32_t>>& spans, int32_t group) {
  std::vector<int32_t> ends;
  for (auto [a, b] : spans)
    for (int32_t s = a; s + group - 1 <= b; s += group) ends.push_back(s + group - 1);
  return ends;
}

class KX130Road : public PciRoadTest {
 protected:
  sim::ControllerLink* Controller_link() override { return &ctl; }
  // The KX130's destroy slot answers -1.
  void TearDown() override {
    if (o != nullptr) {
      EXPECT_EQ(Call<int32_t>(kDestroy), -1);
    }
    o = nullptr;
    PciRoadTest::TearDown();
  }
  void Open() {
    o = Create_controller_export(kControllerTypeKX130);
    ASSERT_NE(o, nullptr);
    ASSERT_EQ(o->controller_type, kControllerTypeKX130);
    ASSERT_EQ(Call<int32_t>(kSet_interface_type, int32_t{11}, uint32_t{0}), 1);
    ASSERT_EQ(Call<int32_t>(kAttach_port, int32_t{1}), 1);
    ASSERT_EQ(Call<int32_t>(kCheck_controller), 1);
    EXPECT_EQ(Kx130_private(o)->version, 0x85) << "the version read after the select sequence";
    ASSERT_EQ(Call<int32_t>(kSet_sensor_type, kChip), 1);
    ASSERT_EQ(Call<int32_t>(kSet_expoTUnit, int32_t{2}), 1);
    ASSERT_EQ(Call<int32_t>(kSet_exposuretime, kExposureMs), 1);
  }
  // The frame of the regions: one line per row group, one pixel per column
  // group, each the shifts to its group's last row and column behind the
  // dummies that the patterns shift first.
  std::vector<uint16_t> Expected(const std::vector<Road_region>& list, int32_t cg, int32_t rg, int32_t* lines,
                                 int32_t* per_line) {
    std::vector<std::pair<int32_t, int32_t>> cs, rs;
    for (const Road_region& r : list) {
      cs.push_back({r.c1, r.c2});
      rs.push_back({r.r1, r.r2});
    }
    if (list.empty()) {
      cs.push_back({1, o->sensor_columns});
      rs.push_back({1, o->sensor_rows});
      cg = rg = 1;
    }
    std::sort(cs.begin(), cs.end());
    std::sort(rs.begin(), rs.end());
    const std::vector<int32_t> ce = Group_ends(cs, cg);
    const std::vector<int32_t> re = Group_ends(rs, rg);
    // A run of 0 is sent as the complement field 0xFFF, 4095 shifts.
    const int32_t row_lead = o->col_predummy == 0 ? 4095 : o->col_predummy;
    const int32_t pixel_lead = o->row_predummy > 1 ? o->row_predummy - 1 : 0;
    std::vector<uint16_t> frame;
    for (int32_t r : re)
      for (int32_t c : ce)
        frame.push_back(sim::Kx130Controller::pixel_value(static_cast<uint32_t>(row_lead + r),
                                                          static_cast<uint32_t>(pixel_lead + c)));
    *lines = static_cast<int32_t>(re.size());
    *per_line = static_cast<int32_t>(ce.size());
    return frame;
  }
  void Road(const std::vector<Road_region>& list, int32_t cg, int32_t rg) {
    Open();
    if (!list.empty()) Set_regions(list, cg, rg);
    int32_t lines = 0, per_line = 0;
    const std::vector<uint16_t> expected = Expected(list, cg, rg, &lines, &per_line);
    EXPECT_EQ(Call<int32_t>(kInitialize), 1);
    EXPECT_NE(o->status & static_cast<int32_t>(kObjStatusProgrammed), 0);
    EXPECT_EQ(ctl.overflow, 0u) << "nothing past a pattern memory";
    EXPECT_EQ(o->image_width2, per_line) << "slot 279's second word: the read pixels of a line";
    EXPECT_EQ(o->image_height2, lines) << "slot 278's second word: the read row groups";
    EXPECT_EQ(Call<int32_t>(kGet_image_size_x), per_line);
    const sim::Kx130Controller::Frame made = ctl.make_frame();
    ASSERT_TRUE(made.ok) << made.error;
    EXPECT_EQ(made.lines, static_cast<uint32_t>(lines));
    EXPECT_EQ(made.per_line, static_cast<uint32_t>(per_line));
    EXPECT_EQ(made.pixels, expected) << "the simulator's walk of the patterns";
    EXPECT_NE(Call<int32_t>(kStart_acquisition), 0) << "the start slot answers -1";
    EXPECT_EQ(ctl.period_ms(), static_cast<uint32_t>(kExposureMs) + sim::Kx130Controller::kReadoutMs);
    for (int i = 0; i < 2; ++i) {
      os::advance_clock(ctl.period_ms());
      std::vector<uint16_t> frame(expected.size() + 8, 0xDEAD);
      EXPECT_EQ(Call<void*>(kRead_frame, static_cast<void*>(frame.data())), frame.data());
      for (size_t g = expected.size(); g < frame.size(); ++g) EXPECT_EQ(frame[g], 0xDEAD);
      frame.resize(expected.size());
      EXPECT_EQ(frame, expected) << "frame " << i;
    }
    EXPECT_EQ(ctl.frames_sent, 2u);
    EXPECT_NE(Call<int32_t>(kStop_acquisition), 0);
    EXPECT_FALSE(ctl.running());
  }

  sim::Kx130Controller ctl{&sys, 0};
};

TEST_F(KX130Road, FullFrame) { Road({}, 1, 1); }

TEST_F(KX130Road, BinnedWindow) { Road({{101, 21, 400, 60}}, 3, 2); }

TEST_F(KX130Road, RegionsWithGaps) { Road({{11, 5, 50, 24}, {201, 101, 260, 140}}, 2, 4); }

TEST_F(KX130Road, WholeGroupsAtTheSensorEdge) { Road({{1001, 241, 1024, 256}}, 5, 3); }

// An odd pixel count arrives behind the DMA's pad word.
TEST_F(KX130Road, OddPixelCount) { Road({{11, 5, 13, 7}}, 1, 1); }

}  // namespace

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

namespace {

using O = Controller_object;
constexpr int32_t kChip = 50;

// A readout region in sensor coordinates: columns c1..c2, rows r1..r2.
struct Region {
  int32_t c1, r1, c2, r2;
};

class KX133Road : public ::testing::Test {
 protected:
  void SetUp() override {
    os::use_virtual_clock(true, 0);
    sys.set_buffer_pages(4096);
    sys.card(0).attach(&ctl);
    ASSERT_EQ(Create_controllermanager_export(), 1);
  }
  void TearDown() override {
    if (o != nullptr) {
      EXPECT_EQ(Call<int32_t>(kDestroy), 1);
    }
    Destroy_controllermanager_export();
    os::use_virtual_clock(false);
  }
  template <typename R, typename... A>
  R Call(int slot, A... args) {
    return call_slot<R>(o, slot, args...);
  }
  // The road up to the check, then sensor, speed and exposure.
  void Open() {
    o = Create_controller_export(10);
    ASSERT_NE(o, nullptr);
    ASSERT_EQ(Call<int32_t>(kSet_interface_type, int32_t{11}, uint32_t{0}), 1);
    ASSERT_EQ(Call<int32_t>(kAttach_port, int32_t{0x900}), 1);
    ASSERT_EQ(Call<int32_t>(kCheck_controller), 1);
    ASSERT_EQ(Call<int32_t>(kSet_sensor_type, kChip), 1);
    ASSERT_EQ(Call<int32_t>(kSet_controller_speed, int32_t{11}), 1);
    ASSERT_EQ(Call<int32_t>(kSet_exposuretime, 0.01), 1);
    rows = o->sensor_rows;
    columns = o->sensor_columns;
    pre_rows = o->row_predummy;
    pre_columns = o->col_predummy;
  }
  // Regions in sensor coordinates with the binning given (orientation 0).
  void Set_regions(const std::vector<Region>& list, int32_t column_group, int32_t row_group) {
    ASSERT_EQ(Call<int32_t>(kSet_groupsize_x, column_group), 1);
    ASSERT_EQ(Call<int32_t>(kSet_groupsize_y, row_group), 1);
    for (const Region& r : list) {
      int32_t rect[4] = {r.c1, r.r1, r.c2, r.r2};
      ASSERT_EQ(Call<int32_t>(kSet_image_access_rect, rect, int32_t{0}), 1);
    }
    Call<int32_t>(kSet_use_accesspattern_x, int32_t{1});
    Call<int32_t>(kSet_use_accesspattern_y, int32_t{1});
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
      EXPECT_GE(sim::Deliver_kx133_frame(sys, 0, ctl, &f), 0) << f.error;
      EXPECT_EQ(f.pixels.size(), pixels) << "the program's frame is the frame the data collection expects";
      std::vector<uint16_t> frame(pixels, 0xDEAD);
      EXPECT_EQ(Call<void*>(kRead_frame, static_cast<void*>(frame.data())), frame.data());
      out.push_back(frame);
    }
    EXPECT_EQ(Call<int32_t>(kStop_acquisition), 1);
    return out;
  }

  sim::SimPciSystem sys{1};
  sim::Kx133Controller ctl;
  O* o = nullptr;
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

}  // namespace

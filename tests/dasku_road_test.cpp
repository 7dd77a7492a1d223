// The Dasku heads (types 28 and 35) end to end on the simulated GigE head:
// the host's settings (regions, exposure, ADC speed, readout port, EM gain)
// programmed, the head started, frames read into the host's buffer. Each
// frame must equal the one this test derives by walking the page words the
// head was sent, and the readout's image size words.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>

#include "dasku/dasku.h"
#include "datacollect/kelda.h"
#include "head_fixture.h"
#include "page_walk.h"
#include "platform/os.h"
#include "sim/dasku_head.h"

namespace {

using road::Frame;
using road::Walk_page;
using road::Words;

struct Road_case {
  const char* name;
  int32_t type;
  uint16_t chip;
  int32_t port;
  int32_t rate;
  // Regions: rows first..last binned by, columns first..last binned by.
  std::vector<Host_region> regions;
  int32_t em_gain;
  int32_t speed_before;  // an ADC speed programmed first (0: none)
  uint32_t width, height;
};

const Road_case kRoads[] = {
    {"dasku_full_frame_em", 28, 151, kDaskuEmPort, 19, {}, 50, 0, 0, 0},
    {"dasku_binned_region_normal", 28, 151, kDaskuNormalPort, 11, {{11, 40, 3, 101, 300, 4}}, 1, 0, 50, 10},
    // 20 rows by 60 columns: read across, it would be 60 lines of 20.
    {"dasku_wide_region_normal", 28, 151, kDaskuNormalPort, 11, {{5, 24, 1, 31, 90, 1}}, 1, 0, 60, 20},
    {"dasku_two_regions_em", 28, 151, kDaskuEmPort, 19, {{5, 14, 1, 21, 60, 1}, {51, 70, 2, 201, 280, 2}}, 10, 0, 40,
     20},
    {"daskuhs_binned_region_em", 35, 135, kDaskuEmPort, 21, {{11, 40, 2, 101, 300, 2}}, 20, 0, 100, 15},
    {"daskuhs_after_a_speed_change", 35, 135, kDaskuEmPort, 19, {{1, 60, 1, 1, 200, 1}}, 10, 21, 200, 60},
};

class DaskuRoad : public HeadTest, public testing::WithParamInterface<Road_case> {
 protected:
  DaskuRoad() : HeadTest(Profile(GetParam())) {}
  static sim::HeadProfile Profile(const Road_case& c) {
    sim::DaskuFixture f;
    f.type = c.type;
    f.chip = c.chip;
    return sim::head_profiles::dasku(f);
  }
  Datacollect_object* Dc() { return static_cast<Datacollect_object*>(o->datacollect); }
  int32_t Set(int32_t code, int32_t v) { return Call<int32_t>(kSetLongParam, code, v); }
};

TEST_P(DaskuRoad, FramesInTheHostsBufferAreTheFramesOfThePageSent) {
  const Road_case& c = GetParam();
  namespace img = sim::dasku_images;
  head->flash().load(img::kDacTableAddress,
                     img::Dac_offsets_image(c.type, img::Dac_shape(c.type, c.type == kDaskuHsType ? 5 : 6)));
  o = Create_controller_Dasku(c.type);
  ASSERT_NE(o, nullptr);
  ASSERT_EQ(Call<int32_t>(kSet_interface_type, kInterfaceGige, int32_t{1}), 1);
  ASSERT_EQ(Call<int32_t>(kAttach_port, int32_t{0}), 1);
  ASSERT_EQ(Set(228, c.port), 1);
  if (c.speed_before != 0) {
    // A first programming at another speed; the speed change below makes
    // the next start wait for the head to settle.
    ASSERT_EQ(Call<int32_t>(kSet_controller_speed, c.speed_before), 1);
    ASSERT_EQ(Call<int32_t>(kProgram_controller), 1);
  }
  ASSERT_EQ(Call<int32_t>(kSet_controller_speed, c.rate), 1);
  ASSERT_EQ(Set(318, c.em_gain), 1);
  ASSERT_EQ(Call<int32_t>(kSet_exposuretime, 5.0), 1);
  ASSERT_EQ(Call<int32_t>(kSet_frame_count, int32_t{2}), 1);
  ASSERT_NO_FATAL_FAILURE(Set_host_regions(o, c.regions));

  std::vector<uint8_t> host(static_cast<size_t>(o->sensor_rows) * o->sensor_columns * 2 * 4, 0);
  Kelda_SetLongParam(Dc(), kDcUserBufferOn, 1);
  Kelda_SetLongParam(Dc(), kDcUserBuffer, Address_of(host.data()));
  Kelda_SetLongParam(Dc(), kDcUserBufferBytes, static_cast<uint32_t>(host.size()));
  Call<int32_t>(217, int32_t{2});  // two bytes a pixel
  ASSERT_EQ(Call<int32_t>(kInitialize), 1);
  EXPECT_NE(o->status & kObjStatusProgrammed, 0) << Host_file("@@FailedInit.txt");
  EXPECT_EQ(o->status & 0x2000, 0x2000);
  EXPECT_TRUE(head->configured());
  EXPECT_EQ(Dasku_csc(o)->port, c.port);
  EXPECT_EQ(Dasku_csc(o)->em_gain, c.em_gain);
  const Frame expected = Walk_page(head->scan_page(true, 0), head->scan_page(false, 0), false);
  ASSERT_FALSE(expected.empty());
  uint32_t width = 0;
  for (const Words& line : expected) width = std::max(width, static_cast<uint32_t>(line.size()));
  const uint32_t height = static_cast<uint32_t>(expected.size());
  EXPECT_EQ(width, c.width != 0 ? c.width : static_cast<uint32_t>(o->sensor_columns));
  EXPECT_EQ(height, c.height != 0 ? c.height : static_cast<uint32_t>(o->sensor_rows));
  // The readout's image size words.
  EXPECT_EQ(static_cast<uint32_t>(o->image_width), width);
  EXPECT_EQ(static_cast<uint32_t>(o->image_width2), width);
  EXPECT_EQ(static_cast<uint32_t>(o->image_height), height);
  EXPECT_EQ(static_cast<uint32_t>(o->image_height2), height);
  if (c.port == kDaskuNormalPort) {
    // The frame opens with the first region's first binned pixel: the rows
    // and pixels shifted up to it, past the dummies.
    const Host_region r = c.regions.empty() ? Host_region{1, 1, 1, 1, 1, 1} : c.regions.front();
    const int32_t row = o->row_predummy + r[0] - 1 + r[2], pixel = o->col_predummy + r[3] - 1 + r[5];
    EXPECT_EQ(expected[0][0], ((row & 0xFF) << 8) | (pixel & 0xFF));
  }

  const uint32_t before = os::tick_count();
  ASSERT_EQ(Call<int32_t>(kStart_acquisition), 1);
  if (c.speed_before != 0) {
    EXPECT_GE(os::tick_count() - before, 1000u) << "the settle wait, on the virtual clock";
  }
  ASSERT_TRUE(head->last_scan().ok) << head->last_scan().error;
  ASSERT_TRUE(head->streaming());
  for (int32_t n = 0; n < 2; ++n) {
    SCOPED_TRACE(n);
    const uint8_t* p = nullptr;
    int32_t count = 0;
    ASSERT_NO_FATAL_FAILURE(Lock_next_frame(&p, &count));
    ASSERT_EQ(count, static_cast<int32_t>(width * height * 2));
    for (uint32_t y = 0; y < height; ++y)
      for (uint32_t x = 0; x < width; ++x, p += 2)
        ASSERT_EQ(static_cast<uint16_t>(p[0] | (p[1] << 8)), x < expected[y].size() ? expected[y][x] : 0)
            << x << "," << y;
    Call<int32_t>(kUnlock_frame_data);
  }
  Call<int32_t>(kStop_acquisition);
}

INSTANTIATE_TEST_SUITE_P(Roads, DaskuRoad, testing::ValuesIn(kRoads),
                         [](const testing::TestParamInfo<Road_case>& i) { return std::string(i.param.name); });

}  // namespace

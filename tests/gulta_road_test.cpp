// A Gulta head end to end on the simulated GigE head: the host's settings
// (sensor mode, regions, exposure, amplifier, ADC speed) programmed, the head
// started, frames read into the host's buffer. Each frame must equal the one
// this test derives by walking the page words the head was sent.
#include <gtest/gtest.h>

#include "datacollect/kelda.h"
#include "gulta/gulta.h"
#include "head_fixture.h"
#include "page_walk.h"

namespace {

using road::Frame;
using road::Walk_page;
using road::Words;

struct Road_case {
  const char* name;
  int32_t mode;
  // Regions: rows first..last binned by, columns first..last binned by.
  std::vector<Host_region> regions;
  int32_t amplifier;
  int32_t rate;
  uint32_t width, height;  // of the binned image
};

const Road_case kRoads[] = {
    {"full_frame", 1, {}, 1, 13, 1340, 100},
    {"binned_region", 1, {{11, 40, 3, 101, 300, 4}}, 1, 11, 50, 10},
    // 20 rows by 60 columns: read across, it would be 60 lines of 20.
    {"wide_region", 1, {{5, 24, 1, 31, 90, 1}}, 1, 13, 60, 20},
    {"two_regions", 1, {{5, 14, 1, 21, 60, 1}, {51, 70, 2, 201, 280, 2}}, 1, 13, 40, 20},
    {"amplifier_3_at_10_MHz", 1, {{1, 100, 1, 1, 1340, 1}}, 3, 19, 1340, 100},
    {"kinetics_binned", 3, {{21, 60, 4, 1, 1340, 2}}, 1, 10, 670, 10},
};

class GultaRoad : public HeadTest, public testing::WithParamInterface<Road_case> {
 protected:
  GultaRoad() : HeadTest(sim::head_profiles::gulta()) {}
  Datacollect_object* Dc() { return static_cast<Datacollect_object*>(o->datacollect); }
};

TEST_P(GultaRoad, FramesInTheHostsBufferAreTheFramesOfThePageSent) {
  const Road_case& c = GetParam();
  // The DAC offsets table the ADC offset step needs.
  std::vector<uint16_t> dac = {1, 3, 32, 98, 21, 2, 21, 6, 12, 10, 42, 15};
  dac.insert(dac.end(), 21 * 2 + 21 * 6 + 12 * 10 + 42 * 15, 0x800);
  std::vector<uint8_t> bytes;
  for (uint16_t v : dac) bytes.insert(bytes.end(), {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)});
  head->flash().load(0x40000, bytes);

  o = Create_controller_Gulta(32);
  ASSERT_NE(o, nullptr);
  ASSERT_EQ(Call<int32_t>(kSet_interface_type, kInterfaceGige, int32_t{1}), 1);
  ASSERT_EQ(Call<int32_t>(kAttach_port, int32_t{0}), 1);
  ASSERT_EQ(Call<int32_t>(kSet_ContSetup_sensorMode, c.mode), 1);
  ASSERT_EQ(Call<int32_t>(kSetLongParam, int32_t{219}, c.amplifier), 1);
  ASSERT_EQ(Call<int32_t>(kSet_controller_speed, c.rate), 1);
  ASSERT_EQ(Call<int32_t>(kSet_exposuretime, 5.0), 1);
  ASSERT_EQ(Call<int32_t>(kSet_frame_count, int32_t{2}), 1);
  ASSERT_NO_FATAL_FAILURE(Set_host_regions(o, c.regions));

  // Room for four frames of the whole sensor; Initialize programs the head
  // and hands the data collection the readout's image size.
  std::vector<uint8_t> host(static_cast<size_t>(o->sensor_rows) * o->sensor_columns * 2 * 4, 0);
  Kelda_SetLongParam(Dc(), kDcUserBufferOn, 1);
  Kelda_SetLongParam(Dc(), kDcUserBuffer, Address_of(host.data()));
  Kelda_SetLongParam(Dc(), kDcUserBufferBytes, static_cast<uint32_t>(host.size()));
  Call<int32_t>(217, int32_t{2});  // two bytes a pixel
  ASSERT_EQ(Call<int32_t>(kInitialize), 1);
  EXPECT_NE(o->status & kObjStatusProgrammed, 0);
  const Frame expected = Walk_page(head->scan_page(true, 0), head->scan_page(false, 0), c.mode == 2);
  ASSERT_FALSE(expected.empty());
  uint32_t width = 0;
  for (const Words& line : expected) width = std::max(width, static_cast<uint32_t>(line.size()));
  const uint32_t height = static_cast<uint32_t>(expected.size());
  EXPECT_EQ(width, c.width);
  EXPECT_EQ(height, c.height);
  // The readout's image size: words 6577 x 6576.
  EXPECT_EQ(static_cast<uint32_t>(o->image_width2), width);
  EXPECT_EQ(static_cast<uint32_t>(o->image_height2), height);
  if (c.mode == 1) {
    // The frame opens with the first region's first binned pixel: the rows
    // and pixels shifted up to it, past the dummies.
    const Host_region r = c.regions.empty() ? Host_region{1, 1, 1, 1, 1, 1} : c.regions.front();
    const int32_t row = o->row_predummy + r[0] - 1 + r[2], pixel = o->col_predummy + r[3] - 1 + r[5];
    EXPECT_EQ(expected[0][0], ((row & 0xFF) << 8) | (pixel & 0xFF));
  }

  ASSERT_EQ(Call<int32_t>(kStart_acquisition), 1);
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

INSTANTIATE_TEST_SUITE_P(Roads, GultaRoad, testing::ValuesIn(kRoads),
                         [](const testing::TestParamInfo<Road_case>& i) { return std::string(i.param.name); });

}  // namespace

// A Zor1D line-scan head end to end on the simulated GigE head: the host's
// settings (region, exposure, ADC speed, the divisor d) programmed, the head
// started, frames read into the host's buffer. Each frame must equal the one
// this test derives from the page words the head was sent.
#include <gtest/gtest.h>

#include <array>

#include "core/regions.h"
#include "datacollect/kelda.h"
#include "head_fixture.h"
#include "zor/zor1d.h"

namespace {

using Words = std::vector<uint16_t>;

// The line of a page: the vertical program shifts no row (EXSQ_DN, H_EN,
// EOF), its one H_EN runs the line program; NORMAL, BGN_NRML and END_NRML
// convert, each conversion giving d pixels: the conversion at pixel shift p
// gives the pixels (p - 1) x d + 1 .. p x d (mod 256) of row 0.
Words Walk_line(const Words& v, const Words& h, uint32_t d) {
  EXPECT_EQ(v, (Words{0x00FF, 0x0080, 0x8000}));
  Words line;
  uint32_t pixels = 0;
  size_t body = 0, passes = 0;
  for (size_t i = 0; i < h.size(); ++i) {
    const uint16_t w = h[i], sel = w & 0xFF;
    if (w & 0x0800) {
      body = i + 1;
      passes = 1;
    }
    if (sel != 0 && sel != 8 && sel != 9) ++pixels;
    if (sel == 2 || sel == 3 || sel == 4)
      for (uint32_t k = 1; k <= d; ++k) line.push_back(static_cast<uint16_t>(((pixels - 1) * d + k) & 0xFF));
    if (w & 0x0400) {
      if (passes < h[i + 1]) {
        ++passes;
        i = body - 1;
      } else {
        ++i;
      }
      continue;
    }
    if (w & 0x8000) break;
  }
  return line;
}

struct Road_case {
  const char* name;
  uint32_t d;
  std::vector<std::array<int32_t, 2>> columns;  // regions of the one row: first..last column
  int32_t rate;
  uint32_t width;
};

const Road_case kRoads[] = {
    {"whole_line", 1, {}, 10, 1024},
    {"a_region", 1, {{101, 300}}, 13, 200},
    {"two_regions", 1, {{11, 20}, {501, 540}}, 12, 50},
    {"d2_whole_line", 2, {}, 11, 1024},
    {"d2_region", 2, {{1, 512}}, 13, 512},
};

class Zor1DRoad : public HeadTest, public testing::WithParamInterface<Road_case> {
 protected:
  Zor1DRoad() : HeadTest(sim::head_profiles::zor1d(168, 0x0AA0, GetParam().d)) {}
};

TEST_P(Zor1DRoad, FramesInTheHostsBufferAreTheLinesOfThePageSent) {
  const Road_case& c = GetParam();
  // The DAC offsets table of four rates the ADC offset, bias and shutter steps need.
  std::vector<uint16_t> dac = {1, 3, 33, 168, 8, 2, 16, 20, 8, 1, 1, 8};
  dac.insert(dac.end(), 8 * 2 + 16 * 20 + 8 + 8, 0x800);
  std::vector<uint8_t> bytes;
  for (uint16_t v : dac) bytes.insert(bytes.end(), {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)});
  head->flash().load(0x40000, bytes);

  o = Create_controller_Zor1D(kZor1DType);
  ASSERT_NE(o, nullptr);
  ASSERT_EQ(Call<int32_t>(kSet_interface_type, kInterfaceGige, int32_t{1}), 1);
  ASSERT_EQ(Call<int32_t>(kAttach_port, int32_t{0}), 1);
  o->h_divisor = static_cast<int32_t>(c.d);
  ASSERT_EQ(Call<int32_t>(kSet_controller_speed, c.rate), 1);
  ASSERT_EQ(Call<int32_t>(kSet_exposuretime, 5.0), 1);
  ASSERT_EQ(Call<int32_t>(kSet_frame_count, int32_t{2}), 1);
  std::vector<Host_region> regions;
  for (const auto& r : c.columns) regions.push_back({1, 1, 1, r[0], r[1], 1});
  ASSERT_NO_FATAL_FAILURE(Set_host_regions(o, regions));

  std::vector<uint8_t> host(static_cast<size_t>(o->sensor_columns) * 2 * 4, 0);
  auto* dc = static_cast<Datacollect_object*>(o->datacollect);
  Kelda_SetLongParam(dc, kDcUserBufferOn, 1);
  Kelda_SetLongParam(dc, kDcUserBuffer, Address_of(host.data()));
  Kelda_SetLongParam(dc, kDcUserBufferBytes, static_cast<uint32_t>(host.size()));
  Call<int32_t>(217, int32_t{2});  // two bytes a pixel
  ASSERT_EQ(Call<int32_t>(kInitialize), 1);
  EXPECT_NE(o->status & kObjStatusProgrammed, 0);
  EXPECT_EQ(o->h_divisor, static_cast<int32_t>(c.d));
  EXPECT_EQ(o->sensor_columns, 1024) << "the geometry words are restored";
  const Words expected = Walk_line(head->scan_page(true, 0), head->scan_page(false, 0), c.d);
  ASSERT_EQ(expected.size(), c.width);
  // The readout's image size: words 6577 x 6576.
  EXPECT_EQ(static_cast<uint32_t>(o->image_width2), c.width);
  EXPECT_EQ(o->image_height2, 1);

  ASSERT_EQ(Call<int32_t>(kStart_acquisition), 1);
  ASSERT_TRUE(head->last_scan().ok) << head->last_scan().error;
  for (int32_t n = 0; n < 2; ++n) {
    SCOPED_TRACE(n);
    const uint8_t* p = nullptr;
    int32_t count = 0;
    ASSERT_NO_FATAL_FAILURE(Lock_next_frame(&p, &count));
    ASSERT_EQ(count, static_cast<int32_t>(c.width * 2));
    for (uint32_t x = 0; x < c.width; ++x, p += 2)
      ASSERT_EQ(static_cast<uint16_t>(p[0] | (p[1] << 8)), expected[x]) << x;
    Call<int32_t>(kUnlock_frame_data);
  }
  Call<int32_t>(kStop_acquisition);
}

INSTANTIATE_TEST_SUITE_P(Roads, Zor1DRoad, testing::ValuesIn(kRoads),
                         [](const testing::TestParamInfo<Road_case>& i) { return std::string(i.param.name); });

}  // namespace

// A Karvok head end to end on the simulated GigE head: the host's settings
// (regions, exposure, ADC speed, the custom counters) programmed, the head
// started, frames read into the host's buffer. Each frame must equal the one
// this test derives by walking the page words the head was sent, with the
// counter values in place of the FRAME_INFO pixels.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>

#include "core/regions.h"
#include "datacollect/kelda.h"
#include "head_fixture.h"
#include "karvok/karvok.h"
#include "page_walk.h"

namespace {

using road::Frame;
using road::Words;

struct Road_case {
  const char* name;
  std::vector<Host_region> regions;  // rows first, last, group; columns first, last, group
  std::array<int, 4> counters, sixteen;
  uint32_t width, height;
};

const Road_case kRoads[] = {
    {"full_frame", {}, {0, 0, 0, 0}, {0, 0, 0, 0}, 1024, 256},
    {"full_frame_with_counters", {}, {1, 1, 1, 0}, {1, 1, 0, 0}, 1024, 256},
    {"binned_region_with_counters", {{11, 50, 4, 101, 300, 2}}, {1, 0, 0, 1}, {0, 0, 0, 0}, 100, 10},
    {"narrow_binned_region_with_counters", {{11, 50, 4, 101, 108, 4}}, {1, 1, 1, 1}, {0, 0, 0, 0}, 8, 10},
};

class KarvokRoad : public HeadTest, public testing::WithParamInterface<Road_case> {
 protected:
  KarvokRoad() : HeadTest(sim::head_profiles::karvok(171, 257, 0x0E00)) {}  // 500 kHz, 1 and 2 MHz
};

TEST_P(KarvokRoad, FramesInTheHostsBufferAreTheFramesOfThePageSent) {
  const Road_case& c = GetParam();
  std::vector<uint16_t> dac = {1, 3, 30, 171, 18, 2, 18, 3, 12, 8, 42, 8, 1, 8};
  dac.insert(dac.end(), 18 * 2 + 18 * 3 + 12 * 8 + 42 * 8 + 8, 0x800);
  std::vector<uint8_t> bytes;
  for (uint16_t v : dac) bytes.insert(bytes.end(), {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)});
  head->flash().load(0x40000, bytes);
  head->set_counters(0x11112222, 0x3333, 0x44445555, 0x66667777);

  o = Create_controller_Gv10P(kKarvokType);
  ASSERT_NE(o, nullptr);
  ASSERT_EQ(Call<int32_t>(kSet_interface_type, kInterfaceGige, int32_t{1}), 1);
  ASSERT_EQ(Call<int32_t>(kAttach_port, int32_t{0}), 1);
  ASSERT_EQ(Call<int32_t>(kSet_controller_speed, int32_t{11}), 1);
  ASSERT_EQ(Call<int32_t>(kSet_exposuretime, 5.0), 1);
  ASSERT_EQ(Call<int32_t>(kSet_frame_count, int32_t{2}), 1);
  for (int i = 0; i < 4; ++i) {
    set_private_byte(o, 1088 + i, static_cast<uint8_t>(c.counters[i]));
    set_private_byte(o, 1092 + i, static_cast<uint8_t>(c.sixteen[i]));
  }
  ASSERT_NO_FATAL_FAILURE(Set_host_regions(o, c.regions));

  std::vector<uint8_t> host(static_cast<size_t>(o->sensor_rows) * o->sensor_columns * 2 * 4, 0);
  auto* dc = static_cast<Datacollect_object*>(o->datacollect);
  Kelda_SetLongParam(dc, kDcUserBufferOn, 1);
  Kelda_SetLongParam(dc, kDcUserBuffer, Address_of(host.data()));
  Kelda_SetLongParam(dc, kDcUserBufferBytes, static_cast<uint32_t>(host.size()));
  Call<int32_t>(217, int32_t{2});
  ASSERT_EQ(Call<int32_t>(kInitialize), 1);
  EXPECT_NE(o->status & kObjStatusProgrammed, 0);
  // The counter words as the head sends them: 16-bit ones whole, 32-bit ones high half first.
  const uint32_t values[4] = {0x11112222, 0x3333, 0x44445555, 0x66667777};
  Words info;
  for (int i = 0; i < 4; ++i) {
    if (c.counters[i] == 0) continue;
    if (c.sixteen[i] != 1) info.push_back(static_cast<uint16_t>(values[i] >> 16));
    info.push_back(static_cast<uint16_t>(values[i]));
  }
  // FRAME_INFO sends the counter words, PAD_DD a 0; the _DG shifts move rows.
  road::Walk_profile profile;
  profile.info = &info;
  profile.dg_shifts = true;
  const Frame expected = road::Walk_page(head->scan_page(true, 0), head->scan_page(false, 0), profile);
  ASSERT_FALSE(expected.empty());
  uint32_t width = 0;
  for (const Words& line : expected) width = std::max(width, static_cast<uint32_t>(line.size()));
  EXPECT_EQ(width, c.width);
  EXPECT_EQ(expected.size(), c.height);
  EXPECT_EQ(static_cast<uint32_t>(o->image_width2), width) << "the size words cover every line";
  EXPECT_EQ(static_cast<uint32_t>(o->image_height2), expected.size());
  if (!info.empty()) {
    EXPECT_TRUE(std::equal(info.begin(), info.end(), expected[0].begin())) << "the counters open the frame";
  }

  ASSERT_EQ(Call<int32_t>(kStart_acquisition), 1);
  ASSERT_TRUE(head->last_scan().ok) << head->last_scan().error;
  for (int32_t n = 0; n < 2; ++n) {
    SCOPED_TRACE(n);
    const uint8_t* p = nullptr;
    int32_t count = 0;
    ASSERT_NO_FATAL_FAILURE(Lock_next_frame(&p, &count));
    ASSERT_EQ(count, static_cast<int32_t>(width * expected.size() * 2));
    for (size_t y = 0; y < expected.size(); ++y)
      for (uint32_t x = 0; x < width; ++x, p += 2)
        ASSERT_EQ(static_cast<uint16_t>(p[0] | (p[1] << 8)), x < expected[y].size() ? expected[y][x] : 0)
            << x << "," << y;
    Call<int32_t>(kUnlock_frame_data);
  }
  Call<int32_t>(kStop_acquisition);
}

INSTANTIATE_TEST_SUITE_P(Roads, KarvokRoad, testing::ValuesIn(kRoads),
                         [](const testing::TestParamInfo<Road_case>& i) { return std::string(i.param.name); });

}  // namespace

// The Yarvane intensified head (type 29) end to end on the simulated GigE
// head: created, opened (sensor 135 on the EM port with the single gain,
// sensor 32 for the two-halves and DIF readouts), the host's settings (ADC
// speed, exposure, gating in timing-generator mode, regions) programmed,
// started, frames read into the host's buffer and stopped. Each frame must
// equal the one this test derives by walking the page words the head was
// sent (both halves of every line while the camera control asks for them,
// each DIF pass a frame), the readout's image size words and the region
// itself column by column.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>

#include "datacollect/kelda.h"
#include "page_walk.h"
#include "yarvane_fixture.h"

namespace {

using road::Frame;
using road::Words;
using yarvane_test::Bytes;
using yarvane_test::Dac_table;
using yarvane_test::Defaults_table;

constexpr int32_t kEmPort = 5;
constexpr uint16_t kTwoHalvesBit = 0x8;
constexpr uint16_t kFrameStampShift = 14;

struct Road_case {
  const char* name;
  uint16_t chip;
  bool em;  // the EM port with the single gain (the EM sensors)
  int32_t sensor_mode;
  // Regions as the host sets them: rows first..last binned by, columns
  // first..last binned by (a last column of 0: the sensor's last; none: the
  // whole sensor).
  std::vector<Host_region> regions;
  bool halves;      // read in two halves
  uint32_t width;   // 0: the sensor's columns
  uint32_t height;  // 0: the sensor's rows
  int32_t gate_mode;
};

const Road_case kRoads[] = {
    // Sensor 135 reads through one output whatever the region (its set-up
    // flag): the EM port with the single gain.
    {"em_single_gain_full_width", 135, true, 1, {{11, 40, 1, 1, 0, 1}}, false, 0, 30, 2},
    // Sensor 32 (sensor modes 4 and 8): a full-width region is read in two halves.
    {"full_frame_two_halves", 32, false, 4, {}, true, 0, 0, 2},
    {"full_width_band_two_halves", 32, false, 4, {{11, 40, 2, 1, 0, 1}}, true, 0, 15, 2},
    {"asymmetric_region_one_output", 32, false, 4, {{11, 40, 1, 101, 300, 1}}, false, 200, 30, 2},
    // DIF: the two passes of every exposure are a frame pair (the mode makes
    // the frame count even and keeps the gate mode 1).
    {"dif_frame_pairs_two_halves", 32, false, 8, {{21, 36, 1, 1, 0, 1}}, true, 0, 16, 1},
};

// The head of a case: gate board 5 (gating without the hold of board 4).
sim::YarvaneOptions Options(const Road_case& c) {
  sim::YarvaneOptions y = c.em ? yarvane_test::Em_sensor_options() : sim::YarvaneOptions{};
  y.chip = c.chip;
  y.gpm_status = 0x08;
  return y;
}

class YarvaneRoad : public yarvane_test::YarvaneTest, public testing::WithParamInterface<Road_case> {
 protected:
  YarvaneRoad() : YarvaneTest(Options(GetParam())) {}
  Datacollect_object* Dc() { return static_cast<Datacollect_object*>(o->datacollect); }
};

TEST_P(YarvaneRoad, FramesInTheHostsBufferAreTheFramesOfThePageSent) {
  const Road_case& c = GetParam();
  // The camera defaults (bracket lead 2003, the input voltages, phosphor
  // 'G'), a DAC offsets table for the sensor and table 371: EM constants of
  // version 3 (one point per EM rate), split ratio 0.65, DIF1 100 + 10 us.
  flash().load(0x30000, Bytes(Defaults_table(1, 1, {2047, 2003, 23469, 23817, 0, 'G'}, -1, c.chip)));
  flash().load(0x40000, Bytes(Dac_table(1, 6, {{40, 2}, {40, 4}, {40, 2}, {100, 8}}, c.chip)));
  sim::YarvaneTable371 t371;
  t371.dif_delay_us = 100.0;
  t371.dif_width_us = 10.0;
  t371.em_version = 3;
  t371.em_points = {{141.00394811, 2950.0}, {141.00394811, 2950.0}, {141.00394811, 2950.0}};
  t371.split_ratio = 0.65;
  tg().load(0, sim::Yarvane_table371(t371));

  Make();
  ASSERT_EQ(Call<int32_t>(kSet_interface_type, kInterfaceGige, int32_t{1}), 1);
  log().clear();
  ASSERT_EQ(Call<int32_t>(kAttach_port, int32_t{0}), 1);
  ASSERT_EQ(o->sensor_type, c.chip);
  if (c.em) {
    EXPECT_DOUBLE_EQ(Csc()->split_ratio, 0.65) << "the EM constants of table 371";
    ASSERT_EQ(Set(228, kEmPort), 1);
  }
  ASSERT_EQ(Call<int32_t>(kSet_frame_count, int32_t{3}), 1);
  ASSERT_EQ(Call<int32_t>(kSet_ContSetup_sensorMode, c.sensor_mode), 1);
  // A rate of the intrapixel data file: 5 MHz on the EM port, 2 MHz on the normal one.
  ASSERT_EQ(Call<int32_t>(kSet_controller_speed, c.em ? int32_t{13} : int32_t{12}), 1);
  ASSERT_EQ(Call<int32_t>(kSet_exposuretime, 50.0), 1);
  if (c.gate_mode == 2) {
    // Gate trigger source 2 needs the board option (diagnostic 301, item 4).
    ASSERT_EQ(Set(180, 301), 1);
    ASSERT_EQ(Set(181, 4), 1);
    ASSERT_EQ(Set(182, 1), 1);
    ASSERT_EQ(Set(180, 0), 1);
    ASSERT_EQ(Set(217, 2), 1);
    ASSERT_EQ(Set(233, 1), 1);  // gating on gate board 4
  }
  EXPECT_EQ(Ext()->gate_mode, c.gate_mode);
  if (c.em) {
    ASSERT_EQ(Set(357, 1), 1);
    ASSERT_EQ(Set(358, 100), 1);
  }
  std::vector<Host_region> regions = c.regions;
  for (Host_region& r : regions)
    if (r[4] == 0) r[4] = o->sensor_columns;
  ASSERT_NO_FATAL_FAILURE(Set_host_regions(o, regions));

  std::vector<uint8_t> host(static_cast<size_t>(o->sensor_rows) * o->sensor_columns * 2 * 4, 0);
  Kelda_SetLongParam(Dc(), kDcUserBufferOn, 1);
  Kelda_SetLongParam(Dc(), kDcUserBuffer, Address_of(host.data()));
  Kelda_SetLongParam(Dc(), kDcUserBufferBytes, static_cast<uint32_t>(host.size()));
  Call<int32_t>(217, int32_t{2});  // two bytes a pixel
  ASSERT_EQ(Call<int32_t>(kProgram_controller), 1) << Host_file("@@FailedInit.txt");
  ASSERT_EQ(Call<int32_t>(kInitialize), 1);
  EXPECT_EQ(o->status & 0x2000, 0x2000);
  EXPECT_TRUE(head->configured());
  if (c.sensor_mode == 8) {
    EXPECT_EQ(o->frame_count166 % 2, 0) << "the DIF readout takes frame pairs";
  }

  // What the boards were given: the single gain split (EM DAC 3364 and the
  // intensifier 2047 for G = 100, SR 0.65) and, in gate mode 2, the
  // timing generator's trigger.
  if (c.em) {
    EXPECT_EQ(Writes_of(1570), (Lines{W(1570, 3364)}));
    // The intensifier gain, then the GPM input voltage of the gated state.
    EXPECT_EQ(Writes_of(776), (Lines{W(776, 0x17FF), W(776, 0x5D09)}));
    EXPECT_EQ(head->dac_channels(776)[1], 2047) << "the intensifier gain";
    EXPECT_EQ(head->dac_channels(776)[5], 0xD09) << "the input voltage";
    EXPECT_EQ(head->registers().peek(1568) & 0x4u, 0x4u) << "the EM port";
  }
  EXPECT_EQ(head->registers().peek(562), 400u);
  EXPECT_EQ((head->registers().peek(1568) & kTwoHalvesBit) != 0, c.halves);
  if (c.gate_mode == 2) {
    EXPECT_EQ(head->registers().peek(564), 0x38C0u);
    EXPECT_EQ(head->registers().peek(566) & 7u, 4u);
    EXPECT_EQ(head->registers().peek(518) & 0x10u, 0x10u);
    EXPECT_EQ(head->registers().peek(774) & 0x4u, 0x4u) << "gating enabled";
  }

  road::Walk_profile walk;
  walk.dg_shifts = true;
  walk.halves = c.halves;
  walk.frame_end = c.sensor_mode == 8 ? 10 : 0;
  walk.pass_flag = 0x2000;
  walk.row_bits = 5;
  const std::vector<Frame> passes = road::Walk_frames(head->scan_page(true, 0), head->scan_page(false, 0), walk);
  ASSERT_EQ(passes.size(), c.sensor_mode == 8 ? 2u : 1u);
  uint32_t width = 0;
  for (const Words& line : passes[0]) width = std::max(width, static_cast<uint32_t>(line.size()));
  const uint32_t height = static_cast<uint32_t>(passes[0].size());
  EXPECT_EQ(width, c.width != 0 ? c.width : static_cast<uint32_t>(o->sensor_columns));
  EXPECT_EQ(height, c.height != 0 ? c.height : static_cast<uint32_t>(o->sensor_rows));
  for (const Frame& f : passes) EXPECT_EQ(f.size(), height);
  EXPECT_EQ(static_cast<uint32_t>(o->image_width), width);
  EXPECT_EQ(static_cast<uint32_t>(o->image_width2), width);
  EXPECT_EQ(static_cast<uint32_t>(o->image_height), height);
  EXPECT_EQ(static_cast<uint32_t>(o->image_height2), height);
  {
    // The host's line is the whole region line: the register positions of
    // its columns one after the other (in two halves, left and right alike).
    const uint32_t first = static_cast<uint32_t>(o->col_predummy + (regions.empty() ? 1 : regions[0][3]));
    for (const Frame& f : passes)
      for (const Words& line : f) {
        ASSERT_EQ(line.size(), width);
        for (uint32_t x = 0; x < width; ++x) ASSERT_EQ(line[x] & 0xFFu, (first + x) & 0xFFu) << x;
      }
  }

  const uint16_t register518_before = static_cast<uint16_t>(head->registers().peek(518));
  EXPECT_EQ(register518_before & 0x0200, c.gate_mode == 2 ? 0x0200 : 0) << "set since the last stop";
  ASSERT_EQ(Call<int32_t>(kStart_acquisition), 1);
  ASSERT_TRUE(head->last_scan().ok) << head->last_scan().error;
  ASSERT_TRUE(head->streaming());
  if (c.gate_mode == 2) {
    EXPECT_EQ(head->registers().peek(518) & 0x0200u, 0u) << "cleared for the acquisition";
  }
  const uint32_t frames = c.sensor_mode == 8 ? 4 : 2;
  for (uint32_t n = 0; n < frames; ++n) {
    SCOPED_TRACE(n);
    const uint8_t* p = nullptr;
    int32_t count = 0;
    ASSERT_NO_FATAL_FAILURE(Lock_next_frame(&p, &count));
    ASSERT_EQ(count, static_cast<int32_t>(width * height * 2));
    // Frame n is pass n mod 2 of exposure n / 2 in the DIF readout.
    const Frame& expected = passes[n % passes.size()];
    const uint16_t stamp = static_cast<uint16_t>(((n / passes.size()) & 3) << kFrameStampShift);
    for (uint32_t y = 0; y < height; ++y)
      for (uint32_t x = 0; x < width; ++x, p += 2)
        ASSERT_EQ(static_cast<uint16_t>(p[0] | (p[1] << 8)), x < expected[y].size() ? expected[y][x] | stamp : 0)
            << x << "," << y;
    Call<int32_t>(kUnlock_frame_data);
  }
  Call<int32_t>(kStop_acquisition);
  EXPECT_FALSE(head->streaming());
  if (c.gate_mode == 2) {
    EXPECT_EQ(head->registers().peek(518) & 0x0200u, 0x0200u) << "set again by the stop";
  }
  EXPECT_EQ(o->status & 0x4, 0) << "no board reported an error";
}

INSTANTIATE_TEST_SUITE_P(Roads, YarvaneRoad, testing::ValuesIn(kRoads),
                         [](const testing::TestParamInfo<Road_case>& i) { return std::string(i.param.name); });

}  // namespace

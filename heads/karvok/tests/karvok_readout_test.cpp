// The Karvok readout programs: the custom counters' frame-information line,
// the pre-clean page's column group, the time slots of the family routines,
// the early serial clear of frame transfer and the mnemonics.
#include <gtest/gtest.h>

#include "core/regions.h"
#include "intrapixel/brisk.h"
#include "head_pages.h"
#include "karvok_fixture.h"

namespace {

using namespace karvok_test;

class KarvokReadout : public KarvokTest {
 protected:
  std::pair<Words, Words> Page(int32_t (*build)(Controller_object*, uint16_t*, int32_t*, uint16_t*, int32_t*)) {
    int32_t hn = 0, vn = 0;
    EXPECT_NE(build(o, nullptr, &hn, nullptr, &vn), 0);
    Words h(static_cast<size_t>(hn)), v(static_cast<size_t>(vn));
    EXPECT_NE(build(o, h.data(), &hn, v.data(), &vn), 0);
    return {h, v};
  }
  // Regions: rows first..last by group, columns first..last by group.
  void Regions(const std::vector<head_pages::Region>& list) { head_pages::Set_regions(o, nodes_, list); }
  void Counters(std::array<int, 4> on, std::array<int, 4> sixteen) {
    for (int i = 0; i < 4; ++i) {
      set_private_byte(o, 1088 + i, static_cast<uint8_t>(on[i]));
      set_private_byte(o, 1092 + i, static_cast<uint8_t>(sixteen[i]));
    }
  }
  static size_t Count(const Words& w, uint16_t selector) {
    size_t n = 0;
    for (uint16_t x : w) n += (x & 0xFF) == selector && (x & 0x0400) == 0 ? 1 : 0;
    return n;
  }
  void TearDown() override {
    if (o != nullptr) o->regions_by_x = nullptr;
    KarvokTest::TearDown();
  }
  std::vector<Access_rect_node> nodes_;
};

struct Info_case {
  const char* name;
  std::array<int, 4> on, sixteen;
  std::vector<std::array<int32_t, 6>> regions;
  size_t frame_info;        // FRAME_INFO words
  int32_t width, height;    // image size
};

class KarvokFrameInfo : public KarvokReadout, public testing::WithParamInterface<Info_case> {};

TEST_P(KarvokFrameInfo, TheCountersLineTakesThePlaceOfTheFirstBinnedLine) {
  const Info_case& c = GetParam();
  Open_karvok();
  Scan_settings(o)->loop_chunk = 0;  // the pads counted word by word, no pixel loops
  Scan_settings(o)->loop_no_dummy = 0;
  Counters(c.on, c.sixteen);
  Regions(c.regions);
  const auto [h, v] = Page(Build_readout_scan_Gv10P);
  EXPECT_EQ(Count(h, 8), c.frame_info);
  // PAD_DD fills the information line to the band's width, or the band's
  // lines to the information line's width when the band is narrower.
  EXPECT_EQ(Count(h, 9) > 0, c.frame_info > 0);
  EXPECT_EQ(o->image_width2, c.width);
  EXPECT_EQ(o->image_height2, c.height);
}

INSTANTIATE_TEST_SUITE_P(
    Counters, KarvokFrameInfo,
    testing::Values(
        // Three on, two of them 16-bit: 1 + 1 + 2 pixels; the height the regions give.
        Info_case{"three_counters", {1, 1, 1, 0}, {1, 1, 0, 0}, {{1, 10, 1, 1, 100, 1}}, 4, 100, 10},
        Info_case{"none", {0, 0, 0, 0}, {0, 0, 0, 0}, {{1, 10, 1, 1, 100, 1}}, 0, 100, 10},
        // Fewer pixels in the band than the counters need: the width covers the line.
        Info_case{"narrow_band", {1, 1, 1, 1}, {0, 0, 0, 0}, {{1, 10, 1, 1, 3, 1}}, 8, 8, 10},
        // A band of one binned row has no room for the line.
        Info_case{"one_row", {1, 0, 0, 0}, {1, 0, 0, 0}, {{1, 4, 4, 1, 100, 1}}, 0, 100, 1}),
    [](const testing::TestParamInfo<Info_case>& i) { return std::string(i.param.name); });

TEST_F(KarvokReadout, MixedColumnGroupsGiveAPreCleanOfGroupOne) {
  Open_karvok();
  Regions({{1, 10, 1, 1, 100, 2}, {21, 30, 1, 1, 100, 4}});
  EXPECT_EQ(Get_common_span_group_Gv10P(o), 1);
  Regions({{1, 10, 1, 1, 100, 4}, {21, 30, 1, 201, 300, 4}});
  EXPECT_EQ(Get_common_span_group_Gv10P(o), 4);
  Regions({});
  EXPECT_EQ(Get_common_span_group_Gv10P(o), 1);
  Set_scan_kind(o, kScanPreClean);
  const auto [h, v] = Page(Build_clean_scan_Gv10P);
  EXPECT_EQ(v.back(), 0x8000);
  EXPECT_GT(Count(v, 3), 0u) << "VS_IS row shifts";
  EXPECT_EQ(o->param60, 3) << "parameter 60 restored";
}

TEST_F(KarvokReadout, TheFamilyRoutinesHaveTheirSlots) {
  Open_karvok();
  uint16_t counts[BRISK_STATE_COUNT_WORDS] = {};
  counts[6] = 40;   // c[12]: IXH_IDLE
  counts[7] = 123;  // c[14]: IXV_SETUP, raw microseconds
  counts[3] = 80;   // c[6]: IXH_BEGGP
  counts[11] = 16;  // c[22]: IXV_IS
  P()->prescalers[0] = 1;
  P()->prescalers[2] = 4;  // vertical clock index 1
  set_byte(o, kBVClockCurrent, 1);
  Build_intrapixel_times_Gv10P(o, counts);
  EXPECT_DOUBLE_EQ(Get_intrapixel_time_Gv10P(o, false, 4), 123.0);
  EXPECT_DOUBLE_EQ(Get_intrapixel_time_Gv10P(o, false, 0x13), 16 * 4 * 0.0125);
  EXPECT_DOUBLE_EQ(Get_intrapixel_time_Gv10P(o, false, 0x14), 16 * 4 * 0.0125);
  EXPECT_DOUBLE_EQ(Get_intrapixel_time_Gv10P(o, true, 0x18), 0.5);
  EXPECT_DOUBLE_EQ(Get_intrapixel_time_Gv10P(o, true, 0x19), 1.0);
  EXPECT_DOUBLE_EQ(Get_intrapixel_time_Gv10P(o, true, 2), -1.0);
}

TEST_F(KarvokReadout, FrameTransferClearsTheSerialRegisterEarlyOnlyWithAPositiveSkipTime) {
  Open_karvok();
  o->sensorMode = 2;
  double* t = reinterpret_cast<double*>(P()->intrapixel_times);
  t[3] = 1.0;   // IXV_IS
  t[15] = 0.0;  // IXH_SKIP: no time, no early clear
  set_private_word(o, 71, 190);
  auto [h0, v0] = Page(Build_readout_scan_Gv10P);
  const bool early0 = !h0.empty() && (h0.front() & 0x4000) != 0;
  EXPECT_FALSE(early0);
  EXPECT_EQ(get_private_word(o, 71), 190);
  t[15] = 0.5;
  auto [h1, v1] = Page(Build_readout_scan_Gv10P);
  EXPECT_EQ(h1.front() & 0x4000, 0x4000) << "H_B_CLR opens the early line";
  EXPECT_EQ(get_private_word(o, 71), static_cast<int32_t>((o->sensor_rows + o->param59 - 10.0) / 0.5));
}

TEST_F(KarvokReadout, TheMnemonicsOfTheDgShifts) {
  Open_karvok();
  const struct {
    uint16_t word;
    const char* text;
  } cases[] = {{0x11, "x VS_I_DG      "}, {0x14, "x VS_END_DG    "}, {0x04, "x VS_SETUP     "}, {0x05, "x"}};
  for (const auto& c : cases) {
    char text[64] = "x";
    int32_t flags[3] = {};
    int32_t line = 0;
    Print_scan_word_Gv10P(o, false, c.word, text, sizeof text, flags, &line);
    EXPECT_STREQ(text, c.text);
  }
}

}  // namespace

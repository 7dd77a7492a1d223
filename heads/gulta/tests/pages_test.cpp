// The Gulta readout and clean pages of a small sensor, word by word.
#include <gtest/gtest.h>

#include "gulta_fixture.h"
#include "head_pages.h"
#include "scan/scan_page.h"

namespace {

using namespace gulta_test;

class GultaPages : public GultaTest {
 protected:
  // A sensor of 4 rows (one pre-dummy row) by 3 columns with one dummy
  // column on each side; no PBC, no idle words, no hardware loops.
  void Small_sensor() {
    Open_gulta();
    o->sensor_rows = 4;
    o->row_predummy = 1;
    o->row_postdummy = 0;
    o->param59 = 0;
    o->sensor_columns = 3;
    o->col_predummy = 1;
    o->col_postdummy = 1;
    o->serial_length = 5;
    P()->pbc_mode = 0;
    Scan_settings(o)->idle_count = 0;
    Scan_settings(o)->loop_chunk = 0;  // word-by-word runs, no pixel loops
    Scan_settings(o)->loop_no_dummy = 0;
    set_private_byte(o, 352, 1);
  }
  using Page = head_pages::Page;
  Page Build(uint8_t kind) { return head_pages::Build_page(o, kind); }
};

// The line programs: one skipped line (5 SKIPs) and the band's line (the
// dummy columns skipped, the 3 columns read); each ends with the line tail
// (two IDLE words and EOL).
const Words kSkipLine = {0x0001, 0x0001, 0x0001, 0x0001, 0x0001, 0x0018, 0x0018, 0x8000};
const Words kBandLine = {0x0001, 0x0002, 0x0002, 0x0002, 0x0001, 0x0018, 0x0018, 0x8000};
Words Lines_of(std::initializer_list<Words> parts) {
  Words out;
  for (const Words& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}
// The band of rows 1 to 4: one row shift (pattern) and H_EN, looped 4 times.
Words Band(uint16_t pattern) { return {0x0800, pattern, 0x0080, 0x0400, 0x0004}; }

struct Page_case {
  const char* what;
  int32_t mode;
  Words v;
};

TEST_F(GultaPages, ReadoutPagesOfEachModeWordByWord) {
  Small_sensor();
  o->kinetics_window_size = 2;
  const Page_case cases[] = {
      // EXSQ_DN, VS_SETUP, the pre-dummy row shifted with a skipped line, the band, EOF.
      {"mode 1", 1, Lines_of({{0x00FF, 0x0004, 0x0001, 0x0080}, Band(0x0001), {0x8000}})},
      // The image into the storage area (4 VS_IS, one looped), V_B_CLR, then
      // the storage rows with VS_S.
      {"mode 2", 2,
       Lines_of({{0x00FF, 0x0004, 0x0803, 0x0403, 0x0003, 0x4000, 0x0002, 0x0080}, Band(0x0002), {0x8000}})},
      // Kinetics: VS_SETUP, a window of 2 rows and the exposure word, then
      // EXSQ_DN without a second VS_SETUP.
      {"mode 3", 3, Lines_of({{0x0004, 0x0001, 0x0001, 0x1000, 0x00FF, 0x0001, 0x0080}, Band(0x0001), {0x8000}})},
      // Spectra kinetics over the first band.
      {"mode 9", 9,
       Lines_of({{0x0004, 0x0000, 0x0000, 0x0001, 0x0001, 0x1000, 0x0000, 0x0000, 0x0001, 0x0001, 0x00FF, 0x0001,
                  0x0080},
                 Band(0x0001),
                 {0x8000}})},
  };
  for (const Page_case& c : cases) {
    SCOPED_TRACE(c.what);
    o->sensorMode = c.mode;
    const Page p = Build(kScanReadout);
    EXPECT_EQ(p.v, c.v);
    EXPECT_EQ(p.h, Lines_of({kSkipLine, kBandLine}));
    EXPECT_EQ(o->image_width, 3);
    EXPECT_EQ(o->image_width2, 3);
    EXPECT_EQ(o->image_height, 4);
    EXPECT_EQ(o->image_height2, 4);
    EXPECT_EQ(P()->family_readout_value, c.mode == 2 ? 2 : 3);
  }
  // Kupfel: 100 rows shifted and the exposure word (2 frames, 1 accumulation).
  o->sensorMode = 1;
  set_private_byte(o, 336, 1);
  Words kupfel = {0x0004};
  kupfel.insert(kupfel.end(), 100, 0x0001);
  kupfel.insert(kupfel.end(), {0x1000, 0x00FF, 0x0001, 0x0080});
  const Words band = Band(0x0001);
  kupfel.insert(kupfel.end(), band.begin(), band.end());
  kupfel.push_back(0x8000);
  EXPECT_EQ(Build(kScanReadout).v, kupfel);
}

TEST_F(GultaPages, ThePreCleanPageShiftsTwentyRowsInTwoBlocksOfTen) {
  Small_sensor();
  o->param60 = 3;
  const Page p = Build(kScanPreClean);
  // Each block of 10 rows: shifts of 4, 3, 2 and 1 rows, each with a skipped line.
  const Words block = {0x0001, 0x0001, 0x0001, 0x0001, 0x0080, 0x0001, 0x0001, 0x0001, 0x0080,
                       0x0001, 0x0001, 0x0080, 0x0001, 0x0080};
  EXPECT_EQ(p.v, Lines_of({block, block, {0x8000}}));
  EXPECT_EQ(p.h.size(), 8 * kSkipLine.size());
  EXPECT_EQ(o->param60, 3) << "parameter 60 is restored";
}

TEST_F(GultaPages, FrameTransferClearsTheSerialRegisterEarlyOnlyWithAPositiveTime) {
  Small_sensor();
  o->sensorMode = 2;
  auto* t = reinterpret_cast<double*>(P()->intrapixel_times);
  struct Case {
    double is, skip;
    int32_t k;  // 0: no early clear
  };
  // 4 rows of 5 us: 10 us spare; a skip time of 0 divides nothing.
  for (const Case c : {Case{5.0, 0.0, 0}, Case{5.0, 1.0, 10}, Case{2.0, 1.0, 0}, Case{5.0, 1e-9, 65535}}) {
    SCOPED_TRACE(testing::Message() << c.is << " " << c.skip);
    t[3] = c.is;
    t[15] = c.skip;
    set_private_word(o, 71, 190);
    const Page p = Build(kScanReadout);
    ASSERT_GE(p.v.size(), 3u);
    EXPECT_EQ(p.v[2] == 0x0080, c.k > 0);
    EXPECT_EQ(get_private_word(o, 71), c.k > 0 ? c.k : 190);
    if (c.k > 0) {
      EXPECT_EQ(p.h[0], 0x4000) << "H_B_CLR first";
    }
  }
}

TEST_F(GultaPages, ABinningChangeMarksTheOffsetAndTheDacWords) {
  Small_sensor();
  o->Hw_update_mask = 0;
  Csc()->mask = 0;
  set_private_byte(o, 236, 1);  // the last page was horizontally binned
  Build(kScanReadout);
  EXPECT_EQ(o->Hw_update_mask & kHwAdcOffset, kHwAdcOffset);
  EXPECT_EQ(Csc()->mask & kGultaDac, kGultaDac);
}

}  // namespace

// The Dasku readout and clean pages of a small sensor, word by word.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>

#include "dasku_fixture.h"
#include "head_pages.h"
#include "scan/scan_page.h"

namespace {

using namespace dasku_test;
using Words = std::vector<uint16_t>;

class DaskuPages : public DaskuTest {
 protected:
  // A sensor of 6 rows (one pre-dummy and one post-dummy row) by 3 columns
  // with one dummy column on each side; no PBC, no idle words, no loops.
  void Small_sensor(int32_t port) {
    Plug({});
    Open_dasku();
    ASSERT_EQ(Set(228, port), 1);
    o->sensor_rows = 6;
    o->row_predummy = 1;
    o->row_postdummy = 1;
    o->param59 = 0;
    o->sensor_columns = 3;
    o->col_predummy = 1;
    o->col_postdummy = 1;
    o->serial_length = 5;
    o->sensorMode = 1;
    P()->pbc_mode = 0;
    Scan_settings(o)->idle_count = 0;
    Scan_settings(o)->loop_chunk = 0;  // word-by-word runs, no pixel loops
    Scan_settings(o)->loop_no_dummy = 0;
    set_private_byte(o, 352, 1);
  }
  // Regions: rows first..last binned by, columns first..last binned by.
  void Regions(const std::vector<head_pages::Region>& regions) { head_pages::Set_regions(o, nodes_, regions); }
  void TearDown() override {
    if (o != nullptr) o->regions_by_x = nullptr;
    DaskuTest::TearDown();
  }
  using Page = head_pages::Page;
  Page Build(uint8_t kind) { return head_pages::Build_page(o, kind); }
  std::vector<Access_rect_node> nodes_;
};

// Rows that reach the serial register: every VS_I (not in frame transfer),
// VS_S and VS_IS, loops counted.
int32_t Row_shifts(const Words& v, bool frame_transfer) {
  auto shifts = [frame_transfer](uint16_t w) {
    const uint16_t sel = w & 0xFF;
    return sel == 2 || sel == 3 || (sel == 1 && !frame_transfer) ? 1 : 0;
  };
  // A loop: the JMP_MARK word runs once, the words after it through the
  // JMP_EXEC word run count times in all (the count word is no instruction).
  int32_t rows = 0;
  size_t body = 0;
  for (size_t i = 0; i < v.size(); ++i) {
    const uint16_t w = v[i];
    if (w & 0x0800) body = i + 1;
    rows += shifts(w);
    if ((w & 0x0400) && i + 1 < v.size()) {
      int32_t pass = 0;
      for (size_t k = body; k <= i; ++k) pass += shifts(v[k]);
      rows += pass * (v[i + 1] - 1);
      ++i;
      continue;
    }
    if (w & 0x8000) break;
  }
  return rows;
}

// Line programs of the 5-pixel serial register: a skipped line, the line of
// columns 1..3 and their tails (one IDLE word on the normal port, two on the
// EM port).
Words Skip_line(int idles) {
  Words w(5, 0x0001);
  w.insert(w.end(), static_cast<size_t>(idles), 0x0018);
  w.push_back(0x8000);
  return w;
}
Words Roi_line(int idles) {
  Words w = {0x0001, 0x0002, 0x0002, 0x0002, 0x0001};
  w.insert(w.end(), static_cast<size_t>(idles), 0x0018);
  w.push_back(0x8000);
  return w;
}
Words Cat(std::initializer_list<Words> parts) {
  Words out;
  for (const Words& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

struct Region_case {
  const char* what;
  int32_t port;
  std::vector<std::array<int32_t, 6>> regions;
  Words v;
  std::vector<char> lines;  // 's' skipped line, 'r' region line
  int32_t width, height;
};

TEST_F(DaskuPages, RegionPagesOnBothPortsTheEmPortGapsOneRowShorter) {
  const Region_case cases[] = {
      // Rows 2..5 binned by 2: the pre-dummy row and row 1 (a loop of two),
      // the band (two binned rows), rows 6 and the post-dummy row.
      {"binned region, normal port", kDaskuNormalPort, {{2, 5, 2, 1, 3, 1}},
       {0x00FF, 0x0004, 0x0800, 0x0003, 0x0080, 0x0400, 0x0002, 0x0800, 0x0003, 0x0003, 0x0080, 0x0400, 0x0002,
        0x0800, 0x0003, 0x0080, 0x0400, 0x0002, 0x8000},
       {'s', 'r', 's'}, 3, 2},
      // The EM port: the band starts behind a skipped line and its last
      // line comes out behind one of the rows below, which leaves one row
      // for the block below.
      {"binned region, EM port", kDaskuEmPort, {{2, 5, 2, 1, 3, 1}},
       {0x00FF, 0x0004, 0x0800, 0x0003, 0x0080, 0x0400, 0x0002, 0x0003, 0x0003, 0x0080, 0x0003, 0x0003, 0x0080,
        0x0003, 0x0080, 0x0003, 0x0080, 0x8000},
       {'s', 's', 'r', 'r', 's'}, 3, 2},
      // Rows 1 and 4: the gap of rows 2..3 and the three rows below.
      {"two bands, normal port", kDaskuNormalPort, {{1, 1, 1, 1, 3, 1}, {4, 4, 1, 1, 3, 1}},
       {0x00FF, 0x0004, 0x0003, 0x0080, 0x0003, 0x0080, 0x0800, 0x0003, 0x0080, 0x0400, 0x0002, 0x0003, 0x0080,
        0x0003, 0x0003, 0x0080, 0x0003, 0x0080, 0x8000},
       {'s', 'r', 's', 'r', 's', 's'}, 3, 2},
      {"two bands, EM port", kDaskuEmPort, {{1, 1, 1, 1, 3, 1}, {4, 4, 1, 1, 3, 1}},
       {0x00FF, 0x0004, 0x0003, 0x0080, 0x0003, 0x0080, 0x0003, 0x0080, 0x0003, 0x0080, 0x0003, 0x0080, 0x0003,
        0x0080, 0x0800, 0x0003, 0x0080, 0x0400, 0x0002, 0x8000},
       {'s', 's', 'r', 's', 's', 'r', 's'}, 3, 2},
  };
  for (const Region_case& c : cases) {
    SCOPED_TRACE(c.what);
    Small_sensor(c.port);
    Regions(c.regions);
    const Page p = Build(kScanReadout);
    EXPECT_EQ(p.v, c.v);
    const int idles = c.port == kDaskuEmPort ? 2 : 1;
    Words h;
    for (char l : c.lines) {
      const Words line = l == 's' ? Skip_line(idles) : Roi_line(idles);
      h.insert(h.end(), line.begin(), line.end());
    }
    EXPECT_EQ(p.h, h);
    // Every row of the sensor and its dummy rows passes the register once.
    EXPECT_EQ(Row_shifts(p.v, false), 8);
    EXPECT_EQ(o->image_width, c.width);
    EXPECT_EQ(o->image_width2, c.width);
    EXPECT_EQ(o->image_height, c.height);
    EXPECT_EQ(o->image_height2, c.height);
  }
}

TEST_F(DaskuPages, TheDoubledLineAndTheCustomFrameTransferKeepTheFullGap) {
  // Sensors 160/161 on the EM port with the pre-dummy PBC line: the line is
  // doubled and the gaps are not shortened.
  Small_sensor(kDaskuEmPort);
  Regions({{1, 1, 1, 1, 3, 1}, {4, 4, 1, 1, 3, 1}});
  P()->pbc_mode = 1;
  set_private_byte(o, 245, 1);
  set_private_byte(o, 300, 1);
  set_private_byte(o, 301, 1);
  const Page p = Build(kScanReadout);
  // Every row passes once; the bands read no extra row (PBC is on for
  // them), so the gaps keep their length; the skipped lines are doubled.
  EXPECT_EQ(Row_shifts(p.v, false), 8);
  // The same vertical program as on the normal port.
  EXPECT_EQ(p.v, (Words{0x00FF, 0x0004, 0x0003, 0x0080, 0x0003, 0x0080, 0x0800, 0x0003, 0x0080, 0x0400, 0x0002,
                        0x0003, 0x0080, 0x0003, 0x0003, 0x0080, 0x0003, 0x0080, 0x8000}));
  const Words doubled(10, 0x0001);
  EXPECT_TRUE(std::search(p.h.begin(), p.h.end(), doubled.begin(), doubled.end()) != p.h.end());
  EXPECT_EQ(o->col_predummy, 1) << "restored after the build";
  EXPECT_EQ(get_private_byte(o, 245), 1) << "PBC switched on again";
}

struct Mode_case {
  const char* what;
  int32_t port, mode;
  Words v;
  std::vector<char> lines;
};

TEST_F(DaskuPages, SensorModesShiftWithTheirPatternAndLeadIns) {
  const Mode_case cases[] = {
      // Frame transfer: V_B_CLR, then every row with VS_S.
      {"mode 2", kDaskuNormalPort, 2,
       {0x00FF, 0x0004, 0x4000, 0x0002, 0x0080, 0x0800, 0x0002, 0x0080, 0x0400, 0x0006, 0x0002, 0x0080, 0x8000},
       {'s', 'r', 's'}},
      // Kinetics: the lead-in (a window of two rows with VS_IS and the
      // exposure word) instead of VS_SETUP, then VS_I.
      {"mode 3", kDaskuNormalPort, 3,
       {0x0004, 0x0800, 0x0003, 0x0003, 0x1000, 0x0400, 0x0002, 0x00FF, 0x0001, 0x0080, 0x0800, 0x0001, 0x0080,
        0x0400, 0x0006, 0x0001, 0x0080, 0x8000},
       {'s', 'r', 's'}},
      // Spectra kinetics over the whole sensor unbinned: the looped readout
      // of the six rows.
      {"mode 9", kDaskuNormalPort, 9,
       {0x0004, 0x0800, 0x0000, 0x0000, 0x0002, 0x0002, 0x1000, 0x0400, 0x0002, 0x0000, 0x0000, 0x0002, 0x0002,
        0x00FF, 0x0003, 0x0080, 0x0800, 0x0003, 0x0080, 0x0400, 0x0006, 0x8000},
       {'s', 'r'}},
      // On the EM port the looped readout starts with a row and a discard line.
      {"mode 9, EM port", kDaskuEmPort, 9,
       {0x0004, 0x0800, 0x0000, 0x0000, 0x0002, 0x0002, 0x1000, 0x0400, 0x0002, 0x0000, 0x0000, 0x0002, 0x0002,
        0x00FF, 0x0003, 0x0080, 0x0003, 0x0080, 0x0800, 0x0003, 0x0080, 0x0400, 0x0006, 0x8000},
       {'s', 's', 'r'}},
  };
  for (const Mode_case& c : cases) {
    SCOPED_TRACE(c.what);
    Small_sensor(c.port);
    o->kinetics_window_size = 2;
    o->sensorMode = c.mode;
    const Page p = Build(kScanReadout);
    EXPECT_EQ(p.v, c.v);
    const int idles = c.port == kDaskuEmPort ? 2 : 1;
    Words h;
    for (char l : c.lines) {
      const Words line = l == 's' ? Skip_line(idles) : Roi_line(idles);
      h.insert(h.end(), line.begin(), line.end());
    }
    EXPECT_EQ(p.h, h);
    // The routine parameters 329 and 545 report: IXV_STR in mode 2, else IXV_IMG.
    int16_t routine = 0;
    std::memcpy(&routine, private_bytes(o) + 2 * 184, 2);
    EXPECT_EQ(routine, c.mode == 2 ? 2 : 1);
    EXPECT_EQ(o->image_width, 3);
    EXPECT_EQ(o->image_height, 6);
  }
}

TEST_F(DaskuPages, ThePbcFrameLineTakesTheFirstPreDummyRow) {
  Small_sensor(kDaskuNormalPort);
  P()->pbc_mode = 2;
  P()->pbc_counts[0] = 2;
  P()->pbc_counts[1] = 1;
  P()->pbc_counts[2] = 1;
  set_private_byte(o, 245, 1);
  const Page p = Build(kScanReadout);
  // The pre-dummy row shifted alone, the PBC line behind H_EN, the band, the post-dummy row.
  EXPECT_EQ(p.v, (Words{0x00FF, 0x0004, 0x0003, 0x0080, 0x0800, 0x0003, 0x0080, 0x0400, 0x0006, 0x0003, 0x0080,
                        0x8000}));
  EXPECT_EQ(p.h, Cat({{0x0001, 0x0001, 0x0001, 0x0001, 0x0001, 0x0001, 0x0006, 0x0006, 0x0007, 0x0018, 0x8000},
                      Roi_line(1), Skip_line(1)}));
}

TEST_F(DaskuPages, SensorsOfTheSingleLineProgramReadOneLine) {
  for (int32_t sensor : {151, 152, 160, 161}) {
    SCOPED_TRACE(sensor);
    Small_sensor(kDaskuNormalPort);
    o->sensor_type = sensor;
    set_private_word(o, 79, 1);
    set_private_byte(o, 320, 1);
    o->custom_geometry = 1;
    const Page p = Build(kScanReadout);
    // The pre-dummy row and its line, every row of the sensor and a discard line.
    EXPECT_EQ(p.v, (Words{0x00FF, 0x0004, 0x0003, 0x0080, 0x0803, 0x0403, 0x0005, 0x0080, 0x8000}));
    EXPECT_EQ(p.h, Cat({Roi_line(1), Skip_line(1)}));
    EXPECT_EQ(o->image_width, 3);
    EXPECT_EQ(o->image_height, 1);
  }
  // Without custom geometry the region program runs.
  o->custom_geometry = 0;
  Build(kScanReadout);
  EXPECT_EQ(o->image_height, 6);
}

TEST_F(DaskuPages, ABinningChangeMarksTheAdcOffsetAndTheDacWords) {
  Small_sensor(kDaskuNormalPort);
  Build(kScanReadout);
  o->Hw_update_mask = 0;
  Csc()->mask = 0;
  Build(kScanReadout);
  EXPECT_EQ(o->Hw_update_mask & kHwAdcOffset, 0u) << "the same binning";
  Regions({{1, 6, 2, 1, 3, 1}});
  Build(kScanReadout);
  EXPECT_NE(o->Hw_update_mask & kHwAdcOffset, 0u);
  EXPECT_NE(Csc()->mask & kDaskuDac, 0u);
  EXPECT_EQ(o->image_height, 3);
}

TEST_F(DaskuPages, CleanPagesPreCleanTwentyRowsAndTheExposureCleanLine) {
  Small_sensor(kDaskuNormalPort);
  o->param60 = 3;
  Page p = Build(kScanPreClean);
  EXPECT_EQ(Row_shifts(p.v, false), 20);
  EXPECT_EQ(o->param60, 3) << "restored";
  EXPECT_EQ(p.h.size() % Skip_line(1).size(), 0u);
  // Exposure clean: one row and a line of k skip pixels (here 1: no times).
  p = Build(kScanExpoClean);
  EXPECT_EQ(p.v, (Words{0x0003, 0x0080, 0x8000}));
  EXPECT_EQ(p.h, (Words{0x0001, 0x0018, 0x8000}));
  // Type 35: k pixels and EOL behind a lone H_EN, no row shifted.
  o->controller_type = kDaskuHsType;
  auto* t = reinterpret_cast<double*>(P()->intrapixel_times);
  t[4] = t[13] = t[27] = 0.0;
  t[3] = 9.0;  // not counted on type 35
  t[15] = 0.5;
  ASSERT_EQ(Expo_clean_pixels_Dasku(o), 4);
  p = Build(kScanExpoClean);
  EXPECT_EQ(p.v, (Words{0x0080, 0x8000}));
  EXPECT_EQ(p.h, (Words{0x0001, 0x0001, 0x0001, 0x0001, 0x8000}));
  o->controller_type = kDaskuType;
}

}  // namespace
namespace {

// The pre-clean lines run the whole serial register times the speed class
// (1056 x 6 pixels on a 1024-column type-35 sensor): as pixel loops they fit
// the clean page limits of 0x10000 horizontal and 256 vertical words.
TEST_F(DaskuPages, ThePreCleanOfAWideFastSensorFitsTheCleanPage) {
  sim::DaskuFixture f;
  f.type = kDaskuHsType;
  f.chip = 157;
  Plug(f);
  Open_dasku();
  ASSERT_NE(Dasku_ext(o), nullptr);
  Dasku_ext(o)->speed_class = 6;
  const int32_t line = o->serial_length * 6;
  ASSERT_GE(line, 6000);
  const Page p = Build(kScanPreClean);
  EXPECT_EQ(Row_shifts(p.v, false), 20);
  EXPECT_LT(p.h.size(), 0x10000u);
  EXPECT_LT(p.v.size(), 256u);
  // Every discard line skips the whole line in one loop.
  size_t lines = 0;
  for (size_t i = 0; i + 1 < p.h.size(); ++i)
    if (p.h[i] == (0x0400 | kHzSkip) && p.h[i + 1] == line - 1) ++lines;
  EXPECT_GT(lines, 0u);
  EXPECT_LT(p.h.size(), 20 * 8u) << "a few words per line";
}

}  // namespace

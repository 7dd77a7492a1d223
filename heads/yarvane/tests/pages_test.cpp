// The Yarvane readout and clean pages of a small sensor, word by word: the
// two-halves readout over mirror-symmetric regions, the DIF double image
// and its faults, the pixel-bias-correction rows, the shift emitters and
// loops, the clean kinds and the scan-word listing.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <string>

#include "scan/scan_page.h"
#include "head_pages.h"
#include "scan/superroi.h"
#include "yarvane_fixture.h"

namespace {

using namespace yarvane_test;

constexpr uint16_t kMark = 0x0800, kExec = 0x0400, kHEn = 0x80, kEof = 0x8000, kEol = 0x8000;

class YarvanePages : public YarvaneTest {
 protected:
  explicit YarvanePages(sim::YarvaneOptions options = {}) : YarvaneTest(options) {}
  // A sensor of 4 rows (one pre-dummy and one post-dummy row) by 4 columns
  // with one dummy column on each side; sensor 141 (shifts VS_IS), no PBC,
  // no loops (FPGA revision 0x200). Opens the head once per test.
  void Small_sensor(int32_t sensor = 141) {
    if (o == nullptr) Open_yarvane();
    o->sensor_type = sensor;
    o->sensor_rows = 4;
    o->row_predummy = 1;
    o->row_postdummy = 1;
    o->sensor_columns = 4;
    o->col_predummy = 1;
    o->col_postdummy = 1;
    o->sensorMode = 1;
    private_block(o)->pbc_mode = 0;
    Csc()->diag_option13 = 0;
    Ext()->setup_flag = 0;
    Scan_settings(o)->loop_chunk = 0;  // word-by-word runs, no pixel loops
    Scan_settings(o)->loop_no_dummy = 0;
  }
  // Regions: rows first..last binned by, columns first..last binned by.
  void Regions(const std::vector<head_pages::Region>& regions) { head_pages::Set_regions(o, nodes_, regions); }
  void TearDown() override {
    if (o != nullptr) o->regions_by_x = nullptr;
    YarvaneTest::TearDown();
  }
  using Page = head_pages::Page;
  Page Build(uint8_t kind) { return head_pages::Build_page(o, kind); }
  double* Times() { return Intrapixel_times(o); }
  std::vector<Access_rect_node> nodes_;
};

// An EM sensor (135) with its two readout ports.
class YarvaneEmPages : public YarvanePages {
 protected:
  YarvaneEmPages() : YarvanePages(Em_sensor_options()) {}
};

Words Cat(std::initializer_list<Words> parts) {
  Words out;
  for (const Words& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}
Words Rep(size_t n, uint16_t w) { return Words(n, w); }
Words Line(std::initializer_list<Words> parts) { return Cat({Cat(parts), {kEol}}); }

// ---- The readout page ------------------------------------------------------------------------

struct Readout_case {
  const char* what;
  uint8_t setup_flag;
  std::vector<std::array<int32_t, 6>> regions;  // none: the whole sensor
  Words v, h;
  int32_t width, height;
  uint8_t halves;
};

TEST_F(YarvanePages, FullWidthRegionsAreReadAsTwoHalvesUnlessTheSetUpForbidsIt) {
  // The pre-dummy row, the band's 4 rows as one loop, the post-dummy row.
  const Words v = {0x00FF, 0x0004, 0x0003, kHEn, kMark, 0x0003, kHEn, kExec, 4, 0x0003, kHEn, kEof};
  const Readout_case cases[] = {
      // Half a line is the pre-dummy column and columns 1..2: the image is
      // twice as wide as the line read.
      {"whole sensor, two halves", 0, {}, v,
       Cat({Line({Rep(3, 1)}), Line({Rep(1, 1), Rep(2, 2)}), Line({Rep(3, 1)})}), 4, 4, 2},
      {"whole sensor, set-up flag", 1, {}, v,
       Cat({Line({Rep(6, 1)}), Line({Rep(1, 1), Rep(4, 2), Rep(1, 1)}), Line({Rep(6, 1)})}), 4, 4, 1},
      {"full-width region, two halves", 0, {{1, 4, 1, 1, 4, 1}}, v,
       Cat({Line({Rep(3, 1)}), Line({Rep(1, 1), Rep(2, 2)}), Line({Rep(3, 1)})}), 4, 4, 2},
      // Columns 1 and 4 mirror each other: each half reads its outer column.
      {"two mirror regions", 0, {{1, 4, 1, 1, 1, 1}, {1, 4, 1, 4, 4, 1}}, v,
       Cat({Line({Rep(3, 1)}), Line({Rep(1, 1), Rep(1, 2), Rep(1, 1)}), Line({Rep(3, 1)})}), 2, 4, 2},
      // Columns 1 and 3..4 do not: the whole line is read.
      {"asymmetric regions", 0, {{1, 4, 1, 1, 1, 1}, {1, 4, 1, 3, 4, 1}}, v,
       Cat({Line({Rep(6, 1)}), Line({Rep(1, 1), Rep(1, 2), Rep(1, 1), Rep(2, 2), Rep(1, 1)}), Line({Rep(6, 1)})}), 3,
       4, 1},
  };
  for (const Readout_case& c : cases) {
    SCOPED_TRACE(c.what);
    Small_sensor();
    Ext()->setup_flag = c.setup_flag;
    Regions(c.regions);
    Ext()->ext_update_mask = 0;
    const uint8_t before = Ext()->readout_halves;
    const Page p = Build(kScanReadout);
    EXPECT_EQ(p.v, c.v);
    EXPECT_EQ(p.h, c.h);
    EXPECT_EQ(o->image_width, c.width);
    EXPECT_EQ(o->image_width2, c.width);
    EXPECT_EQ(o->image_height, c.height);
    EXPECT_EQ(o->image_height2, c.height);
    EXPECT_EQ(Ext()->readout_halves, c.halves);
    // A change of the halves asks for the camera control word.
    EXPECT_EQ(Ext()->ext_update_mask & kYvExtCamCtrl, before != c.halves ? kYvExtCamCtrl : 0u);
    EXPECT_EQ(o->sensor_columns, 4) << "the width comes back after the build";
    EXPECT_EQ(o->col_postdummy, 1);
  }
}

TEST_F(YarvanePages, NoCscRecordOrNoSuperRoiFailsTheBuild) {
  Small_sensor();
  int32_t hn = -1, vn = -1;
  Superroi_fail_allocations(0, 1);
  EXPECT_EQ(Build_readout_scan_Yarvane(o, nullptr, &hn, nullptr, &vn), 0);
  Superroi_fail_allocations(0, 0);
  void* csc = private_block(o)->csc_record;
  private_block(o)->csc_record = nullptr;
  EXPECT_EQ(Build_readout_scan_Yarvane(o, nullptr, &hn, nullptr, &vn), 0);
  private_block(o)->csc_record = csc;
  EXPECT_EQ(hn, -1) << "nothing given back";
  EXPECT_EQ(Build_readout_scan_Yarvane(o, nullptr, &hn, nullptr, &vn), 1);
}

// ---- Clean pages -----------------------------------------------------------------------------

struct Clean_case {
  const char* what;
  uint8_t kind;
  int32_t mode;
  uint8_t halves;
  double image, skip;  // IXV_IMG and IXH_SKIP times (us)
  Words v, h;
};

TEST_F(YarvanePages, CleanPagesByKindWithTheirRowsAndPixels) {
  const Words whole = Line({Rep(6, 1)}), half = Line({Rep(3, 1)});
  const Clean_case cases[] = {
      // Parameter 98 rows (2, one row and its line looped twice) of the
      // whole line, or of the half line while the readout is in two halves.
      {"clean", kScanClean, 1, 1, 1.0, 0.5, {kMark, 0x0003, kHEn, kExec, 2, kEof}, whole},
      {"pre-clean, two halves", kScanPreClean, 1, 2, 1.0, 0.5, {kMark, 0x0003, kHEn, kExec, 2, kEof}, half},
      // Mode 4 begins with the lead-in pattern.
      {"clean, mode 4", kScanClean, 4, 1, 1.0, 0.5, {0x0003, kMark, 0x0003, kHEn, kExec, 2, kEof}, whole},
      {"continuous clean", kScanContClean, 1, 1, 1.0, 0.5, {0x0003, kHEn, kEof}, whole},
      // DIF: (10 - (1 + 2 + 3 + 0.5)) / 0.5 = 7 pixels.
      {"continuous clean, DIF", kScanContClean, 8, 1, 1.0, 0.5, {0x0003, kHEn, kEof}, Line({Rep(7, 1)})},
      {"continuous clean, DIF, no skip time", kScanContClean, 8, 1, 1.0, 0.0, {0x0003, kHEn, kEof}, Line({Rep(1, 1)})},
      // 2.0 / 0.5 - 1 = 3 pixels behind H_B_CLR, one row.
      {"exposure clean", kScanExpoClean, 1, 1, 2.0, 0.5, {kHEn, 0x0003, kEof}, {0x4000, 1, 1, 1, kEol}},
      {"exposure clean, image shorter than a skip", kScanExpoClean, 1, 1, 0.4, 0.5, {kHEn, kEof}, {0x4000, 1, kEol}},
      {"exposure clean, one skip long", kScanExpoClean, 1, 1, 0.5, 0.5, {kHEn, kEof}, {0x4000, kEol}},
      {"exposure clean, no skip time", kScanExpoClean, 1, 1, 2.0, 0.0, {kHEn, 0x0003, kEof}, {0x4000, 1, kEol}},
  };
  for (const Clean_case& c : cases) {
    SCOPED_TRACE(c.what);
    Small_sensor();
    o->param98 = 2;
    o->sensorMode = c.mode;
    Ext()->readout_halves = c.halves;
    Times()[1] = c.image;    // IXV_IMG
    Times()[4] = 2.0;        // IXV_EN_HZ
    Times()[13] = 3.0;       // IXV_EOFRM
    Times()[27] = 0.5;       // IXH_EOLN
    Times()[15] = c.skip;    // IXH_SKIP
    const Page p = Build(c.kind);
    EXPECT_EQ(p.v, c.v);
    EXPECT_EQ(p.h, c.h);
    EXPECT_EQ(o->sensor_columns, 4);
    EXPECT_EQ(o->col_postdummy, 1);
  }
}

// ---- Two halves ------------------------------------------------------------------------------

struct Fold_case {
  const char* what;
  int32_t width;
  std::vector<std::array<int32_t, 6>> regions;
  bool folds;
  std::vector<std::array<int32_t, 3>> spans;  // first, last, group of the first band after the fold
};

TEST_F(YarvanePages, MirrorSymmetricBandsFoldToTheirLeftHalf) {
  const Fold_case cases[] = {
      {"full width", 4, {{1, 4, 1, 1, 4, 1}}, true, {{1, 2, 1}}},
      {"centred single span", 6, {{1, 4, 1, 3, 4, 1}}, true, {{3, 3, 1}}},
      {"two mirror spans keep the left", 6, {{1, 4, 1, 1, 2, 1}, {1, 4, 1, 5, 6, 1}}, true, {{1, 2, 1}}},
      {"odd count: the middle up to the centre", 6, {{1, 4, 1, 1, 1, 1}, {1, 4, 1, 3, 4, 1}, {1, 4, 1, 6, 6, 1}},
       true, {{1, 1, 1}, {3, 3, 1}}},
      {"binned mirror spans", 8, {{1, 4, 1, 1, 2, 2}, {1, 4, 1, 7, 8, 2}}, true, {{1, 2, 2}}},
      {"off-centre single span", 4, {{1, 4, 1, 1, 3, 1}}, false, {{1, 3, 1}}},
      {"asymmetric pair", 6, {{1, 4, 1, 1, 2, 1}, {1, 4, 1, 4, 6, 1}}, false, {{1, 2, 1}, {4, 6, 1}}},
      {"mirror spans of other groups", 8, {{1, 4, 1, 1, 2, 1}, {1, 4, 1, 7, 8, 2}}, false, {{1, 2, 1}, {7, 8, 2}}},
      // Every band must pass: the second band is not centred.
      {"a second band off centre", 4, {{1, 1, 1, 1, 4, 1}, {3, 4, 1, 2, 4, 1}}, false, {{1, 4, 1}}},
  };
  for (const Fold_case& c : cases) {
    SCOPED_TRACE(c.what);
    Small_sensor();
    o->sensor_columns = c.width;
    Regions(c.regions);
    int32_t bands = 0;
    Superroi_node* first = Build_region_bands(o, &bands);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(Fold_symmetric_regions_Yarvane(o, first), c.folds);
    std::vector<std::array<int32_t, 3>> spans;
    for (const Superroi_node* sp = first->spans; sp != nullptr; sp = sp->spans) spans.push_back({sp->start, sp->end, sp->group});
    EXPECT_EQ(spans, c.spans);
    for (const Superroi_node* b = first; c.folds && b != nullptr; b = b->next_band)
      for (const Superroi_node* sp = b->spans; sp != nullptr; sp = sp->spans) EXPECT_LE(sp->end, c.width / 2);
    Free_superroi(first);
  }
}

// ---- DIF ---------------------------------------------------------------------------------------

struct Dif_case {
  const char* what;
  int32_t sensor;
  double delay, width, decay;
  uint8_t shutter_first;  // extension byte 44
  Words lead;             // the vertical words before VS_DIF_IS1
  int32_t slow_dummies;   // extension i32 at byte 32
};

TEST_F(YarvanePages, DifSlowDummiesInChunksThenTheDifWords) {
  const Dif_case cases[] = {
      // t = 100 + 10 + 3000 - 74.5 = 3035.5: 3036 - 3 = 3033 slow dummies.
      {"3033 slow dummies", 141, 100, 10, 3000, 0, {0x0809, 0x0409, 3032}, 3033},
      {"behind V_C_SHUT", 141, 100, 10, 3000, 1, {0x0008, 0x0809, 0x0409, 3032}, 3033},
      // 11226 - 3 = 11223 = 8191 + 3032.
      {"above 8191 in chunks", 141, 8000, 300, 3000, 0, {0x0809, 0x0409, 8190, 0x0809, 0x0409, 3031}, 11223},
      // The pre-shift routine marks the loop, which then counts n.
      {"sensor 111", 111, 100, 10, 3000, 0, {0x080D, 0x0409, 3033}, 3033},
      {"sensor 177, a short run", 177, 70, 4, 6, 0, {0x000D, 0x0009, 0x0009, 0x0009}, 3},
      // t = 0.015 - 74.5: no slow dummies, the DIF words still come.
      {"t not above 0", 141, 0, 0, 0.01, 0, {}, 0},
      // t = 1.5: 2 - 3 leaves none; t = 5.5 above: 6 - 3.
      {"count below 1", 141, 70, 4, 2, 0, {}, -1},
  };
  for (const Dif_case& c : cases) {
    SCOPED_TRACE(c.what);
    Small_sensor(c.sensor);
    o->sensorMode = 8;
    Ext()->diag301_option3 = c.shutter_first;
    Ext()->phosphor_decay_us = c.decay;
    Ext()->diag353_value = -3;
    Put_double(kTgItemDifDelay, c.delay);
    Put_double(kTgItemDifWidth, c.width);
    const Page p = Build(kScanReadout);
    const Words expected_start = Cat({c.lead, {0x0005, 0x1000, 0x0006, 0x0007, 0x00FF, 0x0004}});
    ASSERT_GE(p.v.size(), expected_start.size());
    EXPECT_EQ(Words(p.v.begin(), p.v.begin() + static_cast<long>(expected_start.size())), expected_start);
    EXPECT_EQ(Ext()->dif_slow_dummies, c.slow_dummies);
    const double g = c.decay > 0.015 ? c.decay : 0.015;
    EXPECT_DOUBLE_EQ(Ext()->dif_times[0], c.delay);
    EXPECT_DOUBLE_EQ(Ext()->dif_times[1], c.width);
    EXPECT_DOUBLE_EQ(Ext()->dif_times[2], g);
    EXPECT_DOUBLE_EQ(Ext()->dif_times[3], c.delay + c.width + g - 74.5);
  }
}

TEST_F(YarvanePages, DifReadsTwoImagesAndTimesTheFirstForTheTimingGenerator) {
  Small_sensor();
  o->sensorMode = 8;
  Ext()->diag301_option3 = 0;
  Ext()->phosphor_decay_us = 0.01;  // no slow dummies
  Put_double(kTgItemDifDelay, 0);
  Put_double(kTgItemDifWidth, 0);
  Times()[3] = 2.0;    // IXV_IS
  Times()[15] = 0.5;   // IXH_SKIP
  Times()[16] = 0.25;  // IXH_NRML
  // One image: the pre-dummy row, the band as one loop, the post-dummy row.
  const Words image = {0x0003, kHEn, kMark, 0x0003, kHEn, kExec, 4, 0x0003, kHEn};
  const Words lines = Cat({Line({Rep(3, 1)}), Line({Rep(1, 1), Rep(2, 2)}), Line({Rep(3, 1)})});
  struct Case {
    uint8_t no_eodff;
    Words between;
  };
  for (const Case& c : {Case{0, {0x000A, 0x0003}}, Case{1, {0x0003}}}) {
    SCOPED_TRACE(c.no_eodff);
    Ext()->dif_no_eodff = c.no_eodff;
    Put_double(kTgItemScanTime, -5.0);
    const Page p = Build(kScanReadout);
    const Words head = {0x0005, 0x1000, 0x0006, 0x0007, 0x00FF, 0x0004};
    EXPECT_EQ(p.v, Cat({head, image, c.between, image, {kEof}}));
    EXPECT_EQ(p.h, Cat({lines, lines}));
    EXPECT_EQ(o->image_height, 4);
    EXPECT_EQ(o->image_width, 4);
    // Item 272: the time of the first image's words alone.
    const double first = Compute_scan_page_time(o, p.h.data(), static_cast<int32_t>(lines.size()),
                                                p.v.data() + head.size(), static_cast<int32_t>(image.size()));
    double sent = 0;
    const auto bytes = tg().bytes(kTgItemScanTime, 8);
    std::memcpy(&sent, bytes.data(), 8);
    EXPECT_GT(first, 0.0);
    EXPECT_DOUBLE_EQ(sent, first);
  }
}

struct Dif_fault {
  const char* what;
  int32_t sensor;
  double delay, width, decay;
};

TEST_F(YarvanePages, ADifTimeThatIsNoNumberOrSlowDummiesBeyondThePageFailTheBuild) {
  const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
  const Dif_fault cases[] = {
      {"delay not a number", 141, nan, 10, 3000},
      {"width infinite", 141, 100, inf, 3000},
      {"decay not a number", 141, 100, 10, nan},
      {"decay infinite", 141, 100, 10, inf},
      // More chunks than the page has words.
      {"decay of 1e12 us", 141, 100, 10, 1e12},
      // 2000 chunks of three words each on the pre-shift sensors.
      {"2000 looped chunks", 111, 0, 0, 2000.0 * 8191},
  };
  for (const Dif_fault& c : cases) {
    SCOPED_TRACE(c.what);
    Small_sensor(c.sensor);
    o->sensorMode = 8;
    Ext()->phosphor_decay_us = c.decay;
    Ext()->readout_halves = 1;
    Ext()->dif_slow_dummies = 77;
    Put_double(kTgItemDifDelay, c.delay);
    Put_double(kTgItemDifWidth, c.width);
    Set_scan_kind(o, kScanReadout);
    int32_t hn = -1, vn = -1;
    EXPECT_EQ(Build_scan_page(o, nullptr, &hn, nullptr, &vn), 0);
    EXPECT_EQ(hn, -1);
    EXPECT_EQ(Ext()->dif_slow_dummies, 77) << "nothing converted";
    EXPECT_EQ(Ext()->readout_halves, 1) << "nothing changed";
    // Programmed: the readout update stays pending and is logged.
    Diag()->failed_init_log = 1 | kDiagAppendBit;
    o->Readout_update_mask = kRoRoi;
    o->Hw_update_mask = 0;
    Ext()->ext_update_mask = 0;
    *Csc_mask(o) = 0;
    Call<int32_t>(kProgram_controller);
    EXPECT_EQ(o->Readout_update_mask & kRoRoi, kRoRoi);
    EXPECT_NE(Host_file("@@FailedInit.txt").find("DAC: UPDATE_ROI"), std::string::npos) << Host_file("@@FailedInit.txt");
  }
  // A plain decay programs.
  Ext()->phosphor_decay_us = 3000;
  Put_double(kTgItemDifDelay, 100);
  Put_double(kTgItemDifWidth, 10);
  Call<int32_t>(kProgram_controller);
  EXPECT_EQ(o->Readout_update_mask & kRoRoi, 0u);
}

// ---- Shifts, H_EN and loops -----------------------------------------------------------------

struct Shift_case {
  const char* what;
  int32_t sensor;
  int32_t n;
  bool loops, h_en, idle;
  Words words;
};

TEST_F(YarvanePages, ShiftRunsOfThePreShiftSensorsAndTheIdleFramedHEn) {
  const Shift_case cases[] = {
      {"looped run", 141, 5, true, false, false, {0x0803, 0x0403, 4}},
      {"short run", 141, 3, true, false, false, {3, 3, 3}},
      {"sensor 111 looped counts n", 111, 5, true, false, false, {0x080D, 0x0403, 5}},
      {"sensor 177 looped counts n", 177, 4, true, false, false, {0x080D, 0x0403, 4}},
      {"sensor 177 plain", 177, 5, false, false, false, {13, 3, 3, 3, 3, 3}},
      {"sensor 111 one row", 111, 1, true, true, false, {13, 3, kHEn}},
      {"no rows", 111, 0, true, true, false, {}},
      {"negative count", 141, -2, true, true, false, {}},
      {"H_EN between VS_IDLE words", 141, 1, false, true, true, {3, 11, kHEn, 11}},
  };
  for (const Shift_case& c : cases) {
    SCOPED_TRACE(c.what);
    Small_sensor(c.sensor);
    Csc()->diag_option13 = c.idle ? 1 : 0;
    Words w(16, 0xEEEE);
    uint16_t* at = w.data();
    const int32_t n = Emit_vertical_shifts(o, &at, c.n, 3, c.loops, c.h_en);
    EXPECT_EQ(Words(w.begin(), w.begin() + n), c.words);
    EXPECT_EQ(at - w.data(), n);
    EXPECT_EQ(Emit_vertical_shifts(o, nullptr, c.n, 3, c.loops, c.h_en), n) << "the counting pass";
  }
}

struct Loop_case {
  int32_t kind, revision;
  uint8_t off;
  int32_t allowed;
};

TEST_F(YarvanePages, LoopsOnlyOnTheReadoutPageFromRevision514) {
  const Loop_case cases[] = {
      {kScanReadout, 513, 0, 0}, {kScanReadout, 514, 0, 1}, {kScanReadout, 0x300, 1, 0},
      {kScanClean, 514, 0, 0},   {kScanExpoClean, 514, 0, 0}, {kScanContClean, 0x300, 0, 0},
  };
  Small_sensor();
  for (const Loop_case& c : cases) {
    private_block(o)->fpga_revision = c.revision;
    set_private_byte(o, 352, c.off);
    EXPECT_EQ(Use_scan_loops(o, c.kind), c.allowed) << c.kind << " " << c.revision;
  }
  // A band binned by 4 shifts its four rows as one loop from revision 514.
  set_private_byte(o, 352, 0);
  Regions({{1, 4, 4, 1, 4, 1}});
  for (int32_t revision : {513, 514}) {
    private_block(o)->fpga_revision = revision;
    const Page p = Build(kScanReadout);
    const Words rows = revision >= 514 ? Words{0x0803, 0x0403, 3, kHEn} : Words{3, 3, 3, 3, kHEn};
    EXPECT_EQ(p.v, Cat({{0x00FF, 0x0004, 0x0003, kHEn}, rows, {0x0003, kHEn, kEof}})) << revision;
    EXPECT_EQ(o->image_height, 1);
  }
}

TEST_F(YarvanePages, ThePreShiftSensorsBeginEveryRunOfThePage) {
  Small_sensor(177);
  const Page p = Build(kScanReadout);
  EXPECT_EQ(p.v, (Words{0x00FF, 0x0004, 13, 0x0003, kHEn, kMark, 13, 0x0003, kHEn, kExec, 4, 13, 0x0003, kHEn,
                        kEof}));
}

TEST_F(YarvaneEmPages, TheEmPortLeavesOneRowFewerBelowTheLastBand) {
  // Row 2 of 4, columns 1..2 (not mirrored: one whole line).
  struct Case {
    int32_t port;
    Words v;
  };
  const Case cases[] = {
      // Two rows above, the band's row, three rows below (a run of two and
      // one more row).
      {4, {0x00FF, 0x0004, kMark, 0x0003, kHEn, kExec, 2, 0x0003, kHEn, 0x0003, 0x0003, kHEn, 0x0003, kHEn, kEof}},
      // The band's row comes out behind a skip line and one more shift,
      // which takes the first row below.
      {5, {0x00FF, 0x0004, kMark, 0x0003, kHEn, kExec, 2, 0x0003, kHEn, 0x0003, kHEn, kMark, 0x0003, kHEn, kExec, 2,
           kEof}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.port);
    Small_sensor(135);
    ASSERT_EQ(Set(228, c.port), 1);
    Csc()->diag_option13 = 0;
    Regions({{2, 2, 1, 1, 2, 1}});
    const Page p = Build(kScanReadout);
    EXPECT_EQ(p.v, c.v);
    EXPECT_EQ(o->image_height, 1);
    EXPECT_EQ(o->image_width, 2);
  }
}

// ---- Pixel bias correction ---------------------------------------------------------------------

struct Pbc_case {
  const char* what;
  int32_t port;
  bool dg;
  int32_t predummy;
  int16_t rows_before;  // extension i16 at byte 104
  Words v_start;        // the vertical words after VS_SETUP up to the band
};

TEST_F(YarvaneEmPages, ThePbcRowOfTheFrameSchemeWithAndWithoutTheDgShifts) {
  constexpr uint16_t kDg = 0x13, kEnd = 12;
  const Pbc_case cases[] = {
      // r = 1 row shifted first, the PBC row, then the rest (1 row) before the band.
      {"plain rows", 4, false, 3, 1, {0x0003, kHEn, 0x0003, kHEn, 0x0003, kHEn}},
      // The normal port with both _DG flags: the row loop's discard line
      // first, then the _DG shift and its end pattern; the rest of the rows
      // are _DG shifts too.
      {"_DG rows", 4, true, 3, 1, {kHEn, kDg, kEnd, kDg, kEnd, kHEn, kDg, kEnd}},
      {"_DG row loop of 2", 4, true, 4, 2, {kMark, kHEn, kDg, kEnd, kExec, 2, kDg, kEnd, kHEn, kDg, kEnd}},
      // The EM port never uses the _DG rows.
      {"EM port", 5, true, 3, 1, {kDg, kEnd, 0x0003, kHEn, kDg, kEnd}},
      // No rows to exceed r: only the PBC row.
      {"rows not above r", 4, false, 1, 1, {0x0003, kHEn}},
      // No rows before the band: the frame line.
      {"frame line", 4, false, 0, 1, {kHEn}},
  };
  for (const Pbc_case& c : cases) {
    SCOPED_TRACE(c.what);
    Small_sensor(135);
    ASSERT_EQ(Set(228, c.port), 1);
    Csc()->diag_option13 = 0;
    o->row_predummy = c.predummy;
    Regions({{1, 1, 1, 1, 2, 1}});
    private_block(o)->pbc_mode = 2;
    private_block(o)->pbc_counts[0] = 1;
    private_block(o)->pbc_counts[1] = 1;
    private_block(o)->pbc_counts[2] = 0;
    set_private_byte(o, 245, 1);
    Scan_settings(o)->dg_flags[0] = Scan_settings(o)->dg_flags[1] = c.dg ? 1 : 0;
    Ext()->diag301_value12 = c.rows_before;
    const Page p = Build(kScanReadout);
    ASSERT_GE(p.v.size(), 2 + c.v_start.size());
    EXPECT_EQ(Words(p.v.begin() + 2, p.v.begin() + 2 + static_cast<long>(c.v_start.size())), c.v_start);
    Scan_settings(o)->dg_flags[0] = Scan_settings(o)->dg_flags[1] = 0;
    EXPECT_EQ(Scan_settings(o)->pbc_usage, 0) << "the PBC usage comes back";
  }
}

TEST_F(YarvanePages, ThePbcRowReadsTheLineAndItsPbcPixels) {
  Small_sensor();
  Ext()->setup_flag = 1;
  o->row_predummy = 2;
  private_block(o)->pbc_mode = 2;
  private_block(o)->pbc_counts[0] = 2;
  private_block(o)->pbc_counts[1] = 1;
  private_block(o)->pbc_counts[2] = 1;
  set_private_byte(o, 245, 1);
  Ext()->diag301_value12 = 1;
  const Page p = Build(kScanReadout);
  // The first row's discard line, then the PBC row: the 6-pixel line and
  // one PBC skip, then two PBC and one closing PBC pixel.
  const Words pbc_line = Line({Rep(7, 1), Rep(2, 0x12), Rep(1, 7)});
  ASSERT_GE(p.h.size(), 7 + pbc_line.size());
  EXPECT_EQ(Words(p.h.begin(), p.h.begin() + 7), Line({Rep(6, 1)}));
  EXPECT_EQ(Words(p.h.begin() + 7, p.h.begin() + 7 + static_cast<long>(pbc_line.size())), pbc_line);
}

// ---- Readout time and binning ------------------------------------------------------------------

TEST_F(YarvanePages, TheReadoutTimeCorrectionAddsThePixelTimesOfTheSpans) {
  struct Case {
    int32_t sensor, mode;
    double ms;
  };
  // 20 states a pixel: 0.225 us; two halves of 2 pixels each walk.
  const Case cases[] = {{141, 1, 0.00025 + 2 * 0.225e-3}, {32, 1, 0.0035 + 2 * 0.225e-3},
                        {142, 1, 2 * 0.225e-3},           {141, 8, 0.00025 + 2 * 2 * 0.225e-3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sensor);
    Small_sensor(c.sensor);
    o->sensorMode = c.mode;
    Ext()->phosphor_decay_us = 0.01;
    Put_double(kTgItemDifDelay, 0);
    Put_double(kTgItemDifWidth, 0);
    Times()[16] = 20 * 0.0125;
    Build(kScanReadout);
    EXPECT_NEAR(private_block(o)->readout_time_extra, c.ms, 1e-12);
  }
}

TEST_F(YarvanePages, AChangeOfTheHorizontalBinningAsksForTheDacAndFosUpdates) {
  Small_sensor();
  Regions({{1, 4, 1, 1, 4, 2}});
  set_private_byte(o, 236, 0);
  o->Hw_update_mask = 0;
  *Csc_mask(o) = 0;
  Build(kScanReadout);
  EXPECT_EQ(get_private_byte(o, 236), 1);
  EXPECT_EQ(o->Hw_update_mask & kHwAdcOffset, kHwAdcOffset);
  EXPECT_EQ(*Csc_mask(o) & (kYvCscDac | kYvCscFos), kYvCscDac | kYvCscFos);
  // The same binning again changes nothing.
  o->Hw_update_mask = 0;
  *Csc_mask(o) = 0;
  Build(kScanReadout);
  EXPECT_EQ(o->Hw_update_mask & kHwAdcOffset, 0u);
  EXPECT_EQ(*Csc_mask(o) & (kYvCscDac | kYvCscFos), 0u);
}

// ---- Listing ------------------------------------------------------------------------------------

struct Print_case {
  bool horizontal;
  uint16_t word;
  const char* text;
  int32_t before, after, count_next;
};

TEST_F(YarvanePages, ScanWordsListWithTheirRulesAndTheIdleBlockAsOne) {
  Small_sensor();
  const Print_case cases[] = {
      {false, 0x0000, " VT_DUMMY     ", 0, 0, 0},
      {false, 0x0800, " VT_DUMMY      JMP_MARK", 0, 0, 0},
      {false, 0x0409, " VT_SLW_DMY    JMP_EXEC", 0, 0, 1},
      {false, 0x080D, " VS_PRE_VS     JMP_MARK", 0, 0, 0},
      {false, 0x00FF, " EXSQ_DN      ", 0, 0, 0},
      {false, 0x0004, " VS_SETUP     ", 0, 1, 0},
      {false, 0x0008, " V_C_SHUT     ", 0, 1, 0},
      {false, 0x000A, " EODFF        ", 0, 1, 0},
      {false, 0x000C, " CLR_SR_DG    ", 0, 1, 0},
      {false, 0x0005, " VS_DIF_IS1   ", 0, 0, 0},
      {false, 0x1000, " SCAN_EXP", 0, 1, 0},
      {false, 0x0013, " VS_IS_DG     ", 0, 0, 0},
      // A lone H_EN is set off by rules on both sides.
      {false, 0x0080, " H_EN (1)", 1, 1, 0},
      // VS_IDLE, H_EN, VS_IDLE: one block.
      {false, 0x0003, " VS_IS        ", 0, 0, 0},
      {false, 0x000B, " VS_IDLE      ", 1, 0, 0},
      {false, 0x0080, " H_EN (2)", 0, 0, 0},
      {false, 0x000B, " VS_IDLE      ", 0, 1, 0},
      {false, 0x8000, " EOF     ", 1, 0, 0},
      {true, 0x0012, " NRML_PBC     ", 0, 0, 0},
      {true, 0x0006, " NRML_PBC     ", 0, 0, 0},
      {true, 0x0817, " E_GRP_E_PBC   JMP_MARK   ", 0, 0, 0},
      {true, 0x8000, " EOL (3)", 1, 1, 0},
      {true, 0x0011, " E_GROUP_SKIP ", 0, 0, 0},
      {true, 0x0030, " **UNHANDLED**", 0, 0, 0},
  };
  int32_t line = 0;
  for (const Print_case& c : cases) {
    SCOPED_TRACE(c.text);
    char text[64] = "";
    int32_t flags[3] = {-1, -1, -1};
    Print_scan_word(o, c.horizontal, c.word, text, sizeof text, flags, &line);
    EXPECT_STREQ(text, c.text);
    EXPECT_EQ(flags[0], c.before);
    EXPECT_EQ(flags[1], c.after);
    EXPECT_EQ(flags[2], c.count_next);
  }
  EXPECT_EQ(line, 3);
}

TEST_F(YarvanePages, AListedWordStaysWithinTheCallersText) {
  Small_sensor();
  char text[16];
  std::memset(text, 'x', sizeof text);
  std::strcpy(text, "12");
  Print_scan_word_Yarvane(o, false, 0x0809, text, 8, nullptr, nullptr);
  EXPECT_STREQ(text, "12 VT_S");
  EXPECT_EQ(text[8], 'x') << "nothing beyond the size";
}

}  // namespace

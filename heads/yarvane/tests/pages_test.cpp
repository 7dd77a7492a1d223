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
#include "scan/superroi.h"
#include "yarvane_fixture.h"

namespace {

using namespace yarvane_test;

constexpr uint16_t kMark = 0x0800, kExec = 0x0400, kHEn = 0x80, kEof = 0x8000, kEol = 0x8000;

class YarvanePages : public YarvaneTest {
 protected:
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
  }
  // Regions: rows first..last binned by, columns first..last binned by.
  void Regions(std::vector<std::array<int32_t, 6>> regions) {
    nodes_.clear();
    for (const auto& r : regions) {
      Access_rect_node n{};
      n.x_start = r[0];
      n.x_end = r[1];
      n.group_x = r[2];
      n.y_start = r[3];
      n.y_end = r[4];
      n.group_y = r[5];
      nodes_.push_back(n);
    }
    for (size_t i = 0; i + 1 < nodes_.size(); ++i) nodes_[i].x_next = &nodes_[i + 1];
    o->regions_by_x = nodes_.empty() ? nullptr : &nodes_[0];
  }
  void TearDown() override {
    if (o != nullptr) o->regions_by_x = nullptr;
    YarvaneTest::TearDown();
  }
  struct Page {
    Words h, v;
  };
  // The counting pass, then the writing pass into buffers of that size.
  Page Build(uint8_t kind) {
    Set_scan_kind(o, kind);
    int32_t hn = 0, vn = 0;
    EXPECT_EQ(Build_scan_page(o, nullptr, &hn, nullptr, &vn), 1);
    Page p{Words(static_cast<size_t>(hn)), Words(static_cast<size_t>(vn))};
    int32_t hn2 = 0, vn2 = 0;
    EXPECT_EQ(Build_scan_page(o, p.h.data(), &hn2, p.v.data(), &vn2), 1);
    EXPECT_EQ(hn2, hn);
    EXPECT_EQ(vn2, vn);
    return p;
  }
  double* Times() { return Intrapixel_times(o); }
  std::vector<Access_rect_node> nodes_;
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

}  // namespace

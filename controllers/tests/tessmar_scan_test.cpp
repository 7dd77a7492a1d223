// The Tessmar scan programs over the simulated head: the region codes, the
// quarter program and its frame sizes, the single-port program with its
// mirrored region for port configurations 1 to 4, the regions and geometry
// restored in every case, the clean program, sensor 132, the slot-319
// download and a program the writer cannot produce.
#include <vector>

#include "core/lifecycle.h"
#include "scan/readout_block.h"
#include "tessmar_fixture.h"

namespace {

constexpr uint32_t kScan = tessmar_head::kScanMemory;

struct Region {
  int32_t c1, r1, c2, r2;  // columns (x) and rows (y), 1-based, inclusive
};

class TessmarScan : public TessmarTest {
 protected:
  void Set_regions(const std::vector<Region>& list, int32_t column_group = 1, int32_t row_group = 1) {
    ASSERT_EQ(call_slot<int32_t>(o, kSet_groupsize_x, column_group), 1);
    ASSERT_EQ(call_slot<int32_t>(o, kSet_groupsize_y, row_group), 1);
    for (const Region& r : list) {
      int32_t rect[4] = {r.c1, r.r1, r.c2, r.r2};
      ASSERT_EQ(call_slot<int32_t>(o, kSet_image_access_rect, rect, int32_t{0}), 1);
    }
    call_slot<int32_t>(o, kSet_use_accesspattern_x, int32_t{1});
    call_slot<int32_t>(o, kSet_use_accesspattern_y, int32_t{1});
  }
  Access_rect_node* First() { return static_cast<Access_rect_node*>(o->regions_by_x); }
  Region First_region() {
    const Access_rect_node* n = First();
    return Region{n->x_start, n->y_start, n->x_end, n->y_end};
  }
  // The scan-memory bytes the head holds from address 0.
  std::vector<uint8_t> Program(size_t bytes) {
    return std::vector<uint8_t>(head.scan_memory().begin(), head.scan_memory().begin() + static_cast<long>(bytes));
  }
  size_t Program_bytes() {
    size_t n = 0;
    for (const auto& w : Writes())
      if (w.first >= kScan && w.first < kScan + tessmar_head::kCleanProgramAddress) n += 4;
    return n;
  }
};

bool Same(const Region& a, const Region& b) { return a.c1 == b.c1 && a.r1 == b.r1 && a.c2 == b.c2 && a.r2 == b.r2; }

TEST_F(TessmarScan, RegionCodes) {
  struct Case {
    std::vector<Region> regions;
    int32_t cg, rg, code;
  } const cases[] = {
      {{}, 1, 1, 1},
      {{{1, 1, 2048, 2048}}, 2, 2, 1},
      {{{1, 1, 2048, 2048}}, 3, 1, 0},              // 3 does not divide 1024
      {{{100, 1, 1949, 2048}}, 1, 1, 2},            // centred in x
      {{{100, 101, 1949, 1948}}, 5, 4, 2},          // 925 / 5, 924 / 4
      {{{100, 101, 1949, 1948}}, 2, 1, 0},          // 925 is odd
      {{{1, 1, 1000, 2048}}, 1, 1, 0},
      {{{1, 1, 2048, 2048}, {10, 10, 20, 20}}, 1, 1, 2},  // more than one: centred check only
  };
  for (const Case& c : cases) {
    Open();
    Set_regions(c.regions, c.cg, c.rg);
    if (c.regions.empty()) call_slot<int32_t>(o, kSet_use_accesspattern_y, int32_t{0});
    EXPECT_EQ(Analyse_readout_region_Tessmar(o), c.code) << c.regions.size() << " " << c.cg << " " << c.rg;
    call_slot<int32_t>(o, kDestroy);
    o = nullptr;
  }
}

// The whole sensor: the writer sees one quarter; the frame words come back
// doubled, the four ports are selected and the head's frame is the sensor.
TEST_F(TessmarScan, WholeSensorReadsFourQuarters) {
  Open();
  Set_regions({{1, 1, 2048, 2048}}, 4, 4);
  ASSERT_EQ(Build_readout_program_Tessmar(o, 0), 1);
  EXPECT_EQ(Readout_block(o)->sensor_x_length, 1024);
  EXPECT_EQ(Readout_block(o)->sensor_y_length, 1024);
  EXPECT_EQ(o->image_width, 512);
  EXPECT_EQ(o->image_height, 512);
  EXPECT_EQ(o->image_width2 * o->image_height2, 512 * 512);
  EXPECT_EQ(head.reg(1044), 1u);
  EXPECT_EQ(head.reg(136), 0u);
  EXPECT_EQ(p()->port_mode, 0);
  EXPECT_EQ(o->sensor_rows, 2048);
  EXPECT_EQ(o->sensor_columns, 2048);
  EXPECT_TRUE(Same(First_region(), {1, 1, 2048, 2048}));
  EXPECT_EQ(o->col_predummy, 20) << "the dummies come back";
  EXPECT_EQ(o->col_postdummy, 18);
  EXPECT_EQ(o->row_predummy, 1);
  EXPECT_EQ(o->Readout_update_mask & 4u, 0u);
  ASSERT_TRUE(head.make_frame()) << head.error();
  EXPECT_EQ(head.frame_rows(), 512u);
  EXPECT_EQ(head.frame_columns(), 512u);
  // Corners: each port's group nearest its own corner.
  const std::vector<uint16_t>& f = head.last_frame();
  EXPECT_EQ(f[0], sim::TessmarHead::pixel_value(4, 4, 1));
  EXPECT_EQ(f[511], sim::TessmarHead::pixel_value(4, 2045, 3));
  EXPECT_EQ(f[511 * 512], sim::TessmarHead::pixel_value(2045, 4, 2));
  EXPECT_EQ(f[511 * 512 + 511], sim::TessmarHead::pixel_value(2045, 2045, 4));
}

TEST_F(TessmarScan, CentredRegionProgramCoversItsUpperLeftQuarter) {
  Open();
  Set_regions({{100, 1, 1949, 2048}}, 1, 8);
  ASSERT_EQ(Analyse_readout_region_Tessmar(o), 2);
  ASSERT_EQ(Build_readout_program_Tessmar(o, 0), 1);
  EXPECT_TRUE(Same(First_region(), {100, 1, 1949, 2048}));
  EXPECT_EQ(o->image_width * o->image_height, 1850 * 256);
  ASSERT_TRUE(head.make_frame()) << head.error();
  EXPECT_EQ(head.frame_columns(), 1850u);
  EXPECT_EQ(head.frame_rows(), 256u);
  EXPECT_EQ(head.last_frame()[0], sim::TessmarHead::pixel_value(8, 100, 1));
}

// Region code 0: the port of the port configuration reads the region; for
// configurations 2 to 4 the region is mirrored before the writer sees it,
// so the program equals the one configuration 1 makes of the mirrored region.
TEST_F(TessmarScan, SinglePortProgramMirrorsTheRegionForItsPort) {
  const Region region{1, 101, 1000, 600};
  const struct {
    uint32_t d;
    Region mirrored;
  } cases[] = {{1, region}, {2, {1, 1449, 1000, 1948}}, {3, {1049, 101, 2048, 600}}, {4, {1049, 1449, 2048, 1948}}};
  for (const auto& c : cases) {
    Open();
    Set_regions({c.mirrored}, 1, 1);
    head.set_port_configuration(1);
    ASSERT_EQ(Build_readout_program_Tessmar(o, 0), 1);
    const std::vector<uint8_t> want = Program(Program_bytes());
    call_slot<int32_t>(o, kDestroy);

    Open();
    Set_regions({region}, 1, 1);
    head.set_port_configuration(c.d);
    ASSERT_EQ(Build_readout_program_Tessmar(o, 0), 1) << c.d;
    EXPECT_EQ(Program(Program_bytes()), want) << c.d;
    EXPECT_TRUE(Same(First_region(), region)) << c.d;
    EXPECT_EQ(head.reg(1044), 0u);
    EXPECT_EQ(p()->port_mode, 2);
    EXPECT_EQ(o->image_width * o->image_height, 1000 * 500) << "no quarter sizes";
    ASSERT_TRUE(head.make_frame()) << head.error();
    // The head puts its port's view back in sensor orientation.
    EXPECT_EQ(head.frame_rows(), 500u);
    EXPECT_EQ(head.frame_columns(), 1000u);
    EXPECT_EQ(head.last_frame()[0], sim::TessmarHead::pixel_value(101, 1, c.d)) << c.d;
    call_slot<int32_t>(o, kDestroy);
    o = nullptr;
  }
}

// A mirrored coordinate outside the sensor (rows mirrored about the column
// count of the 2048 x 2050 sensor 134) fails with 32 and changes nothing.
TEST_F(TessmarScan, MirrorOutsideTheSensorFails) {
  Open();
  ASSERT_EQ(call_slot<int32_t>(o, kSet_sensor_type, int32_t{134}), 1);
  Set_regions({{1, 1, 1000, 600}}, 1, 1);
  head.set_port_configuration(2);
  Log().clear();
  o->status = 0;
  EXPECT_EQ(Build_readout_program_Tessmar(o, 0), 0);
  EXPECT_EQ(o->status, 32);
  EXPECT_TRUE(Same(First_region(), {1, 1, 1000, 600}));
  EXPECT_EQ(o->col_predummy, 10);
  EXPECT_EQ(Written_registers(), std::vector<uint32_t>{}) << "nothing loaded";
  EXPECT_NE(o->Readout_update_mask & 4u, 0u);
}

TEST_F(TessmarScan, Sensor132NeedsAQuarterProgram) {
  Open();
  ASSERT_EQ(call_slot<int32_t>(o, kSet_sensor_type, int32_t{132}), 1);
  Set_regions({{1, 1, 500, 1042}}, 1, 1);
  o->status = 0;
  Log().clear();
  EXPECT_EQ(Build_readout_program_Tessmar(o, 0), 0);
  EXPECT_EQ(o->status, 0) << "no error code";
  EXPECT_TRUE(Reads().empty()) << "the port configuration is not read";
  EXPECT_TRUE(Writes().empty());
  // A region centred on its 1042 x 1042 sensor (521 per quarter) is read
  // by the four ports although it is not the whole sensor.
  call_slot<int32_t>(o, kClear_access_pattern);
  Set_regions({{22, 122, 1021, 921}}, 1, 1);
  EXPECT_EQ(Analyse_readout_region_Tessmar(o), 2);
  EXPECT_EQ(Build_readout_program_Tessmar(o, 0), 1);
  ASSERT_TRUE(head.make_frame()) << head.error();
  EXPECT_EQ(head.frame_rows(), 800u);
  EXPECT_EQ(head.frame_columns(), 1000u);
}

TEST_F(TessmarScan, CleanProgramAt7680) {
  Open();
  o->Hw_update_mask = 0x200;
  ASSERT_EQ(Build_clean_program_Tessmar(o), 1);
  EXPECT_EQ(o->Hw_update_mask, 0u);
  EXPECT_EQ(Readout_block(o)->clean_line_count, 1024);
  const Quadlets w = Writes();
  ASSERT_FALSE(w.empty());
  EXPECT_EQ(w.front().first, kScan + 7680);
  EXPECT_LE(w.back().first, kScan + 8188);
  // A failed block write: 32, still pending.
  o->Hw_update_mask = 0x200;
  head.faults().fail(kScan + 7680);
  EXPECT_EQ(Build_clean_program_Tessmar(o), 0);
  EXPECT_EQ(o->status, 32);
  EXPECT_EQ(o->Hw_update_mask, 0x200u);
}

TEST_F(TessmarScan, AProgramTheWriterCannotMakeFailsAndRestores) {
  Open();
  Set_regions({{100, 1, 1949, 2048}}, 1, 1);
  Readout_block(o)->minimum_length = 8000;  // padded beyond the 7680-byte buffer
  EXPECT_EQ(Build_readout_program_Tessmar(o, 0), 0);
  EXPECT_EQ(o->status, 32);
  EXPECT_NE(o->Readout_update_mask & 4u, 0u);
  EXPECT_TRUE(Same(First_region(), {100, 1, 1949, 2048}));
  EXPECT_EQ(o->sensor_rows, 2048);
  EXPECT_EQ(o->col_predummy, 20);
}

TEST_F(TessmarScan, DownloadSlotLoadsAtTheGivenAddress) {
  Open();
  uint8_t program[8] = {0x00, 0x00, 0x50, 0x70, 0x70, 0x70, 0x70, 0x70};
  const int32_t address = 256;
  EXPECT_EQ(call_slot<int32_t>(o, kDownload_scan_program, program, int32_t{8}, &address, int32_t{0}), 1);
  EXPECT_EQ(head.reg(136), 256u);
  EXPECT_EQ(head.reg(1044), 0u);
  EXPECT_EQ(p()->port_mode, 2);
  EXPECT_EQ(head.scan_memory()[258], 0x50);
  EXPECT_EQ(call_slot<int32_t>(o, kDownload_scan_program, program, int32_t{8}, &address, int32_t{2}), 1);
  EXPECT_EQ(head.reg(1044), 1u);
  EXPECT_EQ(p()->port_mode, 0);
  // Scan memory ends at 8192: nothing is written beyond it.
  const int32_t last = 8188;
  Log().clear();
  EXPECT_EQ(call_slot<int32_t>(o, kDownload_scan_program, program, int32_t{8}, &last, int32_t{1}), 0);
  EXPECT_TRUE(Writes().empty());
  EXPECT_EQ(call_slot<int32_t>(o, kDownload_scan_program, program, int32_t{8}, static_cast<const int32_t*>(nullptr),
                               int32_t{1}),
            0);
}

// The request's first flag byte (two cleans before the readout) and the
// program kind of sensor mode 3.
TEST_F(TessmarScan, RequestFlagsAndKineticsKind) {
  struct Case {
    int32_t acq, p121, option300, sensor_mode;
    bool two_cleans;
    uint8_t kind;
  } const cases[] = {{3, 1, 2, 1, true, 1}, {1, 1, 2, 1, false, 1}, {3, 0, 2, 1, false, 1},
                     {3, 1, 1, 1, false, 1}, {3, 1, 2, 3, true, 9}};
  for (const Case& c : cases) {
    Open();
    ASSERT_EQ(call_slot<int32_t>(o, kSet_acqmode, c.acq), 1);
    ASSERT_EQ(call_slot<int32_t>(o, kSetLongParam, int32_t{121}, c.p121), 1);
    ASSERT_EQ(call_slot<int32_t>(o, kSetLongParam, int32_t{300}, c.option300), 1);
    ASSERT_EQ(call_slot<int32_t>(o, kSet_ContSetup_sensorMode, c.sensor_mode), 1);
    Set_regions({{1, 1, 2048, 2048}}, 16, 16);
    ASSERT_EQ(Build_readout_program_Tessmar(o, 0), 1);
    const bool cleans = head.scan_memory()[0] == 0x80 && head.scan_memory()[1] == 0x80;
    EXPECT_EQ(cleans, c.two_cleans) << c.acq << c.p121 << c.option300 << c.sensor_mode;
    EXPECT_EQ(Scan_program_kind(o), c.kind);
    call_slot<int32_t>(o, kDestroy);
    o = nullptr;
  }
}

}  // namespace

// Readout and clean pages of the test family downloaded through the
// programming path and run by the simulated head: every frame is checked
// pixel by pixel against its regions, and the estimate against the head's
// executed time.
#include <cmath>
#include <functional>

#include "head_fixture.h"
#include "page_cases.h"
#include "test_family.h"

namespace {

using page_cases::Expected;
using page_cases::ReadoutCase;
using page_cases::Region;

// PBC usage on with a scheme and the PBC, END_PBC and PBC-skip counts.
std::function<void(Controller_object*)> Pbc(int32_t scheme, int32_t pbc, int32_t end_pbc, int32_t skips) {
  return [=](Controller_object* o) {
    private_block(o)->pbc_mode = scheme;
    Scan_settings(o)->pbc_usage = 1;
    private_block(o)->pbc_counts[0] = pbc;
    private_block(o)->pbc_counts[1] = end_pbc;
    private_block(o)->pbc_counts[2] = skips;
  };
}

void Em_register_of_two_lines(Controller_object* o) {
  o->sensor_type = 135;
  o->col_postdummy = 200;
}

class PageSimTest : public HeadTest {
 protected:
  test_family::Row row;
  test_family::Regions regions;
  uint32_t lag = 0;  // lines of the head's output pipeline

  void Open_small_sensor() {
    Open();
    page_cases::Set_small_sensor(o);
  }
  void TearDown() override {
    if (o != nullptr) o->regions_by_x = nullptr;
    HeadTest::TearDown();
  }
  sim::ScanRun Download_and_run(int32_t kind, bool ft) {
    Set_scan_kind(o, static_cast<uint8_t>(kind));
    const int32_t h_limit = kind == kScanReadout ? 0xC0000 : 0x10000;
    const int32_t v_limit = kind == kScanReadout ? 3072 : 256;
    EXPECT_EQ(Build_and_download_scan_program(o, h_limit, v_limit), 1);
    int32_t hp = 0, vp = 0;
    Get_scan_ram_pages(o, &hp, &vp);
    head->set_scan_tables(test_family::Tables_with_times(o, ft, lag));
    return sim::Run_scan_page(test_family::Tables_with_times(o, ft, lag), head->scan_page(true, vp),
                              head->scan_page(false, hp));
  }
};

TEST_F(PageSimTest, ReadoutPagesGiveTheirRegionsPixelByPixel) {
  Open_small_sensor();
  for (const ReadoutCase& c : page_cases::Readout_cases()) {
    SCOPED_TRACE(c.name);
    ASSERT_NO_FATAL_FAILURE(page_cases::Apply(c, o));
    const sim::ScanRun run = Download_and_run(kScanReadout, c.frame_transfer);
    ASSERT_TRUE(run.ok) << run.error;
    const auto expected = Expected(c.regions, o->sensor_rows, o->sensor_columns, o->col_predummy);
    ASSERT_EQ(run.lines.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(run.lines[i], expected[i]) << "line " << i;
    uint32_t w = 0, h = 0;
    ASSERT_TRUE(run.rectangular(&w, &h)) << run.lines.front().size() << " " << run.lines.back().size();
    EXPECT_EQ(static_cast<int32_t>(w), o->image_width);
    EXPECT_EQ(static_cast<int32_t>(h), o->image_height);
    EXPECT_EQ(o->image_width2, o->image_width);
    EXPECT_EQ(o->image_height2, o->image_height);
    if (c.frame_transfer) {
      EXPECT_EQ(run.image_shifts, static_cast<uint32_t>(o->sensor_rows));
    }
    // The estimate is the head's executed time.
    EXPECT_NEAR(P()->scan_times[0], run.time_us * 0.001, 1e-9);
  }
}

TEST_F(PageSimTest, OnePixelTooManyInALineIsCaught) {
  Open_small_sensor();
  ASSERT_NO_FATAL_FAILURE(Set_host_regions(o, {{5, 8, 1, 4, 9, 1}}));
  const sim::ScanRun good = Download_and_run(kScanReadout, false);
  ASSERT_TRUE(good.ok) << good.error;
  // One more NORMAL word in the line program.
  std::vector<uint16_t> h = head->scan_page(false, 0), v = head->scan_page(true, 0);
  for (size_t i = 0; i < h.size(); ++i) {
    if (h[i] == kHzNormal) {
      h.insert(h.begin() + static_cast<long>(i), kHzNormal);
      break;
    }
  }
  const sim::ScanRun bad = sim::Run_scan_page(test_family::Tables_with_times(o, false), v, h);
  ASSERT_TRUE(bad.ok);
  uint32_t w = 0, rows = 0;
  ASSERT_TRUE(bad.rectangular(&w, &rows));
  EXPECT_NE(static_cast<int32_t>(w), o->image_width);
  EXPECT_NE(bad.lines, Expected({{5, 8, 1, 4, 9, 1}}, 40, 24, 3));
}

TEST_F(PageSimTest, CleanPagesMakeTheirShifts) {
  Open_small_sensor();
  Scan_readout_block* rb = Readout_block(o);
  rb->clean_line_count = 40;
  rb->clean_y_length = 29;
  Scan_settings(o)->cont_clean_pixels = 29;
  Scan_settings(o)->expo_clean_pixels = 29;
  struct Case {
    int32_t kind;
    uint32_t rows, image, lines;  // lines: 0 for some (rows are binned into the register)
  } cases[] = {
      {kScanPreClean, 40, 40, 0},
      {kScanClean, 40, 40, 0},
      {kScanContClean, 1, 1, 1},
      {kScanExpoClean, 0, 0, 1},  // no rows: one discard line
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    const sim::ScanRun run = Download_and_run(c.kind, false);
    ASSERT_TRUE(run.ok) << run.error;
    EXPECT_EQ(run.row_shifts, c.rows);
    EXPECT_EQ(run.image_shifts, c.image);
    if (c.lines != 0) {
      EXPECT_EQ(run.h_en_count, c.lines);
    }
    EXPECT_GE(run.h_en_count, 1u);
    EXPECT_EQ(run.pixel_shifts, 29 * run.h_en_count);
    EXPECT_TRUE(run.lines.empty());
    EXPECT_NEAR(P()->scan_times[c.kind - 1], run.time_us * 0.001, 1e-9);
  }
}

// PBC on the clean pages: the frame line in front of the pre-clean and clean
// pages (scheme 2); on an idle type the pre-clean discard lines carry the PBC
// pixels (schemes 1 and 3) and keep their length; no page gives a frame.
TEST_F(PageSimTest, CleanPagesWithPbc) {
  Open_small_sensor();
  test_family::Row idle_row(32);
  Scan_readout_block* rb = Readout_block(o);
  rb->clean_line_count = 12;
  rb->clean_y_length = 29;
  Camera_private_block* p = P();
  p->pbc_counts[0] = 2;
  p->pbc_counts[1] = 1;
  p->pbc_counts[2] = 3;
  Scan_settings(o)->pbc_usage = 1;
  Scan_settings(o)->idle_count = 1;
  struct Case {
    int32_t type, kind, scheme;
    uint32_t bias, extra_pixels;  // bias pixels; pixels beyond 29 per discard line
  } cases[] = {
      {27, kScanPreClean, 2, 3, 29 + 3 + 3},  // one frame line over the register and the PBC skips
      {27, kScanClean, 2, 3, 29 + 3 + 3},
      {27, kScanClean, 1, 0, 0},               // scheme 1 only on the idle types' pre-clean page
      {32, kScanPreClean, 1, 3, 0},
      {32, kScanPreClean, 3, 3, 3},            // the overscan takes the PBC skips too
      {32, kScanClean, 3, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.type << " kind " << c.kind << " scheme " << c.scheme);
    o->controller_type = c.type;
    p->pbc_mode = c.scheme;
    const sim::ScanRun run = Download_and_run(c.kind, false);
    ASSERT_TRUE(run.ok) << run.error;
    EXPECT_EQ(run.row_shifts, 12u);
    EXPECT_TRUE(run.lines.empty());
    const uint32_t frame_lines = c.scheme == 2 ? 1 : 0;
    const uint32_t discard_lines = run.h_en_count - frame_lines;
    EXPECT_EQ(run.bias_pixels, c.bias * (c.scheme == 2 ? 1 : discard_lines));
    EXPECT_EQ(run.pixel_shifts, 29 * discard_lines + (c.scheme == 2 ? c.extra_pixels : c.extra_pixels * discard_lines));
    EXPECT_NEAR(P()->scan_times[c.kind - 1], run.time_us * 0.001, 1e-9);
  }
  o->controller_type = kFirstHeadType;
}

TEST_F(PageSimTest, AStartRunsTheReadoutPage) {
  Open_small_sensor();
  ASSERT_NO_FATAL_FAILURE(Set_host_regions(o, {{5, 8, 1, 4, 9, 1}}));
  Download_and_run(kScanReadout, false);
  ASSERT_EQ(Write_run_control(1, 0, Port()), 1);
  const sim::ScanRun run = head->last_scan();
  ASSERT_TRUE(run.ok) << run.error;
  EXPECT_EQ(run.lines, Expected({{5, 8, 1, 4, 9, 1}}, 40, 24, 3));
}

TEST_F(PageSimTest, ReadBackEqualsWhatWasWritten) {
  Open_small_sensor();
  ASSERT_NO_FATAL_FAILURE(Set_host_regions(o, {{5, 8, 1, 4, 9, 1}}));
  Get_diag_block(o)->scan_listing |= 0x1F;  // item 48: every page kind
  Download_and_run(kScanReadout, false);
  const std::vector<uint16_t> v = head->scan_page(true, 0), h = head->scan_page(false, 0);
  std::vector<uint16_t> rv(v.size(), 0xDEAD), rh(h.size(), 0xDEAD);
  ASSERT_EQ(Read_scan_page(o, rh.data(), static_cast<int32_t>(rh.size()), rv.data(), static_cast<int32_t>(rv.size())),
            1);
  EXPECT_EQ(rv, v);
  EXPECT_EQ(rh, h);
  Dump_scan_page(o, 1, rh.data(), static_cast<int32_t>(rh.size()), rv.data(), static_cast<int32_t>(rv.size()));
  const std::string rb = Host_file("@@SCC_Normal_RB.txt");
  EXPECT_NE(rb.find("DiagSeqnc: P180 = 38 (Dump Scan RAM)\n"), std::string::npos) << rb;
  EXPECT_NE(rb.find("SRAM Page: ReadOut\n"), std::string::npos) << rb;
  // The listings of the written page and of the read-back page are the same.
  const std::string written = Host_file("@@SCC_Normal.txt");
  const size_t a = written.find(" LnNm Vert SCC"), b = rb.find(" LnNm Vert SCC");
  ASSERT_NE(a, std::string::npos);
  ASSERT_NE(b, std::string::npos);
  EXPECT_EQ(written.substr(a), rb.substr(b));
  EXPECT_NE(written.find("  Rows(V):      5 -     8     1        6 x 4    \n"), std::string::npos) << written;
  Set_scan_kind(o, 0);
  EXPECT_EQ(Read_scan_page(o, rh.data(), 1, rv.data(), 1), 0);
  Set_scan_kind(o, kScanReadout);
  EXPECT_EQ(Read_scan_page(o, nullptr, 1, nullptr, 1), 0);
}

TEST_F(PageSimTest, AManualPageRunsOnTheHead) {
  Open_small_sensor();
  // Three rows shifted, the third read: pixels 2 and 3 of the line.
  FILE* f = os::open_host_file("ManualSCC_Normal.txt", "w");
  ASSERT_NE(f, nullptr);
  std::fputs("Vert SCC\n1   0x0801\n2   0x0401\n3   0x0002\n4   0x0080\n5   0x8000\n"
             "Horz SCC\n1   0x0001\n2   0x0002\n3   0x0002\n4   0x8000\n", f);
  std::fclose(f);
  P()->manual_scan[0] = 1;
  const sim::ScanRun run = Download_and_run(kScanReadout, false);
  ASSERT_TRUE(run.ok) << run.error;
  EXPECT_EQ(run.lines, (std::vector<std::vector<uint16_t>>{{0x0302, 0x0303}}));
}

// The other band programs, PBC schemes and the EM port's extra rows, run by
// the head: the frames are the regions' pixels (PBC pixels are converted for
// the head's bias correction and do not reach the frame), and the estimate
// is the executed time.
TEST_F(PageSimTest, BandProgramsAndPbcGiveTheirRegions) {
  using Style = test_family::Readout_style;
  struct Case {
    const char* name;
    std::vector<Region> regions;
    Style style;
    std::function<void(Controller_object*)> setup;
    uint32_t lag;
    uint32_t bias_per_line;  // PBC pixels of every read line
  } cases[] = {
      {"looped band", {{6, 17, 1, 2, 20, 1}}, Style::Looped, nullptr, 0, 0},
      {"looped band, binned, extra rows", {{6, 17, 3, 2, 19, 2}, {30, 33, 1, 1, 8, 1}}, Style::Looped,
       [](Controller_object* o) { Scan_settings(o)->extra_rows = 5; }, 0, 0},
      // An EM register of 568 pixels (12 pre-dummies) over lines of 227: two lines.
      {"pipeline of 2 lines", {{6, 17, 1, 2, 20, 1}}, Style::Pipeline, Em_register_of_two_lines, 2, 0},
      {"pipeline longer than the band", {{6, 6, 1, 2, 20, 1}, {12, 21, 5, 4, 9, 1}}, Style::Pipeline,
       Em_register_of_two_lines, 2, 0},
      {"span lines", {{8, 15, 1, 2, 5, 1}, {8, 15, 1, 12, 20, 1}, {22, 22, 1, 7, 7, 1}}, Style::SpanLines, nullptr, 0,
       0},
      {"EM port, one band", {{5, 12, 1, 4, 9, 1}}, Style::Walk,
       [](Controller_object* o) { Scan_settings(o)->readout_mode = 5; }, 1, 0},
      {"EM port, bands with gaps and binning", {{1, 4, 2, 1, 8, 1}, {6, 6, 1, 3, 9, 1}, {7, 12, 3, 2, 7, 1},
                                                {30, 40, 1, 1, 24, 1}},
       Style::Walk, [](Controller_object* o) { Scan_settings(o)->readout_mode = 5; }, 1, 0},
      {"PBC line scheme", {{5, 12, 1, 4, 9, 1}, {20, 23, 2, 10, 21, 3}}, Style::Walk, Pbc(1, 1, 1, 0), 0, 2},
      {"PBC overscan scheme, binned", {{5, 12, 1, 4, 9, 2}}, Style::Walk, Pbc(3, 1, 1, 0), 0, 4},
      {"PBC frame line", {{5, 12, 1, 4, 9, 1}}, Style::Walk, Pbc(2, 3, 1, 2), 0, 0},
  };
  Open_small_sensor();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NO_FATAL_FAILURE(page_cases::Set_regions(o, c.regions));
    test_family::Style() = c.style;
    if (c.setup) c.setup(o);
    lag = c.lag;
    const sim::ScanRun run = Download_and_run(kScanReadout, false);
    ASSERT_TRUE(run.ok) << run.error;
    std::vector<std::vector<uint16_t>> expected = Expected(c.regions, o->sensor_rows, o->sensor_columns, o->col_predummy);
    ASSERT_EQ(run.lines.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(run.lines[i], expected[i]) << "line " << i;
    EXPECT_EQ(static_cast<int32_t>(run.lines.size()), o->image_height);
    if (c.bias_per_line != 0) {
      EXPECT_EQ(run.bias_pixels, c.bias_per_line * run.lines.size());
    }
    EXPECT_NEAR(P()->scan_times[0], run.time_us * 0.001, 1e-9);
    // Back to the plain set-up.
    *Scan_settings(o) = Scan_page_settings{};
    P()->pbc_mode = 0;
    for (int32_t& n : P()->pbc_counts) n = 0;
    o->sensor_type = 0;
    o->col_postdummy = 2;
  }
  // The frame line's PBC pixels are shifted once, before the first row.
  lag = 0;
  ASSERT_NO_FATAL_FAILURE(Set_host_regions(o, {{5, 12, 1, 4, 9, 1}}));
  Pbc(2, 3, 1, 2)(o);
  const sim::ScanRun framed = Download_and_run(kScanReadout, false);
  ASSERT_TRUE(framed.ok) << framed.error;
  EXPECT_EQ(framed.bias_pixels, 4u);
  // Every line 29 pixels; the frame line 29 + 2 PBC skips + the 4 PBC pixels.
  EXPECT_EQ(framed.pixel_shifts, 29u * (framed.h_en_count - 1) + 31u + 4u);
}

// The EM port's extra rows without the head's pipeline: every band gives
// one line more than its rows, the row after it (or its last row again).
TEST_F(PageSimTest, EmPortExtraLineNeedsThePipeline) {
  Open_small_sensor();
  ASSERT_NO_FATAL_FAILURE(Set_host_regions(o, {{5, 8, 1, 4, 9, 1}}));
  Scan_settings(o)->readout_mode = 5;
  const sim::ScanRun run = Download_and_run(kScanReadout, false);
  ASSERT_TRUE(run.ok) << run.error;
  // Row 5 goes with the skip line; rows 6 to 8 and the extra row 9 are read.
  ASSERT_EQ(run.lines.size(), 4u);
  EXPECT_EQ(run.lines.front()[0] >> 8, 6);
  EXPECT_EQ(run.lines.back()[0] >> 8, 9);
  EXPECT_EQ(run.row_shifts, 9u);
}

// A family routine costs the family's time in the head and in the estimate.
TEST_F(PageSimTest, FamilyRoutineTimeInHeadAndEstimate) {
  Open_small_sensor();
  const double record = 3.25;
  Build_intrapixel_times(o, &record);
  const std::vector<uint16_t> v{0x0801, 0x80, 0x0401, 4, 0x8000};
  const std::vector<uint16_t> h{test_family::kFamilyRoutine, 0x0800 | test_family::kFamilyRoutine, 2, 0x0402, 5,
                                0x8000};
  const sim::ScanRun run = sim::Run_scan_page(test_family::Tables_with_times(o, false), v, h);
  ASSERT_TRUE(run.ok) << run.error;
  Set_scan_kind(o, kScanPreClean);
  EXPECT_NEAR(Compute_scan_page_time(o, h.data(), 6, v.data(), 5), run.time_us * 0.001, 1e-12);
  EXPECT_GT(run.time_us, 4 * 2 * 3.25);
}

// Loop-heavy vertical lead-ins: the head makes the shifts and exposure marks
// the pieces promise, in the estimated time.
TEST_F(PageSimTest, KineticsLeadInsRunInTheEstimatedTime) {
  Open_small_sensor();
  o->kinetics_window_size = 4;  // 40 rows: ten frames
  regions.add(5, 8, 1, 4, 9, 1);  // the window starts at row 5
  regions.attach(o);
  test_family::Band_list bands(o);
  struct Case {
    const char* name;
    std::function<int32_t(Scan_cursor)> build;
    uint32_t row_shifts, image_shifts, returns, exposures;
  } cases[] = {
      // Nine frames shifted; the last stays for the readout.
      {"kinetics", [&](Scan_cursor c) { return Build_kinetics_shifts(o, c, kVsI, kSwScanExp); }, 36, 36, 0, 9},
      {"spectra kinetics, rows before the window",
       [&](Scan_cursor c) { return Build_spectra_kinetics_shifts(o, c, bands.first, 1, kVsIS, kSwScanExp, kVsEndDg); },
       10 * 8, 10 * 8, 0, 9},
      {"spectra kinetics, window only",
       [&](Scan_cursor c) { return Build_spectra_kinetics_shifts(o, c, bands.first, 0, kVsI, kSwSyncExp); }, 40, 40, 0,
       9},
      {"Kupfel, looped accumulations",
       [&](Scan_cursor c) { return Build_Kupfel_scan(o, c, 3, 5, 4, kVsI, kSwScanExp); }, 5 * 9, 5 * 9, 4 * 9, 5 * 3 + 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int32_t n = c.build(nullptr);
    std::vector<uint16_t> v(static_cast<size_t>(n) + 1);
    uint16_t* p = v.data();
    ASSERT_EQ(c.build(&p), n);
    v[static_cast<size_t>(n)] = kSwEnd;
    const sim::ScanRun run = sim::Run_scan_page(test_family::Tables_with_times(o, false), v, {});
    ASSERT_TRUE(run.ok) << run.error;
    EXPECT_EQ(run.row_shifts, c.row_shifts);
    EXPECT_EQ(run.image_shifts, c.image_shifts);
    EXPECT_EQ(run.return_shifts, c.returns);
    Set_scan_kind(o, kScanPreClean);
    EXPECT_NEAR(Compute_scan_page_time(o, nullptr, 0, v.data(), n + 1), run.time_us * 0.001, 1e-9);
    // Exposure marks executed: the estimate's share of them.
    size_t marks = 0;
    const sim::ScanTables t = test_family::Tables_with_times(o, false);
    sim::ScanTables counting = t;
    for (auto& [key, time] : counting.times) time = key.second == kSwScanExp || key.second == kSwSyncExp ? 1.0 : 0.0;
    marks = static_cast<size_t>(std::lround(sim::Run_scan_page(counting, v, {}).time_us));
    EXPECT_EQ(marks, c.exposures);
  }
}

TEST(ScanSequencer, MalformedPagesGiveNoFrame) {
  const sim::ScanTables t = sim::Generic_scan_tables();
  struct Case {
    const char* name;
    std::vector<uint16_t> v, h;
    const char* error;
  } cases[] = {
      {"unknown vertical selector", {0x80, 0x33, 0x8000}, {2, 0x8000}, "unknown vertical selector"},
      {"unknown horizontal selector", {0x80, 0x8000}, {0x42, 0x8000}, "unknown horizontal selector"},
      {"loop end without start", {0x401, 3, 0x8000}, {}, "loop end without a loop start"},
      {"loop left open", {0x801, 1, 0x8000}, {}, "loop left open"},
      {"loop end without count", {0x801, 0x401}, {}, "loop end without its count"},
      {"missing EOF", {1, 1}, {}, "frame without EOF"},
      {"H_EN without line", {0x80, 0x8000}, {}, "H_EN with no line program"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const sim::ScanRun run = sim::Run_scan_page(t, c.v, c.h);
    EXPECT_FALSE(run.ok);
    EXPECT_NE(run.error.find(c.error), std::string::npos) << run.error;
    EXPECT_TRUE(run.lines.empty());
  }
}

TEST(ScanSequencer, LoopBodyRunsCountTimesWithTheSameLines) {
  sim::ScanTables t = sim::Generic_scan_tables();
  // Mark(VS_I), H_EN, Exec(VS_I, 3): the line runs three times, 4 row shifts... 
  const sim::ScanRun run = sim::Run_scan_page(t, {0x0801, 0x80, 0x0401, 3, 0x8000}, {2, 2, 0x8000});
  ASSERT_TRUE(run.ok) << run.error;
  EXPECT_EQ(run.h_en_count, 3u);
  EXPECT_EQ(run.row_shifts, 4u);  // the mark once, the exec word three times
  ASSERT_EQ(run.lines.size(), 3u);
  EXPECT_EQ(run.lines[0], (std::vector<uint16_t>{0x0101, 0x0102}));
  EXPECT_EQ(run.lines[2], (std::vector<uint16_t>{0x0301, 0x0302}));
}

}  // namespace

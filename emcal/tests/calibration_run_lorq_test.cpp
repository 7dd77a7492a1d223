// The calibration run on libLorq32 and the simulated Dasku heads under the
// calibration light: the region search, the sweep against the light's known
// gain curve, the stored table 205 read back by the reopened camera, the
// verification and the failures, each ending through the restore step.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "calibration_fixture.h"
#include "dasku/emgain_block.h"

namespace {

using namespace calfx;
using calvette::g_state;
using calvette::Wide_cell;
namespace blk = emgain_block;
using Curve = sim::dasku_images::EmgainCurve;

// One line of the calibration-data trace.
struct Point_line {
  // The members stand in the column order of the trace line, which the sscanf in Points relies on.
  int dac;
  double gain, rate, light, dark;
  int exposure, pbc;
  double wait;
};
std::vector<Point_line> Points(const std::string& text) {
  std::vector<Point_line> out;
  std::stringstream s(text);
  for (std::string l; std::getline(s, l);) {
    Point_line p{};
    // All eight columns must convert, so a line of words such as "acquire light failed" is left
    // out instead of becoming a point of zeros.
    if (std::sscanf(l.c_str(), "%d %lf %lf %lf %lf %d %d %lf", &p.dac, &p.gain, &p.rate, &p.light, &p.dark, &p.exposure,
                    &p.pbc, &p.wait) == 8)
      out.push_back(p);
  }
  return out;
}

// The stored block's curves: (DAC, gain) per speed.
struct Stored {
  std::vector<uint8_t> header;
  uint32_t date = 0;
  double setpoint = 0, ceiling = 0;
  std::vector<Curve> curves;
};
Stored Read_block(sim::CameraHead* head) {
  Stored s;
  // The page is copied from the head's flash in one read, so what follows decodes what was really
  // stored, not what the calibration holds in memory.
  const std::vector<uint8_t> b = head->flash().bytes(blk::kPageAddress, blk::kPageBytes);
  s.header.assign(b.begin(), b.begin() + 8);
  s.date = blk::Get_u32(&b[blk::kDateOffset]);
  s.setpoint = blk::Get_f64(&b[blk::kSetpointOffset]);
  s.ceiling = blk::Get_f64(&b[blk::kCeilingOffset]);
  const uint16_t n = blk::Get_u16(&b[blk::kCurveCountOffset]);
  size_t at = blk::kCurvesOffset;
  // A count of 0xFFFF is what erased flash reads; it is taken as no curves, which keeps the loop
  // from running past the page.
  for (uint16_t i = 0; i < n && n != 0xFFFF; ++i) {
    const uint16_t c = blk::Get_u16(&b[at]);
    at += 2;
    Curve curve;
    // An entry takes 10 bytes, a 16-bit DAC and then a 64-bit gain. A curve of 3 points therefore
    // fills 2 + 30 bytes, and `at` ends on the count of the next curve.
    for (uint16_t k = 0; k < c; ++k, at += 10) curve.emplace_back(blk::Get_u16(&b[at]), blk::Get_f64(&b[at + 2]));
    s.curves.push_back(curve);
  }
  return s;
}

// The DAC the camera's conversion gives for a gain on a stored curve.
int32_t Dac_for(const Curve& c, double g) {
  // The interpolation starts from gain 1 at DAC 0, so a gain below the curve's first entry still
  // has a lower neighbour.
  std::pair<uint16_t, double> lo{0, 1.0};
  for (const auto& p : c) {
    if (p.second == g) return p.first;
    // Linear between the neighbours and rounded to the nearest DAC: for gain 2 between (0, 1.0)
    // and (100, 3.0) the sum is 0 + 100 * 1 / 2 + 0.5 = 50.5, cut to 50.
    if (p.second > g) return static_cast<int32_t>(lo.first + (p.first - lo.first) * (g - lo.second) / (p.second - lo.second) + 0.5);
    lo = p;
  }
  // A gain above the curve's last one gets the last DAC. The curve must not be empty.
  return c.back().first;
}

// Each kept point lies on the light's curve within 1 % of its gain, and the
// kept gains rise by at least 0.1 %.
void Expect_on_curve(const Curve& stored, const Curve& truth) {
  ASSERT_FALSE(stored.empty());
  // The first point is the reference the other gains are measured against, so it is compared
  // exactly and without a tolerance.
  EXPECT_EQ(stored.front().first, 0);
  EXPECT_EQ(stored.front().second, 1.0);
  for (size_t k = 0; k < stored.size(); ++k) {
    const double g = sim::Gain_at(truth, stored[k].first);
    EXPECT_NEAR(stored[k].second, g, 0.01 * g) << "DAC " << stored[k].first;
    if (k > 0) {
      // Strictly rising DACs also rule out a point stored twice.
      EXPECT_GT(stored[k].first, stored[k - 1].first);
      EXPECT_GE(stored[k].second, 1.001 * stored[k - 1].second) << "DAC " << stored[k].first;
    }
  }
}

// The DAC (register 0x602) at each start of a lit frame, repeats folded.
std::vector<int> Lit_frame_dacs(sim::CameraHead* head) {
  // Replays the head's register log in order and keeps the last DAC and light values written,
  // because a frame start carries neither. The log should be cleared before the run, or frames of
  // earlier work are counted too.
  std::vector<int> out;
  uint32_t dac = 0, light = 0;
  for (const sim::LogEntry& e : head->registers().log().entries()) {
    if (e.kind != sim::Access::Write) continue;
    if (e.address == 0x602) dac = e.value & 0xFFF;
    if (e.address == 1554) light = e.value;
    // A write to register 8 with bit 0 set starts a frame. Dark frames are dropped by the light
    // test, and a start at the same DAC as the one before, such as a retake with a halved
    // exposure, adds nothing: 0, 0, 100, 100, 104 gives 0, 100, 104.
    if (e.address == 8 && (e.value & 1) != 0 && light == 1 && (out.empty() || out.back() != static_cast<int>(dac)))
      out.push_back(static_cast<int>(dac));
  }
  return out;
}

// Progress: at most 99 until the final 100, rising (a verification starts
// again from 0).
void Expect_progress_rises_to_100(const std::vector<int16_t>& percents, bool rising = true) {
  ASSERT_FALSE(percents.empty());
  EXPECT_EQ(percents.back(), 100);
  // The last report is left out, as it is the 100 checked above. The emptiness check must come
  // first, or back() would have no element to read.
  for (size_t i = 0; i + 1 < percents.size(); ++i) {
    ASSERT_LE(percents[i], 99) << i;
    if (rising && i > 0) {
      ASSERT_GE(percents[i], percents[i - 1]) << i;
    }
  }
}

// The tests compare the current attribute with the default one through this to see whether the
// shutter, which Open_trace_files sets to 0, was put back.
uint16_t Shutter(int16_t camera, int16_t attribute) {
  Wide_cell v{};
  Lorq_GetParam(camera, kLorqParamShutterMode, attribute, v.bytes);
  return static_cast<uint16_t>(v.low16());
}

// ---- The region search -------------------------------------------------------------------
struct Search_case {
  // The window counts agree with (pixels / 8 - 16) / 4: 1024 pixels give (128 - 16) / 4 = 28 and
  // 512 give (64 - 16) / 4 = 12. A window step is then 4 binned or 32 sensor pixels, and the spots
  // start at multiples of 32 so that the region found can be compared exactly.
  const char* name;
  int32_t type;
  uint16_t chip;
  uint32_t spot_row;     // the spot's first row and column
  uint32_t spot_column;
  int32_t windows;  // per row and column of the grid
};

class RegionSearch : public CalibrationTest, public testing::WithParamInterface<Search_case> {};

// Calls the search directly on a run set up by hand, not through the plug-in's calibrate call, so
// that its region can be read from the run afterwards.
TEST_P(RegionSearch, TheBrightWindowOfTheBinnedFrameGivesThe128PixelRegion) {
  const Search_case& c = GetParam();
  Install_head(Standard_head(c.type, c.chip, c.spot_row, c.spot_column, Low_curve(5.0)));
  ASSERT_TRUE(Wait_for_lock());
  // The file's presence is what opens the traces; without it the grid read further down would not
  // be written.
  Control_file(" verify = 0\n");
  calvette::Calibration_run run{};
  run.camera = 0;
  run.kind = calvette::Get_camera_kind(0);
  run.progress = {handle_, nullptr, 0.0, nullptr};
  ASSERT_EQ(calvette::Open_trace_files(0, &run.traces, &run.switches), C90_SUCCESS);
  // Taken before the search, so that the count afterwards shows whether the search gave back all
  // it allocated.
  const int32_t blocks = Lorq_open_blocks();
  // The log is emptied here so that the exact list expected for register 1552 holds the search's
  // own writes and none from opening the camera.
  Head0()->registers().log().clear();
  const uint32_t before = os::tick_count();
  ASSERT_EQ(calvette::Find_brightest_region(&run), C90_SUCCESS);
  EXPECT_GE(os::tick_count() - before, 1000u) << "a second's wait before the frame";
  // Closing writes out what stdio still buffers; the trace is read back below.
  calvette::Close_trace_files(&run.traces);
  EXPECT_EQ(run.region.s1, c.spot_column);
  // Both ends belong to the region, so 128 pixels from 384 end at 511.
  EXPECT_EQ(run.region.s2, c.spot_column + 127);
  EXPECT_EQ(run.region.p1, c.spot_row);
  EXPECT_EQ(run.region.p2, c.spot_row + 127);
  EXPECT_EQ(run.region.sbin, 1);
  EXPECT_EQ(run.region.pbin, 1);
  EXPECT_EQ(Lorq_open_blocks(), blocks) << "frame copy and buffer freed";
  EXPECT_EQ(Written(1552), (std::vector<uint32_t>{0x1300}));  // level 768
  if (run.kind == calvette::kCameraKindPbc) {
    ASSERT_FALSE(Written(1566).empty());
    EXPECT_EQ(Written(1566).back() & 1, 1u) << "PBC off";
  }
  // The grid: a line of windows per row of windows, then the region.
  const std::vector<std::string> lines = Lines(File("emc_led_search_dasku0"));
  ASSERT_EQ(lines.size(), static_cast<size_t>(c.windows) + 1);
  // A window takes 9 characters: 12 windows make lines of 108 characters, 28 make lines of 252.
  for (int32_t y = 0; y < c.windows; ++y) EXPECT_EQ(lines[y].size(), static_cast<size_t>(9 * c.windows)) << y;
  char region[64];
  // The trace gives column before row. The off-diagonal case, row 64 and column 256, must read
  // "(256,64) - (383,191)"; with the spots on the diagonal a swap of the two would go unnoticed.
  std::snprintf(region, sizeof region, "(%u,%u) - (%u,%u)", c.spot_column, c.spot_row, c.spot_column + 127,
                c.spot_row + 127);
  EXPECT_EQ(lines.back(), region);
}

// Covers both camera kinds and both sensor sizes.
INSTANTIATE_TEST_SUITE_P(
    Sensors, RegionSearch,
    testing::Values(Search_case{"dasku_1024_kind1", 28, light::kChip1024, 384, 384, 28},
                    Search_case{"daskuhs_512_kind2", 35, light::kChip512, 320, 320, 12},
                    Search_case{"dasku_512", 28, light::kChip512, 32, 32, 12},
                    Search_case{"dasku_512_off_diagonal", 28, light::kChip512, 64, 256, 12}),
    [](const testing::TestParamInfo<Search_case>& i) { return std::string(i.param.name); });

// With 16 binned rows the window count is (16 - 16) / 4 = 0, so there is no mean to take a maximum
// of. The run must end with an error and give its frame back.
TEST_F(CalibrationTest, ASensorTooSmallForTheSearchGridFailsMaxMean) {
  Install_head(Standard_head(28, light::kChip512, 32, Low_curve(5.0)));
  ASSERT_TRUE(Wait_for_lock());
  Control_file(" verify = 0\n");
  // The answer is replaced after the lock, so installing and opening still work with the real
  // sensor size.
  Lorq_answer_param(kLorqParamSensorRows, kLorqAttrCurrent, 150);  // 128 rows: 16 binned, no window row
  const int32_t blocks = Lorq_open_blocks();
  EXPECT_EQ(Calibrate(), 0);
  EXPECT_EQ(lq_emc_error_code(), C90_UNKNOWN_ERROR);
  EXPECT_EQ(Lines(File("emc_led_search_dasku0")).back(), "max mean failed");
  EXPECT_EQ(Lorq_open_blocks(), blocks);
}

// ---- The sweep, the stored table and the reopened camera ---------------------------------
TEST_F(CalibrationTest, SweepToGain1000AtDac2600IsStoredAndTheReopenedCameraConvertsThroughIt) {
  const Curve truth = light::Curve_to_1000();
  Head_fixture f = Standard_head(28, light::kChip512, 256, truth);
  // With one speed the trace holds a single sweep, so its points can be checked as one rising
  // series.
  f.rates_em = 0x2000;  // one EM speed: 10 MHz
  Install_head(f);
  ASSERT_TRUE(Wait_for_lock());
  Control_file(" characterize = 0\n verify = 0\n");
  // Lit_frame_dacs reads the log from its start, so it has to begin with this run.
  Head0()->registers().log().clear();
  ASSERT_EQ(Calibrate(), 1) << lq_emc_error_code();
  EXPECT_EQ(lq_emc_error_code(), 0);
  EXPECT_EQ(callback_handle_, handle_);
  Expect_progress_rises_to_100(percents_);

  const std::vector<Point_line> points = Points(File("emc_calibration_data_dasku0"));
  ASSERT_GT(points.size(), 100u);
  // DAC 0, 100, 200, ... then the steps 50, 20, 10, 4, 2 after gains 5, 10, 20, 100, 200.
  const int steps[] = {100, 50, 20, 10, 4, 2};
  const double thresholds[] = {5, 10, 20, 100, 200};
  size_t pair = 0;
  EXPECT_EQ(points[0].dac, 0);
  EXPECT_EQ(points[1].dac, 100);
  for (size_t k = 1; k < points.size(); ++k) {
    // The step shrinks by at most one stage per point and depends on the gain of the point before:
    // when DAC 300 is the first to measure over 5, the next point is 350 and not 400.
    if (pair < 5 && points[k - 1].gain > thresholds[pair]) ++pair;
    ASSERT_EQ(points[k].dac - points[k - 1].dac, steps[pair]) << "after DAC " << points[k - 1].dac;
  }
  // The sweep must have passed all five thresholds; otherwise the finer steps would have gone
  // unchecked.
  EXPECT_EQ(pair, 5u);
  EXPECT_EQ(points.back().dac, 2600);
  EXPECT_GE(points.back().gain, 1000.0);
  // Together with the check on the last point, this shows that the sweep ends at the first gain of
  // 1000 or more.
  for (size_t k = 0; k + 1 < points.size(); ++k) ASSERT_LT(points[k].gain, 1000.0);
  // Exposure 10000 ms, then 100 ms, halved to 50 ms where the mean at 100
  // would be over 30000 (the spot reads 500 + 50 G); settle wait of the
  // speed's set-up only (kind 1).
  EXPECT_EQ(points[0].exposure, 10000);
  // At 100 ms the spot gives 50 counts per unit of gain. At 10000 ms and gain 1 that is 100 times
  // as much, 5000, on top of the dark 500.
  EXPECT_EQ(points[0].light, 5500.0);
  EXPECT_EQ(points[0].dark, 500.0);
  EXPECT_EQ(points[0].wait, 1.0);
  bool halved_points = false;
  for (size_t k = 1; k < points.size(); ++k) {
    const Point_line& p = points[k];
    ASSERT_TRUE(p.exposure == 100 || p.exposure == 50) << "DAC " << p.dac;
    ASSERT_LT(p.light, 30000.0);
    if (p.exposure == 50) {
      // Doubling the part above the dark level gives the mean that 100 ms would have had. At gain
      // 1000 the trace holds 500 + 25000 = 25500, and the full exposure would have read 50500, far
      // over the limit.
      ASSERT_GT(500 + 2 * (p.light - 500), 30000.0) << "DAC " << p.dac;
      halved_points = true;
    }
    ASSERT_EQ(p.wait, 0.0);
  }
  EXPECT_TRUE(halved_points);
  int32_t halved = 0;
  for (const std::string& l : Lines(File("emc_intensity_search_dasku0"))) {
    double first = 0, second = 0;
    // A retaken point leaves two means on its line, the one over the limit and the one after
    // halving, so such lines are the ones counted.
    if (std::sscanf(l.c_str(), "%lf %lf", &first, &second) == 2 && first > 30000.0 && second < 30000.0) ++halved;
  }
  EXPECT_GT(halved, 0) << "means over the limit, then halved";
  // Register 0x602 at each lit frame: the search's 0, then each point's DAC.
  std::vector<int> dacs;
  for (const Point_line& p : points) dacs.push_back(p.dac);
  // The folded list equals the traced points one for one because the region search and the first
  // point both run at DAC 0 and merge into one entry.
  EXPECT_EQ(Lit_frame_dacs(Head0()), dacs);

  // The block at page 0x50000.
  const Stored s = Read_block(Head0());
  // These are four 16-bit words, low byte first: 1, 0, 28 and 135, the same words the verify-only
  // test loads as its header.
  EXPECT_EQ(s.header, (std::vector<uint8_t>{1, 0, 0, 0, 28, 0, 135, 0}));
  EXPECT_EQ(s.date, calvette::Calibration_date());
  EXPECT_EQ(s.setpoint, call_slot<double>(Object(), kGet_temperature_setpoint));
  // The last measured gain may lie above 1000, but the stored ceiling is exactly 1000.
  EXPECT_EQ(s.ceiling, 1000.0);
  ASSERT_EQ(s.curves.size(), 1u);
  Expect_on_curve(s.curves[0], truth);
  EXPECT_EQ(s.curves[0].back().first, 2600);
  // The new date without a reopen, and from the camera after one.
  int32_t date = 0;
  // Answer_param prefers the date in the calibration result over the camera's own value, which is
  // why the new date shows before a reopen.
  ASSERT_EQ(lq_emc_get_param(handle_, EMC_PARAM_CALIBRATION_DATE, EMC_ATTR_CURRENT, &date), 1);
  EXPECT_EQ(static_cast<uint32_t>(date), s.date);
  ASSERT_EQ(lq_emc_cam_close(handle_), 1);
  handle_ = Plugin_open("dasku0");
  // Cleared so that the value of the first read cannot satisfy the check after the reopen.
  date = 0;
  ASSERT_EQ(lq_emc_get_param(handle_, EMC_PARAM_CALIBRATION_DATE, EMC_ATTR_CURRENT, &date), 1);
  EXPECT_EQ(static_cast<uint32_t>(date), s.date);
  // Requested gains become DAC values through the stored curve, and the
  // light's curve gives back the gain asked for.
  for (int32_t g : {2, 10, 55, 300, 999}) {
    SCOPED_TRACE(g);
    const Wide_cell v = Wide_cell::of(g);
    ASSERT_EQ(Lorq_SetParam(0, kLorqParamEmGain, v.bytes), 1);
    const int32_t dac = static_cast<int32_t>(Head0()->registers().peek(0x602) & 0xFFF);
    EXPECT_EQ(dac, Dac_for(s.curves[0], g));
    // Stored points may be 1 % off, and interpolation and rounding to a whole DAC add to that, so
    // 2 % is allowed.
    EXPECT_NEAR(sim::Gain_at(truth, static_cast<uint32_t>(dac)), g, 0.02 * g);
  }
}

// Characterize measures the whole curve but must leave the camera's table alone. The flash page is
// compared before and after, and no calibration result may be recorded.
TEST_F(CalibrationTest, CharacterizeOnKind2TracesAllEntriesOfACurveNeverReaching1000AndStoresNothing) {
  const Curve truth = light::Curve_never_1000();
  Head_fixture f = Standard_head(35, light::kChip512, 128, truth);
  f.rates_em = 0x0400;  // one EM speed: 10 MHz
  Install_head(f);
  ASSERT_TRUE(Wait_for_lock());
  Control_file(" characterize = 1\n verify = 1\n");
  const std::vector<uint8_t> page = Head0()->flash().bytes(blk::kPageAddress, 64);
  ASSERT_EQ(Calibrate(), 1) << lq_emc_error_code();
  Expect_progress_rises_to_100(percents_);
  EXPECT_EQ(Head0()->flash().bytes(blk::kPageAddress, 64), page) << "nothing stored";
  EXPECT_EQ(g_state.calibration_results.count, 0);
  // Verify is 1 in the control file, so Open_trace_files creates this trace, but the characterize
  // run writes nothing to it.
  EXPECT_EQ(File("emc_verify_dasku0"), "") << "created empty";
  const std::vector<Point_line> points = Points(File("emc_calibration_data_dasku0"));
  ASSERT_GT(points.size(), 100u);
  // From 4092 on, one more step of 4 would pass 4095, the highest value 12 bits can hold, so the
  // sweep has to stop there.
  EXPECT_GT(points.back().dac, 4095 - 4);
  EXPECT_LE(points.back().dac, 4095);
  for (const Point_line& p : points) ASSERT_LT(p.gain, 1000.0);
  // Kind 2 at a rate of 5 MHz or more: the set-up's wait, and a second's
  // wait before the point at DAC 100.
  for (const Point_line& p : points) ASSERT_EQ(p.wait, p.dac == 0 || p.dac == 100 ? 1.0 : 0.0) << p.dac;
}

// Different curves per speed show that a speed's points are stored under that speed: with curves
// swapped or mixed, the comparison with the light would fail.
TEST_F(CalibrationTest, TwoSpeedsWithTheirOwnCurvesAreStoredAsTwoCurvesAndVerified) {
  const Curve slow = Low_curve(20.0), fast = Low_curve(40.0);
  Head_fixture f = Standard_head(28, light::kChip512, 256, slow);
  f.light.curves = {{sim::kRateWord5MHz, slow}, {sim::kRateWord10MHz, fast}};
  Install_head(f);
  ASSERT_TRUE(Wait_for_lock());
  Control_file(" characterize = 0\n verify = 1\n");
  ASSERT_EQ(Calibrate(), 1) << lq_emc_error_code();
  // The verification reports from 0 again after the sweep, so a rising order is not asked for
  // here.
  Expect_progress_rises_to_100(percents_, false);
  const Stored s = Read_block(Head0());
  ASSERT_EQ(s.curves.size(), 2u) << "one curve per EM-port speed (5, then 10 MHz)";
  Expect_on_curve(s.curves[0], slow);
  Expect_on_curve(s.curves[1], fast);
  // The ceiling follows the weaker speed, 20 and not 40, so a gain up to it can be reached at both
  // speeds. The tolerance is 1 % of 20.
  EXPECT_NEAR(s.ceiling, 20.0, 0.2);
  // The verification: gains 1 to the ceiling per speed, each within 2 %.
  const std::vector<std::string> lines = Lines(File("emc_verify_dasku0"));
  // A ceiling measured slightly low is cut to a whole gain: 19.9 gives 19 gains and 38 lines, 20.0
  // gives 20 gains and 40 lines.
  const int32_t gains = static_cast<int32_t>(s.ceiling);
  ASSERT_EQ(lines.size(), static_cast<size_t>(2 * gains));
  for (size_t i = 0; i < lines.size(); ++i) {
    int g = 0, exposure = 0;
    double measured = 0, deviation = 0, rate = 0, light = 0, dark = 0;
    ASSERT_EQ(std::sscanf(lines[i].c_str(), "%d %lf %lf %lf %lf %lf %d", &g, &measured, &deviation, &rate, &light, &dark,
                          &exposure),
              7)
        << lines[i];
    // The lines run through the gains of one speed and then of the next. With 20 gains, index 19
    // is gain 20 and index 20 is gain 1 again.
    EXPECT_EQ(g, static_cast<int>(i % gains) + 1);
    EXPECT_NEAR(measured, g, 0.02 * g) << lines[i];
    // The deviation is recomputed from the traced gain, which is rounded text. An error of 0.005
    // there makes 0.5 / g percent, 0.5 at gain 1 and 0.05 at gain 10; the 0.06 leaves room for the
    // rounding of the deviation itself.
    EXPECT_NEAR(deviation, (g - measured) / g * 100.0, 0.06 + 0.5 / g) << lines[i];
    // Gain 1 is the reference and uses the long exposure, as the first point of the sweep does.
    EXPECT_EQ(exposure, g == 1 ? 10000 : 100);
  }
}

// ---- Failures ------------------------------------------------------------------------------
TEST_F(CalibrationTest, NotLockedFailsWith9010AndTouchesNoTrace) {
  Head_fixture f = Standard_head(28, light::kChip512, 32, Low_curve(5.0));
  f.cooling_rate = 0;  // a temperature that never locks
  Install_head(f);
  // With this control file Open_trace_files would open the verify trace for writing and empty it.
  // The old text surviving shows that the lock is checked before the traces are touched.
  Control_file(" verify = 1\n");
  { std::ofstream("emc_verify_dasku0") << "earlier run\n"; }
  // Resets the call counts, so that the SetParam check covers the calibration alone.
  Lorq_reset_control();
  EXPECT_EQ(Calibrate(), 0);
  EXPECT_EQ(lq_emc_error_code(), C90_TEMP_NOT_LOCKED);
  EXPECT_EQ(File("emc_verify_dasku0"), "earlier run\n");
  EXPECT_EQ(Lorq_calls(Lorq_op::SetParam), 0) << "the shutter untouched";
}

// Open_trace_files has already set the shutter mode to 0 when reading the camera name fails, so
// the restore is needed even though no measurement began.
TEST_F(CalibrationTest, AFailingTraceOpenPutsTheShutterDefaultBack) {
  Install_head(Standard_head(28, light::kChip512, 32, Low_curve(5.0)));
  ASSERT_TRUE(Wait_for_lock());
  Lorq_fail(Lorq_op::CameraName, 1234);
  EXPECT_EQ(Calibrate(), 0);
  EXPECT_EQ(lq_emc_error_code(), C90_UNKNOWN_ERROR);
  // The restore step runs after the failure and must not replace the library's error code that
  // tells the caller why.
  EXPECT_EQ(Lorq_GetErrorCode(), 1234);
  EXPECT_EQ(Shutter(0, kLorqAttrCurrent), Shutter(0, kLorqAttrDefault));
  // If the default were 0 too, the comparison above would hold even with the shutter left as
  // Open_trace_files set it.
  EXPECT_NE(Shutter(0, kLorqAttrDefault), 0);
}

// No control file is written here. All trace slots then stay null and Trace returns at once, while
// the calibration itself runs and stores as usual, one curve for each of the two speeds.
TEST_F(CalibrationTest, WithoutControlFileTheTracesOfEarlierRunsAreDeletedAndTheRunStores) {
  Install_head(Standard_head(28, light::kChip512, 32, Low_curve(5.0)));
  ASSERT_TRUE(Wait_for_lock());
  for (const char* n : {"emc_intensity_search_dasku0", "emc_led_search_dasku0", "emc_calibration_data_dasku0",
                        "emc_verify_dasku0"})
    std::ofstream(n) << "old\n";
  ASSERT_EQ(Calibrate(), 1) << lq_emc_error_code();
  for (const char* n : {"emc_intensity_search_dasku0", "emc_led_search_dasku0", "emc_calibration_data_dasku0",
                        "emc_verify_dasku0"})
    EXPECT_FALSE(std::filesystem::exists(n)) << n;
  EXPECT_EQ(Read_block(Head0()).curves.size(), 2u);
  EXPECT_EQ(g_state.calibration_results.count, 1);
}

// A run that fails: its code, the trace line that says why, and the camera
// as the restore step leaves it.
struct Failure_case {
  // The head comes from a function so that it is built inside the running test, and the fault is
  // injected once that head is open and locked. A null `inject` means that the light alone makes
  // the run fail.
  const char* name;
  std::function<Head_fixture()> head;
  std::function<void()> inject;  // before the run
  const char* trace;             // file and its last line
  const char* line;
};

class RunFailure : public CalibrationTest, public testing::WithParamInterface<Failure_case> {};

TEST_P(RunFailure, FailsWith9000RestoresAndLeavesNoBlockOpen) {
  const Failure_case& c = GetParam();
  Install_head(c.head());
  ASSERT_TRUE(Wait_for_lock());
  Control_file(" verify = 0\n");
  const int32_t blocks = Lorq_open_blocks();
  const std::vector<uint8_t> page = Head0()->flash().bytes(blk::kPageAddress, 64);
  // Injected after the lock and after the block count and page were taken, so that the fault
  // strikes the calibration and not the preparation.
  if (c.inject) c.inject();
  EXPECT_EQ(Calibrate(), 0);
  EXPECT_EQ(lq_emc_error_code(), C90_UNKNOWN_ERROR);
  // Takes the injected answers away before the checks below go through the library again.
  Lorq_reset_control();
  const std::string last = Lines(File(c.trace)).back();
  // Compares the end of the last line, since measured numbers may stand before the message. The
  // min keeps substr in range when the line is shorter than the text expected.
  EXPECT_EQ(last.substr(last.size() - std::min(last.size(), std::strlen(c.line))), c.line) << last;
  EXPECT_EQ(Lorq_open_blocks(), blocks);
  EXPECT_EQ(Written(1554).back(), 0u) << "light off";
  EXPECT_EQ(Written(1566).back() & 1, 0u) << "PBC on (kind 1)";
  EXPECT_EQ(Shutter(0, kLorqAttrCurrent), Shutter(0, kLorqAttrDefault));
  EXPECT_EQ(Head0()->flash().bytes(blk::kPageAddress, 64), page) << "nothing stored";
}

// Puts the mean at DAC 100 on a limit. At 100 ms a unit of gain gives 50 counts: an offset of 50
// and gain 1 make 100. At the upper end the true exposure of 99.94 ms gives 49.97 counts, and 500
// + 49.97 * 590.34 comes to 30000. Neither value may count as usable, so both cases expect the run
// to fail.
Head_fixture Flat_start(double dark, double gain_at_100) {
  Head_fixture f = Standard_head(28, light::kChip512, 32, {{0, 1.0}, {100, gain_at_100}, {4095, 2000.0}});
  f.light.dark_offset = dark;
  return f;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RunFailure,
    testing::Values(
        Failure_case{"over_exposed", [] {
                       Head_fixture f = Standard_head(28, light::kChip512, 32, Low_curve(5.0));
                       f.light = light::Saturating(light::kChip512, 32, 32);
                       return f;
                     },
                     nullptr, "emc_intensity_search_dasku0", "over exposed"},
        Failure_case{"under_exposed", [] {
                       Head_fixture f = Standard_head(28, light::kChip512, 32, Low_curve(5.0));
                       f.light = light::Darkness(light::kChip512);
                       return f;
                     },
                     nullptr, "emc_intensity_search_dasku0", "under exposed"},
        Failure_case{"status_4", [] { return Standard_head(28, light::kChip512, 32, Low_curve(5.0)); },
                     [] { Lorq_answer(Lorq_op::SequenceStatus, kLorqStatusFailed); }, "emc_led_search_dasku0",
                     "acquire failed"},
        Failure_case{"frames_smaller_than_the_region", [] { return Standard_head(28, light::kChip512, 32, Low_curve(5.0)); },
                     [] { Lorq_answer(Lorq_op::SetupSequence, 1000); }, "emc_led_search_dasku0", "acquire failed"},
        // No light over an offset of 500: the reference rate is 0.
        Failure_case{"no_reference_rate", [] {
                       Head_fixture f = Standard_head(28, light::kChip512, 32, Low_curve(5.0));
                       // The offset still reads 500, enough to get through the exposure search;
                       // the failure shows once the dark frame is subtracted, which is why this
                       // case looks in the data trace.
                       f.light.scale = 0.0;
                       return f;
                     },
                     nullptr, "emc_calibration_data_dasku0", "acquire light failed"},
        // The mean of the point at DAC 100 is exactly 100, or exactly the limit.
        Failure_case{"mean_stays_at_100", [] { return Flat_start(50.0, 1.0); }, nullptr, "emc_intensity_search_dasku0",
                     "acquire failed"},
        // (The head exposes 100 ms as 99.94 ms: 976 x 1024 steps of 100 ns.)
        Failure_case{"mean_stays_at_the_limit", [] { return Flat_start(500.0, 590.34); }, nullptr,
                     "emc_intensity_search_dasku0", "acquire failed"}),
    [](const testing::TestParamInfo<Failure_case>& i) { return std::string(i.param.name); });

// The same camera is calibrated again after each cancel, so a restore that left something behind
// would also upset the next pass.
TEST_F(CalibrationTest, ACancelAtEachAcquisitionAbortsRestoresAndFailsWith9011) {
  Install_head(Standard_head(28, light::kChip512, 32, Low_curve(3.0)));
  ASSERT_TRUE(Wait_for_lock());
  Control_file(" verify = 0\n");
  const int32_t blocks = Lorq_open_blocks();
  // Acquisitions: 1 the region search, 2 the first light frame, 3 its dark
  // frame, then the points of the sweep.
  for (int32_t nth : {1, 2, 3, 4, 9}) {
    SCOPED_TRACE(nth);
    Lorq_reset_control();
    Head0()->registers().log().clear();
    // Answers 0 as soon as the nth acquisition has been started, which puts the cancel inside that
    // acquisition. The start count must then stay at nth and exactly one abort must follow.
    on_progress_ = [nth](int16_t) -> int16_t { return Lorq_calls(Lorq_op::StartSequence) == nth ? 0 : 1; };
    EXPECT_EQ(Calibrate(), 0);
    EXPECT_EQ(lq_emc_error_code(), C90_CALIBRATION_CANCELED);
    EXPECT_EQ(Lorq_calls(Lorq_op::StartSequence), nth);
    EXPECT_EQ(Lorq_calls(Lorq_op::AbortSequence), 1);
    EXPECT_EQ(Written(1554).back(), 0u) << "light off";
    EXPECT_EQ(Written(1566).back() & 1, 0u) << "PBC on";
    EXPECT_EQ(Shutter(0, kLorqAttrCurrent), Shutter(0, kLorqAttrDefault));
    EXPECT_EQ(Lorq_open_blocks(), blocks);
  }
  on_progress_ = nullptr;
}

// A complete run first counts the allocations, so the number of the last one need not be written
// into the test and follows the code when it changes.
TEST_F(CalibrationTest, EachAllocationRefusedInTurnFailsWith9000AndLeavesNoBlockOpen) {
  Head_fixture f = Standard_head(28, light::kChip512, 32, Low_curve(2.0));
  f.rates_em = 0x2000;  // one speed
  Install_head(f);
  ASSERT_TRUE(Wait_for_lock());
  Control_file(" verify = 0\n");
  const int32_t blocks = Lorq_open_blocks();
  Lorq_reset_control();
  ASSERT_EQ(Calibrate(), 1);
  const int32_t allocations = Lorq_calls(Lorq_op::Allocate);
  // The search's buffer and frame, the table, its speed array and block,
  // the sweep's buffer and frames, and the last: the stored block.
  for (int32_t nth : {1, 2, 3, 4, 5, 6, 7, 8, allocations}) {
    SCOPED_TRACE(nth);
    Lorq_reset_control();
    // Refuses the nth allocation after the reset, so the count starts anew in each pass. The
    // blocks taken before the refused one must all be given back.
    Lorq_fail_allocation(nth);
    EXPECT_EQ(Calibrate(), 0);
    EXPECT_EQ(lq_emc_error_code(), C90_UNKNOWN_ERROR);
    EXPECT_EQ(Lorq_GetErrorCode(), kLorqErrNoMemory);
    EXPECT_EQ(Lorq_open_blocks(), blocks);
  }
}

// The size is 30 bytes before the curves (header 8, date 4, setpoint 8, ceiling 8, curve count 2)
// plus 4 * (2 + 2000 * 10) = 80008, together 80038.
TEST_F(CalibrationTest, ATableBeyondItsPageOrWithoutASpeedIsNeverWritten) {
  Install_head(Standard_head(28, light::kChip512, 32, Low_curve(5.0)));
  // Four speeds that never reached gain 1000, 2000 points each: 80 038 bytes.
  std::vector<std::unique_ptr<calvette::Speed_block>> blocks;
  // `blocks` owns the memory and must outlive the table, which just borrows these pointers.
  std::vector<calvette::Speed_block*> pointers;
  for (int i = 0; i < 4; ++i) {
    blocks.push_back(std::make_unique<calvette::Speed_block>());
    blocks.back()->count = 2000;
    for (int k = 0; k < 2000; ++k) blocks.back()->points[k] = {static_cast<uint16_t>(2 * k), 1.0 + k};
    pointers.push_back(blocks.back().get());
  }
  const std::vector<uint8_t> page = Head0()->flash().bytes(blk::kPageAddress, blk::kPageBytes);
  // The second pass keeps the pointers and sets the count to 0, so the count alone must cause the
  // refusal.
  for (int32_t speeds : {4, 0}) {
    SCOPED_TRACE(speeds);
    calvette::Gain_table table{speeds, pointers.data()};
    Lorq_reset_control();
    EXPECT_EQ(calvette::Store_gain_table(0, &table), C90_UNKNOWN_ERROR);
    // Both tables are refused before memory is taken, so there is nothing to free and the page is
    // not touched.
    EXPECT_EQ(Lorq_calls(Lorq_op::Allocate), 0) << "nothing packed";
    EXPECT_EQ(g_state.calibration_results.count, 0);
    EXPECT_EQ(Head0()->flash().bytes(blk::kPageAddress, blk::kPageBytes), page);
  }
}

// ---- Verification --------------------------------------------------------------------------
TEST_F(CalibrationTest, VerifyOnlyMeasuresTheTableInTheCameraAndStoresNothing) {
  const Curve truth = Low_curve(12.0);
  Head_fixture f = Standard_head(28, light::kChip512, 256, truth);
  f.rates_em = 0x2000;
  Install_head(f);
  // The camera's table: the light's own curve up to gain 12 (read at open).
  Curve table;
  for (const auto& p : truth)
    if (p.second <= 12.0) table.push_back(p);
  const int16_t header[4] = {1, 0, 28, 135};
  // The table is put into flash while the camera is closed, because the camera takes it in when it
  // is opened.
  ASSERT_EQ(lq_emc_cam_close(handle_), 1);
  Head0()->flash().load(blk::kPageAddress,
                        sim::dasku_images::Emgain_image_A(header, 1012026, -60.0, 12.0, {table}));
  handle_ = Plugin_open("dasku0");
  // The reopened camera has to lock again before a calibration is accepted.
  ASSERT_TRUE(Wait_for_lock());
  Control_file(" verify = 2\n");
  const std::vector<uint8_t> page = Head0()->flash().bytes(blk::kPageAddress, 512);
  ASSERT_EQ(Calibrate(), 1) << lq_emc_error_code();
  Expect_progress_rises_to_100(percents_);
  EXPECT_EQ(Head0()->flash().bytes(blk::kPageAddress, 512), page);
  EXPECT_EQ(File("emc_calibration_data_dasku0"), "");
  const std::vector<std::string> lines = Lines(File("emc_verify_dasku0"));
  // One speed and a ceiling of 12 give the gains 1 to 12, one line for each.
  ASSERT_EQ(lines.size(), 12u);
  for (const std::string& l : lines) {
    int g = 0;
    double measured = 0;
    ASSERT_EQ(std::sscanf(l.c_str(), "%d %lf", &g, &measured), 2);
    EXPECT_NEAR(measured, g, 0.02 * g) << l;
  }
}

// The verification of a table stored since the open: the camera is
// reopened (its lock awaited) first.
class VerifyReopen : public CalibrationTest {
 protected:
  void SetUp() override {
    CalibrationTest::SetUp();
    Install_head(Standard_head(28, light::kChip512, 256, Low_curve(5.0)), heads_);
    // The parameter counts in hundredths of a degree, so -1000 is -10 degrees. It is set before
    // the wait so that the lock is reached at that temperature.
    const int16_t minus_10 = -1000;
    ASSERT_EQ(lq_emc_set_param(handle_, EMC_PARAM_CALIBRATION_SETPOINT, &minus_10), 1);
    ASSERT_TRUE(Wait_for_lock());
    Control_file(" verify = 1\n");
    run_.camera = 0;
    run_.kind = calvette::Get_camera_kind(0);
    // In the order columns, column binning, rows, row binning. It matches the fixture's spot at
    // 256, as these tests skip the region search.
    run_.region = {256, 383, 1, 256, 383, 1};
    ASSERT_EQ(calvette::Open_trace_files(0, &run_.traces, &run_.switches), C90_SUCCESS);
    // A calibration stored since the open, whose table the camera does not
    // hold: the reopened camera's default table asks for 0 degrees, which
    // the cooler, locked at -10 and no longer moving, never reaches.
    g_state.calibration_results.append({0, 1012026, -6000});
    // Freezes the cooler after it has locked; with this rate from the start, the wait above would
    // not succeed.
    Head0()->set_cooling_rate(0);
  }
  // A test may have closed the traces already to read them; the slots are null then and this close
  // passes over them.
  void TearDown() override {
    calvette::Close_trace_files(&run_.traces);
    CalibrationTest::TearDown();
  }
  calvette::Calibration_run run_{};
  // The second head is there for the test that opens "dasku1".
  int heads_ = 2;
};

// The frozen temperature keeps the lock wait going until the callback ends it: four reports are
// answered with 1, the fifth with 0.
TEST_F(VerifyReopen, TheLockWaitReportsProgressAndACancelThereEndsWith9011) {
  int32_t reports = 0;
  run_.progress = {handle_, &Record, 0.0, this};
  on_progress_ = [&reports](int16_t percent) -> int16_t {
    // Waiting is not measuring, so the percentage must stay at 0.
    EXPECT_EQ(percent, 0);
    return ++reports < 5 ? 1 : 0;
  };
  EXPECT_EQ(calvette::Verify_gain_table(&run_), C90_CALIBRATION_CANCELED);
  EXPECT_EQ(reports, 5);
  EXPECT_EQ(g_state.open_cameras.count, 1) << "reopened under the same handle";
  // The function refers to the local `reports`, so it is removed before that variable goes out of
  // scope.
  on_progress_ = nullptr;
}

// Without a callback nobody can cancel, so the wait needs its own limit: 30 * 60 * 1000 = 1 800
// 000 ms, with a minute allowed for the work around it. The clock is virtual, so the test does not
// take that long.
TEST_F(VerifyReopen, WithoutCallbackTheLockWaitEndsAfterHalfAnHour) {
  run_.progress = {handle_, nullptr, 0.0, nullptr};
  const uint32_t start = os::tick_count();
  EXPECT_EQ(calvette::Verify_gain_table(&run_), C90_UNKNOWN_ERROR);
  EXPECT_GE(os::tick_count() - start, 30u * 60u * 1000u);
  EXPECT_LT(os::tick_count() - start, 31u * 60u * 1000u);
  calvette::Close_trace_files(&run_.traces);
  EXPECT_EQ(Lines(File("emc_verify_dasku0")).back(), "temperature lock failed");
}

TEST_F(VerifyReopen, AnotherHandleOnReopeningFailsAndClosesTheCameraJustOpened) {
  // The library hands out the handle of its other camera on reopening.
  int16_t other = -1;
  // Opened through the library and not the plug-in, so the plug-in has no entry for this handle.
  ASSERT_EQ(Lorq_OpenCamera("dasku1", &other, 0), 1);
  Lorq_answer(Lorq_op::OpenCamera, other);
  run_.progress = {handle_, nullptr, 0.0, nullptr};
  Lorq_reset_control();
  // Set after the reset, which would otherwise drop the prepared answer; the reset is needed so
  // that the close count below starts at 0.
  Lorq_answer(Lorq_op::OpenCamera, other);
  EXPECT_EQ(calvette::Verify_gain_table(&run_), C90_UNKNOWN_ERROR);
  calvette::Close_trace_files(&run_.traces);
  EXPECT_EQ(Lines(File("emc_verify_dasku0")).back(), "camera handles differ");
  EXPECT_EQ(g_state.open_cameras.count, 0) << "no plug-in handle left for a camera nobody holds";
  EXPECT_EQ(Lorq_calls(Lorq_op::CloseCamera), 2) << "the old camera, then the one just opened";
}

}  // namespace

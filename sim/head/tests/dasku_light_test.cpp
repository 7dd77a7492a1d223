// The calibration light of the simulated Dasku head: the gain curves of the
// fixtures, the cells each conversion of a readout page sums, the frame the
// light makes of them (spot, background, binning, dummies, saturation, the
// EM register's line lag, noise) and the head that sends it.
#include <gtest/gtest.h>

#include <vector>

#include "platform/os.h"
#include "sim/dasku_light.h"

namespace {

using sim::DaskuLight;
using sim::LightState;
using sim::PixelSource;
using sim::ScanRun;
using sim::dasku_images::EmgainCurve;
namespace fx = sim::dasku_light;

TEST(DaskuLightCurves, GainIsInterpolatedBetweenPointsAndHeldOutsideThem) {
  const EmgainCurve c = {{100, 2.0}, {200, 4.0}, {400, 10.0}};
  struct Case {
    uint32_t dac;
    double gain;
  } const cases[] = {{0, 2.0}, {100, 2.0}, {150, 3.0}, {200, 4.0}, {300, 7.0}, {400, 10.0}, {4095, 10.0}};
  for (const Case& k : cases) EXPECT_DOUBLE_EQ(sim::Gain_at(c, k.dac), k.gain) << k.dac;
  EXPECT_DOUBLE_EQ(sim::Gain_at({}, 1234), 1.0);
}

TEST(DaskuLightCurves, FixtureCurvesRiseToTheirNamedGain) {
  struct Case {
    const char* name;
    EmgainCurve curve;
    uint16_t at;
    double top;
  } const cases[] = {{"to 1000 at 2600", fx::Curve_to_1000(), 2600, 1001.0},
                     {"to 1000 at 3000", fx::Curve_to_1000_late(), 3000, 1000.0},
                     {"never 1000", fx::Curve_never_1000(), 4095, 150.0}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    EXPECT_EQ(sim::Gain_at(k.curve, 0), 1.0);
    EXPECT_EQ(sim::Gain_at(k.curve, k.at), k.top);
    EXPECT_LT(sim::Gain_at(k.curve, k.at - 2), k.top);
    for (uint32_t d = 1; d <= 4095; ++d) ASSERT_GT(sim::Gain_at(k.curve, d), sim::Gain_at(k.curve, d - 1)) << d;
  }
  EXPECT_LT(sim::Gain_at(fx::Curve_never_1000(), 4095), 1000.0);
}

// A page: VS_SETUP, then per line `shifts` vertical shifts and an H_EN; each
// line program skips one pixel, then converts, accumulates and converts.
sim::ScanRun Small_run(const std::vector<int>& shifts, bool track = true) {
  std::vector<uint16_t> v = {4};
  std::vector<uint16_t> h;
  for (int s : shifts) {
    for (int i = 0; i < s; ++i) v.push_back(1);
    v.push_back(0x80);
    h.insert(h.end(), {1, 2, 3, 2, 0x8000});
  }
  v.push_back(0x8000);
  sim::ScanTables t = sim::Generic_scan_tables();
  t.track_sources = track;
  return sim::Run_scan_page(t, v, h);
}

TEST(DaskuLightSources, EachConversionKnowsThePixelsAndTheLineItsRowsCameWith) {
  const ScanRun run = Small_run({1, 2});
  ASSERT_TRUE(run.ok) << run.error;
  ASSERT_EQ(run.lines.size(), 2u);
  ASSERT_EQ(run.sources.size(), 2u);
  for (const auto& s : run.sources) {
    ASSERT_EQ(s.size(), 2u);
    EXPECT_EQ(s[0].pixel_first, 2u);  // the skipped pixel emptied the well
    EXPECT_EQ(s[0].pixel_last, 2u);
    EXPECT_EQ(s[1].pixel_first, 3u);  // accumulated and converted together
    EXPECT_EQ(s[1].pixel_last, 4u);
  }
  EXPECT_EQ(run.line_h_en, (std::vector<uint32_t>{0, 1}));
  EXPECT_EQ(run.h_en_rows, (std::vector<uint32_t>{1, 3}));
  // Without tracking the run is what it always was.
  const ScanRun plain = Small_run({1, 2}, false);
  EXPECT_EQ(plain.lines, run.lines);
  EXPECT_TRUE(plain.sources.empty());
}

// A light on a 4 x 4 sensor with one row and column of pre-dummies, the
// spot the 2 x 2 cells from (1, 1), 1 count per ms and level at gain 1.
DaskuLight Small_light() {
  DaskuLight l;
  l.dark_offset = 100.0;
  l.scale = 1.0;
  l.background = 0.5;
  l.rows = l.columns = 4;
  l.row_origin = l.column_origin = 1;
  l.spot_row = l.spot_column = 1;
  l.spot_size = 2;
  l.curves = {{sim::kRateWord10MHz, {{0, 1.0}, {1000, 11.0}}}, {sim::kRateWord5MHz, {{0, 1.0}, {1000, 3.0}}}};
  return l;
}

// The run of a page reading lines of rows (after the pre-dummy row) with
// pixel ranges given directly.
ScanRun Run_of(const std::vector<uint32_t>& h_en_rows, const std::vector<std::vector<PixelSource>>& lines) {
  ScanRun run;
  run.ok = true;
  run.h_en_rows = h_en_rows;
  for (size_t l = 0; l < lines.size(); ++l) {
    run.lines.emplace_back(lines[l].size(), 0xABCD);
    run.sources.push_back(lines[l]);
    run.line_h_en.push_back(static_cast<uint32_t>(l));
  }
  return run;
}

TEST(DaskuLightFrame, PixelsAreOffsetPlusLightSummedOverTheirCellsAndCut) {
  // Lines: H_EN 0 the pre-dummy row, 1 sensor row 0, 2 rows 1-2 (binned), 3 row 3.
  const std::vector<uint32_t> rows = {1, 2, 4, 5};
  // Pixels: the pre-dummy column, column 0, columns 1-2 (binned), column 3.
  const std::vector<PixelSource> pixels = {{1, 1}, {2, 2}, {3, 4}, {5, 5}, {0, 0}};
  const ScanRun run = Run_of(rows, {pixels, pixels, pixels, pixels});
  struct Case {
    const char* name;
    LightState state;
    std::vector<uint16_t> frame;
  } const cases[] = {
      // 10 ms x level 2 = 20 counts a spot cell, 10 a background cell.
      {"gain 1",
       {10.0, 2, 0, sim::kRateWord10MHz, false},
       {100, 100, 100, 100, 0xABCD,   // the pre-dummy row: offset only
        100, 110, 120, 110, 0xABCD,   // row 0: background
        100, 120, 180, 120, 0xABCD,   // rows 1-2: the middle pixel's 4 cells in the spot
        100, 110, 120, 110, 0xABCD}},
      {"gain 6 on the 10 MHz curve (DAC 500)",
       {10.0, 2, 500, sim::kRateWord10MHz, false},
       {100, 100, 100, 100, 0xABCD, 100, 160, 220, 160, 0xABCD,  //
        100, 220, 580, 220, 0xABCD, 100, 160, 220, 160, 0xABCD}},
      {"gain 2 on the 5 MHz curve, its flag bits ignored",
       {10.0, 2, 500, sim::kRateWord5MHz | 0x1008, false},
       {100, 100, 100, 100, 0xABCD, 100, 120, 140, 120, 0xABCD,  //
        100, 140, 260, 140, 0xABCD, 100, 120, 140, 120, 0xABCD}},
      {"light off",
       {10.0, 0, 500, sim::kRateWord10MHz, false},
       {100, 100, 100, 100, 0xABCD, 100, 100, 100, 100, 0xABCD,  //
        100, 100, 100, 100, 0xABCD, 100, 100, 100, 100, 0xABCD}},
      {"cut at 65535",
       {10000.0, 2, 0, sim::kRateWord10MHz, false},
       {100, 100, 100, 100, 0xABCD, 100, 10100, 20100, 10100, 0xABCD,  //
        100, 20100, 65535, 20100, 0xABCD, 100, 10100, 20100, 10100, 0xABCD}},
      // On the EM port each line carries the rows of the H_EN before it.
      {"EM port",
       {10.0, 2, 0, sim::kRateWord10MHz, true},
       {100, 100, 100, 100, 0xABCD,   // nothing came out yet
        100, 100, 100, 100, 0xABCD,   // the pre-dummy row
        100, 110, 120, 110, 0xABCD,   // row 0
        100, 120, 180, 120, 0xABCD}}, // rows 1-2
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    uint32_t noise = 1;
    EXPECT_EQ(sim::Light_frame(Small_light(), run, k.state, &noise), k.frame);
  }
}
TEST(DaskuLightFrame, SeededNoiseIsBoundedAndRepeatable) {
  DaskuLight l = Small_light();
  l.noise = 3;
  const ScanRun run = Run_of({2}, {std::vector<PixelSource>(64, PixelSource{2, 2})});
  const LightState state{10.0, 2, 0, sim::kRateWord10MHz, false};
  uint32_t a = 7, b = 7;
  const std::vector<uint16_t> first = sim::Light_frame(l, run, state, &a);
  EXPECT_EQ(sim::Light_frame(l, run, state, &b), first);
  bool moved = false;
  for (uint16_t v : first) {
    EXPECT_GE(v, 107);
    EXPECT_LE(v, 113);
    moved |= v != 110;
  }
  EXPECT_TRUE(moved);
}

// The frames the head sends once the light model is in its profile.
class Sink : public gige::FrameSink {
 public:
  gige::ImageFormat format() const override { return {4, 1, 16}; }
  void deliver(const void* data, uint32_t size, uint32_t) override {
    const auto* b = static_cast<const uint8_t*>(data);
    frame.clear();
    for (uint32_t i = 0; i + 1 < size; i += 2) frame.push_back(static_cast<uint16_t>(b[i] | (b[i + 1] << 8)));
  }
  void fifo_overflow() override {}
  std::vector<uint16_t> frame;
};

class DaskuLightHead : public ::testing::Test {
 protected:
  void SetUp() override { os::use_virtual_clock(true, 0); }
  void TearDown() override {
    head.attach(nullptr);
    os::use_virtual_clock(false);
  }
  static sim::HeadProfile Profile() {
    sim::DaskuFixture f;
    DaskuLight l = Small_light();
    return sim::With_light(sim::head_profiles::dasku(f), l);
  }
  void Set(uint32_t reg, uint32_t v) { head.registers().write(reg, v, 2); }
  // Row 0 and then rows 1-2 binned, each line: pre-dummy skipped, column 0,
  // columns 1-2 binned.
  void Load_page() {
    Set(34, 0);
    for (uint16_t w : {4, 1, 1, 0x80, 1, 1, 0x80, 0x8000}) Set(32, w);
    Set(38, 0);
    for (int l = 0; l < 2; ++l)
      for (uint16_t w : {1, 2, 3, 2, 0x8000}) Set(36, w);
  }
  std::vector<uint16_t> Frame() {
    Set(8, 1);
    head.send_frames(1);
    Set(8, 2);
    return sink.frame;
  }
  sim::CameraHead head{Profile(), gige::HeadIdentity{}};
  Sink sink;
};

TEST_F(DaskuLightHead, FramesFollowTheLightTheDacAndTheSpeedAtTheirStart) {
  head.attach(&sink);
  Load_page();
  Set(50, 10);  // 10 ms
  Set(52, 0);
  Set(80, sim::kRateWord10MHz | 0x1000);
  Set(0x600, 0);  // the normal port
  Set(fx::kRegLightSwitch, 1);
  Set(fx::kRegLightLevel, 0x1000 | 2);
  EXPECT_EQ(Frame(), (std::vector<uint16_t>{110, 120, 120, 180}));
  Set(0x602, 0x1000 | 500);  // DAC 500: gain 6 (bit 12 is not the DAC's)
  EXPECT_EQ(Frame(), (std::vector<uint16_t>{160, 220, 220, 580}));
  Set(fx::kRegLightSwitch, 0);
  EXPECT_EQ(Frame(), (std::vector<uint16_t>{100, 100, 100, 100}));
}

TEST(DaskuLightFixtures, SensorsAndLightsOfTheFixtures) {
  const DaskuLight big = fx::Standard(fx::kChip1024, 256, 512, fx::Curve_to_1000());
  EXPECT_EQ(big.rows, 1024u);
  EXPECT_EQ(big.columns, 1024u);
  EXPECT_EQ(big.spot_row, 256u);
  EXPECT_EQ(big.spot_column, 512u);
  // 10000 ms at level 320 and gain 1: 5000 counts over the offset of 500.
  EXPECT_DOUBLE_EQ(big.dark_offset + 10000.0 * 320 * big.scale, 5500.0);
  EXPECT_GT(fx::Saturating(fx::kChip512, 0, 0).scale * 320, 65535.0);
  const DaskuLight dark = fx::Darkness(fx::kChip1600);
  EXPECT_LT(dark.dark_offset, 100.0);
  EXPECT_EQ(dark.scale, 0.0);
  EXPECT_EQ(dark.rows, 1600u);
  DaskuLight none;
  EXPECT_FALSE(fx::Place_sensor(999, &none));
}

}  // namespace

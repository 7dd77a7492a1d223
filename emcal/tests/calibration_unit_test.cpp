// The calibration's own arithmetic, without a camera: the table-205 block
// (size, guard, layout, ceiling, date), the pruning and the frame means.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "calibration.h"
#include "dasku/emgain_block.h"

namespace {

using namespace calvette;
namespace blk = emgain_block;

// A gain table in plain memory: speed i holds counts[i] points, DAC 10 k and
// relative gain 1 + k (the last gain of a speed given apart when set).
struct Table_fixture {
  explicit Table_fixture(std::vector<int32_t> counts, std::vector<double> last_gains = {}) {
    for (int32_t c : counts) EXPECT_LE(c, kGainPoints);
    for (size_t i = 0; i < counts.size(); ++i) {
      auto b = std::make_unique<Speed_block>();
      b->speed_index = static_cast<uint16_t>(i);
      b->count = counts[i];
      for (int32_t k = 0; k < counts[i]; ++k) b->points[k] = Gain_point{static_cast<uint16_t>(10 * k), 1.0 + k};
      if (i < last_gains.size() && counts[i] > 0) b->points[counts[i] - 1].relative_gain = last_gains[i];
      pointers.push_back(b.get());
      blocks.push_back(std::move(b));
    }
    table.speeds = static_cast<int32_t>(counts.size());
    table.blocks = pointers.data();
  }
  std::vector<std::unique_ptr<Speed_block>> blocks;
  std::vector<Speed_block*> pointers;
  Gain_table table{};
};

TEST(CalibrationBlock, SizeIsThirtyPlusEachSpeedsCountAndPointsWithinTheTablesPage) {
  struct Case {
    std::vector<int32_t> counts;
    uint32_t size;  // 0: not stored
  } const cases[] = {
      {{12, 30}, 454},                // 30 + (2 + 120) + (2 + 300)
      {{1}, 42},                      // one speed, one point
      {{0, 0}, 34},                   // speeds without points still carry their count
      {{4096, 2454}, 65534},          // fills table 205's 64 KB page
      {{4096, 2455}, 0},              // 65 544 bytes: one point beyond it
      {{2000, 2000, 2000, 2000}, 0},  // speeds that never reach gain 1000
      {{}, 0},                        // no speed
  };
  for (const Case& c : cases) {
    Table_fixture f(c.counts);
    EXPECT_EQ(Gain_block_size(&f.table), c.size) << c.counts.size() << " speeds";
    if (c.size != 0) {
      EXPECT_EQ(blk::Block_size(c.counts), c.size);
    }
  }
  EXPECT_EQ(Gain_block_size(nullptr), 0u);
}

TEST(CalibrationBlock, CeilingIsTheSmallestLastGainAndNeverAbove1000) {
  struct Case {
    std::vector<double> last;
    double ceiling;
  } const cases[] = {{{1000.0, 640.0}, 640.0}, {{1200.0, 1000.5}, 1000.0}, {{999.0}, 999.0}, {{5.0, 7.0, 3.0}, 3.0}};
  for (const Case& c : cases) {
    Table_fixture f(std::vector<int32_t>(c.last.size(), 4), c.last);
    EXPECT_EQ(Gain_ceiling(&f.table), c.ceiling);
  }
}

TEST(CalibrationBlock, PackedBlockIsWhatTheLoaderReads) {
  Table_fixture f({12, 30}, {1000.0, 640.0});
  std::vector<uint8_t> b(Gain_block_size(&f.table), 0xEE);
  ASSERT_EQ(b.size(), 454u);
  Pack_gain_table(&f.table, 35, 135, 12262026, -60.5, b.data());
  // Bytes 01 00 00 00, then the type and the sensor.
  EXPECT_EQ(std::vector<uint8_t>(b.begin(), b.begin() + 8), (std::vector<uint8_t>{1, 0, 0, 0, 35, 0, 135, 0}));
  EXPECT_EQ(blk::Get_u32(&b[8]), 12262026u);
  EXPECT_EQ(blk::Get_f64(&b[12]), -60.5);
  EXPECT_EQ(blk::Get_f64(&b[20]), 640.0);
  EXPECT_EQ(blk::Get_u16(&b[28]), 2);
  EXPECT_EQ(blk::Get_u16(&b[30]), 12);
  EXPECT_EQ(blk::Get_u16(&b[32]), 0);  // DAC 0
  EXPECT_EQ(blk::Get_f64(&b[34]), 1.0);
  EXPECT_EQ(blk::Get_u16(&b[32 + 10 * 11]), 110);
  EXPECT_EQ(blk::Get_f64(&b[34 + 10 * 11]), 1000.0);
  const size_t second = 32 + 120;
  EXPECT_EQ(blk::Get_u16(&b[second]), 30);
  EXPECT_EQ(blk::Get_u16(&b[second + 2 + 10 * 29]), 290);
  EXPECT_EQ(blk::Get_f64(&b[second + 4 + 10 * 29]), 640.0);
  EXPECT_EQ(second + 2 + 300, b.size());
}

TEST(CalibrationBlock, DateIsMonthDayYearAsOneNumber) {
  struct Case {
    int32_t year, month, day;
    uint32_t number;
  } const cases[] = {{2026, 12, 26, 12262026}, {2026, 1, 1, 1012026}, {1999, 7, 4, 7041999}};
  for (const Case& c : cases) EXPECT_EQ(Date_number(c.year, c.month, c.day), c.number);
}

TEST(CalibrationPrune, KeptGainsRiseByATenthOfAPercentAndTheTailIsCleared) {
  struct Case {
    const char* name;
    std::vector<double> gains;  // the measured relative gains, DAC 10 k
    int32_t count;               // points the sweep kept
    std::vector<uint16_t> kept;  // DAC values kept
  } const cases[] = {
      {"rising", {1.0, 1.5, 2.0, 4.0}, 4, {0, 10, 20, 30}},
      {"flat and falling points go", {1.0, 1.0005, 1.0, 1.0011, 1.002, 0.5}, 6, {0, 30}},
      {"exactly 0.1 % stays", {1.0, 1.001, 1.002001}, 3, {0, 10, 20}},
      {"never measured entries go", {1.0, 0.0, 0.0, 2.0, 0.0}, 5, {0, 30}},
      {"one point", {1.0}, 1, {0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Table_fixture f({c.count});
    Speed_block* b = f.blocks[0].get();
    for (size_t k = 0; k < c.gains.size(); ++k) b->points[k].relative_gain = c.gains[k];
    b->points[kGainPoints - 1] = Gain_point{4095, 9.0, 1, 1, 1, 1, 1, 1};  // beyond the count
    Prune_gain_table(&f.table);
    ASSERT_EQ(b->count, static_cast<int32_t>(c.kept.size()));
    for (size_t k = 0; k < c.kept.size(); ++k) EXPECT_EQ(b->points[k].dac, c.kept[k]) << k;
    for (int32_t k = b->count; k < kGainPoints; ++k) {
      ASSERT_EQ(b->points[k].dac, 0) << k;
      ASSERT_EQ(b->points[k].relative_gain, 0.0) << k;
    }
  }
}

TEST(CalibrationFrames, MeansOverTheRegionOrAWindowOfBinnedPixels) {
  // A region of 8 x 4 binned pixels (columns 0-15 binned 2, rows 0-7 binned 2).
  const Calibration_region r{0, 15, 2, 0, 7, 2};
  EXPECT_EQ(Binned_width(r), 8);
  EXPECT_EQ(Binned_height(r), 4);
  std::vector<uint16_t> pixels(32);
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint16_t>(i);  // x + 8 y
  const Frame_copy frame{pixels.data(), 32};
  EXPECT_DOUBLE_EQ(Frame_mean(frame, r, nullptr), 15.5);
  const Window w{2, 1, 3, 2};  // x 2-4, y 1-2: 10 11 12 / 18 19 20
  EXPECT_DOUBLE_EQ(Frame_mean(frame, r, &w), 15.0);
  const Window corner{7, 3, 1, 1};
  EXPECT_DOUBLE_EQ(Frame_mean(frame, r, &corner), 31.0);
}

}  // namespace

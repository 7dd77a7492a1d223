// The readout-time estimate by chip class: the chip-to-class map, the
// variant choice, the speed groups and each partial time on a small
// fixture table and region.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "controllers/register_controller.h"
#include "core/controller_object.h"
#include "scan/class_time.h"
#include "scan/readout_block.h"

namespace {

// Group g of record r holds {r g 1, r g 2, r g 3, r g 4} as a readable number.
Class_timing_record Record(int16_t chip_class, int16_t variant, int r) {
  Class_timing_record rec{chip_class, variant, {}};
  for (int g = 0; g < 7; ++g)
    for (int k = 0; k < 4; ++k) rec.groups[g][k] = r * 100 + g * 10 + k + 1;
  return rec;
}

const Class_timing_record kFixture[] = {
    Record(101, 2, 1), Record(101, 1, 2), Record(201, 1, 3), Record(201, 3, 4),
    Record(301, 2, 5), Record(301, 1, 6), Record(kClassTimingEnd, 0, 0), Record(401, 3, 7),
};

TEST(ClassTime, ChipClasses) {
  const struct {
    int32_t chip, chip_class;
  } cases[] = {{1, 101},  {4, 101},  {25, 101}, {30, 101}, {46, 101}, {50, 101}, {94, 101}, {103, 101},
               {5, 201},  {6, 202},  {36, 202}, {9, 203},  {12, 401}, {49, 401}, {14, 301}, {18, 301},
               {19, 501}, {37, 501}, {20, 506}, {38, 506}, {21, 503}, {48, 503}, {24, 601}, {55, 601},
               {40, 504}, {41, 504}, {0, 0},    {10, 0},   {16, 0},   {23, 0},   {57, 0},   {104, 0}};
  for (const auto& c : cases) EXPECT_EQ(Chip_timing_class(c.chip), c.chip_class) << c.chip;
}

TEST(ClassTime, VariantChoice) {
  const struct {
    int32_t chip_class, variant, record;
  } cases[] = {
      {101, 1, 1},  // equal
      {101, 2, 0},
      {101, 3, 0},  // no record of variant 3: the first of the class
      {201, 2, 3},  // variant 3 matches any
      {201, 1, 2},
      {301, 7, 4},  // neither: the first of the class
  };
  for (const auto& c : cases)
    EXPECT_EQ(Find_class_timing_record(kFixture, c.chip_class, c.variant), &kFixture[c.record])
        << c.chip_class << " " << c.variant;
  EXPECT_EQ(Find_class_timing_record(kFixture, 401, 3), nullptr) << "the walk stops at the end record";
  EXPECT_EQ(Find_class_timing_record(kFixture, 999, 1), nullptr);
  // The chosen table: every class in it, the end record last.
  for (int32_t cls : {601, 301, 101, 506, 501, 503, 504, 505, 201, 202, 203, 401})
    EXPECT_NE(Find_class_timing_record(Class_timing_table, cls, 1), nullptr) << cls;
  EXPECT_EQ(Class_timing_table[16].chip_class, kClassTimingEnd);
}

TEST(ClassTime, SpeedGroups) {
  const struct {
    int32_t speed, group;
  } cases[] = {{6, 1}, {7, 2}, {8, 3}, {9, 4}, {10, 5}, {11, 6}, {5, 0}, {12, 0}, {1, 0}, {0, 0}};
  for (const auto& c : cases) {
    double t[4] = {};
    ASSERT_EQ(Select_class_timing_group(&kFixture[0], c.speed, t), 1);
    EXPECT_EQ(t[0], 100 + c.group * 10 + 1) << c.speed;
    EXPECT_EQ(t[3], 100 + c.group * 10 + 4) << c.speed;
  }
}

class ClassTimeRegion : public ::testing::Test {
 protected:
  void SetUp() override {
    std::memset(o.get(), 0, sizeof(Controller_object));
    Scan_readout_block* b = Readout_block(o.get());
    b->sensor_x_length = 100;
    b->x_pre_count = 4;
    b->x_post_count = 6;
    b->storage_x_length = 20;
    b->sensor_y_length = 50;
    b->y_pre_count = 2;
    b->y_post_count = 3;
    o->sensorMode = 1;
  }
  std::unique_ptr<Controller_object> o = std::make_unique<Controller_object>();
  // Times: pixel 2 us, skip 0.5 us, line shift 10 us, serial shift 0.25 us.
  const double times[4] = {2.0, 0.5, 10.0, 0.25};
  // 30 converted pixels and 20 skipped per line, 40 converted lines, 60 skipped.
  const Class_region_counts counts{30, 20, 40, 60};
};

TEST_F(ClassTimeRegion, PartialTimes) {
  Class_readout_times t{};
  ASSERT_EQ(Compute_class_readout_time(o.get(), times, &counts, &t), 1);
  EXPECT_DOUBLE_EQ(t.parallel, (4 + 100 + 6) * 10.0 / 1000);
  EXPECT_DOUBLE_EQ(t.frame_transfer, 0.0);
  EXPECT_DOUBLE_EQ(t.serial, (40 + 60) * (2 + 50 + 3) * 0.25 / 1000);
  EXPECT_DOUBLE_EQ(t.conversion, 40 * 30 * 2.0 / 1000);
  EXPECT_DOUBLE_EQ(t.skip, ((40 + 60) * (30 + 20) - 40 * 30) * 0.5 / 1000);
  EXPECT_DOUBLE_EQ(t.total, t.parallel + t.serial + t.conversion + t.skip);
}

TEST_F(ClassTimeRegion, FrameTransferTerm) {
  o->sensorMode = 2;
  Class_readout_times t{};
  ASSERT_EQ(Compute_class_readout_time(o.get(), times, &counts, &t), 1);
  EXPECT_DOUBLE_EQ(t.frame_transfer, (100 + 20) * 10.0 / 1000);
  EXPECT_DOUBLE_EQ(t.parallel, (4 + 100 + 6) * 10.0 / 1000 + t.frame_transfer);
  EXPECT_DOUBLE_EQ(t.total, t.parallel + t.serial + t.conversion + t.skip);
}

TEST_F(ClassTimeRegion, EstimateOfTheObject) {
  o->controller_type = 3;
  o->sensor_type = 14;  // class 301
  o->controller_speed = 8;
  set_word(o.get(), kWConverterType, 1);
  Class_readout_times t{};
  ASSERT_EQ(Estimate_readout_time_type3(o.get(), &counts, &t, kFixture), 1);
  // Record 6 (class 301, variant 1), group 3: pixel 631, skip 632, line 633, serial 634.
  EXPECT_DOUBLE_EQ(t.parallel, 110 * 633.0 / 1000);
  EXPECT_DOUBLE_EQ(t.conversion, 40 * 30 * 631.0 / 1000);
  EXPECT_DOUBLE_EQ(t.serial, 100 * 55 * 634.0 / 1000);
  EXPECT_DOUBLE_EQ(t.skip, 3800 * 632.0 / 1000);

  const Class_readout_times untouched{-1, -1, -1, -1, -1, -1};
  const struct {
    int32_t type, chip;
  } refused[] = {{10, 14}, {3, 16}, {3, 40}};  // another type; no class; a class without a record
  for (const auto& r : refused) {
    o->controller_type = r.type;
    o->sensor_type = r.chip;
    Class_readout_times u = untouched;
    EXPECT_EQ(Estimate_readout_time_type3(o.get(), &counts, &u, kFixture), 0) << r.type << " " << r.chip;
    EXPECT_EQ(u.total, -1);
  }
  o->controller_type = 3;
  o->sensor_type = 1;
  EXPECT_EQ(Estimate_readout_time_type3(o.get(), &counts, &t), 1) << "the chosen table";
  EXPECT_GT(t.total, 0.0);
}

}  // namespace

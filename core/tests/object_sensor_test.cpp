// Sensor type on the generic base with the sensor-chip database bound: the
// geometry words of a chip, the region reset on a change, and refusals.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/controller_object.h"
#include "core/errors.h"
#include "core/generic.h"
#include "core/manager.h"
#include "core/memory.h"
#include "core/regions.h"
#include "platform/os.h"

namespace {

std::vector<std::string> g_fatal;
int32_t On_fatal(const char* text) {
  g_fatal.emplace_back(text);
  return 0;
}

class ObjectSensorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Vantix_Initialize_Error_CallBacks(nullptr, nullptr, &On_fatal);
    // The chip database lies beside the test program once the project is built.
    if (Get_chip_database() == nullptr && Bind_chip_database() == 0)
      GTEST_SKIP() << "the chip database is not built beside the test";
    o_ = static_cast<Controller_object*>(Alloc_memory(sizeof(Controller_object)));
    ASSERT_NE(o_, nullptr);
    Install_methods_Generic(o_);
    o_->controller_type = 10;
  }
  void TearDown() override {
    if (o_ != nullptr) {
      Free_region_lists(o_);
      Free_memory(o_);
    }
    Vantix_Initialize_Error_CallBacks(nullptr, nullptr, nullptr);
  }
  Controller_object* o_ = nullptr;
};

// Chip 2 of the database: 576 active lines of 384 pixels, 10 dummy pixels
// before and after each line.
TEST_F(ObjectSensorTest, ChipGeometryFillsTheSensorWords) {
  EXPECT_EQ(call_slot<int32_t>(o_, kSet_sensor_type, int32_t{2}), 1);
  EXPECT_EQ(o_->sensor_type, 2);
  EXPECT_EQ(o_->sensor_rows, 576);
  EXPECT_EQ(o_->sensor_columns, 384);
  EXPECT_EQ(o_->col_predummy, 10);
  EXPECT_EQ(o_->col_postdummy, 10);
  EXPECT_EQ(o_->row_predummy, 0);
  EXPECT_EQ(o_->row_postdummy, 0);
  EXPECT_EQ(o_->serial_length, 404);
  EXPECT_EQ(o_->image_height, 576);
  EXPECT_EQ(o_->image_width2, 384);
  EXPECT_EQ(call_slot<int32_t>(o_, kGet_sensor_type), 2);
  int32_t rows = 0, columns = 0;
  EXPECT_EQ(call_slot<int32_t>(o_, kGet_chip_geometry, int32_t{2}, &rows, &columns), 1);
  EXPECT_EQ(rows, 576);
  EXPECT_EQ(columns, 384);
}

// Parameter 60's word takes the chip's taps along a line and parameters 62
// to 65 its cell size and gap (chip 2: 22 x 22 micrometres, one tap; chip 16:
// 15 x 15, two taps); a chip of another size replaces them.
TEST_F(ObjectSensorTest, ChipTapsAndCellValuesFillParameters60And62To65) {
  struct Case {
    int32_t chip, param60;
    double cell;
  } cases[] = {{2, 1, 22.0}, {16, 2, 15.0}, {2, 1, 22.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.chip);
    ASSERT_EQ(call_slot<int32_t>(o_, kSet_sensor_type, c.chip), 1);
    EXPECT_EQ(o_->param60, c.param60);
    EXPECT_EQ(o_->chip_times[0], c.cell);
    EXPECT_EQ(o_->chip_times[1], c.cell);
    EXPECT_EQ(o_->chip_times[2], 0.0);
    EXPECT_EQ(o_->chip_times[3], 0.0);
  }
  // A refused chip leaves them as they were.
  EXPECT_EQ(call_slot<int32_t>(o_, kSet_sensor_type, int32_t{30000}), 0);
  EXPECT_EQ(o_->chip_times[0], 22.0);
}

// The numbered geometry items of chip 26 (1024 x 512 frame transfer: 16
// pre-dummy rows, 24 dummy pixels each side, 16 transfer dummies).
TEST_F(ObjectSensorTest, ChipInfoItemsByNumberAndSensorMode) {
  const int32_t full[12] = {-1, 24, 24, 1, 16, 0, 1024, 1024, 512, 16, 1, 0};
  for (int32_t item = 0; item <= 11; ++item) EXPECT_EQ(Get_chip_info_item(26, 1, item), full[item]) << item;
  EXPECT_EQ(Get_chip_info_item(26, 2, 6), 512) << "frame transfer halves the image rows";
  EXPECT_EQ(Get_chip_info_item(26, 2, 7), 1024);
  EXPECT_EQ(Get_chip_info_item(26, 1, 12), -1);
  EXPECT_EQ(Get_chip_info_item(30000, 1, 7), -1) << "unknown chip";
}

TEST_F(ObjectSensorTest, ANewChipClearsTheRegionsTheSameChipKeepsThem) {
  ASSERT_EQ(call_slot<int32_t>(o_, kSet_sensor_type, int32_t{2}), 1);
  const int32_t rect[4] = {1, 1, 10, 10};
  ASSERT_EQ(call_slot<int32_t>(o_, kSet_image_access_rect, rect, int32_t{-1}), 1);
  ASSERT_NE(o_->first_region, nullptr);
  EXPECT_EQ(call_slot<int32_t>(o_, kSet_sensor_type, int32_t{2}), 1);
  EXPECT_NE(o_->first_region, nullptr) << "same chip";
  const Chip_info_record* other = nullptr;
  int32_t chip = 3;
  while (chip < 400 && Get_chip_database()->get_cur_chip_info(chip, &other) == 0) ++chip;
  ASSERT_LT(chip, 400);
  EXPECT_EQ(call_slot<int32_t>(o_, kSet_sensor_type, chip), 1);
  EXPECT_EQ(o_->first_region, nullptr) << "a new chip empties the region lists";
}

TEST_F(ObjectSensorTest, UnknownChipIsRefusedAndKeepsTheGeometry) {
  ASSERT_EQ(call_slot<int32_t>(o_, kSet_sensor_type, int32_t{2}), 1);
  const int32_t rows = o_->sensor_rows;
  EXPECT_EQ(call_slot<int32_t>(o_, kSet_sensor_type, int32_t{30000}), 0);
  EXPECT_EQ(o_->status, 8);
  EXPECT_EQ(o_->sensor_type, 2);
  EXPECT_EQ(o_->sensor_rows, rows);
}

}  // namespace

// The calibration plug-in's road on a simulated Dasku head: a program that
// uses the camera access library initialises the plug-in, opens the camera
// by its "lorq.ini" name, reads the four calibration parameters while the
// head cools down in virtual time, writes the set point through to the
// head, closes the camera and ends the plug-in; the library's blocks and
// cameras and the controllers' heap blocks are back where they started.
#include <cmath>
#include <filesystem>

#include "calvette/calvette.h"
#include "core/controller_object.h"
#include "lorq_fixture.h"

namespace {

struct Road_case {
  const char* name;
  int32_t type;
  uint16_t chip;
};

class CalvetteRoad : public LorqTest, public testing::WithParamInterface<Road_case> {
 protected:
  void SetUp() override {
    LorqTest::SetUp();
    old_dir_ = std::filesystem::current_path();
    std::filesystem::current_path(folder_);
  }
  void TearDown() override {
    std::filesystem::current_path(old_dir_);
    LorqTest::TearDown();
  }
  template <typename T>
  T Get(int16_t h, uint32_t id, int16_t attribute = EMC_ATTR_CURRENT) {
    T v{};
    EXPECT_EQ(lq_emc_get_param(h, id, attribute, &v), 1) << std::hex << id << ": " << std::dec << lq_emc_error_code();
    return v;
  }
  std::filesystem::path old_dir_;
};

TEST_P(CalvetteRoad, OpenReadSetCloseOnTheSimulatedHead) {
  const Road_case& c = GetParam();
  sim::InstallDaskuHead head;
  head.type = c.type;
  head.chip = c.chip;
  head.serial = "DK-ROAD";
  Install({.dasku = {head},
           .cameras = {{.name = "EMCCD road", .type = c.type, .driver = "zygige", .id = head.serial}}});
  ASSERT_EQ(Lorq_OpenLibrary(), 1);
  const long heap_before = os::heap_live_blocks();
  const int32_t blocks_before = Lorq_open_blocks();

  ASSERT_EQ(lq_emc_init_plugin(), 1);
  int16_t h = 0;
  ASSERT_EQ(lq_emc_cam_open("EMCCD road", &h), 1) << lq_emc_error_code() << ", library " << Lorq_GetErrorCode();
  EXPECT_EQ(h, 0x0100);
  EXPECT_EQ(Lorq_open_cameras(), 1);

  // The four parameters.
  const int16_t setpoint = Get<int16_t>(h, EMC_PARAM_CALIBRATION_SETPOINT);
  EXPECT_EQ(setpoint, Get<int16_t>(h, EMC_PARAM_CALIBRATION_SETPOINT, EMC_ATTR_DEFAULT))
      << "the open set the calibration temperature of the stored table";
  const int32_t date = Get<int32_t>(h, EMC_PARAM_CALIBRATION_DATE);
  EXPECT_GE(date, 0);
  int16_t temperature = Get<int16_t>(h, EMC_PARAM_CURRENT_TEMPERATURE);
  EXPECT_EQ(temperature % 50, 0) << "the head reads in half degrees";
  EXPECT_EQ(Get<int16_t>(h, EMC_PARAM_TEMPERATURE_LOCKED), 0) << "warm after the open";
  // Writing a set point reaches the head.
  const int16_t target = -5000;
  ASSERT_EQ(lq_emc_set_param(h, EMC_PARAM_CALIBRATION_SETPOINT, &target), 1) << lq_emc_error_code();
  EXPECT_EQ(Get<int16_t>(h, EMC_PARAM_CALIBRATION_SETPOINT), target);
  void* object = nullptr;
  ASSERT_EQ(Lorq_GetCameraObject(0, &object), 1);
  EXPECT_EQ(call_slot<double>(static_cast<Controller_object*>(object), kGet_temperature_setpoint), -50.0)
      << "the set point the head holds";
  // The head cools in virtual time until the temperature locks.
  int seconds = 0;
  while (Get<int16_t>(h, EMC_PARAM_TEMPERATURE_LOCKED) == 0 && seconds < 3600) {
    os::advance_clock(1000);
    ++seconds;
  }
  EXPECT_LT(seconds, 3600) << "locked in virtual time";
  EXPECT_GT(seconds, 0);
  temperature = Get<int16_t>(h, EMC_PARAM_CURRENT_TEMPERATURE);
  EXPECT_LT(temperature, 0) << "cooled";

  ASSERT_EQ(lq_emc_cam_close(h), 1);
  ASSERT_EQ(lq_emc_uninit_plugin(), 1);
  EXPECT_EQ(lq_emc_error_code(), 0);
  EXPECT_EQ(Lorq_open_cameras(), 0);
  EXPECT_EQ(Lorq_open_blocks(), blocks_before);
  EXPECT_EQ(os::heap_live_blocks(), heap_before) << "the controller and what it held are freed";
  EXPECT_EQ(lq_emc_cam_close(h), 0);
  EXPECT_EQ(lq_emc_error_code(), C90_EMC_NOT_INITED);
}

INSTANTIATE_TEST_SUITE_P(Dasku, CalvetteRoad,
                         testing::Values(Road_case{"dasku", 28, 151}, Road_case{"daskuhs", 35, 135}),
                         [](const testing::TestParamInfo<Road_case>& i) { return std::string(i.param.name); });

}  // namespace

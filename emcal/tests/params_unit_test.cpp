// Every answer of the parameter table from the camera, with the width it is
// written in, and the values that do not fit.
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <vector>

#include "lorq/lorq.h"
#include "plugin_fixture.h"

namespace {

using fake_lorq::Camera;

struct Answer_case {
  uint32_t id;
  int16_t attribute;
  int width;      // bytes the answer must write
  int32_t value;  // the answer
};

class Param_test : public Plugin_test {
 protected:
  void SetUp() override {
    Plugin_test::SetUp();
    cam_ = &fake_lorq::add_camera("cam0");
    cam_->controller_params[301].current = 1.0;
    cam_->controller_params[348].current = 12262026.9;  // truncated
    cam_->controller_params[349].current = -85.257;     // x 100 truncated: -8525
    cam_->params[{kLorqParamTemperature, kLorqAttrCurrent}] = -8490;
    cam_->params[{kLorqParamTemperature, kLorqAttrMinimum}] = -10000;
    cam_->params[{kLorqParamSetpoint, kLorqAttrMaximum}] = 2000;
    cam_->params[{kLorqParamSetpoint, kLorqAttrMinimum}] = -9500;
    Init();
    handle_ = Open("cam0");
  }
  // The answer's bytes, with a sentinel behind what it must write.
  void Expect_answer(const Answer_case& c) {
    SCOPED_TRACE(testing::Message() << std::hex << c.id << std::dec << " attribute " << c.attribute);
    unsigned char cell[8];
    std::memset(cell, 0xEE, sizeof cell);
    ASSERT_EQ(lq_emc_get_param(handle_, c.id, c.attribute, cell), 1) << lq_emc_error_code();
    EXPECT_EQ(lq_emc_error_code(), 0);
    int32_t got = 0;
    if (c.width == 2) {
      int16_t v;
      std::memcpy(&v, cell, 2);
      got = v;
    } else {
      std::memcpy(&got, cell, 4);
    }
    EXPECT_EQ(got, c.value);
    EXPECT_EQ(cell[c.width], 0xEE) << "written wider than " << c.width;
  }

  Camera* cam_ = nullptr;
  int16_t handle_ = 0;
};

TEST_F(Param_test, EveryAnswerOfTheTable) {
  const Answer_case cases[] = {
      // current temperature: the library's temperature, any attribute
      {EMC_PARAM_CURRENT_TEMPERATURE, 0, 2, -8490},
      {EMC_PARAM_CURRENT_TEMPERATURE, 3, 2, -10000},
      {EMC_PARAM_CURRENT_TEMPERATURE, 7, 2, 1},
      // setpoint: default from parameter 349, others the library's setpoint
      {EMC_PARAM_CALIBRATION_SETPOINT, 5, 2, -8525},
      {EMC_PARAM_CALIBRATION_SETPOINT, 0, 2, -8525},  // written by the open
      {EMC_PARAM_CALIBRATION_SETPOINT, 3, 2, -9500},
      {EMC_PARAM_CALIBRATION_SETPOINT, 4, 2, 2000},
      {EMC_PARAM_CALIBRATION_SETPOINT, 7, 2, 2},
      // date: from parameter 348, the fixed attributes the plug-in's own
      {EMC_PARAM_CALIBRATION_DATE, 0, 4, 12262026},
      {EMC_PARAM_CALIBRATION_DATE, 3, 4, 12262026},
      {EMC_PARAM_CALIBRATION_DATE, 4, 4, 12262026},
      {EMC_PARAM_CALIBRATION_DATE, 5, 4, 12262026},
      {EMC_PARAM_CALIBRATION_DATE, 1, 4, 1},
      {EMC_PARAM_CALIBRATION_DATE, 2, 2, 2},
      {EMC_PARAM_CALIBRATION_DATE, 6, 4, 0},
      {EMC_PARAM_CALIBRATION_DATE, 7, 2, 1},
      {EMC_PARAM_CALIBRATION_DATE, 8, 2, 1},
      // temperature locked: parameter 301, the rest fixed
      {EMC_PARAM_TEMPERATURE_LOCKED, 0, 2, 1},
      {EMC_PARAM_TEMPERATURE_LOCKED, 1, 4, 1},
      {EMC_PARAM_TEMPERATURE_LOCKED, 2, 2, 11},
      {EMC_PARAM_TEMPERATURE_LOCKED, 3, 2, 0},
      {EMC_PARAM_TEMPERATURE_LOCKED, 4, 2, 1},
      {EMC_PARAM_TEMPERATURE_LOCKED, 5, 2, 1},
      {EMC_PARAM_TEMPERATURE_LOCKED, 6, 2, 1},
      {EMC_PARAM_TEMPERATURE_LOCKED, 7, 2, 1},
      {EMC_PARAM_TEMPERATURE_LOCKED, 8, 2, 1},
  };
  for (const Answer_case& c : cases) Expect_answer(c);
  cam_->controller_params[301].current = 0.0;
  Expect_answer({EMC_PARAM_TEMPERATURE_LOCKED, 0, 2, 0});
}

TEST_F(Param_test, ACalibrationResultAnswersDateAndDefaultSetpointUntilClose) {
  calvette::g_state.calibration_results.append({0, 1012027, -7000});
  Expect_answer({EMC_PARAM_CALIBRATION_DATE, 0, 4, 1012027});
  Expect_answer({EMC_PARAM_CALIBRATION_DATE, 5, 4, 1012027});
  Expect_answer({EMC_PARAM_CALIBRATION_SETPOINT, 5, 2, -7000});
  ASSERT_EQ(lq_emc_cam_close(handle_), 1);
  handle_ = Open("cam0");
  Expect_answer({EMC_PARAM_CALIBRATION_DATE, 0, 4, 12262026});
  Expect_answer({EMC_PARAM_CALIBRATION_SETPOINT, 5, 2, -8525});
}

// A controller parameter the row reads first: when it is not offered (or the
// camera object is missing) every attribute of its rows fails; other rows
// of the same id do not read it.
TEST_F(Param_test, RowsThatDescribeAControllerParameterFailWithoutIt) {
  struct Gate_case {
    const char* what;
    std::function<void(Camera&)> spoil;
    uint32_t id;
    std::vector<int16_t> failing;
    std::vector<int16_t> answering;
  };
  const std::vector<Gate_case> cases = {
      {"301 not offered", [](Camera& c) { c.controller_params[301].offered = false; },
       EMC_PARAM_TEMPERATURE_LOCKED, {0, 1, 2, 3, 4, 5, 6, 7, 8}, {}},
      {"348 not offered", [](Camera& c) { c.controller_params[348].offered = false; }, EMC_PARAM_CALIBRATION_DATE,
       {0, 1, 2, 3, 4, 5, 6, 7, 8}, {}},
      {"349 not offered", [](Camera& c) { c.controller_params[349].offered = false; },
       EMC_PARAM_CALIBRATION_SETPOINT, {5}, {0, 3, 4, 7}},
      {"no camera object", [](Camera& c) { c.has_object = false; }, EMC_PARAM_CALIBRATION_DATE,
       {0, 1, 2, 3, 4, 5, 6, 7, 8}, {}},
      {"no camera object (temperature from the library)", [](Camera& c) { c.has_object = false; },
       EMC_PARAM_CURRENT_TEMPERATURE, {}, {0, 3, 4, 5, 7}},
  };
  for (const Gate_case& c : cases) {
    SCOPED_TRACE(c.what);
    cam_->controller_params = {{301, {true, 1.0}}, {348, {true, 12262026.0}}, {349, {true, -85.0}}};
    cam_->has_object = true;
    c.spoil(*cam_);
    for (int16_t a : c.failing) {
      int32_t v = 0;
      EXPECT_EQ(lq_emc_get_param(handle_, c.id, a, &v), 0) << a;
      EXPECT_EQ(lq_emc_error_code(), C90_UNKNOWN_ERROR) << a;
    }
    for (int16_t a : c.answering) {
      int32_t v = 0;
      EXPECT_EQ(lq_emc_get_param(handle_, c.id, a, &v), 1) << a;
    }
  }
}

// Values from the camera's NVRAM that are not numbers or do not fit the
// answer's width give 9000 instead of an undefined conversion.
TEST_F(Param_test, StoredValuesThatDoNotFitAnswerUnknownError) {
  struct Fit_case {
    int32_t parameter;
    double value;
    uint32_t id;
    int16_t attribute;
    bool answers;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const Fit_case cases[] = {
      {348, nan, EMC_PARAM_CALIBRATION_DATE, 0, false},
      {348, 1e10, EMC_PARAM_CALIBRATION_DATE, 0, false},
      {348, -inf, EMC_PARAM_CALIBRATION_DATE, 4, false},
      {348, 2147483647.5, EMC_PARAM_CALIBRATION_DATE, 0, true},
      {349, nan, EMC_PARAM_CALIBRATION_SETPOINT, 5, false},
      {349, 327.69, EMC_PARAM_CALIBRATION_SETPOINT, 5, false},   // 32769 x 0.01
      {349, 327.67, EMC_PARAM_CALIBRATION_SETPOINT, 5, true},
      {349, -327.689, EMC_PARAM_CALIBRATION_SETPOINT, 5, true},  // -32768.9 truncates to -32768
      {349, -327.7, EMC_PARAM_CALIBRATION_SETPOINT, 5, false},
      {301, 70000.0, EMC_PARAM_TEMPERATURE_LOCKED, 0, false},
      {301, nan, EMC_PARAM_TEMPERATURE_LOCKED, 0, false},
  };
  for (const Fit_case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.parameter << " = " << c.value);
    cam_->controller_params[c.parameter].current = c.value;
    int32_t v = 0;
    EXPECT_EQ(lq_emc_get_param(handle_, c.id, c.attribute, &v), c.answers ? 1 : 0);
    EXPECT_EQ(lq_emc_error_code(), c.answers ? 0 : C90_UNKNOWN_ERROR);
  }
}

TEST_F(Param_test, SetpointWritesTheLibrarySetpoint) {
  const int16_t setpoint = -7550;
  ASSERT_EQ(lq_emc_set_param(handle_, EMC_PARAM_CALIBRATION_SETPOINT, &setpoint), 1);
  EXPECT_EQ((cam_->params[{kLorqParamSetpoint, kLorqAttrCurrent}]), -7550);
  EXPECT_EQ(lq_emc_error_code(), 0);
  cam_->params[{kLorqParamSetpoint, kLorqAttrAccess}] = 4;
  EXPECT_EQ(lq_emc_set_param(handle_, EMC_PARAM_CALIBRATION_SETPOINT, &setpoint), 1);
  fake_lorq::fail_next("SetParam");
  EXPECT_EQ(lq_emc_set_param(handle_, EMC_PARAM_CALIBRATION_SETPOINT, &setpoint), 0);
  EXPECT_EQ(lq_emc_error_code(), C90_UNKNOWN_ERROR);
  // A failed access read ends the write with its error.
  fake_lorq::fail_next("GetParam");
  EXPECT_EQ(lq_emc_set_param(handle_, EMC_PARAM_CALIBRATION_SETPOINT, &setpoint), 0);
  EXPECT_EQ(lq_emc_error_code(), C90_UNKNOWN_ERROR);
  // A writable temperature is still not written: only the setpoint is.
  cam_->params[{kLorqParamTemperature, kLorqAttrAccess}] = 2;
  EXPECT_EQ(lq_emc_set_param(handle_, EMC_PARAM_CURRENT_TEMPERATURE, &setpoint), 0);
  EXPECT_EQ(lq_emc_error_code(), C90_UNKNOWN_ERROR);
}

}  // namespace

// The KX133 head's temperature on the simulated controller: the set point
// goes to the head, the measured temperature comes from it as the head
// cools or warms toward the set point on the virtual clock, and a
// temperature that cannot be read is reported as a failure, never as the
// set point.
#include <gtest/gtest.h>

#include <cmath>

#include "core/generic.h"
#include "kx133_fixture.h"

namespace {

class KX133Temperature : public KX133SimTest {
 protected:
  void SetUp() override {
    KX133SimTest::SetUp();
    Open_object();
    ASSERT_EQ(call_slot<int32_t>(o, kAttach_port, 0x900), 1);
    log().clear();
  }
  double Measured() { return call_slot<double>(o, kRead_temperature); }
  int32_t Hundredths() {
    int32_t v = -1;
    return call_slot<int32_t>(o, kGetLongParam, int32_t{525}, &v) != 0 ? v : INT32_MIN;
  }
};

TEST_F(KX133Temperature, TheHeadMovesTowardItsSetPointOverTime) {
  ASSERT_EQ(call_slot<int32_t>(o, kSet_temperature, -40.0), 1);
  EXPECT_EQ(Register_lines(), (Lines{W(76, 0xF060)})) << "-40.00 degrees to the head";
  EXPECT_DOUBLE_EQ(call_slot<double>(o, kGet_temperature_setpoint), -40.0);
  // The head starts at 20 degrees and cools one degree a second.
  EXPECT_DOUBLE_EQ(Measured(), 20.0);
  os::advance_clock(10000);
  EXPECT_DOUBLE_EQ(Measured(), 10.0);
  EXPECT_EQ(Hundredths(), 1000);
  os::advance_clock(100000);
  EXPECT_DOUBLE_EQ(Measured(), -40.0) << "no further than the set point";
  Parameter_info info{};
  ASSERT_EQ(call_slot<int32_t>(o, kIsAvail, int32_t{525}, &info), 1);
  EXPECT_DOUBLE_EQ(info.current, -4000.0);
  // A warmer set point: the head warms toward it.
  ASSERT_EQ(call_slot<int32_t>(o, kSet_temperature, 0.0), 1);
  os::advance_clock(5500);
  EXPECT_DOUBLE_EQ(Measured(), -34.5);
  EXPECT_EQ(o->status & static_cast<int32_t>(kObjStatusFailure), 0);
}

TEST_F(KX133Temperature, ATemperatureThatCannotBeReadIsAFailure) {
  ASSERT_EQ(call_slot<int32_t>(o, kSet_temperature, -20.0), 1);
  ctl.temperature_sensor_ok = false;
  o->status = 0;
  EXPECT_TRUE(std::isnan(Measured()));
  EXPECT_EQ(o->status, kObjStatusFailure);
  EXPECT_EQ(Hundredths(), INT32_MIN) << "parameter 525 has no value to give";
  // Without a port there is nothing to read either.
  Destroy_KX133(o);
  o = Create_controller_KX133();
  ASSERT_EQ(call_slot<int32_t>(o, kSet_temperature, -20.0), 1);
  o->status = 0;
  EXPECT_TRUE(std::isnan(Measured()));
  EXPECT_EQ(o->status, kObjStatusFailure);
}

TEST_F(KX133Temperature, ARefusedSetPointReachesNeitherTheObjectNorTheHead) {
  for (double degrees : {-121.0, 41.0, std::nan("")}) {
    EXPECT_EQ(call_slot<int32_t>(o, kSet_temperature, degrees), 0) << degrees;
    EXPECT_EQ(o->status, kObjStatusInvalidValue);
  }
  EXPECT_TRUE(Register_lines().empty());
  EXPECT_DOUBLE_EQ(call_slot<double>(o, kGet_temperature_setpoint), -40.0);
}

}  // namespace

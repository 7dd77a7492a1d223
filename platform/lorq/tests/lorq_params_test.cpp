// libLorq32's parameters on the simulated Dasku heads: every id and
// attribute with the width of its answer, writes through to the
// controller and the head, the refusals, and the temperature lock of the
// controller settling in virtual time.
#include <cstring>

#include "core/controller_object.h"
#include "core/generic.h"
#include "lorq_fixture.h"
#include "sim/dasku_head.h"

namespace {

// Fills the answer buffer beforehand, so a byte the library should have left alone can be told
// from one it wrote.
constexpr uint8_t kUntouched = 0xAA;

// Attribute answers of one parameter on a fresh camera: the value (as its
// width reads it) and the width in bytes, for attributes 0 to 8.
struct Answer {
  // Held as 32 bits for both widths; the test widens a 2-byte answer with or without sign before
  // comparing.
  int32_t value;
  int width;
};
struct Param_case {
  // Becomes the end of the test's name, so it must be unique in the table and hold only letters,
  // digits and underscores, as GoogleTest requires.
  const char* name;
  int32_t type;
  uint32_t id;
  // The index is the attribute number, so the order matters: 0 is the current value, 2 the type, 3
  // and 4 the limits. Entry 7 is 2 for the parameters that the write tests set, and 1 for
  // temperature and pixel rate, which refuse a write.
  Answer answers[9];
};

// Type 28 (sensor 151, 1600 x 200; EM port 1, 5, 10 MHz, 5 MHz selected)
// and type 35 (sensor 135, 512 x 512; EM port 5, 10, 20 MHz, 20 MHz selected).
const Param_case kParams[] = {
    {"em_gain_28", 28, kLorqParamEmGain,
     {{1, 2}, {1, 4}, {kLorqTypeUns16, 2}, {1, 2}, {1000, 2}, {1, 2}, {1, 2}, {2, 2}, {1, 2}}},
    {"speed_index_28", 28, kLorqParamSpeedIndex,
     {{1, 2}, {3, 4}, {kLorqTypeUns16, 2}, {0, 2}, {2, 2}, {1, 2}, {1, 2}, {2, 2}, {1, 2}}},
    {"speed_index_35", 35, kLorqParamSpeedIndex,
     {{2, 2}, {3, 4}, {kLorqTypeUns16, 2}, {0, 2}, {2, 2}, {2, 2}, {1, 2}, {2, 2}, {1, 2}}},
    {"temperature_28", 28, kLorqParamTemperature,
     {{2000, 2}, {1, 4}, {kLorqTypeInt16, 2}, {-10250, 2}, {2500, 2}, {-6000, 2}, {50, 2}, {1, 2}, {1, 2}}},
    {"setpoint_28", 28, kLorqParamSetpoint,
     {{-6000, 2}, {1, 4}, {kLorqTypeInt16, 2}, {-10250, 2}, {2500, 2}, {-6000, 2}, {50, 2}, {2, 2}, {1, 2}}},
    {"shutter_28", 28, kLorqParamShutterMode,
     {{1, 2}, {3, 4}, {kLorqTypeEnum, 2}, {0, 2}, {2, 2}, {1, 2}, {1, 2}, {2, 2}, {1, 2}}},
    {"columns_28", 28, kLorqParamSensorColumns,
     {{1600, 2}, {1, 4}, {kLorqTypeUns16, 2}, {1, 2}, {30000, 2}, {1600, 2}, {1, 2}, {1, 2}, {1, 2}}},
    {"rows_28", 28, kLorqParamSensorRows,
     {{200, 2}, {1, 4}, {kLorqTypeUns16, 2}, {1, 2}, {30000, 2}, {200, 2}, {1, 2}, {1, 2}, {1, 2}}},
    {"columns_35", 35, kLorqParamSensorColumns,
     {{512, 2}, {1, 4}, {kLorqTypeUns16, 2}, {1, 2}, {30000, 2}, {512, 2}, {1, 2}, {1, 2}, {1, 2}}},
    {"exposure_28", 28, kLorqParamExposure,
     {{0, 4}, {1, 4}, {kLorqTypeUns32, 2}, {0, 4}, {33521664, 4}, {100, 4}, {1, 4}, {2, 2}, {1, 2}}},
    {"pixel_rate_28", 28, kLorqParamPixelRate,
     {{50, 2}, {3, 4}, {kLorqTypeUns16, 2}, {10, 2}, {100, 2}, {50, 2}, {1, 2}, {1, 2}, {1, 2}}},
    {"pixel_rate_35", 35, kLorqParamPixelRate,
     {{200, 2}, {3, 4}, {kLorqTypeUns16, 2}, {50, 2}, {200, 2}, {200, 2}, {1, 2}, {1, 2}, {1, 2}}},
};

// Adds the table to the common fixture, so every case gets its own installation and camera and
// sees values no other case has changed.
class LorqParams : public LorqTest, public testing::WithParamInterface<Param_case> {};

TEST_P(LorqParams, EachAttributeAnswersItsValueWithItsWidth) {
  const Param_case& c = GetParam();
  Install_dasku({c.type});
  const int16_t h = Open("dasku0");
  // Covers the whole valid range; -1 and 9, just outside it, are refused in
  // RefusalsLeaveTheirCodes.
  for (int16_t a = 0; a <= 8; ++a) {
    SCOPED_TRACE(a);
    uint8_t out[8];
    std::memset(out, kUntouched, sizeof out);
    ASSERT_EQ(Lorq_GetParam(h, c.id, a, out), 1) << Lorq_GetErrorCode();
    const Answer& want = c.answers[a];
    int32_t got = 0;
    if (want.width == 4) {
      std::memcpy(&got, out, 4);
    } else {
      int16_t s16;
      std::memcpy(&s16, out, 2);
      // Signed parameters need the sign kept: the two bytes of -6000 would read as 59536 unsigned.
      // Attributes 2, 7 and 8 are read as signed whatever the parameter's type, the rest as
      // unsigned.
      got = c.answers[2].value == kLorqTypeInt16 || a == 2 || a >= 7 ? s16 : static_cast<uint16_t>(s16);
    }
    EXPECT_EQ(got, want.value);
    // A 2-byte answer must leave bytes 2 to 7 as they were, a 4-byte answer bytes 4 to 7. A caller
    // may pass a variable of exactly the answer's width, so a longer write would damage its
    // neighbours.
    for (int i = want.width; i < 8; ++i) EXPECT_EQ(out[i], kUntouched) << "byte " << i << " past the width";
  }
}

INSTANTIATE_TEST_SUITE_P(Table, LorqParams, testing::ValuesIn(kParams),
                         [](const testing::TestParamInfo<Param_case>& i) { return std::string(i.param.name); });

// ---- Writes -------------------------------------------------------------------------------

class LorqWrites : public LorqTest {
 protected:
  void SetUp() override {
    // Must come first: it creates the host folder that receives "lorq.ini" and switches to the
    // virtual clock before any camera opens.
    LorqTest::SetUp();
    Install_dasku({28});
    h = Open("dasku0");
    void* object = nullptr;
    // The tests look at the controller directly through this object, to see whether a write got
    // past the library. If this fails, GoogleTest skips the test body, so the pointer is not used
    // while null.
    ASSERT_EQ(Lorq_GetCameraObject(h, &object), 1);
    o = static_cast<Controller_object*>(object);
  }
  template <typename T>
  T Get(uint32_t id, int16_t attribute = kLorqAttrCurrent) {
    // T must be as wide as the attribute's answer, for example uint32_t for the exposure; with a
    // narrower type the library would write past v. After a failed call the result is 0 and the
    // test is marked as failed.
    T v{};
    EXPECT_EQ(Lorq_GetParam(h, id, attribute, &v), 1) << Lorq_GetErrorCode();
    return v;
  }
  template <typename T>
  int16_t Set(uint32_t id, T v) {
    // Returns the library's result unchecked, because the tests also use it for writes that must
    // be refused. T has to match the parameter's width here too.
    return Lorq_SetParam(h, id, &v);
  }
  int16_t h = -1;
  Controller_object* o = nullptr;
};

TEST_F(LorqWrites, EmGainGoesToTheHeadAtOnce) {
  // Opening the camera may already have written this register, so the test looks for growth of the
  // log and not for a fixed count.
  const size_t before = Head()->port_writes(sim::kDaskuRegEmGainDac).size();
  ASSERT_EQ(Set<uint16_t>(kLorqParamEmGain, 100), 1) << Lorq_GetErrorCode();
  EXPECT_EQ(Get<uint16_t>(kLorqParamEmGain), 100);
  EXPECT_GT(Head()->port_writes(sim::kDaskuRegEmGainDac).size(), before) << "parameter 319 writes the DAC at once";
  int32_t requested = 0;
  // Asks the controller itself, so a gain that the library merely remembered would not pass.
  ASSERT_EQ(call_slot<int32_t>(o, kGetLongParam, int32_t{319}, &requested), 1);
  EXPECT_EQ(requested, 100);
  // The limit is 1000, so 1001 is the first value refused; the gain of 100 set before must survive
  // it.
  EXPECT_EQ(Set<uint16_t>(kLorqParamEmGain, 1001), 0) << "above the table's maximum";
  EXPECT_EQ(Lorq_GetErrorCode(), kLorqErrRefused);
  EXPECT_EQ(Get<uint16_t>(kLorqParamEmGain), 100);
}

// The EM gain set programs the camera, which needs the intrapixel code of
// the head's sensor at its default rate from the product's data file.
TEST_F(LorqTest, EmGainSetProgramsEverySensorTheCalibrationMeets) {
  struct Head_case {
    int32_t type;
    uint16_t chip;
  };
  const Head_case cases[] = {{28, 151}, {28, 136}, {28, 135}, {28, 156}, {35, 135}};
  for (const Head_case& c : cases) {
    SCOPED_TRACE(testing::Message() << "type " << c.type << " sensor " << c.chip);
    // Built by hand because Install_dasku takes head types alone, and here the sensor varies as
    // well. The camera entry carries the serial of its head as id.
    sim::InstallDescription d;
    sim::InstallDaskuHead head;
    head.type = c.type;
    head.chip = c.chip;
    d.dasku.push_back(head);
    d.cameras.push_back({.name = "dasku0", .type = c.type, .driver = "zygige", .id = head.serial});
    Install(d);
    const int16_t h = Open("dasku0");
    void* object = nullptr;
    ASSERT_EQ(Lorq_GetCameraObject(h, &object), 1);
    const size_t before = Head()->port_writes(sim::kDaskuRegEmGainDac).size();
    uint16_t gain = 100;
    EXPECT_EQ(Lorq_SetParam(h, kLorqParamEmGain, &gain), 1) << "error " << Lorq_GetErrorCode();
    // The successful return alone would not show that programming took place; the status bit and
    // the new DAC writes do.
    EXPECT_NE(static_cast<Controller_object*>(object)->status & kObjStatusProgrammed, 0u);
    EXPECT_GT(Head()->port_writes(sim::kDaskuRegEmGainDac).size(), before);
    // The library closes before its simulated heads go away, in the same order as in TearDown.
    Lorq_CloseLibrary();
    // Assigning a new installation would build it before the old one is destroyed; the reset keeps
    // two from existing at once.
    install_.reset();
  }
}

TEST_F(LorqWrites, SpeedIndexPicksTheRateOfTheEmPortList) {
  struct Step {
    uint16_t index;
    uint16_t rate;  // 100 kHz units
  };
  // The camera starts at index 1, so going 0, 2, 1 makes every step a real change. The list of 1,
  // 5 and 10 MHz gives 10, 50 and 100 in these units.
  for (const Step& s : {Step{0, 10}, Step{2, 100}, Step{1, 50}}) {
    SCOPED_TRACE(s.index);
    ASSERT_EQ(Set<uint16_t>(kLorqParamSpeedIndex, s.index), 1) << Lorq_GetErrorCode();
    EXPECT_EQ(Get<uint16_t>(kLorqParamSpeedIndex), s.index);
    EXPECT_EQ(Get<uint16_t>(kLorqParamPixelRate), s.rate);
  }
  // Three rates have the indices 0 to 2, so 3 is the first past the end. The index must stay at 1,
  // where the loop left it.
  EXPECT_EQ(Set<uint16_t>(kLorqParamSpeedIndex, 3), 0);
  EXPECT_EQ(Lorq_GetErrorCode(), kLorqErrRefused);
  EXPECT_EQ(Get<uint16_t>(kLorqParamSpeedIndex), 1);
}

TEST_F(LorqWrites, SetPointReachesTheController) {
  // The library counts in hundredths of a degree and the controller in degrees: -5000 becomes
  // -50.0.
  ASSERT_EQ(Set<int16_t>(kLorqParamSetpoint, -5000), 1) << Lorq_GetErrorCode();
  EXPECT_EQ(Get<int16_t>(kLorqParamSetpoint), -5000);
  EXPECT_DOUBLE_EQ(call_slot<double>(o, kGet_temperature_setpoint), -50.0);
  // 3000 would be 30 degrees; the limit is 2500.
  EXPECT_EQ(Set<int16_t>(kLorqParamSetpoint, 3000), 0) << "above the set point's maximum";
  EXPECT_EQ(Get<int16_t>(kLorqParamSetpoint), -5000);
}

TEST_F(LorqWrites, ShutterModeAndExposureAreKept) {
  ASSERT_EQ(Set<uint16_t>(kLorqParamShutterMode, kLorqShutterDisabled), 1);
  EXPECT_EQ(Get<uint16_t>(kLorqParamShutterMode), kLorqShutterDisabled);
  EXPECT_EQ(Set<uint16_t>(kLorqParamShutterMode, 3), 0);
  EXPECT_EQ(Lorq_GetErrorCode(), kLorqErrRefused);
  ASSERT_EQ(Set<uint32_t>(kLorqParamExposure, 250), 1);
  EXPECT_EQ(Get<uint32_t>(kLorqParamExposure), 250u);
  // The start of a sequence computes its deadline from this field: at 250 ms, two frames get 500 +
  // 60000 = 60500 ms.
  EXPECT_EQ(o->exposure_ms, 250);
  EXPECT_EQ(Set<uint32_t>(kLorqParamExposure, 40000000), 0) << "above the maximum";
  EXPECT_EQ(Get<uint32_t>(kLorqParamExposure), 250u);
}

TEST_F(LorqWrites, RefusalsLeaveTheirCodes) {
  struct Call {
    const char* name;
    int16_t (*fn)(int16_t);
    int16_t error;
  };
  // Static, because a lambda that converts to a function pointer cannot capture a local variable
  // but may use a static one.
  static uint32_t value;
  const Call calls[] = {
      {"unknown id", [](int16_t x) { return Lorq_GetParam(x, 0x12345678, 0, &value); }, kLorqErrBadParam},
      {"attribute 9", [](int16_t x) { return Lorq_GetParam(x, kLorqParamEmGain, 9, &value); }, kLorqErrBadAttribute},
      {"attribute -1", [](int16_t x) { return Lorq_GetParam(x, kLorqParamEmGain, -1, &value); }, kLorqErrBadAttribute},
      {"null value", [](int16_t x) { return Lorq_GetParam(x, kLorqParamEmGain, 0, nullptr); }, kLorqErrNullPointer},
      {"closed handle", [](int16_t) { return Lorq_GetParam(5, kLorqParamEmGain, 0, &value); }, kLorqErrBadHandle},
      {"set read-only", [](int16_t x) { return Lorq_SetParam(x, kLorqParamTemperature, &value); }, kLorqErrReadOnly},
      {"set rate", [](int16_t x) { return Lorq_SetParam(x, kLorqParamPixelRate, &value); }, kLorqErrReadOnly},
      {"set unknown", [](int16_t x) { return Lorq_SetParam(x, 0x12345678, &value); }, kLorqErrBadParam},
      {"set null", [](int16_t x) { return Lorq_SetParam(x, kLorqParamEmGain, nullptr); }, kLorqErrNullPointer},
  };
  for (const Call& c : calls) {
    SCOPED_TRACE(c.name);
    // Neighbouring rows can expect the same code, so the cell is emptied to keep an earlier row's
    // code from passing for this one.
    Lorq_SetErrorCode(0);
    EXPECT_EQ(c.fn(h), 0);
    EXPECT_EQ(Lorq_GetErrorCode(), c.error);
  }
}

// ---- The temperature lock ---------------------------------------------------------------------

TEST_F(LorqWrites, TemperatureLocksInVirtualTime) {
  Parameter_info info{};
  // Every call asks the controller again and overwrites info, so the loop below sees the lock
  // change as the clock moves on.
  auto locked = [&] {
    EXPECT_NE(call_slot<int32_t>(o, kIsAvail, int32_t{301}, &info), 0);
    return info.current;
  };
  EXPECT_EQ(locked(), 0.0) << "right after the open the sensor is still warm";
  EXPECT_GT(Get<int16_t>(kLorqParamTemperature), -6000);
  uint32_t waited = 0;
  // The time is virtual, so the wait costs no real minute. The limit ends the loop if the lock
  // never comes, and the checks after it then fail.
  while (locked() == 0.0 && waited < 60000) {
    os::advance_clock(100);
    waited += 100;
  }
  EXPECT_EQ(locked(), 1.0);
  // More than ten steps of 100 ms: the lock has to follow from cooling over time and not appear
  // with the first steps.
  EXPECT_GT(waited, 1000u);
  EXPECT_LT(waited, 60000u);
  // Within one degree of the default set point of -60 degrees.
  EXPECT_NEAR(Get<int16_t>(kLorqParamTemperature), -6000, 100);
}

}  // namespace

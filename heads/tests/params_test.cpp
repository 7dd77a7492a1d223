// The parameter table of the camera-head base and the family dispatch over
// it: descriptions, items, sets with their checks and update marks, and the
// sensor setter.
#include <cmath>

#include "head_fixture.h"

namespace {

// Set, Get, Describe and Items go through the object's slots and so reach the family routines on a
// family type. Tests that call a routine ending in _Common bypass that dispatch on purpose.
class HeadParamsTest : public HeadTest {
 protected:
  // Must be spelled out, because the constructor below suppresses the implicit one and TEST_F
  // needs a fixture it can build without arguments.
  HeadParamsTest() = default;
  explicit HeadParamsTest(sim::HeadProfile p) : HeadTest(std::move(p)) {}
  int32_t Set(int32_t code, int32_t value) { return Call<int32_t>(kSet_long_parameter, code, value); }
  int32_t Get(int32_t code) {
    // An unlikely start value, so that a getter which answers 1 without storing anything shows up
    // in the comparison.
    int32_t v = -12345;
    EXPECT_EQ(Call<int32_t>(kGet_long_parameter, code, &v), 1) << code;
    return v;
  }
  bool Describe(int32_t code, Parameter_info* info) { return Call<int32_t>(kGet_parameter_info, code, info) != 0; }
  std::vector<int32_t> Items(int32_t code) {
    std::vector<int32_t> items;
    int32_t v = 0;
    // The index grows until the slot answers 0, so a code without items gives an empty list at
    // index 0.
    for (int32_t i = 0; Call<int32_t>(kGet_enum_item, code, i, &v) != 0; ++i) items.push_back(v);
    return items;
  }
};

struct Describe_case {
  int32_t code;
  Parameter_info info;
};
// Row 526 is row 139 in hundredths of a degree: -102.5 becomes -10250, 25.0 becomes 2500 and the
// step 0.5 becomes 50. For 66, 99, 122 and 155 the count equals the number of items the next test
// lists.
const Describe_case kDescriptions[] = {
    {41, {1, 2, 0, 16777215, 0, 1, 1, 2}},
    {166, {1, 2, 0, 16777215, 0, 1, 1, 2}},
    {66, {8, 9, 0, 8, 8, 12, 1, 2}},
    {85, {2, 9, 0, 2, 2, 0, 0, 2}},
    {95, {2, 9, 0, 2, 13, 0, 0, 2}},
    {96, {1, 9, 0, 1, 8, 8, 0, 1}},
    {99, {2, 9, 0, 2, 24, 24, 0, 2}},
    {104, {1, 10, 0, 0, 0, 0, 0, 3}},
    {106, {2, 9, 0, 2, 3, 3, 0, 2}},
    {122, {4, 9, 0, 4, 1, 1, 0, 2}},
    {139, {1, 4, -102.5, 25.0, -70.0, -70.0, 0.5, 2}},
    {155, {6, 9, 0, 6, 3, 0, 0, 2}},
    {194, {1, 1, 0, 127, 0, 8, 1, 2}},
    {333, {1, 4, -102.96875, 25.0, -70.0, -70.0, 0.5, 1}},
    {343, {3, 9, 0, 0, 3, 3, 0, 2}},
    {526, {1, 1, -10250, 2500, -7000, -7000, 50, 2}},
    {548, {1, 11, 0, 0, 0, 0, 0, 2}},
};

TEST_F(HeadParamsTest, DescriptionsFollowTheTable) {
  Open();
  for (const Describe_case& c : kDescriptions) {
    Parameter_info i{};
    // Stops at a refused description, whose fields would otherwise be compared while still zero.
    ASSERT_TRUE(Describe(c.code, &i)) << c.code;
    EXPECT_EQ(i.count, c.info.count) << c.code;
    EXPECT_EQ(i.value_type, c.info.value_type) << c.code;
    EXPECT_DOUBLE_EQ(i.minimum, c.info.minimum) << c.code;
    EXPECT_DOUBLE_EQ(i.maximum, c.info.maximum) << c.code;
    EXPECT_DOUBLE_EQ(i.default_value, c.info.default_value) << c.code;
    EXPECT_DOUBLE_EQ(i.current, c.info.current) << c.code;
    EXPECT_DOUBLE_EQ(i.increment, c.info.increment) << c.code;
    EXPECT_EQ(i.access, c.info.access) << c.code;
  }
  Parameter_info i{};
  for (int32_t code : {13, 15, 88, 234, 272, 339, 344, 356, 62, 999}) EXPECT_FALSE(Describe(code, &i)) << code;
  // The trigger switches are offered only outside the plain trigger modes.
  EXPECT_FALSE(Describe(119, &i));
  // Set directly in the object, so the description is seen to follow this field without any
  // programming in between.
  o->acqmode_next = 3;
  EXPECT_TRUE(Describe(119, &i));
  EXPECT_TRUE(Describe(540, &i));
  // Parameter 179's description adds the extra readout time; its getter does not.
  set_double_word(o, kWReadoutTime, 12.5);
  // The described value is 12.5 + 0.25 = 12.75, while the getter below answers the bare 12.5.
  P()->readout_time_extra = 0.25;
  ASSERT_TRUE(Describe(179, &i));
  EXPECT_DOUBLE_EQ(i.current, 12.75);
  double d = 0;
  EXPECT_EQ(Call<int32_t>(kGet_double_parameter, int32_t{179}, &d), 1);
  EXPECT_DOUBLE_EQ(d, 12.5);
}

// The vectors are compared in order, so moving an item within its list breaks this test even if
// the set of items stays the same.
TEST_F(HeadParamsTest, EnumeratedCodesListTheirItems) {
  Create(27);
  EXPECT_EQ(Items(66), (std::vector<int32_t>{12, 10, 8, 9, 1, 11, 13, 7}));
  EXPECT_EQ(Items(95), (std::vector<int32_t>{11, 12, 13}));
  EXPECT_EQ(Items(155), (std::vector<int32_t>{7, 1, 2, 3, 4, 5}));
  EXPECT_EQ(Items(99), (std::vector<int32_t>{24, 15}));
  EXPECT_EQ(Items(122), (std::vector<int32_t>{1, 3, 28, 27}));
  // In this mode 122 offers other triggers; 28 is the one value found in both lists.
  o->sensorMode = 3;
  EXPECT_EQ(Items(122), (std::vector<int32_t>{20, 21, 22, 28}));
  // Spectra-kinetics describes default 20 but lists the items of the other modes.
  o->sensorMode = 9;
  Parameter_info i{};
  ASSERT_TRUE(Describe(122, &i));
  EXPECT_EQ(i.default_value, 20);
  EXPECT_EQ(Items(122), (std::vector<int32_t>{1, 3, 28, 27}));
  EXPECT_TRUE(Items(999).empty());
}

// The result is not a plain yes or no: a unit out of range answers 2, while the other refusals in
// the table answer 0.
struct Set_case {
  const char* what;
  int32_t code, value, result;
  uint32_t readout_marks, hw_marks;
};

// All rows run on one object and build on each other, so their order matters. "Trigger 27 again"
// marks nothing because the row before it already set 27.
TEST_F(HeadParamsTest, SetsCheckTheirValueAndMarkTheirUpdates) {
  Open();
  // The row count bounds parameter 126, whose row tries 101, one more than the 100 rows.
  o->sensor_rows = 100;
  // Makes the first set of 60 a set to the present value, which must succeed without a mark.
  o->param60 = 50;
  const Set_case cases[] = {
      {"trigger 20 outside kinetics", 122, 20, 0, 0, 0},
      {"trigger 27", 122, 27, 1, kRoTimingMode, 0},
      {"trigger 27 again", 122, 27, 1, 0, 0},
      {"60 unchanged", 60, 50, 1, 0, 0},
      {"60 changed", 60, 5, 1, kRoRoi, 0x300},
      {"60 zero", 60, 0, 0, 0, 0},
      {"61 changed", 61, 7, 1, kRoRoi, 0x300},
      {"unit out of range", 343, 4, 2, 0, 0},
      {"unit", 343, 1, 1, 0, kHwShutterComp},
      {"compensation", 194, 10, 1, 0, kHwShutterComp},
      {"compensation too long", 520, 128, 0, 0, 0},
      {"300 out of range", 300, 3, 0, 0, 0},
      {"300", 300, 1, 1, kRoTimingMode, 0},
      {"351 off", 351, 0, 1, kRoRoi, 0x5300},
      {"125 not 0", 125, 1, 0, 0, 0},
      {"106", 106, 2, 1, kRoTimingMode, 0},
      {"106 refused", 106, 4, 0, 0, 0},
      {"330", 330, 5, 1, kRoRoi, 0},
      {"352", 352, 1, 1, kRoTimingMode, 0},
      {"354", 354, 9, 1, kRoRoi, 0},
      {"frame count too large", 166, 16777216, 0, 0, 0},
      {"frame count", 41, 16777215, 1, kRoFrameCount, 0},
      {"126 kinetics rows", 126, 101, 0, 0, 0},
      {"unknown", 999, 1, 0, 0, 0},
  };
  for (const Set_case& c : cases) {
    // Cleared before each row so that the exact comparison below sees the marks of this one call;
    // a refused or unchanged value must leave both at 0.
    o->Readout_update_mask = o->Hw_update_mask = 0;
    EXPECT_EQ(Set_long_parameter_Common(o, c.code, c.value), c.result) << c.what;
    EXPECT_EQ(o->Readout_update_mask, c.readout_marks) << c.what;
    EXPECT_EQ(o->Hw_update_mask, c.hw_marks) << c.what;
  }
  EXPECT_EQ(o->acqmode, 3);
  EXPECT_EQ(P()->base_default308, 2);
  EXPECT_EQ(get_private_byte(o, 238), 1);
  // This value came in through code 41, so 41 and 166 share the field. The refused 16777216 is 2
  // to the power of 24, one above the largest count.
  EXPECT_EQ(o->frame_count166, 16777215);
}

// The reverse of the rule outside kinetics: 20 is accepted here and the plain trigger 1 is
// refused. The accepted trigger also decides acqmode, 20 giving 1 and 22 giving 3.
TEST_F(HeadParamsTest, KineticsTakesItsTriggerModes) {
  Create(27);
  o->sensorMode = 3;
  EXPECT_EQ(Set_long_parameter_Common(o, 122, 20), 1);
  EXPECT_EQ(o->acqmode, 1);
  EXPECT_EQ(Set_long_parameter_Common(o, 122, 22), 1);
  EXPECT_EQ(o->acqmode, 3);
  EXPECT_EQ(Set_long_parameter_Common(o, 122, 1), 0);
}

TEST_F(HeadParamsTest, GeometryIsSettableOnlyWithCustomGeometry) {
  Create(32);
  ASSERT_EQ(Set_sensor_type_Common(o, 98), 1);  // 100 x 1340
  Parameter_info i{};
  ASSERT_TRUE(Describe(57, &i));
  EXPECT_EQ(i.access, 1);
  EXPECT_EQ(i.default_value, 100);
  // While parameter 87 is 0 the description shows access 1 and the set is refused. Setting 87 to 1
  // turns the access to 2, and the same set succeeds.
  EXPECT_EQ(Set_long_parameter_Common(o, 57, 60), 0);
  EXPECT_EQ(Set_long_parameter_Common(o, 87, 1), 1);
  ASSERT_TRUE(Describe(57, &i));
  EXPECT_EQ(i.access, 2);
  EXPECT_EQ(Set_long_parameter_Common(o, 57, 60), 1);
  EXPECT_EQ(Set_long_parameter_Common(o, 53, 2), 1);
  // A negative size is refused and must leave the 60 set before it.
  EXPECT_EQ(Set_long_parameter_Common(o, 57, -1), 0);
  EXPECT_EQ(o->sensor_rows, 60);
  EXPECT_EQ(o->col_predummy, 2);
  // Leaving custom geometry brings back the values of the chip: the rows go from 60 to 100 and
  // col_predummy from 2 to 12.
  EXPECT_EQ(Set_long_parameter_Common(o, 87, 0), 1);
  EXPECT_EQ(o->sensor_rows, 100);
  EXPECT_EQ(o->col_predummy, 12);
  // Custom again: the custom copy comes back.
  EXPECT_EQ(Set_long_parameter_Common(o, 87, 1), 1);
  EXPECT_EQ(o->sensor_rows, 60);
}

TEST_F(HeadParamsTest, TemperatureParametersGoThroughTheTemperatureSlots) {
  Open();
  EXPECT_EQ(Set_long_parameter_Common(o, 526, -7000), 1);
  EXPECT_DOUBLE_EQ(P()->temp_setpoint, -70.0);
  // The register counts down from 25 degrees in steps of 0.03125: (25 - -70) / 0.03125 = 3040.
  EXPECT_EQ(Writes(), (Lines{W(72, 3040)}));
  // -103.0 degrees lies below the minimum of -102.5. The answer is 2 rather than 0, and the next
  // line shows the old set point still in place.
  EXPECT_EQ(Set_long_parameter_Common(o, 526, -10300), 2);
  EXPECT_EQ(Get(526), -7000);
  head->registers().script(74, {0, 1000, 1000, 1000, 1000, 1000});
  // On the scale of the set point, raw 1000 is 25 - 1000 x 0.03125 = -6.25 degrees, and the getter
  // answers -600, without the quarter degree. The leading 0 of the script does not shift the
  // result.
  EXPECT_EQ(Get(525), -600);
  double d = 0;
  head->registers().script(72, {3040});
  EXPECT_EQ(Call<int32_t>(kGet_double_parameter, int32_t{139}, &d), 1);
  EXPECT_DOUBLE_EQ(d, -70.0);
}

TEST_F(HeadParamsTest, BncSelectionAndInvertAreWrittenAtOnce) {
  Open();
  EXPECT_EQ(Set_long_parameter_Common(o, 66, 9), 1);
  EXPECT_EQ(Set_long_parameter_Common(o, 548, 5), 1);
  EXPECT_EQ(Set_long_parameter_Common(o, 66, 2), 0);
  // Inverting adds 0x10 to the present selection, 3 | 0x10 = 0x13, so the second write repeats the
  // first one's source. The refused 2 writes nothing.
  EXPECT_EQ(Writes(), (Lines{W(46, 3), W(46, 0x13)}));
  // Any nonzero value counts as on: 5 was set and 1 is read back.
  EXPECT_EQ(Get(548), 1);
}

TEST_F(HeadParamsTest, ExposureParameterSetsSecondsAndKeepsTheOldUnitOnARefusal) {
  Create(27);
  ASSERT_EQ(Call<int32_t>(kSet_exposuretime, 100.0), 1);  // 100 ms
  EXPECT_EQ(Set_double_parameter_Common(o, 127, 2.5), 1);
  EXPECT_EQ(o->expoTUnit, 3);
  EXPECT_DOUBLE_EQ(o->exposuretime_setting, 2.5);
  // The set in seconds left the unit at 3. Without going back to 2, the next 100.0 would mean 100
  // s.
  Call<int32_t>(kSet_expoTUnit, int32_t{2});
  ASSERT_EQ(Call<int32_t>(kSet_exposuretime, 100.0), 1);
  // 50000 s lies beyond the range: the result stays 1 and 100 ms stays 100 ms.
  EXPECT_EQ(Set_double_parameter_Common(o, 127, 50000.0), 1);
  // The unit has to return together with the setting; a kept 100.0 under unit 3 would turn 100 ms
  // into 100 s.
  EXPECT_EQ(o->expoTUnit, 2);
  EXPECT_DOUBLE_EQ(o->exposuretime_setting, 100.0);
  EXPECT_EQ(o->exposure_ms, 100);
}

TEST_F(HeadParamsTest, FamilyDispatchAsksItsHooksFirstAndMarksCscUpdates) {
  Use_plain_family(33, 0x3800, 95);
  Create(33);
  auto* csc = static_cast<uint32_t*>(P()->csc_record);
  *csc = 0;
  // A base code set through the family slot still calls the CSC mark hook.
  o->speed_mask = 0x1000;  // 5 MHz only
  EXPECT_EQ(Set(95, 13), 1);
  // 3 is the full mask, so one changed parameter marks the whole CSC record and not a part of it.
  EXPECT_EQ(*csc, 3u);
  *csc = 0;
  EXPECT_EQ(Set(300, 1), 1);
  EXPECT_EQ(*csc, 0u) << "300 is no CSC parameter";
  // A hook answer other than 4 ends the dispatch.
  P()->set_lparm = [](Controller_object*, int32_t code, int32_t) { return code == 300 ? 0 : 4; };
  EXPECT_EQ(Set(300, 2), 0);
  // Byte 244 still holds the 1 of the earlier set and not the refused 2, so the base routine was
  // never reached after the hook's answer.
  EXPECT_EQ(get_private_byte(o, 244), 1);
  // Read-only and undescribed codes are refused before any hook.
  EXPECT_EQ(Set(96, 8), 0);
  // The hook installed above answers 4 for both codes, so these refusals cannot come from it.
  EXPECT_EQ(Set(15, 8), 0);
  // 272 has no description but is settable.
  EXPECT_EQ(Set(272, 7), 1);
  EXPECT_EQ(get_private_byte(o, 1228), 7);
  // The diagnostic codes go to the diagnostics.
  EXPECT_EQ(Set(180, 70), 1);
  EXPECT_EQ(Set(182, 9), 1);
  EXPECT_EQ(Get(180), 70);
  EXPECT_EQ(Get(182), 9);
  EXPECT_EQ(o->Diag_argument_cells[1], 9);
}

// Uses a head profile with chip 98 for the tests that open a type 32 object; the base takes the
// profile in its constructor.
class HeadParamsFamilyTest : public HeadParamsTest {
 protected:
  HeadParamsFamilyTest() : HeadParamsTest(Profile_with(0x3000, 98)) {}
};

TEST_F(HeadParamsFamilyTest, ADoubleSetOfAnUndescribedOrReadOnlyCodeIsRefused) {
  Open(32);
  // Kept for comparison, so that a set of the undescribed 62 is also seen to leave the chip times
  // alone.
  const double chip_time = o->chip_times[0];
  EXPECT_EQ(Call<int32_t>(kSet_double_parameter, int32_t{62}, 1.5), 0) << "not described";
  EXPECT_EQ(Call<int32_t>(kSet_double_parameter, int32_t{333}, 1.5), 0) << "read only";
  EXPECT_DOUBLE_EQ(o->chip_times[0], chip_time);
  // 139 is described with access 2 and -50.0 lies within its range, so the same slot lets this one
  // through.
  EXPECT_EQ(Call<int32_t>(kSet_double_parameter, int32_t{139}, -50.0), 1);
  EXPECT_DOUBLE_EQ(P()->temp_setpoint, -50.0);
}

TEST_F(HeadParamsTest, TheSensorSetterCopiesTheGeometryAndMarksTheReadout) {
  Create(32);
  EXPECT_EQ(Set_sensor_type_Common(o, 151), 0) << "a Dasku chip is not a Gulta chip";
  EXPECT_EQ(o->status, kObjStatusInvalidValue);
  // The refused chip and the construction may have left marks, and the checks below expect exact
  // masks.
  o->Readout_update_mask = o->Hw_update_mask = 0;
  ASSERT_EQ(Set_sensor_type_Common(o, 98), 1);
  EXPECT_EQ(o->sensorMode, 1);
  EXPECT_EQ(o->param98, 100) << "no vertical divisor: every row";
  EXPECT_EQ(o->param60, 100);
  EXPECT_EQ(o->param61, 1);
  EXPECT_EQ(o->cleanscans, 1);
  // The serial length is the active columns plus the dummy pixels on both sides, 1360 in all, and
  // private word 69 must carry the same number.
  EXPECT_EQ(o->serial_length, 1340 + 12 + 8);
  EXPECT_EQ(get_private_word(o, 69), 1360);
  EXPECT_EQ(get_private_word(o, 71), 190);
  EXPECT_EQ(get_private_word(o, 313), 100);
  EXPECT_EQ(get_private_word(o, 317), 1340);
  EXPECT_EQ(o->Readout_update_mask, kRoRoi);
  EXPECT_EQ(o->Hw_update_mask, 0xF04u);
  // The same chip again only marks.
  o->Readout_update_mask = o->Hw_update_mask = 0;
  // A value the setter would not choose itself. If it survives the repeated set, the geometry was
  // not copied again.
  o->param98 = 3;
  ASSERT_EQ(Set_sensor_type_Common(o, 98), 1);
  EXPECT_EQ(o->param98, 3);
  EXPECT_EQ(o->Hw_update_mask, 0xF04u);
  // A vertical divisor divides the rows.
  set_half(o, kBVDivisor, 4);
  // A different chip is needed here, because setting 98 once more would skip the division. The
  // result is 100 rows / 4 = 25.
  ASSERT_EQ(Set_sensor_type_Common(o, 145), 1);
  EXPECT_EQ(o->param98, 25);
}

}  // namespace

// The Tessmar parameters through the generic dispatchers (slots 8, 9, 12,
// 13, 21, 23): what the hooks answer, and the codes they leave to the
// generic code (a hook's 0 reaches it).
#include <cmath>
#include <vector>

#include "tessmar_fixture.h"

namespace {

class TessmarParams : public TessmarTest {
 protected:
  int32_t Set(int32_t code, int32_t v) { return call_slot<int32_t>(o, kSetLongParam, code, v); }
  // -12345 is none of the expected answers, so a slot that returns 1 without storing a value fails
  // the comparison.
  int32_t Get(int32_t code) {
    int32_t v = -12345;
    EXPECT_EQ(call_slot<int32_t>(o, kGetLongParam, code, &v), 1) << code;
    return v;
  }
  // expect is 0 for a parameter that is not described at the moment; the returned block then has
  // no values worth checking.
  Parameter_info Info(int32_t code, int32_t expect = 1) {
    Parameter_info i{};
    EXPECT_EQ(call_slot<int32_t>(o, kIsAvail, code, &i), expect) << code;
    return i;
  }
};

TEST_F(TessmarParams, LongParametersSetAndReadBack) {
  // A result of 1 does not prove that the value was stored: 95 with 12 still reads 11, 98 with
  // 5000 reads 1024 and 543 with 9 reads 2. The rows that answer 2 mark nothing, such as 526 with
  // 9000, above its maximum of 4300. Readout bit 4 and hardware bit 0x200 stand for the readout
  // and clean programs: 60 and 61 change both, 126 and 300 only the first, 98 and 536 only the
  // second.
  struct Case {
    int32_t code, value, result, read_back;
    uint32_t readout, hw;  // marked
  } const cases[] = {
      {41, 5, 1, 5, 0, 0},         {166, 7, 1, 7, 0, 0},       {60, 4, 1, 4, 0x4, 0x200},
      {60, 2, 1, 2, 0, 0},         {61, 70, 1, 70, 0x4, 0x200}, {66, 1, 1, 1, 0, 0},
      {66, 0, 0, 0, 0, 0},         {66, 2, 0, 0, 0, 0},        {94, 2, 1, 2, 0x2000, 0},
      {220, 3, 1, 3, 0x2000, 0},   {512, 1, 1, 1, 0x2000, 0},  {95, 10, 1, 10, 0, 0x1000},
      {96, 9, 1, 9, 0, 0x1000},    {95, 12, 1, 11, 0, 0},      {98, 100, 1, 100, 0, 0x200},
      {98, 5000, 1, 1024, 0, 0},   {106, 2, 1, 2, 0x2, 0},     {122, 3, 1, 3, 0x2, 0},
      {119, 1, 1, 1, 0x2, 0},      {121, 1, 1, 1, 0x2, 0},     {540, 1, 1, 1, 0x2, 0},
      {126, 5, 1, 5, 0x4, 0},      {194, 3, 1, 3, 0, 0x20},    {194, 0, 2, 0, 0, 0},
      {519, -1, 2, 0, 0, 0},       {258, 0, 1, 0, 0, 0},       {269, 3, 1, 3, 0, 0},
      {272, 9, 1, 9, 0, 0},        {273, 1, 1, 1, 0, 0},       {300, 1, 1, 1, 0x4, 0},
      {300, 2, 1, 2, 0, 0},        {330, 0, 1, 0, 0x4, 0},     {526, -2000, 1, -2000, 0, 0},
      {526, 9000, 2, 0, 0, 0},     {536, 7, 1, 7, 0, 0x200},   {543, 9, 1, 2, 0, 0},
      {262, 5, 1, 5, 0, 0},  // a generic stored word: the hook's 0 reaches the generic code
  };
  for (const Case& c : cases) {
    Open();
    o->Readout_update_mask = o->Hw_update_mask = 0;
    EXPECT_EQ(Set(c.code, c.value), c.result) << c.code << " " << c.value;
    EXPECT_EQ(Get(c.code), c.read_back) << c.code << " " << c.value;
    // The masks are checked after the read, so reading a parameter must not mark anything either.
    EXPECT_EQ(o->Readout_update_mask, c.readout) << c.code << " " << c.value;
    EXPECT_EQ(o->Hw_update_mask, c.hw) << c.code << " " << c.value;
    call_slot<int32_t>(o, kDestroy);
    o = nullptr;
  }
}

TEST_F(TessmarParams, ParametersThatWriteAtOnce) {
  Open();
  EXPECT_EQ(Set(41, 9), 1);
  EXPECT_EQ(Last_written(240), 9u);
  // Register 240 already has the count, so nothing stays pending for it.
  EXPECT_EQ(o->Readout_update_mask & 0x8u, 0u);
  EXPECT_EQ(Set(41, 0xFFFF), 0) << "slot 248 refuses";
  // Switching 66 on drops bit 4 of register 192 (7 becomes 3) and switching it off restores it.
  // Clearing it is accepted here because it was on; a fresh object refuses the same call.
  EXPECT_EQ(Set(66, 1), 1);
  EXPECT_EQ(Last_written(192), 3u);
  EXPECT_EQ(Set(66, 0), 1);
  EXPECT_EQ(Last_written(192), 7u);
  Log().clear();
  // Parameter 280 is answered by one read of register 1232. It has nothing to do with register
  // 280, which takes the set point.
  EXPECT_EQ(Set(280, 0), 1);
  ASSERT_EQ(Reads().size(), 1u);
  EXPECT_EQ(Reads()[0].first, 1232u);
  // Hundredths of a degree go out as tenths: -1550 is -15.5 degrees, so -155, or 0xFF65 in 16
  // bits.
  EXPECT_EQ(Set(526, -1550), 1);
  EXPECT_EQ(Last_written(280), static_cast<uint32_t>(-155 & 0xFFFF));
  // The geometry words only while the geometry override is on.
  EXPECT_EQ(Set(53, 3), 0);
  EXPECT_EQ(Set(57, 100), 0);
  // The override is a plain field of the object; once it is on, the same call that was refused
  // above is taken.
  o->custom_geometry = 1;
  EXPECT_EQ(Set(53, 3), 1);
  EXPECT_EQ(Get(53), 3);
  EXPECT_EQ(Set(58, 1000), 1);
  EXPECT_EQ(o->sensor_rows, 1000);
  EXPECT_EQ(Set(89, 0), 1);
  EXPECT_EQ(o->controller_version, 0);
  EXPECT_EQ(Set(89, 2), 0);
  o->readout_scheme = 4;
  EXPECT_EQ(Set(258, 1), 1);
  EXPECT_EQ(Get(258), 4) << "only 0 clears it";
  EXPECT_EQ(Get(334), 0);
  EXPECT_EQ(Get(301), 1) << "not locked";
}

TEST_F(TessmarParams, DoubleParameters) {
  Open();
  EXPECT_EQ(call_slot<int32_t>(o, kSetDoubleParam, int32_t{139}, -10.0), 1);
  double v = 0;
  ASSERT_EQ(call_slot<int32_t>(o, kGetDoubleParam, int32_t{139}, &v), 1);
  EXPECT_EQ(v, -10.0);
  // 100 is above the maximum of 43. The answer is 2, not 0, so a caller that tests only for
  // non-zero would take it for success.
  EXPECT_EQ(call_slot<int32_t>(o, kSetDoubleParam, int32_t{139}, 100.0), 2);
  EXPECT_EQ(call_slot<int32_t>(o, kSetDoubleParam, int32_t{335}, 12.34), 1);
  // 12.34 is cut to 123 tenths, so the value read back is 12.3. Tenths have no exact binary form,
  // hence the tolerance.
  EXPECT_EQ(Last_written(tessmar_reg::kTemperatureB), 123u);
  ASSERT_EQ(call_slot<int32_t>(o, kGetDoubleParam, int32_t{335}, &v), 1);
  EXPECT_NEAR(v, 12.3, 1e-9);
  EXPECT_EQ(call_slot<int32_t>(o, kSetDoubleParam, int32_t{337}, -5.0), 1);
  // -5.0 is -50 tenths, which is 0xFFCE in 16 bits.
  EXPECT_EQ(Last_written(tessmar_reg::kTemperatureD), 0xFFCEu);
  ASSERT_EQ(call_slot<int32_t>(o, kGetDoubleParam, int32_t{337}, &v), 1);
  EXPECT_NEAR(v, -5.0, 1e-9);
  ASSERT_EQ(call_slot<int32_t>(o, kGetDoubleParam, int32_t{62}, &v), 1);
  EXPECT_EQ(v, 15.0) << "chip 16's cell width";
  o->shutter_compensation = 2.5;
  ASSERT_EQ(call_slot<int32_t>(o, kGetDoubleParam, int32_t{266}, &v), 1);
  EXPECT_EQ(v, 2.5);
  o->readout_time = 0.25;
  ASSERT_EQ(call_slot<int32_t>(o, kGetDoubleParam, int32_t{179}, &v), 1);
  EXPECT_EQ(v, 0.25);
}

TEST_F(TessmarParams, Descriptions) {
  Open();
  // Each row lists count, value type, minimum, maximum, default, current, increment and access.
  // For lists such as 94 the count must match the items EnumerationItems expects. 525 and 526
  // repeat the temperature range of 139 in hundredths (-8500 for -85, step 50 for 0.5) and differ
  // only in access.
  struct Case {
    int32_t code;
    Parameter_info info;
  } const cases[] = {
      {41, {1, 7, 0, 65535, 0, 1, 1, 2}},
      {60, {1, 1, 1, 2048, 2, 2, 1, 2}},
      {61, {1, 1, 1, 2048, 50, 50, 1, 2}},
      {66, {2, 9, 0, 2, 0, 0, 1, 2}},
      {86, {1, 9, 0, 0, 6, 6, 1, 1}},
      {93, {1, 9, 0, 1, 4, 4, 1, 1}},
      {94, {3, 9, 0, 3, 1, 0, 0, 2}},
      {95, {2, 9, 0, 2, 11, 11, 1, 2}},
      {98, {1, 1, 1, 1024, 1024, 1024, 1, 2}},
      {99, {2, 9, 0, 2, 23, 23, 1, 2}},
      {104, {1, 10, 0, 0, 0, 0, 0, 3}},
      {106, {2, 9, 0, 2, 3, 3, 1, 2}},
      {126, {1, 1, 0, 2048, 1, 1, 1, 2}},
      {129, {3, 9, 0, 0, 16, 16, 0, 2}},
      {139, {1, 4, -85, 43, -40, 0, 0.5, 2}},
      {155, {5, 9, 0, 0, 3, 3, 0, 2}},
      {194, {1, 6, 0, 21000, 0, 0, 1, 2}},
      {269, {1, 1, 3, 3, 3, 0, 1, 1}},
      {283, {1, 9, 0, 1, 11, 1, 1, 1}},
      {301, {1, 11, 0, 0, 0, 1, 0, 1}},
      {333, {1, 4, -85, 43, -40, 0, 0.5, 1}},
      {334, {3, 9, 0, 3, 0, 0, 1, 1}},
      {512, {1, 1, 1, 3, 1, 0, 1, 2}},
      {525, {1, 1, -8500, 4300, -4000, 0, 50, 1}},
      {526, {1, 1, -8500, 4300, -4000, 0, 50, 2}},
      {536, {1, 2, 1, 2048, 5, 0, 1, 2}},
      {543, {1, 9, 0, 0, 2, 2, 0, 2}},
  };
  for (const Case& c : cases) {
    const Parameter_info i = Info(c.code);
    EXPECT_EQ(i.count, c.info.count) << c.code;
    EXPECT_EQ(i.value_type, c.info.value_type) << c.code;
    EXPECT_EQ(i.minimum, c.info.minimum) << c.code;
    EXPECT_EQ(i.maximum, c.info.maximum) << c.code;
    EXPECT_EQ(i.default_value, c.info.default_value) << c.code;
    EXPECT_EQ(i.current, c.info.current) << c.code;
    EXPECT_EQ(i.increment, c.info.increment) << c.code;
    EXPECT_EQ(i.access, c.info.access) << c.code;
  }
  // Parameters 119, 121 and 540 are described in acquisition mode 3 only.
  for (int32_t code : {119, 121, 540}) Info(code, 0);
  // Before this call the three codes had to answer 0; the mode alone makes them available.
  ASSERT_EQ(call_slot<int32_t>(o, kSet_acqmode, int32_t{3}), 1);
  for (int32_t code : {119, 121, 540}) EXPECT_EQ(Info(code).value_type, 11);
  // Parameter 127 in seconds whatever the unit; 179 on the 1394 interface.
  ASSERT_EQ(call_slot<int32_t>(o, kSet_expoTUnit, int32_t{2}), 1);
  ASSERT_EQ(call_slot<int32_t>(o, kSet_exposuretime, 250.0), 1);
  EXPECT_DOUBLE_EQ(Info(127).current, 250.0);  // slot 102 gives the stored value as it was set
  EXPECT_EQ(o->expoTUnit, 2);
  EXPECT_EQ(Info(179).access, 1);
  // Only the field is changed, so the 1394 port stays attached; 23 is put back before the sensor
  // is set.
  o->interface_type = 15;
  Info(179, 0);
  // Sensor 132's default of parameter 61.
  o->interface_type = 23;
  ASSERT_EQ(call_slot<int32_t>(o, kSet_sensor_type, int32_t{132}), 1);
  EXPECT_EQ(Info(61).default_value, 500.0);
  // A code the hook does not describe goes to the generic table.
  EXPECT_EQ(Info(262).default_value, 4.0);
}

TEST_F(TessmarParams, EnumerationItems) {
  Open();
  // Order matters as well as content, because a caller fetches items by index. 95 and 96 run in
  // parallel: index 0 is the pair 10 and 9, index 1 the pair 11 and 8.
  struct Case {
    int32_t code;
    std::vector<int32_t> items;
  } const cases[] = {
      {66, {0, 1}},   {85, {1}},       {86, {6}},           {93, {4}},       {94, {1, 2, 3}}, {220, {1, 2, 3}},
      {95, {10, 11}}, {96, {9, 8}},    {99, {23, 15}},      {106, {2, 3}},   {107, {1, 2, 3}}, {122, {1, 3}},
      {129, {16, 132, 134}}, {258, {0}}, {277, {0, 1, 2}}, {283, {11}},     {300, {2, 1}},   {334, {0, 2, 1}},
      {543, {2}},
      {196, {1, 2, 3, 4, 8}},  // the generic sensor-mode list
  };
  for (const Case& c : cases) {
    // The loop goes one index past the list on purpose. That call must answer 0, which is how a
    // caller finds the end, so an extra item fails here.
    for (size_t k = 0; k <= c.items.size(); ++k) {
      int32_t v = -1;
      const int32_t r = call_slot<int32_t>(o, kGetEnumParam, c.code, static_cast<int32_t>(k), &v);
      if (k < c.items.size()) {
        EXPECT_EQ(r, 1) << c.code << " " << k;
        EXPECT_EQ(v, c.items[k]) << c.code << " " << k;
      } else {
        EXPECT_EQ(r, 0) << c.code << " past the last";
      }
    }
  }
}

}  // namespace

// KX138 parameters through the generic dispatchers (slots 9, 13, 8, 12, 21
// and 23): the set and get of every parameter row, the descriptions with
// their conditions and the enumeration items.
#include <cmath>
#include <vector>

#include "controllers/kx138.h"
#include "core/generic.h"
#include "kx138_fixture.h"

namespace {

using O = Controller_object;

// Each test starts from a newly opened and checked controller, so changes to fields do not carry
// over between tests. The helpers go through the object's slots, so the dispatchers are tested
// together with the parameter rows.
class Kx138Params : public Kx138Test {
 protected:
  void SetUp() override {
    Kx138Test::SetUp();
    Open_checked();
  }
  int32_t Set(int32_t code, int32_t v) { return call_slot<int32_t>(o, kSetLongParam, code, v); }
  int32_t Get(int32_t code) {
    // The odd start value makes an untouched output visible: a get that answers 1 without storing
    // anything returns -12345, which matches no expected value.
    int32_t v = -12345;
    EXPECT_EQ(call_slot<int32_t>(o, kGetLongParam, code, &v), 1) << "get " << code;
    return v;
  }
  double Get_double(int32_t code) {
    double v = -1.0;
    EXPECT_EQ(call_slot<int32_t>(o, kGetDoubleParam, code, &v), 1) << "get " << code;
    return v;
  }
  // The description, or count -1 when the parameter is not available.
  Parameter_info Info(int32_t code) {
    Parameter_info i{};
    // Count -1 keeps a refused parameter apart from one that is available with an empty list, such
    // as parameter 96 with no converter fitted, whose count is 0.
    if (call_slot<int32_t>(o, kIsAvail, code, &i) == 0) i.count = -1;
    return i;
  }
  // Callers ask for more items than the list holds on purpose. An index past the end must still
  // answer 1, and for most lists it yields 0.
  std::vector<int32_t> Items(int32_t code, int32_t n) {
    std::vector<int32_t> out;
    for (int32_t k = 0; k < n; ++k) {
      int32_t v = -1;
      EXPECT_EQ(call_slot<int32_t>(o, kGetEnumParam, code, k, &v), 1) << code << " item " << k;
      out.push_back(v);
    }
    return out;
  }
};

// Parameters that are set and read back as values or low bytes.
TEST_F(Kx138Params, StoredAndByteValues) {
  // Some rows keep just the low byte: 0x1207 comes back as 7, 0x10C as 12 and 0x1FF as 0xFF.
  // Values such as 640 and 1500 must come back whole, so those rows are not cut.
  const struct {
    int32_t code, value, back;
  } cases[] = {
      {42, 0x1207, 7},  {45, 0x130A, 10}, {48, 1, 1},       {49, 61, 61},     {50, 0x10C, 12},
      {51, 0x203, 3},   {52, 1, 1},       {53, 11, 11},     {54, 12, 12},     {55, 13, 13},
      {56, 14, 14},     {57, 640, 640},   {58, 480, 480},   {59, 15, 15},     {60, 3, 3},
      {61, 1500, 1500}, {87, 1, 1},       {88, 1, 1},       {119, 1, 1},      {120, 1, 1},
      {121, 1, 1},      {126, 7, 7},      {151, 0x1FF, 0xFF}, {152, 9, 9},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Set(c.code, c.value), 1) << c.code;
    EXPECT_EQ(Get(c.code), c.back) << c.code;
  }
  EXPECT_EQ(o->timing_count_b, 7);
  EXPECT_EQ(o->timing_count_d, 10);
  EXPECT_EQ(o->timing_word_e, 1);
  EXPECT_EQ(o->timing_word_f, 61);
  EXPECT_EQ(o->timing_count_e, 12);
  EXPECT_EQ(o->timing_count_f, 3);
  EXPECT_EQ(o->sensor_columns, 640);
  EXPECT_EQ(o->sensor_rows, 480);
  EXPECT_EQ(o->kinetics_window_size, 7);
  EXPECT_EQ(get_byte(o, kBSlot57Byte), 0xFF) << "count a takes any byte";
  // The refused 17 must leave the 9 stored by the loop, so a failed set has no side effect.
  EXPECT_EQ(Set(152, 17), 0) << "count c keeps the generic 1..16";
  EXPECT_EQ(Get(152), 9);
  // The readout sources recompute the code without marking the update.
  o->Readout_update_mask = 0;
  ASSERT_EQ(Set(122, 3), 1);
  ASSERT_EQ(Set(121, 0), 1);
  ASSERT_EQ(Set(119, 1), 1);
  ASSERT_EQ(Set(120, 0), 1);
  // The arguments are the kind from 122, then the flags from 121, 119 and 120, which is not the
  // numeric order of the parameters. Kind 3 with flags 0, 1, 0 gives code 25.
  EXPECT_EQ(o->acqmode, Get_readout_code_KX138(3, 0, 1, 0));
  EXPECT_EQ(o->Readout_update_mask, 0u);
}

TEST_F(Kx138Params, RegisterAndSlotActions) {
  lines().clear();
  ASSERT_EQ(Set(91, 0x35), 1);
  // The value goes out with its high four bits inverted: 0x35 ^ 0xF0 = 0xC5.
  EXPECT_EQ(lines(), Lines{W(8, 0xC5)});
  ctl.aux_input = 0x5A;
  EXPECT_EQ(Get(91), 0x5A);

  lines().clear();
  ASSERT_EQ(Set(41, 1), 1);
  EXPECT_EQ(lines(), Lines{W(26, 0x40)}) << "register 26 at once";
  EXPECT_EQ(get_word(o, kWKx138FreeRun), 1);
  lines().clear();
  // Setting 280 acts as a command: the value 0 is not written anywhere, and the one trace is a
  // read of register 40.
  ASSERT_EQ(Set(280, 0), 1);
  EXPECT_EQ(lines(), Lines{R(40)});

  EXPECT_EQ(Get(93), o->adc_resolution);
  // Speed 4 is bit 3 of the mask 1001 and is set. Speed 2 is bit 1 and is clear, so it is refused
  // and 4 stays selected.
  ASSERT_EQ(Set(95, 4), 1);
  EXPECT_EQ(Get(95), 4);
  EXPECT_EQ(Set(95, 2), 0) << "slot 141 refuses a speed outside the mask";
  EXPECT_EQ(Get(95), 4);
  EXPECT_EQ(Get(96), o->ad_converter);

  // 175 switches to the fitted converter when the selected one is gone.
  ctl.options = 0x02;  // converter 8 only
  o->ad_converter = 9;
  ASSERT_EQ(Set(175, 0), 1);
  EXPECT_EQ(Get(96), 8);

  // 125: 1 only for the value 1.
  ASSERT_EQ(Set(125, 1), 1);
  EXPECT_EQ(Get(125), 1);
  ASSERT_EQ(Set(125, 3), 1);
  EXPECT_EQ(Get(125), 0);
}

TEST_F(Kx138Params, ReadoutKindAndKinetics) {
  // In sensor mode 3 the values 20 to 22 are split into a kind and a trigger, and reading gives 20
  // plus the trigger. That is why a plain 3 comes back as 20. In the other mode the value is
  // stored as the kind unchanged, even 21.
  const struct {
    int32_t mode, value, back, kind, trigger;
  } cases[] = {{3, 20, 20, 1, 0}, {3, 21, 21, 3, 1}, {3, 22, 22, 3, 2}, {3, 3, 20, 3, 0},
               {1, 21, 21, 21, 0}, {1, 3, 3, 3, 0}};
  for (const auto& c : cases) {
    o->sensorMode = c.mode;
    // The trigger is cleared for each case, because a value left by the case before could pass for
    // one set by this case.
    o->slot74_word = 0;
    ASSERT_EQ(Set(122, c.value), 1);
    EXPECT_EQ(Get(122), c.back) << c.mode << " " << c.value;
    EXPECT_EQ(get_word(o, kWReadoutKind), c.kind) << c.mode << " " << c.value;
    EXPECT_EQ(o->slot74_word, c.trigger) << c.mode << " " << c.value;
  }
}

TEST_F(Kx138Params, AuxMaskIndex) {
  EXPECT_EQ(Get(253), 1);
  ASSERT_EQ(Set(253, 5), 1);
  // Index n stands for bit n - 1, so 5 gives 0x10.
  EXPECT_EQ(p()->aux_input_mask, 0x10);
  // Values outside the range still answer 1, so a caller cannot tell from the result that the mask
  // was left alone.
  ASSERT_EQ(Set(253, 9), 1);
  ASSERT_EQ(Set(253, 0), 1);
  EXPECT_EQ(p()->aux_input_mask, 0x10) << "values outside 1..8 leave the mask";
  EXPECT_EQ(Get(253), 5);
  // The value 3 has two bits set and fits no single index, so the get fails and leaves the
  // caller's variable as it was.
  p()->aux_input_mask = 3;
  int32_t v = -7;
  EXPECT_EQ(call_slot<int32_t>(o, kGetLongParam, int32_t{253}, &v), 0) << "no index for another mask";
  EXPECT_EQ(v, -7);
}

TEST_F(Kx138Params, DoubleParameters) {
  // Parameters 43, 44, 46 and 47 are cut to whole numbers towards zero: -2.7 becomes -2, where
  // rounding down would give -3. Parameters 62 to 65 keep their fraction.
  const struct {
    int32_t code;
    double value, stored;
  } cases[] = {{43, 0.05, 0.0}, {43, 3.9, 3.0}, {44, 12.5, 12.0}, {46, -2.7, -2.0}, {47, 20.99, 20.0},
               {62, 1.25, 1.25}, {63, -0.5, -0.5}, {64, 7e-3, 7e-3}, {65, 4.0, 4.0}};
  for (const auto& c : cases) {
    ASSERT_EQ(call_slot<int32_t>(o, kSetDoubleParam, c.code, c.value), 1) << c.code;
    EXPECT_DOUBLE_EQ(Get_double(c.code), c.stored) << c.code << " " << c.value;
  }
  EXPECT_DOUBLE_EQ(o->timing_doubles[0], 3.0);
  EXPECT_DOUBLE_EQ(o->chip_times[2], 7e-3);
  // A NaN has no whole part, so the set answers 2 rather than 1 and the stored 3.0 remains.
  EXPECT_EQ(call_slot<int32_t>(o, kSetDoubleParam, int32_t{43}, static_cast<double>(NAN)), 2) << "no whole number";
  EXPECT_DOUBLE_EQ(Get_double(43), 3.0);
  // 329: count a x count f x time step.
  set_byte(o, kBSlot57Byte, 5);
  o->timing_count_f = 4;
  // The product is 5 x 4 x 3.0 = 60. It is computed from the three fields at each get, which is
  // why a set is refused.
  EXPECT_DOUBLE_EQ(Get_double(329), 5 * 4 * 3.0);
  EXPECT_EQ(call_slot<int32_t>(o, kSetDoubleParam, int32_t{329}, 1.0), 0) << "329 is read only";
}

TEST_F(Kx138Params, DescriptionRows) {
  o->timing_word_f = 33;
  Parameter_info i = Info(49);
  EXPECT_EQ(i.count, 1);
  EXPECT_EQ(i.value_type, 1);
  EXPECT_EQ(i.maximum, 100);
  EXPECT_EQ(i.default_value, 33);
  EXPECT_EQ(i.current, 33);
  EXPECT_EQ(i.access, 1);
  // Access changes from 1 to 2 with this field for the timing row 49. The geometry row 53 stays at
  // 1 until custom_geometry is set, so the two conditions are independent.
  o->param88 = 1;
  EXPECT_EQ(Info(49).access, 2) << "timing from the host";
  EXPECT_EQ(Info(53).access, 1);
  o->custom_geometry = 1;
  EXPECT_EQ(Info(53).access, 2) << "geometry from the host";
  EXPECT_EQ(Info(57).current, o->sensor_columns);
  EXPECT_EQ(Info(60).maximum, o->sensor_columns);
  EXPECT_EQ(Info(98).default_value, o->sensor_columns);

  i = Info(127);
  EXPECT_EQ(i.value_type, kValueTypeDouble);
  EXPECT_EQ(i.minimum, 0);
  EXPECT_EQ(i.maximum, 83886);
  EXPECT_EQ(i.default_value, 0.5);
  EXPECT_EQ(i.increment, 0.0000002);
  ASSERT_EQ(call_slot<int32_t>(o, kSet_expoTUnit, int32_t{2}), 1);
  ASSERT_EQ(call_slot<int32_t>(o, kSet_exposuretime, 250.0), 1);
  // The exposure of 250 under unit code 2 is reported as 0.25, so the row uses a unit 1000 times
  // larger. The description switches the unit to get this figure and has to put it back, or later
  // exposure times would be taken in the wrong unit.
  EXPECT_NEAR(Info(127).current, 0.25, 1e-9);
  EXPECT_EQ(o->expoTUnit, 2) << "the unit is restored";

  // The field is still 1 from the checks above and is put back, so that the change of access below
  // comes from the sensor mode alone.
  o->param88 = 0;
  o->sensorMode = 1;
  set_byte(o, kBSlot57Byte, 6);
  o->timing_count_b = 3;
  i = Info(151);
  EXPECT_EQ(i.default_value, 3);
  EXPECT_EQ(i.current, 6);
  EXPECT_EQ(i.access, 1);
  o->sensorMode = 2;
  EXPECT_EQ(Info(151).access, 2);

  set_byte(o, kBSlot57Byte, 4);
  o->timing_count_f = 2;
  i = Info(329);
  EXPECT_DOUBLE_EQ(i.current, 4 * 2 * o->timing_doubles[0]) << "count a x count f x the chip's time step";
  EXPECT_EQ(i.maximum, 10000);
  EXPECT_EQ(i.access, 1);
}

TEST_F(Kx138Params, DescriptionConditions) {
  // 92: six items with option bit 0x100 of the selected converter.
  o->ad_converter = 9;
  // Entry 1 of the masks belongs to converter 9. The two values, 0x1C0 and 0xC0, differ in bit
  // 0x100 alone, so that bit decides between six items and one.
  p()->converter_option_masks[1] = 0x1C0;
  EXPECT_EQ(Info(92).count, 6);
  p()->converter_option_masks[1] = 0xC0;
  EXPECT_EQ(Info(92).count, 1);
  // 94: converter 8 with the gain option only.
  o->ad_converter = 8;
  o->gain_option = 1;
  EXPECT_EQ(Info(94).count, 2);
  o->gain_option = 0;
  EXPECT_EQ(Info(94).count, -1);
  o->ad_converter = 9;
  o->gain_option = 1;
  EXPECT_EQ(Info(94).count, -1);
  // 118: while the probe finds the board.
  ctl.board = false;
  EXPECT_EQ(Info(118).count, -1);
  ctl.board = true;
  EXPECT_EQ(Info(118).count, 1);
  // 119 and 121 with readout kind 3; 120 outside sensor mode 3.
  set_word(o, kWReadoutKind, 1);
  EXPECT_EQ(Info(119).count, -1);
  EXPECT_EQ(Info(121).count, -1);
  set_word(o, kWReadoutKind, 3);
  EXPECT_EQ(Info(119).count, 1);
  EXPECT_EQ(Info(121).count, 1);
  o->sensorMode = 3;
  EXPECT_EQ(Info(120).count, -1);
  Parameter_info k = Info(122);
  EXPECT_EQ(k.count, 3);
  EXPECT_EQ(k.default_value, 20);
  EXPECT_EQ(Info(126).count, 1);
  EXPECT_EQ(Info(126).maximum, o->sensor_rows);
  o->sensorMode = 1;
  EXPECT_EQ(Info(120).count, 1);
  EXPECT_EQ(Info(122).count, 2);
  EXPECT_EQ(Info(126).count, -1);
  // 166 outside sensor mode 2.
  EXPECT_EQ(Info(166).count, 1);
  o->sensorMode = 2;
  EXPECT_EQ(Info(166).count, -1);
  // 277 with a version word above 4.
  o->controller_version = 4;
  EXPECT_EQ(Info(277).count, -1);
  o->controller_version = 5;
  EXPECT_EQ(Info(277).count, 3);
  // 168: 1 on the demo interface, else the version range.
  ctl.version = 70;
  EXPECT_EQ(Info(168).current, 0);
  ctl.version = 40;
  EXPECT_EQ(Info(168).current, 1);
  o->interface_type = 15;
  ctl.version = 70;
  lines().clear();
  EXPECT_EQ(Info(168).current, 1);
  EXPECT_TRUE(lines().empty()) << "no version read on the demo interface";
}

TEST_F(Kx138Params, InterfaceListByPlatform) {
  // The system version is shared by the whole test program, so it is kept here and put back below.
  // The checks in between use EXPECT, which does not leave the test early, so the restoring line
  // is reached even when one fails.
  const os::SystemVersion kept = os::system_version();
  os::SystemVersion v;
  v.platform = os::kPlatformNt;
  os::set_system_version(v);
  EXPECT_EQ(Info(99).count, 3);
  v.platform = os::kPlatformWin9x;
  os::set_system_version(v);
  EXPECT_EQ(Info(99).count, 5);
  os::set_system_version(kept);
  EXPECT_EQ(Items(99, 6), (std::vector<int32_t>{15, 11, 20, 2, 4, 0}));
}

TEST_F(Kx138Params, EnumerationItems) {
  o->speed_mask = 1001;
  EXPECT_EQ(Info(95).count, 7);
  EXPECT_EQ(Items(95, 8), (std::vector<int32_t>{1, 4, 6, 7, 8, 9, 10, 0}));
  EXPECT_EQ(Items(85, 4), (std::vector<int32_t>{1, 2, 3, 0}));
  EXPECT_EQ(Items(86, 6), (std::vector<int32_t>{1, 4, 2, 3, 5, 0}));
  EXPECT_EQ(Items(92, 7), (std::vector<int32_t>{0, 1, 2, 3, 4, 5, 0}));
  o->adc_resolution = 3;
  // The list has one entry, the current resolution, and the index is ignored: each of the three
  // requests answers 3.
  EXPECT_EQ(Items(93, 3), (std::vector<int32_t>{3, 3, 3}));
  EXPECT_EQ(Items(107, 3), (std::vector<int32_t>{1, 2, 0}));
  EXPECT_EQ(Items(125, 5), (std::vector<int32_t>{0, 2, 3, 1, 0}));
  EXPECT_EQ(Items(277, 4), (std::vector<int32_t>{0, 1, 2, 0}));
  o->sensorMode = 3;
  EXPECT_EQ(Items(122, 4), (std::vector<int32_t>{20, 21, 22, 0}));
  o->sensorMode = 1;
  EXPECT_EQ(Items(122, 3), (std::vector<int32_t>{1, 3, 0}));
  // 94: with the gain option 1, 2; without it the answer is 1 and the
  // output untouched.
  o->ad_converter = 8;
  o->gain_option = 1;
  EXPECT_EQ(Items(94, 3), (std::vector<int32_t>{1, 2, 0}));
  o->gain_option = 0;
  int32_t v = -3;
  EXPECT_EQ(call_slot<int32_t>(o, kGetEnumParam, int32_t{94}, int32_t{0}, &v), 1);
  EXPECT_EQ(v, -3);
  // 96 by the converters fitted.
  const struct {
    int32_t type8, type9;
    std::vector<int32_t> items;
    int32_t count;
  } fitted[] = {{1, 2, {9, 8, 0}, 2}, {1, 0, {8, 8, 8}, 1}, {0, 2, {9, 9, 9}, 1}, {0, 0, {0, 0, 0}, 0}};
  for (const auto& f : fitted) {
    set_word(o, kWConverterType8, f.type8);
    set_word(o, kWConverterType9, f.type9);
    EXPECT_EQ(Items(96, 3), f.items) << f.type8 << " " << f.type9;
    EXPECT_EQ(Info(96).count, f.count);
  }
}

TEST(Kx138MaskItems, CodesOfTheSetBits) {
  // The index counts set bits from the lowest, and the code is the bit's position plus one. For
  // 1001, index 1 finds bit 3 and gives 4, and index 6 finds bit 9 and gives 10. Bits above 10 are
  // ignored, so 0x800 gives 0, as do a negative index and one past the last set bit.
  const struct {
    int32_t mask, index, code;
  } cases[] = {{1001, 0, 1}, {1001, 1, 4}, {1001, 6, 10}, {1001, 7, 0}, {0x001, 0, 1}, {0x001, 1, 0},
               {0x400, 0, 11}, {0x800, 0, 0}, {0, 0, 0}, {0x7FF, 10, 11}, {0x7FF, -1, 0}};
  for (const auto& c : cases) EXPECT_EQ(Mask_item_code_KX138(c.mask, c.index), c.code) << c.mask << " " << c.index;
}

// Parameters 180 to 185 stay with the generic dispatcher.
TEST_F(Kx138Params, DiagnosticCellsStayGeneric) {
  ASSERT_EQ(Set(183, 77), 1);
  EXPECT_EQ(o->Diag_argument_cells[2], 77);
  EXPECT_EQ(Get(183), 77);
}

}  // namespace

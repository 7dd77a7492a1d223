// The Zor_V cameras (Ulmeth, type 31, and Oskavel-SI, type 36) on the
// simulated head: head codes by type, the demo opening with the range flag,
// pixel mode and gain, the CSC updates without a DAC table, the fan, sensor
// 155, the gain/offset block and diagnostic codes 440/441.
#include "oskavel_fixture.h"

namespace {

using namespace oskavel_test;

// The flag opens is the expected outcome of the open on that pairing of type and head code.
struct Code_case {
  const char* name;
  int32_t type;
  uint16_t head_code;
  bool opens;
};

class ZorVHeadCodes : public HeadTest, public testing::WithParamInterface<Code_case> {
 protected:
  // The simulated head gets its code in the constructor, before the test body creates a controller
  // to meet it.
  ZorVHeadCodes() : HeadTest(sim::head_profiles::zor_v(GetParam().head_code, 155, 0x30)) {}
};

TEST_P(ZorVHeadCodes, EachTypeOpensOnlyOnItsOwnHeadCode) {
  const Code_case& c = GetParam();
  // Creation does not look at the head, so it must succeed for mismatched pairs too; the open is
  // where the difference shows.
  o = Create_controller_Zor_V(c.type);
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(o->controller_type, c.type);
  EXPECT_EQ(call_slot<int32_t>(o, kSet_interface_type, kInterfaceGige, int32_t{1}), c.opens ? 1 : 0);
}

// Both types are crossed with both head codes, so each type is seen to accept its own code and
// refuse the other's.
INSTANTIATE_TEST_SUITE_P(Heads, ZorVHeadCodes,
                         testing::Values(Code_case{"UlmethOnUlmeth", 31, 0x2000, true},
                                         Code_case{"UlmethOnOskavelSI", 31, 0x5000, false},
                                         Code_case{"OskavelSIOnOskavelSI", 36, 0x5000, true},
                                         Code_case{"OskavelSIOnUlmeth", 36, 0x2000, false}),
                         [](const testing::TestParamInfo<Code_case>& i) { return std::string(i.param.name); });

TEST(ZorVFactory, OnlyTheFamilysTypesAreBuilt) { EXPECT_EQ(Create_controller_Zor_V(34), nullptr); }

// ---- Demo opening ---------------------------------------------------------------------------
struct Demo_case {
  int32_t type;
  double setpoint_min;
};

class ZorVDemo : public HeadTest, public testing::WithParamInterface<Demo_case> {};

TEST_P(ZorVDemo, TheDemoAnswerOfRegister1680GivesRatesAndTheRangeModel) {
  Create(GetParam().type);
  ASSERT_EQ(Call<int32_t>(kSet_interface_type, kInterfaceDemo, int32_t{0}), 1);
  std::vector<int32_t> rates;
  int32_t v = 0;
  // The list is read until the first refused index; the limit of 8 ends the loop even if no index
  // were refused.
  for (int32_t i = 0; i < 8 && Call<int32_t>(kGetEnumParam, int32_t{95}, i, &v) == 1; ++i) rates.push_back(v);
  // The demo port answers 0x55: rate bits 4 and 6, the range bit 2.
  EXPECT_EQ(rates, (std::vector<int32_t>{12, 19}));
  EXPECT_EQ(o->controller_speed, 19);
  // 19 is at index 1 of the list {12, 19}, and the record's rate word holds that index.
  EXPECT_EQ(static_cast<uint32_t*>(P()->csc_record)[11], 1u);
  EXPECT_EQ(get_byte(o, kBParam547Default), 1);
  EXPECT_DOUBLE_EQ(P()->temp_step, 0.05);
  // Among the values checked here only the lowest setpoint depends on the type; step and end count
  // are the same for 31 and 36.
  EXPECT_DOUBLE_EQ(P()->temp_setpoint_min, GetParam().setpoint_min);
  EXPECT_DOUBLE_EQ(P()->temp_count_4095, -179.75);
}

INSTANTIATE_TEST_SUITE_P(Types, ZorVDemo, testing::Values(Demo_case{31, -179.5}, Demo_case{36, -100.0}),
                         [](const testing::TestParamInfo<Demo_case>& i) { return std::to_string(i.param.type); });

// ---- On the head ------------------------------------------------------------------------------
class ZorVCamera : public OskavelTest {
 protected:
  ZorVCamera() : OskavelTest(Head_setup{kZorVUlmethType, 155, 0x30}) {}
};

TEST_F(ZorVCamera, WithoutTheRangeBitTheNarrowModelIsUsed) {
  Open_head();
  EXPECT_EQ(get_byte(o, kBParam547Default), 2);
  EXPECT_DOUBLE_EQ(P()->temp_step, 0.03125);
  EXPECT_DOUBLE_EQ(P()->temp_setpoint_min, -102.5);
  // The end count lies 15 steps below the lowest setpoint: -102.5 - 15 * 0.03125 = -102.96875.
  EXPECT_DOUBLE_EQ(P()->temp_count_4095, -102.96875);
  EXPECT_TRUE(Writes_of({kZorRegRates}).empty()) << "1680 is only read";
}

TEST_F(ZorVCamera, PixelModeAndGainAreTied) {
  Open_head();
  ZorV_csc_record* c = ZorV_csc(o);
  ASSERT_EQ(c->pixel_mode, 3);
  ASSERT_EQ(c->gain, 2);
  // Both masks are emptied first because the open leaves marks behind; what is found afterwards
  // comes from the set alone.
  c->mask = 0;
  o->Hw_update_mask = 0;
  EXPECT_EQ(Set(220, 1), 1);
  EXPECT_EQ(Get(512), 1);
  EXPECT_EQ(c->mask, kZorPixmode);
  EXPECT_EQ(o->Hw_update_mask, kHwAdcOffset);
  c->mask = 0;
  o->Hw_update_mask = 0;
  // Mode 2 and gain 3 are refused, and the checks below show that neither the mode nor the marks
  // moved.
  EXPECT_EQ(Set(220, 2), 0);
  EXPECT_EQ(Set(512, 3), 0);
  EXPECT_EQ(Get(220), 1);
  EXPECT_EQ(c->mask, 0u);
  EXPECT_EQ(o->Hw_update_mask, 0u);
  // The way back goes through the gain code, which shows that the tie works from both sides.
  EXPECT_EQ(Set(512, 2), 1);
  EXPECT_EQ(Get(220), 3);
  EXPECT_EQ(Get(269), 2);
  int32_t item = 0;
  EXPECT_EQ(Call<int32_t>(kGetEnumParam, int32_t{220}, int32_t{1}, &item), 1);
  EXPECT_EQ(item, 3);
}

TEST_F(ZorVCamera, TheFanStepWritesItsModeAndClearsItsBit) {
  Open_head();
  // Mode 2 writes 0x4000 and mode 1 writes 0; the second pass also shows that the bit is taken
  // away again.
  for (auto [mode, word] : {std::pair{2, 0x4000u}, {1, 0u}}) {
    SCOPED_TRACE(mode);
    ASSERT_EQ(Set(339, mode), 1);
    // The mark is set by hand, so the step runs whether or not the set above marked it.
    o->Hw_update_mask |= kHwFanControl;
    log().clear();
    ASSERT_EQ(Call<int32_t>(kProgram_controller), 1);
    EXPECT_EQ(Writes_of({70}), Lines{W(70, word)});
    EXPECT_EQ(o->Hw_update_mask & kHwFanControl, 0u);
  }
}

TEST_F(ZorVCamera, TheGainOffsetBlockFailsOnAFailedBlockWriteButIsClosed) {
  Open_head();
  // The third write to register 98 is refused, so the block breaks off partway; the closing 0 in
  // the strobe list below must be there all the same.
  head->refuse_write(98, 3);
  EXPECT_EQ(Update_adc_offset_Zor_V(o), 0);
  EXPECT_EQ(Writes_of({kZorRegStrobe}), Words_to(kZorRegStrobe, {129, 128, 129, 0}));
  head->clear_refusals();
  log().clear();
  EXPECT_EQ(Update_adc_offset_Zor_V(o), 1);
  EXPECT_EQ(Writes_of({98}).size(), 8u);
}

TEST_F(ZorVCamera, Code441KeepsItsTwoSettingsAnd440DoesNothing) {
  Open_head();
  EXPECT_EQ(Set(180, 440), 1);
  EXPECT_EQ(Set(181, 2), 1);
  EXPECT_EQ(Set(182, 77), 1);
  // Under code 440 each set answers 1, yet the record stays at 0, so the return value alone proves
  // nothing.
  EXPECT_EQ(ZorV_ext(o)->diag_value, 0);
  EXPECT_EQ(Set(180, 441), 1);
  EXPECT_EQ(Set(181, 2), 1);
  EXPECT_EQ(Set(182, 77), 1);
  EXPECT_EQ(Set(181, 1), 1);
  EXPECT_EQ(Set(182, 5), 1);
  // The 77 survived the switch to setting 1, and the 5 written there was stored as 1.
  EXPECT_EQ(ZorV_ext(o)->diag_value, 77);
  EXPECT_EQ(ZorV_ext(o)->diag_flag, 1);
  EXPECT_EQ(Get(182), 1);
  EXPECT_EQ(Set(181, 2), 1);
  EXPECT_EQ(Get(182), 77);
  EXPECT_EQ(Get(181), 2);
}

class ZorVNoTable : public OskavelTest {
 protected:
  ZorVNoTable() : OskavelTest(Head_setup{kZorVSiType, 155, 0x30, false, false}) {}
};

TEST_F(ZorVNoTable, WithoutATableTheDefaultsGoToTheDacPortAndTheCommandRegister) {
  Open_head();
  // All bits of 0x5C04 are already in 0x85F3D, so the expected mask is simply 0x85F3D.
  EXPECT_EQ(o->Hw_update_mask, 0x85F3Du | 0x5C04u);
  Call<int32_t>(kProgram_controller);
  EXPECT_EQ(Writes_of({kZorRegDac}),
            Words_to(kZorRegDac, {0x0EDE, 0x1E00, 0x2FFE, 0x3E00, 0x4FF3, 0x5D45, 0x6280, 0x7000}));
  // The first word is the base with the fallback 7 and the mode 3 bit: 0x9100 | 7 | 0x10.
  EXPECT_EQ(Writes_of({kZorRegCommand}), Words_to(kZorRegCommand, {0x9117, 0x9220, 0x9310}));
  EXPECT_EQ(*Csc_mask(o), 0u);
  ASSERT_EQ(Set(220, 1), 1);
  log().clear();
  // The failed programming left the head unconfigured: everything is marked again.
  Call<int32_t>(kProgram_controller);
  // Pixel mode 1 drops the 0x10 bit, so the first word becomes 0x9107.
  EXPECT_EQ(Writes_of({kZorRegCommand}), Words_to(kZorRegCommand, {0x9107, 0x9220, 0x9310}));
}

// ---- Sensor 155 -----------------------------------------------------------------------------
class ZorVSensors : public HeadTest, public testing::WithParamInterface<uint16_t> {
 protected:
  ZorVSensors() : HeadTest(sim::head_profiles::zor_v(0x2000, GetParam(), 0x70)) {}
};

TEST_P(ZorVSensors, Sensor155AnswersAsAnyOtherSensor) {
  Create(kZorVUlmethType);
  ASSERT_EQ(Call<int32_t>(kSet_interface_type, kInterfaceGige, int32_t{1}), 1);
  ASSERT_EQ(o->sensor_type, GetParam());
  // The same descriptions as chip 153's, code by code.
  static std::vector<std::vector<double>> seen;
  std::vector<double> answers;
  // Return code and description are both recorded, so a code refused for one chip and offered for
  // the other would show up as well.
  for (int32_t code : {60, 85, 89, 95, 96, 220, 269, 329, 330, 339, 351, 512, 545, 547}) {
    Parameter_info info{};
    answers.push_back(static_cast<double>(Call<int32_t>(kGet_parameter_info, code, &info)));
    answers.insert(answers.end(), {static_cast<double>(info.count), static_cast<double>(info.value_type), info.minimum,
                                   info.default_value, info.increment, static_cast<double>(info.access)});
  }
  EXPECT_EQ(P()->sensor_setup[2], 512);
  EXPECT_EQ(P()->option_mask, 1);
  seen.push_back(answers);
  if (seen.size() == 2) {
    EXPECT_EQ(seen[0], seen[1]);
  }
}

INSTANTIATE_TEST_SUITE_P(Chips, ZorVSensors, testing::Values(uint16_t{155}, uint16_t{153}));

}  // namespace

// ADC rates, amplifier names and sensor-mode options of the camera-head
// base, and the base type's rate list from register 66.
#include <algorithm>

#include "head_fixture.h"

namespace {

sim::HeadProfile Rates_8680() {
  sim::HeadProfile p = sim::head_profiles::base();
  p.adc_rates = 0x8680;  // bits 15, 10, 9, 7
  return p;
}

class HeadAdcTest : public HeadTest {
 protected:
  HeadAdcTest() : HeadTest(Rates_8680()) {}
};

TEST_F(HeadAdcTest, RatesAreListedInRisingSpeed) {
  int32_t codes[22] = {};
  const uint32_t bits_3_24 = (1u << 3) | (1u << 24);
  ASSERT_EQ(List_adc_rates(bits_3_24, codes), 2);
  EXPECT_EQ(codes[0], 4);
  EXPECT_EQ(codes[1], 32);
  EXPECT_EQ(List_adc_rates(0xFFFFFFFFu, nullptr), 22);
  ASSERT_EQ(List_adc_rates(0x10620, codes), 4);
  EXPECT_EQ((std::vector<int32_t>(codes, codes + 4)), (std::vector<int32_t>{6, 10, 11, 21}));
  EXPECT_EQ(Find_adc_rate_index(0x10620, 11), 2);
  EXPECT_EQ(Find_adc_rate_index(0x10620, 13), -1);
  EXPECT_EQ(Find_adc_rate_index(0, 13), 0);
}

struct Rate_case {
  int32_t code, khz, bit;
  const char* label;
};
const Rate_case kRates[] = {
    {4, 50, 3, " 50 KHz "},   {32, 125, 24, "125 KHz "},  {28, 3330, 23, "3.33MHz "},
    {13, 5000, 12, "  5 MHz "}, {23, 40000, 19, " 40 MHz "}, {99, 0, 0, "???     "},
};

TEST_F(HeadAdcTest, EachRateHasItsSpeedBitAndLabel) {
  for (const Rate_case& c : kRates) {
    EXPECT_EQ(Get_adc_rate_khz(c.code), c.khz) << c.code;
    EXPECT_EQ(Get_adc_rate_bit(c.code), c.bit) << c.code;
    EXPECT_STREQ(Get_adc_rate_name(c.code), c.label);
  }
  EXPECT_STREQ(Get_amplifier_name(1), "LowNoise");
  EXPECT_STREQ(Get_amplifier_name(7), "EM");
  EXPECT_STREQ(Get_amplifier_name(8), "(n/a)");
  EXPECT_EQ(Pack_shorts(0x1234, -1), 0x1234FFFF);
}

TEST_F(HeadAdcTest, OptionsAreTheSensorModesTheMaskOffers) {
  Create(27);
  P()->option_mask = 0x0D;
  EXPECT_EQ(Get_option_code(o, 0), 1);
  EXPECT_EQ(Get_option_code(o, 1), 3);
  EXPECT_EQ(Get_option_code(o, 2), 4);
  EXPECT_EQ(Get_option_code(o, 3), -1);
  EXPECT_NE(Is_option_available(o, 3), 0);
  EXPECT_EQ(Is_option_available(o, 8), 0);
  EXPECT_EQ(Count_options(o), 3);
  P()->option_mask = 0x20;  // mode 9 needs bit 0x02 too
  EXPECT_EQ(Is_option_available(o, 9), 0);
}

TEST_F(HeadAdcTest, TheBaseRateListComesFromRegister66) {
  Open();
  o->Hw_update_mask = 0;
  // The first speed builds the list: mask, fastest rate as default.
  ASSERT_EQ(Call<int32_t>(kSet_controller_speed, int32_t{21}), 1);
  EXPECT_EQ(o->speed_mask, 0x10620);
  EXPECT_EQ(o->controller_speed, 21);
  EXPECT_EQ(o->Hw_update_mask, kHwAdcSpeed) << "the build marks the speed; 21 is its default";
  o->Hw_update_mask = 0;
  EXPECT_EQ(Call<int32_t>(kSet_controller_speed, int32_t{10}), 1);
  EXPECT_EQ(o->Hw_update_mask, 0x1C00u);
  o->Hw_update_mask = 0;
  EXPECT_EQ(Call<int32_t>(kSet_controller_speed, int32_t{10}), 1);
  EXPECT_EQ(o->Hw_update_mask, 0u) << "the same rate marks nothing";
  EXPECT_EQ(Call<int32_t>(kSet_controller_speed, int32_t{13}), 0);
  EXPECT_EQ(o->status, kObjStatusInvalidValue);
  EXPECT_EQ(o->controller_speed, 10);
  // The rate update writes the divider.
  log().clear();
  o->Hw_update_mask = kHwAdcSpeed;
  Write_run_control(0, 1, Port());
  log().clear();
  ASSERT_EQ(Call<int32_t>(kProgram_controller), 1);
  const Lines w = Writes();
  EXPECT_NE(std::find(w.begin(), w.end(), W(80, 800)), w.end());
}

TEST_F(HeadAdcTest, ANewHeadWithoutRatesAndTheDemoInterfaceHaveNoList) {
  head->registers().poke(66, 0);
  Open();
  EXPECT_EQ(Build_adc_speed_list_Common(o), 1);
  EXPECT_EQ(o->speed_mask, 0);
  EXPECT_EQ(Call<int32_t>(kSet_controller_speed, int32_t{13}), 0);
  head->faults().fail(66);
  EXPECT_EQ(Build_adc_speed_list_Common(o), 0) << "a failed read is no rate word";
  Call<int32_t>(kDestroy);
  Create(27);
  ASSERT_EQ(Call<int32_t>(kSet_interface_type, kInterfaceDemo, int32_t{0}), 1);
  log().clear();
  EXPECT_EQ(Build_adc_speed_list_Common(o), 0);
  EXPECT_EQ(Call<int32_t>(kSet_controller_speed, int32_t{13}), 0);
  EXPECT_EQ(log().size(), 0u);
}

TEST_F(HeadAdcTest, TheBaseTakesConverter8Only) {
  Create(27);
  EXPECT_EQ(Set_controller_ad_converter_Common(o, 9), 0);
  EXPECT_EQ(o->status, kObjStatusInvalidValue);
  EXPECT_EQ(Set_controller_ad_converter_Common(o, 8), 1);
  o->status = 0;
  // The slot the base CSC record installs leaves the status word alone.
  EXPECT_EQ(Call<int32_t>(kSet_controller_ad_converter, int32_t{9}), 0);
  EXPECT_EQ(o->status, 0);
  EXPECT_EQ(Call<int32_t>(kSet_controller_ad_converter, int32_t{8}), 1);
}

TEST_F(HeadAdcTest, CustomRateWordsOfTheDiagnosticsReplaceTheFamilyRegister) {
  Create(32);
  Head_family_row saved = *Head_family(32);
  Head_family(32)->read_adc_rates_register = [](Controller_object*, int32_t kind) { return 0x100 + kind; };
  EXPECT_EQ(Read_adc_rates_register(o, 4), 0x104);
  Diag()->use_custom_adc_rates = 1;
  Diag()->custom_adc_words[1] = 0xABC;
  EXPECT_EQ(Read_adc_rates_register(o, 4), 0xABC);
  EXPECT_EQ(Read_adc_rates_register(o, 1), 0xABC);
  EXPECT_EQ(Read_adc_rates_register(o, 0), 0x100) << "an unset custom word leaves the register";
  *Head_family(32) = saved;
  Call<int32_t>(kDestroy);
  Create(27);
  EXPECT_EQ(Read_adc_rates_register(o, 0), 0);
}

}  // namespace

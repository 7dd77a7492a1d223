// The EM sensors' gain path: the DAC laws at their edges, the split of one
// single gain between the EM register and the intensifier, the EM constants
// of the current rate, the two CSC updates with their parameters and the
// "@@Yarvane3_SigleGain.txt" listing.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "diag/diag_heads.h"
#include "yarvane_fixture.h"

namespace {

using namespace yarvane_test;

// A NaN compares false with every number, so a clamp made only of less-than and greater-than tests
// would let it through to the integer conversion. The rows that use it expect the lowest DAC
// value, 1.
constexpr double kNan = std::numeric_limits<double>::quiet_NaN();

// ---- Conversions ---------------------------------------------------------------------------------

struct Em_case {
  // Becomes part of the generated test name, so it must be unique in its table and hold only
  // letters and digits.
  const char* name;
  int16_t law;
  double gain, magnitude, offset;
  int32_t dac;
};
// The results stay within 1 to 4095. The logarithmic rows agree with magnitude * ln(gain - 1) +
// offset, cut to an integer: gain 2 gives ln(1) = 0 and so the bare offset 2950, gain 1000 gives
// 2950 + 973.9 = 3923. Gain 1 would be the logarithm of zero, yet must give 1326 and not the
// floor. An offset of 66000 must stop at 4095; kept in 16 bits it would come out as 464.
const Em_case kEmCases[] = {
    {"LogGain1", 1, 1, kEmDefaultMagnitude, kEmDefaultOffset, 1326},
    {"LogGain2", 1, 2, kEmDefaultMagnitude, kEmDefaultOffset, 2950},
    {"LogGain1000", 1, 1000, kEmDefaultMagnitude, kEmDefaultOffset, 3923},
    {"PowerGain1000", 2, 1000, 1000, 0, 2562},
    {"PowerGain2", 0, 2, 1000, 0, 1271},
    {"PowerLogOfANegativeNumber", 2, 1000, 1000, 2950, 1},
    {"PowerNegativeBase", 2, 0.2, 1000, 0, 1},
    {"BelowOneIsOne", 1, 1000, -1000, 0, 1},
    {"AboveTheRangeDoesNotWrap", 1, 2, 0, 66000, 4095},
    {"LogOfZeroOrLess", 1, 0.5, kEmDefaultMagnitude, kEmDefaultOffset, 1},
    {"NotANumber", 1, kNan, kEmDefaultMagnitude, kEmDefaultOffset, 1},
    {"NotANumberPower", 2, kNan, 1000, 0, 1},
};
class EmDac : public testing::TestWithParam<Em_case> {};
TEST_P(EmDac, Laws) {
  const Em_case& c = GetParam();
  EXPECT_EQ(Em_dac_from_gain_Yarvane(c.law, c.gain, c.magnitude, c.offset), c.dac);
}
INSTANTIATE_TEST_SUITE_P(Edges, EmDac, testing::ValuesIn(kEmCases),
                         [](const testing::TestParamInfo<Em_case>& i) { return std::string(i.param.name); });

struct Iit_case {
  const char* name;
  double gain, maximum;
  int32_t dac;
};
// The expected values follow 4095 * ln(gain) / ln(maximum), cut to an integer and held to 1 to
// 4095: gain 10 of 100 is half the logarithmic range, 2047.5, so 2047. Gain 1 gives 0, which is
// raised to 1. A maximum of 1 makes the divisor ln(1) = 0, hence its own row.
const Iit_case kIitCases[] = {
    {"GainOneIsOne", 1, 100, 1},       {"Gain10Of100", 10, 100, 2047}, {"TheMaximum", 100, 100, 4095},
    {"AboveTheMaximumIsCapped", 1000, 100, 4095}, {"MaximumOneDividesNothing", 1, 1, 1},
    {"MaximumBelowOne", 0.5, 0.5, 1}, {"NotANumber", kNan, 100, 1}, {"GainZero", 0, 100, 1},
};
class IitDac : public testing::TestWithParam<Iit_case> {};
TEST_P(IitDac, Law) {
  const Iit_case& c = GetParam();
  EXPECT_EQ(Iit_dac_from_gain_Yarvane(c.gain, c.maximum), c.dac);
}
INSTANTIATE_TEST_SUITE_P(Edges, IitDac, testing::ValuesIn(kIitCases),
                         [](const testing::TestParamInfo<Iit_case>& i) { return std::string(i.param.name); });

struct Split_case {
  const char* name;
  double gain, split_ratio, maximum;
  int32_t em_dac, iit_dac;
};
const Split_case kSplitCases[] = {
    {"G1", 1, 0.65, 10000, 1326, 1},
    {"G100", 100, 0.65, 10000, 3364, 2047},
    {"GMax", 10000, 0.65, 10000, 3793, 4095},
    {"SplitRatioOneLeavesTheIntensifierAtOne", 100, 1.0, 10000, 3597, 1},
};
class SingleGainSplit : public testing::TestWithParam<Split_case> {};
TEST_P(SingleGainSplit, EmAndIntensifierDacs) {
  const Split_case& c = GetParam();
  const Single_gain_split s = Split_single_gain_Yarvane(c.gain, c.split_ratio, c.maximum);
  // The two shares must multiply back to the requested gain. The tolerance scales with the gain
  // because the powers are rounded.
  EXPECT_NEAR(s.em_gain * s.iit_gain, c.gain, 1e-9 * c.gain);
  EXPECT_EQ(Em_dac_from_gain_Yarvane(1, s.em_gain, kEmDefaultMagnitude, kEmDefaultOffset), c.em_dac);
  EXPECT_EQ(Iit_dac_from_gain_Yarvane(s.iit_gain, s.max_iit_gain), c.iit_dac);
}
INSTANTIATE_TEST_SUITE_P(Gains, SingleGainSplit, testing::ValuesIn(kSplitCases),
                         [](const testing::TestParamInfo<Split_case>& i) { return std::string(i.param.name); });

// ---- Updates and parameters on an EM sensor --------------------------------------------------------

class EmGain : public YarvaneTest {
 protected:
  EmGain() : YarvaneTest(Em_sensor_options()) {}
  // Has to run first in each test of this fixture. It returns void because the ASSERT macros need
  // that, and a failed ASSERT here leaves only this helper, not the calling test.
  void Open_em() {
    Open_yarvane();
    ASSERT_EQ(Set(228, 5), 1);
    // The defaults of the set-up (the head has no EM constants of its own).
    Set_em_defaults_Yarvane(o);
    // Both masks start empty so that the bits a test finds later come from its own steps and not
    // from opening the head or selecting the port.
    Csc()->mask = 0;
    Ext()->ext_update_mask = 0;
    log().clear();
  }
};

TEST_F(EmGain, TheEmGainUpdateConvertsClampsOrWritesTheRawValue) {
  Open_em();
  struct Row {
    uint8_t raw;
    int32_t gain;
    const char* write;
  };
  // In converted mode the gain goes through the logarithmic law: 1 gives 1326 (0x52e), 2 gives
  // 2950 (0xb86). In raw mode the number itself is written, but only its low 12 bits: 0x1ABC
  // becomes 0xabc.
  for (const Row& r : {Row{0, 1, "W 0x622=0x52e/2"}, Row{0, 2, "W 0x622=0xb86/2"},
                       Row{0, 1500, "W 0x622=0x52e/2"},  // above 1000: converted as 1.0
                       Row{1, 3000, "W 0x622=0xbb8/2"}, Row{1, 0x1ABC, "W 0x622=0xabc/2"}}) {
    SCOPED_TRACE(testing::Message() << int(r.raw) << "/" << r.gain);
    Ext()->raw_em_dac = r.raw;
    Csc()->em_gain = r.gain;
    log().clear();
    EXPECT_EQ(Update_emgain_Yarvane(o), 1);
    EXPECT_EQ(Writes_of(kRegYvCshtamp), (Lines{r.write}));
  }
}

TEST_F(EmGain, VersionThreeConstantsFollowTheRatePointZeroOtherwise) {
  Open_em();
  // Each point gets its own value, so the constant returned tells which index was used: a
  // magnitude of 30 would mean point 2.
  for (int i = 0; i < kEmPoints; ++i) {
    Ext()->em_magnitude[i] = 10.0 * (i + 1);
    Ext()->em_offset[i] = 100.0 * (i + 1);
  }
  double m = 0, off = 0;
  ASSERT_EQ(Set(95, 25), 1);
  Ext()->em_constants_version = 1;
  Get_em_constants_Yarvane(o, &m, &off);
  EXPECT_EQ(m, 10.0);
  Ext()->em_constants_version = 3;
  Get_em_constants_Yarvane(o, &m, &off);
  EXPECT_EQ(m, 10.0 * (Find_adc_rate_index(static_cast<uint32_t>(o->speed_mask), 25) + 1));
  EXPECT_NE(m, 10.0) << "rate 25 is not the first of the EM list";
  // Assigned directly, without going through parameter 95, to reach the lookup with a rate it
  // cannot find. The fallback is point 0, so 10 and 100 come back.
  o->controller_speed = 1;  // not in the list
  Get_em_constants_Yarvane(o, &m, &off);
  EXPECT_EQ(m, 10.0);
  EXPECT_EQ(off, 100.0);
}

TEST_F(EmGain, SingleGainWritesBothDacsAndTheListing) {
  Open_em();
  Ext()->gpm_enabled = 1;
  Csc()->single_gain = 100;
  Diag()->gain_ctrl = 1;
  EXPECT_EQ(Update_single_gain_Yarvane(o), 1);
  EXPECT_EQ(Writes_of(kRegYvCshtamp), (Lines{"W 0x622=0xd24/2"}));  // 3364
  // The low 12 bits carry the DAC value, 0x7ff = 2047, and 0x1000 is added to mark it as the
  // intensifier DAC.
  EXPECT_EQ(Writes_of(kRegYvGpmDac), (Lines{"W 0x308=0x17ff/2"}));  // 2047
  const std::string l = Host_file("@@Yarvane3_SigleGain.txt");
  for (const char* line : {"  Split Single GAIN into EM and IIT Gains\n" , "      MAX Gain =  10000              (#define)\n",
                           "   Split Ratio =      0.650          (NVRAM)\n",
                           "   Single Gain =    100              (***** via ExpSetup dialog)\n\n",
                           ">>>    EM Gain =     19.95262315     (= GAIN ^ SR)\n",
                           ">>>   IIT Gain =      5.01187234     (= GAIN ^ (1-SR))\n",
                           "     Magnitude =    141.00394811     (NVRAM)\n",
                           "        Offset =   2950              (NVRAM)\n",
                           ">>>     EM DAC =   3364              (Calc)\n",
                           "  MAX_IIT_Gain =     25.11886432     (= MaxGAIN ^ (1-SR))\n",
                           ">>>    IIT DAC =   2047              (Calc above)\n"})
    EXPECT_NE(l.find(line), std::string::npos) << line << l;
  EXPECT_NE(l.find(std::string(70, '-') + "\n     Magnitude"), std::string::npos);
  EXPECT_NE(l.find("(Calc above)\n\n" + std::string(70, '=') + "\n"), std::string::npos);
  // Without the switch nothing is written; a disabled GPM board keeps the
  // intensifier register untouched and the update still succeeds.
  std::remove((folder_ + "/@@Yarvane3_SigleGain.txt").c_str());
  // The listing of the first pass has just been removed, so an empty result below shows that this
  // update did not write it again.
  Diag()->gain_ctrl = 0;
  Ext()->gpm_enabled = 0;
  log().clear();
  EXPECT_EQ(Update_single_gain_Yarvane(o), 1);
  EXPECT_TRUE(Writes_of(kRegYvGpmDac).empty());
  EXPECT_EQ(Writes_of(kRegYvCshtamp).size(), 1u);
  EXPECT_TRUE(Host_file("@@Yarvane3_SigleGain.txt").empty());
  // Only the intensifier write decides.
  Ext()->gpm_enabled = 1;
  // The EM write is refused first, while the intensifier write still works: the update returns 1,
  // so a failed EM write does not show in its result. The refused intensifier write then turns it
  // to 0.
  head->refuse_write(kRegYvCshtamp);
  EXPECT_EQ(Update_single_gain_Yarvane(o), 1);
  head->refuse_write(kRegYvGpmDac);
  EXPECT_EQ(Update_single_gain_Yarvane(o), 0);
}

TEST_F(EmGain, SingleGainModeMovesTheUpdateBits) {
  Open_em();
  EXPECT_EQ(Set(357, 5), 1) << "any value is on";
  EXPECT_EQ(Get(357), 1);
  EXPECT_EQ(Csc()->mask & (kYvCscEmGain | kYvCscSingleGain), kYvCscSingleGain);
  EXPECT_EQ(Ext()->ext_update_mask & kYvExtIitGain, 0u);
  // Puts back the two bits that switching the mode on has cleared. Setting the mode on a second
  // time must leave them, which shows that the bits move only when the mode really changes.
  Csc()->mask |= kYvCscEmGain;
  Ext()->ext_update_mask |= kYvExtIitGain;
  EXPECT_EQ(Set(357, 1), 1);
  EXPECT_EQ(Csc()->mask & kYvCscEmGain, kYvCscEmGain) << "no switch, no change";
  Csc()->mask = kYvCscSingleGain;
  Ext()->ext_update_mask = 0;
  EXPECT_EQ(Set(357, 0), 1);
  EXPECT_EQ(Csc()->mask & (kYvCscEmGain | kYvCscSingleGain), kYvCscEmGain);
  EXPECT_EQ(Ext()->ext_update_mask & kYvExtIitGain, kYvExtIitGain);
}

TEST_F(EmGain, MarkingAllUpdatesKeepsTheGainsOfTheMode) {
  // Marking all (every programming of a head not yet configured) marks the
  // single gain in single-gain mode, the EM and intensifier gains otherwise.
  Open_em();
  ASSERT_EQ(Set(357, 1), 1);
  Mark_all_updates_Family(o);
  EXPECT_EQ(Csc()->mask & (kYvCscEmGain | kYvCscSingleGain), kYvCscSingleGain);
  EXPECT_EQ(Ext()->ext_update_mask & kYvExtIitGain, 0u);
  ASSERT_EQ(Set(357, 0), 1);
  Mark_all_updates_Family(o);
  EXPECT_EQ(Csc()->mask & (kYvCscEmGain | kYvCscSingleGain), kYvCscEmGain);
  EXPECT_EQ(Ext()->ext_update_mask & kYvExtIitGain, kYvExtIitGain);
  // The first programming of the head writes the single gain's two DACs
  // (G = 100, SR 0.65) and no intensifier gain after them.
  ASSERT_EQ(Set(357, 1), 1);
  // The mode has to be on before this call, because 358 is refused outside single-gain mode.
  ASSERT_EQ(Set(358, 100), 1);
  Ext()->gpm_enabled = 1;
  ASSERT_FALSE(head->configured());
  log().clear();
  Call<int32_t>(kProgram_controller);
  EXPECT_EQ(Writes_of(kRegYvCshtamp), (Lines{W(kRegYvCshtamp, 3364)}));
  // The intensifier DAC (0x1000 form) once; the input voltage (0x5000) may follow.
  const Lines gpm_dac = Writes_of(776);
  ASSERT_FALSE(gpm_dac.empty());
  EXPECT_EQ(gpm_dac.front(), W(776, 0x17FF));
  // Looking for the prefix at position 0 only makes this a starts-with test. A second 0x1... write
  // would mean that the separate intensifier gain had overwritten the single gain's share.
  for (size_t i = 1; i < gpm_dac.size(); ++i) EXPECT_EQ(gpm_dac[i].rfind("W 0x308=0x5", 0), 0u) << gpm_dac[i];
}

TEST_F(EmGain, GainParametersByMode) {
  Open_em();
  struct Row {
    uint8_t single_mode, raw;
    int32_t code, value, result;
    uint32_t csc_bit;
  };
  // Converted EM gain accepts 1 to 1000 and raw mode goes up to 4095. Each gain parameter is
  // refused in the other's mode, and a refused value must leave the mask at 0.
  const Row rows[] = {
      {0, 0, 318, 500, 1, kYvCscEmGain}, {0, 0, 318, 1000, 1, kYvCscEmGain}, {0, 0, 318, 1001, 0, 0},
      {0, 0, 318, 0, 0, 0},              {0, 1, 318, 4095, 1, kYvCscEmGain}, {1, 0, 318, 10, 0, 0},
      {0, 0, 358, 10, 0, 0},             {1, 0, 358, 10000, 1, kYvCscSingleGain}, {1, 0, 358, 10001, 0, 0},
      {1, 0, 358, 0, 0, 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << r.code << "=" << r.value << " mode " << int(r.single_mode));
    Csc()->single_gain_mode = r.single_mode;
    Ext()->raw_em_dac = r.raw;
    // No row sets 7, so reading back the row's value proves that the call stored it.
    Csc()->em_gain = 7;
    Csc()->single_gain = 7;
    Csc()->mask = 0;
    EXPECT_EQ(Set(r.code, r.value), r.result);
    EXPECT_EQ(Csc()->mask, r.csc_bit);
    if (r.result == 1) {
      EXPECT_EQ(Get(r.code), r.value);
    }
  }
  // 319 writes at once.
  Csc()->single_gain_mode = 0;
  Ext()->raw_em_dac = 0;
  log().clear();
  EXPECT_EQ(Set(319, 2), 1);
  EXPECT_EQ(Writes_of(kRegYvCshtamp), (Lines{"W 0x622=0xb86/2"}));
  EXPECT_EQ(Csc()->mask & kYvCscEmGain, 0u);
  // When the immediate write fails, the update bit is set, whereas after the successful write
  // above it stayed clear.
  head->refuse_write(kRegYvCshtamp);
  EXPECT_EQ(Set(319, 3), 0);
  EXPECT_EQ(Csc()->mask & kYvCscEmGain, kYvCscEmGain) << "retried at the next programming";
  // 358 is offered only in single-gain mode on port 5; 216 is refused there.
  Parameter_info info{};
  EXPECT_EQ(Call<int32_t>(kGet_parameter_info, int32_t{358}, &info), 0);
  Csc()->single_gain_mode = 1;
  ASSERT_EQ(Call<int32_t>(kGet_parameter_info, int32_t{358}, &info), 1);
  EXPECT_EQ(info.maximum, 10000.0);
  EXPECT_EQ(Call<int32_t>(kGet_parameter_info, int32_t{318}, &info), 0);
  EXPECT_EQ(Set(216, 10), 0);
  ASSERT_EQ(Set(228, 4), 1);
  EXPECT_EQ(Set(216, 10), 1);
}

TEST_F(EmGain, ProgrammingRunsTheEmGainBeforeTheSingleGain) {
  Open_em();
  ASSERT_EQ(Write_run_control(0, 1, Port()), 1);
  o->Hw_update_mask = 0;
  o->Readout_update_mask = 0;
  Ext()->gpm_enabled = 1;
  Csc()->single_gain = 100;
  Csc()->em_gain = 2;
  // Both bits are set together because both updates write the same EM register and the last one
  // stands. Gain 2 writes 2950 (0xb86) first, then the single gain of 100 writes 3364 (0xd24). In
  // the reverse order the register would end with the value for gain 2 while the intensifier kept
  // its share of 100.
  Csc()->mask = kYvCscEmGain | kYvCscSingleGain;
  log().clear();
  EXPECT_EQ(Call<int32_t>(kProgram_controller), 1);
  EXPECT_EQ(Csc()->mask, 0u);
  EXPECT_EQ(Writes_of(kRegYvCshtamp), (Lines{"W 0x622=0xb86/2", "W 0x622=0xd24/2"}));
}

}  // namespace

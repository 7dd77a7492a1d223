// The Oskavel-LN camera (type 34) on the simulated head: rate lists, the
// temperature range at open and the heaters at destroy, sensor 180's
// integration registers, parameters, diagnostic codes 420/421 with the NDR
// exposure, the gain/offset block, the CSC updates and every programming
// step with a refused write.
#include <algorithm>

#include "oskavel_fixture.h"

namespace {

using namespace oskavel_test;

// ---- Rate lists ------------------------------------------------------------------------------
struct Rate_case {
  // Becomes the suffix of the generated test name, so it holds letters and digits alone.
  const char* name;
  bool demo;
  // In the cases below 0x20 yields rate code 31 and 0x70 yields 32, 31 and 10.
  uint16_t rates;  // register 1776
  std::vector<int32_t> list;
  int32_t current;
  // Zero-based index of the current rate within the list: 10 is third in {32, 31, 10}, so the word
  // is 2.
  uint32_t position;  // CSC word 9
};

class SkvLNRates : public OskavelTest, public testing::WithParamInterface<Rate_case> {
 protected:
  // GetParam() is usable in the constructor because googletest sets the parameter before it builds
  // the fixture. The head profile needs it that early.
  SkvLNRates() : OskavelTest(Head_setup{kSkvLNType, 179, GetParam().rates}) {}
  // Walks the enumeration of parameter 95 until the call stops answering 1. The bound of 8 keeps a
  // list that never ends from hanging the test.
  std::vector<int32_t> Rates() {
    std::vector<int32_t> r;
    int32_t v = 0;
    for (int32_t i = 0; i < 8 && Call<int32_t>(kGetEnumParam, int32_t{95}, i, &v) == 1; ++i) r.push_back(v);
    return r;
  }
};

TEST_P(SkvLNRates, TheListTheDefaultRateAndItsPosition) {
  const Rate_case& c = GetParam();
  Create(kSkvLNType);
  // The rate list is checked after the interface is chosen, because the choice shapes it: the same
  // 0x70 gives three rates over GigE but two in the demo.
  ASSERT_EQ(Call<int32_t>(kSet_interface_type, c.demo ? kInterfaceDemo : kInterfaceGige, int32_t{1}), 1);
  EXPECT_EQ(Rates(), c.list);
  EXPECT_EQ(o->controller_speed, c.current);
  EXPECT_EQ(Csc_word(9), c.position);
  // The same rate again marks nothing.
  o->Hw_update_mask = 0;
  // The mask was zeroed just before, so a bit found afterwards could come from this call alone.
  EXPECT_EQ(Set(95, c.current), 1);
  EXPECT_EQ(o->Hw_update_mask, 0u);
}

INSTANTIATE_TEST_SUITE_P(Heads, SkvLNRates,
                         testing::Values(Rate_case{"Demo", true, 0x70, {32, 31}, 31, 1},
                                         Rate_case{"AllThree", false, 0x70, {32, 31, 10}, 10, 2},
                                         Rate_case{"Only250", false, 0x20, {31}, 31, 0}),
                         [](const testing::TestParamInfo<Rate_case>& i) { return std::string(i.param.name); });

class SkvLNCamera : public OskavelTest {};

TEST_F(SkvLNCamera, ARefusedRateLeavesNoStaleRefusalForTheNextChange) {
  Open_head();
  // Rate 13 is not among the three that this head offers, so the call answers 0 and records the
  // reason in the status word.
  EXPECT_EQ(Call<int32_t>(kSet_controller_speed, int32_t{13}), 0);
  EXPECT_EQ(o->status, kObjStatusInvalidValue);
  // The status word still holds 8: a valid change succeeds all the same.
  o->Hw_update_mask = o->Readout_update_mask = 0;
  *Csc_mask(o) = 0;
  // All three masks were zeroed first, so the exact values below are what this one change marks
  // and not what opening the head left pending.
  EXPECT_EQ(Call<int32_t>(kSet_controller_speed, int32_t{31}), 1);
  EXPECT_EQ(o->controller_speed, 31);
  // Rate 31 stands second in {32, 31, 10}, hence position 1.
  EXPECT_EQ(Csc_word(9), 1u);
  EXPECT_EQ(o->Hw_update_mask, 0x5004u);
  EXPECT_EQ(o->Readout_update_mask, kRoRoi);
  // Both groups depend on the rate position, which selects the eight DAC words and the prescaler,
  // so a new rate has to mark them again.
  EXPECT_EQ(*Csc_mask(o), kSkvDac | kSkvVprscl);
}

// ---- Temperature range and heaters --------------------------------------------------------------
struct Range_case {
  const char* name;
  bool bit;
  // The coldest setpoint lies a little above the temperature of count 4095. In the normal range
  // -179.5 is 0.25 above -179.75, which is five counts of 0.05.
  double per_count, minimum, count_4095;
  // Heater B alone is 2. The extended range adds the range bit 4, which makes 6.
  uint32_t heater_word;
};

class SkvLNRange : public OskavelTest, public testing::WithParamInterface<Range_case> {
 protected:
  SkvLNRange() : OskavelTest(Head_setup{kSkvLNType, 179, 0x70, GetParam().bit}) {}
};

TEST_P(SkvLNRange, TheRangeBitChoosesTheTemperatureModelAndIsWrittenBackWithHeaterB) {
  const Range_case& c = GetParam();
  Create(kSkvLNType);
  ASSERT_EQ(Call<int32_t>(kSet_interface_type, kInterfaceGige, int32_t{1}), 1);
  EXPECT_DOUBLE_EQ(P()->temp_step, c.per_count);
  EXPECT_DOUBLE_EQ(P()->temp_setpoint_min, c.minimum);
  EXPECT_DOUBLE_EQ(P()->temp_count_4095, c.count_4095);
  // Writes_of keeps the order of the log whatever order the registers are named in, so this also
  // proves that the control register is written before the heater.
  EXPECT_EQ(Writes_of({kSkvRegFpaCtrl, kSkvRegHeater}),
            (Lines{W(kSkvRegFpaCtrl, 1), W(kSkvRegHeater, c.heater_word)}));
  // Freeing the extension record switches the heaters off.
  log().clear();
  // The destroy slot is called directly and the pointer dropped right after it, so that nothing
  // later uses the destroyed object.
  call_slot<int32_t>(o, kDestroy);
  o = nullptr;
  EXPECT_EQ(Writes_of({kSkvRegHeater}), Lines{W(kSkvRegHeater, 0)});
}

INSTANTIATE_TEST_SUITE_P(Heads, SkvLNRange,
                         testing::Values(Range_case{"Normal", false, 0.05, -179.5, -179.75, 2},
                                         Range_case{"Extended", true, 0.055, -200.0, -200.2, 6}),
                         [](const testing::TestParamInfo<Range_case>& i) { return std::string(i.param.name); });

// ---- Sensor 180's integration registers ------------------------------------------------------
class SkvLNSensor180 : public OskavelTest {
 protected:
  // Register 1776 offers 125 kHz only: sensor 180's rates come from the data file.
  SkvLNSensor180() : OskavelTest(Head_setup{kSkvLNType, 180, 0x10}) {}
  // The data file must be in place before the head is opened, since the rate list is settled
  // during opening.
  void SetUp() override {
    OskavelTest::SetUp();
    Put_data_file("skvlnb.dat");
    Open_head();
  }
  // Performs the three-step diagnostic protocol: parameter 180 takes the code, 181 the selector
  // and 182 the value. The order matters, as the value applies to what was selected before it. The
  // chain stops at the first refusal and answers 0.
  int32_t Diag_set(int32_t selector, int32_t value) {
    return Set(180, 421) == 1 && Set(181, selector) == 1 && Set(182, value) == 1 ? 1 : 0;
  }
};

// The integration registers in the order they are written: five pairs that hold a 24-bit clock
// count, then the mode register 1872. The first pair goes low word first (1882, 1884); the other
// four go high word first, as in 1886, 1888.
constexpr uint32_t kIntegrationRegs[] = {1882, 1884, 1886, 1888, 1890, 1892, 1894, 1896, 1850, 1852, 1872};

TEST_F(SkvLNSensor180, ItsRatesComeFromTheDataFile) {
  EXPECT_EQ(o->speed_mask, static_cast<int32_t>(0x3000000u | (1u << Get_adc_rate_bit(10))));
  // Rate 10 is 500 kHz, which the head's own register does not offer in this set-up.
  EXPECT_EQ(o->controller_speed, 10);
}

TEST_F(SkvLNSensor180, AtZeroExposureThePairsCarryTheirOffsets) {
  // With T x f = 0 the counts are the bare offsets 190, 160, 180, 150 and 190, and the high words
  // are 0.
  o->exposuretime_setting = 0.0;
  ASSERT_EQ(Write_integration_regs_SkvLN(o), 1);
  EXPECT_EQ(Writes(), (Lines{W(1882, 190), W(1884, 0), W(1886, 0), W(1888, 160), W(1890, 0), W(1892, 180),
                             W(1894, 0), W(1896, 150), W(1850, 0), W(1852, 190), W(1872, 12)}));
  // While the camera runs the mode register gets 3.
  log().clear();
  o->status |= kObjStatusRunning;
  ASSERT_EQ(Write_integration_regs_SkvLN(o), 1);
  // The running bit was set by hand, so it is taken away again before the object is used further.
  o->status &= ~static_cast<int32_t>(kObjStatusRunning);
  // The mode register is the last write of the sequence, so back() is enough to check it.
  EXPECT_EQ(Writes().back(), W(1872, 3));
}

TEST_F(SkvLNSensor180, OneSecondAt500kHzWithTheWriteDelayAndTheLog) {
  ASSERT_EQ(Diag_set(5, 7), 1);  // write delay 7 ms
  ASSERT_EQ(Diag_set(4, 1), 1);  // integration log
  o->expoTUnit = 2;
  // With unit 2 the setting is in milliseconds, so 1000.0 is the 1.000000 s that the log shows.
  o->exposuretime_setting = 1000.0;
  // The expected words hold for 500 kHz only, so the rate is checked before anything is computed
  // from it.
  ASSERT_EQ(o->controller_speed, 10);
  log().clear();
  const uint32_t before = os::tick_count();
  ASSERT_EQ(Write_integration_regs_SkvLN(o), 1);
  // Every write but the first waits 7 ms on the virtual clock.
  EXPECT_EQ(os::tick_count() - before, 10u * 7u);
  // 1 s x 500000 = 0x7A120 clocks. Adding 190 gives 0x7A1DE: low word 0xA1DE, high word 7. The
  // later pairs carry bits 16 to 23 in the upper byte, so their high word is 0x0700, and their low
  // words are 0xA120 plus the offset, for example 0xA120 + 160 = 0xA1C0.
  EXPECT_EQ(Writes(), (Lines{W(1882, 0xA1DE), W(1884, 7), W(1886, 0x0700), W(1888, 0xA1C0), W(1890, 0x0700),
                             W(1892, 0xA1D4), W(1894, 0x0700), W(1896, 0xA1B6), W(1850, 0x0700), W(1852, 0xA1DE),
                             W(1872, 12)}));
  const std::string text = Host_file("@@LogIntegrationRegs.txt");
  EXPECT_NE(text.find("Intg Time: 1.000000\n"), std::string::npos) << text;
  EXPECT_NE(text.find("   SysClk: 500000.000000\n\n"), std::string::npos);
  EXPECT_NE(text.find(" Reg.Addr: Value in HEX: OP: Comment"), std::string::npos);
  // The log gives addresses in hex: 0x075A is 1882, the first write, and 0x0750 is 1872, the last.
  EXPECT_NE(text.find("   0x075A:  0x0000A1DE : WS: OK\n"), std::string::npos);
  EXPECT_NE(text.find("   0x0750:  0x0000000C : WS: OK\n"), std::string::npos);
}

TEST_F(SkvLNSensor180, ATwoAndAHalfHourExposureIsCountedIn64Bits) {
  o->expoTUnit = 2;
  o->exposuretime_setting = 33521664.0;  // 33521.664 s: T x f is about 1.7e10 clocks
  ASSERT_EQ(Write_integration_regs_SkvLN(o), 1);
  // The product is 16760832000 = 0x3E7060000, and with the offset 0x3E70600BE. The pair keeps the
  // low 24 bits, so 1882 gets 0x00BE and 1884 gets 0x06. Adding 0.5 before the cast rounds to the
  // nearest clock.
  const int64_t v = static_cast<int64_t>(33521.664 * 500000.0 + 190 + 0.5);
  EXPECT_EQ(Writes()[0], W(1882, static_cast<uint32_t>(v & 0xFFFF)));
  EXPECT_EQ(Writes()[1], W(1884, static_cast<uint32_t>((v & 0xFF0000) >> 16)));
}

TEST_F(SkvLNSensor180, AFailedIntegrationWriteStopsThePairsAndKeepsTheExposurePending) {
  // The failure file is checked further down, so its logging is switched on before the controller
  // is programmed.
  Diag()->failed_init_log = 1;
  // 1886 is the third write of the sequence, so exactly two go through before the refusal.
  head->refuse_write(1886);
  ASSERT_EQ(Call<int32_t>(kProgram_controller), 0);
  // The exposure bit has to survive the failure, because the next programming call finds the work
  // to repeat by it.
  EXPECT_NE(o->Readout_update_mask & kRoExposure, 0u);
  Lines integration;
  for (uint32_t r : kIntegrationRegs)
    for (const std::string& w : Writes_of({r})) integration.push_back(w);
  // 1882 and 1884; the refused 1886 is not in the log and nothing follows it.
  EXPECT_EQ(integration.size(), 2u);
  EXPECT_NE(Host_file("@@FailedInit.txt").find(": DAC: UPDATE_EXPOSURE"), std::string::npos);
  head->clear_refusals();
  log().clear();
  ASSERT_EQ(Call<int32_t>(kProgram_controller), 1);
  EXPECT_EQ(o->Readout_update_mask & kRoExposure, 0u);
  // 1872 closes the sequence, so one write to it shows that the retry ran through to the end.
  EXPECT_EQ(Writes_of({1872}).size(), 1u);
}

// ---- Parameters ------------------------------------------------------------------------------
TEST_F(SkvLNCamera, TheLogicOutputEnumeratesItsSevenSignalsAndWritesAtOnce) {
  Open_head();
  std::vector<int32_t> items;
  int32_t v = 0;
  for (int32_t i = 0; i < 7; ++i) {
    ASSERT_EQ(Call<int32_t>(kGetEnumParam, int32_t{66}, i, &v), 1);
    items.push_back(v);
  }
  EXPECT_EQ(items, (std::vector<int32_t>{12, 8, 9, 1, 11, 13, 7}));
  // Index 7 is one past the last item and ends the enumeration with a 0.
  EXPECT_EQ(Call<int32_t>(kGetEnumParam, int32_t{66}, int32_t{7}, &v), 0);
  log().clear();
  EXPECT_EQ(Set(66, 11), 1);
  EXPECT_EQ(Get(66), 11);
  // No programming call was made since the log was cleared, so the write came from setting the
  // parameter.
  EXPECT_FALSE(Writes_of({46}).empty());
  // 5 is not one of the seven signals. The refusal must leave the earlier 11 in force.
  EXPECT_EQ(Set(66, 5), 0);
  EXPECT_EQ(Get(66), 11);
}

TEST_F(SkvLNCamera, TheAuxPortParametersNeedTheTtlOption) {
  Open_head();
  for (int32_t code : {91, 355}) {
    SCOPED_TRACE(code);
    Parameter_info info{};
    int32_t v = -1;
    EXPECT_EQ(Call<int32_t>(kGet_parameter_info, code, &info), 0);
    // Without the option the information, the setting and the reading are all refused, and the
    // auxiliary register stays untouched.
    EXPECT_EQ(Set(code, 3), 0);
    EXPECT_EQ(Call<int32_t>(kGetLongParam, code, &v), 0);
  }
  EXPECT_TRUE(Writes_of({kSkvRegAux}).empty());
  set_private_byte(o, kPByteTtlControl, 1);
  // 15 is the mask in force before a test value has been set.
  EXPECT_EQ(Get(355), 15);
  // 256 does not fit in the byte that the mask occupies. The answer is 2, which callers can tell
  // apart from the 0 given when the option is absent.
  EXPECT_EQ(Set(355, 256), 2);
  EXPECT_EQ(Set(355, 0x0C), 1);
  // 0xFF & 0x0C = 0x0C, and with the mask in the high byte the word is 0x0C0C. A single write is
  // expected after both calls, so setting the mask alone does not reach the register.
  EXPECT_EQ(Set(91, 0xFF), 1);
  // The value is masked; the mask goes in the high byte.
  EXPECT_EQ(Writes_of({kSkvRegAux}), Lines{W(kSkvRegAux, 0x0C0C)});
  EXPECT_EQ(Get(91), 0x0C0C);
}

TEST_F(SkvLNCamera, TheNoneSetUpAnswersOneWithEverythingZeroed) {
  Create(kSkvLNType);
  // Before a sensor is set the NONE hooks answer: nothing is filled, the
  // dispatcher cleared what the caller reads.
  Parameter_info info{};
  // The fields are filled with non-zero values beforehand, otherwise the zeros below would prove
  // nothing.
  info.count = 77;
  info.maximum = 5.0;
  EXPECT_EQ(Call<int32_t>(kGet_parameter_info, int32_t{66}, &info), 1);
  EXPECT_EQ(info.count, 0);
  EXPECT_EQ(info.maximum, 0.0);
  int32_t v = 77;
  EXPECT_EQ(Call<int32_t>(kGetLongParam, int32_t{66}, &v), 1);
  EXPECT_EQ(v, 8) << "the family table answers the value";
  double d = 5.0;
  EXPECT_EQ(Call<int32_t>(kGetDoubleParam, int32_t{127}, &d), 1);
  // An enumeration item is left as given.
  v = 77;
  EXPECT_EQ(Call<int32_t>(kGetEnumParam, int32_t{66}, int32_t{0}, &v), 1);
  EXPECT_EQ(v, 77);
}

// ---- Diagnostic codes 420 and 421 ---------------------------------------------------------------
TEST_F(SkvLNCamera, Code420ChangesNothingAndCode421ProgramsTheNdrExposure) {
  Open_head();
  // Programs once so that the pending work from opening is done and later writes belong to the
  // diagnostic settings.
  ASSERT_EQ(Call<int32_t>(kProgram_controller), 1);
  // A copy by value, not a reference, so that it keeps the old contents for the comparison.
  const SkvLN_ext_record before = *SkvLN_ext(o);
  // Code 420 accepts the same selector and value as 421 does below, answering 1 each time, but
  // leaves the record as it was.
  EXPECT_EQ(Set(180, 420), 1);
  EXPECT_EQ(Set(181, 1), 1);
  EXPECT_EQ(Set(182, 5), 1);
  EXPECT_EQ(SkvLN_ext(o)->ndr_exposure_s, before.ndr_exposure_s);
  EXPECT_EQ(SkvLN_ext(o)->board_mask, before.board_mask);

  EXPECT_EQ(Set(180, 421), 1);
  EXPECT_EQ(Set(181, 1), 1);
  EXPECT_EQ(Set(182, 5), 1);
  EXPECT_EQ(SkvLN_ext(o)->ndr_exposure_s, 5);
  EXPECT_NE(SkvLN_ext(o)->board_mask & kSkvExtNdr, 0u);
  log().clear();
  // Setting the value only marked the extension bit; the registers are written here. 5000 ms is
  // halved three times, 2500, 1250, 625, which gives the mantissa and the shift of 3.
  ASSERT_EQ(Call<int32_t>(kProgram_controller), 1);
  // 5 s: the 1 ms base, 5000 = 625 << 3.
  EXPECT_EQ(Writes_of({kSkvRegNdrMantissa, kSkvRegNdrBase}),
            (Lines{W(kSkvRegNdrBase, 0x80), W(kSkvRegNdrMantissa, 625), W(kSkvRegNdrBase, 3)}));
  // This reads the stored setting, while parameter 183 below asks the head, so the two together
  // check both directions.
  EXPECT_EQ(Get(182), 5);
  EXPECT_EQ(Get(183), 5) << "read back from 1762/1764";
  // Heaters: A off, B on.
  EXPECT_EQ(Set(181, 2), 1);
  // Code 421 is still selected from above, so the selector and the value are enough here.
  EXPECT_EQ(Set(182, 2), 1);
  log().clear();
  ASSERT_EQ(Call<int32_t>(kProgram_controller), 1);
  EXPECT_EQ(Writes_of({kSkvRegHeater}), Lines{W(kSkvRegHeater, 2)});
}

TEST_F(SkvLNCamera, TheNdrExposureSucceedsOnlyWhenEveryWriteDid) {
  Open_head();
  head->refuse_write(kSkvRegNdrBase);
  EXPECT_EQ(Write_ndr_exposure_SkvLN(o), 0);
}

TEST_F(SkvLNCamera, TheNdrReadBackShiftsIn64Bits) {
  Open_head();
  // Poking puts the values straight into the simulated registers, so the read-back is tested apart
  // from the write routine.
  head->registers().poke(kSkvRegNdrMantissa, 1000);
  head->registers().poke(kSkvRegNdrBase, 31);  // 1 ms base, shift 31
  // 1000 << 31 ms is far beyond 32 bits; the seconds are capped.
  EXPECT_EQ(Read_ndr_exposure_SkvLN(o), 2147483647);
  head->registers().poke(kSkvRegNdrBase, 0x80 | 20);  // 100 ns base
  // Bit 0x80 selects the 100 ns base and the rest is the shift: 1000 << 20 = 1048576000 units, or
  // 104.8576 s, cut to 104. In the case above 1000 << 31 ms is 2147483648 s, one more than an
  // int32_t can hold.
  EXPECT_EQ(Read_ndr_exposure_SkvLN(o), static_cast<int32_t>((int64_t{1000} << 20) * 1e-7));
}

// ---- Gain/offset block, DAC words and prescaler -------------------------------------------------
TEST_F(SkvLNCamera, TheGainOffsetBlockIsClosedEvenWhenABlockWriteFails) {
  Open_head();
  int32_t g1 = 0, g2 = 0;
  ASSERT_EQ(Get_gain_offset_index_SkvLN(o, &g1, &g2, nullptr), 1);
  // The index is the rate position times the words per entry: two in group 1, eight in group 2.
  EXPECT_EQ(g1, 2 * 2);  // 500 kHz is position 2
  EXPECT_EQ(g2, 2 * 8);
  ASSERT_EQ(Update_adc_offset_SkvLN(o), 1);
  Lines expected = {W(kRegAdcGain, Dac_entry(1, 4)), W(kRegAdcOffset, Dac_entry(1, 5)), W(kSkvRegStrobe, 129),
                    W(kSkvRegStrobe, 128)};
  // The eight words of the entry go to register 98 one after another, between the opening strobes
  // 129, 128 and the closing 129, 0.
  for (int i = 0; i < 8; ++i) expected.push_back(W(98, Dac_entry(2, 16 + i)));
  expected.insert(expected.end(), {W(kSkvRegStrobe, 129), W(kSkvRegStrobe, 0)});
  EXPECT_EQ(Writes(), expected);

  log().clear();
  // Refuses the second of the eight block writes, so the failure happens while the block is open.
  head->refuse_write(98, 2);
  EXPECT_EQ(Update_adc_offset_SkvLN(o), 0);
  EXPECT_EQ(SkvLN_ext(o)->adc_offset_failure, 5);
  // The closing 129, 0 must follow even on failure, or the head would be left with the block open.
  EXPECT_EQ(Writes_of({kSkvRegStrobe}), Words_to(kSkvRegStrobe, {129, 128, 129, 0}));
  EXPECT_EQ(Writes_of({98}).size(), 1u) << "the refused second write is not in the log";
}

TEST_F(SkvLNCamera, TheDacWordsComeFromGroupThreeOrTheDefaults) {
  Open_head();
  ASSERT_EQ(Call<int32_t>(kProgram_controller), 1);
  std::vector<uint16_t> dacs;
  for (int i = 0; i < 8; ++i) dacs.push_back(static_cast<uint16_t>(Csc_word(1 + i)));
  std::vector<uint16_t> expected;
  // Group 3 also has eight words per entry, so position 2 starts at index 16.
  for (int i = 0; i < 8; ++i) expected.push_back(Dac_entry(3, 16 + i));
  EXPECT_EQ(dacs, expected);
  // The prescaler of 500 kHz (position 2): only two are filled, the last one serves.
  EXPECT_EQ(Writes_of({kSkvRegVprscl}), Lines{W(kSkvRegVprscl, static_cast<uint32_t>(P()->prescalers[2]))});
  // A marker value that would show up below if the lookup ran past the last filled prescaler.
  P()->prescalers[3] = 0x7777;  // never read
  EXPECT_EQ(Skv_vertical_prescaler(o), P()->prescalers[2]);
}

class SkvLNNoTable : public OskavelTest {
 protected:
  // The last argument drops the offsets table: the fixture then empties the flash contents of the
  // profile.
  SkvLNNoTable() : OskavelTest(Head_setup{kSkvLNType, 179, 0x70, false, false}) {}
};

TEST_F(SkvLNNoTable, WithoutATableTheDefaultDacsAreWrittenAndTheTableStepsFail) {
  Open_head();
  Diag()->failed_init_log = 1;
  EXPECT_EQ(Call<int32_t>(kProgram_controller), 0);
  // The defaults carry their index in the top four bits. Index 5 has the value 0x148 and the
  // others have 0.
  EXPECT_EQ(Writes_of({kSkvRegDac}), Words_to(kSkvRegDac, {0x0000, 0x1000, 0x2000, 0x3000, 0x4000, 0x5148, 0x6000,
                                                           0x7000}));
  // The two steps that take their values from the table stay marked, unlike the DAC group, which
  // has defaults to fall back on.
  EXPECT_NE(o->Hw_update_mask & kHwAdcOffset, 0u);
  EXPECT_NE(o->Hw_update_mask & kHwShutterDac, 0u);
  EXPECT_NE(Host_file("@@FailedInit.txt").find(": DAC: UPDATE_SHTR_DAC"), std::string::npos);
}

// ---- Entries outside their groups ---------------------------------------------------------------
// Group 2 and 3 entries of two and four words: the DAC words (eight) lie
// outside the entry, nothing is written; the listing prints only the words
// of each entry.
class SkvLNShortEntries : public OskavelTest {
 protected:
  void SetUp() override {
    OskavelTest::SetUp();
    // Words three and four are the camera type 34 and the sensor 179. The last eight are one pair
    // per group, entries then words per entry: 3 x 2, 3 x 2, 3 x 4 and 1 x 8, which the sizes
    // below repeat as products.
    std::vector<uint16_t> w = {1, 3, 34, 179, 3, 2, 3, 2, 3, 4, 1, 8};
    const int sizes[4] = {2 * 3, 2 * 3, 4 * 3, 8};
    for (int g = 0; g < 4; ++g)
      for (int i = 0; i < sizes[g]; ++i) w.push_back(Dac_entry(g + 1, i));
    std::vector<uint8_t> bytes;
    // The flash is addressed in bytes, so each word is stored low byte first.
    for (uint16_t v : w) bytes.insert(bytes.end(), {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)});
    // The load comes before the head is opened, so that opening finds this table and not the one
    // of the profile.
    head->flash().load(0x40000, bytes);
  }
};

TEST_F(SkvLNShortEntries, NothingIsWrittenFromOutsideAnEntryAndTheListingStaysInside) {
  Open_head();
  Diag()->failed_init_log = 1;
  // The answer is deliberately left unchecked; the test is about what was written and what stayed
  // pending.
  Call<int32_t>(kProgram_controller);
  EXPECT_TRUE(Writes_of({kSkvRegDac}).empty());
  // The group stays marked because its words could not be taken: eight words from index 8 would
  // run past the four of the entry.
  EXPECT_EQ(*Csc_mask(o) & kSkvDac, kSkvDac);
  EXPECT_NE(Host_file("@@FailedInit.txt").find(": UPDATE_DAC_SKVLN_CCD"), std::string::npos);
  set_private_byte(o, kPByteGainOffset, 1);
  // The outputs are optional. The call is made for the listing, which the private byte set above
  // turns on.
  ASSERT_EQ(Get_gain_offset_index_SkvLN(o, nullptr, nullptr, nullptr), 1);
  const std::string text = Host_file("@@SKVLN_Current_GainOffsetValues.txt");
  EXPECT_NE(text.find("  Group 2:     4: 2004 2005 .... 2005 .... 2004 2005\n"), std::string::npos) << text;
  // Position 2 x 4 words gives index 8, and the line ends with the fourth word, 300B.
  EXPECT_NE(text.find("  Group 3:     8: 3008 3009 300A 300B\n"), std::string::npos) << text;
}

TEST_F(SkvLNCamera, TheIntrapixelProgramIsDownloadedAndListed) {
  Open_head();
  Diag()->intrapixel = 1;
  ASSERT_EQ(Program_intrapixel_Skv(o), 1);
  const std::string text = Host_file("@@SKVLN_ProgrammedIntrpx.txt");
  EXPECT_FALSE(text.empty());
  // Block i at i x 1024: the first word of routine 10 (500 kHz) at 0.
  EXPECT_EQ(head->intrapixel_memory(0, 1)[0], 0x0A00);
  // 2048 is the start of block 2, and its high byte 0x0C names another routine than block 0.
  EXPECT_EQ(head->intrapixel_memory(2048, 1)[0], 0x0C00);
  // The record's seven words and the prescalers.
  EXPECT_GT(P()->prescalers[1], 0);
  // A rate the data file lacks: the failure log, status 32.
  o->controller_speed = 12;
  EXPECT_EQ(Program_intrapixel_Skv(o), 0);
  EXPECT_EQ(o->status, kObjStatusFailure);
  EXPECT_NE(Host_file("@@SkvLN_ProgIntrpx_Failed.txt").find("GenIntraPix FAILED"), std::string::npos);
}

// ---- Every step ------------------------------------------------------------------------------
struct Step_case {
  const char* name;
  Update_mask mask;
  // The bit that marks the step as pending within the chosen mask.
  uint32_t bit;
  uint32_t reg;
  // Which write to the register is refused. Steps that share a register are told apart by this
  // count: the four pages take writes 1-2, 3-4, 5-6 and 7-8 of register 34, so 3 hits the first
  // write of the second page.
  uint32_t nth;
};
const Step_case kStepCases[] = {
    {"DAC: UPDATE_ADC_SPEED", Update_mask::Hardware, kHwAdcSpeed, 80, 1},
    {"DAC: UPDATE_INTRAPIX", Update_mask::Hardware, kHwIntrapixel, 42, 1},
    {"DAC: UPDATE_SHTR_COMP_TIME", Update_mask::Hardware, kHwShutterComp, 54, 1},
    // Each page writes its vertical address twice.
    {"DAC: UPDATE_ROI", Update_mask::Readout, kRoRoi, 34, 1},
    {"DAC: UPDATE_PRE_CLN_PTTN", Update_mask::Hardware, kHwPreCleanPattern, 34, 3},
    {"DAC: UPDATE_CLN_PTTN", Update_mask::Hardware, kHwCleanPattern, 34, 5},
    {"DAC: UPDATE_CONT_CLN_PTTN", Update_mask::Hardware, kHwContCleanPattern, 34, 7},
    {"DAC: UPDATE_EXPOSURE", Update_mask::Readout, kRoExposure, 52, 2},
    {"DAC: UPDATE_CLEANS", Update_mask::Readout, kRoCleans, 56, 1},
    {"DAC: UPDATE_TIMING_MODE", Update_mask::Readout, kRoTimingMode, 58, 1},
    {"DAC: UPDATE_FRAME_COUNT", Update_mask::Readout, kRoFrameCount, 60, 1},
    {"DAC: statusNDR_EXPOSURE", Update_mask::Extension, kSkvExtNdr, kSkvRegNdrMantissa, 1},
    {"DAC: UPDATE_ADC_OFFSET", Update_mask::Hardware, kHwAdcOffset, kRegAdcGain, 1},
    {"DAC: UPDATE_SHTR_DAC", Update_mask::Hardware, kHwShutterDac, kSkvRegShutterDac, 1},
    {"DAC: UPDATE_TEMPERATURE", Update_mask::Hardware, kHwTemperature, 72, 1},
    {"DAC: UPDATE_HEATER_CTRL", Update_mask::Extension, kSkvExtHeater, kSkvRegHeater, 1},
    {"DAC: UPDATE_BNC_LOGIC_OUT", Update_mask::Hardware, kHwBncLogicOut, 46, 1},
};

// Fetches the mask word that a step's bit belongs to. The extension mask lives in the camera's own
// record, the other two in the controller object.
uint32_t Mask(Controller_object* o, Update_mask m) {
  if (m == Update_mask::Extension) return SkvLN_ext(o)->board_mask;
  return m == Update_mask::Hardware ? o->Hw_update_mask : o->Readout_update_mask;
}

TEST_F(SkvLNCamera, EveryStepRunsAndAFailedOneIsKeptLoggedAndRetried) {
  for (const Step_case& c : kStepCases) {
    SCOPED_TRACE(c.name);
    Open_head();
    Diag()->failed_init_log = 1;
    // One refusal per round, so a failure can be put down to the step named in the trace.
    head->refuse_write(c.reg, c.nth);
    EXPECT_EQ(Call<int32_t>(kProgram_controller), 0);
    // The bit is the only memory of the failed step, and the second call depends on it.
    EXPECT_EQ(Mask(o, c.mask) & c.bit, c.bit);
    EXPECT_EQ(o->status & kObjStatusProgrammed, 0);
    EXPECT_NE(Host_file("@@FailedInit.txt").find(std::string(": ") + c.name), std::string::npos)
        << Host_file("@@FailedInit.txt");
    head->clear_refusals();
    // Cleared so that the writes checked below come from the retry and not from the failed
    // attempt.
    log().clear();
    EXPECT_EQ(Call<int32_t>(kProgram_controller), 1);
    // 0x10 has no step; extension bits 1 and 2 are marked and applied by none.
    EXPECT_EQ(o->Hw_update_mask & ~kHwMarkOnly, 0u);
    EXPECT_EQ(o->Readout_update_mask, 0u);
    EXPECT_EQ(SkvLN_ext(o)->board_mask, 0x3u);
    EXPECT_NE(o->status & kObjStatusProgrammed, 0);
    EXPECT_FALSE(Writes_of({c.reg}).empty()) << "written the next time";
    call_slot<int32_t>(o, kDestroy);
    o = nullptr;
    // Each round begins with a fresh object on a freshly started head, so the write counts of the
    // table hold again.
    head->power_up();
    // Without this an entry left by an earlier round could satisfy the search for the next step's
    // name.
    std::remove((folder_ + "/@@FailedInit.txt").c_str());
  }
}

TEST_F(SkvLNCamera, TheStepsRunInTheirOrderWithTheCscGroupsBeforeTheTemperature) {
  Open_head();
  ASSERT_EQ(Call<int32_t>(kProgram_controller), 1);
  // The registers in decimal, while the log has them in hex; the prefix built below converts them.
  // The first write of each stands for its step.
  const uint32_t order[] = {80,   42,   54,   34,   52,   56,   58, 60, kSkvRegNdrBase, kRegAdcGain, kSkvRegShutterDac,
                            kSkvRegDac, kSkvRegVprscl, kSkvRegFpaCtrl, 72, kSkvRegHeater, 46};
  std::vector<size_t> first;
  const Lines w = Writes();
  for (uint32_t reg : order) {
    char prefix[24];
    std::snprintf(prefix, sizeof prefix, "W 0x%x=", reg);
    // rfind at position 0 tests for a leading match. The equals sign in the prefix keeps a
    // register from matching a longer address that begins with the same digits.
    const auto at = std::find_if(w.begin(), w.end(), [&](const std::string& l) { return l.rfind(prefix, 0) == 0; });
    ASSERT_NE(at, w.end()) << reg;
    first.push_back(static_cast<size_t>(at - w.begin()));
  }
  for (size_t i = 1; i < first.size(); ++i) EXPECT_LT(first[i - 1], first[i]) << order[i];
  EXPECT_EQ(*Csc_mask(o), 0u);
  // The exposure-clean bit is cleared without a page.
  EXPECT_EQ(o->Hw_update_mask & kHwExpoCleanPattern, 0u);
  EXPECT_EQ(Writes_of({34}).size(), 8u) << "four pages, two address writes each";
}

TEST_F(SkvLNCamera, AFailedCscGroupIsLoggedKeptAndRetried) {
  Open_head();
  Diag()->failed_init_log = 1;
  head->refuse_write(kSkvRegVprscl);
  // The CSC update answers with its last group (the control register).
  EXPECT_EQ(Call<int32_t>(kProgram_controller), 1);
  // An exact comparison: the other groups were applied and cleared, and the refused one alone is
  // kept.
  EXPECT_EQ(*Csc_mask(o), kSkvVprscl);
  EXPECT_NE(Host_file("@@FailedInit.txt").find(": UPDATE_VPRSCL_SKVLN_CCD"), std::string::npos);
  head->clear_refusals();
  EXPECT_EQ(Call<int32_t>(kProgram_controller), 1);
  EXPECT_EQ(*Csc_mask(o), 0u);
}

// ---- Chip table ------------------------------------------------------------------------------
TEST(OskavelChips, TheChipTableKeepsTheSensorsOfTheFamiliesAndTheirDefaults) {
  // The database may already have been bound earlier in the same process, so it is bound just when
  // it is absent.
  if (Get_chip_database() == nullptr) {
    ASSERT_EQ(Bind_chip_database(), 1);
  }
  EXPECT_EQ(Get_default_head_chip(kSkvLNType), 180);
  EXPECT_EQ(Get_default_head_chip(kZorVUlmethType), 155);
  EXPECT_EQ(Get_default_head_chip(kZorVSiType), 155);
  // Type 34 is paired with both its sensors, the default 180 and also 179; the two checks after
  // the loop cross the families and must be refused.
  for (auto [type, chip] : {std::pair{34, 180}, {34, 179}, {31, 155}, {36, 155}})
    EXPECT_EQ(Chipdb_IsChipSupportedBy(nullptr, type, chip), 1) << type << "/" << chip;
  EXPECT_EQ(Chipdb_IsChipSupportedBy(nullptr, 34, 155), 0);
  EXPECT_EQ(Chipdb_IsChipSupportedBy(nullptr, 31, 180), 0);
}

}  // namespace

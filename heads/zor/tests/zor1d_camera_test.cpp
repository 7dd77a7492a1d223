// The Zor1D camera (type 33) on the simulated head: rate lists, gains and the
// camera control word, the NONE hooks, the parameters it does not offer, the
// camera defaults, the programming steps and their faults, the table-mode
// sequence of the ADC offset and the DAC table entries checked against the
// table.
#include <gtest/gtest.h>

#include "zor1d_fixture.h"

namespace {

using namespace zor1d_test;

class Zor1DCamera : public Zor1DTest {};

// The field current is the rate expected right after the open; it is not checked when the list is
// empty.
struct Rate_case {
  const char* name;
  uint16_t word;
  bool demo;
  std::vector<int32_t> rates;
  int32_t current;
};

class Zor1DRates : public Zor1DTest, public testing::WithParamInterface<Rate_case> {
 protected:
  // The rate word becomes part of the simulated head before the controller is created, so the open
  // already finds it.
  Zor1DRates() : Zor1DTest(168, GetParam().word) {}
};

TEST_P(Zor1DRates, TheRateWordGivesTheListAndTheSlowestRate) {
  const Rate_case& c = GetParam();
  Create(kZor1DType);
  ASSERT_EQ(Call<int32_t>(kSet_interface_type, c.demo ? kInterfaceDemo : kInterfaceGige, int32_t{1}), 1);
  EXPECT_EQ(Rates(), c.rates);
  Parameter_info info{};
  // With no rate at all the rate parameter itself must be reported as not available, not as an
  // empty list.
  EXPECT_EQ(Call<int32_t>(kIsAvail, int32_t{95}, &info), c.rates.empty() ? 0 : 1);
  if (!c.rates.empty()) {
    EXPECT_EQ(o->controller_speed, c.current);
    EXPECT_EQ(info.default_value, c.current) << "the slowest rate is the default";
  }
}

// 0x0AA0 has bits 5, 7, 9 and 11 set and yields four rates; 0x0800 has bit 11 alone and yields 13.
// The demo answer 0x55 has bits 0, 2, 4 and 6, none of those four, so its list is empty whatever
// word the head holds.
INSTANTIATE_TEST_SUITE_P(Words, Zor1DRates,
                         testing::Values(Rate_case{"all_four", 0x0AA0, false, {10, 11, 12, 13}, 10},
                                         Rate_case{"five_MHz_only", 0x0800, false, {13}, 13},
                                         // The demo port answers 0x55: no rate bit.
                                         Rate_case{"demo", 0x0AA0, true, {}, 0}),
                         [](const testing::TestParamInfo<Rate_case>& i) { return std::string(i.param.name); });

TEST_F(Zor1DCamera, TheGainAsEitherCodeSetsTheOtherAndTheCameraControlWord) {
  Load_tables();
  Open_zor1d();
  // A full programming first clears what the open left pending, so the writes counted later come
  // from the gain changes.
  ASSERT_EQ(Call<int32_t>(kProgram_controller), 1);
  EXPECT_EQ(Set(512, 1), 1);
  EXPECT_EQ(Get(220), 1);
  EXPECT_EQ(o->Hw_update_mask & kHwAdcOffset, kHwAdcOffset);
  log().clear();
  // Gain 1 was set but never programmed, so the next programming must write the word for gain 2
  // alone.
  EXPECT_EQ(Set(512, 2), 1);
  EXPECT_EQ(Get(220), 3);
  ASSERT_EQ(Call<int32_t>(kProgram_controller), 1);
  EXPECT_EQ(Writes_of(kZor1DRegCamCtrl), Lines{W(0x6C0, 0x10)});
  log().clear();
  EXPECT_EQ(Set(220, 1), 1);
  EXPECT_EQ(Get(512), 1);
  ASSERT_EQ(Call<int32_t>(kProgram_controller), 1);
  // The two words differ in bit 0x04: gain 1 writes 0x14 and gain 2 writes 0x10.
  EXPECT_EQ(Writes_of(kZor1DRegCamCtrl), Lines{W(0x6C0, 0x14)});
  // Values outside the sets are refused.
  EXPECT_EQ(Set(220, 2), 0);
  EXPECT_EQ(Set(512, 3), 0);
}

// Checks the state straight after creation, before any interface is opened, so these are the
// defaults and not values read from a head.
TEST_F(Zor1DCamera, CreatedItMarksEverythingWithTheCscMaskSeven) {
  Create(kZor1DType);
  EXPECT_EQ(o->Hw_update_mask, 0xC5F3Du);
  EXPECT_EQ(o->Readout_update_mask, 0x3Fu);
  EXPECT_EQ(Csc()->mask, 7u);
  EXPECT_EQ(Csc()->gain, 3);
  EXPECT_EQ(Csc()->gain_choice, 2);
  EXPECT_EQ(o->controller_speed, 12);
  EXPECT_EQ(Ext()->aux_mask, 15);
  EXPECT_EQ(P()->gain_offset_index, 0);
}

TEST_F(Zor1DCamera, TheNoneHooksAnswerHandledWithNothingFilledAndLogOnceInTheLibrarysLife) {
  Create(kZor1DType);
  Diag()->failed_init_log = 1;
  // A second controller shows that the logging is limited for the process and not for each
  // controller. The test makes it by hand and has to destroy it itself.
  Controller_object* second = Create_controller_Zor1D(kZor1DType);
  ASSERT_NE(second, nullptr);
  Get_diag_block(second)->failed_init_log = 1;
  for (Controller_object* x : {o, second}) {
    Parameter_info info{};
    info.count = 77;
    EXPECT_EQ(call_slot<int32_t>(x, kIsAvail, int32_t{220}, &info), 1);
    EXPECT_EQ(info.count, 0) << "the dispatcher zero-fills the description";
    int32_t v = 77;
    EXPECT_EQ(call_slot<int32_t>(x, kGetEnumParam, int32_t{220}, int32_t{0}, &v), 1);
    EXPECT_EQ(v, 77) << "the item is left as it was";
    // The description answered with access 0: the set is refused.
    EXPECT_EQ(call_slot<int32_t>(x, kSetLongParam, int32_t{220}, int32_t{1}), 0);
  }
  call_slot<int32_t>(second, kDestroy);
  // Two controllers call both hooks, four calls in all, yet the count is 2.
  EXPECT_EQ(Zor1D_none_hook_logs(), 2) << "IsAvail and GetEnumParm, each once";
  const std::string text = Host_file("@@FailedInit.txt");
  for (const char* name : {"IsAvail_NONE_Zor1D()", "GetEnumParm_NONE_Zor1D()"}) {
    const size_t at = text.find(name);
    // A name may be missing from this file, because an earlier test in the same process can have
    // used up its single log line. Only a second occurrence is an error.
    if (at != std::string::npos) {
      EXPECT_EQ(text.find(name, at + 1), std::string::npos) << name;
    }
  }
}

TEST_F(Zor1DCamera, TheCodesTheFamilyDoesNotOfferAreNotAvailable) {
  Open_zor1d();
  // The answer must be a plain 0 for each code, unlike the NONE hooks before the open, which
  // answer 1 with an empty description.
  for (int32_t code : {60, 61, 329, 330, 351, 545, 547}) {
    Parameter_info info{};
    EXPECT_EQ(Call<int32_t>(kIsAvail, code, &info), 0) << code;
  }
  Parameter_info info{};
  EXPECT_EQ(Call<int32_t>(kIsAvail, int32_t{98}, &info), 1);
  EXPECT_EQ(info.maximum, 1) << "one row";
  EXPECT_EQ(Get(269), 2);
}

// The field shutter is the type expected afterwards, also for a failed load: the two failing
// tables both end with type 6.
struct Defaults_case {
  const char* name;
  Words table;
  int32_t result;
  int32_t shutter;
  const char* message;  // null: none shown
};

class Zor1DDefaults : public Zor1DTest, public testing::WithParamInterface<Defaults_case> {};

TEST_P(Zor1DDefaults, TheFirstWordIsTheShutterType) {
  const Defaults_case& c = GetParam();
  // The table has to be in flash before the controller opens, and the load is then called once
  // more directly so that its result can be checked.
  head->flash().load(0x30000, Bytes(c.table));
  Open_zor1d();
  // Messages shown during the open are dropped, so the count below belongs to the direct call.
  Shown_diag_messages().clear();
  EXPECT_EQ(Load_camera_defaults_Zor1D(o), c.result);
  EXPECT_EQ(o->shutter_type, c.shutter);
  // The extension record is compared after a good load and after an illegal type, where it takes
  // the fallback 6 as well. For a header that fails to verify, just the controller's own field is
  // checked.
  if (c.result == 1 || std::string(c.name) == "illegal_five") {
    EXPECT_EQ(Ext()->shutter_type, c.shutter) << "the record holds the same type";
  }
  if (c.message == nullptr) {
    EXPECT_TRUE(Shown_diag_messages().empty());
  } else {
    ASSERT_EQ(Shown_diag_messages().size(), 1u);
    EXPECT_EQ(Shown_diag_messages()[0].text, c.message);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Tables, Zor1DDefaults,
    testing::Values(Defaults_case{"legal_eight", Defaults_table({8}), 1, 8, nullptr},
                    Defaults_case{"legal_one", Defaults_table({1, 4}), 1, 1, nullptr},
                    Defaults_case{"illegal_five", Defaults_table({5}), 0, 6, "DEFAULTS_LOAD_FAILED: Illegal Shutter Type"},
                    // No word to read: the header does not verify.
                    Defaults_case{"no_words", Defaults_table({}, 0), 0, 6,
                                  "DEFAULTS_LOAD_FAILED: Verification of the Header (Header[4]=0x0000)"}),
    [](const testing::TestParamInfo<Defaults_case>& i) { return std::string(i.param.name); });

TEST_F(Zor1DCamera, TheGnosControlIsTouchedOnlyByTheTableModeSequence) {
  Load_tables();
  Open_zor1d();
  ASSERT_EQ(Call<int32_t>(kProgram_controller), 1);
  // Each switch reads v, writes v | 0x81, then that & ~0x01 before a block
  // and & ~0x81 at the end; the head keeps what was written.
  EXPECT_EQ(Accesses_of(kZor1DRegGnosCtrl),
            (Lines{"R 0x6ce=0x0", "W 0x6ce=0x81", "W 0x6ce=0x80", "R 0x6ce=0x80", "W 0x6ce=0x81", "W 0x6ce=0x80",
                   "R 0x6ce=0x80", "W 0x6ce=0x81", "W 0x6ce=0x0"}));
  // Group 1 offsets, then the normalize row to 0x62 and the offset row to
  // 0x64: rate 10 is index 0, high gain row 1 (s2 = 20), offsets from 2N + 1.
  EXPECT_EQ(Writes_of(kZor1DRegOffsetA), Lines{W(0x1C, Entry(1, 2))});
  // Group 1 entries are two words long, so row 1 begins at word 2: word 2 goes to register 0x1C
  // and word 3 to 0x1E.
  EXPECT_EQ(Writes_of(kZor1DRegOffsetB), Lines{W(0x1E, Entry(1, 3))});
  const Lines normalize = Writes_of(kZor1DRegNormalize), offsets = Writes_of(kZor1DRegDigitalOffset);
  ASSERT_EQ(normalize.size(), 20u);
  // Rows of group 2 hold 20 words, so row 1 starts at word 1 * 20 = 20.
  EXPECT_EQ(normalize.front(), W(0x62, Entry(2, 20)));
  ASSERT_EQ(offsets.size(), 20u);
  // With four rates the offset rows start at 2 * 4 + 1 = 9, so the first word is number 9 * 20 =
  // 180.
  EXPECT_EQ(offsets.front(), W(0x64, Entry(2, 9 * 20)));
  // Bias: group-3 row of rate 0, high gain; shutter DAC: the eight words, the sixth to 112.
  EXPECT_EQ(Writes_of(kZor1DRegBiasDac), Lines{W(0x6D0, Entry(3, 1))});
  EXPECT_EQ(Writes_of(kZor1DRegShutterDac).size(), 8u);
  // Word 5 of group 4 is the sixth of the eight, and its low nine bits alone go to register 112.
  EXPECT_EQ(Writes_of(112), Lines{W(112, Entry(4, 5) & 0x1FF)});
  EXPECT_EQ(Writes_of(kZor1DRegVprescale), Lines{W(0x6C2, 40)});
  // A second programming with nothing pending touches none of them.
  log().clear();
  // The steps ran and cleared their marks the first time, so the control register is not even read
  // now.
  ASSERT_EQ(Call<int32_t>(kProgram_controller), 1);
  EXPECT_TRUE(Accesses_of(kZor1DRegGnosCtrl).empty());
}

TEST_F(Zor1DCamera, TheExposureCleanBitIsClearedWithoutAPage) {
  Load_tables();
  Open_zor1d();
  ASSERT_EQ(Call<int32_t>(kProgram_controller), 1);
  // Both masks are set outright, leaving this one bit pending, so any register write seen below
  // could come from this step alone.
  o->Hw_update_mask = kHwExpoCleanPattern;
  o->Readout_update_mask = 0;
  log().clear();
  ASSERT_EQ(Call<int32_t>(kProgram_controller), 1);
  EXPECT_EQ(o->Hw_update_mask, 0u);
  EXPECT_TRUE(Writes_of(32).empty() && Writes_of(36).empty()) << "no scan-RAM write";
}

// The register whose nth write each step makes first (scan pages: the
// horizontal page address 38, written twice a page).
struct Fault_case {
  // The text in update is what must appear in the failure log, and nth picks which write to reg is
  // refused, counted from the moment the refusal is set.
  const char* name;
  uint32_t reg;
  uint32_t nth;
  bool readout;  // the bit is in Readout_update_mask
  uint32_t bit;
  const char* update;
};

class Zor1DFaults : public Zor1DTest, public testing::WithParamInterface<Fault_case> {};

TEST_P(Zor1DFaults, AFailedStepIsLoggedAndStaysPendingWhileTheOthersRun) {
  const Fault_case& c = GetParam();
  Load_tables();
  Open_zor1d();
  // The failure log has to be switched on first, since the test reads the step's name from its
  // file.
  Diag()->failed_init_log = 1;
  head->refuse_write(c.reg, c.nth);
  EXPECT_EQ(Call<int32_t>(kProgram_controller), 0);
  // The mark of a failed step must stay set, because it is what makes the next programming try
  // that step again.
  EXPECT_EQ((c.readout ? o->Readout_update_mask : o->Hw_update_mask) & c.bit, c.bit);
  EXPECT_NE(Host_file("@@FailedInit.txt").find(c.update), std::string::npos) << Host_file("@@FailedInit.txt");
  // A single failed step is enough to keep the controller from counting as programmed.
  EXPECT_EQ(o->status & kObjStatusProgrammed, 0);
  // The later steps ran: the BNC logic out (the last step) was written.
  if (c.bit != kHwBncLogicOut) {
    EXPECT_EQ(o->Hw_update_mask & kHwBncLogicOut, 0u);
  }
  // The next programming retries it.
  ASSERT_EQ(Call<int32_t>(kProgram_controller), 1);
  EXPECT_EQ((c.readout ? o->Readout_update_mask : o->Hw_update_mask) & c.bit, 0u);
}

// Each scan page writes register 38 twice, so page p begins with write 2p - 1: the ROI page with
// write 1, pre-clean with 3, clean with 5 and continuous clean with 7. A change in the order of
// the page steps would shift these numbers.
INSTANTIATE_TEST_SUITE_P(
    Steps, Zor1DFaults,
    testing::Values(Fault_case{"adc_speed", 80, 1, false, kHwAdcSpeed, "DAC: UPDATE_ADC_SPEED"},
                    Fault_case{"intrapixel", 42, 1, false, kHwIntrapixel, "DAC: UPDATE_INTRAPIX"},
                    Fault_case{"shutter_comp", 54, 1, false, kHwShutterComp, "DAC: UPDATE_SHTR_COMP_TIME"},
                    Fault_case{"roi", 38, 1, true, kRoRoi, "DAC: UPDATE_ROI"},
                    Fault_case{"pre_clean", 38, 3, false, kHwPreCleanPattern, "DAC: UPDATE_PRE_CLN_PTTN"},
                    Fault_case{"clean", 38, 5, false, kHwCleanPattern, "DAC: UPDATE_CLN_PTTN"},
                    Fault_case{"cont_clean", 38, 7, false, kHwContCleanPattern, "DAC: UPDATE_CONT_CLN_PTTN"},
                    Fault_case{"exposure", 52, 2, true, kRoExposure, "DAC: UPDATE_EXPOSURE"},
                    Fault_case{"cleans", 56, 1, true, kRoCleans, "DAC: UPDATE_CLEANS"},
                    Fault_case{"timing_mode", 58, 1, true, kRoTimingMode, "DAC: UPDATE_TIMING_MODE"},
                    Fault_case{"frame_count", 60, 1, true, kRoFrameCount, "DAC: UPDATE_FRAME_COUNT"},
                    Fault_case{"adc_offset_block", 0x62, 3, false, kHwAdcOffset, "DAC: UPDATE_ADC_OFFSET"},
                    Fault_case{"shutter_dac", 0x6C6, 2, false, kHwShutterDac, "DAC: UPDATE_SHTR_DAC"},
                    Fault_case{"temperature", 72, 1, false, kHwTemperature, "DAC: UPDATE_TEMPERATURE"},
                    Fault_case{"fan", 70, 1, false, kHwFanControl, "UPDATE_FAN_CTRL"},
                    Fault_case{"bnc_logic_out", 46, 1, false, kHwBncLogicOut, "DAC: UPDATE_BNC_LOGIC_OUT"}),
    [](const testing::TestParamInfo<Fault_case>& i) { return std::string(i.param.name); });

TEST_F(Zor1DCamera, AFailedOffsetBlockStillLeavesTableModeAndFailsTheStep) {
  Load_tables();
  Open_zor1d();
  // The fifth write is refused, so four words are logged and the rest of the row is not attempted.
  head->refuse_write(kZor1DRegDigitalOffset, 5);
  EXPECT_EQ(Update_adc_offset_Zor1D(o), 0);
  EXPECT_EQ(Writes_of(kZor1DRegDigitalOffset).size(), 4u) << "the block stops at the refused write";
  // Leaving table mode must not depend on the block: the last write to the control register is 0,
  // and both mode bits are clear in the head itself.
  EXPECT_EQ(Writes_of(kZor1DRegGnosCtrl).back(), W(0x6CE, 0)) << "table mode left";
  EXPECT_EQ(head->registers().peek(kZor1DRegGnosCtrl) & 0x81u, 0u);
  // The shutter DAC: a refused DAC word fails the step, register 112 is still written.
  log().clear();
  head->refuse_write(kZor1DRegShutterDac, 1);
  EXPECT_EQ(Update_shutter_dac_Zor1D(o), 0);
  // The failed DAC word does not hold back the write to register 112, yet the step as a whole
  // still reports 0.
  EXPECT_EQ(Writes_of(112).size(), 1u);
}

// Each case calls its update function directly through the pointer, so no other programming step
// can add writes.
struct Short_table_case {
  const char* name;
  Dac_shape shape;
  int32_t (*update)(Controller_object*);
  uint32_t reg;
};

class Zor1DShortTables : public Zor1DTest, public testing::WithParamInterface<Short_table_case> {};

TEST_P(Zor1DShortTables, AnEntryOutsideItsGroupWritesNothing) {
  const Short_table_case& c = GetParam();
  Load_tables(true, true, c.shape);
  Open_zor1d();
  log().clear();
  EXPECT_EQ(c.update(o), 0);
  EXPECT_TRUE(Writes_of(c.reg).empty());
  // The entries are checked before table mode is entered, so a table that is too short leaves the
  // control register alone.
  EXPECT_TRUE(Writes_of(kZor1DRegGnosCtrl).empty());
}

// In each shape the first braces give the entries in each group and the second the words in each
// entry. One entry in group 1 or 3 leaves no row 1, nine entries in group 2 end at row 8, and a
// group 4 entry of seven words lacks the eighth. In the group 2 case group 1 would fit, yet its
// register must stay unwritten too.
INSTANTIATE_TEST_SUITE_P(
    Groups, Zor1DShortTables,
    testing::Values(
        // Rate 10 high gain needs row 1 of group 1 and the offset row 2N + 1 = 9 of group 2.
        Short_table_case{"group_1", {{1, 16, 8, 1}, {2, 20, 1, 8}}, Update_adc_offset_Zor1D, 0x1C},
        Short_table_case{"group_2_offsets", {{8, 9, 8, 1}, {2, 20, 1, 8}}, Update_adc_offset_Zor1D, 0x1C},
        Short_table_case{"group_3", {{8, 16, 1, 1}, {2, 20, 1, 8}}, Update_bias_Zor1D, 0x6D0},
        Short_table_case{"group_4", {{8, 16, 8, 1}, {2, 20, 1, 7}}, Update_shutter_dac_Zor1D, 0x6C6}),
    [](const testing::TestParamInfo<Short_table_case>& i) { return std::string(i.param.name); });

TEST_F(Zor1DCamera, TheAuxPortMasksItsOutputAndReadsRegister14) {
  Open_zor1d();
  // The write is accepted although 0x3C has bits outside the mask; they are dropped without an
  // error.
  EXPECT_EQ(Call<int32_t>(kWrite_aux_port, int32_t{0x3C}), 1);
  // The mask is 15 after creation, so 0x3C & 0x0F leaves 0x0C in the low byte, and the mask itself
  // appears in the high byte: 0x0F0C.
  EXPECT_EQ(Writes_of(kZor1DRegAuxOut), Lines{W(0x6CA, 0x0F0C)});
  // The record keeps the masked value and not the one the caller passed.
  EXPECT_EQ(Ext()->aux_value, 0x0C);
  EXPECT_EQ(Call<int32_t>(kRead_aux_port), 5);
}

}  // namespace

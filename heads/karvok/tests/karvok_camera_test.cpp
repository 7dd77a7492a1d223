// The Karvok camera (type 30) and its analog front end on the simulated head:
// the rate map by FPGA revision, the demo opening, the sensor set-ups, the
// shutter types of the defaults table, the amplifier codes, failed steps, the
// camera control word, the DACs with the reset-drain start, the ADC offsets
// and the gain/offset index.
#include <gtest/gtest.h>

#include <algorithm>

#include "diag/register_config.h"
#include "karvok_fixture.h"

namespace {

using namespace karvok_test;

struct Revision_case {
  const char* name;
  uint16_t revision;
  std::vector<int32_t> rates;  // sorted
};

class KarvokRates : public KarvokTest, public testing::WithParamInterface<Revision_case> {
 protected:
  // Both cases give the head the same rate word, 0x7000, so only the revision can explain why one
  // offers three rates and the other a single one.
  KarvokRates() : KarvokTest(171, GetParam().revision, 0x7000) {}
};

TEST_P(KarvokRates, TheRevisionDecidesWhatTheUpperBitsMean) {
  Open_karvok();
  std::vector<int32_t> rates = Rates();
  std::sort(rates.begin(), rates.end());
  EXPECT_EQ(rates, GetParam().rates);
}

INSTANTIATE_TEST_SUITE_P(Revisions, KarvokRates,
                         testing::Values(Revision_case{"rev_257", 257, {13, 18, 26}},
                                         Revision_case{"rev_256", 256, {13}}),
                         [](const testing::TestParamInfo<Revision_case>& i) { return std::string(i.param.name); });

class KarvokCamera : public KarvokTest {};

// Open_karvok is not used here, since it opens the GigE interface and clears the log, and this
// test needs the log of the opening itself to show that nothing was accessed.
TEST_F(KarvokCamera, TheDemoOpeningOffersRateFourOnlyAndReadsNothing) {
  Create(kKarvokType);
  ASSERT_EQ(Call<int32_t>(kSet_interface_type, kInterfaceDemo, int32_t{0}), 1);
  EXPECT_EQ(Rates(), std::vector<int32_t>{4});
  EXPECT_EQ(o->controller_speed, 4);
  EXPECT_EQ(P()->system_id, 0x2800 + 171);
  EXPECT_TRUE(log().lines().empty()) << "no NVRAM, no register of the head";
  EXPECT_EQ(P()->dac_groups[0], nullptr);
}

struct Sensor_case {
  int32_t sensor;
  int32_t clock_index;
  uint32_t start;
  // A cleans of -1 means that the set-up is not checked for these four parameters.
  int32_t cleans, rows98, p60, p61;
  int32_t amplifier;  // CSC words 2 and 3 after the set-up
};

// One opened head runs through all five sensors, so each case also shows that a set-up replaces
// what the sensor before it left behind.
TEST_F(KarvokCamera, TheSensorSetUpsAreData) {
  Load_tables();
  Open_karvok();
  const Sensor_case cases[] = {
      {102, 1, 0x5200, -1, -1, -1, -1, 0}, {171, 2, 0x5000, 1, 256, 3, 5, 0}, {103, 1, 0x5200, -1, -1, -1, -1, 1},
      {174, 2, 0x5000, 1, 256, 3, 5, 0},   {177, 1, 0x5200, -1, -1, -1, -1, 1},
  };
  for (const Sensor_case& c : cases) {
    SCOPED_TRACE(c.sensor);
    // Known values before each set-up keep the cases independent. Sensor 171 ends with clock index
    // 2 and sensor 103 with amplifier 1, while the sensors that follow them expect 1 and 0.
    set_byte(o, kBVClockCurrent, 1);
    set_byte(o, kBVClockDefault, 1);
    Csc()->amplifier = Csc()->amplifier2 = 0;
    ASSERT_EQ(Call<int32_t>(kSet_sensor_type, c.sensor), 1);
    EXPECT_EQ(get_byte(o, kBVClockCurrent), c.clock_index);
    EXPECT_EQ(Csc()->reset_drain_start, c.start);
    EXPECT_EQ(P()->option_mask, 9);
    if (c.cleans >= 0) {
      EXPECT_EQ(o->cleanscans, c.cleans);
      EXPECT_EQ(o->param98, c.rows98);
      EXPECT_EQ(o->param60, c.p60);
      EXPECT_EQ(o->param61, c.p61);
    }
    EXPECT_EQ(Csc()->amplifier, c.amplifier);
    EXPECT_EQ(Csc()->amplifier2, c.amplifier);
    EXPECT_DOUBLE_EQ(P()->temp_setpoint, -120.0);
    EXPECT_EQ(P()->analog_gains, 3);
  }
}

struct Shutter_case {
  int16_t table_type;
  int32_t result, shutter, items;
};

// Type 6 is accepted and gives one choice; type 8 is accepted and gives two. Type 5 is illegal:
// the load returns 0, shows a message and falls back to shutter 6 with one choice.
TEST_F(KarvokCamera, TheDefaultsTableGivesTheShutterTypes) {
  const Shutter_case cases[] = {{6, 1, 6, 1}, {8, 1, 8, 2}, {5, 0, 6, 1}};
  for (const Shutter_case& c : cases) {
    SCOPED_TRACE(c.table_type);
    // The flash has to hold this round's table before the camera is opened and the defaults are
    // loaded from it.
    head->flash().load(0x30000, Bytes(Defaults_table({static_cast<uint16_t>(c.table_type)})));
    Open_karvok();
    // Anything shown during the opening is dropped, so that the single message expected for type 5
    // comes from the explicit load below.
    Shown_diag_messages().clear();
    EXPECT_EQ(Load_camera_defaults_Gv10P(o), c.result);
    EXPECT_EQ(o->shutter_type, c.shutter);
    EXPECT_EQ(Ext()->shutter_type, c.shutter);
    Parameter_info info{};
    ASSERT_EQ(Call<int32_t>(kIsAvail, int32_t{86}, &info), 1);
    EXPECT_EQ(info.count, c.items);
    if (c.result == 0) {
      ASSERT_EQ(Shown_diag_messages().size(), 1u);
      EXPECT_EQ(Shown_diag_messages()[0].text, "DEFAULTS_LOAD_FAILED: Illegal Shutter Type");
    }
    EXPECT_EQ(Call<int32_t>(kSet_shutter_type, int32_t{7}), 0) << "only 6 or the table's type";
    Call<int32_t>(kDestroy);
    // The object is gone after kDestroy; null keeps the fixture from using the old pointer, and
    // the next round creates a new camera.
    o = nullptr;
  }
}

TEST_F(KarvokCamera, TheAmplifierThrough228SetsBothWordsAndTheSameValueMarksNothing) {
  Load_tables();
  Open_karvok();
  // Sensor 103 sets the amplifier to 1, which makes the 2 written below a real change.
  ASSERT_EQ(Call<int32_t>(kSet_sensor_type, int32_t{103}), 1);
  // Programming first works off the update bits left by the opening and the sensor change, so that
  // the bits checked afterwards can be put down to parameter 228.
  ASSERT_EQ(Call<int32_t>(kProgram_controller), 1);
  Csc()->mask = 0;
  EXPECT_EQ(Set(228, 2), 1);
  EXPECT_EQ(Csc()->amplifier, 2);
  EXPECT_EQ(Csc()->amplifier2, 2);
  EXPECT_EQ(P()->gain_offset_index, 2);
  EXPECT_EQ(o->Hw_update_mask & 0x5004u, 0x5004u);
  EXPECT_EQ(o->Readout_update_mask & kRoRoi, kRoRoi);
  EXPECT_EQ(Csc()->mask & 3u, 3u);
  EXPECT_EQ(Get(219), 2);
  ASSERT_EQ(Call<int32_t>(kProgram_controller), 1);
  Csc()->mask = 0;
  // The masks are kept for comparison rather than expected to be zero, because a bit that no step
  // handles can stay set after programming.
  const uint32_t hw = o->Hw_update_mask, ro = o->Readout_update_mask;
  // The parameter slot marks by code; the option hook itself marks nothing.
  EXPECT_EQ(SetLParm_Gv10P(o, 228, 2), 1);
  EXPECT_EQ(o->Hw_update_mask, hw);
  EXPECT_EQ(o->Readout_update_mask, ro);
  EXPECT_EQ(Csc()->mask, 0u);
  EXPECT_EQ(Set(228, 3), 0);
}

// The Addr column of the log holds the update bit, 0x0008 or 0x0002, and not the register that
// refused the write, 46 or 58.
TEST_F(KarvokCamera, FailedStepsAreLoggedWithTheirBitValues) {
  Load_tables();
  Open_karvok();
  Diag()->failed_init_log = 0x101;  // appended
  head->refuse_write(46, 1);  // BNC logic out
  head->refuse_write(58, 1);  // trigger control
  EXPECT_EQ(Call<int32_t>(kProgram_controller), 0);
  const std::string text = Host_file("@@FailedInit.txt");
  EXPECT_NE(text.find("Addr=0x0008: Data=0xFFFFFFFF  : DAC: UPDATE_BNC_LOGIC_OUT"), std::string::npos) << text;
  EXPECT_NE(text.find("Addr=0x0002: Data=0xFFFFFFFF  : DAC: UPDATE_TIMING_MODE"), std::string::npos) << text;
  // The update bits must outlive the failed call, otherwise the work still to be done would be
  // forgotten.
  EXPECT_EQ(o->Readout_update_mask & 0x22u, 0x22u);
  EXPECT_EQ(o->Hw_update_mask & 0x10u, 0x10u) << "no step handles bit 0x10";
}

TEST_F(KarvokCamera, TheCameraControlWordOfGainAmplifierAndSpeed) {
  Load_tables();
  Open_karvok();
  ASSERT_EQ(Call<int32_t>(kSet_sensor_type, int32_t{103}), 1);
  Csc()->gain = 3;
  Csc()->amplifier = 2;
  // The fastest rate is taken from the head's own mask, so the test does not depend on which
  // number that rate has.
  o->controller_speed = Fastest_adc_rate(static_cast<uint32_t>(o->speed_mask));
  ASSERT_EQ(Update_camctrl_Gv10P(o), 1);
  Csc()->gain = 1;
  Csc()->amplifier = 1;
  o->controller_speed = 8;
  ASSERT_EQ(Update_camctrl_Gv10P(o), 1);
  // Between the two words, 0x17 and 0x18, the low four bits all flip and bit 4 stays set.
  // Comparing the whole list also proves that each update writes the register exactly once.
  EXPECT_EQ(Writes_of(kKarvokRegCamCtrl), (Lines{W(0x640, 0x17), W(0x640, 0x18)}));
}

TEST_F(KarvokCamera, TheFirstDacUpdateStartsTheResetDrainOutsideTheGuard) {
  Load_tables();
  Open_karvok();
  // This count is taken before the test enters the guard itself. That entry accounts for one more
  // state, so anything beyond guards_before + 1 must come from the update leaving and entering
  // again.
  const size_t guards_before = head->guard_states().size();
  Guard_hardware_update(&P()->guard_count, kGuardEnter, Port());
  log().clear();
  const uint32_t t0 = os::tick_count();
  ASSERT_EQ(Update_dac_Gv10P(o), 1);
  EXPECT_GE(os::tick_count() - t0, 100u) << "100 ms of virtual time";
  const Lines h = Writes_of(kKarvokRegHorizontalDac);
  // The first update writes eight words and then one more: the fifth carries the start value, and
  // the ninth replaces it with the table value. Table words of this group begin with 4, so they
  // cannot be mistaken for 0x5000.
  ASSERT_EQ(h.size(), 9u);
  EXPECT_EQ(h[4], W(0x644, 0x5000)) << "sensor 171 starts at 0x5000";
  int32_t vi = 0, hi = 0, hf = 0;
  ASSERT_EQ(Get_gain_offset_index_Gv10P(o, nullptr, nullptr, &vi, &hi, &hf), 1);
  EXPECT_EQ(h[8], W(0x644, Entry(4, hi + 4))) << "then the table value";
  const std::vector<uint16_t> guards = head->guard_states();
  EXPECT_GT(guards.size(), guards_before + 1) << "left and entered again";
  EXPECT_EQ(P()->guard_count, 1);
  EXPECT_EQ(Csc()->reset_drain_pending, 0);
  log().clear();
  // The pending flag is now 0, so the start value and the extra ninth write are gone and the fifth
  // word comes straight from the table.
  ASSERT_EQ(Update_dac_Gv10P(o), 1);
  EXPECT_EQ(Writes_of(kKarvokRegHorizontalDac).size(), 8u) << "the second update writes the table value directly";
  EXPECT_EQ(Writes_of(kKarvokRegHorizontalDac)[4], W(0x644, Entry(4, hi + 4)));
  Guard_hardware_update(&P()->guard_count, kGuardLeave, Port());
}

TEST_F(KarvokCamera, AFailedResetDrainWriteFailsTheUpdateAndKeepsItPending) {
  Load_tables();
  Open_karvok();
  // Nine matches the writes of a first update, the ninth being the table value that replaces the
  // start value. The flag must stay at 1 when the sequence does not complete.
  head->refuse_write(kKarvokRegHorizontalDac, 9);
  EXPECT_EQ(Update_dac_Gv10P(o), 0);
  EXPECT_EQ(Csc()->reset_drain_pending, 1);
}

TEST_F(KarvokCamera, TheGainOffsetIndexAndTheAdcOffsets) {
  Load_tables();
  Open_karvok();
  // R = 1 (500 kHz), G = 3, hp = 0, hb = 1, vb = 0, g = 2 (high gain).
  ASSERT_EQ(Call<int32_t>(kSet_controller_speed, int32_t{10}), 1);
  Csc()->gain = 3;
  Csc()->amplifier = Csc()->amplifier2 = 1;
  // Byte 236 switches horizontal binning on and byte 237 leaves vertical binning off, the hb and
  // vb of the line above.
  set_private_byte(o, 236, 1);
  set_private_byte(o, 237, 0);
  int32_t a = 0, d = 0, v = 0, hv = 0, hh = 0;
  ASSERT_EQ(Get_gain_offset_index_Gv10P(o, &a, &d, &v, &hv, &hh), 1);
  // Each index is a row times the words per row of its group. Horizontal rows 11 and 8 of eight
  // words start at 88 and 64; analog row 5 of two words, second word, is 11; digital row 5 of
  // three words starts at 15.
  EXPECT_EQ(hh, 11 * 8);
  EXPECT_EQ(hv, 8 * 8);
  EXPECT_EQ(a, 5 * 2 + 1);
  EXPECT_EQ(d, 5 * 3);
  // The digital offset by PBC: the second word without it, the first with it.
  P()->pbc_mode = 0;
  log().clear();
  ASSERT_EQ(Update_adc_offset_Gv10P(o), 1);
  // With a = 11 and d = 15 the words are 0x100B, 0x2010 and 0x2011. With PBC the register 0x64
  // gets 0x200F instead.
  EXPECT_EQ(Writes(), (Lines{W(0x1E, Entry(1, a)), W(0x64, Entry(2, d + 1)), W(0x62, Entry(2, d + 2))}));
  P()->pbc_mode = 2;
  set_private_byte(o, 245, 1);
  log().clear();
  ASSERT_EQ(Update_adc_offset_Gv10P(o), 1);
  EXPECT_EQ(Writes_of(0x64), Lines{W(0x64, Entry(2, d))});
  // A register the configuration file fixed is skipped as done.
  Write_host_file("cfg.txt", "1E, 0123\n");
  ASSERT_EQ(Load_register_config_file(o, "cfg.txt"), 0);
  // Loading the file is not enough for the skip; the protect flag is set as well. The update still
  // returns 1, since a skipped register is no failure.
  Register_diag().hw_config_flags = kHwConfigProtect;
  log().clear();
  EXPECT_EQ(Update_adc_offset_Gv10P(o), 1);
  EXPECT_TRUE(Writes_of(0x1E).empty());
}

// With the gain/offset listing switched on the index writes the listing of
// the rows and the words it chose; without it nothing.
TEST_F(KarvokCamera, TheGainOffsetListingShowsTheRowsAndWords) {
  Load_tables();
  Open_karvok();
  ASSERT_EQ(Call<int32_t>(kSet_controller_speed, int32_t{10}), 1);
  Csc()->gain = 3;
  Csc()->amplifier = Csc()->amplifier2 = 1;
  set_private_byte(o, 236, 1);
  set_private_byte(o, 237, 0);
  P()->pbc_mode = 0;
  int32_t a = 0, d = 0, v = 0, hv = 0, hh = 0;
  ASSERT_EQ(Get_gain_offset_index_Gv10P(o, &a, &d, &v, &hv, &hh), 1);
  // The first call runs with the listing off and must leave no file, which also proves that the
  // text read below comes from the second call.
  EXPECT_EQ(Host_file("@@Gavrin10P_Current_GainOffsetValues.txt"), "");
  set_private_byte(o, kPByteGainOffset, 1);
  ASSERT_EQ(Get_gain_offset_index_Gv10P(o, &a, &d, &v, &hv, &hh), 1);
  const std::string t = Host_file("@@Gavrin10P_Current_GainOffsetValues.txt");
  const auto has = [&t](const std::string& line) { return t.find(line) != std::string::npos; };
  char line[96];
  EXPECT_TRUE(has("ADC Index: 1       : 0-base\n")) << t;
  EXPECT_TRUE(has("Anal Gain: 2       : = HIGH\n # AGains: 3 \n")) << t;
  EXPECT_TRUE(has(" Amp Mode: LN\n Horz Bin: YES\n Vert Bin: NO\n")) << t;
  // The listing counts rows from one, so the rows 5, 8 and 11 behind the indexes appear as 6, 9
  // and 12.
  EXPECT_TRUE(has("Anal OfSt:  6      :   x      x     x   x              \n")) << t;
  EXPECT_TRUE(has("Hz(v) DAC:  9      :   x      x     x       x          \n")) << t;
  EXPECT_TRUE(has("Hz(h) DAC: 12      :   x      x     x   x              \n")) << t;
  std::snprintf(line, sizeof line, "   0x001E: %04X    : Analog Offset\n", static_cast<unsigned>(Entry(1, a)));
  EXPECT_TRUE(has(line)) << t;
  std::snprintf(line, sizeof line, "   0x0064: %04X    : Digital Offset\n", static_cast<unsigned>(Entry(2, d + 1)));
  EXPECT_TRUE(has(line)) << t;
  // The horizontal words come from two rows: this first one from the hh row, 88 or 0x4058, and
  // word H below from the hv row, 64 + 7 = 71 or 0x4047.
  std::snprintf(line, sizeof line, " 0x0644-A: %04X   H: Video Compensation voltage adjust\n",
                static_cast<unsigned>(Entry(4, hh)));
  EXPECT_TRUE(has(line)) << t;
  std::snprintf(line, sizeof line, "        H: %04X    : Substrate voltage adjust \n",
                static_cast<unsigned>(Entry(4, hv + 7)));
  EXPECT_TRUE(has(line)) << t;
  std::snprintf(line, sizeof line, "       *H: %04X    : spare\n", static_cast<unsigned>(Entry(3, v + 7)));
  EXPECT_TRUE(has(line)) << t;
}

TEST_F(KarvokCamera, TablesTooSmallForTheIndexesWriteNothing) {
  Dac_shape shape;
  // Ten rows of eight words end at word 79, so a row such as 11, which starts at 88, lies outside.
  // The log must stay empty, which means the bounds are checked before the first write, even for
  // the vertical group that keeps its 12 rows.
  shape.rows[3] = 10;  // the horizontal rows stop short
  shape.rows[4] = 0;   // no shutter DAC row
  Load_tables({8}, shape);
  Open_karvok();
  log().clear();
  EXPECT_EQ(Update_dac_Gv10P(o), 0);
  EXPECT_EQ(Update_shutter_dac_Gv10P(o), 0);
  EXPECT_TRUE(Writes().empty());
}

}  // namespace

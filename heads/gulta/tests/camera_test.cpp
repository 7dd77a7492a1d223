// The Gulta camera head on the simulated head: rate lists and the
// amplifier/port switch, parameters, the CSC register groups and the DAC
// words, the ADC offset, the programming steps with a refused write at each,
// the camera defaults and diagnostic code 401.
#include <gtest/gtest.h>

#include "gulta_fixture.h"

namespace {

using namespace gulta_test;

// The derived fixture adds no state of its own. It gives these tests their own suite name, while
// o, head, flash() and log() come from GultaTest, and GoogleTest builds a new fixture object for
// each test.
class GultaCamera : public GultaTest {};

TEST_F(GultaCamera, ThePortsRateListsAndTheAmplifierSwitch) {
  Open_gulta();
  // 0x6A6 offers 100 kHz, 500 kHz, 1 MHz, 5 MHz; 0x6A8 2, 5, 10 MHz.
  EXPECT_EQ(Csc()->rates_amp1, 0x1620u);
  // Each set bit stands for one rate. 0x1620 has four bits set and 0x5800 has three, which gives
  // the 7 speeds counted below. Speed 13 is the last of port 1's list 6, 10, 11, 13, so its
  // zero-based index is 3.
  EXPECT_EQ(Csc()->rates_amp3, 0x5800u);
  EXPECT_EQ(o->controller_speed, 13);
  EXPECT_EQ(Count_adc_speeds_Gulta(o), 7);
  EXPECT_EQ(Get_adc_index_Gulta(o), 3);
  // A rate only the other port has is refused until the switch.
  EXPECT_EQ(Call<int32_t>(kSet_controller_speed, int32_t{19}), 0);
  EXPECT_EQ(o->status, kObjStatusInvalidValue);
  ASSERT_EQ(Call<int32_t>(kSet_controller_speed, int32_t{10}), 1);
  // The masks are cleared so that the marks checked below can come from the switch alone, not from
  // the open or the speed change before it.
  o->Hw_update_mask = o->Readout_update_mask = Csc()->mask = 0;
  // 219 = 3: port 2, its fastest rate, the prescale index of amplifier 3.
  ASSERT_EQ(Set(219, 3), 1);
  EXPECT_EQ(Csc()->port, 2);
  EXPECT_EQ(o->controller_speed, 19);
  EXPECT_EQ(o->speed_mask, 0x5800);
  EXPECT_EQ(get_byte(o, kBVClockCurrent), 1);
  EXPECT_EQ(get_byte(o, kBVClockDefault), 1);
  EXPECT_EQ(P()->gain_offset_index, 3);
  EXPECT_EQ(o->Hw_update_mask & 0x5C04u, 0x5C04u);
  EXPECT_EQ(Csc()->mask & 0x1Bu, 0x1Bu);
  EXPECT_EQ(o->Readout_update_mask & 4u, 4u);
  // The index runs on across both ports: port 2's rates follow the four of port 1, and speed 19 is
  // at position 2 of its own list, so the result is 6.
  EXPECT_EQ(Get_adc_index_Gulta(o), 4 + 2);
  // The same value again: 1, nothing marked.
  o->Hw_update_mask = o->Readout_update_mask = Csc()->mask = 0;
  // 247 takes the same amplifier numbers 1 and 3 as 219, while 228 takes the port numbers 1 and 2.
  // All three act on one selection, so after 219 = 3 neither of these calls is a change.
  EXPECT_EQ(Set(247, 3), 1);
  EXPECT_EQ(Set(228, 2), 1);
  EXPECT_EQ(o->Hw_update_mask | o->Readout_update_mask, 0u);
  EXPECT_EQ(Csc()->mask, 0x03u) << "only the parameter's own CSC marks";
  // Back on port 1: amplifier 1 with its own rate and index.
  ASSERT_EQ(Set(228, 1), 1);
  EXPECT_EQ(Csc()->amplifier, 1);
  // Speed 10 is what port 1 had before the switch, not its fastest rate 13, so the speed is kept
  // per port.
  EXPECT_EQ(o->controller_speed, 10);
  EXPECT_EQ(get_byte(o, kBVClockCurrent), 2);
  // Refused values.
  EXPECT_EQ(Set(219, 2), 0);
  EXPECT_EQ(Set(228, 3), 0);
  EXPECT_EQ(Csc()->amplifier, 1);
}

TEST_F(GultaCamera, AnIndexChangedOnOnePortIsRememberedForIt) {
  Open_gulta();
  ASSERT_EQ(Set(547, 0), 1);
  ASSERT_EQ(Set(219, 3), 1);
  EXPECT_EQ(get_byte(o, kBVClockCurrent), 1);
  ASSERT_EQ(Set(547, 3), 1);
  ASSERT_EQ(Set(219, 1), 1);
  // With one index shared by both ports this would read 3, the value just set on port 2. Port 1
  // gets back its 0, and the next switch brings back the 3.
  EXPECT_EQ(get_byte(o, kBVClockCurrent), 0);
  ASSERT_EQ(Set(219, 3), 1);
  EXPECT_EQ(get_byte(o, kBVClockCurrent), 3);
}

// One expected description. An empty items list means that the parameter has no enumeration, so
// its first kGetEnumParam call must already answer 0.
struct Describe_case {
  int32_t code;
  Parameter_info info;
  std::vector<int32_t> items;
};

TEST_F(GultaCamera, EachFamilyParameterDescribesEnumeratesSetsAndGets) {
  Open_gulta();
  const double rows = o->sensor_rows;
  // The table is filled from the freshly opened object before any Set, so the rows follow the
  // sensor's own geometry. For enumerated parameters count and maximum do not follow one rule: 219
  // has 2 and 2 for two items, 86 has 2 and 1, 96 has 1 and 1, and 95 has 4 and 0. Take them from
  // the handler's answer, not from the length of the list.
  const Describe_case cases[] = {
      {60, {1, 2, 1, rows + o->row_predummy + o->row_postdummy + o->param59, rows, double(o->param60), 1, 2}, {}},
      {61, {1, 2, 1, rows, 1, double(o->param61), 1, 2}, {}},
      {85, {2, 9, 0, 2, double(Get_chip_flag_code(o, o->sensor_type)), double(o->sensorMode), 1, 2}, {1, 3}},
      {86, {2, 9, 0, 1, 0, double(o->shutter_type), 1, 2}, {0, 6}},
      {89, {1, 1, 1, 1, 1, 1, 1, 2}, {}},
      {95, {4, 9, 0, 0, 13, 13, 1, 2}, {6, 10, 11, 13}},
      {96, {1, 9, 0, 1, 8, 8, 1, 2}, {8, 9}},
      {219, {2, 9, 0, 2, 1, 1, 1, 2}, {1, 3}},
      {247, {2, 9, 0, 2, 1, 1, 1, 2}, {1, 3}},
      {228, {2, 9, 0, 2, 1, 1, 1, 2}, {1, 2}},
      {220, {3, 9, 0, 3, 3, 3, 0, 2}, {1, 2, 3}},
      {269, {1, 1, 0, 0, 3, 3, 0, 1}, {}},
      {512, {1, 1, 1, 3, 3, 3, 1, 2}, {}},
      {547, {1, 2, 0, 3, 2, 2, 1, 2}, {}},
  };
  for (const Describe_case& c : cases) {
    SCOPED_TRACE(c.code);
    Parameter_info i{};
    ASSERT_EQ(Call<int32_t>(kIsAvail, c.code, &i), 1);
    EXPECT_EQ(i.count, c.info.count);
    EXPECT_EQ(i.value_type, c.info.value_type);
    EXPECT_EQ(i.minimum, c.info.minimum);
    EXPECT_EQ(i.maximum, c.info.maximum);
    EXPECT_EQ(i.default_value, c.info.default_value);
    EXPECT_EQ(i.current, c.info.current);
    EXPECT_EQ(i.increment, c.info.increment);
    EXPECT_EQ(i.access, c.info.access);
    std::vector<int32_t> items;
    int32_t v = 0;
    // Enumeration ends at the first index answered with 0. The bound of 10 keeps a handler that
    // accepts every index from looping without end, and is well above the longest expected list of
    // four.
    for (int32_t k = 0; k < 10 && Call<int32_t>(kGetEnumParam, c.code, k, &v) != 0; ++k) items.push_back(v);
    EXPECT_EQ(items, c.items);
  }
  // Sets and gets.
  EXPECT_EQ(Set(89, 0), 1);
  EXPECT_EQ(Get(89), 0);
  // The answer 2 is distinct from the 0 of a refusal. Here 5 lies above the maximum 1, as 300 does
  // for parameter 91 and 256 for 355. Not every range parameter does this: 512 and 547 answer 0
  // for a 4 above their maximum 3.
  EXPECT_EQ(Set(89, 5), 2);
  EXPECT_EQ(Set(96, 9), 1);
  EXPECT_EQ(Get(96), 9);
  EXPECT_EQ(Set(96, 7), 0);
  EXPECT_EQ(o->status, kObjStatusInvalidValue);
  Csc()->mask = 0;
  o->Hw_update_mask = 0;
  EXPECT_EQ(Set(220, 2), 1);
  // 220 and 512 are two views of one gain setting, the first enumerated and the second a range
  // from 1 to 3, so a value set through one is read back through the other.
  EXPECT_EQ(Get(512), 2);
  EXPECT_EQ(Csc()->mask, 0x19u);
  EXPECT_EQ(o->Hw_update_mask & kHwAdcOffset, kHwAdcOffset);
  EXPECT_EQ(Set(512, 4), 0);
  EXPECT_EQ(Set(269, 2), 0);
  EXPECT_EQ(Get(269), 3);
  EXPECT_EQ(Set(547, 4), 0);
  // Cleared again because the gain change above left marks, and the three masks below are compared
  // for equality rather than tested for single bits.
  o->Hw_update_mask = o->Readout_update_mask = Csc()->mask = 0;
  EXPECT_EQ(Set(547, 1), 1);
  EXPECT_EQ(Get(547), 1);
  EXPECT_EQ(Csc()->mask, 0x18u);
  EXPECT_EQ(o->Readout_update_mask, 4u);
  EXPECT_EQ(o->Hw_update_mask, 0x700u);
  // Without the TTL option 91 and 355 are not offered.
  Parameter_info i{};
  EXPECT_EQ(Call<int32_t>(kIsAvail, int32_t{355}, &i), 0);
  EXPECT_EQ(Set(355, 3), 0);
  set_private_byte(o, kPByteTtlControl, 1);
  ASSERT_EQ(Call<int32_t>(kIsAvail, int32_t{355}, &i), 1);
  EXPECT_EQ(i.current, 15);
  EXPECT_EQ(Set(355, 256), 2);
  EXPECT_EQ(Set(355, 7), 1);
  EXPECT_EQ(Get(355), 7);
}

TEST_F(GultaCamera, TheAuxiliaryOutputNeedsTheTtlOptionAndAMask) {
  Open_gulta();
  Parameter_info i{};
  EXPECT_EQ(Call<int32_t>(kIsAvail, int32_t{91}, &i), 0);
  EXPECT_EQ(Set(91, 3), 0);
  set_private_byte(o, kPByteTtlControl, 1);
  ASSERT_EQ(Call<int32_t>(kIsAvail, int32_t{91}, &i), 1);
  EXPECT_EQ(i.maximum, 255);
  EXPECT_EQ(Set(91, 300), 2);
  // The slot takes a plain function pointer, so the lambda cannot capture anything and hands its
  // argument over through a static. The unary plus forces the conversion to that pointer, and -1
  // means that the slot has not been called.
  static int32_t written = -1;
  set_slot(o, kWrite_aux_port, +[](Controller_object*, int32_t v) {
    written = v;
    return int32_t{1};
  });
  Ext()->aux_mask = 0;
  // A zero mask is not an error: the set answers 1 although the write slot is not called.
  EXPECT_EQ(Set(91, 3), 1);
  EXPECT_EQ(written, -1) << "no mask: nothing goes out";
  Ext()->aux_mask = 15;
  EXPECT_EQ(Set(91, 3), 1);
  EXPECT_EQ(written, 3);
}

TEST_F(GultaCamera, TheVerticalShiftTimeInNanosecondsIsRounded) {
  Open_gulta();
  // The times are kept in storage of another declared type and are accessed here as doubles, one
  // per index.
  auto* t = reinterpret_cast<double*>(P()->intrapixel_times);
  struct Case {
    int16_t half;
    double us;
    int32_t ns;
  };
  // 0.8124 us is 812.4 ns and becomes 812, while 0.8125 us is 812.5 ns and becomes 813, so halves
  // go up. The third case moves to index 3 to show that family_readout_value selects the entry.
  // Parameter 329 gives the same time in microseconds without rounding.
  for (const Case c : {Case{2, 0.8124, 812}, Case{2, 0.8125, 813}, Case{3, 1.2, 1200}}) {
    P()->family_readout_value = c.half;
    t[c.half] = c.us;
    EXPECT_EQ(Get(545), c.ns) << c.us;
    double d = 0;
    ASSERT_EQ(Call<int32_t>(kGetDoubleParam, int32_t{329}, &d), 1);
    EXPECT_DOUBLE_EQ(d, c.us);
  }
}

TEST_F(GultaCamera, TheCameraControlWordFollowsGainAmplifierAndRate) {
  Open_gulta();
  struct Case {
    int32_t gain, amplifier, rate;
    uint32_t word;
  };
  // In these rows gain 1, 2, 3 gives the low bits 0, 1, 3, amplifier 3 adds 8, and 0x10 is added
  // when the rate is not the fastest of its port. For example gain 2, amplifier 3, rate 12 is 1 +
  // 8 + 0x10 = 0x19, while rate 19 with gain 3 is 3 + 8 = 0x0B.
  const Case cases[] = {
      {3, 3, 19, 0x0B}, {3, 3, 13, 0x1B}, {2, 1, 13, 0x01}, {1, 1, 6, 0x10}, {2, 3, 12, 0x19},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.gain << " " << c.amplifier << " " << c.rate);
    // The amplifier has to come first: switching it brings in that port's own rate, and rates 12
    // and 19 are accepted only while port 2 is selected.
    ASSERT_EQ(Set(219, c.amplifier), 1);
    ASSERT_EQ(Set(220, c.gain), 1);
    ASSERT_EQ(Call<int32_t>(kSet_controller_speed, c.rate), 1);
    log().clear();
    ASSERT_EQ(Update_cam_ctrl_Gulta(o), 1);
    EXPECT_EQ(Writes(), (Lines{W(0x6A0, c.word)}));
  }
}

TEST_F(GultaCamera, TheSecondControlWordTakesTheDefaultsOfEachAmplifier) {
  struct Case {
    Words defaults;
    int32_t amplifier;
    uint32_t word;
  };
  // The first default word decides amplifier 1, where 1 gives 4 and 0 gives 2, each added to
  // 0x120. The second decides amplifier 3, where 1 gives 8 and 0 gives 16, written with nothing
  // added. Each case therefore varies the word of the amplifier it selects.
  const Case cases[] = {{{1, 0}, 1, 0x124}, {{0, 0}, 1, 0x122}, {{0, 1}, 3, 8}, {{0, 0}, 3, 16}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word);
    // The flash is filled before the open because the defaults are read during it. A table loaded
    // later would not reach db_ctrl_amp1 or db_ctrl_amp3 by itself.
    flash().load(0x30000, Bytes(Defaults_table(c.defaults)));
    Open_gulta();
    ASSERT_EQ(Set(219, c.amplifier), 1);
    log().clear();
    ASSERT_EQ(Update_db_ctrl_Gulta(o), 1);
    EXPECT_EQ(Writes(), (Lines{W(0x6A2, c.word)}));
    Close();
  }
}

// The 25 DAC words as the head decoded them, register by register.
Lines Dac_writes(const Words& a4, const Words& ac, const Words& ae, uint16_t aa) {
  Lines out;
  for (uint16_t w : a4) out.push_back(W(0x6A4, w));
  for (uint16_t w : ac) out.push_back(W(0x6AC, w));
  for (uint16_t w : ae) out.push_back(W(0x6AE, w));
  out.push_back(W(0x6AA, aa));
  return out;
}

TEST_F(GultaCamera, TheDacUpdateWritesTheDefaultsWithoutATableAndTheEntriesWithOne) {
  Open_gulta();
  ASSERT_EQ(Update_dac_Gulta(o), 1);
  EXPECT_EQ(Writes(), Dac_writes({0x1266, 0x2000, 0x3000, 0x4000, 0x5000, 0x6000, 0x7000, 0x8000},
                                 {0x1083, 0x2340, 0x3000, 0x4000, 0x50AF, 0x6360, 0x7000, 0x8000},
                                 {0x1266, 0x2000, 0x3000, 0x4000, 0x5000, 0x6000, 0x7000, 0x8000}, 0x6000));
  // The top four bits of a word are the channel and the low twelve its value, so 0x50AF sent to
  // 0x6AC leaves 0x0AF in channel 5.
  EXPECT_EQ(head->dac_channels(0x6AC)[5], 0x0AF);
  Close();

  Load_tables();
  Open_gulta();
  int32_t i3 = 0, i4 = 0;
  ASSERT_EQ(Get_gain_offset_index_Gulta(o, nullptr, nullptr, &i3, &i4), 1);
  ASSERT_EQ(Update_dac_Gulta(o), 1);
  Words a4, ac, ae;
  // The table groups do not line up with the registers. Group 4 supplies 15 entries from i4: seven
  // for 0x6A4 and eight for 0x6AC. Group 3 supplies ten from i3: the first closes 0x6A4, the
  // second goes to 0x6AA and the other eight to 0x6AE.
  for (int i = 0; i < 7; ++i) a4.push_back(Dac_entry(4, i4 + i));
  a4.push_back(Dac_entry(3, i3));
  for (int i = 0; i < 8; ++i) ac.push_back(Dac_entry(4, i4 + 7 + i));
  for (int i = 0; i < 8; ++i) ae.push_back(Dac_entry(3, i3 + 2 + i));
  EXPECT_EQ(Writes(), Dac_writes(a4, ac, ae, Dac_entry(3, i3 + 1)));
}

TEST_F(GultaCamera, EntriesOutsideAShortGroupWriteNothingAndFail) {
  Dac_shape shape;
  shape.rows[2] = 1;  // group 3: one row of 4 entries, fewer than the 10 read
  shape.sizes[2] = 4;
  Load_tables(true, true, shape);
  Open_gulta();
  EXPECT_EQ(Update_dac_Gulta(o), 0);
  // Group 4 is complete here and would supply the first words, yet nothing goes out. The entries
  // are therefore checked before the first write, and a short group cannot leave the DACs half
  // updated.
  EXPECT_TRUE(Writes().empty());
  // The shape goes back to full groups first, so that the failure below comes from groups 1 and 2
  // and not from the short group 3.
  shape = {};
  shape.sizes[0] = 1;  // group 1: entry i1 + 1 with horizontal binning lies outside
  shape.rows[1] = 1;   // group 2: only the first row
  Close();
  Load_tables(true, true, shape);
  Open_gulta();
  EXPECT_EQ(Update_adc_offset_Gulta(o), 0);
  EXPECT_TRUE(Writes().empty());
}

TEST_F(GultaCamera, AFailedGroupWriteStillWritesTheNegativeBiasAndFails) {
  Open_gulta();
  head->refuse_write(0x6AC, 3);
  EXPECT_EQ(Update_dac_Gulta(o), 0);
  const Lines w = Writes();
  ASSERT_FALSE(w.empty());
  // 0x6AA is written even after a failure in the groups before it, while the answer still reports
  // the failure. The last write is therefore the negative bias word, although 0x6AE was skipped.
  EXPECT_EQ(w.back(), W(0x6AA, 0x6000));
  EXPECT_EQ(Writes_of(0x6AE).size(), 0u) << "the groups stop at the failed write";
  head->clear_refusals();
  log().clear();
  EXPECT_EQ(Update_dac_Gulta(o), 1);
  EXPECT_EQ(Writes().size(), 25u);
}

TEST_F(GultaCamera, TheDacWordsGoToTheirListingWhenSwitchedOn) {
  Open_gulta();
  Diag()->register_group = 4;
  ASSERT_EQ(Update_dac_Gulta(o), 1);
  const std::string s = Host_file("@@Gulta_ProgDACToHW.txt");
  EXPECT_NE(s.find("DAC Values programmed into HW"), std::string::npos) << s;
  EXPECT_NE(s.find("   0: 6A4-1 : 0x1266\n"), std::string::npos) << s;
  EXPECT_NE(s.find("  13: 6AC-6 : 0x6360\n"), std::string::npos) << s;
  EXPECT_NE(s.find("  24: 6AA-6 : 0x6000\n"), std::string::npos) << s;
}

TEST_F(GultaCamera, TheNoneSetUpLogsEachAskAndLeavesItToTheBase) {
  // Create without an interface type leaves the setup in its NONE state, so these calls reach the
  // handlers that log and decline. The option mask is 1 here, against 9 after a full open.
  Create(32);
  Diag()->failed_init_log = 0x101;
  Parameter_info i{};
  EXPECT_EQ(Call<int32_t>(kIsAvail, int32_t{219}, &i), 0);
  int32_t v = 0;
  EXPECT_EQ(Call<int32_t>(kGetEnumParam, int32_t{219}, int32_t{1}, &v), 0);
  EXPECT_EQ(P()->option_mask, 1);
  const std::string log_text = Host_file("@@FailedInit.txt");
  // 0x00DB is parameter 219. The data field holds the requested index for an enumeration, here 1,
  // and 0xFFFFFFFF for an availability query, which has no index.
  EXPECT_NE(log_text.find("Addr=0x00DB: Data=0xFFFFFFFF  : IsAvail_NONE_Gulta()"), std::string::npos) << log_text;
  EXPECT_NE(log_text.find("Addr=0x00DB: Data=0x0001  : GetEnumParm_NONE_Gulta()"), std::string::npos) << log_text;
}

TEST_F(GultaCamera, TheConfigurationFileIsLoadedAtOpenWithConfAtStart) {
  Write_host_file("gulta_config.txt", "0x1E, 0x55\n");
  Create(32);
  // The byte must be set between Create and the choice of the interface, because the file is
  // loaded during that call. The file itself has to exist by then too.
  set_private_byte(o, kPByteConfAtStart, 1);
  ASSERT_EQ(Call<int32_t>(kSet_interface_type, kInterfaceGige, int32_t{1}), 1);
  EXPECT_EQ(head->registers().peek(0x1E), 0x55u);
}

TEST_F(GultaCamera, DestroyingSwitchesTheNegativeBiasOffFirst) {
  Open_gulta();
  Call<int32_t>(kDestroy);
  // The object is gone once kDestroy returns, so the pointer is cleared before anything else can
  // use it. The head outlives it, and its log can still be read.
  o = nullptr;
  const Lines w = Writes();
  ASSERT_FALSE(w.empty());
  // The word differs from the 0x6000 of a DAC update: it addresses channel 5 instead of 6. It must
  // be the very first write of the teardown.
  EXPECT_EQ(w.front(), W(0x6AA, 0x5000));
}

TEST_F(GultaCamera, TheAdcOffsetTakesGroupsOneAndTwo) {
  Open_gulta();
  EXPECT_EQ(Update_adc_offset_Gulta(o), 0) << "no table";
  Close();
  Load_tables();
  Open_gulta();
  int32_t i1 = 0, i2 = 0;
  ASSERT_EQ(Get_gain_offset_index_Gulta(o, &i1, &i2, nullptr, nullptr), 1);
  P()->pbc_mode = 2;  // PBC on (and byte 245 = 1): the offset with PBC
  ASSERT_EQ(Update_adc_offset_Gulta(o), 1);
  // One entry of group 1 goes to 0x1E and two of group 2 go to 0x64 and 0x62. With byte 245 at 0
  // the word for 0x64 moves from entry i2 to i2 + 1.
  EXPECT_EQ(Writes(), (Lines{W(0x1E, Dac_entry(1, i1)), W(0x64, Dac_entry(2, i2)), W(0x62, Dac_entry(2, i2 + 2))}));
  log().clear();
  set_private_byte(o, 245, 0);
  ASSERT_EQ(Update_adc_offset_Gulta(o), 1);
  EXPECT_EQ(Writes()[1], W(0x64, Dac_entry(2, i2 + 1)));
}

// A refused write at each step: the bit stays, its name is logged, the
// answer is 0 and the next programming writes it.
struct Step_case {
  const char* name;
  bool hardware;
  uint32_t bit;
  uint32_t reg;
  uint32_t nth;
};
// Steps that share a register are told apart by nth. With two writes of register 34 per page, ROI
// takes writes 1 and 2, pre-clean 3 and 4, clean 5 and 6, and so on, which gives 1, 3, 5, 7, 9.
// Adding, removing or moving a page step shifts the nth of those after it.
const Step_case kStepCases[] = {
    {"DAC: UPDATE_ADC_SPEED", true, kHwAdcSpeed, 80, 1},
    {"DAC: UPDATE_INTRAPIX", true, kHwIntrapixel, 42, 1},
    {"DAC: UPDATE_SHTR_COMP_TIME", true, kHwShutterComp, 54, 1},
    // Each page writes its vertical address twice (before and after its words).
    {"DAC: UPDATE_ROI", false, kRoRoi, 34, 1},
    {"DAC: UPDATE_PRE_CLN_PTTN", true, kHwPreCleanPattern, 34, 3},
    {"DAC: UPDATE_CLN_PTTN", true, kHwCleanPattern, 34, 5},
    {"DAC: UPDATE_CONT_CLN_PTTN", true, kHwContCleanPattern, 34, 7},
    {"DAC: UPDATE_EXPO_CLN_PTTN", true, kHwExpoCleanPattern, 34, 9},
    // The guard's three states go in one command that the head counts as
    // writes of 48, 50 and 52: the exposure's first write of 52 is the second.
    {"DAC: UPDATE_EXPOSURE", false, kRoExposure, 52, 2},
    {"DAC: UPDATE_CLEANS", false, kRoCleans, 56, 1},
    {"DAC: UPDATE_TIMING_MODE", false, kRoTimingMode, 58, 1},
    {"DAC: UPDATE_FRAME_COUNT", false, kRoFrameCount, 60, 1},
    {"DAC: UPDATE_ADC_OFFSET", true, kHwAdcOffset, 0x1E, 1},
    {"DAC: UPDATE_TEMPERATURE", true, kHwTemperature, 72, 1},
    {"DAC: UPDATE_BNC_LOGIC_OUT", true, kHwBncLogicOut, 46, 1},
};

TEST_F(GultaCamera, EveryStepRunsAndAFailedOneIsKeptLoggedAndRetried) {
  Load_tables();
  for (const Step_case& c : kStepCases) {
    SCOPED_TRACE(c.name);
    Open_gulta();
    Diag()->failed_init_log = 1;
    head->refuse_write(c.reg, c.nth);
    EXPECT_EQ(Call<int32_t>(kProgram_controller), 0);
    const uint32_t mask = c.hardware ? o->Hw_update_mask : o->Readout_update_mask;
    EXPECT_EQ(mask & c.bit, c.bit);
    // One failed step is enough to withhold the programmed status, which appears only after the
    // complete second run below.
    EXPECT_EQ(o->status & kObjStatusProgrammed, 0);
    EXPECT_NE(Host_file("@@FailedInit.txt").find(std::string(": ") + c.name), std::string::npos)
        << Host_file("@@FailedInit.txt");
    head->clear_refusals();
    log().clear();
    EXPECT_EQ(Call<int32_t>(kProgram_controller), 1);
    // 0x10 and the shutter DAC bit have no Gulta step.
    EXPECT_EQ(o->Hw_update_mask & ~(kHwMarkOnly | kHwShutterDac), 0u);
    EXPECT_EQ(o->Readout_update_mask, 0u);
    EXPECT_NE(o->status & kObjStatusProgrammed, 0);
    EXPECT_FALSE(Writes_of(c.reg).empty()) << "written the next time";
    Close();
    // Puts the head back to its power-up state, so that the next case does not start from
    // registers programmed by this one.
    head->power_up();
  }
}

TEST_F(GultaCamera, TheStepsRunInTheirOrderThenTheCscGroups) {
  Load_tables();
  Open_gulta();
  ASSERT_EQ(Call<int32_t>(kProgram_controller), 1);
  // The first write of each step's register, in the order of the steps.
  const uint32_t order[] = {80, 42, 54, 34, 52, 56, 58, 60, 0x1E, 72, 46, 0x6A0, 0x6A2, 0x6AA, 0x6A4, 0x6B0};
  std::vector<size_t> first;
  const Lines w = Writes();
  for (uint32_t reg : order) {
    char prefix[24];
    // The equals sign ends the register number, so that a short number cannot match the start of a
    // longer one. Decimal entries such as 80 appear in the log as hex, here 0x50.
    std::snprintf(prefix, sizeof prefix, "W 0x%x=", reg);
    // Starting at w.size() marks a register as not found, which the assertion after the search
    // turns into a failure naming it.
    size_t at = w.size();
    for (size_t i = 0; i < w.size(); ++i)
      if (w[i].rfind(prefix, 0) == 0) {
        at = i;
        break;
      }
    ASSERT_LT(at, w.size()) << reg;
    first.push_back(at);
  }
  EXPECT_TRUE(std::is_sorted(first.begin(), first.end()));
  EXPECT_EQ(Csc()->mask, 0u);
  EXPECT_TRUE(head->configured());
  // The head asks for its second control word: only 0x6A2 is written again.
  head->set_run_status_bits(0x8000);
  log().clear();
  ASSERT_EQ(Call<int32_t>(kProgram_controller), 1);
  EXPECT_EQ(Writes_of(0x6A2).size(), 1u);
  EXPECT_TRUE(Writes_of(0x6A0).empty());
}

TEST_F(GultaCamera, AFailedCscGroupIsLoggedAndRetriedButDoesNotFailTheProgramming) {
  Load_tables();
  Open_gulta();
  Diag()->failed_init_log = 1;
  head->refuse_write(0x6B0);
  EXPECT_EQ(Call<int32_t>(kProgram_controller), 1);
  // Just the refused group stays pending. Unlike the steps of the table above, a CSC failure shows
  // up in this mask and in the log, not in the answer of the programming.
  EXPECT_EQ(Csc()->mask, kGultaVprscl);
  EXPECT_NE(Host_file("@@FailedInit.txt").find(": UPDATE_VPRSCL_GULTA_CCD"), std::string::npos);
  log().clear();
  EXPECT_EQ(Update_csc_Gulta(o), 1);
  // The retry succeeds without clear_refusals, so the refusal covered a single write. The value is
  // the prescaler for index 2, the one port 1 opens with, and the entries used here start at
  // offset 1.
  EXPECT_EQ(Writes(), (Lines{W(0x6B0, static_cast<uint32_t>(P()->prescalers[1 + 2]))}));
}

struct Defaults_case {
  const char* what;
  Words table;  // empty: nothing in the flash
  const char* message;
  int32_t db1, db3;
};

TEST_F(GultaCamera, CameraDefaultsGiveTheSecondControlValuesOrAFailureText) {
  // A non-zero second word counts like 1, so 5 gives 8, and the extra third word 7 has no effect.
  // A table needs at least two words: with one or none the header check fails and both values stay
  // 0, as they do for erased flash, which reads 0xFFFF.
  const Defaults_case cases[] = {
      {"words 1, 0", Defaults_table({1, 0, 7}), nullptr, 4, 16},
      {"words 0, 5", Defaults_table({0, 5}), nullptr, 2, 8},
      {"one word", Defaults_table({1}), "DEFAULTS_LOAD_FAILED: Verification of the Header (Header[4]=0x0001)", 0, 0},
      {"no words", Defaults_table({}), "DEFAULTS_LOAD_FAILED: Verification of the Header (Header[4]=0x0000)", 0, 0},
      {"erased", {}, "DEFAULTS_LOAD_FAILED: Verification of the Header (Header[4]=0xFFFF)", 0, 0},
  };
  for (const Defaults_case& c : cases) {
    SCOPED_TRACE(c.what);
    if (!c.table.empty()) flash().load(0x30000, Bytes(c.table));
    Shown_diag_messages().clear();
    Open_gulta();
    bool shown = false;
    for (const auto& m : Shown_diag_messages()) shown = shown || (c.message != nullptr && m.text == c.message);
    EXPECT_EQ(shown, c.message != nullptr);
    EXPECT_EQ(Ext()->db_ctrl_amp1, c.db1);
    EXPECT_EQ(Ext()->db_ctrl_default_amp1, c.db1);
    EXPECT_EQ(Ext()->db_ctrl_amp3, c.db3);
    Close();
    // Erases the start of the table again. The case with an empty table loads nothing and relies
    // on this to find erased flash.
    flash().load(0x30000, std::vector<uint8_t>(64, 0xFF));
  }
}

TEST_F(GultaCamera, ANvramReadFailureOfTheDefaultsIsShown) {
  flash().load(0x30000, Bytes(Defaults_table({1, 0})));
  Open_gulta();
  ASSERT_EQ(Ext()->db_ctrl_amp1, 4);
  // 9 is a value the defaults cannot produce, since they give 4 or 2, so any overwrite by the
  // failing load would be noticed.
  Ext()->db_ctrl_amp1 = 9;
  Shown_diag_messages().clear();
  flash().faults().reads_fail = true;
  EXPECT_EQ(Load_camera_defaults_Gulta(o), 0);
  flash().faults() = {};
  EXPECT_EQ(Ext()->db_ctrl_amp1, 9) << "nothing changes";
  ASSERT_FALSE(Shown_diag_messages().empty());
  EXPECT_EQ(Shown_diag_messages().back().text.rfind("DEFAULTS_LOAD_FAILED: ", 0), 0u)
      << Shown_diag_messages().back().text;
}

TEST_F(GultaCamera, DiagnosticCode401SetsTheOptionsOfTheFamily) {
  Open_gulta();
  o->sensor_rows = 1000;
  // 180 selects the diagnostic code, 181 the option within it and 182 its value. 184 gives the
  // upper limit where there is one, and 185 becomes 5 when a value is refused. The Set calls
  // answer 1 even then, so a refusal has to be read from 185, which is put back to 0 before the
  // next attempt.
  ASSERT_EQ(Set(180, 401), 1);
  struct Case {
    int32_t option, value;
    int32_t cell182, cell184, cell185;
  };
  // 181 = n shows the option in 182; 182 = v applies it.
  EXPECT_EQ(Set(181, 1), 1);
  // The cell shows a code, not the stored field: writing 8 stores 4 for amplifier 1, and under
  // option 2 writing 6 stores 8 for amplifier 3. Writing 1 there brings back the default.
  EXPECT_EQ(Get(182), 7);
  EXPECT_EQ(Set(182, 8), 1);
  EXPECT_EQ(Ext()->db_ctrl_amp1, 4);
  EXPECT_EQ(Set(181, 2), 1);
  EXPECT_EQ(Get(182), 5);
  EXPECT_EQ(Set(182, 6), 1);
  EXPECT_EQ(Ext()->db_ctrl_amp3, 8);
  EXPECT_EQ(Set(182, 1), 1);
  EXPECT_EQ(Ext()->db_ctrl_amp3, Ext()->db_ctrl_default_amp3);
  EXPECT_EQ(Set(181, 3), 1);
  EXPECT_EQ(Set(182, 5), 1);
  // This option is a flag: the 5 is stored and read back as 1.
  EXPECT_EQ(get_private_byte(o, 336), 1);
  EXPECT_EQ(Get(182), 1);
  EXPECT_EQ(Set(181, 4), 1);
  EXPECT_EQ(Set(182, 0), 1);
  EXPECT_EQ(Get(185), 5);
  EXPECT_EQ(Set(185, 0), 1);
  EXPECT_EQ(Set(182, 4), 1);
  EXPECT_EQ(get_private_word(o, 86), 4);
  // Frames: 3 gives 1000 / 5 = 200 rows at most; 600 is not below 500.
  EXPECT_EQ(Set(181, 6), 1);
  EXPECT_EQ(Set(182, 3), 1);
  EXPECT_EQ(get_private_word(o, 87), 3);
  EXPECT_EQ(Get(184), 200);
  EXPECT_EQ(Set(182, 600), 1);
  EXPECT_EQ(Get(185), 5);
  EXPECT_EQ(get_private_word(o, 87), 3);
  EXPECT_EQ(Set(185, 0), 1);
  EXPECT_EQ(Set(181, 5), 1);
  EXPECT_EQ(Get(184), 200);
  // The limit itself is refused: 200 sets 185 to 5, and 150 is taken.
  EXPECT_EQ(Set(182, 200), 1);
  EXPECT_EQ(Get(185), 5);
  EXPECT_EQ(Set(185, 0), 1);
  EXPECT_EQ(Set(182, 150), 1);
  EXPECT_EQ(get_private_word(o, 85), 150);
  EXPECT_EQ(Get(182), 150);
  // Nothing is marked; the value reaches the camera with the next update.
  EXPECT_EQ(Csc()->mask & kGultaDbCtrl, kGultaDbCtrl) << "still pending from the open";
}

TEST_F(GultaCamera, TheFamilyHandlersLeaveOtherTypesAndCodesAlone) {
  // Another type with code 401: its 28-byte records are not Gulta's.
  Controller_object* other = Create_controller_Family(33);
  ASSERT_NE(other, nullptr);
  // A copy of the record, not a pointer to it, because the handlers would change it in place and a
  // comparison through the pointer would then see no difference.
  const std::vector<uint8_t> before(static_cast<uint8_t*>(private_block(other)->ext_record),
                                    static_cast<uint8_t*>(private_block(other)->ext_record) + 28);
  EXPECT_EQ(Set_diag_option_Gulta(other, 181, 2), 1);
  EXPECT_EQ(Set_diag_option_Gulta(other, 182, 6), 1);
  int32_t v = -1;
  EXPECT_EQ(Get_diag_option_Gulta(other, 182, &v), 1);
  // The answer 1 does not mean that a value was delivered: v still holds the -1 it was given.
  EXPECT_EQ(v, -1);
  EXPECT_EQ(std::vector<uint8_t>(static_cast<uint8_t*>(private_block(other)->ext_record),
                                 static_cast<uint8_t*>(private_block(other)->ext_record) + 28),
            before);
  // This object is not the fixture's o, so the test destroys it itself.
  call_slot<int32_t>(other, kDestroy);
  // Code 400 on the Gulta itself: nothing happens.
  Open_gulta();
  ASSERT_EQ(Set(180, 400), 1);
  const int32_t amp1 = Ext()->db_ctrl_amp1;
  EXPECT_EQ(Set(181, 1), 1);
  EXPECT_EQ(Set(182, 7), 1);
  EXPECT_EQ(Ext()->db_ctrl_amp1, amp1);
}

TEST_F(GultaCamera, TheSensorModeSetsTheRowGeometryOfTheMode) {
  Open_gulta();
  EXPECT_EQ(P()->option_mask, 9);
  EXPECT_EQ(Call<int32_t>(kSet_ContSetup_sensorMode, int32_t{2}), 0);
  EXPECT_EQ(o->status, kObjStatusInvalidValue);
  const int32_t rows = o->sensor_rows;
  o->Hw_update_mask = o->Readout_update_mask = 0;
  // Timing mode 1 is set by hand because the two sensor modes treat it differently: mode 3 keeps
  // it, while mode 1 changes it to 3 and marks 0x20 for the readout.
  o->timing_mode = 1;
  ASSERT_EQ(Call<int32_t>(kSet_ContSetup_sensorMode, int32_t{3}), 1);
  EXPECT_EQ(o->sensorMode, 3);
  EXPECT_EQ(o->sensor_rows, rows);
  EXPECT_EQ(o->Readout_update_mask, 6u);
  EXPECT_EQ(o->timing_mode, 1) << "kinetics keeps timing mode 1";
  EXPECT_EQ(o->Hw_update_mask, 0x4700u);
  ASSERT_EQ(Call<int32_t>(kSet_ContSetup_sensorMode, int32_t{1}), 1);
  EXPECT_EQ(o->timing_mode, 3);
  EXPECT_EQ(o->Readout_update_mask & 0x20u, 0x20u);
  EXPECT_EQ(o->acqmode_next, 1);
}

TEST_F(GultaCamera, TheShutterTypeIsSixOrTheOneOfTheNvram) {
  Open_gulta();
  Ext()->shutter_type = 2;
  o->Hw_update_mask = 0;
  EXPECT_EQ(Call<int32_t>(kSet_shutter_type, int32_t{3}), 0);
  // The refusal shows only in the answer 0. Unlike the refused sensor mode or controller speed, it
  // does not set the invalid value status.
  EXPECT_EQ(o->status & kObjStatusInvalidValue, 0);
  EXPECT_EQ(Call<int32_t>(kSet_shutter_type, int32_t{2}), 1);
  EXPECT_EQ(o->shutter_type, 2);
  EXPECT_EQ(o->Hw_update_mask, kHwShutterComp);
  o->Hw_update_mask = 0;
  EXPECT_EQ(Call<int32_t>(kSet_shutter_type, int32_t{2}), 1);
  // Choosing the type already in use succeeds without marking the shutter compensation again, so
  // no needless write is queued.
  EXPECT_EQ(o->Hw_update_mask, 0u);
  EXPECT_EQ(Call<int32_t>(kSet_shutter_type, int32_t{6}), 1);
}

}  // namespace

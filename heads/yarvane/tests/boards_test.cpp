// The gate, GPM and timing-generator boards of the Yarvane head: the GPM and
// BTG updates with the gate board's busy wait, start and stop around the
// common routines with the error bits found at stop, and the gate and
// trigger parameters.
#include <gtest/gtest.h>

#include "diag/diag_heads.h"
#include "yarvane_fixture.h"

namespace {

using namespace yarvane_test;

// Shared setup for the board tests. Open_pending gives a quiet, opened head, and each test then
// sets the record fields and mask bits it needs before calling an update or a parameter slot.
class YarvaneBoards : public YarvaneTest {
 protected:
  // Open with every board update pending and nothing else to program.
  void Open_pending() {
    Open_yarvane();
    Diag()->failed_init_log = 1 | kDiagAppendBit;
    // Both pending masks go to zero, so whatever a test later finds set or cleared in them comes
    // from its own steps.
    Ext()->ext_update_mask = 0;
    Csc()->mask = 0;
    // Cleared last, so that the register writes and reads a test counts do not include those of
    // opening the head.
    log().clear();
  }
  std::string Failed() { return Host_file("@@FailedInit.txt"); }
};

// ---- GPM updates ----------------------------------------------------------------------------

struct Gpm_case {
  const char* name;
  // The marker cancels the hold: with both set the board behaves as if it were not held.
  uint8_t gpm_enabled, hold, marker, gating;
  int32_t kind;
  uint32_t busy_reads;  // reads of 852 with the busy bits (kStuck: never clear)
  uint8_t raw;
  int16_t gain;
  Lines writes;         // 774 and 776 in order
  // One more than busy_reads when the wait ends normally, because the read that finds the bits
  // clear counts too: 5 busy reads give 6.
  size_t status_reads;  // of 852
  bool busy_logged;
};
constexpr uint32_t kStuck = sim::YarvaneTgMemory::kStuck;
// The gain word is 0x1000 plus the DAC value, which is not linear in the gain: gains 1, 10 and 100
// give 0x1001, 0x17ff and 0x1fff. In raw mode the gain is the DAC value itself, so 300 gives
// 0x112c. The voltage word is 0x5000 plus one of the two defaults words.
const Gpm_case kGpmCases[] = {
    // 774 starts at 0x7: bit 0 is kept (and bit 2 under hold); gain 10 of 100 is DAC 2047.
    {"Plain", 1, 0, 0, 0, 0, 0, 0, 10, {"W 0x306=0x3/2", "W 0x308=0x17ff/2", "W 0x308=0x5111/2"}, 0, false},
    {"HoldKeepsBit2AndSkipsTheVoltage", 1, 1, 0, 1, 2, 0, 0, 10, {"W 0x306=0x7/2", "W 0x308=0x17ff/2"}, 1, false},
    {"MarkerLiftsTheHold", 1, 1, 1, 0, 0, 0, 0, 100, {"W 0x306=0x3/2", "W 0x308=0x1fff/2", "W 0x308=0x5111/2"}, 0,
     false},
    {"GatingWaitsForTheGateBoard", 1, 0, 0, 1, 2, 5, 0, 1, {"W 0x306=0x7/2", "W 0x308=0x1001/2", "W 0x308=0x5222/2"},
     6, false},
    {"ABusyGateBoardIsLoggedAfter1024Reads", 1, 0, 0, 1, 2, kStuck, 0, 1,
     {"W 0x306=0x7/2", "W 0x308=0x1001/2", "W 0x308=0x5222/2"}, 1024, true},
    {"GateBoard5IsNotWaitedFor", 1, 0, 0, 1, 3, kStuck, 0, 1,
     {"W 0x306=0x7/2", "W 0x308=0x1001/2", "W 0x308=0x5222/2"}, 0, false},
    {"RawDac", 1, 0, 0, 0, 0, 0, 1, 300, {"W 0x306=0x3/2", "W 0x308=0x112c/2", "W 0x308=0x5111/2"}, 0, false},
    {"DisabledBoardWritesNothing", 0, 0, 0, 0, 2, kStuck, 0, 10, {}, 0, false},
};
class GpmUpdates : public YarvaneBoards, public testing::WithParamInterface<Gpm_case> {};
TEST_P(GpmUpdates, WritesAndTheGateBoardWait) {
  const Gpm_case& c = GetParam();
  Open_pending();
  // Starting with the three low bits set lets the expected word show which are kept and which are
  // cleared: 0x3 means that bit 2 was dropped.
  head->registers().poke(kRegYvGpmCtrl, 0x7);
  Yarvane_ext_record* x = Ext();
  x->gpm_enabled = c.gpm_enabled;
  x->hold = c.hold;
  x->gpm_marker_set = c.marker;
  x->gating_enable = c.gating;
  x->gate_board_kind = c.kind;
  x->raw_iit_dac = c.raw;
  x->iit_gain = c.gain;
  // The two voltages differ so that the written word, 0x5111 or 0x5222, tells which one the gating
  // flag picked.
  x->defaults_words[2] = 0x111;  // input voltage without gating
  x->defaults_words[3] = 0x222;  // with gating
  tg().set_gate_busy_reads(c.busy_reads);
  x->ext_update_mask = kYvExtGpmCtrl | kYvExtIitGain | kYvExtInputVoltage;
  EXPECT_EQ(Update_gpm_Yarvane(o), 1);
  // The bits are used up in every case, also where the hold skips the voltage, where the board is
  // disabled, and where the gate board never gets ready. A stuck gate board is logged but does not
  // fail the update.
  EXPECT_EQ(x->ext_update_mask, 0u);
  Lines writes;
  // Writes to the two registers are gathered in one list in the order they were made, so a voltage
  // written before the gain would fail the comparison.
  for (const std::string& w : Writes())
    if (w.rfind("W 0x306=", 0) == 0 || w.rfind("W 0x308=", 0) == 0) writes.push_back(w);
  EXPECT_EQ(writes, c.writes);
  EXPECT_EQ(Reads_of(kRegYvGateStatus), c.status_reads);
  EXPECT_EQ(Failed().find("UPDATE_GPM_CTRL OPTION BD. ERROR") != std::string::npos, c.busy_logged) << Failed();
}
INSTANTIATE_TEST_SUITE_P(Cases, GpmUpdates, testing::ValuesIn(kGpmCases),
                         [](const testing::TestParamInfo<Gpm_case>& i) { return std::string(i.param.name); });

TEST_F(YarvaneBoards, AFailedGpmWriteKeepsItsBitLogsItsValueAndIsRetried) {
  Open_pending();
  Ext()->raw_iit_dac = 0;
  Ext()->iit_gain = 10;
  Ext()->ext_update_mask = kYvExtIitGain | kYvExtInputVoltage;
  head->refuse_write(kRegYvGpmDac);
  EXPECT_EQ(Update_gpm_Yarvane(o), 0) << "one pending update failed";
  // The gain bit alone stays pending, which is what makes the next call try it again.
  EXPECT_EQ(Ext()->ext_update_mask, kYvExtIitGain);
  // The log shows the DAC value, 0x07FF for gain 10, without the 0x1000 that the register word
  // carries.
  EXPECT_NE(Failed().find("Data=0x07FF  : UPDATE_GPM_IIT_GAIN"), std::string::npos) << Failed();
  head->clear_refusals();
  EXPECT_EQ(Update_gpm_Yarvane(o), 1);
  EXPECT_EQ(Ext()->ext_update_mask, 0u);
}

// ---- BTG updates -------------------------------------------------------------------------------

struct Btg_case {
  const char* name;
  int32_t gate_mode;
  uint32_t tg_control_before, tg_control_after;
  Lines writes;  // 562, 564, 566 in order
};
// Gate mode 2 turns 0x0800 into 0x0810 and mode 0 turns it back, so bit 0x10 is the one that
// changes while 0x0800 survives. The trigger source starts at 0xFF and is written as 0xfc: its two
// low bits are cleared and the rest kept. Mode 0 writes neither trigger register.
const Btg_case kBtgCases[] = {
    {"TimingGeneratorTriggered", 2, 0x0800, 0x0810, {"W 0x234=0x38c0/2", "W 0x236=0xfc/2", "W 0x232=0x190/2"}},
    {"GateModeZeroOnlyClearsBit0x10", 0, 0x0810, 0x0800, {"W 0x232=0x190/2"}},
};
class BtgUpdates : public YarvaneBoards, public testing::WithParamInterface<Btg_case> {};
TEST_P(BtgUpdates, TriggerModeAndBracketLead) {
  const Btg_case& c = GetParam();
  Open_pending();
  head->registers().poke(kRegYvBtgTrgSrc, 0xFF);
  head->registers().poke(kRegTgControl, c.tg_control_before);
  Ext()->gate_mode = c.gate_mode;
  // The division drops the remainder, and 400 appears in the expected write as 0x190.
  Ext()->defaults_words[1] = 2003;  // bracket lead 2003 / 5 = 400
  Ext()->ext_update_mask = kYvExtTriggerMode | kYvExtBracketLead;
  EXPECT_EQ(Update_btg_Yarvane(o), 1);
  EXPECT_EQ(Ext()->ext_update_mask, 0u);
  EXPECT_EQ(head->registers().peek(kRegTgControl), c.tg_control_after);
  Lines writes;
  // The writes are collected register by register, control, source and then bracket lead. The
  // expected lists follow that grouping and say nothing about the order in time between the
  // registers.
  for (uint32_t reg : {kRegYvBtgTrgCtrl, kRegYvBtgTrgSrc, kRegYvBracketLead})
    for (const std::string& w : Writes_of(reg)) writes.push_back(w);
  EXPECT_EQ(writes, c.writes);
}
INSTANTIATE_TEST_SUITE_P(Modes, BtgUpdates, testing::ValuesIn(kBtgCases),
                         [](const testing::TestParamInfo<Btg_case>& i) { return std::string(i.param.name); });

TEST_F(YarvaneBoards, AFailedTriggerWriteNamesTheRegisterAndSkipsTheControlBit) {
  Open_pending();
  Ext()->gate_mode = 2;
  Ext()->ext_update_mask = kYvExtTriggerMode;
  head->refuse_write(kRegYvBtgTrgSrc);
  EXPECT_EQ(Update_btg_Yarvane(o), 0);
  EXPECT_EQ(Ext()->ext_update_mask, kYvExtTriggerMode);
  EXPECT_NE(Failed().find("UPDATE_BTG_MODE: RG_BTG_TRG_SRC"), std::string::npos) << Failed();
  // The control bit comes after the trigger registers, so a refused trigger source leaves the
  // timing generator control untouched, and the pending bit keeps the whole step due.
  EXPECT_TRUE(Writes_of(kRegTgControl).empty());
}

TEST_F(YarvaneBoards, ProgrammingRunsTheBoardUpdatesAfterTheCscUpdates) {
  Open_yarvane();
  ASSERT_EQ(Write_run_control(0, 1, Port()), 1);
  Ext()->defaults_words[1] = 2003;
  Ext()->iit_gain = 10;
  o->Hw_update_mask = 0;
  o->Readout_update_mask = 0;
  // One CSC update is enough to mark where that group runs. The other masks are zero, so no other
  // writes are asked for, and 0x7C0 sets five extension bits at once.
  Csc()->mask = kYvCscFos;
  Ext()->ext_update_mask = 0x7C0;
  log().clear();
  EXPECT_EQ(Call<int32_t>(kProgram_controller), 1);
  EXPECT_EQ(Ext()->ext_update_mask, 0u);
  const Lines w = Writes();
  // Gives the position of the first write that starts with the prefix, or -1 when there is none.
  auto at = [&](const std::string& prefix) {
    for (size_t i = 0; i < w.size(); ++i)
      if (w[i].rfind(prefix, 0) == 0) return static_cast<int>(i);
    return -1;
  };
  // This has to be an assertion that stops the test: with -1 for a missing FOS write, the first
  // comparison below would hold without proving any order.
  ASSERT_GE(at("W 0x62a="), 0) << "the FOS update";
  EXPECT_GT(at("W 0x306="), at("W 0x62a="));
  EXPECT_GT(at("W 0x308=0x17ff"), at("W 0x306="));
  EXPECT_GT(at("W 0x232=0x190"), at("W 0x308=0x17ff"));
}

// ---- Start and stop ------------------------------------------------------------------------------

struct Run_case {
  const char* name;
  int32_t gate_mode;
  // False means that neither of the two writes may appear, which the test checks as strictly as
  // their presence.
  bool brackets;  // 518 bit 0x0200 cleared before the start, set after the stop
};
const Run_case kRunCases[] = {{"GateMode2", 2, true}, {"GateMode0", 0, false}};
class StartStop : public YarvaneBoards, public testing::WithParamInterface<Run_case> {};
TEST_P(StartStop, TheTgRunBitBracketsTheCommonRoutines) {
  const Run_case& c = GetParam();
  Open_pending();
  ASSERT_EQ(Write_run_control(0, 1, Port()), 1);
  Ext()->gate_mode = c.gate_mode;
  Ext()->start_flag = 0;
  Ext()->hold = 0;
  Ext()->gating_enable = 1;
  // With 0x0200 as the only bit set, clearing it writes exactly 0x0 and setting it writes exactly
  // 0x200, so whole log lines can be compared.
  head->registers().poke(kRegTgControl, 0x0200);
  log().clear();
  EXPECT_EQ(Call<int32_t>(kStart_controller), 1);
  Lines w = Writes();
  ASSERT_FALSE(w.empty());
  // Bit 2 is set by gating and bit 1 follows the start flag, which is 0 here. After the stop the
  // last write is 0x6, the same word with bit 1 added.
  EXPECT_EQ(w[0], "W 0x306=0x4/2") << "the start flag of byte 23, gating";
  // The first write to register 8 stands for the common routine, and the timing generator's run
  // bit is placed relative to it.
  const auto run = std::find_if(w.begin(), w.end(), [](const std::string& s) { return s.rfind("W 0x8=", 0) == 0; });
  ASSERT_NE(run, w.end());
  const auto tg = std::find(w.begin(), w.end(), "W 0x206=0x0/2");
  EXPECT_EQ(tg != w.end(), c.brackets);
  if (c.brackets) {
    EXPECT_LT(tg, run);
  }
  log().clear();
  EXPECT_EQ(Call<int32_t>(kStop_controller), 1);
  // Assigning w ends the validity of the iterators run and tg, so every comparison that uses them
  // has to stand above this line.
  w = Writes();
  const auto stop = std::find_if(w.begin(), w.end(), [](const std::string& s) { return s.rfind("W 0x8=", 0) == 0; });
  ASSERT_NE(stop, w.end());
  const auto set = std::find(w.begin(), w.end(), "W 0x206=0x200/2");
  EXPECT_EQ(set != w.end(), c.brackets);
  if (c.brackets) {
    EXPECT_GT(set, stop);
  }
  EXPECT_EQ(w.back(), "W 0x306=0x6/2") << "the start flag set again";
  EXPECT_EQ(o->status & 0x4, 0);
}
INSTANTIATE_TEST_SUITE_P(Modes, StartStop, testing::ValuesIn(kRunCases),
                         [](const testing::TestParamInfo<Run_case>& i) { return std::string(i.param.name); });

struct Error_case {
  const char* name;
  uint16_t run_bits, tg_status, gpm_status;
  uint8_t gpm_enabled;
  int32_t flags;
};
// The expected flags add up by source: 1 for the camera, 2 for the timing generator, 4 for the GPM
// board, hence 7 for all three. Timing generator status 0x03 and GPM status 0x10 count as no
// error, while 0x04, 0x20, 0x11 and 0x12 do. GPM status 0x17 is ignored when that board is
// disabled.
const Error_case kErrorCases[] = {
    {"None", 0, 0x03, 0x10, 1, 0},      {"Camera", 0x100, 0, 0x10, 1, 1}, {"Tg", 0, 0x04, 0x10, 1, 2},
    {"Gpm", 0, 0, 0x11, 1, 4},          {"GpmDisabled", 0, 0, 0x17, 0, 0}, {"All", 0x400, 0x20, 0x12, 1, 7},
};
class StopErrors : public YarvaneBoards, public testing::WithParamInterface<Error_case> {};
TEST_P(StopErrors, SetOnlyStatusBit4) {
  const Error_case& c = GetParam();
  Open_pending();
  ASSERT_EQ(Write_run_control(0, 1, Port()), 1);
  Ext()->gpm_enabled = c.gpm_enabled;
  head->set_run_status_bits(c.run_bits);
  head->registers().poke(kRegYvTgStatus, c.tg_status);
  head->registers().poke(kRegYvGpmStatus, c.gpm_status);
  EXPECT_EQ(Read_tg_error_flags_Yarvane(o), c.flags);
  const int32_t before = o->status;
  EXPECT_EQ(Call<int32_t>(kStop_controller), 1) << "error bits do not fail the stop";
  // Masks out the bits that were set before and bit 4 itself, so anything left would be a status
  // bit the stop had newly raised.
  EXPECT_EQ(o->status & ~before & ~0x4, 0);
  EXPECT_EQ((o->status & 0x4) != 0, c.flags != 0);
}
INSTANTIATE_TEST_SUITE_P(Bits, StopErrors, testing::ValuesIn(kErrorCases),
                         [](const testing::TestParamInfo<Error_case>& i) { return std::string(i.param.name); });

// ---- Gate and trigger parameters -------------------------------------------------------------------

TEST_F(YarvaneBoards, TriggerSourceByModeAndItsEffects) {
  Open_pending();
  struct Row {
    int32_t mode, gate_mode, value, result;
  };
  // Outside modes 8 and 3 the code is not offered, so the frame refuses it.
  const Row rows[] = {{1, 0, 28, 0}, {1, 2, 1, 0},  {8, 0, 29, 1}, {8, 0, 30, 1}, {8, 2, 21, 0},
                      {3, 0, 21, 1}, {3, 0, 22, 1}, {3, 0, 20, 0}, {3, 0, 29, 0}};
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << r.mode << "/" << r.gate_mode << "/" << r.value);
    o->sensorMode = r.mode;
    Ext()->gate_mode = r.gate_mode;
    o->acqmode_next = 0;
    // Cleared for every row, so the readout bit checked below belongs to this row's call. An
    // accepted value marks it and a refused one must not.
    o->Readout_update_mask = 0;
    EXPECT_EQ(Set(122, r.value), r.result);
    EXPECT_EQ(o->Readout_update_mask & 2u, r.result == 1 ? 2u : 0u);
  }
  // 20 with option byte 146; a change rewrites the GPM board control word.
  o->sensorMode = 3;
  // The same mode and value were refused in the table above; the option alone makes 20 acceptable.
  Ext()->extra_option = 1;
  log().clear();
  EXPECT_EQ(Set(122, 20), 1);
  EXPECT_EQ(Writes_of(kRegYvGpmBoardCtrl).size(), 1u);
  // Offered in modes 8 and 3 only; reads by mode.
  Parameter_info info{};
  EXPECT_EQ(Call<int32_t>(kGet_parameter_info, int32_t{122}, &info), 1);
  EXPECT_EQ(info.default_value, 22);
  // Reading does not depend on the parameter being offered. In mode 1 the answer follows the gate
  // mode, 1 for gate mode 2 and 28 for gate mode 0, the same values that the first two rows show
  // being refused when set.
  o->sensorMode = 1;
  EXPECT_EQ(Call<int32_t>(kGet_parameter_info, int32_t{122}, &info), 0);
  Ext()->gate_mode = 2;
  EXPECT_EQ(Get(122), 1);
  Ext()->gate_mode = 0;
  EXPECT_EQ(Get(122), 28);
}

TEST_F(YarvaneBoards, IntensifierGainRangeAndRawMode) {
  Open_pending();
  struct Row {
    uint8_t raw;
    int32_t value, result;
  };
  // The rows sit on both sides of each limit: 1 to 100 normally, 0 to 4095 in raw mode. Out of
  // range answers 2, not 0.
  for (const Row& r : {Row{0, 0, 2}, Row{0, 1, 1}, Row{0, 100, 1}, Row{0, 101, 2}, Row{1, 0, 1}, Row{1, 4095, 1},
                       Row{1, 4096, 2}}) {
    SCOPED_TRACE(testing::Message() << int(r.raw) << "/" << r.value);
    Ext()->raw_iit_dac = r.raw;
    // 50 lies inside both ranges and is not one of the tried values, so finding it afterwards
    // proves that a refused value was not stored.
    Ext()->iit_gain = 50;
    Ext()->ext_update_mask = 0;
    EXPECT_EQ(Set(216, r.value), r.result);
    EXPECT_EQ(Ext()->iit_gain, r.result == 1 ? r.value : 50);
    EXPECT_EQ(Ext()->ext_update_mask, r.result == 1 ? kYvExtIitGain : 0u);
  }
  Parameter_info info{};
  Ext()->raw_iit_dac = 1;
  ASSERT_EQ(Call<int32_t>(kGet_parameter_info, int32_t{216}, &info), 1);
  EXPECT_EQ(info.minimum, 0);
  EXPECT_EQ(info.maximum, 4095);
  EXPECT_EQ(Get(216), Ext()->iit_gain);
}

TEST_F(YarvaneBoards, GateTriggerSource) {
  Open_pending();
  // A gate_mode of -1 and a start_flag of 9 are markers written before each call; finding them
  // again means that the call left the field alone.
  struct Row {
    int32_t mode;
    uint8_t extra;
    int32_t before, value, result, stored, gate_mode;
    uint8_t start_flag;
  };
  // The stored source is not always the value given. Setting 0 while the source is 1 stores 3, but
  // setting 0 while it is 2 stores 0. Both set the start flag to 1 and leave the gate mode alone,
  // whereas choosing 1 or 2 copies that number to the gate mode and clears the start flag.
  const Row rows[] = {
      {8, 0, 0, 1, 1, 1, 1, 0},  {8, 0, 1, 3, 0, 1, -1, 9}, {3, 0, 1, 0, 0, 1, -1, 9}, {3, 1, 1, 0, 1, 3, -1, 1},
      {1, 0, 1, 0, 1, 3, -1, 1}, {1, 0, 3, 2, 0, 3, -1, 9}, {1, 1, 1, 2, 1, 2, 2, 0},  {1, 1, 2, 0, 1, 0, -1, 1},
      {5, 1, 0, 1, 0, 0, -1, 9},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << r.mode << "/" << int(r.extra) << "/" << r.before << "->" << r.value);
    o->sensorMode = r.mode;
    Ext()->extra_option = r.extra;
    Ext()->gate_trigger_source = r.before;
    Ext()->gate_mode = -1;
    Ext()->start_flag = 9;
    Ext()->ext_update_mask = 0;
    EXPECT_EQ(Set(217, r.value), r.result);
    EXPECT_EQ(Ext()->gate_trigger_source, r.stored);
    EXPECT_EQ(Ext()->gate_mode, r.gate_mode);
    EXPECT_EQ(Ext()->start_flag, r.start_flag);
    // Every accepted change needs the GPM control word again; the trigger registers are marked
    // only when the gate mode was set as well.
    uint32_t marks = r.result == 1 ? kYvExtGpmCtrl : 0u;
    if (r.gate_mode != -1) marks |= kYvExtTriggerMode;
    EXPECT_EQ(Ext()->ext_update_mask, marks);
  }
}

TEST_F(YarvaneBoards, GatingNeedsAGateBoardWithoutHold) {
  Open_pending();
  struct Row {
    int32_t kind;
    uint8_t hold, marker;
    int32_t result;
  };
  // Kind 0 means no gate board, so gating is refused. Kind 2 is blocked by the hold unless the
  // marker lifts it, while kind 101 accepts gating with the hold set.
  for (const Row& r : {Row{0, 0, 0, 2}, Row{2, 1, 0, 2}, Row{2, 1, 1, 1}, Row{3, 0, 0, 1}, Row{101, 1, 0, 1}}) {
    SCOPED_TRACE(testing::Message() << r.kind << "/" << int(r.hold) << int(r.marker));
    Ext()->gate_board_kind = r.kind;
    Ext()->hold = r.hold;
    Ext()->gpm_marker_set = r.marker;
    Ext()->gating_enable = 0;
    Ext()->ext_update_mask = 0;
    EXPECT_EQ(Set(233, 1), r.result);
    // The input voltage is marked along with the control word because gating chooses between two
    // voltage words.
    EXPECT_EQ(Ext()->ext_update_mask, r.result == 1 ? kYvExtGpmCtrl | kYvExtInputVoltage : 0u);
    Parameter_info info{};
    // The parameter is offered under the same conditions under which it can be set, so the two
    // answers must agree row by row.
    EXPECT_EQ(Call<int32_t>(kGet_parameter_info, int32_t{233}, &info), r.result == 1 ? 1 : 0);
  }
}

TEST_F(YarvaneBoards, DifDelayAndGateBoardKind) {
  Open_pending();
  o->sensorMode = 1;
  o->Readout_update_mask = 0;
  EXPECT_EQ(Call<int32_t>(kSetDoubleParam, int32_t{331}, 100.0), 1);
  EXPECT_EQ(Ext()->dif_delay_us, 100.0);
  // In mode 1 the delay is only stored. In mode 8 below, the same parameter also marks the ROI
  // update, because the readout then has to be programmed again.
  EXPECT_EQ(o->Readout_update_mask, 0u);
  o->sensorMode = 8;
  EXPECT_EQ(Call<int32_t>(kSetDoubleParam, int32_t{331}, 250.5), 1);
  EXPECT_EQ(o->Readout_update_mask, kRoRoi);
  double d = 0;
  EXPECT_EQ(Call<int32_t>(kGetDoubleParam, int32_t{331}, &d), 1);
  EXPECT_EQ(d, 250.5);
  EXPECT_EQ(Get(353), Ext()->gate_board_kind);
  EXPECT_EQ(Set(353, 3), 0) << "read only";
}

TEST_F(YarvaneBoards, ExposureInSecondsOnlyInTimingGeneratorMode) {
  Open_pending();
  Parameter_info info{};
  Ext()->gate_mode = 0;
  EXPECT_EQ(Call<int32_t>(kGet_parameter_info, int32_t{127}, &info), 0);
  Ext()->gate_mode = 2;
  ASSERT_EQ(Call<int32_t>(kGet_parameter_info, int32_t{127}, &info), 1);
  EXPECT_NEAR(info.current, 0.01, 1e-5) << "10 ms, as the timer makes it";
  EXPECT_EQ(info.maximum, 33521.664);
  EXPECT_EQ(o->expoTUnit, 2) << "the unit is given back";
}

// ---- Diagnostic codes -----------------------------------------------------------------------------

struct Item_case {
  int32_t item;
  int32_t set, stored;  // the value set through 182 and the one read back
};
// Most items are switches, so a nonzero value such as 5 or 7 reads back as 1. Items 12 and 14 hold
// numbers and return what was given.
const Item_case kItemCases[] = {
    {1, 5, 1}, {2, 0, 0}, {3, 7, 1}, {4, 1, 1}, {5, 1, 1}, {6, 1, 1}, {7, 3, 1},
    {8, 1, 1}, {9, 1, 1}, {10, 2, 1}, {11, 0, 0}, {12, 5, 5}, {13, 9, 1}, {14, 123456, 123456},
};
TEST_F(YarvaneBoards, Code301SelectsSetsAndReadsEveryItem) {
  Open_pending();
  // Upper bound for item 12: 5 is below 10 and is kept, while the 10 tried later is not below it
  // and becomes 1.
  o->row_predummy = 10;
  for (const Item_case& c : kItemCases) {
    SCOPED_TRACE(c.item);
    // The order matters: 180 selects the code, 181 the item within it, and 182 then acts on that
    // item.
    ASSERT_EQ(Set(180, 301), 1);
    ASSERT_EQ(Set(181, c.item), 1);
    ASSERT_EQ(Set(182, c.set), 1);
    EXPECT_EQ(Get(181), c.item);
    EXPECT_EQ(Get(182), c.stored);
    // The cell and the item differ on purpose: for item 1 the cell holds the 5 that was given
    // while reading 182 answers 1.
    EXPECT_EQ(o->Diag_argument_cells[1], c.set) << "cell 182 keeps the value given";
  }
  EXPECT_EQ(Ext()->diag301_value14, 123456);
  EXPECT_EQ(Csc()->diag_option13, 1);
  EXPECT_EQ(Word_at(kTgItemPollFlags), 3) << "items 6 and 7 write the poll flags";
  EXPECT_EQ(Word_at(kTgItemState) & kTgStateDifFromFile, kTgStateDifFromFile);
  // Item 12 outside 0 < value < word 7012 stores 1.
  ASSERT_EQ(Set(181, 12), 1);
  ASSERT_EQ(Set(182, 10), 1);
  EXPECT_EQ(Ext()->diag301_value12, 1);
  // Items 8 and 9 switched off reset a raw gain out of the gain range.
  Ext()->raw_iit_dac = 1;
  // 2000 is a valid raw DAC value but far above the gain limit of 100, so leaving raw mode has to
  // bring it back to 1.
  Ext()->iit_gain = 2000;
  ASSERT_EQ(Set(181, 9), 1);
  EXPECT_EQ(Get(182), 1);
  ASSERT_EQ(Set(182, 0), 1);
  EXPECT_EQ(Ext()->iit_gain, 1);
  Ext()->raw_em_dac = 1;
  Csc()->em_gain = 3000;
  ASSERT_EQ(Set(181, 8), 1);
  ASSERT_EQ(Set(182, 0), 1);
  EXPECT_EQ(Csc()->em_gain, 1);
  // 183-185 are kept in their cells.
  ASSERT_EQ(Set(184, 44), 1);
  EXPECT_EQ(Get(184), 44);
}

TEST_F(YarvaneBoards, Code350GateFlags) {
  Open_pending();
  Ext()->gate_board_kind = 2;
  Ext()->hold = 1;
  Ext()->gating_enable = 0;
  Ext()->gpm_marker_set = 0;
  ASSERT_EQ(Set(180, 350), 1);
  // Selectors -1, -2 and -3 stand for the gate board kind, the hold and the gating flag. Choosing
  // one already loads its present value, before 182 is written.
  ASSERT_EQ(Set(181, -2), 1);
  EXPECT_EQ(o->Diag_argument_cells[1], 1) << "the hold byte copied to cell 182";
  ASSERT_EQ(Set(182, 0), 1);
  EXPECT_EQ(Ext()->hold, 0);
  ASSERT_EQ(Set(181, -3), 1);
  ASSERT_EQ(Set(182, 7), 1);
  EXPECT_EQ(Ext()->gating_enable, 1);
  EXPECT_EQ(Get(182), 1);
  o->Diag_argument_cells[3] = 1;  // 184 chooses byte 16
  EXPECT_EQ(Get(184), 2);
  ASSERT_EQ(Set(181, -1), 1);
  ASSERT_EQ(Set(182, 0), 1);
  EXPECT_EQ(Ext()->gate_board_kind, 0);
}

TEST_F(YarvaneBoards, Codes352And353ChangeTheHostFlagWord) {
  Open_pending();
  Put_word(kTgItemFlags, 0x10);
  ASSERT_EQ(Set(180, 352), 1);
  struct Row {
    int32_t selector;
    uint16_t flags;
  };
  // The rows build on each other and cannot be reordered. Starting from 0x10, selector -3 sets 0x6
  // to give 0x16, -1 clears 0x4 to give 0x12, and -2 clears 0x2 to give 0x10 again.
  for (const Row& r : {Row{-3, 0x16}, Row{-1, 0x12}, Row{-2, 0x10}}) {
    SCOPED_TRACE(r.selector);
    ASSERT_EQ(Set(181, r.selector), 1);
    EXPECT_EQ(Word_at(kTgItemFlags), r.flags);
  }
  ASSERT_EQ(Set(185, 9), 1);
  EXPECT_EQ(Get(185), 9);
  ASSERT_EQ(Set(180, 353), 1);
  ASSERT_EQ(Set(181, 1), 1);
  ASSERT_EQ(Set(182, 321), 1);
  EXPECT_EQ(Ext()->diag353_value, 321);
  EXPECT_EQ(Get(182), 321);
  ASSERT_EQ(Set(181, 2), 1);
  ASSERT_EQ(Set(182, 1), 1);
  EXPECT_EQ(Ext()->diag353_flag2, 1);
  // Item 2 adds bit 0x01 to the 0x10 left by code 352; item 3 then adds 0x08 for 0x19, and
  // switching it off returns to 0x11 with the other bits intact.
  EXPECT_EQ(Word_at(kTgItemFlags), 0x11);
  ASSERT_EQ(Set(181, 3), 1);
  ASSERT_EQ(Set(182, 1), 1);
  EXPECT_EQ(Word_at(kTgItemFlags), 0x19);
  EXPECT_EQ(Get(182), 1);
  ASSERT_EQ(Set(182, 0), 1);
  EXPECT_EQ(Word_at(kTgItemFlags), 0x11);
  // The word goes both to the record and to its table item, while 184 reads a different item that
  // is filled separately below.
  ASSERT_EQ(Set(183, 0x4321), 1);
  EXPECT_EQ(Ext()->tg_set_word, 0x4321);
  EXPECT_EQ(Word_at(kTgItemSet), 0x4321);
  Put_word(kTgItemShown, 0xBEEF);
  EXPECT_EQ(Get(184), 0xBEEF);
}

TEST_F(YarvaneBoards, FamilyCodesOnAnotherFamilyWriteNothing) {
  // A Dasku object has a 72-byte extension record: the Yarvane handlers must
  // not reach it.
  o = Create_controller_Family(28);
  ASSERT_NE(o, nullptr);
  ASSERT_EQ(Call<int32_t>(kSet_interface_type, kInterfaceDemo, int32_t{0}), 1);
  ASSERT_NE(Diag(), nullptr);
  auto* ext = static_cast<unsigned char*>(private_block(o)->ext_record);
  ASSERT_NE(ext, nullptr);
  // A byte copy of the whole record, compared at the end, catches a stray write to any field
  // without knowing the layout.
  std::vector<unsigned char> before(ext, ext + 72);
  // The dispatcher reaches no handler of another family: through the
  // family's parameter slots the codes answer 0 and write nothing.
  auto set = [this](int32_t code, int32_t v) { return Call<int32_t>(kSet_long_parameter, code, v); };
  ASSERT_EQ(Set(180, 301), 1);
  EXPECT_EQ(set(181, 2), 0);
  EXPECT_EQ(set(182, 1), 0);
  for (int32_t code : {350, 351, 352, 353}) {
    ASSERT_EQ(Set(180, code), 1);
    EXPECT_EQ(set(181, -1), 0) << code;
    EXPECT_EQ(set(182, 1), 0) << code;
    // 77 is a marker: a refused read must also leave the caller's variable as it was.
    int32_t v = 77;
    EXPECT_EQ(Call<int32_t>(kGet_long_parameter, int32_t{182}, &v), 0) << code;
    EXPECT_EQ(v, 77) << "nothing written";
  }
  // The refused slot calls must not have stored their values in the argument cells either.
  EXPECT_EQ(std::vector<int32_t>(o->Diag_argument_cells, o->Diag_argument_cells + 5), std::vector<int32_t>(5, 0));
  // The host's slots keep the same writes to the argument cells only.
  Set(181, 2);
  Set(182, 1);
  // Compared last, so it covers the slot calls and the two host writes just made, whose own
  // results are not checked.
  EXPECT_EQ(std::vector<unsigned char>(ext, ext + 72), before);
}

}  // namespace

// KX138 accumulator board, timing counts and the small slots: the control
// byte, the count writes, the probe, the state codes, the counter read,
// the data download, the time steps, the register-4 count, the auxiliary
// input and the serial nibbles of register 8.
#include <cstring>
#include <vector>

#include "controllers/kx138.h"
#include "kx138_fixture.h"

namespace {

using O = Controller_object;

// Exercises the board's slots by number, with the simulated board switched on before the object is
// opened. Setters only fill the object's options; slot 299 combines them into one control byte,
// and parameter 81 does the same and then sends the accumulation count. The board's 16-bit word
// passes through register 16 low byte first, with a read of register 18 ahead of each transfer.
// The tests on the plain fixture cover slots that do not need the board.
class Kx138Board : public Kx138Test {
 protected:
  void SetUp() override {
    Kx138Test::SetUp();
    ctl.board = true;
    Open();
  }
  int32_t Set(int slot, int32_t v) { return call_slot<int32_t>(o, slot, v); }
  int32_t Get(int slot) { return call_slot<int32_t>(o, slot); }
};

TEST_F(Kx138Board, ControlByte) {
  // The byte is a sum: A gives 0x01, B 0x02, C 0x04, off flag 0 gives 0x20 and mode value 16 gives
  // 0x40, so the third case is 0x40 + 0x20 + 0x01 = 0x61. Bypass replaces everything with 0x80,
  // and without the enable the byte is 0.
  const struct {
    int32_t enable, a, b, c, mode, off, bypass, control;
  } cases[] = {
      {0, 1, 1, 1, 16, 0, 1, 0},        // not enabled
      {1, 1, 1, 1, 16, 0, 1, 0x80},     // bypass
      {1, 1, 0, 0, 16, 0, 0, 0x61},     // A, off flag 0, mode value 16
      {1, 0, 1, 1, 16, 1, 0, 0x40},     // mode value 16 before B and C
      {1, 0, 1, 1, 0, 1, 0, 0x02},      // then B
      {1, 0, 0, 1, 0, 1, 0, 0x04},      // then C
      {1, 0, 0, 0, 0, 0, 0, 0x20},
      {1, 1, 0, 0, 15, 1, 0, 0x01},
  };
  // The probe has to find the board first, because slot 281 stores 0 as the enable while no board
  // is known.
  ASSERT_EQ(Get(280), 1);
  for (const auto& c : cases) {
    ASSERT_EQ(Set(281, c.enable), 1);
    ASSERT_EQ(Set(285, c.a), 1);
    ASSERT_EQ(Set(287, c.b), 1);
    ASSERT_EQ(Set(289, c.c), 1);
    ASSERT_EQ(Set(304, c.mode), 1);
    ASSERT_EQ(Set(295, c.off), 1);
    ASSERT_EQ(Set(297, c.bypass), 1);
    EXPECT_EQ(Get(286), c.a);
    EXPECT_EQ(Get(288), c.b);
    EXPECT_EQ(Get(290), c.c);
    EXPECT_EQ(Get(305), c.mode);
    EXPECT_EQ(Get(296), c.off);
    EXPECT_EQ(Get(298), c.bypass);
    lines().clear();
    ASSERT_EQ(Get(299), 1);
    EXPECT_EQ(lines(), (Lines{W(64, c.control), R(64), R(18)})) << std::hex << c.control;
  }
}

TEST_F(Kx138Board, CountWrites) {
  ASSERT_EQ(Set(300, 1), 1);
  // Counts are sent less one, as four bytes with the lowest first: 1 goes out as 0, and 0x123457
  // below as 0x56, 0x34, 0x12, 0.
  EXPECT_EQ(lines(), (Lines{W(64, 0), W(68, 0), W(68, 0), W(68, 0), W(68, 0), W(64, 0x80)}));
  lines().clear();
  ASSERT_EQ(Set(292, 0x123457), 1);
  EXPECT_EQ(lines(), (Lines{R(64), W(68, 0x56), W(68, 0x34), W(68, 0x12), W(68, 0)}));
  EXPECT_EQ(ctl.board_counts, (std::vector<uint32_t>{0, 0x123456}));
  lines().clear();
  ASSERT_EQ(Get(291), 1);
  ASSERT_EQ(Get(293), 1);
  ASSERT_EQ(Get(294), 1);
  EXPECT_EQ(ctl.board_commands, (std::vector<uint32_t>{4, 6, 1}));
}

TEST_F(Kx138Board, ProbeRestoresTheWord) {
  ctl.board_word = 0x1234;
  lines().clear();
  EXPECT_EQ(Get(280), 1);
  // The probe saves the word, writes 0xA55A, reads it back and, if it matches, restores the saved
  // word. A missing board ends this after 9 accesses, before the last three.
  EXPECT_EQ(lines(), (Lines{R(18), R(16), R(16), R(18), W(16, 0x5A), W(16, 0xA5), R(18), R(16), R(16), R(18),
                            W(16, 0x34), W(16, 0x12)}));
  EXPECT_EQ(ctl.board_word, 0x1234) << "the probe leaves the board's word";
  EXPECT_EQ(Get(283), 1);
  ASSERT_EQ(Set(281, 3), 1);
  EXPECT_EQ(Get(282), 3);

  // A controller without the board answers 0 on register 16.
  ctl.board = false;
  lines().clear();
  EXPECT_EQ(Get(280), 0);
  EXPECT_EQ(lines().size(), 9u) << "no restore without the echo";
  EXPECT_EQ(Get(283), 0);
  EXPECT_EQ(Get(282), 0) << "the getter clears the enable without the board";
  ASSERT_EQ(Set(281, 1), 1);
  EXPECT_EQ(p()->accumulator_enable, 0);
}

TEST_F(Kx138Board, StatesCounterAndWord) {
  // Only the low four bits count, and the codes fit a test in the order 0x04, 0x02, 0x01, 0x08:
  // 0x06 gives 3, 0x03 gives 2, 0x09 gives 1, and 0xF0 gives 0.
  const struct {
    uint32_t state;
    int32_t code;
  } states[] = {{0x00, 0}, {0x01, 1}, {0x02, 2}, {0x03, 2}, {0x04, 3}, {0x06, 3}, {0x08, 4}, {0x09, 1}, {0xF8, 4}, {0xF0, 0}};
  for (const auto& s : states) {
    ctl.board_state = s.state;
    EXPECT_EQ(Get(303), s.code) << std::hex << s.state;
  }
  ASSERT_EQ(call_slot<int32_t>(o, kSet_accumuls, int32_t{50}), 1);
  ctl.board_word = 0x0112;
  lines().clear();
  EXPECT_EQ(Get(302), 0x0112);
  EXPECT_EQ(lines(), (Lines{R(18), R(16), R(16)}));
  // The counter is 274 here, so the remainder is 50 - 274 = -224; it is not held at 0.
  EXPECT_EQ(get_word(o, kWKx138RemainingAccumulations), 50 - 0x0112);
  lines().clear();
  ASSERT_EQ(Set(284, 0xBEEF), 1);
  EXPECT_EQ(lines(), (Lines{R(18), W(16, 0xEF), W(16, 0xBE)}));
  EXPECT_EQ(ctl.board_word, 0xBEEF);
}

TEST_F(Kx138Board, DataDownloadByType) {
  const uint32_t words[4] = {0x04030201, 0x08070605, 0x0C0B0A09, 0x100F0E0D};
  const uint64_t longs[2] = {0x1122334455667788ull, 0x99AABBCCDDEEFF00ull};
  const uint8_t bytes[3] = {0x7F, 0x80, 0xFF};
  // Each pixel goes out as four bytes, lowest first. Type 4 sends only the low half of its 64-bit
  // values, and type 5 widens bytes with zeros, so 0x80 becomes 0x80, 0, 0, 0 without sign
  // extension.
  const struct {
    int32_t type;
    const void* data;
    int32_t width, height;
    std::vector<uint8_t> sent;
  } cases[] = {
      {1, words, 2, 2, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}},
      {7, words, 1, 1, {1, 2, 3, 4}},
      {4, longs, 2, 1, {0x88, 0x77, 0x66, 0x55, 0x00, 0xFF, 0xEE, 0xDD}},
      {5, bytes, 3, 1, {0x7F, 0, 0, 0, 0x80, 0, 0, 0, 0xFF, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    ctl.board_data.clear();
    const Kx138_frame_record frame{c.data, c.width, c.height, 0, c.type};
    EXPECT_EQ(call_slot<int32_t>(o, 301, &frame), 1) << c.type;
    EXPECT_EQ(ctl.board_data, c.sent) << "type " << c.type;
  }
  for (int32_t type : {0, 8, -1}) {
    ctl.board_data.clear();
    const Kx138_frame_record frame{words, 1, 1, 0, type};
    EXPECT_EQ(call_slot<int32_t>(o, 301, &frame), 0) << type;
    EXPECT_TRUE(ctl.board_data.empty());
  }
  EXPECT_EQ(call_slot<int32_t>(o, 301, static_cast<const Kx138_frame_record*>(nullptr)), 0);
}

// Parameter 81: the control byte, then the accumulation count into the word.
TEST_F(Kx138Board, StartAccumulationParameter) {
  ASSERT_EQ(Get(280), 1);
  ASSERT_EQ(Set(281, 1), 1);
  ASSERT_EQ(call_slot<int32_t>(o, kSet_accumuls, int32_t{0x0203}), 1);
  lines().clear();
  EXPECT_EQ(call_slot<int32_t>(o, kSetLongParam, int32_t{81}, int32_t{0}), 1);
  // The 0x20 stands for the off flag at 0 with no other option set. Unlike slot 300, the count is
  // sent as it is, 0x0203, not less one.
  EXPECT_EQ(lines(), (Lines{W(64, 0x20), R(64), R(18), R(18), W(16, 0x03), W(16, 0x02)}));
}

TEST_F(Kx138Test, TimingCountsAndSteps) {
  Open();
  EXPECT_DOUBLE_EQ(call_slot<double>(o, 76), 0.05);
  EXPECT_DOUBLE_EQ(call_slot<double>(o, 77), 12.5);
  // A time is divided by the step and cut to a whole count: 0.2 / 0.05 = 4, while 0.3499 / 0.05 =
  // 6.998 gives 6.
  ASSERT_EQ(call_slot<int32_t>(o, 61, 0.2), 1);
  EXPECT_EQ(call_slot<int32_t>(o, 58), 4);
  EXPECT_DOUBLE_EQ(call_slot<double>(o, 62), 0.2);
  ASSERT_EQ(call_slot<int32_t>(o, 61, 0.3499), 1);
  EXPECT_EQ(call_slot<int32_t>(o, 58), 6) << "7 only from 0.35 - 0.0000025 on";
  ASSERT_EQ(call_slot<int32_t>(o, 57, int32_t{0x123}), 1);
  EXPECT_EQ(call_slot<int32_t>(o, 58), 0x23) << "the low byte, no range check";
  o->timing_count_b = 6;
  EXPECT_EQ(call_slot<int32_t>(o, 65), 6);
  EXPECT_DOUBLE_EQ(call_slot<double>(o, 69), 0.3);
  ASSERT_EQ(call_slot<int32_t>(o, 198, int32_t{7}), 1);
  EXPECT_EQ(o->gain_option, 7);

  // A step below 1 through parameter 43 stores 0: slot 61 then refuses.
  ASSERT_EQ(call_slot<int32_t>(o, 61, 0.2), 1);
  ASSERT_EQ(call_slot<int32_t>(o, kSetDoubleParam, int32_t{43}, 0.05), 1);
  EXPECT_DOUBLE_EQ(call_slot<double>(o, 76), 0.0);
  // A stale value shows that the refusal replaces the whole status with 8 and does not add a bit
  // to it.
  o->status = 0x2000;
  EXPECT_EQ(call_slot<int32_t>(o, 61, 0.2), 0);
  EXPECT_EQ(o->status, 8);
  EXPECT_EQ(call_slot<int32_t>(o, 58), 4) << "count a unchanged";
  EXPECT_DOUBLE_EQ(call_slot<double>(o, 62), 0.0);
}

TEST_F(Kx138Test, Reg4CountAndRegister40Flag) {
  Open();
  EXPECT_EQ(call_slot<int32_t>(o, 220), 16);
  ASSERT_EQ(call_slot<int32_t>(o, 219, int32_t{256}), 1);
  // Count 256 is held as 0 in the register image, yet slot 220 still answers 256.
  EXPECT_EQ(p()->reg4_image, 0);
  EXPECT_EQ(call_slot<int32_t>(o, 220), 256);
  ASSERT_EQ(call_slot<int32_t>(o, 272, int32_t{1}), 1);
  EXPECT_TRUE(lines().empty());
  EXPECT_EQ(call_slot<int32_t>(o, 273), 1);
  ASSERT_EQ(call_slot<int32_t>(o, 272, int32_t{0}), 1);
  EXPECT_EQ(lines(), Lines{R(40)}) << "clearing the flag reads register 40 first";
  EXPECT_EQ(ctl.reg40_reads, 1u);
  EXPECT_EQ(call_slot<int32_t>(o, 273), 0);
}

TEST_F(Kx138Test, AuxInputWithItsMask) {
  Open();
  ctl.aux_input = 0x1F6;
  // Index n picks bit n - 1 of the low byte, 0xF6, and the answer is the bit in its place: index 8
  // gives 0x80, not 1. The object keeps the whole byte whatever the index.
  const struct {
    int32_t index, answer;
  } cases[] = {{1, 0}, {2, 2}, {3, 4}, {4, 0}, {8, 0x80}};
  for (const auto& c : cases) {
    ASSERT_EQ(call_slot<int32_t>(o, kSetLongParam, int32_t{253}, c.index), 1);
    EXPECT_EQ(call_slot<int32_t>(o, 274), c.answer) << c.index;
    EXPECT_EQ(p()->aux_input, 0xF6);
  }
  ASSERT_EQ(call_slot<int32_t>(o, 275), 1);
  EXPECT_EQ(p()->aux_input, 0);
}

TEST_F(Kx138Test, SerialNibbles) {
  Open();
  ASSERT_EQ(call_slot<int32_t>(o, kSetLongParam, int32_t{251}, int32_t{0x12345}), 1);
  ASSERT_GE(ctl.aux_writes.size(), 6u);
  // These six writes carry the first nibble: address 0 with 0x20 set, strobed by 0x80, then data 5
  // strobed the same way.
  EXPECT_EQ(std::vector<uint32_t>(ctl.aux_writes.begin(), ctl.aux_writes.begin() + 6),
            (std::vector<uint32_t>{0x20, 0xA0, 0x20, 0x05, 0x85, 0x05}));
  EXPECT_EQ(ctl.nibbles, (std::vector<std::pair<uint32_t, uint32_t>>{{0, 5}, {1, 4}, {2, 3}, {3, 2}, {4, 1}, {5, 0}}));
  const struct {
    int32_t code, address;
  } cases[] = {{248, 7}, {249, 9}, {252, 8}};
  for (const auto& c : cases) {
    ctl.nibbles.clear();
    ASSERT_EQ(call_slot<int32_t>(o, kSetLongParam, c.code, int32_t{0x3C}), 1);
    EXPECT_EQ(ctl.nibbles, (std::vector<std::pair<uint32_t, uint32_t>>{{static_cast<uint32_t>(c.address), 0xC}}))
        << c.code;
  }
}

}  // namespace

// The KX133 parameters that reach the hardware, on the simulated KX133 head:
// the register writes and head-bus transfers they make, the register-48
// bracket around the head's devices, and the check of parameter 175.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/generic.h"
#include "kx133/kx133.h"
#include "kx133/kx133_params.h"
#include "kx133/kx133_registers.h"
#include "kx133_fixture.h"

namespace {

// Adds an opened object to the simulated head. Set and Get go through the generic parameter slots,
// and the tests then read the register log and the bus transfers to see what reached the hardware.
class KX133ParamsSimTest : public KX133SimTest {
 protected:
  void SetUp() override {
    KX133SimTest::SetUp();
    Open_object();
    o->status = 0;
  }
  int32_t Set(int32_t code, int32_t value) { return call_slot<int32_t>(o, kSetLongParam, code, value); }
  // Answers -12345 when the get is refused, so a refusal cannot pass for a normal value such as 0.
  int32_t Get(int32_t code) {
    int32_t v = -12345;
    return call_slot<int32_t>(o, kGetLongParam, code, &v) != 0 ? v : -12345;
  }
  // Writes to one register, in order.
  std::vector<uint32_t> Writes_to(uint32_t reg) {
    // Reads of the register are skipped and each value is cut to its low 16 bits before
    // comparison.
    std::vector<uint32_t> out;
    for (const sim::LogEntry& e : log().entries())
      if (e.address == reg && e.kind == sim::Access::Write) out.push_back(e.value & 0xFFFFu);
    return out;
  }
  // Register 48 is 0x30 in the log lines, and rfind with position 0 tests for a prefix. At least
  // two lines are required, since a single write would otherwise count as both ends. The values
  // written are not compared.
  bool Bracketed_by_register_48() {
    const Lines lines = Register_lines();
    if (lines.size() < 2) return false;
    return lines.front().rfind("W 0x30=", 0) == 0 && lines.back().rfind("W 0x30=", 0) == 0;
  }
};

TEST_F(KX133ParamsSimTest, VerticalShiftIsWrittenToRegister60HalvedInMode8) {
  ASSERT_EQ(Set(41, 5), 1);
  EXPECT_EQ(Writes_to(60), (std::vector<uint32_t>{5}));
  log().clear();
  o->sensorMode = 8;
  KX133_private(o)->head.output_port_code = 3;
  ASSERT_EQ(Set(166, 5), 1);
  // Half of 5 is 2.5 and the register gets 3, so the halving rounds up. It affects the register
  // alone: the get still answers 5.
  EXPECT_EQ(Writes_to(60), (std::vector<uint32_t>{3}));
  EXPECT_EQ(Get(166), 5);
  log().clear();
  EXPECT_EQ(Set(41, -2), 0);
  EXPECT_TRUE(Writes_to(60).empty());
}

TEST_F(KX133ParamsSimTest, Register6TakesOneOrZero) {
  // Any nonzero value is written as 1, so 9 becomes 1.
  ASSERT_EQ(Set(70, 9), 1);
  ASSERT_EQ(Set(70, 0), 1);
  EXPECT_EQ(Writes_to(6), (std::vector<uint32_t>{1, 0}));
}

TEST_F(KX133ParamsSimTest, AuxPortRegisterWritesNibbles) {
  ASSERT_EQ(Set(248, 0x35), 1);  // index 7, value nibble 5
  // Index and value each take three writes: plain, with bit 0x80 raised, and plain again. The
  // index half also carries bit 0x20, so index 7 gives 0x27, 0xA7, 0x27 and value 5 gives 0x05,
  // 0x85, 0x05.
  EXPECT_EQ(Writes_to(2), (std::vector<uint32_t>{0x27, 0xA7, 0x27, 0x05, 0x85, 0x05}));
  log().clear();
  ASSERT_EQ(Set(251, 0x321), 1);
  const std::vector<uint32_t> w = Writes_to(2);
  // Six indexes with six writes each make 36. The slice starting at 12 is therefore index 2, after
  // two full groups.
  ASSERT_EQ(w.size(), 36u);
  // Index 0 gets 1, index 1 gets 2, index 2 gets 3, 3 and 4 get 0, index 5 gets 0.
  EXPECT_EQ(std::vector<uint32_t>(w.begin(), w.begin() + 6), (std::vector<uint32_t>{0x20, 0xA0, 0x20, 1, 0x81, 1}));
  EXPECT_EQ(std::vector<uint32_t>(w.begin() + 12, w.begin() + 18),
            (std::vector<uint32_t>{0x22, 0xA2, 0x22, 3, 0x83, 3}));
  EXPECT_EQ(std::vector<uint32_t>(w.end() - 6, w.end()), (std::vector<uint32_t>{0x25, 0xA5, 0x25, 0, 0x80, 0}));
}

TEST_F(KX133ParamsSimTest, AnalogLevelGoesToTheI2cDeviceInsideTheRegister48Bracket) {
  KX133_private(o)->params.analog_board_word = 1;
  // Earlier transfers are dropped so that the last one in the list must come from this set.
  ctl.transfers.clear();
  ASSERT_EQ(Set(216, 300), 1);
  EXPECT_EQ(Get(216), 255);
  EXPECT_TRUE(Bracketed_by_register_48());
  ASSERT_FALSE(ctl.transfers.empty());
  const sim::Kx133Controller::BusTransfer& t = ctl.transfers.back();
  EXPECT_EQ(t.select, static_cast<uint32_t>(kPreampDevice));
  ASSERT_GE(t.written.size(), 3u);
  EXPECT_EQ(t.written[1], 0);    // register 0
  EXPECT_EQ(t.written[2], 255);  // the clamped level
}

TEST_F(KX133ParamsSimTest, AnalogLevelWithoutTheBoardWritesNothing) {
  ASSERT_EQ(Set(216, 40), 1);
  // The set reports 1 although the level is dropped: without the board the get answers 0, not 40,
  // and not even the register 48 bracket is written.
  EXPECT_EQ(Get(216), 0);
  EXPECT_TRUE(Register_lines().empty());
}

TEST_F(KX133ParamsSimTest, PreampOffsetWrittenOnlyBy319AndOnlyInRange) {
  KX133_private(o)->params.preamp_word_byte = 1;
  // Codes 318 and 319 share one stored offset. 318 only stores it, while 319 also sends it to the
  // head; 5000 is beyond 4095, so it answers 2 and the 100 from 318 remains.
  ASSERT_EQ(Set(318, 100), 1);
  EXPECT_TRUE(Register_lines().empty());
  ASSERT_EQ(Set(319, 5000), 2);
  EXPECT_TRUE(Register_lines().empty());
  EXPECT_EQ(Get(319), 100);
  ASSERT_EQ(Set(319, 200), 1);
  EXPECT_TRUE(Bracketed_by_register_48());
  EXPECT_EQ(Get(318), 200);
}

TEST_F(KX133ParamsSimTest, AnalogFlagChangeWritesTheBoardThreeTimes) {
  KX133_private(o)->params.analog_board_word = 1;
  ctl.transfers.clear();
  ASSERT_EQ(Set(233, 1), 1);
  EXPECT_TRUE(Bracketed_by_register_48());
  EXPECT_EQ(ctl.transfers.size(), 3u);
  log().clear();
  ASSERT_EQ(Set(233, 1), 1);  // unchanged: nothing written
  EXPECT_TRUE(Register_lines().empty());
}

TEST_F(KX133ParamsSimTest, TemperatureLockOfTheHead) {
  // The standard head holds its set point.
  EXPECT_EQ(Get(301), 0);
}

TEST_F(KX133ParamsSimTest, CheckThenConverterReselection) {
  // Selects the slow converter first, so that the check through 175 has something to change back.
  ASSERT_EQ(Set(96, 9), 1);
  ASSERT_EQ(Set(175, 1), 1);
  // The head has a fast speed: the fast converter is selected again.
  EXPECT_EQ(Get(96), 8);
  EXPECT_EQ(o->controller_speed, o->speed_word_a);
}

TEST_F(KX133ParamsSimTest, ControlWordRewriteTakesBit0x80FromTheValue) {
  ASSERT_EQ(Set(295, 0x80), 1);
  // The register may be written more than once per set, so only the last value, the one that
  // stays, is tested for the bit.
  const std::vector<uint32_t> w = Writes_to(64);
  ASSERT_FALSE(w.empty());
  EXPECT_NE(w.back() & 0x80u, 0u);
  log().clear();
  ASSERT_EQ(Set(295, 0), 1);
  ASSERT_FALSE(Writes_to(64).empty());
  EXPECT_EQ(Writes_to(64).back() & 0x80u, 0u);
}

}  // namespace

namespace {

TEST_F(KX133ParamsSimTest, NvramInformationThroughParameters234And236) {
  // This needs a head to read from; an object without a port answers 0 to the same call.
  EXPECT_EQ(Set(234, 1), 1);
  // 236 reads the head's page 1: the model is the head's, not the type's default 227.
  EXPECT_EQ(Set(236, 1), 1);
  EXPECT_NE(Get(235), 227);
  EXPECT_EQ(Get(215), 0);
}

}  // namespace

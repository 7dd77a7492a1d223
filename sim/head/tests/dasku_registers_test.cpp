// The registers of the simulated Dasku head that the EM-gain calibration
// drives: stored as written, every write kept and logged, register 30's
// reads scripted as the PBC values, and the temperature settling on the
// virtual clock.
#include <gtest/gtest.h>

#include <vector>

#include "platform/os.h"
#include "sim/dasku_head.h"

namespace {

class DaskuRegisters : public ::testing::TestWithParam<int32_t> {
 protected:
  void SetUp() override { os::use_virtual_clock(true, 0); }
  void TearDown() override { os::use_virtual_clock(false); }

  void Write(uint32_t reg, uint16_t v) {
    const uint8_t c[] = {1, static_cast<uint8_t>(reg), static_cast<uint8_t>(reg >> 8),
                         2, static_cast<uint8_t>(v),   static_cast<uint8_t>(v >> 8)};
    ASSERT_TRUE(head.serial_send(sim::GigeHead::kCommandPort, c, sizeof c));
  }
  uint16_t Read(uint32_t reg) {
    const uint8_t c[] = {1, static_cast<uint8_t>(reg), static_cast<uint8_t>(reg >> 8), 3, 0, 0};
    EXPECT_TRUE(head.serial_send(sim::GigeHead::kCommandPort, c, sizeof c));
    uint8_t a[2] = {};
    EXPECT_EQ(head.serial_receive(sim::GigeHead::kCommandPort, a, 2), 2u);
    return static_cast<uint16_t>(a[0] | (a[1] << 8));
  }
  static sim::HeadProfile Profile() {
    sim::DaskuFixture f;
    f.type = GetParam();
    return sim::head_profiles::dasku(f);
  }
  sim::CameraHead head{Profile(), gige::HeadIdentity{}};
};

TEST_P(DaskuRegisters, CalibrationRegistersKeepEveryWrite) {
  struct Case {
    uint32_t reg;
    std::vector<uint16_t> writes;
  };
  const Case cases[] = {
      {sim::kDaskuRegPbcValue, {0x11, 0}},       {sim::kDaskuRegOffset100, {0, 7}},
      {sim::kDaskuRegOffset106, {5, 0}},         {sim::kDaskuRegEmGainDac, {0x234, 0}},
      {sim::kDaskuRegLightLevel, {0x1140, 0x1300}}, {sim::kDaskuRegLightSwitch, {1, 0}},
      {sim::kDaskuRegPbcControl, {0x8421, 0x8420}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reg);
    for (uint16_t v : c.writes) {
      Write(c.reg, v);
      EXPECT_EQ(Read(c.reg), v) << "stored as written";
    }
    EXPECT_EQ(head.port_writes(c.reg), c.writes);
  }
  // In the access log in order, so a test can follow the writes across registers.
  const auto writes = head.registers().log().lines(sim::Access::Write);
  ASSERT_GE(writes.size(), 2u);
  EXPECT_NE(writes.back().find("0x61e=0x8420"), std::string::npos) << writes.back();
  head.power_up();
  EXPECT_TRUE(head.port_writes(sim::kDaskuRegEmGainDac).empty()) << "a power-up starts the record afresh";
}

TEST_P(DaskuRegisters, PbcControlKeepsBitZeroBesideTheOthers) {
  Write(sim::kDaskuRegPbcControl, 0x0106);
  // A read-modify-write of bit 0, as the calibration switches PBC off and on.
  Write(sim::kDaskuRegPbcControl, static_cast<uint16_t>(Read(sim::kDaskuRegPbcControl) | 1));
  EXPECT_EQ(Read(sim::kDaskuRegPbcControl), 0x0107);
  Write(sim::kDaskuRegPbcControl, static_cast<uint16_t>(Read(sim::kDaskuRegPbcControl) & ~1));
  EXPECT_EQ(Read(sim::kDaskuRegPbcControl), 0x0106);
}

TEST_P(DaskuRegisters, PbcValueReadsItsScriptThenWhatWasWritten) {
  Write(sim::kDaskuRegPbcValue, 0x40);
  head.registers().script(sim::kDaskuRegPbcValue, {812, 790});
  EXPECT_EQ(Read(sim::kDaskuRegPbcValue), 812);
  EXPECT_EQ(Read(sim::kDaskuRegPbcValue), 790);
  EXPECT_EQ(Read(sim::kDaskuRegPbcValue), 0x40) << "after the script, the stored value";
}

TEST_P(DaskuRegisters, TemperatureSettlesOnTheVirtualClock) {
  head.set_cooling_rate(100);
  Write(72, 40);  // set point 40 counts from the ambient 160
  EXPECT_EQ(head.measured_counts(), sim::CameraHead::kAmbientCounts);
  os::advance_clock(600);
  EXPECT_EQ(head.measured_counts(), 100u) << "60 counts in 0.6 s";
  os::advance_clock(600);
  EXPECT_EQ(head.measured_counts(), 40u) << "held at the set point";
}

INSTANTIATE_TEST_SUITE_P(Types, DaskuRegisters, testing::Values(28, 35));

}  // namespace

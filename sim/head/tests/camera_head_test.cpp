// The simulated camera head through its command channel, as the GigE port
// drives it: identity, the configured flag, the data ports, the exposure
// decoding and the temperature on the virtual clock.
#include <gtest/gtest.h>

#include <vector>

#include "platform/os.h"
#include "sim/camera_head.h"

namespace {

class CameraHeadTest : public ::testing::Test {
 protected:
  void SetUp() override { os::use_virtual_clock(true, 0); }
  void TearDown() override { os::use_virtual_clock(false); }

  // One command: select reg, then write each value (or read n values).
  void Write(uint32_t reg, std::vector<uint16_t> values) {
    std::vector<uint8_t> c{1, static_cast<uint8_t>(reg), static_cast<uint8_t>(reg >> 8)};
    for (uint16_t v : values) c.insert(c.end(), {2, static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)});
    ASSERT_TRUE(head.serial_send(sim::GigeHead::kCommandPort, c.data(), static_cast<uint32_t>(c.size())));
  }
  std::vector<uint16_t> Read(uint32_t reg, int n = 1) {
    std::vector<uint8_t> c{1, static_cast<uint8_t>(reg), static_cast<uint8_t>(reg >> 8)};
    for (int i = 0; i < n; ++i) c.insert(c.end(), {3, 0, 0});
    EXPECT_TRUE(head.serial_send(sim::GigeHead::kCommandPort, c.data(), static_cast<uint32_t>(c.size())));
    std::vector<uint8_t> a(2 * n);
    EXPECT_EQ(head.serial_receive(sim::GigeHead::kCommandPort, a.data(), 2 * n), 2u * n);
    std::vector<uint16_t> out;
    for (int i = 0; i < n; ++i) out.push_back(static_cast<uint16_t>(a[2 * i] | (a[2 * i + 1] << 8)));
    return out;
  }

  sim::HeadProfile Profile() {
    sim::HeadProfile p = sim::head_profiles::base();
    p.head_code = 0x3000;
    p.chip = 98;
    return p;
  }
  sim::CameraHead head{Profile(), gige::HeadIdentity{}};
};

TEST_F(CameraHeadTest, IdentityAndRatesComeFromTheProfile) {
  EXPECT_EQ(Read(0, 3), (std::vector<uint16_t>{0x3000 | 98, 0x123, 0x100}));
  EXPECT_EQ(Read(66)[0], 0x1480);
  Write(0, {0});  // read only
  EXPECT_EQ(Read(0)[0], 0x3000 | 98);
}

TEST_F(CameraHeadTest, ConfiguredFlagNeedsTheHostAndIsClearedByResetAndPowerUp) {
  EXPECT_EQ(Read(8)[0] & 0x20, 0);
  Write(8, {0x1});
  EXPECT_EQ(Read(8)[0] & 0x20, 0);
  Write(8, {0x20});
  EXPECT_EQ(Read(8)[0] & 0x20, 0x20);
  Write(8, {0x22});
  EXPECT_EQ(Read(8)[0] & 0x20, 0x20);
  Write(6, {1});
  EXPECT_EQ(Read(8)[0] & 0x20, 0);
  Write(8, {0x20});
  head.power_up();
  EXPECT_FALSE(head.configured());
}

TEST_F(CameraHeadTest, DataPortsTakeBlocksAtTheirAddressAndReadBack) {
  Write(34, {0x0D00});
  Write(32, {1, 2, 3});
  Write(38, {0xD000});
  Write(36, {7, 8});
  Write(42, {128});
  Write(40, {5, 6});
  EXPECT_EQ(head.vertical_ram(0x0D00, 3), (std::vector<uint16_t>{1, 2, 3}));
  EXPECT_EQ(head.horizontal_ram(0xD000, 2), (std::vector<uint16_t>{7, 8}));
  EXPECT_EQ(head.intrapixel_memory(128, 2), (std::vector<uint16_t>{5, 6}));
  Write(34, {0x0D00});
  EXPECT_EQ(Read(32, 3), (std::vector<uint16_t>{1, 2, 3}));
}

TEST_F(CameraHeadTest, ExposureIsDecodedFromMantissaBaseAndShift) {
  Write(52, {128});
  Write(50, {750});
  Write(52, {2});  // 1 ms base, shift 2
  EXPECT_DOUBLE_EQ(head.exposure_seconds(), 3.0);
  Write(52, {128 | 15});
  Write(50, {915});
  EXPECT_NEAR(head.exposure_seconds(), 2.998272, 1e-9);
}

TEST_F(CameraHeadTest, CountersAnswerInTurnHighHalfFirst) {
  head.set_counters(0x12345678, 0xABCD, 0, 0);
  Write(10, {0x8D00});
  Write(10, {0x3 | 0x20});  // counters 1 and 2, counter 2 in 16-bit mode
  EXPECT_EQ(Read(10)[0], 0x23);
  EXPECT_EQ(Read(12, 3), (std::vector<uint16_t>{0x1234, 0x5678, 0xABCD}));
}

TEST_F(CameraHeadTest, TemperatureMovesTowardTheSetPointInVirtualTime) {
  head.set_cooling_rate(100);  // counts per second
  EXPECT_EQ(Read(74)[0], sim::CameraHead::kAmbientCounts);
  Write(72, {0x1000 | 400});
  EXPECT_EQ(Read(72)[0], 400);  // 12 bits back
  os::advance_clock(1000);
  EXPECT_EQ(Read(74)[0], sim::CameraHead::kAmbientCounts + 100);
  os::advance_clock(10000);
  EXPECT_EQ(Read(74)[0], 400);
}

TEST_F(CameraHeadTest, GuardStatesAreKept) {
  Write(48, {2});
  Write(48, {0});
  Write(48, {1});
  EXPECT_EQ(head.guard_states(), (std::vector<uint16_t>{2, 0, 1}));
}

// Fault injection for the diagnostics and family tests: one chosen write of
// one register is refused, the whole command with it, and nothing else.
TEST_F(CameraHeadTest, TheChosenWriteOfARegisterIsRefusedAndNothingElse) {
  auto send = [&](uint32_t reg, uint16_t v) {
    const uint8_t c[] = {1, static_cast<uint8_t>(reg), static_cast<uint8_t>(reg >> 8), 2, static_cast<uint8_t>(v),
                         static_cast<uint8_t>(v >> 8)};
    return head.serial_send(sim::GigeHead::kCommandPort, c, sizeof c);
  };
  head.refuse_write(0x14, 2);
  head.refuse_write(0x56, 1);
  EXPECT_TRUE(send(0x14, 1));
  EXPECT_TRUE(send(0x16, 9));  // another register counts apart
  EXPECT_FALSE(send(0x14, 2));
  EXPECT_EQ(head.registers().peek(0x14), 1u);  // the refused value never arrived
  EXPECT_TRUE(send(0x14, 3));                  // the rule is used up
  EXPECT_EQ(head.registers().peek(0x14), 3u);
  EXPECT_EQ(head.write_count(0x14), 3u);
  EXPECT_EQ(Read(0x56)[0], 0);  // reads are never refused
  // A block command that carries the refused write (0x56 after 0x54) is refused whole.
  EXPECT_FALSE(head.serial_send(sim::GigeHead::kCommandPort,
                                std::vector<uint8_t>{1, 0x54, 0, 2, 7, 0, 2, 8, 0}.data(), 9));
  EXPECT_EQ(head.registers().peek(0x54), 0u);
  head.refuse_write(0x14);
  head.clear_refusals();
  EXPECT_TRUE(send(0x14, 4));
}

TEST_F(CameraHeadTest, PolledRegister98AndTheDacRegistersAnswerAndKeepTheirWrites) {
  EXPECT_EQ(Read(98)[0], 0);
  EXPECT_EQ(Read(1540)[0], 0);
  Write(98, {0x11});
  Write(98, {0x22});
  EXPECT_EQ(Read(98)[0], 0x22);
  EXPECT_EQ(Read(98)[0], 0x22);  // polling changes nothing
  Write(1546, {0x0ABC});
  EXPECT_EQ(Read(1546)[0], 0x0ABC);
  EXPECT_EQ(head.port_writes(98), (std::vector<uint16_t>{0x11, 0x22}));
  EXPECT_EQ(head.port_writes(1546), (std::vector<uint16_t>{0x0ABC}));
  head.power_up();
  EXPECT_EQ(Read(1546)[0], 0);
  EXPECT_TRUE(head.port_writes(98).empty());
}

}  // namespace

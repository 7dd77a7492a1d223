// The simulated KX133 controller as the family's register routines see it
// through the PCI port: scan memory addressing, the head-alive echo of
// register 64, the status of register 66 and the mailbox variants.
#include <gtest/gtest.h>

#include <numeric>
#include <vector>

#include "core/registers.h"
#include "kx133_fixture.h"

namespace {

class KX133SimulatedHead : public KX133SimTest {
 protected:
  void SetUp() override {
    KX133SimTest::SetUp();
    Open_port();
  }
};

TEST_F(KX133SimulatedHead, ScanMemoryIsAddressedIn256ByteUnitsAndStrobedIn) {
  std::vector<uint8_t> program(700);
  std::iota(program.begin(), program.end(), 1);
  ASSERT_TRUE(Write_register_34(port, 0x1200, 1));
  ASSERT_EQ(Write_register_32_multiple(port, program.data(), static_cast<uint32_t>(program.size())), 1);
  EXPECT_EQ(std::vector<uint8_t>(ctl.scan_memory.begin() + 0x1200, ctl.scan_memory.begin() + 0x1200 + 700), program);
  std::vector<uint8_t> back(700, 0);
  ASSERT_TRUE(Write_register_34(port, 0x1200, 1));
  ASSERT_EQ(Read_register_32_multiple(port, back.data(), 700), 1);
  EXPECT_EQ(back, program);
  // An address written without the strobe does not move the pointer.
  Write_register(port, kRegScanAddress, 0x10);
  Write_register(port, kRegScanData, 0xEE);
  EXPECT_EQ(ctl.scan_memory[0x1200 + 700], 0xEE);
  // The block register writes at the pointer too; the memory wraps at 32 KB.
  ASSERT_TRUE(Write_register_34(port, 0x7F00, 1));
  std::vector<uint8_t> block(0x110, 0x44);
  Dorvik_Output_Multiple(port, kRegScanBlock, block.data(), static_cast<uint32_t>(block.size()));
  EXPECT_EQ(ctl.scan_memory[0x7FFF], 0x44);
  EXPECT_EQ(ctl.scan_memory[0x0F], 0x44);
  EXPECT_EQ(ctl.scan_memory[0x10], 0);
}

TEST_F(KX133SimulatedHead, Register64EchoesTheControlWordWhileTheHeadIsAlive) {
  Write_register_64_KX133(1, 1, 1, 0, 0, 0, 0, 0, 0, nullptr, port);
  EXPECT_EQ(Read_register_64(nullptr, port), 0x83u);
  Write_register_64_KX133(0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, port);
  EXPECT_EQ(Read_register_64(nullptr, port), 0x00u);
  // A dead head does not follow bit 7: the flag cell learns it lost its program.
  ctl.head_alive = false;
  int32_t programmed = 1;
  Write_register_64_KX133(1, 1, 1, 0, 0, 0, 0, 0, 0, nullptr, port);
  EXPECT_EQ(Read_register_64(&programmed, port), 0u);
  EXPECT_EQ(programmed, 0);
}

TEST_F(KX133SimulatedHead, Register66ReadsTheStatusAndKeepsTheClockWrites) {
  EXPECT_EQ(Read_register_66(port), sim::kx133_heads::standard().status66);
  Write_register(port, kRegStatus, 0x31);
  Write_register(port, 68, 0x52);
  EXPECT_EQ(ctl.writes66, (std::vector<uint32_t>{0x31}));
  EXPECT_EQ(Read_register_66(port), sim::kx133_heads::standard().status66);
}

class KX133SimulatedSlowHead : public KX133SimTest {
 protected:
  KX133SimulatedSlowHead() : KX133SimTest(sim::kx133_heads::slow_only()) {}
};

TEST_F(KX133SimulatedSlowHead, AHeadWithoutAMailboxDoesNotAnswerTheProbe) {
  Open_port();
  Head_mailbox_record record{};
  Probe_head_mailbox(&record, port);
  EXPECT_EQ(record.available, 0);
  EXPECT_EQ(Read_register_66(port), 0x18u);
}

}  // namespace

namespace {

TEST_F(KX133SimulatedHead, AnObserverSeesEachWriteAfterItTookEffect) {
  std::vector<std::pair<uint32_t, uint32_t>> seen;
  uint32_t address_at_strobe = 0;
  ctl.after_write = [&](uint32_t reg, uint32_t value) {
    seen.emplace_back(reg, value);
    if (reg == kRegAddressStrobe) address_at_strobe = ctl.scan_address;
  };
  ASSERT_TRUE(Write_register_34(port, 0x300, 1));
  Write_register(port, 80, 0x91);
  EXPECT_EQ(seen, (std::vector<std::pair<uint32_t, uint32_t>>{{34, 3}, {36, 1}, {80, 0x91}}));
  EXPECT_EQ(address_at_strobe, 0x300u);
}

}  // namespace

// The simulated head seen from its two registers, without a port in between.
#include "sim/scc/scc_head.h"

#include <gtest/gtest.h>

#include "platform/os.h"

namespace sim::scc {
namespace {

class SccHeadTest : public ::testing::Test {
 protected:
  void SetUp() override { os::use_virtual_clock(true, 1000); }
  void TearDown() override { os::use_virtual_clock(false); }

  // Writes a byte and returns the status sequence up to the first non-busy read.
  std::vector<uint32_t> send(uint8_t byte) {
    head.write(42, byte);
    std::vector<uint32_t> seen;
    for (int i = 0; i < 10; ++i) {
      uint32_t s = head.read(44);
      seen.push_back(s);
      if (!(s & kStatusBusy)) break;
    }
    return seen;
  }
  void send_all(std::initializer_list<uint8_t> bytes) {
    for (uint8_t b : bytes) ASSERT_EQ(send(b).back(), kStatusReady) << int(b);
  }
  uint8_t receive() {
    EXPECT_EQ(head.read(44) & kStatusReady, kStatusReady);
    return static_cast<uint8_t>(head.read(42));
  }

  SccHead head;
};

TEST_F(SccHeadTest, ByteIsBusyForTheSetReadsThenAcknowledgedOnce) {
  head.set_busy_reads(2);
  EXPECT_EQ(send(0x81), (std::vector<uint32_t>{kStatusBusy, kStatusBusy, kStatusReady}));
  EXPECT_EQ(head.read(44), 0u);  // the acknowledge is reported once
  EXPECT_EQ(head.received(), std::vector<uint8_t>{0x81});
}

TEST_F(SccHeadTest, ShortFramesWriteAndStreamHeadMemory) {
  send_all({0x81, 0x05, 0x10, 0x03, 0x00, 7, 8, 9, 0xFF});
  EXPECT_EQ(head.memory(SccHead::kShort1, 0x11), 8);
  send_all({0xC1, 0xF1, 0x01, 0x20, 0x5A, 0xFF});
  EXPECT_EQ(head.memory(SccHead::kShort2, 0x20), 0x5A);
  EXPECT_EQ(head.memory(SccHead::kShort1, 0x20), 0);

  send_all({0x81, 0x02, 0x10});
  EXPECT_EQ(receive(), 7);
  EXPECT_EQ(receive(), 8);
  EXPECT_EQ(receive(), 9);
  send_all({0xFF});
  ASSERT_EQ(head.frames().size(), 3u);
  EXPECT_EQ(head.frames()[2], (std::vector<uint8_t>{0x81, 0x02, 0x10, 0xFF}));
  EXPECT_EQ(head.answered(), (std::vector<uint8_t>{7, 8, 9}));
}

TEST_F(SccHeadTest, LongFramesReachMainAndAuxiliaryBanks) {
  send_all({0xC2, 0xF1, 0x30, 0x00, 0x06, 0x44, 0xFF});
  send_all({0x82, 0x30, 0x00, 0x01, 0x55, 0xFF});
  EXPECT_EQ(head.aux_memory(SccHead::kLong2, 0x30), 0x44);
  EXPECT_EQ(head.memory(SccHead::kLong1, 0x30), 0x55);
  send_all({0xC2, 0xF1, 0x30, 0x00, 0x07});
  EXPECT_EQ(receive(), 0x44);
}

TEST_F(SccHeadTest, BridgePageWriteWrapsInPageAndRandomReadFollowsPointer) {
  // Device 1, block 3, address 0x0E: four bytes wrap to 0x300 and 0x301.
  send_all({0x80, 0x00, 0x05, 0x06, 0x00, 0x16, 0x0E, 1, 2, 3, 4, 0xFF});
  std::vector<uint8_t>& e = head.bridge_eeprom(1);
  EXPECT_EQ(e[0x30E], 1);
  EXPECT_EQ(e[0x30F], 2);
  EXPECT_EQ(e[0x300], 3);
  EXPECT_EQ(e[0x301], 4);
  EXPECT_EQ(e[0x310], 0xFF);
  send_all({0x80, 0x00, 0x05, 0x02, 0x00, 0x16, 0x0F, 0x00, 0x01, 0x17, 0x02});
  EXPECT_EQ(receive(), 2);
  send_all({0x03});
  EXPECT_EQ(receive(), 0xFF);  // 0x310
}

TEST_F(SccHeadTest, AbsentBridgeDeviceAnswersWithErrorCode) {
  head.set_bridge_device_present(2, false);
  send_all({0x80, 0x00, 0x05, 0x02, 0x00});
  send_all({0x20});
  EXPECT_EQ(send(0x00).back(), kStatusErrorCode);
  EXPECT_EQ(head.read(42), kBridgeNoDevice);
  EXPECT_EQ(head.read(44), 0u);  // reading the code clears the flag
}

TEST_F(SccHeadTest, InjectedFaultsStrikeTheChosenByte) {
  head.inject(SccFault::kErrorCode, 1, 0x35);
  EXPECT_EQ(send(0x81).back(), kStatusReady);
  EXPECT_EQ(send(0x01).back(), kStatusErrorCode);
  EXPECT_EQ(head.read(42), 0x35u);
  EXPECT_EQ(send(0x81).back(), kStatusReady);  // one byte only

  head.inject(SccFault::kError);
  EXPECT_EQ(send(0x81).back(), kStatusError);
  EXPECT_EQ(head.read(44), 0u);

  head.inject(SccFault::kNoAck);
  EXPECT_EQ(send(0x81).back(), 0u);
  EXPECT_EQ(head.read(44), 0u);

  head.inject(SccFault::kStuckBusy);
  EXPECT_EQ(send(0x81).back(), kStatusBusy);
  head.clear_fault();
  EXPECT_EQ(head.read(44), 0u);
}

TEST_F(SccHeadTest, QuietGapForgetsHalfFrame) {
  send_all({0x81, 0x01});  // the host gives up here
  os::advance_clock(kFrameGapMs);
  send_all({0x81, 0x01, 0x05, 0x66, 0xFF});
  EXPECT_EQ(head.memory(SccHead::kShort1, 0x05), 0x66);
  ASSERT_EQ(head.frames().size(), 2u);
  EXPECT_EQ(head.frames()[0], (std::vector<uint8_t>{0x81, 0x01}));
}

}  // namespace
}  // namespace sim::scc

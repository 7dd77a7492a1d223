// Frames of kind 1 through Murrel_Communicate, against the simulated head.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/os.h"
#include "seriallink/murrel.h"
#include "sim/scc/scc_head.h"
#include "sim_port.h"

namespace {

using sim::scc::SccFault;
using sim::scc::SccHead;
using Bytes = std::vector<uint8_t>;

class FramedTest : public ::testing::Test {
 protected:
  void SetUp() override {
    os::use_virtual_clock(true, 1000);
    port.attach(head);
    object = Murrel_CreateCommunicationObject(kMurrelFramed);
    ASSERT_NE(object, nullptr);
  }
  void TearDown() override {
    Murrel_DestroyCommunicationObject(object);
    os::use_virtual_clock(false);
  }
  int32_t run(uint32_t op, uint16_t address, int32_t mode, uint8_t* data, int32_t length, int32_t* error,
              uint16_t data_reg = 42, uint16_t status_reg = 44) {
    return Murrel_Communicate(object, port.port(), op, data_reg, status_reg, address, mode, data, length,
                              error);
  }

  SccHead head;
  murrel_test::SimPort port;
  Communication_object* object = nullptr;
};

struct FrameCase {
  std::string name;
  uint32_t op;
  uint16_t address;
  int32_t mode;
  Bytes data;  // data sent, or the buffer size of a read
  Bytes wire;  // bytes the head takes
};

class FrameBytes : public FramedTest, public ::testing::WithParamInterface<FrameCase> {};

TEST_P(FrameBytes, GoOutInOrderAndEndWithFF) {
  const FrameCase& c = GetParam();
  Bytes buffer = c.data;
  int32_t error = -1;
  EXPECT_EQ(run(c.op, c.address, c.mode, buffer.data(), static_cast<int32_t>(buffer.size()), &error), 1);
  EXPECT_EQ(error, 0);
  EXPECT_EQ(head.received(), c.wire);
  ASSERT_EQ(head.frames().size(), 1u);  // the head saw one complete frame
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FrameBytes,
    ::testing::Values(
        FrameCase{"Op1Mode1", 1, 0x34, 1, {0x9A}, {0x81, 0x01, 0x34, 0x9A, 0xFF}},
        FrameCase{"Op1Mode4", 1, 0x12, 4, {1, 2, 3}, {0x81, 0x05, 0x12, 0x03, 0x00, 0x01, 0x02, 0x03, 0xFF}},
        FrameCase{"Op1OtherMode", 1, 0x12, 3, {7}, {0x81, 0xFF}},
        FrameCase{"Op2Mode1", 2, 0x00, 1, {0x41}, {0xC1, 0xF1, 0x01, 0x00, 0x41, 0xFF}},
        FrameCase{"Op2Mode2", 2, 0x07, 2, {0, 0}, {0xC1, 0xF1, 0x02, 0x07, 0xFF}},
        FrameCase{"Op2Mode4", 2, 0x00, 4, {0, 5}, {0xC1, 0xF1, 0x05, 0x00, 0x02, 0x00, 0x00, 0x05, 0xFF}},
        FrameCase{"Op3Mode1", 3, 0x2A, 1, {0x10}, {0x82, 0x2A, 0x00, 0x01, 0x10, 0xFF}},
        FrameCase{"Op3Mode5", 3, 0x2A, 5, {0}, {0x82, 0x2A, 0x00, 0x07, 0xFF}},
        FrameCase{"Op4Mode6", 4, 0x58, 6, {0x03}, {0xC2, 0xF1, 0x58, 0x00, 0x06, 0x03, 0xFF}},
        FrameCase{"Op4Mode4", 4, 0x02, 4, {0, 128, 12}, {0xC2, 0xF1, 0x02, 0x00, 0x05, 0x03, 0x00, 0, 128, 12, 0xFF}},
        FrameCase{"Op4Mode2", 4, 0x02, 2, {0}, {0xC2, 0xF1, 0x02, 0x00, 0x02, 0xFF}},
        FrameCase{"Op4OtherMode", 4, 0x02, 9, {}, {0xC2, 0xF1, 0x02, 0x00, 0xFF}},
        FrameCase{"Op6Mode1", 6, 0x0150, 1, {0x66}, {0x80, 0x00, 0x05, 0x02, 0x00, 0x50, 0x66, 0xFF}},
        FrameCase{"Op6Mode2", 6, 0x00A0, 2, {0, 0}, {0x80, 0x00, 0x01, 0xA1, 0x02, 0x03, 0xFF}},
        FrameCase{"Op6Mode4", 6, 0x0020, 4, {9, 8}, {0x80, 0x00, 0x05, 0x03, 0x00, 0x20, 9, 8, 0xFF}},
        FrameCase{"Op6Mode7", 6, 0x0312, 7, {0, 0},
                  {0x80, 0x00, 0x05, 0x02, 0x00, 0x06, 0x12, 0x00, 0x01, 0x07, 0x02, 0x03, 0xFF}},
        FrameCase{"Op6Mode8", 6, 0x1234, 8, {0xAB, 0xCD},
                  {0x80, 0x00, 0x05, 0x04, 0x00, 0x14, 0x34, 0xAB, 0xCD, 0xFF}},
        FrameCase{"Op6OtherMode", 6, 0x1234, 3, {}, {0x80, 0x00, 0xFF}}),
    [](const ::testing::TestParamInfo<FrameCase>& info) { return info.param.name; });

TEST_F(FramedTest, ReadFramesFillTheBufferFromTheHead) {
  for (int i = 0; i < 4; ++i) head.memory(SccHead::kShort2, static_cast<uint8_t>(0x40 + i)) = uint8_t(0xB0 + i);
  head.aux_memory(SccHead::kLong1, 0x11) = 0x77;
  Bytes buffer(4, 0);
  int32_t error = -1;
  ASSERT_EQ(run(2, 0x40, 2, buffer.data(), 4, &error), 1);
  EXPECT_EQ(buffer, (Bytes{0xB0, 0xB1, 0xB2, 0xB3}));
  Bytes one(1, 0);
  ASSERT_EQ(run(3, 0x11, 5, one.data(), 1, &error), 1);
  EXPECT_EQ(one[0], 0x77);
  EXPECT_EQ(error, 0);
}

TEST_F(FramedTest, HeadLinkWritesReachHeadMemory) {
  uint8_t setup = 0x55;
  ASSERT_EQ(run(2, 0, 1, &setup, 1, nullptr), 1);
  EXPECT_EQ(head.memory(SccHead::kShort2, 0), 0x55);
  uint8_t bytes[6] = {0, 128, 12, 0, 2, 0};
  ASSERT_EQ(run(4, 2, 4, bytes, 6, nullptr), 1);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(head.memory(SccHead::kLong2, uint8_t(2 + i)), bytes[i]) << i;
  uint8_t flags = 5;
  ASSERT_EQ(run(4, 40, 6, &flags, 1, nullptr), 1);
  EXPECT_EQ(head.aux_memory(SccHead::kLong2, 40), 5);
}

TEST_F(FramedTest, EepromBridgeWritesPagesAndReadsThemBack) {
  // Device 1 (address bits 12-15), block 2 (bits 8-10), byte 0x34.
  Bytes page = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  int32_t error = -1;
  ASSERT_EQ(run(6, 0x1234, 8, page.data(), 12, &error, 160, 162), 0) << "head registers differ";
  SccHead eeprom_head(160, 162);
  port.attach(eeprom_head);
  ASSERT_EQ(run(6, 0x1234, 8, page.data(), 12, &error, 160, 162), 1);
  EXPECT_EQ(error, 0);
  EXPECT_EQ(eeprom_head.bridge_eeprom(1)[0x234], 1);
  EXPECT_EQ(eeprom_head.bridge_eeprom(1)[0x23F], 12);
  EXPECT_EQ(eeprom_head.bridge_eeprom(0)[0x234], 0xFF);
  Bytes back(12, 0);
  ASSERT_EQ(run(6, 0x1234, 7, back.data(), 12, &error, 160, 162), 1);
  EXPECT_EQ(back, page);
}

TEST_F(FramedTest, BridgeErrorAnswerFailsWithTheHeadsCode) {
  head.set_bridge_device_present(3, false);
  Bytes back(2, 0);
  int32_t error = 0;
  EXPECT_EQ(run(6, 0x3000, 7, back.data(), 2, &error), 0);
  EXPECT_EQ(error, static_cast<int32_t>(sim::scc::kBridgeNoDevice));
  // The frame stops at the byte that completed the bridge write; no end byte.
  EXPECT_EQ(head.received(), (Bytes{0x80, 0x00, 0x05, 0x02, 0x00, 0x30, 0x00}));
}

// A fault at each byte position of a frame: the frame stops there with the
// fault's code, and the end byte is never sent.
struct FaultCase {
  std::string name;
  SccFault fault;
  int at;  // index of the struck byte in the frame
  int32_t error;
};

class FrameFault : public FramedTest, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(FrameFault, StopsTheFrameAtTheStruckByte) {
  const FaultCase& c = GetParam();
  head.inject(c.fault, c.at, 0x35);
  uint8_t data[3] = {1, 2, 3};
  int32_t error = 0;
  EXPECT_EQ(run(1, 0x12, 4, data, 3, &error), 0);
  EXPECT_EQ(error, c.error);
  const Bytes full = {0x81, 0x05, 0x12, 0x03, 0x00, 0x01, 0x02, 0x03, 0xFF};
  size_t taken = c.fault == SccFault::kNoAck ? size_t(c.at) : size_t(c.at + 1);
  EXPECT_EQ(head.received(), Bytes(full.begin(), full.begin() + taken));
  int writes = 0;
  for (auto& a : port.log()) writes += a.write;
  EXPECT_EQ(writes, c.at + 1);
}

INSTANTIATE_TEST_SUITE_P(Cases, FrameFault,
                         ::testing::Values(FaultCase{"ErrorCodeOnOpening", SccFault::kErrorCode, 0, 0x35},
                                           FaultCase{"ErrorCodeOnData", SccFault::kErrorCode, 6, 0x35},
                                           FaultCase{"ErrorOnCount", SccFault::kError, 3, 128},
                                           FaultCase{"ErrorOnEnd", SccFault::kError, 8, 128},
                                           FaultCase{"LostByte", SccFault::kNoAck, 2, 16}),
                         [](const ::testing::TestParamInfo<FaultCase>& info) { return info.param.name; });

TEST_F(FramedTest, MuteHeadFailsTheReadWithTimeoutAndSendsNoEnd) {
  head.inject(SccFault::kMute);
  Bytes buffer(3, 0xEE);
  int32_t error = 0;
  uint32_t start = os::tick_count();
  EXPECT_EQ(run(1, 0x10, 2, buffer.data(), 3, &error), 0);
  EXPECT_EQ(error, 129);
  EXPECT_EQ(os::tick_count() - start, 100u);  // one wait, the frame then stops
  EXPECT_EQ(head.received(), (Bytes{0x81, 0x02, 0x10}));
  EXPECT_EQ(buffer, Bytes(3, 0xEE));
}

TEST_F(FramedTest, FailedExchangeCanBeRetried) {
  head.inject(SccFault::kNoAck, 1);
  uint8_t value = 0x21;
  int32_t error = 0;
  EXPECT_EQ(run(2, 0x05, 1, &value, 1, &error), 0);
  EXPECT_EQ(error, 16);
  EXPECT_EQ(run(2, 0x05, 1, &value, 1, &error), 1);
  EXPECT_EQ(error, 0);
  EXPECT_EQ(head.memory(SccHead::kShort2, 0x05), 0x21);
}

// Requests that are refused before any port access.
struct RefusedCase {
  std::string name;
  uint32_t kind;
  uint32_t op;
  int32_t mode;
  bool with_buffer;
  int32_t length;
};

class FrameRefused : public FramedTest, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(FrameRefused, AnswersZeroWithoutTouchingThePort) {
  const RefusedCase& c = GetParam();
  Communication_object* o = Murrel_CreateCommunicationObject(c.kind);
  ASSERT_NE(o, nullptr);
  Bytes buffer(16, 0);
  int32_t error = 0;
  EXPECT_EQ(Murrel_Communicate(o, port.port(), c.op, 42, 44, 0x12, c.mode, c.with_buffer ? buffer.data() : nullptr,
                               c.length, &error),
            0);
  EXPECT_EQ(error, 0);
  EXPECT_TRUE(port.log().empty());
  Murrel_DestroyCommunicationObject(o);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FrameRefused,
    ::testing::Values(RefusedCase{"Operation5", kMurrelFramed, 5, 1, true, 1},
                      RefusedCase{"Operation0", kMurrelFramed, 0, 1, true, 1},
                      RefusedCase{"Operation7", kMurrelFramed, 7, 1, true, 1},
                      RefusedCase{"Kind2", 2, 1, 1, true, 1},
                      RefusedCase{"Kind0Op6", 0, 6, 7, true, 2},
                      RefusedCase{"Kind3Op1", kMurrelTwoWire, 1, 1, true, 1},
                      RefusedCase{"NoBufferForValue", kMurrelFramed, 1, 1, false, 0},
                      RefusedCase{"NoBufferForBlock", kMurrelFramed, 3, 4, false, 3},
                      RefusedCase{"NoBufferForRead", kMurrelFramed, 6, 7, false, 2},
                      RefusedCase{"NegativeLength", kMurrelFramed, 2, 2, true, -1},
                      RefusedCase{"CountBeyondTwoBytes", kMurrelFramed, 1, 4, true, 0x10000},
                      RefusedCase{"BridgeCountBeyondTwoBytes", kMurrelFramed, 6, 8, true, 0xFFFE}),
    [](const ::testing::TestParamInfo<RefusedCase>& info) { return info.param.name; });

}  // namespace

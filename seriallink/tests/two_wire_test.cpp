// Kind 3: the two-wire EEPROM driven bit by bit, against the simulated EEPROM.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "seriallink/murrel.h"
#include "sim/scc/two_wire_eeprom.h"
#include "sim_port.h"

namespace {

using sim::scc::TwoWireEeprom;
using Ev = TwoWireEeprom::BusEvent;
using Bytes = std::vector<uint8_t>;

constexpr uint16_t kLines = 28;  // the port register of the two lines
// The device byte for block 0. It travels in the argument that carries the second register number
// for the other kinds, and the block number is added to it from bit 1 upwards.
constexpr uint16_t kSelect = 0xA0;

class TwoWireTest : public ::testing::Test {
 protected:
  void SetUp() override {
    port.attach(eeprom);
    object = Murrel_CreateCommunicationObject(kMurrelTwoWire);
    ASSERT_NE(object, nullptr);
  }
  void TearDown() override { Murrel_DestroyCommunicationObject(object); }

  int32_t run(int32_t mode, uint16_t address, uint8_t* data, int32_t length, uint32_t op = 6) {
    // Starts at -1, so the check for 0 shows that the call itself stores the 0, on failing calls
    // as well.
    int32_t error = -1;
    int32_t r = Murrel_Communicate(object, port.port(), op, kLines, kSelect, address, mode, data, length, &error);
    if (op == 6) {
      EXPECT_EQ(error, 0);  // this kind never reports a code
    }
    return r;
  }
  // Collects what the EEPROM was sent, in bus order: device and address bytes as well as data,
  // including selections it did not answer.
  std::vector<uint8_t> bytes_in() const {
    std::vector<uint8_t> out;
    for (const Ev& e : eeprom.events())
      if (e.kind == Ev::kByteIn) out.push_back(e.value);
    return out;
  }

  // Declared before the port because the port's callbacks refer to it.
  TwoWireEeprom eeprom{kLines};
  murrel_test::SimPort port;
  Communication_object* object = nullptr;
};

TEST_F(TwoWireTest, WriteThenRandomReadRoundTrips) {
  eeprom.set_write_cycle_refusals(3);  // every write cycle is waited out
  Bytes data = {0x10, 0x20, 0x30, 0x40, 0x50};
  ASSERT_EQ(run(4, 0x0FE, data.data(), 5), 1);  // crosses from block 0 into block 1
  EXPECT_EQ(eeprom.writes_committed(), 5);
  // 0xFE and 0xFF lie in block 0, 0x100 to 0x102 in block 1; the end of the range, 0x103, is
  // exclusive.
  EXPECT_EQ(Bytes(eeprom.memory().begin() + 0xFE, eeprom.memory().begin() + 0x103), data);
  Bytes back(5, 0);
  ASSERT_EQ(run(2, 0x0FE, back.data(), 5), 1);
  EXPECT_EQ(back, data);
  Bytes one(1, 0);
  // Starts exactly on the block border: 0x100 - 0x0FE = 2, so the third byte written, 0x30, must
  // come back.
  ASSERT_EQ(run(2, 0x100, one.data(), 1), 1);
  EXPECT_EQ(one[0], 0x30);
}

TEST_F(TwoWireTest, DeviceAndAddressBytesFollowTheAddress) {
  uint8_t v = 0x5A;
  ASSERT_EQ(run(4, 0x3FF, &v, 1), 1);
  // Address 0x3FF is block 3, offset 0xFF. The device byte is 0xA0 + 3 * 2 = 0xA6, followed by the
  // offset and the data.
  EXPECT_EQ(bytes_in(), (Bytes{0xA6, 0xFF, 0x5A}));
  eeprom.clear_log();
  uint8_t back = 0;
  ASSERT_EQ(run(2, 0x3FF, &back, 1), 1);
  // A random read first sends device byte and offset as a write would, to set the address, and
  // then selects again with the lowest bit set, 0xA7, to turn the direction round.
  EXPECT_EQ(bytes_in(), (Bytes{0xA6, 0xFF, 0xA7}));
  EXPECT_EQ(back, 0x5A);
  EXPECT_EQ(eeprom.memory()[0x3FF], 0x5A);
}

TEST_F(TwoWireTest, WriteUpToTheEndIsAcceptedBeyondItRefusedBeforeBusActivity) {
  Bytes data(9, 0x11);
  // 2040 + 8 = 2048, so the last byte lands on 2047, the highest address.
  ASSERT_EQ(run(4, 2040, data.data(), 8), 1);
  EXPECT_EQ(eeprom.memory()[2047], 0x11);
  eeprom.clear_log();
  // Wipes the 0x11 bytes of the accepted write; otherwise a partly executed second write could not
  // be told from the first.
  eeprom.memory().assign(TwoWireEeprom::kSize, 0xFF);
  port.clear_log();
  // One byte too many refuses the whole write; it is not shortened to the eight bytes that would
  // fit.
  EXPECT_EQ(run(4, 2040, data.data(), 9), 0);
  EXPECT_EQ(port.log().size(), 4u);  // the initial stop only
  EXPECT_EQ(eeprom.writes_committed(), 8);
  EXPECT_EQ(eeprom.memory()[2040], 0xFF);
  port.clear_log();
  // Added as signed 32-bit numbers, 65535 + 2147483647 would wrap to a negative end and slip under
  // the limit. The refusal must also come before any data is read, as the buffer holds nine bytes.
  EXPECT_EQ(run(4, 0xFFFF, data.data(), 0x7FFFFFFF), 0);  // no overflow of the bound
  EXPECT_EQ(port.log().size(), 4u);
}

TEST_F(TwoWireTest, AbsentDeviceFailsAfterTwentySelections) {
  eeprom.set_present(false);
  uint8_t v = 1;
  EXPECT_EQ(run(4, 0x10, &v, 1), 0);
  // Address 0x10 is in block 0, so each of the twenty attempts sends the plain device byte 0xA0.
  EXPECT_EQ(bytes_in(), Bytes(20, 0xA0));
  eeprom.clear_log();
  Bytes back(3, 0x77);
  EXPECT_EQ(run(2, 0x10, back.data(), 3), 0);
  EXPECT_EQ(bytes_in(), Bytes(20, 0xA0));  // no read selection after a failed one
  EXPECT_EQ(eeprom.events().back().kind, Ev::kStop);  // the bus is left stopped
  // The second and third cells must keep their filler; nothing is claimed about the first.
  EXPECT_EQ(back[1], 0x77);
  EXPECT_EQ(back[2], 0x77);
}

TEST_F(TwoWireTest, RawWriteSendsTheBytesOnTheRegisterOfTheAddress) {
  TwoWireEeprom other(kLines + 2);
  // The port now refers to a local of this test, so nothing may access the port once the test body
  // has ended; the tear-down only destroys the object.
  port.attach(other);
  uint8_t bytes[4] = {0xA2, 0x10, 0xC1, 0xC2};  // block 1, address 0x10, two data bytes
  int32_t error = -1;
  // In mode 1 the address argument names the port register of the lines, here 30, and the buffer
  // supplies device byte and offset itself. 0xA2 with 0x10 therefore reaches 0x110.
  ASSERT_EQ(Murrel_Communicate(object, port.port(), 6, kLines, kSelect, kLines + 2, 1, bytes, 4, &error), 1);
  EXPECT_EQ(other.memory()[0x110], 0xC1);
  EXPECT_EQ(other.memory()[0x111], 0xC2);
  EXPECT_TRUE(eeprom.events().empty());
  other.set_present(false);
  EXPECT_EQ(Murrel_Communicate(object, port.port(), 6, kLines, kSelect, kLines + 2, 1, bytes, 4, &error), 0);
}

// A call that must be turned down before any port access, unlike a write past the end, which has
// already sent its initial stop by then.
struct IdleCase {
  std::string name;
  uint32_t op;
  int32_t mode;
  int32_t length;
};

class TwoWireIdle : public TwoWireTest, public ::testing::WithParamInterface<IdleCase> {};

TEST_P(TwoWireIdle, AnswersZeroAndTouchesNothing) {
  const IdleCase& c = GetParam();
  Bytes buffer(4, 0);
  EXPECT_EQ(run(c.mode, 0x10, buffer.data(), c.length, c.op), 0);
  EXPECT_TRUE(port.log().empty());
}

// The two operation cases use modes 2 and 4 with a valid length, which work under operation 6, so
// the operation number alone causes the refusal. A raw write of one byte is refused too.
INSTANTIATE_TEST_SUITE_P(Cases, TwoWireIdle,
                         ::testing::Values(IdleCase{"RawWriteOfOneByte", 6, 1, 1},
                                           IdleCase{"ReadOfNothing", 6, 2, 0},
                                           IdleCase{"UnknownMode", 6, 3, 2},
                                           IdleCase{"Operation1", 1, 2, 2},
                                           IdleCase{"Operation4", 4, 4, 2},
                                           IdleCase{"NegativeLength", 6, 4, -1}),
                         [](const ::testing::TestParamInfo<IdleCase>& info) { return info.param.name; });

}  // namespace

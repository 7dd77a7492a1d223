// Register access of the older controllers over the PCI port, seen on the
// simulated card's link log: single registers, the composed words, the
// register-48 lines, blocks through register 32, the offset registers and
// the head EEPROM writes.
#include "core/registers.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/os.h"
#include "port/dorvik.h"
#include "seriallink/murrel.h"
#include "sim/ctl_generic.h"
#include "sim/pci_card.h"
#include "texts/vantixtxt.h"

namespace {

// Builds the expected log line of a write, with register and value in hex: W(48, 2) gives "W
// 0x30=0x2/2". The value is cut to 16 bits, so a wider number is compared by its low word.
std::string W(uint32_t reg, uint32_t value) {
  char line[40];
  std::snprintf(line, sizeof line, "W 0x%x=0x%x/2", reg, value & 0xFFFFu);
  return line;
}
std::string R(uint32_t reg, uint32_t value) {
  char line[40];
  std::snprintf(line, sizeof line, "R 0x%x=0x%x/2", reg, value & 0xFFFFu);
  return line;
}
using Lines = std::vector<std::string>;

// Each test runs against one simulated card with its own controller and compares the complete log,
// so an extra, absent or reordered access fails as surely as a wrong value.
class RegistersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // With the virtual clock, pauses take no real time and the tick difference can be compared
    // exactly.
    os::use_virtual_clock(true, 0);
    // The controller is attached before the port is created, so the port finds it on the card from
    // the start.
    sys.card(0).attach(&ctl);
    port = Dorvik_Create_physical_port(kPortPci);
    ASSERT_NE(port, nullptr);
    // Whatever creating the port put in the log is dropped, so the expected lines hold just the
    // accesses of the test.
    log().clear();
  }
  void TearDown() override {
    // TearDown runs before the fixture's members are destroyed, so the simulated card still exists
    // while the port closes.
    Dorvik_Destroy(port);
    os::use_virtual_clock(false);
  }
  sim::AccessLog& log() { return sys.card(0).mailbox().log(); }
  Lines Lines_of_log() { return log().lines(); }
  sim::SimPciSystem sys{1};
  sim::GenericController ctl;
  Physical_port* port = nullptr;
};

// ---- Single registers -------------------------------------------------------------------
TEST_F(RegistersTest, FixedRegisterWritersAndReadersUseTheirRegisters) {
  struct Writer {
    uint32_t (*fn)(Physical_port*, uint32_t);
    uint32_t reg;
  } writers[] = {{Write_register_2, 2},   {Write_register_32, 32}, {Write_register_56, 56},
                 {Write_register_60, 60}, {Write_register_72, 72}};
  Lines expected;
  // The value rises by one for each register, so two writers that had their registers exchanged
  // would show in the log.
  uint32_t v = 0x11;
  for (const Writer& w : writers) {
    w.fn(port, v);
    expected.push_back(W(w.reg, v++));
  }
  Write_register(port, 80, 0x1234);
  expected.push_back(W(80, 0x1234));
  EXPECT_EQ(Lines_of_log(), expected);

  log().clear();
  struct Reader {
    uint32_t (*fn)(Physical_port*);
    uint32_t reg;
  } readers[] = {{Read_register_2, 2}, {Read_register_52, 52}, {Read_register_66, 66}, {Read_register_70, 70}};
  expected.clear();
  v = 0x21;
  for (const Reader& r : readers) {
    // Poke sets the register from the controller's side without a log line, which is why the
    // expected log holds reads alone.
    ctl.registers().poke(r.reg, v);
    EXPECT_EQ(r.fn(port), v);
    expected.push_back(R(r.reg, v++));
  }
  EXPECT_EQ(Lines_of_log(), expected);
}

TEST_F(RegistersTest, Register64ClearsTheProgramFlagWhenTheHeadLostItsProgram) {
  int32_t flag = 1;
  // Bit 0x80 is what counts: with it the flag stays 1, and 0x7F, which has every lower bit but not
  // this one, clears it. The value read is returned in both cases, and a null flag pointer is
  // accepted.
  ctl.registers().poke(64, 0x80);
  EXPECT_EQ(Read_register_64(&flag, port), 0x80u);
  EXPECT_EQ(flag, 1);
  ctl.registers().poke(64, 0x7F);
  EXPECT_EQ(Read_register_64(&flag, port), 0x7Fu);
  EXPECT_EQ(flag, 0);
  EXPECT_EQ(Read_register_64(nullptr, port), 0x7Fu);
}

TEST_F(RegistersTest, StrobeAndTheRestoredControlWords) {
  Write_register_86(port);
  Restore_head_control_words(port, 0x80A, 0x40B);
  // The restore writes its first word to register 80 and then its second to register 64, and the
  // log fixes that order.
  EXPECT_EQ(Lines_of_log(), (Lines{W(86, 1), W(80, 0x80A), W(64, 0x40B)}));
}

// ---- Composed words ----------------------------------------------------------------------
TEST_F(RegistersTest, ControlWordOfRegister0) {
  // The flags take bits 0, 2 and 7, any nonzero busy sets bit 1, and the count sits in bits 4 to
  // 6. The first case adds up as 0x01 + 0x02 + 0x04 + 0x30 + 0x80 = 0xB7. A count of 9 is held at
  // 7 and gives 0x70, and -3 counts as 0.
  struct Case {
    int32_t flag, busy, flag2, flag3, count;
    uint32_t value;
  } cases[] = {
      {1, 5, 1, 1, 3, 0xB7}, {0, 0, 0, 0, 0, 0x00}, {0, 1, 0, 0, 7, 0x72},
      {1, 0, 0, 0, 9, 0x71}, {0, 0, 1, 0, -3, 0x04},
  };
  Lines expected;
  for (const Case& c : cases) {
    Write_register_0(port, c.flag, c.busy, c.flag2, c.flag3, c.count);
    expected.push_back(W(0, c.value));
  }
  EXPECT_EQ(Lines_of_log(), expected);
}

TEST_F(RegistersTest, ScanAddressInPagesWithTheStrobe) {
  // The register takes the address divided by 256, so 0x7E00 becomes 126. A last argument of 1
  // adds the strobe write to register 36.
  EXPECT_TRUE(Write_register_34(port, 0x7E00, 1));
  EXPECT_EQ(Lines_of_log(), (Lines{W(34, 126), W(36, 1)}));
  log().clear();
  EXPECT_TRUE(Write_register_34(port, 0x8000, 0));
  // 0x8001 loses its low byte and writes the same 0x80 as 0x8000, but the answer is false. The
  // write happens even so.
  EXPECT_FALSE(Write_register_34(port, 0x8001, 0));
  EXPECT_EQ(Lines_of_log(), (Lines{W(34, 0x80), W(34, 0x80)}));
}

TEST_F(RegistersTest, ShutterCompensationQuotient) {
  // 10 / 4 is 2.5 and is cut to 2; a last argument of 1 adds 0x80, giving 0x82. In the third call
  // 0.9 is cut to 0, not rounded up, and the argument 2 adds nothing.
  EXPECT_NE(Write_register_54(port, 10.0, 4.0, 1), 0u);
  EXPECT_NE(Write_register_54(port, 10.0, 4.0, 0), 0u);
  EXPECT_NE(Write_register_54(port, 0.9, 1.0, 2), 0u);
  // A zero divisor writes nothing.
  EXPECT_EQ(Write_register_54(port, 10.0, 0.0, 1), 0u);
  EXPECT_EQ(Lines_of_log(), (Lines{W(54, 0x82), W(54, 2), W(54, 0)}));
}

TEST_F(RegistersTest, ReadoutModeWordOfRegister58) {
  // Type and sensor mode decide together: type 17 gives 0x50 in mode 3 but 0x10 in mode 1, and
  // type 5 gives no bits. The results are multiples of 8, so the low three bits of the word stay
  // free.
  struct Bits {
    int32_t type, sensor_mode;
    uint32_t bits;
  } bits[] = {
      {17, 3, 0x50}, {25, 3, 0x50}, {20, 3, 0x58}, {21, 3, 0x58}, {28, 3, 0x58}, {29, 3, 0x58}, {128, 3, 0x48},
      {17, 1, 0x10}, {20, 1, 0x20}, {21, 2, 0x20}, {25, 1, 0x18}, {28, 1, 0x28}, {29, 1, 0x28}, {128, 1, 0x08},
      {9700, 1, 0x30}, {9701, 1, 0x38}, {9703, 1, 0x38}, {9702, 1, 0x40}, {9704, 1, 0x40}, {5, 1, 0x00},
  };
  for (const Bits& b : bits) {
    SCOPED_TRACE(testing::Message() << "type " << b.type << " sensor mode " << b.sensor_mode);
    EXPECT_EQ(Readout_type_bits_58(b.type, b.sensor_mode), b.bits);
  }
  Write_register_58(port, 1, 17, 3, 1, 1, 1, 1, 1, 1);
  Write_register_58(port, 0, 5, 2, 0, 0, 0, 1, 0, 3);
  EXPECT_EQ(Lines_of_log(), (Lines{W(58, 0x1D96), W(58, 0x0848)}));
}

TEST_F(RegistersTest, OptionFlagsOfRegister254) {
  // The first five arguments fill bits 0 to 4 and the last three fill bits 7 to 9, which makes
  // 0x1F + 0x380 = 0x39F. The sixth is a number placed from bit 5 up: 2 gives 0x40, while the 4 in
  // the third call is too large for its two bits and adds nothing.
  Write_register_254(port, 1, 1, 1, 1, 1, 0, 1, 1, 1);
  Write_register_254(port, 2, 0, 0, 0, 0, 2, 0, 0, 0);  // only a value of 1 sets a flag
  Write_register_254(port, 0, 0, 0, 0, 0, 4, 0, 1, 0);
  EXPECT_EQ(Lines_of_log(), (Lines{W(254, 0x39F), W(254, 0x40), W(254, 0x100)}));
}

TEST_F(RegistersTest, SerialLinesOfRegister48) {
  struct Case {
    int32_t a, b;
    uint32_t data, value;
  } cases[] = {{0, 0, 0, 3}, {1, 1, 0, 0}, {0, 1, 0x20, 0x21}, {1, 0, 0x05, 0x06}, {1, 1, 0xF3, 0xF3}};
  Lines expected;
  for (const Case& c : cases) {
    Write_register_48(port, c.a, c.b, c.data);
    expected.push_back(W(48, c.value));
  }
  // A last argument of 1 adds just bit 0 to the data; 0 adds both low bits.
  Set_register_48_lines(port, 0x10, 1);
  expected.push_back(W(48, 0x11));
  Set_register_48_lines(port, 0, 0);
  expected.push_back(W(48, 0x03));
  EXPECT_EQ(Lines_of_log(), expected);
}

TEST_F(RegistersTest, Register48StatesWalkTheirLineSequencesOnlyOnAChange) {
  int32_t state = 0;
  // The steps share one state variable and must run in this order. The second asks for the state
  // already held, so it succeeds without a single write.
  struct Step {
    int32_t state;
    Lines lines;
  } steps[] = {
      {1, {W(48, 2), W(48, 0), W(48, 1)}},
      {1, {}},
      {2, {W(48, 0), W(48, 1), W(48, 3)}},
      {3, {W(48, 2), W(48, 3)}},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(testing::Message() << "to state " << s.state);
    log().clear();
    EXPECT_EQ(Set_register_48_state(port, &state, s.state, 0), 1);
    EXPECT_EQ(state, s.state);
    EXPECT_EQ(Lines_of_log(), s.lines);
  }
  log().clear();
  // State 4 is unknown: the call answers 0, keeps the caller's state at 3 and writes nothing.
  EXPECT_EQ(Set_register_48_state(port, &state, 4, 0), 0);
  EXPECT_EQ(state, 3);
  EXPECT_TRUE(Lines_of_log().empty());
  // The data rides on every step.
  EXPECT_EQ(Set_register_48_state(port, &state, 1, 0x40), 1);
  EXPECT_EQ(Lines_of_log(), (Lines{W(48, 0x42), W(48, 0x40), W(48, 0x41)}));
}

// ---- Blocks --------------------------------------------------------------------------------
TEST_F(RegistersTest, BlocksGoThroughRegister32AndOversizedOnesAreRefusedBeforeAnyIo) {
  const uint8_t bytes[] = {0xA1, 0xB2, 0xC3};
  // The scan address has to be set, with its strobe, before a block. Register 32 takes no address
  // of its own; the position moves on with each byte, so the three bytes land at 0x100 to 0x102.
  ASSERT_TRUE(Write_register_34(port, 0x100, 1));
  ASSERT_EQ(Write_register_32_multiple(port, bytes, sizeof bytes), 1);
  EXPECT_EQ(ctl.scan_memory[0x100], 0xA1);
  EXPECT_EQ(ctl.scan_memory[0x102], 0xC3);
  // The write moved the position past the block, so the address is set again before reading back.
  ASSERT_TRUE(Write_register_34(port, 0x100, 1));
  uint8_t back[3] = {};
  ASSERT_EQ(Read_register_32_multiple(port, back, sizeof back), 1);
  EXPECT_EQ(back[0], 0xA1);
  EXPECT_EQ(back[2], 0xC3);

  log().clear();
  // One byte more than the limit, used for both directions. The size is checked first, so the log
  // stays empty.
  std::vector<uint8_t> big(kScanBlockLimit + 1, 0x5A);
  EXPECT_EQ(Write_register_32_multiple(port, big.data(), kScanBlockLimit + 1), 0);
  EXPECT_EQ(Read_register_32_multiple(port, big.data(), kScanBlockLimit + 1), 0);
  EXPECT_TRUE(Lines_of_log().empty());
  EXPECT_EQ(Write_register_32_multiple(port, big.data(), kScanBlockLimit), 1);
  // A block of exactly the limit passes and makes one log entry for each byte.
  EXPECT_EQ(log().size(), static_cast<size_t>(kScanBlockLimit));
}

TEST_F(RegistersTest, FramedScanMemoryReadSteppedByTheLines) {
  ctl.scan_memory[0] = 0x12;
  ctl.scan_memory[1] = 0x34;
  uint8_t buffer[2] = {};
  ASSERT_EQ(Read_register_32_framed(port, buffer, 2), 1);
  EXPECT_EQ(buffer[0], 0x12);
  EXPECT_EQ(buffer[1], 0x34);
  // Register 48 goes to 0 and 1 before the two reads, then through 0, 1 and 3 after them. Those
  // last three writes are the same as the walk to state 2.
  EXPECT_EQ(Lines_of_log(), (Lines{W(48, 0), W(48, 1), R(32, 0x12), R(32, 0x34), W(48, 0), W(48, 1), W(48, 3)}));
}

// ---- Offsets ----------------------------------------------------------------------------------
TEST_F(RegistersTest, OffsetCodesMapPiecewiseAndAreWrittenNegated) {
  // From code 1 the value rises by 4 for each code, and the step doubles at 26, 42, 58, 74, 86 and
  // 96, where it reaches 256. So code 41 is 100 + 16 * 8 = 228, and code 255 is 3044 + 160 * 256 =
  // 44004. Code 0 is a case of its own with 2.
  struct Case {
    int32_t code, value;
  } cases[] = {{0, 2},    {1, 4},     {25, 100},   {26, 108},   {41, 228},   {42, 244},   {57, 484},
               {58, 516}, {73, 996},  {74, 1060},  {85, 1764},  {86, 1892},  {95, 3044},  {96, 3300},
               {255, 44004}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "code " << c.code);
    EXPECT_EQ(Register_82_value(c.code), c.value);
  }
  // A zeroed record counts as a head without a mailbox, just like a null one, so these calls go to
  // register 82. The value is written as a 16-bit two's complement: code 0 has value 2 and is sent
  // as 0xFFFE.
  Head_mailbox_record no_mailbox{};
  Set_register_82_code(&no_mailbox, 0, port);
  Set_register_82_code(nullptr, 26, port);
  Set_register_82_code(nullptr, 255, port);
  EXPECT_EQ(Lines_of_log(), (Lines{W(82, 0xFFFE), W(82, 0x10000 - 108), W(82, 0x10000 - 44004)}));
  EXPECT_TRUE(ctl.messages.empty());
}

TEST_F(RegistersTest, OffsetsReachAHeadWithAMailbox) {
  Head_mailbox_record record{};
  // With both marks set, the calls send messages to the head instead of writing the registers.
  record.probed = record.available = 1;
  Set_register_82_code(&record, 26, port);
  Write_register_70(&record, 30, port);
  Write_register_70(&record, 80, port);
  Write_register_70(&record, 50, port);
  Write_register_70(nullptr, 10, port);
  using M = sim::GenericController::Message;
  // The message carries the offset code 26 as it is, not its mapped value. The register 70 values
  // are mirrored as (150 - v) / 2, cut to a whole number: 30 becomes 60, 80 becomes 35, 50 stays,
  // and 49 gives 50.
  EXPECT_EQ(ctl.messages, (std::vector<M>{{2, 26}, {3, 60}, {3, 35}, {3, 50}}));
  // Without a record the 10 is written straight to the register and is not mirrored.
  EXPECT_EQ(ctl.registers().peek(70), 10u);
  EXPECT_EQ(Mirror_around_50(0), 75);
  EXPECT_EQ(Mirror_around_50(100), 25);
  EXPECT_EQ(Mirror_around_50(49), 50);
}

// ---- Head EEPROM over the serial link ----------------------------------------------------------
struct Eeprom_call {
  uint16_t data_register, status_register, address;
  int32_t mode, length;
  std::vector<uint8_t> bytes;
};
std::vector<Eeprom_call>& eeprom_calls() {
  static std::vector<Eeprom_call> calls;
  return calls;
}
int eeprom_failures = 0;  // the next exchanges that fail
// Stands in for the serial exchange. It copies the bytes and records the call before deciding
// whether to fail, so failed attempts count in eeprom_calls as well.
int32_t Fake_eeprom(Physical_port*, uint16_t data_register, uint16_t status_register, uint16_t address, int32_t mode,
                    uint8_t* data, int32_t length, int32_t* error) {
  eeprom_calls().push_back(
      {data_register, status_register, address, mode, length, std::vector<uint8_t>(data, data + length)});
  if (eeprom_failures > 0) {
    --eeprom_failures;
    if (error != nullptr) *error = 16;
    return 0;
  }
  return 1;
}

class SerialEepromTest : public RegistersTest {
 protected:
  void SetUp() override {
    RegistersTest::SetUp();
    eeprom_calls().clear();
    eeprom_failures = 0;
    // The slots are counted from 0, so operation 6 sits at index 5.
    comm.slot[5] = &Fake_eeprom;  // operation 6
  }
  Communication_object comm{};
};

TEST_F(SerialEepromTest, AccessUsesTheKindsRegisterPairAndReadSubCommand) {
  uint8_t bytes[4] = {1, 2, 3, 4};
  EXPECT_EQ(Serial_eeprom_access(&comm, port, 1, 0xA000, bytes, 4), 1);
  EXPECT_EQ(Serial_eeprom_access(&comm, port, 3, 0x0010, bytes, 2), 1);
  // Without a communication object the access answers 0 and never reaches the fake, so two calls
  // are recorded, not three.
  EXPECT_EQ(Serial_eeprom_access(nullptr, port, 1, 0, bytes, 4), 0);
  ASSERT_EQ(eeprom_calls().size(), 2u);
  // The second argument picks the register pair: 1 uses 160 and 162, 3 uses 42 and 44. Mode 7
  // marks these accesses, while the block writes below use 8.
  EXPECT_EQ(eeprom_calls()[0].data_register, 160);
  EXPECT_EQ(eeprom_calls()[0].status_register, 162);
  EXPECT_EQ(eeprom_calls()[0].address, 0xA000);
  EXPECT_EQ(eeprom_calls()[0].mode, 7);
  EXPECT_EQ(eeprom_calls()[1].data_register, 42);
  EXPECT_EQ(eeprom_calls()[1].status_register, 44);
}

TEST_F(SerialEepromTest, BlockWritesNeverCrossASixteenBytePage) {
  std::vector<uint8_t> data(40);
  // Each byte equals its offset in the block, so the first byte of a chunk tells whether the data
  // pointer moved along with the address.
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i);
  ASSERT_EQ(Serial_eeprom_write_block(&comm, port, 1, 0x0A, data.data(), 40), 1);
  std::vector<std::pair<int, int>> chunks;
  for (const Eeprom_call& c : eeprom_calls()) {
    chunks.emplace_back(c.address, c.length);
    EXPECT_EQ(c.mode, 8);
    EXPECT_EQ(c.bytes.front(), data[c.address - 0x0A]);
  }
  // From 0x0A six bytes reach the next multiple of 16, two full pages follow, and two bytes are
  // left: 6 + 16 + 16 + 2 = 40.
  EXPECT_EQ(chunks, (std::vector<std::pair<int, int>>{{0x0A, 6}, {0x10, 16}, {0x20, 16}, {0x30, 2}}));
}

TEST_F(SerialEepromTest, AFailingChunkIsRetriedAfterPausesUpToElevenTimes) {
  std::vector<uint8_t> data(20, 0x77);
  // Ten failures are the most a chunk survives: the eleventh attempt succeeds. The 20 bytes make
  // chunks of 16 and 4, so the calls are 11 + 1, with one pause after each failure.
  eeprom_failures = 10;
  const uint32_t t0 = os::tick_count();
  ASSERT_EQ(Serial_eeprom_write_block(&comm, port, 1, 0, data.data(), 20), 1);
  EXPECT_EQ(eeprom_calls().size(), 11u + 1u);
  EXPECT_EQ(os::tick_count() - t0, 10u * kEepromRetryPauseMs);

  eeprom_calls().clear();
  // One more failure uses up all eleven attempts. The last call still has the start address 0x08,
  // so the second chunk was never tried.
  eeprom_failures = 11;
  EXPECT_EQ(Serial_eeprom_write_block(&comm, port, 1, 0x08, data.data(), 20), 0);
  EXPECT_EQ(eeprom_calls().size(), 11u) << "the write ends at the chunk that failed";
  EXPECT_EQ(eeprom_calls().back().address, 0x08);
}

}  // namespace

namespace {

TEST(DisplayTexts, SpeedTextsComeFromTheTextLibraryInAHundredByteBuffer) {
  char mine[kDisplayTextBytes];
  char direct[kDisplayTextBytes];
  int with_text = 0;
  for (int32_t value = 0; value < 12; ++value) {
    SCOPED_TRACE(testing::Message() << "value " << value);
    // Both buffers are cleared in each round, so a value without a text compares two empty
    // strings, not leftovers of the round before.
    std::memset(mine, 0, sizeof mine);
    std::memset(direct, 0, sizeof direct);
    const int16_t found = VantixTXT_GetEnumString(95, value, direct, kDisplayTextBytes);
    EXPECT_EQ(Get_param95_text(value, mine), found);
    EXPECT_STREQ(mine, direct);
    with_text += found != 0;
  }
  // Without this the comparison could pass with no text found at all.
  EXPECT_GT(with_text, 0);
  EXPECT_EQ(Get_param95_text(1, nullptr), 0);
  EXPECT_EQ(Get_sensor_type_text(1, nullptr), 0);
}

}  // namespace

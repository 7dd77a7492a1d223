// The head's bit-driven buses against the simulated head: EEPROM pages
// written and read back through I2C, device bounds, busy EEPROMs, the small
// I2C devices and the 3-wire words.
#include <gtest/gtest.h>

#include <numeric>
#include <vector>

#include "kx133_fixture.h"

namespace {

class KX133HeadBus : public KX133SimTest {
 protected:
  void SetUp() override {
    KX133SimTest::SetUp();
    Open_port();
  }
};

TEST_F(KX133HeadBus, ReadsTheHeadsPageOneImage) {
  const std::vector<uint8_t> page = sim::Kx133Controller::page1_of(ctl.head());
  std::vector<uint8_t> got(page.size(), 0);
  ASSERT_NE(Read_i2c_eeprom(port, 160, 84, 0, got.data(), static_cast<int32_t>(got.size()), 0), 0);
  EXPECT_EQ(got, page);
  EXPECT_EQ(got[0], 'Z');
  // The select register is set for the transfer and cleared after it.
  const Lines lines = Register_lines();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.front(), W(38, 84));
  EXPECT_EQ(lines.back(), W(38, 0));
}

TEST_F(KX133HeadBus, WritesCrossPagesAndBlocksAndReadBackWhereTheyWent) {
  struct Case {
    int32_t select, base, offset, length, bus;
  } cases[] = {
      {74, 128, 1300, 500, 12},  // crosses 16-byte pages and 256-byte blocks
      {74, 160, 0, 40, 12},
      {4, 160, 250, 20, 0},
      {74, 128, 2040, 8, 12},  // the device's last bytes
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.offset);
    std::vector<uint8_t> data(static_cast<size_t>(c.length));
    std::iota(data.begin(), data.end(), static_cast<uint8_t>(c.offset));
    ASSERT_NE(Write_i2c_eeprom(port, c.base, c.select, c.offset, data.data(), c.length, c.bus), 0);
    const std::vector<uint8_t>& cells = ctl.eeprom(c.select, c.base);
    EXPECT_EQ(std::vector<uint8_t>(cells.begin() + c.offset, cells.begin() + c.offset + c.length), data);
    std::vector<uint8_t> back(data.size(), 0);
    ASSERT_NE(Read_i2c_eeprom(port, c.base, c.select, c.offset, back.data(), c.length, c.bus), 0);
    EXPECT_EQ(back, data);
  }
  // Every transfer named its board and bus argument.
  for (const auto& t : ctl.transfers) EXPECT_TRUE(t.select == 74 || t.select == 4 || t.select == 84);
  // The neighbours of the written ranges are untouched.
  EXPECT_EQ(ctl.eeprom(74, 128)[1299], 0xFF);
  EXPECT_EQ(ctl.eeprom(74, 128)[1800], 0xFF);
  EXPECT_EQ(ctl.eeprom(74, 160)[40], 0xFF);
}

TEST_F(KX133HeadBus, NothingIsTransferredOutsideTheDevice) {
  std::vector<uint8_t> data(64, 0x5A);
  // A transfer running past the end stops at the device's last byte.
  ASSERT_NE(Write_i2c_eeprom(port, 160, 74, 2030, data.data(), 64, 12), 0);
  EXPECT_EQ(ctl.eeprom(74, 160)[2047], 0x5A);
  EXPECT_EQ(ctl.eeprom(74, 160)[0], 0xFF);  // no wrap to the start
  std::vector<uint8_t> back(64, 0);
  ASSERT_NE(Read_i2c_eeprom(port, 160, 74, 2030, back.data(), 64, 12), 0);
  EXPECT_EQ(std::vector<uint8_t>(back.begin(), back.begin() + 18), std::vector<uint8_t>(18, 0x5A));
  EXPECT_EQ(std::vector<uint8_t>(back.begin() + 18, back.end()), std::vector<uint8_t>(46, 0));
  // Offsets outside the device or negative lengths are refused before any I/O.
  log().clear();
  EXPECT_EQ(Write_i2c_eeprom(port, 160, 74, 2048, data.data(), 1, 12), 0);
  EXPECT_EQ(Read_i2c_eeprom(port, 160, 74, -1, back.data(), 1, 12), 0);
  EXPECT_EQ(Read_i2c_eeprom(port, 160, 74, 0, back.data(), -4, 12), 0);
  EXPECT_EQ(Read_i2c_eeprom(port, 160, 74, 0, nullptr, 4, 12), 0);
  EXPECT_TRUE(Register_lines().empty());
}

TEST_F(KX133HeadBus, ABusyEepromIsPolledUntilItTakesTheNextPage) {
  ctl.write_cycle_refusals = 3;
  std::vector<uint8_t> data(40, 0x33);
  ASSERT_NE(Write_i2c_eeprom(port, 160, 74, 8, data.data(), 40, 12), 0);
  EXPECT_EQ(std::vector<uint8_t>(ctl.eeprom(74, 160).begin() + 8, ctl.eeprom(74, 160).begin() + 48), data);
  // Three pages: the second and third waited out three refusals each.
  int refused = 0;
  for (const auto& t : ctl.transfers)
    if (t.written.size() == 1) ++refused;
  EXPECT_EQ(refused, 6);
}

TEST_F(KX133HeadBus, AMissingDeviceIsAFailure) {
  uint8_t byte = 0;
  EXPECT_EQ(Read_i2c_eeprom(port, 160, 99, 0, &byte, 1, 0), 0);
  EXPECT_EQ(Write_i2c_register(port, 0x30, 74, 1, 5, 12), 0);
  EXPECT_EQ(Read_i2c_register(port, 0x30, 74, 1, &byte, 12), 0);
}

TEST_F(KX133HeadBus, SmallDevicesTakeAndAnswerOneRegister) {
  ASSERT_NE(Write_i2c_register(port, 40, 74, 0, 0x05, 12), 0);
  ASSERT_NE(Write_i2c_register(port, 88, 74, 3, 0xC8, 12), 0);
  EXPECT_EQ(ctl.i2c_device(74, 40)[0], 0x05);
  EXPECT_EQ(ctl.i2c_device(74, 88)[3], 0xC8);
  ctl.i2c_device(74, 42)[0] = 0x02;
  uint8_t value = 0;
  ASSERT_NE(Read_i2c_register(port, 42, 74, 0, &value, 12), 0);
  EXPECT_EQ(value, 0x02);
  ASSERT_NE(Read_i2c_register(port, 88, 74, 3, &value, 12), 0);
  EXPECT_EQ(value, 0xC8);
}

TEST_F(KX133HeadBus, ThreeWireWordsArriveWithTheirWidth) {
  ASSERT_NE(Write_3wire_word(port, 74, 0xA5C3, 16, 12), 0);
  ASSERT_NE(Write_3wire_word(port, 74, 0x0ABC, 12, 12), 0);
  EXPECT_EQ(Write_3wire_word(port, 74, 1, 0, 12), 0);
  EXPECT_EQ(Write_3wire_word(port, 74, 1, 33, 12), 0);
  using T = sim::Kx133Controller::ThreeWireWord;
  EXPECT_EQ(ctl.three_wire_words, (std::vector<T>{{74, 12, 16, 0xA5C3}, {74, 12, 12, 0x0ABC}}));
  // The 3-wire strobe never looks like an I2C transfer.
  EXPECT_TRUE(ctl.transfers.empty());
}

}  // namespace

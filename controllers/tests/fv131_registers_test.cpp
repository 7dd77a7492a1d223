// The FV131's register routines: the control and mode words, the exposure
// encoding, the clamped registers, the blocks and the head EEPROM, on the
// simulated PCI card's log.
#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

#include "controllers/fv131.h"
#include "kx133/kx133.h"
#include "platform/os.h"
#include "port/dorvik.h"
#include "sim/kx133_controller.h"
#include "fv131_fixture.h"
#include "sim/pci_card.h"

namespace {

using Writes = std::vector<std::pair<uint32_t, uint32_t>>;

// A controller with plain registers and the head's bit-driven bus that
// keeps the special outputs it is sent.

class Fv131Registers : public ::testing::Test {
 protected:
  void SetUp() override {
    os::use_virtual_clock(true, 0);
    sys.card(0).attach(&ctl);
    port = Dorvik_Create_physical_port(kPortPci);
    ASSERT_NE(port, nullptr);
    log().clear();
  }
  void TearDown() override {
    Dorvik_Destroy(port);
    os::use_virtual_clock(false);
  }
  sim::AccessLog& log() { return sys.card(0).mailbox().log(); }
  // The controller-register writes, (register, value).
  Writes Written() { return Take_register_writes(log()); }

  sim::SimPciSystem sys{1};
  Special_output_controller ctl;
  Physical_port* port = nullptr;
};

TEST(Fv131Words, ControlWord) {
  const struct {
    Fv131_control_inputs in;
    uint32_t word;
    int32_t result;
  } cases[] = {
      // start, run code, control code, 0x08, 0x04 selector, 0x02, object 0x01, 0x400 source, 0x80
      {{1, 0, 1, 0, 2, 0, 0, 0, 0}, 0x0401, 1},  // the default control code 1 sets bit 0x01
      {{0, 3, 0, 0, 2, 0, 0, 0, 0}, 0x0670, 1},  // run code 3: 0x210 always
      {{0, 0, 0, 0, 2, 0, 0, 1, 0}, 0x0230, 0},  // control code 0 replaced
      {{1, 2, 256, 0, 2, 0, 0, 1, 0}, 0x0250, 0},  // control code 256 replaced
      {{1, 2, 528, 0, 2, 0, 0, 1, 0}, 0x0250, 1},
      {{1, 2, 784, 0, 2, 0, 0, 1, 0}, 0x0350, 1},
      {{1, 2, 272, 0, 2, 0, 0, 1, 0}, 0x0150, 1},
      {{1, 2, 16, 1, 1, 1, 1, 1, 1}, 0x00DF, 1},  // every flag
      {{0, 2, 16, 0, 2, 0, 0, 1, 0}, 0x0050, 1},  // 0x20 only for run code 0 stopped, or 3
  };
  for (const auto& c : cases) {
    uint32_t word = 0;
    EXPECT_EQ(Compose_control_word_FV131(c.in, &word), c.result) << std::hex << c.word;
    EXPECT_EQ(word, c.word) << std::hex << c.word;
  }
}

TEST(Fv131Words, ModeWord) {
  const struct {
    Fv131_mode_inputs in;
    uint32_t word;
  } cases[] = {
      // timing, 0x01, readout code, 0x04 value, timing-mode-3, 0x20, 0x40, field, 0x100 source, 0x80, 0x2000
      {{0, 0, 21, 2, 0, 0, 0, 0, 1, 0, 0}, 0x1014},
      {{0, 0, 21, 2, 1, 0, 0, 0, 1, 0, 0}, 0x101C},  // the timing-mode-3 flag's default
      {{1, 0, 21, 2, 1, 0, 0, 0, 1, 0, 0}, 0x1016},  // not with the timing flag
      {{0, 0, 17, -1, 0, 0, 0, 0, 1, 0, 0}, 0x0010},
      {{0, 0, 20, -1, 0, 0, 0, 0, 1, 0, 0}, 0x1010},
      {{1, 0, 25, -1, 0, 0, 0, 0, 1, 0, 0}, 0x001A},
      {{0, 0, 25, -1, 0, 0, 0, 0, 1, 0, 0}, 0x0010},
      {{0, 0, 28, -1, 0, 0, 0, 0, 1, 0, 0}, 0x1018},
      {{0, 0, 29, -1, 0, 0, 0, 0, 1, 0, 0}, 0x1018},
      {{0, 0, 128, -1, 0, 0, 0, 0, 1, 0, 0}, 0x0008},
      {{0, 0, 3, -1, 0, 0, 0, 0, 1, 0, 0}, 0x0000},
      {{0, 1, 0, 0, 0, 1, 1, 7, 0, 1, 1}, 0x2FE5},  // every flag, field 7
      {{0, 0, 0, -1, 0, 0, 0, 8, 1, 0, 0}, 0x0000},  // a field outside 1..7 is left out
  };
  for (const auto& c : cases) {
    uint32_t word = 0;
    EXPECT_EQ(Compose_mode_word_FV131(c.in, &word), 1);
    EXPECT_EQ(word, c.word) << std::hex << c.word;
  }
}

TEST(Fv131Words, ExposureEncoding) {
  const struct {
    double time;
    int32_t m, e;
    bool ok;
  } cases[] = {
      {255.4, 255, 0, true},   {255.6, 128, 1, true},     {1000.0, 250, 2, true},  {0.0, 0, 0, true},
      {0.4, 0, 0, true},       {511.0, 255, 1, true},     {50000.0, 195, 8, true}, {10000.0, 156, 6, true},
      {8355840.0, 255, 15, true}, {8355841.0, 255, 15, false}, {1e300, 255, 15, false},
      {-1.0, 0, 0, false},     {std::nan(""), 0, 0, false},
  };
  for (const auto& c : cases) {
    int32_t m = -1, e = -1;
    EXPECT_EQ(Encode_exposure_value_FV131(c.time, &m, &e), c.ok) << c.time;
    EXPECT_EQ(m, c.m) << c.time;
    EXPECT_EQ(e, c.e) << c.time;
  }
}

// The resolution follows the value: 10 s on version 5 counts milliseconds
// (9984 ms); in microseconds it would be cut to 8355.84 ms.
TEST(Fv131Words, ShortExposureFollowsTheValue) {
  EXPECT_TRUE(Is_short_exposure_value_FV131(5, 50.0));
  EXPECT_TRUE(Is_short_exposure_value_FV131(6, 99.99));
  EXPECT_FALSE(Is_short_exposure_value_FV131(5, 100.0));
  EXPECT_FALSE(Is_short_exposure_value_FV131(4, 50.0));
  EXPECT_FALSE(Is_short_exposure_value_FV131(5, 10000.0));
  EXPECT_DOUBLE_EQ(Get_encoded_exposure_FV131(10000.0, Is_short_exposure_value_FV131(5, 10000.0)), 9984.0);
  EXPECT_DOUBLE_EQ(Get_encoded_exposure_FV131(10000.0, true), 8355.84);
  EXPECT_DOUBLE_EQ(Get_encoded_exposure_FV131(50.0, true), 49.92);
  EXPECT_DOUBLE_EQ(Get_encoded_exposure_FV131(50.0, false), 50.0);
}

TEST_F(Fv131Registers, ExposureRegistersExponentFirst) {
  EXPECT_EQ(Write_exposure_registers_FV131(50.0, true, port), 1);
  EXPECT_EQ(Written(), (Writes{{8, 0x88}, {6, 195}}));
  EXPECT_EQ(Write_exposure_registers_FV131(1000.0, false, port), 1);
  EXPECT_EQ(Written(), (Writes{{8, 2}, {6, 250}}));
  EXPECT_EQ(Write_exposure_registers_FV131(10000.0, true, port), 0) << "beyond the microsecond count";
  EXPECT_EQ(Written(), (Writes{{8, 0x8F}, {6, 255}}));
}

TEST_F(Fv131Registers, ClampedRegisters) {
  const struct {
    bool (*write)(Physical_port*);
    bool ok;
    Writes writes;
  } cases[] = {
      {[](Physical_port* p) { return Write_register_10_FV131(28.0, p); }, true, {{10, 14}}},
      {[](Physical_port* p) { return Write_register_10_FV131(31.0, p); }, false, {{10, 15}}},
      {[](Physical_port* p) { return Write_register_10_FV131(-1.0, p); }, false, {{10, 0}}},
      {[](Physical_port* p) { return Write_register_10_FV131(0.9, p); }, true, {{10, 0}}},
      {[](Physical_port* p) { return Write_register_10_FV131(std::nan(""), p); }, false, {{10, 0}}},
      {[](Physical_port* p) { return Write_register_12_FV131(7, p); }, true, {{12, 7}}},
      {[](Physical_port* p) { return Write_register_12_FV131(8, p); }, false, {{12, 7}}},
      {[](Physical_port* p) { return Write_register_24_FV131(255, p); }, true, {{24, 255}}},
      {[](Physical_port* p) { return Write_register_24_FV131(300, p); }, false, {{24, 255}}},
      {[](Physical_port* p) { return Write_register_4_FV131(125, p); }, true, {{4, 0x7D00}}},
      {[](Physical_port* p) { return Write_register_4_FV131(126, p); }, false, {}},
      {[](Physical_port* p) { return Write_scan_address_FV131(32768, p); }, true, {{2, 32768}}},
      {[](Physical_port* p) { return Write_scan_address_FV131(32769, p); }, false, {{2, 32769}}},
      {[](Physical_port* p) { return Write_register_26_FV131(2, 0, 0, p) == 1; }, true, {{26, 64}}},
      {[](Physical_port* p) { return Write_register_26_FV131(1, 1, 3, p) == 1; }, true, {{26, 11}}},
      {[](Physical_port* p) { return Clear_register_18_FV131(p) == 1; }, true, {{18, 0}}},
      {[](Physical_port* p) { return Write_register_4_raw_FV131(0x1234, p) == 1; }, true, {{4, 0x1234}}},
  };
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
    EXPECT_EQ(cases[i].write(port), cases[i].ok) << i;
    EXPECT_EQ(Written(), cases[i].writes) << i;
  }
}

TEST_F(Fv131Registers, ControlAndModeRegisters) {
  EXPECT_EQ(Write_control_register_FV131({0, 0, 0, 0, 2, 0, 0, 1, 0}, port), 0);
  EXPECT_EQ(Written(), (Writes{{0, 0x0230}}));
  EXPECT_EQ(Write_mode_register_FV131({0, 0, 21, 2, 1, 0, 0, 0, 1, 0, 0}, port), 1);
  EXPECT_EQ(Written(), (Writes{{14, 0x101C}}));
}

// The look-up table goes to register 16 byte by byte; a block longer than
// the table is still sent but reported.
TEST_F(Fv131Registers, BlocksGoToTheirRegister) {
  std::vector<uint8_t> table(kFv131LutEntries);
  for (size_t i = 0; i < table.size(); ++i) table[i] = static_cast<uint8_t>(i * 7);
  EXPECT_TRUE(Write_lut_block_FV131(table.data(), kFv131LutEntries, port));
  Writes w = Written();
  ASSERT_EQ(w.size(), table.size());
  for (size_t i = 0; i < w.size(); ++i) ASSERT_EQ(w[i], (std::pair<uint32_t, uint32_t>{16, table[i]})) << i;
  table.push_back(1);
  EXPECT_FALSE(Write_lut_block_FV131(table.data(), kFv131LutEntries + 1, port));
  EXPECT_EQ(Written().size(), table.size());
  EXPECT_TRUE(Write_block_register_0_FV131(table.data(), 3, port));
  EXPECT_EQ(Written(), (Writes{{0, table[0]}, {0, table[1]}, {0, table[2]}}));
}

// Scan code goes byte by byte through the port's special output with
// selector 0, which the card hands to the controller as its own message.
TEST_F(Fv131Registers, ScanCodeThroughTheSpecialOutput) {
  std::vector<uint8_t> code(32769);
  for (size_t i = 0; i < code.size(); ++i) code[i] = static_cast<uint8_t>(i * 13 + 1);
  EXPECT_TRUE(Write_scan_code_bytes_FV131(code.data(), 3, port));
  EXPECT_EQ(ctl.specials, (Writes{{0, code[0]}, {0, code[1]}, {0, code[2]}}));
  EXPECT_TRUE(Written().empty()) << "no controller register";
  EXPECT_EQ(Write_scan_code_byte_FV131(0xAB, port), 1);
  EXPECT_EQ(ctl.specials.back(), (std::pair<uint32_t, uint32_t>{0, 0xAB}));
  ctl.specials.clear();
  EXPECT_TRUE(Write_scan_code_bytes_FV131(code.data(), 32768, port));
  EXPECT_FALSE(Write_scan_code_bytes_FV131(code.data(), 32769, port)) << "reported, but sent";
  EXPECT_EQ(ctl.specials.size(), 32768u + 32769u);
  EXPECT_EQ(ctl.specials.back(), (std::pair<uint32_t, uint32_t>{0, code.back()}));
  // Another selector and a 16-bit value come through whole.
  EXPECT_EQ(Dorvik_Special_Output(port, 5, 0x1234), 1u);
  EXPECT_EQ(ctl.specials.back(), (std::pair<uint32_t, uint32_t>{5, 0x1234}));
}

// The head EEPROM: select code 28, device 0xA0 on the bit-driven bus.
TEST_F(Fv131Registers, HeadEepromOnTheBus) {
  const std::vector<uint8_t>& e = ctl.eeprom(28, 0xA0);  // the head's EEPROM on its select code
  const uint8_t bytes[5] = {'Z', 'Z', 1, 2, 3};
  EXPECT_NE(Write_eeprom_FV131(30, bytes, 5, port), 0);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(e[static_cast<size_t>(30 + i)], bytes[i]);
  uint8_t back[5] = {};
  EXPECT_NE(Read_eeprom_FV131(30, back, 5, port), 0);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(back[i], bytes[i]);
  ASSERT_FALSE(ctl.transfers.empty());
  EXPECT_EQ(ctl.transfers.back().select, 28u);
  // No device answers on another select code.
  EXPECT_EQ(Write_i2c_eeprom(port, 0xA0, 29, 0, bytes, 1, 0), 0);
}

}  // namespace

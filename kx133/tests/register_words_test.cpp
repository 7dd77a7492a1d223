// The KX133 register words on the simulated controller: registers 64, 66,
// 68 and 80, the scan-memory block, the pre-amplifier and analog-board
// writes, the speed option, the special readout switch and the scan-memory
// listings.
#include <gtest/gtest.h>

#include <cstdio>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "diag/diag_kx133.h"
#include "kx133/kx133_headinfo.h"
#include "kx133/kx133_registers.h"
#include "kx133_fixture.h"

namespace {

// Gives each test its own empty host folder, so the listings and logs written through the os layer
// can be read back and cannot mix with those of another test.
class KX133RegisterWords : public KX133SimTest {
 protected:
  void SetUp() override {
    KX133SimTest::SetUp();
    Open_object();
    // The process id and the test name together keep parallel runs apart, since two processes may
    // run the same test at the same time.
    folder_ = std::filesystem::temp_directory_path() /
              ("kx133_regs_" + std::to_string(::getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // The scan listing is opened for appending, so a file left by an earlier process with the same
    // id would put old rows before the expected ones.
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
    os::set_host_folder(folder_.string());
  }
  void TearDown() override {
    // The base class tears down first, so the folder still exists while it does so.
    KX133SimTest::TearDown();
    std::filesystem::remove_all(folder_);
  }
  // Answers the whole file, or an empty string when it cannot be opened. Binary mode keeps the
  // line ends as written, which the exact comparisons rely on.
  std::string File(const std::string& name) {
    std::ifstream in(folder_ / name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  std::filesystem::path folder_;
};

// ---- Control words ----------------------------------------------------------------------------

TEST_F(KX133RegisterWords, ControlWordBits) {
  // With a = 1 and b = 0 the two low bits stay clear, so most rows show one setting's bit alone.
  // Bit 0 is set when a is 0 and bit 1 when b is 1. The fast and split settings count as set when
  // non-zero: 5 gives 0x40 and 3 gives 0x20.
  struct Case {
    int32_t a, b, fast, toggle, not_dual, split, opt1, opt2;
    uint32_t word;
  } cases[] = {
      {1, 1, 0, 0, 0, 0, 0, 0, 0x02}, {0, 0, 0, 0, 0, 0, 0, 0, 0x01}, {1, 0, 0, 0, 1, 0, 0, 0, 0x04},
      {1, 0, 0, 0, 0, 0, 0, 2, 0x08}, {1, 0, 0, 0, 0, 0, 1, 0, 0x10}, {1, 0, 0, 0, 0, 3, 0, 0, 0x20},
      {1, 0, 5, 0, 0, 0, 0, 0, 0x40}, {1, 0, 0, 1, 0, 0, 0, 0, 0x80}, {0, 1, 1, 1, 1, 1, 1, 2, 0xFF},
      {1, 0, 0, 0, 0, 0, 2, 1, 0x00},  // option 1 must be 1, option 2 must be 2
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Control_word_KX133(c.a, c.b, c.fast, c.toggle, c.not_dual, c.split, c.opt1, c.opt2), c.word)
        << std::hex << c.word;
  }
}

TEST_F(KX133RegisterWords, ControlWordIsWrittenAfterTheReadBackAndKeptInTheRecord) {
  Head_mailbox_record* record = KX133_private(o)->mailbox;
  // The simulator answers 0x10 to this 0x11, so the value in before can be told from a copy of the
  // word last written.
  Write_register(Object_port(), 64, 0x11);
  log().clear();
  int32_t before = -1;
  // The new word is 0x02 for b = 1 plus 0x80 for the toggle, that is 0x82. The log must show the
  // read first, because the write replaces what the register held.
  EXPECT_EQ(Write_control_word_KX133(record, 1, 1, 0, 1, 0, 0, 0, 0, &before, Object_port()), 1);
  EXPECT_EQ(before, 0x10);
  EXPECT_EQ(Register_lines(), (Lines{R(64, 0x10), W(64, 0x82)}));
  EXPECT_EQ(record->saved_word64, 0x82);
  log().clear();
  // With neither a record nor a cell for the old value, the register is written without being
  // read.
  EXPECT_EQ(Write_control_word_KX133(nullptr, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, Object_port()), 1);
  EXPECT_EQ(Register_lines(), (Lines{W(64, 0x01)}));
}

TEST_F(KX133RegisterWords, ClockCountRegisters66And68) {
  // The low nibble is the first argument and the high nibble is the count less one: (3, 4) gives 3
  // and 4 - 1 = 3, so 0x33. A count of 17 gives 16, whose low nibble is 0, so the word is 0x02.
  EXPECT_EQ(Clock_count_word_KX133(3, 4), 0x33u);
  EXPECT_EQ(Clock_count_word_KX133(0x0F, 1), 0x0Fu);
  EXPECT_EQ(Clock_count_word_KX133(2, 16), 0xF2u);
  EXPECT_EQ(Clock_count_word_KX133(2, 17), 0x02u);  // the count keeps to its nibble
  Write_register_66_KX133(5, 2, Object_port());
  Write_register_68_KX133(7, 3, Object_port());
  EXPECT_EQ(Register_lines(), (Lines{W(66, 0x15), W(68, 0x27)}));
}

TEST_F(KX133RegisterWords, Register80WordAndTheMailboxGain) {
  // The gain sits in the low three bits: 9 is 1001 in binary and leaves 1, so the 0x08 in 0x129
  // comes from another argument. The fourth argument adds 0x40, as 0xD7 shows against the 0x93
  // written below.
  EXPECT_EQ(Control_register_80_word_KX133(5, 0, 0, 0, 2, 0, 0), 0x05u);
  EXPECT_EQ(Control_register_80_word_KX133(7, 1, 0, 1, 3, 0, 0), 0xD7u);
  EXPECT_EQ(Control_register_80_word_KX133(9, 0, 1, 0, 0, 1, 1), 0x129u);  // gain kept to 3 bits
  Head_mailbox_record* record = KX133_private(o)->mailbox;
  record->available = 0;
  EXPECT_EQ(Write_control_register_80_KX133(record, 3, 1, 0, 0, 3, 0, 0, Object_port()), 1);
  EXPECT_EQ(Register_lines(), (Lines{W(80, 0x93)}));
  EXPECT_EQ(record->saved_word80, 0x93);
  // With the mailbox the gain goes to the head as command 1 as well.
  record->available = 1;
  log().clear();
  EXPECT_EQ(Write_control_register_80_KX133(record, 4, 0, 0, 0, 2, 0, 0, Object_port()), 1);
  const Lines lines = Register_lines();
  ASSERT_GT(lines.size(), 1u);
  // The register is written before the mailbox traffic. The prefix test below accepts a write to
  // any register whose hex number begins with e, so it shows that such traffic took place and not
  // what it carried.
  EXPECT_EQ(lines[0], W(80, 0x04));
  bool mailbox = false;
  for (const std::string& l : lines) mailbox = mailbox || l.rfind("W 0xe", 0) == 0;
  EXPECT_TRUE(mailbox);
}

TEST_F(KX133RegisterWords, ScanMemoryBlockIsSentAndReportedByItsLength) {
  // The block is exactly 32 KB, the size of the scan memory and the longest length that is
  // answered with true.
  std::vector<uint8_t> block(32768, 0x5A);
  EXPECT_TRUE(Write_scan_memory_block_KX133(block.data(), 32768, Object_port()));
  std::vector<uint8_t> longer(32769, 0x11);
  // Puts the pointer back to 0 so the longer block overwrites the first from the start. Byte 100
  // then turns from 0x5A to 0x11, which proves that a false answer does not mean nothing was sent.
  ctl.scan_address = 0;
  EXPECT_FALSE(Write_scan_memory_block_KX133(longer.data(), 32769, Object_port()));
  // The longer block was sent all the same.
  EXPECT_EQ(ctl.scan_memory[100], 0x11);
}

// ---- Pre-amplifier and analog board ------------------------------------------------------------

TEST_F(KX133RegisterWords, PreampWordBits) {
  // The first two settings set bits 0 and 1 when they are 2. The four flags in braces set bits 2
  // to 5 when they are 1, so {1, 0, 1, 0} gives 0x04 + 0x10 = 0x14. The next two settings choose
  // between two bits, 2 or 3: 0x40 or 0x80, then 0x100 or 0x200. The last row holds values that
  // set no bit at all.
  struct Case {
    Preamp_settings s;
    uint32_t word;
  } cases[] = {
      {{2, 0, {0, 0, 0, 0}, 0, 0, 0, 0, 0, 0}, 0x0001},
      {{0, 2, {0, 0, 0, 0}, 0, 0, 0, 0, 0, 0}, 0x0002},
      {{0, 0, {1, 0, 1, 0}, 0, 0, 0, 0, 0, 0}, 0x0014},
      {{0, 0, {0, 1, 0, 1}, 2, 0, 0, 0, 0, 0}, 0x0068},
      {{0, 0, {0, 0, 0, 0}, 3, 3, 0, 0, 0, 0}, 0x0280},
      {{0, 0, {0, 0, 0, 0}, 0, 2, 2, 2, 2, 2}, 0x2D00},
      {{1, 1, {2, 2, 2, 2}, 1, 1, 1, 1, 1, 1}, 0x0000},
  };
  for (const Case& c : cases) EXPECT_EQ(Preamp_word_KX133(c.s), c.word) << std::hex << c.word;
}

TEST_F(KX133RegisterWords, PreampWordGoesToDevice74AndIsLoggedOnlyWithTheMarkerFile) {
  // The word is 0x001 + 0x002 for the first two settings, 0x100 for the eighth value and 0x400 for
  // the ninth, together 0x503.
  const Preamp_settings s{2, 2, {0, 0, 0, 0}, 0, 2, 2, 0, 0, 0};
  ASSERT_NE(Write_preamp_word_KX133(s, Object_port()), 0);
  ASSERT_EQ(ctl.three_wire_words.size(), 1u);
  EXPECT_EQ(ctl.three_wire_words[0], (sim::Kx133Controller::ThreeWireWord{74, 12, 16, 0x503}));
  EXPECT_FALSE(std::filesystem::exists(folder_ / "@@KX133PreAmp.txt"));

  // The marker is created between two writes and the second is already logged, so its presence is
  // not decided once for the whole run.
  std::ofstream(folder_ / "KX133_DumpPreAmp.txt") << "1\n";
  ASSERT_NE(Write_preamp_word_KX133(s, Object_port()), 0);
  // The 3 sets 0x200 and the 7 sets no bit, so the word is 0x200 and both names are logged as n/a.
  const Preamp_settings t{0, 0, {0, 0, 0, 0}, 0, 3, 7, 0, 0, 0};
  ASSERT_NE(Write_preamp_word_KX133(t, Object_port()), 0);
  const std::string log_text = File("@@KX133PreAmp.txt");
  EXPECT_NE(log_text.find(": 0x00000503 : AmpMode=HC  HorzDir=RVS\n"), std::string::npos) << log_text;
  EXPECT_NE(log_text.find(": 0x00000200 : AmpMode=n/a HorzDir=n/a\n"), std::string::npos) << log_text;
  // "%.19s.%03hu" time stamps: 19 characters, a dot and three digits.
  EXPECT_EQ(log_text[19], '.');
  EXPECT_EQ(log_text[23], ':');

  // Kind 4 takes the 12-bit path.
  Write_preamp_register_KX133(4, 0xABC, Object_port());
  Write_preamp_register_KX133(1, 0xABCD, Object_port());
  // Three words were sent before these two, so the new ones are at index 3 and 4.
  ASSERT_EQ(ctl.three_wire_words.size(), 5u);
  EXPECT_EQ(ctl.three_wire_words[3], (sim::Kx133Controller::ThreeWireWord{74, 12, 12, 0xABC}));
  EXPECT_EQ(ctl.three_wire_words[4], (sim::Kx133Controller::ThreeWireWord{74, 12, 16, 0xABCD}));
}

TEST_F(KX133RegisterWords, AnalogBoardBytes) {
  // Modes 0 and 2 give 1, mode 1 gives 2 when the flag is set and 0 when it is not, and mode 3
  // gives 0 even with the flag.
  struct Case {
    int32_t mode, flag;
    uint8_t byte;
  } cases[] = {{0, 0, 1}, {2, 1, 1}, {1, 1, 2}, {1, 0, 0}, {3, 1, 0}};
  for (const Case& c : cases) EXPECT_EQ(Analog_board_40_byte_KX133(c.mode, c.flag), c.byte) << c.mode;

  ASSERT_NE(Write_analog_board_40_KX133(1, 1, 1, Object_port()), 0);
  ASSERT_GE(ctl.transfers.size(), 2u);
  // The pulse: first with bit 2, then without it.
  const auto& first = ctl.transfers[ctl.transfers.size() - 2];
  // Both references point into the transfer record, so they are checked before the reads and
  // writes below can add to it.
  const auto& second = ctl.transfers.back();
  EXPECT_EQ(first.select, 74u);
  // Mode 1 with the flag gives 0x02, and the pulse adds 0x04, so 0x06 goes out before 0x02.
  EXPECT_EQ(first.written.back(), 0x06);
  EXPECT_EQ(second.written.back(), 0x02);
  EXPECT_EQ(Read_analog_board_40_KX133(Object_port()), 0x02);
  // The argument is not stored as it is: 5 reads back as 2, while 0 reads back as 0.
  ASSERT_NE(Write_analog_board_42_KX133(5, Object_port()), 0);
  EXPECT_EQ(Read_analog_board_42_KX133(Object_port()), 2);
  ASSERT_NE(Write_analog_board_42_KX133(0, Object_port()), 0);
  EXPECT_EQ(Read_analog_board_42_KX133(Object_port()), 0);
  ASSERT_NE(Write_preamp_i2c_88_KX133(0x3C, 5, Object_port()), 0);
  EXPECT_EQ(ctl.i2c_device(74, 88)[5], 0x3C);
}

// ---- Speed option -----------------------------------------------------------------------------------

TEST_F(KX133RegisterWords, SpeedOptionOnlyForTheListedPreampModels) {
  // The answer and the enabling are separate results. Models 227, 326 and 624 answer 1, yet of
  // these rows only the first enables the option: model 227, version 3, slow code 0 and fast code
  // 11. Rows two to four change one of these values each and lose it.
  struct Case {
    int32_t model, version, slow, fast;
    int32_t answer, enabled;
  } cases[] = {{227, 3, 0, 11, 1, 1}, {227, 2, 0, 11, 1, 0}, {227, 3, 4, 11, 1, 0}, {227, 3, 0, 10, 1, 0},
               {326, 3, 0, 11, 1, 0}, {624, 5, 0, 11, 1, 0}, {100, 3, 0, 11, 0, 0}, {0, 3, 0, 11, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.model);
    KX133_private_block* p = KX133_private(o);
    p->preamp_model = c.model;
    p->speed_option_enabled = 0;
    // The probe sets the option to 1 when it enables it. The -1 shows that it leaves the cell
    // alone otherwise.
    p->speed_option = -1;
    o->controller_version = c.version;
    o->speed_word_b = c.slow;
    o->speed_word_a = c.fast;
    EXPECT_EQ(call_slot<int32_t>(o, kKX133SlotProbeSpeedOption, 1), c.answer);
    EXPECT_EQ(p->speed_option_enabled, c.enabled);
    EXPECT_EQ(p->speed_option, c.enabled ? 1 : -1);
  }
}

TEST_F(KX133RegisterWords, SpeedOptionSetAndGet) {
  KX133_private_block* p = KX133_private(o);
  EXPECT_EQ(call_slot<int32_t>(o, kKX133SlotSetSpeedOption, 9), 0);  // not enabled
  EXPECT_EQ(call_slot<int32_t>(o, kKX133SlotGetSpeedOption), 0);
  // These four values are the combination that the probe accepts, and without it the set call is
  // refused as above.
  p->preamp_model = 227;
  o->controller_version = 3;
  o->speed_word_b = 0;
  o->speed_word_a = 11;
  call_slot<int32_t>(o, kKX133SlotProbeSpeedOption, 1);
  EXPECT_EQ(call_slot<int32_t>(o, kKX133SlotGetSpeedOption), 1);
  EXPECT_EQ(call_slot<int32_t>(o, kKX133SlotSetSpeedOption, 9), 1);
  EXPECT_EQ(call_slot<int32_t>(o, kKX133SlotGetSpeedOption), 9);
  EXPECT_EQ(p->speed_option_9, 1);
  EXPECT_EQ(o->gain_selection, 9);  // passed on to the intrapixel request
  // A value of 4 is accepted with answer 1 but reads back as 0, and it clears the flag that 9 had
  // set.
  EXPECT_EQ(call_slot<int32_t>(o, kKX133SlotSetSpeedOption, 4), 1);
  EXPECT_EQ(call_slot<int32_t>(o, kKX133SlotGetSpeedOption), 0);
  EXPECT_EQ(p->speed_option_9, 0);
}

// ---- Special readout settings ------------------------------------------------------------------------

TEST_F(KX133RegisterWords, ParametersThatFollowTheSpecialSettings) {
  KX133_headinfo_fields& h = KX133_private(o)->head;
  // The answer is 1 or 2 and depends on the mode as well as the code: code 107 gives 2 in sensor
  // mode 8 and 1 in mode 1. With the special setting off, the first row gives 2.
  struct Case {
    int32_t special, analog, mode, model, code, answer;
  } cases[] = {
      {0, 1, 3, 0, 86, 2},   {1, 0, 3, 583, 106, 1}, {1, 0, 3, 583, 86, 2}, {1, 1, 3, 0, 119, 1},
      {1, 1, 3, 0, 121, 2},  {1, 1, 8, 0, 127, 1},   {1, 1, 8, 0, 107, 2},  {1, 1, 1, 0, 107, 1},
      {1, 1, 4, 0, 122, 1},  {1, 1, 4, 0, 123, 2},   {1, 1, 2, 0, 86, 2},   {1, 2, 1, 0, 86, 2},
  };
  for (const Case& c : cases) {
    h.special_mode = c.special;
    h.analog_board_mode = c.analog;
    o->sensorMode = c.mode;
    KX133_private(o)->preamp_model = c.model;
    EXPECT_EQ(Is_parameter_user_owned_KX133(o, c.code), c.answer) << c.mode << " " << c.code;
  }
}

TEST_F(KX133RegisterWords, SpecialSettingsAreSavedAndRestoredInSensorModeThree) {
  KX133_private_block* p = KX133_private(o);
  KX133_headinfo_fields& h = p->head;
  o->sensorMode = 3;
  // The starting values all differ from those the switch sets, so both the change and the
  // restoring are visible.
  h.output_port_code = 7;
  h.output_port_selection = 2;
  p->shutter_control = 1;
  o->shutter_type = 3;
  Switch_spectroscopy_settings_KX133(o, 1);
  EXPECT_EQ(h.output_port_selection, 1);
  EXPECT_EQ(p->shutter_control, 2);
  EXPECT_EQ(h.output_port_code, 22);
  EXPECT_EQ(o->shutter_type, 5);
  Switch_spectroscopy_settings_KX133(o, 0);
  EXPECT_EQ(h.output_port_selection, 2);
  EXPECT_EQ(p->shutter_control, 1);
  EXPECT_EQ(h.output_port_code, 7);
  EXPECT_EQ(o->shutter_type, 3);
  // Codes 21 and 22 are kept, shutter type 6 stays 6.
  h.output_port_code = 21;
  o->shutter_type = 6;
  Switch_spectroscopy_settings_KX133(o, 1);
  EXPECT_EQ(h.output_port_code, 21);
  EXPECT_EQ(o->shutter_type, 6);
}

TEST_F(KX133RegisterWords, SpecialSettingsOfSensorModesOneAndFour) {
  KX133_private_block* p = KX133_private(o);
  KX133_headinfo_fields& h = p->head;
  o->sensorMode = 1;
  // 0.25 has an exact binary form, so the restored time can be compared with plain equality.
  call_slot<int32_t>(o, kSet_exposuretime, 0.25);
  o->timing_mode = 2;
  o->shutter_type = 2;
  h.two_port_flag = 1;
  p->shutter_control = 4;
  Switch_spectroscopy_settings_KX133(o, 1);
  EXPECT_EQ(o->exposuretime_setting, 0.0);
  EXPECT_EQ(o->timing_mode, 3);
  EXPECT_EQ(o->shutter_type, 5);
  EXPECT_EQ(h.two_port_flag, 0);
  EXPECT_EQ(p->shutter_control, 3);
  Switch_spectroscopy_settings_KX133(o, 0);
  EXPECT_EQ(o->exposuretime_setting, 0.25);
  EXPECT_EQ(o->shutter_type, 2);
  EXPECT_EQ(h.two_port_flag, 1);
  EXPECT_EQ(p->shutter_control, 4);
}

// ---- Scan-memory listings ------------------------------------------------------------------------------

TEST_F(KX133RegisterWords, WholeScanMemoryListing) {
  // Since 7 is odd, any 256 neighbouring bytes are all different, so a byte listed at the wrong
  // place shows up.
  for (size_t i = 0; i < ctl.scan_memory.size(); ++i) ctl.scan_memory[i] = static_cast<uint8_t>(i * 7);
  ctl.scan_address = 0x1234;  // the listing starts at 0 whatever was accessed last
  EXPECT_EQ(Dump_scan_memory_KX133(o), 0);
  const std::string text = File("ScanCode.lst");
  std::string expected;
  char cell[32];
  // 1024 rows of 32 bytes, each opening with a line break, so the file does not end with one. The
  // second row starts "0020;   32: " and its first byte is 32 x 7 = 224, listed as E0.
  for (int offset = 0; offset < 0x8000; offset += 32) {
    std::snprintf(cell, sizeof cell, "\n%04X;%5d: ", offset, offset);
    expected += cell;
    for (int i = 0; i < 32; ++i) {
      std::snprintf(cell, sizeof cell, " %02X", static_cast<uint8_t>((offset + i) * 7));
      expected += cell;
    }
  }
  EXPECT_EQ(text, expected);
  // Appended, not replaced.
  EXPECT_EQ(Dump_scan_memory_KX133(o), 0);
  EXPECT_EQ(File("ScanCode.lst"), expected + expected);
}

TEST_F(KX133RegisterWords, BlockListingOfTheBlockThatHoldsTheAddress) {
  // The fill steps every 16 bytes, so the block at 0x7E00 runs from E0 to FF and the one before it
  // from C0 to DF. Listing the wrong neighbour would not match.
  for (size_t i = 0; i < ctl.scan_memory.size(); ++i) ctl.scan_memory[i] = static_cast<uint8_t>(i >> 4);
  // The address is rounded down to a multiple of 512: 0x7FFF lies in the block that starts at
  // 0x7E00.
  EXPECT_EQ(Dump_scan_code_block_KX133(o, 0x7FFF), 0);
  const std::string text = File("DumpSCC.lst");
  // This listing has the colon after the address and the semicolon after the offset, the reverse
  // of the whole listing. Its offset counts from the start of the block, and a line break closes
  // it.
  EXPECT_EQ(text.substr(0, 13), "\n7E00:    0; ");
  std::string expected;
  char cell[32];
  for (int offset = 0; offset < 512; offset += 32) {
    std::snprintf(cell, sizeof cell, "\n%04X:%5d; ", 0x7E00 + offset, offset);
    expected += cell;
    for (int i = 0; i < 32; ++i) {
      std::snprintf(cell, sizeof cell, " %02X", static_cast<uint8_t>((0x7E00 + offset + i) >> 4));
      expected += cell;
    }
  }
  expected += "\n";
  EXPECT_EQ(text, expected);
  EXPECT_EQ(KX133_private(o)->register48_state, 2);
}

TEST_F(KX133RegisterWords, AListingThatCannotBeOpenedAnswersOne) {
  // The folder named here was never created, so opening a file in it fails.
  os::set_host_folder((folder_ / "no such folder").string());
  EXPECT_EQ(Dump_scan_memory_KX133(o), 1);
  log().clear();
  EXPECT_EQ(Dump_scan_code_block_KX133(o, 0x200), 1);
  // The block listing still read the scan memory.
  EXPECT_FALSE(Register_lines().empty());
}

}  // namespace

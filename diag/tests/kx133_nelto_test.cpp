// The older controllers' dispatcher grown: the Nelto's DAC table between its
// text files and the head EEPROM, the Nelto's NVRAM dump, the indirect
// parameter access and the chip reports, over the simulated KX133 head.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/generic.h"
#include "diag/diag_counters.h"
#include "diag/diag_kx133.h"
#include "kx133_diag_fixture.h"
#include "kx133/kx133_registers.h"

namespace {

// The simulated head finds an EEPROM by a select value and a device number. This select goes with
// kNeltoDacDevice.
constexpr uint32_t kBoardSelect = 74;

// The value of row r, word i of the fixture table.
uint16_t Fixture_value(int r, int i) { return static_cast<uint16_t>(r * 0x100 + i * 0x11 + (r == 23 ? 0x8000 : 0)); }

// The text holds what the loader must accept: a comment line, an empty line, a free label in
// brackets, hex values without leading zeros and a row split over two lines. Row 1, word 2 is
// written as 122. Fewer than 24 rows make an incomplete table.
std::string Fixture_table(int rows = 24, const std::string& tweak = "") {
  std::ostringstream s;
  s << "; Nelto DAC table\n\n";
  for (int r = 0; r < rows; ++r) {
    s << "[row " << r << "] ";
    for (int i = 0; i < 16; ++i) {
      char v[8];
      std::snprintf(v, sizeof v, "%X", Fixture_value(r, i));
      s << v << (i < 15 ? ", " : "");
      if (i == 7) s << "\n  ";  // a row continues on the next line
    }
    s << "\n";
  }
  return s.str() + tweak;
}

class DiagNelto : public KX133DiagTest {
 protected:
  DiagNelto() : KX133DiagTest(true) {}
  // The stream is a temporary and closes at the end of the statement, so the text is on disk
  // before a tool reads it.
  void Write_file(const std::string& name, const std::string& text) { std::ofstream(folder_ / name) << text; }
  std::string Read_file(const std::string& name) {
    std::ifstream in(folder_ / name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // Reads the simulated EEPROM directly, without the dispatcher, and takes only the bytes that
  // belong to the table.
  std::vector<uint8_t> Table_bytes() {
    const std::vector<uint8_t>& e = ctl.eeprom(kBoardSelect, kNeltoDacDevice);
    return {e.begin(), e.begin() + kNeltoDacTableBytes};
  }
  std::vector<uint8_t> Fixture_bytes() {
    // Words are stored low byte first, so the last one, 0x97FF, becomes FF 97. 24 rows of 16 words
    // make 768 bytes.
    std::vector<uint8_t> b;
    for (int r = 0; r < 24; ++r)
      for (int i = 0; i < 16; ++i) {
        b.push_back(static_cast<uint8_t>(Fixture_value(r, i) & 0xFF));
        b.push_back(static_cast<uint8_t>(Fixture_value(r, i) >> 8));
      }
    return b;
  }
  // Code 1, 181 = mode; the result in cell 185.
  int32_t Table_tool(int32_t mode) {
    // The code has to be selected first, since that clears the cells. Writing 181 then runs the
    // tool, and this write returns 1 even when the tool fails; the outcome is only in 185.
    Set(o, 180, 1);
    EXPECT_EQ(Set(o, 181, mode), 1);
    return Get(o, 185);
  }
  std::vector<std::string> Lines(const std::string& name) {
    std::vector<std::string> out;
    std::istringstream in(Read_file(name));
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
  }

};

// The selected code is shared between objects while the cells belong to each one: the code is set
// on `other`, and the tool runs and reports on `o`.
TEST_F(DiagNelto, TheCodeSelectedOnOneObjectIsInForceOnAnother) {
  other = Create_controller_KX133();
  Set(other, 180, 1);
  Write_file("NELTO_gainsoffsets.txt", Fixture_table());
  Set(o, 181, -1);
  EXPECT_EQ(Get(o, 185), 0);
  EXPECT_EQ(Table_bytes(), Fixture_bytes());
}

TEST_F(DiagNelto, TheTableToolDoesNothingOnOtherTypes) {
  other = Create_controller_KX133();
  Write_file("NELTO_gainsoffsets.txt", Fixture_table());
  Set(other, 180, 1);
  // The 77 is written after the code is selected, because selecting clears the cells. If it is
  // still there afterwards, the tool stored no result.
  Set(other, 185, 77);
  Set(other, 181, -1);
  EXPECT_EQ(Get(other, 185), 77) << "cell 185 unchanged";
  EXPECT_EQ(Get(other, 181), 0);
  EXPECT_NE(Table_bytes(), Fixture_bytes());
}

TEST_F(DiagNelto, LoadReadBackAndLoadTheReadBackAgain) {
  Write_file("NELTO_gainsoffsets.txt", Fixture_table());
  ASSERT_EQ(Table_tool(-1), 0);
  EXPECT_EQ(Table_bytes(), Fixture_bytes());
  EXPECT_EQ(Get(o, 181), 0) << "cell 181 keeps its value";

  ASSERT_EQ(Table_tool(-3), 0);
  const std::vector<std::string> l = Lines("@@RB_NELTO_gainsoffsets.txt");
  // 3 lines for rule, name and date, 16 heading lines and 29 lines of rows make 48.
  ASSERT_EQ(l.size(), 48u);
  const std::string rule = ";" + std::string(107, '=');
  EXPECT_EQ(l[0], rule);
  EXPECT_EQ(l[1], ";FileName: @@RB_NELTO_gainsoffsets.txt");
  // Only the start is compared, since the date differs from run to run.
  EXPECT_EQ(l[2].substr(0, 10), "; Created:");
  const std::vector<std::string> head = {
      rule,
      "; Set Prm180=1 then Prm181=-1 to Load DAC Table from File into NVRAM (File Name: NELTO_gainsoffsets.txt)",
      "; Set Prm180=1 then Prm181=-3 to Read back DAC Table from NVRAM to File, '@@RB_NELTO_gainsoffsets.txt'",
      rule,
      ";",
      "; NELTO DAC Table (in HEX)",
      ";",
      "; +------ Readout Port: Low Noise / High Cap",
      "; | +------- ADC Speed: Slow / Fast",
      "; | | +--- Analog Gain: Low / Mid / High",
      "; | | | +--- Horz. Bin: NonBin / Binned",
      "; | | | | ",
      "; | | | | ",
      "; | | | |    0     1     2     3     4     5     6     7     8     9     A     B     C     D     E     F",
      ";-|-|-|-|" + std::string(100, '-'),
      "; | | | | ",
  };
  EXPECT_EQ(std::vector<std::string>(l.begin() + 3, l.begin() + 3 + head.size()), head);
  // Rows with a blank line after every sixth.
  std::vector<std::string> rows(l.begin() + 3 + head.size(), l.end());
  // 24 rows, 4 empty lines and the closing rule.
  ASSERT_EQ(rows.size(), 24u + 4u + 1u);
  EXPECT_EQ(rows[0], "[LN,S,L,NB] 0000, 0011, 0022, 0033, 0044, 0055, 0066, 0077, 0088, 0099, 00AA, 00BB, 00CC, "
                     "00DD, 00EE, 00FF");
  // The label follows from the row number: port counts 12 rows, speed 6, gain 2 and binning 1. Row
  // 7 is 6 + 1, so fast and binned with the rest at their first choice.
  EXPECT_EQ(rows[8], "[LN,F,L,Bn] 0700, 0711, 0722, 0733, 0744, 0755, 0766, 0777, 0788, 0799, 07AA, 07BB, 07CC, "
                     "07DD, 07EE, 07FF") << "row 7, after the blank line";
  EXPECT_EQ(rows[6], "");
  for (int after : {6, 13, 20, 27}) EXPECT_EQ(rows[after], "") << after;
  // Row 23 stands at index 26 because three empty lines precede it. Its first value is 0x1700 +
  // 0x8000 = 0x9700, with the top bit set.
  EXPECT_EQ(rows[26].substr(0, 17), "[HC,F,H,Bn] 9700,");
  EXPECT_EQ(rows[28], rule);

  // Loading the read-back file writes the same bytes.
  std::vector<uint8_t>& e = ctl.eeprom(kBoardSelect, kNeltoDacDevice);
  // The table is wiped first, so the match below can only come from the second load.
  std::fill(e.begin(), e.end(), 0xFF);
  EXPECT_EQ(Table_tool(-11), 0);
  EXPECT_EQ(Table_bytes(), Fixture_bytes());
}

TEST_F(DiagNelto, FaultyFilesLeaveTheTableAsItWas) {
  struct Case {
    const char* what;
    std::string text;
    int32_t result;
  };
  // Each kind of fault has its own result number. 0x10000 is the first value that no longer fits
  // in a 16-bit word.
  const Case cases[] = {
      {"23 rows", Fixture_table(23), 108},
      {"a value of 0x10000", "[a] 10000" + Fixture_table().substr(Fixture_table().find(',', 30)), 13},
      {"a row without ']'", "[a 1, 2\n" + Fixture_table(), 43},
      {"a row short of values", "[a] 1, 2\n", 301},
  };
  // Taken once before all the cases. Even 23 good rows may not reach the EEPROM, so a file has to
  // prove complete before the table changes.
  const std::vector<uint8_t> before = Table_bytes();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Write_file("NELTO_gainsoffsets.txt", c.text);
    EXPECT_EQ(Table_tool(-1), c.result);
    EXPECT_EQ(Table_bytes(), before);
  }
  std::filesystem::remove(folder_ / "NELTO_gainsoffsets.txt");
  EXPECT_EQ(Table_tool(-1), 22);
  // The folder is new for each test and no read-back was made in it, so -11 finds no file either.
  EXPECT_EQ(Table_tool(-11), 22);
}

TEST_F(DiagNelto, EepromFaultsGive101) {
  Write_file("NELTO_gainsoffsets.txt", Fixture_table());
  ctl.fail_eeprom_writes = true;
  EXPECT_EQ(Table_tool(-1), 101);
  // The write fault is taken back first, so that the next result comes from the read fault alone.
  ctl.fail_eeprom_writes = false;
  ctl.fail_eeprom_reads = true;
  EXPECT_EQ(Table_tool(-3), 101) << "a failed read of the table gives 101 too";
  EXPECT_FALSE(std::filesystem::exists(folder_ / "@@RB_NELTO_gainsoffsets.txt"));
}

TEST_F(DiagNelto, OtherValuesOf181AndTheOtherCellsAreStored) {
  Set(o, 180, 1);
  // 5 is not one of the tool's modes, so it is kept as a plain value, where -1 leaves the cell at
  // 0.
  Set(o, 181, 5);
  for (int32_t p = 182; p <= 185; ++p) Set(o, p, p);
  EXPECT_EQ(Get(o, 181), 5);
  EXPECT_EQ(Get(o, 184), 184);
  EXPECT_EQ(Get(o, 185), 185);
}

TEST_F(DiagNelto, TheTableLiesApartFromEveryOtherPage) {
  Write_file("NELTO_gainsoffsets.txt", Fixture_table());
  std::vector<std::vector<uint8_t>> before;
  // The pairs include the table's own select, 74, with two other devices, which shows that the
  // device number keeps them apart. The loop after the load must list the same pairs in the same
  // order, as it compares by position.
  for (auto [select, base] : {std::pair{84u, 160u}, {4u, 160u}, {74u, 160u}, {74u, 128u}, {136u, 160u}})
    before.push_back(ctl.eeprom(select, base));
  ASSERT_EQ(Table_tool(-1), 0);
  size_t i = 0;
  for (auto [select, base] : {std::pair{84u, 160u}, {4u, 160u}, {74u, 160u}, {74u, 128u}, {136u, 160u}})
    EXPECT_EQ(ctl.eeprom(select, base), before[i++]) << select << "/" << base;
  // Bounded as the other pages: nothing at or beyond its 768 bytes.
  uint8_t b[4] = {};
  // Valid offsets run from 0 to 767, so a read starting at 768 is already outside and returns 0.
  EXPECT_EQ(call_slot<int32_t>(o, kRead_nvram, kNvramTableNeltoDac, int32_t{768}, b, int32_t{4}), 0);
  // The KX133 has no such table.
  other = Create_controller_KX133();
  ASSERT_EQ(call_slot<int32_t>(other, kSet_interface_type, int32_t{11}, int32_t{0}), 1);
  EXPECT_EQ(call_slot<int32_t>(other, kRead_nvram, kNvramTableNeltoDac, int32_t{0}, b, int32_t{4}), 0);
}

TEST_F(DiagNelto, Code50DumpsTheWholeHeadNvram) {
  // One mark near the start of the first page and one on the last byte of the DAC table show where
  // the dump begins and ends.
  ctl.eeprom(84, 160)[3] = 0x5A;
  ctl.eeprom(kBoardSelect, kNeltoDacDevice)[767] = 0xA5;
  Set(o, 180, 50);
  // Writing 185 starts the dump, whatever the value, and the result replaces it: the 9 reads back
  // as 0.
  Set(o, 185, 9);
  EXPECT_EQ(Get(o, 185), 0);
  const std::string bin = Read_file("@@NELTO_NVRAM.bin");
  // The parts add up to 11008 bytes, the number in the heading of the text file. The 768 at the
  // end are the DAC table.
  ASSERT_EQ(bin.size(), 2048u * 4 + 1300 + 500 + 248 + 768);
  EXPECT_EQ(static_cast<uint8_t>(bin[3]), 0x5A);
  EXPECT_EQ(static_cast<uint8_t>(bin.back()), 0xA5);
  const std::vector<std::string> t = Lines("@@NELTO_NVRAM.txt");
  ASSERT_GE(t.size(), 3u);
  EXPECT_EQ(t[0], "NELTO head NVRAM (11008 bytes)");
  EXPECT_EQ(t[2], "Location 1: 2048 bytes");
  char first[32];
  // The first three bytes are taken from the binary file because the test does not set them; only
  // the fourth is known to be 5A.
  std::snprintf(first, sizeof first, "0000: %02X %02X %02X 5A", static_cast<uint8_t>(bin[0]), static_cast<uint8_t>(bin[1]),
                static_cast<uint8_t>(bin[2]));
  EXPECT_EQ(t[3].substr(0, 17), first);
  // Offsets start again at 0 for each location: the last line begins at 0x2F0 = 752 and its
  // sixteenth byte is 767. Counted through the whole dump it would be 2AF0.
  EXPECT_EQ(t.back(), "02F0: FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF A5");
  // A failed read writes no file.
  std::filesystem::remove(folder_ / "@@NELTO_NVRAM.bin");
  ctl.fail_eeprom_reads = true;
  Set(o, 185, 1);
  EXPECT_EQ(Get(o, 185), 102);
  EXPECT_FALSE(std::filesystem::exists(folder_ / "@@NELTO_NVRAM.bin"));
}

TEST_F(DiagNelto, TheIndirectAccessOnAKX133) {
  other = Create_controller_KX133();
  ASSERT_EQ(call_slot<int32_t>(other, kSet_interface_type, int32_t{11}, int32_t{0}), 1);
  Set(other, 180, 20823);
  // Cell 181 names the target parameter. Writing 182 passes the value on and leaves the result in
  // 183; 184 reads the target, with the result of that in 185.
  Set(other, 181, 97);
  Set(other, 182, 3);
  EXPECT_EQ(Get(other, 183), 1);
  int32_t direct = -1;
  // The parameter is also read past the dispatcher, which shows that the value reached it and not
  // just a cell.
  ASSERT_EQ(call_slot<int32_t>(other, kGetLongParam, int32_t{97}, &direct), 1);
  EXPECT_EQ(direct, 3);
  EXPECT_EQ(Get(other, 184), 3);
  EXPECT_EQ(Get(other, 185), 1);
  // The self-targets are refused here too.
  Set(other, 181, 182);
  // Cell 182 as its own target would lead the write back into itself, so it is refused with 0 in
  // 183.
  Set(other, 182, 8);
  EXPECT_EQ(Get(other, 183), 0);
  Set(other, 181, 184);
  Set(other, 184, 5);
  // Cell 184 as the target is not followed either: it gives its own stored 5, and 185 tells of the
  // refusal.
  EXPECT_EQ(Get(other, 184), 5);
  EXPECT_EQ(Get(other, 185), 0);
  // Code 20824: the description of parameter 97, field 8 (its access code).
  Parameter_info info{};
  ASSERT_NE(call_slot<int32_t>(other, kIsAvail, int32_t{97}, &info), 0);
  Set(other, 180, 20824);
  Set(other, 181, 97);
  Set(other, 182, 8);
  // Writing 183 starts the lookup, so the parameter and the field must be set before it. The
  // written 0 is replaced by the result, and the field's value goes to 184.
  Set(other, 183, 0);
  EXPECT_EQ(Get(other, 183), 1);
  EXPECT_EQ(Get(other, 184), info.access);
}

TEST_F(DiagNelto, SelectingAnyCodeClearsEveryCell) {
  for (int32_t code : {35, 8, 1, 30800}) {
    Set(o, 180, 1);
    // Cell 181 is left out here, as under code 1 a write to it can run the table tool.
    for (int32_t p = 182; p <= 185; ++p) Set(o, p, p);
    EXPECT_EQ(Set(o, 180, code), 1);
    // The cells are read from the object itself, with 181 at index 0, so no code's own handling of
    // a read comes between.
    for (int32_t p = 181; p <= 185; ++p) EXPECT_EQ(o->Diag_argument_cells[p - 181], 0) << code << " " << p;
  }
}

TEST_F(DiagNelto, ChipReportsStoreTheirCells) {
  Set(o, 180, 30800);
  // Cell 185 is left out because writing it is what makes a report, as the next tests show.
  for (int32_t p = 181; p <= 184; ++p) EXPECT_EQ(Set(o, p, p), 1);
  for (int32_t p = 181; p <= 184; ++p) EXPECT_EQ(Get(o, p), p);
  EXPECT_FALSE(std::filesystem::exists(folder_ / "@@CCDChipInfo.txt"));
}

TEST_F(DiagNelto, ChipInformationOfTheCurrentOrAGivenChip) {
  ASSERT_EQ(Bind_chip_database(), 1);
  o->sensor_type = 74;
  Set(o, 180, 30800);
  Set(o, 181, -2);
  struct Case {
    int32_t value;
    const char* sensor;
  };
  // Without 0x10000 the value is ignored and the object's own type 74 (0x4A) is reported, for 195
  // as for 0. With it, the rest names the chip: 26 is 0x1A.
  for (const Case& c : {Case{195, "[74:0x004A]"}, Case{0, "[74:0x004A]"}, Case{0x10000 + 26, "[26:0x001A]"}}) {
    // The old report is removed each time, so a match cannot come from the round before.
    std::filesystem::remove(folder_ / "@@CCDChipInfo.txt");
    Set(o, 185, c.value);
    EXPECT_EQ(Get(o, 185), c.value) << "185 is stored";
    EXPECT_NE(Read_file("@@CCDChipInfo.txt").find(c.sensor), std::string::npos) << c.value;
  }
}

TEST_F(DiagNelto, ChipListOfAGivenOrTheOwnType) {
  ASSERT_EQ(Bind_chip_database(), 1);
  Set(o, 180, 30800);
  Set(o, 181, -3);
  // A type number in 185 asks for the list of that type, while 0 further down stands for the
  // object's own.
  Set(o, 185, 32);
  EXPECT_NE(Read_file("@@CCDChipList.txt").find("   System: Gulta -- "), std::string::npos);
  // The option must be in place before 185 is written, since that write makes the list.
  Set(o, 182, 2);
  Set(o, 185, 0);
  const std::string own = Read_file("@@CCDChipList.txt");
  EXPECT_NE(own.find("   System: NELTO -- "), std::string::npos) << "the object's own type";
  EXPECT_NE(own.find("DB's Info/Name/Timing implementation"), std::string::npos) << "cell 182 as the option";
}

}  // namespace

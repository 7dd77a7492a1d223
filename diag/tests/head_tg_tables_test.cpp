// Diagnostic code 52 on the simulated intensified head (type 29): the board
// switches of parameter 181, the fill and dump of area 371 and the EM-gain
// constants block, checked in the board memory, the cells, the camera's
// constants and the listings.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "diag/diag_heads.h"
#include "diag/nvram_tools.h"
#include "diag/tg_tables.h"
#include "heads/nvram_text.h"
#include "yarvane_fixture.h"

namespace {

using yarvane_test::YarvaneTest;

// Setting parameter 180 to 52 in SetUp selects the diagnostic code, after which parameters 181 to
// 185 act as its sub-function, arguments and result. Each test therefore starts on an opened type
// 29 head with the code already chosen.
class TgTables : public YarvaneTest {
 protected:
  void SetUp() override {
    YarvaneTest::SetUp();
    Open_yarvane();
    ASSERT_EQ(Set(180, 52), 1);
  }
  // Parameter 181 with the value; cell 185 afterwards.
  int32_t Sub(int32_t value) {
    // Set returns 1 even when the sub-function fails; its outcome is the code left in cell 185,
    // where 0 means success. Callers have to compare the returned value, not rely on the check
    // here.
    EXPECT_EQ(Set(181, value), 1);
    return o->Diag_argument_cells[4];
  }
  // Index 0 is cell 181 and index 4 is cell 185. The vector is a copy, so a later Set does not
  // change it.
  std::vector<int32_t> Cells() { return {o->Diag_argument_cells, o->Diag_argument_cells + 5}; }
  double Double_at(uint32_t at) {
    double v = 0.0;
    const auto b = tg().bytes(at, 8);
    // The eight bytes are copied as they lie on the board, so this expects the board's doubles in
    // the byte order of the host.
    std::memcpy(&v, b.data(), 8);
    return v;
  }
  // The board's EM block is 256 bytes from 512.
  std::vector<uint8_t> Em_block() { return tg().bytes(512, 256); }
  // A listing without its header (rule, name and time lines, rule).
  std::string Body(const std::string& name, int width) {
    // The creation time changes with each run, so the header is checked up to "Created: " and then
    // cut off. The search for the second rule starts behind the first one. When there is none, the
    // whole text is returned, so that a failed comparison shows it.
    const std::string s = Host_file(name);
    const std::string rule = ";" + std::string(width - 1, '=') + "\n";
    EXPECT_EQ(s.rfind(rule + ";FileName: " + name + "\n; Created: ", 0), 0u) << s;
    const size_t second = s.find(rule, rule.size());
    return second == std::string::npos ? s : s.substr(second + rule.size());
  }
};

std::string Rule80() { return ";" + std::string(79, '=') + "\n"; }

// ---- Board switches --------------------------------------------------------------------

TEST_F(TgTables, MarkersAndTheDiagnosticWord) {
  struct Case {
    int32_t value;
    uint16_t marker;
  } cases[] = {{-2, 0xCA1B}, {-7, 0xB1AC}, {-8, 0xEABC}, {-9, 0xD15C}, {-3, 0}};
  // The order of the cases counts: -2 comes first and sets the hold flag, and -3 comes last and
  // writes marker 0, so the flag is clear for the check after the loop.
  for (const Case& c : cases) {
    Sub(c.value);
    EXPECT_EQ(Word_at(kTgItemGpmMarker), c.marker) << c.value;
    EXPECT_EQ(Cells()[0], c.value);
  }
  // 0xCA1B sets the family's hold flag, 0 clears it.
  EXPECT_EQ(Ext()->gpm_marker_set, 0);
  Sub(-2);
  EXPECT_EQ(Ext()->gpm_marker_set, 1);
  // -5 prepares parameter 182, which writes its low 16 bits; -6 writes 0.
  Sub(-5);
  // The cell keeps the full 0x12345 while the board word gets only 0x2345.
  ASSERT_EQ(Set(182, 0x12345), 1);
  EXPECT_EQ(Word_at(kTgItemDiagWord), 0x2345);
  EXPECT_EQ(Cells()[1], 0x12345);
  // This also replaces -5 as the current sub-function, which is why the next Set of 182 no longer
  // reaches the board.
  Sub(-6);
  EXPECT_EQ(Word_at(kTgItemDiagWord), 0);
  // 182 with another sub-function only stores.
  ASSERT_EQ(Set(182, 0x777), 1);
  EXPECT_EQ(Word_at(kTgItemDiagWord), 0);
  // Unknown sub-functions only store.
  Put_word(kTgItemDiagWord, 0x4242);
  EXPECT_EQ(Sub(-77), 0);
  EXPECT_EQ(Cells()[0], -77);
  EXPECT_EQ(Word_at(kTgItemDiagWord), 0x4242);
}

// While tg_write_enable is 1, the manual switches -22 and -23 are ignored and do not touch the
// control register. After -20 turns it off, -22 clears the lock bit and -23 sets it; -21 hands
// control back.
TEST_F(TgTables, WriteEnableOnlyWhileTheAutomaticSwitchIsOff) {
  ASSERT_EQ(Ext()->tg_write_enable, 1);
  // The log is emptied so that writes made while opening the head are not counted.
  log().clear();
  Sub(-22);
  Sub(-23);
  EXPECT_TRUE(Writes_of(kRegTgControl).empty());
  Sub(-20);
  EXPECT_EQ(Ext()->tg_write_enable, 0);
  // The lock bit is set by hand, as otherwise -22 could do nothing and still pass.
  head->registers().poke(kRegTgControl, kTgWriteLock);
  Sub(-22);
  EXPECT_EQ(head->registers().peek(kRegTgControl) & kTgWriteLock, 0u);
  Sub(-23);
  EXPECT_EQ(head->registers().peek(kRegTgControl) & kTgWriteLock, kTgWriteLock);
  Sub(-21);
  EXPECT_EQ(Ext()->tg_write_enable, 1);
  // The manual switches above have left their writes in the log, so it is emptied again before the
  // check.
  log().clear();
  Sub(-22);
  EXPECT_TRUE(Writes_of(kRegTgControl).empty());
}

// -99 clears the lower 4096 bytes, -91 to -94 one block of 1024 bytes each above them, and -90 all
// 8192. -95 clears the same block as -92.
TEST_F(TgTables, ClearsEachAreaOrTheWholeMemory) {
  struct Case {
    int32_t value;
    uint32_t address, bytes;
  } cases[] = {{-99, 0, 4096},     {-91, 0x1000, 1024}, {-92, 0x1400, 1024}, {-93, 0x1800, 1024},
               {-94, 0x1C00, 1024}, {-95, 0x1400, 1024}, {-90, 0, 8192}};
  for (const Case& c : cases) {
    // The whole memory is refilled for each case, so a byte cleared outside the expected range
    // shows up as well as one left inside it.
    tg().load(0, std::vector<uint8_t>(8192, 0x5A));
    Sub(c.value);
    const auto all = tg().bytes(0, 8192);
    for (uint32_t a = 0; a < 8192; ++a) {
      const bool cleared = a >= c.address && a < c.address + c.bytes;
      if (all[a] != (cleared ? 0 : 0x5A)) {
        ADD_FAILURE() << c.value << " at " << a;
        // One report per case is enough; a wrong range would otherwise add thousands.
        break;
      }
    }
  }
}

TEST_F(TgTables, FillOfArea371AndDumpOfAnArea) {
  // -1000 selects the fill. Parameter 182 is then the offset, 183 the byte count, and setting 184
  // gives the value and starts the writing.
  ASSERT_EQ(Set(181, -1000), 1);
  ASSERT_EQ(Set(182, 512), 1);
  ASSERT_EQ(Set(183, 256), 1);
  ASSERT_EQ(Set(184, 0x1FF), 1);
  // After the fill, cell 181 holds the area number 371 in place of -1000 and cell 184 is back at
  // 0. Only the low byte of 0x1FF is used, so the block is filled with 0xFF, and the bytes on both
  // sides stay 0.
  EXPECT_EQ(Cells()[0], 371);
  EXPECT_EQ(Cells()[3], 0);
  EXPECT_EQ(Em_block(), std::vector<uint8_t>(256, 0xFF));
  EXPECT_EQ(tg().bytes(511, 1)[0], 0);
  EXPECT_EQ(tg().bytes(768, 1)[0], 0);
  // Get 185 with an area in 181 dumps it; otherwise the cell.
  tg().load(0x1000 + 16, {0xAB, 0xCD});
  ASSERT_EQ(Set(181, 372), 1);
  ASSERT_EQ(Set(182, 16), 1);
  ASSERT_EQ(Set(183, 2), 1);
  // The 99 tells the two meanings of a read apart: with area 372 selected, Get returns the dump's
  // result 0, while with 377 it returns the stored 99.
  ASSERT_EQ(Set(185, 99), 1);
  EXPECT_EQ(Get(185), 0);
  const std::string dump = Host_file(kRbNvramTgFile);
  EXPECT_NE(dump.find("AB"), std::string::npos) << dump;
  EXPECT_NE(dump.find("CD"), std::string::npos) << dump;
  ASSERT_EQ(Set(181, 377), 1);
  EXPECT_EQ(Get(185), 99);
}

// ---- EM constants ----------------------------------------------------------------------

const char kRevision1[] =
    "; EM constants\n[Revision] 1\n[Mg] 141.5\n[Os] 2950.25\n[Split] 0.375\n";
// Revision 2 adds the [Eq] line that selects the gain law; a revision 1 file has none and gets law
// 1.
const char kRevision2[] = "[Revision] 2\n[Eq] 2\n[Mg] 0.5\n[Os] -1.25\n[Split] 0.5\n";

// Revision 3 with n rates: Mg of rate k is 100 + k, Os 1000 + k.
std::string Revision3(int n, const char* split = "0.25") {
  // The count is written as given, while the loop adds exactly n pairs. A file for nine rates is
  // thus complete, and only its count can be the reason for refusing it. The split is passed as
  // text so that cases can supply values out of range.
  std::string s = "[Revision] 3\n[Rates] " + std::to_string(n) + "\n[Eq] 1\n";
  for (int k = 1; k <= n; ++k)
    s += "[Mg] " + std::to_string(100 + k) + "\n// rate\n[Os] " + std::to_string(1000 + k) + "\n";
  return s + "[Split] " + split + "\n";
}

// The block holds three words, the revision at 512, the gain law at 514 and the rate count at 516,
// then doubles: Mg at 520, Os at 528 and the split at 536. Revision 1 stores 0 as its count. The
// numbers in the file are exact binary fractions, so the doubles can be compared for equality.
TEST_F(TgTables, RevisionOneFileWritesTheBlockAndUpdatesTheCamera) {
  Write_host_file(kEmConstantsFile, kRevision1);
  EXPECT_EQ(Sub(-41), 0);
  EXPECT_EQ(Word_at(512), 1);
  EXPECT_EQ(Word_at(514), 1);
  EXPECT_EQ(Word_at(516), 0);
  EXPECT_EQ(Double_at(520), 141.5);
  EXPECT_EQ(Double_at(528), 2950.25);
  EXPECT_EQ(Double_at(536), 0.375);
  EXPECT_EQ(Ext()->em_magnitude[0], 141.5);
  EXPECT_EQ(Ext()->em_offset[0], 2950.25);
  EXPECT_EQ(Ext()->em_gain_law, 1);
  EXPECT_EQ(Ext()->em_constants_version, 1);
  EXPECT_EQ(Csc()->split_ratio, 0.375);
}

TEST_F(TgTables, EightRatesGoToTheBoardAndFourToTheFamilyRecord) {
  // The -1.0 marks entries that the update fails to reach.
  for (int i = 0; i < kEmPoints; ++i) Ext()->em_magnitude[i] = Ext()->em_offset[i] = -1.0;
  Write_host_file(kEmConstantsFile, Revision3(8));
  EXPECT_EQ(Sub(-41), 0);
  EXPECT_EQ(Word_at(512), 3);
  EXPECT_EQ(Word_at(514), 1);
  EXPECT_EQ(Word_at(516), 8);
  EXPECT_EQ(Double_at(520), 101.0);
  EXPECT_EQ(Double_at(528), 1001.0);
  EXPECT_EQ(Double_at(536), 0.25);
  // Rate 1 stays in the slots at 520 and 528; rates 2 to 8 follow the split from 560 on in steps
  // of 16 bytes. For k = 6, that is rate 8, Mg 108 lies at 656 and Os 1008 at 664, still inside
  // the 256-byte block.
  for (int k = 0; k <= 6; ++k) {
    EXPECT_EQ(Double_at(560 + 16 * k), 102.0 + k) << k;
    EXPECT_EQ(Double_at(568 + 16 * k), 1002.0 + k) << k;
  }
  for (int i = 0; i < kEmPoints; ++i) {
    EXPECT_EQ(Ext()->em_magnitude[i], 101.0 + i);
    EXPECT_EQ(Ext()->em_offset[i], 1001.0 + i);
  }
  // The record's neighbours are untouched by rates 5 to 8.
  EXPECT_EQ(Ext()->em_gain_law, 1);
  EXPECT_EQ(Ext()->em_constants_version, 3);
}

// Each file is refused before anything changes on the board or in the camera. The codes are 22 for
// no file, 41 for an absent or unsupported revision, 109 for a bad rate count, 43 for a value not
// found and 5 for the split, where 0.0 and 1.0 themselves are refused.
TEST_F(TgTables, FilesThatWriteNothing) {
  struct Case {
    const char* name;
    std::string text;  // empty: no file
    int32_t result;
  } cases[] = {
      {"no file", "", 22},
      {"no revision line", "; nothing\n", 41},
      {"revision 4", "[Revision] 4\n[a] 1\n[b] 2\n[c] 0.5\n", 41},
      {"nine rates", Revision3(9), 109},
      {"negative rates", "[Revision] 3\n[Rates] -2\n", 109},
      {"a value missing", "[Revision] 2\n[Eq] 1\n[Mg] 1\n[Os] 2\n", 43},
      {"split 1.0", "[Revision] 1\n[Mg] 1\n[Os] 2\n[Split] 1.0\n", 5},
      {"split 0.0", "[Revision] 1\n[Mg] 1\n[Os] 2\n[Split] 0.0\n", 5},
      {"split -0.5", Revision3(2, "-0.5"), 5},
  };
  for (const Case& c : cases) {
    std::remove((folder_ + "/" + kEmConstantsFile).c_str());
    if (!c.text.empty()) Write_host_file(kEmConstantsFile, c.text);
    // The fill pattern and the split of 0.125 occur in none of the files, so even a partial write
    // or update would show.
    tg().load(512, std::vector<uint8_t>(256, 0x33));
    Csc()->split_ratio = 0.125;
    EXPECT_EQ(Sub(-41), c.result) << c.name;
    EXPECT_EQ(Em_block(), std::vector<uint8_t>(256, 0x33)) << c.name;
    EXPECT_EQ(Csc()->split_ratio, 0.125) << c.name;
  }
}

TEST_F(TgTables, WriteOnlyAndUpdateOnly) {
  Write_host_file(kEmConstantsFile, kRevision2);
  // Both values are kept from before the load, because -42 must leave the camera's constants as
  // they are.
  const double split = Csc()->split_ratio, mg = Ext()->em_magnitude[0];
  EXPECT_EQ(Sub(-42), 0);
  EXPECT_EQ(Word_at(512), 2);
  EXPECT_EQ(Word_at(514), 2);
  EXPECT_EQ(Double_at(528), -1.25);
  EXPECT_EQ(Csc()->split_ratio, split);
  EXPECT_EQ(Ext()->em_magnitude[0], mg);

  // The block written by -42 is overwritten, so the new constants can only come from the file: -43
  // reads that, not the board.
  tg().load(512, std::vector<uint8_t>(256, 0x44));
  EXPECT_EQ(Sub(-43), 0);
  EXPECT_EQ(Em_block(), std::vector<uint8_t>(256, 0x44));
  EXPECT_EQ(Csc()->split_ratio, 0.5);
  EXPECT_EQ(Ext()->em_magnitude[0], 0.5);
  EXPECT_EQ(Ext()->em_offset[0], -1.25);
  EXPECT_EQ(Ext()->em_gain_law, 2);
  EXPECT_EQ(Ext()->em_constants_version, 2);
}

TEST_F(TgTables, ReadBackOfEachRevision) {
  const std::string usage =
      "; P180=52 P181=-41 Load into NVRAM, then update internal variables\n"
      "; P180=52 P181=-42 Load into NVRAM, but not update internals\n"
      "; P180=52 P181=-43 Update Internal variables (untouch NVRAM)\n"
      "; P180=52 P181=-44 Read from NVRAM & Save to File\n"
      "; P180=52 P181=-49 Erase EM Const table from NVRAM\n" +
      Rule80();
  struct Case {
    std::string file, listing;
  } cases[] = {
      {kRevision1, usage + "[Revision   ]  1\n\n[    Mg   ]    141.50000000\n[    Os   ]   2950.25000000\n\n"
                           "[Split Ratio]      0.37500000\n\n" + Rule80()},
      {kRevision2, usage + "[Revision   ]  2\n\n[Eq to use]  2: DAC = Mg * (Ln(gain - Os) + 0.999945) ^ 0.455\n\n"
                           "[    Mg   ]      0.50000000\n[    Os   ]     -1.25000000\n\n"
                           "[Split Ratio]      0.50000000\n\n" + Rule80()},
      {Revision3(2), usage + "[Revision   ]  3\n\n[Num of ADC Rates]  2\n\n"
                             "[Eq to use]  1: DAC = Ln(gain-0.99999) * Mg + Os\n\n"
                             "[ADC-1 Mg]    101.00000000\n[      Os]   1001.00000000\n\n"
                             "[ADC-2 Mg]    102.00000000\n[      Os]   1002.00000000\n\n"
                             "[Split Ratio]      0.25000000\n\n" + Rule80()},
  };
  for (const Case& c : cases) {
    Write_host_file(kEmConstantsFile, c.file);
    // -42 is enough here, since the listing of -44 is made from the board and the camera's
    // constants play no part.
    ASSERT_EQ(Sub(-42), 0);
    EXPECT_EQ(Sub(-44), 0);
    EXPECT_EQ(Body(kRbEmConstantsFile, 80), c.listing);
  }
}

// Erasing fills the block with 0xFF, so the revision reads as 0xFFFF. Taken as a signed word this
// is -1, which explains the "number-1" in the message and the result 106.
TEST_F(TgTables, ErasedBlockAndFailedReadsInTheReadBack) {
  tg().load(512, std::vector<uint8_t>(256, 0x12));
  EXPECT_EQ(Sub(-49), 0);
  EXPECT_EQ(Em_block(), std::vector<uint8_t>(256, 0xFF));
  EXPECT_EQ(tg().bytes(768, 1)[0], 0);
  EXPECT_EQ(Sub(-44), 106);
  EXPECT_EQ(Body(kRbEmConstantsFile, 80), "***** ERROR: Unsupported REV number-1\n");
  // A read that fails (the revision's, or Mg's of a good block) prints the slot's result.
  Write_host_file(kEmConstantsFile, kRevision1);
  ASSERT_EQ(Sub(-42), 0);
  for (uint32_t nth : {1u, 3u}) {
    // Reading starts with a write to the address register, so refusing the nth such write makes a
    // chosen read fail: the first belongs to the revision, the third to Mg.
    head->refuse_write(kRegTgAddress, nth);
    EXPECT_EQ(Sub(-44), 102) << nth;
    EXPECT_EQ(Body(kRbEmConstantsFile, 80), "***** ERROR: Read_SYSID() returns FALSE0\n") << nth;
  }
}

TEST_F(TgTables, FailedBoardWriteGives101AndSkipsTheUpdate) {
  // A board that stays busy after each byte write.
  Ext()->tg_write_poll = 1;
  tg().set_write_busy_reads(sim::YarvaneTgMemory::kStuck);
  Write_host_file(kEmConstantsFile, kRevision1);
  Csc()->split_ratio = 0.125;
  // The load fails on the board, so the camera update that would follow it is left out and the
  // split stays at 0.125. The erase reports the same code.
  EXPECT_EQ(Sub(-41), 101);
  EXPECT_EQ(Csc()->split_ratio, 0.125);
  EXPECT_EQ(Sub(-49), 101);
}


// ---- Gate-width calibration table read-back ---------------------------------------------

std::string R50(char c) { return ";" + std::string(49, c) + "\n"; }

// The listing from the propagation delays on, for delays 1234, 2345, -5 (T0 600
// when given) and fine resolutions 1500, 2500, 7, then the pair lines.
std::string Calib_body(bool t0, int points) {
  // Delays are listed in hundredths, 1234 as 12.34, and fine resolutions in thousandths rounded to
  // two places, so 7 appears as 0.01. Revision 1 has no T0 line and only the blank line takes its
  // place.
  std::string s = R50('=') + "; Propagation Delay        ; Time in NSEC\n" + R50('-') +
                  "[Prop Delay Start]   1234  ;      12.34\n"
                  "[Prop Delay Stop ]   2345  ;      23.45\n"
                  "[Prop Delay Aux1 ]     -5  ;      -0.05\n" +
                  (t0 ? "[Prop Delay T0   ]    600  ;       6.00\n\n" : "\n") + R50('=') +
                  "; Fine Resolution          : Time in PSEC\n" + R50('-') +
                  "[Fine Res.  Start]   1500  ;       1.50\n"
                  "[Fine Res.  Stop ]   2500  ;       2.50\n"
                  "[Fine Res.  Aux1 ]      7  ;       0.01\n\n" +
                  R50('=') + "; Gate Width Calibration Table\n" + R50('-') + "\n[Num of Clb Pnts ]  ";
  // Sixteen bytes hold any int with its sign and terminator, and the width of 5 also pads the
  // negative count of one case.
  char count[16];
  std::snprintf(count, sizeof count, "%5d", points);
  return s + count + "\n\n" + R50('-');
}
const char kPairHead[] = ";  +---- Gate Width ----+  : Masured Time\n;  Programmed    Measured  :    in NSEC\n";

// Revision 1 is a header of eight words followed by the pairs. Revision 2 adds T0 after the
// delays, and revision 3 also puts the date group before them. Revision -4 has the fields of 3 but
// stores its pairs as 32-bit values and is listed as 4. Other negative revisions such as -2 are
// refused.
TEST_F(TgTables, CalibReadBackOfEachRevision) {
  using W = yarvane_test::Words;
  const W dates = {12, 31, 2026, 0x01AB, 77};
  const W delays = {1234, 2345, static_cast<uint16_t>(-5)}, fine = {1500, 2500, 7};
  const std::string dated = "\n[Date Month      ]     12\n[Date Day        ]     31\n[Date Year       ]   2026\n"
                            "\n[TG FPGA Rev     ]   01AB\n[Calib Base      ]     77\n\n";
  // The programmed width is read as signed and the measured one as unsigned: the first pair prints
  // -10 and 40000, not -25536.
  const std::string pairs16 = std::string(kPairHead) + R50('-') +
                              "         -10,       40000  ;     400.00\n"
                              "          20,         150  ;       1.50\n";
  auto header = [&](std::initializer_list<W> parts) {
    W w;
    for (const W& p : parts) w.insert(w.end(), p.begin(), p.end());
    return w;
  };
  const W pair_words = {static_cast<uint16_t>(-10), 40000, 20, 150};
  // In the revision -4 case the low word comes first, so 0x86A0 and 1 make 0x186A0, which is
  // 100000. In the "too many" case 254 pairs take 1016 bytes, and with the 16-byte header 1032,
  // more than the area's 1024.
  struct Case {
    const char* name;
    W words;
    std::string body;
    int32_t result;
  } cases[] = {
      {"revision 1", header({{1}, delays, fine, {2}, pair_words}),
       "\n[Revision        ]      1\n\n" + Calib_body(false, 2) + pairs16, 0},
      {"revision 2", header({{2}, delays, {600}, fine, {2}, pair_words}),
       "\n[Revision        ]      2\n\n" + Calib_body(true, 2) + pairs16, 0},
      {"revision 3", header({{3}, dates, delays, {600}, fine, {2}, pair_words}),
       "\n[Revision        ]      3\n\n" + dated + Calib_body(true, 2) + pairs16, 0},
      {"revision -4", header({{static_cast<uint16_t>(-4)}, dates, delays, {600}, fine, {1},
                              {static_cast<uint16_t>(-70000 & 0xFFFF), static_cast<uint16_t>(-70000 >> 16), 0x86A0, 1}}),
       "\n[Revision        ]      4\n\n" + dated + Calib_body(true, 1) + kPairHead + R50('-') +
           "       -70000,       100000  ;     1000.00\n", 0},
      {"revision -2", {static_cast<uint16_t>(-2)}, "\n\n; Calib Rev (-2:0xFFFE) is not supported.\n", 106},
      {"revision 0", {0}, "\n\n; Calib Rev (0:0x0000) is not supported.\n", 106},
      {"empty", header({{1}, delays, fine, {0}}), "\n[Revision        ]      1\n\n" + Calib_body(false, 0) +
                                                      "\n\n; Calib Table is empty.\n", 14},
      {"negative count", header({{1}, delays, fine, {static_cast<uint16_t>(-3)}}),
       "\n[Revision        ]      1\n\n" + Calib_body(false, -3) + "\n\n; Calib Table is empty.\n", 14},
      // 253 pairs fill the area after a 16-byte header; one more does not fit.
      {"too many", header({{1}, delays, fine, {254}}), "\n[Revision        ]      1\n\n" + Calib_body(false, 254) +
                                                      "\n\n; Calib Table (1016 bytes) does not fit its TG NVRAM area.\n", 108},
  };
  for (const Case& c : cases) {
    // The cases differ in length, so the area is zeroed first to keep words of a longer table out
    // of a shorter one.
    tg().load(0x1000, std::vector<uint8_t>(1024, 0));
    tg().load(0x1000, yarvane_test::Bytes(c.words));
    Shown_diag_messages().clear();
    EXPECT_EQ(Sub(-4), c.result) << c.name;
    // The closing rule is expected in the failing cases too: an error is written as the last text
    // of the listing and does not cut it off.
    EXPECT_EQ(Body(kRbTgCalibFile, 50), c.body + R50('=')) << c.name;
    // Failures go to the diagnostic message of type 8.
    EXPECT_EQ(Shown_diag_messages().size(), c.result != 0 ? 1u : 0u) << c.name;
  }
}

// ---- Option-board table --------------------------------------------------------------------

TEST_F(TgTables, OptionBoardTableBySpecifier) {
  // The four bracketed values are the specifier, the revision and the numbers of enumeration and
  // interpolation entries. Two and one give three rows of four words, which with the header make
  // 16 words or 32 bytes.
  const std::string table = "; Option-board calibration table\n[1] 1\n[2] 1\n[3] 2\n[4] 1\n"
                            "10, 1, 0, 0\n5, 2, 0, 0\n7, 7, 7, 7\n";
  const yarvane_test::Words words = {1, 1, 2, 1, 10, 1, 0, 0, 5, 2, 0, 0, 7, 7, 7, 7};
  struct Case {
    const char* name;
    std::string text;  // empty: no file
    int32_t result;
    const char* message;
  } cases[] = {
      {"specifier 1", table, 0, nullptr},
      {"no '[' line", "; nothing here\n10, 1, 0, 0\n", 352, "TG Option bd. specifier (0) is not supported"},
      {"specifier 2", "[1] 2\n[2] 1\n[3] 0\n[4] 0\n", 352, "TG Option bd. specifier (2) is not supported"},
      {"no file", "", 22, "TG Option bd. Calib Table file NOT FOUND"},
      {"an interpolation entry missing", "[1] 1\n[2] 1\n[3] 1\n[4] 1\n10, 1, 0, 0\n", 351,
       "TG Calib Table may contain bogus entries."},
  };
  for (const Case& c : cases) {
    std::remove((folder_ + "/" + kTgOptionCalibFile).c_str());
    if (!c.text.empty()) Write_host_file(kTgOptionCalibFile, c.text);
    tg().load(0x1400, std::vector<uint8_t>(1024, 0x11));
    // The word at 82 records which tables are present. A successful load adds bit 0x4 to 0x0103,
    // giving 0x0107; a failed one leaves it alone.
    Put_word(82, 0x0103);
    Shown_diag_messages().clear();
    EXPECT_EQ(Sub(-11), c.result) << c.name;
    if (c.result == 0) {
      EXPECT_EQ(tg().bytes(0x1400, 32), yarvane_test::Bytes(words));
      EXPECT_EQ(Word_at(82), 0x0107);
      EXPECT_TRUE(Shown_diag_messages().empty());
    } else {
      // The whole area is compared, because a table refused halfway through its rows must not
      // leave its first rows on the board.
      EXPECT_EQ(tg().bytes(0x1400, 1024), std::vector<uint8_t>(1024, 0x11)) << c.name;
      EXPECT_EQ(Word_at(82), 0x0103) << c.name;
      ASSERT_EQ(Shown_diag_messages().size(), 1u) << c.name;
      EXPECT_EQ(Shown_diag_messages()[0].text, c.message);
    }
  }
}

TEST_F(TgTables, PresenceWordIsWrittenBackOnlyAfterARead) {
  Put_word(82, 0x0030);
  // The mark is a read, an OR and a write, so the bits of other tables survive: 0x0030 with 0x8
  // becomes 0x0038. After a failed read the old bits are unknown, and writing would lose them.
  EXPECT_EQ(Mark_tg_table_present(o, kTgPresentRfm), 0);
  EXPECT_EQ(Word_at(82), 0x0038);
  // The read's address write is refused: nothing is written back.
  head->refuse_write(kRegTgAddress, 1);
  EXPECT_EQ(Mark_tg_table_present(o, kTgPresentCalib), 102);
  EXPECT_EQ(Word_at(82), 0x0038);
}

TEST_F(TgTables, RfTableWithoutItsFile) {
  Put_word(82, 0x0002);
  EXPECT_EQ(Sub(-31), 22);
  EXPECT_EQ(Word_at(82), 0x0002);
}

// The RF table file goes to the board at 0x1400 with its header (the
// camera's sensor as target) and its presence bit 0x8; the read-back lists it.
TEST_F(TgTables, RfTableWrittenWithItsPresenceBit) {
  Put_word(82, 0x0002);
  Write_host_file(kRfmFile,
                  "***** Major Version : 1\n***** Minor Version : 0\n***** Common Platform : 12\n"
                  "***** Target CCD : 3\n$\n[1] 2, 3\n[2] 1, 2\n[3] 2, 1\n#\n10, 0A, 0B\n11, 0c, 0D\n%\n5, FF\n&\n7\n8\n");
  EXPECT_EQ(Sub(-31), 0);
  EXPECT_EQ(Word_at(82), 0x000A);
  const uint16_t chip = static_cast<uint16_t>(o->sensor_type);
  // Platform 29 and the head's sensor replace the 12 and 3 of the file. Then come three pairs of
  // entry count and words per entry, and the rows in group order. The first number of a row is
  // decimal and the others are hex in either case, so "11, 0c, 0D" becomes 11, 0xC, 0xD.
  const std::vector<uint16_t> image = {1, 0, 29, chip, 2, 3, 1, 2, 2, 1, 10, 0xA, 0xB, 11, 0xC, 0xD, 5, 0xFF, 7, 8};
  EXPECT_EQ(tg().bytes(0x1400, 2 * static_cast<uint32_t>(image.size())), yarvane_test::Bytes(image));
  EXPECT_EQ(Sub(-34), 0);
  EXPECT_NE(Host_file(kRbTgRfmFile).find("[Group 1: Bias & Drive Level  ]   2,  3\n"), std::string::npos)
      << Host_file(kRbTgRfmFile);
}

std::string R63(char c) { return ";" + std::string(62, c) + "\n"; }

TEST_F(TgTables, OptionBoardReadBackInDecimalAndHex) {
  using W = yarvane_test::Words;
  tg().load(0x1400, yarvane_test::Bytes(W{1, 1, 2, 1, 10, 1, 0, 0, 5, 2, 0, 0, 0xFFF9, 7, 7, 7}));
  const std::string columns = "; \n; Programmed    Measured    Prop.     PECL-  \n"
                              "; 0x356 Value,  Gate Width  Delay     Stop   \n"
                              "; in decimal    (--in 10psec resolution--) \n";
  // Only the rows differ between the two formats; the counts, titles and column heads stay the
  // same. The first enumerated row is marked as the smallest width and the last interpolated one
  // as the largest.
  auto listing = [&](const std::string& rows_enum, const std::string& rows_interp) {
    return "; Diag Sequence: Prm180=52, Prm181=-14 \n" + R63('=') +
           "\n[Option Bd.]                             1   ; Sub-NS bd.\n"
           "[Revision]                               1   ;\n\n" +
           R63('=') + "; Sub-NS Bd. Calib Table Entries\n" + R63('-') +
           "[Number of Enumeration Points]           2   ;\n"
           "[Number of Interpolation Points]         1   ;\n\n" +
           R63('=') + "; Calib Table for Enumerated Values\n" + columns + R63('-') + rows_enum + R63('=') +
           "; Calib Table for Interporation Values\n" + columns + R63('-') + rows_interp + R63('=');
  };
  EXPECT_EQ(Sub(-14), 0);
  EXPECT_EQ(Body(kRbTgOptionCalibFile, 63),
            listing("          10,        1,        0,        0   ; (Min Width)\n"
                    "           5,        2,        0,        0   \n",
                    "          -7,        7,        7,        7   ; (Max Width)\n"));
  // Bit 0x10 in parameter 183 switches the rows to hex. The signed -7 of the decimal listing then
  // appears as its stored word 0xFFF9.
  ASSERT_EQ(Set(183, 0x10), 1);
  EXPECT_EQ(Sub(-14), 0);
  EXPECT_EQ(Body(kRbTgOptionCalibFile, 63),
            listing("      0x000A,   0x0001,   0x0000,   0x0000   ; (Min Width)\n"
                    "      0x0005,   0x0002,   0x0000,   0x0000   \n",
                    "      0xFFF9,   0x0007,   0x0007,   0x0007   ; (Max Width)\n"));
}

TEST_F(TgTables, OptionBoardReadBackFailures) {
  using W = yarvane_test::Words;
  // An entry takes 8 bytes, so 100 and 28 entries need 1024 bytes and do not fit behind the 8-byte
  // header. A count of 0xFFFF is read as -1 and refused with the same code. In these cases the
  // file holds the error line alone, without the usual listing header.
  struct Case {
    const char* name;
    W header;
    int32_t result;
    std::string text;
  } cases[] = {
      {"option 2", {2, 1, 1, 0}, 106, "***** ERROR: ILLEGAL Option(2) and Rev(1) in NVRAM\n"},
      {"revision 2", {1, 2, 1, 0}, 106, "***** ERROR: ILLEGAL Option(1) and Rev(2) in NVRAM\n"},
      {"too many entries", {1, 1, 100, 28}, 108,
       "***** ERROR: Calib Table (100, 28 entries) does not fit its TG NVRAM area\n"},
      {"negative count", {1, 1, 0xFFFF, 1}, 108,
       "***** ERROR: Calib Table (-1, 1 entries) does not fit its TG NVRAM area\n"},
  };
  for (const Case& c : cases) {
    tg().load(0x1400, yarvane_test::Bytes(c.header));
    EXPECT_EQ(Sub(-14), c.result) << c.name;
    EXPECT_EQ(Host_file(kRbTgOptionCalibFile), c.text) << c.name;
  }
  // A failed header read; a failed entry read appends the zeroed buffer.
  tg().load(0x1400, yarvane_test::Bytes(W{1, 1, 1, 0, 0x1234, 0x5678, 9, 9}));
  head->refuse_write(kRegTgAddress, 1);
  EXPECT_EQ(Sub(-14), 102);
  EXPECT_EQ(Host_file(kRbTgOptionCalibFile), "***** ERROR: Read_SYSID() returns FALSE0\n");
  // The ninth address write comes after the header has been read, so the failure hits the entries.
  // The dump must then show zeros and none of the bytes of 0x1234 or 0x5678.
  head->refuse_write(kRegTgAddress, 9);
  EXPECT_EQ(Sub(-14), 102);
  const std::string dump = Host_file(kRbTgOptionCalibFile);
  EXPECT_EQ(dump.find("34"), std::string::npos) << dump;
  EXPECT_EQ(dump.find("56"), std::string::npos) << dump;
  EXPECT_NE(dump.find("00"), std::string::npos) << dump;
}

// ---- RF parameters read-back ----------------------------------------------------------------

TEST_F(TgTables, RfTableReadBack) {
  using W = yarvane_test::Words;
  // Two group-1 entries, one group-2 entry, one delay.
  tg().load(0x1400, yarvane_test::Bytes(W{1, 2, 29, 141, 2, 5, 1, 2, 1, 1, 100, 0x3AA, 0x3AC, 0x0012, 0x3456,
                                          200, 1, 2, 3, 4, 50, 0xBEEF, 9}));
  EXPECT_EQ(Sub(-34), 0);
  // The frequency is listed in decimal and the rest of a group 1 row in hex, with the drive level
  // split into two words. The group line shows the entry count and then the words per entry, so
  // "2, 5" stands for ten words.
  const std::string expected =
      "; Diag Sequence: Prm180=52, Prm181=-34 \n" + R63('=') +
      "***** Major Version   : 1\n***** Minor Version   : 2\n***** Common Platform : 29\n"
      "***** Target CCD      : 141\n\n\n" +
      std::string(63, '$') + "\n; Numbers of entries\n;\n" + R63('-') +
      "[Group 1: Bias & Drive Level  ]   2,  5\n"
      "[Group 2: Best MCP-IN Settings]   1,  2\n"
      "[Group 3: RF Default Delay    ]   1,  1\n\n\n" +
      R63('#') +
      "; Group 1: Bias & Drive Level\n;\n; BiasVoltage: Reg:0x3AA\n; Bias Twist : Reg:0x3AC\n"
      "; Drive Level: Reg:0x38A=0x0409 Then set Reg:0x38C\n;\n; Frequency  Bias Volt  Bias Twist  Drive Level\n"
      ";    (MHz)    in HEX     in HEX      in HEX\n;   in Dec.                         MSW,   LSW\n" +
      R63('-') +
      "    100,       03AA,      03AC,    0012,  3456\n"
      "    200,       0001,      0002,    0003,  0004\n"
      "\n\n" + R63('%') +
      "; Group 2: Best MCP-IN Settings\n;\n; MCP-In Volt: Reg:0x308, DAC B\n;\n;  Freq, Value\n; (DEC), (HEX)\n" +
      R63('-') + "     50, BEEF\n\n\n" + R63('&') +
      "; Group 3: RF Default Delay\n;\n;    RF Delay: Reg:0x388\n;\n; (Value in 100nsec)\n" + R63('-') +
      "      9\n" + R63('=');
  EXPECT_EQ(Body(kRbTgRfmFile, 63), expected);
  // Group 1 with three words per entry (six in all): one five-word entry fits, the second would pass the data.
  tg().load(0x1400, yarvane_test::Bytes(W{1, 2, 29, 141, 2, 3, 0, 0, 0, 0, 1, 2, 3, 4, 5, 6}));
  // The counts promise two entries of three words, but a row is always printed from five. The
  // words 1 to 5 fill the first row, and the reader stops rather than take the second from beyond
  // the sixth word.
  EXPECT_EQ(Sub(-34), 0);
  const std::string body = Body(kRbTgRfmFile, 63);
  EXPECT_NE(body.find(R63('-') + "      1,       0002,      0003,    0004,  0005\n\n\n"), std::string::npos) << body;
  EXPECT_EQ(body.find("      6,"), std::string::npos) << body;
  EXPECT_NE(body.find("[Group 1: Bias & Drive Level  ]   2,  3\n"), std::string::npos) << body;
  // 0xFFFF in the header: 109.
  tg().load(0x1400, yarvane_test::Bytes(W{1, 2, 29, 141, 2, 5, 1, 2, 0xFFFF, 1}));
  EXPECT_EQ(Sub(-34), 109);
  EXPECT_EQ(Host_file(kRbTgRfmFile), "***** ERROR: Read_SYSID() returns FALSE0\n");
  // Counts beyond the area: 108.
  tg().load(0x1400, yarvane_test::Bytes(W{1, 2, 29, 141, 100, 5, 1, 2, 1, 1}));
  // The groups need 100 * 5 + 1 * 2 + 1 * 1 = 503 words, or 1006 bytes. Together with the 20 bytes
  // of the header this is 1026, just over the 1024 of the area.
  EXPECT_EQ(Sub(-34), 108);
  EXPECT_EQ(Host_file(kRbTgRfmFile), "***** ERROR: RF table (503 words) does not fit its TG NVRAM area\n");
}

// ---- Gate-width calibration table writer ------------------------------------------------------

const char kCalibFile[] = "; three points\n[1] 1\n[2] 100\n[3] 200\n[4] 3\n[5] 4\n[6] 5\n[7] 6\n[8] 3\n"
                          "-5, 10\n0, 20\n32767, 30\n";
// The board image of the file above, 28 bytes long: eight header words, then three pairs, with -5
// stored as 0xFFFB.
const yarvane_test::Words kCalibWords = {1, 100, 200, 3, 4, 5, 6, 3, 0xFFFB, 10, 0, 20, 32767, 30};

// The report after its header, up to the end.
std::string Report_after_header(const std::string& s) {
  // The rules of this report are 81 signs without a leading semicolon, so Body cannot be used for
  // it.
  const std::string rule = std::string(81, '=') + "\n";
  const size_t second = s.find(rule, rule.size());
  return second == std::string::npos ? s : s.substr(second + rule.size());
}

// Parameter 182 carries the switches for -1. Bit 0x2 adds the comparison of the values read back,
// 0x7 also brings the time blocks, and 0x8 suppresses both the table and its presence bit 0x2, so
// the word stays 0x0108 instead of becoming 0x010A.
TEST_F(TgTables, CalibWriterBySwitches) {
  const std::vector<uint8_t> table = yarvane_test::Bytes(kCalibWords);
  struct Case {
    int32_t switches;
    bool written;
    bool verify_lines, time_blocks;
  } cases[] = {{0, true, false, false}, {0x1, true, false, false}, {0x2, true, true, false},
               {0x7, true, true, true},  {0x8, false, false, false}};
  for (const Case& c : cases) {
    Write_host_file(kTgCalibFile, kCalibFile);
    tg().load(0x1000, std::vector<uint8_t>(1024, 0));
    Put_word(82, 0x0108);
    // The switches have to be in the cell before -1 is set, because that call does the work at
    // once.
    ASSERT_EQ(Set(182, c.switches), 1);
    Shown_diag_messages().clear();
    EXPECT_EQ(Sub(-1), 0) << c.switches;
    EXPECT_EQ(tg().bytes(0x1000, 28), c.written ? table : std::vector<uint8_t>(28, 0)) << c.switches;
    EXPECT_EQ(Word_at(82), c.written ? 0x010A : 0x0108) << c.switches;
    const std::string report = Host_file(kTgCalibReportFile);
    EXPECT_EQ(report.find(" Verification of Read back values\n") != std::string::npos, c.verify_lines) << report;
    EXPECT_EQ(report.find("***** Values between Writing and Read back match\n") != std::string::npos,
              c.verify_lines) << report;
    EXPECT_EQ(report.find("NVRAM Writing Time") != std::string::npos, c.time_blocks) << report;
    EXPECT_EQ(report.find("NVRAM Reading Time") != std::string::npos, c.time_blocks) << report;
    EXPECT_TRUE(Shown_diag_messages().empty()) << c.switches;
  }
}

TEST_F(TgTables, CalibWriterComparesWithoutWriting) {
  Write_host_file(kTgCalibFile, kCalibFile);
  yarvane_test::Words board = kCalibWords;
  board[2] = 201;
  board[13] = 31;
  tg().load(0x1000, yarvane_test::Bytes(board));
  Put_word(82, 0);
  // 0xA joins 0x8 and 0x2: nothing is written, and the file is compared with what the board
  // already holds. Differences are listed by word index, the file's value first, 0x00C8 against
  // 0x00C9 at word 2. They do not make the result an error.
  ASSERT_EQ(Set(182, 0xA), 1);
  EXPECT_EQ(Sub(-1), 0);
  EXPECT_EQ(tg().bytes(0x1000, 28), yarvane_test::Bytes(board));
  EXPECT_EQ(Word_at(82), 0);
  const std::string report = Host_file(kTgCalibReportFile);
  const std::string tail = " Verification of Read back values\n" + std::string(81, '-') + "\n" +
                           "***** Error: Values between Writing and Read back\n"
                           "         At:   2            0x00C8      0x00C9 \n"
                           "         At:  13            0x001E      0x001F \n";
  // Keeps the subtraction below from wrapping around when the report is shorter than the expected
  // tail.
  ASSERT_GE(report.size(), tail.size());
  EXPECT_EQ(report.substr(report.size() - tail.size()), tail);
}

TEST_F(TgTables, CalibWriterFilesAndFailures) {
  // Only the fall-back name: taken from it.
  Write_host_file("yarvane3 tg calib.txt", kCalibFile);
  EXPECT_EQ(Sub(-1), 0);
  EXPECT_EQ(tg().bytes(0x1000, 28), yarvane_test::Bytes(kCalibWords));
  // The fall-back file has to go, or the next call would find it again and not report 22.
  std::remove((folder_ + "/yarvane3 tg calib.txt").c_str());
  // Neither: 22, the report says so, the message box of type 8 shows it.
  Shown_diag_messages().clear();
  EXPECT_EQ(Sub(-1), 22);
  EXPECT_EQ(Report_after_header(Host_file(kTgCalibReportFile)),
            "***** TG Calib Table file NOT FOUND\n" + std::string(81, '=') + "\n");
  ASSERT_EQ(Shown_diag_messages().size(), 1u);
  EXPECT_EQ(Shown_diag_messages()[0].text, "TG Calib Table file NOT FOUND");
  // A table larger than its area: 108, nothing written.
  std::string big = "[1] 1\n[2] 1\n[3] 1\n[4] 1\n[5] 1\n[6] 1\n[7] 1\n[8] 300\n";
  // The 300 pairs take 1200 bytes, more than the whole area even without the header.
  for (int i = 0; i < 300; ++i) big += "1, 2\n";
  Write_host_file(kTgCalibFile, big);
  tg().load(0x1000, std::vector<uint8_t>(1024, 0));
  EXPECT_EQ(Sub(-1), 108);
  EXPECT_EQ(tg().bytes(0x1000, 1024), std::vector<uint8_t>(1024, 0));
  // A failed write: 101 and its line; a failed presence read leaves the word alone.
  Write_host_file(kTgCalibFile, kCalibFile);
  Put_word(82, 0x0040);
  Ext()->tg_write_poll = 1;
  tg().set_write_busy_reads(sim::YarvaneTgMemory::kStuck);
  // Clears the switches, so that -1 really attempts the write that the stuck board makes fail.
  ASSERT_EQ(Set(182, 0), 1);
  EXPECT_EQ(Sub(-1), 101);
  tg().set_write_busy_reads(0);
  EXPECT_NE(Host_file(kTgCalibReportFile).find("***** Error: Writing Calib Table into NVRAM failed\n"),
            std::string::npos);
}

}  // namespace

// The diagnostics of the older controllers: the code shared by every
// object, the argument cells, the scan-memory listings, the NVRAM probe and
// the pre-amplifier EPLD word; the file helpers.
#include "diag/diag_kx133.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "kx133_diag_fixture.h"

namespace {

using DiagKX133 = KX133DiagTest;

TEST_F(DiagKX133, TheSelectedCodeIsSharedAndSelectingClearsTheCells) {
  other = Create_controller_KX133();
  // The selected code is one value for all objects: choosing 30800 through one of them is at once
  // visible through the other, while cells 181 to 185 stay separate.
  ASSERT_EQ(Set(o, 180, 30800), 1);
  EXPECT_EQ(Get(other, 180), 30800);
  for (int32_t p = 181; p <= 185; ++p) EXPECT_EQ(Set(other, p, p * 10), 1);
  for (int32_t p = 181; p <= 185; ++p) EXPECT_EQ(Get(other, p), p * 10);
  // The cells are the object's own.
  EXPECT_EQ(Get(o, 183), 0);
  // Selecting the code that is already active still counts as a selection, so the five cells just
  // filled with 1810 to 1850 go back to 0.
  EXPECT_EQ(Set(other, 180, 30800), 1);
  for (int32_t p = 181; p <= 185; ++p) EXPECT_EQ(Get(other, p), 0);
}

TEST_F(DiagKX133, CodesWithoutHandlerLeaveTheValueCell) {
  for (int32_t code : {0, 35, 20825, 12345}) {
    SCOPED_TRACE(code);
    Set(o, 180, code);
    EXPECT_EQ(Set(o, 183, 7), 1);
    // The -99 handed in comes back untouched, so a caller must preset its value before reading
    // under such a code.
    EXPECT_EQ(Get(o, 183, -99), -99);
  }
  // Parameters outside 180 to 185 are not the dispatcher's.
  Set(o, 180, 2);
  EXPECT_EQ(Set(o, 186, 1), 1);
  EXPECT_EQ(Get(o, 179, -5), -5);
}

TEST_F(DiagKX133, TheTableCodeIgnores181OnControllersOtherThanTheNelto) {
  Set(o, 180, 1);
  // The write to 181 leaves that cell at 0, while 182 keeps its 4.
  Set(o, 181, -1);
  Set(o, 182, 4);
  EXPECT_EQ(Get(o, 181), 0);
  EXPECT_EQ(Get(o, 182), 4);
  EXPECT_EQ(Get(o, 185), 0);
}

TEST_F(DiagKX133, ScanDumpCodeListsTheMemoryAndTheBlock) {
  // Each byte holds the low part of its own address, so a listed value shows where it was read;
  // address 0x0400 gives 00.
  for (size_t i = 0; i < ctl.scan_memory.size(); ++i) ctl.scan_memory[i] = static_cast<uint8_t>(i);
  Set(o, 180, 2);
  EXPECT_EQ(Set(o, 181, 1), 1);
  EXPECT_TRUE(std::filesystem::exists(folder_ / "ScanCode.lst"));
  // A line is a 12-character prefix, 32 values of three characters and the line end: 109 bytes,
  // 111616 for 1024 lines.
  EXPECT_EQ(std::filesystem::file_size(folder_ / "ScanCode.lst"), 1024u * (13 + 32 * 3));
  // The block listing starts at 0x0400 for 0x0456: the low byte of the value is dropped.
  EXPECT_EQ(Set(o, 182, 0x0456), 1);
  std::ifstream in(folder_ / "DumpSCC.lst");
  std::string first, second;
  std::getline(in, first);
  std::getline(in, second);
  EXPECT_EQ(first, "");
  EXPECT_EQ(second.substr(0, 12), "0400:    0; ");
  EXPECT_EQ(second.substr(12, 9), " 00 01 02");
  // The two listing values are not kept; the others are.
  Set(o, 184, 9);
  EXPECT_EQ(Get(o, 181), 0);
  EXPECT_EQ(Get(o, 182), 0);
  EXPECT_EQ(Get(o, 184), 9);
}

TEST_F(DiagKX133, NvramCodeReadsALocationAsAProbe) {
  Set(o, 180, 50);
  // Counted after the selection, so the growth below comes from the write to 181 itself.
  const size_t before = ctl.transfers.size();
  EXPECT_EQ(Set(o, 181, 4), 1);  // page 1007
  EXPECT_GT(ctl.transfers.size(), before);
  EXPECT_EQ(ctl.transfers.back().select, 74u);
  EXPECT_EQ(Get(o, 181), 4);
}

TEST_F(DiagKX133, PreampEpldWordOnlyWhenAsked) {
  Set(o, 180, 2001);
  Set(o, 182, 0x1234);
  // With 181 still 0, the write to 185 sends no word.
  Set(o, 185, 1);
  EXPECT_EQ(Get(o, 185), 0);
  EXPECT_TRUE(ctl.three_wire_words.empty());
  Set(o, 181, 1);
  Set(o, 185, 1);
  EXPECT_EQ(Get(o, 185), 0);
  ASSERT_EQ(ctl.three_wire_words.size(), 1u);
  // The word's data is the 0x1234 left in 182 by the earlier write; it survives the first attempt.
  EXPECT_EQ(ctl.three_wire_words[0], (sim::Kx133Controller::ThreeWireWord{74, 12, 16, 0x1234}));
  // Without a port the write fails with 701.
  other = Create_controller_KX133();
  // No selection is needed here, as code 2001 is still the shared one.
  Set(other, 181, 1);
  Set(other, 185, 1);
  EXPECT_EQ(Get(other, 185), kDiagErrorPreampWrite);
}

TEST_F(DiagKX133, PreampLogNeedsAMarkerFileWhoseValueIsNotZero) {
  Log_preamp_change_KX133(0x12, 1, 3);
  EXPECT_FALSE(std::filesystem::exists(folder_ / "@@KX133PreAmp.txt"));
  std::ofstream(folder_ / "KX133_DumpPreAmp.txt") << "0\n";
  Log_preamp_change_KX133(0x12, 1, 3);
  EXPECT_FALSE(std::filesystem::exists(folder_ / "@@KX133PreAmp.txt"));
  // This replaces the 0 in the marker file; 2 shows that values other than 1 also switch the log
  // on.
  std::ofstream(folder_ / "KX133_DumpPreAmp.txt") << "2\n";
  Log_preamp_change_KX133(0x12, 1, 3);
  Log_preamp_change_KX133(0xABCD, 2, 1);
  std::ifstream in(folder_ / "@@KX133PreAmp.txt");
  std::string a, b, c;
  std::getline(in, a);
  std::getline(in, b);
  // Just two lines: the calls made before the marker was non-zero left nothing behind, and the
  // second logged call appended to the first.
  EXPECT_FALSE(std::getline(in, c));
  ASSERT_GE(a.size(), 24u);
  // The first 23 characters vary from run to run and are skipped: 19, the dot checked below, and
  // three more.
  EXPECT_EQ(a.substr(23), ": 0x00000012 : AmpMode=LN  HorzDir=SPT");
  EXPECT_EQ(b.substr(23), ": 0x0000ABCD : AmpMode=HC  HorzDir=NML");
  EXPECT_EQ(a[19], '.');
}

TEST_F(DiagKX133, TextLinesSkipCommentsAndEmptyLines) {
  std::ofstream(folder_ / "lines.txt") << "; a comment\n\n   \nfirst line\r\n  ; indented comment\nsecond\n"
                                       << std::string(300, 'x') << "\nthird";
  FILE* f = Open_app_file("LINES.TXT", "r");  // matched without regard to case
  ASSERT_NE(f, nullptr);
  char buffer[kTextLineBytes];
  ASSERT_NE(Read_text_line(buffer, f), nullptr);
  EXPECT_STREQ(buffer, "first line");
  ASSERT_NE(Read_text_line(buffer, f), nullptr);
  EXPECT_STREQ(buffer, "second");
  ASSERT_NE(Read_text_line(buffer, f), nullptr);
  EXPECT_EQ(std::string(buffer), std::string(254, 'x')) << "cut, and its rest is no line of its own";
  ASSERT_NE(Read_text_line(buffer, f), nullptr);
  // The last line counts even without a line end, and the 46 characters cut from the long line are
  // gone.
  EXPECT_STREQ(buffer, "third");
  EXPECT_EQ(Read_text_line(buffer, f), nullptr);
  std::fclose(f);
  EXPECT_EQ(Open_app_file("missing.txt", "r"), nullptr);
  EXPECT_EQ(Read_text_line(buffer, nullptr), nullptr);
}

}  // namespace

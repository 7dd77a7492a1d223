// The table text files: the readers' images and result codes from small
// fixtures, and dumps that read back to the same image.
#include "heads/nvram_text.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "host_folder.h"

namespace {

using Words = std::vector<uint16_t>;

// Builds the four header lines the gains reader expects. The platform may be a type's own number
// (29, 30, 32) or its older code: the tests take 12 for 29, 13 for 30 and 15 for 32. The image
// holds the type, so header(15) and header(32) both give 32 as its third word.
std::string header(int platform, int ccd = 7) {
  return "; a gains file\n***** Major Version   :  1\n***** Minor Version   :  0\n***** Common Platform :  " +
         std::to_string(platform) + "  ;  name\n***** Target CCD      :  " + std::to_string(ccd) + "\n";
}

// A four-group table of type 32 (common platform 15); the 16-item entry of
// group 4 stands on two lines.
const char* kGroups =
    "$$$$$$$$$$$$$$$\n"
    "[ Group  1 ]    2,    3\n"
    "[ Group  2 ]    1,    2\n"
    "[ Group  3 ]    1,    1\n"
    "[ Group  4 ]    1,   16\n"
    "###############\n"
    "[ Entry  0 ] 0001, 0002, 0003\n"
    "[ Entry  1 ] 0004, 0005, 0006   // a comment\n"
    "%%%%%%%%%%%%%%%\n"
    "\t[ Entry  0 ] 00aa, 00BB\n"
    "&&&&&&&&&&&&&&&\n"
    "[ Entry  0 ] 1234\n"
    "@@@@@@@@@@@@@@@\n"
    "[ Entry  0 ] 0001, 0002, 0003, 0004, 0005, 0006, 0007, 0008,\n"
    "             0009, 000A, 000B, 000C, 000D, 000E, 000F, 0010\n";

// 37 words in all: major, minor, type and CCD, then an entries/items pair for each of the four
// groups, then the values in file order. Group 1 gives 2 x 3 = 6 values, group 2 gives 2, group 3
// gives 1 and group 4 gives 16: 4 + 8 + 25 = 37.
const Words kImage32 = {1, 0, 32, 7, 2, 3, 1, 2, 1, 1, 1, 16,  //
                        1, 2, 3, 4, 5, 6, 0xAA, 0xBB, 0x1234,   //
                        1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};

// Changes the first match only, so the pattern must be long enough to pick out the right row. A
// missing pattern is a test failure and the text comes back unchanged; otherwise a typo in a case
// would quietly test the good file.
std::string replace(std::string s, const std::string& from, const std::string& to) {
  const size_t at = s.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) s.replace(at, from.size(), to);
  return s;
}

// Reads a gains file twice (count, then image), as the callers do.
int32_t read_godac(int32_t type, Words* image, int32_t* major = nullptr, int32_t* minor = nullptr, int32_t ccd = 7) {
  int32_t count = -1;
  // A null image asks for the word count alone. The same variable then goes into the second call,
  // where it tells the reader how many words the image has room for.
  int32_t r = Read_GODACTableFromFile(type, ccd, "gains.txt", nullptr, major, minor, &count);
  if (r != kTableOk) return r;
  // The 0xEEEE fill makes a word the reader left unwritten show up in the comparison with the
  // expected image.
  image->assign(static_cast<size_t>(count), 0xEEEE);
  return Read_GODACTableFromFile(type, ccd, "gains.txt", image->data(), major, minor, &count);
}

// GoogleTest builds a new fixture object for each test, so the host folder member is constructed
// anew too and one test does not rely on another's files.
class TableFiles : public ::testing::Test {
 protected:
  Host_folder host;
};

TEST_F(TableFiles, GainsFileGivesItsImageWithAnEntryOverTwoLines) {
  host.write("GAINS.TXT", header(15) + kGroups);  // found without regard to case
  Words image;
  int32_t major = -1, minor = -1;
  ASSERT_EQ(read_godac(32, &image, &major, &minor), kTableOk);
  EXPECT_EQ(image, kImage32);
  EXPECT_EQ(major, 1);
  EXPECT_EQ(minor, 0);
  // The reader logs the name as the caller gave it, in lower case, although the file was written
  // in upper case.
  const std::string log = host.read(kGodacLogFile);
  EXPECT_NE(log.find(" SRC File: gains.txt"), std::string::npos);
  EXPECT_NE(log.find("  Step  3: Loading DAC Tables\n   Status: PASS"), std::string::npos);
}

// The header names platform 32 directly here, while the test above uses 15; both must give the
// same image.
TEST_F(TableFiles, CrLfAndLfReadAlike) {
  std::string text = header(32) + kGroups;
  std::string crlf;
  // Both arms have to be std::string: a plain char and a two-character literal have no common type
  // for the conditional.
  for (char c : text) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  host.write("gains.txt", crlf);
  Words image;
  ASSERT_EQ(read_godac(32, &image), kTableOk);
  EXPECT_EQ(image, kImage32);
}

TEST_F(TableFiles, OverlongLinesAreCutNeverOverrun) {
  // A comment of 300 characters and a data row whose tail passes the limit:
  // the rest of each line is passed over.
  const std::string long_comment = "; " + std::string(300, 'x') + " 0001, 0002\n";
  // The row proper is 29 characters, so after 260 blanks the ", 0009" starts beyond column 289.
  // Were that tail read, as part of this row or as a line of its own, group 1 would no longer
  // match its declared two entries of three items. The tail of the long comment is made to look
  // like a data row for the same reason.
  std::string row = "[ Entry  0 ] 0001, 0002, 0003" + std::string(260, ' ') + ", 0009\n";
  std::string text = header(15) + long_comment + kGroups;
  // The line break in the pattern matters: group 4 also starts with 0001, 0002, 0003, but goes on
  // with a comma.
  text = replace(text, "[ Entry  0 ] 0001, 0002, 0003\n", row);
  host.write("gains.txt", text);
  Words image;
  ASSERT_EQ(read_godac(32, &image), kTableOk);
  EXPECT_EQ(image, kImage32);
}

TEST_F(TableFiles, GainsFileResultCodes) {
  struct Case {
    const char* what;
    // The text is built by a call inside the loop, so that a pattern replace() cannot find is
    // reported under the trace of its own case. The lambdas hold references to good and five,
    // which outlive the loop.
    std::function<std::string()> text;
    int32_t type;
    int32_t code;
  };
  const std::string good = header(15) + kGroups;
  // Five groups need a fifth size row and a fifth section, which opens with a row of '<'. Type 30
  // takes this form; types 29 and 32 take four groups.
  const std::string five = header(30) + replace(kGroups, "[ Group  4 ]    1,   16\n",
                                                "[ Group  4 ]    1,   16\n[ Group  5 ] 1, 2\n") +
                           "<<<<<<\n[ Entry  0 ] 0001, 0002\n";
  // Two families of codes carry the group number. -50 - g means group g has the wrong number of
  // entries: a third entry in group 1 gives -51, and a file that ends before group 4 gives -54.
  // -60 - g means an entry of group g has bad or too few values: 8 of 16 items in group 4 gives
  // -64, and 10000 hexadecimal, one past 16 bits, gives -63 in group 3.
  const Case cases[] = {
      {"platform 12 for type 29", [&] { return header(12) + kGroups; }, 29, kTableOk},
      {"type 29 itself", [&] { return header(29) + kGroups; }, 29, kTableOk},
      {"five groups of type 30", [&] { return five; }, 30, kTableOk},
      {"platform 13 for type 29", [&] { return header(13) + kGroups; }, 29, kTableMismatchSystem},
      {"platform 20", [&] { return header(20) + kGroups; }, 29, kTableUnknownSystem},
      {"three header lines", [&] { return replace(good, "***** Target CCD      :  7\n", ""); }, 32,
       kTableEntryCount},
      {"three size rows", [&] { return replace(good, "[ Group  4 ]    1,   16\n", ""); }, 32, kTableSizeRows},
      {"size row without ]", [&] { return replace(good, "[ Group  2 ]", "[ Group  2  "); }, 32, kTableBracket},
      {"total too large", [&] { return replace(good, "[ Group  1 ]    2,    3", "[ Group  1 ] 60000, 7"); }, 32,
       kTableSizeRows},
      {"% after one entry of group 1", [&] { return replace(good, "[ Entry  1 ] 0004, 0005, 0006", ""); }, 32, -51},
      {"& before %", [&] { return replace(good, "%%%%%%%%%%%%%%%\n", "&&&\n"); }, 32, kTableOutOfOrder},
      {"an extra entry in group 1",
       [&] { return replace(good, "%%%%%%%%%%%%%%%\n", "[ Entry 2 ] 0007, 0008, 0009\n%%%\n"); }, 32, -51},
      {"an extra entry in group 5", [&] { return five + "[ Entry 1 ] 0003, 0004\n"; }, 30, -55},
      {"group 4 short at the end", [&] { return replace(good, "0009, 000A, 000B, 000C, 000D, 000E, 000F, 0010", ""); },
       32, -64},
      {"group 4 missing at the end", [&] { return good.substr(0, good.find("@@@")); }, 32, -54},
      {"a bad value in group 2", [&] { return replace(good, "00aa, 00BB", "00aa, Q0BB"); }, 32, -62},
      {"a value of 0x10000 in group 3", [&] { return replace(good, "[ Entry  0 ] 1234", "[ Entry  0 ] 10000"); }, 32,
       -63},
      {"an entry without ]", [&] { return replace(good, "[ Entry  0 ] 1234", "[ Entry  0   1234"); }, 32,
       kTableBracket},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    host.write("gains.txt", c.text());
    Words image;
    EXPECT_EQ(read_godac(c.type, &image), c.code);
  }
  // The file of the last case must go first, or the reader would find that one and not report a
  // missing file.
  host.remove("gains.txt");
  int32_t count = 0;
  EXPECT_EQ(Read_godac_table(32, 0, "gains.txt", nullptr, &count), kTableNotFound);
  EXPECT_NE(host.read(kGodacLogFile).find("FAILED--Source File NOT FOUND"), std::string::npos);
}

TEST_F(TableFiles, GainsLogNamesTheFailedEntry) {
  // Group 2 declares two items an entry and now has one, hence -62; the number in brackets in the
  // log is the count of items found.
  host.write("gains.txt", replace(header(15) + kGroups, "00aa, 00BB", "00aa"));
  Words image;
  EXPECT_EQ(read_godac(32, &image), -62);
  EXPECT_NE(host.read(kGodacLogFile).find("FAILED--Group 2: Unexpected num of items in the entry(1)"),
            std::string::npos);
}

// The comment line between the entries must not count as a value: three values are declared and
// three are read.
const char* kDefaults =
    "***** Major Version : 2\n***** Minor Version : 1\n***** Common Platform : 32\n***** Target CCD : 5\n"
    "$$$$$$\n***** Number of defaults : 3\n[ 0 ] 00ff\n; skipped\n[ 1 ] abcd\n[ 2 ] 0010\n";

// A point takes two values and a column or row three, so the counts 2, 1 and 1 call for 2 x 2 + 3
// + 3 = 10 values.
const char* kDefects =
    "***** Major Version : 1\n***** Minor Version : 2\n***** Common Platform : 15\n***** Target CCD : 9\n"
    "$$$$$$\n***** POINT Defects   :      2\n***** COLUMM defects  :      1\n***** ROW defects     :      1\n"
    "     10,     20\n     30,     40\n      1,      2,      3\n      4,      5,      6\n";

// The first number of a row is decimal and the rest are hexadecimal: "10, 0A, 0B" gives 10, 0xA,
// 0xB. A nonzero extra_line adds a third row to group 3, which declares two; the caller either
// expects that to fail or raises the size row to match.
std::string rfm(int extra_line) {
  std::string s =
      "***** Major Version : 1\n***** Minor Version : 0\n***** Common Platform : 12\n***** Target CCD : 3\n"
      "$\n[1] 2, 3\n[2] 1, 2\n[3] 2, 1\n#\n10, 0A, 0B\n11, 0c, 0D\n%\n5, FF\n&\n7\n8\n";
  if (extra_line) s += "9\n";
  return s;
}

// Item 8 is the number of points, and the points stand between it and item 9. The count is a
// separate argument so that a case can declare more points than it supplies.
std::string tg_calib(const std::string& points, int count = 3) {
  return "[1] 1\n[2] 100\n[3] 200\n[4] 3\n[5] 4\n[6] 5\n[7] 6\n[8] " + std::to_string(count) + "\n" + points +
         "[9] 77\n";
}

// Items 3 and 4 are the lengths of the two lists that follow, here two rows and then one, with
// four values a row.
std::string tg_option(const std::string& rows) { return "[1] 1\n[2] 2\n[3] 2\n[4] 1\n" + rows; }

// Calls a reader twice, as the callers do: count, then image.
using Reader = std::function<int32_t(uint16_t*, int32_t*)>;
// Returns the code of whichever pass fails first, so a result-code case does not depend on which
// pass finds the fault. The image stays as it was when the counting pass fails.
int32_t read_twice(const Reader& reader, Words* image) {
  int32_t count = -1;
  int32_t r = reader(nullptr, &count);
  if (r != kTableOk) return r;
  image->assign(static_cast<size_t>(count), 0xEEEE);
  return reader(image->data(), &count);
}

TEST_F(TableFiles, OtherReadersGiveTheirImages) {
  struct Case {
    const char* file;
    std::string text;
    Reader reader;
    Words image;
  };
  // Values of 32 bits take two words, low word first: the defect count 2 is {2, 0}, and in the
  // wide calibration -5 is {0xFFFB, 0xFFFF} and 32768 is {0x8000, 0}. With three points the narrow
  // calibration image has 8 + 6 + 1 = 15 words and the wide one 8 + 12 + 1 = 21; its first word,
  // 0xFFFF, is the kind 1 negated. The two 0x5A5A words of the defect map have no line in the
  // text.
  const Case cases[] = {
      {"dflt.txt", kDefaults, [](uint16_t* i, int32_t* n) { return Read_defaults_table_file(32, 5, "dflt.txt", i, n); },
       {2, 1, 32, 5, 3, 0xFF, 0xABCD, 0x10}},
      {"defects.txt", kDefects,
       [](uint16_t* i, int32_t* n) { return Read_defect_map_file(32, 9, "defects.txt", i, n); },
       {1, 2, 32, 9, 0x5A5A, 0x5A5A, 2, 0, 1, 0, 1, 0, 10, 20, 30, 40, 1, 2, 3, 4, 5, 6}},
      {kRfmFile, rfm(0), [](uint16_t* i, int32_t* n) { return Read_rfm_table_file(3, i, n); },
       {1, 0, 29, 3, 2, 3, 1, 2, 2, 1, 10, 0xA, 0xB, 11, 0xC, 0xD, 5, 0xFF, 7, 8}},
      {"calib.txt", tg_calib("-5, 10\n0, 20\n32767, 30\n"),
       [](uint16_t* i, int32_t* n) { return Read_tg_calib_table_file("calib.txt", nullptr, i, n); },
       {1, 100, 200, 3, 4, 5, 6, 3, 0xFFFB, 10, 0, 20, 32767, 30, 77}},
      // 32768 does not fit 15 bits: the points are read again as 32-bit
      // values and the kind is negated.
      {"calib.txt", tg_calib("-5, 10\n0, 20\n32768, 30\n"),
       [](uint16_t* i, int32_t* n) { return Read_tg_calib_table_file("calib.txt", nullptr, i, n); },
       {0xFFFF, 100, 200, 3, 4, 5, 6, 3, 0xFFFB, 0xFFFF, 10, 0, 0, 0, 20, 0, 0x8000, 0, 30, 0, 77}},
      {"option.txt", tg_option("10, 1, 0, 0\n5, 2, 0, 0\n7, 7, 7, 7\n"),
       [](uint16_t* i, int32_t* n) { return Read_tg_option_calib_table_file("option.txt", i, n); },
       {1, 2, 2, 1, 10, 1, 0, 0, 5, 2, 0, 0, 7, 7, 7, 7}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    host.write(c.file, c.text);
    Words image;
    ASSERT_EQ(read_twice(c.reader, &image), kTableOk);
    EXPECT_EQ(image, c.image);
  }
}

TEST_F(TableFiles, OtherReadersResultCodes) {
  struct Case {
    const char* what;
    const char* file;
    std::string text;
    Reader reader;
    int32_t code;
  };
  auto defaults = [](uint16_t* i, int32_t* n) { return Read_defaults_table_file(32, 0, "f.txt", i, n); };
  auto defects = [](uint16_t* i, int32_t* n) { return Read_defect_map_file(32, 0, "f.txt", i, n); };
  auto rfm_reader = [](uint16_t* i, int32_t* n) { return Read_rfm_table_file(3, i, n); };
  auto calib = [](uint16_t* i, int32_t* n) { return Read_tg_calib_table_file("f.txt", nullptr, i, n); };
  auto option = [](uint16_t* i, int32_t* n) { return Read_tg_option_calib_table_file("f.txt", i, n); };
  const std::string d = kDefaults;
  // The order checks are strict: equal neighbours fail in the calibration points (1, 1) and in
  // option list 1 (5, 5). The last case writes another file name than its reader opens, so f.txt
  // must be absent by then.
  const Case cases[] = {
      {"defaults without the count line", "f.txt", replace(d, "***** Number of defaults : 3\n", ""), defaults,
       kTableEntryCount},
      {"defaults short of values", "f.txt", replace(d, "[ 2 ] 0010\n", ""), defaults, kTableDefaultsShort},
      {"defaults value without ]", "f.txt", replace(d, "[ 1 ] abcd", "[ 1 abcd"), defaults, kTableBracket},
      {"defaults of another platform", "f.txt", replace(d, "Platform : 32", "Platform : 30"), defaults,
       kTableMismatchSystem},
      {"defect map with two count lines", "f.txt", replace(kDefects, "***** ROW defects     :      1\n", ""), defects,
       kTableEntryCount},
      {"defect map short of rows", "f.txt", replace(kDefects, "      4,      5,      6\n", ""), defects,
       kTableEntryCount},
      {"rfm with an extra entry in group 3", kRfmFile, rfm(1), rfm_reader, -53},
      {"rfm with a bad hexadecimal value", kRfmFile, replace(rfm(0), "0A, 0B", "0A, X"), rfm_reader, -61},
      {"calibration without points", "f.txt", tg_calib("", 0), calib, kTableNoCalibPoints},
      {"calibration short of points", "f.txt", tg_calib("1, 1\n2, 2\n3, 3\n", 4), calib, kTableCalibEntry},
      {"calibration not increasing", "f.txt", tg_calib("1, 1\n1, 2\n3, 3\n"), calib, kTableCalibEntry},
      {"measured not increasing", "f.txt", tg_calib("1, 5\n2, 2\n3, 3\n"), calib, kTableCalibEntry},
      {"option list 2 short", "f.txt", tg_option("10, 1, 0, 0\n5, 2, 0, 0\n"), option, kTableCalibEntry},
      {"option list 1 not decreasing", "f.txt", tg_option("5, 1, 0, 0\n5, 2, 0, 0\n7, 7, 7, 7\n"), option,
       kTableCalibEntry},
      {"option with a value too many", "f.txt", tg_option("10, 1, 0, 0\n5, 2, 0, 0\n7, 7, 7, 7\n[5] 1\n"), option,
       kTableCalibEntry},
      {"missing file", "other.txt", "", defaults, kTableNotFound},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    host.write(c.file, c.text);
    Words image;
    EXPECT_EQ(read_twice(c.reader, &image), c.code);
    // Without this the f.txt of an earlier case would still be there for the "missing file" case,
    // which would then report that file's result.
    host.remove(c.file);
  }
}

// The image of the second pass has the room the counting pass gave: a file
// that has grown in between is refused and nothing lands past that room.
TEST_F(TableFiles, AFileThatGrewAfterTheCountingPassIsRefused) {
  struct Case {
    const char* what;
    const char* file;
    std::string before, after;
    Reader reader;
  };
  // CCD 0 is accepted although the file names CCD 5, so the counting pass below succeeds.
  auto defaults = [](uint16_t* i, int32_t* n) { return Read_defaults_table_file(32, 0, "f.txt", i, n); };
  auto defects = [](uint16_t* i, int32_t* n) { return Read_defect_map_file(32, 0, "f.txt", i, n); };
  auto rfm_reader = [](uint16_t* i, int32_t* n) { return Read_rfm_table_file(3, i, n); };
  auto calib = [](uint16_t* i, int32_t* n) { return Read_tg_calib_table_file("f.txt", nullptr, i, n); };
  auto option = [](uint16_t* i, int32_t* n) { return Read_tg_option_calib_table_file("f.txt", i, n); };
  auto gains_reader = [](uint16_t* i, int32_t* n) { return Read_godac_table(32, 7, "f.txt", i, n); };
  const std::string gains = header(15) + kGroups;
  const std::string option_rows = "10, 1, 0, 0\n5, 2, 0, 0\n7, 7, 7, 7\n";
  // Each grown file agrees with itself: counts or size rows are raised along with the added rows,
  // and the order checks still hold (10, 5, 3 in the option list). The lack of room is thus the
  // one reason left for refusing it.
  const Case cases[] = {
      {"defaults", "f.txt", kDefaults,
       replace(kDefaults, "defaults : 3", "defaults : 5") + "[ 3 ] 0001\n[ 4 ] 0002\n", defaults},
      {"defect map", "f.txt", kDefects,
       replace(replace(kDefects, "POINT Defects   :      2", "POINT Defects   :      4"), "     30,     40\n",
               "     30,     40\n     50,     60\n     70,     80\n"),
       defects},
      {"rfm", kRfmFile, rfm(0), replace(rfm(1), "[3] 2, 1", "[3] 3, 1"), rfm_reader},
      {"calibration", "f.txt", tg_calib("1, 1\n2, 2\n3, 3\n"),
       tg_calib("1, 1\n2, 2\n3, 3\n4, 4\n5, 5\n6, 6\n", 6), calib},
      {"option calibration", "f.txt", tg_option(option_rows),
       replace(tg_option("10, 1, 0, 0\n5, 2, 0, 0\n3, 3, 0, 0\n7, 7, 7, 7\n"), "[3] 2", "[3] 3"), option},
      {"gains and offsets", "f.txt", gains,
       replace(replace(gains, "[ Group  1 ]    2,    3", "[ Group  1 ]    3,    3"),
               "[ Entry  1 ] 0004, 0005, 0006   // a comment\n",
               "[ Entry  1 ] 0004, 0005, 0006\n[ Entry  2 ] 0007, 0008, 0009\n"),
       gains_reader},
  };

  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    host.write(c.file, c.before);
    int32_t count = -1;
    ASSERT_EQ(c.reader(nullptr, &count), kTableOk);
    ASSERT_GT(count, 0);
    // Eight words beyond the counted size act as a guard zone, so a write past the room shows up
    // in the comparison below and stays inside the vector.
    std::vector<uint16_t> image(static_cast<size_t>(count) + 8, 0xEEEE);
    host.write(c.file, c.after);
    // The reader gets a copy of the count, as it may write to this argument; count itself must
    // stay fixed to mark where the guard zone begins.
    int32_t room = count;
    EXPECT_EQ(c.reader(image.data(), &room), kTableSizeRows);
    EXPECT_EQ(std::vector<uint16_t>(image.begin() + count, image.end()), std::vector<uint16_t>(8, 0xEEEE));
    host.remove(c.file);
  }
}

TEST_F(TableFiles, CalibrationLogShowsTheVerification) {
  host.write("f.txt", tg_calib("1, 5\n2, 2\n3, 3\n"));
  FILE* log = Open_table_file("calib.log", "w");
  ASSERT_NE(log, nullptr);
  // One pass is enough here: three points need 15 words, well within the 32 given as room.
  uint16_t image[32];
  int32_t room = 32;
  // The second values run 5, 2, 3. The first pair already fails, and the log names the earlier
  // entry of the pair, entry 0.
  EXPECT_EQ(Read_tg_calib_table_file("f.txt", log, image, &room), kTableCalibEntry);
  // The test opened the log and closes it; closing also flushes the buffered text before the file
  // is read back.
  std::fclose(log);
  const std::string text = host.read("calib.log");
  EXPECT_NE(text.find("Read(#008): 3\n"), std::string::npos);
  EXPECT_NE(text.find("Read Calib Table: #of Calib Points=3"), std::string::npos);
  EXPECT_NE(text.find("FAILED the verification test at the entry 0"), std::string::npos);
}

// Signed mode stops at 32767 but takes -40000 and keeps its low 16 bits, 0x63C0. Decimal and
// hexadecimal stop at 65535. A minus sign in decimal mode, or fewer values than asked for, is a
// count error. The twenty-digit number is too big even for 64 bits and must still be reported as
// too large, not wrapped to a small value.
TEST(ValueRows, ModesAndRanges) {
  struct Case {
    const char* text;
    int32_t mode;
    int32_t n;
    int32_t code;
    Words values;
  };
  const Case cases[] = {
      {"-5, 32767", kRowSigned, 2, kTableOk, {0xFFFB, 0x7FFF}},
      {"32768", kRowSigned, 1, kTableOverShort, {}},
      {"-40000", kRowSigned, 1, kTableOk, {static_cast<uint16_t>(-40000)}},
      {"65535, 0", kRowDecimal, 2, kTableOk, {0xFFFF, 0}},
      {"65536", kRowDecimal, 1, kTableOverUshort, {}},
      {"ffff,1", kRowHex, 2, kTableOk, {0xFFFF, 1}},
      {"10000", kRowHex, 1, kTableOverUshort, {}},
      {"-1", kRowDecimal, 1, kTableEntryCount, {}},
      {"1, 2", kRowDecimal, 3, kTableEntryCount, {}},
      {"99999999999999999999", kRowDecimal, 1, kTableOverUshort, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Words v(static_cast<size_t>(c.n));
    EXPECT_EQ(Parse_row_values(nullptr, c.text, v.data(), c.n, c.mode), c.code);
    // The values are compared on success only; the failing cases leave their expected list empty.
    if (c.code == kTableOk) {
      EXPECT_EQ(v, c.values);
    }
  }
}

TEST_F(TableFiles, GainsDumpReadsBackToTheSameImage) {
  // Type 32 from the fixture, a type-30 table of five groups, and one entry
  // of 120 items (ten values a line and count lines).
  Words big = {3, 1, 28, 2, 1, 120, 1, 1, 1, 1, 1, 1};
  // The largest value is 119 x 515 = 61285, so nothing wraps and all 120 values differ; a lost or
  // swapped value cannot go unnoticed.
  for (int i = 0; i < 120; ++i) big.push_back(static_cast<uint16_t>(i * 515));
  big.insert(big.end(), {0x11, 0x22, 0x33});
  // Five size pairs make the head 14 words long. The values end with 0xFFFF, 0x8000 and 0x0101 to
  // try the top of the range and the sign bit.
  Words five = {1, 2, 30, 4, 1, 2, 1, 1, 1, 1, 1, 1, 1, 8, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 0xFFFF, 0x8000, 0x0101};
  for (const Words& image : {kImage32, big, five}) {
    SCOPED_TRACE(image[2]);
    // The size is in bytes, hence twice the word count. The last two numbers appear in the dump as
    // "Version 2.5".
    ASSERT_EQ(Dump_gains_offsets_table("dump.txt", "a title", image.data(), static_cast<int32_t>(image.size() * 2), 2, 5),
              1);
    host.write("gains.txt", host.read("dump.txt"));
    Words back;
    // Type and CCD come from the image itself, so the header lines of the dump must satisfy the
    // reader's own checks.
    ASSERT_EQ(read_godac(image[2], &back, nullptr, nullptr, image[3]), kTableOk) << host.read("dump.txt");
    EXPECT_EQ(back, image);
  }
  // Each pass reuses dump.txt, so this is the dump of the last image, the type-30 one. The
  // platform line checked below depends on that order: type 30 is written as 13.
  const std::string text = host.read("dump.txt");
  EXPECT_NE(text.find("; GainsOffsets based on Intrapixel.dat Version 2.5\n"), std::string::npos);
  EXPECT_NE(text.find("***** Common Platform :     13  ;  Karvok\n"), std::string::npos);
  EXPECT_NE(text.find(";FileName: dump.txt\n"), std::string::npos);
  EXPECT_NE(text.find("; Group 2:  En-PBC Dis-PBC  Normalize"), std::string::npos);
}

TEST_F(TableFiles, GainsDumpOfAWrongSizeSaysSo) {
  // The image is 74 bytes and the call says 72. The dump returns 0 and puts the message in the
  // dump itself; with a null file name that is the default dump file.
  EXPECT_EQ(Dump_gains_offsets_table(nullptr, nullptr, kImage32.data(), static_cast<int32_t>(kImage32.size() * 2 - 2),
                                     1, 0),
            0);
  EXPECT_NE(host.read(kNvramDumpFile).find("***** A CALCULATED SIZE DOES NOT MATCH TO THE ANTICIPATED SIZE\n"),
            std::string::npos);
}

TEST_F(TableFiles, DefectMapDumpReadsBack) {
  const Words image = {1, 2, 32, 9, 0x5A5A, 0x5A5A, 2, 0, 1, 0, 1, 0, 10, 20, 30, 40, 1, 2, 3, 4, 5, 6};
  // No size is passed, so the length has to come from the counts in the image: 12 words of head, 4
  // for the two points and 3 each for the column and the row, 22 in all.
  ASSERT_EQ(Dump_defect_map(nullptr, "defects", image.data()), 1);
  host.write("defects.txt", host.read(kNvramDumpFile));
  Words back;
  ASSERT_EQ(read_twice([](uint16_t* i, int32_t* n) { return Read_defect_map_file(32, 9, "defects.txt", i, n); }, &back),
            kTableOk);
  EXPECT_EQ(back, image);
}

}  // namespace

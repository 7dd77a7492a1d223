// "@@NumberTables.txt": the table writers' layout (commas, line breaks after
// every tenth and hundredth entry), the entry formats and functions, the
// table shaped by the report words through code 30888, the fixed gain and
// offset set, and every anchor of the sample profile.
#include <algorithm>
#include <numeric>
#include <sstream>

#include "reports_fixture.h"

namespace {

// Runs the table writers in two ways. Table calls one writer directly with a request, while
// Tables_by_parameters goes through the parameter cells of code 30888 and reads the report file.
// The tests compare either the whole text, which pins the layout, or the result of Entries, which
// pins values alone.
class NumberTablesTest : public ReportsTest {
 protected:
  // The writer is a template parameter, so any callable taking a FILE* and a request fits. Mode
  // "w" empties the file, so a second call in the same test sees only its own table.
  template <typename Fn>
  std::string Table(Fn write, Number_table_request r) {
    FILE* f = Open_app_file("table.txt", "w");
    write(f, r);
    // Closing flushes the buffered text, so it has to come before the file is read back.
    std::fclose(f);
    return Host_file("table.txt");
  }
  // The entries of a table text.
  static std::vector<std::string> Entries(const std::string& text) {
    // Commas become blanks and the stream then splits on white space, so row breaks and blank
    // lines vanish: "  000A, 000B\n\n" gives 000A and 000B.
    std::string s = text;
    std::replace(s.begin(), s.end(), ',', ' ');
    std::istringstream in(s);
    std::vector<std::string> v;
    for (std::string e; in >> e;) v.push_back(e);
    return v;
  }
  // Report words 1 to 4 and cells 183, 184 through code 30888, then -12.
  std::string Tables_by_parameters(std::vector<int32_t> words, int32_t start, int32_t step) {
    // The code is selected first because the meaning of cells 181 to 185 depends on it. Cell 181
    // then picks a report word and 182 sets it. The words are, in order, entry count, table kind,
    // decimal switch and 32-bit switch; the vector must hold all four.
    Set(180, 30888);
    for (int32_t n = 1; n <= 4; ++n) {
      Set(181, n);
      Set(182, words[static_cast<size_t>(n - 1)]);
    }
    Set(183, start);
    Set(184, step);
    // Without the removal, a run that writes nothing would hand back the previous table.
    Remove_host_file("@@NumberTables.txt");
    Set(185, -12);
    return Host_file("@@NumberTables.txt");
  }
};

TEST_F(NumberTablesTest, LayoutOfTwelveAndOfAHundredEntries) {
  Open(27);
  EXPECT_EQ(Tables_by_parameters({12, 2, 0, 0}, 0, 1),
            "  0000, 0001, 0002, 0003, 0004, 0005, 0006, 0007, 0008, 0009,\n  000A, 000B\n\n");
  // A count that is a multiple of ten ends its last row before the closing text, which leaves a
  // further line with a single blank. The 13 line breaks are ten rows, one after the hundredth
  // entry and two at the close.
  const std::string hundred = Tables_by_parameters({100, 2, 1, 0}, 0, 1);
  EXPECT_EQ(hundred.substr(hundred.size() - 26), "    97,    98,    99\n \n \n\n");
  EXPECT_EQ(Entries(hundred).size(), 100u);
  EXPECT_EQ(std::count(hundred.begin(), hundred.end(), '\n'), 10 + 1 + 2);
  const std::string more = Table(Write_ramp_table, {2, 1, 0, 1, 101});
  EXPECT_EQ(more.substr(more.size() - 19), "    99,\n \n    100\n\n") << "a line with a single blank between hundreds";
}

TEST_F(NumberTablesTest, EntryFormatsAndFunctions) {
  struct Case {
    const char* what;
    void (*write)(FILE*, const Number_table_request&);
    // The request holds the bytes per entry, the step or factor, the start or offset, the decimal
    // switch and the entry count. A ramp of {2, -3, 5, 1, 3} therefore runs 5, 2, -1, and a
    // constant table takes its value from the third field.
    Number_table_request r;
    std::string text;
  };
  const Case cases[] = {
      {"32-bit decimal", Write_constant_table, {4, 0, -7, 1, 2}, "          -7,         -7\n\n"},
      {"32-bit hex", Write_constant_table, {4, 0, -1, 0, 1}, "  FFFFFFFF\n\n"},
      {"16-bit decimal", Write_constant_table, {2, 0, 123456, 1, 1}, "  123456\n\n"},  // not cut to 16 bits
      {"16-bit hex", Write_ramp_table, {2, 0x8000, 0x7FFF, 0, 2}, "  7FFF, FFFF\n\n"},
      {"ramp wraps in 32 bits", Write_ramp_table, {4, 0x40000000, 0x40000000, 0, 2}, "  40000000, 80000000\n\n"},
      {"negative ramp", Write_ramp_table, {2, -3, 5, 1, 3}, "      5,     2,    -1\n\n"},
      {"no entries", Write_sine_table, {2, 500, 500, 1, 0}, " \n\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(Table(c.write, c.r), c.text) << c.what;
}

TEST_F(NumberTablesTest, SineAnchorsRepeatEvery360Entries) {
  // One entry is one degree. The sine swings by 500 around 500 + 500 = 1000, so entry 30 is 1000 +
  // 500 * 0.5 = 1250.
  const std::vector<std::string> e = Entries(Table(Write_sine_table, {2, 500, 500, 1, kDefaultTableEntries}));
  ASSERT_EQ(e.size(), static_cast<size_t>(kDefaultTableEntries));
  EXPECT_EQ(e[0], "1000");
  EXPECT_EQ(e[90], "1500");
  EXPECT_EQ(e[180], "1000");
  EXPECT_EQ(e[270], "500");
  EXPECT_EQ(e[30], "1250");
  // Writing the bound as i + 360 avoids an unsigned subtraction that would wrap for a table
  // shorter than 360.
  for (size_t i = 0; i + 360 < e.size(); ++i) ASSERT_EQ(e[i], e[i + 360]) << i;
  EXPECT_EQ(Entries(Table(Write_sine_table, {2, 500, 500, 0, 1}))[0], "03E8");
}

TEST_F(NumberTablesTest, SampleProfileEntriesAreScaledAndCut) {
  const std::vector<std::string> e = Entries(Table(Write_sample_profile_table, {2, 100, 0, 0, 1030}));
  ASSERT_EQ(e.size(), 1030u);
  // Entry 484 is 3156 * 100 = 315600 = 0x4D0D0. The low 16 bits, 0xD0D0, are negative as a signed
  // value, so the hex output shows the sign extended to eight digits.
  EXPECT_EQ(e[484], "FFFFD0D0") << "315600 cut to 16 bits, signed";
  EXPECT_EQ(e[0], "09C4");
  EXPECT_EQ(e[1024], e[0]) << "the profile repeats";
  EXPECT_EQ(Entries(Table(Write_sample_profile_table, {4, 100, 0, 1, 485}))[484], "315600");
  // Factor 1 and offset 7 give the raw profile plus 7: 25 becomes 32 and 19 becomes 26.
  EXPECT_EQ(Entries(Table(Write_sample_profile_table, {2, 1, 7, 1, 10})),
            (std::vector<std::string>{"32", "26", "35", "37", "39", "38", "34", "31", "24", "37"}));
}

TEST_F(NumberTablesTest, EveryAnchorOfTheSampleProfile) {
  const uint16_t* p = Sample_profile();
  const std::vector<int32_t> v(p, p + kSampleProfileEntries);
  EXPECT_EQ(std::vector<int32_t>(v.begin(), v.begin() + 10),
            (std::vector<int32_t>{25, 19, 28, 30, 32, 31, 27, 24, 17, 30}));
  EXPECT_EQ(std::accumulate(v.begin(), v.end(), 0), 58430);
  EXPECT_EQ(*std::min_element(v.begin(), v.end()), 10);
  EXPECT_EQ(*std::max_element(v.begin(), v.end()), 3156);
  EXPECT_EQ(std::count_if(v.begin(), v.end(), [](int32_t x) { return x <= 53; }), 922);
  std::vector<int32_t> sorted = v;
  std::sort(sorted.begin(), sorted.end());
  // With 1024 sorted entries the two middle ones are 511 and 512.
  EXPECT_EQ(sorted[511], 29);
  EXPECT_EQ(sorted[512], 29) << "the median is 29 whichever middle entry is taken";
  // The five highest entries and where they stand.
  std::vector<int32_t> order(v.size());
  // Positions are sorted by the value they point to, so each peak keeps its place in the profile.
  std::iota(order.begin(), order.end(), 0);
  std::partial_sort(order.begin(), order.begin() + 5, order.end(), [&](int32_t a, int32_t b) { return v[a] > v[b]; });
  const std::vector<std::pair<int32_t, int32_t>> peaks = {
      {484, 3156}, {930, 2607}, {301, 2357}, {485, 1942}, {793, 1266}};
  for (size_t i = 0; i < peaks.size(); ++i) {
    EXPECT_EQ(order[i], peaks[i].first) << i;
    EXPECT_EQ(v[static_cast<size_t>(order[i])], peaks[i].second) << i;
  }
  EXPECT_LT(v[order[5]], 1266) << "no sixth entry ties the fifth";
  // The peaks are isolated: a few neighbouring entries above the base, then
  // the base again within four entries on either side.
  for (int32_t at : {301, 484, 793, 930}) {
    // Entry 485 is left out because it is the shoulder of the peak at 484.
    EXPECT_LE(v[static_cast<size_t>(at - 4)], 53) << at;
    EXPECT_LE(v[static_cast<size_t>(at + 4)], 53) << at;
  }
}

TEST_F(NumberTablesTest, KindsAndTheEmptyReport) {
  Open(27);
  EXPECT_EQ(Tables_by_parameters({0, 0, 0, 0}, 5, 5), "");
  // Host_file also gives an empty string for a missing file, so existence is checked separately,
  // and before the next call removes the file.
  EXPECT_TRUE(Host_file_exists("@@NumberTables.txt")) << "all words 0: the file is there and empty";
  EXPECT_EQ(Tables_by_parameters({3, 9, 0, 0}, 5, 5), "") << "an unknown kind";
  EXPECT_EQ(Tables_by_parameters({3, 1, 1, 0}, 5, 5), "      5,     5,     5\n\n");
  EXPECT_EQ(Tables_by_parameters({2, 3, 1, 1}, 10, 20), "          30,         30\n\n");  // sine: 20 + 10 at 0 degrees
  // Cell 184 is the factor and 183 the offset: 25 * 2 + 1 = 51 and 19 * 2 + 1 = 39.
  EXPECT_EQ(Tables_by_parameters({2, 4, 1, 1}, 1, 2), "          51,         39\n\n");
  EXPECT_EQ(Entries(Tables_by_parameters({0, 1, 1, 0}, 8, 0)).size(), static_cast<size_t>(kDefaultTableEntries))
      << "word 1 = 0 means 1036 entries";
}

TEST_F(NumberTablesTest, TheGainAndOffsetSet) {
  Open(27);
  Set(180, 30888);
  // This set needs no report words; the code and -13 are enough.
  Set(185, -13);
  const std::string s = Host_file("@@NumberTables.txt");
  const char* const headings[] = {"[AR-1, LN, Gain ]\n",   "[AR-1, HC, Gain ]\n",   "[AR-2, LN, Gain ]\n",
                                  "[AR-2, HC, Gain ]\n",   "[AR-3, LN, Gain ]\n",   "[AR-3, HC, Gain ]\n",
                                  "[AR-1, LN, Offset ]\n", "[AR-1, HC, Offset ]\n", "[AR-2, LN, Offset ]\n",
                                  "[AR-2, HC, Offset ]\n", "[AR-3, LN, Offset ]\n", "[AR-3, HC, Offset ]\n"};
  const std::string gains[] = {"0258", "028A", "02BC", "02EE", "0320", "0352"};  // 600 to 850 in steps of 50
  const std::string sine = Table(Write_sine_table, {2, 500, 500, 0, kDefaultTableEntries});
  size_t at = 0;
  for (size_t i = 0; i < std::size(headings); ++i) {
    SCOPED_TRACE(headings[i]);
    ASSERT_EQ(s.compare(at, std::strlen(headings[i]), headings[i]), 0);
    at += std::strlen(headings[i]);
    // The break between hundreds holds a blank, so the first pair of adjacent line breaks is the
    // end of the table. The added 2 moves past it to the next heading.
    const size_t end = s.find("\n\n", at) + 2;
    const std::string table = s.substr(at, end - at);
    if (i < 6) {
      EXPECT_EQ(Entries(table), std::vector<std::string>(kDefaultTableEntries, gains[i]));
    } else {
      EXPECT_EQ(table, sine);
    }
    at = end;
  }
  // Nothing may follow the twelfth table.
  EXPECT_EQ(at, s.size());
  // 0x05DC is 1500, the top of the sine at 90 degrees.
  EXPECT_EQ(Entries(sine)[90], "05DC");
}

}  // namespace

// The binary listing of table files and the defect-map test read on the
// simulated head: the words each reader makes of its fixture file, as the
// listing's hex dump, the file tables and header lines, and the checks of
// the defect map read from NVRAM.
#include "heads/nvram_text.h"
#include "nvram_tools_fixture.h"

namespace {

using Words = std::vector<uint16_t>;

const Words kGultaDac = {1, 0, 32, 98, 2, 3, 1, 2, 1, 1, 1, 4,  //
                         1, 2, 3, 4, 5, 6, 0xAA, 0xBB, 0x1234, 0x11, 0x22, 0x33, 0x44};
const Words kGultaDefects = {1, 2, 32, 98, 0x5A5A, 0x5A5A, 2, 0, 1, 0, 1, 0, 10, 20, 30, 40, 1, 2, 3, 4, 5, 6};

Words Nelto_words() {
  Words w(384);
  for (size_t i = 0; i < w.size(); ++i) w[i] = static_cast<uint16_t>(i);
  return w;
}

class NvramListing : public NvramToolsTest {
 protected:
  void SetUp() override {
    NvramToolsTest::SetUp();
    Open_head(32, 98);
  }
  int32_t List(int32_t selector, int32_t index) {
    std::remove((folder_ + "/@@BinaryListingOfTextFile.txt").c_str());
    Run(1, {{181, -91}, {184, index}, {185, selector}});
    return Cells()[4];
  }
  // The listing file as it must read for these words (the hex dump part in
  // the report helpers' layout 2).
  std::string Listing(const char* title, const char* file, int32_t major, int32_t minor, const Words& words) {
    std::string s = Rule('=', 80) + "\nFile Name: @@BinaryListingOfTextFile.txt\n  Created: Thu Jan  1 " +
                    Clock_text(os::tick_count()) + " 2026\n" + Rule('=', 80) + "\n\n  BinDump: " + title +
                    "\n\n SRC File: " + file + "\n";
    if (major > 0) s += "Major Ver: " + std::to_string(major) + "\nMinor Ver: " + std::to_string(minor) + "\n";
    s += "\n" + Rule('=', 80) + "\n";
    FILE* f = Open_app_file("expected_dump.txt", "w");
    Write_hex_dump_lines(f, 2, 2, words.data(), static_cast<int32_t>(2 * words.size()), 80);
    std::fclose(f);
    return s + Host_file("expected_dump.txt");
  }
};

TEST_F(NvramListing, EachSelectorListsTheWordsOfItsFile) {
  struct Case {
    int32_t selector, index;
    const char* fixture;
    const char* file;
    const char* title;
    int32_t major, minor;
    Words words;
  };
  const Case cases[] = {
      {2, 5, "gulta_hwconfig.txt", "gulta_hwconfig.txt", "Gains, Offsets and DACs Table", 1, 0, kGultaDac},
      {2, 4, "zor_v_gainsoffsets.txt", "zor_v_gainsoffsets.txt", "Gains, Offsets and DACs Table", 3, 2,
       {3, 2, 31, 155, 1, 1, 1, 1, 1, 1, 1, 1, 0xA01, 0xA02, 0xA03, 0xA04}},
      {3, 5, "gulta_defaults.txt", "gulta_defaults.txt", "Defaults Table", 2, 1, {2, 1, 32, 98, 3, 0xFF, 0xABCD, 0x10}},
      {4, 5, "gulta_DefectMap.txt", "gulta_DefectMap.txt", "Defect Map", 1, 2, kGultaDefects},
      {5, 0, "Yarvane3_TG_Calib.txt", "Yarvane3_TG_Calib.txt", "TG Calib Table", -1, -1,
       {1, 100, 200, 3, 4, 5, 6, 3, 0xFFFB, 10, 0, 20, 32767, 30, 77}},
      {6, 0, "Yarvane3_TG_OB_Calib.txt", "Yarvane3_TG_OB_Calib.txt", "TG Option bd. Calib Table", -1, -1,
       {1, 2, 2, 1, 10, 1, 0, 0, 5, 2, 0, 0, 7, 7, 7, 7}},
      {7, 0, "NELTO_gainsoffsets.txt", "NELTO_gainsoffsets.txt", "Gains, Offsets and DACs Table for NELTO", -1, -1,
       Nelto_words()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fixture);
    Copy_fixture(c.fixture);
    EXPECT_EQ(List(c.selector, c.index), 0);
    EXPECT_EQ(Host_file("@@BinaryListingOfTextFile.txt"), Listing(c.title, c.file, c.major, c.minor, c.words));
  }
  // The layout, once in full: the table's first line.
  List(2, 5);
  EXPECT_NE(Host_file("@@BinaryListingOfTextFile.txt")
                .find(" 00000000: 01 00 00 00 20 00 62 00  02 00 03 00 01 00 02 00 : .... .b. ........\n"),
            std::string::npos);
}

TEST_F(NvramListing, ReadBackListingsAreListedAgain) {
  Copy_fixture("gulta_hwconfig.txt");
  Run(1, {{181, -1}, {181, -3}});
  ASSERT_TRUE(Host_file_exists("@@RB_GainsOffsets.txt"));
  EXPECT_EQ(List(2, 99), 0);
  EXPECT_EQ(Host_file("@@BinaryListingOfTextFile.txt"),
            Listing("Gains, Offsets and DACs Table", "@@RB_GainsOffsets.txt", 1, 0, kGultaDac));
  // The defaults read-back is a hex dump: the defaults reader finds no header in it.
  Copy_fixture("gulta_defaults.txt");
  Run(1, {{182, -1}, {182, -3}});
  ASSERT_TRUE(Host_file_exists("@@RB_Dflts.txt"));
  EXPECT_EQ(List(3, 99), Map_table_error_code(kTableEntryCount, nullptr));
  EXPECT_FALSE(Host_file_exists("@@BinaryListingOfTextFile.txt"));
  // Selector 7's read-back name is found without regard to case: code 1's
  // gains/offsets listing, which is no 24-row table.
  EXPECT_EQ(List(7, 99), Map_table_error_code(kTableEntryCount, nullptr));
  // Selectors 5 and 6 read their read-back files by name.
  Copy_fixture("Yarvane3_TG_Calib.txt", "@@RB_TGCalib.txt");
  EXPECT_EQ(List(5, 99), 0);
  EXPECT_NE(Host_file("@@BinaryListingOfTextFile.txt").find(" SRC File: @@RB_TGCalib.txt\n"), std::string::npos);
  Copy_fixture("Yarvane3_TG_OB_Calib.txt", "@@RB_TG_OB_Calib.txt");
  EXPECT_EQ(List(6, 99), 0);
  EXPECT_NE(Host_file("@@BinaryListingOfTextFile.txt").find(" SRC File: @@RB_TG_OB_Calib.txt\n"), std::string::npos);
}

TEST_F(NvramListing, ResultsWithoutListing) {
  struct Case {
    const char* what;
    int32_t selector, index;
    int32_t result;
  };
  Copy_fixture("gulta_hwconfig.txt");
  Copy_fixture("NELTO_23_rows.txt", "NELTO_gainsoffsets.txt");
  std::string platform20 = Fixture("zor_v_gainsoffsets.txt");
  platform20.replace(platform20.find(":  14"), 5, ":  20");
  Write_host_file("zor_v_gainsoffsets.txt", platform20);
  const Case cases[] = {
      {"file index 10", 2, 10, 7},
      {"file index 0", 4, 0, 7},
      {"platform line 20", 2, 4, 7},
      {"missing file", 3, 1, 22},
      {"missing calibration file", 5, 0, 22},
      {"missing option-board file", 6, 0, 22},
      {"23 Nelto rows", 7, 0, 108},
      {"no such selector", 8, 5, 0},
      {"selector 0", 0, 5, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(List(c.selector, c.index), c.result);
    EXPECT_FALSE(Host_file_exists("@@BinaryListingOfTextFile.txt"));
  }
  int32_t error = 0;
  EXPECT_EQ(Get_listing_source_file_name(5, 1, &error), nullptr);
  EXPECT_EQ(error, 43);
  struct Name {
    int32_t kind, index;
    const char* file;
  };
  const Name names[] = {{2, 1, "dk2_hwconfig.txt"},         {2, 2, "gv10p_hwconfig.txt"},
                        {2, 3, "yarvane3_gainsoffsets.txt"}, {3, 4, "zor_v_defaults.txt"},
                        {3, 5, "gulta_defaults.txt"},        {4, 6, "zor1d_DefectMap.txt"},
                        {2, 7, "skvln_gainsoffsets.txt"},    {3, 8, "dasku_hs_defaults.txt"},
                        {4, 9, "zor_v_DefectMap.txt"},       {2, 99, "@@RB_GainsOffsets.txt"},
                        {3, 99, "@@RB_Dflts.txt"},           {4, 99, "@@RB_DefectMap.txt"}};
  for (const Name& n : names) EXPECT_STREQ(Get_listing_source_file_name(n.kind, n.index, &error), n.file);
}

TEST_F(NvramListing, TableHeaderLines) {
  int32_t type, ccd, major, minor;
  Write_host_file("h.txt", "; none\n*** Major : 4\nno colon ***\n*** Minor: 5 ; note\n");
  EXPECT_EQ(Read_table_text_lines("h.txt", &type, &ccd, &major, &minor), 0);
  EXPECT_EQ(std::vector<int32_t>({type, ccd, major, minor}), std::vector<int32_t>({-1, -1, 4, 5}));
  Write_host_file("h.txt", "*** a: 1\n*** b: 2\n*** c: 36\n*** d: 77\n*** e: 9\n");
  EXPECT_EQ(Read_table_text_lines("h.txt", &type, &ccd, &major, &minor), 0);
  EXPECT_EQ(std::vector<int32_t>({type, ccd, major, minor}), std::vector<int32_t>({36, 77, 1, 2}));
  Write_host_file("h.txt", "*** a: 1\n*** b: 2\n*** c: 19\n");
  EXPECT_EQ(Read_table_text_lines("h.txt", &type, &ccd, &major, &minor), 0);
  EXPECT_EQ(type, 36);
  Write_host_file("h.txt", "*** a: 1\n*** b: 2\n*** c: 27\n");
  EXPECT_EQ(Read_table_text_lines("h.txt", &type, &ccd, &major, &minor), 7);
  EXPECT_EQ(Read_table_text_lines("none.txt", &type, &ccd, &major, &minor), 22);
}

// ---- The defect-map test read ------------------------------------------------------------

TEST_F(NvramListing, DefectMapTestReadListsTheEntriesInNvramOrder) {
  // Entries out of order in NVRAM stay in that order.
  Load_nvram(0x10000, {1, 2, 32, 98, 0x5A5A, 0x5A5A, 2, 0, 1, 0, 1, 0, 30, 40, 10, 20, 1, 2, 3, 4, 5, 0xFFFF});
  const uint32_t now = os::tick_count();
  EXPECT_EQ(List(1, 0), 0);
  const std::string eq = ";" + Rule('=', 71) + "\n", dash = ";" + Rule('-', 71) + "\n";
  const std::string expected =
      eq + ";FileName: @@Test_ReadDefectMap.txt\n; Created: Thu Jan  1 " + Clock_text(now) + " 2026\n" + eq + "\n" +
      eq + "; Number of entries\n" + dash +
      "***** POINT Defects   :      2 ; 0x00000002\n"
      "***** COLUMM defects  :      1 ; 0x00000001\n"
      "***** ROW defects     :      1 ; 0x00000001\n\n\n" +
      eq + "; POINT DEFECTS: Entries are sorted by X\n" + dash + ";     X       Y\n" + dash +
      "     30,     40,               ; 0x001E  0x0028\n"
      "     10,     20,               ; 0x000A  0x0014\n\n\n" +
      eq + "; COLUMN DEFECTS: Entries are sorted by X\n" + dash + ";     X       Y     Length\n" + dash +
      "      1,      2,      3,       ; 0x0001  0x0002  0x0003\n\n\n" + eq +
      "; ROW DEFECTS: Entries are sorted by Y\n" + dash + ";     X       Y     Length\n" + dash +
      "      4,      5,  65535,       ; 0x0004  0x0005  0xFFFF\n\n\n" + eq;
  EXPECT_EQ(Host_file("@@Test_ReadDefectMap.txt"), expected);
  // A map of points only: the empty parts list no entries.
  Load_nvram(0x10000, {1, 0, 32, 98, 0x5A5A, 0x5A5A, 1, 0, 0, 0, 0, 0, 7, 8});
  EXPECT_EQ(List(1, 0), 0);
  EXPECT_NE(Host_file("@@Test_ReadDefectMap.txt").find("      7,      8,  "), std::string::npos);
}

TEST_F(NvramListing, DefectMapChecks) {
  struct Case {
    const char* what;
    Words header;
    int32_t result;
  };
  const Words good = {1, 2, 32, 98, 0x5A5A, 0x5A5A, 1, 0, 0, 0, 0, 0};
  auto with = [&](size_t i, uint16_t v) {
    Words w = good;
    w[i] = v;
    return w;
  };
  const Case cases[] = {
      {"version below 1.0", with(0, 0), 41},
      {"no entries", with(6, 0), 109},
      {"marker", with(5, 0x5A5B), 107},
      {"another system", with(2, 31), 6},
      {"another chip", with(3, 99), 10},
      {"entries past 32767 bytes", with(6, 8192), 1},
      {"a negative count", with(7, 0xFFFF), 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::remove((folder_ + "/@@Test_ReadDefectMap.txt").c_str());
    Load_nvram(0x10000, c.header);
    EXPECT_EQ(List(1, 0), c.result);
    EXPECT_FALSE(Host_file_exists("@@Test_ReadDefectMap.txt"));
  }
  // The largest map whose entries fit: 8191 points (32764 bytes).
  Load_nvram(0x10000, with(6, 8191));
  EXPECT_EQ(List(1, 0), 0);
  EXPECT_NE(Host_file("@@Test_ReadDefectMap.txt").find("***** POINT Defects   :   8191 ; 0x00001FFF\n"),
            std::string::npos);
  flash().faults().no_complete = true;
  EXPECT_EQ(List(1, 0), 102);
}

}  // namespace

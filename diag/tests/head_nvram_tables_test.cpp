// Diagnostic code 1 on the simulated head: each table from its source file
// into NVRAM, read back and listed; reload and reprogramming; the page info
// report; the switches and the cells; the faults of the read-backs.
#include <algorithm>

#include "diag/timing_logs.h"
#include "nvram_tools_fixture.h"

namespace {

using Words = std::vector<uint16_t>;

// Byte addresses of the three tables. They follow the slots of the page info table at 0x10000
// bytes each: defect map in slot 1, defaults in slot 3, DAC table in slot 4.
constexpr uint32_t kDacAddress = 0x40000, kDefaultsAddress = 0x30000, kDefectAddress = 0x10000;

// Twelve header words, then the data. After major, minor, system type and chip come four pairs of
// counts, and each pair multiplied gives the words of one group: 2x3 + 1x2 + 1x1 + 1x4 = 13. A
// count changed without its data breaks the image.
const Words kGultaDac = {1, 0, 32, 98, 2, 3, 1, 2, 1, 1, 1, 4,  //
                         1, 2, 3, 4, 5, 6, 0xAA, 0xBB, 0x1234, 0x11, 0x22, 0x33, 0x44};
// This form has five count pairs, so the header is 14 words long: 1x2 + 1x1 + 1x1 + 1x1 + 1x2 = 7
// data words.
const Words kGv10pDac = {2, 1, 30, 171, 1, 2, 1, 1, 1, 1, 1, 1, 1, 2,  //
                         1, 2, 3, 4, 5, 6, 7};
// The fifth word counts the values after it, here 3, so the table is 5 + 3 = 8 words or 16 bytes.
const Words kGultaDefaults = {2, 1, 32, 98, 3, 0xFF, 0xABCD, 0x10};
// Three counts follow the two 0x5A5A words, each as a low and a high word: 2 points, then 1 and 1.
// A point takes two words and an entry of the other two kinds three, so 12 + 4 + 3 + 3 = 22 words.
const Words kGultaDefects = {1, 2, 32, 98, 0x5A5A, 0x5A5A, 2, 0, 1, 0, 1, 0, 10, 20, 30, 40, 1, 2, 3, 4, 5, 6};

// What the table tool asked of the family hooks and the programming slot.
struct Hook_calls {
  std::vector<uint32_t> loads;          // flags
  std::vector<int32_t> csc_parameters;  // parameters
  std::vector<uint32_t> programmed;     // Hw_update_mask at each Program_controller
};
// The hooks are plain function pointers and cannot reach the fixture, so they record here. The
// object outlives a test; Open_recorded empties it.
Hook_calls g_calls;

int32_t Record_load(Controller_object*, uint32_t flags) {
  g_calls.loads.push_back(flags);
  return 1;
}
int32_t Record_csc(Controller_object*, int32_t parameter) {
  g_calls.csc_parameters.push_back(parameter);
  return 1;
}
// Notes the mask before clearing it. The clearing matters to the reload test: a mask that is back
// afterwards must have been put back by the table tool.
int32_t Record_program(Controller_object* o) {
  g_calls.programmed.push_back(o->Hw_update_mask);
  o->Hw_update_mask = 0;
  return 1;
}

class NvramTables : public NvramToolsTest {
 protected:
  // The head is opened with its real hooks first; the log is emptied and the recorders go in
  // afterwards, so calls made during the opening are not in g_calls.
  Controller_object* Open_recorded(int32_t type, uint16_t chip) {
    Open_head(type, chip);
    g_calls = {};
    P()->load_nvram_tables = &Record_load;
    P()->mark_csc_updates_by_param = &Record_csc;
    set_slot(o, kProgram_controller, &Record_program);
    return o;
  }
};

TEST_F(NvramTables, EachTableIsWrittenReadBackAndListed) {
  struct Case {
    int32_t type;
    uint16_t chip;
    const char* file;
    Words image;
  };
  const Case cases[] = {{32, 98, "gulta_hwconfig.txt", kGultaDac}, {30, 171, "gv10p_hwconfig.txt", kGv10pDac}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    Open_head(c.type, c.chip);
    Copy_fixture(c.file);
    // For parameter 181 the value -2 writes the table from its source file and then reads it back;
    // -1 writes alone and -3 reads back alone.
    Run(1, {{181, -2}});
    // The five cells belong to parameters 181 to 185 in order, and a tool leaves its status in the
    // last one, so 0 here means success.
    EXPECT_EQ(Cells()[4], 0);
    EXPECT_EQ(Nvram_words(kDacAddress, static_cast<uint32_t>(c.image.size())), c.image);
    EXPECT_NE(Host_file("@@NVRAMDump.txt").find(c.file), std::string::npos);
    EXPECT_NE(Host_file("@@RB_Dac.txt").find("Readback from NVRAM"), std::string::npos);
    EXPECT_FALSE(Host_file_exists("@@RB_Dac_Bad.txt"));
    // The read-back listing is the source file's form: it lists the same groups.
    Run(1, {{181, -3}});
    const std::string rb = Host_file("@@RB_GainsOffsets.txt");
    EXPECT_NE(rb.find("[ Entry  0 ] 0001, 0002"), std::string::npos) << rb;
    EXPECT_FALSE(Host_file_exists("@@RB_Bad.txt"));
  }
}

TEST_F(NvramTables, DacTableWriteIsTimedInTheDacTimeLog) {
  Open_head(32, 98);
  Copy_fixture("gulta_hwconfig.txt");
  P()->dac_table_bits = kDacTimeTableWrite;
  Run(1, {{181, -1}});
  EXPECT_EQ(Cells()[4], 0);
  Close_dac_time_log();
  const std::string log = Host_file(kDacTimeLogFile);
  EXPECT_NE(log.find("Write DAC Table into NVRAM: \n"), std::string::npos) << log;
  // The write as the slot does it: the page erase and a program page, then
  // the page info table recorded (read, erase, program).
  EXPECT_NE(log.find("1203.000"), std::string::npos) << log;
}

TEST_F(NvramTables, DefaultsAndDefectMapAreWrittenAndReadBack) {
  Open_head(32, 98);
  Copy_fixture("gulta_defaults.txt");
  Copy_fixture("gulta_DefectMap.txt");
  Run(1, {{182, -2}});
  EXPECT_EQ(Cells()[4], 0);
  EXPECT_EQ(Nvram_words(kDefaultsAddress, 8), kGultaDefaults);
  // The dump shows each word low byte first, so 0xABCD appears as CD AB. In the text column 0x20
  // prints as a space and 0x62 as b; the other bytes of this table print as dots.
  const std::string dump = " 00000000: 02 00 01 00 20 00 62 00  03 00 FF 00 CD AB 10 00 : .... .b. ........\n";
  EXPECT_NE(Host_file("@@RB_Dflts.txt").find(dump), std::string::npos) << Host_file("@@RB_Dflts.txt");
  // The listing of the first run is removed, so finding it again proves that -3 wrote it.
  std::remove((folder_ + "/@@RB_Dflts.txt").c_str());
  Run(1, {{182, -3}});  // the read-back of its own: the same dump
  EXPECT_NE(Host_file("@@RB_Dflts.txt").find(dump), std::string::npos);
  EXPECT_FALSE(Host_file_exists("@@RB_Bad_Dflts.txt"));

  Run(1, {{183, -2}});
  EXPECT_EQ(Cells()[4], 0);
  EXPECT_EQ(Nvram_words(kDefectAddress, 22), kGultaDefects);
  EXPECT_NE(Host_file("@@RB_DefectMap.txt").find("Readback from NVRAM"), std::string::npos);
  Run(1, {{183, -3}});
  EXPECT_EQ(Cells()[4], 0);
  const std::string map = Host_file("@@RB_DefectMap.txt");
  EXPECT_NE(map.find("Defect Map read back from NVRAM"), std::string::npos);
  EXPECT_NE(map.find("     10,     20\n     30,     40\n"), std::string::npos) << map;
  EXPECT_NE(map.find("      4,      5,      6\n"), std::string::npos);

  // Each table is recorded in the page info table.
  const auto info = Nvram(kNvramPageInfoAddress, kNvramPageInfoBytes);
  // Entry counts are in bytes: 22 defect map words give 44 and 8 defaults words give 16.
  EXPECT_EQ(Get_page_info_entry(info.data(), 1).count, 44u);
  EXPECT_EQ(Get_page_info_entry(info.data(), 3).count, 16u);
}

TEST_F(NvramTables, ErasedTablesReadBackAsBadOrFail) {
  Open_head(32, 98);
  // Nothing has been written, so the flash still reads FF. Defaults that do not pass as a table
  // are dumped as bytes to the bad file instead of the normal listing.
  Run(1, {{182, -3}});
  EXPECT_NE(Host_file("@@RB_Bad_Dflts.txt").find(" 00000000: FF FF FF FF FF FF FF FF  FF FF"), std::string::npos);
  EXPECT_FALSE(Host_file_exists("@@RB_Dflts.txt"));
  Run(1, {{183, -3}});
  // 109 reports a header that was read but is not valid; the 102 further down reports that the
  // read itself did not complete.
  EXPECT_EQ(Cells()[4], 109);
  EXPECT_TRUE(Host_file_exists("@@RB_Bad_DefectMap.txt"));
  EXPECT_FALSE(Host_file_exists("@@RB_DefectMap.txt"));
  flash().faults().no_complete = true;  // no byte ever comes back
  Run(1, {{183, -3}});
  EXPECT_EQ(Cells()[4], 102);
}

TEST_F(NvramTables, AFailedDacWriteIsStillReadBackAndListed) {
  Open_head(32, 98);
  Copy_fixture("gulta_hwconfig.txt");
  flash().faults().stall_command = 0x02;  // programming never completes
  Run(1, {{181, -2}});
  // The later read-back does not overwrite the status: 101 from the failed write is still there
  // although the listing was made.
  EXPECT_EQ(Cells()[4], 101);
  EXPECT_NE(Host_file("@@RB_Dac.txt").find("Readback from NVRAM"), std::string::npos);
  // The erased page read back does not hold the table's size: its bytes are dumped.
  EXPECT_NE(Host_file("@@RB_Dac_Bad.txt").find(" 00000000: FF FF"), std::string::npos);
}

TEST_F(NvramTables, DacHeaderCheckOnReadBack) {
  struct Case {
    int32_t type;
    uint16_t chip;
    Words header;
    bool good;
  };
  // Despite the field name, the whole table is here: four header words, four count pairs of 1x1,
  // and four groups of one word each.
  const Words z31 = {1, 0, 31, 155, 1, 1, 1, 1, 1, 1, 1, 1, 0xA01, 0xA02, 0xA03, 0xA04};
  Words major0 = z31;
  major0[0] = 0;
  Words other = z31;
  other[2] = 32;
  const Case cases[] = {
      {31, 155, z31, true}, {36, 155, z31, true}, {31, 155, major0, false}, {36, 155, other, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.type << " major " << c.header[0] << " system " << c.header[2]);
    Open_head(c.type, c.chip);
    Load_nvram(kDacAddress, c.header);
    // The reports stay on disk between cases; without the removal a listing from an earlier case
    // would satisfy the checks of the next one.
    std::remove((folder_ + "/@@RB_Bad.txt").c_str());
    std::remove((folder_ + "/@@RB_GainsOffsets.txt").c_str());
    Run(1, {{181, -3}});
    EXPECT_EQ(Host_file_exists("@@RB_GainsOffsets.txt"), c.good);
    EXPECT_EQ(Host_file_exists("@@RB_Bad.txt"), !c.good);
    EXPECT_FALSE(Host_file_exists("@@RB_GainsOffsets_Bad.txt"));
    if (c.good) {
      // 0A04 is the single word of the fourth group, so finding it under entry 0 shows that the
      // walk passed over the three groups before it.
      EXPECT_NE(Host_file("@@RB_GainsOffsets.txt").find("[ Entry  0 ] 0A04"), std::string::npos);
    }
  }
}

TEST_F(NvramTables, GainsOffsetsReadBackParsesAgain) {
  Open_recorded(32, 98);
  Copy_fixture("gulta_hwconfig.txt");
  Run(1, {{181, -1}, {181, -3}, {181, -99}});
  // The erased first bytes prove that the image checked below can come only from the -11 run,
  // which programs NVRAM from the read-back listing.
  EXPECT_EQ(Nvram(kDacAddress, 2), (std::vector<uint8_t>{0xFF, 0xFF}));
  Run(1, {{181, -11}});
  EXPECT_EQ(Cells()[4], 0);
  EXPECT_EQ(Nvram_words(kDacAddress, static_cast<uint32_t>(kGultaDac.size())), kGultaDac);
  EXPECT_EQ(g_calls.loads, (std::vector<uint32_t>{2}));
  EXPECT_EQ(g_calls.programmed.size(), 1u);
}

TEST_F(NvramTables, MissingSourceFileGivesTheReaderErrorAndNoReprogramming) {
  Open_recorded(32, 98);
  // -5 chains three steps: write from the source file, reload, reprogram. Error 22 from the reader
  // ends the chain, so neither recorder sees a call.
  Run(1, {{181, -5}});
  EXPECT_EQ(Cells()[4], 22);
  EXPECT_TRUE(g_calls.programmed.empty());
  EXPECT_TRUE(g_calls.loads.empty());
  Run(1, {{181, -11}});  // no read-back listing either
  EXPECT_EQ(Cells()[4], 22);
  EXPECT_TRUE(g_calls.programmed.empty());
  // 181 = -5 with the file: written, then reloaded and reprogrammed.
  Copy_fixture("gulta_hwconfig.txt");
  Run(1, {{181, -5}});
  EXPECT_EQ(Cells()[4], 0);
  EXPECT_EQ(g_calls.programmed.size(), 1u);
}

TEST_F(NvramTables, ReloadProgramsTheDacBitsOfTheTypeAndRestoresTheMask) {
  struct Case {
    int32_t type;
    uint16_t chip;
    uint32_t programmed;
  };
  // Bit 0x4000 is programmed for all three types here, 0x40000 is added for 30 and 34, and 0x20
  // for 30 alone: 0x40000 + 0x4000 + 0x20 = 0x44020.
  for (const Case& c : {Case{30, 171, 0x44020}, Case{34, 180, 0x44000}, Case{32, 98, 0x4000}}) {
    SCOPED_TRACE(c.type);
    Open_recorded(c.type, c.chip);
    // Bits already pending before the reload. They must not be in the mask handed to the
    // programming slot, yet must be set again afterwards, even though Record_program clears the
    // mask.
    o->Hw_update_mask = 0x1001;
    Run(1, {{181, -4}});
    EXPECT_EQ(Cells()[4], 0);
    EXPECT_EQ(g_calls.loads, (std::vector<uint32_t>{2}));
    // The parameter calls themselves name 180 and 181; the reload names 94.
    EXPECT_EQ(std::count(g_calls.csc_parameters.begin(), g_calls.csc_parameters.end(), 94), 1);
    EXPECT_EQ(g_calls.programmed, (std::vector<uint32_t>{c.programmed}));
    EXPECT_EQ(o->Hw_update_mask, 0x1001u);
  }
  // 182 = -4 reloads the defaults only.
  g_calls = {};
  Run(1, {{182, -4}});
  EXPECT_EQ(g_calls.loads, (std::vector<uint32_t>{1}));
  EXPECT_TRUE(g_calls.programmed.empty());
}

TEST_F(NvramTables, CellsSwitchesAndThePollCount) {
  Open_head(32, 98);
  // A count below 1 is ignored and the current one returned, so a call with 0 serves as a plain
  // read.
  const int32_t poll = Set_nvram_poll_count(0);
  Run(1, {{181, 7}, {182, 8}, {183, 9}, {184, 10}});
  EXPECT_EQ(Cells(), (std::vector<int32_t>{7, 8, 9, 10, 0}));
  EXPECT_EQ(Set_nvram_poll_count(0), poll);
  // After 181 = -90, parameter 182 also stands for the poll count: the 5 goes both to the
  // library's count and to the cell.
  Run(1, {{181, -90}, {182, 5}});
  EXPECT_EQ(Set_nvram_poll_count(0), 5);
  EXPECT_EQ(Cells()[1], 5);
  EXPECT_EQ(Get(182), 5);
  Set(182, 0);  // below 1: the count stays
  EXPECT_EQ(Get(182), 5);
  EXPECT_EQ(Cells()[1], 0);
  Set(181, 3);
  EXPECT_EQ(Get(182), 0);  // the cell again
  // The count is library-wide and not part of the head, so it is restored for the tests that
  // follow.
  Set_nvram_poll_count(poll);

  Run(1, {{181, -37}});
  EXPECT_EQ(get_private_byte(o, kPByteGainOffset), 1);
  EXPECT_EQ(Cells()[0], 0);  // a sub-function is not stored
  Set(181, -39);
  EXPECT_EQ(get_private_byte(o, kPByteGainOffset), 0);
  Set(184, -71);
  EXPECT_EQ(P()->cache_nvram, 1);
  EXPECT_EQ(Cells()[3], -71);  // 184 keeps every value
  Set(184, -72);
  EXPECT_EQ(P()->cache_nvram, 0);
}

TEST_F(NvramTables, ClearingAPageInfoEntry) {
  Open_head(32, 98);
  Copy_fixture("gulta_defaults.txt");
  Run(1, {{182, -1}});
  // Reads the flash afresh on each call, so it reports the table as it now stands and not a copy
  // from before the clearing.
  auto entry = [&](int32_t slot) {
    const auto t = Nvram(kNvramPageInfoAddress, kNvramPageInfoBytes);
    return Is_page_info_entry_valid(Get_page_info_entry(t.data(), slot));
  };
  ASSERT_TRUE(entry(3));
  // Slots run from 0 to 10, so 11 is one past the end. The 55 in 185 is there to be overwritten:
  // the 0 found below is then the tool's own status.
  Run(1, {{185, 55}, {181, 11}, {184, -98}});  // no entry 11: nothing
  EXPECT_EQ(Cells()[4], 0);
  EXPECT_TRUE(entry(3));
  // The slot number goes into 181 before -98 goes into 184, because setting 184 starts the
  // clearing and the slot is taken from the cell.
  Set(181, 3);
  Set(185, 66);
  Set(184, -98);
  EXPECT_EQ(Cells()[4], 0);
  EXPECT_FALSE(entry(3));
  EXPECT_TRUE(entry(6));
}

TEST_F(NvramTables, GainsOffsetsBinaryFile) {
  Open_head(32, 98);
  Run(1, {{181, 911}});
  EXPECT_EQ(Cells()[4], 22);
  EXPECT_FALSE(Host_file_exists("@@GainsOffsets.BIN"));
  Copy_fixture("dunmey_gainsoffsets.txt");
  Run(1, {{181, 911}});
  EXPECT_EQ(Cells()[4], 0);
  const std::vector<uint8_t> bin = Host_bytes("@@GainsOffsets.BIN");
  ASSERT_GE(bin.size(), 8u);
  // Header words of format 51 (major, minor, format, chip), then the groups.
  EXPECT_EQ(std::vector<uint8_t>(bin.begin(), bin.begin() + 8), (std::vector<uint8_t>{1, 0, 0, 0, 51, 0, 102, 0}));
  EXPECT_EQ(std::vector<uint8_t>(bin.end() - 8, bin.end()),
            (std::vector<uint8_t>{0x11, 0x11, 0x22, 0x22, 0x33, 0x33, 0x44, 0x44}));
}

// ---- The page info table ---------------------------------------------------------------

// A page info table image: the header words, then entries 1 and 4 valid.
std::vector<uint8_t> Page_info_image(uint16_t major, uint16_t minor, uint16_t pages) {
  // Filled as erased flash reads: the slots not written below then count as invalid, and the
  // reserved header words print as 0xFFFF.
  std::vector<uint8_t> t(kNvramPageInfoBytes, 0xFF);
  const uint16_t header[4] = {major, minor, pages, 16};
  std::memcpy(t.data(), header, sizeof header);
  // The date word holds the day in bits 0 to 4, the month in 5 to 8 and years since 2000 above:
  // 0x3464 gives 4, 3, 26. The time word holds two-second units in bits 0 to 4, minutes in 5 to 10
  // and hours above: 0x6DAF gives 15 x 2 = 30, 45, 13.
  Put_page_info_entry(t.data(), 1, {0x1234, 22, 0x3464, 0x6DAF});   // 03/04/2026 13:45:30
  Put_page_info_entry(t.data(), 4, {0xBEEF, 600, 0x3421, 0x0001});  // 01/01/2026 00:00:02
  return t;
}

std::string Header_lines(uint16_t major, uint16_t minor, uint16_t pages) {
  char text[400];
  std::snprintf(text, sizeof text,
                "   Header:\n         Major Ver: 0x%04X\n         Minor Ver: 0x%04X\n        # of Pages: 0x%04X\n"
                "         Page Size: 0x0010\n        Reserved-0: 0xFFFF\n        Reserved-1: 0xFFFF\n"
                "        Reserved-2: 0xFFFF\n        Reserved-3: 0xFFFF\n\n",
                major, minor, pages);
  return text;
}

const char* const kNames[] = {"Legacy page", "Defect Map", "Intrpx Code", "Defaults", "DAC Table",
                              "Camera Specific (Dasku:EM Calib Table)", "Page Info Table", "Camera ID",
                              "TG Defaults", "TG Calib Table", "TG Function Specific (SubNS/RFM...)"};

std::string Page_lines(int pages) {
  std::string s;
  for (int i = 0; i < pages; ++i) {
    s += "\n  Page " + std::string(i < 10 ? " " : "") + std::to_string(i) + ": " + kNames[i];
    if (i == 1)
      s += "\n          CheckSum: 0x1234\n           BinSize: 0x0016 (22)\n"
           "              Date: 0x3464 (03/04/2026)\n              Time: 0x6DAF (13:45:30)\n";
    else if (i == 4)
      s += "\n          CheckSum: 0xBEEF\n           BinSize: 0x0258 (600)\n"
           "              Date: 0x3421 (01/01/2026)\n              Time: 0x0001 (00:00:02)\n";
    else s += ": (N/A)\n";
  }
  return s;
}

TEST_F(NvramTables, PageInfoTableDump) {
  struct Case {
    const char* what;
    uint16_t major, minor, pages;
    std::string body;
  };
  // The page count is taken as a signed 16-bit value: 0x8000 is -32768 and falls back to 8, where
  // an unsigned 32768 would be cut to 11. The header lines still show the raw word, also for a
  // table reported as empty.
  const Case cases[] = {
      {"eleven pages", 1, 0, 11, Page_lines(11)},
      {"a page count of 0 lists 8", 1, 0, 0, Page_lines(8)},
      {"a negative page count lists 8", 1, 0, 0x8000, Page_lines(8)},
      {"two pages", 1, 0, 2, Page_lines(2)},
      {"more pages than entries stops at 11", 1, 0, 12, Page_lines(11)},
      {"major 0xFFFF", 0xFFFF, 0, 11, "\n***** Page Info Table is EMPTY\n"},
      {"minor 0xFFFF", 1, 0xFFFF, 11, "\n***** Page Info Table is EMPTY\n"},
  };
  Open_head(32, 98);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    flash().load(kNvramPageInfoAddress, Page_info_image(c.major, c.minor, c.pages));
    FILE* f = Open_app_file("dump.txt", "w");
    Dump_page_info_table(o, f, 20);
    std::fclose(f);
    EXPECT_EQ(Host_file("dump.txt"), "\n\n" + Rule('=', 20) + "\nDump Page Info Table in NVRAM\n" + Rule('=', 20) +
                                         "\n\n" + Header_lines(c.major, c.minor, c.pages) + c.body + "\n" +
                                         Rule('=', 20) + "\n");
  }
}

TEST_F(NvramTables, PageInfoReport) {
  Open_head(32, 98);
  flash().load(kNvramPageInfoAddress, Page_info_image(1, 0, 2));
  Run(1, {{185, 9}, {184, -3}});
  EXPECT_EQ(Cells()[4], 0);
  EXPECT_EQ(Cells()[3], -3);
  const std::string report = Host_file("@@PageInfoTable.txt");
  EXPECT_EQ(report.rfind(Rule('=', 60) + "\nFile Name: @@PageInfoTable.txt\n  Created: Thu Jan  1 ", 0), 0u) << report;
  const std::string tail = "   System: Gulta\n   Sensor: ";
  ASSERT_NE(report.find(tail), std::string::npos);
  const std::string dump = "\n\n" + Rule('=', 60) + "\nDump Page Info Table in NVRAM\n" + Rule('=', 60) + "\n\n" +
                           Header_lines(1, 0, 2) + Page_lines(2) + "\n" + Rule('=', 60) + "\n";
  // Without this bound the subtraction in the next check could wrap around and substr would throw.
  ASSERT_GE(report.size(), dump.size());
  EXPECT_EQ(report.substr(report.size() - dump.size()), dump);
  EXPECT_NE(report.find("[98:0x0062]\n" + Rule('=', 60) + "\n\n\n"), std::string::npos);
  // 184 = -99 erases the page info page: a fresh table of entry 6 only.
  Set(184, -99);
  const auto t = Nvram(kNvramPageInfoAddress, kNvramPageInfoBytes);
  EXPECT_FALSE(Is_page_info_entry_valid(Get_page_info_entry(t.data(), 1)));
}

// ---- Bounds of the read-backs ---------------------------------------------------------------

TEST_F(NvramTables, ReadBackSizesFromNvramCountsAreBounded) {
  Open_head(32, 98);
  // A DAC header whose counts give far more than a page (a 16-bit sum would wrap).
  Load_nvram(kDacAddress, {1, 0, 32, 98, 0xFFFF, 0xFFFF, 1, 1, 1, 1, 1, 1});
  // The counts ask for 0xFFFF x 0xFFFF words in the first group alone. Such a size is refused
  // before anything is dumped, so neither the good nor the bad file appears.
  Run(1, {{181, -3}});
  EXPECT_FALSE(Host_file_exists("@@RB_GainsOffsets.txt"));
  EXPECT_FALSE(Host_file_exists("@@RB_GainsOffsets_Bad.txt"));
  // One entry more than the page holds.
  Load_nvram(kDacAddress, {1, 0, 32, 98, 0x7FFA, 1, 0, 0, 0, 0, 0, 0});
  Run(1, {{181, -3}});
  EXPECT_FALSE(Host_file_exists("@@RB_GainsOffsets.txt"));
  // Defaults of 0x7FFB words: 0x10000 bytes, 0 in 16 bits.
  Load_nvram(kDefaultsAddress, {2, 1, 32, 98, 0x7FFB});
  // 5 header words + 0x7FFB = 0x8000 words, twice that in bytes. Cut to 16 bits the size would be
  // 0 and pass an upper bound, so the full value has to be tested.
  Run(1, {{182, -3}});
  EXPECT_FALSE(Host_file_exists("@@RB_Dflts.txt"));
  EXPECT_FALSE(Host_file_exists("@@RB_Bad_Dflts.txt"));
  // Defaults of 16378 words: 32766 bytes are read and dumped.
  Load_nvram(kDefaultsAddress, {2, 1, 32, 98, 16378});
  // 5 + 16378 = 16383 words, or 32766 bytes, the largest whole number of words within a signed
  // 16-bit size.
  Run(1, {{182, -3}});
  EXPECT_NE(Host_file("@@RB_Dflts.txt").find("Ttl Bytes: 32766 (0x00007FFE)"), std::string::npos);
  // A defect map whose entries run past 32767 bytes: refused, nothing listed.
  Load_nvram(kDefectAddress, {1, 2, 32, 98, 0x5A5A, 0x5A5A, 0x2000, 0, 0, 0, 0, 0});
  // 0x2000 points of two words are 32768 bytes, and the 24 header bytes come on top. The status is
  // 1 here, not the 109 of a bad header.
  Run(1, {{183, -3}});
  EXPECT_EQ(Cells()[4], 1);
  EXPECT_FALSE(Host_file_exists("@@RB_DefectMap.txt"));
  // The high count word counts 256: 256 points are listed, no more.
  Load_nvram(kDefectAddress, {1, 2, 32, 98, 0x5A5A, 0x5A5A, 0, 1, 0, 0, 0, 0});
  Run(1, {{183, -3}});
  EXPECT_EQ(Cells()[4], 0);
  EXPECT_NE(Host_file("@@RB_DefectMap.txt").find("***** POINT Defects   :    256\n"), std::string::npos);
  // A negative count is a bad header.
  Load_nvram(kDefectAddress, {1, 2, 32, 98, 0x5A5A, 0x5A5A, 0, 0x8000, 0, 0, 0, 0});
  Run(1, {{183, -3}});
  EXPECT_EQ(Cells()[4], 109);
}

// ---- The dispatcher ------------------------------------------------------------------------------

TEST_F(NvramTables, ToolCodesReachTheirHandlersOnly) {
  Open_head(32, 98);
  // Code 52 keeps its cells until its tables are there.
  Run(52, {{181, 3}, {185, 4}});
  EXPECT_EQ(Cells(), (std::vector<int32_t>{3, 0, 0, 0, 4}));
  EXPECT_EQ(Get(181), 3);
  // Without a diagnostic block the tools answer 4 and do nothing.
  Diag_block* block = Get_diag_block(o);
  // Copied by value before the destroy, because block points to memory that is gone afterwards;
  // the copy is written into the new block later.
  Diag_block kept = *block;
  Destroy_diag_block(o);
  EXPECT_EQ(Set_diag_nvram_tools(o, 181, 5), 4);
  int32_t v = 77;
  EXPECT_EQ(Get_diag_nvram_tools(o, 181, &v), 4);
  EXPECT_EQ(v, 77);
  // The cells live outside the diagnostic block: they keep their value while no block exists.
  EXPECT_EQ(Cells()[0], 3);
  Create_diag_block(o);
  *Get_diag_block(o) = kept;
  // Another current code: 1, nothing done.
  Get_diag_block(o)->code = 70;
  EXPECT_EQ(Set_diag_nvram_tools(o, 181, 5), 1);
  EXPECT_EQ(Cells()[0], 3);
}

}  // namespace

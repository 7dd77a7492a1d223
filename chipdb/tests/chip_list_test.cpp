// The cleaned-up chip list "ccdlistWS.db" for several masks and options,
// compared against texts worked out by hand, and its failure results.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <set>
#include <vector>

#include "chip_tables.h"
#include "chipdb/wendel.h"
#include "platform/os.h"
#include "test_support.h"

using namespace wendel;

namespace {

// Spelled out literally instead of being taken from the writer, so that a changed byte in the
// heading fails the comparisons.
const char kDatabaseHead[] =
    "//=====================================================\n"
    "//  CCD Database\n"
    "//-----------------------------------------------------\n"
    "LDB CCDListWS[] =\n{\n";
// Follows directly on the last entry's closing brace, or on the opening brace line when the list
// is empty.
const char kDatabaseTail[] = "\n\n};\n\n";

// Points the host folder at a temporary folder for the length of a test, because the export takes
// no path and writes beside the host program.
struct ChipdbList : ::testing::Test {
  TempFolder dir;
  std::string saved;
  void SetUp() override {
    // Saved before the change, so that TearDown can put it back.
    saved = os::host_folder();
    os::set_host_folder(dir.path);
  }
  // Runs after a failed assertion too, so a test that moves the host folder again does not affect
  // the next one.
  void TearDown() override { os::set_host_folder(saved); }

  // Goes through the exported function, so opening, writing and closing are all covered. Each call
  // replaces the previous file, which lets one test generate several lists.
  std::string generate(uint32_t mask, uint32_t options) {
    // EXPECT rather than ASSERT, since the ASSERT macros return without a value and cannot be used
    // in a function that returns a string.
    EXPECT_EQ(Wendel_GenCleanedUpChipDB(mask, options), 0);
    return read_text(dir.file("ccdlistWS.db"));
  }
  // The chip numbers of the initialisers, in file order.
  static std::vector<int> listed_chips(const std::string& text) {
    std::vector<int> chips;
    // Ends with the blank before the number, so the four characters after it are the field written
    // with "%4d".
    const std::string key = "/* Enum Value      */ ";
    // Searching on from at + 1 moves past the match just read. std::stoi skips the padding, so "
    // 16" gives 16.
    for (size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + 1))
      chips.push_back(std::stoi(text.substr(at + key.size(), 4)));
    return chips;
  }
};

// The smallest output: with options 0 an entry has just its number and display name, and the name
// is the last value, without a comma.
TEST_F(ChipdbList, TessmarMaskWithoutOptionsGivesNumbersAndNames) {
  const std::string expected = std::string(kDatabaseHead) +
                               "  {  /*--   1 ----------*/\n"
                               "     /* Enum Value      */   16 /* 0x0010 */,\n"
                               "     /* Sensor Name     */\t\"FCD 4096x4096F MT\"\n"
                               "  },\n\n\n"
                               "  {  /*--   2 ----------*/\n"
                               "     /* Enum Value      */  132 /* 0x0084 */,\n"
                               "     /* Sensor Name     */\t\"KAF 2084x2084 MT\"\n"
                               "  },\n\n\n"
                               "  {  /*--   3 ----------*/\n"
                               "     /* Enum Value      */  134 /* 0x0086 */,\n"
                               "     /* Sensor Name     */\t\"IL C4096\"\n"
                               "  }" +
                               kDatabaseTail;
  // Mask bit 9 (0x200) selects Tessmar, which is the only way to it apart from the legacy set.
  EXPECT_EQ(generate(0x200, 0), expected);
}

// Checks the optional values in their fixed order, and the commas between them, with all four
// content options on together.
TEST_F(ChipdbList, EveryInitialiserLineOfTheFourContentOptions) {
  const std::string expected = std::string(kDatabaseHead) +
                               "  {  /*--   1 ----------*/\n"
                               "     /* Enum Value      */   16 /* 0x0010 */,\n"
                               "     /* Enum String     */\t\"FCD_4096x4096F_MT\",\n"
                               "     /* Sensor Name     */\t\"FCD 4096x4096F MT\",\n"
                               "     /* Cont Support    */  SpTSSMR,\n"
                               "     /* HW Readout Mode */  HRM_FULL_FRAME,\n"
                               "\n"
                               "     /* Ser: Active     */   2048,\n"
                               "     /*      Pre-Dummy  */     20,\n"
                               "     /*      Post-Dummy */     18,\n"
                               "     /*      Tap Size   */      2,\n"
                               "     /* Par: Active     */   2048,\n"
                               "     /*      Pre-Dummy  */      1,\n"
                               "     /*      Post-Dummy */      0,\n"
                               "     /*      Xfer Dummy */      0,\n"
                               "     /*      Tap Size   */      2\n"
                               "  },\n\n\n"
                               "  {  /*--   2 ----------*/\n"
                               "     /* Enum Value      */  132 /* 0x0084 */,\n"
                               "     /* Enum String     */\t\"KAF_2084x2084_MT\",\n"
                               "     /* Sensor Name     */\t\"KAF 2084x2084 MT\",\n"
                               "     /* Cont Support    */  SpTSSMR,\n"
                               "     /* HW Readout Mode */  HRM_FULL_FRAME,\n"
                               "\n"
                               "     /* Ser: Active     */   1042,\n"
                               "     /*      Pre-Dummy  */      4,\n"
                               "     /*      Post-Dummy */      4,\n"
                               "     /*      Tap Size   */      2,\n"
                               "     /* Par: Active     */   1042,\n"
                               "     /*      Pre-Dummy  */      0,\n"
                               "     /*      Post-Dummy */      0,\n"
                               "     /*      Xfer Dummy */      0,\n"
                               "     /*      Tap Size   */      2\n"
                               "  },\n\n\n"
                               "  {  /*--   3 ----------*/\n"
                               "     /* Enum Value      */  134 /* 0x0086 */,\n"
                               "     /* Enum String     */\t\"IL_4100x4096_MT\",\n"
                               "     /* Sensor Name     */\t\"IL C4096\",\n"
                               "     /* Cont Support    */  SpTSSMR,\n"
                               "     /* HW Readout Mode */  HRM_FULL_FRAME,\n"
                               "\n"
                               "     /* Ser: Active     */   2050,\n"
                               "     /*      Pre-Dummy  */     10,\n"
                               "     /*      Post-Dummy */     10,\n"
                               "     /*      Tap Size   */      2,\n"
                               "     /* Par: Active     */   2048,\n"
                               "     /*      Pre-Dummy  */      0,\n"
                               "     /*      Post-Dummy */      0,\n"
                               "     /*      Xfer Dummy */      0,\n"
                               "     /*      Tap Size   */      2\n"
                               "  }" +
                               kDatabaseTail;
  // 0x0F joins enum string, geometry, support and readout. The legacy option is off, so the
  // support text is SpTSSMR alone although the Tessmar bit belongs to the legacy set.
  EXPECT_EQ(generate(0x200, 0x0F), expected);
}

// Covers the parts around the array: both definition blocks in front of it and the statistics
// behind it, with the legacy name switched on.
TEST_F(ChipdbList, DefinitionBlocksLegacyNameAndStatistics) {
  const std::string expected =
      "//=====================================================\n"
      "//  Definition of Supported Cameras\n"
      "//-----------------------------------------------------\n"
      "#define SpNELTO  0x00000001L // NELTO   (LEGACY)\n"
      "#define SpTSSMR  0x00000002L // Tessmar\n"
      "#define SpGulta  0x00000004L // Kupfel cam (WQ08)\n"
      "#define SpSKVLN  0x00000008L // OSKAVEL-LN\n"
      "#define SpZOR_V  0x00000010L // ZOR-V\n"
      "#define SpZOR1D  0x00000020L // ZOR 1D\n"
      "#define SpYRVN3  0x00000040L // Yarvane3\n"
      "#define SpDasku  0x00000080L // Dasku\n"
      "#define SpDskHS  0x00000100L // Dasku-HS\n"
      "#define SpGv10P  0x00000200L // Gavrin10Plus\n"
      "#define SpLegcy  0x00000400L // Legacy cameras\n"
      "\n\n"
      "//=====================================================\n"
      "//  CCD Database Structure\n"
      "//-----------------------------------------------------\n"
      "typedef struct LSDDB\n"
      "{\n"
      "  zy16s EnumVal;      /* Sensor (enum)   */\n"
      "  zy8s  CCDName[48];  /* Sensor Name     */\n"
      "  zy32u ContSup;      /* Cont Support    */\n"
      "} LDB, *LDBPtr, **LDBHndl;\n\n\n" +
      std::string(kDatabaseHead) +
      "  {  /*--   1 ----------*/\n"
      "     /* Enum Value      */   16 /* 0x0010 */,\n"
      "     /* Sensor Name     */\t\"FCD 4096x4096F MT\",\n"
      "     /* Cont Support    */  SpTSSMR | SpLegcy\n"
      "  },\n\n\n"
      "  {  /*--   2 ----------*/\n"
      "     /* Enum Value      */  132 /* 0x0084 */,\n"
      "     /* Sensor Name     */\t\"KAF 2084x2084 MT\",\n"
      "     /* Cont Support    */  SpTSSMR | SpLegcy\n"
      "  },\n\n\n"
      "  {  /*--   3 ----------*/\n"
      "     /* Enum Value      */  134 /* 0x0086 */,\n"
      "     /* Sensor Name     */\t\"IL C4096\",\n"
      "     /* Cont Support    */  SpTSSMR | SpLegcy\n"
      "  }" +
      kDatabaseTail +
      "/*=====================================================\n\n"
      "  Total Number of CCDs: 3\n\n"
      "  Number of CCDs Supported by Cameras\n"
      "    SpTssmr:   3\n"
      "    SpLegcy:   3\n"
      "\n  HW Readout Mode\n"
      "    FULL_FRAME    :   3\n"
      "    FRAME_TRANSFER:   0\n"
      "    INTERLINE     :   0\n\n"
      "  Number of CCDs Supported by multiple cameras = 3\n\n"
      "=====================================================*/\n";
  // 0xF4 is 0x80 + 0x40 + 0x20 + 0x10 + 0x04: legacy, camera bits, structure, statistics and
  // support. The mask has no 0x400, yet SpLegcy is counted, because Tessmar's bit is in the legacy
  // set. That second name also makes all 3 chips multiple ones.
  EXPECT_EQ(generate(0x200, 0xF4), expected);
}

// The structure must list its members in the order of the values that the geometry, support and
// readout options write.
TEST_F(ChipdbList, StructureDefinitionWithEveryMember) {
  // Mask 0x800 selects no chip, which keeps the expected text to the definition and an empty
  // array. 0x2F is the structure option plus the four content options.
  const std::string text = generate(0x800, 0x2F);
  const std::string expected =
      "//=====================================================\n"
      "//  CCD Database Structure\n"
      "//-----------------------------------------------------\n"
      "typedef struct LSDDB\n"
      "{\n"
      "  zy16s EnumVal;      /* Sensor (enum)   */\n"
      "  zy8s  EnumStr[48];  /* Enum String     */\n"
      "  zy8s  CCDName[48];  /* Sensor Name     */\n"
      "  zy32u ContSup;      /* Cont Support    */\n"
      "  zy8u ReadModeSup;   /* Readout Support */\n"
      "  zy16s Ser;          /* Active Pixels   */\n"
      "  zy16s preSer;       /* PrePixel Dummy  */\n"
      "  zy16s pstSer;       /* PostPixel Dummy */\n"
      "  zy16s TapSer;       /* Tap Size        */\n"
      "  zy16s Par;          /* Active Lines    */\n"
      "  zy16s prePar;       /* PreLine Dummy   */\n"
      "  zy16s pstPar;       /* PostLine Dummy  */\n"
      "  zy16s FtD;          /* FrameXfer Dummy */\n"
      "  zy16s TapPar;       /* Tap Size        */\n"
      "} LDB, *LDBPtr, **LDBHndl;\n\n\n" +
      std::string(kDatabaseHead) + kDatabaseTail;
  EXPECT_EQ(text, expected);
}

// A non-zero mask without a usable bit must not fall back to the default families that mask 0
// stands for.
TEST_F(ChipdbList, MasksThatSelectNothingGiveAnEmptyArray) {
  // Content options change nothing here, because they only act on entries and there are none.
  const std::string empty = std::string(kDatabaseHead) + kDatabaseTail;
  struct Case {
    uint32_t mask, options;
  };
  // 0x400 without the legacy option, and bits above 0x400 only.
  for (const Case& c : {Case{0x400, 0}, Case{0x400, 0x0F}, Case{0x800, 0}, Case{0xFFFFF800, 0x0F}}) {
    // Names the mask in the failure message, as all cases share one expectation.
    SCOPED_TRACE(c.mask);
    EXPECT_EQ(generate(c.mask, c.options), empty);
  }
  // The statistics of an empty list name the selected families with 0.
  EXPECT_EQ(generate(0x800, 0x10), empty +
                                       "/*=====================================================\n\n"
                                       "  Total Number of CCDs: 0\n\n"
                                       "  Number of CCDs Supported by Cameras\n"
                                       "\n  HW Readout Mode\n"
                                       "    FULL_FRAME    :   0\n"
                                       "    FRAME_TRANSFER:   0\n"
                                       "    INTERLINE     :   0\n\n"
                                       "  Number of CCDs Supported by multiple cameras = 0\n\n"
                                       "=====================================================*/\n");
}

// Mask 0 stands for the support bits 0x0FF80000, which exclude Tessmar's 0x00040000.
TEST_F(ChipdbList, MaskZeroListsEveryNewerFamilySortedWithoutTessmarOnlyChips) {
  const std::string text = generate(0, 0);
  std::vector<int> chips = listed_chips(text);
  // Worked out from the table instead of a fixed list, so new rows are followed without editing
  // the test. The bit pattern is repeated because the writer's constant is local to its own
  // source.
  std::vector<int> expected;
  for (const auto& r : kChipInfo)
    if (r.support & 0x0FF80000u) expected.push_back(r.chip);
  // The table order is not the output order; the writer sorts by chip number.
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(chips, expected);
  // 16, 132 and 134 are the three chips that the Tessmar mask lists.
  for (int absent : {16, 132, 134, 82}) EXPECT_EQ(std::count(chips.begin(), chips.end(), absent), 0) << absent;
  EXPECT_TRUE(std::is_sorted(chips.begin(), chips.end()));
  // Only numbers and names without options.
  EXPECT_EQ(text.find("Enum String"), std::string::npos);
  // With options 0 neither the values nor the definition blocks may appear.
  EXPECT_EQ(text.find("Cont Support"), std::string::npos);
  // sizeof counts the terminating zero, hence the minus 1.
  EXPECT_EQ(text.substr(0, sizeof kDatabaseHead - 1), kDatabaseHead);
  // The platform's line ends.
  EXPECT_EQ(read_text(dir.file("ccdlistWS.db")).size(), text.size());
}

// The mask decides which chips are listed, but a listed chip shows every family it has. The three
// entries checked below have three, two and one.
TEST_F(ChipdbList, DaskuRowsShowEveryFamilyAndCountMultipleOnce) {
  // Mask bit 5 (0x20) is Dasku; 0x1C is support, readout and statistics.
  const std::string text = generate(0x20, 0x1C);
  // Fixes both the choice of chips and their ascending order.
  EXPECT_EQ(listed_chips(text), (std::vector<int>{135, 136, 144, 151, 152, 156, 157, 158, 160, 161, 178}));
  // The names follow the order of the writer's name table, which is not the order of the bits in
  // the support word: Yarvane, Dasku, Dasku-HS.
  EXPECT_NE(text.find("     /* Enum Value      */  135 /* 0x0087 */,\n"
                      "     /* Sensor Name     */\t\"EEV CCD97B\",\n"
                      "     /* Cont Support    */  SpYRVN3 | SpDasku | SpDskHS,\n"
                      "     /* HW Readout Mode */  HRM_FRAME_TRANSFER\n"),
            std::string::npos);
  // Two families, so this chip adds one to the multiple total, just as chip 135 with three does.
  EXPECT_NE(text.find("     /* Enum Value      */  144 /* 0x0090 */,\n"
                      "     /* Sensor Name     */\t\"Zy 1024x 512BK\",\n"
                      "     /* Cont Support    */  SpDasku | SpDskHS,\n"
                      "     /* HW Readout Mode */  HRM_FRAME_TRANSFER\n"),
            std::string::npos);
  // A single family: no separator in the support text and nothing added to the multiple total.
  EXPECT_NE(text.find("     /* Enum Value      */  151 /* 0x0097 */,\n"
                      "     /* Sensor Name     */\t\"E2V CCD207_00B\",\n"
                      "     /* Cont Support    */  SpDasku,\n"
                      "     /* HW Readout Mode */  HRM_FULL_FRAME\n"),
            std::string::npos);
  // Only the SpDasku line is printed, although chips here also raise the counters of other
  // families: lines outside the selection are left out. The readout totals 4 and 7 add up to the
  // 11 chips.
  const std::string stats =
      "/*=====================================================\n\n"
      "  Total Number of CCDs: 11\n\n"
      "  Number of CCDs Supported by Cameras\n"
      "    SpDasku:  11\n"
      "\n  HW Readout Mode\n"
      "    FULL_FRAME    :   4\n"
      "    FRAME_TRANSFER:   7\n"
      "    INTERLINE     :   0\n\n"
      "  Number of CCDs Supported by multiple cameras = 7\n\n"
      "=====================================================*/\n";
  // Must hold before the subtraction below, which would wrap for a shorter text and make substr
  // throw.
  ASSERT_GE(text.size(), stats.size());
  EXPECT_EQ(text.substr(text.size() - stats.size()), stats);
}

// The shown name and the totals have to apply the same precedence to a chip with several readout
// bits.
TEST_F(ChipdbList, FullFrameWinsOverFrameTransferAndUnknownIsNotCounted) {
  // Nelto: chip 104 has both readout bits.
  const std::string text = generate(0x100, 0x18);
  // Chip 104 is shown as full frame, and the chain of tests in the writer adds it to that total
  // alone.
  EXPECT_NE(text.find("     /* Enum Value      */  104 /* 0x0068 */,\n"
                      "     /* Sensor Name     */\t\"EEV 1024x1024FT CCD47_20\",\n"
                      "     /* HW Readout Mode */  HRM_FULL_FRAME\n"),
            std::string::npos);
  // 21 and 2 make up the 23 Nelto chips, so a chip with both bits is not counted twice.
  EXPECT_NE(text.find("    SpNELTO:  23\n\n  HW Readout Mode\n"
                      "    FULL_FRAME    :  21\n"
                      "    FRAME_TRANSFER:   2\n"
                      "    INTERLINE     :   0\n"),
            std::string::npos);
}

// Mask bit 0x400 and option 0x80 are needed together; either one alone does not select the older
// controllers.
TEST_F(ChipdbList, LegacyMaskWithTheLegacyOptionSelectsTheOlderControllers) {
  // 0x94 is legacy (0x80), statistics (0x10) and support (0x04).
  const std::string text = generate(0x400, 0x94);
  std::vector<int> chips = listed_chips(text);
  // Built from the same bits as the legacy set, 0x000E100F, and sorted as the writer does.
  std::vector<int> expected;
  for (const auto& r : kChipInfo)
    if (r.support & 0x000E100Fu) expected.push_back(r.chip);
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(chips, expected);
  // Chip 26 carries only legacy bits; chip 50 also the Nelto bit.
  EXPECT_NE(text.find("   26 /* 0x001A */,\n     /* Sensor Name     */\t\"EEV  512x 512FT\",\n"
                      "     /* Cont Support    */  SpLegcy\n"),
            std::string::npos);
  // One name stands for all legacy bits, so SpLegcy appears once however many of them a chip has.
  EXPECT_NE(text.find("   50 /* 0x0032 */,\n     /* Sensor Name     */\t\"EEV  256x1024F CCD30\",\n"
                      "     /* Cont Support    */  SpNELTO | SpLegcy\n"),
            std::string::npos);
  // The legacy set meets the Tessmar and Nelto bits, so their lines follow.
  char legacy_line[40];
  // Each listed chip was selected by a legacy bit, so the legacy count must equal the length of
  // the list.
  std::snprintf(legacy_line, sizeof legacy_line, "    SpLegcy: %3d\n", int(chips.size()));
  // Nelto is again 23, as in the Nelto-only list, since its bit alone is enough to be selected
  // here. The legacy line comes after the table of the other families.
  EXPECT_NE(text.find(std::string("    SpNELTO:  23\n    SpTssmr:   3\n") + legacy_line), std::string::npos);
}

// A new list shorter than the old file must not leave old text behind its end.
TEST_F(ChipdbList, AnExistingFileIsReplaced) {
  {
    // The inner block closes the stream, so the old content is on disk before the export opens the
    // same name.
    std::ofstream old(dir.file("ccdlistWS.db"));
    old << std::string(100000, 'x');
  }
  // The empty list is far shorter than the 100000 old characters, so any remainder would show in
  // the comparison.
  EXPECT_EQ(generate(0x800, 0), std::string(kDatabaseHead) + kDatabaseTail);
}

// Covers two reasons why opening fails; in both the export returns before it writes anything.
TEST_F(ChipdbList, AFileThatCannotBeCreatedGivesNonZeroAndWritesNothing) {
  // A folder stands where the file would be.
  ASSERT_EQ(mkdir(dir.file("ccdlistWS.db").c_str(), 0755), 0);
  // 0x7F turns on all parts except the legacy one, so there would be plenty to write if the open
  // succeeded.
  EXPECT_NE(Wendel_GenCleanedUpChipDB(0, 0x7F), 0);
  struct stat st;
  ASSERT_EQ(stat(dir.file("ccdlistWS.db").c_str(), &st), 0);
  // The folder must still be there, neither removed nor replaced by a file.
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  // The host folder is missing altogether.
  os::set_host_folder(dir.file("missing"));
  // The export does not create the missing folder. TearDown sets the host folder back afterwards.
  EXPECT_NE(Wendel_GenCleanedUpChipDB(0, 0x7F), 0);
  EXPECT_FALSE(os::host_file_exists("ccdlistWS.db"));
}

// The open succeeds here and the writing fails, a different path from the test above.
TEST_F(ChipdbList, AFailedWriteIsNotReportedAsSuccess) {
  // /dev/full is a Linux device on which every write fails for lack of space; systems without it
  // skip the test.
  if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
  // The link makes the export open the device under its usual file name.
  ASSERT_EQ(symlink("/dev/full", dir.file("ccdlistWS.db").c_str()), 0);
  // The error may show up while writing, when stdio empties a full buffer, or only at the close;
  // either has to reach the result.
  EXPECT_NE(Wendel_GenCleanedUpChipDB(0, 0x7F), 0);
}

// Calls the translation directly, without a file, so a wrong bit is reported by its mask instead
// of as a difference in a long text.
TEST(ChipdbListSelection, MaskBitsSelectTheirFamilies) {
  struct Case {
    uint32_t mask, options, selection;
  };
  // Each of the ten family bits is tried alone. Option 0x80 adds nothing to mask 0, while 0x400
  // gives 0 without it and 0x000E100F with it. 0x7FF with 0x80 joins everything: 0x0FF80000,
  // Tessmar's 0x00040000 and the legacy set make 0x0FFE100F.
  const Case cases[] = {
      {0, 0, 0x0FF80000},      {0, 0x80, 0x0FF80000},   {0x001, 0, 0x01000000}, {0x002, 0, 0x04000000},
      {0x004, 0, 0x00800000},  {0x008, 0, 0x02000000},  {0x010, 0, 0x00200000}, {0x020, 0, 0x00400000},
      {0x040, 0, 0x08000000},  {0x080, 0, 0x00100000},  {0x100, 0, 0x00080000}, {0x200, 0, 0x00040000},
      {0x400, 0, 0},           {0x400, 0x80, 0x000E100F}, {0x800, 0xFF, 0},     {0x7FF, 0x80, 0x0FFE100F},
  };
  // std::hex prints the mask of a failing case in the notation of the table above.
  for (const Case& c : cases) EXPECT_EQ(chip_list_selection(c.mask, c.options), c.selection) << std::hex << c.mask;
}

}  // namespace

// The sensor chip reports over the chip database's tables and a chip of the
// test's own: the information report, the diagrams of a frame-transfer and a
// full-frame chip, the support bits, the chip list in both modes, and chip
// ids without a name record or without any record.
#include "reports_fixture.h"

namespace {

// Checks the chip reports by writing them to host files, reading these back as strings and
// comparing them with expected text. One chip is defined here with known geometry, so its figures
// can be worked out by hand; the others come from the chip database. Info_report and Diagram
// delete the old file first, so a report that writes nothing cannot pass on earlier text. Spacing
// and line ends are part of the comparison, so a change of layout in a report needs a change here
// too.
class ChipReportsTest : public ReportsTest {
 protected:
  void SetUp() override {
    // Runs first, so nothing in the base set-up can overwrite the records filled in below.
    ReportsTest::SetUp();
    // A frame-transfer chip of 1024 active rows with 4 pre-dummy, 4
    // post-dummy and 2 transfer dummy rows.
    Chip_info_record& c = own_info();
    c.chip = kOwnChip;
    // The 1024 rows count both halves of the frame-transfer chip; the diagram shows 1024 / 2 = 512
    // of them as the active area.
    c.active_lines = 1024, c.active_pixels = 512, c.pre_lines = 4, c.post_lines = 4;
    c.pre_pixels = 12, c.post_pixels = 10, c.ft_dummies = 2, c.serial_taps = 1, c.parallel_taps = 1;
    // A whole and a fractional size cover both printed forms: 16 without decimals and 13.5 with
    // one.
    c.cell_x = 16.0, c.cell_y = 13.5;
    // Together these give 0x0C400002. The two highest bits have no name, so the report lists KX133
    // for 0x2 and Dasku for 0x400000.
    c.support = 0x4000000 | 0x8000000 | 0x400000 | 0x2;
    c.readout = 0x02;
    c.special = 0x0005;
    // The second text is printed as the enum name and the third as the sensor name, and they
    // differ so that a mix-up of the two would show.
    own_name() = {kOwnChip, "OWN_FT", "Own FT"};
  }
  std::string Info_report(int16_t chip) {
    Remove_host_file("@@CCDChipInfo.txt");
    Write_chip_info_report(chip);
    return Host_file("@@CCDChipInfo.txt");
  }
  std::string Diagram(int16_t chip) {
    Remove_host_file("@@CCDChipInfo.txt");
    Write_chip_diagram_report(chip);
    return Host_file("@@CCDChipInfo.txt");
  }
};

// Used by the tests of both reports, which therefore have to print these three lines alike.
constexpr const char* kOwnSupport =
    "  ContSup: 0x0C400002 ( KX133 Dasku )\n"
    "HW RdMode: 0x00000002 ( FrameTrans )\n"
    "  Special: 0x00000005\n";

TEST_F(ChipReportsTest, InformationReportOfAFrameTransferChip) {
  // The id appears in decimal and in hexadecimal, 190 being 0x00BE. The cell gaps are not filled
  // in by this class and are expected as 0.
  EXPECT_EQ(Info_report(kOwnChip), Header("@@CCDChipInfo.txt", 60) + "   Sensor: Own FT [190:0x00BE]\n" + Rule('-', 60) +
                                       "    index:  190   : OWN_FT\n"
                                       "   pixels:  512 \n"
                                       "prePixels:   12 \n"
                                       "postPxels:   10 \n"
                                       "TapPixels:    1 \n"
                                       "    lines: 1024 \n"
                                       " preLines:    4 \n"
                                       "postLines:    4 \n"
                                       "ftDummies:    2 \n"
                                       " TapLines:    1 \n"
                                       "CellSizeX: 16 \n"
                                       "CellSizeY: 13.5 \n"
                                       " CellGapX: 0 \n"
                                       " CellGapY: 0 \n" +
                                       kOwnSupport + Rule('=', 60));
}

TEST_F(ChipReportsTest, DiagramOfAFrameTransferChip) {
  // One line of the masked area with its three mode columns. It is repeated three times above the
  // label and four times below it, so the drawing is not to scale.
  const std::string hashes = "         ###########################      |           |           |       \n";
  const std::string blank = "         |                              ";
  // Derived figures: 12 + 512 + 10 = 534 pixels across, and 2 transfer dummy, 512 active and 4
  // post-dummy rows make the 518 beside the active area. The size table above the drawing still
  // shows the full 1024 rows.
  EXPECT_EQ(Diagram(kOwnChip),
            Header("@@CCDChipInfo.txt", 80) + "   Sensor: Own FT [enum: 190:0x00BE]  (OWN_FT)\n" + Rule('-', 80) +
                "             Pre   Act  Post    FT       Tap   Size  Gap\n"
                "H/Pix/Ser:    12   512    10              1    16     0\n"
                "V/Row/Par:     4  1024     4     2        1  13.5     0\n" +
                Rule('-', 80) + kOwnSupport + Rule('-', 80) + "\n\n" +
                "         |<--------   534 -------->|\n"
                "         | Pre |    Active   | Post|               Readout Mode\n"
                "         +=====+=============+=====+    ==================================\n"
                "  ADC <<-|  12 |      512    |  10 |      FF          FT         Kinetics\n"
                "        -+=====+=============+=====+    ==+=======  ==+=======  ==+=======\n"
                "         ######(Pre Dummies =    4)#      |           |           |       \n" +
                hashes + hashes + hashes + "               Masked Area  =  520       Pre         Storage     Storage\n" +
                hashes + hashes + hashes + hashes +
                "        -+==========================    = | ======  ==+=======  = | ======\n"
                "         |      FT dummies  =    2        |          Pre          |\n"
                "         |--------------------------    --+-------  --+-------    |\n" +
                blank + "  |           |           |\n" + blank + "  |           |           |\n" +
                "        518    Active Area  =  512       Act         Act          |\n" + blank +
                "  |           |         --+-------\n" + blank + "  |           |          Act (KinWin)\n" +
                "         |--------------------------    --+-------  --+-------  --+-------\n"
                "         |     Post dummies =    4       Post                             \n"
                "        -+==========================    ==+=======  ==+=======  ==+======= \n" +
                "\n\n" + Rule('=', 80));
}

TEST_F(ChipReportsTest, DiagramOfAFullFrameChipHasNothingRightOfTheDrawing) {
  // Unlike its namesake in the test before, this line ends after the padding, as no mode columns
  // follow.
  const std::string blank = "         |                              \n";
  // Chip 98: 100 x 1340, 4 and 4 dummy rows, 12 and 8 dummy pixels, full frame.
  EXPECT_EQ(Diagram(98), Header("@@CCDChipInfo.txt", 80) + "   Sensor: " + Display_name(98) +
                             " [enum: 98:0x0062]  (EEV_100x1340_B)\n" + Rule('-', 80) +
                             "             Pre   Act  Post    FT       Tap   Size  Gap\n"
                             "H/Pix/Ser:    12  1340     8              1    20     0\n"
                             "V/Row/Par:     4   100     4     0        1    20     0\n" +
                             Rule('-', 80) +
                             "  ContSup: 0x010A1002 ( KX133 KX133_2MHz KX133_5MHz NELTO Gulta )\n"
                             "HW RdMode: 0x00000001 ( FullFrame )\n"
                             "  Special: 0x00000000\n" +
                             Rule('-', 80) + "\n\n" +
                             "         |<--------  1360 -------->|\n"
                             "         | Pre |    Active   | Post|    \n"
                             "         +=====+=============+=====+    \n"
                             "  ADC <<-|  12 |     1340    |   8 |    \n"
                             "        -+=====+=============+=====+    \n"
                             "         |     Pre dummies  =    4\n"
                             "         |--------------------------    \n" +
                             blank + blank + "        108    Active Area  =  100      \n" + blank + blank +
                             "         |--------------------------    \n"
                             "         |     Post dummies =    4      \n"
                             "        -+==========================    \n" +
                             "\n\n" + Rule('=', 80));
}

TEST_F(ChipReportsTest, SupportBitsWithoutANameAppearOnlyInTheValue) {
  Chip_info_record c{};
  // Neither bit has a name: the value shows them, while the parentheses stay empty.
  c.support = 0x4000000 | 0x8000000;
  // Adds up to 0x89, which has to give three names.
  c.readout = 0x80 | 0x08 | 0x01;
  FILE* f = Open_app_file("flags.txt", "w");
  Write_chip_support_flags(f, &c);
  // With all 32 bits set, the value prints as 0xFFFFFFFF but just eleven names follow. The readout
  // line is the same as in the first block.
  c.support = 0xFFFFFFFF;
  Write_chip_support_flags(f, &c);
  // A null record has to add nothing: the expected text ends after the second block.
  Write_chip_support_flags(f, nullptr);
  // Closing flushes the buffered text, so it has to come before the file is read back.
  std::fclose(f);
  EXPECT_EQ(Host_file("flags.txt"),
            "  ContSup: 0x0C000000 ( )\n"
            "HW RdMode: 0x00000089 ( FullFrame Interline Special )\n"
            "  Special: 0x00000000\n"
            "  ContSup: 0xFFFFFFFF ( KX133 KX133_2MHz KX133_5MHz Tessmar NELTO Dasku Yarvane3 Karvok Ulmeth Gulta "
            "KarvokIR )\n"
            "HW RdMode: 0x00000089 ( FullFrame Interline Special )\n"
            "  Special: 0x00000000\n");
}

TEST_F(ChipReportsTest, ChipsWithoutNameOrGeometryGetTheFixedTexts) {
  // Chip 82 has a geometry record but no name record; 83 has no record at all.
  const std::string info82 = Info_report(82);
  // Cut off before the pixel line, since the geometry of chip 82 is the database's own and not the
  // subject here. The missing name shows as UNKNOWN both in the sensor line and in the index line.
  EXPECT_EQ(info82.substr(0, info82.find("   pixels:")),
            Header("@@CCDChipInfo.txt", 60) + "   Sensor: UNKNOWN [82:0x0052]\n" + Rule('-', 60) +
                "    index:   82   : UNKNOWN\n");
  const std::string none = " ***** No chip information in the chip database\n";
  // Without a geometry record this one line replaces the index and all values, while the header,
  // the sensor line and the closing rule remain.
  EXPECT_EQ(Info_report(83),
            Header("@@CCDChipInfo.txt", 60) + "   Sensor: UNKNOWN [83:0x0053]\n" + Rule('-', 60) + none + Rule('=', 60));
  // The diagram report uses the same text in place of the size table, the support lines and the
  // drawing, and keeps its two newlines before the closing rule.
  EXPECT_EQ(Diagram(83), Header("@@CCDChipInfo.txt", 80) + "   Sensor: UNKNOWN [enum: 83:0x0053]  (UNKNOWN)\n" +
                             Rule('-', 80) + none + "\n\n" + Rule('=', 80));
  // The id -1 prints as the 16-bit value 0xFFFF. Comparing the position with the length of the
  // header requires the sensor line to follow it directly; a missing line gives npos and fails as
  // well.
  EXPECT_EQ(Diagram(-1).find("   Sensor: UNKNOWN [enum: -1:0xFFFF]  (UNKNOWN)\n"), Header("@@CCDChipInfo.txt", 80).size());
}

TEST_F(ChipReportsTest, ChipListOfTheDaskuInBothModes) {
  // The head is the same in both modes; its count of 11 has to agree with the numbered rows below.
  const std::string top = Header("@@CCDChipList.txt", 76) + "   System: Dasku -- Wendel has 11 CCDs for the system\n";
  Write_chip_list_report(28, 1);
  // Mode 1 lists the display names. The rows are not sorted by id: 161 is followed by 135. Each
  // row has a space before its newline, unlike those of mode 2.
  EXPECT_EQ(Host_file("@@CCDChipList.txt"), top + "  List of: Chip names for Intrapixel dat\n" + Rule('=', 76) +
                                               "   #: enum(in HEX): Name \n" + Rule('-', 76) +
                                               "   1: 151 (0x0097): {E2V CCD207_00B} \n"
                                               "   2: 152 (0x0098): {E2V CCD207_10B} \n"
                                               "   3: 160 (0x00A0): {E2V CCD207_00B+} \n"
                                               "   4: 161 (0x00A1): {E2V CCD207_10B+} \n"
                                               "   5: 135 (0x0087): {EEV CCD97B} \n"
                                               "   6: 156 (0x009C): {EEV CCD97B+} \n"
                                               "   7: 136 (0x0088): {EEV CCD201B} \n"
                                               "   8: 157 (0x009D): {EEV CCD201B+} \n"
                                               "   9: 178 (0x00B2): {EEV CCD351B} \n"
                                               "  10: 144 (0x0090): {Zy 1024x 512BK} \n"
                                               "  11: 158 (0x009E): {Zy 1024x 512BK+} \n" +
                                               Rule('=', 76));
  // The file is not deleted in between, so the exact comparison below also fails if text of the
  // first list is left over.
  Write_chip_list_report(28, 2);
  // Mode 2 lists the enum names. The three marks are x in each row, as these chips have an
  // information, a name and a timing entry.
  EXPECT_EQ(Host_file("@@CCDChipList.txt"), top + "  List of: DB's Info/Name/Timing implementation\n" + Rule('=', 76) +
                                               "   #: I-N-T: enum(Name) Info/Name/Timing\n" + Rule('-', 76) +
                                               "   1: x-x-x: 151 (E2V_200x1600_CCD207_00B)\n"
                                               "   2: x-x-x: 152 (E2V_400x1600_CCD207_10B)\n"
                                               "   3: x-x-x: 160 (E2V_200x1600_CCD207_00B_2)\n"
                                               "   4: x-x-x: 161 (E2V_400x1600_CCD207_10B_2)\n"
                                               "   5: x-x-x: 135 (E2V_1024x512_CCD97B)\n"
                                               "   6: x-x-x: 156 (E2V_1024x512_CCD97B_2)\n"
                                               "   7: x-x-x: 136 (E2V_2048x1024_CCD201B)\n"
                                               "   8: x-x-x: 157 (E2V_2048x1024_CCD201B_2)\n"
                                               "   9: x-x-x: 178 (E2V_CCD351B)\n"
                                               "  10: x-x-x: 144 (Zy_1024x512_BK)\n"
                                               "  11: x-x-x: 158 (Zy_1024x512_BK_2)\n" +
                                               Rule('=', 76));
}

TEST_F(ChipReportsTest, ChipListMarksMissingRecordsAndSkipsUnlistedTypes) {
  // The cast removes const so that two functions of the database can be replaced; the list report
  // then gets its chips from the lambdas below.
  auto* db = const_cast<Chip_database*>(Get_chip_database());
  db->get_num_of_supported_ccd = [](int32_t) -> int16_t { return 3; };
  // The index starts at 0 and the printed number at 1, so index 2, the test's own chip, appears as
  // row 3.
  db->get_enum_supported_ccd = [](int32_t, int32_t i) -> int32_t { return i == 0 ? 82 : i == 1 ? 83 : kOwnChip; };
  Write_chip_list_report(31, 2);
  const std::string s = Host_file("@@CCDChipList.txt");
  // The marks stand in the order information, name, timing. Chip 82 lacks the name, 83 lacks all
  // three, and the test's own chip lacks the timing. If row 1 were missing, find would return npos
  // and substr would throw, which fails the test.
  EXPECT_EQ(s.substr(s.find("   1:")), "   1: x- -x:  82 (UNKNOWN)\n   2:  - - :  83 (UNKNOWN)\n"
                                      "   3: x-x- : 190 (OWN_FT)\n" + Rule('=', 76));
  // Mode 0 prints rows in the form that mode 1 has in the test before. Chips without a name record
  // are listed as UNKNOWN and not dropped, so the numbering still runs to 3.
  Write_chip_list_report(31, 0);
  const std::string names = Host_file("@@CCDChipList.txt");
  EXPECT_EQ(names.substr(names.find("   1:")), "   1:  82 (0x0052): {UNKNOWN} \n   2:  83 (0x0053): {UNKNOWN} \n"
                                              "   3: 190 (0x00BE): {Own FT} \n" + Rule('=', 76));
  // These types must produce no file. The deletion before each call is needed because the list
  // written above would otherwise still exist and fail the check.
  for (int16_t type : {27, 0, 37, 11}) {
    Remove_host_file("@@CCDChipList.txt");
    Write_chip_list_report(type, 1);
    EXPECT_FALSE(Host_file_exists("@@CCDChipList.txt")) << type;
  }
  // The 14 types that must have a name. Type 27 lies inside the range but is not among them, which
  // agrees with its refusal above.
  for (int32_t type : {10, 18, 24, 25, 26, 28, 29, 30, 31, 32, 33, 34, 35, 36})
    EXPECT_NE(Get_system_type_name(type), nullptr) << type;
  EXPECT_STREQ(Get_system_type_name(35), "Dasku-HS");
  EXPECT_STREQ(Get_system_type_name(18), "KX133_5MHz");
}

TEST_F(ChipReportsTest, TheLaterReportReplacesTheEarlier) {
  // Calls the two writers directly, as Diagram and Info_report delete the file first and would
  // hide text left from the earlier report.
  Write_chip_diagram_report(kOwnChip);
  Write_chip_info_report(kOwnChip);
  // These words occur in the diagram of a frame-transfer chip but not in the information report,
  // whose own line reads "HW RdMode", so finding them would mean that old text survived.
  EXPECT_EQ(Host_file("@@CCDChipInfo.txt").find("Readout Mode"), std::string::npos);
  EXPECT_NE(Host_file("@@CCDChipInfo.txt").find("    index:  190"), std::string::npos);
}

}  // namespace

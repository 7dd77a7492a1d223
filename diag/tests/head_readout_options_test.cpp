// Codes 2 to 8 of the camera heads: the settings the scan builders read,
// their rules and the pending updates they mark, the pipeline pairs of a
// frame-transfer sensor and the row configurator's list file.
#include <algorithm>
#include <functional>
#include <sstream>

#include "diag/readout_options.h"
#include "head_diag_fixture.h"
#include "scan/scan_page.h"

namespace {

constexpr int32_t kFrameTransferChip = 74;  // 512 active rows, 10 pre-active and 10 transfer dummy rows
constexpr int32_t kFullFrameChip = 1;

class DiagReadoutTest : public DiagHeadTest {
 protected:
  void Select(int32_t code) { ASSERT_EQ(Set(180, code), 1); }
  void Clear_marks() { o->Readout_update_mask = o->Hw_update_mask = 0; }
  std::string List() {
    const std::string s = Host_file("@@Pipeline Readout.txt");
    // Past the header (its time stamp).
    size_t p = 0;
    for (int i = 0; i < 4 && p != std::string::npos; ++i) p = s.find('\n', p + 1);
    return p == std::string::npos ? s : s.substr(p + 1);
  }
  // Runs the row configurator with 181..184 and 185 = what.
  int32_t Configure(std::vector<int32_t> cells, int32_t what) {
    Select(8);
    for (size_t i = 0; i < cells.size(); ++i) Set(static_cast<int32_t>(181 + i), cells[i]);
    Set(185, what);
    return Get(185);
  }
};

TEST_F(DiagReadoutTest, Code2SchemesResetTheCountsAndMarkTheUpdates) {
  Open(27);
  Select(2);
  Set(181, 3);
  EXPECT_EQ(Get(181), 3);
  EXPECT_EQ(P()->pbc_counts[0], 8);
  EXPECT_EQ(P()->pbc_counts[2], 0);
  Clear_marks();
  Set(181, 1);
  EXPECT_EQ(std::vector<int32_t>({Get(181), Get(182), Get(183), Get(184)}), std::vector<int32_t>({1, 6, 0, 4}));
  EXPECT_EQ(o->Readout_update_mask, 0x4u);
  EXPECT_EQ(o->Hw_update_mask, 0x1300u);
  EXPECT_EQ(Scan_settings(o)->pbc_usage, 1);
  EXPECT_EQ(Cells()[0], 0) << "nothing is stored in cell 181";
  Clear_marks();
  Set(181, 1);
  EXPECT_EQ(o->Readout_update_mask | o->Hw_update_mask, 0u) << "the same scheme again marks nothing";
  Set(181, -1);
  EXPECT_EQ(Scan_settings(o)->pbc_usage, 0);
  EXPECT_EQ(Get(181), 1) << "the scheme stays";
  Set(181, 7);
  EXPECT_EQ(Get(181), 1);
}

TEST_F(DiagReadoutTest, Code2CountsFollowTheScheme) {
  Open(27);
  o->col_predummy = 30;
  Select(2);
  Set(181, 1);
  Set(182, 50);
  EXPECT_EQ(Get(182), 6) << "more than the pre-dummy pixels in scheme 1";
  Set(184, 31);
  EXPECT_EQ(Get(184), 4);
  Set(182, 30);
  EXPECT_EQ(Get(182), 30);
  Set(181, 2);
  Clear_marks();
  Set(182, 50);
  EXPECT_EQ(Get(182), 50);
  EXPECT_EQ(o->Readout_update_mask, 0x4u);
  Set(183, 50);
  EXPECT_EQ(Get(183), 0) << "END_PBC below the PBC count";
  Set(183, 49);
  EXPECT_EQ(Get(183), 49);
  Set(182, 0);
  EXPECT_EQ(Get(182), 50);
  for (int32_t v : {0, 1, 3}) {
    Set(185, v);
    EXPECT_EQ(Get(185), v);
  }
  Set(185, 2);
  EXPECT_EQ(Get(185), 3);
}

TEST_F(DiagReadoutTest, Code2ChangesReachTheHeadAtTheNextProgramming) {
  Open(27);
  Write_run_control(0, 1, Port());  // configured: the frame marks nothing itself
  Clear_marks();
  log().clear();
  Call<int32_t>(kProgram_controller);
  auto count = [&](const std::string& line) {
    const Lines w = Writes();
    return std::count(w.begin(), w.end(), line);
  };
  EXPECT_EQ(count(W(0x26, 0xD000)) + count(W(0x26, 0xE000)), 0) << "nothing pending, no scan page";
  Select(2);
  Set(181, 2);  // the frame scheme: a line of 14 PBC pixels in front of each clean page
  log().clear();
  Call<int32_t>(kProgram_controller);
  // The pre-clean and clean pages are written again, each with its PBC line.
  EXPECT_EQ(count(W(0x26, 0xD000)), 2);
  EXPECT_EQ(count(W(0x26, 0xE000)), 2);
  EXPECT_EQ(count(W(0x24, kHzNrmlPbc)), 28);
  EXPECT_EQ(o->Hw_update_mask & 0x300u, 0u);
}

TEST_F(DiagReadoutTest, Code3ItemsWithTheirTypesAndRules) {
  Open(27);
  o->col_predummy = 20;
  Select(3);
  Scan_settings(o)->pbc_overscan_extra = 7;
  Set(181, 9);
  EXPECT_EQ(Cells()[1], 7) << "the item's value into cell 182";
  Set(182, -1);
  EXPECT_EQ(Scan_settings(o)->pbc_overscan_extra, 7);
  Set(182, 21);
  EXPECT_EQ(Scan_settings(o)->pbc_overscan_extra, 7);
  Set(182, 20);
  EXPECT_EQ(Scan_settings(o)->pbc_overscan_extra, 20);
  EXPECT_EQ(Cells()[1], 20);
  struct Case {
    int32_t item, value, stored;
    std::function<int32_t()> setting;
  };
  const std::vector<Case> cases = {
      {2, 5, 1, [&] { return Scan_settings(o)->row_bin_in_lines; }},
      {12, 9, 1, [&] { return static_cast<int32_t>(get_private_byte(o, kPByteScanLoopsOff)); }},
      {14, 4, 4, [&] { return Scan_settings(o)->loop_chunk; }},
      {15, 0, 0, [&] { return Scan_settings(o)->loop_no_dummy; }},
      {1, 3, 1, [&] { return static_cast<int32_t>(get_private_byte(o, kPByteExtraVerticalWord)); }},
  };
  for (const Case& c : cases) {
    Set(181, c.item);
    Set(182, c.value);
    EXPECT_EQ(c.setting(), c.stored) << c.item;
  }
  Set(181, 14);
  EXPECT_EQ(Cells()[1], 4);
  Set(182, 0);
  EXPECT_EQ(Scan_settings(o)->loop_chunk, 4) << "a chunk of at least 1";
  // Items of other types leave cell 182 and change nothing.
  Set(183, 55);
  for (int32_t item : {3, 5, 7, 13, 16}) {
    Set(182, 66);
    Set(181, item);
    EXPECT_EQ(Cells()[1], 66) << item;
  }
  EXPECT_EQ(Cells()[2], 55) << "183 is stored";
  // Item 99 without option 9 leaves cell 182 and sets nothing.
  Set(182, 66);
  Set(181, 99);
  EXPECT_EQ(Cells()[1], 66);
  Set(182, 2);
  EXPECT_EQ(Scan_settings(o)->band_shift_mode, 0);
}

TEST_F(DiagReadoutTest, Code3EmccdItemsOnTheirOwnType) {
  Create(28);
  Select(3);
  auto* ext = static_cast<uint8_t*>(P()->ext_record);
  ASSERT_NE(ext, nullptr);
  // The family's defaults: EMCCD value 1 is 8, switch 1 on.
  Set(181, 3);
  EXPECT_EQ(Cells()[1], 8);
  Set(181, 6);
  EXPECT_EQ(Cells()[1], 1);
  Set(181, 3);
  Set(182, 12);
  int32_t value1 = 0;
  std::memcpy(&value1, ext + kExtWordEmccdValue1, 4);
  EXPECT_EQ(value1, 12);
  Set(181, 6);
  Set(182, 1);
  Set(181, 5);
  Set(182, 1);
  EXPECT_EQ(ext[kExtByteEmccdSwitch2], 0) << "only while switch 1 is off";
  Set(181, 6);
  Set(182, 0);
  Set(181, 5);
  Set(182, 1);
  EXPECT_EQ(ext[kExtByteEmccdSwitch2], 1);
  Set(181, 7);
  Set(182, 77);
  Set(181, 7);
  EXPECT_EQ(Cells()[1], 77) << "the intensified family's item";
}

TEST_F(DiagReadoutTest, Code3LineStartOnTheIntensifiedHead) {
  Create(29);
  const std::vector<uint8_t> before(static_cast<uint8_t*>(P()->ext_record),
                                    static_cast<uint8_t*>(P()->ext_record) + kExtByteLineStart);
  Select(3);
  Set(181, 7);
  EXPECT_EQ(Cells()[1], 0);
  Set(182, 5);
  Set(181, 7);
  EXPECT_EQ(Cells()[1], 1);
  EXPECT_EQ(std::vector<uint8_t>(static_cast<uint8_t*>(P()->ext_record),
                                 static_cast<uint8_t*>(P()->ext_record) + kExtByteLineStart),
            before)
      << "the family's own fields stay";
}

TEST_F(DiagReadoutTest, Code3LoopedBandModeWithOption9) {
  Open(27);
  P()->option_mask = 0x22;  // option 9
  set_private_word(o, kPWordBandModeEnable, 1);
  Scan_settings(o)->band_shift_mode = 1;
  o->sensorMode = 9;
  o->sensor_rows = 100;
  Select(3);
  Set(181, 99);
  EXPECT_EQ(Cells()[1], 1);
  Clear_marks();
  Set(182, 3);
  EXPECT_EQ(Scan_settings(o)->band_shift_mode, 1);
  Set(182, 2);
  EXPECT_EQ(Scan_settings(o)->band_shift_mode, 2);
  EXPECT_EQ(o->sensor_rows, 50);
  EXPECT_EQ(o->image_height, 50);
  EXPECT_EQ(o->Readout_update_mask, 0x6u);
  EXPECT_EQ(o->Hw_update_mask, 0x4700u);
  set_private_word(o, kPWordBandModeEnable, 0);
  Set(182, 1);
  EXPECT_EQ(Scan_settings(o)->band_shift_mode, 2) << "the family value must enable it";
}

TEST_F(DiagReadoutTest, Code4CleanAndEarlyLines) {
  Open(27);
  o->serial_length = 1100;
  Select(4);
  Scan_settings(o)->early_lines = 33;
  Set(181, -2);
  EXPECT_EQ(Cells()[1], 33);
  Clear_marks();
  Set(182, -5);
  EXPECT_EQ(Scan_settings(o)->early_lines, 190);
  EXPECT_EQ(o->Readout_update_mask, 0x4u);
  Set(181, -1);
  Set(182, 77);
  EXPECT_EQ(Scan_settings(o)->cont_clean_pixels, 77);
  EXPECT_EQ(o->Hw_update_mask, 0x400u);
  Set(182, -1);
  EXPECT_EQ(Scan_settings(o)->cont_clean_pixels, 1100) << "the serial length again";
  Set(181, -3);
  EXPECT_EQ(Cells()[1], 0);
  Set(182, 5);
  EXPECT_EQ(Scan_settings(o)->dg_flags[1], 1);
  Set(185, 9);
  EXPECT_EQ(Get(185), 9);
}

TEST_F(DiagReadoutTest, Code5PairsOnlyInFrameTransfer) {
  Open(27);
  o->sensor_type = kFrameTransferChip;
  o->sensorMode = 1;
  Select(5);
  Set(181, 1);
  EXPECT_EQ(P()->scan_paging, 1);
  Set(181, 2);
  EXPECT_EQ(P()->scan_paging, 1);
  for (int32_t p = 181; p <= 185; ++p) EXPECT_EQ(Get(p), -1) << p;
  o->sensorMode = 2;
  Set(182, 10);
  Set(184, 2);
  const int32_t pairs = Get(181);
  EXPECT_GT(pairs, 2);
  EXPECT_EQ(Get(182), 10);
  EXPECT_EQ(Get(184), 2);
  const int32_t second = Get(185);
  EXPECT_GE(second, 10);
  EXPECT_GT(Cells()[2], 0) << "the last pair's image size";
  EXPECT_LT(Cells()[2], second);
  Set(184, pairs + 1);
  Set(185, 4);
  EXPECT_EQ(Get(185), 4) << "no such pair: the cell";
}

TEST_F(DiagReadoutTest, Code6SpecialReadout) {
  Open(27);
  Select(6);
  Set(181, 1);
  Set(182, 7);
  Set(183, 3);
  EXPECT_EQ(Get(181), 1);
  EXPECT_EQ(Get(182), 1);
  EXPECT_EQ(Get(183), 3);
  EXPECT_EQ(get_private_word(o, kPWordSpecialReadoutMode), 1);
}

TEST_F(DiagReadoutTest, Code7ManualScanMode) {
  Open(27);
  Select(7);
  struct Case {
    int32_t value, mode, scheme;
  };
  for (const Case& c : {Case{3, 3, 4}, Case{6, 0, 0}, Case{5, 5, 4}, Case{0, 0, 0}}) {
    Set(181, -1);
    Set(182, c.value);
    EXPECT_EQ(P()->manual_scan[0], c.mode) << c.value;
    int32_t scheme = -1;
    ASSERT_EQ(Call<int32_t>(kGetLongParam, int32_t{258}, &scheme), 1);
    EXPECT_EQ(scheme, c.scheme) << c.value;
  }
  Set(183, 11);
  Set(184, 12);
  EXPECT_EQ(P()->manual_scan[1], 11);
  EXPECT_EQ(P()->manual_scan[2], 12);
  Set(181, -2);
  EXPECT_EQ(Cells()[1], 0);
  Set(182, 1);
  EXPECT_EQ(get_private_byte(o, kPByteNoSccProg), 1);
  Set(183, 99);
  EXPECT_EQ(P()->manual_scan[1], 11) << "only with cell 181 = -1";
}

const char* const kUsageSensor =
    "  Diagnostic Sequence:\n"
    "----------------------------------------------------------------------------\n"
    "  Prm180 = 8 (Pipeline Readout Row Configurator)\n"
    "  Prm181 = [enum value of the target CCD (0 for the current CCD)]\n"
    "  Prm182 = Minimum image size (default=10)\n"
    "  Prm183 = 0 for a summary list (default)\n"
    "           1 for a detailed list\n"
    "           2 for SW list\n"
    "  Prm185 = 1 to generate the list\n"
    "============================================================================\n"
    "   Sensor: ZyD 1024x 512SFT [74:0x004A]\n"
    "----------------------------------------------------------------------------\n"
    "         : PreDmy  Active PostDmy  XferShifts\n"
    "----------------------------------------------------------------------------\n"
    "HW Pxs(H):      2      64       5\n"
    "HW Rws(V):     10     256       0      10\n"
    "============================================================================\n";
const std::string kRule(76, '-');

TEST_F(DiagReadoutTest, Code8SummaryOfTheCurrentChip) {
  Open(27);
  o->sensor_type = kFrameTransferChip;
  Select(8);
  EXPECT_EQ(Cells()[1], 10) << "the minimum image size preset";
  Set(185, 1);
  EXPECT_EQ(Get(185), 0);
  std::string pairs;
  const int rows[][2] = {{84, 0}, {78, 10}, {48, 0}, {42, 10}, {32, 0}, {28, 10}, {24, 0}, {19, 10}, {18, 0}, {12, 10}};
  int n = 0;
  for (const auto& r : rows) {
    char line[96];
    std::snprintf(line, sizeof line, "\n\n     %3d :  %5d   %5d               _______    _______", ++n, r[0], r[1]);
    pairs += line;
  }
  EXPECT_EQ(List(), std::string(kUsageSensor) + "\n" + kRule + "\n     Num :   Rows   FTDmy               Readout   Rep.Rate\n" +
                        kRule + pairs + "\n" + kRule + "\n");
}

TEST_F(DiagReadoutTest, Code8DetailedAndSoftwareLists) {
  Open(27);
  o->sensor_type = 5;  // the chip comes from cell 181
  ASSERT_EQ(Configure({kFrameTransferChip, 40, 1}, 1), 0);
  EXPECT_EQ(List(), std::string(kUsageSensor) + "\n" + kRule +
                        "\n     Active Pre-  Post-          #Images          Readout  Rep. Rate"
                        "\nNum:  size   Act   Act    Total  in mask           (msec)    (Hz)\n" +
                        kRule +
                        "\n\n  1:    84     0    12      96      1             ______    ______"
                        "\n\n  2:    78    10     1      89      1             ______    ______"
                        "\n\n  3:    42    10     2      54      2             ______    ______\n" +
                        kRule + "\n");
  EXPECT_EQ(o->sensor_type, 5) << "the object's chip is restored";
  const std::string legend =
      "          +-- Frame Transfer shift     Custom chip settings:\n"
      "          |                            ---------------------\n"
      "          |     +--------------------- # of Pre and FT dummies\n"
      "          |     |       +------------- Active rows\n"
      "          |     |       |       +----- # of Post dummies\n"
      "          |     |       |       |     \n"
      "Num:  FTSize   Pre   Active   Extra    : #Img\n";
  const std::string software = kRule + "\n" + legend + kRule + "\n" +
                               "  1:     96     0      84     (12)     :   1\n"
                               "  2:     89    10      78     ( 1)     :   1\n"
                               "  3:     54    10      42     ( 2)     :   2\n" +
                               kRule + "\n";
  ASSERT_EQ(Configure({kFrameTransferChip, 40, 2}, 1), 0);
  EXPECT_EQ(List(), std::string(kUsageSensor) + software);
  ASSERT_EQ(Configure({kFrameTransferChip, 40, 3}, 1), 0);
  EXPECT_EQ(List(), std::string(kUsageSensor) +
                        "\n  typedef struct \n  {\n"
                        "    short FTSize;      // FT shift rows\n"
                        "    short ImageSize;   // Active area\n"
                        "    short Pattern;     // Pre dummies(=0) or not(=1)\n"
                        "    short NumOfImages; // in the masked area\n"
                        "  } HiSpd;\n" +
                        software);
}

TEST_F(DiagReadoutTest, Code8GivenNumbers) {
  Open(27);
  ASSERT_EQ(Configure({100, 4}, 2), 0);
  const std::string s = List();
  const std::string head =
      "  Diagnostic Sequence:\n" + kRule + "\n" +
      "  Prm180 = 8 (Pipeline Readout Row Configurator)\n"
      "  Prm181 = Masked row size\n"
      "  Prm182 = Pre-active dummy rows\n"
      "  Prm185 = 2 to generate the list\n" +
      std::string(76, '=') + "\nMaskedRws: 100\n   FT Dmy: 4\n" + kRule + "\n";
  EXPECT_EQ(s.substr(0, head.size()), head);
  EXPECT_NE(s.find("Num:  FTSize   Pre   Active   Extra    : #Img\n"), std::string::npos);
  ASSERT_EQ(Configure({40, 3}, 2), 0);
  EXPECT_NE(List().find("   FT Dmy: 3\nNo pair found!"), std::string::npos);
}

TEST_F(DiagReadoutTest, Code8WithoutAPipelineChip) {
  Open(27);
  struct Case {
    const char* what;
    std::vector<int32_t> cells;
    int32_t what_185;
  };
  const Case cases[] = {{"another list", {}, 3},
                        {"a full-frame chip", {kFullFrameChip}, 1},
                        {"a chip the database does not know", {30000}, 1}};
  for (const Case& c : cases) {
    ASSERT_EQ(Configure(c.cells, c.what_185), 0) << c.what;
    EXPECT_EQ(List(), "This chip does not do the pipeline transfer.") << c.what;
  }
}

}  // namespace

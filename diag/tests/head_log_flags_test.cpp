// The log and listing switches of codes 31 to 39, code 38's read-back of the
// simulated head's scan memory into the "_RB" report (cut at its ends or
// not, a fixture with too few end words, negative counts, a failed read),
// and the failed-initialisation log.
#include <regex>
#include <string>

#include "head_diag_fixture.h"
#include "diag/log_flags.h"
#include "scan/scan_page.h"

namespace {

std::vector<std::string> g_calls;

// The numbers of vertical and horizontal words a scan-page report lists.
std::string Listed(const std::string& report) {
  const std::regex count(R"(Num of Instructions = (\d+))");
  std::string out;
  for (auto it = std::sregex_iterator(report.begin(), report.end(), count); it != std::sregex_iterator(); ++it)
    out += (out.empty() ? "" : " ") + (*it)[1].str();
  return out;
}

class LogFlagsTest : public DiagHeadTest {
 protected:
  void SetUp() override {
    DiagHeadTest::SetUp();
    g_calls.clear();
  }
  // Words of a scan-RAM page of the given kind, put into the head's memory
  // through its address and data registers.
  void Load_scan_ram(uint8_t kind, const std::vector<uint16_t>& h, const std::vector<uint16_t>& v) {
    const uint8_t saved = Get_scan_kind(o);
    Set_scan_kind(o, kind);
    int32_t h_page = 0, v_page = 0;
    Get_scan_ram_pages(o, &h_page, &v_page);
    Set_scan_kind(o, saved);
    auto put = [&](uint32_t address_reg, uint32_t data_reg, int32_t page, const std::vector<uint16_t>& words) {
      head->registers().write(address_reg, static_cast<uint32_t>(page), 2);
      for (uint16_t w : words) head->registers().write(data_reg, w, 2);
    };
    put(38, 36, h_page, h);
    put(34, 32, v_page, v);
  }
  // Code 38 with counts and the cut switch; the result in cell 185.
  int32_t Read_back(int32_t kind, int32_t v_words, int32_t h_words, int32_t cut) {
    Set(180, 38);
    Set(181, kind);
    Set(182, v_words);
    Set(183, h_words);
    Set(185, cut);
    return Get(185);
  }
};

TEST_F(LogFlagsTest, TheSwitchWordsOfCodes31To34) {
  struct Case {
    int32_t code;
    int32_t Diag_block::*word;
    int32_t start;
    std::vector<std::pair<int32_t, int32_t>> sets;
    int32_t word_after;
    int32_t get_181, get_182;
  };
  const Case cases[] = {
      {31, &Diag_block::scan_listing, 0, {{181, 1}, {182, 3}}, 0x103, 1, 3},  // kinds 1 and 2, appended
      {31, &Diag_block::scan_listing, 0x11F, {{182, 0x104}}, 0x104, 1, 4},   // bit 8 kept
      {32, &Diag_block::register_group, 0x100, {{181, 0}, {182, 5}}, 5, 0, 5},
      {33, &Diag_block::exec_time, 0, {{182, 7}}, 4, 0, 1},
      {33, &Diag_block::exec_time, 0x104, {{182, 0}}, 0x100, 1, 0},
      {34, &Diag_block::failed_init_log, 0, {{181, 9}, {182, 1}}, 0x101, 1, 1},
  };
  Create(27);
  for (const Case& c : cases) {
    Diag()->*c.word = c.start;
    Set(180, c.code);
    for (auto [p, v] : c.sets) Set(p, v);
    EXPECT_EQ(Diag()->*c.word, c.word_after) << c.code;
    EXPECT_EQ(Get(181), c.get_181) << c.code;
    EXPECT_EQ(Get(182), c.get_182) << c.code;
    EXPECT_EQ(Cells(), (std::vector<int32_t>{0, 0, 0, 0, 0})) << c.code << ": 181 and 182 are not stored";
  }
}

TEST_F(LogFlagsTest, TheOtherSwitchesOfCodes31And36To39) {
  Create(29);
  Head_family(29)->write_tg_diag_word = [](Controller_object*, uint16_t v) {
    g_calls.push_back("item 3840 = " + std::to_string(v));
    return int32_t{1};
  };
  Set(180, 31);
  Set(183, -1);
  Set(184, 1);
  EXPECT_EQ(get_private_byte(o, kPByteGsccWithExposure), 1);
  EXPECT_EQ(Cells()[3], 0) << "cell 184 unchanged";
  EXPECT_EQ(Get(184), 1);
  Set(183, -2);
  Set(184, 5);
  EXPECT_EQ(get_private_byte(o, kPByteUserRoiListing), 1);
  Set(183, 0);
  Set(184, 5);
  EXPECT_EQ(Get(184), 5) << "stored";

  Set(180, 36);
  Set(182, 0x12345);
  EXPECT_EQ(Diag()->gate_timing, 0x12345);
  EXPECT_EQ(Get(182), 0x12345);
  EXPECT_EQ(g_calls, (std::vector<std::string>{"item 3840 = " + std::to_string(0x2345)}));
  Set(183, 7);
  EXPECT_EQ(Get(183), 7);

  Set(180, 37);
  Set(182, 2);
  EXPECT_EQ(get_private_byte(o, kPByteGainOffset), 1);
  EXPECT_EQ(Get(182), 2);

  Set(180, 38);
  Set(184, 3);
  EXPECT_EQ(get_private_byte(o, kPByteNoSccProg), 1);
  EXPECT_EQ(Cells()[3], 0) << "not stored";
  EXPECT_EQ(Get(184), 1);
  Set(184, 0);
  EXPECT_EQ(Get(184), 0);

  Set(180, 39);
  Set(182, 5);
  EXPECT_EQ(Diag()->gain_ctrl, 1);
  EXPECT_EQ(Get(182), 5);
}

TEST_F(LogFlagsTest, ReadBackWritesTheReportCutAtItsEndsOrWhole) {
  Open();
  Diag()->scan_listing = 0x1F;
  // Vertical: an operand 128 after 1024 is not a line; one line word, then
  // the end word. Horizontal: an operand 0x8000 after 1030 is not an end.
  Load_scan_ram(2, {3, 1030, 0x8000, 4, 0x8000, 8, 8}, {1024, 128, 128, 7, 0x8000, 9, 9});
  Set_scan_kind(o, 1);
  const std::string name = Scan_report_name(2, true);
  ASSERT_EQ(Read_back(2, 7, 7, 1), 0);
  std::string report = Host_file(name);
  EXPECT_NE(report.find("Vert Size:    7 (EOF at:    5)\nHorz Size:    7 (EOL at:    5)\n"), std::string::npos) << report;
  EXPECT_EQ(Listed(report), "5 5");
  EXPECT_EQ(Get_scan_kind(o), 1) << "the kind is restored";
  ASSERT_EQ(Read_back(2, 7, 7, 0), 0);
  report = Host_file(name);
  EXPECT_NE(report.find("Vert Size:    7\nHorz Size:    7\n"), std::string::npos) << report;
  EXPECT_EQ(Listed(report), "7 7");
  EXPECT_NE(report.find(" 0007   0x0009: "), std::string::npos) << report;
  // No line word: the horizontal list keeps its first word.
  Load_scan_ram(3, {5, 0x8000, 6}, {2, 0x8000, 2});
  ASSERT_EQ(Read_back(3, 3, 3, 1), 0);
  report = Host_file(Scan_report_name(3, true));
  EXPECT_EQ(Listed(report), "2 1");
  // A kind outside 2 to 5 reads the readout page.
  Load_scan_ram(1, {1, 0x8000}, {128, 0x8000});
  ASSERT_EQ(Read_back(9, 2, 2, 1), 0);
  EXPECT_NE(Host_file(Scan_report_name(1, true)).find("SRAM Page: ReadOut\n"), std::string::npos);
}

TEST_F(LogFlagsTest, ReadBackWithTooFewEndWordsStopsAtTheHorizontalCount) {
  Open();
  Diag()->scan_listing = 0x1F;
  // Three line words, but only two end words in the six horizontal words.
  Load_scan_ram(2, {1, 0x8000, 2, 0x8000, 5, 6, 0x8000}, {128, 128, 128, 0x8000});
  ASSERT_EQ(Read_back(2, 4, 6, 1), 0);
  const std::string report = Host_file(Scan_report_name(2, true));
  EXPECT_NE(report.find("Vert Size:    4\nHorz Size:    6"), std::string::npos) << report;
  EXPECT_EQ(Listed(report), "4 4") << "the listing ends at the last end word read";
}

TEST_F(LogFlagsTest, ReadBackFailuresLeaveTheirResult) {
  Open();
  Diag()->scan_listing = 0x1F;
  log().clear();
  EXPECT_EQ(Read_back(2, -1, 4, 1), kDiagErrMemAlloc);
  EXPECT_EQ(Read_back(2, 4, INT32_MIN, 1), kDiagErrMemAlloc);
  EXPECT_EQ(Writes(), Lines{}) << "nothing read";
  head->faults().fail(34);  // the vertical address cannot be set
  EXPECT_EQ(Read_back(2, 4, 4, 1), kDiagErrAccessScanRam);
  EXPECT_EQ(Host_file(Scan_report_name(2, true)), "");
  Call<int32_t>(kDestroy);
  Create(27);  // not opened: no port
  EXPECT_EQ(Read_back(1, 4, 4, 0), kDiagErrAccessScanRam);
}

TEST_F(LogFlagsTest, TheFailedInitialisationLogOverwritesUnlessAppending) {
  Create(27);
  Diag()->failed_init_log = 0x100;
  Log_failed_init_step(o, 4, 1, "A");
  EXPECT_EQ(Host_file("@@FailedInit.txt"), "");
  Diag()->failed_init_log = 1;
  Log_failed_init_step(o, 4, 1, "A");
  Log_failed_init_step(o, 4, -1, "DAC: UPDATE_ADC_SPEED");
  const std::string one = Host_file("@@FailedInit.txt");
  const std::regex line(R"(\[\w{3} \w{3} [ \d]\d \d\d:\d\d:\d\d\.\d{3} \d{4}\] Addr=0x0004: Data=0xFFFFFFFF  : DAC: UPDATE_ADC_SPEED\n)");
  EXPECT_TRUE(std::regex_match(one, line)) << one;
  Diag()->failed_init_log = 0x101;
  Log_failed_init_step(o, 0x20, 7, "UPDATE_DAC_GULTA_CCD");
  const std::string two = Host_file("@@FailedInit.txt");
  EXPECT_EQ(two.substr(0, one.size()), one);
  EXPECT_NE(two.find("Addr=0x0020: Data=0x0007  : UPDATE_DAC_GULTA_CCD\n"), std::string::npos) << two;
  Destroy_diag_block(o);
  Log_failed_init_step(o, 4, 1, "B");
  EXPECT_EQ(Host_file("@@FailedInit.txt"), two) << "no block: nothing";
}

}  // namespace

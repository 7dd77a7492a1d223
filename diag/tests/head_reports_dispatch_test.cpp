// Codes 30800 to 30910 as the host drives them through parameters 180 to
// 185: which cells are stored, which switches and report words change, which
// report files appear, what cell 185 holds after an action of 30888, and an
// object without diagnostic block.
#include "reports_fixture.h"

namespace {

class ReportsDispatchTest : public ReportsTest {
 protected:
  // Selects the code and sets the parameters in the order given.
  void Run(int32_t code, std::initializer_list<std::pair<int32_t, int32_t>> sets) {
    ASSERT_EQ(Set(180, code), 1);
    for (const auto& [parameter, value] : sets) ASSERT_EQ(Set(parameter, value), 1) << parameter;
  }
  std::string Sensor_line_of_chip_info() {
    const std::string s = Host_file("@@CCDChipInfo.txt");
    const size_t p = s.find("   Sensor: ");
    return p == std::string::npos ? "" : s.substr(p, s.find('\n', p) - p);
  }
};

TEST_F(ReportsDispatchTest, MessageSwitchesChangeOnlyForANumberFromOneToEleven) {
  Open(27);
  Diag()->message_switch[2 - 1] = 0;
  const std::vector<uint8_t> before(Diag()->message_switch, Diag()->message_switch + kDiagMessageTypes);
  for (int32_t n : {12, 0, -1}) {
    Run(30803, {{181, n}, {182, 1}});
    EXPECT_EQ(Get(182), 1) << n;
    EXPECT_EQ(std::vector<uint8_t>(Diag()->message_switch, Diag()->message_switch + kDiagMessageTypes), before) << n;
  }
  Run(30803, {{181, 2}, {182, 1}});
  EXPECT_EQ(Is_diag_message_enabled(o, 2), 1);
  Run(30803, {{182, 0}});
  EXPECT_EQ(Is_diag_message_enabled(o, 2), 0) << "181 stays in force";
  Run(30803, {{181, 11}, {182, 7}, {183, 3}, {184, 4}, {185, 5}});
  EXPECT_EQ(Is_diag_message_enabled(o, 11), 1);
  EXPECT_EQ(Cells(), (std::vector<int32_t>{11, 7, 3, 4, 5}));
}

TEST_F(ReportsDispatchTest, ReportWordsTakeParameter182ForWordsOneToFour) {
  Open(27);
  for (int32_t n = 1; n <= 4; ++n) Run(30888, {{181, n}, {182, 100 + n}});
  EXPECT_EQ(std::vector<int32_t>(Diag()->report_words, Diag()->report_words + 4),
            (std::vector<int32_t>{101, 102, 103, 104}));
  for (int32_t n : {5, 0}) {
    Run(30888, {{181, n}, {182, 9}});
    EXPECT_EQ(Get(182), 9) << "the cell holds the value";
    EXPECT_EQ(std::vector<int32_t>(Diag()->report_words, Diag()->report_words + 4),
              (std::vector<int32_t>{101, 102, 103, 104}))
        << n;
  }
  Run(30800, {{181, 1}, {182, 55}});
  EXPECT_EQ(Diag()->report_words[0], 101) << "only 30888 changes them";
}

TEST_F(ReportsDispatchTest, ChipInformationOfTheGivenOrTheCurrentSensor) {
  Open(27);
  o->sensor_type = 52;
  struct Case {
    int32_t value;
    int32_t chip;
  };
  for (const Case c : {Case{0, 52}, Case{195, 52}, Case{-5, 52}, Case{135, 135}, Case{1, 1}, Case{194, 194}}) {
    Remove_host_file("@@CCDChipInfo.txt");
    Run(30800, {{181, -2}, {185, c.value}});
    char id[40];
    std::snprintf(id, sizeof id, " [%d:0x%04X]", c.chip, c.chip);
    EXPECT_NE(Sensor_line_of_chip_info().find(id), std::string::npos) << c.value << ": " << Sensor_line_of_chip_info();
    EXPECT_EQ(Get(185), c.value);
  }
  Remove_host_file("@@CCDChipInfo.txt");
  Run(30800, {{181, -3}, {185, 0}});
  EXPECT_NE(Host_file("@@CCDChipInfo.txt").find("[enum: 52:0x0034]"), std::string::npos) << "-3 the diagram";
  Remove_host_file("@@CCDChipInfo.txt");
  Run(30800, {{181, 5}, {185, 52}});
  EXPECT_FALSE(Host_file_exists("@@CCDChipInfo.txt")) << "another value of 181: nothing";
}

TEST_F(ReportsDispatchTest, ChipListOfAListedTypeOrOfTheObjectsOwn) {
  Create(28);
  Run(30800, {{181, -40}, {182, 0}, {185, 27}});
  EXPECT_FALSE(Host_file_exists("@@CCDChipList.txt")) << "27 is not a listed system type";
  Run(30800, {{185, 0}});
  EXPECT_NE(Host_file("@@CCDChipList.txt").find("   System: Dasku -- "), std::string::npos);
  EXPECT_NE(Host_file("@@CCDChipList.txt").find("Chip names for Intrapixel dat"), std::string::npos);
  Run(30800, {{182, 2}, {185, 10}});
  EXPECT_NE(Host_file("@@CCDChipList.txt").find("   System: KX133 -- "), std::string::npos);
  EXPECT_NE(Host_file("@@CCDChipList.txt").find("DB's Info/Name/Timing"), std::string::npos);
}

TEST_F(ReportsDispatchTest, SystemReportAndStrippedScriptFromParameter181) {
  Open(27);
  Diag()->system_info = 0;
  Run(30800, {{181, -1}});
  EXPECT_FALSE(Host_file_exists("@@SystemConf.txt")) << "SystemInfo 0: no file, also on request";
  Diag()->system_info = 1;
  Run(30800, {{181, -1}});
  EXPECT_TRUE(Host_file_exists("@@SystemConf.txt"));
  Write_host_file("SrcScript.txt", "a ; b\n");
  Run(30800, {{181, -99}});
  EXPECT_EQ(Host_file("@@StrippedScript.txt"), "a \n") << "the blank before the comment stays";
  EXPECT_EQ(Get(181), -99);
}

TEST_F(ReportsDispatchTest, NumbersActionsLeaveTheirResultInCell185) {
  Open(27);
  o->sensor_type = 135;
  struct Case {
    std::vector<std::pair<int32_t, int32_t>> args;  // 181..184 before the action
    int32_t action;
    int32_t cell185;
    const char* file;
  };
  const Case cases[] = {
      {{{181, 30}}, -1, 10, "@@Prime Numbers.txt"},
      {{{181, 360}}, -2, 6, "@@Prime Decomp.txt"},
      {{{181, 97}}, -2, 0, "@@Prime Decomp.txt"},
      {{{181, 1020}, {182, 1024}, {183, 1024}}, -3, 10, "@@Prime Decomp for Pipelining.txt"},
      {{{181, 1024}, {182, 1020}, {183, 1024}}, -3, 10, "@@Prime Decomp for Pipelining.txt"},  // the larger size last
      {{{181, 0}, {182, 20}}, -11, 0, "@@Prime Decomp List.txt"},                             // the current sensor
      {{{181, 52}, {182, 20}}, -11, 9, "@@Prime Decomp List.txt"},
      {{{181, 77}}, -99, 77, nullptr},
      {{{181, 1}}, -50, -50, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.action);
    if (c.file != nullptr) Remove_host_file(c.file);
    ASSERT_EQ(Set(180, 30888), 1);
    for (const auto& [parameter, value] : c.args) Set(parameter, value);
    EXPECT_EQ(Set(185, c.action), 1);
    EXPECT_EQ(Get(185), c.cell185);
    if (c.file != nullptr) {
      EXPECT_TRUE(Host_file_exists(c.file)) << c.file;
    }
  }
  // -12 and -13 write the tables and leave the cell as it was.
  Run(30888, {{181, 2}, {182, 1}, {185, 12345}});
  for (int32_t action : {-12, -13}) {
    Remove_host_file("@@NumberTables.txt");
    Run(30888, {{185, action}});
    EXPECT_EQ(Get(185), 12345) << action;
    EXPECT_TRUE(Host_file_exists("@@NumberTables.txt")) << action;
  }
}

TEST_F(ReportsDispatchTest, TheCleanedUpChipListIsWrittenByTheChipDatabase) {
  Open(27);
  Run(30804, {{181, 1}});
  EXPECT_NE(Host_file("ccdlistWS.db"), "");
  EXPECT_EQ(Get(181), 1);
  Remove_host_file("ccdlistWS.db");
  Run(30804, {{182, 2}, {183, 3}, {184, 0}});
  EXPECT_FALSE(Host_file_exists("ccdlistWS.db"));
  Run(30804, {{185, 0x3F}});
  EXPECT_NE(Host_file("ccdlistWS.db"), "");
  EXPECT_EQ(Cells(), (std::vector<int32_t>{1, 2, 3, 0, 0x3F}));
}

TEST_F(ReportsDispatchTest, OtherCodesOfTheRangeStoreAndWriteNothing) {
  Open(27);
  Run(30800, {{181, 1}, {182, 2}, {183, 3}, {184, 4}, {185, 5}});
  for (int32_t code : {30801, 30802, 30805, 30850, 30887, 30889, 30910}) {
    Run(code, {{181, -1}, {182, -2}, {183, -3}, {184, -4}, {185, -1}});
    EXPECT_EQ(Cells(), (std::vector<int32_t>{1, 2, 3, 4, 5})) << code;
    EXPECT_EQ(Get(181, 99), 1) << code << ": a get gives the cell";
    EXPECT_EQ(Get(180), code);
  }
  EXPECT_FALSE(Host_file_exists("@@Prime Numbers.txt"));
  EXPECT_FALSE(Host_file_exists("@@SystemConf.txt"));
}

TEST_F(ReportsDispatchTest, WithoutABlockEveryCallAnswersOneAndChangesNothing) {
  Open(27);
  o->sensor_type = 52;
  Destroy_diag_block(o);
  for (int32_t i = 0; i < 5; ++i) o->Diag_argument_cells[i] = i + 1;
  for (int32_t code : {30800, 30803, 30804, 30888}) {
    EXPECT_EQ(Set(180, code), 1);
    for (int32_t parameter = 181; parameter <= 185; ++parameter) EXPECT_EQ(Set(parameter, -2), 1);
    EXPECT_EQ(Get_diag_reports(o, 181, nullptr), 1);
    EXPECT_EQ(Set_diag_reports(o, 185, -1), 1);
    EXPECT_EQ(Get(183, 44), 44);
  }
  EXPECT_EQ(Cells(), (std::vector<int32_t>{1, 2, 3, 4, 5}));
  EXPECT_EQ(Is_diag_message_enabled(o, 2), 0);
  EXPECT_FALSE(Host_file_exists("@@CCDChipInfo.txt"));
  EXPECT_FALSE(Host_file_exists("@@Prime Decomp.txt"));
}

}  // namespace

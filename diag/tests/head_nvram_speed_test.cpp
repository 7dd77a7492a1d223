// The NVRAM access speed test on the simulated head: the flash takes fixed
// times per command on the virtual clock, so every column of the report is
// an exact number.
#include "nvram_tools_fixture.h"

namespace {

const char* const kHelp =
    "\n  Set:\n"
    "    Parm180 = 1\n"
    "    Parm181 = -90 (NVRAM Access Speed Test)\n"
    "    Parm183 = Data size in byte for a single test (Default=256)\n"
    "    Parm184 = Number of Repeat for Single size test (Default=5)\n"
    "              Number of Ramp sizes (=< 10, Default=3)\n"
    "              { 128, 256, 500, 1000, 2000, 4000, 8000, 16000, 24000, 32000 }\n"
    "  Then, set:\n"
    "    Parm185 = Bit combined value to perform the test:\n"
    "\n"
    "      7 6 5 4 3 2 1 0      Switch for:  0            1\n"
    "        | | | | | | |  ----------------------------------------------------\n"
    "        | | | | | | +-- Access Method:  Current      New         (1)\n"
    "        | | | | | +----     Data Size:  Single size  Ramp Sizes  (2)\n"
    "        | | | | +------   Dump Values:  No           At the end  (4)\n"
    "        | | | +--------   Compare W/R:  No           Yes         (8)\n"
    "        | | |\n"
    "        | | |                                Set to 1 for\n"
    "        | | +-------------------------------------------  Write (16)\n"
    "        | +---------------------------------------------  Read  (32)\n"
    "        +-----------------------------------------------  Erase (64)\n"
    "                                                         (All = 112)\n";

class NvramSpeed : public NvramToolsTest {
 protected:
  void SetUp() override {
    NvramToolsTest::SetUp();
    Open_head(32, 98);
  }
  // Runs the test with the cells and the switches; its result.
  int32_t Speed_test(int32_t size, int32_t count, int32_t switches) {
    Run(1, {{181, -90}, {183, size}, {184, count}, {185, switches}});
    return Cells()[4];
  }
  std::string Report() { return Host_file("@@NVRAM_AccessTime.txt"); }
  // The lines of the report's table (between the column rule and the closing rules).
  std::vector<std::string> Table_lines() {
    std::vector<std::string> lines;
    std::istringstream s(Report());
    std::string line;
    bool in = false;
    while (std::getline(s, line)) {
      if (line.rfind("   Size ", 0) == 0) {
        in = true;
        std::getline(s, line);  // the rule
        continue;
      }
      if (in && (line[0] == '-' || line[0] == '=')) break;
      if (in) lines.push_back(line);
    }
    return lines;
  }
};

TEST_F(NvramSpeed, WholeReportOfFivePassesWithTheCurrentMethod) {
  const uint32_t start = os::tick_count();
  EXPECT_EQ(Speed_test(0, 0, 112), 0);
  // Write: the page erase and one program page. Read: one command. Erase:
  // the sector, then the page info entry cleared (read, rewrite, record).
  const std::string line =
      "    256   " "   601.00 (2.34766)   " "     1.00 (0.00391)  " " 1804.00        " "\n";
  const uint32_t end = start + 5 * (601 + 1 + 1804);
  const std::string expected =
      Rule('=', 80) + "\nFile Name: @@NVRAM_AccessTime.txt\n  Created: Thu Jan  1 " + Clock_text(start) +
      " 2026\n" + Rule('=', 80) + "\n" + kHelp + "\n" + Rule('=', 80) + "\n\n\n" +
      "  TEST: Single Size Test using Current Method\n\n Start: " + Clock_text(start) + "\n" + Rule('=', 80) +
      "\n   Size     WRITE   (Wr/Byte)     READ    (Rd/Byte)     Erase\n" + Rule('-', 80) + "\n" + line + line +
      line + line + line + Rule('-', 80) + "\nAverage              " "2.34766               " "0.00391   "
      " 1804.00       " "(msec)\n" + Rule('=', 80) + "\n   End: " + Clock_text(end) + "\n";
  EXPECT_EQ(Report(), expected);
  EXPECT_EQ(os::tick_count(), end);
}

TEST_F(NvramSpeed, RampWithTheNewMethodComparesWhatWasWritten) {
  EXPECT_EQ(Speed_test(0, 0, 123), 0);
  // Write: the page erase and a block command per 128 words; read: a
  // block command per 128 words; erase: the page.
  EXPECT_EQ(Table_lines(), (std::vector<std::string>{
                               "    128      253.00 (1.97656)        2.00 (0.01562)    250.00        Pass",
                               "    256      253.00 (0.98828)        2.00 (0.00781)    250.00        Pass",
                               "    500      256.00 (0.51200)        4.00 (0.00800)    250.00        Pass",
                           }));
  EXPECT_NE(Report().find("  TEST: Ramp Sizes Test using New Method\n"), std::string::npos);
  EXPECT_NE(Report().find("     Erase      Compare W/R\n"), std::string::npos);
  EXPECT_NE(Report().find("\nAverage              1.15895               0.01048     250.00       (msec)\n"),
            std::string::npos)
      << Report();
  // Page 6 holds the pattern no more: the last step erased it.
  EXPECT_EQ(Nvram(0x60000, 4), (std::vector<uint8_t>{0xFF, 0xFF, 0xFF, 0xFF}));
  corrupt_reads = true;
  EXPECT_EQ(Speed_test(0, 1, 123), 0);
  EXPECT_EQ(Table_lines(), (std::vector<std::string>{
                               "    128      253.00 (1.97656)        2.00 (0.01562)    250.00        Fail"}));
}

TEST_F(NvramSpeed, CompareColumnWithoutBothSteps) {
  EXPECT_EQ(Speed_test(0, 2, 8 + 16), 0);
  const std::string blank_read(21, ' '), blank_erase(16, ' ');
  EXPECT_EQ(Table_lines(), (std::vector<std::string>(2, "    256      601.00 (2.34766)   " + blank_read +
                                                              blank_erase + "No Rd")));
  EXPECT_EQ(Speed_test(0, 2, 8 + 32), 0);
  EXPECT_EQ(Table_lines()[0], "    256   " + std::string(22, ' ') + "     1.00 (0.00391)  " + blank_erase + "No Wr");
  EXPECT_NE(Report().find("\nAverage              " + std::string(22, ' ') + "0.00391   " + std::string(15, ' ') +
                          "(msec)\n"),
            std::string::npos);
}

TEST_F(NvramSpeed, AccessErrorsShowTheirCodeAndName) {
  struct Case {
    const char* what;
    void (*fault)(sim::NvramFlash&);
    int32_t switches;
    std::string line;
  };
  const Case cases[] = {
      {"programming never completes", [](sim::NvramFlash& f) { f.faults().stall_command = 0x02; }, 8 + 16 + 32,
       "    256   " " 110:Not Complete    " "     1.00 (0.00391)  " + std::string(16, ' ') + "W:Fail"},
      {"block busy never clears", [](sim::NvramFlash& f) { f.faults().block_busy_stuck = true; }, 1 + 16 + 32 + 64,
       "    256   " " 111:ERASE Not Done  " " 114:NVRAM Busy      " "111:ERASE Not Done"},
      {"no block read data", [](sim::NvramFlash& f) { f.faults().block_no_data = true; }, 1 + 8 + 16 + 32,
       "    256      253.00 (0.98828)    113:READ Not Ready  " + std::string(16, ' ') + "R:Fail"},
  };
  // A failed step's column is " %3d:%s  ", one narrower than a timed write.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.fault(flash());
    EXPECT_EQ(Speed_test(0, 1, c.switches), 0);
    EXPECT_EQ(Table_lines(), std::vector<std::string>{c.line});
    flash().faults() = {};
  }
  const int32_t codes[] = {11, 105, 110, 111, 112, 113, 114, 0, 999};
  const char* const names[] = {"No COMM Obj   ", "Invalid Page  ", "Not Complete  ", "ERASE Not Done",
                               "WRITE Not Done", "READ Not Ready", "NVRAM Busy    ", "Unknown Error ",
                               "Unknown Error "};
  for (size_t i = 0; i < std::size(codes); ++i) EXPECT_STREQ(Get_nvram_error_name(codes[i]), names[i]);
}

TEST_F(NvramSpeed, OnePassHasNoAverageAndTheCellsFallBack) {
  EXPECT_EQ(Speed_test(100, 1, 16), 0);
  EXPECT_EQ(Table_lines().size(), 1u);
  EXPECT_EQ(Report().find("Average"), std::string::npos);
  EXPECT_NE(Report().find("\n" + Rule('=', 80) + "\n   End: "), std::string::npos);
  EXPECT_EQ(Table_lines()[0].substr(0, 10), "    100   ");
  // 65536 bytes and 11 repeats fall back to 256 bytes, five times; 11 ramp sizes to three.
  EXPECT_EQ(Speed_test(65536, 11, 16), 0);
  const auto single = Table_lines();
  ASSERT_EQ(single.size(), 5u);
  EXPECT_EQ(single[0].substr(0, 10), "    256   ");
  EXPECT_EQ(Speed_test(0, 11, 2 + 16), 0);
  const auto ramp = Table_lines();
  ASSERT_EQ(ramp.size(), 3u);
  EXPECT_EQ(ramp[2].substr(0, 10), "    500   ");
  EXPECT_EQ(Speed_test(0, 10, 2 + 16), 0);
  EXPECT_EQ(Table_lines().back().substr(0, 10), "  32000   ");
}

TEST_F(NvramSpeed, DumpOfSourceAndReadBack) {
  EXPECT_EQ(Speed_test(0, 1, 4 + 16 + 32), 0);
  const std::string r = Report();
  const size_t source = r.find("\n\n  Source: \n" + Rule('=', 80) + "\n Byte Cnt:");
  const size_t readback = r.find("\n\n  Readback: \n" + Rule('=', 80) + "\n Byte Cnt:");
  ASSERT_NE(source, std::string::npos);
  ASSERT_NE(readback, std::string::npos);
  // The words 0, 1, 2, ... in both, 128 bytes each.
  EXPECT_NE(r.find(" 00000000: 00 00 01 00 02 00 03 00  04 00 05 00 06 00 07 00 : ", readback), std::string::npos);
  EXPECT_NE(r.find("Ttl Bytes: 128 (0x00000080)", readback), std::string::npos);
  // Another selector of cell 181: nothing runs.
  Run(1, {{181, -89}, {185, 112}});
  EXPECT_EQ(Cells()[4], 0);
}

}  // namespace

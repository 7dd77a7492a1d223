// The DAC and NVRAM timing logs: the exact lines of each block with the
// access stamps set as the timed routines set them, the parts switched by
// the "DAC Table" bits and code 80, counts of 0, and files written anew.
#include <string>

#include "head_diag_fixture.h"
#include "diag/timing_logs.h"

namespace {

// A rule is 65 characters plus the newline, 66 in all. Body() skips exactly that many, so the two
// must change together.
std::string Rule(char c) { return std::string(65, c) + "\n"; }
const std::string kBlockStart = "\n\n" + Rule('=');

class TimingLogTest : public DiagHeadTest {
 protected:
  // The base set-up comes first, because Create() needs the fixture it prepares.
  void SetUp() override {
    DiagHeadTest::SetUp();
    Create(27);
  }
  // The open logs are not held per test object: the calls that close them or ask for their state
  // take no argument. A log left open would therefore carry over into the next test. Both are
  // closed even in tests that never opened them, so closing must also work on a closed log.
  void TearDown() override {
    Close_dac_time_log();
    Close_nvram_load_time_log();
    DiagHeadTest::TearDown();
  }
  // Start and end stamps as seconds and milliseconds.
  void Stamps(int32_t s0, int32_t ms0, int32_t s1, int32_t ms1) {
    // Each stamp takes three words, with the start at index 0 and the end at index 3. Words 2 and
    // 5 are left as they are.
    int32_t* s = P()->load_stamps;
    s[0] = s0;
    s[1] = ms0;
    s[3] = s1;
    s[4] = ms1;
  }
  // A log after its header (rule, name, date, rule).
  std::string Body(const char* name) {
    // The rule that ends the header is the first one after the "Created" line, since an earlier
    // one stands above the file name. The text returned begins with the two newlines of the first
    // block. A missing file reads as an empty string and so gives "<no header>".
    const std::string s = Host_file(name);
    const size_t created = s.find("  Created: ");
    const size_t p = created == std::string::npos ? created : s.find(Rule('='), created);
    return p == std::string::npos ? "<no header>" : s.substr(p + 66);
  }
};

TEST_F(TimingLogTest, ElapsedTimeCrossesASecond) {
  // The milliseconds alone give 100 - 900 = -800, and the second between them adds 1000, which
  // leaves 200.
  Stamps(10, 900, 11, 100);
  EXPECT_NEAR(Get_diag_elapsed_ms(o), 200.0, 1e-9);
  // Only the low 16 bits of the millisecond word may count. Taking the whole words would add
  // 0x10000 and give 65736 instead of 200.
  Stamps(10, 900 | 0x10000, 11, 100 | 0x20000);  // the stamps' time-zone halves count for nothing
  EXPECT_NEAR(Get_diag_elapsed_ms(o), 200.0, 1e-9);
  Stamps(5, 0, 5, 0);
  EXPECT_EQ(Get_diag_elapsed_ms(o), 0.0);
}

TEST_F(TimingLogTest, EachBlockHasItsLines) {
  // With all three parts on, every DAC block below goes to one file in the order of the calls, so
  // the text can be compared as a whole.
  P()->dac_table_bits = kDacTimeTableWrite | kDacTimeTableLoad | kDacTimeProgramming;
  // These stamps stay for the whole test, so each timed line shows 200 ms and only the counts
  // change the averages: 200 / 400 bytes is 0.500.
  Stamps(10, 900, 11, 100);
  Log_dac_table_access_time(o, "NVRAM", 400);
  Log_dac_program_header(o, 11, 1);
  // The elapsed time is returned as well as logged. The line's average is 200 / 3 = 66.667.
  EXPECT_NEAR(Log_dac_register_time(o, 0x600, 3), 200.0, 1e-9);
  // The total takes its time from the argument and not from the stamps: 400 / 6 is again 66.667.
  Log_dac_program_total(o, 6, 400.0);
  Log_dac_program_header(o, 11, 2);
  // 200 / 4096 is 0.0488, printed as 0.049.
  EXPECT_NEAR(Log_dac_table_write_time(o, 4096), 200.0, 1e-9);
  char env[80];
  // The rate name comes from the same lookup the log uses, so the test holds whatever name belongs
  // to 11.
  std::snprintf(env, sizeof env, " Envrnmnt:  ADC = %s         GAIN = ", Get_adc_rate_name(11));
  const std::string program_head = kBlockStart + "Program DAC Values into Registers:\n" + env;
  const std::string columns = Rule('-') + "            #Access      Access Time    AvrTime/Reg   (msec)\n" + Rule('-');
  EXPECT_EQ(Body(kDacTimeLogFile),
            kBlockStart + "DAC Table:\n" + Rule('-') +
                "   Source: NVRAM\n"
                "TableSize:    400     (bytes)\n"
                "AccssTime:    200.000 (msec)\n"
                "AvTm/Byte:      0.500 (msec)\n" +
                Rule('=') + program_head + "Low Gain\n" + columns +
                "Reg0x0600:        3         200.000        66.667\n" + Rule('-') +
                "    Total:        6         400.000        66.667\n" + Rule('=') + program_head + "High Gain\n" +
                columns + kBlockStart + "Write DAC Table into NVRAM: \n" +
                "            # Bytes      Access Time    AvrTime/Byte  (msec)\n" + Rule('-') +
                "    Total:     4096         200.000         0.049\n" + Rule('='));
  // The file name stands in the header, which Body() cuts off, so the whole file is searched.
  EXPECT_NE(Host_file(kDacTimeLogFile).find("File Name: @@DACTable_Time.txt\n"), std::string::npos);

  // The NVRAM log has a switch and a file of its own, apart from the DAC bits. A size of 0 still
  // shows the measured 200 ms, but with an average of 0.
  P()->load_nvram_time = 1;
  Log_nvram_load_time(o, "CCM_DAC_OFFSETS", "Bin File", 0);
  EXPECT_EQ(Body(kNvramLoadTimeFile), kBlockStart + "    NVRAM: CCM_DAC_OFFSETS\n" + Rule('-') +
                                          "   Source: Bin File\n"
                                          "TableSize:      0     (bytes)\n"
                                          "AccssTime:    200.000 (msec)\n"
                                          "AvTm/Byte:      0.000 (msec)\n" +
                                          Rule('='));
}

TEST_F(TimingLogTest, CountsOf0GiveZeroTimes) {
  P()->dac_table_bits = kDacTimeTableWrite | kDacTimeTableLoad | kDacTimeProgramming;
  // The stamps are 500 ms apart, so a time of 500.000 comes from them and 12.500 can only be the
  // argument of the program total.
  Stamps(1, 0, 1, 500);
  Log_dac_table_access_time(o, "Src", 0);
  Log_dac_program_header(o, 11, 1);
  Log_dac_register_time(o, 0x602, 0);
  Log_dac_program_total(o, 0, 12.5);
  Log_dac_table_write_time(o, 0);
  const std::string body = Body(kDacTimeLogFile);
  EXPECT_NE(body.find("AvTm/Byte:      0.000 (msec)\n"), std::string::npos) << body;
  EXPECT_NE(body.find("Reg0x0602:        0         500.000         0.000\n"), std::string::npos) << body;
  EXPECT_NE(body.find("    Total:        0          12.500         0.000\n"), std::string::npos) << body;
  EXPECT_NE(body.find("    Total:        0         500.000         0.000\n"), std::string::npos) << body;
  // A floating-point division by a count of 0 would print as one of these words, so the whole body
  // is searched for them.
  EXPECT_EQ(body.find("nan"), std::string::npos) << body;
  EXPECT_EQ(body.find("inf"), std::string::npos) << body;
}

TEST_F(TimingLogTest, OnlyTheSwitchedPartsWrite) {
  P()->dac_table_bits = kDacTimeProgramming;  // only "ProgHW"
  Log_dac_table_access_time(o, "NVRAM", 100);
  Log_dac_table_write_time(o, 100);
  EXPECT_FALSE(Is_dac_time_log_open());
  EXPECT_EQ(Host_file(kDacTimeLogFile), "");
  Log_dac_register_time(o, 0x600, 1);  // no head yet: the register line does not open the log
  EXPECT_FALSE(Is_dac_time_log_open());
  // The program header opens the log, and the register and total lines after it are added to the
  // open file.
  Log_dac_program_header(o, 11, 1);
  Log_dac_register_time(o, 0x600, 1);
  Log_dac_register_time(o, 0x602, 1);
  Log_dac_program_total(o, 2, 0.0);
  const std::string body = Body(kDacTimeLogFile);
  EXPECT_EQ(body.find("DAC Table:"), std::string::npos);
  EXPECT_NE(body.find("Reg0x0600:"), std::string::npos);
  EXPECT_NE(body.find("Reg0x0602:"), std::string::npos);
  EXPECT_NE(body.find("    Total:        2"), std::string::npos);
  // A camera whose load-time option is off writes no NVRAM block.
  Log_nvram_load_time(o, "X", "NVRAM", 10);
  EXPECT_FALSE(Is_nvram_load_time_log_open());
}

TEST_F(TimingLogTest, Code80SwitchesThePartsAndClosingStartsANewFile) {
  // Under code 80, cell 181 picks a part and cell 182 switches it or reads its state. Part 2 is
  // the table load.
  Set(180, 80);
  Set(181, 2);
  Set(182, 1);
  EXPECT_EQ(P()->dac_table_bits, kDacTimeTableLoad);
  EXPECT_EQ(Get(182), 1);
  // Cell 182 now reads the bit of part 1, which is still off, and not the 1 last written for part
  // 2.
  Set(181, 1);
  EXPECT_EQ(Get(182), 0);
  Set(182, 1);
  Set(181, 3);
  // A 7 switches the part on just as a 1 does. The 7 expected next is the sum of the three part
  // bits and not this value.
  Set(182, 7);
  EXPECT_EQ(P()->dac_table_bits, 7);
  EXPECT_EQ(Get(181), 3);
  Log_dac_program_header(o, 11, 1);
  EXPECT_TRUE(Is_dac_time_log_open());
  // The load part off closes the log though programming is still on.
  Set(181, 2);
  Set(182, 0);
  EXPECT_FALSE(Is_dac_time_log_open());
  EXPECT_EQ(P()->dac_table_bits, kDacTimeProgramming | kDacTimeTableWrite);
  // The header opens the log again and the file starts empty, so the low gain block written before
  // is gone.
  Log_dac_program_header(o, 11, 2);
  const std::string body = Body(kDacTimeLogFile);
  EXPECT_EQ(body.find("Low Gain"), std::string::npos) << "a new file";
  EXPECT_NE(body.find("High Gain"), std::string::npos);
  // A part already off closes nothing; an unknown part changes no bit.
  Set(182, 0);
  EXPECT_TRUE(Is_dac_time_log_open());
  Set(181, 9);
  Set(182, 1);
  EXPECT_EQ(P()->dac_table_bits, kDacTimeProgramming | kDacTimeTableWrite);
  // With no part behind it, the cell simply gives back the 1 that was stored.
  EXPECT_EQ(Get(182), 1) << "cell 182";
}

TEST_F(TimingLogTest, DestroyingABlockClosesBothLogs) {
  P()->dac_table_bits = kDacTimeProgramming;
  P()->load_nvram_time = 1;
  Log_dac_program_header(o, 11, 1);
  Log_nvram_load_time(o, "X", "NVRAM", 10);
  EXPECT_TRUE(Is_dac_time_log_open());
  EXPECT_TRUE(Is_nvram_load_time_log_open());
  // Both logs are open at this point, so one call has to close the two of them.
  Destroy_diag_block(o);
  EXPECT_FALSE(Is_dac_time_log_open());
  EXPECT_FALSE(Is_nvram_load_time_log_open());
}

}  // namespace

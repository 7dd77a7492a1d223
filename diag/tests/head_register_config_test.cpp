// Register programming from configuration files on the type-27 head and its
// simulator: the line forms, the file names tried and the results, a write
// the head refuses, protection, the two register lists and their files,
// "@@Reg_DAC.txt", and codes 10, 2001 and 2002.
#include <string>

#include "head_diag_fixture.h"
#include "diag/register_config.h"

namespace {

using Entries = std::vector<Register_list_entry>;

std::vector<std::string> g_calls;
uint8_t g_csc_flag = 0;

class RegisterConfigTest : public DiagHeadTest {
 protected:
  void SetUp() override {
    DiagHeadTest::SetUp();
    g_calls.clear();
    g_csc_flag = 0;
  }
  // Loads a file of that text, the head's register log cleared first.
  int32_t Load(const std::string& text, const char* name = "regs.txt") {
    Write_host_file(name, text);
    log().clear();
    return Load_register_config_file(o, name);
  }
  // A list file from its column line on.
  std::string List_body(const char* name) {
    const std::string s = Host_file(name);
    const size_t p = s.find(" # :");
    return p == std::string::npos ? "<no list>" : s.substr(p);
  }
};

std::string Rule(char c, int n = 52) { return std::string(n, c) + "\n"; }

TEST_F(RegisterConfigTest, EachLineFormWritesAndListsAsItSays) {
  struct Case {
    const char* text;
    Lines writes;
    Entries listed;
  };
  const Case cases[] = {
      {"10, 5\n, 7\n", {W(0x10, 5), W(0x10, 7)}, {{0x10, 5, 1}}},
      {"20, 1 *3\n", {W(0x20, 1), W(0x20, 1), W(0x20, 1)}, {{0x20, 1, 1}}},
      {"20, 1 *0\n", {W(0x20, 1)}, {{0x20, 1, 1}}},
      {"20, 1 *-4\n", {W(0x20, 1)}, {{0x20, 1, 1}}},  // below 0: once
      {"30, 1\n30, 2\n", {W(0x30, 1), W(0x30, 2)}, {{0x30, 2, 2}}},
      {"JEB10, 5\n", {W(0x10, 5)}, {{0x10, 5, 1}}},
      {"0x1a, 0xb\n", {W(0x1A, 0xB)}, {{0x1A, 0xB, 1}}},  // upper-cased, 0x accepted
      {"; comment\n\t// another\n\n  10, 5 ; tail\n", {W(0x10, 5)}, {{0x10, 5, 1}}},
      {", 7\n10, 5\n", {W(0x10, 5)}, {{0x10, 5, 1}}},        // no address yet: nothing
      {"10, 5\n12, ZZ\n", {W(0x10, 5), W(0x12, 5)}, {{0x10, 5, 1}, {0x12, 5, 1}}},  // the value stays
      {"10, 5\n12 , 6\n", {W(0x10, 5), W(0x12, 5)}, {{0x10, 5, 1}, {0x12, 5, 1}}},  // comma not after the address
      {"10, 5\nQQ\n", {W(0x10, 5), W(0x10, 5)}, {{0x10, 5, 2}}},  // nothing parses: the previous line again
      {"0, 3005\n", {}, {{0, 0x3005, 1}}},
  };
  Open();
  for (const Case& c : cases) {
    P()->system_id = 0;
    EXPECT_EQ(Load(c.text), 0) << c.text;
    EXPECT_EQ(Writes(), c.writes) << c.text;
    EXPECT_EQ(Configured_registers(), c.listed) << c.text;
  }
  EXPECT_EQ(P()->system_id, 0x3005) << "address 0 replaces the system identification value";
}

TEST_F(RegisterConfigTest, TheNamesTriedAndTheResults) {
  Open();
  EXPECT_EQ(Load_register_config_file(o, "none.txt"), kDiagErrFileOpenRead);
  Write_host_file("HWConf.txt", "0, 1\n");
  EXPECT_EQ(Load_register_config_file(o, "none.txt"), 0) << "no options file: HWConf.txt";
  EXPECT_EQ(P()->system_id, 1);
  std::strcpy(Diag()->conf_file_name, "mine.txt");
  Write_host_file("mine.txt", "0, 2\n");
  EXPECT_EQ(Load_register_config_file(o, nullptr), 0);
  EXPECT_EQ(P()->system_id, 2);
  Write_host_file("progregs.txt", "0, 3\n");
  EXPECT_EQ(Load_register_config_file(o, "none.txt"), 0);
  EXPECT_EQ(P()->system_id, 3);
  Write_host_file("given.txt", "0, 4\n");
  EXPECT_EQ(Load_register_config_file(o, "given.txt"), 0);
  EXPECT_EQ(P()->system_id, 4);
  Destroy_diag_block(o);
  EXPECT_EQ(Load_register_config_file(o, "given.txt"), kDiagErrNoDiagBlock);
}

TEST_F(RegisterConfigTest, AWriteTheHeadRefusesEndsTheFileWithItsOwnResult) {
  Open();
  head->refuse_write(0x12, 2);
  EXPECT_EQ(Load("10, 1\n12, 2 *2\n14, 3\n"), kDiagErrFileRegisterWrite);
  EXPECT_EQ(Writes(), (Lines{W(0x10, 1), W(0x12, 2)})) << "the second write of 0x12 was the line's last";
  EXPECT_EQ(Configured_registers(), (Entries{{0x10, 1, 1}, {0x12, 2, 1}}));
  EXPECT_EQ(std::string(Get_diag_error_name(kDiagErrFileRegisterWrite)), "ON_FILE_REG_WRITE");
  // A refused write that is not the line's last does not end the file.
  head->refuse_write(0x12, 1);
  EXPECT_EQ(Load("12, 2 *2\n14, 3\n"), 0);
  EXPECT_EQ(Writes(), (Lines{W(0x12, 2), W(0x14, 3)}));
}

TEST_F(RegisterConfigTest, ProtectedRegistersResistCode2001AndTheHundredAndFirstIsNotProtected) {
  Open();
  Set(180, 10);
  Set(182, 1);
  EXPECT_EQ(Get(182), 1);
  std::string text;
  for (uint32_t i = 0; i <= 100; ++i) {
    char line[24];
    std::snprintf(line, sizeof line, "%X, %X\n", 0x200 + 2 * i, i);
    text += line;
  }
  ASSERT_EQ(Load("36, 1\n" + text), 0);
  EXPECT_EQ(Writes().size(), 102u) << "every address is written";
  EXPECT_EQ(Configured_registers().size(), 100u);
  EXPECT_EQ(Configured_registers().back().address, 0x200u + 2 * 98);
  Set(180, 2001);
  Set(181, 0x36);
  Set(182, 9);
  log().clear();
  Set(184, 1);
  EXPECT_EQ(Get(184), 1) << "refused silently";
  EXPECT_EQ(Writes(), Lines{});
  EXPECT_EQ(head->registers().peek(0x36), 1u);
  Set(181, 0x200 + 2 * 100);  // the 101st
  Set(184, 1);
  EXPECT_EQ(Writes(), (Lines{W(0x200 + 2 * 100, 9)}));
  // Protection off: the configured register is written again.
  Set(180, 10);
  Set(182, 0);
  Set(180, 2001);
  Set(181, 0x36);
  Set(182, 9);
  Set(184, 1);
  EXPECT_EQ(head->registers().peek(0x36), 9u);
}

TEST_F(RegisterConfigTest, Code2001ReadsMaskedWritesAndLogsBothAccesses) {
  Open();
  Register_diag().register_log_control = kLogSingleWrite | kLogSingleRead;
  head->registers().poke(0x44, 0xABCD);
  Set(180, 2001);
  Set(181, 0x44);
  Set(183, 0xFF);
  Set(185, 0);
  EXPECT_EQ(Get(185), 0xCD);
  Set(183, 0);
  Set(185, 0);
  EXPECT_EQ(Get(185), 0xABCD);
  Set(182, 0x77);
  head->refuse_write(0x44);
  Set(184, 1);
  EXPECT_EQ(Get(184), 0) << "a refused write";
  Set(184, 1);
  EXPECT_EQ(Get(184), 1);
  EXPECT_EQ(head->registers().peek(0x44), 0x77u);
  const std::string body = Log_body("@@LogRegs.txt");
  EXPECT_NE(body.find("   0x0044:  0x000000CD : RS: 0x00CD\n"), std::string::npos) << body;
  EXPECT_NE(body.find("   0x0044:  0x00000077 : WS: FAIL\n   0x0044:  0x00000077 : WS: OK\n"), std::string::npos)
      << body;
}

TEST_F(RegisterConfigTest, TheListFilesInOrderAndSorted) {
  Open();
  ASSERT_EQ(Load("30, 1\n10, 2\n30, 3\n20, FFFF\n"), 0);
  Set(180, 10);
  Set(183, 0);
  EXPECT_EQ(Get(181), 0);
  Set(181, 3);
  EXPECT_EQ(List_body(kConfiguredListFile), " # :   Addr:  Value:    Dec: Access\n" + Rule('-') +
                                                "  1: 0x0030: 0x0003:      3:      2\n"
                                                "  2: 0x0010: 0x0002:      2:      1\n"
                                                "  3: 0x0020: 0xFFFF:  65535:      1\n" +
                                                Rule('='));
  EXPECT_NE(Host_file(kConfiguredListFile).find("File Name: @@RgPrgByHWCnfg.txt\n"), std::string::npos);
  Set(183, 1);
  EXPECT_EQ(Get(181), kHwConfigSort);
  EXPECT_EQ(Get(183), 1);
  Set(181, 3);
  EXPECT_EQ(List_body(kConfiguredListFile), " # :   Addr:  Value:    Dec: Access\n" + Rule('-') +
                                                "  1: 0x0010: 0x0002:      2:      1\n"
                                                "  2: 0x0020: 0xFFFF:  65535:      1\n"
                                                "  3: 0x0030: 0x0003:      3:      2\n" +
                                                Rule('='));
  // The software list: action 5 empties it, the framework's writes fill it.
  Set(181, 5);
  EXPECT_TRUE(Software_register_record().empty());
  Write_camera_register(0x3A, 4, Port());
  Write_camera_register(0x38, 5, Port());
  Write_camera_register(0x3A, 6, Port());
  Set(181, 4);
  EXPECT_EQ(List_body(kSoftwareListFile), " # :   Addr:  Value:    Dec: Access\n" + Rule('-') +
                                              "  1: 0x0038: 0x0005:      5:      1\n"
                                              "  2: 0x003A: 0x0006:      6:      2\n" +
                                              Rule('='));
}

TEST_F(RegisterConfigTest, TheDacRegisterFileFollowsItsSwitch) {
  Open();
  Load("600, 3\n604, 4\n");
  EXPECT_EQ(Host_file(kConfigRegisterLogFile), "") << "switch off";
  Diag()->register_group = 0x2;  // register 1536 only
  Load("600, 3\n604, 4\n");
  const std::string text = Host_file(kConfigRegisterLogFile);
  EXPECT_EQ(text.front(), '[');
  EXPECT_NE(text.find("] Addr=0x0600: Data=0x0003  : By Config File\n"), std::string::npos) << text;
  EXPECT_EQ(text.find("0x0604"), std::string::npos) << text;
}

TEST_F(RegisterConfigTest, TheLoaderMarksItsPhasesAndKeepsTheCodeWithoutItsSelectionEffects) {
  Open();
  Register_diag().register_log_control = kLogSingleWrite;
  Set(180, 2000);
  for (int32_t p = 181; p <= 185; ++p) Set(p, p);
  ASSERT_EQ(Load("10, 5\n"), 0);
  EXPECT_EQ(Get(180), 2000);
  EXPECT_EQ(Cells(), (std::vector<int32_t>{0, 0, 0, 0, 0})) << "cleared as the selection clears them";
  const std::string before = "----< ConfigFile (Before) >" + std::string(51 - 19, '-') + "\n";
  const std::string after = "----< ConfigFile (After) >" + std::string(51 - 18, '-') + "\n";
  EXPECT_EQ(Log_body("@@LogRegs.txt"), before + "   0x0010:  0x00000005 : WS: OK\n" + after);
  // With 30912 current the markers reset nothing and mark nothing.
  Set(180, 30912);
  o->Hw_update_mask = 0;
  ASSERT_EQ(Load("10, 6\n"), 0);
  EXPECT_EQ(Writes(), (Lines{W(0x10, 6)}));
  EXPECT_EQ(o->Hw_update_mask, 0u);
  EXPECT_EQ(Get(180), 30912);
}

TEST_F(RegisterConfigTest, Code10ActionsAndTheDaskuSecondName) {
  Open();
  Set(180, 10);
  log().clear();
  Set(181, 1);
  EXPECT_EQ(Writes(), (Lines{W(6, 1)}));
  EXPECT_EQ(Get(181), Register_diag().hw_config_flags) << "the action is not stored";
  Set(181, 2);
  EXPECT_EQ(Get(185), 0) << "type 27 has no family file";
  Set(184, 44);
  EXPECT_EQ(Get(184), 44);
  Call<int32_t>(kDestroy);
  // Type 28 without "dasku_config.txt", "progregs.txt" and "HWConf.txt".
  Create(28);
  Set(180, 10);
  Set(181, 2);
  EXPECT_EQ(Get(185), kDiagErrFileOpenRead);
  Write_host_file("dk2_config.txt", "0, 2828\n");
  Set(181, 2);
  EXPECT_EQ(Get(185), 0);
  EXPECT_EQ(P()->system_id, 0x2828) << "dk2_config.txt after 22";
  Write_host_file("dasku_config.txt", "10, 1\n");
  Set(181, 2);
  EXPECT_EQ(Get(185), kDiagErrFileRegisterWrite) << "not opened: the write fails";
}

TEST_F(RegisterConfigTest, Code2002SwitchesTheFeatureFlags) {
  Create(28);
  Head_family(28)->csc_option_flag = [](Controller_object*) { return &g_csc_flag; };
  Set(180, 2002);
  set_private_byte(o, kPByteExtendedParams, 1);
  Set(181, 1);
  EXPECT_EQ(Get(182), 1);
  Set(182, 0);
  EXPECT_EQ(get_private_byte(o, kPByteExtendedParams), 0);
  for (int32_t s : {3, 4}) {
    Set(181, s);
    Set(182, 5);
    EXPECT_EQ(get_private_byte(o, s == 3 ? kPByteFeatureSwitch3 : kPByteFeatureSwitch4), 1);
    Set(181, s);
    EXPECT_EQ(Get(182), 1);
  }
  // Selector 2: flag, CSC mask bit 3 and the update hook at once.
  auto* mask = static_cast<uint32_t*>(P()->csc_record);
  *mask = 0;
  P()->update_csc = [](Controller_object* c) {
    g_calls.push_back("update " + std::to_string(*static_cast<uint32_t*>(private_block(c)->csc_record)));
    return int32_t{1};
  };
  Set(181, 2);
  EXPECT_EQ(Get(182), 0);
  Set(182, 3);
  EXPECT_EQ(g_csc_flag, 1);
  EXPECT_EQ(g_calls, (std::vector<std::string>{"update 8"}));
  // Without an update hook the flag and the mask still change.
  P()->update_csc = nullptr;
  *mask = 0;
  Set(182, 0);
  EXPECT_EQ(g_csc_flag, 0);
  EXPECT_EQ(*mask, 8u);
  // Without a CSC record: 0, and nothing changes.
  P()->free_csc_record(o);
  P()->free_csc_record = nullptr;
  g_csc_flag = 1;
  Set(181, 2);
  EXPECT_EQ(Get(182), 0);
  Set(182, 0);
  EXPECT_EQ(g_csc_flag, 1);
  EXPECT_EQ(Get(182), 0) << "the value is stored in its cell";
  // An unknown selector reads 0 and changes nothing.
  Set(181, 7);
  EXPECT_EQ(Get(182), 0);
  Set(180, 2000);
  Set(183, 9);
  EXPECT_EQ(Get(183), 9);
}

}  // namespace

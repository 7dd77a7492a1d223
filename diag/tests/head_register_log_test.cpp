// The register-access log: which accesses each type's filter lets through,
// the exact lines, banners and item markers of code 35, the markers the
// framework posts, and the log of a head opened with "quelldiag.ini".
#include <algorithm>
#include <climits>
#include <cstring>

#include "head_diag_fixture.h"
#include "heads/nvram_store.h"

namespace {

std::vector<std::string> g_calls;

class RegisterLogTest : public DiagHeadTest {
 protected:
  void SetUp() override {
    DiagHeadTest::SetUp();
    g_calls.clear();
  }
  void Switches(int32_t control, int32_t target, int32_t type = 27) {
    Reset_register_log();
    Register_diag().register_log_control = control;
    Register_diag().target_register = target;
    Register_diag().log_filter_type = type;
  }
  // The log after its header, column line and rule.
  std::string Body(const std::string& name = "@@LogRegs.txt") {
    const std::string s = Host_file(name);
    const std::string rule = "\n" + std::string(60, '-') + "\n";
    const size_t p = s.find(rule);
    return p == std::string::npos ? std::string("<no header>") : s.substr(p + rule.size());
  }
};

// A negative target with only the given class bits.
constexpr int32_t Classes(uint32_t bits) { return static_cast<int32_t>(0x80000000u | bits); }

TEST_F(RegisterLogTest, TheFilterDecidesByClassTargetAndForcedBits) {
  struct Case {
    int32_t control;
    int32_t target;
    int32_t log_class;
    uint32_t address;
    bool logged;
  };
  constexpr int32_t W = kLogSingleWrite;
  const Case cases[] = {
      {W, -1, W, 34, false},
      {W | 0x200, -1, W, 34, true},
      {W, -1, W, 110, false},
      {W | 0x100, -1, W, 110, true},
      {W | 0x800, -1, W, 48, true},
      {W | 0x400, -1, W, 42, true},
      {W, -1, W, 0x10, true},
      {W, -1, W, 600, true},
      {W, -1, W, 572, false},
      {W | 0x1000, -1, W, 572, true},
      {W | 0x1000, -1, W, 574, true},
      {W, Classes(2), W, 1536, true},
      {W, Classes(2), W, 2559, true},
      {W, Classes(2), W, 2560, false},
      {W, Classes(2), W, 0x10, false},
      {W, Classes(2), W, 768, false},
      {W, Classes(8), W, 768, true},
      {W, Classes(8), W, 1023, true},
      {W, Classes(8), W, 1536, false},
      {W, Classes(1), W, 600, false},
      {W, 0, W, 34, true},
      {W, 0, W, 4000, true},
      {W, 0x110, W, 0x110, true},
      {W, 0x110, W, 0x10, false},
      {kLogSingleRead, -1, W, 0x10, false},
      {W, -1, kLogSingleRead, 0x10, false},
      {kLogBlockRead, -1, kLogBlockRead, 0x10, true},
      {kLogNvramMarkers | kLogScanMarkers, -1, kLogNvramMarkers, 0x10, false},
  };
  for (const Case& c : cases) {
    Switches(c.control, c.target);
    Log_register_access(c.log_class, c.address, 1, "WS: OK");
    EXPECT_EQ(Is_register_log_open(), c.logged) << c.control << " " << c.target << " " << c.address;
  }
}

TEST_F(RegisterLogTest, OneTargetRegisterHasItsOwnFileWithoutLoadBanners) {
  Create(27);
  Switches(kLogSingleWrite, 0x110);
  Log_register_access(kLogSingleWrite, 0x10, 1, "WS: OK");
  Log_register_access(kLogSingleWrite, 0x110, 2, "WS: OK");
  Set(180, kDiagMarkerCode);
  Set(183, 5);
  Set(182, 2);
  EXPECT_EQ(Body("@@LogReg0x0110.txt"),
            "   0x0110:  0x00000002 : WS: OK\n"
            "====< HWSetup (Before) >===================================\n");
  EXPECT_EQ(Host_file("@@LogRegs.txt"), "");
}

TEST_F(RegisterLogTest, APolledRegister98IsLoggedOncePerRunOnTheTypesWithThatRule) {
  for (int32_t type : {31, 32, 34, 36, 27}) {
    Switches(kLogSingleRead, -1, type);
    Log_register_access(kLogSingleRead, 98, 1, "RS");
    Log_register_access(kLogSingleRead, 98, 1, "RS");
    Log_register_access(kLogSingleRead, 0x10, 1, "RS");
    Log_register_access(kLogSingleRead, 98, 1, "RS");
    const std::string body = Body();
    size_t lines = 0;
    for (size_t p = body.find("0x0062"); p != std::string::npos; p = body.find("0x0062", p + 1)) ++lines;
    const bool once = type == 31 || type == 34 || type == 36;
    EXPECT_EQ(lines, once ? 2u : 3u) << type;
  }
}

TEST_F(RegisterLogTest, TheLogHasItsHeaderLinesAndClosingRule) {
  Create(27);
  Switches(kLogSingleWrite | kLogNvramMarkers | kLogIntrapixelMarker, -1);
  Log_register_access(kLogSingleWrite, 0x10, 5, "WS: OK");
  Log_register_access(kLogSingleWrite, 0x12, 6, nullptr);
  Set(180, kDiagMarkerCode);
  Set(182, 1);
  Set(183, 5);
  Set(182, 10);  // no text: nothing
  Set(183, 7);
  Set(184, -371);
  EXPECT_EQ(Get_marker_table_id(), 371);
  Set(184, 1);
  Set(184, 11);  // scan markers are off
  Set(184, 3);
  Set(184, 21);
  Set(181, 12);
  Set(185, 1);
  EXPECT_FALSE(Is_register_log_open());
  const std::string text = Host_file("@@LogRegs.txt");
  const std::string eq(60, '='), dash(60, '-');
  ASSERT_EQ(text.rfind(eq + "\nFile Name: @@LogRegs.txt\n  Created: ", 0), 0u) << text;
  const std::string columns = " Reg.Addr: Value in HEX: OP: Comment\n" + dash + "\n";
  ASSERT_NE(text.find(eq + "\n" + columns), std::string::npos) << text;
  EXPECT_EQ(Body(),
            "   0x0010:  0x00000005 : WS: OK\n"
            "   0x0012:  0x00000006 \n"
            "====< Quell Init Done. Ready for Action >==================\n"
            "----< ConfigFile (Before) >--------------------------------\n"
            "   [NVRAM:  Wr YV_TG_DEFAULTS: 371]\n"
            "   [NVRAM:  BULK ERASE]\n"
            "   [IntPx:  Wr]\n"
            "   [MARKER: 12]\n" +
                eq + "\n");
  // A new open writes a new file.
  Log_register_access(kLogSingleWrite, 0x14, 7, "WS: OK");
  EXPECT_EQ(Body(), "   0x0014:  0x00000007 : WS: OK\n");
}

TEST_F(RegisterLogTest, MarkerTablesFollowTheTargetClasses) {
  Create(27);
  struct Case {
    int32_t target;
    int32_t value;
    int32_t id;
  };
  const Case cases[] = {
      {-1, -5, 5},           {-1, -371, 371},       {Classes(1), -5, 5},   {Classes(1), -376, 0},
      {Classes(4), -376, 376}, {Classes(4), -5, 0}, {Classes(2), -5, 0},   {0, -5, 0},
      {0x110, -371, 0},
  };
  for (const Case& c : cases) {
    Switches(kLogSingleWrite, c.target);
    Set(180, kDiagMarkerCode);
    Set(184, c.value);
    EXPECT_EQ(Get_marker_table_id(), c.id) << c.target << " " << c.value;
  }
  // Groups: each item marker needs its own bit; a read marker without a table writes nothing.
  Switches(kLogSingleWrite | kLogScanMarkers, -1);
  Set(184, 2);
  Set(184, 12);
  Set(184, 21);
  Set(184, 4);
  EXPECT_EQ(Body(), "   [GSCC :  Wr PreClean]\n");
}

TEST_F(RegisterLogTest, Code35WithoutAnAccessClassDoesNothing) {
  Create(29);
  Head_family(29)->write_tg_marker_word = [](Controller_object*, uint16_t v) {
    g_calls.push_back("marker " + std::to_string(v));
    return int32_t{1};
  };
  Switches(kLogNvramMarkers, -1, 29);
  ASSERT_EQ(Open_register_log(), 1);
  Set(180, kDiagMarkerCode);
  Set(182, 1);
  Set(185, 1);
  EXPECT_TRUE(Is_register_log_open()) << "not even closed";
  EXPECT_TRUE(g_calls.empty());
  Register_diag().register_log_control = kLogSingleRead | kLogNvramMarkers;
  Set(185, 1);
  EXPECT_FALSE(Is_register_log_open());
  EXPECT_EQ(g_calls, (std::vector<std::string>{"marker " + std::to_string(0x114)}));
}

TEST_F(RegisterLogTest, EveryTableNameHasFourteenCharacters) {
  const int32_t ids[] = {1,   2,   3,   4,   5,   201, 202, 203, 204, 205, 301, 302, 303, 304, 371, 372, 373, 374,
                         375, 376, 401, 402, 403, 404, 501, 502, 503, 504, 601, 602, 603, 604, 701, 702, 703, 704};
  for (int32_t id : ids) EXPECT_EQ(std::strlen(Get_nvram_table_name(id)), 14u) << id;
  EXPECT_STREQ(Get_nvram_table_name(371), "YV_TG_DEFAULTS");
  EXPECT_STREQ(Get_nvram_table_name(6), "?");
  EXPECT_STREQ(Get_nvram_table_name(0), "?");
}

TEST_F(RegisterLogTest, AHeadOpenedWithTheLogSwitchedOnLogsItsRegisterAccess) {
  Write_options("[Diagnostic]\nVersion=1\n[LogRegisterAccess]\nCamSys=1\nRegWRITE=1\nRegREAD=1\n");
  Open();
  Write_camera_register(58, 0x10, Port());
  Read_fpga_id(Port());
  const std::string body = Body();
  EXPECT_NE(body.find("   0x003A:  0x00000010 : WS: OK\n"), std::string::npos) << body;
  EXPECT_NE(body.find("   0x0002:  0x"), std::string::npos) << body;
}

TEST_F(RegisterLogTest, AMarkerPostedUnderACodeThatActsWhenSelectedLeavesItAlone) {
  Create(27);
  // Block reads only, so the reset of 30912 itself leaves no line.
  Switches(kLogBlockRead | kLogNvramMarkers, -1);
  for (int32_t code : {30912, 70}) {
    Set(180, code);
    std::copy_n(std::vector<int32_t>{1, 2, 3, 4, 5}.begin(), 5, o->Diag_argument_cells);
    log().clear();
    Post_diag_marker(o, 1, 5);
    Post_diag_marker(o, 12, 0);
    EXPECT_EQ(Writes(), Lines{}) << "no reset, no update marks";
    EXPECT_EQ(Get(180), code);
    EXPECT_EQ(Cells(), (std::vector<int32_t>{1, 2, 3, 4, 5}));
  }
  EXPECT_EQ(Body(), "   [NVRAM:  Wr DAC_OFFSETS   :   5]\n   [NVRAM:  Wr DAC_OFFSETS   :   5]\n");
}

}  // namespace

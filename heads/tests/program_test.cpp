// The programming frame and the scan-memory download, with a test family
// patched into a row of the family table: its fixed scan page lands at the
// pages of each scan kind, its step list runs in order, a failed step is
// logged and kept, and a fully programmed head is marked configured.
#include <string>

#include "head_fixture.h"

namespace {

// The test family's fixed page: three horizontal and two vertical words,
// the scan kind in the low byte so that each kind's page is told apart.
int32_t g_h_count = 3, g_v_count = 2;
// Either buffer may be null, in which case its count is reported without storing words. With kind
// 3 the last horizontal word is 0x8000 | 0x200 | 3 = 0x8203 and the last vertical one is 0x1103.
int32_t Fixed_page(Controller_object* o, uint16_t* h, int32_t* hn, uint16_t* v, int32_t* vn) {
  const uint16_t kind = Get_scan_kind(o);
  if (h != nullptr)
    for (int32_t i = 0; i < g_h_count; ++i) h[i] = static_cast<uint16_t>(0x8000 | (i << 8) | kind);
  if (v != nullptr)
    for (int32_t i = 0; i < g_v_count; ++i) v[i] = static_cast<uint16_t>(0x1000 | (i << 8) | kind);
  *hn = g_h_count;
  *vn = g_v_count;
  return 1;
}

// Steps are plain function pointers and cannot carry a test object, so they report through globals
// that SetUp resets.
std::vector<std::string> g_order;
bool g_fail_b = false;
int32_t Step_a(Controller_object*) { g_order.push_back("a"); return 1; }
// Notes its call before it answers, so a failed run of the step appears in the order too.
int32_t Step_b(Controller_object*) { g_order.push_back("b"); return g_fail_b ? 0 : 1; }
int32_t Step_c(Controller_object*) { g_order.push_back("c"); return 1; }
// Each row names a mask, the bits that call for the step, its log label and its routine. The rows
// alternate between the masks, so running one mask after the other would not give the order a, b,
// c.
const Program_step kTestSteps[] = {
    {Update_mask::Readout, 0x08, "TEST: A", Step_a},
    {Update_mask::Hardware, 0x01, "TEST: B", Step_b},
    {Update_mask::Readout, 0x02 | 0x20, "TEST: C", Step_c},
};

class HeadProgramTest : public HeadTest {
 protected:
  // The profile carries the same two numbers as the plain family that SetUp installs, so the
  // simulated head and the row agree.
  HeadProgramTest() : HeadTest(Profile_with(0x3800, 95)) {}
  void SetUp() override {
    HeadTest::SetUp();
    Use_plain_family(33, 0x3800, 95);
    // Copied after the plain family is in and before the builders are patched, so TearDown returns
    // to the plain row. Taking the copy earlier or later would restore the wrong one.
    saved_ = *Head_family(33);
    Head_family(33)->build_readout_scan = Fixed_page;
    Head_family(33)->build_clean_scan = Fixed_page;
    // Globals outlive a test in the same process, so each test starts from the normal page sizes,
    // an empty order and no failing step.
    g_h_count = 3;
    g_v_count = 2;
    g_order.clear();
    g_fail_b = false;
  }
  void TearDown() override {
    // The object goes with the row it was made with; HeadTest then puts the
    // family's own row back.
    if (o != nullptr) call_slot<int32_t>(o, kDestroy);
    // The base TearDown runs below and must not find the destroyed object.
    o = nullptr;
    *Head_family(33) = saved_;
    HeadTest::TearDown();
  }
  Head_family_row saved_{};
};

struct Page_case {
  uint8_t kind;
  int32_t paging;
  uint32_t h_page, v_page;
};
// With paging 0 the vertical page is the horizontal one shifted right by four bits, 0xD000
// becoming 0x0D00. With paging 1 both are equal, and kind 1 stays at page 0 either way.
const Page_case kPages[] = {
    {1, 0, 0, 0},           {1, 1, 0, 0},           {2, 0, 0xD000, 0x0D00}, {2, 1, 0xD000, 0xD000},
    {3, 0, 0xE000, 0x0E00}, {3, 1, 0xE000, 0xE000}, {4, 0, 0xF000, 0x0F00}, {4, 1, 0xF000, 0xF000},
    {5, 0, 0xC000, 0x0C00}, {5, 1, 0xC000, 0xC000},
};

// All rows reuse one open object, so paging and kind are both set anew before every download.
TEST_F(HeadProgramTest, EachScanKindsPageLandsInScanRam) {
  Open(33);
  for (const Page_case& c : kPages) {
    SCOPED_TRACE(testing::Message() << "kind " << int(c.kind) << " paging " << c.paging);
    P()->scan_paging = c.paging;
    Set_scan_kind(o, c.kind);
    log().clear();
    ASSERT_EQ(Build_and_download_scan_program(o, 0x10000, 256), 1);
    const std::vector<uint16_t> h = head->horizontal_ram(c.h_page, 3);
    const std::vector<uint16_t> v = head->vertical_ram(c.v_page, 2);
    EXPECT_EQ(h, (std::vector<uint16_t>{static_cast<uint16_t>(0x8000 | c.kind), static_cast<uint16_t>(0x8100 | c.kind),
                                        static_cast<uint16_t>(0x8200 | c.kind)}));
    EXPECT_EQ(v, (std::vector<uint16_t>{static_cast<uint16_t>(0x1000 | c.kind), static_cast<uint16_t>(0x1100 | c.kind)}));
    const Lines w = Writes();
    // Nine writes: the horizontal address, three words and the address again, then the vertical
    // address, two words and the address again. Hence the addresses at indexes 0, 4, 5 and 8.
    ASSERT_EQ(w.size(), 2u + 3 + 2 + 2u);
    EXPECT_EQ(w.front(), W(38, c.h_page));
    EXPECT_EQ(w[4], W(38, c.h_page));
    EXPECT_EQ(w[5], W(34, c.v_page));
    EXPECT_EQ(w.back(), W(34, c.v_page));
  }
}

// The status is set back to 0 before each further attempt; otherwise the failure left by the one
// before would satisfy the check.
TEST_F(HeadProgramTest, AProgramOverItsLimitsFailsWithStatus32) {
  Open(33);
  Set_scan_kind(o, kScanClean);
  g_v_count = 256;  // the clean programs take fewer than 256 vertical words
  log().clear();
  EXPECT_EQ(Build_and_download_scan_program(o, 0x10000, 256), 0);
  EXPECT_EQ(o->status, kObjStatusFailure);
  // The limits are checked before the first write, so a refused program leaves the scan memory as
  // it was.
  EXPECT_TRUE(Writes().empty());
  g_v_count = 0;
  g_h_count = 0;
  o->status = 0;
  EXPECT_EQ(Build_and_download_scan_program(o, 0x10000, 256), 0) << "an empty program";
  EXPECT_EQ(o->status, kObjStatusFailure);
  o->status = 0;
  EXPECT_EQ(Write_scan_program(o, nullptr, 0, 0, nullptr, 0, 0), 0);
  EXPECT_EQ(o->status, kObjStatusFailure);
  // A type without builders fails the same way.
  Head_family(33)->build_clean_scan = nullptr;
  // Gives the page words again, so the failure that follows is due to the absent builder and not
  // to an empty program.
  g_h_count = 3;
  o->status = 0;
  EXPECT_EQ(Build_and_download_scan_program(o, 0x10000, 256), 0);
  EXPECT_EQ(o->status, kObjStatusFailure);
}

TEST_F(HeadProgramTest, AFailedWriteToScanRamFailsTheDownload) {
  Open(33);
  Set_scan_kind(o, kScanReadout);
  // Register 36 takes the horizontal data words, so the address write before it still succeeds.
  head->faults().fail(36);
  log().clear();
  EXPECT_EQ(Build_and_download_scan_program(o, 0xC0000, 3072), 0);
  EXPECT_EQ(o->status, kObjStatusFailure);
  EXPECT_EQ(Writes(), (Lines{W(38, 0)})) << "nothing after the failed data write";
}

// The option makes the download answer 1 without a write, so a caller goes on as if the program
// had been loaded.
TEST_F(HeadProgramTest, TheNoSccProgOptionWritesNothing) {
  Open(33);
  set_private_byte(o, kPByteNoSccProg, 1);
  Set_scan_kind(o, kScanReadout);
  EXPECT_EQ(Build_and_download_scan_program(o, 0xC0000, 3072), 1);
  EXPECT_TRUE(Writes().empty());
}

TEST_F(HeadProgramTest, ADirectDownloadGoesToThePageGivenInsideTheGuard) {
  Open(33);
  const uint16_t words[] = {0xAAAA, 0xBBBB};
  // The kind is passed by address. Its parity picks the memory: 3 goes to the horizontal one and
  // 4, further down, to the vertical one.
  int32_t kind = 3;  // odd: a horizontal program
  Call<void>(kDownload_scan_program, static_cast<const uint16_t*>(words), int32_t{2}, &kind, int32_t{0x1234});
  EXPECT_EQ(Get_scan_kind(o), kScanDirect);
  EXPECT_EQ(head->horizontal_ram(0x1234, 2), (std::vector<uint16_t>{0xAAAA, 0xBBBB}));
  // The page address is written before and after the data, and the writes to register 48 enclose
  // the whole download.
  EXPECT_EQ(Writes(), (Lines{W(48, 2), W(48, 0), W(48, 1), W(38, 0x1234), W(36, 0xAAAA), W(36, 0xBBBB),
                             W(38, 0x1234), W(48, 0), W(48, 1), W(48, 3)}));
  kind = 4;
  Call<void>(kDownload_scan_program, static_cast<const uint16_t*>(words), int32_t{2}, &kind, int32_t{0x20});
  EXPECT_EQ(head->vertical_ram(0x20, 2), (std::vector<uint16_t>{0xAAAA, 0xBBBB}));
  log().clear();
  // Being odd is not enough: 9 is no kind the download takes, and it writes nothing, not even the
  // guard.
  kind = 9;
  Call<void>(kDownload_scan_program, static_cast<const uint16_t*>(words), int32_t{2}, &kind, int32_t{0x20});
  EXPECT_TRUE(Writes().empty());
}

TEST_F(HeadProgramTest, TheFrameRunsTheFamilyStepsInOrderAndMarksAConfiguredHead) {
  // The step list is patched in before Open, and its count must match the rows of the table.
  Head_family(33)->program = Program_steps{kTestSteps, 3};
  Open(33);
  // Not configured: every update is marked first (the steps see their bits).
  o->Hw_update_mask = o->Readout_update_mask = 0;
  *static_cast<uint32_t*>(P()->csc_record) = 0;
  ASSERT_EQ(Call<int32_t>(kProgram_controller), 1);
  EXPECT_EQ(g_order, (std::vector<std::string>{"a", "b", "c"}));
  // 0x2A is the union of the two readout rows, 0x08 | 0x02 | 0x20. Of the 0x3F marked at the
  // start, 0x15 is left pending.
  EXPECT_EQ(o->Readout_update_mask & 0x2Au, 0u);
  EXPECT_EQ(o->Readout_update_mask, 0x3Fu & ~0x2Au) << "bits without a step stay pending";
  EXPECT_EQ(o->Hw_update_mask & 0x1u, 0u);
  EXPECT_NE(o->status & kObjStatusProgrammed, 0);
  const Lines w = Writes();
  ASSERT_GE(w.size(), 4u);
  // The configured bit goes out last, after the guard has closed, so the head counts as configured
  // once its updates are through.
  EXPECT_EQ(w.back(), W(8, 0x20));
  EXPECT_TRUE(head->configured());
  // The guard encloses the steps and the CSC update (1536, then 1538 eight times).
  EXPECT_EQ(w[0], W(48, 2));
  // Writes 0 to 2 open the guard. The test steps touch no register, so the CSC update follows
  // directly at index 3, and its eight channel writes fill indexes 4 to 11.
  EXPECT_EQ(w[3], W(1536, 0));
  EXPECT_EQ(w[4], W(1538, 0x1010));
  EXPECT_EQ(w[11], W(1538, 0x8000 + 11 * 4));
  // Configured now: nothing is marked again, nothing is pending.
  g_order.clear();
  log().clear();
  ASSERT_EQ(Call<int32_t>(kProgram_controller), 1);
  EXPECT_TRUE(g_order.empty());
  // With nothing pending the frame still opens and closes the guard, but it sends no second
  // run-control write.
  EXPECT_EQ(Writes(), (Lines{W(48, 2), W(48, 0), W(48, 1), W(48, 0), W(48, 1), W(48, 3)}));
}

TEST_F(HeadProgramTest, AFailedStepIsLoggedKeptAndRetried) {
  Head_family(33)->program = Program_steps{kTestSteps, 3};
  Open(33);
  Write_run_control(0, 1, Port());  // configured: nothing is marked by the frame
  Diag()->failed_init_log = 1;
  o->Hw_update_mask = 0x1;
  // Step C covers 0x02 and 0x20; one of the two is enough to make it run.
  o->Readout_update_mask = 0x08 | 0x02;
  g_fail_b = true;
  o->status = 0;
  EXPECT_EQ(Call<int32_t>(kProgram_controller), 0);
  EXPECT_EQ(g_order, (std::vector<std::string>{"a", "b", "c"})) << "the later steps still run";
  EXPECT_EQ(o->Hw_update_mask, 0x1u);
  // The bits of A and C are cleared although B failed between them; B alone keeps its bit, and
  // this is what brings the retry.
  EXPECT_EQ(o->Readout_update_mask, 0u);
  EXPECT_EQ(o->status & kObjStatusProgrammed, 0);
  const std::string log_text = Host_file("@@FailedInit.txt");
  // The search starts at the closing bracket, because the text inside the brackets is not
  // compared.
  EXPECT_NE(log_text.find("] Addr=0x0001: Data=0x0001  : TEST: B\n"), std::string::npos) << log_text;
  EXPECT_EQ(log_text.front(), '[');
  g_fail_b = false;
  g_order.clear();
  EXPECT_EQ(Call<int32_t>(kProgram_controller), 1);
  // Only B runs on the second call, since the others have nothing pending.
  EXPECT_EQ(g_order, (std::vector<std::string>{"b"}));
  EXPECT_EQ(o->Hw_update_mask, 0u);
}

TEST_F(HeadProgramTest, AFamilyThatStopsAfterAFailureSkipsTheLaterSteps) {
  Head_family(33)->program = Program_steps{kTestSteps, 3};
  // With this flag the frame ends at the failed step. A is done and cleared, while C never runs
  // and keeps its 0x02 for the next call.
  Head_family(33)->stop_after_failure = true;
  Open(33);
  Write_run_control(0, 1, Port());
  o->Hw_update_mask = 0x1;
  o->Readout_update_mask = 0x08 | 0x02;
  g_fail_b = true;
  EXPECT_EQ(Call<int32_t>(kProgram_controller), 0);
  EXPECT_EQ(g_order, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(o->Readout_update_mask, 0x02u);
}

TEST_F(HeadProgramTest, TheBaseStepsWriteThePendingItems) {
  Open(27);
  // A configured head keeps the frame from marking every update, so the writes below come from the
  // bits set by hand.
  Write_run_control(0, 1, Port());
  Call<int32_t>(kSet_exposuretime, 3000.0);  // ms
  // The count is split over two registers: the low half 5 goes to 60 and the high half 1 to 62.
  Call<int32_t>(kSet_frame_count, int32_t{0x10005});
  // Stored in the field directly, so nothing reaches the head until the frame writes it as 3040.
  P()->temp_setpoint = -70.0;
  o->cleanscans = 4;
  o->controller_speed = 13;
  o->Hw_update_mask = kHwAdcSpeed | kHwTemperature | kHwFanControl | kHwBncLogicOut | kHwShutterComp;
  o->Readout_update_mask = kRoExposure | kRoFrameCount | kRoCleans;
  log().clear();
  ASSERT_EQ(Call<int32_t>(kProgram_controller), 1);
  // The order is that of the base steps and not of the settings made above: speed and shutter
  // compensation, then exposure, cleans and frame count, then temperature, fan and logic output,
  // all inside the guard.
  EXPECT_EQ(Writes(), (Lines{W(48, 2), W(48, 0), W(48, 1), W(80, 80 | 0x800), W(54, 0x8008),
                             W(52, 128), W(50, 750), W(52, 2), W(56, 4), W(60, 5), W(62, 1), W(72, 3040),
                             W(70, 0), W(46, 0), W(48, 0), W(48, 1), W(48, 3)}));
  EXPECT_EQ(o->Hw_update_mask, 0u);
  EXPECT_EQ(o->Readout_update_mask, 0u);
  EXPECT_NE(o->status & kObjStatusProgrammed, 0);
}

}  // namespace

namespace {

int32_t g_intrapixel_calls = 0;
// Succeeds on the first call and fails afterwards, so one test covers both answers.
int32_t Test_intrapixel(Controller_object*) { return ++g_intrapixel_calls == 1 ? 1 : 0; }

TEST_F(HeadProgramTest, TheIntrapixelStepGoesToTheFamilyAndMarksASuccess) {
  Open(33);
  Register_diag().register_log_control = kLogBlockRead | kLogIntrapixelMarker;
  EXPECT_EQ(Program_intrapixel_by_type(o), 1) << "no family routine: nothing to do";
  EXPECT_EQ(Host_file("@@LogRegs.txt"), "");
  Head_family(33)->program_intrapixel = Test_intrapixel;
  // The counter is global, and the routine has to see its next call as the first.
  g_intrapixel_calls = 0;
  EXPECT_EQ(Program_intrapixel_by_type(o), 1);
  EXPECT_EQ(Program_intrapixel_by_type(o), 0);
  EXPECT_EQ(Log_body("@@LogRegs.txt"), "   [IntPx:  Wr]\n") << "only the successful build is marked";
}

}  // namespace

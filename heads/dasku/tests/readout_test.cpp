// The Dasku readout programs: intrapixel blocks and their addresses, the
// kept summary, the routine times and their listing, the exposure-clean
// line, loop permission, mnemonics and the readout pages of a small sensor.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>

#include "dasku_fixture.h"
#include "heads/intrapixel_db.h"
#include "intrapixel/brisk.h"
#include "platform/os.h"
#include "scan/scan_page.h"

namespace {

using namespace dasku_test;
using Words = std::vector<uint16_t>;

// Tests here judge the object by three outside witnesses: the simulated head's access log, the
// head's memory, and a pattern requested directly from the library. The halfword and slot helpers
// reach into the object's private block, so a test can read or seed kept state without running a
// whole build first.
class DaskuReadout : public DaskuTest {
 protected:
  // The intrapixel addresses written (register 42), in order.
  std::vector<uint32_t> Block_addresses() {
    std::vector<uint32_t> out;
    for (const std::string& w : Writes_of(42)) {
      unsigned r = 0, v = 0;
      // Both numbers must parse before a line counts, so a log line in another form is skipped and
      // does not enter a zero address.
      if (std::sscanf(w.c_str(), "W 0x%x=0x%x", &r, &v) == 2) out.push_back(v);
    }
    return out;
  }
  // What Brisk32 answers for the object's sensor, rate and port.
  Words Brisk_summary(const char* file, Words* code = nullptr) {
    Words c(512), s(BRISK_SUMMARY_WORDS), states(BRISK_STATE_COUNT_WORDS);
    // The request takes the sensor, rate and port the object holds at this moment, so set those
    // first and call this before changing them. The answer is then a reference for what the
    // object's own build should have used.
    EXPECT_EQ(ZyCM_Define_Intrapixel_Pattern(c.data(), nullptr, o->sensor_type, o->controller_speed, Get(228),
                                             s.data(), states.data(), get_byte(o, kBSlot59Byte),
                                             get_byte(o, kBSlot57Byte), file),
              1);
    if (code != nullptr) *code = c;
    return s;
  }
  // The index counts 16-bit units, not bytes: Half(46) reads private bytes 92 and 93. The memcpy
  // avoids an unaligned or wrongly typed access.
  int16_t Half(int half) {
    int16_t v;
    std::memcpy(&v, private_bytes(o) + 2 * half, 2);
    return v;
  }
  void Set_half(int half, int16_t v) { std::memcpy(private_bytes(o) + 2 * half, &v, 2); }
  double Slot(int k) { return Intrapixel_slot_time(o, k); }
  // The generated data file beside the host program (where the data-base
  // builder reads it).
  void Put_data_file(const char* name) {
    // The address of a library function tells which loaded module holds it, and the data file lies
    // in that module's folder.
    const std::string folder = os::module_folder(reinterpret_cast<const void*>(&ZyCM_Define_Intrapixel_Pattern));
    std::ifstream in(folder + "/" + name, std::ios::binary);
    const std::vector<char> bytes(std::istreambuf_iterator<char>(in), {});
    // A fatal assertion in a helper leaves only the helper; the calling test goes on.
    ASSERT_FALSE(bytes.empty());
    std::ofstream(folder_ + "/" + name, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  // Writes the time table directly, so a test can choose times that no real code would give.
  void Set_slot(int k, double t) { reinterpret_cast<double*>(P()->intrapixel_times)[k] = t; }
};

// ---- Intrapixel program ------------------------------------------------------------------------

struct Address_case {
  // Block i is expected at base + step * i: base 0x600 with step 64 gives 0x600, 0x640, 0x680 and
  // so on.
  uint16_t revision;
  int32_t port, rate;
  uint32_t base, step;
};

TEST_F(DaskuReadout, Type28BlocksGoToTheRatesBaseOnOldFpgasAndEvery128WordsOnWideOnes) {
  // Revisions 0x3FF and 0x400 lie on either side of the change. Rates 12 and 6 appear on both, so
  // the same rate must give its own base on the older revision and 0 on the newer. Rate 21 shows
  // the older revision falling back to base 0.
  const Address_case cases[] = {
      {0x3FF, kDaskuEmPort, 12, 0x600, 64},     {0x3FF, kDaskuEmPort, 13, 0x400, 64},
      {0x3FF, kDaskuEmPort, 11, 0x800, 64},     {0x3FF, kDaskuEmPort, 19, 0x200, 64},
      {0x3FF, kDaskuNormalPort, 6, 0xE00, 64},  {0x3FF, kDaskuEmPort, 21, 0, 64},
      {0x400, kDaskuEmPort, 12, 0, 128},        {0x400, kDaskuNormalPort, 6, 0, 128},
  };
  for (const Address_case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.revision << " rate " << std::dec << c.rate);
    sim::DaskuFixture f;
    f.revision = c.revision;
    // A new head and object for each case also drops the intrapixel version kept by the case
    // before; with version 2 still kept, the first build would send seven blocks, not six.
    Plug(f);
    Open_dasku();
    ASSERT_EQ(Set(228, c.port), 1);
    // The rate is set directly and after the port, so the case's own rate is in force for the
    // build.
    o->controller_speed = c.rate;
    log().clear();
    ASSERT_EQ(Program_intrapixel_Dasku(o), 1);
    // First build: no version kept yet, six blocks.
    std::vector<uint32_t> expected;
    for (uint32_t i = 0; i < 6; ++i) expected.push_back(c.base + c.step * i);
    EXPECT_EQ(Block_addresses(), expected);
    Words code;
    Brisk_summary("dk2b.dat", &code);
    // The blocks in the head's memory are the code's blocks.
    size_t at = 0;
    for (uint32_t i = 0; i < 6; ++i) {
      // The code is a chain of blocks, each led by its word count. A count of 40 at word 0 means
      // data in words 1..40 and the next count at word 41, hence the step of 1 + code[at].
      const Words block(code.begin() + static_cast<long>(at) + 1, code.begin() + static_cast<long>(at) + 1 + code[at]);
      // Comparing memory as well as addresses catches a block sent to the right place with the
      // wrong words.
      EXPECT_EQ(head->intrapixel_memory(c.base + c.step * i, block.size()), block) << i;
      at += 1 + code[at];
    }
    // The code was of version 2: the next build downloads seven.
    log().clear();
    ASSERT_EQ(Program_intrapixel_Dasku(o), 1);
    EXPECT_EQ(Block_addresses().size(), 7u);
    // The seventh block follows the same spacing: base 0x600 with step 64 puts it at 0x780.
    EXPECT_EQ(Block_addresses().back(), c.base + c.step * 6);
  }
}

TEST_F(DaskuReadout, TheKeptSummaryFollowsEachTypesColumns) {
  // Type 28: prescalers from words 4..8, versions from 9/10, word 68 from
  // word 11 once a version-2 code was kept.
  Plug({});
  Open_dasku();
  const Words s28 = Brisk_summary("dk2b.dat");
  ASSERT_EQ(Program_intrapixel_Dasku(o), 1);
  // The literal pins the version in the data file, and the next check ties it to its summary word.
  // Together they rule out both sides agreeing on a wrong value such as 0.
  EXPECT_EQ(Half(46), 2);
  EXPECT_EQ(Half(46), static_cast<int16_t>(s28[9]));
  EXPECT_EQ(Half(47), static_cast<int16_t>(s28[10]));
  EXPECT_EQ((std::vector<int32_t>(P()->prescalers, P()->prescalers + 5)),
            (std::vector<int32_t>{s28[4], s28[5], s28[6], s28[7], s28[8]}));
  EXPECT_EQ(P()->readout_value68, 0) << "no version kept before the first build";
  // The build looks at the version kept before it ran, so only this second build takes word 68
  // from the summary.
  ASSERT_EQ(Program_intrapixel_Dasku(o), 1);
  EXPECT_EQ(P()->readout_value68, s28[11]);

  // Type 35: word 68 from word 4, prescalers from 5 and 8..11, versions 12/13.
  sim::DaskuFixture hs;
  hs.type = 35;
  hs.chip = 135;
  Plug(hs);
  Open_dasku();
  // The reference is requested after the type 35 head is open, because it depends on that object's
  // sensor, rate and port.
  const Words s35 = Brisk_summary("daskuhsb.dat");
  log().clear();
  ASSERT_EQ(Program_intrapixel_DaskuHS(o), 1);
  // Type 35 sends seven blocks on its very first build, unlike type 28, which needs a kept version
  // 2 for the seventh.
  EXPECT_EQ(Block_addresses(), (std::vector<uint32_t>{0, 128, 256, 384, 512, 640, 768}));
  EXPECT_EQ(Half(46), 1);
  EXPECT_EQ(Half(46), static_cast<int16_t>(s35[12]));
  EXPECT_EQ(Half(47), static_cast<int16_t>(s35[13]));
  // Type 35 fills this value on the first build, with no kept version needed.
  EXPECT_EQ(P()->readout_value68, s35[4]);
  EXPECT_EQ((std::vector<int32_t>(P()->prescalers, P()->prescalers + 5)),
            (std::vector<int32_t>{s35[5], s35[8], s35[9], s35[10], s35[11]}));
}

TEST_F(DaskuReadout, NewPbcSettingsMarkThePagesAndTheSpeedAgain) {
  sim::DaskuFixture hs;
  hs.type = 35;
  hs.chip = 135;
  Plug(hs);
  Open_dasku();
  // Starting from mode 0 makes the mode 2 found by the build a real change; had mode 2 been held
  // already, no page would need marking.
  P()->pbc_mode = 0;
  // Both masks start empty so that the exact comparisons below see only the bits this build sets.
  o->Readout_update_mask = o->Hw_update_mask = 0;
  ASSERT_EQ(Program_intrapixel_DaskuHS(o), 1);
  // Sensor 135's code runs PBC FRAME with counts 4, 2, 1.
  EXPECT_EQ(P()->pbc_mode, 2);
  EXPECT_EQ((std::vector<int32_t>(P()->pbc_counts, P()->pbc_counts + 3)), (std::vector<int32_t>{4, 2, 1}));
  EXPECT_EQ(o->Readout_update_mask, kRoRoi);
  EXPECT_EQ(o->Hw_update_mask, kHwPreCleanPattern | kHwCleanPattern | kHwAdcSpeed);
  // The masks are cleared but the PBC settings stay, so the second build finds nothing new and
  // must leave both masks at 0.
  o->Readout_update_mask = o->Hw_update_mask = 0;
  ASSERT_EQ(Program_intrapixel_DaskuHS(o), 1);
  EXPECT_EQ(o->Readout_update_mask | o->Hw_update_mask, 0u) << "the same settings change nothing";
}

TEST_F(DaskuReadout, TheVerticalPrescalerOfTheFirstGoodBuildReachesTheHeadAfterAFailedOne) {
  // Sensor 136's code has no EM-port scheme at 1 MHz, the only EM rate of
  // this head: the first programming fails in the intrapixel step while
  // the CSC update writes the prescaler held before any build.
  sim::DaskuFixture f;
  f.chip = 136;
  f.rates_em = 0x0400;
  Plug(f);
  Load_dac_table();
  Open_dasku();
  ASSERT_EQ(Set(547, 2), 1);  // the normal port's vertical clock index: the port switch keeps it
  EXPECT_EQ(Call<int32_t>(kProgram_controller), 0);
  // Only the failure bit is compared, because a full programming run may set other status bits
  // too.
  EXPECT_EQ(o->status & kObjStatusFailure, kObjStatusFailure);
  // The CSC update still runs although the intrapixel step failed, so the head receives the 0 held
  // before any good build.
  EXPECT_EQ(Writes_of(0x60E), Lines{W(0x60E, 0)});
  EXPECT_FALSE(head->configured());
  // The normal port has code. The switch marks CSC bits 1 and 4 only; the
  // head left unconfigured makes the next programming write everything.
  ASSERT_EQ(Set(228, 4), 1);
  EXPECT_EQ(Csc()->mask, kDaskuCamCtrl | kDaskuDac);
  log().clear();
  EXPECT_EQ(Call<int32_t>(kProgram_controller), 1);
  // Entry 0 is the horizontal prescaler, so the vertical ones start at 1. The mask keeps the clock
  // index in 0..3: index 2 reads entry 3.
  const int32_t pv = P()->prescalers[1 + (get_byte(o, kBVClockCurrent) & 3)];
  // A value above 0 proves that the write checked next differs from the 0 sent by the failed run.
  EXPECT_GT(pv, 0);
  EXPECT_EQ(Writes_of(0x60E), Lines{W(0x60E, static_cast<uint32_t>(pv))});
  EXPECT_TRUE(head->configured());
}

TEST_F(DaskuReadout, AFailedRequestOrABlockPastTheBufferStopsWithStatus32AndSendsNothing) {
  Plug({});
  Open_dasku();
  // This switch makes the build write its listing files: one name after a good build, another
  // after a failed one.
  Diag()->intrapixel = 1;
  ASSERT_EQ(Program_intrapixel_Dasku(o), 1);
  const std::string listing = Host_file("@@Dasku_ProgrammedIntrpx.txt");
  EXPECT_FALSE(listing.empty());
  // A sensor the data file does not know.
  o->sensor_type = 999;
  log().clear();
  // Clearing the status first lets the check below demand the failure bit and nothing else.
  o->status = 0;
  EXPECT_EQ(Program_intrapixel_Dasku(o), 0);
  EXPECT_EQ(o->status, kObjStatusFailure);
  // The whole log is checked, not just the block registers: a failed request must leave the head
  // untouched.
  EXPECT_TRUE(Writes().empty());
  EXPECT_FALSE(Host_file("@@Dasku_ProgIntrpx_Failed.txt").empty());
}

TEST_F(DaskuReadout, ADataBaseRoutineLongerThanTheCodeBufferIsRefusedBeforeAnyWrite) {
  Plug({});
  Open_dasku();
  Put_data_file("dk2b.dat");
  int32_t error = 0;
  // The data base makes the full round trip, from data file to the head's memory and back into the
  // object, before the source is switched to it.
  ASSERT_EQ(Write_intrapixel_db_to_nvram(o, &error), 1) << error;
  ASSERT_EQ(Load_intrapixel_db_from_nvram(o, &error), 1) << error;
  P()->intrapixel_source = kIntrapixelFromNvram;
  log().clear();
  ASSERT_EQ(Program_intrapixel_Dasku(o), 1);
  EXPECT_EQ(Writes_of(42).size(), 6u) << "the data base's program";
  // Every block's first routine now claims 600 words: past the 512-word buffer.
  auto* db = static_cast<uint8_t*>(P()->intrapixel_db);
  ASSERT_NE(db, nullptr);
  for (int k = 0; k < 8; ++k) {
    // An entry with no code size has no block, so its offset must not be written through.
    if (P()->intrapixel_code_sizes[k] <= 0) continue;
    const uint16_t n = 600;
    // Block offsets count from the start of the blocks area, while the buffer in memory begins at
    // the size field; the difference of the two constants bridges them. The word found there is
    // the length of the block's first routine.
    std::memcpy(db + (kIntrapixelDbBlocksOffset - kIntrapixelDbSizeOffset) + P()->intrapixel_block_offsets[k], &n, 2);
  }
  log().clear();
  o->status = 0;
  EXPECT_EQ(Program_intrapixel_Dasku(o), 0);
  EXPECT_EQ(o->status, kObjStatusFailure);
  // Neither register may show a write, so the length has to be refused before the first block goes
  // out, not halfway through a download.
  EXPECT_TRUE(Writes_of(40).empty());
  EXPECT_TRUE(Writes_of(42).empty());
}

// ---- Time table -------------------------------------------------------------------------------

// Counts at byte offsets 0, 2, ..., 24: 10, 20, ..., 130.
std::vector<uint16_t> Counts() {
  std::vector<uint16_t> c(BRISK_STATE_COUNT_WORDS, 0);
  // Every count is different, so a time taken from the wrong column gives a wrong number. Word 7,
  // at byte offset 14, holds 80.
  for (int i = 0; i < 13; ++i) c[static_cast<size_t>(i)] = static_cast<uint16_t>(10 * (i + 1));
  return c;
}

struct Time_case {
  const char* what;
  int32_t type;
  // The version decides which count column feeds each slot and whether the dummy time is scaled by
  // the vertical prescaler.
  int16_t major, minor;
  int32_t sensor, rate;
  // Slots 35, 0, 1, 2, 3, 14, 19, 40, 39.
  double setup, dummy, image, storage, both, h_dummy, h_endgp, idle, end_dg;
};

// A scaled time is count * prescaler * state time. With version 2 on type 28 the storage shift is
// 110 * 3 * 0.0125 = 4.125 us, while the setup count 80 is taken as 80 us unscaled.
TEST_F(DaskuReadout, TheTimeTableFollowsTheCodeVersionAndTheSensorsStateTime) {
  Plug({});
  Open_dasku();
  const auto c = Counts();
  // Ph = 2, Pv = 3 (vertical clock index 0).
  const double s = 0.0125, ph = 2, pv = 3;
  // Versions 1.7 and 1.8 differ in the dummy slot alone: 80 * 3 * 0.0125 = 3 us against 80 * 0.001
  // = 0.08 us.
  const Time_case cases[] = {
      {"28 v2", 28, 2, 1, 151, 19, 80, 90 * 0.001, 100 * pv * s, 110 * pv * s, 120 * pv * s, 10 * ph * s, 60 * ph * s,
       70 * ph * s, 10.0},
      {"28 v1.7", 28, 1, 7, 151, 19, 70, 80 * pv * s, 90 * pv * s, 100 * pv * s, 110 * pv * s, 10 * ph * s,
       60 * ph * s, 0, 10.0},
      {"28 v1.8", 28, 1, 8, 151, 19, 70, 80 * 0.001, 90 * pv * s, 100 * pv * s, 110 * pv * s, 10 * ph * s, 60 * ph * s,
       0, 10.0},
      {"35 at 20 MHz", 35, 1, 2, 136, 21, 80, 90 * 0.001, 110 * pv * s, 120 * pv * s, 130 * pv * s, 10 * ph * s,
       60 * ph * s, 70 * ph * s, 100},
      {"35 sensor 136 at 30 MHz", 35, 1, 2, 136, 22, 80, 90 * 0.001, 110 * pv * s, 120 * pv * s, 130 * pv * s,
       10 * ph / 90.0, 60 * ph / 90.0, 70 * ph / 90.0, 100},
      {"35 sensor 178 at 30 MHz", 35, 1, 2, 178, 22, 80, 90 * 0.001, 110 * pv * s, 120 * pv * s, 130 * pv * s,
       10 * ph / 90.0, 60 * ph / 90.0, 70 * ph / 90.0, 100},
      {"35 sensor 178 above 30 MHz", 35, 1, 2, 178, 33, 80, 90 * 0.001, 110 * pv * s, 120 * pv * s, 130 * pv * s,
       10 * ph * 3 / 220.0, 60 * ph * 3 / 220.0, 70 * ph * 3 / 220.0, 100},
      {"35 another sensor at 30 MHz", 35, 1, 2, 135, 22, 80, 90 * 0.001, 110 * pv * s, 120 * pv * s, 130 * pv * s,
       10 * ph * s, 60 * ph * s, 70 * ph * s, 100},
  };
  for (const Time_case& t : cases) {
    SCOPED_TRACE(t.what);
    // One object serves all cases, so each case sets every input of the table again; a value left
    // over from the case before would change its times.
    o->controller_type = t.type;
    o->sensor_type = t.sensor;
    o->controller_speed = t.rate;
    Set_half(46, t.major);
    Set_half(47, t.minor);
    P()->prescalers[0] = 2;
    P()->prescalers[1] = 3;
    set_byte(o, kBVClockCurrent, 0);
    if (t.type == 35) Build_intrapixel_times_DaskuHS(o, c.data());
    else Build_intrapixel_times_Dasku(o, c.data());
    EXPECT_DOUBLE_EQ(Slot(35), t.setup);
    EXPECT_DOUBLE_EQ(Slot(0), t.dummy);
    EXPECT_DOUBLE_EQ(Slot(1), t.image);
    EXPECT_DOUBLE_EQ(Slot(2), t.storage);
    EXPECT_DOUBLE_EQ(Slot(3), t.both);
    EXPECT_DOUBLE_EQ(Slot(14), t.h_dummy);
    EXPECT_DOUBLE_EQ(Slot(19), t.h_endgp);
    EXPECT_DOUBLE_EQ(Slot(40), t.idle);
    EXPECT_DOUBLE_EQ(Slot(39), t.end_dg);
    // Slots 39 and 42 must agree: 10 on type 28 and 100 on type 35.
    EXPECT_DOUBLE_EQ(Slot(42), t.end_dg);
    // The derived slots.
    for (int k : {4, 5, 10, 11, 12, 13}) EXPECT_DOUBLE_EQ(Slot(k), Slot(0)) << k;
    // These slots have no time of their own and must be exactly 0, hence the exact comparison.
    for (int k : {6, 7, 8, 9, 22, 23, 24, 25}) EXPECT_EQ(Slot(k), 0.0) << k;
    EXPECT_DOUBLE_EQ(Slot(20), Slot(16));
    EXPECT_DOUBLE_EQ(Slot(21), Slot(16));
    EXPECT_DOUBLE_EQ(Slot(28), Slot(17));
    EXPECT_DOUBLE_EQ(Slot(29), Slot(18));
    for (int k : {30, 31, 34}) EXPECT_DOUBLE_EQ(Slot(k), Slot(19)) << k;
    for (int k : {26, 27, 32, 33, 41}) EXPECT_DOUBLE_EQ(Slot(k), Slot(14)) << k;
    // The three slots repeat slots 1, 2 and 3, in that order.
    for (int k : {36, 37, 38}) EXPECT_DOUBLE_EQ(Slot(k), Slot(k - 35)) << k;
  }
  // The last cases leave type 35 on an object created as type 28, so its own type is put back
  // before anything else uses it.
  o->controller_type = 28;
}

TEST_F(DaskuReadout, TheTimeListingHas43NamedLinesAndTheFamilyRoutineTimes) {
  Plug({});
  Open_dasku();
  const auto c = Counts();
  Set_half(46, 2);
  P()->prescalers[0] = 1;
  P()->prescalers[1] = 1;
  set_byte(o, kBVClockCurrent, 0);
  // With this set, building the time table also writes the listing file read below.
  Diag()->exec_time = 4;
  Build_intrapixel_times_Dasku(o, c.data());
  const std::string listing = Host_file("@@Dasku_PxExTm.txt");
  EXPECT_NE(listing.find("IntraPix Exec Time (usec)"), std::string::npos) << listing;
  EXPECT_NE(listing.find("  35: IXV_SETUP     : 80\n"), std::string::npos) << listing;
  EXPECT_NE(listing.find("  42: IXH_DMP_SREG  : 10\n"), std::string::npos) << listing;
  EXPECT_NE(listing.find("  31: IXH_EGP_ENDPBC: "), std::string::npos) << listing;
  int lines = 0;
  // Each line has its slot number, a colon and a name starting with IX, so counting that pattern
  // counts the lines; slots 0..42 make 43.
  for (size_t at = listing.find(": IX"); at != std::string::npos; at = listing.find(": IX", at + 1)) ++lines;
  EXPECT_EQ(lines, 43);
  // The family routines: vertical 4, 0x11..0x14 and horizontal 0x18..0x20.
  const std::pair<uint16_t, int> vertical[] = {{4, 35}, {0x11, 36}, {0x12, 37}, {0x13, 38}, {0x14, 39}};
  for (auto [sel, slot] : vertical) EXPECT_DOUBLE_EQ(Get_intrapixel_time_Dasku(o, false, sel), Slot(slot)) << sel;
  const std::pair<uint16_t, int> horizontal[] = {{0x18, 40}, {0x19, 41}, {0x20, 42}};
  for (auto [sel, slot] : horizontal) EXPECT_DOUBLE_EQ(Get_intrapixel_time_Dasku(o, true, sel), Slot(slot)) << sel;
  // A selector outside the family answers -1, which no real time can be. 0x18 is in this list
  // because it is a horizontal selector only, as 4 and 0x11 are vertical only in the next one.
  for (uint16_t other : {1, 2, 3, 0x80, 0x18}) EXPECT_EQ(Get_intrapixel_time_Dasku(o, false, other), -1.0) << other;
  for (uint16_t other : {1, 2, 4, 0x11}) EXPECT_EQ(Get_intrapixel_time_Dasku(o, true, other), -1.0) << other;
}

// ---- Exposure clean and loops ---------------------------------------------------------------------

struct Expo_case {
  int32_t type;
  // The first four times are summed and taken from the time allowed; the last is the time of one
  // skip pixel, by which the rest is divided.
  double t3, t4, t13, t27, t15;
  int32_t pixels;
};

// Type 28 allows 4.9 us and type 35 2.0 us. The count is rounded down and held within 1..65535:
// 4.9 / 1e-9 is far above the upper limit and gives 65535.
TEST_F(DaskuReadout, TheExposureCleanLineFillsTheTimeLeftAndIsNeverShorterThanOnePixel) {
  Plug({});
  Open_dasku();
  // A comparison with NaN is false, so this case checks that a meaningless skip time still ends at
  // one pixel.
  const double nan = std::nan("");
  const Expo_case cases[] = {
      {28, 1.0, 0.6, 0.4, 0.4, 0.04, 62},  // (4.9 - 2.4) / 0.04 = 62.5
      {28, 2.0, 2.0, 0.5, 0.5, 0.04, 1},   // the sum passes 4.9 us
      {28, 1.0, 0.6, 0.4, 0.4, 0.0, 1},    // no skip time: no division
      {28, 1.0, 0.6, 0.4, 0.4, nan, 1},
      {28, 0.0, 0.0, 0.0, 0.0, 1e-9, 65535},
      {35, 9.0, 0.6, 0.4, 0.4, 0.04, 15},  // (2.0 - 1.4) / 0.04; slot 3 does not count
      {35, 0.0, 1.0, 0.5, 0.6, 0.04, 1},
  };
  for (const Expo_case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.type << " " << c.t15 << " " << c.pixels);
    o->controller_type = c.type;
    Set_slot(3, c.t3);
    Set_slot(4, c.t4);
    Set_slot(13, c.t13);
    Set_slot(27, c.t27);
    Set_slot(15, c.t15);
    EXPECT_EQ(Expo_clean_pixels_Dasku(o), c.pixels);
  }
  o->controller_type = 28;
}

struct Loop_case {
  int32_t kind;
  int32_t revision;
  uint8_t no_loops;
  int32_t allowed;
};

// Only the readout depends on the revision and the option; the three clean kinds are allowed loops
// even at revision 0 or with the option set. 767 and 768 test both sides of the limit.
TEST_F(DaskuReadout, HardwareLoopsInTheReadoutNeedRevision768AndNoNoLoopOption) {
  Plug({});
  Open_dasku();
  const Loop_case cases[] = {
      {kScanReadout, 768, 0, 1}, {kScanReadout, 767, 0, 0},  {kScanReadout, 1024, 1, 0},
      {kScanPreClean, 0, 1, 1},  {kScanExpoClean, 0, 0, 1},  {kScanContClean, 767, 1, 1},
  };
  for (const Loop_case& c : cases) {
    P()->fpga_revision = c.revision;
    set_private_byte(o, 352, c.no_loops);
    EXPECT_EQ(Use_scan_loops_Dasku(o, c.kind), c.allowed) << c.kind << " " << c.revision << " " << int{c.no_loops};
  }
}

// ---- Mnemonics -----------------------------------------------------------------------------------

struct Mnemonic_case {
  bool horizontal;
  uint16_t word;
  const char* text;
  // Expected flags: a blank line before the word, a blank line after it, and a loop count as the
  // next word.
  bool before, after, count;
  int32_t line;  // the line number after the word (it starts at 7)
};

TEST_F(DaskuReadout, EverySelectorAndFlagHasItsMnemonicAndBlankLines) {
  Plug({});
  Open_dasku();
  // The same selector means different things in the two programs (0x0003 is VS_IS or B_GROUP), so
  // the direction must be passed. H_EN and EOL print the line number after raising it, here 7 to
  // 8. Both loop flags together on selector 0 give a bare JMP_MARK with no count, and an unknown
  // selector adds no text.
  const Mnemonic_case cases[] = {
      {false, 0x0000, "> VT_DUMMY     ", false, false, false, 7},
      {false, 0x0800, "> VT_DUMMY      JMP_MARK", false, false, false, 7},
      {false, 0x0400, "> VT_DUMMY      JMP_EXEC", false, false, true, 7},
      {false, 0x0C00, "> JMP_MARK", false, false, false, 7},
      {false, 0x00FF, "> EXSQ_DN      ", false, false, false, 7},
      {false, 0x0080, "> H_EN (8)", true, true, false, 8},
      {false, 0x0001, "> VS_I         ", false, false, false, 7},
      {false, 0x0002, "> VS_S         ", false, false, false, 7},
      {false, 0x0003, "> VS_IS        ", false, false, false, 7},
      {false, 0x0011, "> VS_I_DG      ", false, false, false, 7},
      {false, 0x0012, "> VS_S_DG      ", false, false, false, 7},
      {false, 0x0013, "> VS_IS_DG     ", false, false, false, 7},
      {false, 0x0014, "> VS_END_DG    ", false, false, false, 7},
      {false, 0x0004, "> VS_SETUP     ", false, true, false, 7},
      {false, 0x1001, "> VS_I          SCAN_EXP", false, true, false, 7},
      {false, 0x2000, "> SYNC_EXP", false, true, false, 7},
      {false, 0x4003, "> VS_IS         V_B_CLR ", false, true, false, 7},
      {false, 0x8000, "> EOF     ", true, false, false, 7},
      {false, 0x0005, ">", false, false, false, 7},
      {true, 0x0000, "> HZ_DUMMY     ", false, false, false, 7},
      {true, 0x0001, "> SKIP         ", false, false, false, 7},
      {true, 0x0002, "> NORMAL       ", false, false, false, 7},
      {true, 0x0003, "> B_GROUP      ", false, false, false, 7},
      {true, 0x0004, "> GROUP        ", false, false, false, 7},
      {true, 0x0005, "> E_GROUP      ", false, false, false, 7},
      {true, 0x0006, "> NRML_PBC     ", false, false, false, 7},
      {true, 0x0007, "> NRML_E_PBC   ", false, false, false, 7},
      {true, 0x0008, "> FRAME_INFO   ", false, false, false, 7},
      {true, 0x0009, "> PAD_DD       ", false, false, false, 7},
      {true, 0x0011, "> E_GROUP_SKIP ", false, false, false, 7},
      {true, 0x0013, "> B_GRP_PBC    ", false, false, false, 7},
      {true, 0x0014, "> GRP_PBC      ", false, false, false, 7},
      {true, 0x0015, "> E_GRP_PBC    ", false, false, false, 7},
      {true, 0x0017, "> E_GRP_E_PBC  ", false, false, false, 7},
      {true, 0x0018, "> IDLE         ", false, false, false, 7},
      {true, 0x0019, "> B_GROUP_SKIP ", false, false, false, 7},
      {true, 0x0020, "> DH_REG       ", false, false, false, 7},
      {true, 0x0801, "> SKIP          JMP_MARK   ", false, false, false, 7},
      {true, 0x0402, "> NORMAL        JMP_EXEC   ", false, false, true, 7},
      {true, 0x4001, "> SKIP          H_B_CLR    ", false, false, false, 7},
      {true, 0x8000, "> EOL (8)", true, true, false, 8},
      {true, 0x0016, ">", false, false, false, 7},
  };
  for (const Mnemonic_case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.horizontal << " 0x" << std::hex << c.word);
    // The printer appends to the text it is given, so the leading mark must survive in every
    // expected string.
    char text[96] = ">";
    // Starting at -1 makes a flag that the printer never sets fail, since neither 0 nor 1 would
    // match.
    int32_t flags[3] = {-1, -1, -1};
    int32_t line = 7;
    Print_scan_word_Dasku(o, c.horizontal, c.word, text, sizeof text, flags, &line);
    EXPECT_STREQ(text, c.text);
    EXPECT_EQ(flags[0], c.before ? 1 : 0);
    EXPECT_EQ(flags[1], c.after ? 1 : 0);
    EXPECT_EQ(flags[2], c.count ? 1 : 0);
    EXPECT_EQ(line, c.line);
  }
  // The text never passes its size.
  char small[8] = "12345";
  int32_t line = 0;
  // The 8-byte buffer already holds five characters, so only two more fit before the terminator.
  // The flags pointer is null here, which the printer has to accept.
  Print_scan_word_Dasku(o, false, 0x0003, small, sizeof small, nullptr, &line);
  EXPECT_EQ(std::strlen(small), 7u);
}

}  // namespace

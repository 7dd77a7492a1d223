// The readout programs of the Oskavel-LN and Zor_V families against words
// written out by hand: the band builder's loop and unrolled rows, sensor
// 180's rows without shifts, the prebinning of the spans, Zor_V's lead-in,
// no region, the clean pages; then the time tables, the mnemonics, the
// gain/offset positions and their listings.
#include "oskavel_fixture.h"
#include "scan/readout_block.h"
#include "scan/scan_page.h"

namespace {

using namespace oskavel_test;
using Words = std::vector<uint16_t>;

// Builds small scan pages and compares them word for word with lists put together from Run, Cat
// and Line, then checks time slots, mnemonics and gain positions as numbers and as listing text. A
// page test calls Make first, since that creates the object and sets the sensor size, then adds
// bands with Region; Readout and Clean pass their builder to Build. In the expected pages each
// kHEn written in the vertical list is matched by one line in the horizontal list, and a looped
// kHEn counts once. The object o and the nodes_ list are shared state, so a test that starts over
// has to unhook or destroy what it replaces.
constexpr uint16_t kEol = 0x8000, kEof = 0x8000, kHEn = 0x80, kFsync = 2, kVsI = 1, kSkip = 1, kNormal = 2;
// Flag bits that stand alone in a word or are ORed onto a command, as in kMark | kVsI. The word
// that follows one with kExec is the loop's count, not a command.
constexpr uint16_t kMark = 0x0800, kExec = 0x0400;

// The parentheses pick the count-and-value constructor; with braces the result would be a list of
// the two numbers. A count of 0 gives no words, which Line relies on for its empty parts.
Words Run(uint16_t w, int n) { return Words(static_cast<size_t>(n), w); }
Words Cat(std::initializer_list<Words> parts) {
  Words out;
  for (const Words& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}
// A line: skips, normals, skips, EOL.
Words Line(int before, int normal, int after) {
  // Line(3, 3, 4) gives three skips, three normals, four skips and the end word: 11 words for a
  // line of 10 pixels. The three counts must add up to the line length L of the sensor under test.
  return Cat({Run(kSkip, before), Run(kNormal, normal), Run(kSkip, after), {kEol}});
}

struct Page {
  int32_t result = 0;
  Words h, v;
};

class OskavelReadout : public OskavelTest {
 protected:
  // A small sensor: 6 rows, 8 pixels with one dummy on each side (L = 10).
  void Make(int32_t type, int32_t chip) {
    // Create comes first because the lines below write into the object it leaves in o. They
    // replace the sizes it set, so that L = 1 + 8 + 1 = 10 whatever the chip number.
    Create(type);
    o->sensor_type = chip;
    o->sensor_rows = 6;
    o->sensor_columns = 8;
    o->col_predummy = 1;
    o->col_postdummy = 1;
    o->row_predummy = 0;
    o->row_postdummy = 0;
    o->h_divisor = 0;
    Set_scan_kind(o, kScanReadout);
    // With both loop settings at 0 the horizontal list holds one word per pixel, which is the form
    // that Line writes.
    Scan_settings(o)->loop_chunk = 0;  // word-by-word runs, no pixel loops
    Scan_settings(o)->loop_no_dummy = 0;
  }
  // Rows go into the x fields and columns into the y fields. Both ends are 1-based and inclusive,
  // so rows 1 to 3 are three rows. Calls add up: each one appends a band behind the earlier ones.
  void Region(int32_t row0, int32_t row1, int32_t row_bin, int32_t col0, int32_t col1, int32_t col_bin = 1) {
    Access_rect_node n{};
    n.x_start = row0;
    n.x_end = row1;
    n.group_x = row_bin;
    n.y_start = col0;
    n.y_end = col1;
    n.group_y = col_bin;
    nodes_.push_back(n);
    // All links are set again after every push, so they hold even if the vector has moved its
    // nodes. The last node keeps the null x_next from its value initialization, which ends the
    // list.
    for (size_t i = 0; i + 1 < nodes_.size(); ++i) nodes_[i].x_next = &nodes_[i + 1];
    o->regions_by_x = &nodes_[0];
  }
  // The nodes belong to the test's vector and not to the object, so the list is unhooked before
  // the base class tears the object down. Tests that destroy the object themselves leave o null.
  void TearDown() override {
    if (o != nullptr) o->regions_by_x = nullptr;
    OskavelTest::TearDown();
  }
  template <typename F>
  Page Build(F builder) {
    // Runs the builder twice: null buffers ask for the two counts, then buffers of just that size
    // are filled. Both passes have to return the same result and the same counts.
    Page p;
    int32_t hn = -1, vn = -1;
    p.result = builder(o, nullptr, &hn, nullptr, &vn);
    // The counts start at -1, and max turns a count left negative into an empty list. The 0xEEEE
    // filler shows up in the comparison if the builder counts a word but does not write it.
    p.h.assign(static_cast<size_t>(std::max(hn, 0)), 0xEEEE);
    p.v.assign(static_cast<size_t>(std::max(vn, 0)), 0xEEEE);
    int32_t hn2 = hn, vn2 = vn;
    // An empty list has no buffer to offer, so null is passed for it again, as in the counting
    // pass.
    EXPECT_EQ(builder(o, p.h.empty() ? nullptr : p.h.data(), &hn2, p.v.empty() ? nullptr : p.v.data(), &vn2),
              p.result);
    EXPECT_EQ(hn2, hn) << "the filling pass writes what the counting pass counted";
    EXPECT_EQ(vn2, vn);
    return p;
  }
  Page Readout() { return Build(Build_readout_scan_Skv); }
  Page Clean() { return Build(Build_clean_scan_Skv); }

  std::vector<Access_rect_node> nodes_ = [] {
    std::vector<Access_rect_node> v;
    v.reserve(8);
    return v;
  }();
};

// Six rows split into three of the band and three behind it. Each part becomes a loop with count
// 3, and with the lead-in that makes three kHEn and three lines. Columns 3 to 5 give Line(3, 3,
// 4): the dummy and two pixels before, three pixels read, then three pixels and the dummy after.
TEST_F(OskavelReadout, ABandOfThreeRowsIsOneLoopAndTheRestOneLoopedShiftBlock) {
  Make(kSkvLNType, 179);
  Region(1, 3, 1, 3, 5);
  const Page p = Readout();
  ASSERT_EQ(p.result, 1);
  EXPECT_EQ(p.v, (Words{0xFF, kFsync, kHEn, kMark, kVsI, kHEn, kExec, 3, kMark, kVsI, kHEn, kExec, 3, kEof}));
  EXPECT_EQ(p.h, Cat({Line(10, 0, 0), Line(3, 3, 4), Line(10, 0, 0)}));
  EXPECT_EQ(o->image_width, 3);
  EXPECT_EQ(o->image_width2, 3);
  EXPECT_EQ(o->image_height, 3);
  EXPECT_EQ(o->image_height2, 3);
}

// Row 1 lies before the first band, row 2 is band 1, and rows 3 to 6 are binned into one row, so
// the page has two image rows. Including the lead-in there are four kHEn and four lines.
TEST_F(OskavelReadout, ShortBandsAreUnrolledAndAGroupOfFourShiftsAsALoop) {
  Make(kSkvLNType, 179);
  Region(2, 2, 1, 1, 8);  // one row: 1 + 4 < 4 is false
  Region(3, 6, 4, 1, 8);  // one binned row of four
  // Cleared by hand so that the 1 expected after the build can only come from the builder.
  set_private_byte(o, 237, 0);
  const Page p = Readout();
  ASSERT_EQ(p.result, 1);
  EXPECT_EQ(p.v, (Words{0xFF, kFsync, kHEn,              // lead-in
                        kVsI, kHEn,                      // the row before the first band
                        kVsI, kHEn,                      // band 1
                        kMark | kVsI, kExec | kVsI, 3, kHEn,  // band 2: four shifts, one read
                        kEof}));
  EXPECT_EQ(p.h, Cat({Line(10, 0, 0), Line(10, 0, 0), Line(1, 8, 1), Line(1, 8, 1)}));
  EXPECT_EQ(get_private_byte(o, 237), 1) << "a band binned over rows";
  EXPECT_EQ(o->image_height, 2);
}

// The band of two rows is a loop with count 2, and rows 3 to 6 behind it are a loop with count 4.
// No kFsync or kVsI appears, and the band's line comes first because nothing leads in.
TEST_F(OskavelReadout, Sensor180ReadsRowByRowWithoutShiftsOrLeadIn) {
  Make(kSkvLNType, 180);
  Region(1, 2, 1, 3, 5);  // then a gap of four rows
  const Page p = Readout();
  ASSERT_EQ(p.result, 1);
  EXPECT_EQ(p.v, (Words{0xFF, kMark, kHEn, kExec, 2, kMark, kHEn, kExec, 4, kEof}));
  EXPECT_EQ(p.h, Cat({Line(3, 3, 4), Line(10, 0, 0)}));
  // A gap of three rows: three H_EN with a skip line each.
  o->regions_by_x = nullptr;
  // Region appends, so without the clear the new band would follow the old one. The object's
  // pointer is nulled before this, and Region sets it again.
  nodes_.clear();
  Region(1, 3, 1, 3, 5);
  const Page q = Readout();
  EXPECT_EQ(q.v, (Words{0xFF, kMark, kHEn, kExec, 3, kHEn, kHEn, kHEn, kEof}));
  EXPECT_EQ(q.h, Cat({Line(3, 3, 4), Line(10, 0, 0), Line(10, 0, 0), Line(10, 0, 0)}));
}

// Columns 1 to 100 and 2 to 101 must both give the same 50 prebinned pixels. The dummies are 0, so
// the line is 200 / 2 = 100 words before the end word. The band takes all six rows, which leaves
// the lead-in and one band line.
TEST_F(OskavelReadout, PrebinningDividesTheSpansAndTheLineAndIsUndoneAfterwards) {
  for (auto [first, last] : {std::pair{1, 100}, {2, 101}}) {
    SCOPED_TRACE(first);
    Make(kSkvLNType, 179);
    o->sensor_columns = 200;
    o->col_predummy = o->col_postdummy = 0;
    o->h_divisor = 2;
    nodes_.clear();
    Region(1, 6, 1, first, last);
    const Page p = Readout();
    ASSERT_EQ(p.result, 1);
    // The span becomes 1 to 50 of a 100-pixel line.
    EXPECT_EQ(p.h, Cat({Line(100, 0, 0), Line(0, 50, 50)}));
    // The builder works with halved sizes only while it runs: the sensor has its 200 columns
    // again, and the image width is told in unbinned pixels, 50 * 2 = 100.
    EXPECT_EQ(o->sensor_columns, 200);
    EXPECT_EQ(o->image_width, 100);
    EXPECT_EQ(o->image_height, 6);
    o->regions_by_x = nullptr;
    // The next pass creates a new object, so this one is destroyed here, after its region list was
    // unhooked. The null o then tells TearDown that no object is left if the loop ends.
    call_slot<int32_t>(o, kDestroy);
    o = nullptr;
  }
}

// Regions declared but not given make an empty page, unlike an object without the flag, which
// reads the whole sensor. The result is 0 in both passes, and the column count comes back
// unchanged.
TEST_F(OskavelReadout, NoRegionEmitsNothing) {
  Make(kSkvLNType, 179);
  Readout_block(o)->regions_flag = 1;  // regions defined, none given
  const Page p = Readout();
  EXPECT_EQ(p.result, 0);
  EXPECT_TRUE(p.h.empty());
  EXPECT_TRUE(p.v.empty());
  EXPECT_EQ(o->sensor_columns, 8);
  Readout_block(o)->regions_flag = 0;
}

// With regions_flag left alone and no list, the page covers all 6 rows in one loop and all 8
// columns. The dummies do not count in the image width.
TEST_F(OskavelReadout, WithoutRegionsTheWholeSensorIsRead) {
  Make(kSkvLNType, 179);
  const Page p = Readout();
  ASSERT_EQ(p.result, 1);
  EXPECT_EQ(p.v, (Words{0xFF, kFsync, kHEn, kMark, kVsI, kHEn, kExec, 6, kEof}));
  EXPECT_EQ(o->image_width, 8);
  EXPECT_EQ(o->image_height, 6);
}

// Byte 238 is 1 after Create for this type, and the page then opens with the band's loop, without
// kFsync. The same region is built again with the byte at 0, which puts one kHEn and one line of
// ten skips in front.
TEST_F(OskavelReadout, ZorVBeginsDirectlyWithTheBandFromTheFirstRow) {
  Make(kZorVUlmethType, 155);
  ASSERT_EQ(get_private_byte(o, 238), 1);
  Region(1, 3, 1, 3, 5);
  const Page p = Readout();
  ASSERT_EQ(p.result, 1);
  EXPECT_EQ(p.v, (Words{0xFF, kMark, kVsI, kHEn, kExec, 3, kMark, kVsI, kHEn, kExec, 3, kEof}));
  EXPECT_EQ(p.h, Cat({Line(3, 3, 4), Line(10, 0, 0)}));
  // Without byte 238 the first row gets a line start of its own.
  set_private_byte(o, 238, 0);
  const Page q = Readout();
  EXPECT_EQ(q.v, (Words{0xFF, kHEn, kMark, kVsI, kHEn, kExec, 3, kMark, kVsI, kHEn, kExec, 3, kEof}));
  EXPECT_EQ(q.h, Cat({Line(10, 0, 0), Line(3, 3, 4), Line(10, 0, 0)}));
}

// param98 gives the loop count of the clean page. Unlike the readout pages, these do not begin
// with 0xFF. The first type has a line start of its own after kFsync and so two lines; the second
// goes straight into the loop and has one.
TEST_F(OskavelReadout, CleanPagesShiftEveryRowOfTheCleanCount) {
  Make(kSkvLNType, 179);
  o->param98 = 6;
  // Make selects the readout kind, so the clean kind has to be set after it, for each new object.
  Set_scan_kind(o, kScanClean);
  Page p = Clean();
  ASSERT_EQ(p.result, 1);
  EXPECT_EQ(p.v, (Words{kFsync, kHEn, kMark, kVsI, kHEn, kExec, 6, kEof}));
  EXPECT_EQ(p.h, Cat({Line(10, 0, 0), Line(10, 0, 0)}));
  call_slot<int32_t>(o, kDestroy);
  Make(kZorVSiType, 155);
  o->param98 = 6;
  Set_scan_kind(o, kScanPreClean);
  p = Clean();
  ASSERT_EQ(p.result, 1);
  EXPECT_EQ(p.v, (Words{kFsync, kMark, kVsI, kHEn, kExec, 6, kEof}));
  EXPECT_EQ(p.h, Line(10, 0, 0));
}

// ---- Time tables ------------------------------------------------------------------------------
TEST_F(OskavelReadout, TheTimeTablesScaleTheSevenRecordWords) {
  const uint16_t record[7] = {10, 20, 30, 40, 50, 60, 70};
  for (int32_t type : {kSkvLNType, kZorVUlmethType}) {
    SCOPED_TRACE(type);
    Make(type, type == kSkvLNType ? 179 : 155);
    P()->prescalers[0] = 1;  // H
    P()->prescalers[1] = 2;
    P()->prescalers[2] = 4;
    P()->prescalers[3] = 8;
    *Skv_csc_word(o, Skv_family_of(o)->csc_rate_word) = 1;  // P = 4
    Build_intrapixel_times_Skv(o, record);
    // The slots are copied before the second build, which overwrites them. Equal values afterwards
    // show that a rebuild replaces the times and does not add to them.
    std::vector<double> first;
    for (int32_t k = 0; k < 38; ++k) first.push_back(Intrapixel_slot_time(o, k));
    Build_intrapixel_times_Skv(o, record);
    for (int32_t k = 0; k < 38; ++k) EXPECT_EQ(Intrapixel_slot_time(o, k), first[static_cast<size_t>(k)]) << k;
    EXPECT_DOUBLE_EQ(first[0], 0.04);
    for (int k : {1, 2, 3}) EXPECT_DOUBLE_EQ(first[static_cast<size_t>(k)], 50 * 4 * 0.0125);
    for (int k = 4; k <= 13; ++k) EXPECT_DOUBLE_EQ(first[static_cast<size_t>(k)], 0.04);
    EXPECT_DOUBLE_EQ(first[14], 0.125);
    EXPECT_DOUBLE_EQ(first[15], 0.25);
    EXPECT_DOUBLE_EQ(first[16], 0.375);
    for (int k : {17, 18, 19, 20, 21, 28, 29, 30, 31, 34}) EXPECT_EQ(first[static_cast<size_t>(k)], 0.0) << k;
    for (int k : {22, 27, 32, 33}) EXPECT_DOUBLE_EQ(first[static_cast<size_t>(k)], 0.125);
    if (type == kSkvLNType) {
      EXPECT_DOUBLE_EQ(first[35], 60 * 4 * 0.0125);
      EXPECT_DOUBLE_EQ(first[36], 70.0);
      EXPECT_DOUBLE_EQ(Get_intrapixel_time_SkvLN(o, false, 2), first[35]);
      // -1.0 is the answer for a word without a time of its own; 0.0 would not do, since several
      // slots really hold 0.0.
      EXPECT_EQ(Get_intrapixel_time_SkvLN(o, true, 2), -1.0);
    } else {
      EXPECT_DOUBLE_EQ(first[35], first[0]);
      EXPECT_DOUBLE_EQ(first[36], first[16]);
      EXPECT_DOUBLE_EQ(first[37], first[16]);
      EXPECT_DOUBLE_EQ(Get_intrapixel_time_Zor_V(o, true, 3), first[36]);
      EXPECT_EQ(Get_intrapixel_time_Zor_V(o, true, 2), -1.0);
      EXPECT_EQ(Get_intrapixel_time_Zor_V(o, false, 3), -1.0);
    }
    call_slot<int32_t>(o, kDestroy);
    o = nullptr;
  }
}

// All three types get the same chip number, so the file name can depend on the type alone.
// exec_time is set before the build, after which the listing is looked up.
TEST_F(OskavelReadout, TheTimeListingIsNamedByType) {
  const uint16_t record[7] = {10, 20, 30, 40, 50, 60, 70};
  for (auto [type, name] : {std::pair{kSkvLNType, "@@SkvLN_PxExTm.txt"}, {kZorVUlmethType, "@@ZOR_V_PxExTm.txt"},
                            {kZorVSiType, "@@SKVSI_PxExTm.txt"}}) {
    SCOPED_TRACE(name);
    Make(type, 155);
    Diag()->exec_time = 4;
    Build_intrapixel_times_Skv(o, record);
    const std::string text = Host_file(name);
    EXPECT_NE(text.find("IntraPix Exec Time (usec)"), std::string::npos) << text;
    EXPECT_NE(text.find("IXV_DMY"), std::string::npos);
    call_slot<int32_t>(o, kDestroy);
    o = nullptr;
  }
}

// ---- Mnemonics ------------------------------------------------------------------------------
TEST_F(OskavelReadout, TheMnemonicsOfBothFamilies) {
  Make(kSkvLNType, 179);
  struct Case {
    bool zor, horizontal;
    uint16_t word;
    const char* text;
    int32_t loop_end;
  };
  const Case cases[] = {
      {false, false, 0, " VT_DUMMY     ", 0},     {false, true, 0x0800, " HZ_DUMMY      JMP_MARK   ", 0},
      {false, false, 2, " FSYNC        ", 0},     {false, false, 0xFF, " EXSQ_DN      ", 0},
      {false, true, 2, " NORMAL       ", 0},      {false, true, 9, " PAD_DD       ", 0},
      {false, true, 3, "", 0},                    {true, true, 3, " BGN_NRML     ", 0},
      {true, true, 4, " END_NRML     ", 0},       {false, false, 0x0401, " VS_I          JMP_EXEC", 1},
      {false, true, 0x0802, " NORMAL        JMP_MARK   ", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word);
    char text[128] = "";
    // Seeded with 9 so that an expected 0 in flags[2] proves the printer wrote it.
    int32_t flags[3] = {9, 9, 9};
    int32_t line = 0;
    (c.zor ? Print_scan_word_Zor_V : Print_scan_word_SkvLN)(o, c.horizontal, c.word, text, sizeof text, flags, &line);
    EXPECT_STREQ(text, c.text);
    EXPECT_EQ(flags[2], c.loop_end);
  }
  char text[64] = "";
  int32_t flags[3] = {};
  // The line counter is raised before it is printed: 4 goes in, and both the text and the counter
  // show 5.
  int32_t line = 4;
  Print_scan_word_SkvLN(o, false, kHEn, text, sizeof text, flags, &line);
  EXPECT_STREQ(text, " H_EN (5)");
  EXPECT_EQ(line, 5);
  EXPECT_EQ(flags[0], 1);
  EXPECT_EQ(flags[1], 1);
}

// ---- Gain/offset positions and listings -------------------------------------------------------
class OskavelGainOffset : public OskavelTest {};

// ADC index 2 with two words per entry gives position 4 in group 1, and with eight words per entry
// 16 in groups 2 and 3. The listing shows positions in decimal but values in hex, so position 16
// goes with 2010.
TEST_F(OskavelGainOffset, OskavelLNPositionsAndListing) {
  Open_head();
  set_private_byte(o, kPByteGainOffset, 1);
  int32_t g1 = -1, g2 = -1, g3 = -1;
  ASSERT_EQ(Get_gain_offset_index_SkvLN(o, &g1, &g2, &g3), 1);
  EXPECT_EQ(g1, 4);
  EXPECT_EQ(g2, 16);
  EXPECT_EQ(g3, 16);
  const std::string text = Host_file("@@SKVLN_Current_GainOffsetValues.txt");
  EXPECT_NE(text.find("ADC Index: 2        (0-base)\n"), std::string::npos) << text;
  EXPECT_NE(text.find("  Group 1:     4: 1004 1005\n"), std::string::npos) << text;
  EXPECT_NE(text.find("  Group 2:    16: 2010 2011 2012 .... 2014 2015 .... 2015 2016 2017\n"), std::string::npos)
      << text;
  EXPECT_NE(text.find("  Group 3:    16: 3010 3011 3012 3013 3014 3015 3016 3017\n"), std::string::npos);
  EXPECT_NE(text.find("  Group 4:     0: 4000 4001 4002 4003 4004 4005 4006 4007\n"), std::string::npos);
}

class ZorVGainOffset : public OskavelTest {
 protected:
  ZorVGainOffset() : OskavelTest(Head_setup{kZorVUlmethType, 155, 0x70}) {}
};

// Rate position 2 with two gains gives entry 2 * 2 = 4, plus 1 for the gain of mode 3. Entry 5
// then starts at 5 * 2 = 10, 5 * 8 = 40, 40 and 5, one offset per group's entry size.
TEST_F(ZorVGainOffset, TheEntryIsRateTimesGainsPlusTheGainIndex) {
  Open_head();
  ASSERT_EQ(o->controller_speed, 19);  // position 2 of 12, 13, 19
  struct Case {
    int32_t mode;
    int32_t entry;
  };
  for (const Case& c : {Case{3, 2 * 2 + 1}, Case{1, 2 * 2}}) {
    SCOPED_TRACE(c.mode);
    ASSERT_EQ(Set(220, c.mode), 1);
    int32_t at[4] = {};
    ASSERT_EQ(Get_gain_offset_index_Zor_V(o, &at[0], &at[1], &at[2], &at[3]), 1);
    EXPECT_EQ(at[0], c.entry * 2);
    EXPECT_EQ(at[1], c.entry * 8);
    EXPECT_EQ(at[2], c.entry * 8);
    EXPECT_EQ(at[3], c.entry * 1);
  }
  set_private_byte(o, kPByteGainOffset, 1);
  // The loop above ended in mode 1, so mode 3 is set again for the HIGH listing. Null outputs are
  // accepted, and the listing is still written: position 10 goes with 100A and 40 with 2028.
  ASSERT_EQ(Set(220, 3), 1);
  ASSERT_EQ(Get_gain_offset_index_Zor_V(o, nullptr, nullptr, nullptr, nullptr), 1);
  const std::string text = Host_file("@@ZOR_V_Current_GainOffsetValues.txt");
  EXPECT_NE(text.find("Anal Gain: HIGH     (#AGains = 2)\n"), std::string::npos) << text;
  EXPECT_NE(text.find("  Group 1:    10: 100A 100B\n"), std::string::npos) << text;
  EXPECT_NE(text.find("  Group 2:    40: 2028 2029 202A 202B  .......  202C 202D 202E 202F\n"), std::string::npos)
      << text;
  EXPECT_NE(text.find("  Group 4:     5: 4005\n"), std::string::npos) << text;
}

}  // namespace

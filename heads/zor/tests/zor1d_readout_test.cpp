// The Zor1D readout programs: the one-line readout page and the clean page,
// the divisor d with its geometry words restored, the intrapixel blocks and
// their listing, the time slots, the gain/offset entries and their listing.
#include <gtest/gtest.h>

#include "core/regions.h"
#include "intrapixel/brisk.h"
#include "zor1d_fixture.h"

namespace {

using namespace zor1d_test;

// Builds the scan pages, intrapixel times and gain/offset indices straight on an opened controller
// object, then checks the words, geometry fields and listing files that result. Page runs a
// builder on whatever geometry, divisor and region the object holds, so a test sets these after
// Open_zor1d and before Page. A linked region stays in force for later builds in the same test.
// The two-rate tests have their own fixture because the rate set is given to the simulated head at
// construction.
class Zor1DReadout : public Zor1DTest {
 protected:
  // A page of the current scan kind: horizontal and vertical words.
  std::pair<Words, Words> Page(int32_t (*build)(Controller_object*, uint16_t*, int32_t*, uint16_t*, int32_t*)) {
    // The first call passes null buffers and only yields the word counts; the second fills buffers
    // of exactly that size. Counts that differed between the calls could mean writes past the end,
    // so they are compared.
    int32_t hn = 0, vn = 0;
    EXPECT_EQ(build(o, nullptr, &hn, nullptr, &vn), 1);
    Words h(static_cast<size_t>(hn)), v(static_cast<size_t>(vn));
    int32_t hn2 = 0, vn2 = 0;
    EXPECT_EQ(build(o, h.data(), &hn2, v.data(), &vn2), 1);
    EXPECT_EQ(hn2, hn);
    EXPECT_EQ(vn2, vn);
    return {h, v};
  }
  // One region: rows first..last, columns first..last, unbinned.
  void Region(int32_t columns_first, int32_t columns_last) {
    node_ = Access_rect_node{};
    node_.x_start = 1;
    node_.x_end = 1;
    node_.group_x = 1;
    node_.y_start = columns_first;
    node_.y_end = columns_last;
    node_.group_y = 1;
    o->regions_by_x = &node_;
  }
  void TearDown() override {
    // The region list points into this fixture, so it is unlinked before the base TearDown runs.
    if (o != nullptr) o->regions_by_x = nullptr;
    Zor1DTest::TearDown();
  }
  Access_rect_node node_{};
};

TEST_F(Zor1DReadout, TheLineIsReadOncePerFrameAcrossTheWholeSensor) {
  Open_zor1d();
  const auto [h, v] = Page(Build_readout_scan_Zor1D);
  // A readout page opens with EXSQ_DN (0x00FF), where the clean page has FSYNC (0x0002); the two
  // words after it are the same in both.
  EXPECT_EQ(v, (Words{0x00FF, 0x0080, 0x8000}));
  EXPECT_EQ(o->image_height2, 1);
  EXPECT_EQ(o->image_height, 1);
  EXPECT_EQ(o->image_width2, 1024);
  // BGN_NRML, NORMAL (a loop), END_NRML, the line end.
  ASSERT_GE(h.size(), 4u);
  EXPECT_EQ(h.front(), 0x0003);
  EXPECT_EQ(h.back() & 0x8000, 0x8000);
}

TEST_F(Zor1DReadout, TheCleanPageSkipsTheWholeLineInOneLoop) {
  Open_zor1d();
  o->sensor_columns = 512;
  o->col_predummy = o->col_postdummy = 0;
  for (uint8_t kind : {kScanPreClean, kScanClean, kScanContClean, kScanExpoClean}) {
    Set_scan_kind(o, kind);
    const auto [h, v] = Page(Build_clean_scan_Zor1D);
    EXPECT_EQ(v, (Words{0x0002, 0x0080, 0x8000})) << int(kind);
    // With no dummy columns the loop covers the 512 sensor columns alone, and its count word is
    // one less, 511. 0x0801 is SKIP (0x0001) with the JMP_MARK bit 0x0800.
    EXPECT_EQ(h, (Words{0x0801, 0x0401, 511, 0x8000})) << int(kind);
  }
}

TEST_F(Zor1DReadout, DivisorTwoBuildsOnHalfCountsAndRestoresTheGeometryWords) {
  Open_zor1d();
  o->h_divisor = 2;
  o->col_predummy = 3;
  o->col_postdummy = 5;
  Region(1, 512);
  const auto [h, v] = Page(Build_readout_scan_Zor1D);
  // Columns 1..512 are span 1..256: one pre-dummy unit skipped, 256 units read.
  EXPECT_EQ(o->image_width2, 512) << "w x d";
  EXPECT_EQ(o->image_width, 512);
  EXPECT_EQ(o->image_height2, 1);
  EXPECT_EQ(h.front(), 0x0001) << "one SKIP for 3 / 2";
  EXPECT_EQ(h[1], 0x0003);
  // The original words must come back, not doubled halves: 3 / 2 is 1, and 1 x 2 would leave 2.
  EXPECT_EQ(o->col_predummy, 3);
  EXPECT_EQ(o->sensor_columns, 1024);
  EXPECT_EQ(o->col_postdummy, 5);
  // d = 0 counts as 1.
  o->h_divisor = 0;
  Page(Build_readout_scan_Zor1D);
  // The region of columns 1..512 is still linked, so the width is the same either way: 256 units x
  // 2 before, 512 x 1 now.
  EXPECT_EQ(o->image_width2, 512);
  EXPECT_EQ(Zor1D_divisor(o), 1);
}

TEST_F(Zor1DReadout, TheGeometryWordsComeBackWhenTheRegionsCannotBeBuilt) {
  Open_zor1d();
  o->h_divisor = 2;
  Access_rect_node none{};
  none.x_start = 5;  // a region outside the one row
  none.x_end = 4;
  o->regions_by_x = &none;
  int32_t hn = 0, vn = 0;
  // The result is not checked; what counts is that the halved geometry words are restored on this
  // path too.
  Build_readout_scan_Zor1D(o, nullptr, &hn, nullptr, &vn);
  EXPECT_EQ(o->sensor_columns, 1024);
  EXPECT_EQ(o->col_predummy, 0);
  o->regions_by_x = nullptr;
}

TEST_F(Zor1DReadout, TheTimeTableFillsTheFamilySlotsAndLeavesSixteenUnknown) {
  Open_zor1d();
  uint16_t counts[BRISK_STATE_COUNT_WORDS] = {};
  // Counts become times at 80 to the unit: 40 gives 0.5, 80 gives 1.0 and 160 gives 2.0 in the
  // slots below.
  counts[0] = 40;  // IXH_DMY, IXV_DMY
  counts[1] = 80;  // IXH_SKIP
  counts[3] = 80;  // IXV_BGN_NRML
  counts[4] = 160; // IXV_END_NRML
  Diag()->exec_time = 4;
  Build_intrapixel_times_Zor1D(o, counts);
  EXPECT_DOUBLE_EQ(Intrapixel_slot_time(o, 35), 21.0);
  EXPECT_DOUBLE_EQ(Intrapixel_slot_time(o, 2), 21.0) << "IXV_STR is the FSYNC time";
  EXPECT_DOUBLE_EQ(Intrapixel_slot_time(o, 0), 0.5);
  EXPECT_DOUBLE_EQ(Intrapixel_slot_time(o, 15), 1.0);
  EXPECT_DOUBLE_EQ(Intrapixel_slot_time(o, 17), 1.0) << "IXH_BEGGP is BGN_NRML";
  EXPECT_DOUBLE_EQ(Intrapixel_slot_time(o, 18), 2.0) << "IXH_GROUP is END_NRML";
  int unknown = 0;
  for (int k = 0; k < kZor1DTimeSlots; ++k) unknown += Intrapixel_slot_time(o, k) < 0 ? 1 : 0;
  EXPECT_EQ(unknown, 16);
  EXPECT_DOUBLE_EQ(Get_intrapixel_time_Zor1D(o, false, 2), 21.0);
  EXPECT_DOUBLE_EQ(Get_intrapixel_time_Zor1D(o, true, 4), 2.0);
  EXPECT_DOUBLE_EQ(Get_intrapixel_time_Zor1D(o, true, 1), -1.0);
  const std::string listing = Host_file("@@ZOR1D_PxExTm.txt");
  size_t na = 0;
  for (size_t at = listing.find("n/a"); at != std::string::npos; at = listing.find("n/a", at + 1)) ++na;
  EXPECT_EQ(na, 16u) << listing;
}

TEST_F(Zor1DReadout, TheIntrapixelProgramGoesInFiveBlocks1024WordsApartWithItsListing) {
  Open_zor1d();
  Diag()->intrapixel = 1;
  ASSERT_EQ(Program_intrapixel_Zor1D(o), 1);
  for (uint32_t i = 0; i < 5; ++i) {
    const auto words = head->intrapixel_memory(i * 1024, 2);
    EXPECT_NE(words[0], 0) << "block " << i;
  }
  EXPECT_EQ(P()->prescalers[0], 1);
  const std::string listing = Host_file("@@ZOR1D_ProgrammedIntrpx.txt");
  EXPECT_NE(listing.find("DAT FILE"), std::string::npos) << listing;
  // An unknown sensor: the failure log, status 32.
  o->sensor_type = 1;
  EXPECT_EQ(Program_intrapixel_Zor1D(o), 0);
  EXPECT_EQ(o->status, kObjStatusFailure);
}

class Zor1DTwoRates : public Zor1DTest {
 protected:
  Zor1DTwoRates() : Zor1DTest(168, 0x0A00) {}  // 2 and 5 MHz
};

TEST_F(Zor1DTwoRates, TheEntriesOfTheFasterRateAtHighGain) {
  Dac_shape shape;
  // Two rates take 2N = 4, 4N = 8 and 2N = 4 rows; the default shape is for four rates.
  shape.rows[0] = 4;
  shape.rows[1] = 8;
  shape.rows[2] = 4;
  Load_tables(true, true, shape);
  Open_zor1d();
  ASSERT_EQ(Call<int32_t>(kSet_controller_speed, int32_t{13}), 1);
  int32_t i1 = -1, i2a = -1, i2b = -1, i3 = -1;
  ASSERT_EQ(Get_gain_offset_index_Zor1D(o, &i1, &i2a, &i2b, &i3), 1);
  // Each index is a row times its group's entry size. The faster rate at high gain is row 3, the
  // last of four; in group 2 the offset rows follow the first four, so 2b is row 4 + 3 = 7 and
  // starts at word 140. The listing shows that row as 8, counted from one, and its first word as
  // 0x208C, group 2 with index 140.
  EXPECT_EQ(i1, 3 * 2);
  EXPECT_EQ(i2a, 3 * 20);
  EXPECT_EQ(i2b, 7 * 20);
  EXPECT_EQ(i3, 3 * 1);
  // The listing: first nine and last nine words of a 20-word row.
  set_private_byte(o, kPByteGainOffset, 1);
  ASSERT_EQ(Get_gain_offset_index_Zor1D(o, nullptr, nullptr, nullptr, nullptr), 1);
  const std::string text = Host_file("@@ZOR1D_Current_GainOffsetValues.txt");
  EXPECT_NE(text.find(" Group 2b:     8:    140: Offset          (Reg: x64)"), std::string::npos) << text;
  EXPECT_NE(text.find(" Group 2b: 208C 208D 208E 208F 2090 2091 2092 2093 2094 ...."), std::string::npos) << text;
  EXPECT_NE(text.find("          .... 2097 2098 2099 209A 209B 209C 209D 209E 209F"), std::string::npos) << text;
  EXPECT_NE(text.find(" Amp Mode: High Gain"), std::string::npos);
}

TEST_F(Zor1DTwoRates, TheListingPrintsOnlyTheWordsInsideTheTable) {
  // Group 2 holds the offset rows only up to the middle of the last one.
  Dac_shape shape;
  shape.rows[0] = 4;
  shape.rows[1] = 8;
  shape.rows[2] = 4;
  Load_tables(true, true, shape);
  Open_zor1d();
  ASSERT_EQ(Call<int32_t>(kSet_controller_speed, int32_t{13}), 1);
  // Seven rows of 20 words end at index 139 and the offset row starts at 140, so not one of its
  // words may be printed and both listing lines hold dots alone.
  P()->dac_entry_counts[1] = 7;  // rows 0..6: the offset row 7 lies outside
  set_private_byte(o, kPByteGainOffset, 1);
  ASSERT_EQ(Get_gain_offset_index_Zor1D(o, nullptr, nullptr, nullptr, nullptr), 1);
  const std::string text = Host_file("@@ZOR1D_Current_GainOffsetValues.txt");
  EXPECT_NE(text.find(" Group 2b: ....\n          ....\n"), std::string::npos) << text;
  EXPECT_EQ(Update_adc_offset_Zor1D(o), 0) << "the offset row is outside the group";
}

TEST_F(Zor1DReadout, TheMnemonicsOfTheFamilySelectors) {
  Open_zor1d();
  struct Case {
    bool horizontal;
    uint16_t word;
    const char* text;
  };
  const Case cases[] = {{false, 0x0002, "x FSYNC        "}, {false, 0x00FF, "x EXSQ_DN      "},
                        {true, 0x0003, "x BGN_NRML     "},  {true, 0x0004, "x END_NRML     "},
                        {true, 0x0801, "x SKIP          JMP_MARK   "}, {true, 0x0005, "x"}};
  for (const Case& c : cases) {
    // The text starts as "x" to show that mnemonics are appended to it, and that an unknown word
    // such as 0x0005 adds nothing. Flags and line start from zero for each case, so no case
    // depends on the one before.
    char text[128] = "x";
    int32_t flags[3] = {};
    int32_t line = 0;
    Print_scan_word_Zor1D(o, c.horizontal, c.word, text, sizeof text, flags, &line);
    EXPECT_STREQ(text, c.text) << std::hex << c.word;
  }
}

}  // namespace

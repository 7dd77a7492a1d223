// KX130 pixel-control patterns: the readout records, the flags, the
// horizontal and vertical words of every edge case byte for byte, the load
// order on the register log, the memories as the simulator holds them, and
// messages 277 and 278.
#include <gtest/gtest.h>

#include <vector>

#include "controllers/kx130.h"
#include "core/memory.h"
#include "kx12_fixture.h"
#include "sim/kx130_controller.h"

namespace {

using Words = std::vector<uint16_t>;

// Builds the expected word lists by hand and compares them with what the encoders return and with
// what the load writes. For a line, the readout records are turned into per-pixel flags and the
// flags into words; rows are encoded directly. The low twelve bits of a word hold 0xFFF minus its
// count, so 0xFFE is one pixel and 0xFFB four. Bit 0x4000 marks a read, and 0x8000 the end word of
// a line or frame.
Words Repeat(uint16_t w, size_t n) { return Words(n, w); }
Words Join(std::initializer_list<Words> parts) {
  Words out;
  for (const Words& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

Words Horizontal(const Kx130_line& line, int32_t* read) {
  std::vector<Kx130_readout_record> records = Kx130_readout_records(line);
  uint8_t flags[kKx130Flags];
  Kx130_pixel_flags(records, line.columns, flags);
  return Encode_pixel_words_KX130(line, flags, read);
}

// ---- Pure encoders -------------------------------------------------------------------------------
TEST(Kx130Pattern, WholeLineIsOneRecordAndOneWordAPixel) {
  Kx130_line line;
  line.columns = 512;
  const auto records = Kx130_readout_records(line);
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].start, 1);
  EXPECT_EQ(records[0].end, 512);
  EXPECT_EQ(records[0].kind, 2);
  EXPECT_EQ(records[0].group, 1);
  int32_t read = 0;
  // The first word carries 0x2000 as well as the read bit, and 511 plain reads follow. The
  // end-of-line word 0xAFFE reads nothing, so with the closing word the line takes 514 words.
  EXPECT_EQ(Horizontal(line, &read), Join({{0x6FFE}, Repeat(0x4FFE, 511), {0xAFFE, 0x0FFE}}));
  EXPECT_EQ(read, 512);
  // With the last-pixel flag the end-of-line word reads the 512th pixel.
  line.last_pixel = true;
  // Here the end word has the read bit too (0xEFFE), which makes 1 + 510 + 1 = 512 reads in one
  // word less.
  EXPECT_EQ(Horizontal(line, &read), Join({{0x6FFE}, Repeat(0x4FFE, 510), {0xEFFE, 0x0FFE}}));
  EXPECT_EQ(read, 512);
}

TEST(Kx130Pattern, BinnedRegionWithDumpRuns) {
  Kx130_line line;
  line.columns = 512;
  line.use_regions = true;
  line.regions = {{101, 200, 4}};
  const auto records = Kx130_readout_records(line);
  ASSERT_EQ(records.size(), 100u + 1u + 312u) << "dumps are never merged";
  EXPECT_EQ(records[100].start, 101);
  EXPECT_EQ(records[100].end, 200);
  EXPECT_EQ(records[100].kind, 2);
  int32_t read = 0;
  // Dumped pixels are paired only at this stage: 100 make 50 words, the first with the line-start
  // bit, and 312 make 156. The region's 100 pixels in groups of 4 give 25 reads.
  EXPECT_EQ(Horizontal(line, &read),
            Join({{0x2FFD}, Repeat(0x0FFD, 49), Repeat(0x4FFB, 25), Repeat(0x0FFD, 156), {0xAFFE, 0x0FFE}}));
  EXPECT_EQ(read, 25);
}

TEST(Kx130Pattern, DummyPixelsAsDumpRunsOfTheDumpGroup) {
  struct Case {
    int32_t lead, trail, group;
    Words head, tail;
  };
  // Leading dummies are clocked one short: 5 give 2 + 2 = 4, 4 give 2 + 1 = 3, and 1 gives no
  // word. Trailing dummies count in full, 5 as 2 + 2 + 1, and stand between the end-of-line word
  // and the closing word.
  const Case cases[] = {
      {1, 0, 2, {}, {}},
      {5, 0, 2, {0x0FFD, 0x0FFD}, {}},
      {4, 0, 2, {0x0FFD, 0x0FFE}, {}},
      {0, 5, 2, {}, {0x0FFD, 0x0FFD, 0x0FFE}},
      {8, 3, 4, {0x0FFB, 0x0FFC}, {0x0FFC}},
  };
  for (const Case& c : cases) {
    Kx130_line line;
    line.columns = 4;
    line.lead_dummies = c.lead;
    line.trail_dummies = c.trail;
    line.dump_group = c.group;
    int32_t read = 0;
    EXPECT_EQ(Horizontal(line, &read),
              Join({c.head, {0x6FFE, 0x4FFE, 0x4FFE, 0x4FFE, 0xAFFE}, c.tail, {0x0FFE}}))
        << c.lead << " " << c.trail;
  }
}

TEST(Kx130Pattern, ColumnsBeyondTheFlagsAreClipped) {
  Kx130_line line;
  line.columns = 5000;
  std::vector<Kx130_readout_record> records = Kx130_readout_records(line);
  uint8_t flags[kKx130Flags];
  EXPECT_EQ(Kx130_pixel_flags(records, line.columns, flags), 4096);
  int32_t read = 0;
  const Words w = Encode_pixel_words_KX130(line, flags, &read);
  EXPECT_EQ(w.size(), 4096u + 2u);
  EXPECT_EQ(read, 4096);
}

TEST(Kx130Pattern, VerticalWordsAndTail) {
  Kx130_frame_rows f;
  f.rows = 100;
  f.lead_dummies = 2;
  f.trail_dummies = 3;
  int32_t groups = 0;
  EXPECT_EQ(Encode_vertical_words_KX130(f, &groups), Join({{0x0FFD}, Repeat(0x4FFE, 100), {0x0FFC, 0x8FFD}}));
  EXPECT_EQ(groups, 100);
  // The tail word counts the whole frame with its dummies: 2 + 100 + 3 = 105, and 0xFFF - 105 =
  // 0xF96.
  EXPECT_EQ(Kx130_tail_word(f), 0x8F96);
  // Two regions binned by 3 (the last group cut to the rows left).
  f.use_regions = true;
  f.regions = {{3, 8, 3}, {98, 100, 3}};
  const Words w = Encode_vertical_words_KX130(f, &groups);
  // Skipped rows take a word each, unlike dumped pixels: 2 before the first region and 89 for rows
  // 9 to 97. Rows 3 to 8 make two groups of 3, and rows 98 to 100 one.
  EXPECT_EQ(w, Join({{0x0FFD, 0x0FFE, 0x0FFE, 0x4FFC, 0x4FFC}, Repeat(0x0FFE, 89), {0x4FFC, 0x0FFC, 0x8FFD}}));
  EXPECT_EQ(groups, 3);
}

// ---- The load on the object -----------------------------------------------------------------------
class Kx130Load : public Kx12Test {
 protected:
  void SetUp() override {
    Kx12Test::SetUp();
    Open(&Create_controller_KX130, kControllerTypeKX130, &ctl);
    o->sensor_columns = 512;
    o->sensor_rows = 100;
    // The axes cross over in the load: these column dummies turn up in the vertical pattern, as
    // 0x0FFD and 0x0FFC, while the row dummies go to the horizontal one.
    o->col_predummy = 2;   // parameter 53
    o->col_postdummy = 3;  // parameter 54
    o->row_predummy = 0;   // parameter 55
    o->row_postdummy = 0;  // parameter 56
    o->param60 = 2;
    o->acqmode = 49;
    o->timing_mode = 2;
    lines().clear();
  }
  void TearDown() override {
    // The allocator is global, so a test that replaces it would break later ones. It goes back
    // before the base class destroys the object.
    Kx130_record_allocator = &Alloc_memory;
    Kx12Test::TearDown();
  }
  sim::Kx130Controller ctl{&sys, 0};
};

TEST_F(Kx130Load, OrderOnTheRegisterLogAndTheMemories) {
  ASSERT_EQ(call_slot<int32_t>(o, kSet_exposuretime, 100.0 / 1000.0), 1);  // unit 3: seconds
  const uint32_t before = os::tick_count();
  ASSERT_EQ(Load_pixel_control_KX130(o), 1);
  EXPECT_GE(os::tick_count() - before, 750u) << "the wait runs on the virtual clock";
  Lines want = {W(14, 0), W(4, 0x18), W(6, 1), W(256, 0), W(256, 3), R(14), R(4), W(14, 0), W(4, 8)};
  const Words h = Join({{0x6FFE}, Repeat(0x4FFE, 511), {0xAFFE, 0x0FFE}});
  for (uint16_t w : h) want.insert(want.end(), {W(6, w & 0xFF), W(6, w >> 8)});
  // The horizontal memory is filled to its end, 4096 words of two bytes, low byte first. The 514
  // words take 1028 bytes, so 7164 zeros follow.
  want.insert(want.end(), 8192 - 2 * h.size(), W(6, 0));
  want.insert(want.end(), {W(14, 0), W(4, 16)});
  const Words v = Join({{0x0FFD}, Repeat(0x4FFE, 100), {0x0FFC, 0x8FFD}});
  for (uint16_t w : v) want.insert(want.end(), {W(6, w & 0xFF), W(6, w >> 8)});
  want.insert(want.end(), 4096 - 2 * v.size(), W(6, 0));
  // The vertical pattern is padded to 2048 words, and 2048 copies of the tail word follow it, so
  // the first copy sits at index 2048.
  for (int i = 0; i < 2048; ++i) want.insert(want.end(), {W(6, 0x96), W(6, 0x8F)});
  // Exposure 100 ms: the complement of 20.
  want.insert(want.end(), {W(14, 0), R(6), W(0, 0xEB), W(2, 0xFF), W(18, 0xFF)});
  // Control byte 98 (timing mode 2, resolution 4), readout code, clean scans.
  want.insert(want.end(), {W(4, 0x18), W(6, 98), W(4, 49), W(4, 49), W(10, 0xFE)});
  EXPECT_EQ(lines(), want);
  EXPECT_EQ(o->image_width2, 512) << "swapped: the read pixels of a line";
  EXPECT_EQ(o->image_height2, 100) << "swapped: the read row groups";
  EXPECT_EQ(ctl.overflow, 0u);
  const Words memory = ctl.horizontal_words();
  EXPECT_EQ(Words(memory.begin(), memory.begin() + 514), h);
  EXPECT_EQ(ctl.vertical_words()[2048], 0x8F96);
  EXPECT_EQ(ctl.control, 98u);
  EXPECT_DOUBLE_EQ(ctl.exposure_ms(), 100.0);
}

TEST_F(Kx130Load, RecordAllocationFailureReports277And278) {
  Kx130_record_allocator = [](size_t) -> void* { return nullptr; };
  EXPECT_EQ(call_slot<int32_t>(o, kProgram_controller), 0);
  EXPECT_EQ(messages(), (std::vector<int32_t>{277, 278}));
  EXPECT_EQ(o->status & static_cast<int32_t>(kObjStatusProgrammed), 0);
  EXPECT_EQ(Kx130_private(o)->list, nullptr);
}

// A pattern longer than its memory fails the load with message 278 and is
// not written: 5000 columns give 4098 horizontal words, 3000 rows 3003
// vertical words.
TEST_F(Kx130Load, PatternsLongerThanTheirMemoryFail278) {
  struct Case {
    int32_t columns, rows;
    uint16_t first_word;  // the horizontal memory's first word after the load
  };
  // Columns are clipped to 4096, but the two closing words still make 4098. For 3000 rows the
  // count is 1 + 3000 + 2 = 3003 against 2048. By then the horizontal pattern has been written,
  // hence its first word 0x6FFE.
  for (const Case& c : {Case{5000, 100, 0}, Case{512, 3000, 0x6FFE}}) {
    o->sensor_columns = c.columns;
    o->sensor_rows = c.rows;
    messages().clear();
    EXPECT_EQ(call_slot<int32_t>(o, kProgram_controller), 0) << c.columns << " x " << c.rows;
    EXPECT_EQ(messages(), std::vector<int32_t>{278});
    EXPECT_EQ(ctl.overflow, 0u);
    EXPECT_EQ(ctl.horizontal_words()[0], c.first_word);
    EXPECT_EQ(ctl.vertical_words()[0], 0) << "the vertical memory is not written";
  }
}

}  // namespace

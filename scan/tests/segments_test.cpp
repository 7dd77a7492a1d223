// Segment emitters: runs, groups, repeated operations, line programs, count
// splitting and the run splitting of skipped lines.
#include <gtest/gtest.h>

#include <numeric>

#include "scan/segments.h"
#include "scan_fixture.h"

namespace {

using namespace scantest;
// Checks the segment emitters at three levels: the exact nodes appended to a list, the bytes those
// nodes emit, and how often each operation runs when Execute walks the bytes. The emitter tests
// pass the address of an OpList's last pointer, so consecutive calls extend the same list. Node
// tables pin the loop form that is chosen, while run counts must hold whichever form it takes.
// Split_pixel_run and Set_scan_flag_bits work on plain integers and are checked directly.
constexpr int R = kScanFlagsRepeat;
constexpr int V = kScanFlagsVram;
constexpr uint32_t HW = kScanOptHwLoops;

// One row holds the arguments of Emit_pixel_run in call order and the expected nodes as value, op
// and flags. A node with value -1 closes the loop or repeat opened before it. n counts groups and
// group is their size, so group 3 with n 2 means six pixels.
struct RunCase {
  const char* name;
  uint8_t op;
  uint8_t flags;
  int32_t group, n, dummies;
  uint32_t options;
  Nodes nodes;
};
class PixelRunTable : public ::testing::TestWithParam<RunCase> {};

TEST_P(PixelRunTable, AppendsTheNodes) {
  const RunCase& c = GetParam();
  OpList list;
  Emit_pixel_run(&list.last, c.op, c.flags, c.group, c.n, c.dummies, c.options);
  EXPECT_EQ(list.nodes(), c.nodes);
}

// Four single skips stay plain and five become a loop. A 0x14 start performs one skip itself, so
// it carries 4 for five skips; a bare 0x44 performs none and carries the full 5. A body of two
// operations, such as dummy plus pixel, takes the 0x44 start as well. Dummies precede the pixel or
// group, but the skip row with 3 dummies gets none. In a group, V lands only on the closing 0x30.
INSTANTIATE_TEST_SUITE_P(
    Runs, PixelRunTable,
    ::testing::Values(
        RunCase{"Nothing", kPxSkip, 0, 1, 0, 0, HW, {}},
        RunCase{"FourSkips", kPxSkip, 0, 1, 4, 0, HW, {{0, 0x10, 0}, {0, 0x10, 0}, {0, 0x10, 0}, {0, 0x10, 0}}},
        RunCase{"FiveSkipsHardware", kPxSkip, V, 1, 5, 0, HW, {{4, 0x14, V}, {0, 0x10, V}, {-1, 0x46, R}}},
        RunCase{"FiveSkipsSeparate", kPxSkip, 0, 1, 5, 0, HW | kScanOptSeparateLoops,
                {{5, 0x44, 0}, {0, 0x10, 0}, {-1, 0x46, R}}},
        RunCase{"FiveSkipsSoftware", kPxSkip, 0, 1, 5, 0, 0, {{5, 1, R}, {0, 0x10, 0}, {-1, 1, R}}},
        RunCase{"NormalsWithDummies", kPxNormal, 0, 1, 2, 1, HW, {{0, 0x40, 0}, {0, 0, 0}, {0, 0x40, 0}, {0, 0, 0}}},
        RunCase{"NormalRunHardware", kPxNormal, 0, 1, 6, 1, HW,
                {{6, 0x44, 0}, {0, 0x40, 0}, {0, 0, 0}, {-1, 0x46, R}}},
        RunCase{"NormalRunSoftwarePixels", kPxNormal, 0, 1, 6, 0, HW | kScanOptSoftwarePixels,
                {{6, 1, R}, {0, 0, 0}, {-1, 1, R}}},
        // Two groups of three: 6 > 3 + 3 does not hold, so a software repeat.
        RunCase{"SmallGroupsSoftware", kPxNormal, 0, 3, 2, 0, HW,
                {{2, 1, R}, {0, 0x20, 0}, {0, 0x20, 0}, {0, 0x30, 0}, {-1, 1, R}}},
        RunCase{"GroupsHardware", kPxNormal, V, 3, 3, 0, HW,
                {{3, 0x44, R}, {0, 0x20, 0}, {0, 0x20, 0}, {0, 0x30, V}, {-1, 0x46, R}}},
        RunCase{"OneGroupWithStart", kPxNormal, 0, 3, 1, 2, HW | kScanOptGroupStart,
                {{0, 0x40, 0}, {0, 0x40, 0}, {0, 0xE0, 0}, {0, 0x20, 0}, {0, 0x30, 0}}},
        RunCase{"SkipGroupsNoDummies", kPxSkip, 0, 2, 1, 3, HW, {{0, 0x20, 0}, {0, 0x30, 0}}}),
    [](const auto& info) { return std::string(info.param.name); });

// Emits a list and runs it; the counts of each operation.
std::map<int, long long> Runs(const OpList& list, int16_t depth = 2) {
  // Execute masks out the loop and VRAM bits, so 0x54, 0x56 and 0x58 all count under 0x50. Bare
  // loop marks 0x44 and 0x46 count under 0x40, together with real dummies. An operation that never
  // ran reads as 0.
  std::map<int, long long> runs;
  EXPECT_TRUE(Execute(list.emit(depth), &runs));
  return runs;
}

TEST(PixelRun, FiveSkipsEmitAsOneLoop) {
  OpList list;
  Emit_pixel_run(&list.last, kPxSkip, 0, 1, 5, 0, HW);
  // The start byte 14 skips once, then 16 closes a one-byte body that runs 3 + 1 times, giving
  // five skips.
  EXPECT_EQ(Hex(list.emit(1)), "14 16 03 00");
}

TEST(PixelRun, RunsBeyondOneCountAreCutIntoWholeLoops) {
  // The lengths sit at, just past and well past the largest single loop of 0xFFFF; only the total
  // is checked here, not the layout.
  for (int32_t n : {0xFFFF, 0x10000, 0x10004, 3 * 0xFFFF + 7}) {
    OpList list;
    Emit_pixel_run(&list.last, kPxSkip, 0, 1, n, 0, HW);
    EXPECT_EQ(Runs(list)[0x10], n) << n;
  }
}

TEST(SplitCountRun, CountsAtEveryBoundary) {
  struct Case {
    int32_t count;
    Nodes nodes;
  };
  // One hardware loop covers at most 0xFFFF skips: one by the start plus 0xFFFE by the body. Whole
  // loops beyond the first are wrapped in a software repeat, and the remainder follows as plain
  // skips up to four or as a loop of its own. So 2 * 0xFFFF + 5 is a repeat of 2 around a full
  // loop, then a loop of 1 + 4.
  const Case cases[] = {
      {0, {}},
      {4, {{0, 0x10, 0}, {0, 0x10, 0}, {0, 0x10, 0}, {0, 0x10, 0}}},
      {5, {{4, 0x14, 0}, {0, 0x10, 0}, {-1, 0x46, R}}},
      {0xFFFF, {{0xFFFE, 0x14, 0}, {0, 0x10, 0}, {-1, 0x46, R}}},
      {0xFFFF + 1, {{0xFFFE, 0x14, 0}, {0, 0x10, 0}, {-1, 0x46, R}, {0, 0x10, 0}}},
      {2 * 0xFFFF, {{2, 1, R}, {0xFFFE, 0x14, 0}, {0, 0x10, 0}, {-1, 0x46, R}, {-1, 1, R}}},
      {2 * 0xFFFF + 5,
       {{2, 1, R}, {0xFFFE, 0x14, 0}, {0, 0x10, 0}, {-1, 0x46, R}, {-1, 1, R}, {4, 0x14, 0}, {0, 0x10, 0},
        {-1, 0x46, R}}},
  };
  for (const Case& c : cases) {
    OpList list;
    Emit_split_count_run(&list.last, kPxSkip, 0, c.count);
    EXPECT_EQ(list.nodes(), c.nodes) << c.count;
    EXPECT_EQ(Runs(list)[0x10], c.count) << c.count;
  }
}

TEST(RepeatedOp, PlainCopiesLoopsAndTheLastFlags) {
  struct Case {
    int32_t n;
    uint8_t last;
    uint32_t options;
    Nodes nodes;
  };
  // A last flag must reach only the final operation, so that one is taken out of the loop. Four
  // with V become a loop of 1 + 2 and a separate flagged operation, whereas four without a flag
  // stay plain.
  const Case cases[] = {
      {4, 0, HW, {{0, 0x50, 0}, {0, 0x50, 0}, {0, 0x50, 0}, {0, 0x50, 0}}},
      {5, 0, HW, {{4, 0x54, R}, {0, 0x50, 0}, {-1, 0x46, R}}},
      {5, 0, HW | kScanOptSeparateLoops, {{5, 0x44, R}, {0, 0x50, 0}, {-1, 0x46, R}}},
      {5, 0, 0, {{5, 1, R}, {0, 0x50, 0}, {-1, 1, R}}},
      {1, V, HW, {{0, 0x50, V}}},
      {3, V, HW, {{0, 0x50, 0}, {0, 0x50, 0}, {0, 0x50, V}}},
      {4, V, HW, {{2, 0x54, R}, {0, 0x50, 0}, {-1, 0x46, R}, {0, 0x50, V}}},
      {4, V, 0, {{3, 1, R}, {0, 0x50, 0}, {-1, 1, R}, {0, 0x50, V}}},
  };
  for (const Case& c : cases) {
    OpList list;
    Emit_repeated_op(&list.last, kPxEOL, c.n, c.last, c.options);
    EXPECT_EQ(list.nodes(), c.nodes) << c.n << " " << int(c.last);
    EXPECT_EQ(Runs(list)[0x50], c.n);
  }
}

TEST(VseolRun, ShortPlainLongLooped) {
  OpList a;
  Emit_vseol_run(&a.last, 4, 0);
  EXPECT_EQ(Hex(a.emit(1)), "D0 D0 D0 D0");
  OpList b;
  Emit_vseol_run(&b.last, 6, 0);
  // D4 runs once and D6 runs 4 + 1 times, six in all.
  EXPECT_EQ(Hex(b.emit(1)), "D4 D6 04 00");
  OpList c;
  Emit_vseol_run(&c.last, 6, kScanOptSeparateLoops);
  EXPECT_EQ(c.nodes(), (Nodes{{6, 0x44, R}, {0, 0xD0, 0}, {-1, 6, R}}));
  EXPECT_EQ(Runs(c)[0xD0], 6);
}

TEST(LineDelay, DummiesFromDelayAndDummyTime) {
  Scan_code_request r{};
  r.line_delay = 10;
  r.dummy_time = 3;
  OpList list;
  Emit_line_delay(&list.last, HW, &r);
  // 10 / 3 is rounded up to four dummies, so the delay is never cut short.
  EXPECT_EQ(list.nodes(), (Nodes{{0, 0x40, 0}, {0, 0x40, 0}, {0, 0x40, 0}, {0, 0x40, 0}}));
  // A zero delay, a zero dummy time and a negative delay each add nothing; the zero dummy time
  // must not end up as a divisor. A null request adds nothing either.
  for (auto [delay, dummy] : {std::pair{0.0, 3.0}, {10.0, 0.0}, {-1.0, 3.0}}) {
    OpList none;
    r.line_delay = delay;
    r.dummy_time = dummy;
    Emit_line_delay(&none.last, HW, &r);
    Emit_line_delay(&none.last, HW, nullptr);
    EXPECT_TRUE(none.nodes().empty());
  }
}

TEST(GroupedPixels, SoftwareRepeatClosedWithVram) {
  OpList list;
  Emit_grouped_pixels(&list.last, 3, 2);
  EXPECT_EQ(list.nodes(), (Nodes{{3, 1, R}, {0, 0x20, 0}, {0, 0x30, V}, {-1, 1, R}}));
  OpList single;
  Emit_grouped_pixels(&single.last, 2, 1);
  // A group of one pixel has no 0x20 part, so each byte is operation 0 with the VRAM bit 8 set.
  EXPECT_EQ(Hex(single.emit(2)), "08 08");
}

TEST(SplitPixelRun, PiecesOfAKnownLength) {
  struct Case {
    int32_t a, b, c, d;
    int32_t groups, last, pieces;
    std::vector<int32_t> chunks;
  };
  // The length a is shared among groups of b, one last piece and the chunks, and the result counts
  // them all. Up to 12, at most five groups and a last piece are enough. At 13 the split becomes 4
  // groups of 2, a last 2 and a chunk of 3, which makes 6 pieces. A nonzero d sets the chunk size,
  // but it can grow: for 400 the remaining 390 goes into 15 chunks of 26, not 39 of 10.
  const Case cases[] = {
      {10, 2, 5, 0, 4, 2, 5, {}},
      {11, 2, 5, 0, 5, 1, 6, {}},
      {12, 2, 5, 0, 5, 2, 6, {}},
      {1, 2, 5, 0, 0, 1, 1, {}},
      {13, 2, 5, 0, 4, 2, 6, {3}},
      {100, 2, 5, 0, 4, 2, 10, {31, 31, 16, 8, 4}},
      {100, 2, 5, 10, 4, 2, 14, {10, 10, 10, 10, 10, 10, 10, 10, 10}},
      {95, 2, 5, 10, 4, 2, 14, {10, 10, 10, 10, 10, 10, 10, 10, 5}},
      {400, 2, 5, 10, 4, 2, 20, {26, 26, 26, 26, 26, 26, 26, 26, 26, 26, 26, 26, 26, 26, 26}},
  };
  for (const Case& c : cases) {
    int32_t groups = -1, count = -1, last = -1, chunks[kScanMaxChunks];
    EXPECT_EQ(Split_pixel_run(c.a, c.b, c.c, c.d, &groups, &count, chunks, &last), c.pieces) << c.a;
    EXPECT_EQ(groups, c.groups) << c.a;
    EXPECT_EQ(last, c.last) << c.a;
    EXPECT_EQ(std::vector<int32_t>(chunks, chunks + count), c.chunks) << c.a;
  }
}

TEST(SplitPixelRun, PiecesAlwaysAddUpToTheLength) {
  // Every length below 100 is tried, then one in 37, since the changes between split forms lie
  // close together at small lengths.
  for (int32_t b : {1, 2, 3, 7})
    for (int32_t c : {1, 2, 5})
      for (int32_t d : {0, 1, 4, 33})
        for (int32_t a = 1; a < 3000; a += (a < 100 ? 1 : 37)) {
          int32_t groups, count, last, chunks[kScanMaxChunks];
          Split_pixel_run(a, b, c, d, &groups, &count, chunks, &last);
          EXPECT_EQ(groups * b + last + std::accumulate(chunks, chunks + count, 0), a)
              << a << " " << b << " " << c << " " << d;
        }
}

TEST(LineSkipBlock, ShiftsExactlyTheLinesAndFlushesEach) {
  uint32_t options = 0;
  for (int32_t depth : {1, 2})
    for (int32_t d : {0, 3})
      for (int32_t lines = 1; lines < 300; lines += 7) {
        // The loop depth in the settings has to match the depth given to the emitter below, so
        // both come from the same variable.
        Scan_split_settings s{2, 5, d, depth, 2};
        OpList list;
        Emit_line_skip_block(&list.last, &s, lines, kPxEOL, 9, nullptr, &options);
        auto runs = Runs(list, static_cast<int16_t>(depth));
        EXPECT_EQ(runs[0x50], lines) << lines;
        EXPECT_EQ(runs[0x10] % 9, 0) << "whole lines of skips";
      }
}

TEST(LineSkipBlock, SixLinesAsThreePairs) {
  uint32_t options = 0;
  Scan_split_settings s{2, 5, 0, 2, 2};
  OpList list;
  Emit_line_skip_block(&list.last, &s, 6, kPxEOL, 4, nullptr, &options);
  // The body shifts two lines and flushes them with one line of four skips. It runs 2 + 1 times,
  // so six lines are shifted but only three flushes are needed.
  EXPECT_EQ(Hex(list.emit(2)), "44 50 50 10 10 10 10 46 02 00");
}

TEST(SkippedLine, VramSkipThenTheRestOfTheLine) {
  uint32_t options = 0;
  OpList a;
  // The line has 8 skips, of which the first 3 carry V; the remaining 5 follow as a loop without
  // it. The V on the shifts goes to the second one only.
  Emit_skipped_line(&a.last, 2, 2, 1, 2, V, 8, 3, &options);
  EXPECT_EQ(a.nodes(), (Nodes{{0, 0x50, 0}, {0, 0x50, V}, {0, 0x10, V}, {0, 0x10, V}, {0, 0x10, V},
                              {4, 0x14, 0}, {0, 0x10, 0}, {-1, 0x46, R}}));
  EXPECT_EQ(Runs(a)[0x10], 8);
  // A skip of exactly one loop count is one run.
  OpList b;
  // The flagged skip is longer than the line's 10 here, so it is emitted in full and no rest
  // follows.
  Emit_skipped_line(&b.last, 2, 2, 1, 1, 0, 10, 0xFFFF, &options);
  EXPECT_EQ(b.nodes(), (Nodes{{0, 0x50, 0}, {0xFFFE, 0x14, V}, {0, 0x10, V}, {-1, 0x46, R}}));
  OpList c;
  Emit_skipped_line(&c.last, 2, 2, 1, 1, 0, 10, 2 * 0xFFFF + 2, &options);
  EXPECT_EQ(Runs(c)[0x10], 2 * 0xFFFF + 2);
}

TEST(LineProgram, LoopOfBinnedLines) {
  uint32_t options = 0;
  OpList list;
  // Three lines of two shifts, one skip, two groups of two pixels, one skip.
  Emit_line_program(&list.last, 2, 2, 3, 2, kPxEOL, 1, 2, 1, 2, 0, &options, nullptr);
  // The bare 44 does no line work, so the whole body runs 2 + 1 times: 3 x 2 shifts and 3 x 2
  // group ends.
  EXPECT_EQ(Hex(list.emit(2)), "44 50 50 10 20 30 20 30 10 46 02 00");
  auto runs = Runs(list);
  EXPECT_EQ(runs[0x50], 6);
  EXPECT_EQ(runs[0x30], 6);
}

// Only loop balance is checked, for each type with short and long skips. The skip block and the
// window share one list, so a loop left open by the first would show up in the combined program.
TEST(FourPort, SkipLinesAndWindowBalance) {
  Scan_split_settings s{2, 5, 0, 2, 2};
  for (int32_t type : {0, 1, 2, 3})
    for (int32_t lines : {1, 2, 3, 9, 40}) {
      OpList list;
      Emit_four_port_skip_block(&list.last, &s, lines, type, 6);
      Emit_four_port_window(&list.last, type, 3, 4, 2, 2);
      Append_scan_op(&list.last, 0, 0x78, 0);
      std::map<int, long long> runs;
      EXPECT_TRUE(Execute(list.emit(2), &runs)) << type << " " << lines;
    }
}

TEST(FlagBits, SetAndClear) {
  uint32_t w = 0x1;
  Set_scan_flag_bits(&w, 0x20, 1);
  EXPECT_EQ(w, 0x21u);
  Set_scan_flag_bits(&w, 0x1, 0);
  EXPECT_EQ(w, 0x20u);
  // An empty mask leaves the word unchanged, and the null word below must be accepted without a
  // write.
  Set_scan_flag_bits(&w, 0, 0);
  EXPECT_EQ(w, 0x20u);
  Set_scan_flag_bits(nullptr, 1, 1);
}

}  // namespace

// The SuperROI of the readout regions and the loop-factor search.
#include <gtest/gtest.h>

#include <array>
#include <random>

#include "scan/superroi.h"
#include "scan_fixture.h"

namespace {

using namespace scantest;
using Range = std::array<int32_t, 3>;  // start, end, group
// A copy by value of one band and its spans, so a shape stays usable after the node list it came
// from is freed.
struct BandShape {
  Range band;
  std::vector<Range> spans;
  bool operator==(const BandShape& o) const { return band == o.band && spans == o.spans; }
};
using Shape = std::vector<BandShape>;

// Walks the two levels of the list: bands follow next_band, while the spans field serves twice, as
// the head of a band's span list and as the link from one span to the next. A null list gives an
// empty shape.
Shape Shape_of(const Superroi_node* first) {
  Shape s;
  for (const Superroi_node* b = first; b != nullptr; b = b->next_band) {
    BandShape bs{{b->start, b->end, b->group}, {}};
    for (const Superroi_node* sp = b->spans; sp != nullptr; sp = sp->spans)
      bs.spans.push_back({sp->start, sp->end, sp->group});
    s.push_back(bs);
  }
  return s;
}

std::string Text(const Shape& s) {
  std::string t;
  for (const BandShape& b : s) {
    t += "[" + std::to_string(b.band[0]) + "-" + std::to_string(b.band[1]) + "/" + std::to_string(b.band[2]) + ":";
    for (const Range& r : b.spans)
      t += " " + std::to_string(r[0]) + "-" + std::to_string(r[1]) + "/" + std::to_string(r[2]);
    t += "]";
  }
  return t;
}

// The order of the regions is part of the case, since it decides which band a region can merge
// with. The x ranges become bands and the y ranges spans.
struct SroiCase {
  const char* name;
  std::vector<std::array<int32_t, 6>> regions;  // x start, x end, y start, y end, x group, y group
  const char* shape;
};
class SuperroiTable : public ::testing::TestWithParam<SroiCase> {};

TEST_P(SuperroiTable, MergesTheRegions) {
  const SroiCase& c = GetParam();
  Object obj;
  obj.sensor(100, 200);
  obj.set_regions(c.regions);
  Superroi_node* first = nullptr;
  int32_t bands = 0;
  ASSERT_EQ(Build_superroi(obj.o, &first, &bands), 1);
  const Shape s = Shape_of(first);
  EXPECT_EQ(Text(s), c.shape);
  // The reported count has to agree with the bands actually linked in the list.
  EXPECT_EQ(bands, static_cast<int32_t>(s.size()));
  Free_superroi(first);
}

// A joined band reads its spans on all its lines, so it can take in pixels of no region: 1-10 x
// 1-10 and 11-20 x 11-20 become the full square 1-20 x 1-20. Where the groups differ, overlapping
// ranges still join and keep the earlier group, but ranges that merely touch stay apart.
INSTANTIATE_TEST_SUITE_P(
    Regions, SuperroiTable,
    ::testing::Values(
        SroiCase{"One", {{10, 20, 5, 9, 1, 1}}, "[10-20/1: 5-9/1]"},
        // Side by side on the same lines: one band, spans ascending whatever the order.
        SroiCase{"SideBySide", {{10, 20, 50, 60, 1, 1}, {10, 20, 1, 10, 1, 1}}, "[10-20/1: 1-10/1 50-60/1]"},
        SroiCase{"Disjoint", {{1, 5, 1, 10, 1, 1}, {20, 30, 1, 10, 1, 1}}, "[1-5/1: 1-10/1][20-30/1: 1-10/1]"},
        SroiCase{"Nested", {{1, 50, 1, 100, 1, 1}, {10, 20, 30, 40, 1, 1}}, "[1-50/1: 1-100/1]"},
        SroiCase{"OverlappingSpans", {{1, 10, 1, 10, 1, 1}, {5, 15, 8, 20, 1, 1}}, "[1-15/1: 1-20/1]"},
        SroiCase{"DifferentGroupsKeepTheFirst", {{1, 10, 1, 10, 2, 2}, {5, 15, 8, 20, 1, 1}}, "[1-15/2: 1-20/2]"},
        SroiCase{"TouchingSameGroupJoins", {{1, 10, 1, 10, 1, 1}, {11, 20, 11, 20, 1, 1}}, "[1-20/1: 1-20/1]"},
        SroiCase{"TouchingOtherGroupStaysApart", {{1, 10, 1, 10, 1, 1}, {11, 20, 1, 10, 2, 1}},
                 "[1-10/1: 1-10/1][11-20/2: 1-10/1]"},
        SroiCase{"TouchingSpanOtherGroup", {{1, 10, 1, 10, 1, 1}, {1, 10, 11, 20, 1, 2}}, "[1-10/1: 1-10/1 11-20/2]"},
        // A span that reaches the start of the next one joins it, not its predecessor.
        SroiCase{"SpanAtNextStart", {{1, 10, 1, 10, 1, 1}, {1, 10, 20, 30, 1, 1}, {1, 10, 12, 20, 1, 1}},
                 "[1-10/1: 1-10/1 12-30/1]"},
        // A widened span swallows every span it now reaches.
        SroiCase{"WidenedSpanMerges",
                 {{1, 10, 1, 5, 1, 1}, {1, 10, 10, 15, 1, 1}, {1, 10, 20, 25, 1, 1}, {1, 10, 3, 22, 1, 1}},
                 "[1-10/1: 1-25/1]"},
        SroiCase{"FirstSpanWidens", {{1, 10, 10, 15, 1, 1}, {1, 10, 20, 25, 1, 1}, {1, 10, 1, 12, 1, 1}},
                 "[1-10/1: 1-15/1 20-25/1]"},
        // Out of x order: only the last band is merged with.
        SroiCase{"ThirdBandOverlapsOnlyTheFirst",
                 {{1, 5, 1, 10, 1, 1}, {20, 30, 1, 10, 1, 1}, {2, 4, 50, 60, 1, 1}},
                 "[1-5/1: 1-10/1][20-30/1: 1-10/1][2-4/1: 50-60/1]"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Superroi, WithoutRegionsTheWholeSensor) {
  Object obj;
  obj.sensor(100, 200);
  Superroi_node* first = nullptr;
  int32_t bands = 0;
  ASSERT_EQ(Build_superroi(obj.o, &first, &bands), 1);
  EXPECT_EQ(Text(Shape_of(first)), "[1-100/1: 1-200/1]");
  Free_superroi(first);
  // Kinds 6 and 7 read their own window lengths.
  obj.rb()->kinds67_x_length = 30;
  obj.rb()->kinds67_y_length = 40;
  // The sensor is still 100 x 200, so a result of 1-30 by 1-40 can come only from the two lengths
  // set above.
  Set_scan_program_kind(obj.o, 6);
  ASSERT_EQ(Build_superroi(obj.o, &first, &bands), 1);
  EXPECT_EQ(Text(Shape_of(first)), "[1-30/1: 1-40/1]");
  Free_superroi(first);
}

TEST(Superroi, FailuresLeaveNothing) {
  Object obj;
  obj.sensor(100, 200);
  obj.set_regions({});
  // Both outputs start with values that are neither null nor zero, so the checks show that a
  // failed build clears them rather than leaving them alone. This pointer must not be followed.
  Superroi_node* first = reinterpret_cast<Superroi_node*>(1);
  int32_t bands = 7;
  EXPECT_EQ(Build_superroi(obj.o, &first, &bands), 0) << "regions flag without regions";
  EXPECT_EQ(first, nullptr);
  EXPECT_EQ(bands, 0);
  // These regions end as two bands with three spans in total, five nodes, so the failures asked
  // for in the loop strike while there is still list to build.
  obj.set_regions({{1, 5, 1, 10, 1, 1}, {20, 30, 1, 10, 1, 1}, {20, 30, 40, 50, 1, 1}});
  for (int skip = 0; skip < 4; ++skip) {
    Superroi_fail_allocations(skip, 1);
    EXPECT_EQ(Build_superroi(obj.o, &first, &bands), 0) << skip;
    EXPECT_EQ(first, nullptr);
  }
  // Ends the forced failures; the same object must then build normally.
  Superroi_fail_allocations(0, 0);
  ASSERT_EQ(Build_superroi(obj.o, &first, &bands), 1);
  EXPECT_EQ(bands, 2);
  Free_superroi(first);
}

// For many region sets in x order: spans ascend with gaps, every region is
// covered by its band and every covered pixel belongs to a region.
TEST(Superroi, SpansNeverOverlapAndCoverExactly) {
  // The fixed seed makes a failing round repeatable by its number.
  std::mt19937 rng(12345);
  for (int round = 0; round < 300; ++round) {
    std::vector<std::array<int32_t, 6>> regions;
    const int n = 1 + static_cast<int>(rng() % 8);
    for (int i = 0; i < n; ++i) {
      // Starts and lengths are bounded so that regions stay on the 100 x 120 sensor: x ends at 60
      // + 14 = 74 at most, y at 80 + 19 = 99.
      const int32_t xs = 1 + rng() % 60, ys = 1 + rng() % 80;
      regions.push_back({xs, xs + static_cast<int32_t>(rng() % 15), ys, ys + static_cast<int32_t>(rng() % 20), 1,
                         1 + static_cast<int32_t>(rng() % 2)});
    }
    // Sorts by x start first. A region is merged only with the last band, so unsorted input could
    // give overlapping or descending bands and break the order checked below.
    std::sort(regions.begin(), regions.end());
    Object obj;
    obj.sensor(100, 120);
    obj.set_regions(regions);
    Superroi_node* first = nullptr;
    int32_t bands = 0;
    ASSERT_EQ(Build_superroi(obj.o, &first, &bands), 1);
    for (const Superroi_node* b = first; b != nullptr; b = b->next_band) {
      for (const Superroi_node* s = b->spans; s != nullptr; s = s->spans) {
        ASSERT_LE(s->start, s->end);
        if (s->spans != nullptr) {
          // Strictly less still allows spans that touch, such as 1-10 and 11-20 with different
          // groups; it rejects a shared pixel.
          ASSERT_LT(s->end, s->spans->start) << "round " << round;
        }
        // A pixel counts as inside when some region holding it meets any line of the band. It need
        // not be covered on every line, because joined regions may lie on different lines.
        for (int32_t y = s->start; y <= s->end; ++y) {
          bool inside = false;
          for (const auto& r : regions)
            inside |= r[0] <= b->end && r[1] >= b->start && r[2] <= y && y <= r[3];
          ASSERT_TRUE(inside) << "round " << round << " pixel " << y;
        }
      }
      if (b->next_band != nullptr) {
        ASSERT_LT(b->end, b->next_band->start);
      }
    }
    // The converse check: each region must fit whole into one span of one band, so a region
    // divided between two spans fails.
    for (const auto& r : regions) {
      bool covered = false;
      for (const Superroi_node* b = first; b != nullptr; b = b->next_band)
        if (b->start <= r[0] && r[1] <= b->end)
          for (const Superroi_node* s = b->spans; s != nullptr; s = s->spans)
            covered |= s->start <= r[2] && r[3] <= s->end;
      ASSERT_TRUE(covered) << "round " << round;
    }
    Free_superroi(first);
  }
}

// ---- Loop factors ----------------------------------------------------------------------------
std::vector<std::array<int16_t, 4>> Factors(int32_t a, int32_t b, int32_t offset, int32_t minimum) {
  // The first call passes no buffer and only asks for the count; the second fills the records and
  // must report the same count.
  int32_t count = -1;
  EXPECT_EQ(Find_loop_factors(a, b, offset, minimum, nullptr, &count), 1);
  // One record more than needed, preset to -1, shows whether the search writes beyond its count.
  std::vector<Loop_factor_record> r(static_cast<size_t>(count) + 1, Loop_factor_record{-1, -1, -1, -1});
  int32_t again = -1;
  Find_loop_factors(a, b, offset, minimum, r.data(), &again);
  EXPECT_EQ(again, count);
  EXPECT_EQ(r[static_cast<size_t>(count)].block, -1) << "written past the count";
  std::vector<std::array<int16_t, 4>> out;
  for (int32_t i = 0; i < count; ++i) out.push_back({r[i].repeats, r[i].block, r[i].lead, r[i].variant});
  return out;
}

// The first two arguments add up to the length. In each record expected here, repeats x block +
// (repeats + 1) x lead gives it back: 1 x 32 + 2 x 34, 2 x 20 + 3 x 20 and 3 x 12 + 4 x 16 are all
// 100.
TEST(LoopFactors, KnownDecompositions) {
  // 100 with minimum block 10: j = 1, 2, 3 give blocks 32, 20, 12.
  EXPECT_EQ(Factors(60, 40, 0, 10),
            (std::vector<std::array<int16_t, 4>>{{1, 32, 34, 1}, {2, 20, 20, 1}, {3, 12, 16, 1}}));
  // A positive offset adds the records with the offset outside the lead.
  const auto with_offset = Factors(100, 0, 4, 10);
  ASSERT_FALSE(with_offset.empty());
  bool outside = false;
  for (const auto& r : with_offset) outside |= r[3] == 0;
  EXPECT_TRUE(outside);
}

// In 36, j = 3 (lead 6) and j = 4 (lead 4) both give blocks of 4: one record, the later j.
TEST(LoopFactors, OneRecordPerBlockWithTheLargerRepeat) {
  // Both candidates fill the length: 3 x 4 + 4 x 6 = 36 and 4 x 4 + 5 x 4 = 36.
  const auto r = Factors(36, 0, 0, 1);
  int blocks_of_4 = 0;
  for (const auto& x : r)
    if (x[1] == 4) {
      ++blocks_of_4;
      EXPECT_EQ(x, (std::array<int16_t, 4>{4, 4, 4, 1}));
    }
  EXPECT_EQ(blocks_of_4, 1);
  // The list starts with the fewest repeats and the largest block: 12 + 2 x 12 = 36.
  EXPECT_EQ(r.front(), (std::array<int16_t, 4>{1, 12, 12, 1}));
}

TEST(LoopFactors, BlocksStrictlyDescendAndEmptyLengthsFail) {
  // The offset runs through 0 to 4 with the length, so lists with and without offset records are
  // both checked. Strict descent also rules out two records with the same block.
  for (int32_t len = 20; len < 400; len += 13) {
    const auto r = Factors(len, 0, len % 5, 3);
    for (size_t i = 1; i < r.size(); ++i) EXPECT_LT(r[i][1], r[i - 1][1]) << len;
  }
  int32_t count = 9;
  EXPECT_EQ(Find_loop_factors(0, 0, 0, 1, nullptr, &count), 0);
  EXPECT_EQ(count, 0);
  // The sum decides, here 5 - 10 = -5, so a positive first part does not save the call.
  EXPECT_EQ(Find_loop_factors(5, -10, 0, 1, nullptr, &count), 0);
  // A minimum of 0 is taken as 1 rather than dividing by it.
  EXPECT_EQ(Find_loop_factors(50, 0, 0, 0, nullptr, &count), 1);
  EXPECT_GT(count, 0);
}

}  // namespace

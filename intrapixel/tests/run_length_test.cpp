// The run-length form of routine code.
#include <gtest/gtest.h>

#include <vector>

#include "run_length.h"

namespace {

using Words = std::vector<int16_t>;

Words expand(const Words& code, const Words& runs, int64_t capacity, int64_t* used) {
  Words out(static_cast<size_t>(capacity) + 4, 0x7777);  // guard words after the capacity
  *used = brisk::expand_runs(code.data(), static_cast<int32_t>(code.size()), runs.data(),
                             static_cast<int32_t>(runs.size()), out.data(), capacity);
  for (size_t i = static_cast<size_t>(capacity); i < out.size(); ++i) EXPECT_EQ(out[i], 0x7777) << "written past";
  out.resize(static_cast<size_t>(*used < 0 ? 0 : *used));
  return out;
}

struct RunCase {
  Words code;
  Words runs;
  Words expanded;
};

class RunExpansion : public testing::TestWithParam<RunCase> {};

TEST_P(RunExpansion, GivesTheElementsInOrder) {
  int64_t used = 0;
  Words out = expand(GetParam().code, GetParam().runs, 64, &used);
  EXPECT_EQ(used, static_cast<int64_t>(GetParam().expanded.size()));
  EXPECT_EQ(out, GetParam().expanded);
}

constexpr int16_t A = 0xA, B = 0xB, C = 0xC;

INSTANTIATE_TEST_SUITE_P(
    Cases, RunExpansion,
    testing::Values(
        // 3, -2, 2, 1, 4 over A, B, C: A A A, then (B, C C C C) twice.
        RunCase{{A, B, C}, {3, -2, 2, 1, 4}, {A, A, A, B, C, C, C, C, B, C, C, C, C}},
        RunCase{{A, B}, {0, 2}, {B, B}},                  // a count of 0 emits nothing
        RunCase{{}, {}, {}},                              // an empty routine
        RunCase{{A, B}, {1, 1, 99}, {A, B}},              // entries after the last element are unused
        RunCase{{A}, {-3, 0, 2}, {A, A}},                 // an empty group
        RunCase{{A, B}, {-2, 2, 1, 1, -1, 0}, {A, B, A, B}}));

TEST(RunExpansionErrors, BrokenTablesAreRefused) {
  struct Bad {
    Words code, runs;
  };
  const Bad cases[] = {
      {{A, B}, {1}},               // table ends before the code
      {{A}, {-2}},                 // marker without its length
      {{A, B}, {-2, 3, 1, 1, 1}},  // group reaches past the code
      {{A, B}, {-2, 2, 1}},        // group reaches past the table
      {{A, B}, {-2, 2, 1, -1}},    // a marker inside a group
      {{A, B}, {-2, -1, 1, 1}},    // negative group length
  };
  for (const Bad& c : cases) {
    int64_t used = 0;
    expand(c.code, c.runs, 64, &used);
    EXPECT_EQ(used, -1);
  }
}

TEST(RunExpansionErrors, AProgramLargerThanItsBufferIsRefusedUnwritten) {
  int64_t used = 0;
  // Exactly fits.
  expand({A, B}, {-4, 2, 1, 1}, 8, &used);
  EXPECT_EQ(used, 8);
  // One over, also when the repeat makes it large.
  expand({A, B}, {-4, 2, 1, 2}, 11, &used);
  EXPECT_EQ(used, -1);
  expand({A}, {32767}, 100, &used);
  EXPECT_EQ(used, -1);
  expand({A, B}, {-32768, 2, 32767, 32767}, 100, &used);
  EXPECT_EQ(used, -1);
}

TEST(RunWalk, GroupsAreVisitedWithTheirRepeat) {
  Words runs = {3, -2, 2, 1, 4};
  std::vector<int> seen;
  EXPECT_TRUE(brisk::walk_runs(3, runs.data(), 5, [&](int32_t first, int32_t length, int32_t repeat, const int16_t*) {
    seen.insert(seen.end(), {first, length, repeat});
    return true;
  }));
  EXPECT_EQ(seen, (std::vector<int>{0, 1, 1, 1, 2, 2}));
}

}  // namespace

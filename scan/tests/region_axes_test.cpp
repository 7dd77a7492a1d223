// The host's regions in the axes of the scan generators: the transposed copy,
// the access-pattern switches, and the scope that lends it to a generation.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "core/memory.h"
#include "core/regions.h"
#include "platform/os.h"
#include "scan/region_axes.h"
#include "scan/superroi.h"
#include "scan_fixture.h"

namespace {

using namespace scantest;
// A host rectangle: first column, first row, last column, last row, then the
// column and row group sizes in force when it is added.
using Rect = std::array<int32_t, 6>;
// A node of the copy: lines first, last, group; pixels first, last, group.
using Axes = std::array<int32_t, 6>;

constexpr int32_t kRows = 100, kColumns = 300;

struct Sensor : Object {
  Sensor() {
    o->sensor_rows = kRows;
    o->sensor_columns = kColumns;
  }
  ~Sensor() { Free_region_lists(o); }
  void add(const std::vector<Rect>& rects) {
    for (const Rect& r : rects) {
      o->groupsize_x = r[4];
      o->groupsize_y = r[5];
      const int32_t rect[4] = {r[0], r[1], r[2], r[3]};
      ASSERT_EQ(Set_image_access_rect_Generic(o, rect, -1), 1);
    }
  }
  void switches(int32_t rows, int32_t columns) {
    o->use_accesspattern_x = rows;
    o->use_accesspattern_y = columns;
  }
};

std::vector<Axes> Axes_of(const Access_rect_node* first) {
  std::vector<Axes> out;
  for (const Access_rect_node* n = first; n != nullptr; n = n->x_next)
    out.push_back({n->x_start, n->x_end, n->group_x, n->y_start, n->y_end, n->group_y});
  return out;
}

struct Case {
  const char* name;
  int32_t rows_switch, columns_switch;
  std::vector<Axes> expected;  // in the order of the regions' first rows
};

// Added lower region first: the copy follows the rows, not the insertion.
const std::vector<Rect> kTwoRegions = {{101, 50, 300, 59, 4, 2}, {31, 5, 90, 24, 1, 1}};

class RegionAxes : public ::testing::TestWithParam<Case> {};

TEST_P(RegionAxes, LinesComeFromTheRowsAndPixelsFromTheColumns) {
  const Case& c = GetParam();
  Sensor s;
  ASSERT_NO_FATAL_FAILURE(s.add(kTwoRegions));
  s.switches(c.rows_switch, c.columns_switch);
  EXPECT_TRUE(Scan_regions_in_use(s.o));
  Access_rect_node* copy = Transposed_regions(s.o);
  EXPECT_EQ(Axes_of(copy), c.expected);
  Free_transposed_regions(copy);
}

INSTANTIATE_TEST_SUITE_P(
    Switches, RegionAxes,
    ::testing::Values(Case{"both", 1, 1, {{5, 24, 1, 31, 90, 1}, {50, 59, 2, 101, 300, 4}}},
                      Case{"rows_only", 1, 0, {{5, 24, 1, 1, kColumns, 1}, {50, 59, 2, 1, kColumns, 1}}},
                      Case{"columns_only", 0, 1, {{1, kRows, 1, 31, 90, 1}, {1, kRows, 1, 101, 300, 4}}}),
    [](const ::testing::TestParamInfo<Case>& i) { return std::string(i.param.name); });

TEST(RegionAxesUse, NoRegionOrBothSwitchesOffReadsTheWholeSensor) {
  Sensor s;
  s.switches(1, 1);
  EXPECT_FALSE(Scan_regions_in_use(s.o));
  EXPECT_EQ(Transposed_regions(s.o), nullptr);
  ASSERT_NO_FATAL_FAILURE(s.add(kTwoRegions));
  s.switches(0, 0);
  EXPECT_FALSE(Scan_regions_in_use(s.o));
  EXPECT_EQ(Transposed_regions(s.o), nullptr);
  const Scan_regions_scope scope(s.o);
  EXPECT_TRUE(scope.ok());
  EXPECT_EQ(s.o->regions_by_x, nullptr);
}

// Within the scope the SuperROI has a band of the region's rows holding a
// span of its columns; afterwards the object's own list is back.
TEST(RegionAxesUse, TheScopeLendsTheCopyToTheSuperroi) {
  Sensor s;
  ASSERT_NO_FATAL_FAILURE(s.add({{31, 5, 90, 24, 1, 1}}));
  s.switches(1, 1);
  void* const own = s.o->regions_by_x;
  const int32_t blocks = Memory_manager_state().live_blocks;
  {
    const Scan_regions_scope scope(s.o);
    ASSERT_TRUE(scope.ok());
    Readout_block(s.o)->regions_flag = 1;
    Superroi_node* first = nullptr;
    int32_t bands = 0;
    ASSERT_EQ(Build_superroi(s.o, &first, &bands), 1);
    ASSERT_EQ(bands, 1);
    EXPECT_EQ(std::vector<int32_t>({first->start, first->end, first->spans->start, first->spans->end}),
              std::vector<int32_t>({5, 24, 31, 90}));
    Free_superroi(first);
  }
  EXPECT_EQ(s.o->regions_by_x, own);
  EXPECT_EQ(Memory_manager_state().live_blocks, blocks);
}

TEST(RegionAxesUse, AFailedAllocationLeavesNothingAndFailsTheScope) {
  Sensor s;
  ASSERT_NO_FATAL_FAILURE(s.add(kTwoRegions));
  s.switches(1, 1);
  void* const own = s.o->regions_by_x;
  const int32_t blocks = Memory_manager_state().live_blocks;
  os::heap_fail(1, 1);  // the second node
  EXPECT_EQ(Transposed_regions(s.o), nullptr);
  EXPECT_EQ(Memory_manager_state().live_blocks, blocks);
  os::heap_fail(0, 1);
  {
    const Scan_regions_scope scope(s.o);
    EXPECT_FALSE(scope.ok());
  }
  os::heap_fail(0, 0);
  EXPECT_EQ(s.o->regions_by_x, own);
  EXPECT_EQ(Memory_manager_state().live_blocks, blocks);
}

}  // namespace

// Region union count, image and pattern sizes, the orientation transforms and
// the readout-pattern maps.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "core/errors.h"
#include "core/generic.h"
#include "core/memory.h"
#include "core/regions.h"

namespace {

using Rect = std::array<int32_t, 4>;

// ---- Count_roi_union over hand-made lists -------------------------------------------------
struct Span {
  // First and last line of one region, both inclusive and counted from 1 in most cases; the pair
  // may be reversed. The group is how many lines are binned into one.
  int32_t start, end, group;
};
// Nodes linked along one axis in the given order.
std::vector<Access_rect_node> Chain(const std::vector<Span>& spans, int32_t axis) {
  // The vector gets its full size before linking, because the next pointers hold addresses of its
  // elements. Growing it later would leave them dangling; returning it by value keeps the same
  // buffer.
  std::vector<Access_rect_node> nodes(spans.size());
  for (size_t i = 0; i < spans.size(); ++i) {
    Access_rect_node& n = nodes[i];
    n = Access_rect_node{};
    if (axis == kAxisColumns) {
      n.x_start = spans[i].start, n.x_end = spans[i].end, n.group_x = spans[i].group;
      n.y_start = 900, n.y_end = 1, n.group_y = 7;  // the other axis must not count
    } else {
      n.y_start = spans[i].start, n.y_end = spans[i].end, n.group_y = spans[i].group;
      n.x_start = 900, n.x_end = 1, n.group_x = 7;
    }
  }
  // Written as i + 1 < size so that an empty list doesn't wrap the unsigned subtraction.
  for (size_t i = 0; i + 1 < nodes.size(); ++i) {
    if (axis == kAxisColumns)
      nodes[i].x_next = &nodes[i + 1];
    else
      nodes[i].y_next = &nodes[i + 1];
  }
  return nodes;
}

struct UnionCase {
  const char* what;
  std::vector<Span> spans;
  int32_t ignore_grouping;
  int32_t expected;
};

// The expected counts are covered lines divided by the group. Columns 0..99 and 50..149 cover 150
// lines, not 200, since 50..99 are shared; 0..199 in groups of 2 give 100; 1..10 in groups of 3
// give 3, the odd line being dropped.
TEST(CountRoiUnion, CountsEachCoveredLineOnceBinned) {
  const UnionCase cases[] = {
      {"overlap", {{0, 99, 1}, {50, 149, 1}}, 0, 150},
      {"adjacent, group 2", {{0, 99, 2}, {100, 199, 2}}, 0, 100},
      {"reversed region", {{99, 0, 1}, {149, 50, 1}}, 0, 150},
      {"contained region then a later one", {{0, 99, 1}, {10, 20, 1}, {50, 150, 1}}, 0, 151},
      {"group 3 truncates", {{1, 10, 3}}, 0, 3},
      {"grouping ignored", {{1, 10, 3}}, 1, 10},
      {"out of start order", {{50, 150, 1}, {0, 99, 1}}, 0, 151},
      {"disjoint", {{1, 4, 1}, {10, 11, 1}}, 0, 6},
      {"empty list", {}, 0, 0},
  };
  for (int32_t axis : {kAxisColumns, kAxisRows}) {
    for (const UnionCase& c : cases) {
      SCOPED_TRACE(testing::Message() << c.what << ", axis " << axis);
      std::vector<Access_rect_node> nodes = Chain(c.spans, axis);
      // Starts at a value no case expects, so a call that returns 1 without storing a count fails,
      // the empty list included.
      int32_t count = -5;
      // An empty vector has no element 0 to take the address of, so the empty list is passed as a
      // null head.
      EXPECT_EQ(Count_roi_union(1, 1000, nodes.empty() ? nullptr : &nodes[0], &count, axis, c.ignore_grouping), 1);
      EXPECT_EQ(count, c.expected);
    }
  }
}

// The one region covers 5 rows, yet with a first argument of 0 the result is the full size passed
// in, 512.
TEST(CountRoiUnion, WithTheFlagOffTheFullSizeStandsEvenWithAList) {
  std::vector<Access_rect_node> nodes = Chain({{1, 5, 1}}, kAxisRows);
  int32_t count = 0;
  EXPECT_EQ(Count_roi_union(0, 512, &nodes[0], &count, kAxisRows, 0), 1);
  EXPECT_EQ(count, 512);
}

// ---- Sizes over a controller object -----------------------------------------------------
class RegionSizeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    o = static_cast<Controller_object*>(Alloc_memory(sizeof(Controller_object)));
    ASSERT_NE(o, nullptr);
    // The slots must be installed before call_slot is used on the object, which Add and Slot both
    // do.
    Install_methods_Generic(o);
    o->sensor_columns = 100;
    o->sensor_rows = 50;
  }
  void TearDown() override {
    // The region lists are reached through the object, so they go first.
    Free_region_lists(o);
    Free_memory(o);
  }
  // Adds a host rectangle, inclusive and counted from 1, under the group sizes and orientation set
  // at that moment. Returns 1 when accepted and 0 when refused, so tests set those fields first.
  int32_t Add(int32_t xs, int32_t ys, int32_t xe, int32_t ye) {
    const int32_t r[4] = {xs, ys, xe, ye};
    return call_slot<int32_t>(o, 169, r);
  }
  int32_t Slot(int n) { return call_slot<int32_t>(o, n); }
  Controller_object* o = nullptr;
};

TEST_F(RegionSizeTest, ImageSizesAreTheBinnedUnionUnderTheirSwitches) {
  o->groupsize_x = 2;
  o->groupsize_y = 1;
  ASSERT_EQ(Add(1, 1, 20, 10), 1);
  ASSERT_EQ(Add(11, 5, 40, 30), 1);  // overlaps columns 11..20 and rows 5..10
  // Switches off: the whole sensor.
  EXPECT_EQ(Slot(kGet_image_size_x), 100);
  EXPECT_EQ(Slot(kGet_image_size_y), 50);
  // The column count follows the y switch, the row count the x switch.
  o->use_accesspattern_y = 1;
  EXPECT_EQ(Slot(kGet_image_size_x), 20);  // columns 1..40 in groups of 2
  EXPECT_EQ(Slot(kGet_image_size_y), 50);
  o->use_accesspattern_x = 1;
  EXPECT_EQ(Slot(kGet_image_size_y), 30);  // rows 1..30
  // An own readout scheme gives the stored sizes.
  o->readout_scheme = 1;
  o->image_height = 7;
  o->image_width = 9;
  EXPECT_EQ(Slot(kGet_image_size_y), 7);
  EXPECT_EQ(Slot(kGet_image_size_x), 9);
}

TEST_F(RegionSizeTest, PatternSizesFollowTheImageSizesOrTheStoredReadoutSize) {
  ASSERT_EQ(Add(1, 1, 30, 10), 1);
  o->use_accesspattern_x = o->use_accesspattern_y = 1;
  // Family flag bit 0x40 clear: slot 179 the host columns, 180 the host rows.
  EXPECT_EQ(Slot(179), 30);
  EXPECT_EQ(Slot(180), 10);
  // The region isn't added again: its sensor rectangle stays 30 by 10, and only the answers of the
  // two slots change places.
  o->orientation = kOrientationSwapAxes;
  EXPECT_EQ(Slot(179), 10);
  EXPECT_EQ(Slot(180), 30);
  // Bit set: the union over the stored readout size, here with the switches off.
  o->param89 = 0x40;
  o->image_width = 64;
  o->image_height = 32;
  o->use_accesspattern_x = o->use_accesspattern_y = 0;
  EXPECT_EQ(Slot(179), 32);
  EXPECT_EQ(Slot(180), 64);
  o->orientation = 0;
  EXPECT_EQ(Slot(179), 64);
  EXPECT_EQ(Slot(180), 32);
  // With the column switch on, the union of columns 1..30 replaces the stored width of 64.
  o->use_accesspattern_y = 1;
  EXPECT_EQ(Slot(179), 30);
}

// ---- Orientation -----------------------------------------------------------------------------
int32_t Answer_param_223(Controller_object*, int32_t code, int32_t* value) {
  if (code != 223) return 0;
  *value = 1;
  return 1;
}

// Mirroring also exchanges the corners so that start stays below end: with 12 columns, code 1
// takes host columns 2..5 to 13-5=8 and 13-2=11. With swapped axes the bits don't act alone: code
// 4 mirrors the sensor rows and code 5 doesn't.
TEST_F(RegionSizeTest, EveryOrientationTurnsRectanglesToTheSensorAndBack) {
  o->sensor_columns = 12;
  o->sensor_rows = 7;
  struct Case {
    int32_t code;
    Rect host, sensor;
  } cases[] = {
      {0, {2, 3, 5, 6}, {2, 3, 5, 6}},
      {1, {2, 3, 5, 6}, {8, 3, 11, 6}},
      {2, {2, 3, 5, 6}, {2, 2, 5, 5}},
      {3, {2, 3, 5, 6}, {8, 2, 11, 5}},
      {4, {2, 3, 5, 6}, {3, 3, 6, 6}},    // (y, H+1-x)
      {5, {2, 3, 5, 6}, {3, 2, 6, 5}},
      {6, {2, 3, 5, 6}, {7, 3, 10, 6}},   // (W+1-y, H+1-x)
      {7, {2, 3, 5, 6}, {7, 2, 10, 5}},   // (W+1-y, x)
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "orientation " << c.code);
    o->orientation = c.code;
    Rect s{}, back{};
    Rect_to_sensor(o, c.host.data(), s.data());
    EXPECT_EQ(s, c.sensor);
    Rect_to_host(o, s.data(), back.data());
    EXPECT_EQ(back, c.host);
  }
}

TEST_F(RegionSizeTest, ParameterTwoTwentyThreeTogglesTheRowMirror) {
  o->sensor_columns = 12;
  o->sensor_rows = 7;
  // Replaces the parameter query on this object only, so that code 223 reads as 1.
  set_slot(o, kGet_long_parameter, &Answer_param_223);
  EXPECT_EQ(Effective_orientation(o), 2);
  o->orientation = 2;
  EXPECT_EQ(Effective_orientation(o), 0);
  o->orientation = 0;
  ASSERT_EQ(Add(1, 1, 3, 2), 1);
  // The stored node holds sensor rows: with 7 rows, host rows 1..2 mirror to 8-2=6 and 8-1=7. Slot
  // 161 below must undo this and give the host rectangle again.
  const Access_rect_node* n = static_cast<const Access_rect_node*>(o->last_region);
  EXPECT_EQ(n->y_start, 6);
  EXPECT_EQ(n->y_end, 7);
  int32_t r[4] = {};
  ASSERT_EQ(call_slot<int32_t>(o, 161, r), 1);
  EXPECT_EQ((Rect{r[0], r[1], r[2], r[3]}), (Rect{1, 1, 3, 2}));
}

TEST_F(RegionSizeTest, SwappedAxesCheckRegionsInSensorOrientation) {
  o->sensor_columns = 12;
  o->sensor_rows = 7;
  o->orientation = kOrientationSwapAxes | 1;  // code 5: plain exchange
  EXPECT_EQ(Add(1, 1, 7, 12), 1);             // host 7 x 12 is the sensor 12 x 7
  // Host column 12 would become sensor row 12, past the 7 rows there are, so the region is refused
  // and the status is set.
  EXPECT_EQ(Add(1, 1, 12, 7), 0);
  EXPECT_EQ(o->status, kObjStatusInvalidValue);
}

TEST_F(RegionSizeTest, OrientationBitRoutinesKeepTheWordAfterTheDataModeFlag) {
  // Neither 0 nor 1, so both later values must have been written by the setters.
  o->param126 = 7;
  EXPECT_EQ(Set_orientation_swap(o, 1), 1);
  EXPECT_EQ(Get_orientation_bit4(o), 1);
  EXPECT_EQ(o->param126, 0);
  EXPECT_EQ(Set_orientation_mirror_x(o, 1), 1);
  EXPECT_EQ(Get_orientation_bit1(o), 1);
  EXPECT_EQ(Set_orientation_swap(o, 0), 1);
  EXPECT_EQ(o->param126, 0) << "bit 0x1 is still set";
  EXPECT_EQ(Set_orientation_mirror_x(o, 0), 1);
  EXPECT_EQ(o->param126, 1);
  EXPECT_EQ(Set_orientation_bit2(o, 1), 1);
  EXPECT_EQ(Get_orientation_bit2(o), 1);
  EXPECT_EQ(o->orientation, 2);
  EXPECT_EQ(Set_orientation_bit2(o, 0), 1);
  EXPECT_EQ(o->orientation, 0);
}

// ---- Readout-pattern maps ------------------------------------------------------------------
TEST_F(RegionSizeTest, MapsGiveTheBinnedImagePositionOfEveryLine) {
  o->sensor_columns = 20;
  o->sensor_rows = 10;
  o->groupsize_x = 2;
  ASSERT_EQ(Add(3, 2, 6, 3), 1);  // columns 3..6 -> positions 0,0,1,1
  // The first region keeps its group of 2; the new size applies only to regions added from here
  // on.
  o->groupsize_x = 1;
  ASSERT_EQ(Add(5, 8, 8, 8), 1);  // columns 7..8 are new -> 2,3
  o->use_accesspattern_x = o->use_accesspattern_y = 1;
  ASSERT_EQ(Slot(166), 1);
  EXPECT_EQ(get_word(o, kWPatternBuilt), 1);
  // Entry i stands for sensor column i + 1, and -1 marks a column outside the regions. Columns 5
  // and 6 keep position 1 from the first region, so the second adds only 7 and 8.
  const std::vector<int32_t> columns(o->pattern_map1, o->pattern_map1 + 10);
  EXPECT_EQ(columns, (std::vector<int32_t>{-1, -1, 0, 0, 1, 1, 2, 3, -1, -1}));
  const std::vector<int32_t> rows(o->pattern_map2, o->pattern_map2 + 10);
  EXPECT_EQ(rows, (std::vector<int32_t>{-1, 0, 1, -1, -1, -1, -1, 2, -1, -1}));
  EXPECT_EQ(Slot(kGet_image_size_x), 4);
  EXPECT_EQ(Slot(kGet_image_size_y), 3);
  // A region change makes the maps stale.
  ASSERT_EQ(Slot(kUndo_last_accregion), 1);
  EXPECT_EQ(get_word(o, kWPatternBuilt), 0);
  // Switch off: every line of the axis, unbinned.
  o->use_accesspattern_y = 0;
  ASSERT_EQ(Slot(166), 1);
  // Entry 19 is column 20, the last on this sensor; the entry after it must be -1.
  EXPECT_EQ(o->pattern_map1[19], 19);
  EXPECT_EQ(o->pattern_map1[20], -1);
}

TEST_F(RegionSizeTest, MapsOfOneRegion) {
  o->groupsize_y = 3;
  ASSERT_EQ(Add(4, 2, 5, 9), 1);  // rows 2..7 in groups of 3
  // The argument is a region number counted from 1, and the result is the number of binned
  // positions. Rows 2..9 hold two whole groups of 3, so rows 8 and 9 drop out and entry 7 is -1.
  EXPECT_EQ(call_slot<int32_t>(o, 168, int32_t{1}), 2);
  EXPECT_EQ(o->pattern_map2[0], -1);
  EXPECT_EQ(o->pattern_map2[1], 0);
  EXPECT_EQ(o->pattern_map2[4], 1);
  EXPECT_EQ(o->pattern_map2[6], 1);
  EXPECT_EQ(o->pattern_map2[7], -1);
  EXPECT_EQ(call_slot<int32_t>(o, 167, int32_t{1}), 2);
  EXPECT_EQ(o->pattern_map1[3], 0);
  EXPECT_EQ(o->pattern_map1[4], 1);
  // Only one region exists, so numbers 2 and 0 both give 0.
  EXPECT_EQ(call_slot<int32_t>(o, 167, int32_t{2}), 0);
  EXPECT_EQ(call_slot<int32_t>(o, 168, int32_t{0}), 0);
}

TEST_F(RegionSizeTest, RoundedEndsPastTheLastMapEntryStayInsideTheMaps) {
  o->sensor_columns = kPatternMapEntries;
  o->sensor_rows = kPatternMapEntries;
  o->groupsize_x = o->groupsize_y = 4;
  ASSERT_EQ(Add(kPatternMapEntries - 1, kPatternMapEntries - 1, kPatternMapEntries, kPatternMapEntries), 1);
  const Access_rect_node* n = static_cast<const Access_rect_node*>(o->last_region);
  // Two lines are fewer than one group of 4, so the region is widened to a whole group, whose end
  // lies two lines past the last map entry.
  ASSERT_EQ(n->x_end, kPatternMapEntries + 2);
  ASSERT_EQ(n->y_end, kPatternMapEntries + 2);
  o->use_accesspattern_x = o->use_accesspattern_y = 1;
  // Saved before the maps are built, to show that the words checked below were not overwritten.
  const int32_t cleanscans = o->cleanscans;
  const int32_t after = get_word(o, kWCleanscans + 1);
  ASSERT_EQ(Slot(166), 1);
  EXPECT_EQ(o->pattern_map1[kPatternMapEntries - 2], 0);
  EXPECT_EQ(o->pattern_map1[kPatternMapEntries - 1], 0);
  // Row 1 is outside the region, so its entry must be -1; a column position written too far would
  // leave 0 here.
  EXPECT_EQ(o->pattern_map2[0], -1) << "the column map ran into the row map";
  EXPECT_EQ(o->pattern_map2[1], -1);
  EXPECT_EQ(o->pattern_map2[kPatternMapEntries - 1], 0);
  EXPECT_EQ(o->cleanscans, cleanscans) << "the row map ran into the acquisition block";
  EXPECT_EQ(get_word(o, kWCleanscans + 1), after);
  // The single-region slots fill the maps as well, so the same bounds are checked again after
  // them; the one group of 4 gives a count of 1.
  ASSERT_EQ(call_slot<int32_t>(o, 167, int32_t{1}), 1);
  ASSERT_EQ(call_slot<int32_t>(o, 168, int32_t{1}), 1);
  EXPECT_EQ(o->pattern_map2[0], -1);
  EXPECT_EQ(o->cleanscans, cleanscans);
}

}  // namespace

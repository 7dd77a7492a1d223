// Readout regions: the three lists, rounding to groups, undo and clear, the
// union count, image and pattern sizes, orientation and the pattern maps.
#include <gtest/gtest.h>

#include <array>
#include <tuple>
#include <vector>

#include "core/errors.h"
#include "core/generic.h"
#include "core/memory.h"
#include "core/regions.h"
#include "platform/os.h"

namespace {

using Rect = std::array<int32_t, 4>;

// A function-local static, because the callback is a plain function that carries no pointer to the
// fixture. The list outlives each test, so SetUp empties it, and loops empty it again before each
// case whose messages they compare.
std::vector<int32_t>& reported() {
  static std::vector<int32_t> numbers;
  return numbers;
}
// Keeps the second argument, which the tests compare with the message constants, and drops the
// first.
int32_t Record_number(int32_t, int32_t number) {
  reported().push_back(number);
  return 1;
}

// The fixture builds a bare object by hand: block count, allocation, slots, then sensor size. The
// tests reach the methods through slot numbers and read the object's fields directly to see what a
// call did.
class RegionsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Vantix_Initialize_Error_CallBacks(&Record_number, nullptr, nullptr);
    reported().clear();
    // Read before the object is allocated, so a running test sees this count plus one for the
    // object and one for each region node.
    blocks_before = Memory_manager_state().live_blocks;
    o = static_cast<Controller_object*>(Alloc_memory(sizeof(Controller_object)));
    ASSERT_NE(o, nullptr);
    // Fills the slots that Add and Slot call through, so it has to come before either of them is
    // used.
    Install_methods_Generic(o);
    // Ten columns by eight rows is the size behind most expected limits below. A test that needs
    // other limits calls Sensor again.
    Sensor(10, 8);
  }
  void TearDown() override {
    // The list heads are fields of the object, so the nodes have to go before the object that
    // leads to them.
    Free_region_lists(o);
    Free_memory(o);
    EXPECT_EQ(Memory_manager_state().live_blocks, blocks_before) << "region nodes leaked";
    // Takes the recorder out again, so that tests of other fixtures in the same program do not add
    // to this list.
    Vantix_Initialize_Error_CallBacks(nullptr, nullptr, nullptr);
  }
  void Sensor(int32_t columns, int32_t rows) {
    o->sensor_columns = columns;
    o->sensor_rows = rows;
  }
  // Columns and rows count from 1 and both ends belong to the region, so Add(1, 1, 2, 2) covers
  // two columns by two rows. The answer is 1 when the region was added and 0 when it was refused.
  int32_t Add(int32_t xs, int32_t ys, int32_t xe, int32_t ye) {
    const int32_t r[4] = {xs, ys, xe, ye};
    return call_slot<int32_t>(o, 160, r);
  }
  int32_t Slot(int n) { return call_slot<int32_t>(o, n); }
  int32_t Slot(int n, int32_t v) { return call_slot<int32_t>(o, n, v); }
  static const Access_rect_node* Node(void* p) { return static_cast<const Access_rect_node*>(p); }
  // (x_start, y_start) of each node along one list, checking the back links.
  std::vector<std::pair<int32_t, int32_t>> By_y() {
    std::vector<std::pair<int32_t, int32_t>> out;
    const Access_rect_node* prev = nullptr;
    // The comma expression must set prev before n moves on. The head is compared with null, so a
    // head that still points back at a removed node is caught too.
    for (auto* n = Node(o->regions_by_y); n != nullptr; prev = n, n = n->y_next) {
      EXPECT_EQ(n->y_prev, prev);
      out.emplace_back(n->x_start, n->y_start);
    }
    return out;
  }
  std::vector<std::pair<int32_t, int32_t>> By_x() {
    std::vector<std::pair<int32_t, int32_t>> out;
    const Access_rect_node* prev = nullptr;
    for (auto* n = Node(o->regions_by_x); n != nullptr; prev = n, n = n->x_next) {
      EXPECT_EQ(n->x_prev, prev);
      out.emplace_back(n->x_start, n->y_start);
    }
    return out;
  }
  // Follows the third chain, from the oldest region to the newest. After the loop older is the
  // last node visited and must equal last_region; with an empty list both are null.
  std::vector<std::pair<int32_t, int32_t>> By_insertion() {
    std::vector<std::pair<int32_t, int32_t>> out;
    const Access_rect_node* older = nullptr;
    for (auto* n = Node(o->first_region); n != nullptr; older = n, n = n->newer) {
      EXPECT_EQ(n->older, older);
      out.emplace_back(n->x_start, n->y_start);
    }
    EXPECT_EQ(Node(o->last_region), older);
    return out;
  }
  Controller_object* o = nullptr;
  int32_t blocks_before = 0;
};

// ---- Adding and rounding ---------------------------------------------------------------
TEST_F(RegionsTest, EndsAreRoundedToWholeGroupsOfTheSizesInForce) {
  // The end is start + groups * group - 1, where groups is the width divided by the group size,
  // rounded down but at least 1. For columns 2..9 with group 3 the width is 8, two groups fit, and
  // the end is 2 + 6 - 1 = 7.
  struct Case {
    int32_t group, start, end, rounded;
  } cases[] = {
      {4, 1, 10, 8},   // two whole groups fit
      {4, 5, 6, 8},    // narrower than a group: exactly one group
      {4, 10, 10, 13}, // past the sensor's last column: not clipped
      {1, 3, 7, 7},
      {3, 2, 9, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "group " << c.group << " columns " << c.start << ".." << c.end);
    o->groupsize_x = c.group;
    // Rows 1..8 hold exactly four groups of 2, so the row end stays 8 and only the column rounding
    // varies.
    o->groupsize_y = 2;
    ASSERT_EQ(Add(c.start, 1, c.end, 8), 1);
    // Regions pile up over the loop, so the one just added is at the newest end.
    const Access_rect_node* n = Node(o->last_region);
    EXPECT_EQ(n->x_start, c.start);
    EXPECT_EQ(n->x_end, c.rounded);
    EXPECT_EQ(n->y_end, 8);
    EXPECT_EQ(n->group_x, c.group);
    EXPECT_EQ(n->group_y, 2);
  }
  // The group sizes do not change regions that exist.
  ASSERT_EQ(Slot(158, 2), 1);
  // The first region was added with a column group of 4. The loop has since used 1 and 3, and the
  // node still holds its own 4.
  EXPECT_EQ(Node(o->first_region)->group_x, 4);
}

// Two regions share the start (3, 5), so the coordinate lists cannot tell them apart. Their ends
// can: x_end is 4 for the older one and 9 for the newer.
TEST_F(RegionsTest, NewRegionsGoBeforeEqualStartsInBothOrderedLists) {
  ASSERT_EQ(Add(3, 5, 4, 6), 1);
  ASSERT_EQ(Add(1, 2, 2, 3), 1);
  ASSERT_EQ(Add(3, 5, 9, 8), 1);  // equal starts: the newer comes first
  ASSERT_EQ(Add(7, 8, 7, 8), 1);
  using P = std::pair<int32_t, int32_t>;
  EXPECT_EQ(By_insertion(), (std::vector<P>{{3, 5}, {1, 2}, {3, 5}, {7, 8}}));
  EXPECT_EQ(By_y(), (std::vector<P>{{1, 2}, {3, 5}, {3, 5}, {7, 8}}));
  EXPECT_EQ(By_x(), (std::vector<P>{{1, 2}, {3, 5}, {3, 5}, {7, 8}}));
  // The newest region is (7, 8), and the one added just before it is the second (3, 5). That node
  // must directly follow (1, 2) in row order.
  EXPECT_EQ(Node(o->regions_by_y)->y_next, Node(o->last_region)->older);
  EXPECT_EQ(Node(Node(o->regions_by_y)->y_next)->x_end, 9) << "the newest of the equal starts leads";
  EXPECT_EQ(Node(o->regions_by_x)->x_next->x_end, 9);
  // Only this bit is tested, since adding a region may mark others as well.
  EXPECT_NE(o->Readout_update_mask & kReadoutUpdateRegions, 0u);
  // The last rectangle is recorded as the caller gave it.
  EXPECT_EQ(get_word(o, kWLastAccessRect + 2), 7);
}

TEST_F(RegionsTest, RectanglesOutsideTheSensorAreRefusedWithMessage121) {
  // The first four rectangles each break one bound of the 10 by 8 sensor: first column, first row,
  // last column 11, last row 9. The fifth starts beyond the last column.
  const Rect bad[] = {{0, 1, 5, 5}, {1, 0, 5, 5}, {1, 1, 11, 5}, {1, 1, 5, 9}, {11, 1, 11, 1}};
  for (const Rect& r : bad) {
    // Status and messages are reset for each rectangle, so a refusal cannot pass on what the one
    // before it left behind.
    o->status = 0;
    reported().clear();
    EXPECT_EQ(call_slot<int32_t>(o, kSet_image_access_rect, r.data(), int32_t{-1}), 0);
    EXPECT_EQ(o->status, kObjStatusInvalidValue);
    EXPECT_EQ(reported(), std::vector<int32_t>{kMsgAccessRect});
  }
  EXPECT_EQ(o->first_region, nullptr);
  EXPECT_EQ(o->Readout_update_mask & kReadoutUpdateRegions, 0u);
}

TEST_F(RegionsTest, ANodeThatCannotBeAllocatedReportsMessage121AndKeepsTheStatus) {
  ASSERT_EQ(Add(1, 1, 2, 2), 1);
  // A marker that differs from the invalid-value status. An allocation failure reports the same
  // message as a bad rectangle, but it must leave the status as it was.
  o->status = 0x2000;
  os::heap_fail(0, 1);
  EXPECT_EQ(Add(3, 3, 4, 4), 0);
  EXPECT_EQ(o->status, 0x2000);
  EXPECT_EQ(reported(), std::vector<int32_t>{kMsgAccessRect});
  // A failed add must not leave a half-linked node, so the insertion and row lists still hold one
  // region each.
  EXPECT_EQ(By_insertion().size(), 1u);
  EXPECT_EQ(By_y().size(), 1u);
}

// ---- Undo and clear ---------------------------------------------------------------------
TEST_F(RegionsTest, UndoRemovesTheNewestFromAllListsAndMarksTheReadout) {
  // The insertion order 5, 1, 3 differs from the sorted order 1, 3, 5. The newest region therefore
  // sits in the middle of both ordered lists, and undo has to join its two neighbours.
  ASSERT_EQ(Add(5, 5, 6, 6), 1);
  ASSERT_EQ(Add(1, 1, 2, 2), 1);
  ASSERT_EQ(Add(3, 3, 4, 4), 1);
  const int32_t third[4] = {3, 3, 4, 4};
  // Selecting the region that is about to go sets up the case where current_region would be left
  // pointing at a freed node.
  ASSERT_EQ(Select_current_region(o, third), 1);
  ASSERT_EQ(o->current_region, o->last_region);
  // Adding a region marks the readout too, so the mask is cleared to show that undo sets the bit
  // itself.
  o->Readout_update_mask = 0;

  ASSERT_EQ(Slot(kUndo_last_accregion), 1);
  using P = std::pair<int32_t, int32_t>;
  EXPECT_EQ(By_insertion(), (std::vector<P>{{5, 5}, {1, 1}}));
  EXPECT_EQ(By_y(), (std::vector<P>{{1, 1}, {5, 5}}));
  EXPECT_EQ(By_x(), (std::vector<P>{{1, 1}, {5, 5}}));
  EXPECT_EQ(Node(o->last_region)->newer, nullptr);
  EXPECT_NE(o->Readout_update_mask & kReadoutUpdateRegions, 0u) << "undo changes the readout";
  EXPECT_EQ(o->current_region, nullptr) << "the current region was freed";

  // The head of a list moves on when its node goes.
  ASSERT_EQ(Slot(kUndo_last_accregion), 1);
  // The region (1, 1) was both the newest and the head of the ordered lists, so its removal had to
  // move the heads to (5, 5).
  EXPECT_EQ(By_y(), (std::vector<P>{{5, 5}}));
  ASSERT_EQ(Slot(kUndo_last_accregion), 1);
  EXPECT_EQ(o->regions_by_y, nullptr);
  EXPECT_EQ(o->regions_by_x, nullptr);
  EXPECT_EQ(o->first_region, nullptr);
  EXPECT_EQ(o->last_region, nullptr);

  o->status = 0;
  EXPECT_EQ(Slot(kUndo_last_accregion), 0);
  EXPECT_EQ(o->status, kObjStatusInvalidValue);
  // The list holds just this one message, so the three undos that succeeded reported nothing.
  EXPECT_EQ(reported(), std::vector<int32_t>{kMsgUndoRegion});
}

TEST_F(RegionsTest, UndoKeepsACurrentRegionThatStays) {
  ASSERT_EQ(Add(1, 1, 2, 2), 1);
  ASSERT_EQ(Add(3, 3, 4, 4), 1);
  // The selection goes by the start alone: the ends 9, 9 match no region, yet this picks the one
  // at (1, 1).
  const int32_t first[4] = {1, 1, 9, 9};
  ASSERT_EQ(Select_current_region(o, first), 1);
  ASSERT_EQ(Slot(kUndo_last_accregion), 1);
  EXPECT_EQ(o->current_region, o->first_region);
}

TEST_F(RegionsTest, ClearFreesEveryNodeAndSwitchesThePatternsOff) {
  for (int i = 1; i <= 5; ++i) ASSERT_EQ(Add(i, i, i + 1, i + 1), 1);
  // One switch is enough for a clear to mark the readout, and the clear turns that switch off.
  o->use_accesspattern_x = 1;
  o->use_accesspattern_y = 0;
  const int32_t any[4] = {2, 2, 3, 3};
  ASSERT_EQ(Select_current_region(o, any), 1);
  o->Readout_update_mask = 0;
  // Five region nodes and the object itself. After the clear just the object is left, hence + 1.
  EXPECT_EQ(Memory_manager_state().live_blocks, blocks_before + 6);
  ASSERT_EQ(Slot(kClear_access_pattern), 1);
  EXPECT_EQ(Memory_manager_state().live_blocks, blocks_before + 1);
  EXPECT_EQ(o->regions_by_y, nullptr);
  EXPECT_EQ(o->regions_by_x, nullptr);
  EXPECT_EQ(o->first_region, nullptr);
  EXPECT_EQ(o->last_region, nullptr);
  EXPECT_EQ(o->current_region, nullptr);
  EXPECT_EQ(o->use_accesspattern_x, 0);
  EXPECT_EQ(o->Readout_update_mask, kReadoutUpdateRegions);
  // With both switches off a clear leaves the mask alone.
  o->Readout_update_mask = 0;
  ASSERT_EQ(Slot(kClear_access_pattern), 1);
  EXPECT_EQ(o->Readout_update_mask, 0u);
}

// ---- Reading regions back ---------------------------------------------------------------
TEST_F(RegionsTest, AnEmptyListReadsAsTheWholeSensorAndFindsNoRegionByNumber) {
  // With no regions, slot 161 answers the full sensor from (1, 1) to (10, 8), while the lookups of
  // a single region answer 0 or null.
  int32_t r[4] = {};
  ASSERT_EQ(call_slot<int32_t>(o, 161, r), 1);
  EXPECT_EQ((Rect{r[0], r[1], r[2], r[3]}), (Rect{1, 1, 10, 8}));
  // Slot 162 counts regions from 0 and slot 181 counts from 1, so both calls ask for the first
  // region.
  EXPECT_EQ(call_slot<int32_t>(o, 162, int32_t{0}, r), 0);
  EXPECT_EQ(call_slot<int32_t*>(o, 181, int32_t{1}, r), nullptr);
  EXPECT_EQ(Slot(177, 1), 0);
  EXPECT_EQ(Slot(178, 1), 0);
}

TEST_F(RegionsTest, RegionsReadBackByIndexAndByNumberInInsertionOrder) {
  o->groupsize_x = 2;
  o->groupsize_y = 3;
  ASSERT_EQ(Add(1, 1, 4, 6), 1);
  o->groupsize_x = 1;
  // The row group is still 3, so rows 3..7 hold one whole group and the region ends at row 5. The
  // column group is now 1 and leaves 2..5 as it is.
  ASSERT_EQ(Add(2, 3, 5, 7), 1);
  int32_t r[4] = {};
  ASSERT_EQ(call_slot<int32_t>(o, 162, int32_t{0}, r), 1);
  EXPECT_EQ((Rect{r[0], r[1], r[2], r[3]}), (Rect{1, 1, 4, 6}));
  // On success slot 181 returns the caller's own buffer.
  ASSERT_EQ(call_slot<int32_t*>(o, 181, int32_t{2}, r), r);
  EXPECT_EQ((Rect{r[0], r[1], r[2], r[3]}), (Rect{2, 3, 5, 5}));
  ASSERT_EQ(call_slot<int32_t>(o, 170, r), 1);
  EXPECT_EQ((Rect{r[0], r[1], r[2], r[3]}), (Rect{2, 3, 5, 5}));
  // Two regions exist, so index 2 lies past the end, just as number 0 lies before the first.
  EXPECT_EQ(call_slot<int32_t>(o, 162, int32_t{2}, r), 0);
  EXPECT_EQ(call_slot<int32_t*>(o, 181, int32_t{0}, r), nullptr);
  // Group sizes of region n, as the host sees the axes.
  EXPECT_EQ(Slot(177, 1), 2);
  EXPECT_EQ(Slot(178, 1), 3);
  EXPECT_EQ(Slot(177, 2), 1);
  // The stored region is not touched. The getters exchange the axes as they read, so its sizes 2
  // and 3 come back as 3 and 2.
  o->orientation = kOrientationSwapAxes;
  EXPECT_EQ(Slot(177, 1), 3);
  EXPECT_EQ(Slot(178, 1), 2);
}

// ---- Group sizes, switches and small accessors -------------------------------------------
TEST_F(RegionsTest, GroupSizesAreCheckedAgainstTheAxisTheyLandOn) {
  // Unequal sides make a check against the wrong axis visible.
  Sensor(10, 4);
  EXPECT_EQ(Slot(kSet_groupsize_y, 4), 1);
  EXPECT_EQ(o->groupsize_y, 4);
  EXPECT_EQ(Slot(kSet_groupsize_x, 10), 1);
  EXPECT_EQ(o->groupsize_x, 10);
  struct Case {
    int slot;
    int32_t value, message;
  } bad[] = {{kSet_groupsize_y, 5, kMsgGroupsizeY}, {kSet_groupsize_y, 0, kMsgGroupsizeY},
             {kSet_groupsize_x, 11, kMsgGroupsizeX}, {kSet_groupsize_x, -1, kMsgGroupsizeX}};
  for (const Case& c : bad) {
    reported().clear();
    o->status = 0;
    EXPECT_EQ(Slot(c.slot, c.value), 0);
    EXPECT_EQ(o->status, kObjStatusInvalidValue);
    EXPECT_EQ(reported(), std::vector<int32_t>{c.message});
  }
  // The four refusals left the accepted sizes in place.
  EXPECT_EQ(o->groupsize_y, 4);
  EXPECT_EQ(o->groupsize_x, 10);

  // Swapped axes: the row group size is the sensor's column group size.
  o->orientation = kOrientationSwapAxes;
  ASSERT_EQ(Slot(kSet_groupsize_y, 3), 1);
  EXPECT_EQ(o->groupsize_x, 3);
  EXPECT_EQ(Slot(kGet_groupsize_y), 3);
  EXPECT_EQ(Slot(kGet_groupsize_x), 4);
  reported().clear();
  EXPECT_EQ(Slot(kSet_groupsize_x, 5), 0) << "checked against the 4 sensor rows";
  // The message follows the sensor axis that was checked, not the slot that was called, so a
  // refused column size reports the row message here.
  EXPECT_EQ(reported(), std::vector<int32_t>{kMsgGroupsizeY});
  // Ten would exceed the 4 rows, but with swapped axes it is checked against the 10 columns and
  // fits.
  EXPECT_EQ(Slot(kSet_groupsize_y, 10), 1);
  EXPECT_EQ(o->groupsize_x, 10);
}

TEST_F(RegionsTest, AccessPatternSwitchesMarkTheReadoutOnlyWhenTheyChange) {
  struct Case {
    int set, get;
    // Points at the switch inside the fixture's object, so that one loop can check both axes.
    int32_t* cell;
    int32_t message;
  } cases[] = {{kSet_use_accesspattern_x, kGet_use_accesspattern_x, &o->use_accesspattern_x, kMsgAccesspatternX},
               {kSet_use_accesspattern_y, kGet_use_accesspattern_y, &o->use_accesspattern_y, kMsgAccesspatternY}};
  for (const Case& c : cases) {
    o->Readout_update_mask = 0;
    EXPECT_EQ(Slot(c.set, 0), 1);
    EXPECT_EQ(o->Readout_update_mask, 0u);
    EXPECT_EQ(Slot(c.set, 1), 1);
    EXPECT_EQ(*c.cell, 1);
    EXPECT_EQ(Slot(c.get), 1);
    EXPECT_EQ(o->Readout_update_mask, kReadoutUpdateRegions);
    o->Readout_update_mask = 0;
    // Setting 1 over 1 succeeds without marking the readout again.
    EXPECT_EQ(Slot(c.set, 1), 1);
    EXPECT_EQ(o->Readout_update_mask, 0u);
    reported().clear();
    EXPECT_EQ(Slot(c.set, 2), 0);
    EXPECT_EQ(o->status, kObjStatusInvalidValue);
    // Only 0 and 1 are valid, so a refused 2 leaves the switch on.
    EXPECT_EQ(*c.cell, 1);
    EXPECT_EQ(reported(), std::vector<int32_t>{c.message});
  }
}

TEST_F(RegionsTest, SideefficeRectIsNotImplemented) {
  int32_t r[4] = {};
  EXPECT_EQ(call_slot<int32_t>(o, kGet_sideeffice_rect, r), 0);
  EXPECT_EQ(reported(), std::vector<int32_t>{kMsgSideefficeRect});
  EXPECT_EQ(o->error_message, kMsgSideefficeRect);
}

TEST_F(RegionsTest, FlagSlotsAndBytesPerPixel) {
  // Slot 182 reduces any nonzero value to 1 and answers the flag it stored, so the 0 it answers
  // for 0 is not a failure.
  EXPECT_EQ(Slot(182, 7), 1);
  EXPECT_EQ(Slot(183), 1);
  EXPECT_EQ(Slot(182, 0), 0);
  EXPECT_EQ(Slot(183), 0);
  set_word(o, kWRegionValue, 42);
  EXPECT_EQ(Slot(184), 42);
  EXPECT_EQ(Slot(218), 2);
  EXPECT_EQ(Slot(217, 1), 1);
  EXPECT_EQ(Slot(218), 1);
}

TEST_F(RegionsTest, SelectingTheCurrentRegionByItsStart) {
  ASSERT_EQ(Add(2, 3, 4, 5), 1);
  // The column matches but the row does not; both parts of the start have to agree.
  const int32_t none[4] = {2, 4, 4, 5};
  EXPECT_EQ(Select_current_region(o, none), 0);
  EXPECT_EQ(o->status, kObjStatusInvalidValue);
  EXPECT_EQ(o->current_region, nullptr);
  // The ends lie before the start, and the region is found all the same because the ends are not
  // compared.
  const int32_t hit[4] = {2, 3, 1, 1};
  EXPECT_EQ(Select_current_region(o, hit), 1);
  EXPECT_EQ(o->current_region, o->first_region);
}

}  // namespace

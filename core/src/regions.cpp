// Readout regions of the generic base: the three region lists, the group
// sizes, the access-pattern switches, the image sizes and the union count.
#include "core/regions.h"

#include <algorithm>
#include <climits>
#include <vector>

#include "core/errors.h"
#include "core/memory.h"

namespace {

using O = Controller_object;
using Node = Access_rect_node;

Node* N(void* p) { return static_cast<Node*>(p); }
bool Swapped(const O* o) { return (o->orientation & kOrientationSwapAxes) != 0; }

void Mark_regions_changed(O* o) {
  o->Readout_update_mask |= kReadoutUpdateRegions;
  set_word(o, kWPatternBuilt, 0);
}

// A region end rounded to whole groups: the largest whole number of groups
// from the start that fits in the given end, at least one group.
int32_t Round_end(int32_t start, int32_t end, int32_t group) {
  if (group < 1) group = 1;
  int64_t e = int64_t{start} + (int64_t{end} - start + 1) / group * group - 1;
  if (e < start) e += group;
  return static_cast<int32_t>(std::clamp<int64_t>(e, INT32_MIN, INT32_MAX));
}

// Inserts before the first node whose start is equal or larger, so that the
// newest of equal starts comes first.
void Insert_by_y(O* o, Node* n) {
  Node* prev = nullptr;
  Node* at = N(o->regions_by_y);
  while (at != nullptr && at->y_start < n->y_start) {
    prev = at;
    at = at->y_next;
  }
  n->y_prev = prev;
  n->y_next = at;
  if (at != nullptr) at->y_prev = n;
  if (prev != nullptr)
    prev->y_next = n;
  else
    o->regions_by_y = n;
}
void Insert_by_x(O* o, Node* n) {
  Node* prev = nullptr;
  Node* at = N(o->regions_by_x);
  while (at != nullptr && at->x_start < n->x_start) {
    prev = at;
    at = at->x_next;
  }
  n->x_prev = prev;
  n->x_next = at;
  if (at != nullptr) at->x_prev = n;
  if (prev != nullptr)
    prev->x_next = n;
  else
    o->regions_by_x = n;
}

void Unlink_y(O* o, Node* n) {
  if (n->y_prev != nullptr)
    n->y_prev->y_next = n->y_next;
  else
    o->regions_by_y = n->y_next;
  if (n->y_next != nullptr) n->y_next->y_prev = n->y_prev;
}
void Unlink_x(O* o, Node* n) {
  if (n->x_prev != nullptr)
    n->x_prev->x_next = n->x_next;
  else
    o->regions_by_x = n->x_next;
  if (n->x_next != nullptr) n->x_next->x_prev = n->x_prev;
}

// The node n steps after first_region (n from 0), or null.
Node* Region_at(O* o, int32_t index) {
  if (index < 0) return nullptr;
  Node* n = N(o->first_region);
  for (int32_t i = 0; n != nullptr && i < index; ++i) n = n->newer;
  return n;
}

void Node_to_host(O* o, const Node* n, int32_t* rect) {
  const int32_t sensor[4] = {n->x_start, n->y_start, n->x_end, n->y_end};
  Rect_to_host(o, sensor, rect);
}

int32_t Invalid(O* o, int32_t category, int32_t message) {
  Report_routine_error(o, category, message);
  o->status = kObjStatusInvalidValue;
  return 0;
}

}  // namespace

// ---- Union count -------------------------------------------------------------------
int32_t Count_roi_union(int32_t use_flag, int32_t full_size, const Node* head, int32_t* count, int32_t axis,
                        int32_t ignore_grouping) {
  if (count == nullptr) return 1;
  if (use_flag == 0) {
    *count = full_size;
    return 1;
  }
  struct Extent {
    int32_t start, end, group;
  };
  std::vector<Extent> extents;
  for (const Node* n = head; n != nullptr; n = (axis == kAxisColumns) ? n->x_next : n->y_next) {
    Extent e = (axis == kAxisColumns) ? Extent{n->x_start, n->x_end, n->group_x}
                                      : Extent{n->y_start, n->y_end, n->group_y};
    if (e.end < e.start) std::swap(e.start, e.end);
    if (ignore_grouping != 0 || e.group < 1) e.group = 1;
    extents.push_back(e);
  }
  // Taken by start (list order among equal starts), each line covered by
  // several regions is counted once, by the first region that covers it.
  std::stable_sort(extents.begin(), extents.end(),
                   [](const Extent& a, const Extent& b) { return a.start < b.start; });
  int64_t sum = 0;
  int64_t last = -1;
  for (const Extent& e : extents) {
    if (e.end <= last) continue;
    int64_t start = e.start <= last ? last + 1 : e.start;
    sum += (int64_t{e.end} - start + 1) / e.group;
    last = e.end;
  }
  *count = static_cast<int32_t>(std::min<int64_t>(sum, INT32_MAX));
  return 1;
}

// ---- Group sizes ----------------------------------------------------------------------
int32_t Set_groupsize_y_Generic(O* o, int32_t n) {
  const bool swapped = Swapped(o);
  const int32_t limit = swapped ? o->sensor_columns : o->sensor_rows;
  if (n < 1 || n > limit) return Invalid(o, kCategoryOutOfRange, swapped ? kMsgGroupsizeX : kMsgGroupsizeY);
  (swapped ? o->groupsize_x : o->groupsize_y) = n;
  return 1;
}
int32_t Get_groupsize_y_Generic(O* o) { return Swapped(o) ? o->groupsize_x : o->groupsize_y; }

int32_t Set_groupsize_x_Generic(O* o, int32_t n) {
  const bool swapped = Swapped(o);
  const int32_t limit = swapped ? o->sensor_rows : o->sensor_columns;
  if (n < 1 || n > limit) return Invalid(o, kCategoryOutOfRange, swapped ? kMsgGroupsizeY : kMsgGroupsizeX);
  (swapped ? o->groupsize_y : o->groupsize_x) = n;
  return 1;
}
int32_t Get_groupsize_x_Generic(O* o) { return Swapped(o) ? o->groupsize_y : o->groupsize_x; }

// ---- Adding, reading and removing regions -------------------------------------------
int32_t Set_image_access_rect_Generic(O* o, const int32_t* rect, int32_t extra) {
  if (rect == nullptr) return Invalid(o, kCategoryOutOfRange, kMsgAccessRect);
  int32_t s[4];
  Rect_to_sensor(o, rect, s);
  const int32_t w = o->sensor_columns, h = o->sensor_rows;
  if (s[0] < 1 || s[0] > w || s[1] < 1 || s[1] > h || s[2] < 1 || s[2] > w || s[3] < 1 || s[3] > h)
    return Invalid(o, kCategoryOutOfRange, kMsgAccessRect);

  Node* n = N(Alloc_memory(sizeof(Node)));
  if (n == nullptr) {
    Report_routine_error(o, kCategoryNoMemory, kMsgAccessRect);
    return 0;
  }
  // Insertion list: the node becomes the newest.
  n->older = N(o->last_region);
  n->newer = nullptr;
  if (n->older != nullptr)
    n->older->newer = n;
  else
    o->first_region = n;
  o->last_region = n;

  n->x_start = s[0];
  n->y_start = s[1];
  n->x_end = Round_end(s[0], s[2], o->groupsize_x);
  n->y_end = Round_end(s[1], s[3], o->groupsize_y);
  n->group_y = o->groupsize_y;
  n->group_x = o->groupsize_x;
  Insert_by_y(o, n);
  Insert_by_x(o, n);

  Mark_regions_changed(o);
  for (int i = 0; i < 4; ++i) set_word(o, kWLastAccessRect + i, rect[i]);
  return 1;
}

int32_t Add_access_rect_Generic(O* o, const int32_t* rect) {
  return call_slot<int32_t>(o, kSet_image_access_rect, rect, int32_t{-1});
}
int32_t Add_access_rect_2_Generic(O* o, const int32_t* rect) { return Add_access_rect_Generic(o, rect); }

int32_t Get_newest_access_rect_Generic(O* o, int32_t* rect) {
  if (rect == nullptr) return 0;
  const Node* n = N(o->last_region);
  if (n == nullptr) {
    rect[0] = 1;
    rect[1] = 1;
    rect[2] = o->sensor_columns;
    rect[3] = o->sensor_rows;
  } else {
    Node_to_host(o, n, rect);
  }
  return 1;
}
int32_t Get_newest_access_rect_2_Generic(O* o, int32_t* rect) { return Get_newest_access_rect_Generic(o, rect); }

int32_t Get_access_rect_by_index_Generic(O* o, int32_t index, int32_t* rect) {
  const Node* n = Region_at(o, index);
  if (n == nullptr || rect == nullptr) return 0;
  Node_to_host(o, n, rect);
  return 1;
}

int32_t* Get_region_by_insertion_Generic(O* o, int32_t n, int32_t* rect) {
  const Node* node = Region_at(o, n - 1);
  if (node == nullptr || rect == nullptr) return nullptr;
  Node_to_host(o, node, rect);
  return rect;
}

int32_t Get_sideeffice_rect_Generic(O* o, int32_t*) {
  Report_routine_error(o, kCategoryNotImplemented, kMsgSideefficeRect);
  return 0;
}

void Free_region_lists(O* o) {
  Node* n = N(o->first_region);
  while (n != nullptr) {
    Node* newer = n->newer;
    Free_memory(n);
    n = newer;
  }
  o->regions_by_y = o->regions_by_x = nullptr;
  o->first_region = o->last_region = o->current_region = nullptr;
  set_word(o, kWPatternBuilt, 0);
}

int32_t Clear_access_pattern_Generic(O* o) {
  Free_region_lists(o);
  if (o->use_accesspattern_x == 1) {
    o->use_accesspattern_x = 0;
    o->Readout_update_mask |= kReadoutUpdateRegions;
  }
  if (o->use_accesspattern_y == 1) {
    o->use_accesspattern_y = 0;
    o->Readout_update_mask |= kReadoutUpdateRegions;
  }
  return 1;
}

int32_t Undo_last_accregion_Generic(O* o) {
  Node* n = N(o->last_region);
  if (n == nullptr) return Invalid(o, kCategoryNoPattern, kMsgUndoRegion);
  Unlink_y(o, n);
  Unlink_x(o, n);
  o->last_region = n->older;
  if (n->older != nullptr)
    n->older->newer = nullptr;
  else
    o->first_region = nullptr;
  // The current region must never refer to a freed node.
  if (o->current_region == n) o->current_region = nullptr;
  Free_memory(n);
  // Removing a region changes the readout as adding one does.
  Mark_regions_changed(o);
  return 1;
}

int32_t Select_current_region(O* o, const int32_t* rect) {
  if (rect == nullptr) {
    o->status = kObjStatusInvalidValue;
    return 0;
  }
  int32_t s[4];
  Rect_to_sensor(o, rect, s);
  for (Node* n = N(o->first_region); n != nullptr; n = n->newer) {
    if (n->x_start == s[0] && n->y_start == s[1]) {
      o->current_region = n;
      return 1;
    }
  }
  o->status = kObjStatusInvalidValue;
  return 0;
}

// ---- Access-pattern switches ------------------------------------------------------------
namespace {
int32_t Set_switch(O* o, int32_t* cell, int32_t on, int32_t message) {
  if (on != 0 && on != 1) return Invalid(o, kCategoryIllegalSpec, message);
  if (*cell != on) {
    *cell = on;
    Mark_regions_changed(o);
  }
  return 1;
}
}  // namespace

int32_t Set_use_accesspattern_x_Generic(O* o, int32_t on) {
  return Set_switch(o, &o->use_accesspattern_x, on, kMsgAccesspatternX);
}
int32_t Get_use_accesspattern_x_Generic(O* o) { return o->use_accesspattern_x; }
int32_t Set_use_accesspattern_y_Generic(O* o, int32_t on) {
  return Set_switch(o, &o->use_accesspattern_y, on, kMsgAccesspatternY);
}
int32_t Get_use_accesspattern_y_Generic(O* o) { return o->use_accesspattern_y; }

// ---- Group sizes of region n -------------------------------------------------------------
int32_t Get_region_group_x_Generic(O* o, int32_t n) {
  const Node* node = Region_at(o, n - 1);
  if (node == nullptr) return 0;
  return Swapped(o) ? node->group_y : node->group_x;
}
int32_t Get_region_group_y_Generic(O* o, int32_t n) {
  const Node* node = Region_at(o, n - 1);
  if (node == nullptr) return 0;
  return Swapped(o) ? node->group_x : node->group_y;
}

// ---- Image and pattern sizes -----------------------------------------------------------------
namespace {
bool Own_readout_scheme(O* o) {
  return slot_installed(o, kGet_readout_scheme) && call_slot<int32_t>(o, kGet_readout_scheme) != 0;
}
int32_t Union_rows(O* o, int32_t full) {
  int32_t count = 0;
  Count_roi_union(o->use_accesspattern_x, full, N(o->regions_by_y), &count, kAxisRows, 0);
  return count;
}
int32_t Union_columns(O* o, int32_t full) {
  int32_t count = 0;
  Count_roi_union(o->use_accesspattern_y, full, N(o->regions_by_x), &count, kAxisColumns, 0);
  return count;
}
// Bit of the family flag word under which the pattern sizes are counted over
// the stored readout size instead of the image size slots.
constexpr int32_t kFamilyPatternOverReadout = 0x40;
}  // namespace

int32_t Get_image_size_y_Generic(O* o) {
  if (Own_readout_scheme(o)) return o->image_height;
  return Union_rows(o, o->sensor_rows);
}
int32_t Get_image_size_x_Generic(O* o) {
  if (Own_readout_scheme(o)) return o->image_width;
  return Union_columns(o, o->sensor_columns);
}

int32_t Get_pattern_size_x_Generic(O* o) {
  if ((o->param89 & kFamilyPatternOverReadout) == 0)
    return call_slot<int32_t>(o, Swapped(o) ? kGet_image_size_y : kGet_image_size_x);
  return Swapped(o) ? Union_rows(o, o->image_height) : Union_columns(o, o->image_width);
}
int32_t Get_pattern_size_y_Generic(O* o) {
  if ((o->param89 & kFamilyPatternOverReadout) == 0)
    return call_slot<int32_t>(o, Swapped(o) ? kGet_image_size_x : kGet_image_size_y);
  return Swapped(o) ? Union_columns(o, o->image_width) : Union_rows(o, o->image_height);
}

// ---- One-word accessors ----------------------------------------------------------------------
int32_t Set_region_flag_Generic(O* o, int32_t on) {
  set_word(o, kWRegionFlag, on != 0 ? 1 : 0);
  return get_word(o, kWRegionFlag);
}
int32_t Get_region_flag_Generic(O* o) { return get_word(o, kWRegionFlag); }
int32_t Get_region_value_Generic(O* o) { return get_word(o, kWRegionValue); }

int32_t Set_bytes_per_pixel_Generic(O* o, int32_t bytes) {
  o->bytes_per_pixel = bytes;
  return 1;
}
int32_t Get_bytes_per_pixel_Generic(O* o) { return o->bytes_per_pixel; }

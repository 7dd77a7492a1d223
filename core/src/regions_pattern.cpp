// The readout-pattern maps: pattern_map1 maps each sensor column, and
// pattern_map2 each sensor row (index = coordinate - 1), to its binned
// position in the image, -1 where nothing is read. Region ends rounded up to
// whole groups may lie past the sensor; the maps are only written within
// their 3072 entries.
#include <algorithm>
#include <vector>

#include "core/regions.h"

namespace {

using O = Controller_object;
using Node = Access_rect_node;

struct Extent {
  int32_t start, end, group;
};

void Clear_map(int32_t* map) { std::fill(map, map + kPatternMapEntries, -1); }

// Writes the positions of the extents into the map, each line once (by the
// first extent in start order that covers it); partial groups at a region's
// end are not read. Returns the number of binned positions.
int32_t Fill_map(int32_t* map, std::vector<Extent> extents) {
  std::stable_sort(extents.begin(), extents.end(),
                   [](const Extent& a, const Extent& b) { return a.start < b.start; });
  int64_t last = -1;
  int32_t position = 0;
  for (const Extent& e : extents) {
    if (e.end <= last) continue;
    const int64_t start = e.start <= last ? last + 1 : e.start;
    const int64_t lines = (int64_t{e.end} - start + 1) / e.group * e.group;
    for (int64_t i = 0; i < lines; ++i) {
      const int64_t index = start + i - 1;
      if (index >= 0 && index < kPatternMapEntries) map[index] = position + static_cast<int32_t>(i / e.group);
    }
    position += static_cast<int32_t>(lines / e.group);
    last = e.end;
  }
  return position;
}

Extent Columns_of(const Node* n) {
  Extent e{n->x_start, n->x_end, n->group_x < 1 ? 1 : n->group_x};
  if (e.end < e.start) std::swap(e.start, e.end);
  return e;
}
Extent Rows_of(const Node* n) {
  Extent e{n->y_start, n->y_end, n->group_y < 1 ? 1 : n->group_y};
  if (e.end < e.start) std::swap(e.start, e.end);
  return e;
}

// The whole axis, unbinned, when its access pattern is off.
std::vector<Extent> Whole_axis(int32_t size) {
  if (size < 1) return {};
  return {Extent{1, size, 1}};
}

const Node* Node_at(O* o, int32_t n) {
  const Node* node = static_cast<const Node*>(o->first_region);
  for (int32_t i = 1; node != nullptr && i < n; ++i) node = node->newer;
  return n >= 1 ? node : nullptr;
}

}  // namespace

int32_t Rebuild_readout_pattern_Generic(O* o) {
  // Columns follow the x-ordered list under the switch that the image width
  // uses, rows the y-ordered list under the image height's switch.
  std::vector<Extent> columns, rows;
  if (o->use_accesspattern_y != 0) {
    for (const Node* n = static_cast<const Node*>(o->regions_by_x); n != nullptr; n = n->x_next)
      columns.push_back(Columns_of(n));
  } else {
    columns = Whole_axis(o->sensor_columns);
  }
  if (o->use_accesspattern_x != 0) {
    for (const Node* n = static_cast<const Node*>(o->regions_by_y); n != nullptr; n = n->y_next)
      rows.push_back(Rows_of(n));
  } else {
    rows = Whole_axis(o->sensor_rows);
  }
  Clear_map(o->pattern_map1);
  Clear_map(o->pattern_map2);
  Fill_map(o->pattern_map1, columns);
  Fill_map(o->pattern_map2, rows);
  set_word(o, kWPatternBuilt, 1);
  return 1;
}

int32_t Get_region_pixel_map_Generic(O* o, int32_t n) {
  const Node* node = Node_at(o, n);
  if (node == nullptr) return 0;
  Clear_map(o->pattern_map1);
  set_word(o, kWPatternBuilt, 0);
  return Fill_map(o->pattern_map1, {Columns_of(node)});
}

int32_t Get_region_line_map_Generic(O* o, int32_t n) {
  const Node* node = Node_at(o, n);
  if (node == nullptr) return 0;
  Clear_map(o->pattern_map2);
  set_word(o, kWPatternBuilt, 0);
  return Fill_map(o->pattern_map2, {Rows_of(node)});
}

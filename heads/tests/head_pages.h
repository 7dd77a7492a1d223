#pragma once
// Scan pages of a camera-head object for the family tests: the object's
// regions from a table of rows (first, last, group; then the columns) and a
// page built by the scan generator, counted first and then written into
// buffers of the counted size.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "core/controller_object.h"
#include "heads/heads.h"
#include "scan/scan_page.h"

namespace head_pages {

using Words = std::vector<uint16_t>;
using Region = std::array<int32_t, 6>;  // rows first, last, group; columns first, last, group

// The nodes stay in the caller's vector, which must outlive the regions
// (clear o->regions_by_x before it goes).
inline void Set_regions(Controller_object* o, std::vector<Access_rect_node>& nodes, const std::vector<Region>& regions) {
  nodes.clear();
  for (const Region& r : regions) {
    Access_rect_node n{};
    n.x_start = r[0];
    n.x_end = r[1];
    n.group_x = r[2];
    n.y_start = r[3];
    n.y_end = r[4];
    n.group_y = r[5];
    nodes.push_back(n);
  }
  for (size_t i = 0; i + 1 < nodes.size(); ++i) nodes[i].x_next = &nodes[i + 1];
  o->regions_by_x = nodes.empty() ? nullptr : &nodes[0];
}

struct Page {
  Words h, v;
};
inline Page Build_page(Controller_object* o, uint8_t kind) {
  Set_scan_kind(o, kind);
  int32_t hn = 0, vn = 0;
  EXPECT_EQ(Build_scan_page(o, nullptr, &hn, nullptr, &vn), 1);
  Page p{Words(static_cast<size_t>(hn)), Words(static_cast<size_t>(vn))};
  int32_t hn2 = 0, vn2 = 0;
  EXPECT_EQ(Build_scan_page(o, p.h.data(), &hn2, p.v.data(), &vn2), 1);
  EXPECT_EQ(hn2, hn) << "the writing pass writes what the counting pass counted";
  EXPECT_EQ(vn2, vn);
  return p;
}

}  // namespace head_pages

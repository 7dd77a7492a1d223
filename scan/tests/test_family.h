#pragma once
// A family row for the tests: type 27's row patched with a readout builder
// made of the shared region walk, the generic clean builder, loop permission
// and default times, so scan pages run before any family exists.
#include <cstring>
#include <vector>

#include "core/generic.h"
#include "heads/heads.h"
#include "scan/readout_block.h"
#include "scan/scan_page.h"
#include "scan/superroi.h"
#include "sim/scan_sequencer.h"

namespace test_family {

inline bool& Loops_allowed() {
  static bool on = true;
  return on;
}
inline int32_t Use_loops(Controller_object*, int32_t) { return Loops_allowed() ? 1 : 0; }

// The bands of the object's regions, or the full sensor.
inline Superroi_node* Bands(Controller_object* o) {
  Superroi_node* first = nullptr;
  int32_t count = 0;
  if (o->regions_by_x != nullptr) {
    Readout_block(o)->regions_flag = 1;
    Build_superroi(o, &first, &count);
    return first;
  }
  Superroi_node* band = New_superroi_node();
  Superroi_node* span = New_superroi_node();
  band->start = 1;
  band->end = static_cast<int16_t>(o->sensor_rows);
  band->group = 1;
  span->start = 1;
  span->end = static_cast<int16_t>(o->sensor_columns);
  span->group = 1;
  band->spans = span;
  return band;
}

// Frame transfer: the image goes into the storage area first, the bands
// are then read from the storage area.
inline int32_t Build_readout(Controller_object* o, uint16_t* h, int32_t* hn, uint16_t* v, int32_t* vn) {
  uint16_t* hp = h;
  uint16_t* vp = v;
  Scan_cursor hc = h != nullptr ? &hp : nullptr, vc = v != nullptr ? &vp : nullptr;
  Superroi_node* first = Bands(o);
  if (first == nullptr) return 0;
  Find_roi_binning(o, first, 0);
  int32_t hw = 0, vw = 0;
  const bool ft = o->sensorMode == 2;
  if (ft) Build_ft_shift_block(o, hc, vc, 1, false, 1, 0, 0, &hw, &vw);
  Superroi_scan_result r{};
  Build_superroi_scan(o, hc, vc, first, ft ? 2 : 1, &r);
  Free_superroi(first);
  vw += r.v_words + Emit_scan_word(vc, kSwEnd);
  hw += r.h_words;
  o->image_width = o->image_width2 = r.longest_line;
  o->image_height = o->image_height2 = r.binned_rows;
  *hn = hw;
  *vn = vw;
  return 1;
}

// Installs the row on type 27 and restores it when it goes.
struct Row {
  Head_family_row saved;
  Row() : saved(*Head_family(27)) {
    Head_family_row* row = Head_family(27);
    row->build_readout_scan = Build_readout;
    row->build_clean_scan = nullptr;  // the generic clean builder
    row->use_scan_loops = Use_loops;
    Loops_allowed() = true;
  }
  ~Row() { *Head_family(27) = saved; }
};

// Region nodes owned by the test (linked over x_next: rows x, pixels y).
struct Regions {
  std::vector<Access_rect_node> nodes;
  void add(int32_t row0, int32_t row1, int32_t row_bin, int32_t col0, int32_t col1, int32_t col_bin) {
    Access_rect_node n{};
    n.x_start = row0;
    n.x_end = row1;
    n.group_x = row_bin;
    n.y_start = col0;
    n.y_end = col1;
    n.group_y = col_bin;
    nodes.push_back(n);
  }
  void attach(Controller_object* o) {
    for (size_t i = 0; i + 1 < nodes.size(); ++i) nodes[i].x_next = &nodes[i + 1];
    o->regions_by_x = nodes.empty() ? nullptr : &nodes[0];
  }
};

// Slot times of the sequencer from the object's table (the same values
// the estimate reads, word part by word part).
inline sim::ScanTables Tables_with_times(Controller_object* o, bool frame_transfer) {
  sim::ScanTables t = sim::Generic_scan_tables();
  t.frame_transfer = frame_transfer;
  for (int hz = 0; hz < 2; ++hz) {
    for (uint16_t sel = 0; sel < 256; ++sel) t.times[{hz == 1, sel}] = Get_intrapixel_time(o, hz == 1, sel);
    for (uint16_t f : {0x0400, 0x0401, 0x0402, 0x0800, 0x1000, 0x2000, 0x4000, 0x8000})
      t.times[{hz == 1, f}] = Get_intrapixel_time(o, hz == 1, f);
  }
  return t;
}

}  // namespace test_family

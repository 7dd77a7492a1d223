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

// How the test family reads its bands: the region walk, each band as one
// hardware loop, each band through the EM register's pipeline, or span
// line programs (first-pixel and closing patterns 3 and 4, as a line
// sensor has them).
enum class Readout_style { Walk, Looped, Pipeline, SpanLines };
inline Readout_style& Style() {
  static Readout_style style = Readout_style::Walk;
  return style;
}
constexpr uint16_t kSpanFirst = 3, kSpanClosing = 4;

// The band programs of the styles other than the walk, with the rows before
// and between the bands as row-shift blocks.
inline void Build_bands(Controller_object* o, Scan_cursor hc, Scan_cursor vc, const Superroi_node* first,
                        int32_t kind, Superroi_scan_result* r) {
  *r = {};
  int32_t last_end = 0;
  for (const Superroi_node* band = first; band != nullptr; band = band->next_band) {
    const int32_t gap = band->start - last_end - 1;
    if (gap > 0)
      Build_row_shift_block(o, hc, vc, kind, gap, o->sensor_columns + o->col_predummy + o->col_postdummy, 1,
                            &r->h_words, &r->v_words);
    int32_t line = 0, rows = 0;
    switch (Style()) {
      case Readout_style::Looped:
        Build_looped_band_scan(o, hc, vc, band, kind, &r->h_words, &r->v_words, &line, &rows);
        break;
      case Readout_style::Pipeline:
        Build_pipeline_band_scan(o, hc, vc, band, kind, &r->h_words, &r->v_words, &line, &rows);
        break;
      default: {
        const int32_t b = band->group > 1 ? band->group : 1;
        rows = (band->end - band->start + 1) / b;
        for (int32_t i = 0; i < rows; ++i) {
          r->v_words += Emit_vertical_shifts(o, vc, b, kind == 2 ? kVsS : kVsI, true, true);
          r->h_words += Build_span_line_program(o, hc, band, &line, kSpanFirst, kSpanClosing);
        }
      }
    }
    r->longest_line = line > r->longest_line ? line : r->longest_line;
    r->binned_rows += rows;
    last_end = band->end + (Style() == Readout_style::Looped ? Scan_settings(o)->extra_rows : 0);
  }
}

// The object's bands, freed with the holder.
struct Band_list {
  Superroi_node* first;
  explicit Band_list(Controller_object* o) : first(Bands(o)) {}
  ~Band_list() { Free_superroi(first); }
  Band_list(const Band_list&) = delete;
  Band_list& operator=(const Band_list&) = delete;
};

// Frame transfer: the image goes into the storage area first, the bands
// are then read from the storage area. The PBC frame line (scheme 2) comes
// before the bands.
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
  Build_pbc_frame_line(o, hc, &hw, vc, &vw);
  Superroi_scan_result r{};
  if (Style() == Readout_style::Walk) {
    // The rows before the first band, then the walk.
    const int32_t bin = Scan_settings(o)->row_bin_in_lines != 0 && first->spans != nullptr ? first->spans->group : 1;
    if (first->start > 1)
      Build_row_shift_block(o, hc, vc, ft ? 2 : 1, first->start - 1,
                            o->sensor_columns + o->col_predummy + o->col_postdummy, bin > 1 ? bin : 1, &hw, &vw);
    Build_superroi_scan(o, hc, vc, first, ft ? 2 : 1, &r);
  } else
    Build_bands(o, hc, vc, first, ft ? 2 : 1, &r);
  Free_superroi(first);
  vw += r.v_words + Emit_scan_word(vc, kSwEnd);
  hw += r.h_words;
  o->image_width = o->image_width2 = r.longest_line;
  o->image_height = o->image_height2 = r.binned_rows;
  *hn = hw;
  *vn = vw;
  return 1;
}

// The family's own times: horizontal selector 0x30 (a family routine) and the
// family slot filled from the record's first double, default 0.75 us.
constexpr uint16_t kFamilyRoutine = 0x30;
inline double& Family_slot() {
  static double t = 0;
  return t;
}
inline void Build_times(Controller_object*, const void* record) {
  Family_slot() = record != nullptr ? *static_cast<const double*>(record) : 0.75;
}
inline double Family_time(Controller_object*, bool horizontal, uint16_t value) {
  return horizontal && value == kFamilyRoutine ? Family_slot() : -1.0;
}

// Installs the row on a type (27 unless told) and restores it when it goes.
struct Row {
  int32_t type;
  Head_family_row saved;
  explicit Row(int32_t t = 27) : type(t), saved(*Head_family(t)) {
    Head_family_row* row = Head_family(t);
    row->build_readout_scan = Build_readout;
    // The generic clean builder: reached directly on type 27, through the
    // row on the family types.
    row->build_clean_scan = t == 27 ? nullptr : Build_clean_scan;
    row->use_scan_loops = Use_loops;
    row->build_intrapixel_times = Build_times;
    row->get_intrapixel_time = Family_time;
    Loops_allowed() = true;
    Style() = Readout_style::Walk;
  }
  ~Row() { *Head_family(type) = saved; }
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
inline sim::ScanTables Tables_with_times(Controller_object* o, bool frame_transfer, uint32_t line_lag = 0) {
  sim::ScanTables t = sim::Generic_scan_tables();
  t.frame_transfer = frame_transfer;
  t.line_lag = line_lag;
  // The family's routine takes time only; the span patterns convert.
  t.horizontal[kFamilyRoutine] = sim::HorizontalAction::Dummy;
  if (Style() == Readout_style::SpanLines) {
    t.horizontal[kSpanFirst] = sim::HorizontalAction::Convert;
    t.horizontal[kSpanClosing] = sim::HorizontalAction::Convert;
  }
  for (int hz = 0; hz < 2; ++hz) {
    for (uint16_t sel = 0; sel < 256; ++sel) t.times[{hz == 1, sel}] = Get_intrapixel_time(o, hz == 1, sel);
    for (uint16_t f : {0x0400, 0x0401, 0x0402, 0x0800, 0x1000, 0x2000, 0x4000, 0x8000})
      t.times[{hz == 1, f}] = Get_intrapixel_time(o, hz == 1, f);
  }
  return t;
}

}  // namespace test_family

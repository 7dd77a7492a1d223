#pragma once
// The readout cases of the test family's pages that the simulated head runs
// (scan_page_sim_tests) and that go the whole road to the host's buffer
// (scan_page_road_thread_tests), and the frame each must give.
#include <cstdint>
#include <vector>

#include "head_fixture.h"
#include "test_family.h"

namespace page_cases {

// The small sensor of the cases: 40 rows of 3 + 24 + 2 pixels, 1 MHz.
constexpr int32_t kRows = 40, kColumns = 24, kPreDummy = 3, kPostDummy = 2;
inline void Set_small_sensor(Controller_object* o) {
  o->sensor_rows = kRows;
  Scan_settings(o)->loop_chunk = 0;  // word-by-word runs, no pixel loops
  Scan_settings(o)->loop_no_dummy = 0;
  o->sensor_columns = kColumns;
  o->col_predummy = kPreDummy;
  o->col_postdummy = kPostDummy;
  o->row_postdummy = 0;
  o->controller_speed = 12;
  Build_intrapixel_times(o, nullptr);
}

struct Region {
  int32_t row0, row1, row_bin, col0, col1, col_bin;
};

struct ReadoutCase {
  const char* name;
  std::vector<Region> regions;  // empty: full frame
  bool frame_transfer = false;
  int32_t min_block = 0, min_blocks = 0, chunk = 0;  // row decimation of skipped rows
  bool loops = true;
};

inline std::vector<ReadoutCase> Readout_cases() {
  return {
      {"full frame", {}},
      {"one region", {{5, 12, 1, 4, 9, 1}}},
      {"two bands with a gap", {{2, 6, 1, 1, 8, 1}, {20, 30, 1, 3, 10, 1}}},
      {"two spans", {{8, 15, 1, 2, 5, 1}, {8, 15, 1, 12, 20, 1}}},
      {"binning 2 x 3", {{3, 14, 2, 4, 21, 3}}},
      {"row decimation", {{2, 3, 1, 1, 8, 1}, {36, 38, 1, 1, 8, 1}}, false, 3, 2, 4},
      {"frame transfer", {{4, 9, 1, 5, 16, 1}}, true},
      {"no hardware loops", {{10, 25, 1, 1, 24, 1}}, false, 0, 0, 0, false},
  };
}

// The regions as a host sets them.
inline void Set_regions(Controller_object* o, const std::vector<Region>& rs) {
  std::vector<Host_region> host;
  for (const Region& r : rs) host.push_back({r.row0, r.row1, r.row_bin, r.col0, r.col1, r.col_bin});
  Set_host_regions(o, host);
}

// The case's regions (set as a host sets them), loops, sensor mode and row decimation.
inline void Apply(const ReadoutCase& c, Controller_object* o) {
  Set_regions(o, c.regions);
  test_family::Loops_allowed() = c.loops;
  o->sensorMode = c.frame_transfer ? 2 : 0;
  Scan_settings(o)->storage_rows = c.frame_transfer ? o->sensor_rows : 0;
  Scan_readout_block* rb = Readout_block(o);
  rb->repeat_group_size = c.min_block;
  rb->repeat_group_count = c.min_blocks;
  rb->chunk_size = c.chunk;
}

// The conversions a region gives: one line per binned row, its pixels in
// span order; the row count is the rows shifted into the serial register,
// the pixel count the pixels shifted since the line started.
inline std::vector<std::vector<uint16_t>> Expected(const std::vector<Region>& rs, int32_t rows, int32_t cols,
                                                   int32_t predummy) {
  std::vector<Region> bands = rs;
  if (bands.empty()) bands.push_back({1, rows, 1, 1, cols, 1});
  std::vector<std::vector<uint16_t>> out;
  // Regions of one row range make one band of spans.
  for (size_t i = 0; i < bands.size();) {
    size_t j = i;
    while (j < bands.size() && bands[j].row0 == bands[i].row0 && bands[j].row1 == bands[i].row1) ++j;
    const Region& b = bands[i];
    for (int32_t k = 0; k < (b.row1 - b.row0 + 1) / b.row_bin; ++k) {
      const int32_t r = b.row0 - 1 + (k + 1) * b.row_bin;
      std::vector<uint16_t> line;
      for (size_t s = i; s < j; ++s) {
        const Region& sp = bands[s];
        for (int32_t p = 0; p < (sp.col1 - sp.col0 + 1) / sp.col_bin; ++p) {
          const int32_t px = predummy + sp.col0 - 1 + (p + 1) * sp.col_bin;
          line.push_back(static_cast<uint16_t>(((r & 0xFF) << 8) | (px & 0xFF)));
        }
      }
      out.push_back(line);
    }
    i = j;
  }
  return out;
}

}  // namespace page_cases

// Scan program sets of the older controllers.
#include "scan/program_set.h"

#include <cstring>

#include "core/controller_object.h"
#include "core/generic.h"
#include "core/memory.h"
#include "scan/readout_block.h"
#include "scan/scan_time.h"
#include "scan/writer.h"

namespace {
// Null until Set_scan_split_mode_writer is called; while it is null, Build_scan_programs skips the
// write.
Scan_split_mode_writer g_split_mode_writer = nullptr;
}

void Set_scan_split_mode_writer(Scan_split_mode_writer writer) { g_split_mode_writer = writer; }

// Each axis compares nine tenths of the sensor length with the value the controller reports. With
// 1000 reported, a sensor_y_length of 512 gives 0.46 and need_y 0, 1024 gives 0.92 and need_y 1,
// and 2048 gives 1.84, which also selects mode 3. One axis at 1.0 or more is enough for mode 3.
int32_t Select_scan_programs(Controller_object* o, int32_t* mode, int32_t* need_y, int32_t* need_x) {
  const Scan_readout_block* rb = Readout_block(o);
  int32_t p29 = 0, p30 = 0;
  if (slot_installed(o, kGetLongParam)) {
    call_slot<int32_t>(o, kGetLongParam, 29, &p29);
    call_slot<int32_t>(o, kGetLongParam, 30, &p30);
  }
  // A size the controller does not report asks for no variants.
  const double cy = p29 > 0 ? 0.9 * rb->sensor_y_length / p29 : 0.0;
  const double cx = p30 > 0 ? 0.9 * rb->sensor_x_length / p30 : 0.0;
  *mode = (cy >= 1.0 || cx >= 1.0) ? 3 : 2;
  *need_y = cy >= 0.5 ? 1 : 0;
  *need_x = cx >= 0.5 ? 1 : 0;
  return 1;
}

// Points each destination at the source's program, so nothing more is downloaded. The source must
// be filled first. Destinations outside the table are skipped, yet the result is still count.
int32_t Copy_scan_program_entries(int32_t source, int32_t count, const int32_t* destinations, int32_t* starts,
                                  Scan_program_entry* entries, double* readout_times) {
  for (int32_t i = 0; i < count; ++i) {
    const int32_t d = destinations[i];
    if (d < 0 || d >= kScanProgramCount) continue;
    entries[d] = entries[source];
    starts[d] = starts[source];
    if (readout_times != nullptr) readout_times[d] = readout_times[source];
  }
  return count;
}

// Finds the 1-based, inclusive sensor range that a pattern of size elements covers, and returns
// how many elements the range yields. For a sensor of 1024 and a size of 256 without grouping,
// split or skipping, placements 1, 2 and 3 give 129..384, 385..640 and 641..896. With a size of
// 512 they give 1..512, 257..768 and 513..1024.
int32_t Compute_axis_window(int32_t* start, int32_t* end, int32_t group, int32_t sensor_length, int32_t size,
                            int32_t placement, int32_t split, int32_t factor, int32_t ratio, int32_t axis_option) {
  const int32_t g = group < 1 ? 1 : group;
  int32_t f = factor < 1 ? 1 : factor, r = ratio < 1 ? 1 : ratio;
  // Grouping and skipping are combined only when axis_option is set; otherwise grouping wins and
  // the skip factors fall back to 1.
  if (f > 1 && g > 1 && axis_option == 0) f = r = 1;
  const int32_t w = split != 0 ? size / 2 : size;
  const int32_t t = g * w * f / r;
  const int32_t s = sensor_length;
  if (t < s) {
    const int32_t u = (s - t) / 2;
    // True when three windows fit side by side. The outer two then adjoin the centred one;
    // otherwise they are pushed against the sensor's edges and overlap it.
    const bool near = 3 * w < r * (s / g) / f;
    if (placement == 1) {
      if (near) {
        *end = u;
        *start = u + 1 - t;
      } else {
        *start = 1;
        *end = t;
      }
    } else if (placement == 3) {
      if (near) {
        *start = t + u + 1;
        *end = u + 2 * t;
      } else {
        *start = s - t + 1;
        *end = s;
      }
    } else {
      *start = u + 1;
      *end = u + t;
    }
  } else {
    // The window would reach past the sensor, so the whole axis is used, less the remainder that
    // fills no group, split between both ends. A length of 1030 with groups of 4 leaves 2 over and
    // gives 2..1029.
    const int32_t wr = s % (g * f);
    *start = wr / 2 + 1;
    *end = s + wr / 2 - wr;
  }
  return r * ((*end - *start + 1) / g) / f;
}

void Compute_scan_pattern_sizes(Controller_object* o, int32_t x_group, int32_t y_group, int32_t* x_start,
                                int32_t* x_end, int32_t* y_start, int32_t* y_end, int32_t* lines, int32_t* pixels) {
  const Scan_readout_block* rb = Readout_block(o);
  int32_t factor, ratio;
  Scan_skip_factors(o, &factor, &ratio);
  const int32_t split = rb->option8 != 0 ? 1 : 0;
  // Two elements are held back for each half: a class size of 256 gives 254, or 252 with the
  // split, which Compute_axis_window halves to 126.
  const int32_t s1 = Get_chip_class_size(o, 1) - (split ? 4 : 2);
  *lines = Compute_axis_window(x_start, x_end, x_group, rb->sensor_x_length, s1, rb->x_placement, split, factor,
                               ratio, rb->option1);
  *pixels = Compute_axis_window(y_start, y_end, y_group, rb->sensor_y_length, Get_chip_class_size(o, 2),
                                rb->y_placement, split, factor, ratio, rb->option2);
}

namespace {

// Places programs one behind another in scan memory and records where each starts. The first
// failure sets failed, after which make and copy do nothing, so callers need to check it only once
// at the end.
struct Set_builder {
  Controller_object* o;
  Scan_readout_block* rb;
  Access_rect_node* region;
  uint8_t* buffer;
  // Start of the next program, counted in units and not in bytes.
  int32_t next = 0;
  int32_t* starts;
  Scan_program_entry* entries;
  const double* op_times;
  double* times;
  int32_t unit;
  bool failed = false;

  // Builds one program, downloads it behind the previous one and fills its rows.
  void make(int32_t index) {
    // The settings in rb, the region and the skip mode must already be those of this program,
    // because the writer is handed nothing but the object.
    if (failed) return;
    int32_t count = 0;
    const int16_t ok = Write_scan_control_code(o, nullptr, &count, buffer, kScanMemoryBytes);
    // Widened before multiplying, so that a large offset cannot wrap and slip past the size check.
    const int64_t address = static_cast<int64_t>(next) * unit;
    // A program that overran its buffer or does not fit behind the previous
    // ones is not downloaded: the set does not stand.
    if (ok == 0 || address + count > kScanMemoryBytes || !slot_installed(o, kDownload_scan_program)) {
      failed = true;
      return;
    }
    call_slot<int32_t>(o, kDownload_scan_program, static_cast<const uint8_t*>(buffer), count,
                       static_cast<const int32_t*>(nullptr), static_cast<int32_t>(address));
    entries[index] = {1, 1, o->image_width, o->image_height};
    starts[index] = next;
    // Rounds up to a start beyond the program's end. With a unit of 256, 1000 bytes advance by 4
    // units, and an exact 1024 advance by 5.
    next += count / unit + 1;
    if (op_times != nullptr && times != nullptr) {
      double first = 0, total = 0;
      Compute_scan_time(o->controller_type, rb->loop_depth, op_times, count, buffer, &first, &total);
      o->readout_time = total;
      rb->first_vseol_time = first;
      times[index] = total;
    }
  }
  void sized(int32_t index, int32_t xp, int32_t yp, int32_t xg, int32_t yg) {
    rb->x_placement = static_cast<uint8_t>(xp);
    rb->y_placement = static_cast<uint8_t>(yp);
    int32_t xs, xe, ys, ye, lines, pixels;
    Compute_scan_pattern_sizes(o, xg, yg, &xs, &xe, &ys, &ye, &lines, &pixels);
    region->x_start = xs;
    region->x_end = xe;
    region->y_start = ys;
    region->y_end = ye;
    region->group_x = xg;
    region->group_y = yg;
    make(index);
  }
  void copy(int32_t from, std::initializer_list<int32_t> to) {
    if (failed) return;
    Copy_scan_program_entries(from, static_cast<int32_t>(to.size()), to.begin(), starts, entries, times);
  }
  // One 3 x 3 grid of placements from index base.
  void grid(int32_t base, int32_t xg, int32_t yg, bool need_y, bool need_x) {
    sized(base + 4, 2, 2, xg, yg);
    if (need_y) {
      sized(base + 3, 2, 1, xg, yg);
      sized(base + 5, 2, 3, xg, yg);
    } else {
      copy(base + 4, {base + 3, base + 5});
    }
    if (need_x) {
      sized(base + 1, 1, 2, xg, yg);
      if (need_y) {
        sized(base + 0, 1, 1, xg, yg);
        sized(base + 2, 1, 3, xg, yg);
      } else {
        copy(base + 1, {base + 0, base + 2});
      }
      sized(base + 7, 3, 2, xg, yg);
      if (need_y) {
        sized(base + 6, 3, 1, xg, yg);
        sized(base + 8, 3, 3, xg, yg);
      } else {
        copy(base + 7, {base + 6, base + 8});
      }
    } else {
      copy(base + 4, {base + 1, base + 7});
      // These copies read base + 3 and base + 5, which the need_y step above has filled in either
      // case.
      copy(base + 3, {base + 0, base + 6});
      copy(base + 5, {base + 2, base + 8});
    }
  }
};

}  // namespace

int32_t Build_scan_programs(Controller_object* o, int32_t* starts, Scan_program_entry* entries,
                            const double* op_times, double* readout_times, uint16_t unit, int32_t split_flag) {
  // A unit of 0 is refused because make divides by it.
  if (o == nullptr || starts == nullptr || entries == nullptr || unit == 0) return 0;
  Scan_readout_block* rb = Readout_block(o);
  // The whole block is saved because the build overwrites many of its settings; it is put back on
  // success and on failure alike.
  const Scan_readout_block saved = *rb;
  const uint8_t saved_kind = Scan_program_kind(o);
  void* const saved_regions = o->regions_by_x;

  int32_t mode, need_y, need_x;
  Select_scan_programs(o, &mode, &need_y, &need_x);
  auto* buffer = static_cast<uint8_t*>(Alloc_memory(kScanMemoryBytes));
  auto* region = static_cast<Access_rect_node*>(Alloc_memory(sizeof(Access_rect_node)));
  int32_t result = 0;
  if (buffer != nullptr && region != nullptr) {
    o->regions_by_x = region;
    rb->loop_depth = 2;
    rb->loop_preference = 2;
    rb->custom_skip_factor = rb->custom_skip_ratio = 0;
    rb->option1 = rb->option2 = rb->option4 = rb->option8 = 0;
    rb->group_start_option = 0;
    rb->listing_format = 2;
    Set_scan_program_kind(o, 1);
    rb->interrupt_option = 0;
    rb->dual_readout = 1;
    rb->regions_flag = 1;
    rb->split_mode = 0;
    rb->minimum_length = 0;
    if (rb->sensor_x_length <= 1600 && rb->sensor_y_length <= 1600) {
      if (split_flag != 0) {
        rb->option8 = 1;
      } else {
        rb->split_mode = 2;
        int32_t sizes[4];
        for (int i = 0; i < 4; ++i) sizes[i] = (Get_chip_class_size(o, i + 1) + 1) / 2;
        rb->chip_class = 3;
        for (int i = 0; i < 4; ++i) rb->custom_sizes[i] = sizes[i];
      }
    }
    if (o->controller_type != 5 && g_split_mode_writer != nullptr) g_split_mode_writer(o, rb->split_mode);
    Set_builder b{o, rb, region, buffer, 0, starts, entries, op_times, readout_times, unit};
    rb->skip_mode = 1;
    b.grid(0, 1, 1, need_y != 0, need_x != 0);
    // Mode 2 reuses the first grid for the other two: program 4 also stands at 13 and 22.
    if (mode == 2)
      for (int32_t i = 0; i < 9; ++i) b.copy(i, {i + 9, i + 18});
    if (mode == 3) {
      rb->skip_mode = 1;
      b.grid(9, 2, 2, need_y != 0, need_x != 0);
      rb->skip_mode = 2;
      b.grid(18, 1, 1, need_y != 0, need_x != 0);
    }
    // Programs 27 to 29 are centred: 27 groups both axes by g, 28 skips by g instead, and 29
    // groups the y axis alone.
    const int32_t g = mode == 3 ? 4 : 2;
    rb->skip_mode = 1;
    b.sized(27, 2, 2, g, g);
    rb->skip_mode = static_cast<uint8_t>(g);
    b.sized(28, 2, 2, 1, 1);
    rb->skip_mode = 1;
    b.sized(29, 2, 2, 1, g);
    // Full frame.
    rb->dual_readout = 0;
    rb->skip_mode = 1;
    rb->regions_flag = 0;
    // Calls make directly, since the full frame needs no placement or window; the region node
    // still holds the values of program 29.
    b.make(30);
    result = b.failed ? 0 : 1;
  }
  if (buffer != nullptr) Free_memory(buffer);
  if (region != nullptr) Free_memory(region);
  // Carried over the restore, so the time computed during the build survives it.
  const double first = rb->first_vseol_time;
  *rb = saved;
  rb->first_vseol_time = first;
  Set_scan_program_kind(o, saved_kind);
  o->regions_by_x = saved_regions;
  return result;
}

// After a failed build the set may still hold the programs made before the failure, so built
// decides whether it can be used.
int32_t Build_scan_program_set(Controller_object* o, Scan_program_set* set, const double* op_times, uint16_t unit,
                               int32_t split_flag) {
  if (set == nullptr) return 0;
  std::memset(set, 0, sizeof *set);
  set->built = Build_scan_programs(o, set->start, set->entries, op_times, set->times, unit, split_flag);
  return set->built;
}

// The scan-control-code writer of the older controllers.
#include "scan/writer.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/controller_object.h"
#include "core/generic.h"
#include "platform/os.h"
#include "scan/readout_block.h"
#include "scan/segments.h"
#include "scan_text.h"

namespace {

// ---- The logging library ----------------------------------------------------------------
using Set_log_conditions_fn = void (*)(int32_t condition, int16_t* answer);
using Open_log_file_fn = int16_t (*)(const char* name);
using Close_log_file_fn = void (*)();

uint16_t g_listing_counter = 0;
const int g_anchor = 0;

struct Scrivel {
  void* library = nullptr;
  Set_log_conditions_fn set_conditions = nullptr;
  Open_log_file_fn open_file = nullptr;
  Close_log_file_fn close_file = nullptr;
  Scan_listing_fn rec = nullptr;
  bool open = false;

  Scrivel() { library = os::load_library_beside(&g_anchor, "Scrivel"); }
  ~Scrivel() {
    if (open && close_file != nullptr) close_file();
    if (library != nullptr) os::free_library(library);
  }
  int16_t ask(int32_t condition) {
    int16_t answer = 0;
    set_conditions(condition, &answer);
    return answer;
  }
};

// ---- Writer state ------------------------------------------------------------------------
struct Writer {
  Controller_object* o;
  Scan_readout_block* rb;
  const Scan_code_request* req;
  Scan_op_node* last;
  uint32_t opt;
  int32_t kind;
  Scan_split_settings split;
  int32_t L;  // line length
  uint8_t expo_op;
  int32_t lines = 0, pixels = 0;

  void a(int32_t value, uint8_t op, uint8_t flags) { Append_scan_op(&last, value, op, flags); }
  void op(uint8_t code, uint8_t flags = 0) { a(kScanPlain, code, flags); }
  void set(uint32_t bits, bool on) { Set_scan_flag_bits(&opt, bits, on ? 1 : 0); }
  bool has(uint32_t bits) const { return (opt & bits) != 0; }
  void skip_block(int32_t n, uint8_t line_op) {
    Emit_line_skip_block(&last, &split, n, line_op, L, req, &opt);
  }
  void line_program(int32_t count, int32_t line_group, uint8_t line_op, int32_t lead, int32_t px, int32_t trail,
                    int32_t px_group, int32_t dummies) {
    Emit_line_program(&last, split.loop_depth, split.loop_preference, count, line_group, line_op, lead, px, trail,
                      px_group, dummies, &opt, req);
  }
};

int32_t Group_of(int32_t g) { return g < 1 ? 1 : g; }

// ---- Clean programs -----------------------------------------------------------------------
void Build_clean_scan_code(Writer& w) {
  const int32_t mode = w.o->sensorMode;
  if (w.kind == 2 || w.kind == 3)
    w.op(kPxDummy);
  else
    w.op(kPxEOFrame, kScanFlagsVram);
  if (w.kind == 3) w.op(kPxClean);
  if (w.kind == 2) {
    w.set(kScanOptHwLoops, true);
    const int32_t lines = std::max(w.rb->clean_line_count, 0);
    const int32_t saved_l = w.L;
    if (w.rb->clean_y_length >= 0) w.L = w.rb->clean_y_length;
    if (mode == 2) {
      w.skip_block(lines, kPxVSEOL);
    } else if (mode == 4) {
      w.op(kPxVSEOL);
      w.skip_block(lines, kPxEOL);
    } else {
      w.skip_block(lines, kPxEOL);
    }
    w.L = saved_l;
  }
  const uint8_t flags = w.rb->dual_readout != 0 ? kScanFlagsVram : 0;
  w.op(kPxEOFrame, flags);
  w.op(kPxEOFrame, flags);
}

// ---- Band readout --------------------------------------------------------------------------
// One band: its line shifts and every span of the line, repeated over the
// band's binned lines. Returns the binned pixels of a line; *n the lines.
int32_t Emit_superroi_band(Writer& w, const Superroi_node* band, int32_t* n_out) {
  const int32_t group = Group_of(band->group);
  const int32_t n = (band->end - band->start + 1) / group;
  *n_out = n;
  if (n < 1) return 0;
  uint8_t end_op = kScanEndSoftware;
  if (n >= 2) {
    w.set(kScanOptHwLoops, w.split.loop_depth > 1 || w.split.loop_preference != 1);
    Open_scan_loop(&w.last, n, &end_op, w.opt);
  }
  w.set(kScanOptHwLoops, end_op == kScanEndSoftware || n < 2 || w.split.loop_depth > 1);
  Emit_repeated_op(&w.last, kPxEOL, group, 0, w.opt);
  Emit_line_delay(&w.last, w.opt, w.req);
  const Superroi_node* span = band->spans;
  Emit_pixel_run(&w.last, kPxSkip, 0, 1, w.rb->y_pre_count + span->start - 1, 0, w.opt);
  int32_t pixels = 0;
  for (; span != nullptr; span = span->spans) {
    const int32_t g = Group_of(span->group);
    const int32_t len = span->end - span->start + 1;
    const int32_t binned = len / g;
    pixels += binned;
    Emit_pixel_run(&w.last, kPxNormal, 0, g, binned, w.rb->conversion_dummies, w.opt);
    // Pixels left over from a last incomplete group are skipped with the gap.
    const int32_t rest = len - binned * g;
    if (span->spans != nullptr)
      Emit_pixel_run(&w.last, kPxSkip, 0, 1, rest + span->spans->start - span->end - 1, 0, w.opt);
    else if (!w.has(kScanOptNoTrailingSkip))
      Emit_pixel_run(&w.last, kPxSkip, 0, 1, rest + w.rb->sensor_y_length + w.rb->y_post_count - span->end, 0,
                     w.opt);
  }
  if (n >= 2) w.a(kScanRepeatEnd, end_op, kScanFlagsRepeat);
  return pixels;
}

void Build_band_readout(Writer& w, const Superroi_node* first) {
  int32_t b0 = w.rb->x_pre_count + first->start - 1;
  if (b0 == 0) {
    if (!w.req || (!w.req->no_flush && !w.req->no_region_flush)) {
      w.set(kScanOptHwLoops, true);
      Emit_pixel_run(&w.last, kPxSkip, 0, 1, w.L, 0, w.opt);
    }
  } else if (w.req && w.req->pre_region_segment) {
    w.line_program(1, 1, kPxEOL, w.L, 0, 0, 1, 0);
    b0 -= 1;
  }
  w.skip_block(b0, kPxEOL);
  for (const Superroi_node* band = first; band != nullptr; band = band->next_band) {
    int32_t n = 0;
    const int32_t px = Emit_superroi_band(w, band, &n);
    w.pixels = std::max(w.pixels, px);
    w.lines += n;
    const int32_t rest = (band->end - band->start + 1) - n * Group_of(band->group);
    if (band->next_band != nullptr) {
      w.skip_block(rest + band->next_band->start - band->end - 1, kPxEOL);
    } else if (!w.has(kScanOptNoTrailingRows)) {
      w.skip_block(rest + w.rb->sensor_x_length + w.rb->x_post_count - band->end, kPxEOL);
    }
  }
}

// ---- Split readout ---------------------------------------------------------------------------
// The dual readout reads the serial register from both ends at once: the
// low half of a line from its first pixel up, the high half from its last
// pixel down, both on the same clocks. So one line program reads a window
// in each half, at the same distance from the line's ends; the frame line
// holds both (twice the window). With the line halves (option 8) the
// parallel register is split the same way: each line shift moves a line
// out of each half, and the window is read in both line halves too.
// A half that is one longer (odd length) takes its extra clock or line
// first, alone (PxDummy or PxEOL with the VRAM flag).

// The window on one axis fitted to a size: shrunk from the end, then from
// the start, until its binned count x ratio / factor fits, then centred on
// whole factor groups. Returns the binned count of the fitted window.
int32_t Fit_split_window(int32_t size, int32_t* start, int32_t* end, int32_t group, int32_t factor, int32_t ratio,
                         bool axis_option) {
  group = Group_of(group);
  if (factor >= 2 && (axis_option || group == 1)) {
    bool from_end = true;
    while (*end > *start && ratio * ((*end - *start + 1) / group) / factor > size) {
      if (from_end)
        --*end;
      else
        ++*start;
      from_end = !from_end;
    }
    const int32_t len = *end - *start + 1;
    const int32_t r = len % (factor * group);
    *start += r / 2;
    *end -= r - r / 2;
    return ratio * ((*end - *start + 1) / group) / factor;
  }
  return (*end - *start + 1) / group;
}

// One axis of the split readout. The window is made of skip blocks: each
// block is `factor` groups of `group` clocks (pixels or lines), of which
// the first `ratio` are read and the others skipped.
struct Split_axis {
  int32_t total = 0;   // clocks of the whole register on this axis
  bool halved = false; // read from both ends
  int32_t fill = 0;    // 1: the low half is one longer and takes its extra clock first
  int32_t span = 0;    // common clocks of the window's half (or of the whole register)
  int32_t group = 1, factor = 1, ratio = 1;
  int32_t blocks = 0;
  int32_t lead = 0, trail = 0;  // clocks before and after the window (in each half)
  int32_t window() const { return blocks * factor * group; }
  int32_t read() const { return blocks * ratio; }  // binned values per half
};

// The skip factor applies where the window is fitted by it: a factor of 2
// or more with the axis option, or on an unbinned axis.
Split_axis Split_axis_of(int32_t total, bool halved, int32_t start, int32_t end, int32_t group, int32_t factor,
                         int32_t ratio, bool axis_option) {
  Split_axis a;
  a.total = std::max(total, 0);
  a.halved = halved;
  a.group = Group_of(group);
  if (factor >= 2 && (axis_option || a.group == 1)) {
    a.factor = factor;
    a.ratio = std::clamp(ratio, 1, factor);
  }
  a.fill = halved ? a.total % 2 : 0;
  a.span = halved ? a.total / 2 : a.total;
  a.blocks = std::max(end - start + 1, 0) / (a.factor * a.group);
  // A window longer than its half is cut to whole blocks that fit.
  a.blocks = std::min(a.blocks, a.span / (a.factor * a.group));
  return a;
}

// The skips before and after the window on each axis and in each half:
// placement 1 puts the window at the low side (the register's outer ends),
// 3 at the high side (against the split, so that the two halves' windows
// make one centred window), 2 splits the rest in halves (the larger half
// first). An axis that is not halved keeps the window where it lies.
// Returns the first-group mode: 1 when the lines are not halved, else 2 +
// the lines before the window in each line half.
int32_t Compute_split_offsets(Split_axis* x, Split_axis* y, int32_t x_placement, int32_t y_placement,
                              int32_t x_before) {
  auto place = [](Split_axis* a, int32_t placement) {
    const int32_t rest = std::max(a->span - a->window(), 0);
    a->lead = placement == 1 ? 0 : placement == 3 ? rest : rest - rest / 2;
    a->trail = rest - a->lead;
  };
  place(y, y_placement);
  if (!x->halved) {
    x->lead = std::clamp(x_before, 0, x->span);
    x->trail = std::max(x->span - x->lead - x->window(), 0);
    return 1;
  }
  place(x, x_placement);
  return 2 + x->lead;
}

struct Split_plan {
  Split_axis x, y;
  int32_t mode = 1;  // first-group mode
  int32_t s2 = 0, s3 = 0;
};

// A line of the window: the low half's extra clock, the skips before the
// window, its blocks, the skips after it.
void Emit_split_line_pixels(Writer& w, const Split_axis& y) {
  if (y.fill != 0) w.op(kPxDummy, kScanFlagsVram);
  Emit_pixel_run(&w.last, kPxSkip, 0, 1, y.lead, 0, w.opt);
  if (y.factor == 1) {
    Emit_pixel_run(&w.last, kPxNormal, 0, y.group, y.blocks, w.rb->conversion_dummies, w.opt);
  } else if (y.blocks > 0) {
    uint8_t end_op = kScanEndSoftware;
    if (y.blocks >= 2) Open_scan_loop(&w.last, y.blocks, &end_op, w.opt);
    Emit_pixel_run(&w.last, kPxNormal, 0, y.group, y.ratio, w.rb->conversion_dummies, w.opt);
    Emit_pixel_run(&w.last, kPxSkip, 0, 1, (y.factor - y.ratio) * y.group, 0, w.opt);
    if (y.blocks >= 2) w.a(kScanRepeatEnd, end_op, kScanFlagsRepeat);
  }
  if (!w.has(kScanOptNoTrailingSkip)) Emit_pixel_run(&w.last, kPxSkip, 0, 1, y.trail, 0, w.opt);
}

// Shifts `n` lines into the serial register and flushes them: a skip of
// `s3` clocks (the class's half line) with the VRAM flag, then the rest of
// the half line.
void Emit_split_skipped(Writer& w, int32_t n, uint8_t last_flags, int32_t s3) {
  if (n <= 0) return;
  Emit_skipped_line(&w.last, w.split.loop_depth, w.split.loop_preference, 1, n, last_flags, w.L, s3, &w.opt);
}

// The skipped lines of both halves in repeat groups, the first group at
// most half the lines.
void Emit_split_skip_block(Writer& w, int32_t lines) {
  if (lines <= 0) return;
  Scan_split_settings s = w.split;
  s.group_size = std::max(1, std::min(s.group_size, lines / 2));
  Emit_line_skip_block(&w.last, &s, lines, kPxEOL, w.L, w.req, &w.opt);
}

// Lines before (or after) the window. With the lines whole (mode 1) they go
// in pairs, each pair shifted together and flushed, after one or two lines
// with the size-3 skip. With the line halves the halves' lines go in two
// pads (the larger first), as a skip block when there are more than two.
void Emit_split_outer_lines(Writer& w, const Split_plan& p, int32_t n, uint8_t flags) {
  if (p.mode == 1) {
    if (n <= 0) return;
    int32_t u = n / 2, v = 1;
    if (n % 2 == 0 && u > 0) {
      v = 2;
      u -= 1;
    }
    Emit_split_skipped(w, v, flags, p.s3);
    if (u > 0) w.line_program(u, 2, kPxEOL, w.L, 0, 0, 1, 0);
    return;
  }
  if (n > 2) {
    Emit_split_skip_block(w, n);
  } else {
    Emit_split_skipped(w, n - n / 2, flags, p.s3);
    Emit_split_skipped(w, n / 2, flags, p.s3);
  }
}

void Emit_split_leading_lines(Writer& w, const Split_plan& p) {
  if (p.mode >= 2) {
    // The line halves: the head settles on idle clocks, then the halves go
    // on before the first line shift, the longer half taking its extra line.
    const int32_t s3 = std::max(p.s3, 0), s2 = std::max(p.s2, 0);
    w.set(kScanOptHwLoops, true);
    Emit_pixel_run(&w.last, kPxDummy, kScanFlagsVram, 1, s3, 0, w.opt);
    w.op(kPxVFTgl, kScanFlagsVram);
    Emit_pixel_run(&w.last, kPxDummy, kScanFlagsVram, 1, s2, 0, w.opt);
    w.op(kPxVFTgl, kScanFlagsVram);
    w.op(kPxVFTgl, kScanFlagsVram);
    w.op(kPxRepTgl);
    if (p.x.fill != 0) {
      w.op(kPxEOL, kScanFlagsVram);
      Emit_pixel_run(&w.last, kPxSkip, 0, 1, w.L, 0, w.opt);
    }
  }
  Emit_split_outer_lines(w, p, p.x.lead, 0);
}

// The window's lines: each block of line groups reads `ratio` groups (the
// group's line shifts, the line delay, the line's pixels) and shifts and
// flushes the others.
void Emit_split_window_lines(Writer& w, const Split_plan& p) {
  const Split_axis& x = p.x;
  if (x.blocks <= 0) return;
  uint8_t end_op = kScanEndSoftware;
  if (x.blocks >= 2) {
    w.set(kScanOptHwLoops, w.split.loop_depth > 1 || w.split.loop_preference != 1);
    Open_scan_loop(&w.last, x.blocks, &end_op, w.opt);
  }
  const bool inner_hw = end_op == kScanEndSoftware || x.blocks < 2 || w.split.loop_depth > 1;
  uint8_t read_end = kScanEndSoftware;
  if (x.ratio >= 2) {
    w.set(kScanOptHwLoops, inner_hw);
    Open_scan_loop(&w.last, x.ratio, &read_end, w.opt);
  }
  w.set(kScanOptHwLoops, inner_hw);
  Emit_repeated_op(&w.last, kPxEOL, x.group, 0, w.opt);
  Emit_line_delay(&w.last, w.opt, w.req);
  Emit_split_line_pixels(w, p.y);
  if (x.ratio >= 2) w.a(kScanRepeatEnd, read_end, kScanFlagsRepeat);
  const int32_t skipped = (x.factor - x.ratio) * x.group;
  if (skipped > 0) {
    w.set(kScanOptHwLoops, inner_hw);
    Emit_repeated_op(&w.last, kPxEOL, skipped, 0, w.opt);
    Emit_pixel_run(&w.last, kPxSkip, 0, 1, w.L, 0, w.opt);
  }
  if (x.blocks >= 2) w.a(kScanRepeatEnd, end_op, kScanFlagsRepeat);
}

void Emit_split_trailing_lines(Writer& w, const Split_plan& p) {
  if (!w.has(kScanOptNoTrailingRows)) Emit_split_outer_lines(w, p, p.x.trail, kScanFlagsVram);
  if (p.mode >= 2) {
    // The line halves go off again.
    w.op(kPxRepTgl);
    w.op(kPxDummy, kScanFlagsVram);
    w.op(kPxVFTgl, kScanFlagsVram);
    w.op(kPxDummy, kScanFlagsVram);
  }
}

void Build_split_readout(Writer& w, const Superroi_node* band) {
  const Superroi_node* span = band->spans;
  int32_t factor, ratio;
  Scan_skip_factors(w.o, &factor, &ratio);
  int32_t s1 = Get_chip_class_size(w.o, 1);
  const int32_t s2 = Get_chip_class_size(w.o, 2);
  s1 -= 2;
  if (w.has(kScanOptSplit)) {
    s1 -= 2;
    w.set(kScanOptEvenSize2, s2 % 2 == 0);
  }
  int32_t xs = band->start, xe = band->end, ys = span->start, ye = span->end;
  const int32_t lines = Fit_split_window(s1, &xs, &xe, band->group, factor, ratio, w.has(kScanOptSplitX));
  const int32_t pixels = Fit_split_window(s2, &ys, &ye, span->group, factor, ratio, w.has(kScanOptSplitY));
  const int32_t all_lines = w.rb->x_pre_count + w.rb->sensor_x_length + w.rb->x_post_count;
  Split_plan p;
  p.s2 = s2;
  p.s3 = Get_chip_class_size(w.o, 3);
  p.y = Split_axis_of(w.L, true, ys, ye, span->group, factor, ratio, w.has(kScanOptSplitY));
  // The line halves need a window that fits in half the class and in half
  // the sensor's lines.
  if (w.has(kScanOptSplit)) {
    const Split_axis halves = Split_axis_of(all_lines, true, xs, xe, band->group, factor, ratio,
                                            w.has(kScanOptSplitX));
    if (s1 / 2 < lines || s2 / 2 < pixels || halves.blocks * halves.ratio < lines) {
      w.set(kScanOptSplit, false);
      s1 += 2;
    }
  }
  p.x = Split_axis_of(all_lines, w.has(kScanOptSplit), xs, xe, band->group, factor, ratio, w.has(kScanOptSplitX));
  const int32_t before = w.rb->x_pre_count + xs - 1;
  p.mode = Compute_split_offsets(&p.x, &p.y, w.rb->x_placement, w.rb->y_placement, before);
  // Both ends of the serial register move on each clock: half a line
  // (the longer half) empties it.
  const int32_t line_length = w.L;
  w.L = (w.L + 1) / 2;
  // The lines before the window: the pre-region segment, or the flush line
  // when none precede it.
  if (p.mode == 1 && p.x.lead > 0 && w.req && w.req->pre_region_segment) {
    w.line_program(1, 1, kPxEOL, w.L, 0, 0, 1, 0);
    p.x.lead -= 1;
  } else if (p.x.lead == 0 && !(w.req && w.req->no_flush)) {
    w.set(kScanOptHwLoops, true);
    Emit_pixel_run(&w.last, kPxSkip, 0, 1, w.L, 0, w.opt);
  }
  Emit_split_leading_lines(w, p);
  Emit_split_window_lines(w, p);
  Emit_split_trailing_lines(w, p);
  w.L = line_length;
  w.lines = p.x.read() * (p.x.halved ? 2 : 1);
  w.pixels = 2 * p.y.read();
}

// ---- Kind 4: band readout with hardware line loops --------------------------------------------
void Build_scan_code_kind_4(Writer& w, const Superroi_node* first) {
  const int32_t L = w.L;
  const bool hw = w.split.loop_depth >= 2;
  auto band_lines = [](const Superroi_node* b) { return b->end - b->start + 1; };
  // Whole lines of skips, kept within what one count run can hold.
  auto line_skips = [L](int64_t lines) {
    return static_cast<int32_t>(std::clamp<int64_t>(lines * L, 0, 0x7FFFFFF0));
  };
  int32_t lead = line_skips(w.rb->x_pre_count + first->start - 1) + 10;
  bool start_replaces_skip = hw && band_lines(first) > 1;
  if (start_replaces_skip) lead -= 1;
  Emit_split_count_run(&w.last, kPxSkip, 0, lead);
  int32_t max_pixels = 0, sum_lines = 0;
  for (const Superroi_node* b = first; b != nullptr; b = b->next_band) {
    const int32_t n = band_lines(b);
    sum_lines += n;
    const bool loop_hw = n > 1 && hw;
    if (n > 1) {
      if (!hw)
        w.a(n, kScanEndSoftware, kScanFlagsRepeat);
      else if (start_replaces_skip)
        w.a(n, static_cast<uint8_t>(kPxSkip | kScanLoopStart), 0);
      else
        w.a(n, 0x44, 0);  // no skip before it to take over: a dummy marks the loop
    }
    const Superroi_node* span = b->spans;
    Emit_split_count_run(&w.last, kPxSkip, 0, w.rb->y_pre_count + span->start - 1);
    int32_t total = 0;
    for (; span != nullptr; span = span->spans) {
      const int32_t len = span->end - span->start + 1;
      total += len;
      const int32_t trail = span->spans != nullptr ? span->spans->start - span->end - 1
                                                   : w.rb->sensor_y_length + w.rb->y_post_count - span->end;
      const bool last_span = span->spans == nullptr;
      if (loop_hw && last_span) {
        // The line's last operation closes the loop.
        if (trail > 0) {
          Emit_split_count_run(&w.last, kPxNormal, 0, len);
          Emit_split_count_run(&w.last, kPxSkip, 0, trail - 1);
          w.op(kPxSkip);
        } else {
          Emit_split_count_run(&w.last, kPxNormal, 0, len - 1);
          w.op(kPxNormal);
        }
        w.a(kScanRepeatEnd, 0x46, kScanFlagsRepeat);
      } else {
        Emit_split_count_run(&w.last, kPxNormal, 0, len);
        Emit_split_count_run(&w.last, kPxSkip, 0, trail);
      }
    }
    if (n > 1 && !hw) w.a(kScanRepeatEnd, kScanEndSoftware, kScanFlagsRepeat);
    max_pixels = std::max(max_pixels, total);
    const Superroi_node* nb = b->next_band;
    if (nb != nullptr) {
      int32_t gap = line_skips(nb->start - b->end - 1);
      start_replaces_skip = hw && band_lines(nb) > 1 && gap > 0;
      if (start_replaces_skip) gap -= 1;
      Emit_split_count_run(&w.last, kPxSkip, 0, gap);
    } else {
      Emit_split_count_run(&w.last, kPxSkip, 0,
                           line_skips(static_cast<int64_t>(w.rb->sensor_x_length) + w.rb->x_post_count - b->end));
    }
  }
  w.op(kPxEOFrame, kScanFlagsVram);
  w.lines = sum_lines;
  w.pixels = max_pixels;
}

// ---- Kinds 6 and 7: one window ----------------------------------------------------------------
void Build_scan_code_kinds_6_7(Writer& w, const Superroi_node* band) {
  const Kinds67_window_record none{};
  const Kinds67_window_record* r = w.rb->kinds67_window != nullptr ? w.rb->kinds67_window : &none;
  const Superroi_node* span = band->spans;
  Emit_vseol_run(&w.last, w.rb->kinds67_shift_count, w.opt);
  Scan_split_settings saved = w.split;
  w.split.group_count = r->group_count >= 1 ? r->group_count : 5;
  w.split.group_size = r->group_size >= 1 ? r->group_size : 2;
  w.split.chunk_size = r->chunk_size >= 1 ? r->chunk_size : 0;
  const int32_t saved_l = w.L;
  w.L = w.rb->kinds67_y_length + r->pixel_offset;
  w.skip_block((w.kind == 6 ? r->line_offset : 0) + band->start - 1, kPxEOL);
  const int32_t xg = Group_of(band->group), yg = Group_of(span->group);
  const int32_t lines = (band->end - band->start + 1) / xg;
  const int32_t pixels = (span->end - span->start + 1) / yg;
  const int32_t trail = (w.req && w.req->no_trailing_skip) ? 0 : w.rb->kinds67_y_length - span->end;
  w.line_program(lines, xg, kPxEOL, r->pixel_offset + span->start - 1, pixels, trail, yg,
                 w.rb->conversion_dummies);
  if (!(w.req && w.req->no_trailing_rows)) w.skip_block(w.rb->kinds67_x_length - band->end, kPxEOL);
  w.L = saved_l;
  w.split = saved;
  w.lines = lines;
  w.pixels = pixels;
}

// ---- Kind 102: window readout with a PxVSEOL lead -----------------------------------------------
void Build_scan_code_kind_102(Writer& w, const Superroi_node* band) {
  const Superroi_node* span = band->spans;
  const int32_t band_lines = band->end - band->start + 1;
  const int32_t before = w.req ? std::max(w.req->kind102_line_total - band_lines, 0) : 0;
  const int32_t xg = Group_of(band->group), yg = Group_of(span->group);
  const int32_t lines = band_lines / xg;
  const int32_t pixels = (span->end - span->start + 1) / yg;
  const int32_t lead = w.rb->y_pre_count + span->start - 1;
  if (!w.req || w.req->kind102_variant == 0) {
    w.set(kScanOptHwLoops, true);
    Emit_repeated_op(&w.last, kPxVSEOL, band_lines, 0, w.opt);
    w.skip_block(before, kPxEOL);
    w.set(kScanOptHwLoops, true);
    w.a(lines, 0x44, 0);
    Emit_repeated_op(&w.last, kPxEOL, xg, 0, w.opt);
    Emit_pixel_run(&w.last, kPxSkip, kScanFlagsVram, 1, lead, 0, w.opt);
    Emit_pixel_run(&w.last, kPxNormal, 0, yg, pixels, w.rb->conversion_dummies, w.opt);
    w.a(kScanRepeatEnd, 0x46, kScanFlagsRepeat);
  } else {
    Emit_repeated_op(&w.last, kPxVSEOL, band_lines, 0, w.opt);
    Emit_repeated_op(&w.last, kPxEOL, before, 0, w.opt);
    Emit_pixel_run(&w.last, kPxSkip, kScanFlagsVram, 1, lead, 0, w.opt);
    w.a(lines, kScanEndSoftware, kScanFlagsRepeat);
    Emit_repeated_op(&w.last, kPxEOL, xg, 0, w.opt);
    Emit_grouped_pixels(&w.last, pixels, yg);
    w.a(kScanRepeatEnd, kScanEndSoftware, kScanFlagsRepeat);
    w.a(10, kScanEndSoftware, kScanFlagsRepeat);
    w.op(kPxDummy);
    w.a(kScanRepeatEnd, kScanEndSoftware, kScanFlagsRepeat);
  }
  w.lines = lines;
  w.pixels = pixels;
}

// ---- Four-port readout (kinds 103, 104) ----------------------------------------------------------
void Build_scan_code_four_port(Writer& w, const Superroi_node* band, int32_t selector) {
  const int32_t type = selector >= 1 && selector <= 4 ? selector : 0;
  const int32_t quad_line = (w.L + 3) / 4;
  const int32_t total_lines = w.rb->x_pre_count + w.rb->sensor_x_length + w.rb->x_post_count;
  if (band == nullptr) {
    Emit_four_port_skip_block(&w.last, &w.split, total_lines, type, quad_line);
    return;
  }
  const Superroi_node* span = band->spans;
  const int32_t xg = Group_of(band->group), yg = Group_of(span->group);
  const int32_t lines = (band->end - band->start + 1) / xg;
  const int32_t quads = (span->end - span->start + 1) / 4;
  const int32_t lead = (w.rb->y_pre_count + span->start - 1) / 4;
  const int32_t tail = std::max(quad_line - lead - quads, 0);
  const int32_t before = w.rb->x_pre_count + band->start - 1;
  Emit_four_port_skip_block(&w.last, &w.split, before, type, quad_line);
  if (lines >= 2) w.a(lines, kScanEndSoftware, kScanFlagsRepeat);
  Emit_four_port_lines(&w.last, type, xg);
  Emit_four_port_window(&w.last, type, lead, quads, tail, yg);
  if (lines >= 2) w.a(kScanRepeatEnd, kScanEndSoftware, kScanFlagsRepeat);
  Emit_four_port_skip_block(&w.last, &w.split, total_lines - before - lines * xg, type, quad_line);
  w.lines = lines;
  w.pixels = selector == -1 ? 4 * quads : quads;
}

// Leading dummies, in runs of at most one loop count.
void Emit_leading_dummies(Writer& w, int32_t n) {
  if (n >= 0xFFFF) {
    const int32_t k = n / 0xFFFF;
    if (k >= 2) w.a(k, 0x44, kScanFlagsRepeat);
    Emit_pixel_run(&w.last, kPxDummy, 0, 1, 0xFFFF, 0, w.opt);
    if (k >= 2) w.a(kScanRepeatEnd, 0x46, kScanFlagsRepeat);
  }
  Emit_pixel_run(&w.last, kPxDummy, 0, 1, n % 0xFFFF, 0, w.opt);
}

}  // namespace

void Reset_scan_listing_counter() { g_listing_counter = 0; }

int32_t Get_chip_class_size(Controller_object* o, int32_t size_number) {
  if (size_number < 1 || size_number > 4) return 0;
  const Scan_readout_block* rb = Readout_block(o);
  switch (rb->chip_class) {
    case 2: return size_number == 1 ? 576 : size_number == 2 ? 741 : 287;
    case 3: return rb->custom_sizes[size_number - 1] & 0xFFFF;
    case 4:
    case 5: return size_number == 1 ? 482 : size_number == 2 ? 640 : 244;
    default: return size_number == 1 ? 486 : size_number == 2 ? 756 : 301;
  }
}

int32_t Get_half_chip_split(Controller_object* o, int32_t column, int32_t row) {
  return row <= (Get_chip_class_size(o, 1) - 4) / 2 && column <= Get_chip_class_size(o, 2) / 2 ? 1 : 0;
}

void Scan_skip_factors(Controller_object* o, int32_t* factor, int32_t* ratio) {
  const Scan_readout_block* rb = Readout_block(o);
  *factor = 1;
  *ratio = 1;
  if (rb->skip_mode >= 2 && rb->skip_mode <= 6) {
    *factor = rb->skip_mode;
  } else if (rb->skip_mode == 7 && rb->custom_skip_factor >= 1 && rb->custom_skip_ratio >= 1 &&
             rb->custom_skip_ratio < rb->custom_skip_factor) {
    *factor = rb->custom_skip_factor;
    *ratio = rb->custom_skip_ratio;
  }
}

int16_t Write_scan_control_code(Controller_object* o, Scan_code_request* request, int32_t* count, uint8_t* buffer,
                                int32_t buffer_size) {
  int32_t total = 0;
  if (count != nullptr) *count = 0;
  if (o == nullptr) return 0;
  int16_t result = 1;
  int32_t limit = request != nullptr ? request->size : kScanDefaultLimit;
  if (buffer != nullptr) limit = std::min(limit, std::max(buffer_size, 0));
  limit = std::max(limit, 0);

  const uint32_t dropped_before = Scan_op_nodes_dropped();
  Scan_op_node* sentinel = New_scan_op_list();
  if (sentinel == nullptr) {
    if (request != nullptr) request->status = kScanStatusSuperroi;
    return 0;
  }
  Scan_readout_block* rb = Readout_block(o);
  Writer w{};
  w.o = o;
  w.rb = rb;
  w.req = request;
  w.last = sentinel;
  w.kind = Scan_program_kind(o);
  w.expo_op = o->controller_type == 18 ? kPxScanExpo18 : kPxScanExpo;
  Scrivel log;

  // The option word.
  if (rb->option1) w.opt |= kScanOptSplitX;
  if (rb->option2) w.opt |= kScanOptSplitY;
  if (rb->option4) w.opt |= kScanOptShutterToggles;
  if (rb->option8) w.opt |= kScanOptSplit;
  if (rb->group_start_option) w.opt |= kScanOptGroupStart;
  if (request != nullptr) {
    if (request->no_trailing_skip) w.opt |= kScanOptNoTrailingSkip;
    if (request->no_trailing_rows) w.opt |= kScanOptNoTrailingRows;
    if (request->software_pixel_loops) w.opt |= kScanOptSoftwarePixels;
    if (request->separate_loop_ops) w.opt |= kScanOptSeparateLoops;
  }
  const int16_t depth = static_cast<int16_t>(rb->loop_depth & 0xFFFF);
  w.split.loop_depth = depth;
  w.split.loop_preference = rb->loop_preference;
  w.split.group_count = rb->repeat_group_count >= 1 ? rb->repeat_group_count : 5;
  w.split.group_size = rb->repeat_group_size >= 1 ? rb->repeat_group_size : 2;
  w.split.chunk_size = rb->chunk_size >= 1 ? rb->chunk_size : 0;
  uint8_t format = rb->listing_format;
  w.L = rb->y_pre_count + rb->sensor_y_length + rb->y_post_count;

  bool readout = false;
  Superroi_node* sroi = nullptr;
  if (w.kind == 2 || w.kind == 3 || w.kind == 5) {
    Build_clean_scan_code(w);
  } else if (w.kind == 104) {
    Build_scan_code_four_port(w, nullptr, -1);
  } else {
    int32_t bands = 0;
    if (Build_superroi(o, &sroi, &bands) == 0) {
      result = 0;
      if (request != nullptr) request->status = kScanStatusSuperroi;
    } else {
      readout = true;
      w.set(kScanOptHwLoops, true);
      Emit_leading_dummies(w, rb->leading_dummies);
      if (request != nullptr && request->two_cleans) {
        w.op(kPxClean);
        w.op(kPxClean);
      }
      if (w.kind == 8) {
        w.op(w.expo_op);
        w.a(kScanCopyStart, 0, 0);
      }
      if (w.kind == 9) {
        const int32_t g = rb->lines_per_expo_group;
        if (g >= 1) {
          const int32_t q = rb->sensor_x_length / g, r = rb->sensor_x_length % g;
          if (q >= 3) w.a(q - 1, 0x44, kScanFlagsRepeat);
          Emit_repeated_op(&w.last, kPxEOL, g, 0, w.opt);
          w.op(rb->output_code == 22 ? static_cast<uint8_t>(kPxSyncExpo) : w.expo_op);
          if (q >= 3) w.a(kScanRepeatEnd, 0x46, kScanFlagsRepeat);
          w.op(kPxShttrCls);
          Emit_repeated_op(&w.last, kPxEOL, r, 0, w.opt);
        }
        w.kind = 1;
      }
      Emit_pixel_run(&w.last, kPxNormal, 0, 1, rb->leading_conversions, rb->conversion_dummies, w.opt);
      if (rb->interrupt_option == 1 || rb->interrupt_option == 3) w.op(kPxGenIntr);
      if (o->sensorMode == 2 && w.kind != 6 && w.kind != 7 && w.kind < 101)
        Emit_vseol_run(&w.last, rb->sensor_x_length + rb->storage_x_length, w.opt);
      else if (o->sensorMode == 4 && w.kind != 8)
        w.op(kPxVSEOL);
      w.set(kScanOptHwLoops, false);
      switch (w.kind) {
        case 4: Build_scan_code_kind_4(w, sroi); break;
        case 6:
        case 7: Build_scan_code_kinds_6_7(w, sroi); break;
        case 102: Build_scan_code_kind_102(w, sroi); break;
        case 103: {
          int32_t selector = 0;
          if (slot_installed(o, kGetLongParam) && call_slot<int32_t>(o, kGetLongParam, 328, &selector) != 0) {
            Build_scan_code_four_port(w, sroi, selector);
          } else {
            result = 0;
            if (request != nullptr) request->status = kScanStatusModeQuery;
          }
          break;
        }
        default:
          if (rb->dual_readout != 0)
            Build_split_readout(w, sroi);
          else
            Build_band_readout(w, sroi);
      }
      if (result == 1) {
        if (rb->interrupt_option == 2 || rb->interrupt_option == 3) w.op(kPxGenIntr);
        if (w.kind == 8) {
          w.a(kScanCopyEnd, 0, 0);
          w.op(kPxVSEOL);
          w.a(kScanInsert, 1, 0);
        }
        const uint8_t flags = rb->dual_readout != 0 ? kScanFlagsVram : 0;
        w.op(kPxEOFrame, flags);
        w.op(kPxEOFrame, flags);
      }
    }
  }

  // A list that lost a node would be a different program: nothing is emitted.
  if (result == 1 && Scan_op_nodes_dropped() != dropped_before) {
    result = 0;
    if (request != nullptr) request->status = kScanStatusSuperroi;
  }

  // Listing set-up.
  Scan_listing_fn listing = nullptr;
  if (log.library != nullptr) {
    log.set_conditions = reinterpret_cast<Set_log_conditions_fn>(os::find_symbol(log.library, "SetLogConditions"));
    if (log.set_conditions != nullptr && log.ask(1) != 0 && log.ask(101) == 0) {
      log.open_file = reinterpret_cast<Open_log_file_fn>(os::find_symbol(log.library, "OpenLogFile"));
      log.close_file = reinterpret_cast<Close_log_file_fn>(os::find_symbol(log.library, "CloseLogFile"));
      log.rec = reinterpret_cast<Scan_listing_fn>(os::find_symbol(log.library, "RecToFile"));
      if (log.open_file && log.close_file && log.rec) {
        format = log.ask(102) != 0 ? 2 : 3;
        char name[32];
        if (log.ask(11) != 0) {
          ++g_listing_counter;
          std::snprintf(name, sizeof name, "GSCC-%03d.SCC", g_listing_counter);
        } else {
          std::snprintf(name, sizeof name, "%s",
                        (w.kind == 2 || w.kind == 3 || w.kind == 5 || w.kind == 104) ? "GSCC-CLN.SCC"
                                                                                        : "GSCC-NML.SCC");
        }
        if (log.open_file(name) != 0) {
          log.open = true;
          listing = log.rec;
          const auto* first = static_cast<const Access_rect_node*>(o->regions_by_x);
          const bool regions = rb->regions_flag != 0 && first != nullptr;
          listing(" Target CCD: %d (%d x %d)", o->sensor_type, rb->sensor_y_length, rb->sensor_x_length);
          listing("\n Image size: %d x %d (Bin by: %d x %d)", w.pixels, w.lines, regions ? first->group_y : 1,
                  regions ? first->group_x : 1);
          listing("\nKind of SCC: %d", static_cast<int>(Scan_program_kind(o)));
          listing("\n-------------------------\n\n");
        }
      }
    }
  }

  if (result == 1) {
    uint8_t* out = buffer;
    total = Emit_scan_program(sentinel->next, buffer != nullptr ? &out : nullptr, format, request != nullptr &&
                              request->separate_loop_ops ? 1 : 0, depth, limit, 0,
                              o->controller_type == 18 ? 1 : 0, listing);
    const int32_t minimum = rb->minimum_length;
    if (buffer != nullptr && total <= limit && total < minimum && minimum > limit) {
      // Padding would run past the buffer.
      total = minimum;
    }
    if (total <= limit) {
      if (total < minimum) {
        const uint8_t fill = static_cast<uint8_t>(rb->fill_byte & 0xFF);
        if (listing != nullptr) {
          char text[64];
          Format_scan_op(text, fill & 0xF1, (fill & kScanVramFlag) ? kScanFlagsVram : 0, format, 0,
                         o->controller_type == 18 ? 1 : 0);
          listing("\n");
          listing(Scan_text(515), static_cast<long>(minimum - total));
          listing(Scan_text(510), text);
          listing("%s", Scan_text(503));
        }
        if (buffer != nullptr) {
          std::memset(buffer + total, fill, static_cast<size_t>(minimum - total));
          total = minimum;
        }
      }
      if (readout) {
        o->image_width = o->image_width2 = w.lines;
        o->image_height = o->image_height2 = w.pixels;
      }
    } else {
      result = 0;
      if (request != nullptr) request->status = kScanStatusTooLong;
    }
    if (listing != nullptr) {
      listing("\n\n-------------------------");
      listing("\nBytes Count: %ld", static_cast<long>(total));
    }
  } else if (listing != nullptr) {
    listing("\n\n-------------------------");
    listing("\nSuperROI Construction FAILED");
  }
  Free_superroi(sroi);
  Free_scan_op_list(sentinel);
  if (count != nullptr) *count = total;
  return result;
}

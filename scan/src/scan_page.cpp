// Emitters and builders of the camera heads' scan pages. Every builder runs
// twice over the same code: with null cursors to count, then to write.
#include "scan/scan_page.h"

#include <algorithm>
#include <cstring>

#include "heads/heads.h"
#include "scan/readout_block.h"
#include "scan/segments.h"
#include "scan/superroi.h"
#include "page_internal.h"

using O = Controller_object;
using namespace scan_page;

bool scan_page::Idle_tail_type(const O* o) {
  const int32_t t = o->controller_type;
  return t == 28 || t == 30 || t == 32 || t == 35;
}
int32_t scan_page::Line_length(const O* o) { return o->sensor_columns + o->col_predummy + o->col_postdummy; }
uint16_t scan_page::Shift_pattern(int32_t kind) {
  return static_cast<uint16_t>(kind == 1 ? kVsI : kind == 2 ? kVsS : kVsIS);
}
// A scheme counts only while PBC is switched on; pbc_mode alone is not enough.
bool scan_page::Pbc_scheme(O* o, int32_t scheme) {
  return Scan_settings(o)->pbc_usage != 0 && private_block(o)->pbc_mode == scheme;
}

// The settings lie inside the object's private block, at a word index times 4 bytes, so writing
// through this pointer changes the object.
Scan_page_settings* Scan_settings(O* o) {
  return reinterpret_cast<Scan_page_settings*>(private_bytes(o) + kPScanSettings * 4);
}
const Scan_page_settings* Scan_settings(const O* o) {
  return reinterpret_cast<const Scan_page_settings*>(static_cast<const unsigned char*>(o->private_block) +
                                                     kPScanSettings * 4);
}
double* Intrapixel_times(O* o) { return reinterpret_cast<double*>(private_block(o)->intrapixel_times); }
static_assert(sizeof(Camera_private_block::intrapixel_times) >= kIntrapixelSlots * sizeof(double),
              "the time slots fit their words");

// ---- Emitters ---------------------------------------------------------------------------

int32_t Emit_scan_word(Scan_cursor c, uint16_t word) {
  if (c != nullptr && *c != nullptr) *(*c)++ = word;
  return 1;
}
int32_t Emit_horizontal_loop_mark(Scan_cursor c, uint16_t word) { return Emit_scan_word(c, word | kSwJmpMark); }
int32_t Emit_vertical_loop_mark(Scan_cursor c, uint16_t word) { return Emit_horizontal_loop_mark(c, word); }
// The exec word is followed by its count. The marked word runs once, and the words after it, up to
// and including the exec word, run count times. Every loop length in this file is worked out from
// this rule.
int32_t Emit_horizontal_loop_exec(Scan_cursor c, uint16_t word, int32_t count) {
  Emit_scan_word(c, word | kSwJmpExec);
  Emit_scan_word(c, static_cast<uint16_t>(count));
  return 2;
}
int32_t Emit_vertical_loop_exec(Scan_cursor c, uint16_t word, int32_t count) {
  return Emit_horizontal_loop_exec(c, word, count);
}

// A loop takes 3 words, so runs of up to 3 stay plain. A run of 10 becomes the marked word, the
// exec word and the count 9: one pass of the mark plus nine of the exec word.
int32_t scan_page::Repeat(Scan_cursor c, int32_t n, uint16_t p, bool loops) {
  if (n <= 0) return 0;
  if (!loops || n <= 3) {
    for (int32_t i = 0; i < n; ++i) Emit_scan_word(c, p);
    return n;
  }
  return Emit_horizontal_loop_mark(c, p) + Emit_horizontal_loop_exec(c, p, n - 1);
}

int32_t Emit_horizontal_repeat(Scan_cursor c, int32_t n, uint16_t pattern) { return Repeat(c, n, pattern, true); }

int32_t Emit_h_en(O* o, Scan_cursor c) {
  const Head_family_row* row = Head_family_of(o);
  if (row != nullptr && row->emit_h_en != nullptr) return row->emit_h_en(o, c);
  return Emit_scan_word(c, kSwHEn);
}

// A family hook replaces the whole sequence and must itself honour loops and add_h_en. Pass loops
// as false when the shifts sit inside another loop.
int32_t Emit_vertical_shifts(O* o, Scan_cursor c, int32_t n, uint16_t pattern, bool loops, bool add_h_en) {
  const Head_family_row* row = Head_family_of(o);
  if (row != nullptr && row->emit_vertical_shifts != nullptr)
    return row->emit_vertical_shifts(o, c, n, pattern, loops, add_h_en);
  int32_t words = Repeat(c, n, pattern, loops);
  if (add_h_en) words += Emit_h_en(o, c);
  return words;
}

// ---- Queries ----------------------------------------------------------------------------

uint16_t Get_exposure_word(const O* o) {
  const int32_t t = o->controller_type;
  const bool sync_type = t == 28 || t == 30 || t == 32 || t == 35;
  return sync_type && (o->timing_mode == 22 || o->timing_mode == 28) ? kSwSyncExp : kSwScanExp;
}
uint16_t Get_dg_shift_pattern(int32_t kind) { return kind == 1 ? kVsIDg : kind == 2 ? kVsSDg : kVsISDg; }
// A result of 0 means there is no end pattern; callers then use ordinary shifts even when both
// dg_flags are set.
uint16_t Get_dg_end_pattern(const O* o) {
  const int32_t t = o->controller_type;
  if (t == 29) return 12;
  if (t == 31 || t == 33 || t == 34 || t < 28 || t > 35) return 0;
  return kVsEndDg;
}
// Gives the extra pixels only if parameter 228 reads as 5 and PBC scheme 3 is in use; otherwise 0.
int32_t Get_pbc_overscan_extra(O* o) {
  int32_t v = 0;
  const Scan_page_settings* s = Scan_settings(o);
  if (call_slot<int32_t>(o, kGet_long_parameter, int32_t{228}, &v) == 1 && v == 5 && private_block(o)->pbc_mode == 3 &&
      s->pbc_usage != 0)
    return s->pbc_overscan_extra;
  return 0;
}
double Get_vertical_time(O* o, int32_t rows, int32_t binning, int32_t flag) {
  const Head_family_row* row = Head_family_of(o);
  return row != nullptr && row->get_vertical_time != nullptr ? row->get_vertical_time(o, rows, binning, flag) : 0.0;
}

// ---- Pixel runs -------------------------------------------------------------------------

int32_t Build_pixel_groups(Scan_cursor c, int32_t count, int32_t n, uint16_t a, uint16_t m, uint16_t e) {
  if (count <= 0 || n <= 0) return 0;
  int32_t words = 0;
  auto middle = [&] {
    if (n < 6) {
      for (int32_t i = 0; i < n - 2; ++i) words += Emit_scan_word(c, m);
    } else {
      // The marked word and n - 3 repeats give the n - 2 middle pixels: 6 of them for n = 8.
      words += Emit_horizontal_loop_mark(c, m) + Emit_horizontal_loop_exec(c, m, n - 3);
    }
  };
  // The loop starts on the last pixel of the first group, so that group is written out and the
  // loop runs count - 1 times. Ten groups of 4 pixels take 9 words this way instead of 40.
  if (n + 6 < 5 * count) {
    words += Emit_scan_word(c, a);
    middle();
    words += Emit_horizontal_loop_mark(c, e);
    words += Emit_scan_word(c, a);
    // Left plain even for a long group, because this part already lies inside the group loop.
    for (int32_t i = 0; i < n - 2; ++i) words += Emit_scan_word(c, m);
    words += Emit_horizontal_loop_exec(c, e, count - 1);
    return words;
  }
  for (int32_t g = 0; g < count; ++g) {
    words += Emit_scan_word(c, a);
    middle();
    words += Emit_scan_word(c, e);
  }
  return words;
}

int32_t Build_line_tail(O* o, Scan_cursor c) {
  int32_t words = 0;
  if (Idle_tail_type(o)) words += Repeat(c, Get_adc_rate_khz(o->controller_speed) < 500 ? 1 : 2, kHzIdle, false);
  return words + Emit_scan_word(c, kSwEnd);
}

// Emits n pixels, singly or binned by b, then the line tail if asked for. With n of 0 or less the
// tail is all that comes out.
int32_t Build_pixel_run(O* o, Scan_cursor c, int32_t n, int32_t b, uint16_t p, bool loops, bool tail) {
  int32_t words = 0;
  if (n > 0 && b <= 1) {
    if (p == kHzNrmlPbc && o->controller_type == 29) p = 18;
    const Scan_page_settings* s = Scan_settings(o);
    const int32_t f = s->loop_chunk;
    // A chunk of 0 or less means no chunked loop.
    const int32_t groups = loops && f > 0 ? n / f : 0;
    // With two chunks or fewer the run is written out word by word.
    if (groups > 2) {
      const int32_t r = n % f;
      if (f == 1) {
        words += Emit_horizontal_loop_mark(c, p) + Emit_horizontal_loop_exec(c, p, n - 1);
      } else if (r > 0) {
        // The remainder supplies the marked word. For n = 103 and f = 10, 2 plain pixels, 1 marked
        // pixel and 10 passes of 10 make 103, in 14 words.
        words += Repeat(c, r - 1, p, false) + Emit_horizontal_loop_mark(c, p) + Repeat(c, f - 1, p, false) +
                 Emit_horizontal_loop_exec(c, p, groups);
      } else if (s->loop_no_dummy != 0) {
        // With no remainder the first chunk supplies the marked word instead. For n = 100 and f =
        // 10, that is 9 plain pixels, 1 marked pixel and 9 passes of 10.
        words += Repeat(c, f - 1, p, false) + Emit_horizontal_loop_mark(c, p) + Repeat(c, f - 1, p, false) +
                 Emit_horizontal_loop_exec(c, p, groups - 1);
      } else {
        // The mark falls on a dummy word ahead of the pixels, so all the chunks run in the loop
        // and the line gains that one word.
        words += Emit_horizontal_loop_mark(c, kHzDummy) + Repeat(c, f - 1, p, false) +
                 Emit_horizontal_loop_exec(c, p, groups);
      }
    } else {
      words += Repeat(c, n, p, false);
    }
  } else if (n > 0) {
    uint16_t a = kHzBGroup, m = kHzGroup, e = kHzEGroup;
    if (p == kHzSkip) {
      const int32_t t = o->controller_type;
      a = t == 28 || t == 30 || t == 35 ? kHzBGroupSkip : kHzBGroup;
      e = kHzEGroupSkip;
    } else if (p == kHzNrmlPbc) {
      a = kHzBGrpPbc, m = kHzGrpPbc, e = kHzEGrpPbc;
    } else if (p == kHzNrmlEPbc) {
      a = kHzBGrpPbc, m = kHzGrpPbc, e = kHzEGrpEPbc;
    }
    const int32_t r = n % b;
    // Pixels that fill no whole bin come before the groups. Up to 3 of them are emitted singly as
    // p; more become a short group of their own when loops are allowed. For r = 5 that is one a,
    // three m and one e.
    if (r > 3 && loops) {
      words += Emit_horizontal_loop_mark(c, a) + Emit_horizontal_loop_exec(c, m, r - 2) + Emit_scan_word(c, e);
    } else {
      words += Repeat(c, r, p, false);
    }
    words += Build_pixel_groups(c, n / b, b, a, m, e);
  }
  if (tail) words += Build_line_tail(o, c);
  return words;
}

// ---- Lines ------------------------------------------------------------------------------

int32_t scan_page::Idle_words(O* o, Scan_cursor c) {
  return Idle_tail_type(o) ? Repeat(c, Scan_settings(o)->idle_count, kHzIdle, false) : 0;
}

namespace {
// The PBC block in front of the line (scheme 1) or the overscan run that
// ends it (scheme 3); else a plain skip run.
int32_t Skip_run_with_pbc(O* o, Scan_cursor c, int32_t n, int32_t b, bool tail, bool pbc) {
  const int32_t* counts = private_block(o)->pbc_counts;
  if (pbc && Pbc_scheme(o, 1)) {
    const int32_t words = Build_pbc_block(o, c, counts[2], false);
    return words + Build_pixel_run(o, c, n - counts[0] - counts[1] - counts[2], b, kHzSkip, true, tail);
  }
  if (pbc && tail && Pbc_scheme(o, 3)) return Build_pbc_overscan_run(o, c, n + counts[2], tail);
  return Build_pixel_run(o, c, n, b, kHzSkip, true, tail);
}
}  // namespace

int32_t Build_skip_line(O* o, Scan_cursor c, int32_t n, int32_t b, bool tail) {
  // Discard lines carry PBC pixels only on the pre-clean page of the idle types.
  const bool pbc = Idle_tail_type(o) && Get_scan_kind(o) == kScanPreClean;
  return Idle_words(o, c) + Skip_run_with_pbc(o, c, n, b, tail, pbc);
}

// Unlike Build_skip_line, this allows PBC pixels for every controller type and scan kind, as far
// as the active scheme asks for them.
int32_t Build_line_start(O* o, Scan_cursor c, int32_t n, int32_t b, bool tail) {
  return Idle_words(o, c) + Skip_run_with_pbc(o, c, n, b, tail, true);
}

// Shifts rows and, if pixels is above 0, discards a line after each group of shifts. The word
// counts are added to hw and vw, so several pieces can share the same totals.
void Build_row_shift_block(O* o, Scan_cursor hc, Scan_cursor vc, int32_t kind, int32_t rows, int32_t pixels,
                           int32_t binning, int32_t* hw, int32_t* vw) {
  int32_t h = 0, v = 0;
  const uint16_t shift = Shift_pattern(kind);
  const bool loops = Use_scan_loops(o, Get_scan_kind(o)) != 0;
  const Scan_page_settings* s = Scan_settings(o);
  auto line = [&](int32_t shifts, bool shift_loops) {
    // H_EN is requested only together with a horizontal line, which keeps the two pages in step.
    v += Emit_vertical_shifts(o, vc, shifts, shift, shift_loops, pixels > 0);
    if (pixels > 0) h += Build_skip_line(o, hc, pixels, binning, true);
  };
  if (rows > 0) {
    const uint16_t end = Get_dg_end_pattern(o);
    // This way moves the rows without reading any line, whatever pixels says. It needs both flags
    // and an end pattern.
    if (s->dg_flags[0] != 0 && s->dg_flags[1] != 0 && end != 0) {
      v += Emit_vertical_shifts(o, vc, rows, Get_dg_shift_pattern(kind), loops, false);
      v += Emit_scan_word(vc, end);
    } else {
      const Scan_readout_block* rb = Readout_block(o);
      const int32_t block = std::max(rb->repeat_group_size, 1);
      int32_t groups = 0, chunk_count = 0, last = 0;
      int32_t chunks[kScanMaxChunks] = {};
      Split_pixel_run(rows, block, rb->repeat_group_count, rb->chunk_size, &groups, &chunk_count, chunks, &last);
      for (int32_t i = 0; i < chunk_count; ++i) line(chunks[i], loops);
      // The remainder is counted as one more full group here, so it must not be built again below.
      if (chunk_count > 0 || last == block) {
        ++groups;
        last = 0;
      }
      if (groups >= 2) {
        v += Emit_vertical_loop_mark(vc, kVtDummy);
        // The shifts stay plain because they are inside the group loop. The horizontal line is
        // emitted once and serves each pass.
        line(block, false);
        v += Emit_vertical_loop_exec(vc, kVtDummy, groups);
      } else if (groups == 1) {
        line(block, loops);
      }
      if (last > 0) line(last, loops);
    }
  } else if (pixels > 0) {
    // With no rows to shift, a single discard line is still read.
    line(0, false);
  }
  if (hw != nullptr) *hw += h;
  if (vw != nullptr) *vw += v;
}

// Builds one line across the spans of a band: skipped pixels up to the first span, each span in
// its own binning, skipped gaps between them and a closing run to the end. With 1024 columns, no
// dummies, no extra and one span 101..200, the runs are 100, 100 and 824. A band without spans
// gives no words.
int32_t Build_roi_line_program(O* o, Scan_cursor hc, const Superroi_node* band, int32_t* binned, int32_t min_pixels) {
  const Scan_page_settings* s = Scan_settings(o);
  const int32_t extra = Get_pbc_overscan_extra(o);
  const Superroi_node* span = band->spans;
  int32_t words = 0, pixels = 0;
  auto bin_of = [](const Superroi_node* sp) { return std::max<int32_t>(sp->group, 1); };
  if (span == nullptr) return 0;
  words += Build_line_start(o, hc, o->col_predummy + span->start - extra - 1,
                            s->row_bin_in_lines != 0 ? bin_of(span) : 1, false);
  int32_t last_end = span->start - 1;
  for (; span != nullptr; span = span->spans) {
    const int32_t b = bin_of(span);
    if (span->start - last_end - 1 > 0) words += Build_pixel_run(o, hc, span->start - last_end - 1, 1, kHzSkip, true, false);
    const int32_t n = span->end - span->start + 1;
    words += Build_pixel_run(o, hc, n, b, kHzNormal, true, false);
    // Counted after binning: a span of 100 pixels with a group of 4 adds 25.
    pixels += n / b;
    if (b > 1) Scan_settings(o)->binned_pixels_seen = 1;
    last_end = span->end;
  }
  // A line narrower than the frame's width (the counters' information line)
  // is padded so that every line of the frame has the same length.
  if (min_pixels > pixels) {
    constexpr uint16_t kPadDd = 9;
    words += Build_pixel_run(o, hc, min_pixels - pixels, 1, kPadDd, true, false);
    pixels = min_pixels;
  }
  // Twice extra is added because the line start was shortened by extra; the line ends up extra
  // pixels longer than Line_length.
  const int32_t rest = o->sensor_columns + o->col_postdummy + 2 * extra - last_end;
  if (Pbc_scheme(o, 3))
    words += Build_pbc_overscan_run(o, hc, rest, true);
  else
    words += Build_pixel_run(o, hc, rest, 1, kHzSkip, true, true);
  if (binned != nullptr) *binned = pixels;
  return words;
}

void scan_page::Build_row_lines(O* o, Scan_cursor hc, Scan_cursor vc, int32_t count, int32_t b, uint16_t shift,
                                const Line_builder& line, int32_t* hw, int32_t* vw) {
  if (count <= 0) return;
  const bool loops = Use_scan_loops(o, Get_scan_kind(o)) != 0;
  // The loop form takes about b + 4 vertical words and only one horizontal line. With b = 1 it is
  // chosen from two lines up; with b = 8 three lines are still written out, as 12 is not below 12.
  if (b + 4 < 4 * count) {
    *vw += Emit_vertical_loop_mark(vc, kVtDummy);
    *vw += Emit_vertical_shifts(o, vc, b, shift, false, true);
    *vw += Emit_vertical_loop_exec(vc, kVtDummy, count);
    *hw += line(hc);
    return;
  }
  for (int32_t i = 0; i < count; ++i) {
    *vw += Emit_vertical_shifts(o, vc, b, shift, loops, true);
    *hw += line(hc);
  }
}

bool scan_page::Em_extra_rows(O* o) { return Scan_settings(o)->readout_mode == 5 && !Pbc_scheme(o, 1); }

// Reads the rows of one band, grouped by b, with the same line program for each. hw and vw are
// added to, while binned_line and binned_rows are overwritten.
void Build_band_scan(O* o, Scan_cursor hc, Scan_cursor vc, const Superroi_node* band, int32_t shift_kind,
                     int32_t* hw, int32_t* vw, int32_t* binned_line, int32_t* binned_rows, int32_t start,
                     int32_t rows_follow, int32_t min_pixels) {
  const int32_t b = std::max<int32_t>(band->group, 1);
  // The division drops a remainder, but Build_superroi_scan goes on from band->end, so the band's
  // height has to be a multiple of its group.
  const int32_t count = (band->end - band->start + 1) / b;
  const uint16_t shift = Shift_pattern(shift_kind);
  int32_t h = 0, v = 0, pixels = 0;
  const Line_builder roi_line = [&](Scan_cursor c) { return Build_roi_line_program(o, c, band, &pixels, min_pixels); };
  if (Em_extra_rows(o) && count > 0) {
    // The line read after a shift comes out one line later: a band that
    // follows shifted rows reads its first row behind a full skip line, and
    // its last row comes out with one more line, behind the row that the
    // next rows begin with or behind a lone H_EN.
    int32_t body = count - 1;
    if (start != 0) {
      v += Emit_vertical_shifts(o, vc, b, shift, Use_scan_loops(o, Get_scan_kind(o)) != 0, true);
      h += Build_skip_line(o, hc, Line_length(o), 1, true);
    }
    Build_row_lines(o, hc, vc, body, b, shift, roi_line, &h, &v);
    // The shift takes one row from those that follow, and the caller has to leave it out of the
    // next gap or of the rows below. For 10 unbinned rows, 9 lines come from the body and the
    // tenth from here.
    v += rows_follow != 0 ? Emit_vertical_shifts(o, vc, 1, shift, false, true) : Emit_h_en(o, vc);
    h += roi_line(hc);
  } else {
    Build_row_lines(o, hc, vc, count, b, shift, roi_line, &h, &v);
  }
  if (b > 1) Scan_settings(o)->binned_lines_seen = 1;
  if (hw != nullptr) *hw += h;
  if (vw != nullptr) *vw += v;
  if (binned_line != nullptr) *binned_line = pixels;
  if (binned_rows != nullptr) *binned_rows = count;
}

void Build_superroi_scan(O* o, Scan_cursor hc, Scan_cursor vc, const Superroi_node* first, int32_t shift_kind,
                         Superroi_scan_result* r, int32_t min_pixels, bool shift_rows_above) {
  Superroi_scan_result out{};
  const Scan_page_settings* s = Scan_settings(o);
  const bool em = Em_extra_rows(o);
  const int32_t last_row = o->sensor_rows + o->row_postdummy;
  // The rows before the first band are the caller's (with the row
  // pre-dummies); the walk shifts only the gaps between bands.
  int32_t last_end = first != nullptr ? first->start - 1 : 0;
  for (const Superroi_node* band = first; band != nullptr; band = band->next_band) {
    int32_t gap = band == first && !shift_rows_above ? 0 : band->start - last_end - 1;
    // The previous band's extra row shift took the gap's first row.
    if (em && band != first && gap > 0) --gap;
    if (gap > 0) {
      const int32_t bin = s->row_bin_in_lines != 0 && band->spans != nullptr ? band->spans->group : 1;
      Build_row_shift_block(o, hc, vc, shift_kind, gap, Line_length(o), std::max(bin, 1), &out.h_words,
                            &out.v_words);
    }
    const Superroi_node* next = band->next_band;
    // Tells Build_band_scan whether a row lies directly behind this band that its extra shift may
    // take. An adjoining band does not count, since its first row must not be used up.
    const bool follow = next != nullptr ? next->start > band->end + 1 : last_row > band->end;
    int32_t line = 0, rows = 0;
    // Every band of the walk starts behind a skip line: after a lone H_EN
    // the last line would come out again.
    Build_band_scan(o, hc, vc, band, shift_kind, &out.h_words, &out.v_words, &line, &rows, 1, follow ? 1 : 0, min_pixels);
    out.longest_line = std::max(out.longest_line, line);
    out.binned_rows += rows;
    last_end = band->end;
    if (next == nullptr) {
      // Rows left for the caller to shift, less the one already moved by the last band's extra
      // shift.
      out.rows_below = last_row - last_end - (em && follow && rows > 0 ? 1 : 0);
      out.below_binning = band->spans != nullptr ? std::max<int32_t>(band->spans->group, 1) : 1;
    }
  }
  // The result is replaced as a whole; without any band it is all zeros.
  if (r != nullptr) *r = out;
}

// Mode 0 takes the largest binning on both axes. The other modes take the row binning from the
// first band; for columns, mode 2 takes the smallest and the rest the first span's. Column groups
// of 2, 4 and 1 give 4 in mode 0, 1 in mode 2 and 2 in mode 1.
void Find_roi_binning(O* o, const Superroi_node* first, int32_t mode) {
  int32_t col = 0, row = 0;
  for (const Superroi_node* band = first; band != nullptr; band = band->next_band) {
    if (band == first || mode == 0) row = band == first ? band->group : std::max<int32_t>(row, band->group);
    for (const Superroi_node* span = band->spans; span != nullptr; span = span->spans) {
      const bool first_span = band == first && span == first->spans;
      if (first_span) col = span->group;
      else if (mode == 0) col = std::max<int32_t>(col, span->group);
      else if (mode == 2) col = std::min<int32_t>(col, span->group);
    }
  }
  Scan_page_settings* s = Scan_settings(o);
  s->pbc_min_col_bin = col;
  s->pbc_min_row_bin = row;
  // The binning flags (private bytes 236 and 237) the gain/offset rows follow.
  if (col > 1) set_private_byte(o, 236, 1);
  if (row > 1) set_private_byte(o, 237, 1);
}

// ---- Pieces -----------------------------------------------------------------------------

void Build_ft_shift_block(O* o, Scan_cursor hc, Scan_cursor vc, int32_t kind, bool early, int32_t row_slot,
                          int32_t idle_slot, int32_t line_slot, int32_t* hw, int32_t* vw) {
  Scan_page_settings* s = Scan_settings(o);
  int32_t h = 0, v = 0;
  const int32_t rows = s->storage_rows;
  if (s->dg_flags[0] != 0 && s->dg_flags[1] != 0) {
    Build_row_shift_block(o, hc, vc, kind, rows, 0, 1, &h, &v);
  } else {
    if (early) {
      const double* t = Intrapixel_times(o);
      // A slot index outside the table reads as 0, and a line time of 0 means no early line.
      auto slot = [&](int32_t i) { return i >= 0 && i < kIntrapixelSlots ? t[i] : 0.0; };
      // Time the row shifts take, less a fixed 10 and the idle words. With 500 rows at 2.0, no
      // idle words and a line time of 0.5, 990 is left and n becomes 1980.
      const double spare = rows * slot(row_slot) - 10 - s->idle_count * slot(idle_slot);
      const double line = slot(line_slot);
      const int32_t n = line > 0 ? static_cast<int32_t>(spare / line) : 0;
      if (s->early_lines > 0 && n > 0) {
        // A positive early_lines asks for the early line and is then replaced by its length; if
        // nothing fits, the old value stays.
        s->early_lines = n;
        v += Emit_h_en(o, vc);
        h += Emit_scan_word(hc, kSwBusyClear);
        h += Build_line_start(o, hc, n, 1, true);
      }
    }
    v += Emit_vertical_shifts(o, vc, rows, static_cast<uint16_t>(kind == 2 ? kVsS : kind == 3 ? kVsIS : kVsI),
                              true, false);
  }
  v += Emit_scan_word(vc, kSwBusyClear);
  if (hw != nullptr) *hw += h;
  if (vw != nullptr) *vw += v;
}

// To be called right after the piece's last word, while the cursor still points just behind it.
void scan_page::Keep_kinetics_end(O* o, Scan_cursor vc, int32_t words) {
  Scan_page_settings* s = Scan_settings(o);
  s->kinetics_words = words;
  // The word after the piece (32-bit addresses); 0 in the counting pass.
  s->kinetics_end = vc != nullptr ? static_cast<int32_t>(reinterpret_cast<uintptr_t>(*vc)) : 0;
}

// Shifts the sensor in windows, with an exposure word after each but the last part. 1024 rows and
// a window of 100 give 10 windows and 24 rows over: nine times 100 shifts and an exposure word,
// then 24 shifts. The last full window is not shifted.
int32_t Build_kinetics_shifts(O* o, Scan_cursor vc, uint16_t pattern, uint16_t exposure_word) {
  const int32_t w = o->kinetics_window_size;
  if (w <= 0) return 0;
  const Scan_page_settings* s = Scan_settings(o);
  int32_t words = Emit_scan_word(vc, kVsSetup);
  const int32_t frames = o->sensor_rows / w, rest = o->sensor_rows % w;
  const bool loops = Use_scan_loops(o, Get_scan_kind(o)) != 0;
  const bool dg = s->dg_flags[0] != 0 && s->dg_flags[1] != 0;
  auto shifts = [&](int32_t n) {
    if (dg) {
      int32_t v = 0;
      // Turns the pattern back into its kind, the reverse of Shift_pattern, because the shift
      // block takes a kind.
      Build_row_shift_block(o, nullptr, vc, pattern == kVsS ? 2 : pattern == kVsIS ? 3 : 1, n, 0, 1, nullptr, &v);
      return v;
    }
    return Emit_vertical_shifts(o, vc, n, pattern, loops, false);
  };
  if (frames > 1) {
    // The frames are looped only when the shifts have no loops of their own, so loops do not nest.
    // A window of 10 with 8 frames takes 14 words instead of 77.
    if (!dg && !loops && w + 5 < 5 * (frames - 1)) {
      words += Emit_vertical_loop_mark(vc, kVtDummy) + Repeat(vc, w, pattern, false) + Emit_scan_word(vc, exposure_word) +
               Emit_vertical_loop_exec(vc, kVtDummy, frames - 1);
    } else {
      for (int32_t i = 0; i < frames - 1; ++i) words += shifts(w) + Emit_scan_word(vc, exposure_word);
    }
  }
  if (rest > 0) words += shifts(rest);
  Keep_kinetics_end(o, vc, words);
  return words;
}

int32_t Build_shift_run(O* o, Scan_cursor vc, uint16_t word, uint16_t pattern, int32_t n) {
  return Emit_scan_word(vc, word) + Emit_vertical_shifts(o, vc, n, pattern, Use_scan_loops(o, Get_scan_kind(o)) != 0, false);
}

int32_t Build_Kupfel_frame(O* o, Scan_cursor vc, int32_t rows, int32_t frames, uint16_t pattern, uint16_t exposure_word) {
  const bool loops = Use_scan_loops(o, Get_scan_kind(o)) != 0;
  int32_t words = 0;
  for (int32_t i = 0; i < frames - 1; ++i)
    words += Emit_vertical_shifts(o, vc, rows, pattern, loops, false) + Emit_scan_word(vc, exposure_word);
  return words;
}

// The first accumulation only steps forward; each later one first shifts back the same number of
// rows. With 20 rows, 3 frames and 4 accumulations, the page steps twice by 20, then three times
// goes back by 40 and steps twice by 20, with an exposure word after each move.
int32_t Build_Kupfel_scan(O* o, Scan_cursor vc, int32_t rows, int32_t accumulations, int32_t frames, uint16_t pattern,
                          uint16_t exposure_word, uint16_t return_pattern) {
  if (rows <= 0 || accumulations <= 0 || frames < 2) return 0;
  const bool loops = Use_scan_loops(o, Get_scan_kind(o)) != 0;
  int32_t words = Emit_scan_word(vc, kVsSetup) + Build_Kupfel_frame(o, vc, rows, frames, pattern, exposure_word);
  const int32_t more = accumulations - 1;
  if (more <= 0) return words;
  auto accumulation = [&] {
    return Emit_vertical_shifts(o, vc, rows * (frames - 1), return_pattern, loops, false) +
           Emit_scan_word(vc, exposure_word) + Build_Kupfel_frame(o, vc, rows, frames, pattern, exposure_word);
  };
  if (more > 2) {
    // One accumulation as a loop body: its shifts stay plain inside it.
    words += Emit_vertical_loop_mark(vc, kVtDummy);
    // Words are emitted directly rather than through Emit_vertical_shifts, whose family hook could
    // bring in other words.
    for (int32_t i = 0; i < rows * (frames - 1); ++i) words += Emit_scan_word(vc, return_pattern);
    words += Emit_scan_word(vc, exposure_word);
    for (int32_t f = 0; f < frames - 1; ++f) {
      for (int32_t i = 0; i < rows; ++i) words += Emit_scan_word(vc, pattern);
      words += Emit_scan_word(vc, exposure_word);
    }
    words += Emit_vertical_loop_exec(vc, kVtDummy, more);
  } else {
    for (int32_t i = 0; i < more; ++i) words += accumulation();
  }
  return words;
}

int32_t Check_custom_ft_readout(O* o) {
  int32_t v = 0;
  return o->custom_geometry != 0 && call_slot<int32_t>(o, kGet_long_parameter, int32_t{228}, &v) == 1 && v == 5 &&
         o->sensorMode == 2;
}

// Builds the continuous clean page; hn and vn are written only on success. The DG way has no
// horizontal words at all, so hn becomes 0.
int32_t Build_cont_clean_scan(O* o, uint16_t* h, int32_t* hn, uint16_t* v, int32_t* vn) {
  Page_cursor hp{h}, vp{v};
  Scan_cursor hc = hp.get(), vc = vp.get();
  const Scan_page_settings* s = Scan_settings(o);
  const uint16_t end = Get_dg_end_pattern(o);
  int32_t hw = 0, vw = 0;
  if (s->dg_flags[0] != 0 && s->dg_flags[1] != 0 && end != 0) {
    vw += Emit_scan_word(vc, Get_dg_shift_pattern(3)) + Emit_scan_word(vc, end);
  } else {
    const double* t = Intrapixel_times(o);
    const double clean = t[3], fixed = t[4] + t[13];
    // The fallback keeps the division below defined when no pixel time is set.
    const double pixel = t[14] > 0 ? t[14] : 0.1;
    if (clean <= 0) return 0;  // would never reach the length
    // The clean page has 256 vertical words: n stays below that.
    int32_t n = 2;
    int32_t pixels = 0;
    for (; n < 253; ++n) {
      pixels = static_cast<int32_t>((clean * (n + 1) - fixed) / pixel);
      if (pixels >= 3) break;
    }
    if (pixels < 3) return 0;
    vw += Emit_h_en(o, vc) + Repeat(vc, n, kVsIS, false);
    hw += Emit_scan_word(hc, kSwBusyClear) + Emit_horizontal_repeat(hc, pixels, kHzDummy) + Emit_scan_word(hc, kSwEnd);
  }
  vw += Emit_scan_word(vc, kSwEnd);
  *hn = hw;
  *vn = vw;
  return 1;
}

// Each scan kind sets rows, pixels and shift kind for one shared shift block. A kind that is not a
// clean scan returns 0 and leaves hn and vn untouched.
int32_t Build_clean_scan(O* o, uint16_t* h, int32_t* hn, uint16_t* v, int32_t* vn) {
  Page_cursor hp{h}, vp{v};
  Scan_cursor hc = hp.get(), vc = vp.get();
  const Scan_readout_block* rb = Readout_block(o);
  const Scan_page_settings* s = Scan_settings(o);
  const int32_t kind = Get_scan_kind(o);
  int32_t shift = 3, rows = 0, pixels = 0;
  switch (kind) {
    case kScanPreClean:
    case kScanClean:
      rows = rb->clean_line_count < 0 ? 0 : rb->clean_line_count;
      // A negative length stands for the full line, whereas a negative line count above means no
      // rows.
      pixels = rb->clean_y_length < 0 ? Line_length(o) : rb->clean_y_length;
      break;
    case kScanContClean:
      rows = 1;
      pixels = s->dg_flags[1] != 0 ? 0 : s->cont_clean_pixels;
      break;
    case kScanExpoClean:
      shift = o->sensorMode == 2 ? 2 : 3;
      // The row count stays 0 here, so the page is one discard line without any shift, or just the
      // end word if there are no pixels.
      pixels = s->expo_clean_pixels;
      break;
    default:
      return 0;
  }
  int32_t hw = 0, vw = 0;
  if (kind == kScanPreClean || kind == kScanClean) Build_pbc_frame_line(o, hc, &hw, vc, &vw);
  Build_row_shift_block(o, hc, vc, shift, rows, pixels, 1, &hw, &vw);
  vw += Emit_scan_word(vc, kSwEnd);
  *hn = hw;
  *vn = vw;
  return 1;
}

// ---- The page dispatcher ----------------------------------------------------------------

int32_t Use_scan_loops(O* o, int32_t scan_kind) {
  const Head_family_row* row = Head_family_of(o);
  return row != nullptr && row->use_scan_loops != nullptr ? row->use_scan_loops(o, scan_kind) : 0;
}

// Tries the manual page first, then the builder for the scan kind. The caller's counts change only
// on success.
int32_t Build_scan_page(O* o, uint16_t* h, int32_t* hn, uint16_t* v, int32_t* vn) {
  if (hn == nullptr || vn == nullptr) return 0;
  int32_t h_count = 0, v_count = 0;
  if (private_block(o)->manual_scan[0] >= 1) {
    // In the writing pass the loader is given the caller's counts; in the counting pass it starts
    // from 0.
    if (h != nullptr || v != nullptr) {
      h_count = *hn;
      v_count = *vn;
    }
    if (Load_manual_scan_page(o, h, &h_count, v, &v_count)) {
      *hn = h_count;
      *vn = v_count;
      return 1;
    }
    // Cleared again, because the failed load may have changed them before the generated page is
    // built.
    h_count = v_count = 0;
  }
  const Head_family_row* row = Head_family_of(o);
  const uint8_t kind = Get_scan_kind(o);
  int32_t ok = 0;
  if (kind == kScanReadout) {
    ok = row != nullptr && row->build_readout_scan != nullptr ? row->build_readout_scan(o, h, &h_count, v, &v_count)
                                                              : 0;
  } else if (kind >= kScanPreClean && kind <= kScanExpoClean) {
    // Types 28 to 36 clean through their family; the others generically.
    const bool family_type = o->controller_type >= 28 && o->controller_type <= kLastHeadType;
    // The family's hook comes first. A type from 28 to kLastHeadType without one fails instead of
    // getting the generic page.
    if (row != nullptr && row->build_clean_scan != nullptr)
      ok = row->build_clean_scan(o, h, &h_count, v, &v_count);
    else if (!family_type)
      ok = Build_clean_scan(o, h, &h_count, v, &v_count);
  }
  if (!ok) return 0;
  *hn = h_count;
  *vn = v_count;
  return 1;
}

// Band programs of the scan pages beside the region walk: the span line
// program, one band as one hardware loop, bands through the EM register's
// pipeline, and the spectra-kinetics lead-in.
#include <algorithm>

#include "heads/heads.h"
#include "page_internal.h"
#include "scan/readout_block.h"
#include "scan/superroi.h"

using O = Controller_object;
using namespace scan_page;

// Builds the horizontal and vertical word programs for single bands and for spectra kinetics. One
// builder turns a band's spans into a line of skipped and converted pixels. Two others read a
// whole band, either as one vertical loop or through a chip pipeline whose lines come out later
// than they are shifted in. They add to the caller's word counts and overwrite the binned line
// width and row count. The last builder writes the vertical shifts of a kinetics series and
// returns its own word count.
int32_t Build_span_line_program(O* o, Scan_cursor hc, const Superroi_node* band, int32_t* width,
                                uint16_t first_pattern, uint16_t closing_pattern) {
  int32_t words = 0, pixels = 0, last_end = 0;
  for (const Superroi_node* span = band != nullptr ? band->spans : nullptr; span != nullptr; span = span->spans) {
    const int32_t before = span == band->spans ? o->col_predummy + span->start - 1 : span->start - last_end - 1;
    words += Build_pixel_run(o, hc, before, 1, kHzSkip, true, false);
    const int32_t n = span->end - span->start + 1;
    if (n > 0) {
      words += Emit_scan_word(hc, first_pattern);
      words += Emit_horizontal_repeat(hc, n - 2, kHzNormal);
      if (n > 1) words += Emit_scan_word(hc, closing_pattern);
      pixels += n;
    }
    last_end = span->end;
  }
  words += Build_pixel_run(o, hc, o->sensor_columns + o->col_postdummy - last_end, 1, kHzSkip, true, true);
  if (width != nullptr) *width = pixels;
  return words;
}

void Build_looped_band_scan(O* o, Scan_cursor hc, Scan_cursor vc, const Superroi_node* band, int32_t shift_kind,
                            int32_t* hw, int32_t* vw, int32_t* binned_line, int32_t* binned_rows) {
  const Scan_page_settings* s = Scan_settings(o);
  const int32_t b = std::max<int32_t>(band->group, 1);
  // Whole bins only: rows 1 to 10 with b = 4 give 2, and the last two rows are not read by this
  // loop.
  const int32_t count = (band->end - band->start + 1) / b;
  const uint16_t shift = Shift_pattern(shift_kind);
  int32_t h = 0, v = 0, pixels = 0;
  if (count > 0) {
    v += Emit_vertical_loop_mark(vc, kVtDummy);
    // Mode 2 puts a single shift inside the loop ahead of the binned one, so it recurs on each
    // pass, with a skipped line to go with it.
    if (s->band_shift_mode == 2) {
      v += Emit_vertical_shifts(o, vc, 1, shift, false, true);
      h += Build_skip_line(o, hc, Line_length(o), 1, true);
    }
    v += Emit_vertical_shifts(o, vc, b, shift, false, true);
    v += Emit_vertical_loop_exec(vc, kVtDummy, count);
    h += Build_roi_line_program(o, hc, band, &pixels);
  }
  if (s->extra_rows > 0) {
    // The extra rows as one minimum block of their own.
    Scan_readout_block* rb = Readout_block(o);
    // The block builder takes its group settings from the shared readout block, so they are
    // replaced for this one call. They must be put back before leaving, or later blocks would be
    // cut with these sizes.
    const int32_t size = rb->repeat_group_size, blocks = rb->repeat_group_count, chunk = rb->chunk_size;
    rb->repeat_group_size = s->extra_rows;
    rb->repeat_group_count = 0;
    rb->chunk_size = 0;
    Build_row_shift_block(o, hc, vc, shift_kind, s->extra_rows, Line_length(o), 1, &h, &v);
    rb->repeat_group_size = size;
    rb->repeat_group_count = blocks;
    rb->chunk_size = chunk;
  }
  // Only ever set here, so one binned band is enough to mark the whole page.
  if (b > 1) Scan_settings(o)->binned_lines_seen = 1;
  if (hw != nullptr) *hw += h;
  if (vw != nullptr) *vw += v;
  if (binned_line != nullptr) *binned_line = pixels;
  // The extra rows are not included in this count.
  if (binned_rows != nullptr) *binned_rows = count;
}

// Number of lines that the pipeline holds back: a length of 2148 with 100 predummies and lines of
// 1024 gives 2. It is 0 when the chip has no readout length, and a line length of 0 is refused
// before the division.
int32_t Get_pipeline_lines(O* o) {
  uint16_t length = 0, predummy = 0;
  const int32_t line = Line_length(o);
  if (!Get_chip_readout_length(o->sensor_type, &length, &predummy) || line <= 0) return 0;
  return std::max(0, (length - predummy) / line);
}

void Build_pipeline_band_scan(O* o, Scan_cursor hc, Scan_cursor vc, const Superroi_node* band, int32_t shift_kind,
                              int32_t* hw, int32_t* vw, int32_t* binned_line, int32_t* binned_rows) {
  const int32_t pipeline = Get_pipeline_lines(o);
  const int32_t b = std::max<int32_t>(band->group, 1);
  const int32_t count = (band->end - band->start + 1) / b;
  const uint16_t shift = Shift_pattern(shift_kind);
  int32_t h = 0, v = 0, pixels = 0;
  // Builds a line that arrives while the pipeline still delivers rows from before the band.
  const Line_builder discard = [&](Scan_cursor c) { return Build_skip_line(o, c, Line_length(o), 1, true); };
  const Line_builder roi_line = [&](Scan_cursor c) { return Build_roi_line_program(o, c, band, &pixels); };
  // Lines of H_EN alone: the pipeline moves on without a shift.
  auto flush = [&](int32_t n, const Line_builder& line) {
    if (n <= 0) return;
    // From five lines on, one vertical loop replaces the written-out words and the horizontal line
    // is built once; shorter runs repeat both.
    if (n >= 5) {
      v += Emit_vertical_loop_mark(vc, kVtDummy) + Emit_h_en(o, vc) + Emit_vertical_loop_exec(vc, kVtDummy, n);
      h += line(hc);
      return;
    }
    for (int32_t i = 0; i < n; ++i) {
      v += Emit_h_en(o, vc);
      h += line(hc);
    }
  };
  // With pipeline 3 and count 10, three lines are discarded, seven read during the shifts and
  // three flushed. With count 2, two are discarded, one more is flushed away and two are read.
  // Either way count lines are read.
  const int32_t ahead = std::min(pipeline, count);
  Build_row_lines(o, hc, vc, ahead, b, shift, discard, &h, &v);
  Build_row_lines(o, hc, vc, count - ahead, b, shift, roi_line, &h, &v);
  // A band shorter than the pipeline: its first row comes out only after
  // pipeline - count more lines, which are discarded.
  flush(pipeline - ahead, discard);
  // Must come last: these are the band's final rows, still in the pipeline when the shifting ends.
  flush(ahead, roi_line);
  if (b > 1) Scan_settings(o)->binned_lines_seen = 1;
  if (hw != nullptr) *hw += h;
  if (vw != nullptr) *vw += v;
  if (binned_line != nullptr) *binned_line = pixels;
  if (binned_rows != nullptr) *binned_rows = count;
}

int32_t Build_spectra_kinetics_shifts(O* o, Scan_cursor vc, const Superroi_node* first, int32_t mode,
                                      uint16_t pattern, uint16_t exposure_word, uint16_t closing_word) {
  const int32_t w = o->kinetics_window_size;
  if (w <= 0) return 0;
  // Rounded down: 512 rows with a window of 100 make 5 frames, and the remaining 12 rows get no
  // frame of their own.
  const int32_t frames = o->sensor_rows / w;
  // Rows in front of the first band, counted from 1, so a band starting at row 1 skips none. Other
  // modes do not skip.
  const int32_t skip = mode == 1 && first != nullptr ? std::max(0, first->start - 1) : 0;
  // Inside the frame loop the shifts stay plain: loops do not nest.
  auto parts = [&](bool in_loop) {
    if (!in_loop) return Build_shift_run(o, vc, kVtDummy, pattern, skip) + Build_shift_run(o, vc, kVtDummy, pattern, w);
    return Emit_scan_word(vc, kVtDummy) + Emit_vertical_shifts(o, vc, skip, pattern, false, false) +
           Emit_scan_word(vc, kVtDummy) + Emit_vertical_shifts(o, vc, w, pattern, false, false);
  };
  int32_t words = Emit_scan_word(vc, kVsSetup);
  // The last frame is kept out of the loop because no exposure word follows it. Five frames give 4
  // passes here and one set of shifts below; two frames are written out, as a single pass needs no
  // loop.
  if (frames > 2) {
    words += Emit_vertical_loop_mark(vc, kVtDummy) + parts(true) + Emit_scan_word(vc, exposure_word) +
             Emit_vertical_loop_exec(vc, kVtDummy, frames - 1);
  } else if (frames == 2) {
    words += parts(false) + Emit_scan_word(vc, exposure_word);
  }
  words += parts(false);
  if (closing_word != 0) words += Emit_scan_word(vc, closing_word);
  // Has to follow the optional closing word, because it is handed the complete word count.
  Keep_kinetics_end(o, vc, words);
  return words;
}

/*
 * Runs a scan page in simulation and gathers its pixels, shift counts and time in a ScanRun. The
 * vertical program is walked word by word, and each H_EN word in it walks the next horizontal line
 * program to its end. Both levels use the same Walk and the same Machine, so the step limit and
 * the time cover them together. The line programs must be indexed before the vertical walk, which
 * picks them by order. Each converted pixel holds its row and column rather than a brightness, so
 * the result shows where it was read.
 */
#include "sim/scan_sequencer.h"

#include <algorithm>
#include <cstdio>

namespace sim {

namespace {

constexpr uint16_t kExec = 0x0400, kMark = 0x0800, kBusyClear = 0x4000, kEnd = 0x8000, kHEn = 0x80;
constexpr size_t kMaxSteps = 200000000;  // a runaway page stops here

// Holds references to the tables and both programs, which must outlive it.
struct Machine {
  const ScanTables& t;
  const std::vector<uint16_t>& v;
  const std::vector<uint16_t>& h;
  ScanRun run;
  std::vector<size_t> line_starts;
  size_t steps = 0;
  bool timing = true;  // a line's busy clear hides the rest of its time

  double Part(bool horizontal, uint16_t value) const {
    auto it = t.times.find({horizontal, value});
    return it != t.times.end() ? it->second : 0.0;
  }
  // The flags and the selector run side by side, so the longer one counts: 5 us and 2 us cost 5
  // us. An entry missing from the times costs nothing.
  double Cost(bool horizontal, uint16_t word, uint16_t flags) const {
    const double f = flags != 0 ? Part(horizontal, flags) : 0.0;
    const double s = Part(horizontal, word & 0xFF);
    return f > s ? f : s;
  }
  // Returns false so that a failing walk can return it directly; the step functions turn it into
  // -1.
  bool Fail(const char* what, size_t at) {
    char text[96];
    std::snprintf(text, sizeof text, "%s at word %zu", what, at);
    run.error = text;
    return false;
  }

  // The offsets at which each line program starts.
  bool Index_lines() {
    size_t start = 0;
    for (size_t i = 0; i < h.size(); ++i) {
      if (h[i] & kExec) {
        // The word after a loop end is a count. It is skipped because its bits could pass for
        // flags, such as an end of line.
        ++i;
        continue;
      }
      if (h[i] & kEnd) {
        line_starts.push_back(start);
        start = i + 1;
      }
    }
    return true;
  }

  // One program walked with one level of loops (loops do not nest).
  template <typename Step>
  bool Walk(const std::vector<uint16_t>& words, size_t from, bool horizontal, Step step, size_t* end_at) {
    // passes is the number of the body's current pass, starting at 1. A negative result from step
    // ends the walk, and step must then have set the error.
    size_t loop_start = 0, passes = 0;
    bool in_loop = false;
    for (size_t i = from; i < words.size(); ++i) {
      if (++steps > kMaxSteps) return Fail("runaway program", i);
      const uint16_t w = words[i];
      if (w & kMark) {
        if (in_loop) return Fail("nested loop", i);
        if (timing) run.time_us += Cost(horizontal, w, kMark);
        in_loop = true;
        passes = 1;
        // The body starts after the mark word, so the mark word itself runs only once however many
        // passes follow.
        loop_start = i + 1;
        int r = step(w, i, true);
        if (r < 0) return false;
        continue;
      }
      if (w & kExec) {
        if (!in_loop) return Fail("loop end without a loop start", i);
        if (i + 1 >= words.size()) return Fail("loop end without its count", i);
        const uint32_t g = words[i + 1];
        // First, middle and last passes have their own times. A count of 3 gives 0x0400, 0x0401,
        // 0x0402; a count of 0 or 1 makes a single pass at 0x0400.
        const uint16_t pass = passes == 1 ? 0x0400 : passes < g ? 0x0401 : 0x0402;
        if (timing) run.time_us += Cost(horizontal, w, pass);
        if (step(w, i, false) < 0) return false;
        if (passes < g) {
          ++passes;
          if (!horizontal) step(w, i, true);  // restart the body's line programs
          // One less than the target, because the for loop adds one before the next word.
          i = loop_start - 1;
          continue;
        }
        in_loop = false;
        ++i;
        continue;
      }
      // Time is added before the step, so a word carrying the busy clear is still counted and only
      // the words after it are hidden.
      if (timing) run.time_us += Cost(horizontal, w, w & 0xFF00);
      const int r = step(w, i, false);
      if (r < 0) return false;
      if (w & kEnd) {
        if (in_loop) return Fail("loop left open", i);
        *end_at = i;
        return true;
      }
    }
    return Fail(horizontal ? "line without EOL" : "frame without EOF", words.size());
  }
};

}  // namespace

ScanTables Generic_scan_tables() {
  ScanTables t;
  t.vertical = {{0, VerticalAction::Dummy},
                {1, VerticalAction::ShiftImage},
                {2, VerticalAction::ShiftStorage},
                {3, VerticalAction::ShiftBoth},
                {4, VerticalAction::Setup},
                {5, VerticalAction::Return},
                {17, VerticalAction::ShiftImage},
                {18, VerticalAction::ShiftStorage},
                {19, VerticalAction::ShiftBoth},
                {20, VerticalAction::Dummy},
                {0x80, VerticalAction::Dummy}};
  t.horizontal = {{0, HorizontalAction::Dummy},      {24, HorizontalAction::Dummy},
                  {1, HorizontalAction::Skip},       {2, HorizontalAction::Convert},
                  {5, HorizontalAction::Convert},    {3, HorizontalAction::Accumulate},
                  {4, HorizontalAction::Accumulate}, {17, HorizontalAction::GroupSkip},
                  {25, HorizontalAction::Accumulate}};
  for (uint16_t pbc : {6, 7, 19, 20, 21, 23}) t.horizontal[pbc] = HorizontalAction::Bias;
  return t;
}

// A run without lines is rectangular with size 0 x 0. On false the outputs are left unwritten.
bool ScanRun::rectangular(uint32_t* width, uint32_t* height) const {
  const size_t w = lines.empty() ? 0 : lines.front().size();
  for (const auto& l : lines)
    if (l.size() != w) return false;
  *width = static_cast<uint32_t>(w);
  *height = static_cast<uint32_t>(lines.size());
  return true;
}

std::vector<std::vector<uint16_t>> ScanRun::frames() const {
  std::vector<std::vector<uint16_t>> out;
  for (size_t f = 0; f < frame_starts.size(); ++f) {
    // A frame reaches to the start of the next one, the last to the end of the lines.
    const size_t end = f + 1 < frame_starts.size() ? frame_starts[f + 1] : lines.size();
    std::vector<uint16_t> pixels;
    for (size_t i = frame_starts[f]; i < end; ++i) pixels.insert(pixels.end(), lines[i].begin(), lines[i].end());
    out.push_back(std::move(pixels));
  }
  return out;
}

ScanRun Run_scan_page(const ScanTables& tables, const std::vector<uint16_t>& vertical,
                      const std::vector<uint16_t>& horizontal) {
  Machine m{tables, vertical, horizontal, {}, {}, 0};
  m.Index_lines();
  size_t next_line = 0, line_at_mark = 0;
  uint32_t line_pixels = 0, line_row = 0;
  uint32_t well_start = 0;
  size_t info_next = 0;
  std::vector<uint16_t> line;
  std::vector<PixelSource> line_sources;
  const bool track = tables.track_sources;
  std::vector<uint32_t> register_rows;  // the row in the register at each line program
  // The pass (frames closed so far) and the row count at its start.
  uint32_t pass = 0, pass_first_row = 0;
  bool new_frame = true;
  std::vector<uint32_t> converted;  // the register positions the line converted (two halves)
  // The row has at most the 8 bits above the column. With 5 row bits, row 35 reads as 3, so row
  // 35, column 7 gives 0x0307, and 0x2307 in an odd pass whose flag is 0x2000.
  const uint32_t row_mask = tables.row_bits >= 8 ? 0xFFu : (1u << tables.row_bits) - 1u;
  auto encode = [&](uint32_t row, uint32_t column) {
    uint32_t v = ((row & row_mask) << 8) | (column & 0xFF);
    if (pass & 1) v |= tables.pass_flag;
    return static_cast<uint16_t>(v);
  };

  auto h_step = [&](uint16_t w, size_t at, bool) -> int {
    if (w & kBusyClear) m.timing = false;
    const uint16_t sel = w & 0xFF;
    auto it = tables.horizontal.find(sel);
    if (it == tables.horizontal.end()) return m.Fail("unknown horizontal selector", at), -1;
    if (it->second == HorizontalAction::Info) {
      // info_next carries on from line to line, so the words repeat over the whole run and not per
      // line.
      line.push_back(tables.info_words.empty() ? 0 : tables.info_words[info_next++ % tables.info_words.size()]);
      // An empty source keeps line_sources in step with line, entry for entry.
      if (track) line_sources.push_back({});
      return 0;
    }
    if (it->second == HorizontalAction::Pad) {
      line.push_back(0);
      if (track) line_sources.push_back({});
      return 0;
    }
    // A word clocks pixels_per_word pixels (prebinning); each conversion
    // delivers convert_width pixels (a sensor read in units of several).
    const uint32_t n = it->second == HorizontalAction::Dummy ? 0 : std::max<uint32_t>(tables.pixels_per_word, 1);
    const uint32_t width = tables.convert_width > 0 ? tables.convert_width : 1;
    for (uint32_t k = 0; k < n; ++k) {
      ++line_pixels;
      ++m.run.pixel_shifts;
      if (it->second == HorizontalAction::Bias) ++m.run.bias_pixels;
      if (it->second == HorizontalAction::Convert)
        for (uint32_t j = 1; j <= width; ++j) {
          // Positions count from 1, and line_pixels is already advanced: with a width of 4 the
          // second clock gives 5 to 8.
          const uint32_t position = (line_pixels - 1) * width + j;
          line.push_back(encode(line_row, position));
          if (tables.two_halves) converted.push_back(position);
          if (track) line_sources.push_back(PixelSource{well_start + 1, line_pixels});
        }
      // Accumulate leaves the well open, so its pixels join the next conversion: two accumulates
      // and a convert at the line's start give the source 1 to 3.
      if (it->second != HorizontalAction::Accumulate) well_start = line_pixels;
    }
    return 0;
  };
  auto v_step = [&](uint16_t w, size_t at, bool mark) -> int {
    if (mark) {
      // Walk passes mark = true for two events: the mark word itself, which goes on to run its
      // selector below, and a new pass, which only rewinds next_line.
      if (w & kMark) line_at_mark = next_line;
      else next_line = line_at_mark;  // another pass: the same line programs
      if (!(w & kMark)) return 0;
    }
    const uint16_t sel = w & 0xFF;
    if (sel == kHEn) {
      ++m.run.h_en_count;
      if (next_line >= m.line_starts.size()) return m.Fail("H_EN with no line program", at), -1;
      line.clear();
      line_sources.clear();
      converted.clear();
      line_pixels = 0;
      well_start = 0;
      if (tables.row_per_line) ++m.run.row_shifts;
      register_rows.push_back(m.run.row_shifts);
      const size_t n = register_rows.size();
      // With a line_lag of 1 and register rows 1, 2, 3, the third line shows row 2. Subtracting
      // the pass's first row makes the rows count anew in each pass.
      line_row = (n > tables.line_lag ? register_rows[n - 1 - tables.line_lag] : 0) - pass_first_row;
      size_t end = 0;
      const bool ok = m.Walk(horizontal, m.line_starts[next_line], true, h_step, &end);
      // Undoes a busy clear met in the line, so that the vertical words after it cost time again.
      m.timing = true;
      if (!ok) return -1;
      ++next_line;
      // The right output read the mirror positions; sent in column order.
      const uint32_t register_length = line_pixels * (tables.convert_width > 0 ? tables.convert_width : 1);
      // Walking backwards turns the mirror positions into rising order: with a register of 4
      // pixels, conversions 1 to 4 give 5, 6, 7, 8.
      for (auto p = converted.rbegin(); p != converted.rend(); ++p) {
        line.push_back(encode(line_row, 2 * register_length + 1 - *p));
        if (track) line_sources.push_back(PixelSource{2 * register_length + 1 - *p, 2 * register_length + 1 - *p});
      }
      // A line program that delivers no pixels, such as one that only skips, adds no line and
      // doesn't open a frame.
      if (!line.empty()) {
        if (new_frame) m.run.frame_starts.push_back(m.run.lines.size());
        new_frame = false;
        m.run.lines.push_back(line);
        if (track) {
          m.run.sources.push_back(line_sources);
          m.run.line_h_en.push_back(static_cast<uint32_t>(n - 1));
        }
      }
      return 0;
    }
    auto it = tables.vertical.find(sel);
    if (it == tables.vertical.end()) return m.Fail("unknown vertical selector", at), -1;
    switch (it->second) {
      case VerticalAction::ShiftImage:
        ++m.run.image_shifts;
        // On a frame transfer sensor the image shift alone brings no new row to the register; only
        // a storage shift does.
        if (!tables.frame_transfer) ++m.run.row_shifts;
        break;
      case VerticalAction::ShiftStorage: ++m.run.row_shifts; break;
      case VerticalAction::Return: ++m.run.return_shifts; break;
      case VerticalAction::EndFrame:
        ++pass;
        pass_first_row = m.run.row_shifts;
        // The frame is opened by the next line that has pixels, so an end of frame at the page's
        // end leaves no empty frame behind.
        new_frame = true;
        break;
      case VerticalAction::ShiftBoth:
        ++m.run.image_shifts;
        ++m.run.row_shifts;
        break;
      default: break;
    }
    return 0;
  };
  size_t end = 0;
  m.run.ok = m.Walk(vertical, 0, false, v_step, &end);
  if (track) m.run.h_en_rows = register_rows;
  // A failed run gives no partial picture; the error text, the counters and the time reached stay
  // for diagnosis.
  if (!m.run.ok) {
    m.run.lines.clear();
    m.run.frame_starts.clear();
    m.run.sources.clear();
    m.run.line_h_en.clear();
  }
  return m.run;
}

}  // namespace sim

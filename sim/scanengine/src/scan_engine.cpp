// The shared scan engine of the simulated older controllers: see scan_engine.h.
#include "sim/scan_engine.h"

#include <algorithm>
#include <utility>

#include "sim/dma_frames.h"

namespace sim {

namespace {

struct Loop {
  uint32_t body;
  int64_t remaining;  // -1 until the loop end is first reached
};

// One converted value of a dual readout with the sensor place it came from.
struct Placed {
  uint32_t line, pixel;
  uint16_t value;
};

}  // namespace

// The byte's operation runs first and its loop bits are handled after, so a loop byte also does
// its own work. PxEOFrame returns from inside the switch, before any loop control. A failure
// returns the frame as far as it got, with ok still false.
ScanFrame Execute_scan_program(const std::vector<uint8_t>& memory, uint32_t start, uint64_t max_operations,
                               const ScanMode& mode) {
  ScanFrame f;
  const bool dual = mode.dual;
  const double* const op_times_us = mode.op_times_us;
  if (dual && (mode.sensor.lines == 0 || mode.sensor.line_length == 0)) {
    f.error = "a dual readout without the sensor's geometry";
    return f;
  }
  const uint32_t X = mode.sensor.lines, L = mode.sensor.line_length;
  // The low half takes the odd one: L = 5 gives 3 low and 2 high pixels, and X splits alike.
  const uint32_t low_pixels = (L + 1) / 2, high_pixels = L - low_pixels;
  const uint32_t low_lines = (X + 1) / 2, high_lines = X - low_lines;
  std::vector<Loop> loops;
  std::vector<Placed> placed;
  uint32_t pos = start;
  uint32_t line = 0, pixel = 0, converted_in_line = 0;
  // Dual readout: lines moved into the high serial register, clocks of the
  // high pixel half, the line halves.
  uint32_t high_line = 0, high_clock = 0;
  bool halves = false;
  bool in_group_run = false;
  auto end_line = [&]() {
    if (converted_in_line != 0) f.line_lengths.push_back(converted_in_line);
    converted_in_line = 0;
  };
  auto convert = [&]() {
    if (!dual) {
      f.pixels.push_back(Scan_pixel_value(line, pixel));
      ++converted_in_line;
      return;
    }
    // The two clocks count inward from both ends. With L = 5, one low-only fill and two pixel
    // clocks leave pixel at 3 and high_clock at 2, which is pixel 5 + 1 - 2 = 4. Clocks beyond a
    // half's length place nothing.
    auto from_register = [&](uint32_t l) {
      if (pixel <= low_pixels) placed.push_back({l, pixel, Scan_pixel_value(l, pixel)});
      if (high_clock >= 1 && high_clock <= high_pixels) {
        const uint32_t p = L + 1 - high_clock;
        placed.push_back({l, p, Scan_pixel_value(l, p)});
      }
    };
    // With the halves on, the low register yields nothing after low_lines, and the high one counts
    // back from X: for X = 5 its first line is 5, its second 4.
    if (line <= low_lines || !halves) from_register(line);
    if (halves && high_line >= 1 && high_line <= high_lines) from_register(X + 1 - high_line);
  };
  auto pixel_clock = [&]() {
    ++pixel;
    ++high_clock;
    ++f.pixel_shifts;
  };
  while (true) {
    if (pos >= memory.size()) {
      f.error = "the program runs past the scan memory";
      return f;
    }
    if (++f.operations > max_operations) {
      f.error = "too many operations";
      return f;
    }
    const uint8_t byte = memory[pos];
    const uint8_t op = byte & 0xF1;
    const bool vram = (byte & 8) != 0;
    if (op_times_us != nullptr) {
      const bool group = (byte >> 4) == 2;
      // Byte 0x51 looks up entry 5 | 16 = 21. Any byte outside 0x20 to 0x2F ends the run, so the
      // next PxGroup uses entry 16 again.
      double t = op_times_us[group && !in_group_run ? 16 : (byte >> 4) | ((byte & 1) << 4)];
      in_group_run = group;
      // Loop bytes take at least the loop control's time: 0.2 us to open;
      // to close, 0.55 us on the first pass, 0.35 on the middle ones and
      // 0.4 (outermost loop) or 0.55 (nested) on the last.
      if ((byte & 6) == 4) {
        t = std::max(t, 0.2);
      } else if ((byte & 6) == 6 && !loops.empty() && pos + 2 < memory.size()) {
        const Loop& l = loops.back();
        // Only peeks at the count; the loop control below loads it. An outermost count of 2 has
        // the minimums 0.55, 0.35 and 0.4, while a count of 0 gets the last-pass time at once.
        const int64_t left = l.remaining < 0 ? (memory[pos + 1] | (memory[pos + 2] << 8)) : l.remaining;
        if (left == 0) t = std::max(t, loops.size() == 1 ? 0.4 : 0.55);
        else t = std::max(t, l.remaining < 0 ? 0.55 : 0.35);
      }
      f.time_us += t;
      if ((byte >> 4) == 0xD && f.first_vseol_us < 0) f.first_vseol_us = f.time_us;
    }
    switch (op) {
      case 0x00:
      case 0x30:
        pixel_clock();
        convert();
        break;
      case 0x10:
      case 0x20:
      case 0xE0:
        pixel_clock();
        break;
      case 0x40:
        if (dual && vram) {
          ++pixel;  // the longer half alone
          ++f.pixel_shifts;
        }
        break;
      case 0x50:
      case 0xD0:
        end_line();
        ++line;
        if (dual && halves && !vram) ++high_line;
        ++f.line_shifts;
        pixel = 0;
        high_clock = 0;
        break;
      case 0x90:
        if (dual) halves = !halves;
        break;
      case 0x70:
        end_line();
        if (dual) {
          // Sorts by the full line number, not the value's high byte, so lines past 255 keep their
          // place. Stability keeps repeated conversions of one pixel in readout order.
          std::stable_sort(placed.begin(), placed.end(), [](const Placed& a, const Placed& b) {
            return a.line != b.line ? a.line < b.line : a.pixel < b.pixel;
          });
          for (size_t i = 0; i < placed.size(); ++i) {
            f.pixels.push_back(placed[i].value);
            if (i == 0 || placed[i].line != placed[i - 1].line)
              f.line_lengths.push_back(1);
            else
              ++f.line_lengths.back();
          }
        }
        f.ok = true;
        return f;
      default:
        break;
    }
    if ((byte & 6) == 4) {
      loops.push_back({pos + 1, -1});
      ++pos;
    } else if ((byte & 6) == 6) {
      if (loops.empty()) {
        f.error = "a loop end without its start";
        return f;
      }
      if (pos + 2 >= memory.size()) {
        f.error = "a loop count past the scan memory";
        return f;
      }
      Loop& l = loops.back();
      // Loaded once per entry: count bytes 02 00 run the body three times. The pop below makes an
      // inner loop read its count afresh when the outer one comes round.
      if (l.remaining < 0) l.remaining = memory[pos + 1] | (memory[pos + 2] << 8);
      if (l.remaining > 0) {
        --l.remaining;
        pos = l.body;
      } else {
        loops.pop_back();
        // Steps over the loop end and its two count bytes, which would otherwise run as
        // operations.
        pos += 3;
      }
    } else {
      ++pos;
    }
  }
}

int Deliver_scan_frame(SimPciSystem& system, int card, const std::vector<uint8_t>& memory, uint32_t start,
                       const ScanMode& mode, ScanFrame* frame) {
  ScanFrame f = Execute_scan_program(memory, start, kScanMaxOperations, mode);
  int groups = -1;
  // A failed run never reaches the DMA, but its partial frame and error still go out through
  // frame.
  if (f.ok) groups = Deliver_pixel_frame(system, card, f.pixels);
  if (frame != nullptr) *frame = std::move(f);
  return groups;
}

}  // namespace sim

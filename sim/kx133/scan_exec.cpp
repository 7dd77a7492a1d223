// The simulated KX133 scan engine: see scan_exec.h.
#include "scan_exec.h"

#include "sim/dma_frames.h"

namespace sim {

namespace {

struct Loop {
  uint32_t body;
  int64_t remaining;  // -1 until the loop end is first reached
};

}  // namespace

Kx133ScanFrame Execute_kx133_scan(const std::vector<uint8_t>& memory, uint32_t start, uint64_t max_operations) {
  Kx133ScanFrame f;
  std::vector<Loop> loops;
  uint32_t pos = start;
  uint32_t line = 0, pixel = 0, converted_in_line = 0;
  auto end_line = [&]() {
    if (converted_in_line != 0) f.line_lengths.push_back(converted_in_line);
    converted_in_line = 0;
  };
  auto convert = [&]() {
    f.pixels.push_back(Kx133_pixel_value(line, pixel));
    ++converted_in_line;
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
    switch (op) {
      case 0x00:
        ++pixel;
        ++f.pixel_shifts;
        convert();
        break;
      case 0x10:
      case 0x20:
      case 0xE0:
        ++pixel;
        ++f.pixel_shifts;
        break;
      case 0x30:
        ++pixel;
        ++f.pixel_shifts;
        convert();
        break;
      case 0x50:
      case 0xD0:
        end_line();
        ++line;
        ++f.line_shifts;
        pixel = 0;
        break;
      case 0x70:
        end_line();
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
      if (l.remaining < 0) l.remaining = memory[pos + 1] | (memory[pos + 2] << 8);
      if (l.remaining > 0) {
        --l.remaining;
        pos = l.body;
      } else {
        loops.pop_back();
        pos += 3;
      }
    } else {
      ++pos;
    }
  }
}

Kx133ScanFrame Execute_kx133_scan(const Kx133Controller& controller) {
  return Execute_kx133_scan(controller.scan_memory, controller.scan_address_register * 256u);
}

int Deliver_kx133_frame(SimPciSystem& system, int card, const Kx133Controller& controller, Kx133ScanFrame* frame) {
  Kx133ScanFrame f = Execute_kx133_scan(controller);
  int groups = -1;
  if (f.ok) groups = Deliver_pixel_frame(system, card, f.pixels);
  if (frame != nullptr) *frame = std::move(f);
  return groups;
}

}  // namespace sim

// The simulated Tessmar head's frames: the taken-over readout program run
// by the shared scan engine, then read by the ports. With register 1044 = 1
// the four ports run it at once, each over its quarter from its own corner,
// and the frame is the four results put back in sensor orientation; with
// 1044 = 0 the port of the port configuration runs it over the whole sensor.
// Readout time: 1 microsecond per executed operation, whole milliseconds
// rounded up.
#include <cmath>

#include "sim/scan_engine.h"
#include "sim/tessmar_head.h"

namespace sim {

bool TessmarHead::make_frame() {
  frame_.clear();
  frame_rows_ = frame_columns_ = 0;
  const ScanFrame run = Execute_scan_program(scan_, taken_address_);
  if (!run.ok) {
    error_ = run.error;
    return false;
  }
  readout_ms_ = static_cast<uint32_t>(std::ceil(static_cast<double>(run.operations) / 1000.0));
  const uint32_t h = static_cast<uint32_t>(run.line_lengths.size());
  const uint32_t w = h != 0 ? run.line_lengths[0] : 0;
  for (uint32_t n : run.line_lengths)
    if (n != w) {
      error_ = "lines of different lengths";
      return false;
    }
  if (h == 0 || w == 0 || run.pixels.size() != static_cast<size_t>(h) * w) {
    error_ = "no image";
    return false;
  }
  // The program's coordinates of the pixel at (line i, pixel j) of its output.
  auto line_of = [&](uint32_t i, uint32_t j) { return uint32_t{run.pixels[i * w + j]} >> 8; };
  auto pixel_of = [&](uint32_t i, uint32_t j) { return uint32_t{run.pixels[i * w + j]} & 0xFFu; };
  auto value = [&](uint32_t port, uint32_t i, uint32_t j) {
    return pixel_value(sensor_row(port, line_of(i, j)), sensor_column(port, pixel_of(i, j)), port);
  };
  if (four_port()) {
    frame_rows_ = 2 * h;
    frame_columns_ = 2 * w;
    frame_.resize(static_cast<size_t>(frame_rows_) * frame_columns_);
    for (uint32_t i = 0; i < h; ++i)
      for (uint32_t j = 0; j < w; ++j) {
        const uint32_t top = i, bottom = frame_rows_ - 1 - i, left = j, right = frame_columns_ - 1 - j;
        frame_[top * frame_columns_ + left] = value(1, i, j);
        frame_[bottom * frame_columns_ + left] = value(2, i, j);
        frame_[top * frame_columns_ + right] = value(3, i, j);
        frame_[bottom * frame_columns_ + right] = value(4, i, j);
      }
  } else {
    const uint32_t port = port_configuration();
    if (port < 1 || port > 4) {
      error_ = "no such port";
      return false;
    }
    const bool flip_rows = port == 2 || port == 4, flip_columns = port == 3 || port == 4;
    frame_rows_ = h;
    frame_columns_ = w;
    frame_.resize(static_cast<size_t>(h) * w);
    for (uint32_t i = 0; i < h; ++i)
      for (uint32_t j = 0; j < w; ++j) {
        const uint32_t r = flip_rows ? h - 1 - i : i, c = flip_columns ? w - 1 - j : j;
        frame_[r * w + c] = value(port, i, j);
      }
  }
  error_.clear();
  return true;
}

}  // namespace sim

// The demo data path (interface kinds 7 and 15): frames made up by a pattern
// generator, for a host without hardware. While enabled a frame is always
// ready; each lock draws the next frame into the object's own buffer.
//
// The image is image_rows rows of image_columns pixels (long parameters 19
// and 20), row by row. Patterns, with x and y the sensor column and row of a
// pixel (the region's first column and row, parameters 36 and 35, added) and p the frame's phase (0 for the first frame locked after
// Initialize, counting up by one per lock, modulo 256):
//   1 horizontal ramp  x + p
//   2 vertical ramp    y + p
//   3 diagonal ramp    x + y + p
//   4 checkerboard     squares of 16 pixels, full scale or 0, swapping each frame
//   5 flat field       p in every byte of the pixel
// Any other pattern number draws pattern 1. Values are cut to the pixel width.
#include <cstdlib>
#include <cstring>

#include "object.h"

namespace kelda {
namespace {

uint32_t frame_pixels(const DC* dc) {
  if (dc->pixels_per_frame != 0) return dc->pixels_per_frame;
  return dc->image_rows * dc->image_columns;
}

uint32_t demo_initialize(DC* dc) {
  std::free(dc->private_buffer);
  dc->private_buffer = nullptr;
  dc->enabled = 0;
  dc->frames_ready = 0;
  dc->demo_phase = 0;
  uint32_t pixels = frame_pixels(dc);
  if (pixels == 0 || (dc->bytes_per_pixel != 1 && dc->bytes_per_pixel != 2)) return 0;
  if (pixels > 0x40000000u / dc->bytes_per_pixel) return 0;
  dc->private_buffer = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(pixels) * dc->bytes_per_pixel));
  return dc->private_buffer != nullptr ? 1 : 0;
}

uint32_t demo_enable(DC* dc) {
  if (dc->private_buffer == nullptr) return 0;
  dc->enabled = 1;
  return 1;
}

uint32_t demo_disable(DC* dc) {
  dc->enabled = 0;
  dc->frames_ready = 0;
  return 1;
}

uint32_t demo_check(DC* dc) {
  if (!dc->enabled) return dc->status;
  dc->frames_ready = 1;
  return kStatusNewFrame;
}

void draw(DC* dc) {
  uint32_t pixels = frame_pixels(dc);
  uint32_t columns = dc->image_columns != 0 ? dc->image_columns : pixels;
  uint32_t phase = dc->demo_phase;
  uint32_t x = 0, y = 0;
  for (uint32_t i = 0; i < pixels; ++i) {
    uint32_t v = demo_pixel(dc->demo_pattern, phase, dc->column_offset + x, dc->row_offset + y, dc->bytes_per_pixel);
    if (dc->bytes_per_pixel == 2) {
      uint16_t w = static_cast<uint16_t>(v);
      std::memcpy(dc->private_buffer + 2 * static_cast<size_t>(i), &w, 2);
    } else {
      dc->private_buffer[i] = static_cast<uint8_t>(v);
    }
    if (++x == columns) {
      x = 0;
      ++y;
    }
  }
}

uint32_t demo_lock(DC* dc, void** address) {
  if (!dc->enabled || dc->private_buffer == nullptr) {
    if (address) *address = nullptr;
    return 1;
  }
  draw(dc);
  dc->demo_phase = (dc->demo_phase + 1) & 0xFF;
  dc->frames_ready = 0;
  if (address) *address = dc->private_buffer;
  return 1;
}

uint32_t zero(DC*) { return 0; }

}  // namespace

uint32_t demo_pixel(uint32_t pattern, uint32_t phase, uint32_t x, uint32_t y, uint32_t bytes_per_pixel) {
  uint32_t mask = bytes_per_pixel == 1 ? 0xFFu : 0xFFFFu;
  uint32_t v;
  switch (pattern) {
    case 2: v = y + phase; break;
    case 3: v = x + y + phase; break;
    case 4: v = ((x / 16 + y / 16 + phase) & 1) ? mask : 0; break;
    case 5: v = phase * 0x0101u; break;
    default: v = x + phase; break;
  }
  return v & mask;
}

void construct_demo(DC* dc) {
  dc->slot.enable = demo_enable;
  dc->slot.disable = demo_disable;
  dc->slot.initialize = demo_initialize;
  dc->slot.lock_frame = demo_lock;
  dc->slot.reserved_query = zero;
  dc->slot.check_data = demo_check;
}

}  // namespace kelda

// KX120/KX121 computations: type table, readout codes, register 4, the
// exposure counts, the pixel mask and its register-8 stream, the received
// count and the frame expansion.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "controllers/kx120.h"
#include "controllers/register_controller.h"

namespace {

// Computes on tables and on buffers owned by the caller, without touching a controller. A row
// found by Kx120_type_of carries the differences between the types, and the code, exposure and
// mask functions take that row as input. Build_readout_mask_KX120 makes the pixel mask together
// with its register stream. After a readout, the same mask goes to Read_pixel_count_KX120, and
// then with the resulting counts to Expand_frame_data_KX120, which puts the pixels back in their
// places.
constexpr Kx120_code_mode kT1Modes[] = {{0, 1}, {1, 3}, {3, 2}, {4, 6}, {5, 18}, {20, 7},
                                        {25, 5}, {28, 8}, {17, 4}};
constexpr Kx120_code_mode kT2Modes[] = {{0, 1}, {1, 3}, {3, 2}, {4, 6}, {5, 18},  {20, 7},
                                        {25, 5}, {28, 8}, {17, 4}, {32, 9}, {49, 10}, {57, 11}};
constexpr Kx120_code_mode kKx121Modes[] = {{0, 1},  {1, 3},  {3, 2},   {4, 6},   {5, 18},
                                           {20, 7}, {25, 5}, {28, 8},  {32, 9},  {49, 10},
                                           {57, 11}, {17, 15}, {34, 17}};

//                              mode: 0   1  2  3  4  5  6  7  8   9  10  11  12  13  14  15  16  17  18
constexpr Kx120_type kTypes[] = {
    {6, "kx120 t1 controller", Kx120_variant::T1, 50, 0x583F,
     {-1, 0, 3, 1, 1, 1, 4, 4, 4, -1, -1, -1, -1, -1, -1, -1, -1, -1, 5},
     kT1Modes, std::size(kT1Modes), false, false, false, true, false, 0},
    {7, "kx120 t2 controller", Kx120_variant::T2, 50, 0x59FF,
     {-1, 0, 3, 1, 1, 1, 4, 4, 4, 32, 57, 57, -1, -1, -1, -1, -1, -1, 5},
     kT2Modes, std::size(kT2Modes), true, false, true, false, false, 1},
    {8, "kx121 controller", Kx120_variant::KX121, 172, 0xF9FF,
     {-1, 0, 3, 1, 1, 1, 4, 4, 4, 32, 49, 49, -1, -1, -1, 17, -1, 34, 5},
     kKx121Modes, std::size(kKx121Modes), true, true, true, false, true, 1},
};

struct Code_split {
  int32_t code;
  Kx120_mode_split split;
};
// Several codes share one split (4, 20, 28 and 32 all give 0, 0, 1), so a split can't be turned
// back into its code.
constexpr Code_split kCodes[] = {
    {0, {0, 0, 0}},  {1, {1, 0, 0}},  {25, {1, 0, 0}}, {3, {3, 0, 0}},  {17, {17, 0, 0}},
    {4, {0, 0, 1}},  {20, {0, 0, 1}}, {28, {0, 0, 1}}, {32, {0, 0, 1}}, {5, {1, 1, 0}},
    {34, {3, 0, 1}}, {49, {1, 0, 1}}, {57, {1, 0, 1}},
};

}  // namespace

// The pointer leads into the static table and stays valid; an unknown type gives null.
const Kx120_type* Kx120_type_of(int32_t type) {
  for (const auto& t : kTypes)
    if (t.type == type) return &t;
  return nullptr;
}

// An unknown code yields the same zeros as code 0, so only the result tells them apart.
int32_t Get_readout_mode_code_KX120(int32_t code, Kx120_mode_split* out) {
  for (const auto& c : kCodes)
    if (c.code == code) {
      *out = c.split;
      return 1;
    }
  *out = {0, 0, 0};
  return 0;
}

int32_t Get_readout_mode_code_short_KX120(int32_t base, int32_t a, int32_t b) {
  if (base == 2) return b ? 34 : 3;
  // Here a wins over b: base 4 with both set gives 5, with b alone 49. Base 2 above ignores a.
  if (base >= 3 && base <= 5) return a ? 5 : b ? 49 : 1;
  return a ? 4 : b ? 32 : 0;
}

int32_t Mode_register_value_KX120(int32_t base, int32_t a, int32_t b) {
  int32_t v = 0;
  switch (base) {
    case 2: v = 3; break;
    case 3: case 4: case 5: v = 1; break;
    case 6: case 7: case 8: v = 4; break;
    case 9: v = 32; break;
    case 10: case 11: v = 33; break;
    case 15: v = 17; break;
    case 17: v = 35; break;
    case 18: v = 5; break;
    default: v = 0; break;
  }
  if (v == 17) return v;
  // The flags are added to the base value: base 3 with a and b gives 1 + 32 + 4 = 37.
  if (b) v += 0x20;
  if (a) v += 4;
  return v;
}

int32_t Acquisition_code_KX120(const Kx120_type& t, int32_t mode) {
  // The result -1 covers a mode outside the table as well as one the type does not have.
  if (mode < 0 || mode >= static_cast<int32_t>(std::size(t.acq_code))) return -1;
  return t.acq_code[mode];
}

int32_t Acquisition_mode_KX120(const Kx120_type& t, int32_t code) {
  for (size_t i = 0; i < t.slot112_count; ++i)
    if (t.slot112[i].code == code) return t.slot112[i].mode;
  // No table holds mode 0, so 0 clearly means not found.
  return 0;
}

int32_t Compute_exposure_KX120(const Kx120_type& t, double time, int32_t unit, int32_t pixels,
                               int32_t rows, int32_t speed, int32_t readout_code,
                               Kx120_exposure* out) {
  double ms = time;
  if (!Time_to_ms(time, unit, &ms)) ms = time;
  // The upper limit is 2^24 - 1, the largest count that fits the three bytes of
  // Kx121_exposure_bytes. The negated test refuses a NaN too.
  if (!(ms >= 0 && ms <= 16777215.0)) return 0;
  Kx120_exposure e;
  e.time = time;
  e.effective_ms = static_cast<int32_t>(ms);
  if (t.variant == Kx120_variant::KX121) {
    // For the KX121 the count is the time in whole milliseconds, and with these two codes it is at
    // least 1.
    if ((readout_code == 0 || readout_code == 17) && e.effective_ms < 1) e.effective_ms = 1;
    e.count = e.effective_ms;
    *out = e;
    return 1;
  }
  // Widened to 64 bits before multiplying. A single pixel gives 0, and then only the two time
  // fields of the result are written.
  const int64_t readout_pixels = static_cast<int64_t>(pixels - 1) * rows;
  if (readout_pixels <= 0) {
    out->time = e.time;
    out->effective_ms = e.effective_ms;
    return 0;
  }
  const int32_t per_pixel = speed == 2 ? 33 : speed == 5 ? 16 : 10;
  // One readout in milliseconds, from microseconds per pixel. 1025 pixels in one row at speed 2
  // take 1024 * 33 / 1000 = 33.792 ms, so 100 ms is rounded to 3 readouts and the effective time
  // becomes 101 ms.
  const float d = static_cast<float>(readout_pixels) * static_cast<float>(per_pixel) / 1000.0f;
  double n = std::floor(ms / static_cast<double>(d) + 0.5);
  if (n < 1) n = 1;
  // Registers 0 and 2 hold count - 1 in 16 bits.
  if (n > 65536) return 0;
  e.count = static_cast<int32_t>(n);
  e.effective_ms = static_cast<int32_t>(std::floor(static_cast<double>(d * static_cast<float>(n))));
  *out = e;
  return 1;
}

void Kx121_exposure_bytes(int32_t count, uint8_t bytes[3]) {
  // The bytes carry the complement, high byte first: count 1 is sent as FF FF FE.
  const uint32_t c = ~static_cast<uint32_t>(count);
  bytes[0] = static_cast<uint8_t>(c >> 16);
  bytes[1] = static_cast<uint8_t>(c >> 8);
  bytes[2] = static_cast<uint8_t>(c);
}

int32_t Build_readout_mask_KX120(const Kx120_type& t, int32_t pixels, int32_t rows,
                                 const Kx120_region_y* regions, size_t region_count,
                                 Kx120_mask* out) {
  if (pixels < 3 || pixels > kKx120MaxPixels || rows < 1 || rows > 2) return 0;
  // Entry 0 tells whether any pixel was masked; entries from 1 on stand for the pixels, where 1
  // means not read. Without regions all stay 0 and everything is read.
  uint8_t* m = out->bytes;
  std::memset(m, 0, kKx120MaskBytes);
  if (region_count > 0) {
    size_t r = 0;
    for (int32_t k = 0; k < pixels; ++k) {
      // The index only moves forward, so regions must come in ascending order without overlap.
      // With 3..5 and 8..10, pixel 6 moves on to the second region and is masked, being before its
      // start.
      if (k > regions[r].y_end - 1 && r + 1 < region_count) ++r;
      if (k < regions[r].y_start - 1 || k > regions[r].y_end - 1) {
        m[k + 1] = 1;
        m[0] = 1;
      }
    }
  }
  // Two masked pixels in front of every read run are read too.
  for (int32_t p = 1; p <= pixels - 3; ++p)
    if (m[p] && !m[p + 1]) {
      m[p] = 0;
      // The test for p > 1 keeps the flag in entry 0 from being cleared. Masks 1 1 1 0 become 1 0
      // 0 0.
      if (p > 1) m[p - 1] = 0;
    }

  auto& s = out->stream;
  s.clear();
  if (t.leading_one) s.push_back(1);
  // Taken after the leading one, so the padding to 4097 entries does not count it.
  const size_t counted_from = s.size();
  if (t.leading_zero) s.push_back(0);
  for (int32_t p = 2; p <= pixels - 1; ++p) s.push_back(m[p]);
  s.push_back(0);
  // The stream always ends the row with a 0 for the last pixel, so the mask is brought into line
  // with it.
  m[pixels] = 0;
  if (rows == 2) {
    s.insert(s.end(), 4, 0);
    for (int32_t p = 2; p <= pixels - 1; ++p) s.push_back(m[p]);
    s.push_back(0);
    m[pixels + 1] = 0;
    for (int32_t p = 1; p <= pixels; ++p) m[pixels + 1 + p] = m[p - 1];
  }
  if (t.trailer_0x80) s.push_back(0x80);
  if (t.pad_to_4097)
    while (s.size() - counted_from < 4097) s.push_back(0);

  // A base of 1 stands for the first pixel, counted without looking at its mask, and the loop then
  // starts at 2. Only the first row is counted.
  int32_t read = t.read_count_base;
  for (int32_t p = t.read_count_base ? 2 : 1; p <= pixels; ++p)
    if (!m[p]) ++read;
  out->read_count = read;
  return 1;
}

Kx120_counts Read_pixel_count_KX120(const uint8_t* mask, int32_t pixels, int32_t device_count,
                                    int32_t frame_pixels, int32_t frame_rows) {
  Kx120_counts c;
  int32_t n = device_count;
  // A count above the line length is taken to include three extra pixels: for 1024 pixels, 1027
  // becomes 1024.
  if (n > pixels) n -= 3;
  n = std::clamp(n, 0, std::max(pixels, 0));
  c.received = n;
  if (frame_pixels == pixels) {
    c.read = n;
  } else if (n > 3) {
    // Starts at 1 and adds the unmasked entries up to n - 1, so ten received pixels without a mask
    // give 10.
    c.read = 1;
    for (int32_t p = 1; p <= n - 1; ++p)
      if (!mask[p]) ++c.read;
  } else {
    c.read = n;
  }
  const int64_t total = static_cast<int64_t>(std::max(frame_pixels, 0)) * std::max(frame_rows, 0);
  // Capping at the frame size keeps skipped from going negative.
  c.read = static_cast<int32_t>(std::min<int64_t>(c.read, total));
  c.skipped = static_cast<int32_t>(total - c.read);
  return c;
}

// Works in two passes through the work buffer: first the read pixels are moved to the front, then,
// if the mask flag is set, they are spread out to their positions with zeros between. Each copy is
// bounded by both buffer sizes, and a size of 0 or less leaves the frame untouched.
void Expand_frame_data_KX120(const uint8_t* mask, int32_t pixels, int32_t rows,
                             const Kx120_counts& counts, int32_t b, uint8_t* frame,
                             size_t frame_bytes, uint8_t* work, size_t work_bytes) {
  if (b <= 0 || pixels <= 0 || rows <= 0) return;
  const size_t ub = static_cast<size_t>(b);
  const size_t frame_px = frame_bytes / ub;
  const size_t work_px = work_bytes / ub;
  const size_t skipped = static_cast<size_t>(std::max(counts.skipped, 0));
  const size_t read = static_cast<size_t>(std::max(counts.read, 0));
  // Rotate: the read pixels after the skipped ones go to the front.
  size_t out = 0;
  for (size_t i = 0; i < read && skipped + i < frame_px && out < work_px; ++i, ++out)
    std::memcpy(work + out * ub, frame + (skipped + i) * ub, ub);
  for (size_t i = 0; i < skipped && i < frame_px && out < work_px; ++i, ++out)
    std::memcpy(work + out * ub, frame + i * ub, ub);
  if (mask[0]) {
    // The packed pixels go back into the frame, so the spreading below reads from one buffer while
    // it writes to the other.
    if (read != 0) std::memcpy(frame, work, std::min({out, frame_px}) * ub);
    size_t in = 0, w = 0;
    for (int32_t r = 0; r < rows; ++r)
      for (int32_t p = 1; p <= pixels && w < work_px; ++p, ++w) {
        // A masked pixel becomes 0 without using up input: mask 1 0 0 with data A B gives 0 A B.
        // Pixels beyond the frame's data become 0 as well.
        if (mask[p] || in >= frame_px) {
          std::memset(work + w * ub, 0, ub);
          if (!mask[p]) ++in;
        } else {
          std::memcpy(work + w * ub, frame + in * ub, ub);
          ++in;
        }
      }
  }
  const size_t full = static_cast<size_t>(pixels) * static_cast<size_t>(rows);
  std::memcpy(frame, work, std::min({full, frame_px, work_px}) * ub);
}

size_t Expansion_buffer_bytes_KX120(int32_t pixels, int32_t rows) {
  // Allows 4 bytes per pixel and never less than 8000: 1024 by 1 gives 8000, 2048 by 2 gives
  // 16384. Negative sizes count as 0.
  return std::max<size_t>(8000, static_cast<size_t>(std::max(pixels, 0)) * std::max(rows, 0) * 4);
}

// Frame orientation: a frame read in sensor orientation is turned into the
// host's orientation (and back) by the orientation code, pixel for pixel.
//
// With R rows and C columns in sensor orientation and 0-based host
// coordinates (xh, yh), the host pixel comes from the sensor pixel (xs, ys):
//   1  xs = C-1-xh, ys = yh          mirror columns
//   2  xs = xh,     ys = R-1-yh      mirror rows
//   3  both mirrors
//   4  xs = yh,     ys = R-1-xh      axes swapped: the host frame is C rows of R
//   5  xs = yh,     ys = xh
//   6  xs = C-1-yh, ys = R-1-xh
//   7  xs = C-1-yh, ys = xh
// Mirrors move whole rows or reverse them; the swapped codes run a blocked
// transpose in tiles of 8 x 8 pixels (SSE2 for 16-bit pixels), so that both
// frames are walked in cache-sized pieces instead of one of them by stride.
#include <cstdint>
#include <cstring>

#include "core/lifecycle.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

template <typename T>
void Reverse_row(const T* s, T* d, int32_t n) {
  for (int32_t j = 0; j < n; ++j) d[j] = s[n - 1 - j];
}

#if defined(__SSE2__)
inline __m128i Reverse8(__m128i v) {
  v = _mm_shufflelo_epi16(v, 0x1B);
  v = _mm_shufflehi_epi16(v, 0x1B);
  return _mm_shuffle_epi32(v, 0x4E);
}

template <>
void Reverse_row<uint16_t>(const uint16_t* s, uint16_t* d, int32_t n) {
  int32_t j = 0;
  for (; j + 8 <= n; j += 8) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + n - 8 - j));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + j), Reverse8(v));
  }
  for (; j < n; ++j) d[j] = s[n - 1 - j];
}
#endif

// Codes 1 to 3 (and 0): rows kept or reversed, row order kept or reversed.
template <typename T>
void Mirror(const T* src, T* dst, int32_t rows, int32_t columns, bool mirror_x, bool mirror_y) {
  for (int32_t y = 0; y < rows; ++y) {
    const T* s = src + static_cast<size_t>(y) * columns;
    T* d = dst + static_cast<size_t>(mirror_y ? rows - 1 - y : y) * columns;
    if (mirror_x)
      Reverse_row(s, d, columns);
    else
      std::memcpy(d, s, sizeof(T) * static_cast<size_t>(columns));
  }
}

// The swapped codes. The sensor frame S has R rows of C pixels, the host
// frame H has C rows of R pixels; H[yh][xh] = S[ys][xs] with
// yh = flip_y ? C-1-xs : xs and xh = flip_x ? R-1-ys : ys. to_host copies
// S into H, otherwise H back into S.
template <typename T>
struct Swap_map {
  int32_t R, C;
  bool flip_x, flip_y;
  int32_t yh(int32_t xs) const { return flip_y ? C - 1 - xs : xs; }
  int32_t xh(int32_t ys) const { return flip_x ? R - 1 - ys : ys; }
  size_t s_at(int32_t xs, int32_t ys) const { return static_cast<size_t>(ys) * C + xs; }
  size_t h_at(int32_t xs, int32_t ys) const { return static_cast<size_t>(yh(xs)) * R + xh(ys); }
};

template <typename T>
void Swap_scalar_tile(const Swap_map<T>& m, const T* src, T* dst, bool to_host, int32_t ys0, int32_t ys1,
                      int32_t xs0, int32_t xs1) {
  if (to_host) {
    for (int32_t xs = xs0; xs < xs1; ++xs)
      for (int32_t ys = ys0; ys < ys1; ++ys) dst[m.h_at(xs, ys)] = src[m.s_at(xs, ys)];
  } else {
    for (int32_t ys = ys0; ys < ys1; ++ys)
      for (int32_t xs = xs0; xs < xs1; ++xs) dst[m.s_at(xs, ys)] = src[m.h_at(xs, ys)];
  }
}

// An 8 x 8 tile: eight rows in, eight rows out (any element size), each
// output row reversed when asked.
template <typename T>
void Tile8(const T* in, size_t in_stride, T* const* out, bool reverse) {
  for (int j = 0; j < 8; ++j)
    for (int k = 0; k < 8; ++k) out[j][reverse ? 7 - k : k] = in[static_cast<size_t>(k) * in_stride + j];
}

#if defined(__SSE2__)
template <>
void Tile8<uint16_t>(const uint16_t* in, size_t in_stride, uint16_t* const* out, bool reverse) {
  __m128i r[8];
  for (int k = 0; k < 8; ++k) r[k] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + k * in_stride));
  const __m128i a0 = _mm_unpacklo_epi16(r[0], r[1]), a1 = _mm_unpackhi_epi16(r[0], r[1]);
  const __m128i a2 = _mm_unpacklo_epi16(r[2], r[3]), a3 = _mm_unpackhi_epi16(r[2], r[3]);
  const __m128i a4 = _mm_unpacklo_epi16(r[4], r[5]), a5 = _mm_unpackhi_epi16(r[4], r[5]);
  const __m128i a6 = _mm_unpacklo_epi16(r[6], r[7]), a7 = _mm_unpackhi_epi16(r[6], r[7]);
  const __m128i b0 = _mm_unpacklo_epi32(a0, a2), b1 = _mm_unpackhi_epi32(a0, a2);
  const __m128i b2 = _mm_unpacklo_epi32(a1, a3), b3 = _mm_unpackhi_epi32(a1, a3);
  const __m128i b4 = _mm_unpacklo_epi32(a4, a6), b5 = _mm_unpackhi_epi32(a4, a6);
  const __m128i b6 = _mm_unpacklo_epi32(a5, a7), b7 = _mm_unpackhi_epi32(a5, a7);
  __m128i t[8] = {_mm_unpacklo_epi64(b0, b4), _mm_unpackhi_epi64(b0, b4), _mm_unpacklo_epi64(b1, b5),
                  _mm_unpackhi_epi64(b1, b5), _mm_unpacklo_epi64(b2, b6), _mm_unpackhi_epi64(b2, b6),
                  _mm_unpacklo_epi64(b3, b7), _mm_unpackhi_epi64(b3, b7)};
  for (int j = 0; j < 8; ++j)
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out[j]), reverse ? Reverse8(t[j]) : t[j]);
}
#endif

// Bands of this many sensor rows (to host) or host rows (to sensor) are
// finished before the next: every cache line written is filled in one go.
constexpr int32_t kBand = 32;

template <typename T>
void Swap(const T* src, T* dst, int32_t rows, int32_t columns, bool flip_x, bool flip_y, bool to_host) {
  const Swap_map<T> m{rows, columns, flip_x, flip_y};
  const int32_t R = rows, C = columns;
  const int32_t R8 = R & ~7, C8 = C & ~7;
  T* out[8];
  if (to_host) {
    // Tiles of 8 sensor rows x 8 sensor columns become 8 host rows.
    for (int32_t yb = 0; yb < R8; yb += kBand) {
      const int32_t ye = yb + kBand < R8 ? yb + kBand : R8;
      for (int32_t xs = 0; xs < C8; xs += 8)
        for (int32_t ys = yb; ys < ye; ys += 8) {
          for (int j = 0; j < 8; ++j) out[j] = dst + m.h_at(xs + j, flip_x ? ys + 7 : ys);
          Tile8(src + m.s_at(xs, ys), static_cast<size_t>(C), out, flip_x);
        }
    }
    Swap_scalar_tile(m, src, dst, true, 0, R8, C8, C);
    Swap_scalar_tile(m, src, dst, true, R8, R, 0, C);
  } else {
    // The same tiles read from the host frame: 8 host rows x 8 host columns
    // become 8 sensor rows.
    const bool rev = flip_y;  // along a sensor row the host row index runs backwards
    for (int32_t xb = 0; xb < C8; xb += kBand) {
      const int32_t xe = xb + kBand < C8 ? xb + kBand : C8;
      for (int32_t ys = 0; ys < R8; ys += 8)
        for (int32_t xs = xb; xs < xe; xs += 8) {
          // The host tile's first row and column hold sensor row ys (or
          // ys+7 when flipped) and column xs (or xs+7).
          const int32_t first_xs = flip_y ? xs + 7 : xs;
          const int32_t first_ys = flip_x ? ys + 7 : ys;
          for (int k = 0; k < 8; ++k) out[k] = dst + m.s_at(xs, flip_x ? ys + 7 - k : ys + k);
          Tile8(src + m.h_at(first_xs, first_ys), static_cast<size_t>(R), out, rev);
        }
    }
    Swap_scalar_tile(m, src, dst, false, 0, R8, C8, C);
    Swap_scalar_tile(m, src, dst, false, R8, R, 0, C);
  }
}

template <typename T>
void Orient(int32_t code, const void* src, void* dst, int32_t rows, int32_t columns, bool to_host) {
  const T* s = static_cast<const T*>(src);
  T* d = static_cast<T*>(dst);
  if ((code & 4) == 0)
    Mirror(s, d, rows, columns, (code & 1) != 0, (code & 2) != 0);
  else
    Swap(s, d, rows, columns, code == 4 || code == 6, code == 6 || code == 7, to_host);
}

bool Run(int32_t code, const void* src, void* dst, int32_t rows, int32_t columns, int32_t bpp, bool to_host) {
  if (code < 0 || code > 7 || src == nullptr || dst == nullptr || rows < 0 || columns < 0) return false;
  switch (bpp) {
    case 1: Orient<uint8_t>(code, src, dst, rows, columns, to_host); return true;
    case 2: Orient<uint16_t>(code, src, dst, rows, columns, to_host); return true;
    case 4: Orient<uint32_t>(code, src, dst, rows, columns, to_host); return true;
    default: return false;
  }
}

}  // namespace

bool Frame_to_host(int32_t code, const void* src, void* dst, int32_t rows, int32_t columns, int32_t bpp) {
  return Run(code, src, dst, rows, columns, bpp, true);
}

bool Frame_to_sensor(int32_t code, const void* src, void* dst, int32_t rows, int32_t columns, int32_t bpp) {
  return Run(code, src, dst, rows, columns, bpp, false);
}

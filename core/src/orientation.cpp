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
// transpose: blocks staged through small buffers, in tiles of 8 x 8 pixels
// (SSE2 for 16-bit pixels), so that both frames are walked in cache-sized
// pieces instead of one of them by stride.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/lifecycle.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// The build targets the i686 instruction set; tuned for that processor the
// compiler turns the 16-byte copies below into 4-byte loops. Current
// processors run them as written.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC target("tune=generic")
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

// An 8 x 8 transpose: out[j][k] = in[k][j] (any element size); a stride
// may run backwards.
template <typename T>
void Tile8(const T* in, ptrdiff_t in_stride, T* out, ptrdiff_t out_stride) {
  for (ptrdiff_t j = 0; j < 8; ++j)
    for (ptrdiff_t k = 0; k < 8; ++k) out[j * out_stride + k] = in[k * in_stride + j];
}

#if defined(__SSE2__)
template <>
void Tile8<uint16_t>(const uint16_t* in, ptrdiff_t in_stride, uint16_t* out, ptrdiff_t out_stride) {
  auto load = [&](ptrdiff_t k) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + k * in_stride)); };
  const __m128i a0 = _mm_unpacklo_epi16(load(0), load(1)), a1 = _mm_unpackhi_epi16(load(0), load(1));
  const __m128i a2 = _mm_unpacklo_epi16(load(2), load(3)), a3 = _mm_unpackhi_epi16(load(2), load(3));
  const __m128i a4 = _mm_unpacklo_epi16(load(4), load(5)), a5 = _mm_unpackhi_epi16(load(4), load(5));
  const __m128i a6 = _mm_unpacklo_epi16(load(6), load(7)), a7 = _mm_unpackhi_epi16(load(6), load(7));
  const __m128i b0 = _mm_unpacklo_epi32(a0, a2), b1 = _mm_unpackhi_epi32(a0, a2);
  const __m128i b2 = _mm_unpacklo_epi32(a1, a3), b3 = _mm_unpackhi_epi32(a1, a3);
  const __m128i b4 = _mm_unpacklo_epi32(a4, a6), b5 = _mm_unpackhi_epi32(a4, a6);
  const __m128i b6 = _mm_unpacklo_epi32(a5, a7), b7 = _mm_unpackhi_epi32(a5, a7);
  auto store = [&](ptrdiff_t j, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(out + j * out_stride), v); };
  store(0, _mm_unpacklo_epi64(b0, b4));
  store(1, _mm_unpackhi_epi64(b0, b4));
  store(2, _mm_unpacklo_epi64(b1, b5));
  store(3, _mm_unpackhi_epi64(b1, b5));
  store(4, _mm_unpacklo_epi64(b2, b6));
  store(5, _mm_unpackhi_epi64(b2, b6));
  store(6, _mm_unpacklo_epi64(b3, b7));
  store(7, _mm_unpackhi_epi64(b3, b7));
}
#endif

// Blocks of kBlock x kBlock pixels are staged through two small buffers:
// the rows of a block are gathered into one (whole cache lines, in order),
// transposed into the other and written out row by row. Frame rows are
// often a power of two bytes apart; walking them by stride in place would
// make every row of a tile fight for the same cache set. Blocks are taken
// in squares of kSuperBlock pixels so that the pages of both frames that a
// square touches stay within the address-translation cache, and the lines a
// later block reads and writes are fetched ahead while this one is turned.
// (Streaming stores were tried for large frames: scattered over the host
// rows they are several times slower than ordinary ones.)
constexpr int32_t kBlock = 32;
constexpr int32_t kSuperBlock = 256;
constexpr int32_t kPrefetchReadBlocks = 2;
constexpr int32_t kPrefetchWriteBlocks = 1;

template <typename T>
void Transpose_block(const T* in, T* out) {
  for (int32_t i = 0; i < kBlock; i += 8)
    for (int32_t j = 0; j < kBlock; j += 8)
      Tile8(in + static_cast<size_t>(i) * kBlock + j, kBlock, out + static_cast<size_t>(j) * kBlock + i, kBlock);
}

// The staged block a (kBlock sensor rows) straight into the host frame:
// host row j of the block starts at first + j * step. Tiles are taken host
// row group by host row group, so that only eight host lines are being
// written at a time.
template <typename T>
void Transpose_block_out(const T* a, T* first, ptrdiff_t step) {
  for (int32_t j = 0; j < kBlock; j += 8)
    for (int32_t i = 0; i < kBlock; i += 8) Tile8(a + static_cast<size_t>(i) * kBlock + j, kBlock, first + j * step + i, step);
}

// One block row (a multiple of 16 bytes) between a frame and a staging buffer.
inline void Copy_line(void* to, const void* from, size_t bytes) {
#if defined(__SSE2__)
  auto* d = static_cast<__m128i*>(to);
  const auto* s = static_cast<const __m128i*>(from);
  for (size_t q = 0; q < bytes / 16; ++q) _mm_storeu_si128(d + q, _mm_loadu_si128(s + q));
#else
  std::memcpy(to, from, bytes);
#endif
}

inline void Prefetch(const void* p, size_t bytes) {
#if defined(__SSE2__)
  for (size_t off = 0; off < bytes; off += 64) _mm_prefetch(static_cast<const char*>(p) + off, _MM_HINT_T0);
#else
  (void)p;
  (void)bytes;
#endif
}

template <typename T>
void Swap(const T* src, T* dst, int32_t rows, int32_t columns, bool flip_x, bool flip_y, bool to_host) {
  const Swap_map<T> m{rows, columns, flip_x, flip_y};
  const int32_t R = rows, C = columns;
  const int32_t RB = R - R % kBlock, CB = C - C % kBlock;
  alignas(16) T a[kBlock * kBlock];  // sensor rows of the block
  alignas(16) T b[kBlock * kBlock];  // host rows of the block
  const size_t line = sizeof(T) * kBlock;
  // Blocks go in the host's column order (q counts block rows that way),
  // so that the host rows are always written forwards.
  const int32_t row_blocks = RB / kBlock, square = kSuperBlock / kBlock;
  for (int32_t Q0 = 0; Q0 < row_blocks; Q0 += square)
    for (int32_t X0 = 0; X0 < CB; X0 += kSuperBlock) {
      const int32_t Q1 = Q0 + square < row_blocks ? Q0 + square : row_blocks;
      const int32_t X1 = X0 + kSuperBlock < CB ? X0 + kSuperBlock : CB;
      for (int32_t q = Q0; q < Q1; ++q) {
        const int32_t ys0 = (flip_x ? row_blocks - 1 - q : q) * kBlock;
        // First host column of the block; with flip_x its sensor rows run backwards.
        const int32_t hx0 = flip_x ? R - kBlock - ys0 : ys0;
        auto sensor_row = [&](int32_t k) { return ys0 + (flip_x ? kBlock - 1 - k : k); };
        auto host_row = [&](int32_t xs) { return dst + static_cast<size_t>(m.yh(xs)) * R + hx0; };
        for (int32_t xs0 = X0; xs0 < X1; xs0 += kBlock) {
          if (to_host) {
            const int32_t read_ahead = xs0 + kPrefetchReadBlocks * kBlock;
            const int32_t write_ahead = xs0 + kPrefetchWriteBlocks * kBlock;
            if (read_ahead < X1)
              for (int32_t k = 0; k < kBlock; ++k) Prefetch(src + m.s_at(read_ahead, sensor_row(k)), line);
            if (write_ahead < X1)
              for (int32_t j = 0; j < kBlock; ++j) Prefetch(host_row(write_ahead + j), line);
            // The block's sensor rows are read in address order.
            for (int32_t r = 0; r < kBlock; ++r)
              Copy_line(a + static_cast<size_t>(flip_x ? kBlock - 1 - r : r) * kBlock, src + m.s_at(xs0, ys0 + r), line);
            Transpose_block_out(a, host_row(xs0), flip_y ? -static_cast<ptrdiff_t>(R) : static_cast<ptrdiff_t>(R));
          } else {
            for (int32_t j = 0; j < kBlock; ++j)
              Copy_line(b + static_cast<size_t>(j) * kBlock, src + static_cast<size_t>(m.yh(xs0 + j)) * R + hx0, line);
            Transpose_block(b, a);
            for (int32_t k = 0; k < kBlock; ++k)
              Copy_line(dst + m.s_at(xs0, sensor_row(k)), a + static_cast<size_t>(k) * kBlock, line);
          }
        }
      }
    }
  // What the whole blocks leave: the columns to their right, the rows below.
  Swap_scalar_tile(m, src, dst, to_host, 0, RB, CB, C);
  Swap_scalar_tile(m, src, dst, to_host, RB, R, 0, C);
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

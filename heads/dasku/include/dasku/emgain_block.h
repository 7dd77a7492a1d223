#pragma once
// The EM gain table block of NVRAM table 205 (the 64 KB page at 0x50000):
// written by the calibration plug-in, read by the Dasku family's loader.
// Little-endian and packed; offsets are bytes from the start of the table.
//
//   0   4 x 2   header h0..h3: the plug-in writes 1, 0, controller type,
//               sensor; the loader refuses a header with any word 0xFFFF
//   8   22      block, layout A (what the plug-in writes):
//       8   4     calibration date, MMDDYYYY as a decimal number (parameter 348)
//       12  8     temperature set point, degrees C, double (parameter 349)
//       20  8     gain ceiling (maximum EM gain), double
//       28  2     curve count, one per EM-port ADC speed
//     or layout B (one curve; its curve count word is anything else):
//       8   2     point count
//       10  8     maximum EM gain, double
//       18  4     the value of parameter 348
//       22  8     the value of parameter 349, double
//   30          layout A: per curve a 2-byte point count c and c points;
//               layout B: the points
// A point is 10 bytes: the 2-byte DAC value, then the 8-byte gain (double).
// A layout-A block is 30 + the sum over curves of (2 + 10 c) bytes.
#include <cstdint>
#include <cstring>

namespace emgain_block {

inline constexpr int32_t kTableId = 205;
inline constexpr uint32_t kPageAddress = 0x50000;
inline constexpr int32_t kPageBytes = 0x10000;

inline constexpr int32_t kHeaderOffset = 0;
inline constexpr int32_t kHeaderBytes = 8;  // four 16-bit words
inline constexpr int32_t kHeaderFormat = 0;   // h0
inline constexpr int32_t kHeaderReserved = 2; // h1
inline constexpr int32_t kHeaderType = 4;     // h2
inline constexpr int32_t kHeaderSensor = 6;   // h3
inline constexpr uint16_t kFormatWord = 1;

inline constexpr int32_t kBlockOffset = 8;
inline constexpr int32_t kBlockBytes = 22;

// Layout A.
inline constexpr int32_t kDateOffset = 8;
inline constexpr int32_t kSetpointOffset = 12;
inline constexpr int32_t kCeilingOffset = 20;
inline constexpr int32_t kCurveCountOffset = 28;

// Layout B.
inline constexpr int32_t kSinglePointCountOffset = 8;
inline constexpr int32_t kSingleMaxGainOffset = 10;
inline constexpr int32_t kSingleValueOffset = 18;
inline constexpr int32_t kSingleDoubleOffset = 22;

inline constexpr int32_t kCurvesOffset = 30;
inline constexpr int32_t kCountBytes = 2;
inline constexpr int32_t kPointBytes = 10;
inline constexpr int32_t kPointGainOffset = 2;

static_assert(kCurveCountOffset + 2 == kCurvesOffset, "layout A's curve count closes the block");
static_assert(kBlockOffset + kBlockBytes == kCurvesOffset, "the curves follow the block");
static_assert(kSingleDoubleOffset + 8 == kCurvesOffset, "layout B's points follow its block");

// Bytes of one curve: its count word and its points.
constexpr int64_t Curve_bytes(int64_t points) { return kCountBytes + kPointBytes * points; }

// Bytes of a layout-A block with these point counts per curve.
template <typename Counts>
constexpr int64_t Block_size(const Counts& counts) {
  int64_t size = kCurvesOffset;
  for (auto c : counts) size += Curve_bytes(static_cast<int64_t>(c));
  return size;
}

// Offset of a table field inside the 22-byte block read at kBlockOffset.
constexpr int32_t In_block(int32_t table_offset) { return table_offset - kBlockOffset; }

inline uint16_t Get_u16(const uint8_t* b) { return static_cast<uint16_t>(b[0] | (b[1] << 8)); }
inline uint32_t Get_u32(const uint8_t* b) {
  return static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 | static_cast<uint32_t>(b[2]) << 16 |
         static_cast<uint32_t>(b[3]) << 24;
}
inline double Get_f64(const uint8_t* b) {
  uint64_t bits = 0;
  for (int i = 7; i >= 0; --i) bits = bits << 8 | b[i];
  double d;
  std::memcpy(&d, &bits, 8);
  return d;
}
inline void Put_u16(uint8_t* b, uint16_t v) {
  b[0] = static_cast<uint8_t>(v);
  b[1] = static_cast<uint8_t>(v >> 8);
}
inline void Put_u32(uint8_t* b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[i] = static_cast<uint8_t>(v >> (8 * i));
}
inline void Put_f64(uint8_t* b, double d) {
  uint64_t bits;
  std::memcpy(&bits, &d, 8);
  for (int i = 0; i < 8; ++i) b[i] = static_cast<uint8_t>(bits >> (8 * i));
}

}  // namespace emgain_block

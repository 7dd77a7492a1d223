// KX120/KX121: readout codes, register 4, acquisition maps, exposure
// counts, the mask and its register-8 stream, the received count and the
// frame expansion.
#include <gtest/gtest.h>

#include <algorithm>

#include <cstring>
#include <vector>

#include "controllers/kx120.h"

namespace {

// The lookup result is dereferenced unchecked, so pass 6, 7 or 8 here; TableRows shows that type 5
// yields a null pointer.
const Kx120_type& T(int32_t type) { return *Kx120_type_of(type); }

TEST(Kx120Types, TableRows) {
  EXPECT_STREQ(T(6).name, "kx120 t1 controller");
  EXPECT_STREQ(T(7).name, "kx120 t2 controller");
  EXPECT_STREQ(T(8).name, "kx121 controller");
  EXPECT_EQ(T(6).speed_mask, 50u);
  EXPECT_EQ(T(8).speed_mask, 172u);
  EXPECT_EQ(T(6).capability_mask, 0x583Fu);
  EXPECT_EQ(T(7).capability_mask, 0x59FFu);
  EXPECT_EQ(T(8).capability_mask, 0xF9FFu);
  EXPECT_EQ(Kx120_type_of(5), nullptr);
}

TEST(Kx120Codes, SplitAndShortRoundTrip) {
  struct Case { int32_t code, base, a, b, result; };
  const Case cases[] = {{0, 0, 0, 0, 1},  {1, 1, 0, 0, 1},  {25, 1, 0, 0, 1}, {3, 3, 0, 0, 1},
                        {17, 17, 0, 0, 1}, {4, 0, 0, 1, 1}, {20, 0, 0, 1, 1}, {28, 0, 0, 1, 1},
                        {32, 0, 0, 1, 1}, {5, 1, 1, 0, 1},  {34, 3, 0, 1, 1}, {49, 1, 0, 1, 1},
                        {57, 1, 0, 1, 1}, {99, 0, 0, 0, 0}};
  for (const auto& c : cases) {
    // The 7s occur in no expected row, so a pass shows that all three fields were written. That
    // includes the unknown code 99, which returns 0 and still clears them.
    Kx120_mode_split s{7, 7, 7};
    EXPECT_EQ(Get_readout_mode_code_KX120(c.code, &s), c.result) << c.code;
    EXPECT_EQ(s.base, c.base) << c.code;
    EXPECT_EQ(s.a, c.a) << c.code;
    EXPECT_EQ(s.b, c.b) << c.code;
  }
  struct Short { int32_t base, a, b, code; };
  // The base here is a mode number, while the split returns a code's base. Mode 2 with b gives 34,
  // and 34 splits into base 3 and b 1. Flags can be lost on the way: mode 3 with both gives 5,
  // which splits into base 1 and a 1 with b 0.
  const Short shorts[] = {{2, 0, 1, 34}, {2, 1, 0, 3},  {3, 1, 1, 5}, {5, 0, 1, 49},
                          {4, 0, 0, 1},  {0, 1, 1, 4},  {9, 0, 1, 32}, {1, 0, 0, 0}};
  for (const auto& s : shorts)
    EXPECT_EQ(Get_readout_mode_code_short_KX120(s.base, s.a, s.b), s.code) << s.base;
}

TEST(Kx120Codes, ModeRegisterAddsFlags) {
  struct Case { int32_t base, a, b, value; };
  // Flag a adds 4 and b adds 0x20. Base 8 with both gives 4 + 4 + 0x20 = 0x28, where or-ing would
  // give 0x24. Base 15 stays at 17 with both flags set, and base 12 contributes 0, so its 0x24 is
  // the flags alone.
  const Case cases[] = {
      {2, 0, 0, 3},   {4, 0, 0, 1},    {7, 0, 0, 4},  {9, 0, 0, 32}, {10, 0, 0, 33},
      {15, 1, 1, 17}, {17, 0, 0, 35},  {18, 0, 0, 5}, {0, 0, 0, 0},  {12, 1, 1, 0x24},
      // Adding differs from or-ing where the bit is already set.
      {9, 0, 1, 64},  {10, 0, 1, 65},  {11, 0, 1, 65}, {6, 1, 0, 8},  {8, 1, 1, 0x28},
      {17, 0, 1, 67},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Mode_register_value_KX120(c.base, c.a, c.b), c.value) << c.base << " " << c.a << c.b;
}

TEST(Kx120Codes, AcquisitionModesPerType) {
  struct Case { int32_t mode, t1, t2, kx121; };
  // Refusal is -1, because 0 is a valid code, the one for mode 1. The same mode can have different
  // codes: 10 is 57 on type 7 and 49 on type 8.
  const Case cases[] = {{1, 0, 0, 0},     {2, 3, 3, 3},     {4, 1, 1, 1},     {7, 4, 4, 4},
                        {9, -1, 32, 32},  {10, -1, 57, 49}, {11, -1, 57, 49}, {15, -1, -1, 17},
                        {17, -1, -1, 34}, {18, 5, 5, 5},    {0, -1, -1, -1},  {12, -1, -1, -1},
                        {19, -1, -1, -1}, {-3, -1, -1, -1}};
  for (const auto& c : cases) {
    EXPECT_EQ(Acquisition_code_KX120(T(6), c.mode), c.t1) << c.mode;
    EXPECT_EQ(Acquisition_code_KX120(T(7), c.mode), c.t2) << c.mode;
    EXPECT_EQ(Acquisition_code_KX120(T(8), c.mode), c.kx121) << c.mode;
  }
  struct Back { int32_t code, t1, t2, kx121; };
  // Here 0 means that the type has no mode for the code. The way back is not an exact inverse:
  // mode 4 is stored as code 1, which reads back as 3, and on type 7 mode 10 is stored as 57,
  // which reads back as 11.
  const Back backs[] = {{0, 1, 1, 1},   {1, 3, 3, 3},   {3, 2, 2, 2},    {4, 6, 6, 6},
                        {5, 18, 18, 18}, {20, 7, 7, 7}, {25, 5, 5, 5},   {28, 8, 8, 8},
                        {17, 4, 4, 15}, {32, 0, 9, 9},  {49, 0, 10, 10}, {57, 0, 11, 11},
                        {34, 0, 0, 17}, {2, 0, 0, 0}};
  for (const auto& b : backs) {
    EXPECT_EQ(Acquisition_mode_KX120(T(6), b.code), b.t1) << b.code;
    EXPECT_EQ(Acquisition_mode_KX120(T(7), b.code), b.t2) << b.code;
    EXPECT_EQ(Acquisition_mode_KX120(T(8), b.code), b.kx121) << b.code;
  }
}

TEST(Kx120Exposure, ReadoutCounts) {
  // The unit is 1 for microseconds, 2 for milliseconds and 3 for seconds; eff is the exposure in
  // milliseconds that the rounded count really gives.
  struct Case { int32_t type; double time; int32_t unit, pixels, rows, speed, code, result, count, eff; };
  // Types 6 and 7 round to the nearest whole readout, with at least one: 100 / 33.792 = 2.96
  // becomes 3, and 3 * 33.792 = 101.4 is reported as 101. Type 8 counts whole milliseconds
  // instead, so 250.7 becomes 250, and code 4 accepts a count of 0.
  const Case cases[] = {
      {6, 100, 2, 1025, 1, 6, 0, 1, 10, 102},
      {7, 1, 2, 1025, 1, 6, 0, 1, 1, 10},
      {7, 0.1, 3, 1025, 1, 6, 0, 1, 10, 102},       // seconds
      {7, 100000, 1, 1025, 1, 6, 0, 1, 10, 102},    // microseconds
      {6, 100, 2, 1025, 1, 2, 0, 1, 3, 101},        // 33.792 ms per readout
      {6, 100, 2, 1025, 2, 5, 0, 1, 3, 98},         // two rows at speed 5
      {8, 0, 2, 1025, 1, 6, 0, 1, 1, 1},            // code 0: at least 1 ms
      {8, 0, 2, 1025, 1, 6, 17, 1, 1, 1},
      {8, 0, 2, 1025, 1, 6, 4, 1, 0, 0},
      {8, 250.7, 2, 1025, 1, 6, 4, 1, 250, 250},
      {8, 16777216, 2, 1025, 1, 6, 4, 0, -1, -1},   // out of range
      {6, -1, 2, 1025, 1, 6, 0, 0, -1, -1},
      // More readouts than registers 0/2 hold: refused, nothing stored.
      {6, 16777215, 2, 129, 1, 6, 0, 0, -1, -1},
      {6, 65536 * 1.28, 2, 129, 1, 6, 0, 1, 65536, 83886},
  };
  for (const auto& c : cases) {
    // No accepted row expects -1, so finding it afterwards proves that a refused call left the
    // field alone.
    Kx120_exposure e{-1, -1, -1};
    EXPECT_EQ(Compute_exposure_KX120(T(c.type), c.time, c.unit, c.pixels, c.rows, c.speed, c.code, &e),
              c.result)
        << c.time;
    EXPECT_EQ(e.count, c.count) << c.time;
    EXPECT_EQ(e.effective_ms, c.eff) << c.time;
  }
}

// A result of 0 does not always mean that nothing was stored. With a single pixel the time and the
// effective time are written and the count alone keeps its old value.
TEST(Kx120Exposure, NoReadoutGeometryStoresTimeOnly) {
  Kx120_exposure e{-1, -1, -1};
  EXPECT_EQ(Compute_exposure_KX120(T(6), 40, 2, 1, 1, 6, 0, &e), 0);
  EXPECT_EQ(e.time, 40);
  EXPECT_EQ(e.effective_ms, 40);
  EXPECT_EQ(e.count, -1);
}

// The 24-bit count goes out inverted, high byte first: the complement of 0x123456 is 0xEDCBA9.
TEST(Kx120Exposure, Kx121Bytes) {
  uint8_t b[3];
  Kx121_exposure_bytes(1, b);
  EXPECT_EQ(b[0], 0xFF);
  EXPECT_EQ(b[1], 0xFF);
  EXPECT_EQ(b[2], 0xFE);
  Kx121_exposure_bytes(0x123456, b);
  EXPECT_EQ(b[0], 0xED);
  EXPECT_EQ(b[1], 0xCB);
  EXPECT_EQ(b[2], 0xA9);
}

// Byte 0 of the mask is not a pixel and is left out, so pixel p ends up at index p - 1 of the
// result.
std::vector<uint8_t> Masked(const Kx120_mask& m, int32_t pixels) {
  std::vector<uint8_t> v;
  for (int32_t p = 1; p <= pixels; ++p) v.push_back(m.bytes[p]);
  return v;
}

TEST(Kx120Mask, RegionKeepsTwoLeadingPixels) {
  Kx120_mask m;
  const Kx120_region_y r{101, 900};
  ASSERT_EQ(Build_readout_mask_KX120(T(7), 1025, 1, &r, 1, &m), 1);
  // Byte 0 tells whether a region is in use: 1 here, 0 for the masks built without one in
  // StreamFramingPerType.
  EXPECT_EQ(m.bytes[0], 1);
  for (int32_t p = 1; p <= 1025; ++p) {
    // The region 101..900 opens two pixels early, at 99, which leaves 1..98 and 901..1024 masked.
    const bool masked = p <= 98 || (p >= 901 && p < 1025);  // the last pixel is always read
    EXPECT_EQ(m.bytes[p], masked ? 1 : 0) << p;
  }
  // On type 7 the count is one above the 803 pixels that are read, giving 804. Type 6 has no such
  // extra one: the two-region test expects just its 27 read pixels.
  EXPECT_EQ(m.read_count, 1 + 802 + 1);  // base, pixels 99..900, the last pixel
}

TEST(Kx120Mask, TwoRegionsWalkInOrder) {
  Kx120_mask m;
  const Kx120_region_y r[] = {{10, 20}, {40, 50}};
  ASSERT_EQ(Build_readout_mask_KX120(T(6), 129, 1, r, 2, &m), 1);
  const auto v = Masked(m, 129);
  for (int32_t p = 1; p <= 129; ++p) {
    // Both regions get their own two leading pixels, so 10..20 reads from 8 and 40..50 reads from
    // 38.
    const bool read = (p >= 8 && p <= 20) || (p >= 38 && p <= 50) || p == 129;
    EXPECT_EQ(v[static_cast<size_t>(p - 1)], read ? 0 : 1) << p;
  }
  EXPECT_EQ(m.read_count, 13 + 13 + 1);
}

TEST(Kx120Mask, StreamFramingPerType) {
  const int32_t pixels = 129;
  // Pixel 1 has no byte in the stream, and the last pixel is pushed separately as 0 because it is
  // read whatever the region says.
  std::vector<uint8_t> body(static_cast<size_t>(pixels - 2), 0);  // bytes 2 .. pixels-1
  struct Case { int32_t type, rows; };
  for (const Case c : {Case{6, 1}, Case{7, 1}, Case{8, 1}, Case{6, 2}, Case{7, 2}, Case{8, 2}}) {
    Kx120_mask m;
    ASSERT_EQ(Build_readout_mask_KX120(T(c.type), pixels, c.rows, nullptr, 0, &m), 1);
    std::vector<uint8_t> want;
    // Type 8 sends a 1 and then the 0 that type 7 also starts with; type 6 starts straight with
    // the body and is closed by 0x80 instead.
    if (c.type == 8) want.push_back(1);
    if (c.type != 6) want.push_back(0);
    want.insert(want.end(), body.begin(), body.end());
    want.push_back(0);
    if (c.rows == 2) {
      // Four zero bytes separate the rows, and the second row repeats the mask of the first.
      want.insert(want.end(), 4, 0);
      want.insert(want.end(), body.begin(), body.end());
      want.push_back(0);
    }
    if (c.type == 6) want.push_back(0x80);
    // The fill makes the type 8 stream the same length for one row and for two: the leading 1 plus
    // 4097 bytes.
    if (c.type == 8) want.resize(4098, 0);  // 4097 from the leading 0
    EXPECT_EQ(m.stream, want) << c.type << " rows " << c.rows;
    EXPECT_EQ(m.bytes[0], 0);
    // The count covers a single row, so it stays at 129 when two rows are sent.
    EXPECT_EQ(m.read_count, pixels) << c.type;
  }
}

// An all-zero mask cannot show whether bytes are shifted. This pattern can, and it gives a stream
// of 1 + 8 + 1 + 4 + 8 + 1 = 23 bytes.
TEST(Kx120Mask, StreamCarriesMaskBytes) {
  Kx120_mask m;
  const Kx120_region_y r{5, 6};
  ASSERT_EQ(Build_readout_mask_KX120(T(7), 10, 2, &r, 1, &m), 1);
  // Pixels 3..6 and 10 read; 1, 2, 7, 8, 9 masked.
  const std::vector<uint8_t> row = {1, 0, 0, 0, 0, 1, 1, 1};  // bytes 2..9
  std::vector<uint8_t> want = {0};
  want.insert(want.end(), row.begin(), row.end());
  want.push_back(0);
  want.insert(want.end(), 4, 0);
  want.insert(want.end(), row.begin(), row.end());
  want.push_back(0);
  EXPECT_EQ(m.stream, want);
  EXPECT_EQ(m.read_count, 1 + 4 + 1);
}

TEST(Kx120Mask, RefusesBadGeometry) {
  Kx120_mask m;
  EXPECT_EQ(Build_readout_mask_KX120(T(6), 2050, 1, nullptr, 0, &m), 0);
  EXPECT_EQ(Build_readout_mask_KX120(T(6), 1025, 3, nullptr, 0, &m), 0);
  EXPECT_EQ(Build_readout_mask_KX120(T(6), 0, 1, nullptr, 0, &m), 0);
}

TEST(Kx120Counts, ReceivedCountClampedAndNeverNegative) {
  Kx120_mask m;
  const Kx120_region_y r{101, 900};
  ASSERT_EQ(Build_readout_mask_KX120(T(7), 1025, 1, &r, 1, &m), 1);
  struct Case { int32_t device, frame_pixels, received, read, skipped; };
  // In all rows skipped is frame_pixels minus read, for example 804 - 706 = 98. A full row of 1025
  // counts as read although the mask reads just 803 pixels; the mask matters in the 804 row, where
  // pixels 99..803 give 705.
  const Case cases[] = {
      {1025, 1025, 1025, 1025, 0},
      {1028, 1025, 1025, 1025, 0},     // n - 3
      {60000, 1025, 1025, 1025, 0},    // a bad reply: clamped to the pixel count
      {804, 804, 804, 1 + 705, 98},    // partly masked: read pixels among bytes 1..803
      {3, 804, 3, 3, 801},
      {0, 804, 0, 0, 804},
      {-5, 804, 0, 0, 804},
      {1025, 10, 1025, 10, 0},         // read never above the frame
  };
  for (const auto& c : cases) {
    const auto k = Read_pixel_count_KX120(m.bytes, 1025, c.device, c.frame_pixels, 1);
    EXPECT_EQ(k.received, c.received) << c.device;
    EXPECT_EQ(k.read, c.read) << c.device;
    EXPECT_EQ(k.skipped, c.skipped) << c.device;
  }
}

class Kx120Expand : public ::testing::TestWithParam<int32_t> {};

uint32_t Get(const std::vector<uint8_t>& f, size_t i, int32_t b) {
  // With two bytes per pixel the copy fills half of v, so the rest has to start at 0. The result
  // is the pixel value on a little-endian host.
  uint32_t v = 0;
  std::memcpy(&v, f.data() + i * static_cast<size_t>(b), static_cast<size_t>(b));
  return v;
}
void Put(std::vector<uint8_t>& f, size_t i, int32_t b, uint32_t v) {
  std::memcpy(f.data() + i * static_cast<size_t>(b), &v, static_cast<size_t>(b));
}

TEST_P(Kx120Expand, FullLengthWithZerosAtMaskedPixels) {
  const int32_t b = GetParam();
  for (int32_t rows : {1, 2}) {
    const int32_t pixels = 129;
    Kx120_mask m;
    const Kx120_region_y r{20, 60};
    ASSERT_EQ(Build_readout_mask_KX120(T(7), pixels, rows, &r, 1, &m), 1);
    std::vector<int32_t> read;
    for (int32_t p = 1; p <= pixels; ++p)
      if (!m.bytes[p]) read.push_back(p);
    // The device sends the read pixels of each row in order.
    std::vector<uint8_t> frame(static_cast<size_t>(pixels * rows * b), 0xEE);
    // The index runs on across the rows, so the input is packed without gaps: 44 read pixels a
    // row, 88 for two rows. The 0xEE fill makes a masked pixel that was not zeroed show up.
    size_t i = 0;
    for (int32_t row = 0; row < rows; ++row)
      for (int32_t p : read) Put(frame, i++, b, static_cast<uint32_t>(row * 1000 + p));
    Kx120_counts k;
    k.read = static_cast<int32_t>(i);
    k.skipped = 0;
    std::vector<uint8_t> work(Expansion_buffer_bytes_KX120(pixels, rows));
    Expand_frame_data_KX120(m.bytes, pixels, rows, k, b, frame.data(), frame.size(), work.data(),
                            work.size());
    for (int32_t row = 0; row < rows; ++row)
      for (int32_t p = 1; p <= pixels; ++p) {
        const uint32_t want = m.bytes[p] ? 0u : static_cast<uint32_t>(row * 1000 + p);
        // Row 1, pixel 18 carries 1018: it was sent at index 44 and has to move to 129 + 17 = 146.
        EXPECT_EQ(Get(frame, static_cast<size_t>(row * pixels + p - 1), b), want) << row << " " << p;
      }
  }
}

TEST_P(Kx120Expand, UnmaskedFrameIsRotated) {
  const int32_t b = GetParam();
  const int32_t pixels = 9;
  Kx120_mask m;
  ASSERT_EQ(Build_readout_mask_KX120(T(6), pixels, 1, nullptr, 0, &m), 1);
  std::vector<uint8_t> frame(static_cast<size_t>(pixels * b));
  for (size_t i = 0; i < 9; ++i) Put(frame, i, b, static_cast<uint32_t>(i + 1));
  // With these counts the first 3 values move behind the other 6, so 1..9 becomes 4..9 followed by
  // 1, 2, 3.
  Kx120_counts k{9, 6, 3};
  std::vector<uint8_t> work(Expansion_buffer_bytes_KX120(pixels, 1));
  Expand_frame_data_KX120(m.bytes, pixels, 1, k, b, frame.data(), frame.size(), work.data(), work.size());
  const uint32_t want[] = {4, 5, 6, 7, 8, 9, 1, 2, 3};
  for (size_t i = 0; i < 9; ++i) EXPECT_EQ(Get(frame, i, b), want[i]) << i;
}

TEST_P(Kx120Expand, StaysInsideShortBuffers) {
  const int32_t b = GetParam();
  const int32_t pixels = 2049;
  Kx120_mask m;
  const Kx120_region_y r{100, 200};
  ASSERT_EQ(Build_readout_mask_KX120(T(7), pixels, 2, &r, 1, &m), 1);
  // A frame shorter than the full length and counts that overstate it; each
  // buffer is followed by guard bytes that must stay as they are (the
  // sanitizer build also catches reads past the two buffers).
  constexpr size_t kGuard = 64;
  constexpr uint8_t kGuardByte = 0xA5;
  // Room for 50 and 60 pixels against a geometry of 2 * 2049; the sizes differ so that staying
  // inside one buffer does not imply staying inside the other.
  const size_t frame_bytes = static_cast<size_t>(50 * b), work_bytes = static_cast<size_t>(60 * b);
  std::vector<uint8_t> frame(frame_bytes + kGuard, kGuardByte);
  std::vector<uint8_t> work(work_bytes + kGuard, kGuardByte);
  std::fill(frame.begin(), frame.begin() + static_cast<std::ptrdiff_t>(frame_bytes), 7);
  std::fill(work.begin(), work.begin() + static_cast<std::ptrdiff_t>(work_bytes), 0);
  Kx120_counts k{pixels, 5000, 5000};
  // The sizes passed leave out the guards, so a write past the stated size lands in 0xA5 bytes
  // that are still allocated memory.
  Expand_frame_data_KX120(m.bytes, pixels, 2, k, b, frame.data(), frame_bytes, work.data(), work_bytes);
  for (size_t i = 0; i < kGuard; ++i) {
    EXPECT_EQ(frame[frame_bytes + i], kGuardByte) << "frame guard " << i;
    EXPECT_EQ(work[work_bytes + i], kGuardByte) << "work guard " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(BytesPerPixel, Kx120Expand, ::testing::Values(2, 4));

TEST(Kx120Expand, BufferHoldsTheLargestFrame) {
  // One row of 1025 pixels needs 4100 bytes at four bytes a pixel, yet 8000 is the least returned
  // here; the largest geometry exceeds that and gets its full size.
  EXPECT_EQ(Expansion_buffer_bytes_KX120(1025, 1), 8000u);
  EXPECT_EQ(Expansion_buffer_bytes_KX120(2049, 2), 2049u * 2 * 4);
}

}  // namespace

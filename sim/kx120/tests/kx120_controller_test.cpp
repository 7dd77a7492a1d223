// The simulated KX120/KX121 on its own: streams written by hand, decoded
// with each variant's framing, and the frames they give.
#include <gtest/gtest.h>

#include <vector>

#include "platform/os.h"
#include "sim/kx120_controller.h"

namespace {

using sim::Kx120Controller;
using Variant = Kx120Controller::Variant;

// Sends a stream as the controller would: the read of 4 opens it, then
// the bytes to register 8; the T2 and KX121 close it with a read of 6.
void Send(Kx120Controller& c, const std::vector<uint32_t>& bytes, bool close_with_6) {
  c.read_register(4, 1);
  for (uint32_t b : bytes) c.write_register(8, b, 1);
  if (close_with_6) c.read_register(6, 1);
}

// Covers pixels 2 to the last, where 0 marks a pixel to read and 1 one to skip; the last pixel is
// read whatever the range. Pixel 1 is not included, so callers put its byte in front. Row(129, 10,
// 20) gives 8 ones, 11 zeros, 108 ones and the final 0, 128 bytes in all.
std::vector<uint32_t> Row(int32_t pixels, int32_t first_read, int32_t last_read) {
  std::vector<uint32_t> r;
  for (int32_t p = 2; p <= pixels - 1; ++p) r.push_back(p >= first_read && p <= last_read ? 0 : 1);
  r.push_back(0);
  return r;
}

TEST(SimKx120, T2SingleArrayFrame) {
  Kx120Controller c(nullptr, 0, Variant::T2, 1001);  // 129 pixels
  std::vector<uint32_t> s = {0};
  const std::vector<uint32_t> row = Row(129, 10, 20);
  s.insert(s.end(), row.begin(), row.end());
  Send(c, s, true);
  ASSERT_EQ(c.mask_error, "");
  // Pixel 1 with the leading 0, 10..20, the last pixel.
  std::vector<uint32_t> want = {Kx120Controller::pixel_value(1, 1, 2)};
  for (int32_t p = 10; p <= 20; ++p) want.push_back(Kx120Controller::pixel_value(1, p, 2));
  want.push_back(Kx120Controller::pixel_value(1, 129, 2));
  EXPECT_EQ(c.make_frame(), want);
}

TEST(SimKx120, Kx121DualArrayFrameStartsAtTheSecondRow) {
  Kx120Controller c(nullptr, 0, Variant::KX121, 1006);  // 129 pixels, two rows
  // The expected values below are built with the same 4, so the two must change together.
  c.pixel_bytes = 4;
  // The parts add up to 2 + 128 + 4 + 128 = 262 bytes, and the resize appends 3836 zeros to reach
  // 4098. Both rows use the same selection, so only the row number inside pixel_value shows which
  // row comes first.
  std::vector<uint32_t> s = {1, 0};
  const std::vector<uint32_t> row = Row(129, 2, 3);
  s.insert(s.end(), row.begin(), row.end());
  s.insert(s.end(), 4, 0);
  s.insert(s.end(), row.begin(), row.end());
  s.resize(4098, 0);
  Send(c, s, true);
  ASSERT_EQ(c.mask_error, "");
  auto v = [](int32_t r, int32_t p) { return Kx120Controller::pixel_value(r, p, 4); };
  // Row 1: 1 (leading 0), 2, 3, 129; row 2: 1 (with 2), 2, 3, 129.
  EXPECT_EQ(c.make_frame(), (std::vector<uint32_t>{v(2, 1), v(2, 2), v(2, 3), v(2, 129), v(1, 1), v(1, 2), v(1, 3),
                                                   v(1, 129)}));
}

TEST(SimKx120, RefusesOtherFramings) {
  struct Case {
    Variant variant;
    std::vector<uint32_t> stream;
    bool close_with_6;
  };
  std::vector<uint32_t> t1 = Row(129, 2, 128);
  // This makes t1 129 bytes long, the same as t2. The two differ only in the last byte, 0x80
  // against 0, so length alone cannot tell them apart.
  t1.push_back(0x80);
  std::vector<uint32_t> t2 = {0};
  const std::vector<uint32_t> row = Row(129, 2, 128);
  t2.insert(t2.end(), row.begin(), row.end());
  std::vector<uint32_t> bad = t2;
  // Index 5 is the byte of pixel 6, as index 0 belongs to pixel 1. The value 2 is neither read (0)
  // nor skip (1).
  bad[5] = 2;
  const Case cases[] = {
      {Variant::T1, t1, false}, {Variant::T2, t2, true}, {Variant::T2, t1, true},
      {Variant::KX121, t2, true}, {Variant::T2, bad, true},
  };
  // Matched to cases by index, so a new case needs its entry here at the same place.
  const bool ok[] = {true, true, false, false, false};
  for (size_t i = 0; i < std::size(cases); ++i) {
    // A new controller for each case keeps an earlier mask_error from showing up in a later one.
    Kx120Controller c(nullptr, 0, cases[i].variant, 1001);
    Send(c, cases[i].stream, cases[i].close_with_6);
    EXPECT_EQ(c.mask_error.empty(), ok[i]) << i << ": " << c.mask_error;
  }
}

TEST(SimKx120, ExposureAndCountRegisters) {
  os::use_virtual_clock(true, 0);
  Kx120Controller t2(nullptr, 0, Variant::T2, 1004);
  // The T2 takes the count less one, low byte in register 0 and high byte in register 2: 9 gives
  // 10.
  t2.write_register(0, 9, 1);
  t2.write_register(2, 0, 1);
  EXPECT_EQ(t2.exposure_count, 10u);
  EXPECT_EQ(t2.period_ms(), 103u) << "10 readouts of 1024 x 10 us";
  // 1028 is 0x0404, so both registers read 4 here; the 0x1234 reply further down is what shows
  // that register 2 gives the high byte.
  EXPECT_EQ(t2.read_register(0, 1), (1025u + 3u) & 0xFF);
  EXPECT_EQ(t2.read_register(2, 1), (1025u + 3u) >> 8);
  t2.count_reply = 0x1234;
  EXPECT_EQ(t2.read_register(2, 1), 0x12u);
  Kx120Controller k(nullptr, 0, Variant::KX121, 1004);
  // Register 4 picks the byte and register 0 carries it, highest first. The low three bytes form
  // 0xFFFF9B, whose 24-bit complement is 100, with no one added as on the T2.
  for (auto [sel, b] : {std::pair<uint32_t, uint32_t>{0x18, 0}, {0x10, 0xFF}, {0x08, 0xFF}, {0x00, 0x9B}}) {
    k.write_register(4, sel, 1);
    k.write_register(0, b, 1);
  }
  EXPECT_EQ(k.exposure_count, 100u);
  os::use_virtual_clock(false);
}

}  // namespace

// Frame orientation transforms: each of the seven codes and its inverse
// against a plain per-pixel reference, for every pixel size and for frame
// shapes on and off the transform's tiles; agreement with the mapping of
// readout regions; refusals.
#include <cstring>
#include <random>
#include <vector>

#include "core/regions.h"
#include "lifecycle_fixture.h"

namespace {

struct Shape {
  int rows, columns;
};
// On and off the 8-pixel tiles, the 32-pixel blocks and the 256-pixel squares.
const Shape kShapes[] = {{1, 1},   {1, 9},   {8, 8},    {8, 16},  {21, 37},
                         {64, 40}, {3, 200}, {70, 33},  {32, 32}, {64, 96},
                         {97, 130}, {300, 260}};
// Frames large enough for the streaming stores (16-bit pixels), one with
// host rows on 16 bytes and one without.
const Shape kLargeShapes[] = {{600, 1000}, {601, 999}};

// Host pixel (xh, yh) <- sensor pixel: the reference, one pixel at a time.
void Sensor_of(int code, int R, int C, int xh, int yh, int* xs, int* ys) {
  const bool swap = (code & 4) != 0;
  if (!swap) {
    *xs = (code & 1) ? C - 1 - xh : xh;
    *ys = (code & 2) ? R - 1 - yh : yh;
    return;
  }
  *xs = (code == 6 || code == 7) ? C - 1 - yh : yh;
  *ys = (code == 4 || code == 6) ? R - 1 - xh : xh;
}

template <typename T>
std::vector<T> Reference(int code, const std::vector<T>& s, int R, int C) {
  const bool swap = (code & 4) != 0;
  const int hc = swap ? R : C, hr = swap ? C : R;
  std::vector<T> h(s.size());
  for (int yh = 0; yh < hr; ++yh)
    for (int xh = 0; xh < hc; ++xh) {
      int xs, ys;
      Sensor_of(code, R, C, xh, yh, &xs, &ys);
      h[static_cast<size_t>(yh) * hc + xh] = s[static_cast<size_t>(ys) * C + xs];
    }
  return h;
}

template <typename T, size_t N = sizeof kShapes / sizeof kShapes[0]>
void Check_all_codes(const Shape (&shapes)[N] = kShapes) {
  std::mt19937 rng(7);
  for (const Shape& sh : shapes) {
    const size_t n = static_cast<size_t>(sh.rows) * sh.columns;
    std::vector<T> sensor(n);
    for (T& v : sensor) v = static_cast<T>(rng());
    for (int code = 0; code <= 7; ++code) {
      SCOPED_TRACE(testing::Message() << "code " << code << " " << sh.rows << "x" << sh.columns << " bpp "
                                      << sizeof(T));
      std::vector<T> host(n, T{0}), back(n, T{0});
      ASSERT_TRUE(Frame_to_host(code, sensor.data(), host.data(), sh.rows, sh.columns, sizeof(T)));
      EXPECT_EQ(host, Reference(code, sensor, sh.rows, sh.columns));
      ASSERT_TRUE(Frame_to_sensor(code, host.data(), back.data(), sh.rows, sh.columns, sizeof(T)));
      EXPECT_EQ(back, sensor) << "the inverse gives the sensor frame back";
    }
  }
}

TEST(FrameOrientation, EveryCodeAndItsInverseForSixteenBitPixels) { Check_all_codes<uint16_t>(); }
TEST(FrameOrientation, EveryCodeAndItsInverseForLargeFrames) { Check_all_codes<uint16_t>(kLargeShapes); }
TEST(FrameOrientation, EveryCodeAndItsInverseForOneBytePixels) { Check_all_codes<uint8_t>(); }
TEST(FrameOrientation, EveryCodeAndItsInverseForFourBytePixels) { Check_all_codes<uint32_t>(); }

TEST(FrameOrientation, RefusesWhatItCannotTurn) {
  uint16_t a[4] = {1, 2, 3, 4}, b[4] = {9, 9, 9, 9};
  EXPECT_FALSE(Frame_to_host(8, a, b, 2, 2, 2));
  EXPECT_FALSE(Frame_to_host(-1, a, b, 2, 2, 2));
  EXPECT_FALSE(Frame_to_host(1, a, b, 2, 2, 3));
  EXPECT_FALSE(Frame_to_sensor(1, nullptr, b, 2, 2, 2));
  EXPECT_FALSE(Frame_to_sensor(1, a, nullptr, 2, 2, 2));
  EXPECT_FALSE(Frame_to_host(1, a, b, -2, 2, 2));
  for (uint16_t v : b) EXPECT_EQ(v, 9) << "nothing written";
  EXPECT_TRUE(Frame_to_host(5, a, b, 0, 0, 2)) << "an empty frame is turned into nothing";
}

// The frame transform and the region transform are one mapping: a host
// rectangle of one pixel lands on the sensor pixel the frame pixel comes from.
class OrientationAgreementTest : public GenericObjectTest {};

TEST_F(OrientationAgreementTest, FramePixelsFollowTheRegionMapping) {
  const int R = 5, C = 7;
  o->sensor_rows = R;
  o->sensor_columns = C;
  for (int code = 0; code <= 7; ++code) {
    o->orientation = code;
    const bool swap = (code & 4) != 0;
    const int hc = swap ? R : C, hr = swap ? C : R;
    for (int yh = 0; yh < hr; ++yh)
      for (int xh = 0; xh < hc; ++xh) {
        const int32_t host[4] = {xh + 1, yh + 1, xh + 1, yh + 1};
        int32_t sensor[4];
        Rect_to_sensor(o, host, sensor);
        int xs, ys;
        Sensor_of(code, R, C, xh, yh, &xs, &ys);
        EXPECT_EQ(sensor[0], xs + 1) << "code " << code;
        EXPECT_EQ(sensor[1], ys + 1) << "code " << code;
      }
  }
}

}  // namespace

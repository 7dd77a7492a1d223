// Orientation of readout regions: every code's mapping of a one-pixel host
// region to the sensor, against a per-pixel reference.
#include "core/regions.h"
#include "lifecycle_fixture.h"

namespace {

// The sensor pixel (xs, ys) under the host pixel (xh, yh): the reference.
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

// A host rectangle of one pixel lands on the sensor pixel that the host sees
// at that place: mirrored columns and rows, and swapped axes (the host sees
// C rows of R pixels), written out one pixel at a time.
class OrientationAgreementTest : public GenericObjectTest {};

TEST_F(OrientationAgreementTest, OnePixelRegionsLandOnTheSensorPixelTheHostSees) {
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

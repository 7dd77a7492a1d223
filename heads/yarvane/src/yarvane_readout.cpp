// Readout timing of the Yarvane head: the time of one column span from the
// intrapixel routine times (the scan generator's vertical-time hook).
#include <cmath>

#include "yarvane/yarvane.h"

using O = Controller_object;

namespace {
constexpr double kState = 0.0125;  // microseconds per intrapixel state
constexpr int32_t kSlotNormal = 16, kSlotBeginGroup = 17, kSlotGroup = 18, kSlotEndGroup = 19;

// Microseconds per binned pixel by its intrapixel states.
double Pixel_us(int32_t sensor, double normal_states, double s) {
  if (normal_states > 159) return 1.0375;
  if (s > 64) return 0.825;
  if (s > 48) return 0.625;
  if (s > 32) return 0.425;
  if (s > 16) return 0.225;
  if (s > 12) return 0.175;
  if (Is_em_sensor_Yarvane(sensor)) return s > 6 ? 0.1 : 0.0625;
  if (s > 8) return 0.125;
  return s > 6 ? 0.1 : 0.0625;
}
}  // namespace

double Get_span_pixel_time_Yarvane(O* o, int32_t pixels, int32_t group, int32_t steps) {
  const double* t = reinterpret_cast<const double*>(private_block(o)->intrapixel_times);
  double ms = steps * 0.025;
  if (pixels > 0 && group > 0) {
    // The times are whole states: rounding keeps 6 states from reading as 6.0000001.
    const double normal = std::round(t[kSlotNormal] / kState);
    const double s = group == 1 ? normal
                                : std::round(((group - 2) * t[kSlotGroup] + t[kSlotBeginGroup] + t[kSlotEndGroup]) / kState);
    ms += (pixels / group) * Pixel_us(o->sensor_type, normal, s);
  }
  return ms * 0.001;
}

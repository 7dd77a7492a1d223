// The KX133 family's intrapixel (pixel-clock) pattern: the request to
// Brisk32 with the family's data file and speed code, and the pixel time of
// slot 76 taken from the pattern's routine times.
#include "intrapixel/brisk.h"
#include "kx133/kx133.h"
#include "kx133/kx133_headinfo.h"

namespace {

using O = Controller_object;

constexpr int kPixelTimeEntry = 5;   // the sixth routine time
constexpr double kRoutineTimeBase = 0.2;

}  // namespace

const char* Intrapixel_file_KX133(int32_t type) {
  switch (type) {
    case kTypeKX133_5MHz: return "briskb5.dat";
    case kTypeKX133_2MHz: return "briskb2.dat";
    case kTypeNelto: return "neltob.dat";
    default: return "briskb.dat";
  }
}

int32_t Intrapixel_speed_code_KX133(O* o) {
  if (o->controller_speed != 0) return o->controller_speed;
  switch (o->controller_type) {
    case kTypeKX133_5MHz: return 13;
    case kTypeKX133_2MHz:
    case kTypeNelto: return 12;
    default: return 11;
  }
}

int32_t Define_intrapixel_pattern_KX133(O* o, void* pattern, int16_t* error, uint8_t* count, double* timing) {
  const int32_t result = ZyCM_Define_Intrapixel_Pattern(
      pattern, timing, o->sensor_type, Intrapixel_speed_code_KX133(o), static_cast<int8_t>(o->gain_selection),
      error, count, o->timing_count_e & 0xFF, o->timing_count_f & 0xFF, Intrapixel_file_KX133(o->controller_type));
  return result & 0xFF;
}

double Get_intrapixel_pixel_time_KX133(O* o) {
  int16_t error = 255;
  uint8_t count = 255;
  double timing[BRISK_TIME_ENTRIES_MAX] = {};
  if (Define_intrapixel_pattern_KX133(o, nullptr, &error, &count, timing) == 0) return -1.0;
  o->timing_count_b = count;
  o->timing_count_d = error & 0xFF;
  // Without a count or a time multiplier there is no pixel time to give.
  const double divisor = static_cast<double>(count) * o->timing_count_f;
  if (divisor == 0.0) return -1.0;
  return (timing[kPixelTimeEntry] - kRoutineTimeBase) / divisor;
}

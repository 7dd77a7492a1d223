// KX138 exposure timing: a 24-bit counter on a fine (0.0002 ms) or coarse
// (5 ms) time base. The counter registers 40, 42, 44 take the bytes of
// E = -(count) - 2; bit 0x01 of register 38 selects the fine base.
#include <cmath>

#include "controllers/kx138.h"

namespace {

using O = Controller_object;

// Pause, in milliseconds, between the counter write and the base write when an online change moves
// from the fine to the coarse base.
constexpr uint32_t kOnlineBaseWaitMs = 1500;

bool Fine_base(O* o) { return (Kx138_private(o)->reg38_image & 0x01) != 0; }
// A time exactly at the limit stays on the fine base.
double Base_of(double ms) { return ms > kKx138FineLimitMs ? kKx138CoarseBaseMs : kKx138FineBaseMs; }
// The count of ticks, rounded; the counter registers take its low bits, so
// a count beyond 32 bits keeps its low 32 (a time that is no number gives 0).
int32_t Count_of(double ms, double base) {
  // Halves round up: 1 ms on the fine base gives 5000 ticks, and 12 ms on the coarse base gives
  // 2.4, so 2 ticks or 10 ms.
  const double v = std::floor(ms / base + 0.5);
  // The bounds lie inside the int64 range, so the cast below is defined; the negated test also
  // catches a NaN.
  if (!(v > -9.0e18 && v < 9.0e18)) return 0;
  return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(static_cast<int64_t>(v))));
}
int32_t Count(O* o) { return get_word(o, kWExposureCount); }

// Changes the image alone; the caller must write register 38 or mark it. The exact comparison
// works because callers pass the constants themselves.
void Select_base(O* o, double base) {
  uint8_t& r38 = Kx138_private(o)->reg38_image;
  r38 = static_cast<uint8_t>(base == kKx138FineBaseMs ? (r38 | 0x01) : (r38 & ~0x01));
}

// Slots 109 and 110: the time in milliseconds on a given base, written at once.
int32_t Set_exposure_direct(O* o, double ms, double base) {
  // The setting below is in milliseconds, so the unit must follow, or later conversions of the
  // setting would be wrong.
  o->expoTUnit = 2;
  o->exposuretime_setting = ms;
  Select_base(o, base);
  const int32_t count = Count_of(ms, base);
  set_word(o, kWExposureCount, count);
  Write_counter_bytes_KX138(o, count, false);
  Write_register(o, 38, Kx138_private(o)->reg38_image);
  return 1;
}

}  // namespace

int32_t Set_exposuretime_KX138(O* o, double time) {
  double ms = 0.0;
  // Both refusals come before the first change of state, so a bad time leaves the old exposure in
  // place.
  if (!Time_to_ms(time, o->expoTUnit, &ms)) return Refuse_value(o);
  if (!(ms >= 0.0 && ms <= kKx138ExposureLimitMs)) return Refuse_value(o);
  o->exposuretime_setting = time;
  const double base = Base_of(ms);
  Select_base(o, base);
  set_word(o, kWExposureCount, Count_of(ms, base));
  // Nothing is sent here: Program_controller_KX138 later writes the marked base and counter.
  Mark_hw(o, kKx138HwReg38);
  Mark_readout(o, kKx138RoExposure);
  return 1;
}

double Get_exposuretime_setting_KX138(O* o) { return o->exposuretime_setting; }

// Recomputed from the rounded count, so it can differ from the stored setting: 3 coarse ticks are
// 15 ms, or 0.015 in unit 3.
double Get_exposuretime_KX138(O* o) {
  const double ms = Count(o) * (Fine_base(o) ? kKx138FineBaseMs : kKx138CoarseBaseMs);
  switch (o->expoTUnit) {
    case 1: return ms * 1000.0;
    case 3: return ms / 1000.0;
    case 4: return ms / 60000.0;
    case 5: return ms / 3600000.0;
    default: return ms;
  }
}

double Get_exposure_step_KX138(O*, int32_t unit) {
  return unit == 3 || unit == 4 || unit == 5 ? kKx138CoarseBaseMs : kKx138FineBaseMs;
}

// The two time bases expressed in microseconds.
double Get_exposure_resolution_KX138(O* o) { return Fine_base(o) ? 0.2 : 5000.0; }

int32_t Set_exposure_fine_KX138(O* o, double ms) { return Set_exposure_direct(o, ms, kKx138FineBaseMs); }
int32_t Set_exposure_coarse_KX138(O* o, double ms) { return Set_exposure_direct(o, ms, kKx138CoarseBaseMs); }

bool Exposure_to_ms_KX138(double time, int32_t unit, double* ms) {
  if (unit < 2 || unit > 5) return false;
  double v = 0.0;
  Time_to_ms(time, unit, &v);
  // A null ms asks about the unit alone, and the range is not tested.
  if (ms == nullptr) return true;
  if (!(v >= 0.0 && v <= kKx138ExposureLimitMs)) return false;
  *ms = v;
  return true;
}

void Write_counter_bytes_KX138(O* o, int32_t count, bool high_first) {
  // Count 5000 gives 0xFFFFEC76: register 40 takes 0x76, 42 takes 0xEC and 44 takes 0xFF.
  const uint32_t e = static_cast<uint32_t>(-count - 2);
  const int32_t regs[3] = {40, 42, 44};
  for (int i = 0; i < 3; ++i) {
    // The same k picks register and byte, so reversing changes the sequence but not which byte
    // lands where.
    const int k = high_first ? 2 - i : i;
    Write_register(o, regs[k], static_cast<int32_t>((e >> (8 * k)) & 0xFF));
  }
}

void Write_exposure_counter_KX138(O* o, int32_t new_count, int32_t old_count) {
  // An equal or smaller count goes out from the high byte down, a larger one from the low byte up.
  Write_counter_bytes_KX138(o, new_count, new_count <= old_count);
}

int32_t Set_Exposure_Online_KX138(O* o, double time, int32_t unit) {
  double new_ms = 0.0, old_ms = 0.0;
  if (!Exposure_to_ms_KX138(time, unit, &new_ms)) return Refuse_value(o);
  // The old time must be converted before the unit and the setting are overwritten below.
  if (!Exposure_to_ms_KX138(o->exposuretime_setting, o->expoTUnit, &old_ms)) return Refuse_value(o);
  o->expoTUnit = unit;
  o->exposuretime_setting = time;
  const double new_base = Base_of(new_ms), old_base = Base_of(old_ms);
  Select_base(o, new_base);
  const int32_t count = Count_of(new_ms, new_base);
  set_word(o, kWExposureCount, count);
  const int32_t old_count = Count_of(old_ms, old_base);
  const uint8_t r38 = Kx138_private(o)->reg38_image;
  // Towards the coarse base the counter goes first and the base follows after the wait; the other
  // direction switches the base first.
  if (old_base == kKx138FineBaseMs && new_base == kKx138CoarseBaseMs) {
    Write_exposure_counter_KX138(o, count, old_count);
    Wait_ms_by_tick_count(kOnlineBaseWaitMs);
    Write_register(o, 38, r38);
  } else if (old_base == kKx138CoarseBaseMs && new_base == kKx138FineBaseMs) {
    Write_register(o, 38, r38);
    Write_exposure_counter_KX138(o, count, old_count);
  } else {
    Write_exposure_counter_KX138(o, count, old_count);
  }
  return 1;
}

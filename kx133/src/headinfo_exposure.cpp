// The KX133 exposure decisions that follow from the head information: the
// long-exposure flag, the exposure timer's resolution code, the conversion
// of an exposure to the timer's range, the programmed exposure under short
// exposure, and the preset and clean-during-exposure decisions.
#include <cmath>
#include <initializer_list>

#include "core/registers.h"
#include "kx133/kx133.h"
#include "kx133/kx133_headinfo.h"

namespace {

using O = Controller_object;

bool Is_one_of(int32_t v, std::initializer_list<int32_t> values) {
  for (int32_t x : values)
    if (x == v) return true;
  return false;
}

// The readout time the last programming kept (milliseconds).
double Threshold(O* o) { return KX133_private(o)->total_readout_time; }

}  // namespace

// The unit code indexes the factor table, whose entry 0 only pads it so that codes 1 to 5 fit
// directly. A setting of 2 with unit 3 gives 2 * 1000.0 = 2000 ms. Any other unit code leaves the
// table alone and answers the stored exposure_ms.
double Exposure_ms_KX133(O* o) {
  static const double kMsPerUnit[] = {0.0, 0.001, 1.0, 1000.0, 60000.0, 3600000.0};
  const int32_t unit = o->expoTUnit;
  return unit >= 1 && unit <= 5 ? o->exposuretime_setting * kMsPerUnit[unit] : o->exposure_ms;
}

// The decision is kept in the head fields, where the resolution code and the programmed exposure
// read it later, so it must be redone whenever the exposure or the readout time changes. A readout
// time of 0 always gives 0, and an exposure equal to the readout time is not short.
int32_t Use_short_exposure_KX133(O* o) {
  KX133_headinfo_fields& h = KX133_private(o)->head;
  const double threshold = Threshold(o);
  h.short_exposure = h.short_exposure_allowed != 0 && threshold > 0.0 && Exposure_ms_KX133(o) < threshold ? 1 : 0;
  return h.short_exposure;
}

bool Short_exposure_readout_applies_KX133(O* o) {
  return KX133_private(o)->head.short_exposure != 0 && o->sensorMode == 2;
}

// Where the long-exposure rule applies, fast mode is the inverse of its flag. For other heads the
// stored value is answered unchanged.
int32_t Fast_mode_decision_KX133(O* o) {
  KX133_private_block* p = KX133_private(o);
  if (Long_exposure_applies_KX133(o)) p->fast_mode = Long_exposure_flag_KX133(o) != 0 ? 0 : 1;
  return p->fast_mode;
}

bool Long_exposure_applies_KX133(O* o) {
  return o->controller_version >= 3 && Is_one_of(o->sensor_type, {71, 68, 32});
}

int32_t Long_exposure_flag_KX133(O* o) {
  if (!Long_exposure_applies_KX133(o)) return 0;
  const KX133_headinfo_fields& h = KX133_private(o)->head;
  int32_t flag = 0;
  // These settings rule out a long exposure before the readout scheme is considered. Schemes other
  // than 0 and 2 also leave the flag at 0.
  if (h.timing_option == 1 || (o->sensorMode == 8 && h.output_kind != 1)) {
    flag = 0;
  } else if (o->readout_scheme == 0) {
    flag = o->exposuretime_setting > Threshold(o) ? 1 : 0;
  } else if (o->readout_scheme == 2) {
    // A row or column outside the table falls back to 0, which keeps the index valid whatever the
    // head information holds.
    const int row = h.preset_row == 1 ? 1 : 0;
    const int column = h.preset_column >= 0 && h.preset_column <= 2 ? h.preset_column : 0;
    flag = o->exposuretime_setting >= h.preset_times[row][column] ? 1 : 0;
  }
  // The override comes last so that it replaces the result of every branch above, in both
  // directions.
  if (h.override_enable == 1) flag = h.override_value != 0 ? 1 : 0;
  return flag;
}

// The first matching test decides, so the order is part of the rule: option bit 2 wins over the
// sensor tests except on the 5 MHz controller. The last branch reads the code stored by the
// previous call, so a 4 survives when nothing else matches, while any other stored code becomes 0.
int32_t Get_exposure_resolution_code_KX133(O* o) {
  KX133_headinfo_fields& h = KX133_private(o)->head;
  const int32_t chip = o->sensor_type;
  const bool nvram_326 = h.sensor_id == 326;
  int32_t code = 0;
  if ((o->option_bits & 2) != 0 && o->controller_type != kTypeKX133_5MHz) {
    code = 3;
  } else if (nvram_326 && chip == 59) {
    code = 5;
  } else if (nvram_326 && Is_one_of(chip, {95, 96, 126, 122})) {
    code = 7;
  } else if (o->controller_type == kTypeKX133_5MHz) {
    code = h.short_exposure != 0 ? 9 : Threshold(o) >= 100.0 ? 8 : 4;
  } else if (nvram_326) {
    code = 4;
  } else if (chip == 59) {
    code = 1;
  } else if (Timing_option_active_KX133(o)) {
    code = 2;
  } else if (h.resolution_code == 4) {
    code = 4;
  }
  h.resolution_code = code;
  return code;
}

// Besides converting, this stores the time as the object's setting. The limits apply to the scaled
// value, which is divided back at the end: with code 1 the lower limit of 0.002 * scale means a
// result of at least 0.002.
double Convert_exposure_KX133(O* o, double time) {
  o->exposuretime_setting = time;
  const int32_t code = Get_exposure_resolution_code_KX133(o);
  double scale = 1.0;
  double v = Convert_exposure_time(time, code, &scale);
  // NaN fails both limit comparisons below and would pass through them unchanged.
  if (!std::isfinite(v)) v = 0.0;
  double upper = 8355840.0;
  if (code == 1) upper = 8388480.0;
  if (code == 3) upper = 547608330240.0;
  if (code == 8 || code == 9) upper = scale * Threshold(o);
  double lower = 0.0;
  if (code == 1 || code == 5) lower = 0.002 * scale;
  if (code == 7 && v != 0.0 && scale > 1.0) lower = 2.8125;
  if (v > upper) v = upper;
  if (v < lower) v = lower;
  return scale != 0.0 ? v / scale : v;
}

double Get_programmed_exposure_KX133(O* o) {
  const KX133_headinfo_fields& h = KX133_private(o)->head;
  // This is a reference, so the rounding below changes the object's own setting and not a copy.
  double& stored = o->exposuretime_setting;
  if (h.short_exposure == 0) return stored;
  const double threshold = Threshold(o);
  uint32_t m1 = 0, e1 = 0, m2 = 0, e2 = 0;
  const bool coded = Encode_mantissa_exponent(stored, 255, 15, &m1, &e1) &&
                     Encode_mantissa_exponent(threshold, 255, 15, &m2, &e2);
  if (coded && e1 != e2) {
    const double power = std::ldexp(1.0, static_cast<int>(e2));
    // With e2 = 3 the power is 8: a stored 3 lies below half of it and becomes 0, while 4 or 5
    // becomes 8.
    stored = power / 2.0 > stored ? 0.0 : power;
  }
  return threshold - stored;
}

bool Preset_allowed_KX133(O* o) {
  const KX133_headinfo_fields& h = KX133_private(o)->head;
  if (o->readout_scheme == 3) return false;
  if (o->timing_mode == 2 || o->timing_mode == 4) return false;
  if (h.layout_kind == 0) return false;
  return Is_one_of(o->sensor_type, {94, 27, 104});
}

// The override is asked first, then the preset byte, where 1 forces yes and 2 forces no. The
// exposure is compared with the threshold only when neither decides.
bool Preset_check_KX133(O* o) {
  if (!Preset_allowed_KX133(o)) return false;
  const KX133_headinfo_fields& h = KX133_private(o)->head;
  if (h.override_enable == 1) return h.override_value != 0;
  if (h.preset_byte == 1) return true;
  if (h.preset_byte == 2) return false;
  return o->exposuretime_setting < h.preset_threshold;
}

int32_t Clean_during_exposure_KX133(O* o) {
  if (Long_exposure_applies_KX133(o)) return Long_exposure_flag_KX133(o);
  if (o->readout_scheme == 2) return Preset_check_KX133(o) ? 0 : 1;
  return 0;
}

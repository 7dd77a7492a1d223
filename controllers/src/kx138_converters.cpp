// KX138 converters, speeds, sensor and shutter. The installed-options byte
// (register 32) says which converters are fitted: converter 9 (type 1, or
// type 3 in the alternate set) and converter 8 (type 2 or 3); their speed
// masks give the usable speed codes (bit 1 << (code - 1)).
#include "controllers/kx138.h"
#include "core/errors.h"
#include "core/sensor.h"

namespace {

using O = Controller_object;
using P = Kx138_private_block;

// kOptNoSpeed1 works the other way round from the fitted bits: when it is set, speed 1 is missing.
constexpr uint8_t kOptType1On9 = 0x01, kOptType2On8 = 0x02, kOptNoSpeed1 = 0x04, kOptType3 = 0x08,
                  kOptAlternate = 0x10, kOptWide8 = 0x20, kOptTemperatureLocked = 0x40, kOptTwoGains = 0x80;
// The speed masks use the opposite order, with converter 9 at index 0, so they are reached through
// Speeds9 and Speeds8 and not with these indexes.
constexpr int kConv8 = 0, kConv9 = 1;  // index of option masks and resolution codes

// Speed 1 gives 0x01, 4 gives 0x08 and 11 gives 0x400. A speed outside 1 to 32 gives 0, which
// fails each mask test and avoids an undefined shift.
uint32_t Bit(int32_t speed) { return speed >= 1 && speed <= 32 ? 1u << (speed - 1) : 0u; }
bool Alternate(const P* p) { return (p->options_byte & kOptAlternate) != 0; }
int32_t Type8(O* o) { return get_word(o, kWConverterType8); }
int32_t Type9(O* o) { return get_word(o, kWConverterType9); }

// Speed mask of converter 9 and of converter 8 (kept in that order).
int32_t& Speeds9(P* p) { return p->speed_mask[0]; }
int32_t& Speeds8(P* p) { return p->speed_mask[1]; }

// Makes converter 8 or 9 the selected one with its type and resolution.
void Select_converter(O* o, int32_t converter) {
  P* p = Kx138_private(o);
  o->ad_converter = converter;
  // Type and resolution follow the converter number, so the three are changed together here. The
  // speed is left to the caller. Any number but 8 is taken as converter 9.
  set_word(o, kWConverterType, converter == 8 ? Type8(o) : Type9(o));
  o->adc_resolution = p->resolution_code[converter == 8 ? kConv8 : kConv9];
}

// The register-54 image of a speed code, per converter set.
struct Speed_timing {
  int32_t speed;
  uint8_t image;
};
// The same speed has a different image in each of the three tables, so the options byte has to be
// known before one is chosen.
constexpr Speed_timing kTimingAlternate[] = {{4, 10}, {6, 9}, {8, 8}, {9, 0}, {11, 0x10}};
constexpr Speed_timing kTimingWithSpeed1[] = {{1, 0x1B}, {4, 0x2A}, {6, 0x39}, {7, 0x40},
                                             {8, 0x48}, {9, 0x50}, {10, 0x58}};
constexpr Speed_timing kTimingWithoutSpeed1[] = {{4, 10},   {6, 0x19}, {7, 0x20}, {8, 0x28},
                                                {9, 0x30}, {10, 0x38}};

template <size_t N>
bool Find_timing(const Speed_timing (&table)[N], int32_t speed, uint8_t* image) {
  // When the speed has no entry, the image is left untouched and the caller can keep its old
  // value.
  for (const Speed_timing& t : table)
    if (t.speed == speed) {
      *image = t.image;
      return true;
    }
  return false;
}

// The converters the options byte fits outside the alternate set, in the
// order they are read (a type-3 converter 8 replaces a type-2 one; its
// speed 1 starts the mask anew).
struct Fitted_converter {
  uint8_t option;
  int32_t converter, type, option_mask, resolution;
  // The mask leaves out speed 1, which depends on kOptNoSpeed1, and speed_count is the number of
  // its bits: 0x68 holds speeds 4, 6 and 7, so the count is 3.
  uint32_t speeds;
  int32_t speed_count, last_speed;
  bool speed1_alone;
};
// The order matters: the type-3 entry comes after the type-2 one, so with both bits set its type,
// resolution and last speed for converter 8 are the ones that stay.
constexpr Fitted_converter kFitted[] = {{kOptType1On9, 9, 1, 0x1C0, 4, 0x68, 3, 7, false},
                                        {kOptType2On8, 8, 2, 1, 1, 0x3A8, 5, 10, false},
                                        {kOptType3, 8, 3, 0x1C0, 3, 0x1E8, 5, 9, true}};

// Speed order of slot 141 per converter; the alternate set's single speed
// of converter 9 by options bits 0x05.
constexpr int32_t kOrder9[] = {7, 6, 4, 1};
// Speeds 7, 6, 4 and 1 are in both lists. Set_controller_speed_KX138 asks converter 9 first, so
// converter 8 gets them when converter 9 does not offer them.
constexpr int32_t kOrder8[] = {10, 9, 8, 7, 6, 4, 1};
constexpr int32_t kOrderAlternate9[] = {9, 8, 6, 4};
// The index can be 0, 1, 4 or 5, so the two zeros in the middle are fillers.
constexpr int32_t kAlternateSpeed9[] = {4, 6, 0, 0, 8, 9};  // by options & 0x05

// Chips that take timing word 61 at speed 11 with the wide converter 8.
constexpr int32_t kWord61Chips[] = {1, 2, 3, 4, 25, 26, 29, 30, 31, 45, 46, 47, 50, 60, 61, 67, 94, 103};
constexpr int32_t kWord61 = 61;

// Shutter-type bits of register 38 (types 1 to 5; 6 takes the custom value).
constexpr uint8_t kShutterBits[] = {0, 0x5C, 0x30, 0x10, 0x10, 0x0A};

constexpr int32_t kDemoInterface = 15;
// By the option bits above this is the alternate set with a type-3 converter, the wide converter 8
// and two gains. The demo version, 46, is just high enough for the wide setting.
constexpr uint8_t kDemoOptions = 0xBD;
constexpr uint8_t kDemoVersion = 0x2E;

}  // namespace

void Read_adc_config_KX138(O* o) {
  // Rebuilds all that is known about the converters from the options byte. The types, masks and
  // counts are cleared first, so a converter that is no longer reported leaves nothing behind. The
  // update mask, gain option and register 36 image are worked on as copies and stored together at
  // the end.
  P* p = Kx138_private(o);
  uint8_t opts;
  if (o->interface_type == kDemoInterface) {
    opts = kDemoOptions;
    p->controller_version = kDemoVersion;
  } else {
    opts = static_cast<uint8_t>(Read_register(o, 32));
  }
  set_word(o, kWConverterType8, 0);
  set_word(o, kWConverterType9, 0);
  for (int i = 0; i < 2; ++i) p->converter_option_masks[i] = p->resolution_code[i] = p->speed_mask[i] = 0;
  p->speed_count_9 = p->last_speed_9 = p->speed_count_8 = p->last_speed_8 = 0;
  uint32_t combined = 0;
  uint32_t hw = o->Hw_update_mask;
  int32_t gain = o->gain_option;
  uint8_t r36 = p->reg36_image;
  const bool no_speed1 = (opts & kOptNoSpeed1) != 0;
  // Adds speeds to one converter's mask and count and to the combined mask, which becomes the
  // object's speed_mask.
  auto add = [&](int32_t& mask, int32_t& count, uint32_t bits, int32_t n) {
    mask = static_cast<int32_t>(static_cast<uint32_t>(mask) | bits);
    count += n;
    combined |= bits;
  };
  if ((opts & kOptAlternate) == 0) {
    // The mask 0x2B covers the type-1, type-2, type-3 and wide bits, so this holds when converter
    // 9 is the sole one fitted. Bit 0x80 of register 36 stands for converter 8 being selected, so
    // it is cleared, and the register is marked only if it changed.
    if ((opts & 0x2B) == kOptType1On9 && (r36 & 0x80)) {
      r36 &= ~0x80;
      hw |= kKx138HwReg36;
    }
    for (const Fitted_converter& f : kFitted) {
      if ((opts & f.option) == 0) continue;
      const bool nine = f.converter == 9;
      int32_t& speeds = nine ? Speeds9(p) : Speeds8(p);
      int32_t& count = nine ? p->speed_count_9 : p->speed_count_8;
      set_word(o, nine ? kWConverterType9 : kWConverterType8, f.type);
      p->converter_option_masks[nine ? kConv9 : kConv8] = f.option_mask;
      p->resolution_code[nine ? kConv9 : kConv8] = f.resolution;
      if (!no_speed1) {
        if (f.speed1_alone) speeds = 0;
        add(speeds, count, 0x01, 1);
      }
      // Only a type-2 converter settles the gain option here; with the other types it keeps the
      // value it had.
      if (f.type == 2) gain = no_speed1 ? 1 : 0;
      add(speeds, count, f.speeds, f.speed_count);
      (nine ? p->last_speed_9 : p->last_speed_8) = f.last_speed;
    }
  } else {
    // In the alternate set converter 8 is present without an option bit of its own and runs at
    // speed 11 alone, which is mask 0x400.
    set_word(o, kWConverterType8, 2);
    const bool wide = p->controller_version >= 46 && (opts & kOptWide8);
    p->converter_option_masks[kConv8] = wide ? 0x40 : 1;
    p->resolution_code[kConv8] = wide ? 2 : 1;
    Speeds8(p) = 0x400;
    p->speed_count_8 = 1;
    p->last_speed_8 = 11;
    combined = 0x400;
    if (opts & kOptType3) {
      set_word(o, kWConverterType9, 3);
      p->converter_option_masks[kConv9] = 0x1C0;
      p->resolution_code[kConv9] = 3;
      // The options pick the single speed of converter 9. The demo byte 0xBD gives index 5 and so
      // speed 9, mask 0x100, and the combined mask becomes 0x500.
      const int32_t speed = kAlternateSpeed9[opts & 0x05];
      Speeds9(p) = static_cast<int32_t>(Bit(speed));
      p->speed_count_9 = 1;
      p->last_speed_9 = speed;
      combined |= Bit(speed);
    }
    hw |= kKx138HwReg36;
    gain = 0;
  }
  p->options_byte = opts;
  o->speed_mask = static_cast<int32_t>(combined);
  o->Hw_update_mask = hw;
  o->gain_option = gain;
  p->reg36_image = r36;
}

bool Is_speed_supported_KX138(O* o, int32_t speed) {
  P* p = Kx138_private(o);
  const uint32_t mask = static_cast<uint32_t>(o->speed_mask);
  const bool has = (mask & Bit(speed)) != 0;
  if (Alternate(p)) return has && (speed == 11 || speed == 9 || speed == 8 || speed == 6 || speed == 4);
  if (speed == 1 || speed == 4 || speed == 6 || speed == 7) return has;
  // These three speeds also depend on the converter selected now: with type 1 selected they are
  // refused even if the combined mask holds them.
  if (speed == 8 || speed == 9 || speed == 10) return has && get_word(o, kWConverterType) != 1;
  return false;
}

void Select_default_speed_KX138(O* o) {
  P* p = Kx138_private(o);
  const bool has8 = Type8(o) != 0, has9 = Type9(o) != 0;
  // Tested before any converter is switched, because the answer depends on the type selected at
  // that moment.
  const bool keep = Is_speed_supported_KX138(o, o->controller_speed);
  // A sole converter is selected in any case, and its last speed is taken only when the present
  // speed cannot be kept.
  if (has8 && !has9) {
    if (!keep) o->controller_speed = p->last_speed_8;
    Select_converter(o, 8);
  } else if (has9 && !has8) {
    if (!keep) o->controller_speed = p->last_speed_9;
    Select_converter(o, 9);
  } else if (!keep) {
    o->controller_speed = p->last_speed_8;
    Select_converter(o, 8);
  }
}

void Set_speed_timing_KX138(O* o) {
  P* p = Kx138_private(o);
  // Starts from the present image, so a speed without a table entry changes nothing, though both
  // registers are still marked for writing.
  uint8_t image = p->reg54_image;
  bool found;
  if (Alternate(p)) {
    found = Find_timing(kTimingAlternate, o->controller_speed, &image);
  } else if ((p->options_byte & kOptNoSpeed1) == 0) {
    found = Find_timing(kTimingWithSpeed1, o->controller_speed, &image);
  } else {
    found = Find_timing(kTimingWithoutSpeed1, o->controller_speed, &image);
    // With a type-2 converter fitted and a gain selection other than 2, speed 4 turns from 0x0A
    // into 0x4A.
    if (found && (p->options_byte & kOptType2On8) && o->gain_selection != 2) image |= 0x40;
  }
  if (found) p->reg54_image = image;
  Mark_hw(o, kKx138HwReg48 | kKx138HwReg54);
}

int32_t Refresh_sensor_info_KX138(O* o) {
  P* p = Kx138_private(o);
  Chip_timing_values v;
  // Nothing has been changed yet when no values are found for this chip and speed, so a return of
  // 0 leaves the old timing in place.
  if (!Get_chip_timing_values(o->sensor_type, call_slot<int32_t>(o, 151), o->controller_speed, &v)) return 0;
  o->timing_count_b = v.count_b & 0xFF;
  o->timing_count_d = v.count_d & 0xFF;
  o->timing_count_e = v.count_e & 0xFF;
  o->timing_count_f = v.count_f & 0xFF;
  o->timing_word_e = v.word_e;
  o->timing_word_f = v.word_f;
  set_double_word(o, kWTimingValue, v.value);
  o->timing_doubles[0] = v.time_step;
  o->timing_doubles[1] = v.time_step_max;
  o->timing_doubles[2] = v.extra_a;
  o->timing_doubles[3] = v.extra_b;
  o->doubled_y = v.doubled_y;
  // A nonzero param88 keeps the count bytes as they were set, and also the word f taken from the
  // chip values.
  const bool from_host = o->param88 != 0;
  if (!from_host) {
    // Sensor modes 2 and 3 keep their own count a; in the other modes it is taken from count b.
    if (o->sensorMode != 2 && o->sensorMode != 3) set_byte(o, kBSlot57Byte, static_cast<uint8_t>(o->timing_count_b));
    set_byte(o, kBSlot59Byte, static_cast<uint8_t>(o->timing_count_d));
  }
  // Version > 45 is the same limit as the >= 46 in Read_adc_config_KX138, so the two have to be
  // changed together.
  if ((p->options_byte & kOptWide8) && o->controller_speed == 11 && p->controller_version > 45 && !from_host) {
    for (int32_t chip : kWord61Chips)
      if (chip == o->sensor_type) o->timing_word_f = kWord61;
  }
  // Comes after the last change to the timing fields, the chip exception above included.
  Pack_register_image_KX138(o);
  Mark_hw(o, kKx138HwReg48 | kKx138HwReg52 | kKx138HwReg50);
  return 1;
}

int32_t Set_controller_speed_KX138(O* o, int32_t speed) {
  P* p = Kx138_private(o);
  const uint32_t bit = Bit(speed);
  // Stays 0 when no converter offers the speed, and Set_controller_ad_converter_KX138 refuses 0.
  // The speed is not stored here: it goes into the converter's last speed, from which that method
  // copies it to controller_speed.
  int32_t converter = 0;
  // A speed counts as offered when it is in the order list and also in the converter's mask.
  auto offers = [&](const int32_t* order, size_t n, int32_t mask) {
    for (size_t i = 0; i < n; ++i)
      if (order[i] == speed && (static_cast<uint32_t>(mask) & bit)) return true;
    return false;
  };
  if (Alternate(p)) {
    // The last speeds need no update in this set, because each converter has one speed and
    // Read_adc_config_KX138 has already stored it.
    if (speed == 11 && (Speeds8(p) & 0x400)) converter = 8;
    else if (offers(kOrderAlternate9, 4, Speeds9(p))) converter = 9;
  } else if (offers(kOrder9, 4, Speeds9(p))) {
    p->last_speed_9 = speed;
    converter = 9;
  } else if (offers(kOrder8, 7, Speeds8(p))) {
    p->last_speed_8 = speed;
    converter = 8;
  }
  return call_slot<int32_t>(o, kSet_controller_ad_converter, converter);
}

int32_t Get_controller_speeds_KX138(O* o) { return o->speed_mask; }
int32_t Get_controller_status_KX138(O* o) { return Kx138_private(o)->options_byte; }
int32_t Get_gain_count_KX138(O* o) { return (Kx138_private(o)->options_byte & kOptTwoGains) ? 2 : 1; }

int32_t Get_temperature_locked_KX138(O* o) {
  P* p = Kx138_private(o);
  // Refreshes the whole options byte, while the types and speed masks stay as
  // Read_adc_config_KX138 left them.
  p->options_byte = static_cast<uint8_t>(Read_register(o, 32));
  return (p->options_byte & kOptTemperatureLocked) ? 1 : 0;
}

int32_t Set_controller_ad_converter_KX138(O* o, int32_t code) {
  P* p = Kx138_private(o);
  // A converter can be named by its number or by its fitted type: with type 2 on converter 8, code
  // 2 becomes 8. A type that is not fitted stays as it is and is refused below.
  if ((code == 1 || code == 4 || code == 5) && code == Type9(o)) code = 9;
  else if ((code == 2 || code == 3) && code == Type8(o)) code = 8;
  if (code != 8 && code != 9) return Refuse_value(o);
  Select_converter(o, code);
  // The speed has to be in place before the timing and sensor calls below, since both look up
  // their values by controller_speed.
  o->controller_speed = code == 8 ? p->last_speed_8 : p->last_speed_9;
  if (code == 8) p->reg36_image |= 0x80;
  else p->reg36_image &= ~0x80;
  call_slot<int32_t>(o, kCheck_adc_installed, call_slot<int32_t>(o, 257));
  Set_speed_timing_KX138(o);
  Refresh_sensor_info_KX138(o);
  Mark_hw(o, kKx138HwReg36 | kKx138HwReg52 | kKx138HwReg28);
  return 1;
}

int32_t Set_controller_adc_resolution_KX138(O* o, int32_t code) {
  if (code < 1 || code > 5) return Refuse_value(o, kMsgWrongAdc);
  o->adc_resolution = code;
  return 1;
}

int32_t Check_adc_installed_KX138(O* o, int32_t code) {
  P* p = Kx138_private(o);
  // An options byte of 0 is taken as not read yet.
  if (p->options_byte == 0) p->options_byte = static_cast<uint8_t>(Read_register(o, 32));
  const int32_t type = get_word(o, kWConverterType);
  if (type == 1 || type == 3) {
    struct Digitisation {
      uint8_t bits;
      int32_t resolution;
    };
    // Entry 0 also serves codes outside 1 to 5. The bits in this table all lie within 0x78, the
    // part of the register 28 image cleared below, so no bit of an earlier code remains.
    static constexpr Digitisation kCodes[] = {{0, 4}, {0x08, 3}, {0x10, 2}, {0x20, 3}, {0x40, 2}, {0x28, 2}};
    p->reg28_image &= ~0x78;
    set_word(o, kWDigitisationCode, code);
    const Digitisation d = code >= 1 && code <= 5 ? kCodes[code] : kCodes[0];
    p->reg28_image |= d.bits;
    o->adc_resolution = d.resolution;
    return 1;
  }
  set_word(o, kWDigitisationCode, 0);
  // Any other type passes in the alternate set, or as a type-2 converter whose option bit is set.
  if (!Alternate(p) && !(type == 2 && (p->options_byte & kOptType2On8))) return Refuse_value(o, kMsgAdcNotInstalled);
  p->reg28_image &= ~0x09;
  // Resolution codes other than 2 and 3 leave both bits clear.
  if (o->adc_resolution == 2) p->reg28_image |= 0x01;
  else if (o->adc_resolution == 3) p->reg28_image |= 0x08;
  Mark_hw(o, kKx138HwReg36 | kKx138HwReg52 | kKx138HwReg28);
  return 1;
}

int32_t Get_digitisation_code_KX138(O* o) { return get_word(o, kWDigitisationCode); }

int32_t Set_reg28_bit1_KX138(O* o, int32_t on) {
  uint8_t& r = Kx138_private(o)->reg28_image;
  r = static_cast<uint8_t>(on ? (r | 0x02) : (r & ~0x02));
  // The image alone is changed here; the mark records that register 28 still has to be written.
  Mark_hw(o, kKx138HwReg28);
  return 1;
}
int32_t Get_reg28_bit1_KX138(O* o) { return (Kx138_private(o)->reg28_image & 0x02) ? 1 : 0; }

int32_t Set_sensor_type_KX138(O* o, int32_t chip) {
  const int32_t result = Set_sensor_type_Generic(o, chip);
  if (result == 0) return Refuse_value(o, kMsgWrongSensorType);
  // The refresh is skipped while the kKx138HwCheckB bit is waiting in the update mask.
  if ((o->Hw_update_mask & kKx138HwCheckB) == 0) Refresh_sensor_info_KX138(o);
  // Applies the current mode again through the slot, now that the chip has changed.
  call_slot<int32_t>(o, kSet_ContSetup_sensorMode, o->sensorMode);
  return result;
}

int32_t Set_ContSetup_sensorMode_KX138(O* o, int32_t mode) {
  if (mode < 1 || mode > 3) return Refuse_value(o, kMsgWrongSensorMode);
  Set_ContSetup_sensorMode_Generic(o, mode);
  Mark_hw(o, kKx138HwReg36);
  uint8_t& r36 = Kx138_private(o)->reg36_image;
  // Bit 0x40 stands for mode 2; modes 1 and 3 both clear it.
  r36 = static_cast<uint8_t>(mode == 2 ? (r36 | 0x40) : (r36 & ~0x40));
  return 1;
}

int32_t Set_shutter_type_KX138(O* o, int32_t type) {
  if (type < 1 || type > 6) return Refuse_value(o, kMsgWrongShutterType);
  // Type 6 goes on even when unchanged, because its bits come from shutter_compensation, which may
  // have a new value.
  if (type == o->shutter_type && type != 6) return 1;
  o->shutter_type = type;
  uint8_t& r38 = Kx138_private(o)->reg38_image;
  const uint8_t bits =
      type == 6 ? static_cast<uint8_t>(static_cast<int32_t>(o->shutter_compensation) & 0x7E) : kShutterBits[type];
  // Bits 0 and 7 belong to other settings and are kept, and the shutter bits stay within 0x7E. An
  // image of 0x81 with type 2 becomes 0xB1.
  r38 = static_cast<uint8_t>((r38 & 0x81) | bits);
  Mark_hw(o, kKx138HwReg38);
  return 1;
}

int32_t Switch_converter_KX138(O* o) {
  call_slot<int32_t>(o, kCheck_controller);
  // Read after the controller check, so that types changed by that call are seen.
  const bool has8 = Type8(o) != 0, has9 = Type9(o) != 0;
  const int32_t selected = o->ad_converter;
  auto to = [&](bool fitted, int32_t converter) {
    if (!fitted) return 0;
    Select_converter(o, converter);
    return 1;
  };
  // A selected converter that is not fitted gives way to the other one; 0 is returned when that
  // one is missing too. With neither 8 nor 9 selected, converter 8 is preferred. A selection that
  // is still fitted is left alone and returns 1.
  if (selected == 8 && !has8) return to(has9, 9);
  if (selected == 9 && !has9) return to(has8, 8);
  if (selected != 8 && selected != 9) return has8 ? to(true, 8) : to(has9, 9);
  return 1;
}

// The FV131's setting slots: timing mode, speed, converter, resolution,
// shutter, version, interface type, control code and the control- and
// mode-word inputs kept in the private block.
#include "controllers/fv131.h"
#include "controllers/register_controller.h"
#include "core/lifecycle.h"
#include "fv131_fields.h"

namespace {

using O = Controller_object;
using P = Fv131_private_block;

// Keeps the settings as plain fields of the controller object and of its private block, which
// Block fetches for the functions that need it. Most setters check their value against a table or
// range and end in Refuse_value before a field here is written, while the timing mode and the
// control code fall back to a default instead. The interface type alone is handed on, after its
// check, to the generic setter.
P* Block(O* o) { return Fv131_private(o); }

constexpr int32_t kSpeed1MHz = 11, kSpeed5MHz = 13;
// Each mask bit is 1 << (code - 1): code 11 gives 0x400, code 13 gives 0x1000.
constexpr int32_t kSpeedBit1MHz = 0x400, kSpeedBit5MHz = 0x1000;
constexpr int32_t kInterfaces[] = {2, 4, 8, 11, 12, 15, 20};

// Control codes 3..8 and the control-word bits they stand for.
struct Control_code_row {
  int32_t code;
  int32_t bits;
};
// Searched by code when setting and by bits when reading back, so both columns must stay free of
// duplicates.
constexpr Control_code_row kControlCodes[] = {{3, 0}, {4, 256}, {5, 16}, {6, 272}, {7, 528}, {8, 784}};
constexpr int32_t kFallbackControlBits = 528;  // control code 7

}  // namespace

int32_t Set_timing_mode_FV131(O* o, int32_t mode) {
  Block(o)->timing_flag = mode == 1 ? 1 : 0;
  // A mode other than 1 and 3 is stored as 2: mode 7 gives timing_mode 2 and flag 0, with result
  // 1.
  o->timing_mode = mode == 1 ? 1 : mode == 3 ? 3 : 2;
  return 1;
}

int32_t Set_controller_speed_FV131(O* o, int32_t code) {
  // The code must be known and also offered by the mask: code 13 with a mask of 0x400 is refused.
  if ((code == kSpeed1MHz && (o->speed_mask & kSpeedBit1MHz) != 0) ||
      (code == kSpeed5MHz && (o->speed_mask & kSpeedBit5MHz) != 0)) {
    o->controller_speed = code;
    // The converter setter writes run_code too, so the later of the two calls decides it.
    o->run_code = code == kSpeed5MHz ? 3 : 2;
    return 1;
  }
  return Refuse_value(o);
}

int32_t Get_controller_speeds_FV131(O* o) { return o->speed_mask; }

int32_t Set_controller_ad_converter_FV131(O* o, int32_t type) {
  switch (type) {
    case 1: o->ad_converter = 1, o->adc_resolution = 4, o->run_code = 2; return 1;
    case 2: o->ad_converter = 2, o->adc_resolution = 1, o->run_code = 3; return 1;
    case 6: o->ad_converter = 6, o->adc_resolution = 1, o->run_code = 2; return 1;
    // Types 9 and 8 change the run code alone; converter and resolution keep their earlier values.
    case 9: o->run_code = 2; return 1;
    case 8: o->run_code = 3; return 1;
    default: return Refuse_value(o);
  }
}

int32_t Set_controller_adc_resolution_FV131(O* o, int32_t code) {
  if (code != 1 && code != 4) return Refuse_value(o);
  o->adc_resolution = code;
  return 1;
}

int32_t Set_shutter_type_FV131(O* o, int32_t type) {
  if (type < 1 || type > 6) return Refuse_value(o);
  // Type 6 is worked through even when unchanged, because its time comes from a field that may
  // have changed since; the other types have fixed times.
  if (type != o->shutter_type || type == 6) {
    o->shutter_type = type;
    double ms = 0.0;
    switch (type) {
      case 2: ms = 28.0; break;
      case 3:
      case 4: ms = 8.0; break;
      case 5: ms = 6.0; break;
      case 6: ms = o->shutter_compensation; break;
      default: break;
    }
    Block(o)->shutter_compensation = ms;
  }
  return 1;
}

int32_t Get_controller_version_FV131(O* o) { return o->controller_version; }
int32_t Set_controller_version_FV131(O* o, int32_t version) {
  o->controller_version = version;
  return 1;
}

int32_t Set_interface_type_FV131(O* o, int32_t type, uint32_t device) {
  for (int32_t t : kInterfaces)
    if (t == type) return Set_interface_type_Generic(o, type, device);
  return Refuse_value(o);
}

int32_t Set_control_code_FV131(O* o, int32_t code) {
  for (const Control_code_row& r : kControlCodes)
    if (r.code == code) {
      Block(o)->control_code = r.bits;
      return 1;
    }
  // An unknown code still replaces the stored bits, so after a result of 0 the getter returns 7,
  // not the earlier code.
  Block(o)->control_code = kFallbackControlBits;
  return 0;
}

int32_t Get_control_code_FV131(O* o) {
  const int32_t bits = Block(o)->control_code;
  for (const Control_code_row& r : kControlCodes)
    if (r.bits == bits) return r.code;
  return 7;
}

int32_t Set_control_bit04_FV131(O* o, int32_t value) {
  set_word(o, kWFv131Control04Value, value);
  // The value itself is kept in the word for the getter; the selector only tells 1 from the rest.
  // Value 5 reads back as 5 with selector 2.
  Block(o)->control04_selector = value == 1 ? 1 : 2;
  return 1;
}
int32_t Get_control_bit04_FV131(O* o) { return get_word(o, kWFv131Control04Value); }

int32_t Set_control_bit02_FV131(O* o, int32_t flag) { return Store_field_FV131<&P::control_flag02>(o, flag); }
int32_t Get_control_bit02_FV131(O* o) { return Load_field_FV131<&P::control_flag02>(o); }
int32_t Set_control_bit08_FV131(O* o, int32_t flag) { return Store_field_FV131<&P::control_flag08>(o, flag); }
int32_t Get_control_bit08_FV131(O* o) { return Load_field_FV131<&P::control_flag08>(o); }
int32_t Set_control_bit01_FV131(O* o, int32_t flag) {
  // Unlike its 02 and 08 neighbours, this flag lives in a word of the object, so setter and getter
  // must both use the word access.
  set_word(o, kWFv131ControlFlag01, flag);
  return 1;
}
int32_t Get_control_bit01_FV131(O* o) { return get_word(o, kWFv131ControlFlag01); }
int32_t Set_register4_value_FV131(O* o, int32_t value) { return Store_field_FV131<&P::register4_value>(o, value); }
int32_t Get_register4_value_FV131(O* o) { return Load_field_FV131<&P::register4_value>(o); }
int32_t Set_spare_value_FV131(O* o, int32_t value) { return Store_field_FV131<&P::spare_value>(o, value); }
int32_t Get_spare_value_FV131(O* o) { return Load_field_FV131<&P::spare_value>(o); }
int32_t Set_mode_bit04_FV131(O* o, int32_t value) { return Store_field_FV131<&P::mode04_value>(o, value); }
int32_t Get_mode_bit04_FV131(O* o) { return Load_field_FV131<&P::mode04_value>(o); }

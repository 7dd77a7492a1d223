// The Karvok camera's parameters: the option set-ups (NONE, the amplifier
// hooks of S103 and Default) in CSC words 22 to 24, the set-up installer and
// the family's parameter table.
#include "diag/diag_heads.h"
#include "karvok/karvok.h"
#include "scan/scan_page.h"

namespace {

using O = Controller_object;
using namespace param_table;
using namespace family_params;

Karvok_csc_record* Csc(O* o) { return Karvok_csc(o); }
// ---- The amplifier hooks: which CSC word a code reports comes from the set-up -------------------
bool Amplifier_code(int32_t code) { return code == 219 || code == 228 || code == 247; }
const Karvok_setup& Setup(O* o) { return Karvok_setup_of(o->sensor_type); }
// Reads the record without a null test, so callers check it first. A code other than 219 and 228
// is treated as 247. SetLParm_Amplifier writes both fields alike, so the choice matters just when
// they were set differently.
int32_t Word_of(O* o, int32_t code) {
  const Karvok_setup& s = Setup(o);
  const int32_t w = code == 219 ? s.word_of_219 : code == 228 ? s.word_of_228 : s.word_of_247;
  return w == 2 ? Csc(o)->amplifier : Csc(o)->amplifier2;
}
// Three answers: kParamNotInTable for a code that is not an amplifier code or without a record, 0
// for a missing info pointer, 1 when info is filled.
int32_t IsAvail_Amplifier(O* o, int32_t code, Parameter_info* info) {
  if (!Amplifier_code(code) || Csc(o) == nullptr) return kParamNotInTable;
  if (info == nullptr) return 0;
  *info = Parameter_info{2, kValueTypeEnum, 0, 2, 1, static_cast<double>(Word_of(o, code)), 1, kAccessReadWrite};
  return 1;
}
int32_t GetEnumParm_Amplifier(O*, int32_t code, int32_t index, int32_t* value) {
  if (!Amplifier_code(code)) return kParamNotInTable;
  // Index 0 gives value 1 and index 1 gives value 2; another index is refused.
  if (value == nullptr || index < 0 || index > 1) return 0;
  *value = index + 1;
  return 1;
}
int32_t SetLParm_Amplifier(O* o, int32_t code, int32_t value) {
  Karvok_csc_record* c = Csc(o);
  if (!Amplifier_code(code) || c == nullptr) return kParamNotInTable;
  if (value != 1 && value != 2) return 0;
  // Both fields must already match, otherwise the setter goes on and brings them together.
  // Returning early avoids programming the head again for nothing.
  if (value == c->amplifier && value == c->amplifier2) return 1;
  c->amplifier = c->amplifier2 = value;
  private_block(o)->gain_offset_index = value == 2 ? 2 : 1;
  // The amplifier selects the half of the offset and horizontal DAC groups and a bit of the
  // control word, so those are marked here and in the CSC mask.
  o->Hw_update_mask |= kHwAdcSpeed | kHwAdcOffset | kHwIntrapixel;
  o->Readout_update_mask |= kRoRoi;
  c->mask |= kKarvokCamCtrl | kKarvokDac;
  return 1;
}

// ---- Table rows --------------------------------------------------------------------------
bool Describe_95(O* o, int32_t, Parameter_info* i) {
  // Describing the rates can be the first use of the list, so it is built here on demand; this
  // also selects a rate and marks updates.
  if (o->speed_mask == 0 && Build_adc_speed_list_Gv10P(o) != 0) {
    o->Hw_update_mask |= kHwAdcSpeed | kHwAdcOffset;
    Add_csc_updates_Gv10P(o, kKarvokCamCtrl);
  }
  int32_t codes[32];
  const int32_t n = List_adc_rates(static_cast<uint32_t>(o->speed_mask), codes);
  // Without a rate the row reports failure and leaves count and default as they were.
  if (n == 0) return false;
  i->count = n;
  i->default_value = codes[n - 1];
  return true;
}
constexpr int32_t kItems220[] = {1, 2, 3};
int32_t Set_gain(O* o, int32_t v) {
  Karvok_csc_record* c = Csc(o);
  if (c == nullptr || v < 1 || v > 3) return 0;
  // The gain enters the control word and the table rows of the DACs and ADC offsets, so a change
  // marks them all. Setting the same gain again marks nothing.
  if (c->gain != v) {
    c->gain = v;
    c->mask |= kKarvokCscAll;
    o->Hw_update_mask |= kHwAdcOffset;
  }
  return 1;
}
// Answers 0, which is not a legal gain, when there is no record.
int32_t Gain(O* o) { return Csc(o) != nullptr ? Csc(o)->gain : 0; }
bool Describe_gain(O* o, int32_t, Parameter_info* i) {
  if (Csc(o) == nullptr) return false;
  i->current = Csc(o)->gain;
  return true;
}
double Vertical_shift_time(O* o) {
  const int32_t slot = private_block(o)->family_readout_value == 2 ? 2 : 3;
  return Intrapixel_slot_time(o, slot);
}
bool Describe_329(O* o, int32_t, Parameter_info* i) {
  i->current = Vertical_shift_time(o);
  return true;
}
int32_t Nanoseconds_545(O* o) { return static_cast<int32_t>(Vertical_shift_time(o) * 1000.0 + 0.5); }
bool Describe_545(O* o, int32_t, Parameter_info* i) {
  // A read-only value has no range, so all four fields carry the present time.
  i->minimum = i->maximum = i->default_value = i->current = Nanoseconds_545(o);
  return true;
}
bool Describe_547(O* o, int32_t, Parameter_info* i) {
  // Read from the object because the default depends on the sensor: 1 in general, 2 for the S171
  // group.
  i->default_value = get_byte(o, kBVClockDefault);
  i->current = get_byte(o, kBVClockCurrent);
  return true;
}
int32_t Set_547(O* o, int32_t v) {
  if (v < 0 || v > 3) return 0;
  if (get_byte(o, kBVClockCurrent) != v) {
    set_byte(o, kBVClockCurrent, static_cast<uint8_t>(v));
    // The clock index picks both the vertical DAC row and the prescaler, so the two must be
    // programmed together.
    if (Karvok_csc_record* c = Csc(o)) c->mask |= kKarvokDac | kKarvokVprscl;
    // Runs after the new index is stored, and also when there is no record to mark.
    Compute_readout_time(o);
  }
  return 1;
}

// The rows for 219, 228 and 247 hold just a getter. Description, choices and setting come from the
// amplifier hooks, where the set-up installs them; the getters answer 0 without a record.
const Param_row kRows[] = {
    {.code = 85, .place = Obj(kWSensorMode), .count = 1, .type = kValueTypeEnum, .increment = 1, .access = 2,
     .describe = Describe_85, .item_fn = Item_85, .get_long = true},
    {.code = 86, .place = Obj(kWShutterType), .count = 1, .type = kValueTypeEnum, .maximum = 1, .increment = 1,
     .access = 2, .describe = Describe_86, .item_fn = Item_86, .get_long = true},
    {.code = 89, .place = Obj(kWParam89), .count = 1, .type = kValueTypeLong, .minimum = 1, .maximum = 1,
     .default_value = 1, .increment = 1, .access = 2, .get_long = true, .set = Set_kind::Fn, .set_fn = Set_89},
    {.code = 91, .count = 1, .type = 7, .maximum = 255, .increment = 1, .access = 2, .describe = Describe_91,
     .get_fn = Get_91, .set = Set_kind::Fn, .set_fn = Set_91_checked},
    {.code = 95, .place = Obj(kWControllerSpeed), .count = 1, .type = kValueTypeEnum, .increment = 1, .access = 2,
     .describe = Describe_95, .item_fn = Item_95, .get_long = true, .set = Set_kind::Fn, .set_fn = Set_95},
    {.code = 96, .place = Obj(kWAdConverter), .count = 1, .type = kValueTypeEnum, .maximum = 1, .default_value = 8,
     .increment = 1, .access = 2, .items = {kItems96, 2}, .get_long = true, .set = Set_kind::Fn, .set_fn = Set_96},
    {.code = 219, .get_fn = [](O* o) { return Csc(o) != nullptr ? Csc(o)->amplifier : 0; }},
    {.code = 228, .get_fn = [](O* o) { return Csc(o) != nullptr ? Csc(o)->amplifier2 : 0; }},
    {.code = 247, .get_fn = [](O* o) { return Csc(o) != nullptr ? Csc(o)->amplifier2 : 0; }},
    {.code = 220, .count = 3, .type = kValueTypeEnum, .maximum = 3, .default_value = 3, .access = 2,
     .describe = Describe_gain, .items = Of(kItems220), .get_fn = Gain, .set = Set_kind::Fn, .set_fn = Set_gain},
    {.code = 269, .count = 1, .type = kValueTypeLong, .access = 1,
     .describe = [](O* o, int32_t, Parameter_info* i) {
       // Default and current are the same because the count is fixed by the sensor set-up; the
       // setter of this row refuses any value.
       i->default_value = i->current = private_block(o)->analog_gains;
       return true;
     },
     .get_fn = [](O* o) { return static_cast<int32_t>(private_block(o)->analog_gains); }, .set = Set_kind::Fn,
     .set_fn = [](O*, int32_t) { return int32_t{0}; }},
    {.code = 329, .count = 1, .type = kValueTypeDouble, .maximum = 10000, .default_value = 1, .increment = 0.001,
     .access = 1, .describe = Describe_329, .get_double = Vertical_shift_time},
    {.code = 355, .count = 1, .type = 7, .maximum = 255, .default_value = 15, .increment = 1, .access = 2,
     .describe = Describe_355, .get_fn = Get_355, .set = Set_kind::Fn, .set_fn = Set_355},
    {.code = 512, .count = 1, .type = kValueTypeLong, .minimum = 1, .maximum = 3, .default_value = 3, .increment = 1,
     .access = 2, .describe = Describe_gain, .get_fn = Gain, .set = Set_kind::Fn, .set_fn = Set_gain},
    {.code = 545, .count = 1, .type = kValueTypeCount, .access = 1, .describe = Describe_545, .get_fn = Nanoseconds_545},
    {.code = 547, .place = ObjB(kBVClockCurrent), .count = 1, .type = kValueTypeCount, .maximum = 3, .increment = 1,
     .access = 2, .describe = Describe_547, .get_long = true, .set = Set_kind::Fn, .set_fn = Set_547},
};
constexpr Table kTable = Table_of(kRows);

}  // namespace

param_table::Table Karvok_parameter_table() { return kTable; }

void Install_option_NONE_Gv10P(O* o) { Install_option_NONE(o); }

// Expects the general values of Setup_sensor_Gv10P to be in place, since it changes just what
// differs for the set-up. Without a CSC record it does nothing, not even the S171 readout values.
void Install_setup_Gv10P(O* o, const Karvok_setup& s) {
  Karvok_csc_record* c = Csc(o);
  if (c == nullptr) return;
  Camera_private_block* p = private_block(o);
  // A set-up without amplifier hooks still makes the call with null entries, so hooks of an
  // earlier set-up do not stay active.
  if (s.amplifier_hooks) Install_option_hooks(o, {IsAvail_Amplifier, GetEnumParm_Amplifier, SetLParm_Amplifier}, 9);
  else Install_option_hooks(o, {nullptr, nullptr, nullptr}, 9);
  if (s.amplifier_hooks) {
    // Both fields start at 1, the first choice the hooks offer, and gain_offset_index matches what
    // SetLParm_Amplifier stores for it.
    c->amplifier = c->amplifier2 = 1;
    p->gain_offset_index = 1;
  }
  c->reset_drain_start = s.s171 ? 0x5000 : 0x5200;
  // The object and readout_setup receive the same numbers, so current values and parameter
  // defaults agree. Both clock bytes become 2, which also moves the vertical DAC row and selects
  // prescalers[3].
  if (s.s171) {
    o->cleanscans = p->readout_setup[2] = 1;  // private 340
    o->param98 = p->readout_setup[3] = 256;   // private 341
    o->param60 = p->readout_setup[0] = 3;     // private 338
    o->param61 = p->readout_setup[1] = 5;     // private 339
    set_byte(o, kBVClockDefault, 2);
    set_byte(o, kBVClockCurrent, 2);
  }
}

// This and the two functions below pass the call to the option hooks that Install_setup_Gv10P
// chose, so the pointers stored with the CSC record need no change when the sensor does.
int32_t IsAvail_Gv10P(O* o, int32_t code, Parameter_info* info) { return Option_is_avail(o, code, info); }
int32_t GetEnumParm_Gv10P(O* o, int32_t code, int32_t index, int32_t* value) {
  return Option_get_enum(o, code, index, value);
}
int32_t SetLParm_Gv10P(O* o, int32_t code, int32_t value) { return Option_set_long(o, code, value); }

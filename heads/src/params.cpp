// The parameter codes every camera head of the newer generation answers, as
// one table: per code where the value lives, its description, its items,
// how it is read, and the checks and update marks of a set. The six base
// routines (slots 20, 22, 7, 11, 6, 10) walk the table; a code without a row
// (or without that part of a row) answers 0.
#include <cmath>
#include <cstring>

#include "diag/diag_heads.h"
#include "heads/heads.h"
#include "heads/param_table.h"

namespace {

using O = Controller_object;
using namespace param_table;

// Enum_item returns these by position, so index 0 answers 12. The set of values has to match
// Bnc_selection, which accepts 1 and 7 to 13.
constexpr int32_t kItemsBnc[] = {12, 10, 8, 9, 1, 11, 13, 7};
constexpr int32_t kItemsSensorMode[] = {2, 1};
constexpr int32_t kItemsShutter[] = {6};
constexpr int32_t kItemsAdc[] = {11, 12, 13};
constexpr int32_t kItemsConverter[] = {8};
constexpr int32_t kItemsInterface[] = {24, 15};
constexpr int32_t kItems23[] = {2, 3};
constexpr int32_t kItems123[] = {1, 2, 3};
constexpr int32_t kItemsZero[] = {0};
constexpr int32_t kItemsUnit[] = {7, 1, 2, 3, 4, 5};
constexpr int32_t kItems12[] = {1, 2};
constexpr int32_t kItems01[] = {0, 1};
// Set_122 walks either trigger list with a fixed length of four, so both lists must keep exactly
// four entries unless that loop changes with them.
constexpr int32_t kTriggerKinetics[] = {20, 21, 22, 28};
constexpr int32_t kTriggerOther[] = {1, 3, 28, 27};

constexpr int32_t kShutterType6 = 6;
constexpr double kExposureMaximumS = 33521.664;  // 1023 x 2^15 ms
constexpr double kReadoutTimeMaximum = 8355.84;

Camera_private_block* P(O* o) { return private_block(o); }
// Decides which trigger list Set_122 accepts and which default Describe_122 reports.
bool Kinetics_mode(const O* o) { return o->sensorMode == 3 || o->sensorMode == 9; }

// ---- Descriptions --------------------------------------------------------------------------
bool Trigger_switch_available(O* o, int32_t, Parameter_info*) { return o->acqmode_next != 1 && o->acqmode_next != 20; }
// Like every describe function, this runs last in Info, on a local copy already filled from the
// row, and corrects what depends on the present state. Returning false would make Info answer 0
// and leave the caller's structure unwritten. Here the row's read-only access is raised to
// read-write while param88 is set.
bool Describe_51(O* o, int32_t, Parameter_info* i) {
  i->default_value = i->current = get_byte(o, kBSlot57Byte);
  i->access = o->param88 != 0 ? kAccessReadWrite : kAccessReadOnly;
  return true;
}
// The limit is the full row count including the dummy rows and param59, whereas code 61 stops at
// the sensor rows.
bool Describe_60(O* o, int32_t, Parameter_info* i) {
  i->maximum = o->sensor_rows + o->row_predummy + o->row_postdummy + o->param59;
  i->default_value = P(o)->readout_setup[0];
  return true;
}
bool Describe_61(O* o, int32_t, Parameter_info* i) {
  i->maximum = o->sensor_rows;
  i->default_value = P(o)->readout_setup[1];
  return true;
}
bool Describe_97(O* o, int32_t, Parameter_info* i) {
  i->default_value = P(o)->readout_setup[2];
  return true;
}
bool Describe_98(O* o, int32_t, Parameter_info* i) {
  i->maximum = o->sensor_rows;
  i->default_value = P(o)->readout_setup[3];
  return true;
}
bool Describe_96(O*, int32_t, Parameter_info* i) {
  i->current = 8;
  return true;
}
// The first entry of the list that Set_122 checks against in the same mode.
bool Describe_122(O* o, int32_t, Parameter_info* i) {
  i->default_value = Kinetics_mode(o) ? 20 : 1;
  return true;
}
bool Describe_126(O* o, int32_t, Parameter_info* i) {
  i->maximum = o->sensor_rows;
  return true;
}
// Supplies the exposure in effect; the row has no place and no getter, so the current value would
// otherwise stay 0.
bool Describe_127(O* o, int32_t, Parameter_info* i) {
  i->current = P(o)->exposure_effective_s;
  return true;
}
bool Describe_139(O* o, int32_t, Parameter_info* i) {
  const Camera_private_block* p = P(o);
  i->minimum = p->temp_setpoint_min;
  i->maximum = p->temp_setpoint_max;
  i->default_value = p->temp_default_setpoint;
  i->current = p->temp_setpoint;
  return true;
}
// Interface type 15 counts as configured without a register read; on others the flag is read from
// the head each time. The getter in the table row for code 168 applies the same rule, so change
// both together.
bool Describe_168(O* o, int32_t, Parameter_info* i) {
  i->current = o->interface_type == 15 ? 1 : Read_configured_flag(Head_port(o)) != 0 ? 1 : 0;
  return true;
}
// The current value includes readout_time_extra, while the getter of code 179 answers the plain
// readout time. The two differ as soon as the extra is not 0.
bool Describe_179(O* o, int32_t, Parameter_info* i) {
  i->default_value = get_double_word(o, kWReadoutTime);
  i->current = get_double_word(o, kWReadoutTime) + P(o)->readout_time_extra;
  return true;
}
// Declared ahead because the table below needs its address, while the body comes after the table.
// Describe_geometry and Set_geometry are declared early too.
bool Describe_diag(O* o, int32_t code, Parameter_info* i);
// Inverts the slot's answer: 0 from kGet_temperature_locked is reported as 1.
bool Describe_301(O* o, int32_t, Parameter_info* i) {
  i->current = call_slot<int32_t>(o, kGet_temperature_locked) == 0 ? 1 : 0;
  return true;
}
bool Describe_329(O*, int32_t, Parameter_info* i) {
  // The intrapixel routine times come with the scan builders: no time yet.
  i->current = -1.0;
  return true;
}
// The range here is the one the temperature conversion can express, by default -102.96875 to 25.0,
// not the narrower range allowed for a setpoint.
bool Describe_333(O* o, int32_t, Parameter_info* i) {
  const Camera_private_block* p = P(o);
  i->minimum = p->temp_count_4095;
  i->maximum = p->temp_reference;
  i->current = p->temp_setpoint;
  return true;
}
bool Describe_hundredths(O* o, int32_t, Parameter_info* i) {
  Describe_139(o, 139, i);
  i->minimum *= 100;
  i->maximum *= 100;
  i->default_value *= 100;
  i->increment *= 100;
  return true;
}
bool Describe_525(O* o, int32_t, Parameter_info* i) {
  Describe_hundredths(o, 139, i);
  // Cuts towards zero instead of rounding: a reading of -69.996 gives -6999, not -7000. The getter
  // of code 525 does the same, so both answers agree for the same reading.
  i->current = std::trunc(call_slot<double>(o, kRead_temperature) * 100);
  return true;
}
bool Describe_526(O* o, int32_t, Parameter_info* i) {
  Describe_hundredths(o, 139, i);
  i->current = std::trunc(100 * P(o)->temp_setpoint);
  return true;
}
bool Describe_geometry(O* o, int32_t code, Parameter_info* i);

// ---- Setters -----------------------------------------------------------------------------------
bool Positive(O*, int32_t v) { return v > 0; }
bool One_or_two(O*, int32_t v) { return v == 1 || v == 2; }
bool Only_zero(O*, int32_t v) { return v == 0; }
// Must accept exactly the values listed in kItemsBnc; a value missing here would be offered to the
// user and then refused.
bool Bnc_selection(O*, int32_t v) { return v == 1 || (v >= 7 && v <= 13); }
bool Shutter_comp(O* o, int32_t v) {
  // Within 0..127 and a whole multiple of the increment (1).
  return o->shutter_type == kShutterType6 && v >= 0 && v <= 127;
}
// Used as the after step of codes 66 and 548. Their rows raise no update marks, so this call is
// what carries a new selection to the output logic.
void Bnc_now(O* o) { Update_bnc_logic_out(o); }

// Accepts only the triggers of the present sensor mode. Setting the same value again answers 1
// without marking anything. Otherwise acqmode is derived: 1 and 20 give 1, 28 gives 28, all others
// 3. For example, 27 outside kinetics gives acqmode 3 and base_default308 2, and 21 within
// kinetics gives 3 and 1.
int32_t Set_122(O* o, int32_t v) {
  const int32_t* allowed = Kinetics_mode(o) ? kTriggerKinetics : kTriggerOther;
  bool ok = false;
  for (int i = 0; i < 4; ++i) ok = ok || allowed[i] == v;
  if (!ok) return 0;
  if (o->acqmode_next == v) return 1;
  o->acqmode_next = v;
  o->Readout_update_mask |= kRoTimingMode;
  o->acqmode = (v == 1 || v == 20) ? 1 : v == 28 ? 28 : 3;
  P(o)->base_default308 = v == 27 ? 2 : 1;
  return 1;
}

// The range is 1 to the sensor's row count. The value is stored in any sensor mode, but only in
// mode 3 does a change mark the readout for rebuilding.
int32_t Set_126(O* o, int32_t v) {
  if (v < 1 || v > o->sensor_rows) return 0;
  if (o->param126 != v) {
    o->param126 = v;
    if (o->sensorMode == 3) o->Readout_update_mask |= kRoRoi;
  }
  return 1;
}

// Switches the live geometry between the sensor's defaults and the custom copy. All seven fields
// change together, so no mix of the two sets remains. The word numbers must agree with kGeometry,
// which Describe_geometry and Set_geometry use for the same two sets.
int32_t Set_87(O* o, int32_t v) {
  o->custom_geometry = v != 0 ? 1 : 0;
  const int32_t* g = P(o)->geometry;  // private words 312..332
  // Turns a private word number into an index of the geometry array, which starts at word 312;
  // word 321 is therefore entry 9.
  auto at = [g](int word) { return g[word - 312]; };
  const bool custom = o->custom_geometry != 0;
  o->sensor_rows = at(custom ? 321 : 328);
  o->row_predummy = at(custom ? 322 : 329);
  o->row_postdummy = at(custom ? 323 : 330);
  o->param59 = at(custom ? 324 : 331);
  o->sensor_columns = at(custom ? 325 : 317);
  o->col_predummy = at(custom ? 326 : 318);
  o->col_postdummy = at(custom ? 327 : 319);
  return 1;
}

int32_t Set_geometry(O* o, int32_t code, int32_t v);

// Asks the object's own description first, so the fan can be set only where the kIsAvail slot
// reports read-write access. The base row has a count of 0, and Get_parameter_info_Common
// therefore answers 0 for this code. The value is written to the head at once, without an update
// mark.
int32_t Set_339(O* o, int32_t v) {
  Parameter_info info{};
  if (!call_slot<int32_t>(o, kIsAvail, int32_t{339}, &info) || info.access != kAccessReadWrite) return 0;
  if (v != 1 && v != 2) return 0;
  P(o)->fan_mode = v;
  Write_fan_control(v, Head_port(o));
  return 1;
}

// A value out of range answers 2 here, not 0 as in most setters of this table. Only a real change
// marks the shutter compensation for the hardware.
int32_t Set_343(O* o, int32_t v) {
  if (v < 1 || v > 3) return 2;
  if (P(o)->shutter_comp_unit != v) {
    P(o)->shutter_comp_unit = v;
    o->Hw_update_mask |= kHwShutterComp;
  }
  return 1;
}

// The sign is checked before the value is cut to its low 16 bits, so 70000 is accepted and stored
// as 4464.
int32_t Set_306(O* o, int32_t v) {
  if (v <= 0) return 0;
  P(o)->base_setting306 = v & 0xFFFF;
  return 1;
}

// Takes hundredths: -7000 asks for -70.0. The division is in floating point, so fractions such as
// -7050 for -70.5 survive. A refusal by the slot answers 2.
int32_t Set_526(O* o, int32_t v) { return call_slot<int32_t>(o, kSet_temperature, v / 100.0) != 0 ? 1 : 2; }

int32_t Set_127(O* o, double seconds) {
  // The unit becomes seconds for the new time; a time the setter refuses
  // leaves the old unit, so the old time keeps its meaning.
  const int32_t old_unit = o->expoTUnit;
  call_slot<int32_t>(o, kSet_expoTUnit, int32_t{3});
  if (call_slot<int32_t>(o, kSet_exposuretime, seconds) == 0) call_slot<int32_t>(o, kSet_expoTUnit, old_unit);
  return 1;
}

// The count is scaled by its unit: 8 counts give 8.0 with unit 3, 0.8 with unit 2 and 0.0008 with
// unit 1.
double Shutter_comp_seconds(O* o) {
  const Camera_private_block* p = P(o);
  const double factor = p->shutter_comp_unit == 1 ? 1e-4 : p->shutter_comp_unit == 2 ? 0.1 : 1.0;
  return p->shutter_comp_194 * factor;
}

// Makes a setter that calls the slot of the object at hand. The table is shared by every head, so
// a family's override takes effect without a row of its own. The lambda captures nothing and can
// thus serve as a plain function pointer.
#define SLOT_SET(slot) [](O* o, int32_t v) { return call_slot<int32_t>(o, slot, v); }

// The parts of a row are independent. A count of 0 hides the description but not the value: code
// 13 can be read and set, yet has no info. Some codes share one place, such as 41 and 166, 121 and
// 540, or 194 and 519, so setting one changes what the other reads. Find takes the first match, so
// a code may appear only once. Code 96 calls its converter routine directly, not through the slot,
// so a slot override does not reach it.
const Param_row kRows[] = {
    {.code = 13, .place = Obj(kWParam13), .get_long = true, .set = Set_kind::Fn, .set_fn = SLOT_SET(kSet_parameter_13)},
    {.code = 14, .place = Obj(kWParam14), .get_long = true, .set = Set_kind::Fn, .set_fn = SLOT_SET(kSet_parameter_14)},
    {.code = 15, .place = Obj(kWParam15), .get_long = true, .set = Set_kind::Store, .compare = false},
    {.code = 16, .place = Obj(kWParam16), .get_long = true, .set = Set_kind::Store, .compare = false},
    {.code = 41, .place = Obj(kWFrameCount166), .count = 1, .type = kValueTypeCount, .maximum = 16777215,
     .increment = 1, .access = 2, .get_long = true, .set = Set_kind::Fn, .set_fn = SLOT_SET(kSet_frame_count)},
    {.code = 166, .place = Obj(kWFrameCount166), .count = 1, .type = kValueTypeCount, .maximum = 16777215,
     .increment = 1, .access = 2, .get_long = true, .set = Set_kind::Fn, .set_fn = SLOT_SET(kSet_frame_count)},
    {.code = 51, .place = ObjB(kBSlot57Byte), .count = 1, .type = kValueTypeLong, .minimum = 1, .maximum = 16,
     .increment = 1, .access = 1, .describe = Describe_51, .get_long = true},
    {.code = 53, .place = Obj(kWColPreDummy), .count = 1, .type = kValueTypeGeometry, .describe = Describe_geometry,
     .get_long = true, .set = Set_kind::Fn},
    {.code = 54, .place = Obj(kWColPostDummy), .count = 1, .type = kValueTypeGeometry, .describe = Describe_geometry,
     .get_long = true, .set = Set_kind::Fn},
    {.code = 55, .place = Obj(kWRowPreDummy), .count = 1, .type = kValueTypeGeometry, .describe = Describe_geometry,
     .get_long = true, .set = Set_kind::Fn},
    {.code = 56, .place = Obj(kWRowPostDummy), .count = 1, .type = kValueTypeGeometry, .describe = Describe_geometry,
     .get_long = true, .set = Set_kind::Fn},
    {.code = 57, .place = Obj(kWSensorRows), .count = 1, .type = kValueTypeGeometry, .describe = Describe_geometry,
     .get_long = true, .set = Set_kind::Fn},
    {.code = 58, .place = Obj(kWSensorColumns), .count = 1, .type = kValueTypeGeometry, .describe = Describe_geometry,
     .get_long = true, .set = Set_kind::Fn},
    {.code = 59, .place = Obj(kWParam59), .count = 1, .type = kValueTypeGeometry, .describe = Describe_geometry,
     .get_long = true, .set = Set_kind::Fn},
    {.code = 60, .place = Obj(kWParam60), .count = 1, .type = kValueTypeCount, .minimum = 1, .increment = 1,
     .access = 2, .describe = Describe_60, .get_long = true, .set = Set_kind::Store, .check = Positive,
     .readout_marks = kRoRoi, .hw_marks = kHwPreCleanPattern | kHwCleanPattern},
    {.code = 61, .place = Obj(kWParam61), .count = 1, .type = kValueTypeCount, .minimum = 1, .increment = 1,
     .access = 2, .describe = Describe_61, .get_long = true, .set = Set_kind::Store, .check = Positive,
     .readout_marks = kRoRoi, .hw_marks = kHwPreCleanPattern | kHwCleanPattern},
    {.code = 66, .place = Priv(298), .count = 8, .type = kValueTypeEnum, .maximum = 8, .default_value = 8,
     .increment = 1, .access = 2, .items = Of(kItemsBnc), .get_long = true, .set = Set_kind::Store,
     .check = Bnc_selection, .compare = false, .after = Bnc_now},
    {.code = 85, .count = 2, .type = kValueTypeEnum, .maximum = 2, .default_value = 2, .access = 2,
     .items = Of(kItemsSensorMode)},
    {.code = 86, .count = 1, .type = kValueTypeEnum, .maximum = 1, .default_value = 6, .access = 2,
     .items = Of(kItemsShutter)},
    {.code = 87, .place = Obj(kWCustomGeometry), .count = 1, .type = kValueTypeBool, .access = 2, .get_long = true,
     .set = Set_kind::Fn, .set_fn = Set_87},
    {.code = 88, .place = Obj(kWParam88), .get_long = true, .set = Set_kind::Accept},
    {.code = 95, .place = Obj(kWControllerSpeed), .count = 2, .type = kValueTypeEnum, .maximum = 2,
     .default_value = 13, .access = 2, .items = Of(kItemsAdc), .get_long = true, .set = Set_kind::Fn,
     .set_fn = SLOT_SET(kSet_controller_speed)},
    {.code = 96, .count = 1, .type = kValueTypeEnum, .maximum = 1, .default_value = 8, .access = 1,
     .describe = Describe_96, .items = Of(kItemsConverter), .get_fn = [](O*) { return int32_t{8}; },
     .set = Set_kind::Fn, .set_fn = Set_controller_ad_converter_Common},
    {.code = 97, .place = Obj(kWCleanscans), .count = 1, .type = kValueTypeCount, .maximum = 65535, .access = 2,
     .describe = Describe_97, .get_long = true},
    {.code = 98, .place = Obj(kWParam98), .count = 1, .type = kValueTypeLong, .minimum = 1, .access = 2,
     .describe = Describe_98, .get_long = true, .set = Set_kind::Fn, .set_fn = SLOT_SET(kSet_parameter_98)},
    {.code = 99, .place = Obj(kWInterfaceType), .count = 2, .type = kValueTypeEnum, .maximum = 2,
     .default_value = 24, .access = 2, .items = Of(kItemsInterface), .get_long = true},
    {.code = 104, .count = 1, .type = kValueTypeAction, .access = 3},
    {.code = 105, .count = 1, .type = kValueTypeAction, .access = 3},
    {.code = 267, .count = 1, .type = kValueTypeAction, .access = 3},
    {.code = 106, .place = Priv(310), .count = 2, .type = kValueTypeEnum, .maximum = 2, .default_value = 3,
     .access = 2, .items = Of(kItems23), .get_long = true, .set = Set_kind::Fn,
     .set_fn = SLOT_SET(270)},
    {.code = 107, .count = 3, .type = kValueTypeEnum, .maximum = 3, .default_value = 1, .access = 2,
     .items = Of(kItems123)},
    {.code = 119, .place = Obj(kWTriggerSwitch2), .count = 1, .type = kValueTypeBool, .access = 2,
     .describe = Trigger_switch_available, .get_long = true, .set = Set_kind::Bool, .readout_marks = kRoTimingMode},
    {.code = 121, .place = Obj(kWTriggerSwitch1), .count = 1, .type = kValueTypeBool, .access = 2,
     .describe = Trigger_switch_available, .get_long = true, .set = Set_kind::Bool, .readout_marks = kRoTimingMode},
    {.code = 540, .place = Obj(kWTriggerSwitch1), .count = 1, .type = kValueTypeBool, .access = 2,
     .describe = Trigger_switch_available, .get_long = true, .set = Set_kind::Bool, .readout_marks = kRoTimingMode},
    {.code = 122, .place = Obj(kWAcqmodeNext), .count = 4, .type = kValueTypeEnum, .maximum = 4, .access = 2,
     .describe = Describe_122,
     .items_fn = [](O* o) { return o->sensorMode == 3 ? Of(kTriggerKinetics) : Of(kTriggerOther); },
     .get_long = true, .set = Set_kind::Fn, .set_fn = Set_122},
    {.code = 125, .place = Obj(kWParam125), .count = 1, .type = kValueTypeEnum, .maximum = 1, .access = 2,
     .items = Of(kItemsZero), .get_long = true, .set = Set_kind::Store, .check = Only_zero},
    {.code = 126, .place = Obj(kWParam126), .count = 1, .type = kValueTypeLong, .default_value = 1, .access = 2,
     .describe = Describe_126, .get_long = true, .set = Set_kind::Fn, .set_fn = Set_126},
    {.code = 127, .count = 1, .type = kValueTypeDouble, .maximum = kExposureMaximumS, .default_value = 0.1,
     .increment = 1e-7, .access = 2, .describe = Describe_127, .set_double = Set_127},
    {.code = 139, .count = 1, .type = kValueTypeDouble, .increment = 0.5, .access = 2, .describe = Describe_139,
     .get_double = [](O* o) { return call_slot<double>(o, kGet_temperature_setpoint); },
     .set_double = [](O* o, double t) { return call_slot<int32_t>(o, kSet_temperature, t); }},
    {.code = 151, .place = ObjB(kBVClockCurrent), .get_long = true, .set = Set_kind::Fn,
     .set_fn = [](O* o, int32_t v) { return call_slot<int32_t>(o, 57, v & 0xFF); }},
    {.code = 155, .count = 6, .type = kValueTypeEnum, .maximum = 6, .default_value = 3, .access = 2,
     .items = Of(kItemsUnit)},
    {.code = 168, .count = 1, .type = kValueTypeBool, .access = 1, .describe = Describe_168,
     .get_fn = [](O* o) {
       // Same rule as Describe_168, needed again because Get_long never calls the describe
       // function.
       return o->interface_type == 15 ? int32_t{1} : Read_configured_flag(Head_port(o)) != 0 ? int32_t{1} : 0;
     }},
    {.code = 179, .count = 1, .type = kValueTypeDouble, .maximum = kReadoutTimeMaximum, .increment = 0.001,
     .access = 1, .describe = Describe_179, .get_double = [](O* o) { return get_double_word(o, kWReadoutTime); }},
    {.code = 180, .count = 1, .type = kValueTypeCount, .access = 2, .describe = Describe_diag},
    {.code = 181, .count = 1, .type = kValueTypeCount, .access = 2, .describe = Describe_diag},
    {.code = 182, .count = 1, .type = kValueTypeCount, .access = 2, .describe = Describe_diag},
    {.code = 183, .count = 1, .type = kValueTypeCount, .access = 2, .describe = Describe_diag},
    {.code = 184, .count = 1, .type = kValueTypeCount, .access = 2, .describe = Describe_diag},
    {.code = 185, .count = 1, .type = kValueTypeCount, .access = 2, .describe = Describe_diag},
    {.code = 194, .place = Priv(21), .count = 1, .type = kValueTypeLong, .maximum = 127, .increment = 1,
     .access = 2, .get_long = true, .set = Set_kind::Store, .check = Shutter_comp, .hw_marks = kHwShutterComp},
    {.code = 519, .place = Priv(21), .count = 1, .type = kValueTypeLong, .maximum = 127, .increment = 1,
     .access = 2, .get_long = true, .set = Set_kind::Store, .check = Shutter_comp, .hw_marks = kHwShutterComp},
    {.code = 520, .place = Priv(20), .count = 1, .type = kValueTypeLong, .maximum = 127, .increment = 1,
     .access = 2, .get_long = true, .set = Set_kind::Store, .check = Shutter_comp, .hw_marks = kHwShutterComp},
    {.code = 234, .set = Set_kind::Fn, .set_fn = [](O* o, int32_t) { return call_slot<int32_t>(o, kRead_nvram_info); }},
    {.code = 258, .place = Obj(kWReadoutScheme), .count = 1, .type = kValueTypeEnum, .maximum = 4, .access = 2,
     .items = Of(kItemsZero), .get_long = true, .set = Set_kind::Fn, .set_fn = SLOT_SET(kSet_readout_scheme)},
    {.code = 266, .get_double = Shutter_comp_seconds},
    {.code = 272, .place = PrivB(1228), .get_long = true, .set = Set_kind::Store, .compare = false},
    {.code = 274, .count = 1, .type = kValueTypeLong, .maximum = 255, .access = 2},
    {.code = 300, .place = PrivB(244), .count = 2, .type = kValueTypeEnum, .maximum = 2, .default_value = 2,
     .access = 2, .items = Of(kItems12), .get_long = true, .set = Set_kind::Store, .check = One_or_two,
     .readout_marks = kRoTimingMode},
    {.code = 301, .count = 1, .type = kValueTypeBool, .access = 1, .describe = Describe_301,
     .get_fn = [](O* o) { return call_slot<int32_t>(o, kGet_temperature_locked) == 0 ? int32_t{1} : 0; }},
    {.code = 306, .place = Priv(306), .get_long = true, .set = Set_kind::Fn, .set_fn = Set_306},
    {.code = 329, .count = 1, .type = kValueTypeDouble, .maximum = 10000, .default_value = 1, .increment = 0.001,
     .access = 1, .describe = Describe_329, .get_double = [](O*) { return -1.0; }},
    {.code = 330, .place = PrivB(238), .count = 1, .type = kValueTypeBool, .access = 2, .get_long = true,
     .set = Set_kind::Bool, .readout_marks = kRoRoi},
    {.code = 333, .count = 1, .type = kValueTypeDouble, .default_value = -70.0, .increment = 0.5, .access = 1,
     .describe = Describe_333, .get_double = [](O* o) { return call_slot<double>(o, kRead_temperature); }},
    {.code = 339, .place = Priv(301), .items = Of(kItems12), .get_long = true, .set = Set_kind::Fn,
     .set_fn = Set_339},
    {.code = 343, .place = Priv(22), .count = 3, .type = kValueTypeEnum, .default_value = 3, .access = 2,
     .items = Of(kItems123), .get_long = true, .set = Set_kind::Fn, .set_fn = Set_343},
    {.code = 344, .place = Priv(358), .get_long = true},
    {.code = 345, .place = Priv(359), .get_long = true},
    {.code = 346, .place = Priv(360), .get_long = true},
    {.code = 351, .place = PrivB(245), .count = 1, .type = kValueTypeEnum, .default_value = 1, .access = 2,
     .items = Of(kItems01), .get_long = true, .set = Set_kind::Bool, .readout_marks = kRoRoi,
     .hw_marks = kHwAdcSpeed | kHwAdcOffset | kHwPreCleanPattern | kHwCleanPattern},
    {.code = 352, .place = Priv(311), .count = 1, .type = kValueTypeBool, .access = 2, .get_long = true,
     .set = Set_kind::Bool, .compare = false, .readout_marks = kRoTimingMode},
    {.code = 354, .place = Priv(13), .get_long = true, .set = Set_kind::Store, .compare = false,
     .readout_marks = kRoRoi},
    {.code = 356, .place = Priv(12), .get_long = true},
    {.code = 525, .count = 1, .type = kValueTypeLong, .increment = 0.5, .access = 1, .describe = Describe_525,
     .get_fn = [](O* o) { return static_cast<int32_t>(std::trunc(call_slot<double>(o, kRead_temperature) * 100)); }},
    {.code = 526, .count = 1, .type = kValueTypeLong, .increment = 0.5, .access = 2, .describe = Describe_526,
     .get_fn = [](O* o) { return static_cast<int32_t>(std::trunc(P(o)->temp_setpoint * 100)); },
     .set = Set_kind::Fn, .set_fn = Set_526},
    {.code = 548, .place = Priv(299), .count = 1, .type = kValueTypeBool, .access = 2, .get_long = true,
     .set = Set_kind::Bool, .compare = false, .after = Bnc_now},
    {.code = 62, .get_double = [](O* o) { return o->chip_times[0]; },
     .set_double = [](O* o, double v) { o->chip_times[0] = v; return int32_t{1}; }},
    {.code = 63, .get_double = [](O* o) { return o->chip_times[1]; },
     .set_double = [](O* o, double v) { o->chip_times[1] = v; return int32_t{1}; }},
    {.code = 64, .get_double = [](O* o) { return o->chip_times[2]; },
     .set_double = [](O* o, double v) { o->chip_times[2] = v; return int32_t{1}; }},
    {.code = 65, .get_double = [](O* o) { return o->chip_times[3]; },
     .set_double = [](O* o, double v) { o->chip_times[3] = v; return int32_t{1}; }},
};
#undef SLOT_SET

// Finds a base row for Set_geometry, which needs the place of the live value. Null means the base
// table does not know the code.
const Param_row* Find_row(int32_t code) {
  for (const Param_row& r : kRows)
    if (r.code == code) return &r;
  return nullptr;
}

// Geometry codes 53..59: the sensor default and the custom copy (private words).
struct Geometry_code {
  int32_t code;
  // Private word number of the value that belongs to the sensor, reported as the default and
  // restored by Set_87 with 0.
  int sensor_default;
  // Private word number of the user's value, kept while the sensor defaults are in use.
  int custom_copy;
};
// Each pair repeats the word numbers in Set_87: code 57, the sensor rows, has its default in word
// 328 and its custom copy in word 321. A wrong pair would make a value set by code come back in
// another field after switching.
constexpr Geometry_code kGeometry[] = {{53, 318, 326}, {54, 319, 327}, {55, 329, 322}, {56, 330, 323},
                                       {57, 328, 321}, {58, 317, 325}, {59, 331, 324}};
const Geometry_code* Geometry_of(int32_t code) {
  for (const Geometry_code& g : kGeometry)
    if (g.code == code) return &g;
  return nullptr;
}

// The seven values can be written only while custom geometry is on, which code 87 controls. The
// default reported is the sensor's own value, even while the custom set is active.
bool Describe_geometry(O* o, int32_t code, Parameter_info* i) {
  const Geometry_code* g = Geometry_of(code);
  i->minimum = 1;
  i->maximum = 30000;
  i->increment = 1;
  i->default_value = g != nullptr ? get_private_word(o, g->sensor_default) : 0;
  i->access = o->custom_geometry != 0 ? kAccessReadWrite : kAccessReadOnly;
  return true;
}

// Writes the live field and the custom copy, so the value outlasts a switch. With custom geometry
// on, setting code 57 to 500 puts 500 into sensor_rows and word 321; Set_87 with 0 loads word 328
// instead, and Set_87 with 1 brings the 500 back. Refused while the sensor defaults are active or
// for a negative value.
int32_t Set_geometry(O* o, int32_t code, int32_t v) {
  const Geometry_code* g = Geometry_of(code);
  const Param_row* r = Find_row(code);
  if (g == nullptr || r == nullptr || o->custom_geometry == 0 || v < 0) return 0;
  Store(o, r->place, v);
  set_private_word(o, g->custom_copy, v);
  return 1;
}

bool Describe_diag(O* o, int32_t code, Parameter_info* i) {
  // Starts at 0 because the result of the call below is not looked at; a code that yields no value
  // is then described as 0.
  int32_t v = 0;
  Get_diag_parameter(o, code, &v);
  i->current = v;
  return true;
}

}  // namespace

// ---- The walkers of every parameter table ------------------------------------------------------

namespace param_table {

// A linear search that returns the first match. The pointer leads into the table itself and stays
// valid as long as the table does.
const Param_row* Find(const Table& t, int32_t code) {
  for (int32_t i = 0; i < t.count; ++i)
    if (t.rows[i].code == code) return &t.rows[i];
  return nullptr;
}

// Builds the description in three layers: constants of the row, then the current value, then the
// row's describe function, which may override both. kParamNotInTable means the table has nothing
// to say about the code, 0 that it knows the code but refuses, 1 success.
int32_t Info(const Table& t, O* o, int32_t code, Parameter_info* info) {
  const Param_row* r = Find(t, code);
  if (r == nullptr || r->count == 0) return kParamNotInTable;
  if (info == nullptr) return 0;
  // Filled by position, so the order must follow the members of Parameter_info. The 0.0 is the
  // current value, which stays for rows without a long getter unless describe sets it.
  Parameter_info d{r->count, r->type, r->minimum, r->maximum, r->default_value, 0.0, r->increment, r->access};
  if (r->get_long) d.current = Load(o, r->place);
  else if (r->get_fn != nullptr) d.current = r->get_fn(o);
  // Works on the local copy, so after a refusal the caller's structure is as it was.
  if (r->describe != nullptr && !r->describe(o, code, &d)) return 0;
  *info = d;
  return 1;
}

// Three sources in order of precedence: a function per item, a list chosen by the object's state,
// and the fixed list. Indices start at 0, so for code 66 index 0 gives 12, index 7 gives 7 and
// index 8 is refused.
int32_t Enum_item(const Table& t, O* o, int32_t code, int32_t index, int32_t* value) {
  const Param_row* r = Find(t, code);
  if (r == nullptr || (r->items.count == 0 && r->items_fn == nullptr && r->item_fn == nullptr))
    return kParamNotInTable;
  if (value == nullptr) return 0;
  if (r->item_fn != nullptr) return r->item_fn(o, index, value) ? 1 : 0;
  const Items items = r->items_fn != nullptr ? r->items_fn(o) : r->items;
  if (index < 0 || index >= items.count) return 0;
  *value = items.list[index];
  return 1;
}

// A row with get_long reads its place directly and its get_fn is then not consulted. The null test
// follows the row test, so an unknown code is reported as such even without an output pointer.
int32_t Get_long(const Table& t, O* o, int32_t code, int32_t* value) {
  const Param_row* r = Find(t, code);
  if (r == nullptr || (!r->get_long && r->get_fn == nullptr)) return kParamNotInTable;
  if (value == nullptr) return 0;
  *value = r->get_long ? Load(o, r->place) : r->get_fn(o);
  return 1;
}

// The row's kind decides: None counts as not in the table, Accept takes any value and changes
// nothing, Fn leaves checks, storing and marks entirely to the function. Only Store and Bool use
// the row's check, marks and after step.
int32_t Set_long(const Table& t, O* o, int32_t code, int32_t value) {
  const Param_row* r = Find(t, code);
  if (r == nullptr) return kParamNotInTable;
  switch (r->set) {
    case Set_kind::None: return kParamNotInTable;
    case Set_kind::Accept: return 1;
    case Set_kind::Fn: return r->set_fn != nullptr ? r->set_fn(o, value) : 0;
    case Set_kind::Store:
    case Set_kind::Bool: {
      // The check sees the value as given, before a Bool row reduces it to 0 or 1.
      if (r->check != nullptr && !r->check(o, value)) return 0;
      const int32_t v = r->set == Set_kind::Bool ? (value != 0 ? 1 : 0) : value;
      // Must be taken before the store, or the old value would be gone and no change would ever be
      // seen.
      const bool changed = Load(o, r->place) != v;
      Store(o, r->place, v);
      // Rows with compare switched off raise their marks on every set, even for an unchanged
      // value, so their hardware state can be forced again.
      if (changed || !r->compare) {
        o->Readout_update_mask |= r->readout_marks;
        o->Hw_update_mask |= r->hw_marks;
      }
      // Runs even when nothing changed, and only after the store, so that it finds the new value
      // in place.
      if (r->after != nullptr) r->after(o);
      return 1;
    }
  }
  return 0;
}

int32_t Get_double(const Table& t, O* o, int32_t code, double* value) {
  const Param_row* r = Find(t, code);
  if (r == nullptr || r->get_double == nullptr) return kParamNotInTable;
  if (value == nullptr) return 0;
  *value = r->get_double(o);
  return 1;
}

// Checks nothing itself: range and marks are up to the row's function, whose answer is passed on
// as it is. The chip times of codes 62 to 65, for instance, take any value.
int32_t Set_double(const Table& t, O* o, int32_t code, double value) {
  const Param_row* r = Find(t, code);
  if (r == nullptr || r->set_double == nullptr) return kParamNotInTable;
  return r->set_double(o, value);
}

}  // namespace param_table

// ---- The six base routines -------------------------------------------------------------------

namespace {
constexpr Table kBase = Table_of(kRows);
// The walkers keep an unknown code apart from a refusal, so that a caller with another table can
// go on searching. For the base routines nothing follows, and both become 0.
int32_t Or_zero(int32_t result) { return result == kParamNotInTable ? 0 : result; }
}  // namespace

int32_t Get_parameter_info_Common(O* o, int32_t code, Parameter_info* info) {
  return Or_zero(Info(kBase, o, code, info));
}

int32_t Get_enum_item_Common(O* o, int32_t code, int32_t index, int32_t* value) {
  return Or_zero(Enum_item(kBase, o, code, index, value));
}

int32_t Get_long_parameter_Common(O* o, int32_t code, int32_t* value) {
  // The diagnostic codes must branch off before the table: their rows hold only a description, so
  // the walker would report them as not found.
  if (code >= 180 && code <= 185) return Get_diag_parameter(o, code, value);
  return Or_zero(Get_long(kBase, o, code, value));
}

int32_t Set_long_parameter_Common(O* o, int32_t code, int32_t value) {
  if (code >= 180 && code <= 185) return Set_diag_parameter(o, code, value);
  // Geometry codes go to Set_geometry because it needs the code to find the custom copy, which a
  // set_fn is not given. Their rows say Fn without a function, so through Set_long they would
  // answer 0.
  if (Find(kBase, code) != nullptr && code >= 53 && code <= 59) return Set_geometry(o, code, value);
  return Or_zero(Set_long(kBase, o, code, value));
}

int32_t Get_double_parameter_Common(O* o, int32_t code, double* value) {
  return Or_zero(Get_double(kBase, o, code, value));
}

// Only rows with a set_double answer here. A code with just a long setter, such as 526, gives 0;
// there is no conversion between the two kinds.
int32_t Set_double_parameter_Common(O* o, int32_t code, double value) {
  return Or_zero(Set_double(kBase, o, code, value));
}

// The shared part of the two spectroscopy controllers: encodings, the memory
// banks over a Spectro_link, and the parameter hooks as one table whose rows
// carry a Halden and a TJV-100 column.
#include "controllers/spectro_params.h"

#include <cmath>
#include <cstring>

#include "controllers/register_controller.h"
#include "core/errors.h"
#include "core/manager.h"
#include "core/sensor.h"
#include "datacollect/kelda.h"
#include "platform/os.h"
#include "port/dorvik.h"

namespace {

using O = Controller_object;
using L = Spectro_link;

constexpr int kH = kSpectroColumnHalden;
constexpr int kT = kSpectroColumnTjv;

bool Running(const O* o) { return Has_status_bits(o, kObjStatusRunning); }
// True when the hooks must leave the hardware alone.
bool Quiet(const O* o, const L& l) { return l.shared_stream && Running(o); }
// Answers 0 both when the stream forbids access and when the write fails. Most set actions ignore
// the answer: the value is stored in the object and the hook still reports it as handled.
int32_t Send(O* o, const L& l, int32_t n, int32_t value) { return Quiet(o, l) ? 0 : l.write(o, n, value); }
int32_t Fetch(O* o, const L& l, int32_t n, bool* answered) {
  bool dummy = false;
  // The link's read writes through this pointer without a check, so callers that pass null get a
  // local flag in its place.
  bool* a = answered != nullptr ? answered : &dummy;
  if (Quiet(o, l)) {
    *a = false;
    return 0;
  }
  return l.read(o, n, a);
}

int32_t Clamp(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : v > hi ? hi : v; }
double Param194(const O* o) { return get_double_word(o, kWSpectroParam194); }

// ---- Actions of the table --------------------------------------------------------
// A set action answers the hook's result (1 handled, 3 refused while the stream runs).
using Set_fn = int32_t (*)(O*, const L&, int32_t code, int32_t value);
using Get_fn = int32_t (*)(O*, const L&, int32_t code, int32_t* value);

// Set_store, Set_store_send and Get_stored dereference the result unchecked. A table row may use
// them only for codes listed here, except that Get_stored handles 195 and 205 itself. Adding a
// code to such a row means adding a case here as well.
int32_t* Stored_word(O* o, int32_t code) {
  switch (code) {
    case 53: return &o->row_predummy;
    case 54: return &o->row_postdummy;
    case 55: return &o->col_predummy;
    case 56: return &o->col_postdummy;
    case 57: return &o->sensor_columns;
    case 58: return &o->sensor_rows;
    case 59: return &o->param59;
    case 60: return &o->param60;
    case 87: return &o->custom_geometry;
    case 97: return &o->cleanscans;
    case 98: return &o->param98;
    case 122: return &o->acqmode;
    default: return nullptr;
  }
}

int32_t Set_store(O* o, const L&, int32_t code, int32_t value) {
  *Stored_word(o, code) = value;
  return 1;
}
int32_t Get_stored(O* o, const L&, int32_t code, int32_t* value) {
  if (code == 195) *value = get_word(o, kWSpectroParam195);
  else if (code == 205) *value = get_word(o, kWSpectroEnable205);
  else *value = *Stored_word(o, code);
  return 1;
}
// Stores, then sends setting n with the stored value (nothing while the stream runs).
template <int N>
int32_t Set_store_send(O* o, const L& l, int32_t code, int32_t value) {
  *Stored_word(o, code) = value;
  Send(o, l, N, value);
  return 1;
}
// Stores any value, unlike Set_acqmode_Spectro, which accepts just 1 and 3. The Halden gets the
// flag at once (3 sends 1, anything else 0); the TJV-100 receives it with its next programming.
int32_t Set_acqmode(O* o, const L& l, int32_t, int32_t value) {
  o->acqmode = value;
  if (l.column == kH) Send(o, l, 20, value == 3 ? 1 : 0);
  return 1;
}
// The controller's own number is updated even without a port; device_address follows only when
// there is a port to take it.
int32_t Set_device_number(O* o, const L& l, int32_t, int32_t value) {
  if (auto* port = static_cast<Physical_port*>(o->port)) {
    Dorvik_SetLongParam(port, 8, static_cast<uint32_t>(value));
    o->device_address = value;
  }
  *l.state(o).device_number = value;
  return 1;
}
int32_t Get_device_number(O* o, const L& l, int32_t, int32_t* value) {
  *value = *l.state(o).device_number;
  return 1;
}
int32_t Set_frames(O* o, const L&, int32_t, int32_t value) {
  call_slot<int32_t>(o, kSet_frame_count, value);
  return 1;
}
int32_t Get_frames(O* o, const L&, int32_t, int32_t* value) {
  *value = call_slot<int32_t>(o, kSet_frame_count + 1);
  return 1;
}
// Anything outside 0..3 becomes 3, negatives included. The value is kept in the object too, so
// that Get_port84 has an answer when the port gives none.
int32_t Set_port84(O* o, const L&, int32_t, int32_t value) {
  if (value < 0 || value > 3) value = 3;
  set_word(o, kWSpectroPort84, value);
  if (auto* port = static_cast<Physical_port*>(o->port)) Dorvik_SetLongParam(port, 84, static_cast<uint32_t>(value));
  return 1;
}
int32_t Get_port84(O* o, const L&, int32_t, int32_t* value) {
  uint32_t v = 0;
  auto* port = static_cast<Physical_port*>(o->port);
  *value = port != nullptr && Dorvik_GetLongParam(port, 84, &v) ? static_cast<int32_t>(v) : get_word(o, kWSpectroPort84);
  return 1;
}
// Out-of-range values, negative ones too, become 30 rather than the nearest bound. Nothing is sent
// from here.
int32_t Set_194(O* o, const L&, int32_t, int32_t value) {
  if (value < 0 || value > 30) value = 30;
  set_double_word(o, kWSpectroParam194, value);
  return 1;
}
int32_t Get_194(O* o, const L&, int32_t, int32_t* value) {
  *value = static_cast<int32_t>(Param194(o));
  return 1;
}
// Clamps to one byte, so -5 becomes 0 and 300 becomes 255. The Halden is sent the value now, while
// the TJV-100 gets it in register 17 when it is programmed.
int32_t Set_195(O* o, const L& l, int32_t, int32_t value) {
  value = Clamp(value, 0, 255);
  set_word(o, kWSpectroParam195, value);
  if (l.column == kH) Send(o, l, 17, value);
  return 1;
}
int32_t Set_205(O* o, const L& l, int32_t, int32_t value) {
  const int32_t flag = value != 0 ? 1 : 0;
  set_word(o, kWSpectroEnable205, flag);
  if (l.column == kH) Send(o, l, 7, flag);
  return 1;
}
int32_t Get_95(O*, const L&, int32_t, int32_t* value) {
  *value = 6;
  return 1;
}
int32_t Set_escape(O* o, const L& l, int32_t, int32_t value);  // the Halden's, below
int32_t Get_escape(O* o, const L& l, int32_t, int32_t* value) {
  *value = *l.state(o).escape_flag;
  return 1;
}
int32_t Set_315(O* o, const L& l, int32_t, int32_t value) {
  Send(o, l, 31, value > 1 ? 1 : value);
  return 1;
}
// Code 520 works on analog2 and setting 32, other codes on analog1 and setting 6. A value that
// Analog_code rejects is still stored but not sent. A value of 8 is sent as 4.
int32_t Set_analog(O* o, const L& l, int32_t code, int32_t value) {
  const Spectro_state s = l.state(o);
  double* target = code == 520 ? s.analog2 : s.analog1;
  *target = value;
  const int32_t a = Analog_code(*target);
  if (a >= 0) Send(o, l, code == 520 ? 32 : 6, a);
  return 1;
}
int32_t Get_analog(O* o, const L& l, int32_t code, int32_t* value) {
  const Spectro_state s = l.state(o);
  *value = static_cast<int32_t>(code == 520 ? *s.analog2 : *s.analog1);
  return 1;
}
// The value is in hundredths of a degree: -2000 becomes -20.0 and is sent as 140. The state keeps
// the unclamped temperature, while the code is clamped.
int32_t Set_526(O* o, const L& l, int32_t, int32_t value) {
  const double t = value / 100.0;
  Send(o, l, 11, Set_point_code(t));
  *l.state(o).set_point = t;
  return 1;
}
// The temperature of slot 341 x 100.
int32_t Get_525(O* o, const L&, int32_t, int32_t* value) {
  *value = static_cast<int32_t>(call_slot<double>(o, kRead_temperature) * 100.0);
  return 1;
}

// Bank addresses of parameters 1000 to 1012.
int32_t Bank_address(int32_t code) {
  static const int32_t kA[] = {24, 23, 26, 25, 27, 28};
  return code <= 1006 ? 16 + (code - 1000) : kA[code - 1007];
}
Spectro_bank Bank_of(int32_t code) { return code <= 1006 ? Spectro_bank::B : Spectro_bank::A; }
int32_t Set_bank_byte(O* o, const L& l, int32_t code, int32_t value) {
  Bank_write(o, l, Bank_of(code), Bank_address(code), value);
  return 1;
}
// A failed bank read gives 0 and is still answered as handled, so the caller cannot tell it from a
// stored 0.
int32_t Get_bank_byte(O* o, const L& l, int32_t code, int32_t* value) {
  int32_t ok = 0;
  *value = Bank_read(o, l, Bank_of(code), Bank_address(code), &ok);
  return 1;
}
int32_t Set_1020(O* o, const L& l, int32_t, int32_t value) {
  Send(o, l, 11, Set_point_code(value));
  return 1;
}
int32_t Set_flag_2x(O* o, const L& l, int32_t code, int32_t value) {
  Send(o, l, code == 1021 ? 24 : 25, value != 0 ? 1 : 0);
  return 1;
}
int32_t Set_1023(O* o, const L& l, int32_t, int32_t value) {
  Send(o, l, 26, Clamp(value, 0, 255));
  return 1;
}
// Bank A word: high byte at the lower address of the pair.
int32_t Set_bank_word(O* o, const L& l, int32_t code, int32_t value) {
  const int32_t low = code == 1026 ? 24 : 26;
  Bank_write(o, l, Spectro_bank::A, low, value & 0xFF);
  Bank_write(o, l, Spectro_bank::A, low - 1, (value >> 8) & 0xFF);
  return 1;
}
int32_t Get_bank_word(O* o, const L& l, int32_t code, int32_t* value) {
  const int32_t low = code == 1026 ? 24 : 26;
  int32_t ok = 0;
  const int32_t hi = Bank_read(o, l, Spectro_bank::A, low - 1, &ok);
  *value = hi * 256 + Bank_read(o, l, Spectro_bank::A, low, &ok);
  return 1;
}
// Plain reads: 1013..1015, 1017, 1019 -> 4, 5, 6, 8, 10; 1021..1024 -> 11, 9, 12, 7.
int32_t Read_of(int32_t code) {
  switch (code) {
    case 1013: return 4;
    case 1014: return 5;
    case 1015: return 6;
    case 1017: return 8;
    case 1019: return 10;
    case 1021: return 11;
    case 1022: return 9;
    case 1023: return 12;
    case 1024: return 7;
    default: return -1;
  }
}
int32_t Get_read(O* o, const L& l, int32_t code, int32_t* value) {
  *value = Fetch(o, l, Read_of(code), nullptr);
  return 1;
}
// The integer result drops the half degree: raw 30 gives 35, and raw 31 gives 34.5, returned as
// 34.
int32_t Get_1020(O* o, const L& l, int32_t, int32_t* value) {
  *value = static_cast<int32_t>(50.0 - Fetch(o, l, 0, nullptr) / 2.0);
  return 1;
}
int32_t Get_1025(O* o, const L& l, int32_t, int32_t* value) {
  *value = static_cast<int32_t>(100.0 - Fetch(o, l, 13, nullptr) / 2.0);
  return 1;
}

// ---- Descriptions --------------------------------------------------------------------
// Bounds that follow the sensor.
constexpr double kSensorY = -1.0e300;
using Current_fn = double (*)(O*, const L&, int32_t code);
// A description is in use only if present is true, and current must then be set, because
// Get_parameter_info_Spectro calls it unchecked. A bound or default equal to kSensorY is replaced
// with the sensor's row count when the record is filled.
struct Describe {
  bool present;
  int32_t count;  // the item count (kind) of the record
  int32_t type;
  double minimum, maximum, default_value, increment;
  Current_fn current;
  int32_t access;
};
double Cur_60(O* o, const L&, int32_t) { return call_slot<int32_t>(o, 96); }
double Cur_mode(O* o, const L&, int32_t) { return call_slot<int32_t>(o, kGet_ContSetup_sensorMode); }
double Cur_87(O* o, const L&, int32_t) { return o->custom_geometry; }
double Cur_version(O* o, const L&, int32_t) { return call_slot<int32_t>(o, kGet_controller_version); }
double Cur_4(O*, const L&, int32_t) { return 4; }
double Cur_6(O*, const L&, int32_t) { return 6; }
double Cur_9(O*, const L&, int32_t) { return 9; }
double Cur_clean(O* o, const L&, int32_t) { return o->cleanscans; }
double Cur_98(O* o, const L&, int32_t) { return call_slot<int32_t>(o, kGet_parameter_98); }
double Cur_interface(O* o, const L&, int32_t) { return o->interface_type; }
double Cur_zero(O*, const L&, int32_t) { return 0; }
double Cur_timing(O* o, const L&, int32_t) { return o->timing_mode; }
double Cur_acq(O* o, const L&, int32_t) { return o->acqmode; }
double Cur_exposure(O* o, const L&, int32_t) { return Exposure_seconds_Register(o); }
double Cur_set_point(O* o, const L&, int32_t) { return call_slot<double>(o, kGet_temperature_setpoint); }
double Cur_device(O* o, const L& l, int32_t) { return *l.state(o).device_number; }
double Cur_frames(O* o, const L&, int32_t) { return call_slot<int32_t>(o, kSet_frame_count + 1); }
double Cur_port84(O* o, const L& l, int32_t) {
  int32_t v = 0;
  Get_port84(o, l, 193, &v);
  return v;
}
double Cur_194(O* o, const L&, int32_t) { return Param194(o); }
double Cur_195(O* o, const L&, int32_t) { return get_word(o, kWSpectroParam195); }
double Cur_205(O* o, const L&, int32_t) { return get_word(o, kWSpectroEnable205); }
double Cur_analog1(O* o, const L& l, int32_t) { return *l.state(o).analog1; }
double Cur_analog2(O* o, const L& l, int32_t) { return *l.state(o).analog2; }
double Cur_escape(O* o, const L& l, int32_t) { return *l.state(o).escape_flag; }
double Cur_525(O* o, const L&, int32_t) { return static_cast<int32_t>(call_slot<double>(o, kRead_temperature) * 100.0); }
double Cur_526(O* o, const L& l, int32_t) { return *l.state(o).set_point * 100.0; }
double Cur_raw(O* o, const L& l, int32_t code);  // the value slot 11 reads now, below

// Value initialisation leaves present false, which makes the info hook answer 0 for that column.
constexpr Describe kNone{};
#define D(count, type, mn, mx, df, inc, cur, acc) Describe{true, count, type, mn, mx, df, inc, cur, acc}

// ---- Enumerations --------------------------------------------------------------------
struct Items {
  const int32_t* items;
  int32_t count;  // -1: every index gives items[0]
};
constexpr int32_t kI24[] = {1, 2};
constexpr int32_t kI1[] = {1};
constexpr int32_t kI4[] = {4};
constexpr int32_t kI9[] = {9};
constexpr int32_t kI99H[] = {15, 7, 22};
constexpr int32_t kI99T[] = {15, 17, 7};
constexpr int32_t kI107[] = {1, 2, 3};
constexpr int32_t kI122[] = {1, 3};
constexpr int32_t kI154[] = {1, 2, 3, 4, 5, 6, 7, 8};
constexpr int32_t kI193[] = {0, 1, 2, 3};
// A null item list makes Get_enum_item_Spectro answer 0 for every index.
constexpr Items kNoItems{nullptr, 0};

// ---- The table ---------------------------------------------------------------------------
struct Row {
  // One row covers the codes first to last inclusive. The arrays are indexed by the link's column,
  // Halden first and TJV-100 second, and a null entry means that this controller does not support
  // the operation.
  int32_t first, last;
  Set_fn set[2];
  Get_fn get[2];
  Describe describe[2];
  Items items[2];
  bool refused_while_streaming;  // a raw access of the Halden
};

// Code ranges must not overlap, since the lookup takes the first match. A row with a description
// but no get or set entry can be described yet answers 0 to the long-parameter hooks. An entry in
// a column may use only the state pointers which that column's link supplies.
const Row kRows[] = {
    {24, 24, {}, {}, {kNone, kNone}, {{kI24, 2}, {kI24, 2}}, false},
    {53, 54, {Set_store, Set_store}, {Get_stored, Get_stored}, {kNone, kNone}, {}, false},
    {55, 58, {Set_store, Set_store}, {Get_stored, Get_stored}, {kNone, kNone}, {}, false},
    {59, 59, {Set_store, Set_store}, {Get_stored, Get_stored}, {kNone, kNone}, {}, false},
    {60, 60, {Set_store_send<15>, nullptr}, {}, {D(1, 1, 1, kSensorY, 2, 1, Cur_60, 2), D(1, 1, 1, kSensorY, 2, 1, Cur_60, 2)}, {}, false},
    {85, 85, {}, {}, {D(1, 9, 0, 0, 1, 0, Cur_mode, 2), D(1, 9, 0, 0, 1, 0, Cur_mode, 2)}, {{kI1, -1}, {kI1, -1}}, false},
    {87, 87, {Set_store, Set_store}, {Get_stored, Get_stored}, {D(1, 11, 0, 0, 0, 0, Cur_87, 2), D(1, 11, 0, 0, 0, 0, Cur_87, 2)}, {}, false},
    {89, 89, {}, {}, {D(1, 1, 1, 1, 1, 1, Cur_version, 2), D(1, 1, 1, 1, 1, 1, Cur_version, 2)}, {}, false},
    {93, 93, {}, {}, {D(1, 9, 0, 0, 4, 0, Cur_4, 1), kNone}, {{kI4, -1}, kNoItems}, false},
    {95, 95, {}, {Get_95, nullptr}, {D(1, 9, 0, 0, 6, 0, Cur_6, 1), kNone}, {}, false},
    {96, 96, {}, {}, {D(1, 9, 0, 0, 9, 0, Cur_9, 2), kNone}, {{kI9, -1}, kNoItems}, false},
    {97, 97, {Set_store_send<9>, nullptr}, {}, {D(1, 1, 0, 30000, 1, 1, Cur_clean, 2), D(1, 1, 0, 30000, 1, 1, Cur_clean, 2)}, {}, false},
    {98, 98, {Set_store_send<8>, nullptr}, {}, {D(1, 1, 1, kSensorY, kSensorY, 1, Cur_98, 2), D(1, 1, 1, kSensorY, kSensorY, 1, Cur_98, 2)}, {}, false},
    {99, 99, {}, {}, {D(3, 9, 0, 0, 22, 0, Cur_interface, 2), D(0, 9, 0, 0, 17, 0, Cur_interface, 2)}, {{kI99H, 3}, {kI99T, 3}}, false},
    {104, 105, {}, {}, {D(1, 10, 0, 0, 0, 0, Cur_zero, 3), D(1, 10, 0, 0, 0, 0, Cur_zero, 3)}, {}, false},
    {107, 107, {}, {}, {D(3, 9, 0, 0, 1, 0, Cur_timing, 2), D(3, 9, 0, 0, 1, 0, Cur_timing, 2)}, {{kI107, 3}, {kI107, 3}}, false},
    {122, 122, {Set_acqmode, Set_acqmode}, {Get_stored, Get_stored}, {D(2, 9, 0, 0, 1, 0, Cur_acq, 2), D(2, 9, 0, 0, 1, 0, Cur_acq, 2)}, {{kI122, 2}, {kI122, 2}}, false},
    {127, 127, {}, {}, {D(1, 4, 0, 3276.75, 0.5, 0.05, Cur_exposure, 2), D(1, 4, 0, 327.675, 0.5, 0.05, Cur_exposure, 2)}, {}, false},
    {139, 139, {}, {}, {D(1, 4, -77.5, 50, 0, 0.5, Cur_set_point, 2), D(1, 4, -77.5, 50, 0, 0.5, Cur_set_point, 2)}, {}, false},
    {154, 154, {Set_device_number, nullptr}, {Get_device_number, nullptr}, {D(8, 9, 1, 8, 1, 1, Cur_device, 2), kNone}, {{kI154, 8}, kNoItems}, false},
    {166, 166, {Set_frames, nullptr}, {Get_frames, nullptr}, {D(1, 1, 0, 254, 0, 1, Cur_frames, 2), D(1, 1, 0, 254, 0, 1, Cur_frames, 2)}, {}, false},
    {193, 193, {nullptr, Set_port84}, {nullptr, Get_port84}, {kNone, D(1, 1, 0, 4, 3, 1, Cur_port84, 2)}, {kNoItems, {kI193, 4}}, false},
    {194, 194, {Set_194, Set_194}, {Get_194, Get_194}, {D(1, 1, 0, 30, 10, 2, Cur_194, 2), D(1, 1, 0, 30, 10, 2, Cur_194, 2)}, {}, false},
    {195, 195, {Set_195, Set_195}, {Get_stored, Get_stored}, {D(1, 1, 0, 255, 10, 1, Cur_195, 2), D(1, 1, 0, 255, 10, 1, Cur_195, 2)}, {}, false},
    {205, 205, {Set_205, Set_205}, {Get_stored, Get_stored}, {D(1, 1, 0, 1, 0, 1, Cur_205, 2), D(1, 1, 0, 1, 0, 1, Cur_205, 2)}, {}, false},
    {266, 266, {}, {}, {D(1, 4, 0, 254, 8, 2, Cur_analog1, 2), kNone}, {}, false},
    {313, 313, {Set_escape, nullptr}, {Get_escape, nullptr}, {D(1, 11, 0, 0, 0, 1, Cur_escape, 2), kNone}, {}, true},
    {315, 315, {Set_315, nullptr}, {}, {kNone, kNone}, {}, true},
    {519, 519, {Set_analog, nullptr}, {Get_analog, nullptr}, {D(1, 6, 0, 254, 8, 2, Cur_analog1, 2), kNone}, {}, false},
    {520, 520, {Set_analog, nullptr}, {Get_analog, nullptr}, {D(1, 6, 0, 254, 14, 2, Cur_analog2, 2), kNone}, {}, false},
    {525, 525, {}, {Get_525, nullptr}, {D(1, 1, -10250, 5000, -500, 50, Cur_525, 2), kNone}, {}, false},
    {526, 526, {Set_526, nullptr}, {}, {D(1, 1, -10250, 5000, -500, 50, Cur_526, 2), kNone}, {}, false},
    {1000, 1012, {Set_bank_byte, Set_bank_byte}, {Get_bank_byte, Get_bank_byte}, {D(1, 1, 0, 1, 0, 1, Cur_raw, 2), kNone}, {}, true},
    {1013, 1015, {}, {Get_read, Get_read}, {D(1, 1, 0, 1, 0, 1, Cur_raw, 2), kNone}, {}, true},
    {1016, 1016, {}, {}, {kNone, kNone}, {}, true},
    {1017, 1017, {}, {Get_read, Get_read}, {D(1, 1, 0, 1, 0, 1, Cur_raw, 2), kNone}, {}, true},
    {1018, 1018, {}, {}, {D(1, 1, 0, 1, 0, 1, Cur_raw, 2), kNone}, {}, true},
    {1019, 1019, {}, {Get_read, Get_read}, {D(1, 1, 0, 1, 0, 1, Cur_raw, 2), kNone}, {}, true},
    {1020, 1020, {Set_1020, Set_1020}, {Get_1020, Get_1020}, {D(1, 1, 0, 1, 0, 1, Cur_raw, 2), kNone}, {}, true},
    {1021, 1022, {Set_flag_2x, Set_flag_2x}, {Get_read, Get_read}, {D(1, 1, 0, 1, 0, 1, Cur_raw, 2), kNone}, {}, true},
    {1023, 1023, {Set_1023, Set_1023}, {Get_read, Get_read}, {D(1, 1, 0, 1, 0, 1, Cur_raw, 2), kNone}, {}, true},
    {1024, 1024, {}, {Get_read, Get_read}, {D(1, 1, 0, 1, 0, 1, Cur_raw, 2), kNone}, {}, true},
    {1025, 1025, {}, {Get_1025, Get_1025}, {D(1, 1, 0, 1, 0, 1, Cur_raw, 2), kNone}, {}, true},
    {1026, 1027, {Set_bank_word, Set_bank_word}, {Get_bank_word, Get_bank_word}, {D(1, 1, 0, 1, 0, 1, Cur_raw, 2), kNone}, {}, true},
};
#undef D

const Row* Find_row(int32_t code) {
  for (const Row& r : kRows)
    if (code >= r.first && code <= r.last) return &r;
  return nullptr;
}

// Goes through the full hook, so the streaming check applies. When the read is refused, or when
// the code has no getter, as with 1018, the current value is shown as 0.
double Cur_raw(O* o, const L& l, int32_t code) {
  int32_t v = 0;
  Get_long_parameter_Spectro(o, l, code, &v);
  return v;
}

int32_t Set_escape(O* o, const L& l, int32_t, int32_t value) {
  *l.state(o).escape_flag = value;
  // The flag is stored first in any case. The link's escape routine is called only when the
  // hardware may be touched and the link has one.
  if (!Quiet(o, l) && l.escape != nullptr) l.escape(o, value);
  return 1;
}

}  // namespace

// ---- Encodings ------------------------------------------------------------------------------

void Exposure_code(double ms, int32_t* multiplier, int32_t* count) {
  // Negative times become 0 and very large ones the 32-bit maximum; the cast drops any fraction.
  uint32_t n = ms <= 0.0 ? 0u : ms >= 4294967295.0 ? 0xFFFFFFFFu : static_cast<uint32_t>(ms);
  int32_t m = 1;
  // Halves the count until it fits 16 bits, doubling the multiplier each time: 100000 ms becomes
  // 50000 with multiplier 2. Bits shifted out are lost, so 200001 gives 50000 times 4, or 200000.
  // The largest input ends at 65535 times 65536.
  while ((n & ~0xFFFFu) != 0) {
    n >>= 1;
    m *= 2;
  }
  *multiplier = m;
  *count = static_cast<int32_t>(n);
}

// Counts half degrees below 50, so the limits -77.5 and 50 give 255 and 0 and the code fits one
// byte. NaN has to be caught first, because both comparisons would let it through to the cast; it
// is treated as 50.
int32_t Set_point_code(double celsius) {
  if (std::isnan(celsius)) celsius = 50.0;
  const double t = celsius < -77.5 ? -77.5 : celsius > 50.0 ? 50.0 : celsius;
  return static_cast<int32_t>((50.0 - t) * 2.0);
}

// Modes 1 and 3 have codes of their own; mode 2, like any other value, gives 0.
int32_t Timing_mode_code(int32_t mode) { return mode == 3 ? 2 : mode == 1 ? 1 : 0; }

// The result is half the value, so the upper limit of 510 gives 255 and odd values round down: 9
// gives 4. NaN fails the negated test as well. Callers must treat -1 as "do not send".
int32_t Analog_code(double value) {
  if (!(value >= 0.0 && value <= 510.0)) return -1;
  return static_cast<int32_t>(value / 2.0);
}

// ---- Memory banks ------------------------------------------------------------------------------

int32_t Bank_write(O* o, const L& l, Spectro_bank bank, int32_t address, int32_t byte) {
  const bool a = bank == Spectro_bank::A;
  // The address must be sent before the data byte: setting 3 carries it for bank A and setting 4
  // for bank B. If it is refused, the byte is not sent, since it would go to whichever address was
  // set before.
  int32_t r = Send(o, l, a ? 3 : 4, address & 0xFFFF);
  if (r == 0) return 0;
  if (!a && l.bank_b_address_pause_ms != 0) os::sleep_ms(l.bank_b_address_pause_ms);
  r = Send(o, l, a ? 1 : 2, byte & 0xFF);
  // Every byte is followed by this pause whether or not its write succeeded, so the time for a
  // block grows with its length.
  os::sleep_ms(kBankPauseMs);
  return r;
}

// Selects the address as Bank_write does, then reads setting 3 for bank A or 2 for bank B. ok
// separates a stored 0 from a failed read, both of which return 0; pass null when that does not
// matter.
int32_t Bank_read(O* o, const L& l, Spectro_bank bank, int32_t address, int32_t* ok) {
  const bool a = bank == Spectro_bank::A;
  int32_t flag = 0, value = 0;
  if (Send(o, l, a ? 3 : 4, address & 0xFFFF) != 0) {
    bool answered = false;
    const int32_t v = Fetch(o, l, a ? 3 : 2, &answered);
    if (answered) {
      value = v & 0xFF;
      flag = 1;
    }
  }
  if (ok != nullptr) *ok = flag;
  return value;
}

namespace {
// Memory kind 3 selects bank A and 1002 bank B. For any other kind the bank is left unset, so
// callers must leave on false.
bool Bank_of_kind(int32_t kind, Spectro_bank* bank) {
  if (kind == 3) *bank = Spectro_bank::A;
  else if (kind == 1002) *bank = Spectro_bank::B;
  else return false;
  return true;
}
// Offset added to the caller's address, so memory byte 0 is bank address 1024. This keeps block
// access from address 0 up clear of the bytes at 16 to 28 that parameters 1000 to 1012 use.
constexpr int32_t kMemoryBase = 1024;
}  // namespace

// An unknown kind answers 1 without writing anything, and so does a count of 0 or less for a known
// kind unless the stream is running. A failure stops the loop with 0, and the bytes already
// written stay written.
int32_t Write_memory_Spectro(O* o, const L& l, int32_t kind, int32_t address, const uint8_t* data, int32_t count) {
  Spectro_bank bank;
  if (!Bank_of_kind(kind, &bank)) return 1;
  if (Quiet(o, l) || (data == nullptr && count > 0)) return 0;
  int32_t r = 1;
  for (int32_t i = 0; i < count; ++i) {
    r = Bank_write(o, l, bank, address + kMemoryBase + i, data[i]);
    if (r == 0) return 0;
  }
  return r;
}

// Follows the same rules as the write. On a failed byte the buffer keeps the part read so far, and
// the answer is 0.
int32_t Read_memory_Spectro(O* o, const L& l, int32_t kind, int32_t address, uint8_t* buffer, int32_t count) {
  Spectro_bank bank;
  if (!Bank_of_kind(kind, &bank)) return 1;
  if (Quiet(o, l) || (buffer == nullptr && count > 0)) return 0;
  for (int32_t i = 0; i < count; ++i) {
    int32_t ok = 0;
    const int32_t v = Bank_read(o, l, bank, address + kMemoryBase + i, &ok);
    if (ok == 0) return 0;
    buffer[i] = static_cast<uint8_t>(v);
  }
  return 1;
}

// ---- The hooks ----------------------------------------------------------------------------------

namespace {
// Returns the row and the refusal separately, so that the hooks can answer 0 for an unsupported
// code before they report a refusal caused by the running stream.
const Row* Row_for(O* o, const L& l, int32_t code, int32_t* refusal) {
  const Row* r = Find_row(code);
  *refusal = r != nullptr && r->refused_while_streaming && Quiet(o, l) ? kSpectroRefusedWhileRunning : 0;
  return r;
}
}  // namespace

int32_t Set_long_parameter_Spectro(O* o, const L& l, int32_t code, int32_t value) {
  int32_t refusal = 0;
  const Row* r = Row_for(o, l, code, &refusal);
  if (r == nullptr || r->set[l.column] == nullptr) return 0;
  if (refusal != 0) return refusal;
  // The column picks the controller's own action. Its null check above has to come first, because
  // many rows fill just one column.
  return r->set[l.column](o, l, code, value);
}

int32_t Get_long_parameter_Spectro(O* o, const L& l, int32_t code, int32_t* value) {
  if (value == nullptr) return 0;
  int32_t refusal = 0;
  const Row* r = Row_for(o, l, code, &refusal);
  if (r == nullptr || r->get[l.column] == nullptr) return 0;
  if (refusal != 0) return refusal;
  return r->get[l.column](o, l, code, value);
}

// Double parameters exist for the Halden column only. Codes 62 to 65 map to chip_times[0] to
// chip_times[3] and are stored without being sent.
int32_t Set_double_parameter_Spectro(O* o, const L& l, int32_t code, double value) {
  if (l.column != kH) return 0;
  if (code >= 62 && code <= 65) {
    o->chip_times[code - 62] = value;
    return 1;
  }
  // Shares analog1 and setting 6 with long parameter 519, so each sees the other's value. An
  // out-of-range value is stored but not sent.
  if (code == 266) {
    *l.state(o).analog1 = value;
    const int32_t a = Analog_code(value);
    if (a >= 0) Send(o, l, 6, a);
    return 1;
  }
  if (code == 316) {
    if (Quiet(o, l)) return kSpectroRefusedWhileRunning;
    // Unclamped: the frame carries the low 16 bits.
    const double code_value = (50.0 - value) * 2.0;
    // Casting a double outside the int32 range, or NaN, is undefined in C++, so such values send 0
    // instead. An ordinary -20 gives 140.
    const int32_t sent = std::isfinite(code_value) && std::fabs(code_value) < 2147483647.0
                             ? static_cast<int32_t>(code_value)
                             : 0;
    Send(o, l, 27, sent);
    return 1;
  }
  return 0;
}

int32_t Get_double_parameter_Spectro(O* o, const L& l, int32_t code, double* value) {
  if (l.column != kH || value == nullptr) return 0;
  if (code >= 62 && code <= 65) {
    *value = o->chip_times[code - 62];
    return 1;
  }
  if (code == 266) {
    *value = *l.state(o).analog1;
    return 1;
  }
  if (code == 316) {
    if (Quiet(o, l)) return kSpectroRefusedWhileRunning;
    *value = 50.0 - Fetch(o, l, 16, nullptr) * 0.5;
    return 1;
  }
  return 0;
}

// Descriptions are not refused while the stream runs. For rows read through Cur_raw, the current
// value is then 0.
int32_t Get_parameter_info_Spectro(O* o, const L& l, int32_t code, Parameter_info* info) {
  if (info == nullptr) return 0;
  const Row* r = Find_row(code);
  if (r == nullptr || !r->describe[l.column].present) return 0;
  const Describe& d = r->describe[l.column];
  const double rows = o->sensor_rows;
  int32_t count = d.count;
  // The TJV-100's interface count depends on the platform, so the 0 in its table row is a
  // placeholder: platform 2 offers 1 item, others 3.
  if (code == 99 && l.column == kT) count = Get_os_platform() == 2 ? 1 : 3;
  *info = Parameter_info{count,
                         d.type,
                         d.minimum == kSensorY ? rows : d.minimum,
                         d.maximum == kSensorY ? rows : d.maximum,
                         d.default_value == kSensorY ? rows : d.default_value,
                         d.current(o, l, code),
                         d.increment,
                         d.access};
  return 1;
}

int32_t Get_enum_item_Spectro(const L& l, int32_t code, int32_t index, int32_t* item) {
  if (item == nullptr) return 0;
  const Row* r = Find_row(code);
  if (r == nullptr) return 0;
  const Items& it = r->items[l.column];
  if (it.items == nullptr) return 0;
  // A negative count marks a single fixed item, returned for every index, even a negative one.
  if (it.count < 0) {
    *item = it.items[0];
    return 1;
  }
  if (index < 0 || index >= it.count) return 0;
  *item = it.items[index];
  return 1;
}

// ---- Shared slot routines -------------------------------------------------------------------

namespace {
constexpr int32_t kMsgAcqmode = 101, kMsgSensor = 283;
}  // namespace

// A refused mode does not keep the old one: acqmode falls back to 0 before the error is recorded.
int32_t Set_acqmode_Spectro(O* o, int32_t mode) {
  if (mode == 1 || mode == 3) {
    o->acqmode = mode;
    return 1;
  }
  o->acqmode = 0;
  return Refuse_value(o, kMsgAcqmode);
}
int32_t Get_acqmode_Spectro(O* o) { return o->acqmode; }

int32_t Check_data_Spectro(O* o) {
  if (auto* d = static_cast<Datacollect_object*>(o->datacollect)) {
    uint32_t frames = 0;
    // The collector's bits are added to the status and never removed here;
    // Start_acquisition_LowCost, for one, clears the new-frame bit.
    o->status |= static_cast<int32_t>(Kelda_CheckData(d, &frames));
    if (frames != 0) Set_status_bits(o, kObjStatusNewFrame);
  }
  return o->status;
}

// Negative counts are refused, but a count above kSpectroMaxFrames is cut to that limit and still
// answers 1. Read the count back to learn what was stored.
int32_t Set_frame_count_Spectro(O* o, int32_t n) {
  if (n < 0) return Refuse_value(o);
  o->frame_count166 = n > kSpectroMaxFrames ? kSpectroMaxFrames : n;
  o->slot248_word = 0;
  return 1;
}
int32_t Get_frame_count_Spectro(O* o) { return o->frame_count166; }

// Both the stored mask and the answer are the fixed value 32, whatever the mask held before.
int32_t Get_controller_speeds_Spectro(O* o) {
  o->speed_mask = 32;
  return 32;
}
int32_t Get_controller_version_Spectro(O* o) { return o->controller_version; }
int32_t Set_controller_version_Spectro(O* o, int32_t version) {
  o->controller_version = version;
  return 1;
}
double Get_exposuretime_setting_Spectro(O* o) { return o->exposuretime_setting; }

int32_t Set_sensor_type_Spectro(O* o, int32_t chip) {
  const int32_t r = Set_sensor_type_Generic(o, chip);
  if (o->sensorMode == 2) o->sensor_columns /= 2;
  // Reports the failure as Refuse_value would, with message 283 and the invalid-value status, and
  // lets r return the 0.
  if (r == 0) {
    Set_controller_error(o, kMsgSensor);
    o->status = kObjStatusInvalidValue;
  }
  return r;
}

// The limit of 65535 is the largest 16-bit value. A refused count leaves the previous one in
// place.
bool Store_cleanscans_Spectro(O* o, int32_t n) {
  if (n < 0 || n > 65535) {
    Refuse_value(o);
    return false;
  }
  o->cleanscans = n;
  return true;
}

// With an unknown unit the value is taken to be in milliseconds already. Exposure_in_unit_Spectro
// makes the same choice in the other direction, so the two stay consistent.
double Exposure_ms_Spectro(const O* o, double value) {
  double ms = value;
  return Time_to_ms(value, o->expoTUnit, &ms) ? ms : value;
}
double Exposure_in_unit_Spectro(const O* o, double ms) { return Ms_to_time(ms, o->expoTUnit); }

// Swaps 0 and 1, so a raw 0 becomes the answer 1. Other raw values pass through, which lets
// Read_temperature_LowCost recognise kSpectroNoSensor in the result.
int32_t Lock_answer_Spectro(int32_t raw) { return raw == 0 ? 1 : raw == 1 ? 0 : raw; }

void Set_defaults_Spectro(O* o, int32_t type, const char* name) {
  o->controller_type = type;
  std::memset(o->name, 0, sizeof o->name);
  // strncpy writes no terminator when the name fills its limit. Clearing the array and copying one
  // byte less than its size guarantees one.
  std::strncpy(o->name, name, sizeof o->name - 1);
  o->option_bits = 0x3839;
  o->slot150_word = 2;
  o->shutter_type = 1;
  o->controller_speed = 6;
  o->speed_mask = 32;
  o->adc_resolution = 4;
  o->ad_converter = 1;
  // No acquisition mode is chosen by default. Programming a TJV-100 in this state sends 0 to
  // register 20, as it does for mode 1.
  o->acqmode = 0;
  o->controller_version = 1;
  set_word(o, kWSpectroEnable205, 1);
  o->image_width = o->image_width2 = 60;
  o->image_height = o->image_height2 = 1024;
  // Within the 0..30 range that programming requires; it is sent to register 6 as 5.
  set_double_word(o, kWSpectroParam194, 10.0);
}

// The Tessmar parameter hooks (slots 6, 7, 10, 11, 20, 22): one row per
// parameter in each table. A code without a row, or whose row's condition
// does not hold, answers 0 and the generic dispatcher handles it.
#include <cmath>

#include "controllers/register_controller.h"
#include "controllers/tessmar.h"
#include "core/generic.h"
#include "core/lifecycle.h"

namespace {

using O = Controller_object;
using P = Tessmar_private_block;
namespace reg = tessmar_reg;

P* Block(O* o) { return Tessmar_private(o); }
bool Geometry_override(O* o) { return o->custom_geometry != 0; }
int32_t Whole(double v) { return std::isfinite(v) ? static_cast<int32_t>(std::trunc(v)) : 0; }

constexpr int32_t kInterface1394 = 23;
constexpr int32_t kResultOutOfRange = 2;

// A changed value is stored and marks its items.
int32_t Store_marked(O* o, int32_t* word, int32_t v, uint32_t hw, uint32_t readout) {
  if (*word != v) {
    *word = v;
    Mark_hw(o, hw);
    Mark_readout(o, readout);
  }
  return 1;
}
int32_t Store_word_marked(O* o, int word, int32_t v, uint32_t hw, uint32_t readout) {
  int32_t w = get_word(o, word);
  Store_marked(o, &w, v, hw, readout);
  set_word(o, word, w);
  return 1;
}
int32_t Store_byte_marked(O* o, uint8_t* byte, int32_t v) {
  if (*byte != static_cast<uint8_t>(v)) {
    *byte = static_cast<uint8_t>(v);
    Mark_readout(o, kTessmarRoReadout);
  }
  return 1;
}

// ---- 32-bit parameters ---------------------------------------------------------------------
struct Long_row {
  int32_t code;
  int32_t (*set)(O*, int32_t);  // null: not set here
  int32_t (*get)(O*);           // null: not read here
};
#define SET [](O * o, int32_t v) -> int32_t
#define GET [](O * o) -> int32_t
#define GEOMETRY_ROW(code, word)                                                 \
  {code, SET { return Geometry_override(o) ? (set_word(o, word, v), 1) : 0; }, \
   GET { return get_word(o, word); }}

int32_t Set_frame_count_now(O* o, int32_t v) {
  if (call_slot<int32_t>(o, kSet_frame_count, v) == 0) return 0;
  if (Write_frame_count_Tessmar(o) == 0) return 0;
  o->Readout_update_mask &= ~kTessmarRoFrames;
  return 1;
}
int32_t Set_mode_select(O* o, int32_t v) {
  Block(o)->mode_select = static_cast<uint8_t>(v);
  Mark_readout(o, kTessmarRoMode);
  return 1;
}
int32_t Set_shutter_seconds(O* o, int32_t v) {
  if (v < 0 || v == Whole(o->shutter_compensation)) return kResultOutOfRange;
  o->shutter_compensation = v;
  Mark_hw(o, kTessmarHwShutter);
  return 1;
}
int32_t Set_param121(O* o, int32_t v) { return Store_word_marked(o, kWReadoutFlagA, v, 0, kTessmarRoTrigger); }
int32_t Get_param121(O* o) { return get_word(o, kWReadoutFlagA); }
int32_t Get_mode_select(O* o) { return Block(o)->mode_select; }
int32_t Get_shutter_seconds(O* o) { return Whole(o->shutter_compensation); }
int32_t Get_frame_count(O* o) { return o->slot248_word; }
int32_t Get_not_locked(O* o) { return call_slot<int32_t>(o, kGet_temperature_locked) != 0 ? 0 : 1; }

const Long_row kLongRows[] = {
    {41, &Set_frame_count_now, &Get_frame_count},
    {166, &Set_frame_count_now, &Get_frame_count},
    GEOMETRY_ROW(53, kWColPreDummy),
    GEOMETRY_ROW(54, kWColPostDummy),
    GEOMETRY_ROW(55, kWRowPreDummy),
    GEOMETRY_ROW(56, kWRowPostDummy),
    GEOMETRY_ROW(57, kWSensorColumns),
    GEOMETRY_ROW(58, kWSensorRows),
    GEOMETRY_ROW(59, kWParam59),
    {60, SET { return Store_marked(o, &o->param60, v, kTessmarHwClean, kTessmarRoReadout); },
     GET { return o->param60; }},
    {61, SET { return Store_marked(o, &o->param61, v, kTessmarHwClean, kTessmarRoReadout); },
     GET { return o->param61; }},
    {66, SET {
       if ((v != 0 && v != 1) || v == Block(o)->program_polarity) return 0;
       Block(o)->program_polarity = static_cast<int16_t>(v);
       Write_register(o, reg::kProgramControl, (v == 0 ? 4 : 0) + 3);
       return 1;
     }, GET { return Block(o)->program_polarity; }},
    {89, SET { return v == 0 || v == 1 ? (o->controller_version = v, 1) : 0; }, nullptr},
    {94, &Set_mode_select, &Get_mode_select},
    {220, &Set_mode_select, &Get_mode_select},
    {512, &Set_mode_select, &Get_mode_select},
    {95, SET { return call_slot<int32_t>(o, kSet_controller_speed, v), 1; }, GET { return o->controller_speed; }},
    {96, SET { return call_slot<int32_t>(o, kSet_controller_ad_converter, v), 1; }, GET { return o->ad_converter; }},
    {98, SET { return call_slot<int32_t>(o, kSet_parameter_98, v), 1; }, GET { return o->param98; }},
    {106, SET { return call_slot<int32_t>(o, 270, v), 1; }, GET { return Block(o)->trigger_input_mode; }},
    {122, SET { return call_slot<int32_t>(o, kSet_acqmode, v), 1; }, GET { return o->acqmode; }},
    {119, SET { return Store_word_marked(o, kWReadoutFlagB, v, 0, kTessmarRoTrigger); },
     GET { return get_word(o, kWReadoutFlagB); }},
    {121, &Set_param121, &Get_param121},
    {540, &Set_param121, &Get_param121},
    {126, SET { return Store_marked(o, &o->kinetics_window_size, v, 0, kTessmarRoReadout); },
     GET { return o->kinetics_window_size; }},
    {194, &Set_shutter_seconds, &Get_shutter_seconds},
    {519, &Set_shutter_seconds, &Get_shutter_seconds},
    {234, SET { return (void)v, call_slot<int32_t>(o, kRead_nvram_info, static_cast<int32_t*>(nullptr)), 1; },
     nullptr},
    {258, SET { return v == 0 ? (o->readout_scheme = 0, 1) : 1; }, GET { return o->readout_scheme; }},
    {269, SET { return Block(o)->head_option = static_cast<uint8_t>(v), 1; }, GET { return Block(o)->head_option; }},
    {272, SET { return Block(o)->option272 = static_cast<uint8_t>(v), 1; }, GET { return Block(o)->option272; }},
    {273, SET { return Block(o)->nvram_override = static_cast<uint8_t>(v), 1; },
     GET { return Block(o)->nvram_override; }},
    {280, SET { return (void)v, Read_register(o, reg::kParam280), 1; }, nullptr},
    {300, SET { return Store_byte_marked(o, &Block(o)->option300, v); }, GET { return Block(o)->option300; }},
    {330, SET { return Store_byte_marked(o, &Block(o)->option330, v); }, GET { return Block(o)->option330; }},
    {301, nullptr, &Get_not_locked},
    {334, nullptr, GET { return Block(o)->port_mode; }},
    {525, nullptr, GET { return Whole(call_slot<double>(o, kRead_temperature) * 100.0); }},
    {526, SET { return call_slot<int32_t>(o, kSet_temperature, v / 100.0) != 0 ? 1 : kResultOutOfRange; },
     GET { return Whole(call_slot<double>(o, kGet_temperature_setpoint) * 100.0); }},
    {536, SET { return Store_word_marked(o, kWTessmarParam536, v, kTessmarHwClean, 0); },
     GET { return get_word(o, kWTessmarParam536); }},
    {543, SET { return (void)o, (void)v, 1; }, GET { return Block(o)->option543; }},
};
#undef GEOMETRY_ROW
#undef SET
#undef GET

const Long_row* Find_long(int32_t code) {
  for (const Long_row& r : kLongRows)
    if (r.code == code) return &r;
  return nullptr;
}

// ---- Double parameters --------------------------------------------------------------------
constexpr uint32_t kExtraTemperature[3] = {reg::kTemperatureB, reg::kTemperatureC, reg::kTemperatureD};
bool Extra_temperature(int32_t code, uint32_t* r) {
  if (code < 335 || code > 337) return false;
  *r = kExtraTemperature[code - 335];
  return true;
}
double Extra_temperature_value(O* o, int32_t code) {
  uint32_t r = 0;
  Extra_temperature(code, &r);
  return static_cast<int16_t>(Read_register_Tessmar(o, r, 0xFFFF)) * 0.1;
}

// ---- Descriptions -----------------------------------------------------------------------------
using Value_fn = double (*)(O*);
// A table value: a constant or one the object gives.
struct Num {
  double constant;
  Value_fn fn;
  double of(O* o) const { return fn != nullptr ? fn(o) : constant; }
};
constexpr Num K(double v) { return Num{v, nullptr}; }
constexpr Num F(Value_fn f) { return Num{0, f}; }

struct Info_row {
  int32_t code;
  int32_t kind, type;
  Num minimum, maximum, def;
  Value_fn current;
  double increment;
  int32_t access;
  bool (*when)(O*);  // null: always described
};

#define VAL [](O * o) -> double
double Columns(O* o) { return o->sensor_columns; }
double Quarter_columns(O* o) { return o->sensor_columns / Tessmar_x_divisor(o); }
double Long_of(O* o, int32_t code) {
  const Long_row* r = Find_long(code);
  return r != nullptr && r->get != nullptr ? r->get(o) : 0;
}
double Frame_count(O* o) { return o->slot248_word; }
double Mode_select(O* o) { return Block(o)->mode_select; }
double Setpoint(O* o) { return call_slot<double>(o, kGet_temperature_setpoint); }
double Readout_time(O* o) { return o->readout_time; }
double Shutter(O* o) { return o->shutter_compensation; }
double Zero(O*) { return 0; }
bool Acquisition_mode_3(O* o) { return o->acqmode == 3; }
bool On_1394(O* o) { return o->interface_type == kInterface1394; }
double Exposure_seconds(O* o) {
  const int32_t unit = o->expoTUnit;
  o->expoTUnit = 3;
  const double t = call_slot<double>(o, kGet_exposuretime);
  o->expoTUnit = unit;
  return t;
}
#define EXTRA_TEMPERATURE(n) \
  {n, 1, 4, K(-85), K(43), F(VAL { return Extra_temperature_value(o, n); }), \
   VAL { return Extra_temperature_value(o, n); }, 0.1, 2, nullptr}

const Info_row kInfoRows[] = {
    {41, 1, 7, K(0), K(65535), K(0), &Frame_count, 1, 2, nullptr},
    {166, 1, 7, K(0), K(65535), K(0), &Frame_count, 1, 2, nullptr},
    {60, 1, 1, K(1), F(&Columns), K(2), VAL { return o->param60; }, 1, 2, nullptr},
    {61, 1, 1, K(1), F(&Columns), F(VAL { return o->sensor_type == 132 ? 500 : 50; }), VAL { return o->param61; }, 1,
     2, nullptr},
    {66, 2, 9, K(0), K(2), K(0), VAL { return Block(o)->program_polarity; }, 1, 2, nullptr},
    {85, 1, 9, K(0), K(1), K(1), VAL { return o->sensorMode; }, 1, 2, nullptr},
    {86, 1, 9, K(0), K(0), K(6), VAL { return o->shutter_type; }, 1, 1, nullptr},
    {89, 1, 1, K(1), K(1), K(1), VAL { return o->controller_version; }, 1, 2, nullptr},
    {93, 1, 9, K(0), K(1), F(VAL { return o->adc_resolution; }), VAL { return o->adc_resolution; }, 1, 1, nullptr},
    {94, 3, 9, K(0), K(3), K(1), &Mode_select, 0, 2, nullptr},
    {220, 3, 9, K(0), K(3), K(1), &Mode_select, 0, 2, nullptr},
    {95, 2, 9, K(0), K(2), F(VAL { return o->controller_speed; }), VAL { return o->controller_speed; }, 1, 2, nullptr},
    {96, 2, 9, K(0), K(2), K(8), VAL { return o->ad_converter; }, 1, 2, nullptr},
    {97, 1, 6, K(0), K(65535), K(1), VAL { return o->cleanscans; }, 1, 2, nullptr},
    {98, 1, 1, K(1), F(&Quarter_columns), F(&Quarter_columns), VAL { return o->param98; }, 1, 2, nullptr},
    {99, 2, 9, K(0), K(2), K(23), VAL { return o->interface_type; }, 1, 2, nullptr},
    {104, 1, 10, K(0), K(0), K(0), &Zero, 0, 3, nullptr},
    {105, 1, 10, K(0), K(0), K(0), &Zero, 0, 3, nullptr},
    {267, 1, 10, K(0), K(0), K(0), &Zero, 0, 3, nullptr},
    {106, 2, 9, K(0), K(2), K(3), VAL { return Block(o)->trigger_input_mode; }, 1, 2, nullptr},
    {107, 3, 9, K(0), K(3), K(1), VAL { return o->timing_mode; }, 1, 2, nullptr},
    {119, 1, 11, K(0), K(0), K(0), VAL { return get_word(o, kWReadoutFlagB); }, 0, 2, &Acquisition_mode_3},
    {121, 1, 11, K(0), K(0), K(0), VAL { return get_word(o, kWReadoutFlagA); }, 0, 2, &Acquisition_mode_3},
    {540, 1, 11, K(0), K(0), K(0), VAL { return get_word(o, kWReadoutFlagA); }, 0, 2, &Acquisition_mode_3},
    {122, 2, 9, K(0), K(2), K(1), VAL { return o->acqmode; }, 1, 2, nullptr},
    {126, 1, 1, K(0), F(&Columns), K(1), VAL { return o->kinetics_window_size; }, 1, 2, nullptr},
    {127, 1, 4, K(0), K(8355.84), K(0), &Exposure_seconds, 1e-7, 2, nullptr},
    {129, 3, 9, K(0), K(0), K(16), VAL { return o->sensor_type; }, 0, 2, nullptr},
    {139, 1, 4, F(VAL { return Block(o)->lower_limit; }), F(VAL { return Block(o)->upper_limit; }),
     F(VAL { return Block(o)->default_setpoint; }), &Setpoint, 0.5, 2, nullptr},
    {155, 5, 9, K(0), K(0), K(3), VAL { return o->expoTUnit; }, 0, 2, nullptr},
    {168, 1, 11, K(0), K(0), K(0), VAL { return Probe_head_Tessmar(o); }, 0, 1, nullptr},
    {179, 1, 4, K(0), K(1e20), F(&Readout_time), &Readout_time, 0.001, 1, &On_1394},
    {194, 1, 6, K(0), K(21000), K(0), &Shutter, 1, 2, nullptr},
    {519, 1, 6, K(0), K(21000), K(0), &Shutter, 1, 2, nullptr},
    {258, 1, 9, K(0), K(1), K(0), VAL { return o->readout_scheme; }, 1, 2, nullptr},
    {269, 1, 1, K(3), K(3), K(3), VAL { return Block(o)->head_option; }, 1, 1, nullptr},
    {277, 3, 9, K(0), K(3), K(0), VAL { return o->datacollect_mode; }, 1, 2, nullptr},
    {283, 1, 9, K(0), K(1), K(11), VAL { return (void)o, 1.0; }, 1, 1, nullptr},
    {300, 2, 9, K(0), K(0), K(2), VAL { return Block(o)->option300; }, 0, 2, nullptr},
    {301, 1, 11, K(0), K(0), K(0), VAL { return Long_of(o, 301); }, 0, 1, nullptr},
    {330, 1, 11, K(0), K(0), K(0), VAL { return Block(o)->option330; }, 0, 2, nullptr},
    {333, 1, 4, K(-85), K(43), K(-40), &Setpoint, 0.5, 1, nullptr},
    {334, 3, 9, K(0), K(3), K(0), VAL { return Block(o)->port_mode; }, 1, 1, nullptr},
    EXTRA_TEMPERATURE(335),
    EXTRA_TEMPERATURE(336),
    EXTRA_TEMPERATURE(337),
    {512, 1, 1, K(1), K(3), K(1), &Mode_select, 1, 2, nullptr},
    {536, 1, 2, K(1), F(&Columns), K(5), VAL { return get_word(o, kWTessmarParam536); }, 1, 2, nullptr},
    {543, 1, 9, K(0), K(0), K(2), VAL { return Block(o)->option543; }, 0, 2, nullptr},
};
#undef EXTRA_TEMPERATURE
#undef VAL

// Parameters 525 and 526: parameter 139's description in hundredths.
bool Hundredths(O* o, int32_t code, Parameter_info* info) {
  if (code != 525 && code != 526) return false;
  Parameter_info base{};
  call_slot<int32_t>(o, kIsAvail, int32_t{139}, &base);
  *info = Parameter_info{base.count,
                         kValueTypeLong,
                         base.minimum * 100.0,
                         base.maximum * 100.0,
                         base.default_value * 100.0,
                         static_cast<double>(Long_of(o, code)),
                         base.increment * 100.0,
                         code == 525 ? kAccessReadOnly : kAccessReadWrite};
  return true;
}

// ---- Enumeration items ------------------------------------------------------------------------
struct Enum_row {
  int32_t code;
  int32_t count;
  int32_t items[3];
};
const Enum_row kEnumRows[] = {
    {66, 2, {0, 1}},      {85, 1, {1}},         {86, 1, {6}},       {94, 3, {1, 2, 3}},  {220, 3, {1, 2, 3}},
    {95, 2, {10, 11}},    {96, 2, {9, 8}},      {99, 2, {23, 15}},  {106, 2, {2, 3}},    {107, 3, {1, 2, 3}},
    {122, 2, {1, 3}},     {129, 3, {16, 132, 134}}, {258, 1, {0}},  {277, 3, {0, 1, 2}}, {283, 1, {11}},
    {300, 2, {2, 1}},     {334, 3, {0, 2, 1}},  {543, 1, {2}},
};
constexpr int32_t kParamAdcResolution = 93;

}  // namespace

int32_t Set_long_parameter_Tessmar(O* o, int32_t code, int32_t value) {
  const Long_row* r = Find_long(code);
  return r != nullptr && r->set != nullptr ? r->set(o, value) : 0;
}

int32_t Get_long_parameter_Tessmar(O* o, int32_t code, int32_t* value) {
  const Long_row* r = Find_long(code);
  if (r == nullptr || r->get == nullptr || value == nullptr) return 0;
  *value = r->get(o);
  return 1;
}

int32_t Set_double_parameter_Tessmar(O* o, int32_t code, double value) {
  uint32_t r = 0;
  if (code == 139) return call_slot<int32_t>(o, kSet_temperature, value) != 0 ? 1 : kResultOutOfRange;
  if (Extra_temperature(code, &r)) {
    Write_register(o, static_cast<int32_t>(r), Whole(value * 10.0) & 0xFFFF);
    return 1;
  }
  return 0;
}

int32_t Get_double_parameter_Tessmar(O* o, int32_t code, double* value) {
  if (value == nullptr) return 0;
  uint32_t r = 0;
  if (code >= 62 && code <= 65) *value = o->chip_times[code - 62];
  else if (code == 139) *value = call_slot<double>(o, kGet_temperature_setpoint);
  else if (code == 179) *value = o->readout_time;
  else if (code == 266) *value = o->shutter_compensation;
  else if (Extra_temperature(code, &r)) *value = Extra_temperature_value(o, code);
  else return 0;
  return 1;
}

int32_t Get_parameter_info_Tessmar(O* o, int32_t code, Parameter_info* info) {
  if (info == nullptr) return 0;
  if (Hundredths(o, code, info)) return 1;
  for (const Info_row& r : kInfoRows) {
    if (r.code != code) continue;
    if (r.when != nullptr && !r.when(o)) return 0;
    *info = Parameter_info{r.kind,        r.type,      r.minimum.of(o), r.maximum.of(o), r.def.of(o),
                           r.current(o), r.increment, r.access};
    return 1;
  }
  return 0;
}

int32_t Get_enum_item_Tessmar(O* o, int32_t code, int32_t index, int32_t* value) {
  if (value == nullptr) return 0;
  if (code == kParamAdcResolution) {
    if (index != 0) return 0;
    *value = o->adc_resolution;
    return 1;
  }
  for (const Enum_row& r : kEnumRows) {
    if (r.code != code) continue;
    if (index < 0 || index >= r.count) return 0;
    *value = r.items[index];
    return 1;
  }
  return 0;
}

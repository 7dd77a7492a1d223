// The KX138 parameter hooks (slots 7, 11, 6, 10, 20, 22): one row per
// parameter in each table. A parameter without a row, or whose row's
// condition does not hold, answers 0 and the generic dispatcher handles it.
#include <bit>
#include <cmath>
#include <initializer_list>

#include "controllers/kx138.h"
#include "core/generic.h"
#include "core/lifecycle.h"
#include "core/manager.h"

namespace {

using O = Controller_object;
using P = Kx138_private_block;

int32_t Slot(O* o, int slot) { return call_slot<int32_t>(o, slot); }
int32_t Slot(O* o, int slot, int32_t value) { return call_slot<int32_t>(o, slot, value); }
double Slot_double(O* o, int slot) { return call_slot<double>(o, slot); }

constexpr int32_t kSensorModeFrameTransfer = 2, kSensorModeKinetics = 3;
constexpr int32_t kAccessWrite = kAccessReadWrite, kAccessAction = 3;

bool Kinetics(O* o) { return o->sensorMode == kSensorModeKinetics; }
int32_t Timing_access(O* o) { return o->param88 != 0 ? 2 : 1; }
int32_t Geometry_access(O* o) { return o->custom_geometry != 0 ? 2 : 1; }

// The readout code from its sources, stored without marking the update:
// every programming writes the readout mode anyway.
int32_t Recompute_readout_code(O* o) {
  o->acqmode = Get_readout_code_KX138(get_word(o, kWReadoutKind), get_word(o, kWReadoutFlagA),
                                      get_word(o, kWReadoutFlagB), get_word(o, kWReadoutFlagC));
  return 1;
}
int32_t Set_readout_source(O* o, int word, int32_t value) {
  set_word(o, word, value);
  return Recompute_readout_code(o);
}
int32_t Set_readout_kind(O* o, int32_t value) {
  if (Kinetics(o) && value >= 20 && value <= 22) {
    o->slot74_word = value - 20;
    set_word(o, kWReadoutKind, value == 20 ? 1 : 3);
  } else {
    set_word(o, kWReadoutKind, value);
  }
  return Recompute_readout_code(o);
}
int32_t Readout_kind_value(O* o) { return Kinetics(o) ? 20 + o->slot74_word : get_word(o, kWReadoutKind); }

// Parameter 253: the input mask as 1 << (index - 1).
int32_t Aux_mask_index(O* o) {
  const uint32_t mask = static_cast<uint32_t>(Kx138_private(o)->aux_input_mask);
  if (mask == 0 || mask > 0x80 || !std::has_single_bit(mask)) return 0;
  return std::countr_zero(mask) + 1;
}

int32_t Converters_fitted(O* o) {
  return (get_word(o, kWConverterType8) != 0 ? 1 : 0) + (get_word(o, kWConverterType9) != 0 ? 1 : 0);
}
int32_t Selected_option_mask(O* o) {
  return Kx138_private(o)->converter_option_masks[o->ad_converter == 9 ? 1 : 0];
}
bool Gain_option_items(O* o) { return o->ad_converter == 8 && Slot(o, 199) != 0; }
int32_t Speed_items(O* o) { return std::popcount(static_cast<uint32_t>(o->speed_mask) & 0x7FFu); }

double Exposure_seconds(O* o) {
  const int32_t unit = o->expoTUnit;
  o->expoTUnit = 3;
  const double t = Slot_double(o, kGet_exposuretime);
  o->expoTUnit = unit;
  return t;
}

// ---- 32-bit parameters ---------------------------------------------------------------------
struct Long_row {
  int32_t code;
  int32_t (*set)(O*, int32_t);     // null: the generic set
  bool (*get)(O*, int32_t*);       // null: the generic get
};

#define SET [](O * o, int32_t v) -> int32_t
#define GET [](O * o, int32_t * out) -> bool
#define WORD_ROW(code, word) \
  { code, SET { return set_word(o, word, v), 1; }, GET { return *out = get_word(o, word), true; } }

const Long_row kLongRows[] = {
    {41, SET {
       Slot(o, 248, v);
       Write_register(o, 26, Kx138_private(o)->reg26_image);
       return 1;
     }, nullptr},
    {42, SET { return Slot(o, 66, v & 0xFF); }, GET { return *out = Slot(o, 65), true; }},
    {45, SET { return Slot(o, 68, v & 0xFF); }, GET { return *out = Slot(o, 67) & 0xFF, true; }},
    {48, SET { return Slot(o, 88, v); }, GET { return *out = Slot(o, 89), true; }},
    {49, SET { return Slot(o, 90, v); }, GET { return *out = Slot(o, 91), true; }},
    {50, SET { return Slot(o, 84, v & 0xFF); }, GET { return *out = Slot(o, 85) & 0xFF, true; }},
    {51, SET { return Slot(o, 86, v & 0xFF); }, GET { return *out = Slot(o, 87) & 0xFF, true; }},
    {52, SET { return Slot(o, 94, v); }, GET { return *out = Slot(o, 95), true; }},
    WORD_ROW(53, kWColPreDummy),
    WORD_ROW(54, kWColPostDummy),
    WORD_ROW(55, kWRowPreDummy),
    WORD_ROW(56, kWRowPostDummy),
    WORD_ROW(57, kWSensorColumns),
    WORD_ROW(58, kWSensorRows),
    WORD_ROW(59, kWParam59),
    WORD_ROW(60, kWParam60),
    WORD_ROW(61, kWParam61),
    {81, SET {
       (void)v;
       Slot(o, 299);
       return Slot(o, 284, Slot(o, kGet_accumuls));
     }, nullptr},
    WORD_ROW(87, kWCustomGeometry),
    WORD_ROW(88, kWParam88),
    {91, SET { return Slot(o, kWrite_aux_port, (~v & 0xF0) | (v & 0x0F)); },
     GET { return *out = Slot(o, kRead_aux_port), true; }},
    {93, nullptr, GET { return *out = o->adc_resolution, true; }},
    {95, SET { return Slot(o, kSet_controller_speed, v); }, GET { return *out = o->controller_speed, true; }},
    {96, SET { return Slot(o, kSet_controller_ad_converter, v); }, GET { return *out = o->ad_converter, true; }},
    {119, SET { return Set_readout_source(o, kWReadoutFlagB, v); },
     GET { return *out = get_word(o, kWReadoutFlagB), true; }},
    {120, SET { return Set_readout_source(o, kWReadoutFlagC, v); },
     GET { return *out = get_word(o, kWReadoutFlagC), true; }},
    {121, SET { return Set_readout_source(o, kWReadoutFlagA, v); },
     GET { return *out = get_word(o, kWReadoutFlagA), true; }},
    {122, SET { return Set_readout_kind(o, v); }, GET { return *out = Readout_kind_value(o), true; }},
    {125, SET { return Slot(o, 272, v == 1 ? 1 : 0); }, GET { return *out = Slot(o, 273), true; }},
    {126, SET { return Slot(o, kSet_kinetics_window_size, v); },
     GET { return *out = Slot(o, kGet_kinetics_window_size), true; }},
    {151, SET { return Slot(o, 57, v & 0xFF); }, GET { return *out = Slot(o, 58) & 0xFF, true; }},
    {152, SET { return Slot(o, 59, v & 0xFF); }, GET { return *out = Slot(o, 60) & 0xFF, true; }},
    {175, SET {
       (void)v;
       Switch_converter_KX138(o);
       return 1;
     }, nullptr},
    {248, SET { return Write_serial_nibbles_KX138(o, 7, v), 1; }, nullptr},
    {249, SET { return Write_serial_nibbles_KX138(o, 9, v), 1; }, nullptr},
    {252, SET { return Write_serial_nibbles_KX138(o, 8, v), 1; }, nullptr},
    {251, SET {
       for (int32_t a = 0; a < 5; ++a) Write_serial_nibbles_KX138(o, a, v >> (4 * a));
       Write_serial_nibbles_KX138(o, 5, 0);
       return 1;
     }, nullptr},
    {253, SET {
       if (v >= 1 && v <= 8) Kx138_private(o)->aux_input_mask = 1 << (v - 1);
       return 1;
     }, GET {
       const int32_t index = Aux_mask_index(o);
       if (index == 0) return false;
       *out = index;
       return true;
     }},
    {280, SET {
       (void)v;
       Read_register(o, 40);
       return 1;
     }, nullptr},
};
#undef WORD_ROW

const Long_row* Find_long(int32_t code) {
  for (const Long_row& r : kLongRows)
    if (r.code == code) return &r;
  return nullptr;
}

// ---- Double parameters ---------------------------------------------------------------------
struct Double_row {
  int32_t code;
  int set_slot, get_slot;  // -1: none
  bool truncate;
  int chip_time;           // 0..3 for 62..65, -1 otherwise
};
const Double_row kDoubleRows[] = {
    {43, 78, 76, true, -1}, {44, 79, 77, true, -1}, {46, 82, 80, true, -1}, {47, 83, 81, true, -1},
    {62, -1, -1, false, 0}, {63, -1, -1, false, 1}, {64, -1, -1, false, 2}, {65, -1, -1, false, 3},
};
constexpr int32_t kParamCountTime = 329;

double Count_time(O* o) { return Slot(o, 58) * (Slot(o, 87) & 0xFF) * Slot_double(o, 76); }

// ---- Descriptions ----------------------------------------------------------------------------
struct Info_row {
  int32_t code;
  int32_t (*describe)(O*, int32_t code, Parameter_info*);  // 0: not described
};

int32_t Long_value(O* o, int32_t code) {
  int32_t v = 0;
  const Long_row* r = Find_long(code);
  if (r != nullptr && r->get != nullptr) r->get(o, &v);
  return v;
}

#define INFO [](O * o, int32_t c, Parameter_info * i) -> int32_t
const Info_row kInfoRows[] = {
    {48, INFO { return (void)c, Describe_info(i, 1, 1, 0, 1, Slot(o, 89), Slot(o, 89), 1, Timing_access(o)); }},
    {49, INFO { return (void)c, Describe_info(i, 1, 1, 0, 100, Slot(o, 91), Slot(o, 91), 1, Timing_access(o)); }},
    {50, INFO { return (void)c, Describe_info(i, 1, 1, 1, 16, Slot(o, 85), Slot(o, 85), 1, Timing_access(o)); }},
    {51, INFO { return (void)c, Describe_info(i, 1, 1, 1, 16, Slot(o, 87), Slot(o, 87), 1, Timing_access(o)); }},
    {52, INFO { return (void)c, Describe_info(i, 1, 11, 0, 1, Slot(o, 95), Slot(o, 95), 1, Timing_access(o)); }},
#define GEOMETRY_INFO(n) \
  {n, INFO { return Describe_info(i, 1, 1, 1, 30000, Long_value(o, c), Long_value(o, c), 1, Geometry_access(o)); }}
    GEOMETRY_INFO(53), GEOMETRY_INFO(54), GEOMETRY_INFO(55), GEOMETRY_INFO(56),
    GEOMETRY_INFO(57), GEOMETRY_INFO(58), GEOMETRY_INFO(59),
#undef GEOMETRY_INFO
    {60, INFO { return (void)c, Describe_info(i, 1, 1, 1, o->sensor_columns, 2, Slot(o, 96), 1, kAccessWrite); }},
    {61, INFO { return (void)c, Describe_info(i, 1, 1, 1, o->sensor_columns, 5, Slot(o, 98), 1, kAccessWrite); }},
    {85, INFO { return (void)c, Describe_enum(i, 3, 1, Slot(o, kGet_ContSetup_sensorMode)); }},
    {86, INFO { return (void)c, Describe_enum(i, 5, 4, Slot(o, kGet_shutter_type)); }},
    {87, INFO { return (void)c, Describe_flag(i, o->custom_geometry); }},
    {88, INFO { return (void)c, Describe_flag(i, o->param88); }},
    {91, INFO { return (void)c, Describe_info(i, 1, 7, 0, 255, 0, Slot(o, kRead_aux_port), 1, kAccessWrite); }},
    {92, INFO {
       (void)c;
       return Describe_enum(i, (Selected_option_mask(o) & 0x100) != 0 ? 6 : 1, 0, Slot(o, 257));
     }},
    {93, INFO { return (void)c, Describe_enum(i, 1, o->adc_resolution, o->adc_resolution); }},
    {94, INFO {
       (void)c;
       if (!Gain_option_items(o)) return 0;
       return Describe_enum(i, 2, 1, Slot(o, 201));
     }},
    {95, INFO { return (void)c, Describe_enum(i, Speed_items(o), o->controller_speed, o->controller_speed); }},
    {96, INFO { return (void)c, Describe_enum(i, Converters_fitted(o), 8, o->ad_converter); }},
    {97, INFO { return (void)c, Describe_info(i, 1, 1, 0, 255, 1, o->cleanscans, 1, kAccessWrite); }},
    {98, INFO {
       (void)c;
       return Describe_info(i, 1, 1, 1, o->sensor_columns, o->sensor_columns, Slot(o, kGet_parameter_98), 1, kAccessWrite);
     }},
    {99, INFO { return (void)c, Describe_enum(i, Interface_item_count(3, 5), 11, o->interface_type); }},
    {104, INFO { return (void)o, (void)c, Describe_info(i, 1, kValueTypeAction, 0, 0, 0, 0, 0, kAccessAction); }},
    {105, INFO { return (void)o, (void)c, Describe_info(i, 1, kValueTypeAction, 0, 0, 0, 0, 0, kAccessAction); }},
    {107, INFO { return (void)c, Describe_enum(i, 2, 1, o->timing_mode); }},
    {118, INFO {
       (void)c;
       if (Slot(o, 280) == 0) return 0;
       return Describe_flag(i, Slot(o, 282));
     }},
    {119, INFO { return get_word(o, kWReadoutKind) == 3 ? Describe_flag(i, Long_value(o, c)) : 0; }},
    {121, INFO { return get_word(o, kWReadoutKind) == 3 ? Describe_flag(i, Long_value(o, c)) : 0; }},
    {120, INFO { return !Kinetics(o) ? Describe_flag(i, Long_value(o, c)) : 0; }},
    {122, INFO { return Describe_enum(i, Kinetics(o) ? 3 : 2, Kinetics(o) ? 20 : 1, Long_value(o, c)); }},
    {125, INFO { return (void)c, Describe_enum(i, 4, 0, Slot(o, 273)); }},
    {126, INFO {
       (void)c;
       if (!Kinetics(o)) return 0;
       return Describe_info(i, 1, 1, 1, o->sensor_rows, 1, Slot(o, kGet_kinetics_window_size), 1, kAccessWrite);
     }},
    {127, INFO {
       (void)c;
       return Describe_info(i, 1, kValueTypeDouble, 0, 83886, 0.5, Exposure_seconds(o), 0.0000002, kAccessWrite);
     }},
    {151, INFO {
       (void)c;
       const bool host = o->sensorMode == kSensorModeFrameTransfer || Kinetics(o) || o->param88 != 0;
       return Describe_info(i, 1, 1, 1, 16, Slot(o, 65), Slot(o, 58), 1, host ? 2 : 1);
     }},
    {152, INFO { return (void)c, Describe_info(i, 1, 1, 1, 16, Slot(o, 67), Slot(o, 67), 1, Timing_access(o)); }},
    {166, INFO {
       (void)c;
       if (o->sensorMode == kSensorModeFrameTransfer) return 0;
       return Describe_info(i, 1, 1, 0, 1, 0, Slot(o, 249), 1, kAccessWrite);
     }},
    {168, INFO {
       (void)c;
       return Describe_flag(i, o->interface_type == kInterfaceDemo ? 1 : Check_version_range_KX138(o), kAccessReadOnly);
     }},
    {173, INFO { return (void)c, Describe_flag(i, o->param173); }},
    {253, INFO { return Describe_info(i, 1, 1, 1, 8, 1, Long_value(o, c), 1, kAccessWrite); }},
    {277, INFO {
       (void)c;
       if (o->controller_version <= 4) return 0;
       return Describe_enum(i, 3, 0, o->datacollect_mode);
     }},
    {329, INFO { return (void)c, Describe_info(i, 1, kValueTypeDouble, 0, 10000, 1, Count_time(o), 0.001, kAccessReadOnly); }},
};
#undef INFO

// ---- Enumeration items -------------------------------------------------------------------------
struct Enum_row {
  int32_t code;
  // The item at index; false leaves the answer to the generic code. An
  // index beyond the list gives 0.
  bool (*item)(O*, int32_t index, int32_t* out);
};
bool Pick(std::initializer_list<int32_t> items, int32_t index, int32_t* out) {
  *out = index >= 0 && static_cast<size_t>(index) < items.size() ? items.begin()[index] : 0;
  return true;
}
#define ITEM [](O * o, int32_t n, int32_t * out) -> bool
const Enum_row kEnumRows[] = {
    {85, ITEM { return (void)o, Pick({1, 2, 3}, n, out); }},
    {86, ITEM { return (void)o, Pick({1, 4, 2, 3, 5}, n, out); }},
    {92, ITEM { return (void)o, Pick({0, 1, 2, 3, 4, 5}, n, out); }},
    {93, ITEM { return (void)n, *out = o->adc_resolution, true; }},
    {94, ITEM {
       if (!Gain_option_items(o)) return true;
       return Pick({1, 2}, n, out);
     }},
    {95, ITEM { return *out = Mask_item_code_KX138(o->speed_mask, n), true; }},
    {96, ITEM {
       const bool has8 = get_word(o, kWConverterType8) != 0, has9 = get_word(o, kWConverterType9) != 0;
       if (has8 && has9) return Pick({9, 8}, n, out);
       *out = has8 ? 8 : has9 ? 9 : 0;
       return true;
     }},
    {99, ITEM { return (void)o, Pick({15, 11, 20, 2, 4}, n, out); }},
    {107, ITEM { return (void)o, Pick({1, 2}, n, out); }},
    {122, ITEM { return Kinetics(o) ? Pick({20, 21, 22}, n, out) : Pick({1, 3}, n, out); }},
    {125, ITEM { return (void)o, Pick({0, 2, 3, 1}, n, out); }},
    {277, ITEM { return (void)o, Pick({0, 1, 2}, n, out); }},
};
#undef ITEM
#undef SET
#undef GET

}  // namespace

int32_t Mask_item_code_KX138(int32_t mask, int32_t index) {
  if (index < 0) return 0;
  int32_t seen = 0;
  for (int32_t bit = 0; bit <= 10; ++bit)
    if ((mask >> bit) & 1) {
      if (seen == index) return bit + 1;
      ++seen;
    }
  return 0;
}

int32_t Set_long_parameter_KX138(O* o, int32_t code, int32_t value) {
  const Long_row* r = Find_long(code);
  return r != nullptr && r->set != nullptr ? r->set(o, value) : 0;
}

int32_t Get_long_parameter_KX138(O* o, int32_t code, int32_t* value) {
  const Long_row* r = Find_long(code);
  if (r == nullptr || r->get == nullptr || value == nullptr) return 0;
  return r->get(o, value) ? 1 : 0;
}

int32_t Set_double_parameter_KX138(O* o, int32_t code, double value) {
  for (const Double_row& r : kDoubleRows) {
    if (r.code != code) continue;
    if (r.chip_time >= 0) {
      o->chip_times[r.chip_time] = value;
      return 1;
    }
    // Kept as whole numbers; a value without one is out of range.
    if (!std::isfinite(value)) return 2;
    return call_slot<int32_t>(o, r.set_slot, r.truncate ? std::trunc(value) : value);
  }
  return 0;
}

int32_t Get_double_parameter_KX138(O* o, int32_t code, double* value) {
  if (value == nullptr) return 0;
  if (code == kParamCountTime) {
    *value = Count_time(o);
    return 1;
  }
  for (const Double_row& r : kDoubleRows) {
    if (r.code != code) continue;
    *value = r.chip_time >= 0 ? o->chip_times[r.chip_time] : call_slot<double>(o, r.get_slot);
    return 1;
  }
  return 0;
}

int32_t Get_parameter_info_KX138(O* o, int32_t code, Parameter_info* info) {
  if (info == nullptr) return 0;
  for (const Info_row& r : kInfoRows)
    if (r.code == code) return r.describe(o, code, info);
  return 0;
}

int32_t Get_enum_item_KX138(O* o, int32_t code, int32_t index, int32_t* value) {
  if (value == nullptr) return 0;
  for (const Enum_row& r : kEnumRows)
    if (r.code == code) return r.item(o, index, value) ? 1 : 0;
  return 0;
}

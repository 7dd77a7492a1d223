// The KX138 parameter hooks (slots 7, 11, 6, 10, 20, 22): one row per
// parameter in each table, walked by the register-level base. A parameter
// without a row, or whose row's condition does not hold, answers 0 and the
// generic dispatcher handles it.
#include <bit>
#include <cmath>

#include "controllers/kx138.h"
#include "core/generic.h"
#include "core/lifecycle.h"
#include "core/manager.h"

namespace {

using O = Controller_object;
using P = Kx138_private_block;

// The template argument fixes the return type, so a slot that answers a double (76, 77, 80, 81
// below) has to go through Slot_double and not through this pair.
int32_t Slot(O* o, int slot) { return call_slot<int32_t>(o, slot); }
int32_t Slot(O* o, int slot, int32_t value) { return call_slot<int32_t>(o, slot, value); }
double Slot_double(O* o, int slot) { return call_slot<double>(o, slot); }

// Compose_x tests the same sensorMode values as plain literals 2 and 3, so a change here has to be
// made there too.
constexpr int32_t kSensorModeFrameTransfer = 2, kSensorModeKinetics = 3;
constexpr int32_t kAccessWrite = kAccessReadWrite;

bool Kinetics(O* o) { return o->sensorMode == kSensorModeKinetics; }
// Fills the access argument in the descriptions of the timing parameters: 2 while param88 is
// nonzero, otherwise 1. It affects the description only; the setters for 48 to 52 in kLongRows
// forward their value whatever param88 holds.
int32_t Timing_access(O* o) { return o->param88 != 0 ? 2 : 1; }
int32_t Geometry_access(O* o) { return o->custom_geometry != 0 ? 2 : 1; }

// The readout code from its sources, stored without marking the update:
// every programming writes the readout mode anyway.
int32_t Recompute_readout_code(O* o) {
  // All four words are read back from the object, so a caller has to store its change before
  // calling. Unlike Set_acqmode_KX138, this path does not call Mark_readout when the code changes.
  o->acqmode = Get_readout_code_KX138(get_word(o, kWReadoutKind), get_word(o, kWReadoutFlagA),
                                      get_word(o, kWReadoutFlagB), get_word(o, kWReadoutFlagC));
  return 1;
}
int32_t Set_readout_source(O* o, int word, int32_t value) {
  set_word(o, word, value);
  return Recompute_readout_code(o);
}
// In kinetics mode the codes 20 to 22 carry two settings: 20 stores slot74_word 0 and kind 1, 21
// stores 1 and kind 3, 22 stores 2 and kind 3. Compose_x looks at bit 0 of slot74_word, so of
// these three just 21 puts the trigger flag on the shift words. Any other value, or any value
// outside kinetics mode, goes to the kind word unchanged and leaves slot74_word alone.
int32_t Set_readout_kind(O* o, int32_t value) {
  if (Kinetics(o) && value >= 20 && value <= 22) {
    o->slot74_word = value - 20;
    set_word(o, kWReadoutKind, value == 20 ? 1 : 3);
  } else {
    set_word(o, kWReadoutKind, value);
  }
  return Recompute_readout_code(o);
}
// In kinetics mode the answer comes from slot74_word and not from the kind word, so a slot74_word
// of 2 reads as 22. Set_kinetics_trigger_KX138 writes the same field and therefore changes this
// answer too.
int32_t Readout_kind_value(O* o) { return Kinetics(o) ? 20 + o->slot74_word : get_word(o, kWReadoutKind); }

// Parameter 253: the input mask as 1 << (index - 1).
int32_t Aux_mask_index(O* o) {
  // The bit functions accept unsigned types only, hence the cast. A mask of 0x08 has three zero
  // bits below its single one and gives 4; 0x80 gives 8. Zero, several bits or a bit above 0x80
  // give 0, which the getter of 253 turns into "not handled" without writing its output.
  const uint32_t mask = static_cast<uint32_t>(Kx138_private(o)->aux_input_mask);
  if (mask == 0 || mask > 0x80 || !std::has_single_bit(mask)) return 0;
  return std::countr_zero(mask) + 1;
}

// This count has to agree with the item row for 96, which offers 9 and 8 when both type words are
// nonzero and a single code when one is.
int32_t Converters_fitted(O* o) {
  return (get_word(o, kWConverterType8) != 0 ? 1 : 0) + (get_word(o, kWConverterType9) != 0 ? 1 : 0);
}
int32_t Selected_option_mask(O* o) {
  // Entry 1 belongs to converter 9; any other selection reads entry 0. Bit 0x100 of the result
  // decides whether parameter 92 is described with six items or one.
  return Kx138_private(o)->converter_option_masks[o->ad_converter == 9 ? 1 : 0];
}
// Slot 199 is asked only when converter 8 is selected. Both tables use this test for 94, but
// answer differently when it fails: the description returns 0, the item function returns 1.
bool Gain_option_items(O* o) { return o->ad_converter == 8 && Slot(o, 199) != 0; }
// The mask 0x7FF keeps bits 0 to 10, the range Mask_item_code_KX138 scans. The two have to match,
// or the described number of items would differ from the items that can be fetched.
int32_t Speed_items(O* o) { return std::popcount(static_cast<uint32_t>(o->speed_mask) & 0x7FFu); }

// ---- 32-bit parameters ---------------------------------------------------------------------
#define SET [](O * o, int32_t v) -> int32_t
// The macros open lambdas without captures, which convert to the plain function pointers a row
// holds. In `return *out = x, 1` the comma stores the value first and then returns 1 as the
// handled answer.
#define GET [](O * o, int32_t * out) -> int32_t
// The value goes into the word as given, with no range check and no register write. Parameters
// that need more than that have their own row below.
#define WORD_ROW(code, word) \
  { code, SET { return set_word(o, word, v), 1; }, GET { return *out = get_word(o, word), 1; } }

// A nullptr half means the row has no function for that direction: 93 can only be read, 41 only
// set. Row 91 keeps the low four bits and inverts the high four, so 0x35 goes out as 0xC5. Row 251
// spreads one value over addresses 0 to 4, shifted right by 4 more bits each time, and ends with a
// 0 to address 5. Row 41 runs slot 248 before it writes register 26 from the image.
const Long_row kLongRows[] = {
    {41, SET {
       Slot(o, 248, v);
       Write_register(o, 26, Kx138_private(o)->reg26_image);
       return 1;
     }, nullptr},
    {42, SET { return Slot(o, 66, v & 0xFF); }, GET { return *out = Slot(o, 65), 1; }},
    {45, SET { return Slot(o, 68, v & 0xFF); }, GET { return *out = Slot(o, 67) & 0xFF, 1; }},
    {48, SET { return Slot(o, 88, v); }, GET { return *out = Slot(o, 89), 1; }},
    {49, SET { return Slot(o, 90, v); }, GET { return *out = Slot(o, 91), 1; }},
    {50, SET { return Slot(o, 84, v & 0xFF); }, GET { return *out = Slot(o, 85) & 0xFF, 1; }},
    {51, SET { return Slot(o, 86, v & 0xFF); }, GET { return *out = Slot(o, 87) & 0xFF, 1; }},
    {52, SET { return Slot(o, 94, v); }, GET { return *out = Slot(o, 95), 1; }},
    REGISTER_GEOMETRY_ROWS(WORD_ROW),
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
     GET { return *out = Slot(o, kRead_aux_port), 1; }},
    {93, nullptr, GET { return *out = o->adc_resolution, 1; }},
    {95, SET { return Slot(o, kSet_controller_speed, v); }, GET { return *out = o->controller_speed, 1; }},
    {96, SET { return Slot(o, kSet_controller_ad_converter, v); }, GET { return *out = o->ad_converter, 1; }},
    {119, SET { return Set_readout_source(o, kWReadoutFlagB, v); },
     GET { return *out = get_word(o, kWReadoutFlagB), 1; }},
    {120, SET { return Set_readout_source(o, kWReadoutFlagC, v); },
     GET { return *out = get_word(o, kWReadoutFlagC), 1; }},
    {121, SET { return Set_readout_source(o, kWReadoutFlagA, v); },
     GET { return *out = get_word(o, kWReadoutFlagA), 1; }},
    {122, SET { return Set_readout_kind(o, v); }, GET { return *out = Readout_kind_value(o), 1; }},
    {125, SET { return Slot(o, 272, v == 1 ? 1 : 0); }, GET { return *out = Slot(o, 273), 1; }},
    {126, SET { return Slot(o, kSet_kinetics_window_size, v); },
     GET { return *out = Slot(o, kGet_kinetics_window_size), 1; }},
    {151, SET { return Slot(o, 57, v & 0xFF); }, GET { return *out = Slot(o, 58) & 0xFF, 1; }},
    {152, SET { return Slot(o, 59, v & 0xFF); }, GET { return *out = Slot(o, 60) & 0xFF, 1; }},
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
       if (index == 0) return 0;
       *out = index;
       return 1;
     }},
    {280, SET {
       (void)v;
       Read_register(o, 40);
       return 1;
     }, nullptr},
};
#undef WORD_ROW

// ---- Double parameters ---------------------------------------------------------------------
double Count_time(O* o) { return Slot(o, 58) * (Slot(o, 87) & 0xFF) * Slot_double(o, 76); }

#define DSET [](O * o, double v) -> int32_t
#define DGET [](O * o, double* out) -> int32_t
// Kept as whole numbers; a value without one is out of range.
#define WHOLE_ROW(code, set_slot, get_slot)                                                     \
  {code, DSET { return std::isfinite(v) ? call_slot<int32_t>(o, set_slot, std::trunc(v)) : 2; }, \
   DGET { return *out = Slot_double(o, get_slot), 1; }}
// The whole-number rows cut toward zero and still pass a double, so 2.9 reaches the slot as 2.0;
// NaN and infinity answer 2 and the slot is not called. Row 329 multiplies the values behind
// parameters 151, 51 and 43: 2, 3 and 10.0 give 60.0. The description of 329 uses the same
// function, so both report the same number.
const Double_row kDoubleRows[] = {
    WHOLE_ROW(43, 78, 76),
    WHOLE_ROW(44, 79, 77),
    WHOLE_ROW(46, 82, 80),
    WHOLE_ROW(47, 83, 81),
    {62, &Set_chip_time<0>, &Get_chip_time<0>},
    {63, &Set_chip_time<1>, &Get_chip_time<1>},
    {64, &Set_chip_time<2>, &Get_chip_time<2>},
    {65, &Set_chip_time<3>, &Get_chip_time<3>},
    {329, nullptr, DGET { return *out = Count_time(o), 1; }},
};
#undef WHOLE_ROW
#undef DSET
#undef DGET

// ---- Descriptions ----------------------------------------------------------------------------
int32_t Long_value(O* o, int32_t code) { return Row_value(kLongRows, o, code); }

#define INFO [](O * o, Parameter_info * i) -> int32_t
// This table has to follow kLongRows, because Long_value reads current values through it. Rows 119
// and 121 describe their flags only while the kind word is 3, since the readout code ignores both
// flags for other kinds. They test the stored word and not the 20 to 22 form, so they also apply
// in kinetics mode after 21 or 22 was set. Some codes, such as 85, 97 and 127, are described here
// but have no value row in this file.
const Info_row kInfoRows[] = {
    {48, INFO { return Describe_info(i, 1, 1, 0, 1, Slot(o, 89), Slot(o, 89), 1, Timing_access(o)); }},
    {49, INFO { return Describe_info(i, 1, 1, 0, 100, Slot(o, 91), Slot(o, 91), 1, Timing_access(o)); }},
    {50, INFO { return Describe_info(i, 1, 1, 1, 16, Slot(o, 85), Slot(o, 85), 1, Timing_access(o)); }},
    {51, INFO { return Describe_info(i, 1, 1, 1, 16, Slot(o, 87), Slot(o, 87), 1, Timing_access(o)); }},
    {52, INFO { return Describe_info(i, 1, 11, 0, 1, Slot(o, 95), Slot(o, 95), 1, Timing_access(o)); }},
#define GEOMETRY_INFO(n) \
  {n, INFO { return Describe_info(i, 1, 1, 1, 30000, Long_value(o, n), Long_value(o, n), 1, Geometry_access(o)); }}
    GEOMETRY_INFO(53), GEOMETRY_INFO(54), GEOMETRY_INFO(55), GEOMETRY_INFO(56),
    GEOMETRY_INFO(57), GEOMETRY_INFO(58), GEOMETRY_INFO(59),
#undef GEOMETRY_INFO
    {60, INFO { return Describe_info(i, 1, 1, 1, o->sensor_columns, 2, Slot(o, 96), 1, kAccessWrite); }},
    {61, INFO { return Describe_info(i, 1, 1, 1, o->sensor_columns, 5, Slot(o, 98), 1, kAccessWrite); }},
    {85, INFO { return Describe_enum(i, 3, 1, Slot(o, kGet_ContSetup_sensorMode)); }},
    {86, INFO { return Describe_enum(i, 5, 4, Slot(o, kGet_shutter_type)); }},
    {87, INFO { return Describe_flag(i, o->custom_geometry); }},
    {88, INFO { return Describe_flag(i, o->param88); }},
    {91, INFO { return Describe_info(i, 1, 7, 0, 255, 0, Slot(o, kRead_aux_port), 1, kAccessWrite); }},
    {92, INFO { return Describe_enum(i, (Selected_option_mask(o) & 0x100) != 0 ? 6 : 1, 0, Slot(o, 257)); }},
    {93, INFO { return Describe_enum(i, 1, o->adc_resolution, o->adc_resolution); }},
    {94, INFO { return Gain_option_items(o) ? Describe_enum(i, 2, 1, Slot(o, 201)) : 0; }},
    {95, INFO { return Describe_enum(i, Speed_items(o), o->controller_speed, o->controller_speed); }},
    {96, INFO { return Describe_enum(i, Converters_fitted(o), 8, o->ad_converter); }},
    {97, INFO { return Describe_info(i, 1, 1, 0, 255, 1, o->cleanscans, 1, kAccessWrite); }},
    {98, INFO {
       return Describe_info(i, 1, 1, 1, o->sensor_columns, o->sensor_columns, Slot(o, kGet_parameter_98), 1, kAccessWrite);
     }},
    {99, INFO { return Describe_enum(i, Interface_item_count(3, 5), 11, o->interface_type); }},
    {104, &Describe_command_row},
    {105, &Describe_command_row},
    {107, INFO { return Describe_enum(i, 2, 1, o->timing_mode); }},
    {118, INFO { return Slot(o, 280) != 0 ? Describe_flag(i, Slot(o, 282)) : 0; }},
    {119, INFO { return get_word(o, kWReadoutKind) == 3 ? Describe_flag(i, Long_value(o, 119)) : 0; }},
    {121, INFO { return get_word(o, kWReadoutKind) == 3 ? Describe_flag(i, Long_value(o, 121)) : 0; }},
    {120, INFO { return !Kinetics(o) ? Describe_flag(i, Long_value(o, 120)) : 0; }},
    {122, INFO { return Describe_enum(i, Kinetics(o) ? 3 : 2, Kinetics(o) ? 20 : 1, Long_value(o, 122)); }},
    {125, INFO { return Describe_enum(i, 4, 0, Slot(o, 273)); }},
    {126, INFO {
       if (!Kinetics(o)) return 0;
       return Describe_info(i, 1, 1, 1, o->sensor_rows, 1, Slot(o, kGet_kinetics_window_size), 1, kAccessWrite);
     }},
    {127, INFO {
       return Describe_info(i, 1, kValueTypeDouble, 0, 83886, 0.5, Exposure_seconds_Register(o), 0.0000002,
                            kAccessWrite);
     }},
    {151, INFO {
       const bool host = o->sensorMode == kSensorModeFrameTransfer || Kinetics(o) || o->param88 != 0;
       return Describe_info(i, 1, 1, 1, 16, Slot(o, 65), Slot(o, 58), 1, host ? 2 : 1);
     }},
    {152, INFO { return Describe_info(i, 1, 1, 1, 16, Slot(o, 67), Slot(o, 67), 1, Timing_access(o)); }},
    {166, INFO {
       if (o->sensorMode == kSensorModeFrameTransfer) return 0;
       return Describe_info(i, 1, 1, 0, 1, 0, Slot(o, 249), 1, kAccessWrite);
     }},
    {168, INFO {
       return Describe_flag(i, o->interface_type == kInterfaceDemo ? 1 : Check_version_range_KX138(o), kAccessReadOnly);
     }},
    {173, INFO { return Describe_flag(i, o->param173); }},
    {253, INFO { return Describe_info(i, 1, 1, 1, 8, 1, Long_value(o, 253), 1, kAccessWrite); }},
    {277, INFO { return o->controller_version > 4 ? Describe_enum(i, 3, 0, o->datacollect_mode) : 0; }},
    {329, INFO { return Describe_info(i, 1, kValueTypeDouble, 0, 10000, 1, Count_time(o), 0.001, kAccessReadOnly); }},
};
#undef INFO

// ---- Enumeration items -------------------------------------------------------------------------
// An index beyond a list gives 0.
constexpr Past_end kPastEnd = Past_end::item_zero;
#define ITEM [](O * o, int32_t n, int32_t * out) -> int32_t
// The order of a list is the order in which items are offered, not a numeric one, so an index must
// not be taken for a code. With one converter fitted, row 96 answers that converter for any index,
// and 0 with none; the item count in the description is what limits the caller.
const Item_row kItemRows[] = {
    {85, {1, 2, 3}},
    {86, {1, 4, 2, 3, 5}},
    {92, {0, 1, 2, 3, 4, 5}},
    {93, {}, ITEM { return (void)n, *out = o->adc_resolution, 1; }},
    // Without the gain option the answer is 1 and the value untouched.
    {94, {}, ITEM { return Gain_option_items(o) ? Pick_item({1, 2}, n, out, kPastEnd) : 1; }},
    {95, {}, ITEM { return *out = Mask_item_code_KX138(o->speed_mask, n), 1; }},
    {96, {}, ITEM {
       const bool has8 = get_word(o, kWConverterType8) != 0, has9 = get_word(o, kWConverterType9) != 0;
       if (has8 && has9) return Pick_item({9, 8}, n, out, kPastEnd);
       return *out = has8 ? 8 : has9 ? 9 : 0, 1;
     }},
    {99, {15, 11, 20, 2, 4}},
    {107, {1, 2}},
    {122, {}, ITEM {
       return Kinetics(o) ? Pick_item({20, 21, 22}, n, out, kPastEnd) : Pick_item({1, 3}, n, out, kPastEnd);
     }},
    {125, {0, 2, 3, 1}},
    {277, {0, 1, 2}},
};
#undef ITEM
#undef SET
#undef GET

}  // namespace

// Returns the number, counted from 1, of the set bit at a zero-based index. Mask 0x16 has bits 1,
// 2 and 4, so indexes 0, 1 and 2 give 2, 3 and 5, and index 3 gives 0. Because codes start at 1, 0
// is free to mean "no such item". Bits above 10 are ignored.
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

// The 32-bit and double tables are separate, so the entry point has to fit the type of the
// parameter: 43, for example, has a row only in kDoubleRows and is not found from here.
int32_t Set_long_parameter_KX138(O* o, int32_t code, int32_t value) { return Set_by_rows(kLongRows, o, code, value); }
int32_t Get_long_parameter_KX138(O* o, int32_t code, int32_t* value) { return Get_by_rows(kLongRows, o, code, value); }
int32_t Set_double_parameter_KX138(O* o, int32_t code, double value) {
  return Set_by_rows(kDoubleRows, o, code, value);
}
int32_t Get_double_parameter_KX138(O* o, int32_t code, double* value) {
  return Get_by_rows(kDoubleRows, o, code, value);
}
int32_t Get_parameter_info_KX138(O* o, int32_t code, Parameter_info* info) {
  return Describe_by_rows(kInfoRows, o, code, info);
}
int32_t Get_enum_item_KX138(O* o, int32_t code, int32_t index, int32_t* value) {
  // The past-end rule is passed here for the rows with a plain list; the row functions hand the
  // same constant to Pick_item, so both kinds of row treat a bad index alike.
  return Item_by_rows(kItemRows, o, code, index, value, kPastEnd);
}

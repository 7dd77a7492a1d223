// The FV131 parameter hooks (slots 6, 7, 10, 11, 20, 22) as tables of rows
// walked by the register-level base: set and get actions (answers 1 done,
// 0 not handled here, 2 out of range, 3 geometry refused while the override
// is off), descriptions and items.
#include <cmath>
#include <vector>

#include "controllers/fv131.h"
#include "controllers/register_controller.h"
#include "core/generic.h"
#include "core/manager.h"
#include "kx133/kx133_program.h"
#include "scan/program_set.h"
#include "scan/scan_time.h"
#include "scan/superroi.h"

namespace {

using O = Controller_object;
using P = Fv131_private_block;

P* Block(O* o) { return Fv131_private(o); }
// Going through the slot instead of calling the method directly keeps the rows working with
// whatever method the object's table holds.
int32_t Slot(O* o, int slot) { return call_slot<int32_t>(o, slot); }
int32_t Slot(O* o, int slot, int32_t value) { return call_slot<int32_t>(o, slot, value); }
Physical_port* Port_of(O* o) { return static_cast<Physical_port*>(o->port); }

// These answers are distinct from 0, which the rows use for a parameter that does not apply in the
// current state.
constexpr int32_t kDone = 1, kOutOfRange = 2, kGeometryRefused = 3;

// The conditions the rows name.
bool Version5(O* o) { return o->controller_version >= 5; }
bool Scheme4(O* o) { return o->readout_scheme == 4; }
// The sub-array rows 255 to 257 need both conditions. Without them a set answers 0 and changes
// nothing.
bool Loop_scheme(O* o) { return o->sensorMode == 2 && Scheme4(o); }
bool High_speed(O* o) { return Chipdb_CheckHighSpdPos(o->sensor_type) != 0; }

int32_t Recompute_readout_code(O* o) {
  // The code is derived from the kind and the two flags, so a row that stores one of these words
  // has to call this after the store, not before. Returning kDone lets the row end with the call.
  set_word(o, kWFv131ReadoutCode,
           Get_readout_code_FV131(get_word(o, kWReadoutKind), get_word(o, kWReadoutFlagA), get_word(o, kWReadoutFlagB)));
  return kDone;
}

// The loop-factor entries of the chip (items 7, 4 and 9, blocks of at
// least 10), as the KX133 family's kinetics readout finds them.
std::vector<Loop_factor_record> Loop_entries(O* o) { return Kinetics_loop_factors_KX133(o); }

// The items of parameter 94: run code 3 offers only code 7.
std::vector<int32_t> Control_code_items(O* o) {
  // Parameter 512 counts through this list from 1. With six codes, value 5 selects code 7; with
  // run code 3, code 7 is value 1. The rows for parameter 94 spell out the same codes themselves
  // and must change together with this list.
  if (o->run_code == 3) return {7};
  return {3, 4, 5, 6, 7, 8};
}

// The timing preset of the stored type, speed and index with one of them
// replaced (a negative value keeps the stored one); the block keeps the
// three only when the combination is valid.
int32_t Timing_preset(O* o, int32_t type, int32_t speed, int32_t index) {
  // The stored three are only read here. For example, Timing_preset(o, -1, 2, -1) tries speed 2
  // with the stored type and index.
  const P* p = Block(o);
  // The slot needs somewhere to put the exposure and program it finds; the rows use only its
  // answer, so both are dropped.
  double exposure = 0;
  int32_t program = 0;
  return call_slot<int32_t>(o, 396, type < 0 ? p->timing_preset_type : type, o->exposuretime_setting,
                            speed < 0 ? p->timing_preset_speed : speed, index < 0 ? p->timing_preset_index : index,
                            &exposure, &program) != 0
             ? kDone
             : kOutOfRange;
}
// Parameters 169-171 keep the value whether or not the preset is valid.
int32_t Stored_timing_preset(O* o) { return Timing_preset(o, -1, -1, -1); }

// ---- 32-bit parameters ------------------------------------------------------------------------
#define SET [](O * o, int32_t v) -> int32_t
// These lambdas capture nothing, so a row can hold them as plain function pointers. The object and
// the value come in as arguments.
#define GET [](O * o, int32_t * out) -> int32_t
// The comma operator does the store first and then yields kDone as the answer. In the get action
// the assignment binds tighter than the comma, so *out receives the word and not the answer.
#define WORD_ROW(code, word) \
  { code, SET { return set_word(o, word, v), kDone; }, GET { return *out = get_word(o, word), kDone; } }
// Writing needs the geometry override, parameter 87, to be on; reading works either way. A refused
// write leaves the word unchanged and answers 3, so a caller can tell it from a value out of
// range.
#define GEOMETRY_ROW(code, word)                                             \
  {                                                                          \
    code, SET {                                                              \
      if (o->custom_geometry == 0) return kGeometryRefused;                  \
      return set_word(o, word, v), kDone;                                    \
    },                                                                       \
        GET { return *out = get_word(o, word), kDone; }                      \
  }
// The value is stored without a range check and no register is written. The mode and control
// fields take effect when fv131_object.cpp next builds those words from the block.
#define BLOCK_ROW(code, field) \
  { code, SET { return Block(o)->field = v, kDone; }, GET { return *out = Block(o)->field, kDone; } }

// A null action means the parameter has no such direction. Rows 95 and 96 show one setting in two
// forms and keep speed and run code together: 13 or item 8 gives run code 3, 11 or item 9 gives
// run code 2. Row 519 keeps even milliseconds from 0 to 30: 7 is stored as 8, while 45 is stored
// as 30 and still answers out of range. Rows 169 to 171 store first and then try the preset,
// whereas 113 to 117 pass the new value only to the attempt.
const Long_row kLongRows[] = {
    WORD_ROW(13, kWParam13),
    WORD_ROW(14, kWParam14),
    {41, SET {
       if (v < 0 || v > 255) return kOutOfRange;
       if (v == 0) {
         // A zero count writes no register here. The cleared flag shows up with the next mode
         // word.
         Slot(o, 248, 0);
         Block(o)->mode_flag40 = 0;
       } else {
         Slot(o, 248, v);
         // The count is read back instead of using v, because the setter may have reduced it:
         // below version 3, a value of 20 is stored as 1, and 1 is what register 24 must get.
         Write_register_24_FV131(Slot(o, 249), Port_of(o));
         // The flag tells the next mode word that a count is active, so it is set only after the
         // register holds that count.
         Block(o)->mode_flag40 = 1;
       }
       return kDone;
     }, nullptr},
    REGISTER_GEOMETRY_ROWS(GEOMETRY_ROW),
    WORD_ROW(60, kWParam60),
    WORD_ROW(61, kWParam61),
    BLOCK_ROW(66, mode_field),
    BLOCK_ROW(67, control_flag80),
    BLOCK_ROW(68, param68_value),
    BLOCK_ROW(69, mode_flag2000),
    WORD_ROW(87, kWCustomGeometry),
    {89, SET { return v < 0 || v > 6 ? kOutOfRange : (Slot(o, kSet_controller_version, v), kDone); }, nullptr},
    {93, nullptr, GET { return *out = o->adc_resolution, kDone; }},
    {95, SET {
       if (v != 11 && v != 13) return kOutOfRange;
       o->controller_speed = v;
       o->run_code = v == 13 ? 3 : 2;
       return kDone;
     }, GET { return *out = o->controller_speed, kDone; }},
    {96, SET {
       if (v != 8 && v != 9) return kOutOfRange;
       o->controller_speed = v == 8 ? 13 : 11;
       o->run_code = v == 8 ? 3 : 2;
       return kDone;
     }, GET { return *out = o->run_code == 3 ? 8 : 9, kDone; }},
    {98, SET { return Slot(o, 35, v), kDone; }, GET { return *out = Slot(o, 36), kDone; }},
    {106, SET { return Slot(o, 270, v), kDone; }, GET { return *out = Slot(o, 271), kDone; }},
    {110, SET {
       if (Slot(o, kSet_scaling_type, v) == 0) return kOutOfRange;
       return call_slot<int32_t>(o, kLoad_lut, static_cast<const uint8_t*>(nullptr)), kDone;
     }, nullptr},
    {113, SET { return Timing_preset(o, -1, -1, v); }, nullptr},
    {114, SET { return Timing_preset(o, -1, v, -1); }, nullptr},
    {115, SET { return Timing_preset(o, -1, v, -1); }, nullptr},
    {116, SET { return Timing_preset(o, v, -1, -1); }, nullptr},
    {117, SET { return Timing_preset(o, v, -1, -1); }, nullptr},
    {119, SET { return set_word(o, kWReadoutFlagB, v != 0 ? 1 : 0), Recompute_readout_code(o); },
     GET { return *out = get_word(o, kWReadoutFlagB), kDone; }},
    {121, SET { return set_word(o, kWReadoutFlagA, Version5(o) && v != 0 ? 1 : 0), Recompute_readout_code(o); },
     GET { return *out = get_word(o, kWReadoutFlagA), kDone; }},
    {540, SET { return set_word(o, kWReadoutFlagA, Version5(o) && v != 0 ? 1 : 0), Recompute_readout_code(o); },
     GET { return *out = get_word(o, kWReadoutFlagA), kDone; }},
    {122, SET {
       set_word(o, kWReadoutKind, v);
       o->slot272_word = v == 19 ? 1 : 0;
       return Recompute_readout_code(o);
     }, GET { return *out = get_word(o, kWReadoutKind), kDone; }},
    {125, SET { return o->slot272_word = v, kDone; }, GET { return *out = o->slot272_word, kDone; }},
    {166, SET { return Slot(o, 248, v), kDone; }, GET { return *out = Slot(o, 249), kDone; }},
    {169, SET { return Block(o)->timing_preset_type = v, Stored_timing_preset(o); },
     GET { return *out = Block(o)->timing_preset_type, kDone; }},
    {170, SET { return Block(o)->timing_preset_speed = v, Stored_timing_preset(o); },
     GET { return *out = Block(o)->timing_preset_speed, kDone; }},
    {171, SET { return Block(o)->timing_preset_index = v, Stored_timing_preset(o); },
     GET { return *out = Block(o)->timing_preset_index, kDone; }},
    {197, SET { return Write_register_4_FV131(v, Port_of(o)) ? kDone : kOutOfRange; }, nullptr},
    {234, SET {
       (void)v;
       int32_t error = 0;
       return call_slot<int32_t>(o, kRead_nvram_info, &error) != 0 ? kDone : kOutOfRange;
     }, nullptr},
    {254, SET { return Slot(o, kSet_readout_scheme, v < 1 ? 0 : 4), kDone; },
     GET { return *out = o->readout_scheme == 4 ? 1 : 0, kDone; }},
    {255, SET { return Loop_scheme(o) ? (Block(o)->subarray_width = v, kDone) : 0; },
     GET { return Loop_scheme(o) ? (*out = Block(o)->subarray_width, kDone) : 0; }},
    {256, SET { return Loop_scheme(o) ? (Block(o)->subarray_height = v, kDone) : 0; },
     GET { return Loop_scheme(o) ? (*out = Block(o)->subarray_height, kDone) : 0; }},
    {257, SET {
       if (!Loop_scheme(o)) return 0;
       // A choice outside the chip's entries changes nothing.
       const std::vector<Loop_factor_record> entries = Loop_entries(o);
       const int16_t choice = static_cast<int16_t>(v);
       if (choice < 0 || static_cast<size_t>(choice) >= entries.size()) return kOutOfRange;
       Block(o)->loop_factor_choice = choice;
       Block(o)->subarray_width = entries[static_cast<size_t>(choice)].block;
       return kDone;
     }, GET { return *out = Block(o)->loop_factor_choice, kDone; }},
    {258, SET { return Slot(o, kSet_readout_scheme, v), kDone; }, GET { return *out = o->readout_scheme, kDone; }},
    {272, SET { return Block(o)->extended_adc_flag = static_cast<uint8_t>(v), kDone; },
     GET { return *out = Block(o)->extended_adc_flag, kDone; }},
    {512, SET {
       // Item (value - 1) of parameter 94; nothing outside its items.
       const std::vector<int32_t> items = Control_code_items(o);
       if (v < 1 || static_cast<size_t>(v) > items.size()) return kOutOfRange;
       Slot(o, 200, items[static_cast<size_t>(v - 1)]);
       return kDone;
     }, GET {
       const std::vector<int32_t> items = Control_code_items(o);
       const int32_t code = Slot(o, 261);
       *out = 1;
       for (size_t i = 0; i < items.size(); ++i)
         if (items[i] == code) *out = static_cast<int32_t>(i) + 1;
       return kDone;
     }},
    {519, SET {
       int32_t result = kDone;
       double ms = v;
       if (v < 0) ms = 0, result = kOutOfRange;
       else if (v > 30) ms = 30, result = kOutOfRange;
       else if (v % 2 != 0) ms = v + 1;
       Block(o)->shutter_compensation = ms;
       o->shutter_compensation = ms;
       Slot(o, kSet_shutter_type, 6);
       return result;
     }, GET { return *out = static_cast<int32_t>(Block(o)->shutter_compensation), kDone; }},
    WORD_ROW(536, kWFv131Param536),
};
#undef SET
#undef GET
#undef WORD_ROW
#undef GEOMETRY_ROW
#undef BLOCK_ROW

// ---- Double parameters ---------------------------------------------------------------------------
// The ADC timing value of the chip at the speed, or false.
bool Adc_timing(O* o, double* value) { return Get_adc_timing_entry(o->sensor_type, o->controller_speed, value) != 0; }

// This is the double counterpart of the get action above; the double rows need no set macro, since
// their only setters are the shared chip time functions.
#define DGET [](O * o, double* out) -> int32_t
// Rows 62 to 65 share one pair of functions, told apart by the template index. Row 43 leaves the
// output untouched when the chip has no timing at this speed. Row 329 multiplies that timing by
// the low bytes of two slot answers: a timing of 0.5 with answers 0x102 and 4 gives 0.5 x 2 x 4 =
// 4.
const Double_row kDoubleRows[] = {
    {62, &Set_chip_time<0>, &Get_chip_time<0>},
    {63, &Set_chip_time<1>, &Get_chip_time<1>},
    {64, &Set_chip_time<2>, &Get_chip_time<2>},
    {65, &Set_chip_time<3>, &Get_chip_time<3>},
    {43, nullptr, DGET {
       double t = 0;
       return Adc_timing(o, &t) ? (*out = t, kDone) : 0;
     }},
    {179, nullptr, DGET { return *out = o->readout_time, kDone; }},
    {266, nullptr, DGET { return *out = Block(o)->shutter_compensation, kDone; }},
    // Without the chip's ADC timing: -1 and not handled here.
    {329, nullptr, DGET {
       double t = 0;
       if (!Adc_timing(o, &t)) return *out = -1.0, 0;
       return *out = t * (Slot(o, 58) & 0xFF) * (Slot(o, 87) & 0xFF), kDone;
     }},
};
#undef DGET

// ---- Descriptions -------------------------------------------------------------------------------
// Enumerations of this family: the maximum is the item count.
int32_t Enum(Parameter_info* i, int32_t items, double def, double current, int32_t access = kAccessReadWrite) {
  // The count is passed twice, once as the number of items and once as the maximum, so the two
  // cannot drift apart.
  return Describe_enum(i, items, def, current, items, access);
}
// Descriptions take the current value from the same row as a plain get, so both show the same
// number. The code asked for must have a get action in kLongRows, as 60, 61, 512, 519 and 536 do.
int32_t Long_value(O* o, int32_t code) { return Row_value(kLongRows, o, code); }
// The signature matches the row type, so the table can name this function directly for 109, 116,
// 117 and 267. Below version 5 it answers 0 and these commands are not described.
int32_t Version5_command(O* o, Parameter_info* i) { return Version5(o) ? Describe_command(i) : 0; }
// Parameters 114 and 115: commands of the scan programs the mode selects.
int32_t Scan_mode_command(O* o, Parameter_info* i, bool mode2_too) {
  // The version test comes first, so older controllers do not run the program selection at all.
  if (!Version5(o)) return 0;
  int32_t mode = 0, y = 0, x = 0;
  // Only the mode is used; y and x are required outputs. Mode 3 offers both commands, and mode 2
  // offers 114 but not 115.
  Select_scan_programs(o, &mode, &y, &x);
  return (mode == 3 || (mode2_too && mode == 2)) ? Describe_command(i) : 0;
}

// An info action answers 0 when the parameter is not available in the current state, otherwise the
// answer of the describing function.
#define INFO [](O * o, Parameter_info * i) -> int32_t
// Many rows depend on other settings, so a description is valid only until one of those changes.
// Row 119, for instance, exists only with readout kind 3, and rows 255 and 256 need a high-speed
// chip and scheme 4. Times in rows 127 and 179 are in seconds while the block keeps milliseconds:
// a stored 250 is shown as 0.25. Row 512 uses default 5 with six items and 1 with one item, and
// both stand for code 7. Row 255 takes its limits from the first and last entries, so it returns
// early when there are none.
const Info_row kInfoRows[] = {
    {24, INFO {
       if (Block(o)->extended_adc_flag != 0) return Enum(i, 3, 1, o->param24_30[0]);
       if (o->param24_30[0] == 1 || o->param24_30[0] == 2)
         return Enum(i, 1, o->param24_30[0], o->param24_30[0], kAccessReadOnly);
       return 0;
     }},
    {60, INFO {
       return Describe_info(i, 1, kValueTypeLong, 1, o->sensor_columns, 2, Long_value(o, 60), 1, kAccessReadWrite);
     }},
    {61, INFO {
       return Describe_info(i, 1, kValueTypeLong, 1, o->sensor_columns, 5, Long_value(o, 61), 1, kAccessReadWrite);
     }},
    {66, INFO { return Version5(o) ? Enum(i, 7, 0, Block(o)->mode_field) : 0; }},
    {85, INFO { return Enum(i, o->controller_version >= 3 ? 2 : 1, 1, o->sensorMode); }},
    {86, INFO { return Enum(i, 3, 4, o->shutter_type); }},
    {87, INFO { return Describe_flag(i, o->custom_geometry); }},
    {89, INFO { return Describe_info(i, 1, kValueTypeLong, 1, 6, 4, o->controller_version, 1, kAccessReadWrite); }},
    {93, INFO { return (void)o, Describe_info(i, 1, kValueTypeEnum, 0, 1, 1, 1, 0, kAccessReadOnly); }},
    {94, INFO { return Enum(i, o->run_code == 3 ? 1 : 6, 7, Slot(o, 261)); }},
    {95, INFO { return Enum(i, 2, o->controller_speed, o->controller_speed); }},
    {96, INFO { return Enum(i, 2, 8, o->run_code == 3 ? 8 : 9); }},
    {97, INFO { return Describe_info(i, 1, kValueTypeLong, 0, 7, 1, o->cleanscans, 1, kAccessReadWrite); }},
    {98, INFO {
       return Describe_info(i, 1, kValueTypeLong, 1, o->sensor_columns, o->sensor_columns, Slot(o, 36), 1,
                            kAccessReadWrite);
     }},
    {99, INFO { return Enum(i, Interface_item_count(3, 4), 11, o->interface_type); }},
    {104, &Describe_command_row},
    {105, &Describe_command_row},
    {106, INFO { return Enum(i, 2, 3, Slot(o, 271)); }},
    {107, INFO { return Enum(i, 3, 1, o->timing_mode); }},
    {108, INFO { return Describe_flag(i, get_word(o, kWFv131ControlFlag01)); }},
    {109, &Version5_command},
    {267, &Version5_command},
    {110, INFO { return Enum(i, 13, 10, Block(o)->scaling_type); }},
    {113, INFO { return Version5(o) ? Enum(i, 9, 5, Block(o)->timing_preset_index, 3) : 0; }},
    {114, INFO { return Scan_mode_command(o, i, true); }},
    {115, INFO { return Scan_mode_command(o, i, false); }},
    {116, &Version5_command},
    {117, &Version5_command},
    {119, INFO { return get_word(o, kWReadoutKind) == 3 ? Describe_flag(i, get_word(o, kWReadoutFlagB)) : 0; }},
    {121, INFO { return get_word(o, kWReadoutKind) == 3 ? Describe_flag(i, get_word(o, kWReadoutFlagA)) : 0; }},
    {540, INFO { return Version5(o) ? Describe_flag(i, get_word(o, kWReadoutFlagA)) : 0; }},
    {122, INFO {
       const int32_t items = o->interface_type == 20 ? 2 : 3;
       return Describe_info(i, items, kValueTypeEnum, 0, 2, 1, get_word(o, kWReadoutKind), 0, kAccessReadWrite);
     }},
    {125, INFO { return Enum(i, 4, 0, o->slot272_word); }},
    {127, INFO {
       return Describe_info(i, 1, kValueTypeDouble, 0, kFv131LargestExposureUnits / 1000.0, 0.5,
                            Block(o)->exposure_programmed / 1000.0, Version5(o) ? 0.000001 : 0.001, kAccessReadWrite);
     }},
    {166, INFO { return Describe_info(i, 1, kValueTypeLong, 0, 254, 0, Slot(o, 249), 1, kAccessReadWrite); }},
    {169, INFO { return Version5(o) ? Enum(i, 3, 2, Block(o)->timing_preset_type) : 0; }},
    {170, INFO { return Version5(o) ? Enum(i, 3, 1, Block(o)->timing_preset_speed) : 0; }},
    {171, INFO { return Version5(o) ? Enum(i, 9, 5, Block(o)->timing_preset_index) : 0; }},
    {179, INFO {
       if (o->interface_type == 15) return 0;
       return Describe_info(i, 1, kValueTypeDouble, 0, kFv131LargestExposureUnits / 1000.0, o->readout_time,
                            o->readout_time, 0.001, kAccessReadOnly);
     }},
    {254, INFO { return High_speed(o) ? Describe_flag(i, o->readout_scheme == 4 ? 1 : 0) : 0; }},
    {255, INFO {
       if (!High_speed(o) || !Scheme4(o)) return 0;
       const std::vector<Loop_factor_record> e = Loop_entries(o);
       if (e.empty()) return 0;
       return Describe_info(i, static_cast<int32_t>(e.size()), kValueTypeEnum, e.front().block, e.back().block,
                            e.front().block, Block(o)->subarray_width, 0, kAccessReadWrite);
     }},
    {256, INFO {
       if (!High_speed(o) || !Scheme4(o)) return 0;
       return Describe_info(i, 1, kValueTypeLong, 1, o->sensor_rows, o->sensor_rows, Block(o)->subarray_height, 1,
                            kAccessReadWrite);
     }},
    {258, INFO { return Enum(i, 4, 0, o->readout_scheme); }},
    {277, INFO { return Version5(o) ? Enum(i, 3, 0, o->datacollect_mode) : 0; }},
    {283, INFO { return Version5(o) ? Enum(i, 1, 0, 0, kAccessReadOnly) : 0; }},
    {329, INFO {
       double v = 1.0;
       if (call_slot<int32_t>(o, kGetDoubleParam, int32_t{329}, &v) == 0 || v < 0) v = 1.0;
       return Describe_info(i, 1, kValueTypeDouble, 0, 10000, 1, v, 0.001, kAccessReadOnly);
     }},
    {512, INFO {
       const int32_t items = static_cast<int32_t>(Control_code_items(o).size());
       return Describe_info(i, 1, kValueTypeLong, 1, items, items == 6 ? 5 : 1, Long_value(o, 512), 1,
                            kAccessReadWrite);
     }},
    {519, INFO { return Describe_info(i, 1, kValueTypeLong, 0, 30, 8, Long_value(o, 519), 2, kAccessReadWrite); }},
    {536, INFO {
       return Describe_info(i, 1, kValueTypeCount, 0, 2147483647.0, 0, Long_value(o, 536), 1, kAccessReadWrite);
     }},
};
#undef INFO

// ---- Enumeration items (past a list: out of range, nothing written) ---------------------------------
constexpr Past_end kPastEnd = Past_end::out_of_range;
// Item actions receive the index counted from 0 and write the value found there.
#define ITEM [](O * o, int32_t n, int32_t * out) -> int32_t
// A row holds either a fixed list or, where the choice depends on the object, an empty list and an
// action. The position in a list is the index callers use, so reordering changes meaning: in row
// 96 index 0 is 9 and index 1 is 8. When a list grows, the count in kInfoRows must follow; row 110
// has 13 curve kinds here and 13 items there. Row 255 answers the block size of an entry, while
// setting parameter 257 takes the entry's index.
const Item_row kItemRows[] = {
    {24, {}, ITEM {
       if (Block(o)->extended_adc_flag != 0) return Pick_item({1, 2, 0}, n, out, kPastEnd);
       return Pick_item({o->param24_30[0]}, n, out, kPastEnd);
     }},
    {66, {0, 1, 2, 3, 4, 5, 7}},
    {85, {1, 2}},
    {86, {1, 4, 2}},
    {93, {}, ITEM { return (void)o, (void)n, *out = 1, kDone; }},
    {94, {}, ITEM { return o->run_code == 3 ? (*out = 7, kDone) : Pick_item({3, 4, 5, 6, 7, 8}, n, out, kPastEnd); }},
    {95, {11, 13}},
    {96, {9, 8}},
    {99, {15, 11, 20, 2}},
    {106, {2, 3}},
    {107, {1, 2, 3}},
    {110, {1, 2, 3, 4, 7, 10, 11, 12, 13, 14, 15, 16, 17}},
    {122, {1, 3, 19}},
    {125, {0, 2, 3, 1}},
    {169, {2, 3}},
    {170, {1, 2, 3}},
    {171, {1, 2, 3, 4, 5, 6, 7, 8, 9}},
    {255, {}, ITEM {
       const std::vector<Loop_factor_record> e = Loop_entries(o);
       if (n < 0 || static_cast<size_t>(n) >= e.size()) return kOutOfRange;
       return *out = e[static_cast<size_t>(n)].block, kDone;
     }},
    {277, {0, 1, 2}},
    {283, {1}},
};
#undef ITEM

}  // namespace

// The answer of the row's action tells the caller whether the value was taken, so it is passed on
// unchanged.
int32_t Set_long_parameter_FV131(O* o, int32_t code, int32_t value) { return Set_by_rows(kLongRows, o, code, value); }
// Codes whose row has a null get action, such as 41 or 110, can be set but have no value to read
// here.
int32_t Get_long_parameter_FV131(O* o, int32_t code, int32_t* value) { return Get_by_rows(kLongRows, o, code, value); }
// Only 62 to 65 have a set action among the double rows; the timing values and the readout time
// are results, not settings.
int32_t Set_double_parameter_FV131(O* o, int32_t code, double value) {
  return Set_by_rows(kDoubleRows, o, code, value);
}
// Double_parameter in fv131_object.cpp reaches the values of 43 and 329 through this slot.
int32_t Get_double_parameter_FV131(O* o, int32_t code, double* value) {
  return Get_by_rows(kDoubleRows, o, code, value);
}
// The description reads live values, and some rows call other slots for them, so the object must
// be fully set up before it is asked.
int32_t Get_parameter_info_FV131(O* o, int32_t code, Parameter_info* info) {
  return Describe_by_rows(kInfoRows, o, code, info);
}
// The past-the-end rule is handed over for the fixed lists; the row actions apply the same rule
// themselves through Pick_item or their own bounds test.
int32_t Get_enum_item_FV131(O* o, int32_t code, int32_t index, int32_t* value) {
  return Item_by_rows(kItemRows, o, code, index, value, kPastEnd);
}

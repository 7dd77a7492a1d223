// The Tessmar parameter hooks (slots 6, 7, 10, 11, 20, 22): one row per
// parameter in each table, walked by the register-level base. A code without a row, or whose row's condition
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
// Cuts towards zero, so -2.7 becomes -2. A value that is not finite gives 0, because converting it
// to an integer would be undefined.
int32_t Whole(double v) { return std::isfinite(v) ? static_cast<int32_t>(std::trunc(v)) : 0; }

constexpr int32_t kInterface1394 = 23;
// Returned by a row that knows the parameter but turns the value down. It has to differ from 0,
// which would pass the code on to the generic dispatcher.
constexpr int32_t kResultOutOfRange = 2;

// A changed value is stored and marks its items.
int32_t Store_marked(O* o, int32_t* word, int32_t v, uint32_t hw, uint32_t readout) {
  // Storing the same value again marks nothing, so repeated settings cause no new register writes
  // or program builds. Callers pass 0 for a mask in which they have nothing to mark.
  if (*word != v) {
    *word = v;
    Mark_hw(o, hw);
    Mark_readout(o, readout);
  }
  return 1;
}
// Words addressed by index have no pointer to hand over, so the value is copied out, run through
// Store_marked and written back.
int32_t Store_word_marked(O* o, int word, int32_t v, uint32_t hw, uint32_t readout) {
  int32_t w = get_word(o, word);
  Store_marked(o, &w, v, hw, readout);
  set_word(o, word, w);
  return 1;
}
int32_t Store_byte_marked(O* o, uint8_t* byte, int32_t v) {
  // The comparison is made after narrowing to a byte. Otherwise 258 would count as a change
  // against a stored 2, although the byte would stay the same.
  if (*byte != static_cast<uint8_t>(v)) {
    *byte = static_cast<uint8_t>(v);
    Mark_readout(o, kTessmarRoReadout);
  }
  return 1;
}

// ---- 32-bit parameters ---------------------------------------------------------------------
#define SET [](O * o, int32_t v) -> int32_t
// A value always there.
#define GET(value) [](O * o, int32_t * out) -> int32_t { return *out = (value), 1; }
// Setting works only while custom_geometry is nonzero and otherwise answers 0, which leaves the
// code to the generic dispatcher. Reading works in both states.
#define GEOMETRY_ROW(code, word) \
  {code, SET { return Geometry_override(o) ? (set_word(o, word, v), 1) : 0; }, GET(get_word(o, word))}

// Stores the count through the slot, which checks the range and adds the frame offset, and then
// writes the register without waiting for the next programming.
int32_t Set_frame_count_now(O* o, int32_t v) {
  if (call_slot<int32_t>(o, kSet_frame_count, v) == 0) return 0;
  if (Write_frame_count_Tessmar(o) == 0) return 0;
  // Reached only after a successful write. If the write failed, a mark set by the slot remains and
  // the next programming tries again.
  o->Readout_update_mask &= ~kTessmarRoFrames;
  return 1;
}
// Shared by parameters 94, 220 and 512. The value is narrowed to a byte and marked even if
// unchanged, and Write_parameter_94_Tessmar later turns it into the register code.
int32_t Set_mode_select(O* o, int32_t v) {
  Block(o)->mode_select = static_cast<uint8_t>(v);
  Mark_readout(o, kTessmarRoMode);
  return 1;
}
int32_t Set_shutter_seconds(O* o, int32_t v) {
  // A negative value, or one equal to the current whole part, answers 2 and marks nothing. With 5
  // stored, setting 5 again is therefore answered with 2, not 1.
  if (v < 0 || v == Whole(o->shutter_compensation)) return kResultOutOfRange;
  o->shutter_compensation = v;
  Mark_hw(o, kTessmarHwShutter);
  return 1;
}
// The flag is one of the inputs of the trigger control word, so a change marks that register.
// Parameters 121 and 540 both lead to this word, and a value set through one is read back through
// the other.
int32_t Set_param121(O* o, int32_t v) { return Store_word_marked(o, kWReadoutFlagA, v, 0, kTessmarRoTrigger); }
int32_t Get_param121(O* o, int32_t* out) { return *out = get_word(o, kWReadoutFlagA), 1; }
int32_t Get_mode_select(O* o, int32_t* out) { return *out = Block(o)->mode_select, 1; }
int32_t Get_shutter_seconds(O* o, int32_t* out) { return *out = Whole(o->shutter_compensation), 1; }
int32_t Get_frame_count(O* o, int32_t* out) { return *out = o->slot248_word, 1; }
// Reports the opposite of the lock: 1 while the temperature is not locked, 0 once it is. Each read
// goes through the slot, so the answer is current and not a stored copy.
int32_t Get_not_locked(O* o, int32_t* out) {
  return *out = call_slot<int32_t>(o, kGet_temperature_locked) != 0 ? 0 : 1, 1;
}

// Each row holds a code, a setter and a getter, and nullptr stands for a direction the row does
// not offer. Rows 95, 96, 98, 106 and 122 pass the value to a slot and answer 1 whatever the slot
// says, while row 526 turns a refusal into 2. Setting 66 writes 7 or 3 at once, the same values
// the program hand-over leaves in that register. Several codes share one pair of functions, so a
// change there affects them together.
const Long_row kLongRows[] = {
    {41, &Set_frame_count_now, &Get_frame_count},
    {166, &Set_frame_count_now, &Get_frame_count},
    REGISTER_GEOMETRY_ROWS(GEOMETRY_ROW),
    {60, SET { return Store_marked(o, &o->param60, v, kTessmarHwClean, kTessmarRoReadout); },
     GET(o->param60)},
    {61, SET { return Store_marked(o, &o->param61, v, kTessmarHwClean, kTessmarRoReadout); },
     GET(o->param61)},
    {66, SET {
       if ((v != 0 && v != 1) || v == Block(o)->program_polarity) return 0;
       Block(o)->program_polarity = static_cast<int16_t>(v);
       Write_register(o, reg::kProgramControl, (v == 0 ? 4 : 0) + 3);
       return 1;
     }, GET(Block(o)->program_polarity)},
    {89, SET { return v == 0 || v == 1 ? (o->controller_version = v, 1) : 0; }, nullptr},
    {94, &Set_mode_select, &Get_mode_select},
    {220, &Set_mode_select, &Get_mode_select},
    {512, &Set_mode_select, &Get_mode_select},
    {95, SET { return call_slot<int32_t>(o, kSet_controller_speed, v), 1; }, GET(o->controller_speed)},
    {96, SET { return call_slot<int32_t>(o, kSet_controller_ad_converter, v), 1; }, GET(o->ad_converter)},
    {98, SET { return call_slot<int32_t>(o, kSet_parameter_98, v), 1; }, GET(o->param98)},
    {106, SET { return call_slot<int32_t>(o, 270, v), 1; }, GET(Block(o)->trigger_input_mode)},
    {122, SET { return call_slot<int32_t>(o, kSet_acqmode, v), 1; }, GET(o->acqmode)},
    {119, SET { return Store_word_marked(o, kWReadoutFlagB, v, 0, kTessmarRoTrigger); },
     GET(get_word(o, kWReadoutFlagB))},
    {121, &Set_param121, &Get_param121},
    {540, &Set_param121, &Get_param121},
    {126, SET { return Store_marked(o, &o->kinetics_window_size, v, 0, kTessmarRoReadout); },
     GET(o->kinetics_window_size)},
    {194, &Set_shutter_seconds, &Get_shutter_seconds},
    {519, &Set_shutter_seconds, &Get_shutter_seconds},
    {234, SET { return (void)v, call_slot<int32_t>(o, kRead_nvram_info, static_cast<int32_t*>(nullptr)), 1; },
     nullptr},
    {258, SET { return v == 0 ? (o->readout_scheme = 0, 1) : 1; }, GET(o->readout_scheme)},
    {269, SET { return Block(o)->head_option = static_cast<uint8_t>(v), 1; }, GET(Block(o)->head_option)},
    {272, SET { return Block(o)->option272 = static_cast<uint8_t>(v), 1; }, GET(Block(o)->option272)},
    {273, SET { return Block(o)->nvram_override = static_cast<uint8_t>(v), 1; },
     GET(Block(o)->nvram_override)},
    {280, SET { return (void)v, Read_register(o, reg::kParam280), 1; }, nullptr},
    {300, SET { return Store_byte_marked(o, &Block(o)->option300, v); }, GET(Block(o)->option300)},
    {330, SET { return Store_byte_marked(o, &Block(o)->option330, v); }, GET(Block(o)->option330)},
    {301, nullptr, &Get_not_locked},
    {334, nullptr, GET(Block(o)->port_mode)},
    {525, nullptr, GET(Whole(call_slot<double>(o, kRead_temperature) * 100.0))},
    {526, SET { return call_slot<int32_t>(o, kSet_temperature, v / 100.0) != 0 ? 1 : kResultOutOfRange; },
     GET(Whole(call_slot<double>(o, kGet_temperature_setpoint) * 100.0))},
    {536, SET { return Store_word_marked(o, kWTessmarParam536, v, kTessmarHwClean, 0); },
     GET(get_word(o, kWTessmarParam536))},
    {543, SET { return (void)o, (void)v, 1; }, GET(Block(o)->option543)},
};
#undef GEOMETRY_ROW
#undef SET
#undef GET

// ---- Double parameters --------------------------------------------------------------------
// Parameters 335-337: the further temperatures, tenths of a degree in a
// signed 16-bit register.
double Extra_temperature_value(O* o, uint32_t r) {
  // The cast to 16 bits restores the sign before scaling: 0xFF83 is read as -125 and gives -12.5
  // degrees.
  return static_cast<int16_t>(Read_register_Tessmar(o, r, 0xFFFF)) * 0.1;
}
#define DSET [](O * o, double v) -> int32_t
#define DGET [](O * o, double* out) -> int32_t
// The setter is the reverse of the reading: -12.5 becomes -125 and is written as 0xFF83. Nothing
// is kept in the object, so each get reads the register again, and a set answers 1 regardless of
// the write's result.
#define EXTRA_TEMPERATURE(n, r)                                                              \
  {n, DSET { return Write_register(o, static_cast<int32_t>(r), Whole(v * 10.0) & 0xFFFF), 1; }, \
   DGET { return *out = Extra_temperature_value(o, r), 1; }}
// Parameter 139 takes the setpoint in degrees, while 526 in the table above takes the same
// setpoint in hundredths; both end in the kSet_temperature slot. Rows without a setter are
// read-only here.
const Double_row kDoubleRows[] = {
    {62, nullptr, &Get_chip_time<0>},
    {63, nullptr, &Get_chip_time<1>},
    {64, nullptr, &Get_chip_time<2>},
    {65, nullptr, &Get_chip_time<3>},
    {139, DSET { return call_slot<int32_t>(o, kSet_temperature, v) != 0 ? 1 : kResultOutOfRange; },
     DGET { return *out = call_slot<double>(o, kGet_temperature_setpoint), 1; }},
    {179, nullptr, DGET { return *out = o->readout_time, 1; }},
    {266, nullptr, DGET { return *out = o->shutter_compensation, 1; }},
    EXTRA_TEMPERATURE(335, reg::kTemperatureB),
    EXTRA_TEMPERATURE(336, reg::kTemperatureC),
    EXTRA_TEMPERATURE(337, reg::kTemperatureD),
};
#undef EXTRA_TEMPERATURE
#undef DSET
#undef DGET

// ---- Descriptions -----------------------------------------------------------------------------
double Columns(O* o) { return o->sensor_columns; }
// The division is done in integers before the conversion to double, so the described maximum
// equals the limit in Set_parameter_98_Tessmar: 1030 columns with a divisor of 4 give 257, not
// 257.5.
double Quarter_columns(O* o) { return o->sensor_columns / Tessmar_x_divisor(o); }
double Mode_select(O* o) { return Block(o)->mode_select; }
double Setpoint(O* o) { return call_slot<double>(o, kGet_temperature_setpoint); }
// The flags of parameters 119, 121 and 540 enter the trigger word in this mode only, so they are
// described only then.
bool Acquisition_mode_3(O* o) { return o->acqmode == 3; }
bool On_1394(O* o) { return o->interface_type == kInterface1394; }
// Parameters 525 and 526: parameter 139's description in hundredths.
int32_t Hundredths(O* o, int32_t code, Parameter_info* info) {
  // Zeroed first, so that the fields hold defined values even if the call below fills in nothing.
  Parameter_info base{};
  // Limits, default and increment are taken from parameter 139 and scaled by 100, so they follow a
  // change there: -85 to 43 in steps of 0.5 becomes -8500 to 4300 in steps of 50. The current
  // value comes from the long table instead, which gives the measured temperature for 525 and the
  // setpoint for 526.
  call_slot<int32_t>(o, kIsAvail, int32_t{139}, &base);
  *info = Parameter_info{base.count,
                         kValueTypeLong,
                         base.minimum * 100.0,
                         base.maximum * 100.0,
                         base.default_value * 100.0,
                         static_cast<double>(Row_value(kLongRows, o, code)),
                         base.increment * 100.0,
                         code == 525 ? kAccessReadOnly : kAccessReadWrite};
  return 1;
}

// A row's description: count, value type, minimum, maximum, default,
// current value, increment, access; WHEN describes only while `cond` holds.
#define INFO [](O * o, Parameter_info * i) -> int32_t
// Wraps the values in a function, so they are evaluated at each request and show the object's
// present state, not its state when the table was built.
#define DESCRIBE(...) INFO { return Describe_info(i, __VA_ARGS__); }
// When the condition fails, the values are not evaluated at all and the row answers 0, as if it
// were absent.
#define WHEN(cond, ...) INFO { return (cond) ? Describe_info(i, __VA_ARGS__) : 0; }
// Default and current value are each read from the register, so one description costs two register
// reads.
#define EXTRA_TEMPERATURE(n, r) \
  {n, DESCRIBE(1, 4, -85, 43, Extra_temperature_value(o, r), Extra_temperature_value(o, r), 0.1, 2)}

// For rows that also appear in kItemRows, the count in the first column has to match the number of
// items there: 94 has count 3 and the items 1, 2 and 3. Some descriptions talk to the hardware.
// The one for 168 runs the whole head probe, which briefly replaces the head command, so asking
// for it is not a passive read. The step of 1e-7 for parameter 127 is one count of the exposure
// register in unit 3.
const Info_row kInfoRows[] = {
    {41, DESCRIBE(1, 7, 0, 65535, 0, o->slot248_word, 1, 2)},
    {166, DESCRIBE(1, 7, 0, 65535, 0, o->slot248_word, 1, 2)},
    {60, DESCRIBE(1, 1, 1, Columns(o), 2, o->param60, 1, 2)},
    {61, DESCRIBE(1, 1, 1, Columns(o), o->sensor_type == 132 ? 500 : 50, o->param61, 1, 2)},
    {66, DESCRIBE(2, 9, 0, 2, 0, Block(o)->program_polarity, 1, 2)},
    {85, DESCRIBE(1, 9, 0, 1, 1, o->sensorMode, 1, 2)},
    {86, DESCRIBE(1, 9, 0, 0, 6, o->shutter_type, 1, 1)},
    {89, DESCRIBE(1, 1, 1, 1, 1, o->controller_version, 1, 2)},
    {93, DESCRIBE(1, 9, 0, 1, o->adc_resolution, o->adc_resolution, 1, 1)},
    {94, DESCRIBE(3, 9, 0, 3, 1, Mode_select(o), 0, 2)},
    {220, DESCRIBE(3, 9, 0, 3, 1, Mode_select(o), 0, 2)},
    {95, DESCRIBE(2, 9, 0, 2, o->controller_speed, o->controller_speed, 1, 2)},
    {96, DESCRIBE(2, 9, 0, 2, 8, o->ad_converter, 1, 2)},
    {97, DESCRIBE(1, 6, 0, 65535, 1, o->cleanscans, 1, 2)},
    {98, DESCRIBE(1, 1, 1, Quarter_columns(o), Quarter_columns(o), o->param98, 1, 2)},
    {99, DESCRIBE(2, 9, 0, 2, 23, o->interface_type, 1, 2)},
    {104, &Describe_command_row},
    {105, &Describe_command_row},
    {267, &Describe_command_row},
    {106, DESCRIBE(2, 9, 0, 2, 3, Block(o)->trigger_input_mode, 1, 2)},
    {107, DESCRIBE(3, 9, 0, 3, 1, o->timing_mode, 1, 2)},
    {119, WHEN(Acquisition_mode_3(o), 1, 11, 0, 0, 0, get_word(o, kWReadoutFlagB), 0, 2)},
    {121, WHEN(Acquisition_mode_3(o), 1, 11, 0, 0, 0, get_word(o, kWReadoutFlagA), 0, 2)},
    {540, WHEN(Acquisition_mode_3(o), 1, 11, 0, 0, 0, get_word(o, kWReadoutFlagA), 0, 2)},
    {122, DESCRIBE(2, 9, 0, 2, 1, o->acqmode, 1, 2)},
    {126, DESCRIBE(1, 1, 0, Columns(o), 1, o->kinetics_window_size, 1, 2)},
    {127, DESCRIBE(1, 4, 0, 8355.84, 0, Exposure_seconds_Register(o), 1e-7, 2)},
    {129, DESCRIBE(3, 9, 0, 0, 16, o->sensor_type, 0, 2)},
    {139, DESCRIBE(1, 4, Block(o)->lower_limit, Block(o)->upper_limit, Block(o)->default_setpoint, Setpoint(o), 0.5,
                   2)},
    {155, DESCRIBE(5, 9, 0, 0, 3, o->expoTUnit, 0, 2)},
    {168, DESCRIBE(1, 11, 0, 0, 0, Probe_head_Tessmar(o), 0, 1)},
    {179, WHEN(On_1394(o), 1, 4, 0, 1e20, o->readout_time, o->readout_time, 0.001, 1)},
    {194, DESCRIBE(1, 6, 0, 21000, 0, o->shutter_compensation, 1, 2)},
    {519, DESCRIBE(1, 6, 0, 21000, 0, o->shutter_compensation, 1, 2)},
    {258, DESCRIBE(1, 9, 0, 1, 0, o->readout_scheme, 1, 2)},
    {269, DESCRIBE(1, 1, 3, 3, 3, Block(o)->head_option, 1, 1)},
    {277, DESCRIBE(3, 9, 0, 3, 0, o->datacollect_mode, 1, 2)},
    {283, DESCRIBE(1, 9, 0, 1, 11, 1.0, 1, 1)},
    {300, DESCRIBE(2, 9, 0, 0, 2, Block(o)->option300, 0, 2)},
    {301, DESCRIBE(1, 11, 0, 0, 0, Row_value(kLongRows, o, 301), 0, 1)},
    {330, DESCRIBE(1, 11, 0, 0, 0, Block(o)->option330, 0, 2)},
    {333, DESCRIBE(1, 4, -85, 43, -40, Setpoint(o), 0.5, 1)},
    {334, DESCRIBE(3, 9, 0, 3, 0, Block(o)->port_mode, 1, 1)},
    EXTRA_TEMPERATURE(335, reg::kTemperatureB),
    EXTRA_TEMPERATURE(336, reg::kTemperatureC),
    EXTRA_TEMPERATURE(337, reg::kTemperatureD),
    {512, DESCRIBE(1, 1, 1, 3, 1, Mode_select(o), 1, 2)},
    {525, INFO { return Hundredths(o, 525, i); }},
    {526, INFO { return Hundredths(o, 526, i); }},
    {536, DESCRIBE(1, 2, 1, Columns(o), 5, get_word(o, kWTessmarParam536), 1, 2)},
    {543, DESCRIBE(1, 9, 0, 0, 2, Block(o)->option543, 0, 2)},
};
#undef EXTRA_TEMPERATURE
#undef WHEN
#undef DESCRIBE
#undef INFO

// ---- Enumeration items (past a list: not handled here) -----------------------------------------
constexpr Past_end kPastEnd = Past_end::not_here;
// The position in a list is the index a caller asks for, so the order matters. Parameters 95 and
// 96 are listed in parallel: index 0 gives speed 10 and converter 9, index 1 gives 11 and 8, which
// are the pairs Select_speed sets. For 334 the order is 0, 2, 1, so index 1 yields the value 2.
const Item_row kItemRows[] = {
    {66, {0, 1}},      {85, {1}},         {86, {6}},       {94, {1, 2, 3}},  {220, {1, 2, 3}},
    {95, {10, 11}},    {96, {9, 8}},      {99, {23, 15}},  {106, {2, 3}},    {107, {1, 2, 3}},
    {122, {1, 3}},     {129, {16, 132, 134}}, {258, {0}},  {277, {0, 1, 2}}, {283, {11}},
    {300, {2, 1}},     {334, {0, 2, 1}},  {543, {2}},
    // The one resolution the object holds.
    {93, {}, [](O* o, int32_t index, int32_t* value) -> int32_t {
       // This list is empty because its single value comes from the object at the time of the
       // call. Any index but 0 answers 0 and leaves *value untouched.
       return index == 0 ? (*value = o->adc_resolution, 1) : 0;
     }},
};

}  // namespace

// Installed in the long parameter slot. The answer may be 0, 1 or 2, so a caller that tests for
// nonzero alone would take a refused value for a stored one.
int32_t Set_long_parameter_Tessmar(O* o, int32_t code, int32_t value) { return Set_by_rows(kLongRows, o, code, value); }
int32_t Get_long_parameter_Tessmar(O* o, int32_t code, int32_t* value) {
  return Get_by_rows(kLongRows, o, code, value);
}
// The double codes have a table of their own: 139 is found here, while its counterpart 526 in
// hundredths is found only in the long table.
int32_t Set_double_parameter_Tessmar(O* o, int32_t code, double value) {
  return Set_by_rows(kDoubleRows, o, code, value);
}
int32_t Get_double_parameter_Tessmar(O* o, int32_t code, double* value) {
  return Get_by_rows(kDoubleRows, o, code, value);
}
// Setters such as Set_temperature_Tessmar obtain their limits from parameter descriptions, so a
// changed limit in a row can change which values are accepted, not just what is displayed.
int32_t Get_parameter_info_Tessmar(O* o, int32_t code, Parameter_info* info) {
  return Describe_by_rows(kInfoRows, o, code, info);
}
// kPastEnd makes an index beyond the list count as not handled here instead of as an error of this
// table.
int32_t Get_enum_item_Tessmar(O* o, int32_t code, int32_t index, int32_t* value) {
  return Item_by_rows(kItemRows, o, code, index, value, kPastEnd);
}

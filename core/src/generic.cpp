// The generic base: the routines of the method slots that every controller
// starts from, the install routine that stores them and the data defaults.
// A family constructor runs Install_methods_Generic on its zeroed object and
// then overwrites the slots it implements.
#include "core/generic.h"

#include <cstring>

#include "core/errors.h"
#include "core/lifecycle.h"
#include "core/regions.h"
#include "generic_internal.h"

namespace {

using O = Controller_object;

// ---- Routines that only answer a constant ----------------------------------------
// One routine per slot (templated on the slot number) so that only the slots
// that are meant to share a routine share one.
template <int N>
int32_t Answer_0_Generic(O*) {
  return 0;
}
// The slots using this routine report success without doing anything, so a caller cannot tell from
// the 1 that hardware was touched. A family that has real work for such a slot must overwrite it.
template <int N>
int32_t Answer_1_Generic(O*) {
  return 1;
}
template <int N>
int32_t Answer_16_Generic(O*) {
  return 16;
}
template <int N>
double Answer_0_0_Generic(O*) {
  return 0.0;
}
template <int N>
double Answer_1_0_Generic(O*) {
  return 1.0;
}
// "Returns the value": hands its argument back.
template <int N>
int32_t Echo_Generic(O*, int32_t value) {
  return value;
}

// ---- One-word accessors --------------------------------------------------------------
template <int32_t O::*Field>
int32_t Store_word_Generic(O* o, int32_t value) {
  // The field is a template argument, so each instantiation is an ordinary function of object and
  // value that fits the slot table. The value is stored without a range check, and the answer is 1
  // for any input.
  o->*Field = value;
  return 1;
}
template <int32_t O::*Field>
int32_t Load_word_Generic(O* o) {
  return o->*Field;
}
// Separate from the word version because the value travels as a double. The caller of the slot has
// to pass a double too, since the table keeps no argument types.
template <double O::*Field>
int32_t Store_double_Generic(O* o, double value) {
  o->*Field = value;
  return 1;
}
template <double O::*Field>
double Load_double_Generic(O* o) {
  return o->*Field;
}
// Slots 328/327 .. 336/335: the chip words of parameters 53, 54, 55, 56
// and 59, which the sensor type fills.
constexpr int kChipWords[5] = {kWColPreDummy, kWColPostDummy, kWRowPreDummy, kWRowPostDummy, kWParam59};
template <int I>
int32_t Store_chip_word_Generic(O* o, int32_t value) {
  set_word(o, kChipWords[I], value);
  return 1;
}
template <int I>
int32_t Load_chip_word_Generic(O* o) {
  return get_word(o, kChipWords[I]);
}
// The slot numbers are not paired load by store here. Slots 76 and 77 load entries 0 and 1 and
// slots 78 and 79 store them; slots 80 and 81 load entries 2 and 3 and slots 82 and 83 store them.
template <int I>
int32_t Store_timing_double_Generic(O* o, double value) {
  o->timing_doubles[I] = value;
  return 1;
}
template <int I>
double Load_timing_double_Generic(O* o) {
  return o->timing_doubles[I];
}
// Slots 371/372 .. 377/378: the four chip time values (parameters 62 to 65).
template <int I>
int32_t Store_chip_time_Generic(O* o, double value) {
  o->chip_times[I] = value;
  return 1;
}
// Entry 0 is read by slot 372, entry 1 by 374, entry 2 by 376 and entry 3 by 378. The sums of
// slots 379 and 380 read the same array directly, so they do not see a family's replacement of
// these loaders.
template <int I>
double Load_chip_time_Generic(O* o) {
  return o->chip_times[I];
}
// "Clears a word".
template <int32_t O::*Field>
int32_t Clear_word_Generic(O* o) {
  o->*Field = 0;
  return 1;
}

// ---- Flag bit and byte values ----------------------------------------------------------
int32_t Set_flag_bit0_Generic(O* o, int32_t on) {
  // Any nonzero argument sets bit 0, and the other bits stay as they are. With flag_bits 6, an
  // argument of 5 gives 7, and an argument of 0 then gives 6 again.
  o->flag_bits = on ? (o->flag_bits | 1) : (o->flag_bits & ~1);
  return 1;
}
int32_t Get_flag_bit0_Generic(O* o) { return o->flag_bits & 1; }

// Slots 57 and 59: a byte 1..16; a change marks the hardware update 0x10.
template <int Byte>
int32_t Set_byte_1_16_Generic(O* o, int32_t value) {
  // The range is checked before the value is narrowed to a byte. Without this, 257 would be cut to
  // 1 and accepted.
  if (value < 1 || value > 16) return 0;
  // Only a real change marks the update, so writing the same value again causes no further
  // hardware work. The mask is combined with OR to keep other updates that are still pending.
  if (get_byte(o, Byte) != static_cast<uint8_t>(value)) {
    set_byte(o, Byte, static_cast<uint8_t>(value));
    o->Hw_update_mask |= 0x10;
  }
  return 1;
}
template <int Byte>
int32_t Get_byte_Generic(O* o) {
  return get_byte(o, Byte);
}

int32_t Set_kinetics_window_size_Generic(O* o, int32_t value) {
  o->kinetics_window_size = value;
  return 1;
}
int32_t Get_kinetics_window_size_Generic(O* o) { return o->kinetics_window_size; }

// Slot 93: a double that is not negative.
int32_t Set_nonnegative_double_Generic(O* o, double value) {
  // The test is written as a negated comparison so that NaN is refused as well; a test for value <
  // 0.0 would let NaN through. A refused value leaves the stored one unchanged.
  if (!(value >= 0.0)) return 0;
  o->slot93_value = value;
  return 1;
}

// Slots 97 and 99: a count; values below 1 store 1 and answer false.
int32_t Set_count_param60_Generic(O* o, int32_t value) {
  // A refused count still changes the object: 0 stores 1 and answers 0, while 5 stores 5 and
  // answers 1. A caller that sees 0 must not assume that the old count is still there.
  o->param60 = value < 1 ? 1 : value;
  return value >= 1;
}
int32_t Set_count_param61_Generic(O* o, int32_t value) {
  o->param61 = value < 1 ? 1 : value;
  return value >= 1;
}

// The generic base cannot change the exposure during a run, so the call records error 138 and
// answers 0, ignoring the value. A family that supports it has to overwrite slot 104.
int32_t Set_Exposure_Online_Generic(O* o, double) {
  Report_routine_error(o, kCategoryGenericCalled, 138);
  return 0;
}

// Slot 105: the exposure step in milliseconds from parameter 127.
double Get_exposure_step_Generic(O* o, int32_t which) {
  Parameter_info info;
  // The question goes through the object's own slot, so a family's description of the exposure
  // time decides the step. The increment is scaled by 1000: an increment of 0.002 gives a step of
  // 2.0.
  if (slot_installed(o, kIsAvail) &&
      call_slot<int32_t>(o, kIsAvail, kParamExposureTime, &info) != 0)
    return info.increment * 1000.0;
  // Without a description of the exposure time the selector alone decides: 1 gives 0.0 and any
  // other value gives 5.0. The selector has no effect when the description is available.
  return which != 1 ? 5.0 : 0.0;
}

// Bits are numbered from 1, so n = 3 tests the value 4. With option_bits 5 the answers for n = 1,
// 2 and 3 are 1, 0 and 1, and numbers outside 1 to 6 answer 0 without raising an error.
int32_t Test_option_bit_Generic(O* o, int32_t n) {
  if (n < 1 || n > 6) return 0;
  return (static_cast<uint32_t>(o->option_bits) >> (n - 1)) & 1u;
}

// Only negative channels are refused; there is no upper limit here. On refusal the error number is
// recorded and reported first, the status word is then replaced as a whole, and the channel set
// before stays in force.
int32_t Set_dma_channel1_Generic(O* o, int32_t channel) {
  if (channel < 0) {
    Report_routine_error(o, kCategoryOutOfRange, 106);
    o->status = kObjStatusInvalidValue;
    return 0;
  }
  o->dma_channel1 = channel;
  return 1;
}
int32_t Get_dma_channel1_Generic(O* o) { return o->dma_channel1; }
// Follows the same rules as the first channel but reports its own number, 107, so the host can
// tell which channel was refused. The two channels are not compared, so both may hold the same
// value.
int32_t Set_dma_channel2_Generic(O* o, int32_t channel) {
  if (channel < 0) {
    Report_routine_error(o, kCategoryOutOfRange, 107);
    o->status = kObjStatusInvalidValue;
    return 0;
  }
  o->dma_channel2 = channel;
  return 1;
}
int32_t Get_dma_channel2_Generic(O* o) { return o->dma_channel2; }

int32_t Get_port_param80_Generic(O* o) { return o->port_param80; }
int32_t Get_slot124_word_Generic(O* o) { return o->slot124_word; }

int32_t Set_device_name_Generic(O* o, const char*) {
  Report_routine_error(o, kCategoryGenericCalled, 111);
  return 0;
}
// The caller's buffer is left untouched, so its content must not be used as a name after the
// answer 0.
int32_t Get_device_name_Generic(O* o, char*) {
  Report_routine_error(o, kCategoryGenericCalled, 112);
  return 0;
}

int32_t Get_sensor_type_Generic(O* o) { return o->sensor_type; }
// Rows and columns as the host sees them: exchanged while the axes are swapped.
int32_t Get_oriented_rows_Generic(O* o) { return (o->orientation & 4) ? o->sensor_columns : o->sensor_rows; }
// Bit value 4 of the orientation marks the swapped axes. A sensor of 100 rows and 1340 columns
// answers 1340 rows and 100 columns while it is set. Slots 323 to 326 work on the stored sizes and
// ignore the orientation.
int32_t Get_oriented_columns_Generic(O* o) { return (o->orientation & 4) ? o->sensor_rows : o->sensor_columns; }

// Numbers start at 1. A refused number sets only the status word and reports no message, so
// creating a controller while the manager's number is still 0 does not raise an error at the host.
int32_t Set_controller_number_Generic(O* o, int32_t number) {
  if (number <= 0) {
    o->status = kObjStatusInvalidValue;
    return 0;
  }
  o->controller_number = number;
  return 1;
}
int32_t Get_controller_number_Generic(O* o) { return o->controller_number; }
// Slot 139: the controller type code as a byte.
int32_t Get_controller_type_Generic(O* o) { return o->controller_type & 0xFF; }

// Speed s is allowed when bit s - 1 of speed_mask is set, so a mask of 5 allows speeds 1 and 3.
// The range test comes first because it keeps the shift between 0 and 7. The default mask is 0, so
// every speed is refused until the mask has been filled.
int32_t Set_controller_speed_Generic(O* o, int32_t speed) {
  if (speed < 1 || speed > 8 || !(static_cast<uint32_t>(o->speed_mask) & (1u << (speed - 1)))) {
    Report_routine_error(o, kCategoryOutOfRange, 115);
    o->status = kObjStatusInvalidValue;
    return 0;
  }
  o->controller_speed = speed;
  return 1;
}
int32_t Get_controller_speed_Generic(O* o) { return o->controller_speed; }
int32_t Get_controller_speeds_Generic(O* o) { return o->speed_mask; }

// ADC 1..5 or 7; the resolution code goes with it (7 is a 16-bit converter).
int32_t Set_controller_ad_converter_Generic(O* o, int32_t adc) {
  // Indexed by the converter number. Entries 0 and 6 only fill gaps, because the check below
  // refuses both numbers.
  static const int32_t kResolution[8] = {0, 1, 2, 3, 4, 5, 0, 5};
  if (adc < 1 || adc > 7 || adc == 6) {
    Report_routine_error(o, kCategoryOutOfRange, 116);
    o->status = kObjStatusInvalidValue;
    return 0;
  }
  o->ad_converter = adc;
  // Choosing a converter overwrites a resolution that was set on its own through slot 147. A
  // caller that wants a different resolution has to set it after the converter: converter 7 gives
  // code 5, and a later call of slot 147 with 3 leaves converter 7 with code 3.
  o->adc_resolution = kResolution[adc];
  return 1;
}
int32_t Get_controller_ad_converter_Generic(O* o) { return o->ad_converter; }
// Changes the resolution code alone and leaves the converter as it was, so the two can be combined
// in ways that the converter table does not hold.
int32_t Set_controller_adc_resolution_Generic(O* o, int32_t resolution) {
  if (resolution < 1 || resolution > 5) {
    Report_routine_error(o, kCategoryOutOfRange, 117);
    o->status = kObjStatusInvalidValue;
    return 0;
  }
  o->adc_resolution = resolution;
  return 1;
}
int32_t Get_controller_adc_resolution_Generic(O* o) { return o->adc_resolution; }

// Uses the same numbering as the speed setter, so an answer of 1 means that
// Set_controller_speed_Generic would accept n. It does not tell whether n is the current speed.
int32_t Test_speed_bit_Generic(O* o, int32_t n) {
  if (n < 1 || n > 8) return 0;
  return (static_cast<uint32_t>(o->speed_mask) >> (n - 1)) & 1u;
}

// A value other than 1 or 2 sets the status word without a message to the host, unlike the speed
// and converter setters. The stored word keeps its previous value.
int32_t Set_one_or_two_Generic(O* o, int32_t value) {
  if (value != 1 && value != 2) {
    o->status = kObjStatusInvalidValue;
    return 0;
  }
  o->slot150_word = value;
  return 1;
}

// Only the number is stored; the timing mode is not applied again here. Type 6 matters later,
// because it makes a change of the shutter compensation run the timing mode slot.
int32_t Set_shutter_type_Generic(O* o, int32_t type) {
  if (type < 1 || type > 6) {
    Report_routine_error(o, kCategoryOutOfRange, 114);
    o->status = kObjStatusInvalidValue;
    return 0;
  }
  o->shutter_type = type;
  return 1;
}
int32_t Get_shutter_type_Generic(O* o) { return o->shutter_type; }

// Slot 154: the shutter compensation; with shutter type 6 the timing mode is
// applied again so that the new compensation is programmed with it.
int32_t Set_shutter_compensation_Generic(O* o, double value) {
  // Stored before the timing mode is applied, because the slot is handed only the mode and has to
  // find the new compensation in the object. The slot's own answer is dropped, so this routine
  // answers 1 even if the timing mode was refused.
  o->shutter_compensation = value;
  if (o->shutter_type == 6 && slot_installed(o, kSet_timing_mode))
    call_slot<int32_t>(o, kSet_timing_mode, o->timing_mode);
  return 1;
}
double Get_shutter_compensation_Generic(O* o) { return o->shutter_compensation; }

// Slot 187: bytes per pixel 1, 2, 4 as the modes 5, 6, 7.
int32_t Map_pixel_mode_Generic(O* o) {
  // A size with no mode of its own, such as 3, answers 0. The default of 2 bytes per pixel gives
  // mode 6.
  switch (o->bytes_per_pixel) {
    case 1: return 5;
    case 2: return 6;
    case 4: return 7;
    default: return 0;
  }
}

// The selection can be set only while gain_option is not 0. The generic slot 198 does nothing but
// clear that option, so on the bare generic base the setter answers 0 until other code turns the
// option on.
int32_t Set_gain_selection_Generic(O* o, int32_t value) {
  if (o->gain_option == 0) return 0;
  o->gain_selection = value;
  return 1;
}
// While the option is off the answer is 0, but the stored selection is not erased and shows again
// when the option is turned on.
int32_t Get_gain_selection_Generic(O* o) { return o->gain_option != 0 ? o->gain_selection : 0; }

// Slot 204: asks the controller for its status (slot 144) and keeps it.
int32_t Keep_controller_status_Generic(O* o) {
  // The status is asked for again at each call, and a missing slot counts as status 0. Slot 205
  // hands back the kept word without asking the controller, so it is only as fresh as the last
  // call of slot 204.
  o->kept_status = slot_installed(o, kGet_controller_status) ? call_slot<int32_t>(o, kGet_controller_status) : 0;
  return o->kept_status;
}

// Clears the bits that are set in the argument and answers what remains: status 6 with bits 2
// leaves 4. An argument of 0 changes nothing and so simply reads the status.
int32_t Clear_status_bits_Generic(O* o, int32_t bits) {
  o->status &= ~bits;
  return o->status;
}

// Slot 213: the text of a message number, cut to the caller's buffer.
int32_t Get_message_text_Generic(O*, int32_t number, char* buffer, int32_t size) {
  // The size has to be positive before the cast to size_t below, since a negative one would become
  // a huge buffer size. A number without a text still answers 1 and leaves an empty string in the
  // buffer.
  if (buffer == nullptr || size <= 0) return 0;
  Load_message_text(number, buffer, static_cast<size_t>(size));
  return 1;
}

// The value 1 lies inside the range but is refused like any other number. A refusal answers 0,
// keeps the old word and touches neither the status nor the error number.
int32_t Set_0_2_3_Generic(O* o, int32_t value) {
  if (value != 0 && value != 2 && value != 3) return 0;
  o->slot272_word = value;
  return 1;
}

// Both copies of the height are written together so that readers of either field see the same
// value. Code that sets only one of them would break that.
int32_t Set_image_height_Generic(O* o, int32_t rows) {
  o->image_height = rows;
  o->image_height2 = rows;
  return 1;
}
int32_t Set_image_width_Generic(O* o, int32_t columns) {
  o->image_width = columns;
  o->image_width2 = columns;
  return 1;
}

// Slot 319: nothing to download on the generic base; its fourth argument.
int32_t Download_scan_program_Generic(O*, int32_t, int32_t, int32_t fourth) { return fourth; }

// Stores the size as the sensor has it, without a range check and without regard to the
// orientation. Slots 133 and 134 do the exchange when they read it, so a caller must not swap the
// values beforehand.
int32_t Set_sensor_rows_Generic(O* o, int32_t rows) {
  o->sensor_rows = rows;
  return 1;
}
int32_t Get_sensor_rows_Generic(O* o) { return o->sensor_rows; }
int32_t Set_sensor_columns_Generic(O* o, int32_t columns) {
  o->sensor_columns = columns;
  return 1;
}
int32_t Get_sensor_columns_Generic(O* o) { return o->sensor_columns; }

int32_t Set_flag369_Generic(O* o) {
  o->slot369_flag = 1;
  return 1;
}
// Adds the values stored by slots 371 and 375, which are entries 0 and 2 of the array; slot 380
// does the same with entries 1 and 3.
double Sum_371_375_Generic(O* o) { return o->chip_times[0] + o->chip_times[2]; }
double Sum_373_377_Generic(O* o) { return o->chip_times[1] + o->chip_times[3]; }

// Readout-pattern state. The pattern maps are rebuilt from the regions
// (slot 166) whenever the regions changed since the last build; the two
// result words hold the pattern's column and row counts (slots 179, 180).
int32_t Prepare_frame_Generic(O* o) {
  int32_t result = 1;
  // Only the rebuild depends on the built flag. Its answer becomes the result of this routine;
  // when the pattern is already built, or no routine is installed in slot 166, the result stays 1.
  if (get_word(o, kWPatternBuilt) == 0 && slot_installed(o, 166)) result = call_slot<int32_t>(o, 166);
  // The counts are fetched after the rebuild because they describe the new pattern. They are
  // fetched even when the rebuild answered 0, and a missing slot leaves the older count in place.
  if (slot_installed(o, 179)) o->pattern_result1 = call_slot<int32_t>(o, 179);
  if (slot_installed(o, 180)) o->pattern_result2 = call_slot<int32_t>(o, 180);
  return result;
}
int32_t Pattern_result1_Generic(O* o) {
  // The count is built on demand, so a query can trigger a full rebuild of the maps. The generic
  // routine is called directly, not through slot 165, so a family that replaces slot 165 does not
  // change what happens here.
  if (get_word(o, kWPatternBuilt) == 0) Prepare_frame_Generic(o);
  return o->pattern_result1;
}
int32_t Pattern_result2_Generic(O* o) {
  if (get_word(o, kWPatternBuilt) == 0) Prepare_frame_Generic(o);
  return o->pattern_result2;
}
// Slot 402: controller information by selector.
int32_t Controller_info_Generic(O* o, int32_t selector) {
  // Selector 0 gives the whole type code, while slot 139 cuts it to its low byte. An unknown
  // selector answers 0, which a caller cannot tell from a field that holds 0.
  switch (selector) {
    case 0: return o->controller_type;
    case 1: return o->controller_number;
    case 2: return o->interface_type;
    case 3: return o->device_address;
    case 4: return o->sensor_type;
    case 5: return o->controller_version;
    default: return 0;
  }
}
// Slot 403: readout-pattern query by selector: 0 and 1 the two results,
// 2 whether the pattern is built.
int32_t Pattern_query_Generic(O* o, int32_t selector) {
  // Selectors 0 and 1 may rebuild the pattern before they answer, whereas 2 only reads the flag.
  // To learn whether a rebuild is due, ask 2 before the other two.
  switch (selector) {
    case 0: return Pattern_result1_Generic(o);
    case 1: return Pattern_result2_Generic(o);
    case 2: return get_word(o, kWPatternBuilt);
    default: return 0;
  }
}
// Slot 404: clears an entry of the readout-pattern maps (selector 0 the
// first map, 1 the second, any other both) back to -1.
int32_t Clear_pattern_entry_Generic(O* o, int32_t selector) {
  // The two tests overlap on purpose: selector 0 passes only the first, 1 passes only the second,
  // and 2 passes both.
  if (selector != 1)
    for (int32_t& e : o->pattern_map1) e = -1;
  if (selector != 0)
    for (int32_t& e : o->pattern_map2) e = -1;
  // The counts and the built flag are reset whichever map was cleared, because the counts no
  // longer match the maps. The next query of a count then goes through Prepare_frame_Generic and
  // rebuilds.
  o->pattern_result1 = 0;
  o->pattern_result2 = 0;
  set_word(o, kWPatternBuilt, 0);
  return 1;
}

int32_t Get_controller_version_Generic(O* o) { return o->controller_version; }
int32_t Set_controller_version_Generic(O* o, int32_t v) {
  o->controller_version = v;
  return 1;
}

int32_t Set_readout_preset_Generic(O* o, int32_t v) {
  o->readout_preset = v;
  return 1;
}
int32_t Get_readout_preset_Generic(O* o) { return o->readout_preset; }

// ---- The table ---------------------------------------------------------------------------
template <typename Fn>
Controller_method M(Fn* fn) {
  // The cast drops the routine's real type so that all of them fit one table. Nothing checks a
  // call against the routine afterwards, so the return type and arguments given to call_slot must
  // match the routine in that slot exactly, including double against int32_t.
  return reinterpret_cast<Controller_method>(fn);
}

// Pairs a slot number with its routine. The number is used directly as an index into the object's
// slot array, so the order of the rows does not matter, but two rows with one number would leave
// the later one installed.
struct Slot_entry {
  int slot;
  Controller_method routine;
};

// The generic routines stored by the install routine, by slot.
const Slot_entry kGenericRoutines[] = {
    // Parameters and their descriptions.
    {6, M(&Set_double_parameter_Generic)},
    {7, M(&Set_long_parameter_Generic)},
    {8, M(&SetDoubleParam_Generic)},
    {9, M(&SetLongParam_Generic)},
    {10, M(&Get_double_parameter_Generic)},
    {11, M(&Get_long_parameter_Generic)},
    {12, M(&GetDoubleParam_Generic)},
    {13, M(&GetLongParam_Generic)},
    {14, M(&Answer_0_Generic<14>)},
    {15, M(&Answer_0_Generic<15>)},
    {16, M(&Get_string_param_Generic)},
    {17, M(&Answer_1_Generic<17>)},
    {18, M(&Set_param_by_info_Generic)},
    {19, M(&Get_param_info_field_Generic)},
    {20, M(&Get_parameter_info_Generic)},
    {21, M(&IsAvail_Generic)},
    {22, M(&Get_enum_item_Generic)},
    {23, M(&GetEnumParam_Generic)},
    // Flags, timing counts and values.
    {51, M(&Set_flag_bit0_Generic)},
    {52, M(&Get_flag_bit0_Generic)},
    {53, M(&Set_ContSetup_sensorMode_Generic)},
    {54, M(&Get_ContSetup_sensorMode_Generic)},
    {55, M(&Set_kinetics_window_size_Generic)},
    {56, M(&Get_kinetics_window_size_Generic)},
    {57, M(&Set_byte_1_16_Generic<kBSlot57Byte>)},
    {58, M(&Get_byte_Generic<kBSlot57Byte>)},
    {59, M(&Set_byte_1_16_Generic<kBSlot59Byte>)},
    {60, M(&Get_byte_Generic<kBSlot59Byte>)},
    {61, M(&Answer_1_Generic<61>)},
    {62, M(&Answer_0_0_Generic<62>)},
    {65, M(&Load_word_Generic<&O::timing_count_b>)},
    {66, M(&Store_word_Generic<&O::timing_count_b>)},
    {67, M(&Load_word_Generic<&O::timing_count_d>)},
    {68, M(&Store_word_Generic<&O::timing_count_d>)},
    {69, M(&Answer_0_0_Generic<69>)},
    {70, M(&Load_double_Generic<&O::slot71_value>)},
    {71, M(&Store_double_Generic<&O::slot71_value>)},
    {72, M(&Load_double_Generic<&O::slot73_value>)},
    {73, M(&Store_double_Generic<&O::slot73_value>)},
    {74, M(&Store_word_Generic<&O::slot74_word>)},
    {75, M(&Load_word_Generic<&O::slot74_word>)},
    {76, M(&Load_timing_double_Generic<0>)},
    {77, M(&Load_timing_double_Generic<1>)},
    {78, M(&Store_timing_double_Generic<0>)},
    {79, M(&Store_timing_double_Generic<1>)},
    {80, M(&Load_timing_double_Generic<2>)},
    {81, M(&Load_timing_double_Generic<3>)},
    {82, M(&Store_timing_double_Generic<2>)},
    {83, M(&Store_timing_double_Generic<3>)},
    {84, M(&Store_word_Generic<&O::timing_count_e>)},
    {85, M(&Load_word_Generic<&O::timing_count_e>)},
    {86, M(&Store_word_Generic<&O::timing_count_f>)},
    {87, M(&Load_word_Generic<&O::timing_count_f>)},
    {88, M(&Store_word_Generic<&O::timing_word_e>)},
    {89, M(&Load_word_Generic<&O::timing_word_e>)},
    {90, M(&Store_word_Generic<&O::timing_word_f>)},
    {91, M(&Load_word_Generic<&O::timing_word_f>)},
    {92, M(&Load_double_Generic<&O::slot93_value>)},
    {93, M(&Set_nonnegative_double_Generic)},
    {94, M(&Store_word_Generic<&O::doubled_y>)},
    {95, M(&Load_word_Generic<&O::doubled_y>)},
    {96, M(&Load_word_Generic<&O::param60>)},
    {97, M(&Set_count_param60_Generic)},
    {98, M(&Load_word_Generic<&O::param61>)},
    {99, M(&Set_count_param61_Generic)},
    // Exposure and options.
    {104, M(&Set_Exposure_Online_Generic)},
    {105, M(&Get_exposure_step_Generic)},
    {109, M(&Answer_1_Generic<109>)},
    {110, M(&Answer_1_Generic<110>)},
    {113, M(&Test_option_bit_Generic)},
    {115, M(&Store_word_Generic<&O::slot115_word>)},
    {116, M(&Load_word_Generic<&O::slot115_word>)},
    // DMA channels and port values.
    {117, M(&Set_dma_channel1_Generic)},
    {118, M(&Get_dma_channel1_Generic)},
    {119, M(&Set_dma_channel2_Generic)},
    {120, M(&Get_dma_channel2_Generic)},
    {121, M(&Set_port_param80_Generic)},
    {122, M(&Get_port_param80_Generic)},
    {123, M(&Answer_1_Generic<123>)},
    {124, M(&Get_slot124_word_Generic)},
    {128, M(&Set_device_name_Generic)},
    {129, M(&Get_device_name_Generic)},
    // Sensor and controller identity.
    {131, M(&Set_sensor_type_Generic)},
    {132, M(&Get_sensor_type_Generic)},
    {133, M(&Get_oriented_rows_Generic)},
    {134, M(&Get_oriented_columns_Generic)},
    {137, M(&Set_controller_number_Generic)},
    {138, M(&Get_controller_number_Generic)},
    {139, M(&Get_controller_type_Generic)},
    {140, M(&Answer_0_Generic<140>)},
    {141, M(&Set_controller_speed_Generic)},
    {142, M(&Get_controller_speed_Generic)},
    {143, M(&Get_controller_speeds_Generic)},
    {144, M(&Answer_0_Generic<144>)},
    {145, M(&Set_controller_ad_converter_Generic)},
    {146, M(&Get_controller_ad_converter_Generic)},
    {147, M(&Set_controller_adc_resolution_Generic)},
    {148, M(&Get_controller_adc_resolution_Generic)},
    {149, M(&Test_speed_bit_Generic)},
    {150, M(&Set_one_or_two_Generic)},
    {151, M(&Load_word_Generic<&O::slot150_word>)},
    {152, M(&Set_shutter_type_Generic)},
    {153, M(&Get_shutter_type_Generic)},
    {154, M(&Set_shutter_compensation_Generic)},
    {155, M(&Get_shutter_compensation_Generic)},
    {165, M(&Prepare_frame_Generic)},
    {187, M(&Map_pixel_mode_Generic)},
    {192, M(&Get_controller_version_Generic)},
    {193, M(&Set_controller_version_Generic)},
    {194, M(&Answer_1_Generic<194>)},
    {195, M(&Answer_1_Generic<195>)},
    {198, M(&Clear_word_Generic<&O::gain_option>)},
    {199, M(&Load_word_Generic<&O::gain_option>)},
    {200, M(&Set_gain_selection_Generic)},
    {201, M(&Get_gain_selection_Generic)},
    {202, M(&Answer_0_Generic<202>)},
    {203, M(&Answer_0_Generic<203>)},
    {204, M(&Keep_controller_status_Generic)},
    {205, M(&Load_word_Generic<&O::kept_status>)},
    {206, M(&Store_word_Generic<&O::slot206_word>)},
    {207, M(&Load_word_Generic<&O::slot206_word>)},
    {208, M(&Answer_0_Generic<208>)},
    {209, M(&Check_data_Generic)},
    {210, M(&Clear_status_bits_Generic)},
    {211, M(&Echo_Generic<211>)},
    {212, M(&Echo_Generic<212>)},
    {213, M(&Get_message_text_Generic)},
    {214, M(&Answer_0_Generic<214>)},
    {215, M(&Load_word_Generic<&O::slot216_word>)},
    {216, M(&Store_word_Generic<&O::slot216_word>)},
    {219, M(&Answer_1_Generic<219>)},
    {220, M(&Answer_0_Generic<220>)},
    // Look-up table and scaling.
    {221, M(&Answer_1_Generic<221>)},
    {222, M(&Answer_1_Generic<222>)},
    {223, M(&Answer_1_Generic<223>)},
    {224, M(&Answer_0_Generic<224>)},
    {225, M(&Answer_1_Generic<225>)},
    {226, M(&Answer_1_Generic<226>)},
    {227, M(&Answer_1_Generic<227>)},
    {228, M(&Answer_1_Generic<228>)},
    {232, M(&Answer_1_Generic<232>)},
    {233, M(&Answer_1_Generic<233>)},
    {234, M(&Store_word_Generic<&O::slot234_word>)},
    {235, M(&Load_word_Generic<&O::slot234_word>)},
    {236, M(&Answer_1_Generic<236>)},
    {237, M(&Answer_0_Generic<237>)},
    {238, M(&Answer_1_Generic<238>)},
    {239, M(&Answer_0_Generic<239>)},
    {240, M(&Answer_1_Generic<240>)},
    {241, M(&Answer_0_Generic<241>)},
    {242, M(&Answer_1_Generic<242>)},
    {243, M(&Answer_1_Generic<243>)},
    {244, M(&Answer_1_Generic<244>)},
    {245, M(&Answer_0_Generic<245>)},
    {246, M(&Answer_1_Generic<246>)},
    {247, M(&Answer_1_Generic<247>)},
    {248, M(&Clear_word_Generic<&O::slot248_word>)},
    {249, M(&Load_word_Generic<&O::slot248_word>)},
    {250, M(&Answer_1_Generic<250>)},
    {251, M(&Answer_1_Generic<251>)},
    {252, M(&Answer_0_Generic<252>)},
    {253, M(&Answer_0_Generic<253>)},
    {254, M(&Pattern_result1_Generic)},
    {255, M(&Pattern_result2_Generic)},
    {256, M(&Answer_1_Generic<256>)},
    {257, M(&Answer_0_Generic<257>)},
    {258, M(&Answer_1_Generic<258>)},
    {259, M(&Answer_1_Generic<259>)},
    {260, M(&Answer_1_Generic<260>)},
    {261, M(&Answer_1_Generic<261>)},
    {262, M(&Answer_1_Generic<262>)},
    {263, M(&Answer_1_Generic<263>)},
    {264, M(&Answer_1_Generic<264>)},
    {265, M(&Answer_0_Generic<265>)},
    {266, M(&Store_word_Generic<&O::param13>)},
    {267, M(&Load_word_Generic<&O::param13>)},
    {268, M(&Store_word_Generic<&O::param14>)},
    {269, M(&Load_word_Generic<&O::param14>)},
    {270, M(&Answer_1_Generic<270>)},
    {271, M(&Answer_1_Generic<271>)},
    {272, M(&Set_0_2_3_Generic)},
    {273, M(&Load_word_Generic<&O::slot272_word>)},
    {274, M(&Answer_0_Generic<274>)},
    {275, M(&Answer_1_Generic<275>)},
    {276, M(&Store_word_Generic<&O::readout_scheme>)},
    {277, M(&Load_word_Generic<&O::readout_scheme>)},
    {278, M(&Set_image_height_Generic)},
    {279, M(&Set_image_width_Generic)},
    {280, M(&Answer_0_Generic<280>)},
    {281, M(&Answer_1_Generic<281>)},
    // Shared routines: 282/283; 285/287/289; 286/288/290; 293/294/299;
    // 295/297/304; 296/298/305.
    {282, M(&Answer_0_Generic<282>)},
    {283, M(&Answer_0_Generic<282>)},
    {284, M(&Answer_1_Generic<284>)},
    {285, M(&Answer_1_Generic<285>)},
    {286, M(&Answer_0_Generic<286>)},
    {287, M(&Answer_1_Generic<285>)},
    {288, M(&Answer_0_Generic<286>)},
    {289, M(&Answer_1_Generic<285>)},
    {290, M(&Answer_0_Generic<286>)},
    {291, M(&Answer_1_Generic<291>)},
    {292, M(&Answer_1_Generic<292>)},
    {293, M(&Answer_1_Generic<293>)},
    {294, M(&Answer_1_Generic<293>)},
    {295, M(&Answer_1_Generic<295>)},
    {296, M(&Answer_16_Generic<296>)},
    {297, M(&Answer_1_Generic<295>)},
    {298, M(&Answer_16_Generic<296>)},
    {299, M(&Answer_1_Generic<293>)},
    {300, M(&Answer_1_Generic<300>)},
    {301, M(&Answer_1_Generic<301>)},
    {302, M(&Answer_1_Generic<302>)},
    {303, M(&Answer_1_Generic<303>)},
    {304, M(&Answer_1_Generic<295>)},
    {305, M(&Answer_16_Generic<296>)},
    {306, M(&Store_word_Generic<&O::slot306_word>)},
    {307, M(&Load_word_Generic<&O::slot306_word>)},
    {308, M(&Answer_1_Generic<308>)},
    {309, M(&Answer_0_Generic<309>)},
    // Port registers and scan program.
    {316, M(&Write_port_register_Generic)},
    {317, M(&Read_port_register_Generic)},
    {319, M(&Download_scan_program_Generic)},
    {323, M(&Get_sensor_rows_Generic)},
    {324, M(&Set_sensor_rows_Generic)},
    {325, M(&Get_sensor_columns_Generic)},
    {326, M(&Set_sensor_columns_Generic)},
    {327, M(&Load_chip_word_Generic<0>)},
    {328, M(&Store_chip_word_Generic<0>)},
    {329, M(&Load_chip_word_Generic<1>)},
    {330, M(&Store_chip_word_Generic<1>)},
    {331, M(&Load_chip_word_Generic<2>)},
    {332, M(&Store_chip_word_Generic<2>)},
    {333, M(&Load_chip_word_Generic<3>)},
    {334, M(&Store_chip_word_Generic<3>)},
    {335, M(&Load_chip_word_Generic<4>)},
    {336, M(&Store_chip_word_Generic<4>)},
    // Temperature and head mailbox.
    {339, M(&Answer_1_0_Generic<339>)},
    {340, M(&Answer_1_Generic<340>)},
    {341, M(&Answer_1_0_Generic<341>)},
    {342, M(&Answer_1_Generic<342>)},
    {343, M(&Answer_1_Generic<343>)},
    {344, M(&Answer_1_Generic<344>)},
    {345, M(&Answer_1_Generic<345>)},
    {346, M(&Answer_1_Generic<346>)},
    {347, M(&Answer_1_Generic<347>)},
    {348, M(&Answer_1_Generic<348>)},
    {349, M(&Answer_1_Generic<349>)},
    {350, M(&Answer_1_Generic<350>)},
    {351, M(&Load_word_Generic<&O::slot352_word>)},
    {352, M(&Store_word_Generic<&O::slot352_word>)},
    {353, M(&Answer_1_Generic<353>)},
    {354, M(&Answer_1_Generic<354>)},
    {355, M(&Answer_1_Generic<355>)},
    {356, M(&Answer_1_Generic<356>)},
    {357, M(&Answer_1_Generic<357>)},
    {358, M(&Answer_1_Generic<358>)},
    {359, M(&Answer_1_Generic<359>)},
    {360, M(&Answer_1_Generic<360>)},
    {361, M(&Answer_1_Generic<361>)},
    {362, M(&Answer_1_Generic<362>)},
    {363, M(&Answer_1_Generic<363>)},
    {364, M(&Answer_1_Generic<364>)},
    {365, M(&Answer_1_Generic<365>)},
    {366, M(&Answer_1_Generic<366>)},
    {367, M(&Answer_1_Generic<367>)},
    {368, M(&Answer_1_Generic<368>)},
    {369, M(&Set_flag369_Generic)},
    {370, M(&Load_word_Generic<&O::slot369_flag>)},
    {371, M(&Store_chip_time_Generic<0>)},
    {372, M(&Load_chip_time_Generic<0>)},
    {373, M(&Store_chip_time_Generic<1>)},
    {374, M(&Load_chip_time_Generic<1>)},
    {375, M(&Store_chip_time_Generic<2>)},
    {376, M(&Load_chip_time_Generic<2>)},
    {377, M(&Store_chip_time_Generic<3>)},
    {378, M(&Load_chip_time_Generic<3>)},
    {379, M(&Sum_371_375_Generic)},
    {380, M(&Sum_373_377_Generic)},
    {381, M(&Clear_port_params_77_65_Generic)},
    {382, M(&Sum_port_params_78_66_Generic)},
    {383, M(&Set_datacollect_mode_Generic)},
    {384, M(&Set_readout_preset_Generic)},
    {385, M(&Get_readout_preset_Generic)},
    {386, M(&Store_word_Generic<&O::slot386_word>)},
    {387, M(&Load_word_Generic<&O::slot386_word>)},
    {388, M(&Store_double_Generic<&O::slot388_value>)},
    {389, M(&Load_double_Generic<&O::slot388_value>)},
    {391, M(&Store_word_Generic<&O::slot391_word>)},
    {392, M(&Load_word_Generic<&O::slot391_word>)},
    // Frames, NVRAM, chip data and information.
    {393, M(&Lock_frame_data_Generic)},
    {394, M(&Unlock_frame_data_Generic)},
    {395, M(&Answer_0_Generic<395>)},
    {396, M(&Answer_1_Generic<396>)},
    {397, M(&Answer_1_Generic<397>)},
    {398, M(&Answer_1_Generic<398>)},
    {399, M(&Get_chip_geometry_Generic)},
    {400, M(&Get_chip_timing_Generic)},
    {401, M(&Set_user_event_Generic)},
    {402, M(&Controller_info_Generic)},
    {403, M(&Pattern_query_Generic)},
    {404, M(&Clear_pattern_entry_Generic)},
    {407, M(&Answer_1_Generic<407>)},
    {408, M(&Answer_1_Generic<408>)},
    {414, M(&Answer_0_Generic<414>)},
};

}  // namespace

// Puts the data fields into a known starting state and frees nothing, so it belongs to the
// construction of an object. Run on a controller in use, it would also drop its region pointers
// and its recorded error.
void Set_defaults_Generic(Controller_object* o) {
  o->exposuretime_setting = 0.0;
  // An entry of -1 marks an unused place in the maps, the same mark that slot 404 writes. Zero
  // would not do, since a zeroed object would then look as if its maps had been filled.
  for (int32_t& e : o->pattern_map1) e = -1;
  for (int32_t& e : o->pattern_map2) e = -1;

  // Acquisition block.
  o->cleanscans = 1;
  o->expoTUnit = 3;
  o->data_mode_flag = 0;
  o->image_height2 = o->image_width2 = o->image_height = o->image_width = 0;
  o->bytes_per_pixel = 2;
  // The sensor size stays 0 until the sensor setters or a sensor type fill it, so the oriented
  // sizes of slots 133 and 134 answer 0 until then.
  o->sensor_rows = o->sensor_columns = 0;
  o->sensorMode = 0;
  o->acqmode = 0;
  o->acqmode_next = 1;
  o->exposure_ms = 0;
  o->option_bits = 0;
  o->param262 = 4;
  o->acq_minus_one = -1;
  // Only the first character is cleared, which is enough to make each name an empty string.
  for (auto& text : o->file_names) text[0] = '\0';
  o->orientation = 0;
  o->Readout_update_mask = 0;
  // No hardware update is pending on a new object. Setters such as those of slots 57 and 59 add
  // their bits to this mask later.
  o->Hw_update_mask = 0;
  o->groupsize_y = 1;
  o->groupsize_x = 1;
  o->use_accesspattern_x = o->use_accesspattern_y = 0;
  o->regions_by_y = o->regions_by_x = nullptr;
  // The pointers are overwritten without releasing what they pointed to, so the regions must not
  // exist yet when this runs.
  o->first_region = o->last_region = o->current_region = nullptr;

  // Identity block.
  o->name[0] = '\0';
  // Zero lies outside the ranges that the converter and resolution setters accept, so it can only
  // mean that none has been chosen yet.
  o->adc_resolution = 0;
  o->ad_converter = 0;
  o->after_controller_number = 1;
  o->controller_speed = 0;
  // With no bit set, slot 141 refuses all eight speeds and slot 149 answers 0 for each, until the
  // mask is filled with the speeds of the controller.
  o->speed_mask = 0;
  o->status = 0;
  o->interface_type = kDemoInterfaceType;
  o->device_address = kDefaultDeviceAddress;

  // List and counter block.
  o->slot115_word = 1;
  o->accumuls = 1;
  o->async_sequentials = o->caccumuls = o->ccleanscans = o->csequentials = o->cskips = 0;
  o->error_severity = 0;
  o->error_message = 0;
  o->sequentials = 0;
  o->timing_mode = 0;
  o->skips = 0;
  o->no_controller_start = 0;
  o->param71 = 2;
  o->param72 = 1;

  // Run block.
  o->run_word_a = 1;
  o->run_word_b = 6;
  std::memset(o->run_text, 0, sizeof o->run_text);
  // Four bytes are copied, the three letters and the terminator.
  std::memcpy(o->run_text, "EXP", 4);
  o->run_word_c = 1;
  o->frame_marked = 0;
  o->run_float_a = 50.0f;
  o->run_float_b = 0.25f;

  // Head identity texts.
  std::memset(o->serial_number_text, 0, sizeof o->serial_number_text);
  // Empty identity texts keep a fresh object from matching an identity that is not empty when
  // Select_usb_controller compares them. The texts have to be read from the controller before that
  // comparison can succeed.
  std::memset(o->head_id_text, 0, sizeof o->head_id_text);
}

// Fills the slots in three steps, the table, the region routines and the lifecycle routines, and
// then sets the data defaults. A later step wins if two write the same slot, so a family must
// store its own routines and data after this call. Slots that no step writes keep the null of the
// zeroed object, which is why callers ask slot_installed first.
void Install_methods_Generic(Controller_object* o) {
  for (const Slot_entry& e : kGenericRoutines) o->slot[e.slot] = e.routine;
  // The readout-region slots (135, 136, 156 to 184, 217, 218).
  Install_methods_Regions(o);
  // The lifecycle, acquisition-setter and interface slots (0 to 5, 24 to 45,
  // 47 to 50, 100 to 103, 106 to 108, 111, 112, 125 to 127, 196, 197, 310 to
  // 315, 321, 322, 337, 338, 390, 405, 406, 411 to 413).
  Install_methods_Lifecycle(o);
  // Comes before the further defaults, which add fields that Set_defaults_Generic does not touch.
  Set_defaults_Generic(o);

  // Further defaults.
  o->datacollect = nullptr;
  o->pattern_result1 = 0;
  o->current_region = nullptr;
  o->use_accesspattern_x = 0;
  o->use_accesspattern_y = 0;
  o->param164 = -1;
  o->after_param164 = -1;
  o->param187_189[0] = 0;
  o->param187_189[1] = 2;
  o->param187_189[2] = 0;
  o->param204 = 1;
  // Entry i belongs to parameter 205 + i, so the loop covers entries 1 to 6. It starts at 1 and
  // leaves entry 0, parameter 205, as it was.
  for (int i = 1; i < 7; ++i) o->param205_211[i] = 0;  // parameters 206..211
  // Only the low byte is cleared and the upper bits of the word are kept: 0x1234 would become
  // 0x1200.
  o->acq_byte_flag &= ~0xFF;

  // A new controller silences the fallback boxes until the host asks again.
  Set_message_box_switch(0);
}

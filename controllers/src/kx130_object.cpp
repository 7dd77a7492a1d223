// The KX130 object: constructor and defaults, the registers of the select,
// exposure, version and timing byte, start and stop, programming (the
// pattern load of kx130_patterns.cpp), the last pixel and the parameters.
#include <cstring>

#include "controllers/kx130.h"
#include "controllers/register_controller.h"
#include "core/errors.h"
#include "core/lifecycle.h"
#include "datacollect/kelda.h"
#include "kx120_common.h"

namespace {

using O = Controller_object;
using P = Kx130_private_block;


// Register 4 selects what registers 6 and 10 stand for, so an access to either follows a select.
// Between such accesses register 4 holds the readout code.
constexpr int32_t kRegSelect = 4, kRegData = 6, kRegVersion = 10, kRegStart = 12, kRegReset = 14, kRegAux = 16;
constexpr int32_t kSelectControl = 0x18, kSelectHorizontal = 8, kSelectStatus = 0;
constexpr int32_t kControlVersion = 12;
// This is 5 x 16777215: the exposure is sent as a 24-bit count of 5 ms steps, and this is the
// longest such a count can express.
constexpr double kLongestExposureMs = 83886075.0;

// Every register write sends the low 8 bits.
void Write_8(O* o, int32_t reg, int32_t value) { Write_register(o, reg, value & 0xFF); }

// Units 3, 4 and 5 are seconds, minutes and hours, so 2.5 in unit 3 gives 2500.
// Get_exposuretime_KX130 divides by the same factors and has to change with them.
double Ms_of(double time, int32_t unit) {
  switch (unit) {
    case 3: return time * 1000.0;
    case 4: return time * 60000.0;
    case 5: return time * 3600000.0;
    default: return time;  // unit 1 too
  }
}

// To be called after a change to any of the three words. Several methods restore register 4 from
// acqmode, so an old code would go back to the hardware.
void Recompute_code(O* o) {
  o->acqmode = Get_readout_code_KX130(get_word(o, kWReadoutKind), get_word(o, kWReadoutFlagA),
                                      get_word(o, kWReadoutFlagB));
}
void Store_mode(O* o, const Kx130_mode& m) {
  set_word(o, kWReadoutKind, m.base);
  set_word(o, kWReadoutFlagA, m.a);
  set_word(o, kWReadoutFlagB, m.b);
}

// Hook for the destroy helper: the readout list hangs off the private block and has to be freed
// with the object.
void Release_KX130(O* o) { Free_readout_list_KX130(o); }

// ---- Parameter rows ----------------------------------------------------------------------------
#define GEOMETRY_ROW(code, word)                                      \
  {code, [](O* o, int32_t v) { return set_word(o, word, v), 1; },      \
   [](O* o, int32_t* out) { return *out = get_word(o, word), 1; }}
// A plain field of the object, stored without a check and with nothing sent to the hardware.
#define WORD_ROW(code, field) \
  { code, [](O* o, int32_t v) { return o->field = v, 1; }, [](O* o, int32_t* out) { return *out = o->field, 1; } }
int32_t Set_flag(O* o, int word, int32_t v) {
  set_word(o, word, v);
  Recompute_code(o);
  return 1;
}
// Sends only the low 4 bits of the value and gives the rows the result 1 they return for success.
int32_t Nibble(O* o, int32_t address, int32_t v) {
  Write_serial_nibbles_KX130(o, address, v);
  return 1;
}
// A row with nullptr in one place has no setter or no getter: 90 can only be read, while 248, 249,
// 251 and 252 can only be set.
const Long_row kLongRows[] = {
    REGISTER_GEOMETRY_ROWS(GEOMETRY_ROW),
    WORD_ROW(87, custom_geometry),
    {83, [](O* o, int32_t v) { return Kx130_private(o)->last_pixel_flag = v, 1; },
     [](O* o, int32_t* out) { return *out = Kx130_private(o)->last_pixel_flag, 1; }},
    {90, nullptr, [](O* o, int32_t* out) { return *out = static_cast<int32_t>(Kx130_private(o)->version), 1; }},
    {119, [](O* o, int32_t v) { return Set_flag(o, kWReadoutFlagA, v); },
     [](O* o, int32_t* out) { return *out = get_word(o, kWReadoutFlagA), 1; }},
    {120, [](O* o, int32_t v) { return Set_flag(o, kWReadoutFlagB, v); },
     [](O* o, int32_t* out) { return *out = get_word(o, kWReadoutFlagB), 1; }},
    {122, [](O* o, int32_t v) { return Set_flag(o, kWReadoutKind, v); },
     [](O* o, int32_t* out) { return *out = get_word(o, kWReadoutKind), 1; }},
    {248, [](O* o, int32_t v) { return Nibble(o, 7, v); }, nullptr},
    {249, [](O* o, int32_t v) { return Nibble(o, 9, v); }, nullptr},
    {252, [](O* o, int32_t v) { return Nibble(o, 8, v); }, nullptr},
    {251, [](O* o, int32_t v) {
       // Spreads 20 bits over addresses 0 to 4, lowest nibble first: 0x12345 sends 5, 4, 3, 2 and
       // 1. Address 5 then gets 0.
       for (int32_t a = 0; a < 5; ++a) Write_serial_nibbles_KX130(o, a, v >> (4 * a));
       return Nibble(o, 5, 0);
     }, nullptr},
};
#undef WORD_ROW
#undef GEOMETRY_ROW

int32_t Geometry(O* o, Parameter_info* i, int32_t code) {
  // Reads through the getter of the same code in kLongRows, so description and parameter cannot
  // disagree. The value serves as default and current value alike.
  const int32_t v = Row_value(kLongRows, o, code);
  return Describe_info(i, 1, kValueTypeLong, 1, 2044, v, v, 1, o->custom_geometry != 0 ? 2 : 1);
}
int32_t Flag(Parameter_info* i, double current) {
  return Describe_info(i, 1, kValueTypeBool, 0, 0, 0, current, 0, kAccessReadWrite);
}
#define GEOMETRY(n) {n, [](O* o, Parameter_info* i) { return Geometry(o, i, n); }}
const Info_row kInfoRows[] = {
    GEOMETRY(53), GEOMETRY(54), GEOMETRY(55), GEOMETRY(56), GEOMETRY(57), GEOMETRY(58), GEOMETRY(59),
    {60, [](O* o, Parameter_info* i) {
       // The upper limit is the sensor's own column count, so it follows the sensor chosen. The
       // current value comes from a slot and not from a stored word.
       return Describe_info(i, 1, kValueTypeLong, 1, o->sensor_columns, 2, call_slot<int32_t>(o, 96), 1, kAccessReadWrite);
     }},
    {61, [](O* o, Parameter_info* i) {
       return Describe_info(i, 1, kValueTypeLong, 1, o->sensor_columns, 5, call_slot<int32_t>(o, 98), 1, kAccessReadWrite);
     }},
    {83, [](O* o, Parameter_info* i) { return Flag(i, Kx130_private(o)->last_pixel_flag); }},
    {87, [](O* o, Parameter_info* i) { return Flag(i, o->custom_geometry); }},
    {119, [](O* o, Parameter_info* i) { return Flag(i, get_word(o, kWReadoutFlagA)); }},
    {120, [](O* o, Parameter_info* i) { return Flag(i, get_word(o, kWReadoutFlagB)); }},
    {85, [](O* o, Parameter_info* i) {
       return Describe_info(i, 1, kValueTypeEnum, 0, 0, 1, call_slot<int32_t>(o, kGet_ContSetup_sensorMode), 0, kAccessReadWrite);
     }},
    {90, [](O* o, Parameter_info* i) {
       const double v = Kx130_private(o)->version;
       // The version takes the place of minimum, maximum and default as well, since it can only be
       // read.
       return Describe_info(i, 1, kValueTypeCount, v, v, v, v, 0, kAccessReadOnly);
     }},
    {91, &kx12::Describe_aux_port},
    {93, [](O* o, Parameter_info* i) {
       // The 3 is the number of choices and has to match the list for 93 in kItemRows; the same
       // holds for the other enum rows.
       return Describe_info(i, 3, kValueTypeEnum, 0, 0, 4, o->adc_resolution, 0, kAccessReadWrite);
     }},
    {97, &kx12::Describe_cleanscans},
    {99, &kx12::Describe_interface},
    {104, &Describe_command_row},
    {105, &Describe_command_row},
    {107, [](O* o, Parameter_info* i) { return Describe_info(i, 2, kValueTypeEnum, 0, 0, 1, o->timing_mode, 0, kAccessReadWrite); }},
    {122, [](O* o, Parameter_info* i) {
       return Describe_info(i, 2, kValueTypeEnum, 0, 0, 1, get_word(o, kWReadoutKind), 0, kAccessReadWrite);
     }},
    {127, [](O* o, Parameter_info* i) { return kx12::Describe_exposure(o, i, kLongestExposureMs / 1000.0); }},
    {168, [](O* o, Parameter_info* i) {
       // Asking for this description talks to the hardware, since the probe selects and reads
       // registers. The demo interface is reported as present without any access.
       const int32_t present = o->interface_type == kInterfaceDemo ? 1 : Probe_controller_KX130(o);
       return Describe_info(i, 1, kValueTypeBool, 0, 0, 0, present, 0, kAccessReadOnly);
     }},
};
#undef GEOMETRY
// An index beyond a list gives 0.
constexpr Past_end kPastEnd = Past_end::item_zero;
const Item_row kItemRows[] = {
    {85, {1}}, {93, {2, 4, 5}}, {99, kx12::kInterfaceItems}, {107, {1, 2}}, {122, {1, 3}},
};

// ---- The slot table ------------------------------------------------------------------------------
const Register_slot kSlots[] = {
    Slot_of(kDestroy, &Destroy_KX130),
    Slot_of(kSet_long_parameter, &Set_long_parameter_KX130),
    Slot_of(kGet_long_parameter, &Get_long_parameter_KX130),
    Slot_of(kGet_parameter_info, &Get_parameter_info_KX130),
    Slot_of(kGet_enum_item, &Get_enum_item_KX130),
    Slot_of(kSet_exposuretime, &Set_exposuretime_KX130),
    Slot_of(kGet_exposuretime_setting, &Get_exposuretime_setting_KX130),
    Slot_of(kGet_exposuretime, &Get_exposuretime_KX130),
    Slot_of(kSet_Exposure_Online, &Set_Exposure_Online_KX130),
    Slot_of(kSet_acqmode, &Set_acqmode_KX130),
    Slot_of(kAttach_port, &Attach_port_KX130),
    Slot_of(kCheck_controller, &Check_controller_KX130),
    Slot_of(kGet_image_size_x, &Get_image_size_x_KX130),
    Slot_of(140, &Read_register_10_KX130),
    Slot_of(kGet_controller_speeds, &Get_controller_speeds_KX130),
    Slot_of(184, &Get_last_pixel_KX130),
    Slot_of(kGet_controller_version, &Get_controller_version_KX130),
    Slot_of(kWrite_aux_port, &Write_aux_port_KX130),
    Slot_of(kRead_aux_port, &Read_aux_port_KX130),
    Slot_of(kSet_timing_mode_online, &Set_timing_mode_online_KX130),
    Slot_of(kCheck_data, &Check_data_Register),
    Slot_of(kStart_controller, &Start_controller_KX130),
    Slot_of(kStop_controller, &Stop_controller_KX130),
    Slot_of(kProgram_controller, &Program_controller_KX130),
    Slot_of(kWAuxHook, &Read_register_8_KX130),
};
// Guards the number of entries only; a wrong function or a slot listed twice would still compile.
static_assert(std::size(kSlots) == 25, "every override of the family");

const Register_family kFamily{kControllerTypeKX130, sizeof(P), kSlots, std::size(kSlots), nullptr, 0};
constexpr char kName[] = "kx130 controller";

}  // namespace

Controller_object* Create_controller_KX130(int32_t) {
  O* o = Create_register_controller(kFamily);
  if (o == nullptr) return nullptr;
  // An object destroyed before its first programming passes through the release hook, which has to
  // find an empty list.
  Kx130_private(o)->list = nullptr;
  std::memset(o->name, 0, sizeof o->name);
  // sizeof kName counts the closing zero, so the text is copied with its end. The name field has
  // to hold at least these 17 bytes.
  std::memcpy(o->name, kName, sizeof kName);
  o->controller_version = 0;
  o->speed_mask = 233;
  o->option_bits = 0x01D9;
  o->controller_speed = 6;
  o->controller_type = kControllerTypeKX130;
  o->adc_resolution = 4;
  o->sensorMode = 1;
  o->shutter_type = 4;
  kx12::Set_interface_words(o, 512);
  o->timing_mode = 1;
  return o;
}

int32_t Destroy_KX130(O* o) {
  Destroy_register_controller(o, &Release_KX130);
  // Destroy, start, stop and a successful programming all return -1 here, while a failed
  // programming returns 0. Callers should test against 0 and not for 1.
  return -1;
}

// ---- Parameters --------------------------------------------------------------------------------
int32_t Set_long_parameter_KX130(O* o, int32_t code, int32_t value) { return Set_by_rows(kLongRows, o, code, value); }
int32_t Get_long_parameter_KX130(O* o, int32_t code, int32_t* value) { return Get_by_rows(kLongRows, o, code, value); }
int32_t Get_parameter_info_KX130(O* o, int32_t code, Parameter_info* info) {
  return Describe_by_rows(kInfoRows, o, code, info);
}
int32_t Get_enum_item_KX130(O* o, int32_t code, int32_t index, int32_t* value) {
  return Item_by_rows(kItemRows, o, code, index, value, kPastEnd);
}

// ---- Readout codes -----------------------------------------------------------------------------
int32_t Get_readout_code_KX130(int32_t base, int32_t a, int32_t b) {
  // With base 3 the code starts at 17, flag a adds 8 and flag b adds 32, so both together give 57.
  // With any other base flag a has no effect and only 0 or 32 results.
  if (base == 3) return a && b ? 57 : a ? 25 : b ? 49 : 17;
  return b ? 32 : 0;
}

// The reverse of Get_readout_code_KX130, except that 1 and 17 decode alike and encode back to 17.
// An unknown code returns 0 but still fills the output with base 1 and no flags.
int32_t Decode_acqmode_KX130(int32_t code, Kx130_mode* out) {
  switch (code) {
    case 0: *out = {1, 0, 0}; return 1;
    case 1: case 17: *out = {3, 0, 0}; return 1;
    case 25: *out = {3, 1, 0}; return 1;
    case 32: *out = {1, 0, 1}; return 1;
    case 49: *out = {3, 0, 1}; return 1;
    case 57: *out = {3, 1, 1}; return 1;
    default: *out = {1, 0, 0}; return 0;
  }
}

int32_t Set_acqmode_KX130(O* o, int32_t mode) {
  int32_t code = -1;
  switch (mode) {
    case 1: code = 0; break;
    case 2: code = 3; break;
    case 3: code = 1; break;
    case 4: code = 17; break;
    case 5: code = 25; break;
    case 9: code = 32; break;
    case 10: code = 49; break;
    case 11: code = 57; break;
    default: break;
  }
  // Only the listed mode numbers have a code. The rest are reported and refused before the object
  // changes.
  if (code < 0) {
    Report_routine_error(o, kCategoryIllegalSpec, kMsgSetAcqmode);
    return Refuse_value(o);
  }
  Kx130_mode m;
  Decode_acqmode_KX130(code, &m);
  // Stored as chosen and not recomputed from the words: code 1 would come back as 17.
  o->acqmode = code;
  Store_mode(o, m);
  return 1;
}

// ---- Exposure ----------------------------------------------------------------------------------
int32_t Set_exposuretime_KX130(O* o, double time) {
  const double ms = Ms_of(time, o->expoTUnit);
  // Written as a negated range so that a time that is not a number is refused too, because each
  // comparison with it is false.
  if (!(ms >= 0 && ms <= kLongestExposureMs)) return Refuse_value(o);
  o->exposuretime_setting = time;
  // Brings the time to a multiple of 5 ms; the added 1 lifts only the last millisecond of a step.
  // 12 becomes 10 and 14 becomes 15, while 3 becomes 0.
  o->exposure_ms = static_cast<int32_t>(ms + 1) / 5 * 5;
  return 1;
}

// Gives the time as it was entered, while Get_exposuretime_KX130 gives the rounded one: a setting
// of 12 ms reads 12 here and 10 there.
double Get_exposuretime_setting_KX130(O* o) { return o->exposuretime_setting; }

double Get_exposuretime_KX130(O* o) {
  const double ms = o->exposure_ms;
  // Converted with the unit in force now, so a change of expoTUnit changes the result without a
  // new exposure.
  switch (o->expoTUnit) {
    case 3: return ms / 1000.0;
    case 4: return ms / 60000.0;
    case 5: return ms / 3600000.0;
    default: return ms;
  }
}

int32_t Set_Exposure_Online_KX130(O* o, double time, int32_t unit) {
  // Stored before the slot call because the exposure slot reads the unit from the object. Other
  // units leave it unchanged.
  if (unit >= 2 && unit <= 5) o->expoTUnit = unit;
  if (call_slot<int32_t>(o, kSet_exposuretime, time) == 0) return Refuse_value(o);
  // The count of 5 ms steps is sent as a complement: 10 ms is 2 steps, and the low 24 bits of the
  // result are 0xFFFFFD. Registers 0, 2 and 18 then take 0xFD, 0xFF and 0xFF.
  const uint32_t v = ~static_cast<uint32_t>(o->exposure_ms / 5);
  Read_register(o, kRegData);
  Write_8(o, 0, static_cast<int32_t>(v));
  Write_8(o, 2, static_cast<int32_t>(v >> 8));
  Write_8(o, 18, static_cast<int32_t>(v >> 16));
  return 1;
}

// ---- Port, version, registers ------------------------------------------------------------------
void Reset_interface_KX130(O* o) { kx12::Reset_interface(o); }

int32_t Attach_port_KX130(O* o, int32_t address) { return kx12::Attach_port(o, address); }

int32_t Read_version_KX130(O* o) {
  // The version shows up in register 10 only after the control value 12 has been written and the
  // select changed to 8. The steps depend on each other and cannot be reordered.
  Write_8(o, kRegSelect, kSelectControl);
  Write_8(o, kRegData, kControlVersion);
  Write_8(o, kRegSelect, kSelectHorizontal);
  Kx130_private(o)->version = static_cast<uint8_t>(Read_register(o, kRegVersion));
  // Takes the control value back to 0 and puts the readout code into register 4 again. Without the
  // last write the controller would stay on the control select.
  Write_8(o, kRegSelect, kSelectControl);
  Write_8(o, kRegData, 0);
  Write_8(o, kRegSelect, o->acqmode);
  return Kx130_private(o)->version;
}

int32_t Probe_controller_KX130(O* o) {
  const int32_t v = Read_version_KX130(o);
  // Accepts 128 to 159: the top bit must be set and the value must lie below 160. A bus that reads
  // all zeros or all ones, 0 or 255, counts as no controller.
  return (v & 0x80) != 0 && v < 160 ? 1 : 0;
}

int32_t Check_controller_KX130(O* o) {
  kx12::Reinit_port(o);
  // Refreshes the stored version, which parameter 90 reports, but does not judge it; the result is
  // 1 even where the probe would give 0.
  Read_version_KX130(o);
  return 1;
}

int32_t Get_controller_version_KX130(O* o) {
  kx12::Reinit_port(o);
  // Asks the hardware on each call, unlike parameter 90, which returns the version stored by the
  // last read.
  return Read_version_KX130(o);
}

int32_t Get_image_size_x_KX130(O* o) { return o->image_width2; }

int32_t Read_register_10_KX130(O* o) {
  Write_8(o, kRegSelect, kSelectStatus);
  const int32_t v = Read_register(o, kRegVersion);
  // The select was moved to 0 for the read, so the readout code has to be restored before anything
  // relies on register 4.
  Write_8(o, kRegSelect, o->acqmode);
  return v;
}

int32_t Get_controller_speeds_KX130(O* o) { return o->speed_mask; }

int32_t Write_aux_port_KX130(O* o, int32_t value) {
  Write_8(o, kRegAux, value);
  return 1;
}
int32_t Read_aux_port_KX130(O* o) { return Read_register(o, kRegAux); }
int32_t Read_register_8_KX130(O* o) {
  Read_register(o, 8);
  return 1;
}

void Write_serial_nibbles_KX130(O* o, int32_t address, int32_t value) {
  const int32_t a = address & 0xF, v = value & 0xF;
  // Address first, then value, each sent three times with bit 0x80 low, high and low again; 0x20
  // marks the address. Address 8 with value 5 sends 0x28, 0xA8, 0x28, 0x05, 0x85, 0x05. The writes
  // go through the slot, so a replaced auxiliary port writer is used as well.
  for (int32_t b : {a | 0x20, a | 0xA0, a | 0x20, v, v | 0x80, v}) call_slot<int32_t>(o, kWrite_aux_port, b);
}

int32_t Set_timing_mode_online_KX130(O* o, int32_t mode) {
  o->timing_mode = mode;
  int32_t b = 16;
  // The timing bit shares its byte with the converter resolution, so both are sent together.
  // Resolution 4 gives 96 in mode 1 and 98 in any other mode; resolutions without a case use 16.
  switch (o->adc_resolution) {
    case 3: b = 80; break;
    case 4: b = 96; break;
    case 5: b = 112; break;
    default: break;
  }
  Write_8(o, kRegSelect, kSelectControl);
  Write_8(o, kRegData, mode == 1 ? b : b | 2);
  Write_8(o, kRegSelect, o->acqmode);
  return 1;
}

// ---- Last pixel ------------------------------------------------------------------------------------
int32_t Get_last_pixel_KX130(O* o) {
  P* p = Kx130_private(o);
  auto* d = static_cast<Datacollect_object*>(o->datacollect);
  // Without a marked frame or a data collection the last value found is returned again.
  if (o->frame_marked == 0 || d == nullptr) return p->last_pixel_value;
  void* frame = nullptr;
  Kelda_LockFrameData(d, &frame);
  uint32_t bytes = 0;
  Kelda_GetLongParam(d, kDcPixelsPerFrame, &bytes);
  if (frame == nullptr) return p->last_pixel_value;
  // Widths of 1 and 4 bytes are taken as they are, and anything else counts as 2, which also keeps
  // the division below away from 0.
  const int32_t b = o->bytes_per_pixel == 1 || o->bytes_per_pixel == 4 ? o->bytes_per_pixel : 2;
  const int64_t count = bytes / static_cast<uint32_t>(b);
  // Points image_height2 pixels before the end of the frame. A frame of 2048 bytes at 2 bytes per
  // pixel has 1024 pixels, so a height of 256 gives index 768.
  const int64_t index = count - o->image_height2;
  int32_t value = 0;
  // A frame shorter than the height gives a negative index, and a height of 0 an index just past
  // the end; both leave the value at 0. So does a cleared flag.
  if (p->last_pixel_flag != 0 && index >= 0 && index < count) {
    const auto* at = static_cast<const uint8_t*>(frame) + index * b;
    if (b == 1) {
      // One-byte pixels are signed and two-byte pixels are not: 0xFF reads as -1, 0xFFFF as 65535.
      value = static_cast<int8_t>(*at);
    } else if (b == 2) {
      uint16_t w;
      // Copied byte by byte because the address need not be aligned for a wider type.
      std::memcpy(&w, at, 2);
      value = w;
    } else {
      std::memcpy(&value, at, 4);
    }
  }
  p->last_pixel_value = value;
  return value;
}

// ---- Start, stop, programming ------------------------------------------------------------------
int32_t Start_controller_KX130(O* o) {
  // Bits left from the previous run are cleared before the running bit is set; in the other order
  // the clear could remove it. The start register is written last, so the status is ready when the
  // run begins.
  call_slot<int32_t>(o, kClear_status_bits, static_cast<int32_t>(kObjStatusRunClearBits));
  Set_status_bits(o, kObjStatusRunning);
  Write_8(o, kRegStart, 0);
  return -1;
}

int32_t Stop_controller_KX130(O* o) {
  // Stopping uses both a write to and a read of register 14, and the value read is dropped. No
  // pattern is loaded again here, unlike the stop of the KX120.
  Write_8(o, kRegReset, 0);
  Read_register(o, kRegReset);
  return -1;
}

int32_t Program_controller_KX130(O* o) {
  // The result is kept and tested only at the end, so the port, the interface and the image size
  // are brought up to date even when the load fails.
  const int32_t loaded = Load_pixel_control_KX130(o);
  kx12::Reinit_port(o, true);
  Reset_interface_KX130(o);
  if (const auto* r = static_cast<const Access_rect_node*>(o->current_region)) {
    // Both edges belong to the region, hence the 1: x from 0 to 255 gives a height of 256. The x
    // range sets the height and the y range the width.
    o->image_height = r->x_end - r->x_start + 1;
    o->image_width = r->y_end - r->y_start + 1;
  } else {
    o->image_height = o->image_height2;
    o->image_width = o->image_width2;
  }
  // A failed load leaves before the pad and the programmed bit are set.
  if (loaded == 0) return 0;
  // The card moves 32-bit words: an odd frame comes behind a pad.
  Set_frame_pad_Register(o, static_cast<int64_t>(o->image_height) * o->image_width);
  Set_status_bits(o, kObjStatusProgrammed);
  return -1;
}

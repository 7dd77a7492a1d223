// The TJV-100 controller object: the spectroscopy settings as port
// registers, written through slot 316 and read through slot 317; the start
// is register 21 through the port's special output.
#include <cstring>

#include "controllers/lowcost.h"
#include "controllers/register_controller.h"
#include "core/errors.h"
#include "core/generic.h"
#include "core/lifecycle.h"
#include "core/manager.h"
#include "datacollect/kelda.h"
#include "platform/os.h"
#include "port/dorvik.h"

namespace {

using O = Controller_object;
using P = Lowcost_private_block;

P* Priv(O* o) { return Private_of<P>(o); }
Physical_port* Port_of(O* o) { return static_cast<Physical_port*>(o->port); }
bool Running(const O* o) { return Has_status_bits(o, kObjStatusRunning); }

constexpr char kName[] = "Low Cost Spectroscopy controller";
constexpr uint32_t kStopPauseMs = 100;
// Start_acquisition_LowCost writes 0 to register 24 this many times before each start.
constexpr int kStartClears = 40;
// Reads sit 0x80 above the setting number, so setting 12 is read at 0x8C. The temperature routines
// below use such full addresses directly, while Link_read adds the base itself.
constexpr uint32_t kReadBase = 0x80;

int32_t Link_write(O* o, int32_t n, int32_t value) { return Write_register(o, n, value); }
// Read_register returns a bare value with no success flag, so this link reports every read as
// answered. A Bank_read over it can therefore fail only at the step that sends the address.
int32_t Link_read(O* o, int32_t n, bool* answered) {
  *answered = true;
  return Read_register(o, static_cast<int32_t>(kReadBase) + n);
}
// The set point is the one state pointer this controller supplies. Table actions that dereference
// the device number, the analog values or the escape flag must stay out of the TJV column, or they
// would follow a null pointer.
Spectro_state Link_state(O* o) { return Spectro_state{&Priv(o)->set_point, nullptr, nullptr, nullptr, nullptr}; }
// With shared_stream false, Quiet() is never true for this link, so parameter hooks reach the
// registers even during a run and are never refused for streaming.
const Spectro_link kLink{&Link_write, &Link_read, 0, kSpectroColumnTjv, &Link_state, false, nullptr};

bool Reg(O* o, int32_t n, int32_t value) { return Write_register(o, n, value) != 0; }
// Both the cast and the division drop the remainder: at 5 ms per step, 127 ms gives 25 steps,
// which is 125 ms on the hardware.
int32_t Exposure_steps(O* o) { return static_cast<int32_t>(Priv(o)->exposure_ms) / kLowCostExposureStepMs; }

int32_t Set_double_parameter_LowCost(O*, int32_t, double) { return 0; }
int32_t Get_double_parameter_LowCost(O*, int32_t, double*) { return 0; }
int32_t Set_long_parameter_LowCost(O* o, int32_t c, int32_t v) { return Set_long_parameter_Spectro(o, kLink, c, v); }
int32_t Get_long_parameter_LowCost(O* o, int32_t c, int32_t* v) { return Get_long_parameter_Spectro(o, kLink, c, v); }
int32_t Get_parameter_info_LowCost(O* o, int32_t c, Parameter_info* i) { return Get_parameter_info_Spectro(o, kLink, c, i); }
int32_t Get_enum_item_LowCost(O*, int32_t c, int32_t i, int32_t* v) { return Get_enum_item_Spectro(kLink, c, i, v); }

// Stores the count without touching the port; register 9 receives it the next time
// Program_controller_LowCost runs.
int32_t Set_cleanscans_LowCost(O* o, int32_t n) { return Store_cleanscans_Spectro(o, n) ? 1 : 0; }

double Get_exposuretime_LowCost(O* o) { return Exposure_in_unit_Spectro(o, Priv(o)->exposure_ms); }

// For the listed interface types the caller's address is ignored and the controller number is
// used. The address is written to port parameter 30 and read back, so device_address ends up as
// what the port reports, or stays as requested when the read-back fails. A missing port still
// answers 1.
int32_t Attach_port_LowCost(O* o, int32_t address) {
  switch (o->interface_type) {
    case 3: case 11: case 12: case 16: case 20: address = o->controller_number; break;
    default: break;
  }
  o->device_address = address;
  if (Physical_port* port = Port_of(o)) {
    Dorvik_SetUIParam(port, 30, static_cast<uint32_t>(address));
    uint32_t back = 0;
    if (Dorvik_GetUIParam(port, 30, &back)) o->device_address = static_cast<int32_t>(back);
    // The port is initialised here only when a reinitialisation is pending, and the bit is cleared
    // so that the next attach does not repeat it.
    if (Has_status_bits(o, kObjStatusPortReinit)) {
      Dorvik_Initialize(port);
      Clear_status_bits(o, kObjStatusPortReinit);
    }
  }
  return 1;
}

// Initialising the port goes together with dropping the programmed mark, so status does not claim
// that the settings are still loaded. Answers 1 with or without a port.
int32_t Check_controller_LowCost(O* o) {
  if (Physical_port* port = Port_of(o)) Dorvik_Initialize(port);
  Clear_status_bits(o, kObjStatusPortReinit | kObjStatusProgrammed);
  return 1;
}

int32_t Set_sensor_type_LowCost(O* o, int32_t chip) {
  const int32_t r = Set_sensor_type_Spectro(o, chip);
  // Must follow the call above, which may halve sensor_columns in sensor mode 2. The copy is what
  // programming later sends to register 8.
  o->param98 = o->sensor_columns;
  return r;
}

// A mode other than 2 or 3 is stored as 1. The register code differs from the mode: 1 sends 1, 2
// sends 0 and 3 sends 2. The write result is not reported, and Program_controller_LowCost sends
// the mode again.
int32_t Set_timing_mode_online_LowCost(O* o, int32_t mode) {
  o->timing_mode = mode == 2 || mode == 3 ? mode : 1;
  Reg(o, 10, Timing_mode_code(o->timing_mode));
  return 1;
}

double Get_temperature_setpoint_LowCost(O* o) { return Priv(o)->set_point; }
// Keeps the requested value as given, while the code sent is limited to -77.5..50 degrees. For
// example, -20 is sent as (50 + 20) * 2 = 140.
int32_t Set_temperature_LowCost(O* o, double celsius) {
  Priv(o)->set_point = celsius;
  Reg(o, 11, Set_point_code(celsius));
  return 1;
}
int32_t Get_temperature_locked_LowCost(O* o) { return Lock_answer_Spectro(Read_register(o, 0x8C)); }
// The register counts half degrees below 50, so a raw 140 reads as -20. The lock slot is asked
// first because a missing sensor has its own fixed answer.
double Read_temperature_LowCost(O* o) {
  if (call_slot<int32_t>(o, kGet_temperature_locked) == kSpectroNoSensor) return kSpectroNoSensorCelsius;
  return 50.0 - Read_register(o, 0x80) / 2.0;
}

int32_t Write_nvram_LowCost(O* o, int32_t kind, int32_t address, const uint8_t* data, int32_t count) {
  return Write_memory_Spectro(o, kLink, kind, address, data, count);
}
int32_t Read_nvram_LowCost(O* o, int32_t kind, int32_t address, uint8_t* buffer, int32_t count) {
  return Read_memory_Spectro(o, kLink, kind, address, buffer, count);
}

// Sends the start with the frame count as its argument. Running is set only when the port accepts
// the output, and a missing port answers 0. It is called directly by Start_acquisition_LowCost,
// not through a slot.
int32_t Start_controller_LowCost(O* o) {
  Physical_port* port = Port_of(o);
  const uint32_t r = port != nullptr ? Dorvik_Special_Output(port, 21, static_cast<uint32_t>(o->frame_count166)) : 0;
  if (r != 0) Set_status_bits(o, kObjStatusRunning);
  return static_cast<int32_t>(r);
}

// These entries overwrite the generic methods installed before them, and a slot not listed here
// keeps its generic routine. The three start slots share one routine, so whichever is called, the
// registers are programmed before the start goes out.
const Register_slot kSlots[] = {
    Slot_of(kStart_acquisition, &Start_acquisition_LowCost),
    Slot_of(kStart_controller, &Start_acquisition_LowCost),
    Slot_of(kStart_run, &Start_acquisition_LowCost),
    Slot_of(kDestroy, &Destroy_LowCost),
    Slot_of(kSet_double_parameter, &Set_double_parameter_LowCost),
    Slot_of(kSet_long_parameter, &Set_long_parameter_LowCost),
    Slot_of(kGet_double_parameter, &Get_double_parameter_LowCost),
    Slot_of(kGet_long_parameter, &Get_long_parameter_LowCost),
    Slot_of(kGet_parameter_info, &Get_parameter_info_LowCost),
    Slot_of(kGet_enum_item, &Get_enum_item_LowCost),
    Slot_of(kSet_cleanscans, &Set_cleanscans_LowCost),
    Slot_of(kSet_exposuretime, &Set_exposuretime_LowCost),
    Slot_of(kGet_exposuretime_setting, &Get_exposuretime_setting_Spectro),
    Slot_of(kGet_exposuretime, &Get_exposuretime_LowCost),
    Slot_of(kSet_Exposure_Online, &Set_Exposure_Online_LowCost),
    Slot_of(kSet_acqmode, &Set_acqmode_Spectro),
    Slot_of(kGet_acqmode, &Get_acqmode_Spectro),
    Slot_of(kAttach_port, &Attach_port_LowCost),
    Slot_of(kCheck_controller, &Check_controller_LowCost),
    Slot_of(kSet_sensor_type, &Set_sensor_type_LowCost),
    Slot_of(kGet_controller_speeds, &Get_controller_speeds_Spectro),
    Slot_of(kGet_controller_version, &Get_controller_version_Spectro),
    Slot_of(kSet_controller_version, &Set_controller_version_Spectro),
    Slot_of(kSet_timing_mode_online, &Set_timing_mode_online_LowCost),
    Slot_of(kCheck_data, &Check_data_Spectro),
    Slot_of(kSet_frame_count, &Set_frame_count_Spectro),
    Slot_of(kSet_frame_count + 1, &Get_frame_count_Spectro),
    Slot_of(kStop_controller, &Stop_controller_LowCost),
    Slot_of(kStop_run, &Stop_controller_LowCost),
    Slot_of(kGet_temperature_setpoint, &Get_temperature_setpoint_LowCost),
    Slot_of(kSet_temperature, &Set_temperature_LowCost),
    Slot_of(kRead_temperature, &Read_temperature_LowCost),
    Slot_of(kGet_temperature_locked, &Get_temperature_locked_LowCost),
    Slot_of(kProgram_controller, &Program_controller_LowCost),
    Slot_of(kWrite_nvram, &Write_nvram_LowCost),
    Slot_of(kRead_nvram, &Read_nvram_LowCost),
};

const Register_family kFamily{kControllerTypeLowCost, sizeof(P), kSlots, sizeof kSlots / sizeof kSlots[0], nullptr, 0};

}  // namespace

const Spectro_link& LowCost_link() { return kLink; }

// Returns null when the base cannot allocate. The integer argument is not used.
Controller_object* Create_controller_LowCost(int32_t) {
  O* o = Create_register_controller(kFamily);
  if (o == nullptr) return nullptr;
  Set_defaults_LowCost(o);
  return o;
}

void Set_defaults_LowCost(O* o) {
  Priv(o)->exposure_ms = 0;
  Set_defaults_Spectro(o, kControllerTypeLowCost, kName);
}

// The status bits are cleared before the first write, so a failed attempt leaves the controller
// marked as neither programmed nor running. Programmed is set again only after an attempt has gone
// through completely. Start_acquisition_LowCost relies on the 0 answer to stop there.
int32_t Program_controller_LowCost(O* o) {
  if (Physical_port* port = Port_of(o)) Dorvik_Initialize(port);
  Clear_status_bits(o, kObjStatusPortReinit | kObjStatusRunning | kObjStatusProgrammed);
  const double p194 = get_double_word(o, kWSpectroParam194);
  bool ok = false;
  for (int attempt = 0; attempt < 2 && !ok; ++attempt) {
    // The chain stops at the first refused write, and the second attempt starts again from
    // register 7. Register 7 is held at 0 while the other settings load. The range test on
    // parameter 194 sits in the chain, so a value outside 0..30 fails both attempts; 10.0 is sent
    // as 5.
    ok = Reg(o, 7, 0) && Reg(o, 20, o->acqmode == 3 ? 1 : 0) && Reg(o, 17, get_word(o, kWSpectroParam195) & 0xFF) &&
         p194 >= 0.0 && p194 <= 30.0 && Reg(o, 6, static_cast<int32_t>(p194 / 2.0)) &&
         Reg(o, 10, Timing_mode_code(o->timing_mode)) && Reg(o, 5, Exposure_steps(o)) && Reg(o, 8, o->param98) &&
         Reg(o, 11, Set_point_code(Priv(o)->set_point)) && Reg(o, 9, o->cleanscans);
    if (ok) {
      Program_regions_LowCost(o);
      // The enable value goes out last, after the region registers have been written.
      ok = Reg(o, 7, get_word(o, kWSpectroEnable205));
    }
  }
  if (!ok) return 0;
  Set_status_bits(o, kObjStatusProgrammed);
  return 1;
}

// Uses just the first node of each region list. A pattern flag that is set while its list is empty
// is cleared, and the full sensor is used instead. The registers describe columns only; the row
// region affects nothing but the image height.
int32_t Program_regions_LowCost(O* o) {
  const int32_t w = o->sensor_columns;
  int32_t start = 1, end = w, group = 1;
  const auto* first = static_cast<const Access_rect_node*>(o->regions_by_x);
  if (o->use_accesspattern_x != 0 && first != nullptr) {
    start = first->x_start;
    end = first->x_end;
    group = first->group_x > 0 ? first->group_x : 1;
  } else {
    o->use_accesspattern_x = 0;
  }
  // A region stored with its ends reversed is put in order before clamping, so length below is at
  // least 1 for a sensor with columns.
  if (start > end) std::swap(start, end);
  auto clamp = [w](int32_t v) { return v < 1 ? 1 : v > w ? w : v; };
  start = clamp(start);
  end = clamp(end);
  const int32_t length = end - start + 1;
  // With 1024 columns, region 101..300, group 2, 10 leading and 5 trailing dummies, register 13
  // gets 110, register 14 gets 200 and register 23 gets 1024 - 300 + 5 = 729.
  const bool ok = Reg(o, 12, group) && Reg(o, 13, start + o->col_predummy - 1) && Reg(o, 14, length) &&
                  Reg(o, 15, call_slot<int32_t>(o, 96)) && Reg(o, 23, w - end + o->col_postdummy);
  // Integer division drops an incomplete last group: 201 columns in groups of 2 give a width of
  // 100.
  o->image_width = o->image_width2 = length / group;
  const auto* first_y = static_cast<const Access_rect_node*>(o->regions_by_y);
  int32_t rows = o->sensor_rows;
  if (o->use_accesspattern_y != 0 && first_y != nullptr) {
    rows = first_y->y_end - first_y->y_start + 1;
  } else {
    o->use_accesspattern_y = 0;
  }
  o->image_height = o->image_height2 = rows;
  return ok ? 1 : 0;
}

// Initialises the port, programs every register, then starts. A programming failure skips the
// start and returns 0, but the new-frame bits at the end are cleared either way.
int32_t Start_acquisition_LowCost(O* o) {
  if (Physical_port* port = Port_of(o)) Dorvik_Initialize(port);
  int32_t result = Program_controller_LowCost(o);
  if (result != 0) {
    call_slot<int32_t>(o, kClear_status_bits, static_cast<int32_t>(kObjStatusRunClearBits));
    // When no_controller_start is set, the controller is only programmed: no start output is sent,
    // and the result is that of the programming.
    if (o->no_controller_start == 0) {
      for (int i = 0; i < kStartClears; ++i) Reg(o, 24, 0);
      if (auto* d = static_cast<Datacollect_object*>(o->datacollect)) {
        // Collection is enabled before the start output, so it is already on when the controller
        // begins.
        Kelda_Initialize(d);
        Kelda_Enable(d);
      }
      result = Start_controller_LowCost(o);
    }
  }
  Clear_status_bits(o, kObjStatusNewFrame | kObjStatusFrame40);
  return result;
}

// The port is disabled first and given 100 ms before it is initialised again; register 7 is
// rewritten after that. The Running bit is not touched in this routine.
int32_t Stop_controller_LowCost(O* o) {
  Physical_port* port = Port_of(o);
  if (port != nullptr) Dorvik_Disable(port);
  os::sleep_ms(kStopPauseMs);
  if (port != nullptr) Dorvik_Initialize(port);
  Reg(o, 7, get_word(o, kWSpectroEnable205));
  return 1;
}

// Register 5 carries 16 bits of 5 ms steps: a longer exposure is refused
// rather than cut.
int32_t Set_exposuretime_LowCost(O* o, double value) {
  const double ms = Exposure_ms_Spectro(o, value);
  // Written as a negated range test so that NaN is refused too. The small tolerance lets a unit
  // conversion that lands just above the maximum pass.
  if (!(ms >= 0.0 && ms <= kLowCostMaxExposureMs + 1e-6)) return Refuse_value(o);
  o->exposuretime_setting = value;
  // Whole milliseconds are kept. The 1e-9 stops rounding noise from costing one: 299.9999999999
  // becomes 300, while 12.7 becomes 12.
  Priv(o)->exposure_ms = static_cast<double>(static_cast<int64_t>(ms + 1e-9));
  return 1;
}

int32_t Set_Exposure_Online_LowCost(O* o, double value, int32_t unit) {
  const bool was_running = Running(o);
  if (was_running) call_slot<int32_t>(o, kStop_acquisition);
  // The unit has to change before the value, because Set_exposuretime_LowCost converts the value
  // with the unit stored in the object.
  int32_t r = call_slot<int32_t>(o, kSet_expoTUnit, unit);
  if (r == 0) return 0;
  r = Set_exposuretime_LowCost(o, value);
  if (r == 0) return 0;
  r = Write_register(o, 5, Exposure_steps(o));
  // The restart programs all registers again, register 5 included, so its result replaces that of
  // the single write above.
  if (was_running) r = call_slot<int32_t>(o, kStart_acquisition);
  return r;
}

int32_t Destroy_LowCost(O* o) {
  if (o == nullptr) return 0;
  call_slot<int32_t>(o, kStop_acquisition);
  // Has to happen before the base routine destroys the port. Code 0 corresponds to a set point of
  // 50 degrees, the top of the range.
  Write_register(o, 11, 0);
  return Destroy_register_controller(o);
}

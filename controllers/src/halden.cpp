// The Halden THESSEL-100 controller object: every setting is a command on
// the FTDI byte stream, and after the start command the same stream carries
// the frames, which the data collection (kind 22) reads in its check step.
// While the running bit is set no exchange touches the stream: settings are
// stored for the next programming and raw accesses are refused.
#include <cstring>

#include "controllers/halden.h"
#include "controllers/register_controller.h"
#include "core/errors.h"
#include "core/generic.h"
#include "core/lifecycle.h"
#include "core/sensor.h"
#include "core/manager.h"
#include "datacollect/kelda.h"
#include "platform/os.h"
#include "port/dorvik.h"

namespace {

using O = Controller_object;
using P = Halden_private_block;

// Maps the controller's slots to numbered commands on the port, with the settings held in the
// object and its private block. Creation fills the defaults, choosing the interface makes the port
// and the data collection, and programming then sends the stored settings and regions in one
// sequence. Starting sends command 21 and sets the running bit, which Link_write, Link_read and
// the raw accesses test before they use the port. Setters therefore store first and send second: a
// command that is held back goes out with the next programming.
P* Priv(O* o) { return Private_of<P>(o); }
Physical_port* Port_of(O* o) { return static_cast<Physical_port*>(o->port); }
Datacollect_object* Dc_of(O* o) { return static_cast<Datacollect_object*>(o->datacollect); }
bool Running(const O* o) { return Has_status_bits(o, kObjStatusRunning); }
// Without a manager the number is 1.
int32_t Controller_number_now() {
  const Controller_manager* m = Get_controller_manager();
  return m != nullptr ? m->current_controller_number : 1;
}

constexpr char kName[] = "Halden THESSEL-100 controller";
constexpr int32_t kMsgInterface = 135;
constexpr int32_t kCategoryInterface = 180;
constexpr int32_t kNoSensor = kSpectroNoSensor;
constexpr double kNoSensorCelsius = kSpectroNoSensorCelsius;
constexpr uint32_t kStopPauseMs = 100;
constexpr int kStartClears = 40;

// ---- The link of the shared parameter code -------------------------------------------
int32_t Link_write(O* o, int32_t n, int32_t value) {
  // A result of 0 means running or no reply byte at all; a caller that must tell the two apart has
  // to test the running bit itself.
  if (Running(o)) return 0;
  return Write_command_Halden(Port_of(o), n, value);
}
int32_t Link_read(O* o, int32_t n, bool* answered) {
  if (Running(o)) {
    *answered = false;
    return 0;
  }
  return Read_command_Halden(Port_of(o), n, answered);
}
Spectro_state Link_state(O* o) {
  P* p = Priv(o);
  // These are pointers into the private block, so what the shared parameter code writes through
  // them is what the next programming sends. They must not outlive the object.
  return Spectro_state{&p->set_point, &p->analog1, &p->analog2, &p->device_number, &p->escape_flag};
}
int32_t Link_escape(O* o, int32_t on) { return Send_escape_frames_Halden(Port_of(o), on); }

const Spectro_link kLink{&Link_write, &Link_read, kBankPauseMs, kSpectroColumnHalden, &Link_state, true, &Link_escape};

// A command of the programming: sent only while the stream is free.
bool Cmd(O* o, int32_t n, int32_t value) { return Link_write(o, n, value) != 0; }

bool Send_exposure(O* o) {
  int32_t m = 1, n = 0;
  Exposure_code(Priv(o)->exposure_ms, &m, &n);
  // Command 5 is held back when 30 gets no reply, and the caller sees false for either failure.
  if (!Cmd(o, 30, m)) return false;
  return Cmd(o, 5, n);
}

// ---- Slots ----------------------------------------------------------------------------------
int32_t Set_double_parameter_Halden(O* o, int32_t c, double v) { return Set_double_parameter_Spectro(o, kLink, c, v); }
int32_t Set_long_parameter_Halden(O* o, int32_t c, int32_t v) { return Set_long_parameter_Spectro(o, kLink, c, v); }
int32_t Get_double_parameter_Halden(O* o, int32_t c, double* v) { return Get_double_parameter_Spectro(o, kLink, c, v); }
int32_t Get_long_parameter_Halden(O* o, int32_t c, int32_t* v) { return Get_long_parameter_Spectro(o, kLink, c, v); }
int32_t Get_parameter_info_Halden(O* o, int32_t c, Parameter_info* i) { return Get_parameter_info_Spectro(o, kLink, c, i); }
int32_t Get_enum_item_Halden(O*, int32_t c, int32_t i, int32_t* v) { return Get_enum_item_Spectro(kLink, c, i, v); }

int32_t Set_cleanscans_Halden(O* o, int32_t n) {
  if (!Store_cleanscans_Spectro(o, n)) return 0;
  // The command's result is dropped on purpose: the count is already stored, and programming sends
  // it again as command 9.
  Cmd(o, 9, n);
  return 1;
}



int32_t Attach_port_Halden(O* o, int32_t address) {
  Physical_port* port = Port_of(o);
  if (port == nullptr) return 0;
  // The address goes in as parameter 8 before the first initialisation and as parameter 30 after
  // the interface reset. Only the last Dorvik_Initialize decides the result.
  Dorvik_SetLongParam(port, 8, static_cast<uint32_t>(address));
  o->device_address = address;
  Dorvik_Initialize(port);
  Dorvik_Reset_Interface(port);
  Dorvik_SetLongParam(port, 30, static_cast<uint32_t>(address));
  return static_cast<int32_t>(Dorvik_Initialize(port));
}

int32_t Check_controller_Halden(O* o) {
  if (Physical_port* port = Port_of(o)) Dorvik_Initialize(port);
  // With the programmed bit cleared the controller counts as not set up, whether or not there was
  // a port to initialise.
  Clear_status_bits(o, kObjStatusPortReinit | kObjStatusProgrammed);
  return 1;
}

int32_t Set_sensor_type_Halden(O* o, int32_t chip) {
  const int32_t r = Set_sensor_type_Spectro(o, chip);
  // Taken after the shared setter, so a column count changed there is the one used. 2048 columns
  // give 512, which programming sends as command 8.
  o->param98 = o->sensor_columns / 4;
  o->param60 = 4;
  return r;
}


int32_t Set_interface_type_Halden(O* o, int32_t type, uint32_t) {
  if (type != kHaldenInterface) {
    Report_routine_error(o, kCategoryInterface, kMsgInterface);
    o->status = kObjStatusInvalidValue;
    return 0;
  }
  // The old binding has to be released before o->port is overwritten below, while the object still
  // refers to it.
  if (o->port != nullptr) Release_interface_binding(o);
  o->interface_type = kHaldenInterface;
  o->bus_type = 1;
  auto* port = Dorvik_Create_physical_port(kHaldenPortType);
  // Stored before the null test, so a failed creation leaves o->port null. The interface type is
  // already set by then, although the result is 0.
  o->port = port;
  set_slot(o, kEnable_data_path, &Enable_data_path_Generic);
  if (port == nullptr) return 0;
  if (o->datacollect == nullptr) {
    Datacollect_object* d = Kelda_Create_datacollect_object(static_cast<uint32_t>(kHaldenInterface),
                                                            static_cast<uint32_t>(o->datacollect_mode));
    // A data collection that can't be created still leaves the result at 1; the start routines
    // test for null for this reason.
    if (d != nullptr) {
      o->datacollect = d;
      o->datacollect_valid = 1;
      Kelda_SetPhysicalPort(d, port);
      Kelda_SetLongParam(d, kDcBoard, static_cast<uint32_t>(Controller_number_now()));
    }
  }
  return 1;
}

int32_t Set_timing_mode_online_Halden(O* o, int32_t mode) {
  // Anything other than 2 or 3 becomes 1. The stored mode is the corrected one, and it is what
  // command 10 and a later programming encode.
  o->timing_mode = mode == 2 || mode == 3 ? mode : 1;
  Cmd(o, 10, Timing_mode_code(o->timing_mode));
  return 1;
}


int32_t Write_port_register_Halden(O* o, int32_t command, int32_t value) {
  if (Running(o)) return 0;
  return Write_command_Halden(Port_of(o), command, value);
}
int32_t Read_port_register_Halden(O* o, int32_t number) {
  // No answered flag is passed on, so the caller can't tell a 0 read from the controller from the
  // 0 given while running.
  if (Running(o)) return 0;
  return Read_command_Halden(Port_of(o), number);
}

double Get_temperature_setpoint_Halden(O* o) { return Priv(o)->set_point; }
int32_t Set_temperature_Halden(O* o, double celsius) {
  // Stored before sending, so the getter and the next programming use the new set point even when
  // command 11 is held back or unanswered.
  Priv(o)->set_point = celsius;
  Cmd(o, 11, Set_point_code(celsius));
  return 1;
}
// Read 12: 0 locked (1), 1 not locked (0), 255 no sensor. A read without a
// reply counts as no sensor. While running: the last value read.
int32_t Get_temperature_locked_Halden(O* o) {
  P* p = Priv(o);
  if (!Running(o)) {
    bool answered = false;
    const int32_t v = Read_command_Halden(Port_of(o), 12, &answered);
    p->last_lock = answered ? v : kNoSensor;
  }
  return Lock_answer_Spectro(p->last_lock);
}
double Read_temperature_Halden(O* o) {
  P* p = Priv(o);
  // Asked through the slot, which on an idle controller makes an exchange of its own: a
  // temperature read then costs read 12 followed by read 0.
  if (call_slot<int32_t>(o, kGet_temperature_locked) == kNoSensor) return kNoSensorCelsius;
  if (!Running(o)) {
    bool answered = false;
    const int32_t v = Read_command_Halden(Port_of(o), 0, &answered);
    if (!answered) return kNoSensorCelsius;
    p->last_temperature_code = v;
    p->temperature_read = 1;
  }
  // While running, before a first successful read, there is no code to convert, so the set point
  // is given in its place.
  if (p->temperature_read == 0) return p->set_point;
  // The code counts half degrees down from 50: code 0 is 50.0, code 100 is 0.0 and code 180 is
  // -40.0.
  return 50.0 - p->last_temperature_code / 2.0;
}

int32_t Write_nvram_Halden(O* o, int32_t kind, int32_t address, const uint8_t* data, int32_t count) {
  return Write_memory_Spectro(o, kLink, kind, address, data, count);
}
int32_t Read_nvram_Halden(O* o, int32_t kind, int32_t address, uint8_t* buffer, int32_t count) {
  return Read_memory_Spectro(o, kLink, kind, address, buffer, count);
}
int32_t Pass_through_serial_Halden(O* o, void* buffer, int32_t count, int32_t direction) {
  return static_cast<int32_t>(Dorvik_PassThroughSerial(Port_of(o), buffer, static_cast<uint32_t>(count),
                                                       static_cast<uint32_t>(direction)));
}

// Regions of the x-ordered list in insertion order from the list head.
int32_t Region_count(O* o) {
  int32_t n = 0;
  for (auto* r = static_cast<const Access_rect_node*>(o->regions_by_x); r != nullptr; r = r->newer) ++n;
  return n;
}

// Both start slots share one function, as do both stop slots, so a change to either function
// changes both entries. The Spectro entries are shared routines placed here without a Halden
// wrapper.
const Register_slot kSlots[] = {
    Slot_of(kStart_acquisition, &Start_acquisition_Halden),
    Slot_of(kStart_run, &Start_acquisition_Halden),
    Slot_of(kDestroy, &Destroy_Halden),
    Slot_of(kSet_double_parameter, &Set_double_parameter_Halden),
    Slot_of(kSet_long_parameter, &Set_long_parameter_Halden),
    Slot_of(kGet_double_parameter, &Get_double_parameter_Halden),
    Slot_of(kGet_long_parameter, &Get_long_parameter_Halden),
    Slot_of(kGet_parameter_info, &Get_parameter_info_Halden),
    Slot_of(kGet_enum_item, &Get_enum_item_Halden),
    Slot_of(kSet_cleanscans, &Set_cleanscans_Halden),
    Slot_of(kSet_exposuretime, &Set_exposuretime_Halden),
    Slot_of(kGet_exposuretime_setting, &Get_exposuretime_setting_Spectro),
    Slot_of(kGet_exposuretime, &Get_exposuretime_Halden),
    Slot_of(kSet_Exposure_Online, &Set_Exposure_Online_Halden),
    Slot_of(kSet_acqmode, &Set_acqmode_Spectro),
    Slot_of(kGet_acqmode, &Get_acqmode_Spectro),
    Slot_of(kAttach_port, &Attach_port_Halden),
    Slot_of(kCheck_controller, &Check_controller_Halden),
    Slot_of(kSet_sensor_type, &Set_sensor_type_Halden),
    Slot_of(kGet_controller_speeds, &Get_controller_speeds_Spectro),
    Slot_of(kGet_controller_version, &Get_controller_version_Spectro),
    Slot_of(kSet_controller_version, &Set_controller_version_Spectro),
    Slot_of(kSet_interface_type, &Set_interface_type_Halden),
    Slot_of(kSet_timing_mode_online, &Set_timing_mode_online_Halden),
    Slot_of(kCheck_data, &Check_data_Spectro),
    Slot_of(kSet_frame_count, &Set_frame_count_Spectro),
    Slot_of(kSet_frame_count + 1, &Get_frame_count_Spectro),
    Slot_of(kStart_controller, &Start_controller_Halden),
    Slot_of(kStop_controller, &Stop_controller_Halden),
    Slot_of(kStop_run, &Stop_controller_Halden),
    Slot_of(kWrite_port_register, &Write_port_register_Halden),
    Slot_of(kRead_port_register, &Read_port_register_Halden),
    Slot_of(kGet_temperature_setpoint, &Get_temperature_setpoint_Halden),
    Slot_of(kSet_temperature, &Set_temperature_Halden),
    Slot_of(kRead_temperature, &Read_temperature_Halden),
    Slot_of(kGet_temperature_locked, &Get_temperature_locked_Halden),
    Slot_of(kProgram_controller, &Program_controller_Halden),
    Slot_of(kWrite_nvram, &Write_nvram_Halden),
    Slot_of(kRead_nvram, &Read_nvram_Halden),
    Slot_of(414, &Pass_through_serial_Halden),
};

// The row count is computed from the table, so a new slot row needs no second edit here.
const Register_family kFamily{kControllerTypeHalden, sizeof(P), kSlots, sizeof kSlots / sizeof kSlots[0], nullptr, 0};

}  // namespace

const Spectro_link& Halden_link() { return kLink; }

Controller_object* Create_controller_Halden(int32_t) {
  O* o = Create_register_controller(kFamily);
  if (o == nullptr) return nullptr;
  // Set at creation only: the assignments in Set_defaults_Halden leave both fields alone.
  Priv(o)->device_number = 1;
  Priv(o)->escape_flag = 0;
  Set_defaults_Halden(o);
  return o;
}

void Set_defaults_Halden(O* o) {
  P* p = Priv(o);
  p->exposure_ms = 0;
  // The assignments after this call must stay after it, so that the Halden values replace whatever
  // the shared defaults stored in the same fields.
  Set_defaults_Spectro(o, kControllerTypeHalden, kName);
  o->cleanscans = 1;
  p->analog1 = 8.0;
  p->analog2 = 14.0;
  o->timing_mode = 1;
}

// Sends the whole setup between two uses of command 7, first with 0 and at the end with the
// configured word. The running bit has to be cleared before the first command, because Link_write
// turns every command down while it is set. The programmed bit is set only after the closing
// command 7 was answered.
int32_t Program_controller_Halden(O* o) {
  if (Physical_port* port = Port_of(o)) Dorvik_Initialize(port);
  // A programming that fails leaves the programmed bit clear.
  Clear_status_bits(o, kObjStatusPortReinit | kObjStatusRunning | kObjStatusProgrammed);
  // The controller holds 32 regions: a longer list is refused before anything goes out.
  if (o->use_accesspattern_x != 0 && Region_count(o) > kHaldenMaxRegions) return Refuse_value(o);
  P* p = Priv(o);
  bool ok = false;
  // The chain stops at the first command without a reply, and the second attempt begins again at
  // command 7 with 0, so a half-sent setup is never continued from the middle.
  for (int attempt = 0; attempt < 2 && !ok; ++attempt) {
    // Each analog code is tested before its command, so a negative code ends the attempt instead
    // of being sent as a 16-bit value.
    ok = Cmd(o, 7, 0) && Cmd(o, 20, o->acqmode == 3 ? 1 : 0) && Cmd(o, 17, get_word(o, kWSpectroParam195)) &&
         Analog_code(p->analog1) >= 0 && Cmd(o, 6, Analog_code(p->analog1)) && Analog_code(p->analog2) >= 0 &&
         Cmd(o, 32, Analog_code(p->analog2)) && Cmd(o, 10, Timing_mode_code(o->timing_mode)) &&
         Send_exposure(o) && Cmd(o, 8, o->param98) && Cmd(o, 11, Set_point_code(p->set_point)) &&
         Cmd(o, 9, o->cleanscans);
    if (ok) {
      Program_regions_Halden(o);
      ok = Cmd(o, 7, get_word(o, kWSpectroEnable205));
    }
  }
  if (!ok) return 0;
  Set_status_bits(o, kObjStatusProgrammed);
  return 1;
}

// Turns the region list into spans, sends them as skip and length pairs, and derives the image
// size from the same spans. After the first failed command ok holds back all further ones, but the
// computation goes on, so the image size is stored even when the result is 0.
int32_t Program_regions_Halden(O* o) {
  struct Span {
    int32_t start, end, group;
  };
  const int32_t w = o->sensor_columns;
  Span spans[kHaldenMaxRegions];
  int32_t count = 0, group_y = 1;
  bool ok = Cmd(o, 28, 0);
  const auto* head = static_cast<const Access_rect_node*>(o->regions_by_x);
  if (o->use_accesspattern_x == 0 || head == nullptr) {
    // An empty list counts as no pattern: the flag is cleared and one span covers all columns with
    // group 1.
    o->use_accesspattern_x = 0;
    spans[count++] = Span{1, w, 1};
  } else {
    // The bound protects the fixed array when this function is called without the length check of
    // Program_controller_Halden.
    for (const auto* r = head; r != nullptr && count < kHaldenMaxRegions; r = r->newer) {
      spans[count++] = Span{r->x_start, r->x_end, r->group_x > 0 ? r->group_x : 1};
      // There is one y group for the whole frame, and the last region's value wins. Raising 0 or
      // less to 1 also keeps the division of sensor_rows below valid.
      group_y = r->group_y > 0 ? r->group_y : 1;
    }
  }
  bool shared = true, all_single = true;
  for (int32_t i = 0; i < count; ++i) {
    shared = shared && spans[i].group == spans[0].group;
    // True while each span makes exactly one output pixel. The division is whole: 8 columns in
    // groups of 8 give 1, and so do 15.
    all_single = all_single && (spans[i].end - spans[i].start + 1) / spans[i].group == 1;
  }
  const int32_t common = shared ? spans[0].group : 0;
  // With one pixel per span, the common group is sent, or 0 when the groups differ: 8 and 8 send
  // 8, 8 and 16 send 0. As soon as one span makes more or fewer pixels, the first span's group is
  // sent.
  ok = ok && Cmd(o, 12, all_single ? common : spans[0].group);
  ok = ok && Cmd(o, 29, group_y);
  int32_t image_x = 0;
  for (int32_t i = 0; i < count; ++i) {
    const int32_t length = spans[i].end - spans[i].start + 1;
    // The first skip counts the columns before the region plus the dummies; later ones are the
    // start minus the previous end, so adjoining regions give 1. A first region starting at 11
    // with 5 dummies gives 15.
    const int32_t skip = i == 0 ? spans[i].start - 1 + o->col_predummy : spans[i].start - spans[i - 1].end;
    ok = ok && Cmd(o, 13, skip);
    ok = ok && Cmd(o, 14, length);
    // Only whole groups count: 100 columns in groups of 8 add 12 pixels.
    image_x += length / spans[i].group;
  }
  ok = ok && Cmd(o, 15, call_slot<int32_t>(o, 96));
  // The rest of the line behind the last span: with 2048 columns, an end of 100 and no dummies,
  // 1948 is sent.
  ok = ok && Cmd(o, 23, w - spans[count - 1].end + o->col_postdummy);
  // The controller reads whole sensor columns: the frame has the sensor's
  // rows in groups of the y group size.
  o->image_height = o->image_height2 = o->sensor_rows / group_y;
  o->image_width = o->image_width2 = image_x;
  return ok ? 1 : 0;
}

int32_t Start_controller_Halden(O* o) {
  if (Datacollect_object* d = Dc_of(o)) Kelda_Initialize(d);
  // Sent without waiting for a reply, because frames follow on the same stream, and the reply wait
  // would take their first bytes and flush the rest.
  const int32_t sent = Write_command_noreply_Halden(Port_of(o), 21, o->frame_count166);
  // Set only when bytes went out; from here on Link_write and Link_read turn exchanges down.
  if (sent != 0) Set_status_bits(o, kObjStatusRunning);
  return sent;
}

int32_t Start_acquisition_Halden(O* o) {
  call_slot<int32_t>(o, kClear_status_bits, static_cast<int32_t>(kObjStatusRunClearBits));
  int32_t result = 1;
  // With no_controller_start set, nothing is sent and the result stays 1.
  if (o->no_controller_start == 0) {
    // These clears wait for their replies, so they must come before the running bit is set. A
    // silent controller costs about 25 ms for each, roughly a second for all 40.
    for (int i = 0; i < kStartClears; ++i) Cmd(o, 24, 0);
    if (Datacollect_object* d = Dc_of(o)) {
      // The data collection is made ready before command 21, since frames can arrive as soon as
      // that command is out.
      Kelda_Initialize(d);
      Kelda_Enable(d);
    }
    result = Start_controller_Halden(o);
  }
  Clear_status_bits(o, kObjStatusNewFrame | kObjStatusFrame40);
  return result;
}

// Does not clear the running bit itself, so Link_write goes on turning commands down until another
// routine clears it. Having no port counts as stopped.
int32_t Stop_controller_Halden(O* o) {
  Physical_port* port = Port_of(o);
  if (port == nullptr) return 1;
  Dorvik_Disable(port);
  os::sleep_ms(kStopPauseMs);
  Dorvik_Initialize(port);
  // The stream is the commands' again once the controller stops: sent even
  // while the running bit is still set.
  Write_command_Halden(port, 7, get_word(o, kWSpectroEnable205));
  return 1;
}

int32_t Set_exposuretime_Halden(O* o, double value) {
  Parameter_info info{};
  if (call_slot<int32_t>(o, kIsAvail, kParamExposureTime, &info) == 0) return Refuse_value(o);
  const double ms = Exposure_ms_Spectro(o, value);
  // The limits are in seconds and the exposure in milliseconds. The small margin absorbs rounding
  // of the maximum, and the negated form also refuses a NaN.
  if (!(ms >= info.minimum * 1000.0 && ms <= info.maximum * 1000.0 + 1e-6)) return Refuse_value(o);
  o->exposuretime_setting = value;
  // Cut to whole milliseconds, with a margin for values just below one: 2.7 becomes 2,
  // 2.9999999999 becomes 3. The setting keeps the value as given. Nothing is sent here;
  // programming or Set_Exposure_Online_Halden does that.
  Priv(o)->exposure_ms = static_cast<double>(static_cast<int64_t>(ms + 1e-9));
  Mark_readout(o, 0x1);
  return 1;
}

double Get_exposuretime_Halden(O* o) {
  return Exposure_in_unit_Spectro(o, Priv(o)->exposure_ms);
}

int32_t Set_Exposure_Online_Halden(O* o, double value, int32_t unit) {
  // Stopped first, because Send_exposure goes through Link_write, which refuses while running. The
  // acquisition is not started again here.
  if (Running(o)) call_slot<int32_t>(o, kStop_acquisition);
  // The unit goes first, since the setter below converts the value without being given a unit. It
  // stays changed if the value is then refused.
  int32_t r = call_slot<int32_t>(o, kSet_expoTUnit, unit);
  if (r == 0) return 0;
  r = Set_exposuretime_Halden(o, value);
  if (r == 0) return 0;
  return Send_exposure(o) ? 1 : 0;
}

int32_t Destroy_Halden(O* o) {
  if (o == nullptr) return 0;
  call_slot<int32_t>(o, kStop_acquisition);
  // Written directly and not through Link_write, so a running bit that is still set can't hold it
  // back. It has to precede the destruction below, after which the object is gone.
  Write_command_Halden(Port_of(o), 11, 0);
  return Destroy_register_controller(o);
}

// The empty controller (types 19, 21) and the Jorrin (type 20): one
// constructor body over the register-level base with a row per kind, the
// thin programming, start and stop, the parameters, and the empty
// controller's head temperature and NVRAM through the KX133 routines.
#include "controllers/empty.h"

#include <cmath>
#include <cstring>

#include "controllers/register_controller.h"
#include "core/errors.h"
#include "core/memory.h"
#include "core/regions.h"
#include "core/registers.h"
#include "core/sensor.h"
#include "datacollect/kelda.h"
#include "kx133/kx133.h"
#include "kx133/kx133_program.h"
#include "kx133/kx133_registers.h"
#include "port/dorvik.h"
#include "seriallink/murrel.h"

namespace {

using O = Controller_object;

Physical_port* Port_of(O* o) { return static_cast<Physical_port*>(o->port); }
KX133_private_block* Block_of(O* o) { return static_cast<KX133_private_block*>(o->private_block); }

constexpr int32_t kCapabilityBits = 0x3839;
constexpr int32_t kDefaultSpeed = 11;
constexpr int32_t kDefaultSpeedMask = 5120;
constexpr int32_t kReadoutBlockColumns = 100;
constexpr double kTemperatureZero = 25.0;
constexpr int32_t kLargestTemperatureCode = 255;
constexpr int32_t kTemperatureReads = 10;
constexpr uint32_t kRegisterLock = 66;
constexpr uint32_t kRegisterTemperature = 70;
constexpr int32_t kNvramTestBytes = 100;
constexpr int32_t kNvramScratchBytes = 2048;
constexpr int32_t kSlotControlBit01 = 265;
constexpr int32_t kSlotParam60 = 96;
constexpr int32_t kSlotParam61 = 98;
constexpr int32_t kSlotFullRows = 133;     // the sensor's rows, oriented
constexpr int32_t kSlotFullColumns = 134;  // the sensor's columns, oriented
constexpr char kName[] = "Empty controller";

// What sets the two kinds apart.
struct Thin_kind {
  int32_t type_reported;
  int32_t chip;
  bool temperature;  // the head temperature and NVRAM of the KX133 head
};
constexpr Thin_kind kEmptyKind{kControllerTypeEmpty, kChipEmpty, true};
constexpr Thin_kind kJorrinKind{kControllerTypeJorrin, kChipJorrin, false};

const Register_slot kEmptySlots[] = {
    Slot_of(kDestroy, &Destroy_Empty),
    Slot_of(kSet_double_parameter, &Set_double_parameter_Empty),
    Slot_of(kGet_double_parameter, &Get_double_parameter_Empty),
    Slot_of(kSet_long_parameter, &Set_long_parameter_Empty),
    Slot_of(kGet_long_parameter, &Get_long_parameter_Empty),
    Slot_of(kGet_parameter_info, &Get_parameter_info_Empty),
    Slot_of(kGet_enum_item, &Get_enum_item_Empty),
    Slot_of(kCheck_controller, &Check_controller_Empty),
    Slot_of(kSet_sensor_type, &Set_sensor_type_Empty),
    Slot_of(kCheck_data, &Check_data_Empty),
    Slot_of(kStart_controller, &Start_controller_Empty),
    Slot_of(kStop_controller, &Stop_controller_Empty),
    Slot_of(kStart_run, &Start_run_Empty),
    Slot_of(kStop_run, &Stop_run_Empty),
    Slot_of(kDownload_scan_program, &Download_scan_program_KX133),
    Slot_of(kGet_temperature_setpoint, &Get_temperature_setpoint_Empty),
    Slot_of(kSet_temperature, &Set_temperature_Empty),
    Slot_of(kRead_temperature, &Read_temperature_Empty),
    Slot_of(kGet_temperature_locked, &Get_temperature_locked_Empty),
    Slot_of(kProgram_controller, &Program_controller_Empty),
    Slot_of(kWrite_nvram, &Write_nvram_KX133_5MHz),
    Slot_of(kRead_nvram, &Read_nvram_KX133_5MHz),
};

const Register_slot kJorrinSlots[] = {
    Slot_of(kDestroy, &Destroy_Jorrin),
    Slot_of(kSet_double_parameter, &Set_double_parameter_Jorrin),
    Slot_of(kGet_double_parameter, &Get_double_parameter_Jorrin),
    Slot_of(kSet_long_parameter, &Set_long_parameter_Jorrin),
    Slot_of(kGet_long_parameter, &Get_long_parameter_Jorrin),
    Slot_of(kGet_parameter_info, &Get_parameter_info_Jorrin),
    Slot_of(kGet_enum_item, &Get_enum_item_Jorrin),
    Slot_of(kCheck_controller, &Check_controller_Jorrin),
    Slot_of(kSet_sensor_type, &Set_sensor_type_Jorrin),
    Slot_of(kGet_image_size_y, &Get_image_size_y_Jorrin),
    Slot_of(kGet_image_size_x, &Get_image_size_x_Jorrin),
    Slot_of(kCheck_data, &Check_data_Jorrin),
    Slot_of(kStart_controller, &Start_controller_Jorrin),
    Slot_of(kStop_controller, &Stop_controller_Jorrin),
    Slot_of(kStart_run, &Start_run_Jorrin),
    Slot_of(kStop_run, &Stop_run_Jorrin),
    Slot_of(kGet_temperature_setpoint, &Get_temperature_setpoint_Jorrin),
    Slot_of(kSet_temperature, &Set_temperature_Jorrin),
    Slot_of(kRead_temperature, &Read_temperature_Jorrin),
    Slot_of(kGet_temperature_locked, &Get_temperature_locked_Jorrin),
    Slot_of(kProgram_controller, &Program_controller_Jorrin),
};

const Register_family kEmptyFamily{kControllerTypeEmpty, sizeof(KX133_private_block), kEmptySlots,
                                   sizeof kEmptySlots / sizeof kEmptySlots[0], nullptr, 0};
const Register_family kJorrinFamily{kControllerTypeJorrin, 0, kJorrinSlots,
                                    sizeof kJorrinSlots / sizeof kJorrinSlots[0], nullptr, 0};

// The defaults both kinds share, then the sensor type through slot 131.
void Set_thin_defaults(O* o, const Thin_kind& kind) {
  o->controller_type = kind.type_reported;
  std::memset(o->name, 0, sizeof o->name);
  std::memcpy(o->name, kName, sizeof kName);
  o->option_bits = kCapabilityBits;
  o->acqmode = 0;
  o->controller_speed = kDefaultSpeed;
  o->speed_mask = kDefaultSpeedMask;
  o->cleanscans = 1;
  set_word(o, kWReadoutBlockWord, kReadoutBlockColumns);
  o->timing_mode = 1;
  set_word(o, kWOddFrameFlag, 0);
  set_word(o, kWHalfChip, 0);
}

O* Create_thin(const Register_family& family, const Thin_kind& kind) {
  O* o = Create_register_controller(family);
  if (o == nullptr) return nullptr;
  if (kind.temperature) {
    KX133_private_block* p = Block_of(o);
    p->mailbox = static_cast<Head_mailbox_record*>(Alloc_memory(sizeof(Head_mailbox_record)));
    if (p->mailbox == nullptr) {
      Destroy_register_controller(o);
      return nullptr;
    }
    std::memset(p->mailbox, 0, sizeof(Head_mailbox_record));
    // A missing link object leaves the handle 0: the EEPROM kinds then fail.
    p->comm = Murrel_CreateCommunicationObject(kMurrelFramed);
  }
  if (kind.temperature) Set_defaults_Empty(o);
  else Set_defaults_Jorrin(o);
  return o;
}

void Release_empty(O* o) {
  KX133_private_block* p = Block_of(o);
  if (p == nullptr) return;
  if (p->comm != nullptr) Murrel_DestroyCommunicationObject(p->comm);
  p->comm = nullptr;
  if (p->mailbox != nullptr) Free_memory(p->mailbox);
  p->mailbox = nullptr;
}

int32_t Check_thin(O* o) {
  Dorvik_Initialize(Port_of(o));
  Clear_status_bits(o, kObjStatusPortReinit | kObjStatusProgrammed);
  return 1;
}

void Set_odd_frame_flag(O* o) {
  const bool odd = (call_slot<int32_t>(o, kGet_image_size_y) & 1) != 0 &&
                   (call_slot<int32_t>(o, kGet_image_size_x) & 1) != 0;
  set_word(o, kWOddFrameFlag, odd ? 1 : 0);
  if (auto* d = static_cast<Datacollect_object*>(o->datacollect))
    Kelda_SetLongParam(d, kDcFrameInfoBytes, odd ? 2u : 0u);
}

// Frames come only through the data collection: without one (interface 21
// has none) the start fails and nothing is marked running.
int32_t Start_thin(O* o) {
  if (o->datacollect == nullptr) return 0;
  call_slot<int32_t>(o, kClear_status_bits, static_cast<int32_t>(kObjStatusRunClearBits));
  Set_status_bits(o, kObjStatusRunning);
  return 1;
}
int32_t Stop_thin(O* o) {
  Clear_status_bits(o, kObjStatusRunning);
  return 1;
}

// Parameters 53-61 and 87, shared by both kinds.
bool Set_geometry_word(O* o, int32_t code, int32_t value) {
  switch (code) {
    case 53: o->col_predummy = value; return true;
    case 54: o->col_postdummy = value; return true;
    case 55: o->row_predummy = value; return true;
    case 56: o->row_postdummy = value; return true;
    case 57: o->sensor_columns = value; return true;
    case 58: o->sensor_rows = value; return true;
    case 59: o->param59 = value; return true;
    case 60: o->param60 = value; return true;
    case 61: o->param61 = value; return true;
    case 87: o->custom_geometry = value; return true;
    default: return false;
  }
}
bool Get_geometry_word(O* o, int32_t code, int32_t* out) {
  switch (code) {
    case 53: *out = o->col_predummy; return true;
    case 54: *out = o->col_postdummy; return true;
    case 55: *out = o->row_predummy; return true;
    case 56: *out = o->row_postdummy; return true;
    case 57: *out = o->sensor_columns; return true;
    case 58: *out = o->sensor_rows; return true;
    case 59: *out = o->param59; return true;
    case 60: *out = o->param60; return true;
    case 61: *out = o->param61; return true;
    case 87: *out = o->custom_geometry; return true;
    case 203: *out = static_cast<int32_t>(reinterpret_cast<uintptr_t>(o->port)); return true;
    default: return false;
  }
}

int32_t Set_chip_double(O* o, int32_t code, double value) {
  if (code < 62 || code > 65) return 0;
  o->chip_times[code - 62] = value;
  return 1;
}
int32_t Get_chip_double(O* o, int32_t code, double* out) {
  if (out == nullptr || code < 62 || code > 65) return 0;
  *out = o->chip_times[code - 62];
  return 1;
}

Parameter_info Info(int32_t count, int32_t type, double minimum, double maximum, double def, double current,
                    int32_t access = kAccessReadWrite) {
  return Parameter_info{count, type, minimum, maximum, def, current, 1.0, access};
}

// Interface items of the empty controller's parameter 99.
constexpr int32_t kEmptyInterfaces[] = {15, 11, 20, 2};
constexpr int32_t kJorrinInterface = 21;

}  // namespace

// ---- Construction and destruction ----------------------------------------------------------

Controller_object* Create_controller_Empty(int32_t) { return Create_thin(kEmptyFamily, kEmptyKind); }
Controller_object* Create_controller_Jorrin(int32_t) { return Create_thin(kJorrinFamily, kJorrinKind); }

void Set_defaults_Empty(O* o) {
  Set_thin_defaults(o, kEmptyKind);
  call_slot<int32_t>(o, kSet_sensor_type, kEmptyKind.chip);
}

void Set_defaults_Jorrin(O* o) {
  Set_thin_defaults(o, kJorrinKind);
  call_slot<int32_t>(o, kSet_sensor_type, kJorrinKind.chip);
  o->sensor_columns = kJorrinColumns;
  o->sensor_rows = kJorrinRows;
  o->image_width = o->image_width2 = kJorrinColumns;
  o->image_height = o->image_height2 = kJorrinRows;
}

int32_t Destroy_Empty(O* o) { return Destroy_register_controller(o, &Release_empty); }
int32_t Destroy_Jorrin(O* o) { return Destroy_register_controller(o); }

int32_t Check_controller_Empty(O* o) { return Check_thin(o); }
int32_t Check_controller_Jorrin(O* o) { return Check_thin(o); }

int32_t Set_sensor_type_Empty(O* o, int32_t chip) { return Set_sensor_type_Register(o, chip, true); }
int32_t Set_sensor_type_Jorrin(O* o, int32_t chip) { return Set_sensor_type_Register(o, chip, false); }

// ---- Programming, start and stop -----------------------------------------------------------

// The two size words count different axes: the columns the x-ordered
// regions cover (under the y pattern flag) and the rows the y-ordered ones
// cover (under the x pattern flag), so their product is the frame of slots
// 135 x 136. The first is kept in the height words, the second in the
// width words, as the data collection takes them.
int32_t Program_controller_Empty(O* o) {
  Dorvik_Initialize(Port_of(o));
  Clear_status_bits(o, kObjStatusPortReinit | kObjStatusRunning);
  int32_t columns = 0, rows = 0;
  Count_roi_union(o->use_accesspattern_y, call_slot<int32_t>(o, kSlotFullColumns),
                  static_cast<const Access_rect_node*>(o->regions_by_x), &columns, kAxisColumns, 1);
  Count_roi_union(o->use_accesspattern_x, call_slot<int32_t>(o, kSlotFullRows),
                  static_cast<const Access_rect_node*>(o->regions_by_y), &rows, kAxisRows, 1);
  call_slot<int32_t>(o, kSet_image_height, columns);
  call_slot<int32_t>(o, kSet_image_width, rows);
  Set_odd_frame_flag_Empty(o);
  Set_status_bits(o, kObjStatusProgrammed);
  return 1;
}

// The fixed frame: the size words hold the image the slots 135 and 136
// report, so the data collection's frame is the whole 1024 x 1304 image.
int32_t Program_controller_Jorrin(O* o) {
  Dorvik_Initialize(Port_of(o));
  Clear_status_bits(o, kObjStatusPortReinit | kObjStatusRunning);
  call_slot<int32_t>(o, kSet_image_height, call_slot<int32_t>(o, kGet_image_size_y));
  call_slot<int32_t>(o, kSet_image_width, call_slot<int32_t>(o, kGet_image_size_x));
  Set_odd_frame_flag_Jorrin(o);
  Set_status_bits(o, kObjStatusProgrammed);
  return 1;
}

void Set_odd_frame_flag_Empty(O* o) { Set_odd_frame_flag(o); }
void Set_odd_frame_flag_Jorrin(O* o) { Set_odd_frame_flag(o); }

int32_t Check_data_Empty(O* o) { return Check_data_Register(o); }
int32_t Check_data_Jorrin(O* o) { return Check_data_Register(o); }

int32_t Start_controller_Empty(O* o) { return Start_thin(o); }
int32_t Start_run_Empty(O* o) { return Start_thin(o); }
int32_t Stop_controller_Empty(O* o) { return Stop_thin(o); }
int32_t Stop_run_Empty(O* o) { return Stop_thin(o); }
int32_t Start_controller_Jorrin(O* o) { return Start_thin(o); }
int32_t Start_run_Jorrin(O* o) { return Start_thin(o); }
int32_t Stop_controller_Jorrin(O* o) { return Stop_thin(o); }
int32_t Stop_run_Jorrin(O* o) { return Stop_thin(o); }

int32_t Get_image_size_y_Jorrin(O*) { return kJorrinRows; }
int32_t Get_image_size_x_Jorrin(O*) { return kJorrinColumns; }

// ---- Parameters ------------------------------------------------------------------------------

int32_t Set_long_parameter_Empty(O* o, int32_t code, int32_t value) {
  if (Set_geometry_word(o, code, value)) return 1;
  if (code >= 181 && code <= 183) {
    // A read test of the three head NVRAM areas; its result is not reported.
    static constexpr int32_t kKinds[] = {1, 2, 1001};
    auto* scratch = static_cast<uint8_t*>(Alloc_memory(kNvramScratchBytes));
    if (scratch != nullptr) {
      call_slot<int32_t>(o, kRead_nvram, kKinds[code - 181], int32_t{0}, scratch, kNvramTestBytes);
      Free_memory(scratch);
    }
    return 1;
  }
  return 0;
}

int32_t Get_long_parameter_Empty(O* o, int32_t code, int32_t* out) {
  if (out == nullptr) return 0;
  if (Get_geometry_word(o, code, out)) return 1;
  if (code == 202) {
    *out = static_cast<int32_t>(reinterpret_cast<uintptr_t>(Block_of(o)->comm));
    return 1;
  }
  return 0;
}

int32_t Set_long_parameter_Jorrin(O* o, int32_t code, int32_t value) {
  return Set_geometry_word(o, code, value) ? 1 : 0;
}
int32_t Get_long_parameter_Jorrin(O* o, int32_t code, int32_t* out) {
  return out != nullptr && Get_geometry_word(o, code, out) ? 1 : 0;
}

int32_t Set_double_parameter_Empty(O* o, int32_t code, double value) { return Set_chip_double(o, code, value); }
int32_t Get_double_parameter_Empty(O* o, int32_t code, double* out) { return Get_chip_double(o, code, out); }
int32_t Set_double_parameter_Jorrin(O* o, int32_t code, double value) { return Set_chip_double(o, code, value); }
int32_t Get_double_parameter_Jorrin(O* o, int32_t code, double* out) { return Get_chip_double(o, code, out); }

int32_t Get_parameter_info_Empty(O* o, int32_t code, Parameter_info* info) {
  if (info == nullptr) return 0;
  const double columns = o->sensor_columns;
  switch (code) {
    case 60:
      *info = Info(1, kValueTypeLong, 1, columns, 2, call_slot<int32_t>(o, kSlotParam60));
      return 1;
    case 98:
      *info = Info(1, kValueTypeLong, 1, columns, columns, call_slot<int32_t>(o, kGet_parameter_98));
      return 1;
    case 61:
      *info = Info(1, kValueTypeLong, 1, columns, 5, call_slot<int32_t>(o, kSlotParam61));
      return 1;
    case 87: *info = Info(1, kValueTypeBool, 0, 1, 0, o->custom_geometry); return 1;
    case 97: *info = Info(1, kValueTypeLong, 0, 7, 1, o->cleanscans); return 1;
    case 99:
      *info = Info(Interface_item_count(3, 4), kValueTypeEnum, 0, 0, 11, o->interface_type);
      return 1;
    case 104: *info = Info(1, kValueTypeAction, 0, 0, 0, 0, 3); return 1;
    default: return 0;
  }
}

int32_t Get_parameter_info_Jorrin(O* o, int32_t code, Parameter_info* info) {
  if (info == nullptr) return 0;
  switch (code) {
    case 85: *info = Info(1, kValueTypeEnum, 0, 0, 1, 1); return 1;
    case 99: *info = Info(1, kValueTypeEnum, 0, 0, kJorrinInterface, o->interface_type); return 1;
    default: return 0;
  }
}

int32_t Get_enum_item_Empty(O*, int32_t code, int32_t index, int32_t* out) {
  if (out == nullptr || code != 99) return 0;
  if (index < 0 || index >= Interface_item_count(3, 4)) return 0;
  *out = kEmptyInterfaces[index];
  return 1;
}

int32_t Get_enum_item_Jorrin(O*, int32_t code, int32_t index, int32_t* out) {
  if (out == nullptr || index != 0) return 0;
  if (code == 85) *out = 1;
  else if (code == 99) *out = kJorrinInterface;
  else return 0;
  return 1;
}

// ---- Head temperature --------------------------------------------------------------------------

int32_t Set_temperature_Empty(O* o, double degrees) {
  const double scaled = 2.0 * std::fabs(degrees - kTemperatureZero);
  // NaN and codes beyond the register's byte would wrap to another set point.
  if (!(scaled <= kLargestTemperatureCode + 1.0)) return Refuse_value(o);
  const auto code = static_cast<int32_t>(scaled);
  if (code > kLargestTemperatureCode) return Refuse_value(o);
  KX133_private_block* p = Block_of(o);
  Physical_port* port = Port_of(o);
  p->register64_flag10_source = 1;
  const uint32_t read = Read_register_64(nullptr, port);
  const bool flag80 = (read & 0x80u) != 0;
  const bool flag04 = call_slot<int32_t>(o, kSlotControlBit01) == 0;
  const bool flag20 = (get_word(o, kWHalfChip) & 0xFF) != 0;
  Write_register_64_KX133(0, 0, flag80, flag04, 0, p->register64_flag10_source, flag20, p->register64_count, 0,
                          nullptr, port);
  p->temperature_code = code;
  return Write_register_70(p->mailbox, code, port);
}

double Get_temperature_setpoint_Empty(O* o) { return kTemperatureZero - Block_of(o)->temperature_code / 2.0; }

double Read_temperature_Empty(O* o) {
  Physical_port* port = Port_of(o);
  Read_register(port, kRegisterTemperature);
  int32_t sum = 0;
  for (int i = 0; i < kTemperatureReads; ++i)
    sum += static_cast<int32_t>(Read_register(port, kRegisterTemperature) & 0xFFu);
  return kTemperatureZero - (sum / kTemperatureReads) / 2.0;
}

int32_t Get_temperature_locked_Empty(O* o) {
  return static_cast<int32_t>(Read_register(Port_of(o), kRegisterLock) & 0x01u);
}

int32_t Set_temperature_Jorrin(O*, double) { return 0; }
double Get_temperature_setpoint_Jorrin(O*) { return 0.0; }
double Read_temperature_Jorrin(O*) { return 0.0; }
int32_t Get_temperature_locked_Jorrin(O*) { return 0; }

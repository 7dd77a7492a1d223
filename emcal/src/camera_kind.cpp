// Camera kinds and the head functions the camera access library offers no
// parameter for, through the slots of the camera's controller object.
#include "calvette_internal.h"
#include "core/controller_object.h"
#include "lorq/lorq.h"

namespace calvette {
namespace {

constexpr int32_t kTypeDasku = 28;
// Sensors of a type-28 head whose PBC the run switches around each speed.
constexpr int32_t kPbcSensors[] = {135, 136, 144, 151, 152};

constexpr int16_t kLibraryGainOn = 100;
constexpr int16_t kLibraryGainOff = 1;

// The sensor number counts only together with the controller type: sensor 135 on any other type is
// kCameraKindOther.
int32_t Kind_of(int32_t controller_type, int32_t sensor) {
  if (controller_type == kTypeDasku)
    for (int32_t s : kPbcSensors)
      if (s == sensor) return kCameraKindPbc;
  return kCameraKindOther;
}

void Write_register(Controller_object* o, int32_t reg, int32_t value) {
  call_slot<int32_t>(o, kWrite_port_register, reg, value);
}
int32_t Read_register(Controller_object* o, int32_t reg) { return call_slot<int32_t>(o, kRead_port_register, reg); }

}  // namespace

Controller_object* Camera_object(int16_t camera) {
  void* object = nullptr;
  if (!Lorq_GetCameraObject(camera, &object)) return nullptr;
  return static_cast<Controller_object*>(object);
}

int16_t Register_camera_kind(int16_t camera) {
  Controller_object* o = Camera_object(camera);
  if (o == nullptr) return C90_UNKNOWN_ERROR;
  const int32_t type = call_slot<int32_t>(o, kGet_controller_type);
  const int32_t sensor = call_slot<int32_t>(o, kGet_sensor_type);
  // A full table is a failure. An existing entry isn't replaced; lookups find the later one.
  return g_state.camera_kinds.append({camera, Kind_of(type, sensor)}) ? C90_SUCCESS : C90_UNKNOWN_ERROR;
}

int32_t Get_camera_kind(int16_t camera) {
  const Camera_kind_entry* e = g_state.camera_kinds.lookup(camera);
  return e == nullptr ? 0 : e->kind;
}

int16_t Set_pbc_enabled(int16_t camera, bool on) {
  Controller_object* o = Camera_object(camera);
  if (o == nullptr) return C90_UNKNOWN_ERROR;
  // Only bit 0 is changed and the other bits are written back as read. The bit is inverted, set
  // meaning off: a word of 6 becomes 7 for off and 6 again for on.
  const int32_t word = Read_register(o, kRegPbcSwitch);
  Write_register(o, kRegPbcSwitch, on ? (word & ~1) : (word | 1));
  if (!on) {
    // Both registers are cleared only on the way off; switching on doesn't restore them.
    Write_register(o, kRegPbc100, 0);
    Write_register(o, kRegPbc106, 0);
  }
  return C90_SUCCESS;
}

int16_t Set_calibration_light(int16_t camera, int32_t level) {
  Controller_object* o = Camera_object(camera);
  if (o == nullptr) return C90_UNKNOWN_ERROR;
  // Off touches only the switch, so the level register keeps its last value.
  if (level <= 0) {
    Write_register(o, kRegLightSwitch, 0);
    return C90_SUCCESS;
  }
  Write_register(o, kRegLightSwitch, 1);
  // The level is kept to ten bits and 0x1000 is added: 512 is written as 0x1200. Levels run from 1
  // to 1023, as 1024 would leave the level bits zero.
  Write_register(o, kRegLightLevel, (level & 0x3FF) | 0x1000);
  return C90_SUCCESS;
}

int16_t Set_em_gain_dac(int16_t camera, int32_t value) {
  Controller_object* o = Camera_object(camera);
  if (o == nullptr) return C90_UNKNOWN_ERROR;
  const Wide_cell gain = Wide_cell::of(value != 0 ? kLibraryGainOn : kLibraryGainOff);
  // The library's gain goes first; if it is refused, the DAC register isn't written.
  if (!Lorq_SetParam(camera, kLorqParamEmGain, gain.bytes)) return C90_UNKNOWN_ERROR;
  // Only the low 12 bits reach the register, so values run from 0 to 4095.
  Write_register(o, kRegEmGainDac, value & 0xFFF);
  return C90_SUCCESS;
}

int16_t Read_pbc_value(int16_t camera, uint16_t* value) {
  Controller_object* o = Camera_object(camera);
  if (o == nullptr) return C90_UNKNOWN_ERROR;
  *value = static_cast<uint16_t>(Read_register(o, kRegPbcValue));
  return C90_SUCCESS;
}

}  // namespace calvette

// The generic slots that reach the controller's port (Dorvik32) and its
// data collection (Kelda32): port parameters and registers, the data
// check, the frame lock and the host's user event. Without a port or a data
// collection each answers 0 and touches nothing.
#include "datacollect/kelda.h"
#include "generic_internal.h"
#include "port/dorvik.h"

namespace {

using O = Controller_object;

Physical_port* Port_of(O* o) { return static_cast<Physical_port*>(o->port); }
Datacollect_object* Datacollect_of(O* o) { return static_cast<Datacollect_object*>(o->datacollect); }

constexpr uint32_t kDatacollectFrameBytes = 4;   // data-collection parameter: frame size in bytes
constexpr uint32_t kDatacollectMode34 = 34;      // data-collection parameter of slot 383
constexpr uint32_t kPortParam80 = 80;

}  // namespace

int32_t Set_port_param80_Generic(O* o, int32_t value) {
  o->port_param80 = value;
  if (Physical_port* p = Port_of(o)) Dorvik_SetLongParam(p, kPortParam80, static_cast<uint32_t>(value));
  return 1;
}

int32_t Write_port_register_Generic(O* o, int32_t reg, int32_t value) {
  Physical_port* p = Port_of(o);
  if (p == nullptr) return 0;
  return static_cast<int32_t>(Dorvik_Output(p, static_cast<uint32_t>(reg), static_cast<uint32_t>(value)));
}

int32_t Read_port_register_Generic(O* o, int32_t reg) {
  Physical_port* p = Port_of(o);
  if (p == nullptr) return 0;
  return static_cast<int32_t>(Dorvik_Input(p, static_cast<uint32_t>(reg)));
}

int32_t Clear_port_params_77_65_Generic(O* o) {
  Physical_port* p = Port_of(o);
  if (p == nullptr) return 0;
  Dorvik_SetLongParam(p, 77, 0);
  Dorvik_SetLongParam(p, 65, 0);
  return 1;
}

int32_t Sum_port_params_78_66_Generic(O* o) {
  Physical_port* p = Port_of(o);
  if (p == nullptr) return 0;
  uint32_t a = 0, b = 0;
  Dorvik_GetLongParam(p, 78, &a);
  Dorvik_GetLongParam(p, 66, &b);
  return static_cast<int32_t>(a + b);
}

int32_t Set_datacollect_mode_Generic(O* o, int32_t mode) {
  o->datacollect_mode = mode;
  if (Datacollect_object* d = Datacollect_of(o)) Kelda_SetLongParam(d, kDatacollectMode34, static_cast<uint32_t>(mode));
  return 1;
}

int32_t Check_data_Generic(O* o) {
  Datacollect_object* d = Datacollect_of(o);
  if (d == nullptr) return o->status;
  uint32_t frames = 0;
  o->status |= static_cast<int32_t>(Kelda_CheckData(d, &frames));
  return o->status;
}

int32_t Lock_frame_data_Generic(O* o, void** address, int32_t* size) {
  if (address != nullptr) *address = nullptr;
  if (size != nullptr) *size = 0;
  Datacollect_object* d = Datacollect_of(o);
  if (d == nullptr) return 0;
  o->frame_marked = 1;
  void* frame = nullptr;
  Kelda_LockFrameData(d, &frame);
  uint32_t bytes = 0;
  Kelda_GetLongParam(d, kDatacollectFrameBytes, &bytes);
  if (address != nullptr) *address = frame;
  if (size != nullptr) *size = static_cast<int32_t>(bytes);
  return frame != nullptr ? 1 : 0;
}

int32_t Unlock_frame_data_Generic(O* o) {
  Datacollect_object* d = Datacollect_of(o);
  if (d != nullptr) Kelda_UnlockFrameData(d, 0);
  if (slot_installed(o, kClear_frame_status)) call_slot<int32_t>(o, kClear_frame_status);
  else o->status &= ~static_cast<int32_t>(kObjStatusNewFrame | kObjStatusFrame40);
  o->frame_marked = 0;
  return 1;
}

int32_t Set_user_event_Generic(O* o, int32_t manual_reset, int32_t initial_state, const char* name, int32_t code) {
  Datacollect_object* d = Datacollect_of(o);
  if (d == nullptr) return 0;
  return static_cast<int32_t>(Kelda_SetUserEvent(d, 0, static_cast<uint32_t>(manual_reset),
                                                 static_cast<uint32_t>(initial_state), name,
                                                 static_cast<uint32_t>(code)));
}

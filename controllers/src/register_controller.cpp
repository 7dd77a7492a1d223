// The shared base of the register-level controllers: see
// controllers/register_controller.h.
#include "controllers/register_controller.h"

#include "core/sensor.h"

#include <cstring>

#include "core/errors.h"
#include "core/generic.h"
#include "core/manager.h"
#include "core/memory.h"
#include "core/sensor.h"
#include "datacollect/kelda.h"
#include "platform/os.h"
#include "port/dorvik.h"

namespace {

using O = Controller_object;

Physical_port* Port_of(O* o) { return static_cast<Physical_port*>(o->port); }

constexpr uint32_t kPortParamAddress = 30;
constexpr int32_t kBoundedInterface = 3;
constexpr int32_t kPlatformNt = 2;
constexpr uint32_t kPollStepMs = 10;

}  // namespace

// Builds a zeroed object and, if the family asks for one, a zeroed private block. If the second
// allocation fails, the first is released, so the caller gets either a complete object or null.
Controller_object* Create_register_controller(const Register_family& family) {
  auto* o = static_cast<O*>(Alloc_memory(sizeof(O)));
  if (o == nullptr) return nullptr;
  std::memset(o, 0, sizeof(O));
  void* block = nullptr;
  if (family.private_bytes != 0) {
    block = Alloc_memory(family.private_bytes);
    if (block == nullptr) {
      Free_memory(o);
      return nullptr;
    }
    std::memset(block, 0, family.private_bytes);
  }
  // The generic methods go in first so that the family's entries can replace them; the reverse
  // order would wipe out every override.
  Install_methods_Generic(o);
  o->private_block = block;
  for (size_t i = 0; i < family.slot_count; ++i) {
    const Register_slot& s = family.slots[i];
    // kWAuxHook is a marker, not an index into slot[], and its routine belongs in reserved_fn.
    if (s.slot == kWAuxHook) o->reserved_fn[2] = s.routine;
    else o->slot[s.slot] = s.routine;
  }
  return o;
}

// Goes through the object's slot rather than straight to the port, so a family can replace the
// transport and every caller follows. Callers treat 0 as a failed write.
int32_t Write_register(O* o, int32_t reg, int32_t value) {
  return call_slot<int32_t>(o, kWrite_port_register, reg, value);
}
int32_t Read_register(O* o, int32_t reg) { return call_slot<int32_t>(o, kRead_port_register, reg); }

int32_t Write_port_register_Register(O* o, int32_t reg, int32_t value) {
  return static_cast<int32_t>(Dorvik_Output(Port_of(o), static_cast<uint32_t>(reg), static_cast<uint32_t>(value)));
}
int32_t Read_port_register_Register(O* o, int32_t reg) {
  return static_cast<int32_t>(Dorvik_Input(Port_of(o), static_cast<uint32_t>(reg)));
}

// Sends one byte of the private block for each update whose bit is pending in Hw_update_mask, in
// table order. With stop_on_failure, a failed write keeps its own bit and those of the later
// entries, so the next call resumes there. Without it, the bit is cleared whatever the write
// answered, and the result is true.
bool Apply_image_updates(O* o, const Register_family& family, bool stop_on_failure) {
  const auto* block = static_cast<const uint8_t*>(o->private_block);
  for (size_t i = 0; i < family.image_count; ++i) {
    const Register_image_update& u = family.images[i];
    if ((o->Hw_update_mask & u.bit) == 0) continue;
    const int32_t ok = Write_register(o, static_cast<int32_t>(u.reg), block[u.offset]);
    if (ok == 0 && stop_on_failure) return false;
    o->Hw_update_mask &= ~u.bit;
  }
  return true;
}

// Applies to interface types 11 and 20 only. An odd pixel count such as 1025 sets the parameter to
// 2, an even one sets it to 0.
void Set_frame_pad_Register(O* o, int64_t pixels) {
  if (o->interface_type != 11 && o->interface_type != 20) return;
  if (auto* d = static_cast<Datacollect_object*>(o->datacollect))
    Kelda_SetLongParam(d, kDcFrameInfoBytes, (pixels & 1) != 0 ? 2u : 0u);
}

// The address is stored even when there is no port, but the answer is then 0. Otherwise
// device_address takes the value read back from the port.
int32_t Attach_port_Register(O* o, int32_t address, int32_t bounded_interface) {
  o->device_address = address;
  Physical_port* p = Port_of(o);
  if (p == nullptr) return 0;
  Dorvik_SetUIParam(p, kPortParamAddress, static_cast<uint32_t>(address));
  uint32_t value = 0;
  Dorvik_GetUIParam(p, kPortParamAddress, &value);
  o->device_address = static_cast<int32_t>(value);
  int32_t result = 1;
  // On interface type 3 an address above the one the port finds makes the result 0. The port is
  // still initialised and the pending bit cleared.
  if (bounded_interface != 0 && o->interface_type == kBoundedInterface &&
      static_cast<int64_t>(Dorvik_Find_IOaddress(p)) < address)
    result = 0;
  Dorvik_Initialize(p);
  Clear_status_bits(o, kObjStatusPortReinit);
  return result;
}

// Teardown order matters: the stop runs while the port and the data collector still exist, and
// release runs while the private block is still allocated. The object is freed last, so the
// caller's pointer is dead after a result of 1. A null object answers 0.
int32_t Destroy_register_controller(O* o, void (*release)(O*)) {
  if (o == nullptr) return 0;
  call_slot<int32_t>(o, kStop_acquisition);
  Unlink_controller(o);
  if (o->datacollect != nullptr) {
    Kelda_Destroy(static_cast<Datacollect_object*>(o->datacollect));
    o->datacollect = nullptr;
    o->datacollect_valid = 0;
  }
  call_slot<int32_t>(o, kClear_access_pattern);
  if (Physical_port* p = Port_of(o)) Dorvik_Destroy(p);
  o->port = nullptr;
  if (release != nullptr) release(o);
  if (o->private_block != nullptr) Free_memory(o->private_block);
  o->private_block = nullptr;
  Free_memory(o);
  return 1;
}

// Merges the collector's status bits into the object and adds the new-frame bit when frames were
// reported. With no collector the status is returned unchanged.
int32_t Check_data_Register(O* o) {
  auto* d = static_cast<Datacollect_object*>(o->datacollect);
  if (d == nullptr) return o->status;
  uint32_t frames = 0;
  Set_status_bits(o, Kelda_CheckData(d, &frames));
  if (frames != 0) Set_status_bits(o, kObjStatusNewFrame);
  return o->status;
}

// Replaces the whole status word instead of adding a bit, so flags such as Running are lost from
// it. A message of 0 leaves the recorded error alone. The constant 0 result lets a setter return
// this call directly.
int32_t Refuse_value(O* o, int32_t message) {
  if (message != 0) Set_controller_error(o, message);
  o->status = kObjStatusInvalidValue;
  return 0;
}

int32_t Fail_operation(O* o) {
  o->status = kObjStatusFailure;
  return 0;
}

// The register-level controllers take the units 1 (us) to 5 (h) only.
double Ms_per_time_unit(int32_t unit) { return unit >= 1 && unit <= 5 ? Ms_per_unit(unit) : 0.0; }

// ms may be null when the caller just wants to know whether the unit is valid. On an unknown unit
// *ms is left untouched, which Exposure_ms_Spectro uses to keep its own value.
bool Time_to_ms(double time, int32_t unit, double* ms) {
  const double per = Ms_per_time_unit(unit);
  if (per == 0.0) return false;
  if (ms != nullptr) *ms = time * per;
  return true;
}

// An unknown unit hands the milliseconds back unconverted, which also avoids a division by zero.
double Ms_to_time(double ms, int32_t unit) {
  const double per = Ms_per_time_unit(unit);
  return per == 0.0 ? ms : ms / per;
}

// Elapsed time is taken as an unsigned difference, so a wrap of the counter does not end the wait
// early: from 0xFFFFFFF0 to 0x10 counts as 32 ms.
void Wait_ms_by_tick_count(uint32_t ms) {
  const uint32_t start = os::tick_count();
  while (os::tick_count() - start < ms) {
    const uint32_t left = ms - (os::tick_count() - start);
    // Sleeps in steps of at most 10 ms and reads the clock again after each. If time runs out
    // between the two clock reads, left wraps to a large number and the step limit keeps the sleep
    // to 10 ms.
    os::sleep_ms(left < kPollStepMs ? left : kPollStepMs);
  }
}

int32_t Interface_item_count(int32_t nt_items, int32_t other_items) {
  return Get_os_platform() == kPlatformNt ? nt_items : other_items;
}

int32_t Describe_info(Parameter_info* i, int32_t kind, int32_t type, double minimum, double maximum, double def,
                      double current, double step, int32_t access) {
  *i = Parameter_info{kind, type, minimum, maximum, def, current, step, access};
  return 1;
}
int32_t Describe_enum(Parameter_info* i, int32_t items, double def, double current, double maximum, int32_t access) {
  return Describe_info(i, items, kValueTypeEnum, 0, maximum, def, current, 0, access);
}
int32_t Describe_flag(Parameter_info* i, double current, int32_t access) {
  return Describe_info(i, 1, kValueTypeBool, 0, 0, 0, current, 0, access);
}
int32_t Describe_command(Parameter_info* i) { return Describe_info(i, 1, kValueTypeAction, 0, 0, 0, 0, 0, 3); }
int32_t Describe_command_row(O*, Parameter_info* i) { return Describe_command(i); }

// Switches the object's unit to 3 (seconds) around the slot call, because the getter answers in
// the current unit. The caller's unit must be restored before returning.
double Exposure_seconds_Register(O* o) {
  const int32_t unit = o->expoTUnit;
  o->expoTUnit = 3;
  const double t = call_slot<double>(o, kGet_exposuretime);
  o->expoTUnit = unit;
  return t;
}

namespace {

template <typename Row>
const Row* Find_row(std::span<const Row> rows, int32_t code) {
  for (const Row& r : rows)
    if (r.code == code) return &r;
  return nullptr;
}
// An unknown code and a row without a setter both answer 0, so a read-only parameter looks
// unsupported to a writer.
template <typename Value>
int32_t Set_row(std::span<const Param_row<Value>> rows, O* o, int32_t code, Value value) {
  const Param_row<Value>* r = Find_row(rows, code);
  return r != nullptr && r->set != nullptr ? r->set(o, value) : 0;
}
template <typename Value>
int32_t Get_row(std::span<const Param_row<Value>> rows, O* o, int32_t code, Value* value) {
  const Param_row<Value>* r = Find_row(rows, code);
  if (r == nullptr || r->get == nullptr || value == nullptr) return 0;
  return r->get(o, value);
}

}  // namespace

int32_t Set_by_rows(std::span<const Long_row> rows, O* o, int32_t code, int32_t value) {
  return Set_row(rows, o, code, value);
}
int32_t Get_by_rows(std::span<const Long_row> rows, O* o, int32_t code, int32_t* value) {
  return Get_row(rows, o, code, value);
}
int32_t Set_by_rows(std::span<const Double_row> rows, O* o, int32_t code, double value) {
  return Set_row(rows, o, code, value);
}
int32_t Get_by_rows(std::span<const Double_row> rows, O* o, int32_t code, double* value) {
  return Get_row(rows, o, code, value);
}
// Gives 0 for an unknown code as well as for a stored 0; use Get_by_rows where the difference
// matters.
int32_t Row_value(std::span<const Long_row> rows, O* o, int32_t code) {
  int32_t v = 0;
  Get_row(rows, o, code, &v);
  return v;
}

int32_t Describe_by_rows(std::span<const Info_row> rows, O* o, int32_t code, Parameter_info* info) {
  const Info_row* r = Find_row(rows, code);
  return r != nullptr && info != nullptr ? r->describe(o, info) : 0;
}

// A negative index is treated like one past the end. The past_end choice then decides between item
// 0 with result 1, result 2, or result 0; the last two leave *value unwritten.
int32_t Pick_item(std::initializer_list<int32_t> items, int32_t index, int32_t* value, Past_end past_end) {
  if (index >= 0 && static_cast<size_t>(index) < items.size()) {
    *value = items.begin()[index];
    return 1;
  }
  switch (past_end) {
    case Past_end::item_zero: *value = 0; return 1;
    case Past_end::out_of_range: return 2;
    case Past_end::not_here: return 0;
  }
  return 0;
}

int32_t Item_by_rows(std::span<const Item_row> rows, O* o, int32_t code, int32_t index, int32_t* value,
                     Past_end past_end) {
  const Item_row* r = Find_row(rows, code);
  if (r == nullptr || value == nullptr) return 0;
  // A row with its own item routine handles every index itself, and past_end is not consulted for
  // it.
  return r->item != nullptr ? r->item(o, index, value) : Pick_item(r->items, index, value, past_end);
}

int32_t Set_sensor_type_Register(Controller_object* o, int32_t chip, bool halve_in_mode2) {
  constexpr int32_t kMsgWrongSensor = 283;
  if (Set_sensor_type_Generic(o, chip) == 0) return Refuse_value(o, kMsgWrongSensor);
  // Halving has to come before the readout word is set, so both hold the same width: in mode 2,
  // 1024 columns give 512 in each.
  if (halve_in_mode2 && o->sensorMode == 2) o->sensor_columns /= 2;
  set_word(o, kWReadoutBlockWord, o->sensor_columns);
  return 1;
}

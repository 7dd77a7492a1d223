// The KX133 controller object: allocation, the base initialiser that every
// constructor of the family runs, the family defaults and destroy.
#include <cstring>

#include "core/generic.h"
#include "core/lifecycle.h"
#include "core/manager.h"
#include "core/memory.h"
#include "datacollect/kelda.h"
#include "kx133/kx133.h"
#include "port/dorvik.h"
#include "seriallink/murrel.h"

namespace {

using O = Controller_object;

// Slots installed by the base initialiser (all four constructors).
void Install_family_slots(O* o) {
  // The generic methods are installed before these, so each assignment here takes the place of a
  // generic one in the same slot. Moving the generic installation after this function would undo
  // the family's behaviour.
  set_slot(o, kDestroy, &Destroy_KX133);
  set_slot(o, kSet_sequentials, &Set_sequentials_KX133);
  set_slot(o, kSet_timing_mode, &Set_timing_mode_KX133);
  set_slot(o, kSet_ContSetup_sensorMode, &Set_ContSetup_sensorMode_KX133);
  set_slot(o, kSet_exposuretime, &Set_exposuretime_KX133);
  set_slot(o, kGet_exposuretime_setting, &Get_exposuretime_setting_KX133);
  set_slot(o, kGet_exposuretime, &Get_exposuretime_KX133);
  set_slot(o, kSet_Exposure_Online, &Set_Exposure_Online_KX133);
  set_slot(o, kGet_exposure_step, &Get_exposure_step_KX133);
  set_slot(o, kAttach_port, &Attach_port_KX133);
  set_slot(o, kSet_sensor_type, &Set_sensor_type_KX133);
  set_slot(o, kGet_image_size_y, &Get_image_size_y_KX133);
  set_slot(o, kGet_image_size_x, &Get_image_size_x_KX133);
  set_slot(o, kSet_controller_speed, &Set_controller_speed_KX133);
  set_slot(o, kGet_controller_speeds, &Get_controller_speeds_KX133);
  set_slot(o, kGet_controller_status, &Get_controller_status_KX133);
  set_slot(o, kSet_controller_ad_converter, &Set_controller_ad_converter_KX133);
  set_slot(o, kSet_shutter_type, &Set_shutter_type_KX133);
  set_slot(o, kGet_controller_version, &Get_controller_version_KX133);
  set_slot(o, kSet_controller_version, &Set_controller_version_KX133);
  set_slot(o, kReset_controller, &Reset_controller_KX133);
  set_slot(o, kSet_interface_type, &Set_interface_type_KX133);
  set_slot(o, kWrite_aux_port, &Write_aux_port_KX133);
  set_slot(o, kRead_aux_port, &Read_aux_port_KX133);
  set_slot(o, kSet_timing_mode_online, &Set_timing_mode_online_KX133);
  set_slot(o, kKX133SlotSetOption234, &Set_option_234_KX133);
  set_slot(o, kKX133SlotGetOption235, &Get_option_235_KX133);
  set_slot(o, kKX133SlotSetVerticalShift, &Set_vertical_shift_KX133);
  set_slot(o, kKX133SlotGetVerticalShift, &Get_vertical_shift_KX133);
  set_slot(o, kKX133SlotSetDualReadout, &Set_dual_readout_KX133);
  set_slot(o, kKX133SlotGetDualReadout, &Get_dual_readout_KX133);
  set_slot(o, kKX133SlotSetPresetAddress, &Set_preset_address_KX133);
  set_slot(o, kKX133SlotGetPresetAddress, &Get_preset_address_KX133);
  set_slot(o, kKX133SlotSetShutterControl, &Set_shutter_control_KX133);
  set_slot(o, kKX133SlotGetShutterControl, &Get_shutter_control_KX133);
  set_slot(o, kKX133SlotSetRunMode, &Set_run_mode_KX133);
  set_slot(o, kGet_temperature_setpoint, &Get_temperature_setpoint_KX133);
  set_slot(o, kSet_temperature, &Set_temperature_KX133);
  set_slot(o, kRead_temperature, &Read_temperature_KX133);
  set_slot(o, kKX133SlotGetGain, &Get_gain_KX133);
  set_slot(o, kKX133SlotSetGain, &Set_gain_KX133);
  set_slot(o, kGet_head_register_82_code, &Get_head_register_82_code_KX133);
  set_slot(o, kSet_head_register_82_code, &Set_head_register_82_code_KX133);
  set_slot(o, kResume_head_mailbox, &Resume_head_mailbox_KX133);
  set_slot(o, kSuspend_head_mailbox, &Suspend_head_mailbox_KX133);
  set_slot(o, kGet_temperature_locked, &Get_temperature_locked_KX133);
  set_slot(o, kKX133SlotGetClockOption, &Get_clock_option_KX133);
  set_slot(o, kKX133SlotSetClockOption, &Set_clock_option_KX133);
  set_slot(o, kKX133SlotSelectReadoutTiming, &Select_readout_timing_KX133);
  // The parameter hooks and the programming slots of the other areas.
  Install_methods_KX133_params(o);
  Install_methods_KX133_program(o);
}

}  // namespace

// The object needs three blocks: itself, the private block and the mailbox record. Either all
// three exist and are linked, or everything is released and null is answered.
Controller_object* Allocate_controller_KX133() {
  auto* o = static_cast<O*>(Alloc_memory(sizeof(O)));
  if (o == nullptr) return nullptr;
  std::memset(o, 0, sizeof(O));
  auto* block = static_cast<KX133_private_block*>(Alloc_memory(sizeof(KX133_private_block)));
  auto* mailbox = static_cast<Head_mailbox_record*>(Alloc_memory(sizeof(Head_mailbox_record)));
  // One of the two may have succeeded, so each is tested before it is released.
  if (block == nullptr || mailbox == nullptr) {
    if (block != nullptr) Free_memory(block);
    if (mailbox != nullptr) Free_memory(mailbox);
    Free_memory(o);
    return nullptr;
  }
  // The zero fill gives the pointers in the block a null start, which Destroy_KX133 relies on when
  // it tests the link object.
  std::memset(block, 0, sizeof(KX133_private_block));
  std::memset(mailbox, 0, sizeof(Head_mailbox_record));
  // The private block owns the mailbox record and the object owns the private block. Destroy_KX133
  // releases them in the opposite order.
  block->mailbox = mailbox;
  o->private_block = block;
  return o;
}

int32_t Extra_routine_KX133(Controller_object*) { return 1; }

// These values assume a zeroed object, and the private block must exist because half of them go
// there. The type set here is provisional, since the constructors put in their own afterwards.
void Set_defaults_KX133(Controller_object* o) {
  KX133_private_block* p = KX133_private(o);
  // The copy stops one byte short of the field, so the zero left by allocation always ends the
  // name.
  std::strncpy(o->name, "KX133 controller", kNameBytes - 1);
  // Version 3: the NVRAM pages (version 2 and later) and the speed option
  // of the 227 pre-amplifier (version 3 and later) are open; the features
  // of version 5 wait for the head's own version.
  o->controller_version = 3;
  o->controller_type = kTypeKX133;
  o->controller_speed = 11;
  o->speed_word_a = 11;  // fast
  o->speed_word_b = 6;   // slow
  // 0x420 has bits 5 and 10 set. Set_controller_speed_KX133 accepts a code only when its bit is in
  // this mask.
  o->speed_mask = 0x420;
  o->ad_converter = 2;
  o->slot150_word = 2;   // head-type byte
  o->shutter_type = 1;
  o->timing_mode = 1;
  o->status |= static_cast<int32_t>(kObjStatusPortReinit);
  // The converter kind, ad_converter 2 and speed 11 all name the fast converter. They must change
  // together, as Set_controller_ad_converter_KX133 does it.
  p->converter_kind = kConverterKindFast;
  p->speed_option = -1;
  p->gain = 0;
  p->temperature_setpoint = -40.0;
  p->readout_timing_kind = 2;
  p->readout_timing_subkind = 1;
  p->readout_timing_speed = 5;
  p->register48_state = 0;
}

// The order matters: generic slots, family slots, defaults, and then two calls through the slots,
// which need both the methods and the defaults in place.
int32_t Init_controller_KX133(Controller_object* o) {
  Install_methods_Generic(o);
  Install_family_slots(o);
  // The extra routine word follows the private-block pointer.
  Controller_method extra = reinterpret_cast<Controller_method>(&Extra_routine_KX133);
  // The routine's address is copied bytewise because the object is laid out in 4-byte words, while
  // a pointer can be wider and need a stricter alignment.
  std::memcpy(object_bytes(o) + kWSpare416 * 4, &extra, sizeof(extra));
  Set_defaults_KX133(o);
  // These calls go through the slots and not to a named function, so they run whichever method was
  // installed last.
  call_slot<int32_t>(o, kSet_readout_scheme, 0);
  call_slot<int32_t>(o, 386, 2);
  set_slot(o, kGet_chip_timing, &Get_chip_timing_KX133);
  // Head information, register words, NVRAM pages and the speed option
  // (slots 62, 76, 198, 200, 201 among them) come after the defaults.
  Install_methods_KX133_headinfo(o);
  return 1;
}

namespace {

// Type 10's own slots and the link object; the variants share the rest.
Controller_object* Finish_KX133(O* o, int32_t type) {
  Init_controller_KX133(o);
  if (type == kTypeKX133) {
    set_slot(o, kCheck_controller, &Check_controller_KX133);
    Install_methods_KX133_describe(o);
  }
  // The defaults have already written the base type, so the caller's type has to be stored after
  // the initialiser.
  o->controller_type = type;
  // A missing link object makes the later head-link operations fail.
  KX133_private(o)->comm = Murrel_CreateCommunicationObject(kMurrelFramed);
  return o;
}

}  // namespace

// A null answer means that memory ran out. A link object that could not be made does not stop the
// construction.
Controller_object* Create_controller_KX133() {
  O* o = Allocate_controller_KX133();
  return o != nullptr ? Finish_KX133(o, kTypeKX133) : nullptr;
}

// The variants build on the same base and keep the family's check of the
// converters; their own programming comes with their areas.
Controller_object* Create_controller_KX133_5MHz() {
  O* o = Allocate_controller_KX133();
  if (o == nullptr) return nullptr;
  // The base type is passed on purpose: Finish_KX133 installs the controller check and the
  // describe methods only for that type. The variant's own type is written over it on the next
  // line.
  Finish_KX133(o, kTypeKX133);
  o->controller_type = kTypeKX133_5MHz;
  std::strncpy(o->name, "KX133 5MHz controller", kNameBytes - 1);
  return o;
}

Controller_object* Create_controller_KX133_2MHz() {
  O* o = Allocate_controller_KX133();
  if (o == nullptr) return nullptr;
  // As with the 5 MHz variant, the object is completed as the base type first and relabelled
  // afterwards, so type and name must be set after this call.
  Finish_KX133(o, kTypeKX133);
  o->controller_type = kTypeKX133_2MHz;
  std::strncpy(o->name, "KX133 2MHz controller", kNameBytes - 1);
  return o;
}

Controller_object* Create_controller_NELTO() {
  O* o = Allocate_controller_KX133();
  if (o == nullptr) return nullptr;
  Finish_KX133(o, kTypeKX133);
  o->controller_type = kTypeNelto;
  // The new name is shorter than the default one. strncpy fills the rest of the range with zeros,
  // so nothing of the old name remains behind it.
  std::strncpy(o->name, "NELTO camera", kNameBytes - 1);
  return o;
}

// An unknown type does not fail but gives the base KX133 controller.
Controller_object* Construct_KX133_by_type(int32_t type) {
  switch (type) {
    case kTypeKX133_5MHz: return Create_controller_KX133_5MHz();
    case kTypeKX133_2MHz: return Create_controller_KX133_2MHz();
    case kTypeNelto: return Create_controller_NELTO();
    default: return Create_controller_KX133();
  }
}

// The object must not be used after this returns 1, since its memory is gone. A null object
// answers 0.
int32_t Destroy_KX133(Controller_object* o) {
  if (o == nullptr) return 0;
  // The slot calls come first, while the object, its port and its private block are still whole.
  call_slot<int32_t>(o, kClear_access_pattern);
  auto* port = static_cast<Physical_port*>(o->port);
  if (port != nullptr) call_slot<int32_t>(o, kStop_acquisition);
  // The object leaves the controller list before its parts are released, so that a lookup cannot
  // find one half taken down.
  Unlink_controller(o);
  if (o->datacollect != nullptr) {
    Kelda_Destroy(static_cast<Datacollect_object*>(o->datacollect));
    o->datacollect = nullptr;
  }
  KX133_private_block* p = KX133_private(o);
  if (p != nullptr && p->comm != nullptr) {
    // The link object goes before the port, because the head-link operations use the two together.
    Murrel_DestroyCommunicationObject(p->comm);
    p->comm = nullptr;
  }
  if (port != nullptr) {
    Dorvik_Destroy(port);
    o->port = nullptr;
  }
  if (p != nullptr) {
    // The mailbox pointer lies inside the private block, so it has to be released before the
    // block.
    if (p->mailbox != nullptr) Free_memory(p->mailbox);
    Free_memory(p);
    o->private_block = nullptr;
  }
  Free_memory(o);
  return 1;
}

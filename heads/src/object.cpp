// The camera-head object: the construction sequence, the base slot
// overrides, the base defaults, the base CSC record, destroy, opening on an
// interface and the per-type dispatchers over the family table.
#include <cstring>

#include "core/errors.h"
#include "core/lifecycle.h"
#include "core/manager.h"
#include "core/memory.h"
#include "core/regions.h"
#include "diag/diag_heads.h"
#include "heads/heads.h"
#include "heads/intrapixel_db.h"
#include "heads/nvram_store.h"
#include "scan/scan_page.h"

namespace {

using O = Controller_object;

// Set_interface_type_Family puts these two into fpga_id and fpga_revision on the demo interface,
// where Read_identity is not called.
constexpr int32_t kFpgaIdDemo = 0x123;
constexpr int32_t kFpgaRevisionDemo = 0x100;
constexpr const char* kTtlFlagFile = "WQ08_TTLCtrl.txt";
// Index in 32-bit words, not bytes: Open_interface stores the board number at byte offset 80, so
// the interface record must be at least 84 bytes long.
constexpr int kInterfaceRecordDetailWord = 20;
// Below this no device record lies: a GigE detail that small is a board
// number, a larger one the discovery's device record of the board.
constexpr uint32_t kLowestRecordAddress = 0x10000;

// The base CSC record: mask, two mode words, eight channel codes.
struct Base_csc_record {
  // Pending writes: bit 0 stands for the mode register, bit 1 for the eight channel registers.
  // Update_csc_Common clears a bit only after its write succeeded.
  uint32_t mask;
  // Write_csc_mode_Common translates this before writing: 3 gives 3, 2 gives 1, and 1 or anything
  // else gives 0.
  int32_t mode;
  int32_t mode2;
  // Entry i belongs to channel i + 1. The code is multiplied by 4 when the register word is built,
  // so it must stay small enough not to reach the channel number at bit 12, that is below 1024.
  int32_t channel_codes[8];
  int32_t spare;
};
// 1 + 2 + 8 + 1 words make 12, times 4 bytes. The spare word counts too, so a new field has to
// come with a new kBaseCscRecordWords.
static_assert(sizeof(Base_csc_record) == kBaseCscRecordWords * 4, "the base CSC record is 48 bytes");

// csc_record is an untyped pointer, so the cast holds only for a head whose record came from
// Create_csc_record_Common. The result is null when that allocation failed.
Base_csc_record* Base_csc(O* o) { return static_cast<Base_csc_record*>(private_block(o)->csc_record); }

// The position is a byte offset, not an index of halves, so callers with an index multiply it by 2
// themselves. Copying the bytes avoids any alignment or aliasing demand on the address.
void Set_private_half(O* o, int byte, int16_t v) { std::memcpy(private_bytes(o) + byte, &v, 2); }

// These six fill the parameter hooks of the private block for a head with the base CSC record.
// They answer 4 and leave the output argument untouched, so a caller must look at the result
// before it reads the value.
int32_t Answer_4_info(O*, int32_t, Parameter_info*) { return 4; }
int32_t Answer_4_enum(O*, int32_t, int32_t, int32_t*) { return 4; }
int32_t Answer_4_setd(O*, int32_t, double) { return 4; }
int32_t Answer_4_setl(O*, int32_t, int32_t) { return 4; }
int32_t Answer_4_getd(O*, int32_t, double*) { return 4; }
int32_t Answer_4_getl(O*, int32_t, int32_t*) { return 4; }

// Clearing the pointer makes a second call harmless. Install_methods_Family installs this as the
// free_ext_record hook, which Destroy_Common calls if it is set.
void Free_ext_record_Common(O* o) {
  Camera_private_block* p = private_block(o);
  if (p->ext_record != nullptr) Free_memory(p->ext_record);
  p->ext_record = nullptr;
}

// Steps 1 and 2 of the construction: the zeroed object and private block.
O* Allocate_head_object() {
  auto* o = static_cast<O*>(Alloc_memory(sizeof(O)));
  if (o == nullptr) return nullptr;
  std::memset(o, 0, sizeof(O));
  void* block = Alloc_memory(sizeof(Camera_private_block));
  // The object is useless without its private block, so it is released here and the caller sees a
  // single null result for either failure.
  if (block == nullptr) {
    Free_memory(o);
    return nullptr;
  }
  // The zeroes matter beyond plain defaults: Give_up and Destroy_Common decide by null pointers
  // what there is to free, and hooks that were not installed are recognised the same way.
  std::memset(block, 0, sizeof(Camera_private_block));
  o->private_block = block;
  return o;
}

// Frees what a constructor allocated when a later allocation fails.
O* Give_up(O* o) {
  // Works at any point after Allocate_head_object, because whatever was not yet allocated is still
  // null. The private block must go after the records it points to, and the object last. The null
  // result lets a constructor return this call directly.
  Camera_private_block* p = private_block(o);
  if (p->free_csc_record != nullptr) p->free_csc_record(o);
  if (p->interface_record != nullptr) Free_memory(p->interface_record);
  if (p->ext_record != nullptr) Free_memory(p->ext_record);
  Free_memory(p);
  Free_memory(o);
  return nullptr;
}

// The family hook of the object's row, or null.
template <typename Fn>
Fn Hook(O* o, Fn Head_family_row::*member) {
  // A type without a row and a row that leaves the hook empty both come out as null, so the
  // dispatchers need only one test.
  const Head_family_row* row = Head_family_of(o);
  return row != nullptr ? row->*member : nullptr;
}

}  // namespace

// ---- Construction -----------------------------------------------------------------------

void Install_methods_Common(O* o) {
  // The generic set goes in first because each later set_slot replaces an entry. Moved to the end,
  // it could undo the overrides below.
  Install_methods_Generic(o);
  set_slot(o, kDestroy, &Destroy_Common);
  set_slot(o, kSet_double_parameter, &Set_double_parameter_Common);
  set_slot(o, kSet_long_parameter, &Set_long_parameter_Common);
  set_slot(o, kGet_double_parameter, &Get_double_parameter_Common);
  set_slot(o, kGet_long_parameter, &Get_long_parameter_Common);
  set_slot(o, kGet_parameter_info, &Get_parameter_info_Common);
  set_slot(o, kGet_enum_item, &Get_enum_item_Common);
  set_slot(o, kSet_parameter_98, &Set_parameter_98_Common);
  set_slot(o, kSet_timing_mode, &Set_timing_mode_online_Common);
  set_slot(o, kSet_timing_mode_online, &Set_timing_mode_online_Common);
  set_slot(o, kSet_ContSetup_sensorMode, &Set_ContSetup_sensorMode_Common);
  // Parameter code 151 is set through this slot, with the value cut to its low byte.
  set_slot(o, 57, &Set_parameter_547_Common);
  set_slot(o, kGet_exposuretime, &Get_exposuretime_Common);
  set_slot(o, kSet_Exposure_Online, &Set_Exposure_Online_Common);
  set_slot(o, kCheck_controller, &Check_controller_Common);
  set_slot(o, kSet_controller_ad_converter, &Set_controller_ad_converter_Common);
  set_slot(o, kSet_shutter_type, &Set_shutter_type_Common);
  set_slot(o, kSet_interface_type, &Set_interface_type_Common);
  set_slot(o, kWrite_aux_port, &Write_aux_port_Common);
  set_slot(o, kRead_aux_port, &Read_aux_port_Common);
  set_slot(o, kCheck_data, &Check_data_Common);
  set_slot(o, kSet_frame_count, &Set_frame_count_Common);
  // The frame count is reachable through two slot pairs: this getter is also in slot 349, and the
  // setter of kSet_frame_count is also in slot 350. An override of one pair does not change the
  // other.
  set_slot(o, 249, &Get_frame_count_Common);
  // Setting parameter code 106 goes through this slot, so a family that replaces it changes what
  // the base table does for that code.
  set_slot(o, 270, &Set_parameter_106_Common);
  set_slot(o, 271, &Get_parameter_106_Common);
  set_slot(o, kStart_controller, &Start_controller_Common);
  set_slot(o, kStart_run, &Start_controller_Common);
  set_slot(o, kStop_controller, &Stop_controller_Common);
  set_slot(o, kStop_run, &Stop_controller_Common);
  set_slot(o, kWrite_port_register, &Write_port_register_Common);
  set_slot(o, kRead_port_register, &Read_port_register_Common);
  set_slot(o, kDownload_scan_program, &Download_scan_program_Common);
  set_slot(o, kGet_temperature_setpoint, &Get_temperature_setpoint_Common);
  set_slot(o, kSet_temperature, &Set_temperature_Common);
  set_slot(o, kRead_temperature, &Read_temperature_Common);
  set_slot(o, kGet_temperature_locked, &Get_temperature_locked_Common);
  set_slot(o, 349, &Get_frame_count_Common);
  set_slot(o, 350, &Set_frame_count_Common);
  set_slot(o, kLock_frame_data, &Lock_frame_data_Common);
  set_slot(o, kRead_nvram_info, &Read_nvram_info_Common);
  set_slot(o, kWrite_nvram, &Write_nvram_Common);
  set_slot(o, kRead_nvram, &Read_nvram_Common);
  set_slot(o, kWrite_port_byte, &Write_port_register_byte_Common);
  set_slot(o, kRead_port_byte, &Read_port_register_byte_Common);
}

namespace {
// The image of a family head is what its readout builder last built (object
// words 6576/6577), not the union of the host's regions.
int32_t Get_image_size_y_Family(O* o) { return o->image_height2; }
int32_t Get_image_size_x_Family(O* o) { return o->image_width2; }
}  // namespace

// Runs between the row's set_defaults and its install_methods. A slot listed here therefore
// overwrites whatever set_defaults put there, while install_methods can still replace it. It needs
// the private block, since two of the hooks live there.
void Install_methods_Family(O* o) {
  set_slot(o, kSet_double_parameter, &Set_double_parameter_Family);
  set_slot(o, kSet_long_parameter, &Set_long_parameter_Family);
  set_slot(o, kGet_double_parameter, &Get_double_parameter_Family);
  set_slot(o, kGet_long_parameter, &Get_long_parameter_Family);
  set_slot(o, kGet_parameter_info, &Get_parameter_info_Family);
  set_slot(o, kGet_enum_item, &Get_enum_item_Family);
  set_slot(o, kProgram_controller, &Program_controller_Common);
  set_slot(o, kSet_interface_type, &Set_interface_type_Family);
  set_slot(o, kRead_nvram_info, &Read_nvram_info_Common);
  set_slot(o, kSet_sensor_type, &Set_sensor_type_Family);
  set_slot(o, kSet_ContSetup_sensorMode, &Set_ContSetup_sensorMode_Family);
  set_slot(o, kDownload_scan_program, &Download_scan_program_Common);
  set_slot(o, kWrite_nvram, &Write_nvram_Common);
  set_slot(o, kRead_nvram, &Read_nvram_Common);
  set_slot(o, kGet_image_size_y, &Get_image_size_y_Family);
  set_slot(o, kGet_image_size_x, &Get_image_size_x_Family);
  Camera_private_block* p = private_block(o);
  p->load_nvram_tables = &Load_nvram_tables_Common;
  p->free_ext_record = &Free_ext_record_Common;
}

// Expects a zeroed object with its private block in place. Both constructors call it after the
// base slots are installed, and a family row's set_defaults runs afterwards, so a family changes
// single values there instead of repeating the list. It returns nothing; its one allocation is
// checked by the caller through interface_record.
void Set_defaults_Common(O* o) {
  Camera_private_block* p = private_block(o);
  o->param89 = 1;
  o->sensor_type = 0;
  o->sensorMode = 0;
  o->expoTUnit = 2;
  o->exposuretime_setting = 0.0;
  o->exposure_ms = 0;
  o->shutter_type = 6;
  o->shutter_compensation = 8.0;
  o->timing_mode = 1;
  o->acqmode_next = 1;
  set_word(o, kWTriggerSwitch2, 0);
  set_word(o, kWTriggerSwitch1, 0);
  set_word(o, kWHead7063, 0);
  o->param126 = 1;
  set_word(o, kWParam125, 0);
  o->frame_count166 = 1;
  o->speed_mask = 0;
  o->controller_speed = 0;
  o->ad_converter = 8;
  o->adc_resolution = 4;
  set_word(o, kWHead7055, 0);
  o->param201 = 0;
  set_byte(o, kBParam547Default, 2);
  for (int w = 6998; w <= 7001; ++w) set_word(o, w, 0);
  set_double_word(o, kWHeadDouble7004, 0.0);
  set_word(o, kWSpeedWordB, 11);
  set_word(o, kWSpeedWordA, 11);
  set_word(o, kWHead7052, 0);
  set_word(o, kWHead7089, -1);
  o->param15 = 0;
  set_word(o, kWHead6977, 0);
  set_word(o, kWHead6977 + 1, 0);
  set_word(o, kWHead6977 + 2, 1);
  set_word(o, kWHead7109, 0);
  set_word(o, kWHeadWord7424, 2048);
  set_byte(o, kBHead28024, 0);
  set_word(o, kWHead6987, 0);
  set_word(o, kWHead6988, 0);
  set_word(o, kWHead6993, 756);
  set_word(o, kWHead6994, 486);
  o->param88 = 0;
  set_byte(o, kBVClockDefault, 255);
  set_byte(o, kBVClockCurrent, 255);
  set_double_word(o, kWHeadDouble7066, -1.0);
  // Gives -16.0, sixteen times the double stored before it. The later pair keeps the same ratio
  // with 50.0 and 800.0.
  set_double_word(o, kWHeadDouble7068, 16 * -1.0);
  set_byte(o, kBHead28296, 255);
  set_byte(o, kBHead28297, 255);
  set_double_word(o, kWHeadDouble7076, 50.0);
  set_double_word(o, kWHeadDouble7078, 16 * 50.0);
  set_word(o, kWHead7020, 0);
  o->readout_scheme = 0;

  p->option_mask = 0;
  p->base_setting13 = 0;
  // Parameter codes 60 and 61 report these two entries as their default values, here 2 and 10.
  p->readout_setup[0] = 2;
  p->readout_setup[1] = 10;
  p->intrapixel_source = 1;
  p->guard_count = 0;
  for (int b = 236; b <= 238; ++b) set_private_byte(o, b, 0);
  for (int b = 288; b <= 291; ++b) set_private_byte(o, b, 0);
  set_private_byte(o, 245, 1);
  p->pbc_mode = 0;
  p->readout_value68 = 0;
  // Single-pixel runs are looped one pixel at a time, a whole run as one loop:
  // a clean line of the whole serial register is then a few words, not one per pixel.
  Scan_settings(o)->loop_chunk = 1;
  Scan_settings(o)->loop_no_dummy = 1;
  for (int b = 1088; b <= 1095; ++b) set_private_byte(o, b, 0);
  Set_private_half(o, 1098, -2);
  p->scan_paging = 0;
  set_private_byte(o, 300, 0);
  set_private_byte(o, 301, 0);
  set_private_byte(o, 308, 0);
  set_private_word(o, 76, 0);
  Set_private_half(o, 310, 1);
  set_private_byte(o, 312, 1);
  set_private_word(o, 79, 0);
  set_private_byte(o, 320, 0);
  set_private_word(o, 83, 0);
  set_private_word(o, 89, 0);
  set_private_word(o, 90, 0);
  set_private_word(o, 91, 0);
  set_private_byte(o, 352, 0);
  p->shutter_comp_520 = 0;
  // Together with unit 3, whose factor is 1.0, this makes Shutter_comp_seconds answer 8.0, the
  // same number as shutter_compensation above. Change the three together.
  p->shutter_comp_194 = 8;
  p->shutter_comp_unit = 3;
  p->trigger_flag_b = 0;
  p->trigger_flag_a = 1;
  p->param106 = 3;
  p->family_option = 0;
  // Agrees with acqmode_next = 1 above: Set_122 keeps 1 here for every trigger mode except 27,
  // which stores 2.
  p->base_default308 = 1;
  p->base_default309 = 0;
  p->gain_offset_index = -1;
  // Besides five words, each pass clears two halves. With i from 0 to 4 these lie at byte offsets
  // 38 to 46 and 28 to 36, two adjoining runs of five.
  for (int i = 0; i < 5; ++i) {
    set_private_word(o, 2 + i, 0);
    Set_private_half(o, (19 + i) * 2, 0);
    Set_private_half(o, (14 + i) * 2, 0);
  }
  p->fan_mode = 1;
  p->temp_step = 0.03125;
  p->temp_offset = 0.0;
  p->temp_reference = 25.0;
  p->temp_setpoint_max = 25.0;
  p->temp_setpoint_min = -102.5;
  // Follows from the values above: 25.0 - 4095 x 0.03125 = 25.0 - 127.96875 = -102.96875. A new
  // reference or step needs a new value here, and temp_setpoint_min should stay above it, as
  // -102.5 does.
  p->temp_count_4095 = -102.96875;
  p->temp_default_setpoint = -70.0;
  p->temp_setpoint = -70.0;
  p->readout_time_extra = 0.0;
  p->bnc_selection = 12;
  p->bnc_invert = 0;
  set_private_byte(o, 244, 2);
  set_private_byte(o, 1208, 0);
  p->spr_number = 0;
  set_private_word(o, 320, 0);
  set_private_byte(o, 1220, 0);
  set_private_byte(o, 1230, 0);
  set_private_byte(o, kPByteGainOffset, 0);
  set_private_byte(o, kPByteConfAtStart, 0);
  set_private_byte(o, kPByte1473, 1);
  set_private_byte(o, kPByteNoSccProg, 0);
  set_private_byte(o, kPByteTtlControl, 0);
  p->dac_table_bits = 0;
  // The reader gets the address of the flag byte itself, so the byte is given a defined 0 before
  // this call.
  Read_flag_file(kTtlFlagFile, private_bytes(o) + kPByteTtlControl);
  // A null result is not reported from here. Both constructors test interface_record right after
  // this routine and give the object up.
  p->interface_record = Alloc_memory(kInterfaceRecordBytes);
  if (p->interface_record != nullptr) std::memset(p->interface_record, 0, kInterfaceRecordBytes);
}

// Also the fallback for families whose row has no create_csc_record. The hooks are installed even
// if the allocation failed; the record is then null, the result 0, and the mark and update
// routines answer 0 as well.
int32_t Create_csc_record_Common(O* o) {
  Camera_private_block* p = private_block(o);
  auto* r = static_cast<Base_csc_record*>(Alloc_memory(sizeof(Base_csc_record)));
  if (r != nullptr) {
    std::memset(r, 0, sizeof *r);
    r->mode = 1;
    r->mode2 = 1;
    // Channels 1 to 8 start with the codes 4 to 11.
    for (int i = 0; i < 8; ++i) r->channel_codes[i] = 4 + i;
  }
  p->csc_record = r;
  p->free_csc_record = &Free_csc_record_Common;
  p->mark_all_csc_updates = &Mark_all_csc_updates_Common;
  p->add_csc_updates = nullptr;
  p->build_adc_speed_list = &Build_adc_speed_list_Common;
  p->mark_csc_updates_by_param = &Mark_csc_updates_by_param_Common;
  p->update_csc = &Update_csc_Common;
  p->is_avail = &Answer_4_info;
  p->get_enum_parm = &Answer_4_enum;
  p->set_dparm = &Answer_4_setd;
  p->set_lparm = &Answer_4_setl;
  p->get_dparm = &Answer_4_getd;
  p->get_lparm = &Answer_4_getl;
  p->get_transfer_rows = &Get_transfer_rows_Common;
  // These two replace slots after the method tables are in place, so this routine has to run after
  // Install_methods_Common, which fills the converter slot with a different function.
  set_slot(o, kSet_controller_speed, &Set_controller_speed_Common);
  set_slot(o, kSet_controller_ad_converter, &Check_ad_converter_Common);
  return r != nullptr ? 1 : 0;
}

// The type argument is ignored, the object always gets kFirstHeadType. The order counts: slots,
// then defaults, then the CSC record, which overrides two slots again.
O* Create_controller_Common(int32_t) {
  O* o = Allocate_head_object();
  if (o == nullptr) return nullptr;
  Install_methods_Common(o);
  o->controller_type = kFirstHeadType;
  Set_defaults_Common(o);
  if (private_block(o)->interface_record == nullptr) return Give_up(o);
  Create_csc_record_Common(o);
  // The base is a complete head: its pending updates are applied by the
  // programming frame over the base steps.
  set_slot(o, kProgram_controller, &Program_controller_Common);
  // The base head starts with nothing pending, unlike a family head, which ends its construction
  // with Mark_all_updates_Family.
  o->Readout_update_mask = 0;
  o->Hw_update_mask = 0;
  Create_diag_block(o);
  return o;
}

// The first head type is handed to the base constructor, even if it has no row; any other type
// without a row gives null. From there on the row drives the construction, and each of its hooks
// may be null.
O* Create_controller_Family(int32_t type) {
  const Head_family_row* row = Head_family(type);
  if (row == nullptr || type == kFirstHeadType) return type == kFirstHeadType ? Create_controller_Common(type) : nullptr;
  O* o = Allocate_head_object();
  if (o == nullptr) return nullptr;
  Camera_private_block* p = private_block(o);
  if (row->ext_record_bytes > 0) {
    p->ext_record = Alloc_memory(static_cast<size_t>(row->ext_record_bytes));
    // If this allocation fails, ext_record stays null and the construction goes on;
    // Mark_all_updates_Family tests for that before it writes the mask.
    if (p->ext_record != nullptr) std::memset(p->ext_record, 0, static_cast<size_t>(row->ext_record_bytes));
  }
  Install_methods_Common(o);
  o->controller_type = type;
  Set_defaults_Common(o);
  if (p->interface_record == nullptr) return Give_up(o);
  // Family defaults must follow the common ones, which would otherwise overwrite them. The row's
  // own methods come after the family slots for the same reason.
  if (row->set_defaults != nullptr) row->set_defaults(o);
  Install_methods_Family(o);
  if (row->install_methods != nullptr) row->install_methods(o);
  if (row->create_csc_record != nullptr) row->create_csc_record(o);
  else Create_csc_record_Common(o);
  // Has to come after the CSC record exists, because it also calls mark_all_csc_updates, a hook
  // that is installed along with that record.
  Mark_all_updates_Family(o);
  Create_diag_block(o);
  return o;
}

// Makes the next programming write everything. The masks are assigned, not or-ed, so the row's
// values must be complete. A row without has_mark_all leaves all masks as they are.
void Mark_all_updates_Family(O* o) {
  const Head_family_row* row = Head_family_of(o);
  if (row == nullptr || !row->has_mark_all) return;
  o->Hw_update_mask = row->hw_mark_all;
  o->Readout_update_mask = row->readout_mark_all;
  Camera_private_block* p = private_block(o);
  // The first word of every extension record is its update mask, so a family's record type has to
  // begin with it.
  if (p->ext_record != nullptr) static_cast<uint32_t*>(p->ext_record)[0] = row->ext_mark_all;
  if (p->mark_all_csc_updates != nullptr) p->mark_all_csc_updates(o);
}

// ---- Destroy ------------------------------------------------------------------------------

int32_t Destroy_Common(O* o) {
  // Teardown goes from the outside in. Stopping and clearing go through the slots and need the
  // block and the interface, so they come first; the binding and the list entry go next, and the
  // memory of the block and the object last. The object pointer is dead on return.
  Camera_private_block* p = private_block(o);
  // A refused value may have overwritten the status word; the run state
  // kept beside it still says the camera runs.
  if ((o->status & static_cast<int32_t>(kObjStatusRunning)) != 0 || (p != nullptr && p->run_state != 0))
    call_slot<int32_t>(o, kStop_acquisition);
  call_slot<int32_t>(o, kClear_access_pattern);
  if (p != nullptr) {
    // Taken by reference, so that the null written below lands in the array and not in a copy.
    for (void*& group : p->dac_groups) {
      if (group != nullptr) Free_memory(group);
      group = nullptr;
    }
    if (p->intrapixel_db != nullptr) Free_memory(p->intrapixel_db);
    p->intrapixel_db = nullptr;
    if (p->interface_record != nullptr) Free_memory(p->interface_record);
    p->interface_record = nullptr;
    if (p->free_csc_record != nullptr) p->free_csc_record(o);
    Destroy_diag_block(o);
    if (p->free_ext_record != nullptr) p->free_ext_record(o);
  }
  Release_interface_binding(o);
  Unlink_controller(o);
  if (p != nullptr) Free_memory(p);
  o->private_block = nullptr;
  Free_memory(o);
  return 1;
}

// ---- The base CSC record --------------------------------------------------------------------

void Free_csc_record_Common(O* o) {
  Camera_private_block* p = private_block(o);
  if (p->csc_record != nullptr) Free_memory(p->csc_record);
  p->csc_record = nullptr;
}

// Sets bits 0 and 1, so the next Update_csc_Common writes the mode and all eight channels.
int32_t Mark_all_csc_updates_Common(O* o) {
  Base_csc_record* r = Base_csc(o);
  if (r == nullptr) return 0;
  r->mask = 3;
  return 1;
}

// Only codes 85 and 95 touch the CSC registers here. Any other code is accepted with 1 and marks
// nothing; 0 means there is no record.
int32_t Mark_csc_updates_by_param_Common(O* o, int32_t code) {
  Base_csc_record* r = Base_csc(o);
  if (r == nullptr) return 0;
  if (code == 85 || code == 95) r->mask |= 3;
  return 1;
}

int32_t Write_csc_mode_Common(O* o) {
  const Base_csc_record* r = Base_csc(o);
  const int32_t v = r->mode == 3 ? 3 : r->mode == 2 ? 1 : 0;
  return Write_csc_mode_register(v, Head_port(o));
}

// Each word carries the channel number from bit 12 up and four times its code below. With the
// starting codes, channel 1 gives 0x1000 + 16 = 0x1010 and channel 8 gives 0x8000 + 44 = 0x802C.
// The first failed write ends the loop with 0.
int32_t Write_csc_channels_Common(O* o) {
  const Base_csc_record* r = Base_csc(o);
  int32_t result = 1;
  for (int i = 1; i <= 8 && result != 0; ++i)
    result = Write_csc_channel_register((i << 12) + r->channel_codes[i - 1] * 4, Head_port(o));
  return result;
}

// Writes only what is marked. A failed write leaves its bit set, so a later call tries it again;
// with no bit set nothing is written and the answer is 1. Both writers read the record without a
// null test and rely on the one here.
int32_t Update_csc_Common(O* o) {
  Base_csc_record* r = Base_csc(o);
  if (r == nullptr) return 0;
  int32_t result = 1;
  if (r->mask & 1) {
    result = Write_csc_mode_Common(o);
    if (result != 0) r->mask &= ~1u;
  }
  if (r->mask & 2) {
    result = Write_csc_channels_Common(o);
    if (result != 0) r->mask &= ~2u;
  }
  return result;
}

int32_t Get_transfer_rows_Common(O* o) { return o->sensor_rows + o->param59; }

// ---- Opening -------------------------------------------------------------------------------

namespace {

// Steps shared by the base and the family routines: the interface check and
// the generic set-up over the interface record. 0 when the open stops here.
int32_t Open_interface(O* o, int32_t type, int32_t detail) {
  if (type != kInterfaceGige && type != kInterfaceDemo) {
    // Replaces the whole status word, the running bit included. That is why Destroy_Common looks
    // at run_state as well.
    o->status = kObjStatusInvalidValue;
    return 0;
  }
  Camera_private_block* p = private_block(o);
  if (p->interface_record == nullptr) return 0;
  auto* record = static_cast<int32_t*>(p->interface_record);
  record[kInterfaceRecordDetailWord] = Gige_board_of_detail(type, detail);
  return Set_interface_type_Generic(o, type, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(record)));
}

// All three reads go through the head's port, so this may run only after Open_interface has
// succeeded.
void Read_identity(O* o) {
  Camera_private_block* p = private_block(o);
  p->system_id = Read_system_id(Head_port(o));
  p->fpga_id = Read_fpga_id(Head_port(o));
  p->fpga_revision = Read_fpga_revision(Head_port(o));
}

}  // namespace

int32_t Gige_board_of_detail(int32_t type, int32_t detail) {
  // The comparison is unsigned so that an address with its top bit set, negative as int32_t, still
  // counts as a record. A detail of 3 is returned as it is, as is any detail of another interface
  // type.
  if (type != kInterfaceGige || static_cast<uint32_t>(detail) < kLowestRecordAddress) return detail;
  return reinterpret_cast<const GigE_device_record*>(static_cast<uintptr_t>(static_cast<uint32_t>(detail)))
      ->camera_index;
}

int32_t Set_interface_type_Common(O* o, int32_t type, int32_t detail) {
  if (!Open_interface(o, type, detail)) return 0;
  if (type == kInterfaceDemo) private_block(o)->system_id = kDemoSystemId;
  else Read_identity(o);
  Run_diag_options_at_open(o);
  return Read_config_file_Common(o);
}

int32_t Set_interface_type_Family(O* o, int32_t type, int32_t detail) {
  if (!Open_interface(o, type, detail)) return 0;
  Camera_private_block* p = private_block(o);
  const Head_family_row* row = Head_family_of(o);
  if (type == kInterfaceDemo) {
    // Built so that it passes the head code check below, and so that its chip bits select the
    // family's default sensor.
    p->system_id = row->head_code + static_cast<int16_t>(Get_default_sensor_type(o));
    p->fpga_id = kFpgaIdDemo;
    p->fpga_revision = kFpgaRevisionDemo;
  } else {
    Read_identity(o);
  }
  // The code bits of the identity must name the family this object was created for; a negative
  // identity is refused too. Nothing after this point runs for a foreign head.
  if ((p->system_id & kHeadCodeMask) != row->head_code || p->system_id < 0) return 0;
  // Goes through the slot, so that a family's own sensor routine is used.
  const int32_t sensor = call_slot<int32_t>(o, kSet_sensor_type, p->system_id & kHeadChipMask);
  int32_t listed = sensor;
  if (!row->open_answer_is_sensor) listed = p->build_adc_speed_list != nullptr ? p->build_adc_speed_list(o) : 1;
  // On the demo interface the open ends with the rate lists or the sensor
  // (a family that answers with them says so).
  if (type == kInterfaceDemo) return row->demo_answer_is_rate_list || row->open_answer_is_sensor ? listed : 1;
  Load_constants_and_tables_by_type(o, nullptr);
  Read_config_file_Family(o);
  if (row->open_step != nullptr) row->open_step(o);
  Run_diag_options_at_open(o);
  // Without a data base in NVRAM the family builds its intrapixel code
  // from its data file; "DoNotLoad" keeps every NVRAM table unread.
  const Diag_block* d = Get_diag_block(o);
  if ((d == nullptr || d->do_not_load == 0) && Load_intrapixel_db_from_nvram(o, nullptr))
    p->intrapixel_source = kIntrapixelFromNvram;
  return 1;
}

int32_t Read_config_file_Common(O*) { return 1; }

// The file is loaded only if the row names one and the kPByteConfAtStart byte is set.
// Set_defaults_Common clears that byte, so it must be set between construction and opening.
int32_t Read_config_file_Family(O* o) {
  const Head_family_row* row = Head_family_of(o);
  if (row != nullptr && row->config_file != nullptr && get_private_byte(o, kPByteConfAtStart) != 0)
    Load_register_config_file(o, row->config_file);
  return Read_config_file_Common(o);
}


// The family's sensor set-up runs only when the common routine succeeded and the type really
// changed; choosing the present sensor again does not repeat it.
int32_t Set_sensor_type_Family(O* o, int32_t chip) {
  const int32_t before = o->sensor_type;
  const int32_t result = Set_sensor_type_Common(o, chip);
  const Head_family_row* row = Head_family_of(o);
  if (result != 0 && o->sensor_type != before && row != nullptr && row->setup_sensor != nullptr) row->setup_sensor(o);
  return result;
}
int32_t Set_ContSetup_sensorMode_Family(O* o, int32_t mode) { return Set_ContSetup_sensorMode_Common(o, mode); }

// ---- Per-type dispatchers ------------------------------------------------------------------

int32_t Check_controller_Common(O* o) {
  auto hook = Hook(o, &Head_family_row::check_controller);
  return hook != nullptr ? hook(o) : 0;
}

// A flag of 0 means the controller holds no configuration, so everything is marked to be written
// again. The flag itself is the answer.
int32_t Check_controller_Family(O* o) {
  const int32_t flag = Read_configured_flag(Head_port(o));
  if (flag == 0) Mark_all_updates_by_type(o);
  return flag;
}

void Mark_all_updates_by_type(O* o) {
  const Head_family_row* row = Head_family_of(o);
  if (row != nullptr && row->mark_all_updates != nullptr) row->mark_all_updates(o);
  else Mark_all_updates_Family(o);
}

// A family without intrapixel programming answers 1, so callers can go on; Check_controller_Common
// answers 0 for a missing hook instead. The marker is posted only after a successful hook.
int32_t Program_intrapixel_by_type(O* o) {
  auto hook = Hook(o, &Head_family_row::program_intrapixel);
  if (hook == nullptr) return 1;
  const int32_t result = hook(o);
  if (result != 0) Post_diag_marker(o, 21, 0);
  return result;
}

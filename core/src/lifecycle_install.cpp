// Stores the routines of the lifecycle, the acquisition setters and the
// interface set-up in their method slots.
#include "core/lifecycle.h"

namespace {

using O = Controller_object;

// Answers 0, which Start_acquisition_Generic takes as not started: while this routine is in the
// slot, the running bit is set only if no_controller_start is non-zero.
int32_t Start_controller_Generic(O*) { return 0; }
int32_t Stop_controller_Generic(O*) { return 0; }
// Goes through the slot instead of calling Start_controller_Generic directly, so a controller
// family that replaces kStart_controller changes this routine too. Stop_run_Generic works the same
// way.
int32_t Start_run_Generic(O* o) { return call_slot<int32_t>(o, kStart_controller); }
int32_t Stop_run_Generic(O* o) { return call_slot<int32_t>(o, kStop_controller); }
// Any non-zero flag makes Start_acquisition_Generic skip the controller and report the data path's
// result.
int32_t Set_no_controller_start_Generic(O* o, int32_t flag) {
  o->no_controller_start = flag;
  return 1;
}
int32_t Get_no_controller_start_Generic(O* o) { return o->no_controller_start; }
int32_t Get_run_code_Generic(O* o) { return o->run_code; }
// Stores the code without checking it; nothing is sent to the controller here.
int32_t Set_run_code_Generic(O* o, int32_t code) {
  o->run_code = code;
  return 1;
}
// Reached from Stop_acquisition_Generic only when the object has no data collection, and its 0
// then becomes the result of the stop.
int32_t Disable_data_path_Generic(O*) { return 0; }
// Does no work. Initialize_Generic calls this slot before it counts the pixels of a frame, so a
// replacement may still change the geometry.
int32_t Program_controller_Generic(O*) { return 1; }

}  // namespace

// Fills the slots of one object, so it has to run for each new object before its methods are
// called. Routines that replace a generic one must be stored after this call, or they are
// overwritten. Initialize_Generic also calls kSetLongParam, the two image size slots and slots
// 122, 133, 134, 237, 239 and 241; these are not stored here and must be filled before it runs.
void Install_methods_Lifecycle(O* o) {
  // Lifecycle.
  set_slot(o, kGet_controller_name, &Get_controller_name_Generic);
  // Callers reach a routine by slot number and state its return type in call_slot, so a routine
  // stored here has to keep the signature its callers use.
  set_slot(o, kInitialize, &Initialize_Generic);
  set_slot(o, kStart_acquisition, &Start_acquisition_Generic);
  set_slot(o, kStop_acquisition, &Stop_acquisition_Generic);
  set_slot(o, kRead_frame, &Read_frame_Generic);
  set_slot(o, kDestroy, &Destroy_Generic);
  set_slot(o, kClear_frame_status, &Clear_frame_status_Generic);
  set_slot(o, kStart_controller, &Start_controller_Generic);
  set_slot(o, kStop_controller, &Stop_controller_Generic);
  set_slot(o, kStart_run, &Start_run_Generic);
  set_slot(o, kStop_run, &Stop_run_Generic);
  set_slot(o, kSet_no_controller_start, &Set_no_controller_start_Generic);
  set_slot(o, kGet_no_controller_start, &Get_no_controller_start_Generic);
  // Slots written as plain numbers are part of the same table; here the getter has the lower
  // number of the pair.
  set_slot(o, 321, &Get_run_code_Generic);
  set_slot(o, 322, &Set_run_code_Generic);
  set_slot(o, kEnable_data_path, &Enable_data_path_Generic);
  set_slot(o, kDisable_data_path, &Disable_data_path_Generic);
  set_slot(o, kProgram_controller, &Program_controller_Generic);
  // Repeats the port and data-collection set-up without programming the controller or sending the
  // frame geometry again.
  set_slot(o, kReinitialize_interface, &Reinitialize_interface_Generic);

  // Acquisition setters.
  set_slot(o, kSet_async_sequentials, &Set_async_sequentials_Generic);
  set_slot(o, kGet_async_sequentials, &Get_async_sequentials_Generic);
  set_slot(o, kSet_sequentials, &Set_sequentials_Generic);
  set_slot(o, kGet_sequentials, &Get_sequentials_Generic);
  set_slot(o, kSet_csequentials, &Set_csequentials_Generic);
  set_slot(o, kGet_csequentials, &Get_csequentials_Generic);
  set_slot(o, kSet_accumuls, &Set_accumuls_Generic);
  set_slot(o, kGet_accumuls, &Get_accumuls_Generic);
  set_slot(o, kSet_caccumuls, &Set_caccumuls_Generic);
  set_slot(o, kGet_caccumuls, &Get_caccumuls_Generic);
  set_slot(o, kSet_parameter_98, &Set_parameter_98_Generic);
  set_slot(o, kGet_parameter_98, &Get_parameter_98_Generic);
  set_slot(o, kSet_cleanscans, &Set_cleanscans_Generic);
  set_slot(o, kGet_cleanscans, &Get_cleanscans_Generic);
  set_slot(o, 39, &Get_cleanscans_limit_Generic);
  set_slot(o, kSet_ccleanscans, &Set_ccleanscans_Generic);
  set_slot(o, kGet_ccleanscans, &Get_ccleanscans_Generic);
  set_slot(o, kSet_skips, &Set_skips_Generic);
  set_slot(o, kGet_skips, &Get_skips_Generic);
  set_slot(o, kSet_cskips, &Set_cskips_Generic);
  set_slot(o, kGet_cskips, &Get_cskips_Generic);
  set_slot(o, kSet_data_mode_flag, &Set_data_mode_flag_Generic);
  set_slot(o, kGet_data_mode_flag, &Get_data_mode_flag_Generic);
  set_slot(o, kSet_timing_mode, &Set_timing_mode_Generic);
  set_slot(o, kGet_timing_mode, &Get_timing_mode_Generic);
  set_slot(o, kSet_exposuretime, &Set_exposuretime_Generic);
  set_slot(o, kGet_exposuretime_setting, &Get_exposuretime_setting_Generic);
  set_slot(o, kGet_exposuretime, &Get_exposuretime_Generic);
  set_slot(o, 103, &Get_exposure_maximum_Generic);
  set_slot(o, kSet_expoTUnit, &Set_expoTUnit_Generic);
  set_slot(o, kGet_expoTUnit, &Get_expoTUnit_Generic);
  set_slot(o, 108, &Get_exposure_zero_Generic);
  set_slot(o, kSet_acqmode, &Set_acqmode_Generic);
  set_slot(o, kGet_acqmode, &Get_acqmode_Generic);

  // Interface set-up.
  set_slot(o, kAttach_port, &Attach_port_Generic);
  set_slot(o, 126, &Get_device_address_Generic);
  set_slot(o, kCheck_controller, &Check_controller_Generic);
  set_slot(o, kSet_interface_type, &Set_interface_type_Generic);
  set_slot(o, kGet_interface_type, &Get_interface_type_Generic);
  set_slot(o, kWrite_port_byte, &Write_port_byte_Generic);
  set_slot(o, kRead_port_byte, &Read_port_byte_Generic);
  set_slot(o, kDiagnose_interface, &Diagnose_interface_Generic);
  set_slot(o, kUpload_physical_address, &Upload_physical_address_Generic);
}

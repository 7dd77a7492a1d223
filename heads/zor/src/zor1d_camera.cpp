// The Zor1D line-scan camera head: records, defaults, methods, camera
// defaults, the rate list of its one readout port, the sensor set-up, the
// programming steps, the CSC updates, the table-driven ADC offset and the
// shutter DAC.
#include <cstring>

#include "core/lifecycle.h"
#include "core/memory.h"
#include "diag/diag_heads.h"
#include "diag/report_files.h"
#include "diag/timing_logs.h"
#include "heads/nvram_store.h"
#include "platform/os.h"
#include "zor/zor1d.h"

namespace {

using O = Controller_object;

constexpr int32_t kDefaultsTable = 2;
constexpr int32_t kPortKind = 0;
// What a new rate list makes stale. Build_adc_speed_list_Zor1D raises these marks because it also
// replaces the current speed.
constexpr uint32_t kHwListMarks = kHwAdcOffset | kHwAdcSpeed | kHwExpoCleanPattern | kHwContCleanPattern | kHwIntrapixel;
static_assert(kHwListMarks == 0x5C04, "the marks of a new rate list");
constexpr uint32_t kCscRateMarks = kZor1DCamCtrl | kZor1DBias;
constexpr uint16_t kDefaultDacWords[8] = {0x0EDE, 0x1000, 0x2000, 0x3000, 0x4000, 0x5000, 0x6000, 0x7000};
constexpr uint16_t kShutterDacWords = 8, kShutterDacReg112Word = 5;

// Register bits of 0x6C8 and the rates they offer.
constexpr Rate_register_bit kRateBits[] = {{5, 10}, {7, 11}, {9, 12}, {11, 13}};

constexpr auto Log_rate = Log_value_rate;
constexpr auto Log_cleans = Log_value_cleans;
constexpr auto Log_frames = Log_value_frames;
constexpr auto Log_none = Log_value_none;

int32_t Step_adc_speed_Zor1D(O* o) { return Write_adc_rate_divider(o->controller_speed, 0, 0, Head_port(o)); }
// The unit is the 3 that Set_shutter_comp_defaults_Zor1D stores, so the NVRAM load has to come
// before this step for the word to be meaningful.
int32_t Step_shutter_comp_Zor1D(O* o) {
  const Camera_private_block* p = private_block(o);
  return Write_shutter_comp_time(p->shutter_comp_520, p->shutter_comp_194, p->shutter_comp_unit, Head_port(o));
}
// The exposure-clean program is never built: its bit is simply cleared.
int32_t Step_expo_clean_cleared(O*) { return 1; }
int32_t Step_timing_mode_Zor1D(O* o) { return Write_trigger_control(Compose_trigger_control_word(o), Head_port(o)); }
// Sends the stored setpoint again through the object's slot, so the step uses whichever
// temperature method is installed there.
int32_t Step_temperature_Zor1D(O* o) { return call_slot<int32_t>(o, kSet_temperature, private_block(o)->temp_setpoint); }

// Each row ties a bit of an update mask to the routine that serves it. A routine that returns 0
// leaves its step pending, so a new routine must return 1 once its work is done.
const Program_step kSteps[] = {
    {Update_mask::Hardware, kHwAdcSpeed, "DAC: UPDATE_ADC_SPEED", Step_adc_speed_Zor1D, Log_rate},
    {Update_mask::Hardware, kHwIntrapixel, "DAC: UPDATE_INTRAPIX", Step_intrapixel, Log_none},
    {Update_mask::Hardware, kHwShutterComp, "DAC: UPDATE_SHTR_COMP_TIME", Step_shutter_comp_Zor1D, Log_none},
    {Update_mask::Readout, kRoRoi, "DAC: UPDATE_ROI", Step_roi, Log_none},
    {Update_mask::Hardware, kHwPreCleanPattern, "DAC: UPDATE_PRE_CLN_PTTN", Step_pre_clean, Log_none},
    {Update_mask::Hardware, kHwCleanPattern, "DAC: UPDATE_CLN_PTTN", Step_clean, Log_none},
    {Update_mask::Hardware, kHwContCleanPattern, "DAC: UPDATE_CONT_CLN_PTTN", Step_cont_clean, Log_none},
    {Update_mask::Hardware, kHwExpoCleanPattern, "", Step_expo_clean_cleared, Log_none},
    {Update_mask::Readout, kRoExposure, "DAC: UPDATE_EXPOSURE", Step_exposure, Log_none},
    {Update_mask::Readout, kRoCleans, "DAC: UPDATE_CLEANS", Step_cleans, Log_cleans},
    {Update_mask::Readout, kRoTimingMode | kRoTimingModeB, "DAC: UPDATE_TIMING_MODE", Step_timing_mode_Zor1D, Log_none,
     kRoTimingMode},
    {Update_mask::Readout, kRoFrameCount, "DAC: UPDATE_FRAME_COUNT", Step_frame_count, Log_frames},
    {Update_mask::Hardware, kHwAdcOffset, "DAC: UPDATE_ADC_OFFSET", Update_adc_offset_Zor1D, Log_none},
    {Update_mask::Hardware, kHwShutterDac, "DAC: UPDATE_SHTR_DAC", Update_shutter_dac_Zor1D, Log_none},
};
// After the CSC update.
const Program_step kStepsAfterCsc[] = {
    {Update_mask::Hardware, kHwTemperature, "DAC: UPDATE_TEMPERATURE", Step_temperature_Zor1D, Log_none},
    {Update_mask::Hardware, kHwFanControl, "UPDATE_FAN_CTRL", Step_fan, Log_none},
    {Update_mask::Hardware, kHwBncLogicOut, "DAC: UPDATE_BNC_LOGIC_OUT", Step_bnc_logic_out, Log_none, 8},
};

// One row for each CSC bit. The bits are raised by the Mark and Add routines below and by the rate
// routines, and Update_csc_Zor1D runs the rows.
const Csc_update kCscUpdates[] = {
    {kZor1DCamCtrl, "UPDATE_CAMCTRL_ZOR1D_CCD", Update_camctrl_Zor1D},
    {kZor1DBias, "UPDATE_BIAS_ZOR1D_CCD", Update_bias_Zor1D},
    {kZor1DVprscl, "UPDATE_VPRSCL_ZOR1D_CCD", Update_vprscl_Zor1D},
    {kZor1DGnosCtrl, "UPDATE_GNOSCTRL_ZOR1D_CCD", Update_gnosctrl_Zor1D},
};

// The types taken from the camera-defaults table are 1 and 6 to 11; 2 to 5 are not legal.
bool Legal_shutter_type(int32_t t) { return t == 1 || (t >= 6 && t <= 11); }

// An illegal type does not leave the head without a shutter: a table word of 3 stores type 6 in
// both places and returns the error text. Null means that the word was legal. The copy in the
// extension record is what Set_shutter_type_Zor1D later compares with.
const char* Apply_camera_defaults(O* o, const Camera_defaults& d) {
  Zor1D_ext_record* x = Zor1D_ext(o);
  const int32_t t = d.words[0];
  const bool legal = Legal_shutter_type(t);
  if (x != nullptr) x->shutter_type = legal ? t : 6;
  o->shutter_type = legal ? t : 6;
  return legal ? nullptr : "DEFAULTS_LOAD_FAILED: Illegal Shutter Type";
}

const Camera_defaults_rule kDefaultsRule{kDefaultsTable, 1, "DEFAULTS_LOAD_FAILED: Reading NVRAM for Defaults Header",
                                         Apply_camera_defaults};

// Splits the tick count into seconds and milliseconds: 12345 gives 12 and 345. Position 0 is the
// start of a block and position 3 its end, and both must be stamped before Log_dac_register_time
// is called.
void Stamp(O* o, int at) {
  const uint32_t ms = os::tick_count();
  int32_t* s = private_block(o)->load_stamps;
  s[at] = static_cast<int32_t>(ms / 1000);
  s[at + 1] = static_cast<int32_t>(ms % 1000);
}

// n words of group 2 from entry first, one by one into reg, up to the first
// failure; the words written.
int32_t Write_table_block(O* o, const uint16_t* words, int32_t n, uint32_t reg) {
  int32_t written = 0;
  while (written < n && Write_camera_register(reg, words[written], Head_port(o)) != 0) ++written;
  // A caller finds a failure by comparing this with n, and an n of 0 counts as success without any
  // write.
  return written;
}

}  // namespace

// ---- Records ------------------------------------------------------------------------------

Zor1D_csc_record* Zor1D_csc(O* o) { return static_cast<Zor1D_csc_record*>(private_block(o)->csc_record); }
// Null when there is no record, also after Free_ext_record_Zor1D, so callers test the result
// before using it.
Zor1D_ext_record* Zor1D_ext(O* o) { return static_cast<Zor1D_ext_record*>(private_block(o)->ext_record); }

Head_family_row Zor1D_family_row() {
  // Zeroed first, so any hook or number that is not set below is null or 0.
  Head_family_row r{};
  r.type = kZor1DType;
  r.family_word = "Zor1D";
  r.head_code = kZor1DHeadCode;
  r.has_mark_all = true;
  // This mask contains all of kHwListMarks: 0xC5F3D & 0x5C04 is 0x5C04. A full mark therefore also
  // covers what a new rate list would mark.
  r.hw_mark_all = 0xC5F3D;
  r.readout_mark_all = 0x3F;
  r.ext_record_bytes = kZor1DExtRecordBytes;
  r.ext_mark_all = 3;
  // The count follows from the array, so a step can be added to kSteps without a change here.
  r.program = {kSteps, static_cast<int32_t>(sizeof kSteps / sizeof kSteps[0])};
  r.csc_result_ignored = true;
  r.after_csc = {kStepsAfterCsc, static_cast<int32_t>(sizeof kStepsAfterCsc / sizeof kStepsAfterCsc[0])};
  r.params = Zor1D_parameter_table();
  r.set_defaults = Set_defaults_Zor1D;
  r.install_methods = Install_methods_Zor1D;
  r.create_csc_record = Create_csc_record_Zor1D;
  r.check_controller = Check_controller_Family;
  r.program_intrapixel = Program_intrapixel_Zor1D;
  r.read_adc_rates_register = Read_adc_rates_register_Zor1D;
  r.build_readout_scan = Build_readout_scan_Zor1D;
  r.build_clean_scan = Build_clean_scan_Zor1D;
  r.use_scan_loops = Use_scan_loops_Zor1D;
  r.build_intrapixel_times = Build_intrapixel_times_Zor1D;
  r.get_intrapixel_time = Get_intrapixel_time_Zor1D;
  r.print_scan_word = Print_scan_word_Zor1D;
  r.config_file = "zor1d_config.txt";
  r.setup_sensor = Setup_sensor_Zor1D;
  // The sensor set-up builds the rate list; the open answers with the sensor.
  r.open_answer_is_sensor = true;
  // Word number of the options member in the CSC record. It is tied to the layout that zor1d.h
  // asserts, and moving the member means changing both.
  r.option_hooks_word = 13;
  r.none_option_mask = 1;
  // This and the next are word numbers in the extension record, for shutter_type and aux_mask.
  // They must follow any change of that record's layout.
  r.ext_shutter_word = 1;
  r.ext_aux_mask_word = 5;
  return r;
}

Controller_object* Create_controller_Zor1D(int32_t type) { return Create_controller_Family(type); }

void Set_defaults_Zor1D(O* o) {
  Camera_private_block* p = private_block(o);
  o->ad_converter = 8;
  set_word(o, kWSpeedWordA, 12);
  set_word(o, kWSpeedWordB, 12);
  // A starting value: Build_adc_speed_list_Zor1D replaces it with the first rate the head offers.
  o->controller_speed = 12;
  o->expoTUnit = 2;
  o->exposuretime_setting = 100.0;
  // The same exposure of 100 is held twice, as a double and as an integer, and the two defaults
  // must agree.
  o->exposure_ms = 100;
  o->cleanscans = 1;
  o->timing_mode = 3;
  o->shutter_compensation = 0.0;
  set_byte(o, kBParam547Default, 1);
  set_byte(o, kBVClockCurrent, 0);
  p->scan_paging = 1;
  p->prescalers[0] = 1;  // the horizontal prescaler is fixed
  set_private_byte(o, 245, 0);  // PBC disabled
  p->pbc_mode = 0;
  set_private_word(o, 63, 0);
  for (int32_t& c : p->pbc_counts) c = 0;
  p->trigger_flag_b = 1;
  p->shutter_comp_520 = 0;
  p->shutter_comp_194 = 0;
  p->fan_mode = 1;
  p->temp_step = 0.05;
  p->temp_reference = 25.0;
  p->temp_setpoint_max = 25.0;
  p->temp_setpoint_min = -179.5;
  // Follows from the step and the reference: 4095 counts x 0.05 is 204.75, and 25 - 204.75 is
  // -179.75. The lowest setpoint of -179.5 lies five counts above it, at count 4090. A change of
  // step or reference changes this value too.
  p->temp_count_4095 = -179.75;
  p->bnc_selection = 8;
  p->bnc_invert = 0;
  // The extension record may be missing, and then these two defaults are skipped. Mask 15 lets the
  // four low bits of the aux port through.
  if (Zor1D_ext_record* x = Zor1D_ext(o)) {
    x->aux_mask = 15;
    x->aux_value = 0;
  }
}

// The speed and converter slots are not set here but in Create_csc_record_Zor1D, as their routines
// belong to the CSC part.
void Install_methods_Zor1D(O* o) {
  set_slot(o, kSet_shutter_type, &Set_shutter_type_Zor1D);
  set_slot(o, kSet_ContSetup_sensorMode, &Set_ContSetup_sensorMode_Zor1D);
  set_slot(o, kWrite_aux_port, &Write_aux_port_Zor1D);
  set_slot(o, kRead_aux_port, &Read_aux_port_Zor1D);
  Camera_private_block* p = private_block(o);
  p->load_nvram_tables = &Load_nvram_tables_Zor1D;
  p->free_ext_record = &Free_ext_record_Zor1D;
}

void Set_default_dac_words_Zor1D(O* o) {
  Zor1D_csc_record* c = Zor1D_csc(o);
  if (c == nullptr) return;
  for (int i = 0; i < 8; ++i) c->dac_words[i] = kDefaultDacWords[i];
}

int32_t Create_csc_record_Zor1D(O* o) {
  Camera_private_block* p = private_block(o);
  auto* c = static_cast<Zor1D_csc_record*>(Alloc_memory(sizeof(Zor1D_csc_record)));
  if (c != nullptr) {
    // Clears what is not set below, among it the gnos flag, the DAC words and the option hooks.
    std::memset(c, 0, sizeof *c);
    c->mask = kZor1DCscAll;
    // Gain 3 is the value for which Update_camctrl_Zor1D writes 0x10.
    c->gain = 3;
    c->gain_choice = 2;
  }
  // Stored even when it is null, so that Zor1D_csc gives null and not an old pointer. The hooks
  // below are installed in either case, and the result 0 reports the failure.
  p->csc_record = c;
  p->free_csc_record = &Free_csc_record_Zor1D;
  p->mark_all_csc_updates = &Mark_all_csc_updates_Zor1D;
  p->add_csc_updates = &Add_csc_updates_Zor1D;
  p->build_adc_speed_list = &Build_adc_speed_list_Zor1D;
  p->mark_csc_updates_by_param = &Mark_csc_updates_by_param_Zor1D;
  p->update_csc = &Update_csc_Zor1D;
  p->is_avail = &IsAvail_Zor1D;
  p->get_enum_parm = &GetEnumParm_Zor1D;
  p->set_dparm = &SetDParm_Zor1D;
  p->set_lparm = &SetLParm_Zor1D;
  p->get_dparm = &GetDParm_Zor1D;
  p->get_lparm = &GetLParm_Zor1D;
  p->get_transfer_rows = &Get_transfer_rows_Zor1D;
  set_slot(o, kSet_controller_speed, &Set_controller_speed_Zor1D);
  set_slot(o, kSet_controller_ad_converter, &Set_controller_ad_converter_Zor1D);
  p->gain_offset_index = 0;
  set_byte(o, kBVClockCurrent, 0);
  set_byte(o, kBVClockDefault, 0);
  // The routine gets just the object and reaches the record through the pointer stored above, so
  // it has to run after that and not without a record.
  if (c != nullptr) Install_option_NONE_Zor1D(o);
  return c != nullptr ? 1 : 0;
}

int32_t Mark_all_updates_Zor1D(O* o) {
  Mark_all_updates_Family(o);
  return 1;
}

void Free_ext_record_Zor1D(O* o) {
  Camera_private_block* p = private_block(o);
  if (p->ext_record != nullptr) Free_memory(p->ext_record);
  // Cleared after the release, so a second call finds null and frees nothing.
  p->ext_record = nullptr;
}

void Free_csc_record_Zor1D(O* o) {
  Camera_private_block* p = private_block(o);
  if (p->csc_record != nullptr) Free_memory(p->csc_record);
  // From here on Zor1D_csc gives null, and the mark and speed routines answer 0.
  p->csc_record = nullptr;
}

int32_t Mark_all_csc_updates_Zor1D(O* o) {
  Zor1D_csc_record* c = Zor1D_csc(o);
  if (c == nullptr) return 0;
  // kZor1DCscAll is 0x07 and does not contain the gnos control bit 0x08. That update runs after
  // Add_csc_updates_Zor1D has been given its bit, not after a full mark. The assignment also drops
  // a 0x08 that was pending.
  c->mask = kZor1DCscAll;
  return 1;
}

int32_t Add_csc_updates_Zor1D(O* o, uint32_t bits) {
  Zor1D_csc_record* c = Zor1D_csc(o);
  if (c == nullptr) return 0;
  c->mask |= bits;
  return 1;
}

int32_t Mark_csc_updates_by_param_Zor1D(O* o, int32_t code) {
  // Codes 85 and 95 change what the camera control and bias words depend on. Any other code marks
  // nothing and still counts as success; 0 comes back when one of these two is given and there is
  // no CSC record.
  if (code == 85 || code == 95) return Add_csc_updates_Zor1D(o, kCscRateMarks);
  return 1;
}

int32_t Get_transfer_rows_Zor1D(O*) { return 0; }

// ---- NVRAM --------------------------------------------------------------------------------

int32_t Load_nvram_tables_Zor1D(O* o, uint32_t flags) {
  int32_t result = 1;
  if (flags & 1) result = Load_camera_defaults_Zor1D(o);
  if (flags & 2) result = Load_nvram_tables_Common(o, 2);
  // With neither flag set nothing is loaded, but the result is still 1 and the compensation
  // defaults are set. After a failed load they are left as they were.
  if (result != 0) Set_shutter_comp_defaults_Zor1D(o);
  return result;
}

int32_t Load_camera_defaults_Zor1D(O* o) { return Load_camera_defaults_by_rule(o, kDefaultsRule); }

// Unit 3 goes to the private block, from which Step_shutter_comp_Zor1D sends it, and to the
// extension record as the third word of its triple. The two must be kept alike.
void Set_shutter_comp_defaults_Zor1D(O* o) {
  Camera_private_block* p = private_block(o);
  p->shutter_comp_194 = 0;
  p->shutter_comp_unit = 3;
  if (Zor1D_ext_record* x = Zor1D_ext(o)) {
    x->shutter_comp[0] = 0;
    x->shutter_comp[1] = 0;
    x->shutter_comp[2] = 3;
  }
}

// ---- Rates, sensor, shutter, aux port -----------------------------------------------------

int32_t Read_adc_rates_register_Zor1D(O* o, int32_t) { return Read_camera_register(kZor1DRegRates, 0xFFFF, Head_port(o)); }

// Turns the rate register into the list of speeds and makes the first one current. It needs the
// port and the CSC record and returns 0 without them, or when the register offers no rate.
int32_t Build_adc_speed_list_Zor1D(O* o) {
  Zor1D_csc_record* c = Zor1D_csc(o);
  if (Head_port(o) == nullptr || c == nullptr) return 0;
  // Register 0x6C8 is read on the demo interface too.
  const int32_t word = Read_adc_rates_register(o, kPortKind);
  // A negative word is a failed read and counts as no rates. By kRateBits a register with bits 7
  // and 9 set offers the rates 11 and 12.
  const uint32_t mask = word < 0 ? 0 : Rate_mask_from_register(static_cast<uint32_t>(word), Rate_map_of(kRateBits));
  // Stored even when it is 0: Set_controller_speed_Zor1D takes a zero mask as a list not yet built
  // and tries again.
  o->speed_mask = static_cast<int32_t>(mask);
  if (mask == 0) return 0;
  // Room for one code per bit of the 32-bit mask, so the list cannot outgrow it.
  int32_t codes[32];
  List_adc_rates(mask, codes);
  c->default_rate_index = 0;
  // A speed chosen earlier is lost when the list is built again, so the marks below are raised
  // without comparing old and new.
  o->controller_speed = codes[0];
  o->Hw_update_mask |= kHwListMarks;
  c->mask |= kCscRateMarks;
  return 1;
}

int32_t Set_controller_speed_Zor1D(O* o, int32_t code) {
  Zor1D_csc_record* c = Zor1D_csc(o);
  // The order of the tests matters. The list is built on first use when the mask is still 0, and
  // the lookup comes last because it needs the mask that this may just have filled. A code outside
  // the list sets the status and leaves the speed that is current by then.
  if (c == nullptr || (o->speed_mask == 0 && (Build_adc_speed_list_Zor1D(o) == 0 || o->speed_mask == 0)) ||
      Find_adc_rate_index(static_cast<uint32_t>(o->speed_mask), code) < 0) {
    o->status = kObjStatusInvalidValue;
    return 0;
  }
  // Setting the current speed again succeeds without any mark, which spares the head a needless
  // reprogramming. If the list was built just above, the comparison is with its first rate.
  if (code != o->controller_speed) {
    o->controller_speed = code;
    o->Hw_update_mask |= kHwAdcSpeed | kHwAdcOffset | kHwIntrapixel;
    c->mask |= kCscRateMarks;
  }
  return 1;
}

int32_t Set_controller_ad_converter_Zor1D(O* o, int32_t code) {
  // Converter codes 8 and 9 are accepted; the choice is stored and no update is marked.
  if (code != 8 && code != 9) {
    o->status = kObjStatusInvalidValue;
    return 0;
  }
  o->ad_converter = code;
  return 1;
}

void Setup_sensor_Zor1D(O* o) {
  Camera_private_block* p = private_block(o);
  // All rows the sensor shifts, dummy rows before and after included: 1 sensor row with 2 and 3
  // dummy rows would give 6. param61 below takes the sensor rows alone.
  p->readout_setup[3] = o->sensor_rows + o->row_predummy + o->row_postdummy;  // private word 341
  o->param98 = p->readout_setup[3];
  o->param60 = 1;
  o->param61 = o->sensor_rows;
  // The rate list is built once the options are in place. If they fail it is not built here, and
  // the first Set_controller_speed_Zor1D that finds no list makes up for it.
  if (Install_options_Default_Zor1D(o) != 0) Build_adc_speed_list_Zor1D(o);
}

int32_t Set_ContSetup_sensorMode_Zor1D(O* o, int32_t mode) {
  if (!Is_option_available(o, mode)) {
    o->status = kObjStatusInvalidValue;
    return 0;
  }
  // Choosing the current mode again is a success with no marks and no cleared pattern.
  if (mode == o->sensorMode) return 1;
  // This and the next line undo settings that go with the mode being left, so they must run before
  // sensorMode is overwritten further down. Readout scheme 4 does not outlive mode 2.
  if (o->sensorMode == 2 && o->readout_scheme == 4) o->readout_scheme = 0;
  if (o->sensorMode == 3) o->acqmode_next = 1;
  // Mode 1 takes the rows and both dummy counts back from private words 313 to 315, which replaces
  // whatever another mode had set.
  if (mode == 1) {
    o->sensor_rows = get_private_word(o, 313);
    o->row_predummy = get_private_word(o, 314);
    o->row_postdummy = get_private_word(o, 315);
    o->param59 = 0;
  }
  o->sensorMode = mode;
  o->Readout_update_mask |= kRoTimingMode | kRoRoi;
  // Timing mode 1 is kept in sensor mode 3 alone. Any other mode turns it into 3, the value of
  // Set_defaults_Zor1D, and marks the change for the trigger control word.
  if (mode != 3 && o->timing_mode == 1) {
    o->timing_mode = 3;
    o->Readout_update_mask |= kRoTimingModeB;
  }
  o->Hw_update_mask |= kHwAdcOffset | kHwPreCleanPattern | kHwCleanPattern | kHwContCleanPattern;
  // Done after the rows and the mode have their new values, since the old access pattern belonged
  // to the old ones.
  call_slot<int32_t>(o, kClear_access_pattern);
  return 1;
}

int32_t Set_shutter_type_Zor1D(O* o, int32_t type) {
  const Zor1D_ext_record* x = Zor1D_ext(o);
  // Type 6 is accepted on any head, another type only if the camera-defaults table named it. With
  // 8 in the table, 6 and 8 pass and 7 gives 0; without an extension record just 6 passes.
  if (type != 6 && (x == nullptr || type != x->shutter_type)) return 0;
  if (o->shutter_type != type) {
    o->shutter_type = type;
    o->Hw_update_mask |= kHwShutterComp;
  }
  return 1;
}

int32_t Write_aux_port_Zor1D(O* o, int32_t value) {
  Zor1D_ext_record* x = Zor1D_ext(o);
  if (x == nullptr) return 0;
  // Bits outside the mask are dropped before the value is kept, so aux_value is what was sent and
  // not what was asked for. It is stored before the write and stays even if that fails.
  x->aux_value = value & x->aux_mask;
  // The mask goes into the high byte and the value into the low one: with mask 15 a value of 0x1A
  // is cut to 0x0A and the register gets 0x0F0A.
  return Write_camera_register(kZor1DRegAuxOut, static_cast<uint32_t>((x->aux_mask << 8) | x->aux_value), Head_port(o));
}

int32_t Read_aux_port_Zor1D(O* o) { return Read_camera_register(kZor1DRegAuxIn, 0xF, Head_port(o)); }

// ---- CSC updates ----------------------------------------------------------------------------

int32_t Update_csc_Zor1D(O* o) { return Run_csc_updates(o, Csc_updates_of(kCscUpdates)); }

int32_t Update_camctrl_Zor1D(O* o) {
  const Zor1D_csc_record* c = Zor1D_csc(o);
  return Write_camera_register(kZor1DRegCamCtrl, c->gain == 3 ? 0x10u : 0x14u, Head_port(o));
}

int32_t Update_bias_Zor1D(O* o) {
  int32_t i3 = 0;
  // Groups are numbered from 1 and the array from 0, so dac_groups[2] is the group 3 asked for
  // below. Just the index of that group is needed, and the other outputs may be null.
  if (private_block(o)->dac_groups[2] == nullptr || Get_gain_offset_index_Zor1D(o, nullptr, nullptr, nullptr, &i3) == 0)
    return 0;
  const uint16_t* e = Dac_group_entries(o, 3, i3, 1);
  if (e == nullptr) return 0;
  const int32_t result = Write_camera_register(kZor1DRegBiasDac, e[0], Head_port(o));
  // The log entry is made whether or not the write went through; the caller gets the result of the
  // write.
  Write_register_log_file(o, "@@ZOR1D_Reg_DAC.txt", kZor1DRegBiasDac, e[0], "By App/DLL");
  return result;
}

int32_t Update_vprscl_Zor1D(O* o) { return Write_camera_register(kZor1DRegVprescale, 40, Head_port(o)); }

int32_t Update_gnosctrl_Zor1D(O* o) {
  const Zor1D_csc_record* c = Zor1D_csc(o);
  // Writes the whole register, so bits 0x81 of the table mode go to 0 as well.
  // Set_gnos_table_mode_Zor1D works on the same register but reads it first.
  return Write_camera_register(kZor1DRegGnosCtrl, c->gnos_flag != 0 ? 0x8000u : 0u, Head_port(o));
}

// ---- ADC offset and shutter DAC ----------------------------------------------------------------

int32_t Set_gnos_table_mode_Zor1D(O* o, int32_t mode) {
  // The present value is read so that the other bits, such as the 0x8000 of Update_gnosctrl_Zor1D,
  // survive. A failed read ends the call before anything is written.
  const int32_t read = Read_camera_register(kZor1DRegGnosCtrl, 0xFFFF, Head_port(o));
  if (read < 0) return 0;
  const uint32_t v = static_cast<uint32_t>(read) | 0x81u;
  const int32_t first = Write_camera_register(kZor1DRegGnosCtrl, v, Head_port(o));
  // Both bits are raised first and then dropped by mode. From 0x8000, mode 1 writes 0x8081 and
  // then 0x8080, which leaves 0x80 set for the table writes; mode 2 writes 0x8081 and then 0x8000.
  const int32_t second = Write_camera_register(kZor1DRegGnosCtrl, v & ~(mode == 1 ? 0x01u : 0x81u), Head_port(o));
  // The second write is sent even after a failed first one, but success needs both.
  return first != 0 ? second : 0;
}

int32_t Update_adc_offset_Zor1D(O* o) {
  const Camera_private_block* p = private_block(o);
  if (p->dac_groups[0] == nullptr || p->dac_groups[1] == nullptr) return 0;
  int32_t i1 = 0, i2a = 0, i2b = 0;
  if (Get_gain_offset_index_Zor1D(o, &i1, &i2a, &i2b, nullptr) == 0) return 0;
  // The entry size of group 2 comes from the loaded table. Both blocks are entries of that group,
  // so the same n serves the two of them.
  const int32_t n = p->dac_entry_sizes[1];
  // The three entries are looked up before the first write, so a bad index cannot leave the head
  // half programmed.
  const uint16_t* g1 = Dac_group_entries(o, 1, i1, 2);
  const uint16_t* normalize = Dac_group_entries(o, 2, i2a, n);
  const uint16_t* offsets = Dac_group_entries(o, 2, i2b, n);
  // An entry outside its group: nothing is written, the step stays pending.
  if (g1 == nullptr || normalize == nullptr || offsets == nullptr) return 0;
  const Zor1D_csc_record* c = Zor1D_csc(o);
  Log_dac_program_header(o, o->controller_speed, c != nullptr ? c->gain : 0);
  // The first failure ends the step here, before table mode is entered, so there is nothing to
  // leave.
  if (Write_camera_register(kZor1DRegOffsetA, g1[0], Head_port(o)) == 0 ||
      Write_camera_register(kZor1DRegOffsetB, g1[1], Head_port(o)) == 0)
    return 0;
  Stamp(o, 0);
  bool ok = Set_gnos_table_mode_Zor1D(o, 1) != 0;
  // The call stands left of && so that the block is written even when ok is already false;
  // swapping the operands would skip it. The same holds for the lines below.
  ok = Write_table_block(o, normalize, n, kZor1DRegNormalize) == n && ok;
  Stamp(o, 3);
  const double t1 = Log_dac_register_time(o, kZor1DRegNormalize, n);
  // Reuses the stamps of the first block, whose time has already been taken into t1.
  Stamp(o, 0);
  // Entered again for the second block, which raises and drops bit 0x01 once more before the first
  // offset word.
  ok = Set_gnos_table_mode_Zor1D(o, 1) != 0 && ok;
  ok = Write_table_block(o, offsets, n, kZor1DRegDigitalOffset) == n && ok;
  // Table mode is left whatever the block writes gave.
  ok = Set_gnos_table_mode_Zor1D(o, 2) != 0 && ok;
  Stamp(o, 3);
  const double t2 = Log_dac_register_time(o, kZor1DRegDigitalOffset, n);
  // Two blocks of n words each; the two words for offset registers A and B are outside both the
  // count and the times.
  Log_dac_program_total(o, 2 * n, t1 + t2);
  return ok ? 1 : 0;
}

int32_t Update_shutter_dac_Zor1D(O* o) {
  if (private_block(o)->dac_groups[3] == nullptr) return 0;
  // Group 4 is used through its entry 0, whatever the rate or gain, and must hold at least eight
  // words there.
  const uint16_t* words = Dac_group_entries(o, 4, 0, kShutterDacWords);
  if (words == nullptr) return 0;
  bool ok = true;
  // All eight words go to the same register in table order, and the first failure stops the loop.
  for (int i = 0; i < kShutterDacWords && ok; ++i)
    ok = Write_camera_register(kZor1DRegShutterDac, words[i], Head_port(o)) != 0;
  // Register 112 is written whatever the DAC words gave; both must succeed.
  const int32_t last = Write_register_112(words[kShutterDacReg112Word] & 0x1FF, Head_port(o));
  return ok && last != 0 ? 1 : 0;
}

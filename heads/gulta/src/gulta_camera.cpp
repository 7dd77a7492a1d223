// The Gulta camera head: records, defaults, methods, NVRAM tables and camera
// defaults, opening, the rate lists of its two readout ports, the amplifier
// and port switch, sensor modes, the programming steps, the CSC updates and
// the ADC offset.
#include <cstring>

#include "core/lifecycle.h"
#include "core/memory.h"
#include "diag/diag_heads.h"
#include "gulta/gulta.h"
#include "heads/nvram_access.h"
#include "heads/nvram_store.h"
#include "scan/scan_page.h"

namespace {

using O = Controller_object;

// These are the only amplifier values the record takes. Amplifier 1 belongs to readout port 1 and
// amplifier 3 to port 2, and Switch_amplifier_Gulta keeps the pair in step.
constexpr int32_t kAmp1 = 1, kAmp3 = 3;
constexpr int32_t kPortKindLowNoise = 1, kPortKindHighSpeed = 3;
constexpr uint32_t kDemoRatesAmp3 = 0x5800;  // 2, 5, 10 MHz
constexpr uint32_t kDemoRatesAmp1 = 0x620;   // 100 kHz, 500 kHz, 1 MHz
// Work that depends on the rate or the amplifier. Both a rebuilt rate list and an amplifier switch
// set these bits, so a new step that depends on either must be added here.
constexpr uint32_t kHwListMarks = kHwAdcOffset | kHwAdcSpeed | kHwExpoCleanPattern | kHwContCleanPattern | kHwIntrapixel;
// This is every CSC bit except kGultaNegBias: 0x1F without 0x04 is 0x1B. The bias word does not
// depend on rate or amplifier, so a switch leaves it alone.
constexpr uint32_t kCscListMarks = kGultaCamCtrl | kGultaDbCtrl | kGultaDac | kGultaVprscl;
// Both words go to register 0x6AA through selector 4 of Write_dac_word_Gulta. They share the top
// digit 5 and differ only in the low ten bits.
constexpr uint16_t kNegBiasOn = 0x53FF, kNegBiasOff = 0x5000;
constexpr int32_t kDefaultsTable = 2;
// These are word positions in the private block, not parameter codes. The 85 here has nothing to
// do with parameter 85 in Mark_csc_updates_by_param_Gulta.
constexpr int kPWordKupfelRows = 85, kPWordKupfelAccumulations = 86, kPWordKupfelFrames = 87;
constexpr int kPByteKupfel = 336;
constexpr int kPByteColumnGroupRule = 288;
constexpr int kPByteVprescalePerAmp = 1220;
static_assert(kHwListMarks == 0x5C04, "the marks of a new rate list");
static_assert(kCscListMarks == 0x1B, "the CSC marks of a new rate list");

constexpr uint16_t kDefaultDac6A4[8] = {0x1266, 0x2000, 0x3000, 0x4000, 0x5000, 0x6000, 0x7000, 0x8000};
constexpr uint16_t kDefaultDac6AC[8] = {0x1083, 0x2340, 0x3000, 0x4000, 0x50AF, 0x6360, 0x7000, 0x8000};
constexpr uint16_t kDefaultDac6AE[8] = {0x1266, 0x2000, 0x3000, 0x4000, 0x5000, 0x6000, 0x7000, 0x8000};
constexpr uint16_t kDefaultDac6AA = 0x6000;

// Register bits of the supported-rate words 0x6A6/0x6A8.
constexpr Rate_register_bit kRateBits[] = {{3, 6},   {4, 8},   {5, 10},  {6, 11}, {7, 12}, {8, 28},
                                           {9, 26},  {10, 13}, {11, 27}, {12, 25}, {13, 19}};

// Both conditions must hold. Set_defaults_Gulta leaves pbc_mode at 2, so from then on private byte
// 245 decides until the mode is set to 0. The answer picks the digital offset word in
// Update_adc_offset_Gulta.
bool Pbc_on(const O* o) {
  const Camera_private_block* p = private_block(o);
  return p->pbc_mode != 0 && get_private_byte(o, 245) == 1;
}

// Local names for shared helpers, so that the step table below reads alike for shared and family
// routines.
constexpr auto Log_rate = Log_rate_code;
constexpr auto Log_cleans = Log_cleans_count;
constexpr auto Log_frames = Log_frame_count;
constexpr auto Log_none = Log_no_value;
constexpr auto Step_adc_speed_Gulta = Step_adc_speed_pbc;
constexpr auto Step_temperature_Gulta = Step_temperature_setpoint;

// Each entry ties a bit of the hardware or readout mask to the routine that sends that setting to
// the camera. A setter therefore only marks a bit, and the row hands this table to the shared
// programming code. A bit without an entry here has no step in this table.
const Program_step kSteps[] = {
    {Update_mask::Hardware, kHwAdcSpeed, "DAC: UPDATE_ADC_SPEED", Step_adc_speed_Gulta, Log_rate},
    {Update_mask::Hardware, kHwIntrapixel, "DAC: UPDATE_INTRAPIX", Step_intrapixel, Log_none},
    {Update_mask::Hardware, kHwShutterComp, "DAC: UPDATE_SHTR_COMP_TIME", Update_shutter_comp_Gulta, Log_none},
    {Update_mask::Readout, kRoRoi, "DAC: UPDATE_ROI", Step_roi, Log_none},
    {Update_mask::Hardware, kHwPreCleanPattern, "DAC: UPDATE_PRE_CLN_PTTN", Step_pre_clean, Log_none},
    {Update_mask::Hardware, kHwCleanPattern, "DAC: UPDATE_CLN_PTTN", Step_clean, Log_none},
    {Update_mask::Hardware, kHwContCleanPattern, "DAC: UPDATE_CONT_CLN_PTTN", Step_cont_clean, Log_none},
    {Update_mask::Hardware, kHwExpoCleanPattern, "DAC: UPDATE_EXPO_CLN_PTTN", Step_expo_clean, Log_none},
    {Update_mask::Readout, kRoExposure, "DAC: UPDATE_EXPOSURE", Step_exposure, Log_none},
    {Update_mask::Readout, kRoCleans, "DAC: UPDATE_CLEANS", Step_cleans, Log_cleans},
    {Update_mask::Readout, kRoTimingMode | kRoTimingModeB, "DAC: UPDATE_TIMING_MODE", Update_timing_mode_Gulta, Log_none,
     kRoTimingMode},
    {Update_mask::Readout, kRoFrameCount, "DAC: UPDATE_FRAME_COUNT", Step_frame_count, Log_frames},
    {Update_mask::Hardware, kHwAdcOffset, "DAC: UPDATE_ADC_OFFSET", Update_adc_offset_Gulta, Log_none},
    {Update_mask::Hardware, kHwTemperature, "DAC: UPDATE_TEMPERATURE", Step_temperature_Gulta, Log_none},
    {Update_mask::Hardware, kHwBncLogicOut, "DAC: UPDATE_BNC_LOGIC_OUT", Step_bnc_logic_out, Log_none},
};

int32_t Write_cam_ctrl(O* o) { return Update_cam_ctrl_Gulta(o); }
int32_t Write_db_ctrl(O* o) { return Update_db_ctrl_Gulta(o); }
// The update by mask can only switch the bias on. The off word is sent from Free_csc_record_Gulta.
int32_t Write_neg_bias(O* o) { return Update_neg_bias_Gulta(o, true); }
int32_t Write_dac(O* o) { return Update_dac_Gulta(o); }
int32_t Write_vprscl(O* o) { return Update_vprscl_Gulta(o); }
// The five bits together make kGultaCscAll, so a new CSC bit needs an entry here and a place in
// that mask. The bias and DAC entries both write register 0x6AA, with different words.
const Csc_update kCscUpdates[] = {
    {kGultaCamCtrl, "UPDATE_CAM_CTRL_GULTA_CCD", Write_cam_ctrl},
    {kGultaDbCtrl, "UPDATE_DB_CTRL_GULTA_CCD", Write_db_ctrl},
    {kGultaNegBias, "UPDATE_NEG_BIAS_CCD", Write_neg_bias},
    {kGultaDac, "UPDATE_DAC_GULTA_CCD", Write_dac},
    {kGultaVprscl, "UPDATE_VPRSCL_GULTA_CCD", Write_vprscl},
};

// Read_status_bit15_Gulta turns a failed read into 0, so a broken link does not mark the control
// word. The bit is only added to the CSC mask here; the write itself is left to
// Update_db_ctrl_Gulta.
void After_steps_Gulta(O* o) {
  // The head asks for its second control word again.
  if (Read_status_bit15_Gulta(Head_port(o)) != 0) Add_csc_updates_Gulta(o, kGultaDbCtrl);
}

// Turns two NVRAM words into the control values that Update_db_ctrl_Gulta sends, and stores each
// as default and as current value. Only zero or nonzero matters: words 0 and 1 give 2 for
// amplifier 1 and 8 for amplifier 3. Without an extension record the words are dropped.
const char* Apply_camera_defaults(O* o, const Camera_defaults& d) {
  Gulta_ext_record* x = Gulta_ext(o);
  if (x == nullptr) return nullptr;
  x->db_ctrl_default_amp1 = x->db_ctrl_amp1 = d.words[0] != 0 ? 4 : 2;
  x->db_ctrl_default_amp3 = x->db_ctrl_amp3 = d.words[1] != 0 ? 8 : 16;
  return nullptr;
}
// Words 0 and 1 are the ones this family reads.
constexpr Camera_defaults_rule kDefaultsRule{kDefaultsTable, 2, "DEFAULTS_LOAD_FAILED: Reading NVRAM for the Header",
                                             Apply_camera_defaults};

// The fastest rate and the rate mask of the current amplifier into 7051/7048.
void Select_amplifier_rates(O* o) {
  // The rate taken over is the one last chosen for the amplifier. It equals the fastest only until
  // Set_controller_speed_Gulta stores another, so switching away and back brings the chosen rate
  // back. Callers must have checked that the CSC record exists.
  const Gulta_csc_record* c = Gulta_csc(o);
  const bool amp3 = c->amplifier == kAmp3;
  o->speed_mask = static_cast<int32_t>(amp3 ? c->rates_amp3 : c->rates_amp1);
  o->controller_speed = amp3 ? c->rate_amp3 : c->rate_amp1;
}

// The rate masks of the two amplifiers, for the system configuration report.
uint32_t Get_port_rate_mask_Gulta(O* o, int32_t amplifier) {
  const Gulta_csc_record* c = Gulta_csc(o);
  if (c == nullptr) return 0;
  // An amplifier other than 1 or 3 gets an empty mask instead of falling back to amplifier 1.
  return amplifier == kAmp3 ? c->rates_amp3 : amplifier == kAmp1 ? c->rates_amp1 : 0;
}

}  // namespace

// ---- Records ------------------------------------------------------------------------------

Gulta_csc_record* Gulta_csc(O* o) { return static_cast<Gulta_csc_record*>(private_block(o)->csc_record); }
// Null before the record is created and after Free_ext_record_Gulta, so callers have to test the
// result. The same holds for Gulta_csc and its record.
Gulta_ext_record* Gulta_ext(O* o) { return static_cast<Gulta_ext_record*>(private_block(o)->ext_record); }

// The row starts value-initialized, so any field not set below is zero or null.
Head_family_row Gulta_family_row() {
  Head_family_row r{};
  r.type = kGultaType;
  r.family_word = "Gulta";
  r.head_code = kGultaHeadCode;
  r.has_mark_all = true;
  r.hw_mark_all = 0x45F3D;
  r.readout_mark_all = 0x3F;
  r.ext_record_bytes = kGultaExtRecordBytes;
  r.ext_mark_all = 3;
  // Word indexes into Gulta_ext_record: 1 is shutter_type and 9 is aux_mask. Moving a field of
  // that struct means changing the index here as well.
  r.ext_shutter_word = 1;
  r.ext_aux_mask_word = 9;
  r.program = {kSteps, static_cast<int32_t>(sizeof kSteps / sizeof kSteps[0])};
  r.after_steps = After_steps_Gulta;
  r.csc_result_ignored = true;
  r.params = Gulta_parameter_table();
  r.set_defaults = Set_defaults_Gulta;
  r.install_methods = Install_methods_Gulta;
  r.create_csc_record = Create_csc_record_Gulta;
  r.check_controller = Check_controller_Gulta;
  r.program_intrapixel = Program_intrapixel_Gulta;
  r.read_adc_rates_register = Read_adc_rates_register_Gulta;
  r.build_readout_scan = Build_readout_scan_Gulta;
  r.build_clean_scan = Build_clean_scan_Gulta;
  r.use_scan_loops = Use_scan_loops_Gulta;
  r.build_intrapixel_times = Build_intrapixel_times_Gulta;
  r.get_intrapixel_time = Get_intrapixel_time_Gulta;
  r.print_scan_word = Print_scan_word_Gulta;
  r.diag_codes[0] = {400, 401, Set_diag_option_Gulta, Get_diag_option_Gulta};
  r.get_adc_index = Get_adc_index_Gulta;
  r.get_port_rate_mask = Get_port_rate_mask_Gulta;
  r.config_file = "gulta_config.txt";
  r.setup_sensor = Setup_sensor_Gulta;
  r.open_step = Open_step_Gulta;
  r.demo_answer_is_rate_list = true;
  // Word 36 is where the options member of Gulta_csc_record starts; the static_assert in the
  // header holds the struct to it.
  r.option_hooks_word = 36;
  r.none_option_mask = 1;
  return r;
}

Controller_object* Create_controller_Gulta(int32_t type) { return Create_controller_Family(type); }

// Writes start values into the object and its private block and sends nothing to the camera. The
// sensor size is read here, so sensor_rows has to be filled in before the call for param60 to be
// right.
void Set_defaults_Gulta(O* o) {
  Camera_private_block* p = private_block(o);
  o->ad_converter = 8;
  set_word(o, kWSpeedWordB, 11);
  set_word(o, kWSpeedWordA, 19);
  // A provisional rate: Build_adc_speed_list_Gulta replaces it with the fastest one the current
  // amplifier offers.
  o->controller_speed = 19;
  o->param60 = o->sensor_rows;
  o->param61 = 1;
  o->shutter_compensation = 0.0;
  // No type is chosen yet. The -1 makes the first real type given to Set_shutter_type_Gulta count
  // as a change, which marks the shutter compensation for writing.
  o->shutter_type = -1;
  o->timing_mode = 3;
  set_byte(o, kBParam547Default, 2);
  set_byte(o, kBVClockCurrent, 1);
  p->trigger_flag_b = 1;
  p->shutter_comp_520 = 0;
  p->shutter_comp_194 = 0;
  p->pbc_mode = 2;
  set_private_word(o, 63, 0);
  p->pbc_counts[0] = 14;
  p->pbc_counts[1] = 2;
  p->pbc_counts[2] = 4;
  p->readout_constants[0] = 30;
  p->readout_constants[1] = 30;
  p->readout_constants[2] = 190;
  p->scan_paging = 1;
  p->family_readout[0] = 1;
  p->family_readout[1] = 0;
  set_private_word(o, kPWordKupfelRows, 100);
  set_private_word(o, kPWordKupfelAccumulations, 1);
  set_private_word(o, kPWordKupfelFrames, 2);
  set_private_byte(o, kPByteColumnGroupRule, 1);
  set_private_byte(o, kPByteKupfel, 0);
  p->family_readout_value = 2;  // half 184: the vertical routine of parameters 329 and 545
  p->bnc_selection = 8;
  p->bnc_invert = 0;
  p->fan_mode = 0;
  // The temperature figures belong together: 4095 steps of 0.03125 below the reference of 25.0
  // give 25 - 127.96875 = -102.96875, the value for count 4095. The lowest setpoint, -102.5, is
  // 4080 steps down and so stays inside the range. Change one and the others must follow.
  p->temp_step = 0.03125;
  p->temp_offset = 0.0;
  p->temp_reference = 25.0;
  p->temp_setpoint_max = 25.0;
  p->temp_setpoint_min = -102.5;
  p->temp_count_4095 = -102.96875;
  // The mask is set only when the extension record already exists; otherwise this default is
  // skipped silently.
  if (Gulta_ext_record* x = Gulta_ext(o)) x->aux_mask = 15;
}

// The family slots of the contract hold the shared routines the row drives
// (Program_controller_Gulta and the like are those); the family's own are these.
void Install_methods_Gulta(O* o) {
  // Only the slots that do not need the CSC record are set here. The speed and converter setters
  // are installed by Create_csc_record_Gulta.
  set_slot(o, kSet_shutter_type, &Set_shutter_type_Gulta);
  set_slot(o, kSet_ContSetup_sensorMode, &Set_ContSetup_sensorMode_Gulta);
  Camera_private_block* p = private_block(o);
  p->load_nvram_tables = &Load_nvram_tables_Gulta;
  p->free_ext_record = &Free_ext_record_Gulta;
}

// Fills the DAC words that go out as long as no table entry replaces them in Update_dac_Gulta. The
// null test lets Create_csc_record_Gulta call this even after a failed allocation.
void Set_default_dac_words_Gulta(O* o) {
  Gulta_csc_record* c = Gulta_csc(o);
  if (c == nullptr) return;
  for (int i = 0; i < 8; ++i) {
    c->dac_6a4[i] = kDefaultDac6A4[i];
    c->dac_6ac[i] = kDefaultDac6AC[i];
    c->dac_6ae[i] = kDefaultDac6AE[i];
  }
  c->dac_6aa = kDefaultDac6AA;
}

// Creates the CSC record and hooks up the routines that work on it. When memory runs out the hooks
// are still installed, the record pointer is null and the result is 0.
int32_t Create_csc_record_Gulta(O* o) {
  Camera_private_block* p = private_block(o);
  auto* c = static_cast<Gulta_csc_record*>(Alloc_memory(sizeof(Gulta_csc_record)));
  if (c != nullptr) {
    // Zeroed rate masks mean that no rate list exists yet; Build_adc_speed_list_Gulta fills them
    // in.
    std::memset(c, 0, sizeof *c);
    // With every bit marked, the first CSC update sends all five settings, since nothing is known
    // about what the camera holds.
    c->mask = kGultaCscAll;
    c->gain = 3;
    c->amplifier = kAmp1;
    c->port = 1;
    // The order is current amplifier 1, current amplifier 3, then the two defaults, so amplifier 1
    // starts with 2 and amplifier 3 with 1.
    c->vprescale[0] = 2;
    c->vprescale[1] = 1;
    c->vprescale[2] = 2;
    c->vprescale[3] = 1;
  }
  // The pointer must be stored before the next call, which finds the record through the private
  // block.
  p->csc_record = c;
  Set_default_dac_words_Gulta(o);
  p->free_csc_record = &Free_csc_record_Gulta;
  p->mark_all_csc_updates = &Mark_all_csc_updates_Gulta;
  p->add_csc_updates = &Add_csc_updates_Gulta;
  p->build_adc_speed_list = &Build_adc_speed_list_Gulta;
  p->mark_csc_updates_by_param = &Mark_csc_updates_by_param_Gulta;
  p->update_csc = &Update_csc_Gulta;
  p->is_avail = &IsAvail_Gulta;
  p->get_enum_parm = &GetEnumParm_Gulta;
  p->set_dparm = &SetDParm_Gulta;
  p->set_lparm = &SetLParm_Gulta;
  p->get_dparm = &GetDParm_Gulta;
  p->get_lparm = &GetLParm_Gulta;
  p->get_transfer_rows = &Get_transfer_rows_Gulta;
  set_slot(o, kSet_controller_speed, &Set_controller_speed_Gulta);
  set_slot(o, kSet_controller_ad_converter, &Set_controller_ad_converter_Gulta);
  set_private_byte(o, kPByteVprescalePerAmp, 1);
  // The current clock starts at 2, matching the entry remembered for amplifier 1 above.
  // Set_defaults_Gulta writes 1 to the same byte, so whichever of the two runs later decides the
  // value.
  set_byte(o, kBVClockCurrent, 2);
  set_byte(o, kBVClockDefault, 2);
  if (c != nullptr) Install_option_NONE_Gulta(o);
  return c != nullptr ? 1 : 0;
}

int32_t Mark_all_updates_Gulta(O* o) {
  Mark_all_updates_Family(o);
  return 1;
}

// Releases the interface record along with the extension record. Both pointers are cleared, so a
// second call does nothing.
void Free_ext_record_Gulta(O* o) {
  Camera_private_block* p = private_block(o);
  if (p->interface_record != nullptr) Free_memory(p->interface_record);
  p->interface_record = nullptr;
  if (p->ext_record != nullptr) Free_memory(p->ext_record);
  p->ext_record = nullptr;
}

// Has to run before Free_ext_record_Gulta: Update_neg_bias_Gulta returns without writing once the
// extension record is gone, and the bias would then stay on in the camera.
void Free_csc_record_Gulta(O* o) {
  Camera_private_block* p = private_block(o);
  // The negative bias is switched off in the camera before the record goes.
  Update_neg_bias_Gulta(o, false);
  if (p->csc_record != nullptr) Free_memory(p->csc_record);
  p->csc_record = nullptr;
}

int32_t Mark_all_csc_updates_Gulta(O* o) {
  Gulta_csc_record* c = Gulta_csc(o);
  if (c == nullptr) return 0;
  c->mask = kGultaCscAll;
  return 1;
}

// Bits are added to those already waiting, so several changes before one update are sent together.
// A missing record gives 0.
int32_t Add_csc_updates_Gulta(O* o, uint32_t bits) {
  Gulta_csc_record* c = Gulta_csc(o);
  if (c == nullptr) return 0;
  c->mask |= bits;
  return 1;
}

// Maps a changed parameter to the CSC words that depend on it. For instance 219, the amplifier,
// marks both control words, while 94 and 220 mark only the DAC words. A code not listed needs no
// CSC write and counts as success, so 0 comes back only when a listed code finds no record.
int32_t Mark_csc_updates_by_param_Gulta(O* o, int32_t code) {
  switch (code) {
    case 85:
    case 95: return Add_csc_updates_Gulta(o, kGultaCamCtrl | kGultaDbCtrl | kGultaDac);
    case 219:
    case 228:
    case 247: return Add_csc_updates_Gulta(o, kGultaCamCtrl | kGultaDbCtrl);
    case 94:
    case 220: return Add_csc_updates_Gulta(o, kGultaDac);
    default: return 1;
  }
}

int32_t Get_transfer_rows_Gulta(O* o) { return o->sensor_rows + o->param59; }

// ---- NVRAM --------------------------------------------------------------------------------

int32_t Write_nvram_table_Gulta(O* o, int32_t table, int32_t offset, const void* data, int32_t n) {
  return Write_nvram_table_by_type(o, table, offset, data, n);
}
int32_t Read_nvram_table_Gulta(O* o, int32_t table, int32_t offset, void* data, int32_t n) {
  return Read_nvram_table_by_type(o, table, offset, data, n);
}
int32_t Erase_nvram_table_Gulta(O* o, int32_t table) { return Erase_nvram_table_by_type(o, table); }

int32_t Read_nvram_info_Gulta(O* o) { return Read_nvram_info_Common(o); }

int32_t Load_constants_and_tables_Gulta(O* o) {
  Read_nvram_info_Common(o);
  return Load_nvram_tables_Gulta(o, 0xFFFFFFFFu);
}

// Bit 0 of the flags loads the camera defaults and bit 1 the common tables.
// Load_constants_and_tables_Gulta passes all bits set and so runs both; with neither bit nothing
// is read and the result is 1.
int32_t Load_nvram_tables_Gulta(O* o, uint32_t flags) {
  int32_t result = 1;
  if (flags & 1) result = Load_camera_defaults_Gulta(o);
  if (flags & 2) result = Load_nvram_tables_Common(o, 2);
  return result;
}

int32_t Load_camera_defaults_Gulta(O* o) {
  return Load_camera_defaults_by_rule(o, kDefaultsRule);
}

// ---- Opening ------------------------------------------------------------------------------

int32_t Set_interface_type_Gulta(O* o, int32_t type, int32_t detail) { return Set_interface_type_Family(o, type, detail); }
int32_t Check_controller_Gulta(O* o) { return Check_controller_Family(o); }
int32_t Read_config_file_Gulta(O* o) { return Read_config_file_Family(o); }
void Open_step_Gulta(O*) {}

// Port kind 1 reads register 0x6A6; every other value reads 0x6A8.
int32_t Read_adc_rates_register_Gulta(O* o, int32_t port_kind) {
  return Read_camera_register(port_kind == kPortKindLowNoise ? kGultaRegRatesPort1 : kGultaRegRatesPort2, 0xFFFF,
                              Head_port(o));
}

// Builds the rate masks of both amplifiers, then makes those of the current amplifier valid for
// the object. A head port is required even for the demo interface, which uses the fixed masks
// instead of reading registers.
int32_t Build_adc_speed_list_Gulta(O* o) {
  Gulta_csc_record* c = Gulta_csc(o);
  if (Head_port(o) == nullptr || c == nullptr) return 0;
  uint32_t amp3 = kDemoRatesAmp3, amp1 = kDemoRatesAmp1;
  if (o->interface_type != kInterfaceDemo) {
    const auto word3 = static_cast<uint32_t>(Read_adc_rates_register(o, kPortKindHighSpeed));
    const auto word1 = static_cast<uint32_t>(Read_adc_rates_register(o, kPortKindLowNoise));
    // A failed read (-1) offers nothing.
    amp3 = static_cast<int32_t>(word3) < 0 ? 0 : Rate_mask_from_register(word3, Rate_map_of(kRateBits));
    amp1 = static_cast<int32_t>(word1) < 0 ? 0 : Rate_mask_from_register(word1, Rate_map_of(kRateBits));
  }
  // Both amplifiers must offer at least one rate. The return comes before anything is stored, so a
  // failed rebuild leaves the previous list in force.
  if (amp3 == 0 || amp1 == 0) return 0;
  c->rates_amp3 = amp3;
  c->rates_amp1 = amp1;
  // Rebuilding the list drops any rate chosen earlier: both amplifiers go back to their fastest.
  c->rate_amp1 = c->default_rate_amp1 = Fastest_adc_rate(amp1);
  c->rate_amp3 = c->default_rate_amp3 = Fastest_adc_rate(amp3);
  // Must follow the assignments above, because it copies the mask and the rate from the record
  // into the object.
  Select_amplifier_rates(o);
  o->Hw_update_mask |= kHwListMarks;
  c->mask |= kCscListMarks;
  return 1;
}

int32_t Set_controller_speed_Gulta(O* o, int32_t code) {
  Gulta_csc_record* c = Gulta_csc(o);
  if (c == nullptr) {
    o->status = kObjStatusInvalidValue;
    return 0;
  }
  // An empty mask means the list was never built, so it is built on demand. That also resets
  // controller_speed to the fastest rate, and the comparison further down is made against that new
  // value.
  if (o->speed_mask == 0 && (Build_adc_speed_list_Gulta(o) == 0 || o->speed_mask == 0)) {
    o->status = kObjStatusInvalidValue;
    return 0;
  }
  // Only a rate of the current amplifier is accepted. One that only the other amplifier offers is
  // refused with the invalid-value status.
  if (Find_adc_rate_index(static_cast<uint32_t>(o->speed_mask), code) < 0) {
    o->status = kObjStatusInvalidValue;
    return 0;
  }
  if (code != o->controller_speed) {
    o->controller_speed = code;
    (c->amplifier == kAmp3 ? c->rate_amp3 : c->rate_amp1) = code;
    // The rate is part of the ADC index that picks the gain and offset entries, so the offset is
    // sent again along with the speed.
    o->Hw_update_mask |= kHwAdcSpeed | kHwAdcOffset | kHwIntrapixel;
    o->Readout_update_mask |= kRoRoi;
    // The first control word carries a bit for running below the fastest rate, so it must be
    // rewritten. The second depends on the amplifier alone and is not marked.
    c->mask |= kGultaCamCtrl | kGultaDac | kGultaVprscl;
  }
  return 1;
}

int32_t Set_controller_ad_converter_Gulta(O* o, int32_t code) { return Set_ad_converter_8_or_9(o, code); }

// Numbers the rates of both amplifiers in one sequence, those of amplifier 1 first. With three
// rates on amplifier 1, the rate at index 1 of amplifier 3 becomes 3 + 1 = 4. A rate missing from
// the mask gives a negative index, and if parameter 219 cannot be read no shift is added.
int32_t Get_adc_index_Gulta(O* o) {
  Gulta_csc_record* c = Gulta_csc(o);
  int32_t index = Find_adc_rate_index(static_cast<uint32_t>(o->speed_mask), o->controller_speed);
  if (index < 0 || c == nullptr) return index;
  int32_t amplifier = 0;
  if (call_slot<int32_t>(o, kGetLongParam, int32_t{219}, &amplifier) != 0 && amplifier == kAmp3)
    index += List_adc_rates(c->rates_amp1, nullptr);
  return index;
}

// The length of the joint sequence used by Get_adc_index_Gulta: the demo masks hold three rates
// each, giving 6.
int32_t Count_adc_speeds_Gulta(O* o) {
  const Gulta_csc_record* c = Gulta_csc(o);
  return c == nullptr ? 0 : List_adc_rates(c->rates_amp1, nullptr) + List_adc_rates(c->rates_amp3, nullptr);
}

// ---- Amplifier and port ------------------------------------------------------------------------

int32_t Switch_amplifier_Gulta(O* o, int32_t code, int32_t value) {
  Gulta_csc_record* c = Gulta_csc(o);
  if (c == nullptr) return 0;
  int32_t amplifier;
  // Code 228 names the port (1 or 2), any other code the amplifier (1 or 3). Choosing port 2 thus
  // sets amplifier 3, port 2 and gain-offset index 3. An invalid value returns 0 with nothing
  // changed, and a repeated one returns 1 without marking any work.
  if (code == 228) {
    if (value != 1 && value != 2) return 0;
    if (value == c->port) return 1;
    amplifier = value == 2 ? kAmp3 : kAmp1;
  } else {
    if (value != kAmp1 && value != kAmp3) return 0;
    if (value == c->amplifier) return 1;
    amplifier = value;
  }
  c->amplifier = amplifier;
  c->port = amplifier == kAmp3 ? 2 : 1;
  private_block(o)->gain_offset_index = amplifier == kAmp3 ? 3 : 1;
  // Reads the amplifier from the record, so it can only run after the new one is stored. The same
  // goes for the prescale restore below.
  Select_amplifier_rates(o);
  if (get_private_byte(o, kPByteVprescalePerAmp) != 0) Restore_port_vprescale_Gulta(o);
  o->Hw_update_mask |= kHwListMarks;
  c->mask |= kCscListMarks;
  // The region is marked too, as it is after a change of rate.
  o->Readout_update_mask |= kRoRoi;
  return 1;
}

// Hands over the four remembered bytes and which amplifier is now current. The clock value is set
// through parameter 547 of the family's table, not by writing the clock byte here.
void Restore_port_vprescale_Gulta(O* o) {
  Gulta_csc_record* c = Gulta_csc(o);
  Switch_port_vertical_clock(o, c->vprescale, c->amplifier == kAmp3,
                             [](O* x, int32_t v) { return param_table::Set_long(Gulta_parameter_table(), x, 547, v); });
}

// ---- Sensor ----------------------------------------------------------------------------------

int32_t Set_sensor_type_Gulta(O* o, int32_t chip) { return Set_sensor_type_Family(o, chip); }

// Puts the sensor-dependent values back to their start state and replaces the NONE option set-up
// from Create_csc_record_Gulta with the default one. The setpoint of -60 lies within the limits
// given in Set_defaults_Gulta.
void Setup_sensor_Gulta(O* o) {
  Camera_private_block* p = private_block(o);
  Set_default_dac_words_Gulta(o);
  for (int32_t& w : p->sensor_setup) w = 0;
  p->temp_setpoint = p->temp_default_setpoint = -60.0;
  p->analog_gains = 3;
  Install_options_Default_Gulta(o);
}

int32_t Set_ContSetup_sensorMode_Gulta(O* o, int32_t mode) {
  // The callback borrows the marks of parameter 85: both control words and the DAC words.
  return Set_sensor_mode_by_geometry(
      o, mode, [](O* x) { Mark_csc_updates_by_param_Gulta(x, 85); }, false);
}

int32_t Set_shutter_type_Gulta(O* o, int32_t type) {
  const Gulta_ext_record* x = Gulta_ext(o);
  // Type 6 is accepted on any head. Another type must equal the one in the extension record, so
  // without that record only 6 passes.
  if (type != 6 && (x == nullptr || type != x->shutter_type)) return 0;
  if (o->shutter_type != type) {
    o->shutter_type = type;
    o->Hw_update_mask |= kHwShutterComp;
  }
  return 1;
}

// ---- Programming ----------------------------------------------------------------------------

int32_t Program_controller_Gulta(O* o) { return Program_controller_Common(o); }

int32_t Update_shutter_comp_Gulta(O* o) {
  const Gulta_ext_record* x = Gulta_ext(o);
  if (x == nullptr) return 0;
  const Camera_private_block* p = private_block(o);
  // Type 6 takes its compensation from the private block, where Set_defaults_Gulta starts both
  // times at 0. Other types use the three values in the extension record.
  if (o->shutter_type == 6)
    return Write_shutter_comp_time(p->shutter_comp_520, p->shutter_comp_194, p->shutter_comp_unit, Head_port(o));
  return Write_shutter_comp_time(x->shutter_comp[0], x->shutter_comp[1], x->shutter_comp[2], Head_port(o));
}

int32_t Update_timing_mode_Gulta(O* o) { return Write_trigger_control(Compose_trigger_control_word(o), Head_port(o)); }

// Sends the analog offset, digital offset and digital gain for the current rate and amplifier. DAC
// groups 1 and 2 must be loaded and both indexes found; otherwise the result is 0 and no register
// is touched.
int32_t Update_adc_offset_Gulta(O* o) {
  const Camera_private_block* p = private_block(o);
  if (p->dac_groups[0] == nullptr || p->dac_groups[1] == nullptr) return 0;
  int32_t i1 = 0, i2 = 0;
  if (Get_gain_offset_index_Gulta(o, &i1, &i2, nullptr, nullptr) == 0) return 0;
  // The last argument is the number of words used from the entry: one here, three from group 2.
  const uint16_t* g1 = Dac_group_entries(o, 1, i1, 1);
  const uint16_t* g2 = Dac_group_entries(o, 2, i2, 3);
  // An entry outside its group: nothing is written.
  if (g1 == nullptr || g2 == nullptr) return 0;
  // Group 2 holds two digital offsets: word 0 applies while Pbc_on is true, word 1 otherwise. Word
  // 2 is the digital gain.
  const struct {
    uint32_t reg;
    uint16_t value;
  } writes[] = {{kGultaRegAnalogOffset, g1[0]},
                {kGultaRegDigitalOffset, Pbc_on(o) ? g2[0] : g2[1]},
                {kGultaRegDigitalGain, g2[2]}};
  int32_t result = 1;
  // A register that is not writable is skipped and does not count as a failure. A failed write
  // stops the ones after it.
  for (const auto& w : writes)
    if (result != 0 && Is_register_writable(w.reg) == 1) result = Poke_camera_register(w.reg, w.value, Head_port(o));
  return result;
}

int32_t Update_csc_Gulta(O* o) { return Run_csc_updates(o, Csc_updates_of(kCscUpdates)); }

// Composes the first control word: gain 3 gives 3, gain 2 gives 1, anything else 0; amplifier 3
// adds 0x08 and a rate below the fastest adds 0x10. High gain on amplifier 3 at a slower rate is
// therefore 3 + 0x08 + 0x10 = 0x1B. The CSC record must exist.
int32_t Update_cam_ctrl_Gulta(O* o) {
  const Gulta_csc_record* c = Gulta_csc(o);
  int32_t word = c->gain == 3 ? 3 : c->gain == 2 ? 1 : 0;
  if (c->amplifier == kAmp3) word |= 0x08;
  if (o->controller_speed != Fastest_adc_rate(static_cast<uint32_t>(o->speed_mask))) word |= 0x10;
  return Write_camctrl_Gulta(1, word, Head_port(o));
}

int32_t Update_db_ctrl_Gulta(O* o) {
  const Gulta_csc_record* c = Gulta_csc(o);
  const Gulta_ext_record* x = Gulta_ext(o);
  if (x == nullptr) return 0;
  // Amplifier 1 always adds 0x120, so its stored 2 is sent as 0x122 and its 4 as 0x124. The value
  // for amplifier 3 goes out unchanged.
  const int32_t word = c->amplifier == kAmp3 ? x->db_ctrl_amp3 : (x->db_ctrl_amp1 | 0x120);
  return Write_camctrl_Gulta(2, word, Head_port(o));
}

int32_t Update_neg_bias_Gulta(O* o, bool on) {
  // The extension record only serves as a condition here; its contents do not affect the word
  // sent.
  if (Gulta_ext(o) == nullptr) return 0;
  return Write_dac_word_Gulta(o, 4, on ? kNegBiasOn : kNegBiasOff);
}

// Refreshes the 25 DAC words from groups 3 and 4 where possible, then writes them all. If a group
// is not loaded or the index lookup fails, the words already in the record are sent: the defaults
// or those of the last update.
int32_t Update_dac_Gulta(O* o) {
  Gulta_csc_record* c = Gulta_csc(o);
  const Camera_private_block* p = private_block(o);
  if (p->dac_groups[2] != nullptr && p->dac_groups[3] != nullptr) {
    int32_t i3 = 0, i4 = 0;
    if (Get_gain_offset_index_Gulta(o, nullptr, nullptr, &i3, &i4) != 0) {
      const uint16_t* g3 = Dac_group_entries(o, 3, i3, 10);
      const uint16_t* g4 = Dac_group_entries(o, 4, i4, 15);
      // Entries outside their groups: nothing is written, the bit stays.
      if (g3 == nullptr || g4 == nullptr) return 0;
      // The entries do not follow the register order. Group 4 supplies the first seven words of
      // 0x6A4 and all eight of 0x6AC, 15 in total; group 3 supplies the eighth word of 0x6A4, then
      // the 0x6AA word, then the eight of 0x6AE, 10 in total.
      for (int i = 0; i < 7; ++i) c->dac_6a4[i] = g4[i];
      c->dac_6a4[7] = g3[0];
      for (int i = 0; i < 8; ++i) c->dac_6ac[i] = g4[7 + i];
      for (int i = 0; i < 8; ++i) c->dac_6ae[i] = g3[2 + i];
      c->dac_6aa = g3[1];
    }
  }
  bool all = true;
  // The order must match the selectors of Write_dac_word_Gulta, since group g is sent with
  // selector g + 1. The first failed write ends both loops.
  const uint32_t* groups[] = {c->dac_6a4, c->dac_6ac, c->dac_6ae};
  for (int g = 0; g < 3 && all; ++g)
    for (int i = 0; i < 8 && all; ++i) all = Write_dac_word_Gulta(o, g + 1, static_cast<int32_t>(groups[g][i])) != 0;
  // 0x6AA is written in every case; the update succeeds only when every write did.
  const int32_t last = Write_dac_word_Gulta(o, 4, static_cast<int32_t>(c->dac_6aa));
  static const char* const kNames[] = {
      "6A4-1 ", "6A4-2 ", "6A4-3 ", "6A4-4 ", "6A4-5 ", "6A4-6 ", "6A4-7 ", "6A4-8 ", "6AC-1 ",
      "6AC-2 ", "6AC-3 ", "6AC-4 ", "6AC-5 ", "6AC-6 ", "6AC-7 ", "6AC-8 ", "6AE-1 ", "6AE-2 ",
      "6AE-3 ", "6AE-4 ", "6AE-5 ", "6AE-6 ", "6AE-7 ", "6AE-8 ", "6AA-6 "};
  // The listing takes 25 words in a row starting at dac_6a4, so the three arrays and dac_6aa must
  // stay adjacent and in the order of the names: 10 + 3 * 8 = 34, the word the header asserts for
  // dac_6aa. It is requested even when a write has failed.
  Write_value_list_file(o, "@@Gulta_ProgDACToHW.txt", kNames, 1548, c->dac_6a4, 25, "DAC Values programmed into HW");
  return all && last != 0 ? 1 : 0;
}

int32_t Update_vprscl_Gulta(O* o) {
  // The mask keeps the index within 0 to 3, so prescalers 1 to 4 are used. The clock value 2 set
  // at creation picks prescalers[3].
  const int32_t k = get_byte(o, kBVClockCurrent) & 3;
  return Write_vprescale_Gulta(private_block(o)->prescalers[1 + k], Head_port(o));
}

// ---- Registers -----------------------------------------------------------------------------

int32_t Write_camctrl_Gulta(int32_t selector, int32_t value, Physical_port* port) {
  // Selector 1 is the first control word; any other value goes to the second.
  return Write_camera_register(selector == 1 ? kGultaRegCamCtrl : kGultaRegDbCtrl, static_cast<uint32_t>(value), port);
}

int32_t Write_dac_word_Gulta(O* o, int32_t selector, int32_t value) {
  static constexpr uint32_t kRegs[] = {kGultaRegDac6A4, kGultaRegDac6AC, kGultaRegDac6AE, kGultaRegNegBias};
  // Selectors run from 1 to 4; anything else returns 0 with neither a write nor a log line. For a
  // valid selector the log line is written whatever the camera answered.
  if (selector < 1 || selector > 4) return 0;
  const uint32_t reg = kRegs[selector - 1];
  const int32_t result = Write_camera_register(reg, static_cast<uint32_t>(value), Head_port(o));
  Write_register_log_file(o, "Reg_DAC.txt", reg, static_cast<uint32_t>(value), "By App/DLL");
  return result;
}

int32_t Write_vprescale_Gulta(int32_t value, Physical_port* port) {
  return Write_camera_register(kGultaRegVprescale, static_cast<uint32_t>(value), port);
}

int32_t Read_head_id_Gulta(Physical_port* port) { return Read_system_id(port); }

int32_t Read_status_bit15_Gulta(Physical_port* port) {
  const int32_t v = Read_camera_register(8, 0x8000, port);
  // A failed read is reported as 0, the same as a clear bit, so callers can test for nonzero
  // alone.
  return v < 0 ? 0 : v;
}

// The Yarvane camera head: records, defaults, methods, the opening with its
// board probe, the camera-defaults and EM tables, the rate lists of its one
// or two readout ports, the sensor set-ups and modes, the trigger control
// word, the GPM board control word, the programming steps and the CSC updates.
#include <cstdio>
#include <cstring>

#include "core/lifecycle.h"
#include "core/memory.h"
#include "diag/diag_heads.h"
#include "diag/report_files.h"
#include "diag/diag_intrapixel.h"
#include "heads/intrapixel_db.h"
#include "intrapixel/brisk.h"
#include "heads/nvram_access.h"
#include "heads/nvram_store.h"
#include "yarvane/yarvane.h"

namespace {

using O = Controller_object;

// Number of the NVRAM table that holds the camera defaults. Load_camera_defaults_Yarvane reads its
// ten-byte header at offset 0 and its words from offset 10.
constexpr int32_t kDefaultsTable = 2;
constexpr int32_t kEmPort = 5, kNormalPort = 0;
constexpr int32_t kInterfaceRecordDetail = 20;
constexpr int32_t kFpgaIdDemo = 291, kFpgaRevisionDemo = 256;
constexpr int32_t kDemoSensor = 141;
constexpr uint32_t kDemoRatesWord = 0x0070;  // table A: 100, 200 and 500 kHz
// Hardware updates that depend on the readout rate. They are marked whenever the rate list is
// rebuilt or another rate is chosen, so the next programming brings the head in line with the new
// rate.
constexpr uint32_t kHwListMarks = 0x5C04;
constexpr uint32_t kCscListMarks = kYvCscCamCtrl | kYvCscDac | kYvCscFos;
// The part of the full CSC mask that does not depend on the sensor. Mark_all_csc_updates_Yarvane
// adds the bits for the CSHTAMP DAC and the gain stages by sensor type.
constexpr uint32_t kCscMarkAll = kYvCscCamCtrl | kYvCscDac | kYvCscFos;
constexpr int kPWordShutterComp = 21, kPWordShutterUnit = 22;
constexpr int kPWordGateSetting = 308, kPWordGateSetting2 = 309, kPWordTriggerKind = 310, kPWordModeFlag = 311;
constexpr int kPWordPbc = 62;
// Despite its name this is an index for Set_half, not a byte offset: half 184 lies at byte 368 of
// the private block.
constexpr int kPByteTriggerHalf = 184;  // 16-bit half: the vertical routine of parameters 329 and 545
constexpr int kPHalfRoutineA = 91, kPHalfRoutineB = 92, kPHalfScratch = 116, kPHalfPrescaler = 90;
constexpr int kPHalfVersionMajor = 46;
// True byte offsets, added directly to private_bytes. Byte 172 is half 86, so the intrapixel
// summary written there overlays halves 86 to 92, which Program_intrapixel_Yarvane reads back one
// by one.
constexpr int kPByteSummary = 172, kPByteStateCounts = 888;
constexpr int kOByteTimeA = 28320, kOByteTimeB = 28280;
constexpr const char* kDataFile = "yarvane3b.dat";
constexpr const char* kHvFile = "Yarvane3_HV_BD.txt";

// Halves are counted in 16-bit steps from the start of the private block, so half 90 is bytes 180
// and 181. The copy through memcpy avoids reading the block through a pointer of another type.
int16_t Get_half(const O* o, int half) {
  int16_t v;
  std::memcpy(&v, static_cast<const unsigned char*>(o->private_block) + 2 * half, 2);
  return v;
}
void Set_half(O* o, int half, int16_t v) { std::memcpy(private_bytes(o) + 2 * half, &v, 2); }

// Register bit -> rate code, tables A (bits 15-14 = 00) and B (01).
constexpr Rate_register_bit kTableA[] = {{13, 23}, {12, 22}, {11, 21}, {10, 20}, {9, 25},
                                         {8, 12},  {7, 11},  {6, 10},  {5, 8},   {4, 6}};
// Bits 8 to 4 give the same codes as in table A but the higher ones differ: bit 13 is code 21 here
// and 23 there. A word must therefore be decoded by the table that its own bits 15-14 name.
constexpr Rate_register_bit kTableB[] = {{13, 21}, {12, 20}, {11, 19}, {10, 25}, {9, 13}, {8, 12},
                                         {7, 11},  {6, 10},  {5, 8},   {4, 6},   {3, 26}};

// The mask of a rate register word by its table; false for other patterns.
bool Rates_of(uint32_t word, bool table_b_only, uint32_t* mask) {
  // Bits 15-14 select the table: 0x0070 gives pattern 0 and table A, 0x4070 gives pattern 1 and
  // table B. Patterns 2 and 3 are refused, and the mask is left untouched on any refusal.
  const uint32_t pattern = (word >> 14) & 3;
  // A negative register answer arrives here with bit 31 set. It has to be refused by its sign, as
  // its low bits could still look like a valid table: 0xFFFF4000 would pass as pattern 1.
  if (static_cast<int32_t>(word) < 0) return false;
  if (pattern == 1) *mask = Rate_mask_from_register(word, Rate_map_of(kTableB));
  else if (pattern == 0 && !table_b_only) *mask = Rate_mask_from_register(word, Rate_map_of(kTableA));
  else return false;
  return true;
}

bool Pbc_on(const O* o) { return get_private_word(o, kPWordPbc) != 0 && get_private_byte(o, 245) == 1; }

// ---- Programming steps -------------------------------------------------------------------

int32_t Log_rate(O* o) { return o->controller_speed; }
int32_t Log_none(O*) { return -1; }

int32_t Step_adc_speed_Yarvane(O* o) {
  return Write_adc_rate_divider(o->controller_speed, 0, Pbc_on(o) ? 1 : 0, Head_port(o));
}

// In sensor mode 8 zeros are programmed in place of the stored compensation. The private words
// themselves are not changed, so the setting is still there for the other modes.
int32_t Step_shutter_comp_Yarvane(O* o) {
  const bool dif = o->sensorMode == 8;
  const int32_t a = dif ? 0 : get_private_word(o, 20), count = dif ? 0 : get_private_word(o, kPWordShutterComp),
                unit = dif ? 0 : get_private_word(o, kPWordShutterUnit);
  if (Write_shutter_comp_time(a, count, unit, Head_port(o)) == 0) return 0;
  // The timing-generator item packs the count in the low bits and the unit in the top two. Count 3
  // with unit 3 gives 0x8003, count 10 with unit 1 gives 0x000A; units 0 and 1 both leave the top
  // bits clear.
  uint16_t item = static_cast<uint16_t>(count);
  if (unit == 2) item |= 0x4000;
  if (unit == 3) item |= 0x8000;
  Write_tg_word_Yarvane(o, kTgItemShutterComp, item);
  return 1;
}

int32_t Step_temperature_Yarvane(O* o) {
  return call_slot<int32_t>(o, kSet_temperature, private_block(o)->temp_setpoint);
}

// Each row ties bits of the hardware or readout mask to the routine that serves them and to the
// value shown in the log. The timing-mode row answers to either of its two bits. A new update
// needs a row here, or its mark has no routine in this table.
const Program_step kSteps[] = {
    {Update_mask::Hardware, kHwAdcSpeed, "DAC: UPDATE_ADC_SPEED", Step_adc_speed_Yarvane, Log_rate},
    {Update_mask::Hardware, kHwIntrapixel, "DAC: UPDATE_INTRAPIX", Step_intrapixel, Log_none},
    {Update_mask::Hardware, kHwShutterComp, "DAC: UPDATE_SHTR_COMP_TIME", Step_shutter_comp_Yarvane, Log_none},
    {Update_mask::Readout, kRoRoi, "DAC: UPDATE_ROI", Step_roi, Log_none},
    {Update_mask::Hardware, kHwPreCleanPattern, "DAC: UPDATE_PRE_CLN_PTTN", Step_pre_clean, Log_none},
    {Update_mask::Hardware, kHwCleanPattern, "DAC: UPDATE_CLN_PTTN", Step_clean, Log_none},
    {Update_mask::Hardware, kHwContCleanPattern, "DAC: UPDATE_CONT_CLN_PTTN", Step_cont_clean, Log_none},
    {Update_mask::Hardware, kHwExpoCleanPattern, "DAC: UPDATE_EXPO_CLN_PTTN", Step_expo_clean, Log_none},
    {Update_mask::Readout, kRoExposure, "DAC: UPDATE_EXPOSURE", Step_exposure, Log_none},
    {Update_mask::Readout, kRoCleans, "DAC: UPDATE_CLEANS", Step_cleans, Log_none},
    {Update_mask::Readout, kRoTimingMode | kRoTimingModeB, "DAC: UPDATE_TIMING_MODE", Update_timing_mode_Yarvane,
     Log_none},
    {Update_mask::Readout, kRoFrameCount, "DAC: UPDATE_FRAME_COUNT", Step_frame_count, Log_none},
    {Update_mask::Hardware, kHwAdcOffset, "DAC: UPDATE_ADC_OFFSET", Update_adc_offset_Yarvane, Log_none},
};
// After the CSC updates.
const Program_step kStepsAfterCsc[] = {
    {Update_mask::Hardware, kHwTemperature, "DAC: UPDATE_TEMPERATURE", Step_temperature_Yarvane, Log_none},
    {Update_mask::Hardware, kHwBncLogicOut, "DAC: UPDATE_BNC_LOGIC_OUT", Step_bnc_logic_out, Log_none},
};

int32_t Write_cshtamp_step(O* o) {
  Yarvane_csc_record* c = Yarvane_csc(o);
  const Yarvane_ext_record* x = Yarvane_ext(o);
  // Only sensors 32 and 143 have the CSHTAMP DAC: the bit is just cleared.
  if (o->sensor_type != 32 && o->sensor_type != 143) return 1;
  // Without the extension record there is no defaults word to write, so the step reports failure
  // instead of programming an old value.
  if (x == nullptr) return 0;
  // The value is fetched from the camera defaults at every update, so a later load of the defaults
  // takes effect and anything stored in the CSC record before is replaced. After a failed load the
  // word is 2047, the same value the record starts with.
  c->cshtamp = x->defaults_words[0];
  return Update_cshtamp_Yarvane(o);
}
int32_t Log_cshtamp(O* o) { return Yarvane_csc(o)->cshtamp; }
// Run by Update_csc_Yarvane, by the bits of the CSC record's mask. The EM gain and the single gain
// are separate rows; Mark_all_csc_updates_Yarvane marks one or the other, not both.
const Csc_update kCscUpdates[] = {
    {kYvCscCamCtrl, "CSC: UPDATE_CAMCTRL_YARVANE", Update_camctrl_Yarvane, Log_rate},
    {kYvCscDac, "CSC: UPDATE_DAC_YARVANE", Update_dac_Yarvane},
    {kYvCscFos, "CSC: UPDATE_FOS_YARVANE", Update_fos_Yarvane},
    {kYvCscCshtamp, "CSC: UPDATE_CSHTAMP_YARVANE", Write_cshtamp_step, Log_cshtamp},
    {kYvCscEmGain, "CSC: UPDATE_EMGAIN_YARVANE", Update_emgain_Yarvane},
    {kYvCscSingleGain, "CSC: UPDATE_SINGLE_GAIN", Update_single_gain_Yarvane},
};

// ---- Board identities for the reports ------------------------------------------------------

int32_t Get_board_identities_Yarvane(O* o, Head_board_identities* ids) {
  const Yarvane_ext_record* x = Yarvane_ext(o);
  if (x == nullptr || ids == nullptr) return 0;
  ids->tg_id = x->tg_board_id;
  ids->tg_revision = x->tg_board_revision;
  ids->gpm_id = x->gpm_board_id;
  ids->gpm_revision = x->gpm_board_revision;
  // Only kinds 2 and 3 count as an option board. The special GPM revision sets kind 101 in the
  // probe and so reports no option board, even though the identity fields below are still copied.
  ids->option_board_present = x->gate_board_kind == 2 || x->gate_board_kind == 3 ? 1 : 0;
  ids->option_id = x->gate_board_id;
  ids->option_revision = x->gate_board_revision;
  return 1;
}

int32_t Write_tg_item_hook(O* o, int32_t item, uint16_t value) { return Write_tg_word_Yarvane(o, item, value); }

// The report's readout ports of the EM sensors: 6 the normal port, 7 the EM port.
uint32_t Get_port_rate_mask_Yarvane(O* o, int32_t amplifier) {
  const Yarvane_csc_record* c = Yarvane_csc(o);
  if (c == nullptr) return 0;
  return amplifier == 6 ? c->rates_normal : amplifier == 7 ? c->rates_em : 0;
}

// ---- Camera defaults -------------------------------------------------------------------------

constexpr int16_t kFailedWords[5] = {2047, 0, 23469, 23817, 0};

// Derives the shutter compensation and the decay time from the phosphor code. '+' is 43 and 'C' is
// 0x43, so each pair of codes is the same two digits in decimal or hexadecimal. 'C' gives count 3,
// unit 3 and a decay of 3000 us; a code outside the two tested pairs, such as '.', keeps count 10,
// unit 1 and 1 us. The extension record must exist, as it is not tested here.
void Set_shutter_by_phosphor(O* o, int16_t code) {
  Yarvane_ext_record* x = Yarvane_ext(o);
  int32_t count = 10, unit = 1;
  double comp = 10.0, decay = 1.0;
  if (code == '+' || code == 'C') count = 3, unit = 3, comp = 3.0, decay = 3000.0;
  else if (code == '/' || code == 'G') count = 1, unit = 1, comp = 1.0, decay = 0.1;
  set_private_word(o, kPWordShutterComp, count);
  set_private_word(o, kPWordShutterUnit, unit);
  o->shutter_compensation = comp;
  x->phosphor_decay_us = decay;
}

// Accepts the three code pairs, including '.' and 'F', which Set_shutter_by_phosphor serves
// through its starting values rather than a branch of its own.
bool Known_phosphor(int16_t code) {
  return code == '+' || code == 'C' || code == '.' || code == 'F' || code == '/' || code == 'G';
}

}  // namespace

// ---- Records and row ----------------------------------------------------------------------------

Yarvane_csc_record* Yarvane_csc(O* o) { return static_cast<Yarvane_csc_record*>(private_block(o)->csc_record); }
Yarvane_ext_record* Yarvane_ext(O* o) { return static_cast<Yarvane_ext_record*>(private_block(o)->ext_record); }

Head_family_row Yarvane_family_row() {
  // Value-initialised, so a field that is not set below stays zero or null.
  Head_family_row r{};
  r.type = kYarvaneType;
  r.family_word = "Yarvane";
  r.head_code = kYarvaneHeadCode;
  r.has_mark_all = true;
  r.hw_mark_all = 0x5F35;
  r.readout_mark_all = 0x1F;
  r.default_chip = kDemoSensor;
  r.ext_record_bytes = kYarvaneExtRecordBytes;
  r.ext_mark_all = kYvExtGpmCtrl | kYvExtIitGain | kYvExtInputVoltage | kYvExtTriggerMode | kYvExtBracketLead;
  r.program = {kSteps, static_cast<int32_t>(sizeof kSteps / sizeof kSteps[0])};
  // Goes with Update_csc_Yarvane: a CSC update that fails does not fail the whole programming, and
  // its bit stays pending for the next run.
  r.csc_result_ignored = true;
  r.option_hooks_word = kYarvaneOptionHooksWord;
  r.none_option_mask = 20;
  r.after_csc = {kStepsAfterCsc, static_cast<int32_t>(sizeof kStepsAfterCsc / sizeof kStepsAfterCsc[0])};
  r.params = Yarvane_parameter_table();
  r.set_defaults = Set_defaults_Yarvane;
  r.install_methods = Install_methods_Yarvane;
  r.create_csc_record = Create_csc_record_Yarvane;
  r.check_controller = Check_controller_Family;
  r.program_intrapixel = Program_intrapixel_Yarvane;
  r.read_adc_rates_register = Read_adc_rates_register_Yarvane;
  r.get_adc_index = Get_adc_index_Yarvane;
  r.write_tg_word = Write_tg_item_hook;
  r.write_tg_gpm_marker = Write_tg_gpm_marker_Yarvane;
  r.write_tg_diag_word = Write_tg_diag_word_Yarvane;
  r.write_tg_flags = Write_tg_flags_Yarvane;
  r.write_tg_marker_word = Write_tg_marker_word_Yarvane;
  r.get_board_identities = Get_board_identities_Yarvane;
  r.get_port_rate_mask = Get_port_rate_mask_Yarvane;
  r.build_intrapixel_times = Build_intrapixel_times_Yarvane;
  r.get_intrapixel_time = Get_intrapixel_time_Yarvane;
  r.get_vertical_time = Get_span_pixel_time_Yarvane;
  r.build_readout_scan = Build_readout_scan_Yarvane;
  r.build_clean_scan = Build_clean_scan_Yarvane;
  r.use_scan_loops = Use_scan_loops_Yarvane;
  r.emit_vertical_shifts = Emit_vertical_shifts_Yarvane;
  r.emit_h_en = Emit_h_en_Yarvane;
  r.print_scan_word = Print_scan_word_Yarvane;
  r.config_file = "yrvn3_config.txt";
  r.diag_codes[0] = {301, 301, Set_diag_option_Yarvane, Get_diag_option_Yarvane};
  r.diag_codes[1] = {350, 353, Set_diag_tg_Yarvane, Get_diag_tg_Yarvane};
  return r;
}

Controller_object* Create_controller_Yarvane(int32_t type) {
  // The timing-generator table ids of slots 397/398 reach the board memory.
  Set_nvram_tg_transfer(&Transfer_tg_table_Yarvane);
  // The transfer hook above takes no object, so it is set for the program as a whole and stays set
  // even when the creation here fails.
  O* o = Create_controller_Family(type);
  if (o == nullptr) return nullptr;
  const Yarvane_ext_record* x = Yarvane_ext(o);
  // gpm_enabled is 0 when the board file holds a zero flag. The message tells the user why the
  // probe then skips the GPM board and why bit 0 of its control word stays clear.
  if (x != nullptr && x->gpm_enabled == 0)
    Show_diag_message(o, 10, "GPM Bd. programming is disabled. \n(If it is not intended, check Yarvane3_HV_BD.txt)");
  return o;
}

// Fills the object, the private block and, if it exists, the extension record with the state used
// until NVRAM tables or the host change it. The board file is read last because it decides
// gpm_enabled, which the block above does not set.
void Set_defaults_Yarvane(O* o) {
  Camera_private_block* p = private_block(o);
  o->ad_converter = 8;
  o->speed_word_b = 25;
  o->speed_word_a = 20;
  o->controller_speed = 20;
  o->timing_mode = 3;
  set_word(o, kWTriggerSwitch2, 1);
  o->expoTUnit = 2;
  o->exposure_ms = 10;
  set_word(o, kWTtlOutput, 0);
  o->exposuretime_setting = 10.0;
  o->shutter_compensation = 3.0;
  p->temp_setpoint = p->temp_default_setpoint = -25.0;
  set_private_word(o, 20, 0);
  set_private_word(o, kPWordShutterComp, 3);
  // Unit 0 means that no unit has been chosen yet. Load_camera_defaults_Yarvane looks for it and
  // only then derives count and unit from the phosphor code, so a non-zero default here would stop
  // that.
  set_private_word(o, kPWordShutterUnit, 0);
  set_private_word(o, kPWordGateSetting, 2);
  set_private_word(o, kPWordGateSetting2, 1);
  set_private_word(o, kPWordTriggerKind, 2);
  Set_half(o, kPByteTriggerHalf, 1);
  if (Yarvane_ext_record* x = Yarvane_ext(o)) {
    x->iit_gain = 1;
    x->gate_trigger_source = 1;
    x->gate_mode = 0;
    x->gate_board_kind = 0;
    x->gating_enable = 0;
    // The probe overwrites hold when it finds a gate board or the special GPM revision; otherwise
    // this 1 stands and feeds bit 7 of the GPM control word.
    x->hold = 1;
    x->byte22 = 1;
    x->start_flag = 0;
    x->readout_halves = 1;
    x->diag353_value = -3;
    x->diag301_option3 = 1;
    x->dif_delay_us = -1.0;
    x->phosphor_decay_us = 3000.0;
    x->unread[0] = 8.5;
    x->unread[1] = 56.0;
    x->unread[2] = 100.0;
    x->unread[3] = 56.0;
    x->diag301_value12 = 1;
    x->phosphor_code = '.';
    x->tg_read_poll = 0;
    x->tg_write_poll = 1;
    x->dif_from_file = 0;
    x->tg_write_enable = 1;
  }
  Read_hv_board_file_Yarvane(o);
}

int32_t Read_hv_board_file_Yarvane(O* o) {
  Yarvane_ext_record* x = Yarvane_ext(o);
  if (x == nullptr) return 0;
  // The GPM board counts as enabled unless the file is read and holds zero. Any non-zero flag is
  // stored as 1, so a 5 in the file also gives 1.
  x->gpm_enabled = 1;
  uint8_t flag = 1;
  if (Read_flag_file(kHvFile, &flag)) x->gpm_enabled = flag != 0 ? 1 : 0;
  return 1;
}

// Puts the head's own methods over the slots of the object. Starting and stopping a run share the
// routines of starting and stopping the controller. The slots for rate and AD converter are set in
// Create_csc_record_Yarvane, together with the record that the rate method needs.
void Install_methods_Yarvane(O* o) {
  set_slot(o, kSet_long_parameter, &Set_long_parameter_Yarvane);
  set_slot(o, kProgram_controller, &Program_controller_Yarvane);
  set_slot(o, kStart_controller, &Start_controller_Yarvane);
  set_slot(o, kStart_run, &Start_controller_Yarvane);
  set_slot(o, kStop_controller, &Stop_controller_Yarvane);
  set_slot(o, kStop_run, &Stop_controller_Yarvane);
  set_slot(o, kSet_interface_type, &Set_interface_type_Yarvane);
  set_slot(o, kRead_nvram_info, &Read_nvram_info_Common);
  set_slot(o, kSet_sensor_type, &Set_sensor_type_Yarvane);
  set_slot(o, kSet_ContSetup_sensorMode, &Set_ContSetup_sensorMode_Yarvane);
  set_slot(o, kCheck_data, &Check_data_Common);
  set_slot(o, kWrite_aux_port, &Write_aux_port_Yarvane);
  set_slot(o, kRead_aux_port, &Read_aux_port_Yarvane);
  Camera_private_block* p = private_block(o);
  p->load_nvram_tables = &Load_nvram_tables_Yarvane;
}

// Allocates the CSC record and installs the hooks that work on it. The hooks go in even when the
// allocation fails: csc_record is then null, the answer is 0, and the marking, rate and update
// methods test for the null record themselves.
int32_t Create_csc_record_Yarvane(O* o) {
  Camera_private_block* p = private_block(o);
  auto* c = static_cast<Yarvane_csc_record*>(Alloc_memory(sizeof(Yarvane_csc_record)));
  if (c != nullptr) {
    std::memset(c, 0, sizeof *c);
    c->mask = kCscMarkAll;
    c->gain_code = 1;
    c->gain_index = 1;
    c->cshtamp = 2047;
  }
  p->csc_record = c;
  // A zero mask means that the rate list has not been built yet. Set_controller_speed_Yarvane
  // relies on it to build the list at the first request.
  o->speed_mask = 0;
  set_byte(o, kBVClockCurrent, 1);
  set_byte(o, kBVClockDefault, 1);
  p->free_csc_record = &Free_csc_record_Common;
  p->mark_all_csc_updates = &Mark_all_csc_updates_Yarvane;
  p->add_csc_updates = &Add_csc_updates_Yarvane;
  p->mark_csc_updates_by_param = &Mark_csc_updates_by_param_Yarvane;
  p->build_adc_speed_list = &Build_adc_speed_list_Yarvane;
  p->update_csc = &Update_csc_Yarvane;
  p->is_avail = &Option_is_avail;
  p->get_enum_parm = &Option_get_enum;
  p->set_dparm = &SetDParm_Yarvane;
  p->set_lparm = &Option_set_long;
  p->get_lparm = &GetLParm_Yarvane;
  p->get_transfer_rows = &Get_transfer_rows_Common;
  set_slot(o, kSet_controller_speed, &Set_controller_speed_Yarvane);
  set_slot(o, kSet_controller_ad_converter, &Set_controller_ad_converter_Yarvane);
  if (c == nullptr) return 0;
  Setup_sensor_Yarvane(o);  // set-up S32 until the sensor is known
  return 1;
}

int32_t Mark_all_csc_updates_Yarvane(O* o) {
  Yarvane_csc_record* c = Yarvane_csc(o);
  if (c == nullptr) return 0;
  // Assigned, not or-ed, so that marks left from another sensor disappear. Sensor 32 then gets the
  // common bits plus CSHTAMP, while sensor 135 gets the common bits plus one of the two gain
  // updates.
  c->mask = kCscMarkAll;
  if (o->sensor_type == 32 || o->sensor_type == 143) c->mask |= kYvCscCshtamp;
  if (Is_em_sensor_Yarvane(o->sensor_type)) {
    // In single-gain mode the single gain sets both stages: it is marked in
    // place of the EM gain and the intensifier gain, as switching the mode
    // on does (else the first programming of a head would write the EM and
    // intensifier gains over the single gain the host chose).
    Yarvane_ext_record* x = Yarvane_ext(o);
    if (c->single_gain_mode != 0) {
      c->mask |= kYvCscSingleGain;
      if (x != nullptr) x->ext_update_mask &= ~kYvExtIitGain;
    } else {
      c->mask |= kYvCscEmGain;
    }
  }
  return 1;
}

int32_t Set_sensor_type_Yarvane(O* o, int32_t chip) {
  // The set-up runs on every accepted request, also for the sensor already set.
  const int32_t result = Set_sensor_type_Common(o, chip);
  // A refused chip leaves the previous set-up and its tables in place.
  if (result != 0) Setup_sensor_Yarvane(o);
  return result;
}

// The sensors with two readout ports. This test decides whether two rate registers are read,
// whether only table B is allowed and whether an EM gain is programmed, so a new sensor of this
// kind must be added here.
bool Is_em_sensor_Yarvane(int32_t sensor) { return sensor == 135 || sensor == 159 || sensor == 136 || sensor == 176; }

// ---- Opening --------------------------------------------------------------------------------

int32_t Set_interface_type_Yarvane(O* o, int32_t type, int32_t detail) {
  if (type != kInterfaceGige && type != kInterfaceDemo) {
    o->status = kObjStatusInvalidValue;
    return 0;
  }
  Camera_private_block* p = private_block(o);
  if (p->interface_record == nullptr) return 0;
  // The index counts 32-bit words, so the detail lies at byte 80 of the record. It is stored first
  // because the generic call below is handed this record.
  static_cast<int32_t*>(p->interface_record)[kInterfaceRecordDetail] = detail;
  if (Set_interface_type_Generic(o, type, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p->interface_record))) == 0)
    return 0;
  if (type == kInterfaceDemo) {
    // The demo builds an identity from the head code and the default sensor, so it passes through
    // the same head check and sensor split as a real camera.
    p->system_id = kYarvaneHeadCode + Get_default_sensor_type(o);
    p->fpga_id = kFpgaIdDemo;
    p->fpga_revision = kFpgaRevisionDemo;
  } else {
    p->system_id = Read_system_id(Head_port(o));
    p->fpga_id = Read_fpga_id(Head_port(o));
    p->fpga_revision = Read_fpga_revision(Head_port(o));
  }
  // Another head: the open stops, the status as it is.
  if (p->system_id < 0 || (p->system_id & kHeadCodeMask) != kYarvaneHeadCode) return 0;
  // The low part of the system id is the sensor number. Number 50 is treated as sensor 141 from
  // here on.
  int32_t sensor = p->system_id & kHeadChipMask;
  if (sensor == 50) sensor = 141;
  // The sensor comes before the rate list: Build_adc_speed_list_Yarvane refuses a sensor type of
  // zero or less and chooses the ports and allowed tables by it.
  call_slot<int32_t>(o, kSet_sensor_type, sensor);
  if (type == kInterfaceDemo) {
    if (p->build_adc_speed_list != nullptr) p->build_adc_speed_list(o);
    return 1;
  }
  // The probe settles the gate board kind and hold. It comes before the tables because loading the
  // camera defaults writes the GPM control word, which depends on hold.
  Probe_boards_Yarvane(o);
  if (p->build_adc_speed_list != nullptr) p->build_adc_speed_list(o);
  Load_constants_and_tables_by_type(o, nullptr);
  Read_config_file_Family(o);
  Run_diag_options_at_open(o);
  // Only revisions with high byte 1 work without paging: 0x0123 gives 0, while 0x0200 gives 1.
  p->scan_paging = (p->fpga_revision & 0xFF00) == 0x100 ? 0 : 1;
  const Diag_block* d = Get_diag_block(o);
  // A missing diagnostics block counts as permission to load. With do_not_load set, the NVRAM is
  // not read and the branch below runs as it does after a failed load.
  if ((d == nullptr || d->do_not_load == 0) && Load_intrapixel_db_from_nvram(o, nullptr) != 0) {
    p->intrapixel_source = kIntrapixelFromNvram;
  } else {
    // The open still succeeds. With any source other than NVRAM, Program_intrapixel_Yarvane builds
    // the code from the data file.
    p->intrapixel_source = 1;
    Show_diag_message(o, 9, "INTRAPIX_LOAD_FAILED: Reading NVRAM for Intrapixel Code");
  }
  return 1;
}

int32_t Read_board_version_Yarvane(O* o, int32_t board, int32_t selector) {
  // One row for each of boards 2 to 5: the id register, then the revision register. Board 3 with
  // selector 2 reads 770. Any other board number falls back to registers 2 and 4, and any selector
  // but 2 means the id.
  static constexpr uint32_t kIds[4][2] = {{512, 514}, {768, 770}, {848, 850}, {896, 898}};
  const int32_t i = selector == 2 ? 1 : 0;
  const uint32_t reg = board >= 2 && board <= 5 ? kIds[board - 2][i] : (i == 0 ? 2u : 4u);
  return Read_camera_register(reg, 0, Head_port(o));
}

int32_t Read_board_status_Yarvane(O* o, int32_t board) {
  // Status registers of boards 2 to 5; other board numbers read register 8. The 772 of board 3 is
  // the register the probe reads to find the gate board.
  static constexpr uint32_t kStatus[4] = {516, 772, 852, 900};
  return Read_camera_register(board >= 2 && board <= 5 ? kStatus[board - 2] : 8u, 0, Head_port(o));
}

int32_t Probe_boards_Yarvane(O* o) {
  Yarvane_ext_record* x = Yarvane_ext(o);
  if (x == nullptr) return 0;
  x->tg_board_id = Read_board_version_Yarvane(o, 2, 1);
  x->tg_board_revision = Read_board_version_Yarvane(o, 2, 2);
  if (x->gpm_enabled != 0) {
    // Bits 4-3 of the GPM board's status tell which gate board is fitted. 16 means kind 2, read as
    // board 4, and 8 means kind 3, read as board 5. With neither bit or both, which gives 24, no
    // gate board is assumed and hold keeps its earlier value.
    const int32_t s = Read_camera_register(772, 0, Head_port(o)) & 0x18;
    int32_t gate_board = 0;
    if (s == 16) {
      x->gate_board_kind = 2;
      x->hold = 1;
      gate_board = 4;
    } else if (s == 8) {
      x->gate_board_kind = 3;
      x->hold = 0;
      gate_board = 5;
    } else {
      x->gate_board_kind = 0;
    }
    x->gpm_board_id = Read_board_version_Yarvane(o, 3, 1);
    x->gpm_board_revision = Read_board_version_Yarvane(o, 3, 2);
    if (gate_board != 0) {
      x->gate_board_id = Read_board_version_Yarvane(o, gate_board, 1);
      x->gate_board_revision = Read_board_version_Yarvane(o, gate_board, 2);
    }
    // This revision overrides whatever the status bits said, so the test has to come after them
    // and after the revision has been read.
    if (x->gpm_board_revision == 14615) {
      private_block(o)->spr_number = 14615;
      x->gate_board_kind = 101;
      x->hold = 0;
    }
  } else {
    x->gpm_board_id = x->gpm_board_revision = x->gate_board_kind = 0;
  }
  Write_tg_poll_flags_Yarvane(o);
  return 1;
}

// ---- NVRAM tables ---------------------------------------------------------------------------

int32_t Load_nvram_tables_Yarvane(O* o, uint32_t flags) {
  // Bit 0 asks for the camera defaults, bit 1 for the common tables and bit 16 for the EM
  // constants. The answer is that of the last group loaded: flags 3 returns the result of the
  // common tables, and flags without any of these bits return 1.
  int32_t result = 1;
  if (flags & 1) result = Load_camera_defaults_Yarvane(o);
  if (flags & 2) result = Load_nvram_tables_Common(o, 2);
  if (flags & 0x10000) result = Load_em_constants_Yarvane(o);
  return result;
}

// Reads and checks the defaults header, then the words, and stores either these or a fixed
// fallback set. Both outcomes end with the GPM board being written, so the head has defined
// voltages even when the load fails; the return value tells the two apart.
int32_t Load_camera_defaults_Yarvane(O* o) {
  Yarvane_ext_record* x = Yarvane_ext(o);
  if (x == nullptr) return 0;
  // Five 16-bit words, ten bytes in all: major version, minor version, a word that is only
  // checked, sensor and count. They start at -1, which the check below refuses.
  int16_t header[5] = {-1, -1, -1, -1, -1};
  char text[128] = "DEFAULTS_LOAD_FAILED: Reading NVRAM for the defaults";
  bool ok = call_slot<int32_t>(o, kRead_nvram, kDefaultsTable, int32_t{0}, static_cast<void*>(header), int32_t{10}) != 0;
  const int16_t major = header[0], minor = header[1], sensor = header[3], count = header[4];
  if (ok) {
    if (major == -1 || major < 1 || minor == -1 || header[2] == -1 || sensor == -1 || count == -1 || count < 1) {
      ok = false;
      std::snprintf(text, sizeof text, "DEFAULTS_LOAD_FAILED: Verification of the Header");
    } else if (sensor != o->sensor_type) {
      std::snprintf(text, sizeof text, "***WARNING: Load Defaults: CCD DEF(%d) & ProductID(%d) MISMATCH ", sensor,
                    o->sensor_type);
    }
  }
  // Only the eight words used are read, however large the count; words at or
  // beyond the count keep the values of a failed load.
  int16_t words[8] = {kFailedWords[0], kFailedWords[1], kFailedWords[2], kFailedWords[3], kFailedWords[4], '.', 0, 0};
  // Words beyond the eighth are ignored. A count of 6 reads 12 bytes and leaves words 6 and 7 at
  // their starting 0.
  const int32_t n = ok ? (count < 8 ? count : 8) : 0;
  if (ok && call_slot<int32_t>(o, kRead_nvram, kDefaultsTable, int32_t{10}, static_cast<void*>(words), n * 2) == 0) {
    ok = false;
    std::snprintf(text, sizeof text, "DEFAULTS_LOAD_FAILED: Reading NVRAM for the defaults");
  }
  if (ok) {
    // Major and minor join into one comparable number: 1.2 becomes 0x10002. Words 6 and 7 are
    // taken from that version on, the phosphor code from 1.1 on.
    const int32_t version = (static_cast<int32_t>(major) << 16) + minor;
    for (int i = 0; i < 5; ++i) x->defaults_words[i] = words[i];
    if (version >= 0x10002) {
      x->defaults_word6 = words[6];
      x->defaults_word7 = words[7];
    }
    // An unknown code is replaced by '.', so the shutter choice and the timing generator work from
    // a known one. Tables older than 1.1 leave the present code alone.
    if (version >= 0x10001) x->phosphor_code = Known_phosphor(words[5]) ? words[5] : '.';
    // A unit other than 0 has already been set, so it is not overwritten by the phosphor's values.
    if (get_private_word(o, kPWordShutterUnit) == 0) Set_shutter_by_phosphor(o, x->phosphor_code);
    Write_tg_word_Yarvane(o, kTgItemPhosphor, version >= 0x10001 ? static_cast<uint16_t>(x->phosphor_code) : 0);
    // Copies header words 0, 1, 3 and 4. Word 2 is checked above but not kept.
    for (int i = 0; i < 4; ++i) x->defaults_header[i] = header[i == 0 ? 0 : i == 1 ? 1 : i + 1];
  } else {
    // The fallback matches what Set_shutter_by_phosphor gives for '.': count 10, unit 1 and a
    // decay of 1 us. Unlike the branch above it applies even when a unit was already set.
    for (int i = 0; i < 5; ++i) x->defaults_words[i] = kFailedWords[i];
    x->phosphor_code = '.';
    set_private_word(o, kPWordShutterComp, 10);
    set_private_word(o, kPWordShutterUnit, 1);
    o->shutter_compensation = 10.0;
    x->phosphor_decay_us = 1.0;
    Show_diag_message(o, 4, text);
  }
  x->ext_update_mask |= kYvExtInputVoltage | kYvExtBracketLead;
  // Must follow the storing of the words, since word 4 decides bit 1 of the control word. After a
  // failed load word 4 is 0 and the bit stays clear.
  Write_gpm_board_ctrl_Yarvane(o);
  Write_tg_word_Yarvane(o, kTgItemGpmVoltage1, static_cast<uint16_t>(x->defaults_words[2]));
  Write_tg_word_Yarvane(o, kTgItemGpmVoltage2, static_cast<uint16_t>(x->defaults_words[3]));
  return ok ? 1 : 0;
}

// ---- Rates -------------------------------------------------------------------------------------

int32_t Read_adc_rates_register_Yarvane(O* o, int32_t port) {
  // Only the EM port number selects the EM register; every other port value reads the normal one.
  return Read_camera_register(port == kEmPort ? kRegYvRatesEm : kRegYvRatesNormal, 0xFFFF, Head_port(o));
}

// Reads the rates the camera offers, makes the fastest one current and marks what depends on it. A
// rate chosen earlier is therefore replaced whenever the list is rebuilt. It needs a head port, a
// CSC record and a known sensor.
int32_t Build_adc_speed_list_Yarvane(O* o) {
  Yarvane_csc_record* c = Yarvane_csc(o);
  if (Head_port(o) == nullptr || c == nullptr || o->sensor_type <= 0) return 0;
  const bool demo = o->interface_type == kInterfaceDemo;
  auto read = [o, demo](int32_t port) {
    return demo ? kDemoRatesWord : static_cast<uint32_t>(Read_adc_rates_register(o, port));
  };
  if (Is_em_sensor_Yarvane(o->sensor_type)) {
    uint32_t em = 0, normal = 0;
    // Both ports are decoded before anything is stored, so a failure on either leaves the previous
    // lists and rates as they were. EM sensors accept only words of table B.
    if (!Rates_of(read(kEmPort), true, &em) || !Rates_of(read(kNormalPort), true, &normal)) return 0;
    c->rates_em = em;
    c->rates_normal = normal;
    // Each port keeps its own current and default rate besides the shared speed_mask and
    // controller_speed, which hold the values of the port in use only.
    c->rate_em = c->default_rate_em = Fastest_adc_rate(em);
    c->rate_normal = c->default_rate_normal = Fastest_adc_rate(normal);
    const bool on_em = c->port == kEmPort;
    o->speed_mask = static_cast<int32_t>(on_em ? em : normal);
    o->controller_speed = on_em ? c->rate_em : c->rate_normal;
  } else {
    uint32_t mask = 0;
    if (!Rates_of(read(kNormalPort), false, &mask)) return 0;
    o->speed_mask = static_cast<int32_t>(mask);
    o->controller_speed = Fastest_adc_rate(mask);
  }
  o->Hw_update_mask |= kHwListMarks;
  c->mask |= kCscListMarks;
  return 1;
}

int32_t Set_controller_speed_Yarvane(O* o, int32_t code) {
  Yarvane_csc_record* c = Yarvane_csc(o);
  // Builds the list on the first request. This also makes the fastest rate current, so the
  // comparison below is made against that rate.
  if (c != nullptr && o->speed_mask == 0) Build_adc_speed_list_Yarvane(o);
  if (c == nullptr || Find_adc_rate_index(static_cast<uint32_t>(o->speed_mask), code) < 0) {
    o->status = kObjStatusInvalidValue;
    return 0;
  }
  // Asking for the current rate succeeds without marking anything, which avoids needless
  // reprogramming.
  if (code != o->controller_speed) {
    o->controller_speed = code;
    o->Hw_update_mask |= kHwListMarks;
    c->mask |= kCscListMarks;
  }
  return 1;
}

int32_t Set_controller_ad_converter_Yarvane(O* o, int32_t code) {
  if (code != 8 && code != 9) {
    o->status = kObjStatusInvalidValue;
    return 0;
  }
  o->ad_converter = code;
  return 1;
}

// Gives the position of the current rate in one joint list, with the normal port's rates first and
// the EM port's after them. With three normal rates, the EM rate at position 1 has index 4. A rate
// that is not in the mask returns its negative index before any shift.
int32_t Get_adc_index_Yarvane(O* o) {
  const Yarvane_csc_record* c = Yarvane_csc(o);
  int32_t index = Find_adc_rate_index(static_cast<uint32_t>(o->speed_mask), o->controller_speed);
  if (index < 0 || c == nullptr) return index;
  int32_t port = 0;
  // If the query fails the port counts as not EM and the index is not shifted. With a null list
  // List_adc_rates is used only for its count.
  if (call_slot<int32_t>(o, kGetLongParam, int32_t{228}, &port) != 0 && port == kEmPort)
    index += List_adc_rates(c->rates_normal, nullptr);
  return index;
}

// Must agree with Get_adc_index_Yarvane: for EM sensors the total covers both ports, whichever is
// in use. Four normal and three EM rates make 7.
int32_t Count_adc_speeds_Yarvane(O* o) {
  const Yarvane_csc_record* c = Yarvane_csc(o);
  if (c != nullptr && Is_em_sensor_Yarvane(o->sensor_type))
    return List_adc_rates(c->rates_normal, nullptr) + List_adc_rates(c->rates_em, nullptr);
  return List_adc_rates(static_cast<uint32_t>(o->speed_mask), nullptr);
}

// ---- Sensor mode ---------------------------------------------------------------------------------

int32_t Set_ContSetup_sensorMode_Yarvane(O* o, int32_t mode) {
  // An unavailable mode is refused before any state changes, and choosing the present mode again
  // returns at once without new marks.
  if (!Is_option_available(o, mode)) {
    o->status = kObjStatusInvalidValue;
    return 0;
  }
  if (mode == o->sensorMode) return 1;
  Yarvane_ext_record* x = Yarvane_ext(o);
  // Remembered before the mode is applied, because modes 3 and 8 overwrite both fields. The
  // trigger mode is marked at the end only if one of them really changed.
  const int32_t source_before = x != nullptr ? x->gate_trigger_source : 0;
  const int32_t gate_before = x != nullptr ? x->gate_mode : 0;
  o->sensorMode = mode;
  o->Readout_update_mask |= kRoTimingMode | kRoRoi;
  o->Hw_update_mask |= 0x4F20;
  Camera_private_block* p = private_block(o);
  if (p->mark_csc_updates_by_param != nullptr) p->mark_csc_updates_by_param(o, 85);
  // The trigger source takes the default of the new mode.
  const int32_t gate_mode = x != nullptr ? x->gate_mode : 0;
  // Mode 2 has no line here and keeps the earlier source. The value chosen also selects bits in
  // the GPM control word, so it must be set before that word is written below.
  if (mode == 3) o->acqmode_next = 22;
  else if (mode == 1 || mode == 4) o->acqmode_next = gate_mode == 2 ? 1 : 28;
  else if (mode == 8) o->acqmode_next = 29;
  call_slot<int32_t>(o, kClear_access_pattern);
  const auto pw = [o](int w) { return get_private_word(o, w); };
  // The present geometry is the starting point, so a mode without a rule below keeps it and mode 3
  // replaces only the row count. With word 313 at 1000 and word 312 at 24, mode 3 gets 1024 rows.
  int32_t g[4] = {pw(328), pw(329), pw(330), pw(331)};
  if (mode == 1 || mode == 2 || mode == 4 || mode == 8) {
    g[0] = pw(313);
    g[1] = pw(314);
    g[2] = pw(315);
    g[3] = mode == 2 ? pw(316) : 0;
    // Here the rows before the image also take in the sensor rows and word 316. With 8, 1000 and
    // 16 in words 314, 313 and 316, the result is 1024.
    if (mode == 1 && pw(332) == 2) g[1] = pw(314) + pw(313) + pw(316);
  } else if (mode == 3) {
    g[0] = pw(313) + pw(312);
  }
  for (int i = 0; i < 4; ++i) set_private_word(o, 328 + i, g[i]);
  if (x != nullptr && (mode == 3 || mode == 8)) x->gate_trigger_source = x->gate_mode = 1;
  if (mode == 8) {
    // Mode 8 works with even counts, so odd ones are rounded up: 5 becomes 6 and 6 stays.
    if (o->frame_count166 % 2 != 0) ++o->frame_count166;
    if (o->sequentials % 2 != 0) ++o->sequentials;
  }
  // A custom geometry set earlier is left in the object. The private words 328 to 331 are updated
  // in either case.
  if (o->custom_geometry == 0) {
    o->sensor_rows = g[0];
    o->row_predummy = g[1];
    o->row_postdummy = g[2];
    o->param59 = g[3];
  }
  // Written at once rather than at the next programming. The word is built from the mode and the
  // source, so both must already hold their new values.
  Write_gpm_board_ctrl_Yarvane(o);
  if (x != nullptr && (x->gate_trigger_source != source_before || x->gate_mode != gate_before))
    x->ext_update_mask |= kYvExtTriggerMode;
  return 1;
}

int32_t Write_aux_port_Yarvane(O* o, int32_t value) {
  return Write_camera_register(kRegYvAux, static_cast<uint32_t>(value) & 0xF, Head_port(o));
}
int32_t Read_aux_port_Yarvane(O* o) { return Read_camera_register(kRegYvAux, 0, Head_port(o)); }

// ---- Trigger and GPM board control words --------------------------------------------------------

int32_t Get_control_word_Yarvane(O* o) {
  const Yarvane_ext_record* x = Yarvane_ext(o);
  const int32_t mode = o->sensorMode;
  int32_t w = x != nullptr && x->gate_mode == 2 ? 0 : 8;
  // Bit 0x1000 is tied to bit 8: with gate mode 2 the word starts at 0 and trigger switch 1 has no
  // effect.
  if (w == 8 && mode != 2 && get_word(o, kWTriggerSwitch1) != 0) w |= 0x1000;
  if (mode == 3) w |= 1;
  if (mode == 2) w |= 0x100;
  if (get_private_word(o, 18) != 0) w |= 2;
  // 0x82 contains bit 2 as well, so word 19 alone also switches on what word 18 stands for.
  if (get_private_word(o, 19) != 0) w |= 0x82;
  if (get_private_word(o, kPWordTriggerKind) == 3) w |= 4;
  if (get_word(o, kWTriggerSwitch2) != 0) w |= 0x40;
  if (get_private_word(o, kPWordGateSetting) == 1) w |= 0x20;
  if (get_private_word(o, kPWordModeFlag) != 0 && mode != 2 && mode != 3 && mode != 8) w |= 0x2000;
  return w;
}

int32_t Update_timing_mode_Yarvane(O* o) { return Write_trigger_control(Get_control_word_Yarvane(o), Head_port(o)); }

// Builds the GPM word from the enable flag, the defaults, the mode and the source, and writes it
// whole, so callers must update these fields first. In mode 3 with source 22, the board enabled,
// word 4 zero and hold active, it is 1 | 0x10 | 0x60 | 0x80 = 0xF1.
int32_t Write_gpm_board_ctrl_Yarvane(O* o) {
  const Yarvane_ext_record* x = Yarvane_ext(o);
  if (x == nullptr || Head_port(o) == nullptr) return 0;
  int32_t w = x->gpm_enabled != 0 ? 1 : 0;
  if (x->defaults_words[4] != 0) w |= 2;
  const int32_t source = o->acqmode_next;
  if (o->sensorMode == 8) {
    w |= 4;
    if (source == 30) w |= 8;
  } else if (o->sensorMode == 3) {
    w |= 0x10;
    if (source == 22) w |= 0x60;
    else if (source == 21) w |= 0x20;
  }
  // Bit 7 follows hold, but a set GPM marker suppresses it.
  if (x->hold != 0 && x->gpm_marker_set == 0) w |= 0x80;
  return Write_camera_register(kRegYvGpmBoardCtrl, static_cast<uint32_t>(w), Head_port(o));
}

// ---- Programming ---------------------------------------------------------------------------------

int32_t Program_controller_Yarvane(O* o) { return Program_controller_Common(o); }

int32_t Update_csc_Yarvane(O* o) {
  Yarvane_csc_record* c = Yarvane_csc(o);
  Yarvane_ext_record* x = Yarvane_ext(o);
  if (c == nullptr) return 0;
  // The readout builder asks for the camera control word through the extension mask.
  if (x != nullptr && (x->ext_update_mask & kYvExtCamCtrl) != 0) c->mask |= kYvCscCamCtrl;
  const int32_t result = Run_csc_updates(o, Csc_updates_of(kCscUpdates));
  // The request in the extension mask is dropped only once the CSC bit has been cleared. If the
  // control word update failed, both stay set and the next run tries again.
  if (x != nullptr && (c->mask & kYvCscCamCtrl) == 0) x->ext_update_mask &= ~kYvExtCamCtrl;
  // The board updates follow the CSC updates; like theirs, their results do
  // not enter the programming's answer and failed bits stay pending.
  Update_gpm_Yarvane(o);
  Update_btg_Yarvane(o);
  return result;
}

// ---- Intrapixel program ----------------------------------------------------------------------------

int32_t Program_intrapixel_Yarvane(O* o) {
  Camera_private_block* p = private_block(o);
  auto* code = static_cast<uint16_t*>(Alloc_memory(kYarvaneIntrapixelBufferBytes));
  if (code == nullptr) {
    o->status = kObjStatusFailure;
    return 0;
  }
  std::memset(code, 0, kYarvaneIntrapixelBufferBytes);
  // Reset before the code is fetched, because these halves lie inside the summary area: half 91 is
  // its word 5 and half 92 its word 6. A value left from an earlier program cannot then be taken
  // for a new one.
  Set_half(o, kPHalfRoutineA, -1);
  Set_half(o, kPHalfRoutineB, 0);
  Set_half(o, kPHalfScratch, 0);
  auto* summary = reinterpret_cast<uint16_t*>(private_bytes(o) + kPByteSummary);
  auto* states = reinterpret_cast<uint16_t*>(private_bytes(o) + kPByteStateCounts);
  const bool from_nvram = p->intrapixel_source == kIntrapixelFromNvram;
  int32_t ok = 0;
  if (from_nvram) {
    ok = Get_intrapixel_code_from_nvram(o, code, kYarvaneIntrapixelBufferBytes, summary, states);
  } else {
    // The port stays 0, the normal port, if the query gives no answer.
    int32_t port = 0;
    call_slot<int32_t>(o, kGetLongParam, int32_t{228}, &port);
    ok = ZyCM_Define_Intrapixel_Pattern(code, nullptr, o->sensor_type, o->controller_speed, port, summary, states,
                                        get_byte(o, kOByteTimeA), get_byte(o, kOByteTimeB), kDataFile);
  }
  FILE* listing = nullptr;
  if (ok != 0) {
    // The listing is optional: without a file the download still runs, and only the writing is
    // skipped.
    listing = Open_diag_log_file(o, "@@Yarvane3_ProgrammedIntrpx.txt");
    if (listing != nullptr) Write_intrapixel_log_header(o, listing);
    // Every block is checked against the buffer and its stride before the first write.
    ok = Download_intrapixel_blocks(o, code, kYarvaneIntrapixelBufferBytes, kYarvaneIntrapixelBlocks,
                                    kYarvaneIntrapixelStride, nullptr);
    if (listing != nullptr) {
      int32_t at = 0;
      // The blocks lie one after another, each with its length in the first word. A block of 12
      // words at position 0 puts the next one at 13. The stride applies only to the address
      // printed for each block, not to the position in the buffer.
      for (int32_t i = 0; ok != 0 && i < kYarvaneIntrapixelBlocks; ++i) {
        Write_intrapixel_code_lines(listing, i, i * kYarvaneIntrapixelStride, code + at + 1, code[at], 8);
        at += 1 + code[at];
      }
      Close_diag_log_file(listing);
    }
  }
  // Freed only after the listing, which still reads the buffer, and before the test for failure,
  // so both outcomes release it.
  Free_memory(code);
  if (ok == 0) {
    Write_intrapixel_failure_log(o);
    o->status = kObjStatusFailure;
    return 0;
  }
  // Half 90 is word 4 of the summary filled above, so this is valid only after the code was
  // fetched successfully.
  p->prescalers[0] = Get_half(o, kPHalfPrescaler);
  Set_half(o, kPHalfVersionMajor, Get_half(o, kPHalfRoutineA));
  Set_half(o, kPHalfVersionMajor + 1, Get_half(o, kPHalfRoutineB));
  Build_intrapixel_times_Yarvane(o, states);
  // Halves 86 to 89 are the first four summary words: the PBC mode and its three counts.
  const int32_t geometry[4] = {Get_half(o, 86), Get_half(o, 87), Get_half(o, 88), Get_half(o, 89)};
  // The ROI and the related hardware updates are marked only when one of the four values differs
  // from the last program. Loading code with the same geometry again causes no further updates.
  if (geometry[0] != p->pbc_mode || geometry[1] != p->pbc_counts[0] || geometry[2] != p->pbc_counts[1] ||
      geometry[3] != p->pbc_counts[2]) {
    p->pbc_mode = geometry[0];
    for (int i = 0; i < 3; ++i) p->pbc_counts[i] = geometry[1 + i];
    o->Readout_update_mask |= kRoRoi;
    o->Hw_update_mask |= 0x1B00;
  }
  return 1;
}

// The Karvok camera head (type 30): records, defaults, methods, the sensor
// set-ups as data, the rate map by FPGA revision, speed, shutter type, the
// auxiliary TTL port, the camera defaults and the programming steps.
#include <cstring>

#include "core/memory.h"
#include "diag/diag_heads.h"
#include "heads/nvram_store.h"
#include "karvok/karvok.h"

namespace {

using O = Controller_object;

constexpr int32_t kDefaultsTable = 2;
// Build_adc_speed_list_Gv10P sets these bits because a rebuilt list also selects a rate, so the
// offsets, two clean patterns and the intrapixel times have to be programmed again along with the
// rate itself.
constexpr uint32_t kHwListMarks = kHwAdcOffset | kHwAdcSpeed | kHwExpoCleanPattern | kHwContCleanPattern | kHwIntrapixel;
constexpr uint32_t kHwSpeedMarks = kHwAdcSpeed | kHwAdcOffset | kHwIntrapixel;
// Pins the combined value, so a change to one of the three flags stops the build here instead of
// silently altering what a new rate marks.
static_assert(kHwSpeedMarks == 0x5004, "the marks of a new rate");

// Register bits of 0x648: the upper three by FPGA revision.
constexpr Rate_register_bit kCommonBits[] = {{11, 12}, {10, 11}, {9, 10}, {8, 8}, {7, 6}, {6, 4}};
// The first number is the register bit, the second the rate code. Bit 12 gives code 18 here but
// code 13 in kOldBits, so the two lists must not be merged; one of them is added to the common
// bits.
constexpr Rate_register_bit kNewBits[] = {{14, 13}, {13, 26}, {12, 18}};
constexpr Rate_register_bit kOldBits[] = {{12, 13}};

// The sensor set-ups.
constexpr int32_t kS102[] = {102};
constexpr int32_t kS103[] = {103, 111, 121, 154, 177};
constexpr int32_t kS171[] = {171, 172, 173, 174};
// The count in a row must equal the length of its sensor array, or Karvok_setup_of skips sensors
// or reads past the end. The first flag turns on the amplifier hooks and the last one the S171
// values in Install_setup_Gv10P; the three numbers tell Word_of which amplifier field answers a
// code.
const Karvok_setup kSetups[] = {
    {"S102", kS102, 1, false, 2, 3, 3, false},
    {"S103", kS103, 5, true, 2, 3, 2, false},
    {"S171", kS171, 4, false, 2, 3, 3, true},
};
// With no sensor list and a count of 0 a search could not match it, so it stands outside kSetups
// and is returned when no row fits.
const Karvok_setup kDefaultSetup{"Default", nullptr, 0, true, 2, 3, 3, false};

constexpr auto Log_rate = Log_value_rate;
constexpr auto Log_cleans = Log_value_cleans;
constexpr auto Log_frames = Log_value_frames;
constexpr auto Log_none = Log_value_none;

// Needs both the mode and private byte 245; with mode 2 from Set_defaults_Gv10P the byte alone
// decides. karvok_frontend.cpp repeats this test to choose the digital offset word, and the two
// copies must agree so that rate divider and offset suit the same state.
bool Pbc_on(const O* o) { return private_block(o)->pbc_mode != 0 && get_private_byte(o, 245) == 1; }
int32_t Step_adc_speed_Gv10P(O* o) {
  return Write_adc_rate_divider(o->controller_speed, 0, Pbc_on(o) ? 1 : 0, Head_port(o));
}
int32_t Step_timing_Gv10P(O* o) { return Write_trigger_control(Compose_trigger_control_word(o), Head_port(o)); }
// Goes through the object's method slot, so whichever function is installed there receives the
// setpoint.
int32_t Step_temperature_Gv10P(O* o) { return call_slot<int32_t>(o, kSet_temperature, private_block(o)->temp_setpoint); }

// A row joins an update word and its bits to the function that programs them. The functions take
// their values from the object when they run, so a setter just changes a field and marks the bit.
const Program_step kSteps[] = {
    {Update_mask::Hardware, kHwAdcSpeed, "DAC: UPDATE_ADC_SPEED", Step_adc_speed_Gv10P, Log_rate},
    {Update_mask::Hardware, kHwIntrapixel, "DAC: UPDATE_INTRAPIX", Step_intrapixel, Log_none},
    {Update_mask::Hardware, kHwShutterComp, "DAC: UPDATE_SHTR_COMP_TIME", Update_shutter_comp_Gv10P, Log_none},
    {Update_mask::Readout, kRoRoi, "DAC: UPDATE_ROI", Step_roi, Log_none},
    {Update_mask::Hardware, kHwPreCleanPattern, "DAC: UPDATE_PRE_CLN_PTTN", Step_pre_clean, Log_none},
    {Update_mask::Hardware, kHwCleanPattern, "DAC: UPDATE_CLN_PTTN", Step_clean, Log_none},
    {Update_mask::Hardware, kHwContCleanPattern, "DAC: UPDATE_CONT_CLN_PTTN", Step_cont_clean, Log_none},
    {Update_mask::Hardware, kHwExpoCleanPattern, "DAC: UPDATE_EXPO_CLN_PTTN", Step_expo_clean, Log_none},
    {Update_mask::Readout, kRoExposure, "DAC: UPDATE_EXPOSURE", Step_exposure, Log_none},
    {Update_mask::Readout, kRoCleans, "DAC: UPDATE_CLEANS", Step_cleans, Log_cleans},
    {Update_mask::Readout, kRoTimingMode | kRoTimingModeB, "DAC: UPDATE_TIMING_MODE", Step_timing_Gv10P, Log_none,
     kRoTimingMode},
    {Update_mask::Readout, kRoFrameCount, "DAC: UPDATE_FRAME_COUNT", Step_frame_count, Log_frames},
    {Update_mask::Hardware, kHwAdcOffset, "DAC: UPDATE_ADC_OFFSET", Update_adc_offset_Gv10P, Log_none},
    {Update_mask::Hardware, kHwShutterDac, "DAC: UPDATE_SHTR_DAC", Update_shutter_dac_Gv10P, Log_none},
};
// After the CSC update.
const Program_step kStepsAfterCsc[] = {
    {Update_mask::Hardware, kHwTemperature, "DAC: UPDATE_TEMPERATURE", Step_temperature_Gv10P, Log_none},
    {Update_mask::Hardware, kHwBncLogicOut, "DAC: UPDATE_BNC_LOGIC_OUT", Step_bnc_logic_out, Log_none, 8},
};

// Both ends are legal: 6 and 11 pass, 5 and 12 do not.
bool Legal_shutter_type(int32_t t) { return t >= 6 && t <= 11; }

// Word 0 of the defaults table is the shutter type, and an illegal one becomes 6. Null means
// success, a text names the failure. The copy in the extension record later limits
// Set_shutter_type_Gv10P: a table holding 8 allows 8 and 6, but not 7.
const char* Apply_camera_defaults(O* o, const Camera_defaults& d) {
  Karvok_ext_record* x = Karvok_ext(o);
  const int32_t t = d.words[0];
  const bool legal = Legal_shutter_type(t);
  if (x != nullptr) x->shutter_type = legal ? t : 6;
  o->shutter_type = legal ? t : 6;
  return legal ? nullptr : "DEFAULTS_LOAD_FAILED: Illegal Shutter Type";
}
const Camera_defaults_rule kDefaultsRule{kDefaultsTable, 1, "DEFAULTS_LOAD_FAILED: Reading NVRAM for Defaults Header",
                                         Apply_camera_defaults};

}  // namespace

// Null after a failed allocation and after Free_csc, so test the result before use. The cast is
// unchecked: csc_record must hold nothing but a Karvok_csc_record.
Karvok_csc_record* Karvok_csc(O* o) { return static_cast<Karvok_csc_record*>(private_block(o)->csc_record); }
Karvok_ext_record* Karvok_ext(O* o) { return static_cast<Karvok_ext_record*>(private_block(o)->ext_record); }

Head_family_row Karvok_family_row() {
  // Value-initialised, so a hook or number that is not set below stays null or zero.
  Head_family_row r{};
  r.type = kKarvokType;
  r.family_word = "Gv10P";
  r.head_code = kKarvokHeadCode;
  r.has_mark_all = true;
  r.hw_mark_all = 0x45F3D;
  r.readout_mark_all = 0x3F;
  r.ext_record_bytes = kKarvokExtRecordBytes;
  r.ext_mark_all = 3;
  // The length comes from the array itself, so a step can be added to kSteps without touching this
  // row.
  r.program = {kSteps, static_cast<int32_t>(sizeof kSteps / sizeof kSteps[0])};
  r.csc_result_ignored = true;
  r.after_csc = {kStepsAfterCsc, static_cast<int32_t>(sizeof kStepsAfterCsc / sizeof kStepsAfterCsc[0])};
  r.params = Karvok_parameter_table();
  r.set_defaults = Set_defaults_Gv10P;
  r.install_methods = Install_methods_Gv10P;
  r.create_csc_record = Create_csc_record_Gv10P;
  r.check_controller = Check_controller_Family;
  r.program_intrapixel = Program_intrapixel_Gv10P;
  r.read_adc_rates_register = Read_adc_rates_register_Gv10P;
  r.build_readout_scan = Build_readout_scan_Gv10P;
  r.build_clean_scan = Build_clean_scan_Gv10P;
  r.use_scan_loops = Use_scan_loops_Gv10P;
  r.build_intrapixel_times = Build_intrapixel_times_Gv10P;
  r.get_intrapixel_time = Get_intrapixel_time_Gv10P;
  r.print_scan_word = Print_scan_word_Gv10P;
  r.config_file = "gv10p_config.txt";
  r.setup_sensor = Setup_sensor_Gv10P;
  r.demo_answer_is_rate_list = true;
  r.option_hooks_word = 22;
  r.none_option_mask = 1;
  r.ext_shutter_word = 10;
  r.ext_aux_mask_word = 14;
  return r;
}

Controller_object* Create_controller_Gv10P(int32_t type) { return Create_controller_Family(type); }

void Set_defaults_Gv10P(O* o) {
  Camera_private_block* p = private_block(o);
  o->ad_converter = 8;
  set_word(o, kWSpeedWordA, 19);
  set_word(o, kWSpeedWordB, 11);
  // Just a starting value: Build_adc_speed_list_Gv10P replaces it with the fastest rate the
  // register offers.
  o->controller_speed = 19;
  // Copies the sensor size, which therefore has to be set before this runs. For the S171 group
  // Install_setup_Gv10P later puts 3 here.
  o->param60 = o->sensor_rows;
  o->param61 = 1;
  o->shutter_compensation = 0.0;
  // Lies outside the legal types 6 to 11, so the first type accepted by Set_shutter_type_Gv10P
  // counts as a change and marks the compensation time.
  o->shutter_type = -1;
  o->timing_mode = 3;
  set_byte(o, kBParam547Default, 1);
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
  // Vertical_shift_time reads intrapixel slot 2 for this value and slot 3 for another one.
  p->family_readout_value = 2;
  p->family_readout[0] = 1;
  p->family_readout[1] = 0;
  p->scan_paging = 1;
  set_private_byte(o, 288, 1);  // line starts take the first span's column group
  p->bnc_selection = 8;
  p->bnc_invert = 0;
  p->fan_mode = 0;
  p->temp_setpoint_max = 25.0;
  p->temp_setpoint_min = -179.5;
  p->temp_offset = 0.0;
  p->temp_step = 0.05;
  p->temp_reference = 25.0;
  // Follows from the two values above: 25.0 minus 4095 steps of 0.05 is -179.75. Change it
  // together with them. The lower setpoint limit of -179.5 stays five steps above it.
  p->temp_count_4095 = -179.75;
  if (Karvok_ext_record* x = Karvok_ext(o)) {
    x->flag = 0;
    x->constant = 10.8;
    // Lets the four low bits of an auxiliary port value through in Write_aux_port_Gv10P.
    x->aux_mask = 15;
  }
}

// Sets the slots that do not depend on the CSC record. The slots for rate and converter and the
// CSC hooks come from Create_csc_record_Gv10P, so a complete method set needs both functions.
void Install_methods_Gv10P(O* o) {
  set_slot(o, kSet_shutter_type, &Set_shutter_type_Gv10P);
  set_slot(o, kSet_ContSetup_sensorMode, &Set_ContSetup_sensorMode_Gv10P);
  set_slot(o, kWrite_aux_port, &Write_aux_port_Gv10P);
  set_slot(o, kRead_aux_port, &Read_aux_port_Gv10P);
  Camera_private_block* p = private_block(o);
  p->load_nvram_tables = &Load_nvram_tables_Gv10P;
  p->free_ext_record = &Free_ext_record_Gv10P;
}

namespace {
// Clearing the pointer makes a second call harmless and lets the null tests elsewhere see that the
// record is gone.
void Free_csc(O* o) {
  Camera_private_block* p = private_block(o);
  if (p->csc_record != nullptr) Free_memory(p->csc_record);
  p->csc_record = nullptr;
}
int32_t Mark_all_csc(O* o) {
  Karvok_csc_record* c = Karvok_csc(o);
  if (c == nullptr) return 0;
  c->mask = kKarvokCscAll;
  return 1;
}
// This hook and the two below handle no code themselves; they give the same answer as the
// amplifier hooks give for a code that is not theirs.
int32_t Answer_4_getl(O*, int32_t, int32_t*) { return kParamNotInTable; }
int32_t Answer_4_getd(O*, int32_t, double*) { return kParamNotInTable; }
int32_t Answer_4_setd(O*, int32_t, double) { return kParamNotInTable; }
int32_t Transfer_rows(O* o) { return o->sensor_rows + o->param59; }
int32_t Set_ad_converter(O* o, int32_t code) {
  if (code != 8 && code != 9) {
    o->status = kObjStatusInvalidValue;
    return 0;
  }
  return 1;
}
}  // namespace

int32_t Create_csc_record_Gv10P(O* o) {
  Camera_private_block* p = private_block(o);
  auto* c = static_cast<Karvok_csc_record*>(Alloc_memory(sizeof(Karvok_csc_record)));
  if (c != nullptr) {
    std::memset(c, 0, sizeof *c);
    // Starts with the whole mask set, so the first CSC update has the complete front end to
    // program.
    c->mask = kKarvokCscAll;
    c->gain = 3;
    c->reset_drain_start = 0x5200;
    // Makes the first Update_dac_Gv10P send the start value to the reset drain before the table
    // value.
    c->reset_drain_pending = 1;
  }
  p->csc_record = c;
  // Must follow the assignment of csc_record, since it finds the record through the private block.
  // Without a record it returns at once.
  Set_default_dac_words_Gv10P(o);
  // The hooks are installed even without the record.
  p->free_csc_record = &Free_csc;
  p->mark_all_csc_updates = &Mark_all_csc;
  p->add_csc_updates = &Add_csc_updates_Gv10P;
  p->build_adc_speed_list = &Build_adc_speed_list_Gv10P;
  p->mark_csc_updates_by_param = &Mark_csc_updates_by_param_Gv10P;
  p->update_csc = &Update_csc_Gv10P;
  p->is_avail = &IsAvail_Gv10P;
  p->get_enum_parm = &GetEnumParm_Gv10P;
  p->set_dparm = &Answer_4_setd;
  p->set_lparm = &SetLParm_Gv10P;
  p->get_dparm = &Answer_4_getd;
  p->get_lparm = &Answer_4_getl;
  p->get_transfer_rows = &Transfer_rows;
  set_slot(o, kSet_controller_speed, &Set_controller_speed_Gv10P);
  set_slot(o, kSet_controller_ad_converter, &Set_ad_converter);
  p->gain_offset_index = 0;
  set_byte(o, kBVClockDefault, 1);
  set_byte(o, kBVClockCurrent, 1);
  if (c != nullptr) Install_option_NONE_Gv10P(o);
  return c != nullptr ? 1 : 0;
}

// Releases the interface record as well as the extension record. Both pointers are cleared, so a
// repeated call finds nothing left to free.
void Free_ext_record_Gv10P(O* o) {
  Camera_private_block* p = private_block(o);
  if (p->interface_record != nullptr) Free_memory(p->interface_record);
  p->interface_record = nullptr;
  if (p->ext_record != nullptr) Free_memory(p->ext_record);
  p->ext_record = nullptr;
}

int32_t Add_csc_updates_Gv10P(O* o, uint32_t bits) {
  Karvok_csc_record* c = Karvok_csc(o);
  if (c == nullptr) return 0;
  c->mask |= bits;
  return 1;
}

// Code 85 or 95 marks both the camera control word and the DACs, 219 just the control word, 94
// just the DACs. A code with no effect here answers 1, even without a record.
int32_t Mark_csc_updates_by_param_Gv10P(O* o, int32_t code) {
  uint32_t bits = 0;
  if (code == 85 || code == 95 || code == 219 || code == 228 || code == 247) bits |= kKarvokCamCtrl;
  if (code == 85 || code == 94 || code == 95 || code == 220) bits |= kKarvokDac;
  return bits != 0 ? Add_csc_updates_Gv10P(o, bits) : 1;
}

// ---- NVRAM ---------------------------------------------------------------------------------

int32_t Load_nvram_tables_Gv10P(O* o, uint32_t flags) {
  int32_t result = 1;
  if (flags & 1) result = Load_camera_defaults_Gv10P(o);
  if (flags & 2) result = Load_nvram_tables_Common(o, 2);
  return result;
}

int32_t Load_camera_defaults_Gv10P(O* o) {
  const int32_t result = Load_camera_defaults_by_rule(o, kDefaultsRule);
  if (result == 0) {
    // A bad table leaves shutter type 6.
    if (Karvok_ext_record* x = Karvok_ext(o)) x->shutter_type = 6;
    // Apply_camera_defaults already does this for an illegal type; the repeat covers a load that
    // fails before that function is reached.
    o->shutter_type = 6;
  }
  return result;
}

// ---- Rates ------------------------------------------------------------------------------------

int32_t Read_adc_rates_register_Gv10P(O* o, int32_t) { return Read_camera_register(kKarvokRegRates, 0xFFFF, Head_port(o)); }

int32_t Build_adc_speed_list_Gv10P(O* o) {
  Karvok_csc_record* c = Karvok_csc(o);
  if (Head_port(o) == nullptr || c == nullptr) return 0;
  const int32_t word = Read_adc_rates_register(o, 0);
  // A negative word is a failed read; the 16 register bits themselves cannot make it negative.
  if (word < 0) return 0;
  const uint32_t w = static_cast<uint32_t>(word);
  uint32_t mask = Rate_mask_from_register(w, Rate_map_of(kCommonBits));
  mask |= private_block(o)->fpga_revision > 256 ? Rate_mask_from_register(w, Rate_map_of(kNewBits))
                                                : Rate_mask_from_register(w, Rate_map_of(kOldBits));
  // Leaves before speed_mask is touched, so a failed first build keeps it at 0, the sign by which
  // Set_controller_speed_Gv10P and Describe_95 know that the list must still be built.
  if (mask == 0) return 0;
  o->speed_mask = static_cast<int32_t>(mask);
  o->controller_speed = Fastest_adc_rate(mask);
  o->Hw_update_mask |= kHwListMarks;
  c->mask |= kKarvokCscAll;
  return 1;
}

int32_t Set_controller_speed_Gv10P(O* o, int32_t code) {
  Karvok_csc_record* c = Karvok_csc(o);
  if (c == nullptr) {
    o->status = kObjStatusInvalidValue;
    return 0;
  }
  // The list is built on first use. The build itself selects the fastest rate, so the requested
  // code is compared with that one further down.
  if (o->speed_mask == 0) {
    if (Build_adc_speed_list_Gv10P(o) == 0) {
      o->status = kObjStatusInvalidValue;
      return 0;
    }
    o->Hw_update_mask |= kHwAdcSpeed | kHwAdcOffset;
    c->mask |= kKarvokCscAll;
  }
  if (Find_adc_rate_index(static_cast<uint32_t>(o->speed_mask), code) < 0) {
    o->status = kObjStatusInvalidValue;
    return 0;
  }
  // Asking for the current rate succeeds without marking anything. A new one changes the
  // gain/offset rows and the slow-rate bit of the control word, hence the marks on the offsets and
  // the whole CSC mask.
  if (code != o->controller_speed) {
    o->controller_speed = code;
    o->Hw_update_mask |= kHwSpeedMarks;
    o->Readout_update_mask |= kRoRoi;
    c->mask |= kKarvokCscAll;
  }
  return 1;
}

// ---- Sensor set-ups ---------------------------------------------------------------------------

const Karvok_setup& Karvok_setup_of(int32_t sensor) {
  for (const Karvok_setup& s : kSetups)
    for (int32_t i = 0; i < s.sensor_count; ++i)
      if (s.sensors[i] == sensor) return s;
  return kDefaultSetup;
}

// General values go in first and Install_setup_Gv10P comes last, because it overrides some of
// them: readout_setup[0] starts as sensor_rows and becomes 3 for the S171 group.
void Setup_sensor_Gv10P(O* o) {
  Camera_private_block* p = private_block(o);
  Set_default_dac_words_Gv10P(o);
  for (int32_t& w : p->sensor_setup) w = 0;
  p->readout_setup[0] = o->sensor_rows;  // private 338: default of parameter 60
  p->readout_setup[1] = 1;               // private 339: default of parameter 61
  p->temp_setpoint = p->temp_default_setpoint = -120.0;
  // Parameter 269 reports this count, and Get_gain_offset_index_Gv10P uses it as the number of
  // table rows per rate.
  p->analog_gains = 3;
  Install_setup_Gv10P(o, Karvok_setup_of(o->sensor_type));
}

int32_t Set_ContSetup_sensorMode_Gv10P(O* o, int32_t mode) { return Set_ContSetup_sensorMode_Gulta(o, mode); }

int32_t Set_shutter_type_Gv10P(O* o, int32_t type) {
  const Karvok_ext_record* x = Karvok_ext(o);
  if (x == nullptr || (type != 6 && type != x->shutter_type)) return 0;
  if (o->shutter_type != type) {
    o->shutter_type = type;
    o->Hw_update_mask |= kHwShutterComp;
  }
  return 1;
}

int32_t Write_aux_port_Gv10P(O* o, int32_t value) {
  Karvok_ext_record* x = Karvok_ext(o);
  if (x == nullptr) return 0;
  // With mask 15 a value of 0x35 is stored as 5, and the register receives 0x0F05: the mask in the
  // high byte, the value in the low one.
  x->aux_value = value & x->aux_mask;
  return Write_camera_register(kKarvokRegAux, static_cast<uint32_t>((x->aux_mask << 8) | x->aux_value), Head_port(o));
}

int32_t Read_aux_port_Gv10P(O* o) { return Read_camera_register(kKarvokRegAux, 0xFFFF, Head_port(o)); }

// ---- Steps ------------------------------------------------------------------------------------

int32_t Update_shutter_comp_Gv10P(O* o) {
  // The extension record is required even for type 6, whose times come from the private block and
  // not from this record.
  const Karvok_ext_record* x = Karvok_ext(o);
  if (x == nullptr) return 0;
  const Camera_private_block* p = private_block(o);
  if (o->shutter_type == 6)
    return Write_shutter_comp_time(p->shutter_comp_520, p->shutter_comp_194, p->shutter_comp_unit, Head_port(o));
  return Write_shutter_comp_time(x->shutter_comp[0], x->shutter_comp[1], x->shutter_comp[2], Head_port(o));
}

int32_t Update_shutter_dac_Gv10P(O* o) {
  const uint16_t* words = Dac_group_entries(o, 5, 0, 8);
  // Without group 5, or with fewer than eight words, nothing is written.
  if (words == nullptr) return 0;
  bool ok = true;
  // Stops at the first failed write. Register 112 below still receives word 5, and the step
  // succeeds when both parts do.
  for (int i = 0; i < 8 && ok; ++i) ok = Write_camera_register(kKarvokRegShutterDac, words[i], Head_port(o)) != 0;
  const int32_t last = Write_register_112(words[5], Head_port(o));
  return ok && last != 0 ? 1 : 0;
}

// The Oskavel-LN camera head (type 34): its family row, defaults, methods,
// opening with the temperature-range flag, the programming steps, the CSC
// updates, the ADC offset, shutter DAC, heater, NDR exposure and sensor
// 180's integration registers, the auxiliary port and diagnostic code 421.
#include <cmath>
#include <cstring>

#include "core/memory.h"
#include "diag/diag_heads.h"
#include "oskavel/oskavel.h"
#include "platform/os.h"

namespace {

using O = Controller_object;

// Word i carries its own index in the top four bits, so word 5 is 0x5000 plus 0x148 while the
// other words have zero in their low twelve bits.
constexpr uint16_t kDefaultDacs[8] = {0x0000, 0x1000, 0x2000, 0x3000, 0x4000, 0x5148, 0x6000, 0x7000};
// Register 1776: bit 6 500 kHz, bit 5 250 kHz, bit 4 125 kHz.
constexpr Rate_register_bit kRateBits[] = {{6, 10}, {5, 31}, {4, 32}};
constexpr uint32_t kDemoRates = 0x3000000;  // 125 kHz and 250 kHz
constexpr int32_t kDiagSkvLN = 421;

// The integration pairs (first, second register) and their offsets in clocks.
struct Integration_pair {
  uint32_t first, second;
  int64_t offset;
};
constexpr Integration_pair kPairs[] = {
    {1882, 1884, 190}, {1886, 1888, 160}, {1890, 1892, 180}, {1894, 1896, 150}, {1850, 1852, 190}};

// The Log functions are value readers for the step table. They return -1 when there is no
// extension record to read, which includes an object of another controller type.
int32_t Log_ndr(O* o) { return SkvLN_ext(o) != nullptr ? SkvLN_ext(o)->ndr_exposure_s : -1; }
int32_t Log_adc_offset(O* o) { return SkvLN_ext(o) != nullptr ? SkvLN_ext(o)->adc_offset_failure : -1; }
int32_t Log_heater(O* o) {
  const SkvLN_ext_record* x = SkvLN_ext(o);
  return x != nullptr ? (x->heater_a != 0 ? 1 : 0) + 2 * (x->heater_b != 0 ? 1 : 0) : -1;
}

// The integration registers are derived from the exposure time, so they follow a successful
// Update_exposure. For sensor types other than kIntegrationSensor the step ends there with 1.
int32_t Step_exposure_SkvLN(O* o) {
  if (Update_exposure(o) == 0) return 0;
  // A failed integration write keeps the exposure bit pending.
  return o->sensor_type == kIntegrationSensor ? Write_integration_regs_SkvLN(o) : 1;
}
bool Ndr_enabled(O* o) { return SkvLN_ext(o) != nullptr && SkvLN_ext(o)->ndr_enable != 0; }

// SkvLN_family_row splits kSteps here: entries 0 to 14 go to program and the rest to after_csc.
// Adding or removing a step ahead of the split shifts the boundary, so this number must change
// with it.
constexpr int32_t kCscAfter = 15;  // the CSC update runs after the shutter DAC (step 15)
// The template argument is the number of rows listed below and must follow when a row is added or
// dropped. Each row joins an update mark to the function that does the work and a Log function.
constexpr auto kSteps = Skv_steps<6>(
    Step_exposure_SkvLN,
    {{
        {Update_mask::Extension, kSkvExtNdr, "DAC: statusNDR_EXPOSURE", Write_ndr_exposure_SkvLN, Log_ndr, 0,
         Ndr_enabled},
        {Update_mask::Hardware, kHwAdcOffset, "DAC: UPDATE_ADC_OFFSET", Update_adc_offset_SkvLN, Log_adc_offset},
        {Update_mask::Hardware, kHwShutterDac, "DAC: UPDATE_SHTR_DAC", Update_shutter_dac_SkvLN, Log_no_value},
        {Update_mask::Hardware, kHwTemperature, "DAC: UPDATE_TEMPERATURE", Step_temperature_setpoint, Log_no_value},
        {Update_mask::Extension, kSkvExtHeater, "DAC: UPDATE_HEATER_CTRL", Update_heater_ctrl_SkvLN, Log_heater},
        {Update_mask::Hardware, kHwBncLogicOut, "DAC: UPDATE_BNC_LOGIC_OUT", Step_bnc_logic_out, Log_no_value},
    }});

// A failed index lookup leaves entry null, and it is passed on to Write_dac_words_Skv like that. A
// lookup that succeeds but leads to an unusable entry ends with 0 instead.
int32_t Write_dac(O* o) {
  int32_t g3 = 0;
  const Camera_private_block* p = private_block(o);
  const uint16_t* entry = nullptr;
  // The third index alone is wanted, hence the two null arguments. The group is number 3 in the
  // Dac_group_entries call but element 2 of dac_entry_sizes, which counts from zero.
  if (Get_gain_offset_index_SkvLN(o, nullptr, nullptr, &g3) != 0) {
    // An entry shorter than the eight words, or outside the group: nothing written.
    if (p->dac_entry_sizes[2] < 8 || (entry = Dac_group_entries(o, 3, g3, 8)) == nullptr) return 0;
  }
  return Write_dac_words_Skv(o, entry);
}
int32_t Write_fpactrl(O* o) { return Write_camera_register(kSkvRegFpaCtrl, 1, Head_port(o)); }
const Csc_update kCscUpdates[] = {
    {kSkvDac, "UPDATE_DAC_SKVLN_CCD", Write_dac},
    {kSkvVprscl, "UPDATE_VPRSCL_SKVLN_CCD", Update_vprscl_Skv},
    {kSkvFpaCtrl, "UPDATE_FPACTRL_SKVLN_CCD", Write_fpactrl},
};

// The hook returns nothing, so the result of the heater register write made while opening is
// dropped here.
void Open_step_SkvLN(O* o) { Read_config_file_SkvLN(o); }

// ---- Family parameters -------------------------------------------------------------------
using namespace param_table;
bool Ttl(const O* o) { return get_private_byte(o, kPByteTtlControl) != 0; }
constexpr int32_t kItems66[] = {12, 8, 9, 1, 11, 13, 7};
// The item list offered to the user is also the list of accepted values; anything else returns 0
// and changes nothing. The selection is stored before the output is updated, so it stays stored
// even if Update_bnc_logic_out fails.
int32_t Set_66(O* o, int32_t v) {
  for (int32_t k : kItems66)
    if (k == v) {
      private_block(o)->bnc_selection = v;
      return Update_bnc_logic_out(o);
    }
  return 0;
}
// The current value comes from the port register at the moment of the call, not from the stored
// aux_value.
bool Describe_91(O* o, int32_t, Parameter_info* i) {
  if (!Ttl(o)) return false;
  i->current = Read_aux_port_SkvLN(o);
  return true;
}
// Returns 0 without the TTL option and 2 for a value outside 0 to 255. With a zero mask no line
// may be driven, so the call answers 1 without touching the register.
int32_t Set_91(O* o, int32_t v) {
  if (!Ttl(o)) return 0;
  if (v < 0 || v > 255) return 2;
  const SkvLN_ext_record* x = SkvLN_ext(o);
  if (x != nullptr && x->aux_mask != 0) return Write_aux_port_SkvLN(o, v);
  return 1;
}
bool Describe_355(O* o, int32_t, Parameter_info* i) {
  if (!Ttl(o) || SkvLN_ext(o) == nullptr) return false;
  i->current = SkvLN_ext(o)->aux_mask;
  return true;
}
// This stores the mask and nothing more; the register receives it with the next
// Write_aux_port_SkvLN, which combines mask and value.
int32_t Set_355(O* o, int32_t v) {
  if (!Ttl(o) || SkvLN_ext(o) == nullptr) return 0;
  if (v < 0 || v > 255) return 2;
  SkvLN_ext(o)->aux_mask = v;
  return 1;
}
// Refuse, Refuse_set and Zero serve the rows of codes 220, 269, 512 and 339, which have entries in
// this family's table but cannot be described or set, and read as 0.
bool Refuse(O*, int32_t, Parameter_info*) { return false; }
int32_t Refuse_set(O*, int32_t) { return 0; }
int32_t Zero(O*) { return 0; }

const Param_row kRows[] = {
    {.code = 66, .place = Priv(298), .count = 7, .type = kValueTypeEnum, .maximum = 7, .default_value = 8,
     .increment = 1, .access = 2, .items = Of(kItems66), .get_long = true, .set = Set_kind::Fn, .set_fn = Set_66},
    // Their values are read by Get_ttl_SkvLN (the family's get hook): without
    // the TTL option describe, set and get answer 0.
    {.code = 91, .count = 1, .type = 7, .maximum = 255, .increment = 1, .access = 2, .describe = Describe_91,
     .set = Set_kind::Fn, .set_fn = Set_91},
    {.code = 355, .count = 1, .type = 7, .maximum = 255, .default_value = 15, .increment = 1, .access = 2,
     .describe = Describe_355, .set = Set_kind::Fn, .set_fn = Set_355},
    {.code = 220, .count = 1, .describe = Refuse, .get_fn = Zero, .set = Set_kind::Fn, .set_fn = Refuse_set},
    {.code = 269, .count = 1, .describe = Refuse, .get_fn = Zero, .set = Set_kind::Fn, .set_fn = Refuse_set},
    {.code = 512, .count = 1, .describe = Refuse, .get_fn = Zero, .set = Set_kind::Fn, .set_fn = Refuse_set},
    {.code = 339, .count = 1, .describe = Refuse, .get_fn = Zero, .set = Set_kind::Fn, .set_fn = Refuse_set},
};
constexpr Table kTable = Table_of(kRows);

// Code 91 reads the port register on each call, while 355 returns the stored mask. Any other code,
// a missing TTL option or a missing record gives kParamNotInTable; a null value pointer gives 0
// before the hardware is touched.
int32_t Get_ttl_SkvLN(O* o, int32_t code, int32_t* value) {
  if ((code != 91 && code != 355) || !Ttl(o) || SkvLN_ext(o) == nullptr) return kParamNotInTable;
  if (value == nullptr) return 0;
  *value = code == 91 ? Read_aux_port_SkvLN(o) : SkvLN_ext(o)->aux_mask;
  return 1;
}
// The get hook is installed whatever the shared creation returned, and that result is passed back
// unchanged.
int32_t Create_csc_record_SkvLN(O* o) {
  const int32_t ok = Create_csc_record_Skv(o);
  private_block(o)->get_lparm = &Get_ttl_SkvLN;
  return ok;
}

// ---- Diagnostic code 421 -------------------------------------------------------------------
int32_t& Cell(O* o, int32_t code) { return o->Diag_argument_cells[code - 181]; }
// The handlers work on this family's extension record only.
bool Diag_ready(O* o) {
  // Setting and Apply_setting use the extension record without a null test, so the two diagnostic
  // entry points must pass this check before calling them.
  const Diag_block* d = Get_diag_block(o);
  return o->controller_type == kSkvLNType && d != nullptr && d->code == kDiagSkvLN && SkvLN_ext(o) != nullptr;
}
// Returns the live setting behind a selector from 1 to 5. Any other selector has no setting, so
// the stored argument cell 182 is given back.
int32_t Setting(O* o, int32_t selector) {
  const SkvLN_ext_record* x = SkvLN_ext(o);
  switch (selector) {
    case 1: return x->ndr_exposure_s;
    case 2: return (x->heater_a != 0 ? 1 : 0) + 2 * (x->heater_b != 0 ? 1 : 0);
    case 3: return x->ndr_enable;
    case 4: return x->integration_log;
    case 5: return x->write_delay_ms;
    default: return Cell(o, 182);
  }
}
// Values outside a setting's range are ignored without a report to the caller. The exposure and
// heater settings also raise the mark carried by their row in kSteps, so that the hardware write
// can follow.
void Apply_setting(O* o, int32_t selector, int32_t v) {
  SkvLN_ext_record* x = SkvLN_ext(o);
  switch (selector) {
    case 1:
      // An unchanged time raises no mark, which avoids a needless rewrite of the NDR registers.
      if (v >= 0 && v != x->ndr_exposure_s) {
        x->ndr_exposure_s = v;
        // Write_ndr_exposure_SkvLN encodes ndr_exposure_time, while the log and the diagnostic
        // display use ndr_exposure_s, so both must change together.
        x->ndr_exposure_time = v;
        x->board_mask |= kSkvExtNdr;
      }
      break;
    case 2:
      // Bit 0 is heater_a and bit 1 is heater_b: a value of 2 turns heater_a off and heater_b on.
      if (v >= 0 && v <= 3) {
        x->heater_a = static_cast<uint8_t>(v & 1);
        x->heater_b = static_cast<uint8_t>((v >> 1) & 1);
        x->board_mask |= kSkvExtHeater;
      }
      break;
    case 3:
      if (v == 0 || v == 1) x->ndr_enable = static_cast<uint8_t>(v);
      break;
    case 4:
      if (v == 0 || v == 1) x->integration_log = static_cast<uint8_t>(v);
      break;
    // No range check is needed: the integration writes sleep only for a delay above zero, so zero
    // and negative values mean no wait.
    case 5: x->write_delay_ms = v; break;
    default: break;
  }
}

// One line of "@@LogIntegrationRegs.txt".
struct Integration_write {
  uint32_t reg, value;
  bool ok;
};

void Write_integration_log(double t, double f, const Integration_write* w, int32_t n) {
  FILE* file = Open_app_file("@@LogIntegrationRegs.txt", "w");
  // The log is an aid only; if the file cannot be opened, the register writes already made and
  // their result are unaffected.
  if (file == nullptr) return;
  Write_report_header(file, "@@LogIntegrationRegs.txt", 60, 0);
  std::fprintf(file, "Intg Time: %f\n", t);
  std::fprintf(file, "   SysClk: %f\n\n", f);
  std::fputs(" Reg.Addr: Value in HEX: OP: Comment\n", file);
  Write_rule_line(file, '-', 60, 0, 0, 1);
  // There can be fewer than eleven entries, since the sequence stops at the first failed write.
  // That write is then the last line, marked Failed.
  for (int32_t i = 0; i < n; ++i)
    std::fprintf(file, "   0x%04X:  0x%08X : WS: %s\n", w[i].reg, w[i].value, w[i].ok ? "OK" : "Failed");
  Write_rule_line(file, '=', 60, 0, 0, 1);
  std::fclose(file);
}

}  // namespace

// ---- Row and records ----------------------------------------------------------------------

const Skv_family kSkvLNFamily = {
    .family_word = "SkvLN",
    .csc_words = 13,
    .csc_dac_word = 1,
    .csc_rate_word = 9,
    .csc_hook_word = 10,
    .csc_all = kSkvCscAll,
    .csc_list_marks = kSkvDac | kSkvVprscl,
    .default_dacs = kDefaultDacs,
    .none_names = {"IsAvail_NONE_SkvLN()", "GetEnumParm_NONE_SkvLN()", "SetLParm_NONE_SkvLN()"},
    .default_names = {"IsAvail_Default_SkvLN()", "GetEnumParm_Default_SkvLN()", "SetLParm_Default_SkvLN()"},
    .rate_register = kSkvRegRates,
    .dac_register = kSkvRegDac,
    .strobe_register = kSkvRegStrobe,
    .vprscl_register = kSkvRegVprscl,
    .rates = Rate_map_of(kRateBits),
    .demo_rates = kDemoRates,
    .prescalers = 2,
    .prescaler_byte = 176,
    .intrapixel_words = 3072,
    .intrapixel_stride = 1024,
    .data_file = "skvlnb.dat",
    .readout = {.sensor_exception = true, .lead_in = true},
    .slots = SkvLN_time_slots,
    .install_sensor_options = nullptr,
};

// The private block holds its records as untyped pointers, so the controller type is tested before
// the cast here and in SkvLN_ext. The result can be null and callers must allow for that.
SkvLN_csc_record* SkvLN_csc(O* o) {
  return o->controller_type == kSkvLNType ? static_cast<SkvLN_csc_record*>(private_block(o)->csc_record) : nullptr;
}
SkvLN_ext_record* SkvLN_ext(O* o) {
  return o->controller_type == kSkvLNType ? static_cast<SkvLN_ext_record*>(private_block(o)->ext_record) : nullptr;
}

Head_family_row SkvLN_family_row() {
  Head_family_row r{};
  r.type = kSkvLNType;
  r.family_word = "SkvLN";
  r.head_code = kSkvLNHeadCode;
  r.has_mark_all = true;
  r.hw_mark_all = 0x45F3D;
  r.readout_mark_all = 0x3F;
  // The size must belong to the same struct that SkvLN_ext casts the record to.
  r.ext_record_bytes = sizeof(SkvLN_ext_record);
  r.ext_mark_all = 15;
  // The steps up to the CSC update, and those after it.
  r.program = {kSteps.data(), kCscAfter};
  r.after_csc = {kSteps.data() + kCscAfter, static_cast<int32_t>(kSteps.size()) - kCscAfter};
  r.params = kTable;
  r.set_defaults = Set_defaults_SkvLN;
  r.install_methods = Install_methods_SkvLN;
  r.create_csc_record = Create_csc_record_SkvLN;
  r.check_controller = Check_controller_Family;
  r.program_intrapixel = Program_intrapixel_Skv;
  r.read_adc_rates_register = Read_adc_rates_register_Skv;
  r.build_readout_scan = Build_readout_scan_Skv;
  r.build_clean_scan = Build_clean_scan_Skv;
  r.own_set_long = Own_set_long_Skv;
  r.own_get_long = Own_get_long_Skv;
  r.own_get_double = Own_get_double_Skv;
  r.own_info = Own_info_Skv;
  r.own_enum = Own_enum_Skv;
  r.build_intrapixel_times = Build_intrapixel_times_Skv;
  r.get_intrapixel_time = Get_intrapixel_time_SkvLN;
  r.print_scan_word = Print_scan_word_SkvLN;
  r.diag_codes[0] = {420, 421, Set_diag_option_SkvLN, Get_diag_option_SkvLN};
  r.config_file = "skvln_config.txt";
  r.setup_sensor = Setup_sensor_Skv;
  r.open_step = Open_step_SkvLN;
  return r;
}

Controller_object* Create_controller_SkvLN(int32_t type) { return Create_controller_Family(type); }

void Set_defaults_SkvLN(O* o) {
  // The shared defaults go first, so that the family's values below win wherever both set a field.
  Set_defaults_Skv(o, 10, 1);
  Camera_private_block* p = private_block(o);
  p->fan_mode = 0;
  p->temp_step = 0.05;
  p->temp_offset = 0.0;
  p->temp_reference = 25.0;
  p->temp_setpoint_max = 25.0;
  p->temp_setpoint_min = -179.5;
  // This agrees with the step and the reference: 4095 steps of 0.05 are 204.75, and 25.0 minus
  // 204.75 is -179.75. The lowest setpoint, -179.5, lies at step 4090, just inside that end.
  // Change these fields together.
  p->temp_count_4095 = -179.75;
  p->temp_default_setpoint = -120.0;
  p->temp_setpoint = -120.0;
  if (SkvLN_ext_record* x = SkvLN_ext(o)) {
    x->spare_doubles[0] = 10.8;
    x->aux_mask = 15;
    x->heater_a = x->heater_b = x->ndr_enable = 1;
  }
}

void Install_methods_SkvLN(O* o) {
  set_slot(o, kProgram_controller, &Program_controller_SkvLN);
  // The unary plus turns the captureless lambda into a plain function pointer for the slot. The
  // inner callback adds the DAC and VPRSCL marks to the pending CSC updates.
  set_slot(o, kSet_ContSetup_sensorMode, +[](O* x, int32_t mode) {
    return Set_sensor_mode_by_geometry(
        x, mode, [](O* y) { Add_csc_updates_Skv(y, kSkvDac | kSkvVprscl); }, true);
  });
  set_slot(o, kWrite_aux_port, &Write_aux_port_SkvLN);
  set_slot(o, kRead_aux_port, &Read_aux_port_SkvLN);
  Camera_private_block* p = private_block(o);
  p->update_csc = &Update_csc_SkvLN;
  p->free_ext_record = &Free_ext_record_SkvLN;
}

void Free_ext_record_SkvLN(O* o) {
  Camera_private_block* p = private_block(o);
  // The heaters go off before the record goes.
  Write_camera_register(kSkvRegHeater, 0, Head_port(o));
  if (p->ext_record != nullptr) Free_memory(p->ext_record);
  // Clearing the pointer keeps a second call from freeing the record twice and makes SkvLN_ext
  // return null from here on.
  p->ext_record = nullptr;
}

param_table::Table SkvLN_parameter_table() { return kTable; }

// ---- Opening -------------------------------------------------------------------------------

int32_t Read_config_file_SkvLN(O* o) {
  // Takes the temperature range from the camera: bit 2 of the heater register selects the range
  // that Apply_temperature_range_Skv sets up.
  Physical_port* port = Head_port(o);
  Write_camera_register(kSkvRegFpaCtrl, 1, port);
  const int32_t word = Read_camera_register(kSkvRegHeater, 0, port);
  // A zero or negative read result, the latter being how a failed read shows, counts as the flag
  // being clear.
  const int32_t bit = word > 0 ? (word & 4) : 0;
  Apply_temperature_range_Skv(o, bit != 0);
  // The range flag is kept and bit 1 is set; the other bits are written as zero. A register read
  // as 5 gives bit = 4 and is written back as 6.
  return Write_camera_register(kSkvRegHeater, static_cast<uint32_t>(bit | 2), port);
}

// ---- Programming ---------------------------------------------------------------------------

int32_t Program_controller_SkvLN(O* o) { return Program_controller_Common(o); }

int32_t Update_csc_SkvLN(O* o) { return Run_csc_updates(o, Csc_updates_of(kCscUpdates)); }

int32_t Update_adc_offset_SkvLN(O* o) {
  int32_t g1 = -1, g2 = -1;
  const Camera_private_block* p = private_block(o);
  // The lookup needs both of the first two DAC groups. If either is absent or the lookup fails,
  // both indexes go on as -1, so a half-finished lookup cannot leave a mixed pair.
  if (p->dac_groups[0] != nullptr && p->dac_groups[1] != nullptr &&
      Get_gain_offset_index_SkvLN(o, &g1, &g2, nullptr) == 0)
    g1 = g2 = -1;
  int32_t failure = 0;
  const int32_t result = Load_gain_offset_block_Skv(o, g1, g2, &failure);
  // Kept for Log_adc_offset, which reports it in the step log.
  if (SkvLN_ext_record* x = SkvLN_ext(o)) x->adc_offset_failure = failure;
  return result;
}

int32_t Update_shutter_dac_SkvLN(O* o) {
  const uint16_t* w = Dac_group_entries(o, 4, 0, 8);
  // A group shorter than eight words is refused before anything is written.
  if (w == nullptr) return 0;
  int32_t result = 1;
  // All eight words go to the same register in order. The first failure ends the loop, and the
  // words sent before it remain written.
  for (int32_t i = 0; i < 8 && result != 0; ++i) result = Write_camera_register(kSkvRegShutterDac, w[i], Head_port(o));
  return result;
}

int32_t Update_heater_ctrl_SkvLN(O* o) {
  const SkvLN_ext_record* x = SkvLN_ext(o);
  if (x == nullptr) return 0;
  // With both heaters on, as the defaults have them, the value is 3.
  const uint32_t v = (x->heater_a != 0 ? 1u : 0u) + 2u * (x->heater_b != 0 ? 1u : 0u);
  return Write_camera_register(kSkvRegHeater, v, Head_port(o));
}

// Turns the exposure time into clock counts, one per register pair, and finishes with the mode
// register. Returns 1 only if all eleven writes succeed; the first failure skips the rest.
int32_t Write_integration_regs_SkvLN(O* o) {
  const SkvLN_ext_record* x = SkvLN_ext(o);
  if (x == nullptr) return 0;
  Physical_port* port = Head_port(o);
  const double f = Get_adc_rate_khz(o->controller_speed) * 1000.0;
  const double t = Convert_time_unit(o->exposuretime_setting, o->expoTUnit, 3);  // seconds
  // Room for two writes for each of the five pairs plus the mode write. A further pair in kPairs
  // needs this size and the loop bound below raised with it.
  Integration_write log[2 * 5 + 1];
  int32_t n = 0;
  auto write = [&](uint32_t reg, uint32_t value) {
    // Every write after the first waits the write delay (the platform's sleep).
    if (n > 0 && x->write_delay_ms > 0) os::sleep_ms(static_cast<uint32_t>(x->write_delay_ms));
    const bool ok = Write_camera_register(reg, value, port) != 0;
    log[n++] = {reg, value, ok};
    return ok;
  };
  bool ok = true;
  // The count is time times rate plus the pair's offset, with 0.5 added because the cast
  // truncates. At 250 kHz and 1 second the first pair gets 250000 + 190 = 250190, or 0x3D14E.
  for (int32_t i = 0; i < 5 && ok; ++i) {
    // T x f reaches about 1.7e10 clocks: the count is formed in 64 bits.
    const int64_t v = static_cast<int64_t>(t * f + static_cast<double>(kPairs[i].offset) + 0.5);
    uint32_t first, second;
    // The first pair takes the low word first, the other four the high part first. 0x3D14E is
    // therefore written as 0xD14E, then 0x0003.
    if (i == 0) {
      first = static_cast<uint32_t>(v & 0xFFFF);
      second = static_cast<uint32_t>((v & 0xFF0000) >> 16);
    } else {
      // In these pairs bits 16 to 23 of the count sit in the upper byte of the first register. The
      // second pair's 250160, or 0x3D130, becomes 0x0300, then 0xD130.
      first = static_cast<uint32_t>((v & 0xFF0000) >> 8);
      second = static_cast<uint32_t>(v & 0xFFFF);
    }
    ok = write(kPairs[i].first, first) && write(kPairs[i].second, second);
  }
  // The mode is written last, after all the counts are in place: 3 while the object is running, 12
  // otherwise.
  if (ok) ok = write(kSkvRegIntegrationMode, (o->status & kObjStatusRunning) != 0 ? 3u : 12u);
  // Written after a failed sequence too, so that the log shows where it stopped.
  if (x->integration_log != 0) Write_integration_log(t, f, log, n);
  return ok ? 1 : 0;
}

int32_t Write_ndr_exposure_SkvLN(O* o) {
  const SkvLN_ext_record* x = SkvLN_ext(o);
  if (x == nullptr) return 0;
  int32_t mantissa = 0, shift = 0;
  // The encoder splits the time into a mantissa, a shift and a base flag. The base register is
  // written twice, first with 0x80 alone and, once the mantissa is in, with the real base and
  // shift combined.
  const int32_t base = Encode_exposure_time(x->ndr_exposure_time, &mantissa, &shift);
  Physical_port* port = Head_port(o);
  // Every write must succeed, not only the last.
  return Write_camera_register(kSkvRegNdrBase, 0x80, port) != 0 &&
                 Write_camera_register(kSkvRegNdrMantissa, static_cast<uint32_t>(mantissa), port) != 0 &&
                 Write_camera_register(kSkvRegNdrBase, static_cast<uint32_t>(base | shift), port) != 0
             ? 1
             : 0;
}

// Reads back what Write_ndr_exposure_SkvLN wrote, in whole seconds with the fraction cut off. A
// mantissa of 1000 with a base register of 3 gives 8000 counts of 0.001, or 8 seconds. A failed
// read returns 0, the same as a time below one second.
int32_t Read_ndr_exposure_SkvLN(O* o) {
  Physical_port* port = Head_port(o);
  const int32_t m = Read_camera_register(kSkvRegNdrMantissa, 0, port);
  const int32_t b = Read_camera_register(kSkvRegNdrBase, 0, port);
  if (m < 0 || b < 0) return 0;
  // A shift of up to 31 is applied in 64 bits.
  const int64_t counts = static_cast<int64_t>(m & 0x3FF) << (b & 0x1F);
  const double seconds = static_cast<double>(counts) * ((b & 0x80) != 0 ? 1e-7 : 0.001);
  // The largest mantissa and shift, 1023 and 31, come to about 2.2e9 seconds in the 0.001 base,
  // beyond int32_t, so the result is capped before the cast.
  return seconds >= 2147483647.0 ? 2147483647 : static_cast<int32_t>(seconds);
}

int32_t Write_aux_port_SkvLN(O* o, int32_t value) {
  SkvLN_ext_record* x = SkvLN_ext(o);
  if (x == nullptr) return 0;
  // Bits outside the mask are dropped, and the register takes the mask in its upper byte with the
  // value below it. With mask 15, a value of 0xF3 is stored as 0x03 and written as 0x0F03.
  x->aux_value = value & x->aux_mask;
  return Write_camera_register(kSkvRegAux, static_cast<uint32_t>((x->aux_mask << 8) | x->aux_value), Head_port(o));
}

int32_t Read_aux_port_SkvLN(O* o) { return Read_camera_register(kSkvRegAux, 0xFFFF, Head_port(o)); }

// ---- Diagnostic code 421 ------------------------------------------------------------------------

int32_t Set_diag_option_SkvLN(O* o, int32_t code, int32_t value) {
  // Returns 1 even when the request is ignored, so the result does not tell a caller whether
  // anything was changed.
  if (!Diag_ready(o) || code < 181 || code > 185) return 1;
  if (code == 181) {
    // Cell 181 chooses the setting that cell 182 edits. Choosing one loads its present value into
    // 182, so the old setting's number is not left standing there.
    Cell(o, 181) = value;
    if (value >= 1 && value <= 5) Cell(o, 182) = Setting(o, value);
    return 1;
  }
  Cell(o, code) = value;
  // The value goes to the setting last chosen through 181, so 181 must be set first. The cell
  // keeps the number as entered even if Apply_setting refuses it; reading 182 back shows the
  // setting actually in force.
  if (code == 182) Apply_setting(o, Cell(o, 181), value);
  return 1;
}

int32_t Get_diag_option_SkvLN(O* o, int32_t code, int32_t* value) {
  // On these early returns the caller's value is left untouched, though the result is still 1.
  if (!Diag_ready(o) || code < 181 || code > 185 || value == nullptr) return 1;
  const int32_t selector = Cell(o, 181);
  switch (code) {
    case 182: *value = Setting(o, selector); break;
    case 183:
      // Where 182 shows the stored setting, 183 shows what the camera holds: the NDR time in
      // seconds for selector 1 and the raw heater register for selector 2.
      if (selector == 1) *value = Read_ndr_exposure_SkvLN(o);
      else if (selector == 2) *value = Read_camera_register(kSkvRegHeater, 0, Head_port(o));
      else *value = Cell(o, 183);
      break;
    default: *value = Cell(o, code); break;
  }
  return 1;
}

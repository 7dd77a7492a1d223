// The Dasku camera heads: product rows, records, defaults, methods, NVRAM
// tables, opening, the programming order with its CSC updates, the camera
// control word, the vertical prescaler and the type-35 settle wait.
#include <cstring>

#include "core/lifecycle.h"
#include "core/memory.h"
#include "core/registers.h"
#include "dasku/dasku.h"
#include "diag/diag_heads.h"
#include "heads/intrapixel_db.h"
#include "heads/nvram_access.h"
#include "heads/nvram_store.h"
#include "platform/os.h"

namespace {

using O = Controller_object;

// Register bits of the rate words 0x606 (EM port) and 0x608 (normal port).
constexpr Rate_register_bit kEmRates28[] = {{15, 21}, {14, 20}, {13, 19}, {12, 13}, {11, 12}, {10, 11}, {9, 10},
                                            {8, 8},   {7, 6},   {6, 27},  {5, 26},  {4, 25},  {3, 23}};
// Repeats the first nine pairs of the EM list and leaves out its last four, so rates 27, 26, 25
// and 23 exist on the EM port only.
constexpr Rate_register_bit kNormalRates28[] = {{15, 21}, {14, 20}, {13, 19}, {12, 13}, {11, 12},
                                                {10, 11}, {9, 10},  {8, 8},   {7, 6}};
// The type-35 head has its own bit assignment: bit 14 stands for rate 22 here but for rate 20 in
// the type-28 lists, so a register word can only be read with the row of its own product.
constexpr Rate_register_bit kEmRates35[] = {{15, 33}, {14, 22}, {13, 30}, {12, 21}, {11, 29}, {10, 19}, {9, 25}, {8, 27},
                                            {7, 13},  {6, 26},  {5, 12},  {4, 11},  {3, 10},  {2, 8},   {1, 6}};
// Differs from the type-35 EM list only by the missing pair {15, 33}.
constexpr Rate_register_bit kNormalRates35[] = {{14, 22}, {13, 30}, {12, 21}, {11, 29}, {10, 19}, {9, 25}, {8, 27},
                                                {7, 13},  {6, 26},  {5, 12},  {4, 11},  {3, 10},  {2, 8},   {1, 6}};

// Dasku_product_of searches these rows by type, and code elsewhere branches on the row's hs flag
// rather than on the type number. A new head therefore needs a row here before it can be created
// or opened.
const Dasku_product kProducts[] = {
    {kDaskuType, kDaskuHeadCode, "Dasku", 0x0F, Rate_map_of(kEmRates28), Rate_map_of(kNormalRates28), 0x3000, 0x1480,
     false, Dasku_dac_layout::Three_groups, 151},
    {kDaskuHsType, kDaskuHsHeadCode, "Dasku_HS", 0x1F, Rate_map_of(kEmRates35), Rate_map_of(kNormalRates35), 0x1480,
     0x12, true, Dasku_dac_layout::Horizontal_vertical, 135},
};

// Sent in this order to DAC 1 by Read_config_file_Dasku, for the non-HS product only; the first
// failed write ends the sequence.
constexpr uint16_t kStartupWords[8] = {0x120F, 0x2D00, 0x3E84, 0x4330, 0x52BD, 0x6D80, 0x7E80, 0x82BD};
constexpr int32_t kOptionItem = 0x808E;
// Default for settle_ms, the least time in milliseconds between the end of programming and a start
// that has a settle pending.
constexpr int32_t kSettleMs = 1000;

// Both conditions must hold. Set_defaults_Dasku sets pbc_mode to 2, so from then on private byte
// 245 decides until the mode is set to 0.
bool Pbc_on(const O* o) { return private_block(o)->pbc_mode != 0 && get_private_byte(o, 245) == 1; }

// ---- Programming steps ------------------------------------------------------------------
// A step of the family's order: its mask, bits, update name, writer, the
// value and bit logged on failure, and how it stands to the running result.
enum class Step_rule : uint8_t {
  // A step skipped under this rule keeps its mask bit, so the next programming call tries it
  // again.
  While_ok,      // runs only while every earlier step succeeded; its result is the running result
  Always,        // runs after a failure too; a failure makes the result 0
  // On failure the mask bit also stays set, so the step is repeated at the next programming
  // although the caller was told nothing.
  Quiet,         // runs only while ok; its result leaves the running result alone, nothing logged
};
// One row of the programming order. Program_controller_Dasku tests bits in the mask named by the
// row, calls apply, and clears the bits only when apply answers nonzero.
struct Dasku_step {
  Update_mask mask;
  // With several bits joined, one set bit is enough to run the step, and success clears them all.
  // Zero means no test: the step runs at each programming call, its result is ignored and it is
  // never logged, which is why its name may be null.
  uint32_t bits;
  const char* name;
  int32_t (*apply)(O*);
  int32_t (*logged_value)(O*);
  // Zero logs the bits field itself. The timing mode row needs a value here because its bits field
  // joins two flags and the log is given just one.
  uint32_t logged_bit;
  Step_rule rule;
};

int32_t Log_rate(O* o) { return o->controller_speed; }
int32_t Log_cleans(O* o) { return o->cleanscans; }
int32_t Log_frames(O* o) { return o->frame_count166; }
// Used by steps that have no single value worth logging.
int32_t Log_none(O*) { return -1; }
int32_t Step_adc_speed_Dasku(O* o) { return Write_adc_rate_divider(o->controller_speed, 0, Pbc_on(o) ? 1 : 0, Head_port(o)); }
// A controller without a product row takes the non-HS path, because p is tested before its hs
// flag.
int32_t Step_adc_offset_Dasku(O* o) {
  const Dasku_product* p = Dasku_product_of(o);
  return p != nullptr && p->hs ? Update_adc_offset_DaskuHS(o) : Update_adc_offset_Dasku(o);
}
// Goes through the method slot, so a replaced temperature method is honoured here too.
int32_t Step_temperature_Dasku(O* o) { return call_slot<int32_t>(o, kSet_temperature, private_block(o)->temp_setpoint); }
// Drops the answer of the CSC run; failed CSC writes do not make the programming call fail.
int32_t Step_csc_Dasku(O* o) {
  Update_csc_Dasku(o);
  return 1;
}

// Row order is execution order. Suppose UPDATE_ADC_SPEED fails: the rows from UPDATE_INTRAPIX to
// UPDATE_ADC_OFFSET are skipped, the CSC step still runs, the temperature is skipped, the fan is
// still updated if marked, and the BNC output is skipped. The skipped rows keep their bits for the
// next call.
const Dasku_step kSteps[] = {
    {Update_mask::Hardware, kHwAdcSpeed, "UPDATE_ADC_SPEED", Step_adc_speed_Dasku, Log_rate, 0, Step_rule::While_ok},
    {Update_mask::Hardware, kHwIntrapixel, "UPDATE_INTRAPIX", Step_intrapixel, Log_none, 0, Step_rule::While_ok},
    {Update_mask::Hardware, kHwShutterComp, "UPDATE_SHTR_COMP_TIME", Step_shutter_comp, Log_none, 0, Step_rule::While_ok},
    {Update_mask::Readout, kRoRoi, "UPDATE_ROI", Step_roi, Log_none, 4, Step_rule::While_ok},
    {Update_mask::Hardware, kHwPreCleanPattern, "UPDATE_PRE_CLN_PTTN", Step_pre_clean, Log_none, 0, Step_rule::While_ok},
    {Update_mask::Hardware, kHwCleanPattern, "UPDATE_CLN_PTTN", Step_clean, Log_none, 0, Step_rule::While_ok},
    {Update_mask::Hardware, kHwContCleanPattern, "UPDATE_CONT_CLN_PTTN", Step_cont_clean, Log_none, 0, Step_rule::While_ok},
    {Update_mask::Hardware, kHwExpoCleanPattern, "UPDATE_EXPO_CLN_PTTN", Step_expo_clean, Log_none, 0, Step_rule::While_ok},
    {Update_mask::Readout, kRoExposure, "UPDATE_EXPOSURE", Step_exposure, Log_none, 0, Step_rule::While_ok},
    {Update_mask::Readout, kRoCleans, "UPDATE_CLEANS", Step_cleans, Log_cleans, 0, Step_rule::While_ok},
    {Update_mask::Readout, kRoTimingMode | kRoTimingModeB, "UPDATE_TIMING_MODE", Update_timing_mode_Dasku, Log_none,
     kRoTimingMode, Step_rule::While_ok},
    {Update_mask::Readout, kRoFrameCount, "UPDATE_FRAME_COUNT", Step_frame_count, Log_frames, 0, Step_rule::While_ok},
    {Update_mask::Hardware, kHwAdcOffset, "UPDATE_ADC_OFFSET", Step_adc_offset_Dasku, Log_none, 0, Step_rule::While_ok},
    // The CSC update always runs; its answer is not the frame's.
    {Update_mask::Hardware, 0, nullptr, Step_csc_Dasku, Log_none, 0, Step_rule::Always},
    {Update_mask::Hardware, kHwTemperature, "UPDATE_TEMPERATURE", Step_temperature_Dasku, Log_none, 0, Step_rule::Quiet},
    {Update_mask::Hardware, kHwFanControl, "UPDATE_FAN_CTRL", Step_fan, Log_none, 0, Step_rule::Always},
    {Update_mask::Hardware, kHwBncLogicOut, "UPDATE_BNC_LOGIC_OUT", Step_bnc_logic_out, Log_none, 0, Step_rule::While_ok},
};

// ---- CSC updates -------------------------------------------------------------------------
int32_t Write_camctrl_any(O* o) {
  const Dasku_product* p = Dasku_product_of(o);
  return p != nullptr && p->hs ? Update_camctrl_DaskuHS(o) : Update_camctrl_Dasku(o);
}
int32_t Write_dac_any(O* o) {
  const Dasku_product* p = Dasku_product_of(o);
  return p != nullptr && p->hs ? Update_dac_DaskuHS(o) : Update_dac_Dasku(o);
}
// Each row ties a bit of the CSC record's mask to its writer. The first and third go through a
// dispatcher because the two products compose those words differently. The VDAC bit is marked by
// parameter changes only on an HS head.
const Csc_update kCscUpdates[] = {
    {kDaskuCamCtrl, "UPDATE_CAMCTRL_VRKSL_CCD", Write_camctrl_any},
    {kDaskuEmgain, "UPDATE_EMGAIN_VRKSL_CCD", Update_emgain_Dasku},
    {kDaskuDac, "UPDATE_DAC_VRKSL_CCD", Write_dac_any},
    {kDaskuVdac, "UPDATE_VDAC_DSKHS_CCD", Update_vdac_DaskuHS},
    {kDaskuVprscl, "UPDATE_VPRSCL_VRKSL_CCD", Update_vprscl_Dasku},
};

// The camera control word of either product from its rules.
int32_t Camctrl_word(O* o, bool hs) {
  // The record is used without a null test, so callers must check Dasku_csc first, as both
  // Update_camctrl functions do.
  const Dasku_csc_record* c = Dasku_csc(o);
  // Gain 3 gives binary 11, gain 2 gives 01 and other gains give 00; the pattern 10 is never
  // produced.
  int32_t w = c->gain == 3 ? 3 : c->gain == 2 ? 1 : 0;
  // Bit 0x4 is set on the normal port, and on the EM port when the computed gain DAC is 0. The
  // word thus depends on the EM gain, so a gain change must mark the control word as well as the
  // gain. Example: non-HS, EM port, gain 3 and a nonzero DAC give 0x3 | 0x8 = 0xB before the rate
  // bits.
  if (c->port == kDaskuEmPort) {
    w |= hs ? 0x108 : 0x8;
    if (Compute_emgain_dac_Dasku(o) == 0) w |= 0x4;
  } else {
    w |= 0x4;
  }
  const int32_t rate = o->controller_speed;
  // On the non-HS head bit 0x10 marks a rate other than the fastest one in the object's speed
  // mask, so the word can change when either the rate or that mask changes.
  if (!hs) {
    if (rate != Fastest_adc_rate(static_cast<uint32_t>(o->speed_mask))) w |= 0x10;
    if (private_block(o)->scan_paging == 1) w |= 0x20;
    if (o->sensorMode == 2) w |= 0x80;
  } else {
    // The rate sets overlap on purpose of the bits: rates 6 and 13 get 0x10, 0x40 and 0x80, rate
    // 19 gets only 0x10 and 0x40, and rate 11 gets only 0x80. Bit 0x20 is separate and needs a
    // rate strictly above 20000 kHz.
    if (rate == 6 || rate == 13 || rate == 19) w |= 0x10 | 0x40;
    if (Get_adc_rate_khz(rate) > 20000) w |= 0x20;
    if (rate == 6 || rate == 11 || rate == 13) w |= 0x80;
  }
  return w;
}

// The rate masks of the two ports by amplifier code (6 LN: the normal port,
// 7 EM), for the system configuration report.
uint32_t Get_port_rate_mask_Dasku(O* o, int32_t amplifier) {
  const Dasku_csc_record* c = Dasku_csc(o);
  // Without a record there are no rates to report, the same answer as for an amplifier code other
  // than 6 or 7.
  if (c == nullptr) return 0;
  return amplifier == 7 ? c->rates_em : amplifier == 6 ? c->rates_normal : 0;
}

}  // namespace

// ---- Products and records ------------------------------------------------------------------

const Dasku_product* Dasku_product_of(int32_t type) {
  for (const Dasku_product& p : kProducts)
    if (p.type == type) return &p;
  // Null marks a type outside this family; users of the row test for it before reading a field.
  return nullptr;
}
const Dasku_product* Dasku_product_of(const O* o) { return Dasku_product_of(o->controller_type); }

// Null when the allocation failed or after Free_csc_record_Dasku, so callers that can run in those
// states must test it.
Dasku_csc_record* Dasku_csc(O* o) { return static_cast<Dasku_csc_record*>(private_block(o)->csc_record); }
Dasku_ext_record* Dasku_ext(O* o) { return static_cast<Dasku_ext_record*>(private_block(o)->ext_record); }

// Builds the row that plugs this family into the shared head code. A type without a product row
// still gets a filled row, with head code and default chip 0 and the non-HS functions.
Head_family_row Dasku_family_row(int32_t type) {
  const Dasku_product* d = Dasku_product_of(type);
  Head_family_row r{};
  r.type = type;
  r.family_word = "Dasku";
  r.head_code = d != nullptr ? d->head_code : 0;
  r.has_mark_all = true;
  r.hw_mark_all = 0x85F3D;
  r.readout_mark_all = 0x3F;
  r.default_chip = d != nullptr ? d->default_sensor : 0;
  r.ext_record_bytes = kDaskuExtRecordBytes;
  r.ext_mark_all = 3;
  // Left empty: the order is held in kSteps and run by Program_controller_Dasku, which
  // Install_methods_Dasku puts in the programming slot.
  r.program = {};
  r.stop_after_failure = true;
  r.params = Dasku_parameter_table();
  r.set_defaults = Set_defaults_Dasku;
  r.install_methods = Install_methods_Dasku;
  r.create_csc_record = Create_csc_record_Dasku;
  r.check_controller = Check_controller_Dasku;
  r.read_adc_rates_register = Read_adc_rates_register_Dasku;
  r.get_adc_index = Get_adc_index_Dasku;
  r.get_port_rate_mask = Get_port_rate_mask_Dasku;
  r.mark_all_updates = Mark_all_updates_Dasku;
  r.config_file = "dasku_config.txt";
  const bool hs = d != nullptr && d->hs;
  r.program_intrapixel = hs ? Program_intrapixel_DaskuHS : Program_intrapixel_Dasku;
  r.build_intrapixel_times = hs ? Build_intrapixel_times_DaskuHS : Build_intrapixel_times_Dasku;
  r.get_intrapixel_time = Get_intrapixel_time_Dasku;
  r.build_readout_scan = Build_readout_scan_Dasku;
  r.build_clean_scan = hs ? Build_clean_scan_DaskuHS : Build_clean_scan_Dasku;
  r.use_scan_loops = Use_scan_loops_Dasku;
  r.print_scan_word = Print_scan_word_Dasku;
  return r;
}

// Foreign types are turned away before the family code allocates or installs anything for them.
Controller_object* Create_controller_Dasku(int32_t type) {
  if (Dasku_product_of(type) == nullptr) return nullptr;
  return Create_controller_Family(type);
}

// Writes the start values into the object, its private block and, when present, the extension
// record. The speed, 19, is a rate that both products list for both ports.
void Set_defaults_Dasku(O* o) {
  Camera_private_block* p = private_block(o);
  o->ad_converter = 8;
  set_word(o, kWSpeedWordA, 19);
  set_word(o, kWSpeedWordB, 11);
  o->controller_speed = 19;
  o->param61 = 1;
  // Takes the row count as it stands now, so sensor_rows has to be set before the defaults are
  // applied.
  o->param60 = o->sensor_rows;
  o->shutter_compensation = 0.0;
  o->timing_mode = 3;
  set_byte(o, kBVClockCurrent, 1);
  p->trigger_flag_b = 1;
  p->shutter_comp_520 = 0;
  p->shutter_comp_194 = 0;
  p->pbc_mode = 2;
  p->spare_63 = 0;
  p->pbc_counts[0] = 14;
  p->pbc_counts[1] = 2;
  p->pbc_counts[2] = 4;
  p->readout_constants[0] = 30;
  p->readout_constants[1] = 30;
  p->readout_constants[2] = 190;
  p->family_readout[0] = 1;
  p->family_readout[1] = 0;
  // Replaces only the low 16 bits and keeps the upper half: 0x00050009 becomes 0x00050002.
  p->family_readout_value = (p->family_readout_value & ~0xFFFF) | 2;
  p->bnc_selection = 8;
  p->bnc_invert = 0;
  set_private_word(o, 320, 0);
  // The extension record can be missing; the other defaults above must hold without it, and only
  // the values stored in it and the gain table are skipped.
  if (Dasku_ext_record* x = Dasku_ext(o)) {
    x->wide_intrapixel = 0;
    x->emccd_switch1 = 1;
    x->emccd_switch2 = 0;
    x->ft_tail = 0;
    x->settle_ms = kSettleMs;
    x->emccd_value1 = 8;
    // Until the camera's table is read the built-in curve stands (1..1000).
    Install_default_emgain_table_Dasku(o);
  }
}

void Install_methods_Dasku(O* o) {
  set_slot(o, kProgram_controller, &Program_controller_Dasku);
  set_slot(o, kSet_interface_type, &Set_interface_type_Dasku);
  set_slot(o, kRead_nvram_info, &Read_nvram_info_Dasku);
  set_slot(o, kSet_sensor_type, &Set_sensor_type_Dasku);
  set_slot(o, kSet_ContSetup_sensorMode, &Set_ContSetup_sensorMode_Dasku);
  const Dasku_product* d = Dasku_product_of(o);
  // Only the HS head replaces the start methods, matching Program_controller_Dasku, which stamps
  // program_tick only for that head. Both slots get the same function, so neither way of starting
  // bypasses the settle wait.
  if (d != nullptr && d->hs) {
    set_slot(o, kStart_controller, &Start_controller_Dasku);
    set_slot(o, kStart_run, &Start_controller_Dasku);
  }
  Camera_private_block* p = private_block(o);
  p->load_nvram_tables = &Load_nvram_tables_Dasku;
  p->free_ext_record = &Free_ext_record_Dasku;
}

// Creates the CSC record and installs the hooks that work on it. When the allocation fails the
// hooks are installed all the same and 0 is returned, so hooks such as Add_csc_updates_Dasku test
// for a null record themselves.
int32_t Create_csc_record_Dasku(O* o) {
  Camera_private_block* p = private_block(o);
  const Dasku_product* d = Dasku_product_of(o);
  auto* c = static_cast<Dasku_csc_record*>(Alloc_memory(sizeof(Dasku_csc_record)));
  if (c != nullptr) {
    std::memset(c, 0, sizeof *c);
    // A new record starts with every CSC update of its product marked, so the first programming
    // call sends them all.
    c->mask = d != nullptr ? d->csc_all : 0x0F;
    c->gain = 3;
    c->port = kDaskuEmPort;
    c->em_gain = 1;
    c->vclock[0] = c->vclock[2] = 2;
    c->vclock[1] = c->vclock[3] = 1;
    c->has_binned_vshift = d != nullptr && d->hs ? Has_binned_vshift_DaskuHS : Has_binned_vshift_Dasku;
  }
  // Stored before the calls below that receive only o, because Dasku_csc finds the record through
  // this field.
  p->csc_record = c;
  Set_default_dac_words_Dasku(o);
  p->free_csc_record = &Free_csc_record_Dasku;
  p->mark_all_csc_updates = &Mark_all_csc_updates_Dasku;
  p->add_csc_updates = &Add_csc_updates_Dasku;
  p->build_adc_speed_list = d != nullptr && !d->hs ? &Build_adc_speed_list_Dasku : &Build_adc_speed_list_DaskuHS;
  p->mark_csc_updates_by_param = &Mark_csc_updates_by_param_Dasku;
  p->update_csc = &Update_csc_Dasku;
  p->is_avail = &IsAvail_Dasku;
  p->get_enum_parm = &GetEnumParm_Dasku;
  p->set_dparm = &SetDParm_Dasku;
  p->set_lparm = &SetLParm_Dasku;
  p->get_dparm = &GetDParm_Dasku;
  p->get_lparm = &GetLParm_Dasku;
  p->get_transfer_rows = &Get_transfer_rows_Dasku;
  set_slot(o, kSet_controller_speed, &Set_controller_speed_Dasku);
  set_slot(o, kSet_controller_ad_converter, &Set_controller_ad_converter_Dasku);
  if (c != nullptr) Install_options_Initial_Dasku(o);
  p->gain_offset_index = 7;
  p->analog_gains = 3;
  set_private_byte(o, 1220, 1);
  // The fourth vertical clock entry, 1 at this point, becomes both default and current setting;
  // Update_vprscl_Dasku later picks the prescaler from the current one.
  if (c != nullptr) set_byte(o, kBVClockDefault, c->vclock[3]);
  if (c != nullptr) set_byte(o, kBVClockCurrent, c->vclock[3]);
  if (d != nullptr && d->hs) {
    p->family_option = 1;
    // Marks the timing mode so that the next programming call writes the trigger control word.
    o->Readout_update_mask |= kRoTimingMode;
  }
  return c != nullptr ? 1 : 0;
}

int32_t Mark_all_updates_Dasku(O* o) {
  Mark_all_updates_Family(o);
  return 1;
}

// The gain table is released first, while the extension record can still be reached through the
// private block. Clearing the pointer afterwards keeps a second call from freeing the record
// twice.
void Free_ext_record_Dasku(O* o) {
  Camera_private_block* p = private_block(o);
  Free_emgain_table_Dasku(o);
  if (p->ext_record != nullptr) Free_memory(p->ext_record);
  p->ext_record = nullptr;
}

void Free_csc_record_Dasku(O* o) {
  Camera_private_block* p = private_block(o);
  if (p->csc_record != nullptr) Free_memory(p->csc_record);
  p->csc_record = nullptr;
}

int32_t Mark_all_csc_updates_Dasku(O* o) {
  Dasku_csc_record* c = Dasku_csc(o);
  const Dasku_product* d = Dasku_product_of(o);
  if (c == nullptr || d == nullptr) return 0;
  // Replaces the mask with the product's full set, whereas Add_csc_updates_Dasku adds to what is
  // already pending.
  c->mask = d->csc_all;
  return 1;
}

int32_t Add_csc_updates_Dasku(O* o, uint32_t bits) {
  Dasku_csc_record* c = Dasku_csc(o);
  if (c == nullptr) return 0;
  c->mask |= bits;
  return 1;
}

// Translates a changed parameter into the CSC words that depend on it. Code 85 marks the control
// word, the DACs and the prescaler; code 94 marks the DACs and the prescaler, plus the VDAC on an
// HS head; codes 318 and 319 mark the gain and also the control word, whose bit 0x4 follows the
// gain DAC.
int32_t Mark_csc_updates_by_param_Dasku(O* o, int32_t code) {
  const Dasku_product* d = Dasku_product_of(o);
  uint32_t bits = 0;
  if (code == 85 || code == 95) bits |= kDaskuCamCtrl;
  if (code == 318 || code == 319) bits |= kDaskuCamCtrl | kDaskuEmgain;
  if (code == 85 || code == 94 || code == 95 || code == 220) bits |= kDaskuDac | kDaskuVprscl;
  if (d != nullptr && d->hs && (code == 94 || code == 220)) bits |= kDaskuVdac;
  // A code that touches no CSC word counts as success, even when there is no record.
  return bits != 0 ? Add_csc_updates_Dasku(o, bits) : 1;
}

int32_t Get_transfer_rows_Dasku(O* o) {
  // These two sensors do not use sensor_rows here: with param59 = 2 and private word 334 = 10 the
  // result is 2 + 10 + 510 = 522.
  if (o->sensor_type == 144 || o->sensor_type == 158) return o->param59 + get_private_word(o, 334) + 510;
  return o->sensor_rows + o->param59;
}

// ---- NVRAM --------------------------------------------------------------------------------

int32_t Write_nvram_table_Dasku(O* o, int32_t table, int32_t offset, const void* data, int32_t n) {
  return Write_nvram_table_by_type(o, table, offset, data, n);
}
int32_t Read_nvram_table_Dasku(O* o, int32_t table, int32_t offset, void* data, int32_t n) {
  return Read_nvram_table_by_type(o, table, offset, data, n);
}
int32_t Erase_nvram_table_Dasku(O* o, int32_t table) { return Erase_nvram_table_by_type(o, table); }

int32_t Read_nvram_info_Dasku(O* o) { return Read_nvram_info_Common(o); }

// Reads the NVRAM information, then the tables with all load flags set. The answer is 1 whatever
// the two reads return.
int32_t Load_constants_and_tables_Dasku(O* o) {
  Read_nvram_info_Common(o);
  Load_nvram_tables_Dasku(o, 0xFFFFFFFFu);
  return 1;
}

// The answer is that of the last load carried out: with both flags set the EM gain load decides,
// and with neither set nothing is read and 1 is returned.
int32_t Load_nvram_tables_Dasku(O* o, uint32_t flags) {
  int32_t result = 1;
  if (flags & 2) result = Load_nvram_tables_Common(o, 2);
  if (flags & kDaskuLoadEmgain) result = Load_emgain_table_Dasku(o);
  return result;
}

namespace {
// A number item of the legacy page; false when the page or the item is missing.
bool Read_legacy_number(O* o, int32_t item, int32_t* value) {
  if (Head_port(o) == nullptr) return false;
  uint8_t page[kNvramPageBytes] = {};
  int32_t error = 0;
  if (Read_head_nvram_page(o, kNvramTableStatus, page, &error) == 0) return false;
  int16_t status = 0;
  // Only the low 16 bits of the lookup's answer tell whether the item was found; the number itself
  // arrives through value.
  return (Nvram_get_number(item, value, 0, page, &status) & 0xFFFF) != 0;
}
}  // namespace

int32_t Read_option_item_Dasku(O* o) {
  int32_t value = 0;
  if (!Read_legacy_number(o, kOptionItem, &value)) return 0;
  // Bit 0x20 is accepted only for a chip whose flag code is 2. With another chip an item value of
  // 0x21 adds just 0x01. The result is ORed in, so option bits set earlier survive.
  if (Get_chip_flag_code(o, o->sensor_type) != 2) value &= ~0x20;
  private_block(o)->option_mask |= value;
  return 1;
}

int32_t Read_special_build_flag_Dasku(O* o) {
  int32_t value = 0;
  if (!Read_legacy_number(o, 0x4007, &value)) return 0;
  // The flag is raised only for sensor 135 combined with the item value 144. A return of 1 means
  // that the item was read, not that the flag was set.
  if (o->sensor_type == 135 && value == 144) set_private_word(o, 320, 1);
  return 1;
}

// ---- Opening ------------------------------------------------------------------------------

int32_t Set_interface_type_Dasku(O* o, int32_t type, int32_t detail) {
  // Opens the head: checks the interface, identifies the camera, selects the sensor, loads what
  // the camera stores and finally derives the firmware flags. Later stages use the identifiers
  // stored by earlier ones, so the order matters.
  const Dasku_product* d = Dasku_product_of(o);
  Camera_private_block* p = private_block(o);
  if ((type != kInterfaceGige && type != kInterfaceDemo) || d == nullptr) {
    o->status = kObjStatusInvalidValue;
    return 0;
  }
  if (p->interface_record != nullptr)
    static_cast<int32_t*>(p->interface_record)[20] = Gige_board_of_detail(type, detail);
  if (Set_interface_type_Generic(o, type, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p->interface_record))) == 0)
    return 0;
  const bool demo = type == kInterfaceDemo;
  // The demo has no camera to ask, so it composes an identifier from the product's head code and
  // default chip, in the same form as a real one. Its revision 0x100 is 256, below both thresholds
  // in Set_firmware_flags_Dasku.
  if (demo) {
    p->system_id = d->head_code + Get_default_head_chip(o->controller_type);
    p->fpga_id = 0x123;
    p->fpga_revision = 0x100;
  } else {
    p->system_id = Read_head_id_Dasku(Head_port(o));
    p->fpga_id = Read_fpga_id(Head_port(o));
    p->fpga_revision = Read_fpga_revision(Head_port(o));
  }
  // A negative identifier is rejected before its bits are used; after that the head-code part must
  // match the product of this object.
  if (p->system_id < 0 || (p->system_id & kHeadCodeMask) != d->head_code) {
    o->status = kObjStatusInvalidValue;
    return 0;
  }
  const int32_t chip = p->system_id & kHeadChipMask;
  // An unsupported sensor ends the open here on every interface; the
  // firmware flags are still set.
  const bool unsupported = Chipdb_IsChipSupportedBy(o, o->controller_type, chip) == 0;
  // The sensor is set even when the chip is unsupported. On the demo this answer is the final one,
  // while on a supported real camera the configuration file's result replaces it.
  int32_t result = call_slot<int32_t>(o, kSet_sensor_type, chip);
  if (!demo && !unsupported) {
    Read_option_item_Dasku(o);
    Load_constants_and_tables_by_type(o, nullptr);
    Run_diag_options_at_open(o);
    result = Read_config_file_Dasku(o);
    // The NVRAM intrapixel data is tried unless a diagnostic block forbids loading, and the source
    // is switched only when the load succeeds.
    const Diag_block* db = Get_diag_block(o);
    if ((db == nullptr || db->do_not_load == 0) && Load_intrapixel_db_from_nvram(o, nullptr))
      p->intrapixel_source = kIntrapixelFromNvram;
  }
  // Needs fpga_revision from above, and the port for a register read on a real interface.
  Set_firmware_flags_Dasku(o);
  return unsupported ? 0 : result;
}

// A flag of 0 means the camera is not configured, so everything is marked for sending again. The
// flag itself is passed on unchanged.
int32_t Check_controller_Dasku(O* o) {
  const int32_t flag = Read_configured_flag(Head_port(o));
  if (flag == 0) Mark_all_updates_Dasku(o);
  return flag;
}

int32_t Read_config_file_Dasku(O* o) {
  if (get_private_byte(o, kPByteConfAtStart) != 0) {
    // The second file name is tried only when the first attempt returns 22. The outcome goes to a
    // diagnostic cell and does not affect the function's result.
    int32_t r = Load_register_config_file(o, "dasku_config.txt");
    if (r == 22) r = Load_register_config_file(o, "dk2_config.txt");
    o->Diag_argument_cells[4] = r;
  }
  int32_t result = Read_config_file_Common(o);
  const Dasku_product* d = Dasku_product_of(o);
  // The writes form a chain on result: the first failure suppresses the ones after it, while a
  // register that is not writable is passed over and leaves result as it was.
  if (d != nullptr && !d->hs) {
    // The type-28 start-up words, each only where the configuration file
    // left the register free.
    if (result != 0 && Is_register_writable(kDaskuRegCamCtrl) == 1) result = Write_camctrl_Dasku(0xF, Head_port(o));
    if (result != 0 && Is_register_writable(kDaskuRegEmgainDac) == 1) result = Write_emgain_dac_Dasku(0, Head_port(o));
    if (result != 0 && Is_register_writable(kDaskuRegDac1) == 1)
      for (uint16_t w : kStartupWords)
        if ((result = Write_dac_word_Dasku(o, 1, w)) == 0) break;
  }
  return result;
}

void Set_firmware_flags_Dasku(O* o) {
  Camera_private_block* p = private_block(o);
  Dasku_ext_record* x = Dasku_ext(o);
  const Dasku_product* d = Dasku_product_of(o);
  const bool hs = d != nullptr && d->hs;
  // A non-HS head needs revision 768 (0x300) for scan paging and 1024 (0x400) for wide intrapixel;
  // an HS head has both at any revision. Revision 800 on a non-HS head gives paging only.
  p->scan_paging = hs || p->fpga_revision >= 768 ? 1 : 0;
  if (x == nullptr) return;
  x->wide_intrapixel = hs || p->fpga_revision >= 1024 ? 1 : 0;
  // The demo interface reads nothing: parameter 359 is not offered there.
  const int32_t v = o->interface_type == kInterfaceDemo ? 2 : Read_reg616_Dasku(Head_port(o));
  // Only a reading of 0 or 1 makes the parameter available. The demo's 2 and other readings leave
  // it not offered, with its value at 0.
  x->reg616_offered = v >= 0 && v <= 1 ? 1 : 0;
  x->reg616_value = v == 1 ? 1 : 0;
}

int32_t Read_adc_rates_register_Dasku(O* o, int32_t port_kind) {
  return Read_camera_register(port_kind == kDaskuEmPort ? kDaskuRegRatesEm : kDaskuRegRatesNormal, 0xFFFF, Head_port(o));
}

// Waits out the rest of the settle time before the common start. Programming finished at tick 5000
// and a start at 5300 with settle_ms 1000 sleeps 700 ms; at 6000 or later it does not sleep.
int32_t Start_controller_Dasku(O* o) {
  Dasku_ext_record* x = Dasku_ext(o);
  if (x != nullptr && x->settle_pending != 0) {
    const uint32_t elapsed = os::tick_count() - x->program_tick;
    if (elapsed < static_cast<uint32_t>(x->settle_ms)) os::sleep_ms(static_cast<uint32_t>(x->settle_ms) - elapsed);
    // Cleared after the wait, so further starts go straight on until a settle is pending again.
    x->settle_pending = 0;
  }
  return Start_controller_Common(o);
}

// ---- Programming ----------------------------------------------------------------------------

int32_t Program_controller_Dasku(O* o) {
  // Sends the pending changes to the camera in the order of kSteps. An unconfigured camera first
  // gets everything marked. Failures do not end the loop, because some rows must run regardless.
  Camera_private_block* p = private_block(o);
  const int32_t configured = Read_configured_flag(Head_port(o));
  if (configured == 0) Mark_all_updates_Dasku(o);
  // Enter and leave share guard_count and must stay paired, so nothing between them may return
  // early.
  Guard_hardware_update(&p->guard_count, kGuardEnter, Head_port(o));
  bool ok = true;
  for (const Dasku_step& s : kSteps) {
    if (s.bits == 0) {
      s.apply(o);
      continue;
    }
    // A reference, so clearing a bit below changes the object's own mask and not a copy.
    uint32_t& mask = s.mask == Update_mask::Hardware ? o->Hw_update_mask : o->Readout_update_mask;
    if ((mask & s.bits) == 0) continue;
    if (!ok && s.rule != Step_rule::Always) continue;
    if (s.apply(o) != 0) {
      mask &= ~s.bits;
    } else if (s.rule != Step_rule::Quiet) {
      ok = false;
      Log_failed_init_step(o, s.logged_bit != 0 ? s.logged_bit : s.bits, s.logged_value(o), s.name);
    }
  }
  Guard_hardware_update(&p->guard_count, kGuardLeave, Head_port(o));
  const Dasku_product* d = Dasku_product_of(o);
  // Stamped after the last write and also after a failed run, so the settle time of an HS head
  // counts from the latest programming attempt.
  if (d != nullptr && d->hs)
    if (Dasku_ext_record* x = Dasku_ext(o)) x->program_tick = os::tick_count();
  if (!ok) return 0;
  o->status |= static_cast<int32_t>(kObjStatusProgrammed);
  // Run control is written only when the camera was unconfigured on entry and every result that
  // counts was good; after a failure the function has already returned.
  if (configured == 0) Write_run_control(0, 1, Head_port(o));
  return 1;
}

int32_t Update_csc_Dasku(O* o) { return Run_csc_updates(o, Csc_updates_of(kCscUpdates)); }

int32_t Update_timing_mode_Dasku(O* o) {
  int32_t word = Compose_trigger_control_word(o);
  // Adds bits 7 and 1 to the composed trigger word, and only when trigger_flag_a is set together
  // with sensor mode 1 or 2.
  if (private_block(o)->trigger_flag_a != 0 && (o->sensorMode == 1 || o->sensorMode == 2)) word |= 0x82;
  return Write_trigger_control(word, Head_port(o));
}

int32_t Update_camctrl_Dasku(O* o) {
  // Guards Camctrl_word, which reads the record without a test of its own.
  if (Dasku_csc(o) == nullptr) return 0;
  return Write_camctrl_Dasku(Camctrl_word(o, false), Head_port(o));
}

int32_t Update_camctrl_DaskuHS(O* o) {
  if (Dasku_csc(o) == nullptr) return 0;
  return Write_camctrl_Dasku(Camctrl_word(o, true), Head_port(o));
}

int32_t Update_vprscl_Dasku(O* o) {
  // The mask keeps the index within prescalers[1] to prescalers[4]: a clock setting of 1 sends
  // prescalers[2]. Entry 0 is not used here.
  const int32_t v = get_byte(o, kBVClockCurrent) & 3;
  return Write_vprescale_Dasku(private_block(o)->prescalers[1 + v], Head_port(o));
}

// ---- Registers -----------------------------------------------------------------------------

int32_t Write_camctrl_Dasku(int32_t word, Physical_port* port) {
  // Only the low 16 bits of the composed word are sent.
  return Write_camera_register(kDaskuRegCamCtrl, static_cast<uint32_t>(word) & 0xFFFF, port);
}
int32_t Write_vprescale_Dasku(int32_t value, Physical_port* port) {
  return Write_camera_register(kDaskuRegVprescale, static_cast<uint32_t>(value), port);
}
int32_t Write_reg616_Dasku(int32_t value, Physical_port* port) {
  return Write_camera_register(kDaskuReg616, static_cast<uint32_t>(value), port);
}
int32_t Read_reg616_Dasku(Physical_port* port) { return Read_camera_register(kDaskuReg616, 0, port); }
int32_t Read_head_id_Dasku(Physical_port* port) { return Read_system_id(port); }
int32_t Write_run_nibble_Dasku(int32_t value, Physical_port* port) {
  // Bits above the low four are dropped, so 0x1F is written as 0xF.
  return Write_camera_register(14, static_cast<uint32_t>(value) & 0xF, port);
}
int32_t Read_run_nibble_Dasku(Physical_port* port) { return Read_camera_register(14, 0xF, port); }

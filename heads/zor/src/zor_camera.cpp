// The Zor_V camera heads (types 31 and 36): the family's row on the
// Oskavel layer, defaults, opening with the cooler-range flag of 1680, the
// programming steps, the CSC updates (DAC, pixel mode, prescaler, control
// sequence), the ADC offset, pixel mode and gain, the gain/offset position
// and its listing, and diagnostic code 441.
#include <cstring>

#include "core/memory.h"
#include "diag/diag_heads.h"
#include "zor/zor.h"

namespace {

using O = Controller_object;
using namespace param_table;

// Write_dac_words_Skv is handed a null entry when no table is found, and the test without a DAC
// table then sees these eight words written to kZorRegDac in this order.
constexpr uint16_t kDefaultDacs[8] = {0x0EDE, 0x1E00, 0x2FFE, 0x3E00, 0x4FF3, 0x5D45, 0x6280, 0x7000};
// Register 1680: bit 6 10 MHz, bit 5 5 MHz, bit 4 2 MHz.
constexpr Rate_register_bit kRateBits[] = {{6, 19}, {5, 13}, {4, 12}};
constexpr int32_t kDiagZorV = 441;
// Private byte read by Use_scan_loops_Zor_V: any nonzero value there turns the loops off for the
// readout scan too.
constexpr int kPByteNoLoops = 352;
// All three are words for the one command register; kPixmodeBase has further bits ORed into it,
// the two control words are written as they stand.
constexpr uint16_t kPixmodeBase = 0x9100, kFpaFirst = 0x9220, kFpaSecond = 0x9310;

// ZorV_family_row cuts kSteps at this position, so it counts the steps that run ahead of the CSC
// update. Adding, removing or moving a step before the cut means changing this number too.
constexpr int32_t kCscAfter = 13;  // after the ADC offset
constexpr auto kSteps = Skv_steps<4>(
    Step_exposure,
    {{
        {Update_mask::Hardware, kHwAdcOffset, "DAC: UPDATE_ADC_OFFSET", Update_adc_offset_Zor_V, Log_no_value},
        {Update_mask::Hardware, kHwTemperature, "DAC: UPDATE_TEMPERATURE", Step_temperature_setpoint, Log_no_value},
        {Update_mask::Hardware, kHwFanControl, "UPDATE_FAN_CTRL", Step_fan, Log_no_value},
        {Update_mask::Hardware, kHwBncLogicOut, "DAC: UPDATE_BNC_LOGIC_OUT", Step_bnc_logic_out, Log_no_value,
         kHwBncLogicOut},
    }});

// Tells two cases apart. When the gain/offset lookup gives no position, entry stays null and the
// shared writer falls back on the family defaults. When a position exists but its group 3 entry
// cannot be used, the update fails with 0 rather than quietly writing defaults over a table that
// is present.
int32_t Write_dac(O* o) {
  int32_t g3 = 0;
  const uint16_t* entry = nullptr;
  if (Get_gain_offset_index_Zor_V(o, nullptr, nullptr, &g3, nullptr) != 0) {
    // An entry shorter than the eight words, or outside the group: nothing written.
    if (private_block(o)->dac_entry_sizes[2] < 8 || (entry = Dac_group_entries(o, 3, g3, 8)) == nullptr) return 0;
  }
  return Write_dac_words_Skv(o, entry);
}
// Builds one command word from the base, the group 4 table word and the pixel mode bit. Without a
// table the word is 7: pixel mode 3 gives 0x9100 | 7 | 0x10 = 0x9117, and pixel mode 1 gives
// 0x9107. The CSC record must exist before this runs.
int32_t Write_pixmode(O* o) {
  const ZorV_csc_record* c = ZorV_csc(o);
  int32_t g4 = 0;
  uint32_t v = 7;
  if (Get_gain_offset_index_Zor_V(o, nullptr, nullptr, nullptr, &g4) != 0) {
    const uint16_t* w = Dac_group_entries(o, 4, g4, 1);
    // A position that lies outside group 4 fails the update; the fallback 7 is only for a lookup
    // that gave no position at all.
    if (w == nullptr) return 0;
    v = *w;
  }
  // The table word is ORed in without a mask, so each bit set in it reaches the register along
  // with the base.
  return Write_camera_register(kZorRegCommand, kPixmodeBase | v | (c->pixel_mode == 3 ? 0x10u : 0u), Head_port(o));
}
// The second word is sent only after the first was accepted, and the result is 1 only when both
// were.
int32_t Write_fpactrl(O* o) {
  return Write_camera_register(kZorRegCommand, kFpaFirst, Head_port(o)) != 0 &&
                 Write_camera_register(kZorRegCommand, kFpaSecond, Head_port(o)) != 0
             ? 1
             : 0;
}
// Each row ties a mark in the CSC mask to the log name and function that serve it;
// Update_csc_Zor_V hands the table to the common runner. With all marks set, the pixel mode word
// reaches the command register before the two control words, which is the order the tests expect.
const Csc_update kCscUpdates[] = {
    {kZorDac, "UPDATE_DAC_ZOR_V_CCD", Write_dac},
    {kZorPixmode, "UPDATE_PIXMODE_ZOR_V_CCD", Write_pixmode},
    {kZorVprscl, "UPDATE_VPRSCL_ZOR_V_CCD", Update_vprscl_Skv},
    {kZorFpaCtrl, "UPDATE_FPACTRL_ZOR_V_CCD", Write_fpactrl},
};

// ---- Pixel mode and gain -----------------------------------------------------------------
// Pixel mode 1 goes with gain 1, pixel mode 3 with gain 2.
int32_t Set_pixel_mode(O* o, int32_t mode) {
  // Pixel mode 2 is refused although the position lookup has a row for it. Setting the mode
  // already in force succeeds but marks nothing, so no register is written again for it.
  ZorV_csc_record* c = ZorV_csc(o);
  if (c == nullptr || (mode != 1 && mode != 3)) return 0;
  if (c->pixel_mode != mode) {
    c->pixel_mode = mode;
    // Mode and gain change together here, so codes 220 and 512 cannot report a mismatched pair
    // after a set.
    c->gain = mode == 1 ? 1 : 2;
    c->mask |= kZorPixmode;
    // The pixel mode takes part in choosing the table entry in Get_gain_offset_index_Zor_V, so the
    // ADC offset block has to be loaded again as well as the pixel mode word.
    o->Hw_update_mask |= kHwAdcOffset;
  }
  return 1;
}
// Until a CSC record is attached there is no current value to report, so the description is
// refused; the row's get_fn answers 0 in the same state.
bool Describe_220(O* o, int32_t, Parameter_info* i) {
  if (ZorV_csc(o) == nullptr) return false;
  i->current = ZorV_csc(o)->pixel_mode;
  return true;
}
bool Describe_512(O* o, int32_t, Parameter_info* i) {
  if (ZorV_csc(o) == nullptr) return false;
  i->current = ZorV_csc(o)->gain;
  return true;
}
// The number of analog gains is a property of the camera, so default and current are the same
// value, and the setter in the row refuses every change.
bool Describe_269(O* o, int32_t, Parameter_info* i) {
  i->default_value = i->current = private_block(o)->analog_gains;
  return true;
}
constexpr int32_t kItems220[] = {1, 3};

// Codes 220 and 512 are two views of one setting. A gain of 1 is passed on as pixel mode 1 and a
// gain of 2 as pixel mode 3, so both codes end in Set_pixel_mode with its checks and marks. Any
// other gain returns 0 before the record is touched.
const Param_row kRows[] = {
    {.code = 220, .count = 2, .type = kValueTypeEnum, .maximum = 3, .default_value = 3, .access = 2,
     .describe = Describe_220, .items = Of(kItems220),
     .get_fn = [](O* o) { return ZorV_csc(o) != nullptr ? ZorV_csc(o)->pixel_mode : 0; }, .set = Set_kind::Fn,
     .set_fn = Set_pixel_mode},
    {.code = 269, .count = 1, .type = kValueTypeLong, .access = 1, .describe = Describe_269,
     .get_fn = [](O* o) { return static_cast<int32_t>(private_block(o)->analog_gains); }, .set = Set_kind::Fn,
     .set_fn = [](O*, int32_t) { return int32_t{0}; }},
    {.code = 512, .count = 1, .type = kValueTypeLong, .minimum = 1, .maximum = 2, .default_value = 2, .increment = 1,
     .access = 2, .describe = Describe_512,
     .get_fn = [](O* o) { return ZorV_csc(o) != nullptr ? ZorV_csc(o)->gain : 0; }, .set = Set_kind::Fn,
     .set_fn = [](O* o, int32_t g) { return g == 1 || g == 2 ? Set_pixel_mode(o, g == 1 ? 1 : 3) : int32_t{0}; }},
    {.code = 339, .place = Priv(301), .count = 2, .type = kValueTypeEnum, .maximum = 2, .default_value = 1,
     .increment = 1, .access = 2, .get_long = true},
};
constexpr Table kTable = Table_of(kRows);

// ---- Diagnostic code 441 ---------------------------------------------------------------------
int32_t& Cell(O* o, int32_t code) { return o->Diag_argument_cells[code - 181]; }
// The diagnostic handlers are registered for 440 as well as 441, and this test is what makes them
// act for 441 alone. It also makes sure the extension record exists, so callers use ZorV_ext
// without another null check.
bool Diag_ready(O* o) {
  const Diag_block* d = Get_diag_block(o);
  return (o->controller_type == kZorVUlmethType || o->controller_type == kZorVSiType) && d != nullptr &&
         d->code == kDiagZorV && ZorV_ext(o) != nullptr;
}

void Install_options_Zor_V(O* o) {
  // Sensor 155's set-up (S155) answers exactly as the Default one.
  Install_options_Default_Skv(o);
}

}  // namespace

// The csc_*_word numbers must agree with the layout of ZorV_csc_record: the demo test, for one,
// reads the rate at index 11 of the record seen as an array of uint32_t.
const Skv_family kZorVFamily = {
    .family_word = "Zor_V",
    .csc_words = 15,
    .csc_dac_word = 3,
    .csc_rate_word = 11,
    .csc_hook_word = 12,
    .csc_all = kZorCscAll,
    .csc_list_marks = kZorDac | kZorVprscl | kZorPixmode,
    .default_dacs = kDefaultDacs,
    .none_names = {"IsAvail_NONE_Zor_V()", "GetEnumParm_NONE_Zor_V()", "SetLParm_NONE_Zor_V()"},
    .default_names = {"IsAvail_Default_Zor_V()", "GetEnumParm_Default_Zor_V()", "SetLParm_Default_Zor_V()"},
    .rate_register = kZorRegRates,
    .dac_register = kZorRegDac,
    .strobe_register = kZorRegStrobe,
    .vprscl_register = kZorRegVprscl,
    .rates = Rate_map_of(kRateBits),
    .demo_rates = 0,
    .prescalers = 3,
    .prescaler_byte = 180,
    .intrapixel_words = 512,
    .intrapixel_stride = 128,
    .data_file = "zorvb.dat",
    .readout = {.sensor_exception = false, .lead_in = false},
    .slots = ZorV_time_slots,
    .install_sensor_options = Install_options_Zor_V,
};

// The record is held as an untyped pointer, so the controller type is checked before the cast. The
// result is null for a controller of another family and also when no record is attached; callers
// that can run that early must test it.
ZorV_csc_record* ZorV_csc(O* o) {
  const int32_t t = o->controller_type;
  return t == kZorVUlmethType || t == kZorVSiType ? static_cast<ZorV_csc_record*>(private_block(o)->csc_record)
                                                  : nullptr;
}
ZorV_ext_record* ZorV_ext(O* o) {
  const int32_t t = o->controller_type;
  return t == kZorVUlmethType || t == kZorVSiType ? static_cast<ZorV_ext_record*>(private_block(o)->ext_record)
                                                  : nullptr;
}

Head_family_row ZorV_family_row(int32_t type) {
  Head_family_row r{};
  r.type = type;
  r.family_word = "Zor_V";
  // Any type other than the Ulmeth one gets the second head code, so the type must have been
  // checked beforehand, as Create_controller_Zor_V does.
  r.head_code = type == kZorVUlmethType ? kZorVUlmethHeadCode : kZorVSiHeadCode;
  r.has_mark_all = true;
  r.hw_mark_all = 0x85F3D;
  r.readout_mark_all = 0x3F;
  r.default_chip = kZorSensor155;
  r.ext_record_bytes = sizeof(ZorV_ext_record);
  r.ext_mark_all = 3;
  // The steps up to the CSC update, and those after it.
  r.program = {kSteps.data(), kCscAfter};
  // The count is what remains of kSteps after the cut, so a step appended to the list is picked up
  // without a change here.
  r.after_csc = {kSteps.data() + kCscAfter, static_cast<int32_t>(kSteps.size()) - kCscAfter};
  r.csc_result_ignored = true;
  r.params = kTable;
  r.set_defaults = Set_defaults_Zor_V;
  r.install_methods = Install_methods_Zor_V;
  // The starting pair, pixel mode 3 with gain 2, matches the defaults in the parameter rows and is
  // set directly, without going through Set_pixel_mode. The result of the shared creation is
  // returned unchanged.
  r.create_csc_record = [](O* o) {
    const int32_t ok = Create_csc_record_Skv(o);
    if (ZorV_csc_record* c = ZorV_csc(o)) {
      c->pixel_mode = 3;
      c->gain = 2;
    }
    // Assigned after the shared creation has run, so the family's own update is the one left in
    // place.
    private_block(o)->update_csc = &Update_csc_Zor_V;
    return ok;
  };
  r.check_controller = Check_controller_Family;
  r.program_intrapixel = Program_intrapixel_Skv;
  r.read_adc_rates_register = Read_adc_rates_register_Skv;
  r.build_readout_scan = Build_readout_scan_Skv;
  r.build_clean_scan = Build_clean_scan_Skv;
  r.use_scan_loops = Use_scan_loops_Zor_V;
  r.own_set_long = Own_set_long_Skv;
  r.own_get_long = Own_get_long_Skv;
  r.own_get_double = Own_get_double_Skv;
  r.own_info = Own_info_Skv;
  r.own_enum = Own_enum_Skv;
  r.build_intrapixel_times = Build_intrapixel_times_Skv;
  r.get_intrapixel_time = Get_intrapixel_time_Zor_V;
  r.print_scan_word = Print_scan_word_Zor_V;
  // One pair of handlers serves both codes; under 440 they accept each call and change nothing,
  // because Diag_ready asks for 441.
  r.diag_codes[0] = {440, 441, Set_diag_option_Zor_V, Get_diag_option_Zor_V};
  r.config_file = "zor_v_config.txt";
  r.setup_sensor = Setup_sensor_Skv;
  return r;
}

Controller_object* Create_controller_Zor_V(int32_t type) {
  // Only the two types of the family.
  if (type != kZorVUlmethType && type != kZorVSiType) return nullptr;
  return Create_controller_Family(type);
}

void Set_defaults_Zor_V(O* o) {
  // The temperature model keeps the base values until the open sets it.
  Set_defaults_Skv(o, 12, 2);
  // Set after the shared defaults so that these values are the ones that remain.
  private_block(o)->fan_mode = 1;
  if (ZorV_ext_record* x = ZorV_ext(o)) x->spare_double = 10.8;
}

void Install_methods_Zor_V(O* o) {
  set_slot(o, kSet_interface_type, &Set_interface_type_Zor_V);
  // The unary plus turns the lambda into a plain function pointer, which works only while it
  // captures nothing. The inner callback marks the DAC and the prescaler in the CSC mask.
  set_slot(o, kSet_ContSetup_sensorMode, +[](O* x, int32_t mode) {
    return Set_sensor_mode_by_geometry(
        x, mode, [](O* y) { Add_csc_updates_Skv(y, kZorDac | kZorVprscl); }, true);
  });
}

int32_t Set_interface_type_Zor_V(O* o, int32_t type, int32_t detail) {
  // The row's head code is the one of the type; a head of the other type is refused.
  if (Set_interface_type_Family(o, type, detail) == 0) return 0;
  // The register can be read only once the family open has succeeded and the port is usable. A
  // result of zero or less counts as no range flag. The demo answer 0x55 has bit 2 set (0x55 & 4 =
  // 4), so the flag is passed as true.
  const int32_t word = Read_camera_register(kZorRegRates, 0, Head_port(o));
  Apply_temperature_range_Skv(o, word > 0 && (word & 4) != 0);
  return 1;
}

int32_t Update_csc_Zor_V(O* o) { return Run_csc_updates(o, Csc_updates_of(kCscUpdates)); }

int32_t Update_adc_offset_Zor_V(O* o) {
  // The two positions are either both from the table or both -1; a mixed pair never reaches the
  // block loader.
  int32_t g1 = -1, g2 = -1;
  if (Get_gain_offset_index_Zor_V(o, &g1, &g2, nullptr, nullptr) == 0) g1 = g2 = -1;
  // The closing strobe is written in every case; a failed block write still fails the update.
  return Load_gain_offset_block_Skv(o, g1, g2, nullptr);
}

// Only the readout scan may use loops; every other scan kind answers 0 whatever the private byte
// holds.
int32_t Use_scan_loops_Zor_V(O* o, int32_t scan_kind) {
  return scan_kind == kScanReadout && get_private_byte(o, kPByteNoLoops) == 0 ? 1 : 0;
}

// Turns the present rate, gain count and pixel mode into a word offset for each of the four DAC
// groups. Entries are ordered by rate, then by gain row: with rate index 1, two gains and pixel
// mode 3 the entry is 1 * 2 + 1 = 3, and with entries of eight words its offset is 24. On a return
// of 0 the outputs are left as they were.
int32_t Get_gain_offset_index_Zor_V(O* o, int32_t* g1, int32_t* g2, int32_t* g3, int32_t* g4) {
  const Camera_private_block* p = private_block(o);
  for (int32_t g = 0; g < 4; ++g)
    if (p->dac_groups[g] == nullptr) return 0;
  const int32_t i = Find_adc_rate_index(static_cast<uint32_t>(o->speed_mask), o->controller_speed);
  // With a null buffer the list call is used just for its count, so an empty rate mask is refused
  // along with a rate that is not in it.
  if (List_adc_rates(static_cast<uint32_t>(o->speed_mask), nullptr) < 1 || i < 0) return 0;
  int32_t g = 0, mode = 0;
  // Gain count and pixel mode are fetched through the controller's own slots, and a refusal from
  // either one ends the lookup.
  if (call_slot<int32_t>(o, kGetLongParam, int32_t{269}, &g) == 0 ||
      call_slot<int32_t>(o, kGetLongParam, int32_t{220}, &mode) == 0)
    return 0;
  int32_t s = 0;
  // With two gains, modes 2 and 3 share row 1; with three, modes 1, 2 and 3 give rows 0, 1 and 2.
  // Any other gain count uses row 0.
  if (g == 2) s = mode == 2 || mode == 3 ? 1 : 0;
  else if (g == 3) s = mode == 2 ? 1 : mode == 3 ? 2 : 0;
  const int32_t e = i * g + s;
  // These are offsets in words, not entry numbers. Whether they lie inside their group is not
  // decided here; the callers find out through Dac_group_entries.
  const int32_t at[4] = {e * p->dac_entry_sizes[0], e * p->dac_entry_sizes[1], e * p->dac_entry_sizes[2],
                         e * p->dac_entry_sizes[3]};
  if (g1 != nullptr) *g1 = at[0];
  if (g2 != nullptr) *g2 = at[1];
  if (g3 != nullptr) *g3 = at[2];
  if (g4 != nullptr) *g4 = at[3];
  // The listing hangs on the lookup itself, so while this byte is set each successful lookup
  // writes one, whichever update asked for it.
  if (get_private_byte(o, kPByteGainOffset) != 0) Dump_gain_offsets_Zor_V(o, i, g, s, at);
  return 1;
}

void Dump_gain_offsets_Zor_V(O* o, int32_t i, int32_t g, int32_t s, const int32_t e[4]) {
  constexpr int32_t kWidth = 70;
  FILE* f = Open_gain_offset_listing(o, kWidth);
  // The listing is an aid only: if it cannot be opened, the lookup that asked for it still
  // succeeds.
  if (f == nullptr) return;
  const Camera_private_block* p = private_block(o);
  static const char* const kTwo[] = {"LOW      ", "HIGH     "};
  static const char* const kThree[] = {"LOW      ", "MED      ", "HIGH     "};
  // The row is brought into range before it indexes a name, so an unexpected value prints LOW
  // instead of reading past the array.
  const char* name = g == 2 ? kTwo[s == 1 ? 1 : 0] : kThree[s >= 0 && s <= 2 ? s : 0];
  std::fprintf(f, "Anal Gain: %s(#AGains = %d)\n", name, g == 2 ? 2 : g);
  Write_adc_rate_line(f, o->controller_speed, List_adc_rates(static_cast<uint32_t>(o->speed_mask), nullptr));
  std::fprintf(f, "ADC Index: %-4d     (0-base)\n", i);
  Write_rule_line(f, '=', kWidth, 0, 0, 1);
  std::fputs("Tbl Entry: Index: Values to program\n", f);
  Write_rule_line(f, '-', kWidth, 0, 0, 1);
  // Listings print only the words that lie inside their entries.
  std::fprintf(f, "  Group 1: %5d:", e[0]);
  Print_entry_words(f, o, 1, e[0], p->dac_entry_sizes[0], 0, 2);
  const int32_t n2 = p->dac_entry_sizes[1];
  std::fprintf(f, "\n  Group 2: %5d:", e[1]);
  Print_entry_words(f, o, 2, e[1], n2, 0, 4);
  std::fputs("  ....... ", f);
  // Group 2 is shown by its first and last four words: for an entry of 20 words, those at 0 to 3
  // and at 16 to 19.
  Print_entry_words(f, o, 2, e[1], n2, n2 - 4, 4);
  std::fprintf(f, "\n  Group 3: %5d:", e[2]);
  Print_entry_words(f, o, 3, e[2], p->dac_entry_sizes[2], 0, p->dac_entry_sizes[2]);
  std::fprintf(f, "\n  Group 4: %5d:", e[3]);
  Print_entry_words(f, o, 4, e[3], p->dac_entry_sizes[3], 0, 1);
  std::fputs("\n", f);
  Write_rule_line(f, '=', kWidth, 0, 0, 1);
  std::fclose(f);
}

// Code 181 selects a setting, 1 for the flag and 2 for the value, and code 182 then changes the
// selected one. Codes 183 to 185 are just kept in their cells. The answer is 1 even when the call
// is ignored, and the range check has to come before Cell, which indexes by code - 181.
int32_t Set_diag_option_Zor_V(O* o, int32_t code, int32_t value) {
  if (!Diag_ready(o) || code < 181 || code > 185) return 1;
  ZorV_ext_record* x = ZorV_ext(o);
  if (code == 181) {
    Cell(o, 181) = value;
    // Selecting a setting copies its stored value into cell 182, so the cell does not go on
    // showing the setting selected before.
    if (value == 1) Cell(o, 182) = x->diag_flag;
    else if (value == 2) Cell(o, 182) = x->diag_value;
    return 1;
  }
  Cell(o, code) = value;
  if (code == 182) {
    // The flag is reduced to 0 or 1, so a 5 is stored as 1, while the cell keeps the 5 as given.
    if (Cell(o, 181) == 1) x->diag_flag = value != 0 ? 1 : 0;
    else if (Cell(o, 181) == 2) x->diag_value = value;
  }
  return 1;
}

int32_t Get_diag_option_Zor_V(O* o, int32_t code, int32_t* value) {
  if (!Diag_ready(o) || code < 181 || code > 185 || value == nullptr) return 1;
  const ZorV_ext_record* x = ZorV_ext(o);
  // Read from the record and not from the cell, so after a 5 was set for the flag the caller gets
  // 1. With any other selection the cell answers.
  if (code == 182 && Cell(o, 181) == 1) *value = x->diag_flag;
  else if (code == 182 && Cell(o, 181) == 2) *value = x->diag_value;
  else *value = Cell(o, code);
  return 1;
}

// The Karvok analog front end: the camera control word, the sixteen clock and
// bias DACs with the one-time reset-drain start, the vertical prescaler, the
// ADC offsets past protected registers and the gain/offset index.
#include <algorithm>

#include "diag/diag_heads.h"
#include "diag/report_files.h"
#include "karvok/karvok.h"
#include "platform/os.h"

namespace {

using O = Controller_object;

// Set_default_dac_words_Gv10P puts the first eight into vertical_dac and the last eight into
// horizontal_dac. Update_dac_Gv10P replaces them once it has found its table entries.
constexpr uint16_t kDefaultDacWords[16] = {0x1083, 0x2340, 0x33A1, 0x4000, 0x50AF, 0x6360, 0x73A0, 0x80AF,
                                           0x1266, 0x2000, 0x3000, 0x4000, 0x5000, 0x6000, 0x7000, 0x8000};
constexpr uint32_t kResetDrainWaitMs = 100;
constexpr int kResetDrain = 4;  // Hrz-5

// Pairs a bit of the record's mask with the function that programs it; setters mark the bit and
// leave the register write to these functions.
const Csc_update kCscUpdates[] = {
    {kKarvokCamCtrl, "UPDATE_CAMCTRL_GV10P_CCD", Update_camctrl_Gv10P},
    {kKarvokDac, "UPDATE_DAC_GV10P_CCD", Update_dac_Gv10P},
    {kKarvokVprscl, "UPDATE_VPRSCL_GV10P_CCD", Update_vprscl_Gv10P},
};

// Must stay equal to the test of the same name in karvok_camera.cpp, which decides an argument of
// the rate divider.
bool Pbc_on(const O* o) { return private_block(o)->pbc_mode != 0 && get_private_byte(o, 245) == 1; }

}  // namespace

void Set_default_dac_words_Gv10P(O* o) {
  Karvok_csc_record* c = Karvok_csc(o);
  // Create_csc_record_Gv10P calls this even after a failed allocation, so a missing record is an
  // expected case.
  if (c == nullptr) return;
  for (int i = 0; i < 8; ++i) {
    c->vertical_dac[i] = kDefaultDacWords[i];
    c->horizontal_dac[i] = kDefaultDacWords[8 + i];
  }
}

int32_t Update_csc_Gv10P(O* o) { return Run_csc_updates(o, Csc_updates_of(kCscUpdates)); }

int32_t Update_camctrl_Gv10P(O* o) {
  const Karvok_csc_record* c = Karvok_csc(o);
  if (c == nullptr) return 0;
  // Gain 3 adds 3, gain 2 adds 1 and gain 1 nothing; amplifier 2 sets 0x4 and a rate below the
  // fastest sets 0x8. Gain 3 with amplifier 2 at a slower rate gives 0x10 + 3 + 4 + 8 = 0x1F.
  uint32_t word = 0x10;
  word += c->gain == 3 ? 3 : c->gain == 2 ? 1 : 0;
  if (c->amplifier == 2) word |= 0x4;
  if (o->controller_speed != Fastest_adc_rate(static_cast<uint32_t>(o->speed_mask))) word |= 0x8;
  return Write_camera_register(kKarvokRegCamCtrl, word & 0xFF, Head_port(o));
}

int32_t Write_dac_word_Gv10P(O* o, int32_t group, int32_t word) {
  static constexpr uint32_t kRegs[] = {kKarvokRegVerticalDac, kKarvokRegHorizontalDac, kKarvokRegShutterDac};
  // Groups count from 1 here: 1 vertical, 2 horizontal, 3 shutter. The check keeps the index into
  // kRegs between 0 and 2.
  if (group < 1 || group > 3) return 0;
  const int32_t result = Write_camera_register(kRegs[group - 1], static_cast<uint32_t>(word), Head_port(o));
  // Logged whatever the result, so the log file lists attempted writes, including failed ones.
  Write_register_log_file(o, "Reg_DAC.txt", kRegs[group - 1], static_cast<uint32_t>(word), "By App/DLL");
  return result;
}

// Turns rate, gain, amplifier, binning and vertical clock into word offsets inside the DAC groups.
// A caller passes null for offsets it does not need. The answer is 0 when the rate is not in the
// list or a parameter cannot be read, and the outputs are then untouched.
int32_t Get_gain_offset_index_Gv10P(O* o, int32_t* analog, int32_t* digital, int32_t* vertical, int32_t* horizontal,
                                    int32_t* horizontal_first) {
  const uint32_t mask = static_cast<uint32_t>(o->speed_mask);
  const int32_t r = Find_adc_rate_index(mask, o->controller_speed);
  if (r < 0 || List_adc_rates(mask, nullptr) == 0) return 0;
  int32_t amp = 0, g_count = 0, a = 0;
  if (call_slot<int32_t>(o, kGetLongParam, int32_t{219}, &amp) == 0 ||
      call_slot<int32_t>(o, kGetLongParam, int32_t{269}, &g_count) == 0 ||
      call_slot<int32_t>(o, kGetLongParam, int32_t{220}, &a) == 0)
    return 0;
  // Amplifier 2 uses the second half of a group, which is why half the entry count is added below.
  const int32_t hp = amp == 2 ? 1 : 0;
  int32_t g = 0;
  // Reduces gains 1 to 3 to a row number. With two gains, 2 and 3 share row 1; with three, they
  // get rows 1 and 2. Another count leaves row 0.
  if (g_count == 2) g = a == 2 || a == 3 ? 1 : 0;
  else if (g_count == 3) g = a == 3 ? 2 : a == 2 ? 1 : 0;
  const int32_t hb = get_private_byte(o, 236) != 0 ? 1 : 0;
  const int32_t vb = get_private_byte(o, 237) != 0 ? 1 : 0;
  const int32_t k = get_byte(o, kBVClockCurrent);
  const Camera_private_block* p = private_block(o);
  const int32_t n1 = p->dac_entry_counts[0], n2 = p->dac_entry_counts[1], n4 = p->dac_entry_counts[3];
  const int32_t z1 = p->dac_entry_sizes[0], z2 = p->dac_entry_sizes[1], z3 = p->dac_entry_sizes[2],
                z4 = p->dac_entry_sizes[3];
  // Rows run by gain within rate within amplifier. Rate index 2, three gains, gain 2 and amplifier
  // 2 in a group of 24 entries give 2 * 3 + 1 + 12 = row 19.
  const int32_t rows_a = r * g_count + g + (n1 / 2) * hp;
  const int32_t rows_d = r * g_count + g + (n2 / 2) * hp;
  const int32_t rows_v = k * g_count + g;
  // Group 4 holds two sets of gain rows per rate, unbinned before binned, hence the factor 2. With
  // the same choice, 48 entries and vertical binning the row is 12 + 24 + 3 + 1 = 40.
  const int32_t rows_hv = 2 * r * g_count + (n4 / 2) * hp + g_count * vb + g;
  const int32_t rows_hh = 2 * r * g_count + (n4 / 2) * hp + g_count * hb + g;
  // Filled by position, so the order must match the fields of the struct. For the analog offset,
  // horizontal binning picks the second word of the row.
  const Gv10P_gain_offset_index x{r,      g_count, g,          amp,        hb,         vb,        k,
                                  rows_a, rows_d,  rows_v,     rows_hv,    rows_hh,    rows_a * z1 + hb,
                                  rows_d * z2,     rows_v * z3, rows_hv * z4, rows_hh * z4};
  if (analog != nullptr) *analog = x.analog;
  if (digital != nullptr) *digital = x.digital;
  if (vertical != nullptr) *vertical = x.vertical;
  if (horizontal != nullptr) *horizontal = x.horizontal;
  if (horizontal_first != nullptr) *horizontal_first = x.horizontal_first;
  if (get_private_byte(o, kPByteGainOffset) != 0) Dump_gain_offsets_Gv10P(o, x);
  return 1;
}

void Dump_gain_offsets_Gv10P(O* o, const Gv10P_gain_offset_index& x) {
  static constexpr const char* kName = "@@Gavrin10P_Current_GainOffsetValues.txt";
  FILE* f = Open_app_file(kName, "w");
  // The report is a side product: if the file cannot be opened, the index calculation still
  // succeeds. Mode "w" makes a new dump replace the last one.
  if (f == nullptr) return;
  constexpr int32_t kWidth = 63;
  const auto rule = [f](char fill) { Write_rule_line_only(f, fill, kWidth, 0, 1); };
  // A word outside its group (the table is not checked here) lists as 0.
  const auto entry = [o](int32_t group, int32_t index) -> uint32_t {
    const uint16_t* e = Dac_group_entries(o, group, index, 1);
    return e != nullptr ? *e : 0u;
  };
  static const char* const kGains[] = {"LOW", "MED", "HIGH"};
  const uint32_t mask = static_cast<uint32_t>(o->speed_mask);
  Write_report_header(f, kName, kWidth, 0);
  Write_sensor_mode_block(o, f, 1, 1, kWidth);
  Write_adc_rate_line(f, o->controller_speed, List_adc_rates(mask, nullptr));
  std::fprintf(f, "ADC Index: %-4d    : 0-base\n", x.rate_index);
  std::fprintf(f, "#ADC Rate: %d\n", List_adc_rates(mask, nullptr));
  rule('-');
  // The clamp keeps the lookup inside the three names.
  std::fprintf(f, "Anal Gain: %-2d      : = %s\n", x.gain_index, kGains[std::clamp(x.gain_index, 0, 2)]);
  std::fprintf(f, " # AGains: %-2d\n", x.gains);
  rule('-');
  std::fprintf(f, " Amp Mode: %s\n", x.amplifier == 1 ? "LN" : x.amplifier == 2 ? "HC" : "N/A");
  std::fprintf(f, " Horz Bin: %s\n", x.hb != 0 ? "YES" : "NO");
  std::fprintf(f, " Vert Bin: %s\n", x.vb != 0 ? "YES" : "NO");
  std::fprintf(f, " Vert Clk: %-2d      : 0-base\n", x.vclock);
  rule('=');
  std::fputs("Tbl Entry:         : AmpMd ADCRate AG  HBn VBn VPreSc PBC\n", f);
  rule('-');
  // The listed table entries count from 1, while the row numbers in x count from 0.
  std::fprintf(f, "Anal OfSt: %2d      :   x      x     x   x              \n", x.row_a + 1);
  std::fprintf(f, "Dgtl O&G : %2d      :   x      x     x                 x\n", x.row_d + 1);
  std::fprintf(f, " Vert DAC: %2d      :                x            x     \n", x.row_v + 1);
  std::fprintf(f, "Hz(v) DAC: %2d      :   x      x     x       x          \n", x.row_hv + 1);
  std::fprintf(f, "Hz(h) DAC: %2d      :   x      x     x   x              \n", x.row_hh + 1);
  rule('=');
  std::fputs("\n\n", f);
  rule('=');
  std::fputs("Reg.Addr.: Value   : Description\n", f);
  rule('=');
  std::fprintf(f, "   0x001E: %04X    : Analog Offset\n", entry(1, x.analog));
  rule('-');
  // Takes the same word as Update_adc_offset_Gv10P: the first with PBC on, the second with it off.
  // The gain is the third.
  std::fprintf(f, "   0x0064: %04X    : Digital Offset\n", entry(2, x.digital + (Pbc_on(o) ? 0 : 1)));
  std::fprintf(f, "   0x0062: %04X    : Digital Gain\n", entry(2, x.digital + 2));
  rule('-');
  static const char* const kVertical[] = {
      " 0x0642-A: %04X    : Positive Vertical Image Phase adjust\n",
      "        B: %04X    : Negative Vertical Image Phase adjust\n",
      "        C: %04X    : Positive Vertical Implant Phase adjust\n",
      "        D: %04X    : Negative Vertical Implant Phase adjust\n",
      "        E: %04X    : Positive Horizontal Phase adjust\n",
      "        F: %04X    : Negative Horizontal Phase adjust\n",
      "        G: %04X    : Reset Gate positive rail adjustment\n",
      "       *H: %04X    : spare\n"};
  // The strings serve as formats, so a new one needs exactly one hexadecimal conversion.
  for (int i = 0; i < 8; ++i) std::fprintf(f, kVertical[i], entry(3, x.vertical + i));
  rule('-');
  static const char* const kHorizontal[] = {
      "        B: %04X    : Video ABD voltage adjust\n",          "        C: %04X    : Video Output Drain voltage adjust\n",
      "        D: %04X    : Video Output Gate voltage adjust\n",  "        E: %04X    : Video Reset Drain voltage adjust\n",
      "       *F: %04X    : spare\n",                             "       *G: %04X    : spare\n",
      "        H: %04X    : Substrate voltage adjust \n"};
  // The first word follows horizontal binning and the other seven vertical binning, so the loop
  // below starts one word into the second row.
  std::fprintf(f, " 0x0644-A: %04X   H: Video Compensation voltage adjust\n", entry(4, x.horizontal_first));
  for (int i = 0; i < 7; ++i) std::fprintf(f, kHorizontal[i], entry(4, x.horizontal + 1 + i));
  rule('=');
  std::fclose(f);
}

int32_t Update_dac_Gv10P(O* o) {
  Karvok_csc_record* c = Karvok_csc(o);
  Camera_private_block* p = private_block(o);
  // Indexes 2 and 3 are groups 3 and 4, as Dac_group_entries counts from 1.
  if (c == nullptr || p->dac_groups[2] == nullptr || p->dac_groups[3] == nullptr) return 0;
  int32_t vi = 0, hi = 0, hf = 0;
  if (Get_gain_offset_index_Gv10P(o, nullptr, nullptr, &vi, &hi, &hf) == 0) return 0;
  const uint16_t* vertical = Dac_group_entries(o, 3, vi, 8);
  const uint16_t* horizontal = Dac_group_entries(o, 4, hi, 8);
  const uint16_t* first = Dac_group_entries(o, 4, hf, 1);
  // Entries outside their groups: nothing is written, the bit stays.
  if (vertical == nullptr || horizontal == nullptr || first == nullptr) return 0;
  for (int i = 0; i < 8; ++i) c->vertical_dac[i] = vertical[i];
  // Word 0 comes from the row for horizontal binning, words 1 to 7 from the row for vertical
  // binning.
  c->horizontal_dac[0] = first[0];
  for (int i = 1; i < 8; ++i) c->horizontal_dac[i] = horizontal[i];
  // While the start is pending, the table value for this one DAC is held back and the start value
  // goes out with the others.
  if (c->reset_drain_pending != 0) c->horizontal_dac[kResetDrain] = c->reset_drain_start;
  bool ok = true;
  for (int i = 0; i < 8 && ok; ++i) ok = Write_dac_word_Gv10P(o, 1, static_cast<int32_t>(c->vertical_dac[i])) != 0;
  for (int i = 0; i < 8 && ok; ++i) ok = Write_dac_word_Gv10P(o, 2, static_cast<int32_t>(c->horizontal_dac[i])) != 0;
  if (ok && c->reset_drain_pending != 0) {
    // The head takes the start value outside the update guard; the table
    // value follows 100 ms later.
    const int32_t nesting = p->guard_count;
    while (p->guard_count > 0) Guard_hardware_update(&p->guard_count, kGuardLeave, Head_port(o));
    // The guard is fully left before the wait and entered again as many times afterwards, so the
    // caller's own leave calls still match.
    os::sleep_ms(kResetDrainWaitMs);
    while (p->guard_count < nesting) Guard_hardware_update(&p->guard_count, kGuardEnter, Head_port(o));
    c->horizontal_dac[kResetDrain] = horizontal[kResetDrain];
    // A failed write fails the update and keeps the start pending.
    ok = Write_dac_word_Gv10P(o, 2, static_cast<int32_t>(c->horizontal_dac[kResetDrain])) != 0;
    // Cleared after the last write alone, so an update that fails earlier repeats the whole start
    // sequence next time.
    if (ok) c->reset_drain_pending = 0;
  }
  static const char* const kNames[] = {"Vrt-1 ", "Vrt-2 ", "Vrt-3 ", "Vrt-4 ", "Vrt-5 ", "Vrt-6 ", "Vrt-7 ", "Vrt-8 ",
                                       "Hrz-1 ", "Hrz-2 ", "Hrz-3 ", "Hrz-4 ", "Hrz-5 ", "Hrz-6 ", "Hrz-7 ", "Hrz-8 "};
  // Lists 16 words beginning at vertical_dac, so horizontal_dac has to follow it directly in the
  // record, in the order of kNames.
  Write_value_list_file(o, "@@Gv10P_ProgDACToHW.txt", kNames, 1548, c->vertical_dac, 16,
                        "DAC Values programmed into HW");
  return ok ? 1 : 0;
}

int32_t Update_vprscl_Gv10P(O* o) {
  // The mask limits the index to 0 to 3, and the prescalers used start at entry 1: clock 2 takes
  // prescalers[3].
  const int32_t k = get_byte(o, kBVClockCurrent) & 3;
  return Write_camera_register(kKarvokRegVprescale, static_cast<uint32_t>(private_block(o)->prescalers[1 + k]),
                               Head_port(o));
}

int32_t Update_adc_offset_Gv10P(O* o) {
  const Camera_private_block* p = private_block(o);
  if (p->dac_groups[0] == nullptr || p->dac_groups[1] == nullptr) return 0;
  int32_t ai = 0, di = 0;
  if (Get_gain_offset_index_Gv10P(o, &ai, &di, nullptr, nullptr, nullptr) == 0) return 0;
  const uint16_t* g1 = Dac_group_entries(o, 1, ai, 1);
  // Three words belong together: the offsets for PBC on and off, then the gain. Asking for all
  // three checks the complete entry before anything is written.
  const uint16_t* g2 = Dac_group_entries(o, 2, di, 3);
  if (g1 == nullptr || g2 == nullptr) return 0;
  const int32_t s = Pbc_on(o) ? 0 : 1;
  const struct {
    uint32_t reg;
    uint16_t value;
  } writes[] = {{0x1E, g1[0]}, {0x64, g2[s]}, {0x62, g2[2]}};
  // Starts as success, so the step also succeeds when all three registers are protected. After a
  // failed write the remaining ones are left alone.
  int32_t result = 1;
  // A register the configuration file fixed is skipped as done.
  for (const auto& w : writes)
    if (result != 0 && Is_register_writable(w.reg) == 1) result = Poke_camera_register(w.reg, w.value, Head_port(o));
  return result;
}

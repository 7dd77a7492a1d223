// The Yarvane analog front end: camera control word, CSHTAMP, the sixteen
// bias DACs, the FOS pair and the ADC offsets, with the gain/offset rows of
// the DAC offsets table chosen by the family's index.
#include <cstdio>

#include "diag/diag_heads.h"
#include "diag/report_files.h"
#include "yarvane/yarvane.h"

namespace {

using O = Controller_object;

// The first eight words go out as bias group 1 and the last eight as group 2, so the order in the
// array is the order of programming.
constexpr uint16_t kDefaultBias[16] = {0x100F, 0x200F, 0x3DFF, 0x4214, 0x500F, 0x606F, 0x7800, 0x8B00,
                                       0x1FFF, 0x29FF, 0x3FFF, 0x4C6F, 0x5D2F, 0x61FF, 0x7500, 0x80FF};
// Three pairs, picked by Update_fos_Yarvane: controller speed 12 takes the first, 25 the second
// and any other speed the third.
constexpr uint16_t kDefaultFos[6] = {0x0900, 0x0900, 0x0A00, 0x0A00, 0x0B00, 0x0B00};
// Indexed together with kOffsetRegisters: entry i is written to register i. A change of order in
// one array needs the same change in the other.
constexpr uint16_t kFixedOffsets[6] = {0x350, 0x360, 0x400, 0x230, 0x800, 0x800};
constexpr uint32_t kOffsetRegisters[6] = {kRegYvAnalogRight, kRegYvAnalogLeft, kRegYvDigOffRight,
                                          kRegYvDigOffLeft,  kRegYvDigGainRight, kRegYvDigGainLeft};
// Major version in the high half, minor in the low half, so this is version 1.6.
constexpr int32_t kLastTableVersion = 0x10006;
// Row 0 labels the bias_f words and row 1 the bias_g words in the report.
constexpr const char* kBiasNames[2][8] = {
    {"R2HV low state", "ABD", "VDD", "VOG", "RDC", "VRD", "RG AMPLITUDE", "SUB (for 8.81 V)"},
    {"V clocks high rail", "VMID", "VLOW", "H_DRV_HI", "H_DRV_LOW", "VSS_AMP", "RG PEDESTAL", "VLG"}};

// A failed query gives 0. The index code treats that like any setting it does not list and ends up
// with gain row 0.
int32_t Get_parameter(O* o, int32_t code) {
  int32_t v = 0;
  return call_slot<int32_t>(o, kGetLongParam, code, &v) != 0 ? v : 0;
}

// Entries of a group at a row of the index; null when the index fails or the
// entries leave the group as loaded.
const uint16_t* Indexed(O* o, int32_t group, int32_t Yarvane_gain_rows::*row, int32_t count,
                        Yarvane_gain_rows* rows = nullptr) {
  Yarvane_gain_rows local{};
  // A caller that needs further rows of the same index passes its own struct and avoids working
  // out the index twice.
  Yarvane_gain_rows* r = rows != nullptr ? rows : &local;
  if (Get_gain_offset_index_Yarvane(o, r) == 0) return nullptr;
  return Dac_group_entries(o, group, r->*row, count);
}

}  // namespace

// ---- Default words ------------------------------------------------------------------------

void Set_default_dac_words_Yarvane(O* o) {
  Yarvane_csc_record* c = Yarvane_csc(o);
  if (c == nullptr) return;
  for (int i = 0; i < 16; ++i) c->bias[i] = kDefaultBias[i];
  for (int i = 0; i < 6; ++i) c->fos[i] = kDefaultFos[i];
}

// ---- Writers ------------------------------------------------------------------------------

int32_t Write_camctrl_Yarvane(O* o, int32_t value) {
  return Write_camera_register(kRegYvCamCtrl, static_cast<uint32_t>(value) & 0xFF, Head_port(o));
}

int32_t Write_cshtamp_dac_Yarvane(O* o, int32_t value) {
  // The DAC word is 12 bits wide; higher bits of the value are dropped.
  return Write_camera_register(kRegYvCshtamp, static_cast<uint32_t>(value) & 0xFFF, Head_port(o));
}

int32_t Write_bias_dac_word_Yarvane(O* o, int32_t group, int32_t word) {
  if (group < 1 || group > 3) return 0;
  // Groups 2 and 3 share one register.
  const uint32_t reg = group == 1 ? kRegYvBias1 : kRegYvBias2;
  const int32_t result = Write_camera_register(reg, static_cast<uint32_t>(word) & 0xFFFF, Head_port(o));
  Write_register_log_file(o, "Reg_DAC.txt", reg, static_cast<uint32_t>(word) & 0xFFFF, "By App/DLL");
  // The value read back is discarded. The result returned is that of the write, and the log entry
  // is made whether or not the write succeeded.
  Read_camera_register(reg, 0, Head_port(o));
  return result;
}

// ---- Updates -------------------------------------------------------------------------------

int32_t Update_camctrl_Yarvane(O* o) {
  Yarvane_csc_record* c = Yarvane_csc(o);
  const Yarvane_ext_record* x = Yarvane_ext(o);
  if (c == nullptr || x == nullptr) return 0;
  // Gain codes 2 and 3 become 1 and 2 in the low bits, and other codes give 0. The remaining bits
  // are added by OR: gain code 3, two readout halves and port 5 give 0x2 | 0x8 | 0x4 = 0xE when
  // nothing else applies.
  int32_t v = c->gain_code == 3 ? 2 : c->gain_code == 2 ? 1 : 0;
  if (o->sensorMode == 8) v |= 0x60;
  if (x->camctrl_8000 != 0) v |= 0x8000;
  if (x->camctrl_2000 != 0) v |= 0x2000;
  if (x->readout_halves == 2) v |= 0x8;
  // The low speed test is an optional function of the record and is skipped when it is null.
  if (c->low_speed != nullptr && c->low_speed(o) != 0) v |= 0x10;
  if (c->port == 5) v |= 0x4;
  // The record takes the full word before the write, so it shows the requested state even if the
  // write fails.
  c->camctrl = v;
  return Write_camctrl_Yarvane(o, v);
}

int32_t Update_cshtamp_Yarvane(O* o) {
  const Yarvane_csc_record* c = Yarvane_csc(o);
  if (c == nullptr) return 0;
  return Write_cshtamp_dac_Yarvane(o, c->cshtamp);
}

int32_t Update_dac_Yarvane(O* o) {
  const Yarvane_csc_record* c = Yarvane_csc(o);
  if (c == nullptr) return 0;
  const uint16_t* f = c->bias;
  const uint16_t* g = c->bias + 8;
  // Groups are numbered from 1 and the array from 0, so index 3 is group 4. Without that group the
  // words of the record are used.
  if (private_block(o)->dac_groups[3] != nullptr) {
    Yarvane_gain_rows rows{};
    // This call also fills rows, which supplies bias_g on the next line. With a loaded table a
    // failed lookup ends the update; there is no return to the record's words, and nothing has
    // been written yet.
    f = Indexed(o, 4, &Yarvane_gain_rows::bias_f, 8, &rows);
    g = f != nullptr ? Dac_group_entries(o, 4, rows.bias_g, 8) : nullptr;
    if (f == nullptr || g == nullptr) {
      Show_diag_message(o, 7, "Programming DAC Table Failed");
      return 0;
    }
  }
  // The first failed word stops the sequence, and words written before it stay in effect.
  for (int i = 0; i < 8; ++i)
    if (Write_bias_dac_word_Yarvane(o, 1, f[i]) == 0) return 0;
  for (int i = 0; i < 8; ++i)
    if (Write_bias_dac_word_Yarvane(o, 2, g[i]) == 0) return 0;
  return 1;
}

int32_t Update_fos_Yarvane(O* o) {
  const Yarvane_csc_record* c = Yarvane_csc(o);
  if (c == nullptr) return 0;
  const uint16_t* pair = nullptr;
  if (private_block(o)->dac_groups[2] != nullptr) pair = Indexed(o, 3, &Yarvane_gain_rows::fos, 2);
  // A missing group and a failed lookup both end here, unlike the bias update, which gives up when
  // its loaded table cannot be used.
  if (pair == nullptr) pair = c->fos + (o->controller_speed == 12 ? 0 : o->controller_speed == 25 ? 2 : 4);
  // Only the second write decides the result.
  Write_camera_register(kRegYvFos1, pair[0], Head_port(o));
  return Write_camera_register(kRegYvFos2, pair[1], Head_port(o));
}

int32_t Update_adc_offset_Yarvane(O* o) {
  const Camera_private_block* p = private_block(o);
  uint16_t values[6];
  // The fixed words are the starting point, so the registers get defined values even when the
  // table cannot be used.
  for (int i = 0; i < 6; ++i) values[i] = kFixedOffsets[i];
  bool from_table = false;
  Yarvane_gain_rows rows{};
  if (p->dac_groups[0] != nullptr && p->dac_groups[1] != nullptr && Get_gain_offset_index_Yarvane(o, &rows) != 0) {
    const uint16_t* analog = Dac_group_entries(o, 1, rows.analog, 2);
    const uint16_t* offset = Dac_group_entries(o, 2, rows.digital_offset, 2);
    const uint16_t* gain = Dac_group_entries(o, 2, rows.digital_gain, 2);
    // The table replaces all six values or none, so table and fixed words are never mixed.
    if (analog != nullptr && offset != nullptr && gain != nullptr) {
      const uint16_t v[6] = {analog[0], analog[1], offset[0], offset[1], gain[0], gain[1]};
      for (int i = 0; i < 6; ++i) values[i] = v[i];
      from_table = true;
    }
  }
  bool written = true;
  // A failed register is remembered but does not stop the others.
  for (int i = 0; i < 6; ++i)
    if (Write_camera_register(kOffsetRegisters[i], values[i], Head_port(o)) == 0) written = false;
  // The report needs valid rows, which exist only when the table was used.
  if (from_table && get_private_byte(o, kPByteGainOffset) != 0) {
    const uint16_t* fos = p->dac_groups[2] != nullptr ? Dac_group_entries(o, 3, rows.fos, 2) : nullptr;
    const uint16_t* f = p->dac_groups[3] != nullptr ? Dac_group_entries(o, 4, rows.bias_f, 8) : nullptr;
    const uint16_t* g = p->dac_groups[3] != nullptr ? Dac_group_entries(o, 4, rows.bias_g, 8) : nullptr;
    // The order matches the report's eight lines: analog, digital offset, digital gain, then the
    // FOS pair, which is shown as 0 when it has no entries.
    const uint16_t v8[8] = {values[0], values[1], values[2], values[3], values[4], values[5],
                            fos != nullptr ? fos[0] : uint16_t{0}, fos != nullptr ? fos[1] : uint16_t{0}};
    Dump_gain_offsets_Yarvane(o, rows, v8, f, g);
  }
  // Success means table values were written without an error. Fixed values return 0 even if every
  // write worked.
  return written && from_table ? 1 : 0;
}

// ---- Gain/offset index ------------------------------------------------------------------------

int32_t Get_gain_offset_index_Yarvane(O* o, Yarvane_gain_rows* rows) {
  const Camera_private_block* p = private_block(o);
  const int32_t major = p->dac_table_version[0], minor = p->dac_table_version[1];
  const int32_t v = (major << 16) + minor;
  // Tables without a major version and tables newer than 1.6 are refused, since the layout rules
  // below do not cover them.
  if (major == 0 || v > kLastTableVersion) return 0;
  const int32_t w1 = p->dac_entry_sizes[0], w2 = p->dac_entry_sizes[1], w3 = p->dac_entry_sizes[2],
                w4 = p->dac_entry_sizes[3];
  const int32_t r = Get_adc_index_Yarvane(o);
  if (r < 0) return 0;
  const int32_t n = Get_parameter(o, 269), a = Get_parameter(o, 220);
  int32_t k = 0;
  // With two gains, settings 2 and 3 both mean the upper row. With three gains they are rows 1 and
  // 2. Everything else is row 0.
  if (n == 2 && (a == 2 || a == 3)) k = 1;
  else if (n == 3) k = a == 2 ? 1 : a == 3 ? 2 : 0;
  // Each ADC index owns three gain rows: r = 2 and k = 1 give row 7.
  const int32_t d = 3 * r + k;
  const bool h = p->readout_flags[0] != 0;
  // Cancels the + 2 in the formulas below when the flag is clear, so the flag selects the second
  // pair of a row. With w1 = 4 and d = 7 the analog start is 30 with the flag and 28 without.
  const int32_t e = h ? 0 : -2;
  Yarvane_gain_rows out{};
  out.d = d;
  out.r = r;
  out.k = k;
  out.analog = w1 * d + e + 2;
  out.digital_offset = v > 0x10003 ? w2 * d + e + 2 : w2 * d;
  // Three layouts by version. With w2 = 8 and d = 1, version 1.0 gives 8 + 2 = 10; versions 1.1 to
  // 1.3 give 12 with the flag and 10 without; later ones give 14 and 12.
  out.digital_gain = v == 0x10000 ? out.digital_offset + 2 : v > 0x10003 ? w2 * d + e + 6 : out.digital_offset + e + 4;
  // From version 1.3 there is a row for each gain, before that one for each ADC index. The flag
  // moves to the second pair from version 1.2 on. For version 1.2 with w3 = 4, r = 2 and the flag
  // set, the start is 8 + 2 = 10.
  out.fos = (v >= 0x10003 ? w3 * d : w3 * r) + (v >= 0x10002 && h ? 2 : 0);
  const int32_t binned = h ? 8 : 0;
  if (v > 0x10005) {
    out.bias_f = 2 * w4 * d + binned;
    // In version 1.6 the bias_g blocks follow the bias_f blocks of all ADC speeds. With w4 = 8,
    // two speeds, r = 0, k = 1 and the flag set, bias_f starts at 24 and bias_g at 16 * 7 + 8 =
    // 120.
    out.bias_g = 2 * w4 * ((Count_adc_speeds_Yarvane(o) + r) * 3 + k) + binned;
  } else if (v >= 0x10002) {
    // Versions 1.2 to 1.5 hold one set for all rates and gains: bias_f at 0 or 8, bias_g at 16 or
    // 24.
    out.bias_f = binned;
    out.bias_g = h ? 24 : 16;
  } else {
    out.bias_f = 0;
    out.bias_g = 8;
  }
  // The caller's struct is written only on success, and null is accepted when just the check is
  // wanted.
  if (rows != nullptr) *rows = out;
  return 1;
}

void Dump_gain_offsets_Yarvane(O* o, const Yarvane_gain_rows& rows, const uint16_t* v8, const uint16_t* bias_f,
                               const uint16_t* bias_g) {
  static const char kName[] = "@@Yarvane3_Current_GainOffsetValues.txt";
  FILE* f = Open_app_file(kName, "w");
  // The report is optional: if the file cannot be opened, the function leaves quietly.
  if (f == nullptr) return;
  const Camera_private_block* p = private_block(o);
  Write_report_header(f, kName, 63, 0);
  Write_sensor_line(f, o->sensor_type);
  Write_adc_rate_line(f, o->controller_speed, rows.r);
  const int32_t n = Get_parameter(o, 269), amp = Get_parameter(o, 219);
  const uint32_t v = (static_cast<uint32_t>(p->dac_table_version[0]) << 16) + p->dac_table_version[1];
  std::fprintf(f, "ADC Index: %-4d    : 0-base\n", rows.r);
  std::fprintf(f, "#ADC Rate: %d\n", o->controller_speed);
  std::fprintf(f, "Anal Gain: %-2d      : = %s\n", rows.k, rows.k == 0 ? "LOW" : "HIGH");
  std::fprintf(f, " # AGains: %-2d\n", n);
  std::fprintf(f, " Amp Mode: %s", amp == 1 ? "LN\n" : amp == 2 ? "HC\n" : amp == 3 ? "HS\n" : "N/A\n");
  std::fprintf(f, "   Binned: %s\n", p->readout_flags[0] != 0 ? "YES" : "NO");
  std::fprintf(f, "DAC Table: Version %d.%d\n", p->dac_table_version[0], p->dac_table_version[1]);
  std::fprintf(f, "Tbl Entry:\n");
  // Entry numbers in the report count from 1, the rows from 0.
  std::fprintf(f, "Grp1 Anal: %2d\n", rows.d + 1);
  std::fprintf(f, "Grp2 Digt: %2d\n", rows.d + 1);
  // Has to follow the same version switch as the FOS row in Get_gain_offset_index_Yarvane, or the
  // report would name the wrong entry.
  std::fprintf(f, "Grp3 FnOs: %2d\n", (v >= 0x10003 ? rows.d : rows.r) + 1);
  // The start counts words and an entry has eight of them, so start 24 is shown as entry 4.
  std::fprintf(f, "Grp4 x624: %2d\n", rows.bias_f / 8 + 1);
  std::fprintf(f, "Grp4 x626: %2d\n", rows.bias_g / 8 + 1);
  std::fprintf(f, "Entries  : Value: Register to program\n");
  static const char* const kLines[8] = {"AlgOs Rgt: %04X : 0x001C\n", "      Lft: %04X : 0x001E\n",
                                        "DigOs Rgt: %04X : 0x0064\n", "      Lft: %04X : 0x006A\n",
                                        "DigGn Rgt: %04X : 0x0062\n", "      Lft: %04X : 0x0068\n",
                                        "Fn Os Rgt: %04X : 0x062A\n", "      Lft: %04X : 0x062C\n"};
  // v8 must hold eight words in the order of these lines, as each line names a fixed register.
  for (int i = 0; i < 8; ++i) std::fprintf(f, kLines[i], v8[i]);
  const uint16_t* groups[2] = {bias_f, bias_g};
  for (int g = 0; g < 2; ++g) {
    Write_rule_line(f, '-', 63, 0, 0, 1);
    // A null group is printed as eight zero words, so the layout of the file stays the same.
    for (int i = 0; i < 8; ++i)
      std::fprintf(f, "%04X : 0x%04X : %s\n", groups[g] != nullptr ? groups[g][i] : 0, g == 0 ? 0x624 : 0x626,
                   kBiasNames[g][i]);
  }
  Write_rule_line(f, '-', 63, 0, 0, 1);
  std::fclose(f);
}

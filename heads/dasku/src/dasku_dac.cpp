// The Dasku clock and bias DACs (registers 0x604, 0x60A, 0x60C and, on type
// 35, the delay and width registers 0x700-0x726), the ADC index over both
// readout ports, the gain/offset entries of the DAC offsets table, the ADC
// offset registers and the gain/offset listings.
#include <cstdio>
#include <cstring>
#include <string>

#include "core/lifecycle.h"
#include "dasku/dasku.h"
#include "diag/diag_heads.h"
#include "diag/report_files.h"

namespace {

using O = Controller_object;

// Laid out as three runs of eight, in the order the words are sent. The top hex digit of each word
// counts 1 to 8 within its group and the lower three digits hold the setting, so 0x33A1 is the
// third word of group 1 with setting 0x3A1.
constexpr uint16_t kDefaultWords[24] = {
    0x1083, 0x2340, 0x33A1, 0x4000, 0x50AF, 0x6360, 0x73A0, 0x80AF,  // group 1 (0x604)
    0x1266, 0x2000, 0x3000, 0x4000, 0x5000, 0x6000, 0x7000, 0x8000,  // group 2 (0x60A)
    0x1200, 0x22DB, 0x3200, 0x42DB, 0x5200, 0x62DB, 0x7200, 0x82DB,  // group 3 (0x60C)
};

// Type 28: where each of the 24 DAC words comes from (group 3 or 4, the
// row: entry, compensation entry, and the word within the row).
enum class Dac_row : uint8_t { G3, G4, G4c };
// One line of the type 28 map. The position of the line in the table decides which register the
// word goes to; row and word only say where it is read from.
struct Dac_source {
  const char* name;
  Dac_row row;
  int16_t word;
};
constexpr Dac_source kSources28[24] = {
    {"SHV   ", Dac_row::G4, 0},   {"ABD   ", Dac_row::G4, 1},   {"OD    ", Dac_row::G4, 2},
    {"OG    ", Dac_row::G4, 3},   {"RDC   ", Dac_row::G4, 4},   {"RDL   ", Dac_row::G4, 5},
    {"RG    ", Dac_row::G4, 6},   {"SUB   ", Dac_row::G3, 0},   {"+HCS  ", Dac_row::G4, 7},
    {"-HCS  ", Dac_row::G4, 8},   {"TP13  ", Dac_row::G4, 9},   {"TP14  ", Dac_row::G4, 10},
    {"CMP LN", Dac_row::G4c, 11}, {"CMP EM", Dac_row::G4c, 12}, {"TP15  ", Dac_row::G4, 13},
    {"TP6   ", Dac_row::G4, 14},  {"+IP   ", Dac_row::G3, 1},   {"-IP   ", Dac_row::G3, 2},
    {"+IS   ", Dac_row::G3, 3},   {"-IS   ", Dac_row::G3, 4},   {"+TG   ", Dac_row::G3, 5},
    {"-TG   ", Dac_row::G3, 6},   {"+SUM  ", Dac_row::G3, 7},   {"-SUM  ", Dac_row::G3, 8},
};
// Words needed from one row, one more than the highest index used in the map above (8 for group 3,
// 14 for group 4). They are the lengths asked for in the range check, so a new source with a
// higher index has to raise them.
constexpr int32_t kG3Words28 = 9, kG4Words28 = 15;

// Fixed layout: 16 DAC words, ten delays from index 16, ten widths from index 26. With nine delays
// per row the last name of both the delay and the width block goes unused.
constexpr const char* kNamesHs[36] = {
    "604-1: ABD      ", "604-2: OD       ", "604-3: OG       ", "604-4: RDC      ", "604-5: RDL      ",
    "604-6: SUB      ", "604-7: (spr)    ", "604-8: (spr)    ", "60A-1: I ADJ    ", "60A-2: BW ADJ   ",
    "60A-3: +HCS     ", "60A-4: -HCS     ", "60A-5: -SHV     ", "60A-6: RG,      ", "60A-7: (spr)    ",
    "60A-8: (spr)    ", "700: DLY_R1     ", "702: DLY_R2     ", "704: DLY_R3     ", "706: DLY_R2HV_LS",
    "708: DLY_R2HV_HS", "70A: DLY_RESET  ", "70C: V_CLK      ", "70E: B_CLK      ", "720: CLAMP      ",
    "724: COMP       ", "710: WD_R1      ", "712: WD_R2      ", "714: WD_R3      ", "716: WD_R2HV_LS ",
    "718: WD_R2HV_HS ", "71A: WD_RESET   ", "71C: (spr)      ", "71E: (spr)      ", "722: CLAMP      ",
    "726: COMP       ",
};
constexpr const char* kNamesVdac[8] = {"60C:1: +IP : ", "60C:2: -IP : ", "60C:3: +IS : ", "60C:4: -IS : ",
                                       "60C:5: +TG : ", "60C:6: -TG : ", "60C:7: +SUM: ", "60C:8: -SUM: "};
// Runs in step with kWidthRegs: index i in both arrays belongs to the same signal. The addresses
// are not contiguous, since after 0x70E the list goes on at 0x720 and 0x724, so they cannot be
// computed from the index.
constexpr uint32_t kDelayRegs[kDaskuMaxDelays] = {0x700, 0x702, 0x704, 0x706, 0x708, 0x70A, 0x70C, 0x70E, 0x720, 0x724};
constexpr uint32_t kWidthRegs[kDaskuMaxDelays] = {0x710, 0x712, 0x714, 0x716, 0x718, 0x71A, 0x71C, 0x71E, 0x722, 0x726};
constexpr const char* kDacTitle = "DAC Values programmed into HW";

// Group numbers are 1-based as in the table, while the pointer array is 0-based. One missing group
// is enough for false.
bool Groups_loaded(const O* o, std::initializer_list<int> groups) {
  for (int g : groups)
    if (private_block(o)->dac_groups[g - 1] == nullptr) return false;
  return true;
}
// Words per row of a 1-based group. Multiplying a row number by it gives the word offset used in
// the rest of the code.
int32_t Row_size(const O* o, int group) { return private_block(o)->dac_entry_sizes[group - 1]; }

// Needs both the mode and private byte 245 equal to 1. The offset updates and the listings share
// this test, so that they pick the same words of group 2.
bool Pbc_active(const O* o) { return private_block(o)->pbc_mode != 0 && get_private_byte(o, 245) == 1; }

// The value starts at 0, and ok is true only when the slot returned 1. The flag is overwritten on
// every call, so a caller that needs two answers keeps two flags or tests in between.
int32_t Long_param(O* o, int32_t code, bool* ok) {
  int32_t v = 0;
  *ok = call_slot<int32_t>(o, kGetLongParam, code, &v) == 1;
  return v;
}

// Turns the gain setting g into a 0-based column among n gains. Setting 3 gives column 1 with two
// gains and column 2 with three; any other count or setting falls back to column 0.
int32_t Gain_index(int32_t n, int32_t g) {
  if (n == 2) return g == 2 || g == 3 ? 1 : 0;
  if (n == 3) return g == 2 ? 1 : g == 3 ? 2 : 0;
  return 0;
}

// Writes words to one group in channel order; the first failure stops.
int32_t Write_group(O* o, int32_t group, const uint32_t* words) {
  // Reads exactly eight words, so the caller must supply that many. Words sent before a failure
  // stay in the camera.
  for (int i = 0; i < 8; ++i)
    if (Write_dac_word_Dasku(o, group, static_cast<int32_t>(words[i])) == 0) return 0;
  return 1;
}

// The registers of an offset update written in order, each only where the
// configuration file leaves it writable; the first failure stops.
struct Offset_write {
  uint32_t reg;
  uint16_t value;
};
// A register that is not writable is skipped without counting as a failure, so the result is 1
// even when no register could be written.
int32_t Poke_in_order(O* o, const Offset_write* w, int n) {
  int32_t result = 1;
  for (int i = 0; i < n && result != 0; ++i)
    if (Is_register_writable(w[i].reg) == 1) result = Poke_camera_register(w[i].reg, w[i].value, Head_port(o));
  return result;
}

// A gain/offset listing opened anew, with its header and sensor-mode block
// (null when the file cannot be opened).
constexpr int32_t kListingWidth = 70;
// Mode "w" replaces the previous listing, so the file shows only the latest state. The caller owns
// the returned handle and has to close it.
FILE* Open_gain_offset_listing(O* o, const char* name) {
  FILE* f = Open_app_file(name, "w");
  if (f == nullptr) return nullptr;
  Write_report_header(f, name, kListingWidth, 0);
  Write_sensor_mode_block(o, f, 1, 1, kListingWidth);
  return f;
}

// Reads one word for the listings. An offset that yields no entry prints as 0000 instead of
// reading past the table, which looks the same as a stored zero.
uint16_t Entry(const O* o, int group, int32_t at) {
  const uint16_t* e = Dac_group_entries(o, group, at, 1);
  return e != nullptr ? *e : 0;
}

}  // namespace

// ---- DAC words -------------------------------------------------------------------------

int32_t Write_dac_word_Dasku(O* o, int32_t group, int32_t word) {
  static constexpr uint32_t kRegs[3] = {kDaskuRegDac1, kDaskuRegDac2, kDaskuRegDac3};
  // An unknown group is refused before the register lookup, which would otherwise index outside
  // kRegs. Nothing is written or logged in that case.
  if (group < 1 || group > 3) return 0;
  const uint32_t reg = kRegs[group - 1];
  const int32_t result = Write_camera_register(reg, static_cast<uint32_t>(word), Head_port(o));
  // Logged whatever the result, so a line in the log shows that a write was attempted, not that it
  // succeeded.
  Write_register_log_file(o, "Reg_DAC.txt", reg, static_cast<uint32_t>(word), "By App/DLL");
  return result;
}

// Fills only words 4 to 27 of the record; nothing is sent to the camera here.
int32_t Set_default_dac_words_Dasku(O* o) {
  Dasku_csc_record* c = Dasku_csc(o);
  if (c == nullptr) return 0;
  for (int i = 0; i < 24; ++i) Csc_word(c, 4 + i) = kDefaultWords[i];
  return 1;
}

// Gathers the 24 words for the current speed, gain, binning and vertical clock into the record,
// then sends them as three groups of eight and lists them.
int32_t Update_dac_Dasku(O* o) {
  Dasku_csc_record* c = Dasku_csc(o);
  if (c == nullptr) return 0;
  // Without the table the camera keeps the words written at open.
  if (!Groups_loaded(o, {3, 4})) return 1;
  int32_t a3 = 0, a4 = 0, a4c = 0;
  // Only the offsets of groups 3 and 4 are wanted; the null outputs are skipped by the callee. The
  // compensation words have an offset of their own because their row can differ in the binning
  // half.
  if (Get_gain_offset_index_Dasku(o, nullptr, nullptr, &a3, &a4, &a4c) == 0) return 0;
  const uint16_t* g3 = Dac_group_entries(o, 3, a3, kG3Words28);
  const uint16_t* g4 = Dac_group_entries(o, 4, a4, kG4Words28);
  const uint16_t* g4c = Dac_group_entries(o, 4, a4c, kG4Words28);
  // An entry outside its group: nothing is written, the bit stays.
  if (g3 == nullptr || g4 == nullptr || g4c == nullptr) return 0;
  // The record is changed before the first write, so after a failed write it already holds the new
  // words.
  for (int i = 0; i < 24; ++i) {
    const Dac_source& s = kSources28[i];
    const uint16_t* row = s.row == Dac_row::G3 ? g3 : s.row == Dac_row::G4 ? g4 : g4c;
    Csc_word(c, 4 + i) = row[s.word];
  }
  int32_t result = 1;
  // Each group starts eight words after the previous one, at record words 4, 12 and 20. This
  // relies on the words lying next to each other in the record.
  for (int g = 0; g < 3 && result != 0; ++g) result = Write_group(o, g + 1, &Csc_word(c, 4 + 8 * g));
  const char* names[24];
  for (int i = 0; i < 24; ++i) names[i] = kSources28[i].name;
  // Written even after a failed write, so the file shows the words selected, not proof that they
  // arrived.
  Write_value_list_file(o, "@@Dasku_ProgDACToHW.txt", names, 1548, &Csc_word(c, 4), 24, kDacTitle);
  return result;
}

// Programs the 0x604 and 0x60A words and the clock delays and widths. The 0x60C words are left to
// Update_vdac_DaskuHS, because they depend on the vertical clock and not on the ADC speed.
int32_t Update_dac_DaskuHS(O* o) {
  Dasku_csc_record* c = Dasku_csc(o);
  if (c == nullptr || !Groups_loaded(o, {4, 5})) return 0;
  const int32_t n = Row_size(o, 5);
  // Ten delay and ten width registers: another row size cannot be programmed.
  if (n != 9 && n != 10) return 0;
  // Group 5 holds one delay row per ADC speed over both ports, followed by as many width rows, so
  // this count is the distance in rows between the two.
  const int32_t s = Count_adc_speeds_Dasku(o);
  int32_t b4 = 0, b5 = 0;
  if (Get_gain_offset_index_DaskuHS(o, nullptr, nullptr, nullptr, &b4, &b5) == 0) return 0;
  const uint16_t* g4 = Dac_group_entries(o, 4, b4, 16);
  const uint16_t* delays = Dac_group_entries(o, 5, b5, n);
  // Same speed, but past the delay rows. With 4 speeds, 10 words per row and ADC index 2, the
  // delays are words 20-29 and the widths start at 4 * 10 + 20 = 60.
  const uint16_t* widths = Dac_group_entries(o, 5, s * n + b5, n);
  if (g4 == nullptr || delays == nullptr || widths == nullptr) return 0;
  for (int i = 0; i < 16; ++i) Csc_word(c, 4 + i) = g4[i];
  // Delays and widths are packed without a gap, since Write_delays_DaskuHS expects the widths n
  // words after the delays. With n = 9 the widths start at record word 29, with n = 10 at 30.
  for (int i = 0; i < n; ++i) {
    Csc_word(c, 20 + i) = delays[i];
    Csc_word(c, 20 + n + i) = widths[i];
  }
  int32_t result = Write_group(o, 1, &Csc_word(c, 4));
  if (result != 0) result = Write_group(o, 2, &Csc_word(c, 12));
  if (result != 0) result = Write_delays_DaskuHS(n, &Csc_word(c, 20), Head_port(o));
  // The listing: 16 DAC words, then the delays and the widths.
  const char* names[36];
  for (int i = 0; i < 16; ++i) names[i] = kNamesHs[i];
  // The width names sit at the fixed index 26, while the words are packed by n. Copying the
  // pointers lines each name up with its word when n is 9.
  for (int i = 0; i < n; ++i) {
    names[16 + i] = kNamesHs[16 + i];
    names[16 + n + i] = kNamesHs[26 + i];
  }
  Write_value_list_file(o, "@@Dasku_HS_ProgHzDACToHW.txt", names, 1548, &Csc_word(c, 4), 16 + 2 * n, kDacTitle);
  return result;
}

// The record is only checked for presence: these eight words are kept in a local array, so the
// record does not follow changes made here.
int32_t Update_vdac_DaskuHS(O* o) {
  if (Dasku_csc(o) == nullptr || !Groups_loaded(o, {3})) return 0;
  int32_t b3 = 0;
  if (Get_gain_offset_index_DaskuHS(o, nullptr, nullptr, &b3, nullptr, nullptr) == 0) return 0;
  const uint16_t* g3 = Dac_group_entries(o, 3, b3, 8);
  if (g3 == nullptr) return 0;
  uint32_t words[8];
  for (int i = 0; i < 8; ++i) words[i] = g3[i];
  const int32_t result = Write_group(o, 3, words);
  Write_value_list_file(o, "@@Dasku_HS_ProgVtDACToHW.txt", kNamesVdac, 1548, words, 8, kDacTitle);
  return result;
}

// Expects 2 * n values, the delays first. The count may not exceed the size of the register lists.
int32_t Write_delays_DaskuHS(int32_t n, const uint32_t* values, Physical_port* port) {
  if (n < 0 || n > kDaskuMaxDelays || values == nullptr) return 0;
  // A negative read is an error. Going on with it would write a meaningless control word back at
  // the end.
  const int32_t saved = Read_camera_register(kDaskuRegCamCtrl, 0, port);
  if (saved < 0) return 0;
  // Clears bit 8 and keeps the other control bits while the timing registers change. If a later
  // write fails the function returns with the bit still clear.
  if (Write_camera_register(kDaskuRegCamCtrl, static_cast<uint32_t>(saved) & ~0x100u, port) == 0) return 0;
  for (int i = 0; i < n; ++i)
    if (Write_camera_register(kDelayRegs[i], values[i], port) == 0) return 0;
  for (int i = 0; i < n; ++i)
    if (Write_camera_register(kWidthRegs[i], values[n + i], port) == 0) return 0;
  // Bit 8 comes back only when every delay and width is in.
  return Write_camera_register(kDaskuRegCamCtrl, static_cast<uint32_t>(saved), port);
}

// ---- ADC index and gain/offset entries --------------------------------------------------

int32_t Get_adc_index_Dasku(O* o) {
  const Dasku_csc_record* c = Dasku_csc(o);
  // A negative index means the current speed was not found among the selected rates. It is passed
  // on, and the callers treat it as failure.
  int32_t i = Find_adc_rate_index(static_cast<uint32_t>(o->speed_mask), o->controller_speed);
  if (i < 0 || c == nullptr) return i;
  Parameter_info info{};
  // The offset tables hold the speeds of the normal port first and those of the EM port after
  // them. With 4 normal rates, rate 1 of the EM port becomes index 5. The shift applies only when
  // parameter 228 offers more than one choice.
  if (call_slot<int32_t>(o, kIsAvail, int32_t{228}, &info) == 1 && info.count > 1 && c->port == kDaskuEmPort)
    i += List_adc_rates(c->rates_normal, nullptr);
  return i;
}

// Total number of speeds over both ports, the range that Get_adc_index_Dasku counts through; 0
// without a record.
int32_t Count_adc_speeds_Dasku(O* o) {
  const Dasku_csc_record* c = Dasku_csc(o);
  return c == nullptr ? 0 : List_adc_rates(c->rates_normal, nullptr) + List_adc_rates(c->rates_em, nullptr);
}

// Computes row numbers first, then word offsets into each group, for type 28. Null outputs are
// allowed. Returns 0 and leaves the outputs untouched when the speed or either gain parameter is
// not available.
int32_t Get_gain_offset_index_Dasku(O* o, int32_t* g1, int32_t* g2, int32_t* g3, int32_t* g4, int32_t* g4c) {
  Dasku_gain_offsets d{};
  d.adc_index = Get_adc_index_Dasku(o);
  if (d.adc_index < 0) return 0;
  bool ok_n = false, ok_g = false;
  d.gains = Long_param(o, 269, &ok_n);
  const int32_t g = Long_param(o, 220, &ok_g);
  if (!ok_n || !ok_g) return 0;
  const int32_t n = d.gains, a = d.adc_index;
  d.gain_index = Gain_index(n, g);
  d.hb = get_private_byte(o, 236) != 0 ? 1 : 0;
  d.vb = get_private_byte(o, 237) != 0 ? 1 : 0;
  // The FPGA revision decides which binning flag selects the half: horizontal from 1024 on,
  // vertical below. The flag affects the offsets in group 1 and the rows of group 4.
  d.bs = private_block(o)->fpga_revision >= 1024 ? d.hb : d.vb;
  const int32_t gi = d.gain_index;
  d.rows[0] = a * n + gi;
  // Group 3 is arranged by vertical clock and gain, so neither speed nor binning moves it.
  d.rows[2] = get_byte(o, kBVClockCurrent) * n + gi;
  // Each speed takes 2 * n rows: n gains unbinned, then n gains binned. For speed 3, two gains,
  // gain column 1 and binning on, the row is 12 + 2 + 1 = 15.
  d.rows[3] = 2 * a * n + d.bs * n + gi;
  // The compensation words follow vertical binning whatever the FPGA revision, hence a second row
  // number into the same group.
  d.rows[4] = 2 * a * n + d.vb * n + gi;
  // Binning is not part of the row here: a row holds a pair of words for each binning state, so
  // the binned pair starts two words in.
  d.entries[0] = d.rows[0] * Row_size(o, 1) + 2 * d.bs;
  d.entries[1] = d.rows[0] * Row_size(o, 2);
  d.entries[2] = d.rows[2] * Row_size(o, 3);
  d.entries[3] = d.rows[3] * Row_size(o, 4);
  d.entries[4] = d.rows[4] * Row_size(o, 4);
  int32_t* out[5] = {g1, g2, g3, g4, g4c};
  for (int i = 0; i < 5; ++i)
    if (out[i] != nullptr) *out[i] = d.entries[i];
  // Listing on request only. It receives the finished structure, so it does not have to call this
  // function again.
  if (get_private_byte(o, kPByteGainOffset) != 0) Dump_gain_offsets_Dasku(o, d);
  return 1;
}

int32_t Get_gain_offset_index_DaskuHS(O* o, int32_t* g1, int32_t* g2, int32_t* g3, int32_t* g4, int32_t* g5) {
  Dasku_gain_offsets d{};
  d.adc_index = Get_adc_index_Dasku(o);
  if (d.adc_index < 0) return 0;
  bool ok = false;
  d.gains = Long_param(o, 269, &ok);
  // Without an answer the gain count becomes 0, which gives gain column 0 and row 0 for groups 1
  // to 4.
  if (!ok) d.gains = 0;
  const int32_t g = Long_param(o, 220, &ok);
  const int32_t n = d.gains, a = d.adc_index;
  d.gain_index = Gain_index(n, g);
  d.hb = get_private_byte(o, 236) != 0 ? 1 : 0;
  const int32_t gi = d.gain_index;
  d.rows[0] = d.rows[1] = a * n + gi;
  d.rows[2] = get_byte(o, kBVClockCurrent) * n + gi;
  // Same arrangement as group 4 on type 28, but with horizontal binning as the only selector.
  // Speed 2, three gains, gain column 2 and binning on give (4 + 1) * 3 + 2 = 17.
  d.rows[3] = (2 * a + d.hb) * n + gi;
  // Delays depend on the speed alone. This is the delay row; the matching width row is found by
  // adding the speed count.
  d.rows[4] = a;
  // One word per binning state, so the binned value is the next word of the row.
  d.entries[0] = d.rows[0] * Row_size(o, 1) + d.hb;
  d.entries[1] = d.rows[1] * Row_size(o, 2);
  d.entries[2] = d.rows[2] * Row_size(o, 3);
  d.entries[3] = d.rows[3] * Row_size(o, 4);
  d.entries[4] = a * Row_size(o, 5);
  int32_t* out[5] = {g1, g2, g3, g4, g5};
  for (int i = 0; i < 5; ++i)
    if (out[i] != nullptr) *out[i] = d.entries[i];
  if (get_private_byte(o, kPByteGainOffset) != 0) Dump_gain_offsets_DaskuHS(o, d);
  return 1;
}

// ---- ADC offset registers --------------------------------------------------------------

int32_t Update_adc_offset_Dasku(O* o) {
  if (!Groups_loaded(o, {1, 2})) return 0;
  int32_t i1 = 0, i2 = 0;
  if (Get_gain_offset_index_Dasku(o, &i1, &i2, nullptr, nullptr, nullptr) == 0) return 0;
  // Words 0-1 of a group 2 row are the digital offsets used with PBC active and words 2-3 those
  // used without it. The gains in words 4-5 serve both cases.
  const int32_t k = Pbc_active(o) ? 0 : 2;
  const uint16_t* a = Dac_group_entries(o, 1, i1, 2);
  // Six words cover the highest index used, d[5], so the whole list below can be read once this
  // check has passed.
  const uint16_t* d = Dac_group_entries(o, 2, i2, 6);
  // Every entry used must lie inside its group as loaded.
  if (a == nullptr || d == nullptr) return 0;
  const Offset_write w[] = {{0x1E, a[1]}, {0x1C, a[0]},     {0x6A, d[k + 1]},
                            {0x64, d[k]}, {0x68, d[5]},     {0x62, d[4]}};
  return Poke_in_order(o, w, 6);
}

int32_t Update_adc_offset_DaskuHS(O* o) {
  if (!Groups_loaded(o, {1, 2})) return 0;
  int32_t i1 = 0, i2 = 0;
  if (Get_gain_offset_index_DaskuHS(o, &i1, &i2, nullptr, nullptr, nullptr) == 0) return 0;
  const int32_t k = Pbc_active(o) ? 0 : 2;
  // Derived as in the index function. The group 1 offset already includes it, which is why a[0] is
  // used below, while group 2 still needs it added.
  const int32_t hb = get_private_byte(o, 236) != 0 ? 1 : 0;
  const uint16_t* a = Dac_group_entries(o, 1, i1, 1);
  // The gain at hb + 4 is the highest index read, so hb + 5 words are enough; the offset index k +
  // hb is at most 3.
  const uint16_t* d = Dac_group_entries(o, 2, i2, hb + 5);
  if (a == nullptr || d == nullptr) return 0;
  const Offset_write w[] = {{0x1E, a[0]}, {0x64, d[k + hb]}, {0x62, d[hb + 4]}};
  return Poke_in_order(o, w, 3);
}

// ---- Listings --------------------------------------------------------------------------

void Dump_gain_offsets_Dasku(O* o, const Dasku_gain_offsets& g) {
  FILE* f = Open_gain_offset_listing(o, "@@Dasku_Current_GainOffsetValues.txt");
  if (f == nullptr) return;
  static const char* const kGains[3] = {"LOW     ", "MED     ", "HIGH    "};
  bool ok = false;
  const int32_t port = Long_param(o, 228, &ok);
  // The index is bounded before the name lookup so that an unexpected value cannot read outside
  // the three names.
  std::fprintf(f, "Anal Gain: %s(#AGains = %d)\n", kGains[g.gain_index < 3 ? g.gain_index : 0], g.gains);
  std::fprintf(f, "RdOt Port: %s\n", Get_amplifier_name(port));
  std::fprintf(f, " Horz Bin: %s\n", g.hb ? "YES" : "NO");
  std::fprintf(f, " Vert Bin: %s\n", g.vb ? "YES" : "NO");
  std::fprintf(f, " Vert Clk: %d\n", get_byte(o, kBVClockCurrent));
  Write_adc_rate_line(f, o->controller_speed, Count_adc_speeds_Dasku(o));
  std::fprintf(f, "ADC Index: %-4d    (0-base)\n", g.adc_index);
  std::fprintf(f, "Tbl Index: %-4d    (0-base)\n", g.rows[0]);
  std::fprintf(f, "Tbl Entry: \n");
  // Groups 1 and 2 are listed as word offsets, the group 3 and 4 lines below as row numbers.
  std::fprintf(f, "  Group 1: %2d      (Analog Offset)\n", g.entries[0]);
  std::fprintf(f, "  Group 2: %2d      (Digital Offset & Gain)\n", g.entries[1]);
  std::fprintf(f, "  Group 3: %2d      (DAC1)\n", g.rows[2]);
  std::fprintf(f, "  Group 4: %2d      (DAC2)\n", g.rows[3]);
  std::fprintf(f, "  G4 (Vt): %2d      (DAC3)\n", g.rows[4]);
  // Same choice as in Update_adc_offset_Dasku, so the listing shows the offset words that the
  // update would use.
  const int32_t k = Pbc_active(o) ? 0 : 2;
  std::fprintf(f, "Anal OfSt: %04X,   %04X\n", Entry(o, 1, g.entries[0]), Entry(o, 1, g.entries[0] + 1));
  std::fprintf(f, "Dgtl OfSt: %04X,   %04X\n", Entry(o, 2, g.entries[1] + k), Entry(o, 2, g.entries[1] + k + 1));
  std::fprintf(f, "Dgtl Gain: %04X,   %04X\n", Entry(o, 2, g.entries[1] + 4), Entry(o, 2, g.entries[1] + 5));
  std::fprintf(f, " 0x0604-H: %04X     : SUB  \n", Entry(o, 3, g.entries[2]));
  static const char* const kVertical[8] = {" 0x060C-A: %04X     : IP+  \n", "        B: %04X     : IP-  \n",
                                           "        C: %04X     : IS+  \n", "        D: %04X     : IS-  \n",
                                           "        E: %04X     : TG+  \n", "        F: %04X     : TG-  \n",
                                           "        G: %04X     : SUM+ \n", "        H: %04X     : SUM- \n"};
  // The strings are used as formats, so each must keep exactly one %04X. The offset starts at 1
  // because word 0 of the row is SUB, printed above.
  for (int i = 0; i < 8; ++i) std::fprintf(f, kVertical[i], Entry(o, 3, g.entries[2] + 1 + i));
  static const char* const kBias[7] = {" 0x0604-A: %04X     : SHV  \n", "        B: %04X     : ABD  \n",
                                       "        C: %04X     : OD   \n", "        D: %04X     : OG   \n",
                                       "        E: %04X     : RDC  \n", "        F: %04X     : RDL  \n",
                                       "        G: %04X     : RG   \n"};
  for (int i = 0; i < 7; ++i) std::fprintf(f, kBias[i], Entry(o, 4, g.entries[3] + i));
  std::fprintf(f, " 0x060A-A: %04X     : HC+  \n", Entry(o, 4, g.entries[3] + 7));
  std::fprintf(f, "        B: %04X     : HC-  \n", Entry(o, 4, g.entries[3] + 8));
  std::fprintf(f, "        C: %04X     : spare\n", Entry(o, 4, g.entries[3] + 9));
  std::fprintf(f, "        D: %04X     : spare\n", Entry(o, 4, g.entries[3] + 10));
  // The two compensation words come from the separate row in entries[4]; the lines around them use
  // entries[3]. This mirrors the G4c sources of the type 28 map.
  std::fprintf(f, "        E: %04X    V: LNCMP\n", Entry(o, 4, g.entries[4] + 11));
  std::fprintf(f, "        F: %04X    V: EMCMP\n", Entry(o, 4, g.entries[4] + 12));
  std::fprintf(f, "        G: %04X     : spare\n", Entry(o, 4, g.entries[3] + 13));
  std::fprintf(f, "        H: %04X     : spare\n", Entry(o, 4, g.entries[3] + 14));
  Write_rule_line_only(f, '=', kListingWidth, 0, 1);
  std::fclose(f);
}

void Dump_gain_offsets_DaskuHS(O* o, const Dasku_gain_offsets& g) {
  FILE* f = Open_gain_offset_listing(o, "@@Dasku_HS_Current_GainOffsetValues.txt");
  if (f == nullptr) return;
  static const char* const kGains[3] = {"LOW", "MED", "HIGH"};
  bool ok = false;
  const int32_t amplifier = Long_param(o, 356, &ok);
  std::fprintf(f, "%-26s(#AGains = %d)\n", (std::string("Anal Gain: ") + kGains[g.gain_index < 3 ? g.gain_index : 0]).c_str(),
               g.gains);
  std::fprintf(f, "RdOt Port: %s\n", Get_amplifier_name(amplifier));
  std::fprintf(f, " Horz Bin: %s\n", g.hb ? "YES" : "NO");
  char line[64];
  std::snprintf(line, sizeof line, " Vert Clk: %d", get_byte(o, kBVClockCurrent));
  std::fprintf(f, "%-26s(0-base)\n", line);
  std::snprintf(line, sizeof line, " ADC Rate: %s", Get_adc_rate_name(o->controller_speed));
  std::fprintf(f, "%-26s(#ADC Speed = %d)\n", line, Count_adc_speeds_Dasku(o));
  std::fprintf(f, "Tbl Entry:  Row  Offset\n");
  static const char* const kGroups[5] = {"(Analog Offset)", "(Digital Offset & Gain)", "(Vertical DACs)",
                                         "(Horizontal DACs)", "(Delays)"};
  for (int i = 0; i < 5; ++i) {
    const int32_t size = Row_size(o, i + 1);
    // The row is printed 1-based and recovered by division, which drops the binning word: with two
    // words per row, offset 7 prints as row 4. An empty row size prints 0 and avoids dividing by
    // zero.
    std::fprintf(f, "  Group %d:  %3d   %4d    %s\n", i + 1, size > 0 ? g.entries[i] / size + 1 : 0, g.entries[i],
                 kGroups[i]);
  }
  std::fprintf(f, "           Actual Values to Be Programmed into Registers\n");
  const int32_t k = Pbc_active(o) ? 0 : 2;
  std::fprintf(f, "Group 1  : %04X  : Reg=0x001E  Analog Offset\n", Entry(o, 1, g.entries[0]));
  std::fprintf(f, "Group 2  : %04X  : Reg=0x0064  Digital Offset\n", Entry(o, 2, g.entries[1] + k + g.hb));
  std::fprintf(f, "         : %04X  : Reg=0x0062  Digital Gain\n", Entry(o, 2, g.entries[1] + g.hb + 4));
  static const char* const kVertical[8] = {"+IP  ", "-IP  ", "+IS  ", "-IS  ", "+TG  ", "-TG  ", "+SUM ", "-SUM "};
  for (int i = 0; i < 8; ++i)
    std::fprintf(f, "%s%d: %04X  : Reg=0x060C  %s\n", i == 0 ? "Group 3 " : "        ", i + 1,
                 Entry(o, 3, g.entries[2] + i), kVertical[i]);
  static const char* const kBias[8] = {"ABD bias  ", "OD bias   ", "OG bias   ", "RDC bias  ",
                                       "RDL bias  ", "SUB bias  ", "spare DAC2", "spare DAC2"};
  for (int i = 0; i < 8; ++i)
    std::fprintf(f, "%s%d: %04X  : Reg=0x0604  %s\n", i == 0 ? "Group 4 " : "        ", i + 1,
                 Entry(o, 4, g.entries[3] + i), kBias[i]);
  static const char* const kHorizontal[8] = {"I ADJ     ", "BW ADJ    ", "+HCS      ", "-HCS      ",
                                             "-SHV      ", "RG        ", "spare TP11", "spare TP12"};
  // The second half of the same 16-word row, hence the extra 8; it corresponds to the group 2
  // write in Update_dac_DaskuHS.
  for (int i = 0; i < 8; ++i)
    std::fprintf(f, "        %d: %04X  : Reg=0x060A  %s\n", i + 1, Entry(o, 4, g.entries[3] + 8 + i), kHorizontal[i]);
  const int32_t n = Row_size(o, 5);
  const int32_t s = Count_adc_speeds_Dasku(o);
  static const char* const kDelays[10] = {"DLY_R1     ", "DLY_R2     ", "DLY_R3     ", "DLY_R2HV_LS", "DLY_R2HV_HS",
                                          "DLY_RESET  ", "V_CLK      ", "B_CLK      ", "CLAMP      ", "COMP       "};
  static const char* const kWidths[10] = {"WD_R1     ", "WD_R2     ", "WD_R3     ", "WD_R2HV_LS", "WD_R2HV_HS",
                                          "WD_RESET  ", "(spr)     ", "(spr)     ", "CLAMP     ", "COMP      "};
  // The row size comes from the table and is not checked here as it is in the update, so the
  // second bound keeps the lookups inside the register and name lists.
  for (int i = 0; i < n && i < kDaskuMaxDelays; ++i)
    std::fprintf(f, "%s%2d: %04X  : Reg=0x%04X  %s\n", i == 0 ? "Group 5" : i == 1 ? "(Delay)" : "       ", i + 1,
                 Entry(o, 5, g.entries[4] + i), kDelayRegs[i], kDelays[i]);
  // The same offset moved on by s * n words, past the delay rows, as in Update_dac_DaskuHS.
  for (int i = 0; i < n && i < kDaskuMaxDelays; ++i)
    std::fprintf(f, "%s%2d: %04X  : Reg=0x%04X  %s\n", i == 0 ? "(Width)" : "       ", i + 1,
                 Entry(o, 5, s * n + g.entries[4] + i), kWidthRegs[i], kWidths[i]);
  Write_rule_line_only(f, '=', kListingWidth, 0, 1);
  std::fclose(f);
}

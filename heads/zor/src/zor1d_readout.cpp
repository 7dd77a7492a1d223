// The Zor1D camera's readout programs: the intrapixel program (from
// "zor1db.dat" through Brisk32, or from the NVRAM data base) in five blocks,
// its routine times, the one-line readout page built span by span in units of
// the horizontal divisor, the clean pages, the scan-word mnemonics and the
// gain/offset entries with their listing.
#include <algorithm>
#include <cstring>

#include "core/memory.h"
#include "diag/diag_heads.h"
#include "diag/diag_intrapixel.h"
#include "diag/report_files.h"
#include "heads/intrapixel_db.h"
#include "intrapixel/brisk.h"
#include "scan/readout_block.h"
#include "scan/scan_page.h"
#include "scan/superroi.h"
#include "zor/zor1d.h"

namespace {

using O = Controller_object;

// Offsets into the private block come in two units: kPByte names count bytes, kPHalf names count
// 16-bit halves. Half 46 is therefore byte 92, and using one kind in place of the other would hit
// the wrong field.
constexpr int kPByteSummary = 172;
constexpr int kPByteStateCounts = 888;
constexpr int kPByteSummaryScratch = 232;
constexpr int kPHalfVersionMajor = 46;
constexpr int kPByteNoLoops = 352;
constexpr int32_t kStateCountBytes = 2 * BRISK_STATE_COUNT_WORDS;
// Twenty-four bytes are the first twelve 16-bit words of the summary; the rest is dropped after
// programming.
constexpr int32_t kSummaryKeptBytes = 24;
constexpr const char* kDataFile = "zor1db.dat";
// Selector numbers belong to one direction: 2 is FSYNC in a vertical word but SKIP in a horizontal
// one. These values must agree with the mnemonic tables below.
constexpr uint16_t kVsFsync = 2;
constexpr uint16_t kHzBgnNrml = 3, kHzEndNrml = 4;

using T = Slot_time;
// The 38 slots; -1.0 ("n/a") where the family has no routine.
constexpr Time_slot kSlots[kZor1DTimeSlots] = {
    {"IXV_DMY       ", T::Horizontal, 0},  {"IXV_IMG       ", T::None, 0},
    {"IXV_STR       ", T::Later, 35},      {"IXV_IS        ", T::None, 0},
    {"IXV_EN_HZ     ", T::Same, 0},        {"IXV_END_EXPO  ", T::Same, 0},
    {"IXV_LP_MARK   ", T::Same, 0},        {"IXV_LP_EX_F   ", T::Same, 0},
    {"IXV_LP_EX_I   ", T::Same, 0},        {"IXV_LP_EX_L   ", T::Same, 0},
    {"IXV_SCANEXP   ", T::None, 0},        {"IXV_SYNCEXP   ", T::None, 0},
    {"IXV_BSY_CLR   ", T::None, 0},        {"IXV_EOFRM     ", T::Same, 0},
    {"IXH_DMY       ", T::Horizontal, 0},  {"IXH_SKIP      ", T::Horizontal, 2},
    {"IXH_NRML      ", T::Horizontal, 4},  {"IXH_BEGGP     ", T::Later, 36},
    {"IXH_GROUP     ", T::Later, 37},      {"IXH_ENDGP     ", T::None, 0},
    {"IXH_DBC       ", T::None, 0},        {"IXH_ENDDBC    ", T::None, 0},
    {"IXH_LP_MARK   ", T::Same, 14},       {"IXH_LP_EX_F   ", T::Same, 14},
    {"IXH_LP_EX_I   ", T::Same, 14},       {"IXH_LP_EX_L   ", T::Same, 14},
    {"IXH_BSY_CLR   ", T::None, 0},        {"IXH_EOLN      ", T::Same, 14},
    {"IXH_BGP_PBC   ", T::None, 0},        {"IXH_GRP_PBC   ", T::None, 0},
    {"IXH_EGP_PBC   ", T::None, 0},        {"IXH_EGP_ENDPBC", T::None, 0},
    {"IXH_SEND_FI   ", T::None, 0},        {"IXH_PAD_DD    ", T::None, 0},
    {"IXH_ENDGP_SKIP", T::None, 0},        {"IXV_FSYNC     ", T::Fixed, 21},
    {"IXV_BGN_NRML  ", T::Horizontal, 6},  {"IXV_END_NRML  ", T::Horizontal, 8},
};

// ---- Mnemonics ---------------------------------------------------------------------------
constexpr Scan_mnemonic kVertical[] = {
    {1, "%s VS_I         ", false, false, false},
    {2, "%s FSYNC        ", false, false, false},
    {0x80, "%s H_EN (%d)", true, true, true},
    {0xFF, "%s EXSQ_DN      ", false, false, false},
};
// Words are looked up by number, so an entry here must change together with the selector constant
// that the page builders emit.
constexpr Scan_mnemonic kHorizontal[] = {
    {1, "%s SKIP         "}, {2, "%s NORMAL       "}, {3, "%s BGN_NRML     "},
    {4, "%s END_NRML     "}, {8, "%s FRAME_INFO   "}, {9, "%s PAD_DD       "},
};
constexpr Scan_mnemonics kVerticalTable = Scan_mnemonics_of("%s VT_DUMMY     ", kVertical, kScanVerticalFlags);
constexpr Scan_mnemonics kHorizontalTable = Scan_mnemonics_of("%s HZ_DUMMY     ", kHorizontal, kScanHorizontalFlags);

// Here half counts 16-bit units, hence the factor of 2. Copying bytes avoids any alignment or
// aliasing demand on the private block.
void Set_half(O* o, int half, int16_t v) { std::memcpy(private_bytes(o) + 2 * half, &v, 2); }

// The bands of the regions, or the whole sensor when there are none.
Superroi_node* Bands(O* o) {
  // The caller owns the returned list and must release it with Free_superroi; null means that
  // building or allocation failed.
  Superroi_node* first = nullptr;
  int32_t count = 0;
  if (o->regions_by_x != nullptr) {
    Readout_block(o)->regions_flag = 1;
    return Build_superroi(o, &first, &count) != 0 ? first : nullptr;
  }
  Superroi_node* band = New_superroi_node();
  // The span is allocated only after the band succeeded, so one test of span covers both failures.
  // The clean-up below is then reached with a null band too.
  Superroi_node* span = band != nullptr ? New_superroi_node() : nullptr;
  if (span == nullptr) {
    Free_superroi(band);
    return nullptr;
  }
  // Bounds are 1-based and inclusive: a sensor of 2048 columns becomes one span from 1 to 2048.
  // They are narrowed to 16 bits.
  band->start = 1;
  band->end = static_cast<int16_t>(o->sensor_rows);
  band->group = 1;
  span->start = 1;
  span->end = static_cast<int16_t>(o->sensor_columns);
  span->group = 1;
  // The spans member both heads the list in a band and links one span to the next, which is how
  // the readout builder walks it.
  band->spans = span;
  return band;
}

// Takes the pointer by reference because the cursor is its address: emitting through it moves the
// caller's own variable, which must outlive the cursor. A null buffer gives a null cursor, not the
// address of a null pointer.
Scan_cursor Cursor(uint16_t*& p) { return p != nullptr ? &p : nullptr; }

// Words 7009, 6582 and 7010 in units of d while a builder runs; the old
// values come back on every path, failures included.
class Divided_geometry {
 public:
  // The old values are saved in the initializer list, before the body divides. Saving is necessary
  // because integer division loses the remainder: 2050 columns with d = 4 become 512, and
  // multiplying back would give 2048. The divisor must not be 0, which Zor1D_divisor ensures.
  Divided_geometry(O* o, int32_t d)
      : o_(o), pre_(o->col_predummy), columns_(o->sensor_columns), post_(o->col_postdummy) {
    o->col_predummy /= d;
    o->sensor_columns /= d;
    o->col_postdummy /= d;
  }
  ~Divided_geometry() {
    o_->col_predummy = pre_;
    o_->sensor_columns = columns_;
    o_->col_postdummy = post_;
  }
  // A copy would restore the geometry a second time, perhaps after someone else had changed it.
  Divided_geometry(const Divided_geometry&) = delete;
  Divided_geometry& operator=(const Divided_geometry&) = delete;

 private:
  O* o_;
  int32_t pre_, columns_, post_;
};

}  // namespace

Time_slots Zor1D_time_slots() { return Time_slots_of(kSlots); }

int32_t Zor1D_divisor(const O* o) {
  // Only the low 16 bits count, read as signed. Zero and negative values become 1, so callers can
  // divide without a test: 4 stays 4, while 0xFFFF reads as -1 and gives 1.
  const int32_t d = static_cast<int16_t>(o->h_divisor);
  return d > 0 ? d : 1;
}

// ---- Intrapixel program ----------------------------------------------------------------------

int32_t Program_intrapixel_Zor1D(O* o) {
  Camera_private_block* p = private_block(o);
  // Owned by this function; each return below this allocation's null test frees it first.
  auto* code = static_cast<uint16_t*>(Alloc_memory(kZor1DIntrapixelBufferBytes));
  if (code == nullptr) {
    o->status = kObjStatusFailure;
    return 0;
  }
  std::memset(code, 0, kZor1DIntrapixelBufferBytes);
  uint16_t summary[BRISK_SUMMARY_WORDS] = {};
  uint16_t states[BRISK_STATE_COUNT_WORDS] = {};
  summary[0] = 0xFFFF;  // byte 172: the code's major version until a source gives one
  set_private_word(o, kPByteSummaryScratch / 4, 0);
  const bool from_nvram = p->intrapixel_source == kIntrapixelFromNvram;
  int32_t ok = 0;
  if (from_nvram) {
    ok = Get_intrapixel_code_from_nvram(o, code, kZor1DIntrapixelBufferBytes, summary, states);
  } else {
    ok = ZyCM_Define_Intrapixel_Pattern(code, nullptr, o->sensor_type, o->controller_speed, 0, summary, states,
                                        get_byte(o, kBSlot59Byte), get_byte(o, kBSlot57Byte), kDataFile);
  }
  // Copied before the result is tested, so a failed source still leaves its summary behind, with
  // 0xFFFF in the first word if nothing replaced it. The state counts and version halves are
  // stored on success only.
  std::memcpy(private_bytes(o) + kPByteSummary, summary, kSummaryKeptBytes);
  if (ok == 0) {
    Write_intrapixel_failure_log(o);
    o->status = kObjStatusFailure;
    Free_memory(code);
    return 0;
  }
  std::memcpy(private_bytes(o) + kPByteStateCounts, states, kStateCountBytes);
  // The first two summary words go to halves 46 and 47, that is, bytes 92 to 95.
  Set_half(o, kPHalfVersionMajor, static_cast<int16_t>(summary[0]));
  Set_half(o, kPHalfVersionMajor + 1, static_cast<int16_t>(summary[1]));
  p->prescalers[0] = 1;
  // Times are derived from the state counts, not from the download, so they are already in place
  // if a block write fails below.
  Build_intrapixel_times_Zor1D(o, states);
  FILE* listing = Open_diag_log_file(o, "@@ZOR1D_ProgrammedIntrpx.txt");
  Write_intrapixel_log_header(o, listing);
  // Every block is checked against the buffer and its stride before the
  // first write; a failed write fails the update.
  ok = Download_intrapixel_blocks(o, code, kZor1DIntrapixelBufferBytes, kZor1DIntrapixelBlocks,
                                  kZor1DIntrapixelStride, nullptr);
  // The buffer holds the blocks back to back, each a length word followed by that many code words.
  // If the first length is 100, the second block's length stands at word 101. Walking these
  // lengths relies on the checks made during the download, so the loop is skipped when that
  // failed.
  int32_t at = 0;
  for (int32_t i = 0; i < kZor1DIntrapixelBlocks && ok != 0; ++i) {
    const int32_t n = code[at];
    // Listed block numbers start at 7, and the listed address advances by the stride, not by the
    // block's length.
    Write_intrapixel_code_dump(listing, i + 7, i * kZor1DIntrapixelStride, code + at + 1, n);
    at += 1 + n;
  }
  Close_diag_log_file(listing);
  Free_memory(code);
  // A failed download is marked only now, after the listing is closed and the buffer freed.
  if (ok == 0) o->status = kObjStatusFailure;
  return ok;
}

void Build_intrapixel_times_Zor1D(O* o, const void* state_counts) {
  // Without counts the old table stays and no file is written.
  if (state_counts == nullptr) return;
  // Must come before the loop, which reads the slot times back from the object for the listing.
  Build_time_table(o, state_counts, Zor1D_time_slots());
  const char* names[kZor1DTimeSlots];
  double times[kZor1DTimeSlots];
  for (int32_t i = 0; i < kZor1DTimeSlots; ++i) {
    names[i] = kSlots[i].name;
    times[i] = Intrapixel_slot_time(o, i);
  }
  Write_value_list_file(o, "@@ZOR1D_PxExTm.txt", names, 40, times, kZor1DTimeSlots, "IntraPix Exec Time (usec)");
}

// Looks up the three routines that have slots of their own at the end of the table, 35 to 37.
// Direction is tested along with the selector, so horizontal 2 is not mistaken for FSYNC. Anything
// else gives -1.0, the same mark the table uses for a missing routine.
double Get_intrapixel_time_Zor1D(O* o, bool horizontal, uint16_t selector) {
  if (!horizontal && selector == kVsFsync) return Intrapixel_slot_time(o, 35);
  if (horizontal && selector == kHzBgnNrml) return Intrapixel_slot_time(o, 36);
  if (horizontal && selector == kHzEndNrml) return Intrapixel_slot_time(o, 37);
  return -1.0;
}

int32_t Use_scan_loops_Zor1D(O* o, int32_t scan_kind) {
  // Loops are used for readout pages alone, and a nonzero private byte 352 turns them off there as
  // well.
  if (scan_kind != kScanReadout) return 0;
  return get_private_byte(o, kPByteNoLoops) != 0 ? 0 : 1;
}

// ---- Pages ----------------------------------------------------------------------------------

int32_t Build_readout_scan_Zor1D(O* o, uint16_t* h, int32_t* hn, uint16_t* v, int32_t* vn) {
  uint16_t* hp = h;
  uint16_t* vp = v;
  const Scan_cursor hc = Cursor(hp), vc = Cursor(vp);
  // Built before any word is emitted, so a failure returns 0 with the pages, the counts and the
  // image size untouched.
  Superroi_node* first = Bands(o);
  if (first == nullptr) return 0;
  const int32_t d = Zor1D_divisor(o);
  if (o->sensor_type == 168 || o->sensor_type == 169)
    for (Superroi_node* s = first->spans; s != nullptr; s = s->spans) {
      // Converts 1-based inclusive pixel bounds to units of d. With d = 4, a span from 5 to 12
      // becomes 2 to 3, and 1 to 2048 becomes 1 to 512. Taking 1 off before dividing and adding it
      // afterwards keeps a start on its own group.
      s->start = static_cast<int16_t>((s->start - 1) / d + 1);
      s->end = static_cast<int16_t>(s->end / d);
    }
  int32_t V = 0, H = 0, w = 0;
  V += Emit_scan_word(vc, kSwExsqDn);
  V += Emit_scan_word(vc, kSwHEn);
  V += Emit_scan_word(vc, kSwEnd);
  {
    // The inner braces matter: the geometry is divided only while the line program is built, and
    // is back in pixels when the block ends.
    const Divided_geometry divided(o, d);
    H += Build_span_line_program(o, hc, first, &w, kHzBgnNrml, kHzEndNrml);
  }
  // Not earlier, as the line builder reads the bands.
  Free_superroi(first);
  if (hn != nullptr) *hn = H;
  if (vn != nullptr) *vn = V;
  // The builder returned w in divided units, so it is scaled back to pixels: 512 with d = 4 gives
  // 2048. The height is 1 because the page reads a single line.
  o->image_width = o->image_width2 = w * d;
  o->image_height = o->image_height2 = 1;
  return 1;
}

int32_t Build_clean_scan_Zor1D(O* o, uint16_t* h, int32_t* hn, uint16_t* v, int32_t* vn) {
  uint16_t* hp = h;
  uint16_t* vp = v;
  const Scan_cursor hc = Cursor(hp), vc = Cursor(vp);
  int32_t V = Emit_scan_word(vc, kVsFsync);
  V += Emit_scan_word(vc, kSwHEn);
  V += Emit_scan_word(vc, kSwEnd);
  // The three widths are added before dividing, so their remainders count together: 2048 + 10 + 10
  // with d = 4 gives 517, where dividing each one apart would give 516. The result is the number
  // of skips in the line.
  const int32_t n = (o->sensor_columns + o->col_predummy + o->col_postdummy) / Zor1D_divisor(o);
  int32_t H = Emit_horizontal_repeat(hc, n, kHzSkip);
  // The repeat is followed by an end word, which is counted in the reported length. Unlike the
  // readout builder, this one leaves the image size alone.
  H += Emit_scan_word(hc, kSwEnd);
  if (hn != nullptr) *hn = H;
  if (vn != nullptr) *vn = V;
  return 1;
}

void Print_scan_word_Zor1D(O*, bool horizontal, uint16_t word, char* text, int32_t size, int32_t flags[3],
                           int32_t* line) {
  // The direction selects the table, because the same number names different operations in the
  // two.
  Print_scan_word_by_table_flags(horizontal ? kHorizontalTable : kVerticalTable, word, text, size, flags, line);
}

// ---- Gain/offset entries --------------------------------------------------------------------

int32_t Get_gain_offset_index_Zor1D(O* o, int32_t* i1, int32_t* i2a, int32_t* i2b, int32_t* i3) {
  const Camera_private_block* p = private_block(o);
  const Zor1D_csc_record* c = Zor1D_csc(o);
  // The first three DAC groups and the record are all required; on failure the outputs keep their
  // old values.
  if (p->dac_groups[0] == nullptr || p->dac_groups[1] == nullptr || p->dac_groups[2] == nullptr || c == nullptr)
    return 0;
  const uint32_t mask = static_cast<uint32_t>(o->speed_mask);
  // Finds the position of the current speed among the rates in the mask; the next call, with a
  // null list, just counts them. A speed missing from the mask gives a negative index and ends the
  // search.
  const int32_t a = Find_adc_rate_index(mask, o->controller_speed);
  const int32_t n = List_adc_rates(mask, nullptr);
  if (a < 0 || n == 0) return 0;
  // Gain 1 selects the low entry, and any other value the high one.
  const int32_t g = c->gain == 1 ? 0 : 1;
  const int32_t s1 = p->dac_entry_sizes[0], s2 = p->dac_entry_sizes[1], s3 = p->dac_entry_sizes[2];
  // Entries come in low/high pairs per rate, and group 2 holds all its 2a entries before the 2b
  // ones. With n = 3 rates, a = 1 and g = 1, groups 1, 2a and 3 use entry 3, while 2b uses 2 * (3
  // + 1) + 1 = 9. Multiplying by the entry size turns an entry into a word offset.
  const int32_t entries[4] = {(2 * a + g) * s1, (2 * a + g) * s2, (2 * (n + a) + g) * s2, (2 * a + g) * s3};
  if (i1 != nullptr) *i1 = entries[0];
  if (i2a != nullptr) *i2a = entries[1];
  if (i2b != nullptr) *i2b = entries[2];
  if (i3 != nullptr) *i3 = entries[3];
  // The listing is a side effect on request. It has no return value, so a file that cannot be
  // opened does not change the answer.
  if (get_private_byte(o, kPByteGainOffset) != 0) Dump_gain_offsets_Zor1D(o, a, n, g, entries);
  return 1;
}

namespace {
// The words of one row: all of them when a row holds up to eighteen, else
// the first nine, a mark, and the last nine; only words inside the group.
void Row_words(FILE* f, O* o, int32_t group, int32_t first, int32_t size) {
  // Fetches one word at a time, so a row running past the end of its group prints the words that
  // exist and skips the others.
  const auto word = [o, group](int32_t index, uint16_t* v) {
    const uint16_t* e = Dac_group_entries(o, group, index, 1);
    if (e != nullptr) *v = *e;
    return e != nullptr;
  };
  const auto run = [&](int32_t from, int32_t to) {
    uint16_t v;
    for (int32_t i = from; i < to; ++i)
      if (word(first + i, &v)) std::fprintf(f, " %04X", v);
  };
  // Eighteen is where the two runs of nine would just meet. A row of 40 prints words 0 to 8 and 31
  // to 39.
  if (size <= 18) {
    run(0, size);
  } else {
    run(0, 9);
    std::fputs(" ....\n          ....", f);
    run(size - 9, size);
  }
  std::fputs("\n\n", f);
}
}  // namespace

void Dump_gain_offsets_Zor1D(O* o, int32_t a, int32_t n, int32_t g, const int32_t entries[4]) {
  static constexpr const char* kName = "@@ZOR1D_Current_GainOffsetValues.txt";
  FILE* f = Open_app_file(kName, "w");
  if (f == nullptr) return;
  constexpr int32_t kWidth = 70;
  const Camera_private_block* p = private_block(o);
  // Raised to at least 1 because these sizes are divisors in the entry column below.
  const int32_t s1 = std::max<int32_t>(p->dac_entry_sizes[0], 1), s2 = std::max<int32_t>(p->dac_entry_sizes[1], 1),
                s3 = std::max<int32_t>(p->dac_entry_sizes[2], 1);
  Write_report_header(f, kName, kWidth, 0);
  Write_sensor_mode_block(o, f, 1, 1, kWidth);
  Write_adc_rate_line(f, o->controller_speed, n);
  Write_rule_line(f, '-', kWidth, 0, 0, 1);
  std::fprintf(f, "ADC Index: %-4d     (0-base)\n", a);
  std::fprintf(f, " Amp Mode: %s\n", g == 0 ? "Low Gain" : "High Gain");
  Write_rule_line(f, '-', kWidth, 0, 0, 1);
  std::fputs(" Group   : Entry: Offset: Register to program\n", f);
  // Dividing the offset by the entry size gets the entry back, and adding 1 makes it count from 1,
  // whereas the ADC index above counts from 0. Entry 9 of group 2 is thus listed as 10.
  std::fprintf(f, " Group 1 : %5d: %6d: Analog offset   (Reg: x1C & x1E)\n", entries[0] / s1 + 1, entries[0]);
  std::fprintf(f, " Group 2a: %5d: %6d: Normaize        (Reg: x62)\n", entries[1] / s2 + 1, entries[1]);
  std::fprintf(f, " Group 2b: %5d: %6d: Offset          (Reg: x64)\n", entries[2] / s2 + 1, entries[2]);
  std::fprintf(f, " Group 3 : %5d: %6d: Bias DAC        (Reg: x6D0)\n", entries[3] / s3 + 1, entries[3]);
  std::fputs(" Group 4 :  n/a :  n/a  : Aux/Shutter DAC (Reg: x6C6)\n", f);
  Write_rule_line(f, '-', kWidth, 0, 0, 1);
  std::fputs("Tbl Entry: Values to program\n", f);
  std::fputs(" Group 1 :", f);
  // Two words are printed here whatever the entry size, one for each register named above. Groups
  // 2 and 3 use their stored size, not the raised one, so a size of 0 prints an empty row.
  Row_words(f, o, 1, entries[0], 2);
  std::fputs(" Group 2a:", f);
  Row_words(f, o, 2, entries[1], p->dac_entry_sizes[1]);
  std::fputs(" Group 2b:", f);
  Row_words(f, o, 2, entries[2], p->dac_entry_sizes[1]);
  std::fputs(" Group 3 :", f);
  Row_words(f, o, 3, entries[3], p->dac_entry_sizes[2]);
  std::fputs(" Group 4 :", f);
  // Group 4 has no entry for the current rate and gain, so its first eight words are shown.
  Row_words(f, o, 4, 0, 8);
  Write_rule_line(f, '=', kWidth, 0, 0, 1);
  std::fclose(f);
}

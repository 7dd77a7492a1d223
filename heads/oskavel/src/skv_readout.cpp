// The readout programs of the Oskavel-LN and Zor_V families: one band
// builder and one clean builder driven by the family's readout variant, the
// time slots and scan-word mnemonics of both, and Oskavel-LN's intrapixel
// time query, gain/offset position and its listing.
#include <algorithm>
#include <array>
#include <cstring>

#include "diag/diag_heads.h"
#include "oskavel/oskavel.h"
#include "scan/readout_block.h"
#include "scan/scan_page.h"
#include "scan/superroi.h"
#include "zor/zor.h"

namespace {

using O = Controller_object;
using T = Slot_time;

// Nonzero lets the skip lines of a gap take the column binning of the band that follows. At 0 they
// are built with binning 1.
constexpr int kPByteGroupRule = 288;
// Nonzero leaves out the extra first line when no rows lie before the first band. Set_defaults_Skv
// writes 1 here.
constexpr int kPByteNoLineStart = 238;
constexpr int kPByteVerticalBinning = 237;
constexpr uint16_t kVsFsync = 2;

// Record words r0..r6 at byte offsets 0..12.
constexpr int16_t kR0 = 0, kR1 = 2, kR2 = 4, kR3 = 6, kR4 = 8, kR5 = 10, kR6 = 12;
constexpr int16_t kNone = -1;  // a slot that is always 0

// The position in this table is the slot number that Intrapixel_slot_time takes, so rows must not
// move. For T::Same the third field is another slot's number, not a record offset: 0 is IXV_DMY,
// 14 is IXH_DMY and 16 is IXH_NRML. Slots 1 to 3 all read r4, which is why the routines 1 to 3
// hold the same time.
constexpr std::array<Time_slot, 35> kCommonSlots = {{
    {"IXV_DMY       ", T::Milli, kR3},      {"IXV_IMG       ", T::Vertical, kR4},
    {"IXV_STR       ", T::Vertical, kR4},   {"IXV_IS        ", T::Vertical, kR4},
    {"IXV_EN_HZ     ", T::Same, 0},         {"IXV_END_EXPO  ", T::Same, 0},
    {"IXV_LP_MARK   ", T::Same, 0},         {"IXV_LP_EX_F   ", T::Same, 0},
    {"IXV_LP_EX_I   ", T::Same, 0},         {"IXV_LP_EX_L   ", T::Same, 0},
    {"IXV_SCANEXP   ", T::Same, 0},         {"IXV_SYNCEXP   ", T::Same, 0},
    {"IXV_BSY_CLR   ", T::Same, 0},         {"IXV_EOFRM     ", T::Same, 0},
    {"IXH_DMY       ", T::Horizontal, kR0}, {"IXH_SKIP      ", T::Horizontal, kR1},
    {"IXH_NRML      ", T::Horizontal, kR2}, {"IXH_BEGGP     ", T::Same, kNone},
    {"IXH_GROUP     ", T::Same, kNone},     {"IXH_ENDGP     ", T::Same, kNone},
    {"IXH_DBC       ", T::Same, kNone},     {"IXH_ENDDBC    ", T::Same, kNone},
    {"IXH_LP_MARK   ", T::Same, 14},        {"IXH_LP_EX_F   ", T::Same, 14},
    {"IXH_LP_EX_I   ", T::Same, 14},        {"IXH_LP_EX_L   ", T::Same, 14},
    {"IXH_BSY_CLR   ", T::Same, 14},        {"IXH_EOLN      ", T::Same, 14},
    {"IXH_BGP_PBC   ", T::Same, kNone},     {"IXH_GRP_PBC   ", T::Same, kNone},
    {"IXH_EGP_PBC   ", T::Same, kNone},     {"IXH_EGP_ENDPBC", T::Same, kNone},
    {"IXH_SEND_FI   ", T::Same, 14},        {"IXH_PAD_DD    ", T::Same, 14},
    {"IXH_ENDGP_SKIP", T::Same, kNone},
}};

// The family's slots follow the 35 common ones, so a tail's first row is slot 35. The time queries
// below rely on that number.
template <size_t N>
constexpr std::array<Time_slot, 35 + N> With_tail(const std::array<Time_slot, N>& tail) {
  // The braces matter: before C++20 a constexpr function may not leave a local uninitialized.
  std::array<Time_slot, 35 + N> out{};
  for (size_t i = 0; i < 35; ++i) out[i] = kCommonSlots[i];
  for (size_t i = 0; i < N; ++i) out[35 + i] = tail[i];
  return out;
}
// FSYNC takes its own time from r5 as slot 35, and the overhead from r6 is slot 36, which makes 37
// slots.
constexpr auto kSkvLNSlots = With_tail<2>({{{"IXV_NVL_FSYNC ", T::Vertical, kR5}, {"IXH_NVL_OVHD  ", T::Micro, kR6}}});
// Slot 35 repeats the time of slot 0, and slots 36 and 37 that of slot 16 (IXH_NRML), which makes
// 38 slots.
constexpr auto kZorVSlots = With_tail<3>(
    {{{"IXV_FSYNC     ", T::Same, 0}, {"IXH_BGN_NRML  ", T::Same, 16}, {"IXH_END_NRML  ", T::Same, 16}}});
static_assert(kSkvLNSlots.size() == kSkvLNTimeSlots && kZorVSlots.size() == kZorVTimeSlots, "slot counts");

// ---- Mnemonics ---------------------------------------------------------------------------
// Marks: [0] marked (blank line before), [1] line end (blank line after), [2] loop end.
constexpr Scan_mnemonic kVertical[] = {
    {1, "%s VS_I         ", false, false, false},
    {2, "%s FSYNC        ", false, false, false},
    {0x80, "%s H_EN (%d)", true, true, true},
    {0xFF, "%s EXSQ_DN      ", false, false, false},
};
// These flags lie above the low byte that holds the selectors of kVertical, so one scan word can
// carry a selector and flags together.
constexpr Scan_flag_mnemonic kVerticalFlags[] = {
    {0x0800, "%s JMP_MARK", false, false, false, false, false},
    {0x0400, "%s JMP_EXEC", false, false, true, false, false},
    {0x1000, "%s SCAN_EXP", true, false, false, false, false},
    {0x2000, "%s SYNC_EXP", true, false, false, false, false},
    {0x4000, "%s V_B_CLR ", true, false, false, false, false},
    {0x8000, "%s EOF     ", false, true, false, false, false},
};
// Row order counts: Oskavel-LN's table takes the first four rows by number, so BGN_NRML and
// END_NRML must stay last.
constexpr Scan_mnemonic kHorizontal[] = {
    {1, "%s SKIP         "}, {2, "%s NORMAL       "}, {8, "%s FRAME_INFO   "}, {9, "%s PAD_DD       "},
    {3, "%s BGN_NRML     "}, {4, "%s END_NRML     "},
};
constexpr Scan_flag_mnemonic kHorizontalFlags[] = {
    {0x0800, "%s JMP_MARK   ", false, false, false, false, false},
    {0x0400, "%s JMP_EXEC   ", false, false, true, false, false},
    {0x8000, "%s EOL (%d)", false, false, false, true, true},
};
template <typename R, int N>
constexpr int32_t Count(const R (&)[N]) {
  return N;
}
constexpr Scan_mnemonics kVerticalTable{"%s VT_DUMMY     ", kVertical, Count(kVertical), kVerticalFlags,
                                        Count(kVerticalFlags)};
// Oskavel-LN has the first four horizontal selectors, Zor_V all six.
constexpr Scan_mnemonics kHorizontalSkvLN{"%s HZ_DUMMY     ", kHorizontal, 4, kHorizontalFlags, Count(kHorizontalFlags)};
constexpr Scan_mnemonics kHorizontalZorV{"%s HZ_DUMMY     ", kHorizontal, Count(kHorizontal), kHorizontalFlags,
                                         Count(kHorizontalFlags)};

// ---- The band builder --------------------------------------------------------------------
struct Builder {
  // The fields up to line are filled by position in braces, so their order here must match both
  // places that create a Builder. H and V are left out there and start at 0.
  O* o;
  Scan_cursor hc, vc;
  bool shifts;  // S: rows move by vertical shifts (else each H_EN reads the next row)
  // Pixels clocked per line: the columns after prebinning plus the dummies before and after them.
  int32_t line;  // L
  // Words emitted so far in the horizontal and vertical programs. They end up in *hn and *vn.
  int32_t H = 0, V = 0;

  void Word(uint16_t w) { V += Emit_scan_word(vc, w); }
  // Rows skipped without vertical shifts: H_EN and a skip line each, a loop from 4 rows.
  void Skip_rows(int32_t rows, int32_t binning) {
    // Up to 3 rows are written out, each H_EN paired with its own skip line. With 10 rows the
    // vertical program loops 10 times over a single H_EN, and a single skip line is built for it.
    if (rows < 4) {
      for (int32_t i = 0; i < rows; ++i) {
        Word(kSwHEn);
        H += Build_skip_line(o, hc, line, binning, true);
      }
      return;
    }
    V += Emit_vertical_loop_mark(vc, kVtDummy);
    Word(kSwHEn);
    V += Emit_vertical_loop_exec(vc, kVtDummy, rows);
    H += Build_skip_line(o, hc, line, binning, true);
  }
  void Pass_rows(int32_t rows, int32_t binning) {
    // Touching bands have a gap of 0 and must leave no words behind, neither a block nor an empty
    // loop.
    if (rows <= 0) return;
    if (shifts) Build_row_shift_block(o, hc, vc, 1, rows, line, binning, &H, &V);
    else Skip_rows(rows, binning);
  }
  // One binned row's shifts (S = 1) before its H_EN.
  void Row_shifts(int32_t group, bool looped) {
    if (!shifts) return;
    // looped means the caller has already opened a vertical loop, so the shifts are written out
    // instead of nesting a second loop. Outside a loop a group of 4 or more gets its own, whose
    // mark and exec words are shifts themselves; the count passed is then group - 1, so 3 for a
    // group of 4.
    if (!looped && group >= 4) {
      V += Emit_vertical_loop_mark(vc, kVsI);
      V += Emit_vertical_loop_exec(vc, kVsI, group - 1);
    } else {
      for (int32_t i = 0; i < group; ++i) Word(kVsI);
    }
  }
  // A band's binned rows: one loop when it pays, else unrolled.
  int32_t Band(const Superroi_node* b, int32_t* binned) {
    // A group of 0 counts as 1, which also keeps the division below from dividing by zero.
    const int32_t group = std::max<int32_t>(b->group, 1);
    // Rows that do not fill a group give no line: rows 1 to 10 in groups of 3 make n = 3.
    const int32_t n = (b->end - b->start + 1) / group;
    if (group > 1) set_private_byte(o, kPByteVerticalBinning, 1);
    // A band shorter than its group emits nothing and leaves *binned as the caller set it.
    if (n <= 0) return 0;
    // The loop is chosen when its words pay off against n unrolled rows. With group 1 the test is
    // 5 < 4n, so two rows already loop. With group 8 it is 12 < 4n, so three rows are unrolled and
    // four loop.
    if (group + 4 < 4 * n) {
      V += Emit_vertical_loop_mark(vc, kVtDummy);
      Row_shifts(group, true);
      Word(kSwHEn);
      V += Emit_vertical_loop_exec(vc, kVtDummy, n);
      H += Build_roi_line_program(o, hc, b, binned);
    } else {
      // Unrolled, each row needs its own H_EN and its own line program, so the two programs stay
      // in step.
      for (int32_t i = 0; i < n; ++i) {
        Row_shifts(group, false);
        Word(kSwHEn);
        H += Build_roi_line_program(o, hc, b, binned);
      }
    }
    return n;
  }
};

// Takes the pointer by reference because the cursor is its address: emitting moves the caller's
// local copy forward. The cursor is valid as long as that local lives. A null buffer gives a null
// cursor.
Scan_cursor Cursor(uint16_t*& p) { return p != nullptr ? &p : nullptr; }

int32_t Prebinning(const O* o) { return std::max<int32_t>(o->h_divisor & 0xFFFF, 1); }

}  // namespace

Time_slots SkvLN_time_slots() { return {kSkvLNSlots.data(), static_cast<int32_t>(kSkvLNSlots.size())}; }
Time_slots ZorV_time_slots() { return {kZorVSlots.data(), static_cast<int32_t>(kZorVSlots.size())}; }

// Turns the regions into a list of bands, then emits the opening words, the rows before the first
// band, each band with the gap after it, and the end word. Answers 1 and sets the image size, or
// answers 0 with both counts 0 when there are no bands. The readout block and sensor_columns are
// changed for the time of the call and put back.
int32_t Build_readout_scan_Skv(O* o, uint16_t* h, int32_t* hn, uint16_t* v, int32_t* vn) {
  const Skv_family& f = *Skv_family_of(o);
  const int32_t columns = o->sensor_columns;
  // The prebinning factor f of word 7011; 0 counts as 1.
  const int32_t pre = Prebinning(o);
  Superroi_node* first = nullptr;
  int32_t bands = 0;
  // The regions of the object, or the whole sensor when none are defined.
  Scan_readout_block* rb = Readout_block(o);
  // Build_superroi takes its input from this block, so three fields are borrowed for the call and
  // restored right after it, before any return.
  const Scan_readout_block kept = *rb;
  if (o->regions_by_x != nullptr) rb->regions_flag = 1;
  // Here x runs along the rows and y along the columns; swapping the two would cut the regions at
  // the wrong sensor edge.
  rb->sensor_x_length = o->sensor_rows;
  rb->sensor_y_length = columns;
  const int32_t built = Build_superroi(o, &first, &bands);
  rb->regions_flag = kept.regions_flag;
  rb->sensor_x_length = kept.sensor_x_length;
  rb->sensor_y_length = kept.sensor_y_length;
  // sensor_columns is still untouched at this point, so this exit has nothing to restore.
  if (built == 0 || first == nullptr) {
    if (hn != nullptr) *hn = 0;
    if (vn != nullptr) *vn = 0;
    return 0;
  }
  // From here to the end of the build the object holds the prebinned width, in the same units as
  // the spans converted below.
  o->sensor_columns = columns / pre;
  for (Superroi_node* b = first; b != nullptr; b = b->next_band)
    for (Superroi_node* s = b->spans; s != nullptr; s = s->spans) {
      // Columns count from 1. With pre = 2 a span 5..8 becomes 3..4: (5 - 1) / 2 + 1 = 3 and 8 / 2
      // = 4.
      s->start = static_cast<int16_t>((s->start - 1) / pre + 1);
      s->end = static_cast<int16_t>(s->end / pre);
    }
  uint16_t* hp = h;
  uint16_t* vp = v;
  Builder w{o, Cursor(hp), Cursor(vp), true, o->sensor_columns + o->col_predummy + o->col_postdummy};
  const bool group_rule = get_private_byte(o, kPByteGroupRule) != 0;
  // The binning for skip lines next to a band is that of its first span, at least 1, and 1 when
  // the rule byte is 0 or the band has no spans.
  auto binning = [group_rule](const Superroi_node* b) {
    return group_rule && b->spans != nullptr ? std::max<int32_t>(b->spans->group, 1) : 1;
  };
  // Rows to pass before the first band: with 4 dummy rows and a band starting at row 11 this is 4
  // - 1 + 11 = 14.
  const int32_t lead = o->row_predummy - 1 + first->start;
  bool no_line_start = get_private_byte(o, kPByteNoLineStart) != 0;
  Camera_private_block* p = private_block(o);
  // Replaces the low half only: 0x00050003 becomes 0x00050001. Routine_time reads that half as the
  // slot number for parameters 329 and 545.
  p->family_readout_value = (p->family_readout_value & ~0xFFFF) | 1;
  w.Word(kSwExsqDn);
  if (f.readout.sensor_exception && o->sensor_type == kIntegrationSensor) {
    w.shifts = false;
    // With no lead rows this sends the sensor to Pass_rows(0), which emits nothing, instead of to
    // an extra first line.
    no_line_start = true;
  } else if (f.readout.lead_in) {
    w.Word(kVsFsync);
    w.Word(kSwHEn);
    w.H += Build_line_start(o, w.hc, w.line, 1, true);
  }
  if (lead == 0 && !no_line_start) {
    w.Word(kSwHEn);
    w.H += Build_line_start(o, w.hc, w.line, binning(first), true);
  } else {
    // Sensor 180 passes its lead rows as it passes its gaps: without shifts.
    w.Pass_rows(lead, binning(first));
  }
  int32_t widest = 0, rows = 0;
  for (const Superroi_node* b = first; b != nullptr; b = b->next_band) {
    int32_t binned = 0;
    rows += w.Band(b, &binned);
    widest = std::max(widest, binned);
    const Superroi_node* next = b->next_band;
    // Between bands ending at 100 and starting at 121 there are 20 rows. After the last band come
    // the rest of the sensor and the dummy rows: 1024 - 1000 + 6 = 30.
    const int32_t gap = next != nullptr ? next->start - b->end - 1 : o->sensor_rows - b->end + o->row_postdummy;
    w.Pass_rows(gap, binning(next != nullptr ? next : b));
  }
  w.Word(kSwEnd);
  // The list can go only now, since the loop above still follows its links.
  Free_superroi(first);
  if (hn != nullptr) *hn = w.H;
  if (vn != nullptr) *vn = w.V;
  o->sensor_columns = columns;
  // The width is scaled back to sensor columns: 512 prebinned columns with pre = 2 give 1024. The
  // height is the number of lines read and is not scaled.
  o->image_width = o->image_width2 = widest * pre;
  o->image_height = o->image_height2 = rows;
  return 1;
}

// The clean program starts at FSYNC without EXSQ_DN, moves param98 rows in one shift block and
// ends. It reads no bands and leaves the image size alone.
int32_t Build_clean_scan_Skv(O* o, uint16_t* h, int32_t* hn, uint16_t* v, int32_t* vn) {
  const Skv_family& f = *Skv_family_of(o);
  uint16_t* hp = h;
  uint16_t* vp = v;
  // The prebinned width is worked out in place here, so sensor_columns needs no restoring.
  Builder w{o, Cursor(hp), Cursor(vp), true, o->sensor_columns / Prebinning(o) + o->col_predummy + o->col_postdummy};
  w.Word(kVsFsync);
  if (f.readout.lead_in) {
    w.Word(kSwHEn);
    w.H += Build_line_start(o, w.hc, w.line, 1, true);
  }
  Build_row_shift_block(o, w.hc, w.vc, 1, o->param98 & 0xFFFF, w.line, 1, &w.H, &w.V);
  w.Word(kSwEnd);
  if (hn != nullptr) *hn = w.H;
  if (vn != nullptr) *vn = w.V;
  return 1;
}

// ---- Oskavel-LN's hooks -------------------------------------------------------------------------

double Get_intrapixel_time_SkvLN(O* o, bool horizontal, uint16_t selector) {
  // Only FSYNC has a time of its own here, in the first tail slot. A negative time tells the
  // caller that the family has no answer for the selector.
  return !horizontal && selector == kVsFsync ? Intrapixel_slot_time(o, 35) : -1.0;
}

double Get_intrapixel_time_Zor_V(O* o, bool horizontal, uint16_t selector) {
  if (!horizontal && selector == kVsFsync) return Intrapixel_slot_time(o, 35);
  if (horizontal && selector == 3) return Intrapixel_slot_time(o, 36);
  if (horizontal && selector == 4) return Intrapixel_slot_time(o, 37);
  return -1.0;
}

void Print_scan_word_SkvLN(O*, bool horizontal, uint16_t word, char* text, int32_t size, int32_t flags[3],
                           int32_t* line) {
  Print_scan_word_by_table_flags(horizontal ? kHorizontalSkvLN : kVerticalTable, word, text, size, flags, line);
}

void Print_scan_word_Zor_V(O*, bool horizontal, uint16_t word, char* text, int32_t size, int32_t flags[3],
                           int32_t* line) {
  Print_scan_word_by_table_flags(horizontal ? kHorizontalZorV : kVerticalTable, word, text, size, flags, line);
}

// Gives the word offset of the current rate's entry in each group: at rate index 2 with entry
// sizes 2, 10 and 8 the offsets are 4, 20 and 16. Any output pointer may be null. On 0, for a
// missing group or a rate not in the mask, no output is written.
int32_t Get_gain_offset_index_SkvLN(O* o, int32_t* g1, int32_t* g2, int32_t* g3) {
  const Camera_private_block* p = private_block(o);
  for (int32_t g = 0; g < 3; ++g)
    if (p->dac_groups[g] == nullptr) return 0;
  const int32_t i = Find_adc_rate_index(static_cast<uint32_t>(o->speed_mask), o->controller_speed);
  if (i < 0) return 0;
  const int32_t e[3] = {i * p->dac_entry_sizes[0], i * p->dac_entry_sizes[1], i * p->dac_entry_sizes[2]};
  if (g1 != nullptr) *g1 = e[0];
  if (g2 != nullptr) *g2 = e[1];
  if (g3 != nullptr) *g3 = e[2];
  if (get_private_byte(o, kPByteGainOffset) != 0) Dump_gain_offsets_SkvLN(o, i, e[0], e[1], e[2]);
  return 1;
}

void Dump_gain_offsets_SkvLN(O* o, int32_t i, int32_t g1, int32_t g2, int32_t g3) {
  constexpr int32_t kWidth = 70;
  FILE* f = Open_gain_offset_listing(o, kWidth);
  if (f == nullptr) return;
  const Camera_private_block* p = private_block(o);
  Write_adc_rate_line(f, o->controller_speed, List_adc_rates(static_cast<uint32_t>(o->speed_mask), nullptr));
  std::fprintf(f, "ADC Index: %-4d     (0-base)\n", i);
  Write_rule_line(f, '=', kWidth, 0, 0, 1);
  std::fputs("Tbl Entry: Index: Values to program\n", f);
  Write_rule_line(f, '-', kWidth, 0, 0, 1);
  // Listings print only the words that lie inside their entries.
  std::fprintf(f, "  Group 1: %5d:", g1);
  Print_entry_words(f, o, 1, g1, p->dac_entry_sizes[0], 0, 2);
  // Group 2 is sampled at its start, middle and end: with 20 words per entry these are words 0 to
  // 2, 10 to 11 and 17 to 19.
  const int32_t n2 = p->dac_entry_sizes[1];
  std::fprintf(f, "\n  Group 2: %5d:", g2);
  Print_entry_words(f, o, 2, g2, n2, 0, 3);
  std::fputs(" ....", f);
  Print_entry_words(f, o, 2, g2, n2, n2 / 2, 2);
  std::fputs(" ....", f);
  Print_entry_words(f, o, 2, g2, n2, n2 - 3, 3);
  std::fprintf(f, "\n  Group 3: %5d:", g3);
  Print_entry_words(f, o, 3, g3, p->dac_entry_sizes[2], 0, p->dac_entry_sizes[2]);
  std::fprintf(f, "\n  Group 4: %5d:", 0);
  // Group 4 is not chosen by rate, so the whole group is treated as one entry and its first 8
  // words are shown.
  Print_entry_words(f, o, 4, 0, static_cast<int32_t>(p->dac_entry_counts[3]) * p->dac_entry_sizes[3], 0, 8);
  std::fputs("\n", f);
  Write_rule_line(f, '=', kWidth, 0, 0, 1);
  std::fclose(f);
}

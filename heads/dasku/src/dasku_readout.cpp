// The Dasku readout programs: the intrapixel program of both products (from
// "dk2b.dat" or "daskuhsb.dat" through Brisk32, or from the NVRAM data
// base), its routine times, the readout and clean page builders, loops and
// the scan-word mnemonics. What differs between types 28 and 35 is one
// readout row (data file, block layout, kept summary, time rule, clean rule,
// listing names); the builders are shared.
#include <cmath>
#include <cstring>

#include "core/memory.h"
#include "dasku/dasku.h"
#include "diag/diag_heads.h"
#include "diag/diag_intrapixel.h"
#include "heads/intrapixel_db.h"
#include "intrapixel/brisk.h"
#include "scan/readout_block.h"
#include "scan/scan_page.h"
#include "scan/scan_time.h"
#include "scan/superroi.h"

namespace {

using O = Controller_object;

// The prefix gives the unit of an offset into the private block: kPByte counts bytes, kPHalf
// 16-bit halves, kPWord 32-bit words. Half 46 is therefore byte 92, and byte 232 is passed as word
// 58 (232 / 4). Mixing the units reads a neighbouring field without any error.
constexpr int kPByteSummary = 172;
constexpr int kPByteStateCounts = 888;
constexpr int kPByteSummaryScratch = 232;
constexpr int kPHalfVersionMajor = 46;  // 16-bit halves
constexpr int kPHalfLineGroup = 134;
constexpr int kPHalfShiftRoutine = 184;
constexpr int kPWordWholeSensorLoop = 83;
constexpr int kPWordScanBuilderOption = 79;
constexpr int kPWordFrameDump = 13;
constexpr int kPWordReadoutScheme = 332;
constexpr int kPByteSingleLine = 320;
constexpr int kPByteColumnGroupRule = 288;
constexpr int kPByteNoLoops = 352;
constexpr int kPBytePbcLine = 238;
constexpr int kPBytePbcEnable = 245;
constexpr int kPByteDoubledLineA = 300, kPByteDoubledLineB = 301;
constexpr int kPByteHorizontalBinning = 236, kPByteVerticalBinning = 237;
constexpr int32_t kCodeBufferBytes = 1024;
constexpr int32_t kStateCountBytes = 2 * BRISK_STATE_COUNT_WORDS;
// 28 bytes are 14 summary words, indices 0 to 13. The highest index used by a row is 13, the minor
// version of type 35, so a row that needs a later word must raise this too.
constexpr int32_t kSummaryKeptBytes = 28;  // bytes 172..199
constexpr int32_t kSlots = 43;

// ---- The readout rows of the two products -------------------------------------------------
struct Dasku_readout_row {
  int32_t type;
  const char* data_file;
  const char* listing;
  bool always_wide;             // blocks at 128 x i whatever the FPGA revision
  int32_t version_word;         // summary word of the code's major version (the minor follows)
  int32_t horizontal_word;      // summary word of the horizontal prescaler
  int32_t vertical_words[4];    // summary words of the vertical prescalers 0..3
  int32_t value68_word;         // summary word kept in private word 68
  bool value68_by_version;      // only when the previous build's major version is 2 or more
  double expo_clean_limit;      // us of the exposure-clean line
  bool hs;                      // the Dasku-HS time and clean rules
};
// Row 0 serves type 28 and row 1 type 35; Readout_row relies on that order. The version_word entry
// also claims the word after it, for the minor version.
constexpr Dasku_readout_row kRows[] = {
    {kDaskuType, "dk2b.dat", "@@Dasku_ProgrammedIntrpx.txt", false, 9, 4, {5, 6, 7, 8}, 11, true, 4.9, false},
    {kDaskuHsType, "daskuhsb.dat", "@@DaskuHS_ProgrammedIntrpx.txt", true, 12, 5, {8, 9, 10, 11}, 4, false, 2.0, true},
};
// Any type other than kDaskuHsType gets the type-28 row.
const Dasku_readout_row& Readout_row(const O* o) { return o->controller_type == kDaskuHsType ? kRows[1] : kRows[0]; }

// Base of the six or seven 64-word blocks on an FPGA without the wide intrapixel memory.
int32_t Narrow_block_base(int32_t rate) {
  switch (rate) {
    case 4: case 19: return 0x200;
    case 6: return 0xE00;
    case 8: return 0xC00;
    case 10: return 0xA00;
    case 11: return 0x800;
    case 12: return 0x600;
    case 13: return 0x400;
    default: return 0;
  }
}

// ---- Time slots ---------------------------------------------------------------------------
using T = Slot_time;
constexpr const char* kSlotNames[kSlots] = {
    "IXV_DMY       ", "IXV_IMG       ", "IXV_STR       ", "IXV_IS        ", "IXV_EN_HZ     ", "IXV_END_EXPO  ",
    "IXV_LP_MARK   ", "IXV_LP_EX_F   ", "IXV_LP_EX_I   ", "IXV_LP_EX_L   ", "IXV_SCANEXP   ", "IXV_SYNCEXP   ",
    "IXV_BSY_CLR   ", "IXV_EOFRM     ", "IXH_DMY       ", "IXH_SKIP      ", "IXH_NRML      ", "IXH_BEGGP     ",
    "IXH_GROUP     ", "IXH_ENDGP     ", "IXH_DBC       ", "IXH_ENDDBC    ", "IXH_LP_MARK   ", "IXH_LP_EX_F   ",
    "IXH_LP_EX_I   ", "IXH_LP_EX_L   ", "IXH_BSY_CLR   ", "IXH_EOLN      ", "IXH_BGP_PBC   ", "IXH_GRP_PBC   ",
    "IXH_EGP_PBC   ", "IXH_EGP_ENDPBC", "IXH_SEND_FI   ", "IXH_PAD_DD    ", "IXH_ENDGP_SKIP", "IXV_SETUP     ",
    "IXV_IMG_DG    ", "IXV_STR_DG    ", "IXV_IS_DG     ", "IXV_END_DG    ", "IXH_IDLE      ", "IXH_BGSKP     ",
    "IXH_DMP_SREG  ",
};
// Where a code's counts stand (byte offsets in the state-count record); -1: no time.
struct Count_places {
  int16_t setup, dummy, image, storage, both, idle, end_dg;
  Slot_time dummy_kind;
};
// The slot rules: the counted slots from the places, every other slot from
// an earlier one (Same with -1: 0).
struct Slot_table {
  Time_slot slots[kSlots];
};
// The meaning of source depends on the kind: for a counted slot it is a byte offset into the state
// counts, for Same it is the index of another slot. Each Same slot names a lower index than its
// own, so the table can be filled in one ascending pass.
constexpr Slot_table Make_slots(Count_places c) {
  Slot_table t{};
  // Slots that no later line sets keep this entry and read as 0, for example 6 to 9 and 22 to 25.
  for (int i = 0; i < kSlots; ++i) t.slots[i] = {kSlotNames[i], T::Same, -1};
  auto set = [&t](int i, Slot_time k, int16_t s) {
    // A negative place turns a counted slot into Same with source -1. Type 28 has no end_dg place,
    // so its slot 39 comes out as 0 here.
    t.slots[i].kind = s < 0 && k != T::Same ? T::Same : k;
    t.slots[i].source = s;
  };
  set(0, c.dummy_kind, c.dummy);
  set(1, T::Vertical, c.image);
  set(2, T::Vertical, c.storage);
  set(3, T::Vertical, c.both);
  // These vertical slots take the time of the dummy slot 0.
  for (int i : {4, 5, 10, 11, 12, 13}) set(i, T::Same, 0);
  // Six consecutive 16-bit counts: slot 14 reads offset 0, slot 15 offset 2, up to slot 19 at
  // offset 10.
  for (int i = 0; i < 6; ++i) set(14 + i, T::Horizontal, static_cast<int16_t>(2 * i));
  set(20, T::Same, 16);
  set(21, T::Same, 16);
  set(28, T::Same, 17);
  set(29, T::Same, 18);
  for (int i : {30, 31, 34}) set(i, T::Same, 19);
  for (int i : {26, 27, 32, 33}) set(i, T::Same, 14);
  set(35, T::Micro, c.setup);
  set(36, T::Same, 1);
  set(37, T::Same, 2);
  set(38, T::Same, 3);
  set(39, T::Micro, c.end_dg);
  set(40, T::Horizontal, c.idle);
  set(41, T::Same, 14);
  set(42, T::Same, 39);
  return t;
}
// Type 28, code version 2 or more; below 2 (dummy counted by the vertical
// prescaler before minor version 8); type 35.
constexpr Slot_table kSlots28 = Make_slots({14, 16, 18, 20, 22, 12, -1, T::Milli});
// Without an idle or end_dg place, slots 39 and 40 read as 0, and so does 42, which copies 39.
constexpr Slot_table kSlots28Old = Make_slots({12, 14, 16, 18, 20, -1, -1, T::Vertical});
constexpr Slot_table kSlots28OldMilli = Make_slots({12, 14, 16, 18, 20, -1, -1, T::Milli});
constexpr Slot_table kSlots35 = Make_slots({14, 16, 20, 22, 24, 12, 18, T::Milli});
constexpr int32_t kSlotIxvIs = 3, kSlotIxvEnHz = 4, kSlotIxvEofrm = 13, kSlotIxhSkip = 15, kSlotIxhEoln = 27;
constexpr double kStateUs = 0.0125;

// The copy through memcpy avoids reading the byte block through a pointer of another type. The
// const_cast is there just to obtain the address; nothing is written.
int16_t Half(const O* o, int half) {
  int16_t v;
  std::memcpy(&v, private_bytes(const_cast<O*>(o)) + 2 * half, 2);
  return v;
}
void Set_half(O* o, int half, int16_t v) { std::memcpy(private_bytes(o) + 2 * half, &v, 2); }
double* Slot_times(O* o) { return reinterpret_cast<double*>(private_block(o)->intrapixel_times); }

// The Dasku-HS horizontal state time (us) of the sensor and rate.
double Horizontal_state_us(const O* o) {
  // The rate comparison is in kHz. At exactly 30000 sensors 136 and 178 both get 1/90 us; above it
  // 136 stays there and 178 moves to 3/220 us. Other pairs use the standard 0.0125 us.
  const int32_t khz = Get_adc_rate_khz(o->controller_speed);
  if (o->sensor_type == 136 && khz >= 30000) return 1.0 / 90.0;
  if (o->sensor_type == 178 && khz == 30000) return 1.0 / 90.0;
  if (o->sensor_type == 178 && khz > 30000) return 3.0 / 220.0;
  return kStateUs;
}

void Write_time_listing(O* o) {
  double times[kSlots];
  for (int32_t i = 0; i < kSlots; ++i) times[i] = Intrapixel_slot_time(o, i);
  Write_value_list_file(o, "@@Dasku_PxExTm.txt", kSlotNames, 40, times, kSlots, "IntraPix Exec Time (usec)");
}

// ---- Mnemonics ----------------------------------------------------------------------------
constexpr Scan_mnemonic kVertical[] = {
    {0xFF, "%s EXSQ_DN      ", false, false, false}, {0x80, "%s H_EN (%d)", true, true, true},
    {1, "%s VS_I         ", false, false, false},    {2, "%s VS_S         ", false, false, false},
    {3, "%s VS_IS        ", false, false, false},    {0x11, "%s VS_I_DG      ", false, false, false},
    {0x12, "%s VS_S_DG      ", false, false, false}, {0x13, "%s VS_IS_DG     ", false, false, false},
    {0x14, "%s VS_END_DG    ", false, false, false}, {4, "%s VS_SETUP     ", false, true, false},
};
constexpr Scan_mnemonic kHorizontal[] = {
    {1, "%s SKIP         "},    {2, "%s NORMAL       "},    {3, "%s B_GROUP      "},    {4, "%s GROUP        "},
    {5, "%s E_GROUP      "},    {0x11, "%s E_GROUP_SKIP "}, {0x19, "%s B_GROUP_SKIP "}, {0x18, "%s IDLE         "},
    {6, "%s NRML_PBC     "},    {7, "%s NRML_E_PBC   "},    {0x13, "%s B_GRP_PBC    "}, {0x14, "%s GRP_PBC      "},
    {0x15, "%s E_GRP_PBC    "}, {0x17, "%s E_GRP_E_PBC  "}, {0x20, "%s DH_REG       "}, {8, "%s FRAME_INFO   "},
    {9, "%s PAD_DD       "},
};
// The selector codes of the two tables overlap, for example 1 is VS_I in one and SKIP in the
// other, so a word can be named only together with its direction.
constexpr Scan_mnemonics kVerticalTable = Scan_mnemonics_of("%s VT_DUMMY     ", kVertical, kScanVerticalFlags);
constexpr Scan_mnemonics kHorizontalTable = Scan_mnemonics_of("%s HZ_DUMMY     ", kHorizontal, kScanHorizontalFlags);

// ---- Builder helpers ----------------------------------------------------------------------
bool Pbc_enabled(const O* o) { return get_private_byte(o, kPBytePbcEnable) == 1; }
// The PBC switch (parameter 351) as the page builders read it too.
void Set_pbc_enable(O* o, uint8_t on) {
  set_private_byte(o, kPBytePbcEnable, on);
  Scan_settings(o)->pbc_usage = on == 1 ? 1 : 0;
}
// The answer depends on the enable byte, so it changes once Set_pbc_enable has switched PBC off.
// Callers that need it later must keep the first result.
bool Pbc_scheme(const O* o, int32_t mode) { return private_block(o)->pbc_mode == mode && Pbc_enabled(o); }

int32_t Readout_port(O* o) {
  // Starting from the normal port gives a defined result when the parameter call leaves the
  // variable untouched.
  int32_t port = kDaskuNormalPort;
  call_slot<int32_t>(o, kGetLongParam, int32_t{228}, &port);
  return port;
}

bool One_band_of_all_rows(const O* o, const Superroi_node* first) {
  // Rows are numbered from 1 and the end is inclusive, so a full band runs from 1 to sensor_rows.
  return first != nullptr && first->next_band == nullptr && first->start == 1 && first->end == o->sensor_rows;
}
bool Whole_sensor_unbinned(const O* o, const Superroi_node* first) {
  if (!One_band_of_all_rows(o, first) || first->group != 1) return false;
  const Superroi_node* span = first->spans;
  return span != nullptr && span->spans == nullptr && span->start == 1 && span->end == o->sensor_columns &&
         span->group == 1;
}
int32_t Column_group(const O* o, const Superroi_node* band) {
  // Only the first span of the band is looked at. A group of 0 or less becomes 1, so the result
  // can serve as a binning factor.
  if (get_private_byte(o, kPByteColumnGroupRule) == 0 || band->spans == nullptr) return 1;
  return band->spans->group > 0 ? band->spans->group : 1;
}

// The parameter is a reference because the cursor keeps the address of the builder's own pointer;
// that pointer must outlive the cursor. A null page gives a null cursor.
Scan_cursor Cursor(uint16_t*& p) { return p != nullptr ? &p : nullptr; }

void Finish(int32_t H, int32_t V, int32_t* hn, int32_t* vn) {
  if (hn != nullptr) *hn = H;
  if (vn != nullptr) *vn = V;
}

void Set_image_size(O* o, int32_t width, int32_t height) {
  o->image_width = o->image_width2 = width;
  o->image_height = o->image_height2 = height;
}

}  // namespace

// ---- Intrapixel program ----------------------------------------------------------------------

int32_t Program_intrapixel_Dasku(O* o) {
  Camera_private_block* p = private_block(o);
  const Dasku_readout_row& row = Readout_row(o);
  // The buffer belongs to this function: each return after this point has to free it first.
  auto* code = static_cast<uint16_t*>(Alloc_memory(kCodeBufferBytes));
  if (code == nullptr) {
    o->status = kObjStatusFailure;
    return 0;
  }
  std::memset(code, 0, kCodeBufferBytes);
  uint16_t summary[BRISK_SUMMARY_WORDS] = {};
  uint16_t states[BRISK_STATE_COUNT_WORDS] = {};
  static_assert(BRISK_SUMMARY_WORDS * 2 >= kSummaryKeptBytes, "the summary holds the kept words");
  // The words of the last build serve as input to the code lookup, so they are loaded before the
  // version pair is reset.
  std::memcpy(summary, private_bytes(o) + kPByteSummary, kSummaryKeptBytes);
  // Marks the version as not filled in. If the source leaves the pair alone, the major version is
  // stored as int16 -1 and the minor as 0, which selects the oldest type-28 time table.
  summary[row.version_word] = 0xFFFF;
  summary[row.version_word + 1] = 0;
  set_private_word(o, kPByteSummaryScratch / 4, 0);
  int32_t ok = 0;
  if (p->intrapixel_source == kIntrapixelFromNvram) {
    ok = Get_intrapixel_code_from_nvram(o, code, kCodeBufferBytes, summary, states);
  } else {
    ok = ZyCM_Define_Intrapixel_Pattern(code, nullptr, o->sensor_type, o->controller_speed, Readout_port(o), summary,
                                        states, get_byte(o, kBSlot59Byte), get_byte(o, kBSlot57Byte), row.data_file);
  }
  if (ok == 0) {
    Write_intrapixel_failure_log(o);
    o->status = kObjStatusFailure;
    Free_memory(code);
    return 0;
  }
  // The block count and word 68 follow the version kept from the previous build.
  const bool kept_v2 = Half(o, kPHalfVersionMajor) >= 2;
  const int32_t blocks = Get_intrapixel_mode(o);
  const bool wide = row.always_wide || (Dasku_ext(o) != nullptr && Dasku_ext(o)->wide_intrapixel != 0);
  const int32_t stride = wide ? 128 : 64;
  const int32_t base = wide ? 0 : Narrow_block_base(o->controller_speed);
  // The listing is closed before the download result is tested, so the failure path does not leave
  // it open.
  FILE* listing = Open_intrapixel_listing(o, row.listing);
  // Every block is checked against the buffer before anything is sent.
  ok = Download_intrapixel_blocks(o, code, kCodeBufferBytes, blocks, stride, listing, base);
  Close_diag_log_file(listing);
  Free_memory(code);
  if (ok == 0) {
    o->status = kObjStatusFailure;
    return 0;
  }
  std::memcpy(private_bytes(o) + kPByteStateCounts, states, kStateCountBytes);
  // Type 35 always takes its summary word. Type 28 takes word 11 only if the kept major version
  // was at least 2: with 1 kept and new code of version 2, this build stores 0 and the next one
  // stores the word.
  p->readout_value68 = !row.value68_by_version || kept_v2 ? summary[row.value68_word] : 0;
  p->prescalers[0] = summary[row.horizontal_word];
  for (int i = 0; i < 4; ++i) p->prescalers[1 + i] = summary[row.vertical_words[i]];
  // The version must be stored before the times are built, since Build_intrapixel_times_Dasku
  // reads these halves to choose its slot table.
  Set_half(o, kPHalfVersionMajor, static_cast<int16_t>(summary[row.version_word]));
  Set_half(o, kPHalfVersionMajor + 1, static_cast<int16_t>(summary[row.version_word + 1]));
  if (row.hs) Build_intrapixel_times_DaskuHS(o, states);
  else Build_intrapixel_times_Dasku(o, states);
  const int32_t pbc[4] = {summary[0], summary[1], summary[2], summary[3]};
  // The scan pages contain PBC lines, so a changed mode or count marks the ROI and the clean
  // patterns for another build. With equal values no mark is added, which avoids programming them
  // again for nothing.
  if (pbc[0] != p->pbc_mode || pbc[1] != p->pbc_counts[0] || pbc[2] != p->pbc_counts[1] || pbc[3] != p->pbc_counts[2]) {
    p->pbc_mode = pbc[0];
    for (int i = 0; i < 3; ++i) p->pbc_counts[i] = pbc[1 + i];
    o->Readout_update_mask |= kRoRoi;
    o->Hw_update_mask |= kHwPreCleanPattern | kHwCleanPattern | kHwAdcSpeed;
  }
  return 1;
}

// The product row follows from the object's type and not from the entry point, so both names run
// the same code.
int32_t Program_intrapixel_DaskuHS(O* o) { return Program_intrapixel_Dasku(o); }

// ---- Intrapixel times ------------------------------------------------------------------------

void Build_intrapixel_times_Dasku(O* o, const void* state_counts) {
  if (state_counts == nullptr) return;
  // Version 1.7 takes kSlots28Old, 1.8 takes kSlots28OldMilli, and 2.0 or later takes kSlots28
  // whatever the minor version.
  const Slot_table& t = Half(o, kPHalfVersionMajor) >= 2  ? kSlots28
                        : Half(o, kPHalfVersionMajor + 1) < 8 ? kSlots28Old
                                                              : kSlots28OldMilli;
  Build_time_table(o, state_counts, Time_slots_of(t.slots));
  // Slot 42 copied slot 39 while the table was built, when it was still 0, so both have to be set
  // here.
  Slot_times(o)[39] = Slot_times(o)[42] = 10.0;
  Write_time_listing(o);
}

void Build_intrapixel_times_DaskuHS(O* o, const void* state_counts) {
  if (state_counts == nullptr) return;
  Build_time_table(o, state_counts, Time_slots_of(kSlots35.slots));
  // Every horizontal slot runs at the sensor's state time.
  const double scale = Horizontal_state_us(o) / kStateUs;
  double* t = Slot_times(o);
  // Slots that are copies were resolved before this point, so the copies need the factor as well.
  // Slot 42 is left out because it copies slot 39, which is a time in microseconds and not a count
  // of horizontal states.
  for (int i = 14; i <= 34; ++i) t[i] *= scale;
  t[40] *= scale;
  t[41] *= scale;
  Write_time_listing(o);
}

double Get_intrapixel_time_Dasku(O* o, bool horizontal, uint16_t selector) {
  // The position in the array is the offset from the first slot: vertical 0x12 is entry 2 and
  // gives slot 37, horizontal 0x19 is entry 1 and gives slot 41. Reordering an array changes the
  // times returned.
  static constexpr uint16_t kVerticalSel[] = {kVsSetup, 0x11, 0x12, 0x13, 0x14};
  static constexpr uint16_t kHorizontalSel[] = {0x18, 0x19, 0x20};
  if (!horizontal) {
    for (int i = 0; i < 5; ++i)
      if (selector == kVerticalSel[i]) return Intrapixel_slot_time(o, 35 + i);
  } else {
    for (int i = 0; i < 3; ++i)
      if (selector == kHorizontalSel[i]) return Intrapixel_slot_time(o, 40 + i);
  }
  // A real slot time is not negative, so -1 marks a selector without a slot here.
  return -1.0;
}

int32_t Use_scan_loops_Dasku(O* o, int32_t scan_kind) {
  if (scan_kind != kScanReadout) return 1;
  // The private byte wins over the firmware revision. Both apply to readout pages only, as the
  // other scan kinds have returned 1 already.
  if (get_private_byte(o, kPByteNoLoops) != 0) return 0;
  return private_block(o)->fpga_revision >= 768 ? 1 : 0;
}

// ---- Readout programs ------------------------------------------------------------------------

int32_t Build_readout_scan_Dasku(O* o, uint16_t* h, int32_t* hn, uint16_t* v, int32_t* vn) {
  const int32_t s = o->sensor_type;
  // The full-frame page needs all of these at once: one of four sensors, the builder option, the
  // single-line byte and a custom geometry. Otherwise the page is built from the regions.
  if ((s == 151 || s == 152 || s == 160 || s == 161) && get_private_word(o, kPWordScanBuilderOption) == 1 &&
      get_private_byte(o, kPByteSingleLine) != 0 && o->custom_geometry != 0)
    return Build_full_frame_readout_Dasku(o, h, hn, v, vn);
  return Build_roi_readout_scan_Dasku(o, h, hn, v, vn);
}

// Writes both pages in one pass through shared cursors while H and V add up the word counts. It
// changes the PBC switch and col_predummy of the object for the duration of the build and puts
// them back at the end, so a new early return must restore them too.
int32_t Build_roi_readout_scan_Dasku(O* o, uint16_t* h, int32_t* hn, uint16_t* v, int32_t* vn) {
  Dasku_ext_record* x = Dasku_ext(o);
  uint16_t* hp = h;
  uint16_t* vp = v;
  const Scan_cursor hc = Cursor(hp), vc = Cursor(vp);
  const int32_t m = o->sensorMode;
  const int32_t port = Readout_port(o);
  const bool em = port == kDaskuEmPort;
  int32_t L = o->sensor_columns + o->col_predummy + o->col_postdummy;
  // 1.
  int32_t band_count = 0;
  // The band list is owned here and must be freed once. The only return before that is the one for
  // an empty list.
  Superroi_node* first = Build_region_bands(o, &band_count);
  if (first == nullptr) return 0;
  // Rows to shift away before the first band: with 2 pre-dummy rows and a band starting at row 101
  // this is 102.
  int32_t rows_before = o->row_predummy + first->start - 1;
  const int32_t b = Column_group(o, first);
  // 2.
  int32_t q = m == 2 ? kVsS : kVsIS;
  const bool pbc_line_flag = get_private_byte(o, kPBytePbcLine) != 0 || Pbc_scheme(o, 2);
  const uint8_t hbin_before = get_private_byte(o, kPByteHorizontalBinning);
  const uint8_t vbin_before = get_private_byte(o, kPByteVerticalBinning);
  const uint8_t pbc_enable = get_private_byte(o, kPBytePbcEnable);
  // Writing the value just read looks idle, but it brings pbc_usage into line with the private
  // byte before a page word is built.
  Set_pbc_enable(o, pbc_enable);
  const int32_t col_predummy = o->col_predummy;
  // 3.
  const bool cft = Check_custom_ft_readout(o) != 0;
  // 4: the pre-dummy PBC line is not read on the EM port.
  bool doubled = false;
  // Kept in a variable because the switch-off below makes the same question answer false. It holds
  // for PBC mode 1 only, so the later tests for mode 2 are not affected.
  const bool em_pbc_off = em && Pbc_scheme(o, 1);
  if (em_pbc_off) {
    Set_pbc_enable(o, 0);
    if (get_private_byte(o, kPByteDoubledLineA) != 0 && get_private_byte(o, kPByteDoubledLineB) != 0) {
      // The line is lengthened by a whole line of pre-dummy pixels. With 1000 columns and 10
      // dummies on each side, L goes from 1020 to 2040 and col_predummy from 10 to 1030; columns
      // plus dummies still add up to L.
      o->col_predummy += L;
      L *= 2;
      doubled = true;
    }
  }
  Scan_settings(o)->readout_mode = port;
  // 5.
  set_private_word(o, kPWordWholeSensorLoop, 0);
  // The two flags start from 0 for this build. Step 17 compares their final values with the saved
  // ones to see whether the binning changed.
  set_private_byte(o, kPByteHorizontalBinning, 0);
  set_private_byte(o, kPByteVerticalBinning, 0);
  Set_half(o, kPHalfShiftRoutine, static_cast<int16_t>(m == 2 ? 2 : 1));
  Find_roi_binning(o, first, 1);
  // 6.
  if (x != nullptr && x->emccd_switch1 != 0)
    x->emccd_switch2 = o->custom_geometry != 0 && o->row_predummy == 0 && o->row_postdummy == 0 &&
                               One_band_of_all_rows(o, first) && first->group == o->sensor_rows
                           ? 1
                           : 0;
  int32_t H = 0, V = 0;
  // 7: lead-ins.
  bool lead_in = false;
  const uint16_t exposure = Get_exposure_word(o);
  if (m == 3) {
    V += Build_kinetics_shifts(o, vc, kVsIS, exposure);
    q = kVsI;
    lead_in = true;
  } else if (m == 9) {
    // Only mode 9 can select the looped readout. The word was set to 0 above, so another mode does
    // not inherit it from an earlier build.
    set_private_word(o, kPWordWholeSensorLoop, Whole_sensor_unbinned(o, first) ? 1 : 0);
    V += Build_spectra_kinetics_shifts(o, vc, first, 1, 2, exposure);
    lead_in = true;
  }
  // 8.
  V += Emit_scan_word(vc, kSwExsqDn);
  // The kinetics lead-ins take the place of the setup word.
  if (!lead_in) V += Emit_scan_word(vc, kVsSetup);
  // 9.
  if (m == 2) {
    Build_ft_shift_block(o, hc, vc, kVsIS, true, 3, 15, 40, &H, &V);
  } else if (m == 4) {
    V += Emit_scan_word(vc, kVsIS);
    V += Emit_scan_word(vc, kSwBusyClear);
  }
  // 10.
  if (Pbc_scheme(o, 2)) {
    if (m == 1 && rows_before > 0) {
      // The row shifted here is taken off the count, so step 11 does not shift it twice. If it was
      // the only one, step 11 adds nothing, because mode 2 also sets pbc_line_flag.
      --rows_before;
      V += Emit_scan_word(vc, static_cast<uint16_t>(q));
    }
    Set_half(o, kPHalfLineGroup, static_cast<int16_t>(b));
    Build_pbc_frame_line(o, hc, &H, vc, &V);
  }
  // 11.
  if (rows_before > 0) {
    Build_row_shift_block(o, hc, vc, q, rows_before, L, b, &H, &V);
  } else if (!pbc_line_flag) {
    // With no rows to shift and no PBC line, no earlier word has started a horizontal line, so one
    // is started explicitly.
    V += Emit_scan_word(vc, kSwHEn);
    H += Build_line_start(o, hc, L, b, true);
  }
  int32_t longest = 0, binned_rows = 0;
  const bool gap_short = em && !doubled && !cft;
  if (get_private_word(o, kPWordWholeSensorLoop) == 1) {
    // 12.
    Build_looped_readout_Dasku(o, hc, vc, first, q, &H, &V, &longest, &binned_rows);
  } else {
    // 13, 14: the bands and the rows between and below them.
    int32_t start = 1;
    for (const Superroi_node* band = first; band != nullptr; band = band->next_band) {
      int32_t shifted = 0;
      // Rows strictly between two bands: an end at 100 and a next start at 121 leave 20. Adjacent
      // bands leave 0.
      if (band->next_band != nullptr) shifted = band->next_band->start - band->end - 1;
      else if (!(m == 2 && x != nullptr && x->ft_tail != 0)) shifted = o->sensor_rows - band->end + o->row_postdummy;
      // On the EM port the band's last line comes out behind one of these rows.
      const int32_t gap = shifted > 0 && gap_short ? shifted - 1 : shifted;
      // PBC applies to the lines of the band alone. It is on around the band scan and off again
      // for the row shifts that follow.
      if (em_pbc_off) Set_pbc_enable(o, pbc_enable);
      int32_t line = 0, rows = 0;
      if (cft) Build_pipeline_band_scan(o, hc, vc, band, q, &H, &V, &line, &rows);
      else Build_band_scan(o, hc, vc, band, q, &H, &V, &line, &rows, start, shifted > 0 ? 1 : 0);
      if (em_pbc_off) Set_pbc_enable(o, 0);
      binned_rows += rows;
      if (line > longest) longest = line;
      if (gap > 0) Build_row_shift_block(o, hc, vc, q, gap, L, Column_group(o, band), &H, &V);
      // This tests shifted and not gap: with a single row between bands on the EM port the gap is
      // 0 and no shift block is written, yet the next band still begins as after a shift.
      start = shifted > 0 ? 1 : 0;
    }
    if (m == 1 && get_private_word(o, kPWordReadoutScheme) == 2 && (o->acqmode_next == 1 || o->acqmode_next == 20) &&
        get_private_word(o, kPWordFrameDump) != 0)
      Build_row_shift_block(o, hc, vc, q, o->sensor_rows + o->row_predummy + o->row_postdummy, L, 1, &H, &V);
  }
  // 15.
  V += Emit_scan_word(vc, kSwEnd);
  Free_superroi(first);
  Finish(H, V, hn, vn);
  // 16.
  Set_image_size(o, longest, binned_rows);
  // 17: the gain/offset rows depend on the binning.
  if (get_private_byte(o, kPByteHorizontalBinning) != hbin_before ||
      get_private_byte(o, kPByteVerticalBinning) != vbin_before) {
    o->Hw_update_mask |= kHwAdcOffset;
    Add_csc_updates_Dasku(o, kDaskuDac);
  }
  // 18.
  Set_pbc_enable(o, pbc_enable);
  // Without this, a doubled line would be added again on top of the longer pre-dummy at the next
  // build.
  o->col_predummy = col_predummy;
  return 1;
}

void Build_looped_readout_Dasku(O* o, Scan_cursor hc, Scan_cursor vc, const Superroi_node* band, int32_t q, int32_t* hw,
                                int32_t* vw, int32_t* binned_line, int32_t* binned_rows) {
  if (Readout_port(o) == kDaskuEmPort) {
    *vw += Emit_vertical_shifts(o, vc, band->group > 0 ? band->group : 1, static_cast<uint16_t>(q), true, true);
    *hw += Build_pixel_run(o, hc, o->sensor_columns + o->col_predummy + o->col_postdummy, 1, kHzSkip, true, true);
  }
  Build_looped_band_scan(o, hc, vc, band, q, hw, vw, binned_line, binned_rows);
}

// Reads one image row of sensor_columns pixels without building a region list. The remaining rows
// are shifted out and a skipped line follows.
int32_t Build_full_frame_readout_Dasku(O* o, uint16_t* h, int32_t* hn, uint16_t* v, int32_t* vn) {
  uint16_t* hp = h;
  uint16_t* vp = v;
  const Scan_cursor hc = Cursor(hp), vc = Cursor(vp);
  const int32_t n = o->sensor_columns;
  const uint16_t g = o->sensorMode == 2 ? kVsS : kVsIS;
  const uint8_t pbc_enable = get_private_byte(o, kPBytePbcEnable);
  Set_pbc_enable(o, pbc_enable);
  if (Readout_port(o) == kDaskuEmPort && Pbc_scheme(o, 1)) Set_pbc_enable(o, 0);
  Set_half(o, kPHalfShiftRoutine, static_cast<int16_t>(g));
  int32_t H = 0, V = 0;
  V += Emit_scan_word(vc, kSwExsqDn);
  V += Emit_scan_word(vc, kVsSetup);
  V += Emit_vertical_shifts(o, vc, o->row_predummy, g, true, true);
  // These three runs form a single line: dummies, sensor columns, dummies. Only the last passes
  // true as its final argument, so the order and that argument belong together.
  H += Build_pixel_run(o, hc, o->col_predummy, 1, kHzSkip, true, false);
  H += Build_pixel_run(o, hc, n, 1, kHzNormal, true, false);
  H += Build_pixel_run(o, hc, o->col_postdummy, 1, kHzSkip, true, true);
  V += Emit_vertical_shifts(o, vc, o->sensor_rows, g, true, true);
  H += Build_pixel_run(o, hc, o->sensor_columns + o->col_predummy + o->col_postdummy, 1, kHzSkip, true, true);
  V += Emit_scan_word(vc, kSwEnd);
  Finish(H, V, hn, vn);
  Set_image_size(o, n, 1);
  Set_pbc_enable(o, pbc_enable);
  return 1;
}

// ---- Clean programs --------------------------------------------------------------------------

int32_t Expo_clean_pixels_Dasku(O* o) {
  const Dasku_readout_row& row = Readout_row(o);
  double sum = Intrapixel_slot_time(o, kSlotIxvEnHz) + Intrapixel_slot_time(o, kSlotIxvEofrm) +
               Intrapixel_slot_time(o, kSlotIxhEoln);
  if (!row.hs) sum += Intrapixel_slot_time(o, kSlotIxvIs);
  const double skip = Intrapixel_slot_time(o, kSlotIxhSkip);
  // A skip time of 0 (or not a number) gives the shortest line, as a sum above the limit does.
  if (!(skip > 0.0) || !std::isfinite(skip)) return 1;
  const double k = std::trunc((row.expo_clean_limit - sum) / skip);
  if (!(k >= 1.0)) return 1;
  // The bound is applied to the double, before the cast, because converting a value beyond the
  // int32 range is undefined.
  return k > 65535.0 ? 65535 : static_cast<int32_t>(k);
}

int32_t Build_clean_scan_Dasku(O* o, uint16_t* h, int32_t* hn, uint16_t* v, int32_t* vn) {
  const int32_t kind = Get_scan_kind(o);
  const Dasku_readout_row& row = Readout_row(o);
  // The pre-clean page is built with param60 at 11, so the real value is kept and put back right
  // after that page.
  const int32_t cleans = o->param60;
  const uint8_t pbc_enable = get_private_byte(o, kPBytePbcEnable);
  Set_pbc_enable(o, pbc_enable);
  const bool em_pbc_off = Readout_port(o) == kDaskuEmPort && Pbc_scheme(o, 1);
  // The pre-clean page keeps PBC as the user set it, even on the EM port.
  if (em_pbc_off && kind != kScanPreClean) Set_pbc_enable(o, 0);
  uint16_t* hp = h;
  uint16_t* vp = v;
  const Scan_cursor hc = Cursor(hp), vc = Cursor(vp);
  int32_t H = 0, V = 0, result = 1;
  if (kind == kScanPreClean) {
    o->param60 = 11;
    int32_t line = o->serial_length;
    // A speed class of 4 makes the line four times as long; a class of 0 or less counts as 1, so
    // the line cannot vanish.
    if (row.hs && Dasku_ext(o) != nullptr) line *= Dasku_ext(o)->speed_class > 1 ? Dasku_ext(o)->speed_class : 1;
    if (Pbc_scheme(o, 2)) {
      V += Emit_scan_word(vc, kVsIS);
      Build_pbc_frame_line(o, hc, &H, vc, &V);
    }
    // Two blocks of 10 rows, 20 in total.
    for (int i = 0; i < 2; ++i) Build_row_shift_block(o, hc, vc, kVsIS, 10, line, 1, &H, &V);
    V += Emit_scan_word(vc, kSwEnd);
    o->param60 = cleans;
    Finish(H, V, hn, vn);
  } else if (kind == kScanContClean) {
    // The shared builder gets the original page pointers and fills in the counts itself, so the
    // local cursors and Finish are not used here or in the last branch.
    result = Build_cont_clean_scan(o, h, hn, v, vn);
  } else if (kind == kScanExpoClean) {
    const int32_t k = Expo_clean_pixels_Dasku(o);
    if (!row.hs) {
      Build_row_shift_block(o, hc, vc, o->sensorMode == 2 ? kVsS : kVsIS, 1, k, 1, &H, &V);
    } else {
      // Type 35 cleans the serial register without a vertical shift: the vertical page only
      // enables the horizontal one, which carries its own end word.
      H += Build_pixel_run(o, hc, k, 1, kHzSkip, false, false);
      H += Emit_scan_word(hc, kSwEnd);
      V += Emit_scan_word(vc, kSwHEn);
    }
    V += Emit_scan_word(vc, kSwEnd);
    Finish(H, V, hn, vn);
  } else {
    result = Build_clean_scan(o, h, hn, v, vn);
  }
  // The branches meet here, so PBC is restored for each kind of clean.
  Set_pbc_enable(o, pbc_enable);
  return result;
}

int32_t Build_clean_scan_DaskuHS(O* o, uint16_t* h, int32_t* hn, uint16_t* v, int32_t* vn) {
  return Build_clean_scan_Dasku(o, h, hn, v, vn);
}

// ---- Mnemonics -------------------------------------------------------------------------------

void Print_scan_word_Dasku(O*, bool horizontal, uint16_t word, char* text, int32_t size, int32_t flags[3],
                           int32_t* line) {
  Print_scan_word_by_table_flags(horizontal ? kHorizontalTable : kVerticalTable, word, text, size, flags, line);
}

// The Gulta camera's readout programs: the intrapixel program (from
// "gultab.dat" through Brisk32, or from the NVRAM data base), its routine
// times, the readout and clean page builders, the scan-word mnemonics and
// the gain/offset index with its listing.
#include <algorithm>
#include <cstring>

#include "core/memory.h"
#include "diag/diag_heads.h"
#include "diag/diag_intrapixel.h"
#include "gulta/gulta.h"
#include "heads/intrapixel_db.h"
#include "intrapixel/brisk.h"
#include "scan/readout_block.h"
#include "scan/scan_page.h"
#include "scan/superroi.h"

namespace {

using O = Controller_object;

// Offsets into the private block, named by unit: PByte counts bytes, PHalf 16-bit halves and PWord
// 32-bit words. Byte 232 is where summary word 30 lands, as 172 + 2 * 30 = 232, so the scratch
// field and the summary share one layout.
constexpr int kPByteSummary = 172;
constexpr int kPByteStateCounts = 888;
constexpr int kPByteSummaryScratch = 232;
constexpr int kPHalfVersionMajor = 46;  // 16-bit halves
constexpr int kPHalfLineGroup = 134;
constexpr int kPWordWholeSensorLoop = 83;
constexpr int kPWordEarlyClear = 71;
constexpr int kPWordKupfelRows = 85, kPWordKupfelAccumulations = 86, kPWordKupfelFrames = 87;
constexpr int kPByteKupfel = 336;
constexpr int kPByteColumnGroupRule = 288;
constexpr int kPByteNoLoops = 352;
constexpr int kPByteNoLineStart = 238;
constexpr int kPByteHorizontalBinning = 236, kPByteVerticalBinning = 237;
constexpr int32_t kStateCountBytes = 2 * BRISK_STATE_COUNT_WORDS;
// The kept 24 bytes are summary words 0 to 11, which ends just after the version pair in words 10
// and 11.
constexpr int32_t kSummaryKeptBytes = 24;  // bytes 172..195
constexpr const char* kDataFile = "gultab.dat";
constexpr uint16_t kHzFrameInfo = 8, kHzPadDd = 9;

using T = Slot_time;
// The 39 slots: the names of the listing and where each time comes from.
constexpr Time_slot kSlots[kGultaTimeSlots] = {
    {"IXV_DMY       ", T::Milli, 16},      {"IXV_IMG       ", T::Vertical, 18},
    {"IXV_STR       ", T::Vertical, 20},   {"IXV_IS        ", T::Vertical, 22},
    {"IXV_EN_HZ     ", T::Same, 0},        {"IXV_END_EXPO  ", T::Same, 0},
    {"IXV_LP_MARK   ", T::Same, 0},        {"IXV_LP_EX_F   ", T::Same, 0},
    {"IXV_LP_EX_I   ", T::Same, 0},        {"IXV_LP_EX_L   ", T::Same, 0},
    {"IXV_SCANEXP   ", T::Same, 0},        {"IXV_SYNCEXP   ", T::Same, 0},
    {"IXV_BSY_CLR   ", T::Same, 0},        {"IXV_EOFRM     ", T::Same, 0},
    {"IXH_DMY       ", T::Horizontal, 0},  {"IXH_SKIP      ", T::Horizontal, 2},
    {"IXH_NRML      ", T::Horizontal, 4},  {"IXH_BEGGP     ", T::Horizontal, 6},
    {"IXH_GROUP     ", T::Horizontal, 8},  {"IXH_ENDGP     ", T::Horizontal, 10},
    {"IXH_DBC       ", T::Same, 16},       {"IXH_ENDDBC    ", T::Same, 16},
    {"IXH_LP_MARK   ", T::Same, 14},       {"IXH_LP_EX_F   ", T::Same, 14},
    {"IXH_LP_EX_I   ", T::Same, 14},       {"IXH_LP_EX_L   ", T::Same, 14},
    {"IXH_BSY_CLR   ", T::Same, 14},       {"IXH_EOLN      ", T::Same, 14},
    {"IXH_BGP_PBC   ", T::Same, 17},       {"IXH_GRP_PBC   ", T::Same, 18},
    {"IXH_EGP_PBC   ", T::Same, 19},       {"IXH_EGP_ENDPBC", T::Same, 19},
    {"IXH_SEND_FI   ", T::Same, 14},       {"IXH_PAD_DD    ", T::Same, 14},
    {"IXH_ENDGP_SKIP", T::Same, 19},       {"IXV_SETUP     ", T::Micro, 14},
    {"IXV_VS_REV    ", T::Same, 3},        {"IXH_IDLE_GLTA ", T::Horizontal, 12},
    {"IXH_BGSKP_GLTA", T::Same, 17},
};
// A row's position in the table above is its slot number. These two constants, slots 2 and 3 in
// Get_vertical_shift_time_Gulta and slots 35 to 38 in Get_intrapixel_time_Gulta all rely on that
// order, so a new row belongs at the end.
constexpr int32_t kSlotIxvIs = 3, kSlotIxhSkip = 15;

// ---- Mnemonics ---------------------------------------------------------------------------
constexpr Scan_mnemonic kVertical[] = {
    {1, "%s VS_I         ", false, false, false},  {2, "%s VS_S         ", false, false, false},
    {3, "%s VS_IS        ", false, false, false},  {5, "%s VS_REV       ", false, false, false},
    {4, "%s VS_SETUP     ", false, true, false},   {0x80, "%s H_EN (%d)", true, true, true},
    {0xFF, "%s EXSQ_DN      ", false, false, false},
};
constexpr Scan_mnemonic kHorizontal[] = {
    {1, "%s SKIP         "},    {2, "%s NORMAL       "},    {3, "%s B_GROUP      "},    {4, "%s GROUP        "},
    {5, "%s E_GROUP      "},    {6, "%s NRML_PBC     "},    {7, "%s NRML_E_PBC   "},    {8, "%s FRAME_INFO   "},
    {9, "%s PAD_DD       "},    {0x11, "%s E_GROUP_SKIP "}, {0x13, "%s B_GRP_PBC    "}, {0x14, "%s GRP_PBC      "},
    {0x15, "%s E_GRP_PBC    "}, {0x17, "%s E_GRP_E_PBC  "}, {0x18, "%s IDLE         "}, {0x19, "%s B_GROUP_SKIP "},
};
constexpr Scan_mnemonics kVerticalTable = Scan_mnemonics_of("%s VT_DUMMY     ", kVertical, kScanVerticalFlags);
constexpr Scan_mnemonics kHorizontalTable = Scan_mnemonics_of("%s HZ_DUMMY     ", kHorizontal, kScanHorizontalFlags);

// The mode comes from the intrapixel program's summary and private byte 245 acts as the switch;
// both must agree. Pbc_frame is the narrower test, for mode 2, which adds a line of its own to the
// pages.
bool Pbc_on(const O* o) { return private_block(o)->pbc_mode != 0 && get_private_byte(o, 245) == 1; }
bool Pbc_frame(const O* o) { return private_block(o)->pbc_mode == 2 && get_private_byte(o, 245) == 1; }

void Set_half(O* o, int half, int16_t v) { std::memcpy(private_bytes(o) + 2 * half, &v, 2); }

// True for a single band with a single span that covers every row and column at a grouping of 1.
// Any second band, second span or binning rules out the one-loop readout. Coordinates are 1-based
// and inclusive.
bool Whole_sensor_unbinned(const O* o, const Superroi_node* first) {
  if (first == nullptr || first->next_band != nullptr || first->start != 1 || first->end != o->sensor_rows ||
      first->group != 1)
    return false;
  const Superroi_node* span = first->spans;
  return span != nullptr && span->spans == nullptr && span->start == 1 && span->end == o->sensor_columns &&
         span->group == 1;
}

// Takes the pointer by reference so that the cursor addresses the caller's own variable and the
// emitters advance it. A null page gives a null cursor, and the builder still adds up the word
// counts that the emitters return.
Scan_cursor Cursor(uint16_t*& p) { return p != nullptr ? &p : nullptr; }

// These three functions must agree on sensor mode 2: the shift kind, the lead pattern and the
// routine number all change together there, and the routine number later decides which slot time
// is reported as the vertical shift time.
int32_t Gulta_row_shift_kind(int32_t m) { return m == 2 ? 2 : 1; }  // VS_S or VS_I
uint16_t Gulta_lead_pattern(int32_t m) { return m == 2 ? kVsIS : kVsI; }
int16_t Gulta_vertical_routine(int32_t m) { return m == 2 ? 2 : 3; }
// The null last member leaves the pre-clean page with a column group of 1.
const Gulta_readout_variant kGultaReadout{Gulta_row_shift_kind, Gulta_lead_pattern, Gulta_vertical_routine, true,
                                          false, kGultaDac, 1, nullptr};
const Gulta_intrapixel_variant kGultaIntrapixel{kDataFile, "@@Gulta_ProgrammedIntrpx.txt", "@@Gulta_PxExTm.txt",
                                                true, Write_intrapixel_failure_listing_Gulta,
                                                Time_slots_of(kSlots)};

}  // namespace

Time_slots Gulta_time_slots() { return Time_slots_of(kSlots); }
const Gulta_readout_variant& Gulta_readout() { return kGultaReadout; }
const Scan_mnemonics& Gulta_horizontal_mnemonics() { return kHorizontalTable; }

// ---- Intrapixel program ----------------------------------------------------------------------

int32_t Program_intrapixel_Gulta(O* o) { return Program_intrapixel_by_variant(o, kGultaIntrapixel); }

// Fetches the program, checks its block structure, publishes its summary and times, and then
// downloads it. Other families can share it through the variant. The code buffer is owned here and
// freed on each path after a successful allocation.
int32_t Program_intrapixel_by_variant(O* o, const Gulta_intrapixel_variant& variant) {
  Camera_private_block* p = private_block(o);
  auto* code = static_cast<uint16_t*>(Alloc_memory(kGultaIntrapixelBufferBytes));
  if (code == nullptr) {
    o->status = kObjStatusFailure;
    return 0;
  }
  std::memset(code, 0, kGultaIntrapixelBufferBytes);
  uint16_t summary[BRISK_SUMMARY_WORDS] = {};
  uint16_t states[BRISK_STATE_COUNT_WORDS] = {};
  summary[10] = 0xFFFF;  // byte 192: the code's major version until a source gives one
  // Clears the scratch word up front, so a failure listing cannot show an error code left over
  // from an earlier request.
  set_private_word(o, kPByteSummaryScratch / 4, 0);
  int32_t ok = 0;
  // A data base without a block for the current rate leaves the program to
  // the pattern library.
  bool from_nvram = p->intrapixel_source == kIntrapixelFromNvram &&
                    Get_intrapixel_code_from_nvram(o, code, kGultaIntrapixelBufferBytes, summary, states) != 0;
  if (from_nvram) {
    ok = 1;
  } else {
    // The NVRAM attempt may have filled part of the buffers before it failed, so everything
    // returns to its starting state, including the 0xFFFF version mark, before the pattern library
    // runs.
    std::memset(code, 0, kGultaIntrapixelBufferBytes);
    std::memset(summary, 0, sizeof summary);
    std::memset(states, 0, sizeof states);
    summary[10] = 0xFFFF;
    // Amplifier 1 stands if the parameter call leaves the variable alone; a variant that does not
    // pass the amplifier sends 0.
    int32_t amplifier = variant.pass_amplifier ? 1 : 0;
    if (variant.pass_amplifier) call_slot<int32_t>(o, kGetLongParam, int32_t{219}, &amplifier);
    ok = ZyCM_Define_Intrapixel_Pattern(code, nullptr, o->sensor_type, o->controller_speed, amplifier, summary, states,
                                        get_byte(o, kBSlot59Byte), get_byte(o, kBSlot57Byte), variant.data_file);
  }
  // The blocks must lie inside the buffer and their stride before anything is used.
  FILE* listing = nullptr;
  if (ok != 0) {
    // Each block is a length word followed by that many code words, with positions counted in
    // 16-bit words. A first block of length 3 fills words 0 to 3, so the next length is read at 4.
    // A length of 0 is accepted and advances by one word.
    int32_t at = 0;
    for (int32_t i = 0; i < kGultaIntrapixelBlocks && ok != 0; ++i) {
      // The position is tested first, because reading the length at a position past the end would
      // already leave the buffer. The last test then ensures that the block's own words fit as
      // well.
      if (at >= kGultaIntrapixelBufferBytes / 2 || code[at] > kGultaIntrapixelStride ||
          at + 1 + code[at] > kGultaIntrapixelBufferBytes / 2)
        ok = 0;
      else at += 1 + code[at];
    }
  }
  if (ok == 0) {
    // The failure log reads the request's error code and version words from
    // the kept summary: word 0, the version pair and word 30.
    for (int w : {0, 10, 11, 30}) Set_half(o, kPByteSummary / 2 + w, static_cast<int16_t>(summary[w]));
    // The listing reads the words just stored in the private block, so it has to come after them.
    // Neither the state counts nor the prescalers of a refused program are stored.
    variant.failure_listing(o);
    o->status = kObjStatusFailure;
    Free_memory(code);
    return 0;
  }
  // Only a program that passed the block check gets here, so the private block's full summary and
  // state counts describe a program that is about to be downloaded.
  std::memcpy(private_bytes(o) + kPByteSummary, summary, kSummaryKeptBytes);
  std::memcpy(private_bytes(o) + kPByteStateCounts, states, kStateCountBytes);
  Set_half(o, kPHalfVersionMajor, static_cast<int16_t>(summary[10]));
  Set_half(o, kPHalfVersionMajor + 1, static_cast<int16_t>(summary[11]));
  // Summary words 5 to 9 hold the five prescalers, between the PBC values with readout_value68
  // (words 0 to 4) and the version pair (words 10 and 11).
  for (int i = 0; i < 5; ++i) p->prescalers[i] = summary[5 + i];
  Build_intrapixel_times_by_variant(o, variant, states);
  const int32_t pbc[4] = {summary[0], summary[1], summary[2], summary[3]};
  // The PBC mode decides whether the pages contain a PBC frame line, so a change makes the readout
  // page, both clean patterns and the ADC speed settings out of date. An unchanged program
  // requests none of this, which avoids needless rebuilds.
  if (pbc[0] != p->pbc_mode || pbc[1] != p->pbc_counts[0] || pbc[2] != p->pbc_counts[1] || pbc[3] != p->pbc_counts[2]) {
    p->pbc_mode = pbc[0];
    for (int i = 0; i < 3; ++i) p->pbc_counts[i] = pbc[1 + i];
    o->Readout_update_mask |= kRoRoi;
    o->Hw_update_mask |= kHwPreCleanPattern | kHwCleanPattern | kHwAdcSpeed;
  }
  p->readout_value68 = summary[4];
  listing = Open_intrapixel_listing(o, variant.listing);
  // A failed write fails the update: the intrapixel bit stays pending.
  ok = Download_intrapixel_blocks(o, code, kGultaIntrapixelBufferBytes, kGultaIntrapixelBlocks, kGultaIntrapixelStride,
                                  listing);
  Close_diag_log_file(listing);
  Free_memory(code);
  if (ok == 0) o->status = kObjStatusFailure;
  return ok;
}

void Write_intrapixel_failure_listing_Gulta(O* o) { Write_intrapixel_failure_log(o); }

void Build_intrapixel_times_Gulta(O* o, const void* state_counts) {
  Build_intrapixel_times_by_variant(o, kGultaIntrapixel, state_counts);
}

// Builds the time table from the state counts and lists the result. The table must be built first,
// since Intrapixel_slot_time is then read for each slot. Null counts leave the existing table
// alone.
void Build_intrapixel_times_by_variant(O* o, const Gulta_intrapixel_variant& variant, const void* state_counts) {
  if (state_counts == nullptr) return;
  Build_time_table(o, state_counts, variant.slots);
  constexpr int32_t kMaxSlots = 49;
  const char* names[kMaxSlots];
  double times[kMaxSlots];
  // The name and time arrays are fixed at 49 entries, so a longer slot table is still built in
  // full but only its first 49 entries are listed.
  const int32_t n = std::min(variant.slots.count, kMaxSlots);
  for (int32_t i = 0; i < n; ++i) {
    names[i] = variant.slots.slots[i].name;
    times[i] = Intrapixel_slot_time(o, i);
  }
  Write_value_list_file(o, variant.times_listing, names, 40, times, n, "IntraPix Exec Time (usec)");
}

// Answers for the four selectors that have slots of their own at the end of the table. For other
// selectors the result is -1.0, which cannot be mistaken for a time, so a caller must test for it
// before adding it up.
double Get_intrapixel_time_Gulta(O* o, bool horizontal, uint16_t selector) {
  if (!horizontal) {
    if (selector == kVsSetup) return Intrapixel_slot_time(o, 35);
    if (selector == kVsReturn) return Intrapixel_slot_time(o, 36);
  } else {
    if (selector == kHzIdle) return Intrapixel_slot_time(o, 37);
    if (selector == kHzBGroupSkip) return Intrapixel_slot_time(o, 38);
  }
  return -1.0;
}

// Loops apply to the readout scan alone, and the private byte can switch them off there too.
int32_t Use_scan_loops_Gulta(O* o, int32_t scan_kind) {
  if (scan_kind != kScanReadout) return 0;
  return get_private_byte(o, kPByteNoLoops) != 0 ? 0 : 1;
}

// ---- Readout page ----------------------------------------------------------------------------

int32_t Build_readout_scan_Gulta(O* o, uint16_t* h, int32_t* hn, uint16_t* v, int32_t* vn) {
  return Build_readout_scan_by_variant(o, kGultaReadout, h, hn, v, vn);
}

// Writes the horizontal and vertical pages side by side: lead-in, frame transfer, leading rows,
// bands, trailing rows and the end word. H and V sum the words emitted by each step. It also
// leaves results in the object: the image size, the binning flags, the vertical routine number
// and, for mode 2, the early clear count.
int32_t Build_readout_scan_by_variant(O* o, const Gulta_readout_variant& variant, uint16_t* h, int32_t* hn,
                                      uint16_t* v, int32_t* vn) {
  Camera_private_block* p = private_block(o);
  uint16_t* hp = h;
  uint16_t* vp = v;
  const Scan_cursor hc = Cursor(hp), vc = Cursor(vp);
  const int32_t m = o->sensorMode;
  const int32_t q = variant.row_shift_kind(m);
  const uint16_t pattern_p = variant.lead_pattern(m);
  const int32_t line = o->sensor_columns + o->col_predummy + o->col_postdummy;
  int32_t bands = 0;
  Superroi_node* first = Build_region_bands(o, &bands);
  // Without bands the function ends before it has changed any flag or written a count, so hn and
  // vn keep what the caller had in them.
  if (first == nullptr) return 0;
  const int32_t b = get_private_byte(o, kPByteColumnGroupRule) != 0 && first->spans != nullptr
                        ? std::max<int32_t>(first->spans->group, 1)
                        : 1;
  // Rows to shift away before the first band. Starts are 1-based, hence the minus 1: 4 dummy rows
  // and a band starting at row 11 give 14.
  int32_t s = o->row_predummy + first->start - 1;
  int32_t H = 0, V = 0;
  // 2: binning flags kept and cleared for the walk.
  const uint8_t hbin_before = get_private_byte(o, kPByteHorizontalBinning);
  const uint8_t vbin_before = get_private_byte(o, kPByteVerticalBinning);
  // Cleared so that flags from the previous region do not linger. The old values are kept for the
  // comparison at the end, which decides whether offsets must be reloaded.
  set_private_byte(o, kPByteHorizontalBinning, 0);
  set_private_byte(o, kPByteVerticalBinning, 0);
  set_private_word(o, kPWordWholeSensorLoop, 0);
  // Get_vertical_shift_time_Gulta reads this value to choose its slot, so the reported shift time
  // changes when the sensor mode does.
  p->family_readout_value = variant.vertical_routine(m);
  Find_roi_binning(o, first, 1);
  // 3: lead-in.
  bool lead_in = false;
  const uint16_t exposure = Get_exposure_word(o);
  if (m == 3) {
    V += Build_kinetics_shifts(o, vc, pattern_p, exposure);
    lead_in = true;
  } else if (m == 9) {
    // Private word 83 was cleared above, so in modes other than 9 this step leaves it at 0 and the
    // bands are normally scanned one by one.
    set_private_word(o, kPWordWholeSensorLoop, Whole_sensor_unbinned(o, first) ? 1 : 0);
    V += Build_spectra_kinetics_shifts(o, vc, first, 1, pattern_p, exposure);
    lead_in = true;
  }
  if (variant.kupfel && get_private_byte(o, kPByteKupfel) != 0) {
    V += Build_Kupfel_scan(o, vc, get_private_word(o, kPWordKupfelRows), get_private_word(o, kPWordKupfelAccumulations),
                           get_private_word(o, kPWordKupfelFrames), static_cast<uint16_t>(q), exposure);
    lead_in = true;
  }
  // 4.
  V += Emit_scan_word(vc, kSwExsqDn);
  // The kinetics and Kupfel lead-ins take the place of the plain set-up word, so exactly one of
  // the two opens the page.
  if (!lead_in) V += Emit_scan_word(vc, kVsSetup);
  // 5: frame transfer and mode 4.
  if (m == 2) {
    // A family may supply its own transfer row count; without that hook the Gulta calculation
    // applies.
    const int32_t r = p->get_transfer_rows != nullptr ? p->get_transfer_rows(o) : Get_transfer_rows_Gulta(o);
    const double t = r * Intrapixel_slot_time(o, kSlotIxvIs);
    const double skip = Intrapixel_slot_time(o, kSlotIxhSkip);
    // No early clear unless the spare time and the skip time are positive.
    int32_t k = 0;
    // Counts how many skip steps fit into the transfer time beyond the first 10 microseconds: a
    // transfer of 1010 and a skip of 0.5 give 2000. The cast rounds down, so a spare time shorter
    // than one skip gives 0. The cap keeps the count within 16 bits.
    if (skip > 0 && t > 10.0) k = static_cast<int32_t>(std::min((t - 10.0) / skip, 65535.0));
    if (get_private_word(o, kPWordEarlyClear) > 0 && k > 0) {
      // The word serves as both switch and result. It is overwritten only with a positive count,
      // so early clear stays enabled for the next build.
      set_private_word(o, kPWordEarlyClear, k);
      V += Emit_scan_word(vc, kSwHEn);
      H += Emit_scan_word(hc, kSwBusyClear);
      H += Build_line_start(o, hc, k, 1, true);
    }
    V += Emit_vertical_shifts(o, vc, r, pattern_p, true, false);
    V += Emit_scan_word(vc, kSwBusyClear);
  } else if (m == 4) {
    V += Emit_scan_word(vc, pattern_p);
    V += Emit_scan_word(vc, kSwBusyClear);
  }
  // 6: the PBC frame line.
  bool pbc_line = false;
  if (Pbc_frame(o)) {
    if (m == 1 && s > 0) {
      // In mode 1 the PBC line uses up one of the leading rows. Taking it out of s and emitting
      // its shift here keeps the total number of shifts the same, so the first band is not
      // displaced.
      --s;
      V += Emit_scan_word(vc, static_cast<uint16_t>(q));
    }
    // The column group is stored before the PBC line is built, while b is known for this region.
    Set_half(o, kPHalfLineGroup, static_cast<int16_t>(b));
    pbc_line = Build_pbc_frame_line(o, hc, &H, vc, &V) != 0;
  }
  // 7: rows before the first band.
  if (s > 0) {
    // This block brings its own lines. When there are no leading rows and no PBC line was written,
    // the branch below starts a line instead, unless private byte 238 turns it off.
    Build_row_shift_block(o, hc, vc, q, s, line, b, &H, &V);
  } else if (!pbc_line && get_private_byte(o, kPByteNoLineStart) == 0) {
    V += Emit_scan_word(vc, kSwHEn);
    H += Build_line_start(o, hc, line, b, true);
  }
  // The custom counters' frame-information line takes the place of the
  // first band's first binned line.
  int32_t info_pixels = 0;
  // Build_frame_info_line may move the band's start past its first binned row. The original is
  // saved here and put back before the bands are released.
  const int16_t first_row = first->start;
  if (variant.frame_info) info_pixels = Build_frame_info_line(o, hc, &H, vc, &V, first);
  // 8: the bands; lines narrower than the information line are padded to it.
  Superroi_scan_result r{};
  if (get_private_word(o, kPWordWholeSensorLoop) == 1) {
    // The whole sensor unbinned as one hardware loop.
    Build_looped_band_scan(o, hc, vc, first, q, &r.h_words, &r.v_words, &r.longest_line, &r.binned_rows);
  } else {
    // The scan sees the shortened band when an information line was written, so those rows are not
    // read twice.
    Build_superroi_scan(o, hc, vc, first, q, &r, info_pixels);
  }
  H += r.h_words;
  V += r.v_words;
  // Rows below the last band are shifted out with the binning that the superroi scan chose for
  // them.
  if (r.rows_below > 0) Build_row_shift_block(o, hc, vc, q, r.rows_below, line, r.below_binning, &H, &V);
  // 9.
  V += Emit_scan_word(vc, kSwEnd);
  first->start = first_row;
  Free_superroi(first);
  // The counts are written only on success, and either pointer may be null.
  if (hn != nullptr) *hn = H;
  if (vn != nullptr) *vn = V;
  // 10: the frame-information line counts as a line, as wide as it is.
  o->image_width = o->image_width2 = std::max(r.longest_line, info_pixels);
  // The band's first binned row was replaced by the information line and is missing from
  // binned_rows, so adding 1 restores the height: 10 binned rows still give 9 + 1 = 10.
  o->image_height = o->image_height2 = r.binned_rows + (info_pixels > 0 ? 1 : 0);
  // 11: the gain/offset entries depend on the binning.
  if (get_private_byte(o, kPByteHorizontalBinning) != hbin_before ||
      get_private_byte(o, kPByteVerticalBinning) != vbin_before) {
    // Get_gain_offset_index_Gulta reads the two binning bytes, so a change of either means that
    // other table entries may apply. An unchanged pair skips the reload.
    o->Hw_update_mask |= kHwAdcOffset;
    if (p->add_csc_updates != nullptr) p->add_csc_updates(o, variant.dac_csc_bits);
  }
  return 1;
}

// Returns the line's width in pixels, or 0 when no line was written. The lengths are added to the
// caller's totals. On success the band's start has moved, so the caller must restore it.
int32_t Build_frame_info_line(O* o, Scan_cursor hc, int32_t* H, Scan_cursor vc, int32_t* V, Superroi_node* first) {
  // Any of the four counters on, and more than one binned row in the band.
  int32_t m = 0;
  // Four enable bytes are followed by four width bytes. A width byte of 1 takes one pixel and any
  // other value two, so two enabled counters with widths 1 and 2 give m = 3.
  for (int i = 0; i < 4; ++i)
    if (get_private_byte(o, 1088 + i) != 0) m += get_private_byte(o, 1092 + i) == 1 ? 1 : 2;
  const int32_t group = std::max<int32_t>(first->group, 1);
  // The band must keep at least one binned row after giving one up: 8 rows in groups of 4 leave
  // two and pass, while 4 rows in one group do not.
  if (m == 0 || (first->end - first->start + 1) / group <= 1) return 0;
  int32_t n = 0;
  // Within a band the spans member links to the next span. Each contributes its binned pixels, so
  // columns 1 to 100 in groups of 2 add 50.
  for (const Superroi_node* s = first->spans; s != nullptr; s = s->spans)
    n += (s->end - s->start + 1) / std::max<int32_t>(s->group, 1);
  *V += Emit_scan_word(vc, kSwHEn);
  // The line is as wide as the band's line, and never narrower than the counters.
  *H += Build_pixel_run(o, hc, m, 1, kHzFrameInfo, true, false);
  *H += Build_pixel_run(o, hc, std::max(n - m, 0), 1, kHzPadDd, true, true);
  // Moves the band past the binned row that this line replaces: a start of 1 with a group of 4
  // becomes 5.
  first->start = static_cast<int16_t>(first->start + group);
  return std::max(n, m);
}

int32_t Build_clean_scan_Gulta(O* o, uint16_t* h, int32_t* hn, uint16_t* v, int32_t* vn) {
  return Build_clean_scan_by_variant(o, kGultaReadout, h, hn, v, vn);
}

// Only the pre-clean page is built here; the other scan kinds go to the shared builders, which
// receive the caller's pointers unchanged.
int32_t Build_clean_scan_by_variant(O* o, const Gulta_readout_variant& variant, uint16_t* h, int32_t* hn,
                                    uint16_t* v, int32_t* vn) {
  const int32_t kind = Get_scan_kind(o);
  if (kind == kScanContClean) return Build_cont_clean_scan(o, h, hn, v, vn);
  if (kind != kScanPreClean) return Build_clean_scan(o, h, hn, v, vn);
  uint16_t* hp = h;
  uint16_t* vp = v;
  const Scan_cursor hc = Cursor(hp), vc = Cursor(vp);
  // param60 is a user parameter that is borrowed for the duration of the build. Nothing between
  // here and the restore returns early, and an added exit would have to put it back.
  const int32_t saved = o->param60;
  o->param60 = 11;
  int32_t H = 0, V = 0;
  if (Pbc_frame(o)) Build_pbc_frame_line(o, hc, &H, vc, &V);
  const int32_t group = variant.pre_clean_group != nullptr ? variant.pre_clean_group(o) : 1;
  // Two equal blocks of 10 rows each, 20 rows in all, over the full serial length. The variant
  // picks the shift kind and, through its optional hook, the column group.
  for (int i = 0; i < 2; ++i)
    Build_row_shift_block(o, hc, vc, variant.pre_clean_kind, 10, o->serial_length, group, &H, &V);
  V += Emit_scan_word(vc, kSwEnd);
  o->param60 = saved;
  if (hn != nullptr) *hn = H;
  if (vn != nullptr) *vn = V;
  return 1;
}

// ---- Mnemonics ------------------------------------------------------------------------------

void Print_scan_word_Gulta(O*, bool horizontal, uint16_t word, char* text, int32_t size, int32_t flags[3],
                           int32_t* line) {
  Print_scan_word_by_table_flags(horizontal ? kHorizontalTable : kVerticalTable, word, text, size, flags, line);
}

// ---- Gain/offset index --------------------------------------------------------------------------

int32_t Get_gain_offset_index_Gulta(O* o, int32_t* i1, int32_t* i2, int32_t* i3, int32_t* i4) {
  const int32_t a = Get_adc_index_Gulta(o);
  if (a < 0) return 0;
  int32_t n = 0, g = 0;
  if (call_slot<int32_t>(o, kGetLongParam, int32_t{269}, &n) == 0 ||
      call_slot<int32_t>(o, kGetLongParam, int32_t{220}, &g) == 0)
    return 0;
  // Turns the gain setting into a zero-based row. With two analog gains, settings 2 and 3 share
  // row 1; with three, settings 1, 2 and 3 give rows 0, 1 and 2; any other count uses row 0.
  int32_t gi = 0;
  if (n == 2) gi = g == 2 || g == 3 ? 1 : 0;
  else if (n == 3) gi = g == 2 ? 1 : g == 3 ? 2 : 0;
  const int32_t hb = get_private_byte(o, kPByteHorizontalBinning) != 0 ? 1 : 0;
  const int32_t vb = get_private_byte(o, kPByteVerticalBinning) != 0 ? 1 : 0;
  const int32_t k = get_byte(o, kBVClockCurrent);
  // Rows run by ADC index or clock index first and gain last. With a = 2, n = 3 and gi = 1, groups
  // 1 and 2 use row 2 * 3 + 1 = 7, and clock index 1 puts group 3 at row 4. Group 4 with
  // horizontal binning gets 12 + 3 + 1 = 16.
  const int32_t rows[4] = {a * n + gi, a * n + gi, k * n + gi, 2 * a * n + 3 * hb + gi};
  const Camera_private_block* p = private_block(o);
  // A row spans dac_entry_sizes entries. Horizontal binning picks a later part of the same row:
  // one entry further in group 1 and three further in group 2, whose entries are used in threes by
  // the listing below.
  const int32_t entries[4] = {rows[0] * p->dac_entry_sizes[0] + hb, rows[1] * p->dac_entry_sizes[1] + 3 * hb,
                              rows[2] * p->dac_entry_sizes[2], rows[3] * p->dac_entry_sizes[3]};
  if (i1 != nullptr) *i1 = entries[0];
  if (i2 != nullptr) *i2 = entries[1];
  if (i3 != nullptr) *i3 = entries[2];
  if (i4 != nullptr) *i4 = entries[3];
  // The listing is optional and written last, so a file that cannot be opened does not affect the
  // returned indexes.
  if (get_private_byte(o, kPByteGainOffset) != 0) Dump_gain_offsets_Gulta(o, a, n, gi, hb, vb, rows, entries);
  return 1;
}

// Writes a readable snapshot of the chosen rows and the register values behind them. The arguments
// are those just computed by Get_gain_offset_index_Gulta, so the listing shows the same selection
// without working it out again.
void Dump_gain_offsets_Gulta(O* o, int32_t a, int32_t n, int32_t gi, int32_t hb, int32_t vb, const int32_t rows[4],
                             const int32_t entries[4]) {
  FILE* f = Open_app_file("@@Gulta_Current_GainOffsetValues.txt", "w");
  if (f == nullptr) return;
  constexpr int32_t kWidth = 63;
  // A missing table entry prints as 0000 instead of stopping the listing, so that value can mean
  // either a stored zero or no entry.
  auto entry = [o](int32_t group, int32_t index) -> uint32_t {
    const uint16_t* e = Dac_group_entries(o, group, index, 1);
    return e != nullptr ? *e : 0u;
  };
  static const char* const kGains[] = {"LOW", "MED", "HIGH"};
  int32_t amp = 0;
  // If the call leaves amp at 0, the name falls through to N/A.
  call_slot<int32_t>(o, kGetLongParam, int32_t{219}, &amp);
  const char* amp_name = amp == 1 ? "LN" : amp == 2 ? "HC" : amp == 3 ? "HS" : "N/A";
  Write_report_header(f, "@@Gulta_Current_GainOffsetValues.txt", kWidth, 0);
  Write_sensor_mode_block(o, f, 1, 1, kWidth);
  Write_adc_rate_line(f, o->controller_speed, List_adc_rates(static_cast<uint32_t>(o->speed_mask), nullptr));
  Write_rule_line(f, '-', kWidth, 0, 0, 1);
  std::fprintf(f, "ADC Index: %-4d    : 0-base\n", a);
  std::fprintf(f, "#ADC Rate: %d\n", List_adc_rates(static_cast<uint32_t>(o->speed_mask), nullptr));
  Write_rule_line(f, '-', kWidth, 0, 0, 1);
  // The clamp guards the three-name array, while the number printed beside it is the unclamped
  // index.
  std::fprintf(f, "Anal Gain: %-2d      : = %s\n", gi, kGains[std::clamp(gi, 0, 2)]);
  std::fprintf(f, " # AGains: %-2d\n", n);
  Write_rule_line(f, '-', kWidth, 0, 0, 1);
  std::fprintf(f, " Amp Mode: %s\n", amp_name);
  std::fprintf(f, " Horz Bin: %s\n", hb ? "YES" : "NO");
  std::fprintf(f, " Vert Bin: %s\n", vb ? "YES" : "NO");
  std::fprintf(f, "   VPreSc: %-2d      : 0-base\n", get_byte(o, kBVClockCurrent));
  std::fprintf(f, "      PBC: %s\n", Pbc_on(o) ? "Enabled" : "Disabled");
  Write_rule_line(f, '=', kWidth, 0, 0, 1);
  std::fputs("Tbl Entry:         : AmpMd ADCRate AG  HBn VBn VPreSc PBC\n", f);
  // The group lines print rows counted from 1, unlike the 0-based ADC index and clock index above,
  // so row 7 appears as 8.
  std::fprintf(f, "Gp1= Anal: %2d      :   x      x     x   x              \n", rows[0] + 1);
  std::fprintf(f, "Gp2= Digt: %2d      :   x      x     x                 x\n", rows[1] + 1);
  std::fprintf(f, "Gp3= Vert: %2d      :                x            x     \n", rows[2] + 1);
  std::fprintf(f, "Gp4= Horz: %2d      :   x      x     x   x              \n", rows[3] + 1);
  Write_rule_line(f, '=', kWidth, 0, 0, 1);
  std::fputs("Reg.Addr.: Value   : Description\n", f);
  Write_rule_line(f, '-', kWidth, 0, 0, 1);
  // The first argument of the lambda is the group number and the second the entry within it. The
  // value printed is the table's entry, not a read back from the register.
  std::fprintf(f, "   0x001E: %04X    : Analog Offset   (G1:%2d)\n", entry(1, entries[0]), rows[0] + 1);
  std::fprintf(f, "   0x0064: %04X    : Digital Offset  (G2:%2d)\n",
               entry(2, Pbc_on(o) ? entries[1] : entries[1] + 1), rows[1] + 1);
  // In group 2 three neighbouring entries belong together: the digital offset with PBC on, the
  // offset with PBC off, and the digital gain, which is the same for both.
  std::fprintf(f, "   0x0062: %04X    : Digital Gain\n", entry(2, entries[1] + 2));
  static const char* const kDac[] = {
      " 0x06A4-A: %04X    : SHV NEG         (G4: 1)\n", "        B: %04X    : SUB             (G3: 1)\n",
      "        C: %04X    : OD              (G4: 2)\n", "        D: %04X    : OG              (G4: 3)\n",
      "        E: %04X    : RDC             (G4: 4)\n", "        F: %04X    : RDL             (G4: 5)\n",
      "        G: %04X    : RG              (G4: 6)\n", "        H: %04X    : SUB             (G4: 7)\n",
      " 0x06AC-A: %04X    : +HC             (G4: 8)\n", "        B: %04X    : -HC             (G4: 9)\n",
      "       *C: %04X    : spare           (G4:10)\n", "       *D: %04X    : spare           (G4:11)\n",
      "        E: %04X    : LN COMP         (G4:12)\n", "        F: %04X    : HS COMP         (G4:13)\n",
      "       *G: %04X    : spare           (G4:14)\n", "       *H: %04X    : spare           (G4:15)\n",
      " 0x06AE-A: %04X    : +IP             (G3: 3)\n", "        B: %04X    : -IP             (G3: 4)\n",
      "        C: %04X    : +SP             (G3: 5)\n", "        D: %04X    : -SP             (G3: 6)\n",
      "        E: %04X    : +TG             (G3: 7)\n", "        F: %04X    : -TG             (G3: 8)\n",
      "        G: %04X    : +SUM            (G3: 9)\n", "        H: %04X    : -SUM            (G3:10)\n"};
  // 0x6A4: A..F group-4 entries i4..i4+5, G i4+6, H group-3 entry i3.
  for (int i = 0; i < 7; ++i) std::fprintf(f, kDac[i], entry(4, entries[3] + i));
  // Output H of the first converter breaks the run: it comes from group 3, while A to G come from
  // group 4. The group 4 offset therefore resumes at 7 for the next converter.
  std::fprintf(f, kDac[7], entry(3, entries[2]));
  std::fprintf(f, " 0x06AA-F: %04X    : NEG BIAS SUP    (G3: 2)\n", entry(3, entries[2] + 1));
  for (int i = 0; i < 8; ++i) std::fprintf(f, kDac[8 + i], entry(4, entries[3] + 7 + i));
  // Group 3 entries 0 and 1 were printed above, so this run starts at 2 and ends at 9, shown as
  // G3: 3 to G3:10. The text table's order must match these three loops, and each string takes
  // exactly one value.
  for (int i = 0; i < 8; ++i) std::fprintf(f, kDac[16 + i], entry(3, entries[2] + 2 + i));
  Write_rule_line(f, '=', kWidth, 0, 0, 1);
  std::fclose(f);
}

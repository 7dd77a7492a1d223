// The Karvok readout programs: the Gulta intrapixel program, readout page and
// pre-clean page driven by Karvok's variant rows, its 42 time slots, the
// common span group of the pre-clean and the scan-word mnemonics.
#include "diag/diag_intrapixel.h"
#include "karvok/karvok.h"
#include "scan/readout_block.h"
#include "scan/scan_page.h"
#include "scan/superroi.h"

namespace {

using O = Controller_object;
using T = Slot_time;

// For Same the number is the position of an earlier slot whose time is reused; for the other time
// bases it is a byte offset into the state counts. IXH_IDLE at 12 thus reads the seventh 16-bit
// count, and IXH_BGSKP takes the time of slot 17, IXH_BEGGP. Rows must keep their places, because
// these references and Get_intrapixel_time_Gv10P address slots by position.
constexpr Time_slot kSlots[kKarvokTimeSlots] = {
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
    {"IXV_IMG_DG    ", T::Same, 1},        {"IXV_STR_DG    ", T::Same, 2},
    {"IXV_IS_DG     ", T::Same, 3},        {"IXV_END_DG    ", T::Same, 3},
    {"IXH_IDLE      ", T::Horizontal, 12}, {"IXH_BGSKP     ", T::Same, 17},
};

int32_t Row_shift_kind(int32_t m) { return m == 2 ? 2 : 3; }  // VS_S or VS_IS
uint16_t Lead_pattern(int32_t) { return kVsIS; }
// Taking the number from Row_shift_kind keeps the routine and the row shift in step: an m of 2
// gives 2, any other value gives 3.
int16_t Vertical_routine(int32_t m) { return static_cast<int16_t>(Row_shift_kind(m)); }
const Gulta_readout_variant kReadout{Row_shift_kind, Lead_pattern, Vertical_routine, false, true, kKarvokDac, 3,
                                     Get_common_span_group_Gv10P};
const Gulta_intrapixel_variant kIntrapixel{"gv10pb.dat", "@@Gv10P_ProgrammedIntrpx.txt", "@@Gv10P_PxExTm.txt", false,
                                           Write_intrapixel_failure_log, Time_slots_of(kSlots)};

// A selector has to match its entry in full, so 0x11 prints VS_I_DG and not the VS_I of entry 1. A
// selector without an entry, such as 5, leaves the text as it was.
constexpr Scan_mnemonic kVertical[] = {
    {0xFF, "%s EXSQ_DN      ", false, false, false}, {0x80, "%s H_EN (%d)", true, true, true},
    {1, "%s VS_I         ", false, false, false},    {2, "%s VS_S         ", false, false, false},
    {3, "%s VS_IS        ", false, false, false},    {0x11, "%s VS_I_DG      ", false, false, false},
    {0x12, "%s VS_S_DG      ", false, false, false}, {0x13, "%s VS_IS_DG     ", false, false, false},
    {0x14, "%s VS_END_DG    ", false, false, false}, {4, "%s VS_SETUP     ", false, true, false},
};
// The 10 is the number of rows in kVertical and has to change together with it.
constexpr Scan_mnemonics kVerticalTable{"%s VT_DUMMY     ", kVertical, 10, kScanVerticalFlags, 6};

}  // namespace

int32_t Program_intrapixel_Gv10P(O* o) { return Program_intrapixel_by_variant(o, kIntrapixel); }
void Build_intrapixel_times_Gv10P(O* o, const void* state_counts) {
  Build_intrapixel_times_by_variant(o, kIntrapixel, state_counts);
}

// The numbers 35 to 41 are positions in kSlots, and the times must have been built before they are
// read. With 40 counts for IXH_IDLE and a prescaler of 1, horizontal selector 0x18 gives 40 *
// 0.0125 = 0.5. A result of -1.0 means that there is no slot here for the selector, as for
// horizontal 2.
double Get_intrapixel_time_Gv10P(O* o, bool horizontal, uint16_t selector) {
  if (!horizontal) {
    switch (selector) {
      case 4: return Intrapixel_slot_time(o, 35);
      case 0x11: return Intrapixel_slot_time(o, 36);
      case 0x12: return Intrapixel_slot_time(o, 37);
      case 0x13: return Intrapixel_slot_time(o, 38);
      case 0x14: return Intrapixel_slot_time(o, 39);
      default: return -1.0;
    }
  }
  if (selector == 0x18) return Intrapixel_slot_time(o, 40);
  if (selector == 0x19) return Intrapixel_slot_time(o, 41);
  return -1.0;
}

// Null for h and v asks only for the word counts in hn and vn; a second call with arrays of that
// size fills them. Zero reports a failure.
int32_t Build_readout_scan_Gv10P(O* o, uint16_t* h, int32_t* hn, uint16_t* v, int32_t* vn) {
  return Build_readout_scan_by_variant(o, kReadout, h, hn, v, vn);
}
int32_t Build_clean_scan_Gv10P(O* o, uint16_t* h, int32_t* hn, uint16_t* v, int32_t* vn) {
  return Build_clean_scan_by_variant(o, kReadout, h, hn, v, vn);
}

// The group counts only when the spans of all bands share it: groups 2 and 4 give 1, two regions
// of group 4 give 4. Having no regions or a failed build also gives 1.
int32_t Get_common_span_group_Gv10P(O* o) {
  if (o->regions_by_x == nullptr) return 1;
  Readout_block(o)->regions_flag = 1;
  Superroi_node* first = nullptr;
  int32_t count = 0;
  // The list is freed on this path too, because it can exist although its first band has no spans.
  if (Build_superroi(o, &first, &count) == 0 || first == nullptr || first->spans == nullptr) {
    Free_superroi(first);
    return 1;
  }
  const int32_t group = first->spans->group;
  bool same = true;
  // Bands are linked by next_band, the spans within a band by spans; same ends both loops at the
  // first difference.
  for (const Superroi_node* b = first; b != nullptr && same; b = b->next_band)
    for (const Superroi_node* s = b->spans; s != nullptr && same; s = s->spans) same = s->group == group;
  Free_superroi(first);
  return same && group > 0 ? group : 1;
}

int32_t Use_scan_loops_Gv10P(O* o, int32_t scan_kind) { return Use_scan_loops_Gulta(o, scan_kind); }

void Print_scan_word_Gv10P(O*, bool horizontal, uint16_t word, char* text, int32_t size, int32_t flags[3],
                           int32_t* line) {
  Print_scan_word_by_table_flags(horizontal ? Gulta_horizontal_mnemonics() : kVerticalTable, word, text, size, flags, line);
}

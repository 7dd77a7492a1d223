// Listings of the camera heads' scan pages ("@@SCC_*.txt", and "_RB" for a
// page read back from scan memory), the read-back itself, and hand-written
// pages from "ManualSCC_<kind>.txt" or "ManualSCC.txt".
#include <algorithm>
#include <cstring>
#include <string>

#include "diag/diag_heads.h"
#include "diag/report_files.h"
#include "heads/heads.h"
#include "scan/readout_block.h"
#include "scan/scan_page.h"
#include "scan/superroi.h"

namespace {

using O = Controller_object;
constexpr int32_t kRuleWidth = 64;
// Column where the times start: the title and each instruction line are padded to it, so the times
// line up under their heading.
constexpr int32_t kTitleWidth = 45;
constexpr int32_t kLogItemScanPages = 48;
// Kupfel readout settings of the private block: the switch byte and the
// rows, accumulations and frames words.
constexpr int kPByteKupfelOn = 336;
constexpr int kPKupfelRows = 85, kPKupfelAccumulations = 86, kPKupfelFrames = 87;
// The DIF values of a type-29 head's family record (doubles, microseconds):
// DIF1 delay, DIF1 width, delay after DIF1, computed slow delay.
constexpr size_t kDifRecordOffset = 160;
constexpr int32_t kDifType = 29;
constexpr int32_t kSensorModeDif = 8;
// The first id is asked through kIsAvail with a Parameter_info, the second is read into a double
// and the third into an int32_t. The variable behind each pointer has to keep that type.
constexpr int32_t kParamVerticalIndex = 547, kParamVerticalShiftTime = 329, kParamAmplifier = 356;

// First index is 1 for a page read back, second is the scan kind less 1, so the order of the names
// must follow the kind numbers 1 to 5.
const char* const kReportNames[2][5] = {
    {"@@SCC_Normal.txt", "@@SCC_PreClean.txt", "@@SCC_Cleans.txt", "@@SCC_ContClean.txt", "@@SCC_ExpoClean.txt"},
    {"@@SCC_Normal_RB.txt", "@@SCC_PreClean_RB.txt", "@@SCC_Cleans_RB.txt", "@@SCC_ContClean_RB.txt",
     "@@SCC_ExpoClean_RB.txt"}};
// Same order as the report names, indexed by kind less 1.
const char* const kManualNames[5] = {"ManualSCC_Normal.txt", "ManualSCC_PreClean.txt", "ManualSCC_Cleans.txt",
                                     "ManualSCC_ContClean.txt", "ManualSCC_ExpoClean.txt"};

// Adds text at the terminator of line, which must therefore already hold a string. size is the
// whole buffer, not the room left. Text that does not fit is cut, and a full buffer stays as it
// is.
void Append(char* line, int32_t size, const char* text) {
  const size_t n = std::strlen(line);
  if (static_cast<int32_t>(n) + 1 < size) std::snprintf(line + n, static_cast<size_t>(size) - n, "%s", text);
}

// The generic mnemonics; families add theirs through their printers.
const char* Mnemonic(bool horizontal, uint16_t word) {
  // The flag bits are masked off first, so a word that also carries a loop or end flag still gets
  // its mnemonic; Flag_text adds the flags behind it.
  const uint16_t sel = word & kSwSelectorMask;
  // The two sides number their selectors separately: 17 is VS_I_DG in a vertical program but
  // E_GROUP_SKIP in a horizontal one.
  if (!horizontal) {
    switch (sel) {
      case 0: return "VT_DUMMY";
      case 1: return "VS_I";
      case 2: return "VS_S";
      case 3: return "VS_IS";
      case 4: return "VS_SETUP";
      case 17: return "VS_I_DG";
      case 18: return "VS_S_DG";
      case 19: return "VS_IS_DG";
      case 20: return "VS_END_DG";
      case 0x80: return "H_EN";
      case 0xFF: return "EXSQ_DN";
      // Null tells Print_scan_word that the selector is unknown, and the word is then listed as
      // unhandled.
      default: return nullptr;
    }
  }
  switch (sel) {
    case 0: return "HZ_DUMMY";
    case 1: return "SKIP";
    case 2: return "NORMAL";
    case 3: return "B_GROUP";
    case 4: return "GROUP";
    case 5: return "E_GROUP";
    case 6: return "NRML_PBC";
    case 7: return "NRML_E_PBC";
    case 17: return "E_GROUP_SKIP";
    case 19: return "B_GRP_PBC";
    case 20: return "GRP_PBC";
    case 21: return "E_GRP_PBC";
    case 23: return "E_GRP_E_PBC";
    case 24: return "IDLE";
    case 25: return "B_GROUP_SKIP";
    default: return nullptr;
  }
}

// The tests are independent, so a word with several flags gets them all, in this order. SCAN_EXP
// and SYNC_EXP are written for vertical words only, and the same busy-clear and end bits read
// differently on each side.
void Flag_text(bool horizontal, uint16_t word, char* line, int32_t size) {
  if (word & kSwJmpMark) Append(line, size, " JMP_MARK");
  if (word & kSwJmpExec) Append(line, size, " JMP_EXEC");
  if (!horizontal && (word & kSwScanExp)) Append(line, size, " SCAN_EXP");
  if (!horizontal && (word & kSwSyncExp)) Append(line, size, " SYNC_EXP");
  if (word & kSwBusyClear) Append(line, size, horizontal ? " H_B_CLR" : " V_B_CLR");
  if (word & kSwEnd) Append(line, size, horizontal ? " EOL" : " EOF");
}

// Prints one program, one word per line, with the decoding left to Print_scan_word. That call
// answers through flags: [0] asks for a blank line before, [1] for one after, and [2] says the
// next word is a loop count. A null program prints only its heading.
void Dump_listing(O* o, FILE* f, bool horizontal, const uint16_t* w, int32_t n) {
  const bool timed = Scan_settings(o)->exec_time_listing != 0;
  char title[128];
  std::snprintf(title, sizeof title, " LnNm %s SCC:  Num of Instructions = %d", horizontal ? "Horz" : "Vert", n);
  if (timed) {
    Pad_with_blanks(title, kTitleWidth, sizeof title);
    Append(title, sizeof title, " Exec.Time (usec)");
  }
  Write_rule_line(f, '-', kRuleWidth, 0, 0, 1);
  std::fprintf(f, "%s\n", title);
  Write_rule_line(f, '-', kRuleWidth, 0, 0, 1);
  // Declared outside the loop because a printer may count on from one word to the next; inside it
  // the numbering would restart at every word.
  int32_t line_number = 0;  // the printers' H_EN numbering
  for (int32_t i = 0; i < n && w != nullptr; ++i) {
    char line[160];
    // The line is started here and only appended to afterwards. Positions are 1-based, as are
    // those Found_end gives.
    std::snprintf(line, sizeof line, " %04d   0x%04X: ", i + 1, w[i]);
    int32_t flags[3] = {};
    Print_scan_word(o, horizontal, w[i], line, sizeof line, flags, &line_number);
    if (timed) {
      Pad_with_blanks(line, kTitleWidth, sizeof line);
      char t[32];
      std::snprintf(t, sizeof t, " %9.4f", Get_scan_word_time(o, horizontal, w[i]));
      Append(line, sizeof line, t);
    }
    if (flags[0] != 0) std::fprintf(f, "\n");
    std::fprintf(f, "%s\n", line);
    // The count must not reach the decoder: a count of 2 would be listed as VS_S or NORMAL. It
    // keeps its own position, so a loop end at index 4 prints as 0005, its count as 0006 and the
    // next instruction as 0007. If the loop end is the last word, nothing is read behind it.
    if (flags[2] != 0 && i + 1 < n) {  // the count word of a loop end
      ++i;
      std::snprintf(line, sizeof line, " %04d   0x%04X: ", i + 1, w[i]);
      std::fprintf(f, "%s               %d\n", line, w[i]);
    }
    // Comes after the count line, so the blank line follows the whole loop end and does not split
    // it.
    if (flags[1] != 0) std::fprintf(f, "\n");
  }
}

// The regions as the user gave them, in the order given (the object's own
// nodes: columns on x, rows on y): pixels (X) over the node's x range, rows
// (Y) over its y range.
void Dump_user_rois(O* o, FILE* f) {
  std::fprintf(f, "              User Defined ROIs\n");
  int32_t number = 0;
  for (const auto* n = static_cast<const Access_rect_node*>(o->first_region); n != nullptr; n = n->newer) {
    // A bin of 0 or less is taken as 1, since both are divisors below. Sizes are in whole bins:
    // pixels 1 to 100 binned by 4 give 25, while 1 to 10 binned by 4 give 2.
    const int32_t px_bin = std::max<int32_t>(n->group_x, 1), row_bin = std::max<int32_t>(n->group_y, 1);
    std::fprintf(f, "ROI %-2d  X:  %5d - %5d   %3d\n", ++number, n->x_start, n->x_end, px_bin);
    std::fprintf(f, "        Y:  %5d - %5d   %3d    %5d x %-5d\n", n->y_start, n->y_end, row_bin,
                 (n->x_end - n->x_start + 1) / px_bin, (n->y_end - n->y_start + 1) / row_bin);
  }
}

// For a readout, lists the merged regions, or the full sensor when there are none, and returns.
// The cleaning kinds list the pixels and rows they clear, with the block size and count used for
// repeated rows.
void Dump_roi_section(O* o, FILE* f, int32_t kind) {
  const Scan_readout_block* rb = Readout_block(o);
  const Scan_page_settings* s = Scan_settings(o);
  if (kind == kScanReadout) {
    if (o->regions_by_x != nullptr) {
      std::fprintf(f, " ROIs    :  Start -   End   Bin       ROI Size \n");
      Superroi_node* first = nullptr;
      int32_t bands = 0;
      Scan_readout_block* wrb = Readout_block(o);
      // Build_superroi runs with regions_flag forced to 1. The old value goes back below whether
      // or not the build succeeded, so a return added in between would have to restore it too.
      const int32_t saved = wrb->regions_flag;
      wrb->regions_flag = 1;
      // If the build fails, only the heading is printed and there is no list to free.
      if (Build_superroi(o, &first, &bands)) {
        for (const Superroi_node* b = first; b != nullptr; b = b->next_band) {
          // The spans field has two uses: in a band it points to the first span, and in a span to
          // the next one.
          for (const Superroi_node* sp = b->spans; sp != nullptr; sp = sp->spans) {
            const int32_t sb = std::max<int32_t>(sp->group, 1), bb = std::max<int32_t>(b->group, 1);
            std::fprintf(f, "Pixels(H):  %5d - %5d   %3d\n", sp->start, sp->end, sb);
            std::fprintf(f, "  Rows(V):  %5d - %5d   %3d    %5d x %-5d\n", b->start, b->end, bb,
                         (sp->end - sp->start + 1) / sb, (b->end - b->start + 1) / bb);
          }
        }
        // The list is built for this listing alone and is released as a whole through its first
        // band.
        Free_superroi(first);
      }
      wrb->regions_flag = saved;
      if (s->user_roi_flag != 0) Dump_user_rois(o, f);
    } else {
      std::fprintf(f, "Pixels(H):      1 - %5d     1\n", o->sensor_columns);
      std::fprintf(f, "  Rows(V):      1 - %5d     1    %5d x %-5d (FULL)\n", o->sensor_rows, o->sensor_columns,
                   o->sensor_rows);
    }
    return;
  }
  // Rows stay 0 for the exposure clean, which sets only its pixel count below.
  int32_t px = 0, rw = 0;
  if (kind == kScanPreClean || kind == kScanClean) {
    px = rb->clean_y_length;
    rw = rb->clean_line_count;
  } else if (kind == kScanContClean) {
    px = s->cont_clean_pixels;
    rw = 1;
  } else {
    px = s->expo_clean_pixels;
  }
  std::fprintf(f, "Cln Px(H):  %5d\n", px);
  std::fprintf(f, "Cln Rw(V):  %5d\n", rw);
  std::fprintf(f, "  Min Blk:  %5d\n", rb->repeat_group_size);
  std::fprintf(f, "# Min Blk:  %5d\n", rb->repeat_group_count);
}

// Prints times worked out earlier; nothing is computed from the words here. Compute_scan_page_time
// stores them in milliseconds, so it has to run before the listing for them to belong to this
// page.
void Dump_readout_times(O* o, FILE* f, int32_t kind) {
  const Camera_private_block* p = private_block(o);
  // The array starts at kind 1, so kind 1 reads scan_times[0]. A kind outside 1 to 5 prints 0.
  const double t = kind >= 1 && kind <= 5 ? p->scan_times[kind - 1] : 0.0;
  std::fprintf(f, "RdOt Time: %16.7f (msec)\n", t);
  if (kind == kScanReadout) {
    // On types other than 29 this is the time the vertical program had taken when it reached its
    // last busy-clear word.
    if (o->sensorMode == 2) std::fprintf(f, "FTShiftTm: %16.7f\n", p->readout_time_extra);
    // The first positive of the last-line time, the vertical-shift overhead
    // and the chip overhead, with the total beside it. The readout time
    // already holds the chip overhead: it is not added twice.
    const Scan_page_settings* s = Scan_settings(o);
    // Zero except on type 34, where the setting is scaled by 0.001: a chip_overhead of 250 gives
    // 0.25 msec.
    const double chip = Get_chip_overhead_time(o);
    const double readout = t + chip;
    // Just one overhead is listed, even when several are positive. With t = 10, chip = 0.25 and a
    // last-line time of 0.5, the total is 10.75 and the vertical-shift overhead is left out.
    if (s->last_line_time > 0) {
      std::fprintf(f, "LstLnTime: %16.7f\n", s->last_line_time);
      std::fprintf(f, "TTLROTime: %16.7f\n", readout + s->last_line_time);
    } else if (s->vshift_overhead > 0) {
      std::fprintf(f, "VShftOvTm: %16.7f\n", s->vshift_overhead);
      std::fprintf(f, "TTLROTime: %16.7f\n", readout + s->vshift_overhead);
    } else if (chip > 0) {
      std::fprintf(f, "Chip OvTm: %16.7f\n", chip);
      std::fprintf(f, "TTLROTime: %16.7f\n", readout);
    }
  }
  int32_t amp = 0;
  call_slot<int32_t>(o, kGet_long_parameter, kParamAmplifier, &amp);
  std::fprintf(f, "RdOt Port: %s\n", Get_amplifier_name(amp));
  std::fprintf(f, " ADC Rate: %s\n", Get_adc_rate_name(o->controller_speed));
  // The vertical clock, when the head offers it as a list of speeds.
  Parameter_info info{};
  if (call_slot<int32_t>(o, kIsAvail, kParamVerticalIndex, &info) != 0 && info.count > 1) {
    double shift = 0.0;
    call_slot<int32_t>(o, kGet_double_parameter, kParamVerticalShiftTime, &shift);
    std::fprintf(f, "VSft Indx: %d\n", static_cast<int>(info.current));
    std::fprintf(f, "VSft Time: %g (usec)\n", shift);
  }
}

void Dump_kupfel_section(O* o, FILE* f) {
  if (get_private_byte(o, kPByteKupfelOn) == 0) return;
  std::fprintf(f, "Kupfel   : ENABLED\n");
  std::fprintf(f, "KpFl Frms: %d\n", get_private_word(o, kPKupfelFrames));
  std::fprintf(f, "KpFl Rows: %d\n", get_private_word(o, kPKupfelRows));
  std::fprintf(f, "KpFl Accm: %d\n", get_private_word(o, kPKupfelAccumulations));
}

void Dump_dif_section(O* o, FILE* f) {
  // The section belongs to one sensor mode; in the others nothing is printed, not even the
  // heading.
  if (o->sensorMode != kSensorModeDif) return;
  // The zeros are what gets printed when the head is not of type 29 or has no family record.
  double d[4] = {};
  const void* record = private_block(o)->ext_record;
  // Copies four doubles, 32 bytes from offset 160, so the record must be at least 192 bytes long.
  // The copy goes by bytes and does not depend on the record's alignment.
  if (o->controller_type == kDifType && record != nullptr)
    std::memcpy(d, static_cast<const unsigned char*>(record) + kDifRecordOffset, sizeof d);
  std::fprintf(f, "DIF Slow Delay:            (usec)\n");
  std::fprintf(f, "    DIF1 Delay: %10.5f (Read from NVRAM)\n", d[0]);
  std::fprintf(f, "    DIF1 Width: %10.5f (Read from NVRAM)\n", d[1]);
  std::fprintf(f, "Dly after DIF1: %10.5f (Phosphor decay or 0.015)\n", d[2]);
  std::fprintf(f, "Calc Slw Delay: %10.5f \n", d[3]);
}

void Dump_pbc_section(O* o, FILE* f) {
  static const char* const kSchemes[4] = {"OFF            \n", "Line (PreDmy)  \n", "FRAME          \n",
                                          "Line (Overscan)\n"};
  const Camera_private_block* p = private_block(o);
  // A mode outside 0 to 3 is shown as OFF instead of indexing past the table. The names carry
  // their own line feed, which is why the format has none.
  std::fprintf(f, "PBCScheme: %s", kSchemes[p->pbc_mode >= 0 && p->pbc_mode < 4 ? p->pbc_mode : 0]);
  std::fprintf(f, "PBC usage: %s\n", Scan_settings(o)->pbc_usage != 0 ? "Enabled" : "Disabled");
  std::fprintf(f, "      PBC: %d\n", p->pbc_counts[0]);
  std::fprintf(f, "  END_PBC: %d\n", p->pbc_counts[1]);
  std::fprintf(f, "PBC Skips: %d\n", p->pbc_counts[2]);
  const int32_t t = o->controller_type;
  if (t == 28 || t == 30 || t == 35) std::fprintf(f, "    Idles: %d\n", Scan_settings(o)->idle_count);
}

// The 1-based position of a program's end: the vertical program's first EOF,
// the horizontal program's last EOL (count words are no instructions); 0
// when there is none.
int32_t Found_end(const uint16_t* w, int32_t n, bool horizontal) {
  int32_t found = 0;
  for (int32_t i = 0; w != nullptr && i < n; ++i) {
    // The word behind a loop end is stepped over, as its bits are a number and could look like an
    // end flag.
    if (w[i] & kSwJmpExec) {
      ++i;
      continue;
    }
    if (w[i] & kSwEnd) {
      found = i + 1;
      // The vertical program is one frame, so its first end is final. The horizontal one holds
      // line programs one after another, so the search goes on: ends at indices 3 and 9 give 10
      // here, but 4 for a vertical program.
      if (!horizontal) break;
    }
  }
  return found;
}

// The help of the read-back diagnostic and the sizes it asked for (cells
// 182 and 183). With cell 185 set the read-back ends at the program's end
// when it came before the size asked for: *vn and *hn are cut to it.
void Dump_readback_help(O* o, FILE* f, int32_t kind, const uint16_t* h, int32_t* hn, const uint16_t* v, int32_t* vn) {
  // Writes the help text, the page name and the sizes. Its effect beyond the file is on *hn and
  // *vn, which Dump_scan_page then uses as the lengths of the two listings.
  static const char* const kPages[5] = {"ReadOut\n", "PreClean\n", "Cleans\n", "Cont. Clean\n", "Expo-Clean\n"};
  std::fprintf(f, "DiagSeqnc: P180 = 38 (Dump Scan RAM)\n");
  std::fprintf(f, "           P181 = (Scan RAM Page to read)\n");
  static const char* const kHelp[6] = {"                  1 - ReadOut           ", "                  2 - PreClean          ",
                                       "                  3 - Cleans            ", "                  4 - Cont. Clean       ",
                                       "                  5 - Expo-Clean        ", "           P182 = Size of Vert to read  "};
  for (const char* line : kHelp) std::fprintf(f, "%s\n", line);
  std::fprintf(f, "           P183 = Size of Horizontal instruction to read back\n\n");
  std::fprintf(f, "           P185 = 0 --- Read back as specified\n");
  std::fprintf(f, "                  !0 -- Read back and truncate at EOF/EOL\n");
  // kind is not checked here. Dump_scan_page has already returned for a kind without a report
  // name, which keeps this index within 0 to 4.
  std::fprintf(f, "SRAM Page: %s", kPages[kind - 1]);
  const int32_t* cells = o->Diag_argument_cells;  // parameters 181..185
  // cells[0] belongs to parameter 181, so 182 and 183 are cells[1] and cells[2], and 185 is
  // cells[4].
  const bool truncate = cells[4] != 0;
  const struct {
    const char* size_text;
    const char* end_text;
    int32_t asked;
    int32_t found;
    int32_t* count;
  } sides[2] = {{"Vert Size: %4d", " (EOF at: %4d)\n", cells[1], Found_end(v, *vn, false), vn},
                {"Horz Size: %4d", " (EOL at: %4d)\n", cells[2], Found_end(h, *hn, true), hn}};
  for (const auto& side : sides) {
    std::fprintf(f, side.size_text, side.asked);
    // Cuts only when an end was found before the size asked for. With 100 words asked for and the
    // EOF at 37, the listing stops after word 37; an end exactly at the size asked for leaves
    // nothing to cut.
    if (truncate && side.found > 0 && side.found < side.asked) {
      std::fprintf(f, side.end_text, side.found);
      *side.count = std::min(*side.count, side.found);
    } else {
      std::fprintf(f, "\n");
    }
  }
}

}  // namespace

// Null for a kind outside 1 to 5, which Dump_scan_page takes as nothing to write.
const char* Scan_report_name(int32_t kind, bool read_back) {
  return kind >= 1 && kind <= 5 ? kReportNames[read_back ? 1 : 0][kind - 1] : nullptr;
}

// Appends the text of one word to line, which must already be a terminated string. The head
// family's printer goes first, and the generic mnemonics serve only heads without one. flags and
// line_number may be null.
void Print_scan_word(O* o, bool horizontal, uint16_t word, char* line, int32_t size, int32_t flags[3],
                     int32_t* line_number) {
  // Stand in for the arguments a caller left out, so that the printers can write through both
  // pointers without testing them.
  int32_t own_flags[3] = {};
  int32_t own_number = 0;
  if (flags == nullptr) flags = own_flags;
  if (line_number == nullptr) line_number = &own_number;
  // Cleared on each call, as a printer may set only the flags it needs. line_number is left alone
  // because it carries over between words.
  flags[0] = flags[1] = flags[2] = 0;
  // The length is how an unknown word is noticed: if nothing was added by the end, the word is
  // marked as unhandled.
  const size_t before = std::strlen(line);
  const Head_family_row* row = Head_family_of(o);
  // A family printer replaces the generic one entirely. A word it leaves blank is not looked up in
  // Mnemonic afterwards but is marked as unhandled.
  if (row != nullptr && row->print_scan_word != nullptr) {
    row->print_scan_word(o, horizontal, word, line, size, flags, line_number);
  } else if (const char* m = Mnemonic(horizontal, word)) {
    Append(line, size, m);
    Flag_text(horizontal, word, line, size);
    // Loops are set off by blank lines; a loop end's next word is its count.
    if (word & kSwJmpMark) flags[0] = 1;
    if (word & kSwJmpExec) flags[1] = flags[2] = 1;
  }
  if (std::strlen(line) == before) Append(line, size, " **UNHANDLED**");
}

// Writes the report for the object's current scan kind, and does nothing when this log item is
// off, the kind has no report or the file cannot be opened. A read-back gets the diagnostic help
// in place of the system, region and timing sections; both listings follow either way.
void Dump_scan_page(O* o, int32_t read_back, const uint16_t* h, int32_t hn, const uint16_t* v, int32_t vn) {
  const char* mode = "w";
  if (!Is_log_file_enabled(o, kLogItemScanPages, &mode)) return;
  const int32_t kind = Get_scan_kind(o);
  const char* name = Scan_report_name(kind, read_back != 0);
  if (name == nullptr) return;
  FILE* f = Open_app_file(name, mode);
  if (f == nullptr) return;
  Write_report_header(f, name, kRuleWidth, 0);
  // hn and vn are this function's own copies, so cutting them to the program's end shortens the
  // listings without touching the caller's counts.
  if (read_back != 0) {
    Dump_readback_help(o, f, kind, h, &hn, v, &vn);
  } else {
    Write_system_info_block(o, f, kRuleWidth);
    Write_sensor_mode_block(o, f, 1, 1, kRuleWidth);
    Dump_roi_section(o, f, kind);
    Dump_readout_times(o, f, kind);
    if (kind == kScanReadout) {
      Dump_pbc_section(o, f);
      Dump_kupfel_section(o, f);
    }
    const Scan_readout_block* rb = Readout_block(o);
    if (rb->repeat_group_size > 1) {
      std::fprintf(f, "ROW DECMP: Settings for Discarded Rows\n");
      std::fprintf(f, "Min Block:  %5d\n", rb->repeat_group_size);
      std::fprintf(f, "NumMinBlk:  %5d\n", rb->repeat_group_count);
    }
    Dump_dif_section(o, f);
  }
  std::fprintf(f, "\n\n");
  Dump_listing(o, f, false, v, vn);
  Dump_listing(o, f, true, h, hn);
  Write_rule_line(f, '=', kRuleWidth, 0, 0, 1);
  std::fclose(f);
}

// Reads the current kind's programs from scan memory into the caller's buffers; hn and vn are the
// words wanted. A null buffer or a count of 0 leaves that side out, but two null buffers give 0.
// Answers 1 only if each step taken succeeded.
int32_t Read_scan_page(O* o, uint16_t* h, int32_t hn, uint16_t* v, int32_t vn) {
  const uint8_t kind = Get_scan_kind(o);
  if (kind < kScanReadout || kind > kScanExpoClean || (h == nullptr && v == nullptr)) return 0;
  int32_t h_page = 0, v_page = 0;
  Get_scan_ram_pages(o, &h_page, &v_page);
  Physical_port* port = Head_port(o);
  Camera_private_block* p = private_block(o);
  // Enter and leave must stay paired. From here on failures are therefore carried in ok rather
  // than returned, so the leave call below is reached on every path.
  Guard_hardware_update(&p->guard_count, kGuardEnter, port);
  bool ok = true;
  if (v != nullptr && vn > 0)
    ok = Write_vertical_scan_address(v_page, port) && Read_scan_ram(1, v, vn, port) &&
         Write_vertical_scan_address(v_page, port);
  // Left out once the vertical side has failed. Within a side, the page address is written before
  // the read and again after it, and the first failing step ends the chain.
  if (ok && h != nullptr && hn > 0)
    ok = Write_horizontal_scan_address(h_page, port) && Read_scan_ram(0, h, hn, port) &&
         Write_horizontal_scan_address(h_page, port);
  Guard_hardware_update(&p->guard_count, kGuardLeave, port);
  return ok ? 1 : 0;
}

// ---- Hand-written pages -----------------------------------------------------------------

namespace {
// Loop balance of a program (marks less ends, each end's count word skipped),
// the words whose high byte is exactly 0x80 and the H_EN words.
struct Program_tally {
  // A balance above 0 means loop marks without an end, below 0 ends without a mark.
  int32_t balance = 0, ends = 0, h_en = 0;
};
// For 0x0801, 0x0402, 5, 0x8000 the mark and the loop end cancel out, the 5 is skipped and ends
// becomes 1. A null program leaves every tally at 0.
Program_tally Tally(const uint16_t* w, int32_t n) {
  Program_tally t;
  for (int32_t i = 0; w != nullptr && i < n; ++i) {
    const uint16_t high = w[i] >> 8;
    if (high == 0x04) {
      --t.balance;
      // Without this skip a loop count of 128, which is 0x0080, would be tallied as an H_EN.
      ++i;
      continue;
    }
    if (high == 0x08) ++t.balance;
    if (high == 0x80) ++t.ends;
    if ((w[i] & 0xFF) == 0x80 && high != 0x08 && high != 0x80) ++t.h_en;
  }
  return t;
}
}  // namespace

// Collects the faults as bits so that one report can name them all: 1 vertical loops, 2 horizontal
// loops, 4 H_EN against line ends, 8 no end of frame. Without a vertical program nothing is
// checked and the answer is true.
bool Check_manual_scan_programs(const uint16_t* h, int32_t hn, const uint16_t* v, int32_t vn, int32_t* flags) {
  int32_t f = 0;
  if (v != nullptr && vn > 0) {
    const Program_tally vt = Tally(v, vn), ht = Tally(h, hn);
    if (vt.balance != 0) f |= 1;
    if (ht.balance != 0) f |= 2;
    // Words are compared, not passes: an H_EN inside a loop of 100 needs one line program, just as
    // Compute_scan_page_time takes one for it. Three H_EN words against two line ends set this
    // bit.
    if (vt.h_en != ht.ends) f |= 4;
    if (vt.ends == 0) f |= 8;
  }
  if (flags != nullptr) *flags = f;
  return f == 0;
}

namespace {

// Failures 1 to 4 each have their own text, and any other value prints the syntax checks from
// flags. line is used by failure 4 alone. Opening with "w" leaves only the latest failure in the
// file.
void Report_manual_failure(int32_t kind, int32_t failure, int32_t line, int32_t flags) {
  FILE* f = Open_app_file("@@FailedLoadingManSCC.txt", "w");
  if (f == nullptr) return;
  std::fprintf(f, "Kind of SCC: %d\n\n", kind);
  switch (failure) {
    case 1: std::fprintf(f, "***** Source File Not Found"); break;
    case 2: std::fprintf(f, "***** Missing a kind of SCC specifier in ManualSCC.txt"); break;
    case 3: std::fprintf(f, "***** Leading Vert or Horz Specifier is missing"); break;
    case 4: std::fprintf(f, "***** Missing Line Number or Scan Code at %d", line); break;
    default:
      std::fprintf(f, "***** Check the following basic syntax\n");
      std::fprintf(f, "        - Vertical Lp & Exec pairing  : %s\n", flags & 1 ? "BAD" : "OK");
      std::fprintf(f, "        - Horizontal Lp & Exec pairing: %s\n", flags & 2 ? "BAD" : "OK");
      std::fprintf(f, "        - EnHz(V) and EOLN(H) pairing : %s\n", flags & 4 ? "BAD" : "OK");
      std::fprintf(f, "        - End Of Frame marker         : %s\n", flags & 8 ? "Missing" : "OK");
      break;
  }
  std::fclose(f);
}

}  // namespace

// Called twice: first with null buffers to count the words, then with buffers of that size to fill
// them. *hn and *vn are read as the room in the second pass and are written only on success. A 0
// means no hand-written page was loaded.
int32_t Load_manual_scan_page(O* o, uint16_t* h, int32_t* hn, uint16_t* v, int32_t* vn) {
  if (hn == nullptr || vn == nullptr) return 0;
  const int32_t kind = Get_scan_kind(o);
  if (kind < 1 || kind > 5) return 0;
  // In the word pass the buffers hold what the counting pass counted.
  const int32_t h_room = h != nullptr ? *hn : 0, v_room = v != nullptr ? *vn : 0;
  // The file named for the kind comes first and needs no kind line. The common file is tried only
  // when this one cannot be opened.
  FILE* f = Open_app_file(kManualNames[kind - 1], "r");
  char text[kTextLineBytes];
  if (f == nullptr) {
    f = Open_app_file("ManualSCC.txt", "r");
    if (f == nullptr) {
      Report_manual_failure(kind, 1, 0, 0);
      return 0;
    }
    bool found = false;
    int32_t file_kind = 0;
    // Looks for the number behind the first ']' of a "Kind of SCC" line; "Kind of SCC [1-5] 3"
    // gives 3. A line without a readable number is passed over and the search goes on.
    while (!found && Read_text_line(text, f) != nullptr) {
      if (std::strstr(text, "Kind of SCC") == nullptr) continue;
      const char* bracket = std::strchr(text, ']');
      found = bracket != nullptr && std::sscanf(bracket + 1, "%d", &file_kind) == 1;
    }
    if (!found) {
      std::fclose(f);
      Report_manual_failure(kind, 2, 0, 0);
      return 0;
    }
    // The common file serves one kind at a time. A page of another kind gets 0 here, with no
    // failure report.
    if (file_kind != kind) {
      std::fclose(f);
      return 0;
    }
  }
  // The kind search has already read part of the common file. Starting over lets lines count from
  // the top, so a reported line number matches the file.
  std::rewind(f);
  // section is 0 until a heading is met, then 1 for vertical and 2 for horizontal. A heading may
  // come again, and its words then continue that program.
  int32_t section = 0, h_count = 0, v_count = 0, lines = 0, failure = 0;
  while (failure == 0 && Read_text_line(text, f) != nullptr) {
    ++lines;
    if (std::strstr(text, "Vert SCC") != nullptr) {
      section = 1;
      continue;
    }
    if (std::strstr(text, "Horz SCC") != nullptr) {
      section = 2;
      continue;
    }
    // A code line must have a digit in its first column. Anything else, including an indented
    // line, is taken as a remark, though it still counts in lines.
    if (text[0] < '0' || text[0] > '9') continue;
    int number = 0;
    unsigned word = 0;
    // Both fields must be there, but the number is not used: words are stored in file order. The
    // code is hexadecimal, with or without 0x.
    if (std::sscanf(text, "%d   %X", &number, &word) != 2) {
      failure = 4;
      break;
    }
    if (section == 0) {
      failure = 3;
      break;
    }
    if (section == 1) {
      // Counting goes on when there is no buffer or no room left, which is what makes the first
      // pass work. Only the low 16 bits of the code are kept.
      if (v != nullptr && v_count < v_room) v[v_count] = static_cast<uint16_t>(word);
      ++v_count;
    } else {
      if (h != nullptr && h_count < h_room) h[h_count] = static_cast<uint16_t>(word);
      ++h_count;
    }
  }
  std::fclose(f);
  if (failure != 0) {
    Report_manual_failure(kind, failure, lines, 0);
    return 0;
  }
  // The file may have grown since the counting pass: never more than it counted.
  if (h != nullptr) h_count = std::min(h_count, h_room);
  if (v != nullptr) v_count = std::min(v_count, v_room);
  // The syntax can only be checked once both programs are in memory, so the counting pass may
  // succeed on a page that the second pass turns down.
  if (h != nullptr && v != nullptr) {
    int32_t flags = 0;
    if (!Check_manual_scan_programs(h, h_count, v, v_count, &flags)) {
      Report_manual_failure(kind, 5, lines, flags);
      return 0;
    }
  }
  *hn = h_count;
  *vn = v_count;
  // A readout page may bring its own image size: positive entries replace both copies of the
  // height or width, the others leave them as they are. This happens in both passes, but only
  // after the page was accepted.
  if (kind == kScanReadout) {
    const Camera_private_block* p = private_block(o);
    if (p->manual_scan[1] > 0) o->image_height = o->image_height2 = p->manual_scan[1];
    if (p->manual_scan[2] > 0) o->image_width = o->image_width2 = p->manual_scan[2];
  }
  return 1;
}

// The log and listing switches of codes 31 to 34 and 36 to 39, code 38's
// scan read-back, and the failed-initialisation log.
#include "diag/log_flags.h"

#include <cstdio>

#include "core/controller_object.h"
#include "core/memory.h"
#include "diag/diag_heads.h"
#include "heads/heads.h"
#include "scan/scan_page.h"

namespace {

using O = Controller_object;

constexpr const char* kFailedInitFile = "@@FailedInit.txt";
// This word ends the vertical program and, in the horizontal program, each line.
constexpr uint16_t kScanEndWord = 0x8000;
constexpr uint16_t kVerticalLineWord = 128;
// Both bounds belong to the range: a word from 1024 to 1279 is followed by one operand word.
constexpr uint16_t kOperandFirst = 1024, kOperandLast = 1279;
constexpr int32_t kExecTimeListing = 4;

// Shared by all controllers in the process, so only the first of them starts the file afresh when
// appending is on.
bool g_failed_init_first_write = true;

// Cell 0 belongs to parameter 181, so 185 is index 4. The parameter isn't range-checked.
int32_t* Cell(O* o, int32_t parameter) { return &o->Diag_argument_cells[parameter - 181]; }

// Codes 31 to 34: 181 is the word's append bit, 182 its other bits.
int32_t* Switch_word(Diag_block* d, int32_t code) {
  switch (code) {
    case 31: return &d->scan_listing;
    case 32: return &d->register_group;
    case 33: return &d->exec_time;
    case 34: return &d->failed_init_log;
    default: return nullptr;
  }
}

// Code 31's 184 reaches a switch of the private block while cell 183 names it.
uint8_t* Listing_switch(O* o) {
  // Cell 183 must be set before 184 is written or read. With other values the null result makes
  // 184 an ordinary argument.
  switch (*Cell(o, 183)) {
    case -1: return private_bytes(o) + kPByteGsccWithExposure;
    case -2: return private_bytes(o) + kPByteUserRoiListing;
    default: return nullptr;
  }
}

bool Takes_operand(uint16_t w) { return w >= kOperandFirst && w <= kOperandLast; }

// The vertical program up to and with its first end word; counts its line words.
int32_t Cut_vertical(const uint16_t* v, int32_t vn, int32_t* lines) {
  *lines = 0;
  // Operands are skipped, so one that equals 128 or the end word isn't mistaken for it. For 128,
  // 1024, 128, 0x8000, 5 the result is 4 words and one line.
  for (int32_t i = 0; i < vn; ++i) {
    if (v[i] == kScanEndWord) return i + 1;
    if (v[i] == kVerticalLineWord) ++*lines;
    if (Takes_operand(v[i])) ++i;
  }
  return vn;
}

// The horizontal program up to and with its end word of the last line; the
// whole buffer when fewer end words come.
int32_t Cut_horizontal(const uint16_t* h, int32_t hn, int32_t lines) {
  // Without line words a single horizontal word is kept, or none if the buffer is empty.
  if (lines == 0) return hn > 0 ? 1 : 0;
  int32_t ends = 0;
  for (int32_t i = 0; i < hn; ++i) {
    // For two lines, 7, 0x8000, 9, 0x8000, 3 is cut after the fourth word.
    if (h[i] == kScanEndWord && ++ends == lines) return i + 1;
    if (Takes_operand(h[i])) ++i;
  }
  return hn;
}

int32_t Read_back_scan_page(O* o, int32_t trim) {
  const int32_t vn = *Cell(o, 182), hn = *Cell(o, 183);
  if (vn < 0 || hn < 0) return kDiagErrMemAlloc;
  // Counts up to INT32_MAX words: the byte sizes fit in 32 bits.
  auto bytes = [](int32_t n) { return n > 0 ? static_cast<size_t>(n) * 2 : size_t{2}; };
  // A count of 0 still asks for two bytes, so a null pointer here means a failed allocation.
  auto* h = static_cast<uint16_t*>(Alloc_memory(bytes(hn)));
  auto* v = static_cast<uint16_t*>(Alloc_memory(bytes(vn)));
  int32_t result = kDiagErrMemAlloc;
  if (h != nullptr && v != nullptr) {
    const uint8_t kind = Get_scan_kind(o);
    const int32_t wanted = *Cell(o, 181);
    // Cell 181 picks the kind for this read; values outside 2 to 5 become 1. The previous kind is
    // put back below whether or not the read works.
    Set_scan_kind(o, static_cast<uint8_t>(wanted >= 2 && wanted <= 5 ? wanted : 1));
    result = kDiagErrAccessScanRam;
    if (Read_scan_page(o, h, hn, v, vn) != 0) {
      int32_t h_words = hn, v_words = vn;
      if (trim != 0) {
        int32_t lines = 0;
        // The vertical program has to be cut first, since its line count decides where the
        // horizontal one ends.
        v_words = Cut_vertical(v, vn, &lines);
        h_words = Cut_horizontal(h, hn, lines);
      }
      Dump_scan_page(o, 1, h, h_words, v, v_words);
      result = 0;
    }
    Set_scan_kind(o, kind);
  }
  // Each buffer is tested by itself, as one allocation may have succeeded without the other.
  if (h != nullptr) Free_memory(h);
  if (v != nullptr) Free_memory(v);
  return result;
}

}  // namespace

// The code selected earlier in the diag block decides what a parameter means. The result is 1 on
// every path, even without a block.
int32_t Set_diag_log_flags(O* o, int32_t code, int32_t value) {
  Diag_block* d = Get_diag_block(o);
  if (d == nullptr) return 1;
  const int32_t selected = d->code;
  if (int32_t* word = Switch_word(d, selected); word != nullptr && (code == 181 || code == 182)) {
    // Parameters 181 and 182 share one word, and each leaves the other's bits alone. Code 33
    // stores any nonzero value as kExecTimeListing.
    if (code == 181) *word = value != 0 ? (*word | kDiagAppendBit) : (*word & ~kDiagAppendBit);
    else if (selected == 33) *word = (*word & kDiagAppendBit) | (value != 0 ? kExecTimeListing : 0);
    else *word = (*word & kDiagAppendBit) | (value & ~kDiagAppendBit);
    return 1;
  }
  if (selected == 31 && code == 184) {
    if (uint8_t* sw = Listing_switch(o)) *sw = value != 0 ? 1 : 0;
    else Store_diag_arguments(o, code, value);
    return 1;
  }
  if (selected == 38 && code == 184) {
    set_private_byte(o, kPByteNoSccProg, value != 0 ? 1 : 0);
    return 1;
  }
  if (selected == 36 && code == 182) {
    // The full value is kept for reading back, while the family's writer gets only the low 16
    // bits: 0x12345 is passed as 0x2345.
    d->gate_timing = value;
    const Head_family_row* row = Head_family_of(o);
    if (row != nullptr && row->write_tg_diag_word != nullptr)
      row->write_tg_diag_word(o, static_cast<uint16_t>(value & 0xFFFF));
    return 1;
  }
  Store_diag_arguments(o, code, value);
  if (code == 182 && selected == 37) set_private_byte(o, kPByteGainOffset, value != 0 ? 1 : 0);
  if (code == 182 && selected == 39) d->gain_ctrl = value != 0 ? 1 : 0;
  // Writing 185 starts the read-back, with the value as the trim switch. The outcome goes into the
  // cell after the store above, so that it isn't overwritten by the value.
  if (code == 185 && selected == 38) *Cell(o, 185) = Read_back_scan_page(o, value);
  return 1;
}

// Mirrors Set_diag_log_flags, so a special case added to one is needed in the other. Without a
// diag block the output is left untouched.
int32_t Get_diag_log_flags(O* o, int32_t code, int32_t* value) {
  Diag_block* d = Get_diag_block(o);
  if (d == nullptr) return 1;
  const int32_t selected = d->code;
  if (const int32_t* word = Switch_word(d, selected); word != nullptr && (code == 181 || code == 182)) {
    const int32_t other = *word & ~kDiagAppendBit;
    if (code == 181) *value = (*word & kDiagAppendBit) != 0 ? 1 : 0;
    else *value = selected == 33 ? (other != 0 ? 1 : 0) : other;
    return 1;
  }
  if (selected == 31 && code == 184) {
    if (const uint8_t* sw = Listing_switch(o)) *value = *sw;
    else Get_diag_arguments(o, code, value);
  } else if (selected == 38 && code == 184) {
    *value = get_private_byte(o, kPByteNoSccProg);
  } else if (selected == 36 && code == 182) {
    *value = d->gate_timing;
  } else {
    Get_diag_arguments(o, code, value);
  }
  return 1;
}

void Log_failed_init_step(O* o, uint32_t bit, int32_t value, const char* name) {
  const Diag_block* d = Get_diag_block(o);
  // The append bit alone doesn't turn the log on; some other bit must be set.
  if (d == nullptr || (d->failed_init_log & ~kDiagAppendBit) == 0) return;
  // Without the append bit each step rewrites the file, leaving just the latest line. With it,
  // only the first write of the process starts afresh.
  const char* mode = !g_failed_init_first_write && (d->failed_init_log & kDiagAppendBit) != 0 ? "a" : "w";
  g_failed_init_first_write = false;
  FILE* f = Open_app_file(kFailedInitFile, mode);
  if (f == nullptr) return;
  Write_register_log_line(f, bit, static_cast<uint32_t>(value), name);
  // Closing after every line hands it to the system before the next initialisation step runs.
  std::fclose(f);
}

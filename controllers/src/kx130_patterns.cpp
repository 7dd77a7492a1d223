// The KX130 pixel-control patterns: the readout records of a line, the
// per-pixel flags, the horizontal and vertical pattern words (pure), and
// their load through register 6 with the zero fill and the vertical tail.
#include <algorithm>
#include <cstring>

#include "controllers/kx130.h"
#include "controllers/register_controller.h"
#include "core/errors.h"
#include "core/memory.h"
#include "kx120_common.h"

// Build_readout_list_KX130 takes the memory of each list record through this pointer, so another
// allocator can be put in. Whatever it returns is later given to Free_memory, so it has to come
// from a matching allocator. A null return makes the build fail with kKx130MsgNoRecord.
void* (*Kx130_record_allocator)(size_t bytes) = &Alloc_memory;

namespace {

using O = Controller_object;
using P = Kx130_private_block;

// The largest count put into one pattern word, the highest 12-bit number. Longer dummy runs are
// split, and dump and group lengths are held to it.
constexpr int32_t kLongestRun = 4095;
constexpr int32_t kHorizontalWords = kKx130HorizontalBytes / 2;
// Each load below writes 0 to the reset register, then the target to the select register, and then
// streams bytes through the data register.
constexpr int32_t kRegSelect = 4, kRegData = 6, kRegReset = 14;
// These are single bits: 8 and 16 together give the 0x18 that Load_pixel_control_KX130 writes
// first.
constexpr int32_t kSelectHorizontal = 8, kSelectVertical = 16;

// Kind 0 is a skipped column; 1 and 2 are both reads, 2 marking a merged or grouped run.
bool Reads(int32_t kind) { return kind == 1 || kind == 2; }

// Appends a record, merging a read group into the read run before it when
// both groups have the same size.
void Add_record(std::vector<Kx130_readout_record>& out, const Kx130_readout_record& r) {
  if (!out.empty() && Reads(r.kind) && Reads(out.back().kind) && out.back().group == r.group) {
    // Three groups of 2 at columns 1-2, 3-4 and 5-6 end up as one record 1 to 6 with group 2.
    // Single reads merge too and get kind 2 for a while; Kx130_pixel_flags sets them back to 1.
    // Skipped columns are not merged and keep a record each.
    out.back().kind = 2;
    out.back().end = r.end;
    return;
  }
  out.push_back(r);
}

// Splits a count into words of at most longest: 10 with a longest of 4 gives 4, 4 and 2. A count
// of zero or less adds no word. The longest must be at least 1, or the loop would not end; the
// caller clamps it to 1 to 4095.
void Add_runs(std::vector<uint16_t>& words, uint16_t flags, int32_t count, int32_t longest) {
  while (count > longest) {
    words.push_back(Kx130_word(flags, longest));
    count -= longest;
  }
  if (count > 0) words.push_back(Kx130_word(flags, count));
}

void Send_word(O* o, uint16_t w) {
  // Low byte first: 0x1234 goes out as 0x34, then 0x12.
  Write_register(o, kRegData, w & 0xFF);
  Write_register(o, kRegData, w >> 8);
}

}  // namespace

// ---- Pure encoders -------------------------------------------------------------------------------
std::vector<Kx130_readout_record> Kx130_readout_records(const Kx130_line& line) {
  std::vector<Kx130_readout_record> out;
  const int32_t w = line.columns;
  size_t region = 0;
  // Without regions one span covers the whole line with single reads.
  Kx130_span cur{1, w, 1};
  if (line.use_regions && !line.regions.empty()) cur = line.regions[0];
  int32_t p = 1;
  while (p <= w) {
    // Moves on by at most one region per step, so the regions have to come in ascending column
    // order. With 8 columns and one region 3 to 6 of group 2, the result is skips at 1 and 2, one
    // read run 3 to 6, and skips at 7 and 8.
    if (p > cur.end && line.use_regions && region + 1 < line.regions.size()) cur = line.regions[++region];
    Kx130_readout_record r{nullptr, p, p, 0, 1};
    if (p >= cur.start && p <= cur.end) {
      const int32_t size = line.use_regions ? std::max(cur.group, 1) : 1;
      // A group keeps its full size even past the end of its region or of the line: region 1 to 5
      // with group 2 reads up to column 6. Kx130_pixel_flags cuts what lies beyond the line.
      r = Kx130_readout_record{nullptr, p, p + size - 1, 1, size};
    }
    Add_record(out, r);
    p = r.end + 1;
  }
  return out;
}

// Turns the records into one flag per column: 0 skipped, 1 read alone, 2 first of a group, 3 the
// rest of that group. A record 3 to 6 with group 2 gives 2, 3, 2, 3 and adds 2 to the returned
// number of reads. The records' kinds are corrected on the way.
int32_t Kx130_pixel_flags(std::vector<Kx130_readout_record>& records, int32_t columns, uint8_t flags[kKx130Flags]) {
  std::memset(flags, 1, kKx130Flags);
  const int32_t w = std::min(columns, kKx130Flags);
  int32_t read = 0;
  for (Kx130_readout_record& r : records) {
    // Stopping here relies on ascending records.
    if (r.start > w) break;
    const int32_t end = std::min(r.end, w);
    if (r.start < 1 || r.start > end) continue;
    if (r.kind == 0) {
      std::memset(flags + r.start - 1, 0, static_cast<size_t>(end - r.start + 1));
    } else if (r.group <= 1) {
      std::memset(flags + r.start - 1, 1, static_cast<size_t>(end - r.start + 1));
      read += end - r.start + 1;
      r.kind = 1;
    } else {
      for (int32_t s = r.start; s <= end; s += r.group) {
        flags[s - 1] = 2;
        for (int32_t q = s + 1; q < s + r.group && q <= w; ++q) flags[q - 1] = 3;
        ++read;
      }
      r.kind = 2;
    }
  }
  return read;
}

std::vector<uint16_t> Encode_pixel_words_KX130(const Kx130_line& line, const uint8_t flags[kKx130Flags],
                                               int32_t* read) {
  std::vector<uint16_t> words;
  // The clamp to at least 1 keeps both Add_runs and the skip runs below moving forward.
  const int32_t d = std::clamp(line.dump_group, 1, kLongestRun);
  if (line.lead_dummies > 1) Add_runs(words, 0, line.lead_dummies - 1, d);
  int32_t counted = 0;
  // With last_pixel set, the last column is left out of the loop, because the end-of-line word
  // below reads it. Otherwise the loop covers all columns and the end-of-line word is an extra one
  // without a read.
  const int32_t n = std::min(line.last_pixel ? line.columns - 1 : line.columns, kKx130Flags);
  bool first = true;
  for (int32_t i = 0; i < n;) {
    int32_t length = 1;
    uint16_t f = kKx130Read;
    if (flags[i] == 0) {
      // Skipped columns share a word up to the dump length, a group takes one word for its 2 and
      // the 3s after it, and single reads get a word each. Flags 0, 0, 2, 3, 1 with a dump length
      // of 4 give words of length 2, 2 and 1, two of them reads.
      f = 0;
      while (length < d && i + length < n && flags[i + length] == 0) ++length;
    } else if (flags[i] != 1) {
      while (i + length < n && flags[i + length] == 3 && length < kLongestRun) ++length;
    }
    if (f != 0) ++counted;
    // Marks the first pixel word, which comes after the leading dummies, whether it reads or
    // skips.
    if (first) f |= kKx130First;
    first = false;
    words.push_back(Kx130_word(f, length));
    i += length;
  }
  if (line.last_pixel) {
    words.push_back(Kx130_word(kKx130EndLine | kKx130Read, 1));
    ++counted;
  } else {
    words.push_back(Kx130_word(kKx130EndLine, 1));
  }
  if (line.trail_dummies > 0) Add_runs(words, 0, line.trail_dummies, d);
  words.push_back(kKx130Final);
  if (read != nullptr) *read = counted;
  return words;
}

std::vector<uint16_t> Encode_vertical_words_KX130(const Kx130_frame_rows& frame, int32_t* groups) {
  std::vector<uint16_t> words;
  words.push_back(Kx130_word(0, frame.lead_dummies));
  const bool use = frame.use_regions && !frame.regions.empty();
  size_t region = 0;
  Kx130_span cur = use ? frame.regions[0] : Kx130_span{1, frame.rows, 1};
  int32_t read = 0;
  for (int32_t s = 0; s < frame.rows;) {
    // Regions count rows from 1 while s counts from 0, hence the - 1 here and in the next test.
    // With 10 rows and one region 3 to 6 of group 2, rows s = 2 and s = 4 each start a read word
    // of length 2, and the other six rows get a skip word each.
    if (use && s > cur.end - 1 && region + 1 < frame.regions.size()) cur = frame.regions[++region];
    const bool reads = s >= cur.start - 1 && s <= cur.end - 1;
    int32_t length = reads && use ? std::max(cur.group, 1) : 1;
    // Unlike a column group, a row group is cut at the end of the frame, so the lengths add up to
    // exactly the number of rows.
    length = std::min({length, frame.rows - s, kLongestRun});
    words.push_back(Kx130_word(reads ? kKx130Read : 0, length));
    if (reads) ++read;
    s += length;
  }
  words.push_back(Kx130_word(0, frame.trail_dummies));
  words.push_back(Kx130_word(kKx130EndFrame, frame.lead_dummies));
  if (groups != nullptr) *groups = read;
  return words;
}

uint16_t Kx130_tail_word(const Kx130_frame_rows& frame) {
  // The count spans the whole frame: 4 leading dummies, 512 rows and 4 trailing dummies give 520.
  return Kx130_word(kKx130EndFrame, frame.lead_dummies + frame.rows + frame.trail_dummies);
}

// ---- The encoders' inputs from the object --------------------------------------------------------
Kx130_line Kx130_line_of(O* o) {
  Kx130_line l;
  l.columns = o->sensor_columns;
  l.lead_dummies = o->row_predummy;   // parameter 55
  l.trail_dummies = o->row_postdummy; // parameter 56
  l.dump_group = call_slot<int32_t>(o, 96);
  l.last_pixel = Kx130_private(o)->last_pixel_flag != 0;
  // The y switch gates the column regions here, and the x switch gates the row regions in
  // Kx130_rows_of.
  l.use_regions = o->use_accesspattern_y != 0;
  // The order of this chain becomes the region order, which the record walk needs ascending.
  for (auto* n = static_cast<const Access_rect_node*>(o->regions_by_x); n != nullptr; n = n->x_next)
    l.regions.push_back({n->x_start, n->x_end, n->group_x});
  return l;
}

Kx130_frame_rows Kx130_rows_of(O* o) {
  Kx130_frame_rows f;
  f.rows = o->sensor_rows;
  f.lead_dummies = o->col_predummy;   // parameter 53
  f.trail_dummies = o->col_postdummy; // parameter 54
  f.use_regions = o->use_accesspattern_x != 0;
  for (auto* n = static_cast<const Access_rect_node*>(o->regions_by_y); n != nullptr; n = n->y_next)
    f.regions.push_back({n->y_start, n->y_end, n->group_y});
  return f;
}

// ---- The readout list on the object --------------------------------------------------------------
void Append_readout_record_KX130(Kx130_readout_record** list, Kx130_readout_record* record) {
  record->next = nullptr;
  while (*list != nullptr) list = &(*list)->next;
  *list = record;
}

void Free_readout_list_KX130(O* o) {
  P* p = Kx130_private(o);
  if (p == nullptr) return;
  while (p->list != nullptr) {
    // The link is read before its record is freed. The head moves along with each step, so the
    // list ends up null.
    Kx130_readout_record* next = p->list->next;
    Free_memory(p->list);
    p->list = next;
  }
}

int32_t Build_readout_list_KX130(O* o) {
  Free_readout_list_KX130(o);
  P* p = Kx130_private(o);
  Kx130_readout_record** tail = &p->list;
  for (const Kx130_readout_record& r : Kx130_readout_records(Kx130_line_of(o))) {
    auto* rec = static_cast<Kx130_readout_record*>(Kx130_record_allocator(sizeof(Kx130_readout_record)));
    if (rec == nullptr) {
      Set_controller_error(o, kKx130MsgNoRecord);
      // The records made so far stay linked from the private block, so the next
      // Free_readout_list_KX130 releases them.
      return 0;
    }
    *rec = r;
    // Appended at the tail kept here, as Append_readout_record_KX130 does.
    rec->next = nullptr;
    *tail = rec;
    tail = &rec->next;
  }
  return 1;
}

int32_t Prepare_pixel_pattern_KX130(O* o) {
  if (Build_readout_list_KX130(o) == 0) return 0;
  P* p = Kx130_private(o);
  std::vector<Kx130_readout_record> records;
  // Kx130_pixel_flags works on a vector, so the list is copied out and the corrected kinds are
  // copied back below in the same order.
  for (const Kx130_readout_record* r = p->list; r != nullptr; r = r->next) records.push_back(*r);
  o->image_height2 = Kx130_pixel_flags(records, o->sensor_columns, p->flags);
  size_t i = 0;
  for (Kx130_readout_record* r = p->list; r != nullptr; r = r->next) r->kind = records[i++].kind;
  return 1;
}

int32_t Encode_pixel_pattern_KX130(O* o, std::vector<uint16_t>* words) {
  const Kx130_line line = Kx130_line_of(o);
  if (Prepare_pixel_pattern_KX130(o) == 0) {
    Set_controller_error(o, kKx130MsgPattern);
    return 0;
  }
  int32_t read = 0;
  *words = Encode_pixel_words_KX130(line, Kx130_private(o)->flags, &read);
  // Replaces the count that Prepare_pixel_pattern_KX130 stored. The two can differ: with 8
  // columns, single reads in region 1 to 4 and last_pixel set, the flags give 4 reads and the
  // words give 5.
  o->image_height2 = read;
  // At least the closing word is there, so 0 can stand for failure alone.
  return static_cast<int32_t>(words->size());
}

int32_t Write_pixel_pattern_KX130(O* o) {
  std::vector<uint16_t> words;
  if (Encode_pixel_pattern_KX130(o, &words) == 0) return 0;
  // The memory holds 4096 words: a longer pattern is not loaded.
  if (words.size() > static_cast<size_t>(kHorizontalWords)) {
    Set_controller_error(o, kKx130MsgPattern);
    return 0;
  }
  for (uint16_t w : words) Send_word(o, w);
  // Clears the rest of the memory so that no words of an earlier, longer pattern remain: after 100
  // words, the bytes from 200 on are written as 0.
  for (size_t b = 2 * words.size(); b < static_cast<size_t>(kKx130HorizontalBytes); ++b) Write_register(o, kRegData, 0);
  return 1;
}

int32_t Encode_vertical_pattern_KX130(O* o, std::vector<uint16_t>* words) {
  int32_t groups = 0;
  *words = Encode_vertical_words_KX130(Kx130_rows_of(o), &groups);
  o->image_width2 = groups;
  return static_cast<int32_t>(words->size());
}

int32_t Write_vertical_pattern_KX130(O* o) {
  std::vector<uint16_t> words;
  Encode_vertical_pattern_KX130(o, &words);
  // The length is in words and is set by Load_pixel_control_KX130 before this runs.
  const int32_t length = get_word(o, kWDmaBufferSize);
  if (words.size() > static_cast<size_t>(kKx130VerticalWords) || length > kKx130VerticalWords) {
    Set_controller_error(o, kKx130MsgPattern);
    return 0;
  }
  for (uint16_t w : words) Send_word(o, w);
  for (size_t b = 2 * words.size(); b < 2 * static_cast<size_t>(length); ++b) Write_register(o, kRegData, 0);
  const uint16_t tail = Kx130_tail_word(Kx130_rows_of(o));
  // The tail follows the zero-filled pattern and is as long again, so a pattern that fits in
  // length makes 2 * length words in all.
  for (int32_t i = 0; i < length; ++i) Send_word(o, tail);
  return 1;
}

int32_t Load_pixel_control_KX130(O* o) {
  constexpr uint32_t kSettleMs = 750;
  set_word(o, kWDmaBufferSize, kKx130VerticalWords);
  Write_register(o, kRegReset, 0);
  Write_register(o, kRegSelect, 0x18);
  Write_register(o, kRegData, 1);
  Wait_ms_by_tick_count(kSettleMs);
  kx12::Reinit_port(o, true);
  Reset_interface_KX130(o);
  Read_register(o, kRegReset);
  Read_register(o, kRegSelect);
  // The port and interface were set up anew above, so the reset and the selection are made afresh
  // before each pattern.
  Write_register(o, kRegReset, 0);
  Write_register(o, kRegSelect, kSelectHorizontal);
  // A failure leaves at once, before the timing registers are written and before the swap at the
  // end.
  if (Write_pixel_pattern_KX130(o) == 0) return 0;
  Write_register(o, kRegReset, 0);
  Write_register(o, kRegSelect, kSelectVertical);
  if (Write_vertical_pattern_KX130(o) == 0) return 0;
  // The registers take the complement, low byte first, 24 bits in all: 100 ms gives 20 or 0x14, so
  // 0xEB, 0xFF and 0xFF are written.
  const uint32_t v = ~static_cast<uint32_t>(o->exposure_ms / 5);
  Write_register(o, kRegReset, 0);
  Read_register(o, kRegData);
  Write_register(o, 0, v & 0xFF);
  Write_register(o, 2, (v >> 8) & 0xFF);
  Write_register(o, 18, (v >> 16) & 0xFF);
  call_slot<int32_t>(o, kSet_timing_mode_online, o->timing_mode);
  Write_register(o, kRegSelect, o->acqmode & 0xFF);
  Write_register(o, 10, ~o->cleanscans & 0xFF);
  // The encoders left the column reads in image_height2 and the row groups in image_width2. This
  // puts them the right way round, so it has to come after both patterns are written.
  std::swap(o->image_height2, o->image_width2);
  return 1;
}

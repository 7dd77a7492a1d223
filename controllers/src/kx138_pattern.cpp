// KX138 readout modes and the readout pattern. The controller reads the
// sensor under two word programs: the x pattern (register 32) walks the
// columns line group by line group, and for each read group the y pattern
// (register 34) walks the rows. A word is count (bits 0-11) and flags:
// 0x1000 kinetics shift, 0x2000 kinetics trigger (frame-transfer shift with
// 0x1000), 0x4000 read one binned group of `count`, 0x8000 end of frame; no
// flag shifts `count` without reading. Words go high byte first.
#include <cmath>
#include <cstring>
#include <new>
#include <type_traits>

#include "controllers/kx138.h"
#include "core/errors.h"
#include "core/generic.h"
#include "core/memory.h"
#include "port/dorvik.h"

namespace {

using O = Controller_object;
using P = Kx138_private_block;

constexpr uint16_t kKinetics = 0x1000, kTrigger = 0x2000, kRead = 0x4000, kEnd = 0x8000;
// Only 12 bits of the count survive, so callers have to keep it at 4095 or below: 4097 would be
// stored as 1. A read group of 2 becomes 0x4002.
constexpr uint16_t Word(uint16_t flags, int32_t count) { return static_cast<uint16_t>(flags | (count & 0x0FFF)); }

constexpr int32_t kMsgSetAcqmode = 101;
constexpr int32_t kMsgKineticsWindow = 147;
constexpr int32_t kDefaultDummyRate = 17;

// The words of one pattern before its repeats, bounded by the buffer.
struct Pattern {
  // The array is not initialised; only the first `count` entries hold valid words.
  uint16_t words[kKx138PatternWordsMax];
  int32_t count = 0;
  bool overflow = false;
  // A word that does not fit is dropped and the overflow flag stays set. The composers can
  // therefore put words without checking each one and test the flag once at the end.
  void put(uint16_t w) {
    if (count >= kKx138PatternWordsMax) {
      overflow = true;
      return;
    }
    words[count++] = w;
  }
  uint16_t last() const { return count > 0 ? words[count - 1] : 0; }
  // One read word is one output pixel on its axis, whatever its count, so this number becomes the
  // image width or height.
  int32_t reads() const {
    int32_t n = 0;
    for (int32_t i = 0; i < count; ++i) n += (words[i] & kRead) ? 1 : 0;
    return n;
  }
  void skip(int32_t n, bool end, int32_t step, int32_t limit) {
    // The encoder advances the count through a pointer and may have written some words before it
    // runs out of room; its -1 is kept as overflow, which makes the whole pattern fail.
    int32_t c = count;
    if (Encode_skip_KX138(words, &c, kKx138PatternWordsMax, n, end ? 1 : 0, step, limit) < 0) overflow = true;
    count = c;
  }
  // The words, the last word repeated up to byte 0x6000, then the fill
  // words, high byte first into a 32768-byte buffer.
  void emit(uint8_t* out, uint16_t fill) const {
    auto at = [&](int32_t i, uint16_t w) {
      out[2 * i] = static_cast<uint8_t>(w >> 8);
      out[2 * i + 1] = static_cast<uint8_t>(w & 0xFF);
    };
    for (int32_t i = 0; i < count; ++i) at(i, words[i]);
    // A finished pattern closes with a word that carries the end flag, so the repeats are
    // end-of-frame words as well.
    for (int32_t i = count; i < kKx138PatternWordsMax; ++i) at(i, last());
    for (int32_t i = 0; i < kKx138FillWords; ++i) at(kKx138PatternWordsMax + i, fill);
  }
};

static_assert(std::is_trivially_destructible_v<Pattern>, "patterns are freed without a destructor");

// One axis of the readout: its size, its region list and use flag, the
// region's start, end and group of a node.
struct Axis {
  bool x;
  // The same nodes are linked into two lists, one ordered for each axis, and this picks the link
  // to follow.
  const Access_rect_node* next(const Access_rect_node* n) const { return x ? n->x_next : n->y_next; }
  void span(const Access_rect_node* n, int32_t* s, int32_t* e, int32_t* g) const {
    *s = x ? n->x_start : n->y_start;
    *e = x ? n->x_end : n->y_end;
    // Bounds given in reverse are swapped, and a group below 1 becomes 1, because Region_groups
    // divides by it.
    if (*s > *e) std::swap(*s, *e);
    *g = x ? n->group_x : n->group_y;
    if (*g < 1) *g = 1;
  }
};

// Read groups of the regions in axis order (steps 5 and 10). Gaps between
// regions are encoded skips on x and single skip words on y. Returns the
// rest after the last region.
int32_t Region_groups(Pattern& pt, const Axis& axis, const Access_rect_node* head, int32_t size, int32_t tail,
                      bool doubled, int32_t step, int32_t limit) {
  int32_t prev = -1, rest = 0;
  bool first = true;
  for (const Access_rect_node* n = head; n != nullptr; n = axis.next(n)) {
    int32_t s, e, g;
    axis.span(n, &s, &e, &g);
    // Positions count from 1 and both ends are included: regions 1 to 4 and 8 to 9 leave a gap of
    // 3. The gap before the first region is not written here, since the caller's leading skip
    // already covers it.
    const int32_t gap = s - prev - 1;
    if (!first && gap > 0) {
      if (axis.x) pt.skip(gap, false, step, limit);
      else pt.put(Word(0, gap));
    }
    first = false;
    // Overlaps are read once. A region that ends at or before the previous end adds nothing, and
    // one that starts inside it is trimmed: 3 to 6 after an end of 4 becomes 5 to 6.
    if (e > prev) {
      if (s <= prev) s = prev + 1;
      int32_t groups = (e - s + 1) / g;
      rest = size - e;
      // When nothing follows the last group, one read is held back, because the caller then closes
      // the pattern by repeating the last word with the end flag. Four columns in groups of 1 give
      // three plain reads here and the fourth as the closing word.
      if ((axis.next(n) == nullptr || e == size) && tail == 0 && rest == 0) --groups;
      const int32_t count = doubled ? 2 * g - 1 : g;
      for (int32_t i = 0; i < groups; ++i) pt.put(Word(kRead, count));
      prev = e;
    }
  }
  return rest;
}

bool Compose_x(O* o, Pattern& pt) {
  const Axis axis{true};
  const int32_t size = o->sensor_columns;
  const auto* head = static_cast<const Access_rect_node*>(o->regions_by_x);
  const bool flag = o->use_accesspattern_x != 0 && head != nullptr;
  // A use flag without any region falls back to the full sensor, and the flag is cleared in the
  // object itself, so composing a pattern can change the object's state.
  if (!flag) o->use_accesspattern_x = 0;
  int32_t start = 1, end = size, group = 1;
  if (flag) axis.span(head, &start, &end, &group);
  int32_t tail = o->row_postdummy;
  const int32_t first_skip = o->row_predummy - 1 + start;
  const int32_t step = o->param60 < 1 ? 1 : o->param60, limit = o->param61;
  if (o->sensorMode == 3) {
    // The shifts add up to the size less one window. Size 100 with window 30 gives 30, 30 and 10;
    // size 90 gives 30 and 30. The first word never carries the trigger flag, and the last one
    // adds the end flag.
    const int32_t w = o->kinetics_window_size < 1 ? 1 : o->kinetics_window_size;
    int32_t n, last;
    if (size % w != 0) n = size / w - 1, last = size % w;
    else n = size / w - 2, last = w;
    pt.put(Word(kKinetics, w));
    const uint16_t flags = (o->slot74_word & 1) ? (kKinetics | kTrigger) : kKinetics;
    for (int32_t i = 0; i < n - 1; ++i) pt.put(Word(flags, w));
    pt.put(Word(flags | kEnd, last));
  } else if (o->sensorMode == 2) {
    // The transfer is split so that its final single shift can carry the end flag: size 512 with
    // param59 of 4 gives 515 and then 1, together 516.
    pt.put(Word(kKinetics | kTrigger, size + o->param59 - 1));
    pt.put(Word(kKinetics | kEnd, 1));
  }
  // A zero skip has to be left out here, because the encoder writes one word even for 0.
  if (first_skip != 0) pt.skip(first_skip, false, step, limit);
  if (!flag) {
    int32_t groups = (end - start + 1) / group;
    if (tail == 0) --groups;
    for (int32_t i = 0; i < groups; ++i) pt.put(Word(kRead, group));
  } else {
    // Region_groups receives the plain postdummy count, and the rest after the last region is
    // added afterwards. The sum decides between the two endings below.
    tail += Region_groups(pt, axis, head, size, tail, false, step, limit);
  }
  if (tail == 0) pt.put(static_cast<uint16_t>(pt.last() | kEnd));
  else pt.skip(tail, true, step, limit);
  return !pt.overflow;
}

bool Compose_y(O* o, Pattern& pt, int32_t* fill) {
  const Axis axis{false};
  P* p = Kx138_private(o);
  const int32_t rows = o->sensor_rows;
  const auto* head = static_cast<const Access_rect_node*>(o->regions_by_y);
  const bool flag = o->use_accesspattern_y != 0 && head != nullptr;
  if (!flag) o->use_accesspattern_y = 0;
  int32_t start = 1, end = rows, group = 1;
  if (flag) axis.span(head, &start, &end, &group);
  const bool doubled = o->doubled_y != 0;
  // In doubled mode the sensor size, the predummies and the start offset are counted in half rows:
  // a region starting at row 11 gives an offset of 20 instead of 10.
  const int32_t size = doubled ? 2 * rows : rows;
  const int32_t pre = doubled ? 2 * o->col_predummy : o->col_predummy;
  const int32_t offset = doubled ? 2 * start - 2 : start - 1;
  const int32_t first = pre + offset;
  int32_t post = o->col_postdummy;
  if (doubled) pt.put(Word(0, 1));
  if (first != 0) pt.put(Word(0, first));
  if (!flag) {
    // Without regions this adds 0 normally and `rows` in doubled mode. There each read word counts
    // 2 * 1 - 1 = 1, so the reads and this rest together make 2 * rows.
    post += size - end;
    int32_t groups = (end - start + 1) / group;
    if (post == 0) --groups;
    for (int32_t i = 0; i < groups; ++i) pt.put(Word(kRead, doubled ? 2 * group - 1 : group));
  } else {
    post += Region_groups(pt, axis, head, size, post, doubled, 1, 1);
  }
  if (p->reg54_image == 16 && o->slot234_word == 0 && o->interface_type == 2) {
    int32_t rate = get_word(o, kWPatternDummyRate);
    if (rate == 0) rate = kDefaultDummyRate;
    // The rate is in tenths, so the default 17 divides by 1.7: 100 reads give 58.8, rounded to 59
    // extra words. They carry no read flag and so do not change the image height.
    const int32_t dummies = static_cast<int32_t>(std::floor(pt.reads() / (rate / 10.0) + 0.5));
    for (int32_t i = 0; i < dummies && !pt.overflow; ++i) pt.put(Word(0, 1));
  }
  if (post == 0) pt.put(static_cast<uint16_t>(pt.last() | kEnd));
  else pt.put(Word(kEnd, post));
  *fill = pre + size + o->col_postdummy;
  return !pt.overflow;
}

// Readout codes of the acquisition modes 1 to 13.
constexpr int32_t kModeCodes[14] = {-1, 0, 3, 1, 17, 25, 4, 20, 28, 32, 49, 57, 52, 60};

struct Code_row {
  int32_t code;
  uint8_t reg6;
  uint8_t reg36_bits;  // 0x10 / 0x20 of register 36
};
// The codes are built from bits: 0x20 in the code sets 0x20 in reg6, 4 sets 0x20 in reg36_bits and
// 8 sets 0x10 there. Code 57 (0x39) thus gives 0x21 and 0x10. Every code that
// Get_readout_code_KX138 can return has a row.
constexpr Code_row kCodeRows[] = {{0, 0, 0},       {1, 1, 0},       {17, 1, 0},      {3, 3, 0},
                                  {4, 1, 0x20},    {20, 1, 0x20},   {25, 1, 0x10},   {28, 1, 0x30},
                                  {32, 0x20, 0},   {49, 0x21, 0},   {52, 0x21, 0x20}, {57, 0x21, 0x10},
                                  {60, 0x21, 0x30}};

struct Decode_row {
  int32_t code, kind, a, b, c;
};
// Codes 1 and 4 decode like 17 and 20, but encoding the result again yields only 17 and 20. Code 3
// has no row and takes the defaults in Decode_acqmode_KX138.
constexpr Decode_row kDecodeRows[] = {{0, 1, 0, 0, 0},  {1, 3, 0, 0, 0},  {17, 3, 0, 0, 0}, {4, 3, 1, 0, 0},
                                      {20, 3, 1, 0, 0}, {25, 3, 0, 1, 0}, {28, 3, 1, 1, 0}, {32, 1, 0, 0, 1},
                                      {49, 3, 0, 0, 1}, {57, 3, 0, 1, 1}, {52, 3, 1, 0, 1}, {60, 3, 1, 1, 1}};

struct Sample {
  // Lists are passed around as plain int32_t arrays and viewed as these pairs; an entry with count
  // 0 ends a list.
  int32_t position, count;
};

}  // namespace

int32_t Encode_skip_KX138(uint16_t* words, int32_t* count, int32_t room, int32_t n, int32_t end_flag, int32_t g,
                          int32_t m) {
  if (g < 1) g = 1;
  const int32_t begin = *count;
  bool fits = true;
  auto put = [&](int32_t c) {
    if (*count >= room) {
      fits = false;
      return;
    }
    words[(*count)++] = Word(0, c);
  };
  int32_t last = n != 0 ? g : 0;
  // The long form grows its words by powers of the step; a step of 1 has
  // none and would drop lines, so it keeps the plain words of 1.
  if (g > 1 && static_cast<int64_t>(n) > (static_cast<int64_t>(m) + 1) * g) {
    n -= m * g;
    // The long form sets aside m words of g, then growing powers of g, and writes them back
    // largest first. Skipping 100 with g 2 and m 3 gives 34, 32, 16, 8, 4, 2, 2, 2. If the
    // remainder exceeds the current power it is split in two: 20 gives 5, 5, 4, 2, 2, 2. The
    // 64-bit type keeps the powers from overflowing.
    int64_t f = static_cast<int64_t>(g) * g;
    while (g * f < n) {
      n -= static_cast<int32_t>(f);
      f *= g;
    }
    if (f < n) {
      put(n - n / 2);
      put(n / 2);
    } else {
      put(n);
    }
    while (f / g > g && fits) {
      f /= g;
      put(static_cast<int32_t>(f));
    }
    for (int32_t i = 0; i < m - 1 && fits; ++i) put(g);
  } else if (n % g == 0) {
    // The final word is left to the common exit, which may add the end flag: 6 in steps of 3 gives
    // 3 here and 3 there, while 7 gives 3, 3 and then 1.
    for (int32_t i = 0; i < n / g - 1 && fits; ++i) put(g);
  } else {
    for (int32_t i = 0; i < n / g && fits; ++i) put(g);
    last = n % g;
  }
  if (fits && *count < room) words[(*count)++] = static_cast<uint16_t>(Word(0, last) | (end_flag ? kEnd : 0));
  else fits = false;
  // The result is in bytes, two for each word written, or -1 when the room ran out.
  return fits ? 2 * (*count - begin) : -1;
}

bool Compose_readout_patterns_KX138(O* o, Kx138_patterns* out) {
  struct Pair {
    Pattern x, y;
  };
  void* block = Alloc_memory(sizeof(Pair));
  if (block == nullptr) return false;
  // Both patterns hold a full word buffer, so they live in allocated memory and not on the stack.
  // Placement new is needed to set their counts and overflow flags.
  Pair* pair = new (block) Pair;
  int32_t fill_y = 0;
  const bool ok = Compose_x(o, pair->x) && Compose_y(o, pair->y, &fill_y);
  if (ok) {
    pair->x.emit(out->x, Word(kEnd, o->param98));
    pair->y.emit(out->y, Word(kEnd, fill_y));
    out->x_bytes = out->y_bytes = kKx138PatternBytes;
    out->x_groups = pair->x.reads();
    out->y_groups = pair->y.reads();
  }
  Free_memory(block);
  return ok;
}

bool Build_readout_pattern_KX138(O* o) {
  if (o->sensor_type == 0) return true;
  auto* pt = static_cast<Kx138_patterns*>(Alloc_memory(sizeof(Kx138_patterns)));
  if (pt == nullptr) return false;
  // The patterns are composed before any register is touched, so a failure leaves the controller
  // and the stored image size as they were. With sensor_type 0 nothing is sent and the answer is
  // still true.
  const bool ok = Compose_readout_patterns_KX138(o, pt);
  if (ok) {
    auto* port = static_cast<Physical_port*>(o->port);
    Write_register(o, 46, 0);
    Read_register(o, 36);
    Dorvik_Output_Multiple(port, 32, pt->x, static_cast<uint32_t>(pt->x_bytes));
    Dorvik_Output_Multiple(port, 34, pt->y, static_cast<uint32_t>(pt->y_bytes));
    o->image_height = o->image_height2 = pt->y_groups;
    o->image_width = o->image_width2 = pt->x_groups;
    // The product is formed in 64 bits, since width times height could exceed 32 bits.
    Set_frame_pad_Register(o, static_cast<int64_t>(pt->x_groups) * pt->y_groups + Trailer_pixels_KX138(o));
    Read_register(o, 36);
    Read_register(o, 46);
  }
  Free_memory(pt);
  return ok;
}

int32_t Get_readout_code_KX138(int32_t kind, int32_t a, int32_t b, int32_t c) {
  // Kind 3 with a 0, b 1 and c 1 gives 16 + 1 + 8 + 32 = 57. For any other kind a and b have no
  // effect.
  if (kind == 3) return 0x10 + (a ? 4 : 1) + (b ? 8 : 0) + (c ? 0x20 : 0);
  return c ? 0x20 : 0;
}

int32_t Decode_acqmode_KX138(int32_t code, int32_t* kind, int32_t* a, int32_t* b, int32_t* c) {
  // The outputs are written even for an unknown code, as kind 1 with all flags 0; only the return
  // value tells the difference. Translate_readout_code_KX138 instead leaves its outputs untouched.
  Decode_row r{code, 1, 0, 0, 0};
  bool known = false;
  for (const Decode_row& d : kDecodeRows)
    if (d.code == code) r = d, known = true;
  *kind = r.kind;
  *a = r.a;
  *b = r.b;
  *c = r.c;
  return known ? 1 : 0;
}

bool Translate_readout_code_KX138(int32_t code, uint8_t* reg6, uint8_t* reg36_bits) {
  for (const Code_row& r : kCodeRows)
    if (r.code == code) {
      *reg6 = r.reg6;
      *reg36_bits = r.reg36_bits;
      return true;
    }
  return false;
}

int32_t Set_acqmode_KX138(O* o, int32_t mode) {
  if (mode < 1 || mode > 13) {
    Report_routine_error(o, kCategoryIllegalSpec, kMsgSetAcqmode);
    o->status = kObjStatusInvalidValue;
    return 0;
  }
  const int32_t code = kModeCodes[mode];
  int32_t kind, a, b, c;
  Decode_acqmode_KX138(code, &kind, &a, &b, &c);
  set_word(o, kWReadoutKind, kind);
  set_word(o, kWReadoutFlagA, a);
  set_word(o, kWReadoutFlagB, b);
  set_word(o, kWReadoutFlagC, c);
  // The comparison has to come before the assignment, so that the mode is marked only when it
  // really changes. Mode 6, for example, stores code 4 with kind 3 and flag A set.
  if (o->acqmode != code) Mark_readout(o, kKx138RoMode);
  o->acqmode = code;
  return 1;
}

int32_t Set_kinetics_window_size_KX138(O* o, int32_t rows) {
  if (rows < 1) {
    Report_routine_error(o, kCategoryIllegalSpec, kMsgKineticsWindow);
    o->status = kObjStatusInvalidValue;
    return 0;
  }
  // Nothing is sent here; the new window takes effect when Compose_x next builds a pattern.
  o->kinetics_window_size = rows;
  return 1;
}
int32_t Get_kinetics_window_size_KX138(O* o) { return o->kinetics_window_size; }

int32_t Set_kinetics_trigger_KX138(O* o, int32_t mode) {
  o->slot74_word = mode;
  return 1;
}
int32_t Get_kinetics_trigger_KX138(O* o) { return o->slot74_word; }

int32_t Set_pattern_fill_KX138(O* o, int32_t value) {
  // The value becomes the count of the fill words in the x pattern. A rejected value returns 0
  // and, unlike the window size, leaves the object's status unchanged.
  if (value <= 0 || value > o->sensor_columns) return 0;
  o->param98 = value;
  return 1;
}

int32_t Set_timing_mode_online_KX138(O* o, int32_t mode) {
  uint8_t& r36 = Kx138_private(o)->reg36_image;
  // Only bit 0x02 changes, cleared for mode 1 and set for any other: an image of 0x32 becomes 0x30
  // in mode 1. Working through the stored image keeps the other bits of register 36.
  r36 = static_cast<uint8_t>(mode == 1 ? (r36 & ~0x02) : (r36 | 0x02));
  o->timing_mode = mode;
  Write_register(o, 36, r36);
  return 1;
}

int32_t Download_scan_program_KX138(O* o, const int32_t* x, int32_t x_count, const int32_t* y, int32_t y_count) {
  // The same frame of accesses to registers 46 and 36 surrounds the load in
  // Build_readout_pattern_KX138. Here the words go out as given, without padding, and the image
  // size in the object is not updated.
  Write_register(o, 46, 0);
  Read_register(o, 36);
  auto send = [&](int32_t reg, const int32_t* list, int32_t count) {
    for (int32_t i = 0; list != nullptr && i < count; ++i) {
      Write_register(o, reg, (list[i] >> 8) & 0xFF);
      Write_register(o, reg, list[i] & 0xFF);
    }
  };
  send(32, x, x_count);
  send(34, y, y_count);
  Read_register(o, 36);
  return Read_register(o, 46);
}

int32_t Make_sample_list_KX138(int32_t* list, int32_t n, int32_t a, int32_t b) {
  a -= 1;
  b -= 1;
  auto* out = reinterpret_cast<Sample*>(list);
  int32_t entries = 0, pos = 0;
  // Spreads n output samples over the inclusive, 1-based range a to b and stores 0-based
  // positions. For n 4 and range 1 to 2 the ratio is 2, so positions 0 and 1 are listed once each
  // and 4 is returned. Each entry advances pos by at least 1, so a list needs room for at most n
  // entries plus the terminator.
  const double r = b - a + 1 != 0 ? static_cast<double>(n) / (b - a + 1) : 0.0;
  if (r > 0.0) {
    double acc = 0.0;
    int32_t k = -1, cur = a;
    while (pos < n) {
      int32_t step;
      do {
        acc += r;
        step = static_cast<int32_t>(acc - pos);
        ++k;
      } while (step < 1);
      if (k < 1) k = 1;
      out[entries++] = Sample{cur, 1};
      cur = a + k <= b ? a + k : b;
      pos += step;
    }
  }
  out[entries] = Sample{0, 0};
  return pos;
}

int32_t Build_zoom_pattern_KX138(O* o, const int16_t* source, const int16_t* target) {
  if (source == nullptr || target == nullptr || source[2] < source[0] || source[3] < source[1] ||
      target[2] < target[0] || target[3] < target[1]) {
    o->status = kObjStatusInvalidValue;
    return 0;
  }
  // The old regions are cleared only after both rectangles have passed the checks, so a rejected
  // call leaves them in place.
  call_slot<int32_t>(o, kClear_access_pattern);
  call_slot<int32_t>(o, kSet_use_accesspattern_x, int32_t{1});
  call_slot<int32_t>(o, kSet_use_accesspattern_y, int32_t{1});
  call_slot<int32_t>(o, kSet_groupsize_y, int32_t{1});
  call_slot<int32_t>(o, kSet_groupsize_x, int32_t{1});
  const int32_t ny = target[3] - target[1], nx = target[2] - target[0];
  auto* ys = static_cast<Sample*>(Alloc_memory(sizeof(Sample) * static_cast<size_t>(ny + 1)));
  auto* xs = static_cast<Sample*>(Alloc_memory(sizeof(Sample) * static_cast<size_t>(nx + 1)));
  if (ys != nullptr && xs != nullptr) {
    Make_sample_list_KX138(reinterpret_cast<int32_t*>(ys), ny, source[1], source[3]);
    Make_sample_list_KX138(reinterpret_cast<int32_t*>(xs), nx, source[0], source[2]);
    // Both lists walk together; one that ends (or reaches its source end)
    // keeps its last position while the other goes on.
    int32_t ix = 0, iy = 0;
    int32_t x = source[0] - 1, y = source[1] - 1;
    bool x_done = xs[0].count == 0, y_done = ys[0].count == 0;
    while (!(x_done && y_done)) {
      if (!x_done) x = xs[ix].position;
      if (!y_done) y = ys[iy].position;
      // Each step adds a region of one pixel that supplies one x and one y position, in 1-based
      // coordinates. Positions 0, 1, 2 on x and 0, 1 on y give (1,1), (2,2) and (3,2); the
      // repeated row is dropped later by the overlap rule in Region_groups.
      const int32_t rect[4] = {x + 1, y + 1, x + 1, y + 1};
      call_slot<int32_t>(o, 160, rect);
      // The index moves on only if the source end is not reached, and the terminator is seen
      // before its position could be used.
      if (!x_done) x_done = x + 1 >= source[2] || xs[++ix].count == 0;
      if (!y_done) y_done = y + 1 >= source[3] || ys[++iy].count == 0;
    }
  }
  if (ys != nullptr) Free_memory(ys);
  if (xs != nullptr) Free_memory(xs);
  call_slot<int32_t>(o, kInitialize);
  return 1;
}

// The readout-time estimate of a scan page: the programs are interpreted word
// by word, each word costing its intrapixel routine's time, loops multiplied
// and every H_EN costing one horizontal line program. The walkers never read
// past a program's count: a malformed page gives -1.
#include <algorithm>

#include "core/memory.h"
#include "heads/heads.h"
#include "scan/region_axes.h"
#include "scan/scan_page.h"

namespace {

using O = Controller_object;

double Slot(O* o, int32_t slot) { return slot >= 0 && slot < kIntrapixelSlots ? Intrapixel_times(o)[slot] : 0.0; }

double Default_pixel_time(int32_t code) {
  switch (code) {
    case 4: return 20;
    case 6: return 10;
    case 8: return 5;
    case 10: return 2;
    case 12: return 0.5;
    case 13: return 0.2;
    case 18: return 1.0 / 3;
    case 19: return 0.1;
    case 20: return 0.0625;
    case 21: return 0.05;
    case 22: return 1.0 / 30;
    case 23: return 0.025;
    case 25: return 0.125;
    case 26: return 0.25;
    case 27: return 0.14992503748125938;
    case 31: return 4;
    case 32: return 8;
    case 33: return 1.0 / 36;
    default: return 1;
  }
}

// The slot of a word part; -1 for parts the generic map leaves to the family.
int32_t Slot_of(bool horizontal, uint16_t value) {
  if (!horizontal) {
    if (value <= 3) return value;
    switch (value) {
      case 0x80: return 4;
      case 0xFF: return 5;
      case 0x0800: return 6;
      case 0x0400: return 7;
      case 0x0401: return 8;
      case 0x0402: return 9;
      case 0x1000: return 10;
      case 0x2000: return 11;
      case 0x4000: return 12;
      case 0x8000: return 13;
      default: return -1;
    }
  }
  if (value <= 7) return 14 + value;
  switch (value) {
    case 8: return 32;
    case 9: return 33;
    case 17: return 34;
    case 19: return 28;
    case 20: return 29;
    case 21: return 30;
    case 23: return 31;
    case 0x0800: return 22;
    case 0x0400: return 23;
    case 0x0401: return 24;
    case 0x0402: return 25;
    case 0x4000: return 26;
    case 0x8000: return 27;
    default: return -1;
  }
}

// The times of the word parts of one program side met during one walk,
// each asked once. A word costs the larger of its flag part's and its
// selector's time; a plain word (no flag part) the larger of 0 and its
// selector's time. Walks spend their time on plain words, so that case is a
// table read.
class Side_costs {
 public:
  Side_costs(O* o, bool horizontal) : o_(o), horizontal_(horizontal) {
    for (int i = 0; i < 3; ++i) pass_[i] = Get_intrapixel_time(o_, horizontal_, static_cast<uint16_t>(0x0400 + i));
  }

  double Plain(uint16_t w) {
    const uint8_t s = static_cast<uint8_t>(w);
    if (__builtin_expect(!known_selector_[s], 0)) Learn_selector(s);
    return plain_[s];
  }
  double Cost(uint16_t w) {
    const uint8_t f = static_cast<uint8_t>(w >> 8);
    if (f == 0) return Plain(w);
    return std::max(Flags(f), Selector(w));
  }
  // The pass cost of a loop end: the larger of the pass's time and the selector's.
  double Pass(uint16_t w, int pass) { return std::max(pass_[pass], Selector(w)); }

 private:
  double Selector(uint16_t w) {
    const uint8_t s = static_cast<uint8_t>(w);
    if (!known_selector_[s]) Learn_selector(s);
    return selector_[s];
  }
  double Flags(uint8_t f) {
    if (!known_flags_[f]) {
      flags_[f] = Get_intrapixel_time(o_, horizontal_, static_cast<uint16_t>(f << 8));
      known_flags_[f] = true;
    }
    return flags_[f];
  }
  __attribute__((noinline)) void Learn_selector(uint8_t s) {
    selector_[s] = Get_intrapixel_time(o_, horizontal_, s);
    plain_[s] = std::max(0.0, selector_[s]);
    known_selector_[s] = true;
  }

  O* o_;
  bool horizontal_;
  double pass_[3];  // first, intermediate and last pass of a loop end
  double plain_[256];
  double selector_[256];
  double flags_[256];  // by the flag part's high byte
  bool known_selector_[256] = {};
  bool known_flags_[256] = {};
};

struct Cost_cache {
  explicit Cost_cache(O* o) : vertical(o, false), horizontal(o, true) {}
  Side_costs vertical, horizontal;
};

// The open loop levels of a walk: the running sum of the innermost level is
// kept apart (it changes with every word), the sums of the levels around it
// on a short stack. The builders nest no loops; a hand-written page may nest
// a few.
class Levels {
 public:
  double sum = 0.0;  // the innermost open level

  bool Open() {
    if (outer_count_ == kDepth - 1) return false;
    outer_[outer_count_++] = sum;
    sum = 0.0;
    return true;
  }
  bool Inside_loop() const { return outer_count_ > 0; }
  // Level 0 (the program's own sum).
  double Program() const { return outer_count_ > 0 ? outer_[0] : sum; }
  // The loop end at words[i] (its count at words[i + 1]) closes the
  // innermost level into the one around it: g x body + the pass costs.
  bool Close(Side_costs& c, const uint16_t* words, int32_t count, int32_t i) {
    if (i + 1 >= count || outer_count_ == 0) return false;
    const uint16_t w = words[i];
    const int32_t g = words[i + 1];
    double t = c.Pass(w, 0);
    if (g > 2) t += (g - 2) * c.Pass(w, 1);
    if (g > 1) t += c.Pass(w, 2);
    sum = outer_[--outer_count_] + (g * sum + t);
    return true;
  }

 private:
  static constexpr int kDepth = 8;
  double outer_[kDepth];
  int outer_count_ = 0;
};

}  // namespace

double Get_intrapixel_time(O* o, bool horizontal, uint16_t value) {
  const int32_t slot = Slot_of(horizontal, value);
  if (slot >= 0) return Slot(o, slot);
  // Parts the generic map does not know belong to the family; a part it has
  // no time for (-1) costs nothing.
  const Head_family_row* row = Head_family_of(o);
  if (row == nullptr || row->get_intrapixel_time == nullptr) return 0.0;
  return std::max(0.0, row->get_intrapixel_time(o, horizontal, value));
}

double Get_scan_word_time(O* o, bool horizontal, uint16_t word) {
  const uint16_t flags = word & kSwFlagMask;
  const double f = flags != 0 ? Get_intrapixel_time(o, horizontal, flags) : 0.0;
  return std::max(f, Get_intrapixel_time(o, horizontal, word & kSwSelectorMask));
}

void Build_intrapixel_times(O* o, const void* record) {
  double* t = Intrapixel_times(o);
  if (record == nullptr) {
    const double x = Default_pixel_time(o->controller_speed);
    const double fixed[] = {0.1, 1.6, 1.6, 1.6, 1.0, 1.0, 0.2, 0.4, 0.2, 0.3, 1.0, 1.0, 1.2, 1.6};
    for (int i = 0; i < 14; ++i) t[i] = fixed[i];
    t[14] = x / 2;
    for (int i = 15; i <= 19; ++i) t[i] = x;
    t[20] = t[21] = t[16];
    t[28] = t[17];
    t[29] = t[18];
    t[30] = t[31] = t[19];
    t[34] = t[19];
    t[22] = 0.2;
    t[23] = 0.4;
    t[24] = 0.2;
    t[25] = 0.3;
    t[26] = 1.2;
    t[27] = 1.6;
  }
  // The family fills its own slots from its intrapixel data.
  const Head_family_row* row = Head_family_of(o);
  if (row != nullptr && row->build_intrapixel_times != nullptr) row->build_intrapixel_times(o, record);
}

namespace {
// The line program at *position; -1 when the program ends before its EOL.
double Line_time(Side_costs& cache, const uint16_t* h, int32_t hn, int32_t* position) {
  if (h == nullptr || position == nullptr || *position < 0) return -1;
  Levels levels;
  int32_t i = *position;
  for (; i < hn; ++i) {
    const uint16_t word = h[i];
    if ((word & kSwFlagMask) == 0) {  // the common case: a plain pixel word
      levels.sum += cache.Plain(word);
      continue;
    }
    if (word & kSwJmpExec) {
      if (!levels.Close(cache, h, hn, i)) return -1;
      ++i;
      continue;
    }
    levels.sum += cache.Cost(word);
    if (word & kSwJmpMark) {
      if (!levels.Open()) return -1;
      continue;
    }
    if (word & kSwEnd) {
      if (levels.Inside_loop()) return -1;
      *position = i + 1;
      return levels.sum;
    }
    if (word & kSwBusyClear) {
      // The rest of the line is not counted; a loop end's count word is
      // still no instruction.
      for (++i; i < hn; ++i) {
        if (h[i] & kSwJmpExec) {
          ++i;
        } else if (h[i] & kSwEnd) {
          *position = i + 1;
          return levels.Program();
        }
      }
      return -1;
    }
  }
  return -1;  // no EOL before the program's end
}
}  // namespace

double Compute_line_time(O* o, const uint16_t* h, int32_t hn, int32_t* position) {
  Side_costs cache(o, true);
  return Line_time(cache, h, hn, position);
}

double Compute_scan_page_time(O* o, const uint16_t* h, int32_t hn, const uint16_t* v, int32_t vn) {
  Camera_private_block* p = private_block(o);
  if (v == nullptr || vn <= 0) return -1;
  Cost_cache cache(o);
  Levels levels;
  int32_t line = 0;
  double busy_clear = 0.0;
  for (int32_t i = 0; i < vn; ++i) {
    const uint16_t word = v[i];
    if (word & kSwJmpMark) {
      levels.sum += cache.vertical.Cost(word);
      if (!levels.Open()) return -1;
      continue;
    }
    if (word & kSwJmpExec) {
      if (!levels.Close(cache.vertical, v, vn, i)) return -1;
      ++i;
      continue;
    }
    if (word == kSwHEn) {
      const double t = Line_time(cache.horizontal, h, hn, &line);
      if (t < 0) return -1;  // an H_EN with no line program left
      levels.sum += t;
    } else if (word & kSwBusyClear) {
      busy_clear = levels.sum * 0.001;
    }
    levels.sum += cache.vertical.Cost(word);
  }
  if (levels.Inside_loop()) return -1;
  const double ms = levels.sum * 0.001;
  const uint8_t kind = Get_scan_kind(o);
  if (kind == kScanReadout || kind == kScanDirect) {
    p->scan_times[0] = ms;
    // The frame-transfer shift time; the intensified head (type 29) keeps
    // its readout-time correction in that place (its readout builder's).
    if (o->controller_type != 29) p->readout_time_extra = busy_clear;
    Scan_page_settings* s = Scan_settings(o);
    const double readout = ms + Get_chip_overhead_time(o);
    s->readout_words[0] = static_cast<int32_t>(readout * 1000);
    s->readout_words[1] = static_cast<int32_t>((ms - busy_clear) * 1000);
  } else if (kind <= kScanExpoClean) {
    p->scan_times[kind - 1] = ms;
  }
  return ms;
}

double Get_chip_overhead_time(O* o) {
  return o->controller_type == 34 ? Scan_settings(o)->chip_overhead * 0.001 : 0.0;
}

int32_t Compute_readout_time(O* o) {
  Set_scan_kind(o, kScanReadout);
  // The host's regions reach the builders with lines on x.
  const Scan_regions_scope regions(o);
  int32_t hn = 0, vn = 0;
  if (!regions.ok() || !Build_scan_page(o, nullptr, &hn, nullptr, &vn)) return 0;
  const int32_t v_limit = private_block(o)->scan_paging == 1 ? 4096 : 3072;
  if (hn >= 0xC0000 || vn >= v_limit || hn < 0 || vn < 0) return 0;
  // Both programs (count + 1 words each) in one block.
  auto* h = static_cast<uint16_t*>(Alloc_memory(static_cast<size_t>(hn + 1 + vn + 1) * 2));
  if (h == nullptr) return 0;
  uint16_t* v = h + hn + 1;
  int32_t ok = 0;
  int32_t hn2 = hn, vn2 = vn;
  if (Build_scan_page(o, h, &hn2, v, &vn2) && hn2 <= hn && vn2 <= vn) {
    // Default times only where no table was filled yet.
    if (Intrapixel_times(o)[16] == 0.0) Build_intrapixel_times(o, nullptr);
    ok = Compute_scan_page_time(o, h, hn2, v, vn2) >= 0 ? 1 : 0;
  }
  Free_memory(h);
  return ok;
}

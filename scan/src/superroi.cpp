// The SuperROI of the readout regions and the loop-factor search.
#include "scan/superroi.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "core/generic.h"
#include "scan/readout_block.h"

namespace {
// Both stay zero until Superroi_fail_allocations sets them, and while the count is zero
// New_superroi_node goes straight to calloc.
int32_t g_fail_skip = 0, g_fail_count = 0;
}

// Arms simulated allocation failures: with skip 2 and count 1, two nodes are allocated, the third
// request returns null and later ones succeed again.
void Superroi_fail_allocations(int32_t skip, int32_t count) {
  g_fail_skip = skip;
  g_fail_count = count;
}

Superroi_node* New_superroi_node() {
  if (g_fail_count > 0) {
    if (g_fail_skip > 0) {
      --g_fail_skip;
    } else {
      --g_fail_count;
      return nullptr;
    }
  }
  // calloc leaves both links null, which Make does not set itself and the list walks rely on to
  // stop.
  return static_cast<Superroi_node*>(std::calloc(1, sizeof(Superroi_node)));
}

// Accepts null. Each band's spans go first, since the band holds the only link to them, and each
// next pointer is read before its node is freed.
void Free_superroi(Superroi_node* first) {
  while (first != nullptr) {
    Superroi_node* span = first->spans;
    while (span != nullptr) {
      Superroi_node* next = span->spans;
      std::free(span);
      span = next;
    }
    Superroi_node* next_band = first->next_band;
    std::free(first);
    first = next_band;
  }
}

namespace {

Superroi_node* Make(int32_t start, int32_t end, int32_t group, int32_t index) {
  Superroi_node* n = New_superroi_node();
  if (n == nullptr) return nullptr;
  n->start = static_cast<int16_t>(start);
  n->end = static_cast<int16_t>(end);
  n->group = static_cast<int16_t>(group);
  n->index = static_cast<int16_t>(index);
  return n;
}

// A range joins the current one when they overlap, or when it starts right
// behind the current end with the same group size.
bool Joins(const Superroi_node* cur, int32_t start, int32_t end, int32_t group) {
  // Both ends are inclusive. An overlap joins even when the group sizes differ, and the node
  // already in the list keeps its own group.
  if (cur->start <= end && cur->end >= start) return true;
  return cur->end + 1 == start && cur->group == group;
}

// Widens span s to cover [start, end] and swallows every later span it now
// reaches, so that the spans of a band never overlap.
void Widen_span(Superroi_node* s, int32_t start, int32_t end) {
  s->start = static_cast<int16_t>(std::min<int32_t>(s->start, start));
  s->end = static_cast<int16_t>(std::max<int32_t>(s->end, end));
  // Each swallowed span can raise the end and bring another within reach. With equal groups,
  // adding 8-25 to 1-10, 20-30, 31-40 gives 1-25, then 1-30, then 1-40 by adjacency.
  while (s->spans != nullptr && Joins(s, s->spans->start, s->spans->end, s->spans->group)) {
    Superroi_node* gone = s->spans;
    s->end = std::max(s->end, gone->end);
    s->spans = gone->spans;
    std::free(gone);
  }
}

// Places a region's span in band b; false when a node cannot be allocated.
// *hint is the span placed last in this band: a walk from the first span
// passes every span before it without a change when it starts below the new
// span (those end at least two pixels before it), so the walk starts there.
bool Place_span(Superroi_node* b, int32_t start, int32_t end, int32_t group, int32_t* span_counter,
                Superroi_node** hint) {
  Superroi_node* s = *hint != nullptr && (*hint)->start < start ? *hint : b->spans;
  for (;;) {
    if (Joins(s, start, end, group)) {
      Widen_span(s, start, end);
      *hint = s;
      return true;
    }
    // Moves on only while the next span starts at or before the new end, so the spans stay in
    // ascending order. For 15-20 among 1-10 and 30-40, the walk stops at 1-10 and the new span
    // goes in behind it.
    if (s->spans != nullptr && s->spans->start <= end) {
      s = s->spans;
      continue;
    }
    break;
  }
  // The index follows the order of creation, not the position in the list, and the counter
  // advances only once the node exists.
  Superroi_node* n = Make(start, end, group, *span_counter + 1);
  if (n == nullptr) return false;
  ++*span_counter;
  if (s->start > end) {
    n->spans = b->spans;  // s is the first span here
    b->spans = n;
  } else {
    n->spans = s->spans;
    s->spans = n;
  }
  *hint = n;
  return true;
}

}  // namespace

int32_t Build_superroi(Controller_object* o, Superroi_node** first, int32_t* band_count) {
  if (first == nullptr || band_count == nullptr) return 0;
  *first = nullptr;
  *band_count = 0;
  const Scan_readout_block* rb = Readout_block(o);
  // Without regions the result is one unbinned band with one span covering the full area.
  if (rb->regions_flag == 0) {
    int32_t band_end = rb->sensor_x_length, span_end = rb->sensor_y_length;
    const uint8_t kind = Scan_program_kind(o);
    if (kind == 6 || kind == 7) {
      band_end = rb->kinds67_x_length;
      span_end = rb->kinds67_y_length;
    }
    Superroi_node* band = Make(1, band_end, 1, 1);
    Superroi_node* span = band != nullptr ? Make(1, span_end, 1, 1) : nullptr;
    if (span == nullptr) {
      std::free(band);
      return 0;
    }
    band->spans = span;
    *first = band;
    *band_count = 1;
    return 1;
  }
  const auto* r = static_cast<const Access_rect_node*>(o->regions_by_x);
  if (r == nullptr) return 0;
  Superroi_node* head = nullptr;
  Superroi_node* band = nullptr;
  Superroi_node* hint = nullptr;
  int32_t bands = 0, span_counter = 0;
  bool failed = false;
  for (; r != nullptr && !failed; r = r->x_next) {
    // Only the newest band is compared, so the grouping depends on the order in which x_next
    // delivers the regions.
    if (band != nullptr && Joins(band, r->x_start, r->x_end, r->group_x)) {
      band->start = static_cast<int16_t>(std::min<int32_t>(band->start, r->x_start));
      band->end = static_cast<int16_t>(std::max<int32_t>(band->end, r->x_end));
      failed = !Place_span(band, r->y_start, r->y_end, r->group_y, &span_counter, &hint);
      continue;
    }
    Superroi_node* b = Make(r->x_start, r->x_end, r->group_x, bands + 1);
    Superroi_node* s = b != nullptr ? Make(r->y_start, r->y_end, r->group_y, 1) : nullptr;
    if (s == nullptr) {
      // b is not linked into the chain yet, so freeing head would not reach it.
      std::free(b);
      failed = true;
      break;
    }
    b->spans = s;
    if (band == nullptr)
      head = b;
    else
      band->next_band = b;
    band = b;
    // The hint must point into the current band's span list, so it is reset with every new band.
    hint = s;
    ++bands;
    span_counter = 1;
  }
  if (failed) {
    Free_superroi(head);
    return 0;
  }
  *first = head;
  *band_count = bands;
  return 1;
}

// ---- Loop factors ---------------------------------------------------------------------------
namespace {

// Solves h = (j + 1) * t + j * (e + r) for each repeat count j, taking the smallest k that divides
// evenly, where t = e + k + r. For length 100, offset 0 and j = 1, k = 2 gives r = 32 and t = 34:
// 2 * 34 + 32 = 100.
void Collect_loop_factors(int32_t variant, int32_t length, int32_t offset, int32_t minimum,
                          std::vector<Loop_factor_record>& records) {
  const int32_t g = variant == 1 ? offset : 0;
  const int32_t e = variant == 1 ? 0 : offset;
  const int64_t h = static_cast<int64_t>(length) + g;
  const int32_t min = std::max(minimum, 1);  // a block is at least one long
  // With e positive, this limit keeps big_o above zero; otherwise it keeps m blocks of the minimum
  // length within h.
  const int64_t bound = e <= 0 ? (h / min - 1) / 2 : (h - e) / (2 * static_cast<int64_t>(e));
  for (int64_t j = 1; j < bound; ++j) {
    const int64_t m = 2 * j + 1;
    const int64_t big_o = h - static_cast<int64_t>(e) * m;
    bool found = false;
    int64_t r = 0, t = 0;
    // Staying below this quotient guarantees that r comes out larger than k.
    for (int64_t k = g; k < big_o / (3 * j + 2); ++k) {
      if ((big_o - (j + 1) * k) % m == 0) {
        r = (big_o - (j + 1) * k) / m;
        t = e + k + r;
        found = true;
        break;
      }
    }
    // The record fields are 16 bits wide, so larger results are dropped before the casts.
    if (!found || r < min || t <= 0 || r > 32767 || t > 32767 || j > 32767) continue;
    auto it = std::find_if(records.begin(), records.end(),
                           [&](const Loop_factor_record& x) { return x.block == r; });
    if (it != records.end()) {
      it->repeats = static_cast<int16_t>(j);
      it->lead = static_cast<int16_t>(t);
    } else {
      records.push_back({static_cast<int16_t>(j), static_cast<int16_t>(r), static_cast<int16_t>(t),
                         static_cast<int16_t>(variant)});
    }
  }
}

}  // namespace

int32_t Find_loop_factor_candidates(int32_t length, int32_t offset, int32_t minimum, Loop_factor_record* records,
                                    int32_t* count) {
  if (count != nullptr) *count = 0;
  if (length <= 0) return 0;
  std::vector<Loop_factor_record> all;
  Collect_loop_factors(1, length, offset, minimum, all);
  // At offset 0 both variants would run the identical search, so the second pass needs a positive
  // offset.
  if (offset > 0) Collect_loop_factors(0, length, offset, minimum, all);
  // Exchange sort by block length, largest first.
  for (size_t i = 0; i < all.size(); ++i)
    for (size_t j = i + 1; j < all.size(); ++j)
      if (all[i].block < all[j].block) std::swap(all[i], all[j]);
  std::vector<Loop_factor_record> kept;
  for (size_t i = 0; i < all.size(); ++i)
    if (i == 0 || all[i].block < all[i - 1].block) kept.push_back(all[i]);
  // The caller's array must have room for every kept record, as no capacity is passed. A call with
  // null records yields the count alone.
  if (records != nullptr) std::copy(kept.begin(), kept.end(), records);
  if (count != nullptr) *count = static_cast<int32_t>(kept.size());
  return 1;
}

// Only the sum of a and b enters the search. A return of 1 does not mean that a candidate was
// found; the count tells that.
int32_t Find_loop_factors(int32_t a, int32_t b, int32_t offset, int32_t minimum, Loop_factor_record* records,
                          int32_t* count) {
  if (count != nullptr) *count = 0;
  if (static_cast<int64_t>(a) + b <= 0) return 0;
  Find_loop_factor_candidates(a + b, offset, minimum, records, count);
  return 1;
}

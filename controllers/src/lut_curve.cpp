// The shared look-up-table walk: see controllers/lut_curve.h.
#include "controllers/lut_curve.h"

#include <algorithm>

namespace {

// Last cannot be resolved here, because no curve value exists yet. It starts as 0, and the walk
// replaces it with each computed value.
int32_t Level(Lut_level level, const Lut_range& r) {
  switch (level) {
    case Lut_level::Low: return r.low;
    case Lut_level::High: return r.high;
    case Lut_level::Zero: return 0;
    case Lut_level::One: return 1;
    case Lut_level::Last: return 0;
  }
  return 0;
}

}  // namespace

bool Walk_lut_curve(const Lut_curve_row* rows, size_t row_count, int32_t kind, int32_t start, int32_t end,
                    int32_t low, int32_t high, int32_t last, int32_t curve_limit, Lut_sink sink, void* context) {
  return Walk_lut_curve(rows, row_count, kind, start, end, low, high, last, curve_limit, sink, context, 0.0f);
}

bool Walk_lut_curve(const Lut_curve_row* rows, size_t row_count, int32_t kind, int32_t start, int32_t end,
                    int32_t low, int32_t high, int32_t last, int32_t curve_limit, Lut_sink sink, void* context,
                    float parameter) {
  const Lut_curve_row* row = nullptr;
  for (size_t i = 0; i < row_count && row == nullptr; ++i)
    if (rows[i].kind == kind) row = &rows[i];
  // All refusals happen before the first sink call, so a false answer means that nothing was
  // emitted.
  if (row == nullptr || sink == nullptr || last < 0) return false;
  // The end is limited to 0..curve_limit and the start then to 0..end. With a limit of 255, the
  // range -5..300 becomes 0..255.
  Lut_range r{0, std::clamp(end, 0, std::max(curve_limit, 0)), low, high, parameter};
  r.start = std::clamp(start, 0, r.end);
  float coefficients[4] = {0, 0, 0, 0};
  if (row->prepare != nullptr) row->prepare(r, coefficients);
  const int32_t leading = Level(row->leading, r);
  int32_t trailing = Level(row->trailing, r);
  // last is inclusive, so the sink receives last + 1 values.
  for (int32_t i = 0; i <= last; ++i) {
    int32_t v = trailing;
    if (i < r.start) {
      v = leading;
    } else if (i < r.end) {
      v = row->value != nullptr ? row->value(r, coefficients, i) : leading;
      // Remembers the newest curve value, so the entries from r.end onwards repeat the final one.
      if (row->trailing == Lut_level::Last) trailing = v;
    }
    sink(context, v);
  }
  return true;
}

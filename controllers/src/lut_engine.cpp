// The look-up-table engine: see controllers/lut_engine.h.
#include "controllers/lut_engine.h"

#include <algorithm>

namespace {

uint8_t Level(Lut_level level, const Lut_range& r, uint8_t leading, uint8_t last) {
  switch (level) {
    case Lut_level::kLow: return r.low;
    case Lut_level::kHigh: return r.high;
    case Lut_level::kZero: return 0;
    case Lut_level::kOne: return 1;
    case Lut_level::kLastValue: return last;
    case Lut_level::kLeading: return leading;
  }
  return 0;
}

}  // namespace

// Returns the first row of that kind, or null. Compute_lut accepts the null and fills the table
// with range.low.
const Lut_curve_row* Find_lut_curve(const Lut_curve_row* rows, size_t count, int32_t kind) {
  for (size_t i = 0; i < count; ++i)
    if (rows[i].kind == kind) return &rows[i];
  return nullptr;
}

void Compute_lut(uint8_t* table, int32_t entries, const Lut_range& range, const Lut_curve_row* row,
                 const void* curve) {
  if (table == nullptr || entries <= 0) return;
  const int32_t start = std::clamp(range.start, 0, entries);
  // A row marked to_table_end ignores range.end and runs its curve through the last entry.
  int32_t end = row != nullptr && row->to_table_end ? entries : std::clamp(range.end, 0, entries);
  // Without a curve function the middle part is made empty, which keeps the loop below from
  // calling a null pointer.
  if (row == nullptr || row->value == nullptr) end = start;
  end = std::max(end, start);
  const uint8_t leading = row != nullptr ? Level(row->leading, range, 0, 0) : range.low;
  std::fill(table, table + start, leading);
  uint8_t last = 0;
  // The result is cut to 8 bits, so a curve value of 256 would be stored as 0. last keeps the
  // final entry for a kLastValue tail.
  for (int32_t i = start; i < end; ++i) table[i] = last = static_cast<uint8_t>(row->value(curve, range, i));
  const uint8_t trailing = row != nullptr ? Level(row->trailing, range, leading, last) : leading;
  std::fill(table + end, table + entries, trailing);
}

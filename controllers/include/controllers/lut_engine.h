#pragma once
// The look-up-table engine of the register-level controllers: a table of
// 8-bit outputs, one per input value, made of three spans. Entries before
// the curve's start get the leading level, the curve's entries get the
// family's curve value, the entries after it the trailing level. A family
// describes each curve kind by a row (its levels and its value routine)
// and keeps its own formulas.
#include <cstddef>
#include <cstdint>

// The range of a curve: entries start..end-1 (already in table indices),
// output levels low and high.
struct Lut_range {
  int32_t start;
  int32_t end;
  uint8_t low;
  uint8_t high;
};

// A leading or trailing level.
enum class Lut_level : uint8_t {
  kLow,
  kHigh,
  kZero,
  kOne,
  kLastValue,  // the curve's last entry (0 when the curve has none)
  kLeading,    // the trailing level is the leading one
};

// A curve value for one index; the engine keeps its low 8 bits. `curve` is
// the family's own settings (for example a gamma).
using Lut_value = int32_t (*)(const void* curve, const Lut_range& range, int32_t index);

struct Lut_curve_row {
  int32_t kind;
  Lut_level leading;
  Lut_level trailing;
  bool to_table_end;  // the curve runs from start to the table's last entry
  Lut_value value;    // null: no curve
};

// The row of `kind`, or null.
const Lut_curve_row* Find_lut_curve(const Lut_curve_row* rows, size_t count, int32_t kind);

// Fills entries 0..entries-1 of table. Start and end are clipped to the
// table; an end before the start leaves no curve. A null row has no curve
// and the low level on both sides.
void Compute_lut(uint8_t* table, int32_t entries, const Lut_range& range, const Lut_curve_row* row,
                 const void* curve);

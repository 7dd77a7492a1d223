#pragma once
// The look-up-table walk the register-level controllers share: a table of
// 0..last entries made of a leading value, a curve over start..end-1 and a
// trailing value, each entry handed to the family's sink in index order
// (written to a register or kept in a buffer). A family describes its curve
// kinds as rows (formula, leading and trailing value) and keeps its own
// formulas and their precision.
#include <cstddef>
#include <cstdint>

enum class Lut_level : uint8_t {
  Low,
  High,
  Zero,
  One,
  Last,  // trailing only: the curve's last value (0 when the curve is empty)
};

// The walk's settings after the bounds are applied.
struct Lut_range {
  int32_t start, end;  // the curve covers start..end-1
  int32_t low, high;   // output levels
  float parameter;     // the curve's own setting (a gamma), 0 when it has none
};

struct Lut_curve_row {
  int32_t kind;
  Lut_level leading;
  Lut_level trailing;
  // Fills the curve's coefficients once per walk (up to four).
  void (*prepare)(const Lut_range& range, float* coefficients);
  // The entry at index (start <= index < end), before the sink narrows it.
  int32_t (*value)(const Lut_range& range, const float* coefficients, int32_t index);
};

// Receives entry after entry, index 0 first.
using Lut_sink = void (*)(void* context, int32_t value);

// Walks the table of `kind` for entries 0..last. The end is bounded to
// 0..curve_limit and the start to 0..end, so exactly last + 1 entries are
// handed to the sink whatever the settings hold. False (nothing handed)
// for a kind without a row.
bool Walk_lut_curve(const Lut_curve_row* rows, size_t row_count, int32_t kind, int32_t start, int32_t end,
                    int32_t low, int32_t high, int32_t last, int32_t curve_limit, Lut_sink sink, void* context);
// The same with the curve's own parameter.
bool Walk_lut_curve(const Lut_curve_row* rows, size_t row_count, int32_t kind, int32_t start, int32_t end,
                    int32_t low, int32_t high, int32_t last, int32_t curve_limit, Lut_sink sink, void* context,
                    float parameter);

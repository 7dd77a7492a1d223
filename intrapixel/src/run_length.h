#pragma once
// The run-length form of a routine's code: a run table read alongside the
// code elements. An entry of 0 or more is the repeat count of the next code
// element; an entry -R followed by a length L makes the next L elements (each
// with its own repeat entry after L) a group emitted R times in a row.
#include <cstdint>

namespace brisk {

// Calls piece(first, length, repeat, counts) for each element (length 1,
// repeat 1) and each group of the table, in order; counts points at the
// piece's `length` repeat entries. Fails on a table that ends before the code,
// a group that reaches past the code or the table, a nested group marker, or a
// piece the callback refuses.
template <typename Piece>
bool walk_runs(int32_t code_count, const int16_t* run, int32_t run_count, Piece&& piece) {
  int32_t ci = 0;
  int32_t ri = 0;
  while (ci < code_count) {
    if (ri >= run_count) return false;
    int32_t entry = run[ri];
    if (entry >= 0) {
      if (!piece(ci, 1, 1, run + ri)) return false;
      ++ci;
      ++ri;
      continue;
    }
    if (ri + 1 >= run_count) return false;
    int32_t repeat = -entry;
    int32_t length = run[ri + 1];
    ri += 2;
    if (length < 0 || length > code_count - ci || length > run_count - ri) return false;
    for (int32_t k = 0; k < length; ++k) {
      if (run[ri + k] < 0) return false;
    }
    if (!piece(ci, length, repeat, run + ri)) return false;
    ci += length;
    ri += length;
  }
  return true;
}

// Expands code into out, never writing more than capacity elements. Result:
// the number of elements written, or -1 for a broken table or a program that
// would not fit (nothing is written past capacity).
template <typename T>
int64_t expand_runs(const T* code, int32_t code_count, const int16_t* run, int32_t run_count, T* out,
                    int64_t capacity) {
  int64_t used = 0;
  bool ok = walk_runs(code_count, run, run_count,
                      [&](int32_t first, int32_t length, int32_t repeat, const int16_t* counts) {
                        int64_t per_pass = 0;
                        for (int32_t k = 0; k < length; ++k) per_pass += counts[k];
                        if (per_pass * repeat > capacity - used) return false;
                        for (int32_t r = 0; r < repeat; ++r) {
                          for (int32_t k = 0; k < length; ++k) {
                            for (int32_t n = 0; n < counts[k]; ++n) out[used++] = code[first + k];
                          }
                        }
                        return true;
                      });
  return ok ? used : -1;
}

}  // namespace brisk

#pragma once
// The SuperROI: the controller's readout regions merged into bands of lines,
// each holding an ascending list of pixel spans that never overlap; and the
// loop-factor search over a readout length.
#include <cstdint>

struct Controller_object;

struct Superroi_node {
  int16_t start;
  int16_t end;
  int16_t group;
  int16_t index;
  Superroi_node* spans;      // band: first span; span: next span of the band
  Superroi_node* next_band;  // band: next band; span: null
};
static_assert(sizeof(void*) != 4 || sizeof(Superroi_node) == 16, "Superroi_node is four words");

// 1 with the first band and the band count, or 0 (null, 0) when the regions
// flag is set and there is no region or an allocation fails.
int32_t Build_superroi(Controller_object* o, Superroi_node** first, int32_t* band_count);
Superroi_node* New_superroi_node();
void Free_superroi(Superroi_node* first);

// Test hook: the next `count` node allocations after `skip` more fail.
void Superroi_fail_allocations(int32_t skip, int32_t count);

// ---- Loop factors -------------------------------------------------------------------------
struct Loop_factor_record {
  int16_t repeats;   // j
  int16_t block;     // r
  int16_t lead;      // t
  int16_t variant;   // 1 offset counted into the lead, 0 outside
};
static_assert(sizeof(Loop_factor_record) == 8, "four 16-bit values");

// 1 when a + b > 0; the number of records goes to *count, the records (when
// records is given) to the caller's array, which must hold that many.
int32_t Find_loop_factors(int32_t a, int32_t b, int32_t offset, int32_t minimum, Loop_factor_record* records,
                          int32_t* count);
int32_t Find_loop_factor_candidates(int32_t length, int32_t offset, int32_t minimum, Loop_factor_record* records,
                                    int32_t* count);

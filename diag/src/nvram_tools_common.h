#pragma once
// What the NVRAM tools share: the argument cells, owned buffers and the
// camera's NVRAM slots 397 and 398.
#include <cstdint>
#include <memory>

#include "core/controller_object.h"
#include "heads/camera_private.h"
#include "heads/nvram_protocol.h"

namespace nvram_tools {

constexpr int32_t kDefaultRegionBytes = 256;

inline int32_t& Cell(Controller_object* o, int32_t parameter) { return o->Diag_argument_cells[parameter - 181]; }

using Bytes = std::unique_ptr<uint8_t[]>;
using Words = std::unique_ptr<uint16_t[]>;
// Null for a size of 0 or less, or when the memory cannot be had.
Bytes Allocate_bytes(int32_t n);
// Cell 183 taken unsigned, 256 when 0; 3 for a region larger than the NVRAM.
int32_t Region_size(const Controller_object* o, int32_t* size);
// Slots 397 and 398: 1/0.
int32_t Write_table(Controller_object* o, int32_t table, int32_t offset, const void* data, int32_t n);
int32_t Read_table(Controller_object* o, int32_t table, int32_t offset, void* data, int32_t n);
inline int32_t* Access_stamps(Controller_object* o) { return private_block(o)->load_stamps; }

}  // namespace nvram_tools

namespace nvram_tools {

// A table reader of the shape (product type, chip, file, words, count).
using Typed_table_reader = int32_t (*)(int32_t product_type, int32_t target_ccd, const char* file, uint16_t* words,
                                       int32_t* count);
// Read_table_words over such a reader; the words go to *words (null when none).
int32_t Read_source_table(Typed_table_reader reader, int32_t product_type, int32_t target_ccd, const char* file,
                          Words* words, int32_t* count);

// Runs an NVRAM access between the start and end stamps of the private
// block, so that Get_diag_elapsed_ms gives the time of the whole call even
// when the call makes several accesses of its own.
template <typename Fn>
auto Timed(Controller_object* o, Fn fn) {
  int32_t* stamps = Access_stamps(o);
  Nvram_stamp(stamps, 0);
  int32_t start[3] = {stamps[0], stamps[1], stamps[2]};
  auto result = fn();
  stamps[0] = start[0];
  stamps[1] = start[1];
  stamps[2] = start[2];
  Nvram_stamp(stamps, 1);
  return result;
}

// The version of the intrapixel code last downloaded (private half-words at bytes 92 and 94).
void Intrapixel_code_version(const Controller_object* o, int32_t* major, int32_t* minor);

}  // namespace nvram_tools

namespace nvram_tools {

constexpr int32_t kDefectHeaderWords = 12;
constexpr uint16_t kDefectMarker = 0x5A5A;

// A defect map's counts: low + 256 x high of the header words 6..11 (the
// 16-bit words taken signed, summed in 32 bits).
struct Defect_counts {
  int32_t points, columns, rows;
  int32_t entry_words() const { return 2 * points + 3 * columns + 3 * rows; }
  int32_t words() const { return kDefectHeaderWords + entry_words(); }
  bool negative() const { return points < 0 || columns < 0 || rows < 0; }
};

inline Defect_counts Defect_map_counts(const uint16_t* h) {
  auto count = [&](int k) {
    return int32_t{static_cast<int16_t>(h[6 + 2 * k])} + 256 * int32_t{static_cast<int16_t>(h[7 + 2 * k])};
  };
  return {count(0), count(1), count(2)};
}

// Whether a map of these counts can be read: no count negative and the
// whole map within bytes.
inline bool Defect_map_fits(const Defect_counts& c, int32_t bytes) {
  return !c.negative() && 2 * int64_t{c.words()} <= bytes;
}

}  // namespace nvram_tools

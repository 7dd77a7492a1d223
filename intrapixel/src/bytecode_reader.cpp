// Reader of the byte-code layout (types 1, 2 and 5): the files of the KX133
// family, with code in bytes, one 2048-byte slot per routine, and the
// routines' execution times.
#include <cstring>

#include "code_section.h"
#include "data_file.h"
#include "group_search.h"
#include "heap_buffer.h"
#include "intrapixel/brisk.h"
#include "readers.h"
#include "run_length.h"

namespace brisk {

namespace {

constexpr int8_t kMap1v2[16] = {0, 1, 2, 3, 4, 6, 9, 10, 7, 11, 12, 13, 5, 8, 14, 15};
constexpr int8_t kMap1v3[32] = {0, 1, 2, 3, 4, 6, 10, 11, 7, 12, 13, 14, 5, 8, 9, 15,
                                4, 4, 4, 4, 4, 4, 16, 4, 4, 18, 4, 17, 4, 4, 4, 19};
constexpr int8_t kMap5v2[16] = {0, 1, 3, 4, 5, 7, 10, 11, 8, 12, 13, 14, 6, 9, 2, 15};
constexpr int8_t kMap5v3[32] = {0, 1, 3, 4, 5, 7, 11, 12, 8, 13, 14, 15, 6, 9, 2, 16,
                                5, 5, 5, 5, 5, 10, 5, 17, 5, 5, 5, 5, 5, 5, 5, 5};

struct ByteLayout {
  int type;
  int version;
  int32_t row_words;   // W
  int32_t data1;       // X1: two halves, one per port selection
  int32_t data2;       // X2
  int32_t slots;       // routine slots
  int32_t row_ids;     // G: routine ids from the row
  int32_t data2_ids;   // F: routine ids from X2
  const int8_t* map;   // list position of each slot's id
};

constexpr ByteLayout kLayouts[] = {
    {1, 0, 6, 6, 8, 16, 6, 7, kMap1v2},  {1, 2, 7, 6, 8, 16, 6, 7, kMap1v2},
    {1, 3, 7, 8, 11, 32, 6, 10, kMap1v3}, {2, 3, 7, 8, 11, 32, 6, 10, kMap1v3},
    {5, 2, 8, 6, 7, 16, 7, 6, kMap5v2},  {5, 3, 8, 8, 8, 32, 7, 7, kMap5v3},
};

const ByteLayout* find_layout(int type, int version) {
  for (const ByteLayout& l : kLayouts) {
    if (l.type == type && l.version == version) return &l;
  }
  return nullptr;
}

// A count byte of the caller: kept when 1 to 16, else replaced.
uint8_t settle_count(void* cell, uint8_t file_value) {
  uint8_t* byte = static_cast<uint8_t*>(cell);
  uint8_t value = byte != nullptr ? *byte : 0;
  if (value == 0 || value > 16) value = file_value;
  if (byte != nullptr) *byte = value;
  return value;
}

// Time of one routine from its code bytes (types 1 and 2): the repeat counts
// of bytes without bit 0x40 (T), with bit 0x20 (S) and with bit 0x40 (H).
struct ByteCounts {
  int64_t t = 0, s = 0, h = 0;
  double time(uint8_t a, uint8_t n) const {
    int16_t wide = static_cast<int16_t>((int64_t{a} - s) * h * n);
    return static_cast<double>(t + wide) * 0.05;
  }
};

}  // namespace

int read_bytecode_file(const std::string& path, const PatternRequest& rq) {
  DataFile file;
  if (!file.open(path)) {
    if (rq.summary != nullptr) *static_cast<int16_t*>(rq.summary) = BRISK_ERR_NO_FILE;
    return 0;
  }
  int16_t w0;
  if (!file.word(w0)) return 0;
  int type = 1;
  int version = 0;
  int64_t header_bytes = 2;
  int16_t offset = w0;
  if (w0 < 1) {
    // Versioned: minus the version, the minor version, the type, the offset.
    int16_t rest[3];
    if (!file.words(rest, 3)) return 0;
    version = -int32_t{w0};
    type = rest[1];
    offset = rest[2];
    header_bytes = 8;
  }
  const ByteLayout* lay = find_layout(type, version);
  if (lay == nullptr) return 0;  // a version or type this reader has no sizes for
  int64_t code_start = 2 * ((int64_t{offset} + header_bytes) / 2);

  const int32_t data_words = lay->data1 + lay->data2;
  HeapBuffer<int16_t> row(lay->row_words);
  HeapBuffer<int16_t> grp(data_words);
  if (!row.ok() || !grp.ok()) return 0;
  GroupLayout groups{lay->row_words, data_words, -1, 0, true};
  if (find_scheme(file, rq.sensor, rq.rate, groups, row.data(), grp.data()) != BRISK_OK) return 0;

  const uint8_t count_c = settle_count(rq.summary, static_cast<uint8_t>(grp[data_words - 1]));
  const uint8_t count_n =
      settle_count(rq.state_counts, version >= 2 ? static_cast<uint8_t>(row[lay->row_words - 1]) : 0);

  // The routine id list: G row words, one half of X1, the first F words of X2.
  int16_t ids[32];
  int32_t listed = 0;
  for (int32_t i = 0; i < lay->row_ids; ++i) ids[listed++] = row[i];
  int32_t half = lay->data1 / 2;
  int32_t from = rq.port == 1 ? 0 : half;
  for (int32_t i = 0; i < half; ++i) ids[listed++] = grp[from + i];
  for (int32_t i = 0; i < lay->data2_ids; ++i) ids[listed++] = grp[lay->data1 + i];

  const int32_t k = lay->slots;
  double* times = rq.times;
  if (times != nullptr) {
    for (int32_t i = 0; i < k + 2; ++i) times[i] = 0.0;
  }
  auto* out = static_cast<uint8_t*>(rq.code);
  uint8_t slot[BRISK_SLOT_BYTES];
  bool slot17_timed_by_slot3 = false;
  CodeSection section(file, code_start, read_bytecode_head, version, 1);

  for (int32_t j = 1; j <= k; ++j) {
    RecordHead head;
    if (section.find(ids[lay->map[j - 1]], head) != BRISK_OK) return 0;
    HeapBuffer<uint8_t> code(head.code_count);
    HeapBuffer<int16_t> runs(head.run_count);
    if (!code.ok() || !runs.ok()) return 0;
    if (!file.bytes(code.data(), head.code_count) || !file.words(runs.data(), head.run_count)) return 0;
    int64_t n = expand_runs(code.data(), head.code_count, runs.data(), head.run_count, slot, BRISK_SLOT_BYTES);
    if (n < 0) return 0;
    if (out != nullptr) {
      uint8_t* dst = out + int64_t{j - 1} * BRISK_SLOT_BYTES;
      memcpy(dst, slot, static_cast<size_t>(n));
      memset(dst + n, 0xFF, static_cast<size_t>(BRISK_SLOT_BYTES - n));
    }
    if (times == nullptr) continue;

    double& entry = times[j - 1];
    if (head.has_time) {
      if (head.time_div == 0) return 0;
      entry = static_cast<double>(count_c) * rq.time_b * head.time_num / head.time_div + 0.2;
      if (head.has_idle) {
        if (head.idle_div == 0) return 0;
        times[k] = times[k + 1] = static_cast<double>(head.idle_num) / head.idle_div;
      }
      continue;
    }
    if (j == 17 && slot17_timed_by_slot3) continue;
    if (type == 5) {
      // Every byte up to and including the first with bit 0x80.
      int64_t t = 0;
      bool ended = false;
      walk_runs(head.code_count, runs.data(), head.run_count,
                [&](int32_t first, int32_t length, int32_t repeat, const int16_t* counts) {
                  for (int32_t r = 0; r < length && !ended; ++r) {
                    t += int64_t{counts[r]} * repeat;
                    if (code[first + r] & 0x80) ended = true;
                  }
                  return true;
                });
      entry = ended ? static_cast<double>(t) * 0.025 : 0.2;
      continue;
    }
    ByteCounts c;
    double* target = &entry;
    bool split = false;
    walk_runs(head.code_count, runs.data(), head.run_count,
              [&](int32_t first, int32_t length, int32_t repeat, const int16_t* counts) {
                for (int32_t r = 0; r < length; ++r) {
                  uint8_t b = code[first + r];
                  if (j == 3 && !split && b == 0xFF) {
                    // Slot 3 ends at its first 0xFF; the rest is timed into entry 16.
                    *target = c.time(rq.time_a, count_n);
                    c = ByteCounts{};
                    target = &times[16];
                    split = true;
                    continue;
                  }
                  int64_t m = int64_t{counts[r]} * repeat;
                  if (!(b & 0x40)) c.t += m;
                  if (b & 0x20) c.s += m;
                  if (b & 0x40) c.h += m;
                }
                return true;
              });
    *target = c.time(rq.time_a, count_n);
    if (split) slot17_timed_by_slot3 = true;
  }

  if (out != nullptr && version == 3 && (type == 1 || type == 2)) {
    memcpy(out + 0xB000, out + 0x3400, 1024);
    memcpy(out + 0xC800, out + 0x4C00, 1024);
    memcpy(out + 0xD800, out + 0x5C00, 1024);
    memcpy(out + 0xF800, out + 0x7C00, 1024);
  }
  if (times != nullptr && version >= 2) {
    int32_t limit = type == 5 ? k : k + 1;
    for (int32_t i = 0; i < limit; ++i) {
      if (times[i] < 0.2) times[i] = 0.2;
    }
    if (times[7] < 0.25) times[7] = 0.25;
    times[limit] = -1.0;
  }
  return 1;
}

}  // namespace brisk

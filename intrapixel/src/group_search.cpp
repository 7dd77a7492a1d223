/*
 * Walks the groups in file order: sensor ids, scheme count, schemes as a rate code plus a row,
 * then data words. The first group that lists the sensor settles the result, even when none of its
 * rows fits. Nothing is indexed, so each part must be read or skipped in full to reach the next.
 */
#include "group_search.h"

#include "intrapixel/brisk.h"

namespace brisk {

namespace {

// Reads the id list of one group in chunks of at most 10; on a hit the rest of
// the list is passed over. found tells whether the sensor is among the ids.
bool scan_ids(DataFile& file, int16_t sensor, bool& found) {
  int16_t count;
  if (!file.word(count) || count < 0) return false;
  found = false;
  int32_t left = count;
  while (left > 0) {
    int16_t chunk[10];
    int32_t n = left < 10 ? left : 10;
    if (!file.words(chunk, n)) return false;
    left -= n;
    for (int32_t i = 0; i < n; ++i) {
      if (chunk[i] == sensor) found = true;
    }
    if (found) return file.skip_words(left);
  }
  return true;
}

}  // namespace

int find_scheme(DataFile& file, int16_t sensor, int16_t rate, const GroupLayout& layout, int16_t* row,
                int16_t* data) {
  int16_t groups;
  if (!file.word(groups) || groups < 0) return BRISK_ERR_MALFORMED;
  for (int32_t g = 0; g < groups; ++g) {
    bool found = false;
    if (!scan_ids(file, sensor, found)) return BRISK_ERR_MALFORMED;
    int16_t schemes;
    if (!file.word(schemes) || schemes < 0) return BRISK_ERR_MALFORMED;
    if (!found) {
      // The extra word per scheme is its rate code: 2 schemes of 13 words and 9 data words skip 2
      // x 14 + 9 = 37.
      if (!file.skip_words(int64_t{schemes} * (layout.row_words + 1) + layout.data_words))
        return BRISK_ERR_MALFORMED;
      continue;
    }
    bool matched = false;
    for (int32_t s = 0; s < schemes; ++s) {
      int16_t code;
      if (!file.word(code)) return BRISK_ERR_MALFORMED;
      // After a match the loop still steps over the remaining schemes, because the data words
      // follow the last one.
      bool wanted = !matched && (code == rate || (layout.take_last_scheme && s == schemes - 1));
      if (!wanted) {
        if (!file.skip_words(layout.row_words)) return BRISK_ERR_MALFORMED;
        continue;
      }
      if (!file.words(row, layout.row_words)) return BRISK_ERR_MALFORMED;
      // A refused row stays in row until another replaces it, so row counts only with BRISK_OK.
      if (code == rate && layout.port_column >= 0 && row[layout.port_column] != layout.wanted_port) continue;
      matched = true;
    }
    if (!file.words(data, layout.data_words)) return BRISK_ERR_MALFORMED;
    return matched ? BRISK_OK : BRISK_ERR_NO_SENSOR;
  }
  return BRISK_ERR_NO_SENSOR;
}

}  // namespace brisk

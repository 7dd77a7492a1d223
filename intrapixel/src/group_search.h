#pragma once
// The group section that both layouts share: groups of sensor ids, each with
// one scheme row per ADC rate and some words of group data.
#include <cstdint>

#include "data_file.h"

namespace brisk {

struct GroupLayout {
  int32_t row_words;       // W
  int32_t data_words;      // X (X1 + X2 in the byte-code layout)
  int32_t port_column;     // row word that must hold wanted_port; -1: no port test
  int16_t wanted_port;
  bool take_last_scheme;   // byte-code layout: the last scheme when no rate matched
};

// Reads from the group count at the file's position; on success row holds
// the W words of the selected scheme and data the group's X words. Result:
// BRISK_OK, BRISK_ERR_NO_SENSOR (no group lists the sensor, or its group has
// no row for the rate and port) or BRISK_ERR_MALFORMED (negative counts or
// counts that reach past the file's end).
int find_scheme(DataFile& file, int16_t sensor, int16_t rate, const GroupLayout& layout, int16_t* row,
                int16_t* data);

}  // namespace brisk

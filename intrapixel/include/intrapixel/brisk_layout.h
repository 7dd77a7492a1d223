#pragma once
// The layout constants of the platform data files (layout types 11 to 18):
// the one table that Brisk32's reader and every other reader of these files
// (the controller manager's ADC-rate lists) share.
#include <cstdint>

struct Brisk_platform_layout {
  int32_t newest_version;  // a file of a higher major version is refused
  int32_t row_words;       // W: words of one scheme row after its rate code
  int32_t data_words;      // X: group-data words after a group's schemes
  int32_t routines;        // R: routine ids at the start of a row
  int32_t extra_counts;    // E: group-data words appended to the state counts
  int32_t port_column;     // row word that must hold wanted_port; -1: no port test
  int16_t wanted_port;     // the port value a port selector asks for
  int32_t fail_major;      // summary word of the major version on failure (minor follows)
  int32_t summary_rate;    // summary word of the ADC rate code
  int32_t summary_port;    // summary word of the port selector; -1: none
};

// The layout of platform type 11..18 for a file of major version `version`
// and a port selector; false for any other type.
constexpr bool Brisk_get_platform_layout(int32_t type, int32_t version, int32_t selector,
                                         Brisk_platform_layout* out) {
  const int16_t s = static_cast<int16_t>(selector);
  Brisk_platform_layout l{};
  switch (type) {
    case 11: {
      const int32_t w = version >= 2 ? 14 : 12;
      l = {2, w, 9, version >= 2 ? 7 : 6, 5, w - 1, int16_t(s == 5 ? 1 : 0), 9, 12, 13};
      break;
    }
    case 12: {
      const int32_t x = version >= 3 ? 11 : 10;
      l = {3, version >= 2 ? 12 : 11, x, 6, x, version >= 2 ? 11 : -1,
           int16_t(s == 5 ? 2 : (s == 4 ? 1 : 0)), 5, 7, 8};
      break;
    }
    case 13: l = {1, 13, 9, 7, 5, -1, 0, 10, 12, 13}; break;
    case 14: l = {1, 3, 5, 3, 2, -1, 0, 0, 2, 3}; break;
    case 15: l = {1, 14, 9, 7, 5, 13, int16_t(s == 3 ? 1 : 0), 10, 12, 13}; break;
    case 16: l = {1, 5, 0, 5, 0, -1, 0, 0, 2, 3}; break;
    case 17: l = {2, version >= 2 ? 4 : 3, 5, 3, 3, -1, 0, 0, 4, -1}; break;
    // 18 keeps its versions at the end of its summary (words 12 and 13).
    case 18: l = {1, 14, 10, 7, 6, 13, int16_t(s == 5 ? 1 : 0), 12, 7, 6}; break;
    default: return false;
  }
  if (out != nullptr) *out = l;
  return true;
}

/*
 * Takes minimum, maximum and sum in one pass over the pixels, then divides for the mean; an empty
 * frame returns all zeros before frame[0] is read or the division is reached.
 */
#pragma once
// Per-frame statistics the demos print: pixel count, minimum, maximum, mean.
#include <cstddef>
#include <cstdint>
#include <vector>

struct Frame_stats {
  size_t pixels = 0;
  uint16_t minimum = 0, maximum = 0;
  double mean = 0.0;
};

inline Frame_stats Statistics(const std::vector<uint16_t>& frame) {
  Frame_stats s;
  s.pixels = frame.size();
  if (frame.empty()) return s;
  s.minimum = s.maximum = frame[0];
  double sum = 0.0;
  for (uint16_t v : frame) {
    if (v < s.minimum) s.minimum = v;
    if (v > s.maximum) s.maximum = v;
    sum += v;
  }
  s.mean = sum / static_cast<double>(frame.size());
  return s;
}

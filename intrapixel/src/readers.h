#pragma once
// The two readers behind ZyCM_Define_Intrapixel_Pattern.
#include <cstdint>
#include <string>

namespace brisk {

struct PatternRequest {
  void* code;           // may be null
  double* times;        // byte-code layout only; may be null
  int16_t sensor;
  int16_t rate;
  int16_t port;
  void* summary;        // may be null
  void* state_counts;   // may be null
  uint8_t time_a;
  uint8_t time_b;
};

// Platform layouts 11 to 18. Writes the summary, or on failure the versions
// and the error code. Result 1 or 0.
int read_platform_file(const std::string& path, int type, const PatternRequest& request);

// Byte-code layout (types 1, 2 and 5). Result 1 or 0.
int read_bytecode_file(const std::string& path, const PatternRequest& request);

}  // namespace brisk

#pragma once
// The string table of VantixTXT32: every numbered text, and the map from an
// enumerated parameter's value to the number of its display text.
#include <cstddef>
#include <cstdint>

namespace vxtxt {

struct TextRow {
  int32_t number;
  const char* text;
};

struct EnumRow {
  int32_t parameter;
  int32_t value;
  int32_t number;  // message number of the display text
};

// Parameters whose values have display texts.
constexpr int32_t kParamSpeed = 95;
constexpr int32_t kParamInterfaceType = 99;
constexpr int32_t kParamScalingType = 110;
constexpr int32_t kParamSensorType = 129;
constexpr int32_t kParamTimeUnit = 155;

// The text of a message number, or null when the number has none.
const char* find_text(int32_t number);
// The message number of a parameter value's display text, or 0.
int32_t find_enum_text(int32_t parameter, int32_t value);

// The whole tables, in ascending order (for tests and listings).
const TextRow* text_rows(size_t* count);
const EnumRow* enum_rows(size_t* count);

}  // namespace vxtxt

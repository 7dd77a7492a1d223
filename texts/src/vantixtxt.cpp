// The exports of VantixTXT32: texts by message number, enumeration texts and
// the version text.
#include "texts/vantixtxt.h"

#include <cstdlib>
#include <cstring>

#include "chip_names.h"
#include "copy_text.h"
#include "text_table.h"

namespace {

// The version of this library, answered for selector 3.
constexpr const char kVersionText[] = "2.6.24.0";
static_assert(sizeof(kVersionText) <= VANTIXTXT_VERSION_TEXT_SIZE);

}  // namespace

VX_EXPORT int32_t Vantix_LoadString(int32_t number, char* buffer, int32_t size) {
  // An unknown number makes find_text return null, which copy_text treats as an empty text: it
  // writes just the terminator and returns 0.
  return vxtxt::copy_text(buffer, size, vxtxt::find_text(number));
}

VX_EXPORT int32_t VantixTXT_GetResID(int32_t parameter, int32_t value) {
  return vxtxt::find_enum_text(parameter, value);
}

VX_EXPORT int16_t VantixTXT_GetEnumString(int32_t parameter, int32_t value, char* buffer, int32_t size) {
  if (buffer == nullptr || size <= 0) return 0;
  // Sensor types branch off before the tables, which have no rows for them.
  if (parameter == vxtxt::kParamSensorType) return vxtxt::chip_display_name(value, buffer, size) ? 1 : 0;
  // A pair without a row gives 0, and no text is numbered 0, so the chain ends in null and the
  // buffer stays untouched.
  const char* text = vxtxt::find_text(vxtxt::find_enum_text(parameter, value));
  if (text == nullptr) return 0;
  vxtxt::copy_text(buffer, size, text);
  return 1;
}

VX_EXPORT int32_t VantixTXT_Get_DLLVersionString(int32_t selector, char* buffer) {
  if (selector != VANTIXTXT_VERSION_SELECTOR || buffer == nullptr) return 0;
  return vxtxt::copy_text(buffer, VANTIXTXT_VERSION_TEXT_SIZE, kVersionText);
}

VX_EXPORT int32_t VantixTXT_Get_DLLVersion(int32_t selector, int32_t* number) {
  if (number == nullptr) return 0;
  *number = 0;
  char text[VANTIXTXT_VERSION_TEXT_SIZE];
  int32_t result = VantixTXT_Get_DLLVersionString(selector, text);
  // On failure text was never written, so it must not be parsed; *number is already 0.
  if (result == 0) return result;
  // Each part between "." and "," adds two decimal digits.
  uint32_t value = 0;
  for (const char* part = text; *part != '\0';) {
    size_t len = std::strcspn(part, ".,");
    value = value * 100u + static_cast<uint32_t>(std::strtoul(part, nullptr, 10));
    part += len;
    // Steps over the separator but never over the terminator, which ends the loop.
    if (*part != '\0') ++part;
  }
  *number = static_cast<int32_t>(value);
  return result;
}

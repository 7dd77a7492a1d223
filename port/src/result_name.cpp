/*
 * Looks a code up in a table; negative codes, codes past the end and null entries become decimal
 * text.
 */
#include "result_name.h"

namespace dorvik {

std::string result_name(const char* const* table, size_t count, long result, const char* ending) {
  if (table && result >= 0 && static_cast<unsigned long>(result) < count && table[result])
    return table[result];
  return std::to_string(result) + (ending ? ending : "");
}

}  // namespace dorvik

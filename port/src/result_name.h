#pragma once
// Names of an outside library's result codes, for messages. The code comes
// from outside, so it is checked against the table before it indexes it.
#include <cstddef>
#include <string>

namespace dorvik {

// The name of `result` from `table` (count entries); the decimal number,
// ended like the table's names, when the table has none for it.
std::string result_name(const char* const* table, size_t count, long result, const char* ending = "\n");

}  // namespace dorvik

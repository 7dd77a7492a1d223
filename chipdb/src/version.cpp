// Version texts of the library, kept as numbered string resources.
#include <cstdlib>

#include "chip_tables.h"

namespace wendel {

namespace {

struct StringResource {
  unsigned id;
  const char* text;
};

constexpr StringResource kStrings[] = {
    {48, "2.6.24.0"},  // selector 25
    {49, "2.6.24.0"},  // selector 26
};

}  // namespace

const char* version_resource(unsigned id) {
  for (const StringResource& s : kStrings)
    if (s.id == id) return s.text;
  return nullptr;
}

int load_string(unsigned id, char* buffer, int size) {
  const char* text = version_resource(id);
  if (text == nullptr || buffer == nullptr || size <= 0) return 0;
  int n = 0;
  while (n < size - 1 && text[n] != '\0') {
    buffer[n] = text[n];
    ++n;
  }
  buffer[n] = '\0';
  return n;
}

uint32_t fold_version(const char* text) {
  uint32_t number = 0;
  if (text == nullptr) return 0;
  const char* p = text;
  while (*p != '\0') {
    while (*p == '.' || *p == ',') ++p;  // empty parts are skipped
    if (*p == '\0') break;
    const char* start = p;
    while (*p != '\0' && *p != '.' && *p != ',') ++p;
    // A part is read as a decimal number from its start (0 when it has none).
    uint32_t part = 0;
    for (const char* q = start; q < p && *q >= '0' && *q <= '9'; ++q) part = part * 10u + uint32_t(*q - '0');
    number = number * 100u + part;
  }
  return number;
}

}  // namespace wendel

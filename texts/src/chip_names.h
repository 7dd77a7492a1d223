#pragma once
// Sensor display names from the sensor-chip database library, which is loaded
// by name from this library's own folder when a name is first asked for.
#include <cstddef>
#include <cstdint>

namespace vxtxt {

// The name record that the chip database hands out (read-only, owned by it).
struct Chip_name_record {
  int16_t chip;
  char enum_string[48];
  char display_name[48];
};
static_assert(sizeof(Chip_name_record) == 98, "name record layout is shared with the chip database");
static_assert(offsetof(Chip_name_record, enum_string) == 2);
static_assert(offsetof(Chip_name_record, display_name) == 50);

// Copies the display name of `chip` into buffer (cut to size - 1 characters
// and terminated). Returns false, leaving the buffer alone, when the library
// cannot be loaded or has no name for the chip.
bool chip_display_name(int32_t chip, char* buffer, int32_t size);

// Which library to load ("Wendel" by default). Forgets a library already
// loaded; tests point it at a stand-in.
void set_chip_library(const char* name);

}  // namespace vxtxt

// Diagnostic error numbers: their names (texts of VantixTXT32), the mapping
// of the table readers' codes, and the messages built from them.
#include "diag/diag_errors.h"

#include <cstdio>

#include "core/controller_object.h"
#include "diag/diag_heads.h"
#include "texts/vantixtxt.h"

namespace {

using O = Controller_object;

constexpr int32_t kNamedLimit = 1000;  // numbers with a text of their own are below this
constexpr int32_t kNameBytes = 40;

// Each name is loaded from the text library once and kept, so the text
// handed out stays constant.
struct Name_slot {
  bool loaded;
  char text[kNameBytes];
};
Name_slot g_names[kNamedLimit];
Name_slot g_unknown;

const char* Load(Name_slot& slot, int32_t text_number) {
  if (!slot.loaded) {
    if (Vantix_LoadString(text_number, slot.text, kNameBytes) <= 0) slot.text[0] = '\0';
    slot.loaded = true;
  }
  return slot.text;
}

struct Code_range {
  int32_t first_code;  // reader codes first_code down to last_code ...
  int32_t last_code;
  int32_t first_number;  // ... give first_number upwards
};
const Code_range kReaderCodes[] = {
    {0, 0, 0},       {-1, -1, 4},     {-2, -2, 5},     {-3, -3, 1},     {-4, -4, 14},      {-11, -11, 12},
    {-12, -12, 13},  {-20, -25, 20},  {-41, -41, 6},   {-42, -42, 301}, {-43, -43, 304},   {-44, -44, 7},
    {-45, -45, 9},   {-50, -50, 302}, {-51, -55, 321}, {-61, -65, 326}, {-70, -70, 303},   {-700, -701, 350},
};

}  // namespace

const char* Get_diag_error_name(int32_t number) {
  if (number >= 0 && number < kNamedLimit) {
    const char* name = Load(g_names[number], kDiagErrorTextBase + number);
    if (name[0] != '\0') return name;
  }
  return Load(g_unknown, kDiagUnknownText);
}

int32_t Map_table_error_code(int32_t reader_code, int32_t* out) {
  int32_t number = kDiagErrorUnknown;
  for (const Code_range& r : kReaderCodes)
    if (reader_code <= r.first_code && reader_code >= r.last_code) {
      number = r.first_number + (r.first_code - reader_code);
      break;
    }
  if (out != nullptr) *out = number;
  return number;
}

void Report_diag_error(O* o, int32_t type, int32_t number) {
  if (number == 0) return;
  char text[128];
  std::snprintf(text, sizeof text, "Diagnostic function reports an error, %s (%d)", Get_diag_error_name(number),
                number);
  Show_diag_message(o, type, text);
}

int32_t Warn_dac_offsets_page_write(O* o, int32_t, uint32_t address, const uint8_t* data, int32_t count) {
  constexpr uint32_t kDacOffsetsPage = 0x40000;
  if (o == nullptr || data == nullptr || count <= 0) return 1;
  if (o->controller_type != 29 || address != kDacOffsetsPage) return 1;
  char text[64];
  std::snprintf(text, sizeof text, "Writing to YARVANE_DAC_OFFSETS: 0x%02X", static_cast<unsigned>(data[0]));
  Show_diag_message(o, 2, text);
  return 1;
}

// Lookups by chip number, the support bit of a controller type and the table
// of export ordinals.
#include <cstring>

#include "chip_tables.h"

namespace wendel {

uint32_t support_bit(int32_t controller_type) {
  switch (static_cast<int16_t>(controller_type)) {
    case 5: return kFV131;
    case 10: case 15: case 16: case 17: return kKX133;
    case 3: return kKX138;
    case 2: return kKX130;
    case 14: return kTJV100;
    case 18: return kKX133_5MHz;
    case 6: case 7: case 8: case 12: return kKX120;
    case 23: return kHalden;
    case 24: return kKX133_2MHz;
    case 25: return kTessmar;
    case 26: return kNelto;
    case 30: return kKarvok;
    case 29: return kYarvane;
    case 28: return kDasku;
    case 31: case 36: return kZorV;
    case 32: return kGulta;
    case 33: return kKarvokIR;
    case 34: return kOskavelLN;
    case 35: return kDaskuHS;
    default: return 0;
  }
}

namespace {

template <typename Record, size_t N>
const Record* find_row(const Record (&table)[N], int16_t chip) {
  for (const Record& row : table)
    if (row.chip == chip) return &row;
  return nullptr;
}

}  // namespace

const Chip_info_record* find_info(int16_t chip) { return find_row(kChipInfo, chip); }
const Chip_name_record* find_name(int16_t chip) { return find_row(kChipNames, chip); }
const Chip_timing_record* find_timing(int16_t chip) { return find_row(kChipTiming, chip); }

// The controller manager imports by these ordinals on the original platform;
// here the names are what binds, and the table keeps the numbering.
const ExportOrdinal kExportOrdinals[kExportCount] = {
    {11, "Wendel_CheckHighSpdPos"},      {12, "Wendel_GetCurChipInfo"},
    {13, "Wendel_GetCurChipTimingInfo"}, {14, "Wendel_GetCurChipNameInfo"},
    {15, "Wendel_GetEnumSupportedCCD"},  {16, "Wendel_GetNumOfSupportedCCD"},
    {17, "Wendel_Get_DLLVersionString"}, {18, "Wendel_Get_DLLVersion"},
    {19, "Wendel_IsChipSupportedBy"},    {20, "Wendel_GenCleanedUpChipDB"},
};

int export_ordinal(const char* name) {
  if (name == nullptr) return 0;
  for (const ExportOrdinal& e : kExportOrdinals)
    if (std::strcmp(e.name, name) == 0) return e.ordinal;
  return 0;
}

}  // namespace wendel

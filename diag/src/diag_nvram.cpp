// Error numbers and source files of the NVRAM table tools (see diag_nvram.h).
#include "diag/diag_nvram.h"

namespace {

struct Code_number {
  int32_t code, number;
};
constexpr Code_number kNumbers[] = {
    {0, 0},      {-1, 4},     {-2, 5},     {-3, 1},     {-4, 14},    {-11, 12},   {-12, 13},   {-20, 20},
    {-21, 21},   {-22, 22},   {-23, 23},   {-24, 24},   {-25, 25},   {-41, 6},    {-42, 301},  {-43, 304},
    {-44, 7},    {-45, 9},    {-50, 302},  {-51, 321},  {-52, 322},  {-53, 323},  {-54, 324},  {-55, 325},
    {-61, 326},  {-62, 327},  {-63, 328},  {-64, 329},  {-65, 330},  {-70, 303},  {-700, 350}, {-701, 351},
};

struct Number_name {
  int32_t number;
  const char* name;
};
constexpr Number_name kNames[] = {
    {0, "NO_ERROR"},
    {1, "MEM_ALLOC"},
    {4, "NULL_POINTER"},
    {5, "INVALID_ARGUMENT"},
    {6, "MISMATCH_SYSTEM"},
    {7, "UNKNOWN_SYSTEM"},
    {9, "UNKNOWN_TABLE"},
    {12, "OVER_SHORT_RANGE"},
    {13, "OVER_USHORT_RANGE"},
    {14, "EMPTY_LIST"},
    {20, "ON_FILE_OPEN"},
    {21, "ON_FILE_OPEN_W"},
    {22, "ON_FILE_OPEN_R"},
    {23, "ON_FILE_READ"},
    {24, "ON_FILE_WRITE"},
    {25, "ON_FILE_CLOSE"},
    {301, "MISMATCH_NUM_OF_ENTRIES"},
    {302, "MISMATCH_NOE_TABLE_SIZES"},
    {303, "MISMATCH_NOE_DEFAULTS"},
    {304, "GROUP_ENTRY_OUT_OF_ORDER"},
    {321, "MISMATCH_NOE_GROUP_1"},
    {322, "MISMATCH_NOE_GROUP_2"},
    {323, "MISMATCH_NOE_GROUP_3"},
    {324, "MISMATCH_NOE_GROUP_4"},
    {325, "MISMATCH_NOE_GROUP_5"},
    {326, "MISMATCH_NOI_GROUP_1"},
    {327, "MISMATCH_NOI_GROUP_2"},
    {328, "MISMATCH_NOI_GROUP_3"},
    {329, "MISMATCH_NOI_GROUP_4"},
    {330, "MISMATCH_NOI_GROUP_5"},
    {350, "TG_CALIB_TABLE_SIZE"},
    {351, "TG_CALIB_TABLE_ENTRY"},
};

struct Source_files {
  int32_t type;
  const char* gains;
  const char* defaults;
  const char* defects;
};
constexpr Source_files kSources[] = {
    {28, "dk2_hwconfig.txt", "dk2_defaults.txt", "dk2_DefectMap.txt"},
    {29, "yarvane3_gainsoffsets.txt", "yarvane3_defaults.txt", "yarvane3_DefectMap.txt"},
    {30, "gv10p_hwconfig.txt", "gv10p_defaults.txt", "gv10p_DefectMap.txt"},
    {31, "zor_v_gainsoffsets.txt", "zor_v_defaults.txt", "zor_v_DefectMap.txt"},
    {32, "gulta_hwconfig.txt", "gulta_defaults.txt", "gulta_DefectMap.txt"},
    {33, "zor1d_gainsoffsets.txt", "zor1d_defaults.txt", "zor1d_DefectMap.txt"},
    {34, "skvln_gainsoffsets.txt", "skvln_defaults.txt", "skvln_DefectMap.txt"},
    {35, "dasku_hs_hwconfig.txt", "dasku_hs_defaults.txt", "dasku_hs_DefectMap.txt"},
    {36, "zor_v_gainsoffsets.txt", "zor_v_defaults.txt", "zor_v_DefectMap.txt"},
    {51, "dunmey_gainsoffsets.txt", nullptr, nullptr},
    {52, "newnelto_gainsoffsets.txt", nullptr, nullptr},
};

}  // namespace

int32_t Map_table_error_code(int32_t code, int32_t* number) {
  int32_t n = 9999;
  for (const Code_number& c : kNumbers)
    if (c.code == code) n = c.number;
  if (number) *number = n;
  return n;
}

const char* Get_diag_error_name(int32_t number) {
  for (const Number_name& n : kNames)
    if (n.number == number) return n.name;
  return "UNKNOWN";
}

const char* Get_table_source_file_name(int32_t type, int32_t kind) {
  for (const Source_files& s : kSources) {
    if (s.type != type) continue;
    switch (kind) {
      case kTableSourceGainsOffsets:
        return s.gains;
      case kTableSourceDefaults:
        return s.defaults;
      case kTableSourceDefectMap:
        return s.defects;
      default:
        return nullptr;
    }
  }
  return nullptr;
}

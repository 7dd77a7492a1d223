// Source files of the NVRAM tables (see diag_nvram.h).
#include "diag/diag_nvram.h"

namespace {

// A null name marks a table for which the type has no source file.
struct Source_files {
  int32_t type;
  const char* gains;
  const char* defaults;
  const char* defects;
};
// The search stops at the first match, so a type needs exactly one row. Types 31 and 36 share the
// same three files, while 51 and 52 have a gains file and nothing else.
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

// Returns a pointer to a string constant, which the caller must not free. The result is null for a
// type without a row, an unknown kind or a table without a file. Type 36 with kTableSourceDefaults
// gives "zor_v_defaults.txt"; type 51 with the same kind gives null.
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

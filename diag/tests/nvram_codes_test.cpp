// Diagnostic error numbers and names of the table readers' result codes,
// and the source files of the tables.
#include <gtest/gtest.h>

#include "diag/diag_nvram.h"

namespace {

TEST(NvramDiagCodes, ResultCodesMapToNumbersAndNames) {
  struct Case {
    int32_t code, number;
    const char* name;
  };
  // The numbers don't follow the order of the codes (-42 gives 301, -43 gives 304, -50 gives 302),
  // so they can't be computed from the code. Groups 1 and 5 are the ends of their runs; -56, one
  // past the first run, already falls to 9999.
  const Case cases[] = {
      {0, 0, "NONE"},
      {-3, 1, "MEM_ALLOC"},
      {-4, 14, "EMPTY_LIST"},
      {-11, 12, "OVER_SHORT_RANGE"},
      {-12, 13, "OVER_USHORT_RANGE"},
      {-22, 22, "ON_FILE_OPEN_R"},
      {-41, 6, "MISMATCH_SYSTEM"},
      {-42, 301, "MISMATCH_NUM_OF_ENTRIES"},
      {-43, 304, "GROUP_ENTRY_OUT_OF_ORDER"},
      {-44, 7, "UNKNOWN_SYSTEM"},
      {-50, 302, "MISMATCH_NOE_TABLE_SIZES"},
      {-51, 321, "MISMATCH_NOE_GROUP_1"},
      {-55, 325, "MISMATCH_NOE_GROUP_5"},
      {-61, 326, "MISMATCH_NOI_GROUP_1"},
      {-65, 330, "MISMATCH_NOI_GROUP_5"},
      {-70, 303, "MISMATCH_NOE_DEFAULTS"},
      {-701, 351, "TG_CALIB_TABLE_ENTRY"},
      {-101, 9999, "UNKNOWN"},
      {-56, 9999, "UNKNOWN"},
  };
  for (const Case& c : cases) {
    // Starts at a value no case expects, so a mapping that fails to store its number is caught.
    int32_t n = -1;
    EXPECT_EQ(Map_table_error_code(c.code, &n), c.number) << c.code;
    EXPECT_EQ(n, c.number);
    // The name is looked up by the mapped number, not by the reader's code.
    EXPECT_STREQ(Get_diag_error_name(c.number), c.name) << c.code;
  }
  // The second argument may be null; the number is still returned.
  EXPECT_EQ(Map_table_error_code(-23, nullptr), 23);
}

TEST(NvramDiagCodes, SourceFilesByTypeAndKind) {
  EXPECT_STREQ(Get_table_source_file_name(28, kTableSourceGainsOffsets), "dk2_hwconfig.txt");
  EXPECT_STREQ(Get_table_source_file_name(29, kTableSourceDefaults), "yarvane3_defaults.txt");
  EXPECT_STREQ(Get_table_source_file_name(35, kTableSourceDefectMap), "dasku_hs_DefectMap.txt");
  EXPECT_STREQ(Get_table_source_file_name(52, kTableSourceGainsOffsets), "newnelto_gainsoffsets.txt");
  // A type without a file of the asked kind, here 51 with defaults, gives null rather than an
  // empty name, so callers must check before using it; a kind of 4 does the same.
  EXPECT_EQ(Get_table_source_file_name(51, kTableSourceDefaults), nullptr);
  EXPECT_EQ(Get_table_source_file_name(27, kTableSourceGainsOffsets), nullptr);
  EXPECT_EQ(Get_table_source_file_name(32, 4), nullptr);
}

}  // namespace

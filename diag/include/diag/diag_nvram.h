#pragma once
// Diagnostics of the camera heads' NVRAM tables: the diagnostic error
// numbers of the table readers' result codes and their names, and the
// source file of each table kind by product type or platform.
#include <cstdint>

// Map_table_error_code and Get_diag_error_name are the diagnostics' own.
#include "diag/diag_errors.h"

enum Table_source_kind : int32_t {
  kTableSourceGainsOffsets = 1,
  kTableSourceDefaults = 2,
  kTableSourceDefectMap = 3,
};
// The table's source file of a product type (28..36) or platform (51, 52), or null.
const char* Get_table_source_file_name(int32_t type, int32_t kind);

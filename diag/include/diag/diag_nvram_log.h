#pragma once
// The NVRAM load logs of the camera heads and the warning before the DAC
// offsets page of a Yarvane head is written. Off unless switched on
// ("LoadNVRAMTime", private word 370).
#include <cstdint>

#include "diag/diag_errors.h"

struct Controller_object;

constexpr const char* kNvramLoadTimeFile = "@@NVRAM_LoadTime.txt";

// Appends one block to "@@NVRAM_LoadTime.txt": table, source, size, the
// time between the access stamps and the time per byte.
void Log_nvram_load_time(Controller_object* o, const char* table, const char* source, int32_t bytes);
// A line of the DAC-time log, which the timing listing opens (none here: nothing is written).
void Log_dac_table_access_time(Controller_object* o, const char* source, int32_t bytes);
// Warn_dac_offsets_page_write is in diag/diag_errors.h.

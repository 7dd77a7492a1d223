#pragma once
// Our stand-in for the outside log-to-file library Scrivel. The scan-code
// writer loads it by name at run time and looks its four calls up by name.
//
// Which conditions hold is read from "Scrivel.ini" beside the host program:
// section [Log], key "Condition<n>" (for example Condition1=1 switches
// logging on); a missing file or key answers 0. The log file is opened
// beside the host program; one file is open at a time.
#include <cstdint>

#include "platform/export.h"

// Stores the answer for condition number `condition` (0 or the ini value).
VX_EXPORT void SetLogConditions(int32_t condition, int16_t* answer);
// Opens (truncates) the log file; non-zero on success. An open file is closed first.
VX_EXPORT int16_t OpenLogFile(const char* name);
VX_EXPORT void CloseLogFile();
// Writes one formatted record to the open file (nothing when none is open).
VX_EXPORT void RecToFile(const char* format, ...);

#pragma once
// The log and listing switches of codes 31 to 34 and 36 to 39, and code
// 38's read-back of the camera's scan memory into the "_RB" scan-page
// reports. Log_failed_init_step ("@@FailedInit.txt") is declared in
// diag/diag_heads.h.
#include <cstdint>

struct Controller_object;

// Results of the scan read-back in cell 185.
constexpr int32_t kDiagErrMemAlloc = 1;
constexpr int32_t kDiagErrAccessScanRam = 201;

int32_t Set_diag_log_flags(Controller_object* o, int32_t code, int32_t value);
int32_t Get_diag_log_flags(Controller_object* o, int32_t code, int32_t* value);

#pragma once
// The NVRAM load-time log and the DAC-time log of the camera heads are in
// diag/timing_logs.h; Warn_dac_offsets_page_write is in diag/diag_errors.h.
#include "diag/diag_errors.h"
#include "diag/timing_logs.h"

// NVRAM load logs of the camera heads (see diag_nvram_log.h).
#include "diag/diag_nvram_log.h"

#include <cstdio>

#include "core/controller_object.h"
#include "diag/diag_heads.h"
#include "diag/diag_kx133.h"
#include "heads/camera_private.h"
#include "heads/nvram_access.h"

// Appends one entry per call while the private load_nvram_time word is non-zero; otherwise it
// leaves before the file is opened. Null names are printed as empty text.
void Log_nvram_load_time(Controller_object* o, const char* table, const char* source, int32_t bytes) {
  if (o == nullptr || o->private_block == nullptr || private_block(o)->load_nvram_time == 0) return;
  FILE* f = Open_app_file(kNvramLoadTimeFile, "a");
  if (f == nullptr) return;
  // Read once, so that the total and the time per byte come from the same measurement.
  const double ms = Get_diag_elapsed_ms(o);
  std::fprintf(f, "--------------------------------------------------\n");
  std::fprintf(f, "    NVRAM: %s\n", table ? table : "");
  std::fprintf(f, "   Source: %s\n", source ? source : "");
  std::fprintf(f, "TableSize: %6d     (bytes)\n", bytes);
  std::fprintf(f, "AccssTime: %10.3f (msec)\n", ms);
  // A size of zero or less prints 0.000 instead of dividing; 50 ms for 2000 bytes prints 0.025.
  std::fprintf(f, "AvTm/Byte: %10.3f (msec)\n", bytes > 0 ? ms / bytes : 0.0);
  std::fprintf(f, "--------------------------------------------------\n");
  std::fclose(f);
}

void Log_dac_table_access_time(Controller_object*, const char*, int32_t) {}

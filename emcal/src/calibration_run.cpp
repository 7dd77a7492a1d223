// The EM-gain calibration run behind lq_emc_calibrate. Not built yet: the
// run answers C90_UNKNOWN_ERROR.
#include "calvette_internal.h"

namespace calvette {

int16_t Run_calibration(int16_t camera, int16_t plugin_handle, Emc_progress_callback progress,
                        void* user) {
  return Finish(C90_UNKNOWN_ERROR);
}

}  // namespace calvette

// The calls of the manager and the exports into the data-collection library.
// That library is not part of this build yet: each call answers 0 and
// changes nothing.
#include "core/manager.h"

int32_t Datacollect_set_port(void* datacollect, void* port) { return 0; }

int32_t Datacollect_set_long_param(void* datacollect, int32_t parameter, int32_t value) { return 0; }

int32_t Datacollect_get_long_param(void* datacollect, int32_t parameter, int32_t* value) { return 0; }

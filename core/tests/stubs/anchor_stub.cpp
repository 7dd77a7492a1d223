// A library that stands alone in its folder, with no chip database beside it.
#include <cstdint>

#include "platform/export.h"

VX_EXPORT int32_t Stub_anchor() { return 0; }

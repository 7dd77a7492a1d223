// The GPIB port (port type 5): the generic method set under its own name.
#include "port_internal.h"

namespace dorvik {
namespace {
const char* classname(P) { return "GPIB PORT"; }
}  // namespace

Physical_port* create_gpib_port() {
  Physical_port* p = create_port_record(sizeof(Physical_port), classname, destroy_record);
  if (!p) return nullptr;
  p->device_count = 1;
  return p;
}

}  // namespace dorvik

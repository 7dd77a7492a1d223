// The spectrograph link port (port type 22): the generic method set under its
// own name; the factory gives it the device number it was asked for.
#include "port_internal.h"

namespace dorvik {
namespace {
const char* classname(P) { return "HJD"; }
}  // namespace

Physical_port* create_spectrograph_port() {
  Physical_port* p = create_port_record(sizeof(Physical_port), classname, destroy_record);
  if (!p) return nullptr;
  p->device_count = 1;
  return p;
}

}  // namespace dorvik

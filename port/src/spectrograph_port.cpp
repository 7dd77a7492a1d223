// The spectrograph link port (port type 22): the generic method set under its
// own name; the factory gives it the device number it was asked for.
#include "port_internal.h"

namespace dorvik {
namespace {
const char* classname(P) { return "HJD"; }
}  // namespace

Physical_port* create_spectrograph_port() {
  Physical_port* p = allocate_port(sizeof(Physical_port));
  if (!p) return nullptr;
  Dorvik_HookGenericFcns(p);
  install<kGetClassname>(p, classname);
  install<kDestroy>(p, destroy_record);
  p->device_count = 1;
  return p;
}

}  // namespace dorvik

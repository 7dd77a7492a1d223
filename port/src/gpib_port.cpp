// The GPIB port (port type 5): the generic method set under its own name.
#include "port_internal.h"

namespace dorvik {
namespace {
const char* classname(P) { return "GPIB PORT"; }
}  // namespace

Physical_port* create_gpib_port() {
  Physical_port* p = allocate_port(sizeof(Physical_port));
  if (!p) return nullptr;
  Dorvik_HookGenericFcns(p);
  install<kGetClassname>(p, classname);
  install<kDestroy>(p, destroy_record);
  p->device_count = 1;
  return p;
}

}  // namespace dorvik

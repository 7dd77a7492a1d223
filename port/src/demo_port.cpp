// The demo port (port type 15): no hardware; every register read answers 0x55.
#include <cstring>

#include "port_internal.h"

namespace dorvik {
namespace {

constexpr uint32_t kDemoAnswer = 0x55;

const char* classname(P) { return "DEMO PORT"; }
u32 input(P, u32) { return kDemoAnswer; }
u32 input_multiple(P, u32, void* buffer, u32 count) {
  if (!buffer && count) return 0;
  if (count) memset(buffer, kDemoAnswer, count);
  return 1;
}

}  // namespace

Physical_port* create_demo_port() {
  Physical_port* p = create_port_record(sizeof(Physical_port), classname, destroy_record);
  if (!p) return nullptr;
  install<kInput>(p, input);
  install<kInputByte>(p, input);
  install<kInputMultiple>(p, input_multiple);
  p->device_count = 10;
  return p;
}

}  // namespace dorvik

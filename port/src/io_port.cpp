// The I/O port (port type 1): registers in the I/O space at the base I/O
// address (long parameter 30).
#include "platform/device.h"
#include "port_internal.h"

namespace dorvik {
namespace {

const char* classname(P) { return "IO PORT"; }
u32 input(P p, u32 reg) { return os::io_port_read(p->io_address + reg, 2); }
u32 output(P p, u32 reg, u32 value) {
  os::io_port_write(p->io_address + reg, value, 2);
  return 1;
}
u32 input_byte(P p, u32 reg) { return os::io_port_read(p->io_address + reg, 1); }
u32 output_byte(P p, u32 reg, u32 value) {
  os::io_port_write(p->io_address + reg, value, 1);
  return 1;
}

}  // namespace

Physical_port* create_io_port() {
  Physical_port* p = create_port_record(sizeof(Physical_port), classname, destroy_record);
  if (!p) return nullptr;
  install<kInput>(p, input);
  install<kOutput>(p, output);
  install<kInputByte>(p, input_byte);
  install<kOutputByte>(p, output_byte);
  p->device_count = 1;
  return p;
}

}  // namespace dorvik

// The ECP parallel port (port type 16): registers reached through the ECP
// port's virtual device driver, which exists on Windows 9x only.
#include "driver.h"

namespace dorvik {
namespace {

const char* classname(P) { return "ECP PORT"; }
u32 input(P p, u32 reg) { return driver_read_register(p, reg, kWidthWord); }
u32 output(P p, u32 reg, u32 value) { return driver_write_register(p, reg, value, kWidthWord); }
u32 input_byte(P p, u32 reg) { return driver_read_register(p, reg, kWidthByte); }
u32 output_byte(P p, u32 reg, u32 value) { return driver_write_register(p, reg, value, kWidthByte); }

}  // namespace

Physical_port* create_ecp_port() {
  Physical_port* p = create_card_port(sizeof(Card_port), classname);
  if (!p) return nullptr;
  install<kInput>(p, input);
  install<kOutput>(p, output);
  install<kInputByte>(p, input_byte);
  install<kOutputByte>(p, output_byte);
  // The special output writes its register as an ordinary output does (the
  // TJV-100 starts with register 21 this way).
  install<kSpecialOutput>(p, output);
  p->device_count = 1;
  // No kernel driver exists for this port: without the virtual driver it cannot be built.
  if (card(p)->os_kind != kOsWin9x || !open_card_device(p, kEcpVxd)) {
    free_port(p);
    return nullptr;
  }
  card(p)->selected_board = 1;
  return p;
}

}  // namespace dorvik

// The TAXI ISA card ports (port types 2, 3 and 8): registers at the card's I/O
// address, reached through the ISA card's driver.
#include "driver.h"

namespace dorvik {
namespace {

// Long parameter of the TAXI ports: the driver buffer as its driver reports it.
constexpr uint32_t kLpTaxiDriverBuffer = 31;

const char* taxi_name(P) { return "TAXI PORT"; }
const char* taxi_b_name(P) { return "TAXI Type B PORT"; }
const char* taxi_f_name(P) { return "TAXI Type F PORT"; }

int16_t width(P p, int16_t w) { return static_cast<int16_t>(p->register_width_family + w); }
u32 input(P p, u32 reg) { return driver_read_register(p, p->io_address + reg, width(p, kWidthWord)); }
u32 output(P p, u32 reg, u32 value) {
  return driver_write_register(p, p->io_address + reg, value, width(p, kWidthWord));
}
u32 input_byte(P p, u32 reg) { return driver_read_register(p, p->io_address + reg, width(p, kWidthByte)); }
u32 output_byte(P p, u32 reg, u32 value) {
  return driver_write_register(p, p->io_address + reg, value, width(p, kWidthByte));
}

u32 long_get(P p, u32 id, u32* out) {
  if (id != kLpTaxiDriverBuffer) return 0;
  if (out) *out = driver_buffer_physical_address(p);
  return 1;
}

}  // namespace

Physical_port* create_taxi_port(uint32_t type) {
  Physical_port* p = create_card_port(sizeof(Card_port),
                                      type == kPortTaxiB ? taxi_b_name : type == kPortTaxiF ? taxi_f_name : taxi_name);
  if (!p) return nullptr;
  install<kInput>(p, input);
  install<kOutput>(p, output);
  install<kInputByte>(p, input_byte);
  install<kOutputByte>(p, output_byte);
  install<kLongGetHook>(p, long_get);
  p->device_count = 1;
  if (!open_card_device(p, card(p)->os_kind == kOsWin9x ? kIsaVxd : kIsaDevice)) {
    free_port(p);
    return nullptr;
  }
  card(p)->selected_board = 1;
  return p;
}

}  // namespace dorvik

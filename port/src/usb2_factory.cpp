// The factory's cases for the USB port types: FTDI (20), FX2 (21), Nelto (24).
#include "usb2_link.h"

namespace dorvik {

Physical_port* create_ftdi_port();

Physical_port* create_usb_later_port(uint32_t type, uint32_t argument) {
  switch (type) {
    case kPortFtdi: return create_ftdi_port();
    case kPortUsbFx2: return create_fx2_port(argument);
    case kPortNelto: return create_nelto_port(argument);
    default: return nullptr;
  }
}

}  // namespace dorvik

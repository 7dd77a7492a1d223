// The replies of an FTDI device, as the port layer and the discovery take
// them: the FTDI port's reads (a device that reports more bytes waiting than
// it gives, gives them in pieces or not at all), and the device listing the
// discovery reads the FTDI chip from (counts that change between calls,
// descriptions of any bytes). The input is the device's script.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <deque>
#include <memory>
#include <vector>

#include "core/discovery.h"
#include "fuzz_check.h"
#include "fuzz_script.h"
#include "platform/ftdi_device.h"
#include "platform/os.h"
#include "port/dorvik.h"

namespace {

class Scripted_device : public ftdi::Device {
 public:
  void write(const uint8_t*, uint32_t) override {}
  uint32_t available() override { return Device_script().up_to(0x20000); }
  uint32_t read(uint8_t* out, uint32_t n) override {
    return static_cast<uint32_t>(Device_script().copy_to(out, Device_script().up_to(n)));
  }
};

// FT_ListDevices as the discovery calls it: the device count, or one
// description of up to 64 bytes per device into the slots it is given.
uint32_t Scripted_list(void* arg1, void* arg2, uint32_t flags) {
  if (Device_script().byte() == 0xFF) return 4;  // the library's failure
  if (flags & 0x80000000u) {
    *static_cast<uint32_t*>(arg1) = Device_script().up_to(6);
    return 0;
  }
  const uint32_t listed = Device_script().up_to(6);
  *static_cast<uint32_t*>(arg2) = listed;
  char** slots = static_cast<char**>(arg1);
  for (uint32_t i = 0; i < listed && slots[i] != nullptr; ++i) {
    Device_script().copy_to(slots[i], Device_script().up_to(64));
  }
  return 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 8192) return 0;
  Fuzz_device_run run(data, size, 1000);
  Fuzz_script& script = Fuzz_device_run::script();

  auto device = std::make_shared<Scripted_device>();
  ftdi::attach(device);
  Physical_port* port = Dorvik_Create_physical_port_ex(kPortFtdi, 1);
  if (port != nullptr) {
    Dorvik_SetLongParam(port, 30, 1);
    for (int op = 0; op < 16 && !script.done(); ++op) {
      const uint32_t asked = script.up_to(0x10000);
      std::vector<uint8_t> buffer(asked);  // exactly what is asked for
      switch (script.byte() % 4) {
        case 0: FUZZ_CHECK(Dorvik_Input(port, 0) <= 0xFF); break;
        case 1: FUZZ_CHECK(Dorvik_Input_Multiple(port, 0, buffer.data(), asked) <= asked); break;
        case 2: FUZZ_CHECK(Dorvik_PassThroughSerial(port, buffer.data(), asked, 1) <= asked); break;
        case 3: {
          uint32_t waiting = 0;
          Dorvik_GetLongParam(port, 12, &waiting);
          break;
        }
      }
    }
    FUZZ_CHECK(Dorvik_Destroy(port) == 1);
  }
  ftdi::detach(device.get());
  FUZZ_CHECK(ftdi::open_handles() == 0);

  Set_ftdi_list_function(Scripted_list);
  for (int32_t ordinal = 1; ordinal <= 3; ++ordinal) {
    int32_t type = -1, chip = -1;
    const int32_t found = Get_ftdi_chip(ordinal, &type, &chip);
    FUZZ_CHECK(found == 0 ? type == 0 && chip == 0 : type == 23 && chip != 0);
  }
  Set_ftdi_list_function(nullptr);
  return 0;
}

// The replies of a USB 2 camera, as the FX2 camera link and the discovery
// take them: device and endpoint descriptors, register answers on the reply
// pipe (short, long or failed), vendor-request answers, writes that
// take fewer bytes or fail. The input is the camera's script.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "core/discovery.h"
#include "fuzz_check.h"
#include "fuzz_script.h"
#include "platform/os.h"
#include "platform/usbdrv_device.h"
#include "port/dorvik.h"

namespace {

constexpr const char* kCameraGuid = "{B0FB3FB4-AD95-4A5C-974D-D59EB3D83171}";
constexpr uint16_t kProductFx2 = 0xA010;

class Scripted_camera : public usbdrv::Device {
 public:
  void device_descriptor(uint8_t out[kUsbDeviceDescriptorBytes]) override {
    std::memset(out, 0, kUsbDeviceDescriptorBytes);
    // Most of the time the camera the link is for.
    if (Device_script().copy_to(out, kUsbDeviceDescriptorBytes) == 0 || out[0] != 0xFF) {
      out[10] = kProductFx2 & 0xFF;
      out[11] = kProductFx2 >> 8;
    }
  }
  bool endpoint_descriptor(uint32_t, uint8_t out[kUsbEndpointDescriptorBytes]) override {
    std::memset(out, 0, kUsbEndpointDescriptorBytes);
    return Device_script().copy_to(out, kUsbEndpointDescriptorBytes) == 0 || out[0] != 0xFF;
  }
  uint32_t pipe_count() const override { return pipes_; }
  int32_t write(uint32_t pipe, const uint8_t* data, uint32_t length) override {
    // A register read asks for an answer on pipe 1. It always gets one: a
    // read never answered costs the link's whole time-out, which the port
    // tests cover.
    for (uint32_t i = 0; i + 3 <= length; i += 3)
      if (data[i] == 3) {
        const std::vector<uint8_t> reply = Device_script().bytes(Device_script().up_to(4));
        usbdrv::complete_read(this, 1, reply.data(), static_cast<uint32_t>(reply.size()),
                              (Device_script().byte() & 7) == 0 ? 31 : 0);
      }
    switch (Device_script().byte() % 4) {
      case 0: return -1;
      case 1: return static_cast<int32_t>(Device_script().up_to(length));
      default: return static_cast<int32_t>(length);
    }
  }
  bool vendor_in(uint32_t, uint32_t, uint32_t, uint8_t* buffer, uint32_t length) override {
    Device_script().copy_to(buffer, Device_script().up_to(length));
    return (Device_script().byte() & 7) != 0;
  }
  bool vendor_out(uint32_t, uint32_t, uint32_t, const uint8_t*, uint32_t) override {
    return (Device_script().byte() & 7) != 0;
  }
  uint32_t pipes_ = 3;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return 0;
  Fuzz_device_run run(data, size, 1000);
  Fuzz_script& script = Fuzz_device_run::script();
  auto camera = std::make_shared<Scripted_camera>();
  camera->pipes_ = script.up_to(6);
  usbdrv::attach(kCameraGuid, camera);

  const int32_t found = Count_usb_product(kProductFx2);
  FUZZ_CHECK(found == 0 || found == 1);
  Physical_port* port = Dorvik_Create_physical_port_ex(kPortUsbFx2, 1);
  if (port != nullptr) {
    // No frame geometry: the link's data thread is not started.
    Dorvik_Initialize(port);
    for (int op = 0; op < 16 && !script.done(); ++op) {
      const uint32_t reg = script.word();
      switch (script.byte() % 6) {
        case 0: FUZZ_CHECK(Dorvik_Input(port, reg) <= 0xFFFF); break;
        case 1: Dorvik_Output(port, reg, script.word()); break;
        case 2: {
          uint32_t v = 0xDEAD;
          FUZZ_CHECK(Dorvik_GetLongParam(port, 81, &v) == 1 && v <= 0xFFFF);
          break;
        }
        case 3: {
          const std::vector<uint8_t> out = script.bytes(script.up_to(64));
          Dorvik_Output_Multiple(port, reg, out.data(), static_cast<uint32_t>(out.size()));
          break;
        }
        case 4: Dorvik_Flush_Buffer(port, 3); break;
        case 5: {
          uint32_t v = 0;
          Dorvik_GetLongParam(port, 16, &v);
          break;
        }
      }
    }
    FUZZ_CHECK(Dorvik_Destroy(port) == 1);
  }
  usbdrv::detach(camera.get());
  FUZZ_CHECK(usbdrv::open_devices() == 0 && usbdrv::open_pipes() == 0);
  return 0;
}

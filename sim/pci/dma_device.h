#pragma once
// The simulated PCI card's driver device as far as the data path needs it:
// the DMA engine's control codes, and the driver's register requests for the
// DMA window. Every other request (and every register outside the window)
// goes on to the card's own driver when one is given, so the card can put
// this in front of itself under its device names. Without a card it stands
// for a bare card: it reports its resources (register window, interrupt line)
// and keeps the card's other registers in a plain register file.
#include <map>
#include <memory>
#include <mutex>

#include "dma.h"
#include "platform/device.h"

namespace sim::pci {

class DmaCardDriver : public os::DeviceDriver {
 public:
  explicit DmaCardDriver(std::shared_ptr<DmaEngine> engine, std::shared_ptr<os::DeviceDriver> card = nullptr);
  bool open(os::DeviceHandle handle, const std::string& name, const os::DeviceOpen& how) override;
  void close(os::DeviceHandle handle, const std::string& name) override;
  bool ioctl(os::DeviceHandle handle, const std::string& name, uint32_t code, const void* in,
             uint32_t in_size, void* out, uint32_t out_size, uint32_t* returned) override;
  DmaEngine& engine() { return *engine_; }

 private:
  std::shared_ptr<DmaEngine> engine_;
  std::shared_ptr<os::DeviceDriver> card_;
  std::mutex lock_;
  std::map<uint32_t, uint32_t> registers_;  // the bare card's other registers
  bool bare_request(uint32_t code, const void* in, uint32_t in_size, void* out, uint32_t out_size,
                    uint32_t* returned);
};

// Resources the bare card reports.
constexpr uint32_t kBareWindow = 0xE0000000u, kBareInterruptLine = 11, kBareCardId = 0x5A500001u;

}  // namespace sim::pci

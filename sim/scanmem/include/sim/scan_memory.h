#pragma once
// A simulated older controller's scan memory behind the PCI card's link:
// 32768 bytes, addressed through register 34 (address in 256-byte units,
// taken on the strobe of register 36) and filled or read byte by byte through
// register 32 from that address on. A byte beyond the end is refused and
// counted: the memory never wraps to its start.
#include <cstdint>
#include <vector>

#include "sim/pci_card.h"

namespace sim {

class ScanMemory : public ControllerLink {
 public:
  static constexpr uint32_t kBytes = 32768;
  static constexpr uint32_t kRegData = 32;
  static constexpr uint32_t kRegAddress = 34;
  static constexpr uint32_t kRegStrobe = 36;

  ScanMemory() : memory_(kBytes, 0) {}
  void write_register(uint32_t reg, uint32_t value, uint32_t width) override;
  uint32_t read_register(uint32_t reg, uint32_t width) override;

  const std::vector<uint8_t>& memory() const { return memory_; }
  uint32_t address() const { return address_; }
  // Bytes refused because they fell beyond the end.
  uint32_t overflows() const { return overflows_; }
  uint32_t bytes_written() const { return bytes_written_; }

 private:
  std::vector<uint8_t> memory_;
  uint32_t pending_ = 0;   // register 34 until the strobe
  uint32_t address_ = 0;   // byte address of the next access
  uint32_t overflows_ = 0;
  uint32_t bytes_written_ = 0;
};

}  // namespace sim

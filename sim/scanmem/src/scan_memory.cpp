/*
 * Turns register accesses into a byte stream over the memory: a strobe sets the address, and data
 * reads and writes then advance that same address.
 */
#include "sim/scan_memory.h"

namespace sim {

void ScanMemory::write_register(uint32_t reg, uint32_t value, uint32_t) {
  switch (reg) {
    case kRegAddress: pending_ = value & 0xFFFF; break;
    case kRegStrobe:
      if (value & 1) address_ = pending_ * 256;
      break;
    case kRegData:
      if (address_ < kBytes) {
        memory_[address_++] = static_cast<uint8_t>(value);
        ++bytes_written_;
      } else {
        // The address stays put, so every further write is refused too.
        ++overflows_;
      }
      break;
    default: break;
  }
}

uint32_t ScanMemory::read_register(uint32_t reg, uint32_t) {
  if (reg == kRegData) return address_ < kBytes ? memory_[address_++] : 0xFF;
  if (reg == kRegAddress) return pending_;
  return 0;
}

}  // namespace sim

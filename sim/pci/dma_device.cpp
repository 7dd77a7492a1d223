// Requests of the data path go to the DMA engine; register requests that hit
// the DMA window too; the rest to the card's own driver.
#include "dma_device.h"

#include <cstring>

namespace sim::pci {
namespace {

// Register requests of the two driver families (32-bit accesses).
constexpr uint32_t kKdWriteDword = 0xC350A488, kKdReadDword = 0xC3506448;
constexpr uint32_t kKdWriteDwordB = 0xC350A560, kKdReadDwordB = 0xC3506554;
constexpr uint32_t kVxdWrite = 0xA001, kVxdRead = 0xA003;

uint32_t word(const void* block, uint32_t size, uint32_t index) {
  uint32_t v = 0;
  if (block != nullptr && size >= (index + 1) * 4) std::memcpy(&v, static_cast<const uint8_t*>(block) + 4 * index, 4);
  return v;
}

}  // namespace

DmaCardDriver::DmaCardDriver(std::shared_ptr<DmaEngine> engine, std::shared_ptr<os::DeviceDriver> card)
    : engine_(std::move(engine)), card_(std::move(card)) {}

bool DmaCardDriver::open(os::DeviceHandle handle, const std::string& name, const os::DeviceOpen& how) {
  return card_ ? card_->open(handle, name, how) : true;
}

void DmaCardDriver::close(os::DeviceHandle handle, const std::string& name) {
  if (card_) card_->close(handle, name);
}

bool DmaCardDriver::ioctl(os::DeviceHandle handle, const std::string& name, uint32_t code, const void* in,
                          uint32_t in_size, void* out, uint32_t out_size, uint32_t* returned) {
  bool handled = false;
  bool ok = engine_->handle_request(code, in, in_size, out, out_size, returned, &handled);
  if (handled) return ok;
  const uint32_t reg = word(in, in_size, 0);
  switch (code) {
    case kKdWriteDword:
    case kKdWriteDwordB:
      if (in_size >= 8 && engine_->write_register(reg, word(in, in_size, 1))) {
        if (returned) *returned = 0;
        return true;
      }
      break;
    case kKdReadDword:
    case kKdReadDwordB: {
      uint32_t v;
      if (in_size >= 4 && out_size >= 4 && engine_->read_register(reg, &v)) {
        std::memcpy(out, &v, 4);
        if (returned) *returned = 4;
        return true;
      }
      break;
    }
    case kVxdWrite:
      if (in_size >= 12 && engine_->write_register(reg, word(in, in_size, 1))) {
        if (out && out_size >= 12) std::memcpy(out, in, 12);
        if (returned) *returned = out_size >= 12 ? 12 : 0;
        return true;
      }
      break;
    case kVxdRead: {
      uint32_t v;
      if (in_size >= 12 && out_size >= 12 && engine_->read_register(reg, &v)) {
        std::memcpy(out, in, 12);
        std::memcpy(static_cast<uint8_t*>(out) + 4, &v, 4);
        if (returned) *returned = 12;
        return true;
      }
      break;
    }
    default:
      break;
  }
  if (card_) return card_->ioctl(handle, name, code, in, in_size, out, out_size, returned);
  return bare_request(code, in, in_size, out, out_size, returned);
}

bool DmaCardDriver::bare_request(uint32_t code, const void* in, uint32_t in_size, void* out, uint32_t out_size,
                                 uint32_t* returned) {
  uint32_t got = 0;
  bool ok = false;
  const uint32_t reg = word(in, in_size, 0);
  std::lock_guard<std::mutex> g(lock_);
  auto value_of = [&](uint32_t r) { return r == 0x200 ? kBareCardId : registers_[r]; };
  switch (code) {
    case 0xC3506400: {  // card resources: window, -, interrupt line, -, -, register family
      uint32_t answer[6] = {kBareWindow, 0, kBareInterruptLine, 0, 0, 0};
      got = out_size < sizeof answer ? out_size : sizeof answer;
      if (got >= 20) {
        std::memcpy(out, answer, got);
        ok = true;
      }
      break;
    }
    case 0x9006: {  // virtual driver: resources of the card with index in word 4
      if (out_size < 20 || word(in, in_size, 4) != 0) break;
      uint32_t answer[5] = {kBareWindow, 0, 0, kBareInterruptLine, 0};
      std::memcpy(out, answer, 20);
      got = 20;
      ok = true;
      break;
    }
    case 0xB009:  // virtual driver: the bases, mapped (the same here)
      if (out_size < 16 || in_size < 16) break;
      std::memcpy(out, in, 16);
      got = 16;
      ok = true;
      break;
    case 0xC350A480: case 0xC350A484: case kKdWriteDword:
    case 0xC3508158: case 0xC350A55C: case kKdWriteDwordB:
      if (in_size < 5) break;
      {
        uint32_t v = 0;
        std::memcpy(&v, static_cast<const uint8_t*>(in) + 4, in_size - 4 < 4 ? in_size - 4 : 4);
        registers_[reg] = v;
      }
      ok = true;
      break;
    case 0xC3506440: case 0xC3506444: case kKdReadDword:
    case 0xC350654C: case 0xC3506550: case kKdReadDwordB: {
      uint32_t v = value_of(reg);
      got = out_size < 4 ? out_size : 4;
      std::memcpy(out, &v, got);
      ok = got > 0;
      break;
    }
    case kVxdWrite:
      if (in_size < 12) break;
      registers_[reg] = word(in, in_size, 1);
      if (out_size >= 12) std::memcpy(out, in, 12), got = 12;
      ok = true;
      break;
    case kVxdRead: {
      if (in_size < 12 || out_size < 12) break;
      uint32_t v = value_of(reg);
      std::memcpy(out, in, 12);
      std::memcpy(static_cast<uint8_t*>(out) + 4, &v, 4);
      got = 12;
      ok = true;
      break;
    }
    default:
      break;
  }
  if (returned) *returned = ok ? got : 0;
  return ok;
}

}  // namespace sim::pci

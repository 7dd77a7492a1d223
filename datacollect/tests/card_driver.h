#pragma once
// The card driver of the TAXI ISA card and of the ECP port as a test plays
// it: it reports its frame buffer (`buffer`, `pages` pages long, at its
// process address and at `physical`) and, when report_ring is set, the ring
// layout in ring;
// it counts the frames written since the transfer was enabled (the test
// writes them into the buffer and counts them in `written`) and the slots
// handed back. Every control code it receives is kept in `codes`.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/device.h"

namespace kelda_test {

struct CardDriver : os::DeviceDriver {
  std::vector<uint8_t> buffer;
  uint32_t physical = 0x02000000;
  uint32_t pages = 0;
  bool report_ring = false;
  uint32_t ring[5] = {};
  uint32_t written = 0;
  bool enabled = false;
  int handed_back = 0;
  std::vector<uint32_t> codes;

  bool ioctl(os::DeviceHandle, const std::string&, uint32_t code, const void* in, uint32_t in_size, void* out,
             uint32_t out_size, uint32_t* returned) override {
    codes.push_back(code);
    auto answer = [&](const uint32_t* words, uint32_t bytes) {
      if (out_size < bytes || !out) return false;
      std::memcpy(out, words, bytes);
      *returned = bytes;
      return true;
    };
    uint32_t a[79] = {};
    uint32_t process = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(buffer.data()));
    switch (code) {
      case 0x9005:
        if (in_size != 316) return false;
        a[1] = pages, a[4] = process, a[5] = physical;
        return answer(a, 316);
      case 0xC350644C:
        if (in_size != 316) return false;
        a[0] = physical, a[1] = process, a[3] = pages;
        return answer(a, 316);
      case 0x900A:
      case 0xC3506558:
        return report_ring && answer(ring, 20);
      case 0x900B:
      case 0xC350655C:
        return enabled && answer(&written, 4);
      case 0x900C:
      case 0xC350A570:
        enabled = true;
        written = 0;
        return true;
      case 0x900D:
      case 0xC350A574:
        enabled = false;
        return true;
      case 0x900E:
      case 0xC350A578:
        ++handed_back;
        return true;
      default:
        return false;
    }
  }
};

}  // namespace kelda_test

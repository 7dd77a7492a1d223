#pragma once
// The device side of ftd2xx: a byte stream that simulated hardware serves.
// The system's libraries never include this header.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/export.h"

namespace ftdi {

class VX_API Device {
 public:
  virtual ~Device();
  virtual void write(const uint8_t* data, uint32_t n) = 0;  // bytes the host sends
  virtual uint32_t available() = 0;                         // bytes waiting for the host
  virtual uint32_t read(uint8_t* out, uint32_t n) = 0;      // takes at most n of them
  virtual void purge(uint32_t mask) {}                      // 1 receive, 2 transmit
  virtual void reset() {}
  virtual void set_timeouts(uint32_t read_ms, uint32_t write_ms) {}
  // The description text the device lists (at most 63 characters are listed).
  virtual std::string description() const { return std::string(); }
};

// Devices in attach order are device numbers 0, 1, ...
VX_API void attach(std::shared_ptr<Device> device);
VX_API void detach(const Device* device);
VX_API int open_handles();

}  // namespace ftdi

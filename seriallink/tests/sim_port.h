#pragma once
// A port record for the tests: its register input and output slots reach
// simulated devices, so every access runs through Dorvik32's exports as it
// does on a real port. Every access is logged.
#include <cstring>
#include <functional>
#include <vector>

#include "port/dorvik.h"

namespace murrel_test {

class SimPort {
 public:
  struct Access {
    bool write;
    uint32_t reg;
    uint32_t value;
  };
  using Reader = std::function<bool(uint32_t reg, uint32_t* value)>;
  using Writer = std::function<bool(uint32_t reg, uint32_t value)>;

  SimPort() {
    std::memset(&record_, 0, sizeof record_);
    record_.self = this;
    record_.port.slot[5] = reinterpret_cast<Port_routine>(&input);
    record_.port.slot[6] = reinterpret_cast<Port_routine>(&output);
  }
  SimPort(const SimPort&) = delete;
  SimPort& operator=(const SimPort&) = delete;

  Physical_port* port() { return &record_.port; }

  // A device takes the registers it owns.
  template <typename Device>
  void attach(Device& device) {
    readers_.push_back([&device](uint32_t reg, uint32_t* value) {
      if (!device.owns(reg)) return false;
      *value = device.read(reg);
      return true;
    });
    writers_.push_back([&device](uint32_t reg, uint32_t value) {
      if (!device.owns(reg)) return false;
      device.write(reg, value);
      return true;
    });
  }

  const std::vector<Access>& log() const { return log_; }
  void clear_log() { log_.clear(); }

 private:
  struct Record {
    Physical_port port;
    SimPort* self;
  };

  static uint32_t input(Physical_port* p, uint32_t reg) {
    SimPort* self = reinterpret_cast<Record*>(p)->self;
    uint32_t value = 0;
    for (auto& r : self->readers_) {
      if (r(reg, &value)) break;
    }
    self->log_.push_back({false, reg, value});
    return value;
  }
  static uint32_t output(Physical_port* p, uint32_t reg, uint32_t value) {
    SimPort* self = reinterpret_cast<Record*>(p)->self;
    self->log_.push_back({true, reg, value});
    for (auto& w : self->writers_) {
      if (w(reg, value)) break;
    }
    return 1;
  }

  Record record_;
  std::vector<Reader> readers_;
  std::vector<Writer> writers_;
  std::vector<Access> log_;
};

}  // namespace murrel_test

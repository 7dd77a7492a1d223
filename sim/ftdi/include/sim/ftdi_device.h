#pragma once
// A simulated byte-stream device behind ftd2xx (the FTDI USB serial
// converter and whatever head answers behind it). The test, or a responder
// that later controller work scripts, puts the bytes the host reads.
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/ftdi_device.h"

namespace sim {

class FtdiDevice : public ftdi::Device {
 public:
  // Attached as the next device number.
  static std::shared_ptr<FtdiDevice> create();
  void unplug();

  // Bytes the host will read.
  void push(const std::vector<uint8_t>& bytes);
  // Called with each write; what it returns is queued for the host.
  void set_responder(std::function<std::vector<uint8_t>(const std::vector<uint8_t>&)> fn);
  std::vector<uint8_t> written() const;
  uint32_t purges(uint32_t mask) const;  // purges with exactly that mask
  uint32_t resets() const;
  uint32_t read_timeout() const;
  uint32_t write_timeout() const;

  void write(const uint8_t* data, uint32_t n) override;
  uint32_t available() override;
  uint32_t read(uint8_t* out, uint32_t n) override;
  void purge(uint32_t mask) override;
  void reset() override;
  void set_timeouts(uint32_t read_ms, uint32_t write_ms) override;
  void set_description(const std::string& text);
  std::string description() const override;

 private:
  FtdiDevice() = default;
  mutable std::mutex lock_;
  std::deque<uint8_t> rx_;
  std::vector<uint8_t> written_;
  std::function<std::vector<uint8_t>(const std::vector<uint8_t>&)> responder_;
  uint32_t purges_[4] = {};
  uint32_t resets_ = 0;
  uint32_t read_timeout_ = 0, write_timeout_ = 0;
  std::string description_;
};

}  // namespace sim

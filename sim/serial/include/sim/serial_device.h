#pragma once
// A simulated serial device on a COM port of platform/comm.h: it records the
// bytes and line settings the host sends, answers scripted replies, and lets
// a test inject received bytes, line errors and the CTS and DSR lines.
#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/comm.h"

namespace sim {

class SerialDevice : public os::CommDevice, public std::enable_shared_from_this<SerialDevice> {
 public:
  // Attaches a new device under the port name ("COM3").
  static std::shared_ptr<SerialDevice> attach(const std::string& name);
  explicit SerialDevice(std::string name) : name_(std::move(name)) {}
  void detach();

  // Every byte the host sent, in order.
  std::vector<uint8_t> received() const;
  void clear_received();
  // The line settings the host applied, in order.
  std::vector<os::Dcb> settings() const;
  // The next setting is refused.
  void refuse_next_setting() { refuse_ = true; }
  bool dtr() const { return dtr_; }
  // After each `request_size` bytes the host sends, the device answers the
  // next scripted reply (an echo device answers each byte with itself).
  void script_replies(uint32_t request_size, std::vector<std::vector<uint8_t>> replies);
  void echo(bool on) { echo_ = on; }

  // Bytes the device sends to the host; returns those the port queued.
  uint32_t send(const std::vector<uint8_t>& bytes);
  void line_error(uint32_t mask);
  // CTS / DSR; raising one lets queued output go.
  void set_clear_to_send(bool on);
  void set_data_set_ready(bool on);

  void receive(const uint8_t* data, uint32_t n) override;
  bool configure(const os::Dcb& dcb) override;
  void set_dtr(bool on) override { dtr_ = on; }
  bool clear_to_send() override { return cts_; }
  bool data_set_ready() override { return dsr_; }

 private:
  std::string name_;
  mutable std::mutex lock_;
  std::vector<uint8_t> received_;
  std::vector<os::Dcb> settings_;
  std::deque<std::vector<uint8_t>> replies_;
  uint32_t request_size_ = 0, pending_ = 0;
  std::atomic<bool> refuse_{false}, dtr_{true}, cts_{true}, dsr_{true}, echo_{false};
};

}  // namespace sim

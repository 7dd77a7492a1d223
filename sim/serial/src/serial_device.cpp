// The simulated serial device.
#include "sim/serial_device.h"

namespace sim {

std::shared_ptr<SerialDevice> SerialDevice::attach(const std::string& name) {
  auto d = std::make_shared<SerialDevice>(name);
  os::attach_comm_device(name.c_str(), d);
  return d;
}

void SerialDevice::detach() { os::detach_comm_device(name_.c_str()); }

std::vector<uint8_t> SerialDevice::received() const {
  std::lock_guard<std::mutex> g(lock_);
  return received_;
}

void SerialDevice::clear_received() {
  std::lock_guard<std::mutex> g(lock_);
  received_.clear();
}

std::vector<os::Dcb> SerialDevice::settings() const {
  std::lock_guard<std::mutex> g(lock_);
  return settings_;
}

void SerialDevice::script_replies(uint32_t request_size, std::vector<std::vector<uint8_t>> replies) {
  std::lock_guard<std::mutex> g(lock_);
  request_size_ = request_size;
  pending_ = 0;
  replies_.assign(replies.begin(), replies.end());
}

uint32_t SerialDevice::send(const std::vector<uint8_t>& bytes) {
  return os::comm_deliver(name_.c_str(), bytes.data(), static_cast<uint32_t>(bytes.size()));
}

void SerialDevice::line_error(uint32_t mask) { os::comm_line_error(name_.c_str(), mask); }

void SerialDevice::set_clear_to_send(bool on) {
  cts_ = on;
  if (on) os::comm_line_ready(name_.c_str());
}

void SerialDevice::set_data_set_ready(bool on) {
  dsr_ = on;
  if (on) os::comm_line_ready(name_.c_str());
}

void SerialDevice::receive(const uint8_t* data, uint32_t n) {
  std::vector<std::vector<uint8_t>> answers;
  {
    std::lock_guard<std::mutex> g(lock_);
    received_.insert(received_.end(), data, data + n);
    if (echo_) answers.emplace_back(data, data + n);
    if (request_size_ != 0) {
      pending_ += n;
      while (pending_ >= request_size_ && !replies_.empty()) {
        pending_ -= request_size_;
        answers.push_back(replies_.front());
        replies_.pop_front();
      }
    }
  }
  // Answered outside the device's lock: the port's queue has its own.
  for (const auto& a : answers) send(a);
}

bool SerialDevice::configure(const os::Dcb& dcb) {
  if (refuse_.exchange(false)) return false;
  std::lock_guard<std::mutex> g(lock_);
  settings_.push_back(dcb);
  return true;
}

}  // namespace sim

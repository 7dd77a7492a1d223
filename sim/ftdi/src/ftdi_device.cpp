// The simulated byte-stream device behind ftd2xx.
#include "sim/ftdi_device.h"

namespace sim {

std::shared_ptr<FtdiDevice> FtdiDevice::create() {
  // The constructor is private, which rules out std::make_shared here.
  std::shared_ptr<FtdiDevice> d(new FtdiDevice);
  ftdi::attach(d);
  return d;
}

void FtdiDevice::unplug() { ftdi::detach(this); }

void FtdiDevice::push(const std::vector<uint8_t>& bytes) {
  std::lock_guard<std::mutex> g(lock_);
  rx_.insert(rx_.end(), bytes.begin(), bytes.end());
}

void FtdiDevice::set_responder(std::function<std::vector<uint8_t>(const std::vector<uint8_t>&)> fn) {
  std::lock_guard<std::mutex> g(lock_);
  responder_ = std::move(fn);
}

std::vector<uint8_t> FtdiDevice::written() const {
  std::lock_guard<std::mutex> g(lock_);
  return written_;
}

uint32_t FtdiDevice::purges(uint32_t mask) const {
  std::lock_guard<std::mutex> g(lock_);
  // Masks are counted as whole values: a purge with 3 shows under 3, not under 1 or 2. Masks of 4
  // and up are not counted and answer 0.
  return mask < 4 ? purges_[mask] : 0;
}

uint32_t FtdiDevice::resets() const {
  std::lock_guard<std::mutex> g(lock_);
  return resets_;
}

uint32_t FtdiDevice::read_timeout() const {
  std::lock_guard<std::mutex> g(lock_);
  return read_timeout_;
}

uint32_t FtdiDevice::write_timeout() const {
  std::lock_guard<std::mutex> g(lock_);
  return write_timeout_;
}

void FtdiDevice::write(const uint8_t* data, uint32_t n) {
  std::function<std::vector<uint8_t>(const std::vector<uint8_t>&)> fn;
  std::vector<uint8_t> bytes(data, data + n);
  {
    std::lock_guard<std::mutex> g(lock_);
    written_.insert(written_.end(), bytes.begin(), bytes.end());
    // The responder is copied under the lock but called after it is released. push() takes the
    // same non-recursive mutex, so calling either with the lock held would deadlock, also when the
    // responder itself uses this device.
    fn = responder_;
  }
  if (!fn) return;
  std::vector<uint8_t> reply = fn(bytes);
  push(reply);
}

uint32_t FtdiDevice::available() {
  std::lock_guard<std::mutex> g(lock_);
  return static_cast<uint32_t>(rx_.size());
}

// Does not wait for more bytes: with 3 queued and n = 10 it returns 3, and 0 when the queue is
// empty. The time-outs are only recorded.
uint32_t FtdiDevice::read(uint8_t* out, uint32_t n) {
  std::lock_guard<std::mutex> g(lock_);
  uint32_t k = 0;
  for (; k < n && !rx_.empty(); ++k) {
    out[k] = rx_.front();
    rx_.pop_front();
  }
  return k;
}

void FtdiDevice::purge(uint32_t mask) {
  std::lock_guard<std::mutex> g(lock_);
  if (mask < 4) ++purges_[mask];
  // Bit 0 drops the bytes waiting for the host; the record of written bytes stays whatever the
  // mask.
  if (mask & 1) rx_.clear();
}

// Only counts the call; queued bytes, time-outs and the responder are kept.
void FtdiDevice::reset() {
  std::lock_guard<std::mutex> g(lock_);
  ++resets_;
}

void FtdiDevice::set_timeouts(uint32_t read_ms, uint32_t write_ms) {
  std::lock_guard<std::mutex> g(lock_);
  read_timeout_ = read_ms;
  write_timeout_ = write_ms;
}

void FtdiDevice::set_description(const std::string& text) {
  std::lock_guard<std::mutex> g(lock_);
  description_ = text;
}

std::string FtdiDevice::description() const {
  std::lock_guard<std::mutex> g(lock_);
  return description_;
}

}  // namespace sim

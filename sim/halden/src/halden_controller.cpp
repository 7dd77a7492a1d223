// The simulated Halden THESSEL-100.
#include "sim/halden_controller.h"

#include "platform/os.h"

namespace sim {

HaldenController::HaldenController(const Config& config) : config_(config), device_(FtdiDevice::create()) {
  for (int32_t& c : commands_) c = -1;
  device_->set_description(config_.description);
  device_->set_responder([this](const std::vector<uint8_t>& bytes) { return on_write(bytes); });
  observer_ = os::add_clock_observer([this](uint32_t now) { on_clock(now); });
}

HaldenController::~HaldenController() {
  os::remove_clock_observer(observer_);
  device_->set_responder(nullptr);
  device_->unplug();
}

int32_t HaldenController::value(int32_t command) const {
  return command >= 1 && command <= 32 ? commands_[command] : -1;
}
uint8_t HaldenController::bank_a(int32_t address) const {
  auto it = bank_a_.find(address);
  return it == bank_a_.end() ? 0 : it->second;
}
uint8_t HaldenController::bank_b(int32_t address) const {
  auto it = bank_b_.find(address);
  return it == bank_b_.end() ? 0 : it->second;
}
int32_t HaldenController::group_x() const { return commands_[12] > 0 ? commands_[12] : 1; }
int32_t HaldenController::group_y() const { return commands_[29] > 0 ? commands_[29] : 1; }
int32_t HaldenController::frame_width() const {
  int32_t w = 0;
  for (const Span& s : regions_) w += (s.end - s.start + 1) / group_x();
  return w;
}
int32_t HaldenController::frame_height() const { return config_.rows / group_y(); }
uint32_t HaldenController::frame_period_ms() const {
  const int64_t n = commands_[5] > 0 ? commands_[5] : 0;
  const int64_t m = commands_[30] > 0 ? commands_[30] : 1;
  const int64_t p = n * m;
  return p > 0 ? static_cast<uint32_t>(p) : 1u;
}
uint16_t HaldenController::pixel(int32_t frame, int32_t row, int32_t column) {
  return static_cast<uint16_t>(((frame & 3) << 14) | ((row & 7) << 11) | (column & 0x7FF));
}

void HaldenController::answer(uint16_t value, uint32_t now) {
  ++exchanges_;
  if (mute_ || exchanges_ == fail_at_) return;
  const uint8_t hi = static_cast<uint8_t>(value >> 8), lo = static_cast<uint8_t>(value & 0xFF);
  const uint32_t due = now + config_.reply_delay_ms;
  if (split_) {
    deliveries_.push_back({due, {hi}});
    deliveries_.push_back({due + 10, {lo}});
  } else {
    deliveries_.push_back({due, {hi, lo}});
  }
  if (config_.reply_delay_ms == 0) on_clock(now);
}

std::vector<uint8_t> HaldenController::on_write(const std::vector<uint8_t>& bytes) {
  const uint32_t now = os::tick_count();
  pending_in_.insert(pending_in_.end(), bytes.begin(), bytes.end());
  size_t i = 0;
  while (i < pending_in_.size()) {
    const uint8_t b = pending_in_[i];
    if (b == 0xFE || b == 0xFD) {  // escape frames: two bytes, only logged
      if (pending_in_.size() - i < 2) break;
      log_.push_back({b, pending_in_[i + 1], now});
      i += 2;
    } else if (b & 0x80) {  // read request
      if (pending_in_.size() - i < 2) break;
      const int32_t n = b & 0x7F;
      log_.push_back({b, 0, now});
      i += 2;
      int32_t v = 0;
      if (n == 2) v = bank_b(commands_[4]);
      else if (n == 3) v = bank_a(commands_[3]);
      else if (reads_.count(n)) v = reads_[n];
      answer(static_cast<uint16_t>(v), now);
    } else {
      if (pending_in_.size() - i < 4) break;
      const int32_t c = b;
      const int32_t v = (pending_in_[i + 1] << 8) | pending_in_[i + 2];
      i += 4;
      log_.push_back({c, v, now});
      if (c >= 1 && c <= 32) commands_[c] = v;
      if (c == 1) bank_a_[commands_[3]] = static_cast<uint8_t>(v);
      if (c == 2) bank_b_[commands_[4]] = static_cast<uint8_t>(v);
      if (c == 28) regions_.clear();
      if (c == 13) pending_skip_ = v;
      if (c == 14) {
        const int32_t start =
            regions_.empty() ? pending_skip_ - config_.pre_pixels + 1 : regions_.back().end + pending_skip_;
        regions_.push_back({start, start + v - 1});
      }
      if (c == 7 && v == 0) streaming_ = false;
      if (c == 21) {
        streaming_ = true;
        frames_left_ = v;
        frames_sent_ = 0;
        next_frame_due_ = now + frame_period_ms();
      }
      if (c != 21 && c != 22) answer(0, now);
    }
  }
  pending_in_.erase(pending_in_.begin(), pending_in_.begin() + static_cast<long>(i));
  return {};
}

std::vector<uint8_t> HaldenController::frame_bytes(int32_t frame) const {
  std::vector<uint8_t> out;
  const int32_t gx = group_x();
  for (int32_t row = 0; row < frame_height(); ++row)
    for (const Span& s : regions_)
      for (int32_t c = s.start; c + gx - 1 <= s.end; c += gx) {
        const uint16_t p = pixel(frame, row, c);
        out.push_back(static_cast<uint8_t>(p & 0xFF));
        out.push_back(static_cast<uint8_t>(p >> 8));
      }
  return out;
}

void HaldenController::on_clock(uint32_t now) {
  while (!deliveries_.empty() && static_cast<int32_t>(now - deliveries_.front().due) >= 0) {
    device_->push(deliveries_.front().bytes);
    deliveries_.pop_front();
  }
  while (streaming_ && static_cast<int32_t>(now - next_frame_due_) >= 0) {
    std::vector<uint8_t> f = frame_bytes(frames_sent_);
    if (stall_) {
      f.resize(f.size() / 2);
      device_->push(f);
      streaming_ = false;
      stall_ = false;
      break;
    }
    device_->push(f);
    ++frames_sent_;
    next_frame_due_ += frame_period_ms();
    if (frames_left_ != 0 && frames_sent_ >= frames_left_) streaming_ = false;
  }
}

}  // namespace sim

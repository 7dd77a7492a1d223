#include "sim/gige_head.h"

#include <vector>

#include "platform/os.h"

namespace sim {

namespace {
std::mutex g_plugged_lock;
std::vector<std::shared_ptr<GigeHead>>& plugged() {
  static auto* v = new std::vector<std::shared_ptr<GigeHead>>;
  return *v;
}
}  // namespace

GigeHead::GigeHead(gige::HeadIdentity identity) : identity_(std::move(identity)) {
  extensions_[4096] = true;
  registers_.on_write(kControlRegister, [this](uint32_t, uint32_t value) { control_written(value); });
  observer_ = os::add_clock_observer([this](uint32_t now) { on_clock(now); });
}

GigeHead::~GigeHead() { os::remove_clock_observer(observer_); }

std::shared_ptr<GigeHead> GigeHead::plug(gige::HeadIdentity identity) {
  auto head = std::make_shared<GigeHead>(std::move(identity));
  plug_head(head);
  return head;
}

void GigeHead::plug_head(const std::shared_ptr<GigeHead>& head) {
  gige::register_head(head);
  std::lock_guard<std::mutex> g(g_plugged_lock);
  plugged().push_back(head);
}

void GigeHead::unplug_all() {
  std::vector<std::shared_ptr<GigeHead>> all;
  {
    std::lock_guard<std::mutex> g(g_plugged_lock);
    all.swap(plugged());
  }
  for (auto& h : all) gige::unregister_head(h);
}

std::vector<std::vector<uint8_t>> GigeHead::commands() const {
  std::lock_guard<std::mutex> g(lock_);
  return commands_;
}

void GigeHead::set_frame_period(uint32_t period_ms) {
  std::lock_guard<std::mutex> g(lock_);
  period_ = period_ms;
  next_due_ = os::tick_count() + period_ms;
}

void GigeHead::send_frames(uint32_t count) {
  std::lock_guard<std::mutex> g(lock_);
  for (uint32_t i = 0; i < count; ++i) send_one_locked();
}

void GigeHead::send_raw_frame(uint32_t bytes) {
  std::lock_guard<std::mutex> g(lock_);
  if (sink_ == nullptr || !link_.load()) return;
  std::vector<uint8_t> data(bytes, 0xEE);
  sink_->deliver(data.data(), bytes, 0);
}

void GigeHead::set_frame_pixels(std::vector<uint16_t> pixels) {
  std::vector<std::vector<uint16_t>> frames;
  frames.push_back(std::move(pixels));
  set_frame_sequence(std::move(frames));
}

void GigeHead::set_frame_sequence(std::vector<std::vector<uint16_t>> frames, uint16_t stamp_mask,
                                  uint32_t stamp_shift) {
  std::lock_guard<std::mutex> g(lock_);
  own_frames_ = true;
  frame_sequence_ = std::move(frames);
  stamp_mask_ = stamp_shift < 16 ? stamp_mask : 0;
  stamp_shift_ = stamp_shift;
  own_sent_ = 0;
}

void GigeHead::use_pattern_frames() {
  std::lock_guard<std::mutex> g(lock_);
  own_frames_ = false;
  frame_sequence_.clear();
}

void GigeHead::overflow() {
  std::lock_guard<std::mutex> g(lock_);
  if (sink_ != nullptr && link_.load()) sink_->fifo_overflow();
}

bool GigeHead::connected() const {
  std::lock_guard<std::mutex> g(lock_);
  return sink_ != nullptr;
}

gige::ImageFormat GigeHead::last_format() const {
  std::lock_guard<std::mutex> g(lock_);
  return last_format_;
}

void GigeHead::set_extension(uint32_t id, bool offered) {
  std::lock_guard<std::mutex> g(lock_);
  extensions_[id] = offered;
}

bool GigeHead::has_extension(uint32_t id) const {
  std::lock_guard<std::mutex> g(lock_);
  auto it = extensions_.find(id);
  return it != extensions_.end() && it->second;
}

void GigeHead::attach(gige::FrameSink* sink) {
  std::lock_guard<std::mutex> g(lock_);
  sink_ = sink;
}

void GigeHead::send_one_locked() {
  const uint32_t n = frame_number_++;
  if (sink_ == nullptr || !link_.load()) return;
  gige::ImageFormat f = sink_->format();
  last_format_ = f;
  if (own_frames_) {
    if (frame_sequence_.empty()) return;
    const size_t turn = own_sent_ / frame_sequence_.size();
    const std::vector<uint16_t>& pixels = frame_sequence_[own_sent_ % frame_sequence_.size()];
    ++own_sent_;
    if (pixels.empty()) return;
    const uint16_t field = static_cast<uint16_t>(stamp_mask_ << stamp_shift_);
    const uint16_t stamp = static_cast<uint16_t>((turn & stamp_mask_) << stamp_shift_);
    std::vector<uint8_t> data(pixels.size() * 2);
    for (size_t i = 0; i < pixels.size(); ++i) {
      const uint16_t v = static_cast<uint16_t>((pixels[i] & ~field) | stamp);
      data[2 * i] = static_cast<uint8_t>(v);
      data[2 * i + 1] = static_cast<uint8_t>(v >> 8);
    }
    sink_->deliver(data.data(), static_cast<uint32_t>(data.size()), 0);
    frames_sent_.fetch_add(1);
    return;
  }
  const uint32_t bytes = f.bytes();
  if (bytes == 0) return;
  std::vector<uint8_t> data(bytes);
  const uint32_t pixel_bytes = (f.bits_per_pixel + 7) / 8;
  size_t at = 0;
  for (uint32_t y = 0; y < f.height; ++y)
    for (uint32_t x = 0; x < f.width; ++x) {
      const uint16_t v = pixel_value(n, x, y);
      data[at] = static_cast<uint8_t>(v);
      if (pixel_bytes > 1) data[at + 1] = static_cast<uint8_t>(v >> 8);
      at += pixel_bytes;
    }
  sink_->deliver(data.data(), bytes, 0);
  frames_sent_.fetch_add(1);
}

void GigeHead::on_clock(uint32_t now) {
  if (!streaming_.load()) return;
  std::lock_guard<std::mutex> g(lock_);
  if (period_ == 0) return;
  while (static_cast<int32_t>(now - next_due_) >= 0) {
    send_one_locked();
    next_due_ += period_;
  }
}

void GigeHead::control_written(uint32_t value) {
  if (value & 1) {
    std::lock_guard<std::mutex> g(lock_);
    next_due_ = os::tick_count() + period_;
    streaming_.store(true);
  }
  if (value & 2) streaming_.store(false);
  registers_.poke(kControlRegister, value);
}

bool GigeHead::serial_send(uint32_t port, const uint8_t* bytes, uint32_t length) {
  if (!link_.load()) return false;
  {
    std::lock_guard<std::mutex> g(lock_);
    commands_.emplace_back(bytes, bytes + length);
  }
  if (port != kCommandPort) return true;  // other ports take bytes and answer nothing
  uint32_t reg = 0;
  bool selected = false;
  Fault fault = Fault::None;
  std::vector<uint8_t> answer;
  for (uint32_t i = 0; i + 3 <= length; i += 3) {
    const uint32_t code = bytes[i];
    const uint32_t value = bytes[i + 1] | (static_cast<uint32_t>(bytes[i + 2]) << 8);
    if (code == 1) {
      reg = value;
      selected = true;
      fault = faults_.check(reg);
      if (fault == Fault::Error || fault == Fault::Removed) return false;
      continue;
    }
    if (!selected || (code != 2 && code != 3)) return false;  // a malformed command is refused whole
    if (code == 2) {
      registers_.write(reg, value, 2);
    } else {
      const uint32_t v = registers_.read(reg, 2);
      answer.push_back(static_cast<uint8_t>(v));
      answer.push_back(static_cast<uint8_t>(v >> 8));
    }
    if (!fifo_register(reg)) reg += 2;
  }
  if (fault == Fault::Timeout) return true;  // taken, never answered
  std::lock_guard<std::mutex> g(lock_);
  answers_.insert(answers_.end(), answer.begin(), answer.end());
  return true;
}

uint32_t GigeHead::serial_receive(uint32_t port, uint8_t* out, uint32_t length) {
  if (port != kCommandPort) return 0;
  std::lock_guard<std::mutex> g(lock_);
  uint32_t n = 0;
  while (n < length && !answers_.empty()) {
    out[n++] = answers_.front();
    answers_.pop_front();
  }
  return n;
}

void GigeHead::serial_reset(uint32_t port) {
  if (port != kCommandPort) return;
  std::lock_guard<std::mutex> g(lock_);
  answers_.clear();
}

}  // namespace sim

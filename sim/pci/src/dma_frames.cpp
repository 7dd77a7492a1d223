// The camera behind the simulated card's DMA, and the driver's user event.
#include "sim/dma_frames.h"

#include <cstring>

#include "platform/os.h"
#include "platform/sync.h"

namespace sim {

std::vector<uint8_t> Pixel_frame_bytes(const std::vector<uint16_t>& pixels, bool word_pad) {
  const size_t pad = word_pad ? pixels.size() & 1 : 0;
  std::vector<uint8_t> bytes((pixels.size() + pad) * 2, 0);
  for (size_t i = 0; i < pixels.size(); ++i) {
    bytes[2 * (i + pad)] = static_cast<uint8_t>(pixels[i] & 0xFF);
    bytes[2 * (i + pad) + 1] = static_cast<uint8_t>(pixels[i] >> 8);
  }
  return bytes;
}

int Deliver_pixel_frame(SimPciSystem& system, int card, const std::vector<uint16_t>& pixels) {
  const std::vector<uint8_t> bytes = Pixel_frame_bytes(pixels, true);
  return system.deliver(card, bytes.data(), static_cast<uint32_t>(bytes.size()));
}

bool Deliver_ecp_pixel_frame(SimPciSystem& system, const std::vector<uint16_t>& pixels) {
  const std::vector<uint8_t> bytes = Pixel_frame_bytes(pixels, false);
  return system.deliver_ecp(bytes.data(), static_cast<uint32_t>(bytes.size()));
}

DmaCamera::DmaCamera(SimPciSystem& system, int card) : system_(system), card_(card) {}

DmaCamera::~DmaCamera() {
  if (observer_ != 0) os::remove_clock_observer(observer_);
  if (opened_event_ != 0) os::close_event(opened_event_);
}

void DmaCamera::set_frame(uint32_t columns, uint32_t rows, uint32_t bytes_per_pixel, uint32_t info_bytes) {
  columns_ = columns;
  rows_ = rows;
  bpp_ = bytes_per_pixel == 1 ? 1 : 2;
  info_ = info_bytes;
  frame_.assign(static_cast<size_t>(info_) + static_cast<size_t>(columns_) * rows_ * bpp_, 0);
}

uint8_t DmaCamera::expected_byte(uint32_t frame, uint32_t offset) const {
  if (offset < info_) return static_cast<uint8_t>(frame);
  uint32_t at = offset - info_;
  uint32_t pixel = at / bpp_;
  uint16_t w = dma_pattern_word(frame, pixel / columns_, pixel % columns_);
  return static_cast<uint8_t>(bpp_ == 1 || at % 2 == 0 ? w : w >> 8);
}

void DmaCamera::draw(uint32_t frame) {
  uint8_t* to = frame_.data();
  std::memset(to, static_cast<uint8_t>(frame), info_);
  to += info_;
  for (uint32_t r = 0; r < rows_; ++r) {
    if (bpp_ == 1) {
      for (uint32_t c = 0; c < columns_; ++c) *to++ = static_cast<uint8_t>(dma_pattern_word(frame, r, c));
    } else {
      for (uint32_t c = 0; c < columns_; ++c) {
        uint16_t w = dma_pattern_word(frame, r, c);
        std::memcpy(to, &w, 2);
        to += 2;
      }
    }
  }
}

long DmaCamera::first_mismatch(uint32_t frame, const uint8_t* data) const {
  if (data == nullptr) return 0;
  std::vector<uint8_t> want(frame_.size());
  for (size_t i = 0; i < want.size(); ++i) want[i] = expected_byte(frame, static_cast<uint32_t>(i));
  for (size_t i = 0; i < want.size(); ++i)
    if (data[i] != want[i]) return static_cast<long>(i);
  return -1;
}

void DmaCamera::signal_user_event() {
  uint32_t handle = system_.event_handle;
  if (handle == 0 && system_.event_name != 0) {
    // The driver opens a named event itself (it was given the name only).
    if (system_.event_name != opened_name_) {
      if (opened_event_ != 0) os::close_event(opened_event_);
      opened_name_ = system_.event_name;
      opened_event_ = os::open_event(reinterpret_cast<const char*>(static_cast<uintptr_t>(opened_name_)));
    }
    handle = opened_event_;
  }
  if (handle != 0 && os::set_event(handle)) ++signals_;
}

int DmaCamera::send(uint32_t count) {
  int groups = 0;
  for (uint32_t i = 0; i < count; ++i) {
    draw(sent_++);
    int done = system_.deliver(card_, frame_.data(), static_cast<uint32_t>(frame_.size()));
    for (int g = 0; g < done; ++g) signal_user_event();
    groups += done;
  }
  return groups;
}

void DmaCamera::set_period(uint32_t period_ms) {
  period_ = period_ms;
  next_at_ = os::tick_count() + period_ms;
  if (period_ms != 0 && observer_ == 0) observer_ = os::add_clock_observer([this](uint32_t now) { on_clock(now); });
}

void DmaCamera::on_clock(uint32_t now) {
  if (period_ == 0) return;
  uint32_t due = 0;
  while (static_cast<int32_t>(now - next_at_) >= 0) {
    ++due;
    next_at_ += period_;
  }
  if (due == 0 || !(system_.card(card_).dma_control() & 1)) return;
  send(due);
}

}  // namespace sim

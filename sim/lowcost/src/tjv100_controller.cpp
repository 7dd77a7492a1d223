// The simulated TJV-100.
#include "sim/tjv100_controller.h"

#include "platform/os.h"
#include "sim/dma_frames.h"

namespace sim {

Tjv100Controller::Tjv100Controller(SimPciSystem& system) : system_(system) {
  // -1 marks a register never written. Writes are cut to 16 bits below, so no write can store it.
  for (int32_t& r : regs_) r = -1;
  for (uint32_t reg = 1; reg <= 32; ++reg)
    registers().on_write(reg, [this](uint32_t address, uint32_t value) {
      on_write(static_cast<int32_t>(address), static_cast<int32_t>(value & 0xFFFF));
    });
  for (uint32_t n = 0; n < 32; ++n)
    registers().on_read(0x80 + n, [this](uint32_t address, uint32_t) {
      return static_cast<uint32_t>(on_read(static_cast<int32_t>(address - 0x80)));
    });
  observer_ = os::add_clock_observer([this](uint32_t now) { on_clock(now); });
  system_.attach_ecp(this);
}

// Both the port and the clock hold a pointer to this object, so both ties are cut here.
Tjv100Controller::~Tjv100Controller() {
  system_.attach_ecp(nullptr);
  os::remove_clock_observer(observer_);
}

int32_t Tjv100Controller::value(int32_t reg) const { return reg >= 1 && reg <= 32 ? regs_[reg] : -1; }
uint8_t Tjv100Controller::bank_a(int32_t address) const {
  auto it = bank_a_.find(address);
  return it == bank_a_.end() ? 0 : it->second;
}
uint8_t Tjv100Controller::bank_b(int32_t address) const {
  auto it = bank_b_.find(address);
  return it == bank_b_.end() ? 0 : it->second;
}

// A group of 0 or an unwritten one counts as 1. Pixels that do not fill a group are dropped: a
// length of 10 in groups of 4 gives 2.
int32_t Tjv100Controller::frame_width() const {
  const int32_t group = regs_[12] > 0 ? regs_[12] : 1;
  return regs_[14] > 0 ? regs_[14] / group : 0;
}
// Never 0, which lets the loop in on_clock come to an end.
uint32_t Tjv100Controller::frame_period_ms() const {
  return regs_[5] > 0 ? static_cast<uint32_t>(regs_[5]) * 5u : 1u;
}
// Packs 2 bits of frame, 3 of row and 11 of column: frame 5, row 2, column 100 gives 0x5064.
// Frames 4 apart therefore look alike.
uint16_t Tjv100Controller::pixel(int32_t frame, int32_t row, int32_t column) {
  return static_cast<uint16_t>(((frame & 3) << 14) | ((row & 7) << 11) | (column & 0x7FF));
}

void Tjv100Controller::on_write(int32_t reg, int32_t value) {
  const uint32_t now = os::tick_count();
  log_.push_back({reg, value, now});
  regs_[reg] = value;
  // The bank address is whatever register 3 holds now and does not advance by itself, so it must
  // be written before each new cell.
  if (reg == 1) bank_a_[regs_[3]] = static_cast<uint8_t>(value);
  if (reg == 2) bank_b_[regs_[4]] = static_cast<uint8_t>(value);
  if (reg == 7 && value == 0) running_ = false;
  if (reg == 21) {
    running_ = true;
    frames_asked_ = value;
    frames_sent_ = 0;
    next_frame_due_ = now + frame_period_ms();
    ++starts_;
  }
}

int32_t Tjv100Controller::on_read(int32_t number) const {
  // The banks come first, so scripted values for 2 and 3 are never seen.
  if (number == 2) return bank_b(regs_[4]);
  if (number == 3) return bank_a(regs_[3]);
  auto it = reads_.find(number);
  return it == reads_.end() ? 0 : it->second;
}

std::vector<uint16_t> Tjv100Controller::frame(int32_t n) const {
  const int32_t group = regs_[12] > 0 ? regs_[12] : 1;
  // With register 13 at 21 and 16 pre-pixels the first column is 6; groups of 4 then give columns
  // 6, 10, 14.
  const int32_t first = regs_[13] - pre_pixels_ + 1;
  std::vector<uint16_t> pixels;
  pixels.reserve(static_cast<size_t>(frame_width()) * static_cast<size_t>(rows_ > 0 ? rows_ : 0));
  for (int32_t row = 0; row < rows_; ++row)
    for (int32_t i = 0; i < frame_width(); ++i) pixels.push_back(pixel(n, row, first + i * group));
  return pixels;
}

void Tjv100Controller::on_clock(uint32_t now) {
  while (running_ && static_cast<int32_t>(now - next_frame_due_) >= 0) {
    Deliver_ecp_pixel_frame(system_, frame(frames_sent_));
    ++frames_sent_;
    next_frame_due_ += frame_period_ms();
    // Reaching the requested number ends the loop even if more periods have passed; a request of 0
    // runs on until register 7 is written with 0.
    if (frames_asked_ != 0 && frames_sent_ >= frames_asked_) running_ = false;
  }
}

}  // namespace sim

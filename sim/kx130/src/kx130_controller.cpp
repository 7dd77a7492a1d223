// The simulated KX130: select and data port, pattern memories, version,
// exposure, nibble bus, and frames decoded from the loaded patterns.
#include "sim/kx130_controller.h"

#include <cmath>

#include "platform/os.h"
#include "sim/dma_frames.h"

namespace sim {

namespace {
constexpr uint32_t kSelectControl = 0x18, kSelectHorizontal = 8, kSelectVertical = 16;
constexpr uint32_t kControlVersion = 12;
constexpr uint16_t kRead = 0x4000, kEnd = 0x8000;
constexpr size_t kPatternWords = 2048;

// Undoes the complement in the low 12 bits and ignores the flag bits: 0x4FFE is a run of 1, 0x2FFC
// a run of 3, and 0x0FFF a run of 0.
uint32_t Run(uint16_t w) { return ~static_cast<uint32_t>(w) & 0x0FFFu; }

std::vector<uint16_t> Words(const std::vector<uint8_t>& bytes) {
  std::vector<uint16_t> w(bytes.size() / 2);
  for (size_t i = 0; i < w.size(); ++i) w[i] = static_cast<uint16_t>(bytes[2 * i] | bytes[2 * i + 1] << 8);
  return w;
}
}  // namespace

// The observer holds this object's address, so the destructor has to remove it before the clock
// moves again.
Kx130Controller::Kx130Controller(SimPciSystem* system, int card) : system_(system), card_(card) {
  observer_ = os::add_clock_observer([this](uint32_t now) { on_clock(now); });
}

Kx130Controller::~Kx130Controller() { os::remove_clock_observer(observer_); }

std::vector<uint16_t> Kx130Controller::horizontal_words() const { return Words(horizontal); }
std::vector<uint16_t> Kx130Controller::vertical_words() const { return Words(vertical); }

void Kx130Controller::write_register(uint32_t reg, uint32_t value, uint32_t width) {
  regs_.write(reg, value, width);
  value &= 0xFF;
  switch (reg) {
    case 0: exposure_[0] = static_cast<uint8_t>(value); break;
    case 2: exposure_[1] = static_cast<uint8_t>(value); break;
    case 18: exposure_[2] = static_cast<uint8_t>(value); break;
    case 4:
      select_ = value;
      // Any other value also leaves select_ without a target, so later writes to register 6 change
      // neither memory.
      if (value != kSelectControl && value != kSelectHorizontal && value != kSelectVertical) readout_code = value;
      break;
    case 6:
      if (select_ == kSelectControl) {
        control = value;
        control_writes.push_back(value);
      } else if (select_ == kSelectHorizontal) {
        // The counter is both the write pointer and the number of bytes sent, and goes on growing
        // past the end while the memory stays as it is.
        if (horizontal_written < kHorizontalBytes) horizontal[horizontal_written] = static_cast<uint8_t>(value);
        else ++overflow;
        ++horizontal_written;
      } else if (select_ == kSelectVertical) {
        if (vertical_written < kVerticalBytes) vertical[vertical_written] = static_cast<uint8_t>(value);
        else ++overflow;
        ++vertical_written;
      }
      break;
    case 10: cleanscans = ~value & 0xFF; break;
    case 12:
      // A second start while running changes neither the count nor the time of the next frame.
      if (value == 0 && !running_) {
        running_ = true;
        ++starts;
        next_at_ = os::tick_count() + period_ms();
      }
      break;
    case 14:
      if (value == 0) {
        running_ = false;
        // The memory contents stay. A shorter pattern loaded afterwards therefore leaves the old
        // words behind its end, and a load without this stop continues where the last one ended.
        horizontal_written = vertical_written = 0;
      }
      break;
    case 16:
      // Only the rise of 0x80 counts, so it must drop between two nibbles. Writing 0xA5, 0x07,
      // 0x87 latches address 5 and then stores the pair (5, 7).
      if ((value & 0x80) && !(last16_ & 0x80)) {
        if (value & 0x20) nibble_address_ = value & 0x0F;
        else nibbles.emplace_back(nibble_address_, value & 0x0F);
      }
      last16_ = value;
      break;
    default: break;
  }
}

uint32_t Kx130Controller::read_register(uint32_t reg, uint32_t width) {
  uint32_t value = 0;
  switch (reg) {
    case 10: value = control == kControlVersion && select_ == kSelectHorizontal ? version : status; break;
    case 16: value = last16_; break;
    // These read 0, not the value last written to them.
    case 4: case 6: case 8: case 14: break;
    default: return regs_.read(reg, width);
  }
  regs_.log().add(Access::Read, reg, value, width);
  return value;
}

Kx130Controller::Frame Kx130Controller::make_frame() const {
  Frame f;
  const std::vector<uint16_t> h = horizontal_words();
  const std::vector<uint16_t> v = vertical_words();
  // The pixels of one line: the shift count at the end of each read run.
  std::vector<uint32_t> line;
  uint32_t shift = 0;
  bool line_ends = false;
  for (uint16_t w : h) {
    // The run is added before the flags are tested, so a read pixel is numbered by the end of its
    // run: 0x2FFC, 0x4FFE, 0x4FFB move the shift to 3, 4 and 8 and give pixels 4 and 8.
    shift += Run(w);
    if (w & kRead) line.push_back(shift);
    if (w & kEnd) {
      line_ends = true;
      break;
    }
  }
  if (!line_ends) {
    f.error = "the horizontal pattern has no end of line";
    return f;
  }
  uint32_t rows = 0;
  for (size_t i = 0; i < v.size() && i < kPatternWords; ++i) {
    rows += Run(v[i]);
    // The read flag is handled before the end flag, so a word with both still gives its line.
    if (v[i] & kRead) {
      ++f.lines;
      for (uint32_t p : line) f.pixels.push_back(pixel_value(rows, p));
    }
    if (v[i] & kEnd) {
      f.ok = true;
      f.per_line = static_cast<uint32_t>(line.size());
      return f;
    }
  }
  // Lines and pixels gathered so far remain in the result, so callers must test ok before using
  // them.
  f.error = "the vertical pattern has no end of frame";
  return f;
}

double Kx130Controller::exposure_ms() const {
  const uint32_t v = static_cast<uint32_t>(exposure_[2]) << 16 | static_cast<uint32_t>(exposure_[1]) << 8 | exposure_[0];
  // Bytes 0xEB, 0xFF, 0xFF make 0xFFFFEB, whose 24-bit complement is 20, so 100 ms. With nothing
  // written the bytes are 0 and the exposure is the longest possible.
  return 5.0 * (~v & 0xFFFFFFu);
}

uint32_t Kx130Controller::period_ms() const { return static_cast<uint32_t>(std::ceil(exposure_ms())) + kReadoutMs; }

void Kx130Controller::on_clock(uint32_t now) {
  // The signed difference keeps the comparison right when the tick count wraps. A clock jump over
  // several periods is caught up one frame at a time.
  while (running_ && static_cast<int32_t>(now - next_at_) >= 0) {
    // This must come before the continues below, or a frame that is not sent would keep the loop
    // running forever. Frames that fall due while bit 0 of the DMA control is clear are dropped,
    // not kept for later.
    next_at_ += period_ms();
    if (system_ == nullptr || !(system_->card(card_).dma_control() & 1)) continue;
    const Frame f = make_frame();
    if (!f.ok) continue;
    Deliver_pixel_frame(*system_, card_, f.pixels);
    ++frames_sent;
  }
}

}  // namespace sim

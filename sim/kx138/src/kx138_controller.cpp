// The simulated KX138 controller: registers, pattern sinks and frames.
#include "sim/kx138_controller.h"

#include <cmath>

#include "platform/os.h"
#include "sim/dma_frames.h"

namespace sim {

namespace {

// The low 12 bits of a pattern word are its shift count; these three flags sit above them.
constexpr uint16_t kKinetics = 0x1000, kRead = 0x4000, kEnd = 0x8000;
// The kinetics flag cancels the end flag: 0x8003 and 0xC001 end a pattern, while 0x9002 only
// shifts 2 and the walk goes on.
bool Ends(uint16_t w) { return (w & kEnd) != 0 && (w & kKinetics) == 0; }

// Only these registers feed image(), which the version answer, the trailer pixels and the exposure
// rely on. A register taken out of this list would read there as 0.
constexpr uint32_t kImageRegisters[] = {4, 6, 26, 28, 36, 38, 40, 42, 44, 48, 50, 52, 54, 64};

// Pairs bytes high first, so 0x40, 0x01 become 0x4001. An odd last byte makes no word, though the
// block's byte count still includes it.
std::vector<uint16_t> Words(const std::vector<uint8_t>& bytes) {
  std::vector<uint16_t> w(bytes.size() / 2);
  for (size_t i = 0; i < w.size(); ++i) w[i] = static_cast<uint16_t>(bytes[2 * i] << 8 | bytes[2 * i + 1]);
  return w;
}

}  // namespace

// The observer holds a bare `this`, so the destructor has to remove it before the object goes
// away.
Kx138Controller::Kx138Controller(SimPciSystem* system, int card) : system_(system), card_(card) {
  observer_ = os::add_clock_observer([this](uint32_t now) { on_clock(now); });
}

Kx138Controller::~Kx138Controller() { os::remove_clock_observer(observer_); }

uint32_t Kx138Controller::image(uint32_t reg) const {
  auto i = images_.find(reg);
  return i == images_.end() ? 0 : i->second;
}

// The reference points into `blocks`, or to a static empty pattern before the first block. Closing
// another bracket that carried bytes can invalidate it.
const std::vector<uint16_t>& Kx138Controller::x_pattern() const {
  static const std::vector<uint16_t> none;
  return blocks.empty() ? none : blocks.back().x;
}
const std::vector<uint16_t>& Kx138Controller::y_pattern() const {
  static const std::vector<uint16_t> none;
  return blocks.empty() ? none : blocks.back().y;
}

// The value is kept before the switch runs, so the reactions below already see the new image.
void Kx138Controller::write_register(uint32_t reg, uint32_t value, uint32_t width) {
  regs_.write(reg, value, width);
  for (uint32_t r : kImageRegisters)
    if (r == reg) {
      images_[reg] = value;
      image_writes.push_back({reg, value});
    }
  switch (reg) {
    case 2:
      if (value == 0) {
        running_ = true;
        ++starts;
        // The first frame is due one whole period after the start, with the exposure programmed at
        // that moment. Writing 0 again while running counts another start and moves the due time.
        next_at_ = os::tick_count() + period_ms();
      }
      break;
    case 8: write_aux(value); break;
    case 24:
      if (lut_mode_ == LutMode::Write) {
        lut[lut_address] = static_cast<uint8_t>(value);
        lut_address = (lut_address + 1) % kLutEntries;
        ++lut_writes;
      }
      break;
    case 26:
      reg26_writes.push_back(value);
      // Both bits together only rewind the address and leave the table idle; a further write has
      // to choose the mode. Changing mode without this reset carries on at the current address.
      if ((value & 0x30) == 0x30) {
        lut_address = 0;
        lut_mode_ = LutMode::Idle;
      } else {
        lut_mode_ = (value & 0x20) ? LutMode::Write : (value & 0x10) ? LutMode::Read : LutMode::Idle;
      }
      break;
    case 28:
      // Latching happens on the 1 to 0 edge of 0x04, which is why the previous value is kept. Both
      // counters are copied together, so the four byte reads belong to one moment.
      if ((last28_ & 0x04) && !(value & 0x04)) {
        latched_[0] = counter_a;
        latched_[1] = counter_b;
        counter_pos_ = 0;
      }
      last28_ = value;
      break;
    case 16:
      if (board) {
        // The pointer is 0 or 1 and picks the byte to replace: with 0x1234 held and the pointer at
        // 0, writing 0xEF gives 0x12EF. Reads of 16 move the same pointer.
        const uint32_t shift = 8 * board_pointer_;
        board_word = static_cast<uint16_t>((board_word & ~(0xFFu << shift)) | ((value & 0xFF) << shift));
        board_pointer_ ^= 1;
      }
      break;
    case 64: count_pos_ = 0; break;
    case 66:
      if (board) board_commands.push_back(value);
      break;
    case 68:
      if (board) {
        // The first byte drops whatever an abandoned count left behind. Bytes 0x56, 0x34, 0x12,
        // 0x00 give 0x00123456, stored only on the fourth.
        count_value_ = count_pos_ == 0 ? 0 : count_value_;
        count_value_ |= (value & 0xFF) << (8 * count_pos_);
        if (++count_pos_ == 4) {
          board_counts.push_back(count_value_);
          count_pos_ = 0;
        }
      }
      break;
    case 70:
      if (board) board_data.push_back(static_cast<uint8_t>(value));
      break;
    case 46:
      // Opening again before the closing read throws away the bytes collected so far.
      if (value == 0) {
        bracket_ = true;
        x_bytes_.clear();
        y_bytes_.clear();
      }
      break;
    case 32:
      if (bracket_) x_bytes_.push_back(static_cast<uint8_t>(value));
      break;
    case 34:
      if (bracket_) y_bytes_.push_back(static_cast<uint8_t>(value));
      break;
    default: break;
  }
}

// Registers with a case here answer from the simulation's state instead of `regs_`, so their reads
// are entered in the log at the end of the method.
uint32_t Kx138Controller::read_register(uint32_t reg, uint32_t width) {
  uint32_t value = 0;
  switch (reg) {
    case 32: value = options; break;
    case 34: value = image(48) == 0xFF ? version : 0; break;
    case 8: value = aux_input & 0xFF; break;
    case 24:
      if (lut_mode_ == LutMode::Read) {
        value = lut[lut_address];
        lut_address = (lut_address + 1) % kLutEntries;
      }
      break;
    case 28: value = read_counter_byte(); break;
    case 40:
      value = reg40_input & 0xFF;
      ++reg40_reads;
      break;
    case 16:
      if (board) {
        value = (board_word >> (8 * board_pointer_)) & 0xFF;
        board_pointer_ ^= 1;
      }
      break;
    case 18: board_pointer_ = 0; break;
    case 64:
      count_pos_ = 0;
      if (board) value = board_status & 0xFF;
      break;
    case 66:
      if (board) value = board_state & 0xFF;
      break;
    case 0:
    case 36: break;
    case 2:
      if (running_) ++stops;
      running_ = false;
      break;
    case 46:
      // An empty bracket adds no block, so the pattern sent before it stays in force.
      if (bracket_ && (!x_bytes_.empty() || !y_bytes_.empty())) {
        Block b;
        b.x = Words(x_bytes_);
        b.y = Words(y_bytes_);
        b.x_bytes = static_cast<uint32_t>(x_bytes_.size());
        b.y_bytes = static_cast<uint32_t>(y_bytes_.size());
        blocks.push_back(std::move(b));
      }
      bracket_ = false;
      break;
    default: return regs_.read(reg, width);
  }
  regs_.log().add(Access::Read, reg, value, width);
  return value;
}

// Positions 0 and 1 are counter a, 2 and 3 counter b; from 4 on, also before any latch, the answer
// is 0. The order bit is looked at on each read: a latched 0x1234 gives 0x34, 0x12 without 0x02
// and 0x12, 0x34 with it.
uint32_t Kx138Controller::read_counter_byte() {
  if (counter_pos_ >= 4) return 0;
  const uint16_t v = latched_[counter_pos_ / 2];
  const bool high = (counter_pos_ % 2 == 0) == ((last28_ & 0x02) != 0);
  ++counter_pos_;
  return high ? v >> 8 : v & 0xFFu;
}

void Kx138Controller::write_aux(uint32_t value) {
  aux_writes.push_back(value);
  // Only a rising 0x80 counts, so holding it high adds nothing. The address stays for later values
  // until another address phase replaces it.
  if ((value & 0x80) && !(last8_ & 0x80)) {
    if (value & 0x20) nibble_address_ = value & 0x0F;
    else nibbles.emplace_back(nibble_address_, value & 0x0F);
  }
  last8_ = value;
}

// `line` adds up over the whole x pattern, skipped lines included, while `pixel` restarts for each
// line read. On an error `pixels` may already hold part of the frame, so `ok` must be checked
// first.
Kx138Controller::Frame Kx138Controller::make_frame() const {
  Frame f;
  const std::vector<uint16_t>& xs = x_pattern();
  const std::vector<uint16_t>& ys = y_pattern();
  uint32_t line = 0;
  for (size_t i = 0; i < xs.size(); ++i) {
    const uint16_t w = xs[i];
    line += w & 0x0FFFu;
    if (w & kRead) {
      ++f.lines;
      uint32_t pixel = 0, reads = 0;
      bool ended = false;
      for (size_t j = 0; j < ys.size() && !ended; ++j) {
        pixel += ys[j] & 0x0FFFu;
        if (ys[j] & kRead) {
          f.pixels.push_back(pixel_value(line, pixel));
          ++reads;
        }
        // Tested after the shift and the read, so an end word with the read flag still yields its
        // pixel.
        ended = Ends(ys[j]);
      }
      if (!ended) {
        f.error = "the y pattern has no end word";
        return f;
      }
      f.per_line = reads;
    }
    if (Ends(w)) {
      f.ok = true;
      if (image(26) & 0x02) f.pixels.push_back(kTrailerBit1);
      if (image(26) & 0x04) {
        f.pixels.push_back(kTrailerBit2);
        f.pixels.push_back(kTrailerBit2 + 1);
      }
      return f;
    }
  }
  f.error = "the x pattern has no end word";
  return f;
}

double Kx138Controller::exposure_ms() const {
  const uint32_t e = (image(44) & 0xFF) << 16 | (image(42) & 0xFF) << 8 | (image(40) & 0xFF);
  // Undoes a 24-bit register value of -count - 2: for 100 ticks the bytes hold 0xFFFF9A, whose
  // complement is 0x65, less 1 is 0x64. With nothing written the count is 0xFFFFFE, close to the
  // longest exposure.
  const uint32_t count = (~e - 1u) & 0xFFFFFFu;
  return count * ((image(38) & 0x01) ? 0.0002 : 5.0);
}

uint32_t Kx138Controller::period_ms() const {
  return static_cast<uint32_t>(std::ceil(exposure_ms())) + kReadoutMs;
}

void Kx138Controller::on_clock(uint32_t now) {
  // The signed difference keeps the comparison right when the 32-bit tick count wraps. One large
  // clock step makes up all the periods it covers.
  while (running_ && static_cast<int32_t>(now - next_at_) >= 0) {
    // Moved on before the checks below, as their `continue` would otherwise loop forever. Frames
    // that fall due with the DMA off are dropped and do not count as sent.
    next_at_ += period_ms();
    if (system_ == nullptr || !(system_->card(card_).dma_control() & 1)) continue;
    Frame f = make_frame();
    if (!f.ok) continue;
    Deliver_pixel_frame(*system_, card_, f.pixels);
    ++frames_sent;
  }
}

}  // namespace sim

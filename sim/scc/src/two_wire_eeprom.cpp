// Simulated two-wire EEPROM: a bus slave that follows the host's line changes.
#include "sim/scc/two_wire_eeprom.h"

#include <cstddef>

namespace sim::scc {

TwoWireEeprom::TwoWireEeprom(uint32_t line_register, uint8_t select)
    : reg_(line_register), select_(select), memory_(kSize, 0xFF) {}

void TwoWireEeprom::clear_log() {
  events_.clear();
  line_writes_ = 0;
  line_reads_ = 0;
}

uint32_t TwoWireEeprom::read(uint32_t reg) {
  if (reg != reg_) return 0;
  ++line_reads_;
  return shift_in_;
}

void TwoWireEeprom::write(uint32_t reg, uint32_t value) {
  if (reg != reg_) return;
  ++line_writes_;
  bool sda = (value & 1) != 0;
  bool scl = (value & 2) != 0;
  if (scl != scl_ && sda != sda_host_) {
    // Both lines move: the data line changes while the clock is low.
    if (scl) {
      set_data(sda);
      set_clock(true);
    } else {
      set_clock(false);
      set_data(sda);
    }
  } else if (scl != scl_) {
    set_clock(scl);
  } else if (sda != sda_host_) {
    set_data(sda);
  }
}

void TwoWireEeprom::set_data(bool high) {
  bool before = line();
  sda_host_ = high;
  bool after = line();
  if (scl_ && before != after) {
    if (after) {
      on_stop();
    } else {
      on_start();
    }
  }
}

void TwoWireEeprom::set_clock(bool high) {
  scl_ = high;
  if (high) {
    on_rise();
  } else {
    on_fall();
  }
}

void TwoWireEeprom::on_start() {
  events_.push_back({BusEvent::kStart});
  phase_ = Phase::kReceive;
  bit_ = 0;
  byte_ = 0;
  addressed_ = false;
  reading_ = false;
  have_address_ = false;
  just_addressed_ = false;
  page_data_.clear();  // a write not ended by a stop is not programmed
  sda_device_ = true;
}

void TwoWireEeprom::on_stop() {
  events_.push_back({BusEvent::kStop});
  if (addressed_ && !reading_ && !page_data_.empty()) {
    for (std::size_t i = 0; i < page_data_.size(); ++i) {
      uint16_t at = static_cast<uint16_t>((page_start_ & ~(kPageSize - 1)) |
                                          ((page_start_ + i) & (kPageSize - 1)));
      memory_[at] = page_data_[i];
    }
    ++writes_committed_;
    refusals_left_ = write_cycle_refusals_;
  }
  page_data_.clear();
  phase_ = Phase::kIdle;
  addressed_ = false;
  sda_device_ = true;
}

void TwoWireEeprom::on_rise() {
  shift_in_ = static_cast<uint8_t>((shift_in_ << 1) | (line() ? 1 : 0));
  switch (phase_) {
    case Phase::kReceive:
      byte_ = static_cast<uint8_t>((byte_ << 1) | (line() ? 1 : 0));
      ++bit_;
      break;
    case Phase::kSend:
      ++bit_;
      break;
    case Phase::kSendAck:
      ack_ = !line();
      break;
    default:
      break;
  }
}

void TwoWireEeprom::on_fall() {
  switch (phase_) {
    case Phase::kReceive:
      if (bit_ < 8) break;
      just_addressed_ = false;
      if (!addressed_) {
        bool match = present_ && (byte_ & 0xF0) == (select_ & 0xF0);
        if (match && refusals_left_ > 0) {
          --refusals_left_;  // still programming the last write
          match = false;
        }
        if (match) {
          addressed_ = true;
          just_addressed_ = true;
          reading_ = (byte_ & 1) != 0;
          block_ = static_cast<uint8_t>((byte_ >> 1) & 7);
        }
        ack_ = match;
      } else {
        if (!have_address_) {
          pointer_ = static_cast<uint16_t>(block_ * 256 + byte_);
          page_start_ = pointer_;
          have_address_ = true;
        } else {
          page_data_.push_back(byte_);
        }
        ack_ = true;
      }
      events_.push_back({BusEvent::kByteIn, byte_, ack_});
      sda_device_ = !ack_;
      phase_ = Phase::kReceiveAck;
      break;
    case Phase::kReceiveAck:
      sda_device_ = true;
      bit_ = 0;
      if (!ack_) {
        phase_ = Phase::kIgnore;
      } else if (just_addressed_ && reading_) {
        phase_ = Phase::kSend;
        byte_ = memory_[pointer_];
        sda_device_ = (byte_ & 0x80) != 0;
      } else {
        phase_ = Phase::kReceive;
        byte_ = 0;
      }
      break;
    case Phase::kSend:
      if (bit_ < 8) {
        sda_device_ = ((byte_ >> (7 - bit_)) & 1) != 0;
      } else {
        sda_device_ = true;
        phase_ = Phase::kSendAck;
      }
      break;
    case Phase::kSendAck:
      events_.push_back({BusEvent::kByteOut, byte_, ack_});
      pointer_ = static_cast<uint16_t>((pointer_ + 1) % kSize);
      if (ack_) {
        byte_ = memory_[pointer_];
        bit_ = 0;
        phase_ = Phase::kSend;
        sda_device_ = (byte_ & 0x80) != 0;
      } else {
        phase_ = Phase::kIgnore;
      }
      break;
    default:
      break;
  }
}

}  // namespace sim::scc

// The head's bit-driven buses: see head_bus.h.
#include "sim/head_bus.h"

#include <cstddef>

namespace sim {

// Calling this is what puts an EEPROM on the bus: bus_byte_in acknowledges only keys already in
// the map. Bases 0xA0 and 0xA6 give the same chip, as the low nibble is dropped. Callers may
// change bytes but must keep the length, because bus_cell indexes up to kEepromBytes without
// checking the vector.
std::vector<uint8_t>& HeadBus::eeprom(uint32_t select, uint32_t base) {
  auto& e = eeproms_[{select, base & 0xF0}];
  if (e.empty()) e.assign(kEepromBytes, 0xFF);
  return e;
}

void HeadBus::load_eeprom(uint32_t select, uint32_t base, const std::vector<uint8_t>& bytes,
                                  uint32_t offset) {
  std::vector<uint8_t>& e = eeprom(select, base);
  // Bytes past the end are dropped: 16 bytes at offset 2040 store only the first 8.
  for (std::size_t i = 0; i < bytes.size() && offset + i < e.size(); ++i) e[offset + i] = bytes[i];
}

std::vector<uint8_t>& HeadBus::i2c_device(uint32_t select, uint32_t device) {
  auto& d = devices_[{select, device & 0xFE}];
  if (d.empty()) d.assign(256, 0);
  return d;
}

void HeadBus::bus_lines(uint32_t value) {
  ++bus_line_writes;
  const bool sda = (value & 1u) != 0, scl = (value & 2u) != 0, strobe = (value & 4u) != 0;
  // The 3-wire strobe: a word starts as it falls and is latched as it rises.
  if (strobe != strobe_) {
    // The strobe is handled before data and clock, so a clock edge in the same write already
    // counts under the new strobe level.
    strobe_ = strobe;
    if (!strobe) {
      tw_word_ = 0;
      tw_bits_ = 0;
    } else if (tw_bits_ > 0) {
      three_wire_words.push_back({select_, bus_argument_, tw_bits_, tw_word_});
    }
  }
  // Two lines changing at once: the data moves while the clock is low.
  auto set_data = [&] {
    // With the clock high and the strobe high, a data edge is a condition, not a bit: falling
    // starts a transfer, rising stops it.
    if (sda == sda_) return;
    sda_ = sda;
    if (scl_ && strobe_) sda ? bus_stop() : bus_start();
  };
  auto set_clock = [&] {
    if (scl == scl_) return;
    scl_ = scl;
    if (!strobe_) {
      if (scl) {
        // The first bit ends up highest: 1, 0, 1 gives value 5 with 3 bits.
        tw_word_ = tw_word_ << 1 | (sda_ ? 1u : 0u);
        ++tw_bits_;
      }
      return;
    }
    if (scl) {
      // The line is low if either side pulls it low. The sample is taken before bus_rise, so it
      // shows the level the device set at an earlier edge.
      samples_ = static_cast<uint8_t>(samples_ << 1 | ((sda_ && device_sda_) ? 1 : 0));
      bus_rise();
    } else {
      bus_fall();
    }
  };
  if (scl) {
    set_data();
    set_clock();
  } else {
    set_clock();
    set_data();
  }
}

// A repeated start also lands here. pointer_ is deliberately left alone, so a read can follow a
// write that only set the address.
void HeadBus::bus_start() {
  phase_ = Phase::kReceive;
  bit_ = 0;
  shift_ = 0;
  clocked_ = false;
  first_byte_ = true;
  selected_ = false;
  reading_ = false;
  have_pointer_ = false;
  device_sda_ = true;
  transfers.push_back({select_, bus_argument_, {}, {}});
}

void HeadBus::bus_stop() {
  if (wrote_) refusals_left_ = write_cycle_refusals;
  wrote_ = false;
  phase_ = Phase::kIdle;
  device_sda_ = true;
}

void HeadBus::bus_rise() {
  switch (phase_) {
    case Phase::kReceive:
      if (bit_ < 8) {
        shift_ = static_cast<uint8_t>(shift_ << 1 | (sda_ ? 1 : 0));
        if (++bit_ == 8) bus_byte_in(shift_);
      }
      break;
    case Phase::kAck:
      clocked_ = true;
      break;
    case Phase::kSend:
      // Logged at the first clock of the byte, so a byte prepared but never clocked out does not
      // appear in the transfer.
      if (bit_ == 0 && !transfers.empty()) transfers.back().read.push_back(out_byte_);
      ++bit_;
      break;
    case Phase::kHostAck:
      clocked_ = true;
      host_ack_ = !sda_;
      break;
    default:
      break;
  }
}

void HeadBus::bus_fall() {
  switch (phase_) {
    case Phase::kReceive:
      if (bit_ == 8) {
        // Eight bits taken: the device answers the acknowledge.
        phase_ = Phase::kAck;
        clocked_ = false;
        // bus_byte_in ran on the eighth rise, so selected_ already holds the verdict on this byte;
        // low means acknowledged.
        device_sda_ = !selected_;
      }
      break;
    case Phase::kAck:
      if (!clocked_) break;
      device_sda_ = true;
      if (!selected_) {
        phase_ = Phase::kIdle;
      } else if (reading_) {
        Send_next();
      } else {
        phase_ = Phase::kReceive;
        bit_ = 0;
        shift_ = 0;
      }
      break;
    case Phase::kSend:
      if (bit_ < 8) {
        // bit_ counts the rises so far, and Send_next has already put out bit 7: after one rise,
        // bit 6 follows.
        device_sda_ = ((out_byte_ >> (7 - bit_)) & 1) != 0;
      } else {
        device_sda_ = true;
        phase_ = Phase::kHostAck;
        clocked_ = false;
      }
      break;
    case Phase::kHostAck:
      if (!clocked_) break;
      if (host_ack_) Send_next();
      else phase_ = Phase::kIdle;
      break;
    default:
      break;
  }
}

void HeadBus::Send_next() {
  if (!bus_next_out(&out_byte_)) {
    phase_ = Phase::kIdle;
    device_sda_ = true;
    return;
  }
  phase_ = Phase::kSend;
  bit_ = 0;
  device_sda_ = (out_byte_ & 0x80) != 0;
}

uint8_t* HeadBus::bus_cell(uint8_t device, uint32_t pointer) {
  auto d = devices_.find({select_, device});
  // A register device is looked up first and hides an EEPROM with the same address.
  if (d != devices_.end()) return &d->second[pointer & 0xFF];
  auto e = eeproms_.find({select_, static_cast<uint32_t>(device & 0xF0)});
  if (e != eeproms_.end()) return &e->second[pointer % kEepromBytes];
  return nullptr;
}

bool HeadBus::register_device() const { return devices_.count({select_, device_}) != 0; }

void HeadBus::bus_byte_in(uint8_t byte) {
  if (!transfers.empty()) transfers.back().written.push_back(byte);
  if (first_byte_) {
    first_byte_ = false;
    reading_ = (byte & 1) != 0;
    device_ = byte & 0xFE;
    const bool small = register_device();
    const bool eeprom = !small && eeproms_.count({select_, static_cast<uint32_t>(device_ & 0xF0)}) != 0;
    selected_ = small || eeprom;
    // Each refused device byte uses up one refusal, so with a count of 2 the third selection is
    // acknowledged.
    if (selected_ && refusals_left_ > 0) {
      --refusals_left_;
      selected_ = false;
    }
    if (selected_ && eeprom && reading_ && fail_eeprom_reads) selected_ = false;
    // Device byte 0xA6 selects block 3; address byte 0x2F then makes the pointer 0x32F.
    if (selected_ && eeprom) pointer_ = ((device_ >> 1) & 7u) << 8 | (pointer_ & 0xFFu);
    return;
  }
  if (!selected_ || reading_) return;
  const bool small = register_device();
  if (!have_pointer_) {
    have_pointer_ = true;
    pointer_ = small ? byte : ((pointer_ & ~0xFFu) | byte);
    return;
  }
  if (!small && fail_eeprom_writes) {
    selected_ = false;
    return;
  }
  if (uint8_t* cell = bus_cell(device_, pointer_)) *cell = byte;
  wrote_ = true;
  // EEPROM page writes wrap inside their 16-byte page.
  pointer_ = small ? (pointer_ + 1) & 0xFFu : (pointer_ & ~0xFu) | ((pointer_ + 1) & 0xFu);
}

bool HeadBus::bus_next_out(uint8_t* byte) {
  uint8_t* cell = bus_cell(device_, pointer_);
  if (cell == nullptr) return false;
  *byte = *cell;
  // Reads run on across pages and blocks, from 0x7FF back to 0, unlike writes.
  pointer_ = register_device() ? (pointer_ + 1) & 0xFFu : (pointer_ + 1) % kEepromBytes;
  return true;
}

void HeadBus::bus_select(uint32_t value) {
  select_ = value & 0xFF;
  bus_argument_ = (value >> 8) & 0xFF;
}

}  // namespace sim

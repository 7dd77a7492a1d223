// Simulated serial scan-code head: handshake, frame parser, head memory and
// the EEPROM bridge.
#include "sim/scc/scc_head.h"

#include "platform/os.h"

namespace sim::scc {

SccHead::SccHead(uint32_t data_register, uint32_t status_register)
    : data_reg_(data_register), status_reg_(status_register) {
  for (int d = 0; d < kBridgeDevices; ++d) {
    bridge_[d].assign(kBridgeDeviceSize, 0xFF);
    bridge_present_[d] = true;
  }
}

void SccHead::clear_log() {
  received_.clear();
  answered_.clear();
  frames_.clear();
  frame_.clear();
  status_reads_ = 0;
  data_writes_ = 0;
}

void SccHead::inject(SccFault fault, int after_bytes, uint32_t code, int times) {
  fault_ = fault;
  fault_after_ = after_bytes;
  fault_code_ = code;
  fault_times_ = times;
}

void SccHead::clear_fault() {
  fault_ = SccFault::kNone;
  stuck_ = false;
  mute_ = false;
}

void SccHead::raise_error_code(uint32_t code) {
  error_code_ = true;
  data_out_ = code;
}

void SccHead::raise_error() { error_ = true; }

void SccHead::reset_frame() {
  if (!frame_.empty()) frames_.push_back(frame_);
  frame_.clear();
  parse_ = Parse::kIdle;
  ready_ = false;
  reply_pending_ = false;
}

void SccHead::end_frame() {
  frames_.push_back(frame_);
  frame_.clear();
  parse_ = Parse::kIdle;
}

uint32_t SccHead::read(uint32_t reg) {
  if (reg == status_reg_) {
    ++status_reads_;
    if (forced_status_) return *forced_status_;
    if (stuck_) return kStatusBusy;
    if (pending_) {
      if (busy_left_ > 0) {
        --busy_left_;
        return kStatusBusy;
      }
      complete_byte();
      if (stuck_) return kStatusBusy;
    }
    uint32_t status = 0;
    if (ack_ || ready_) status |= kStatusReady;
    if (error_code_) status |= kStatusErrorCode;
    if (error_) status |= kStatusError;
    ack_ = false;
    error_ = false;
    return status;
  }
  if (reg == data_reg_) {
    uint32_t value = data_out_;
    if (error_code_) {
      error_code_ = false;  // the host has read the code out
      return value;
    }
    if (ready_) {
      ready_ = false;
      answered_.push_back(static_cast<uint8_t>(value));
      if (parse_ == Parse::kReply) {
        ++index_;
        reply_pending_ = true;
        load_reply();
      }
    }
    return value;
  }
  return 0;
}

void SccHead::write(uint32_t reg, uint32_t value) {
  if (reg != data_reg_) return;
  ++data_writes_;
  uint32_t now = os::tick_count();
  if (parse_ != Parse::kIdle && now - last_byte_tick_ >= kFrameGapMs) reset_frame();
  last_byte_tick_ = now;
  error_code_ = false;
  ready_ = false;
  reply_pending_ = false;
  if (parse_ == Parse::kReply) parse_ = Parse::kEnd;  // the host ends the reply
  pending_ = true;
  pending_byte_ = static_cast<uint8_t>(value);
  busy_left_ = busy_reads_;
}

void SccHead::complete_byte() {
  pending_ = false;
  if (fault_ != SccFault::kNone) {
    if (fault_after_ > 0) {
      --fault_after_;
    } else {
      SccFault f = fault_;
      if (f == SccFault::kStuckBusy || f == SccFault::kMute) {
        fault_ = SccFault::kNone;
        if (f == SccFault::kStuckBusy) {
          stuck_ = true;
          return;
        }
        mute_ = true;
      } else {
        if (fault_times_ > 0 && --fault_times_ == 0) fault_ = SccFault::kNone;
        if (f == SccFault::kNoAck) return;  // the byte is lost
        received_.push_back(pending_byte_);
        frame_.push_back(pending_byte_);
        if (f == SccFault::kErrorCode) {
          answer_error(fault_code_);
        } else {
          error_ = true;
          reset_frame();
        }
        return;
      }
    }
  }
  received_.push_back(pending_byte_);
  frame_.push_back(pending_byte_);
  answer_error_ = false;
  take(pending_byte_);
  if (answer_error_) {
    answer_error(answer_code_);
    return;
  }
  ack_ = true;
  if (reply_pending_) load_reply();
}

void SccHead::answer_error(uint32_t code) {
  error_code_ = true;
  data_out_ = code;
  reset_frame();
}

void SccHead::load_reply() {
  reply_pending_ = false;
  if (mute_) return;
  if (parse_ == Parse::kReply) {
    uint8_t* bank = aux_target_ ? aux_[bank_] : memory_[bank_];
    data_out_ = bank[static_cast<uint8_t>(address_ + index_)];
  }
  ready_ = true;
}

void SccHead::take(uint8_t byte) {
  uint8_t* target = aux_target_ ? aux_[bank_] : memory_[bank_];
  switch (parse_) {
    case Parse::kIdle:
      aux_target_ = false;
      switch (byte) {
        case 0x81: bank_ = kShort1; long_frame_ = false; parse_ = Parse::kMode; break;
        case 0xC1: bank_ = kShort2; long_frame_ = false; parse_ = Parse::kOpen2; break;
        case 0x82: bank_ = kLong1; long_frame_ = true; parse_ = Parse::kLongAddress; break;
        case 0xC2: bank_ = kLong2; long_frame_ = true; parse_ = Parse::kOpen2; break;
        case 0x80: parse_ = Parse::kBridgeZero; break;
        case 0xFF: end_frame(); break;
        default: break;  // stray byte between frames
      }
      break;
    case Parse::kOpen2:
      if (byte == 0xF1) {
        parse_ = long_frame_ ? Parse::kLongAddress : Parse::kMode;
      } else {
        parse_ = Parse::kEnd;
      }
      break;
    case Parse::kLongAddress:
      address_ = byte;
      parse_ = Parse::kLongZero;
      break;
    case Parse::kLongZero:
      parse_ = Parse::kMode;
      break;
    case Parse::kMode:
      mode_ = byte;
      aux_target_ = false;
      if (byte == 0xFF) {
        end_frame();
      } else if (!long_frame_) {
        parse_ = (byte == 0x01 || byte == 0x02 || byte == 0x05) ? Parse::kShortAddress : Parse::kEnd;
      } else if (byte == 0x01 || byte == 0x06) {
        aux_target_ = byte == 0x06;
        parse_ = Parse::kValue;
      } else if (byte == 0x02 || byte == 0x07) {
        aux_target_ = byte == 0x07;
        parse_ = Parse::kReply;
        index_ = 0;
        reply_pending_ = true;
      } else if (byte == 0x05) {
        parse_ = Parse::kCountLow;
      } else {
        parse_ = Parse::kEnd;
      }
      break;
    case Parse::kShortAddress:
      address_ = byte;
      if (mode_ == 0x01) {
        parse_ = Parse::kValue;
      } else if (mode_ == 0x02) {
        parse_ = Parse::kReply;
        index_ = 0;
        reply_pending_ = true;
      } else {
        parse_ = Parse::kCountLow;
      }
      break;
    case Parse::kValue:
      target[address_] = byte;
      parse_ = Parse::kEnd;
      break;
    case Parse::kCountLow:
      count_ = byte;
      parse_ = Parse::kCountHigh;
      break;
    case Parse::kCountHigh:
      count_ |= static_cast<uint32_t>(byte) << 8;
      index_ = 0;
      parse_ = count_ ? Parse::kBlock : Parse::kEnd;
      break;
    case Parse::kBlock:
      target[static_cast<uint8_t>(address_ + index_)] = byte;
      if (++index_ == count_) parse_ = Parse::kEnd;
      break;
    case Parse::kReply:
    case Parse::kEnd:
      if (byte == 0xFF) end_frame();
      break;
    case Parse::kBridgeZero:
      parse_ = Parse::kBridge;
      break;
    default:
      take_bridge(byte);
      break;
  }
}

void SccHead::take_bridge(uint8_t byte) {
  switch (parse_) {
    case Parse::kBridge:
      switch (byte) {
        case 0xFF: end_frame(); break;
        case 0x05: parse_ = Parse::kBridgeCountLow; break;
        case 0x01: parse_ = Parse::kBridgeReadDevice; break;
        case 0x02:
        case 0x03: {
          uint8_t value;
          if (!bridge_read_byte(&value)) {
            answer_error_ = true;
            answer_code_ = kBridgeNoDevice;
            break;
          }
          data_out_ = value;
          reply_pending_ = true;
          break;
        }
        default: break;  // 0x00 and unknown commands do nothing
      }
      break;
    case Parse::kBridgeCountLow:
      count_ = byte;
      parse_ = Parse::kBridgeCountHigh;
      break;
    case Parse::kBridgeCountHigh:
      count_ |= static_cast<uint32_t>(byte) << 8;
      bridge_bytes_.clear();
      parse_ = count_ ? Parse::kBridgeData : Parse::kBridge;
      break;
    case Parse::kBridgeData:
      bridge_bytes_.push_back(byte);
      if (bridge_bytes_.size() == count_) {
        parse_ = Parse::kBridge;
        run_bridge_write();
      }
      break;
    case Parse::kBridgeReadDevice:
      bridge_read_device_ = byte;
      parse_ = Parse::kBridge;
      if (!bridge_present_[byte >> 4]) {
        answer_error_ = true;
        answer_code_ = kBridgeNoDevice;
      }
      break;
    default:
      break;
  }
}

// One write transaction on the bridge bus: device byte, word address, data.
// Data bytes wrap within their 16-byte page, as on a two-wire EEPROM.
void SccHead::run_bridge_write() {
  uint8_t device_byte = bridge_bytes_[0];
  int device = device_byte >> 4;
  if (!bridge_present_[device]) {
    answer_error_ = true;
    answer_code_ = kBridgeNoDevice;
    return;
  }
  if (bridge_bytes_.size() < 2) return;
  uint16_t pointer = static_cast<uint16_t>(((device_byte >> 1) & 7) * 256 + bridge_bytes_[1]);
  for (size_t i = 2; i < bridge_bytes_.size(); ++i) {
    uint16_t at = static_cast<uint16_t>((pointer & ~15u) | ((pointer + (i - 2)) & 15u));
    bridge_[device][at] = bridge_bytes_[i];
  }
  bridge_pointer_[device] = pointer;
  if (bridge_bytes_.size() > 2) {
    bridge_pointer_[device] =
        static_cast<uint16_t>((pointer & ~15u) | ((pointer + (bridge_bytes_.size() - 2)) & 15u));
  }
}

bool SccHead::bridge_read_byte(uint8_t* out) {
  int device = bridge_read_device_ >> 4;
  if (!bridge_present_[device]) return false;
  uint16_t& pointer = bridge_pointer_[device];
  *out = bridge_[device][pointer];
  pointer = static_cast<uint16_t>((pointer + 1) % kBridgeDeviceSize);
  return true;
}

}  // namespace sim::scc

// The byte handshake of the serial scan-code link and the frames of kind 1.
#include "murrel_internal.h"
#include "platform/os.h"
#include "port/dorvik.h"

namespace {

// Reads the status register until `done` holds for it or the wait time has
// passed. Gives the last status read; true when `done` held.
template <typename Done>
bool wait_status(Physical_port* port, uint16_t status_register, Done done, uint32_t* status) {
  uint32_t start = os::tick_count();
  for (;;) {
    *status = Dorvik_Input(port, status_register);
    if (done(*status)) return true;
    if (os::tick_count() - start >= murrel::kWaitMs) return false;
    os::sleep_ms(1);
  }
}

bool may_write(uint32_t s) { return (s & kSccBusy) == 0 || (s & (kSccErrorCode | kSccError)) != 0; }
bool answered(uint32_t s) { return (s & (kSccReady | kSccErrorCode | kSccError)) != 0; }

// One frame: bytes go out and come in until the first one that fails.
class Frame {
 public:
  Frame(Physical_port* port, uint16_t data_register, uint16_t status_register, int32_t* error)
      : port_(port), data_(data_register), status_(status_register), error_(error) {
    *error_ = kSccErrNone;
  }

  void out(uint32_t byte) {
    if (!ok_) return;
    int32_t code = kSccErrNone;
    ok_ = SCC_Output(data_, status_, byte & 0xFF, &code, port_) == 1;
    *error_ = code;
  }
  void out_block(const uint8_t* data, int32_t count) {
    for (int32_t i = 0; i < count && ok_; ++i) out(data[i]);
  }
  void in_block(uint8_t* data, int32_t count) {
    for (int32_t i = 0; i < count && ok_; ++i) {
      int32_t code = kSccErrNone;
      uint8_t byte = 0;
      ok_ = SCC_Input(data_, status_, &byte, &code, port_) == 1;
      if (ok_) data[i] = byte;
      *error_ = code;
    }
  }
  // The end byte goes out only when everything before it succeeded.
  int32_t end() {
    out(0xFF);
    return ok_ ? 1 : 0;
  }

 private:
  Physical_port* port_;
  uint16_t data_, status_;
  int32_t* error_;
  bool ok_ = true;
};

constexpr int32_t kMaxCount = 0xFFFF;  // a count travels as two bytes

// The arguments a frame of this mode reads from or writes to the buffer are
// present, and its count fits its two bytes.
bool frame_arguments_valid(const uint8_t* data, int32_t length, int32_t extra_count,
                           bool value_mode, bool counted_mode) {
  if (length < 0) return false;
  if (value_mode && data == nullptr) return false;
  if (!value_mode && length > 0 && data == nullptr) return false;
  if (counted_mode && length > kMaxCount - extra_count) return false;
  return true;
}

// Register frames: operations 1 and 2 (short: the address follows the mode
// byte) and 3 and 4 (long: the address follows the opening).
template <int Operation>
int32_t register_frame(Physical_port* port, uint16_t data_register, uint16_t status_register,
                       uint16_t address, int32_t mode, uint8_t* data, int32_t length, int32_t* error) {
  constexpr bool kShort = Operation == 1 || Operation == 2;
  bool value_mode = mode == 1 || (!kShort && mode == 6);
  bool read_mode = mode == 2 || (!kShort && mode == 5);
  bool block_mode = mode == 4;
  if (!value_mode && !read_mode && !block_mode) {
    length = 0;  // opening and end byte only
    data = nullptr;
  }
  if (!frame_arguments_valid(data, length, 0, value_mode, block_mode)) {
    *error = kSccErrNone;
    return 0;
  }
  const uint8_t a = static_cast<uint8_t>(address);
  const uint8_t low = static_cast<uint8_t>(length);
  const uint8_t high = static_cast<uint8_t>(length >> 8);

  Frame f(port, data_register, status_register, error);
  switch (Operation) {
    case 1: f.out(0x81); break;
    case 2: f.out(0xC1); f.out(0xF1); break;
    case 3: f.out(0x82); f.out(a); f.out(0x00); break;
    default: f.out(0xC2); f.out(0xF1); f.out(a); f.out(0x00); break;
  }
  if (kShort) {
    switch (mode) {
      case 1: f.out(0x01); f.out(a); f.out(data[0]); break;
      case 2: f.out(0x02); f.out(a); f.in_block(data, length); break;
      case 4: f.out(0x05); f.out(a); f.out(low); f.out(high); f.out_block(data, length); break;
      default: break;
    }
  } else {
    switch (mode) {
      case 1: f.out(0x01); f.out(data[0]); break;
      case 2: f.out(0x02); f.in_block(data, length); break;
      case 4: f.out(0x05); f.out(low); f.out(high); f.out_block(data, length); break;
      case 5: f.out(0x07); f.in_block(data, length); break;
      case 6: f.out(0x06); f.out(data[0]); break;
      default: break;
    }
  }
  return f.end();
}

// Operation 6 of kind 1: the head's bridge to its EEPROM. The device byte P
// takes bits 12-15 of the address to bits 4-7 and bits 8-10 to bits 1-3.
int32_t eeprom_bridge(Physical_port* port, uint16_t data_register, uint16_t status_register,
                      uint16_t address, int32_t mode, uint8_t* data, int32_t length, int32_t* error) {
  bool value_mode = mode == 1;
  bool known = mode == 1 || mode == 2 || mode == 4 || mode == 7 || mode == 8;
  if (!known) {
    length = 0;
    data = nullptr;
  }
  int32_t extra = mode == 4 ? 1 : mode == 8 ? 2 : 0;
  if (!frame_arguments_valid(data, length, extra, value_mode, mode == 4 || mode == 8)) {
    *error = kSccErrNone;
    return 0;
  }
  const uint8_t a = static_cast<uint8_t>(address);
  const uint8_t p = static_cast<uint8_t>(((address >> 12) & 0x0F) << 4 | ((address >> 8) & 0x07) * 2);
  const int32_t count = length + extra;
  const uint8_t low = static_cast<uint8_t>(count);
  const uint8_t high = static_cast<uint8_t>(count >> 8);

  Frame f(port, data_register, status_register, error);
  f.out(0x80);
  f.out(0x00);
  auto read_bytes = [&] {
    for (int32_t i = 0; i < length; ++i) {
      f.out(i == length - 1 ? 0x03 : 0x02);
      f.in_block(data + i, 1);
    }
  };
  switch (mode) {
    case 1:  // write one byte
      f.out(0x05); f.out(0x02); f.out(0x00); f.out(a); f.out(data[0]);
      break;
    case 2:  // read at the current address of the device byte A
      f.out(0x01); f.out(a | 1);
      read_bytes();
      break;
    case 4:
      f.out(0x05); f.out(low); f.out(high); f.out(a);
      f.out_block(data, length);
      break;
    case 7:  // random read: set the address, then read
      f.out(0x05); f.out(0x02); f.out(0x00); f.out(p); f.out(a);
      f.out(0x00);
      f.out(0x01); f.out(p | 1);
      read_bytes();
      break;
    case 8:  // page write
      f.out(0x05); f.out(low); f.out(high); f.out(p); f.out(a);
      f.out_block(data, length);
      break;
    default:
      break;
  }
  return f.end();
}

}  // namespace

VX_EXPORT int32_t SCC_Output(uint16_t data_register, uint16_t status_register, uint32_t byte, int32_t* error,
                             Physical_port* port) {
  int32_t scratch = 0;
  if (error == nullptr) error = &scratch;
  int32_t code = kSccErrNone;
  bool written = false;
  uint32_t status = 0;
  wait_status(port, status_register, may_write, &status);
  if (status & kSccErrorCode) {
    code = static_cast<int32_t>(Dorvik_Input(port, data_register));
  } else if (status & kSccError) {
    code = kSccErrFlag;
  } else if (status & kSccBusy) {
    code = kSccErrTimeout;
  } else {
    Dorvik_Output(port, data_register, byte & 0xFF);
    written = true;
  }
  // Wait for the answer to the byte (also after a failure, as the head may
  // still be finishing the previous one).
  bool ok = written;
  if (!wait_status(port, status_register, answered, &status)) {
    code = kSccErrNoAck;
    ok = false;
  } else if (written && (status & (kSccErrorCode | kSccError)) != 0) {
    // The head refused the byte: an error instead of the acknowledge.
    code = (status & kSccErrorCode) ? static_cast<int32_t>(Dorvik_Input(port, data_register)) : kSccErrFlag;
    ok = false;
  }
  *error = code;
  return ok ? 1 : 0;
}

VX_EXPORT int32_t SCC_Input(uint16_t data_register, uint16_t status_register, uint8_t* byte, int32_t* error,
                            Physical_port* port) {
  int32_t scratch = 0;
  if (error == nullptr) error = &scratch;
  if (byte == nullptr) {
    *error = kSccErrNone;
    return 0;
  }
  uint32_t status = 0;
  wait_status(port, status_register, answered, &status);
  if (status & kSccErrorCode) {
    *error = static_cast<int32_t>(Dorvik_Input(port, data_register));
    return 0;
  }
  if (status & kSccError) {
    *error = kSccErrFlag;
    return 0;
  }
  if (status & kSccReady) {
    *byte = static_cast<uint8_t>(Dorvik_Input(port, data_register));
    *error = kSccErrNone;
    return 1;
  }
  *error = kSccErrTimeout;
  return 0;
}

namespace murrel {

void install_framed(Communication_object* object) {
  object->slot[0] = register_frame<1>;
  object->slot[1] = register_frame<4>;
  object->slot[2] = register_frame<2>;
  object->slot[3] = register_frame<3>;
  object->slot[4] = idle_slot;
  object->slot[5] = eeprom_bridge;
}

}  // namespace murrel

// The simulated USB 2 cameras: descriptors, vendor requests, the command and
// block channels, and frame data delivered on the test's word.
#include "sim/usb_camera.h"

#include <cstdio>
#include <cstring>

namespace sim {

// The extern declaration in the header gives this constant external linkage; a const at namespace
// scope would otherwise be local to this source.
const char* const kUsbCameraGuid = "{B0FB3FB4-AD95-4A5C-974D-D59EB3D83171}";

// data_endpoint_ is the one endpoint whose descriptor follows set_packet_size: 0 on the FX2
// camera, 2 on the Nelto camera.
UsbCamera::UsbCamera(uint16_t product_id, uint32_t data_endpoint)
    : product_id_(product_id), data_endpoint_(data_endpoint) {}

UsbCamera::~UsbCamera() = default;

// Attaching needs a shared_ptr to the camera, which the constructor cannot supply, so it comes
// from self_. Nothing happens when the camera is already plugged in or self_ has not been set.
void UsbCamera::plug() {
  std::shared_ptr<UsbCamera> me = self_.lock();
  {
    std::lock_guard<std::mutex> g(lock_);
    if (plugged_ || !me) return;
    plugged_ = true;
  }
  // Called after lock_ is released: the mutex is not recursive, so a callback such as opened() on
  // this thread would otherwise deadlock.
  usbdrv::attach(kUsbCameraGuid, me);
}

void UsbCamera::unplug() {
  {
    std::lock_guard<std::mutex> g(lock_);
    plugged_ = false;
  }
  usbdrv::detach(this);
}

void UsbCamera::mute_replies(bool on) {
  std::lock_guard<std::mutex> g(lock_);
  muted_ = on;
}

void UsbCamera::set_overrun(bool on) {
  std::lock_guard<std::mutex> g(lock_);
  overrun_ = on;
}

void UsbCamera::set_packet_size(uint16_t bytes) {
  std::lock_guard<std::mutex> g(lock_);
  packet_size_ = bytes;
}

uint32_t UsbCamera::reset_parent_port_calls() const {
  std::lock_guard<std::mutex> g(lock_);
  return resets_;
}

uint32_t UsbCamera::opens() const {
  std::lock_guard<std::mutex> g(lock_);
  return opens_;
}

// Completes the read directly with error 0; mute_replies has no influence on frame data.
bool UsbCamera::deliver(uint32_t pipe, uint32_t n, uint8_t fill) {
  std::vector<uint8_t> bytes(n, fill);
  return usbdrv::complete_read(this, pipe, bytes.data(), n, 0);
}

bool UsbCamera::deliver(uint32_t pipe, const std::vector<uint8_t>& bytes) {
  return usbdrv::complete_read(this, pipe, bytes.data(), static_cast<uint32_t>(bytes.size()), 0);
}

bool UsbCamera::fail_read(uint32_t pipe, uint32_t error) { return usbdrv::complete_read(this, pipe, nullptr, 0, error); }

uint32_t UsbCamera::frame_length(uint32_t code) const {
  std::lock_guard<std::mutex> g(lock_);
  auto it = frame_lengths_.find(code);
  return it == frame_lengths_.end() ? 0 : it->second;
}

bool UsbCamera::started() const {
  std::lock_guard<std::mutex> g(lock_);
  return started_;
}

// Multi-byte fields are low byte first, so product id 0xA010 goes out as 10 A0. Fields not set
// below stay 0.
void UsbCamera::device_descriptor(uint8_t out[kUsbDeviceDescriptorBytes]) {
  memset(out, 0, kUsbDeviceDescriptorBytes);
  out[0] = 18;
  out[1] = 1;     // device
  out[2] = 0x00;  // USB 2.00
  out[3] = 0x02;
  out[7] = 64;
  out[8] = 0xD7;  // vendor 0x0BD7
  out[9] = 0x0B;
  out[10] = static_cast<uint8_t>(product_id_);
  out[11] = static_cast<uint8_t>(product_id_ >> 8);
  out[17] = 1;
}

// The endpoint is a zero-based index checked against the derived class's pipe_count(). The packet
// size is split low byte first: 512 becomes 00 02, 64 becomes 40 00.
bool UsbCamera::endpoint_descriptor(uint32_t endpoint, uint8_t out[kUsbEndpointDescriptorBytes]) {
  if (endpoint >= pipe_count()) return false;
  uint16_t size;
  {
    std::lock_guard<std::mutex> g(lock_);
    size = endpoint == data_endpoint_ ? packet_size_ : 512;
  }
  out[0] = 7;
  out[1] = 5;  // endpoint
  out[2] = static_cast<uint8_t>(endpoint + 1);
  out[3] = 2;  // bulk
  out[4] = static_cast<uint8_t>(size);
  out[5] = static_cast<uint8_t>(size >> 8);
  out[6] = 0;
  return true;
}

// Requests without a meaning here still succeed with a zeroed buffer, so the log is the way to see
// that they came. The derived cameras answer their own requests first and pass the rest on.
bool UsbCamera::vendor_in(uint32_t request, uint32_t value, uint32_t index, uint8_t* buffer, uint32_t length) {
  registers_.log().add(Access::Request, request, value, length);
  if (request == 0xAE && length >= 1) {
    std::lock_guard<std::mutex> g(lock_);
    buffer[0] = overrun_ ? 1 : 0;
    return true;
  }
  if (length) memset(buffer, 0, length);
  return true;
}

bool UsbCamera::vendor_out(uint32_t request, uint32_t value, uint32_t index, const uint8_t* buffer,
                           uint32_t length) {
  registers_.log().add(Access::Request, request, value, length);
  return true;
}

void UsbCamera::opened() {
  std::lock_guard<std::mutex> g(lock_);
  ++opens_;
}

void UsbCamera::reset_parent_port() {
  std::lock_guard<std::mutex> g(lock_);
  ++resets_;
}

// Called from reply_register, so it is a read of register 0x32 that marks the camera as started,
// not a write.
void UsbCamera::note_start(uint32_t reg) {
  if (reg != 0x32) return;
  std::lock_guard<std::mutex> g(lock_);
  started_ = true;
}

// The read is logged and a start is noted even while muted; only the answer is held back.
// note_start takes lock_ itself and so has to run outside the guarded block. The value goes out
// low byte first: 0x1234 as 34 12.
void UsbCamera::reply_register(uint32_t reply_pipe, uint32_t reg) {
  uint32_t v = registers_.read(reg, 2);
  note_start(reg);
  {
    std::lock_guard<std::mutex> g(lock_);
    if (muted_) return;
  }
  uint8_t reply[2] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)};
  usbdrv::complete_read(this, reply_pipe, reply, 2, 0);
}

// ---- FX2 ----------------------------------------------------------------------

Fx2Camera::Fx2Camera() : UsbCamera(0xA010, 0) {}

std::shared_ptr<Fx2Camera> Fx2Camera::create() {
  std::shared_ptr<Fx2Camera> c(new Fx2Camera);
  // self_ must be set before plug(), which otherwise returns without attaching.
  c->self_ = c;
  c->plug();
  return c;
}

uint32_t Fx2Camera::packet_length() const {
  std::lock_guard<std::mutex> g(lock_);
  return packet_length_;
}

void Fx2Camera::set_version(uint16_t v) {
  std::lock_guard<std::mutex> g(lock_);
  version_ = v;
}

// Each 3-byte item is an operation and a 16-bit value, low byte first: 1 selects a register, 2
// writes it, 3 asks for it on pipe 1. So 01 10 00 02 00 20 writes 0x2000 to register 16. The
// selection lasts across calls. Unknown operations and an incomplete last item are skipped, yet
// the whole length is reported as written.
int32_t Fx2Camera::write(uint32_t pipe, const uint8_t* data, uint32_t length) {
  if (pipe != 2) return -1;
  for (uint32_t i = 0; i + 3 <= length; i += 3) {
    uint32_t v = data[i + 1] | (data[i + 2] << 8);
    switch (data[i]) {
      case 1: selected_ = v; break;
      case 2: {
        registers_.write(selected_, v, 2);
        std::lock_guard<std::mutex> g(lock_);
        // Recomputed after every register write, whichever register it was. With 0x0800 in
        // register 16 and 1 in register 18 the length is 0x10800, or 67584 bytes. Between the two
        // writes it mixes a new half with an old one.
        uint32_t lo = registers_.peek(16), hi = registers_.peek(18);
        frame_lengths_[2] = lo | (hi << 16);
        break;
      }
      case 3: reply_register(1, selected_); break;
      default: break;
    }
  }
  return static_cast<int32_t>(length);
}

bool Fx2Camera::vendor_in(uint32_t request, uint32_t value, uint32_t index, uint8_t* buffer, uint32_t length) {
  if (request == 0xF1 && length >= 2) {
    // Logged here because this path returns without reaching the base class, which logs the other
    // requests.
    registers_.log().add(Access::Request, request, value, length);
    std::lock_guard<std::mutex> g(lock_);
    buffer[0] = static_cast<uint8_t>(version_);
    buffer[1] = static_cast<uint8_t>(version_ >> 8);
    return true;
  }
  return UsbCamera::vendor_in(request, value, index, buffer, length);
}

bool Fx2Camera::vendor_out(uint32_t request, uint32_t value, uint32_t index, const uint8_t* buffer,
                           uint32_t length) {
  if (request == 0xF2) {
    std::lock_guard<std::mutex> g(lock_);
    // The length travels in the request's value field; the buffer is not looked at.
    packet_length_ = value;
  }
  return UsbCamera::vendor_out(request, value, index, buffer, length);
}

// ---- Nelto --------------------------------------------------------------------

NeltoCamera::NeltoCamera() : UsbCamera(0xA026, 2) {}

std::shared_ptr<NeltoCamera> NeltoCamera::create() {
  std::shared_ptr<NeltoCamera> c(new NeltoCamera);
  c->self_ = c;
  c->plug();
  return c;
}

// Returns a copy. A code never touched gives 64 KiB of zeros without an entry being made for it.
std::vector<uint8_t> NeltoCamera::block(uint32_t code) const {
  std::lock_guard<std::mutex> g(lock_);
  auto it = blocks_.find(code);
  return it == blocks_.end() ? std::vector<uint8_t>(0x10000, 0) : it->second;
}

// Overlays the bytes and keeps the rest of the block. The memory grows when they run past 64 KiB:
// 32 bytes at 0xFFF0 make it 0x10010 bytes long.
void NeltoCamera::load_block(uint32_t code, uint32_t address, const std::vector<uint8_t>& bytes) {
  std::lock_guard<std::mutex> g(lock_);
  auto& b = blocks_[code];
  if (b.size() < 0x10000) b.resize(0x10000, 0);
  if (b.size() < address + bytes.size()) b.resize(address + bytes.size(), 0);
  memcpy(b.data() + address, bytes.data(), bytes.size());
}

uint32_t NeltoCamera::short_value(uint32_t code) const {
  std::lock_guard<std::mutex> g(lock_);
  auto it = short_values_.find(code);
  return it == short_values_.end() ? 0 : it->second;
}

std::vector<uint32_t> NeltoCamera::block_write_lengths() const {
  std::lock_guard<std::mutex> g(lock_);
  return block_writes_;
}

std::vector<std::string> NeltoCamera::block_log() const {
  std::lock_guard<std::mutex> g(lock_);
  return block_log_;
}

void NeltoCamera::switch_to_high_speed_after(uint32_t reopens) {
  std::lock_guard<std::mutex> g(lock_);
  switch_after_ = reopens;
}

void NeltoCamera::set_version(uint16_t v) {
  std::lock_guard<std::mutex> g(lock_);
  version_ = v;
}

bool NeltoCamera::vendor_in(uint32_t request, uint32_t value, uint32_t index, uint8_t* buffer, uint32_t length) {
  if (request == 0xF1 && length >= 2) {
    registers_.log().add(Access::Request, request, value, length);
    std::lock_guard<std::mutex> g(lock_);
    buffer[0] = static_cast<uint8_t>(version_);
    buffer[1] = static_cast<uint8_t>(version_ >> 8);
    return true;
  }
  if (request == 0xA8) {
    std::lock_guard<std::mutex> g(lock_);
    // Only noted here; opened() acts on it at the next open. The request then goes on to the base
    // class to be logged.
    switch_requested_ = true;
  }
  return UsbCamera::vendor_in(request, value, index, buffer, length);
}

// An open counts only when request 0xA8 came since the last counted one. With switch_after_ at 2,
// the sequence 0xA8, open, 0xA8, open sets the packet size to 512 at the second open. The base
// call must come before the guard because it takes lock_ too.
void NeltoCamera::opened() {
  UsbCamera::opened();
  std::lock_guard<std::mutex> g(lock_);
  if (!switch_requested_ || switch_after_ == 0) return;
  if (++reopens_since_switch_ >= switch_after_) packet_size_ = 512;
  switch_requested_ = false;
}

// Pipe 5 carries 4-byte register items: the operation in byte 0 and the value in bytes 2 and 3,
// with byte 1 ignored. For example, 01 00 32 00 03 00 00 00 selects register 0x32 and reads it,
// which also starts the camera. Pipe 1 carries block messages; any other pipe fails.
int32_t NeltoCamera::write(uint32_t pipe, const uint8_t* data, uint32_t length) {
  if (pipe == 5) {
    for (uint32_t i = 0; i + 4 <= length; i += 4) {
      uint32_t v = data[i + 2] | (data[i + 3] << 8);
      switch (data[i]) {
        case 1: selected_ = v; break;
        case 2: registers_.write(selected_, v, 2); break;
        case 3: reply_register(4, selected_); break;
        default: break;
      }
    }
    return static_cast<int32_t>(length);
  }
  if (pipe == 1) {
    {
      std::lock_guard<std::mutex> g(lock_);
      // Recorded before parsing, so messages that block_message ignores are counted as well. The
      // guard ends before the call because block_message locks again.
      block_writes_.push_back(length);
    }
    block_message(data, length);
    return static_cast<int32_t>(length);
  }
  return -1;
}

// A block write may span several messages: write_code_, write_address_ and write_due_ carry it
// from one call to the next. Bytes still due are therefore taken first, and only what follows them
// is read as a new header. A read request's answer is gathered under the lock and sent after it is
// released.
void NeltoCamera::block_message(const uint8_t* data, uint32_t length) {
  uint32_t i = 0;
  std::vector<uint8_t> answer;
  bool answer_read = false;
  {
    std::lock_guard<std::mutex> g(lock_);
    // The data of a block write in progress.
    while (write_due_ > 0 && i < length) {
      auto& b = blocks_[write_code_];
      if (b.size() < 0x10000) b.resize(0x10000, 0);
      if (write_address_ >= b.size()) b.resize(write_address_ + 1, 0);
      b[write_address_++] = data[i++];
      --write_due_;
    }
    // The whole message was data of the earlier write, or was empty.
    if (i == length) return;
    // A short write of a code below 32: (code, 0, 0, 4, 0, 0, high, low).
    if (i == 0 && length == 8 && data[3] == 4 && data[4] == 0 && data[5] == 0 && data[1] == 0 && data[2] == 0 &&
        usbdrv::pending_reads(this, 0) == 0) {
      // The value is high byte first, unlike the header fields below: 12 34 is 0x1234. With a read
      // queued on pipe 0 the same eight bytes are parsed as a block header instead.
      short_values_[data[0]] = (data[6] << 8) | data[7];
      char line[48];
      snprintf(line, sizeof line, "short %u 0x%04x", data[0], (data[6] << 8) | data[7]);
      block_log_.push_back(line);
      return;
    }
    if (length - i < 7) return;  // not a header: ignored
    // The header is seven bytes, low byte first: code, 16-bit address, 32-bit count. So 03 00 01
    // 10 00 00 00 means code 3, address 0x0100, 16 bytes.
    uint32_t code = data[i], address = data[i + 1] | (data[i + 2] << 8);
    // The top byte is widened to unsigned before the shift so that it cannot land in the sign bit
    // of an int.
    uint32_t count = data[i + 3] | (data[i + 4] << 8) | (data[i + 5] << 16) | (static_cast<uint32_t>(data[i + 6]) << 24);
    i += 7;
    char line[64];
    // Read and write headers look alike. A bare header is a read only if a read is already queued
    // on pipe 0, so the host must queue it first; otherwise the header opens a write whose data
    // comes in later messages.
    if (i == length && usbdrv::pending_reads(this, 0) != 0) {
      // A read request: the block's bytes go back on pipe 0.
      snprintf(line, sizeof line, "read %u 0x%04x %u", code, address, count);
      block_log_.push_back(line);
      auto& b = blocks_[code];
      if (b.size() < 0x10000) b.resize(0x10000, 0);
      // Sized to the full count and zeroed, so bytes asked for beyond the stored block come back
      // as 0.
      answer.assign(count, 0);
      for (uint32_t k = 0; k < count && address + k < b.size(); ++k) answer[k] = b[address + k];
      answer_read = !muted_;
    } else {
      snprintf(line, sizeof line, "%u 0x%04x %u", code, address, count);
      block_log_.push_back(line);
      if (code == 2 || code == 6) {
        uint32_t n = 0;
        // Takes only bytes from the header's own message; any of the four that are missing count
        // as 0.
        for (uint32_t k = 0; k < 4 && i + k < length; ++k) n |= static_cast<uint32_t>(data[i + k]) << (8 * k);
        frame_lengths_[code] = n;
      }
      write_code_ = code;
      write_address_ = address;
      // With a count of 1000 and 505 data bytes behind the header, 495 stay due for the next
      // messages. Data beyond the count in this message is dropped.
      write_due_ = count;
      while (write_due_ > 0 && i < length) {
        auto& b = blocks_[write_code_];
        if (b.size() < 0x10000) b.resize(0x10000, 0);
        if (write_address_ >= b.size()) b.resize(write_address_ + 1, 0);
        b[write_address_++] = data[i++];
        --write_due_;
      }
    }
  }
  if (answer_read) usbdrv::complete_read(this, 0, answer.data(), static_cast<uint32_t>(answer.size()), 0);
}

}  // namespace sim

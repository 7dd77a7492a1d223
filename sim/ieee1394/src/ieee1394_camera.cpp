// The simulated IEEE 1394 camera and its driver's control codes.
#include "sim/ieee1394_camera.h"

#include <cstring>

#include "platform/device.h"
#include "platform/setupapi_devices.h"
#include "platform/sync.h"

namespace sim {
namespace {

constexpr uint32_t kStartRegister = 0x4C8;
constexpr uint32_t kStopRegister = 0x4C0;
constexpr uint32_t kAckRegister = 0x7F8;
constexpr uint32_t kHandshake = 0x10000000;
constexpr uint32_t kRecordAddress = 0x10000004;
constexpr uint32_t kMaxBlock = 512;
constexpr uint32_t kChannelRegister = 0x408;
constexpr uint32_t kBandwidthRegister = 0x40C;

uint32_t get_be32(const uint8_t* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}
uint16_t get_be16(const uint8_t* p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }
void put_be32(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v >> 24);
  p[1] = static_cast<uint8_t>(v >> 16);
  p[2] = static_cast<uint8_t>(v >> 8);
  p[3] = static_cast<uint8_t>(v);
}
uint32_t get32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}
void put32(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }

bool refuse(uint32_t error) {
  os::set_last_error(error);
  return false;
}

}  // namespace

const Setup_guid Ieee1394Camera::kInterfaceClass = {
    0x9677DA88, 0xBE40, 0x4461, {0x87, 0x5B, 0xC3, 0x37, 0xE1, 0xB0, 0x3E, 0x70}};

std::shared_ptr<Ieee1394Camera> Ieee1394Camera::attach(const std::string& path) {
  auto camera = std::make_shared<Ieee1394Camera>(path);
  os::register_device(path, camera);
  setupapi::add_device_interface(kInterfaceClass, path);
  return camera;
}

Ieee1394Camera::Ieee1394Camera(std::string path) : path_(std::move(path)) {}
Ieee1394Camera::~Ieee1394Camera() = default;

void Ieee1394Camera::detach() {
  setupapi::remove_device_interface(path_);
  os::unregister_device(path_);
}

void Ieee1394Camera::script_handshake(std::vector<uint32_t> answers) {
  std::lock_guard<std::mutex> g(lock_);
  handshake_ = answers.empty() ? std::vector<uint32_t>{1} : std::move(answers);
}

uint32_t Ieee1394Camera::resources_held() const {
  std::lock_guard<std::mutex> g(lock_);
  return resources_;
}
uint32_t Ieee1394Camera::requests_outstanding() const {
  std::lock_guard<std::mutex> g(lock_);
  return static_cast<uint32_t>(requests_.size());
}
uint32_t Ieee1394Camera::frames_delivered() const {
  std::lock_guard<std::mutex> g(lock_);
  return delivered_;
}
uint32_t Ieee1394Camera::status_word() const {
  std::lock_guard<std::mutex> g(lock_);
  return status_;
}
bool Ieee1394Camera::streaming() const {
  std::lock_guard<std::mutex> g(lock_);
  return streaming_;
}
Ieee1394Camera::Transfer Ieee1394Camera::transfer() const {
  std::lock_guard<std::mutex> g(lock_);
  return transfer_;
}
uint32_t Ieee1394Camera::cancels() const {
  std::lock_guard<std::mutex> g(lock_);
  return cancels_;
}
os::EventHandle Ieee1394Camera::frame_event() const {
  std::lock_guard<std::mutex> g(lock_);
  return frame_event_;
}
os::EventHandle Ieee1394Camera::error_event() const {
  std::lock_guard<std::mutex> g(lock_);
  return error_event_;
}
uint32_t Ieee1394Camera::frame_slots() const {
  std::lock_guard<std::mutex> g(lock_);
  return announced_;
}

void Ieee1394Camera::set_head(Ieee1394Head* head) {
  std::lock_guard<std::mutex> g(lock_);
  head_ = head;
}
uint32_t Ieee1394Camera::frame_mismatches() const {
  std::lock_guard<std::mutex> g(lock_);
  return mismatches_;
}

bool Ieee1394Camera::fill_from_head(const FrameRequest& r) {
  std::vector<uint16_t> pixels;
  if (!head_->frame(&pixels)) return false;
  if (pixels.size() * 2 != transfer_.frame_bytes || pixels.size() * 2 != r.bytes) {
    ++mismatches_;
    return false;
  }
  for (size_t k = 0; k < pixels.size(); ++k) {
    r.target[2 * k] = static_cast<uint8_t>(pixels[k] >> 8);  // bus order
    r.target[2 * k + 1] = static_cast<uint8_t>(pixels[k]);
  }
  return true;
}

void Ieee1394Camera::store_status() {
  if (status_target_) *status_target_ = status_;
}

uint32_t Ieee1394Camera::deliver_frames(uint32_t n) {
  os::EventHandle event = 0;
  uint32_t done = 0;
  {
    std::lock_guard<std::mutex> g(lock_);
    if (!streaming_ || transfer_.enable == 0 || requests_.empty()) return 0;
    for (; done < n; ++done) {
      const FrameRequest& r = requests_[next_slot_ % requests_.size()];
      if (head_ != nullptr) {
        if (!fill_from_head(r)) break;
      } else {
        for (uint32_t k = 0; k + 1 < r.bytes; k += 2) {
          const uint16_t v = pixel_value(delivered_, k / 2);
          r.target[k] = static_cast<uint8_t>(v >> 8);  // bus order
          r.target[k + 1] = static_cast<uint8_t>(v);
        }
      }
      status_ |= (1u << (16 + delivered_ % 8)) | 4u;
      ++delivered_;
      ++next_slot_;
    }
    store_status();
    event = frame_event_;
  }
  if (done && event) os::set_event(event);
  return done;
}

void Ieee1394Camera::post_status(uint32_t word) {
  os::EventHandle event;
  {
    std::lock_guard<std::mutex> g(lock_);
    status_ = word;
    store_status();
    event = frame_event_;
  }
  if (event) os::set_event(event);
}

void Ieee1394Camera::raise_error() {
  os::EventHandle event;
  {
    std::lock_guard<std::mutex> g(lock_);
    event = error_event_;
  }
  if (event) os::set_event(event);
}

bool Ieee1394Camera::address_ok(const void* in, uint32_t in_size, uint32_t* low) const {
  if (in == nullptr || in_size < 8) return false;
  const auto* p = static_cast<const uint8_t*>(in);
  *low = get32(p);
  uint16_t high;
  std::memcpy(&high, p + 4, 2);
  // The register space above 0x8FFFFFFF is reached with high part 0xFFFF only.
  return high == (*low > 0x8FFFFFFFu ? 0xFFFF : 0);
}

bool Ieee1394Camera::own_address(uint32_t address) const {
  return address == kHandshake || address == kRecordAddress || address == kChannelRegister ||
         address == kBandwidthRegister;
}

bool Ieee1394Camera::read_quadlet(uint32_t address, uint32_t* value) {
  if (address == kHandshake && !handshake_left_.empty()) {
    const uint32_t v = handshake_left_.front();
    handshake_left_.pop_front();
    regs_.log().add(Access::Read, address, v, 4);
    *value = v;
    return true;
  }
  if (head_ != nullptr && !own_address(address)) {
    if (!head_->read_quadlet(address, value)) return false;
    regs_.log().add(Access::Read, address, *value, 4);
    return true;
  }
  *value = regs_.read(address, 4);
  return true;
}

bool Ieee1394Camera::write_quadlet(uint32_t address, uint32_t value) {
  if (head_ != nullptr && !own_address(address)) {
    // The stream and acknowledge registers are the head's too.
    if (!head_->write_quadlet(address, value)) return false;
    regs_.log().add(Access::Write, address, value, 4);
  } else {
    regs_.write(address, value, 4);
  }
  if (address == kStartRegister) streaming_ = true;
  if (address == kStopRegister) streaming_ = false;
  if (address == kAckRegister) {
    status_ &= ~(0x00FF0004u & ~value);
    store_status();
  }
  return true;
}

bool Ieee1394Camera::ioctl_overlapped(os::DeviceHandle, const std::string&, uint32_t code, const void* in,
                                      uint32_t in_size, void* out, uint32_t out_size, uint32_t* returned,
                                      os::Overlapped* ov) {
  regs_.log().add(Access::Request, code, in_size, out_size);
  switch (faults_.check(code)) {
    case Fault::None: break;
    case Fault::Removed: return refuse(os::kErrorDeviceNotConnected);
    default: return refuse(os::kErrorGenFailure);
  }
  std::lock_guard<std::mutex> g(lock_);
  if (hold_code_ != 0 && code == hold_code_ && ov) {
    held_.push_back(ov);
    return refuse(os::kErrorIoPending);
  }
  return answer(code, static_cast<const uint8_t*>(in), in_size, static_cast<uint8_t*>(out), out_size, returned,
                ov);
}

bool Ieee1394Camera::answer(uint32_t code, const uint8_t* in, uint32_t in_size, uint8_t* out, uint32_t out_size,
                            uint32_t* returned, os::Overlapped* ov) {
  uint32_t low = 0;
  switch (code) {
    case kSetEvents:
      if (in_size < 12) return refuse(os::kErrorInvalidParameter);
      frame_event_ = get32(in);
      error_event_ = get32(in + 4);
      return true;
    case kQuadletRead:
      if (!address_ok(in, in_size, &low) || out_size < 4) return refuse(os::kErrorInvalidParameter);
      {
        uint32_t v = 0;
        if (!read_quadlet(low, &v)) return refuse(os::kErrorGenFailure);
        put_be32(out, v);
      }
      *returned = 4;
      return true;
    case kQuadletWrite:
      if (!address_ok(in, in_size, &low) || out_size < 4) return refuse(os::kErrorInvalidParameter);
      if (!write_quadlet(low, get_be32(out))) return refuse(os::kErrorGenFailure);
      *returned = 4;
      return true;
    case kBlockRead:
      if (!address_ok(in, in_size, &low)) return refuse(os::kErrorInvalidParameter);
      if (head_ != nullptr && !own_address(low)) {
        std::vector<uint32_t> q(out_size / 4);
        if (!head_->read_block(low, q.data(), static_cast<uint32_t>(q.size()))) return refuse(os::kErrorGenFailure);
        for (size_t i = 0; i < q.size(); ++i) {
          regs_.log().add(Access::Read, low + 4 * static_cast<uint32_t>(i), q[i], 4);
          put_be32(out + 4 * i, q[i]);
        }
      } else {
        for (uint32_t i = 0; i + 4 <= out_size; i += 4) {
          uint32_t v = 0;
          if (!read_quadlet(low + i, &v)) return refuse(os::kErrorGenFailure);
          put_be32(out + i, v);
        }
      }
      *returned = out_size & ~3u;
      return true;
    case kBlockWrite:
      if (!address_ok(in, in_size, &low) || out_size > kMaxBlock) return refuse(os::kErrorInvalidParameter);
      if (head_ != nullptr && !own_address(low)) {
        std::vector<uint32_t> q(out_size / 4);
        for (size_t i = 0; i < q.size(); ++i) q[i] = get_be32(out + 4 * i);
        if (!head_->write_block(low, q.data(), static_cast<uint32_t>(q.size()))) return refuse(os::kErrorGenFailure);
        for (size_t i = 0; i < q.size(); ++i) regs_.log().add(Access::Write, low + 4 * static_cast<uint32_t>(i), q[i], 4);
      } else {
        for (uint32_t i = 0; i + 4 <= out_size; i += 4)
          if (!write_quadlet(low + i, get_be32(out + i))) return refuse(os::kErrorGenFailure);
      }
      *returned = out_size & ~3u;
      return true;
    case kRecordWrite: {
      if (!address_ok(in, in_size, &low) || low != kRecordAddress || out_size < 32)
        return refuse(os::kErrorInvalidParameter);
      Transfer t;
      t.enable = get_be16(out);
      t.zero = get_be16(out + 2);
      t.height = get_be16(out + 4);
      t.width = get_be16(out + 6);
      t.frame_count = get_be32(out + 8);
      t.field_a = get_be32(out + 12);
      t.field_c = get_be32(out + 16);
      t.zero2 = get_be32(out + 20);
      t.frame_bytes = get_be32(out + 24);
      t.checksum = get_be32(out + 28);
      uint32_t sum = 0;
      for (int i = 0; i < 28; ++i) sum += out[i];
      t.checksum_ok = sum == t.checksum;
      t.writes = transfer_.writes + 1;
      transfer_ = t;
      handshake_left_.assign(handshake_.begin(), handshake_.end() - 1);
      regs_.poke(kHandshake, t.checksum_ok ? handshake_.back() : 0);
      *returned = 32;
      return true;
    }
    case kQueryResources:
      if (out_size < 4) return refuse(os::kErrorInvalidParameter);
      put32(out, resources_);
      *returned = 4;
      return true;
    case kQueryRequests:
      if (out_size < 4) return refuse(os::kErrorInvalidParameter);
      put32(out, static_cast<uint32_t>(requests_.size()));
      *returned = 4;
      return true;
    case kAllocate:
      if (out_size < 4 || ov == nullptr) return refuse(os::kErrorInvalidParameter);
      resources_ = 1;
      status_target_ = reinterpret_cast<uint32_t*>(out);
      status_ov_ = ov;
      store_status();
      return refuse(os::kErrorIoPending);
    case kQueryFrames:
      if (out_size < 8) return refuse(os::kErrorInvalidParameter);
      put32(out, resources_);
      put32(out + 4, static_cast<uint32_t>(requests_.size()));
      *returned = 8;
      return true;
    case kAnnounceFrames:
      if (in_size < 4) return refuse(os::kErrorInvalidParameter);
      announced_ = get32(in);
      next_slot_ = 0;
      return true;
    case kFrameRequest: {
      if (in_size < 16 || ov == nullptr || out == nullptr) return refuse(os::kErrorInvalidParameter);
      const uint32_t bytes = get32(in), slot = get32(in + 4);
      if (bytes == 0 || out_size != bytes || slot >= announced_) return refuse(os::kErrorInvalidParameter);
      requests_.push_back(FrameRequest{slot, out, bytes, ov});
      return refuse(os::kErrorIoPending);
    }
    case kBusParameters: {
      if (out_size < 8) return refuse(os::kErrorInvalidParameter);
      const uint16_t a = 0x0800, b = 0x0001;
      const uint32_t c = 0x00000FA0;
      std::memcpy(out, &a, 2);
      std::memcpy(out + 2, &b, 2);
      std::memcpy(out + 4, &c, 4);
      *returned = 8;
      return true;
    }
    case kVersion:
      if (out_size < 12) return refuse(os::kErrorInvalidParameter);
      put32(out, 1);
      put32(out + 4, 4);
      put32(out + 8, 2);
      *returned = 12;
      return true;
    default: return refuse(os::kErrorInvalidParameter);
  }
}

void Ieee1394Camera::cancel(os::DeviceHandle) {
  std::lock_guard<std::mutex> g(lock_);
  ++cancels_;
  for (FrameRequest& r : requests_) os::complete_overlapped(r.ov, os::kErrorOperationAborted, 0);
  requests_.clear();
  for (os::Overlapped* ov : held_) os::complete_overlapped(ov, os::kErrorOperationAborted, 0);
  held_.clear();
  if (status_ov_) os::complete_overlapped(status_ov_, os::kErrorOperationAborted, 0);
  status_ov_ = nullptr;
  status_target_ = nullptr;
  resources_ = 0;
}

}  // namespace sim

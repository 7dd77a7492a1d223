#pragma once
// A simulated camera on an IEEE 1394 bus behind its device driver: the
// driver's control codes on a device name that SETUPAPI lists under the
// camera's interface class. The camera's address space holds big-endian
// quadlets (kept here as numbers); the driver keeps the isochronous
// resources, the queued frame requests (one per slot of the host's frame
// buffer), the status word it writes into the host's record, and the frame
// and error events the host gave it.
//
// Nothing runs by itself: a test delivers frames with deliver_frames(), so
// every run is deterministic.
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/ieee1394_driver.h"
#include "platform/overlapped_device.h"
#include "platform/setupapi.h"
#include "sim/base.h"

namespace sim {

// A camera head behind the camera's address space: it gets every quadlet
// the camera does not keep itself (the transfer handshake and record, the
// channel and bandwidth registers), and gives the frames. A false answer is
// a bus error to the host.
class Ieee1394Head {
 public:
  virtual ~Ieee1394Head() = default;
  virtual bool write_quadlet(uint32_t address, uint32_t value) = 0;
  virtual bool read_quadlet(uint32_t address, uint32_t* value) = 0;
  // Blocks, quadlet by quadlet unless the head takes them whole.
  virtual bool write_block(uint32_t address, const uint32_t* quadlets, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i)
      if (!write_quadlet(address + 4 * i, quadlets[i])) return false;
    return true;
  }
  virtual bool read_block(uint32_t address, uint32_t* quadlets, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i)
      if (!read_quadlet(address + 4 * i, &quadlets[i])) return false;
    return true;
  }
  // The next frame's 16-bit pixels, in the order they go to the host;
  // false when the head has none.
  virtual bool frame(std::vector<uint16_t>* pixels) = 0;
};

class Ieee1394Camera : public os::OverlappedDeviceDriver {
 public:
  // The driver's control codes.
  using Code = os::ieee1394::Driver_code;
  using enum os::ieee1394::Driver_code;
  static const Setup_guid kInterfaceClass;  // {9677DA88-BE40-4461-875B-C337E1B03E70}

  // The 32-byte transfer record the host last wrote, fields in host order.
  struct Transfer {
    uint16_t enable = 0, zero = 0, height = 0, width = 0;
    uint32_t frame_count = 0, field_a = 0, field_c = 0, zero2 = 0, frame_bytes = 0, checksum = 0;
    bool checksum_ok = false;
    int writes = 0;
  };

  // Registers the device name and announces it to SETUPAPI.
  static std::shared_ptr<Ieee1394Camera> attach(const std::string& path);
  explicit Ieee1394Camera(std::string path);
  ~Ieee1394Camera() override;
  // Takes the name and the interface away.
  void detach();
  const std::string& path() const { return path_; }

  // Quadlets by the low 32 bits of their address.
  RegisterFile& registers() { return regs_; }
  FaultPlan& faults() { return faults_; }
  // Requests seen, as "Q <code> in=<n> out=<n>" lines of the register log.

  // Frames: fills the next n slots of the queued frame requests in ring
  // order (16-bit pixels in bus order: pixel k of frame f is
  // pixel_value(f, k)), sets one status bit per frame (bits 16 to 23, by
  // frame number modulo 8) and bit 2 in the host's status word, and signals the frame event.
  // Only while streaming with the transfer enabled; returns frames delivered.
  uint32_t deliver_frames(uint32_t n);
  static uint16_t pixel_value(uint32_t frame, uint32_t k) {
    return static_cast<uint16_t>(frame * 0x0101u + k * 3u + 1u);
  }
  // Sets the status word as it is and signals the frame event (to test how
  // the host reads it; no slot is filled).
  void post_status(uint32_t word);
  // Signals the driver's error event.
  void raise_error();
  // The values the handshake quadlet 0x10000000 answers after the transfer
  // record was written (default {1}).
  void script_handshake(std::vector<uint32_t> answers);
  // A head behind the address space (not owned; null: none). With a head,
  // deliver_frames takes each frame from it, and a frame whose size is not
  // the transfer record's frame size is not delivered (counted instead).
  void set_head(Ieee1394Head* head);
  uint32_t frame_mismatches() const;
  // Requests with this code stay queued until cancelled (0 clears).
  void hold_requests(uint32_t code) { hold_code_ = code; }

  uint32_t resources_held() const;
  uint32_t requests_outstanding() const;
  uint32_t frames_delivered() const;
  uint32_t status_word() const;
  bool streaming() const;
  Transfer transfer() const;
  uint32_t cancels() const;
  // Events the host handed over, and whether the host's status record is held.
  os::EventHandle frame_event() const;
  os::EventHandle error_event() const;
  uint32_t frame_slots() const;  // frame requests announced

  bool ioctl_overlapped(os::DeviceHandle handle, const std::string& name, uint32_t code, const void* in,
                        uint32_t in_size, void* out, uint32_t out_size, uint32_t* returned,
                        os::Overlapped* ov) override;
  void cancel(os::DeviceHandle handle) override;

 private:
  struct FrameRequest {
    uint32_t slot;
    uint8_t* target;
    uint32_t bytes;
    os::Overlapped* ov;
  };
  bool address_ok(const void* in, uint32_t in_size, uint32_t* low) const;
  bool own_address(uint32_t address) const;
  bool write_quadlet(uint32_t address, uint32_t value);
  bool read_quadlet(uint32_t address, uint32_t* value);
  bool fill_from_head(const FrameRequest& r);
  void store_status();
  bool answer(uint32_t code, const uint8_t* in, uint32_t in_size, uint8_t* out, uint32_t out_size,
              uint32_t* returned, os::Overlapped* ov);

  std::string path_;
  RegisterFile regs_;
  FaultPlan faults_;
  mutable std::mutex lock_;
  uint32_t resources_ = 0;
  std::vector<FrameRequest> requests_;
  uint32_t announced_ = 0;
  uint32_t next_slot_ = 0;
  uint32_t delivered_ = 0;
  uint32_t status_ = 0;
  uint32_t* status_target_ = nullptr;
  os::Overlapped* status_ov_ = nullptr;
  os::EventHandle frame_event_ = 0, error_event_ = 0;
  bool streaming_ = false;
  Transfer transfer_;
  std::vector<uint32_t> handshake_{1};
  std::deque<uint32_t> handshake_left_;  // answers still to give
  uint32_t hold_code_ = 0;
  std::vector<os::Overlapped*> held_;
  uint32_t cancels_ = 0;
  Ieee1394Head* head_ = nullptr;
  uint32_t mismatches_ = 0;
};

}  // namespace sim

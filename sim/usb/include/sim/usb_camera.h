#pragma once
// Simulated USB 2 cameras behind usbdrvd: the FX2 link camera (product id
// 0xA010: command pipe 2, reply pipe 1, data pipe 0, 3-byte items) and the
// Nelto camera (product id 0xA026: register pipes 5/4, block pipes 1/0, data
// pipes 2 and 3, 4-byte items). Both attach under the links' interface GUID.
//
// Replies to register and block reads complete at once when the command
// arrives (unless the test mutes them); frame data arrives only when the test
// delivers it, one queued read at a time, so every interleaving with the
// port's data thread is chosen by the test.
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/usbdrv_device.h"
#include "sim/base.h"

namespace sim {

extern const char* const kUsbCameraGuid;  // "{B0FB3FB4-AD95-4A5C-974D-D59EB3D83171}"

class UsbCamera : public usbdrv::Device {
 public:
  ~UsbCamera() override;

  // Plug in and out. A camera plugged in again gets a new device path.
  void plug();
  void unplug();

  // Registers (16-bit) as the command channel sees them; the log records
  // "W reg=value/2" and "R reg=value/2" lines and "Q request" lines for the
  // vendor requests (value: the request's value, width: its length).
  RegisterFile& registers() { return registers_; }
  AccessLog& log() { return registers_.log(); }
  // Replies to register and block reads are withheld while muted.
  void mute_replies(bool on);
  // The camera's overrun flag, answered by vendor request 0xAE.
  void set_overrun(bool on);
  // The packet size the data endpoint reports (512 high speed, 64 full speed).
  void set_packet_size(uint16_t bytes);
  uint32_t reset_parent_port_calls() const;
  uint32_t opens() const;
  uint32_t product_id() const { return product_id_; }

  // Frame data: ends the oldest read queued on a data pipe with n bytes of
  // the value `fill` (or the given bytes); false when no read is queued.
  bool deliver(uint32_t pipe, uint32_t n, uint8_t fill);
  bool deliver(uint32_t pipe, const std::vector<uint8_t>& bytes);
  // Ends it with a transfer error (31, 170...) and no bytes.
  bool fail_read(uint32_t pipe, uint32_t error);
  uint32_t queued_reads(uint32_t pipe) const { return usbdrv::pending_reads(this, pipe); }
  uint32_t queued_length(uint32_t pipe) const { return usbdrv::pending_length(this, pipe); }

  // The frame length the camera was told (block commands 2 and 6 on the
  // Nelto camera; registers 16/18 on the FX2 camera) and whether it streams.
  uint32_t frame_length(uint32_t code = 2) const;
  bool started() const;

  // usbdrv::Device
  void device_descriptor(uint8_t out[kUsbDeviceDescriptorBytes]) override;
  bool endpoint_descriptor(uint32_t endpoint, uint8_t out[kUsbEndpointDescriptorBytes]) override;
  bool vendor_in(uint32_t request, uint32_t value, uint32_t index, uint8_t* buffer, uint32_t length) override;
  bool vendor_out(uint32_t request, uint32_t value, uint32_t index, const uint8_t* buffer,
                  uint32_t length) override;
  void opened() override;
  void reset_parent_port() override;

 protected:
  explicit UsbCamera(uint16_t product_id, uint32_t data_endpoint);
  // Answers a register read of the command channel on the reply pipe.
  void reply_register(uint32_t reply_pipe, uint32_t reg);
  void note_start(uint32_t reg);

  mutable std::mutex lock_;
  RegisterFile registers_;
  uint16_t product_id_;
  uint32_t data_endpoint_;
  uint16_t packet_size_ = 512;
  bool muted_ = false;
  bool overrun_ = false;
  bool started_ = false;
  bool plugged_ = false;
  uint32_t resets_ = 0;
  uint32_t opens_ = 0;
  uint32_t selected_ = 0;
  std::map<uint32_t, uint32_t> frame_lengths_;
  std::weak_ptr<UsbCamera> self_;
  template <class T> friend std::shared_ptr<T> make_camera();
};

// The FX2 link's camera.
class Fx2Camera : public UsbCamera {
 public:
  static std::shared_ptr<Fx2Camera> create();  // plugged in
  uint32_t pipe_count() const override { return 3; }
  int32_t write(uint32_t pipe, const uint8_t* data, uint32_t length) override;
  // The data packet length set with vendor request 0xF2 (0 before).
  uint32_t packet_length() const;
  // The 16-bit value vendor request 0xF1 answers.
  void set_version(uint16_t v);
  bool vendor_in(uint32_t request, uint32_t value, uint32_t index, uint8_t* buffer, uint32_t length) override;
  bool vendor_out(uint32_t request, uint32_t value, uint32_t index, const uint8_t* buffer,
                  uint32_t length) override;

 private:
  Fx2Camera();
  uint32_t packet_length_ = 0;
  uint16_t version_ = 0x0102;
};

// The Nelto camera: its block channel stores what each block code writes
// (code 3 is the NVRAM image, any code can be preloaded), short writes of
// codes below 32 land in `short_value`.
class NeltoCamera : public UsbCamera {
 public:
  static std::shared_ptr<NeltoCamera> create();  // plugged in
  uint32_t pipe_count() const override { return 6; }
  int32_t write(uint32_t pipe, const uint8_t* data, uint32_t length) override;
  // The block memory of a code (64 KiB + what was written past it).
  std::vector<uint8_t> block(uint32_t code) const;
  void load_block(uint32_t code, uint32_t address, const std::vector<uint8_t>& bytes);
  uint32_t short_value(uint32_t code) const;
  // The length of each write on the block pipe, in order.
  std::vector<uint32_t> block_write_lengths() const;
  // Block messages in arrival order: "code address count" (write) or "read code address count".
  std::vector<std::string> block_log() const;
  // Reopened after vendor request 0xA8 this many times, the camera comes up
  // at high speed (0: it stays as it is).
  void switch_to_high_speed_after(uint32_t reopens);
  void set_version(uint16_t v);
  bool vendor_in(uint32_t request, uint32_t value, uint32_t index, uint8_t* buffer, uint32_t length) override;
  void opened() override;

 private:
  NeltoCamera();
  void block_message(const uint8_t* data, uint32_t length);
  std::map<uint32_t, std::vector<uint8_t>> blocks_;
  std::map<uint32_t, uint32_t> short_values_;
  std::vector<std::string> block_log_;
  std::vector<uint32_t> block_writes_;
  // A block write in progress: its code, next address and bytes still due.
  uint32_t write_code_ = 0, write_address_ = 0, write_due_ = 0;
  std::vector<uint8_t> header_;
  uint32_t switch_after_ = 0, reopens_since_switch_ = 0;
  bool switch_requested_ = false;
  uint16_t version_ = 0x0201;
};

}  // namespace sim

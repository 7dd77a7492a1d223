#pragma once
// A simulated GigE camera head behind the capture-library stand-in: a file
// of 16-bit registers reached through the command channel on serial port 4,
// frames sent to the connected grabber (at a period the test sets, or a
// burst on demand), FIFO-overflow events and unplugging.
//
// Command channel: 3-byte items; (1, lo, hi) selects a register, (2, lo, hi)
// writes the value there, (3, 0, 0) reads it and queues its 2 answer bytes
// (little-endian); after each value the register number moves on by 2.
// Register 8: bit 0 starts streaming, bit 1 stops it.
//
// Frames have the grabber's saved format; pixel (x, y) of frame n (counted
// from 0 since the head was made) is pixel_value(n, x, y), 16-bit
// little-endian when the grabber expects 16 bits per pixel.
#include <atomic>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "gige/head.h"
#include "sim/base.h"

namespace sim {

class GigeHead : public gige::CameraHead {
 public:
  static constexpr uint32_t kCommandPort = 4;
  static constexpr uint32_t kControlRegister = 8;

  explicit GigeHead(gige::HeadIdentity identity);
  ~GigeHead() override;

  // A head on the network (registered with the stand-in) and its removal.
  static std::shared_ptr<GigeHead> plug(gige::HeadIdentity identity);
  // Puts an already built head (of any kind of GigeHead) on the network.
  static void plug_head(const std::shared_ptr<GigeHead>& head);
  static void unplug_all();

  RegisterFile& registers() { return registers_; }
  const RegisterFile& registers() const { return registers_; }
  // Command faults: an operation named by the register it starts at.
  // Error: the command is refused; Timeout: it is taken but never answered.
  FaultPlan& faults() { return faults_; }
  // Every command string received, in order.
  std::vector<std::vector<uint8_t>> commands() const;

  // Frames: one every period_ms of the platform's clock while streaming
  // (0: none by time); send_frames sends count frames now, streaming or not.
  void set_frame_period(uint32_t period_ms);
  void send_frames(uint32_t count);
  // One frame of an arbitrary size (bytes of value 0xEE).
  void send_raw_frame(uint32_t bytes);
  // Frames made by the head itself: every frame sent from now on carries
  // these 16-bit pixels (little-endian), as many as there are, whatever the
  // grabber expects (none: nothing is sent), until use_pattern_frames()
  // brings back the pattern of pixel_value.
  void set_frame_pixels(std::vector<uint16_t> pixels);
  // Several frames made by the head, sent in turn from now on (frame k is
  // frames[k % n]); every pixel carries k / n, the number of the turn, in
  // the bits stamp_mask << stamp_shift (a mask of 0 leaves the pixels as
  // they are). A frame without pixels is not sent.
  void set_frame_sequence(std::vector<std::vector<uint16_t>> frames, uint16_t stamp_mask = 0,
                          uint32_t stamp_shift = 0);
  void use_pattern_frames();
  // The grabber's FIFO overflowed.
  void overflow();
  // The link goes down (commands fail, nothing more is sent) or up again.
  void set_link(bool up) { link_.store(up); }

  bool streaming() const { return streaming_.load(); }
  bool connected() const;
  uint32_t frames_sent() const { return frames_sent_.load(); }
  // The format of the last frame sent (the grabber's saved configuration).
  gige::ImageFormat last_format() const;
  // The extensions the head offers (4096 by default).
  void set_extension(uint32_t id, bool offered);

  static uint16_t pixel_value(uint32_t frame, uint32_t x, uint32_t y) {
    return static_cast<uint16_t>(((frame & 0xF) << 12) | ((y & 0x3F) << 6) | (x & 0x3F));
  }

  // gige::CameraHead
  gige::HeadIdentity identity() const override { return identity_; }
  bool link_up() const override { return link_.load(); }
  void attach(gige::FrameSink* sink) override;
  bool serial_send(uint32_t port, const uint8_t* bytes, uint32_t length) override;
  uint32_t serial_receive(uint32_t port, uint8_t* out, uint32_t length) override;
  void serial_reset(uint32_t port) override;
  bool has_extension(uint32_t id) const override;

 protected:
  // Register 8 written: bit 0 starts streaming, bit 1 stops it. A head with
  // more run control extends it.
  virtual void control_written(uint32_t value);
  // A data port of the head: consecutive values of one command all go to it
  // (the register number does not move on).
  virtual bool fifo_register(uint32_t) const { return false; }

 private:
  void on_clock(uint32_t now);
  // Caller holds lock_.
  void send_one_locked();

  const gige::HeadIdentity identity_;
  RegisterFile registers_;
  FaultPlan faults_;
  std::atomic<bool> link_{true};
  std::atomic<bool> streaming_{false};
  std::atomic<uint32_t> frames_sent_{0};
  int observer_ = 0;

  mutable std::mutex lock_;  // sink, period, answers, commands, extensions
  gige::FrameSink* sink_ = nullptr;
  uint32_t period_ = 0;
  uint32_t next_due_ = 0;
  uint32_t frame_number_ = 0;
  gige::ImageFormat last_format_;
  bool own_frames_ = false;
  std::vector<std::vector<uint16_t>> frame_sequence_;
  uint16_t stamp_mask_ = 0;
  uint32_t stamp_shift_ = 0;
  uint32_t own_sent_ = 0;  // frames of the sequence sent since it was set
  std::deque<uint8_t> answers_;
  std::vector<std::vector<uint8_t>> commands_;
  std::map<uint32_t, bool> extensions_;
};

}  // namespace sim

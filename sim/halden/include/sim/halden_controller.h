#pragma once
// A simulated Halden THESSEL-100 behind a simulated FTDI bridge. It parses
// the write frames [command, high, low, 0] and read requests [0x80 + n, 0]
// the host sends, keeps commands 1 to 32 with a log, and answers each with
// 2 bytes after its reply delay on the virtual clock (not commands 21 and
// 22; the escape frames FE 20 and FD FD are only logged). Command 21 with k
// streams k frames (0: until stopped), one per exposure period, sized by the
// region commands; each 16-bit little-endian pixel encodes the frame, the
// row and the first sensor column of its group, so a frame proves the
// region programming.
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "sim/ftdi_device.h"

namespace sim {

class HaldenController {
 public:
  struct Config {
    std::string description = "THESSEL-100 1024x64 B";  // names sensor 108 for discovery
    int32_t columns = 1024;     // sensor pixels along the line
    int32_t rows = 64;          // sensor rows, divided by the y group size
    int32_t pre_pixels = 0;     // the chip's pixels before the first region
    uint32_t reply_delay_ms = 5;
  };
  struct Entry {
    int32_t command;  // 1..32; 0x80 + n for a read; 0xFE / 0xFD for escape frames
    int32_t value;
    uint32_t time;
  };
  struct Span {
    int32_t start, end;  // sensor columns, 1-based inclusive
  };

  explicit HaldenController(const Config& config);
  ~HaldenController();
  HaldenController(const HaldenController&) = delete;
  HaldenController& operator=(const HaldenController&) = delete;

  std::shared_ptr<FtdiDevice> device() const { return device_; }
  std::vector<Entry> log() const { return log_; }
  void clear_log() { log_.clear(); }
  int32_t value(int32_t command) const;  // last value of a command, -1 if never sent
  void set_read_value(int32_t number, int32_t value) { reads_[number] = value; }
  uint8_t bank_a(int32_t address) const;
  uint8_t bank_b(int32_t address) const;

  // The sensor the host set: its rows and the pixels before the first region.
  void set_sensor(int32_t rows, int32_t pre_pixels) {
    config_.rows = rows;
    config_.pre_pixels = pre_pixels;
  }
  // Faults.
  void set_reply_delay(uint32_t ms) { config_.reply_delay_ms = ms; }
  void set_split_replies(bool on) { split_ = on; }
  // The k-th exchange from now (1 = the next) gets no reply.
  void fail_exchange(int32_t k) { fail_at_ = exchanges_ + k; }
  void stop_replies(bool on) { mute_ = on; }
  // Frames stop halfway through the next one.
  void stall_next_frame() { stall_ = true; }

  // What the programming asked for.
  std::vector<Span> regions() const { return regions_; }
  int32_t group_x() const;
  int32_t group_y() const;
  int32_t frame_width() const;
  int32_t frame_height() const;
  uint32_t frame_period_ms() const;
  int32_t frames_sent() const { return frames_sent_; }
  static uint16_t pixel(int32_t frame, int32_t row, int32_t column);

 private:
  std::vector<uint8_t> on_write(const std::vector<uint8_t>& bytes);
  void on_clock(uint32_t now);
  void answer(uint16_t value, uint32_t now);
  std::vector<uint8_t> frame_bytes(int32_t frame) const;

  Config config_;
  std::shared_ptr<FtdiDevice> device_;
  int observer_ = -1;
  std::vector<uint8_t> pending_in_;
  std::vector<Entry> log_;
  int32_t commands_[33];
  std::map<int32_t, int32_t> reads_;
  std::map<int32_t, uint8_t> bank_a_, bank_b_;
  std::vector<Span> regions_;
  int32_t pending_skip_ = 0;
  struct Delivery {
    uint32_t due;
    std::vector<uint8_t> bytes;
  };
  std::deque<Delivery> deliveries_;
  bool split_ = false, mute_ = false, stall_ = false;
  int64_t exchanges_ = 0, fail_at_ = -1;
  // Streaming.
  bool streaming_ = false;
  int32_t frames_left_ = 0;
  int32_t frames_sent_ = 0;
  uint32_t next_frame_due_ = 0;
};

}  // namespace sim

#pragma once
// A simulated TJV-100 low-cost spectroscopy controller behind the simulated
// ECP port of sim/pci: the ECP driver passes the port's registers to it.
// Registers 1 to 32 are logged with their virtual time and kept; reads of
// 0x80 + n answer the temperature code (0x80), the lock (0x8C), the memory
// banks (0x82 bank B after register 4, 0x83 bank A after register 3) and
// scripted values; register 21 starts k frames (0: until stopped) and
// register 7 = 0 stops them.
//
// Frames: one per exposure period (register 5 in 5 ms steps, at least 1 ms)
// on the virtual clock, through the ECP driver's ring. A frame has the
// sensor's rows (set_sensor) of register 14 / register 12 pixels; the
// region starts at sensor column register 13 - pre_pixels + 1. Each 16-bit
// pixel is pixel(frame, row, first sensor column of its group), the frame
// counted from 0 at each start, so a frame proves the region programming.
#include <cstdint>
#include <map>
#include <vector>

#include "sim/base.h"
#include "sim/pci_card.h"

namespace sim {

class Tjv100Controller : public RegisterController {
 public:
  struct Entry {
    int32_t reg;
    int32_t value;
    uint32_t time;
  };
  // Attaches itself to the system's ECP port until it goes away.
  explicit Tjv100Controller(SimPciSystem& system);
  ~Tjv100Controller() override;
  Tjv100Controller(const Tjv100Controller&) = delete;
  Tjv100Controller& operator=(const Tjv100Controller&) = delete;

  std::vector<Entry> log() const { return log_; }
  void clear_log() { log_.clear(); }
  int32_t value(int32_t reg) const;  // last value written, -1 if never
  void set_read_value(int32_t number, int32_t value) { reads_[number] = value; }
  uint8_t bank_a(int32_t address) const;
  uint8_t bank_b(int32_t address) const;
  bool running() const { return running_; }
  int32_t frames_asked() const { return frames_asked_; }
  int32_t starts() const { return starts_; }
  // The single readout region the programming asked for (sensor columns).
  int32_t region_start(int32_t pre_pixels) const { return value(13) - pre_pixels + 1; }
  int32_t region_length() const { return value(14); }

  // The sensor the host set: its rows and the pixels before the first column.
  void set_sensor(int32_t rows, int32_t pre_pixels) {
    rows_ = rows;
    pre_pixels_ = pre_pixels;
  }
  int32_t frame_width() const;
  int32_t frame_height() const { return rows_; }
  uint32_t frame_period_ms() const;
  int32_t frames_sent() const { return frames_sent_; }
  static uint16_t pixel(int32_t frame, int32_t row, int32_t column);

 private:
  void on_write(int32_t reg, int32_t value);
  int32_t on_read(int32_t number) const;
  void on_clock(uint32_t now);
  std::vector<uint16_t> frame(int32_t n) const;

  SimPciSystem& system_;
  int observer_ = 0;
  std::vector<Entry> log_;
  int32_t regs_[33];
  std::map<int32_t, int32_t> reads_;
  std::map<int32_t, uint8_t> bank_a_, bank_b_;
  bool running_ = false;
  int32_t frames_asked_ = 0, starts_ = 0;
  int32_t rows_ = 1, pre_pixels_ = 0;
  int32_t frames_sent_ = 0;
  uint32_t next_frame_due_ = 0;
};

}  // namespace sim

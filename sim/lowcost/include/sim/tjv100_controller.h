#pragma once
// A simulated TJV-100 low-cost spectroscopy controller on a register file
// (the simulated ECP port's registers): registers 1 to 32 are logged with
// their virtual time and kept; reads of 0x80 + n answer the temperature
// code (0x80), the lock (0x8C), the memory banks (0x82 bank B after
// register 4, 0x83 bank A after register 3) and scripted values; register
// 21 starts k frames (0: until stopped) and register 7 = 0 stops them.
#include <cstdint>
#include <map>
#include <vector>

#include "sim/base.h"

namespace sim {

class Tjv100Controller {
 public:
  struct Entry {
    int32_t reg;
    int32_t value;
    uint32_t time;
  };
  explicit Tjv100Controller(RegisterFile& registers);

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

 private:
  void on_write(int32_t reg, int32_t value);
  int32_t on_read(int32_t number) const;

  std::vector<Entry> log_;
  int32_t regs_[33];
  std::map<int32_t, int32_t> reads_;
  std::map<int32_t, uint8_t> bank_a_, bank_b_;
  bool running_ = false;
  int32_t frames_asked_ = 0, starts_ = 0;
};

}  // namespace sim

#pragma once
// A simulated two-wire serial EEPROM of 2048 bytes (eight blocks of 256
// bytes, 16-byte pages) hanging on two bits of one port register, driven bit
// by bit by the host.
//
// Writing the register sets the host's lines: bit 0 the data line (1 =
// released), bit 1 the clock line. The data line is the wired AND of the host
// and the EEPROM. The port's input register shifts the data line in at every
// rising clock edge: bit 0 is the level sampled at the last rising edge, and
// after eight clock pulses the low 8 bits hold the eight samples (the first
// in bit 7).
//
// When one write changes both lines, the change is taken in the order that
// makes no start or stop condition (data while the clock is low).
#include <cstdint>
#include <vector>

namespace sim::scc {

class TwoWireEeprom {
 public:
  static constexpr int kSize = 2048;
  static constexpr int kPageSize = 16;

  struct BusEvent {
    enum Kind { kStart, kStop, kByteIn, kByteOut } kind;
    uint8_t value = 0;  // the byte (kByteIn from the host, kByteOut to the host)
    bool acked = false; // kByteIn: the EEPROM acknowledged; kByteOut: the host did
  };

  // `line_register` is the port register of the two lines; `select` the
  // device select code in bits 4-7 of the device byte (0xA0).
  explicit TwoWireEeprom(uint32_t line_register, uint8_t select = 0xA0);

  uint32_t line_register() const { return reg_; }
  bool owns(uint32_t reg) const { return reg == reg_; }
  uint32_t read(uint32_t reg);
  void write(uint32_t reg, uint32_t value);

  std::vector<uint8_t>& memory() { return memory_; }
  // After each completed write the EEPROM refuses this many selections while
  // it programs its cells.
  void set_write_cycle_refusals(int n) { write_cycle_refusals_ = n; }
  // An absent EEPROM acknowledges nothing.
  void set_present(bool present) { present_ = present; }

  const std::vector<BusEvent>& events() const { return events_; }
  int line_writes() const { return line_writes_; }
  int line_reads() const { return line_reads_; }
  int writes_committed() const { return writes_committed_; }
  void clear_log();

 private:
  enum class Phase { kIdle, kReceive, kReceiveAck, kSend, kSendAck, kIgnore };

  void on_start();
  void on_stop();
  void on_rise();
  void on_fall();
  void set_clock(bool high);
  void set_data(bool high);
  bool line() const { return sda_host_ && sda_device_; }

  uint32_t reg_;
  uint8_t select_;
  std::vector<uint8_t> memory_;
  bool present_ = true;
  int write_cycle_refusals_ = 0;
  int refusals_left_ = 0;

  bool sda_host_ = true, scl_ = true;
  bool sda_device_ = true;
  uint8_t shift_in_ = 0xFF;

  Phase phase_ = Phase::kIdle;
  int bit_ = 0;
  uint8_t byte_ = 0;
  bool ack_ = false;
  bool addressed_ = false;  // the device byte was taken
  bool reading_ = false;
  bool have_address_ = false;
  bool just_addressed_ = false;
  uint8_t block_ = 0;
  uint16_t pointer_ = 0;
  std::vector<uint8_t> page_data_;
  uint16_t page_start_ = 0;

  std::vector<BusEvent> events_;
  int line_writes_ = 0;
  int line_reads_ = 0;
  int writes_committed_ = 0;
};

}  // namespace sim::scc

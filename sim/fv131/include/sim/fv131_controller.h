#pragma once
// The simulated FV131 controller on the simulated PCI card's link. It answers
// as the controller does to what the FV131 family writes:
//   - registers 0-26 are write-only (reads answer 0) and every write is kept
//     (`writes`, `last`); 0 is the control word, 14 the mode word, both
//     decoded below;
//   - register 2 sets the scan address; each special output with selector 0
//     stores its byte there and moves on; a byte at or beyond 32768 is
//     refused and counted (`refused_scan_bytes`);
//   - register 18 written with 0 rewinds the look-up table; each write to
//     register 16 stores the next of its 32768 entries (beyond: refused and
//     counted);
//   - registers 8 (exponent, 0x80: microseconds) and 6 (mantissa) the
//     exposure, 4 the program start (the page << 8 of the readout preset);
//   - register 26 bit 0x40: the two-half readout (the engine's dual
//     readout over `sensor`, the geometry of the head's chip);
//   - registers 38/40 the head's bit-driven bus (sim::HeadBus) with the head
//     EEPROM on select 28, device 0xA0, holding NVRAM page 1 ("ZZ") at 0.
// Start and stop (valid for every version and for the family's start, start
// run, stop and stop run sequences): a control word with neither 0x20 nor
// 0x40 arms the controller; a write to any register but 6 and 8 disarms it;
// the next control word with 0x40 starts it with the exposure then in 6/8.
// While running, a control word with 0x40 and 0x08 takes the exposure then
// in 6/8 (the online change); two zeroings of 6/8 in a row stop it, and so
// does register 24 written with 0 in the counted mode. With mode-word bit
// 0x40 and register 24 at n >= 1 a start delivers n frames and stops; a
// zeroing of 6/8 right after a start followed by a control word with 0x40
// but without 0x08 makes the run a single exposure (the start run of the
// versions without the counted mode).
// While running it executes the program at the start address with the
// shared scan engine and delivers one frame per exposure plus program time
// on the virtual clock through the card's DMA (while the DMA is on).
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "sim/head_bus.h"
#include "sim/pci_card.h"
#include "sim/scan_engine.h"

namespace sim {

struct Fv131ControlWord {
  bool flag01, flag02, flag04, flag08, bit20, bit40, flag80, bit400;
  uint32_t code;  // bits 0x10, 0x100, 0x200
  static Fv131ControlWord decode(uint32_t word);
};

struct Fv131ModeWord {
  uint32_t base;  // bits 0x0010, 0x0008, 0x1000 of the readout code
  bool flag01, timing02, flag04, flag20, flag40, flag80, bit100, flag2000;
  uint32_t field;  // bits 9-11
  static Fv131ModeWord decode(uint32_t word);
};

class Fv131Controller : public ControllerLink, public HeadBus {
 public:
  static constexpr uint32_t kScanMemoryBytes = 32768;
  static constexpr uint32_t kLutEntries = 32768;
  static constexpr uint32_t kEepromSelect = 28, kEepromDevice = 0xA0;

  Fv131Controller(SimPciSystem& system, int card);
  ~Fv131Controller() override;
  Fv131Controller(const Fv131Controller&) = delete;
  Fv131Controller& operator=(const Fv131Controller&) = delete;

  void write_register(uint32_t reg, uint32_t value, uint32_t width) override;
  uint32_t read_register(uint32_t reg, uint32_t width) override;
  void special_output(uint32_t selector, uint32_t value) override;

  // NVRAM page 1 as the head holds it: "ZZ", the head's serial text.
  static std::vector<uint8_t> page1(const std::string& serial = "FV131-0131");

  // ---- What the host wrote ---------------------------------------------------------------
  std::vector<std::pair<uint32_t, uint32_t>> writes;  // registers 0-26, in order
  uint32_t last[27] = {};
  Fv131ControlWord control() const { return Fv131ControlWord::decode(last[0]); }
  Fv131ModeWord mode() const { return Fv131ModeWord::decode(last[14]); }
  // The exposure in 6/8 now, in ms.
  double exposure_registers_ms() const;

  std::vector<uint8_t> scan_memory;
  uint32_t scan_address = 0;
  uint32_t refused_scan_bytes = 0;
  std::vector<uint8_t> lut;
  uint32_t lut_position = 0;
  uint32_t refused_lut_bytes = 0;
  uint32_t program_start() const { return last[4]; }
  // The head's chip as the two-half readout needs it (all lines, the
  // clocks of a line).
  ScanSensor sensor;
  bool two_half_readout() const { return (last[26] & 0x40u) != 0; }

  // ---- Running -----------------------------------------------------------------------------
  bool armed() const { return armed_; }
  bool running() const { return running_; }
  double exposure_ms() const { return exposure_ms_; }  // the run's exposure
  uint32_t starts = 0;
  // The time of each scan operation (microseconds, indexed as the scan
  // engine takes them); 1 microsecond each until set.
  double op_times_us[32];
  // The frames delivered and the last one (with the engine's error when
  // the program failed: nothing is delivered then).
  uint32_t frames = 0;
  uint32_t failed_frames = 0;
  ScanFrame last_frame;
  // The frame the program at the start address makes now (nothing sent).
  ScanFrame execute() const;
  // One frame cycle in ms: the exposure plus the program's time (at least 1 ms).
  double cycle_ms() const;

 private:
  void take_control(uint32_t word);
  void take_exposure_write(uint32_t reg, uint32_t value);
  void start();
  void stop();
  void on_clock(uint32_t now);
  bool deliver();
  ScanMode scan_mode() const;

  SimPciSystem& system_;
  int card_;
  int observer_ = 0;
  RegisterFile others_;
  bool armed_ = false, running_ = false;
  double exposure_ms_ = 0;
  double next_due_ms_ = 0;
  uint32_t counted_left_ = 0;  // frames left in the counted mode (0: free running)
  int zeroings_ = 0;           // zeroings of 6/8 in a row
  bool exponent_zero_ = false; // register 8 was just written with 0
  bool just_started_ = false;  // no write but 6/8 since the start
  bool single_pending_ = false; // a zeroing right after the start
};

}  // namespace sim

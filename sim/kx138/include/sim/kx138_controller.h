#pragma once
// A simulated KX138 controller on the simulated PCI card's link.
//   - 32 reads the installed-options byte (`options`); 34 reads the version
//     byte (`version`) while register 48 holds 0xFF, else 0.
//   - 0, 2, 36 and 46 read as strobes (0). Writing 0 to register 2 starts
//     the controller; reading register 2 stops it.
//   - 4, 6, 26, 28, 36, 38, 40, 42, 44, 48, 50, 52, 54, 64: every write is
//     kept (`image`) and logged in order (`image_writes`).
//   - 8: the auxiliary port; writes are kept (`aux_writes`), reads answer
//     `aux_input`.
//   - Patterns: between a write of 0 to register 46 and the next read of 46,
//     the bytes written to 32 (x pattern) and 34 (y pattern) assemble words,
//     high byte first. Each bracket that carried bytes is kept as a block
//     with its byte counts and becomes the pattern the controller runs.
//   - Frames: while started, one frame per period on the virtual clock
//     (the exposure from the counter bytes 40/42/44 and the time base of
//     bit 0x01 of register 38, plus kReadoutMs), sent through the card's
//     DMA while the card's DMA is on.
// A frame walks the x pattern: a read word shifts `count` lines (binning
// them) and then walks the y pattern, where a read word shifts `count`
// pixels into one output pixel; words without the read flag shift without
// reading. A pattern ends at its first word with 0x8000 and without 0x1000.
// Each pixel is (line shifts since the frame start mod 256) << 8 | (pixel
// shifts since the line start mod 256), as the KX133 simulator makes them.
// Behind the image come the trailer pixels register 26 asks for: one
// (kTrailerBit1) while bit 0x02 is set, two (kTrailerBit2, + 1) while 0x04 is.
//
// Further registers:
//   - 24, 26: the 65536-entry look-up table. A write of 26 with both 0x10
//     and 0x20 resets the table address; 0x20 alone is write mode (each
//     write of 24 stores and moves on, counted in `lut_writes`), 0x10 alone
//     read mode (each read of 24 answers and moves on). Every write of 26
//     is logged (`reg26_writes`).
//   - 28: `counter_a` and `counter_b` are latched when bit 0x04 of a write
//     falls; reads then give a and then b, two bytes each, high byte first
//     while the last value written had bit 0x02, else low byte first.
//   - 8: the serial-nibble strobes (a rising 0x80 with 0x20: the address
//     phase; without 0x20: the value) are decoded into `nibbles`.
//   - 40 reads `reg40_input` (`reg40_reads` counts them).
//   - The accumulator board (`board`, absent when false: 16 reads 0): 16 a
//     data word (`board_word`) through a byte pointer, low byte first, that
//     a read of 18 resets; 64 control (the image writes) and status
//     (`board_status`); 66 command (`board_commands`) and state
//     (`board_state`); 68 four count bytes low first (`board_counts`, the
//     byte pointer restarts at each access of 64); 70 a data sink
//     (`board_data`).
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "sim/base.h"
#include "sim/pci_card.h"

namespace sim {

class Kx138Controller : public ControllerLink {
 public:
  static constexpr uint32_t kReadoutMs = 10;

  // Frames go to card `card` of `system` (none: frames are only made).
  explicit Kx138Controller(SimPciSystem* system = nullptr, int card = 0);
  ~Kx138Controller() override;
  Kx138Controller(const Kx138Controller&) = delete;
  Kx138Controller& operator=(const Kx138Controller&) = delete;

  void write_register(uint32_t reg, uint32_t value, uint32_t width) override;
  uint32_t read_register(uint32_t reg, uint32_t width) override;

  static constexpr uint16_t kTrailerBit1 = 0xA502, kTrailerBit2 = 0xA504;
  static constexpr uint32_t kLutEntries = 65536;

  uint8_t options = 0x03;
  uint8_t version = 36;
  uint32_t aux_input = 0;
  std::vector<uint32_t> aux_writes;

  struct Write {
    uint32_t reg, value;
    bool operator==(const Write& o) const { return reg == o.reg && value == o.value; }
  };
  std::vector<Write> image_writes;
  // The last value written to an image register (0 before any).
  uint32_t image(uint32_t reg) const;

  // Look-up table.
  std::vector<uint8_t> lut = std::vector<uint8_t>(kLutEntries, 0);
  uint32_t lut_address = 0;
  uint32_t lut_writes = 0;
  std::vector<uint32_t> reg26_writes;
  // Register 28.
  uint16_t counter_a = 0, counter_b = 0;
  // Register 8 nibbles: (address, value).
  std::vector<std::pair<uint32_t, uint32_t>> nibbles;
  // Register 40.
  uint32_t reg40_input = 0, reg40_reads = 0;
  // Accumulator board.
  bool board = false;
  uint16_t board_word = 0;
  uint32_t board_status = 0, board_state = 0;
  std::vector<uint32_t> board_commands, board_counts;
  std::vector<uint8_t> board_data;

  struct Block {
    std::vector<uint16_t> x, y;
    uint32_t x_bytes = 0, y_bytes = 0;
  };
  std::vector<Block> blocks;
  // The patterns the controller runs (the last block).
  const std::vector<uint16_t>& x_pattern() const;
  const std::vector<uint16_t>& y_pattern() const;

  struct Frame {
    bool ok = false;
    std::string error;
    std::vector<uint16_t> pixels;
    uint32_t lines = 0;      // x read groups
    uint32_t per_line = 0;   // y read groups of each line
  };
  Frame make_frame() const;
  static uint16_t pixel_value(uint32_t line, uint32_t pixel) {
    return static_cast<uint16_t>(((line & 0xFFu) << 8) | (pixel & 0xFFu));
  }

  bool running() const { return running_; }
  uint32_t starts = 0, stops = 0;
  uint32_t frames_sent = 0;
  // The exposure the counter registers and the time base give, in ms.
  double exposure_ms() const;
  uint32_t period_ms() const;

 private:
  void on_clock(uint32_t now);

  SimPciSystem* system_;
  int card_;
  uint32_t read_counter_byte();
  void write_aux(uint32_t value);

  RegisterFile regs_;
  enum class LutMode { Idle, Write, Read } lut_mode_ = LutMode::Idle;
  uint32_t last28_ = 0, counter_pos_ = 4;
  uint16_t latched_[2] = {0, 0};
  uint32_t last8_ = 0, nibble_address_ = 0;
  uint32_t board_pointer_ = 0, count_pos_ = 0, count_value_ = 0;
  std::map<uint32_t, uint32_t> images_;
  bool bracket_ = false;
  Block open_;
  std::vector<uint8_t> x_bytes_, y_bytes_;
  bool running_ = false;
  uint32_t next_at_ = 0;
  int observer_ = 0;
};

}  // namespace sim

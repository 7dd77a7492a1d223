#pragma once
// A simulated KX130 controller on the simulated PCI card's link.
//   - 4: select: 0x18 the control byte, 8 the horizontal pattern memory
//     (8192 bytes), 16 the vertical memory (4096 words: 2048 pattern words,
//     then 2048 frame-length words); any other value is the readout code.
//   - 6: the data port of the selected target; each memory fills from its
//     pointer on, writes past its end are counted (`overflow`).
//   - 10: read: `version` while the control byte is 12 and the horizontal
//     memory is selected, else `status`; write: the clean-scan complement.
//   - 0, 2, 18: bytes 0, 1, 2 of the complement of (ms / 5).
//   - 12 written 0 starts; 14 written 0 stops and resets both pointers.
//   - 16: the auxiliary port; the nibble bus is decoded into `nibbles`
//     (a rising 0x80 with 0x20 latches the address, without it the value).
// A frame (`make_frame`) walks the vertical pattern: a word's 12-bit field
// is the complement of its run, bit 14 marks rows read, bit 15 ends the
// frame; each read row group is one line, which walks the horizontal
// pattern: bit 14 marks a read run (one pixel however long), bit 15 ends
// the line. A pixel is pixel_value(row shifts, pixel shifts), the shifts
// counted to the end of its run from the pattern's start.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "sim/base.h"
#include "sim/pci_card.h"

namespace sim {

class Kx130Controller : public ControllerLink {
 public:
  static constexpr uint32_t kReadoutMs = 10;
  static constexpr uint32_t kHorizontalBytes = 8192, kVerticalBytes = 8192;

  explicit Kx130Controller(SimPciSystem* system = nullptr, int card = 0);
  ~Kx130Controller() override;
  Kx130Controller(const Kx130Controller&) = delete;
  Kx130Controller& operator=(const Kx130Controller&) = delete;

  void write_register(uint32_t reg, uint32_t value, uint32_t width) override;
  uint32_t read_register(uint32_t reg, uint32_t width) override;

  static uint16_t pixel_value(uint32_t row, uint32_t pixel) {
    return static_cast<uint16_t>((row & 0x3Fu) << 10 | (pixel & 0x3FFu));
  }

  uint8_t version = 0x85, status = 0;
  uint32_t control = 0, readout_code = 0, cleanscans = 0;
  std::vector<uint8_t> horizontal = std::vector<uint8_t>(kHorizontalBytes, 0);
  std::vector<uint8_t> vertical = std::vector<uint8_t>(kVerticalBytes, 0);
  uint32_t horizontal_written = 0, vertical_written = 0;  // bytes since the last pointer reset
  uint32_t overflow = 0;
  std::vector<std::pair<uint32_t, uint32_t>> nibbles;
  std::vector<uint32_t> control_writes;

  // The memories as 16-bit words, low byte first.
  std::vector<uint16_t> horizontal_words() const;
  std::vector<uint16_t> vertical_words() const;

  struct Frame {
    bool ok = false;
    std::string error;
    std::vector<uint16_t> pixels;
    uint32_t lines = 0, per_line = 0;
  };
  Frame make_frame() const;
  double exposure_ms() const;
  uint32_t period_ms() const;
  bool running() const { return running_; }
  uint32_t frames_sent = 0, starts = 0;

 private:
  void on_clock(uint32_t now);

  SimPciSystem* system_;
  int card_;
  RegisterFile regs_;
  uint32_t select_ = 0, last16_ = 0, nibble_address_ = 0;
  uint8_t exposure_[3] = {0, 0, 0};
  bool running_ = false;
  uint32_t next_at_ = 0;
  int observer_ = 0;
};

}  // namespace sim

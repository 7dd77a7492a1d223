#pragma once
// A simulated KX120 T1, KX120 T2 or KX121 diode-array controller on the
// simulated PCI card's link, with one of the arrays 1001 to 1014 fitted.
// 8-bit registers:
//   - 0, 2: T1/T2 write the exposure count - 1 (low, high byte); the KX121
//     writes register 0 as the data byte of the target register 4 selects
//     (0x18 clears the exposure, 0x10, 0x08, 0x00 its bytes 2, 1, 0: the
//     complement of the count). Reads give the received pixel count, low
//     and high byte (the array's pixels + 3, or `count_reply`).
//   - 4: the mode register (`mode`); its read opens a mask stream.
//   - 8: the mask sink, one byte a write, until the stream closes: on the
//     0x80 (T1) or at the read of register 6 (T2, KX121). The stream is
//     decoded with the variant's framing (T1: pixels 2..pixels-1, a 0, the
//     four zeros and the second row of a dual array, 0x80; T2: a leading 0
//     first; KX121: a leading 1 and 0, zeros up to 4097 bytes from the 0 when
//     the mask is shorter);
//     any other stream is refused (`mask_error`) and no frame is made.
//   - 10: complement of the clean scans (`cleanscans`); 12 written 0
//     starts; a read of 14 resets (stops); 16 the auxiliary port.
// Frames: while started, one frame per exposure period on the virtual
// clock (T1/T2: count readouts of (pixels - 1) x rows x 10 us; KX121: count
// ms), through the card's DMA while the card's DMA is on, 2- or 4-byte
// pixels (`pixel_bytes`). A row transfers the pixels its mask reads: pixel
// 1 with the stream's leading 0 (T2, KX121 first row), else with pixel 2;
// the last pixel always. The frame holds the first row's transfer count
// times the rows; a dual array's second row comes first, the first row
// last, zeros between (the card's frame starts at the second row). Pixel p
// of row r is pixel_value(r, p).
#include <cstdint>
#include <string>
#include <vector>

#include "sim/base.h"
#include "sim/pci_card.h"

namespace sim {

class Kx120Controller : public ControllerLink {
 public:
  enum class Variant { T1, T2, KX121 };
  Kx120Controller(SimPciSystem* system, int card, Variant variant, int32_t array);
  ~Kx120Controller() override;
  Kx120Controller(const Kx120Controller&) = delete;
  Kx120Controller& operator=(const Kx120Controller&) = delete;

  void write_register(uint32_t reg, uint32_t value, uint32_t width) override;
  uint32_t read_register(uint32_t reg, uint32_t width) override;

  // The fitted array's geometry (0 for a number outside 1001..1014).
  static bool Array_geometry(int32_t array, int32_t* pixels, int32_t* rows);
  static uint32_t pixel_value(int32_t row, int32_t pixel, uint32_t bytes) {
    const uint32_t v = static_cast<uint32_t>(row) << (bytes == 4 ? 16 : 12) | static_cast<uint32_t>(pixel);
    return bytes == 4 ? 0x5A000000u | v : v & 0xFFFFu;
  }

  uint32_t pixel_bytes = 2;
  int32_t count_reply = -1;  // the received count answered; -1: pixels + 3

  int32_t pixels() const { return pixels_; }
  int32_t rows() const { return rows_; }
  // The last mask stream and what it decoded to: read[r][p] for row r
  // (0, 1) and pixel p (1-based) is true when the pixel is transferred.
  std::vector<uint32_t> mask_stream;
  std::string mask_error = "no mask";
  std::vector<bool> read[2];
  uint32_t mode = 0, cleanscans = 0, exposure_count = 0;
  std::vector<uint32_t> aux_writes;

  // The frame as the card receives it.
  std::vector<uint32_t> make_frame() const;
  uint32_t period_ms() const;
  bool running() const { return running_; }
  uint32_t frames_sent = 0, starts = 0;

 private:
  void close_stream();
  bool decode(const std::vector<uint32_t>& s);
  void on_clock(uint32_t now);

  SimPciSystem* system_;
  int card_;
  Variant variant_;
  int32_t pixels_ = 0, rows_ = 0;
  RegisterFile regs_;
  bool open_ = false;
  uint32_t select_ = 0;
  uint8_t bytes_[3] = {0, 0, 0};
  uint32_t low_ = 0, high_ = 0;
  bool running_ = false;
  uint32_t next_at_ = 0;
  int observer_ = 0;
};

}  // namespace sim

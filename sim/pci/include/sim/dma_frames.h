#pragma once
// The frame stream of the simulated PCI card's DMA: a camera that sends
// frames with a known pattern through the card's DMA into the ring the
// driver describes, and the driver's signalling of the user event it was
// handed, once per ring group the card finishes.
//
// Frame content: frame n (counted from 0 for each camera, frames lost to an
// overrun included) is info_bytes bytes that each hold the low byte of n, then
// columns x rows pixels; the pixel at (row, column) holds
// dma_pattern_word(n, row, column), little-endian, cut to its low byte for
// 8-bit pixels. So a test can check every byte that arrives.
//
// The camera sends frames when a test asks (send) or, on the virtual clock,
// one every period while the card's DMA is on (set_period).
//
// The user event: the handle the driver was handed, or, when it was handed a
// name only (Windows NT 4), the event of that name, opened when the first
// group finishes after the request; the name must still be alive then.
#include <cstdint>
#include <vector>

#include "sim/pci_card.h"

namespace sim {

inline uint16_t dma_pattern_word(uint32_t frame, uint32_t row, uint32_t column) {
  return static_cast<uint16_t>(frame * 0x9E37u + row * 0x0100u + column);
}

// A controller's frame of 16-bit pixels as it travels, each pixel low byte
// first; with word_pad a frame of an odd pixel count starts with one 16-bit
// pad word.
std::vector<uint8_t> Pixel_frame_bytes(const std::vector<uint16_t>& pixels, bool word_pad);

// A controller's frame of 16-bit pixels through card `card`'s DMA into the
// ring. The DMA moves 32-bit words: a frame of an odd pixel count starts
// with the pad word (the data collection is told of two info bytes per
// frame then). Returns the ring groups completed.
int Deliver_pixel_frame(SimPciSystem& system, int card, const std::vector<uint16_t>& pixels);

// The ECP port's controller's frame of 16-bit pixels into the ECP driver's
// ring (no padding: the port moves bytes). Returns whether it was written.
bool Deliver_ecp_pixel_frame(SimPciSystem& system, const std::vector<uint16_t>& pixels);

class DmaCamera {
 public:
  DmaCamera(SimPciSystem& system, int card);
  ~DmaCamera();
  DmaCamera(const DmaCamera&) = delete;
  DmaCamera& operator=(const DmaCamera&) = delete;

  void set_frame(uint32_t columns, uint32_t rows, uint32_t bytes_per_pixel, uint32_t info_bytes);
  uint32_t frame_bytes() const { return static_cast<uint32_t>(frame_.size()); }

  // The byte at offset of frame n, as the camera sends it.
  uint8_t expected_byte(uint32_t frame, uint32_t offset) const;
  // Offset of the first byte of data that differs from frame n, or -1 when
  // all frame_bytes() bytes match.
  long first_mismatch(uint32_t frame, const uint8_t* data) const;

  // Sends count frames through the card; returns the ring groups finished.
  // Each finished group signals the user event the driver holds.
  int send(uint32_t count);
  // One frame every period_ms of virtual time while the card's DMA is on; 0 stops.
  void set_period(uint32_t period_ms);

  uint32_t frames_sent() const { return sent_; }
  // Event signals given so far.
  uint32_t signals() const { return signals_; }

 private:
  void draw(uint32_t frame);
  void signal_user_event();
  void on_clock(uint32_t now);

  SimPciSystem& system_;
  int card_;
  uint32_t columns_ = 0, rows_ = 0, bpp_ = 2, info_ = 0;
  std::vector<uint8_t> frame_;
  uint32_t sent_ = 0, signals_ = 0;
  uint32_t period_ = 0, next_at_ = 0;
  int observer_ = 0;
  // A named event the driver opened for itself (Windows NT 4), by name address.
  uint32_t opened_name_ = 0, opened_event_ = 0;
};

}  // namespace sim

#pragma once
// The DMA engine of the simulated PCI interface card and the part of the
// card's driver that serves the data path: the frame buffer (the driver's
// common buffer, or a host buffer the driver locks), the scatter-gather ring
// of descriptors the port downloads, frames written through that ring, the
// driver's frame reports, overruns, write protection of finished groups and
// the user event the driver signals per finished group.
//
// The card meets the port through a small register window (DmaRegister); the
// data-collection library meets the driver through its control codes
// (handle_request). Frames come from a simulated camera that a test steps
// (deliver_frames) or that runs on the virtual clock (set_frame_period).
//
// Frame content: frame n (counted from 0 since the engine was made, dropped
// frames included) starts with its info bytes, each byte of them the low byte
// of n, then columns x rows pixels; the pixel at (row, column) has the 16-bit
// value pattern_word(n, row, column), cut to its low byte for 8-bit pixels,
// stored little-endian.
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace sim::pci {

inline uint16_t pattern_word(uint32_t frame, uint32_t row, uint32_t column) {
  return static_cast<uint16_t>(frame * 0x9E37u + row * 0x0100u + column);
}

// The card's DMA registers (32-bit) in its register space.
enum DmaRegister : uint32_t {
  kRegStatus = 0x204,         // bits 0-7 event flags, write 1s to clear; bits 16-31 read as ones
  kRegDmaControl = 0x208,     // bit 0 transfer on, bit 1 overwrite the ring (else sequential)
  kRegIrqEnable = 0x20C,      // interrupt enable mask
  kRegRingIndex = 0x210,      // next entry the card fills; written to restart the ring there
  kRegLastGroup = 0x214,      // group finished last, 0xFFFFFFFF none since the ring started
  kRegDescSelect = 0x220,     // entry the next three registers address
  kRegDescAddress = 0x224,    // physical address of the selected entry
  kRegDescLength = 0x228,     // length in bytes of the selected entry
  kRegDescFlags = 0x22C,      // write: commits address, length and flags; read: flags | 1 once filled
  kRegWpFirst = 0x230,        // write protection: first entry, count, command (1 set, 0 clear)
  kRegWpCount = 0x234,
  kRegWpCommand = 0x238,
};
constexpr uint32_t kDmaOn = 0x1, kDmaOverwrite = 0x2, kNoGroup = 0xFFFFFFFFu;

// Event flags of the status register.
enum DmaFlags : uint32_t { kFlagError = 0x1, kFlagGroupDone = 0x2, kFlagOverrun = 0x10 };

// Descriptor flags the port gives with an entry.
enum DescriptorFlags : uint32_t { kDescGroupEnd = 6, kDescRingEnd = 0x80 };

struct DmaConfig {
  uint32_t common_buffer_bytes = 1u << 20;  // the driver's common buffer
  uint32_t driver_version = 40;
  uint32_t host_piece_bytes = 64 * 1024;    // pieces a locked host buffer is cut into
  bool refuse_interrupt = false;            // the enable request fails ("Irq Conflict")
  bool no_common_buffer = false;            // the buffer query reports -1
};

class DmaEngine {
 public:
  explicit DmaEngine(const DmaConfig& config = DmaConfig());
  ~DmaEngine();
  DmaEngine(const DmaEngine&) = delete;
  DmaEngine& operator=(const DmaEngine&) = delete;

  // ---- The camera side -------------------------------------------------------
  // Geometry of the frames the camera sends.
  void set_frame(uint32_t columns, uint32_t rows, uint32_t bytes_per_pixel, uint32_t info_bytes);
  uint32_t frame_bytes() const;
  // The camera sends count frames now; returns how many reached the ring.
  uint32_t deliver_frames(uint32_t count);
  // One frame every period_ms of virtual time while the transfer runs (0 stops).
  void set_frame_period(uint32_t period_ms);
  // The bytes of frame n at offset within the frame, as the camera sends them.
  uint8_t frame_byte(uint32_t frame, uint32_t offset) const;
  // Makes the next report carry the error word and sets the error flag.
  void inject_error();

  // ---- The port side -----------------------------------------------------------
  // False when the offset is not one of the DMA registers.
  bool write_register(uint32_t offset, uint32_t value);
  bool read_register(uint32_t offset, uint32_t* value);

  // ---- The driver side ---------------------------------------------------------
  // The data path's control codes; false when the code is not one of them
  // (*handled then false) or the request is refused.
  bool handle_request(uint32_t code, const void* in, uint32_t in_size, void* out, uint32_t out_size,
                      uint32_t* returned, bool* handled);

  // ---- What tests look at --------------------------------------------------------
  uint32_t frames_sent() const;       // frames the camera sent
  uint32_t frames_written() const;    // frames that reached the ring
  uint32_t overruns() const;          // frames lost because the ring was full
  uint32_t groups_done() const;       // groups finished since the start
  uint32_t descriptors() const;       // entries downloaded
  bool running() const;
  bool buffer_mapped() const;
  uint32_t user_event() const;        // the event the driver signals, 0 none
  uint32_t interrupt_count() const;
  uint8_t* common_buffer() const;
  uint32_t common_buffer_physical() const;
  uint32_t last_forward(int which) const;  // values of the three forwarded requests (0..2)

 private:
  struct Entry {
    uint32_t address = 0, length = 0, flags = 0, status = 0;
    bool defined = false, protected_ = false;
  };
  struct Region {
    uint32_t physical;
    uint32_t length;
    uint8_t* memory;
  };

  uint8_t* translate(uint32_t physical, uint32_t length) const;
  uint32_t ring_last() const;
  uint32_t group_of(uint32_t entry) const;
  uint32_t group_first_entry(uint32_t group) const;
  bool group_protected(uint32_t first_entry) const;
  void reset_ring();
  bool sequential() const { return (dma_control_ & kDmaOverwrite) == 0; }
  bool write_frame(uint32_t frame, std::vector<uint32_t>* events);
  void write_bytes(uint32_t frame, uint32_t offset, uint32_t count, uint8_t* to) const;
  void finish_group(uint32_t last_entry, std::vector<uint32_t>* events);
  void release_oldest();
  void set_event_handle(uint32_t handle, bool owned);
  void on_clock(uint32_t now);

  mutable std::mutex lock_;
  DmaConfig config_;
  std::vector<uint8_t> common_;
  std::vector<Region> regions_;
  uint32_t common_physical_ = 0x10000000;
  bool mapped_ = false;
  std::vector<Entry> entries_;
  uint32_t select_ = 0, pending_address_ = 0, pending_length_ = 0;
  uint32_t wp_first_ = 0, wp_count_ = 0;
  uint32_t interrupt_enable_ = 0, interrupt_count_ = 0;
  uint32_t dma_control_ = 0;
  bool running_ = false, armed_ = false;
  uint32_t flags_ = 0;
  uint32_t last_group_ = kNoGroup;
  // Write position in the ring.
  uint32_t entry_ = 0, entry_offset_ = 0;
  bool at_group_start_ = true;
  // Frame geometry.
  uint32_t columns_ = 0, rows_ = 0, bpp_ = 2, info_bytes_ = 0;
  // Counts.
  uint32_t sent_ = 0, written_ = 0, overruns_ = 0, groups_ = 0;
  uint32_t report_done_ = 0, report_overrun_ = 0, report_error_ = 0;
  uint32_t counter_a_ = 0, counter_b_ = 0;  // frames written, frames lost since cleared
  std::deque<uint32_t> held_;  // finished groups (first entry) not handed back yet
  uint32_t event_ = 0;
  bool event_owned_ = false;
  uint32_t forward_[3] = {};
  uint32_t period_ = 0, next_frame_at_ = 0;
  int observer_ = 0;
};

}  // namespace sim::pci

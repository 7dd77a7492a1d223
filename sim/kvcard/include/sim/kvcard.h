#pragma once
// The PCI camera card behind the kvwdm2k driver, at register, interrupt and
// DMA level. It answers its port ranges in the platform's I/O space, raises
// its interrupt line through the kernel layer's interrupt controller and
// writes frames by bus address through the kernel layer's bus.
//
// Range 0: registers (writes logged in order). Range 1: the mailbox data port
// (messages in, replies out). Range 2: the scatter list's bus address.
// Range 3: the command mailbox (logged). The formats are in README.md.
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "kernel/kernel.h"
#include "sim/base.h"

namespace sim {

class KvCard {
 public:
  struct Config {
    uint32_t port_base = 0xE000;  // range n lies at port_base + 0x100 * n
    uint32_t port_ranges = 4;     // 2 to 5
    uint32_t vector = 17;
    uint32_t level = 5;
    bool latched = false;
    uint32_t identity = 0x4B5621;  // low three bytes of register 0x1C (bit 15 clear)
    uint32_t width = 64;           // frame geometry, 16-bit pixels
    uint32_t height = 32;
    uint32_t reply_ms = 2;  // mailbox busy time before a reply is ready
  };
  static constexpr uint32_t kRangeBytes = 0x100;
  static constexpr uint32_t kCauseMailbox = 0x00100000;
  static constexpr uint32_t kCauseMailboxReply = 0x00200000;
  static constexpr uint32_t kCauseExtended = 0x00400000;

  explicit KvCard(const Config& config);
  ~KvCard();
  KvCard(const KvCard&) = delete;
  KvCard& operator=(const KvCard&) = delete;

  const Config& config() const { return config_; }
  // The translated resources of a start: the card's port ranges (as many as
  // `ranges` asks, up to 5) and its interrupt.
  std::vector<kn::ResourceDescriptor> resources(uint32_t ranges = 0) const;
  uint32_t range_base(uint32_t range) const { return config_.port_base + kRangeBytes * range; }

  // Writes to range 0, in order, as "W 0x3c=0x0e009300/4".
  std::vector<std::string> register_writes() const;
  void clear_log();
  std::vector<uint32_t> list_addresses() const;  // range 2 writes
  std::vector<uint32_t> commands() const;        // range 3 writes
  std::vector<std::vector<uint8_t>> messages() const;  // mailbox messages received

  // ---- DMA ---------------------------------------------------------------------------
  uint32_t frame_bytes() const { return config_.width * config_.height * 2; }
  // The byte at `offset` of frame `frame`: pixel (row, column) is a 16-bit
  // value made from the frame, row and column numbers.
  static uint8_t pattern(uint32_t width, uint32_t frame, uint32_t offset);
  static uint16_t pixel(uint32_t frame, uint32_t row, uint32_t column);
  void set_frame_source(std::function<uint8_t(uint32_t frame, uint32_t offset)> source);
  // Moves up to `bytes` of frame data along the list; answers the bytes
  // written. Stops early at end 0.
  uint32_t transfer(uint32_t bytes);
  uint32_t run_frames(uint32_t frames) { return transfer(frames * frame_bytes()); }
  bool dma_active() const;
  uint32_t frames_done() const;

  // ---- Interrupts ------------------------------------------------------------------------
  void raise(uint32_t cause, uint32_t word);
  void error_answer(uint32_t index) { raise(kCauseMailbox, 0x8000 | index); }
  void status_word(uint32_t word) { raise(kCauseMailbox, word); }
  void extended_status(uint32_t word) { raise(kCauseExtended, word); }
  // Ends an abort the driver asked for: the zero word.
  bool finish_abort();
  bool abort_requested() const;
  size_t queued_interrupts() const;
  // Busy bit of register 0x1C held on (or let go) by the test.
  void hold_busy(bool on);

 private:
  class Ports;
  uint32_t read(uint32_t address);
  void write(uint32_t address, uint32_t value, uint32_t width);
  void on_clock(uint32_t now);
  // Caller holds lock_; answers whether the line must be signalled.
  bool present_locked(uint32_t cause, uint32_t word);
  void present_next_locked();
  void signal();
  void fetch_first_entry(uint32_t base);
  void handle_message_locked(const std::vector<uint8_t>& message, bool* raise_error);

  Config config_;
  std::shared_ptr<Ports> ports_;
  int clock_id_ = 0;
  mutable std::mutex lock_;
  AccessLog log_;
  std::vector<uint32_t> list_writes_, commands_;
  std::vector<std::vector<uint8_t>> messages_;
  std::function<uint8_t(uint32_t, uint32_t)> source_;

  uint32_t interrupt_status_ = 0;
  std::deque<std::pair<uint32_t, uint32_t>> interrupts_;  // (cause, word) waiting
  bool presented_ = false;
  uint32_t latched_cause_ = 0, latched_word_ = 0;

  // DMA engine
  uint32_t list_base_ = 0;
  bool list_loaded_ = false;
  bool active_ = false;
  uint32_t index_ = 0;         // current entry
  uint32_t entry_offset_ = 0;  // bytes of the current entry written
  uint64_t stream_ = 0;        // frame bytes written since the list was loaded
  bool marks_seen_ = false;
  bool abort_ = false;

  // Mailbox
  std::vector<uint8_t> incoming_;
  std::deque<uint8_t> reply_;
  bool busy_ = false, busy_held_ = false;
  uint32_t reply_due_ = 0;
  std::vector<uint8_t> pending_reply_;
};

}  // namespace sim

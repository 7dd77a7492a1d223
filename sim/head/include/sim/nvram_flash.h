#pragma once
// The serial flash of a newer camera head as the head's registers show it:
// 512 KB in eight 64 KB sectors, erased to 0xFF, programmed in 256-byte
// pages (an address wraps inside its page) and able only to clear bits, so
// a program without an erase shows in the content.
//
// Two ways in, on the same memory:
//   110            command register: a write with bit 15 shifts bits 0-7 to
//                  the flash with the chip selected, a write of 0 releases
//                  the chip (and carries out a program or erase). The next
//                  read after a shift shows bit 15 with the byte shifted in;
//                  later reads show the byte with bit 15 clear.
//                  Commands: 0x03 read, 0x02 program, 0x06 write enable,
//                  0x04 write disable, 0x05 status (bit 0 busy, bit 1 write
//                  enabled), 0xD8 sector erase, 0xC7 bulk erase. Program and
//                  erase need a write enable first and clear it.
//   2064..2070     block method of the head's firmware: 2066 page, 2068 word
//                  address, 2070 data words (low byte first), 2064 command
//                  (0x4000/0x6000 erase the page, 0x8000 | n program the n
//                  words loaded, n reads n words) and status (0x8000 write
//                  busy, 0x4000 erase busy, 0x1000 read data ready).
//
// The flash knows nothing of what the bytes mean. Every access is counted
// per register; faults() makes it misbehave.
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <vector>

namespace sim {

class NvramFlash {
 public:
  static constexpr uint32_t kBytes = 0x80000;
  static constexpr uint32_t kSectorBytes = 0x10000;
  static constexpr uint32_t kProgramPageBytes = 256;
  static constexpr uint32_t kCommandRegister = 110;
  static constexpr uint32_t kBlockStatus = 2064;
  static constexpr uint32_t kBlockPage = 2066;
  static constexpr uint32_t kBlockAddress = 2068;
  static constexpr uint32_t kBlockData = 2070;

  struct Faults {
    bool busy_forever = false;      // the status busy bit never clears
    bool no_complete = false;       // register 110 never shows bit 15
    int32_t stall_command = -1;     // ... only inside this command (after its command byte)
    bool reads_fail = false;        // every register read answers -1
    bool block_busy_stuck = false;  // 2064 keeps its write and erase busy bits
    bool block_no_data = false;     // 2064 never shows read data ready
  };

  NvramFlash();

  // True for the registers the flash answers.
  static bool owns(uint32_t reg);
  void write_register(uint32_t reg, uint32_t value);
  // The register value, or -1 with the read fault.
  int32_t read_register(uint32_t reg);

  // The memory as it stands, and a way to lay an image down (as if that
  // range had been erased and programmed).
  std::vector<uint8_t> bytes(uint32_t address, uint32_t n) const;
  void load(uint32_t address, const std::vector<uint8_t>& data);
  void erase_all();

  // Status reads that show busy after each program or erase (default 2),
  // and block status reads that show busy after each block command (default 1).
  void set_busy_reads(uint32_t n);
  void set_block_busy_reads(uint32_t n);
  Faults& faults() { return faults_; }

  uint32_t reads(uint32_t reg) const;
  uint32_t writes(uint32_t reg) const;
  uint32_t accesses() const;
  void clear_counts();
  uint32_t sector_erases() const { return sector_erases_; }
  uint32_t bulk_erases() const { return bulk_erases_; }
  bool write_enabled() const { return write_enabled_; }
  bool chip_selected() const { return selected_; }

 private:
  uint8_t shift(uint8_t out);
  void release();
  bool busy() const { return faults_.busy_forever || busy_left_ > 0; }
  bool stalled() const;

  mutable std::mutex lock_;
  std::vector<uint8_t> memory_;
  Faults faults_;
  std::map<uint32_t, uint32_t> reads_, writes_;
  // Command register.
  bool selected_ = false;
  bool write_enabled_ = false;
  bool complete_ = false;
  uint8_t byte_in_ = 0;
  std::vector<uint8_t> command_;  // bytes shifted since the chip was selected
  uint32_t busy_reads_ = 2, busy_left_ = 0;
  uint32_t sector_erases_ = 0, bulk_erases_ = 0;
  // Block method.
  uint32_t block_page_ = 0, block_word_ = 0;
  std::vector<uint16_t> block_loaded_;
  std::deque<uint16_t> block_out_;
  uint32_t block_busy_reads_ = 1, block_busy_left_ = 0;
  uint32_t block_busy_bits_ = 0;
};

}  // namespace sim

#pragma once
// The Yarvane head of the simulated camera head: its profile (identity,
// board registers, rate words, camera registers) and the timing-generator
// board memory behind registers 572 (address) and 574 (data).
//
//   512/514/516/518  TG board id, revision, status, control; on revision 326
//                    or later a byte write is refused while 518 bit 0x0800
//                    is set
//   572, 574         8192-byte board memory: 572 the address, 574 writes the
//                    byte; a read of 574 answers the byte, with 0x8000 for
//                    the set number of reads after a write and 0x4000 for the
//                    set number of reads of each byte (or for ever: stuck)
//   768/770/772, 576 GPM board id, revision, status (bits 0x18 choose gate
//                    board 4 or 5) and board control
//   848/850/852, 896/898/900  gate boards 4 and 5
//   1568..1582       camera control, CSHTAMP/EM DAC, bias DACs (decoded per
//                    channel), rate words 1576 (normal port) and 1582 (EM
//                    port), FOS pair; 28, 30, 98, 100, 104, 106 offsets
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "sim/camera_head.h"

namespace sim {

struct YarvaneOptions {
  uint16_t chip = 141;               // bits 0..10 of register 0 (50 stands for 141)
  uint16_t fpga_revision = 0x0200;
  uint16_t tg_revision = 326;
  uint16_t gpm_revision = 0x0101;
  uint16_t gpm_status = 0x10;        // bits 0x18: 0x10 gate board 4, 0x08 gate board 5
  uint16_t rates_normal = 0x03F0;    // table A: 100 kHz .. 8 MHz
  uint16_t rates_em = 0x4E00;        // table B: 5, 8 and 10 MHz
};

namespace head_profiles {
HeadProfile yarvane(const YarvaneOptions& options = {});
}  // namespace head_profiles

class YarvaneTgMemory {
 public:
  static constexpr uint32_t kBytes = 8192;
  static constexpr uint32_t kStuck = 0xFFFFFFFFu;
  // Installs the memory on the head's registers; the head is kept as long
  // as the memory is, and gets its plain registers back when it goes.
  explicit YarvaneTgMemory(std::shared_ptr<CameraHead> head);
  ~YarvaneTgMemory();
  std::vector<uint8_t> bytes(uint32_t address, uint32_t n) const;
  void load(uint32_t address, const std::vector<uint8_t>& bytes);
  // Reads of 574 that show 0x8000 after each byte write, and 0x4000 at each
  // read of a byte (kStuck: every read).
  void set_write_busy_reads(uint32_t n);
  void set_read_busy_reads(uint32_t n);
  // Byte writes refused because the write lock was set.
  uint32_t refused_writes() const;

 private:
  std::shared_ptr<CameraHead> head_;
  mutable std::mutex lock_;
  std::vector<uint8_t> memory_ = std::vector<uint8_t>(kBytes, 0);
  uint32_t write_busy_ = 0, read_busy_ = 0;
  uint32_t write_busy_left_ = 0, read_busy_left_ = 0;
  uint32_t refused_ = 0;
};

}  // namespace sim

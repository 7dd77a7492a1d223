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
//   562/564/566      TG bracket lead, trigger control, trigger source
//   774, 776         GPM control, GPM DAC (0x1000 gain, 0x5000 input voltage;
//                    decoded per channel: dac_channels(776)[1] and [5])
//   848/850/852, 896/898/900  gate boards 4 and 5 (852 bits 0x23 busy)
//   1568..1582       camera control, CSHTAMP/EM DAC, bias DACs (decoded per
//                    channel), rate words 1576 (normal port) and 1582 (EM
//                    port), FOS pair; 28, 30, 98, 100, 104, 106 offsets
//
// Frames come from the readout page the head runs at its start, on the
// family's selectors (Yarvane_scan_tables). With bit 0x8 of the camera
// control (1568, the two-halves readout) every line is read through both
// outputs: the left output's pixels, then the right output's in column
// order, so the two half lines of a folded full-width region make its whole
// line. EODFF ends a frame: in the DIF readout each of the two passes is one
// frame, sent in turn. A pixel is frame << 14 | pass << 13 | row << 8 |
// column: the exposure since the start (mod 4; both frames of a DIF pair
// carry the same), the pass (0 first, 1 second), the rows shifted into the
// register since the pass began (mod 32) and the register position from the
// left output (mod 256).
#include <cstdint>
#include <memory>
#include <mutex>
#include <utility>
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
// Vertical 1 VS_I, 2 VS_S, 3 VS_IS shift like the generic ones, 0x11-0x13
// their _DG forms; 4 VS_SETUP; the DIF words 5-7 (VS_DIF_IS1-3), 8
// V_C_SHUT, 9 VT_SLW_DMY, 11 VS_IDLE, 12 CLR_SR_DG, 13 VS_PRE_VS and
// EXSQ_DN move no row into the register; 10 EODFF ends a frame. Horizontal 1
// SKIP, 2 NORMAL, 3/4 B_GROUP/GROUP accumulate, 5 E_GROUP converts, 0x11
// E_GROUP_SKIP skips the group; the PBC pixels 6, 7, 0x12-0x15 and 0x17 are
// bias pixels; FRAME_INFO and PAD_DD send no pixel of the sensor.
ScanTables Yarvane_scan_tables();
}  // namespace head_profiles

// What a fixture's table 371 (the timing-generator defaults, board memory
// 0x0000) holds for the system: the DIF1 delay and width (items 288/296)
// and the EM constants block (items 512-568: version, law, point count,
// point 0, split ratio, the further points).
struct YarvaneTable371 {
  double dif_delay_us = 0.0;
  double dif_width_us = 0.0;
  uint16_t em_version = 0;  // 0: no EM constants block
  uint16_t em_law = 1;
  std::vector<std::pair<double, double>> em_points;  // (magnitude, offset), point 0 first
  double split_ratio = 0.33033;
};
std::vector<uint8_t> Yarvane_table371(const YarvaneTable371& table);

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
  // Reads of the gate board 4 status (852) that show the busy bits 0x23
  // from now on (kStuck: every read).
  void set_gate_busy_reads(uint32_t n);
  // Byte writes refused because the write lock was set.
  uint32_t refused_writes() const;

 private:
  std::shared_ptr<CameraHead> head_;
  mutable std::mutex lock_;
  std::vector<uint8_t> memory_ = std::vector<uint8_t>(kBytes, 0);
  uint32_t write_busy_ = 0, read_busy_ = 0;
  uint32_t write_busy_left_ = 0, read_busy_left_ = 0;
  uint32_t refused_ = 0;
  uint32_t gate_busy_left_ = 0;
};

}  // namespace sim

#pragma once
// A simulated camera head of the newer generation, on the simulated GigE
// link (GigeHead: 16-bit registers behind the command channel, frames to the
// capture library's grabber). One engine serves every family; a profile
// gives what a family's head has of its own (head code, default chip,
// identity, rate registers, extra registers, NVRAM image, scan selectors).
//
// Registers of the common map:
//   0, 2, 4     system id (head code | chip), FPGA id, FPGA revision
//   6           reset: bit 0 clears the configured flag
//   8           run control: 1 starts, 2 stops (0x22 stops and keeps the
//               flag); bit 0x20 reads 1 only after the host wrote it, until
//               a reset or a power-up
//   10, 12      custom counters: 10 reads back the flags last written; 12
//               answers each enabled counter in turn (a 32-bit counter high
//               half first), from values the test scripts
//   32..38      scan RAM: 34/38 set the vertical/horizontal address, 32/36
//               take data words (block) and read back from the address
//   40, 42      intrapixel memory: 42 the address, 40 the data words
//   48          the hardware-update guard (every state kept)
//   50, 52      exposure: 52 = 128, 50 = mantissa, 52 = base | shift,
//               decoded into the frame period
//   72, 74      set point (12 bits back) and the measured temperature, which
//               moves toward the set point on the virtual clock
//   46, 54..62, 66, 70, 78, 80, 112, 1536, 1538 stored (66 from the profile)
//   98          polled status and data port: reads answer the last value
//               written (0 at power-up); every write is kept (port_writes)
//   1540..1548  the DAC registers of the register-group listings: stored,
//               0 at power-up, every write kept (port_writes)
//   110, 2064..2070 the head's serial flash (NvramFlash), laid down from the
//               profile's NVRAM image at creation and kept across power-ups
// Every access is in registers().log(); faults() refuses or never answers
// commands, set_link() drops the link, refuse_write() refuses one chosen
// write of one register.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "sim/gige_head.h"
#include "sim/nvram_flash.h"
#include "sim/scan_sequencer.h"

namespace sim {

class CameraHead;

struct HeadProfile {
  std::string family;          // "Common" for the bare base
  uint16_t head_code = 0;      // bits 11..15 of register 0
  uint16_t chip = 0;           // bits 0..10 of register 0
  uint16_t fpga_id = 0x123;
  uint16_t fpga_revision = 0x100;
  uint16_t adc_rates = 0;      // register 66
  std::map<uint32_t, uint16_t> extra_registers;  // further registers and their power-up values
  std::vector<uint32_t> read_only_registers;     // writes leave them unchanged
  std::vector<uint8_t> nvram;                    // the NVRAM image from address 0 (the rest erased)
  std::vector<uint16_t> scan_selectors;          // the intrapixel selectors the scan RAM may name
  // DAC registers whose channel words (channel in bits 12..15) are decoded.
  std::vector<uint32_t> dac_registers;
  // Registers whose every write is kept (port_writes), stored as written.
  std::vector<uint32_t> kept_registers;
  // Registers whose bits in the mask the head keeps whatever is written
  // (read-only bits such as a rate or range flag).
  std::map<uint32_t, uint16_t> fixed_bits;
  // What each selector of the family's scan pages does (the generic tables
  // when empty).
  ScanTables scan_tables;
  // Frames are the conversions of the readout page the head ran at its start
  // (send_scan_frames on from the start).
  bool frames_from_scan = false;
  // The two-halves readout: while this bit of this register is set at a
  // start, every line comes through both outputs (ScanTables::two_halves).
  uint32_t halves_register = 0;
  uint16_t halves_bit = 0;
  // Scan frames carry the number of their exposure since the start (the
  // turn of the run's frames, one per pass) in these bits of every pixel.
  uint16_t frame_stamp_mask = 0;
  uint32_t frame_stamp_shift = 0;
  // With scan frames: makes the frame's pixels from that run (a model of
  // what the sensor saw); empty: the run's conversions as they are.
  std::function<std::vector<uint16_t>(CameraHead& head, const ScanRun& run)> frame_pixels;
};

namespace head_profiles {
// Type 27: no family layer. ADC rates 100 kHz, 1 MHz and 5 MHz.
HeadProfile base();
// Type 32 (Gulta, head code 0x3000) with the chip given: rate words 0x6A6
// (port 1: 100 kHz, 500 kHz, 1 MHz, 5 MHz) and 0x6A8 (port 2: 2, 5, 10 MHz),
// the family registers 0x6A0..0x6B0, 0x1E, 0x62, 0x64 stored, the DAC
// registers 0x6A4, 0x6AA, 0x6AC, 0x6AE decoded per channel, and the
// selectors of its scan pages.
HeadProfile gulta(uint16_t chip = 98);
ScanTables Gulta_scan_tables();
// Type 33 (Zor1D, head code 0x3800), a line-scan head: the rate word 0x6C8
// (read only; 0x0AA0 offers 500 kHz, 1, 2 and 5 MHz), the GNOS control
// 0x6CE (read and write), the auxiliary input register 14 (read only), the
// family registers 0x6C0-0x6D0, 0x1C, 0x1E, 0x62, 0x64 stored; its
// selectors (vertical FSYNC 2 and EXSQ_DN 0xFF move nothing, horizontal
// BGN_NRML 3 and END_NRML 4 convert like NORMAL), and `divisor` pixels per
// conversion.
HeadProfile zor1d(uint16_t chip = 168, uint16_t rates = 0x0AA0, uint32_t divisor = 1);
ScanTables Zor1D_scan_tables(uint32_t divisor = 1);
// Type 30 (Karvok, head code 0x2800): the FPGA revision (register 4) that
// decides the meaning of the rate word 0x648 (read only), the family
// registers 0x640-0x64E and 0x1E, 0x62, 0x64 stored, the DAC registers
// 0x642, 0x644, 0x646 decoded per channel, and the Gulta head's selectors
// (with the _DG shifts of the generic tables).
HeadProfile karvok(uint16_t chip = 171, uint16_t revision = 257, uint16_t rates = 0x7F00);
// Type 34 (Oskavel-LN, head code 0x4000): rate register 1776 (bits 4-6:
// 125 kHz, 250 kHz, 500 kHz; read-only), heater register 1780 whose bit 2
// (the temperature-range flag) is read-only, NDR exposure 1762/1764, aux
// port 1782, the DAC ports 1770/1772, strobe 1760, prescaler 1778, control
// 1774, the five integration pairs and 1872 stored. Sensor 180 is read row
// by row: each H_EN takes the next row without vertical shifts.
HeadProfile oskavel_ln(uint16_t chip = 180, uint16_t rates = 0x70, bool range_bit = false);
// Types 31 (Ulmeth, 0x2000) and 36 (Oskavel-SI, 0x5000): register 1680 with
// the rate bits 4-6 (2, 5, 10 MHz) and the range flag in bit 2, read-only;
// DAC port 1676, command register 1678, prescaler 1682, strobe 1664 stored.
HeadProfile zor_v(uint16_t head_code = 0x2000, uint16_t chip = 155, uint16_t rates = 0x74);
// The selectors of both families' pages: vertical 1 VS_I, 2 FSYNC, 0x80
// H_EN, 0xFF EXSQ_DN; horizontal 1 skip, 2 normal, 3 BGN_NRML and 4
// END_NRML (normal pixels opening and closing a line), 8 frame information
// and 9 pad (no sensor pixel).
ScanTables Oskavel_scan_tables();
}  // namespace head_profiles

class CameraHead : public GigeHead {
 public:
  static constexpr uint32_t kAmbientCounts = 160;  // 20.0 degrees

  CameraHead(HeadProfile profile, gige::HeadIdentity identity);
  // A head on the network (registered with the capture-library stand-in).
  // Unplugged with GigeHead::unplug_all.
  static std::shared_ptr<CameraHead> plug(HeadProfile profile, gige::HeadIdentity identity);

  const HeadProfile& profile() const { return profile_; }
  // The serial flash behind registers 110 and 2064..2070.
  NvramFlash& flash() { return flash_; }
  // The head is switched off and on: not configured, registers at power-up.
  void power_up();
  bool configured() const;

  // Values the custom-counter register 12 answers (counters 1 to 4).
  void set_counters(uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4);
  // Scan RAM and intrapixel memory words from an address.
  std::vector<uint16_t> vertical_ram(uint32_t address, size_t n) const;
  std::vector<uint16_t> horizontal_ram(uint32_t address, size_t n) const;
  std::vector<uint16_t> intrapixel_memory(uint32_t address, size_t n) const;
  // The words of a scan-RAM page: from the address up to the first word never written.
  std::vector<uint16_t> scan_page(bool vertical, uint32_t address) const;
  // The selector tables and slot times the sequencer runs with; a start
  // (register 8 bit 0) runs the readout page (vertical and horizontal page 0)
  // and keeps the run.
  void set_scan_tables(ScanTables tables);
  ScanRun run_readout_page() const;
  ScanRun last_scan() const;
  // With this on, the frames sent after a start are the conversions of the
  // readout page it ran, line after line, each pass of the page one frame
  // sent in turn (none when the page gave no frame); off (the default),
  // GigeHead's pattern.
  void send_scan_frames(bool on);
  // The last value of each channel (1..8, index 0 unused) written to a DAC
  // register of the profile.
  std::vector<uint16_t> dac_channels(uint32_t reg) const;
  // Bits that register 8 reads as set besides its own (0x8000: the head asks
  // for its second control word).
  void set_run_status_bits(uint16_t bits);
  // The nth write of `reg` from now on (1 = the next one) is refused: the
  // command that carries it is refused whole and changes nothing. Rules
  // for several registers, or several writes of one, stand side by side.
  void refuse_write(uint32_t reg, uint32_t nth = 1);
  void clear_refusals();
  // Writes of `reg` seen since the head was made (refused ones included).
  uint32_t write_count(uint32_t reg) const;
  // Every value written to register 98, 1540..1548 or a kept register of
  // the profile since power-up.
  std::vector<uint16_t> port_writes(uint32_t reg) const;

  // gige::CameraHead
  bool serial_send(uint32_t port, const uint8_t* bytes, uint32_t length) override;

  // Every value register 48 took, in order.
  std::vector<uint16_t> guard_states() const;
  // The exposure the head decoded from registers 50/52, in seconds.
  double exposure_seconds() const;
  // Measured temperature counts now, and how fast they move (counts per
  // second of virtual time, toward the set point).
  uint32_t measured_counts();
  void set_cooling_rate(uint32_t counts_per_second);

 protected:
  void control_written(uint32_t value) override;
  bool fifo_register(uint32_t reg) const override;

 private:
  void install();
  void set_exposure_register(uint32_t value);
  uint32_t counter_read();
  // Caller holds lock_.
  uint32_t measured_locked();

  const HeadProfile profile_;
  NvramFlash flash_;
  mutable std::mutex lock_;
  bool configured_ = false;
  uint32_t counter_flags_ = 0;
  uint32_t counters_[4] = {};
  std::vector<uint16_t> counter_answers_;
  size_t counter_next_ = 0;
  std::map<uint32_t, uint16_t> vertical_ram_, horizontal_ram_, intrapixel_;
  uint32_t vertical_cursor_ = 0, horizontal_cursor_ = 0, intrapixel_cursor_ = 0;
  std::vector<uint16_t> guard_;
  std::map<uint32_t, std::vector<uint16_t>> dac_channels_;
  uint16_t run_status_bits_ = 0;
  struct Refusal {
    uint32_t reg;
    uint32_t at_count;  // refused when the register's write count reaches this
  };
  std::vector<Refusal> refusals_;
  std::map<uint32_t, uint32_t> write_counts_;
  std::map<uint32_t, std::vector<uint16_t>> port_writes_;
  ScanTables scan_tables_ = Generic_scan_tables();
  ScanRun last_scan_;
  bool scan_frames_ = false;
  uint32_t mantissa_ = 0, exposure_word_ = 0;
  uint32_t measured_ = kAmbientCounts;
  uint32_t measured_tick_ = 0;
  uint32_t cooling_rate_ = 1000;
};

}  // namespace sim

#pragma once
// A simulated KX133 controller with its camera head, on the simulated PCI
// card's link. It answers the registers the family uses:
//   - 64: the control word; an alive head echoes the last word written with
//     bit 0 inverted (bit 7 follows the writes: the head-alive latch); a dead
//     head reads `dead_value`.
//   - 66: the head's status (converters and speeds in bits 3-7, head type in
//     bit 2, temperature lock in bit 0); writes (clock bytes) are kept apart.
//   - 32, 34, 36, 72: the 32 KB scan memory. 34 takes the address in
//     256-byte units, a write of 1 to 36 strobes it in; 32 writes or reads
//     one byte there and 72 writes one, each moving the address on.
//   - 42, 44: the serial scan-code link to the head's processor (sim::scc).
//   - 160, 162: the head's EEPROM on the serial scan-code link (data and
//     status register), reached through the link's EEPROM bridge; EEPROM
//     address 0xA000 (NVRAM page 3001) is the start of bridge device 10.
//   - 224, 226: the head's mailbox (as sim::GenericController).
//   - 38, 40: the head's bit-driven buses: 38 selects a board (bits 0-7) and
//     bus argument (bits 8-15); 40 carries the data (bit 0), clock (bit 1) and
//     3-wire strobe (bit 2) lines. The head's EEPROMs (2048 bytes each, by
//     select code and device base) and small I2C register devices answer
//     on their select code; words shifted on the 3-wire bus are kept.
//   - 76: the head's temperature: reads the measured temperature, takes the
//     set point (signed 16-bit hundredths of a degree Celsius). The head
//     moves toward its set point at `cooling_rate` degrees per second of
//     the platform clock, never past it.
//   - any other register keeps what it is written.
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "sim/base.h"
#include "sim/ctl_generic.h"
#include "sim/head_bus.h"
#include "sim/pci_card.h"
#include "sim/scc/scc_head.h"

namespace sim {

// A head as the fixtures describe it.
struct Kx133HeadVariant {
  std::string name;
  uint32_t status66 = 0;        // what register 66 reads
  bool has_mailbox = true;
  std::vector<int16_t> adc_codes;  // the ADC list of NVRAM page 1
  // Texts of NVRAM page 1 by attribute id (the head's identity).
  std::vector<std::pair<int32_t, std::string>> texts;
};

// Attribute ids of the head's identity texts on page 1.
constexpr int32_t kKx133SerialTextId = 0xF0AA;
constexpr int32_t kKx133HeadIdTextId = 0xE006;
constexpr int32_t kKx133RevisionTextId = 0xF094;

// Head variants used by the tests.
namespace kx133_heads {
// Fast 1 MHz (code 11) and slow 100 kHz (code 10) converters, mailbox,
// head type 1 and the temperature locked.
Kx133HeadVariant standard();
// Only the slow converters (codes 8 and 4), no mailbox, head type 2.
Kx133HeadVariant slow_only();
// No speed bits in register 66: the speeds come from the NVRAM ADC list.
Kx133HeadVariant nvram_speeds(std::vector<int16_t> codes);
// The 5 MHz head: fast converter code 13 in the ADC list.
Kx133HeadVariant five_mhz();
// The 2 MHz head: fast converter code 12 in the ADC list.
Kx133HeadVariant two_mhz();
}  // namespace kx133_heads

class Kx133Controller : public ControllerLink, public HeadBus {
 public:
  static constexpr uint32_t kScanMemoryBytes = 0x8000;
  static constexpr int kEepromBytes = 2048;

  explicit Kx133Controller(const Kx133HeadVariant& head = kx133_heads::standard());

  void write_register(uint32_t reg, uint32_t value, uint32_t width) override;
  uint32_t read_register(uint32_t reg, uint32_t width) override;

  const Kx133HeadVariant& head() const { return head_; }

  // Called after every register write has taken effect (for example by a
  // scan-program executor that starts when the controller is started).
  std::function<void(uint32_t reg, uint32_t value)> after_write;

  // ---- Register 64 and 66 ---------------------------------------------------------------
  bool head_alive = true;
  uint32_t dead_value = 0;
  uint32_t status66;
  uint32_t last_word64() const { return word64_; }
  std::vector<uint32_t> writes66;  // clock bytes written to register 66
  // The next reads of a plain register (one that keeps what it is written,
  // such as 70) answer these values, in order.
  void script_reads(uint32_t reg, std::vector<uint32_t> replies) { regs_.script(reg, std::move(replies)); }

  // ---- Temperature (register 76) ------------------------------------------------------------
  static constexpr uint32_t kTemperatureRegister = 76;
  // What register 76 reads while the head's sensor gives no reading.
  static constexpr uint32_t kTemperatureInvalid = 0x8000;
  // The temperature now (time runs from the first access of register 76).
  double temperature();
  double setpoint = 20.0;           // degrees, until the host writes one
  double cooling_rate = 1.0;        // degrees per second
  bool temperature_sensor_ok = true;

  // ---- Frame timing ---------------------------------------------------------------------------
  // The time of each scan operation (microseconds, indexed as the scan
  // engine of scan_exec.h takes them): what the head's intrapixel program
  // makes of its clocks. 1 microsecond each until set.
  double op_times_us[32];
  // One frame cycle as the controller runs it, from the readout program's
  // run time and the registers the host programmed:
  //   - the exposure timer (registers 50 and 52: mantissa << exponent, in
  //     0.1 ms with the fine flag 0x80 of register 52, else in ms);
  //   - short exposure (register 58, high byte bit 0x08): the timer runs
  //     from the start of the readout and the image area integrates from its
  //     end to the end of the readout, so the exposure is the readout time
  //     minus the timer (never below 0) and the cycle is the readout;
  //   - fast mode (register 64 bit 0x40): the next exposure runs while the
  //     frame is read out, the cycle is the longer of the two; otherwise the
  //     head exposes, then reads out.
  struct Cycle {
    double readout_ms = 0, exposure_ms = 0, period_ms = 0;
    bool short_exposure = false, fast_mode = false;
  };
  Cycle frame_cycle(double readout_us) const;
  double exposure_timer_ms() const;

  // ---- Scan memory ----------------------------------------------------------------------
  std::vector<uint8_t> scan_memory;
  uint32_t scan_address = 0;
  uint32_t scan_address_register = 0;  // register 34, before the strobe

  // ---- Serial scan-code link and mailbox -------------------------------------------------
  scc::SccHead& link() { return link_; }
  scc::SccHead& eeprom_link() { return eeprom_link_; }
  static constexpr uint32_t kEepromLinkData = 160, kEepromLinkStatus = 162;
  static constexpr int kPage3001Device = 10;  // EEPROM address 0xA000
  // Writes an image of NVRAM page 3001 into the EEPROM behind the link.
  void load_page3001(const std::vector<uint8_t>& bytes);
  GenericController& mailbox() { return mailbox_; }

  // The page image of NVRAM page 1 for a head: "ZZ", the ADC list.
  static std::vector<uint8_t> page1_of(const Kx133HeadVariant& head);

 private:
  void take_write(uint32_t reg, uint32_t value, uint32_t width);
  void scan_write(uint8_t byte);

  Kx133HeadVariant head_;
  uint32_t word64_ = 0;
  double temperature_ = 20.0;
  bool temperature_started_ = false;
  uint32_t temperature_tick_ = 0;
  scc::SccHead link_;
  scc::SccHead eeprom_link_;
  GenericController mailbox_;
  RegisterFile regs_;

};

}  // namespace sim

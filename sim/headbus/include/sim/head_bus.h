#pragma once
// The head's bit-driven buses as a simulated controller carries them on two
// registers: the select register (board or device select code in bits 0-7,
// bus argument in bits 8-15) and the line register (data bit 0, clock bit 1,
// 3-wire strobe bit 2; read: the last eight data-line samples).
//   - I2C: 2048-byte EEPROMs answer by select code and device base (bits
//     4-7 of the device byte; bits 1-3 carry the 256-byte block), 16-byte
//     page writes wrapping inside their page; small register devices with
//     256 registers answer by select code and device byte. Nothing else
//     acknowledges.
//   - 3-wire: a word shifted in on rising clock edges while the strobe is
//     low is kept as the strobe rises.
// A controller simulator derives from it and hands the two registers over
// (bus_select, bus_lines, bus_samples).
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

namespace sim {

class HeadBus {
 public:
  static constexpr int kEepromBytes = 2048;

  void bus_select(uint32_t value);  // the select register
  void bus_lines(uint32_t value);   // the line register, written
  uint32_t bus_samples() const { return samples_; }  // and read

  // The EEPROM at a select code and device base (created on first use, all 0xFF).
  std::vector<uint8_t>& eeprom(uint32_t select, uint32_t base);
  // Writes an NVRAM page image into an EEPROM.
  void load_eeprom(uint32_t select, uint32_t base, const std::vector<uint8_t>& bytes, uint32_t offset = 0);
  // A small I2C device with 256 registers at a select code and device byte.
  std::vector<uint8_t>& i2c_device(uint32_t select, uint32_t device);
  struct ThreeWireWord {
    uint32_t select, bus_argument, bits, value;
    bool operator==(const ThreeWireWord& o) const {
      return select == o.select && bus_argument == o.bus_argument && bits == o.bits && value == o.value;
    }
  };
  std::vector<ThreeWireWord> three_wire_words;
  struct BusTransfer {  // one I2C transfer between a start and a stop
    uint32_t select, bus_argument;
    std::vector<uint8_t> written;  // bytes the host sent (device byte first)
    std::vector<uint8_t> read;     // bytes the host read
  };
  std::vector<BusTransfer> transfers;
  // An EEPROM refuses this many selections after each page write.
  int write_cycle_refusals = 0;
  // Faults of every EEPROM: reads refuse their read selection; writes take
  // the address but acknowledge no data byte (nothing is stored).
  bool fail_eeprom_reads = false;
  bool fail_eeprom_writes = false;
  int bus_line_writes = 0;

 private:
  void bus_start();
  void bus_stop();
  void bus_rise();
  void bus_fall();
  void Send_next();
  bool register_device() const;
  void bus_byte_in(uint8_t byte);
  bool bus_next_out(uint8_t* byte);
  uint8_t* bus_cell(uint8_t device, uint32_t pointer);

  // Bus state.
  std::map<std::pair<uint32_t, uint32_t>, std::vector<uint8_t>> eeproms_;  // (select, base)
  std::map<std::pair<uint32_t, uint32_t>, std::vector<uint8_t>> devices_;  // (select, device byte)
  uint32_t select_ = 0, bus_argument_ = 0;
  bool sda_ = true, scl_ = true, strobe_ = true;
  bool device_sda_ = true;
  uint8_t samples_ = 0xFF;
  enum class Phase { kIdle, kReceive, kAck, kSend, kHostAck } phase_ = Phase::kIdle;
  bool clocked_ = false;   // the acknowledge clock rose
  bool host_ack_ = false;
  int bit_ = 0;
  uint8_t shift_ = 0;
  bool first_byte_ = true, have_pointer_ = false, selected_ = false, reading_ = false;
  uint8_t device_ = 0;
  uint32_t pointer_ = 0;
  int refusals_left_ = 0;
  bool wrote_ = false;
  uint8_t out_byte_ = 0;
  // 3-wire shift register.
  uint32_t tw_word_ = 0, tw_bits_ = 0;
};

}  // namespace sim

#pragma once
// A simulated camera head on the serial scan-code link: it sits behind two
// port registers, a data register that carries one byte at a time and a
// status register with the handshake bits, and understands the framed byte
// protocol (short and long register frames and the EEPROM bridge).
//
// The head is deterministic: it makes progress only when the port reads or
// writes its registers. Like the real head it forgets a half-received frame
// when the link stays quiet for kFrameGapMs (the platform clock), so a host
// that gave up on a frame can start the next one. After each byte written to the data register the
// status register shows "busy" for a configurable number of reads, then the
// byte is taken and acknowledged. Faults are injected per byte.
#include <cstdint>
#include <optional>
#include <vector>

namespace sim::scc {

// Status register bits.
constexpr uint32_t kStatusBusy = 0x01;       // a byte is being taken
constexpr uint32_t kStatusReady = 0x02;      // byte acknowledged, or reply byte ready
constexpr uint32_t kStatusErrorCode = 0x04;  // error; its code stands in the data register
constexpr uint32_t kStatusError = 0x08;      // error without a code

// Error code the head reports when a device behind its EEPROM bridge does
// not answer.
constexpr uint32_t kBridgeNoDevice = 0x21;

constexpr uint32_t kFrameGapMs = 50;

enum class SccFault {
  kNone,
  kStuckBusy,   // from the trigger on the status register shows busy only
  kNoAck,       // a byte is lost: never taken, never acknowledged
  kErrorCode,   // a byte is answered with status 0x04 and the code in the data register
  kError,       // a byte is answered with status 0x08
  kMute,        // from the trigger on the head sends no reply bytes
};

class SccHead {
 public:
  // Frame openings; each names one bank of head memory.
  enum Bank { kShort1 = 0, kShort2 = 1, kLong1 = 2, kLong2 = 3, kBankCount = 4 };
  static constexpr int kBridgeDevices = 16;
  static constexpr int kBridgeDeviceSize = 2048;

  SccHead(uint32_t data_register = 42, uint32_t status_register = 44);

  uint32_t data_register() const { return data_reg_; }
  uint32_t status_register() const { return status_reg_; }
  bool owns(uint32_t reg) const { return reg == data_reg_ || reg == status_reg_; }

  // Port access; registers the head does not own read 0 and ignore writes.
  uint32_t read(uint32_t reg);
  void write(uint32_t reg, uint32_t value);

  // What crossed the link.
  const std::vector<uint8_t>& received() const { return received_; }  // bytes taken from the host
  const std::vector<uint8_t>& answered() const { return answered_; }  // reply bytes the host read
  // The received bytes cut after every frame end byte seen outside data.
  const std::vector<std::vector<uint8_t>>& frames() const { return frames_; }
  void clear_log();
  int status_reads() const { return status_reads_; }
  int data_writes() const { return data_writes_; }

  // Head memory. A register frame reaches bank[address]; the long frames'
  // second write and read kinds (mode bytes 0x06 and 0x07) reach the
  // auxiliary bank of the same opening.
  uint8_t& memory(Bank bank, uint8_t address) { return memory_[bank][address]; }
  uint8_t& aux_memory(Bank bank, uint8_t address) { return aux_[bank][address]; }
  // EEPROM behind the bridge: device = bits 4-7 of the device byte, block =
  // bits 1-3, 256 bytes per block. Only present devices answer.
  std::vector<uint8_t>& bridge_eeprom(int device) { return bridge_[device & 15]; }
  void set_bridge_device_present(int device, bool present) { bridge_present_[device & 15] = present; }

  // Status reads that show busy after each byte before it is acknowledged.
  void set_busy_reads(int reads) { busy_reads_ = reads; }

  // Arms a fault that strikes after `after_bytes` more bytes were taken
  // normally. Per-byte faults (no acknowledge, error code, error) strike
  // `times` bytes in a row (-1: every byte until cleared); stuck busy and mute
  // last until cleared.
  void inject(SccFault fault, int after_bytes = 0, uint32_t code = 0, int times = 1);
  void clear_fault();
  // Raises an error flag at once, as a head that fails between bytes does.
  void raise_error_code(uint32_t code);
  void raise_error();
  // The status register reads this value, whatever the head does, until
  // called with nullopt.
  void force_status(std::optional<uint32_t> value) { forced_status_ = value; }
  // Forgets a half-received frame.
  void reset_frame();

 private:
  enum class Parse {
    kIdle, kOpen2,           // 0xC1/0xC2 seen: expect 0xF1
    kLongAddress, kLongZero, // long frames: address, then 0x00
    kMode,                   // expect the mode byte
    kShortAddress,           // short frames: the address after a mode byte
    kValue,                  // one value byte
    kCountLow, kCountHigh,   // count of a block write
    kBlock,                  // block data
    kReply,                  // sending reply bytes
    kEnd,                    // expect the end byte
    kBridgeZero, kBridge,    // EEPROM bridge: 0x00 after 0x80, then commands
    kBridgeCountLow, kBridgeCountHigh, kBridgeData, kBridgeReadDevice,
  };

  void complete_byte();
  void end_frame();
  void answer_error(uint32_t code);
  void take(uint8_t byte);
  void take_bridge(uint8_t byte);
  void run_bridge_write();
  bool bridge_read_byte(uint8_t* out);
  void load_reply();

  uint32_t data_reg_, status_reg_;
  uint8_t memory_[kBankCount][256] = {};
  uint8_t aux_[kBankCount][256] = {};
  std::vector<uint8_t> bridge_[kBridgeDevices];
  bool bridge_present_[kBridgeDevices] = {};

  // Handshake.
  bool pending_ = false;  // a byte is in flight
  uint8_t pending_byte_ = 0;
  int busy_left_ = 0;
  int busy_reads_ = 0;
  bool ack_ = false;         // reported once by the next status read
  bool ready_ = false;       // reply byte waiting in the data register
  bool error_code_ = false;  // cleared when the data register is read or written
  bool error_ = false;       // reported once by the next status read
  uint32_t data_out_ = 0;    // what the data register reads

  // Faults.
  std::optional<uint32_t> forced_status_;
  SccFault fault_ = SccFault::kNone;
  int fault_after_ = 0;
  int fault_times_ = 0;
  uint32_t fault_code_ = 0;
  bool stuck_ = false;
  bool mute_ = false;

  // Frame parser.
  Parse parse_ = Parse::kIdle;
  Bank bank_ = kShort1;
  bool aux_target_ = false;
  bool long_frame_ = false;
  uint8_t address_ = 0;
  uint8_t mode_ = 0;
  uint32_t count_ = 0;
  uint32_t index_ = 0;
  bool reply_pending_ = false;
  bool answer_error_ = false;
  uint32_t answer_code_ = 0;
  uint32_t last_byte_tick_ = 0;
  std::vector<uint8_t> bridge_bytes_;
  uint8_t bridge_read_device_ = 0;
  uint16_t bridge_pointer_[kBridgeDevices] = {};

  // Log.
  std::vector<uint8_t> received_, answered_, frame_;
  std::vector<std::vector<uint8_t>> frames_;
  int status_reads_ = 0;
  int data_writes_ = 0;
};

}  // namespace sim::scc

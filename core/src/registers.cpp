// Register access of the older register-level controllers: single registers,
// the composed control and mode words, the register-48 lines, blocks through
// register 32, the offset registers, the head EEPROM over the serial
// scan-code link and the display texts of two parameters.
#include "core/registers.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/os.h"
#include "port/dorvik.h"
#include "seriallink/murrel.h"
#include "texts/vantixtxt.h"

namespace {
// Treats every non-zero flag as set, negative values included. Write_register_254 compares with 1
// instead, so a flag of 2 sets its bit here but not there.
uint32_t Bit(int32_t on, uint32_t bit) { return on != 0 ? bit : 0u; }
}  // namespace

// ---- Single registers ---------------------------------------------------------------
uint32_t Write_register(Physical_port* port, uint32_t reg, uint32_t value) { return Dorvik_Output(port, reg, value); }
uint32_t Read_register(Physical_port* port, uint32_t reg) { return Dorvik_Input(port, reg); }

uint32_t Write_register_2(Physical_port* port, uint32_t value) { return Write_register(port, kRegAuxPort, value); }
uint32_t Write_register_32(Physical_port* port, uint32_t value) { return Write_register(port, kRegScanData, value); }
uint32_t Write_register_56(Physical_port* port, uint32_t value) { return Write_register(port, kRegCleanCount, value); }
uint32_t Write_register_60(Physical_port* port, uint32_t value) {
  return Write_register(port, kRegVerticalShift, value);
}
uint32_t Write_register_72(Physical_port* port, uint32_t value) { return Write_register(port, kRegScanBlock, value); }
uint32_t Read_register_2(Physical_port* port) { return Read_register(port, kRegAuxPort); }
uint32_t Read_register_52(Physical_port* port) { return Read_register(port, kRegExposureExponent); }
uint32_t Read_register_66(Physical_port* port) { return Read_register(port, kRegStatus); }
uint32_t Read_register_70(Physical_port* port) { return Read_register(port, kRegAnalogOffset); }

// The cell is cleared when bit 0x80 reads 0 and left alone when it reads 1, so it is not a copy of
// the bit: whoever waits on it must set it beforehand.
uint32_t Read_register_64(int32_t* flag_cell, Physical_port* port) {
  const uint32_t value = Read_register(port, kRegControlStatus);
  if ((value & 0x80u) == 0 && flag_cell != nullptr) *flag_cell = 0;
  return value;
}

uint32_t Write_register_86(Physical_port* port) { return Write_register(port, kRegStrobe, 1); }

// The speed/gain word goes out before the control word, and the result is that of the second write
// alone.
uint32_t Restore_head_control_words(Physical_port* port, uint32_t word80, uint32_t word64) {
  Write_register(port, kRegSpeedGain, word80);
  return Write_register(port, kRegControlStatus, word64);
}

// ---- Composed words ---------------------------------------------------------------------
uint32_t Write_register_0(Physical_port* port, int32_t flag, int32_t busy, int32_t flag2, int32_t flag3,
                          int32_t count) {
  // The clamp keeps the count inside bits 4 to 6; a count of 8 would otherwise land on 0x80, the
  // bit of flag3. With flag and flag2 set and a count of 9, the count becomes 7 and the word 0x01
  // | 0x04 | 0x70 = 0x75.
  const uint32_t n = static_cast<uint32_t>(std::clamp(count, 0, 7));
  const uint32_t value = Bit(flag, 0x01) | Bit(busy, 0x02) | Bit(flag2, 0x04) | Bit(flag3, 0x80) | (n << 4);
  return Write_register(port, kRegControl, value);
}

// Writes just the address bits above the low byte, so 0x1234 puts 0x12 in the register. The strobe
// follows the address. The result tells whether the address is within the block limit; both writes
// happen even when it is not.
bool Write_register_34(Physical_port* port, uint32_t address, int32_t strobe) {
  Write_register(port, kRegScanAddress, address >> 8);
  if (strobe != 0) Write_register(port, kRegAddressStrobe, 1);
  return address <= kScanBlockLimit;
}

// Writes the quotient cut toward zero: 10 / 3 gives 3, or 0x83 with flag 1. A zero denominator or
// a NaN quotient returns 0 and leaves the register untouched.
uint32_t Write_register_54(Physical_port* port, double numerator, double denominator, int32_t flag) {
  if (denominator == 0.0) return 0;
  const double q = std::trunc(numerator / denominator);
  if (std::isnan(q)) return 0;
  // Clamping comes before the cast because converting an infinite or too large double to an
  // integer is undefined behaviour.
  int64_t value = static_cast<int64_t>(std::clamp(q, -2147483648.0, 2147483647.0));
  if (flag == 1) value |= 0x80;
  return Write_register(port, kRegShutterComp, static_cast<uint32_t>(value));
}

// Each code returned lies within bits 3 to 6, so Register_58_word can OR it with 0x02, 0x04 and
// 0x80 without a clash. Sensor mode 3 has its own table, and a type it does not list gets 0x48:
// type 128 gives 0x08 normally but 0x48 there.
uint32_t Readout_type_bits_58(int32_t readout_type, int32_t sensor_mode) {
  if (sensor_mode == 3) {
    switch (readout_type) {
      case 17: case 25: return 0x50;
      case 20: case 21: case 28: case 29: return 0x58;
      default: return 0x48;
    }
  }
  switch (readout_type) {
    case 17: return 0x10;
    case 20: case 21: return 0x20;
    case 25: return 0x18;
    case 28: case 29: return 0x28;
    case 128: return 0x08;
    case 9700: return 0x30;
    case 9701: case 9703: return 0x38;
    case 9702: case 9704: return 0x40;
    default: return 0;
  }
}

// Builds the word without touching the port. The readout bits share the low byte with timing, mode
// and f3; the other flags form the high byte. Timing on, type 20, mode 3 and f1 set, with the rest
// 0, give low 0x26 and high 0x01, thus 0x0126.
uint32_t Register_58_word(int32_t timing, int32_t readout_type, int32_t mode, int32_t f1, int32_t f3, int32_t f4,
                          int32_t f8, int32_t f16, int32_t sensor_mode) {
  const uint32_t low = Bit(timing, 0x02) | (mode == 3 ? 0x04u : 0u) | Bit(f3, 0x80) |
                       Readout_type_bits_58(readout_type, sensor_mode);
  const uint32_t high = Bit(f1, 0x01) | Bit(f4, 0x04) | Bit(f8, 0x08) | Bit(f16, 0x10);
  return low | (high << 8);
}

uint32_t Write_register_58(Physical_port* port, int32_t timing, int32_t readout_type, int32_t mode, int32_t f1,
                           int32_t f3, int32_t f4, int32_t f8, int32_t f16, int32_t sensor_mode) {
  return Write_register(port, kRegReadoutMode,
                        Register_58_word(timing, readout_type, mode, f1, f3, f4, f8, f16, sensor_mode));
}

uint32_t Write_register_254(Physical_port* port, int32_t a, int32_t b, int32_t c, int32_t d, int32_t e,
                            int32_t controller_type, int32_t f, int32_t g, int32_t h) {
  uint32_t value = (a == 1 ? 0x01u : 0u) | (b == 1 ? 0x02u : 0u) | (c == 1 ? 0x04u : 0u) | (d == 1 ? 0x08u : 0u) |
                   (e == 1 ? 0x10u : 0u) | (f == 1 ? 0x80u : 0u) | (g == 1 ? 0x100u : 0u) |
                   (h == 1 ? 0x200u : 0u);
  // Bit 0x40 depends on the controller type, not on a flag; bit 0x20 stays clear for every input.
  if (controller_type >= 1 && controller_type <= 3) value |= 0x40;
  return Write_register(port, kRegOptionFlags, value);
}

uint32_t Write_register_82(Physical_port* port, int32_t value) {
  // Negating in unsigned arithmetic is defined even for the smallest int32_t. The register takes
  // the low 16 bits of the two's complement, so 100 becomes 0xFF9C.
  const uint32_t negative = (0u - static_cast<uint32_t>(value)) & 0xFFFFu;
  return Write_register(port, kRegOffset, negative);
}

// The lines are active low in the arguments: a or b equal to 0 sets its bit.
uint32_t Write_register_48(Physical_port* port, int32_t a, int32_t b, uint32_t data) {
  uint32_t value = (a == 0 ? 0x01u : 0u) | (b == 0 ? 0x02u : 0u);
  // Data with any of bits 4 to 7 set goes out whole, low bits included; other non-zero data is
  // replaced by 4. So 0x30 stays 0x30, while 0x03 becomes 4.
  if (data != 0) value |= (data & 0xF0u) != 0 ? data : 4u;
  return Write_register(port, kRegSerialLines, value);
}

// ---- Register-48 lines ---------------------------------------------------------------------
uint32_t Set_register_48_lines(Physical_port* port, uint32_t data, int32_t b) {
  return Write_register_48(port, 0, b == 1 ? 1 : 0, data);
}

// Steps the lines through the sequence of the requested state and remembers that state in the
// cell. A null cell disables the memory, so the steps are then written on each call.
int32_t Set_register_48_state(Physical_port* port, int32_t* state_cell, int32_t state, uint32_t data) {
  struct Step {
    int32_t a, b;
  };
  // The order of the steps matters, as each is a separate register write. With data 0, state 1
  // writes 0x02, 0x00, 0x01; state 2 writes 0x00, 0x01, 0x03; state 3 writes 0x02, 0x03.
  static const Step kState1[] = {{1, 0}, {1, 1}, {0, 1}};
  static const Step kState2[] = {{1, 1}, {0, 1}, {0, 0}};
  static const Step kState3[] = {{1, 0}, {0, 0}};
  const Step* steps = nullptr;
  size_t count = 0;
  switch (state) {
    case 1: steps = kState1, count = std::size(kState1); break;
    case 2: steps = kState2, count = std::size(kState2); break;
    case 3: steps = kState3, count = std::size(kState3); break;
    default: return 0;  // no such line state
  }
  // A repeated state writes nothing, even if the data differs from the last call. The check
  // follows the switch, so an unknown state returns 0 whatever the cell holds.
  if (state_cell != nullptr && *state_cell == state) return 1;
  for (size_t i = 0; i < count; ++i) Write_register_48(port, steps[i].a, steps[i].b, data);
  if (state_cell != nullptr) *state_cell = state;
  return 1;
}

// Frames the reads with line changes: 0x00 and 0x01 before them, then 0x00, 0x01 and 0x03 after.
// With n equal to 0 the frame is still written and a null buffer is accepted. The buffer must hold
// n bytes; no block limit applies here.
int32_t Read_register_32_framed(Physical_port* port, uint8_t* buffer, uint32_t n) {
  if (buffer == nullptr && n != 0) return 0;
  Write_register_48(port, 1, 1, 0);
  Write_register_48(port, 0, 1, 0);
  for (uint32_t i = 0; i < n; ++i) buffer[i] = static_cast<uint8_t>(Read_register(port, kRegScanData));
  Write_register_48(port, 1, 1, 0);
  Write_register_48(port, 0, 1, 0);
  Write_register_48(port, 0, 0, 0);
  return 1;
}

// ---- Blocks -----------------------------------------------------------------------------------
int32_t Write_register_32_multiple(Physical_port* port, const uint8_t* bytes, uint32_t length) {
  if (length > kScanBlockLimit) return 0;
  if (bytes == nullptr && length != 0) return 0;
  Dorvik_Output_Multiple(port, kRegScanData, bytes, length);
  return 1;
}

// Takes the low byte of one register read per element, without the line framing of
// Read_register_32_framed. The limit itself is still an allowed count.
int32_t Read_register_32_multiple(Physical_port* port, uint8_t* buffer, uint32_t count) {
  if (count > kScanBlockLimit) return 0;
  if (buffer == nullptr && count != 0) return 0;
  for (uint32_t i = 0; i < count; ++i) buffer[i] = static_cast<uint8_t>(Read_register(port, kRegScanData));
  return 1;
}

// ---- Offsets --------------------------------------------------------------------------------------
int32_t Register_82_value(int32_t code) {
  const int32_t c = std::clamp(code, 0, 255);
  if (c == 0) return 2;
  if (c <= 25) return 4 * c;
  if (c <= 41) return 8 * c - 100;
  if (c <= 57) return 16 * c - 428;
  if (c <= 73) return 32 * c - 1340;
  if (c <= 85) return 64 * c - 3676;
  if (c <= 95) return 128 * c - 9116;
  return 256 * c - 21276;
}

// The register gets the negated curve value, the mailbox the clamped code itself. Code 30 gives
// 140, written as 0xFF74, while the mailbox is sent 30. Without an available record just the
// register is written.
int32_t Set_register_82_code(Head_mailbox_record* record, int32_t code, Physical_port* port) {
  Write_register_82(port, Register_82_value(code));
  if (record != nullptr && record->available != 0)
    Send_mailbox(static_cast<uint32_t>(std::clamp(code, 0, 255)), kMbxOffsetCode, port);
  return 1;
}

// Reflects the value to the other side of 50 at half the distance: 0 gives 75 and 100 gives 25.
// The division truncates, so 49 and 51 both give 50.
int32_t Mirror_around_50(int32_t value) {
  if (value < 50) return 50 + (50 - value) / 2;
  if (value > 50) return 50 - (value - 50) / 2;
  return 50;
}

// The register takes the value as given and the mailbox its mirrored form: 60 is written as 60 but
// sent as 45.
int32_t Write_register_70(Head_mailbox_record* record, int32_t value, Physical_port* port) {
  Write_register(port, kRegAnalogOffset, static_cast<uint32_t>(value));
  if (record != nullptr && record->available != 0)
    Send_mailbox(static_cast<uint32_t>(Mirror_around_50(value)), kMbxAnalogOffset, port);
  return 1;
}

// ---- Head EEPROM over the serial scan-code link --------------------------------------------
namespace {
constexpr uint32_t kEepromSubRead = 7;
constexpr uint32_t kEepromSubWrite = 8;
// Data and status registers form a pair, 160 with 162 or 42 with 44, so both lookups must be given
// the same kind. Every kind other than 1 uses the second pair.
uint16_t Eeprom_data_register(int32_t kind) { return kind == 1 ? 160 : 42; }
uint16_t Eeprom_status_register(int32_t kind) { return kind == 1 ? 162 : 44; }
}  // namespace

// Reads the whole length in one exchange, with no page splitting or retry, unlike the block write.
// The address is cut to 16 bits, and the link's error code is not passed on.
int32_t Serial_eeprom_access(Communication_object* comm, Physical_port* port, int32_t kind, uint32_t address,
                             uint8_t* data, int32_t length) {
  if (comm == nullptr) return 0;
  int32_t error = 0;
  return Murrel_Communicate(comm, port, kMurrelEeprom, Eeprom_data_register(kind), Eeprom_status_register(kind),
                            static_cast<uint16_t>(address), kEepromSubRead, data, length, &error);
}

// Writes the block in chunks that end at page boundaries, retrying each one. A length of 0
// succeeds without any exchange.
int32_t Serial_eeprom_write_block(Communication_object* comm, Physical_port* port, int32_t kind, uint32_t address,
                                  const uint8_t* data, int32_t length) {
  if (comm == nullptr || length < 0 || (data == nullptr && length != 0)) return 0;
  int32_t done = 0;
  while (done < length) {
    const uint32_t at = address + static_cast<uint32_t>(done);
    // Bytes left in the current page. Starting 3 bytes before a page end, the first chunk is at
    // most 3 bytes and the next one starts on the boundary, so no chunk spans two pages.
    const int32_t room = kEepromPageBytes - static_cast<int32_t>(at % kEepromPageBytes);
    const int32_t chunk = std::min(room, length - done);
    // The link call takes a writable buffer, which the caller's const data cannot be; a chunk
    // never exceeds a page, so it fits.
    uint8_t bytes[kEepromPageBytes];
    std::memcpy(bytes, data + done, static_cast<size_t>(chunk));
    bool written = false;
    for (int attempt = 0; attempt < kEepromChunkAttempts && !written; ++attempt) {
      // The pause precedes retries only, so a chunk that succeeds at once costs no delay.
      if (attempt > 0) os::sleep_ms(kEepromRetryPauseMs);
      int32_t error = 0;
      written = Murrel_Communicate(comm, port, kMurrelEeprom, Eeprom_data_register(kind),
                                   Eeprom_status_register(kind), static_cast<uint16_t>(at), kEepromSubWrite, bytes,
                                   chunk, &error) != 0;
    }
    // Chunks already written stay in the EEPROM, so a result of 0 can mean a partly updated block.
    if (!written) return 0;
    done += chunk;
  }
  return 1;
}

// ---- Texts -------------------------------------------------------------------------------------
namespace {
constexpr int32_t kParamSensorType = 129;
constexpr int32_t kParam95 = 95;
}  // namespace

// The buffer must have room for kDisplayTextBytes, since that size is what the text library is
// told.
int16_t Get_sensor_type_text(int32_t value, char* buffer) {
  if (buffer == nullptr) return 0;
  return VantixTXT_GetEnumString(kParamSensorType, value, buffer, kDisplayTextBytes);
}

int16_t Get_param95_text(int32_t value, char* buffer) {
  if (buffer == nullptr) return 0;
  return VantixTXT_GetEnumString(kParam95, value, buffer, kDisplayTextBytes);
}

// The FV131's registers: the control and mode words, the exposure
// encoding and the register, block, scan-code and EEPROM writers.
#include <algorithm>
#include <cmath>

#include "controllers/fv131.h"
#include "kx133/kx133.h"
#include "port/dorvik.h"

namespace {

constexpr uint32_t kRegControlWord = 0, kRegScanCodeAddress = 2, kRegRegister4 = 4, kRegMantissa = 6, kRegExponent = 8,
                   kRegShutter = 10, kRegCleans = 12, kRegMode = 14, kRegLut = 16, kRegLutClear = 18,
                   kRegCount24 = 24, kRegHalfChip = 26;
constexpr int32_t kScanCodeBytes = 32768;
constexpr int32_t kEepromSelect = 28;
constexpr int32_t kEepromDevice = 0xA0;
constexpr uint32_t kMicrosecondCount = 0x80;
constexpr double kShortExposureMs = 100.0;

uint32_t Bit(bool on, uint32_t bit) { return on ? bit : 0; }

uint32_t Out(Physical_port* port, uint32_t reg, int32_t value) {
  return Dorvik_Output(port, reg, static_cast<uint32_t>(value));
}

uint32_t Mode_base(int32_t readout_code, bool timing) {
  switch (readout_code) {
    case 17: return 0x0010;
    case 20:
    case 21: return 0x1010;
    case 25: return timing ? 0x0018 : 0x0010;
    case 28:
    case 29: return 0x1018;
    case 128: return 0x0008;
    default: return 0;
  }
}

}  // namespace

int32_t Compose_control_word_FV131(const Fv131_control_inputs& in, uint32_t* word) {
  int32_t result = 1;
  uint32_t code = static_cast<uint32_t>(in.control_code) & 0x310u;
  if (in.run_code == 3) {
    code = 0x210;
  } else if (in.control_code == 0 || in.control_code == 256) {
    code = 0x210;
    result = 0;
  }
  const uint32_t w = Bit(in.object_flag01 != 0 || (in.control_code & 1) != 0, 0x01) | Bit(in.flag02 != 0, 0x02) |
                     Bit(in.selector04 == 1, 0x04) | Bit(in.flag08 != 0, 0x08) | code |
                     Bit((in.run_code == 0 && in.start == 0) || in.run_code == 3, 0x20) |
                     Bit(in.run_code == 2 || in.run_code == 3, 0x40) | Bit(in.flag80 != 0, 0x80) |
                     Bit(in.source400 == 0, 0x400);
  if (word != nullptr) *word = w;
  return result;
}

int32_t Write_control_register_FV131(const Fv131_control_inputs& in, Physical_port* port) {
  uint32_t word = 0;
  const int32_t result = Compose_control_word_FV131(in, &word);
  Dorvik_Output(port, kRegControlWord, word);
  return result;
}

int32_t Compose_mode_word_FV131(const Fv131_mode_inputs& in, uint32_t* word) {
  const bool timing = in.timing_flag != 0;
  uint32_t w = Mode_base(in.readout_code, timing) | Bit(timing, 0x0002) |
               Bit(!timing && in.timing_mode3_flag == 1, 0x0008) | Bit(in.flag01 != 0, 0x0001) |
               Bit(in.mode04_value >= 0, 0x0004) | Bit(in.flag20 != 0, 0x0020) | Bit(in.flag40 != 0, 0x0040) |
               Bit(in.flag80 != 0, 0x0080) | Bit(in.source100 == 0, 0x0100) | Bit(in.flag2000 != 0, 0x2000);
  if (in.mode_field >= 1 && in.mode_field <= 7) w |= static_cast<uint32_t>(in.mode_field) << 9;
  if (word != nullptr) *word = w;
  return 1;
}

int32_t Write_mode_register_FV131(const Fv131_mode_inputs& in, Physical_port* port) {
  uint32_t word = 0;
  Compose_mode_word_FV131(in, &word);
  Dorvik_Output(port, kRegMode, word);
  return 1;
}

bool Encode_exposure_value_FV131(double time, int32_t* mantissa, int32_t* exponent) {
  int32_t m = 0, e = 0;
  bool ok = true;
  if (std::isnan(time) || time < 0.0) {
    ok = false;
  } else if (time > kFv131LargestExposureUnits) {
    m = 255, e = 15, ok = false;
  } else {
    m = static_cast<int32_t>(time + 0.5);
    while (e < 15 && m >= 256) m >>= 1, ++e;
    if (m == 0 && e > 0) m = 1;
  }
  if (mantissa != nullptr) *mantissa = m;
  if (exponent != nullptr) *exponent = e;
  return ok;
}

bool Is_short_exposure_value_FV131(int32_t controller_version, double ms) {
  return controller_version >= 5 && ms < kShortExposureMs;
}

int32_t Write_exposure_registers_FV131(double ms, bool short_exposure, Physical_port* port) {
  int32_t m = 0, e = 0;
  const bool ok = Encode_exposure_value_FV131(short_exposure ? ms * 1000.0 : ms, &m, &e);
  Dorvik_Output(port, kRegExponent, static_cast<uint32_t>(e) | Bit(short_exposure, kMicrosecondCount));
  Out(port, kRegMantissa, m);
  return ok ? 1 : 0;
}

double Get_encoded_exposure_FV131(double ms, bool short_exposure) {
  int32_t m = 0, e = 0;
  Encode_exposure_value_FV131(short_exposure ? ms * 1000.0 : ms, &m, &e);
  const double units = std::ldexp(static_cast<double>(m), e);
  return short_exposure ? units / 1000.0 : units;
}

bool Write_scan_address_FV131(int32_t address, Physical_port* port) {
  Out(port, kRegScanCodeAddress, address);
  return address <= kScanCodeBytes;
}

bool Write_register_4_FV131(int32_t value, Physical_port* port) {
  if (value > 125) return false;
  Out(port, kRegRegister4, value << 8);
  return true;
}

int32_t Write_register_4_raw_FV131(int32_t value, Physical_port* port) {
  Out(port, kRegRegister4, value);
  return 1;
}

bool Write_register_10_FV131(double compensation_ms, Physical_port* port) {
  const bool inside = compensation_ms >= 0.0 && compensation_ms <= 30.0;
  const double t = std::isnan(compensation_ms) ? 0.0 : std::clamp(compensation_ms, 0.0, 30.0);
  Out(port, kRegShutter, static_cast<int32_t>(t / 2.0 + 0.5));
  return inside;
}

bool Write_register_12_FV131(int32_t value, Physical_port* port) {
  Out(port, kRegCleans, std::min(value, 7));
  return value < 8;
}

bool Write_register_24_FV131(int32_t value, Physical_port* port) {
  Out(port, kRegCount24, std::min(value, 255));
  return value < 256;
}

int32_t Write_register_26_FV131(int32_t half_chip_code, int32_t upper, int32_t lower, Physical_port* port) {
  Out(port, kRegHalfChip, (half_chip_code == 2 ? 64 : 0) | (upper << 3) | lower);
  return 1;
}

int32_t Clear_register_18_FV131(Physical_port* port) {
  Out(port, kRegLutClear, 0);
  return 1;
}

int32_t Write_scan_code_byte_FV131(uint8_t byte, Physical_port* port) {
  Dorvik_Special_Output(port, 0, byte);
  return 1;
}

bool Write_scan_code_bytes_FV131(const uint8_t* bytes, int32_t count, Physical_port* port) {
  if (bytes != nullptr)
    for (int32_t i = 0; i < count; ++i) Dorvik_Special_Output(port, 0, bytes[i]);
  return count <= kScanCodeBytes;
}

bool Write_block_register_0_FV131(const uint8_t* bytes, int32_t length, Physical_port* port) {
  if (bytes != nullptr && length > 0) Dorvik_Output_Multiple(port, kRegControlWord, bytes, static_cast<uint32_t>(length));
  return length <= kScanCodeBytes;
}

bool Write_lut_block_FV131(const uint8_t* bytes, int32_t length, Physical_port* port) {
  if (bytes != nullptr && length > 0) Dorvik_Output_Multiple(port, kRegLut, bytes, static_cast<uint32_t>(length));
  return length <= kFv131LutEntries;
}

int32_t Write_eeprom_FV131(int32_t address, const uint8_t* bytes, int32_t length, Physical_port* port) {
  return Write_i2c_eeprom(port, kEepromDevice, kEepromSelect, address, bytes, length, 0);
}

int32_t Read_eeprom_FV131(int32_t address, uint8_t* bytes, int32_t length, Physical_port* port) {
  return Read_i2c_eeprom(port, kEepromDevice, kEepromSelect, address, bytes, length, 0);
}

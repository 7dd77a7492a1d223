// Register access of the camera heads: the raw single and block accesses
// over the port, the write filter and software record, the register-access
// log lines, and one named routine per register of the common map.
//
// Port results: a GigE write answers 2 on success and 0 on failure (any
// non-zero answer is success here); a read that fails answers -1, which is
// passed on as -1 (a failure, never masked into a value).
#include <cstdio>

#include "diag/diag_heads.h"
#include "heads/heads.h"
#include "port/dorvik.h"

namespace {

// As a signed value this is -1. A 16-bit register that really holds 0xFFFF reads as 65535, so the
// two stay distinct.
constexpr uint32_t kFailedRead = 0xFFFFFFFFu;

// Common register map.
constexpr uint32_t kRegSystemId = 0, kRegFpgaId = 2, kRegFpgaRevision = 4, kRegReset = 6, kRegRunControl = 8;
constexpr uint32_t kRegCounterControl = 10, kRegCounterData = 12;
constexpr uint32_t kRegVerticalData = 32, kRegVerticalPage = 34, kRegHorizontalData = 36, kRegHorizontalPage = 38;
constexpr uint32_t kRegIntrapixelData = 40, kRegIntrapixelAddress = 42, kRegLogicOut = 46, kRegGuard = 48;
constexpr uint32_t kRegShutterComp = 54, kRegCleans = 56, kRegTrigger = 58, kRegFrameLow = 60, kRegFrameHigh = 62;
constexpr uint32_t kRegAdcRates = 66, kRegFan = 70, kRegSetpoint = 72, kRegTemperature = 74, kRegDiag78 = 78;
constexpr uint32_t kRegRegister112 = 112, kRegCscMode = 1536, kRegCscChannel = 1538;

}  // namespace

// This is the unfiltered, unrecorded write. A null port counts as a failed write and is still
// logged as one.
int32_t Output_camera_register(uint32_t reg, uint32_t value, Physical_port* port) {
  const bool ok = port != nullptr && Dorvik_Output(port, reg, value) != 0;
  Log_register_access(kLogSingleWrite, reg, value, ok ? "WS: OK" : "WS: FAIL");
  return ok ? 1 : 0;
}

int32_t Write_camera_register(uint32_t reg, uint32_t value, Physical_port* port) {
  // A filtered register reports success as long as there is a port, so a programming step does not
  // fail over it. Nothing is sent, logged or recorded in that case.
  if (!Is_register_writable(reg)) return port != nullptr ? 1 : 0;
  const int32_t result = Output_camera_register(reg, value, port);
  // The record call is made whether or not the port accepted the write, so it receives the
  // requested value, not a confirmed one.
  Record_software_register_write(reg, value);
  return result;
}

// The length is in bytes although the data are 16-bit words; the named writers double their word
// count. Block writes pass the same filter as single writes but are not recorded.
int32_t Output_camera_register_block(uint32_t reg, const uint16_t* words, uint32_t bytes, Physical_port* port) {
  if (!Is_register_writable(reg)) return port != nullptr ? 1 : 0;
  const bool ok = port != nullptr && words != nullptr && Dorvik_Output_Multiple(port, reg, words, bytes) != 0;
  // Only the first word goes into the log, and it is looked at only when the block has at least
  // one whole word.
  Log_register_access(kLogBlockWrite, reg, words != nullptr && bytes >= 2 ? words[0] : 0, ok ? "WM: OK" : "WM: FAIL");
  return ok ? 1 : 0;
}

int32_t Read_camera_register(uint32_t reg, uint32_t mask, Physical_port* port) {
  // A null port reads as 0, not as a failure, so callers cannot tell it from a register holding 0.
  uint32_t value = port != nullptr ? Dorvik_Input(port, reg) : 0;
  // A mask of 0 means no masking. The failure value is left alone because -1 masked with 0xFFFF
  // would become 65535 and look like data.
  if (value != kFailedRead && mask != 0) value &= mask;
  char text[24];
  // Four digits are the minimum width, and a failed read prints eight. Even then the text takes 15
  // bytes with its terminator, which fits the buffer.
  std::snprintf(text, sizeof text, "RS: 0x%04X", static_cast<unsigned>(value));
  Log_register_access(kLogSingleRead, reg, value, text);
  return static_cast<int32_t>(value);
}

// Poke goes through the filter and the software record, so a filtered register answers 1 here
// without being written.
int32_t Poke_camera_register(uint32_t reg, uint32_t value, Physical_port* port) {
  return Write_camera_register(reg, value, port);
}
int32_t Peek_camera_register(uint32_t reg, uint32_t mask, Physical_port* port) {
  return Read_camera_register(reg, mask, port);
}

// ---- Named writers --------------------------------------------------------------------

int32_t Write_run_control(int32_t command, int32_t configured, Physical_port* port) {
  // Commands other than 0 and 1 are sent as 2. Bit 0x20 is added separately, so command 1 with
  // configured set writes 0x21.
  const uint32_t code = command == 0 ? 0u : command == 1 ? 1u : 2u;
  return Write_camera_register(kRegRunControl, code | (configured != 0 ? 0x20u : 0u), port);
}

int32_t Write_reset_register(int32_t reset, int32_t second, Physical_port* port) {
  // The two bits are independent: both arguments non-zero write 5, only the second writes 4.
  return Write_camera_register(kRegReset, (reset != 0 ? 1u : 0u) | (second != 0 ? 4u : 0u), port);
}

int32_t Write_cleans_count(int32_t n, Physical_port* port) {
  return Write_camera_register(kRegCleans, static_cast<uint32_t>(n), port);
}

int32_t Write_frame_count(int32_t n, Physical_port* port) {
  const auto v = static_cast<uint32_t>(n);
  // The count is split over two registers, low word first; if that fails, the high part is not
  // sent. A count of 70000 (0x11170) is written as 0x1170 and then 1. Bits above the 24th are
  // dropped.
  if (!Write_camera_register(kRegFrameLow, v & 0xFFFFu, port)) return 0;
  return Write_camera_register(kRegFrameHigh, (v >> 16) & 0xFFu, port);
}

int32_t Write_intrapixel_data(const uint16_t* words, int32_t n, Physical_port* port) {
  // The count n is in words, so 128 words go out as 256 bytes.
  return Output_camera_register_block(kRegIntrapixelData, words, static_cast<uint32_t>(n) * 2, port);
}

int32_t Write_intrapixel_address(int32_t address, Physical_port* port) {
  // Only the low 16 bits of the address reach the register.
  return Write_camera_register(kRegIntrapixelAddress, static_cast<uint32_t>(address) & 0xFFFFu, port);
}

int32_t Write_logic_out_register(int32_t selection, int32_t invert, Physical_port* port) {
  uint32_t code = 0;
  // The selection numbers do not run parallel to the register codes, so each pair is listed.
  // Unlisted selections fall back to code 0. Selection 7 with invert set writes 0x17.
  switch (selection) {
    case 1: code = 4; break;
    case 7: code = 7; break;
    case 8: code = 2; break;
    case 9: code = 3; break;
    case 10: code = 1; break;
    case 11: code = 5; break;
    case 13: code = 6; break;
    default: code = 0; break;
  }
  return Write_camera_register(kRegLogicOut, code | (invert != 0 ? 0x10u : 0u), port);
}

// Both arguments work inverted: a zero sets its bit. The pair (0, 0) writes 3, (1, 0) writes 2 and
// (1, 1) writes 0.
int32_t Write_update_guard_register(int32_t a, int32_t b, Physical_port* port) {
  // The guard is never filtered and never recorded.
  return Output_camera_register(kRegGuard, (a == 0 ? 1u : 0u) | (b == 0 ? 2u : 0u), port);
}

int32_t Write_horizontal_scan_data(const uint16_t* words, int32_t n, Physical_port* port) {
  return Output_camera_register_block(kRegHorizontalData, words, static_cast<uint32_t>(n) * 2, port);
}
int32_t Write_vertical_scan_data(const uint16_t* words, int32_t n, Physical_port* port) {
  return Output_camera_register_block(kRegVerticalData, words, static_cast<uint32_t>(n) * 2, port);
}
// The address has its own register and is written separately from the data; the data writers do
// not set it.
int32_t Write_horizontal_scan_address(int32_t address, Physical_port* port) {
  return Write_camera_register(kRegHorizontalPage, static_cast<uint32_t>(address) & 0xFFFFu, port);
}
int32_t Write_vertical_scan_address(int32_t address, Physical_port* port) {
  return Write_camera_register(kRegVerticalPage, static_cast<uint32_t>(address) & 0xFFFFu, port);
}
int32_t Write_register_112(int32_t value, Physical_port* port) {
  return Write_camera_register(kRegRegister112, static_cast<uint32_t>(value), port);
}

int32_t Write_shutter_comp_time(int32_t index, int32_t value, int32_t kind, Physical_port* port) {
  // The index sits above the low seven bits and is added, so the value must stay below 128 to
  // leave the index intact. Index 3 and value 5 give 0x185, and kind 2 makes that 0x4185.
  uint32_t w = static_cast<uint32_t>(value + index * 128);
  if (kind == 2) w |= 0x4000u;
  if (kind == 3) w |= 0x8000u;
  return Write_camera_register(kRegShutterComp, w, port);
}

int32_t Write_fan_control(int32_t mode, Physical_port* port) {
  // Only mode 2 sets the bit; the other modes write 0.
  return Write_camera_register(kRegFan, mode == 2 ? 0x4000u : 0u, port);
}
int32_t Write_temperature_setpoint(int32_t counts, Physical_port* port) {
  // The counts are sent unmasked, while the matching reader keeps only the low 12 bits.
  return Write_camera_register(kRegSetpoint, static_cast<uint32_t>(counts), port);
}
int32_t Write_trigger_control(int32_t word, Physical_port* port) {
  return Write_camera_register(kRegTrigger, static_cast<uint32_t>(word), port);
}
int32_t Write_register_10(int32_t value, Physical_port* port) {
  return Write_camera_register(kRegCounterControl, static_cast<uint32_t>(value), port);
}
int32_t Clear_register_12(Physical_port* port) { return Write_camera_register(kRegCounterData, 0, port); }
int32_t Write_register_78(int32_t value, Physical_port* port) {
  return Write_camera_register(kRegDiag78, static_cast<uint32_t>(value), port);
}
int32_t Write_csc_mode_register(int32_t value, Physical_port* port) {
  return Write_camera_register(kRegCscMode, static_cast<uint32_t>(value), port);
}
int32_t Write_csc_channel_register(int32_t value, Physical_port* port) {
  return Write_camera_register(kRegCscChannel, static_cast<uint32_t>(value), port);
}

// ---- Named readers -------------------------------------------------------------------

int32_t Read_system_id(Physical_port* port) { return Read_camera_register(kRegSystemId, 0xFFFF, port); }
int32_t Read_fpga_id(Physical_port* port) { return Read_camera_register(kRegFpgaId, 0xFFFF, port); }
int32_t Read_fpga_revision(Physical_port* port) { return Read_camera_register(kRegFpgaRevision, 0xFFFF, port); }
// The answer is 0x20 or 0, not 1 or 0. A failed read becomes 0, which makes
// Program_controller_Common treat the head as not configured and program it in full.
int32_t Read_configured_flag(Physical_port* port) {
  const int32_t v = Read_camera_register(kRegRunControl, 0x20, port);
  return v < 0 ? 0 : v;
}
int32_t Read_register_10(Physical_port* port) { return Read_camera_register(kRegCounterControl, 0xFFFF, port); }
int32_t Read_register_12(Physical_port* port) { return Read_camera_register(kRegCounterData, 0xFFFF, port); }
// The mask of 0 hands back the whole word as the port delivered it.
int32_t Read_supported_adc_word(Physical_port* port) { return Read_camera_register(kRegAdcRates, 0, port); }
int32_t Read_temperature_setpoint_register(Physical_port* port) {
  return Read_camera_register(kRegSetpoint, 4095, port);
}
// The mask of 4095 keeps the low 12 bits, so a good reading lies between 0 and 4095.
int32_t Read_temperature_register(Physical_port* port) { return Read_camera_register(kRegTemperature, 4095, port); }
int32_t Read_register_78(Physical_port* port) { return Read_camera_register(kRegDiag78, 0xFFFF, port); }

// The same data register is read n times and no address is written here, so a caller that needs a
// certain start has to set it beforehand. With a null buffer the reads still take place and their
// values are dropped.
int32_t Read_scan_ram(int32_t vertical, uint16_t* buffer, int32_t n, Physical_port* port) {
  const uint32_t reg = vertical != 0 ? kRegVerticalData : kRegHorizontalData;
  for (int32_t i = 0; i < n; ++i) {
    const int32_t v = Read_camera_register(reg, 0xFFFF, port);
    if (buffer != nullptr) buffer[i] = static_cast<uint16_t>(v);
  }
  return 1;
}

// ---- The trigger control word ----------------------------------------------------------

int32_t Compose_trigger_control_word(Controller_object* o) {
  // The word is only composed and returned here; sending it is left to the caller, for instance
  // through Write_trigger_control.
  const Camera_private_block* p = private_block(o);
  const int32_t trigger = o->acqmode_next;
  const int32_t mode = o->sensorMode;
  uint32_t w = 0;
  switch (trigger) {
    case 28: w = 0x28; break;
    case 3:
    case 22: w = 0x30; break;
    case 21:
    case 27: w = 0x10; break;
    default: w = 0; break;
  }
  // The two switches count only when the trigger mode gave a base code. This test must stay ahead
  // of the flags below, since they could make w non-zero without one.
  if (w != 0) {
    if (get_word(o, kWTriggerSwitch1) != 0) w |= 0x1000;
    if (get_word(o, kWTriggerSwitch2) != 0) w |= 0x40;
  }
  if (p->trigger_flag_a != 0) w |= 2;
  // This value includes bit 2, so flag b alone also sets what flag a sets.
  if (p->trigger_flag_b != 0) w |= 0x82;
  if (p->param106 == 3) w |= 4;
  // Mode 9 combines modes 3 and 2: it sets bit 1 here and bit 0x100 on the next line.
  if (mode == 3 || mode == 9) w |= 1;
  if (mode == 2 || mode == 9) w |= 0x100;
  // The family option is left out for trigger 28 and for modes 3 and 9. With the switches and
  // other flags off, trigger 22 in mode 2 with the option set gives 0x30 + 0x100 + 0x2000 =
  // 0x2130.
  if (trigger != 28 && mode != 3 && mode != 9 && p->family_option != 0) w |= 0x2000;
  return static_cast<int32_t>(w);
}

// ---- Port register slots ----------------------------------------------------------------

int32_t Write_port_register_Common(Controller_object* o, int32_t reg, int32_t value) {
  // Going through Poke means that slot callers are subject to the same write filter and recording
  // as the named writers.
  return Poke_camera_register(static_cast<uint32_t>(reg), static_cast<uint32_t>(value), Head_port(o));
}
int32_t Read_port_register_Common(Controller_object* o, int32_t reg) {
  return Peek_camera_register(static_cast<uint32_t>(reg), 0, Head_port(o));
}
int32_t Write_port_register_byte_Common(Controller_object* o, int32_t reg, int32_t value) {
  // Only the low byte is kept, and the write still covers the whole register: 0x1234 is sent as
  // 0x34.
  return Poke_camera_register(static_cast<uint32_t>(reg), static_cast<uint32_t>(value) & 0xFFu, Head_port(o));
}
int32_t Read_port_register_byte_Common(Controller_object* o, int32_t reg) {
  // A good read lies between 0 and 255, while a failed one stays -1 because the mask is not
  // applied to it.
  return Peek_camera_register(static_cast<uint32_t>(reg), 0xFF, Head_port(o));
}

// Packed control words of the KX133 head: registers 64, 78, 80, 88 and 94.
#include "core/registers.h"
#include "kx133/kx133.h"
#include "port/dorvik.h"

namespace {

uint32_t Bit(int32_t flag, uint32_t bit) { return flag != 0 ? bit : 0u; }
int32_t Clamp_0_15(int32_t count) { return count < 0 ? 0 : count > 15 ? 15 : count; }

}  // namespace

uint32_t Register_64_word_KX133(int32_t flag_a, int32_t flag_b, int32_t flag_c, int32_t flag_d, int32_t flag_e,
                                int32_t flag_f, int32_t flag_g, int32_t count, int32_t flag_h) {
  return Bit(flag_a == 0, 0x1) | Bit(flag_b, 0x2) | Bit(flag_d, 0x4) | Bit(flag_e, 0x8) | Bit(flag_f, 0x10) |
         Bit(flag_g, 0x20) | Bit(flag_c, 0x80) | static_cast<uint32_t>(Clamp_0_15(count)) << 8 |
         Bit(flag_h, 0x8000);
}

int32_t Write_register_64_KX133(int32_t flag_a, int32_t flag_b, int32_t flag_c, int32_t flag_d, int32_t flag_e,
                                int32_t flag_f, int32_t flag_g, int32_t count, int32_t flag_h,
                                int32_t* previous, Physical_port* port) {
  if (previous != nullptr) *previous = static_cast<int32_t>(Read_register_64(nullptr, port));
  Write_register(port, kRegControlStatus,
                 Register_64_word_KX133(flag_a, flag_b, flag_c, flag_d, flag_e, flag_f, flag_g, count, flag_h));
  return 1;
}

uint32_t Register_80_word_KX133(int32_t flag_a, int32_t flag_b, int32_t option_o, int32_t flag_d, int32_t mode_m,
                                int32_t count, int32_t flag_e) {
  uint32_t select = 0;
  if (option_o != 0 && mode_m != 0) select = 0x300;
  else if (option_o != 0) select = 0x100;
  else if (mode_m != 0) select = 0x200;
  return Bit(flag_d, 0x8) | Bit(flag_a, 0x10) | Bit(flag_b, 0x20) | Bit(flag_e, 0x80) | select |
         (static_cast<uint32_t>(count) & 0x3FFFFFu) << 10;
}

int32_t Write_register_80_KX133(int32_t flag_a, int32_t flag_b, int32_t option_o, int32_t flag_d, int32_t mode_m,
                                int32_t count, int32_t flag_e, Physical_port* port) {
  Write_register(port, kRegSpeedGain, Register_80_word_KX133(flag_a, flag_b, option_o, flag_d, mode_m, count, flag_e));
  return 1;
}

int32_t Clear_register_88_KX133(Physical_port* port) {
  Write_register(port, 88, 0);
  return 1;
}

int32_t Write_register_94_KX133(int32_t value, Physical_port* port) {
  Write_register(port, 94, static_cast<uint32_t>(value) & 0xFFFFu);
  return 1;
}

int32_t Write_register_94_multiple_KX133(const uint16_t* buffer, int32_t count, Physical_port* port) {
  if (buffer == nullptr || count <= 0) return 1;
  Dorvik_Output_Multiple(port, 94, buffer, static_cast<uint32_t>(count));
  return 1;
}

int32_t Write_register_78_KX133(int32_t count, int32_t enable, Physical_port* port) {
  Write_register(port, 78, Bit(enable, 0x1) | static_cast<uint32_t>(Clamp_0_15(count)) << 1);
  return count >= 0 && count <= 15 ? 1 : 0;
}

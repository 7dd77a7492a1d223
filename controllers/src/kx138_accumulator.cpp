// The KX138 accumulator board (registers 16, 18, 64, 66, 68, 70), the
// timing counts and time steps, the register-40 flag, the auxiliary input
// and the serial nibble writes through register 8.
#include <cmath>
#include <cstring>
#include <initializer_list>

#include "controllers/kx138.h"

namespace {

using O = Controller_object;
using P = Kx138_private_block;

// The two bytes differ, so a word read back with its bytes swapped (0x5AA5) does not count as a
// match.
constexpr int32_t kProbeWord = 0xA55A;

// Register 16 through its byte pointer: 18 read resets it, low byte first.
int32_t Read_board_word(O* o) {
  Read_register(o, 18);
  // The two reads are separate statements because their order matters: 0x34 and then 0x12 make
  // 0x1234.
  const int32_t first = Read_register(o, 16) & 0xFF;
  const int32_t second = Read_register(o, 16) & 0xFF;
  return second << 8 | first;
}
void Write_word_bytes(O* o, int32_t value) {
  // This does not reset the byte pointer; the callers read register 18 first.
  Write_register(o, 16, value & 0xFF);
  Write_register(o, 16, (value >> 8) & 0xFF);
}
// Register 68: the bytes of value - 1, low first, and a closing 0.
void Write_count(O* o, int32_t value) {
  // Sends 24 bits of value - 1: 1000 becomes 999 or 0x3E7, sent as 0xE7, 0x03, 0, 0. The
  // subtraction is unsigned, so a value of 0 wraps and sends three bytes of 0xFF.
  const uint32_t n = static_cast<uint32_t>(value) - 1u;
  Write_register(o, 68, static_cast<int32_t>(n & 0xFF));
  Write_register(o, 68, static_cast<int32_t>((n >> 8) & 0xFF));
  Write_register(o, 68, static_cast<int32_t>((n >> 16) & 0xFF));
  Write_register(o, 68, 0);
}

// Refresh_sensor_info_KX138 fills this step from the chip's timing values; the times below are
// counts multiplied by it.
double Time_step(O* o) { return o->timing_doubles[0]; }
int32_t Count_a(O* o) { return get_byte(o, kBSlot57Byte); }

}  // namespace

// ---- Accumulator board ----------------------------------------------------------------------
int32_t Probe_accumulator_KX138(O* o) {
  P* p = Kx138_private(o);
  // Kept so that a board that answers gets its old word back after the test.
  const int32_t saved = Read_board_word(o);
  // The two byte reads have moved the pointer, so it is reset again before the probe word is
  // written.
  Read_register(o, 18);
  Write_word_bytes(o, kProbeWord);
  if (Read_board_word(o) == kProbeWord) {
    p->accumulator_present = 1;
    Read_register(o, 18);
    Write_word_bytes(o, saved);
  } else {
    p->accumulator_present = 0;
  }
  return p->accumulator_present;
}

int32_t Set_accumulator_enable_KX138(O* o, int32_t value) {
  P* p = Kx138_private(o);
  // Without a board found by Probe_accumulator_KX138 the request is stored as 0, yet the call
  // still returns 1. The probe therefore has to run first.
  p->accumulator_enable = p->accumulator_present != 0 ? value : 0;
  return 1;
}
int32_t Get_accumulator_enable_KX138(O* o) {
  P* p = Kx138_private(o);
  // Also clears the stored value, because Accumulator_control_KX138 looks at the enable alone and
  // not at whether a board is present.
  if (p->accumulator_present == 0) p->accumulator_enable = 0;
  return p->accumulator_enable;
}
int32_t Get_accumulator_present_KX138(O* o) { return Kx138_private(o)->accumulator_present; }

int32_t Write_accumulator_word_KX138(O* o, int32_t value) {
  Read_register(o, 18);
  Write_word_bytes(o, value);
  return 1;
}

// The setters just store a value in the private block. The board sees it once
// Program_accumulator_KX138 builds and writes the control byte.
#define KX138_BOARD_WORD(Name, field)                                  \
  int32_t Set_##Name##_KX138(O* o, int32_t value) {                    \
    Kx138_private(o)->field = value;                                   \
    return 1;                                                          \
  }                                                                    \
  int32_t Get_##Name##_KX138(O* o) { return Kx138_private(o)->field; }
KX138_BOARD_WORD(accumulator_flag_a, accumulator_flag_a)
KX138_BOARD_WORD(accumulator_flag_b, accumulator_flag_b)
KX138_BOARD_WORD(accumulator_flag_c, accumulator_flag_c)
KX138_BOARD_WORD(accumulator_off, accumulator_off)
KX138_BOARD_WORD(accumulator_bypass, accumulator_bypass)
KX138_BOARD_WORD(accumulator_mode, accumulator_mode)
#undef KX138_BOARD_WORD

int32_t Send_accumulator_command4_KX138(O* o) { return Write_register(o, 66, 4), 1; }
// The comma operator drops the result of the write, so these commands return 1 in every case.
int32_t Send_accumulator_command6_KX138(O* o) { return Write_register(o, 66, 6), 1; }
int32_t Send_accumulator_command1_KX138(O* o) { return Write_register(o, 66, 1), 1; }

int32_t Set_accumulator_count_running_KX138(O* o, int32_t value) {
  // Register 64 is read here and not written, so its control byte stays as it was, unlike in
  // Set_accumulator_count_KX138.
  Read_register(o, 64);
  Write_count(o, value);
  return 1;
}

// Builds the register 64 byte by rank: a disabled board gives 0, bypass gives 0x80 alone, and the
// flags count after that. Mode 16 outranks flag b, and flag b outranks flag c. With flag a set,
// off at 0 and mode 16, the result is 0x01 + 0x20 + 0x40 = 0x61, whatever flags b and c hold.
int32_t Accumulator_control_KX138(O* o) {
  const P* p = Kx138_private(o);
  if (p->accumulator_enable == 0) return 0;
  if (p->accumulator_bypass != 0) return 0x80;
  int32_t c = (p->accumulator_flag_a != 0 ? 0x01 : 0) | (p->accumulator_off == 0 ? 0x20 : 0);
  if (p->accumulator_mode == 16) c |= 0x40;
  else if (p->accumulator_flag_b != 0) c |= 0x02;
  else if (p->accumulator_flag_c != 0) c |= 0x04;
  return c;
}

int32_t Program_accumulator_KX138(O* o) {
  Write_register(o, 64, Accumulator_control_KX138(o));
  Read_register(o, 64);
  // Resets the byte pointer of register 16, so the next access starts at the low byte.
  Read_register(o, 18);
  return 1;
}

int32_t Set_accumulator_count_KX138(O* o, int32_t value) {
  // The control byte is set to 0 while the count is loaded and is then left at 0x80. The flags
  // have to be written again with Program_accumulator_KX138 afterwards.
  Write_register(o, 64, 0);
  Write_count(o, value);
  Write_register(o, 64, 0x80);
  return 1;
}

int32_t Download_accumulator_data_KX138(O* o, const Kx138_frame_record* frame) {
  if (frame == nullptr) return 0;
  size_t size = 0;
  switch (frame->data_type) {
    case 1: case 2: case 3: case 6: case 7: size = 4; break;
    case 4: size = 8; break;
    case 5: size = 1; break;
    // An unknown data type is refused before the frame's size is looked at.
    default: return 0;
  }
  // A frame of known type without data or pixels counts as done, with nothing sent.
  if (frame->data == nullptr || frame->width <= 0 || frame->height <= 0) return 1;
  const auto* bytes = static_cast<const uint8_t*>(frame->data);
  // Widened before the multiplication, so a large frame does not overflow 32 bits.
  const int64_t n = static_cast<int64_t>(frame->width) * frame->height;
  for (int64_t i = 0; i < n; ++i) {
    // The element's low 32 bits (a 1-byte element widened), low byte first.
    uint32_t v = 0;
    // Each element costs four register writes whatever its size, so a 512 x 512 frame takes
    // 1048576 writes. The copy reads wider elements without needing them aligned.
    if (size == 1) v = bytes[i];
    else std::memcpy(&v, bytes + i * static_cast<int64_t>(size), 4);
    for (int shift = 0; shift < 32; shift += 8) Write_register(o, 70, static_cast<int32_t>((v >> shift) & 0xFF));
  }
  return 1;
}

int32_t Read_accumulator_counter_KX138(O* o) {
  const int32_t value = Read_board_word(o);
  // The accumulations left are the requested number less the counter: 100 requested and 30 counted
  // store 70, while 30 is returned.
  set_word(o, kWKx138RemainingAccumulations, call_slot<int32_t>(o, kGet_accumuls) - value);
  return value;
}

int32_t Get_accumulator_state_KX138(O* o) {
  const int32_t s = Read_register(o, 66);
  // Several bits can be set at once, so the order of the tests decides: 0x06 gives 3, and 0x09
  // gives 1 because bit 0x08 is looked at last.
  if (s & 0x04) return 3;
  if (s & 0x02) return 2;
  if (s & 0x01) return 1;
  if (s & 0x08) return 4;
  return 0;
}

// ---- Timing counts ----------------------------------------------------------------------------
int32_t Set_timing_count_a_KX138(O* o, int32_t count) {
  // One byte is kept, so a count of 300 is stored as 44.
  set_byte(o, kBSlot57Byte, static_cast<uint8_t>(count));
  return 1;
}
int32_t Get_timing_count_a_KX138(O* o) { return Count_a(o); }

int32_t Set_timing_time_a_KX138(O* o, double time) {
  const double step = Time_step(o);
  // The small addend makes up for division error before the count is cut to a whole number: 0.3 /
  // 0.1 comes out just under 3 and would otherwise become 2. It does not round, so 2.9 still gives
  // 2.
  const double count = step != 0.0 ? time / step + 0.00005 : NAN;
  // A zero step (or a time without a count) has no count: refused.
  if (!std::isfinite(count) || count <= -2147483649.0 || count >= 2147483648.0) return Refuse_value(o);
  // Goes through int32_t first, which the range test above keeps defined, and then keeps the low
  // byte as Set_timing_count_a_KX138 does.
  set_byte(o, kBSlot57Byte, static_cast<uint8_t>(static_cast<int32_t>(count)));
  return 1;
}
double Get_timing_time_a_KX138(O* o) { return Count_a(o) * Time_step(o); }
int32_t Get_timing_count_b_KX138(O* o) { return o->timing_count_b; }
double Get_timing_time_b_KX138(O* o) { return o->timing_count_b * Time_step(o); }
double Get_time_step_KX138(O* o) { return o->timing_doubles[0]; }
double Get_time_step_max_KX138(O* o) { return o->timing_doubles[1]; }

int32_t Set_gain_option_KX138(O* o, int32_t value) {
  // Read_adc_config_KX138 sets this option again when it finds a type-2 converter or the alternate
  // set.
  o->gain_option = value;
  return 1;
}

// ---- Register 40, auxiliary input, serial nibbles --------------------------------------------
int32_t Set_counter_read_flag_KX138(O* o, int32_t value) {
  // Turning the flag off reads register 40 once and drops the value; turning it on just stores it.
  if (value == 0) Read_register(o, 40);
  o->slot272_word = value;
  return 1;
}
int32_t Get_counter_read_flag_KX138(O* o) { return o->slot272_word; }

int32_t Get_aux_input_KX138(O* o) {
  P* p = Kx138_private(o);
  // The unmasked byte is stored, and the mask is applied to the returned value alone.
  p->aux_input = Read_register(o, 8) & 0xFF;
  return p->aux_input & p->aux_input_mask;
}
int32_t Clear_aux_input_KX138(O* o) {
  // Clears the stored byte; the next Get_aux_input_KX138 reads the register anew.
  Kx138_private(o)->aux_input = 0;
  return 1;
}

void Write_serial_nibbles_KX138(O* o, int32_t address, int32_t value) {
  const int32_t a = address & 0x0F, v = value & 0x0F;
  // Each nibble is sent three times, with bit 0x80 low, high and low again, the address first and
  // marked by 0x20. Address 3 and value 5 give 0x23, 0xA3, 0x23, 0x05, 0x85, 0x05.
  for (int32_t w : {a | 0x20, a | 0xA0, a | 0x20, v, v | 0x80, v}) call_slot<int32_t>(o, kWrite_aux_port, w);
}

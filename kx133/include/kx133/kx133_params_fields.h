#pragma once
// The part of the KX133 private block that the parameter hooks keep: the
// settings that have no word of their own elsewhere (amplifier selection,
// pre-amplifier setting bytes, analog board, kinetics values, custom shutter
// compensation and the host's stored words). It sits inside
// KX133_private_fields (member `params`); zeroed with the block.
#include <cstdint>

constexpr int kKX133PreampSettingBytes = 7;  // parameters 223 to 229

struct KX133_params_fields {
  double custom_compensation;          // parameters 194 and 519 (milliseconds)
  int32_t geometry52;                  // parameter 52
  int32_t flag75;                      // parameter 75
  int32_t register48_mode;             // parameter 66: 1 when 66 was set to 0
  int32_t gain_path;                   // parameter 220
  int32_t analog_board_word;           // parameter 215 (16 bits)
  int32_t head_option_bits;            // parameter 221 (16 bits)
  int32_t preamp_offset;               // parameters 318 and 319 (0 to 4095)
  int32_t kinetics_first;              // parameter 255
  int32_t kinetics_second;             // parameter 256
  int32_t loop_selection;              // parameter 257: index into 255's items
  int32_t output_amplifier;            // parameters 122 and 279
  int32_t shutter_mode;                // 1: the compensation time is kept in microseconds
  int32_t word199, word304, word328, word536;  // stored for the host
  int16_t half271, half306;            // stored for the host (16 bits)
  uint8_t preamp_setting[kKX133PreampSettingBytes];  // 223..229 (228 unused: the output byte)
  uint8_t amp_selection;               // parameter 247
  uint8_t amp_channel;                 // parameter 219
  uint8_t amp_output;                  // parameter 228
  uint8_t amp_available[2];            // parameters 272 and 273
  uint8_t path_2mhz;                   // parameter 269
  uint8_t option_mask;                 // parameter 253: one bit of 0x01..0x80
  uint8_t output_select;               // parameter 300
  uint8_t exposure_program;            // parameter 326
  uint8_t preamp_word_byte;            // parameter 317
  uint8_t preamp_clock_flag;           // parameter 330
  uint8_t override_available;          // parameter 312 is described when set
  uint8_t byte246, byte293, byte296;   // stored for the host
  uint8_t alternate_output;            // the head's alternate-output flag (parameter 122)
  uint8_t pad[5];
};
static_assert(sizeof(KX133_params_fields) % 8 == 0, "a whole number of 8-byte steps");

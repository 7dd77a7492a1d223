#pragma once
// The part of the KX133 private block that the programming and acquisition
// routines keep: the operation times of the intrapixel program, the readout
// times, the program start address, the intrapixel cache and the preset
// readout set. It sits inside KX133_private_fields (member `program`);
// zeroed with the block.
#include <cstdint>

#include "scan/program_set.h"

constexpr int kKX133OpTimeEntries = 34;

struct KX133_program_fields {
  double op_times[kKX133OpTimeEntries];  // microseconds per operation (from the intrapixel program)
  double total_time;                     // ms, total program time
  double exposure_point_time;            // ms, up to the exposure point
  double overhead_time;                  // ms, fixed overhead
  double effective_time;                 // total - exposure point - overhead
  double preset_time_27;                 // preset readout time of entry 27
  Scan_program_set presets;              // the preset readout set
  int32_t program_start_address;         // loaded into register 34 by the start
  int32_t preset_address;
  int32_t current_preset;
  int32_t preset_build_word;
  int32_t pad_word;
  int32_t frame_splitting;
  int32_t head_programmed;               // cleared when register 64 says the head lost its program
  // Intrapixel cache.
  int32_t cache_chip, cache_speed, cache_timing_from_head, cache_mode, cache_serial, cache_parallel;
  int32_t clean_strips;
  uint8_t odd_image;
  uint8_t clean_length_mode;
  uint8_t program_source;
  uint8_t exposure_override;
  uint8_t half_split;
  uint8_t pad[3];
};
static_assert(sizeof(KX133_program_fields) % 8 == 0, "a whole number of 8-byte steps");

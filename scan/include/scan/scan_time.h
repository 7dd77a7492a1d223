#pragma once
// Readout time of byte-code programs: two walkers that interpret a program
// with a table of per-operation times (microseconds), and the built-in table
// of the FV131 controller.
#include <cstdint>

// Times in milliseconds. The table has 32 entries, indexed by
// (byte >> 4) | ((byte & 1) << 4); entry 16 is the first PxGroup of a run
// (except for controller type 18). On failure both outputs are -1 and the
// result 0.
int32_t Compute_scan_time(int32_t controller_type, int32_t max_depth, const double* times, int32_t count,
                          const uint8_t* program, double* first_vseol_time, double* total_time);

// The table has 18 entries, indexed by byte >> 4 (16 the first PxGroup of a
// run, 17 one that closes a loop).
int32_t Sum_scan_program_time(int32_t count, int32_t max_depth, const double* times, const uint8_t* program,
                              double* total_time);

struct Scan_op_time_record {
  int16_t sensor;
  uint32_t adc_khz;
  double us[18];
};
constexpr int16_t kScanTimeTableEnd = 195;

// ADC frequency (kHz) of an ADC speed code.
uint32_t Adc_frequency_khz(int32_t speed_code);
// The FV131 record for a sensor and speed code, or null.
const Scan_op_time_record* Find_scan_time_record(int32_t sensor, int32_t speed_code);
// The PxEOL time of the record (entry 5); 0 and *out unchanged when none.
int32_t Get_adc_timing_entry(int32_t sensor, int32_t speed_code, double* out);
int32_t Compute_scan_time_FV131(int32_t controller_version, int32_t sensor, int32_t speed_code, int32_t count,
                                const uint8_t* program, double* total_time);

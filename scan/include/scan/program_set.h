#pragma once
// Scan program sets: a whole set of byte programs in the controller's scan
// memory, one per window placement and skip factor plus binned and
// full-frame programs, downloaded one behind the other through the
// controller's Download_scan_program slot (319).
#include <cstdint>

#include "scan/bytecode.h"

struct Controller_object;

constexpr int kScanProgramCount = 31;
constexpr int32_t kScanMemoryBytes = 0x8000;

struct Scan_program_entry {
  int32_t valid;
  int32_t second_flag;
  int32_t lines;
  int32_t pixels;
};
static_assert(sizeof(Scan_program_entry) == 16, "four words");

// The tables of one set. A family keeps one in each controller's private
// block, so that controllers never share programs.
struct Scan_program_set {
  int32_t start[kScanProgramCount];  // in address units
  Scan_program_entry entries[kScanProgramCount];
  double times[kScanProgramCount];   // ms
  int32_t built;                     // 1 after a set that fitted
};

// Builds and downloads the set. 1 when every program fitted the buffer and
// the scan memory; 0 otherwise (nothing is downloaded beyond the memory, and
// the caller must not use the set). Every changed readout field is restored.
int32_t Build_scan_programs(Controller_object* o, int32_t* starts, Scan_program_entry* entries,
                            const double* op_times, double* readout_times, uint16_t unit, int32_t split_flag);
// The same into a set record; its built flag says whether the set stands.
int32_t Build_scan_program_set(Controller_object* o, Scan_program_set* set, const double* op_times, uint16_t unit,
                               int32_t split_flag);

// The family routine that writes the split mode of a set to the head (the
// KX133 family: its register-64 or control-word writer). Without one the
// split mode is only kept in the readout block.
using Scan_split_mode_writer = void (*)(Controller_object* o, uint8_t split_mode);
void Set_scan_split_mode_writer(Scan_split_mode_writer writer);

int32_t Select_scan_programs(Controller_object* o, int32_t* mode, int32_t* need_y, int32_t* need_x);
int32_t Copy_scan_program_entries(int32_t source, int32_t count, const int32_t* destinations, int32_t* starts,
                                  Scan_program_entry* entries, double* readout_times);
int32_t Compute_axis_window(int32_t* start, int32_t* end, int32_t group, int32_t sensor_length, int32_t size,
                            int32_t placement, int32_t split, int32_t factor, int32_t ratio, int32_t axis_option);
void Compute_scan_pattern_sizes(Controller_object* o, int32_t x_group, int32_t y_group, int32_t* x_start,
                                int32_t* x_end, int32_t* y_start, int32_t* y_end, int32_t* lines, int32_t* pixels);

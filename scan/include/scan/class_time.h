#pragma once
// The readout-time estimate by chip class of controller type 3: a table of
// per-pixel, per-skip, per-line-shift and per-serial-shift times for each
// chip class and speed group, and the sum of the parallel, serial,
// conversion and skip times of a region. No controller calls it.
#include <cstdint>

#include "core/controller_object.h"

// One chip class in one variant: 7 speed groups of 4 times in microseconds.
struct Class_timing_record {
  int16_t chip_class;
  int16_t variant;  // 1, 2, or 3 for any
  double groups[7][4];  // per converted pixel, per skipped pixel, per line shift, per serial shift
};
constexpr int16_t kClassTimingEnd = 195;
constexpr int16_t kClassTimingAnyVariant = 3;
// The 16 records and the end record.
extern const Class_timing_record Class_timing_table[17];

// The region: converted pixels a and skipped pixels b per line, converted
// lines c and skipped lines d.
struct Class_region_counts {
  int32_t converted_pixels, skipped_pixels;
  int32_t converted_lines, skipped_lines;
};
// Milliseconds. The parallel time includes the frame-transfer time, which
// only sensor mode 2 has; the total is parallel + serial + conversion + skip.
struct Class_readout_times {
  double parallel, frame_transfer, serial, conversion, skip, total;
};

// The chip class of a chip id; 0 for a chip without an estimate.
int32_t Chip_timing_class(int32_t chip);
// The first record of the class whose variant is `variant` or 3, else the
// first of the class; null when the class has none. The walk stops at the
// end record.
const Class_timing_record* Find_class_timing_record(const Class_timing_record* table, int32_t chip_class,
                                                    int32_t variant);
// The four times of the group of an ADC speed code (6..11 -> 1..6, others 0). 1.
int32_t Select_class_timing_group(const Class_timing_record* record, int32_t speed_code, double* times);
// The partial times of the region with the object's readout geometry
// (readout block) and sensor mode. 1; 0 without outputs.
int32_t Compute_class_readout_time(const Controller_object* o, const double* times, const Class_region_counts* counts,
                                   Class_readout_times* out);
// For controller type 3: the chip's class, the record of the object's
// variant word (the converter type of the selected converter), the group of
// its speed code and the region's times. 0 (outputs untouched) for another
// controller type, a chip without a class or a class without a record.
int32_t Estimate_readout_time_type3(Controller_object* o, const Class_region_counts* counts, Class_readout_times* out,
                                    const Class_timing_record* table = Class_timing_table);

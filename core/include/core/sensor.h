#pragma once
// The sensor routines of the generic base that families call around their
// own sensor handling, and the chip timing that the chip database gives for
// a speed.
#include <cstdint>

#include "core/controller_object.h"

// Sensor type, sensor mode and chip data (slots 131, 53, 54, 399, 400).
int32_t Set_sensor_type_Generic(Controller_object* o, int32_t chip);
int32_t Set_ContSetup_sensorMode_Generic(Controller_object* o, int32_t mode);
int32_t Get_ContSetup_sensorMode_Generic(Controller_object* o);
int32_t Get_chip_geometry_Generic(Controller_object* o, int32_t chip, int32_t* rows, int32_t* columns);
int32_t Get_chip_timing_Generic(Controller_object* o, int32_t chip, int32_t gain_count, int32_t speed,
                                double* times);

// The readout timing of one chip at one speed code, read from its timing
// row of the chip database:
//   count_b, count_d   the clock-count pair of the speed's class (speed codes
//                      0-5 class 0, 6 to 10 classes 1 to 5, 11 and above 6);
//   count_e, count_f   the pair of the set the selector picks (set B for 1,
//                      set A otherwise);
//   word_e             the row's option byte;
//   word_f             the row's count, halved at speed 11 when the row's
//                      flag bit 0 says so (doubled_y is then 1);
//   value              the selected set's time value;
//   time_step, time_step_max   that time value and 16 times it;
//   extra_a, extra_b   the row's extra time and the other set's time value.
struct Chip_timing_values {
  int32_t count_b, count_d, count_e, count_f;
  int32_t word_e, word_f;
  double value;
  double time_step, time_step_max;
  double extra_a, extra_b;
  int32_t doubled_y;
};
// 1 with *out filled when the bound chip database has a timing row for the
// chip; 0 (out untouched) otherwise.
int32_t Get_chip_timing_values(int32_t chip, int32_t selector, int32_t speed, Chip_timing_values* out);

// The EM serial register of a sensor: its length (corner and output
// registers included) and the hardware pre-dummy count; false for sensors
// without one (the outputs are then left alone).
bool Get_chip_readout_length(int32_t chip, uint16_t* length, uint16_t* predummy);

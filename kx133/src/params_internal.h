#pragma once
// Helpers shared by the KX133 parameter hooks, descriptions and enumerations.
#include <cstdint>

#include "kx133/kx133.h"

// The clock bytes of parameters 50 and 51.
constexpr int32_t kKX133ClockByteMin = 1;
constexpr int32_t kKX133ClockByteMax = 16;

// A double truncated toward zero; false (out untouched) for NaN, infinities
// and values without a 32-bit form.
bool Truncate_to_int32_KX133(double value, int32_t* out);
// The sensor's row time: the chip's 64-bit timing value (0 when not finite).
double Row_time_KX133(Controller_object* o);
// Parameter 545's time for a serial count: (clock x pixel time x count + 0.2) x 1000 + 0.5.
double Serial_time_ns_KX133(Controller_object* o, int32_t count);
// Parameter 546's time for a parallel count: clock x row time x count.
double Parallel_time_KX133(Controller_object* o, int32_t count);

#include <vector>

// Both the special mode and the analog-board mode are 1.
bool Special_analog_mode_KX133(Controller_object* o);
// The items of the enumerated parameters; *known false for a code without a list.
std::vector<int32_t> Enum_items_KX133(Controller_object* o, int32_t code, bool* known);
std::vector<int32_t> Output_port_items_KX133(Controller_object* o);
std::vector<int32_t> Gain_path_items_KX133(Controller_object* o);
std::vector<int32_t> Kinetics_items_KX133(Controller_object* o);

// The set-point range of parameter 139 (that of Set_temperature_KX133).
constexpr double kKX133TemperatureMin = -120.0;
constexpr double kKX133TemperatureMax = 40.0;

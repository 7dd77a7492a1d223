#pragma once
// Diagnostic codes 21 and 22 (the custom counters: registers 10, 12 and 78),
// 20823 and 20824 (indirect access to any parameter of the object: a 32-bit
// value through slots 9 and 13, one field of its description through slot
// 21) and 1000/1001 (the sensor type through slot 131). The indirect access
// takes the code as an argument: the newer heads' dispatcher and the older
// controllers' dispatcher both call it.
#include <cstdint>

struct Controller_object;

constexpr int32_t kDiagCounterControl = 21;
constexpr int32_t kDiagCounterValues = 22;
constexpr int32_t kDiagSensorCells = 1000;
constexpr int32_t kDiagSensorSelect = 1001;
constexpr int32_t kDiagLongParam = 20823;
constexpr int32_t kDiagParamInfo = 20824;
// Cell 185 when slot 131 refuses the chip.
constexpr int32_t kDiagErrorSensorRefused = 501;
// The bits of register 10 that pulse the counter control.
constexpr uint32_t kCounterPulseBits = 0x8D00;

// Codes 21 and 22; nothing without a diagnostic block. 1.
int32_t Set_diag_counters(Controller_object* o, int32_t parameter, int32_t value);
int32_t Get_diag_counters(Controller_object* o, int32_t parameter, int32_t* value);

// Code 20823 goes to the long-parameter pair, 20824 to the description pair;
// other codes do nothing. 1.
int32_t Set_diag_param_access(Controller_object* o, int32_t code, int32_t parameter, int32_t value);
int32_t Get_diag_param_access(Controller_object* o, int32_t code, int32_t parameter, int32_t* value);
// 20823: set 182 sets the parameter of cell 181 through slot 9 (its result
// in cell 183); get 184 reads it through slot 13 into cell 184 (its result
// in cell 185). A target that is the triggering parameter itself (182 for
// the set, 184 for the get) would call itself without end: it is refused,
// nothing is set or read and the result cell gets 0.
int32_t Set_diag_long_param(Controller_object* o, int32_t parameter, int32_t value);
int32_t Get_diag_long_param(Controller_object* o, int32_t parameter, int32_t* value);
// 20824: set 183 asks slot 21 for the description of parameter cell 181 (its
// result in cell 183) and puts field cell 182 (1 to 8) into cell 184; the
// double fields are truncated toward zero and clamped to the 32-bit range
// (NaN gives 0).
int32_t Set_diag_param_info(Controller_object* o, int32_t parameter, int32_t value);
int32_t Get_diag_param_info(Controller_object* o, int32_t parameter, int32_t* value);
// Truncates toward zero into the 32-bit range; NaN gives 0.
int32_t Clamp_to_int32(double value);

// Codes 1000 and 1001 (the code is the object's current one: 1000 keeps the
// cells readable only). 1.
int32_t Set_diag_sensor_select(Controller_object* o, int32_t parameter, int32_t value);
int32_t Get_diag_sensor_select(Controller_object* o, int32_t parameter, int32_t* value);

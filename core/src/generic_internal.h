#pragma once
// The generic routines that the install table stores and that live in the
// parameter, sensor and port/data-collection source files of the generic base.
#include <cstdint>

#include "core/controller_object.h"
#include "core/generic.h"
#include "core/sensor.h"

// Parameters (the family hooks and the dispatchers that call them first).
int32_t Set_double_parameter_Generic(Controller_object* o, int32_t code, double value);
int32_t Set_long_parameter_Generic(Controller_object* o, int32_t code, int32_t value);
int32_t SetDoubleParam_Generic(Controller_object* o, int32_t code, double value);
int32_t SetLongParam_Generic(Controller_object* o, int32_t code, int32_t value);
int32_t Get_double_parameter_Generic(Controller_object* o, int32_t code, double* value);
int32_t Get_long_parameter_Generic(Controller_object* o, int32_t code, int32_t* value);
int32_t GetDoubleParam_Generic(Controller_object* o, int32_t code, double* value);
int32_t GetLongParam_Generic(Controller_object* o, int32_t code, int32_t* value);
int32_t Get_string_param_Generic(Controller_object* o, int32_t code, char* buffer);
int32_t Set_param_by_info_Generic(Controller_object* o, int32_t code, double value);
double Get_param_info_field_Generic(Controller_object* o, int32_t code, int32_t selector);
int32_t Get_parameter_info_Generic(Controller_object* o, int32_t code, Parameter_info* info);
int32_t IsAvail_Generic(Controller_object* o, int32_t code, Parameter_info* info);
int32_t Get_enum_item_Generic(Controller_object* o, int32_t code, int32_t index, int32_t* value);
int32_t GetEnumParam_Generic(Controller_object* o, int32_t code, int32_t index, int32_t* value);

// Sensor type, sensor mode and chip data: core/sensor.h.

// Port and data collection.
int32_t Set_port_param80_Generic(Controller_object* o, int32_t value);
int32_t Check_data_Generic(Controller_object* o);
int32_t Write_port_register_Generic(Controller_object* o, int32_t reg, int32_t value);
int32_t Read_port_register_Generic(Controller_object* o, int32_t reg);
int32_t Clear_port_params_77_65_Generic(Controller_object* o);
int32_t Sum_port_params_78_66_Generic(Controller_object* o);
int32_t Set_datacollect_mode_Generic(Controller_object* o, int32_t mode);
int32_t Lock_frame_data_Generic(Controller_object* o, void** address, int32_t* size);
int32_t Unlock_frame_data_Generic(Controller_object* o);
int32_t Set_user_event_Generic(Controller_object* o, int32_t manual_reset, int32_t initial_state,
                               const char* name, int32_t code);

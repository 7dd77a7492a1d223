#pragma once
// The thin controllers: the empty controller (types 19 and 21, both
// reporting 19) and the Jorrin (type 20). Neither writes a readout program:
// programming sets the image size and the frame's pad, start and stop move
// status bits, frames come through the data collection. The empty
// controller keeps a KX133-layout private block and uses the KX133 head
// registers (64, 66, 70) for the head temperature and the 5 MHz NVRAM routes
// for the head NVRAM; the Jorrin has a fixed 1024 x 1304 image and no private
// block.
#include <cstdint>

#include "core/controller_object.h"
#include "core/generic.h"

constexpr int32_t kControllerTypeEmpty = 19;
constexpr int32_t kControllerTypeJorrin = 20;
constexpr int32_t kControllerTypeLorq = 21;  // builds the empty controller
constexpr int32_t kChipEmpty = 68;
constexpr int32_t kChipJorrin = 89;
constexpr int32_t kJorrinColumns = 1024;
constexpr int32_t kJorrinRows = 1304;

// Types 19 and 21 (and any other code) build the empty controller, which
// reports type 19. Null when memory fails.
Controller_object* Create_controller_Empty(int32_t type);
Controller_object* Create_controller_Jorrin(int32_t type);
void Set_defaults_Empty(Controller_object* o);
void Set_defaults_Jorrin(Controller_object* o);

int32_t Destroy_Empty(Controller_object* o);
int32_t Destroy_Jorrin(Controller_object* o);
int32_t Check_controller_Empty(Controller_object* o);
int32_t Check_controller_Jorrin(Controller_object* o);
int32_t Set_sensor_type_Empty(Controller_object* o, int32_t chip);
int32_t Set_sensor_type_Jorrin(Controller_object* o, int32_t chip);
int32_t Program_controller_Empty(Controller_object* o);
int32_t Program_controller_Jorrin(Controller_object* o);
// Data collection long parameter 14 = 2 when the image rows and columns
// (slots 135, 136) are both odd, else 0; the object keeps the flag.
void Set_odd_frame_flag_Empty(Controller_object* o);
void Set_odd_frame_flag_Jorrin(Controller_object* o);
int32_t Check_data_Empty(Controller_object* o);
int32_t Check_data_Jorrin(Controller_object* o);
int32_t Start_controller_Empty(Controller_object* o);
int32_t Start_run_Empty(Controller_object* o);
int32_t Stop_controller_Empty(Controller_object* o);
int32_t Stop_run_Empty(Controller_object* o);
int32_t Start_controller_Jorrin(Controller_object* o);
int32_t Start_run_Jorrin(Controller_object* o);
int32_t Stop_controller_Jorrin(Controller_object* o);
int32_t Stop_run_Jorrin(Controller_object* o);
int32_t Get_image_size_y_Jorrin(Controller_object* o);
int32_t Get_image_size_x_Jorrin(Controller_object* o);

// Parameters: 53-61 and 87 without checks, doubles 62-65; the empty
// controller also answers 202 (its link object) and 181-183 (a read test of
// NVRAM kinds 1, 2 and 1001).
int32_t Set_long_parameter_Empty(Controller_object* o, int32_t code, int32_t value);
int32_t Get_long_parameter_Empty(Controller_object* o, int32_t code, int32_t* out);
int32_t Set_long_parameter_Jorrin(Controller_object* o, int32_t code, int32_t value);
int32_t Get_long_parameter_Jorrin(Controller_object* o, int32_t code, int32_t* out);
int32_t Set_double_parameter_Empty(Controller_object* o, int32_t code, double value);
int32_t Get_double_parameter_Empty(Controller_object* o, int32_t code, double* out);
int32_t Set_double_parameter_Jorrin(Controller_object* o, int32_t code, double value);
int32_t Get_double_parameter_Jorrin(Controller_object* o, int32_t code, double* out);
int32_t Get_parameter_info_Empty(Controller_object* o, int32_t code, Parameter_info* info);
int32_t Get_parameter_info_Jorrin(Controller_object* o, int32_t code, Parameter_info* info);
int32_t Get_enum_item_Empty(Controller_object* o, int32_t code, int32_t index, int32_t* out);
int32_t Get_enum_item_Jorrin(Controller_object* o, int32_t code, int32_t index, int32_t* out);

// Head temperature of the empty controller: code = 2 x |T - 25| (so 30 and
// 20 degrees both write 10); a code above 255 is refused (status 8, 0,
// nothing written). Register 64 gets 0x01 | 0x10, 0x80 as read, 0x04 while
// control flag 0x01 (slot 265) is 0, 0x20 with the half-chip byte set.
int32_t Set_temperature_Empty(Controller_object* o, double degrees);
double Get_temperature_setpoint_Empty(Controller_object* o);
// 25 - (the integer mean of ten reads of register 70's low byte) / 2,
// after one read discarded.
double Read_temperature_Empty(Controller_object* o);
int32_t Get_temperature_locked_Empty(Controller_object* o);
int32_t Set_temperature_Jorrin(Controller_object* o, double degrees);
double Get_temperature_setpoint_Jorrin(Controller_object* o);
double Read_temperature_Jorrin(Controller_object* o);
int32_t Get_temperature_locked_Jorrin(Controller_object* o);

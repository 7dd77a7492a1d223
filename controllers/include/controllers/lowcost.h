#pragma once
// The TJV-100 low-cost spectroscopy controller (type 14): the settings of
// the Halden's command table as port registers (write register n, read
// register 0x80 + n) on the interface the host sets with the generic slot
// 196 (the ECP port, 17, by default), frames through the generic data path.
#include <cstdint>

#include "controllers/spectro_params.h"
#include "core/controller_object.h"

struct Lowcost_private_block {
  double set_point;    // degrees Celsius
  double exposure_ms;  // whole milliseconds
};
static_assert(sizeof(Lowcost_private_block) == 16, "TJV-100 private block");

constexpr int32_t kControllerTypeLowCost = 14;
constexpr int32_t kLowCostInterface = 17;
// Register 5 counts 5 ms steps in the 16 bits a register write carries.
constexpr int32_t kLowCostExposureStepMs = 5;
constexpr double kLowCostMaxExposureMs = 65535.0 * kLowCostExposureStepMs;  // 327.675 s

Controller_object* Create_controller_LowCost(int32_t type = kControllerTypeLowCost);
void Set_defaults_LowCost(Controller_object* o);
const Spectro_link& LowCost_link();
int32_t Program_controller_LowCost(Controller_object* o);
int32_t Program_regions_LowCost(Controller_object* o);
int32_t Start_acquisition_LowCost(Controller_object* o);
int32_t Stop_controller_LowCost(Controller_object* o);
int32_t Set_exposuretime_LowCost(Controller_object* o, double value);
int32_t Set_Exposure_Online_LowCost(Controller_object* o, double value, int32_t unit);
int32_t Destroy_LowCost(Controller_object* o);

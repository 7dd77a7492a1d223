#pragma once
// The KX133 family's parameter hooks (slots 6, 7, 10, 11), its parameter
// descriptions (slot 20) and enumerations (slot 22).
//
// The generic dispatchers call the hooks first: a hook result of 0 means
// "not handled here" and the generic code answers the same code. The set
// hooks answer 1 (accepted) or 2 (clamped, or refused as out of range with
// the stored value unchanged).
#include <cstdint>

#include "core/generic.h"
#include "kx133/kx133.h"

int32_t Set_long_parameter_KX133(Controller_object* o, int32_t code, int32_t value);     // slot 7
int32_t Get_long_parameter_KX133(Controller_object* o, int32_t code, int32_t* out);      // slot 11
int32_t Set_double_parameter_KX133(Controller_object* o, int32_t code, double value);    // slot 6
int32_t Get_double_parameter_KX133(Controller_object* o, int32_t code, double* out);     // slot 10

// Slot 20 of type 10: three codes of its own, the rest by Describe_parameter_KX133.
int32_t Get_parameter_info_KX133(Controller_object* o, int32_t code, Parameter_info* info);
// 1 filled, 0 not described here (the generic description applies).
int32_t Describe_parameter_KX133(Controller_object* o, int32_t code, Parameter_info* info);
// Slot 22 of type 10: item `index` (0 first) of an enumerated parameter; 0
// past the list.
int32_t Get_enum_item_KX133(Controller_object* o, int32_t code, int32_t index, int32_t* out);
int32_t Get_enum_list_KX133(Controller_object* o, int32_t code, int32_t index, int32_t* out);

// Parameter 93 with 2816: the speed-class word (the generic word of
// parameter 93) becomes 1 when the head has a fast speed, else 0.
int32_t Set_speed_class_KX133(Controller_object* o);
// The readout code of the current output-port code (0 for a code without one).
int32_t Get_readout_code_KX133(Controller_object* o);
// "Dual-readout capable": outputs counted, both chip dimensions above 1 and
// a readout class other than 3 and 4.
bool Dual_readout_capable_KX133(Controller_object* o);

// Pending-update bits the hooks set.
constexpr uint32_t kKX133ReadoutCodeChanged = 0x2;   // Readout_update_mask
constexpr uint32_t kKX133HwClockChanged = 0x10;      // Hw_update_mask: clock bytes
constexpr uint32_t kKX133HwCountChanged = 0x14;      // Hw_update_mask: clock counts
constexpr uint32_t kKX133HwCompensation = 0x20;      // Hw_update_mask: shutter compensation

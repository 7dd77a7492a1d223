#pragma once
// The exported entry points of Vantix32 and the table of their ordinals.
// After creation the host drives a controller through its method slots; the
// exports create and destroy the manager and controllers, give version texts,
// select the current controller number, and answer the enumeration and
// parameter queries that the host makes before and besides the slots.
#include <cstdint>

#include "core/controller_object.h"
#include "core/errors.h"
#include "core/generic.h"
#include "platform/export.h"

// Parameter_info, the description record Marvale_IsAvail fills, is the one
// the generic dispatchers fill (core/generic.h).

// The manager.
VX_EXPORT int32_t Create_controllermanager_export();
VX_EXPORT int32_t Destroy_controllermanager_export();
VX_EXPORT Controller_object* Create_controller_export(int32_t type);
// The current controller number; 0 without a manager.
VX_EXPORT int32_t Get_Current_Controller_Number_export();
// Stores the current controller number: 1; 0 without a manager.
VX_EXPORT int32_t Set_Current_Controller_Number_export(int32_t number);

// Versions by system-wide selector. The buffer takes at least 21 bytes.
VX_EXPORT int32_t Get_DLLVersionString_export(int32_t selector, char* buffer);
VX_EXPORT int32_t Get_DLLVersion_export(int32_t selector, uint32_t* number);

// Enumerations and parameters.
VX_EXPORT int32_t Marvale_IsAvail(Controller_object* object, int32_t parameter, Parameter_info* info);
VX_EXPORT int32_t Marvale_GetEnumParam(Controller_object* object, int32_t parameter, int32_t index, int32_t* value);
VX_EXPORT int32_t Marvale_GetEnumString(int32_t parameter, int32_t value, char* buffer, int32_t size);
VX_EXPORT int32_t Marvale_GetLongParam(Controller_object* object, int32_t parameter, int32_t* value);
VX_EXPORT int32_t Marvale_GetLinear_Base(Controller_object* object, int32_t* base, int32_t* size);

// The exports with the ordinals that the host's import tables use.
struct Export_ordinal {
  const char* name;
  int32_t ordinal;
};
extern const Export_ordinal kExportOrdinals[];
extern const int32_t kExportOrdinalCount;

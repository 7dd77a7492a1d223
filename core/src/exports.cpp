// The exported entry points of Vantix32. They are thin: the manager, the
// factory and the version texts do the work; the enumeration and parameter
// exports answer the controller-type and interface-type lists themselves and
// forward everything else to the object's slots.
#include <cstring>

#include "core/exports.h"
#include "core/manager.h"
#include "texts/vantixtxt.h"

// Gives the host a flat function interface over the controller manager, the factory and the method
// slots of a controller object. Parameter 150 is answered from a fixed list whether or not an
// object is passed, while parameter 99 is answered here only without an object. Other parameter
// queries go to the object's slot and answer 0 when that slot is not installed. The current
// controller number lives in the manager, so it can be set only while a manager exists, and the
// factory hands it to each controller created after that.
const Export_ordinal kExportOrdinals[] = {
    {"Create_controllermanager_export", 1},
    {"Marvale_FindPCICards", 2},
    {"Marvale_FindController", 3},
    {"Marvale_CreateControllerNvram", 4},
    {"Marvale_GetEnumParam", 5},
    {"Marvale_IsAvail", 6},
    {"Marvale_GetEnumString", 7},
    {"Destroy_controllermanager_export", 8},
    {"Marvale_GetLinear_Base", 9},
    {"Create_controller_export", 10},
    {"Get_DLLVersion_export", 11},
    {"Get_DLLVersionString_export", 12},
    {"Set_Current_Controller_Number_export", 13},
    {"Get_Current_Controller_Number_export", 14},
    {"Get_Controller_ID", 15},
    {"Vantix_Initialize_Error_CallBacks", 16},
    {"Marvale_GetLongParam", 17},
};
const int32_t kExportOrdinalCount = sizeof kExportOrdinals / sizeof kExportOrdinals[0];

namespace {

constexpr int32_t kParamControllerType = 150;
constexpr int32_t kParamInterfaceType = 99;

// The controller types the host may choose from, in the host's list order.
constexpr int32_t kControllerTypeList[] = {5, 32, 34, 36, 33, 31, 25, 28, 29, 26, 35, 30, 10, 10, 24, 24, 18};
// The list has 17 entries, so the valid indexes are 0 to 16. Codes 10 and 24 each stand in it
// twice, so an index cannot be recovered from a type code.
constexpr int32_t kControllerTypeCount = sizeof kControllerTypeList / sizeof kControllerTypeList[0];
// The interface types offered before a controller exists.
constexpr int32_t kInterfaceTypeList[] = {20, 11, 15};
constexpr int32_t kInterfaceTypeCount = sizeof kInterfaceTypeList / sizeof kInterfaceTypeList[0];

// Data-collection parameters of the common buffer.
constexpr int32_t kDatacollectBufferAddress = 10;
constexpr int32_t kDatacollectBufferSize = 13;

// Fills the description of an enumeration with the step fixed at 1 and the current value at 0. The
// default is an enum value such as type code 10, not an index into the list.
void Describe_enum(Parameter_info* info, int32_t count, double maximum, double default_value) {
  info->count = count;
  info->value_type = kValueTypeEnum;
  info->minimum = 0.0;
  info->maximum = maximum;
  info->default_value = default_value;
  info->current = 0.0;
  info->increment = 1.0;
  info->access = kAccessReadWrite;
}

}  // namespace

VX_EXPORT int32_t Create_controllermanager_export() { return Create_controller_manager(); }

VX_EXPORT int32_t Destroy_controllermanager_export() { return Destroy_controller_manager(); }

VX_EXPORT Controller_object* Create_controller_export(int32_t type) { return Create_controller_by_type(type); }

VX_EXPORT int32_t Get_Current_Controller_Number_export() {
  Controller_manager* manager = Get_controller_manager();
  return manager != nullptr ? manager->current_controller_number : 0;
}

// The number is stored unchecked. Set_controller_number_Generic later refuses values below 1, and
// a controller created then keeps the number its constructor gave it.
VX_EXPORT int32_t Set_Current_Controller_Number_export(int32_t number) {
  Controller_manager* manager = Get_controller_manager();
  if (manager == nullptr) return 0;
  manager->current_controller_number = number;
  return 1;
}

VX_EXPORT int32_t Get_DLLVersionString_export(int32_t selector, char* buffer) {
  return Get_version_string(selector, buffer);
}

VX_EXPORT int32_t Get_DLLVersion_export(int32_t selector, uint32_t* number) {
  return Get_version_number(selector, number);
}

VX_EXPORT int32_t Marvale_IsAvail(Controller_object* object, int32_t parameter, Parameter_info* info) {
  if (parameter == kParamControllerType) {
    if (info == nullptr) return 0;
    Describe_enum(info, kControllerTypeCount, 17.0, 10.0);
    return 1;
  }
  if (object != nullptr) {
    if (!slot_installed(object, kIsAvail)) return 0;
    // The slot gets a real structure even when the host passes null and only wants the yes or no
    // answer.
    Parameter_info scratch{};
    return call_slot<int32_t>(object, kIsAvail, parameter, info != nullptr ? info : &scratch);
  }
  if (parameter != kParamInterfaceType) return 0;
  if (info != nullptr) Describe_enum(info, kInterfaceTypeCount, 3.0, 20.0);
  return 1;
}

VX_EXPORT int32_t Marvale_GetEnumParam(Controller_object* object, int32_t parameter, int32_t index, int32_t* value) {
  if (value == nullptr) return 0;
  if (parameter == kParamControllerType) {
    if (index < 0 || index >= kControllerTypeCount) return 0;
    *value = kControllerTypeList[index];
    return 1;
  }
  if (object != nullptr)
    return slot_installed(object, kGetEnumParam) ? call_slot<int32_t>(object, kGetEnumParam, parameter, index, value) : 0;
  if (parameter != kParamInterfaceType || index < 0 || index >= kInterfaceTypeCount) return 0;
  *value = kInterfaceTypeList[index];
  return 1;
}

// A known type name answers 1 even when size is 0 or less, although nothing is written then. When
// the name is shorter than size, strncpy fills the rest with zeros: "KX133" with size 8 gives five
// letters and three zero bytes.
VX_EXPORT int32_t Marvale_GetEnumString(int32_t parameter, int32_t value, char* buffer, int32_t size) {
  if (buffer == nullptr) return 0;
  if (parameter != kParamControllerType) {
    return VantixTXT_GetEnumString(parameter, value, buffer, size) != 0 ? 1 : 0;
  }
  const char* name = Controller_type_name(value);
  if (name == nullptr) return 0;
  // At most size characters; no terminator when the name fills the buffer.
  if (size > 0) std::strncpy(buffer, name, static_cast<size_t>(size));
  return 1;
}

VX_EXPORT int32_t Marvale_GetLongParam(Controller_object* object, int32_t parameter, int32_t* value) {
  if (object == nullptr || value == nullptr || !slot_installed(object, kGetLongParam)) return 0;
  return call_slot<int32_t>(object, kGetLongParam, parameter, value);
}

VX_EXPORT int32_t Marvale_GetLinear_Base(Controller_object* object, int32_t* base, int32_t* size) {
  if (object == nullptr || base == nullptr || size == nullptr || object->datacollect == nullptr) return 0;
  // The factory sets the object's port to null after construction, so the port can differ from the
  // one known when datacollect was made. It is handed over again before each read, and the answer
  // returned is that of the size read.
  Datacollect_set_port(object->datacollect, object->port);
  Datacollect_get_long_param(object->datacollect, kDatacollectBufferAddress, base);
  return Datacollect_get_long_param(object->datacollect, kDatacollectBufferSize, size);
}

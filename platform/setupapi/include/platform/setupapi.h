#pragma once
// SETUPAPI: our stand-in for the device-interface calls of the system's
// SetupAPI library: list the device interfaces of a class, step through
// them, and read an interface's device path (which CreateFileA then opens).
// Callers load the library at run time and bind these names.
#include <cstddef>
#include <cstdint>

#include "platform/export.h"

struct Setup_guid {
  uint32_t data1;
  uint16_t data2, data3;
  uint8_t data4[8];
};
static_assert(sizeof(Setup_guid) == 16, "a GUID is 16 bytes");

// SP_DEVICE_INTERFACE_DATA
struct Sp_device_interface_data {
  uint32_t cb_size;  // 28
  Setup_guid interface_class_guid;
  uint32_t flags;
  uint32_t reserved;
};
static_assert(sizeof(void*) != 4 || sizeof(Sp_device_interface_data) == 28, "32-bit layout");

// SP_DEVICE_INTERFACE_DETAIL_DATA_A: a size field (5) and the path.
struct Sp_device_interface_detail_data_a {
  uint32_t cb_size;
  char device_path[1];
};
constexpr uint32_t kSetupDetailSize = 5;

enum : uint32_t {
  kDigcfPresent = 0x02,
  kDigcfDeviceInterface = 0x10,
  kSpintActive = 0x01,
};
// GUID_DEVINTERFACE_NET: the interface class of network adapters.
inline constexpr Setup_guid kGuidDevinterfaceNet = {
    0xCAC88484, 0x7515, 0x4C03, {0x82, 0xE6, 0x71, 0xA8, 0x7A, 0xBA, 0xC3, 0x61}};
constexpr uint32_t kSetupInvalidHandle = 0xFFFFFFFFu;
// Last-error codes these calls leave.
constexpr uint32_t kSetupErrorInsufficientBuffer = 122;
constexpr uint32_t kSetupErrorNoMoreItems = 259;
constexpr uint32_t kSetupErrorInvalidUserBuffer = 1784;

// An interface list: kSetupInvalidHandle when it cannot be made.
VX_EXPORT uint32_t SetupDiGetClassDevsA(const Setup_guid* class_guid, const char* enumerator, uint32_t parent,
                                        uint32_t flags);
// The index-th interface of the class in the list; 0 with last error
// kSetupErrorNoMoreItems past the end.
VX_EXPORT int SetupDiEnumDeviceInterfaces(uint32_t list, void* device_info, const Setup_guid* class_guid,
                                          uint32_t index, Sp_device_interface_data* data);
// The interface's path into detail (detail_size bytes in all); required_size
// receives the bytes needed. Without room: 0, kSetupErrorInsufficientBuffer.
VX_EXPORT int SetupDiGetDeviceInterfaceDetailA(uint32_t list, const Sp_device_interface_data* data,
                                               Sp_device_interface_detail_data_a* detail, uint32_t detail_size,
                                               uint32_t* required_size, void* device_info);
VX_EXPORT int SetupDiDestroyDeviceInfoList(uint32_t list);

namespace setupapi_fn {
using GetClassDevsA = decltype(&SetupDiGetClassDevsA);
using EnumDeviceInterfaces = decltype(&SetupDiEnumDeviceInterfaces);
using GetDeviceInterfaceDetailA = decltype(&SetupDiGetDeviceInterfaceDetailA);
using DestroyDeviceInfoList = decltype(&SetupDiDestroyDeviceInfoList);
}  // namespace setupapi_fn

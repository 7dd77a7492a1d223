#pragma once
// usbdrvd: our stand-in for the outside USB device library USBDRVD. The
// system's libraries load it at run time by name and bind the functions
// below; simulated cameras attach themselves through usbdrv_device.h.
//
// Devices are counted and opened per interface GUID; device numbers are
// 1-based in the order the devices were attached (0 is taken as 1). Pipes are
// numbered 0 up in the device's endpoint order. All arguments are 32-bit.
#include <cstdint>

#include "platform/export.h"
#include "platform/overlapped.h"

struct Usbd_guid {
  uint32_t data1;
  uint16_t data2, data3;
  uint8_t data4[8];
};
static_assert(sizeof(Usbd_guid) == 16, "GUID layout");

// The record USBDRVD_PipeOpen returns: the pipe number, the pipe's file
// handle (for CancelIo), and the device number it was opened on.
struct Usbd_pipe {
  uint32_t pipe_number;
  uint32_t file_handle;
  uint32_t device_number;
};

enum : uint32_t { kUsbdOverlappedFlag = 0x40000000u };
constexpr int32_t kUsbdNoTimeout = -1;

// Standard descriptors: a device descriptor is 18 bytes (product id at byte
// 10), an endpoint descriptor 7 bytes (maximum packet size at byte 4).
enum { kUsbDeviceDescriptorBytes = 18, kUsbEndpointDescriptorBytes = 7 };

// Device handles are non-zero 32-bit words; 0 is failure.
VX_EXPORT uint32_t USBDRVD_GetDevCount(const Usbd_guid* guid);
VX_EXPORT uint32_t USBDRVD_OpenDevice(uint32_t device_number, uint32_t flags, const Usbd_guid* guid);
VX_EXPORT void USBDRVD_CloseDevice(uint32_t device);
VX_EXPORT uint32_t USBDRVD_GetDeviceDescriptor(uint32_t device, void* descriptor);
VX_EXPORT uint32_t USBDRVD_GetEndpointDescriptor(uint32_t device, uint32_t endpoint, void* descriptor);
// Copies the device's path, cut to size - 1 characters and terminated; 0
// when no such device is attached.
VX_EXPORT uint32_t USBDRVD_GetDevicePath(uint32_t device_number, const Usbd_guid* guid, char* text,
                                         uint32_t size);
VX_EXPORT Usbd_pipe* USBDRVD_PipeOpen(uint32_t device_number, uint32_t pipe, uint32_t flags,
                                      const Usbd_guid* guid);
VX_EXPORT void USBDRVD_PipeClose(Usbd_pipe* pipe);
// Queues a read. 1 when it completed at once (never here: reads complete
// when the device delivers), 0 with the last error kErrorIoPending when it is
// queued, 0 with another last error when it failed. Its end is seen through
// the overlapped record (event, status, bytes).
VX_EXPORT uint32_t USBDRVD_PipeRead(Usbd_pipe* pipe, void* buffer, uint32_t length, uint32_t* transferred,
                                    os::Overlapped* overlapped);
// A write that returns when done or after timeout_ms (kUsbdNoTimeout: no limit);
// 1 when every byte went out.
VX_EXPORT uint32_t USBDRVD_PipeWriteTimeout(Usbd_pipe* pipe, const void* buffer, uint32_t length,
                                            uint32_t* transferred, int32_t timeout_ms);
VX_EXPORT uint32_t USBDRVD_VendorOrClassRequestIn(uint32_t device, uint32_t type, uint32_t recipient,
                                                  uint32_t request, uint32_t value, uint32_t index,
                                                  void* buffer, uint32_t length);
VX_EXPORT uint32_t USBDRVD_VendorOrClassRequestOut(uint32_t device, uint32_t type, uint32_t recipient,
                                                   uint32_t request, uint32_t value, uint32_t index,
                                                   const void* buffer, uint32_t length);
VX_EXPORT uint32_t USBDRVD_ResetParentPort(uint32_t device);

// The bound forms, for callers that load the library at run time.
namespace usbdrv_fn {
using GetDevCount = uint32_t (*)(const Usbd_guid*);
using OpenDevice = uint32_t (*)(uint32_t, uint32_t, const Usbd_guid*);
using CloseDevice = void (*)(uint32_t);
using GetDeviceDescriptor = uint32_t (*)(uint32_t, void*);
using GetEndpointDescriptor = uint32_t (*)(uint32_t, uint32_t, void*);
using GetDevicePath = uint32_t (*)(uint32_t, const Usbd_guid*, char*, uint32_t);
using PipeOpen = Usbd_pipe* (*)(uint32_t, uint32_t, uint32_t, const Usbd_guid*);
using PipeClose = void (*)(Usbd_pipe*);
using PipeRead = uint32_t (*)(Usbd_pipe*, void*, uint32_t, uint32_t*, os::Overlapped*);
using PipeWriteTimeout = uint32_t (*)(Usbd_pipe*, const void*, uint32_t, uint32_t*, int32_t);
using RequestIn = uint32_t (*)(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, void*, uint32_t);
using RequestOut = uint32_t (*)(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, const void*,
                                uint32_t);
using ResetParentPort = uint32_t (*)(uint32_t);
}  // namespace usbdrv_fn

#pragma once
// Our stand-in for the GigE vendor's capture libraries: the calls the GigE
// camera link and the device discovery make, with C linkage and their
// names. Behind them stand the camera heads registered through
// "gige/head.h" (simulated heads in tests); the system never sees who answers.
//
// Handles are opaque 32-bit pointers; 0 is no handle. A handle that is not a
// live object of the right kind is refused with kCyResultInvalidArgument.
// Results are CyResult numbers: 0 is success.
#include <cstdint>

#include "platform/export.h"

typedef uint32_t CyResult;
enum : CyResult {
  kCyResultOk = 0,
  kCyResultAborted = 1,
  kCyResultBufferTooSmall = 4,
  kCyResultDeviceError = 12,
  kCyResultInvalidArgument = 18,
  kCyResultNoAvailableData = 20,
  kCyResultNotConnected = 23,
  kCyResultNotFound = 25,
  kCyResultNotSupported = 26,
  kCyResultStateError = 28,
  kCyResultTimeout = 30,
  kCyResultNetworkLinkDown = 40,
};

struct CyObject;  // every handle below is one
typedef CyObject* CyHandle;
typedef CyHandle CyConfig;
typedef CyHandle CyGrabber;
typedef CyHandle CyDevice;
typedef CyHandle CyDeviceExtension;
typedef CyHandle CyCameraRegistry;
typedef CyHandle CyCameraInterface;
typedef CyHandle CyBufferQueue;
typedef CyHandle CyDeviceFinder;

// Image status bits of a frame read from a buffer queue.
enum : uint32_t {
  kCyImageFrameOverrun = 0x01,
  kCyImageGrabberFifoOverrun = 0x02,
  kCyImageDropped = 0x04,
};

// Device event callback: called with the registering context, the event id
// and the event's flags (bit 24: the grabber's FIFO overflowed).
typedef uint32_t (*CyDeviceCallback)(void* context, uint32_t event_id, uint32_t flags);
enum : uint32_t { kCyEventFifoOverflowFlag = 1u << 24 };

// One device the finder reports (layout fixed: the discovery reads it at
// these byte offsets).
struct CyDeviceEntry {
  uint8_t reserved0[1544];
  uint32_t access_mode;     // 1544
  uint8_t reserved1[2];
  char adapter_id[256];     // 1550
  char ip_address[768];     // 1806: "[a.b.c.d]", empty when none assigned
  char mac_address[64];     // 2574
};
static_assert(sizeof(void*) != 4 || sizeof(CyDeviceEntry) == 2640, "CyDeviceEntry layout");
// Device finder callback: once per device found.
typedef void (*CyDeviceFoundCallback)(void* context, const CyDeviceEntry* entry);

// ---- Parameter repository: every object above keeps integer and text
// parameters by id. A parameter never set reads as 0.
VX_EXPORT CyResult CyParameterRepository_SetParameterIntByID(CyHandle handle, uint32_t id, int32_t value,
                                                             uint32_t flags = 0);
VX_EXPORT CyResult CyParameterRepository_SetParameterStringByID(CyHandle handle, uint32_t id, const char* text,
                                                                uint32_t flags = 0);
VX_EXPORT CyResult CyParameterRepository_GetParameterIntByID(CyHandle handle, uint32_t id, int32_t* value,
                                                             uint32_t flags = 0);

// ---- Connection configuration. Ids: 8 access mode, 9 adapter identifier,
// 10 IP address, 11 MAC address (the head is found by MAC, else by IP).
VX_EXPORT CyConfig CyConfig_Init();
VX_EXPORT CyResult CyConfig_AddDevice(CyConfig config);
VX_EXPORT CyResult CyConfig_DeleteDevice(CyConfig config);
VX_EXPORT CyResult CyConfig_Destroy(CyConfig config);

// ---- Grabber. Parameters 0 width, 1 height (pixels), 10 bits per pixel
// take effect at CyGrabber_SaveConfig.
VX_EXPORT CyGrabber CyGrabber_Init(uint32_t a, uint32_t b);
VX_EXPORT CyResult CyGrabber_Connect(CyGrabber grabber, CyConfig config, uint32_t mode);
VX_EXPORT CyResult CyGrabber_Destroy(CyGrabber grabber);
VX_EXPORT CyDevice CyGrabber_GetDevice(CyGrabber grabber);  // owned by the grabber
VX_EXPORT CyDeviceExtension CyGrabber_GetExtensionByIndex(CyGrabber grabber, uint32_t index);
VX_EXPORT CyResult CyGrabber_SaveConfig(CyGrabber grabber);
VX_EXPORT uint32_t CyGrabber_IsGrabbing(CyGrabber grabber);
VX_EXPORT CyResult CyGrabber_StartGrabbing(CyGrabber grabber, uint32_t mode, CyBufferQueue queue, uint32_t flags);
VX_EXPORT CyResult CyGrabber_StopGrabbing(CyGrabber grabber);

// ---- Device of a connected grabber.
VX_EXPORT CyResult CyDevice_GetDeviceInfo(CyDevice device, uint32_t* device_id, uint32_t* module_id,
                                          char* name, uint32_t name_size);
VX_EXPORT CyResult CyDevice_ResetAnswerQueue(CyDevice device, uint32_t serial_port);
VX_EXPORT CyResult CyDevice_ConfigPort(CyDevice device, uint32_t serial_port, const char* settings);
// The command channel: bytes to the head's serial port, and its answer
// (exactly length bytes, else kCyResultTimeout after timeout_ms).
VX_EXPORT CyResult CyDevice_SendCommand(CyDevice device, uint32_t serial_port, const void* bytes, uint32_t length,
                                        uint32_t timeout_ms);
VX_EXPORT CyResult CyDevice_ReceiveAnswer(CyDevice device, uint32_t serial_port, void* buffer, uint32_t length,
                                          uint32_t timeout_ms, uint32_t flags);
VX_EXPORT uint32_t CyDevice_HasExtension(CyDevice device, uint32_t extension_id);
VX_EXPORT CyDeviceExtension CyDevice_GetExtension(CyDevice device, uint32_t extension_id);
VX_EXPORT CyResult CyDevice_RegisterCallback2(CyDevice device, uint32_t event_id, CyDeviceCallback callback,
                                              void* context);
VX_EXPORT CyResult CyDeviceExtension_SaveToDevice(CyDeviceExtension extension);

// ---- Camera registry and camera interface.
VX_EXPORT CyCameraRegistry CyCameraRegistry_Init();
VX_EXPORT CyResult CyCameraRegistry_CreateCameraEx(CyCameraRegistry registry, const char* name,
                                                   CyCameraInterface* camera, CyGrabber grabber);
VX_EXPORT CyResult CyCameraRegistry_Destroy(CyCameraRegistry registry);  // and its cameras
VX_EXPORT CyResult CyCameraInterface_GetEffectivePixelType(CyCameraInterface camera, uint32_t* pixel_type);
VX_EXPORT CyResult CyCameraInterface_UpdateToCamera(CyCameraInterface camera, uint32_t flags);
VX_EXPORT CyResult CyCameraInterface_SetupBuffer(CyCameraInterface camera, CyBufferQueue queue);

// ---- Buffer queue: frames the grabber delivers wait here in order.
VX_EXPORT CyBufferQueue CyBufferQueue_Init(uint32_t total_bytes);
VX_EXPORT CyResult CyBufferQueue_Destroy(CyBufferQueue queue);
VX_EXPORT CyResult CyBufferQueue_SetQueueSize(CyBufferQueue queue, uint32_t frames);
VX_EXPORT uint32_t CyBufferQueue_GetCapacity(CyBufferQueue queue);  // frames
VX_EXPORT CyResult CyBufferQueue_SetQueueMode(CyBufferQueue queue, uint32_t mode);
VX_EXPORT CyResult CyBufferQueue_ClearQueue(CyBufferQueue queue);
VX_EXPORT uint32_t CyBufferQueue_GetQueueItemCount(CyBufferQueue queue);
// Takes the oldest frame for reading, waiting up to timeout_ms for one
// (on the virtual clock it does not wait). kCyResultAborted after
// CyBufferQueue_AbortRead, kCyResultTimeout when none came.
VX_EXPORT CyResult CyBufferQueue_LockForRead(CyBufferQueue queue, const void** data, uint32_t* size,
                                             uint32_t* index, uint32_t timeout_ms);
VX_EXPORT CyResult CyBufferQueue_GetReadImageID(CyBufferQueue queue, uint32_t* id);
VX_EXPORT CyResult CyBufferQueue_GetReadImageStatus(CyBufferQueue queue, uint32_t* status);
VX_EXPORT CyResult CyBufferQueue_SignalReadEnd(CyBufferQueue queue);
VX_EXPORT CyResult CyBufferQueue_AbortRead(CyBufferQueue queue);

// ---- Device finder and adapters (discovery).
VX_EXPORT CyDeviceFinder CyDeviceFinder_Init();
VX_EXPORT CyResult CyDeviceFinder_Find(CyDeviceFinder finder, uint32_t mode, uint32_t timeout_ms,
                                       CyDeviceFoundCallback callback, void* context);
VX_EXPORT CyResult CyDeviceFinder_Destroy(CyDeviceFinder finder);  // a null finder is refused
// The adapter's IP address or subnet mask as "[a.b.c.d]".
VX_EXPORT CyResult CyAdapterID_GetAdapterIP(const char* adapter_id, uint32_t index, char* buffer, uint32_t size);
VX_EXPORT CyResult CyAdapterID_GetAdapterSubnetMask(const char* adapter_id, uint32_t index, char* buffer,
                                                    uint32_t size);

// Live objects of the library; tests use it to find leaks.
VX_EXPORT uint32_t CyStandIn_LiveObjects();

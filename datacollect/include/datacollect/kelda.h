#pragma once
// Kelda32: one data-collection object per controller. It owns the frame
// buffers of the controller's interface, tracks new frames, overruns and the
// frame count, signals the host's user event and hands frames out under lock
// and unlock. Every export takes the object first and calls one of its
// method slots; a null object answers 0 and touches nothing.
//
// All arguments are 32-bit on the target: pointers are 32 bits wide.
#include <cstdint>

#include "platform/export.h"
#include "port/dorvik.h"

struct Datacollect_object;

// Interface kinds that have a data path (the controller's interface type).
enum Kelda_interface_kind : uint32_t {
  kKindTaxi = 2,
  kKindTaxiB = 4,
  kKindTaxiF = 8,
  kKindDemo = 7,
  kKindDemoPort = 15,
  kKindPciInitiator = 11,
  kKindEcp = 17,
  kKindPciTimer = 20,
  kKindUsb2 = 22,
  kKind1394 = 23,
  kKindGige = 24,
};

// Acquisition modes.
enum Kelda_mode : uint32_t {
  kModeNewest = 2,      // a lock skips to the newest frame, the rest are dropped
  kModeSequential = 3,  // every frame is locked in order and must be unlocked
};

// Status bits of Kelda_CheckData.
enum Kelda_status : uint32_t {
  kStatusNewFrame = 0x10,
  kStatusOverrun = 0x80,
  kStatusError = 0x100,
};

// Long parameters (Kelda_SetLongParam / Kelda_GetLongParam).
enum Kelda_long_param : uint32_t {
  kDcPixelsPerFrame = 4,   // set: pixels; get: bytes per frame
  kDcParam5 = 5,
  kDcBytesPerPixel = 6,
  kDcMode = 8,
  kDcFramesPerGroup = 9,
  kDcBufferAddress = 10,   // get only: the driver's frame buffer
  kDcBoard = 11,           // set: 1-based board; get: 0-based
  kDcUserEvent = 12,       // get only
  kDcBufferBytes = 13,     // get only; result 0 while there is no buffer
  kDcFrameInfoBytes = 14,
  kDcParam15 = 15,
  kDcParam16 = 16,
  kDcUserFieldB = 17,
  kDcUserFieldA = 18,
  // The frame's geometry as the controller gives it: 19 the image's rows,
  // 20 its columns; 21 and 22 the whole sensor's rows and columns; 35 and
  // 36 the region's first row and first column (0-based).
  kDcImageRows = 19,
  kDcImageColumns = 20,
  kDcSensorRows = 21,      // set only
  kDcSensorColumns = 22,   // set only
  kDcBufferBytesAlso = 23, // get only
  kDcDriverVersion = 24,   // get only
  kDcInfoIncluded = 26,
  kDcUserBufferOn = 27,
  kDcUserBuffer = 28,
  kDcUserBufferBytes = 29,
  kDcDriverRegister = 30,
  kDcDemoPattern = 31,
  kDcForward32 = 32,       // set only
  kDcForward33 = 33,
  kDcForward34 = 34,
  kDcRowOffset = 35,
  kDcColumnOffset = 36,
};

// ---- Exports -----------------------------------------------------------------
// A new object for the interface kind, or null for a kind without a data path
// or when memory runs out.
VX_EXPORT Datacollect_object* Kelda_Create_datacollect_object(uint32_t interface_kind, uint32_t mode);
VX_EXPORT uint32_t Kelda_SetPhysicalPort(Datacollect_object* object, Physical_port* port);
VX_EXPORT uint32_t Kelda_Initialize(Datacollect_object* object);
VX_EXPORT uint32_t Kelda_Enable(Datacollect_object* object);
VX_EXPORT uint32_t Kelda_Disable(Datacollect_object* object);
// The status word (Kelda_status bits); *frames receives the frames ready.
VX_EXPORT uint32_t Kelda_CheckData(Datacollect_object* object, uint32_t* frames);
// *address receives the frame, null when no frame can be handed out.
VX_EXPORT uint32_t Kelda_LockFrameData(Datacollect_object* object, void** address);
VX_EXPORT uint32_t Kelda_UnlockFrameData(Datacollect_object* object, uint32_t frame);
// Creates the host's user event (manual reset and initial state as for an
// event, name may be null), hands it to the card's driver with code, and
// returns the handle kept (0 when none). A handle kept before is closed.
VX_EXPORT uint32_t Kelda_SetUserEvent(Datacollect_object* object, uint32_t unused, uint32_t manual_reset,
                                      uint32_t initial_state, const char* name, uint32_t code);
VX_EXPORT uint32_t Kelda_SetLongParam(Datacollect_object* object, uint32_t id, uint32_t value);
VX_EXPORT uint32_t Kelda_GetLongParam(Datacollect_object* object, uint32_t id, uint32_t* out);
VX_EXPORT uint32_t Kelda_Destroy(Datacollect_object* object);
// Selectors 6 and 7: the version text, at most 20 characters; the result is
// its length (0 for other selectors). The buffer takes at least 21 bytes.
VX_EXPORT uint32_t Kelda_Get_DLLVersionString(uint32_t which, char* buffer);
// The version as a number: each dotted part appended as two decimal digits.
VX_EXPORT uint32_t Kelda_Get_DLLVersion(uint32_t which, uint32_t* out);

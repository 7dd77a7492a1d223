#pragma once
// libLorq32: our stand-in for the outside camera access library that the
// EM-gain calibration plug-in and its utility call. Cameras are the
// "CAMERA_%d" entries of "lorq.ini"; an open camera is a Vantix32 controller
// (Marvale_CreateControllerNvram) whose controller object the library hands
// out. The callers know the entry points by ordinal; this platform has no
// ordinals, so each one has a name and kLorqOrdinals below is the table.
//
// Every call answers a 16-bit flag, non-zero on success, unless its comment
// says otherwise; a failure leaves a code in the library's error cell
// (Lorq_GetErrorCode), a success leaves the cell as it was.
#include <cstdint>

#include "platform/export.h"

// Parameter attributes. The width of each answer is listed in
// platform/lorq/README.md: the value attributes (0, 3, 4, 5, 6) have the
// parameter's width, the count is 32-bit, type, access and available 16-bit.
enum Lorq_attribute : int16_t {
  kLorqAttrCurrent = 0,
  kLorqAttrCount = 1,
  kLorqAttrType = 2,
  kLorqAttrMinimum = 3,
  kLorqAttrMaximum = 4,
  kLorqAttrDefault = 5,
  kLorqAttrIncrement = 6,
  kLorqAttrAccess = 7,
  kLorqAttrAvailable = 8,
};

// Parameter ids the callers use.
inline constexpr uint32_t kLorqParamEmGain = 0x06020219;
inline constexpr uint32_t kLorqParamSpeedIndex = 0x01020201;
inline constexpr uint32_t kLorqParamTemperature = 0x0102020D;  // 0.01 degree C
inline constexpr uint32_t kLorqParamSetpoint = 0x0102020E;     // 0.01 degree C
inline constexpr uint32_t kLorqParamShutterMode = 0x09020209;  // 0: disabled
inline constexpr uint32_t kLorqParamSensorColumns = 0x0602003A;
inline constexpr uint32_t kLorqParamSensorRows = 0x06020039;
inline constexpr uint32_t kLorqParamExposure = 0x06030001;    // milliseconds
inline constexpr uint32_t kLorqParamPixelRate = 0x06020204;  // current speed's rate, 100 kHz units

// Type codes (attribute 2).
inline constexpr int16_t kLorqTypeInt16 = 1;
inline constexpr int16_t kLorqTypeInt32 = 2;
inline constexpr int16_t kLorqTypeUns16 = 6;
inline constexpr int16_t kLorqTypeUns32 = 7;
inline constexpr int16_t kLorqTypeEnum = 9;

// Access codes (attribute 7).
inline constexpr int16_t kLorqAccessReadOnly = 1;
inline constexpr int16_t kLorqAccessReadWrite = 2;

// Shutter modes (0x09020209).
inline constexpr int16_t kLorqShutterDisabled = 0;
inline constexpr int16_t kLorqShutterNormal = 1;
inline constexpr int16_t kLorqShutterOpen = 2;

// Sequence status (Lorq_GetSequenceStatus): idle before the first start,
// running while frames are still to come, done or failed after the last
// frame, a failure or an abort.
inline constexpr int16_t kLorqStatusIdle = 0;
inline constexpr int16_t kLorqStatusRunning = 2;
inline constexpr int16_t kLorqStatusDone = 3;
inline constexpr int16_t kLorqStatusFailed = 4;

// Error codes of the error cell (Lorq_GetErrorText gives their texts).
inline constexpr int16_t kLorqErrNone = 0;
inline constexpr int16_t kLorqErrNotOpen = 1;        // the library is not open
inline constexpr int16_t kLorqErrNoCamera = 2;       // no camera of that name or number
inline constexpr int16_t kLorqErrOpenFailed = 3;     // the camera could not be opened
inline constexpr int16_t kLorqErrBadHandle = 4;      // not the handle of an open camera
inline constexpr int16_t kLorqErrNullPointer = 5;
inline constexpr int16_t kLorqErrBadParam = 6;       // no such parameter
inline constexpr int16_t kLorqErrBadAttribute = 7;
inline constexpr int16_t kLorqErrReadOnly = 8;
inline constexpr int16_t kLorqErrRefused = 9;        // the camera refused the value
inline constexpr int16_t kLorqErrNotAvailable = 10;  // the camera does not offer the parameter
inline constexpr int16_t kLorqErrBadRegion = 11;
inline constexpr int16_t kLorqErrNoSetup = 12;       // no sequence set up
inline constexpr int16_t kLorqErrAcquisition = 13;   // the camera failed to take the frames
inline constexpr int16_t kLorqErrNoMemory = 14;
inline constexpr int16_t kLorqErrBadBlock = 15;      // not a block of this library
inline constexpr int16_t kLorqErrBadCode = 16;       // an error code without text
inline constexpr int16_t kLorqErrCamera = 17;        // the camera failed the request
inline constexpr int16_t kLorqErrInjected = 18;      // a failure a test asked for
inline constexpr int16_t kLorqErrLast = 18;

// One readout region: sensor columns s1..s2 binned by sbin, rows p1..p2
// binned by pbin (counted from 0).
struct Lorq_region {
  uint16_t s1, s2, sbin;
  uint16_t p1, p2, pbin;
};
static_assert(sizeof(Lorq_region) == 12, "Lorq_region is six 16-bit words");

// 81 / 82: open and close the library.
VX_EXPORT int16_t Lorq_OpenLibrary();
VX_EXPORT int16_t Lorq_CloseLibrary();
// 76 / 79: start and end the sequencing layer.
VX_EXPORT int16_t Lorq_StartSequencing();
VX_EXPORT int16_t Lorq_EndSequencing();
// 31: number of cameras in "lorq.ini".
VX_EXPORT int16_t Lorq_GetCameraCount(int16_t* count);
// 30: the name of camera `number` (from 0), terminated within 32 bytes.
VX_EXPORT int16_t Lorq_GetCameraName(int16_t number, char* name);
// 32: opens the camera of that name (mode 0); the handle is its number.
VX_EXPORT int16_t Lorq_OpenCamera(const char* name, int16_t* handle, int16_t mode);
// 28: closes an open camera.
VX_EXPORT int16_t Lorq_CloseCamera(int16_t handle);
// 71: the error cell's code (answered, not a flag).
VX_EXPORT int16_t Lorq_GetErrorCode();
// 72: the text of a code, terminated within 256 bytes.
VX_EXPORT int16_t Lorq_GetErrorText(int16_t code, char* text);
// 105: puts a saved code back into the error cell.
VX_EXPORT int16_t Lorq_SetErrorCode(int16_t code);
// 107 / 110: memory blocks (flags 0). Allocate answers the block or null.
VX_EXPORT void* Lorq_Allocate(uint32_t bytes, int16_t flags);
VX_EXPORT int16_t Lorq_Free(void* block, int16_t flags);
// 115: an attribute of a parameter, written to `value` with the width the
// parameter and attribute have (platform/lorq/README.md lists them).
VX_EXPORT int16_t Lorq_GetParam(int16_t handle, uint32_t id, int16_t attribute, void* value);
// 116: sets a parameter from a value of its width.
VX_EXPORT int16_t Lorq_SetParam(int16_t handle, uint32_t id, const void* value);
// 77: sets up `frames` frames of the regions (one supported), programs what
// is pending and writes the byte size of all frames.
VX_EXPORT int16_t Lorq_SetupSequence(int16_t handle, int16_t frames, int16_t region_count,
                                     const Lorq_region* regions, int16_t mode, uint32_t exposure,
                                     uint32_t* byte_size);
// 78: takes the frames set up into the caller's buffer.
VX_EXPORT int16_t Lorq_StartSequence(int16_t handle, void* buffer);
// 74: the sequence's status (kLorqStatus*) and the bytes taken.
VX_EXPORT int16_t Lorq_GetSequenceStatus(int16_t handle, int16_t* status, uint32_t* bytes);
// 73: ends the sequence (mode 1).
VX_EXPORT int16_t Lorq_AbortSequence(int16_t handle, int16_t mode);
// 142: 1 when the calibration plug-in supports the camera.
VX_EXPORT int16_t Lorq_GetCapability(int16_t handle, int16_t* supported);
// 144: the open camera's controller object.
VX_EXPORT int16_t Lorq_GetCameraObject(int16_t handle, void** object);

struct Lorq_ordinal_entry {
  int32_t ordinal;
  const char* name;
};
inline constexpr Lorq_ordinal_entry kLorqOrdinals[] = {
    {28, "Lorq_CloseCamera"},      {30, "Lorq_GetCameraName"},     {31, "Lorq_GetCameraCount"},
    {32, "Lorq_OpenCamera"},       {71, "Lorq_GetErrorCode"},      {72, "Lorq_GetErrorText"},
    {73, "Lorq_AbortSequence"},    {74, "Lorq_GetSequenceStatus"}, {76, "Lorq_StartSequencing"},
    {77, "Lorq_SetupSequence"},    {78, "Lorq_StartSequence"},     {79, "Lorq_EndSequencing"},
    {81, "Lorq_OpenLibrary"},      {82, "Lorq_CloseLibrary"},      {105, "Lorq_SetErrorCode"},
    {107, "Lorq_Allocate"},        {110, "Lorq_Free"},             {115, "Lorq_GetParam"},
    {116, "Lorq_SetParam"},        {142, "Lorq_GetCapability"},    {144, "Lorq_GetCameraObject"},
};

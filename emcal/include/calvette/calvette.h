#pragma once
// libCalvette: the EM-gain calibration plug-in. A program that uses the
// camera access library (libLorq32) initialises the plug-in, opens a camera
// by its library name, reads and writes the calibration parameters, runs the
// calibration with a progress callback and closes the camera again.
//
// Every export answers a 16-bit flag (1 success, 0 failure) and leaves its
// code in the plug-in's error cell (lq_emc_error_code). All work runs on the
// caller's thread; one caller at a time.
#include <cstdint>

#include "platform/export.h"

// Calibration parameters (32-bit ids).
enum Emc_param : uint32_t {
  EMC_PARAM_CURRENT_TEMPERATURE = 0x015A0002,  // 16-bit signed, 0.01 degree C
  EMC_PARAM_CALIBRATION_SETPOINT = 0x015A0003,  // 16-bit signed, 0.01 degree C; writable
  EMC_PARAM_CALIBRATION_DATE = 0x075A0001,      // 32-bit, MMDDYYYY
  EMC_PARAM_TEMPERATURE_LOCKED = 0x0B5A0004,    // 16-bit, 0 or 1
};

// Error codes; 0 after every success.
enum Emc_error : int16_t {
  C90_SUCCESS = 0,
  C90_UNKNOWN_ERROR = 9000,
  C90_EMC_NOT_INITED = 9001,
  C90_EMC_ALREADY_INITED = 9002,
  C90_NULL_POINTER = 9003,
  C90_OUT_OF_RANGE = 9004,
  C90_CAMERA_NOT_SUPPORTED = 9005,
  C90_INVALID_HANDLE = 9006,
  C90_PARAMETER_INVALID = 9007,
  C90_ATTRIBUTE_INVALID = 9008,
  C90_PARAM_READONLY = 9009,
  C90_TEMP_NOT_LOCKED = 9010,
  C90_CALIBRATION_CANCELED = 9011,
};

// Attributes of lq_emc_get_param (1: item count, 32-bit; 2: value type
// code, 16-bit: 2 a 32-bit number, 11 a flag).
enum Emc_attribute : int16_t {
  EMC_ATTR_CURRENT = 0,
  EMC_ATTR_COUNT = 1,
  EMC_ATTR_TYPE = 2,
  EMC_ATTR_MINIMUM = 3,
  EMC_ATTR_MAXIMUM = 4,
  EMC_ATTR_DEFAULT = 5,
  EMC_ATTR_INCREMENT = 6,
  EMC_ATTR_ACCESS = 7,
  EMC_ATTR_AVAILABLE = 8,
};

// Progress callback: plug-in handle, whole percentage 0..100, the caller's
// user value. Answering 0 stops the calibration (C90_CALIBRATION_CANCELED).
typedef int16_t (*Emc_progress_callback)(int16_t handle, int16_t percent, void* user);

// Ordinals 1 to 11.
VX_EXPORT int16_t lq_emc_get_plugin_description(char* text);  // 80 bytes
VX_EXPORT int16_t lq_emc_get_ver(int16_t* version);
VX_EXPORT int16_t lq_emc_init_plugin();
VX_EXPORT int16_t lq_emc_uninit_plugin();
VX_EXPORT int16_t lq_emc_error_code();
VX_EXPORT int16_t lq_emc_error_message(int16_t code, char* text);  // 255 bytes
VX_EXPORT int16_t lq_emc_cam_open(const char* camera_name, int16_t* handle);
VX_EXPORT int16_t lq_emc_cam_close(int16_t handle);
VX_EXPORT int16_t lq_emc_get_param(int16_t handle, uint32_t id, int16_t attribute, void* value);
VX_EXPORT int16_t lq_emc_set_param(int16_t handle, uint32_t id, const void* value);
VX_EXPORT int16_t lq_emc_calibrate(int16_t handle, Emc_progress_callback progress, void* user);

struct Emc_ordinal_entry {
  int32_t ordinal;
  const char* name;
};
inline constexpr Emc_ordinal_entry kEmcOrdinals[] = {
    {1, "lq_emc_get_plugin_description"}, {2, "lq_emc_get_ver"},     {3, "lq_emc_init_plugin"},
    {4, "lq_emc_uninit_plugin"},          {5, "lq_emc_error_code"},  {6, "lq_emc_error_message"},
    {7, "lq_emc_cam_open"},               {8, "lq_emc_cam_close"},   {9, "lq_emc_get_param"},
    {10, "lq_emc_set_param"},             {11, "lq_emc_calibrate"},
};

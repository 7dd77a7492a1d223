// The error cell, the error texts and the two error exports.
#include <cstdio>

#include "calvette_internal.h"
#include "lorq/lorq.h"

namespace calvette {

Module_state g_state;

// Success overwrites the cell too, so it describes the latest call that ended here, not the latest
// failure.
int16_t Finish(int16_t code) {
  g_state.last_error = code;
  return code == C90_SUCCESS ? 1 : 0;
}

// The code is taken at construction, so the keeper must be created before the first clean-up call
// that could change it.
Library_error_keeper::Library_error_keeper() : code_(Lorq_GetErrorCode()) {}
Library_error_keeper::~Library_error_keeper() { Lorq_SetErrorCode(code_); }

namespace {

struct Error_text {
  const char* name;
  const char* sentence;
};
// Codes 9000 to 9011 in order.
constexpr Error_text kErrorTexts[] = {
    {"C90_UNKNOWN_ERROR", "Unknown error"},
    {"C90_EMC_NOT_INITED", "The emc plugin was never initialized"},
    {"C90_EMC_ALREADY_INITED", "Init has already been called"},
    {"C90_NULL_POINTER", "Input pointer is null"},
    {"C90_OUT_OF_RANGE", "Input is out of range"},
    {"C90_CAMERA_NOT_SUPPORTED", "Camera not supported"},
    {"C90_INVALID_HANDLE", "This is not the handle of an open camera"},
    {"C90_PARAMETER_INVALID", "The requested parameter is invalid"},
    {"C90_ATTRIBUTE_INVALID", "The requested attribute is invalid"},
    {"C90_PARAM_READONLY", "Cannot write a read-only parameter"},
    {"C90_TEMP_NOT_LOCKED", "Can only calibrate when temperature is locked"},
    {"C90_CALIBRATION_CANCELED", "Calibration was canceled"},
};
// Checks the number of entries only; a new code must also be placed at its own position, because
// the texts are found by index.
static_assert(sizeof(kErrorTexts) / sizeof(kErrorTexts[0]) == C90_CALIBRATION_CANCELED - C90_UNKNOWN_ERROR + 1);

constexpr int kMessageBytes = 255;

}  // namespace
}  // namespace calvette

using namespace calvette;

VX_EXPORT int16_t lq_emc_error_code() { return g_state.last_error; }

VX_EXPORT int16_t lq_emc_error_message(int16_t code, char* text) {
  if (text == nullptr) return Finish(C90_NULL_POINTER);
  text[0] = '\0';
  // The text is already an empty string here, so an unknown code leaves no stale message behind.
  if (code < C90_UNKNOWN_ERROR || code > C90_CALIBRATION_CANCELED) return Finish(C90_OUT_OF_RANGE);
  // Code 9004 gives index 4, the C90_OUT_OF_RANGE entry.
  const Error_text& e = kErrorTexts[code - C90_UNKNOWN_ERROR];
  // The name is padded to 28 columns, so the 16 characters of C90_OUT_OF_RANGE are followed by 12
  // spaces. At most 255 bytes are written, terminator included.
  std::snprintf(text, kMessageBytes, "%-28sEMC PLUGIN - %s", e.name, e.sentence);
  return Finish(C90_SUCCESS);
}

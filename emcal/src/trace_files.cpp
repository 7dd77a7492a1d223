// The calibration's trace files in the process's current directory: the
// control file "emc_trace" switches them on and selects the characterize and
// verify modes; without it the traces of earlier runs are deleted.
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "calvette_internal.h"
#include "lorq/lorq.h"

namespace calvette {
namespace {

constexpr const char* kControlFile = "emc_trace";
constexpr const char* kTracePrefix[kTraceSlotCount] = {
    "emc_intensity_search_",
    "emc_led_search_",
    "emc_calibration_data_",
    "emc_verify_",
};
constexpr int kCameraNameBytes = 32;

}  // namespace

// Copies the slot's prefix, then the camera name until one byte is left for the terminator, so a
// long name is cut without an error. Slashes, backslashes and colons become underscores, which
// keeps the file in the current directory: slot 1 with "dasku0" gives emc_led_search_dasku0.
void Trace_file_name(int slot, const char* camera_name, char* out) {
  int n = std::snprintf(out, kTraceNameBytes, "%s", kTracePrefix[slot]);
  for (const char* c = camera_name; *c != '\0' && n + 1 < kTraceNameBytes; ++c)
    out[n++] = (*c == '/' || *c == '\\' || *c == ':') ? '_' : *c;
  out[n] = '\0';
}

int16_t Open_trace_files(int16_t camera, Trace_files* files, Trace_switches* switches) {
  for (std::FILE*& f : files->file) f = nullptr;
  *switches = {};

  const Wide_cell disabled = Wide_cell::of(0);
  // The shutter mode changes before the later step that can fail, so a caller that gets an error
  // back may still have to restore the default.
  if (!Lorq_SetParam(camera, kLorqParamShutterMode, disabled.bytes)) return C90_UNKNOWN_ERROR;
  char name[kCameraNameBytes + 1] = {};
  if (!Lorq_GetCameraName(camera, name)) return C90_UNKNOWN_ERROR;
  name[kCameraNameBytes - 1] = '\0';

  int verify = 0;
  std::FILE* control = std::fopen(kControlFile, "r");
  if (control != nullptr) {
    int characterize = 0;
    // The reads follow the file's order. A file with just a verify line works, since the failed
    // match leaves that text unread, but a characterize line after verify is not seen.
    if (std::fscanf(control, " characterize = %d", &characterize) == 1) switches->characterize = characterize != 0;
    if (std::fscanf(control, " verify = %d", &verify) == 1) switches->verify_only = verify == 2;
    std::fclose(control);
  }

  for (int slot = 0; slot < kTraceSlotCount; ++slot) {
    char file_name[kTraceNameBytes];
    Trace_file_name(slot, name, file_name);
    // A file that cannot be opened leaves its slot null, and Trace and Flush_trace then skip it
    // without an error.
    if (control == nullptr || (slot == kTraceVerify && verify == 0))
      std::remove(file_name);
    else
      files->file[slot] = std::fopen(file_name, "w");
  }
  return C90_SUCCESS;
}

void Close_trace_files(Trace_files* files) {
  for (std::FILE*& f : files->file) {
    if (f != nullptr) std::fclose(f);
    // The null makes a second close do nothing.
    f = nullptr;
  }
}

void Trace(Trace_files* files, int slot, const char* format, ...) {
  std::FILE* f = files->file[slot];
  if (f == nullptr) return;
  va_list args;
  va_start(args, format);
  std::vfprintf(f, format, args);
  va_end(args);
}

void Flush_trace(Trace_files* files, int slot) {
  if (files->file[slot] != nullptr) std::fflush(files->file[slot]);
}

}  // namespace calvette

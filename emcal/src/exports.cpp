// The plug-in's exports: description and version, init and uninit, camera
// open and close, parameters and the calibration entry.
#include <cstring>

#include "calvette_internal.h"
#include "lorq/lorq.h"

namespace calvette {
namespace {

constexpr char kDescription[] = "REDazoz Plugin, EM gain calibration by Vantix imaging systems";
constexpr int kDescriptionBytes = 80;
static_assert(sizeof(kDescription) <= kDescriptionBytes, "the description fits its 80 bytes");
constexpr int16_t kVersion = 0x0103;  // 1.3
constexpr int16_t kOpenMode = 0;

// The open camera behind a plug-in handle, null when none.
Open_camera* Open_entry(int16_t handle) { return g_state.open_cameras.lookup(handle); }

// Closes a camera that the open has not entered yet, keeping the library's
// error code of the failure; answers `code`.
int16_t Close_unentered(int16_t camera, int16_t code) {
  // The keeper is destroyed after the close, which puts the library's earlier code back over
  // whatever the close left.
  Library_error_keeper keep;
  Lorq_CloseCamera(camera);
  return code;
}

// Steps 2 and 3 of the open: the camera offers the EM gain and the library
// says the plug-in supports it.
int16_t Check_supported(int16_t camera) {
  Wide_cell available{};  // the library writes the attribute's own width
  if (!Lorq_GetParam(camera, kLorqParamEmGain, kLorqAttrAvailable, available.bytes)) return C90_UNKNOWN_ERROR;
  // The low 16 bits are enough whether the library wrote a 16-bit or a 32-bit flag.
  if (available.low16() == 0) return C90_CAMERA_NOT_SUPPORTED;
  int16_t supported = 0;
  if (!Lorq_GetCapability(camera, &supported)) return C90_UNKNOWN_ERROR;
  if (supported != 1) return C90_CAMERA_NOT_SUPPORTED;
  return C90_SUCCESS;
}

// Steps 5 and 6: camera kind, and the setpoint set to the calibration
// temperature of the stored table.
int16_t Prepare_camera(int16_t camera) {
  if (int16_t code = Register_camera_kind(camera); code != C90_SUCCESS) return code;
  int16_t setpoint = 0;
  if (int16_t code = Answer_param(camera, EMC_PARAM_CALIBRATION_SETPOINT, EMC_ATTR_DEFAULT, &setpoint);
      code != C90_SUCCESS)
    return code;
  return Write_param(camera, EMC_PARAM_CALIBRATION_SETPOINT, &setpoint);
}

}  // namespace
}  // namespace calvette

using namespace calvette;

VX_EXPORT int16_t lq_emc_get_plugin_description(char* text) {
  if (text == nullptr) return Finish(C90_NULL_POINTER);
  // Copies the terminator as well, but doesn't fill the rest of the 80 bytes.
  std::memcpy(text, kDescription, sizeof(kDescription));
  return Finish(C90_SUCCESS);
}

VX_EXPORT int16_t lq_emc_get_ver(int16_t* version) {
  if (version == nullptr) return Finish(C90_NULL_POINTER);
  *version = kVersion;
  return Finish(C90_SUCCESS);
}

VX_EXPORT int16_t lq_emc_init_plugin() {
  // A second init is refused before the tables are touched, so cameras already open keep their
  // entries.
  if (g_state.initialised) return Finish(C90_EMC_ALREADY_INITED);
  g_state.open_cameras.clear();
  g_state.camera_kinds.clear();
  g_state.calibration_results.clear();
  g_state.initialised = 1;
  return Finish(C90_SUCCESS);
}

VX_EXPORT int16_t lq_emc_uninit_plugin() {
  if (!g_state.initialised) return Finish(C90_EMC_NOT_INITED);
  int16_t first_code = C90_SUCCESS;
  int16_t first_library_code = 0;
  // Each close removes one entry, failed or not.
  for (int n = g_state.open_cameras.count; n > 0 && g_state.open_cameras.count > 0; --n) {
    // Closing moves the later entries down, so the next camera to close is again at index 0.
    if (lq_emc_cam_close(g_state.open_cameras.entries[0].handle)) continue;
    if (first_code == C90_SUCCESS) {
      // Every close rewrites the error cell, so the first failure is saved here together with the
      // library's code, and later ones don't replace it.
      first_code = g_state.last_error;
      first_library_code = Lorq_GetErrorCode();
    }
  }
  // After a failed close the plug-in stays initialised although its cameras are gone from the
  // table. A second uninit then has nothing to close and succeeds.
  if (first_code != C90_SUCCESS) {
    Lorq_SetErrorCode(first_library_code);
    return Finish(first_code);
  }
  g_state.initialised = 0;
  return Finish(C90_SUCCESS);
}

VX_EXPORT int16_t lq_emc_cam_open(const char* camera_name, int16_t* handle) {
  // Set before any check, so every failed open leaves -1 in the caller's handle.
  if (handle != nullptr) *handle = -1;
  if (!g_state.initialised) return Finish(C90_EMC_NOT_INITED);
  // Checked before the library opens anything, which is why the append below can ignore its
  // answer.
  if (g_state.open_cameras.full()) return Finish(C90_OUT_OF_RANGE);
  if (handle == nullptr || camera_name == nullptr) return Finish(C90_NULL_POINTER);

  int16_t camera = -1;
  if (!Lorq_OpenCamera(camera_name, &camera, kOpenMode)) return Finish(C90_UNKNOWN_ERROR);
  // The camera isn't in the table yet, so lq_emc_cam_close couldn't find it; it is closed directly
  // through the library.
  if (int16_t code = Check_supported(camera); code != C90_SUCCESS) return Finish(Close_unentered(camera, code));

  // Library handle 0 becomes 256 and handle 1 becomes 512.
  const int16_t plugin_handle = Plugin_handle_of(camera);
  // Entered before the preparation, so that a failure there can be undone by the ordinary close,
  // which also drops the camera kind.
  g_state.open_cameras.append({plugin_handle, camera});
  if (int16_t code = Prepare_camera(camera); code != C90_SUCCESS) {
    {
      // The inner scope ends before Finish: the library's code is restored there, and Finish then
      // puts the real cause over the code that the close left in the error cell.
      Library_error_keeper keep;
      lq_emc_cam_close(plugin_handle);
    }
    return Finish(code);
  }
  *handle = plugin_handle;
  return Finish(C90_SUCCESS);
}

VX_EXPORT int16_t lq_emc_cam_close(int16_t handle) {
  if (!g_state.initialised) return Finish(C90_EMC_NOT_INITED);
  const int index = g_state.open_cameras.find(handle);
  if (index < 0) return Finish(C90_INVALID_HANDLE);
  const int16_t camera = g_state.open_cameras.entries[index].library_handle;
  // These two tables are keyed by the library handle, not by the plug-in handle. A camera without
  // a stored calibration has no entry, and the removal then does nothing.
  g_state.calibration_results.remove(camera);
  g_state.camera_kinds.remove(camera);
  const bool closed = Lorq_CloseCamera(camera) != 0;
  // The entry goes even when the library refuses the close, so the handle is invalid afterwards
  // either way. The loop in lq_emc_uninit_plugin depends on this.
  g_state.open_cameras.remove_at(index);
  return Finish(closed ? C90_SUCCESS : C90_UNKNOWN_ERROR);
}

VX_EXPORT int16_t lq_emc_get_param(int16_t handle, uint32_t id, int16_t attribute, void* value) {
  if (!g_state.initialised) return Finish(C90_EMC_NOT_INITED);
  const Open_camera* open = Open_entry(handle);
  if (open == nullptr) return Finish(C90_INVALID_HANDLE);
  // The checks run in a fixed order of handle, id, attribute and pointer, and the first that fails
  // decides the code. Answer_param expects them all to be done.
  if (!Is_known_param(id)) return Finish(C90_PARAMETER_INVALID);
  if (attribute < EMC_ATTR_CURRENT || attribute > EMC_ATTR_AVAILABLE) return Finish(C90_ATTRIBUTE_INVALID);
  if (value == nullptr) return Finish(C90_NULL_POINTER);
  return Finish(Answer_param(open->library_handle, id, attribute, value));
}

VX_EXPORT int16_t lq_emc_set_param(int16_t handle, uint32_t id, const void* value) {
  if (!g_state.initialised) return Finish(C90_EMC_NOT_INITED);
  const Open_camera* open = Open_entry(handle);
  if (open == nullptr) return Finish(C90_INVALID_HANDLE);
  if (!Is_known_param(id)) return Finish(C90_PARAMETER_INVALID);
  if (value == nullptr) return Finish(C90_NULL_POINTER);
  // Whether the parameter may be written is decided in Write_param, not here.
  return Finish(Write_param(open->library_handle, id, value));
}

VX_EXPORT int16_t lq_emc_calibrate(int16_t handle, Emc_progress_callback progress, void* user) {
  if (!g_state.initialised) return Finish(C90_EMC_NOT_INITED);
  const Open_camera* open = Open_entry(handle);
  if (open == nullptr) return Finish(C90_INVALID_HANDLE);
  // Not wrapped in Finish: the run already answers the flag and has set the error cell. Finish
  // would take the flag for an error code.
  return Run_calibration(open->library_handle, handle, progress, user);
}

// The scripted plug-in and camera access library.
#include "scripted_camera.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

#include "calvette/calvette.h"
#include "lorq/lorq.h"

namespace scripted {

namespace {

// Eight digits with leading zeros and capitals, as in 0x015A0003. The keys in the tests' failure
// tables are written in this form and must match it exactly.
std::string hex_id(uint32_t id) {
  char buf[16];
  snprintf(buf, sizeof buf, "0x%08X", id);
  return buf;
}

// Logs a call and answers whether the script makes it fail; a failure sets
// both error cells as scripted, a plug-in success clears the plug-in's.
bool fails(const std::string& call, bool plug_in) {
  // Takes the lock itself and gives it back on return. The mutex is not recursive, so a caller
  // must not hold it here and locks again afterwards for its own reads.
  State& s = state();
  std::lock_guard<std::mutex> g(s.lock);
  // Logged before the lookup, so a failing call is in the log too and can be found as its last
  // entry.
  s.calls.push_back(call);
  auto it = s.script.failures.find(call);
  if (it == s.script.failures.end()) {
    if (plug_in) s.emc_error = 0;
    return false;
  }
  if (plug_in) s.emc_error = it->second.emc_code;
  // Set for failing plug-in calls as well: with plug-in code 9000 the reason is looked up in the
  // library. A success leaves the library's code as it was.
  s.lorq_error = it->second.lorq_code;
  return true;
}

// The library's convention: 1 for success, 0 for failure.
int16_t lorq(const char* call) { return fails(call, false) ? 0 : 1; }

}  // namespace

// Built on first use, which the language makes thread-proof, so test and worker share one instance
// whichever comes first.
State& state() {
  static State s;
  return s;
}

// Also closes the gate and sets the count of ended calibrations to zero. It does not wait for a
// worker, so no calibration should be running when it is called.
void reset(const Script& script) {
  State& s = state();
  std::lock_guard<std::mutex> g(s.lock);
  s.script = script;
  s.calls.clear();
  s.setpoints.clear();
  s.emc_error = 0;
  s.lorq_error = 0;
  s.calibrations_ended = 0;
  s.last_callback_answer = true;
  s.gate_open = false;
}

// The gate stays open until the next reset, so a later run with hold set passes straight through.
void release() {
  std::lock_guard<std::mutex> g(state().lock);
  state().gate_open = true;
}

// Returns a copy made under the lock, since a worker may add to the log at any moment.
std::vector<std::string> calls() {
  std::lock_guard<std::mutex> g(state().lock);
  return state().calls;
}

std::vector<int16_t> setpoints() {
  std::lock_guard<std::mutex> g(state().lock);
  return state().setpoints;
}

int calibrations_ended() {
  std::lock_guard<std::mutex> g(state().lock);
  return state().calibrations_ended;
}

}  // namespace scripted

using scripted::fails;
using scripted::lorq;
using scripted::state;

// ---- The camera access library ----------------------------------------------------

int16_t Lorq_OpenLibrary() { return lorq("Lorq_OpenLibrary"); }
int16_t Lorq_CloseLibrary() { return lorq("Lorq_CloseLibrary"); }
int16_t Lorq_StartSequencing() { return lorq("Lorq_StartSequencing"); }
int16_t Lorq_EndSequencing() { return lorq("Lorq_EndSequencing"); }

int16_t Lorq_GetCameraCount(int16_t* count) {
  if (fails("Lorq_GetCameraCount", false)) return 0;
  std::lock_guard<std::mutex> g(state().lock);
  *count = state().script.camera_count;
  return 1;
}

int16_t Lorq_GetCameraName(int16_t number, char* name) {
  // The number is part of the key: the first camera's failure is listed under "Lorq_GetCameraName
  // 0".
  if (fails("Lorq_GetCameraName " + std::to_string(number), false)) return 0;
  std::lock_guard<std::mutex> g(state().lock);
  // The caller's buffer must hold 32 characters including the end; a longer name is cut.
  snprintf(name, 32, "%s", state().script.camera_name.c_str());
  return 1;
}

// Reading the code neither logs a call nor clears it, so looking up an error leaves the failing
// step as the last entry of the log.
int16_t Lorq_GetErrorCode() {
  std::lock_guard<std::mutex> g(state().lock);
  return state().lorq_error;
}

int16_t Lorq_GetErrorText(int16_t code, char* text) {
  std::lock_guard<std::mutex> g(state().lock);
  text[0] = '\0';
  // Searches by code, not by the call that failed: if two failures share a code, the first one
  // found with a text answers for both. For {9000, 12, ""} nothing matches, the answer is 0 and
  // the text stays empty.
  for (auto& [call, f] : state().script.failures)
    if (f.lorq_code == code && !f.lorq_text.empty()) {
      snprintf(text, 256, "%s", f.lorq_text.c_str());
      return 1;
    }
  const auto& cf = state().script.calibrate_failure;
  if (cf.lorq_code == code && !cf.lorq_text.empty()) {
    snprintf(text, 256, "%s", cf.lorq_text.c_str());
    return 1;
  }
  return 0;
}

// ---- The plug-in ---------------------------------------------------------------

int16_t lq_emc_init_plugin() { return fails("lq_emc_init_plugin", true) ? 0 : 1; }
int16_t lq_emc_uninit_plugin() { return fails("lq_emc_uninit_plugin", true) ? 0 : 1; }

int16_t lq_emc_error_code() {
  std::lock_guard<std::mutex> g(state().lock);
  return state().emc_error;
}

// A scripted text wins, even an empty one, which still counts as success. Without one, codes 9000
// to 9011 get a made-up message and others are refused. Each path overwrites the plug-in's error
// code, so a caller must fetch the code before asking for its message.
int16_t lq_emc_error_message(int16_t code, char* text) {
  std::lock_guard<std::mutex> g(state().lock);
  text[0] = '\0';
  auto it = state().script.emc_texts.find(code);
  if (it != state().script.emc_texts.end()) {
    snprintf(text, 255, "%s", it->second.c_str());
  } else if (code >= 9000 && code <= 9011) {
    snprintf(text, 255, "EMC %d", code);
  } else {
    state().emc_error = C90_OUT_OF_RANGE;
    return 0;
  }
  state().emc_error = 0;
  return 1;
}

int16_t lq_emc_cam_open(const char* camera_name, int16_t* handle) {
  *handle = -1;
  // On failure the handle stays at the -1 set above.
  if (fails(std::string("lq_emc_cam_open ") + camera_name, true)) return 0;
  std::lock_guard<std::mutex> g(state().lock);
  *handle = state().script.camera_handle;
  return 1;
}

// The handle is logged in decimal: 0x100 appears as "lq_emc_cam_close 256".
int16_t lq_emc_cam_close(int16_t handle) { return fails("lq_emc_cam_close " + std::to_string(handle), true) ? 0 : 1; }

// The caller's variable must fit the parameter: the date is written as 32 bits, the others as 16.
// The attribute is part of the log entry but changes the answer only for the set point, where
// anything but minimum and maximum gives the current value.
int16_t lq_emc_get_param(int16_t handle, uint32_t id, int16_t attribute, void* value) {
  if (fails("get " + scripted::hex_id(id) + "/" + std::to_string(attribute), true)) return 0;
  std::lock_guard<std::mutex> g(state().lock);
  const scripted::Script& s = state().script;
  switch (id) {
    case EMC_PARAM_CALIBRATION_DATE:
      *static_cast<int32_t*>(value) = s.date;
      return 1;
    case EMC_PARAM_CALIBRATION_SETPOINT:
      *static_cast<int16_t*>(value) = attribute == EMC_ATTR_MINIMUM   ? s.setpoint_min
                                      : attribute == EMC_ATTR_MAXIMUM ? s.setpoint_max
                                                                      : s.setpoint;
      return 1;
    case EMC_PARAM_TEMPERATURE_LOCKED:
      *static_cast<int16_t*>(value) = s.locked;
      return 1;
    case EMC_PARAM_CURRENT_TEMPERATURE:
      *static_cast<int16_t*>(value) = s.temperature;
      return 1;
  }
  state().emc_error = C90_PARAMETER_INVALID;
  return 0;
}

// Takes each value as a 16-bit set point, whatever the id. A scripted failure leaves both the
// record of writes and the stored value untouched; after a success the next read returns the new
// value.
int16_t lq_emc_set_param(int16_t handle, uint32_t id, const void* value) {
  if (fails("set " + scripted::hex_id(id), true)) return 0;
  std::lock_guard<std::mutex> g(state().lock);
  const int16_t v = *static_cast<const int16_t*>(value);
  state().setpoints.push_back(v);
  state().script.setpoint = v;
  return 1;
}

int16_t lq_emc_calibrate(int16_t handle, Emc_progress_callback progress, void* user) {
  // Only for the log and to clear the error code; the result is ignored. How a run ends is set by
  // calibrate_error.
  fails("lq_emc_calibrate " + std::to_string(handle), true);
  std::vector<int16_t> percents;
  bool hold;
  {
    // Copied so that the lock is free while the reports go out and the test may change the script
    // meanwhile.
    std::lock_guard<std::mutex> g(state().lock);
    percents = state().script.percents;
    hold = state().script.hold;
  }
  auto end = [](int16_t error) -> int16_t {
    std::lock_guard<std::mutex> g(state().lock);
    scripted::State& s = state();
    // Counted on every way out, also for failed and cancelled runs, since the tests wait on this
    // number.
    ++s.calibrations_ended;
    s.emc_error = error;
    if (error == 0) {
      // A later read of the date parameter now gives the new date, as after a real calibration.
      s.script.date = s.script.new_date;
      return 1;
    }
    if (error == C90_UNKNOWN_ERROR) s.lorq_error = s.script.calibrate_failure.lorq_code;
    return 0;
  };
  auto ask = [&](int16_t percent) {
    // The callback runs without the lock: if it held it, a call from there into this library would
    // block forever.
    const bool go = progress(handle, percent, user) != 0;
    std::lock_guard<std::mutex> g(state().lock);
    state().last_callback_answer = go;
    return go;
  };
  for (int16_t p : percents)
    if (!ask(p)) return end(C90_CALIBRATION_CANCELED);
  if (hold) {
    // Looks at the gate under the lock (a condition variable's wait is not
    // followed by the thread checker), for at most a minute.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    for (;;) {
      {
        std::lock_guard<std::mutex> g(state().lock);
        if (state().gate_open) break;
      }
      // Past the deadline the run carries on as if the gate had opened, so a failed test cannot
      // hang the program.
      if (std::chrono::steady_clock::now() > deadline) break;
      // Sleeps outside the lock, so that release() can get in between two looks.
      std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    // Asks again with the last percentage, or 0 if there was none, so that a cancel made during
    // the hold is noticed.
    if (!ask(percents.empty() ? 0 : percents.back())) return end(C90_CALIBRATION_CANCELED);
  }
  int16_t error;
  {
    std::lock_guard<std::mutex> g(state().lock);
    // Read only now, so a change made to the script while the run was held still counts.
    error = state().script.calibrate_error;
  }
  return end(error);
}

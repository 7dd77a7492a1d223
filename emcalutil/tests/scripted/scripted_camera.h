#pragma once
// A scripted plug-in and camera access library behind the calls that
// CalvetteUtil makes: fixed dates, set point limits, lock state,
// temperatures, calibration progress and results, and failures with their
// error codes and texts. Linked into the dialog's tests in place of
// libCalvette and libLorq32.
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>


namespace scripted {

struct Failure {
  int16_t emc_code;     // the plug-in's error cell after a failed plug-in call
  int16_t lorq_code;    // the library's error cell after the failure
  std::string lorq_text;
};

struct Script {
  // Calls that fail, by name ("Lorq_OpenLibrary", "lq_emc_cam_open",
  // "get 0x015A0003/3" for a parameter read, "set 0x015A0003" for a write).
  std::map<std::string, Failure> failures;
  // The plug-in's message texts by code; codes 9000 to 9011 not listed read
  // "EMC <code>".
  std::map<int16_t, std::string> emc_texts;
  int16_t camera_count = 1;
  std::string camera_name = "Dasku 1";
  int16_t camera_handle = 0x100;
  int32_t date = 12262026;
  int16_t setpoint = -7000;
  int16_t setpoint_min = -8000;
  int16_t setpoint_max = -5000;
  int16_t locked = 1;
  int16_t temperature = -6512;
  // The calibration: the percentages it reports, whether it then waits for
  // the gate (and asks the callback once more), and how it ends: error 0
  // stores new_date, another code fails with it.
  std::vector<int16_t> percents;
  bool hold = false;
  int16_t calibrate_error = 0;
  Failure calibrate_failure{};
  int32_t new_date = 1022027;
};

// The script and what the calls saw, under one lock.
struct State {
  std::mutex lock;
  Script script;
  std::vector<std::string> calls;       // every call but the error queries
  std::vector<int16_t> setpoints;       // values written to 0x015A0003
  int16_t emc_error = 0;
  int16_t lorq_error = 0;
  int calibrations_ended = 0;
  bool last_callback_answer = true;
  bool gate_open = false;  // a held calibration goes on
};

State& state();
// A new script: everything as above, the logs empty, the gate shut.
void reset(const Script& script = Script());
// Lets a held calibration go on.
void release();
std::vector<std::string> calls();
std::vector<int16_t> setpoints();
int calibrations_ended();
// Changes part of the script under the lock.
template <class F>
void change(F f) {
  std::lock_guard<std::mutex> g(state().lock);
  f(state().script);
}

}  // namespace scripted

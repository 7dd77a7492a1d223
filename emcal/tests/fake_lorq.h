#pragma once
// A small in-process stand-in of the camera access library's calls for the
// plug-in's unit tests: named cameras with a controller object each (slots
// 21, 132, 139, 316 and 317 over a register file with a write log), a
// parameter store, a call log, an error cell and one-shot failures per call.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/controller_object.h"

namespace fake_lorq {

struct Controller_param {
  bool offered = true;
  double current = 0.0;
};

struct Camera {
  std::string name;
  int16_t handle = 0;
  int32_t controller_type = 28;
  int32_t sensor = 136;
  bool em_gain_available = true;
  int16_t capability = 1;
  bool has_object = true;
  std::map<int32_t, Controller_param> controller_params;  // slot 21
  std::map<int32_t, int32_t> registers;                   // slots 316/317
  std::vector<std::pair<int32_t, int32_t>> register_writes;
  // Library parameters: value per (id, attribute), all written 16-bit.
  std::map<std::pair<uint32_t, int16_t>, int32_t> params;
  std::unique_ptr<Controller_object> object;
  bool open = false;
};

struct Library {
  std::vector<std::unique_ptr<Camera>> cameras;
  std::vector<std::string> calls;  // "OpenCamera", "GetParam 0x06020219/8", ...
  int16_t error = 0;
  int16_t next_error = 500;        // code a failure leaves, counted up
  bool close_touches_error = true; // a close writes its own code into the cell
  std::map<std::string, int> fail; // call name -> failures left (one per call)
};
Library& library();
// Empties the library.
void reset();
// Adds camera `name` with the next handle and the parameters a Dasku offers.
Camera& add_camera(const std::string& name, int32_t type = 28, int32_t sensor = 136);
Camera* camera(int16_t handle);
// Makes the next `times` calls of that name fail.
void fail_next(const std::string& call, int times = 1);
// Number of calls whose text starts with `prefix`.
int count_calls(const std::string& prefix);

}  // namespace fake_lorq

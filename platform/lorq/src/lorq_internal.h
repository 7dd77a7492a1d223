#pragma once
// What the parts of libLorq32 share: the library state, the open cameras and
// their sequences, the error cell and the test control's hooks.
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "core/controller_object.h"
#include "lorq/lorq.h"
#include "lorq/lorq_control.h"

namespace lorq {

// One set-up sequence of an open camera.
struct Sequence {
  bool set_up = false;
  int16_t status = kLorqStatusIdle;
  int32_t frames = 0;
  uint32_t frame_bytes = 0;  // one binned frame, 2 bytes a pixel
  uint32_t taken = 0;        // bytes in the caller's buffer
  uint8_t* buffer = nullptr;
  uint32_t started_at = 0;   // tick count of the start
  uint32_t deadline_ms = 0;  // from the start
};

struct Camera {
  std::string name;
  Controller_object* object = nullptr;  // null while closed
  int16_t shutter_mode = kLorqShutterNormal;
  Sequence sequence;
};

// Every export runs under this lock: one caller at a time, whichever thread.
std::recursive_mutex& Lock();

struct State {
  bool open = false;
  bool sequencing = false;
  std::vector<Camera> cameras;  // by number, from "lorq.ini" at the library's open
};
State& Library();

// The error cell.
void Set_error(int16_t code);

// The open camera of a handle, or null with kLorqErrBadHandle in the cell.
Camera* Open_camera(int16_t handle);

// A call of op: counts it and, when a rule says so, fails it (true: the
// caller returns 0 at once).
bool Injected_failure(Lorq_op op);
// A chosen answer for op (true and *value when there is one).
bool Chosen_answer(Lorq_op op, int32_t* value);
bool Chosen_param_answer(uint32_t id, int16_t attribute, int32_t* value);

// Parameters (lorq_params.cpp).
int16_t Get_param(Camera& c, uint32_t id, int16_t attribute, void* value);
int16_t Set_param(Camera& c, uint32_t id, const void* value);
// Writes v with the parameter's width for that attribute; false when the
// id or attribute is unknown.
bool Write_chosen(uint32_t id, int16_t attribute, int32_t v, void* value);

// Sequences (lorq_sequence.cpp).
void End_sequence(Camera& c, int16_t status);

}  // namespace lorq

// The opening of every export with a flag answer: the lock, the call count
// and an injected failure.
#define LORQ_CALL(op)                                                \
  std::lock_guard<std::recursive_mutex> lorq_guard(::lorq::Lock()); \
  if (::lorq::Injected_failure(Lorq_op::op)) return 0

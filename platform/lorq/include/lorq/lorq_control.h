#pragma once
// Test control of libLorq32: make one operation fail with a chosen code,
// make an operation answer a chosen value, count the calls and the open
// memory blocks, and make allocations fail. Everything here is process-wide
// and cleared by Lorq_reset_control (and by nothing else).
#include <cstdint>

#include "platform/export.h"

// The library's operations, one per export.
enum class Lorq_op : int32_t {
  OpenLibrary,
  CloseLibrary,
  StartSequencing,
  EndSequencing,
  CameraCount,
  CameraName,
  OpenCamera,
  CloseCamera,
  ErrorText,
  SetErrorCode,
  Allocate,
  Free,
  GetParam,
  SetParam,
  SetupSequence,
  StartSequence,
  SequenceStatus,
  AbortSequence,
  Capability,
  CameraObject,
  Count,
};

// The call of `op` after `skip` further calls fails with `code` in the error
// cell, and so do the `times - 1` calls after it (times < 0: every call from
// there on). A failing call changes nothing else. A new rule for the same
// operation replaces the old one.
VX_API void Lorq_fail(Lorq_op op, int16_t code, int32_t skip = 0, int32_t times = 1);
// GetParam of (id, attribute) succeeds with this value (written with the
// attribute's width) until the control is reset, camera or no camera.
VX_API void Lorq_answer_param(uint32_t id, int16_t attribute, int32_t value);
// The camera count, capability, sequence status or set-up byte size these
// operations answer (after their checks) until the control is reset.
VX_API void Lorq_answer(Lorq_op op, int32_t value);
// Calls of an operation since the last reset (failed ones included).
VX_API int32_t Lorq_calls(Lorq_op op);
// Blocks of Lorq_Allocate not yet freed.
VX_API int32_t Lorq_open_blocks();
// The nth Lorq_Allocate from now (1 = the next) answers null with
// kLorqErrNoMemory.
VX_API void Lorq_fail_allocation(int32_t nth = 1);
// Clears every rule, answer and call count (the open blocks stay counted).
VX_API void Lorq_reset_control();
// Cameras open now.
VX_API int32_t Lorq_open_cameras();

// Sequences of libLorq32: the set-up puts the region, binning and frame
// count into the controller and programs what is pending; the start hands
// the caller's buffer to the controller's data collection as its frame
// buffer, programs what is still pending and starts the acquisition; each
// status call takes what the controller has received, and the sequence is
// done when every frame is in the buffer.
#include <cstring>

#include "datacollect/kelda.h"
#include "lorq_internal.h"
#include "platform/os.h"

namespace lorq {

namespace {

// A sequence that has not taken all its frames this long after they were
// due (frames x exposure) has failed.
constexpr uint32_t kLateMs = 60000;

Datacollect_object* Data_of(Controller_object* o) { return static_cast<Datacollect_object*>(o->datacollect); }

int16_t Fail(int16_t code) {
  Set_error(code);
  return 0;
}

bool Region_fits(const Lorq_region& r, int32_t columns, int32_t rows) {
  return r.sbin >= 1 && r.pbin >= 1 && r.s1 <= r.s2 && r.p1 <= r.p2 && r.s2 < columns && r.p2 < rows &&
         (r.s2 - r.s1 + 1) / r.sbin >= 1 && (r.p2 - r.p1 + 1) / r.pbin >= 1;
}

// The region becomes the controller's one access region, as a host sets it:
// serial pixels are the columns (x), parallel pixels the rows (y).
bool Place_region(Controller_object* o, const Lorq_region& r) {
  call_slot<int32_t>(o, kClear_access_pattern);
  const int32_t rect[4] = {r.s1 + 1, r.p1 + 1, r.s2 + 1, r.p2 + 1};
  return call_slot<int32_t>(o, kSet_groupsize_x, static_cast<int32_t>(r.sbin)) == 1 &&
         call_slot<int32_t>(o, kSet_groupsize_y, static_cast<int32_t>(r.pbin)) == 1 &&
         call_slot<int32_t>(o, kSet_image_access_rect, rect, int32_t{-1}) == 1 &&
         call_slot<int32_t>(o, kSet_use_accesspattern_x, int32_t{1}) == 1 &&
         call_slot<int32_t>(o, kSet_use_accesspattern_y, int32_t{1}) == 1;
}

// Takes every frame the controller has received; the sequence is done
// with the last one.
void Take_frames(Camera& c) {
  Sequence& s = c.sequence;
  Controller_object* o = c.object;
  while (s.status == kLorqStatusRunning) {
    const auto bits = static_cast<uint32_t>(call_slot<int32_t>(o, kCheck_data));
    if ((bits & kStatusNewFrame) == 0) return;
    void* frame = nullptr;
    int32_t count = 0;
    if (call_slot<int32_t>(o, kLock_frame_data, &frame, &count) == 0) {
      End_sequence(c, kLorqStatusFailed);
      return;
    }
    // The frame lies in the caller's buffer already (the data collection
    // writes there); a frame elsewhere is copied to its place.
    uint8_t* at = s.buffer + s.taken;
    if (frame != nullptr && frame != at) std::memmove(at, frame, s.frame_bytes);
    call_slot<int32_t>(o, kUnlock_frame_data);
    s.taken += s.frame_bytes;
    if (s.taken >= s.frame_bytes * static_cast<uint32_t>(s.frames)) End_sequence(c, kLorqStatusDone);
  }
}

}  // namespace

void End_sequence(Camera& c, int16_t status) {
  Sequence& s = c.sequence;
  if (s.status == kLorqStatusRunning && c.object != nullptr) {
    call_slot<int32_t>(c.object, kStop_acquisition);
    // The caller may free its buffer now: the data collection lets go of it.
    if (Datacollect_object* d = Data_of(c.object)) {
      Kelda_SetLongParam(d, kDcUserBufferOn, 0);
      Kelda_SetLongParam(d, kDcUserBuffer, 0);
      Kelda_SetLongParam(d, kDcUserBufferBytes, 0);
    }
  }
  s.status = status;
  s.buffer = nullptr;
}

}  // namespace lorq

using namespace lorq;

VX_EXPORT int16_t Lorq_SetupSequence(int16_t handle, int16_t frames, int16_t region_count,
                                     const Lorq_region* regions, int16_t mode, uint32_t exposure,
                                     uint32_t* byte_size) {
  LORQ_CALL(SetupSequence);
  Camera* c = Open_camera(handle);
  if (c == nullptr) return 0;
  if (regions == nullptr || byte_size == nullptr) return Fail(kLorqErrNullPointer);
  (void)mode;  // every mode takes timed frames
  Controller_object* o = c->object;
  if (c->sequence.status == kLorqStatusRunning) End_sequence(*c, kLorqStatusFailed);
  c->sequence = Sequence{};
  const Lorq_region& r = regions[0];
  if (frames < 1 || region_count != 1 || !Region_fits(r, o->sensor_columns, o->sensor_rows))
    return Fail(kLorqErrBadRegion);
  if (exposure != 0 && Set_param(*c, kLorqParamExposure, &exposure) == 0) return 0;
  if (!Place_region(o, r)) return Fail(kLorqErrBadRegion);
  if (call_slot<int32_t>(o, kSet_frame_count, static_cast<int32_t>(frames)) != 1) return Fail(kLorqErrRefused);
  call_slot<int32_t>(o, 217, int32_t{2});  // two bytes a pixel
  if (call_slot<int32_t>(o, kProgram_controller) != 1) return Fail(kLorqErrCamera);
  const uint32_t columns = static_cast<uint32_t>((r.s2 - r.s1 + 1) / r.sbin);
  const uint32_t rows = static_cast<uint32_t>((r.p2 - r.p1 + 1) / r.pbin);
  // The controller's image must be the binned region, or the frames would
  // not be what the caller sized its buffer for.
  if (static_cast<uint32_t>(o->image_width) != columns || static_cast<uint32_t>(o->image_height) != rows)
    return Fail(kLorqErrBadRegion);
  Sequence& s = c->sequence;
  s.set_up = true;
  s.frames = frames;
  s.frame_bytes = columns * rows * 2;
  *byte_size = s.frame_bytes * static_cast<uint32_t>(frames);
  int32_t chosen = 0;
  if (Chosen_answer(Lorq_op::SetupSequence, &chosen)) *byte_size = static_cast<uint32_t>(chosen);
  return 1;
}

VX_EXPORT int16_t Lorq_StartSequence(int16_t handle, void* buffer) {
  LORQ_CALL(StartSequence);
  Camera* c = Open_camera(handle);
  if (c == nullptr) return 0;
  if (buffer == nullptr) return Fail(kLorqErrNullPointer);
  Sequence& s = c->sequence;
  if (!s.set_up) return Fail(kLorqErrNoSetup);
  if (s.status == kLorqStatusRunning) End_sequence(*c, kLorqStatusFailed);
  Controller_object* o = c->object;
  const uint32_t total = s.frame_bytes * static_cast<uint32_t>(s.frames);
  // The caller's buffer is the data collection's frame buffer: one slot a frame.
  Datacollect_object* d = Data_of(o);
  if (d == nullptr) return Fail(kLorqErrCamera);
  Kelda_SetLongParam(d, kDcUserBufferOn, 1);
  Kelda_SetLongParam(d, kDcUserBuffer, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(buffer)));
  Kelda_SetLongParam(d, kDcUserBufferBytes, total);
  // Initialize programs only what is pending and gives the data collection
  // the frame geometry; a register written straight to the head stays.
  if (call_slot<int32_t>(o, kInitialize) != 1) return Fail(kLorqErrCamera);
  call_slot<int32_t>(o, kClear_frame_status);
  s.buffer = static_cast<uint8_t*>(buffer);
  s.taken = 0;
  s.started_at = os::tick_count();
  const uint32_t exposure_ms = o->exposure_ms > 0 ? static_cast<uint32_t>(o->exposure_ms) : 0;
  s.deadline_ms = exposure_ms * static_cast<uint32_t>(s.frames) + kLateMs;
  if (call_slot<int32_t>(o, kStart_acquisition) != 1) {
    s.status = kLorqStatusFailed;
    s.buffer = nullptr;
    return Fail(kLorqErrAcquisition);
  }
  s.status = kLorqStatusRunning;
  return 1;
}

VX_EXPORT int16_t Lorq_GetSequenceStatus(int16_t handle, int16_t* status, uint32_t* bytes) {
  LORQ_CALL(SequenceStatus);
  Camera* c = Open_camera(handle);
  if (c == nullptr) return 0;
  if (status == nullptr || bytes == nullptr) return Fail(kLorqErrNullPointer);
  Sequence& s = c->sequence;
  if (s.status == kLorqStatusRunning) {
    Take_frames(*c);
    if (s.status == kLorqStatusRunning) {
      if (os::tick_count() - s.started_at > s.deadline_ms) {
        End_sequence(*c, kLorqStatusFailed);
      } else {
        os::sleep_ms(1);  // the camera's time to send the next frame
      }
    }
  }
  *status = s.status;
  *bytes = s.taken;
  int32_t chosen = 0;
  if (Chosen_answer(Lorq_op::SequenceStatus, &chosen)) *status = static_cast<int16_t>(chosen);
  return 1;
}

VX_EXPORT int16_t Lorq_AbortSequence(int16_t handle, int16_t mode) {
  LORQ_CALL(AbortSequence);
  (void)mode;
  Camera* c = Open_camera(handle);
  if (c == nullptr) return 0;
  Sequence& s = c->sequence;
  if (s.status == kLorqStatusRunning) {
    Take_frames(*c);
    if (s.status == kLorqStatusRunning) End_sequence(*c, kLorqStatusFailed);
  }
  return 1;
}

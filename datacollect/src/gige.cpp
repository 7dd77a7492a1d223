// The GigE data path (interface kind 24): the GigE port's grab thread copies
// each frame into the next slot of the host's frame buffer; this kind gives
// the port the frame geometry, counts the bytes the port reports as frames,
// hands out slot addresses, releases slots again and reports the overruns
// the port signals through its named overrun event.
//
// Image size: the port's width (106) is the image's columns (long parameter
// 20), its height (107) the image's rows (19).
#include <cstdio>
#include <cstring>

#include "object.h"
#include "platform/sync.h"

namespace kelda {
namespace {

// Port long parameters of the GigE link.
constexpr uint32_t kPortRecord = 8;
constexpr uint32_t kPortNotifyMode = 109;
constexpr uint32_t kPortOverflowEvent = 110;
constexpr uint32_t kPortFrameEvent = 111;
// Byte offset of the 1-based camera index in the port's device record.
constexpr uint32_t kRecordCameraIndex = 80;

uint32_t frame_bytes(const DC* dc) { return stream_frame_bytes(dc); }

uint32_t initialize(DC* dc) {
  return initialize_sized_stream(dc, dc->pixels_per_frame != 0 && dc->user_buffer_bytes != 0);
}

uint32_t lock(DC* dc, void** address) {
  const uint32_t f = frame_bytes(dc);
  void* out = nullptr;
  if (dc->current_frame < dc->ring_frames && dc->user_buffer != 0)
    out = pointer_to(dc->user_buffer + dc->current_frame * f);
  if (address) *address = out;
  if (dc->mode == kModeNewest)
    dc->frames_ready = 0;
  else if (dc->frames_ready > 0)
    --dc->frames_ready;
  dc->locked_group = dc->current_frame;
  // A lock before the first check knows no ring yet: it counts as one slot.
  const uint32_t ring = dc->ring_frames != 0 ? dc->ring_frames : 1;
  dc->current_frame = (dc->current_frame + 1) % ring;
  return 1;
}

// The port's overrun event, opened (or made) under the name the port gives it.
os::EventHandle open_overrun_event(const DC* dc) {
  uint32_t record = 0;
  if (dc->port == nullptr || !Dorvik_GetLongParam(dc->port, kPortRecord, &record) || record == 0) return 0;
  int32_t index;
  std::memcpy(&index, pointer_to(record + kRecordCameraIndex), sizeof index);
  char name[40];
  std::snprintf(name, sizeof name, "Check GigE Overrun%d", index - 1);
  return os::create_event(true, false, name);
}

uint32_t check(DC* dc) {
  const os::EventHandle overrun = open_overrun_event(dc);
  const uint32_t f = frame_bytes(dc);
  if (f != 0) {
    dc->ring_frames = dc->user_buffer_bytes / f;
    if (dc->ring_frames == 0) dc->ring_frames = 1;
  }
  uint32_t result = 0;
  if (dc->user_buffer_on && dc->user_buffer != 0 && dc->port != nullptr) {
    const int64_t left = static_cast<int64_t>(f) - dc->partial_bytes;
    const uint32_t count = left < 0 ? f : static_cast<uint32_t>(left);
    const uint32_t at = dc->user_buffer + dc->current_frame * f + dc->partial_bytes;
    dc->partial_bytes += Dorvik_Input_Multiple(dc->port, 0, pointer_to(at), count);
  }
  if (f != 0 && dc->partial_bytes >= f) {
    result = kStatusNewFrame;
    dc->frames_ready = dc->partial_bytes / f;
    dc->partial_bytes -= f;  // one frame per check: a backlog is reported by as many checks
    if (dc->frames_ready > dc->ring_frames) dc->overrun_seen = 1;
  } else if (overrun != 0 && os::wait_for_event(overrun, 0) == os::kWaitObject0) {
    result = kStatusOverrun;
    os::reset_event(overrun);  // reported once; the port signals the next overrun anew
  }
  if (overrun != 0) os::close_event(overrun);
  return result;
}

uint32_t forward_notify_mode(DC* dc, uint32_t value) {
  if (dc->port != nullptr) Dorvik_SetLongParam(dc->port, kPortNotifyMode, value);
  return 1;
}
uint32_t forward_frame_event(DC* dc, uint32_t value) {
  if (dc->port != nullptr) Dorvik_SetLongParam(dc->port, kPortFrameEvent, value);
  return 1;
}
uint32_t forward_overflow_event(DC* dc, uint32_t value) {
  if (dc->port != nullptr) Dorvik_SetLongParam(dc->port, kPortOverflowEvent, value);
  return 1;
}

}  // namespace

void construct_gige(DC* dc) {
  std::memset(dc->ring_info, 0, sizeof dc->ring_info);
  install_ring_kind(dc, {stream_enable, stream_disable, initialize, lock, stream_release_slot, check});
  dc->slot.forward_param_34 = forward_notify_mode;
  dc->slot.forward_param_33 = forward_frame_event;
  dc->slot.forward_param_32 = forward_overflow_event;
}

}  // namespace kelda

// The IEEE 1394 data path (interface kind 23): the 1394 port places whole
// frames into the host's frame buffer and swaps their pixels; this kind
// gives the port the frame geometry, counts the bytes the port reports as
// frames, and hands out slot addresses. A frame begun with no data for more
// than 20 s counts as a stalled stream.
//
// Image size: the port's width (106) is the image's columns (long parameter
// 20), its height (107) the image's rows (19).
//
// Newest-frame mode: a lock hands out the newest of the frames that became
// ready and moves the ring position past all of them, so that the position
// stays in step with the port, which has filled that many slots.
#include "object.h"
#include "platform/os.h"

namespace kelda {
namespace {

constexpr uint32_t kStallMs = 20000;

// The tick count of the last check that received data, for the whole library.
uint32_t g_last_data_tick = 0;

uint32_t frame_bytes(const DC* dc) { return stream_frame_bytes(dc); }

uint32_t initialize(DC* dc) { return initialize_sized_stream(dc, dc->user_buffer_on != 0 && dc->pixels_per_frame != 0); }

uint32_t unlock(DC*, uint32_t) { return 1; }

uint32_t check(DC* dc) {
  const uint32_t f = frame_bytes(dc);
  if (f != 0) {
    dc->ring_frames = dc->user_buffer_bytes / f;
    if (dc->ring_frames == 0) dc->ring_frames = 1;
  }
  uint32_t bytes = 0;
  if (dc->user_buffer_on != 0 && dc->user_buffer != 0 && dc->port != nullptr) {
    const uint32_t at = dc->user_buffer + dc->current_frame * f + dc->partial_bytes;
    bytes = Dorvik_Input_Multiple(dc->port, 0, pointer_to(at), f - dc->partial_bytes);
  }
  bool stalled = false;
  if (bytes != 0) {
    g_last_data_tick = os::tick_count();
  } else if (dc->partial_bytes != 0) {
    stalled = os::tick_count() - g_last_data_tick > kStallMs;
  }
  dc->partial_bytes += bytes;
  if (f != 0 && dc->partial_bytes >= f) {
    dc->frames_ready += dc->partial_bytes / f;
    dc->partial_bytes %= f;
    if (dc->frames_ready > dc->ring_frames) dc->overrun_seen = 1;
    return kStatusNewFrame;
  }
  return stalled ? uint32_t{kStatusOverrun} : 0u;
}

uint32_t lock(DC* dc, void** address) {
  const uint32_t f = frame_bytes(dc);
  const uint32_t ring = dc->ring_frames != 0 ? dc->ring_frames : 1;
  uint32_t slot = dc->current_frame;
  uint32_t advance = 1;
  if (dc->mode == kModeNewest) {
    if (dc->current_frame < ring) {
      // The newest ready frame; with none ready, the one handed out last.
      const uint32_t ready = dc->frames_ready;
      slot = (dc->current_frame + (ready == 0 ? ring - 1 : (ready - 1) % ring)) % ring;
      advance = ready % ring;
    }
    dc->frames_ready = 0;
  } else if (dc->frames_ready > 0) {
    --dc->frames_ready;
  }
  void* out = nullptr;
  if (slot < dc->ring_frames && dc->user_buffer != 0) out = pointer_to(dc->user_buffer + slot * f);
  if (address) *address = out;
  dc->locked_group = slot;
  dc->current_frame = (dc->current_frame + advance) % ring;
  return 1;
}

}  // namespace

void construct_ieee1394(DC* dc) {
  install_ring_kind(dc, {stream_enable, stream_disable, initialize, lock, unlock, check});
  for (uint32_t& w : dc->ring_info) w = 0;
}

}  // namespace kelda

// The streaming kinds (USB 2, IEEE 1394, GigE): the port's own thread fills
// the host's buffers. What these kinds do alike stands here once; each kind
// installs its own enable, disable, initialize, lock, unlock and check with
// install_ring_kind.
#include "object.h"

namespace kelda {
namespace {

// Port long parameters of the frame layout.
constexpr uint32_t kPortFrameBytes = 12;
constexpr uint32_t kPortHostBuffer = 32;
constexpr uint32_t kPortOverwriteMode = 48;
constexpr uint32_t kPortReleaseSlot = 51;
constexpr uint32_t kPortBufferBytes = 104;
constexpr uint32_t kPortWidth = 106;
constexpr uint32_t kPortHeight = 107;

}  // namespace

uint32_t stream_frame_bytes(const DC* dc) { return dc->pixels_per_frame * dc->bytes_per_pixel; }

uint32_t stream_enable(DC* dc) {
  dc->partial_bytes = 0;
  dc->enabled = 1;
  dc->current_frame = 0;
  return 0;
}

uint32_t stream_disable(DC* dc) {
  dc->enabled = 0;
  return 0;
}

uint32_t stream_release_slot(DC* dc, uint32_t) {
  if (dc->port != nullptr) Dorvik_SetLongParam(dc->port, kPortReleaseSlot, dc->locked_group);
  return 1;
}

void send_frame_layout(DC* dc) {
  Dorvik_SetLongParam(dc->port, kPortOverwriteMode, dc->mode);
  Dorvik_SetLongParam(dc->port, kPortBufferBytes, dc->user_buffer_bytes);
  Dorvik_SetLongParam(dc->port, kPortFrameBytes, stream_frame_bytes(dc));
  Dorvik_SetLongParam(dc->port, kPortHostBuffer, dc->user_buffer);
}

uint32_t initialize_sized_stream(DC* dc, bool layout_known) {
  dc->overrun_seen = 0;
  dc->partial_bytes = 0;
  dc->frames_ready = 0;
  dc->current_frame = 0;
  if (dc->port == nullptr) return 0;
  if (!layout_known) return 1;
  send_frame_layout(dc);
  Dorvik_SetLongParam(dc->port, kPortWidth, dc->image_columns);
  Dorvik_SetLongParam(dc->port, kPortHeight, dc->image_rows);
  Dorvik_Initialize(dc->port);
  return 1;
}

}  // namespace kelda

// The TAXI ISA (interface kinds 2, 4, 8) and ECP (17) data paths.
//
// The card's driver writes frames by DMA into its frame buffer, one after the
// other round a ring of frame slots laid out by the ring information the
// driver reports at initialisation (ring_info): frames_per_block frames make
// a block, block k starts at k x block_stride, and inside a block frame j
// starts at j x packed_stride when packed, else at j x (frame bytes + gap). A
// driver that reports no layout gets the plain one: one frame per block, the
// frames back to back.
//
// The driver counts the frames it has written since the transfer was
// enabled; a check reads that count. Frames written and not yet locked are
// ready; when more are ready than the slots that are not locked, the oldest
// were overwritten: they are skipped and the overrun bit is set. A lock hands
// out the oldest ready frame (sequential mode) or the newest (newest-frame
// mode, which drops the older ones); an unlock hands the oldest locked slot
// back to the driver. The ECP driver counts its buffer in pages of 2048 bytes.
#include "driver_codes.h"
#include "object.h"

namespace kelda {
namespace {

uint32_t frame_bytes(const DC* dc) {
  uint64_t n = dc->frame_info_bytes + static_cast<uint64_t>(dc->pixels_per_frame) * dc->bytes_per_pixel;
  return n > 0xFFFFFFFFu ? 0 : static_cast<uint32_t>(n);
}

bool request(DC* dc, uint32_t vxd_code, uint32_t kd_code, void* out, uint32_t out_size) {
  uint32_t board = dc->board;
  return driver_request(dc, dc->os_kind == 1 ? vxd_code : kd_code, &board, sizeof board, out, out_size);
}

enum RingInfo { kPacked, kFramesPerBlock, kBlockStride, kGap, kPackedStride };

uint64_t slot_offset(const DC* dc, uint32_t slot) {
  const uint32_t* r = dc->ring_info;
  uint32_t block = slot / r[kFramesPerBlock], j = slot % r[kFramesPerBlock];
  uint64_t step = r[kPacked] ? r[kPackedStride] : static_cast<uint64_t>(frame_bytes(dc)) + r[kGap];
  return static_cast<uint64_t>(block) * r[kBlockStride] + j * step;
}

// The layout is usable when a block's frames fit in its stride.
bool layout_fits(const DC* dc) {
  const uint32_t* r = dc->ring_info;
  if (r[kFramesPerBlock] == 0 || r[kBlockStride] == 0) return false;
  if (r[kPacked] && r[kPackedStride] < frame_bytes(dc)) return false;
  return slot_offset(dc, r[kFramesPerBlock] - 1) + frame_bytes(dc) <= r[kBlockStride];
}

bool query_buffer(DC* dc, uint32_t page_bytes) {
  uint32_t in[kBufferQueryWords] = {};
  uint32_t answer[kBufferQueryWords] = {};
  uint32_t process, physical, pages;
  if (dc->os_kind == 1) {
    in[kBufferQueryWords - 1] = dc->board;
    if (!driver_request(dc, kVxdBufferQuery, in, sizeof in, answer, sizeof answer)) return false;
    process = answer[4], physical = answer[5], pages = answer[1];
  } else {
    if (!driver_request(dc, kKdBufferQuery, in, sizeof in, answer, sizeof answer)) return false;
    physical = answer[0], process = answer[1], pages = answer[3];
  }
  if (process == 0 || physical == 0 || physical == 0xFFFFFFFFu || pages == 0) return false;
  if (pages > 0xFFFFFFFFu / page_bytes) return false;
  dc->buffer_address = process;
  dc->buffer_physical = physical;
  dc->buffer_bytes = pages * page_bytes;
  return true;
}

uint32_t initialize(DC* dc, uint32_t page_bytes) {
  if (dc->port != nullptr) {
    uint32_t handle;
    if (Dorvik_GetLongParam(dc->port, kLpDeviceHandle, &handle)) dc->device = handle;
  }
  dc->enabled = 0;
  dc->current_frame = dc->frames_ready = dc->locked_frames = dc->group_counter = dc->ring_frames = 0;
  const uint32_t bytes = frame_bytes(dc);
  if (bytes == 0 || !query_buffer(dc, page_bytes)) return 0;
  uint32_t info[5] = {};
  bool reported = request(dc, kVxdRingInfo, kKdRingInfo, info, sizeof info);
  for (int i = 0; i < 5; ++i) dc->ring_info[i] = info[i];
  if (!reported || !layout_fits(dc)) {
    dc->ring_info[kPacked] = 0;
    dc->ring_info[kFramesPerBlock] = 1;
    dc->ring_info[kBlockStride] = bytes;
    dc->ring_info[kGap] = 0;
    dc->ring_info[kPackedStride] = bytes;
  }
  uint64_t frames = static_cast<uint64_t>(dc->buffer_bytes / dc->ring_info[kBlockStride]) * dc->ring_info[kFramesPerBlock];
  dc->ring_frames = frames > 0xFFFFu ? 0xFFFFu : static_cast<uint32_t>(frames);
  return dc->ring_frames != 0 ? 1 : 0;
}

uint32_t initialize_taxi(DC* dc) { return initialize(dc, 4096); }
uint32_t initialize_ecp(DC* dc) { return initialize(dc, 2048); }

uint32_t enable(DC* dc) {
  if (dc->ring_frames == 0) return 0;
  dc->current_frame = dc->frames_ready = dc->locked_frames = dc->group_counter = 0;
  if (!request(dc, kVxdRingEnable, kKdRingEnable, nullptr, 0)) return 0;
  dc->enabled = 1;
  return 1;
}

uint32_t disable(DC* dc) {
  bool ok = request(dc, kVxdRingDisable, kKdRingDisable, nullptr, 0);
  dc->enabled = 0;
  dc->frames_ready = 0;
  return ok ? 1 : 0;
}

uint32_t check(DC* dc) {
  if (!dc->enabled) return dc->status;
  uint32_t written = 0;
  if (!request(dc, kVxdFramesWritten, kKdFramesWritten, &written, sizeof written)) return kStatusError;
  uint32_t status = 0;
  dc->frames_ready += written - dc->group_counter;  // the driver's count since the last check
  dc->group_counter = written;
  uint32_t free_slots = dc->ring_frames - dc->locked_frames;
  if (dc->frames_ready > free_slots) {
    // The oldest frames were written over: hand out from the oldest left.
    uint32_t lost = dc->frames_ready - free_slots;
    dc->current_frame = (dc->current_frame + lost) % dc->ring_frames;
    dc->frames_ready = free_slots;
    status |= kStatusOverrun;
  }
  if (dc->frames_ready != 0) status |= kStatusNewFrame;
  return status;
}

uint32_t lock(DC* dc, void** address) {
  *address = nullptr;
  if (!dc->enabled || dc->frames_ready == 0 || dc->buffer_address == 0) return 1;
  if (dc->mode != kModeSequential) {
    dc->current_frame = (dc->current_frame + dc->frames_ready - 1) % dc->ring_frames;
    dc->frames_ready = 1;
  }
  uint64_t offset = slot_offset(dc, dc->current_frame);
  if (offset + frame_bytes(dc) > dc->buffer_bytes) return 1;
  if (!dc->info_included) offset += dc->frame_info_bytes;
  *address = pointer_to(dc->buffer_address + static_cast<uint32_t>(offset));
  --dc->frames_ready;
  ++dc->locked_frames;
  dc->current_frame = (dc->current_frame + 1) % dc->ring_frames;
  return 1;
}

uint32_t unlock(DC* dc, uint32_t) {
  if (dc->locked_frames == 0) return 1;
  --dc->locked_frames;
  return request(dc, kVxdFrameBack, kKdFrameBack, nullptr, 0) ? 1 : 0;
}

}  // namespace

void construct_taxi(DC* dc) { install_ring_kind(dc, {enable, disable, initialize_taxi, lock, unlock, check}); }
void construct_ecp(DC* dc) { install_ring_kind(dc, {enable, disable, initialize_ecp, lock, unlock, check}); }

}  // namespace kelda

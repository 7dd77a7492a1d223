// The PCI data paths: the initiator kind (interface kind 11), told of
// finished frames by the card's driver, and the timer kind (interface kind
// 20), which polls the card's interface status through the port. Both
// describe the frame buffer to the card as a ring of frame groups made of
// scatter-gather pieces and hand frames out by their place in that ring.
#include <cstring>
#include <new>

#include "driver_codes.h"
#include "object.h"
#include "platform/os.h"
#include "platform/sync.h"

namespace kelda {
namespace {

constexpr uint32_t kFlagsInGroup = 0, kFlagsGroupEnd = 6, kFlagsRingEnd = 134;
constexpr uint32_t kLargeGroup = 0x1000000;  // 16 MB
constexpr uint32_t kDiagnosePattern = 0xFFFF0000u;

uint64_t stride64(const DC* dc) {
  return dc->frame_info_bytes + static_cast<uint64_t>(dc->pixels_per_frame) * dc->bytes_per_pixel;
}
uint64_t group_size(const DC* dc) { return stride64(dc) * dc->frames_per_group; }
bool sequential(const DC* dc) { return dc->mode == kModeSequential; }

void refresh_device(DC* dc) {
  if (dc->port == nullptr) return;
  uint32_t handle;
  if (Dorvik_GetLongParam(dc->port, kLpDeviceHandle, &handle)) dc->device = handle;
}

// ---- The driver buffer ---------------------------------------------------------

// Maps the driver's buffer into the process (kernel driver).
bool map_buffer(DC* dc) {
  uint32_t in[6] = {0, 0, dc->buffer_physical, 0, 0, dc->buffer_bytes};
  uint32_t address = 0;
  if (!driver_request(dc, kKdMapBuffer, in, sizeof in, &address, sizeof address)) return false;
  dc->buffer_address = address;
  dc->buffer_mapped = 1;
  return true;
}

// The kernel driver's common buffer, taken and mapped once.
bool query_common_buffer(DC* dc, Buffer_piece* pieces, uint32_t* count) {
  uint32_t in[6] = {};
  uint32_t answer[6] = {};
  if (!driver_request(dc, kKdBufferQuery, in, sizeof in, answer, sizeof answer)) return false;
  if (answer[0] == 0xFFFFFFFFu) return false;
  if (dc->buffer_mapped == 0) {
    dc->buffer_physical = answer[0];
    dc->buffer_address = answer[1];
    dc->buffer_bytes = answer[3] * 4096;
    if (!map_buffer(dc)) return false;
  }
  if (dc->buffer_bytes == 0) return false;
  pieces[0] = {dc->buffer_physical, dc->buffer_bytes};
  *count = 1;
  return true;
}

// The host's own buffer, locked by the kernel driver and described piece by piece.
bool query_host_buffer(DC* dc, Buffer_piece* pieces, uint32_t* count) {
  uint32_t size = dc->user_buffer_bytes;
  if (dc->user_buffer == 0 || size == 0) return false;
  if (!driver_request(dc, kKdLockHostBuffer, &size, sizeof size, pointer_to(dc->user_buffer), size))
    return false;
  static_assert(sizeof(Buffer_piece) * kMaxPieces == 8192);
  auto* pairs = new (std::nothrow) Buffer_piece[kMaxPieces]();
  if (pairs == nullptr) return false;
  bool ok = driver_request(dc, kKdHostBufferPieces, pairs, 8192, pairs, 8192);
  if (ok) {
    uint32_t n = 0;
    while (n < kMaxPieces && pairs[n].length != 0) {
      pieces[n] = pairs[n];
      ++n;
    }
    *count = n;
    ok = n != 0;
  }
  delete[] pairs;
  return ok;
}

bool query_vxd(DC* dc, Buffer_piece* pieces, uint32_t* count) {
  if (dc->user_buffer_on) {
    uint32_t in[3] = {dc->board, dc->user_buffer, dc->user_buffer_bytes};
    constexpr uint32_t kAnswerWords = 8216 / 4;
    auto* answer = new (std::nothrow) uint32_t[kAnswerWords]();
    if (answer == nullptr) return false;
    bool ok = driver_request(dc, kVxdHostBufferQuery, in, sizeof in, answer, 8216);
    uint32_t n = 0;
    if (ok) {
      n = answer[0] < uint32_t{kMaxPieces} ? answer[0] : uint32_t{kMaxPieces};
      for (uint32_t i = 0; i < n; ++i) pieces[i] = {answer[1 + 2 * i], answer[2 + 2 * i]};
    }
    delete[] answer;
    *count = n;
    return ok && n != 0;
  }
  uint32_t in[kBufferQueryWords] = {};
  in[kBufferQueryWords - 1] = dc->board;
  uint32_t answer[kBufferQueryWords] = {};
  if (!driver_request(dc, kVxdBufferQuery, in, sizeof in, answer, sizeof answer)) return false;
  uint32_t process = answer[4], physical = answer[5], pages = answer[1];
  if (process == 0 || physical == 0 || physical == 0xFFFFFFFFu || pages == 0) return false;
  dc->buffer_address = process;
  dc->buffer_physical = physical;
  dc->buffer_bytes = pages * 4096;
  pieces[0] = {physical, dc->buffer_bytes};
  *count = 1;
  return true;
}

uint32_t driver_version(DC* dc) {
  uint32_t version = 0;
  if (!driver_request(dc, kKdDriverVersion, nullptr, 0, &version, sizeof version)) return 0;
  return version;
}

// ---- The ring -------------------------------------------------------------------

Frame_group* new_group(uint32_t first_entry, uint32_t offset, uint32_t capacity) {
  auto* g = new (std::nothrow) Frame_group{0, first_entry, offset, nullptr, nullptr};
  if (g == nullptr) return nullptr;
  g->entries = new (std::nothrow) Buffer_piece[capacity];
  if (g->entries == nullptr) {
    delete g;
    return nullptr;
  }
  return g;
}

Frame_group* group_at(const DC* dc, uint32_t index) {
  Frame_group* g = dc->frame_list;
  while (g != nullptr && index-- > 0) g = g->next;
  return g;
}

// Groups of more than 16 MB: four equal pieces each, over the driver buffer.
bool build_large_groups(DC* dc, uint32_t gsize) {
  free_frame_list(dc);
  dc->ring_frames = 0;
  uint32_t quarter = gsize / 4;
  uint32_t entries = 0, groups = 0, used = 0;
  Frame_group** tail = &dc->frame_list;
  while (entries + 4 < 256 && dc->buffer_bytes - used >= gsize && groups < kMaxGroups) {
    Frame_group* g = new_group(entries, 0, 4);
    if (g == nullptr) return false;
    for (uint32_t k = 0; k < 4; ++k) {
      uint32_t length = k < 3 ? quarter : gsize - 3 * quarter;
      uint32_t address = dc->buffer_physical + used + k * quarter;
      g->entries[k] = {address, length};
      dc->slot.describe_piece(dc, entries, address, length, k < 3 ? kFlagsInGroup : kFlagsGroupEnd);
      ++entries;
    }
    g->piece_count = 4;
    dc->group_table[groups++] = entries - 1;
    used += gsize;
    *tail = g;
    tail = &g->next;
  }
  if (groups == 0) return false;
  Frame_group* last = group_at(dc, groups - 1);
  const Buffer_piece& end = last->entries[3];
  dc->slot.describe_piece(dc, entries - 1, end.address, end.length, kFlagsRingEnd);
  dc->ring_frames = groups - 1;
  return true;
}

uint32_t build_frame_list(DC* dc) {
  dc->current_frame = dc->frames_ready = dc->ring_frames = 0;
  dc->overrun_latch = dc->last_group = dc->locked_group = dc->group_counter = 0;
  dc->path_status = 0;
  dc->enabled = 0;
  dc->slot.set_push_mode(dc);
  uint64_t gsize64 = group_size(dc);
  if (gsize64 == 0 || gsize64 > 0xFFFFFFFFu) return 0;
  const uint32_t gsize = static_cast<uint32_t>(gsize64);

  auto* pieces = new (std::nothrow) Buffer_piece[kMaxPieces];
  if (pieces == nullptr) return 0;
  uint32_t count = 0;
  if (!buffer_query(dc, pieces, &count)) count = 0;
  free_frame_list(dc);

  uint64_t total = 0;
  for (uint32_t i = 0; i < count; ++i) total += pieces[i].length;
  if (total / gsize > kMaxGroups) total = static_cast<uint64_t>(kMaxGroups) * gsize;

  uint32_t entry = 0, groups = 0, piece = 0, offset = 0;
  Frame_group** tail = &dc->frame_list;
  bool ok = true;
  while (total >= gsize && ok) {
    // A group takes at most every piece that is left.
    Frame_group* g = new_group(entry, offset, count - piece);
    if (g == nullptr) {
      ok = false;
      break;
    }
    uint32_t need = gsize;
    while (need > 0 && piece < count) {
      uint32_t left = pieces[piece].length - offset;
      uint32_t take = left < need ? left : need;
      if (take > 0) {
        uint32_t address = pieces[piece].address + offset;
        g->entries[g->piece_count++] = {address, take};
        dc->slot.describe_piece(dc, entry, address, take, kFlagsInGroup);
        ++entry;
        need -= take;
        offset += take;
      }
      if (offset >= pieces[piece].length) {
        ++piece;
        offset = 0;
      }
    }
    total -= gsize;
    const Buffer_piece& end = g->entries[g->piece_count - 1];
    dc->slot.describe_piece(dc, entry - 1, end.address, end.length, total < gsize ? kFlagsRingEnd : kFlagsGroupEnd);
    dc->group_table[groups++] = entry - 1;
    *tail = g;
    tail = &g->next;
  }
  delete[] pieces;
  dc->ring_frames = groups > 0 ? groups - 1 : 0;

  if (gsize > kLargeGroup && dc->buffer_bytes >= gsize) ok = build_large_groups(dc, gsize);
  return ok && dc->frame_list != nullptr ? 1 : 0;
}

// ---- Slots ----------------------------------------------------------------------

void release(DC* dc) {
  if ((dc->os_kind == 3 || dc->os_kind == 4) && dc->buffer_mapped == 1) {
    uint32_t address = dc->buffer_address;
    if (driver_request(dc, kKdUnmapBuffer, &address, sizeof address, nullptr, 0)) dc->buffer_mapped = 0;
  }
  free_frame_list(dc);
}

uint32_t initialize(DC* dc) {
  refresh_device(dc);
  return dc->slot.build_frame_list(dc);
}

uint32_t describe_piece(DC* dc, uint32_t entry, uint32_t address, uint32_t length, uint32_t flags) {
  Dorvik_DownLoad_PhyAdd(dc->port, entry, address, length, 0, static_cast<uint8_t>(flags));
  return 0;
}

uint32_t enable_initiator(DC* dc) {
  Dorvik_SetLongParam(dc->port, kLpPciInterruptEnable, 255);
  Dorvik_SetLongParam(dc->port, kLpPciRingIndex, 0);
  bool ok = false;
  if (dc->os_kind == 1) {
    uint32_t in[2] = {0, dc->board};
    uint32_t out[2] = {};
    ok = driver_request(dc, kVxdEnable, in, sizeof in, out, sizeof out);
  } else if (dc->os_kind >= 2 && dc->os_kind <= 4) {
    ok = driver_request(dc, kKdEnable, nullptr, 0, nullptr, 0);
  }
  if (!ok) {
    os::message_box("Irq Conflict, Try PCI(Timer) Interface", "Error", os::kMbOk);
    return 0;
  }
  Dorvik_SetLongParam(dc->port, kLpPciInterruptCount, 0);
  Dorvik_Enable_DMA_Communication(dc->port);
  dc->enabled = 1;
  return 1;
}

uint32_t enable_timer(DC* dc) {
  dc->path_status = 0;
  Dorvik_SetLongParam(dc->port, kLpPciInterruptEnable, 255);
  Dorvik_SetLongParam(dc->port, kLpPciRingIndex, 0);
  Dorvik_Enable_DMA_Communication(dc->port);
  dc->enabled = 1;
  return 1;
}

uint32_t disable(DC* dc) {
  bool ok = true;
  if (dc->os_kind == 1) {
    uint32_t in[2] = {0, dc->board};
    uint32_t out[2] = {};
    ok = driver_request(dc, kVxdDisable, in, sizeof in, out, sizeof out);
  }
  Dorvik_SetLongParam(dc->port, kLpPciDmaControl, 0);
  dc->enabled = 0;
  return ok ? 1 : 0;
}

uint32_t frame_base(const DC* dc) { return dc->user_buffer_on ? dc->user_buffer : dc->buffer_address; }

uint32_t lock(DC* dc, void** address) {
  *address = nullptr;
  uint32_t base = frame_base(dc);
  // Without a ring or a buffer there is no frame to hand out.
  if (dc->frame_list == nullptr || base == 0) return 1;
  if (!sequential(dc)) {
    if (dc->current_frame > dc->ring_frames) return 1;
    dc->frames_ready = 0;
  }
  // A frame that would not lie inside the buffer (the geometry changed since
  // the ring was built) is not handed out.
  uint64_t offset = static_cast<uint64_t>(dc->current_frame) * stride64(dc);
  uint64_t size = dc->user_buffer_on ? dc->user_buffer_bytes : dc->buffer_bytes;
  if (offset + stride64(dc) > size) return 1;
  uint32_t at = base + static_cast<uint32_t>(offset);
  if (!dc->info_included) at += dc->frame_info_bytes;
  *address = pointer_to(at);
  return 1;
}

uint32_t lock_timer(DC* dc, void** address) {
  uint32_t result = lock(dc, address);
  dc->path_status &= ~static_cast<uint32_t>(kStatusNewFrame);
  return result;
}

// Hands the current frame back: in sequential mode the driver takes it
// back, then the frame count goes down, the write protection of its group is
// cleared when it is the group's last frame, and the next frame becomes the
// current one. The initiator kind also signals the host's user event. Returns
// the driver request's success (true when none is sent).
bool hand_back(DC* dc, bool signal_user_event) {
  bool ok = true;
  if (sequential(dc)) {
    ok = dc->os_kind == 1 ? driver_request(dc, kVxdUnlockFrame, nullptr, 0, nullptr, 0)
                          : driver_request(dc, kKdUnlockFrame, nullptr, 0, nullptr, 0);
  }
  if (signal_user_event && dc->user_event != 0 && dc->frames_ready != 0) os::set_event(dc->user_event);
  if (dc->frames_ready != 0) --dc->frames_ready;
  const uint32_t fpg = dc->frames_per_group != 0 ? dc->frames_per_group : 1;
  const uint32_t frame = dc->current_frame;
  if (fpg == 1 || (frame != 0 && (frame + 1) % fpg == 0)) {
    if (Frame_group* g = group_at(dc, frame / fpg)) {
      uint32_t first = dc->user_buffer_on ? g->first_entry : (fpg == 1 ? frame : frame / fpg);
      dc->slot.clear_write_protect(dc, first, g->piece_count);
    }
  }
  dc->current_frame = frame + 1;
  if (dc->current_frame >= (dc->ring_frames + 1) * fpg) dc->current_frame = 0;
  return ok;
}

uint32_t unlock_initiator(DC* dc, uint32_t) {
  hand_back(dc, true);
  return 1;
}

// The timer kind hands frames back in sequential mode only.
uint32_t unlock_timer(DC* dc, uint32_t) {
  if (!sequential(dc)) return 0;
  return hand_back(dc, false) ? 1 : 0;
}

uint32_t zero(DC*) { return 0; }

uint32_t get_current_frame(DC* dc) {
  uint32_t frame = dc->current_frame;
  uint32_t result = Dorvik_GetLongParam(dc->port, kLpPciCurrentFrame, &frame);
  if (result) dc->current_frame = frame;
  return result;
}

uint32_t set_wp(DC* dc, uint32_t first, uint32_t count) {
  if (!sequential(dc)) return 0;
  return Dorvik_SetorClr_WP(dc->port, first, count, 1);
}

uint32_t clear_wp(DC* dc, uint32_t first, uint32_t count) {
  if (!sequential(dc)) return 0;
  return Dorvik_SetorClr_WP(dc->port, first, count, 0);
}

void set_push_mode(DC* dc) { Dorvik_SetLongParam(dc->port, kLpPciOverwrite, dc->mode); }

uint32_t diagnose(DC* dc) {
  Dorvik_SetLongParam(dc->port, kLpPciStatusFlags, 255);
  bool all = true;
  for (int i = 0; i < 10; ++i) {
    uint32_t c[9] = {};
    Dorvik_Diagnose_Interface(dc->port, &c[0], &c[1], &c[2], &c[3], &c[4], &c[5], &c[6], &c[7], &c[8]);
    if (c[0] != kDiagnosePattern) all = false;
    Dorvik_SetLongParam(dc->port, kLpPciStatusFlags, 255);
  }
  return all ? 1 : 0;
}

// The driver's frame report, by driver family.
struct Report {
  bool ok = false;
  uint32_t done = 0, error = 0, overrun = 0, pending = 0;
};

Report frame_report(DC* dc) {
  Report r;
  if (dc->os_kind == 1) {
    uint32_t in[11] = {};
    in[6] = 1;
    in[10] = dc->board;
    uint32_t out[11] = {};
    r.ok = driver_request(dc, kVxdFrameReport, in, sizeof in, out, sizeof out);
    if (r.ok) r = {true, out[0], out[4], out[5], out[9]};
  } else if (dc->os_kind == 3 || (dc->os_kind == 4 && dc->device != 0)) {
    uint32_t out[8] = {};
    r.ok = driver_request(dc, kKdFrameReport, nullptr, 0, out, sizeof out);
    if (r.ok) r = {true, out[2], out[1], out[3], out[4]};
  }
  return r;
}

uint32_t check_initiator(DC* dc) {
  uint32_t status = 0;
  Report r = frame_report(dc);
  if (r.error) status |= kStatusError;
  if (r.overrun) status |= kStatusOverrun;
  uint32_t done = r.done;
  if (dc->frames_per_group == 1 && done == 0 && r.pending != 0 && dc->frames_ready == 0) done = r.pending;
  if (done != 0) {
    if (sequential(dc)) {
      dc->frames_ready += done * dc->frames_per_group;
    } else if (dc->slot.get_current_frame(dc)) {
      dc->frames_ready += done * dc->frames_per_group;
      status |= kStatusNewFrame;
    }
  }
  if (sequential(dc) && dc->frames_ready != 0) status |= kStatusNewFrame;
  return status;
}

// Status bit 0 of the descriptor of a group's last entry: the group is complete.
bool group_complete(DC* dc, uint32_t group) {
  uint32_t address = 0, length = 0, status = 0;
  Dorvik_UpLoad_PhyAdd(dc->port, dc->group_table[group % kGroupTableWords], &address, &length, &status);
  return (status & 1) != 0;
}

uint32_t next_group(const DC* dc, uint32_t group) { return group >= dc->ring_frames ? 0 : group + 1; }

uint32_t check_timer(DC* dc) {
  if (!dc->enabled) return 0;
  uint32_t c[9] = {};
  Dorvik_Diagnose_Interface(dc->port, &c[0], &c[1], &c[2], &c[3], &c[4], &c[5], &c[6], &c[7], &c[8]);
  const uint32_t flags = c[0];
  if (flags & 0x1) dc->path_status |= kStatusError;
  if (flags & 0x10) {
    dc->path_status |= kStatusOverrun;
    dc->overrun_latch = 1;
  }
  Dorvik_SetLongParam(dc->port, kLpPciStatusFlags, flags);
  bool new_frame_allowed = true;
  if (sequential(dc)) {
    bool complete = group_complete(dc, dc->locked_group);
    if ((dc->path_status & kStatusOverrun) || dc->overrun_latch) {
      uint32_t following = next_group(dc, dc->locked_group);
      bool next_complete = group_complete(dc, following);
      if (complete && next_complete && dc->locked_group == dc->last_group) {
        // The ring has caught up with the host: the overrun stays, no new frame.
        dc->path_status &= ~static_cast<uint32_t>(kStatusNewFrame);
      } else if (complete) {
        dc->path_status |= kStatusNewFrame;
        dc->locked_group = following;
        dc->frames_ready += dc->frames_per_group;
        ++dc->group_counter;
      }
    } else if (complete) {
      dc->path_status |= kStatusNewFrame;
      dc->frames_ready += dc->frames_per_group;
      ++dc->group_counter;
      dc->last_group = dc->locked_group;
      dc->locked_group = next_group(dc, dc->locked_group);
    }
  } else {
    if (flags & 0x2) {
      dc->path_status |= kStatusNewFrame;
      if (dc->slot.get_current_frame(dc)) {
        dc->frames_ready += dc->frames_per_group;
      } else {
        dc->path_status &= ~static_cast<uint32_t>(kStatusNewFrame);
        new_frame_allowed = false;
      }
    }
  }
  if (new_frame_allowed && dc->frames_ready != 0) dc->path_status |= kStatusNewFrame;
  return dc->path_status;
}

void construct_common(DC* dc) {
  Datacollect_methods& s = dc->slot;
  s.destroy_hook = release;
  s.disable = disable;
  s.initialize = initialize;
  s.describe_piece = describe_piece;
  s.reserved_query = zero;
  s.get_current_frame = get_current_frame;
  s.set_write_protect = set_wp;
  s.clear_write_protect = clear_wp;
  s.set_push_mode = set_push_mode;
  s.diagnose = diagnose;
  s.build_frame_list = build_frame_list;
}

}  // namespace

bool buffer_query(DC* dc, Buffer_piece* pieces, uint32_t* count) {
  *count = 0;
  switch (dc->os_kind) {
    case 1:
      return query_vxd(dc, pieces, count);
    case 3:
      if (driver_version(dc) < 35) return query_common_buffer(dc, pieces, count);
      [[fallthrough]];
    case 4:
      if (dc->user_buffer_on) return query_host_buffer(dc, pieces, count);
      return query_common_buffer(dc, pieces, count);
    default:
      return false;
  }
}

void construct_pci_initiator(DC* dc) {
  construct_common(dc);
  dc->slot.enable = enable_initiator;
  dc->slot.lock_frame = lock;
  dc->slot.unlock_frame = unlock_initiator;
  dc->slot.check_data = check_initiator;
}

void construct_pci_timer(DC* dc) {
  construct_common(dc);
  dc->slot.enable = enable_timer;
  dc->slot.lock_frame = lock_timer;
  dc->slot.unlock_frame = unlock_timer;
  dc->slot.check_data = check_timer;
}

}  // namespace kelda

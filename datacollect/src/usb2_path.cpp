// The USB 2 data path (interface kind 22): frames that a USB 2 camera link's
// data thread has put into the ring are counted out of the port with
// Dorvik_Input_Multiple; an FTDI port's bytes are read into the ring here.
// Overruns and link errors come from the port's named events and its device
// count.
#include <cstdio>
#include <cstdlib>
#include <map>

#include "object.h"
#include "platform/os.h"
#include "platform/registry.h"
#include "platform/sync.h"
#include "platform/thread.h"

namespace kelda {
namespace {

enum : uint32_t { kFtdi = 20, kFx2 = 21, kNelto = 24, kLikeFx2 = 25 };
constexpr uint32_t kFtdiBuffer = 0x80000;  // 524288

bool usb_link(uint32_t type) { return type == kFx2 || type == kNelto || type == kLikeFx2; }

// The tick of the last data an FTDI port delivered: one for the library.
uint32_t g_last_data_tick = 0;
// The size of each object's private buffer, as allocated here.
std::map<const DC*, uint32_t> g_private_bytes;

uint32_t frame_bytes(const DC* dc) { return stream_frame_bytes(dc); }

uint32_t port_type(const DC* dc) {
  uint32_t t = 0;
  if (!dc->port || !Dorvik_GetLongParam(dc->port, kLpPortType, &t)) return 0;
  return t;
}

void free_private(DC* dc) {
  std::free(dc->private_buffer);
  dc->private_buffer = nullptr;
  g_private_bytes.erase(dc);
}

bool host_buffer_used(const DC* dc) { return dc->user_buffer_on && dc->user_buffer != 0; }

uint8_t* destination(const DC* dc) { return host_buffer_used(dc) ? pointer_to(dc->user_buffer) : dc->private_buffer; }

// The bytes behind the destination.
uint32_t destination_bytes(const DC* dc) {
  if (host_buffer_used(dc)) return dc->user_buffer_bytes;
  auto it = g_private_bytes.find(dc);
  return dc->private_buffer && it != g_private_bytes.end() ? it->second : 0;
}

// Frames in the ring (at least 1), never more than the destination holds.
uint32_t ring_frames(const DC* dc) {
  const uint32_t f = frame_bytes(dc);
  if (f == 0) return 1;
  uint32_t buffer = dc->user_buffer_on ? dc->user_buffer_bytes : dc->transfer_bytes;
  uint32_t n = buffer / f;
  uint32_t fits = destination_bytes(dc) / f;
  if (n > fits) n = fits;
  return n ? n : 1;
}

uint32_t max_transfer(uint32_t type) {
  const char* key = nullptr;
  if (type == kFx2) key = "SYSTEM\\CurrentControlSet\\Services\\ZYUSB\\Vid_0bd7&Pid_A010\\";
  if (type == kNelto) key = "SYSTEM\\CurrentControlSet\\Services\\ZYUSB\\Vid_0bd7&Pid_A026\\";
  uint32_t v = 0;
  if (!key || !os::registry_read_dword(os::kHkeyLocalMachine, key, "MaxTransfer", &v)) return 0;
  return v;
}

uint32_t enable(DC* dc) {
  dc->partial_bytes = 0;
  free_private(dc);
  const uint32_t type = port_type(dc);
  uint32_t bytes = 0;
  if (type == kFtdi) {
    // Room for one frame at least, whatever the geometry.
    const uint32_t f = frame_bytes(dc);
    bytes = f > kFtdiBuffer ? f : kFtdiBuffer;
  } else if (usb_link(type)) {
    bytes = dc->user_buffer_bytes;
  }
  if (bytes) dc->private_buffer = static_cast<uint8_t*>(std::calloc(bytes, 1));
  if (dc->private_buffer) {
    g_private_bytes[dc] = bytes;
    dc->enabled = 1;
  }
  dc->current_frame = 0;
  return 0;
}

uint32_t disable(DC* dc) {
  if (dc->enabled && dc->private_buffer) {
    free_private(dc);
    if (dc->port) Dorvik_SetLongParam(dc->port, 103, 1);
  }
  return 0;
}

uint32_t initialize(DC* dc) {
  dc->overrun_seen = 0;
  dc->partial_bytes = 0;
  if (!dc->port) return 1;
  const uint32_t type = port_type(dc);
  if (dc->user_buffer_on) {
    free_private(dc);
    if (usb_link(type)) {
      send_frame_layout(dc);
      dc->transfer_bytes = max_transfer(type);
      Dorvik_SetLongParam(dc->port, 3, dc->transfer_bytes);
      Dorvik_Initialize(dc->port);
    } else {
      dc->transfer_bytes = kFtdiBuffer;
    }
  }
  if (!usb_link(type)) Dorvik_Initialize(dc->port);
  dc->current_frame = 0;
  dc->frames_ready = 0;
  dc->partial_bytes = 0;
  return 1;
}

// Takes a named event's signal: true when it was set (it is reset).
bool take(os::EventHandle e) {
  if (!e || os::wait_for_event(e, 0) != os::kWaitObject0) return false;
  os::reset_event(e);
  return true;
}

uint32_t check(DC* dc) {
  if (!dc->port) return 0;
  const uint32_t type = port_type(dc);
  const uint32_t f = frame_bytes(dc);
  uint32_t index = 0;
  Dorvik_GetLongParam(dc->port, 8, &index);
  char name[64];
  snprintf(name, sizeof name, "Check Controller Overrun%d", static_cast<int>(index));
  os::EventHandle overrun = os::create_event(true, false, name);
  snprintf(name, sizeof name, "Check USB Errors%d", static_cast<int>(index));
  os::EventHandle errors = os::create_event(true, false, name);

  uint32_t status = 0;
  if (type == kFtdi)
    dc->partial_bytes += dc->frames_ready * f;
  else
    dc->partial_bytes = dc->frames_ready * f;
  const uint32_t ring = ring_frames(dc);
  uint32_t got = 0;
  if (f != 0 && dc->partial_bytes < f) {
    uint8_t* dest = destination(dc);
    // An FTDI port's bytes land in the slot after the frames already
    // waiting, within the ring; the link ports have filled their slots.
    uint32_t slot = dc->current_frame;
    uint32_t within = dc->partial_bytes;
    if (type == kFtdi) {
      slot = (dc->current_frame + dc->frames_ready) % ring;
      within = dc->partial_bytes - dc->frames_ready * f;
    }
    const uint64_t end = static_cast<uint64_t>(slot) * f + f;
    if (type != kFtdi) {
      got = Dorvik_Input_Multiple(dc->port, 0, dest ? dest + static_cast<size_t>(dc->current_frame) * f : nullptr,
                                  f - dc->partial_bytes);
    } else if (dest && end <= destination_bytes(dc)) {
      got = Dorvik_Input_Multiple(dc->port, 0, dest + static_cast<size_t>(slot) * f + within, f - within);
    }
    if (type == kFtdi) {
      if (got) {
        g_last_data_tick = os::tick_count();
      } else if (within > 0 && os::tick_count() - g_last_data_tick > 1000) {
        status |= kStatusOverrun;
      }
    }
  }
  dc->partial_bytes += got;
  if (f != 0 && dc->partial_bytes >= f) {
    status |= kStatusNewFrame;
    dc->frames_ready = dc->partial_bytes / f;
    dc->partial_bytes -= f;
    if (dc->frames_ready > ring && dc->overrun_seen == 0 && dc->mode != kModeNewest) {
      Dorvik_SetLongParam(dc->port, 103, 0);  // the port stops filling
      dc->overrun_seen = 1;
      os::set_current_thread_priority(os::kThreadPriorityTimeCritical);
    }
  } else if (usb_link(type)) {
    uint32_t count = 1;
    if (Dorvik_GetLongParam(dc->port, 16, &count) && count == 0) status |= kStatusError;
    if (take(overrun)) {
      if (type == kNelto || (Dorvik_Input(dc->port, 66) & 2) == 0) status |= kStatusOverrun;
    }
    if (take(errors)) status |= kStatusError;
    if (dc->overrun_seen) status |= dc->frames_ready == 0 ? kStatusOverrun : kStatusNewFrame;
  }
  os::close_event(overrun);
  os::close_event(errors);
  return status;
}

uint32_t lock(DC* dc, void** address) {
  const uint32_t ring = ring_frames(dc);
  uint8_t* dest = destination(dc);
  if (address) {
    *address = dc->current_frame < ring && dest ? dest + static_cast<size_t>(dc->current_frame) * frame_bytes(dc)
                                                : nullptr;
  }
  dc->locked_group = dc->current_frame;
  if (dc->mode == kModeNewest) {
    dc->current_frame = (dc->current_frame + dc->frames_ready) % ring;
    dc->frames_ready = 0;
  } else {
    if (dc->frames_ready > 0) --dc->frames_ready;  // never below zero
    dc->current_frame = (dc->current_frame + 1) % ring;
  }
  return 1;
}

}  // namespace

void construct_usb2(DC* dc) {
  install_ring_kind(dc, {enable, disable, initialize, lock, stream_release_slot, check});
}

}  // namespace kelda

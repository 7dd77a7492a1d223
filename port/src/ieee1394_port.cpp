// The IEEE 1394 camera link (port type 23): a camera reached through its
// 1394 device driver, found by the device interfaces SETUPAPI lists and
// driven by overlapped device I/O control. Registers are big-endian quadlets
// in the camera's address space; frames arrive by isochronous transfer into
// the host's frame buffer, one queued driver request per frame slot.
//
// Every request that the driver leaves queued is awaited with a time-out;
// one that does not end in time is cancelled, so that no request outlives
// the buffers it was given. Frame requests stay queued while the stream
// runs; their records are freed only when none of them is queued any more.
#include <algorithm>
#include <bit>
#include <cstddef>
#include <new>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/ieee1394_driver.h"
#include "platform/os.h"
#include "platform/overlapped.h"
#include "platform/overlapped_device.h"
#include "platform/setupapi.h"
#include "platform/sync.h"
#include "port_internal.h"

namespace dorvik {
namespace {

const int kAnchor = 0;  // an address inside this library, to find its folder

constexpr uint32_t kMaxPaths = 16, kPathChars = 255;
const Setup_guid kInterfaceClass = {0x9677DA88, 0xBE40, 0x4461, {0x87, 0x5B, 0xC3, 0x37, 0xE1, 0xB0, 0x3E, 0x70}};

// Driver requests.
using enum os::ieee1394::Driver_code;

// Camera registers and addresses.
enum : uint32_t {
  kStartRegister = 0x4C8,
  kStopRegister = 0x4C0,
  kChannelRegister = 0x408,
  kBandwidthRegister = 0x40C,
  kAckRegister = 0x7F8,
  kHandshake = 0x10000000,
  kTransferRecord = 0x10000004,
};

constexpr uint32_t kMaxBlockWrite = 512;
constexpr uint32_t kMaxBlockBytes = 0x1000000;  // larger blocks are refused
constexpr uint32_t kRequestTimeoutMs = 1000;  // a queued request that takes longer is cancelled
constexpr uint32_t kReleaseWaitMs = 1000;
constexpr uint32_t kStopPauseMs = 50;
constexpr uint32_t kHandshakePauseMs = 50;
constexpr uint32_t kHandshakeZeros = 6;
constexpr uint32_t kHandshakeBusyReads = 1000;  // bound on reads that answer 2 or more

struct Ieee1394_port {
  Physical_port base;
  char paths[kMaxPaths][kPathChars];
  uint32_t path_count;
  os::FileHandle device;  // 0 when not open
  uint32_t present;
  uint32_t base_address;
  // Frame settings.
  uint32_t frame_bytes, buffer_bytes, previous_buffer_bytes;
  uint32_t initialized_frame_bytes, initialized_buffer_bytes;
  uint32_t host_start, current;  // host buffer start and the next frame to collect
  uint32_t overwrite_mode;
  uint32_t status_array[2];
  uint16_t width, height;
  uint32_t setup_flag, acquiring;
  // Filled by the driver through the port's own record.
  uint32_t driver_status;
  os::Overlapped own;
  os::EventHandle frame_event, error_event, temp_event;
  // One queued request per frame slot.
  os::Overlapped* table;
  uint32_t table_count;
  uint32_t table_frame_bytes, table_start;
};

Ieee1394_port* X(P port) { return reinterpret_cast<Ieee1394_port*>(port); }

// Library-wide: the ports of this type and the CancelIo module.
uint32_t g_ports = 0;
void* g_cancel_module = nullptr;
uint32_t g_cancel_users = 0;
int (*g_cancel_io)(uint32_t) = nullptr;

void acquire_cancel() {
  if (g_cancel_module == nullptr) {
    void* lib = os::load_library_beside(&kAnchor, "PlatformOs");
    void* fn = lib ? os::find_symbol(lib, "CancelIo") : nullptr;
    if (fn) {
      g_cancel_module = lib;
      g_cancel_io = reinterpret_cast<int (*)(uint32_t)>(fn);
    } else if (lib) {
      os::free_library(lib);
    }
  }
  if (g_cancel_module) ++g_cancel_users;
}

void release_cancel() {
  if (g_cancel_users > 0 && --g_cancel_users == 0 && g_cancel_module) {
    os::free_library(g_cancel_module);
    g_cancel_module = nullptr;
    g_cancel_io = nullptr;
  }
}

bool cancel_device(Ieee1394_port* x) {
  if (x->device == 0) return false;
  if (g_cancel_io) return g_cancel_io(x->device) != 0;
  return os::cancel_io(x->device);
}

uint32_t swap32(uint32_t v) { return __builtin_bswap32(v); }

// A 1394 address: the register argument, then the high part.
struct Bus_address {
  uint32_t low;
  uint16_t high;
  uint16_t pad;
};
static_assert(sizeof(Bus_address) == 8, "a 1394 address is 8 bytes");
Bus_address bus_address(uint32_t reg) { return Bus_address{reg, static_cast<uint16_t>(reg > 0x8FFFFFFFu ? 0xFFFF : 0), 0}; }

// One request, awaited until its record leaves the queued state. A request
// still queued after the time-out is cancelled (with everything else queued
// on the device) before its buffers go out of scope.
bool request(Ieee1394_port* x, uint32_t code, const void* in, uint32_t in_size, void* out, uint32_t out_size,
             uint32_t* returned = nullptr) {
  uint32_t scratch = 0;
  if (!returned) returned = &scratch;
  *returned = 0;
  if (x->device == 0) return false;
  os::Overlapped ov{};
  ov.event = x->temp_event;
  if (os::device_io_control_overlapped(x->device, code, in, in_size, out, out_size, returned, &ov)) return true;
  if (os::last_error() != os::kErrorIoPending) return false;
  if (ov.event) {
    os::wait_for_event(ov.event, kRequestTimeoutMs);
  } else {
    for (uint32_t waited = 0; os::overlapped_pending(&ov) && waited < kRequestTimeoutMs; ++waited) os::sleep_ms(1);
  }
  if (os::overlapped_pending(&ov)) {
    os::debug_output("Zy1394: driver request timed out, cancelled\n");
    if (!cancel_device(x) || os::overlapped_pending(&ov)) {
      // Nothing may touch this record once we leave: close the device.
      os::close_overlapped_device(x->device);
      x->device = 0;
      x->present = 0;
    }
    return false;
  }
  return os::get_overlapped_result(x->device, &ov, returned);
}

uint32_t query(Ieee1394_port* x, uint32_t code) {
  uint32_t in = 0, out = 0;
  request(x, code, &in, 4, &out, 4);
  return out;
}

bool table_pending(const Ieee1394_port* x) {
  for (uint32_t i = 0; i < x->table_count; ++i)
    if (os::overlapped_pending(&x->table[i])) return true;
  return false;
}

void close_table_events(Ieee1394_port* x, uint32_t from) {
  for (uint32_t i = from; i < x->table_count; ++i) {
    if (x->table[i].event) os::close_event(x->table[i].event);
    x->table[i].event = 0;
  }
}

// Frees the table; only when no request of it is queued.
bool free_table(Ieee1394_port* x) {
  if (table_pending(x)) return false;
  close_table_events(x, 0);
  delete[] x->table;
  x->table = nullptr;
  x->table_count = 0;
  return true;
}

// Ends every queued frame request before its table is replaced.
void cancel_table(Ieee1394_port* x) {
  if (!table_pending(x)) return;
  cancel_device(x);
  for (uint32_t i = 0; i < x->table_count; ++i)
    if (x->table[i].event) os::wait_for_event(x->table[i].event, kReleaseWaitMs);
}

// Releases the isochronous resources and the frame requests.
void release(Ieee1394_port* x) {
  const uint32_t resources = query(x, kQueryResources);
  const uint32_t outstanding = query(x, kQueryRequests);
  if (outstanding < x->table_count && !table_pending(x)) {
    close_table_events(x, outstanding);
    x->table_count = outstanding;
  }
  if ((resources != 0 || outstanding != 0) && cancel_device(x)) {
    query(x, kQueryRequests);
    uint32_t start = os::tick_count();
    bool timed_out = false;
    auto wait = [&](os::EventHandle e, const os::Overlapped* ov) {
      if (e == 0 || !os::overlapped_pending(ov)) return;
      uint32_t spent = os::tick_count() - start;
      uint32_t left = spent >= kReleaseWaitMs ? 0 : kReleaseWaitMs - spent;
      if (os::wait_for_event(e, left) != os::kWaitObject0) timed_out = true;
    };
    for (uint32_t i = 0; i < x->table_count; ++i) wait(x->table[i].event, &x->table[i]);
    wait(x->own.event, &x->own);
    if (timed_out) {
      query(x, kQueryResources);
      query(x, kQueryRequests);
    }
  }
  free_table(x);  // kept while a request of it is still queued
}

// ---- Transfer programming ------------------------------------------------------

uint32_t quadlet_write(Ieee1394_port* x, uint32_t reg, uint32_t value) {
  Bus_address a = bus_address(reg);
  uint32_t data = swap32(value);
  uint32_t got = 0;
  request(x, kQuadletWrite, &a, sizeof a, &data, 4, &got);
  return got;
}

bool quadlet_read(Ieee1394_port* x, uint32_t reg, uint32_t* value) {
  Bus_address a = bus_address(reg);
  uint32_t data = 0;
  bool ok = request(x, kQuadletRead, &a, sizeof a, &data, 4);
  *value = ok ? swap32(data) : 0;
  return ok;
}

void put_be16(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v >> 8);
  p[1] = static_cast<uint8_t>(v);
}
void put_be32(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v >> 24);
  p[1] = static_cast<uint8_t>(v >> 16);
  p[2] = static_cast<uint8_t>(v >> 8);
  p[3] = static_cast<uint8_t>(v);
}

bool program_transfer(Ieee1394_port* x, bool enable, uint32_t frame_count) {
  struct {
    uint16_t a, b;
    uint32_t c;
  } bus{};
  uint32_t in = 0;
  request(x, kBusParameters, &in, 4, &bus, sizeof bus);
  quadlet_write(x, kHandshake, 0);
  uint8_t record[32] = {};
  put_be16(record + 0, enable ? 1 : 0);
  put_be16(record + 4, x->height);
  put_be16(record + 6, x->width);
  put_be32(record + 8, frame_count);
  put_be32(record + 12, bus.a);
  put_be32(record + 16, bus.c);
  put_be32(record + 24, x->frame_bytes);
  uint32_t sum = 0;
  for (int i = 0; i < 28; ++i) sum += record[i];
  put_be32(record + 28, sum);
  Bus_address a = bus_address(kTransferRecord);
  request(x, kRecordWrite, &a, sizeof a, record, sizeof record);
  // The camera answers 1 when it took the record; 2 or more while busy, 0 not yet.
  uint32_t zeros = 0, busy = 0;
  for (;;) {
    uint32_t v = 0;
    if (!quadlet_read(x, kHandshake, &v)) return false;
    if (v == 1) return true;
    if (v >= 2) {
      if (++busy >= kHandshakeBusyReads) return false;
      continue;
    }
    if (++zeros >= kHandshakeZeros) return false;
    os::sleep_ms(kHandshakePauseMs);
  }
}

bool build_frame_requests(Ieee1394_port* x, uint32_t frame_count) {
  cancel_table(x);
  if (!free_table(x)) return false;
  x->table = new (std::nothrow) os::Overlapped[frame_count]();
  if (x->table == nullptr) return false;
  x->table_count = frame_count;
  x->table_frame_bytes = x->frame_bytes;
  x->table_start = x->host_start;
  uint32_t count = frame_count;
  if (!request(x, kAnnounceFrames, &count, 4, nullptr, 0)) return false;
  for (uint32_t i = 0; i < frame_count; ++i) {
    os::Overlapped* ov = &x->table[i];
    ov->event = os::create_event(false, false, nullptr);
    const uint32_t slot = x->host_start + i * x->frame_bytes;
    uint32_t in[4] = {x->frame_bytes, i, slot, frame_count};
    uint32_t got = 0;
    if (!os::device_io_control_overlapped(x->device, kFrameRequest, in, sizeof in,
                                          reinterpret_cast<void*>(static_cast<uintptr_t>(slot)), x->frame_bytes,
                                          &got, ov) &&
        os::last_error() != os::kErrorIoPending)
      return false;
  }
  return true;
}

// Before the start register is written: resources, frame requests and the
// transfer. false refuses the start.
bool prepare_start(Ieee1394_port* x) {
  if (x->frame_bytes == 0 || x->buffer_bytes < x->frame_bytes || x->host_start == 0) return false;
  const uint32_t frame_count = x->buffer_bytes / x->frame_bytes;
  // Frame requests that point at another buffer or geometry are ended first,
  // so that the driver never writes where the host no longer expects frames.
  bool rebuild = x->setup_flag != 0 || x->table_count != frame_count || x->table_start != x->host_start ||
                 x->table_frame_bytes != x->frame_bytes;
  if (rebuild) cancel_table(x);
  if (query(x, kQueryResources) == 0 && !os::overlapped_pending(&x->own)) {
    uint32_t got = 0;
    // Stays queued while the resources are held: the driver keeps the status word.
    os::device_io_control_overlapped(x->device, kAllocate, nullptr, 0, &x->driver_status, 4, &got, &x->own);
    quadlet_write(x, kChannelRegister, 0xFFFF);
    quadlet_write(x, kBandwidthRegister, 0xFFFFFFE0u);
  }
  query(x, kQueryRequests);
  uint32_t in[2] = {x->frame_bytes, frame_count}, out[2] = {0, 0};
  request(x, kQueryFrames, in, sizeof in, out, sizeof out);
  if (out[1] == 0) rebuild = true;
  if (rebuild && !build_frame_requests(x, frame_count)) {
    cancel_table(x);
    return false;
  }
  x->setup_flag = 0;
  x->current = x->host_start;
  program_transfer(x, true, frame_count);
  x->acquiring = 1;
  return true;
}

// ---- Slots ---------------------------------------------------------------------

const char* classname(P) { return "Zy1394"; }

u32 initialize(P p) {
  Ieee1394_port* x = X(p);
  const bool consistent = x->frame_bytes != 0 && x->buffer_bytes != 0 && x->buffer_bytes >= x->frame_bytes;
  if (consistent && x->setup_flag == 0 && x->frame_bytes == x->initialized_frame_bytes &&
      x->buffer_bytes == x->initialized_buffer_bytes)
    return 1;
  if (!consistent) return 0;
  x->initialized_frame_bytes = x->frame_bytes;
  x->initialized_buffer_bytes = x->buffer_bytes;
  x->setup_flag = 1;
  return 1;
}

u32 ret1(P) { return 1; }
u32 ret1_u(P, u32) { return 1; }

u32 input(P p, u32 reg) {
  uint32_t v = 0;
  quadlet_read(X(p), reg, &v);
  return v;
}

u32 output(P p, u32 reg, u32 value) {
  Ieee1394_port* x = X(p);
  if (reg == kStartRegister && !prepare_start(x)) return 0;
  const uint32_t sent = quadlet_write(x, reg, value);
  if (reg == kStopRegister && sent != 0 && x->acquiring) {
    os::sleep_ms(kStopPauseMs);
    x->acquiring = 0;
  }
  return sent;
}

u32 set_address(P p, u32 address) {
  X(p)->base_address = address;
  return 1;
}

// Swaps the two bytes of every 16-bit pixel of the frames the driver
// reported, at the current pointer, and answers their bytes.
u32 collect(Ieee1394_port* x) {
  if (os::wait_for_event(x->frame_event, 0) == os::kWaitObject0) {
    os::reset_event(x->frame_event);
    const uint32_t status = x->driver_status;
    quadlet_write(x, kAckRegister, status & 0xFF00FFFBu);
    const uint32_t n = static_cast<uint32_t>(std::popcount((status >> 16) & 0xFFu));
    const uint32_t f = x->frame_bytes;
    const uint32_t end = x->host_start + x->buffer_bytes;
    if (n == 0 || f == 0 || x->host_start == 0 || x->buffer_bytes < f) return 0;
    if (x->current < x->host_start || x->current + f > end) x->current = x->host_start;
    // More frames than slots: the ring was overwritten. Each slot is swapped
    // once (twice would give it back in bus order); the pointer still moves
    // by every frame, in step with the driver.
    const uint32_t slots = x->buffer_bytes / f;
    for (uint32_t i = 0; i < n; ++i) {
      if (i < slots) {
        auto* frame = reinterpret_cast<uint8_t*>(static_cast<uintptr_t>(x->current));
        for (uint32_t k = 0; k + 1 < f; k += 2) std::swap(frame[k], frame[k + 1]);
      }
      x->current += f;
      if (x->current + f > end) x->current = x->host_start;
    }
    return n * f;
  }
  if (os::wait_for_event(x->error_event, 0) == os::kWaitObject0) {
    os::reset_event(x->error_event);
    return 0;
  }
  return 0;
}

u32 input_multiple(P p, u32 reg, void* buffer, u32 count) {
  Ieee1394_port* x = X(p);
  if (reg == 0) return collect(x);
  if (buffer == nullptr || count == 0 || count > kMaxBlockBytes) return 0;
  std::vector<uint8_t> data((static_cast<size_t>(count) + 3) & ~size_t{3});
  Bus_address a = bus_address(reg);
  uint32_t got = 0;
  request(x, kBlockRead, &a, sizeof a, data.data(), static_cast<uint32_t>(data.size()), &got);
  for (size_t i = 0; i + 4 <= data.size(); i += 4) {
    std::swap(data[i], data[i + 3]);
    std::swap(data[i + 1], data[i + 2]);
  }
  std::memcpy(buffer, data.data(), count);
  return got != 0 ? 1 : 0;
}

u32 output_multiple(P p, u32 reg, const void* buffer, u32 count) {
  Ieee1394_port* x = X(p);
  if (buffer == nullptr || count == 0 || count > kMaxBlockBytes) return reg;
  std::vector<uint8_t> data((static_cast<size_t>(count) + 3) & ~size_t{3}, 0);
  std::memcpy(data.data(), buffer, count);
  const Bus_address first = bus_address(reg);
  const bool raw = first.high == 0 && reg >= 0x10000 && reg <= 0x11FFF;
  if (!raw)
    for (size_t i = 0; i + 4 <= data.size(); i += 4) {
      std::swap(data[i], data[i + 3]);
      std::swap(data[i + 1], data[i + 2]);
    }
  uint32_t address = reg;
  size_t done = 0;
  while (done < data.size()) {
    const uint32_t chunk = static_cast<uint32_t>(std::min<size_t>(kMaxBlockWrite, data.size() - done));
    Bus_address a = bus_address(address);
    uint32_t got = 0;
    if (!request(x, kBlockWrite, &a, sizeof a, data.data() + done, chunk, &got) || got == 0) break;
    address += got;
    done += got;
  }
  return address;
}

u32 bytes_waiting(P p) {
  char line[96];
  std::snprintf(line, sizeof line, "%s\t%p ++\n", "Get_InQueueNumBytes_Zy1394()", static_cast<void*>(p));
  os::debug_output(line);
  std::snprintf(line, sizeof line, "%s --\n", "Get_InQueueNumBytes_Zy1394()");
  os::debug_output(line);
  return 0;
}

u32 set_hook(P p, u32 id, u32 value) {
  Ieee1394_port* x = X(p);
  switch (id) {
    case 12: x->frame_bytes = value; return 1;
    case 32:
      x->current = value;
      x->host_start = value;
      x->setup_flag = 0;
      return 1;
    case 30:
    case 103: return 1;
    case 48: x->overwrite_mode = value; return 1;
    case 50: x->status_array[0] = value; return 1;
    case 51: x->status_array[1] = value; return 1;
    case 104:
      x->previous_buffer_bytes = x->buffer_bytes;
      x->buffer_bytes = value;
      return 1;
    case 106: x->width = static_cast<uint16_t>(value); return 1;
    case 107: x->height = static_cast<uint16_t>(value); return 1;
    default: return 0;
  }
}

u32 get_hook(P p, u32 id, u32* out) {
  Ieee1394_port* x = X(p);
  uint32_t v;
  switch (id) {
    case 8: v = x->base_address; break;
    case 12: v = call<kGetBytesWaiting>(p); break;
    case 81: {
      uint32_t in[3] = {0, 0, 0}, abc[3] = {0, 0, 0};
      request(x, kVersion, in, sizeof in, abc, sizeof abc);
      v = abc[0] * 256 + abc[1] * 16 + abc[2];
      break;
    }
    case 84: v = 0; break;
    default: return 0;
  }
  if (out) *out = v;
  return 1;
}

u32 destroy(P p) {
  Ieee1394_port* x = X(p);
  if (g_ports > 0) --g_ports;
  if (x->present) {
    query(x, kQueryResources);
    query(x, kQueryRequests);
    release(x);
    query(x, kQueryResources);
    query(x, kQueryRequests);
  }
  if (x->device) {
    cancel_device(x);
    os::close_overlapped_device(x->device);  // ends whatever is still queued
    x->device = 0;
  }
  free_table(x);
  for (os::EventHandle* e : {&x->frame_event, &x->error_event, &x->temp_event, &x->own.event})
    if (*e) {
      os::close_event(*e);
      *e = 0;
    }
  release_cancel();
  return destroy_record(p);
}

// Lists the present interfaces of the camera class, at most kMaxPaths.
void enumerate(Ieee1394_port* x) {
  void* lib = os::load_library_beside(&kAnchor, "SETUPAPI");
  if (lib == nullptr) return;
  auto get_class_devs = reinterpret_cast<setupapi_fn::GetClassDevsA>(os::find_symbol(lib, "SetupDiGetClassDevsA"));
  auto enum_interfaces =
      reinterpret_cast<setupapi_fn::EnumDeviceInterfaces>(os::find_symbol(lib, "SetupDiEnumDeviceInterfaces"));
  auto get_detail = reinterpret_cast<setupapi_fn::GetDeviceInterfaceDetailA>(
      os::find_symbol(lib, "SetupDiGetDeviceInterfaceDetailA"));
  auto destroy_list =
      reinterpret_cast<setupapi_fn::DestroyDeviceInfoList>(os::find_symbol(lib, "SetupDiDestroyDeviceInfoList"));
  if (get_class_devs && enum_interfaces && get_detail && destroy_list) {
    const uint32_t list = get_class_devs(&kInterfaceClass, nullptr, 0, kDigcfPresent | kDigcfDeviceInterface);
    if (list != kSetupInvalidHandle) {
      for (uint32_t index = 0; x->path_count < kMaxPaths; ++index) {
        Sp_device_interface_data data{};
        data.cb_size = sizeof data;
        if (!enum_interfaces(list, nullptr, &kInterfaceClass, index, &data)) break;
        uint32_t need = 0;
        get_detail(list, &data, nullptr, 0, &need, nullptr);
        const uint32_t header = offsetof(Sp_device_interface_detail_data_a, device_path);
        if (need <= header || need - header > kPathChars) continue;  // a path that does not fit is skipped
        std::vector<uint32_t> block((need + 3) / 4 + 1);
        auto* detail = reinterpret_cast<Sp_device_interface_detail_data_a*>(block.data());
        detail->cb_size = kSetupDetailSize;
        if (!get_detail(list, &data, detail, need, &need, nullptr)) continue;
        std::memcpy(x->paths[x->path_count], detail->device_path, need - header);
        x->paths[x->path_count][kPathChars - 1] = '\0';
        ++x->path_count;
      }
      destroy_list(list);
    }
  }
  os::free_library(lib);
}

}  // namespace

Physical_port* create_ieee1394_port(uint32_t device) {
  auto* x = reinterpret_cast<Ieee1394_port*>(allocate_port(sizeof(Ieee1394_port)));
  if (x == nullptr) return nullptr;
  P p = &x->base;
  Dorvik_HookGenericFcns(p);
  install_link_methods(p, {classname, initialize, ret1, ret1_u, destroy, input, output, set_address, input_multiple,
                           output_multiple, bytes_waiting, set_hook, get_hook});
  ++g_ports;
  acquire_cancel();
  p->device_number = device;
  enumerate(x);
  p->device_count = x->path_count;
  if (device >= x->path_count) {  // no such interface
    destroy(p);
    return nullptr;
  }
  os::DeviceOpen how;
  how.access = os::kGenericRead | os::kGenericWrite;
  how.share = os::kShareRead | os::kShareWrite;
  how.creation = os::kOpenExisting;
  how.flags = os::kFlagOverlapped;
  x->device = os::open_overlapped_device(x->paths[device], how);
  if (x->device == 0) {
    destroy(p);
    return nullptr;
  }
  x->own.event = os::create_event(false, false, nullptr);
  x->temp_event = os::create_event(true, false, nullptr);
  x->present = 1;
  x->frame_event = os::create_event(true, false, nullptr);
  x->error_event = os::create_event(true, false, nullptr);
  uint32_t events[3] = {x->frame_event, x->error_event, 0};
  request(x, kSetEvents, events, sizeof events, nullptr, 0);
  return p;
}

}  // namespace dorvik

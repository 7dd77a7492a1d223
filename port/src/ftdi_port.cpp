// Port type 20: a byte stream to a camera head behind an FTDI USB serial
// converter, through ftd2xx loaded at run time. All ports of this type share
// one library instance and one device handle.
#include "platform/ftd2xx.h"
#include "platform/os.h"
#include "port_internal.h"

namespace dorvik {
namespace {

struct Ftdi_port {
  Physical_port base;
  uint32_t device_index;  // slot 12
  uint32_t device_count;  // seen at creation
};
static_assert(sizeof(void*) != 4 || sizeof(Ftdi_port) == sizeof(Physical_port) + 8);

Ftdi_port* ftdi_of(P p) { return reinterpret_cast<Ftdi_port*>(p); }

// Library-wide: the module, its functions, the ports using it, the handle.
struct Library {
  void* module = nullptr;
  uint32_t users = 0;
  FT_HANDLE handle = nullptr;
  FT_STATUS (*open)(int, FT_HANDLE*) = nullptr;
  FT_STATUS (*open_ex)(void*, uint32_t, FT_HANDLE*) = nullptr;
  FT_STATUS (*list_devices)(void*, void*, uint32_t) = nullptr;
  FT_STATUS (*close)(FT_HANDLE) = nullptr;
  FT_STATUS (*read)(FT_HANDLE, void*, uint32_t, uint32_t*) = nullptr;
  FT_STATUS (*write)(FT_HANDLE, const void*, uint32_t, uint32_t*) = nullptr;
  void* io_ctl = nullptr;
  void* set_baud_rate = nullptr;
  void* set_divisor = nullptr;
  void* set_data_characteristics = nullptr;
  void* set_flow_control = nullptr;
  FT_STATUS (*reset_device)(FT_HANDLE) = nullptr;
  void* set_dtr = nullptr;
  void* clr_dtr = nullptr;
  void* set_rts = nullptr;
  void* clr_rts = nullptr;
  void* get_modem_status = nullptr;
  void* set_chars = nullptr;
  FT_STATUS (*purge)(FT_HANDLE, uint32_t) = nullptr;
  FT_STATUS (*set_timeouts)(FT_HANDLE, uint32_t, uint32_t) = nullptr;
  FT_STATUS (*get_queue_status)(FT_HANDLE, uint32_t*) = nullptr;
  void* set_event_notification = nullptr;
  void* get_status = nullptr;
  void* set_break_on = nullptr;
  void* set_break_off = nullptr;
};
Library g_lib;
const int kAnchor = 0;

template <typename F> void bind(F& slot, const char* name) {
  slot = reinterpret_cast<F>(os::find_symbol(g_lib.module, name));
}

void load_library() {
  g_lib.module = os::load_library_beside(&kAnchor, "FTD2XX");
  if (!g_lib.module) return;
  bind(g_lib.open, "FT_Open");
  bind(g_lib.open_ex, "FT_OpenEx");
  bind(g_lib.list_devices, "FT_ListDevices");
  bind(g_lib.close, "FT_Close");
  bind(g_lib.read, "FT_Read");
  bind(g_lib.write, "FT_Write");
  bind(g_lib.io_ctl, "FT_IoCtl");
  bind(g_lib.set_baud_rate, "FT_SetBaudRate");
  bind(g_lib.set_divisor, "FT_SetDivisor");
  bind(g_lib.set_data_characteristics, "FT_SetDataCharacteristics");
  bind(g_lib.set_flow_control, "FT_SetFlowControl");
  bind(g_lib.reset_device, "FT_ResetDevice");
  bind(g_lib.set_dtr, "FT_SetDtr");
  bind(g_lib.clr_dtr, "FT_ClrDtr");
  bind(g_lib.set_rts, "FT_SetRts");
  bind(g_lib.clr_rts, "FT_ClrRts");
  bind(g_lib.get_modem_status, "FT_GetModemStatus");
  bind(g_lib.set_chars, "FT_SetChars");
  bind(g_lib.purge, "FT_Purge");
  bind(g_lib.set_timeouts, "FT_SetTimeouts");
  bind(g_lib.get_queue_status, "FT_GetQueueStatus");
  bind(g_lib.set_event_notification, "FT_SetEventNotification");
  bind(g_lib.get_status, "FT_GetStatus");
  bind(g_lib.set_break_on, "FT_SetBreakOn");
  bind(g_lib.set_break_off, "FT_SetBreakOff");
}

void unload_library() {
  if (g_lib.module) os::free_library(g_lib.module);
  g_lib = Library{};
}

// A call is skipped (result 0) when its function or the handle is missing.
bool usable(const void* f) { return f != nullptr && g_lib.handle != nullptr; }

const char* classname(P) { return "ftd2xx"; }
u32 initialize(P) { return 1; }

u32 reset_interface(P) {
  if (!usable(reinterpret_cast<const void*>(g_lib.reset_device))) return 0;
  return g_lib.reset_device(g_lib.handle) == kFtOk ? 1 : 0;
}

u32 input(P, u32) {
  if (!usable(reinterpret_cast<const void*>(g_lib.read))) return 0;
  uint8_t b = 0;
  uint32_t got = 0;
  if (g_lib.read(g_lib.handle, &b, 1, &got) != kFtOk || got == 0) return 0;
  return b;
}

u32 output(P, u32, u32 value) {
  if (!usable(reinterpret_cast<const void*>(g_lib.write))) return 0;
  uint8_t b = static_cast<uint8_t>(value);
  uint32_t put = 0;
  g_lib.write(g_lib.handle, &b, 1, &put);
  return put;
}

u32 bytes_waiting(P) {
  if (!usable(reinterpret_cast<const void*>(g_lib.get_queue_status))) return 0;
  uint32_t waiting = 0;
  if (g_lib.get_queue_status(g_lib.handle, &waiting) != kFtOk) return 0;
  return waiting;
}

u32 input_multiple(P p, u32, void* buffer, u32 count) {
  if (!usable(reinterpret_cast<const void*>(g_lib.read)) || (!buffer && count)) return 0;
  uint32_t n = bytes_waiting(p);
  if (count < n) n = count;
  if (n > 0x8000) n = 0x8000;
  if (n == 0) return 0;
  uint32_t got = 0;
  if (g_lib.read(g_lib.handle, buffer, n, &got) != kFtOk) return 0;
  return got;
}

u32 output_multiple(P, u32, const void* buffer, u32 count) {
  if (!usable(reinterpret_cast<const void*>(g_lib.write)) || (!buffer && count)) return 0;
  uint32_t put = 0;
  g_lib.write(g_lib.handle, buffer, count, &put);
  return put;
}

u32 flush(P, u32 which) {
  if (!usable(reinterpret_cast<const void*>(g_lib.purge))) return 0;
  uint32_t mask = which >= 1 && which <= 3 ? which : 0;
  return g_lib.purge(g_lib.handle, mask) == kFtOk ? 1 : 0;
}

// Slot 12: the device index; opens the shared device unless it is open.
u32 set_address(P p, u32 index) {
  ftdi_of(p)->device_index = index;
  p->io_address = index;
  if (g_lib.handle) return 1;
  if (!g_lib.module || !g_lib.open) return 0;
  FT_HANDLE h = nullptr;
  if (g_lib.open(static_cast<int>(index), &h) != kFtOk || !h) return 0;
  g_lib.handle = h;
  if (g_lib.set_timeouts) g_lib.set_timeouts(h, 50, 250);
  return 1;
}

u32 set_hook(P p, u32 id, u32 value) {
  if (id != 30) return 0;
  // The value names the device 1-based; the library counts from 0.
  call<kSetIoAddress>(p, ftdi_of(p)->device_count == 1 || value == 0 ? 0u : value - 1);
  return 1;
}

u32 get_hook(P p, u32 id, u32* out) {
  if (!out) return 0;
  if (id == 12) {
    *out = bytes_waiting(p);
    return 1;
  }
  if (id == 84) {
    *out = 0;
    return 1;
  }
  return 0;
}

u32 destroy(P p) {
  u32 result = 1;
  if (ftdi_of(p)->device_count != 0 && g_lib.users > 0) {
    // Counted at creation: counted down once here.
    if (--g_lib.users == 0) {
      if (g_lib.handle && g_lib.close) result = g_lib.close(g_lib.handle) == kFtOk ? 1 : 0;
      unload_library();
    }
  }
  free_port(p);
  return result;
}

}  // namespace

Physical_port* create_ftdi_port() {
  Physical_port* p = allocate_port(sizeof(Ftdi_port));
  if (!p) return nullptr;
  Dorvik_HookGenericFcns(p);
  install_link_methods(p, {classname, initialize, reset_interface, flush, destroy, input, output, set_address,
                           input_multiple, output_multiple, bytes_waiting, set_hook, get_hook});
  if (g_lib.users == 0 && !g_lib.module) load_library();
  uint32_t count = 0;
  if (g_lib.module && g_lib.list_devices && g_lib.list_devices(&count, nullptr, kFtListNumberOnly) == kFtOk &&
      count != 0) {
    ftdi_of(p)->device_count = count;
    ++g_lib.users;
    return p;
  }
  // No device (or no library): nothing was counted; the library goes when unused.
  if (g_lib.users == 0) unload_library();
  free_port(p);
  return nullptr;
}

}  // namespace dorvik

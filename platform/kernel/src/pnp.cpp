// Loading drivers, the plug-and-play harness and its scripted lower driver,
// port I/O and debugger output.
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "internal.h"
#include "platform/device.h"
#include "platform/os.h"

namespace kn {

// One driver, on the heap from run_entry until unload_driver. object.extension points at the
// extension member beside it, so a LoadedDriver must stay at its address. library is null when the
// driver came in as a plain entry routine.
struct LoadedDriver {
  void* library;
  DriverObject object;
  DriverExtension extension;
  std::string name;
};

// One simulated card. The extension of its physical device holds a pointer back to it, which is
// how bus_dispatch finds the script, and list.descriptors points into resources, so the two change
// together.
struct PnpCard {
  LoadedDriver* driver;
  DeviceObject* physical;
  LowerDriver lower;
  std::vector<ResourceDescriptor> resources;
  ResourceList list;
};

namespace {

using namespace detail;

// An address inside this library: drivers load from its folder.
const int g_anchor = 0;

// The bus driver below every card: it answers the requests the card's
// driver passes down, as the card's script says.
Status KN_CALL bus_dispatch(DeviceObject* device, Request* request) {
  auto* card = *static_cast<PnpCard**>(device->extension);
  StackLocation* s = current_stack(request);
  // The script governs only plug-and-play requests; any other request that reaches the bus
  // succeeds at once, whatever the mode.
  if (s->major != kMjPnp) {
    request->io_status.status = kSuccess;
    complete_request(request, 0);
    return kSuccess;
  }
  // For other minor codes the status already in the request is kept. A sender that put
  // kNotSupported there gets it back unless a driver above has changed it.
  bool handled = s->minor == kMnStartDevice || s->minor == kMnStopDevice || s->minor == kMnRemoveDevice;
  switch (card->lower.mode) {
    case LowerMode::Fail:
      request->io_status.status = card->lower.fail_status;
      complete_request(request, 0);
      return card->lower.fail_status;
    case LowerMode::Pend:
      // Nothing completes here. The completion waits in the deferred queue until wait_for_event or
      // complete_pending_lower runs it, so the request must stay allocated until then.
      mark_pending(request);
      defer([request, handled] {
        if (handled) request->io_status.status = kSuccess;
        complete_request(request, 0);
      });
      return kPending;
    case LowerMode::Succeed:
    default:
      if (handled) request->io_status.status = kSuccess;
      // Read before completion, because completing hands the request back up the stack.
      Status status = request->io_status.status;
      complete_request(request, 0);
      return status;
  }
}

DriverObject& bus_driver() {
  // Built on first use and never freed. Each major function leads to bus_dispatch, so all cards
  // share this one driver object.
  static DriverObject* d = [] {
    auto* drv = new DriverObject{};
    for (auto& f : drv->major_function) f = bus_dispatch;
    return drv;
  }();
  return *d;
}

// Common end of both load_driver forms. It takes over library: on a failed entry the library is
// freed and null returned, otherwise unload_driver frees it later. For the name "kntest" the entry
// receives a registry path ending in \Services\kntest.
LoadedDriver* run_entry(DriverEntryRoutine entry, void* library, const char* name) {
  auto* d = new LoadedDriver{};
  d->library = library;
  d->name = name ? name : "";
  d->object.extension = &d->extension;
  std::string path = "\\Registry\\Machine\\System\\CurrentControlSet\\Services\\" + d->name;
  CountedString reg;
  init_counted_string(&reg, path.c_str());
  Status s;
  {
    std::lock_guard<std::recursive_mutex> g(kernel_lock());
    s = entry(&d->object, &reg);
  }
  set_last_status(s);
  if (!succeeded(s)) {
    if (library) os::free_library(library);
    delete d;
    return nullptr;
  }
  return d;
}

// Sends to the top of the card's stack, so the card's driver sees the request before the bus does.
// start_card and remove_card already hold the kernel lock when they call this, which works because
// the lock is recursive.
Status send_pnp_request(PnpCard* card, uint8_t minor, ResourceList* resources) {
  std::lock_guard<std::recursive_mutex> g(kernel_lock());
  DeviceObject* top = top_of_stack(card->physical);
  Request* r = allocate_request(top);
  StackLocation* s = next_stack(r);
  s->major = kMjPnp;
  s->minor = minor;
  s->parameters.start.raw = resources;
  s->parameters.start.translated = resources;
  // The starting answer, which stands if no driver in the stack handles the request.
  r->io_status.status = kNotSupported;
  Status status = send_request(top, r);
  free_request(r);
  return status;
}

}  // namespace

LoadedDriver* load_driver(const char* name) {
  void* lib = os::load_library_beside(&g_anchor, name);
  if (!lib) {
    set_last_status(kObjectNameNotFound);
    return nullptr;
  }
  auto entry = reinterpret_cast<DriverEntryRoutine>(os::find_symbol(lib, "DriverEntry"));
  if (!entry) {
    // run_entry is not reached on this path, so the library has to be released here.
    os::free_library(lib);
    set_last_status(kObjectNameNotFound);
    return nullptr;
  }
  return run_entry(entry, lib, name);
}

LoadedDriver* load_driver(DriverEntryRoutine entry, const char* name) { return run_entry(entry, nullptr, name); }

void unload_driver(LoadedDriver* driver) {
  if (!driver) return;
  {
    std::lock_guard<std::recursive_mutex> g(kernel_lock());
    // Runs before the library is freed, because the routine's code may lie in that library.
    if (driver->object.unload) driver->object.unload(&driver->object);
  }
  if (driver->library) os::free_library(driver->library);
  delete driver;
}

DriverObject* driver_object(LoadedDriver* driver) { return driver ? &driver->object : nullptr; }

// Creates the physical device, ties it to the card, then lets the driver's add routine build on
// top. The pointer must be in the extension before that routine runs, since a request passed down
// would make bus_dispatch read it.
PnpCard* add_card(LoadedDriver* driver, const LowerDriver& lower) {
  std::lock_guard<std::recursive_mutex> g(kernel_lock());
  auto* card = new PnpCard{driver, nullptr, lower, {}, {0, nullptr}};
  DeviceObject* pdo = nullptr;
  create_device(&bus_driver(), sizeof(PnpCard*), nullptr, 0x22, 0, false, &pdo);
  *static_cast<PnpCard**>(pdo->extension) = card;
  pdo->flags &= ~kDoDeviceInitializing;
  card->physical = pdo;
  // With no driver or no add routine the card is refused with kNotSupported, and the device and
  // card made above are deleted again.
  AddDeviceRoutine add = driver && driver->object.extension ? driver->object.extension->add_device : nullptr;
  Status s = add ? add(&driver->object, pdo) : kNotSupported;
  set_last_status(s);
  if (!succeeded(s)) {
    delete_device(pdo);
    delete card;
    return nullptr;
  }
  return card;
}

void set_lower_driver(PnpCard* card, const LowerDriver& lower) {
  std::lock_guard<std::recursive_mutex> g(kernel_lock());
  // The bus reads the mode as each request arrives, so one already pended still completes as it
  // was deferred.
  card->lower = lower;
}

Status start_card(PnpCard* card, const std::vector<ResourceDescriptor>& resources) {
  std::lock_guard<std::recursive_mutex> g(kernel_lock());
  // The card keeps its own copy, so the descriptors outlive the caller's vector. The assignment
  // may move the storage, hence the pointer is taken afresh on each start.
  card->resources = resources;
  card->list.count = static_cast<uint32_t>(card->resources.size());
  card->list.descriptors = card->resources.data();
  return send_pnp_request(card, kMnStartDevice, &card->list);
}

Status stop_card(PnpCard* card) { return send_pnp_request(card, kMnStopDevice, nullptr); }

Status remove_card(PnpCard* card) {
  std::lock_guard<std::recursive_mutex> g(kernel_lock());
  // The request needs both the device and the card, so they go only afterwards, and they go
  // whatever status comes back. The card pointer is dead once this returns.
  Status s = send_pnp_request(card, kMnRemoveDevice, nullptr);
  delete_device(card->physical);
  delete card;
  return s;
}

Status send_pnp(PnpCard* card, uint8_t minor) { return send_pnp_request(card, minor, nullptr); }

DeviceObject* card_device(PnpCard* card) { return card ? card->physical->attached_device : nullptr; }

ResourceDescriptor port_resource(uint32_t start, uint32_t length) {
  ResourceDescriptor d{};
  d.type = kResourcePort;
  d.share_disposition = kShareDeviceExclusive;
  d.flags = kPortIo;
  d.u.port.start = start;
  d.u.port.length = length;
  return d;
}

ResourceDescriptor interrupt_resource(uint32_t vector, uint32_t level, bool latched, uint8_t share) {
  ResourceDescriptor d{};
  d.type = kResourceInterrupt;
  d.share_disposition = share;
  d.flags = latched ? kInterruptLatched : kInterruptLevelSensitive;
  d.u.interrupt.vector = vector;
  d.u.interrupt.level = level;
  d.u.interrupt.affinity = 1;
  return d;
}

// ---- Port I/O and debugger output ----------------------------------------------------------
uint32_t read_port_ulong(uint32_t port) { return os::io_port_read(port, 4); }

void write_port_ulong(uint32_t port, uint32_t value) { os::io_port_write(port, value, 4); }

void debug_print(const char* format, ...) {
  char text[512];
  va_list args;
  va_start(args, format);
  // Longer text is cut to 511 characters plus the terminator.
  vsnprintf(text, sizeof text, format, args);
  va_end(args);
  os::debug_output(text);
}

}  // namespace kn

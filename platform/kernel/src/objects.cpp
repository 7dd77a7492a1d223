// Driver and device objects, names and links, requests and their stack
// locations, and the adapter that turns the platform's device calls on a
// link's name into requests.
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>

#include "internal.h"
#include "platform/device.h"

namespace kn {
namespace detail {

// Recursive because a request holds the lock while the driver's dispatch routine runs, and that
// routine calls back into functions such as allocate_pool that take it again. The mutex is never
// destroyed, so it stays usable during program exit.
std::recursive_mutex& kernel_lock() {
  static std::recursive_mutex* lock = new std::recursive_mutex;
  return *lock;
}

namespace {

// Drivers hold the address of `object`, which is also the key in Objects::devices. Deleting the
// record therefore ends the life of the device object.
struct DeviceRecord {
  DeviceObject object;
  std::string name;  // empty for an unnamed device
};

struct Objects {
  std::map<std::string, DeviceObject*> names;  // device names
  // A link holds the device's name, not a pointer, so it may exist before the device does and
  // outlive it; the name is looked up at each request.
  std::map<std::string, std::string> links;    // link -> device name
  std::map<DeviceObject*, DeviceRecord*> devices;
  int uncompleted = 0;
  int overlong = 0;
};

Objects& objects() {
  static Objects* o = new Objects;
  return *o;
}

thread_local Status t_last_status = kSuccess;

// Copies by the counted length and doesn't look for a terminator. A null string or null text gives
// an empty string, which callers treat as unnamed.
std::string text_of(const CountedString* s) {
  if (!s || !s->text) return {};
  return std::string(s->text, s->length);
}

// "\DosDevices\X" or "\??\X" -> "\\.\X".
std::string user_name_of(const std::string& link) {
  // A link with neither prefix gives an empty name: it is then kept in the link table but not
  // offered to user programs.
  for (const char* prefix : {"\\DosDevices\\", "\\??\\"}) {
    size_t n = strlen(prefix);
    if (link.compare(0, n, prefix) == 0) return "\\\\.\\" + link.substr(n);
  }
  return {};
}

}  // namespace

void set_last_status(Status status) { t_last_status = status; }

DeviceObject* top_of_stack(DeviceObject* device) {
  while (device && device->attached_device) device = device->attached_device;
  return device;
}

DeviceObject* find_device(const std::string& name) {
  auto& o = objects();
  auto it = o.names.find(name);
  return it == o.names.end() ? nullptr : it->second;
}

// `current` starts one past the last location, so next_stack gives the top driver's slot. For a
// stack of two, current is 2, the top driver uses stack[1] and the one below it stack[0]. The
// caller fills next_stack before sending.
Request* allocate_request(DeviceObject* top) {
  auto* r = static_cast<Request*>(calloc(1, sizeof(Request)));
  r->stack_count = top->stack_size;
  r->current = top->stack_size;
  r->stack = static_cast<StackLocation*>(calloc(static_cast<size_t>(top->stack_size), sizeof(StackLocation)));
  r->io_status.status = kSuccess;
  return r;
}

Status send_request(DeviceObject* top, Request* request) {
  Status status = call_driver(top, request);
  // A request the driver stack holds pending finishes when the put-off work runs.
  while (!request->completed && status == kPending && run_deferred()) {
  }
  // A routine that answered kPending is judged by the status the request finally completed with.
  // If it pends and deferred work then completes the request with kUnsuccessful, the result is
  // kUnsuccessful. Any other returned status is passed on as it is, and a request still incomplete
  // is counted.
  if (!request->completed) {
    objects().uncompleted++;
  } else if (status == kPending) {
    status = request->io_status.status;
  }
  set_last_status(status);
  return status;
}

// Frees the request and its stack locations only; the system buffer and MDL belong to whoever
// attached them.
void free_request(Request* request) {
  free(request->stack);
  free(request);
}

}  // namespace detail

using namespace detail;

// Keeps the pointer and copies no text, so `text` must outlive the counted string. "abc" gives
// length 3 and maximum 4, the latter including the terminator.
void init_counted_string(CountedString* s, const char* text) {
  size_t n = text ? strlen(text) : 0;
  s->length = static_cast<uint16_t>(n);
  s->maximum = static_cast<uint16_t>(n + 1);
  s->text = text;
}

// Enters the device in up to three places: the driver's device list, the device table and, if
// named, the name table. delete_device must undo each of them. A name collision is detected before
// anything is allocated.
Status create_device(DriverObject* driver, uint32_t extension_size, const CountedString* name, uint32_t type,
                     uint32_t characteristics, bool exclusive, DeviceObject** device) {
  std::lock_guard<std::recursive_mutex> g(kernel_lock());
  auto& o = objects();
  std::string n = text_of(name);
  if (!n.empty() && o.names.count(n)) return kObjectNameCollision;
  auto* rec = new DeviceRecord{};
  rec->name = n;
  DeviceObject& d = rec->object;
  d.driver = driver;
  // The extension starts zeroed and belongs to the device; delete_device frees it. With size 0 it
  // is null.
  d.extension = extension_size ? calloc(1, extension_size) : nullptr;
  d.type = type;
  d.flags = kDoDeviceInitializing | (exclusive ? uint32_t{kDoExclusive} : 0u);
  d.characteristics = characteristics;
  // A device alone needs one stack location; attach_device_to_stack raises this when it is placed
  // above another.
  d.stack_size = 1;
  if (driver) {
    d.next_device = driver->devices;
    driver->devices = &d;
  }
  o.devices[&d] = rec;
  if (!n.empty()) o.names[n] = &d;
  *device = &d;
  return kSuccess;
}

void delete_device(DeviceObject* device) {
  std::lock_guard<std::recursive_mutex> g(kernel_lock());
  auto& o = objects();
  auto it = o.devices.find(device);
  // A pointer missing from the table is ignored before anything is read through it.
  if (it == o.devices.end()) return;
  DeviceRecord* rec = it->second;
  if (DriverObject* drv = device->driver) {
    // Walks the links themselves rather than the devices, so removing the first device updates
    // drv->devices by the same assignment as any other. The attached_device field of a device
    // below isn't touched here; that is the work of detach_device.
    for (DeviceObject** p = &drv->devices; *p; p = &(*p)->next_device) {
      if (*p == device) {
        *p = device->next_device;
        break;
      }
    }
  }
  if (!rec->name.empty()) o.names.erase(rec->name);
  free(device->extension);
  o.devices.erase(it);
  delete rec;
}

// Attaches above whatever is on top now, which may not be `target` itself, and returns the device
// it landed on. The driver passes requests down to that one and hands it to detach_device later.
DeviceObject* attach_device_to_stack(DeviceObject* device, DeviceObject* target) {
  std::lock_guard<std::recursive_mutex> g(kernel_lock());
  DeviceObject* top = top_of_stack(target);
  if (!top || !device) return nullptr;
  top->attached_device = device;
  // Requests are sized by the top device's stack_size, so each driver in the stack needs one
  // location: above a device of size 1 this one gets 2.
  device->stack_size = static_cast<int8_t>(top->stack_size + 1);
  return top;
}

// Takes the lower device, as returned by attach_device_to_stack, not the one being detached.
void detach_device(DeviceObject* lower) {
  std::lock_guard<std::recursive_mutex> g(kernel_lock());
  if (lower) lower->attached_device = nullptr;
}

// ---- Links: the platform's device calls on "\\.\X" become requests ----------------
namespace {

// Stands behind one registered user name and turns each platform call into a single request, sent
// and finished within that call. It stores only the device name and finds the top of the stack
// afresh each time, so a device attached later also sees the requests.
class LinkDriver : public os::DeviceDriver {
 public:
  explicit LinkDriver(std::string device_name) : device_name_(std::move(device_name)) {}

  bool open(os::DeviceHandle, const std::string&, const os::DeviceOpen&) override {
    return simple(kMjCreate);
  }
  void close(os::DeviceHandle, const std::string&) override { simple(kMjClose); }

  bool ioctl(os::DeviceHandle, const std::string&, uint32_t code, const void* in, uint32_t in_size, void* out,
             uint32_t out_size, uint32_t* returned) override {
    std::lock_guard<std::recursive_mutex> g(kernel_lock());
    DeviceObject* top = target();
    if (!top) return false;
    Request* r = allocate_request(top);
    StackLocation* s = next_stack(r);
    s->major = kMjDeviceControl;
    s->parameters.control.code = code;
    s->parameters.control.input_length = in_size;
    s->parameters.control.output_length = out_size;
    uint32_t method = control_method(code);
    void* system = nullptr;
    Mdl* mdl = nullptr;
    if (method == kMethodBuffered) {
      // One buffer serves both directions, so it takes the larger size. With 8 bytes in and 32
      // out, it has 32 bytes: the input in the first 8, zeros in the rest. The driver's answer
      // overwrites the input.
      uint32_t size = in_size > out_size ? in_size : out_size;
      if (size) {
        system = malloc(size);
        memset(system, 0, size);
        if (in_size) memcpy(system, in, in_size);
      }
    } else if (method == kMethodInDirect || method == kMethodOutDirect) {
      // For the direct methods only the input is copied; the output buffer is reached through the
      // MDL, so the driver's writes land in the caller's memory.
      if (in_size) {
        system = malloc(in_size);
        memcpy(system, in, in_size);
      }
      if (out && out_size) {
        mdl = allocate_mdl(out, out_size);
        if (mdl && !succeeded(probe_and_lock_pages(mdl, kUserMode, kIoWriteAccess))) {
          free_mdl(mdl);
          mdl = nullptr;
        }
        // No MDL, or pages that couldn't be locked: the request is dropped before any driver sees
        // it. A failure injected with fail_pool can bring this about, because allocate_mdl counts
        // as a pool allocation.
        if (!mdl) {
          free(system);
          free_request(r);
          set_last_status(kInsufficientResources);
          return false;
        }
      }
    } else {
      // The remaining method passes the caller's pointers through unchanged, with no copy and no
      // page lock.
      s->parameters.control.type3_input = const_cast<void*>(in);
      r->user_buffer = out;
    }
    r->system_buffer = system;
    r->mdl = mdl;
    Status status = send_request(top, r);
    uint32_t info = r->io_status.information;
    // The driver's information length is cut to the caller's buffer before it is used as a copy
    // size. An answer of 40 for a 32-byte buffer is counted as overlong and becomes 32.
    if (info > out_size) {
      objects().overlong++;
      info = out_size;
    }
    // Only buffered requests need copying out. This must come before free(system), and info must
    // be read before free_request.
    if (method == kMethodBuffered && info && out && system) memcpy(out, system, info);
    *returned = info;
    if (mdl) {
      unlock_pages(mdl);
      free_mdl(mdl);
    }
    free(system);
    free_request(r);
    return succeeded(status);
  }

  bool read(os::DeviceHandle, const std::string&, void* buffer, uint32_t size, uint32_t* got) override {
    return transfer(kMjRead, buffer, size, got);
  }
  bool write(os::DeviceHandle, const std::string&, const void* buffer, uint32_t size, uint32_t* put) override {
    return transfer(kMjWrite, const_cast<void*>(buffer), size, put);
  }

 private:
  DeviceObject* target() {
    DeviceObject* d = find_device(device_name_);
    // The device may have been deleted while the link remains; the status tells that apart from a
    // driver's own failure.
    if (!d) set_last_status(kNotSupported);
    return top_of_stack(d);
  }

  bool simple(uint8_t major) {
    std::lock_guard<std::recursive_mutex> g(kernel_lock());
    DeviceObject* top = target();
    if (!top) return false;
    Request* r = allocate_request(top);
    next_stack(r)->major = major;
    Status status = send_request(top, r);
    free_request(r);
    return succeeded(status);
  }

  // Buffered reads and writes: one system buffer of the request's length.
  bool transfer(uint8_t major, void* buffer, uint32_t size, uint32_t* done) {
    std::lock_guard<std::recursive_mutex> g(kernel_lock());
    DeviceObject* top = target();
    if (!top) return false;
    Request* r = allocate_request(top);
    StackLocation* s = next_stack(r);
    s->major = major;
    // Writes use the `read` parameters for their length too.
    s->parameters.read.length = size;
    void* system = nullptr;
    if (size) {
      system = calloc(1, size);
      // A write hands the driver a copy of the caller's data; a read starts from zeros, so bytes
      // the driver reports but didn't fill come back as 0.
      if (major == kMjWrite) memcpy(system, buffer, size);
    }
    r->system_buffer = system;
    Status status = send_request(top, r);
    uint32_t info = r->io_status.information;
    // The information length is limited only for reads, where it sets the size of the copy into
    // the caller's buffer; for writes it is reported as the driver gave it.
    if (major == kMjRead) {
      if (info > size) {
        objects().overlong++;
        info = size;
      }
      if (info) memcpy(buffer, system, info);
    }
    *done = info;
    free(system);
    free_request(r);
    return succeeded(status);
  }

  std::string device_name_;
};

}  // namespace

// Doesn't check that the device exists. An empty link name is answered with the same status as a
// duplicate.
Status create_symbolic_link(const CountedString* link, const CountedString* device_name) {
  std::lock_guard<std::recursive_mutex> g(kernel_lock());
  auto& o = objects();
  std::string l = text_of(link), d = text_of(device_name);
  if (l.empty() || o.links.count(l)) return kObjectNameCollision;
  std::string user = user_name_of(l);
  o.links[l] = d;
  if (!user.empty()) os::register_device(user, std::make_shared<LinkDriver>(d));
  return kSuccess;
}

Status delete_symbolic_link(const CountedString* link) {
  std::lock_guard<std::recursive_mutex> g(kernel_lock());
  auto& o = objects();
  std::string l = text_of(link);
  // erase returns the number of entries removed, so an unknown link stops here and no user name is
  // unregistered for it.
  if (!o.links.erase(l)) return kObjectNameNotFound;
  std::string user = user_name_of(l);
  if (!user.empty()) os::unregister_device(user);
  return kSuccess;
}

// ---- Requests ---------------------------------------------------------------------------
StackLocation* current_stack(Request* request) { return &request->stack[request->current]; }

// The location of the driver below. It needs `current` of at least 1, so the bottom driver has
// none.
StackLocation* next_stack(Request* request) { return &request->stack[request->current - 1]; }

void copy_stack_to_next(Request* request) {
  StackLocation* cur = current_stack(request);
  StackLocation* next = next_stack(request);
  *next = *cur;
  // The copied routine belongs to the driver above; left in place, it would run a second time, one
  // level too low. Clearing control also keeps a pending mark from carrying down.
  next->completion = nullptr;
  next->context = nullptr;
  next->control = 0;
}

// Cancels the decrement in call_driver, so the lower driver gets this driver's own location:
// current 1 becomes 2, then 1 again. No completion routine may be set after this, since next_stack
// is now the driver's own location and holds the routine of the driver above.
void skip_current_stack(Request* request) { request->current++; }

void mark_pending(Request* request) { current_stack(request)->control |= kSlPendingReturned; }

void set_completion_routine(Request* request, CompletionRoutine routine, void* context, bool on_success,
                            bool on_error, bool on_cancel) {
  // The routine is stored in the lower driver's location, because it runs when that location is
  // completed. Call this after copy_stack_to_next, which clears these fields.
  StackLocation* next = next_stack(request);
  next->completion = routine;
  next->context = context;
  next->control = static_cast<uint8_t>((on_success ? kSlInvokeOnSuccess : 0) | (on_error ? kSlInvokeOnError : 0) |
                                       (on_cancel ? kSlInvokeOnCancel : 0));
}

Status call_driver(DeviceObject* device, Request* request) {
  // Moves down to the location the caller prepared through next_stack. Every path that finds no
  // routine to call still completes the request, so send_request doesn't count it as uncompleted.
  request->current--;
  if (request->current < 0 || !device || !device->driver) {
    // Put back before completing, since complete_request starts at `current` and would otherwise
    // index the stack at -1.
    request->current++;
    request->io_status.status = kInvalidParameter;
    complete_request(request, 0);
    return kInvalidParameter;
  }
  StackLocation* s = current_stack(request);
  // Recorded so that complete_request can pass this device to the completion routine the driver
  // sets one location below.
  s->device = device;
  DispatchRoutine routine = device->driver->major_function[s->major];
  if (!routine) {
    request->io_status.status = kNotSupported;
    complete_request(request, 0);
    return kNotSupported;
  }
  return routine(device, request);
}

void complete_request(Request* request, int8_t) {
  // Climbs from the location of the driver that completes the request to the top. In a stack of
  // two completed at the bottom, it visits stack[0], whose routine was set by the upper driver,
  // then stack[1].
  for (int i = request->current; i < request->stack_count; ++i) {
    request->current = static_cast<int8_t>(i);
    StackLocation& loc = request->stack[i];
    request->pending_returned = (loc.control & kSlPendingReturned) ? 1 : 0;
    // Worked out afresh at each level, because a completion routine may have changed the status
    // for those above.
    bool ok = succeeded(request->io_status.status);
    bool invoke = loc.completion && (ok ? (loc.control & kSlInvokeOnSuccess) : (loc.control & kSlInvokeOnError));
    if (invoke) {
      // The routine in location i was set by the driver one level up, so its device is in location
      // i + 1. Above the top location there is no driver, and the routine gets null.
      DeviceObject* owner = i + 1 < request->stack_count ? request->stack[i + 1].device : nullptr;
      Status r = loc.completion(owner, request, loc.context);
      // The driver has taken the request back, so the climb stops with `completed` still 0. With
      // current at its own location, a later complete_request by that driver resumes from there
      // and doesn't run this routine again.
      if (r == kMoreProcessingRequired) {
        request->current = static_cast<int8_t>(i + 1);
        return;
      }
    } else if (request->pending_returned && i + 1 < request->stack_count) {
      // With no routine run at this level, the pending mark is carried up here, so a driver
      // further up still sees pending_returned set.
      request->stack[i + 1].control |= kSlPendingReturned;
    }
  }
  request->current = request->stack_count;
  // send_request watches this flag to stop running deferred work; it is set only once the climb
  // has passed the top location.
  request->completed = 1;
}

// ---- Manager-side queries ------------------------------------------------------------------
Status last_status() { return t_last_status; }

bool device_name_exists(const std::string& name) {
  std::lock_guard<std::recursive_mutex> g(kernel_lock());
  return objects().names.count(name) != 0;
}

bool symbolic_link_exists(const std::string& link) {
  std::lock_guard<std::recursive_mutex> g(kernel_lock());
  return objects().links.count(link) != 0;
}

int uncompleted_requests() {
  std::lock_guard<std::recursive_mutex> g(kernel_lock());
  return objects().uncompleted;
}

int overlong_answers() {
  std::lock_guard<std::recursive_mutex> g(kernel_lock());
  return objects().overlong;
}

int live_device_objects() {
  std::lock_guard<std::recursive_mutex> g(kernel_lock());
  return static_cast<int>(objects().devices.size());
}

}  // namespace kn

// What the USB 2 camera links share: the library loader with per-type use
// counts, creation and destroy, pipes, command transfers, the start and stop
// handshake, the shared long parameters and the data thread.
#include "usb2_link.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <thread>

#include "platform/os.h"

namespace dorvik {
namespace usb2 {

// Carries a camera link from library load to teardown, with one data thread per link that reads
// frames straight into the host's buffer. The host side changes stream settings and request flags
// under the state lock, and the thread answers through events and flags of its own. A stream needs
// open pipes and a running thread: start_stream clears idle, wakes the thread and waits until it
// reports ready. An abort sends the thread back to idle, or out of its loop when a stop was
// requested. Byte totals have a separate lock, and the two locks are not held together here.
const Usbd_guid kGuid = {0xB0FB3FB4, 0xAD95, 0x4A5C, {0x97, 0x4D, 0xD5, 0x9E, 0xB3, 0xD8, 0x31, 0x71}};

namespace {

// One table serves every link type, although each type counts its own users in its Modules.
// Release leaves the pointers in place, so a call through them needs a use count that is still
// held.
Bindings g_fn;
const int kAnchor = 0;  // an address inside this library, to find its folder

template <typename F> void bind(void* lib, F& slot, const char* name) {
  slot = reinterpret_cast<F>(os::find_symbol(lib, name));
}

void bind_all(void* lib) {
  bind(lib, g_fn.get_dev_count, "USBDRVD_GetDevCount");
  bind(lib, g_fn.open_device, "USBDRVD_OpenDevice");
  bind(lib, g_fn.close_device, "USBDRVD_CloseDevice");
  bind(lib, g_fn.get_device_descriptor, "USBDRVD_GetDeviceDescriptor");
  bind(lib, g_fn.get_endpoint_descriptor, "USBDRVD_GetEndpointDescriptor");
  bind(lib, g_fn.get_device_path, "USBDRVD_GetDevicePath");
  bind(lib, g_fn.pipe_open, "USBDRVD_PipeOpen");
  bind(lib, g_fn.pipe_close, "USBDRVD_PipeClose");
  bind(lib, g_fn.pipe_read, "USBDRVD_PipeRead");
  bind(lib, g_fn.pipe_write, "USBDRVD_PipeWriteTimeout");
  bind(lib, g_fn.request_in, "USBDRVD_VendorOrClassRequestIn");
  bind(lib, g_fn.request_out, "USBDRVD_VendorOrClassRequestOut");
  bind(lib, g_fn.reset_parent_port, "USBDRVD_ResetParentPort");
}

// All or nothing: with one entry point missing, acquire drops the library, so later calls need no
// null check. cancel_io is not tested here, and its callers check it themselves.
bool bound() {
  return g_fn.get_dev_count && g_fn.open_device && g_fn.close_device && g_fn.get_device_descriptor &&
         g_fn.get_endpoint_descriptor && g_fn.get_device_path && g_fn.pipe_open && g_fn.pipe_close &&
         g_fn.pipe_read && g_fn.pipe_write && g_fn.request_in && g_fn.request_out && g_fn.reset_parent_port;
}

// Waits for an event the data thread sets. On the virtual clock each look
// moves time by 1 ms and leaves the thread a moment of real time.
bool await_thread_event(os::EventHandle e, uint32_t timeout_ms) {
  const uint32_t start = os::tick_count();
  for (;;) {
    // The look comes before the time check, so an event that is already set is seen even with a
    // zero time-out. A successful look also consumes an auto-reset event.
    if (os::wait_for_event(e, 0) == os::kWaitObject0) return true;
    if (os::tick_count() - start >= timeout_ms) return false;
    if (os::virtual_clock()) os::advance_clock(1);
    std::this_thread::sleep_for(std::chrono::microseconds(os::virtual_clock() ? 100 : 1000));
  }
}

// Polls a flag of the thread every 1 ms (no limit: the thread always gets there).
template <typename Pred> void poll_until(Link* l, Pred pred) {
  for (;;) {
    {
      // The predicate runs under the state lock, so it must not take that lock itself, nor may the
      // caller hold it. The lock is dropped before sleeping so that the thread can change the
      // flags being watched.
      std::lock_guard<std::mutex> g(l->state);
      if (pred()) return;
    }
    os::sleep_ms(1);
    std::this_thread::sleep_for(std::chrono::microseconds(100));
  }
}

// Accepts an empty handle and zeroes the slot, which lets destroy run on a link whose creation
// stopped halfway.
void close_event(os::EventHandle& e) {
  if (e) os::close_event(e);
  e = 0;
}

// Device numbers start at 1, and 0 stands for the first device. The stored number keeps its 0;
// callers that need a real device go through here.
uint32_t device_number_of(const Link* l) { return l->device_number == 0 ? 1 : l->device_number; }

}  // namespace

Bindings& fn() { return g_fn; }

bool acquire(Modules& m) {
  // Failing to find CancelIo does not fail the link. The cancel count rises only while a handle is
  // held, and a later acquire tries the load again.
  if (m.cancel_module == nullptr) {
    void* lib = os::load_library_beside(&kAnchor, "PlatformOs");
    void* cancel = lib ? os::find_symbol(lib, "CancelIo") : nullptr;
    if (lib && cancel) {
      m.cancel_module = lib;
      g_fn.cancel_io = reinterpret_cast<int (*)(uint32_t)>(cancel);
    } else if (lib) {
      os::free_library(lib);
    }
  }
  if (m.cancel_module) ++m.cancel_users;
  if (m.usbdrvd_users == 0 && m.usbdrvd == nullptr) {
    void* lib = os::load_library_beside(&kAnchor, "USBDRVD");
    if (lib) {
      bind_all(lib);
      if (bound()) {
        m.usbdrvd = lib;
      } else {
        os::free_library(lib);
      }
    }
  }
  // The cancel count may already have been raised at this point. create_common evens it out by
  // calling destroy, which calls release even after a failed acquire.
  if (m.usbdrvd == nullptr) return false;
  ++m.usbdrvd_users;
  return true;
}

void release(Modules& m) {
  // The tests against 0 matter after a failed acquire, which raised no USBDRVD count. Each library
  // is freed when its own count reaches 0, so one may go before the other.
  if (m.usbdrvd_users > 0) --m.usbdrvd_users;
  if (m.cancel_users > 0) --m.cancel_users;
  if (m.usbdrvd_users == 0 && m.usbdrvd) {
    os::free_library(m.usbdrvd);
    m.usbdrvd = nullptr;
  }
  if (m.cancel_users == 0 && m.cancel_module) {
    os::free_library(m.cancel_module);
    m.cancel_module = nullptr;
  }
}

// ---- Creation and destroy -------------------------------------------------------

Physical_port* create_common(const Kind* kind, Modules* modules, uint32_t device_number) {
  Physical_port* p = allocate_port(sizeof(Usb2_port));
  if (!p) return nullptr;
  Dorvik_HookGenericFcns(p);
  Link* l = new (std::nothrow) Link();
  if (!l) {
    free_port(p);
    return nullptr;
  }
  // From here on destroy can find the link, so the later failures go through destroy instead of
  // freeing pieces one by one.
  reinterpret_cast<Usb2_port*>(p)->link = l;
  l->kind = kind;
  l->modules = modules;
  l->port = p;
  l->overwrite_mode = 2;
  install<kDestroy>(p, destroy);
  bool have = acquire(*modules);
  if (have) l->device_count = g_fn.get_dev_count(&kGuid);
  l->device_number = device_number;
  if (!have || l->device_count == 0) {
    destroy(p);
    return nullptr;
  }
  l->device = g_fn.open_device(device_number_of(l), kUsbdOverlappedFlag, &kGuid);
  // The path is kept as the identity of the device found at creation; present compares against it
  // later.
  g_fn.get_device_path(device_number_of(l), &kGuid, l->device_path, sizeof l->device_path);
  // The first argument selects manual reset. The frame and resume events reset themselves, so one
  // set wakes one wait, while the abort event stays set until the thread resets it in on_abort.
  l->frame_event = os::create_event(false, false, nullptr);
  l->thread_ended = os::create_event(kind->manual_reset_thread_end, false, nullptr);
  l->abort_event = os::create_event(true, false, nullptr);
  l->resume_event = os::create_event(false, false, nullptr);
  l->total_lock = new (std::nothrow) os::CriticalSection();
  if (!l->device || !l->frame_event || !l->thread_ended || !l->abort_event || !l->resume_event || !l->total_lock) {
    destroy(p);
    return nullptr;
  }
  return p;
}

bool create_named_events(Link* l) {
  char name[64];
  // The names count from 0 and device numbers from 1, so device 1, or a stored 0, gives "Check USB
  // Errors0".
  const int index = static_cast<int>(device_number_of(l)) - 1;
  l->ready_event = os::create_event(true, false, nullptr);
  snprintf(name, sizeof name, "Check Controller Overrun%d", index);
  l->overrun_event = os::create_event(true, false, name);
  snprintf(name, sizeof name, "Check USB Errors%d", index);
  l->error_event = os::create_event(true, false, name);
  return l->ready_event && l->overrun_event && l->error_event;
}

u32 destroy(P port) {
  Link* l = link_of(port);
  if (!l) {
    free_port(port);
    return 1;
  }
  // The thread has to be stopped before anything else, because it uses the pipes, the device
  // handle and the events that are closed below.
  bool thread_gone = stop_thread(l);
  {
    std::lock_guard<std::mutex> g(l->state);
    l->alive = false;
  }
  // Every pipe a link type may have open, in the order it opens them.
  static const uint32_t kAll[6] = {4, 5, 2, 3, 1, 0};
  for (uint32_t p : kAll)
    if (p < l->kind->pipe_count && l->pipe[p]) {
      g_fn.pipe_close(l->pipe[p]);
      l->pipe[p] = nullptr;
    }
  l->pipes_open = false;
  if (l->device) g_fn.close_device(l->device);
  l->device = 0;
  close_event(l->frame_event);
  close_event(l->thread_ended);
  close_event(l->abort_event);
  close_event(l->resume_event);
  close_event(l->ready_event);
  close_event(l->overrun_event);
  close_event(l->error_event);
  // Comes after the last pipe and device close, since those calls go through the library that this
  // may unload.
  release(*l->modules);
  if (!thread_gone) {
    // A thread that would not end may still use the link: leave it allocated.
    os::debug_output("USB 2 link: the data thread did not end; its port record is left allocated\n");
    return 0;
  }
  delete l->total_lock;
  delete l;
  free_port(port);
  return 1;
}

// ---- Pipes and transfers --------------------------------------------------------

bool open_pipes(Link* l, const uint32_t* order, uint32_t n) {
  for (uint32_t i = 0; i < n; ++i) {
    uint32_t p = order[i];
    if (l->pipe[p]) continue;
    l->pipe[p] = g_fn.pipe_open(device_number_of(l), p, kUsbdOverlappedFlag, &kGuid);
    if (!l->pipe[p]) {
      // Closes the entries before the failed one. With order {1, 2, 0} and a failure on pipe 0, i
      // is 2, so pipes 1 and 2 are closed again.
      close_pipes(l, order, i);
      return false;
    }
  }
  return true;
}

void close_pipes(Link* l, const uint32_t* order, uint32_t n) {
  for (uint32_t i = 0; i < n; ++i) {
    uint32_t p = order[i];
    if (l->pipe[p]) g_fn.pipe_close(l->pipe[p]);
    l->pipe[p] = nullptr;
  }
}

namespace {
// Pipes a call needs: open for the call when the set is closed.
struct PipeScope {
  PipeScope(Link* l, std::initializer_list<uint32_t> pipes) : link(l) {
    // With the full set open there is nothing to do: ok stays true and opened stays false, so the
    // destructor leaves the shared pipes alone.
    if (l->pipes_open) return;
    for (uint32_t p : pipes) order[count++] = p;
    ok = open_pipes(l, order, count);
    opened = ok;
  }
  ~PipeScope() {
    if (opened) close_pipes(link, order, count);
  }
  Link* link;
  uint32_t order[4] = {};
  uint32_t count = 0;
  bool ok = true;
  bool opened = false;
};
}  // namespace

// Lends the link a device handle for one call. A handle that is already open is used as it is, and
// opened_here stays false so that the destructor does not close it under its owner.
DeviceScope::DeviceScope(Link* l) : link(l), opened_here(false) {
  if (l->device) return;
  l->device = g_fn.open_device(device_number_of(l), kUsbdOverlappedFlag, &kGuid);
  opened_here = l->device != 0;
}

DeviceScope::~DeviceScope() {
  if (opened_here && link->device) {
    g_fn.close_device(link->device);
    link->device = 0;
  }
}

// Returns the number of bytes the library reports as written, which is 0 when the pipe could not
// be opened.
uint32_t pipe_write(Link* l, uint32_t pipe, const void* data, uint32_t n, int32_t timeout_ms) {
  PipeScope scope(l, {pipe});
  if (!scope.ok || !l->pipe[pipe]) return 0;
  uint32_t put = 0;
  g_fn.pipe_write(l->pipe[pipe], data, n, &put, timeout_ms);
  return put;
}

bool command_read(Link* l, uint32_t read_pipe, void* buffer, uint32_t length, uint32_t command_pipe,
                  const void* command, uint32_t command_length) {
  PipeScope scope(l, {read_pipe, command_pipe});
  if (!scope.ok || !l->pipe[read_pipe] || !l->pipe[command_pipe]) return false;
  os::Overlapped ov = {};
  ov.event = os::create_event(true, false, nullptr);
  if (!ov.event) return false;
  uint32_t got = 0;
  // The read is queued before the command is sent, so that the reply finds a buffer waiting. A
  // read still in progress counts as queued, and any other error means the command is not sent at
  // all.
  bool queued = g_fn.pipe_read(l->pipe[read_pipe], buffer, length, &got, &ov) != 0 ||
                os::last_error() == os::kErrorIoPending;
  bool ok = false;
  if (queued) {
    uint32_t sent = 0;
    g_fn.pipe_write(l->pipe[command_pipe], command, command_length, &sent, 10000);
    if (os::wait_for_event(ov.event, 10000) == os::kWaitObject0) {
      // The result says whether the read completed, not how much arrived; the received count stays
      // local.
      ok = os::get_overlapped_result(l->pipe[read_pipe]->file_handle, &ov, &got);
    } else {
      // Not answered: cancel and wait for the end, so the read can never
      // complete later into the caller's buffer or this record.
      if (g_fn.cancel_io) g_fn.cancel_io(l->pipe[read_pipe]->file_handle);
      while (os::overlapped_pending(&ov)) std::this_thread::yield();
    }
  }
  os::close_event(ov.event);
  return ok;
}

// Works with or without an open device, as DeviceScope opens one for the call if needed. A device
// that cannot be opened gives 0, the same as a request that returns 0.
uint32_t vendor_in(Link* l, uint32_t request, void* buffer, uint32_t length) {
  DeviceScope d(l);
  if (!l->device) return 0;
  return g_fn.request_in(l->device, 2, 0, request, 0, 0, buffer, length);
}

uint32_t vendor_out(Link* l, uint32_t request, uint32_t value, const void* buffer, uint32_t length) {
  DeviceScope d(l);
  if (!l->device) return 0;
  return g_fn.request_out(l->device, 2, 0, request, value, 0, buffer, length);
}

// Asks for the path at this device number again and compares it with the one stored at creation. A
// different device that has taken the same number therefore counts as absent.
bool present(Link* l) {
  char now[256] = {};
  g_fn.get_device_path(device_number_of(l), &kGuid, now, sizeof now);
  return strcmp(now, l->device_path) == 0;
}

uint32_t collect_bytes(Link* l) {
  // Looks without waiting and consumes the event. Two frames of 4096 bytes finished between calls
  // set it once, so the next call returns 8192 and the one after returns 0. Bytes of a frame still
  // arriving are in the total too.
  if (os::wait_for_event(l->frame_event, 0) != os::kWaitObject0) return 0;
  os::CriticalSectionLock g(*l->total_lock);
  uint32_t n = l->byte_total;
  l->byte_total = 0;
  return n;
}

// ---- The data thread ------------------------------------------------------------

namespace {

// Progress of one data pipe. While a slot is being filled, received plus missing equals the frame
// size, and offset and length describe the next read from the start of the host buffer.
struct PipeRun {
  uint32_t number = 0;
  os::Overlapped ov = {};
  uint32_t slot = 0;      // the slot this pipe fills
  uint32_t received = 0;  // bytes of that slot's frame received on this pipe
  uint32_t missing = 0;
  uint32_t offset = 0, length = 0;  // the read to queue next
  bool rearm = true;
  bool queued = false;
};

// A snapshot of the stream settings, taken under one lock so that the sizes and the address belong
// together. The thread works from this copy while the host may already be changing the link.
struct Geometry {
  uint32_t frame = 0, chunk = 0, frames = 0, pipes = 1, buffer = 0;
  bool usable = false;
};

Geometry geometry(Link* l) {
  Geometry g;
  std::lock_guard<std::mutex> s(l->state);
  g.frame = l->frame_size;
  g.buffer = l->host_buffer;
  // No transfer limit: one read takes the whole frame.
  uint32_t limit = l->max_transfer ? l->max_transfer : g.frame;
  g.chunk = g.frame < limit ? g.frame : limit;
  // A remainder too small for a whole frame is left unused: a buffer of 3500 bytes with frames of
  // 1000 gives 3 slots.
  g.frames = g.frame ? l->buffer_size / g.frame : 0;
  g.usable = g.frame != 0 && g.frames >= 1 && l->host_buffer != 0;
  // The second pipe needs a slot of its own, so a buffer with a single slot runs on one pipe even
  // if the type has two.
  g.pipes = l->kind->two_data_pipes && g.frames > 1 ? 2 : 1;
  return g;
}

// Reads the limit from the link each time, unlike the chunk in the snapshot, so a new transfer
// limit takes effect within a running frame.
uint32_t limit_of(Link* l, uint32_t frame) {
  std::lock_guard<std::mutex> s(l->state);
  return l->max_transfer ? l->max_transfer : frame;
}

// The host's address is held in 32 bits and widened without sign, so the buffer must lie in the
// low 4 GB of the address space.
uint8_t* host_at(uint32_t buffer, uint32_t offset) {
  return reinterpret_cast<uint8_t*>(static_cast<uintptr_t>(buffer)) + offset;
}

// The thread's body and its private state. It queues overlapped reads, then waits for the active
// pipe, an abort or a quiet period; each finished read advances its slot and queues the next. It
// moves between idle and streaming until a stop is requested, and the PipeRun records are touched
// by this thread alone.
class DataThread {
 public:
  explicit DataThread(Link* l) : l_(l) {}

  uint32_t run() {
    for (PipeRun& r : runs_) {
      r.ov.event = os::create_event(true, false, nullptr);
    }
    spare_ = os::create_event(false, false, nullptr);
    // Reads are armed before the link is marked running, so the pipes can already be waiting when
    // the first start comes.
    arm_from_start();
    if (l_->kind->announce_frame) l_->kind->announce_frame(l_);
    {
      std::lock_guard<std::mutex> g(l_->state);
      // running and idle change under one lock: start_thread returns on running, and a start right
      // after it must find idle set or it would not wake the thread.
      l_->running = true;
      l_->idle = true;
    }
    if (wait_resume()) {
      rearm_if_needed();
      os::set_event(l_->ready_event);
      loop();
    }
    // The reads refer to these events and to the Overlapped records in this object, so they are
    // cancelled before either goes away.
    cancel_all();
    for (PipeRun& r : runs_) os::close_event(r.ov.event);
    os::close_event(spare_);
    {
      std::lock_guard<std::mutex> g(l_->state);
      l_->running = false;
      l_->stop_request = false;
      l_->aborting = false;
    }
    // Set after the flags are cleared, so whoever sees the event also sees running false.
    os::set_event(l_->thread_ended);
    return 0;
  }

 private:
  bool stop_requested() {
    std::lock_guard<std::mutex> g(l_->state);
    return l_->stop_request;
  }
  bool abort_requested() {
    std::lock_guard<std::mutex> g(l_->state);
    return l_->abort_request;
  }

  // Idle until resumed; false when resumed to stop.
  bool wait_resume() {
    os::EventHandle list[1] = {l_->resume_event};
    for (;;) {
      // Checked before the wait as well as after it, so a stop requested earlier ends the thread
      // without needing another wake-up.
      if (stop_requested()) return false;
      os::wait_for_any(list, 1, os::kInfinite);
      if (stop_requested()) return false;
      std::lock_guard<std::mutex> g(l_->state);
      // start_stream clears idle before it sets the resume event. A wake-up with idle still set is
      // a leftover, and the thread waits again.
      if (!l_->idle) return true;
    }
  }

  void queue(PipeRun& r, uint32_t index) {
    Usbd_pipe* pipe = l_->pipe[r.number];
    if (!pipe) return;
    uint32_t got = 0;
    // The event must be cleared before the read is issued; clearing it afterwards could wipe out a
    // completion that came at once.
    os::reset_event(r.ov.event);
    bool done = fn().pipe_read(pipe, host_at(g_.buffer, r.offset), r.length, &got, &r.ov) != 0;
    if (done || os::last_error() == os::kErrorIoPending) {
      r.queued = true;
      std::lock_guard<std::mutex> g(l_->state);
      // queued belongs to the thread, while pending is its copy under the lock for
      // cancel_data_reads, which the host side calls.
      l_->pending[index] = true;
    }
  }

  void cancel_all() {
    for (uint32_t i = 0; i < 2; ++i) {
      PipeRun& r = runs_[i];
      if (r.queued && l_->pipe[r.number] && fn().cancel_io) fn().cancel_io(l_->pipe[r.number]->file_handle);
      r.queued = false;
      if (r.ov.event) os::reset_event(r.ov.event);
      std::lock_guard<std::mutex> g(l_->state);
      l_->pending[i] = false;
    }
  }

  // Reads as at the start of a stream: pipe k takes slot k.
  void arm_from_start() {
    cancel_all();
    g_ = geometry(l_);
    active_ = 0;
    {
      std::lock_guard<std::mutex> g(l_->state);
      l_->current_slot = 0;
    }
    {
      os::CriticalSectionLock g(*l_->total_lock);
      l_->byte_total = 0;
    }
    // Remembers what the reads were queued for, so rearm_if_needed can tell whether the host
    // changed it before the first start.
    armed_frame_ = g_.frame;
    armed_buffer_ = g_.buffer;
    armed_frames_ = g_.frames;
    if (!g_.usable) return;  // nothing fits the host's buffer: read nothing
    for (uint32_t k = 0; k < 2; ++k) {
      PipeRun& r = runs_[k];
      r.number = l_->kind->data_pipes[k];
      r.slot = k;
      r.received = 0;
      r.missing = g_.frame;
      // With frames of 1000 bytes, pipe run 0 starts at offset 0 and run 1 at 1000. Both records
      // are filled in, but a read is queued just for the runs in use.
      r.offset = k * g_.frame;
      r.length = g_.chunk;
      r.rearm = true;
      if (k < g_.pipes) queue(r, k);
    }
  }

  // Reads queued at thread start point at the old address and sizes if the host has set new ones
  // since. Such a change, or a read that never got queued, starts the arming over; otherwise the
  // waiting reads are kept.
  void rearm_if_needed() {
    Geometry now = geometry(l_);
    bool all_queued = true;
    for (uint32_t k = 0; k < now.pipes; ++k) all_queued = all_queued && runs_[k].queued;
    if (!all_queued || now.frame != armed_frame_ || now.buffer != armed_buffer_ || now.frames != armed_frames_)
      arm_from_start();
  }

  void loop() {
    while (!stop_requested()) {
      os::EventHandle list[3];
      // Only the active pipe's event is listened to; the unset spare event fills the other place.
      // If the other pipe finishes first, its event stays set until its turn, which keeps the
      // frames in order.
      if (active_ == 0) {
        list[0] = runs_[0].ov.event;
        list[1] = spare_;
      } else {
        list[0] = spare_;
        list[1] = runs_[1].ov.event;
      }
      list[2] = l_->abort_event;
      uint32_t chunk = g_.chunk;
      // Larger reads are given longer before they count as quiet. With a divisor of 2000, a chunk
      // of 1000000 bytes waits 500 + 1000 = 1500 ms.
      uint32_t timeout = chunk / l_->kind->timeout_divisor + 1000;
      uint32_t r = os::wait_for_any(list, 3, timeout);
      if (r == os::kWaitObject0 + 2) {
        if (!on_abort()) return;
      } else if (r == os::kWaitObject0 || r == os::kWaitObject0 + 1) {
        on_data(runs_[active_], active_);
      } else if (r == os::kWaitTimeout) {
        on_quiet();
      } else {
        return;  // the wait failed: the events are gone
      }
    }
  }

  void overrun_check() {
    if (!l_->kind->query_overrun) return;
    uint8_t flag = 0;
    if (l_->device && fn().request_in(l_->device, 2, 0, 0xAE, 0, 0, &flag, 1) && flag != 0)
      os::set_event(l_->overrun_event);
  }

  // A type that can ask the device sets the overrun event only on a nonzero answer. For the others
  // the silence itself counts as an overrun.
  void on_quiet() {
    if (l_->kind->query_overrun)
      overrun_check();
    else
      os::set_event(l_->overrun_event);
  }

  void fail_stream(PipeRun& r, uint32_t index, bool transfer_error) {
    r.rearm = false;
    {
      std::lock_guard<std::mutex> g(l_->state);
      // Raised before the abort is signalled, so that rearm refuses further reads until the loop
      // has handled the event in on_abort.
      l_->abort_request = true;
      if (transfer_error) l_->pending[index] = false;
    }
    // The port reset and the error event belong to failed transfers. A frame that receives too
    // many bytes just aborts the stream.
    if (transfer_error && l_->device) fn().reset_parent_port(l_->device);
    signal_abort(l_);
    if (transfer_error) os::set_event(l_->error_event);
  }

  void on_data(PipeRun& r, uint32_t index) {
    os::reset_event(r.ov.event);
    r.queued = false;
    uint32_t n = os::overlapped_bytes(&r.ov);
    {
      os::CriticalSectionLock g(*l_->total_lock);
      l_->byte_total += n;
    }
    Usbd_pipe* pipe = l_->pipe[r.number];
    // Zero bytes can mean an empty transfer, a failure or a cancelled read, and the overlapped
    // result tells them apart.
    if (n == 0) {
      uint32_t got = 0;
      if (!pipe || os::get_overlapped_result(pipe->file_handle, &r.ov, &got)) {
        rearm(r, index);  // an empty transfer: ask again
        return;
      }
      uint32_t e = os::last_error();
      if (e == os::kErrorGenFailure || (l_->kind->busy_is_error && e == os::kErrorBusy)) {
        fail_stream(r, index, true);
      } else if (e != os::kErrorOperationAborted) {
        rearm(r, index);  // a failure the link rides out: ask again
      }
      return;  // a cancelled read is not asked again
    }
    // More bytes than the frame still lacks means the stream has lost its frame boundary, so it is
    // aborted instead of being counted into the next slot.
    if (n > r.missing) {
      fail_stream(r, index, false);
      return;
    }
    r.missing -= n;
    r.received += n;
    const uint32_t limit = limit_of(l_, g_.frame);
    if (r.missing > 0) {
      // For slot 2, frames of 1000000 bytes and a limit of 400000, the reads start at 2000000,
      // 2400000 and 2800000, and the last one is 200000 long.
      r.offset = r.slot * g_.frame + r.received;
      uint32_t left = g_.frame - r.received;
      r.length = left < limit ? left : limit;
    } else {
      {
        std::lock_guard<std::mutex> g(l_->state);
        // slot_status is sized by start_stream and not by this snapshot, hence the bounds check.
        if (r.slot < l_->slot_status.size()) l_->slot_status[r.slot] = 1;
        l_->current_slot = g_.frames ? (l_->current_slot + 1) % g_.frames : 0;
      }
      os::set_event(l_->frame_event);
      overrun_check();
      r.received = 0;
      if (g_.frames <= 1 && l_->kind->hold_after_single_frame) {
        // One frame per start: a zero-length read holds the camera.
        r.offset = 0;
        r.length = 0;
      } else {
        // Each pipe steps over the slots the other one fills. With 2 pipes and 3 slots, pipe run 0
        // takes 0, 2, 1 and run 1 takes 1, 0, 2, so taken in turn the frames land in 0, 1, 2, 0,
        // 1, 2.
        r.slot = (r.slot + g_.pipes) % g_.frames;
        r.offset = r.slot * g_.frame;
        r.length = g_.chunk;
        r.missing = g_.frame;
      }
      // The turn passes after a whole frame, so the partial reads of one frame all stay on the
      // same pipe.
      if (g_.pipes == 2) active_ = 1 - active_;
    }
    {
      std::lock_guard<std::mutex> g(l_->state);
      // In mode 3 a slot still marked 1 must not be overwritten. The pipe then gets no further
      // read until arm_from_start sets rearm again.
      if (l_->overwrite_mode == 3 && r.slot < l_->slot_status.size() && l_->slot_status[r.slot] != 0) {
        r.rearm = false;  // the host still holds that slot
      }
    }
    rearm(r, index);
  }

  void rearm(PipeRun& r, uint32_t index) {
    if (abort_requested() || !r.rearm) return;
    queue(r, index);
    // missing is 0 here after the zero-length read that follows a single frame, and goes back to a
    // whole frame for what comes next.
    if (r.missing == 0) r.missing = g_.frame;
  }

  // Abort: cancel, go idle; false when resumed to stop.
  bool on_abort() {
    {
      std::lock_guard<std::mutex> g(l_->state);
      l_->abort_request = false;
    }
    cancel_all();
    os::reset_event(l_->abort_event);
    {
      os::CriticalSectionLock g(*l_->total_lock);
      // Bytes of the aborted stream are dropped, so they are not added to the first total of the
      // next one.
      l_->byte_total = 0;
    }
    {
      std::lock_guard<std::mutex> g(l_->state);
      // stop_stream waits for idle and start_stream for the end of aborting; setting both under
      // one lock keeps either from seeing a half-finished abort.
      l_->idle = true;
      l_->aborting = false;
    }
    if (!wait_resume()) return false;
    // The host may have changed sizes or address while the thread was idle, so the reads are built
    // afresh before ready is signalled.
    arm_from_start();
    os::set_event(l_->ready_event);
    return true;
  }

  Link* l_;
  PipeRun runs_[2];
  os::EventHandle spare_ = 0;
  Geometry g_;
  uint32_t active_ = 0;
  uint32_t armed_frame_ = 0, armed_buffer_ = 0, armed_frames_ = 0;
};

uint32_t thread_main(void* arg) {
  DataThread t(static_cast<Link*>(arg));
  return t.run();
}

}  // namespace

bool start_thread(Link* l) {
  // Only the handle of a thread that has already ended is dropped here, so callers must first
  // check that running is false.
  if (l->thread_exists) {
    os::close_thread(l->thread);
    l->thread_exists = false;
  }
  {
    std::lock_guard<std::mutex> g(l->state);
    l->stop_request = false;
    l->abort_request = false;
    l->aborting = false;
    l->running = false;
  }
  // The thread-ended event is manual-reset for some types and would still be set from the previous
  // thread.
  os::reset_event(l->thread_ended);
  os::reset_event(l->abort_event);
  l->thread = os::create_thread(thread_main, l);
  if (!l->thread) return false;
  l->thread_exists = true;
  os::set_thread_priority(l->thread, os::kThreadPriorityTimeCritical);
  // Returns once the thread has set running and idle, so start_stream can be called straight away.
  poll_until(l, [&] { return l->running; });
  return true;
}

bool stop_thread(Link* l) {
  if (!l->thread_exists) return true;
  {
    std::lock_guard<std::mutex> g(l->state);
    l->stop_request = true;
    l->abort_request = true;
  }
  // The thread may be waiting in the loop or in idle. The abort event wakes it from the first and
  // the resume event from the second, so both are set.
  if (l->abort_event) signal_abort(l);
  if (l->resume_event) os::set_event(l->resume_event);
  // The outcome is not used, because the thread handle checked below decides whether the thread
  // has ended.
  await_thread_event(l->thread_ended, 5000);
  bool ended = os::wait_for_thread(l->thread, 0) == os::kWaitObject0;
  if (!ended) {
    // It has signalled its end and is returning; give it real time.
    for (int i = 0; i < 50000 && !ended; ++i) {
      std::this_thread::sleep_for(std::chrono::microseconds(100));
      ended = os::wait_for_thread(l->thread, 0) == os::kWaitObject0;
    }
  }
  if (!ended) return false;
  os::close_thread(l->thread);
  l->thread_exists = false;
  std::lock_guard<std::mutex> g(l->state);
  l->stop_request = false;
  l->running = false;
  return true;
}

// ---- Start, stop, long parameters -----------------------------------------------

bool start_stream(Link* l) {
  // A stream that is still aborting becomes idle first, so that the resume
  // below reaches the thread.
  poll_until(l, [&] { return !l->aborting || !l->running; });
  {
    std::lock_guard<std::mutex> g(l->state);
    // A buffer that cannot hold one frame is refused: the reads would run past it.
    if (l->frame_size == 0 || l->buffer_size < l->frame_size || l->host_buffer == 0) return false;
    l->frame_count = l->buffer_size / l->frame_size;
    // Every start begins with all slots free, whatever the host had marked before.
    l->slot_status.assign(l->frame_count, 0);
    l->current_slot = 0;
  }
  bool resumed = false;
  {
    std::lock_guard<std::mutex> g(l->state);
    if (l->idle) {
      // An old ready signal has to go before the thread is woken, or the wait below could return
      // before the new reads are armed. If the stream is already running, no wake-up is sent and
      // the call succeeds at once.
      os::reset_event(l->ready_event);
      l->idle = false;
      resumed = true;
    }
  }
  if (resumed) {
    os::set_event(l->resume_event);
    if (!await_thread_event(l->ready_event, l->kind->ready_timeout_ms)) return false;
    os::reset_event(l->ready_event);
  }
  return true;
}

// Returns when the thread is idle or gone, so it must not be called from the data thread, which
// would wait for itself. With no stream running it does nothing.
void stop_stream(Link* l) {
  {
    std::lock_guard<std::mutex> g(l->state);
    if (!l->running || l->idle) return;
    l->abort_request = true;
  }
  signal_abort(l);
  poll_until(l, [&] { return l->idle || !l->running; });
}

void signal_abort(Link* l) {
  {
    std::lock_guard<std::mutex> g(l->state);
    // Set before the event, so that on_abort clears it afterwards. An idle thread is left
    // unmarked, because start_stream would otherwise wait for an abort that nobody is carrying
    // out.
    if (l->running && !l->idle) l->aborting = true;
  }
  os::set_event(l->abort_event);
}

void cancel_data_reads(Link* l) {
  for (uint32_t i = 0; i < 2; ++i) {
    uint32_t p = l->kind->data_pipes[i];
    bool pending;
    {
      std::lock_guard<std::mutex> g(l->state);
      pending = l->pending[i];
      // Read and cleared in one step under the lock, so a second call does not cancel the same
      // read again. The cancel itself runs outside the lock.
      l->pending[i] = false;
    }
    if (pending && l->pipe[p] && g_fn.cancel_io) g_fn.cancel_io(l->pipe[p]->file_handle);
    if (!l->kind->two_data_pipes) break;
  }
}

// Returns false for an id it does not handle, which link_set_hook passes on as 0. Values are
// stored unchecked; start_stream checks that they fit together.
bool set_long(Link* l, u32 id, u32 value) {
  switch (id) {
    case 3: {
      std::lock_guard<std::mutex> g(l->state);
      l->max_transfer = value;
      return true;
    }
    case 12: {
      std::lock_guard<std::mutex> g(l->state);
      l->frame_size = value;
      return true;
    }
    case 30:
      // The given value is not used. A single device gets address 0; with several, device 3 gets
      // address 2.
      call<kSetIoAddress>(l->port, l->device_count == 1 ? 0u : device_number_of(l) - 1);
      return true;
    case 32: {
      bool changed;
      {
        std::lock_guard<std::mutex> g(l->state);
        changed = value != l->host_buffer;
      }
      // Queued reads still point into the old buffer, so they are cancelled before the address
      // changes. The lock is released in between because cancel_data_reads takes it too.
      if (changed) cancel_data_reads(l);
      std::lock_guard<std::mutex> g(l->state);
      l->host_buffer = value;
      return true;
    }
    case 48: {
      std::lock_guard<std::mutex> g(l->state);
      l->overwrite_mode = value;
      return true;
    }
    case 50:
    case 51: {
      std::lock_guard<std::mutex> g(l->state);
      // 50 marks a slot as held and 51 frees it. A slot number beyond the current ring is ignored
      // but still reported as handled.
      if (value < l->slot_status.size()) l->slot_status[value] = id == 50 ? 1 : 0;
      return true;
    }
    case 103: stop_stream(l); return true;
    case 104: {
      std::lock_guard<std::mutex> g(l->state);
      l->buffer_size = value;
      return true;
    }
    default: return false;
  }
}

bool get_long(Link* l, u32 id, u32* out) {
  if (!out) return false;
  switch (id) {
    case 8: *out = l->base_address; return true;
    case 12: *out = 0; return true;
    case 16: {
      uint32_t n = g_fn.get_dev_count(&kGuid);
      *out = n;
      // No device left means nothing will complete the reads any more, so asking for the count
      // also cancels them and signals an abort.
      if (n == 0) {
        cancel_data_reads(l);
        if (l->device) g_fn.reset_parent_port(l->device);
        signal_abort(l);
      }
      return true;
    }
    case 76:
    case 84: *out = 0; return true;
    case 81: {
      // Starts as zero, so a request that delivers nothing reads as 0. The low byte comes first:
      // 0x34, 0x12 gives 0x1234.
      uint8_t v[2] = {};
      vendor_in(l, 0xF1, v, 2);
      *out = v[0] | (v[1] << 8);
      return true;
    }
    case 105: *out = l->packet_size; return true;
    default: return false;
  }
}

u32 link_reset_interface(P) { return 1; }
u32 link_bytes_waiting(P) { return 0; }

u32 link_set_address(P p, u32 value) {
  // Kept twice: long parameter 8 reads the link's copy, and the port record holds the other.
  link_of(p)->base_address = value;
  p->io_address = value;
  return 1;
}

u32 link_set_hook(P p, u32 id, u32 value) { return set_long(link_of(p), id, value) ? 1 : 0; }
u32 link_get_hook(P p, u32 id, u32* out) { return get_long(link_of(p), id, out) ? 1 : 0; }

}  // namespace usb2
}  // namespace dorvik

#pragma once
// The USB 2 camera links (port types 21 and 24): what the FX2 link and the
// Nelto link share. Both reach the camera through usbdrvd, loaded at run time
// and bound by name; a time-critical data thread per port keeps reads queued
// on the data pipes and fills the host's frame buffer.
#include <cstdint>
#include <mutex>
#include <vector>

#include "platform/overlapped.h"
#include "platform/sync.h"
#include "platform/thread.h"
#include "platform/usbdrv.h"
#include "port_internal.h"

namespace dorvik {
namespace usb2 {

extern const Usbd_guid kGuid;  // {B0FB3FB4-AD95-4A5C-974D-D59EB3D83171}

// The library's functions, bound by name; shared by both link types.
struct Bindings {
  usbdrv_fn::GetDevCount get_dev_count;
  usbdrv_fn::OpenDevice open_device;
  usbdrv_fn::CloseDevice close_device;
  usbdrv_fn::GetDeviceDescriptor get_device_descriptor;
  usbdrv_fn::GetEndpointDescriptor get_endpoint_descriptor;
  usbdrv_fn::GetDevicePath get_device_path;
  usbdrv_fn::PipeOpen pipe_open;
  usbdrv_fn::PipeClose pipe_close;
  usbdrv_fn::PipeRead pipe_read;
  usbdrv_fn::PipeWriteTimeout pipe_write;
  usbdrv_fn::RequestIn request_in;
  usbdrv_fn::RequestOut request_out;
  usbdrv_fn::ResetParentPort reset_parent_port;
  int (*cancel_io)(uint32_t file);
};
Bindings& fn();

// One pair of process-wide use counts and module handles per link type.
struct Modules {
  void* usbdrvd = nullptr;
  uint32_t usbdrvd_users = 0;
  void* cancel_module = nullptr;
  uint32_t cancel_users = 0;
};
// Loads what is missing and counts this port as a user of each module found.
// false when usbdrvd could not be loaded.
bool acquire(Modules& m);
// Lowers both counts that are above 0; frees the modules when this was the
// last port of the type.
void release(Modules& m);

// What tells the two links apart.
struct Kind {
  uint32_t pipe_count;           // 3 or 6
  uint32_t data_pipes[2];        // FX2: pipe 0; Nelto: pipes 2 and 3
  bool two_data_pipes;           // frames alternate between two pipes
  uint32_t timeout_divisor;      // wait time-out chunk / divisor + 1000 ms
  bool busy_is_error;            // error 170 counts as a failed transfer too
  bool hold_after_single_frame;  // a single-frame stream reads nothing more until restarted
  bool query_overrun;            // vendor request 0xAE on a time-out; else the time-out is the overrun
  bool manual_reset_thread_end;
  uint32_t ready_timeout_ms;     // start code's wait for the armed reads
  // The thread's first step: sends the frame length (Nelto); may be null.
  void (*announce_frame)(struct Link* link);
};

// The port's data: one record behind the Physical_port, plus its runtime
// state. Fields the data thread and the caller share are guarded by `state`;
// the byte total by `total_lock`, as the callers expect.
struct Link {
  const Kind* kind;
  Modules* modules;
  Physical_port* port;
  // Device
  uint32_t device_number;      // 1-based; 0 taken as 1
  uint32_t device_count;       // seen at creation
  uint32_t base_address;       // slot 12, long parameter 8
  char device_path[256];
  uint32_t device;             // usbdrvd device handle
  Usbd_pipe* pipe[6];
  bool pipes_open;
  uint32_t packet_size;        // data endpoint (Nelto: endpoint 2; FX2: endpoint 0)
  // Transfer settings
  uint32_t frame_size, max_transfer, buffer_size, host_buffer, overwrite_mode;
  uint32_t applied_frame_size, applied_buffer_size;
  // Frame ring (under `state`)
  uint32_t frame_count;
  std::vector<uint32_t> slot_status;
  uint32_t current_slot;
  // Byte total (under `total_lock`)
  uint32_t byte_total;
  os::CriticalSection* total_lock;
  // Thread state (under `state`)
  std::mutex state;
  bool running, idle, stop_request, abort_request, alive;
  bool aborting;  // the abort event was signalled and the thread is not idle yet
  bool pending[2];
  bool thread_exists;
  os::ThreadHandle thread;
  // Events
  os::EventHandle frame_event, thread_ended, abort_event, ready_event, overrun_event, error_event;
  os::EventHandle resume_event;  // the idle thread waits for it; a resume is never lost
};

struct Usb2_port {
  Physical_port base;
  Link* link;
};
static_assert(sizeof(void*) != 4 || sizeof(Usb2_port) == sizeof(Physical_port) + 4, "one word after the record");

inline Link* link_of(P port) { return reinterpret_cast<Usb2_port*>(port)->link; }

// ---- Shared steps -------------------------------------------------------------
// Creation: allocates record and link, installs the generic set, acquires the
// modules and counts the devices, opens the device, stores its path and
// creates the frame, thread-ended and abort events. Null on failure (all that
// was set up released).
Physical_port* create_common(const Kind* kind, Modules* modules, uint32_t device_number);
// Creates the ready and the two named events ("Check Controller Overrun%d",
// "Check USB Errors%d" with device number - 1); false on failure.
bool create_named_events(Link* l);
// Destroy: stops the thread first, then closes pipes and device, events, the
// lock, releases the modules and frees the port.
u32 destroy(P port);

// Opens the pipes in the given order and sets the pipes-open flag; false when
// one would not open (those opened are closed again).
bool open_pipes(Link* l, const uint32_t* order, uint32_t n);
void close_pipes(Link* l, const uint32_t* order, uint32_t n);
// Starts the data thread at time-critical priority and waits until it runs.
bool start_thread(Link* l);
// Stops the thread (stop request, abort, resume) and waits up to 5000 ms; true
// when no thread is left running.
bool stop_thread(Link* l);

// Writes on a pipe; a pipe of a closed set is opened for the call.
uint32_t pipe_write(Link* l, uint32_t pipe, const void* data, uint32_t n, int32_t timeout_ms);
// Queues a read on a pipe, sends the command on another, waits up to 10000 ms
// for the read. A read that does not complete is cancelled and awaited before
// this returns false, so it never writes into `buffer` later.
bool command_read(Link* l, uint32_t read_pipe, void* buffer, uint32_t length, uint32_t command_pipe,
                  const void* command, uint32_t command_length);
uint32_t vendor_in(Link* l, uint32_t request, void* buffer, uint32_t length);
uint32_t vendor_out(Link* l, uint32_t request, uint32_t value, const void* buffer, uint32_t length);
// The device is open for the call (opened and closed again when the pipes are closed).
struct DeviceScope {
  explicit DeviceScope(Link* l);
  ~DeviceScope();
  Link* link;
  bool opened_here;
};

// Presence check: the device path read again equals the one stored at creation.
bool present(Link* l);
// The byte total: taken and cleared when the frame event was set, else 0.
uint32_t collect_bytes(Link* l);
// Start code: flush, new ring, resume the thread, wait for the armed reads.
// false (nothing started) when the geometry cannot hold one frame.
bool start_stream(Link* l);
// Long parameter 103: the streaming thread aborts and goes idle.
void stop_stream(Link* l);
// Long parameters both links share; false for an id the link does not handle.
bool set_long(Link* l, u32 id, u32 value);
bool get_long(Link* l, u32 id, u32* out);

// Methods both link types have alike: Reset_interface does nothing (1),
// Get_bytes_waiting answers 0, Set_io_address keeps the base address, and the
// long-parameter hooks go to set_long / get_long.
u32 link_reset_interface(P port);
u32 link_bytes_waiting(P port);
u32 link_set_address(P port, u32 value);
u32 link_set_hook(P port, u32 id, u32 value);
u32 link_get_hook(P port, u32 id, u32* out);
// Signals the abort event; the thread goes idle when it has taken it.
void signal_abort(Link* l);
// Cancels the outstanding reads of the data pipes (long parameters 16, 32).
void cancel_data_reads(Link* l);

}  // namespace usb2

Physical_port* create_nelto_port(uint32_t device_number);
Physical_port* create_fx2_port(uint32_t device_number);

}  // namespace dorvik

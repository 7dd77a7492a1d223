// The GigE camera link (port type 26): a camera head reached through the
// capture library's grabber. Registers go through the command channel on the
// device's serial port 4; frames arrive in a buffer queue, from which a
// time-critical grab thread copies each frame into the next slot of the
// host's frame buffer.
//
// What the caller's thread and the grab thread share: the slot status array,
// the current slot, the counters and flags (words behind their own locks),
// the byte total (first lock) and the buffer queue's handle and read (second
// lock). The
// thread works on a copy of the transfer settings taken when it is started,
// so settings changed while it runs take effect at the next start.
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "gige/cy.h"
#include "platform/os.h"
#include "platform/sync.h"
#include "platform/thread.h"
#include "platform/thread_gige.h"
#include "port_internal.h"
#include "result_name.h"

namespace dorvik {
namespace {

// The record the caller hands over (byte offsets fixed; owned by the caller).
struct Gige_device_record {
  uint32_t device_id;     // 0: configuration parameter 8
  char text_a[20];        // 4: parameter 11
  char text_b[20];        // 24: parameter 10
  char text_c[32];        // 44: parameter 9
  uint32_t device_count;  // 76: non-zero when the device is present
  int32_t camera_index;   // 80: 1-based
};
static_assert(sizeof(Gige_device_record) == 84, "the record keeps its byte layout");

constexpr uint32_t kSerialPort = 4;
constexpr uint32_t kControlRegister = 8;
constexpr uint32_t kStartBit = 1, kStopBit = 2;
constexpr uint32_t kLimitLowRegister = 60, kLimitHighRegister = 62;
constexpr uint32_t kWaitMs = 5000;
constexpr uint32_t kSendTimeoutMs = 1000, kAnswerTimeoutMs = 2500;
// The largest block of consecutive registers one command carries.
constexpr uint32_t kMaxBlockBytes = 0x10000;
constexpr uint32_t kFifoExtension = 4096;
constexpr uint32_t kSlotFilled = 1;

// A word the caller's thread and the grab thread share, behind its own lock
// (a lock, not an atomic, so that the thread checker follows it).
template <typename T>
class Shared {
 public:
  T load() const {
    std::lock_guard<std::mutex> g(lock_);
    return value_;
  }
  void store(T v) {
    std::lock_guard<std::mutex> g(lock_);
    value_ = v;
  }
  T fetch_add(T d) {
    std::lock_guard<std::mutex> g(lock_);
    T old = value_;
    value_ += d;
    return old;
  }

 private:
  mutable std::mutex lock_;
  T value_{};
};

// The settings the grab thread works with, copied when it is started.
struct Grab_settings {
  uint32_t frame_bytes = 0;
  uint32_t frame_count = 0;
  uint32_t host_buffer = 0;
  uint32_t overwrite_mode = 0;
  uint32_t notify_mode = 0;
  os::EventHandle host_frame_event = 0;
  uint32_t frame_limit = 0;
  uint32_t width = 0, height = 0;
};

struct Gige_state {
  const Gige_device_record* record = nullptr;
  uint32_t present = 0;

  CyConfig config = nullptr;
  CyGrabber grabber = nullptr;
  CyDevice device = nullptr;
  CyCameraInterface camera = nullptr;
  CyCameraRegistry registry = nullptr;
  CyBufferQueue queue = nullptr;  // while the thread runs; second lock
  CyDeviceFinder finder = nullptr;

  // Transfer settings (caller's thread).
  uint32_t frame_bytes = 0, buffer_bytes = 0, frame_count = 0, max_transfer = 0;
  uint32_t host_buffer = 0, overwrite_mode = 2, width = 0, height = 0;
  uint32_t initialized_frame = 0, initialized_buffer = 0;
  uint32_t frame_limit = 0;
  Grab_settings grab;

  // Shared with the grab thread.
  Shared<uint32_t>* slot_status = nullptr;
  uint32_t slot_count = 0;
  Shared<uint32_t> current_slot;
  uint32_t byte_total = 0;  // first lock
  Shared<uint32_t> frames;
  Shared<uint32_t> overflows;
  Shared<uint32_t> notify_mode;
  Shared<os::EventHandle> host_overflow_event;
  Shared<os::EventHandle> host_frame_event;
  Shared<bool> acquiring, abort_request, stop_request, running;

  os::CriticalSection total_lock;  // the byte total
  os::CriticalSection read_lock;   // the queue handle and its read, against an abort
  os::EventHandle thread_ended = 0, abort_event = 0, ready_event = 0, overrun_event = 0;
  os::ThreadHandle thread = 0;
};

struct Gige_port {
  Physical_port base;
  Gige_state* state;
};

uint32_t g_gige_ports = 0;  // GigE ports alive in the library

Gige_state& S(P port) { return *reinterpret_cast<Gige_port*>(port)->state; }

// ---- Debugger reports ----------------------------------------------------------

const char* const kResultNames[] = {
    "CY_RESULT_OK\n", "CY_RESULT_ABORTED\n", "CY_RESULT_ARGUMENT_TOO_LONG\n", "CY_RESULT_BAD_ADDRESS\n",
    "CY_RESULT_BUFFER_TOO_SMALL\n", "CY_RESULT_CANNOT_CREATE_EVENT\n", "CY_RESULT_CANNOT_OPEN_FILE\n",
    "CY_RESULT_CANNOT_SET_EVENT\n", "CY_RESULT_CONSTRUCTOR_FAILED\n", "CY_RESULT_CORRUPTED_FILE\n",
    "CY_RESULT_D3D_ERROR\n", "CY_RESULT_DD_ERROR\n", "CY_RESULT_DEVICE_ERROR\n", "CY_RESULT_DEVICE_RESET\n",
    "CY_RESULT_DRIVER_ERROR\n", "CY_RESULT_EMPTY_SEQUENCE\n", "CY_RESULT_FILE_ERROR\n",
    "CY_RESULT_INTERNAL_ERROR\n", "CY_RESULT_INVALID_ARGUMENT\n", "CY_RESULT_NETWORK_ERROR\n",
    "CY_RESULT_NO_AVAILABLE_DATA\n", "CY_RESULT_NO_MORE_ITEM\n", "CY_RESULT_NO_SELECTED_ITEM\n",
    "CY_RESULT_NOT_CONNECTED\n", "CY_RESULT_NOT_ENOUGH_MEMORY\n", "CY_RESULT_NOT_FOUND\n",
    "CY_RESULT_NOT_SUPPORTED\n", "CY_RESULT_OVERFLOW\n", "CY_RESULT_STATE_ERROR\n", "CY_RESULT_THREAD_ERROR\n",
    "CY_RESULT_TIMEOUT\n", "CY_RESULT_UNDERFLOW\n", "CY_RESULT_UNEXPECTED_ERROR\n",
    "CY_RESULT_UNEXPECTED_EXCEPTION\n", "CY_RESULT_UNKNOWN_ERROR\n", "CY_RESULT_UNSUPPORTED_CONVERSION\n",
    "CY_RESULT_OPERATION_PENDING\n", "CY_RESULT_IMAGE_ERROR\n", "CY_RESULT_CORRUPTED_IMAGE\n",
    "CY_RESULT_MISSING_PACKETS\n", "CY_RESULT_NETWORK_LINK_DOWN\n", "CY_RESULT_MAX\n",
};

struct Status_bit {
  uint32_t bit;
  const char* text;
};
const Status_bit kImageStatusBits[] = {
    {0x01, "mFrameOverrun is Set\n"},      {0x02, "mGrabberFIFOOverrun is Set\n"},
    {0x04, "mImageDropped is Set\n"},      {0x08, "mPartialLineMissing is Set\n"},
    {0x10, "mFullLineMissing is Set\n"},   {0x100, "mInterlaced is Set\n"},
    {0x200, "mFirstGrabbedField is Set\n"}, {0x400, "mFieldFirstLine is Set\n"},
    {0x4000, "mHorizontalUnlocked is Set\n"}, {0x8000, "mVerticalUnlocked is Set\n"},
    {0x10000, "mEOFByLineCount is Set\n"},
};

void report_result(P port, CyResult r) {
  char head[48];
  std::snprintf(head, sizeof head, "Camera %d reported status:", static_cast<int>(port->device_number));
  std::string name = result_name(kResultNames, sizeof kResultNames / sizeof kResultNames[0], static_cast<long>(r));
  if (name.size() > 40) name.resize(40);
  os::debug_output((head + name).c_str());
}

// Reports a failed library result; passes the result on.
CyResult checked(P port, CyResult r) {
  if (r != kCyResultOk) report_result(port, r);
  return r;
}

void report_image_status(P port, uint32_t status) {
  char line[64];
  std::snprintf(line, sizeof line, "ImageStatus =0x%08X(Camera %d)\n", status, static_cast<int>(port->device_number));
  std::string text = line;
  for (const Status_bit& b : kImageStatusBits)
    if (status & b.bit) text += b.text;
  os::debug_output(text.c_str());
}

// A record text as a string: at most its field's size, terminated or not.
std::string record_text(const char* field, size_t size) { return std::string(field, strnlen(field, size)); }

// ---- Connection ------------------------------------------------------------------

using Repo = CyHandle;
CyResult set_int(Repo h, uint32_t id, int32_t v) { return CyParameterRepository_SetParameterIntByID(h, id, v); }
CyResult set_text(Repo h, uint32_t id, const std::string& t) {
  return CyParameterRepository_SetParameterStringByID(h, id, t.c_str());
}

bool connect(Gige_state& s) {
  if (s.config != nullptr) CyConfig_Destroy(s.config);
  if (s.grabber != nullptr) CyGrabber_Destroy(s.grabber);
  s.config = nullptr;
  s.grabber = nullptr;
  s.device = nullptr;

  const Gige_device_record& rec = *s.record;
  s.config = CyConfig_Init();
  CyConfig_AddDevice(s.config);
  set_int(s.config, 8, static_cast<int32_t>(rec.device_id));
  set_text(s.config, 11, record_text(rec.text_a, sizeof rec.text_a));
  set_text(s.config, 10, record_text(rec.text_b, sizeof rec.text_b));
  set_text(s.config, 9, record_text(rec.text_c, sizeof rec.text_c));
  set_int(s.config, 6, 8128);
  set_int(s.config, 2, 1000);
  set_int(s.config, 3, 1500);
  set_int(s.config, 4, 500);
  set_int(s.config, 5, 100000000);
  set_int(s.config, 16, 0);
  set_int(s.config, 17, 1);

  s.grabber = CyGrabber_Init(0, 0);
  const bool connected = CyGrabber_Connect(s.grabber, s.config, 2) == kCyResultOk;
  bool ok = false;
  if (connected) {
    s.device = CyGrabber_GetDevice(s.grabber);
    uint32_t sum = 0;
    uint32_t device_id = 0, module_id = 0;
    char name[64];
    sum += CyDevice_GetDeviceInfo(s.device, &device_id, &module_id, name, sizeof name);
    CyDeviceExtension ext = CyGrabber_GetExtensionByIndex(s.grabber, 0);
    sum += set_int(ext, 1, 1);
    sum += set_int(ext, 6, 1);
    sum += CyDevice_ResetAnswerQueue(s.device, kSerialPort);
    sum += CyDevice_ConfigPort(s.device, kSerialPort, "N1-8");
    sum += set_int(s.grabber, 10, 16);
    sum += set_int(s.grabber, 11, 1);
    sum += set_int(s.grabber, 13, 0);
    sum += set_int(s.grabber, 6, 1);
    sum += set_int(s.grabber, 7, 1);
    sum += set_int(s.grabber, 0, 512);
    sum += set_int(s.grabber, 1, 512);
    sum += set_int(s.device, 27, 0);
    sum += set_int(s.grabber, 20, 1);
    sum += CyGrabber_SaveConfig(s.grabber);
    int32_t value = 0;
    for (uint32_t id : {0u, 1u, 10u, 22u}) sum += CyParameterRepository_GetParameterIntByID(s.grabber, id, &value);
    ok = sum == 0;
  }
  s.registry = CyCameraRegistry_Init();
  CyCameraRegistry_CreateCameraEx(s.registry, "Standard CameraLink Camera", &s.camera, s.grabber);
  set_int(s.camera, 0, 512);
  set_int(s.camera, 1, 512);
  set_int(s.camera, 10, 65541);
  uint32_t pixel_type = 0;
  CyCameraInterface_GetEffectivePixelType(s.camera, &pixel_type);
  CyCameraInterface_UpdateToCamera(s.camera, 0);
  return ok;
}

// ---- Command channel ---------------------------------------------------------------

// A command that selects `reg` and then writes the values (write) or reads
// `count` of them (read): 3-byte items.
std::vector<uint8_t> command(uint32_t reg, const uint16_t* values, uint32_t count) {
  std::vector<uint8_t> c;
  c.reserve(3 + 3 * static_cast<size_t>(count));
  c.push_back(1);
  c.push_back(static_cast<uint8_t>(reg));
  c.push_back(static_cast<uint8_t>(reg >> 8));
  for (uint32_t i = 0; i < count; ++i) {
    if (values != nullptr) {
      c.push_back(2);
      c.push_back(static_cast<uint8_t>(values[i]));
      c.push_back(static_cast<uint8_t>(values[i] >> 8));
    } else {
      c.push_back(3);
      c.push_back(0);
      c.push_back(0);
    }
  }
  return c;
}

bool send(Gige_state& s, const std::vector<uint8_t>& c) {
  return CyDevice_SendCommand(s.device, kSerialPort, c.data(), static_cast<uint32_t>(c.size()), kSendTimeoutMs) ==
         kCyResultOk;
}

bool read_registers(Gige_state& s, uint32_t reg, uint8_t* out, uint32_t values) {
  if (!send(s, command(reg, nullptr, values))) return false;
  return CyDevice_ReceiveAnswer(s.device, kSerialPort, out, 2 * values, kAnswerTimeoutMs, 0) == kCyResultOk;
}

bool write_registers(Gige_state& s, uint32_t reg, const uint16_t* values, uint32_t count) {
  return send(s, command(reg, values, count));
}

// ---- Grab thread --------------------------------------------------------------------

void close_queue(P port, Gige_state& s) {
  CyBufferQueue q;
  {
    os::CriticalSectionLock g(s.read_lock);
    q = s.queue;
    s.queue = nullptr;
  }
  if (q == nullptr) return;
  if (CyGrabber_IsGrabbing(s.grabber)) checked(port, CyGrabber_StopGrabbing(s.grabber));
  CyBufferQueue_ClearQueue(q);
  CyBufferQueue_Destroy(q);
}

uint32_t grab_thread(void* arg) {
  P port = static_cast<P>(arg);
  Gige_state& s = S(port);
  const Grab_settings g = s.grab;  // set by the start, which waits for this thread's end before the next
  {
    os::CriticalSectionLock lock(s.read_lock);
    s.queue = nullptr;
  }
  s.abort_request.store(false);
  s.current_slot.store(0);
  s.running.store(true);

  // The image size of this run.
  if (CyGrabber_IsGrabbing(s.grabber)) checked(port, CyGrabber_StopGrabbing(s.grabber));
  checked(port, set_int(s.grabber, 0, static_cast<int32_t>(g.width)));
  checked(port, set_int(s.grabber, 1, static_cast<int32_t>(g.height)));
  checked(port, set_int(s.grabber, 10, 16));
  checked(port, CyGrabber_SaveConfig(s.grabber));
  checked(port, set_int(s.camera, 0, static_cast<int32_t>(g.width)));
  checked(port, set_int(s.camera, 1, static_cast<int32_t>(g.height)));
  checked(port, set_int(s.camera, 10, 65541));
  checked(port, CyCameraInterface_UpdateToCamera(s.camera, 0));

  const uint32_t queue_length = g.frame_bytes < 0x80000 ? 500 : 16;
  const uint64_t queue_bytes = static_cast<uint64_t>(queue_length) * g.frame_bytes;
  CyBufferQueue q = CyBufferQueue_Init(queue_bytes > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(queue_bytes));
  checked(port, CyBufferQueue_SetQueueSize(q, queue_length));
  CyBufferQueue_GetCapacity(q);
  checked(port, CyBufferQueue_SetQueueMode(q, 0));
  checked(port, CyBufferQueue_ClearQueue(q));
  checked(port, CyCameraInterface_SetupBuffer(s.camera, q));
  if (!CyGrabber_IsGrabbing(s.grabber)) checked(port, CyGrabber_StartGrabbing(s.grabber, 0, q, 0x10000));
  {
    os::CriticalSectionLock lock(s.read_lock);
    s.queue = q;
  }

  os::set_event(s.ready_event);
  os::wait_for_event(s.abort_event, 0);  // a stale abort signal

  // Frames are placed only into a ring that exists: a host buffer that holds
  // at least one frame.
  const bool ring = g.host_buffer != 0 && g.frame_count != 0 && g.frame_bytes != 0 && s.slot_count >= g.frame_count;
  uint32_t limit = g.frame_limit;
  uint32_t timeout = 10;
  bool reading = true;
  bool unread_after_time_out = false;  // the last read timed out with items in the queue
  while (!s.stop_request.load()) {
    const uint32_t w = os::wait_for_any(&s.abort_event, 1, timeout);
    if (w == os::kWaitObject0) {
      close_queue(port, s);
      s.stop_request.store(true);
      s.abort_request.store(false);
      continue;
    }
    if (reading && s.acquiring.load()) {
      CyResult r = kCyResultAborted;
      const void* data = nullptr;
      uint32_t size = 0, index = 0;
      bool tried = false;
      {
        os::CriticalSectionLock lock(s.read_lock);
        if (!s.abort_request.load() && s.queue != nullptr) {
          r = CyBufferQueue_LockForRead(s.queue, &data, &size, &index, 2);
          tried = true;
        }
      }
      if (tried && r != kCyResultOk) {
        report_result(port, r);
        // A frame that came in after the read gave up is read by the next
        // pass, at once; only items that a second read cannot take either
        // are cleared (clearing at the first time-out lost such a frame).
        const bool waiting = r == kCyResultTimeout && CyBufferQueue_GetQueueItemCount(q) != 0;
        if (waiting && unread_after_time_out) CyBufferQueue_ClearQueue(q);
        unread_after_time_out = waiting && !unread_after_time_out;
        timeout = unread_after_time_out ? 0 : 10;
      } else if (tried) {
        unread_after_time_out = false;
        uint32_t id = 0;
        if (size == g.frame_bytes) {
          const uint32_t slot = s.current_slot.load();
          if (ring) {
            std::memcpy(reinterpret_cast<uint8_t*>(static_cast<uintptr_t>(g.host_buffer)) +
                            static_cast<size_t>(slot) * g.frame_bytes,
                        data, size);
            s.slot_status[slot].store(kSlotFilled);
          }
          CyBufferQueue_GetReadImageID(q, &id);
          CyBufferQueue_SignalReadEnd(q);
          // Newest-frame mode: what arrived during the copy is dropped, before
          // the frame is counted, so that frames sent after it was seen stay.
          if (ring && g.overwrite_mode == 2) CyBufferQueue_ClearQueue(q);
          if (ring) {
            {
              os::CriticalSectionLock lock(s.total_lock);
              s.byte_total += size;
            }
            if (g.notify_mode > 1) {
              s.frames.fetch_add(1);
              os::set_event(g.host_frame_event);
            }
            const uint32_t next = (slot + 1) % g.frame_count;
            s.current_slot.store(next);
            if (g.overwrite_mode == 3 && s.slot_status[next].load() == kSlotFilled) {
              reading = false;
              os::set_event(s.overrun_event);
            }
          }
          if (limit != 0 && --limit == 0) {
            close_queue(port, s);
            s.stop_request.store(true);
          }
        } else {
          uint32_t status = 0;
          CyBufferQueue_GetReadImageStatus(q, &status);
          report_image_status(port, status);
          CyBufferQueue_GetReadImageID(q, &id);
          CyBufferQueue_SignalReadEnd(q);
        }
        timeout = 0;
      }
    } else {
      os::pause_thread_ms(1);
    }
    if (!reading && g.overwrite_mode == 3 && s.slot_status[s.current_slot.load()].load() != kSlotFilled)
      reading = true;
  }
  close_queue(port, s);  // a stop request from the destroy leaves it open
  os::set_event(s.thread_ended);
  s.running.store(false);
  s.stop_request.store(false);
  return 0;
}

// Asks a running grab thread to stop (the abort signal and the abort request
// that breaks off a read in progress).
void request_abort(Gige_state& s) {
  os::set_event(s.abort_event);
  os::CriticalSectionLock lock(s.read_lock);
  s.abort_request.store(true);
  if (s.queue != nullptr) CyBufferQueue_AbortRead(s.queue);
}

// Ends the grab thread: true when there is none or it ended within the wait.
bool end_thread(P port, Gige_state& s) {
  if (s.thread == 0) return true;
  if (os::wait_for_thread(s.thread, 0) != os::kWaitObject0) {
    request_abort(s);
    if (os::wait_for_thread(s.thread, kWaitMs) != os::kWaitObject0) {
      os::debug_output("GigE grab thread does not end\n");
      return false;
    }
  }
  os::close_thread(s.thread);
  s.thread = 0;
  os::reset_event(s.thread_ended);
  return true;
}

bool start_acquisition(P port, Gige_state& s) {
  // A thread still running is stopped first: the next one gets fresh state.
  if (!end_thread(port, s)) return false;
  s.abort_request.store(false);
  s.current_slot.store(0);
  s.acquiring.store(true);
  s.frames.store(0);
  s.overflows.store(0);
  delete[] s.slot_status;
  s.slot_count = s.frame_count;
  s.slot_status = new Shared<uint32_t>[s.slot_count > 0 ? s.slot_count : 1];
  for (uint32_t i = 0; i < (s.slot_count > 0 ? s.slot_count : 1); ++i) s.slot_status[i].store(0);
  {
    os::CriticalSectionLock lock(s.total_lock);
    s.byte_total = 0;
  }
  s.stop_request.store(false);
  os::reset_event(s.ready_event);
  s.grab.frame_bytes = s.frame_bytes;
  // Sizes set after the last Initialize never let a ring reach past the buffer.
  s.grab.frame_count = s.frame_count;
  if (s.frame_bytes == 0 || static_cast<uint64_t>(s.frame_count) * s.frame_bytes > s.buffer_bytes)
    s.grab.frame_count = s.frame_bytes != 0 ? s.buffer_bytes / s.frame_bytes : 0;
  s.grab.host_buffer = s.host_buffer;
  s.grab.overwrite_mode = s.overwrite_mode;
  s.grab.notify_mode = s.notify_mode.load();
  s.grab.host_frame_event = s.host_frame_event.load();
  s.grab.frame_limit = s.frame_limit;
  s.grab.width = s.width;
  s.grab.height = s.height;
  s.thread = os::create_thread(grab_thread, port);
  if (s.thread == 0) {
    s.acquiring.store(false);
    return false;
  }
  os::set_thread_priority(s.thread, os::kThreadPriorityTimeCritical);
  // The thread's set-up takes no device time: on the virtual clock this wait
  // must not step the clock to its end while the thread waits for a CPU (the
  // camera's first frames would then come before the grabber grabs). The
  // wait for several events leaves the clock to others; on the real clock it
  // is the same wait.
  os::wait_for_any(&s.ready_event, 1, kWaitMs);
  os::reset_event(s.ready_event);
  return true;
}

// ---- Slots --------------------------------------------------------------------------

const char* classname(P) { return "JEB_GIGE"; }

u32 initialize(P port) {
  Gige_state& s = S(port);
  if (s.frame_bytes != 0 && s.buffer_bytes != 0 &&
      (s.frame_bytes != s.initialized_frame || s.buffer_bytes != s.initialized_buffer)) {
    s.frame_count = s.buffer_bytes / s.frame_bytes;
    s.initialized_frame = s.frame_bytes;
    s.initialized_buffer = s.buffer_bytes;
  }
  return 1;
}

u32 one(P) { return 1; }
u32 one_with(P, u32) { return 1; }
u32 zero(P) { return 0; }

u32 input(P port, u32 reg) {
  uint8_t answer[2];
  if (!read_registers(S(port), reg, answer, 1)) return 0xFFFFFFFFu;
  return answer[0] | (static_cast<u32>(answer[1]) << 8);
}

u32 output(P port, u32 reg, u32 value) {
  Gige_state& s = S(port);
  bool started = true;
  if (reg == kControlRegister && (value & kStartBit)) started = start_acquisition(port, s);
  if (reg == kControlRegister && (value & kStopBit) && s.acquiring.load()) request_abort(s);
  if (reg == kLimitLowRegister) s.frame_limit = static_cast<int32_t>(value) < 0 ? 0 : value;
  if (reg == kLimitHighRegister) s.frame_limit += value * 65536u;
  if (!started) return 0;
  const uint16_t v = static_cast<uint16_t>(value);
  const bool sent = write_registers(s, reg, &v, 1);
  if (reg == kControlRegister && (value & kStopBit)) {
    s.current_slot.store(0);
    s.acquiring.store(false);
  }
  return sent ? 2 : 0;
}

u32 set_address(P port, u32 address) {
  port->io_address = address;
  return 1;
}

u32 input_multiple(P port, u32 reg, void* buffer, u32 count) {
  Gige_state& s = S(port);
  if (reg == 0) {
    os::CriticalSectionLock lock(s.total_lock);
    const u32 total = s.byte_total;
    s.byte_total = 0;
    return total;
  }
  const u32 values = count / 2;
  if (buffer == nullptr || values == 0 || count > kMaxBlockBytes) return 0;
  if (!read_registers(s, reg, static_cast<uint8_t*>(buffer), values)) return 0;
  return 2 * values;
}

u32 output_multiple(P port, u32 reg, const void* buffer, u32 count) {
  const u32 values = count / 2;
  if (buffer == nullptr || count > kMaxBlockBytes) return 0;
  std::vector<uint16_t> v(values);
  const auto* b = static_cast<const uint8_t*>(buffer);
  for (u32 i = 0; i < values; ++i) v[i] = static_cast<uint16_t>(b[2 * i] | (b[2 * i + 1] << 8));
  return write_registers(S(port), reg, v.data(), values) ? count : 0;
}

uint32_t fifo_callback(void* context, uint32_t, uint32_t flags) {
  if (flags & kCyEventFifoOverflowFlag) {
    Gige_state& s = S(static_cast<P>(context));
    s.overflows.fetch_add(1);
    if (os::set_event(s.host_overflow_event.load()) && (s.notify_mode.load() & 4))
      os::debug_output("Pleora FIFO Overflow\r\n");
  }
  return 1;
}

void setup_overflow_notification(P port, Gige_state& s) {
  if (s.device == nullptr || !CyDevice_HasExtension(s.device, kFifoExtension)) return;
  CyDeviceExtension ext = CyDevice_GetExtension(s.device, kFifoExtension);
  if (set_int(ext, 0, 1) != kCyResultOk || set_text(ext, 8, "Q15 = I0\r\n") != kCyResultOk) return;
  if (set_int(ext, 0, static_cast<int32_t>(s.notify_mode.load() & 1)) != kCyResultOk) return;
  CyDevice_RegisterCallback2(s.device, 1, fifo_callback, port);
  CyDeviceExtension_SaveToDevice(ext);
}

u32 set_hook(P port, u32 id, u32 value) {
  Gige_state& s = S(port);
  switch (id) {
    case 3: s.max_transfer = value; return 1;
    case 12: s.frame_bytes = value; return 1;
    case 30: call<kSetIoAddress>(port, port->device_number); return 1;
    case 32:
      if (s.host_buffer != value) s.host_buffer = value;
      return 1;
    case 48: s.overwrite_mode = value; return 1;
    case 50:
      if (s.slot_status != nullptr && value < s.slot_count) s.slot_status[value].store(kSlotFilled);
      return 1;
    case 51:
      if (s.slot_status != nullptr && value < s.slot_count) s.slot_status[value].store(0);
      return 1;
    case 65: s.frames.store(0); return 1;
    case 77: s.overflows.store(0); return 1;
    case 103: return 1;
    case 104: s.buffer_bytes = value; return 1;
    case 106: s.width = value; return 1;
    case 107: s.height = value; return 1;
    case 109:
      s.notify_mode.store(value);
      setup_overflow_notification(port, s);
      return 1;
    case 110: s.host_overflow_event.store(value); return 1;
    case 111: s.host_frame_event.store(value); return 1;
    default: return 0;
  }
}

u32 get_hook(P port, u32 id, u32* out) {
  Gige_state& s = S(port);
  u32 v;
  switch (id) {
    case 8: v = static_cast<u32>(reinterpret_cast<uintptr_t>(s.record)); break;  // this port's own record
    case 12: v = 0; break;
    case 16: v = s.present; break;
    case 66: v = s.frames.load(); break;
    case 76: v = 0; break;
    case 78: v = s.overflows.load(); break;
    case 81: v = 816; break;
    default: return 0;
  }
  if (out) *out = v;
  return 1;
}

u32 destroy(P port) {
  auto* gp = reinterpret_cast<Gige_port*>(port);
  Gige_state* s = gp->state;
  if (g_gige_ports > 0) --g_gige_ports;
  if (s != nullptr) {
    // The grab thread ends before anything it uses goes.
    s->stop_request.store(true);
    if (!end_thread(port, *s)) return 1;  // still running: its port stays allocated
    if (s->config != nullptr) CyConfig_Destroy(s->config);
    if (s->grabber != nullptr) CyGrabber_Destroy(s->grabber);
    if (s->finder != nullptr) CyDeviceFinder_Destroy(s->finder);
    if (s->registry != nullptr) CyCameraRegistry_Destroy(s->registry);
    delete[] s->slot_status;
    for (os::EventHandle e : {s->abort_event, s->thread_ended, s->ready_event, s->overrun_event})
      if (e != 0) os::close_event(e);
    delete s;
    gp->state = nullptr;
  }
  return destroy_record(port);
}

}  // namespace

// The lowest address a device record can have: below it lies the null page,
// so a board number or ordinal given in its place is refused, not followed.
constexpr uint32_t kLowestRecordAddress = 0x10000;

Physical_port* create_gige_port(uint32_t argument) {
  if (argument < kLowestRecordAddress) return nullptr;
  const auto* record = reinterpret_cast<const Gige_device_record*>(static_cast<uintptr_t>(argument));
  Physical_port* p = allocate_port(sizeof(Gige_port));
  if (p == nullptr) return nullptr;
  auto* gp = reinterpret_cast<Gige_port*>(p);
  Dorvik_HookGenericFcns(p);
  install_link_methods(p, {classname, initialize, one, one_with, destroy, input, output, set_address, input_multiple,
                           output_multiple, zero, set_hook, get_hook});
  gp->state = new Gige_state;
  Gige_state& s = *gp->state;
  ++g_gige_ports;
  s.record = record;
  p->device_number = argument;
  s.present = record != nullptr ? record->device_count : 0;
  if (s.present == 0 || !connect(s)) {
    destroy(p);
    return nullptr;
  }
  char name[40];
  std::snprintf(name, sizeof name, "Check GigE Overrun%d", record->camera_index - 1);
  s.thread_ended = os::create_event(true, false, nullptr);
  s.abort_event = os::create_event(false, false, nullptr);
  s.overrun_event = os::create_event(true, false, name);
  s.ready_event = os::create_event(true, false, nullptr);
  s.overwrite_mode = 2;
  return p;
}

}  // namespace dorvik

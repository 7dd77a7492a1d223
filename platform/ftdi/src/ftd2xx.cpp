// ftd2xx: devices by number, handles, reads that wait out the read time-out.
#include <cstring>
#include <map>
#include <mutex>
#include <vector>

#include "platform/ftd2xx.h"
#include "platform/ftdi_device.h"
#include "platform/os.h"

namespace ftdi {
namespace {

// Keeps a numbered list of attached devices and a table of open handles, and turns the exported
// FT_ calls into calls on the device behind a handle. attach() fills the list, FT_Open picks a
// device from it by index and records a handle, and FT_Close removes that record. Reads and writes
// copy the record through find() and then use the device with the lock released, so a slow read
// does not hold up other handles. Several settings calls, such as the baud rate, check the handle
// and leave the device alone.
struct Open {
  std::shared_ptr<Device> device;
  uint32_t read_timeout = 0;
};

// The lock guards the device list, the handle table and the next handle value together. It is not
// recursive, so code that runs under it must not call back into a function here that takes it.
struct State {
  std::mutex lock;
  std::vector<std::shared_ptr<Device>> devices;
  std::map<uintptr_t, Open> handles;
  // Handles are plain numbers, not addresses: the first is 0x7000, the second 0x7004. A closed
  // number is not handed out again by the next open.
  uintptr_t next = 0x7000;
};

// A plain static: the port loads and unloads this library, and a heap block
// held only by a static pointer would be lost at every unload.
State& state() {
  static State s;
  return s;
}

// Copies the record instead of returning a pointer into the map, so the caller can work without
// the lock while another thread closes the handle. The copied shared_ptr keeps the device alive
// meanwhile.
bool find(FT_HANDLE h, Open* out) {
  State& s = state();
  std::lock_guard<std::mutex> g(s.lock);
  auto it = s.handles.find(reinterpret_cast<uintptr_t>(h));
  if (it == s.handles.end()) return false;
  bool attached = false;
  // A handle outlives the detaching of its device, so being in the table is not enough: the device
  // must still be in the list, or the handle is refused as if it were closed.
  for (auto& d : s.devices) attached = attached || d == it->second.device;
  if (!attached) return false;
  *out = it->second;
  return true;
}

}  // namespace

Device::~Device() = default;

void attach(std::shared_ptr<Device> device) {
  if (!device) return;
  State& s = state();
  std::lock_guard<std::mutex> g(s.lock);
  // The position in this list is the number FT_Open takes. A device attached twice appears under
  // two numbers.
  s.devices.push_back(std::move(device));
}

// Removes the first match only and leaves open handles in the table, where they hold the device
// until FT_Close. Later devices move down: after number 0 of two is detached, the former number 1
// opens as 0.
void detach(const Device* device) {
  State& s = state();
  std::lock_guard<std::mutex> g(s.lock);
  for (auto it = s.devices.begin(); it != s.devices.end(); ++it)
    if (it->get() == device) {
      s.devices.erase(it);
      return;
    }
}

// Counts handles until they are closed, including those whose device has been detached.
int open_handles() {
  State& s = state();
  std::lock_guard<std::mutex> g(s.lock);
  return static_cast<int>(s.handles.size());
}

}  // namespace ftdi

using namespace ftdi;

VX_EXPORT FT_STATUS FT_Open(int number, FT_HANDLE* handle) {
  if (!handle) return kFtInvalidParameter;
  *handle = nullptr;
  State& s = state();
  std::lock_guard<std::mutex> g(s.lock);
  if (number < 0 || static_cast<size_t>(number) >= s.devices.size()) return kFtDeviceNotFound;
  uintptr_t h = s.next;
  s.next += 4;
  // The same device can be opened more than once; each handle has its own read time-out, starting
  // at 0, which means a read does not wait.
  s.handles[h] = Open{s.devices[static_cast<size_t>(number)], 0};
  *handle = reinterpret_cast<FT_HANDLE>(h);
  return kFtOk;
}

VX_EXPORT FT_STATUS FT_OpenEx(void*, uint32_t, FT_HANDLE* handle) { return FT_Open(0, handle); }

VX_EXPORT FT_STATUS FT_ListDevices(void* arg1, void* arg2, uint32_t flags) {
  if (!arg1) return kFtInvalidParameter;
  State& s = state();
  std::lock_guard<std::mutex> g(s.lock);
  // Tested first, so this flag wins when it is combined with the list flags.
  if (flags & kFtListNumberOnly) {
    *static_cast<uint32_t*>(arg1) = static_cast<uint32_t>(s.devices.size());
    return kFtOk;
  }
  // Every device's description into the caller's null-terminated array of
  // 64-byte buffers; arg2 gets the count.
  if ((flags & kFtListAll) && (flags & kFtOpenByDescription)) {
    char** out = static_cast<char**>(arg1);
    uint32_t n = 0;
    for (auto& d : s.devices) {
      // The null entry ends the caller's array, so devices beyond it are left out and the count
      // covers only the buffers filled.
      if (out[n] == nullptr) break;
      const std::string text = d->description();
      std::strncpy(out[n], text.c_str(), 63);
      // strncpy adds no terminator when the text has 63 characters or more, so the last byte is
      // set by hand.
      out[n][63] = '\0';
      ++n;
    }
    if (arg2) *static_cast<uint32_t*>(arg2) = n;
    return kFtOk;
  }
  return kFtInvalidParameter;
}

VX_EXPORT FT_STATUS FT_Close(FT_HANDLE handle) {
  State& s = state();
  std::lock_guard<std::mutex> g(s.lock);
  return s.handles.erase(reinterpret_cast<uintptr_t>(handle)) ? kFtOk : kFtInvalidHandle;
}

// A short read still returns kFtOk, so the caller must compare got with count. The time-out is the
// one copied at the start; FT_SetTimeouts during the wait does not change it.
VX_EXPORT FT_STATUS FT_Read(FT_HANDLE handle, void* buffer, uint32_t count, uint32_t* got) {
  if (got) *got = 0;
  Open o;
  if (!find(handle, &o)) return kFtInvalidHandle;
  if (!buffer && count) return kFtInvalidParameter;
  auto* out = static_cast<uint8_t*>(buffer);
  uint32_t done = o.device->read(out, count);
  const uint32_t start = os::tick_count();
  // With count 10 and 4 bytes there at once, the loop asks for the remaining 6 at offset 4, about
  // every millisecond, until they arrive or the time-out has passed.
  while (done < count && os::tick_count() - start < o.read_timeout) {
    os::sleep_ms(1);
    done += o.device->read(out + done, count - done);
  }
  if (got) *got = done;
  return kFtOk;
}

VX_EXPORT FT_STATUS FT_Write(FT_HANDLE handle, const void* buffer, uint32_t count, uint32_t* put) {
  if (put) *put = 0;
  Open o;
  if (!find(handle, &o)) return kFtInvalidHandle;
  if (!buffer && count) return kFtInvalidParameter;
  o.device->write(static_cast<const uint8_t*>(buffer), count);
  if (put) *put = count;
  return kFtOk;
}

namespace {
// Serves the calls that have nothing to pass on to the device: they succeed as long as the handle
// is open and its device attached.
FT_STATUS check(FT_HANDLE h) {
  Open o;
  return find(h, &o) ? kFtOk : kFtInvalidHandle;
}
}  // namespace

VX_EXPORT FT_STATUS FT_IoCtl(FT_HANDLE h, uint32_t, void*, uint32_t, void*, uint32_t, uint32_t* returned, void*) {
  if (returned) *returned = 0;
  return check(h);
}
VX_EXPORT FT_STATUS FT_SetBaudRate(FT_HANDLE h, uint32_t) { return check(h); }
VX_EXPORT FT_STATUS FT_SetDivisor(FT_HANDLE h, uint16_t) { return check(h); }
VX_EXPORT FT_STATUS FT_SetDataCharacteristics(FT_HANDLE h, uint8_t, uint8_t, uint8_t) { return check(h); }
VX_EXPORT FT_STATUS FT_SetFlowControl(FT_HANDLE h, uint16_t, uint8_t, uint8_t) { return check(h); }
VX_EXPORT FT_STATUS FT_ResetDevice(FT_HANDLE h) {
  Open o;
  if (!find(h, &o)) return kFtInvalidHandle;
  o.device->reset();
  return kFtOk;
}
VX_EXPORT FT_STATUS FT_SetDtr(FT_HANDLE h) { return check(h); }
VX_EXPORT FT_STATUS FT_ClrDtr(FT_HANDLE h) { return check(h); }
VX_EXPORT FT_STATUS FT_SetRts(FT_HANDLE h) { return check(h); }
VX_EXPORT FT_STATUS FT_ClrRts(FT_HANDLE h) { return check(h); }
VX_EXPORT FT_STATUS FT_GetModemStatus(FT_HANDLE h, uint32_t* status) {
  if (status) *status = 0;
  return check(h);
}
VX_EXPORT FT_STATUS FT_SetChars(FT_HANDLE h, uint8_t, uint8_t, uint8_t, uint8_t) { return check(h); }
VX_EXPORT FT_STATUS FT_Purge(FT_HANDLE h, uint32_t mask) {
  Open o;
  if (!find(h, &o)) return kFtInvalidHandle;
  o.device->purge(mask);
  return kFtOk;
}
// Searches the table itself because find() gives only a copy, and the new time-out has to land in
// the stored record for later reads to see it.
VX_EXPORT FT_STATUS FT_SetTimeouts(FT_HANDLE h, uint32_t read_ms, uint32_t write_ms) {
  State& s = state();
  std::shared_ptr<Device> d;
  {
    std::lock_guard<std::mutex> g(s.lock);
    auto it = s.handles.find(reinterpret_cast<uintptr_t>(h));
    if (it == s.handles.end()) return kFtInvalidHandle;
    it->second.read_timeout = read_ms;
    d = it->second.device;
  }
  // Called after the lock is released; d keeps the device alive even if the handle is closed in
  // between.
  d->set_timeouts(read_ms, write_ms);
  return kFtOk;
}
VX_EXPORT FT_STATUS FT_GetQueueStatus(FT_HANDLE h, uint32_t* waiting) {
  if (waiting) *waiting = 0;
  Open o;
  if (!find(h, &o)) return kFtInvalidHandle;
  if (waiting) *waiting = o.device->available();
  return kFtOk;
}
VX_EXPORT FT_STATUS FT_SetEventNotification(FT_HANDLE h, uint32_t, void*) { return check(h); }
VX_EXPORT FT_STATUS FT_GetStatus(FT_HANDLE h, uint32_t* rx, uint32_t* tx, uint32_t* events) {
  Open o;
  if (rx) *rx = 0;
  if (tx) *tx = 0;
  if (events) *events = 0;
  if (!find(h, &o)) return kFtInvalidHandle;
  if (rx) *rx = o.device->available();
  return kFtOk;
}
VX_EXPORT FT_STATUS FT_SetBreakOn(FT_HANDLE h) { return check(h); }
VX_EXPORT FT_STATUS FT_SetBreakOff(FT_HANDLE h) { return check(h); }

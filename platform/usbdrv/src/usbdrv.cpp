// usbdrvd: devices per interface GUID, device handles, pipes with their file
// handles, queued reads completed by the device, and their cancellation.
#include <cstdio>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <vector>

#include "platform/os.h"
#include "platform/usbdrv_device.h"

namespace usbdrv {
namespace {

struct Attached {
  std::string guid;
  std::shared_ptr<Device> device;
  std::string path;
};

struct Pending {
  uint32_t file;
  uint8_t* buffer;
  uint32_t length;
  os::Overlapped* overlapped;
};

struct OpenPipe {
  Usbd_pipe* record;
  std::shared_ptr<Device> device;
};

struct State {
  std::mutex lock;
  std::vector<Attached> devices;
  std::map<uint32_t, std::shared_ptr<Device>> handles;  // device handle -> device
  std::map<uint32_t, OpenPipe> pipes;                  // file handle -> pipe
  std::map<std::pair<const Device*, uint32_t>, std::deque<Pending>> reads;
  uint32_t next_handle = 0x5000;
  uint32_t serial = 1;
};

State& state() {
  static State* s = new State;
  return *s;
}

// Cancels the reads of one file handle for CancelIo.
class Canceller : public os::IoOwner {
 public:
  void cancel(os::FileHandle file) override {
    State& s = state();
    std::lock_guard<std::mutex> g(s.lock);
    for (auto& [key, queue] : s.reads) {
      for (auto it = queue.begin(); it != queue.end();) {
        if (it->file == file) {
          os::complete_overlapped(it->overlapped, os::kErrorOperationAborted, 0);
          it = queue.erase(it);
        } else {
          ++it;
        }
      }
    }
  }
};

std::shared_ptr<Canceller>& canceller() {
  static auto* c = new std::shared_ptr<Canceller>(std::make_shared<Canceller>());
  return *c;
}

// The n-th device of a GUID (1-based, 0 taken as 1); caller holds the lock.
const Attached* nth(State& s, const Usbd_guid* guid, uint32_t number) {
  if (guid == nullptr) return nullptr;
  const std::string text = guid_text(*guid);
  uint32_t n = number == 0 ? 1 : number;
  for (const Attached& a : s.devices) {
    if (a.guid != text) continue;
    if (--n == 0) return &a;
  }
  return nullptr;
}

std::shared_ptr<Device> device_of(uint32_t handle) {
  State& s = state();
  std::lock_guard<std::mutex> g(s.lock);
  auto it = s.handles.find(handle);
  if (it == s.handles.end()) return nullptr;
  for (const Attached& a : s.devices)
    if (a.device == it->second) return it->second;
  return nullptr;  // unplugged
}

bool is_attached(State& s, const Device* d) {
  for (const Attached& a : s.devices)
    if (a.device.get() == d) return true;
  return false;
}

}  // namespace

Device::~Device() = default;

std::string guid_text(const Usbd_guid& g) {
  char text[40];
  snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", g.data1, g.data2, g.data3,
           g.data4[0], g.data4[1], g.data4[2], g.data4[3], g.data4[4], g.data4[5], g.data4[6], g.data4[7]);
  return text;
}

void attach(const std::string& guid, std::shared_ptr<Device> device) {
  if (!device) return;
  uint8_t d[kUsbDeviceDescriptorBytes] = {};
  device->device_descriptor(d);
  State& s = state();
  std::lock_guard<std::mutex> g(s.lock);
  char path[160];
  snprintf(path, sizeof path, "\\\\?\\usb#vid_%02x%02x&pid_%02x%02x#%u#%s", d[9], d[8], d[11], d[10], s.serial++,
           guid.c_str());
  std::string p(path);
  for (char& c : p) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
  s.devices.push_back(Attached{guid, std::move(device), p});
}

void detach(const Device* device) {
  State& s = state();
  std::lock_guard<std::mutex> g(s.lock);
  for (auto it = s.devices.begin(); it != s.devices.end(); ++it) {
    if (it->device.get() != device) continue;
    s.devices.erase(it);
    break;
  }
  // The device's queues go with it: a later device at the same address
  // starts with none, and the table does not grow with every attach.
  for (auto it = s.reads.begin(); it != s.reads.end();) {
    if (it->first.first != device) {
      ++it;
      continue;
    }
    for (Pending& p : it->second) os::complete_overlapped(p.overlapped, os::kErrorGenFailure, 0);
    it = s.reads.erase(it);
  }
}

bool attached(const Device* device) {
  State& s = state();
  std::lock_guard<std::mutex> g(s.lock);
  return is_attached(s, device);
}

bool complete_read(const Device* device, uint32_t pipe, const uint8_t* data, uint32_t length, uint32_t error) {
  State& s = state();
  std::lock_guard<std::mutex> g(s.lock);
  auto it = s.reads.find({device, pipe});
  if (it == s.reads.end() || it->second.empty()) return false;
  Pending p = it->second.front();
  it->second.pop_front();
  uint32_t n = length < p.length ? length : p.length;
  if (error != 0) n = 0;
  if (data != nullptr && n != 0) memcpy(p.buffer, data, n);
  os::complete_overlapped(p.overlapped, error, n);
  return true;
}

uint32_t pending_reads(const Device* device, uint32_t pipe) {
  State& s = state();
  std::lock_guard<std::mutex> g(s.lock);
  auto it = s.reads.find({device, pipe});
  return it == s.reads.end() ? 0 : static_cast<uint32_t>(it->second.size());
}

uint32_t pending_length(const Device* device, uint32_t pipe) {
  State& s = state();
  std::lock_guard<std::mutex> g(s.lock);
  auto it = s.reads.find({device, pipe});
  return it == s.reads.end() || it->second.empty() ? 0 : it->second.front().length;
}

int open_devices() {
  State& s = state();
  std::lock_guard<std::mutex> g(s.lock);
  return static_cast<int>(s.handles.size());
}

int open_pipes() {
  State& s = state();
  std::lock_guard<std::mutex> g(s.lock);
  return static_cast<int>(s.pipes.size());
}

}  // namespace usbdrv

using namespace usbdrv;

VX_EXPORT uint32_t USBDRVD_GetDevCount(const Usbd_guid* guid) {
  if (guid == nullptr) return 0;
  const std::string text = guid_text(*guid);
  State& s = state();
  std::lock_guard<std::mutex> g(s.lock);
  uint32_t n = 0;
  for (const Attached& a : s.devices) n += a.guid == text;
  return n;
}

VX_EXPORT uint32_t USBDRVD_OpenDevice(uint32_t device_number, uint32_t, const Usbd_guid* guid) {
  std::shared_ptr<Device> device;
  uint32_t h;
  {
    State& s = state();
    std::lock_guard<std::mutex> g(s.lock);
    const Attached* a = nth(s, guid, device_number);
    if (a == nullptr) return 0;
    device = a->device;
    do {
      h = s.next_handle;
      s.next_handle += 4;
      if (s.next_handle == 0 || s.next_handle >= 0xFFFF0000u) s.next_handle = 0x5000;
    } while (h == 0 || s.handles.count(h) != 0);
    s.handles[h] = device;
  }
  device->opened();
  return h;
}

VX_EXPORT void USBDRVD_CloseDevice(uint32_t handle) {
  std::shared_ptr<Device> device;
  {
    State& s = state();
    std::lock_guard<std::mutex> g(s.lock);
    auto it = s.handles.find(handle);
    if (it == s.handles.end()) return;
    device = it->second;
    s.handles.erase(it);
  }
  device->closed();
}

VX_EXPORT uint32_t USBDRVD_GetDeviceDescriptor(uint32_t handle, void* descriptor) {
  auto device = device_of(handle);
  if (!device || descriptor == nullptr) return 0;
  device->device_descriptor(static_cast<uint8_t*>(descriptor));
  return 1;
}

VX_EXPORT uint32_t USBDRVD_GetEndpointDescriptor(uint32_t handle, uint32_t endpoint, void* descriptor) {
  auto device = device_of(handle);
  if (!device || descriptor == nullptr) return 0;
  return device->endpoint_descriptor(endpoint, static_cast<uint8_t*>(descriptor)) ? 1 : 0;
}

VX_EXPORT uint32_t USBDRVD_GetDevicePath(uint32_t device_number, const Usbd_guid* guid, char* text, uint32_t size) {
  State& s = state();
  std::lock_guard<std::mutex> g(s.lock);
  const Attached* a = nth(s, guid, device_number);
  if (a == nullptr || text == nullptr || size == 0) {
    if (text != nullptr && size != 0) text[0] = '\0';
    return 0;
  }
  snprintf(text, size, "%s", a->path.c_str());
  return 1;
}

VX_EXPORT Usbd_pipe* USBDRVD_PipeOpen(uint32_t device_number, uint32_t pipe, uint32_t, const Usbd_guid* guid) {
  std::shared_ptr<Device> device;
  {
    State& s = state();
    std::lock_guard<std::mutex> g(s.lock);
    const Attached* a = nth(s, guid, device_number);
    if (a == nullptr || pipe >= a->device->pipe_count()) return nullptr;
    device = a->device;
  }
  os::FileHandle file = os::open_file_handle(canceller());
  if (file == 0) return nullptr;
  auto* record = new Usbd_pipe{pipe, file, device_number == 0 ? 1u : device_number};
  State& s = state();
  std::lock_guard<std::mutex> g(s.lock);
  s.pipes[file] = OpenPipe{record, device};
  return record;
}

VX_EXPORT void USBDRVD_PipeClose(Usbd_pipe* pipe) {
  if (pipe == nullptr) return;
  os::FileHandle file;
  {
    State& s = state();
    std::lock_guard<std::mutex> g(s.lock);
    auto it = s.pipes.find(pipe->file_handle);
    if (it == s.pipes.end() || it->second.record != pipe) return;
    file = it->first;
  }
  // Closing a handle ends its queued reads, as the system does.
  os::cancel_io(file);
  {
    State& s = state();
    std::lock_guard<std::mutex> g(s.lock);
    s.pipes.erase(file);
  }
  os::close_file_handle(file);
  delete pipe;
}

VX_EXPORT uint32_t USBDRVD_PipeRead(Usbd_pipe* pipe, void* buffer, uint32_t length, uint32_t* transferred,
                                    os::Overlapped* overlapped) {
  if (transferred) *transferred = 0;
  if (pipe == nullptr || overlapped == nullptr || (buffer == nullptr && length != 0)) {
    os::set_last_error(os::kErrorInvalidParameter);
    return 0;
  }
  std::shared_ptr<Device> device;
  {
    State& s = state();
    std::lock_guard<std::mutex> g(s.lock);
    auto it = s.pipes.find(pipe->file_handle);
    if (it == s.pipes.end() || it->second.record != pipe) {
      os::set_last_error(os::kErrorInvalidHandle);
      return 0;
    }
    device = it->second.device;
    if (!is_attached(s, device.get())) {
      os::set_last_error(os::kErrorGenFailure);
      return 0;
    }
    os::begin_overlapped(overlapped);
    s.reads[{device.get(), pipe->pipe_number}].push_back(
        Pending{pipe->file_handle, static_cast<uint8_t*>(buffer), length, overlapped});
  }
  device->read_queued(pipe->pipe_number, length);
  os::set_last_error(os::kErrorIoPending);
  return 0;
}

VX_EXPORT uint32_t USBDRVD_PipeWriteTimeout(Usbd_pipe* pipe, const void* buffer, uint32_t length,
                                            uint32_t* transferred, int32_t timeout_ms) {
  if (transferred) *transferred = 0;
  if (pipe == nullptr || (buffer == nullptr && length != 0)) return 0;
  std::shared_ptr<Device> device;
  {
    State& s = state();
    std::lock_guard<std::mutex> g(s.lock);
    auto it = s.pipes.find(pipe->file_handle);
    if (it == s.pipes.end() || it->second.record != pipe) return 0;
    device = it->second.device;
    if (!is_attached(s, device.get())) return 0;
  }
  int32_t put = device->write(pipe->pipe_number, static_cast<const uint8_t*>(buffer), length);
  if (put == Device::kStall) {
    // The device never answers: a limited write gives up after its time-out.
    if (timeout_ms >= 0) os::sleep_ms(static_cast<uint32_t>(timeout_ms));
    os::set_last_error(os::kErrorSemTimeout);
    return 0;
  }
  if (put < 0) {
    os::set_last_error(os::kErrorGenFailure);
    return 0;
  }
  if (transferred) *transferred = static_cast<uint32_t>(put);
  return static_cast<uint32_t>(put) == length ? 1 : 0;
}

VX_EXPORT uint32_t USBDRVD_VendorOrClassRequestIn(uint32_t handle, uint32_t type, uint32_t recipient,
                                                  uint32_t request, uint32_t value, uint32_t index, void* buffer,
                                                  uint32_t length) {
  auto device = device_of(handle);
  if (!device || type != 2 || recipient != 0 || (buffer == nullptr && length != 0)) return 0;
  return device->vendor_in(request, value, index, static_cast<uint8_t*>(buffer), length) ? 1 : 0;
}

VX_EXPORT uint32_t USBDRVD_VendorOrClassRequestOut(uint32_t handle, uint32_t type, uint32_t recipient,
                                                   uint32_t request, uint32_t value, uint32_t index,
                                                   const void* buffer, uint32_t length) {
  auto device = device_of(handle);
  if (!device || type != 2 || recipient != 0 || (buffer == nullptr && length != 0)) return 0;
  return device->vendor_out(request, value, index, static_cast<const uint8_t*>(buffer), length) ? 1 : 0;
}

VX_EXPORT uint32_t USBDRVD_ResetParentPort(uint32_t handle) {
  std::shared_ptr<Device> device;
  {
    State& s = state();
    std::lock_guard<std::mutex> g(s.lock);
    auto it = s.handles.find(handle);
    if (it == s.handles.end()) return 0;
    device = it->second;
  }
  device->reset_parent_port();
  return 1;
}

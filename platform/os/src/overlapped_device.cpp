// Driver devices opened for overlapped I/O: their file handles, requests with
// a record, and their cancellation.
#include "platform/overlapped_device.h"

#include <map>
#include <memory>
#include <mutex>

namespace os {
namespace {

struct Served {
  OverlappedDeviceDriver* driver;
  std::string name;  // as the driver was told it
};

struct Tables {
  std::mutex lock;
  std::map<DeviceHandle, Served> drivers;  // handles open on such drivers
  std::map<FileHandle, DeviceHandle> files;                 // overlapped opens
};

Tables& tables() {
  static Tables* t = new Tables;
  return *t;
}

OverlappedDeviceDriver* driver_of(DeviceHandle device, std::string* name = nullptr) {
  Tables& t = tables();
  std::lock_guard<std::mutex> g(t.lock);
  auto it = t.drivers.find(device);
  if (it == t.drivers.end()) return nullptr;
  if (name) *name = it->second.name;
  return it->second.driver;
}

DeviceHandle device_of(FileHandle file) {
  Tables& t = tables();
  std::lock_guard<std::mutex> g(t.lock);
  auto it = t.files.find(file);
  return it == t.files.end() ? kInvalidDeviceHandle : it->second;
}

// CancelIo on the file handle reaches the device's driver through this owner.
class DeviceOwner : public IoOwner {
 public:
  explicit DeviceOwner(DeviceHandle device) : device_(device) {}
  void cancel(FileHandle) override {
    if (OverlappedDeviceDriver* d = driver_of(device_)) d->cancel(device_);
  }

 private:
  DeviceHandle device_;
};

}  // namespace

OverlappedDeviceDriver::~OverlappedDeviceDriver() = default;

bool OverlappedDeviceDriver::on_open(DeviceHandle, const std::string&, const DeviceOpen&) { return true; }
void OverlappedDeviceDriver::on_close(DeviceHandle, const std::string&) {}

bool OverlappedDeviceDriver::open(DeviceHandle handle, const std::string& name, const DeviceOpen& how) {
  if (!on_open(handle, name, how)) return false;
  Tables& t = tables();
  std::lock_guard<std::mutex> g(t.lock);
  t.drivers[handle] = Served{this, name};
  return true;
}

void OverlappedDeviceDriver::close(DeviceHandle handle, const std::string& name) {
  cancel(handle);  // closing a handle ends what is queued on it
  {
    Tables& t = tables();
    std::lock_guard<std::mutex> g(t.lock);
    t.drivers.erase(handle);
  }
  on_close(handle, name);
}

bool OverlappedDeviceDriver::ioctl(DeviceHandle handle, const std::string& name, uint32_t code, const void* in,
                                   uint32_t in_size, void* out, uint32_t out_size, uint32_t* returned) {
  return ioctl_overlapped(handle, name, code, in, in_size, out, out_size, returned, nullptr);
}

FileHandle open_overlapped_device(const char* name, const DeviceOpen& how) {
  DeviceHandle device = open_device(name, how);
  if (device == kInvalidDeviceHandle) return 0;
  FileHandle file = open_file_handle(std::make_shared<DeviceOwner>(device));
  if (file == 0) {
    close_device(device);
    return 0;
  }
  Tables& t = tables();
  std::lock_guard<std::mutex> g(t.lock);
  t.files[file] = device;
  return file;
}

bool close_overlapped_device(FileHandle file) {
  DeviceHandle device;
  {
    Tables& t = tables();
    std::lock_guard<std::mutex> g(t.lock);
    auto it = t.files.find(file);
    if (it == t.files.end()) return false;
    device = it->second;
    t.files.erase(it);
  }
  close_file_handle(file);
  return close_device(device);
}

bool device_io_control_overlapped(FileHandle file, uint32_t code, const void* in, uint32_t in_size, void* out,
                                  uint32_t out_size, uint32_t* returned, Overlapped* ov) {
  uint32_t scratch = 0;
  if (!returned) returned = &scratch;
  *returned = 0;
  DeviceHandle device = device_of(file);
  if (device == kInvalidDeviceHandle) {
    set_last_error(kErrorInvalidHandle);
    return false;
  }
  std::string name;
  OverlappedDeviceDriver* driver = driver_of(device, &name);
  if (driver == nullptr || ov == nullptr) {
    // Answered at once, by the synchronous path.
    set_last_error(kErrorSuccess);
    bool ok = device_io_control(device, code, in, in_size, out, out_size, returned);
    if (!ok && last_error() == kErrorSuccess) set_last_error(kErrorGenFailure);
    if (ov) complete_overlapped(ov, ok ? kErrorSuccess : last_error(), *returned);
    return ok;
  }
  if (!in) in_size = 0;
  if (!out) out_size = 0;
  begin_overlapped(ov);
  set_last_error(kErrorSuccess);
  bool ok = driver->ioctl_overlapped(device, name, code, in, in_size, out, out_size, returned, ov);
  if (*returned > out_size) *returned = out_size;
  if (ok) {
    set_last_error(kErrorSuccess);
    if (overlapped_pending(ov)) complete_overlapped(ov, kErrorSuccess, *returned);
    return true;
  }
  uint32_t error = last_error();
  if (error == kErrorIoPending) return false;
  if (error == kErrorSuccess) error = kErrorGenFailure;
  if (overlapped_pending(ov)) complete_overlapped(ov, error, 0);
  set_last_error(error);
  return false;
}

DeviceHandle overlapped_device_handle(FileHandle file) { return device_of(file); }

int open_overlapped_devices() {
  Tables& t = tables();
  std::lock_guard<std::mutex> g(t.lock);
  return static_cast<int>(t.files.size());
}

}  // namespace os

// Device names -> drivers, and the handles opened on them.
#include "platform/device.h"
#include "platform/object_rights.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <mutex>

namespace os {

DeviceDriver::~DeviceDriver() = default;
bool DeviceDriver::open(DeviceHandle, const std::string&, const DeviceOpen&) { return true; }
void DeviceDriver::close(DeviceHandle, const std::string&) {}
bool DeviceDriver::read(DeviceHandle, const std::string&, void*, uint32_t, uint32_t* got) {
  if (got) *got = 0;
  return false;
}
bool DeviceDriver::write(DeviceHandle, const std::string&, const void*, uint32_t, uint32_t* put) {
  if (put) *put = 0;
  return false;
}

namespace {

std::string fold(const std::string& name) {
  std::string out = name;
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

struct OpenHandle {
  std::string name;  // folded
  std::shared_ptr<DeviceDriver> driver;
};

struct Registry {
  std::mutex lock;
  std::map<std::string, std::shared_ptr<DeviceDriver>> drivers;  // by folded name
  std::map<DeviceHandle, OpenHandle> handles;
  DeviceHandle next = 0x100;
  SystemVersion version;
  struct IoRange {
    uint32_t count;
    std::shared_ptr<IoPortHandler> handler;
  };
  std::map<uint32_t, IoRange> io;  // by base address
};

Registry& registry() {
  static Registry* r = new Registry;  // outlives every static user
  return *r;
}

bool find_handle(DeviceHandle handle, OpenHandle* out) {
  Registry& r = registry();
  std::lock_guard<std::mutex> g(r.lock);
  auto it = r.handles.find(handle);
  if (it == r.handles.end()) return false;
  *out = it->second;
  return true;
}

}  // namespace

void register_device(const std::string& name, std::shared_ptr<DeviceDriver> driver) {
  Registry& r = registry();
  std::lock_guard<std::mutex> g(r.lock);
  if (driver)
    r.drivers[fold(name)] = std::move(driver);
  else
    r.drivers.erase(fold(name));
}

void unregister_device(const std::string& name) {
  Registry& r = registry();
  std::lock_guard<std::mutex> g(r.lock);
  r.drivers.erase(fold(name));
}

bool device_registered(const std::string& name) {
  Registry& r = registry();
  std::lock_guard<std::mutex> g(r.lock);
  return r.drivers.count(fold(name)) != 0;
}

DeviceHandle open_device(const char* name, const DeviceOpen& how) {
  if (!name) return kInvalidDeviceHandle;
  std::string key = fold(name);
  std::shared_ptr<DeviceDriver> driver;
  {
    Registry& r = registry();
    std::lock_guard<std::mutex> g(r.lock);
    auto it = r.drivers.find(key);
    if (it == r.drivers.end()) return kInvalidDeviceHandle;
    driver = it->second;
  }
  DeviceHandle h;
  {
    Registry& r = registry();
    std::lock_guard<std::mutex> g(r.lock);
    do {
      h = r.next;
      r.next += 4;
      if (r.next < 0x100 || r.next >= 0xFFFFFF00u) r.next = 0x100;
    } while (r.handles.count(h));
  }
  if (!driver->open(h, key, how)) return kInvalidDeviceHandle;
  Registry& r = registry();
  std::lock_guard<std::mutex> g(r.lock);
  r.handles[h] = OpenHandle{key, driver};
  return h;
}

bool close_device(DeviceHandle handle) {
  OpenHandle entry;
  {
    Registry& r = registry();
    std::lock_guard<std::mutex> g(r.lock);
    auto it = r.handles.find(handle);
    if (it == r.handles.end()) return false;
    entry = it->second;
    r.handles.erase(it);
  }
  entry.driver->close(handle, entry.name);
  return true;
}

bool device_io_control(DeviceHandle handle, uint32_t code, const void* in, uint32_t in_size, void* out,
                       uint32_t out_size, uint32_t* returned) {
  uint32_t scratch = 0;
  if (!returned) returned = &scratch;
  *returned = 0;
  OpenHandle entry;
  if (!find_handle(handle, &entry)) return false;
  // A size without a buffer is the caller's fault, not the driver's to read.
  if (!in) in_size = 0;
  if (!out) out_size = 0;
  bool ok = entry.driver->ioctl(handle, entry.name, code, in, in_size, out, out_size, returned);
  if (*returned > out_size) *returned = out_size;
  return ok;
}

bool read_device(DeviceHandle handle, void* buffer, uint32_t size, uint32_t* got) {
  uint32_t scratch = 0;
  if (!got) got = &scratch;
  *got = 0;
  OpenHandle entry;
  if (!find_handle(handle, &entry) || (!buffer && size)) return false;
  bool ok = entry.driver->read(handle, entry.name, buffer, size, got);
  if (*got > size) *got = size;
  return ok;
}

bool write_device(DeviceHandle handle, const void* buffer, uint32_t size, uint32_t* put) {
  uint32_t scratch = 0;
  if (!put) put = &scratch;
  *put = 0;
  OpenHandle entry;
  if (!find_handle(handle, &entry) || (!buffer && size)) return false;
  bool ok = entry.driver->write(handle, entry.name, buffer, size, put);
  if (*put > size) *put = size;
  return ok;
}

int open_device_handles() {
  Registry& r = registry();
  std::lock_guard<std::mutex> g(r.lock);
  return static_cast<int>(r.handles.size());
}

int open_device_handles(const std::string& name) {
  std::string key = fold(name);
  Registry& r = registry();
  std::lock_guard<std::mutex> g(r.lock);
  return static_cast<int>(std::count_if(r.handles.begin(), r.handles.end(),
                                        [&](const auto& e) { return e.second.name == key; }));
}

bool device_handle_open(DeviceHandle handle) {
  OpenHandle entry;
  return find_handle(handle, &entry);
}

IoPortHandler::~IoPortHandler() = default;

void register_io_ports(uint32_t base, uint32_t count, std::shared_ptr<IoPortHandler> handler) {
  Registry& r = registry();
  std::lock_guard<std::mutex> g(r.lock);
  if (handler && count)
    r.io[base] = Registry::IoRange{count, std::move(handler)};
  else
    r.io.erase(base);
}

void unregister_io_ports(uint32_t base) {
  Registry& r = registry();
  std::lock_guard<std::mutex> g(r.lock);
  r.io.erase(base);
}

namespace {
std::shared_ptr<IoPortHandler> io_handler(uint32_t address) {
  Registry& r = registry();
  std::lock_guard<std::mutex> g(r.lock);
  auto it = r.io.upper_bound(address);
  if (it == r.io.begin()) return nullptr;
  --it;
  if (address - it->first >= it->second.count) return nullptr;
  return it->second.handler;
}
uint32_t width_mask(uint32_t width) { return width == 1 ? 0xFFu : width == 2 ? 0xFFFFu : 0xFFFFFFFFu; }
}  // namespace

uint32_t io_port_read(uint32_t address, uint32_t width) {
  auto handler = io_handler(address);
  if (!handler) return width_mask(width);
  return handler->read(address, width) & width_mask(width);
}

void io_port_write(uint32_t address, uint32_t value, uint32_t width) {
  auto handler = io_handler(address);
  if (handler) handler->write(address, value & width_mask(width), width);
}

SystemVersion system_version() {
  Registry& r = registry();
  std::lock_guard<std::mutex> g(r.lock);
  return r.version;
}

void set_system_version(const SystemVersion& version) {
  Registry& r = registry();
  std::lock_guard<std::mutex> g(r.lock);
  r.version = version;
}

}  // namespace os

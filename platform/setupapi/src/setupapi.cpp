// Device-interface lists over the interfaces the simulated hardware announced.
#include <cstring>
#include <map>
#include <mutex>
#include <vector>

#include "platform/overlapped.h"
#include "platform/setupapi_devices.h"

namespace {

struct Interface {
  Setup_guid guid;
  std::string path;
  bool present;
  std::shared_ptr<setupapi::Device_node> node;
};

struct State {
  std::mutex lock;
  std::vector<Interface> interfaces;
  std::map<uint32_t, std::vector<Interface>> lists;  // each list holds its snapshot
  uint32_t next = 0x5000;
};

// A plain static: the library is loaded and freed at run time, and a heap
// block held only by it would be lost at each unload.
State& state() {
  static State s;
  return s;
}

bool same(const Setup_guid& a, const Setup_guid& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

}  // namespace

namespace setupapi {

void add_device_interface(const Setup_guid& class_guid, const std::string& path, bool present) {
  State& s = state();
  std::lock_guard<std::mutex> g(s.lock);
  s.interfaces.push_back(Interface{class_guid, path, present, nullptr});
}

void add_device_node(const Setup_guid& class_guid, const std::string& path, std::shared_ptr<Device_node> node,
                     bool present) {
  State& s = state();
  std::lock_guard<std::mutex> g(s.lock);
  s.interfaces.push_back(Interface{class_guid, path, present, std::move(node)});
}

// The node behind a path, called outside the list lock.
static std::shared_ptr<Device_node> node_of(const std::string& path) {
  State& s = state();
  std::lock_guard<std::mutex> g(s.lock);
  for (const Interface& i : s.interfaces)
    if (i.path == path) return i.node;
  return nullptr;
}

bool device_property(const std::string& path, const std::string& name, std::string* value) {
  auto node = node_of(path);
  return node && value && node->property(name, value);
}

bool device_driver(const std::string& path, std::string* driver) {
  auto node = node_of(path);
  if (!node || !driver) return false;
  *driver = node->bound_driver();
  return true;
}

bool device_bind_step(const std::string& path, Bind_step step, const std::string& driver) {
  auto node = node_of(path);
  return node && node->bind_step(step, driver);
}

void remove_device_interface(const std::string& path) {
  State& s = state();
  std::lock_guard<std::mutex> g(s.lock);
  for (auto it = s.interfaces.begin(); it != s.interfaces.end();)
    it = it->path == path ? s.interfaces.erase(it) : it + 1;
}

void clear_device_interfaces() {
  State& s = state();
  std::lock_guard<std::mutex> g(s.lock);
  s.interfaces.clear();
}

int open_lists() {
  State& s = state();
  std::lock_guard<std::mutex> g(s.lock);
  return static_cast<int>(s.lists.size());
}

}  // namespace setupapi

VX_EXPORT uint32_t SetupDiGetClassDevsA(const Setup_guid* class_guid, const char*, uint32_t, uint32_t flags) {
  if (class_guid == nullptr || (flags & kDigcfDeviceInterface) == 0) {
    os::set_last_error(os::kErrorInvalidParameter);
    return kSetupInvalidHandle;
  }
  State& s = state();
  std::lock_guard<std::mutex> g(s.lock);
  std::vector<Interface> list;
  for (const Interface& i : s.interfaces)
    if (same(i.guid, *class_guid) && (i.present || (flags & kDigcfPresent) == 0)) list.push_back(i);
  uint32_t handle = s.next;
  s.next += 4;
  s.lists[handle] = std::move(list);
  return handle;
}

VX_EXPORT int SetupDiEnumDeviceInterfaces(uint32_t list, void*, const Setup_guid* class_guid, uint32_t index,
                                          Sp_device_interface_data* data) {
  State& s = state();
  std::lock_guard<std::mutex> g(s.lock);
  auto it = s.lists.find(list);
  if (it == s.lists.end() || class_guid == nullptr) {
    os::set_last_error(os::kErrorInvalidHandle);
    return 0;
  }
  if (data == nullptr || data->cb_size != sizeof(Sp_device_interface_data)) {
    os::set_last_error(kSetupErrorInvalidUserBuffer);
    return 0;
  }
  uint32_t seen = 0;
  for (const Interface& i : it->second) {
    if (!same(i.guid, *class_guid)) continue;
    if (seen++ != index) continue;
    data->interface_class_guid = i.guid;
    data->flags = kSpintActive;
    data->reserved = index + 1;  // which entry of the list it names
    return 1;
  }
  os::set_last_error(kSetupErrorNoMoreItems);
  return 0;
}

VX_EXPORT int SetupDiGetDeviceInterfaceDetailA(uint32_t list, const Sp_device_interface_data* data,
                                               Sp_device_interface_detail_data_a* detail, uint32_t detail_size,
                                               uint32_t* required_size, void*) {
  State& s = state();
  std::lock_guard<std::mutex> g(s.lock);
  auto it = s.lists.find(list);
  if (it == s.lists.end()) {
    os::set_last_error(os::kErrorInvalidHandle);
    return 0;
  }
  if (data == nullptr || data->reserved == 0) {
    os::set_last_error(os::kErrorInvalidParameter);
    return 0;
  }
  // The entry: the reserved word counts matching entries of this class.
  const Interface* found = nullptr;
  uint32_t seen = 0;
  for (const Interface& i : it->second) {
    if (!same(i.guid, data->interface_class_guid)) continue;
    if (++seen == data->reserved) {
      found = &i;
      break;
    }
  }
  if (found == nullptr) {
    os::set_last_error(os::kErrorInvalidParameter);
    return 0;
  }
  const uint32_t need = static_cast<uint32_t>(offsetof(Sp_device_interface_detail_data_a, device_path) +
                                              found->path.size() + 1);
  if (required_size) *required_size = need;
  if (detail == nullptr) {
    os::set_last_error(kSetupErrorInsufficientBuffer);
    return 0;
  }
  if (detail->cb_size != kSetupDetailSize) {
    os::set_last_error(kSetupErrorInvalidUserBuffer);
    return 0;
  }
  if (detail_size < need) {
    os::set_last_error(kSetupErrorInsufficientBuffer);
    return 0;
  }
  std::memcpy(detail->device_path, found->path.c_str(), found->path.size() + 1);
  return 1;
}

VX_EXPORT int SetupDiDestroyDeviceInfoList(uint32_t list) {
  State& s = state();
  std::lock_guard<std::mutex> g(s.lock);
  if (s.lists.erase(list) == 0) {
    os::set_last_error(os::kErrorInvalidHandle);
    return 0;
  }
  return 1;
}

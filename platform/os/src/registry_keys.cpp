// Registry key handles over the values kept in the registry file.
#include "platform/registry_keys.h"

#include <cstring>
#include <map>
#include <mutex>
#include <string>

namespace os {
namespace {

struct OpenKey {
  uint32_t root;
  std::string subkey;
  uint32_t access;
};

struct Injected {
  int count = 0, skip = 0;
  // True when this call is one of those to fail.
  bool take() {
    if (count <= 0) return false;
    if (skip > 0) {
      --skip;
      return false;
    }
    --count;
    return true;
  }
};

struct KeyState {
  std::mutex lock;
  std::map<RegistryKey, OpenKey> keys;
  RegistryKey next = 0x1000;
  Injected fail_open, fail_create;
};

KeyState& state() {
  static KeyState s;
  return s;
}

bool known_root(uint32_t root) { return root == kHkeyCurrentUser || root == kHkeyLocalMachine; }

RegistryKey hand_out(KeyState& s, uint32_t root, const char* subkey, uint32_t access) {
  const RegistryKey k = s.next;
  s.next += 4;
  s.keys[k] = OpenKey{root, subkey, access};
  return k;
}

}  // namespace

long registry_open_key(uint32_t root, const char* subkey, uint32_t access, RegistryKey* key) {
  if (key == nullptr || subkey == nullptr) return kRegInvalidParameter;
  *key = 0;
  if (!known_root(root)) return kRegInvalidHandle;
  KeyState& s = state();
  {
    std::lock_guard<std::mutex> g(s.lock);
    if (s.fail_open.take()) return kRegAccessDenied;
  }
  if (*subkey != '\0' && !registry_key_exists(root, subkey)) return kRegFileNotFound;
  std::lock_guard<std::mutex> g(s.lock);
  *key = hand_out(s, root, subkey, access);
  return kRegSuccess;
}

long registry_create_key(uint32_t root, const char* subkey, uint32_t options, uint32_t access,
                         RegistryKey* key, uint32_t* disposition) {
  if (key == nullptr || subkey == nullptr || options != kRegOptionNonVolatile) return kRegInvalidParameter;
  *key = 0;
  if (!known_root(root)) return kRegInvalidHandle;
  KeyState& s = state();
  {
    std::lock_guard<std::mutex> g(s.lock);
    if (s.fail_create.take()) return kRegAccessDenied;
  }
  const bool existed = *subkey == '\0' || registry_key_exists(root, subkey);
  if (!existed && !registry_add_key(root, subkey)) return kRegInvalidParameter;
  if (disposition) *disposition = existed ? kRegOpenedExistingKey : kRegCreatedNewKey;
  std::lock_guard<std::mutex> g(s.lock);
  *key = hand_out(s, root, subkey, access);
  return kRegSuccess;
}

long registry_set_value(RegistryKey key, const char* name, uint32_t type, const void* data, uint32_t size) {
  OpenKey k;
  {
    KeyState& s = state();
    std::lock_guard<std::mutex> g(s.lock);
    auto it = s.keys.find(key);
    if (it == s.keys.end()) return kRegInvalidHandle;
    k = it->second;
  }
  if ((k.access & kKeySetValue) == 0) return kRegAccessDenied;
  if (name == nullptr || data == nullptr || type != kRegDword || size != 4) return kRegInvalidParameter;
  uint32_t value;
  std::memcpy(&value, data, sizeof value);
  return registry_write_dword(k.root, k.subkey.c_str(), name, value) ? kRegSuccess : kRegInvalidParameter;
}

long registry_close_key(RegistryKey key) {
  KeyState& s = state();
  std::lock_guard<std::mutex> g(s.lock);
  return s.keys.erase(key) ? kRegSuccess : kRegInvalidHandle;
}

void registry_fail(RegistryCall call, int count, int skip) {
  KeyState& s = state();
  std::lock_guard<std::mutex> g(s.lock);
  Injected& i = call == RegistryCall::kOpen ? s.fail_open : s.fail_create;
  i.count = count;
  i.skip = skip;
}

int registry_open_key_count() {
  KeyState& s = state();
  std::lock_guard<std::mutex> g(s.lock);
  return static_cast<int>(s.keys.size());
}

void registry_reset_keys() {
  KeyState& s = state();
  std::lock_guard<std::mutex> g(s.lock);
  s.keys.clear();
  s.fail_open = Injected{};
  s.fail_create = Injected{};
}

}  // namespace os

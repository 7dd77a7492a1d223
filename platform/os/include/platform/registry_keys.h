#pragma once
// Registry keys opened by handle, as RegOpenKeyExA, RegCreateKeyExA,
// RegSetValueExA and RegCloseKey give them, over the values of
// "VxRegistry.txt" (platform/registry.h). A key exists when its section, or
// a section below it, stands in the file; creating a key writes its section.
// Results are Win32 error codes (0 success).
#include <cstdint>

#include "platform/export.h"
#include "platform/registry.h"

namespace os {

using RegistryKey = uint32_t;  // 0 is no key

enum : uint32_t {
  kKeyQueryValue = 0x0001,
  kKeySetValue = 0x0002,
  kKeyAllAccess = 0xF003F,
  kRegOptionNonVolatile = 0,
  kRegCreatedNewKey = 1,
  kRegOpenedExistingKey = 2,
  kRegDword = 4,
};

enum : long {
  kRegSuccess = 0,
  kRegFileNotFound = 2,
  kRegAccessDenied = 5,
  kRegInvalidHandle = 6,
  kRegInvalidParameter = 87,
};

// RegOpenKeyExA: the existing key below root.
VX_API long registry_open_key(uint32_t root, const char* subkey, uint32_t access, RegistryKey* key);
// RegCreateKeyExA: the key, created when missing; disposition (may be null)
// tells which. Only non-volatile keys are kept.
VX_API long registry_create_key(uint32_t root, const char* subkey, uint32_t options, uint32_t access,
                                RegistryKey* key, uint32_t* disposition);
// RegSetValueExA: only REG_DWORD values of 4 bytes, on a key opened for setting.
VX_API long registry_set_value(RegistryKey key, const char* name, uint32_t type, const void* data, uint32_t size);
VX_API long registry_close_key(RegistryKey key);

// Test hooks: the next `count` opens (or creates), after `skip` more, fail
// with access denied; the keys open now (leak checks); clear both.
enum class RegistryCall { kOpen, kCreate };
VX_API void registry_fail(RegistryCall call, int count = 1, int skip = 0);
VX_API int registry_open_key_count();
VX_API void registry_reset_keys();

}  // namespace os

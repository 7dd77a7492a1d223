#pragma once
// The registry values the system reads (for example the USB driver's largest
// transfer under its service key), kept in a text file beside the host
// program, "VxRegistry.txt":
//
//   [HKEY_LOCAL_MACHINE\SYSTEM\CurrentControlSet\Services\ZYUSB\Vid_0bd7&Pid_A010]
//   "MaxTransfer"=dword:00010000
//
// Keys and value names match without regard to case; a key's trailing
// backslashes are ignored. A missing file, key or value reads as missing.
#include <cstdint>

#include "platform/export.h"

namespace os {

enum RegistryRoot : uint32_t { kHkeyCurrentUser = 0x80000001u, kHkeyLocalMachine = 0x80000002u };

// RegOpenKeyEx + RegQueryValueEx of a 32-bit value: false when the key or the
// value is missing or the value is not a 32-bit word.
VX_API bool registry_read_dword(uint32_t root, const char* key, const char* name, uint32_t* value);
VX_API bool registry_write_dword(uint32_t root, const char* key, const char* name, uint32_t value);
VX_API bool registry_delete_value(uint32_t root, const char* key, const char* name);
// Whether the key, or a key below it, has a section in the file; adding a key
// writes its empty section (nothing when it is there already).
VX_API bool registry_key_exists(uint32_t root, const char* key);
VX_API bool registry_add_key(uint32_t root, const char* key);

}  // namespace os

#pragma once
// Device I/O control: driver devices opened by name ("\\.\zypci0"), requests
// sent with DeviceIoControl-style control codes, reads and writes, and the
// system version that selects a driver family.
//
// Behind a device name stands a DeviceDriver that someone registered: the
// simulated hardware registers itself here; the system's libraries only open
// names and never see who answers. Names match without regard to case.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/export.h"

namespace os {

// A handle as the system keeps it: one 32-bit word.
using DeviceHandle = uint32_t;
constexpr DeviceHandle kInvalidDeviceHandle = 0xFFFFFFFFu;

// The CreateFileA arguments that matter to a driver.
enum DeviceAccess : uint32_t { kGenericRead = 0x80000000u, kGenericWrite = 0x40000000u };
enum DeviceShare : uint32_t { kShareRead = 1, kShareWrite = 2 };
enum DeviceCreation : uint32_t { kCreateNew = 1, kOpenExisting = 3 };
enum DeviceFlags : uint32_t { kFlagDeleteOnClose = 0x04000000u };

struct DeviceOpen {
  uint32_t access = 0;
  uint32_t share = 0;
  uint32_t creation = 0;
  uint32_t flags = 0;
};

// What answers a device name. One driver object serves every handle opened on
// its names; each call tells which handle and which name (folded to lower
// case) it is for. Calls may come from any thread (never under the
// registry's lock).
class VX_API DeviceDriver {
 public:
  virtual ~DeviceDriver();
  // false refuses the open (the caller gets kInvalidDeviceHandle).
  virtual bool open(DeviceHandle handle, const std::string& name, const DeviceOpen& how);
  virtual void close(DeviceHandle handle, const std::string& name);
  // out_size is the caller's answer buffer; *returned receives the bytes answered.
  virtual bool ioctl(DeviceHandle handle, const std::string& name, uint32_t code, const void* in,
                     uint32_t in_size, void* out, uint32_t out_size, uint32_t* returned) = 0;
  virtual bool read(DeviceHandle handle, const std::string& name, void* buffer, uint32_t size, uint32_t* got);
  virtual bool write(DeviceHandle handle, const std::string& name, const void* buffer, uint32_t size,
                     uint32_t* put);
};

// Registry of device names. Registering a name again replaces its driver.
VX_API void register_device(const std::string& name, std::shared_ptr<DeviceDriver> driver);
VX_API void unregister_device(const std::string& name);
VX_API bool device_registered(const std::string& name);

// CreateFileA on a device name; kInvalidDeviceHandle when no driver answers.
VX_API DeviceHandle open_device(const char* name, const DeviceOpen& how);
VX_API bool close_device(DeviceHandle handle);
// DeviceIoControl: false for an unknown handle or a refused request.
VX_API bool device_io_control(DeviceHandle handle, uint32_t code, const void* in, uint32_t in_size,
                              void* out, uint32_t out_size, uint32_t* returned);
VX_API bool read_device(DeviceHandle handle, void* buffer, uint32_t size, uint32_t* got);
VX_API bool write_device(DeviceHandle handle, const void* buffer, uint32_t size, uint32_t* put);
// Handles now open, on every device or on one name; tests use it to find leaks.
VX_API int open_device_handles();
VX_API int open_device_handles(const std::string& name);

// ---- I/O space ----------------------------------------------------------------
// Port I/O (in/out instructions) at an address, 1, 2 or 4 bytes wide. A range
// of addresses is answered by whoever registered it; a read that nobody
// answers gives all ones, as an empty bus does.
class VX_API IoPortHandler {
 public:
  virtual ~IoPortHandler();
  virtual uint32_t read(uint32_t address, uint32_t width) = 0;
  virtual void write(uint32_t address, uint32_t value, uint32_t width) = 0;
};
VX_API void register_io_ports(uint32_t base, uint32_t count, std::shared_ptr<IoPortHandler> handler);
VX_API void unregister_io_ports(uint32_t base);
VX_API uint32_t io_port_read(uint32_t address, uint32_t width);
VX_API void io_port_write(uint32_t address, uint32_t value, uint32_t width);

// ---- System version ---------------------------------------------------------
// GetVersionEx's answer: platform 1 is the Windows 9x family, 2 Windows NT.
enum SystemPlatform : uint32_t { kPlatformWin9x = 1, kPlatformNt = 2 };
struct SystemVersion {
  uint32_t platform = kPlatformNt;
  uint32_t major = 5;
  uint32_t minor = 1;
};
VX_API SystemVersion system_version();
// Test hook: the version reported from now on.
VX_API void set_system_version(const SystemVersion& version);

}  // namespace os

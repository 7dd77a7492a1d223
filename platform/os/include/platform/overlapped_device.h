#pragma once
// Driver devices opened for overlapped I/O (CreateFileA with
// FILE_FLAG_OVERLAPPED): DeviceIoControl with an overlapped record, which a
// driver may answer at once or keep queued and complete later, and CancelIo
// on the device's handle.
//
// The handle of such a device is a file handle of platform/overlapped.h, so
// that the exported CancelIo reaches its driver. A driver that keeps requests
// queued derives from OverlappedDeviceDriver; any other driver answers every
// request at once.
#include <cstdint>
#include <string>

#include "platform/device.h"
#include "platform/export.h"
#include "platform/overlapped.h"

namespace os {

constexpr uint32_t kFlagOverlapped = 0x40000000u;

class VX_API OverlappedDeviceDriver : public DeviceDriver {
 public:
  ~OverlappedDeviceDriver() override;
  // A request with its record (null for a synchronous request). The record
  // arrives marked queued. To answer at once: fill out, set *returned and
  // return true (the caller completes the record). To queue: keep ov, return
  // false with last_error() kErrorIoPending and later complete_overlapped(ov).
  // To refuse: return false with another error code in last_error().
  virtual bool ioctl_overlapped(DeviceHandle handle, const std::string& name, uint32_t code, const void* in,
                                uint32_t in_size, void* out, uint32_t out_size, uint32_t* returned,
                                Overlapped* ov) = 0;
  // Ends every request queued on the handle as aborted (kErrorOperationAborted);
  // after it returns no queued request of the handle touches its buffers.
  virtual void cancel(DeviceHandle handle) = 0;

  // Opens and closes of its handles (the defaults accept every open).
  virtual bool on_open(DeviceHandle handle, const std::string& name, const DeviceOpen& how);
  virtual void on_close(DeviceHandle handle, const std::string& name);

  bool ioctl(DeviceHandle handle, const std::string& name, uint32_t code, const void* in, uint32_t in_size,
             void* out, uint32_t out_size, uint32_t* returned) override;
  bool open(DeviceHandle handle, const std::string& name, const DeviceOpen& how) final;
  void close(DeviceHandle handle, const std::string& name) final;
};

// Opens a device name for overlapped I/O: a file handle, 0 when no driver
// answers or the driver refuses the open.
VX_API FileHandle open_overlapped_device(const char* name, const DeviceOpen& how);
// Closes it: the driver first cancels what is still queued.
VX_API bool close_overlapped_device(FileHandle file);
// DeviceIoControl with a record: true when the request ended at once (the
// record is then complete); false with last_error() kErrorIoPending while it
// is queued (the record completes later), or with the error of a refused
// request (the record then holds that error). A null record makes the
// request synchronous.
VX_API bool device_io_control_overlapped(FileHandle file, uint32_t code, const void* in, uint32_t in_size,
                                         void* out, uint32_t out_size, uint32_t* returned, Overlapped* ov);
// The driver device behind a file handle (kInvalidDeviceHandle for none).
VX_API DeviceHandle overlapped_device_handle(FileHandle file);
VX_API int open_overlapped_devices();

}  // namespace os

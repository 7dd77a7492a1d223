#pragma once
// The device side of usbdrvd: what answers behind a device. Simulated
// hardware implements Device and attaches itself under an interface GUID;
// the system's libraries never include this header.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/export.h"
#include "platform/usbdrv.h"

namespace usbdrv {

// The interface GUID as text, e.g. "{B0FB3FB4-AD95-4A5C-974D-D59EB3D83171}".
VX_API std::string guid_text(const Usbd_guid& guid);

class VX_API Device {
 public:
  virtual ~Device();
  virtual void device_descriptor(uint8_t out[kUsbDeviceDescriptorBytes]) = 0;
  // false for an endpoint the device does not have.
  virtual bool endpoint_descriptor(uint32_t endpoint, uint8_t out[kUsbEndpointDescriptorBytes]) = 0;
  virtual uint32_t pipe_count() const = 0;
  // A write on a pipe: the bytes the device takes (fewer stops the write),
  // or -1 when it fails; kStall when it never answers (the write times out).
  static constexpr int32_t kStall = -2;
  virtual int32_t write(uint32_t pipe, const uint8_t* data, uint32_t length) = 0;
  virtual bool vendor_in(uint32_t request, uint32_t value, uint32_t index, uint8_t* buffer, uint32_t length) = 0;
  virtual bool vendor_out(uint32_t request, uint32_t value, uint32_t index, const uint8_t* buffer,
                          uint32_t length) = 0;
  // A read has been queued on a pipe (called without the library's lock).
  virtual void read_queued(uint32_t pipe, uint32_t length) {}
  virtual void opened() {}
  virtual void closed() {}
  virtual void reset_parent_port() {}
};

// Plugs a device in under a GUID (given as text): it gets the next device
// number of that GUID and a path of its own, new at every attach.
VX_API void attach(const std::string& guid, std::shared_ptr<Device> device);
// Unplugs it: its queued reads fail with error 31, its handles stop working,
// the devices after it move up by one number.
VX_API void detach(const Device* device);
VX_API bool attached(const Device* device);

// Ends the oldest read queued on a device's pipe: copies at most the read's
// length of data (null data: the bytes are left as they are) and completes it
// with the error code (0: success). false when no read is queued there.
VX_API bool complete_read(const Device* device, uint32_t pipe, const uint8_t* data, uint32_t length,
                          uint32_t error = 0);
// Reads queued on a pipe, and the length of the oldest (0 when none).
VX_API uint32_t pending_reads(const Device* device, uint32_t pipe);
VX_API uint32_t pending_length(const Device* device, uint32_t pipe);
// Device handles and pipes now open (tests look for leaks).
VX_API int open_devices();
VX_API int open_pipes();

}  // namespace usbdrv

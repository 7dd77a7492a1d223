// usbdrvd over a device the test plays: numbering per GUID, paths new at
// every attach, queued reads ended by the device, by CancelIo and by unplug.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "platform/overlapped.h"
#include "platform/sync.h"
#include "platform/usbdrv_device.h"

namespace {

const Usbd_guid kGuid = {0xB0FB3FB4, 0xAD95, 0x4A5C, {0x97, 0x4D, 0xD5, 0x9E, 0xB3, 0xD8, 0x31, 0x71}};

struct Fake : usbdrv::Device {
  uint16_t product;
  explicit Fake(uint16_t p) : product(p) {}
  void device_descriptor(uint8_t out[kUsbDeviceDescriptorBytes]) override {
    memset(out, 0, kUsbDeviceDescriptorBytes);
    out[10] = static_cast<uint8_t>(product);
    out[11] = static_cast<uint8_t>(product >> 8);
  }
  bool endpoint_descriptor(uint32_t ep, uint8_t out[kUsbEndpointDescriptorBytes]) override {
    memset(out, 0, kUsbEndpointDescriptorBytes);
    out[4] = 0;
    out[5] = 2;
    return ep < 2;
  }
  uint32_t pipe_count() const override { return 2; }
  int32_t write(uint32_t, const uint8_t*, uint32_t n) override { return static_cast<int32_t>(n); }
  bool vendor_in(uint32_t, uint32_t, uint32_t, uint8_t*, uint32_t) override { return true; }
  bool vendor_out(uint32_t, uint32_t, uint32_t, const uint8_t*, uint32_t) override { return true; }
};

TEST(Usbdrv, DevicesAreNumberedPerGuidWithFreshPaths) {
  const std::string guid = usbdrv::guid_text(kGuid);
  EXPECT_EQ(guid, "{B0FB3FB4-AD95-4A5C-974D-D59EB3D83171}");
  auto a = std::make_shared<Fake>(0xA010);
  auto b = std::make_shared<Fake>(0xA026);
  usbdrv::attach(guid, a);
  usbdrv::attach("{00000000-0000-0000-0000-000000000000}", std::make_shared<Fake>(1));
  usbdrv::attach(guid, b);
  EXPECT_EQ(USBDRVD_GetDevCount(&kGuid), 2u);
  uint32_t h = USBDRVD_OpenDevice(2, kUsbdOverlappedFlag, &kGuid);
  ASSERT_NE(h, 0u);
  uint8_t d[kUsbDeviceDescriptorBytes];
  ASSERT_EQ(USBDRVD_GetDeviceDescriptor(h, d), 1u);
  EXPECT_EQ(d[10] | (d[11] << 8), 0xA026);
  USBDRVD_CloseDevice(h);
  EXPECT_EQ(USBDRVD_OpenDevice(3, 0, &kGuid), 0u);
  char first[256], again[256];
  ASSERT_EQ(USBDRVD_GetDevicePath(2, &kGuid, first, sizeof first), 1u);
  usbdrv::detach(b.get());
  EXPECT_EQ(USBDRVD_GetDevicePath(2, &kGuid, again, sizeof again), 0u);
  usbdrv::attach(guid, b);
  ASSERT_EQ(USBDRVD_GetDevicePath(2, &kGuid, again, sizeof again), 1u);
  EXPECT_STRNE(first, again);
  char small[8];
  EXPECT_EQ(USBDRVD_GetDevicePath(2, &kGuid, small, sizeof small), 1u);
  EXPECT_EQ(strlen(small), 7u) << "cut to the caller's size";
  usbdrv::detach(a.get());
  usbdrv::detach(b.get());
  EXPECT_EQ(USBDRVD_GetDevCount(&kGuid), 0u);
}

TEST(Usbdrv, QueuedReadsEndByDeviceCancelOrUnplug) {
  auto dev = std::make_shared<Fake>(0xA026);
  usbdrv::attach(usbdrv::guid_text(kGuid), dev);
  Usbd_pipe* pipe = USBDRVD_PipeOpen(1, 1, kUsbdOverlappedFlag, &kGuid);
  ASSERT_NE(pipe, nullptr);
  EXPECT_EQ(USBDRVD_PipeOpen(1, 2, 0, &kGuid), nullptr) << "no such pipe";
  uint8_t buf[8] = {};
  os::Overlapped ov = {};
  ov.event = os::create_event(true, false, nullptr);
  uint32_t got = 0;
  EXPECT_EQ(USBDRVD_PipeRead(pipe, buf, 8, &got, &ov), 0u);
  EXPECT_EQ(os::last_error(), os::kErrorIoPending);
  EXPECT_TRUE(os::overlapped_pending(&ov));
  const uint8_t data[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  EXPECT_TRUE(usbdrv::complete_read(dev.get(), 1, data, 12));
  EXPECT_EQ(os::wait_for_event(ov.event, 0), os::kWaitObject0);
  EXPECT_TRUE(os::get_overlapped_result(pipe->file_handle, &ov, &got));
  EXPECT_EQ(got, 8u) << "cut to the read's length";
  EXPECT_EQ(buf[7], 8);

  // CancelIo ends it as aborted; the device finds nothing left to end.
  USBDRVD_PipeRead(pipe, buf, 8, &got, &ov);
  EXPECT_EQ(CancelIo(pipe->file_handle), 1);
  EXPECT_FALSE(os::get_overlapped_result(pipe->file_handle, &ov, &got));
  EXPECT_EQ(os::last_error(), os::kErrorOperationAborted);
  EXPECT_FALSE(usbdrv::complete_read(dev.get(), 1, data, 8));

  // Unplugging fails it with error 31; new reads fail at once.
  USBDRVD_PipeRead(pipe, buf, 8, &got, &ov);
  usbdrv::detach(dev.get());
  EXPECT_FALSE(os::get_overlapped_result(pipe->file_handle, &ov, &got));
  EXPECT_EQ(os::last_error(), os::kErrorGenFailure);
  EXPECT_EQ(USBDRVD_PipeRead(pipe, buf, 8, &got, &ov), 0u);
  EXPECT_EQ(os::last_error(), os::kErrorGenFailure);
  USBDRVD_PipeClose(pipe);
  EXPECT_EQ(usbdrv::open_pipes(), 0);
  EXPECT_EQ(CancelIo(0x1), 0) << "not an open handle";
  os::close_event(ov.event);
}

}  // namespace

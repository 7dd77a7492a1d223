// The USB 2 data path (kind 22) over the USB 2 camera links and the FTDI
// port, each over its simulated device: initialise with the registry's
// transfer size, check, lock and unlock, newest-frame and sequential modes,
// overrun and error status, unplug, and the FTDI path's own reading.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>
#include <vector>

#include "datacollect/kelda.h"
#include "object.h"
#include "platform/ftdi_device.h"
#include "platform/os.h"
#include "platform/registry.h"
#include "platform/thread.h"
#include "platform/usbdrv_device.h"
#include "sim/ftdi_device.h"
#include "sim/usb_camera.h"
#include "../../platform/os/tests/eventually.h"
#include "../../platform/os/tests/test_folder.h"

namespace {

uint32_t address_of(const void* p) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p)); }

const char kNeltoKey[] = "SYSTEM\\CurrentControlSet\\Services\\ZYUSB\\Vid_0bd7&Pid_A026\\";

class Usb2PathTest : public ::testing::Test {
 protected:
  void SetUp() override {
    os::use_virtual_clock(true, 5000);
    os::set_host_folder(folder_.path);
    events_before_ = os::open_event_handles();
    threads_before_ = os::running_threads();
  }
  void TearDown() override {
    if (dc_) Kelda_Destroy(dc_);
    if (port_) Dorvik_Destroy(port_);
    if (camera_) camera_->unplug();
    EXPECT_EQ(usbdrv::open_pipes(), 0);
    EXPECT_EQ(os::open_event_handles(), events_before_);
    EXPECT_EQ(os::running_threads(), threads_before_);
    os::set_host_folder("");
    os::use_virtual_clock(false);
  }
  // A kind-22 object over a Nelto port, with the host's buffer of `frames` frames.
  void nelto(uint32_t mode, uint32_t frame_bytes, uint32_t frames) {
    nelto_ = sim::NeltoCamera::create();
    camera_ = nelto_;
    port_ = Dorvik_Create_physical_port_ex(kPortNelto, 1);
    ASSERT_NE(port_, nullptr);
    make_object(mode, frame_bytes, frames, true);
  }
  void make_object(uint32_t mode, uint32_t frame_bytes, uint32_t frames, bool host_buffer) {
    dc_ = Kelda_Create_datacollect_object(kKindUsb2, mode);
    ASSERT_NE(dc_, nullptr);
    Kelda_SetPhysicalPort(dc_, port_);
    Kelda_SetLongParam(dc_, kDcPixelsPerFrame, frame_bytes / 2);
    Kelda_SetLongParam(dc_, kDcBytesPerPixel, 2);
    buffer_.assign(static_cast<size_t>(frame_bytes) * frames, 0);
    if (host_buffer) {
      Kelda_SetLongParam(dc_, kDcUserBufferOn, 1);
      Kelda_SetLongParam(dc_, kDcUserBuffer, address_of(buffer_.data()));
      Kelda_SetLongParam(dc_, kDcUserBufferBytes, static_cast<uint32_t>(buffer_.size()));
    }
  }
  void start() {
    ASSERT_EQ(Kelda_Initialize(dc_), 1u);
    Kelda_Enable(dc_);
    Dorvik_Input(port_, 0x32);
  }
  // Delivers one whole frame on a data pipe (in one read).
  void frame_on(uint32_t pipe, uint32_t bytes, uint8_t fill) {
    ASSERT_TRUE(eventually([&] { return nelto_->queued_reads(pipe) == 1; })) << "pipe " << pipe;
    ASSERT_TRUE(nelto_->deliver(pipe, bytes, fill));
  }
  // Checks until the status holds all `bits`. An overrun or an error is
  // reported by one check only (the check takes the port's event), so those a
  // check reports while the test waits for something else are kept for the
  // wait that asks for them: a frame and an overrun that the data thread
  // signals together may come in either order, or in one check.
  uint32_t check_until(uint32_t bits) {
    constexpr uint32_t kReportedOnce = kStatusOverrun | kStatusError;
    uint32_t s = 0;
    eventually([&] {
      s = Kelda_CheckData(dc_, nullptr);
      reported_ |= s & kReportedOnce;
      return ((s | reported_) & bits) == bits;
    });
    s |= reported_ & bits;
    reported_ &= ~bits;
    return s;
  }

  TempFolder folder_;
  std::shared_ptr<sim::UsbCamera> camera_;
  std::shared_ptr<sim::NeltoCamera> nelto_;
  Physical_port* port_ = nullptr;
  Datacollect_object* dc_ = nullptr;
  std::vector<uint8_t> buffer_;
  int events_before_ = 0;
  int threads_before_ = 0;
  uint32_t reported_ = 0;  // overrun and error reported while waiting for other bits
};

TEST_F(Usb2PathTest, RegistryTransferSizeReachesThePort) {
  ASSERT_TRUE(os::registry_write_dword(os::kHkeyLocalMachine, kNeltoKey, "MaxTransfer", 256));
  nelto(kModeNewest, 1000, 2);
  start();
  EXPECT_EQ(dc_->transfer_bytes, 256u);
  EXPECT_TRUE(eventually([&] { return nelto_->queued_length(2) == 256; }));
}

TEST_F(Usb2PathTest, MissingTransferSizeMeansWholeFrameReads) {
  nelto(kModeNewest, 1000, 2);
  start();
  EXPECT_EQ(dc_->transfer_bytes, 0u);
  EXPECT_TRUE(eventually([&] { return nelto_->queued_length(2) == 1000; }));
}

TEST_F(Usb2PathTest, CheckLockUnlockInSequence) {
  nelto(kModeSequential, 400, 3);
  start();
  EXPECT_EQ(Kelda_CheckData(dc_, nullptr) & kStatusNewFrame, 0u);
  frame_on(2, 400, 0x61);
  EXPECT_EQ(check_until(kStatusNewFrame) & kStatusNewFrame, kStatusNewFrame);
  // Left unlocked it keeps reporting the frame.
  EXPECT_EQ(Kelda_CheckData(dc_, nullptr) & kStatusNewFrame, kStatusNewFrame);
  void* frame = nullptr;
  EXPECT_EQ(Kelda_LockFrameData(dc_, &frame), 1u);
  EXPECT_EQ(frame, buffer_.data());
  EXPECT_EQ(buffer_[0], 0x61);
  EXPECT_EQ(Kelda_UnlockFrameData(dc_, 0), 1u);
  frame_on(3, 400, 0x62);
  check_until(kStatusNewFrame);
  EXPECT_EQ(Kelda_LockFrameData(dc_, &frame), 1u);
  EXPECT_EQ(frame, buffer_.data() + 400);
  EXPECT_EQ(buffer_[400], 0x62);
  // More locks than frames: the count stays at zero.
  EXPECT_EQ(Kelda_LockFrameData(dc_, &frame), 1u);
  EXPECT_EQ(dc_->frames_ready, 0u);
  EXPECT_EQ(Kelda_CheckData(dc_, nullptr) & kStatusNewFrame, 0u);
}

TEST_F(Usb2PathTest, NewestFrameModeSkipsReadyFrames) {
  nelto(kModeNewest, 300, 5);
  start();
  frame_on(2, 300, 1);
  frame_on(3, 300, 2);
  frame_on(2, 300, 3);
  // Once the thread has armed the next read, all three frames are counted.
  ASSERT_TRUE(eventually([&] { return nelto_->queued_reads(2) == 1; }));
  uint32_t frames = 0;
  EXPECT_EQ(Kelda_CheckData(dc_, &frames) & kStatusNewFrame, kStatusNewFrame);
  EXPECT_EQ(frames, 3u);
  void* frame = nullptr;
  EXPECT_EQ(Kelda_LockFrameData(dc_, &frame), 1u);
  EXPECT_EQ(dc_->current_frame, 3u);
  EXPECT_EQ(dc_->frames_ready, 0u);
}

TEST_F(Usb2PathTest, OneFrameRingWrapsToSlotZero) {
  nelto(kModeSequential, 500, 1);
  start();
  frame_on(2, 500, 7);
  check_until(kStatusNewFrame);
  void* frame = nullptr;
  Kelda_LockFrameData(dc_, &frame);
  EXPECT_EQ(frame, buffer_.data());
  EXPECT_EQ(dc_->current_frame, 0u);
}

TEST_F(Usb2PathTest, OverrunAndErrorEventsAndUnplug) {
  nelto(kModeNewest, 600, 2);
  start();
  nelto_->set_overrun(true);
  frame_on(2, 600, 1);
  check_until(kStatusNewFrame);
  void* frame = nullptr;
  Kelda_LockFrameData(dc_, &frame);
  EXPECT_EQ(check_until(kStatusOverrun) & kStatusOverrun, kStatusOverrun);
  EXPECT_EQ(Kelda_CheckData(dc_, nullptr) & kStatusOverrun, 0u) << "the event was reset";
  // A failed transfer.
  ASSERT_TRUE(eventually([&] { return nelto_->queued_reads(3) == 1; }));
  ASSERT_TRUE(nelto_->fail_read(3, 31));
  EXPECT_EQ(check_until(kStatusError) & kStatusError, kStatusError);
  // The camera unplugged: the device count says it is gone.
  nelto_->unplug();
  EXPECT_EQ(Kelda_CheckData(dc_, nullptr) & kStatusError, kStatusError);
}

TEST_F(Usb2PathTest, Fx2OverrunCountsOnlyWhileRegister66AllowsIt) {
  auto fx2 = sim::Fx2Camera::create();
  camera_ = fx2;
  port_ = Dorvik_Create_physical_port_ex(kPortUsbFx2, 1);
  ASSERT_NE(port_, nullptr);
  make_object(kModeNewest, 1000, 2, true);
  ASSERT_EQ(Kelda_Initialize(dc_), 1u);
  Kelda_Enable(dc_);
  Dorvik_Input(port_, 0x32);
  ASSERT_TRUE(eventually([&] { return fx2->queued_reads(0) == 1; }));
  struct Case {
    uint32_t reg66;
    uint32_t status;
  } cases[] = {{2, 0}, {0, kStatusOverrun}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reg66);
    fx2->registers().poke(66, c.reg66);
    // A quiet period of 1000 / 2000 + 1000 ms is the link's overrun.
    os::advance_clock(1000);
    os::EventHandle overrun = os::open_event("Check Controller Overrun0");
    ASSERT_NE(overrun, 0u);
    EXPECT_TRUE(eventually_moving_clock([&] { return os::wait_for_event(overrun, 0) == os::kWaitObject0; }));
    os::set_event(overrun);  // the look above took nothing from a manual event; keep it set
    os::close_event(overrun);
    EXPECT_EQ(Kelda_CheckData(dc_, nullptr) & kStatusOverrun, c.status);
  }
}

TEST_F(Usb2PathTest, DisableStopsThePortAndFreesThePrivateBuffer) {
  nelto(kModeNewest, 600, 2);
  start();
  ASSERT_NE(dc_->private_buffer, nullptr);
  EXPECT_TRUE(eventually([&] { return nelto_->queued_reads(2) == 1; }));
  Kelda_Disable(dc_);
  EXPECT_EQ(dc_->private_buffer, nullptr);
  EXPECT_EQ(nelto_->queued_reads(2), 0u) << "the stream was stopped";
}

TEST_F(Usb2PathTest, NoPortInitialisesToOne) {
  dc_ = Kelda_Create_datacollect_object(kKindUsb2, kModeNewest);
  ASSERT_NE(dc_, nullptr);
  EXPECT_EQ(Kelda_Initialize(dc_), 1u);
}

class FtdiPathTest : public Usb2PathTest {
 protected:
  void ftdi(uint32_t frame_bytes) {
    device_ = sim::FtdiDevice::create();
    port_ = Dorvik_Create_physical_port_ex(kPortFtdi, 1);
    ASSERT_NE(port_, nullptr);
    Dorvik_SetLongParam(port_, 30, 1);
    make_object(kModeNewest, frame_bytes, 1, false);
    ASSERT_EQ(Kelda_Initialize(dc_), 1u);
    Kelda_Enable(dc_);
    ASSERT_NE(dc_->private_buffer, nullptr);
  }
  void TearDown() override {
    Usb2PathTest::TearDown();
    if (device_) device_->unplug();
  }
  std::shared_ptr<sim::FtdiDevice> device_;
};

TEST_F(FtdiPathTest, FramesLargerThanTheDefaultBufferFit) {
  const uint32_t frame = 600000;
  ftdi(frame);
  device_->push(std::vector<uint8_t>(frame, 0x5C));
  uint32_t s = 0;
  for (int i = 0; i < 40 && !(s & kStatusNewFrame); ++i) s = Kelda_CheckData(dc_, nullptr);
  EXPECT_EQ(s & kStatusNewFrame, kStatusNewFrame);
  void* f = nullptr;
  Kelda_LockFrameData(dc_, &f);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(static_cast<uint8_t*>(f)[frame - 1], 0x5C);
}

TEST_F(FtdiPathTest, PartialFrameWithoutDataForASecondIsAnOverrun) {
  ftdi(1000);
  device_->push(std::vector<uint8_t>(400, 1));
  EXPECT_EQ(Kelda_CheckData(dc_, nullptr), 0u);
  EXPECT_EQ(dc_->partial_bytes, 400u);
  os::advance_clock(1000);
  EXPECT_EQ(Kelda_CheckData(dc_, nullptr) & kStatusOverrun, 0u);
  os::advance_clock(1);
  EXPECT_EQ(Kelda_CheckData(dc_, nullptr) & kStatusOverrun, kStatusOverrun);
  device_->push(std::vector<uint8_t>(600, 2));
  EXPECT_EQ(Kelda_CheckData(dc_, nullptr) & kStatusNewFrame, kStatusNewFrame);
}

}  // namespace

// The IEEE 1394 data path over a real 1394 port and the simulated camera:
// geometry to the port, frames counted and handed out, the stalled stream.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "datacollect/kelda.h"
#include "object.h"
#include "platform/os.h"
#include "platform/setupapi_devices.h"
#include "platform/sync.h"
#include "port/dorvik.h"
#include "sim/ieee1394_camera.h"

namespace {

using Camera = sim::Ieee1394Camera;

// 6 columns by 4 rows of 16-bit pixels, passed as the controller does:
// rows as long parameter 19, columns as 20.
constexpr uint32_t kColumns = 6, kRows = 4, kFrame = kColumns * kRows * 2;

// Each test calls make to build and configure the object and start to set the stream going, then
// plays both sides: cam_ delivers frames, while check and expect_lock act as the host.
class Ieee1394PathTest : public ::testing::Test {
 protected:
  void SetUp() override {
    os::use_virtual_clock(true, 5000);
    setupapi::clear_device_interfaces();
    cam_ = Camera::attach("\\\\?\\1394#zy&cam&0#{9677da88-be40-4461-875b-c337e1b03e70}");
    port_ = Dorvik_Create_physical_port_ex(kPort1394, 0);
    ASSERT_NE(port_, nullptr);
    // A frame is 6 * 4 * 2 = 48 bytes, so the buffer is 168 bytes: three whole slots, with the
    // last 24 bytes too short for a fourth.
    buffer_.assign(3 * kFrame + kFrame / 2, 0);
  }
  void TearDown() override {
    // The object holds port_ from make, so it goes before the port. Either pointer can be null
    // here, since gtest runs TearDown even after a failed assertion in SetUp.
    if (dc_) Kelda_Destroy(dc_);
    if (port_) Dorvik_Destroy(port_);
    cam_->detach();
    setupapi::clear_device_interfaces();
    os::use_virtual_clock(false);
  }
  // A buffer_bytes of 0 stands for the whole of buffer_. Nothing reaches the port until
  // Kelda_Initialize, so a test can still change parameters after this.
  void make(uint32_t mode, bool host_buffer = true, uint32_t buffer_bytes = 0) {
    dc_ = Kelda_Create_datacollect_object(kKind1394, mode);
    ASSERT_NE(dc_, nullptr);
    Kelda_SetPhysicalPort(dc_, port_);
    Kelda_SetLongParam(dc_, kDcPixelsPerFrame, kColumns * kRows);
    Kelda_SetLongParam(dc_, kDcBytesPerPixel, 2);
    Kelda_SetLongParam(dc_, kDcImageRows, kRows);
    Kelda_SetLongParam(dc_, kDcImageColumns, kColumns);
    Kelda_SetLongParam(dc_, kDcMode, mode);
    // The switch is set before the size, because a size given while the host buffer is off is
    // ignored.
    Kelda_SetLongParam(dc_, kDcUserBufferOn, host_buffer ? 1 : 0);
    // The address travels as a 32-bit parameter, so it must fit in 32 bits, and buffer_ must not
    // be resized after this call.
    Kelda_SetLongParam(dc_, kDcUserBuffer, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(buffer_.data())));
    Kelda_SetLongParam(dc_, kDcUserBufferBytes, buffer_bytes ? buffer_bytes : static_cast<uint32_t>(buffer_.size()));
  }
  void start() {
    ASSERT_EQ(Kelda_Initialize(dc_), 1u);
    Kelda_Enable(dc_);
    // The port answers 4 when the stream starts and 0 when it has no usable geometry, so
    // Kelda_Initialize has to come first.
    ASSERT_EQ(Dorvik_Output(port_, 0x4C8, 1), 4u);
  }
  // The frame locked holds camera frame f in host order, in slot s.
  void expect_lock(uint32_t slot, uint32_t f) {
    void* frame = nullptr;
    EXPECT_EQ(Kelda_LockFrameData(dc_, &frame), 1u);
    // Slot 2, for example, begins at byte 96. The assertion stops the helper before the loop could
    // read through a null or wrong address.
    ASSERT_EQ(frame, buffer_.data() + slot * kFrame);
    for (uint32_t k = 0; k < kFrame / 2; ++k) {
      uint16_t v;
      std::memcpy(&v, static_cast<uint8_t*>(frame) + 2 * k, 2);
      ASSERT_EQ(v, Camera::pixel_value(f, k)) << "slot " << slot << " frame " << f << " pixel " << k;
    }
    EXPECT_EQ(Kelda_UnlockFrameData(dc_, 0), 1u);
  }
  // The count starts at 0, so a test sees 0 unless the call writes one. Callers interested in the
  // status alone pass nothing.
  uint32_t check(uint32_t* frames = nullptr) {
    uint32_t n = 0;
    uint32_t status = Kelda_CheckData(dc_, &n);
    if (frames) *frames = n;
    return status;
  }

  std::shared_ptr<Camera> cam_;
  Physical_port* port_ = nullptr;
  Datacollect_object* dc_ = nullptr;
  std::vector<uint8_t> buffer_;
};

TEST_F(Ieee1394PathTest, ANonSquareFrameReachesTheCameraWidthFirst) {
  make(kModeSequential);
  start();
  const Camera::Transfer t = cam_->transfer();
  EXPECT_EQ(t.width, kColumns);
  EXPECT_EQ(t.height, kRows);
  EXPECT_EQ(t.frame_bytes, kFrame);
  // 168 / 48 rounds down to 3.
  EXPECT_EQ(t.frame_count, 3u);
}

TEST_F(Ieee1394PathTest, SequentialFramesAreHandedOutInOrder) {
  make(kModeSequential);
  start();
  EXPECT_EQ(check(), 0u);
  ASSERT_EQ(cam_->deliver_frames(3), 3u);
  uint32_t frames = 0;
  EXPECT_EQ(check(&frames), kStatusNewFrame);
  EXPECT_EQ(frames, 3u);
  EXPECT_EQ(dc_->partial_bytes, 0u);
  EXPECT_EQ(dc_->ring_frames, 3u);
  expect_lock(0, 0);
  expect_lock(1, 1);
  // Three frames were counted by one check and each lock takes one off, so two locks leave 1.
  EXPECT_EQ(dc_->frames_ready, 1u);
  expect_lock(2, 2);
  EXPECT_EQ(dc_->frames_ready, 0u);
  // The ring wraps with the port.
  cam_->deliver_frames(1);
  EXPECT_EQ(check(&frames), kStatusNewFrame);
  EXPECT_EQ(frames, 1u);
  // Camera frame 3 lands in slot 3 % 3 = 0, over frame 0, which was already handed out.
  expect_lock(0, 3);
  EXPECT_EQ(Kelda_LockFrameData(dc_, nullptr), 1u);
  EXPECT_EQ(dc_->frames_ready, 0u) << "a sequential lock with nothing ready stays at 0";
  EXPECT_EQ(dc_->slot.get_current_frame(dc_), 2u);
}

TEST_F(Ieee1394PathTest, NewestFrameLocksStayInStepWithThePort) {
  make(kModeNewest);
  start();
  cam_->deliver_frames(2);
  EXPECT_EQ(check(), kStatusNewFrame);
  // Frame 0 is skipped: the lock goes straight to the latest slot and the ready count drops from 2
  // to 0.
  expect_lock(1, 1);
  EXPECT_EQ(dc_->frames_ready, 0u);
  cam_->deliver_frames(1);
  EXPECT_EQ(check(), kStatusNewFrame);
  expect_lock(2, 2);
  cam_->deliver_frames(2);  // slots 0 and 1
  EXPECT_EQ(check(), kStatusNewFrame);
  expect_lock(1, 4);
  // Nothing new: the newest frame is the one handed out last.
  EXPECT_EQ(check(), 0u);
  expect_lock(1, 4);
  cam_->deliver_frames(3);  // a whole ring: slots 2, 0, 1
  EXPECT_EQ(check(), kStatusNewFrame);
  // Frame 7 sits in slot 7 % 3 = 1, the slot locked just before. The position alone looks
  // unchanged, so the status and the pixels are what show the new data.
  expect_lock(1, 7);
}

TEST_F(Ieee1394PathTest, ABufferSmallerThanAFrameIsARingOfOneSlot) {
  make(kModeSequential, true, kFrame - 2);
  // 46 bytes hold no whole 48-byte frame, yet Initialize still succeeds; the refusal only appears
  // when the stream is started.
  EXPECT_EQ(Kelda_Initialize(dc_), 1u);
  EXPECT_EQ(Dorvik_Output(port_, 0x4C8, 1), 0u) << "the port refuses the start";
  EXPECT_EQ(check(), 0u);
  EXPECT_EQ(dc_->ring_frames, 1u);
  // With one slot the position wraps onto itself, so every lock answers the start of the buffer,
  // even though no frame has arrived.
  for (int i = 0; i < 3; ++i) {
    void* frame = nullptr;
    Kelda_LockFrameData(dc_, &frame);
    EXPECT_EQ(frame, buffer_.data());
  }
}

TEST_F(Ieee1394PathTest, WithTheHostBufferOffThePortIsLeftAlone) {
  make(kModeSequential, false);
  EXPECT_EQ(Kelda_Initialize(dc_), 1u);
  EXPECT_EQ(Dorvik_Output(port_, 0x4C8, 1), 0u) << "the port got no geometry";
  EXPECT_EQ(check(), 0u);
  // Enable and Disable answer 0 without a port but still switch the enabled flag. TearDown knows
  // only dc_, so this object is destroyed here.
  Datacollect_object* bare = Kelda_Create_datacollect_object(kKind1394, kModeSequential);
  EXPECT_EQ(Kelda_Initialize(bare), 0u) << "no port";
  EXPECT_EQ(Kelda_Enable(bare), 0u);
  EXPECT_EQ(bare->enabled, 1u);
  EXPECT_EQ(Kelda_Disable(bare), 0u);
  EXPECT_EQ(bare->enabled, 0u);
  Kelda_Destroy(bare);
}

TEST_F(Ieee1394PathTest, AFrameBegunWithoutDataForTwentySecondsIsAnOverrun) {
  make(kModeSequential);
  start();
  cam_->deliver_frames(1);
  EXPECT_EQ(check(), kStatusNewFrame);  // the last-data time is now
  // Written directly, because the stall check applies only while a frame is partly received.
  dc_->partial_bytes = 10;               // part of a frame seen
  os::advance_clock(20000);
  EXPECT_EQ(check(), 0u);
  // The limit is exclusive: at exactly 20000 ms since the last data there is no overrun, at 20001
  // ms there is.
  os::advance_clock(1);
  EXPECT_EQ(check(), kStatusOverrun);
  dc_->partial_bytes = 0;
  os::advance_clock(30000);
  EXPECT_EQ(check(), 0u) << "no frame begun: no stall";
}

TEST_F(Ieee1394PathTest, TheErrorEventCompletesNoFrame) {
  make(kModeSequential);
  start();
  cam_->raise_error();
  EXPECT_EQ(check(), 0u);
  cam_->deliver_frames(1);
  EXPECT_EQ(check(), kStatusNewFrame);
  // The error used up neither a slot nor a frame number: the next delivery is still frame 0 in
  // slot 0.
  expect_lock(0, 0);
}

}  // namespace

// The FX2 camera link (port type 21): creation, the 3-byte register frames,
// the transfer programming at Initialize, frames in turn on its one data
// pipe, the quiet-period overrun, transfer errors, and its own use counts.
#include "usb_link_fixture.h"

namespace {

using usbtest::eventually;
using usbtest::eventually_moving_clock;
using usbtest::event_set;

// Each test drives the exported port calls against a simulated camera held in both fx2_ and the
// base's camera_, so the base's waits and final unplug act on the same object. A test creates the
// port, configures it and sends 0x32 to start, then alternates queued() with deliver() or
// fail_read(), because the port's data thread arms its reads on its own. TearDown destroys a port_
// that is not null, so a test that destroys it early must clear it.
class Fx2Test : public usbtest::UsbLinkTest {
 protected:
  void SetUp() override {
    UsbLinkTest::SetUp();
    fx2_ = sim::Fx2Camera::create();
    camera_ = fx2_;
  }
  bool create() {
    port_ = Dorvik_Create_physical_port_ex(kPortUsbFx2, 1);
    return port_ != nullptr;
  }
  // A failed ASSERT in here returns only from this helper; the calling test carries on.
  void stream(uint32_t frame, uint32_t buffer, uint32_t max_transfer) {
    ASSERT_TRUE(create());
    ASSERT_EQ(configure(frame, buffer, max_transfer), 1u);
    Dorvik_Input(port_, 0x32);
    ASSERT_TRUE(fx2_->started());
  }
  std::shared_ptr<sim::Fx2Camera> fx2_;
};

TEST_F(Fx2Test, CreationNeedsProductIdAndHighSpeedEndpoint) {
  ASSERT_TRUE(create());
  EXPECT_STREQ(Dorvik_Get_classname(port_), "ZyFX2");
  uint32_t size = 0;
  EXPECT_EQ(Dorvik_GetLongParam(port_, 105, &size), 1u);
  EXPECT_EQ(size, 512u);
  Dorvik_Destroy(port_);
  port_ = nullptr;
  fx2_->set_packet_size(64);
  EXPECT_FALSE(create()) << "endpoint 0 at 64 bytes";
  EXPECT_TRUE(fx2_->log().lines(sim::Access::Request).empty()) << "no switch attempts on this link";
}

TEST_F(Fx2Test, RegisterFrames) {
  ASSERT_TRUE(create());
  fx2_->registers().poke(0x40, 0x0A0B);
  EXPECT_EQ(Dorvik_Input(port_, 0x40), 0x0A0Bu);
  EXPECT_EQ(Dorvik_Output(port_, 10, 0x77), 6u) << "code 10 is an ordinary register here";
  EXPECT_EQ(fx2_->registers().peek(10), 0x77u);
  const uint8_t bytes[2] = {1, 2};
  EXPECT_EQ(Dorvik_Output_Multiple(port_, 0x60, bytes, 2), 0u) << "answers 0 whatever the count";
  // One write comes from Dorvik_Output and one from each of the two bytes, so index 2 is the byte
  // with value 2.
  auto writes = fx2_->log().lines(sim::Access::Write);
  ASSERT_EQ(writes.size(), 3u);
  EXPECT_EQ(writes[2], "W 0x60=0x2/2");
}

TEST_F(Fx2Test, InitializeProgramsTheTransfer) {
  struct Case {
    uint32_t frame;
    uint32_t packet_length;
    uint32_t reg22;
  } cases[] = {{512, 512, 0}, {511, 511, 0}, {1000, 512, 1}, {4096, 512, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.frame);
    ASSERT_TRUE(create());
    ASSERT_EQ(configure(c.frame, c.frame * 2, 0), 1u);
    EXPECT_EQ(fx2_->packet_length(), c.packet_length);
    EXPECT_EQ(fx2_->registers().peek(22), c.reg22);
    EXPECT_EQ(fx2_->frame_length(), c.frame);
    EXPECT_EQ(fx2_->registers().peek(20), 1u);
    Dorvik_Destroy(port_);
    port_ = nullptr;
  }
}

TEST_F(Fx2Test, FramesFillSlotsInTurnOnOnePipe) {
  stream(700, 2100, 256);  // three slots, chunks of 256, 256, 188
  const uint32_t lengths[3] = {256, 256, 188};
  for (uint32_t frame = 0; frame < 4; ++frame) {
    for (uint32_t k = 0; k < 3; ++k) {
      ASSERT_TRUE(queued(0, lengths[k])) << "frame " << frame << " chunk " << k;
      // The fill value differs for each chunk of each frame, so a chunk in the wrong slot or at
      // the wrong offset shows up: frame 3, chunk 0 is 0x4C.
      ASSERT_TRUE(fx2_->deliver(0, lengths[k], static_cast<uint8_t>(0x40 + frame * 4 + k)));
    }
    // Each frame is collected before the next is delivered, since collected() fails when the total
    // overshoots 700.
    ASSERT_TRUE(collected(700)) << "frame " << frame;
  }
  // Frame 3 wrapped to slot 0; frames 1 and 2 are in slots 1 and 2.
  for (uint32_t k = 0; k < 3; ++k) {
    EXPECT_TRUE(all(256 * k, lengths[k], static_cast<uint8_t>(0x40 + 12 + k)));
    EXPECT_TRUE(all(700 + 256 * k, lengths[k], static_cast<uint8_t>(0x40 + 4 + k)));
    EXPECT_TRUE(all(1400 + 256 * k, lengths[k], static_cast<uint8_t>(0x40 + 8 + k)));
  }
  EXPECT_TRUE(all(2100, 64, 0xEE));
}

TEST_F(Fx2Test, QuietPeriodIsAnOverrun) {
  stream(2000, 4000, 2000);
  ASSERT_TRUE(queued(0, 2000));
  // Time-out 2000 / 2000 + 1000 = 1001 ms of quiet.
  os::advance_clock(1000);
  // The 1000 ms above stop 1 ms short of the time-out, so this wait has to move the virtual clock
  // on.
  EXPECT_TRUE(eventually_moving_clock([] { return event_set("Check Controller Overrun0"); }));
}

TEST_F(Fx2Test, OnlyErrorThirtyOneFailsATransfer) {
  stream(1000, 2000, 0);
  ASSERT_TRUE(queued(0, 1000));
  ASSERT_TRUE(fx2_->fail_read(0, 170));
  // An event that must stay unset can't be polled for, so the data thread gets real time to handle
  // the error first.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_FALSE(event_set("Check USB Errors0"));
  EXPECT_EQ(fx2_->reset_parent_port_calls(), 0u);
  ASSERT_TRUE(queued(0, 1000)) << "asked again after error 170";
  ASSERT_TRUE(fx2_->fail_read(0, 31));
  EXPECT_TRUE(eventually([] { return event_set("Check USB Errors0"); }));
  // Read without a wait, so the port must reset the parent port before it sets the event.
  EXPECT_EQ(fx2_->reset_parent_port_calls(), 1u);
}

TEST_F(Fx2Test, LinkTypesKeepSeparateLibraryUse) {
  auto nelto = sim::NeltoCamera::create();
  ASSERT_TRUE(create());
  Physical_port* other = Dorvik_Create_physical_port_ex(kPortNelto, 2);
  ASSERT_NE(other, nullptr);
  // Freeing the FX2 port leaves the Nelto port's library in place.
  EXPECT_EQ(Dorvik_Destroy(port_), 1u);
  port_ = nullptr;
  nelto->registers().poke(0x48, 0x1111);
  EXPECT_EQ(Dorvik_Input(other, 0x48), 0x1111u);
  EXPECT_EQ(Dorvik_Destroy(other), 1u);
  // camera_ refers to the FX2 camera, so TearDown would not unplug this one.
  nelto->unplug();
}

TEST_F(Fx2Test, DestroyWhileStreaming) {
  stream(1000, 3000, 0);
  ASSERT_TRUE(queued(0, 1000));
  ASSERT_TRUE(fx2_->deliver(0, 1000, 3));
  // This second read is still outstanding when the port is destroyed, and Destroy must have
  // cancelled it by the time it returns.
  ASSERT_TRUE(queued(0, 1000));
  EXPECT_EQ(Dorvik_Destroy(port_), 1u);
  port_ = nullptr;
  EXPECT_EQ(fx2_->queued_reads(0), 0u);
}

}  // namespace

namespace {

TEST_F(Fx2Test, UnansweredRegisterReadTimesOut) {
  ASSERT_TRUE(create());
  fx2_->mute_replies(true);
  const uint32_t before = os::tick_count();
  EXPECT_EQ(Dorvik_Input(port_, 0x40), 0u);
  EXPECT_GE(os::tick_count() - before, 10000u);
  // Register replies come in on pipe 1, apart from the frame data on pipe 0.
  EXPECT_EQ(fx2_->queued_reads(1), 0u) << "the reply read was cancelled";
}

TEST_F(Fx2Test, UnplugWhileStreaming) {
  stream(1000, 2000, 0);
  ASSERT_TRUE(queued(0, 1000));
  fx2_->unplug();
  EXPECT_TRUE(eventually([] { return event_set("Check USB Errors0"); }));
  // Starts at 1 so that the 0 below must have been written by the call.
  uint32_t count = 1;
  Dorvik_GetLongParam(port_, 16, &count);
  EXPECT_EQ(count, 0u);
  // 64 is 0x40, which RegisterFrames reads as an ordinary register on this link; with the camera
  // gone it reads as 0.
  EXPECT_EQ(Dorvik_Input(port_, 64), 0u);
}

TEST_F(Fx2Test, FailedCreationLeavesNothingBehind) {
  const long blocks = os::heap_live_blocks();
  os::heap_fail(0, 1);  // the port record itself
  EXPECT_FALSE(create());
  os::heap_fail(0, 0);
  EXPECT_EQ(os::heap_live_blocks(), blocks);
  // The record is allocated before the camera is opened, so a failure there never reaches the
  // device.
  EXPECT_EQ(fx2_->opens(), 0u);
}

}  // namespace

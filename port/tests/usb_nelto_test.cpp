// The Nelto camera link (port type 24) through the exports, over the
// simulated camera on usbdrvd: creation, register and block channels,
// time-outs, frames across chunks and both data pipes, overrun and error
// events, unplug, and destroy with the data thread running.
#include <cstring>

#include "usb_link_fixture.h"

namespace {

using usbtest::eventually;
using usbtest::eventually_moving_clock;
using usbtest::event_set;

class NeltoTest : public usbtest::UsbLinkTest {
 protected:
  void SetUp() override {
    UsbLinkTest::SetUp();
    nelto_ = sim::NeltoCamera::create();
    camera_ = nelto_;
  }
  bool create() {
    port_ = Dorvik_Create_physical_port_ex(kPortNelto, 1);
    return port_ != nullptr;
  }
  // Configures, starts and waits for the first reads.
  void stream(uint32_t frame, uint32_t buffer, uint32_t max_transfer, uint32_t mode = 2) {
    ASSERT_TRUE(create());
    ASSERT_EQ(configure(frame, buffer, max_transfer, mode), 1u);
    Dorvik_Input(port_, 0x32);
    ASSERT_TRUE(nelto_->started());
  }
  std::shared_ptr<sim::NeltoCamera> nelto_;
};

TEST_F(NeltoTest, CreationFindsTheCameraByProductId) {
  ASSERT_TRUE(create());
  EXPECT_STREQ(Dorvik_Get_classname(port_), "NELTO");
  // Created with the device closed again, its named events in place.
  EXPECT_EQ(usbdrv::open_devices(), 0);
  os::EventHandle overrun = os::open_event("Check Controller Overrun0");
  os::EventHandle errors = os::open_event("Check USB Errors0");
  EXPECT_NE(overrun, 0u);
  EXPECT_NE(errors, 0u);
  os::close_event(overrun);
  os::close_event(errors);
  // Vendor request 0xAF with its 2-byte stage ends the creation.
  auto requests = nelto_->log().lines(sim::Access::Request);
  ASSERT_FALSE(requests.empty());
  EXPECT_EQ(requests.back(), "Q 0xaf in=0 out=2");
}

TEST_F(NeltoTest, CreationFailsWithoutTheRightCamera) {
  nelto_->unplug();
  EXPECT_EQ(Dorvik_Create_physical_port_ex(kPortNelto, 1), nullptr) << "no camera";
  // A camera with another product id is opened, refused and closed.
  auto fx2 = sim::Fx2Camera::create();
  EXPECT_EQ(Dorvik_Create_physical_port_ex(kPortNelto, 1), nullptr);
  EXPECT_EQ(fx2->opens(), 1u);
  fx2->unplug();
}

TEST_F(NeltoTest, FullSpeedCameraIsSwitchedToHighSpeed) {
  nelto_->set_packet_size(64);
  nelto_->switch_to_high_speed_after(2);
  ASSERT_TRUE(create());
  EXPECT_EQ(nelto_->log().lines(sim::Access::Request).front(), "Q 0xa8 in=0 out=1");
  uint32_t size = 0;
  EXPECT_EQ(Dorvik_GetLongParam(port_, 105, &size), 1u);
  EXPECT_EQ(size, 512u);
}

TEST_F(NeltoTest, CameraStuckAtFullSpeedIsRefusedAfterFiveAttempts) {
  nelto_->set_packet_size(64);
  const uint32_t before = os::tick_count();
  EXPECT_FALSE(create());
  int switches = 0;
  for (auto& line : nelto_->log().lines(sim::Access::Request)) switches += line.rfind("Q 0xa8", 0) == 0;
  EXPECT_EQ(switches, 5);
  EXPECT_GE(os::tick_count() - before, 15000u) << "3000 ms after each reopen";
}

TEST_F(NeltoTest, RegisterChannel) {
  ASSERT_TRUE(create());
  nelto_->registers().poke(0x44, 0xBEEF);
  EXPECT_EQ(Dorvik_Input(port_, 0x44), 0xBEEFu);
  EXPECT_EQ(Dorvik_Output(port_, 0x46, 0x1234), 8u) << "the 8-byte frame went out";
  EXPECT_EQ(nelto_->registers().peek(0x46), 0x1234u);
  const uint8_t bytes[3] = {7, 8, 9};
  EXPECT_EQ(Dorvik_Output_Multiple(port_, 0x50, bytes, 3), 3u);
  auto writes = nelto_->log().lines(sim::Access::Write);
  ASSERT_EQ(writes.size(), 4u);
  EXPECT_EQ(writes[1], "W 0x50=0x7/2");
  EXPECT_EQ(writes[3], "W 0x50=0x9/2");
  // The pipes are opened for each call and closed again.
  EXPECT_EQ(usbdrv::open_pipes(), 0);
}

TEST_F(NeltoTest, CodesAnsweredWithoutTransfer) {
  ASSERT_TRUE(create());
  nelto_->log().clear();
  EXPECT_EQ(Dorvik_Input(port_, 11), 16u);
  EXPECT_EQ(Dorvik_Output(port_, 10, 0x55), 1u);
  EXPECT_EQ(nelto_->log().size(), 0u);
  EXPECT_TRUE(nelto_->block_log().empty());
}

TEST_F(NeltoTest, BlockChannelWritesAndReadsBack) {
  ASSERT_TRUE(create());
  std::vector<uint8_t> data(150);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 3 + 1);
  EXPECT_EQ(Dorvik_Output_Multiple(port_, 3 | (0x1234u << 16), data.data(), 150), 150u);
  auto stored = nelto_->block(3);
  EXPECT_TRUE(std::equal(data.begin(), data.end(), stored.begin() + 0x1234));
  EXPECT_EQ(nelto_->block_write_lengths(), (std::vector<uint32_t>{64, 64, 29})) << "header and data in parts of 64";
  // Code 8 goes as header, then data.
  EXPECT_EQ(Dorvik_Output_Multiple(port_, 8 | (0x10u << 16), data.data(), 20), 20u);
  EXPECT_TRUE(std::equal(data.begin(), data.begin() + 20, nelto_->block(8).begin() + 0x10));
  auto lengths = nelto_->block_write_lengths();
  ASSERT_EQ(lengths.size(), 5u);
  EXPECT_EQ(lengths[3], 7u) << "code 8: the header alone, then the data";
  EXPECT_EQ(lengths[4], 20u);

  std::vector<uint8_t> back(150, 0);
  EXPECT_EQ(Dorvik_Input_Multiple(port_, 3 | (0x1234u << 16), back.data(), 150), 1u);
  EXPECT_EQ(back, data);
  nelto_->load_block(5, 0x20, {0x78, 0x56, 0x34, 0x12});
  EXPECT_EQ(Dorvik_Input(port_, 5 | (0x20u << 16)), 0x12345678u);
  // A register argument below 32 on Dorvik_Output: the value high byte first.
  EXPECT_EQ(Dorvik_Output(port_, 7, 0xABCD), 8u);
  EXPECT_EQ(nelto_->short_value(7), 0xABCDu);
}

TEST_F(NeltoTest, UnansweredReadsAreCancelledAndFail) {
  ASSERT_TRUE(create());
  nelto_->registers().poke(0x44, 0x4444);
  nelto_->mute_replies(true);
  uint32_t before = os::tick_count();
  EXPECT_EQ(Dorvik_Input(port_, 0x44), 0u);
  EXPECT_GE(os::tick_count() - before, 10000u);
  EXPECT_EQ(nelto_->queued_reads(4), 0u) << "the reply read was cancelled";

  std::vector<uint8_t> back(16, 0xEE);
  EXPECT_EQ(Dorvik_Input_Multiple(port_, 3, back.data(), 16), 0u) << "a block read that timed out fails";
  EXPECT_EQ(nelto_->queued_reads(0), 0u);
  // A late answer finds no read to end, and the caller's buffer is untouched.
  EXPECT_FALSE(nelto_->deliver(0, 16, 0x11));
  EXPECT_EQ(back, std::vector<uint8_t>(16, 0xEE));
}

TEST_F(NeltoTest, InitializeStartsTheThreadAndSendsTheFrameLength) {
  ASSERT_TRUE(create());
  ASSERT_EQ(configure(1000, 4000, 300), 1u);
  EXPECT_EQ(nelto_->frame_length(2), 500u) << "in 16-bit words";
  EXPECT_EQ(nelto_->frame_length(6), 500u);
  // The pipes stay open; reads are armed before the start code.
  EXPECT_EQ(usbdrv::open_pipes(), 6);
  EXPECT_TRUE(queued(2, 300));
  EXPECT_FALSE(nelto_->started());
}

TEST_F(NeltoTest, FramesAcrossChunksAlternateBetweenPipes) {
  stream(1000, 4000, 300);
  // Frame 0 on pipe 2 into slot 0 in chunks of 300, 300, 300 and 100.
  const uint32_t lengths[4] = {300, 300, 300, 100};
  for (uint32_t k = 0; k < 4; ++k) {
    ASSERT_TRUE(queued(2, lengths[k])) << "chunk " << k;
    ASSERT_TRUE(nelto_->deliver(2, lengths[k], static_cast<uint8_t>(0x10 + k)));
  }
  EXPECT_TRUE(collected(1000));
  // The host collected the total mid-stream; frame 1 goes on pipe 3 into slot 1
  // at offsets of its own count.
  for (uint32_t k = 0; k < 4; ++k) {
    ASSERT_TRUE(queued(3, lengths[k])) << "chunk " << k;
    ASSERT_TRUE(nelto_->deliver(3, lengths[k], static_cast<uint8_t>(0x20 + k)));
    if (k == 1) {
      EXPECT_EQ(Dorvik_Input_Multiple(port_, 0, nullptr, 0), 0u) << "no frame yet";
    }
  }
  EXPECT_TRUE(collected(1000));
  for (uint32_t k = 0; k < 4; ++k) {
    EXPECT_TRUE(all(300 * k, lengths[k], static_cast<uint8_t>(0x10 + k))) << "frame 0 chunk " << k;
    EXPECT_TRUE(all(1000 + 300 * k, lengths[k], static_cast<uint8_t>(0x20 + k))) << "frame 1 chunk " << k;
  }
  // Frame 2 on pipe 2 into slot 2; nothing past the buffer is touched.
  ASSERT_TRUE(queued(2, 300));
  ASSERT_TRUE(nelto_->deliver(2, 300, 0x30));
  EXPECT_TRUE(eventually([&] { return all(2000, 300, 0x30); }));
  EXPECT_TRUE(all(4000, 64, 0xEE));
}

TEST_F(NeltoTest, OneFrameBufferReadsOnlyFirstPipe) {
  stream(800, 800, 0);  // no transfer limit: the whole frame in one read
  ASSERT_TRUE(queued(2, 800));
  EXPECT_EQ(nelto_->queued_reads(3), 0u);
  ASSERT_TRUE(nelto_->deliver(2, 800, 0x42));
  EXPECT_TRUE(collected(800));
  EXPECT_TRUE(all(0, 800, 0x42));
  // The camera is held with a zero-length read until the next start.
  EXPECT_TRUE(queued(2, 0));
  EXPECT_TRUE(all(800, 64, 0xEE));
}

TEST_F(NeltoTest, BufferSmallerThanOneFrameIsRefused) {
  ASSERT_TRUE(create());
  ASSERT_EQ(configure(1000, 600, 300), 1u);
  EXPECT_EQ(nelto_->queued_reads(2), 0u) << "no read may run past the buffer";
  EXPECT_EQ(Dorvik_Input(port_, 0x32), 0u);
  EXPECT_FALSE(nelto_->started());
}

TEST_F(NeltoTest, OverrunReportedByTheCameraSignalsItsEvent) {
  stream(500, 1000, 0);
  nelto_->set_overrun(true);
  ASSERT_TRUE(queued(2, 500));
  ASSERT_TRUE(nelto_->deliver(2, 500, 9));
  EXPECT_TRUE(eventually([] { return event_set("Check Controller Overrun0"); }));
  // The stream goes on: the next frame is read on pipe 3.
  EXPECT_TRUE(queued(3, 500));
}

TEST_F(NeltoTest, QuietPeriodRunsTheOverrunQuery) {
  stream(4000, 8000, 4000);
  ASSERT_TRUE(queued(2, 4000));
  nelto_->log().clear();
  // The wait's time-out is chunk / 4000 + 1000 = 1001 ms of virtual time.
  os::advance_clock(1000);
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_TRUE(nelto_->log().lines(sim::Access::Request).empty());
  EXPECT_TRUE(eventually_moving_clock([&] { return !nelto_->log().lines(sim::Access::Request).empty(); }));
  EXPECT_EQ(nelto_->log().lines(sim::Access::Request).front(), "Q 0xae in=0 out=1");
  EXPECT_FALSE(event_set("Check Controller Overrun0")) << "the camera reported none";
}

TEST_F(NeltoTest, TransferErrorsAbortAndSignalTheErrorEvent) {
  struct Case {
    uint32_t error;
    bool fails;
  } cases[] = {{31, true}, {170, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    stream(1000, 2000, 0);
    ASSERT_TRUE(queued(2, 1000));
    ASSERT_TRUE(nelto_->fail_read(2, c.error));
    EXPECT_TRUE(eventually([] { return event_set("Check USB Errors0"); }));
    EXPECT_EQ(nelto_->reset_parent_port_calls(), 1u);
    EXPECT_TRUE(eventually([&] { return nelto_->queued_reads(3) == 0; })) << "the other pipe's read cancelled";
    // The host restarts the stream: reads are armed again.
    Dorvik_Input(port_, 0x32);
    EXPECT_TRUE(queued(2, 1000));
    EXPECT_TRUE(queued(3, 1000));
    Dorvik_Destroy(port_);
    port_ = nullptr;
    nelto_->unplug();
    nelto_ = sim::NeltoCamera::create();
    camera_ = nelto_;
  }
}

TEST_F(NeltoTest, UnplugEndsTheStreamAndTheCameraIsSeenGone) {
  stream(1000, 2000, 0);
  ASSERT_TRUE(queued(2, 1000));
  nelto_->unplug();
  EXPECT_TRUE(eventually([] { return event_set("Check USB Errors0"); }));
  uint32_t count = 1;
  EXPECT_EQ(Dorvik_GetLongParam(port_, 16, &count), 1u);
  EXPECT_EQ(count, 0u);
  EXPECT_EQ(Dorvik_Input(port_, 64), 0u) << "presence check: the device path is gone";
  // Plugged in again it has a new path: still not the camera the port opened.
  nelto_->plug();
  EXPECT_EQ(Dorvik_Input(port_, 64), 0u);
}

TEST_F(NeltoTest, StopLeavesTheThreadIdleAndCancelsTheReads) {
  stream(1000, 2000, 0);
  ASSERT_TRUE(queued(2, 1000));
  ASSERT_TRUE(queued(3, 1000));
  EXPECT_EQ(Dorvik_SetLongParam(port_, 103, 1), 1u);
  EXPECT_EQ(nelto_->queued_reads(2), 0u);
  EXPECT_EQ(nelto_->queued_reads(3), 0u);
  // A start after the stop arms again.
  Dorvik_Input(port_, 0x32);
  EXPECT_TRUE(queued(2, 1000));
}

TEST_F(NeltoTest, NewHostBufferCancelsOutstandingReads) {
  stream(1000, 2000, 0);
  ASSERT_TRUE(queued(2, 1000));
  std::vector<uint8_t> other(2000);
  EXPECT_EQ(Dorvik_SetLongParam(port_, 32, usbtest::address_of(other.data())), 1u);
  EXPECT_TRUE(eventually([&] { return nelto_->queued_reads(2) == 0 && nelto_->queued_reads(3) == 0; }));
}

TEST_F(NeltoTest, SequentialModeStopsReadingIntoHeldSlots) {
  stream(500, 1000, 0, 3);
  ASSERT_TRUE(queued(2, 500));
  ASSERT_TRUE(nelto_->deliver(2, 500, 1));
  ASSERT_TRUE(collected(500));
  // Pipe 2's next slot is slot 0 again, still filled: no read is queued.
  EXPECT_TRUE(eventually([&] { return nelto_->queued_reads(2) == 0; }));
  EXPECT_EQ(nelto_->queued_reads(3), 1u);
}

TEST_F(NeltoTest, DestroyWhileStreaming) {
  stream(1000, 3000, 250);
  ASSERT_TRUE(queued(2, 250));
  ASSERT_TRUE(nelto_->deliver(2, 250, 5));
  ASSERT_TRUE(queued(2, 250));
  EXPECT_EQ(Dorvik_Destroy(port_), 1u);
  port_ = nullptr;
  EXPECT_EQ(nelto_->queued_reads(2), 0u);
  EXPECT_EQ(nelto_->queued_reads(3), 0u);
  // A late delivery has nowhere to go.
  EXPECT_FALSE(nelto_->deliver(2, 250, 6));
}

TEST_F(NeltoTest, LongParameters) {
  ASSERT_TRUE(create());
  nelto_->set_version(0x0305);
  uint32_t v = 0;
  EXPECT_EQ(Dorvik_GetLongParam(port_, 81, &v), 1u);
  EXPECT_EQ(v, 0x0305u);
  EXPECT_EQ(Dorvik_SetLongParam(port_, 30, 5), 1u);
  EXPECT_EQ(Dorvik_GetLongParam(port_, 8, &v), 1u);
  EXPECT_EQ(v, 0u) << "one camera: index 0 whatever the device number";
  EXPECT_EQ(Dorvik_GetLongParam(port_, 16, &v), 1u);
  EXPECT_EQ(v, 1u);
  for (uint32_t id : {12u, 76u, 84u}) {
    v = 7;
    EXPECT_EQ(Dorvik_GetLongParam(port_, id, &v), 1u);
    EXPECT_EQ(v, 0u) << id;
  }
  EXPECT_EQ(Dorvik_Flush_Buffer(port_, 0), 1u);
}

}  // namespace

namespace {

TEST_F(NeltoTest, NewBufferSizeReplacesTheIdleThread) {
  ASSERT_TRUE(create());
  ASSERT_EQ(configure(1000, 2000, 0), 1u);
  ASSERT_TRUE(queued(2, 1000));
  ASSERT_TRUE(queued(3, 1000));
  // A buffer of one frame: the new thread reads pipe 2 only.
  Dorvik_SetLongParam(port_, 104, 1000);
  EXPECT_EQ(Dorvik_Initialize(port_), 1u);
  EXPECT_TRUE(queued(2, 1000));
  EXPECT_TRUE(eventually([&] { return nelto_->queued_reads(3) == 0; }));
  Dorvik_Input(port_, 0x32);
  ASSERT_TRUE(nelto_->deliver(2, 1000, 0x77));
  EXPECT_TRUE(collected(1000));
}

}  // namespace

// The IEEE 1394 link (port type 23) over the simulated camera and its driver.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/device.h"
#include "platform/os.h"
#include "platform/overlapped.h"
#include "platform/overlapped_device.h"
#include "platform/setupapi_devices.h"
#include "platform/sync.h"
#include "port/dorvik.h"
#include "sim/ieee1394_camera.h"

namespace {

using Camera = sim::Ieee1394Camera;

// The number makes each path distinct, and add_camera takes it from the list position, so it
// equals the device number given to create. The part in braces is the same for all cameras.
std::string camera_path(int i) {
  return "\\\\?\\1394#zy&cam&" + std::to_string(i) + "#{9677da88-be40-4461-875b-c337e1b03e70}";
}

// Counts of handles and heap blocks are taken before any camera or port exists, and a test calls
// expect_nothing_left after its last destroy to compare with them.
class Ieee1394PortTest : public ::testing::Test {
 protected:
  void SetUp() override {
    os::use_virtual_clock(true, 1000);
    // Paths left in the list would shift the numbers: the first camera of each test has to be
    // device 0.
    setupapi::clear_device_interfaces();
    events_ = os::open_event_handles();
    files_ = os::open_file_handles();
    heap_ = os::heap_live_blocks();
    devices_ = os::open_device_handles();
  }
  void TearDown() override {
    for (auto& c : cameras_) c->detach();
    setupapi::clear_device_interfaces();
    os::set_ui_sink({});
    os::use_virtual_clock(false);
  }
  // The list's size before the insertion is the new camera's number. The returned reference stays
  // good when the vector grows, because only the shared pointers move and not the cameras.
  Camera& add_camera() {
    cameras_.push_back(Camera::attach(camera_path(static_cast<int>(cameras_.size()))));
    return *cameras_.back();
  }
  Physical_port* create(uint32_t device = 0) { return Dorvik_Create_physical_port_ex(kPort1394, device); }
  // Meaningful once every reference to a port has been given back. It also checks that the device
  // lists opened during the search were closed, on failed creations too.
  void expect_nothing_left() {
    EXPECT_EQ(os::open_event_handles(), events_) << "events left open";
    EXPECT_EQ(os::open_file_handles(), files_) << "file handles left open";
    EXPECT_EQ(os::open_device_handles(), devices_) << "devices left open";
    EXPECT_EQ(os::heap_live_blocks(), heap_) << "heap blocks left";
    EXPECT_EQ(setupapi::open_lists(), 0);
  }
  // Counts the requests of one code the camera saw.
  static int requests(Camera& c, uint32_t code) {
    int n = 0;
    // The log holds requests and register accesses together; for a request the address field
    // carries the request code. Counts run from the last time the log was cleared.
    for (const auto& e : c.registers().log().entries())
      if (e.kind == sim::Access::Request && e.address == code) ++n;
    return n;
  }
  static int writes(Camera& c, uint32_t reg) {
    int n = 0;
    for (const auto& e : c.registers().log().entries())
      if (e.kind == sim::Access::Write && e.address == reg) ++n;
    return n;
  }
  static int reads(Camera& c, uint32_t reg) {
    int n = 0;
    for (const auto& e : c.registers().log().entries())
      if (e.kind == sim::Access::Read && e.address == reg) ++n;
    return n;
  }

  std::vector<std::shared_ptr<Camera>> cameras_;
  int events_ = 0, files_ = 0, devices_ = 0;
  long heap_ = 0;
};

// With two cameras listed, device 1 is the second one. The first gets no event request at all,
// though it still counts in device_count.
TEST_F(Ieee1394PortTest, CreationOpensTheNumberedInterfaceAndHandsTheEventsOver) {
  Camera& first = add_camera();
  Camera& second = add_camera();
  Physical_port* p = create(1);
  ASSERT_NE(p, nullptr);
  EXPECT_STREQ(Dorvik_Get_classname(p), "Zy1394");
  EXPECT_EQ(p->device_count, 2u);
  EXPECT_EQ(requests(first, Camera::kSetEvents), 0);
  EXPECT_EQ(requests(second, Camera::kSetEvents), 1);
  EXPECT_NE(second.frame_event(), 0u);
  EXPECT_NE(second.error_event(), 0u);
  EXPECT_NE(second.frame_event(), second.error_event());
  // A second request for the same device shares the port.
  EXPECT_EQ(create(1), p);
  // Two creations gave out the same port, so two destroys are needed before its handles are gone.
  EXPECT_EQ(Dorvik_Destroy(p), 1u);
  EXPECT_EQ(Dorvik_Destroy(p), 1u);
  expect_nothing_left();
}

TEST_F(Ieee1394PortTest, CreationFailsWithoutTheNumberedInterface) {
  EXPECT_EQ(create(0), nullptr);  // nothing listed
  add_camera();
  EXPECT_EQ(create(1), nullptr);  // one path: device 1 is beyond it
  EXPECT_EQ(create(7), nullptr);
  // Listed, but the driver's device is gone.
  cameras_[0]->detach();
  // Puts the path back in the list with no camera behind it: the search succeeds and opening the
  // device fails.
  setupapi::add_device_interface(Camera::kInterfaceClass, camera_path(0));
  EXPECT_EQ(create(0), nullptr);
  expect_nothing_left();
}

// Cameras 0 to 16 are attached. Device 16 is the seventeenth path and is cut off, device 15 is the
// last that works, and device_count stops at 16.
TEST_F(Ieee1394PortTest, OnlyTheFirstSixteenInterfacesAreKept) {
  for (int i = 0; i < 17; ++i) add_camera();
  EXPECT_EQ(create(16), nullptr);
  Physical_port* p = create(15);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->device_count, 16u);
  EXPECT_EQ(requests(*cameras_[15], Camera::kSetEvents), 1);
  Dorvik_Destroy(p);
  expect_nothing_left();
}

TEST_F(Ieee1394PortTest, QuadletsTravelBigEndianWithTheHighPartOfTheRegisterSpace) {
  Camera& cam = add_camera();
  Physical_port* p = create();
  ASSERT_NE(p, nullptr);
  cam.registers().poke(0x1234, 0x11223344);
  EXPECT_EQ(Dorvik_Input(p, 0x1234), 0x11223344u);
  // Above 0x8FFFFFFF the high part is 0xFFFF; the camera refuses any other.
  EXPECT_EQ(Dorvik_Output(p, 0xF0F00600u, 0x80000000u), 4u);
  EXPECT_EQ(cam.registers().peek(0xF0F00600u), 0x80000000u);
  cam.registers().poke(0xF0F00604u, 0xCAFEBABEu);
  EXPECT_EQ(Dorvik_Input(p, 0xF0F00604u), 0xCAFEBABEu);
  EXPECT_EQ(Dorvik_Special_Output(p, 0x20, 0x01020304), 4u);
  EXPECT_EQ(cam.registers().peek(0x20), 0x01020304u);
  // A failed request reads 0 and writes nothing.
  cam.faults().fail(Camera::kQuadletRead);
  // The register still holds 0x11223344, so the 0 comes from the failed request and not from the
  // camera.
  EXPECT_EQ(Dorvik_Input(p, 0x1234), 0u);
  cam.faults().fail(Camera::kQuadletWrite);
  EXPECT_EQ(Dorvik_Output(p, 0x20, 5), 0u);
  EXPECT_EQ(cam.registers().peek(0x20), 0x01020304u);
  uint32_t version = 0;
  EXPECT_EQ(Dorvik_GetLongParam(p, 81, &version), 1u);
  EXPECT_EQ(version, 1u * 256 + 4 * 16 + 2);
  Dorvik_SetUIParam(p, 30, 0x77);
  Dorvik_Destroy(p);
  expect_nothing_left();
}

TEST_F(Ieee1394PortTest, BlockTransfersSwapEachQuadletExceptInTheRawWindow) {
  Camera& cam = add_camera();
  Physical_port* p = create();
  ASSERT_NE(p, nullptr);
  // 1300 bytes: requests of 512, 512 and 276; the result is the final address.
  std::vector<uint32_t> words(325);
  for (uint32_t i = 0; i < words.size(); ++i) words[i] = 0xA0000000u + i;
  EXPECT_EQ(Dorvik_Output_Multiple(p, 0x2000, words.data(), 1300), 0x2000u + 1300);
  EXPECT_EQ(requests(cam, Camera::kBlockWrite), 3);
  EXPECT_EQ(cam.registers().peek(0x2000), 0xA0000000u);
  // The last of the 325 words lies at offset 4 * 324 = 1296, inside the third request. It shows
  // that address and data stay in step over the request borders.
  EXPECT_EQ(cam.registers().peek(0x2000 + 4 * 324), 0xA0000000u + 324);
  std::vector<uint32_t> back(325, 0);
  EXPECT_EQ(Dorvik_Input_Multiple(p, 0x2000, back.data(), 1300), 1u);
  EXPECT_EQ(back, words);
  // A count that is no multiple of 4 is padded with zeros, and only count bytes come back.
  uint8_t three[3] = {0x11, 0x22, 0x33};
  // Three bytes are sent as one whole quadlet, so the final address is 0x3004 and not 0x3003.
  EXPECT_EQ(Dorvik_Output_Multiple(p, 0x3000, three, 3), 0x3004u);
  // The bytes 11 22 33 and a padding 00 are taken as a number with the low byte first, giving
  // 0x00332211.
  EXPECT_EQ(cam.registers().peek(0x3000), 0x00332211u);
  // The 0xEE stands just behind the three bytes asked for. It must survive, although the camera
  // delivers a whole quadlet.
  uint8_t got[4] = {0, 0, 0, 0xEE};
  EXPECT_EQ(Dorvik_Input_Multiple(p, 0x3000, got, 3), 1u);
  EXPECT_EQ(got[0], 0x11);
  EXPECT_EQ(got[2], 0x33);
  EXPECT_EQ(got[3], 0xEE);
  // In 0x10000..0x11FFF the bytes go as they lie.
  const uint8_t text[4] = {'A', 'B', 'C', 'D'};
  EXPECT_EQ(Dorvik_Output_Multiple(p, 0x10000, text, 4), 0x10004u);
  // The first byte, 'A' = 0x41, ends up on top because nothing was swapped. Outside the window the
  // same four bytes would give 0x44434241.
  EXPECT_EQ(cam.registers().peek(0x10000), 0x41424344u);
  // A failed request ends the loop where it failed.
  cam.faults().fail(Camera::kBlockWrite, 1, 1);
  // The first 512 bytes went through and the second request failed, so the result 0x4200 tells the
  // caller how far the transfer came.
  EXPECT_EQ(Dorvik_Output_Multiple(p, 0x4000, words.data(), 1300), 0x4000u + 512);
  cam.faults().fail(Camera::kBlockRead);
  EXPECT_EQ(Dorvik_Input_Multiple(p, 0x2000, back.data(), 8), 0u);
  Dorvik_Destroy(p);
  expect_nothing_left();
}

TEST_F(Ieee1394PortTest, BytesWaitingTracesToTheDebuggerAndAnswersZero) {
  add_camera();
  Physical_port* p = create();
  ASSERT_NE(p, nullptr);
  std::vector<std::string> lines;
  os::set_ui_sink([&](os::UiEvent e, const std::string& text, const std::string&, unsigned) {
    if (e == os::UiEvent::DebugOutput) lines.push_back(text);
    return 1;
  });
  uint32_t v = 99;
  EXPECT_EQ(Dorvik_GetLongParam(p, 12, &v), 1u);
  EXPECT_EQ(v, 0u);
  ASSERT_EQ(lines.size(), 2u);
  // The first line carries a changing part in the middle, so its beginning and its end are
  // compared separately; rfind with position 0 tests for a prefix.
  EXPECT_EQ(lines[0].rfind("Get_InQueueNumBytes_Zy1394()\t", 0), 0u);
  EXPECT_EQ(lines[0].substr(lines[0].size() - 4), " ++\n");
  EXPECT_EQ(lines[1], "Get_InQueueNumBytes_Zy1394() --\n");
  Dorvik_Destroy(p);
}

TEST_F(Ieee1394PortTest, InitializeNeedsBothSizesAndRoomForOneFrame) {
  add_camera();
  Physical_port* p = create();
  ASSERT_NE(p, nullptr);
  struct Case {
    uint32_t frame, buffer, result;
  };
  // A buffer of 99 is one byte short and 100 just fits; the repeated row shows that Initialize may
  // be called again. The buffer need not be a multiple of the frame: 1000 holds 20 frames of 48
  // bytes and leaves 40 over.
  for (const Case& c : {Case{0, 100, 0}, Case{100, 0, 0}, Case{100, 99, 0}, Case{100, 100, 1}, Case{100, 100, 1},
                        Case{48, 1000, 1}}) {
    Dorvik_SetLongParam(p, 12, c.frame);
    Dorvik_SetLongParam(p, 104, c.buffer);
    EXPECT_EQ(Dorvik_Initialize(p), c.result) << c.frame << " " << c.buffer;
  }
  EXPECT_EQ(Dorvik_Reset_Interface(p), 1u);
  EXPECT_EQ(Dorvik_Flush_Buffer(p, 3), 1u);
  EXPECT_EQ(Dorvik_SetLongParam(p, 99, 1), 0u);
  Dorvik_Destroy(p);
}

// A stream of non-square frames: 6 pixels wide, 4 high, 2 bytes each.
class Ieee1394StreamTest : public Ieee1394PortTest {
 protected:
  // 6 * 4 * 2 = 48 bytes a frame.
  static constexpr uint32_t kWidth = 6, kHeight = 4, kFrame = kWidth * kHeight * 2;
  void SetUp() override {
    Ieee1394PortTest::SetUp();
    cam_ = &add_camera();
    port_ = create();
    ASSERT_NE(port_, nullptr);
    // 3 * 48 + 24 = 168 bytes. The half frame at the end makes the port round down to three slots,
    // and any write there shows as a nonzero byte.
    buffer_.assign(3 * kFrame + kFrame / 2, 0);  // room for three frames and a half
    configure(buffer_.data(), static_cast<uint32_t>(buffer_.size()));
  }
  // The port goes first, while its camera is still attached; the base class then detaches the
  // cameras. A test that destroys the port itself sets port_ to null.
  void TearDown() override {
    if (port_) Dorvik_Destroy(port_);
    Ieee1394PortTest::TearDown();
  }
  // Sets up the port without starting it; new values take effect at the next start. The port keeps
  // the raw address, so the buffer must live until another replaces it or the port is destroyed.
  void configure(uint8_t* buffer, uint32_t bytes) {
    Dorvik_SetLongParam(port_, 48, 3);
    Dorvik_SetLongParam(port_, 104, bytes);
    Dorvik_SetLongParam(port_, 12, kFrame);
    Dorvik_SetLongParam(port_, 32, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(buffer)));
    Dorvik_SetLongParam(port_, 106, kWidth);
    Dorvik_SetLongParam(port_, 107, kHeight);
    Dorvik_Initialize(port_);
  }
  // The size argument does not limit the answer: the result covers all frames counted since the
  // last collection, so two waiting frames give 96. Frames are swapped where they lie in the
  // configured buffer.
  uint32_t collect() { return Dorvik_Input_Multiple(port_, 0, buffer_.data(), kFrame); }
  // Frame f arrived in host order in slot s of the buffer.
  void expect_frame(const uint8_t* buffer, uint32_t slot, uint32_t f) {
    const uint8_t* frame = buffer + slot * kFrame;
    for (uint32_t k = 0; k < kFrame / 2; ++k) {
      uint16_t v;
      std::memcpy(&v, frame + 2 * k, 2);
      // Stops at the first wrong pixel. A frame still in the camera's byte order, or one swapped
      // twice, already fails here.
      ASSERT_EQ(v, Camera::pixel_value(f, k)) << "frame " << f << " slot " << slot << " pixel " << k;
    }
  }

  Camera* cam_ = nullptr;
  Physical_port* port_ = nullptr;
  std::vector<uint8_t> buffer_;
};

TEST_F(Ieee1394StreamTest, StartProgramsTheTransferWithWidthAndHeight) {
  // A nonzero write to 0x4C8 is the start. It builds one request for each slot, 168 / 48 = 3,
  // before the camera streams.
  EXPECT_EQ(Dorvik_Output(port_, 0x4C8, 0x80000000u), 4u);
  EXPECT_TRUE(cam_->streaming());
  EXPECT_EQ(cam_->resources_held(), 1u);
  EXPECT_EQ(cam_->requests_outstanding(), 3u);
  EXPECT_EQ(cam_->frame_slots(), 3u);
  EXPECT_EQ(cam_->registers().peek(0x408), 0xFFFFu);
  EXPECT_EQ(cam_->registers().peek(0x40C), 0xFFFFFFE0u);
  const Camera::Transfer t = cam_->transfer();
  EXPECT_EQ(t.enable, 1);
  // Width and height are checked apart because they differ; with a square image a swap would go
  // unseen.
  EXPECT_EQ(t.width, kWidth);
  EXPECT_EQ(t.height, kHeight);
  EXPECT_EQ(t.frame_count, 3u);
  EXPECT_EQ(t.frame_bytes, kFrame);
  EXPECT_EQ(t.field_a, 0x0800u);
  EXPECT_EQ(t.field_c, 0x0FA0u);
  EXPECT_TRUE(t.checksum_ok);
  EXPECT_EQ(writes(*cam_, 0x10000000), 1);
}

TEST_F(Ieee1394StreamTest, FramesArriveSwappedIntoTheirSlotsAndThePointerWraps) {
  ASSERT_EQ(Dorvik_Output(port_, 0x4C8, 1), 4u);
  EXPECT_EQ(collect(), 0u);  // nothing yet
  EXPECT_EQ(cam_->deliver_frames(2), 2u);
  // Each finished frame sets one more bit from bit 16 up, so two frames give 0x0003 in the upper
  // half.
  EXPECT_EQ(cam_->status_word() & 0x00FF0000u, 0x00030000u);
  EXPECT_EQ(collect(), 2 * kFrame);
  EXPECT_EQ(cam_->status_word() & 0x00FF0004u, 0u) << "acknowledged through 0x7F8";
  EXPECT_EQ(writes(*cam_, 0x7F8), 1);
  expect_frame(buffer_.data(), 0, 0);
  expect_frame(buffer_.data(), 1, 1);
  EXPECT_EQ(collect(), 0u);
  // Slot 2, then back to slot 0: the half frame at the end is never written.
  EXPECT_EQ(cam_->deliver_frames(2), 2u);
  EXPECT_EQ(collect(), 2 * kFrame);
  expect_frame(buffer_.data(), 2, 2);
  // The fourth frame wraps to slot 0 and overwrites frame 0, which had already been collected.
  expect_frame(buffer_.data(), 0, 3);
  // Bytes 144 to 167 are the half frame behind the last slot.
  for (uint32_t i = 3 * kFrame; i < buffer_.size(); ++i) ASSERT_EQ(buffer_[i], 0) << i;
}

TEST_F(Ieee1394StreamTest, CollectionCountsTheFrameBitsOfTheStatusWord) {
  ASSERT_EQ(Dorvik_Output(port_, 0x4C8, 1), 4u);
  struct Case {
    uint32_t status, frames, acknowledged;
  };
  // The set bits in 16 to 23 are the frame count: 0x05 has two, 0xFF has eight, and bit 31 does
  // not count. The acknowledgement is the status with those eight bits and bit 2 cleared, so
  // 0x12FF0007 becomes 0x12000003 and the other bits go back unchanged.
  for (const Case& c : {Case{0x00050000u, 2, 0}, Case{0x12FF0007u, 8, 0x12000003u}, Case{0x00000004u, 0, 0},
                        Case{0x80000000u, 0, 0x80000000u}}) {
    // Cleared for each row, so that the single write expected below belongs to this collection.
    cam_->registers().log().clear();
    cam_->post_status(c.status);
    EXPECT_EQ(collect(), c.frames * kFrame) << std::hex << c.status;
    // The acknowledgement is written even when no frame is counted.
    EXPECT_EQ(writes(*cam_, 0x7F8), 1);
    EXPECT_EQ(cam_->registers().peek(0x7F8), c.acknowledged);
  }
  EXPECT_EQ(collect(), 0u) << "the frame event was reset";
}

TEST_F(Ieee1394StreamTest, MoreFramesThanSlotsSwapEachSlotOnceAndKeepThePointerInStep) {
  ASSERT_EQ(Dorvik_Output(port_, 0x4C8, 1), 4u);
  ASSERT_EQ(cam_->deliver_frames(4), 4u);  // slots 0, 1, 2, 0
  // The result counts frames, not slots: 4 * 48 = 192 bytes, although frame 3 has replaced frame 0
  // in the buffer.
  EXPECT_EQ(collect(), 4 * kFrame);
  // Slot 0 was filled twice but must be swapped once, since a second swap would put its bytes back
  // into the camera's order.
  expect_frame(buffer_.data(), 0, 3);
  expect_frame(buffer_.data(), 1, 1);
  expect_frame(buffer_.data(), 2, 2);
  // The driver goes on at slot 1, and so does the port.
  cam_->deliver_frames(1);
  // Four frames over three slots leave the pointer at 4 - 3 = 1, the slot the driver fills next.
  EXPECT_EQ(collect(), kFrame);
  expect_frame(buffer_.data(), 1, 4);
}

// An error answers 0 once and does not end the stream: after the event is reset, the next frame is
// collected without a new start.
TEST_F(Ieee1394StreamTest, TheErrorEventMakesCollectionAnswerZero) {
  ASSERT_EQ(Dorvik_Output(port_, 0x4C8, 1), 4u);
  cam_->raise_error();
  EXPECT_EQ(collect(), 0u);
  EXPECT_NE(os::wait_for_event(cam_->error_event(), 0), os::kWaitObject0) << "reset by the collection";
  cam_->deliver_frames(1);
  EXPECT_EQ(collect(), kFrame);
}

TEST_F(Ieee1394StreamTest, AStartWithABufferSmallerThanAFrameIsRefused) {
  // 46 bytes, so not a single slot fits. The start is refused before the camera sees anything: no
  // allocation, no request and no write to 0x4C8.
  std::vector<uint8_t> small(kFrame - 2);
  configure(small.data(), static_cast<uint32_t>(small.size()));
  cam_->registers().log().clear();
  EXPECT_EQ(Dorvik_Output(port_, 0x4C8, 1), 0u);
  EXPECT_FALSE(cam_->streaming());
  EXPECT_EQ(writes(*cam_, 0x4C8), 0);
  EXPECT_EQ(requests(*cam_, Camera::kAllocate), 0);
  EXPECT_EQ(cam_->requests_outstanding(), 0u);
}

// A start is all or nothing. When the second of three requests fails, the first is taken back as
// well, so the next start begins from none and ends with three.
TEST_F(Ieee1394StreamTest, AStartWhoseFrameRequestsCannotBeBuiltIsRefused) {
  cam_->faults().fail(Camera::kFrameRequest, 1, 1);  // the second slot's request
  EXPECT_EQ(Dorvik_Output(port_, 0x4C8, 1), 0u);
  EXPECT_FALSE(cam_->streaming());
  EXPECT_EQ(writes(*cam_, 0x4C8), 0);
  EXPECT_EQ(cam_->requests_outstanding(), 0u) << "the first slot's request was ended";
  // The next start builds them anew.
  EXPECT_EQ(Dorvik_Output(port_, 0x4C8, 1), 4u);
  EXPECT_EQ(cam_->requests_outstanding(), 3u);
  cam_->deliver_frames(1);
  EXPECT_EQ(collect(), kFrame);
  expect_frame(buffer_.data(), 0, 0);
}

TEST_F(Ieee1394StreamTest, StopPausesAndARestartKeepsResourcesAndRequests) {
  ASSERT_EQ(Dorvik_Output(port_, 0x4C8, 1), 4u);
  cam_->deliver_frames(1);
  EXPECT_EQ(collect(), kFrame);
  const uint32_t before = os::tick_count();
  EXPECT_EQ(Dorvik_Output(port_, 0x4C0, 1), 4u);
  // The clock is virtual, so these 50 ms are spent by the port itself and cost the test no real
  // time.
  EXPECT_GE(os::tick_count() - before, 50u);
  EXPECT_FALSE(cam_->streaming());
  EXPECT_EQ(cam_->deliver_frames(1), 0u);
  // A stop while not acquiring does not pause.
  const uint32_t again = os::tick_count();
  EXPECT_EQ(Dorvik_Output(port_, 0x4C0, 1), 4u);
  // Exact equality is possible because virtual time stands still unless the code moves it.
  EXPECT_EQ(os::tick_count(), again);
  ASSERT_EQ(Dorvik_Output(port_, 0x4C8, 1), 4u);
  // Both counts cover the two starts together: resources are allocated once and the three frame
  // requests are built once. Only the transfer is programmed a second time.
  EXPECT_EQ(requests(*cam_, Camera::kAllocate), 1);
  EXPECT_EQ(requests(*cam_, Camera::kFrameRequest), 3);
  EXPECT_EQ(cam_->transfer().writes, 2);
  // The restart collects from the buffer start; the camera goes on in its ring.
  cam_->deliver_frames(1);
  // Just the byte count is checked, because after the restart the port's slot and the camera's
  // slot may differ.
  EXPECT_EQ(collect(), kFrame);
}

TEST_F(Ieee1394StreamTest, ANewHostBufferReplacesTheFrameRequests) {
  ASSERT_EQ(Dorvik_Output(port_, 0x4C8, 1), 4u);
  Dorvik_Output(port_, 0x4C0, 1);
  std::vector<uint8_t> other(2 * kFrame, 0);
  // A copy taken after the stop, so that a late write into the old buffer shows in the comparison
  // at the end.
  const std::vector<uint8_t> old_contents = buffer_;
  configure(other.data(), static_cast<uint32_t>(other.size()));
  ASSERT_EQ(Dorvik_Output(port_, 0x4C8, 1), 4u);
  // The new buffer holds 96 / 48 = 2 frames. The three old requests pointed into the old buffer
  // and have to be gone.
  EXPECT_EQ(cam_->requests_outstanding(), 2u);
  EXPECT_EQ(cam_->transfer().frame_count, 2u);
  cam_->deliver_frames(2);
  // Called directly, since collect() passes the fixture's buffer and not this one.
  EXPECT_EQ(Dorvik_Input_Multiple(port_, 0, other.data(), kFrame), 2 * kFrame);
  expect_frame(other.data(), 0, 0);
  expect_frame(other.data(), 1, 1);
  EXPECT_EQ(buffer_, old_contents) << "the old buffer is no longer written";
}

TEST_F(Ieee1394StreamTest, TheHandshakePollEndsAfterTheSixthZero) {
  cam_->script_handshake({0, 0, 0, 0, 0, 0, 0, 0, 1});
  const uint32_t before = os::tick_count();
  EXPECT_EQ(Dorvik_Output(port_, 0x4C8, 1), 4u);
  EXPECT_EQ(reads(*cam_, 0x10000000), 6);
  // Six reads have five pauses of 50 ms between them, 250 ms in all. The 1 waiting in ninth place
  // is not reached, and the start still succeeds.
  EXPECT_GE(os::tick_count() - before, 5u * 50);
}

// A 2 keeps the poll going, up to 1000 reads, and the start succeeds even then. In the second
// script the single 0 does not end the poll; the 1 in fifth place does.
TEST_F(Ieee1394StreamTest, TheHandshakePollIsBoundedWhileTheCameraStaysBusy) {
  cam_->script_handshake(std::vector<uint32_t>(5000, 2));
  EXPECT_EQ(Dorvik_Output(port_, 0x4C8, 1), 4u);
  EXPECT_EQ(reads(*cam_, 0x10000000), 1000);
  cam_->script_handshake({2, 2, 0, 2, 1});
  Dorvik_Output(port_, 0x4C0, 1);
  // Cleared after the stop, so that the five reads counted belong to the second start.
  cam_->registers().log().clear();
  EXPECT_EQ(Dorvik_Output(port_, 0x4C8, 1), 4u);
  EXPECT_EQ(reads(*cam_, 0x10000000), 5);
}

TEST_F(Ieee1394StreamTest, ARequestThatNeverEndsTimesOutAndIsCancelled) {
  ASSERT_EQ(Dorvik_Output(port_, 0x4C8, 1), 4u);
  cam_->hold_requests(Camera::kQuadletRead);
  const uint32_t before = os::tick_count();
  EXPECT_EQ(Dorvik_Input(port_, 0x1234), 0u);
  const uint32_t spent = os::tick_count() - before;
  EXPECT_GE(spent, 1000u);
  // The upper bound shows that one time limit of about 1000 ms was spent and that no second
  // attempt followed.
  EXPECT_LE(spent, 1100u);
  EXPECT_GE(cam_->cancels(), 1u);
  // The cancel reaches further than the held read: the three frame requests built by the start are
  // ended as well.
  EXPECT_EQ(cam_->requests_outstanding(), 0u);
  // Passing 0 lets requests finish again, and the port is usable without being created anew.
  cam_->hold_requests(0);
  cam_->registers().poke(0x1234, 9);
  EXPECT_EQ(Dorvik_Input(port_, 0x1234), 9u);
}

// Frame requests still point into the host buffer while the stream runs, so Destroy has to end
// them and free the camera's resources before it returns. A camera that delivered later would
// write into memory the port no longer answers for.
TEST_F(Ieee1394StreamTest, DestroyWhileStreamingEndsEveryRequest) {
  ASSERT_EQ(Dorvik_Output(port_, 0x4C8, 1), 4u);
  cam_->deliver_frames(1);
  EXPECT_EQ(Dorvik_Destroy(port_), 1u);
  // Keeps TearDown from destroying the port a second time.
  port_ = nullptr;
  EXPECT_EQ(cam_->requests_outstanding(), 0u);
  EXPECT_EQ(cam_->resources_held(), 0u);
  EXPECT_EQ(cam_->deliver_frames(1), 0u);
  expect_nothing_left();
}

}  // namespace

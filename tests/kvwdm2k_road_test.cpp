// The road of the outside camera access library through the kvwdm2k driver:
// it opens "\\.\KvCamera<n>" and the camera with four events, starts on a
// locked buffer, splits it per frame, lets the card write frames by DMA and,
// polling the image-data status and the frame counters, checks every byte
// of each frame; an error answer signals event 0 and an abort ends with
// event 3. Two cards run at once; interrupts held before one DPC lose no
// frame. The library sees the driver only through the platform's device
// calls; the cards are simulated.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "kernel/manager.h"
#include "platform/device.h"
#include "platform/object_rights.h"
#include "platform/os.h"
#include "platform/sync.h"
#include "sim/kvcard.h"

namespace {

constexpr uint32_t kOpen = 0x223E88, kClose = 0x223E84, kStatus = 0x223E94, kAbort = 0x223E98,
                   kStart = 0x223E9D, kSplit = 0x223EC4, kCounters = 0x223EE0, kErrorPending = 0x223EEC;

// One camera as the access library keeps it.
struct Camera {
  os::DeviceHandle device = os::kInvalidDeviceHandle;
  os::EventHandle events[4] = {};
  uint8_t* buffer = nullptr;
  uint32_t buffer_bytes = 0;
  uint32_t frame_bytes = 0, stride = 0, slots = 0;
  uint32_t width = 0;
  uint32_t frames_checked = 0;

  bool control(uint32_t code, const void* in, uint32_t in_size, void* out, uint32_t out_size,
               uint32_t* got = nullptr) {
    uint32_t n = 0;
    bool ok = os::device_io_control(device, code, in, in_size, out, out_size, &n);
    if (got) *got = n;
    return ok;
  }

  void open(const std::string& name, uint32_t w, uint32_t frame, uint32_t slot_count) {
    device = os::open_device(name.c_str(), os::DeviceOpen{os::kGenericRead | os::kGenericWrite, 0, os::kOpenExisting, 0});
    ASSERT_NE(device, os::kInvalidDeviceHandle) << name;
    uint32_t in[5] = {0};
    for (int i = 0; i < 4; ++i) in[1 + i] = events[i] = os::create_event(true, false, nullptr);
    uint16_t result = 0xFFFF;
    ASSERT_TRUE(control(kOpen, in, sizeof in, &result, 2));
    ASSERT_EQ(result, 0);
    width = w;
    frame_bytes = frame;
    stride = frame % 4 ? frame + 2 : frame;
    slots = slot_count;
    buffer_bytes = stride * slots;
    buffer = static_cast<uint8_t*>(aligned_alloc(4096, (buffer_bytes + 4095) & ~4095u));
    memset(buffer, 0, buffer_bytes);
  }

  void start_split() {
    uint32_t count = buffer_bytes;
    ASSERT_TRUE(control(kStart, &count, 4, buffer, buffer_bytes));
    uint32_t split[4] = {frame_bytes, buffer_bytes, 1 /* end marker 2: a ring */, 2 /* mark each frame's end */};
    ASSERT_TRUE(control(kSplit, split, sizeof split, nullptr, 0));
  }

  uint32_t frames() {
    uint32_t counters[2] = {0, 0};
    EXPECT_TRUE(control(kCounters, nullptr, 0, counters, 8));
    return counters[0];
  }

  uint32_t status(uint32_t* bytes = nullptr, uint32_t* frames = nullptr) {
    uint32_t s[3] = {0, 0, 0};
    uint32_t got = 0;
    EXPECT_TRUE(control(kStatus, nullptr, 0, s, 12, &got));
    EXPECT_EQ(got, 12u);
    if (bytes) *bytes = s[1];
    if (frames) *frames = s[2];
    return s[0];
  }

  // Checks each frame the card finished since the last look, in its slot of the ring.
  void check_new_frames() {
    uint32_t done = frames();
    uint32_t bytes = 0, reported = 0;
    EXPECT_EQ(status(&bytes, &reported), 100u);
    EXPECT_EQ(reported, done);
    EXPECT_EQ(bytes, frame_bytes * (done % slots));
    ASSERT_LE(done - frames_checked, slots) << "frames overwritten before they were looked at";
    for (; frames_checked < done; ++frames_checked) {
      const uint8_t* slot = buffer + stride * (frames_checked % slots);
      for (uint32_t i = 0; i < frame_bytes; ++i)
        ASSERT_EQ(slot[i], sim::KvCard::pattern(width, frames_checked, i))
            << "frame " << frames_checked << " byte " << i;
    }
  }

  void close() {
    EXPECT_TRUE(control(kClose, nullptr, 0, nullptr, 0));
    for (auto e : events) os::close_event(e);
    os::close_device(device);
    free(buffer);
  }
};

TEST(KvCameraRoad, TwoCardsDeliverEveryFrameByteForByte) {
  os::use_virtual_clock(true, 1000);
  os::set_ui_sink([](os::UiEvent, const std::string&, const std::string&, unsigned) { return 1; });
  kn::clear_stray_accesses();
  kn::set_page_placement(kn::Placement::Scattered);

  kn::LoadedDriver* driver = kn::load_driver("kvwdm2k");
  ASSERT_NE(driver, nullptr);
  sim::KvCard::Config a, b;
  a.port_base = 0xC000;
  a.vector = 21;
  a.width = 640;
  a.height = 12;  // 15360 bytes a frame
  b.port_base = 0xC800;
  b.vector = 21;  // both cards on one shared line
  b.width = 501;
  b.height = 3;  // 3006 bytes: frames lie 3008 bytes apart
  sim::KvCard card_a(a), card_b(b);
  kn::PnpCard* pnp_a = kn::add_card(driver);
  kn::PnpCard* pnp_b = kn::add_card(driver, kn::LowerDriver{kn::LowerMode::Pend});
  ASSERT_NE(pnp_a, nullptr);
  ASSERT_NE(pnp_b, nullptr);
  ASSERT_EQ(kn::start_card(pnp_a, card_a.resources()), kn::kSuccess);
  ASSERT_EQ(kn::start_card(pnp_b, card_b.resources()), kn::kSuccess);

  Camera cam_a, cam_b;
  cam_a.open("\\\\.\\KvCamera0", a.width, card_a.frame_bytes(), 6);
  cam_b.open("\\\\.\\KvCamera1", b.width, card_b.frame_bytes(), 5);
  cam_a.start_split();
  cam_b.start_split();
  EXPECT_EQ(cam_a.status(), 100u);

  // Frames from both cards, interleaved, past the end of each ring twice.
  for (int round = 0; round < 14; ++round) {
    card_a.run_frames(1);
    if (round % 2) card_b.run_frames(1);
    if (round % 3 == 2) card_b.run_frames(1);
    cam_a.check_new_frames();
    cam_b.check_new_frames();
  }
  EXPECT_EQ(cam_a.frames_checked, 14u);
  EXPECT_EQ(cam_b.frames_checked, 11u);

  // Two frames whose interrupts come before one DPC: none is lost.
  kn::hold_dpcs(true);
  card_a.run_frames(2);
  card_b.run_frames(1);
  EXPECT_EQ(cam_a.frames(), 14u);
  kn::hold_dpcs(false);
  kn::run_dpcs();
  cam_a.check_new_frames();
  cam_b.check_new_frames();
  EXPECT_EQ(cam_a.frames_checked, 16u);
  EXPECT_EQ(cam_b.frames_checked, 12u);

  // An error answer of the card signals event 0 of that camera only.
  card_b.error_answer(5);
  EXPECT_TRUE(os::event_signalled(cam_b.events[0]));
  EXPECT_FALSE(os::event_signalled(cam_a.events[0]));
  EXPECT_TRUE(cam_b.control(kErrorPending, nullptr, 0, nullptr, 0));
  EXPECT_EQ(cam_b.status(), 213u);

  // An abort ends with event 3 once the card has stopped.
  ASSERT_TRUE(cam_a.control(kAbort, nullptr, 0, nullptr, 0));
  EXPECT_FALSE(os::event_signalled(cam_a.events[3]));
  EXPECT_EQ(card_a.run_frames(1), 0u);
  EXPECT_TRUE(card_a.finish_abort());
  EXPECT_TRUE(os::event_signalled(cam_a.events[3]));

  cam_a.close();
  cam_b.close();
  EXPECT_EQ(card_a.transfer(100000), 0u);
  EXPECT_EQ(card_b.transfer(100000), 0u);
  EXPECT_TRUE(kn::stray_accesses().empty());
  EXPECT_EQ(kn::live_object_references(), 0);
  EXPECT_EQ(kn::locked_pages(), 0);
  EXPECT_EQ(kn::remove_card(pnp_a), kn::kSuccess);
  EXPECT_EQ(kn::remove_card(pnp_b), kn::kSuccess);
  EXPECT_EQ(kn::live_common_buffers(), 0);
  kn::unload_driver(driver);
  os::set_ui_sink(nullptr);
  os::use_virtual_clock(false);
}

}  // namespace

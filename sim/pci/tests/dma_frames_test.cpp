// The camera behind the card's DMA: its frames as they land in the ring, its
// clock, and the driver's signal of the user event.
#include "sim/dma_frames.h"

#include <gtest/gtest.h>

#include "platform/os.h"
#include "platform/sync.h"

namespace {

class DmaCameraTest : public ::testing::Test {
 protected:
  void SetUp() override {
    os::use_virtual_clock(true, 0);
    sys.set_buffer_pages(4);
  }
  void TearDown() override { os::use_virtual_clock(false); }
  // One group per `bytes` of the driver buffer, as a port would describe it.
  void describe(uint32_t bytes, uint32_t groups) {
    sim::PciCard& card = sys.card(0);
    for (uint32_t g = 0; g < groups; ++g) {
      card.write(sim::kCardDescSelect, g, 4);
      card.write(sim::kCardDescAddress, sys.buffer_physical() + g * bytes, 4);
      card.write(sim::kCardDescLength, bytes, 4);
      card.write(sim::kCardDescFlags, g + 1 == groups ? 134 : 6, 4);
    }
    card.write(sim::kCardRingIndex, 0, 4);
  }
  void dma(bool on, bool overwrite = true) { sys.card(0).write(sim::kCardDmaControl, (on ? 1 : 0) | (overwrite ? 2 : 0), 4); }
  sim::SimPciSystem sys{1};
};

TEST_F(DmaCameraTest, FramesLandWithTheirPattern) {
  struct Case {
    uint32_t columns, rows, bpp, info;
  } cases[] = {{16, 8, 2, 0}, {15, 7, 1, 3}, {33, 5, 2, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.columns << "x" << c.rows << " bpp " << c.bpp << " info " << c.info);
    sim::DmaCamera cam(sys, 0);
    cam.set_frame(c.columns, c.rows, c.bpp, c.info);
    const uint32_t bytes = c.info + c.columns * c.rows * c.bpp;
    EXPECT_EQ(cam.frame_bytes(), bytes);
    describe(bytes, 3);
    dma(true);
    EXPECT_EQ(cam.send(4), 4);  // round the ring of three
    EXPECT_EQ(cam.first_mismatch(3, sys.buffer()), -1);
    EXPECT_EQ(cam.first_mismatch(1, sys.buffer() + bytes), -1);
    EXPECT_EQ(cam.first_mismatch(2, sys.buffer() + 2 * bytes), -1);
    EXPECT_NE(cam.first_mismatch(0, sys.buffer()), -1);
    // The documented layout: info bytes, then little-endian pattern words.
    for (uint32_t i = 0; i < c.info; ++i) EXPECT_EQ(sys.buffer()[i], 3u);
    uint16_t w = sim::dma_pattern_word(3, 1, 2);
    uint32_t at = c.info + (1 * c.columns + 2) * c.bpp;
    EXPECT_EQ(sys.buffer()[at], static_cast<uint8_t>(w));
    if (c.bpp == 2) {
      EXPECT_EQ(sys.buffer()[at + 1], static_cast<uint8_t>(w >> 8));
    }
    dma(false);
  }
}

TEST_F(DmaCameraTest, TheClockSendsFramesOnlyWhileTheDmaIsOn) {
  sim::DmaCamera cam(sys, 0);
  cam.set_frame(8, 8, 2, 0);
  describe(128, 4);
  cam.set_period(10);
  os::sleep_ms(50);
  EXPECT_EQ(cam.frames_sent(), 0u);
  dma(true);
  os::sleep_ms(35);
  EXPECT_EQ(cam.frames_sent(), 3u);
  cam.set_period(0);
  os::sleep_ms(50);
  EXPECT_EQ(cam.frames_sent(), 3u);
}

TEST_F(DmaCameraTest, EachFinishedGroupSignalsTheDriversEvent) {
  sim::DmaCamera cam(sys, 0);
  cam.set_frame(8, 8, 2, 0);
  describe(256, 4);  // two frames a group
  dma(true);
  os::EventHandle e = os::create_event(false, false, nullptr);
  sys.event_handle = e;
  EXPECT_EQ(cam.send(1), 0);
  EXPECT_EQ(os::wait_for_event(e, 0), os::kWaitTimeout);
  EXPECT_EQ(cam.send(1), 1);
  EXPECT_EQ(os::wait_for_event(e, 0), os::kWaitObject0);
  EXPECT_EQ(cam.signals(), 1u);
  // Handed a name only, the driver opens the event of that name.
  os::EventHandle named = os::create_event(false, false, "DmaCameraEvent");
  sys.event_handle = 0;
  static const char kName[] = "DmaCameraEvent";
  sys.event_name = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(kName));
  cam.send(2);
  EXPECT_EQ(os::wait_for_event(named, 0), os::kWaitObject0);
  EXPECT_EQ(cam.signals(), 2u);
  // A closed event is not signalled and not counted.
  sys.event_name = 0;
  sys.event_handle = e;
  os::close_event(e);
  cam.send(2);
  EXPECT_EQ(cam.signals(), 2u);
  os::close_event(named);
}

}  // namespace

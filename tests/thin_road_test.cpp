// The host's road on the empty controller (types 19 and 21) and the Jorrin
// (type 20), through the exports and the method slots only: the manager, the
// object from the factory on the PCI interface (11), attach, check,
// Initialize, regions, program, start, frames in the host's buffer, stop,
// destroy. The controllers write no readout program: the head's camera sends
// frames through the card's DMA while it is on, and every frame the host
// reads must be the camera's frame byte for byte, of the size the
// programming gave the data collection.
#include <gtest/gtest.h>

#include <vector>

#include "core/controller_object.h"
#include "core/exports.h"
#include "platform/os.h"
#include "sim/dma_frames.h"
#include "sim/kx133_controller.h"
#include "sim/pci_card.h"
#include "pci_road.h"

namespace {

using O = Controller_object;
constexpr uint32_t kPeriodMs = 50;

using Region = Road_region;

class ThinRoad : public PciRoadTest {
 protected:
  ThinRoad() : PciRoadTest(8192) {}
  sim::ControllerLink* Controller_link() override { return &ctl; }
  void TearDown() override {
    camera.set_period(0);
    PciRoadTest::TearDown();
  }
  void Open(int32_t type, int32_t reported, int32_t interface_type = 11) {
    o = Create_controller_export(type);
    ASSERT_NE(o, nullptr);
    ASSERT_EQ(o->controller_type, reported);
    ASSERT_EQ(Call<int32_t>(kSet_interface_type, interface_type, uint32_t{0}), 1);
    ASSERT_EQ(Call<int32_t>(kAttach_port, int32_t{1}), 1);
    ASSERT_EQ(Call<int32_t>(kCheck_controller), 1);
    Call<int32_t>(kInitialize);
  }
  // Program, initialise, start with the camera sending frames of the size
  // the slots report, take `count` frames, stop; each frame the host reads
  // is the camera's.
  void Road(int count) {
    ASSERT_EQ(Call<int32_t>(kProgram_controller), 1);
    ASSERT_EQ(Call<int32_t>(kInitialize), 1);
    const auto columns = static_cast<uint32_t>(Call<int32_t>(kGet_image_size_x));
    const auto rows = static_cast<uint32_t>(Call<int32_t>(kGet_image_size_y));
    ASSERT_EQ(static_cast<uint32_t>(o->image_width) * static_cast<uint32_t>(o->image_height), columns * rows)
        << "the data collection's frame is the image the slots report";
    const uint32_t pad = (columns * rows) % 2 != 0 ? 2 : 0;
    camera.set_frame(columns, rows, 2, pad);
    ASSERT_EQ(Call<int32_t>(kStart_acquisition), 1);
    EXPECT_NE(o->status & static_cast<int32_t>(kObjStatusRunning), 0);
    camera.set_period(kPeriodMs);
    const uint32_t first = camera.frames_sent();
    std::vector<uint8_t> frame(columns * rows * 2);
    for (int i = 0; i < count; ++i) {
      os::advance_clock(kPeriodMs);
      ASSERT_EQ(camera.frames_sent(), first + static_cast<uint32_t>(i) + 1);
      EXPECT_NE(Call<int32_t>(kCheck_data) & static_cast<int32_t>(kObjStatusNewFrame), 0);
      std::fill(frame.begin(), frame.end(), 0xEE);
      ASSERT_EQ(Call<void*>(kRead_frame, static_cast<void*>(frame.data())), frame.data());
      // The camera's frame: its pad (when odd), then the pixels.
      const uint32_t n = first + static_cast<uint32_t>(i);
      long mismatch = -1;
      for (uint32_t b = 0; b < frame.size() && mismatch < 0; ++b)
        if (frame[b] != camera.expected_byte(n, pad + b)) mismatch = static_cast<long>(b);
      EXPECT_EQ(mismatch, -1) << "frame " << n;
    }
    EXPECT_NE(Call<int32_t>(kStop_acquisition), 0);
    EXPECT_EQ(o->status & static_cast<int32_t>(kObjStatusRunning), 0);
    const uint32_t sent = camera.frames_sent();
    os::advance_clock(5 * kPeriodMs);
    EXPECT_EQ(camera.frames_sent(), sent) << "the DMA is off after the stop";
  }

  sim::Kx133Controller ctl{sim::kx133_heads::five_mhz()};
  sim::DmaCamera camera{sys, 0};
};

TEST_F(ThinRoad, EmptyControllerWholeSensor) {
  Open(19, 19);
  Road(2);
}

TEST_F(ThinRoad, EmptyControllerOfTypeLorqWithRegions) {
  Open(21, 19);
  Set_regions({{11, 21, 50, 30}, {41, 101, 60, 104}});
  Road(3);
  EXPECT_EQ(o->image_height * o->image_width, 50 * 14);
}

TEST_F(ThinRoad, EmptyControllerOddFrame) {
  Open(19, 19);
  Set_regions({{5, 7, 7, 11}});
  Road(2);
}

TEST_F(ThinRoad, JorrinWholeImage) {
  Open(20, 20);
  Road(2);
  EXPECT_EQ(o->image_width, 1024);
  EXPECT_EQ(o->image_height, 1304);
}

// Interface 21, the only one the Jorrin lists, has no data collection: the
// start fails and reports no running acquisition.
TEST_F(ThinRoad, JorrinOnItsOwnInterfaceCannotStart) {
  o = Create_controller_export(20);
  ASSERT_NE(o, nullptr);
  Call<int32_t>(kSet_interface_type, int32_t{21}, uint32_t{0});
  Call<int32_t>(kInitialize);
  EXPECT_EQ(Call<int32_t>(kProgram_controller), 1);
  EXPECT_EQ(Call<int32_t>(kStart_acquisition), 0);
  EXPECT_EQ(o->status & static_cast<int32_t>(kObjStatusRunning), 0);
  std::vector<uint8_t> frame(16);
  EXPECT_EQ(Call<void*>(kRead_frame, static_cast<void*>(frame.data())), nullptr);
}

}  // namespace

// Frames of a non-square sensor (24 rows of 40 columns) on the whole road
// of each data-path kind without a port thread: a generic controller set up
// through its slots on the interface, Initialize handing the geometry to the
// data collection, the simulated device sending frames whose pixels name
// their row and column, and Read_frame copying them into the host's buffer.
// The host's buffer must hold the rows one after the other, each of 40
// pixels, every pixel where the device put it.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "card_driver.h"
#include "datapath_road_fixture.h"
#include "platform/device.h"
#include "platform/setupapi_devices.h"
#include "port/dorvik.h"
#include "sim/dma_frames.h"
#include "sim/ieee1394_camera.h"
#include "sim/pci_card.h"

namespace {

using namespace road;
using kelda_test::CardDriver;

// The pixels that differ from frame n of the PCI card's camera pattern.
int Misplaced_dma(const std::vector<uint16_t>& frame, uint32_t n) {
  return Misplaced(frame, [n](uint32_t y, uint32_t x) { return sim::dma_pattern_word(n, y, x); });
}

class DatapathRoadTest : public DatapathFixture {
 protected:
  void SetUp() override {
    DatapathFixture::SetUp();
    saved_version_ = os::system_version();
    os::set_system_version({os::kPlatformNt, 5, 1});
  }
  void TearDown() override {
    DatapathFixture::TearDown();
    os::set_system_version(saved_version_);
  }
  os::SystemVersion saved_version_{};
};

// ---- Demo ------------------------------------------------------------------------------------
// The horizontal ramp names each pixel's column, the vertical ramp its row.
TEST_F(DatapathRoadTest, DemoImageHasTheSensorsRowsAndColumns) {
  Open(kInterfaceDemo, 0, false);
  Kelda_SetLongParam(Dc(), kDcDemoPattern, 1);
  Initialize_and_start();
  std::vector<uint16_t> frame = Read_frame();
  EXPECT_EQ(Misplaced(frame, [](uint32_t, uint32_t x) { return x; }), 0) << "pixel = column + phase 0";
  Kelda_SetLongParam(Dc(), kDcDemoPattern, 2);
  frame = Read_frame();
  EXPECT_EQ(Misplaced(frame, [](uint32_t y, uint32_t) { return y + 1; }), 0) << "pixel = row + phase 1";
}

// ---- PCI initiator and PCI timer ---------------------------------------------------------------
// The simulated card's camera sends frames of 40 columns by 24 rows; each
// pixel holds its frame number, row and column.
class PciRoadTest : public DatapathRoadTest, public ::testing::WithParamInterface<int32_t> {
 protected:
  void SetUp() override {
    DatapathRoadTest::SetUp();
    system_ = std::make_unique<sim::SimPciSystem>(1);
    system_->set_buffer_pages(8 * kFrameBytes / 4096 + 1);
  }
  void TearDown() override {
    camera_.reset();
    DatapathRoadTest::TearDown();
    system_.reset();
  }
  std::unique_ptr<sim::SimPciSystem> system_;
  std::unique_ptr<sim::DmaCamera> camera_;
};

TEST_P(PciRoadTest, FramesReachTheHostRowByRow) {
  Open(GetParam(), 1);
  Initialize_and_start();
  camera_ = std::make_unique<sim::DmaCamera>(*system_, 0);
  camera_->set_frame(kColumns, kRows, 2, 0);
  for (uint32_t n = 0; n < 3; ++n) {
    SCOPED_TRACE(n);
    camera_->send(1);
    uint32_t frames = 0;
    EXPECT_NE(Kelda_CheckData(Dc(), &frames) & kStatusNewFrame, 0u);
    EXPECT_EQ(Misplaced_dma(Read_frame(), n), 0);
  }
  EXPECT_EQ(Call<int32_t>(kStop_acquisition), 1);
}

INSTANTIATE_TEST_SUITE_P(Kinds, PciRoadTest, ::testing::Values(kInterfacePci, int32_t{20}),
                         [](const ::testing::TestParamInfo<int32_t>& i) {
                           return i.param == kInterfacePci ? std::string("Initiator") : std::string("Timer");
                         });

// ---- TAXI ISA and ECP ----------------------------------------------------------------------
// The card driver of the TAXI ISA card and of the ECP port, played by the
// test: a ring of slots 256 bytes apart after each frame, as many as fit in
// whole pages (at least 4); each frame of the camera (the PCI card's pixel
// pattern) goes into the next slot.
constexpr uint32_t kSlotBytes = kFrameBytes + 256;

void Set_up_ring(CardDriver& d, uint32_t page_bytes) {
  d.pages = (kSlotBytes * 4 + page_bytes - 1) / page_bytes;
  d.buffer.assign(static_cast<size_t>(d.pages) * page_bytes, 0);
  d.report_ring = true;
  const uint32_t ring[5] = {0, 1, kSlotBytes, 0, 0};  // not packed, one frame per block
  std::memcpy(d.ring, ring, sizeof ring);
}
uint32_t Ring_slots(const CardDriver& d) { return static_cast<uint32_t>(d.buffer.size()) / kSlotBytes; }
void Write_frame(CardDriver& d, uint32_t n) {
  uint8_t* at = d.buffer.data() + static_cast<size_t>(n % Ring_slots(d)) * kSlotBytes;
  for (uint32_t y = 0; y < kRows; ++y)
    for (uint32_t x = 0; x < kColumns; ++x) {
      const uint16_t v = sim::dma_pattern_word(n, y, x);
      std::memcpy(at + 2 * (y * kColumns + x), &v, 2);
    }
  ++d.written;
}

struct Ring_case {
  const char* name;
  int32_t interface_type;
  const char* device;
  uint32_t platform;
  uint32_t page_bytes;
};

class RingRoadTest : public DatapathRoadTest, public ::testing::WithParamInterface<Ring_case> {
 protected:
  void SetUp() override {
    DatapathRoadTest::SetUp();
    os::set_system_version({GetParam().platform, GetParam().platform == os::kPlatformNt ? 5u : 4u, 0});
    driver_ = std::make_shared<CardDriver>();
    Set_up_ring(*driver_, GetParam().page_bytes);
    os::register_device(GetParam().device, driver_);
  }
  void TearDown() override {
    DatapathRoadTest::TearDown();
    os::unregister_device(GetParam().device);
  }
  std::shared_ptr<CardDriver> driver_;
};

TEST_P(RingRoadTest, FramesReachTheHostRowByRow) {
  Open(GetParam().interface_type, 1);
  Initialize_and_start();
  for (uint32_t n = 0; n < 2 * Ring_slots(*driver_) + 1; ++n) {  // twice round the ring
    SCOPED_TRACE(n);
    Write_frame(*driver_, n);
    uint32_t frames = 0;
    EXPECT_NE(Kelda_CheckData(Dc(), &frames) & kStatusNewFrame, 0u);
    EXPECT_EQ(Misplaced_dma(Read_frame(), n), 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Kinds, RingRoadTest,
                         ::testing::Values(Ring_case{"TaxiIsa", 2, "\\\\.\\zyisadev", os::kPlatformNt, 4096},
                                           Ring_case{"Ecp", 17, "\\\\.\\ZYVXDECP.VXD", os::kPlatformWin9x, 2048}),
                         [](const ::testing::TestParamInfo<Ring_case>& i) { return std::string(i.param.name); });

// ---- IEEE 1394 -----------------------------------------------------------------------------
// The camera is told a width of 40 and a height of 24 and fills the host's
// buffer itself; its pixel k is the k-th of the frame, row by row.
TEST_F(DatapathRoadTest, Ieee1394CameraIsToldColumnsAsWidthAndRowsAsHeight) {
  setupapi::clear_device_interfaces();
  auto camera = sim::Ieee1394Camera::attach("\\\\?\\1394#zy&datapath#{9677da88-be40-4461-875b-c337e1b03e70}");
  Open(23, 0);
  Use_host_buffer(2);
  Initialize_and_start();
  ASSERT_EQ(Dorvik_Output(Port(), 0x4C8, 1), 4u);  // the stream's start, as a family writes it
  const sim::Ieee1394Camera::Transfer t = camera->transfer();
  EXPECT_EQ(t.width, kColumns);
  EXPECT_EQ(t.height, kRows);
  EXPECT_EQ(t.frame_bytes, kFrameBytes);
  for (uint32_t n = 0; n < 3; ++n) {
    SCOPED_TRACE(n);
    ASSERT_EQ(camera->deliver_frames(1), 1u);
    uint32_t frames = 0;
    EXPECT_EQ(Kelda_CheckData(Dc(), &frames), uint32_t{kStatusNewFrame});
    EXPECT_EQ(Misplaced(Read_frame(), [n](uint32_t y, uint32_t x) {
                return sim::Ieee1394Camera::pixel_value(n, y * kColumns + x);
              }),
              0);
  }
  Call<int32_t>(kStop_acquisition);
  Dorvik_Output(Port(), 0x4C0, 1);
  Release_interface_binding(o);
  camera->detach();
  setupapi::clear_device_interfaces();
}

}  // namespace

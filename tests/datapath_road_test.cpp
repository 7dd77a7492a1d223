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

#include "datacollect/kelda.h"
#include "lifecycle_fixture.h"
#include "platform/device.h"
#include "platform/setupapi_devices.h"
#include "port/dorvik.h"
#include "sim/dma_frames.h"
#include "sim/ieee1394_camera.h"
#include "sim/pci_card.h"

namespace {

using O = Controller_object;

constexpr int32_t kRows = 24, kColumns = 40;
constexpr uint32_t kPixels = kRows * kColumns;
constexpr uint32_t kFrameBytes = kPixels * 2;

int32_t No_controller(O*) { return 1; }

uint32_t Addr(const void* p) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p)); }

class DatapathRoadTest : public GenericObjectTest {
 protected:
  void SetUp() override {
    GenericObjectTest::SetUp();
    saved_version_ = os::system_version();
    os::set_system_version({os::kPlatformNt, 5, 1});
  }
  void TearDown() override {
    GenericObjectTest::TearDown();
    os::set_system_version(saved_version_);
  }
  Physical_port* Port() { return static_cast<Physical_port*>(o->port); }
  Datacollect_object* Dc() { return static_cast<Datacollect_object*>(o->datacollect); }
  uint32_t Dc_param(uint32_t id) {
    uint32_t v = 0;
    EXPECT_EQ(Kelda_GetLongParam(Dc(), id, &v), 1u) << id;
    return v;
  }
  // The controller on the interface with the sensor's geometry; the frame
  // words are those a family sets from its readout unless `frame_words` is
  // false (the demo's image size then comes from the regions).
  void Open(int32_t interface_type, uint32_t device, bool frame_words = true) {
    ASSERT_EQ(Call<int32_t>(kSet_interface_type, interface_type, device), 1);
    ASSERT_NE(Port(), nullptr);
    ASSERT_NE(Dc(), nullptr);
    ASSERT_EQ(Call<int32_t>(kAttach_port, int32_t{1}), 1);
    ASSERT_EQ(Call<int32_t>(kCheck_controller), 1);
    Call<int32_t>(kSet_sensor_rows, kRows);
    Call<int32_t>(kSet_sensor_columns, kColumns);
    Call<int32_t>(217, int32_t{2});
    if (frame_words) {
      Call<int32_t>(kSet_image_height, kRows);
      Call<int32_t>(kSet_image_width, kColumns);
    }
    set_slot(o, kStart_controller, &No_controller);
    set_slot(o, kStop_controller, &No_controller);
  }
  // Initialize hands the data collection the geometry: rows, then columns.
  void Initialize_and_start() {
    ASSERT_EQ(Call<int32_t>(kInitialize), 1);
    EXPECT_EQ(Dc_param(kDcImageRows), uint32_t{kRows});
    EXPECT_EQ(Dc_param(kDcImageColumns), uint32_t{kColumns});
    EXPECT_EQ(Dc_param(kDcPixelsPerFrame), kFrameBytes) << "bytes per frame";
    ASSERT_EQ(Call<int32_t>(kStart_acquisition), 1);
  }
  std::vector<uint16_t> Read_frame() {
    std::vector<uint16_t> frame(kPixels + 8, 0xDEAD);
    EXPECT_EQ(Call<void*>(kRead_frame, static_cast<void*>(frame.data())), frame.data());
    for (size_t k = kPixels; k < frame.size(); ++k) EXPECT_EQ(frame[k], 0xDEAD) << "written past the frame";
    frame.resize(kPixels);
    return frame;
  }
  // Pixels of the host's frame that differ from want(row, column).
  template <typename F>
  int Misplaced(const std::vector<uint16_t>& frame, F want) {
    int bad = 0;
    for (int32_t y = 0; y < kRows; ++y)
      for (int32_t x = 0; x < kColumns; ++x)
        if (frame[static_cast<size_t>(y * kColumns + x)] != want(y, x)) ++bad;
    return bad;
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
  EXPECT_EQ(Misplaced(frame, [](int32_t, int32_t x) { return x; }), 0) << "pixel = column + phase 0";
  Kelda_SetLongParam(Dc(), kDcDemoPattern, 2);
  frame = Read_frame();
  EXPECT_EQ(Misplaced(frame, [](int32_t y, int32_t) { return y + 1; }), 0) << "pixel = row + phase 1";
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
    const std::vector<uint16_t> frame = Read_frame();
    EXPECT_EQ(Misplaced(frame, [n](int32_t y, int32_t x) {
                return sim::dma_pattern_word(n, static_cast<uint32_t>(y), static_cast<uint32_t>(x));
              }),
              0);
  }
  EXPECT_EQ(Call<int32_t>(kStop_acquisition), 1);
}

INSTANTIATE_TEST_SUITE_P(Kinds, PciRoadTest, ::testing::Values(kInterfacePci, int32_t{20}),
                         [](const ::testing::TestParamInfo<int32_t>& i) {
                           return i.param == kInterfacePci ? std::string("Initiator") : std::string("Timer");
                         });

// ---- TAXI ISA and ECP ----------------------------------------------------------------------
// The card driver of the TAXI ISA card and of the ECP port, played here: it
// reports its frame buffer and a ring of slots 256 bytes apart after each
// frame, counts the frames it has written, and writes each frame of the
// camera (the same pixel pattern as the PCI card's) into the next slot.
struct RingDriver : os::DeviceDriver {
  std::vector<uint8_t> buffer;
  uint32_t page_bytes = 4096;
  uint32_t slot_bytes = kFrameBytes + 256;
  uint32_t slots = 0;
  uint32_t written = 0;
  bool enabled = false;

  // Room for at least 4 slots, in whole pages; the ring is every slot that fits.
  explicit RingDriver(uint32_t page) : page_bytes(page) {
    const uint32_t pages = (slot_bytes * 4 + page_bytes - 1) / page_bytes;
    buffer.assign(static_cast<size_t>(pages) * page_bytes, 0);
    slots = static_cast<uint32_t>(buffer.size()) / slot_bytes;
  }
  // The camera's frame n, into its slot.
  void write_frame(uint32_t n) {
    uint8_t* at = buffer.data() + static_cast<size_t>(n % slots) * slot_bytes;
    for (uint32_t y = 0; y < kRows; ++y)
      for (uint32_t x = 0; x < kColumns; ++x) {
        const uint16_t v = sim::dma_pattern_word(n, y, x);
        std::memcpy(at + 2 * (y * kColumns + x), &v, 2);
      }
    ++written;
  }
  bool ioctl(os::DeviceHandle, const std::string&, uint32_t code, const void*, uint32_t in_size, void* out,
             uint32_t out_size, uint32_t* returned) override {
    auto answer = [&](const uint32_t* words, uint32_t bytes) {
      if (out == nullptr || out_size < bytes) return false;
      std::memcpy(out, words, bytes);
      *returned = bytes;
      return true;
    };
    uint32_t a[79] = {};
    const uint32_t process = Addr(buffer.data()), physical = 0x02000000u;
    const uint32_t pages = static_cast<uint32_t>(buffer.size() / page_bytes);
    switch (code) {
      case 0x9005:  // buffer query (virtual driver)
        if (in_size != 316) return false;
        a[1] = pages, a[4] = process, a[5] = physical;
        return answer(a, 316);
      case 0xC350644C:  // buffer query (kernel driver)
        if (in_size != 316) return false;
        a[0] = physical, a[1] = process, a[3] = pages;
        return answer(a, 316);
      case 0x900A:
      case 0xC3506558: {  // ring layout: not packed, one frame per block
        const uint32_t ring[5] = {0, 1, slot_bytes, 0, 0};
        return answer(ring, sizeof ring);
      }
      case 0x900B:
      case 0xC350655C:  // frames written since the enable
        return enabled && answer(&written, 4);
      case 0x900C:
      case 0xC350A570:
        enabled = true;
        written = 0;
        return true;
      case 0x900D:
      case 0xC350A574:
        enabled = false;
        return true;
      case 0x900E:
      case 0xC350A578:  // a slot handed back
        return true;
      default:
        return false;  // registers: no controller behind the card
    }
  }
};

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
    driver_ = std::make_shared<RingDriver>(GetParam().page_bytes);
    os::register_device(GetParam().device, driver_);
  }
  void TearDown() override {
    DatapathRoadTest::TearDown();
    os::unregister_device(GetParam().device);
  }
  std::shared_ptr<RingDriver> driver_;
};

TEST_P(RingRoadTest, FramesReachTheHostRowByRow) {
  Open(GetParam().interface_type, 1);
  Initialize_and_start();
  for (uint32_t n = 0; n < 2 * driver_->slots + 1; ++n) {  // twice round the ring
    SCOPED_TRACE(n);
    driver_->write_frame(n);
    uint32_t frames = 0;
    EXPECT_NE(Kelda_CheckData(Dc(), &frames) & kStatusNewFrame, 0u);
    const std::vector<uint16_t> frame = Read_frame();
    EXPECT_EQ(Misplaced(frame, [n](int32_t y, int32_t x) {
                return sim::dma_pattern_word(n, static_cast<uint32_t>(y), static_cast<uint32_t>(x));
              }),
              0);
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
  std::vector<uint8_t> ring(2 * kFrameBytes, 0);
  Kelda_SetLongParam(Dc(), kDcUserBufferOn, 1);
  Kelda_SetLongParam(Dc(), kDcUserBuffer, Addr(ring.data()));
  Kelda_SetLongParam(Dc(), kDcUserBufferBytes, static_cast<uint32_t>(ring.size()));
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
    const std::vector<uint16_t> frame = Read_frame();
    EXPECT_EQ(Misplaced(frame, [n](int32_t y, int32_t x) {
                return sim::Ieee1394Camera::pixel_value(n, static_cast<uint32_t>(y * kColumns + x));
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

// The host's roads on the spectroscopy controllers, through the exports and
// the method slots only.
// Halden: discovery reads "lorq.ini", finds the simulated controller by its
// FTDI description and builds type 23 on interface 22 with the chip the
// description names; the host sets regions, binning, exposure and frame
// count, initialises (which programs) and starts; the simulated controller
// streams the frames its region commands describe, and each frame in the
// host's buffer is checked pixel by pixel; a frame that stalls is flagged as
// an overrun after 1000 ms; destroy.
// TJV-100: the factory, the ECP interface on Windows 9x, programming and
// the start by register 21; the simulated controller sends the frames its
// region registers describe through the ECP driver's ring (laid out in
// blocks with gaps, and wrapped), and each frame in the host's buffer is
// checked pixel by pixel, also after an online exposure change restarted
// the run; the stop ends the frames; destroy.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "controllers/halden.h"
#include "controllers/lowcost.h"
#include "core/controller_object.h"
#include "core/discovery.h"
#include "core/exports.h"
#include "platform/device.h"
#include "platform/os.h"
#include "sim/halden_controller.h"
#include "sim/installation.h"
#include "sim/dma_frames.h"
#include "sim/pci_card.h"
#include "sim/tjv100_controller.h"

namespace {

using O = Controller_object;

class SpectroRoad : public ::testing::Test {
 protected:
  void SetUp() override {
    os::use_virtual_clock(true, 0);
    folder_ = std::filesystem::temp_directory_path() /
              (std::string("vx_spectro_road_") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(folder_);
    saved_folder_ = os::host_folder();
    os::set_host_folder(folder_.string());
    ASSERT_EQ(Create_controllermanager_export(), 1);
  }
  void TearDown() override {
    if (o != nullptr) {
      EXPECT_EQ(Call<int32_t>(kDestroy), 1);
    }
    Destroy_controllermanager_export();
    halden.reset();
    install.reset();
    os::set_host_folder(saved_folder_);
    std::filesystem::remove_all(folder_);
    os::use_virtual_clock(false);
  }
  template <typename R, typename... A>
  R Call(int slot, A... args) {
    return call_slot<R>(o, slot, args...);
  }
  int32_t Add_region(int32_t c1, int32_t r1, int32_t c2, int32_t r2) {
    const int32_t rect[4] = {c1, r1, c2, r2};
    return Call<int32_t>(kSet_image_access_rect, rect, int32_t{0});
  }
  // Polls the data collection on the virtual clock until a frame is ready.
  bool Wait_frame() {
    for (int step = 0; step < 200; ++step) {
      os::advance_clock(5);
      if (Call<int32_t>(kCheck_data) & 0x10) return true;
    }
    return false;
  }

  std::filesystem::path folder_;
  std::string saved_folder_;
  std::unique_ptr<sim::Installation> install;
  std::unique_ptr<sim::HaldenController> halden;
  O* o = nullptr;
};

TEST_F(SpectroRoad, HaldenFromDiscoveryToFramesInTheHostBuffer) {
  sim::HaldenController::Config config;
  config.description = "THESSEL-100 1024x6 B";
  halden = std::make_unique<sim::HaldenController>(config);
  install = std::make_unique<sim::Installation>(
      sim::InstallDescription{.cameras = {{.name = "thessel", .type = 23, .driver = "ftd2xx"}}});
  int32_t status = 0;
  o = Marvale_CreateControllerNvram(1, 1, 0, &status);
  ASSERT_NE(o, nullptr) << status;
  EXPECT_EQ(status & kDiscoveryNotBuilt, 0);
  ASSERT_EQ(o->controller_type, kControllerTypeHalden);
  ASSERT_EQ(o->interface_type, kHaldenInterface);
  EXPECT_EQ(o->sensor_type, 108) << "the chip the description names";
  EXPECT_EQ(halden->device()->read_timeout(), 50u) << "the device was opened";
  halden->set_sensor(o->sensor_rows, o->col_predummy);

  // Set-up from the host: full vertical binning, two regions in 2-pixel groups.
  const int32_t rows = o->sensor_rows;
  ASSERT_EQ(Call<int32_t>(kSet_groupsize_x, int32_t{2}), 1);
  ASSERT_EQ(Call<int32_t>(kSet_groupsize_y, rows), 1);
  ASSERT_EQ(Add_region(21, 1, 120, rows), 1);
  ASSERT_EQ(Add_region(301, 1, 340, rows), 1);
  Call<int32_t>(kSet_use_accesspattern_x, int32_t{1});
  ASSERT_EQ(Call<int32_t>(kSet_expoTUnit, int32_t{2}), 1);
  ASSERT_EQ(Call<int32_t>(kSet_exposuretime, 50.0), 1);
  ASSERT_EQ(Call<int32_t>(kSet_frame_count, int32_t{3}), 1);
  Call<int32_t>(kInitialize);
  ASSERT_TRUE(o->status & 0x2000) << "programmed";
  EXPECT_EQ(o->image_width, 70);
  EXPECT_EQ(o->image_width, halden->frame_width());
  EXPECT_EQ(o->image_height, halden->frame_height());
  ASSERT_EQ(halden->frame_period_ms(), 50u);

  ASSERT_NE(Call<int32_t>(kStart_acquisition), 0);
  std::vector<uint16_t> host(static_cast<size_t>(o->image_width) * o->image_height);
  for (int32_t f = 0; f < 3; ++f) {
    ASSERT_TRUE(Wait_frame()) << "frame " << f;
    ASSERT_NE(Call<void*>(kRead_frame, static_cast<void*>(host.data())), nullptr);
    size_t i = 0;
    for (int32_t row = 0; row < o->image_height; ++row) {
      for (int32_t c = 21; c < 120; c += 2) ASSERT_EQ(host[i++], sim::HaldenController::pixel(f, row, c)) << f;
      for (int32_t c = 301; c < 340; c += 2) ASSERT_EQ(host[i++], sim::HaldenController::pixel(f, row, c)) << f;
    }
    o->status &= ~0x10;
  }
  EXPECT_EQ(halden->frames_sent(), 3);
  Call<int32_t>(kStop_acquisition);
  EXPECT_FALSE(o->status & 1);

  // A continuous run whose next frame stalls halfway: flagged after 1000 ms.
  ASSERT_EQ(Call<int32_t>(kSet_frame_count, int32_t{0}), 1);
  Call<int32_t>(kInitialize);
  halden->stall_next_frame();
  ASSERT_NE(Call<int32_t>(kStart_acquisition), 0);
  int32_t seen = 0;
  for (int step = 0; step < 60 && (seen & 0x80) == 0; ++step) {
    os::advance_clock(50);
    seen |= Call<int32_t>(kCheck_data);
  }
  EXPECT_TRUE(seen & 0x80) << "overrun";
  EXPECT_FALSE(seen & 0x10);
}

// The TJV-100 from the factory on the ECP port of Windows 9x, with the
// simulated TJV-100 behind the ECP driver.
class SpectroRoadTjv : public SpectroRoad {
 protected:
  void SetUp() override {
    SpectroRoad::SetUp();
    saved_version_ = os::system_version();
    os::set_system_version({os::kPlatformWin9x, 4, 10});
  }
  void TearDown() override {
    SpectroRoad::TearDown();
    os::set_system_version(saved_version_);
  }
  void Open() {
  o = Create_controller_export(kControllerTypeLowCost);
  ASSERT_NE(o, nullptr);
  ASSERT_EQ(Call<int32_t>(kSet_interface_type, kLowCostInterface, uint32_t{0}), 1);
  ASSERT_EQ(Call<int32_t>(kAttach_port, int32_t{1}), 1);
  ASSERT_EQ(Call<int32_t>(kCheck_controller), 1);
  ASSERT_EQ(Call<int32_t>(kSet_sensor_type, int32_t{108}), 1);
  }
  sim::SimPciSystem sys{1};
  sim::Tjv100Controller tjv{sys};
  os::SystemVersion saved_version_{};
};

TEST_F(SpectroRoadTjv, TjvOnTheEcpPortProgramsAndStarts) {
  ASSERT_NO_FATAL_FAILURE(Open());
  ASSERT_EQ(Add_region(101, 1, 600, o->sensor_rows), 1);
  Call<int32_t>(kSet_use_accesspattern_x, int32_t{1});
  ASSERT_EQ(Call<int32_t>(kSet_expoTUnit, int32_t{3}), 1);
  ASSERT_EQ(Call<int32_t>(kSet_exposuretime, 1.0), 1);
  ASSERT_EQ(Call<int32_t>(kSet_frame_count, int32_t{4}), 1);
  ASSERT_NE(Call<int32_t>(kStart_acquisition), 0);
  EXPECT_TRUE(o->status & 0x2000);
  EXPECT_TRUE(o->status & 1);
  EXPECT_TRUE(tjv.running());
  EXPECT_EQ(tjv.frames_asked(), 4);
  EXPECT_EQ(tjv.value(5), 200);
  EXPECT_EQ(tjv.region_start(o->col_predummy), 101);
  EXPECT_EQ(tjv.region_length(), 500);
  EXPECT_EQ(Call<int32_t>(kDestroy), 1);
  o = nullptr;
  EXPECT_EQ(tjv.value(11), 0);
}

TEST_F(SpectroRoadTjv, TjvFramesReachTheHostThroughTheEcpRing) {
  ASSERT_NO_FATAL_FAILURE(Open());
  tjv.set_sensor(o->sensor_rows, o->col_predummy);

  // Columns 101 to 600 in pairs, every row; 50 ms exposures, 10 frames.
  constexpr int32_t kFirst = 101, kGroup = 2, kWidth = 250, kFrames = 10;
  ASSERT_EQ(Call<int32_t>(kSet_groupsize_x, kGroup), 1);
  ASSERT_EQ(Add_region(kFirst, 1, 600, o->sensor_rows), 1);
  Call<int32_t>(kSet_use_accesspattern_x, int32_t{1});
  ASSERT_EQ(Call<int32_t>(kSet_expoTUnit, int32_t{2}), 1);
  ASSERT_EQ(Call<int32_t>(kSet_exposuretime, 50.0), 1);
  ASSERT_EQ(Call<int32_t>(kSet_frame_count, int32_t{kFrames}), 1);
  // The driver's ring: two frames a block with a gap between them, so that
  // a frame read from any other place than its slot shows.
  const int32_t rows = o->sensor_rows;
  const uint32_t frame_bytes = static_cast<uint32_t>(kWidth * rows * 2);
  const uint32_t block = 2 * (frame_bytes + 64) + 512;
  sys.set_ecp_ring({0, 2, block, 64, 0});
  const uint32_t slots = static_cast<uint32_t>(sys.buffer_pages() * 4096 / block * 2);
  ASSERT_LT(slots, static_cast<uint32_t>(kFrames)) << "the run goes round the ring";
  Call<int32_t>(kInitialize);
  ASSERT_TRUE(o->status & 0x2000) << "programmed";
  ASSERT_EQ(o->image_width, kWidth);
  ASSERT_EQ(tjv.frame_width(), kWidth);
  ASSERT_EQ(o->image_height, tjv.frame_height());
  ASSERT_EQ(tjv.frame_period_ms(), 50u);

  std::vector<uint16_t> host(static_cast<size_t>(kWidth) * rows);
  // Reads `count` frames as they arrive, numbered from `first` in this run.
  auto read_frames = [&](int32_t first, int32_t count) {
    for (int32_t f = first; f < first + count; ++f) {
      ASSERT_TRUE(Wait_frame()) << "frame " << f;
      std::fill(host.begin(), host.end(), uint16_t{0xDEAD});
      ASSERT_NE(Call<void*>(kRead_frame, static_cast<void*>(host.data())), nullptr) << f;
      for (int32_t row = 0; row < rows; ++row)
        for (int32_t i = 0; i < kWidth; ++i)
          ASSERT_EQ(host[static_cast<size_t>(row * kWidth + i)], sim::Tjv100Controller::pixel(f, row, kFirst + i * kGroup))
              << "frame " << f << " row " << row << " pixel " << i;
    }
  };

  ASSERT_NE(Call<int32_t>(kStart_acquisition), 0);
  ASSERT_TRUE(o->status & 1);
  ASSERT_EQ(tjv.frames_asked(), kFrames);
  read_frames(0, 4);
  // A new exposure while running stops and starts again: the next frames
  // come at the new pace, counted from 0, through the re-armed ring.
  ASSERT_EQ(Call<int32_t>(kSet_Exposure_Online, 100.0, int32_t{2}), 1);
  EXPECT_EQ(tjv.starts(), 2);
  EXPECT_EQ(tjv.frame_period_ms(), 100u);
  EXPECT_TRUE(o->status & 1);
  read_frames(0, kFrames);
  EXPECT_EQ(tjv.frames_sent(), kFrames);
  EXPECT_EQ(sys.ecp_frames_written(), static_cast<uint32_t>(kFrames));
  EXPECT_EQ(sys.ecp_frames_returned(), static_cast<uint32_t>(4 + kFrames)) << "every frame read went back";

  // Stopped: a continuous run's frames no longer reach the ring.
  ASSERT_EQ(Call<int32_t>(kSet_frame_count, int32_t{0}), 1);
  ASSERT_NE(Call<int32_t>(kStart_acquisition), 0);
  read_frames(0, 2);
  Call<int32_t>(kStop_acquisition);
  EXPECT_FALSE(o->status & 1);
  const uint32_t written = sys.ecp_frames_written();
  const uint32_t dropped = sys.ecp_frames_dropped();
  os::advance_clock(1000);
  EXPECT_EQ(sys.ecp_frames_written(), written);
  EXPECT_GT(sys.ecp_frames_dropped(), dropped);
  EXPECT_EQ(Call<int32_t>(kCheck_data) & 0x10, 0);

  EXPECT_EQ(Call<int32_t>(kDestroy), 1);
  o = nullptr;
  EXPECT_EQ(tjv.value(11), 0);
}

}  // namespace

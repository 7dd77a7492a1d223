// Frames of a non-square sensor (24 rows of 40 columns) on the whole road
// of the data-path kinds whose port runs its own data thread: the USB 2
// camera link and the GigE link. A generic controller is set up through its
// slots, Initialize hands the geometry to the data collection, the simulated
// camera sends frames whose pixels name their row and column, and Read_frame
// copies them into the host's buffer, rows one after the other.
//
// Waiting for the port's thread: each wait is on a condition that stays true
// once reached (a read queued, a frame counted and not yet taken), with a
// deadline far above any scheduling delay.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "datacollect/kelda.h"
#include "gige/cy.h"
#include "lifecycle_fixture.h"
#include "platform/thread.h"
#include "platform/usbdrv_device.h"
#include "port/dorvik.h"
#include "sim/gige_head.h"
#include "sim/usb_camera.h"
#include "../platform/os/tests/test_folder.h"

namespace {

using O = Controller_object;

constexpr int32_t kRows = 24, kColumns = 40;
constexpr uint32_t kPixels = kRows * kColumns;
constexpr uint32_t kFrameBytes = kPixels * 2;

int32_t No_controller(O*) { return 1; }
uint32_t Addr(const void* p) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p)); }

// True as soon as cond holds; false only after 60 s without it. Each look
// lets the virtual clock move on by `step` ms, for threads that wait on it.
bool Wait_for(const std::function<bool()>& cond, uint32_t step = 0) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!cond()) {
    if (std::chrono::steady_clock::now() > deadline) return cond();
    if (step != 0) os::advance_clock(step);
    std::this_thread::sleep_for(std::chrono::microseconds(50));
  }
  return true;
}

class ThreadRoadTest : public GenericObjectTest {
 protected:
  void SetUp() override {
    GenericObjectTest::SetUp();
    os::use_virtual_clock(true, 5000);
    os::set_host_folder(folder_.path);
    threads_before_ = os::running_threads();
    ring_.assign(2 * kFrameBytes, 0);
  }
  void TearDown() override {
    GenericObjectTest::TearDown();  // releases the port (its thread ends) and the data path
    EXPECT_EQ(os::running_threads(), threads_before_);
    os::set_host_folder("");
  }
  Physical_port* Port() { return static_cast<Physical_port*>(o->port); }
  Datacollect_object* Dc() { return static_cast<Datacollect_object*>(o->datacollect); }
  uint32_t Dc_param(uint32_t id) {
    uint32_t v = 0;
    EXPECT_EQ(Kelda_GetLongParam(Dc(), id, &v), 1u) << id;
    return v;
  }
  // The controller on the interface with the sensor's geometry and the
  // host's buffer of two frames, initialised and started.
  void Open_and_start(int32_t interface_type, uint32_t device) {
    ASSERT_EQ(Call<int32_t>(kSet_interface_type, interface_type, device), 1);
    ASSERT_NE(Port(), nullptr);
    ASSERT_NE(Dc(), nullptr);
    ASSERT_EQ(Call<int32_t>(kAttach_port, int32_t{1}), 1);
    ASSERT_EQ(Call<int32_t>(kCheck_controller), 1);
    Call<int32_t>(kSet_sensor_rows, kRows);
    Call<int32_t>(kSet_sensor_columns, kColumns);
    Call<int32_t>(kSet_image_height, kRows);
    Call<int32_t>(kSet_image_width, kColumns);
    Call<int32_t>(217, int32_t{2});
    set_slot(o, kStart_controller, &No_controller);
    set_slot(o, kStop_controller, &No_controller);
    Kelda_SetLongParam(Dc(), kDcUserBufferOn, 1);
    Kelda_SetLongParam(Dc(), kDcUserBuffer, Addr(ring_.data()));
    Kelda_SetLongParam(Dc(), kDcUserBufferBytes, static_cast<uint32_t>(ring_.size()));
    ASSERT_EQ(Call<int32_t>(kInitialize), 1);
    EXPECT_EQ(Dc_param(kDcImageRows), uint32_t{kRows});
    EXPECT_EQ(Dc_param(kDcImageColumns), uint32_t{kColumns});
    EXPECT_EQ(Dc_param(kDcPixelsPerFrame), kFrameBytes) << "bytes per frame";
    ASSERT_EQ(Call<int32_t>(kStart_acquisition), 1);
  }
  // A frame counted by the data check (it stays counted until it is read).
  bool Frame_ready(uint32_t step = 0) {
    return Wait_for([&] { return (Kelda_CheckData(Dc(), nullptr) & kStatusNewFrame) != 0; }, step);
  }
  std::vector<uint16_t> Read_frame() {
    std::vector<uint16_t> frame(kPixels + 8, 0xDEAD);
    EXPECT_EQ(Call<void*>(kRead_frame, static_cast<void*>(frame.data())), frame.data());
    for (size_t k = kPixels; k < frame.size(); ++k) EXPECT_EQ(frame[k], 0xDEAD) << "written past the frame";
    frame.resize(kPixels);
    return frame;
  }
  template <typename F>
  int Misplaced(const std::vector<uint16_t>& frame, F want) {
    int bad = 0;
    for (int32_t y = 0; y < kRows; ++y)
      for (int32_t x = 0; x < kColumns; ++x)
        if (frame[static_cast<size_t>(y * kColumns + x)] != want(static_cast<uint32_t>(y), static_cast<uint32_t>(x)))
          ++bad;
    return bad;
  }

  TempFolder folder_;
  std::vector<uint8_t> ring_;
  int threads_before_ = 0;
};

// ---- USB 2 (FX2 camera link) ----------------------------------------------------------------
// The camera's frame n: pixel (row, column) = n x 0x1000 + row x 0x40 + column.
uint16_t Usb_pixel(uint32_t n, uint32_t y, uint32_t x) { return static_cast<uint16_t>(n * 0x1000 + y * 0x40 + x); }

TEST_F(ThreadRoadTest, Usb2FramesReachTheHostRowByRow) {
  auto camera = sim::Fx2Camera::create();
  Open_and_start(kInterfaceUsb2, 1);
  EXPECT_STREQ(Dorvik_Get_classname(Port()), "ZyFX2");
  Dorvik_Input(Port(), 0x32);  // the stream's start, as a family's start reads it
  for (uint32_t n = 0; n < 3; ++n) {
    SCOPED_TRACE(n);
    std::vector<uint8_t> bytes(kFrameBytes);
    for (uint32_t y = 0; y < kRows; ++y)
      for (uint32_t x = 0; x < kColumns; ++x) {
        const uint16_t v = Usb_pixel(n, y, x);
        std::memcpy(&bytes[2 * (y * kColumns + x)], &v, 2);
      }
    ASSERT_TRUE(Wait_for([&] { return camera->queued_reads(0) >= 1; })) << "the port's read of the frame";
    ASSERT_TRUE(camera->deliver(0, bytes));
    ASSERT_TRUE(Frame_ready());
    EXPECT_EQ(Misplaced(Read_frame(), [n](uint32_t y, uint32_t x) { return Usb_pixel(n, y, x); }), 0);
  }
  Call<int32_t>(kStop_acquisition);
  Release_interface_binding(o);
  camera->unplug();
  EXPECT_EQ(usbdrv::open_pipes(), 0);
}

// ---- GigE ------------------------------------------------------------------------------------
TEST_F(ThreadRoadTest, GigeHeadSendsColumnsAsWidthAndRowsAsHeight) {
  os::set_ui_sink([](os::UiEvent, const std::string&, const std::string&, unsigned) { return 1; });
  gige::HeadIdentity id;
  id.mac_address = "[00-50-C2-00-00-31]";
  id.ip_address = "[192.0.2.31]";
  id.adapter_id = "{adapter-3}";
  id.access_mode = 3;
  auto head = sim::GigeHead::plug(id);
  GigE_device_entry e{};
  std::memcpy(e.first_text, id.ip_address.data(), id.ip_address.size());
  std::memcpy(e.second_text, id.mac_address.data(), id.mac_address.size());
  e.device_id = id.access_mode;
  std::memcpy(e.long_text, id.adapter_id.data(), id.adapter_id.size());
  Set_gige_device_table(&e, 1);
  GigE_device_record record{};
  record.camera_index = 1;

  Open_and_start(kInterfaceGige, Addr(&record));
  ASSERT_EQ(Dorvik_Output(Port(), 8, 1), 2u);  // the head's start, as a family's start writes it
  for (uint32_t n = 0; n < 3; ++n) {
    SCOPED_TRACE(n);
    head->send_frames(1);
    ASSERT_TRUE(Frame_ready(1));
    EXPECT_EQ(head->last_format().width, static_cast<uint32_t>(kColumns));
    EXPECT_EQ(head->last_format().height, static_cast<uint32_t>(kRows));
    EXPECT_EQ(Misplaced(Read_frame(), [n](uint32_t y, uint32_t x) { return sim::GigeHead::pixel_value(n, x, y); }),
              0);
  }
  ASSERT_EQ(Dorvik_Output(Port(), 8, 2), 2u);
  Call<int32_t>(kStop_acquisition);
  Release_interface_binding(o);
  EXPECT_EQ(CyStandIn_LiveObjects(), 0u);
  head.reset();
  sim::GigeHead::unplug_all();
  os::set_ui_sink({});
}

}  // namespace

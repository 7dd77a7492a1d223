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

#include "datapath_road_fixture.h"
#include "gige/cy.h"
#include "platform/thread.h"
#include "platform/usbdrv_device.h"
#include "port/dorvik.h"
#include "sim/gige_head.h"
#include "sim/gige_device_entry.h"
#include "sim/usb_camera.h"
#include "../platform/os/tests/test_folder.h"

namespace {

using namespace road;

// True as soon as cond holds; false only after 60 s without it.
bool Wait_for(const std::function<bool()>& cond) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!cond()) {
    if (std::chrono::steady_clock::now() > deadline) return cond();
    std::this_thread::sleep_for(std::chrono::microseconds(50));
  }
  return true;
}

class ThreadRoadTest : public DatapathFixture {
 protected:
  void SetUp() override {
    DatapathFixture::SetUp();
    os::use_virtual_clock(true, 5000);
    os::set_host_folder(folder_.path);
    threads_before_ = os::running_threads();
  }
  void TearDown() override {
    DatapathFixture::TearDown();  // releases the port (its thread ends) and the data path
    EXPECT_EQ(os::running_threads(), threads_before_);
    os::set_host_folder("");
  }
  // On the interface with the host's buffer of `frames` frames, started.
  void Open_and_start(int32_t interface_type, uint32_t device, uint32_t frames = 2) {
    Open(interface_type, device);
    Use_host_buffer(frames);
    Initialize_and_start();
  }
  // A frame counted by the data check (it stays counted until it is read).
  bool Frame_ready() {
    return Wait_for([&] { return (Kelda_CheckData(Dc(), nullptr) & kStatusNewFrame) != 0; });
  }

  TempFolder folder_;
  int threads_before_ = 0;
};

// ---- USB 2 (FX2 camera link) ----------------------------------------------------------------
// The camera's frame n: pixel (row, column) = n x 0x1000 + row x 0x40 + column.
uint16_t Usb_pixel(uint32_t n, uint32_t y, uint32_t x) { return static_cast<uint16_t>(n * 0x1000 + y * 0x40 + x); }

// The FX2 link reads frames on data pipe 0; the Nelto camera's link (for a
// controller of type 26) on pipes 2 and 3 in turn. The host's buffer holds
// four frames: in sequential mode a pipe whose next slot the host still holds
// is not asked again, and the host reads each frame before that.
struct Usb_case {
  const char* name;
  int32_t controller_type;
  const char* classname;
  uint32_t first_pipe, pipes;
};

class Usb2RoadTest : public ThreadRoadTest, public ::testing::WithParamInterface<Usb_case> {};

TEST_P(Usb2RoadTest, FramesReachTheHostRowByRow) {
  const Usb_case& c = GetParam();
  std::shared_ptr<sim::UsbCamera> camera;
  if (c.controller_type == kControllerTypeNelto)
    camera = sim::NeltoCamera::create();
  else
    camera = sim::Fx2Camera::create();
  o->controller_type = c.controller_type;
  Open_and_start(kInterfaceUsb2, 1, 4);
  EXPECT_STREQ(Dorvik_Get_classname(Port()), c.classname);
  Dorvik_Input(Port(), 0x32);  // the stream's start, as a family's start reads it
  for (uint32_t n = 0; n < 6; ++n) {  // round the ring
    SCOPED_TRACE(n);
    std::vector<uint8_t> bytes(kFrameBytes);
    for (uint32_t y = 0; y < kRows; ++y)
      for (uint32_t x = 0; x < kColumns; ++x) {
        const uint16_t v = Usb_pixel(n, y, x);
        std::memcpy(&bytes[2 * (y * kColumns + x)], &v, 2);
      }
    const uint32_t pipe = c.first_pipe + n % c.pipes;
    ASSERT_TRUE(Wait_for([&] { return camera->queued_reads(pipe) >= 1; })) << "the port's read on pipe " << pipe;
    ASSERT_TRUE(camera->deliver(pipe, bytes));
    ASSERT_TRUE(Frame_ready());
    EXPECT_EQ(Misplaced(Read_frame(), [n](uint32_t y, uint32_t x) { return Usb_pixel(n, y, x); }), 0);
  }
  Call<int32_t>(kStop_acquisition);
  Release_interface_binding(o);
  camera->unplug();
  EXPECT_EQ(usbdrv::open_pipes(), 0);
}

INSTANTIATE_TEST_SUITE_P(Links, Usb2RoadTest,
                         ::testing::Values(Usb_case{"Fx2", 10, "ZyFX2", 0, 1},
                                           Usb_case{"Nelto", kControllerTypeNelto, "NELTO", 2, 2}),
                         [](const ::testing::TestParamInfo<Usb_case>& i) { return std::string(i.param.name); });

// ---- GigE ------------------------------------------------------------------------------------
// The port's grab thread empties the capture queue when a read of it times
// out and frames are queued by then, so a frame that reaches the queue in
// that moment is dropped. A frame is therefore sent again until the data
// check counts one; every pixel carries its frame's number, so a frame that
// was only late, not dropped, is recognised when it is read in its turn.
bool Send_until_counted(sim::GigeHead& head, Datacollect_object* dc) {
  for (int attempt = 0; attempt < 50; ++attempt) {
    head.send_frames(1);
    for (int look = 0; look < 20000; ++look) {  // about a second
      if ((Kelda_CheckData(dc, nullptr) & kStatusNewFrame) != 0) return true;
      os::advance_clock(1);  // the grab thread paces its reads on the clock
      std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
  }
  return false;
}

TEST_F(ThreadRoadTest, GigeHeadSendsColumnsAsWidthAndRowsAsHeight) {
  os::set_ui_sink([](os::UiEvent, const std::string&, const std::string&, unsigned) { return 1; });
  gige::HeadIdentity id;
  id.mac_address = "[00-50-C2-00-00-31]";
  id.ip_address = "[192.0.2.31]";
  id.adapter_id = "{adapter-3}";
  id.access_mode = 3;
  auto head = sim::GigeHead::plug(id);
  sim::Publish_gige_head(id);
  GigE_device_record record{};
  record.camera_index = 1;

  Open_and_start(kInterfaceGige, Addr(&record), 8);
  ASSERT_EQ(Dorvik_Output(Port(), 8, 1), 2u);  // the head's start, as a family's start writes it
  int32_t last = -1;
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    ASSERT_TRUE(Send_until_counted(*head, Dc()));
    EXPECT_EQ(head->last_format().width, static_cast<uint32_t>(kColumns));
    EXPECT_EQ(head->last_format().height, static_cast<uint32_t>(kRows));
    const std::vector<uint16_t> frame = Read_frame();
    const uint32_t n = frame[0] >> 12;  // the frame's number, in every pixel
    EXPECT_GT(static_cast<int32_t>(n), last) << "frames come in order";
    last = static_cast<int32_t>(n);
    EXPECT_EQ(Misplaced(frame, [n](uint32_t y, uint32_t x) { return sim::GigeHead::pixel_value(n, x, y); }), 0);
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

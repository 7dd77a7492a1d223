// The whole road of a non-square frame on the IEEE 1394 interface: the
// controller's interface set-up and Initialize, the data collection, the
// port and the simulated camera. The camera must be told the image's width
// (columns) and height (rows) the right way round, and the frame that
// arrives must reach the host's buffer pixel for pixel.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "datacollect/kelda.h"
#include "lifecycle_fixture.h"
#include "platform/setupapi_devices.h"
#include "port/dorvik.h"
#include "sim/ieee1394_camera.h"

namespace {

using Camera = sim::Ieee1394Camera;
constexpr int32_t kRows = 4, kColumns = 6;
constexpr uint32_t kFrame = kRows * kColumns * 2;

int32_t No_controller(Controller_object*) { return 1; }

class Ieee1394RoadTest : public GenericObjectTest {
 protected:
  void SetUp() override {
    GenericObjectTest::SetUp();
    setupapi::clear_device_interfaces();
    cam_ = Camera::attach("\\\\?\\1394#zy&road#{9677da88-be40-4461-875b-c337e1b03e70}");
  }
  void TearDown() override {
    GenericObjectTest::TearDown();
    cam_->detach();
    setupapi::clear_device_interfaces();
  }
  std::shared_ptr<Camera> cam_;
};

TEST_F(Ieee1394RoadTest, ANonSquareFrameArrivesWidthFirstAndPixelForPixel) {
  ASSERT_EQ(Call<int32_t>(kSet_interface_type, int32_t{23}, uint32_t{0}), 1);
  auto* port = static_cast<Physical_port*>(o->port);
  auto* dc = static_cast<Datacollect_object*>(o->datacollect);
  ASSERT_NE(port, nullptr);
  ASSERT_NE(dc, nullptr);
  EXPECT_EQ(port->port_type, uint32_t{kPort1394});
  Call<int32_t>(kAttach_port, int32_t{0});
  Call<int32_t>(kSet_sensor_rows, kRows);
  Call<int32_t>(kSet_sensor_columns, kColumns);
  Call<int32_t>(217, int32_t{2});
  Call<int32_t>(kSet_image_height, kRows);  // the frame words a family sets from its readout
  Call<int32_t>(kSet_image_width, kColumns);
  set_slot(o, kStart_controller, &No_controller);
  set_slot(o, kStop_controller, &No_controller);
  std::vector<uint8_t> host(2 * kFrame, 0);
  Kelda_SetLongParam(dc, kDcUserBufferOn, 1);
  Kelda_SetLongParam(dc, kDcUserBuffer, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(host.data())));
  Kelda_SetLongParam(dc, kDcUserBufferBytes, static_cast<uint32_t>(host.size()));
  ASSERT_EQ(Call<int32_t>(kInitialize), 1);
  ASSERT_EQ(Call<int32_t>(kStart_acquisition), 1);
  uint32_t v = 0;
  Kelda_GetLongParam(dc, kDcPixelsPerFrame, &v);
  EXPECT_EQ(v, kFrame) << "bytes per frame";
  Kelda_GetLongParam(dc, kDcUserBufferBytes, &v);
  EXPECT_EQ(v, host.size());
  Kelda_GetLongParam(dc, kDcUserBufferOn, &v);
  EXPECT_EQ(v, 1u);
  Kelda_GetLongParam(dc, kDcUserBuffer, &v);
  EXPECT_EQ(v, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(host.data())));
  // The controller's start of the stream.
  ASSERT_EQ(Dorvik_Output(port, 0x4C8, 1), 4u);
  const Camera::Transfer t = cam_->transfer();
  EXPECT_EQ(t.width, kColumns);
  EXPECT_EQ(t.height, kRows);
  EXPECT_EQ(t.frame_bytes, kFrame);
  EXPECT_EQ(t.frame_count, 2u);

  ASSERT_EQ(cam_->deliver_frames(1), 1u);
  uint32_t frames = 0;
  EXPECT_EQ(Kelda_CheckData(dc, &frames), uint32_t{kStatusNewFrame});
  std::vector<uint16_t> frame(kRows * kColumns, 0xDEAD);
  EXPECT_EQ(Call<void*>(kRead_frame, static_cast<void*>(frame.data())), frame.data());
  for (uint32_t k = 0; k < frame.size(); ++k) ASSERT_EQ(frame[k], Camera::pixel_value(0, k)) << k;
  EXPECT_EQ(Call<int32_t>(kStop_acquisition), 0);
  Dorvik_Output(port, 0x4C0, 1);
}

}  // namespace

// A type-27 camera head end to end on the simulated GigE head: opened, its
// exposure, frame count and temperature set, programmed by Initialize,
// started, each frame checked pixel by pixel in the host's buffer through
// the head's frame status and frame lock, stopped and destroyed.
#include <chrono>
#include <thread>

#include "datacollect/kelda.h"
#include "head_fixture.h"

namespace {

constexpr int32_t kRows = 12, kColumns = 20, kFrames = 3;

class HeadRoadTest : public HeadTest {
 protected:
  Datacollect_object* Dc() { return static_cast<Datacollect_object*>(o->datacollect); }
};

TEST_F(HeadRoadTest, FramesOfAType27HeadReachTheHostPixelByPixel) {
  Create(27);
  ASSERT_EQ(Call<int32_t>(kSet_interface_type, kInterfaceGige, int32_t{1}), 1);
  ASSERT_EQ(Call<int32_t>(kAttach_port, int32_t{0}), 1);
  EXPECT_EQ(P()->system_id, 0);

  // The frame geometry and the host's buffer (room for four frames).
  Call<int32_t>(kSet_sensor_rows, kRows);
  Call<int32_t>(kSet_sensor_columns, kColumns);
  Call<int32_t>(kSet_image_height, kRows);
  Call<int32_t>(kSet_image_width, kColumns);
  Call<int32_t>(217, int32_t{2});
  std::vector<uint8_t> host(static_cast<size_t>(kRows) * kColumns * 2 * 4, 0);
  Kelda_SetLongParam(Dc(), kDcUserBufferOn, 1);
  Kelda_SetLongParam(Dc(), kDcUserBuffer, Address_of(host.data()));
  Kelda_SetLongParam(Dc(), kDcUserBufferBytes, static_cast<uint32_t>(host.size()));

  // Exposure 5 ms, three frames, set point -20 degrees.
  ASSERT_EQ(Call<int32_t>(kSet_exposuretime, 5.0), 1);
  ASSERT_EQ(Call<int32_t>(kSet_frame_count, kFrames), 1);
  ASSERT_EQ(Call<int32_t>(kSet_temperature, -20.0), 1);
  EXPECT_EQ(o->Readout_update_mask, kRoExposure | kRoFrameCount);
  ASSERT_EQ(Call<int32_t>(kInitialize), 1);
  EXPECT_EQ(o->Readout_update_mask, 0u);
  EXPECT_NE(o->status & kObjStatusProgrammed, 0);
  EXPECT_TRUE(head->configured());
  EXPECT_NEAR(head->exposure_seconds(), 0.0049984, 1e-12);  // 781 << 6 counts of 100 ns
  EXPECT_EQ(head->registers().peek(60), static_cast<uint32_t>(kFrames));
  EXPECT_EQ(head->registers().peek(72), 1440u);

  ASSERT_EQ(Call<int32_t>(kStart_acquisition), 1);
  EXPECT_NE(o->status & kObjStatusRunning, 0);
  EXPECT_TRUE(head->streaming());
  for (int32_t n = 0; n < kFrames; ++n) {
    SCOPED_TRACE(n);
    Call<int32_t>(kClear_frame_status);
    Wait_for_frame();
    void* frame = nullptr;
    int32_t bytes = 0;
    ASSERT_EQ(Call<int32_t>(kLock_frame_data, &frame, &bytes), 1);
    ASSERT_EQ(bytes, kRows * kColumns * 2);
    ASSERT_EQ(frame, host.data() + static_cast<size_t>(n) * bytes);
    const auto* p = static_cast<const uint8_t*>(frame);
    for (int32_t y = 0; y < kRows; ++y)
      for (int32_t x = 0; x < kColumns; ++x, p += 2)
        ASSERT_EQ(static_cast<uint16_t>(p[0] | (p[1] << 8)), sim::GigeHead::pixel_value(n, x, y)) << x << "," << y;
    Call<int32_t>(kUnlock_frame_data);
  }
  // The frames came at the exposure time.
  EXPECT_GE(os::tick_count(), static_cast<uint32_t>(kFrames * 5));

  // Cooling meanwhile: the head moves toward 1440 counts at 1000 counts/s.
  os::advance_clock(2000);
  EXPECT_DOUBLE_EQ(Call<double>(kRead_temperature), -20.0);
  EXPECT_EQ(Call<int32_t>(kGet_temperature_locked), 0);

  Call<int32_t>(kStop_acquisition);
  EXPECT_EQ(o->status & kObjStatusRunning, 0);
  EXPECT_FALSE(head->streaming());
  EXPECT_EQ(Call<int32_t>(kDestroy), 1);
  o = nullptr;
}

TEST_F(HeadRoadTest, ALostLinkFailsTheProgrammingAndKeepsTheUpdatesPending) {
  Open(27);
  ASSERT_EQ(Call<int32_t>(kSet_exposuretime, 5.0), 1);
  head->set_link(false);
  EXPECT_EQ(Call<int32_t>(kProgram_controller), 0);
  EXPECT_EQ(o->Readout_update_mask & kRoExposure, kRoExposure);
  EXPECT_EQ(Call<int32_t>(kStart_acquisition), 0);
  head->set_link(true);
  EXPECT_EQ(Call<int32_t>(kProgram_controller), 1);
  EXPECT_EQ(o->Readout_update_mask, 0u);
}

}  // namespace

// A controller on the GigE interface, end to end: the interface set-up fills
// the device record and builds the GigE port and data path, the controller's
// Initialize hands them a non-square geometry, and a frame from the
// simulated head reaches the host's buffer with its rows and columns the
// right way round.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "datacollect/kelda.h"
#include "gige/cy.h"
#include "lifecycle_fixture.h"
#include "platform/thread.h"
#include "port/dorvik.h"
#include "sim/gige_head.h"
#include "sim/gige_device_entry.h"

namespace {

uint32_t Addr(const void* p) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p)); }

constexpr int32_t kRows = 10, kColumns = 24;

class GigeControllerTest : public GenericObjectTest {
 protected:
  void SetUp() override {
    GenericObjectTest::SetUp();
    os::set_ui_sink([](os::UiEvent, const std::string&, const std::string&, unsigned) { return 1; });
    threads_before = os::running_threads();
    gige::HeadIdentity id;
    id.mac_address = "[00-50-C2-00-00-21]";
    id.ip_address = "[192.0.2.21]";
    id.adapter_id = "{adapter-2}";
    id.access_mode = 3;
    head = sim::GigeHead::plug(id);
    sim::Publish_gige_head(id);
  }
  void TearDown() override {
    GenericObjectTest::TearDown();  // releases the port and the data path
    EXPECT_EQ(os::running_threads(), threads_before);
    EXPECT_EQ(CyStandIn_LiveObjects(), 0u);
    head.reset();
    sim::GigeHead::unplug_all();
    os::set_ui_sink({});
  }
  Physical_port* Port() { return static_cast<Physical_port*>(o->port); }
  Datacollect_object* Dc() { return static_cast<Datacollect_object*>(o->datacollect); }

  std::shared_ptr<sim::GigeHead> head;
  GigE_device_record record{};
  int threads_before = 0;
};

TEST_F(GigeControllerTest, NonSquareFrameReachesTheHostTheRightWayRound) {
  record.camera_index = 1;
  ASSERT_EQ(Call<int32_t>(kSet_interface_type, kInterfaceGige, Addr(&record)), 1);
  ASSERT_NE(Port(), nullptr);
  ASSERT_NE(Dc(), nullptr);
  EXPECT_STREQ(Dorvik_Get_classname(Port()), "JEB_GIGE");
  EXPECT_TRUE(head->connected());
  ASSERT_EQ(Call<int32_t>(kAttach_port, int32_t{0}), 1);
  ASSERT_EQ(Call<int32_t>(kCheck_controller), 1);
  Call<int32_t>(kSet_sensor_rows, kRows);
  Call<int32_t>(kSet_sensor_columns, kColumns);
  Call<int32_t>(kSet_image_height, kRows);
  Call<int32_t>(kSet_image_width, kColumns);
  Call<int32_t>(217, int32_t{2});
  std::vector<uint8_t> host(static_cast<size_t>(kRows) * kColumns * 2 * 2, 0);
  Kelda_SetLongParam(Dc(), kDcUserBufferOn, 1);
  Kelda_SetLongParam(Dc(), kDcUserBuffer, Addr(host.data()));
  Kelda_SetLongParam(Dc(), kDcUserBufferBytes, static_cast<uint32_t>(host.size()));
  ASSERT_EQ(Call<int32_t>(kInitialize), 1);
  uint32_t bytes = 0;
  Kelda_GetLongParam(Dc(), kDcPixelsPerFrame, &bytes);
  ASSERT_EQ(bytes, static_cast<uint32_t>(kRows * kColumns * 2));

  Kelda_Enable(Dc());
  ASSERT_EQ(Dorvik_Output(Port(), 8, 1), 2u);  // the head's start, as a family's start writes it
  head->send_frames(1);
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  uint32_t frames = 0;
  while (Kelda_CheckData(Dc(), &frames) != kStatusNewFrame) {
    ASSERT_LT(std::chrono::steady_clock::now(), until);
    os::advance_clock(1);
    std::this_thread::sleep_for(std::chrono::microseconds(50));
  }
  EXPECT_EQ(head->last_format().width, static_cast<uint32_t>(kColumns));
  EXPECT_EQ(head->last_format().height, static_cast<uint32_t>(kRows));
  void* frame = nullptr;
  Kelda_LockFrameData(Dc(), &frame);
  ASSERT_EQ(frame, host.data());
  const uint8_t* p = host.data();
  for (int32_t y = 0; y < kRows; ++y)
    for (int32_t x = 0; x < kColumns; ++x, p += 2)
      ASSERT_EQ(static_cast<uint16_t>(p[0] | (p[1] << 8)), sim::GigeHead::pixel_value(0, x, y)) << x << "," << y;
  Kelda_UnlockFrameData(Dc(), 0);
  ASSERT_EQ(Dorvik_Output(Port(), 8, 2), 2u);
}

TEST_F(GigeControllerTest, NoHeadOnTheNetworkGivesNoPort) {
  head->set_link(false);
  record.camera_index = 1;
  EXPECT_EQ(Call<int32_t>(kSet_interface_type, kInterfaceGige, Addr(&record)), 0);
  EXPECT_EQ(Port(), nullptr);
  EXPECT_EQ(Dc(), nullptr);
}

}  // namespace

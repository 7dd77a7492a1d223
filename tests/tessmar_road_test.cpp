// The host's road on the simulated Tessmar head, through the exports and
// the method slots only: the manager, a Tessmar from the factory (type 25)
// on the 1394 interface (23), attach, check, the host's settings, the
// programming (through Initialize), start, frames through the 1394 data
// path into the host's buffer, stop, destroy. The head runs the readout
// program it took over through the shared scan engine, as its ports read
// it, so each pixel tells the sensor row, column and port it came from;
// every frame is checked pixel by pixel against the regions asked for, and
// the head's registers against the settings.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <ostream>
#include <vector>

#include "controllers/tessmar.h"
#include "core/controller_object.h"
#include "core/generic.h"
#include "core/exports.h"
#include "datacollect/kelda.h"
#include "platform/os.h"
#include "platform/setupapi_devices.h"
#include "sim/ieee1394_camera.h"
#include "sim/tessmar_head.h"

namespace {

using O = Controller_object;

struct Road_case {
  const char* name;
  int32_t chip;
  uint32_t rows, columns;         // of the chip
  int32_t c1, r1, c2, r2;         // the region (0: none)
  int32_t column_group, row_group;
  uint32_t port_configuration;
  bool four_port;
};

void PrintTo(const Road_case& c, std::ostream* os) { *os << c.name; }

uint32_t Addr(const void* p) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p)); }

class TessmarRoad : public ::testing::TestWithParam<Road_case> {
 protected:
  void SetUp() override {
    const Road_case& c = GetParam();
    os::use_virtual_clock(true, 0);
    setupapi::clear_device_interfaces();
    head = std::make_unique<sim::TessmarHead>(c.rows, c.columns);
    camera = sim::Ieee1394Camera::attach("\\\\?\\1394#tessmar&road#{9677da88-be40-4461-875b-c337e1b03e70}");
    camera->set_head(head.get());
    ASSERT_EQ(Create_controllermanager_export(), 1);
  }
  void TearDown() override {
    if (o != nullptr) {
      EXPECT_EQ(Call<int32_t>(kDestroy), 1);
    }
    Destroy_controllermanager_export();
    camera->set_head(nullptr);
    camera->detach();
    setupapi::clear_device_interfaces();
    os::use_virtual_clock(false);
  }
  template <typename R, typename... A>
  R Call(int slot, A... args) {
    return call_slot<R>(o, slot, args...);
  }
  Datacollect_object* Dc() { return static_cast<Datacollect_object*>(o->datacollect); }

  // The frame the region gives in sensor orientation: for each row group
  // and column group, the sensor row and column that the reading port
  // shifted last (the group's far side from that port's corner).
  std::vector<uint16_t> Expected(uint32_t* rows, uint32_t* columns) {
    const Road_case& c = GetParam();
    const int32_t r1 = c.c1 != 0 ? c.r1 : 1, r2 = c.c1 != 0 ? c.r2 : static_cast<int32_t>(c.rows);
    const int32_t c1 = c.c1 != 0 ? c.c1 : 1, c2 = c.c1 != 0 ? c.c2 : static_cast<int32_t>(c.columns);
    const int32_t rg = c.c1 != 0 ? c.row_group : 1, cg = c.c1 != 0 ? c.column_group : 1;
    *rows = static_cast<uint32_t>((r2 - r1 + 1) / rg);
    *columns = static_cast<uint32_t>((c2 - c1 + 1) / cg);
    std::vector<uint16_t> frame;
    for (int32_t gr = r1; gr + rg - 1 <= r2; gr += rg)
      for (int32_t gc = c1; gc + cg - 1 <= c2; gc += cg) {
        uint32_t port = c.port_configuration;
        if (c.four_port) {
          const bool bottom = static_cast<uint32_t>(gr) > c.rows / 2, right = static_cast<uint32_t>(gc) > c.columns / 2;
          port = 1 + (bottom ? 1 : 0) + (right ? 2 : 0);
        }
        const bool rows_mirrored = port == 2 || port == 4, columns_mirrored = port == 3 || port == 4;
        const int32_t row = rows_mirrored ? gr : gr + rg - 1, column = columns_mirrored ? gc : gc + cg - 1;
        frame.push_back(sim::TessmarHead::pixel_value(static_cast<uint32_t>(row), static_cast<uint32_t>(column), port));
      }
    return frame;
  }

  // The factory's object on the 1394 interface, attached and checked.
  void Open() {
    head->set_port_configuration(GetParam().port_configuration);
    o = Create_controller_export(25);
    ASSERT_NE(o, nullptr);
    ASSERT_EQ(o->controller_type, 25);
    ASSERT_EQ(Call<int32_t>(kSet_interface_type, int32_t{23}, uint32_t{0}), 1);
    ASSERT_NE(Call<int32_t>(kAttach_port, int32_t{1}), 0);
    ASSERT_EQ(Call<int32_t>(kCheck_controller), 1);
  }
  // The case's region and binning with the access patterns on.
  void Set_region() {
    const Road_case& c = GetParam();
    if (c.c1 == 0) return;
    ASSERT_EQ(Call<int32_t>(kSet_groupsize_x, c.column_group), 1);
    ASSERT_EQ(Call<int32_t>(kSet_groupsize_y, c.row_group), 1);
    int32_t rect[4] = {c.c1, c.r1, c.c2, c.r2};
    ASSERT_EQ(Call<int32_t>(kSet_image_access_rect, rect, int32_t{0}), 1);
    Call<int32_t>(kSet_use_accesspattern_x, int32_t{1});
    Call<int32_t>(kSet_use_accesspattern_y, int32_t{1});
  }
  // The host's own buffer of two frames.
  void Use_host_buffer(uint32_t frame_bytes) {
    ring.assign(2 * static_cast<size_t>(frame_bytes), 0);
    Kelda_SetLongParam(Dc(), kDcUserBufferOn, 1);
    Kelda_SetLongParam(Dc(), kDcUserBuffer, Addr(ring.data()));
    Kelda_SetLongParam(Dc(), kDcUserBufferBytes, static_cast<uint32_t>(ring.size()));
  }

  std::unique_ptr<sim::TessmarHead> head;
  std::shared_ptr<sim::Ieee1394Camera> camera;
  O* o = nullptr;
  std::vector<uint8_t> ring;
};

TEST_P(TessmarRoad, FramesProveTheProgramming) {
  const Road_case& c = GetParam();
  ASSERT_NO_FATAL_FAILURE(Open());
  // The head's page 11: its option, mode select and temperature limits.
  int32_t nvram_status = -1;
  ASSERT_EQ(Call<int32_t>(kRead_nvram_info, &nvram_status), 1);
  EXPECT_EQ(nvram_status, 0);
  Parameter_info setpoint{};
  ASSERT_EQ(Call<int32_t>(kIsAvail, int32_t{139}, &setpoint), 1);
  EXPECT_EQ(setpoint.minimum, sim::TessmarHead::kDefaultLowerLimit);
  EXPECT_EQ(setpoint.maximum, sim::TessmarHead::kDefaultUpperLimit);
  EXPECT_EQ(setpoint.default_value, sim::TessmarHead::kDefaultSetPoint);
  int32_t value = 0;
  ASSERT_EQ(Call<int32_t>(kGetLongParam, int32_t{269}, &value), 1);
  EXPECT_EQ(value, sim::TessmarHead::kDefaultHeadOption);
  ASSERT_EQ(Call<int32_t>(kGetLongParam, int32_t{220}, &value), 1);
  EXPECT_EQ(value, sim::TessmarHead::kDefaultModeSelect);
  // The host's settings.
  ASSERT_EQ(Call<int32_t>(kSet_sensor_type, c.chip), 1);
  ASSERT_EQ(Call<int32_t>(kSet_controller_speed, int32_t{10}), 1);
  ASSERT_EQ(Call<int32_t>(kSet_expoTUnit, int32_t{2}), 1);
  ASSERT_EQ(Call<int32_t>(kSet_exposuretime, 100.0), 1);
  ASSERT_EQ(Call<int32_t>(kSetDoubleParam, int32_t{139}, -30.0), 1);
  ASSERT_EQ(Call<int32_t>(kSet_timing_mode, int32_t{3}), 1);
  ASSERT_EQ(Call<int32_t>(kSetLongParam, int32_t{220}, int32_t{2}), 1);
  ASSERT_NO_FATAL_FAILURE(Set_region());
  uint32_t rows = 0, columns = 0;
  const std::vector<uint16_t> want = Expected(&rows, &columns);
  ASSERT_EQ(Call<int32_t>(kGet_image_size_y), static_cast<int32_t>(rows));
  ASSERT_EQ(Call<int32_t>(kGet_image_size_x), static_cast<int32_t>(columns));
  const uint32_t frame_bytes = rows * columns * 2;
  Use_host_buffer(frame_bytes);

  // Programming (Initialize runs it) and the hand-over.
  ASSERT_EQ(Call<int32_t>(kInitialize), 1);
  ASSERT_NE(o->status & static_cast<int32_t>(kObjStatusProgrammed), 0) << head->error();
  EXPECT_EQ(o->Readout_update_mask | o->Hw_update_mask, 0u);
  EXPECT_EQ(head->handovers(), 1u);
  EXPECT_EQ(head->four_port(), c.four_port);
  EXPECT_EQ(head->reg(1048), 1u);
  float exposure = 0;
  const uint32_t bits = head->reg(200);
  std::memcpy(&exposure, &bits, 4);
  EXPECT_EQ(exposure, 1e6f) << "100 ms in 100 ns";
  EXPECT_EQ(head->set_point_tenths(), -300);
  EXPECT_EQ(head->reg(232), 0x43u);
  EXPECT_EQ(head->reg(1052), 1u);
  EXPECT_EQ(head->reg(192), 7u);
  EXPECT_GT(head->readout_ms(), 0u);
  EXPECT_DOUBLE_EQ(o->readout_time, head->readout_ms() * 0.001);

  ASSERT_EQ(Call<int32_t>(kStart_acquisition), 1);
  EXPECT_NE(o->status & 1, 0);
  EXPECT_TRUE(camera->streaming());
  const sim::Ieee1394Camera::Transfer t = camera->transfer();
  EXPECT_EQ(t.width, columns);
  EXPECT_EQ(t.height, rows);
  EXPECT_EQ(t.frame_bytes, frame_bytes);
  for (uint32_t n = 0; n < 3; ++n) {
    SCOPED_TRACE(n);
    ASSERT_EQ(camera->deliver_frames(1), 1u) << head->error();
    Call<int32_t>(kCheck_data);
    std::vector<uint16_t> frame(want.size() + 4, 0xDEAD);
    ASSERT_EQ(Call<void*>(kRead_frame, static_cast<void*>(frame.data())), frame.data());
    for (size_t k = want.size(); k < frame.size(); ++k) EXPECT_EQ(frame[k], 0xDEAD) << "written past the frame";
    frame.resize(want.size());
    size_t bad = 0, first_bad = 0;
    for (size_t k = 0; k < want.size(); ++k)
      if (frame[k] != want[k] && bad++ == 0) first_bad = k;
    EXPECT_EQ(bad, 0u) << "first at row " << first_bad / columns << " column " << first_bad % columns << ": "
                       << frame[first_bad] << " for " << want[first_bad];
  }
  EXPECT_EQ(camera->frame_mismatches(), 0u);
  Call<int32_t>(kStop_acquisition);  // the answer is the data collection's disable
  EXPECT_EQ(o->status & 1, 0);
  EXPECT_FALSE(camera->streaming());
  EXPECT_EQ(camera->deliver_frames(1), 0u) << "no frame after the stop";
}

// Destroyed while the stream runs: the data collection goes before the port,
// and the port ends every frame request it queued.
class TessmarRoadDestroy : public TessmarRoad {};
TEST_P(TessmarRoadDestroy, DestroyWhileStreaming) {
  ASSERT_NO_FATAL_FAILURE(Open());
  ASSERT_NO_FATAL_FAILURE(Set_region());
  uint32_t rows = 0, columns = 0;
  Expected(&rows, &columns);
  Use_host_buffer(rows * columns * 2);
  ASSERT_EQ(Call<int32_t>(kInitialize), 1);
  ASSERT_EQ(Call<int32_t>(kStart_acquisition), 1);
  ASSERT_EQ(camera->deliver_frames(1), 1u);
  EXPECT_GT(camera->requests_outstanding(), 0u);
  EXPECT_EQ(Call<int32_t>(kDestroy), 1);
  o = nullptr;
  EXPECT_EQ(camera->requests_outstanding(), 0u);
  EXPECT_FALSE(camera->streaming()) << "stopped first";
}

INSTANTIATE_TEST_SUITE_P(
    Regions, TessmarRoad,
    ::testing::Values(Road_case{"WholeSensorFourPorts", 16, 2048, 2048, 1, 1, 2048, 2048, 8, 8, 1, true},
                      Road_case{"CentredRegion", 16, 2048, 2048, 100, 1, 1949, 2048, 5, 8, 1, true},
                      Road_case{"Binning16x4", 16, 2048, 2048, 1, 1, 2048, 2048, 16, 4, 1, true},
                      Road_case{"SinglePortMirrored", 16, 2048, 2048, 1, 101, 1000, 600, 2, 2, 4, false},
                      Road_case{"SinglePortRowsMirrored", 16, 2048, 2048, 1001, 1, 1500, 800, 4, 4, 2, false},
                      Road_case{"UnbinnedWhole132", 132, 1042, 1042, 0, 0, 0, 0, 1, 1, 1, true}),
    [](const ::testing::TestParamInfo<Road_case>& i) { return std::string(i.param.name); });

INSTANTIATE_TEST_SUITE_P(Centred, TessmarRoadDestroy,
                         ::testing::Values(Road_case{"CentredRegion", 16, 2048, 2048, 100, 1, 1949, 2048, 5, 8, 1,
                                                     true}),
                         [](const ::testing::TestParamInfo<Road_case>& i) { return std::string(i.param.name); });

}  // namespace

// Oskavel-LN (sensor 180 and chip 179 with prebinning 2) and Zor_V (types
// 31 and 36) the whole road: the host's settings programmed by Initialize,
// the readout page run by the simulated head at the start, each frame sent
// through the simulated GigE grabber into the host's buffer by the port's
// grab thread, and checked against the frame derived from the page words
// the head was sent; the frame's size is object words 6577 x 6576.
#include <chrono>
#include <thread>

#include "datacollect/kelda.h"
#include "oskavel_fixture.h"

namespace {

using namespace oskavel_test;

constexpr uint16_t kUntouched = 0xA5A5;
constexpr int32_t kBufferFrames = 2;
constexpr int32_t kFramesPerRun = 2;

struct Road_case {
  const char* name;
  int32_t type;
  uint16_t chip;
  uint16_t rates;
  int32_t rate;       // set through parameter 95
  int32_t prebinning; // object word 7011
  std::vector<Host_region> regions;
  int32_t width, height;  // of the frame; 0: the sensor's
};

class OskavelRoad : public OskavelTest, public testing::WithParamInterface<Road_case> {
 protected:
  OskavelRoad() : OskavelTest(Head_setup{GetParam().type, GetParam().chip, GetParam().rates}) {}
  void SetUp() override {
    OskavelTest::SetUp();
    Put_data_file("skvlnb.dat");
    head->send_scan_frames(true);
  }
  Datacollect_object* Dc() { return static_cast<Datacollect_object*>(o->datacollect); }
  template <typename F>
  bool Step_until(F done) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!done()) {
      if (std::chrono::steady_clock::now() > until) return false;
      os::advance_clock(1);
      std::this_thread::yield();
    }
    return true;
  }
  std::vector<uint16_t> host;
};

TEST_P(OskavelRoad, FramesInTheHostsBufferAreTheFramesOfThePageWordsSent) {
  const Road_case& c = GetParam();
  Create(c.type);
  ASSERT_EQ(Call<int32_t>(kSet_interface_type, kInterfaceGige, int32_t{1}), 1);
  ASSERT_EQ(Call<int32_t>(kAttach_port, int32_t{0}), 1);
  ASSERT_EQ(Set(95, c.rate), 1);
  o->h_divisor = c.prebinning;
  ASSERT_NO_FATAL_FAILURE(Set_host_regions(o, c.regions));
  ASSERT_EQ(Call<int32_t>(kSet_exposuretime, 0.01), 1);
  ASSERT_EQ(Call<int32_t>(kSet_frame_count, kFramesPerRun), 1);
  // The head clocks the prebinned pixels of each word.
  sim::ScanTables tables = head->profile().scan_tables;
  tables.pixels_per_word = static_cast<uint32_t>(std::max(c.prebinning, 1));
  head->set_scan_tables(tables);
  // The host's buffer holds frames of the largest sensor.
  host.assign(static_cast<size_t>(512 * 512 * kBufferFrames), kUntouched);
  Kelda_SetLongParam(Dc(), kDcUserBufferOn, 1);
  Kelda_SetLongParam(Dc(), kDcUserBuffer, Address_of(host.data()));
  Kelda_SetLongParam(Dc(), kDcUserBufferBytes, static_cast<uint32_t>(host.size() * 2));
  o->Readout_update_mask |= kRoRoi;
  ASSERT_EQ(Call<int32_t>(kInitialize), 1);
  const int32_t w = o->image_width2, h = o->image_height2;
  ASSERT_GT(w, 0);
  ASSERT_GT(h, 0);
  // Prebinned, the 60 pixels of the band are 30 words of two pixels; its 8 rows binned by 2 give 4.
  EXPECT_EQ(w, c.width != 0 ? c.width : o->sensor_columns);
  EXPECT_EQ(h, c.height != 0 ? c.height : o->sensor_rows);

  // The frame the page words make.
  const sim::ScanRun derived = sim::Run_scan_page(tables, head->scan_page(true, 0), head->scan_page(false, 0));
  ASSERT_TRUE(derived.ok) << derived.error;
  uint32_t dw = 0, dh = 0;
  ASSERT_TRUE(derived.rectangular(&dw, &dh));
  EXPECT_EQ(static_cast<int32_t>(dw), w);
  EXPECT_EQ(static_cast<int32_t>(dh), h);

  ASSERT_EQ(Call<int32_t>(kStart_acquisition), 1);
  ASSERT_TRUE(head->last_scan().ok) << head->last_scan().error;
  for (int32_t n = 0; n < kFramesPerRun; ++n) {
    SCOPED_TRACE(n);
    Call<int32_t>(kClear_frame_status);
    head->send_frames(1);
    ASSERT_TRUE(Step_until([&] { return (Call<int32_t>(kCheck_data) & kStatusNewFrame) != 0; }));
    void* data = nullptr;
    int32_t bytes = 0;
    ASSERT_EQ(Call<int32_t>(kLock_frame_data, &data, &bytes), 1);
    ASSERT_EQ(bytes, w * h * 2);
    const auto* p = static_cast<const uint16_t*>(data);
    ASSERT_GE(p, host.data());
    ASSERT_LE(p + w * h, host.data() + host.size());
    for (uint32_t y = 0; y < dh; ++y)
      for (uint32_t x = 0; x < dw; ++x) ASSERT_EQ(p[y * dw + x], derived.lines[y][x]) << x << "," << y;
    Call<int32_t>(kUnlock_frame_data);
  }
  Call<int32_t>(kStop_acquisition);
}

INSTANTIATE_TEST_SUITE_P(
    Heads, OskavelRoad,
    testing::Values(
        // Sensor 180 read row by row, two bands with a gap between them.
        Road_case{"SkvLN_Sensor180", 34, 180, 0x10, 31, 0, {{{3, 6, 1, 10, 40, 1}}, {{12, 13, 1, 10, 40, 1}}}, 31, 6},
        // Chip 179 at 500 kHz with prebinning 2 and a band binned over rows.
        Road_case{"SkvLN_Prebinned", 34, 179, 0x70, 10, 2, {{{20, 27, 2, 1, 60, 1}}}, 60, 4},
        Road_case{"ZorV_Ulmeth", 31, 155, 0x70, 13, 0, {{{2, 9, 1, 5, 50, 1}}, {{30, 33, 1, 5, 50, 1}}}, 46, 12},
        Road_case{"ZorV_OskavelSI", 36, 155, 0x30, 12, 0, {}, 0, 0}),
    [](const testing::TestParamInfo<Road_case>& i) { return std::string(i.param.name); });

}  // namespace

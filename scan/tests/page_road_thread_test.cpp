// The readout pages of the test family the whole road: programmed by
// Initialize (built and downloaded through Build_and_download_scan_program),
// run by the simulated head at the start, each frame sent through the
// simulated GigE grabber, copied by the GigE port's grab thread into the
// host's buffer and handed out by the data collection (Kelda32). Every pixel
// is checked against the case's regions, the frame's size against object
// words 6576-6579 and the data collection's frame; a line one pixel too long
// gives a frame of the wrong size, which never reaches the host's buffer.
#include <chrono>
#include <mutex>
#include <thread>

#include "datacollect/kelda.h"
#include "head_fixture.h"
#include "page_cases.h"
#include "test_family.h"

namespace {

constexpr uint16_t kUntouched = 0xA5A5;
constexpr int32_t kBufferFrames = 4;

// The debug lines the port writes (from its grab thread).
class Debug_lines {
 public:
  void add(const std::string& text) {
    std::lock_guard<std::mutex> g(lock_);
    lines_.push_back(text);
  }
  bool seen(const std::string& part) {
    std::lock_guard<std::mutex> g(lock_);
    for (const std::string& l : lines_)
      if (l.find(part) != std::string::npos) return true;
    return false;
  }
  void clear() {
    std::lock_guard<std::mutex> g(lock_);
    lines_.clear();
  }

 private:
  std::mutex lock_;
  std::vector<std::string> lines_;
};

Debug_lines& Debug() {
  static Debug_lines d;
  return d;
}

class PageRoadTest : public HeadTest {
 protected:
  test_family::Row row;
  std::vector<uint16_t> host;

  void SetUp() override {
    HeadTest::SetUp();
    os::set_ui_sink([](os::UiEvent e, const std::string& text, const std::string&, unsigned) {
      if (e == os::UiEvent::DebugOutput) Debug().add(text);
      return 1;
    });
    Debug().clear();
    head->send_scan_frames(true);
    Create(kFirstHeadType);
    Scan_settings(o)->loop_chunk = 0;  // word-by-word runs, no pixel loops
    Scan_settings(o)->loop_no_dummy = 0;
    ASSERT_EQ(Call<int32_t>(kSet_interface_type, kInterfaceGige, int32_t{1}), 1);
    ASSERT_EQ(Call<int32_t>(kAttach_port, int32_t{0}), 1);
    page_cases::Set_small_sensor(o);
    ASSERT_EQ(Call<int32_t>(kSet_exposuretime, 1.0), 1);
    host.assign(static_cast<size_t>(page_cases::kRows * page_cases::kColumns * kBufferFrames), kUntouched);
    Kelda_SetLongParam(Dc(), kDcUserBufferOn, 1);
    Kelda_SetLongParam(Dc(), kDcUserBuffer, Address_of(host.data()));
    Kelda_SetLongParam(Dc(), kDcUserBufferBytes, static_cast<uint32_t>(host.size() * 2));
  }
  Datacollect_object* Dc() { return static_cast<Datacollect_object*>(o->datacollect); }

  // Initialize programs the case's readout page; the head runs it at the start.
  void Program_and_start(bool frame_transfer) {
    head->set_scan_tables(test_family::Tables_with_times(o, frame_transfer));
    o->Readout_update_mask |= kRoRoi;
    ASSERT_EQ(Call<int32_t>(kInitialize), 1);
    EXPECT_EQ(o->Readout_update_mask & kRoRoi, 0u);
    std::fill(host.begin(), host.end(), kUntouched);
    ASSERT_EQ(Call<int32_t>(kStart_acquisition), 1);
    Call<int32_t>(kClear_frame_status);
  }
  // Steps the virtual clock (the grab thread's waits run on it) until the
  // condition holds; false after a deadline far above any scheduling delay.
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
  // One frame from the head, waited for through the data collection's check.
  bool Frame_arrives() {
    head->send_frames(1);
    return Step_until([&] { return (Call<int32_t>(kCheck_data) & kStatusNewFrame) != 0; });
  }
  uint32_t Dc_frame_bytes() {
    uint32_t bytes = 0;
    Kelda_GetLongParam(Dc(), kDcPixelsPerFrame, &bytes);
    return bytes;
  }
};

TEST_F(PageRoadTest, ReadoutPagesReachTheHostPixelByPixel) {
  for (const page_cases::ReadoutCase& c : page_cases::Readout_cases()) {
    SCOPED_TRACE(c.name);
    ASSERT_NO_FATAL_FAILURE(page_cases::Apply(c, o));
    Program_and_start(c.frame_transfer);
    const sim::ScanRun run = head->last_scan();
    ASSERT_TRUE(run.ok) << run.error;
    uint32_t w = 0, h = 0;
    ASSERT_TRUE(run.rectangular(&w, &h));
    // The object's image words, the head's frame and the data collection's frame agree.
    EXPECT_EQ(o->image_width, static_cast<int32_t>(w));
    EXPECT_EQ(o->image_width2, static_cast<int32_t>(w));
    EXPECT_EQ(o->image_height, static_cast<int32_t>(h));
    EXPECT_EQ(o->image_height2, static_cast<int32_t>(h));
    EXPECT_EQ(Dc_frame_bytes(), w * h * 2);

    ASSERT_TRUE(Frame_arrives());
    void* frame = nullptr;
    int32_t bytes = 0;
    ASSERT_EQ(Call<int32_t>(kLock_frame_data, &frame, &bytes), 1);
    ASSERT_EQ(bytes, static_cast<int32_t>(w * h * 2));
    ASSERT_GE(static_cast<const uint16_t*>(frame), host.data());
    ASSERT_LE(static_cast<const uint16_t*>(frame) + w * h, host.data() + host.size());
    const auto expected = page_cases::Expected(c.regions, o->sensor_rows, o->sensor_columns, o->col_predummy);
    ASSERT_EQ(expected.size(), h);
    const auto* p = static_cast<const uint16_t*>(frame);
    for (uint32_t y = 0; y < h; ++y) {
      ASSERT_EQ(expected[y].size(), w);
      for (uint32_t x = 0; x < w; ++x) ASSERT_EQ(p[y * w + x], expected[y][x]) << x << "," << y;
    }
    Call<int32_t>(kUnlock_frame_data);
    Call<int32_t>(kStop_acquisition);
  }
}

TEST_F(PageRoadTest, ALineOnePixelTooLongNeverReachesTheHost) {
  const page_cases::Region region{5, 8, 1, 4, 9, 1};
  ASSERT_NO_FATAL_FAILURE(page_cases::Set_regions(o, {region}));
  Program_and_start(false);
  ASSERT_TRUE(Frame_arrives());
  Call<int32_t>(kStop_acquisition);
  const uint32_t good_bytes = Dc_frame_bytes();
  ASSERT_EQ(good_bytes, 6u * 4u * 2u);

  // The line program with one NORMAL more, downloaded as a direct page.
  std::vector<uint16_t> line = head->scan_page(false, 0);
  const auto normal = std::find(line.begin(), line.end(), kHzNormal);
  ASSERT_NE(normal, line.end());
  line.insert(normal, kHzNormal);
  int32_t kind = 1;  // odd: horizontal
  Call<void>(kDownload_scan_program, static_cast<const uint16_t*>(line.data()), static_cast<int32_t>(line.size()),
             &kind, int32_t{0});
  ASSERT_EQ(head->scan_page(false, 0), line);

  std::fill(host.begin(), host.end(), kUntouched);
  Debug().clear();
  ASSERT_EQ(Call<int32_t>(kStart_acquisition), 1);
  Call<int32_t>(kClear_frame_status);
  uint32_t w = 0, h = 0;
  ASSERT_TRUE(head->last_scan().rectangular(&w, &h));
  EXPECT_EQ(w, 7u);  // the head now makes 7 x 4 pixels
  head->send_frames(1);
  // The port saw the frame and refused it for its size.
  ASSERT_TRUE(Step_until([] { return Debug().seen("ImageStatus ="); }));
  EXPECT_EQ(Call<int32_t>(kCheck_data) & kStatusNewFrame, 0);
  EXPECT_EQ(std::count(host.begin(), host.end(), kUntouched), static_cast<long>(host.size()));
  EXPECT_EQ(Dc_frame_bytes(), good_bytes);
  Call<int32_t>(kStop_acquisition);
}

}  // namespace

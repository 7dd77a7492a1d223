// The host's road on the simulated KX120 T1, KX120 T2 and KX121, through
// the exports and the method slots: the factory, the PCI interface (11),
// attach, check, Initialize, diode array, exposure, readout code, regions
// along the array, program, start, frames by DMA into the host's buffer,
// stop, destroy. The simulated controller decodes the mask stream it was
// sent and transfers only the pixels it reads; each frame the host gets is
// checked pixel by pixel: full length, 0 at every masked pixel, the
// simulator's value of (row, pixel) elsewhere.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "controllers/kx120.h"
#include "core/controller_object.h"
#include "core/exports.h"
#include "pci_road.h"
#include "platform/os.h"
#include "sim/kx120_controller.h"
#include "sim/pci_card.h"

namespace {

using Variant = sim::Kx120Controller::Variant;

struct Road_case {
  const char* name;
  int32_t type;
  Variant variant;
  int32_t array;
  int32_t code;        // readout code (4, 20, 28 post-processed; 0 as received)
  int32_t bytes;       // bytes per pixel
  std::vector<std::pair<int32_t, int32_t>> spans;  // pixel ranges read (none: the whole array)
};

// The pixels the controller reads: the spans, the two pixels in front of
// every run, the last pixel.
std::vector<bool> Read_pixels(int32_t pixels, const std::vector<std::pair<int32_t, int32_t>>& spans) {
  std::vector<bool> read(static_cast<size_t>(pixels) + 1, spans.empty());
  for (auto [a, b] : spans)
    for (int32_t p = a; p <= b && p <= pixels; ++p) read[static_cast<size_t>(p)] = true;
  std::vector<bool> lead = read;
  for (int32_t p = 1; p <= pixels - 3; ++p)
    if (!read[static_cast<size_t>(p)] && read[static_cast<size_t>(p) + 1]) {
      lead[static_cast<size_t>(p)] = true;
      if (p > 1) lead[static_cast<size_t>(p) - 1] = true;
    }
  lead[static_cast<size_t>(pixels)] = true;
  return lead;
}

class KX120Road : public PciRoadTest {
 protected:
  sim::ControllerLink* Controller_link() override { return ctl_.get(); }
  void SetUp() override {}
  void Start(const Road_case& c) {
    ctl_ = std::make_unique<sim::Kx120Controller>(&sys, 0, c.variant, c.array);
    ctl_->pixel_bytes = static_cast<uint32_t>(c.bytes);
    PciRoadTest::SetUp();
  }
  void Open(const Road_case& c) {
    o = Create_controller_export(c.type);
    ASSERT_NE(o, nullptr);
    ASSERT_EQ(o->controller_type, c.type);
    ASSERT_EQ(Call<int32_t>(kSet_interface_type, int32_t{11}, uint32_t{0}), 1);
    ASSERT_EQ(Call<int32_t>(kAttach_port, int32_t{1}), 1);
    ASSERT_EQ(Call<int32_t>(kCheck_controller), 1);
    ASSERT_EQ(Call<int32_t>(kSet_sensor_type, c.array), 1);
    ASSERT_EQ(Call<int32_t>(217, c.bytes), 1);
    ASSERT_EQ(Call<int32_t>(kSet_expoTUnit, int32_t{2}), 1);
    ASSERT_EQ(Call<int32_t>(kSet_exposuretime, 20.0), 1);
    // Acquisition mode 6 gives code 4; no acquisition mode of the family
    // gives 20 or 28, which the readout code word takes as it is.
    ASSERT_EQ(Call<int32_t>(kSet_acqmode, c.code == 0 ? int32_t{1} : int32_t{6}), 1);
    if (c.code == 20 || c.code == 28) o->acqmode = c.code;
    int32_t pixels = 0, rows = 0;
    ASSERT_TRUE(sim::Kx120Controller::Array_geometry(c.array, &pixels, &rows));
    std::vector<Road_region> regions;
    for (auto [a, b] : c.spans) regions.push_back({1, a, rows, b});
    if (!regions.empty()) Set_regions(regions);
  }
  // Initialize (programming), start, frames, stop; the frames in the host's
  // buffer of `bytes` bytes each with guard bytes behind.
  std::vector<std::vector<uint8_t>> Acquire(int count, size_t bytes) {
    std::vector<std::vector<uint8_t>> out;
    EXPECT_EQ(Call<int32_t>(kInitialize), 1);
    EXPECT_NE(o->status & static_cast<int32_t>(kObjStatusProgrammed), 0);
    EXPECT_EQ(ctl_->mask_error, "") << "the simulator took the mask stream";
    EXPECT_EQ(Call<int32_t>(kStart_acquisition), 1);
    EXPECT_TRUE(ctl_->running());
    for (int i = 0; i < count; ++i) {
      os::advance_clock(ctl_->period_ms());
      std::vector<uint8_t> frame(bytes + 64, 0xEE);
      EXPECT_EQ(Call<void*>(kRead_frame, static_cast<void*>(frame.data())), frame.data());
      for (size_t g = bytes; g < frame.size(); ++g) EXPECT_EQ(frame[g], 0xEE) << "nothing past the frame";
      frame.resize(bytes);
      out.push_back(frame);
    }
    EXPECT_NE(Call<int32_t>(kStop_acquisition), 0);
    EXPECT_FALSE(ctl_->running());
    return out;
  }
  uint32_t Pixel(const std::vector<uint8_t>& f, size_t i, int32_t b) {
    uint32_t v = 0;
    std::memcpy(&v, f.data() + i * static_cast<size_t>(b), static_cast<size_t>(b));
    return v;
  }

  std::unique_ptr<sim::Kx120Controller> ctl_;
};

class KX120RoadCases : public KX120Road, public ::testing::WithParamInterface<Road_case> {};

TEST_P(KX120RoadCases, FramesAtFullLengthWithZeroAtMaskedPixels) {
  const Road_case& c = GetParam();
  Start(c);
  Open(c);
  int32_t pixels = 0, rows = 0;
  sim::Kx120Controller::Array_geometry(c.array, &pixels, &rows);
  const std::vector<bool> read = Read_pixels(pixels, c.spans);
  const size_t full = static_cast<size_t>(pixels) * static_cast<size_t>(rows);
  auto frames = Acquire(2, full * static_cast<size_t>(c.bytes));
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_EQ(ctl_->frames_sent, 2u);
  for (const auto& f : frames)
    for (int32_t r = 1; r <= rows; ++r)
      for (int32_t p = 1; p <= pixels; ++p) {
        const size_t i = static_cast<size_t>(r - 1) * static_cast<size_t>(pixels) + static_cast<size_t>(p) - 1;
        const uint32_t want =
            read[static_cast<size_t>(p)] ? sim::Kx120Controller::pixel_value(r, p, static_cast<uint32_t>(c.bytes)) : 0u;
        ASSERT_EQ(Pixel(f, i, c.bytes), want) << "row " << r << " pixel " << p;
      }
}

const Road_case kCases[] = {
    {"T1_full_code4", 6, Variant::T1, 1004, 4, 2, {}},
    {"T1_region_code4", 6, Variant::T1, 1004, 4, 2, {{101, 900}}},
    {"T2_region_code4", 7, Variant::T2, 1004, 4, 2, {{101, 900}}},
    {"T2_two_regions_code20_4byte", 7, Variant::T2, 1003, 20, 4, {{11, 60}, {301, 480}}},
    {"KX121_region_code20", 8, Variant::KX121, 1004, 20, 2, {{200, 700}}},
    {"KX121_region_code28_4byte", 8, Variant::KX121, 1005, 28, 4, {{1, 1500}}},
    {"T2_dual_region_code28", 7, Variant::T2, 1009, 28, 2, {{101, 900}}},
    {"T1_dual_full_code4", 6, Variant::T1, 1006, 4, 2, {}},
    {"KX121_dual_region_code4_4byte", 8, Variant::KX121, 1008, 4, 4, {{33, 200}}},
    // Odd pixel counts travel behind the card's pad (info bytes 2).
    {"T2_odd_full_code4", 7, Variant::T2, 1001, 4, 2, {}},
    {"T1_odd_region_code4", 6, Variant::T1, 1013, 4, 2, {{20, 61}}},
};
INSTANTIATE_TEST_SUITE_P(Types, KX120RoadCases, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Road_case>& i) { return std::string(i.param.name); });

// Code 0: the frame comes back as the controller sent it, only the pixels read.
TEST_F(KX120Road, CodeZeroFrameAsReceived) {
  const Road_case c{"", 7, Variant::T2, 1004, 0, 2, {{101, 900}}};
  Start(c);
  Open(c);
  const size_t sent = ctl_->pixels();  // the frame is read count x rows, at most the array
  auto frames = Acquire(1, sent * 2);
  ASSERT_EQ(frames.size(), 1u);
  const std::vector<uint32_t> raw = ctl_->make_frame();
  ASSERT_EQ(raw.size(), static_cast<size_t>(o->image_height) * static_cast<size_t>(o->image_width));
  for (size_t i = 0; i < raw.size(); ++i) ASSERT_EQ(Pixel(frames[0], i, 2), raw[i]) << i;
}

// A received count out of all reason (all ones, or 2) is clamped: the frame
// stays inside the host's buffer and the counts are never negative.
TEST_F(KX120Road, BadReceivedCountReplyStaysInBounds) {
  for (int32_t reply : {0xFFFF, 2}) {
    const Road_case c{"", 7, Variant::T2, 1009, 4, 2, {{101, 900}}};
    Start(c);
    ctl_->count_reply = reply;
    Open(c);
    auto frames = Acquire(1, 1025u * 2u * 2u);
    ASSERT_EQ(frames.size(), 1u);
    const Kx120_private_block* p = Kx120_private(o);
    EXPECT_GE(p->read, 0);
    EXPECT_GE(p->skipped, 0);
    EXPECT_LE(p->received, 1025);
    EXPECT_EQ(Call<int32_t>(kDestroy), 1);
    o = nullptr;
    TearDown();
  }
}

// A pixel size the controller does not send (1 byte) leaves the locked
// frame shorter than the rebuilt one: nothing is read or written past it.
TEST_F(KX120Road, OneBytePixelsStayInBounds) {
  Road_case c{"", 8, Variant::KX121, 1004, 4, 1, {{101, 900}}};
  Start(c);
  ctl_->pixel_bytes = 2;
  Open(c);
  auto frames = Acquire(1, 1025u * 2u);
  ASSERT_EQ(frames.size(), 1u);
}

}  // namespace

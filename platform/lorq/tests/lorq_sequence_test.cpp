// Sequences of libLorq32 end to end on the simulated Dasku heads: the
// region, binning and frame count programmed, the frames in the caller's
// buffer equal to the frames of the page words the head was sent, abort,
// the raw DAC written through slot 316 surviving the start, and the
// set-up's refusals.
#include <algorithm>
#include <chrono>
#include <vector>

#include "core/controller_object.h"
#include "lorq_fixture.h"
#include "page_walk.h"
#include "sim/dasku_head.h"

namespace {

constexpr uint8_t kUntouched = 0xA5;

class LorqSequence : public LorqTest {
 protected:
  // chip 0: the product's default sensor.
  void Open_type(int32_t type, uint16_t chip = 0) {
    sim::InstallDescription d = sim::Dasku_installation({type});
    if (chip != 0) d.dasku[0].chip = chip;
    Install(d);
    h = Open("dasku0");
    void* object = nullptr;
    ASSERT_EQ(Lorq_GetCameraObject(h, &object), 1);
    o = static_cast<Controller_object*>(object);
    uint32_t exposure = 5;
    ASSERT_EQ(Lorq_SetParam(h, kLorqParamExposure, &exposure), 1);
  }
  // Polls the status until the sequence is no longer running; every poll
  // lets the clock move on while frames are missing.
  int16_t Run_to_end(uint32_t* bytes) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    int16_t status = kLorqStatusRunning;
    while (status == kLorqStatusRunning && std::chrono::steady_clock::now() < until)
      EXPECT_EQ(Lorq_GetSequenceStatus(h, &status, bytes), 1) << Lorq_GetErrorCode();
    return status;
  }
  // Two frames of a small region, its byte size.
  uint32_t Set_up(uint32_t exposure = 0) {
    uint32_t size = 0;
    EXPECT_EQ(Lorq_SetupSequence(h, 2, 1, &kSmall, 5, exposure, &size), 1) << Lorq_GetErrorCode();
    return size;
  }
  static constexpr Lorq_region kSmall{0, 63, 1, 0, 15, 1};
  int16_t Status() {
    int16_t status = -1;
    uint32_t bytes = 0;
    EXPECT_EQ(Lorq_GetSequenceStatus(h, &status, &bytes), 1);
    return status;
  }
  int16_t h = -1;
  Controller_object* o = nullptr;
};

struct Sequence_case {
  const char* name;
  int32_t type;
  Lorq_region region;
  int16_t frames;
  uint16_t chip;  // 0: the product's default
};

const Sequence_case kSequences[] = {
    {"dasku_binned", 28, {100, 299, 4, 10, 39, 3}, 2, 0},
    {"dasku_full_frame", 28, {0, 1599, 1, 0, 199, 1}, 2, 0},
    {"dasku_three_frames", 28, {0, 63, 1, 0, 15, 1}, 3, 0},
    {"daskuhs_binned", 35, {100, 299, 2, 10, 39, 2}, 2, 0},
    {"daskuhs_8x8", 35, {0, 511, 8, 0, 511, 8}, 2, 0},
    // The whole serial register of a 1024-column sensor at the speed class
    // of the fast rates: the clean lines fit their page as pixel loops.
    {"daskuhs_1024_8x8", 35, {0, 1023, 8, 0, 1023, 8}, 2, 157},
};

class LorqSequenceEnd : public LorqSequence, public testing::WithParamInterface<Sequence_case> {};

TEST_P(LorqSequenceEnd, FramesInTheBufferAreTheFramesOfThePageSent) {
  const Sequence_case& c = GetParam();
  Open_type(c.type, c.chip);
  const Lorq_region& r = c.region;
  const uint32_t width = (r.s2 - r.s1 + 1) / r.sbin, height = (r.p2 - r.p1 + 1) / r.pbin;
  uint32_t size = 0;
  ASSERT_EQ(Lorq_SetupSequence(h, c.frames, 1, &c.region, 5, 0, &size), 1) << Lorq_GetErrorCode();
  EXPECT_EQ(size, c.frames * width * height * 2) << "frames x binned pixels x 2";
  EXPECT_EQ(Status(), kLorqStatusIdle);

  const road::Frame expected = road::Walk_page(Head()->scan_page(true, 0), Head()->scan_page(false, 0), false);
  ASSERT_EQ(expected.size(), height);
  std::vector<uint8_t> buffer(size + 64, kUntouched);
  ASSERT_EQ(Lorq_StartSequence(h, buffer.data()), 1) << Lorq_GetErrorCode();
  EXPECT_EQ(Status(), kLorqStatusRunning);
  uint32_t bytes = 0;
  ASSERT_EQ(Run_to_end(&bytes), kLorqStatusDone);
  EXPECT_EQ(bytes, size);
  EXPECT_FALSE(Head()->streaming()) << "the acquisition is stopped at the end";
  const uint8_t* p = buffer.data();
  for (int f = 0; f < c.frames; ++f)
    for (uint32_t y = 0; y < height; ++y)
      for (uint32_t x = 0; x < width; ++x, p += 2)
        ASSERT_EQ(static_cast<uint16_t>(p[0] | (p[1] << 8)), x < expected[y].size() ? expected[y][x] : 0)
            << "frame " << f << " at " << x << "," << y;
  for (size_t i = size; i < buffer.size(); ++i) ASSERT_EQ(buffer[i], kUntouched) << "nothing past the frames";
  EXPECT_EQ(Status(), kLorqStatusDone) << "a finished sequence stays done";
}

INSTANTIATE_TEST_SUITE_P(Roads, LorqSequenceEnd, testing::ValuesIn(kSequences),
                         [](const testing::TestParamInfo<Sequence_case>& i) { return std::string(i.param.name); });

TEST_F(LorqSequence, ASecondStartTakesTheFramesAgain) {
  Open_type(28);
  const uint32_t size = Set_up();
  std::vector<uint8_t> first(size), second(size, 0);
  uint32_t bytes = 0;
  ASSERT_EQ(Lorq_StartSequence(h, first.data()), 1);
  ASSERT_EQ(Run_to_end(&bytes), kLorqStatusDone);
  ASSERT_EQ(Lorq_StartSequence(h, second.data()), 1);
  ASSERT_EQ(Run_to_end(&bytes), kLorqStatusDone);
  EXPECT_EQ(bytes, size);
  EXPECT_EQ(first, second);
}

TEST_F(LorqSequence, TheRegionsStartMovesThePixelsRead) {
  // A conversion carries the rows shifted (high byte) and the pixels shifted
  // since the line began (low byte): moving the region by 100 columns and
  // 20 rows moves its first pixel by as much.
  Open_type(28);
  auto first_pixel = [&](const Lorq_region& r) {
    uint32_t size = 0, bytes = 0;
    EXPECT_EQ(Lorq_SetupSequence(h, 2, 1, &r, 5, 0, &size), 1) << Lorq_GetErrorCode();
    std::vector<uint8_t> buffer(size);
    EXPECT_EQ(Lorq_StartSequence(h, buffer.data()), 1);
    EXPECT_EQ(Run_to_end(&bytes), kLorqStatusDone);
    return static_cast<uint16_t>(buffer[0] | (buffer[1] << 8));
  };
  const uint16_t at_origin = first_pixel({0, 63, 1, 0, 15, 1});
  const uint16_t moved = first_pixel({100, 163, 1, 20, 35, 1});
  EXPECT_EQ(static_cast<uint8_t>(moved - at_origin), 100) << std::hex << at_origin << " " << moved;
  EXPECT_EQ(static_cast<uint8_t>((moved >> 8) - (at_origin >> 8)), 20) << std::hex << at_origin << " " << moved;
}

// ---- Abort -------------------------------------------------------------------------------------

TEST_F(LorqSequence, AbortEndsARunningSequenceAsFailed) {
  Open_type(28);
  uint32_t bytes = 99;
  ASSERT_EQ(Lorq_AbortSequence(h, 1), 1) << "nothing to abort";
  EXPECT_EQ(Status(), kLorqStatusIdle);
  const uint32_t size = Set_up(1000);
  std::vector<uint8_t> buffer(size);
  ASSERT_EQ(Lorq_StartSequence(h, buffer.data()), 1);
  ASSERT_EQ(Lorq_AbortSequence(h, 1), 1);
  int16_t status = -1;
  ASSERT_EQ(Lorq_GetSequenceStatus(h, &status, &bytes), 1);
  EXPECT_EQ(status, kLorqStatusFailed) << "aborted before its frames: failed, not running";
  EXPECT_LT(bytes, size);
  EXPECT_FALSE(Head()->streaming());
  // A finished sequence keeps its status through an abort.
  ASSERT_EQ(Set_up(5), size);
  ASSERT_EQ(Lorq_StartSequence(h, buffer.data()), 1);
  ASSERT_EQ(Run_to_end(&bytes), kLorqStatusDone);
  ASSERT_EQ(Lorq_AbortSequence(h, 1), 1);
  EXPECT_EQ(Status(), kLorqStatusDone);
}

TEST_F(LorqSequence, ClosingTheCameraEndsItsSequence) {
  Open_type(35);
  std::vector<uint8_t> buffer(Set_up(1000));
  ASSERT_EQ(Lorq_StartSequence(h, buffer.data()), 1);
  ASSERT_EQ(Lorq_CloseCamera(h), 1);
  EXPECT_FALSE(Head()->streaming());
  int16_t status = 0;
  uint32_t bytes = 0;
  EXPECT_EQ(Lorq_GetSequenceStatus(h, &status, &bytes), 0);
  EXPECT_EQ(Lorq_GetErrorCode(), kLorqErrBadHandle);
}

// ---- What a start programs -----------------------------------------------------------------

TEST_F(LorqSequence, ARawDacWrittenAfterTheSetUpStaysThroughTheStart) {
  Open_type(28);
  const uint32_t size = Set_up();
  uint16_t gain = 100;
  ASSERT_EQ(Lorq_SetParam(h, kLorqParamEmGain, &gain), 1);
  call_slot<int32_t>(o, kWrite_port_register, static_cast<int32_t>(sim::kDaskuRegEmGainDac), int32_t{0x234});
  uint32_t exposure = 8;  // pending for the start to program
  ASSERT_EQ(Lorq_SetParam(h, kLorqParamExposure, &exposure), 1);
  std::vector<uint8_t> buffer(size);
  uint32_t bytes = 0;
  ASSERT_EQ(Lorq_StartSequence(h, buffer.data()), 1);
  ASSERT_EQ(Run_to_end(&bytes), kLorqStatusDone);
  EXPECT_EQ(Head()->port_writes(sim::kDaskuRegEmGainDac).back(), 0x234) << "nothing wrote the DAC again";
  EXPECT_EQ(Head()->registers().peek(sim::kDaskuRegEmGainDac), 0x234u);
  EXPECT_NEAR(Head()->exposure_seconds(), 0.008, 1e-6) << "the pending exposure was programmed";
}

// ---- Refusals of the set-up and the start ---------------------------------------------------------

TEST_F(LorqSequence, SetUpRefusesWhatDoesNotFit) {
  Open_type(28);  // 1600 x 200
  struct Refusal {
    const char* name;
    int16_t frames, count;
    Lorq_region region;
    int16_t error;
  };
  const Refusal cases[] = {
      {"no frames", 0, 1, {0, 63, 1, 0, 15, 1}, kLorqErrBadRegion},
      {"two regions", 2, 2, {0, 63, 1, 0, 15, 1}, kLorqErrBadRegion},
      {"past the last column", 2, 1, {0, 1600, 1, 0, 15, 1}, kLorqErrBadRegion},
      {"past the last row", 2, 1, {0, 63, 1, 0, 200, 1}, kLorqErrBadRegion},
      {"reversed", 2, 1, {63, 0, 1, 0, 15, 1}, kLorqErrBadRegion},
      {"binning 0", 2, 1, {0, 63, 0, 0, 15, 1}, kLorqErrBadRegion},
      {"binning above the region", 2, 1, {0, 63, 1, 0, 15, 17}, kLorqErrBadRegion},
  };
  for (const Refusal& c : cases) {
    SCOPED_TRACE(c.name);
    uint32_t size = 7;
    EXPECT_EQ(Lorq_SetupSequence(h, c.frames, c.count, &c.region, 5, 0, &size), 0);
    EXPECT_EQ(Lorq_GetErrorCode(), c.error);
    EXPECT_EQ(size, 7u);
  }
  uint32_t size = 0;
  const Lorq_region& r = kSmall;
  EXPECT_EQ(Lorq_SetupSequence(h, 2, 1, nullptr, 5, 0, &size), 0);
  EXPECT_EQ(Lorq_GetErrorCode(), kLorqErrNullPointer);
  EXPECT_EQ(Lorq_SetupSequence(h, 2, 1, &r, 5, 0, nullptr), 0);
  EXPECT_EQ(Lorq_GetErrorCode(), kLorqErrNullPointer);
  std::vector<uint8_t> buffer(64);
  EXPECT_EQ(Lorq_StartSequence(h, buffer.data()), 0) << "nothing set up";
  EXPECT_EQ(Lorq_GetErrorCode(), kLorqErrNoSetup);
  ASSERT_EQ(Lorq_SetupSequence(h, 2, 1, &r, 5, 0, &size), 1);
  EXPECT_EQ(Lorq_StartSequence(h, nullptr), 0);
  EXPECT_EQ(Lorq_GetErrorCode(), kLorqErrNullPointer);
  EXPECT_EQ(Lorq_StartSequence(3, buffer.data()), 0);
  EXPECT_EQ(Lorq_GetErrorCode(), kLorqErrBadHandle);
}

}  // namespace

// The demo data path: frames whose every pixel a test can predict.
#include <gtest/gtest.h>

#include <cstring>

#include "datacollect/kelda.h"

namespace {

// The documented patterns, written out independently of the library.
uint32_t expected(uint32_t pattern, uint32_t phase, uint32_t x, uint32_t y, uint32_t bpp) {
  uint32_t full = bpp == 1 ? 0xFF : 0xFFFF;
  uint32_t v;
  switch (pattern) {
    case 2: v = y + phase; break;
    case 3: v = x + y + phase; break;
    case 4: v = (((x / 16) + (y / 16) + phase) % 2 == 1) ? full : 0; break;
    case 5: v = bpp == 1 ? phase : (phase << 8 | phase); break;
    default: v = x + phase; break;
  }
  return v & full;
}

struct Geometry {
  uint32_t columns, rows, bpp, x_offset, y_offset;
};

class DemoPathTest : public ::testing::Test {
 protected:
  void TearDown() override {
    if (dc) Kelda_Destroy(dc);
  }
  void make(uint32_t kind, const Geometry& g, uint32_t pattern) {
    dc = Kelda_Create_datacollect_object(kind, kModeNewest);
    ASSERT_NE(dc, nullptr);
    Kelda_SetLongParam(dc, kDcPixelsPerFrame, g.columns * g.rows);
    Kelda_SetLongParam(dc, kDcBytesPerPixel, g.bpp);
    Kelda_SetLongParam(dc, kDcImageRows, g.rows);
    Kelda_SetLongParam(dc, kDcImageColumns, g.columns);
    Kelda_SetLongParam(dc, kDcRowOffset, g.y_offset);
    Kelda_SetLongParam(dc, kDcColumnOffset, g.x_offset);
    Kelda_SetLongParam(dc, kDcDemoPattern, pattern);
  }
  // Number of pixels that differ from the prediction.
  int mismatches(const void* frame, const Geometry& g, uint32_t pattern, uint32_t phase) {
    int bad = 0;
    const auto* bytes = static_cast<const uint8_t*>(frame);
    for (uint32_t y = 0; y < g.rows; ++y)
      for (uint32_t x = 0; x < g.columns; ++x) {
        uint32_t i = y * g.columns + x;
        uint32_t got = g.bpp == 1 ? bytes[i] : static_cast<uint32_t>(bytes[2 * i] | bytes[2 * i + 1] << 8);
        if (got != expected(pattern, phase, x + g.x_offset, y + g.y_offset, g.bpp)) ++bad;
      }
    return bad;
  }
  Datacollect_object* dc = nullptr;
};

TEST_F(DemoPathTest, FramesFollowTheirPatternFrameByFrame) {
  const Geometry geometries[] = {{40, 24, 2, 0, 0}, {33, 17, 1, 5, 250}, {64, 3, 2, 65530, 7}};
  for (uint32_t pattern : {1u, 2u, 3u, 4u, 5u, 0u, 9u}) {
    for (const Geometry& g : geometries) {
      SCOPED_TRACE(testing::Message() << "pattern " << pattern << " " << g.columns << "x" << g.rows << " bpp "
                                      << g.bpp);
      make(kKindDemo, g, pattern);
      ASSERT_EQ(Kelda_Initialize(dc), 1u);
      ASSERT_EQ(Kelda_Enable(dc), 1u);
      for (uint32_t phase = 0; phase < 3; ++phase) {
        uint32_t frames = 0;
        EXPECT_EQ(Kelda_CheckData(dc, &frames), uint32_t{kStatusNewFrame});
        EXPECT_EQ(frames, 1u);
        void* frame = nullptr;
        EXPECT_EQ(Kelda_LockFrameData(dc, &frame), 1u);
        ASSERT_NE(frame, nullptr);
        EXPECT_EQ(mismatches(frame, g, pattern, phase), 0) << "phase " << phase;
        EXPECT_EQ(Kelda_UnlockFrameData(dc, 0), 1u);
      }
      Kelda_Destroy(dc);
      dc = nullptr;
    }
  }
}

TEST_F(DemoPathTest, NoFramesUntilEnabledAndAfterDisable) {
  const Geometry g{16, 16, 2, 0, 0};
  make(kKindDemoPort, g, 3);
  uint32_t frames = 7;
  void* frame = &frames;
  // Not initialised: enabling fails and nothing is handed out.
  EXPECT_EQ(Kelda_Enable(dc), 0u);
  EXPECT_EQ(Kelda_CheckData(dc, &frames), 0u);
  EXPECT_EQ(frames, 0u);
  EXPECT_EQ(Kelda_LockFrameData(dc, &frame), 1u);
  EXPECT_EQ(frame, nullptr);
  ASSERT_EQ(Kelda_Initialize(dc), 1u);
  EXPECT_EQ(Kelda_CheckData(dc, &frames), 0u);
  ASSERT_EQ(Kelda_Enable(dc), 1u);
  EXPECT_EQ(Kelda_CheckData(dc, &frames), uint32_t{kStatusNewFrame});
  EXPECT_EQ(Kelda_Disable(dc), 1u);
  EXPECT_EQ(Kelda_CheckData(dc, &frames), 0u);
  EXPECT_EQ(frames, 0u);
  EXPECT_EQ(Kelda_LockFrameData(dc, &frame), 1u);
  EXPECT_EQ(frame, nullptr);
}

TEST_F(DemoPathTest, PhaseWrapsAfter256FramesAndRestartsWithInitialize) {
  const Geometry g{8, 2, 2, 0, 0};
  make(kKindDemo, g, 1);
  ASSERT_EQ(Kelda_Initialize(dc), 1u);
  ASSERT_EQ(Kelda_Enable(dc), 1u);
  void* frame = nullptr;
  for (int i = 0; i < 256; ++i) Kelda_LockFrameData(dc, &frame);
  Kelda_LockFrameData(dc, &frame);  // frame 256 has phase 0 again
  EXPECT_EQ(mismatches(frame, g, 1, 0), 0);
  Kelda_LockFrameData(dc, &frame);
  EXPECT_EQ(mismatches(frame, g, 1, 1), 0);
  // A new geometry and a fresh start.
  const Geometry g2{5, 5, 1, 0, 0};
  Kelda_SetLongParam(dc, kDcPixelsPerFrame, 25);
  Kelda_SetLongParam(dc, kDcBytesPerPixel, 1);
  Kelda_SetLongParam(dc, kDcImageRows, 5);
  Kelda_SetLongParam(dc, kDcImageColumns, 5);
  ASSERT_EQ(Kelda_Initialize(dc), 1u);
  ASSERT_EQ(Kelda_Enable(dc), 1u);
  Kelda_LockFrameData(dc, &frame);
  EXPECT_EQ(mismatches(frame, g2, 1, 0), 0);
}

TEST_F(DemoPathTest, BadGeometryIsRefused) {
  struct Case {
    uint32_t pixels, bpp;
  } cases[] = {{0, 2}, {100, 0}, {100, 3}, {0x40000000u, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.pixels << " pixels, " << c.bpp << " bytes");
    dc = Kelda_Create_datacollect_object(kKindDemo, kModeNewest);
    ASSERT_NE(dc, nullptr);
    Kelda_SetLongParam(dc, kDcPixelsPerFrame, c.pixels);
    Kelda_SetLongParam(dc, kDcBytesPerPixel, c.bpp);
    EXPECT_EQ(Kelda_Initialize(dc), 0u);
    EXPECT_EQ(Kelda_Enable(dc), 0u);
    uint32_t frames = 0;
    EXPECT_EQ(Kelda_CheckData(dc, &frames), 0u);
    Kelda_Destroy(dc);
    dc = nullptr;
  }
}

}  // namespace

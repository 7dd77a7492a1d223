// The Yarvane head's frames: its selectors run by the scan sequencer, the
// two-halves readout (each line through both outputs, sent in column order),
// the DIF passes as frames of their own sent in turn, the pixel encoding and
// the table-371 image of a fixture.
#include <gtest/gtest.h>

#include <cstring>
#include <mutex>
#include <vector>

#include "platform/os.h"
#include "sim/yarvane_boards.h"

namespace {

using Words = std::vector<uint16_t>;

constexpr uint16_t kEol = 0x8000, kEof = 0x8000, kHEn = 0x80, kEodff = 10;

// frame << 14 | pass << 13 | row << 8 | column.
uint16_t Px(uint32_t row, uint32_t column, uint32_t pass = 0, uint32_t frame = 0) {
  return static_cast<uint16_t>((frame << 14) | (pass << 13) | ((row & 0x1F) << 8) | (column & 0xFF));
}
Words Span(uint32_t row, uint32_t from, uint32_t to, uint32_t pass = 0) {
  Words w;
  for (uint32_t c = from; c <= to; ++c) w.push_back(Px(row, c, pass));
  return w;
}
Words Cat(Words a, const Words& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Two line programs of 2 skipped and 4 converted pixels.
const Words kTwoLines = {1, 1, 2, 2, 2, 2, kEol, 1, 1, 2, 2, 2, 2, kEol};

struct Page_case {
  const char* name;
  Words v, h;
  bool halves;
  std::vector<Words> frames;  // the pixels of each frame
};

const Page_case kPages[] = {
    {"one_output", {4, 2, kHEn, 2, kHEn, kEof}, kTwoLines, false, {Cat(Span(1, 3, 6), Span(2, 3, 6))}},
    // The right output read positions 10..7 of the 6-pixel line: sent as 7..10.
    {"two_halves", {4, 2, kHEn, 2, kHEn, kEof}, kTwoLines, true, {Cat(Span(1, 3, 10), Span(2, 3, 10))}},
    // EODFF closes the first frame; the second pass counts its rows anew.
    {"dif_passes", {2, kHEn, kEodff, 0x13, kHEn, kEof}, kTwoLines, false, {Span(1, 3, 6), Span(1, 3, 6, 1)}},
    {"dif_passes_two_halves", {2, kHEn, kEodff, 2, kHEn, kEof}, kTwoLines, true, {Span(1, 3, 10), Span(1, 3, 10, 1)}},
    // Without EODFF both passes make one frame.
    {"no_frame_end", {2, kHEn, 5, 6, 7, 9, 13, 11, 2, kHEn, kEof}, kTwoLines, false, {Cat(Span(1, 3, 6), Span(2, 3, 6))}},
    // 33 rows (the mark once, the loop end 32 times): row 1 mod 32.
    {"rows_mod_32", {0x0802, 0x0402, 32, kHEn, kEof}, {2, kEol}, false, {Span(1, 1, 1)}},
    // The PBC pixels are bias pixels: shifted, not sent, mirrored positions still counted.
    {"bias_pixels_two_halves", {2, kHEn, kEof}, {0x12, 0x13, 2, 0x14, 2, 0x8015}, true,
     {{Px(1, 3), Px(1, 5), Px(1, 8), Px(1, 10)}}},
    // Groups: B_GROUP and GROUP accumulate, E_GROUP converts, E_GROUP_SKIP skips.
    {"groups", {2, kHEn, kEof}, {3, 4, 5, 0x11, 9, 8, 2, 0x8000}, false, {{Px(1, 3), Px(1, 5)}}},
};

class YarvanePage : public testing::TestWithParam<Page_case> {};

TEST_P(YarvanePage, MakesItsFrames) {
  const Page_case& c = GetParam();
  sim::ScanTables t = sim::head_profiles::Yarvane_scan_tables();
  t.two_halves = c.halves;
  const sim::ScanRun run = sim::Run_scan_page(t, c.v, c.h);
  ASSERT_TRUE(run.ok) << run.error;
  EXPECT_EQ(run.frames(), c.frames);
}

INSTANTIATE_TEST_SUITE_P(Pages, YarvanePage, testing::ValuesIn(kPages),
                         [](const testing::TestParamInfo<Page_case>& i) { return std::string(i.param.name); });

TEST(YarvaneSelectors, SelectorsOutsideTheFamilysAreRefused) {
  const sim::ScanTables t = sim::head_profiles::Yarvane_scan_tables();
  // 0x14 is a generic closing _DG step, 0x18 a generic dummy: neither is the family's.
  const struct {
    Words v, h;
    const char* error;
  } cases[] = {{{2, 0x14, kHEn, kEof}, {2, kEol}, "unknown vertical selector at word 1"},
               {{2, kHEn, kEof}, {0x18, 2, kEol}, "unknown horizontal selector at word 0"},
               {{2, kHEn, kEof}, {0x16, kEol}, "unknown horizontal selector at word 0"}};
  for (const auto& c : cases) {
    const sim::ScanRun run = sim::Run_scan_page(t, c.v, c.h);
    EXPECT_FALSE(run.ok);
    EXPECT_EQ(run.error, c.error);
    EXPECT_TRUE(run.frames().empty());
  }
}

// A sink that keeps every frame the head sends.
class Frames : public gige::FrameSink {
 public:
  gige::ImageFormat format() const override { return {8, 1, 16}; }
  void deliver(const void* data, uint32_t size, uint32_t) override {
    Words w(size / 2);
    std::memcpy(w.data(), data, w.size() * 2);
    std::lock_guard<std::mutex> g(lock_);
    frames_.push_back(std::move(w));
  }
  void fifo_overflow() override {}
  std::vector<Words> taken() {
    std::lock_guard<std::mutex> g(lock_);
    return frames_;
  }

 private:
  std::mutex lock_;
  std::vector<Words> frames_;
};

class YarvaneHeadFrames : public testing::Test {
 protected:
  void SetUp() override { os::use_virtual_clock(true, 0); }
  void TearDown() override {
    head.attach(nullptr);
    os::use_virtual_clock(false);
  }
  void Write(uint32_t reg, const Words& values) {
    std::vector<uint8_t> c{1, static_cast<uint8_t>(reg), static_cast<uint8_t>(reg >> 8)};
    for (uint16_t v : values) c.insert(c.end(), {2, static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)});
    ASSERT_TRUE(head.serial_send(sim::GigeHead::kCommandPort, c.data(), static_cast<uint32_t>(c.size())));
  }
  void Download(const Words& v, const Words& h) {
    Write(34, {0});
    Write(32, v);
    Write(38, {0});
    Write(36, h);
  }
  std::vector<Words> Start_and_take(uint16_t camera_control, uint32_t n) {
    Write(1568, {camera_control});
    Write(8, {1});
    head.send_frames(n);
    Write(8, {2});
    return sink.taken();
  }

  sim::CameraHead head{sim::head_profiles::yarvane(), gige::HeadIdentity{}};
  Frames sink;
};

TEST_F(YarvaneHeadFrames, CameraControlBit8ReadsEveryLineThroughBothOutputs) {
  head.attach(&sink);
  Download({4, 2, kHEn, 2, kHEn, kEof}, kTwoLines);
  // The camera control's other bits (EM port 0x4, DIF 0x60) leave the halves alone.
  const std::vector<Words> frames = Start_and_take(0x0C, 2);
  ASSERT_TRUE(head.last_scan().ok) << head.last_scan().error;
  const Words line = Cat(Span(1, 3, 10), Span(2, 3, 10));
  Words second = line;
  for (uint16_t& p : second) p |= 1u << 14;
  EXPECT_EQ(frames, (std::vector<Words>{line, second}));
}

TEST_F(YarvaneHeadFrames, WithoutBit8OnlyTheLeftOutputIsRead) {
  head.attach(&sink);
  Download({4, 2, kHEn, 2, kHEn, kEof}, kTwoLines);
  const std::vector<Words> frames = Start_and_take(0x64, 1);
  EXPECT_EQ(frames, (std::vector<Words>{Cat(Span(1, 3, 6), Span(2, 3, 6))}));
}

TEST_F(YarvaneHeadFrames, TheDifPassesComeInTurnAsFramePairs) {
  head.attach(&sink);
  Download({9, 5, 0x1000, 6, 7, 0xFF, 4, 2, kHEn, kEodff, 3, 2, kHEn, kEof}, kTwoLines);
  const std::vector<Words> frames = Start_and_take(0x68, 6);
  ASSERT_EQ(frames.size(), 6u);
  for (uint32_t k = 0; k < 6; ++k) {
    SCOPED_TRACE(k);
    const uint32_t pass = k % 2, exposure = k / 2;
    Words want;
    for (uint32_t c = 3; c <= 10; ++c) want.push_back(Px(pass == 0 ? 1 : 2, c, pass, exposure % 4));
    EXPECT_EQ(frames[k], want);
  }
}

TEST_F(YarvaneHeadFrames, TheGpmDacKeepsTheGainAndTheInputVoltageApart) {
  for (uint16_t v : {0x17FF, 0x5D09, 0x1001}) Write(776, {v});
  EXPECT_EQ(head.dac_channels(776)[1], 1);
  EXPECT_EQ(head.dac_channels(776)[5], 0xD09);
  EXPECT_EQ(head.registers().peek(776), 0x1001u);
}

TEST_F(YarvaneHeadFrames, APageTheHeadCannotRunSendsNothing) {
  head.attach(&sink);
  Download({2, 0x14, kHEn, kEof}, kTwoLines);
  EXPECT_TRUE(Start_and_take(0x08, 2).empty());
  EXPECT_FALSE(head.last_scan().ok);
}

TEST(YarvaneTable371, TheFixturesItemsStandAtTheirOffsets) {
  sim::YarvaneTable371 t;
  t.dif_delay_us = 100.0;
  t.dif_width_us = 10.0;
  t.em_version = 3;
  t.em_law = 2;
  t.em_points = {{141.5, 2950.0}, {150.0, 2900.0}, {160.0, 2800.0}};
  t.split_ratio = 0.65;
  const std::vector<uint8_t> b = sim::Yarvane_table371(t);
  ASSERT_EQ(b.size(), 4096u);
  auto word = [&](size_t at) { return static_cast<uint16_t>(b[at] | (b[at + 1] << 8)); };
  auto real = [&](size_t at) {
    double d;
    std::memcpy(&d, &b[at], 8);
    return d;
  };
  EXPECT_EQ(real(288), 100.0);
  EXPECT_EQ(real(296), 10.0);
  EXPECT_EQ(word(512), 3);
  EXPECT_EQ(word(514), 2);
  EXPECT_EQ(word(516), 3);
  EXPECT_EQ(real(520), 141.5);
  EXPECT_EQ(real(528), 2950.0);
  EXPECT_EQ(real(536), 0.65);
  EXPECT_EQ(real(560), 150.0);
  EXPECT_EQ(real(568), 2900.0);
  EXPECT_EQ(real(576), 160.0);
  EXPECT_EQ(real(584), 2800.0);
  // No EM constants block: version 0, which the system reads as invalid.
  EXPECT_EQ(sim::Yarvane_table371({})[512], 0);
}

}  // namespace

// The split readout run on the simulated KX133 scan engine in its dual
// readout: each case names the sensor lines and pixels that must reach the
// frame (in sensor order), for both loop depths.
#include <gtest/gtest.h>

#include <random>
#include <set>
#include <vector>

#include "scan/scan_time.h"
#include "scan/writer.h"
#include "scan_exec.h"
#include "scan_fixture.h"

namespace {

using namespace scantest;

struct SplitCase {
  const char* name;
  int32_t lines, pixels, x_pre, y_pre;      // sensor and its leading dummies
  std::array<int32_t, 6> region;            // x start, x end, y start, y end, x group, y group
  uint8_t skip_mode, option8, x_place, y_place;
  std::vector<uint32_t> rows, columns;      // what each value must carry
};
void PrintTo(const SplitCase& c, std::ostream* os) { *os << c.name; }

class SplitFrame : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitFrame, ReadsTheWindowInBothHalves) {
  const SplitCase& c = GetParam();
  for (int32_t depth : {1, 2}) {
    Object obj;
    obj.sensor(c.lines, c.pixels);
    obj.rb()->x_pre_count = c.x_pre;
    obj.rb()->y_pre_count = c.y_pre;
    obj.rb()->loop_depth = depth;
    obj.rb()->loop_preference = static_cast<uint8_t>(depth == 1 ? 1 : 2);
    obj.rb()->dual_readout = 1;
    obj.rb()->skip_mode = c.skip_mode;
    obj.rb()->option8 = c.option8;
    obj.rb()->x_placement = c.x_place;
    obj.rb()->y_placement = c.y_place;
    obj.set_regions({c.region});
    std::vector<uint8_t> memory(0x8000, 0x70);
    int32_t count = 0;
    ASSERT_EQ(Write_scan_control_code(obj.o, nullptr, &count, memory.data(), 0x8000), 1) << depth;
    sim::Kx133ScanMode mode;
    mode.dual = true;
    mode.sensor = {static_cast<uint32_t>(c.x_pre + c.lines), static_cast<uint32_t>(c.y_pre + c.pixels)};
    const sim::Kx133ScanFrame f = sim::Execute_kx133_scan(memory, 0, 10000000, mode);
    ASSERT_TRUE(f.ok) << f.error;
    std::vector<uint16_t> expected;
    for (uint32_t r : c.rows)
      for (uint32_t col : c.columns) expected.push_back(sim::Kx133_pixel_value(r, col));
    EXPECT_EQ(f.pixels, expected) << "depth " << depth;
    EXPECT_EQ(obj.o->image_width, static_cast<int32_t>(c.rows.size()));
    EXPECT_EQ(obj.o->image_height, static_cast<int32_t>(c.columns.size()));
    EXPECT_EQ(f.line_shifts, static_cast<uint32_t>(c.x_pre + c.lines) - (c.option8 != 0 ? (c.x_pre + c.lines) / 2 : 0))
        << "each line once; with the line halves a shift takes one of each half";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Windows, SplitFrame,
    ::testing::Values(
        // An odd line of 9: the low half takes pixel 1 alone, then both
        // halves move. Placement 3 puts the window against the split: the
        // halves' windows make one centred window (3..8).
        SplitCase{"AgainstTheSplit", 6, 9, 0, 0, {2, 4, 1, 3, 1, 1}, 0, 0, 2, 3, {2, 3, 4}, {3, 4, 5, 6, 7, 8}},
        // Placement 1: at the outer ends (the low half after its extra pixel).
        SplitCase{"AtTheOuterEnds", 6, 9, 0, 0, {2, 4, 1, 3, 1, 1}, 0, 0, 2, 1, {2, 3, 4}, {2, 3, 4, 7, 8, 9}},
        // Placement 2 centres the window in each half of an even line; the
        // leading dummies count as lines and pixels.
        SplitCase{"CentredInEachHalf", 5, 10, 1, 2, {1, 2, 1, 2, 1, 1}, 0, 0, 2, 2, {2, 3}, {3, 4, 9, 10}},
        // Skip factor 2: every second line and pixel of the whole sensor.
        SplitCase{"SkipFactorTwo", 8, 12, 0, 0, {1, 8, 1, 12, 1, 1}, 2, 0, 2, 2, {1, 3, 5, 7}, {1, 3, 5, 8, 10, 12}},
        // Binned 2 x 2: a value carries the last line and pixel shifted into
        // its amplifier, the lowest of a group on the high side.
        SplitCase{"BinnedGroups", 6, 8, 0, 0, {3, 4, 1, 4, 2, 2}, 0, 0, 2, 3, {4}, {2, 4, 5, 7}},
        // The line halves (option 8) on 9 lines: the low half takes line 1
        // alone; placement 3 reads lines 4, 5 and, from the high half, 7, 6.
        SplitCase{"LineHalvesAgainstTheSplit", 9, 8, 0, 0, {1, 2, 1, 2, 1, 1}, 0, 1, 3, 2, {4, 5, 6, 7}, {2, 3, 6, 7}},
        // Line halves at the outer ends of 12 lines, three lines per half
        // (the lines before the window go as a skip block).
        SplitCase{"LineHalvesAtTheEnds", 12, 6, 0, 0, {1, 3, 1, 1, 1, 1}, 0, 1, 1, 1, {1, 2, 3, 10, 11, 12}, {1, 6}},
        SplitCase{"LineHalvesCentred", 16, 6, 0, 0, {1, 2, 1, 1, 1, 1}, 0, 1, 2, 1, {4, 5, 12, 13}, {1, 6}},
        // A window wider than the half is cut to the half.
        SplitCase{"WiderThanTheHalf", 2, 6, 0, 0, {1, 2, 1, 6, 1, 1}, 0, 0, 2, 2, {1, 2}, {1, 2, 3, 4, 5, 6}}),
    [](const auto& info) { return std::string(info.param.name); });

// The readout time follows the program: a frame of 20 x 200 values read
// from both ends of each line takes about half the time of 20 x 100 read
// from one end; read in the line halves (10 lines in each) about half
// again, with the idle clocks before the halves go on.
TEST(SplitTime, DualReadoutHalvesTheLineTime) {
  double times[32];
  std::fill(std::begin(times), std::end(times), 1.0);
  auto time_of = [&](int32_t dual, uint8_t option8, int32_t window_lines) {
    Object obj;
    obj.sensor(40, 200);
    obj.rb()->dual_readout = dual;
    obj.rb()->option8 = option8;
    obj.rb()->x_placement = obj.rb()->y_placement = 2;
    obj.rb()->chip_class = 3;
    const int32_t sizes[4] = {400, 400, 100, 100};  // the half line of size 3
    std::copy(std::begin(sizes), std::end(sizes), obj.rb()->custom_sizes);
    obj.set_regions({{1, window_lines, 1, 100, 1, 1}});
    std::vector<uint8_t> program(0x8000);
    int32_t count = 0;
    EXPECT_EQ(Write_scan_control_code(obj.o, nullptr, &count, program.data(), 0x8000), 1);
    double first = 0, total = 0;
    EXPECT_EQ(Compute_scan_time(1, 2, times, count, program.data(), &first, &total), 1);
    EXPECT_EQ(obj.o->image_width * obj.o->image_height, 20 * (dual != 0 ? 200 : 100));
    return total;
  };
  const double single = time_of(0, 0, 20), dual = time_of(1, 0, 20), halves = time_of(1, 1, 10);
  EXPECT_LT(dual, 0.6 * single);
  EXPECT_GT(dual, 0.4 * single);
  EXPECT_LT(halves, 0.75 * dual) << "less the head's settling before the halves go on";
  EXPECT_GT(halves, 0.4 * dual);
}

// Over random sensors, windows, groups, skip modes, placements, options and
// loop settings: the program runs on the engine to the frame the image
// size says, every line of it as long, each sensor place read at most once,
// and every line of the register shifted once (once per half pair with the
// line halves).
TEST(SplitFrame, RandomSettingsGiveTheFrameTheImageSizeSays) {
  std::mt19937 rng(4242);
  auto pick = [&](int32_t lo, int32_t hi) { return lo + static_cast<int32_t>(rng() % (hi - lo + 1)); };
  for (int round = 0; round < 300; ++round) {
    Object obj;
    const int32_t lines = pick(4, 120), pixels = pick(4, 120);
    obj.sensor(lines, pixels);
    Scan_readout_block* rb = obj.rb();
    rb->x_pre_count = pick(0, 3);
    rb->x_post_count = pick(0, 3);
    rb->y_pre_count = pick(0, 3);
    rb->y_post_count = pick(0, 3);
    rb->loop_depth = pick(1, 2);
    rb->loop_preference = static_cast<uint8_t>(pick(1, 2));
    rb->dual_readout = 1;
    rb->skip_mode = static_cast<uint8_t>(pick(0, 7));
    rb->custom_skip_factor = pick(0, 4);
    rb->custom_skip_ratio = pick(0, 3);
    rb->option1 = static_cast<uint8_t>(pick(0, 1));
    rb->option2 = static_cast<uint8_t>(pick(0, 1));
    rb->option8 = static_cast<uint8_t>(pick(0, 1));
    rb->x_placement = static_cast<uint8_t>(pick(1, 3));
    rb->y_placement = static_cast<uint8_t>(pick(1, 3));
    rb->chip_class = pick(0, 1) == 0 ? 0 : 3;
    for (int32_t& size : rb->custom_sizes) size = pick(8, 200);
    const int32_t gx = pick(1, 3), gy = pick(1, 3);
    const int32_t xs = pick(1, lines), ys = pick(1, pixels);
    obj.set_regions({{xs, pick(xs, lines), ys, pick(ys, pixels), gx, gy}});
    Scan_code_request r;
    Init_scan_code_request(obj.o, &r, 0, 0);
    r.separate_loop_ops = static_cast<uint8_t>(pick(0, 1));
    r.software_pixel_loops = static_cast<uint8_t>(pick(0, 1));
    r.pre_region_segment = static_cast<uint8_t>(pick(0, 1));
    r.no_flush = static_cast<uint8_t>(pick(0, 1));
    std::vector<uint8_t> memory(0x8000, 0x70);
    int32_t count = 0;
    ASSERT_EQ(Write_scan_control_code(obj.o, &r, &count, memory.data(), 0x8000), 1) << round;
    const uint32_t X = static_cast<uint32_t>(rb->x_pre_count + lines + rb->x_post_count);
    sim::Kx133ScanMode mode;
    mode.dual = true;
    mode.sensor = {X, static_cast<uint32_t>(rb->y_pre_count + pixels + rb->y_post_count)};
    const sim::Kx133ScanFrame f = sim::Execute_kx133_scan(memory, 0, 50000000, mode);
    const auto* reg = obj.regions.front();
    const std::string what = "round " + std::to_string(round) + ": sensor " + std::to_string(lines) + "x" +
                             std::to_string(pixels) + " region " + std::to_string(reg->x_start) + "-" +
                             std::to_string(reg->x_end) + "/" + std::to_string(gx) + " " +
                             std::to_string(reg->y_start) + "-" + std::to_string(reg->y_end) + "/" +
                             std::to_string(gy) + " skip " + std::to_string(rb->skip_mode) + " options " +
                             std::to_string(rb->option1) + std::to_string(rb->option2) + std::to_string(rb->option8) +
                             " place " + std::to_string(rb->x_placement) + std::to_string(rb->y_placement);
    ASSERT_TRUE(f.ok) << what << ": " << f.error;
    const int32_t h = obj.o->image_width, w = obj.o->image_height;
    ASSERT_EQ(f.pixels.size(), static_cast<size_t>(h) * static_cast<size_t>(w)) << what;
    EXPECT_EQ(f.line_lengths, std::vector<uint32_t>(static_cast<size_t>(w == 0 ? 0 : h), static_cast<uint32_t>(w)))
        << what;
    EXPECT_EQ(std::set<uint16_t>(f.pixels.begin(), f.pixels.end()).size(), f.pixels.size()) << what;
    EXPECT_TRUE(f.line_shifts == X || f.line_shifts == (X + 1) / 2) << what << ": " << f.line_shifts;
  }
}

}  // namespace

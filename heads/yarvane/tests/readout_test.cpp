// Readout timing of the Yarvane head: the pixel time of a column span by the
// intrapixel routine times, reached through the scan generator's hook.
#include <gtest/gtest.h>

#include "scan/scan_page.h"
#include "yarvane_fixture.h"

namespace {

using namespace yarvane_test;

// One column span with its routine times and the span time expected from them.
struct Span_case {
  const char* name;
  int32_t sensor;
  // Routine lengths in states of 0.0125 us; the test turns them into the microseconds that the
  // time table holds.
  double normal_states, begin_states, group_states, end_states;
  int32_t pixels, group, steps;
  double ms;
};
// Binned spans take the three group routines instead of the normal one: 99 pixels by 3 are 33
// groups of 10 + 30 + 10 states, 0.625 us each. Steps add 0.025 us apiece, even with no pixels or
// group 0. Nine states give 0.125 us on sensor 141 but 0.1 us on 176.
const Span_case kSpanCases[] = {
    {"Normal20States", 141, 20, 0, 0, 0, 100, 1, 0, 0.0225},
    {"SlowNormalRead", 141, 160, 0, 0, 0, 100, 1, 0, 0.10375},
    {"Binned3ByTheGroupStates", 141, 20, 10, 30, 10, 99, 3, 0, 33 * 0.625 * 0.001},
    {"FastEmSensor", 135, 8, 0, 0, 0, 40, 1, 0, 40 * 0.1 * 0.001},
    {"FastOtherSensor", 141, 8, 0, 0, 0, 40, 1, 0, 40 * 0.1 * 0.001},
    {"FastestOtherSensor", 141, 6, 0, 0, 0, 40, 1, 0, 40 * 0.0625 * 0.001},
    {"NineStatesOtherSensor", 141, 9, 0, 0, 0, 40, 1, 0, 40 * 0.125 * 0.001},
    {"NineStatesEmSensor", 176, 9, 0, 0, 0, 40, 1, 0, 40 * 0.1 * 0.001},
    {"StepsOnlyWithoutPixels", 141, 20, 0, 0, 0, 0, 1, 40, 0.001},
    {"GroupZeroLeavesTheSteps", 141, 20, 0, 0, 0, 100, 0, 4, 0.0001},
};
class SpanPixelTime : public YarvaneTest, public testing::WithParamInterface<Span_case> {};
TEST_P(SpanPixelTime, ByStatesAndSensor) {
  const Span_case& c = GetParam();
  Make();
  o->sensor_type = c.sensor;
  auto* t = reinterpret_cast<double*>(private_block(o)->intrapixel_times);
  t[16] = c.normal_states * 0.0125;  // IXH_NRML
  t[17] = c.begin_states * 0.0125;   // IXH_BEGGP
  t[18] = c.group_states * 0.0125;   // IXH_GROUP
  t[19] = c.end_states * 0.0125;     // IXH_ENDGP
  EXPECT_NEAR(Get_span_pixel_time_Yarvane(o, c.pixels, c.group, c.steps), c.ms, 1e-12);
  // The generic entry must reach the same routine with its arguments in the same order.
  EXPECT_DOUBLE_EQ(Get_vertical_time(o, c.pixels, c.group, c.steps),
                   Get_span_pixel_time_Yarvane(o, c.pixels, c.group, c.steps));
}
// The names become test name suffixes, so they must be unique and alphanumeric.
INSTANTIATE_TEST_SUITE_P(Spans, SpanPixelTime, testing::ValuesIn(kSpanCases),
                         [](const testing::TestParamInfo<Span_case>& i) { return std::string(i.param.name); });

}  // namespace

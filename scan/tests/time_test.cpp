// Readout times of byte-code programs: the two walkers and the FV131 table.
#include <gtest/gtest.h>

#include <array>

#include "scan/scan_time.h"
#include "scan_fixture.h"

namespace {

using scantest::Bytes;

// A table where every operation index i costs i + 1 microseconds.
std::array<double, 32> Ramp() {
  std::array<double, 32> t{};
  for (int i = 0; i < 32; ++i) t[i] = i + 1;
  return t;
}

double Time(int32_t type, int32_t depth, const std::array<double, 32>& t, const Bytes& p, double* first = nullptr) {
  double f = 0, total = 0;
  EXPECT_EQ(Compute_scan_time(type, depth, t.data(), static_cast<int32_t>(p.size()), p.data(), &f, &total), 1);
  if (first) *first = f;
  return total;
}

TEST(ScanTime, PlainProgramsSumTheirOperations) {
  const auto t = Ramp();
  // PxSkip 2, PxNormal 1, PxEOL 6, PxRevShift (variant entry 16 + 5 = 21) 22, frame end 8.
  EXPECT_DOUBLE_EQ(Time(1, 2, t, {0x10, 0x00, 0x50, 0x51, 0x70}), (2 + 1 + 6 + 22 + 8) / 1000.0);
  // The walk stops behind the first 0x78.
  EXPECT_DOUBLE_EQ(Time(1, 2, t, {0x78, 0x10, 0x10}), 8 / 1000.0);
  EXPECT_DOUBLE_EQ(Time(1, 2, t, {0x10, 0x78, 0x10}), 10 / 1000.0);
}

TEST(ScanTime, GroupRunsStartWithEntry16) {
  auto t = Ramp();
  // Not type 18: the first PxGroup of a run costs entry 16, the others entry 2.
  EXPECT_DOUBLE_EQ(Time(1, 2, t, {0x20, 0x20, 0x20, 0x30, 0x20}), (17 + 3 + 3 + 4 + 17) / 1000.0);
  EXPECT_DOUBLE_EQ(Time(18, 2, t, {0x20, 0x20, 0x30}), (3 + 3 + 4) / 1000.0);
}

TEST(ScanTime, LoopsCountTheirBodyPlusOne) {
  std::array<double, 32> t{};
  const double skip = 0.1;
  t[1] = skip;
  // Type 18: PxSkip once as loop start and three times as loop end.
  EXPECT_DOUBLE_EQ(Time(18, 2, t, {0x14, 0x16, 2, 0}), (0.2 + 0.4 + 0.2 + 0.3) / 1000.0);
  t[1] = 1.0;  // above every minimum
  EXPECT_DOUBLE_EQ(Time(18, 2, t, {0x14, 0x16, 2, 0}), 4 / 1000.0);
  // Other types: first pass 0.55, middle 0.35, last 0.4 at level 1.
  t[1] = 0.0;
  t[0] = 1.0;
  // Loop of a PxSkip start and a body of one PxNormal closed by PxSkip, count 3:
  // start 0.2, then (0.55 + 1) + 2 x (0.35 + 1) + (0.4 + 1).
  EXPECT_DOUBLE_EQ(Time(1, 2, t, {0x14, 0x00, 0x16, 3, 0}), (0.2 + 1.55 + 2 * 1.35 + 1.4) / 1000.0);
  // Nested at level 2 the last pass takes 0.55.
  const double inner = 0.55 + 0.35 + 0.55;  // count 2 with an empty body
  const double expect = 0.2 + 0.2 + inner + 0.55 + 0.4;  // outer count 1: first and last pass of its body
  (void)expect;
  const Bytes nested = {0x14, 0x14, 0x16, 2, 0, 0x16, 0, 0};
  const double total = Time(1, 2, t, nested);
  // Outer body = the inner loop's time; outer passes: first + last (count 0 -> N = 0: no middle).
  EXPECT_DOUBLE_EQ(total, (0.2 + (0.55 + (0.2 + inner)) + (0.4 + (0.2 + inner))) / 1000.0);
}

TEST(ScanTime, AMarkDeeperThanTheDepthFolds) {
  std::array<double, 32> t{};
  t[0] = 1.0;
  // At depth 1 the second mark folds into the enclosing loop: both ends then
  // close one level each, and the second end finds level 0.
  double f = 0, total = 0;
  const Bytes p = {0x04, 0x04, 0x06, 1, 0, 0x00};
  EXPECT_EQ(Compute_scan_time(1, 1, t.data(), 6, p.data(), &f, &total), 1);
  EXPECT_EQ(Compute_scan_time(1, 2, t.data(), 6, p.data(), &f, &total), 0) << "a start never closed";
  EXPECT_EQ(total, -1.0);
  EXPECT_EQ(f, -1.0);
}

TEST(ScanTime, UnbalancedLoopsFail) {
  const auto t = Ramp();
  double f = 0, total = 0;
  const Bytes end_only = {0x10, 0x16, 1, 0};
  EXPECT_EQ(Compute_scan_time(1, 2, t.data(), 4, end_only.data(), &f, &total), 0);
  EXPECT_EQ(total, -1.0);
  const Bytes cut = {0x14, 0x16, 1};  // count bytes missing
  EXPECT_EQ(Compute_scan_time(1, 2, t.data(), 3, cut.data(), &f, &total), 0);
  EXPECT_EQ(Compute_scan_time(1, 2, nullptr, 3, cut.data(), &f, &total), 0);
}

TEST(ScanTime, TimeToTheFirstVseol) {
  const auto t = Ramp();
  double first = 0;
  EXPECT_DOUBLE_EQ(Time(1, 2, t, {0x10, 0xD0, 0x10, 0xD0, 0x70}, &first), (2 + 14 + 2 + 14 + 8) / 1000.0);
  EXPECT_DOUBLE_EQ(first, (2 + 14) / 1000.0);
  // A PxVSEOL loop: the time behind the whole loop.
  std::array<double, 32> z{};
  z[13] = 1.0;
  Time(1, 2, z, {0xD4, 0xD6, 1, 0, 0xD0}, &first);
  EXPECT_DOUBLE_EQ(first, (1.0 + 1.0 + 1.0) / 1000.0);
}

TEST(SumScanTime, BodyTimesCountPlusOne) {
  double t[18] = {};
  t[1] = 1.0;   // PxSkip
  t[0] = 2.0;   // PxNormal
  double total = 0;
  const Bytes p = {0x14, 0x00, 0x16, 3, 0, 0x78};
  // Start 1 at level 0; body: PxNormal 2 and the loop end 1 (at least 0.2), times 4.
  EXPECT_EQ(Sum_scan_program_time(6, 2, t, p.data(), &total), 1);
  EXPECT_DOUBLE_EQ(total, (1 + 4 * 3) / 1000.0);
  const Bytes bad = {0x16, 0, 0};
  EXPECT_EQ(Sum_scan_program_time(3, 2, t, bad.data(), &total), 0);
  // Group runs: entry 16 first, 17 when that first byte closes a loop.
  double g[18] = {};
  g[2] = 1;
  g[16] = 10;
  g[17] = 100;
  const Bytes groups = {0x20, 0x20, 0x44, 0x26, 0, 0};
  EXPECT_EQ(Sum_scan_program_time(6, 2, g, groups.data(), &total), 1);
  EXPECT_DOUBLE_EQ(total, (10 + 1 + 0 + 100) / 1000.0);
}

TEST(Fv131Table, LookupsBySensorAndSpeed) {
  double v = -1;
  EXPECT_EQ(Get_adc_timing_entry(94, 11, &v), 1) << "sensor 94 is read as 26, code 11 as 1000 kHz";
  EXPECT_DOUBLE_EQ(v, 3.55);
  EXPECT_EQ(Get_adc_timing_entry(8, 13, &v), 1);
  EXPECT_DOUBLE_EQ(v, 48.95);
  EXPECT_EQ(Get_adc_timing_entry(5, 7, &v), 1) << "150 kHz is missing: the sensor's first record";
  EXPECT_DOUBLE_EQ(v, 12.95);
  v = -7;
  EXPECT_EQ(Get_adc_timing_entry(77, 11, &v), 0);
  EXPECT_EQ(v, -7);
  const Scan_op_time_record* r = Find_scan_time_record(26, 0);
  ASSERT_NE(r, nullptr);
  EXPECT_DOUBLE_EQ(r->us[13], 2.75);
  EXPECT_DOUBLE_EQ(r->us[2], 0.2);
  EXPECT_DOUBLE_EQ(Find_scan_time_record(6, 13)->us[0], 0.2);
  EXPECT_DOUBLE_EQ(Find_scan_time_record(6, 0)->us[16], 0.45);
  const uint32_t khz[] = {1000, 100, 100, 100, 100, 100, 100, 150, 200, 430, 500, 1000, 2000, 5000, 1000};
  for (int32_t code = 0; code < 15; ++code) EXPECT_EQ(Adc_frequency_khz(code), khz[code]) << code;
}

TEST(Fv131Table, ProgramTimeUsesTheVersionsDepth) {
  // Sensor 5 at 1000 kHz: PxNormal 1, PxSkip 0.15.
  const Bytes p = {0x04, 0x14, 0x16, 1, 0, 0x06, 1, 0, 0x78};
  double v1 = 0, v5 = 0;
  // Versions from 5 nest two loops; below 5 the inner mark folds into the
  // outer loop, whose end then finds no open loop.
  ASSERT_EQ(Compute_scan_time_FV131(5, 5, 0, 9, p.data(), &v5), 1);
  // PxNormal start 1; outer body: PxSkip 0.15, inner body 0.2 twice, end 1; twice; frame end 0.15.
  EXPECT_DOUBLE_EQ(v5, (1 + 2 * (0.15 + 2 * 0.2 + 1) + 0.15) / 1000.0);
  EXPECT_EQ(Compute_scan_time_FV131(4, 5, 0, 9, p.data(), &v1), 0);
  const Bytes flat = {0x14, 0x16, 1, 0, 0x78};
  ASSERT_EQ(Compute_scan_time_FV131(4, 5, 0, 5, flat.data(), &v1), 1);
  EXPECT_DOUBLE_EQ(v1, (0.15 + 2 * 0.2 + 0.15) / 1000.0);
  double none = -3;
  EXPECT_EQ(Compute_scan_time_FV131(5, 77, 0, 9, p.data(), &none), 0);
  EXPECT_EQ(none, -3);
}

}  // namespace

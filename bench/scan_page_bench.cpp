// The readout-time estimate of a camera head's readout page (2048 x 2048
// sensor, 16 regions in four bands of four spans) beside one counting pass of
// the page builder, in the same run. The estimate counts, builds and
// interprets the page; the target is at most four counting passes.
#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

#include "heads/heads.h"
#include "scan/scan_page.h"
#include "test_family.h"

namespace {

struct Bench_object {
  test_family::Row row;
  test_family::Regions regions;
  Controller_object* o = Create_controller_Common(kFirstHeadType);

  Bench_object() {
    o->sensor_rows = 2048;
    o->sensor_columns = 2048;
    o->col_predummy = 8;
    o->col_postdummy = 8;
    o->controller_speed = 12;
    Scan_settings(o)->loop_chunk = 8;
    for (int32_t b = 0; b < 4; ++b)
      for (int32_t s = 0; s < 4; ++s)
        regions.add(100 + 500 * b, 355 + 500 * b, 1, 100 + 500 * s, 355 + 500 * s, 1);
    regions.attach(o);
    Build_intrapixel_times(o, nullptr);
    Set_scan_kind(o, kScanReadout);
  }
  ~Bench_object() {
    o->regions_by_x = nullptr;
    call_slot<int32_t>(o, kDestroy);
  }
};

void BM_CountingPass(benchmark::State& state) {
  Bench_object b;
  for (auto _ : state) {
    int32_t hn = 0, vn = 0;
    benchmark::DoNotOptimize(Build_scan_page(b.o, nullptr, &hn, nullptr, &vn));
    benchmark::DoNotOptimize(hn + vn);
  }
}
BENCHMARK(BM_CountingPass);

void BM_ComputeReadoutTime(benchmark::State& state) {
  Bench_object b;
  for (auto _ : state) {
    benchmark::DoNotOptimize(Compute_readout_time(b.o));
  }
  state.counters["ms"] = private_block(b.o)->scan_times[0];
}
BENCHMARK(BM_ComputeReadoutTime);

// The interpretation of the built page alone.
void BM_TimeOnly(benchmark::State& state) {
  Bench_object b;
  int32_t hn = 0, vn = 0;
  Build_scan_page(b.o, nullptr, &hn, nullptr, &vn);
  std::vector<uint16_t> h(static_cast<size_t>(hn) + 1), v(static_cast<size_t>(vn) + 1);
  Build_scan_page(b.o, h.data(), &hn, v.data(), &vn);
  state.counters["h"] = hn;
  state.counters["v"] = vn;
  for (auto _ : state) benchmark::DoNotOptimize(Compute_scan_page_time(b.o, h.data(), hn, v.data(), vn));
}
BENCHMARK(BM_TimeOnly);

// The two in alternation, each timed on its own: load from other work on
// the machine falls on both alike. The counter `ratio` is the estimate's
// time over the counting pass's (target: at most 4).
void BM_EstimateBesideCountingPass(benchmark::State& state) {
  Bench_object b;
  using Clock = std::chrono::steady_clock;
  Clock::duration counting{}, estimate{};
  for (auto _ : state) {
    const auto t0 = Clock::now();
    int32_t hn = 0, vn = 0;
    benchmark::DoNotOptimize(Build_scan_page(b.o, nullptr, &hn, nullptr, &vn));
    benchmark::DoNotOptimize(hn + vn);
    const auto t1 = Clock::now();
    benchmark::DoNotOptimize(Compute_readout_time(b.o));
    const auto t2 = Clock::now();
    counting += t1 - t0;
    estimate += t2 - t1;
  }
  state.counters["ratio"] = counting.count() > 0 ? static_cast<double>(estimate.count()) / counting.count() : 0.0;
}
BENCHMARK(BM_EstimateBesideCountingPass);

}  // namespace

BENCHMARK_MAIN();

// The Gulta readout page (counting pass and build) for 10 and 1000 regions
// on a 1024 x 2048 sensor: the regions stand in a grid of bands and spans,
// 8 x 8 pixels each, binned 2 x 2. The per-region time at 1000 regions
// should stay within twice that at 10 (the ratio counter of the last run).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <vector>

#include "core/lifecycle.h"
#include "core/manager.h"
#include "gulta/gulta.h"
#include "scan/scan_page.h"

namespace {

struct Rig {
  Controller_object* o = nullptr;
  std::vector<Access_rect_node> nodes;
  std::vector<uint16_t> h, v;
  explicit Rig(int n) {
    if (Get_chip_database() == nullptr) Bind_chip_database();
    o = Create_controller_Gulta(32);
    call_slot<int32_t>(o, kSet_sensor_type, int32_t{164});
    set_private_byte(o, 352, 0);
    const int bands = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(n))));
    const int per_band = (n + bands - 1) / bands;
    nodes.resize(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
      Access_rect_node& r = nodes[static_cast<size_t>(i)];
      const int band = i / per_band, span = i % per_band;
      r.x_start = 1 + band * (o->sensor_rows / bands);
      r.x_end = r.x_start + 7;
      r.y_start = 1 + span * (o->sensor_columns / per_band);
      r.y_end = r.y_start + 7;
      r.group_x = r.group_y = 2;
      r.x_next = i + 1 < n ? &nodes[static_cast<size_t>(i) + 1] : nullptr;
    }
    o->regions_by_x = &nodes[0];
    Set_scan_kind(o, kScanReadout);
  }
  ~Rig() {
    o->regions_by_x = nullptr;
    call_slot<int32_t>(o, kDestroy);
  }
  void Build() {
    int32_t hn = 0, vn = 0;
    Build_readout_scan_Gulta(o, nullptr, &hn, nullptr, &vn);
    h.resize(static_cast<size_t>(hn));
    v.resize(static_cast<size_t>(vn));
    Build_readout_scan_Gulta(o, h.data(), &hn, v.data(), &vn);
  }
};

double Seconds_per_region(int n, int rounds) {
  Rig rig(n);
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < rounds; ++i) rig.Build();
  const std::chrono::duration<double> d = std::chrono::steady_clock::now() - start;
  return d.count() / rounds / n;
}

void BM_GultaReadoutPage(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  Rig rig(n);
  for (auto _ : state) {
    rig.Build();
    benchmark::DoNotOptimize(rig.v.data());
  }
  state.counters["h_words"] = static_cast<double>(rig.h.size());
  state.counters["v_words"] = static_cast<double>(rig.v.size());
  state.counters["per_region"] = benchmark::Counter(
      static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_GultaReadoutPage)->Arg(10)->Arg(1000)->Unit(benchmark::kMicrosecond);

// Both sizes timed in the same run: per-region time at 1000 over that at 10.
void BM_GultaPerRegionRatio(benchmark::State& state) {
  double ratio = 0;
  for (auto _ : state) ratio = Seconds_per_region(1000, 20) / Seconds_per_region(10, 2000);
  state.counters["ratio_1000_to_10"] = ratio;
}
BENCHMARK(BM_GultaPerRegionRatio)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

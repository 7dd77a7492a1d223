// Writing a full readout program for 1, 10, 100 and 1000 regions on a
// 4096 x 4096 sensor: the regions stand in a grid of bands and spans, 16 x 16
// pixels each, binned 2 x 2. The cost should grow with the program, not with
// the square of the region count.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "core/controller_object.h"
#include "core/generic.h"
#include "core/memory.h"
#include "scan/readout_block.h"
#include "scan/writer.h"

namespace {

void BM_WriteReadout(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  auto* o = static_cast<Controller_object*>(Alloc_memory(sizeof(Controller_object)));
  Scan_readout_block* rb = Readout_block(o);
  rb->sensor_x_length = 4096;
  rb->sensor_y_length = 4096;
  rb->loop_depth = 2;
  rb->loop_preference = 2;
  rb->regions_flag = 1;
  Set_scan_program_kind(o, 1);
  const int bands = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(n))));
  const int per_band = (n + bands - 1) / bands;
  std::vector<Access_rect_node> nodes(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    Access_rect_node& r = nodes[static_cast<size_t>(i)];
    const int band = i / per_band, span = i % per_band;
    r.x_start = 1 + band * (4096 / bands);
    r.x_end = r.x_start + 15;
    r.y_start = 1 + span * (4096 / per_band);
    r.y_end = r.y_start + 15;
    r.group_x = r.group_y = 2;
    r.x_next = i + 1 < n ? &nodes[static_cast<size_t>(i) + 1] : nullptr;
  }
  o->regions_by_x = &nodes[0];
  std::vector<uint8_t> buffer(0x40000);
  Scan_code_request request;
  Init_scan_code_request(o, &request, 0, 0);
  request.size = static_cast<int32_t>(buffer.size());
  int32_t count = 0;
  for (auto _ : state) {
    Write_scan_control_code(o, &request, &count, buffer.data(), static_cast<int32_t>(buffer.size()));
    benchmark::DoNotOptimize(buffer.data());
  }
  state.counters["bytes"] = count;
  state.counters["per_region"] =
      benchmark::Counter(static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate |
                                                     benchmark::Counter::kInvert);
  Free_memory(o);
}
BENCHMARK(BM_WriteReadout)->Arg(1)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

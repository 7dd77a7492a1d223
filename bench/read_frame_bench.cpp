// Read_frame (method slot 4) of a generic controller on the PCI interface:
// frames of 2048 x 2048 16-bit pixels, locked, copied into the host's buffer
// as they stand and unlocked, under each orientation code (the code maps
// readout regions, not frame pixels, so every code is the same one copy).
// Beside it, in the same run, the same frame locked, copied by memcpy into
// the same host buffer and unlocked. The simulated DMA that brings each frame and the
// data check are not timed. Rates are the counter "MB": 10^6 bytes of frame
// data per second ("MB=8.1k/s" is 8100 MB/s).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <vector>

#include "core/controller_object.h"
#include "core/generic.h"
#include "core/lifecycle.h"
#include "core/memory.h"
#include "datacollect/kelda.h"
#include "platform/os.h"
#include "sim/dma_frames.h"
#include "sim/pci_card.h"

namespace {

constexpr int32_t kColumns = 2048, kRows = 2048;
constexpr uint32_t kFrameBytes = kColumns * kRows * 2;
constexpr uint32_t kRingFrames = 4;

// One generic controller opened on the simulated card through its slots.
struct Road {
  sim::SimPciSystem system{1};
  std::unique_ptr<sim::DmaCamera> camera;
  Controller_object* o = nullptr;
  std::vector<uint8_t> host = std::vector<uint8_t>(kFrameBytes);
  bool ok = false;

  Road() {
    os::use_virtual_clock(true, 0);
    os::set_system_version({os::kPlatformNt, 5, 1});
    system.set_buffer_pages(kRingFrames * kFrameBytes / 4096);
    o = static_cast<Controller_object*>(Alloc_memory(sizeof(Controller_object)));
    if (o == nullptr) return;
    Install_methods_Generic(o);
    call_slot<int32_t>(o, kSet_sensor_rows, kRows);
    call_slot<int32_t>(o, kSet_sensor_columns, kColumns);
    call_slot<int32_t>(o, kSet_image_height, kRows);  // the sensor-size words give the pixel count
    call_slot<int32_t>(o, kSet_image_width, kColumns);
    call_slot<int32_t>(o, kSet_no_controller_start, int32_t{1});  // no controller behind the card
    if (call_slot<int32_t>(o, kSet_interface_type, kInterfacePci, uint32_t{1}) != 1) return;
    call_slot<int32_t>(o, kAttach_port, int32_t{0});
    call_slot<int32_t>(o, kCheck_controller);
    if (call_slot<int32_t>(o, kInitialize) != 1) return;
    camera = std::make_unique<sim::DmaCamera>(system, 0);
    camera->set_frame(kColumns, kRows, 2, 0);
    ok = call_slot<int32_t>(o, kStart_acquisition) == 1;
  }
  ~Road() {
    if (o != nullptr) {
      call_slot<int32_t>(o, kStop_acquisition);
      Release_interface_binding(o);
      Free_memory(o);
    }
    os::use_virtual_clock(false);
  }
  Datacollect_object* dc() { return static_cast<Datacollect_object*>(o->datacollect); }
  // A new frame in the ring, reported by the data check (not timed).
  void deliver(benchmark::State& state) {
    state.PauseTiming();
    camera->send(1);
    uint32_t frames = 0;
    Kelda_CheckData(dc(), &frames);
    state.ResumeTiming();
  }
};

void Rate(benchmark::State& state) {
  state.counters["MB"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * kFrameBytes / 1e6, benchmark::Counter::kIsRate);
}

// Slot 4 with the orientation code of the argument.
void BM_ReadFrame(benchmark::State& state) {
  Road road;
  if (!road.ok) return state.SkipWithError("the road did not open");
  road.o->orientation = static_cast<int32_t>(state.range(0));
  for (auto _ : state) {
    road.deliver(state);
    void* r = call_slot<void*>(road.o, kRead_frame, static_cast<void*>(road.host.data()));
    if (r == nullptr) return state.SkipWithError("no frame");
    benchmark::DoNotOptimize(road.host.data());
    benchmark::ClobberMemory();
  }
  Rate(state);
}

// The measure: the same frame locked, copied by memcpy into the same buffer
// and unlocked through the data collection's exports, the calls Read_frame
// makes, so that the ratio shows what the slot adds to one plain copy.
void BM_MemcpyLockedFrame(benchmark::State& state) {
  Road road;
  if (!road.ok) return state.SkipWithError("the road did not open");
  for (auto _ : state) {
    road.deliver(state);
    void* frame = nullptr;
    Kelda_LockFrameData(road.dc(), &frame);
    if (frame == nullptr) return state.SkipWithError("no frame");
    std::memcpy(road.host.data(), frame, kFrameBytes);
    benchmark::DoNotOptimize(road.host.data());
    benchmark::ClobberMemory();
    Kelda_UnlockFrameData(road.dc(), 0);
  }
  Rate(state);
}

// The two in alternation, frame by frame, in one loop: a frame copied by
// Read_frame, the next locked, copied by memcpy and unlocked (in turn which
// goes first), each timed on its own. Load from other work on the machine
// then falls on both alike. The time is Read_frame's; the counter
// "vs_memcpy" is memcpy's time over Read_frame's (1 = as fast).
void BM_ReadFrameBesideMemcpy(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  Road road;
  if (!road.ok) return state.SkipWithError("the road did not open");
  road.o->orientation = static_cast<int32_t>(state.range(0));
  double read_s = 0, memcpy_s = 0;
  bool read_first = true;
  for (auto _ : state) {
    double read = 0;
    for (int turn = 0; turn < 2; ++turn) {
      road.camera->send(1);
      uint32_t frames = 0;
      Kelda_CheckData(road.dc(), &frames);
      const auto t0 = Clock::now();
      if ((turn == 0) == read_first) {
        if (call_slot<void*>(road.o, kRead_frame, static_cast<void*>(road.host.data())) == nullptr)
          return state.SkipWithError("no frame");
        benchmark::ClobberMemory();
        read = std::chrono::duration<double>(Clock::now() - t0).count();
      } else {
        void* frame = nullptr;
        Kelda_LockFrameData(road.dc(), &frame);
        if (frame == nullptr) return state.SkipWithError("no frame");
        std::memcpy(road.host.data(), frame, kFrameBytes);
        benchmark::ClobberMemory();
        Kelda_UnlockFrameData(road.dc(), 0);
        memcpy_s += std::chrono::duration<double>(Clock::now() - t0).count();
      }
    }
    read_first = !read_first;
    read_s += read;
    state.SetIterationTime(read);
  }
  Rate(state);
  state.counters["vs_memcpy"] = read_s > 0 ? memcpy_s / read_s : 0;
}

BENCHMARK(BM_MemcpyLockedFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadFrame)->DenseRange(0, 7)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadFrameBesideMemcpy)->DenseRange(0, 7)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

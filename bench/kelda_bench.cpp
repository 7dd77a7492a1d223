// Frames of 2048 x 2048 16-bit pixels through the PCI data path: the
// simulated card's DMA into the ring, the check, the lock, the copy into the
// host's buffer and the unlock; beside them a plain memcpy of the same frame.
// Rates are the counter "MB": 10^6 bytes of frame data per second (the
// library prints it as, for example, "MB=8.1k/s", that is 8100 MB/s).
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

#include "datacollect/kelda.h"
#include "platform/device.h"
#include "platform/os.h"
#include "port/dorvik.h"
#include "sim/dma_frames.h"
#include "sim/pci_card.h"

namespace {

constexpr uint32_t kColumns = 2048, kRows = 2048, kFrameBytes = kColumns * kRows * 2;
constexpr uint32_t kRingFrames = 4;

// One controller's data path over a simulated card.
struct Path {
  sim::SimPciSystem system{1};
  std::unique_ptr<sim::DmaCamera> camera;
  Physical_port* port = nullptr;
  Datacollect_object* dc = nullptr;
  std::vector<uint8_t> host = std::vector<uint8_t>(kFrameBytes);
  bool ok = false;

  Path() {
    os::use_virtual_clock(true, 0);
    os::set_system_version({os::kPlatformNt, 5, 1});
    system.set_buffer_pages(kRingFrames * kFrameBytes / 4096);
    port = Dorvik_Create_physical_port(11);
    dc = Kelda_Create_datacollect_object(kKindPciInitiator, kModeSequential);
    if (!port || !dc) return;
    Kelda_SetPhysicalPort(dc, port);
    Kelda_SetLongParam(dc, kDcBoard, 1);
    Kelda_SetLongParam(dc, kDcPixelsPerFrame, kColumns * kRows);
    Kelda_SetLongParam(dc, kDcBytesPerPixel, 2);
    Kelda_SetLongParam(dc, kDcFramesPerGroup, 1);
    camera = std::make_unique<sim::DmaCamera>(system, 0);
    camera->set_frame(kColumns, kRows, 2, 0);
    ok = Kelda_Initialize(dc) == 1 && Kelda_Enable(dc) == 1;
  }
  ~Path() {
    if (dc) Kelda_Destroy(dc);
    if (port) Dorvik_Destroy(port);
    os::use_virtual_clock(false);
  }
  // The host's step: check, lock, copy, unlock. False when no frame came.
  bool take() {
    uint32_t frames = 0;
    if (!(Kelda_CheckData(dc, &frames) & kStatusNewFrame) && frames == 0) return false;
    void* frame = nullptr;
    Kelda_LockFrameData(dc, &frame);
    if (!frame) return false;
    std::memcpy(host.data(), frame, kFrameBytes);
    Kelda_UnlockFrameData(dc, 0);
    return true;
  }
};

void rate(benchmark::State& state) {
  state.counters["MB"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * kFrameBytes / 1e6, benchmark::Counter::kIsRate);
}

// The whole road of a frame: simulated DMA, check, lock, copy, unlock.
void BM_PciPathFrame(benchmark::State& state) {
  Path path;
  if (!path.ok) return state.SkipWithError("no data path");
  for (auto _ : state) {
    path.camera->send(1);
    if (!path.take()) return state.SkipWithError("no frame");
    benchmark::DoNotOptimize(path.host.data());
  }
  rate(state);
}

// The simulated DMA alone (the camera drawing its pattern and the card
// writing it into the ring); the host hands each frame straight back.
void BM_SimulatedDma(benchmark::State& state) {
  Path path;
  if (!path.ok) return state.SkipWithError("no data path");
  for (auto _ : state) {
    path.camera->send(1);
    state.PauseTiming();
    uint32_t frames = 0;
    Kelda_CheckData(path.dc, &frames);
    void* frame = nullptr;
    Kelda_LockFrameData(path.dc, &frame);
    Kelda_UnlockFrameData(path.dc, 0);
    state.ResumeTiming();
  }
  rate(state);
}

// The host's step alone: check, lock, copy into the host buffer, unlock.
void BM_CheckLockCopyUnlock(benchmark::State& state) {
  Path path;
  if (!path.ok) return state.SkipWithError("no data path");
  for (auto _ : state) {
    state.PauseTiming();
    path.camera->send(1);
    state.ResumeTiming();
    if (!path.take()) return state.SkipWithError("no frame");
    benchmark::DoNotOptimize(path.host.data());
  }
  rate(state);
}

// The same frame copied by a plain memcpy straight out of the ring slot the
// DMA just filled, into the same host buffer: the measure for the host's
// step above (the check, lock and unlock around it are not timed).
void BM_MemcpyAfterDma(benchmark::State& state) {
  Path path;
  if (!path.ok) return state.SkipWithError("no data path");
  uint32_t slot = 0;
  for (auto _ : state) {
    state.PauseTiming();
    path.camera->send(1);
    state.ResumeTiming();
    std::memcpy(path.host.data(), path.system.buffer() + static_cast<size_t>(slot) * kFrameBytes, kFrameBytes);
    benchmark::DoNotOptimize(path.host.data());
    benchmark::ClobberMemory();
    state.PauseTiming();
    uint32_t frames = 0;
    Kelda_CheckData(path.dc, &frames);
    void* frame = nullptr;
    Kelda_LockFrameData(path.dc, &frame);
    if (frame != path.system.buffer() + static_cast<size_t>(slot) * kFrameBytes)
      return state.SkipWithError("the frame is not where the ring puts it");
    Kelda_UnlockFrameData(path.dc, 0);
    slot = (slot + 1) % kRingFrames;
    state.ResumeTiming();
  }
  rate(state);
}

// A plain memcpy of one frame from a ring of the same size into a host
// buffer; the frame is written just before it is copied, as by a DMA.
void BM_MemcpyFrame(benchmark::State& state) {
  std::vector<uint8_t> ring(static_cast<size_t>(kRingFrames) * kFrameBytes, 1);
  std::vector<uint8_t> host(kFrameBytes);
  uint32_t slot = 0;
  for (auto _ : state) {
    uint8_t* from = ring.data() + static_cast<size_t>(slot) * kFrameBytes;
    state.PauseTiming();
    std::memset(from, static_cast<int>(slot), kFrameBytes);
    state.ResumeTiming();
    std::memcpy(host.data(), from, kFrameBytes);
    slot = (slot + 1) % kRingFrames;
    benchmark::DoNotOptimize(host.data());
    benchmark::ClobberMemory();
  }
  rate(state);
}

BENCHMARK(BM_MemcpyFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemcpyAfterDma)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CheckLockCopyUnlock)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SimulatedDma)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PciPathFrame)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

// The kvwdm2k driver's own work per frame beside a memcpy of the same
// 2048 x 2048 16-bit frame, in one run: the frame's two interrupts (header
// and end marks of a split in mode 3) through the interrupt controller, the
// service routine and the DPC with its frame count, the image-data status
// request and the frame-counter request through the platform's device calls.
// The card's DMA of the frame is not timed. Target: at most 5% of the copy.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <cstring>
#include <memory>
#include <vector>

#include "kernel/manager.h"
#include "kvwdm2k.h"
#include "platform/device.h"
#include "platform/os.h"
#include "platform/sync.h"
#include "sim/kvcard.h"

namespace {

constexpr uint32_t kColumns = 2048, kRows = 2048, kFrameBytes = kColumns * kRows * 2;

struct Rig {
  std::unique_ptr<sim::KvCard> card;
  kn::LoadedDriver* driver = nullptr;
  kn::PnpCard* pnp = nullptr;
  os::DeviceHandle h = os::kInvalidDeviceHandle;
  os::EventHandle events[4] = {};
  uint8_t* buffer = nullptr;
  bool ok = false;

  Rig() {
    os::use_virtual_clock(true, 0);
    os::set_ui_sink([](os::UiEvent, const std::string&, const std::string&, unsigned) { return 1; });
    sim::KvCard::Config c;
    c.width = 64;
    c.height = 2;
    card = std::make_unique<sim::KvCard>(c);
    driver = kn::load_driver(DriverEntry, "kvwdm2k");
    pnp = driver ? kn::add_card(driver) : nullptr;
    if (!pnp || kn::start_card(pnp, card->resources()) != kn::kSuccess) return;
    std::string link = static_cast<kvwdm2k::Device_extension*>(kn::card_device(pnp)->extension)->link_text;
    h = os::open_device(("\\\\.\\" + link.substr(link.rfind('\\') + 1)).c_str(), os::DeviceOpen{});
    uint32_t in[5] = {0};
    for (int i = 0; i < 4; ++i) in[1 + i] = events[i] = os::create_event(true, false, nullptr);
    uint16_t result = 1;
    uint32_t got = 0;
    os::device_io_control(h, 0x223E88, in, 20, &result, 2, &got);
    buffer = static_cast<uint8_t*>(aligned_alloc(4096, 16 * 4096));
    uint32_t count = 16 * 4096;
    os::device_io_control(h, 0x223E9D, &count, 4, buffer, count, &got);
    uint32_t split[4] = {256, 16 * 4096, 1, 3};
    ok = result == 0 && os::device_io_control(h, 0x223EC4, split, 16, nullptr, 0, &got);

  }
  ~Rig() {
    uint32_t got = 0;
    os::device_io_control(h, 0x223E84, nullptr, 0, nullptr, 0, &got);
    os::close_device(h);
    for (auto e : events) os::close_event(e);
    if (pnp) kn::remove_card(pnp);
    kn::unload_driver(driver);
    card.reset();
    free(buffer);
    os::set_ui_sink(nullptr);
    os::use_virtual_clock(false);
  }
};

void BM_DriverWorkPerFrame(benchmark::State& state) {
  // One card for every run: the driver's device names are never given twice.
  static Rig rig;
  if (!rig.ok) {
    state.SkipWithError("driver did not start");
    return;
  }
  uint32_t status[3], counters[2], got = 0;
  for (auto _ : state) {
    rig.card->status_word(0);  // header mark
    rig.card->status_word(0);  // end mark
    os::device_io_control(rig.h, 0x223E94, nullptr, 0, status, 12, &got);
    os::device_io_control(rig.h, 0x223EE0, nullptr, 0, counters, 8, &got);
    benchmark::DoNotOptimize(status);
    benchmark::DoNotOptimize(counters);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DriverWorkPerFrame);

void BM_FrameCopy(benchmark::State& state) {
  std::vector<uint8_t> from(kFrameBytes, 0x5A), to(kFrameBytes);
  for (auto _ : state) {
    memcpy(to.data(), from.data(), kFrameBytes);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FrameCopy);

}  // namespace

BENCHMARK_MAIN();

// A register write of a type-27 camera head over the simulated GigE head:
// through the framework's writer (protection check, register log with the
// log off, software-write record) beside the same write straight to the
// port without the diagnostics, in the same run. BM_RegisterWriteBesideBare
// runs the two in alternation, block by block, each timed on its own, and
// gives the counter "vs_bare" (the median over the blocks of the framework's
// time over the bare write's; the target is at most 1.05).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "core/controller_object.h"
#include "core/lifecycle.h"
#include "core/manager.h"
#include "diag/diag_heads.h"
#include "heads/heads.h"
#include "platform/os.h"
#include "port/dorvik.h"
#include "sim/camera_head.h"
#include "sim/gige_device_entry.h"

namespace {

constexpr uint32_t kTriggerRegister = 58;
constexpr int kBlock = 32;

struct Bench_head {
  std::shared_ptr<sim::CameraHead> head;
  Controller_object* o = nullptr;
  std::string folder;
  bool ok = false;

  Bench_head() {
    os::use_virtual_clock(true, 0);
    os::set_ui_sink([](os::UiEvent, const std::string&, const std::string&, unsigned) { return 1; });
    char name[] = "/tmp/register_benchXXXXXX";
    if (mkdtemp(name) == nullptr) return;
    folder = name;
    os::set_host_folder(folder);
    os::set_windows_folder(folder);  // no "quelldiag.ini": every log off
    if (Get_chip_database() == nullptr && Bind_chip_database() != 1) return;
    gige::HeadIdentity id;
    id.mac_address = "[00-50-C2-00-00-27]";
    id.ip_address = "[192.0.2.27]";
    id.adapter_id = "{adapter-1}";
    id.access_mode = 3;
    head = sim::CameraHead::plug(sim::head_profiles::base(), id);
    sim::Publish_gige_head(id);
    o = Create_controller_Common(kFirstHeadType);
    ok = o != nullptr && call_slot<int32_t>(o, kSet_interface_type, kInterfaceGige, int32_t{1}) == 1 &&
         Register_diag().register_log_control == 0;
  }
  ~Bench_head() {
    if (o != nullptr) call_slot<int32_t>(o, kDestroy);
    head.reset();
    sim::GigeHead::unplug_all();
    Set_gige_device_table(nullptr, 0);
    os::set_ui_sink({});
    os::set_windows_folder("");
    if (!folder.empty()) std::system(("rm -rf " + folder).c_str());
    os::use_virtual_clock(false);
  }
  Physical_port* port() const { return Head_port(o); }
};

Bench_head& Head() {
  static Bench_head h;
  return h;
}

// The head's access log would grow without end; it is emptied between blocks.
void Trim_log(Bench_head& h) { h.head->registers().log().clear(); }

// Blocks of writes of the trigger register through `write`.
template <typename Write>
void Write_blocks(benchmark::State& state, Write write) {
  Bench_head& h = Head();
  if (!h.ok) return state.SkipWithError("no head");
  uint32_t v = 0;
  for (auto _ : state) {
    for (int i = 0; i < kBlock; ++i)
      if (!write(h.port(), ++v & 0xFF)) state.SkipWithError("write failed");
    state.PauseTiming();
    Trim_log(h);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kBlock);
}

void BM_RegisterWriteWithDiagnostics(benchmark::State& state) {
  Write_blocks(state, [](Physical_port* p, uint32_t v) { return Write_camera_register(kTriggerRegister, v, p) == 1; });
}

void BM_RegisterWriteBare(benchmark::State& state) {
  Write_blocks(state, [](Physical_port* p, uint32_t v) { return Dorvik_Output(p, kTriggerRegister, v) != 0; });
}

void BM_RegisterWriteBesideBare(benchmark::State& state) {
  Bench_head& h = Head();
  if (!h.ok) return state.SkipWithError("no head");
  using Clock = std::chrono::steady_clock;
  std::vector<double> ratios;
  uint32_t v = 0;
  auto with = [&] {
    const auto t0 = Clock::now();
    for (int i = 0; i < kBlock; ++i) Write_camera_register(kTriggerRegister, ++v & 0xFF, h.port());
    return std::chrono::duration<double>(Clock::now() - t0).count();
  };
  auto bare = [&] {
    const auto t0 = Clock::now();
    for (int i = 0; i < kBlock; ++i) Dorvik_Output(h.port(), kTriggerRegister, ++v & 0xFF);
    return std::chrono::duration<double>(Clock::now() - t0).count();
  };
  bool diag_first = true;
  for (auto _ : state) {
    // The order alternates so that neither side always runs on a warmer path.
    double a = 0, b = 0;
    if (diag_first) {
      a = with();
      b = bare();
    } else {
      b = bare();
      a = with();
    }
    diag_first = !diag_first;
    Trim_log(h);
    if (b > 0) ratios.push_back(a / b);
    state.SetIterationTime(a);
  }
  // The median block ratio: a block hit by other load on the machine counts once.
  std::sort(ratios.begin(), ratios.end());
  state.counters["vs_bare"] = ratios.empty() ? 0.0 : ratios[ratios.size() / 2];
}

BENCHMARK(BM_RegisterWriteWithDiagnostics);
BENCHMARK(BM_RegisterWriteBare);
BENCHMARK(BM_RegisterWriteBesideBare)->UseManualTime();

}  // namespace

BENCHMARK_MAIN();

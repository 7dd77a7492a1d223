// The open-time table load of a camera head (the legacy status page and a
// DAC offsets table of 4 KB) over the simulated GigE head: from NVRAM by the
// command method, and from the cache files "bindata_%d.bin" beside the host,
// in the same run. The counter "bytes" is the table bytes loaded per second.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/controller_object.h"
#include "core/lifecycle.h"
#include "core/manager.h"
#include "diag/diag_heads.h"
#include "heads/dac_table.h"
#include "heads/heads.h"
#include "heads/nvram_store.h"
#include "platform/os.h"
#include "sim/camera_head.h"
#include "sim/gige_device_entry.h"

namespace {

constexpr int32_t kGulta = 32;
constexpr int32_t kDacWords = 12 + 2048;

std::vector<uint8_t> Legacy_page() {
  std::vector<uint8_t> p = {'Z', 'Z', 0, 1, 0, 0, 0, 0};
  const char serial[] = "BENCH01";
  p.insert(p.end(), {0xE0, 0x06, static_cast<uint8_t>(sizeof serial - 1)});
  p.insert(p.end(), serial, serial + sizeof serial - 1);
  uint16_t sum = 0;
  for (size_t i = 8; i < p.size(); ++i) sum = static_cast<uint16_t>(sum + p[i]);
  p[4] = static_cast<uint8_t>(sum >> 8);
  p[5] = static_cast<uint8_t>(sum);
  p[7] = static_cast<uint8_t>(p.size());
  return p;
}

// A Gulta-type head opened on the simulated head, its tables in NVRAM and
// recorded in the page info table.
struct Bench_head {
  std::shared_ptr<sim::CameraHead> head;
  Controller_object* o = nullptr;
  std::string folder;
  int32_t table_bytes = 0;
  bool ok = false;

  Bench_head() {
    os::use_virtual_clock(true, 0);
    os::set_ui_sink([](os::UiEvent, const std::string&, const std::string&, unsigned) { return 1; });
    char name[] = "/tmp/nvram_benchXXXXXX";
    if (mkdtemp(name) == nullptr) return;
    folder = name;
    os::set_host_folder(folder);
    if (Get_chip_database() == nullptr && Bind_chip_database() != 1) return;
    sim::HeadProfile profile = sim::head_profiles::base();
    profile.head_code = 0x3000;
    profile.chip = 98;
    gige::HeadIdentity id;
    id.mac_address = "[00-50-C2-00-00-32]";
    id.ip_address = "[192.0.2.32]";
    id.adapter_id = "{adapter-1}";
    id.access_mode = 3;
    head = sim::CameraHead::plug(profile, id);
    sim::Publish_gige_head(id);
    o = Create_controller_Family(kGulta);
    if (o == nullptr || call_slot<int32_t>(o, kSet_interface_type, kInterfaceGige, int32_t{1}) != 1) return;
    std::vector<uint16_t> dac = {1, 0, kGulta, 98, 64, 16, 32, 16, 32, 8, 32, 8};
    while (dac.size() < static_cast<size_t>(kDacWords)) dac.push_back(static_cast<uint16_t>(dac.size()));
    const auto page = Legacy_page();
    ok = call_slot<int32_t>(o, kWrite_nvram, int32_t{1}, int32_t{0}, page.data(), static_cast<int32_t>(page.size())) &&
         call_slot<int32_t>(o, kWrite_nvram, int32_t{604}, int32_t{0}, dac.data(), kDacWords * 2);
    table_bytes = static_cast<int32_t>(page.size()) + kDacWords * 2;
  }
  ~Bench_head() {
    if (o != nullptr) call_slot<int32_t>(o, kDestroy);
    head.reset();
    sim::GigeHead::unplug_all();
    Set_gige_device_table(nullptr, 0);
    os::set_ui_sink({});
    if (!folder.empty()) std::system(("rm -rf " + folder).c_str());
    os::use_virtual_clock(false);
  }
  void use_cache(bool on) {
    private_block(o)->cache_nvram = on ? 1 : 0;
    set_private_byte(o, kPByteLoadFromBinFile, on ? 1 : 0);
  }
};

Bench_head& Head() {
  static Bench_head h;
  return h;
}

void Load(benchmark::State& state, bool cached) {
  Bench_head& h = Head();
  if (!h.ok) {
    state.SkipWithError("no head");
    return;
  }
  h.use_cache(cached);
  if (cached) Load_constants_and_tables_by_type(h.o, nullptr);  // writes the cache files
  for (auto _ : state) {
    if (Load_constants_and_tables_by_type(h.o, nullptr) != 1) state.SkipWithError("load failed");
  }
  state.counters["bytes"] = benchmark::Counter(static_cast<double>(h.table_bytes) * state.iterations(),
                                               benchmark::Counter::kIsRate);
}

void BM_LoadTablesFromNvram(benchmark::State& state) { Load(state, false); }
void BM_LoadTablesFromCache(benchmark::State& state) { Load(state, true); }

BENCHMARK(BM_LoadTablesFromNvram)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadTablesFromCache)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

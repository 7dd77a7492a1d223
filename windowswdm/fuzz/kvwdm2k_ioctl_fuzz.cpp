// Request fuzzer of the kvwdm2k driver: control requests with codes from the
// driver's table and random ones, sizes from 0 to past each limit, null
// buffers, mailbox reads and writes, and card events (DMA, error answers,
// status words, abort ends, held DPCs) in between. Every caller buffer lies
// between guard bytes. It stops the run on a byte changed outside a caller's
// buffer, an answer longer than its buffer, a DMA write into a page not
// locked, a request left uncompleted, or a reference or page lock left
// behind once the camera is closed.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "control_codes.h"
#include "kernel/manager.h"
#include "kvwdm2k.h"
#include "platform/device.h"
#include "platform/os.h"
#include "platform/sync.h"
#include "sim/kvcard.h"

namespace {

struct Input {
  const uint8_t* data;
  size_t size;
  size_t at = 0;
  bool empty() const { return at >= size; }
  uint8_t byte() { return at < size ? data[at++] : 0; }
  uint32_t number(int bytes) {
    uint32_t v = 0;
    for (int i = 0; i < bytes; ++i) v |= uint32_t(byte()) << (8 * i);
    return v;
  }
};

[[noreturn]] void fault(const char* what) {
  fprintf(stderr, "kvwdm2k fuzz: %s\n", what);
  abort();
}

constexpr uint32_t kGuard = 64;
constexpr uint8_t kFill = 0xE7;

// A caller buffer between guards, page-aligned when asked, so that DMA into
// it can be told apart from DMA past it.
struct Guarded {
  explicit Guarded(uint32_t n, bool aligned = false) : size(n) {
    span = kGuard + n + kGuard;
    if (aligned) {
      pre = 4096;
      span = pre + n + 4096;
      base = static_cast<uint8_t*>(aligned_alloc(4096, (span + 4095) & ~4095u));
    } else {
      pre = kGuard;
      base = static_cast<uint8_t*>(malloc(span));
    }
    memset(base, kFill, span);
  }
  ~Guarded() {
    check();
    free(base);
  }
  uint8_t* data() { return base + pre; }
  void check() const {
    for (uint32_t i = 0; i < pre; ++i)
      if (base[i] != kFill) fault("a byte before a caller buffer changed");
    for (uint32_t i = pre + size; i < span; ++i)
      if (base[i] != kFill) fault("a byte past a caller buffer changed");
  }
  uint32_t size, span, pre;
  uint8_t* base;
};

struct Harness {
  kn::LoadedDriver* driver = nullptr;
  kn::PnpCard* pnp = nullptr;
  std::unique_ptr<sim::KvCard> card;
  os::DeviceHandle handle = os::kInvalidDeviceHandle;
};

Harness* g_harness = nullptr;

Harness& harness() {
  if (g_harness) return *g_harness;
  os::use_virtual_clock(true, 1000);
  os::set_ui_sink([](os::UiEvent, const std::string&, const std::string&, unsigned) { return 1; });
  auto* h = new Harness;
  sim::KvCard::Config config;
  config.port_base = 0xA000;
  config.vector = 40;
  config.width = 32;
  config.height = 8;
  h->card = std::make_unique<sim::KvCard>(config);
  h->driver = kn::load_driver(DriverEntry, "kvwdm2k");
  if (!h->driver) fault("driver did not load");
  h->pnp = kn::add_card(h->driver);
  if (!h->pnp || kn::start_card(h->pnp, h->card->resources()) != kn::kSuccess) fault("card did not start");
  auto* ext = static_cast<kvwdm2k::Device_extension*>(kn::card_device(h->pnp)->extension);
  std::string link = ext->link_text;
  std::string name = "\\\\.\\" + link.substr(link.rfind('\\') + 1);
  h->handle = os::open_device(name.c_str(), os::DeviceOpen{});
  if (h->handle == os::kInvalidDeviceHandle) fault("link did not open");
  g_harness = h;
  return *h;
}

uint32_t pick_code(Input& in) {
  uint8_t b = in.byte();
  if (b < 0xE0) return kvwdm2k::code_of(kvwdm2k::kControlCodes[b % kvwdm2k::kControlCodeCount]);
  if (b < 0xF0) return kvwdm2k::code_of(kvwdm2k::kControlCodes[b % kvwdm2k::kControlCodeCount]) ^ (1u + (b & 3));
  return in.number(4);
}

std::vector<os::EventHandle> g_events;  // made by this input

void control(Harness& h, Input& in, std::vector<std::unique_ptr<Guarded>>& keep) {
  uint32_t code = pick_code(in);
  uint8_t flags = in.byte();
  uint32_t in_size = in.byte() % 41;  // past the longest input (20)
  uint32_t out_size = flags & 0x80 ? in.number(2) % 4200 : in.byte() % 300;
  bool direct = (code & 3) == kn::kMethodInDirect || (code & 3) == kn::kMethodOutDirect;
  auto input = std::make_unique<Guarded>(in_size);
  for (uint32_t i = 0; i < in_size; ++i) input->data()[i] = in.byte();
  // Camera open gets the handles of real events now and then.
  if (kvwdm2k::find_control_code(code) && kn::control_function(code) == 0xFA2 && in_size >= 20 && (flags & 1)) {
    for (int i = 0; i < 4; ++i) {
      os::EventHandle e = os::create_event(true, false, nullptr);
      g_events.push_back(e);
      memcpy(input->data() + 4 + 4 * i, &e, 4);
    }
  }
  auto output = std::make_unique<Guarded>(out_size, direct);
  const void* in_ptr = (flags & 2) ? nullptr : input->data();
  void* out_ptr = (flags & 4) ? nullptr : output->data();
  uint32_t returned = 0xDEAD;
  os::device_io_control(h.handle, code, in_ptr, in_size, out_ptr, out_size, &returned);
  if (returned > out_size) fault("an answer longer than its buffer");
  input->check();
  output->check();
  // A buffer the acquisition may still use lives until the camera is closed.
  keep.push_back(std::move(output));
}

void card_event(Harness& h, Input& in) {
  switch (in.byte() % 9) {
    case 0:
      h.card->transfer(in.number(2) % 8192);
      break;
    case 1:
      h.card->error_answer(in.byte());
      break;
    case 2:
      h.card->status_word(in.number(2));
      break;
    case 3:
      h.card->extended_status(in.number(2));
      break;
    case 4:
      h.card->finish_abort();
      break;
    case 5:
      kn::hold_dpcs(in.byte() & 1);
      break;
    case 6:
      kn::run_dpcs();
      break;
    case 7:
      os::advance_clock(in.byte() % 8);
      break;
    case 8:
      h.card->hold_busy(in.byte() & 1);
      break;
  }
}

void mailbox(Harness& h, Input& in) {
  bool is_write = in.byte() & 1;
  uint32_t size = in.number(2) % 4200;
  Guarded buf(size);
  for (uint32_t i = 0; i < size && !in.empty(); ++i) buf.data()[i] = in.byte();
  uint32_t done = 0;
  if (is_write)
    os::write_device(h.handle, buf.data(), size, &done);
  else
    os::read_device(h.handle, buf.data(), size, &done);
  if (done > size) fault("a transfer longer than its buffer");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Harness& h = harness();
  Input in{data, size};
  std::vector<std::unique_ptr<Guarded>> keep;
  int events_before = os::open_event_handles();
  for (int op = 0; op < 64 && !in.empty(); ++op) {
    uint8_t kind = in.byte() % 4;
    if (kind <= 1)
      control(h, in, keep);
    else if (kind == 2)
      card_event(h, in);
    else
      mailbox(h, in);
  }
  // Close the camera: its references and page locks go, the card writes nowhere.
  kn::hold_dpcs(false);
  kn::run_dpcs();
  h.card->hold_busy(false);
  uint32_t returned = 0;
  os::device_io_control(h.handle, kvwdm2k::code_of(kvwdm2k::kControlCodes[0]), nullptr, 0, nullptr, 0, &returned);
  h.card->transfer(8192);
  for (const auto& s : kn::stray_accesses()) {
    fprintf(stderr, "stray %s at 0x%08x, %u bytes\n", s.write ? "write" : "read", s.bus_address, s.length);
    fault("DMA into a page not locked");
  }
  if (kn::live_object_references() != 0) fault("an event reference left after close");
  if (kn::locked_pages() != 0) fault("pages left locked after close");
  if (kn::uncompleted_requests() != 0) fault("a request left uncompleted");
  if (kn::critical_region_depth() != 0) fault("a critical region left open");
  keep.clear();
  for (os::EventHandle e : g_events) os::close_event(e);
  g_events.clear();
  if (os::open_event_handles() != events_before) fault("an event handle left open");
  return 0;
}

// Takes the harness down again (for a test program that replays the corpus
// among other tests).
void kvwdm2k_fuzz_teardown() {
  if (!g_harness) return;
  os::close_device(g_harness->handle);
  kn::remove_card(g_harness->pnp);
  kn::unload_driver(g_harness->driver);
  g_harness->card.reset();
  delete g_harness;
  g_harness = nullptr;
  os::set_ui_sink(nullptr);
  os::use_virtual_clock(false);
}

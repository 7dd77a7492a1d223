// The replies of GigE camera heads, as the device finder and the GigE camera
// link take them: the address texts the vendor's finder reports for each
// head and its adapter (any bytes, any length, duplicates), and the answers
// a head gives on its command channel to register reads (short, missing,
// refused). The input is the heads' script.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/discovery.h"
#include "core/lifecycle.h"
#include "fuzz_check.h"
#include "fuzz_script.h"
#include "gige/head.h"
#include "platform/os.h"
#include "port/dorvik.h"

namespace {

std::string Text(Fuzz_script& s) {
  const std::vector<uint8_t> b = s.bytes(s.up_to(40));
  return std::string(b.begin(), b.end());
}

class Scripted_head : public gige::CameraHead {
 public:
  explicit Scripted_head(Fuzz_script& s) {
    id_.mac_address = Text(s);
    id_.ip_address = Text(s);
    id_.adapter_id = Text(s);
    id_.adapter_ip = Text(s);
    id_.adapter_mask = Text(s);
    id_.access_mode = s.byte();
  }
  gige::HeadIdentity identity() const override { return id_; }
  bool link_up() const override { return true; }
  void attach(gige::FrameSink*) override {}
  bool serial_send(uint32_t, const uint8_t*, uint32_t) override { return (Device_script().byte() & 7) != 0; }
  uint32_t serial_receive(uint32_t, uint8_t* out, uint32_t length) override {
    return static_cast<uint32_t>(Device_script().copy_to(out, Device_script().up_to(length)));
  }
  void serial_reset(uint32_t) override {}
  bool has_extension(uint32_t) const override { return (Device_script().byte() & 1) != 0; }

 private:
  gige::HeadIdentity id_;
};

bool Terminated(const char* text, size_t size) { return std::memchr(text, '\0', size) != nullptr; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return 0;
  Fuzz_device_run run(data, size, 1000);
  Fuzz_script& script = Fuzz_device_run::script();
  Reset_gige_tables();
  const uint32_t heads = 1 + script.up_to(3);
  for (uint32_t i = 0; i < heads; ++i) gige::register_head(std::make_shared<Scripted_head>(script));

  const int32_t listed = Find_gige_devices();
  int32_t count = -1, adapters = -1;
  const Gige_found_device* devices = Gige_devices(&count);
  const Gige_found_adapter* adapter = Gige_adapters(&adapters);
  FUZZ_CHECK(listed >= 0 && count >= 0 && count <= kGigeTableEntries);
  FUZZ_CHECK(adapters >= 0 && adapters <= kGigeAdapterEntries);
  for (int32_t i = 0; i < count; ++i)
    FUZZ_CHECK(Terminated(devices[i].first_text, sizeof devices[i].first_text) &&
               Terminated(devices[i].second_text, sizeof devices[i].second_text) &&
               Terminated(devices[i].long_text, sizeof devices[i].long_text));
  for (int32_t i = 0; i < adapters; ++i)
    FUZZ_CHECK(Terminated(adapter[i].ip_text, sizeof adapter[i].ip_text) &&
               Terminated(adapter[i].adapter_id, sizeof adapter[i].adapter_id));

  if (count > 0) {
    // The first camera's link, from its table entry as the interface set-up
    // hands it over.
    GigE_device_record record{};
    record.device_id = devices[0].device_id;
    std::memcpy(record.text_a, devices[0].second_text, sizeof record.text_a);
    std::memcpy(record.text_b, devices[0].first_text, sizeof record.text_b);
    std::memcpy(record.text_c, devices[0].long_text, sizeof record.text_c);
    record.device_count = static_cast<uint32_t>(count);
    record.camera_index = 1;
    Physical_port* port =
        Dorvik_Create_physical_port_ex(kPortGige, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&record)));
    if (port != nullptr) {
      for (int op = 0; op < 12 && !script.done(); ++op) {
        const uint32_t reg = 1 + script.up_to(0x3FF);
        if (script.byte() & 1) {
          const uint32_t v = Dorvik_Input(port, reg);
          FUZZ_CHECK(v <= 0xFFFF || v == 0xFFFFFFFFu);
        } else {
          const uint32_t asked = script.up_to(256);
          std::vector<uint8_t> buffer(asked);  // exactly what is asked for
          FUZZ_CHECK(Dorvik_Input_Multiple(port, reg, buffer.data(), asked) <= asked);
        }
      }
      Dorvik_Destroy(port);
    }
  }
  gige::unregister_all_heads();
  Reset_gige_tables();
  return 0;
}

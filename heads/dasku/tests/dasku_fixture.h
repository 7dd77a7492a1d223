#pragma once
// A Dasku head (type 28 or 35) on the simulated head's Dasku table, with
// the tables its flash may hold (sim/dasku_head.h builds them).
#include "dasku/dasku.h"
#include "head_fixture.h"
#include "sim/dasku_head.h"

namespace dasku_test {

namespace img = sim::dasku_images;

class DaskuTest : public HeadTest {
 protected:
  DaskuTest() : HeadTest(sim::head_profiles::dasku({})) {}

  // A new head of the fixture on the link (the object, if any, destroyed).
  void Plug(const sim::DaskuFixture& f) {
    if (o != nullptr) call_slot<int32_t>(o, kDestroy);
    o = nullptr;
    head.reset();
    sim::GigeHead::unplug_all();
    fixture_ = f;
    profile_ = sim::head_profiles::dasku(f);
    gige::HeadIdentity id;
    id.mac_address = "[00-50-C2-00-00-28]";
    id.ip_address = "[192.0.2.28]";
    id.adapter_id = "{adapter-1}";
    id.access_mode = 3;
    head = sim::CameraHead::plug(profile_, id);
    sim::Publish_gige_head(id);
  }
  void Load_dac_table(int32_t delays = 9) {
    const int32_t speeds = fixture_.type == 35 ? 5 : 6;
    head->flash().load(img::kDacTableAddress, img::Dac_offsets_image(fixture_.type, img::Dac_shape(fixture_.type, speeds, delays)));
  }
  void Load_dac_image(const std::vector<uint8_t>& b) { head->flash().load(img::kDacTableAddress, b); }
  void Load_emgain(const std::vector<uint8_t>& b) { head->flash().load(img::kEmgainAddress, b); }
  // Creates and opens on the simulated head; the access log starts empty.
  Controller_object* Open_dasku(int32_t expect = 1) {
    o = Create_controller_Dasku(fixture_.type);
    EXPECT_NE(o, nullptr);
    EXPECT_EQ(Call<int32_t>(kSet_interface_type, kInterfaceGige, int32_t{1}), expect);
    log().clear();
    Shown_diag_messages().clear();
    return o;
  }
  Controller_object* Open_demo(int32_t type) {
    o = Create_controller_Dasku(type);
    EXPECT_NE(o, nullptr);
    EXPECT_EQ(Call<int32_t>(kSet_interface_type, kInterfaceDemo, int32_t{0}), 1);
    return o;
  }
  Dasku_csc_record* Csc() { return Dasku_csc(o); }
  Dasku_ext_record* Ext() { return Dasku_ext(o); }
  int32_t Set(int32_t code, int32_t v) { return Call<int32_t>(kSetLongParam, code, v); }
  int32_t Get(int32_t code) {
    int32_t v = -12345;
    EXPECT_EQ(Call<int32_t>(kGetLongParam, code, &v), 1) << code;
    return v;
  }
  // Writes of one register (or of all registers from..to), in order.
  Lines Writes_of(uint32_t reg, uint32_t last = 0) {
    Lines out;
    if (last == 0) last = reg;
    for (const std::string& w : Writes()) {
      unsigned r = 0;
      if (std::sscanf(w.c_str(), "W 0x%x=", &r) == 1 && r >= reg && r <= last) out.push_back(w);
    }
    return out;
  }
  std::vector<std::string> Messages() {
    std::vector<std::string> m;
    for (const auto& d : Shown_diag_messages()) m.push_back(d.text);
    return m;
  }
  sim::DaskuFixture fixture_;
};

}  // namespace dasku_test

// The Dasku camera object: creation words of both products, the open with
// its refusals, firmware flags and start-up writes, the camera control word,
// register 58, the type-35 settle wait, the rate lists per product and
// sensor, parameters with their results and marks, and the programming order.
#include <algorithm>

#include "dasku_fixture.h"
#include "platform/os.h"

namespace dasku_test {
namespace {

// Fixture for tests that plug in a simulated head, open the camera object on it and compare
// register writes, marks or fields. The helpers decode rate masks, reduce the write log to an
// order of registers and replace the scan builders with a tiny page.
class DaskuCamera : public DaskuTest {
 protected:
  // A default-constructed fixture is the type-28 head with sensor 151, so tests write that case as
  // empty braces and use this helper for the other product.
  static sim::DaskuFixture Type35(uint16_t chip = 135) {
    sim::DaskuFixture f;
    f.type = 35;
    f.chip = chip;
    return f;
  }
  std::vector<int32_t> Rates(uint32_t mask) {
    // A 32-bit mask cannot yield more than 32 codes, so the array is large enough for any mask.
    int32_t codes[32];
    const int32_t n = List_adc_rates(mask, codes);
    return std::vector<int32_t>(codes, codes + n);
  }
  // The registers written, each once, in the order of their first write.
  std::vector<uint32_t> Register_order() {
    std::vector<uint32_t> regs;
    for (const std::string& w : Writes()) {
      unsigned r = 0;
      // Log lines that are not register writes do not match the pattern and are passed over.
      if (std::sscanf(w.c_str(), "W 0x%x=", &r) != 1) continue;
      if (std::find(regs.begin(), regs.end(), r) == regs.end()) regs.push_back(r);
    }
    return regs;
  }
  // Part 2 brings the intrapixel and scan programs: until then a one-word
  // page stands for each scan program, and the bits are cleared.
  static int32_t One_word_page(Controller_object*, uint16_t* h, int32_t* hn, uint16_t* v, int32_t* vn) {
    if (h != nullptr) h[0] = 0x8000;
    if (v != nullptr) v[0] = 0x8000;
    *hn = *vn = 1;
    return 1;
  }
  // Call it after the open, since it works on the open object and removes the marks that creation
  // set. Without the intrapixel and clean marks, programming does not need code files.
  void Clear_program_bits() {
    for (int32_t type : {28, 35}) {
      Head_family_row* row = Head_family(type);
      saved_[type - 28] = *row;
      row->build_readout_scan = One_word_page;
      // Both builders are replaced in both family rows, so a test can program either product.
      row->build_clean_scan = One_word_page;
    }
    patched_ = true;
    o->Hw_update_mask &= ~(kHwIntrapixel | kHwCleanPatterns);
    // The ROI mark belongs to the readout mask and has to be cleared separately from the hardware
    // marks.
    o->Readout_update_mask &= ~kRoRoi;
  }
  void TearDown() override {
    if (patched_)
      for (int32_t type : {28, 35}) *Head_family(type) = saved_[type - 28];
    DaskuTest::TearDown();
  }
  // Indexed by type minus 28: type 28 uses element 0 and type 35 element 7, hence 8 elements.
  Head_family_row saved_[8] = {};
  bool patched_ = false;
};

// ---- Creation -------------------------------------------------------------------------------
TEST_F(DaskuCamera, CreationWordsOfBothProducts) {
  struct Creation_case {
    int32_t type;
    uint32_t csc_mask;
    int32_t family_option;  // private word 311
    bool start_override;
  };
  // The products differ in three of the checked values: type 35 has the additional group bit 0x10,
  // a family option of 1 and its own start method.
  for (const Creation_case& c : {Creation_case{28, 0x0F, 0, false}, Creation_case{35, 0x1F, 1, true}}) {
    SCOPED_TRACE(c.type);
    o = Create_controller_Dasku(c.type);
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->controller_type, c.type);
    EXPECT_EQ(Csc()->mask, c.csc_mask);
    EXPECT_EQ(Csc()->gain, 3);
    EXPECT_EQ(Csc()->port, kDaskuEmPort);
    EXPECT_EQ(Csc()->em_gain, 1);
    EXPECT_EQ(Csc_word(Csc(), 4), 0x1083u);
    EXPECT_EQ(Csc_word(Csc(), 27), 0x82DBu);
    EXPECT_EQ(Ext()->board_mask, 3u);
    EXPECT_EQ(Ext()->settle_ms, 1000);
    EXPECT_EQ(Ext()->emccd_value1, 8);
    EXPECT_EQ(Ext()->max_gain, 1000.0);
    EXPECT_EQ(o->Hw_update_mask, 0x85F3Du);
    EXPECT_EQ(o->Readout_update_mask, 0x3Fu);
    EXPECT_EQ(o->controller_speed, 19);
    EXPECT_EQ(o->timing_mode, 3);
    EXPECT_EQ(o->ad_converter, 8);
    EXPECT_EQ(P()->gain_offset_index, 7);
    EXPECT_EQ(P()->analog_gains, 3);
    EXPECT_EQ(P()->option_mask, 1);
    EXPECT_EQ(P()->family_option, c.family_option);
    EXPECT_EQ(get_private_byte(o, 1220), 1);
    EXPECT_EQ(get_byte(o, kBVClockCurrent), 1);
    EXPECT_EQ(P()->pbc_mode, 2);
    // Compares the truth of the override with the expectation, so the test also fails if type 28
    // receives the type-35 start method.
    EXPECT_EQ(o->slot[kStart_controller] == reinterpret_cast<Controller_method>(&Start_controller_Dasku), c.start_override);
    EXPECT_EQ(o->slot[kProgram_controller], reinterpret_cast<Controller_method>(&Program_controller_Dasku));
    call_slot<int32_t>(o, kDestroy);
    // The pointer is dead after the destroy call, so it is cleared before the next case.
    o = nullptr;
  }
  // A type that is neither 28 nor 35 yields no object.
  EXPECT_EQ(Create_controller_Dasku(29), nullptr);
}

// ---- Opening --------------------------------------------------------------------------------
TEST_F(DaskuCamera, OpenRefusesOtherInterfacesAndHeadCodes) {
  struct Refusal {
    int32_t object_type;
    sim::DaskuFixture head;
    int32_t interface;
  };
  // The first two cases pair each object with the other product's head on the right interface. The
  // third has a matching head, so only the interface number can cause the refusal.
  for (const Refusal& c : {Refusal{28, Type35(), kInterfaceGige}, Refusal{35, sim::DaskuFixture{}, kInterfaceGige},
                           Refusal{28, sim::DaskuFixture{}, 23}}) {
    SCOPED_TRACE(testing::Message() << c.object_type << " on " << c.head.type << " interface " << c.interface);
    Plug(c.head);
    o = Create_controller_Dasku(c.object_type);
    EXPECT_EQ(Call<int32_t>(kSet_interface_type, c.interface, int32_t{1}), 0);
    EXPECT_EQ(o->status, kObjStatusInvalidValue);
  }
}

TEST_F(DaskuCamera, UnsupportedSensorEndsTheOpenWithFirmwareFlagsSet) {
  Plug(Type35(151));  // 151 is a type-28 sensor only
  // The table is made available on purpose: a null DAC group then shows that the open ended before
  // reading it, and not that there was nothing to read.
  Load_dac_table();
  o = Create_controller_Dasku(35);
  EXPECT_EQ(Call<int32_t>(kSet_interface_type, kInterfaceGige, int32_t{1}), 0);
  EXPECT_EQ(o->status, kObjStatusInvalidValue);
  EXPECT_EQ(P()->dac_groups[3], nullptr);  // no table read
  // These flags are set although the open fails, which pins the order: firmware flags first,
  // sensor check second.
  EXPECT_EQ(Ext()->wide_intrapixel, 1);
  EXPECT_EQ(P()->scan_paging, 1);
  EXPECT_EQ(Ext()->reg616_offered, 1);
}

TEST_F(DaskuCamera, FirmwareFlagsByRevisionAndRegister616) {
  struct Flag_case {
    int32_t type;
    uint16_t revision, reg616;
    int32_t paging, wide;
    uint8_t offered, value;
  };
  // 767 and 768 lie on the two sides of the paging limit. 1024 has the wide memory on type 28,
  // while type 35 has both at revision 0x100. A register value of 2 means the parameter is not
  // offered; 0 and 1 are taken as its value.
  const Flag_case cases[] = {{28, 767, 0, 0, 0, 1, 0},  {28, 768, 1, 1, 0, 1, 1}, {28, 1024, 2, 1, 1, 0, 0},
                             {35, 0x100, 1, 1, 1, 1, 1}};
  for (const Flag_case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.type << " revision " << c.revision << " 0x616=" << c.reg616);
    sim::DaskuFixture f = c.type == 35 ? Type35() : sim::DaskuFixture{};
    f.revision = c.revision;
    f.reg616 = c.reg616;
    Plug(f);
    Open_dasku();
    EXPECT_EQ(P()->fpga_revision, c.revision);
    EXPECT_EQ(P()->scan_paging, c.paging);
    EXPECT_EQ(Ext()->wide_intrapixel, c.wide);
    EXPECT_EQ(Ext()->reg616_offered, c.offered);
    EXPECT_EQ(Ext()->reg616_value, c.value);
    Parameter_info info{};
    EXPECT_EQ(Call<int32_t>(kIsAvail, int32_t{359}, &info), c.offered);
    if (c.offered != 0) {
      EXPECT_EQ(Get(359), c.value);
      // A change writes 0x616 at once; the same value writes nothing.
      EXPECT_EQ(Set(359, c.value), 1);
      EXPECT_TRUE(Writes_of(0x616).empty());
      // Starting from 0 the test sets 7 and expects 1 in the register, so a nonzero value is
      // reduced to 1 before it is written.
      EXPECT_EQ(Set(359, c.value != 0 ? 0 : 7), 1);
      EXPECT_EQ(Writes_of(0x616), (Lines{W(0x616, c.value != 0 ? 0 : 1)}));
    } else {
      EXPECT_EQ(Set(359, 1), 0);
    }
  }
}

TEST_F(DaskuCamera, DemoOpenMakesUpTheHeadAndReadsNothing) {
  struct Demo_case {
    int32_t type;
    int32_t system_id;
    std::vector<int32_t> em, normal;
    int32_t em_current, normal_current;
  };
  // The default picks follow the rules of a real head: type 28 takes the second-last EM rate and
  // the first normal one, 13 and 6, and type 35 takes the last of each list, 21 and 11.
  const Demo_case cases[] = {{28, 0x1000 + 151, {13, 19}, {6, 11, 13}, 13, 6},
                             {35, 0x4800 + 135, {13, 19, 21}, {6, 11}, 21, 11}};
  for (const Demo_case& c : cases) {
    SCOPED_TRACE(c.type);
    Open_demo(c.type);
    EXPECT_EQ(P()->system_id, c.system_id);
    EXPECT_EQ(P()->fpga_revision, 0x100);
    EXPECT_EQ(Rates(Csc()->rates_em), c.em);
    EXPECT_EQ(Rates(Csc()->rates_normal), c.normal);
    EXPECT_EQ(Csc()->rate_em, c.em_current);
    EXPECT_EQ(Csc()->rate_normal, c.normal_current);
    // The object starts on the EM port, so the active speed is the EM rate.
    EXPECT_EQ(o->controller_speed, c.em_current);
    EXPECT_EQ(Ext()->reg616_offered, 0);
    call_slot<int32_t>(o, kDestroy);
    o = nullptr;
  }
}

TEST_F(DaskuCamera, Type28StartUpWritesAndConfigurationFileNames) {
  for (int32_t type : {28, 35}) {
    SCOPED_TRACE(type);
    Plug(type == 35 ? Type35() : sim::DaskuFixture{});
    o = Create_controller_Dasku(type);
    // Must be set between creation and the open, because the configuration file is looked for
    // during the open.
    set_private_byte(o, kPByteConfAtStart, 1);
    ASSERT_EQ(Call<int32_t>(kSet_interface_type, kInterfaceGige, int32_t{1}), 1);
    // Neither "dasku_config.txt" nor "dk2_config.txt" is there.
    EXPECT_EQ(o->Diag_argument_cells[4], 22);
    if (type == 28) {
      EXPECT_EQ(Writes_of(0x600, 0x604),
                (Lines{W(0x600, 0xF), W(0x602, 0), W(0x604, 0x120F), W(0x604, 0x2D00), W(0x604, 0x3E84),
                       W(0x604, 0x4330), W(0x604, 0x52BD), W(0x604, 0x6D80), W(0x604, 0x7E80), W(0x604, 0x82BD)}));
    } else {
      // The type-35 open writes none of these registers at start-up.
      EXPECT_TRUE(Writes_of(0x600, 0x604).empty());
    }
  }
  // A refused start-up write stops the rest and fails the open.
  Plug({});
  // The third write to 0x604 is refused. The count of two below shows that the writes before it
  // went out and that none followed.
  head->refuse_write(0x604, 3);
  o = Create_controller_Dasku(28);
  EXPECT_EQ(Call<int32_t>(kSet_interface_type, kInterfaceGige, int32_t{1}), 0);
  EXPECT_EQ(Writes_of(0x604).size(), 2u);
}

TEST_F(DaskuCamera, OptionItemOfTheLegacyPage) {
  struct Item_case {
    uint16_t chip;
    bool has_item;
    int32_t mask;  // Option_mask after the open
  };
  // S151 offers modes 1 and 3 (9); S135 1, 2, 3 (11) and its chip flag code 2
  // keeps bit 0x20.
  for (const Item_case& c : {Item_case{151, true, 9 | 0x40}, Item_case{135, true, 11 | 0x60}, Item_case{135, false, 11}}) {
    SCOPED_TRACE(testing::Message() << c.chip << (c.has_item ? " with" : " without"));
    sim::DaskuFixture f;
    f.chip = c.chip;
    f.legacy_page = img::Legacy_page(c.has_item, 0x60, -65.0, "DK1234");
    Plug(f);
    Open_dasku();
    EXPECT_EQ(P()->option_mask, c.mask);
  }
}

// ---- Rate lists -------------------------------------------------------------------------------
TEST_F(DaskuCamera, RateListsAndDefaultsByProductAndSensor) {
  struct List_case {
    const char* name;
    sim::DaskuFixture f;
    std::vector<int32_t> em, normal;
    int32_t em_default, normal_default;
  };
  sim::DaskuFixture one;
  // A single rate leaves no second-last entry to pick, so the default has to fall back to the only
  // one.
  one.rates_em = 0x2000;
  sim::DaskuFixture s136;
  s136.chip = 136;
  sim::DaskuFixture s178;
  s178.chip = 178;
  sim::DaskuFixture hs = Type35();
  // The mask has 15 bits set and the expected list has 15 codes. The order is that of the bits and
  // not of the code numbers, so 26 stands between 12 and 13.
  hs.rates_em = 0xFFFE;  // every type-35 rate
  const List_case cases[] = {
      {"28, sensor 151: second-last and first", {}, {11, 13, 19}, {6, 11, 13}, 13, 6},
      {"28, sensor 136: last", s136, {11, 13, 19}, {6, 11, 13}, 19, 13},
      {"28, sensor 178: EM port only", s178, {11, 13, 19}, {}, 13, 0},
      {"28, one EM rate: index 0", one, {19}, {6, 11, 13}, 19, 6},
      {"35, sensor 135", hs, {6, 8, 10, 11, 12, 26, 13, 27, 25, 19, 29, 21, 30, 22, 33}, {11, 19}, 33, 19},
      {"35, sensor 178", Type35(178), {13, 19, 21}, {}, 19, 0},
  };
  for (const List_case& c : cases) {
    SCOPED_TRACE(c.name);
    Plug(c.f);
    Open_dasku();
    EXPECT_EQ(Rates(Csc()->rates_em), c.em);
    EXPECT_EQ(Rates(Csc()->rates_normal), c.normal);
    EXPECT_EQ(Csc()->default_rate_em, c.em_default);
    EXPECT_EQ(Csc()->rate_em, c.em_default);
    EXPECT_EQ(Csc()->default_rate_normal, c.normal_default);
    EXPECT_EQ(o->controller_speed, c.em_default);
    Parameter_info info{};
    ASSERT_EQ(Call<int32_t>(kIsAvail, int32_t{95}, &info), 1);
    EXPECT_EQ(info.count, static_cast<int32_t>(c.em.size()));
    EXPECT_EQ(info.default_value, c.em_default);
    // A sensor without normal-port rates must refuse the switch to port 4.
    if (c.normal.empty()) { EXPECT_EQ(Set(228, 4), 0); }
    // The system report's port blocks read the same masks (6 LN, 7 EM).
    const Head_family_row* row = Head_family_of(o);
    EXPECT_EQ(Rates(row->get_port_rate_mask(o, 7)), c.em);
    EXPECT_EQ(Rates(row->get_port_rate_mask(o, 6)), c.normal);
  }
}

TEST_F(DaskuCamera, SpeedSetterRefusesRatesOutsideTheList) {
  Plug({});
  Open_dasku();
  EXPECT_EQ(Set(95, 6), 0);  // a normal-port rate
  EXPECT_EQ(o->status, kObjStatusInvalidValue);
  // A later valid speed is accepted although the refusal left status 8.
  EXPECT_EQ(Set(95, 19), 1);
  EXPECT_EQ(o->controller_speed, 19);
  EXPECT_EQ(Csc()->rate_em, 19);
  EXPECT_EQ(Call<int32_t>(kSet_controller_ad_converter, int32_t{9}), 1);
  EXPECT_EQ(Call<int32_t>(kSet_controller_ad_converter, int32_t{10}), 0);
}

// ---- Parameters ----------------------------------------------------------------------------
TEST_F(DaskuCamera, ParameterSetsWithResultsAndMarks) {
  struct Param_case {
    int32_t type;
    int32_t code, value, result;
    uint32_t csc, hw, ro;  // marks added
  };
  // The expected marks are exact, so an additional mark fails as well as a missing one. Where both
  // products appear with the same parameter, type 35 adds the group bit 0x10.
  const Param_case cases[] = {
      {28, 89, 0, 1, 0, 0, 0},
      {28, 89, 2, 2, 0, 0, 0},
      {28, 95, 19, 1, 0xF, 0x5004, kRoRoi},
      {28, 95, 13, 1, 0x1 | 0x4 | 0x8, 0, 0},  // the same rate: only the parameter's marks
      {28, 95, 21, 0, 0, 0, 0},
      {28, 220, 2, 1, 0xD, 0x4000, 0},
      {35, 220, 2, 1, 0x1D, 0x4000, 0},
      {28, 220, 4, 0, 0, 0, 0},
      {28, 512, 1, 1, 0xD, 0x4000, 0},
      {28, 228, 4, 1, 0x5 | 0xC, 0x5704, kRoRoi},  // with the normal port's vertical clock (547)
      {35, 228, 4, 1, 0x5 | 0x1C, 0x5704, kRoRoi | kRoTimingMode},
      {28, 228, 3, 0, 0, 0, 0},
      {28, 318, 2, 1, 0x3, 0, 0},
      {28, 318, 1001, 0, 0, 0, 0},
      {28, 547, 3, 1, 0xC, 0x700, kRoRoi},
      {35, 547, 3, 1, 0x1C, 0x700, kRoRoi},
      {28, 547, 4, 0, 0, 0, 0},
      {28, 269, 3, 0, 0, 0, 0},
  };
  for (const Param_case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.type << ": " << c.code << " = " << c.value);
    Plug(c.type == 35 ? Type35() : sim::DaskuFixture{});
    Open_dasku();
    // Creation leaves marks in the three masks, so they are cleared after the open to leave just
    // those added by the set.
    Csc()->mask = 0;
    o->Hw_update_mask = 0;
    o->Readout_update_mask = 0;
    EXPECT_EQ(Set(c.code, c.value), c.result);
    EXPECT_EQ(Csc()->mask, c.csc);
    EXPECT_EQ(o->Hw_update_mask, c.hw);
    EXPECT_EQ(o->Readout_update_mask, c.ro);
  }
}

TEST_F(DaskuCamera, PortSwitchKeepsEachPortsVerticalClock) {
  Plug({});
  Open_dasku();
  EXPECT_EQ(get_byte(o, kBVClockCurrent), 1);
  // From here the two ports hold different indices: 2 is stored for the EM port while the normal
  // port still has its own 3.
  ASSERT_EQ(Set(547, 2), 1);
  ASSERT_EQ(Set(228, 4), 1);
  EXPECT_EQ(get_byte(o, kBVClockCurrent), 3);  // the normal port's own (S151: 3)
  EXPECT_EQ(get_byte(o, kBVClockDefault), 3);
  EXPECT_EQ(P()->gain_offset_index, 6);
  EXPECT_EQ(o->controller_speed, 6);
  EXPECT_EQ(Rates(static_cast<uint32_t>(o->speed_mask)), (std::vector<int32_t>{6, 11, 13}));
  ASSERT_EQ(Set(547, 0), 1);
  ASSERT_EQ(Set(228, 5), 1);
  // The EM index set before the switch comes back, although the current index was changed to 0 on
  // the other port in between.
  EXPECT_EQ(get_byte(o, kBVClockCurrent), 2);
  EXPECT_EQ(get_byte(o, kBVClockDefault), 1);
  EXPECT_EQ(o->controller_speed, 13);
  ASSERT_EQ(Set(228, 4), 1);
  EXPECT_EQ(get_byte(o, kBVClockCurrent), 0);
  // Without the per-port memory the index stays.
  set_private_byte(o, 1220, 0);
  ASSERT_EQ(Set(228, 5), 1);
  // The EM port had 2 stored, but with byte 1220 at 0 the index 0 of the normal port stays in
  // force.
  EXPECT_EQ(get_byte(o, kBVClockCurrent), 0);
}

TEST_F(DaskuCamera, SensorModesChangeGeometryAndTimingMode) {
  sim::DaskuFixture f;
  f.chip = 135;
  Plug(f);
  Open_dasku();
  // Set by hand so the two mode changes can be told apart: mode 3 leaves it at 1, mode 2 then
  // forces 3.
  o->timing_mode = 1;
  ASSERT_EQ(Set(85, 3), 1);
  EXPECT_EQ(o->sensorMode, 3);
  EXPECT_EQ(o->timing_mode, 1);  // mode 3 keeps timing mode 1
  // Cleared so that the marks checked below come from the change to mode 2 alone.
  o->Readout_update_mask = 0;
  ASSERT_EQ(Set(85, 2), 1);
  EXPECT_EQ(o->timing_mode, 3);
  EXPECT_EQ(o->Readout_update_mask & (kRoTimingModeB | kRoRoi | kRoTimingMode), kRoTimingModeB | kRoRoi | kRoTimingMode);
  EXPECT_EQ(o->sensor_rows, get_private_word(o, 313));
  EXPECT_EQ(o->param59, get_private_word(o, 316));
  // S135 offers modes 1, 2 and 3 only.
  EXPECT_EQ(Set(85, 9), 0);
  Parameter_info info{};
  ASSERT_EQ(Call<int32_t>(kIsAvail, int32_t{85}, &info), 1);
  EXPECT_EQ(info.count, 3);
  EXPECT_EQ(info.default_value, 2);
}

TEST_F(DaskuCamera, OptionHooksOfTheSensorSetUps) {
  struct Hook_case {
    const char* name;
    uint16_t chip;
    int32_t mode;  // sensor mode while asked
    int32_t code;
    int32_t result, count, access;
    double default_value;
    int32_t item0;  // the first enumeration item (-1: not asked)
  };
  const Hook_case cases[] = {
      {"S151 sensor modes", 151, 1, 85, 1, 2, 2, 1, 1},
      {"S151 logic-out signal", 151, 1, 66, 1, 7, 2, 8, 12},
      {"S151 timing mode", 151, 1, 107, 1, 3, 2, 1, 1},
      {"S178 sensor modes", 178, 1, 85, 1, 3, 2, 2, 2},
      {"S178 port: EM only, read-only", 178, 1, 228, 1, 1, 1, 5, 5},
      {"S135 frame dump in mode 1", 135, 1, 354, 1, 1, 2, 1, -1},
      {"S135 frame dump refused in mode 2", 135, 2, 354, 0, 0, 0, 0, -1},
      {"Default row count", 144, 1, 126, 1, 1, 2, 1, -1},
  };
  for (const Hook_case& c : cases) {
    SCOPED_TRACE(c.name);
    sim::DaskuFixture f;
    f.chip = c.chip;
    Plug(f);
    Open_dasku();
    // The mode is stored directly and not through parameter 85, so only the answer of the hook
    // depends on it and no other effect of a mode change comes in.
    o->sensorMode = c.mode;
    Parameter_info info{};
    ASSERT_EQ(IsAvail_Dasku(o, c.code, &info), c.result);
    // A refused parameter has nothing to describe, so the fields are compared only when it is
    // available.
    if (c.result == 1) {
      EXPECT_EQ(info.count, c.count);
      EXPECT_EQ(info.access, c.access);
      EXPECT_EQ(info.default_value, c.default_value);
    }
    if (c.item0 >= 0) {
      int32_t v = -1;
      EXPECT_EQ(GetEnumParm_Dasku(o, c.code, 0, &v), 1);
      EXPECT_EQ(v, c.item0);
    }
  }
}

// ---- Camera control word and register 58 ------------------------------------------------------
TEST_F(DaskuCamera, CameraControlWords) {
  struct Word_case {
    const char* name;
    int32_t type;
    uint16_t revision;
    int32_t port, gain, rate, em_gain, mode;
    int32_t word;
  };
  // Rows are chosen to differ in few inputs. The two EM rows for 20 and 30 MHz change just the
  // rate, and their words 0x10B and 0x12B differ by 0x20.
  const Word_case cases[] = {
      {"28 EM, DAC 0, not the fastest, new firmware", 28, 0x400, 5, 3, 13, 1, 1, 0x3F},
      {"28 EM, fastest, old firmware", 28, 767, 5, 2, 19, 500, 1, 0x09},
      {"28 normal, low gain, last rate, frame transfer", 28, 0x400, 4, 1, 13, 500, 2, 0xA4},
      {"35 EM, DAC 0, 5 MHz", 35, 0x100, 5, 3, 13, 1, 1, 0x1DF},
      {"35 EM, 20 MHz", 35, 0x100, 5, 3, 21, 500, 1, 0x10B},
      {"35 EM, 30 MHz", 35, 0x100, 5, 3, 22, 500, 1, 0x12B},
      {"35 normal, 1 MHz", 35, 0x100, 4, 2, 11, 500, 1, 0x85},
  };
  for (const Word_case& c : cases) {
    SCOPED_TRACE(c.name);
    sim::DaskuFixture f = c.type == 35 ? Type35() : sim::DaskuFixture{};
    f.revision = c.revision;
    Plug(f);
    Open_dasku();
    ASSERT_EQ(Set(228, c.port), 1);
    ASSERT_EQ(Set(220, c.gain), 1);
    // Stored after the port has been set, because the port switch replaces the active speed with
    // that port's own rate. The fields are written directly so that no range check or further mark
    // interferes.
    o->controller_speed = c.rate;
    Csc()->em_gain = c.em_gain;
    o->sensorMode = c.mode;
    // Drops the writes made by the open and the setters, leaving just the one of the update.
    log().clear();
    ASSERT_EQ(c.type == 35 ? Update_camctrl_DaskuHS(o) : Update_camctrl_Dasku(o), 1);
    EXPECT_EQ(Writes(), (Lines{W(0x600, static_cast<uint32_t>(c.word))}));
  }
}

TEST_F(DaskuCamera, TriggerControlWordAddsBits82InModesOneAndTwo) {
  Plug({});
  Open_dasku();
  struct Trigger_case {
    int32_t mode, flag_a;
    int32_t extra;
  };
  for (const Trigger_case& c : {Trigger_case{1, 1, 0x82}, Trigger_case{2, 1, 0x82}, Trigger_case{3, 1, 0},
                                Trigger_case{1, 0, 0}}) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << " flag " << c.flag_a);
    o->sensorMode = c.mode;
    P()->trigger_flag_a = c.flag_a;
    log().clear();
    ASSERT_EQ(Update_timing_mode_Dasku(o), 1);
    // The base word comes from the composing function itself, so this test pins only the bits
    // added on top. They appear in modes 1 and 2 and need the trigger flag.
    EXPECT_EQ(Writes(), (Lines{W(58, static_cast<uint32_t>(Compose_trigger_control_word(o) | c.extra))}));
  }
}

// ---- Type-35 settle wait ------------------------------------------------------------------------
TEST_F(DaskuCamera, SettleWaitAfterSpeedChangesOnTheVirtualClock) {
  struct Settle_case {
    int32_t from, to;
    bool armed;
  };
  // 10 MHz (19), 20 MHz (21), 30 MHz (22).
  for (const Settle_case& c : {Settle_case{19, 21, true}, Settle_case{21, 19, false}, Settle_case{21, 22, true}}) {
    SCOPED_TRACE(testing::Message() << c.from << " to " << c.to);
    sim::DaskuFixture f = Type35();
    // Bits 10, 12 and 14 offer the codes 19, 21 and 22, which are the rates the cases use.
    f.rates_em = 0x5400;
    Plug(f);
    Load_dac_table();
    Open_dasku();
    ASSERT_EQ(Set(95, c.from), 1);
    Clear_program_bits();
    ASSERT_EQ(Call<int32_t>(kProgram_controller), 1);
    // Selecting the first rate may have armed the wait already, so it is cleared to observe the
    // second change alone.
    Ext()->settle_pending = 0;
    const uint32_t programmed = Ext()->program_tick;
    os::sleep_ms(300);
    ASSERT_EQ(Set(95, c.to), 1);
    EXPECT_EQ(Ext()->settle_pending, c.armed ? 1 : 0);
    ASSERT_EQ(Call<int32_t>(kStart_controller), 1);
    // The wait runs from the programming tick and not from the speed change. 300 ms have passed
    // when the start is called, so an armed start waits for the remaining 700 and an unarmed one
    // adds nothing.
    EXPECT_EQ(os::tick_count() - programmed, c.armed ? 1000u : 300u);
    // The start uses up the pending flag, whether or not it had to wait.
    EXPECT_EQ(Ext()->settle_pending, 0);
    call_slot<int32_t>(o, kStop_controller);
  }
}

TEST_F(DaskuCamera, SpeedClassFollowsTheRate) {
  sim::DaskuFixture f = Type35();
  f.rates_em = 0x5400;
  Plug(f);
  Open_dasku();
  struct Class_case {
    int32_t rate, speed_class;
  };
  // The class is not the plain ratio of the rates: 10, 20 and 30 MHz give 1, 4 and 6. The type-35
  // pre-clean page multiplies its line length by this value.
  for (const Class_case& c : {Class_case{19, 1}, Class_case{21, 4}, Class_case{22, 6}}) {
    ASSERT_EQ(Set(95, c.rate), 1);
    EXPECT_EQ(Ext()->speed_class, c.speed_class) << c.rate;
  }
}

// ---- Programming ----------------------------------------------------------------------------
TEST_F(DaskuCamera, ProgrammingWritesEveryStepInOrder) {
  Plug({});
  Load_dac_table();
  Open_dasku();
  Clear_program_bits();
  EXPECT_EQ(Call<int32_t>(kProgram_controller), 1);
  EXPECT_NE(o->status & kObjStatusProgrammed, 0);
  EXPECT_TRUE(head->configured());
  // These two marks may remain after a successful run; any other hardware mark left over is an
  // error.
  EXPECT_EQ(o->Hw_update_mask & ~(kHwMarkOnly | kHwShutterDac), 0u);
  EXPECT_EQ(o->Readout_update_mask, 0u);
  EXPECT_EQ(Csc()->mask, 0u);
  // Guard, ADC speed, the intrapixel program (address 42, data 40),
  // shutter compensation, the scan pages, exposure, cleans, timing, frame
  // count, ADC offsets, the CSC groups, temperature, fan, BNC and the
  // configured flag.
  const std::vector<uint32_t> order = {48,    80,    42,    40,    54,    38,    36,   34,   32,   52,   50,
                                       56,    58,    60,    62,    0x1E,  0x1C,  0x6A, 0x64, 0x68, 0x62, 0x600,
                                       0x602, 0x604, 0x60A, 0x60C, 0x60E, 72,    70,   46,   8};
  std::vector<uint32_t> got = Register_order();
  EXPECT_EQ(got, order);
  // The configured flag has to be the last write, so the head does not count as programmed before
  // the other steps are done.
  EXPECT_EQ(Writes().back(), W(8, 0x20));
}

// name is the text expected in the failure log, hardware tells which of the two update masks holds
// bit, and nth selects which write to reg is refused.
struct Step_case {
  const char* name;
  bool hardware;
  uint32_t bit;
  uint32_t reg, nth;
};
const Step_case kSteps[] = {
    {"UPDATE_ADC_SPEED", true, kHwAdcSpeed, 80, 1},
    {"UPDATE_SHTR_COMP_TIME", true, kHwShutterComp, 54, 1},
    {"UPDATE_EXPOSURE", false, kRoExposure, 52, 2},
    {"UPDATE_CLEANS", false, kRoCleans, 56, 1},
    {"UPDATE_TIMING_MODE", false, kRoTimingMode, 58, 1},
    {"UPDATE_FRAME_COUNT", false, kRoFrameCount, 60, 1},
    {"UPDATE_ADC_OFFSET", true, kHwAdcOffset, 0x1E, 1},
    {"UPDATE_FAN_CTRL", true, kHwFanControl, 70, 1},
    {"UPDATE_BNC_LOGIC_OUT", true, kHwBncLogicOut, 46, 1},
};

TEST_F(DaskuCamera, AFailedStepStopsTheLaterOnesButCscAndFan) {
  for (const Step_case& c : kSteps) {
    SCOPED_TRACE(c.name);
    Plug({});
    Load_dac_table();
    Open_dasku();
    Diag()->failed_init_log = 1;
    Clear_program_bits();
    head->refuse_write(c.reg, c.nth);
    EXPECT_EQ(Call<int32_t>(kProgram_controller), 0);
    const uint32_t mask = c.hardware ? o->Hw_update_mask : o->Readout_update_mask;
    // A failed step keeps its mark. That is what lets the second programming run at the end of the
    // loop make up for it.
    EXPECT_EQ(mask & c.bit, c.bit);
    EXPECT_EQ(o->status & kObjStatusProgrammed, 0);
    EXPECT_NE(Host_file("@@FailedInit.txt").find(std::string(": ") + c.name), std::string::npos)
        << Host_file("@@FailedInit.txt");
    const std::vector<uint32_t> regs = Register_order();
    const auto wrote = [&](uint32_t r) { return std::find(regs.begin(), regs.end(), r) != regs.end(); };
    // The CSC groups and the fan run after any failure; BNC and the temperature do not.
    EXPECT_TRUE(wrote(0x600));
    if (c.reg != 70) { EXPECT_TRUE(wrote(70)); }
    if (c.reg != 46) { EXPECT_FALSE(wrote(46)); }
    if (c.reg != 70 && c.reg != 46) { EXPECT_FALSE(wrote(72)); }
    // The ADC speed is the earliest step in the table that can fail, so the cleans after it must
    // not have been written.
    if (c.reg == 80) { EXPECT_FALSE(wrote(56)); }
    // Register 8 may have been written for another reason; only the configured value as the final
    // write would be wrong.
    EXPECT_FALSE(wrote(8) && Writes().back() == W(8, 0x20));
    // The head accepts writes again, so the same object must reach the programmed state from the
    // marks it kept, without a new open.
    head->clear_refusals();
    log().clear();
    EXPECT_EQ(Call<int32_t>(kProgram_controller), 1);
    EXPECT_NE(o->status & kObjStatusProgrammed, 0);
  }
}

TEST_F(DaskuCamera, FailedCscUpdatesAreLoggedAndKept) {
  Plug({});
  Load_dac_table();
  Open_dasku();
  Diag()->failed_init_log = 1;
  Clear_program_bits();
  head->refuse_write(0x60E);
  // The CSC answer is not the frame's.
  EXPECT_EQ(Call<int32_t>(kProgram_controller), 1);
  // Just the refused group stays marked; the other groups were written and cleared their bits.
  EXPECT_EQ(Csc()->mask, kDaskuVprscl);
  EXPECT_NE(Host_file("@@FailedInit.txt").find(": UPDATE_VPRSCL_VRKSL_CCD"), std::string::npos);
}

TEST_F(DaskuCamera, CheckControllerMarksEverythingWhenTheHeadLostItsProgramming) {
  Plug({});
  Load_dac_table();
  Open_dasku();
  Clear_program_bits();
  ASSERT_EQ(Call<int32_t>(kProgram_controller), 1);
  // The check returns the value 0x20 that programming wrote last to register 8.
  EXPECT_EQ(Call<int32_t>(kCheck_controller), 0x20);
  EXPECT_EQ(Csc()->mask, 0u);
  // After a power-up the head no longer reports that value. The object must then carry the same
  // marks as after its creation, so that the next run programs it completely.
  head->power_up();
  EXPECT_EQ(Call<int32_t>(kCheck_controller), 0);
  EXPECT_EQ(Csc()->mask, 0x0Fu);
  EXPECT_EQ(o->Hw_update_mask, 0x85F3Du);
  EXPECT_EQ(Ext()->board_mask, 3u);
}

}  // namespace
}  // namespace dasku_test

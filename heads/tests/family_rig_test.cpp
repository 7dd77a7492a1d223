// One rig for every camera-head family, driven by a table of families: each
// row is created by type through the factory's constructor, opened on the
// demo interface and on the simulated head with the family's profile, and
// programmed. A new family adds its row.
#include <gtest/gtest.h>

#include <functional>

#include "dasku/dasku.h"
#include "gulta/gulta.h"
#include "karvok/karvok.h"
#include "zor/zor1d.h"
#include "oskavel/oskavel.h"
#include "zor/zor.h"
#include "head_fixture.h"
#include "sim/dasku_head.h"
#include "sim/yarvane_boards.h"
#include "yarvane/yarvane.h"

namespace {

// A DAC offsets table: version 1.3, the type and sensor, (rows, entry size)
// per group, every entry 0x800.
std::vector<uint16_t> Uniform_dac_table(uint16_t type, uint16_t sensor,
                                        std::vector<std::pair<uint16_t, uint16_t>> groups) {
  std::vector<uint16_t> w = {1, 3, type, sensor};
  size_t entries = 0;
  for (const auto& [rows, size] : groups) {
    w.insert(w.end(), {rows, size});
    entries += static_cast<size_t>(rows) * size;
  }
  w.insert(w.end(), entries, 0x800);
  return w;
}

struct Family_case {
  const char* name;
  int32_t type;
  Controller_object* (*create)(int32_t);
  std::function<sim::HeadProfile()> profile;
  // The tables the head's flash holds (address, 16-bit words).
  std::vector<std::pair<uint32_t, std::vector<uint16_t>>> tables;
  // After construction.
  uint32_t hw, readout, csc_mask, ext_word0;
  int32_t rate_code, prescale_index;
  // The demo opening.
  int32_t head_code;
  std::vector<int32_t> demo_rates;
  int32_t demo_rate;
  // Whether the family builds its readout programs yet (else the programming
  // case waits for them).
  bool builds_readout = true;
};

const Family_case kFamilies[] = {
    {"Gulta", 32, Create_controller_Gulta, [] { return sim::head_profiles::gulta(); },
     // Camera defaults (two words) and a DAC offsets table of four groups, one
     // row each as wide as the family reads, for every rate and gain.
     {{0x30000, {0, 0, 32, 98, 2, 1, 0}}, {0x40000, Uniform_dac_table(32, 98, {{21, 2}, {21, 6}, {12, 10}, {42, 15}})}},
     0x45F3D, 0x3F, 31, 3, 19, 2, 0x3000, {6, 10, 11}, 11},
    {"Dasku", 28, Create_controller_Dasku, [] { return sim::head_profiles::dasku({}); },
     {{0x40000, Uniform_dac_table(28, 151, {{18, 4}, {18, 6}, {12, 9}, {36, 15}})}},
     0x85F3D, 0x3F, 15, 3, 19, 1, 0x1000, {13, 19}, 13},
    {"DaskuHS", 35, Create_controller_Dasku,
     [] {
       sim::DaskuFixture f;
       f.type = 35;
       f.chip = 135;
       return sim::head_profiles::dasku(f);
     },
     {{0x40000, Uniform_dac_table(35, 135, {{15, 2}, {15, 6}, {12, 8}, {30, 16}, {10, 9}})}},
     0x85F3D, 0x3F, 31, 3, 19, 1, 0x4800, {13, 19, 21}, 21},
    // Sensor 32 with the rates up to 2 MHz: its default rate (the last) is
    // one of the intrapixel data file.
    {"Yarvane", 29, Create_controller_Yarvane,
     [] {
       sim::YarvaneOptions y;
       y.chip = 32;
       y.rates_normal = 0x01F0;
       return sim::head_profiles::yarvane(y);
     },
     {{0x30000, {1, 1, 29, 32, 6, 2047, 2003, 23469, 23817, 0, 'G'}},
      {0x40000, Uniform_dac_table(29, 32, {{18, 2}, {18, 4}, {18, 2}, {50, 8}})}},
     0x5F35, 0x1F, 13, 0x7C0, 20, 1, 0x1800, {6, 8, 10}, 10},
    {"Zor1D", 33, Create_controller_Zor1D, [] { return sim::head_profiles::zor1d(); },
     // Camera defaults (the shutter type) and four groups for four rates.
     {{0x30000, {0, 0, 33, 168, 1, 6}}, {0x40000, Uniform_dac_table(33, 168, {{8, 2}, {16, 20}, {8, 1}, {1, 8}})}},
     // The demo port reads 0x55 from the rate word: no rate.
     0xC5F3D, 0x3F, 7, 3, 12, 0, 0x3800, {}, 12},
    {"Karvok", 30, Create_controller_Gv10P, [] { return sim::head_profiles::karvok(); },
     // Camera defaults (the shutter type) and five groups for seven rates,
     // three gains and both amplifiers.
     {{0x30000, {0, 0, 30, 171, 1, 8}},
      {0x40000, Uniform_dac_table(30, 171, {{42, 2}, {42, 3}, {12, 8}, {90, 8}, {1, 8}})}},
     // The demo port reads 0x55 from the rate word: 50 kHz only.
     0x45F3D, 0x3F, 11, 3, 19, 1, 0x2800, {4}, 4},
    // The Oskavel heads' profiles hold their DAC offsets tables; chip 179
    // runs at the three rates of 1776 = 0x70.
    {"SkvLN", 34, Create_controller_SkvLN, [] { return sim::head_profiles::oskavel_ln(179); }, {},
     0x45F3D, 0x3F, 0x16, 15, 10, 0, 0x4000, {32, 31}, 31},
    {"ZorV_Ulmeth", 31, Create_controller_Zor_V, [] { return sim::head_profiles::zor_v(0x2000, 155, 0x30); }, {},
     0x85F3D, 0x3F, 0x1E, 3, 12, 0, 0x2000, {12, 19}, 19},
    {"ZorV_OskavelSI", 36, Create_controller_Zor_V, [] { return sim::head_profiles::zor_v(0x5000, 155, 0x30); }, {},
     0x85F3D, 0x3F, 0x1E, 3, 12, 0, 0x5000, {12, 19}, 19},
};

class FamilyRig : public HeadTest, public testing::WithParamInterface<Family_case> {
 protected:
  FamilyRig() : HeadTest(GetParam().profile()) {}
  void SetUp() override {
    HeadTest::SetUp();
    for (const auto& [address, words] : GetParam().tables) {
      std::vector<uint8_t> bytes;
      for (uint16_t v : words) bytes.insert(bytes.end(), {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)});
      head->flash().load(address, bytes);
    }
  }
  Controller_object* Make() {
    o = GetParam().create(GetParam().type);
    EXPECT_NE(o, nullptr);
    return o;
  }
};

TEST_P(FamilyRig, ConstructionMarksEverythingAndFillsTheRecords) {
  const Family_case& f = GetParam();
  Make();
  EXPECT_EQ(o->controller_type, f.type);
  EXPECT_EQ(o->Hw_update_mask, f.hw);
  EXPECT_EQ(o->Readout_update_mask, f.readout);
  ASSERT_NE(P()->csc_record, nullptr);
  EXPECT_EQ(*static_cast<uint32_t*>(P()->csc_record), f.csc_mask);
  ASSERT_NE(P()->ext_record, nullptr);
  EXPECT_EQ(*static_cast<uint32_t*>(P()->ext_record), f.ext_word0);
  EXPECT_EQ(o->controller_speed, f.rate_code);
  EXPECT_EQ(get_byte(o, kBVClockCurrent), f.prescale_index);
  EXPECT_NE(Diag(), nullptr);
  EXPECT_EQ(Head_port(o), nullptr);
}

TEST_P(FamilyRig, TheDemoOpeningMakesUpTheIdentityAndTheRates) {
  const Family_case& f = GetParam();
  Make();
  ASSERT_EQ(Call<int32_t>(kSet_interface_type, kInterfaceDemo, int32_t{0}), 1);
  EXPECT_EQ(P()->system_id, f.head_code + Get_default_sensor_type(o));
  EXPECT_EQ(P()->fpga_id, 0x123);
  EXPECT_EQ(P()->fpga_revision, 0x100);
  std::vector<int32_t> rates;
  int32_t v = 0;
  for (int32_t i = 0; i < 16 && Call<int32_t>(kGetEnumParam, int32_t{95}, i, &v) != 0; ++i) rates.push_back(v);
  EXPECT_EQ(rates, f.demo_rates);
  EXPECT_EQ(o->controller_speed, f.demo_rate);
  EXPECT_TRUE(log().lines(sim::Access::Read).empty()) << "nothing is read from the head";
}

TEST_P(FamilyRig, AnInterfaceOtherThanGigeOrDemoIsRefusedWithoutAPort) {
  Make();
  EXPECT_EQ(Call<int32_t>(kSet_interface_type, int32_t{23}, int32_t{1}), 0);
  EXPECT_EQ(o->status, kObjStatusInvalidValue);
  EXPECT_EQ(Head_port(o), nullptr);
}

TEST_P(FamilyRig, OpenedOnTheHeadEveryPendingUpdateIsProgrammed) {
  if (!GetParam().builds_readout) GTEST_SKIP() << "its readout programs are not built yet";
  Make();
  ASSERT_EQ(Call<int32_t>(kSet_interface_type, kInterfaceGige, int32_t{1}), 1);
  EXPECT_EQ(P()->system_id & kHeadCodeMask, GetParam().head_code);
  ASSERT_EQ(Call<int32_t>(kProgram_controller), 1);
  EXPECT_EQ(o->Readout_update_mask, 0u);
  EXPECT_NE(o->status & kObjStatusProgrammed, 0);
  EXPECT_TRUE(head->configured());
  // The head was not configured: run control got idle with the configured flag.
  EXPECT_EQ(head->registers().peek(8) & 0x20u, 0x20u);
}

INSTANTIATE_TEST_SUITE_P(Families, FamilyRig, testing::ValuesIn(kFamilies),
                         [](const testing::TestParamInfo<Family_case>& i) { return std::string(i.param.name); });

}  // namespace

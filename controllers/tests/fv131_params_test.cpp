// The FV131 parameter hooks through the generic dispatchers (slots 8, 9, 12,
// 13, 21, 23): set and get answers 1, 2 and 3 and what each row changes,
// the descriptions by condition, the items, the double parameters.
#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

#include "controllers/fv131.h"
#include "controllers/register_controller.h"
#include "core/generic.h"
#include "core/manager.h"
#include "fv131_fixture.h"
#include "platform/device.h"
#include "platform/os.h"
#include "scan/scan_time.h"
#include "sim/pci_card.h"

namespace {

using O = Controller_object;

// Drives the controller's parameters through the generic slots, the way a caller that knows
// nothing but parameter numbers would. Set, Get and Info wrap the set, get and description calls;
// a test checks the answer, then the value read back, the object's fields or the register writes
// taken with Written. SetUp leaves the object attached on interface 11 at the version it was
// created with, and tests for older versions lower it themselves. Parameter numbers and slot
// numbers are separate: parameter 57 and slot 57 are different things.
class Fv131Params : public ::testing::Test {
 protected:
  void SetUp() override {
    os::use_virtual_clock(true, 0);
    // The chip database must be bound before tests choose a chip with the sensor type setter and
    // expect its data.
    ASSERT_EQ(Bind_chip_database(), 1);
    sys.set_buffer_pages(1024);
    sys.card(0).attach(&ctl);
    o = Create_controller_by_type(kControllerTypeFV131);
    ASSERT_NE(o, nullptr);
    ASSERT_EQ(call_slot<int32_t>(o, kSet_interface_type, int32_t{11}, uint32_t{0}), 1);
    ASSERT_EQ(call_slot<int32_t>(o, kAttach_port, int32_t{1}), 1);
    Written();
  }
  void TearDown() override {
    call_slot<int32_t>(o, kDestroy);
    os::use_virtual_clock(false);
  }
  // The answers seen in these tests are 1 for taken, 2 for a value that is not allowed as given, 3
  // for a geometry word while the override is off, and 0 for a parameter not handled in the
  // present state.
  int32_t Set(int32_t code, int32_t value) { return call_slot<int32_t>(o, kSetLongParam, code, value); }
  int32_t Get(int32_t code, int32_t* value) { return call_slot<int32_t>(o, kGetLongParam, code, value); }
  int32_t Get(int32_t code) {
    // An unlikely start value makes a get that writes nothing stand out as -12345 instead of
    // passing as 0.
    int32_t v = -12345;
    Get(code, &v);
    return v;
  }
  bool Info(int32_t code, Parameter_info* info) { return call_slot<int32_t>(o, kIsAvail, code, info) != 0; }
  Fv131_writes Written() { return Take_register_writes(sys.card(0).mailbox().log()); }
  Fv131_private_block* p() { return Fv131_private(o); }

  sim::SimPciSystem sys{1};
  Special_output_controller ctl;
  O* o = nullptr;
};

// One row per parameter: the value set, the answer, the value read back.
TEST_F(Fv131Params, SetAndGetAnswers) {
  // The rows run in order on one object and build on each other: 87 = 0 turns the geometry
  // override off before 57 is tried, and the refused 12 for parameter 95 must leave the 11 of the
  // row before. Answer 2 does not always mean unchanged: parameter 519 keeps 30 when given 31 and
  // 0 when given -1. It also takes 7 but reads back 8.
  const struct {
    int32_t code, value, answer, read;
  } cases[] = {
      {60, 7, 1, 7},     {61, 9, 1, 9},     {66, 5, 1, 5},     {67, 1, 1, 1},    {68, 44, 1, 44},
      {69, 1, 1, 1},     {87, 0, 1, 0},     {57, 999, 3, 0},   {95, 11, 1, 11},  {95, 12, 2, 11},
      {96, 8, 1, 8},     {96, 7, 2, 8},     {106, 3, 1, 3},    {125, 2, 1, 2},   {166, 4, 1, 4},
      {258, 2, 1, 2},    {272, 1, 1, 1},    {536, 123456, 1, 123456},            {519, 7, 1, 8},
      {519, 31, 2, 30},  {519, -1, 2, 0},   {89, 7, 2, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Set(c.code, c.value), c.answer) << c.code << " = " << c.value;
    // The refused geometry word still holds the chip's own value, which is not a fixed number
    // here, so the test checks that 999 was not stored and skips the read.
    if (c.code == 57) {
      EXPECT_NE(o->sensor_columns, 999) << "geometry refused";
      continue;
    }
    if (c.code == 89) continue;
    EXPECT_EQ(Get(c.code), c.read) << c.code;
  }
  EXPECT_EQ(o->shutter_type, 6) << "parameter 519 sets the custom shutter";
  // The geometry override on: the word is stored.
  EXPECT_EQ(Set(87, 1), 1);
  EXPECT_EQ(Set(57, 640), 1);
  EXPECT_EQ(o->sensor_columns, 640);
  EXPECT_EQ(Get(57), 640);
}

TEST_F(Fv131Params, Register24CountAndRegister4) {
  // On version 2 a count of 5 is reduced to 1, both in the value read back and in the write to
  // register 24, and the mode flag follows the count.
  call_slot<int32_t>(o, kSet_controller_version, int32_t{2});
  EXPECT_EQ(Set(41, 5), 1);
  EXPECT_EQ(Get(166), 1) << "one below version 3";
  EXPECT_EQ(p()->mode_flag40, 1);
  EXPECT_EQ(Written(), (Fv131_writes{{24, 1}}));
  EXPECT_EQ(Set(41, 0), 1);
  EXPECT_EQ(Get(166), 0);
  EXPECT_EQ(p()->mode_flag40, 0);
  EXPECT_EQ(Set(41, 256), 2);
  EXPECT_EQ(Set(197, 5), 1);
  // The log was last taken before the count was set to 0, so this comparison also shows that
  // neither that nor the refused 256 wrote a register. The page goes out as 5 << 8 = 0x0500.
  EXPECT_EQ(Written(), (Fv131_writes{{4, 5u << 8}}));
  // Page 126 would be 126 << 8 = 0x7E00, the address where version 5 keeps its leading program.
  EXPECT_EQ(Set(197, 126), 2);
  EXPECT_TRUE(Written().empty()) << "126 is not written";
}

TEST_F(Fv131Params, ReadoutTypeAndFlags) {
  EXPECT_EQ(Set(122, 3), 1);
  EXPECT_EQ(Set(121, 1), 1);
  EXPECT_EQ(Set(119, 1), 1);
  // Each setter composes the code anew from type and flags: 17 for type 3, plus 4 and 8 for the
  // two flags, gives 29.
  EXPECT_EQ(get_word(o, kWFv131ReadoutCode), 29);
  EXPECT_EQ(Set(122, 19), 1);
  EXPECT_EQ(o->slot272_word, 1) << "19 sets the mode-word flag";
  call_slot<int32_t>(o, kSet_controller_version, int32_t{4});
  // The set answers 1 although the flag does not stay on, so on version 4 the answer alone does
  // not tell whether it took effect.
  EXPECT_EQ(Set(540, 1), 1);
  EXPECT_EQ(Get(540), 0) << "below version 5 flag A is cleared";
}

TEST_F(Fv131Params, ControlCodeByItem) {
  EXPECT_EQ(o->run_code, 3);
  EXPECT_EQ(Set(512, 2), 2) << "run code 3 lists one item";
  // Parameter 512 counts its items from 1, not 0, and the run code decides which items there are.
  // Item 1 under run code 3 is control code 7.
  EXPECT_EQ(Set(512, 1), 1);
  EXPECT_EQ(call_slot<int32_t>(o, 261), 7);
  EXPECT_EQ(Set(95, 11), 1);
  // Run code 11 lists six items, so 3 is valid now and selects control code 5, while 7 and 0 lie
  // just outside the list.
  EXPECT_EQ(Set(512, 3), 1);
  EXPECT_EQ(call_slot<int32_t>(o, 261), 5);
  EXPECT_EQ(Get(512), 3);
  EXPECT_EQ(Set(512, 7), 2);
  EXPECT_EQ(Set(512, 0), 2);
  EXPECT_EQ(call_slot<int32_t>(o, 261), 5) << "the control code is kept";
}

TEST_F(Fv131Params, LookUpTableKindLoadsTheTable) {
  EXPECT_EQ(Set(110, 1), 1);
  // Setting the curve kind computes and sends the table at once, with no separate load: one write
  // to register 18 and one for each entry.
  const Fv131_writes w = Written();
  ASSERT_EQ(w.size(), 1u + kFv131LutEntries);
  EXPECT_EQ(w[0], (std::pair<uint32_t, uint32_t>{18, 0}));
  // The last entry lies behind the end of the curve, 4095 x 8 = 32760, where the table holds the
  // high level of 255.
  EXPECT_EQ(w.back(), (std::pair<uint32_t, uint32_t>{16, 255}));
  EXPECT_EQ(Set(110, 5), 2);
  EXPECT_EQ(p()->scaling_type, 1);
}

TEST_F(Fv131Params, Descriptions) {
  Parameter_info i{};
  ASSERT_TRUE(Info(110, &i));
  EXPECT_EQ(i.count, 13);
  EXPECT_EQ(i.value_type, kValueTypeEnum);
  // The maximum equals the number of items here but is one less for parameter 122 below, so it
  // cannot be derived from the count by one rule.
  EXPECT_DOUBLE_EQ(i.maximum, 13);
  EXPECT_DOUBLE_EQ(i.default_value, 10);
  ASSERT_TRUE(Info(122, &i));
  EXPECT_EQ(i.count, 3);
  EXPECT_DOUBLE_EQ(i.maximum, 2) << "three items, maximum 2";
  ASSERT_TRUE(Info(127, &i));
  EXPECT_DOUBLE_EQ(i.maximum, 8355.84);
  EXPECT_DOUBLE_EQ(i.default_value, 0.5);
  // The step is given in seconds: one microsecond here and one millisecond after the switch to
  // version 4, matching the exposure resolution of each version.
  EXPECT_DOUBLE_EQ(i.increment, 0.000001);
  call_slot<int32_t>(o, kSet_controller_version, int32_t{4});
  ASSERT_TRUE(Info(127, &i));
  EXPECT_DOUBLE_EQ(i.increment, 0.001);
  ASSERT_TRUE(Info(94, &i));
  // With run code 3 there is one item, and the default of 7 is a control code, not an item number.
  EXPECT_EQ(i.count, 1);
  EXPECT_DOUBLE_EQ(i.default_value, 7);
  ASSERT_TRUE(Info(104, &i));
  EXPECT_EQ(i.value_type, kValueTypeAction);
  EXPECT_EQ(i.access, 3);
}

TEST_F(Fv131Params, Items) {
  // Indexes count from 0. Past the end the answer is 2 and the item stays at its -1, as for 169 at
  // index 2. Parameter 94 behaves differently: run code 3 lists a single item, yet index 5 still
  // answers 1 with that item, 7.
  const struct {
    int32_t code, index, answer, item;
  } cases[] = {{95, 0, 1, 11}, {95, 1, 1, 13}, {110, 12, 1, 17}, {125, 1, 1, 2}, {94, 5, 1, 7},
               {169, 1, 1, 3}, {169, 2, 2, -1}, {171, 9, 2, -1},  {93, 4, 1, 1}};
  for (const auto& c : cases) {
    int32_t item = -1;
    EXPECT_EQ(call_slot<int32_t>(o, kGetEnumParam, c.code, c.index, &item), c.answer) << c.code << "/" << c.index;
    EXPECT_EQ(item, c.item) << c.code << "/" << c.index;
  }
}

TEST_F(Fv131Params, DoubleParameters) {
  for (int32_t code = 62; code <= 65; ++code) {
    EXPECT_EQ(call_slot<int32_t>(o, kSetDoubleParam, code, 1.5 * code), 1);
    double v = 0;
    EXPECT_EQ(call_slot<int32_t>(o, kGetDoubleParam, code, &v), 1);
    EXPECT_DOUBLE_EQ(v, 1.5 * code);
  }
  // The value set as a whole number through 519 is read as a double through 266.
  EXPECT_EQ(Set(519, 12), 1);
  double v = 0;
  EXPECT_EQ(call_slot<int32_t>(o, kGetDoubleParam, int32_t{266}, &v), 1);
  EXPECT_DOUBLE_EQ(v, 12.0);
  // No chip, no timing record: 329 is -1.0, and the generic code leaves it.
  v = 0;
  call_slot<int32_t>(o, kGetDoubleParam, int32_t{329}, &v);
  EXPECT_DOUBLE_EQ(v, -1.0);
}

// The geometry words 53-59: refused (3) while the override is off, stored
// when it is on.
TEST_F(Fv131Params, GeometryWordsNeedTheOverride) {
  const int32_t codes[] = {53, 54, 55, 56, 57, 58, 59};
  for (int32_t code : codes) {
    // The value is read before the refused set, because these words hold chip data that the test
    // does not want to spell out.
    const int32_t before = Get(code);
    EXPECT_EQ(Set(code, 77), 3) << code;
    EXPECT_EQ(Get(code), before) << code;
  }
  ASSERT_EQ(Set(87, 1), 1);
  for (int32_t code : codes) {
    // Adding the code gives each word its own value, from 77 + 53 = 130 to 77 + 59 = 136, so a
    // setter that stored into the wrong word would read back wrong.
    EXPECT_EQ(Set(code, 77 + code), 1) << code;
    EXPECT_EQ(Get(code), 77 + code) << code;
  }
}

// Descriptions that depend on a condition: present (true) or absent.
TEST_F(Fv131Params, DescriptionsByCondition) {
  const struct {
    const char* what;
    int32_t version, readout_type, scheme, interface_type;
    std::vector<std::pair<int32_t, bool>> present;
  } cases[] = {
      {"version 5", 5, 1, 0, 11, {{66, true}, {109, true}, {113, true}, {169, true}, {277, true}, {283, true},
                                  {540, true}, {119, false}, {121, false}, {179, true}, {256, false}}},
      {"version 4", 4, 1, 0, 11, {{66, false}, {109, false}, {113, false}, {116, false}, {169, false}, {277, false},
                                  {283, false}, {540, false}, {267, false}}},
      {"readout type 3", 5, 3, 0, 11, {{119, true}, {121, true}}},
      {"interface 15", 5, 1, 0, 15, {{179, false}}},
  };
  for (const auto& c : cases) {
    call_slot<int32_t>(o, kSet_controller_version, c.version);
    // The conditions are written straight into the object instead of going through the setters, so
    // a row can combine states freely and nothing else changes with them. The object carries over
    // from row to row, so each row sets all four.
    set_word(o, kWReadoutKind, c.readout_type);
    o->readout_scheme = c.scheme;
    o->interface_type = c.interface_type;
    for (const auto& [code, present] : c.present) {
      // Asks through the parameter-info slot, while Info uses the availability slot.
      Parameter_info i{};
      EXPECT_EQ(call_slot<int32_t>(o, kGet_parameter_info, code, &i) != 0, present) << c.what << ": " << code;
    }
  }
  Parameter_info i{};
  o->interface_type = 20;
  ASSERT_TRUE(Info(122, &i));
  EXPECT_EQ(i.count, 2) << "two readout types on interface 20";
  o->interface_type = 11;
  // The system version is shared by the whole process, so it is kept here and put back once both
  // platforms have been tried.
  const os::SystemVersion kept = os::system_version();
  os::SystemVersion v;
  v.platform = os::kPlatformNt;
  os::set_system_version(v);
  ASSERT_TRUE(Info(99, &i));
  EXPECT_EQ(i.count, 3);
  v.platform = os::kPlatformWin9x;
  os::set_system_version(v);
  ASSERT_TRUE(Info(99, &i));
  EXPECT_EQ(i.count, 4);
  os::set_system_version(kept);
  std::vector<int32_t> items;
  for (int32_t n = 0; n < 4; ++n) {
    int32_t item = -1;
    call_slot<int32_t>(o, kGetEnumParam, int32_t{99}, n, &item);
    items.push_back(item);
  }
  EXPECT_EQ(items, (std::vector<int32_t>{15, 11, 20, 2}));
  // Parameter 94 by run code.
  ASSERT_EQ(Set(95, 11), 1);
  ASSERT_TRUE(Info(94, &i));
  EXPECT_EQ(i.count, 6);
  EXPECT_DOUBLE_EQ(i.maximum, 6);
  ASSERT_TRUE(Info(512, &i));
  EXPECT_DOUBLE_EQ(i.default_value, 5);
}

// The loop-factor parameters 254-257 on a chip that passes the
// high-speed-position test (74) and on one that does not (50).
TEST_F(Fv131Params, LoopFactorParametersByChip) {
  Parameter_info i{};
  ASSERT_EQ(call_slot<int32_t>(o, kSet_sensor_type, int32_t{50}), 1);
  EXPECT_FALSE(Info(254, &i)) << "chip 50 fails the test";
  ASSERT_EQ(call_slot<int32_t>(o, kSet_sensor_type, int32_t{74}), 1);
  ASSERT_TRUE(Info(254, &i));
  EXPECT_EQ(i.value_type, kValueTypeBool);
  EXPECT_FALSE(Info(255, &i)) << "scheme 0";
  // Turning 254 on switches to scheme 4, which is what makes 255 to 257 available; turning it off
  // at the end goes back to scheme 0.
  EXPECT_EQ(Set(254, 1), 1);
  EXPECT_EQ(o->readout_scheme, 4);
  EXPECT_EQ(Get(254), 1);
  ASSERT_TRUE(Info(255, &i));
  // The number of entries is taken from the description, so the test does not depend on the chip's
  // table beyond needing two entries.
  const int32_t entries = i.count;
  ASSERT_GT(entries, 1);
  int32_t first = 0, last = 0, item = 0;
  ASSERT_EQ(call_slot<int32_t>(o, kGetEnumParam, int32_t{255}, int32_t{0}, &first), 1);
  ASSERT_EQ(call_slot<int32_t>(o, kGetEnumParam, int32_t{255}, entries - 1, &last), 1);
  EXPECT_DOUBLE_EQ(i.minimum, first);
  EXPECT_DOUBLE_EQ(i.maximum, last);
  // A value that is not a plausible item shows that an index equal to the count leaves the output
  // alone.
  item = -7;
  EXPECT_EQ(call_slot<int32_t>(o, kGetEnumParam, int32_t{255}, entries, &item), 2);
  EXPECT_EQ(item, -7) << "nothing written beyond the entries";
  ASSERT_TRUE(Info(256, &i));
  EXPECT_DOUBLE_EQ(i.maximum, o->sensor_rows);
  // Sensor mode 1: the sub-array words are not this family's.
  EXPECT_EQ(Set(255, 40), 0);
  EXPECT_EQ(Set(257, 1), 0);
  // In sensor mode 2 the same parameters are taken over by this controller: 256 stores its value
  // and 257 chooses an entry by index.
  ASSERT_EQ(call_slot<int32_t>(o, kSet_ContSetup_sensorMode, int32_t{2}), 1);
  EXPECT_EQ(Set(256, 30), 1);
  EXPECT_EQ(Get(256), 30);
  EXPECT_EQ(Set(257, 1), 1);
  ASSERT_EQ(call_slot<int32_t>(o, kGetEnumParam, int32_t{255}, int32_t{1}, &item), 1);
  EXPECT_EQ(Get(255), item) << "the width is the chosen entry's factor";
  // A choice at or beyond the entries changes neither the choice nor the width.
  EXPECT_EQ(Set(257, entries), 2);
  EXPECT_EQ(Set(257, -1), 2);
  EXPECT_EQ(Get(257), 1);
  EXPECT_EQ(Get(255), item);
  EXPECT_EQ(Set(254, 0), 1);
  EXPECT_EQ(o->readout_scheme, 0);
}

// Timing presets through 169-171 and 113-117: the preset's page goes to
// register 4 and its exposure online (registers 8 and 6).
TEST_F(Fv131Params, TimingPresetsReachRegister4AndTheExposure) {
  // Scheme 2 and programming have to come first, because programming builds the set of programs
  // that the presets select from. Without it a preset would be refused.
  o->sensor_columns = 64;
  o->sensor_rows = 32;
  o->readout_scheme = 2;
  o->expoTUnit = 3;
  ASSERT_EQ(call_slot<int32_t>(o, kSet_exposuretime, 0.2), 1);
  ASSERT_EQ(call_slot<int32_t>(o, kProgram_controller), 1);
  Written();
  // A preset needs type, speed and index together. The first two sets answer 2 because the
  // combination is incomplete, but their values are kept, and the third completes it: speed 2,
  // index 4 gives 8 + 4 = 12.
  EXPECT_EQ(Set(169, 2), 2) << "speed and index still 0";
  EXPECT_EQ(Set(170, 2), 2);
  EXPECT_EQ(Set(171, 4), 1) << "type 2, speed 2, index 4: program 12";
  EXPECT_EQ(Get(169), 2);
  EXPECT_EQ(Get(171), 4);
  Fv131_writes w = Written();
  ASSERT_GE(w.size(), 3u);
  // The page is selected before the exposure is sent, and the exposure again goes out as register
  // 8, then register 6.
  EXPECT_EQ(w[0], (std::pair<uint32_t, uint32_t>{4, static_cast<uint32_t>(p()->register4_value) << 8}));
  EXPECT_EQ(w[1].first, 8u);
  EXPECT_EQ(w[2].first, 6u);
  EXPECT_EQ(o->readout_preset, 12);
  EXPECT_EQ(Set(113, 9), 1) << "index 9: program 8 + 9";
  EXPECT_EQ(o->readout_preset, 17);
  // Changing one part applies the preset again with the other two kept: type 3 at speed 2 counts
  // from 17, so index 9 gives 26.
  EXPECT_EQ(Set(116, 3), 1) << "type 3, speed 2, index 9: program 26";
  EXPECT_EQ(o->readout_preset, 26);
  EXPECT_EQ(Set(114, 4), 2) << "speed 4 is no preset";
  EXPECT_EQ(p()->timing_preset_speed, 2) << "and is not kept";
}

TEST_F(Fv131Params, NvramInformationReadAgain) {
  ctl.load_eeprom(28, 0xA0, sim::Kx133Controller::page1_of(sim::kx133_heads::standard()));
  // The transfer count is taken first, so the increase proves a new read over the bus and not an
  // answer from stored data.
  const size_t before = ctl.transfers.size();
  EXPECT_EQ(Set(234, 0), 1);
  EXPECT_GT(ctl.transfers.size(), before) << "page 1 read over the bus";
  // A page of 0xFF bytes is what an erased EEPROM returns; it is answered 2 instead of being taken
  // as information.
  ctl.load_eeprom(28, 0xA0, std::vector<uint8_t>(16, 0xFF));
  EXPECT_EQ(Set(234, 0), 2) << "no page";
}

// 43 and 329 on a chip with an ADC timing record (26) and one without (50);
// 179 after programming is the program's estimated readout time.
TEST_F(Fv131Params, AdcTimingAndReadoutTime) {
  double v = 0, expected = 0;
  ASSERT_EQ(call_slot<int32_t>(o, kSet_sensor_type, int32_t{26}), 1);
  // The expected time comes from the same chip table at the object's current speed, so the test
  // holds for whatever speed is the default.
  ASSERT_EQ(Get_adc_timing_entry(26, o->controller_speed, &expected), 1);
  EXPECT_EQ(call_slot<int32_t>(o, kGetDoubleParam, int32_t{43}, &v), 1);
  EXPECT_DOUBLE_EQ(v, expected);
  // Slots 57 and 86 set the two factors, 3 and 5, so parameter 329 is the chip's time multiplied
  // by 15.
  call_slot<int32_t>(o, 57, int32_t{3});
  call_slot<int32_t>(o, 86, int32_t{5});
  EXPECT_EQ(call_slot<int32_t>(o, kGetDoubleParam, int32_t{329}, &v), 1);
  EXPECT_DOUBLE_EQ(v, expected * 3 * 5);
  EXPECT_DOUBLE_EQ(call_slot<double>(o, 62), expected * 3 * 5) << "slot 62 reads parameter 329";
  EXPECT_DOUBLE_EQ(call_slot<double>(o, 76), expected) << "slot 76 reads parameter 43";
  Parameter_info i{};
  ASSERT_TRUE(Info(329, &i));
  EXPECT_DOUBLE_EQ(i.current, expected * 3 * 5);
  ASSERT_EQ(call_slot<int32_t>(o, kSet_sensor_type, int32_t{50}), 1);
  // Starting from 12.5 shows that the -1.0 is really written when the chip has no record.
  v = 12.5;
  call_slot<int32_t>(o, kGetDoubleParam, int32_t{329}, &v);
  EXPECT_DOUBLE_EQ(v, -1.0) << "no record: -1.0, kept by the generic code";
  ASSERT_TRUE(Info(329, &i));
  // The description does not repeat the -1.0: it gives 1.0 as the current value, so the two ways
  // of asking differ for a chip without a record.
  EXPECT_DOUBLE_EQ(i.current, 1.0);

  ASSERT_EQ(call_slot<int32_t>(o, kSet_sensor_type, int32_t{26}), 1);
  // Programming is what fills in the readout time, so parameter 179 is compared after it and with
  // a chip that has a timing record.
  ASSERT_EQ(call_slot<int32_t>(o, kProgram_controller), 1);
  EXPECT_GT(o->readout_time, 0.0);
  EXPECT_EQ(call_slot<int32_t>(o, kGetDoubleParam, int32_t{179}, &v), 1);
  EXPECT_DOUBLE_EQ(v, o->readout_time);
  ASSERT_TRUE(Info(179, &i));
  EXPECT_DOUBLE_EQ(i.current, o->readout_time);
}

}  // namespace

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
#include "platform/os.h"
#include "sim/pci_card.h"

namespace {

using O = Controller_object;

class Fv131Params : public ::testing::Test {
 protected:
  void SetUp() override {
    os::use_virtual_clock(true, 0);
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
  int32_t Set(int32_t code, int32_t value) { return call_slot<int32_t>(o, kSetLongParam, code, value); }
  int32_t Get(int32_t code, int32_t* value) { return call_slot<int32_t>(o, kGetLongParam, code, value); }
  int32_t Get(int32_t code) {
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
  EXPECT_EQ(Written(), (Fv131_writes{{4, 5u << 8}}));
  EXPECT_EQ(Set(197, 126), 2);
  EXPECT_TRUE(Written().empty()) << "126 is not written";
}

TEST_F(Fv131Params, ReadoutTypeAndFlags) {
  EXPECT_EQ(Set(122, 3), 1);
  EXPECT_EQ(Set(121, 1), 1);
  EXPECT_EQ(Set(119, 1), 1);
  EXPECT_EQ(get_word(o, kWFv131ReadoutCode), 29);
  EXPECT_EQ(Set(122, 19), 1);
  EXPECT_EQ(o->slot272_word, 1) << "19 sets the mode-word flag";
  call_slot<int32_t>(o, kSet_controller_version, int32_t{4});
  EXPECT_EQ(Set(540, 1), 1);
  EXPECT_EQ(Get(540), 0) << "below version 5 flag A is cleared";
}

TEST_F(Fv131Params, ControlCodeByItem) {
  EXPECT_EQ(o->run_code, 3);
  EXPECT_EQ(Set(512, 2), 2) << "run code 3 lists one item";
  EXPECT_EQ(Set(512, 1), 1);
  EXPECT_EQ(call_slot<int32_t>(o, 261), 7);
  EXPECT_EQ(Set(95, 11), 1);
  EXPECT_EQ(Set(512, 3), 1);
  EXPECT_EQ(call_slot<int32_t>(o, 261), 5);
  EXPECT_EQ(Get(512), 3);
  EXPECT_EQ(Set(512, 7), 2);
  EXPECT_EQ(Set(512, 0), 2);
  EXPECT_EQ(call_slot<int32_t>(o, 261), 5) << "the control code is kept";
}

TEST_F(Fv131Params, LookUpTableKindLoadsTheTable) {
  EXPECT_EQ(Set(110, 1), 1);
  const Fv131_writes w = Written();
  ASSERT_EQ(w.size(), 1u + kFv131LutEntries);
  EXPECT_EQ(w[0], (std::pair<uint32_t, uint32_t>{18, 0}));
  EXPECT_EQ(w.back(), (std::pair<uint32_t, uint32_t>{16, 255}));
  EXPECT_EQ(Set(110, 5), 2);
  EXPECT_EQ(p()->scaling_type, 1);
}

TEST_F(Fv131Params, Descriptions) {
  Parameter_info i{};
  ASSERT_TRUE(Info(110, &i));
  EXPECT_EQ(i.count, 13);
  EXPECT_EQ(i.value_type, kValueTypeEnum);
  EXPECT_DOUBLE_EQ(i.maximum, 13);
  EXPECT_DOUBLE_EQ(i.default_value, 10);
  ASSERT_TRUE(Info(122, &i));
  EXPECT_EQ(i.count, 3);
  EXPECT_DOUBLE_EQ(i.maximum, 2) << "three items, maximum 2";
  ASSERT_TRUE(Info(127, &i));
  EXPECT_DOUBLE_EQ(i.maximum, 8355.84);
  EXPECT_DOUBLE_EQ(i.default_value, 0.5);
  EXPECT_DOUBLE_EQ(i.increment, 0.000001);
  call_slot<int32_t>(o, kSet_controller_version, int32_t{4});
  ASSERT_TRUE(Info(127, &i));
  EXPECT_DOUBLE_EQ(i.increment, 0.001);
  ASSERT_TRUE(Info(94, &i));
  EXPECT_EQ(i.count, 1);
  EXPECT_DOUBLE_EQ(i.default_value, 7);
  ASSERT_TRUE(Info(104, &i));
  EXPECT_EQ(i.value_type, kValueTypeAction);
  EXPECT_EQ(i.access, 3);
}

TEST_F(Fv131Params, Items) {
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
  EXPECT_EQ(Set(519, 12), 1);
  double v = 0;
  EXPECT_EQ(call_slot<int32_t>(o, kGetDoubleParam, int32_t{266}, &v), 1);
  EXPECT_DOUBLE_EQ(v, 12.0);
  // No chip, no timing record: 329 is -1.0, and the generic code leaves it.
  v = 0;
  call_slot<int32_t>(o, kGetDoubleParam, int32_t{329}, &v);
  EXPECT_DOUBLE_EQ(v, -1.0);
}

}  // namespace

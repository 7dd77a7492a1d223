// The KX133 object: every type code the factory sends to the family builds
// an object with the family's slots and defaults; destroy releases all.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <tuple>

#include "core/controller_object.h"
#include "core/manager.h"
#include "core/memory.h"
#include "kx133/kx133.h"
#include "platform/os.h"

namespace {

// Casts a routine of any signature to the one type the slot table holds, so its address can be
// compared with an installed slot. A call has to cast it back to the routine's real signature
// first.
template <typename Fn>
Controller_method M(Fn* fn) {
  return reinterpret_cast<Controller_method>(fn);
}

struct Slot_row {
  int slot;
  Controller_method routine;
};

// Slots every constructor of the family installs.
const Slot_row kBaseSlots[] = {
    {5, M(&Destroy_KX133)},
    {27, M(&Set_sequentials_KX133)},
    {49, M(&Set_timing_mode_KX133)},
    {53, M(&Set_ContSetup_sensorMode_KX133)},
    {100, M(&Set_exposuretime_KX133)},
    {101, M(&Get_exposuretime_setting_KX133)},
    {102, M(&Get_exposuretime_KX133)},
    {104, M(&Set_Exposure_Online_KX133)},
    {105, M(&Get_exposure_step_KX133)},
    {125, M(&Attach_port_KX133)},
    {131, M(&Set_sensor_type_KX133)},
    {135, M(&Get_image_size_y_KX133)},
    {136, M(&Get_image_size_x_KX133)},
    {141, M(&Set_controller_speed_KX133)},
    {143, M(&Get_controller_speeds_KX133)},
    {144, M(&Get_controller_status_KX133)},
    {145, M(&Set_controller_ad_converter_KX133)},
    {152, M(&Set_shutter_type_KX133)},
    {192, M(&Get_controller_version_KX133)},
    {193, M(&Set_controller_version_KX133)},
    {194, M(&Reset_controller_KX133)},
    {196, M(&Set_interface_type_KX133)},
    {202, M(&Write_aux_port_KX133)},
    {203, M(&Read_aux_port_KX133)},
    {208, M(&Set_timing_mode_online_KX133)},
    {234, M(&Set_option_234_KX133)},
    {235, M(&Get_option_235_KX133)},
    {248, M(&Set_vertical_shift_KX133)},
    {249, M(&Get_vertical_shift_KX133)},
    {264, M(&Set_dual_readout_KX133)},
    {265, M(&Get_dual_readout_KX133)},
    {266, M(&Set_preset_address_KX133)},
    {267, M(&Get_preset_address_KX133)},
    {270, M(&Set_shutter_control_KX133)},
    {271, M(&Get_shutter_control_KX133)},
    {272, M(&Set_run_mode_KX133)},
    {339, M(&Get_temperature_setpoint_KX133)},
    {340, M(&Set_temperature_KX133)},
    {341, M(&Read_temperature_KX133)},
    {342, M(&Get_gain_KX133)},
    {343, M(&Set_gain_KX133)},
    {344, M(&Get_head_register_82_code_KX133)},
    {345, M(&Set_head_register_82_code_KX133)},
    {346, M(&Resume_head_mailbox_KX133)},
    {347, M(&Suspend_head_mailbox_KX133)},
    {348, M(&Get_temperature_locked_KX133)},
    {349, M(&Get_clock_option_KX133)},
    {350, M(&Set_clock_option_KX133)},
    {396, M(&Select_readout_timing_KX133)},
    {400, M(&Get_chip_timing_KX133)},
};

// Puts the tests on a virtual clock and notes how many blocks are live beforehand. Tests compare
// against that count instead of zero, so blocks allocated elsewhere in the process do not disturb
// them.
class KX133ObjectTest : public ::testing::Test {
 protected:
  void SetUp() override {
    os::use_virtual_clock(true, 0);
    blocks_before = Memory_manager_state().live_blocks;
  }
  void TearDown() override { os::use_virtual_clock(false); }
  int32_t blocks_before = 0;
};

// Pairs a code given to the factory with the type word and name the object must end up with. Codes
// 17, 0, 99 and -5 all give type word 10, while 18, 24 and 26 keep their own number.
struct Type_case {
  int32_t code;
  int32_t type_word;
  const char* name;
};

// Codes the factory sends to the family, and one it does not know.
const Type_case kTypeCases[] = {
    {1, 10, "KX133 controller"},  {4, 10, "KX133 controller"},  {9, 10, "KX133 controller"},
    {10, 10, "KX133 controller"}, {11, 10, "KX133 controller"}, {12, 10, "KX133 controller"},
    {13, 10, "KX133 controller"}, {15, 10, "KX133 controller"}, {16, 10, "KX133 controller"},
    {17, 10, "KX133 controller"}, {22, 10, "KX133 controller"}, {18, 18, "KX133 5MHz controller"},
    {24, 24, "KX133 2MHz controller"}, {26, 26, "NELTO camera"}, {0, 10, "KX133 controller"},
    {99, 10, "KX133 controller"}, {-5, 10, "KX133 controller"},
};

// Each row builds, checks and destroys its own object, so the block count compared once after the
// loop covers a leak by any variant.
TEST_F(KX133ObjectTest, EveryFamilyTypeCodeBuildsItsObjectWithTheFamilySlotsAndDefaults) {
  for (const Type_case& c : kTypeCases) {
    SCOPED_TRACE(c.code);
    Controller_object* o = Create_controller_by_type(c.code);
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->controller_type, c.type_word);
    EXPECT_STREQ(o->name, c.name);
    for (const Slot_row& row : kBaseSlots) EXPECT_EQ(o->slot[row.slot], row.routine) << "slot " << row.slot;
    // Every code of the family keeps the probe of the type-10 object.
    EXPECT_EQ(o->slot[kCheck_controller], M(&Check_controller_KX133));
    KX133_private_block* p = KX133_private(o);
    ASSERT_NE(p, nullptr);
    EXPECT_NE(p->mailbox, nullptr);
    EXPECT_NE(p->comm, nullptr);
    Controller_method extra;
    // The routine's address lies in the object's raw bytes at a 32-bit word index, hence the
    // factor 4. Copying it out with memcpy avoids reading a pointer through a wrongly typed or
    // misaligned address.
    std::memcpy(&extra, object_bytes(o) + kWSpare416 * 4, sizeof(extra));
    EXPECT_EQ(extra, M(&Extra_routine_KX133));
    // The stored pointer is cast back to the signature it is called with; a call through the
    // generic slot type would be undefined if the two differ.
    EXPECT_EQ(reinterpret_cast<int32_t (*)(Controller_object*)>(extra)(o), 1);
    // Defaults.
    EXPECT_GE(o->controller_version, 2);
    // 0x420 sets bits 5 and 10, one below the speed codes 6 and 11 that the converter test sees
    // selected.
    EXPECT_EQ(o->speed_mask, 0x420);
    EXPECT_EQ(o->controller_speed, 11);
    EXPECT_EQ(p->converter_kind, kConverterKindFast);
    EXPECT_EQ(p->speed_option, -1);
    EXPECT_EQ(o->readout_scheme, 0);
    EXPECT_EQ(o->slot386_word, 2);
    EXPECT_NE(o->status & static_cast<int32_t>(kObjStatusPortReinit), 0);
    EXPECT_EQ(call_slot<int32_t>(o, kDestroy), 1);
  }
  EXPECT_EQ(Memory_manager_state().live_blocks, blocks_before);
}

TEST_F(KX133ObjectTest, DestroyWithoutAPortFreesTheObjectBlockAndLinkObject) {
  Controller_object* o = Create_controller_KX133();
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(o->port, nullptr);
  // Object, private block and link object make three allocations. The failure test below loops
  // over the same number, so another allocation in the constructor means changing both.
  EXPECT_EQ(Memory_manager_state().live_blocks, blocks_before + 3);
  EXPECT_EQ(Destroy_KX133(o), 1);
  EXPECT_EQ(Memory_manager_state().live_blocks, blocks_before);
}

TEST_F(KX133ObjectTest, AllocationFailureBuildsNothingAndLeavesNothingAllocated) {
  // Each pass makes a different one of the three allocations fail. On the later passes earlier
  // blocks already exist, and the constructor must give them back for the count to return to its
  // start.
  for (int fail_at = 0; fail_at < 3; ++fail_at) {
    SCOPED_TRACE(fail_at);
    os::set_ui_sink([](os::UiEvent, const std::string&, const std::string&, unsigned) { return 1; });
    os::heap_fail(fail_at, 1);
    Controller_object* o = Create_controller_KX133();
    // The failure injection and the sink are not tied to the object, so both are switched off
    // before the checks; left on, they would reach into the next pass and later tests.
    os::heap_fail(0, 0);
    os::set_ui_sink(nullptr);
    EXPECT_EQ(o, nullptr);
    EXPECT_EQ(Memory_manager_state().live_blocks, blocks_before);
  }
}

TEST_F(KX133ObjectTest, InterfaceTypesOutsideTheFamilyListAreRefused) {
  Controller_object* o = Create_controller_KX133();
  ASSERT_NE(o, nullptr);
  for (int32_t type : {0, 1, 3, 5, 9, 13, 16, 19, 21, 24, 26}) {
    SCOPED_TRACE(type);
    // The status is compared as a whole word below, so it starts at zero for each type; a bit left
    // from the previous refusal would hide a missing one.
    o->status = 0;
    const int32_t interface_before = o->interface_type;
    EXPECT_EQ(call_slot<int32_t>(o, kSet_interface_type, type, 0), 0);
    EXPECT_EQ(o->status, kObjStatusInvalidValue);
    EXPECT_EQ(o->interface_type, interface_before);
    EXPECT_EQ(o->port, nullptr);
  }
  Destroy_KX133(o);
}

TEST_F(KX133ObjectTest, SettersRefuseValuesOutsideTheirRangeAndKeepTheSetting) {
  Controller_object* o = Create_controller_KX133();
  ASSERT_NE(o, nullptr);
  // One setter with a value it refuses, one it accepts, and a reader for the field it changes. The
  // readers capture nothing, so they convert to plain function pointers.
  struct Case {
    int slot;
    int32_t bad, good;
    int32_t (*read)(Controller_object*);
  } cases[] = {
      {kSet_timing_mode, 4, 3, [](Controller_object* x) { return x->timing_mode; }},
      {kSet_timing_mode, 0, 2, [](Controller_object* x) { return x->timing_mode; }},
      {kSet_shutter_type, 7, 6, [](Controller_object* x) { return x->shutter_type; }},
      {kSet_shutter_type, 0, 5, [](Controller_object* x) { return x->shutter_type; }},
      {kKX133SlotSetGain, 8, 7, [](Controller_object* x) { return KX133_private(x)->gain; }},
      {kKX133SlotSetGain, -1, 0, [](Controller_object* x) { return KX133_private(x)->gain; }},
      {kSet_controller_speed, 3, 6, [](Controller_object* x) { return x->controller_speed; }},
      {kSet_controller_speed, 14, 11, [](Controller_object* x) { return x->controller_speed; }},
      {kSet_controller_ad_converter, 5, 9, [](Controller_object* x) { return x->ad_converter; }},
      {kSet_sequentials, 0, 3, [](Controller_object* x) { return x->sequentials; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.slot);
    o->status = 0;
    // The good value goes first, so a setter that stores before it checks is caught. In the first
    // row timing mode 3 is accepted, then 4 is refused and the field must still read as before.
    EXPECT_EQ(call_slot<int32_t>(o, c.slot, c.good), 1);
    const int32_t kept = c.read(o);
    EXPECT_EQ(call_slot<int32_t>(o, c.slot, c.bad), 0);
    EXPECT_EQ(o->status, kObjStatusInvalidValue);
    EXPECT_EQ(c.read(o), kept);
  }
  Destroy_KX133(o);
}

TEST_F(KX133ObjectTest, ReadoutTimingSelectionStaysWithinItsRanges) {
  Controller_object* o = Create_controller_KX133();
  ASSERT_NE(o, nullptr);
  KX133_private_block* p = KX133_private(o);
  EXPECT_EQ(p->readout_timing_kind, 2);
  EXPECT_EQ(p->readout_timing_subkind, 1);
  EXPECT_EQ(p->readout_timing_speed, 5);
  // This triple differs from the defaults 2, 1, 5 in every place, so the checks after the loop can
  // tell a kept selection from one reset to the defaults.
  EXPECT_EQ(call_slot<int32_t>(o, kKX133SlotSelectReadoutTiming, 3, 0, 9), 1);
  // Each triple has exactly one value out of range, one past the top or -1, so every limit is
  // tested by itself. Naming std::tuple once gives the list its element type, which bare braces
  // could not.
  for (auto [k, s, v] : {std::tuple{4, 0, 0}, {0, 4, 0}, {0, 0, 10}, {-1, 0, 0}, {0, -1, 0}, {0, 0, -1}}) {
    o->status = 0;
    EXPECT_EQ(call_slot<int32_t>(o, kKX133SlotSelectReadoutTiming, k, s, v), 0);
    EXPECT_EQ(o->status, kObjStatusInvalidValue);
  }
  EXPECT_EQ(p->readout_timing_kind, 3);
  EXPECT_EQ(p->readout_timing_subkind, 0);
  EXPECT_EQ(p->readout_timing_speed, 9);
  Destroy_KX133(o);
}

TEST_F(KX133ObjectTest, ConverterSelectionFollowsTheFastAndSlowCodes) {
  Controller_object* o = Create_controller_KX133();
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(call_slot<int32_t>(o, kSet_controller_ad_converter, 9), 1);
  EXPECT_EQ(KX133_private(o)->converter_kind, kConverterKindSlow);
  // Choosing a converter also moves the speed: code 9 brings speed 6, and code 8 brings 11.
  EXPECT_EQ(o->controller_speed, 6);
  EXPECT_EQ(call_slot<int32_t>(o, kSet_controller_ad_converter, 8), 1);
  EXPECT_EQ(KX133_private(o)->converter_kind, kConverterKindFast);
  EXPECT_EQ(o->controller_speed, 11);
  // The unit is stored directly, without a setter, so the loops test just how the step is picked:
  // units 3, 4 and 5 give 5.0, the others 0.0002, with the fast converter selected.
  for (int32_t unit : {0, 1, 2, 6}) {
    o->expoTUnit = unit;
    EXPECT_DOUBLE_EQ(call_slot<double>(o, kGet_exposure_step), 0.0002) << unit;
  }
  for (int32_t unit : {3, 4, 5}) {
    o->expoTUnit = unit;
    EXPECT_DOUBLE_EQ(call_slot<double>(o, kGet_exposure_step), 5.0) << unit;
  }
  Destroy_KX133(o);
}

}  // namespace

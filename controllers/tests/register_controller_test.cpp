// The shared base of the register-level controllers: building a family
// from its table, the image updates in order (and the stop at a failed
// write), time units, the tick-count wait, the parameter-99 item count,
// the parameter-row walkers the families' hooks share.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "controllers/register_controller.h"
#include "core/generic.h"
#include "platform/device.h"
#include "platform/os.h"

namespace {

using O = Controller_object;

// Private data of the test family. kImages finds the bytes by offsetof, so members can be moved
// without touching the table.
struct Block {
  uint8_t a, b, c;
};

std::vector<std::string>& Writes() {
  static std::vector<std::string> w;
  return w;
}
// 0 lets every image write succeed, as no row of kImages uses register 0.
uint32_t g_failing_register = 0;

// Records before it answers, so a refused write is in the list as well.
int32_t Tap_write(O*, int32_t reg, int32_t value) {
  Writes().push_back(std::to_string(reg) + "=" + std::to_string(value));
  return static_cast<uint32_t>(reg) == g_failing_register ? 0 : 1;
}
int32_t Answer_7(O*) { return 7; }

const Register_slot kSlots[] = {Slot_of(kWrite_port_register, &Tap_write), Slot_of(kWAuxHook, &Answer_7)};
// Each row holds the mask bit, the register and the offset of the byte to send. The rows follow
// neither bit nor register order, so a sorted walk would not pass for table order.
const Register_image_update kImages[] = {{0x4, 30, offsetof(Block, c)}, {0x1, 10, offsetof(Block, a)},
                                         {0x2, 20, offsetof(Block, b)}};
// The 2 and the 3 are the lengths of kSlots and kImages and have to change with them.
const Register_family kFamily{99, sizeof(Block), kSlots, 2, kImages, 3};

class RegisterBase : public ::testing::Test {
 protected:
  void SetUp() override {
    o = Create_register_controller(kFamily);
    ASSERT_NE(o, nullptr);
    auto* b = Private_of<Block>(o);
    b->a = 0x11, b->b = 0x22, b->c = 0x33;
    // Cleared after the object is built, so each test sees only its own writes.
    Writes().clear();
    g_failing_register = 0;
  }
  void TearDown() override { Destroy_register_controller(o); }
  O* o = nullptr;
};

TEST_F(RegisterBase, FamilyTableBuildsTheObject) {
  EXPECT_EQ(o->slot[kWrite_port_register], reinterpret_cast<Controller_method>(&Tap_write));
  // This hook is kept in reserved_fn, outside the slot array, yet the family table sets it through
  // the same kind of row.
  EXPECT_EQ(o->reserved_fn[2], reinterpret_cast<Controller_method>(&Answer_7)) << "word 419";
  EXPECT_NE(o->slot[kRead_port_register], nullptr) << "the other slots keep the generic routines";
  EXPECT_EQ(Read_register(o, 4), 0) << "no port: 0";
}

TEST_F(RegisterBase, ImagesInTableOrder) {
  // Bits 0x4, 0x1 and 0x2 have rows and send 0x33, 0x11 and 0x22, which are 51, 17 and 34 in the
  // list. 0x100 has no row, so it must survive.
  o->Hw_update_mask = 0x7 | 0x100;
  EXPECT_TRUE(Apply_image_updates(o, kFamily, false));
  EXPECT_EQ(Writes(), (std::vector<std::string>{"30=51", "10=17", "20=34"}));
  EXPECT_EQ(o->Hw_update_mask, 0x100u) << "bits of other items stay";
  o->Hw_update_mask = 0x2;
  Writes().clear();
  EXPECT_TRUE(Apply_image_updates(o, kFamily, false));
  EXPECT_EQ(Writes(), std::vector<std::string>{"20=34"});
}

TEST_F(RegisterBase, StopAtTheFirstFailedWrite) {
  g_failing_register = 10;
  o->Hw_update_mask = 0x7;
  // Register 30 succeeds and clears 0x4; register 10 fails, so 0x1 stays set and 0x2 is never
  // tried. That takes the mask from 0x7 to 0x3.
  EXPECT_FALSE(Apply_image_updates(o, kFamily, true));
  EXPECT_EQ(Writes(), (std::vector<std::string>{"30=51", "10=17"}));
  EXPECT_EQ(o->Hw_update_mask, 0x3u) << "the failed item and the later ones stay pending";
  o->Hw_update_mask = 0x7;
  Writes().clear();
  // Register 10 still fails here, but the answer is true and its bit is cleared like the others,
  // so nothing is left to mark it for another try.
  EXPECT_TRUE(Apply_image_updates(o, kFamily, false)) << "without the stop every image is written";
  EXPECT_EQ(Writes().size(), 3u);
  EXPECT_EQ(o->Hw_update_mask, 0u);
}

// ---- Parameter rows ---------------------------------------------------------------------
int32_t g_stored = 0;
// A row is a code, a set and a get, and either routine may be null. Rows 40 and 41 share g_stored,
// so a value let through by 41 would show when 40 is read.
const Long_row kLongRows[] = {
    {40, [](O*, int32_t v) { return g_stored = v, 1; }, [](O*, int32_t* out) { return *out = g_stored, 1; }},
    {41, [](O*, int32_t v) { return v < 0 ? 2 : (g_stored = v, 1); }, nullptr},
    {42, nullptr, [](O*, int32_t*) { return 0; }},  // a value not there: nothing written
    {40, [](O*, int32_t) { return 9; }, nullptr},   // a later row of the same code is never reached
};
const Double_row kDoubleRows[] = {{62, &Set_chip_time<0>, &Get_chip_time<0>}, {65, nullptr, &Get_chip_time<3>}};
const Info_row kInfoRows[] = {{104, &Describe_command_row},
                              {105, [](O*, Parameter_info*) { return 0; }}};
// Row 85 lists its items; row 86 has an empty list and a routine that works out the value from the
// index.
const Item_row kItemRows[] = {
    {85, {4, 5}},
    {86, {}, [](O*, int32_t index, int32_t* value) { return *value = 100 + index, 7; }},
};

TEST_F(RegisterBase, LongRows) {
  g_stored = 0;
  EXPECT_EQ(Set_by_rows(kLongRows, o, 40, 12), 1);
  int32_t v = -1;
  EXPECT_EQ(Get_by_rows(kLongRows, o, 40, &v), 1);
  EXPECT_EQ(v, 12);
  EXPECT_EQ(Set_by_rows(kLongRows, o, 41, -3), 2) << "the routine's own answer";
  EXPECT_EQ(g_stored, 12);
  // Reset so that the -1 checked below proves that neither the missing get of 41 nor the get of
  // 42, which answers 0, wrote anything.
  v = -1;
  EXPECT_EQ(Get_by_rows(kLongRows, o, 41, &v), 0) << "a row without a get";
  EXPECT_EQ(Set_by_rows(kLongRows, o, 42, 1), 0) << "a row without a set";
  EXPECT_EQ(Get_by_rows(kLongRows, o, 42, &v), 0);
  EXPECT_EQ(v, -1);
  EXPECT_EQ(Set_by_rows(kLongRows, o, 43, 1), 0) << "no row";
  EXPECT_EQ(Get_by_rows(kLongRows, o, 43, &v), 0);
  // The walker has to test the pointer before it calls the row, since the get of row 40 writes
  // through it unchecked.
  EXPECT_EQ(Get_by_rows(kLongRows, o, 40, nullptr), 0);
  // Returns the value itself, so a stored 0 cannot be told from a missing row or a get that gave
  // nothing.
  EXPECT_EQ(Row_value(kLongRows, o, 40), 12);
  EXPECT_EQ(Row_value(kLongRows, o, 42), 0) << "no value given: 0";
  EXPECT_EQ(Row_value(kLongRows, o, 43), 0);
}

TEST_F(RegisterBase, DoubleRowsAndDescriptions) {
  EXPECT_EQ(Set_by_rows(kDoubleRows, o, 62, 2.5), 1);
  EXPECT_EQ(o->chip_times[0], 2.5);
  EXPECT_EQ(Set_by_rows(kDoubleRows, o, 65, 1.0), 0) << "read only";
  // Set directly in the object because row 65 has no set routine.
  o->chip_times[3] = 4.25;
  double d = 0;
  EXPECT_EQ(Get_by_rows(kDoubleRows, o, 65, &d), 1);
  EXPECT_EQ(d, 4.25);
  EXPECT_EQ(Get_by_rows(kDoubleRows, o, 63, &d), 0);

  Parameter_info info{};
  EXPECT_EQ(Describe_by_rows(kInfoRows, o, 104, &info), 1);
  EXPECT_EQ(info.value_type, kValueTypeAction);
  EXPECT_EQ(info.access, 3);
  EXPECT_EQ(Describe_by_rows(kInfoRows, o, 105, &info), 0) << "a row whose condition does not hold";
  EXPECT_EQ(Describe_by_rows(kInfoRows, o, 106, &info), 0);
  EXPECT_EQ(Describe_by_rows(kInfoRows, o, 104, nullptr), 0);
}

TEST_F(RegisterBase, ItemsPastTheEndAsTheFamilySays) {
  struct Case {
    Past_end past_end;
    int32_t index;
    int32_t answer, value;  // value -1: untouched
  };
  // Row 85 has two items, 4 and 5, so index 2 is the first past the end, and -1 is treated the
  // same way. item_zero answers 1 with value 0; out_of_range answers 2 and not_here answers 0,
  // both leaving the value alone.
  const Case cases[] = {
      {Past_end::item_zero, 1, 1, 5},    {Past_end::item_zero, 2, 1, 0},     {Past_end::item_zero, -1, 1, 0},
      {Past_end::out_of_range, 0, 1, 4}, {Past_end::out_of_range, 2, 2, -1}, {Past_end::out_of_range, -1, 2, -1},
      {Past_end::not_here, 1, 1, 5},     {Past_end::not_here, 2, 0, -1},     {Past_end::not_here, -1, 0, -1},
  };
  for (const Case& c : cases) {
    int32_t v = -1;
    EXPECT_EQ(Item_by_rows(kItemRows, o, 85, c.index, &v, c.past_end), c.answer) << c.index;
    EXPECT_EQ(v, c.value) << c.index;
  }
  int32_t v = -1;
  // The empty list does not make index 3 count as past the end: the routine gets it, gives 100 +
  // 3, and its answer 7 comes back unchanged.
  EXPECT_EQ(Item_by_rows(kItemRows, o, 86, 3, &v, Past_end::not_here), 7) << "a routine's own answer";
  EXPECT_EQ(v, 103);
  // The past-the-end choice applies only within a row that was found; an unknown code answers 0
  // even with item_zero.
  EXPECT_EQ(Item_by_rows(kItemRows, o, 87, 0, &v, Past_end::item_zero), 0) << "no row";
  EXPECT_EQ(Item_by_rows(kItemRows, o, 85, 0, nullptr, Past_end::item_zero), 0);
}

TEST_F(RegisterBase, StatusHelpers) {
  o->status = 0x2001;
  EXPECT_EQ(Refuse_value(o), 0);
  // Both helpers overwrite the status instead of adding a bit: 0x2001 becomes 8, then 32. They
  // return 0, so a caller can return their result directly.
  EXPECT_EQ(o->status, 8);
  EXPECT_EQ(Fail_operation(o), 0);
  EXPECT_EQ(o->status, 32);
  EXPECT_EQ(Attach_port_Register(o, 5, 1), 0) << "no port";
  // The address is stored even though the attach fails.
  EXPECT_EQ(o->device_address, 5);
}

TEST(RegisterBaseTime, Units) {
  const struct {
    // Units 1 to 5 are microseconds, milliseconds, seconds, minutes and hours; 2.5 in unit 3 gives
    // 2500 ms, and the way back must return 2.5.
    int32_t unit;
    double time, ms;
  } cases[] = {{1, 500.0, 0.5}, {2, 7.0, 7.0}, {3, 2.5, 2500.0}, {4, 2.0, 120000.0}, {5, 1.0, 3600000.0}};
  for (const auto& c : cases) {
    double ms = 0.0;
    EXPECT_TRUE(Time_to_ms(c.time, c.unit, &ms));
    EXPECT_DOUBLE_EQ(ms, c.ms) << c.unit;
    EXPECT_DOUBLE_EQ(Ms_to_time(c.ms, c.unit), c.time);
  }
  double ms = -1.0;
  // Numbers outside 1 to 5 are no units: Time_to_ms answers false and leaves its output at -1,
  // while Ms_to_time hands the milliseconds back unchanged.
  for (int32_t unit : {0, 6, 7}) {
    EXPECT_FALSE(Time_to_ms(1.0, unit, &ms));
    EXPECT_DOUBLE_EQ(Ms_to_time(4.0, unit), 4.0);
  }
  EXPECT_DOUBLE_EQ(ms, -1.0);
}

TEST(RegisterBaseTime, WaitByTickCount) {
  os::use_virtual_clock(true, 100);
  // Starts at tick 100, so the wait may end at 1600 at the earliest; the check allows less than 10
  // ms of overshoot.
  Wait_ms_by_tick_count(1500);
  EXPECT_GE(os::tick_count(), 1600u);
  EXPECT_LT(os::tick_count(), 1600u + 10u);
  os::use_virtual_clock(false);
}

TEST(RegisterBaseParams, InterfaceItemsByPlatform) {
  // This test runs without the fixture, so it saves and restores the process-wide version itself.
  const os::SystemVersion kept = os::system_version();
  os::SystemVersion v;
  v.platform = os::kPlatformNt;
  os::set_system_version(v);
  // The first argument is the count for NT and the second the one for Windows 9x.
  EXPECT_EQ(Interface_item_count(3, 5), 3);
  v.platform = os::kPlatformWin9x;
  os::set_system_version(v);
  EXPECT_EQ(Interface_item_count(3, 5), 5);
  os::set_system_version(kept);
}

}  // namespace

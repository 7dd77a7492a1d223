// The TJV-100 (type 14) on the ECP port (interface 17, the Windows 9x
// platform) with the simulated TJV-100 on the port's registers: the
// register log of a programming, the region clamps, the retry after a
// failed write (a tap on slot 316 fails it), the start, the exposure steps
// and the online change, temperature, banks and the parameter column.
#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

#include "controllers/lowcost.h"
#include "controllers/register_controller.h"
#include "core/controller_object.h"
#include "core/exports.h"
#include "core/generic.h"
#include "platform/device.h"
#include "platform/os.h"
#include "sim/pci_card.h"
#include "sim/tjv100_controller.h"

namespace {

using O = Controller_object;
using Log = std::vector<std::pair<int32_t, int32_t>>;
// The programming test uses columns 100 to 900 of this sensor, so another type put here has to be
// at least 900 columns wide.
constexpr int32_t kChip = 108;

// Slot 316 through the test: the write numbered `fail_at` (1 = the next) fails.
struct Write_tap {
  // Static because a slot holds a plain function pointer, which can carry no state of its own. The
  // value outlives a test, so SetUp resets it.
  static int32_t& count() {
    static int32_t c = 0;
    return c;
  }
  // With -1 no write fails: the count starts at 0 and is raised before it is compared.
  static int32_t& fail_at() {
    static int32_t f = -1;
    return f;
  }
  // A failing call is counted but not passed on, so it uses up a number without showing in the
  // simulator's log.
  static int32_t Write(O* o, int32_t reg, int32_t value) {
    if (++count() == fail_at()) return 0;
    return Write_port_register_Register(o, reg, value);
  }
};

class LowCost : public ::testing::Test {
 protected:
  void SetUp() override {
    os::use_virtual_clock(true, 0);
    // Read before the override, since the version is a process-wide setting that TearDown has to
    // put back for later tests.
    saved_ = os::system_version();
    os::set_system_version({os::kPlatformWin9x, 4, 10});
    sys = std::make_unique<sim::SimPciSystem>(1);
    // Built on *sys, so it comes after it here and is released before it in TearDown.
    ctl = std::make_unique<sim::Tjv100Controller>(*sys);
    ASSERT_EQ(Create_controllermanager_export(), 1);
    Write_tap::count() = 0;
    Write_tap::fail_at() = -1;
  }
  void TearDown() override {
    // The controller goes first, while the simulator still exists, because destroying it writes to
    // the port. A null pointer means that Open never made one or that the test destroyed it
    // itself.
    if (o != nullptr) {
      EXPECT_EQ(Call<int32_t>(kDestroy), 1);
    }
    Destroy_controllermanager_export();
    ctl.reset();
    sys.reset();
    os::set_system_version(saved_);
    os::use_virtual_clock(false);
  }
  // Argument types are deduced from the call, so tests spell them out: int32_t{1} for an integer,
  // 1.0 for a double. A bare 1 in place of a double would be passed as an int.
  template <typename R, typename... A>
  R Call(int slot, A... args) {
    return call_slot<R>(o, slot, args...);
  }
  void Open() {
    o = Create_controller_export(kControllerTypeLowCost);
    ASSERT_NE(o, nullptr);
    ASSERT_EQ(o->controller_type, kControllerTypeLowCost);
    ASSERT_EQ(Call<int32_t>(kSet_interface_type, kLowCostInterface, uint32_t{0}), 1);
    ASSERT_EQ(Call<int32_t>(kAttach_port, int32_t{1}), 1);
    ASSERT_EQ(Call<int32_t>(kCheck_controller), 1);
    ASSERT_EQ(Call<int32_t>(kSet_sensor_type, kChip), 1);
    // The tap goes in last, so writes made during the setup are not counted and number 1 is the
    // first write of the test itself.
    set_slot(o, kWrite_port_register, &Write_tap::Write);
    ctl->clear_log();
  }
  // Corners are 1-based and inclusive: rows 1 to sensor_rows cover the full height, and columns
  // 100 to 900 are 801 columns.
  int32_t Add_region(int32_t c1, int32_t r1, int32_t c2, int32_t r2) {
    const int32_t rect[4] = {c1, r1, c2, r2};
    return Call<int32_t>(kSet_image_access_rect, rect, int32_t{0});
  }
  // Drops the time of each entry, so comparisons cover order and values only; a check on pauses
  // has to read ctl->log() itself.
  Log Writes() const {
    Log out;
    for (const auto& e : ctl->log()) out.emplace_back(e.reg, e.value);
    return out;
  }
  std::unique_ptr<sim::SimPciSystem> sys;
  std::unique_ptr<sim::Tjv100Controller> ctl;
  os::SystemVersion saved_{};
  O* o = nullptr;
};

TEST_F(LowCost, ProgrammingRegisterLogWithTheRegionSwappedAndClamped) {
  Open();
  ASSERT_EQ(Call<int32_t>(kSet_expoTUnit, int32_t{3}), 1);
  ASSERT_EQ(Call<int32_t>(kSet_exposuretime, 1.0), 1);
  ASSERT_EQ(Add_region(100, 1, 900, o->sensor_rows), 1);
  Call<int32_t>(kSet_use_accesspattern_x, int32_t{1});
  // A region whose start lies after its end (as a host may leave it).
  auto* region = static_cast<Access_rect_node*>(o->regions_by_x);
  ASSERT_NE(region, nullptr);
  // Written straight into the node, past whatever checks the rectangle slot makes, so the
  // programming itself has to put the ends in order.
  region->x_start = 900;
  region->x_end = 100;
  ASSERT_EQ(Program_controller_LowCost(o), 1);
  EXPECT_TRUE(o->status & 0x2000);
  const int32_t w = o->sensor_columns;
  // Register 7 goes to 0 first and back to 1 last, around all other writes. Exposure 1.0 in unit 3
  // is 1000 ms, or 200 steps of 5 ms. For columns 100 to 900, register 13 gets the 99 columns
  // before the region plus the predummies, 14 the width 900 - 100 + 1 = 801, and 23 the w - 900
  // columns after it plus the postdummies.
  const Log expected = {{7, 0},  {20, 0}, {17, 0}, {6, 5},  {10, Timing_mode_code(o->timing_mode)},  {5, 200},
                        {8, w},  {11, 100}, {9, o->cleanscans},  {12, 1}, {13, 100 + o->col_predummy - 1},
                        {14, 801}, {15, o->param60}, {23, w - 900 + o->col_postdummy}, {7, 1}};
  EXPECT_EQ(Writes(), expected);
  EXPECT_EQ(o->image_width, 801);
  // An end beyond the sensor is clamped to its width.
  Call<int32_t>(kClear_access_pattern);
  ASSERT_EQ(Add_region(w - 9, 1, w, o->sensor_rows), 1);
  Call<int32_t>(kSet_use_accesspattern_x, int32_t{1});
  auto* r = static_cast<Access_rect_node*>(o->regions_by_x);
  ASSERT_NE(r, nullptr);
  // The region starts at w - 9, so the clamped width is 10 and no column is left behind it.
  // Unclamped, register 14 would get 60 and register 23 would fall 50 below the postdummies.
  r->x_end = w + 50;
  ctl->clear_log();
  ASSERT_EQ(Program_regions_LowCost(o), 1);
  EXPECT_EQ(ctl->value(14), 10);
  EXPECT_EQ(ctl->value(23), o->col_postdummy);
}

TEST_F(LowCost, AFailedWriteRetriesOnceAndTwoStopTheStart) {
  Open();
  // Writes 1 to 3 (registers 7, 20 and 17) reach the log and the fourth, to register 6, is
  // dropped. Entry 3 of the log is therefore the first write of the second attempt.
  Write_tap::fail_at() = 4;
  ASSERT_EQ(Program_controller_LowCost(o), 1);
  const Log writes = Writes();
  ASSERT_GE(writes.size(), 4u);
  EXPECT_EQ(writes[3], (std::pair<int32_t, int32_t>{7, 0})) << "the second attempt starts over";
  // Both attempts fail: no programmed bit, and the start leaves register 21 alone.
  ctl->clear_log();
  Write_tap::count() = 0;
  Write_tap::fail_at() = 1;
  // Refuses by register and value, not by number: the counting tap fails a single write, which the
  // retry would survive. Since each attempt opens with 7 = 0, both end at their first write.
  set_slot(o, kWrite_port_register, +[](O* obj, int32_t reg, int32_t value) -> int32_t {
    return reg == 7 && value == 0 ? 0 : Write_port_register_Register(obj, reg, value);
  });
  EXPECT_EQ(Call<int32_t>(kStart_acquisition), 0);
  // The successful programming above had set this bit, so a failed one must also clear it.
  EXPECT_FALSE(o->status & 0x2000);
  EXPECT_FALSE(o->status & 1);
  EXPECT_EQ(ctl->starts(), 0);
  EXPECT_EQ(ctl->value(21), -1);
}

TEST_F(LowCost, StartOnlineExposureAndStop) {
  Open();
  ASSERT_EQ(Call<int32_t>(kSet_frame_count, int32_t{5}), 1);
  ASSERT_NE(Call<int32_t>(kStart_acquisition), 0);
  EXPECT_TRUE(o->status & 1);
  EXPECT_EQ(ctl->starts(), 1);
  EXPECT_EQ(ctl->frames_asked(), 5);
  int32_t clears = 0;
  // Open emptied the log, so all writes counted here belong to this one start.
  for (const auto& e : ctl->log()) clears += e.reg == 24 ? 1 : 0;
  EXPECT_EQ(clears, 40);
  // While running: stopped, register 5 written, started again.
  ASSERT_EQ(Call<int32_t>(kSet_Exposure_Online, 2.0, int32_t{3}), 1);
  EXPECT_EQ(ctl->starts(), 2);
  // 2.0 in unit 3 is 2000 ms, which makes 400 steps of 5 ms.
  EXPECT_EQ(ctl->value(5), 400);
  EXPECT_TRUE(o->status & 1);
  Call<int32_t>(kStop_acquisition);
  EXPECT_FALSE(o->status & 1);
  EXPECT_EQ(ctl->value(7), 1);
  // While stopped: only register 5.
  ctl->clear_log();
  // The unit passed here is 2, milliseconds: 500 / 5 = 100 steps. The start count stays at 2
  // because a stopped controller is not restarted.
  ASSERT_EQ(Call<int32_t>(kSet_Exposure_Online, 500.0, int32_t{2}), 1);
  EXPECT_EQ(Writes(), (Log{{5, 100}}));
  EXPECT_EQ(ctl->starts(), 2);
}

TEST_F(LowCost, ExposureStepsFitRegisterFive) {
  Open();
  ASSERT_EQ(Call<int32_t>(kSet_expoTUnit, int32_t{3}), 1);
  // The longest exposure that fits: 327675 ms / 5 ms = 65535, the top of 16 bits. The next step,
  // 327.68, needs 65536 and is refused.
  EXPECT_EQ(Call<int32_t>(kSet_exposuretime, 327.675), 1);
  ASSERT_EQ(Program_controller_LowCost(o), 1);
  EXPECT_EQ(ctl->value(5), 65535);
  EXPECT_EQ(Call<int32_t>(kSet_exposuretime, 327.68), 0);
  // Compared as a whole: a refusal replaces the status, so the programmed bit from the call above
  // is gone too.
  EXPECT_EQ(o->status, 8);
  // This is 16777215 steps, 0xFFFFFF. Its low 16 bits are 65535, so a range check made after the
  // cut would let it through.
  EXPECT_EQ(Call<int32_t>(kSet_exposuretime, 83886.075), 0) << "would be cut to its low 16 bits";
  EXPECT_EQ(Call<int32_t>(kSet_frame_count, int32_t{-1}), 0);
  EXPECT_EQ(o->status, 8);
  Parameter_info info{};
  ASSERT_EQ(Call<int32_t>(kIsAvail, int32_t{127}, &info), 1);
  // The limit is reported in the time unit in force, here unit 3.
  EXPECT_DOUBLE_EQ(info.maximum, 327.675);
}

TEST_F(LowCost, TemperatureBanksAndTheTjvColumn) {
  Open();
  ctl->set_read_value(0, 140);
  // Register 0 stays at 140 for both readings; only register 12 changes, and its higher value
  // reads as colder.
  ctl->set_read_value(12, 0);
  EXPECT_DOUBLE_EQ(Call<double>(kRead_temperature), -20.0);
  ctl->set_read_value(12, 255);
  EXPECT_DOUBLE_EQ(Call<double>(kRead_temperature), -101.0);
  ASSERT_EQ(Call<int32_t>(kSet_temperature, -100.0), 1);
  EXPECT_EQ(ctl->value(11), 255);
  // Bank A word, and the bank B write pauses only after its data.
  ctl->clear_log();
  // The word is split over two bytes, low byte 0x34 at address 24 and high byte 0x12 at 23, and
  // the get joins them again.
  EXPECT_EQ(Call<int32_t>(kSetLongParam, int32_t{1026}, int32_t{0x1234}), 1);
  EXPECT_EQ(ctl->bank_a(24), 0x34);
  EXPECT_EQ(ctl->bank_a(23), 0x12);
  int32_t v = 0;
  EXPECT_EQ(Call<int32_t>(kGetLongParam, int32_t{1026}, &v), 1);
  EXPECT_EQ(v, 0x1234);
  ctl->clear_log();
  EXPECT_EQ(Call<int32_t>(kSetLongParam, int32_t{1000}, int32_t{7}), 1);
  const auto log = ctl->log();
  ASSERT_EQ(log.size(), 2u);
  // Equal times on the virtual clock show that nothing waits between the two writes of a bank B
  // access.
  EXPECT_EQ(log[1].time, log[0].time);
  EXPECT_EQ(ctl->bank_b(16), 7);
  // The TJV-100 column: 193 clamps to 3 and goes to the port; no 154; 99's items.
  EXPECT_EQ(Call<int32_t>(kSetLongParam, int32_t{193}, int32_t{9}), 1);
  EXPECT_EQ(Call<int32_t>(kGetLongParam, int32_t{193}, &v), 1);
  int32_t item = 0;
  EXPECT_EQ(Call<int32_t>(kGetEnumParam, int32_t{193}, int32_t{3}, &item), 1);
  EXPECT_EQ(item, 3);
  // Items run from 0 to 3, so index 4 is the first one refused.
  EXPECT_EQ(Call<int32_t>(kGetEnumParam, int32_t{193}, int32_t{4}, &item), 0);
  EXPECT_EQ(Call<int32_t>(kGetEnumParam, int32_t{99}, int32_t{1}, &item), 1);
  EXPECT_EQ(item, 17);
  Parameter_info info{};
  EXPECT_EQ(Call<int32_t>(kGet_parameter_info, int32_t{154}, &info), 0);
  EXPECT_EQ(Call<int32_t>(kGet_parameter_info, int32_t{99}, &info), 1);
  EXPECT_EQ(info.count, 3) << "Windows 9x";
  EXPECT_EQ(info.default_value, 17);
  double d = 0;
  // Here 316 is a parameter code, not the slot that the tap replaces.
  EXPECT_EQ(Call<int32_t>(kGet_double_parameter, int32_t{316}, &d), 0);
  EXPECT_EQ(Call<int32_t>(kSetLongParam, int32_t{122}, int32_t{3}), 1);
  EXPECT_EQ(o->acqmode, 3);
  // Still -1, the value of a register not yet written: programming would write register 20, but
  // none has run in this test.
  EXPECT_EQ(ctl->value(20), -1) << "the TJV-100 stores parameter 122 only";
}

TEST_F(LowCost, DestroySendsFiftyDegrees) {
  Open();
  // Moves register 11 away from 0 first, so the 0 found at the end must come from the destruction.
  ASSERT_EQ(Call<int32_t>(kSet_temperature, -30.0), 1);
  EXPECT_EQ(Call<int32_t>(kDestroy), 1);
  // Keeps TearDown from destroying the object a second time. The simulator belongs to the fixture,
  // so its registers can still be read.
  o = nullptr;
  EXPECT_EQ(ctl->value(11), 0);
}

}  // namespace

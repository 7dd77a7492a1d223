// The Halden THESSEL-100 (type 23) over the simulated controller on the
// simulated FTDI bridge: the command protocol byte for byte, the encodings,
// replies late, missing and split, the programming with its retry, the
// regions, the setters, the shared parameter table, and the road from the
// factory through interface 22 to frames in the host's buffer.
#include <gtest/gtest.h>

#include <vector>

#include "controllers/halden.h"
#include "controllers/spectro_params.h"
#include "core/controller_object.h"
#include "core/exports.h"
#include "core/generic.h"
#include "platform/os.h"
#include "sim/halden_controller.h"

namespace {

using O = Controller_object;
using Entry = sim::HaldenController::Entry;
// Drives a type 23 controller object through its numbered slots and a few direct protocol
// functions, against a simulated controller that logs each exchange with command, value and time.
// A test usually opens the controller, clears the log, makes its calls and then compares the log,
// the last value received per command, or the object's fields. Replies can be delayed, split,
// failed or stopped to reach the error paths. Time is virtual, so protocol pauses can be measured
// in exact milliseconds. While an acquisition runs, settings are only stored and reach the
// simulator with the next programming.
constexpr int32_t kChip = 108;

// The object stays null until Open, and TearDown destroys it only when it is set. A test that
// destroys the controller itself must therefore set the pointer back to null.
class Halden : public ::testing::Test {
 protected:
  // The clock turns virtual before the simulator and the manager exist, so their whole life runs
  // on simulated time.
  void SetUp() override {
    os::use_virtual_clock(true, 0);
    ctl = std::make_unique<sim::HaldenController>(sim::HaldenController::Config{});
    ASSERT_EQ(Create_controllermanager_export(), 1);
  }
  // Destroying the controller still sends a last set point, so the simulator has to outlive both
  // the object and the manager. The real clock returns at the very end.
  void TearDown() override {
    if (o != nullptr) {
      EXPECT_EQ(Call<int32_t>(kDestroy), 1);
    }
    Destroy_controllermanager_export();
    ctl.reset();
    os::use_virtual_clock(false);
  }
  // Argument types are deduced from the call and passed on with the return type the caller names.
  // Callers must therefore spell the types a slot takes, such as uint32_t{0} or 100000.0.
  template <typename R, typename... A>
  R Call(int slot, A... args) {
    return call_slot<R>(o, slot, args...);
  }
  // The order matters: the interface is chosen before the port is attached, the port before the
  // controller is checked, and the sensor type comes before its geometry is read from the object.
  void Open() {
    o = Create_controller_export(kControllerTypeHalden);
    ASSERT_NE(o, nullptr);
    ASSERT_EQ(Call<int32_t>(kSet_interface_type, int32_t{22}, uint32_t{0}), 1);
    ASSERT_EQ(Call<int32_t>(kAttach_port, int32_t{1}), 1);
    ASSERT_EQ(Call<int32_t>(kCheck_controller), 1);
    ASSERT_EQ(Call<int32_t>(kSet_sensor_type, kChip), 1);
    // The simulator takes its rows and leading dummy columns from the object, so both sides count
    // the same frame layout.
    ctl->set_sensor(o->sensor_rows, o->col_predummy);
    // Opening already exchanges commands; clearing here leaves a test only its own entries to
    // count.
    ctl->clear_log();
  }
  // Corners are column, row, column, row, counted from 1 with both ends included: columns 1 to 100
  // make 100 columns.
  int32_t Add_region(int32_t c1, int32_t r1, int32_t c2, int32_t r2) {
    const int32_t rect[4] = {c1, r1, c2, r2};
    return Call<int32_t>(kSet_image_access_rect, rect, int32_t{0});
  }
  Physical_port* Port() { return static_cast<Physical_port*>(o->port); }
  // The commands (not reads) of the log, as (command, value).
  std::vector<std::pair<int32_t, int32_t>> Commands() const {
    std::vector<std::pair<int32_t, int32_t>> out;
    // Reads are logged as 0x80 plus their number, for example 0x89 for read 9. The limit drops
    // them and also the escape frames 0xFE and 0xFD.
    for (const Entry& e : ctl->log())
      if (e.command < 0x80) out.emplace_back(e.command, e.value);
    return out;
  }
  std::unique_ptr<sim::HaldenController> ctl;
  O* o = nullptr;
};

// ---- The protocol --------------------------------------------------------------------

TEST_F(Halden, WriteFramesGoOutByteForByte) {
  Open();
  struct Case {
    int32_t command, value;
    std::vector<uint8_t> frame;
  };
  // A frame is the command without its top bit, the high byte, the low byte and a zero. Command
  // 130 is 0x82 and goes out as 0x02; value 0x12345 keeps only its low 16 bits, sent as 0x23 0x45.
  const Case cases[] = {{130, 1, {0x02, 0x00, 0x01, 0x00}},
                        {9, 0x12345, {0x09, 0x23, 0x45, 0x00}},
                        {11, 255, {0x0B, 0x00, 0xFF, 0x00}}};
  for (const Case& c : cases) {
    // The device keeps all bytes ever written, so only the tail added by this call is compared.
    const size_t before = ctl->device()->written().size();
    EXPECT_EQ(Write_command_Halden(Port(), c.command, c.value), 2);
    const std::vector<uint8_t> all = ctl->device()->written();
    EXPECT_EQ(std::vector<uint8_t>(all.begin() + static_cast<long>(before), all.end()), c.frame) << c.command;
  }
  // A read request, and a read whose reply never comes keeps its own bytes.
  ctl->set_read_value(7, 0x1234);
  EXPECT_EQ(Read_command_Halden(Port(), 7), 0x1234);
  ctl->stop_replies(true);
  bool answered = true;
  // Read 12 is requested with the bytes 0x8C 0x00, which come back as the value 0x8C00. Only the
  // answered flag tells this from real data.
  EXPECT_EQ(Read_command_Halden(Port(), 12, &answered), 0x8C00);
  EXPECT_FALSE(answered);
  // The wide value: 18 with the low half, 19 with the high half only after an answer.
  ctl->stop_replies(false);
  ctl->clear_log();
  EXPECT_EQ(Write_wide_value_Halden(Port(), 0x12345678u), 2);
  EXPECT_EQ(ctl->value(18), 0x5678);
  EXPECT_EQ(ctl->value(19), 0x1234);
  // The argument picks which of the coming exchanges fails, here the first, which is command 18.
  ctl->fail_exchange(1);
  ctl->clear_log();
  EXPECT_EQ(Write_wide_value_Halden(Port(), 0xABCD0001u), 0);
  EXPECT_EQ(ctl->log().size(), 1u) << "no command 19 after an unanswered command 18";
  EXPECT_EQ(Write_command_Halden(nullptr, 1, 1), 0);
  EXPECT_EQ(Read_command_Halden(nullptr, 1), 0);
}

TEST(HaldenEncodings, ExposureSetPointTimingAnalog) {
  struct Exposure {
    double ms;
    int32_t m, n;
  };
  // The exposure is divided by m until n fits 16 bits. 65536 needs m = 2 and gives 32768. 3276750
  // takes 64, although 50 would give exactly 65535, and 51199.2 is stored as 51199.
  for (const Exposure& e : {Exposure{100000, 2, 50000}, Exposure{65535, 1, 65535}, Exposure{65536, 2, 32768},
                            Exposure{0, 1, 0}, Exposure{3276750, 64, 51199}}) {
    int32_t m = 0, n = 0;
    Exposure_code(e.ms, &m, &n);
    EXPECT_EQ(m, e.m) << e.ms;
    EXPECT_EQ(n, e.n) << e.ms;
  }
  struct Point {
    double t;
    int32_t code;
  };
  // The code counts half degrees down from 50: -20 gives (50 + 20) * 2 = 140. It is held within 0
  // to 255, and 49.6 gives 0.8, cut to 0.
  for (const Point& p : {Point{-100, 255}, Point{60, 0}, Point{-20, 140}, Point{50, 0}, Point{-77.5, 255},
                         Point{49.6, 0}})
    EXPECT_EQ(Set_point_code(p.t), p.code) << p.t;
  EXPECT_EQ(Timing_mode_code(3), 2);
  EXPECT_EQ(Timing_mode_code(1), 1);
  EXPECT_EQ(Timing_mode_code(2), 0);
  EXPECT_EQ(Timing_mode_code(7), 0);
  // Analog settings are halved and cut, so 15 gives 7. Anything outside 0 to 510 gives -1, which
  // the programming treats as a failure.
  EXPECT_EQ(Analog_code(510), 255);
  EXPECT_EQ(Analog_code(15), 7);
  EXPECT_EQ(Analog_code(-0.5), -1);
  EXPECT_EQ(Analog_code(510.5), -1);
}

TEST_F(Halden, RepliesLateMissingAndSplit) {
  Open();
  // Split into two single bytes in two reads: assembled in arrival order.
  ctl->set_split_replies(true);
  ctl->set_read_value(13, 0xABCD);
  bool answered = false;
  EXPECT_EQ(Read_command_Halden(Port(), 13, &answered), 0xABCD);
  EXPECT_TRUE(answered);
  ctl->set_split_replies(false);
  // A reply after the 25 ms wait is not counted, and the next exchange
  // flushes it away instead of taking it for its own.
  ctl->set_reply_delay(40);
  const uint32_t t0 = os::tick_count();
  EXPECT_EQ(Write_command_Halden(Port(), 9, 1), 0);
  // The wait must last its full 25 ms but end well before the delayed reply at 40 ms.
  EXPECT_GE(os::tick_count() - t0, 25u);
  EXPECT_LE(os::tick_count() - t0, 35u);
  ctl->set_reply_delay(5);
  // The sleep lets the late reply arrive first. Its stale bytes are then waiting when the next
  // read starts, and only a flush keeps them out of that read's value.
  os::sleep_ms(50);
  ctl->set_read_value(5, 0x0102);
  EXPECT_EQ(Read_command_Halden(Port(), 5), 0x0102);
}

TEST_F(Halden, EscapeFramesAndBankSequences) {
  Open();
  EXPECT_EQ(Call<int32_t>(kSetLongParam, int32_t{313}, int32_t{1}), 1);
  EXPECT_EQ(Call<int32_t>(kSetLongParam, int32_t{313}, int32_t{0}), 1);
  const auto log = ctl->log();
  // Value 1 sends a single 0xFE frame; value 0 sends two 0xFD frames, 100 ms apart.
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log[0].command, 0xFE);
  EXPECT_EQ(log[0].value, 0x20);
  EXPECT_EQ(log[1].command, 0xFD);
  EXPECT_EQ(log[2].command, 0xFD);
  EXPECT_EQ(log[2].time - log[1].time, 100u);
  // Bank B: the address, 150 ms, the data, 150 ms; bank A pauses only after the data.
  ctl->clear_log();
  // Parameter 1000 writes bank B address 16 and parameter 1007 writes bank A address 24. Each
  // takes two commands, the address first and then the data.
  EXPECT_EQ(Call<int32_t>(kSetLongParam, int32_t{1000}, int32_t{0x5A}), 1);
  EXPECT_EQ(Call<int32_t>(kSetLongParam, int32_t{1007}, int32_t{0x33}), 1);
  const auto bank = ctl->log();
  ASSERT_EQ(bank.size(), 4u);
  EXPECT_EQ(bank[0].command, 4);
  EXPECT_EQ(bank[0].value, 16);
  EXPECT_EQ(bank[1].command, 2);
  EXPECT_GE(bank[1].time - bank[0].time, 150u);
  EXPECT_EQ(bank[2].command, 3);
  EXPECT_EQ(bank[2].value, 24);
  EXPECT_GE(bank[2].time - bank[1].time, 150u);
  EXPECT_LT(bank[3].time - bank[2].time, 150u);
  EXPECT_EQ(ctl->bank_b(16), 0x5A);
  EXPECT_EQ(ctl->bank_a(24), 0x33);
  // A read without its data reply gives 0 with flag 0.
  ctl->stop_replies(true);
  int32_t ok = 1;
  EXPECT_EQ(Bank_read(o, Halden_link(), Spectro_bank::A, 24, &ok), 0);
  EXPECT_EQ(ok, 0);
}

// ---- Programming ----------------------------------------------------------------------------

TEST_F(Halden, ProgrammingSendsEveryStepAndRetriesOnce) {
  Open();
  ASSERT_EQ(Call<int32_t>(kSet_expoTUnit, int32_t{2}), 1);
  ASSERT_EQ(Call<int32_t>(kSet_exposuretime, 100000.0), 1);
  ASSERT_EQ(Call<int32_t>(kSet_temperature, -20.0), 1);
  // Setters may send their command at once while the controller is idle, so the log is emptied to
  // leave the programming alone in it.
  ctl->clear_log();
  ASSERT_EQ(Call<int32_t>(kProgram_controller), 1);
  EXPECT_TRUE(o->status & 0x2000);
  const int32_t w = o->sensor_columns;
  // Command 7 opens the sequence with 0 and closes it with 1. The exposure of 100000 ms travels as
  // 30 = 2 and 5 = 50000, and -20 degrees as 11 = 140. Without regions the whole sensor is one
  // span: 13 skips the leading dummy columns and 14 carries the full width.
  const std::vector<std::pair<int32_t, int32_t>> expected = {
      {7, 0},  {20, 0}, {17, 0},  {6, 4}, {32, 7},      {10, 1}, {30, 2}, {5, 50000},
      {8, w / 4}, {11, 140}, {9, 1}, {28, 0}, {12, 1}, {29, 1}, {13, o->col_predummy},
      {14, w}, {15, 4}, {23, o->col_postdummy}, {7, 1}};
  EXPECT_EQ(Commands(), expected);
  // One failed reply: the whole sequence once more from the start.
  ctl->clear_log();
  // The third exchange fails, so three commands are logged before the full 19 start again, 22 in
  // all.
  ctl->fail_exchange(3);
  ASSERT_EQ(Call<int32_t>(kProgram_controller), 1);
  const auto retried = Commands();
  ASSERT_EQ(retried.size(), 3 + expected.size());
  EXPECT_EQ(retried[3], (std::pair<int32_t, int32_t>{7, 0}));
  // Two failures: 0 without the programmed bit.
  ctl->clear_log();
  ctl->fail_exchange(2);
  ASSERT_EQ(Call<int32_t>(kProgram_controller), 1);  // the second attempt went through
  // Now both attempts fail. The programmed bit 0x2000 is still set from the successful run above,
  // so this also shows that a failure clears it.
  ctl->stop_replies(true);
  EXPECT_EQ(Call<int32_t>(kProgram_controller), 0);
  EXPECT_FALSE(o->status & 0x2000);
}

TEST_F(Halden, RegionsBinningAndTheirLimit) {
  Open();
  const int32_t rects[3][4] = {{1, 1, 100, o->sensor_rows}, {201, 1, 300, o->sensor_rows}, {401, 1, 500, o->sensor_rows}};
  for (const auto& r : rects) ASSERT_EQ(Add_region(r[0], r[1], r[2], r[3]), 1);
  Call<int32_t>(kSet_use_accesspattern_x, int32_t{1});
  ASSERT_NE(o->use_accesspattern_x, 0);
  ctl->clear_log();
  ASSERT_EQ(Program_regions_Halden(o), 1);
  // Command 13 carries the distance from the last column of one region to the first of the next:
  // 201 - 100 = 101. Command 23 covers the columns after the last region plus the trailing
  // dummies.
  const std::vector<std::pair<int32_t, int32_t>> expected = {
      {28, 0}, {12, 1}, {29, 1}, {13, o->col_predummy}, {14, 100}, {13, 101}, {14, 100}, {13, 101}, {14, 100},
      {15, 4}, {23, o->sensor_columns - 500 + o->col_postdummy}};
  EXPECT_EQ(Commands(), expected);
  EXPECT_EQ(o->image_width, 300);
  // 33 regions: refused before anything goes out.
  Call<int32_t>(kClear_access_pattern);
  // Regions are 5 columns wide and start 10 apart, so none overlap and the count alone, one above
  // the limit of 32, causes the refusal.
  for (int32_t i = 0; i < 33; ++i)
    ASSERT_EQ(Add_region(1 + 10 * i, 1, 5 + 10 * i, o->sensor_rows), 1);
  Call<int32_t>(kSet_use_accesspattern_x, int32_t{1});
  ctl->clear_log();
  EXPECT_EQ(Call<int32_t>(kProgram_controller), 0);
  // The status is compared as a whole: 8 alone also means that the programmed bit is gone.
  EXPECT_EQ(o->status, 8);
  EXPECT_TRUE(ctl->log().empty());
}

TEST_F(Halden, SettersRangesAndRefusals) {
  Open();
  struct Frames {
    int32_t in, stored;
  };
  // Counts above 254 are clamped and still return 1, while -1 is refused and leaves the last
  // stored count. The getter sits in the slot right after the setter.
  for (const Frames& f : {Frames{300, 254}, Frames{0, 0}, Frames{254, 254}, Frames{1, 1}}) {
    EXPECT_EQ(Call<int32_t>(kSet_frame_count, f.in), 1);
    EXPECT_EQ(Call<int32_t>(kSet_frame_count + 1), f.stored);
  }
  EXPECT_EQ(Call<int32_t>(kSet_frame_count, int32_t{-1}), 0);
  EXPECT_EQ(o->status, 8);
  EXPECT_EQ(Call<int32_t>(kSet_frame_count + 1), 1);
  // Unit 3 counts seconds: the limit 3276.75 s is 3276750 ms, or 50 times 65535 ms.
  ASSERT_EQ(Call<int32_t>(kSet_expoTUnit, int32_t{3}), 1);
  EXPECT_EQ(Call<int32_t>(kSet_exposuretime, 3276.75), 1);
  EXPECT_DOUBLE_EQ(Call<double>(kGet_exposuretime), 3276.75);
  EXPECT_EQ(Call<int32_t>(kSet_exposuretime, 3276.76), 0);
  EXPECT_EQ(o->status, 8);
  EXPECT_EQ(Call<int32_t>(kSet_cleanscans, int32_t{65536}), 0);
  EXPECT_EQ(Call<int32_t>(kSet_acqmode, int32_t{2}), 0);
  EXPECT_EQ(o->error_message, 101);
  EXPECT_EQ(Call<int32_t>(kSet_interface_type, int32_t{21}, uint32_t{0}), 0);
  EXPECT_EQ(o->error_message, 135);
  // An analog setting outside 0 .. 510 is not sent and fails the programming.
  EXPECT_EQ(Call<int32_t>(kSetLongParam, int32_t{519}, int32_t{600}), 1);
  ctl->clear_log();
  EXPECT_EQ(Call<int32_t>(kProgram_controller), 0);
  EXPECT_EQ(ctl->value(6), -1);
  EXPECT_FALSE(o->status & 0x2000);
  EXPECT_EQ(Call<int32_t>(kSetLongParam, int32_t{519}, int32_t{510}), 1);
  EXPECT_EQ(ctl->value(6), 255);
  uint8_t buffer[4] = {9, 9, 9, 9};
  // This read returns 1 without filling the buffer, so the 9 placed there before must survive.
  EXPECT_EQ(Call<int32_t>(kRead_nvram, int32_t{5}, int32_t{0}, buffer, int32_t{4}), 1);
  EXPECT_EQ(buffer[0], 9);
}

TEST_F(Halden, TemperatureAndNoReply) {
  Open();
  // Read 0 uses the same code as the set point: 50 - 140 / 2 = -20 degrees. Read 12 is the sensor
  // state, and 255 there makes the temperature -101.
  ctl->set_read_value(0, 140);
  ctl->set_read_value(12, 0);
  EXPECT_EQ(Call<int32_t>(kGet_temperature_locked), 1);
  EXPECT_DOUBLE_EQ(Call<double>(kRead_temperature), -20.0);
  ctl->set_read_value(12, 255);
  EXPECT_DOUBLE_EQ(Call<double>(kRead_temperature), -101.0);
  // No reply at all: no sensor, not -16334 degrees.
  ctl->set_read_value(12, 0);
  // An unanswered read 0 returns its own request 0x8000, or 32768, and 50 - 32768 / 2 would be
  // -16334. The missing answer has to be noticed before the conversion.
  ctl->stop_replies(true);
  EXPECT_EQ(Call<int32_t>(kGet_temperature_locked), 255);
  EXPECT_DOUBLE_EQ(Call<double>(kRead_temperature), -101.0);
  EXPECT_EQ(Call<int32_t>(kRead_port_register, int32_t{12}), 0x8C00);
}

TEST_F(Halden, DestroyWithoutAPortAndOnDestroyTheSetPointGoesTo50) {
  O* bare = Create_controller_export(kControllerTypeHalden);
  ASSERT_NE(bare, nullptr);
  EXPECT_EQ(bare->port, nullptr);
  EXPECT_EQ(call_slot<int32_t>(bare, kDestroy), 1);
  Open();
  // A set point of -50 is code 200, so the 0 found after the destruction can only come from the
  // destroy call, which sends 50 degrees.
  ASSERT_EQ(Call<int32_t>(kSet_temperature, -50.0), 1);
  EXPECT_EQ(Call<int32_t>(kDestroy), 1);
  // Keeps TearDown from destroying the same object a second time.
  o = nullptr;
  EXPECT_EQ(ctl->value(11), 0);
}

// ---- The parameter table through the generic dispatchers -------------------------------------------

TEST_F(Halden, ParametersThroughTheDispatchers) {
  Open();
  struct Clamp {
    int32_t in, stored;
  };
  // Parameter 194 stores 30 for anything out of range, even for a value below it such as -5.
  for (const Clamp& c : {Clamp{-5, 30}, Clamp{31, 30}, Clamp{12, 12}}) {
    EXPECT_EQ(Call<int32_t>(kSetLongParam, int32_t{194}, c.in), 1);
    int32_t v = 0;
    EXPECT_EQ(Call<int32_t>(kGetLongParam, int32_t{194}, &v), 1);
    EXPECT_EQ(v, c.stored) << c.in;
  }
  // The 16-bit value is split over two bank A addresses, the low byte at 24 and the high byte at
  // 23, and the getter joins them again.
  EXPECT_EQ(Call<int32_t>(kSetLongParam, int32_t{1026}, int32_t{0x1234}), 1);
  EXPECT_EQ(ctl->bank_a(24), 0x34);
  EXPECT_EQ(ctl->bank_a(23), 0x12);
  int32_t v = 0;
  EXPECT_EQ(Call<int32_t>(kGetLongParam, int32_t{1026}, &v), 1);
  EXPECT_EQ(v, 0x1234);
  // Parameter 526 counts hundredths of a degree: -2000 is -20.0 degrees, code 140.
  EXPECT_EQ(Call<int32_t>(kSetLongParam, int32_t{526}, int32_t{-2000}), 1);
  EXPECT_EQ(ctl->value(11), 140);
  EXPECT_DOUBLE_EQ(Call<double>(kGet_temperature_setpoint), -20.0);
  EXPECT_EQ(Call<int32_t>(kSetDoubleParam, int32_t{316}, 10.0), 1);
  EXPECT_EQ(ctl->value(27), 80);
  int32_t item = 0;
  // Index 7 is the last item of this list; index 8 returns 0, which is how a caller finds the end.
  EXPECT_EQ(Call<int32_t>(kGetEnumParam, int32_t{154}, int32_t{7}, &item), 1);
  EXPECT_EQ(item, 8);
  EXPECT_EQ(Call<int32_t>(kGetEnumParam, int32_t{154}, int32_t{8}, &item), 0);
  EXPECT_EQ(Call<int32_t>(kGetEnumParam, int32_t{99}, int32_t{2}, &item), 1);
  EXPECT_EQ(item, 22);
  // The description of 1022 reads read 9.
  ctl->set_read_value(9, 1);
  ctl->clear_log();
  Parameter_info info{};
  EXPECT_EQ(Call<int32_t>(kIsAvail, int32_t{1022}, &info), 1);
  ASSERT_FALSE(ctl->log().empty());
  EXPECT_EQ(ctl->log().back().command, 0x89);
  EXPECT_DOUBLE_EQ(info.current, 1.0);
  EXPECT_EQ(Call<int32_t>(kIsAvail, int32_t{127}, &info), 1);
  EXPECT_DOUBLE_EQ(info.maximum, 3276.75);
}

// While running the stream carries frames: no exchange touches it.
TEST_F(Halden, WhileRunningNothingTouchesTheStream) {
  Open();
  ctl->set_read_value(0, 140);  // -20 degrees
  ctl->set_read_value(12, 0);
  ASSERT_EQ(Call<int32_t>(kSet_temperature, -30.0), 1);
  // This read before the start supplies the temperature that must be answered later, when the
  // controller can no longer be asked.
  EXPECT_DOUBLE_EQ(Call<double>(kRead_temperature), -20.0);
  Call<int32_t>(kInitialize);
  ASSERT_NE(Call<int32_t>(kStart_acquisition), 0);
  ASSERT_TRUE(o->status & 1);
  // Taken after the start, these two counts would reveal any later exchange or flush, including
  // one whose result nobody checks.
  const size_t written = ctl->device()->written().size();
  const uint32_t purges = ctl->device()->purges(1);
  // Setters store for the next programming.
  EXPECT_EQ(Call<int32_t>(kSet_cleanscans, int32_t{7}), 1);
  EXPECT_EQ(Call<int32_t>(kSet_timing_mode_online, int32_t{3}), 1);
  EXPECT_EQ(Call<int32_t>(kSet_temperature, -40.0), 1);
  // Some rows overwrite the setters above: 97 replaces the 7 clean scans with 9, and 526 replaces
  // -40 degrees with -15.
  const std::pair<int32_t, int32_t> stored[] = {{60, 2},  {97, 9},  {98, 100}, {122, 3},  {195, 12},
                                                {205, 0}, {519, 20}, {520, 30}, {526, -1500}};
  for (const auto& [code, value] : stored) EXPECT_EQ(Call<int32_t>(kSetLongParam, code, value), 1) << code;
  EXPECT_EQ(Call<int32_t>(kSetDoubleParam, int32_t{266}, 40.0), 1);
  // Raw accesses are refused (3), raw slots answer 0.
  int32_t v = 0;
  for (int32_t code : {313, 315, 1000, 1020, 1021, 1026, 1027})
    EXPECT_EQ(Call<int32_t>(kSetLongParam, code, int32_t{1}), kSpectroRefusedWhileRunning) << code;
  for (int32_t code : {1013, 1024, 1026}) EXPECT_EQ(Call<int32_t>(kGetLongParam, code, &v), kSpectroRefusedWhileRunning) << code;
  EXPECT_EQ(Call<int32_t>(kSetDoubleParam, int32_t{316}, 10.0), kSpectroRefusedWhileRunning);
  EXPECT_EQ(Call<int32_t>(kWrite_port_register, int32_t{9}, int32_t{1}), 0);
  EXPECT_EQ(Call<int32_t>(kRead_port_register, int32_t{0}), 0);
  uint8_t byte = 1;
  EXPECT_EQ(Call<int32_t>(kWrite_nvram, int32_t{3}, int32_t{0}, &byte, int32_t{1}), 0);
  EXPECT_EQ(Call<int32_t>(kRead_nvram, int32_t{3}, int32_t{0}, &byte, int32_t{1}), 0);
  // Temperature: the values read before the start.
  EXPECT_EQ(Call<int32_t>(kGet_temperature_locked), 1);
  EXPECT_DOUBLE_EQ(Call<double>(kRead_temperature), -20.0);
  // Checked after all the stored, refused and cached calls, so one stray byte from any of them
  // fails here.
  EXPECT_EQ(ctl->device()->written().size(), written);
  EXPECT_EQ(ctl->device()->purges(1), purges);
  // An online exposure stops the run (command 7 after the stop) and sends the
  // exposure; the run stays stopped.
  EXPECT_EQ(Call<int32_t>(kSet_Exposure_Online, 100000.0, int32_t{2}), 1);
  EXPECT_FALSE(o->status & 1);
  EXPECT_EQ(ctl->value(30), 2);
  EXPECT_EQ(ctl->value(5), 50000);
  // The next programming sends what was stored.
  ctl->clear_log();
  // The stored values arrive encoded: timing mode 3 as 10 = 2, -15 degrees as 11 = 130, the 40.0
  // from parameter 266 as 6 = 20, and the 30 from parameter 520 as 32 = 15.
  ASSERT_EQ(Call<int32_t>(kProgram_controller), 1);
  EXPECT_EQ(ctl->value(9), 9);
  EXPECT_EQ(ctl->value(10), 2);
  EXPECT_EQ(ctl->value(11), 130);
  EXPECT_EQ(ctl->value(8), 100);
  EXPECT_EQ(ctl->value(20), 1);
  EXPECT_EQ(ctl->value(17), 12);
  EXPECT_EQ(ctl->value(6), 20);
  EXPECT_EQ(ctl->value(32), 15);
  EXPECT_EQ(ctl->value(15), 2);
  EXPECT_EQ(ctl->value(7), 0) << "parameter 205 stored as 0";
}

// ---- The road -------------------------------------------------------------------------------

TEST_F(Halden, RoadFramesReachTheHostBufferAsProgrammed) {
  Open();
  ASSERT_EQ(Call<int32_t>(kSet_expoTUnit, int32_t{2}), 1);
  ASSERT_EQ(Call<int32_t>(kSet_exposuretime, 20.0), 1);
  ASSERT_EQ(Call<int32_t>(kSet_frame_count, int32_t{3}), 1);
  const int32_t rows = o->sensor_rows;
  // Pairs of columns are grouped, so each 40-column region below gives 20 pixels per row.
  ASSERT_EQ(Call<int32_t>(kSet_groupsize_x, int32_t{2}), 1);
  ASSERT_EQ(Add_region(11, 1, 50, rows), 1);
  ASSERT_EQ(Add_region(101, 1, 140, rows), 1);
  Call<int32_t>(kSet_use_accesspattern_x, int32_t{1});
  Call<int32_t>(kInitialize);
  ASSERT_TRUE(o->status & 0x2000);
  ASSERT_EQ(ctl->group_x(), o->groupsize_x);
  const int32_t width = o->image_width, height = o->image_height;
  EXPECT_EQ(width, ctl->frame_width());
  EXPECT_EQ(height, ctl->frame_height());
  ASSERT_NE(Call<int32_t>(kStart_acquisition), 0);
  ASSERT_TRUE(o->status & 1);
  std::vector<uint16_t> host(static_cast<size_t>(width) * height);
  for (int32_t f = 0; f < 3; ++f) {
    bool ready = false;
    // At most 100 steps of 5 ms, so a missing frame fails after 500 ms of virtual time instead of
    // looping forever.
    for (int step = 0; step < 100 && !ready; ++step) {
      os::advance_clock(5);
      ready = (Call<int32_t>(kCheck_data) & 0x10) != 0;
      // The temperature while running answers what was read before and leaves the stream alone.
      const size_t written = ctl->device()->written().size();
      Call<double>(kRead_temperature);
      EXPECT_EQ(ctl->device()->written().size(), written);
    }
    ASSERT_TRUE(ready) << "frame " << f;
    ASSERT_NE(Call<void*>(kRead_frame, static_cast<void*>(host.data())), nullptr);
    // One index runs through the whole buffer, so pixels must lie row by row, regions in order,
    // without gaps. Each group is compared by its first column, and a group that would pass the
    // region's end is left out.
    size_t i = 0;
    for (int32_t row = 0; row < height; ++row)
      for (const auto& span : ctl->regions())
        for (int32_t c = span.start; c + ctl->group_x() - 1 <= span.end; c += ctl->group_x())
          ASSERT_EQ(host[i++], sim::HaldenController::pixel(f, row, c)) << "frame " << f << " row " << row;
    // The ready bit is cleared by hand; otherwise the wait for the next frame would end at once on
    // the old one.
    o->status &= ~0x10;
  }
  EXPECT_EQ(ctl->frames_sent(), 3);
  Call<int32_t>(kStop_acquisition);
  EXPECT_FALSE(o->status & 1);
  EXPECT_EQ(ctl->value(7), 1);
}

}  // namespace

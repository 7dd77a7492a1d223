// Run control of the camera-head base on the simulated head: start and stop,
// the update guard, the counters, exposure encoding and units, the timing
// mode and the temperature.
#include <cmath>

#include "head_fixture.h"

namespace {

// Adds nothing to HeadTest. The name of its own groups these tests in one suite, and GoogleTest
// builds a new fixture object for each of them.
class HeadRunTest : public HeadTest {};

// The effective time is mantissa << shift, in counts of 100 ns when flag is 128 and of 1 ms when
// it is 0.
struct Exposure_case {
  double seconds;
  int32_t mantissa, shift, flag;
  double effective;
};
// The rows sit on the edges of the encoding. For 1.023 s, 10,230,000 counts need a shift of 14 to
// bring the mantissa within 1023: 624.4 is cut to 624, and 624 << 14 is 10,223,616 counts, or
// 1.0223616 s. The cut makes the effective time fall short of the requested one, never exceed it,
// in these rows.
const Exposure_case kExposures[] = {
    {2.9999, 915, 15, 128, 2.998272},  // 29,999,000 counts of 100 ns
    {3.0, 750, 2, 0, 3.0},             // exactly 3 s: the 1 ms base
    {0.0, 0, 0, 128, 0.0},
    {1.023, 624, 14, 128, 1.0223616},
    {0.0001, 1000, 0, 128, 0.0001},
    {33521.664, 1023, 15, 0, 33521.664},  // the largest time
};

TEST_F(HeadRunTest, ExposureTimesAreEncodedAsMantissaShiftAndBase) {
  for (const Exposure_case& c : kExposures) {
    // Starting at -1, which no row expects, shows that both outputs are written even where the
    // result is 0.
    int32_t m = -1, s = -1;
    EXPECT_EQ(Encode_exposure_time(c.seconds, &m, &s), c.flag) << c.seconds;
    EXPECT_EQ(m, c.mantissa) << c.seconds;
    EXPECT_EQ(s, c.shift) << c.seconds;
    double effective = -1;
    EXPECT_EQ(Write_exposure_time(c.seconds, &effective, nullptr), 1);
    EXPECT_NEAR(effective, c.effective, 1e-9) << c.seconds;
  }
  // NaN and negative times have no count, so they must end as a zero mantissa and not as a
  // converted garbage value.
  int32_t m = -1, s = -1;
  Encode_exposure_time(std::nan(""), &m, &s);
  EXPECT_EQ(m, 0);
  Encode_exposure_time(-1.0, &m, &s);
  EXPECT_EQ(m, 0);
  EXPECT_EQ(s, 0);
}

// The rows fix the unit codes: 1 microseconds, 2 milliseconds, 3 seconds, 4 minutes, 5 hours and 7
// nanoseconds.
struct Unit_case {
  double value;
  int32_t from, to;
  double result;
};
// Targets 0 and -1 leave a value in seconds as it is. The source 9 is read as seconds too, so 4
// becomes 4000 ms.
const Unit_case kUnits[] = {
    {1500, 2, 3, 1.5}, {1.5, 3, 1, 1.5e6}, {2, 4, 3, 120}, {1, 5, 4, 60}, {3e9, 7, 3, 3},
    {7, 2, 2, 7},      {2, 3, 0, 2},      {2, 3, -1, 2},  {90, 3, 4, 1.5}, {2, 3, 7, 2e9},
    {4, 9, 2, 4000},   // an unknown unit counts as seconds
};

TEST_F(HeadRunTest, TimeUnitsConvertThroughSeconds) {
  // The tolerance is scaled by the expected result, because the results run from 1.5 to 2e9 and
  // one absolute limit would not suit both ends.
  for (const Unit_case& c : kUnits)
    EXPECT_NEAR(Convert_time_unit(c.value, c.from, c.to), c.result, 1e-9 * std::fabs(c.result))
        << c.value << " " << c.from << "->" << c.to;
}

TEST_F(HeadRunTest, TheExposureUpdateWritesTheEncodedTimeAndKeepsTheEffectiveOne) {
  Open();
  o->expoTUnit = 2;
  o->exposuretime_setting = 1023.0;
  ASSERT_EQ(Update_exposure(o), 1);
  // Register 52 goes out twice: first the base flag with a zero shift, then, after the mantissa in
  // 50, the flag with the shift. The order is part of the check.
  EXPECT_EQ(Writes(), (Lines{W(52, 128), W(50, 624), W(52, 128 | 14)}));
  EXPECT_DOUBLE_EQ(P()->exposure_sent_s, 1.023);
  EXPECT_NEAR(P()->exposure_effective_s, 1.0223616, 1e-12);
  EXPECT_EQ(o->exposure_ms, 1022);
  EXPECT_NEAR(head->exposure_seconds(), 1.0223616, 1e-12);
  // The host sees the time the camera uses, in its own unit.
  EXPECT_NEAR(Call<double>(kGet_exposuretime), 1022.3616, 1e-9);
}

// A refused write of any of the three registers fails the update (the
// closing write still goes out) and keeps the effective time of before.
TEST_F(HeadRunTest, TheExposureUpdateFailsWhenAnyOfItsWritesIsRefused) {
  // nth counts the writes of one register within the update, so {52, 2} is the closing write and
  // {52, 1} the opening one.
  struct Case {
    uint32_t reg;
    int32_t nth;
  };
  for (const Case c : {Case{52, 1}, Case{50, 1}, Case{52, 2}}) {
    Open();
    o->expoTUnit = 2;
    o->exposuretime_setting = 1023.0;
    // 7.0 is a marker that the requested 1023 ms could not produce, so finding it afterwards
    // proves that the failed update left the field alone.
    P()->exposure_effective_s = 7.0;
    head->refuse_write(c.reg, c.nth);
    EXPECT_EQ(Update_exposure(o), 0) << c.reg << " #" << c.nth;
    EXPECT_EQ(P()->exposure_effective_s, 7.0) << c.reg << " #" << c.nth;
    head->clear_refusals();
    // Each pass needs a fresh object and register state. The pointer is cleared because the object
    // it named has been destroyed.
    call_slot<int32_t>(o, kDestroy);
    o = nullptr;
  }
}

TEST_F(HeadRunTest, AnOnlineExposureChangeThatFailsRestoresTimeAndUnitTogether) {
  Open();
  ASSERT_EQ(Call<int32_t>(kSet_exposuretime, 100.0), 1);  // 100 ms
  // With the mask emptied here, an exposure bit found after the online call could only have been
  // left by that call.
  o->Readout_update_mask = 0;
  ASSERT_EQ(Call<int32_t>(kSet_Exposure_Online, 2.0, int32_t{3}), 1);
  EXPECT_EQ(o->Readout_update_mask & kRoExposure, 0u);
  EXPECT_NEAR(head->exposure_seconds(), 1.998848, 1e-9);  // 610 << 15 counts of 100 ns
  // The head refuses the last write of register 52.
  head->faults().fail(52, 1, 1);
  EXPECT_EQ(Call<int32_t>(kSet_Exposure_Online, 5.0, int32_t{2}), 0);
  // Time and unit only have meaning as a pair: 2.0 kept with the refused call's unit 2 would turn
  // two seconds into two milliseconds.
  EXPECT_EQ(o->expoTUnit, 3);
  EXPECT_DOUBLE_EQ(o->exposuretime_setting, 2.0);
  EXPECT_EQ(o->status, kObjStatusInvalidValue);
  EXPECT_EQ(Call<int32_t>(kSet_Exposure_Online, 5.0, int32_t{6}), 0) << "unit 6 does not exist";
  EXPECT_EQ(o->expoTUnit, 3);
}

TEST_F(HeadRunTest, StartAndStopDriveRunControlAndTheGuard) {
  Open();
  ASSERT_EQ(Start_controller_Common(o), 1);
  EXPECT_NE(o->status & kObjStatusRunning, 0);
  EXPECT_EQ(Writes(), (Lines{W(8, 1)}));
  EXPECT_TRUE(head->streaming());
  log().clear();
  EXPECT_EQ(Stop_controller_Common(o), 1);
  EXPECT_EQ(o->status & kObjStatusRunning, 0);
  // After the stop value in register 8, the six writes of 48 are one full pass of the update
  // guard: 2, 0, 1 to open it and 0, 1, 3 to close it.
  EXPECT_EQ(Writes(), (Lines{W(8, 0x22), W(48, 2), W(48, 0), W(48, 1), W(48, 0), W(48, 1), W(48, 3)}));
  EXPECT_FALSE(head->streaming());
  // A refused stop leaves the camera running.
  Start_controller_Common(o);
  head->faults().fail(8);
  Stop_controller_Common(o);
  // The running bit follows the outcome of the register write, not the request, so a caller can
  // still see that the stop has to be repeated.
  EXPECT_NE(o->status & kObjStatusRunning, 0);
  Stop_controller_Common(o);
}

// The count makes the guard nestable: only the step from 0 to 1 writes the opening sequence and
// only the step from 1 to 0 the closing one. A leave at 0 must not take the count negative, or the
// next enter would not open the guard.
TEST_F(HeadRunTest, TheGuardOpensOnceAndClosesAtTheLastLeave) {
  Open();
  int32_t count = 0;
  Guard_hardware_update(&count, kGuardEnter, Port());
  Guard_hardware_update(&count, kGuardEnter, Port());
  EXPECT_EQ(count, 2);
  EXPECT_EQ(Writes(), (Lines{W(48, 2), W(48, 0), W(48, 1)}));
  log().clear();
  Guard_hardware_update(&count, kGuardLeave, Port());
  EXPECT_TRUE(Writes().empty());
  Guard_hardware_update(&count, kGuardLeave, Port());
  Guard_hardware_update(&count, kGuardLeave, Port());  // at 0: nothing
  EXPECT_EQ(count, 0);
  EXPECT_EQ(Writes(), (Lines{W(48, 0), W(48, 1), W(48, 3)}));
  log().clear();
  // Forcing the guard closed ignores the nesting: it writes its own short sequence whatever the
  // count is, and leaves the count at 5.
  count = 5;
  Guard_hardware_update(&count, kGuardForceClosed, Port());
  EXPECT_EQ(count, 5);
  EXPECT_EQ(Writes(), (Lines{W(48, 2), W(48, 3)}));
}

TEST_F(HeadRunTest, CountersAreProgrammedAtStartAndReadInTurn) {
  Open();
  EXPECT_EQ(Program_counter_registers(o), 1);
  EXPECT_TRUE(Writes().empty()) << "no counter enabled: nothing written";
  // With no counter enabled the result is 0, and null outputs are accepted.
  EXPECT_EQ(Read_counter_registers(o, nullptr, nullptr, nullptr, nullptr), 0);
  P()->counter_enable[0] = 1;
  P()->counter_enable[2] = 1;
  P()->counter_16bit[2] = 1;
  P()->counter_option = 1;
  head->set_counters(0x00012345, 0, 0x777, 0);
  log().clear();
  ASSERT_EQ(Start_controller_Common(o), 1);
  // The counter setup in register 10 has to precede the run write to register 8, so that counting
  // is configured before the camera runs.
  EXPECT_EQ(Writes(), (Lines{W(10, 0x8D00), W(10, 0x4000 | 0x1 | 0x4 | 0x40), W(8, 1)}));
  int32_t c[4] = {0, 0, 0, 0};
  // The result has one bit for each counter read: counters 0 and 2 give 0x1 | 0x4 = 0x5. Disabled
  // counters get -1 in place of the initial 0, which tells them apart from a counter that stands
  // at zero.
  EXPECT_EQ(Read_counter_registers(o, &c[0], &c[1], &c[2], &c[3]), 0x5);
  EXPECT_EQ(c[0], 0x12345);
  EXPECT_EQ(c[1], -1);
  EXPECT_EQ(c[2], 0x777);
  EXPECT_EQ(c[3], -1);
  Stop_controller_Common(o);
}

TEST_F(HeadRunTest, TimingModesSetTheTriggerFlagsAndTheOnlineSetterWritesAtOnce) {
  Open();
  const struct {
    int32_t mode, flag_a, flag_b;
  } modes[] = {{1, 1, 0}, {2, 0, 0}, {3, 1, 1}};
  for (const auto& m : modes) {
    // Both pending bits are set beforehand because the online setter has to clear them; left set,
    // they would ask for the same write again later.
    o->Readout_update_mask = kRoTimingMode | kRoTimingModeB;
    log().clear();
    ASSERT_EQ(Call<int32_t>(kSet_timing_mode, m.mode), 1);
    EXPECT_EQ(o->timing_mode, m.mode);
    EXPECT_EQ(P()->trigger_flag_a, m.flag_a);
    EXPECT_EQ(P()->trigger_flag_b, m.flag_b);
    EXPECT_EQ(o->Readout_update_mask, 0u);
    // The expected word is composed from the object after the call, so this ties the write to the
    // stored mode and flags and not to a fixed number.
    EXPECT_EQ(Writes(), (Lines{W(58, static_cast<uint32_t>(Compose_trigger_control_word(o)))}));
  }
  // A refused mode leaves the one set by the last pass of the loop, 3.
  EXPECT_EQ(Call<int32_t>(kSet_timing_mode, int32_t{4}), 0);
  EXPECT_EQ(o->status, kObjStatusInvalidValue);
  EXPECT_EQ(o->timing_mode, 3);
}

struct Reading_case {
  std::vector<uint32_t> counts;  // the five reads of register 74
  double degrees;
};
// The conversion is 25 - counts / 32, rounded to half degrees: 160 counts give 25 - 5 = 20.
const Reading_case kReadings[] = {
    {{1000, 1000, 1000, 1000, 1002}, -6.5},  // 1000.4 counts: -6.2625
    {{1000, 1000, 1000, 1000, 1000}, -6.0},  // -6.25: f = 0.75 rounds up
    {{0, 0, 0, 0, 0}, 25.0},
    {{4095, 4095, 4095, 4095, 4095}, -103.0},
    {{160, 160, 160, 160, 160}, 20.0},
};

TEST_F(HeadRunTest, MeasuredTemperaturesAverageFiveReadsAndRoundToHalfDegrees) {
  Open();
  for (const Reading_case& c : kReadings) {
    // The leading 0 would show if it were averaged: with four reads of 1000 it makes 800 counts,
    // which is 0.0 degrees and not -6.0.
    std::vector<uint32_t> script{0};  // the first read is not used
    script.insert(script.end(), c.counts.begin(), c.counts.end());
    head->registers().script(74, script);
    EXPECT_DOUBLE_EQ(Call<double>(kRead_temperature), c.degrees) << c.counts[4];
  }
  head->registers().script(72, {3040});
  EXPECT_DOUBLE_EQ(Call<double>(kGet_temperature_setpoint), -70.0);
}

TEST_F(HeadRunTest, SetPointsWithinTheRangeAreWrittenAsCounts) {
  Open();
  o->Hw_update_mask = kHwTemperature;
  ASSERT_EQ(Call<int32_t>(kSet_temperature, -102.5), 1);
  // The inverse conversion: (25 + 102.5) x 32 = 4080 counts.
  EXPECT_EQ(Writes(), (Lines{W(72, 4080)}));
  EXPECT_EQ(o->Hw_update_mask, 0u);
  EXPECT_DOUBLE_EQ(P()->temp_setpoint, -102.5);
  log().clear();
  // -103.0 would need 4096 counts and 25.5 would need -16, both outside 0 to 4095. A refusal
  // writes nothing and keeps the earlier set point.
  EXPECT_EQ(Call<int32_t>(kSet_temperature, -103.0), 0);
  EXPECT_EQ(Call<int32_t>(kSet_temperature, 25.5), 0);
  EXPECT_TRUE(Writes().empty());
  EXPECT_DOUBLE_EQ(P()->temp_setpoint, -102.5);
  ASSERT_EQ(Call<int32_t>(kSet_temperature, -70.0), 1);
  EXPECT_EQ(Writes(), (Lines{W(72, 3040)}));
}

// The two queries answer in opposite senses: the method gives 1 while the temperature is far from
// the set point, and parameter 301 gives 1 once it is near. Code that swaps one for the other must
// invert the result.
TEST_F(HeadRunTest, TheCameraIsLockedOnlyWhenMeasuredAndSetPointDifferBy16OrMore) {
  Open();
  head->set_cooling_rate(1000);
  Call<int32_t>(kSet_temperature, -70.0);  // 3040 counts; the head is at 160
  EXPECT_EQ(Call<int32_t>(kGet_temperature_locked), 1);
  int32_t locked = -1;
  EXPECT_EQ(Call<int32_t>(kGet_long_parameter, int32_t{301}, &locked), 1);
  EXPECT_EQ(locked, 0);
  os::advance_clock(2870);  // 15 counts short
  EXPECT_EQ(Call<int32_t>(kGet_temperature_locked), 0);
  EXPECT_EQ(Call<int32_t>(kGet_long_parameter, int32_t{301}, &locked), 1);
  EXPECT_EQ(locked, 1);
  os::advance_clock(1000);
  EXPECT_DOUBLE_EQ(Call<double>(kRead_temperature), -70.0);
}

TEST_F(HeadRunTest, WithoutADataCollectionFramesAreNeitherCheckedNorLocked) {
  // The object is created but not opened, so no data collection exists. The status then comes back
  // unchanged.
  Create(27);
  o->status = 0x2000;
  EXPECT_EQ(Check_data_Common(o), 0x2000);
  // The variable's own address and -7 are markers: the call reports success yet must leave both
  // outputs untouched.
  void* frame = &frame;
  int32_t count = -7;
  EXPECT_EQ(Lock_frame_data_Common(o, &frame, &count), 1);
  EXPECT_EQ(frame, &frame);
  EXPECT_EQ(count, -7);
}

// The base accepts an auxiliary write and reads back 0 without writing a register, so callers need
// not ask whether a head has the port.
TEST_F(HeadRunTest, TheAuxiliaryPortOfTheBaseIsSilent) {
  Open();
  EXPECT_EQ(Call<int32_t>(kWrite_aux_port, int32_t{5}), 1);
  EXPECT_EQ(Call<int32_t>(kRead_aux_port), 0);
  EXPECT_TRUE(Writes().empty());
}

}  // namespace

// The Tessmar object over the simulated head on the 1394 port: creation and
// defaults, the pending items in their order (and a failed write at each
// step), the register encodings, the setters, start, stop, reset, the
// hand-over, head commands, probe, lock and temperature.
#include <cstring>

#include "core/exports.h"
#include "core/lifecycle.h"
#include "scan/readout_block.h"
#include "tessmar_fixture.h"

namespace {

namespace reg = tessmar_reg;
// Written_registers() gives a run of scan quadlets as its first address, so each of these two
// stands for a whole program in the expected lists.
constexpr uint32_t kScan = tessmar_head::kScanMemory;
constexpr uint32_t kClean = tessmar_head::kScanMemory + tessmar_head::kCleanProgramAddress;

// The exposure register holds a single-precision float, while the log holds plain quadlets.
// Copying the bytes keeps the pattern, so 1.0f becomes 0x3F800000; a cast would give 1.
uint32_t Float_bits(float f) {
  uint32_t b;
  std::memcpy(&b, &f, 4);
  return b;
}

TEST_F(TessmarTest, FactoryRow25BuildsTheObjectWithItsDefaults) {
  // Goes through the factory instead of Open(), so status, masks and fields are seen before any
  // call on the object. Storing it in o leaves the destroy to TearDown.
  o = Create_controller_by_type(25);
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(o->controller_type, 25);
  EXPECT_STREQ(o->name, "TESSMAR");
  EXPECT_EQ(o->controller_version, 1);
  // Everything starts out pending: bits 0 to 4 and 13 in the readout mask, bits 0, 5, 9 and 12 in
  // the hardware mask. The failure table further down shows which register clears which bit.
  EXPECT_EQ(o->Readout_update_mask, 0x201Fu);
  EXPECT_EQ(o->Hw_update_mask, 0x1221u);
  // Sensor 16: 2048 x 2048 read as four 1024 x 1024 quarters.
  EXPECT_EQ(o->sensor_type, 16);
  EXPECT_EQ(o->sensor_rows, 2048);
  EXPECT_EQ(o->sensor_columns, 2048);
  EXPECT_EQ(o->h_divisor, 2);
  EXPECT_EQ(o->v_divisor, 2);
  EXPECT_EQ(o->param98, 1024);
  EXPECT_EQ(o->cleanscans, 1);
  EXPECT_EQ(o->param60, 2);
  EXPECT_EQ(o->param61, 50);
  EXPECT_EQ(o->image_height, 2048);
  EXPECT_EQ(o->image_width, 2048);
  EXPECT_EQ(o->controller_speed, 11);
  EXPECT_EQ(o->ad_converter, 8);
  EXPECT_EQ(o->adc_resolution, 4);
  EXPECT_EQ(o->expoTUnit, 3);
  EXPECT_EQ(o->shutter_type, 6);
  EXPECT_EQ(o->acqmode, 1);
  EXPECT_EQ(o->timing_mode, 1);
  EXPECT_EQ(o->slot248_word, 1);
  EXPECT_EQ(o->kinetics_window_size, 1);
  const Tessmar_private_block* b = Tessmar_private(o);
  EXPECT_EQ(b->trigger_input_mode, 3);
  EXPECT_EQ(b->option300, 2);
  EXPECT_EQ(b->option330, 1);
  EXPECT_EQ(b->option543, 2);
  EXPECT_EQ(b->default_setpoint, -40.0);
  EXPECT_EQ(b->lower_limit, -85.0);
  EXPECT_EQ(b->upper_limit, 43.0);
  EXPECT_EQ(Readout_block(o)->fill_byte, 112);
  EXPECT_EQ(Readout_block(o)->listing_format, 3);
}

// The first programming: every item in its order, the readout program at
// scan address 0 with ports and start address, the clean program at 7680,
// then the hand-over.
TEST_F(TessmarTest, FirstProgrammingWritesEveryItemInOrder) {
  Open();
  ASSERT_EQ(call_slot<int32_t>(o, kProgram_controller), 1);
  // The last three entries are the hand-over: 2040 is cleared, then 192 is written twice, first to
  // start it and then to go back to idle.
  const std::vector<uint32_t> expected = {1048, 280, 216, 200, 240, 224, 232, 1052, kScan, 1044,
                                          136,  kClean, 2040, 192, 192};
  EXPECT_EQ(Written_registers(), expected);
  EXPECT_EQ(o->Readout_update_mask, 0u);
  EXPECT_EQ(o->Hw_update_mask, 0u);
  // Status bit 0x2000 is set only when the whole programming has succeeded, the hand-over
  // included.
  EXPECT_NE(o->status & 0x2000, 0);
  // 7 is the idle value for polarity 0: the polarity bit 4 with the low bits 3.
  EXPECT_EQ(Last_written(192), 7u);
  EXPECT_EQ(head.reg(1044), 1u);
  EXPECT_EQ(head.handovers(), 1u);
  // Nothing pending: a second programming only hands nothing over.
  Log().clear();
  EXPECT_EQ(call_slot<int32_t>(o, kProgram_controller), 1);
  EXPECT_TRUE(Writes().empty());
}

// A write that fails at each step stops the programming there: that item
// and every later one stay pending; a failed hand-over leaves the programs
// pending again.
TEST_F(TessmarTest, AFailedWriteLeavesThatItemAndTheLaterOnesPending) {
  struct Case {
    uint32_t address;
    uint32_t readout, hw;  // pending afterwards
  };
  // Rows follow the write order, so the difference between two rows is the bit an item clears:
  // 1048 clears hardware 0x1000, 280 clears 1, 216 clears 0x20. In the readout mask 200 clears 1,
  // 240 clears 8, 224 clears 0x10, 232 clears 2 and 1052 clears 0x2000. The readout program owns 4
  // and keeps it until 1044 and 136 are written too. When the clean program fails only its 0x200
  // is left, while a failed hand-over sets both program bits again.
  const Case cases[] = {
      {1048, 0x201F, 0x1221}, {280, 0x201F, 0x0221}, {216, 0x201F, 0x0220}, {200, 0x201F, 0x0200},
      {240, 0x201E, 0x0200},  {224, 0x2016, 0x0200}, {232, 0x2006, 0x0200}, {1052, 0x2004, 0x0200},
      {kScan, 0x0004, 0x0200}, {1044, 0x0004, 0x0200}, {136, 0x0004, 0x0200}, {kClean, 0x0000, 0x0200},
      {2040, 0x0004, 0x0200}, {192, 0x0004, 0x0200},
  };
  for (const Case& c : cases) {
    Open();
    head.faults().fail(c.address);
    EXPECT_EQ(call_slot<int32_t>(o, kProgram_controller), 0) << c.address;
    EXPECT_EQ(o->Readout_update_mask, c.readout) << c.address;
    EXPECT_EQ(o->Hw_update_mask, c.hw) << c.address;
    EXPECT_EQ(o->status & 0x2000, 0) << c.address;
    // Nothing is handed over after a failed item.
    if (c.address != 2040 && c.address != 192) {
      EXPECT_FALSE(Wrote(192)) << c.address;
    }
    // The next programming finishes what was left.
    head.faults().clear();
    EXPECT_EQ(call_slot<int32_t>(o, kProgram_controller), 1) << c.address;
    // Together the two masks must reach 0, so a retry needs no fresh object and repeats no setter.
    EXPECT_EQ(o->Readout_update_mask | o->Hw_update_mask, 0u) << c.address;
    call_slot<int32_t>(o, kDestroy);
    o = nullptr;
  }
}

TEST_F(TessmarTest, ExposureRegisterCountsHundredNanoseconds) {
  // The register value is the time multiplied by the unit's factor: 5 of unit 2 (milliseconds) are
  // 50000 counts of 100 ns, and 100 of unit 7 are a single count. Units 0 and 6 use the
  // millisecond factor of 10000.
  struct Case {
    int32_t unit;
    double time;
    float value;
  } const cases[] = {{3, 1.0, 1e7f}, {1, 1.0, 10.0f}, {2, 5.0, 50000.0f}, {4, 1.0, 6e8f},
                     {5, 1.0, 3.6e10f}, {7, 100.0, 1.0f}, {6, 1.0, 10000.0f}, {0, 2.0, 20000.0f}};
  Open();
  for (const Case& c : cases) {
    // The fields are set directly because the online setter refuses units 0, 6 and 7, whose
    // factors are tested here as well.
    o->expoTUnit = c.unit;
    o->exposuretime_setting = c.time;
    Log().clear();
    EXPECT_NE(Write_exposure_Tessmar(o), 0);
    EXPECT_EQ(Last_written(200), Float_bits(c.value)) << c.unit;
  }
  // A literal pattern ties the expected values down without relying on Float_bits alone.
  EXPECT_EQ(Float_bits(1e7f), 0x4B189680u);
  EXPECT_EQ(Exposure_factor_Tessmar(6), 10000.0f);
}

TEST_F(TessmarTest, OnlineExposureTakesUnitsOneToFiveOnly) {
  Open();
  EXPECT_EQ(call_slot<int32_t>(o, kSet_Exposure_Online, 5.0, int32_t{2}), 1);
  EXPECT_EQ(Last_written(200), Float_bits(50000.0f));
  EXPECT_EQ(o->expoTUnit, 2);
  // The value is already in the register, so its pending bit is cleared and the next programming
  // does not write it again.
  EXPECT_EQ(o->Readout_update_mask & 1u, 0u);
  Log().clear();
  // The unit is checked before anything is stored, so unit 2 from the accepted call stays in
  // force.
  for (int32_t unit : {7, 0, 6}) {
    EXPECT_EQ(call_slot<int32_t>(o, kSet_Exposure_Online, 1.0, unit), 0) << unit;
    EXPECT_EQ(o->status, 8);
    EXPECT_EQ(o->expoTUnit, 2);
  }
  // A time the generic setter refuses keeps the old unit.
  o->status = 0;
  EXPECT_EQ(call_slot<int32_t>(o, kSet_Exposure_Online, -1.0, int32_t{3}), 0);
  EXPECT_EQ(o->expoTUnit, 2);
  EXPECT_EQ(o->status, 8);
  // The log was cleared before the loop, so this covers all four refused calls.
  EXPECT_TRUE(Writes().empty());
}

TEST_F(TessmarTest, TriggerControlWord) {
  // Bit 0 is set for timing modes 1 and 3, bit 6 for mode 3, and bit 1 for trigger input 3. In
  // acquisition mode 3, parameter 119 adds 4, and parameter 121 picks 0x10 when set and 8 when
  // clear. The first row is 1 + 2 + 4 + 0x10 = 0x17. The second row has 121 clear but acquisition
  // mode 1, so the 8 is missing.
  struct Case {
    int32_t timing, input, acq, p119, p121;
    uint32_t word;
  } const cases[] = {{1, 3, 3, 1, 1, 0x17}, {2, 2, 1, 0, 0, 0x00}, {3, 3, 1, 0, 0, 0x43}, {1, 2, 3, 1, 0, 0x0D},
                     {1, 2, 3, 0, 1, 0x11}, {1, 2, 3, 0, 0, 0x09}, {2, 3, 3, 1, 1, 0x16}};
  Open();
  for (const Case& c : cases) {
    ASSERT_EQ(call_slot<int32_t>(o, kSet_timing_mode, c.timing), 1);
    ASSERT_EQ(call_slot<int32_t>(o, 270, c.input), 1);
    ASSERT_EQ(call_slot<int32_t>(o, kSet_acqmode, c.acq), 1);
    ASSERT_EQ(call_slot<int32_t>(o, kSetLongParam, int32_t{119}, c.p119), 1);
    ASSERT_EQ(call_slot<int32_t>(o, kSetLongParam, int32_t{121}, c.p121), 1);
    Log().clear();
    EXPECT_NE(Write_trigger_control_Tessmar(o), 0);
    EXPECT_EQ(Last_written(232), c.word) << c.timing << c.input << c.acq << c.p119 << c.p121;
  }
  // The online change writes at once.
  Log().clear();
  // The last row's settings are still in place, so only the timing bits change: 0x16 gains 0x01
  // and 0x40 and becomes 0x57.
  EXPECT_EQ(call_slot<int32_t>(o, kSet_timing_mode_online, int32_t{3}), 1);
  EXPECT_EQ(Last_written(232), 0x57u);
  EXPECT_EQ(o->Readout_update_mask & 2u, 0u);
}

TEST_F(TessmarTest, SetPointSpeedAndModeRegisters) {
  Open();
  EXPECT_EQ(call_slot<int32_t>(o, kSet_temperature, -40.0), 1);
  // The set point goes out in tenths of a degree as a 16-bit two's complement number: -40.0 is
  // -400, which is 0xFE70.
  EXPECT_EQ(Last_written(280), 0xFE70u);
  EXPECT_EQ(head.set_point_tenths(), -400);
  EXPECT_EQ(o->Hw_update_mask & 1u, 0u);
  EXPECT_EQ(call_slot<int32_t>(o, kSet_temperature, 50.0), 0) << "above parameter 139's maximum";
  EXPECT_EQ(o->status, 8);
  // Speed and converter move as a pair, 10 with 9 and 11 with 8, whichever of the two slots is
  // called. Each row leaves the pair set by the row before it, so each one is a real change that
  // has to mark 0x1000.
  struct Speed {
    int32_t slot, value, speed, converter;
    uint32_t reg1048;
  } const speeds[] = {{kSet_controller_speed, 10, 10, 9, 1}, {kSet_controller_speed, 11, 11, 8, 0},
                      {kSet_controller_ad_converter, 9, 10, 9, 1}, {kSet_controller_ad_converter, 8, 11, 8, 0}};
  for (const Speed& s : speeds) {
    o->Hw_update_mask = 0;
    ASSERT_EQ(call_slot<int32_t>(o, s.slot, s.value), 1);
    EXPECT_EQ(o->controller_speed, s.speed);
    EXPECT_EQ(o->ad_converter, s.converter);
    EXPECT_EQ(o->Hw_update_mask, 0x1000u);
    Log().clear();
    Write_adc_speed_Tessmar(o);
    EXPECT_EQ(Last_written(1048), s.reg1048);
  }
  // The register holds the mode less one, and mode 0 shares the 0 of mode 1.
  const uint32_t modes[4][2] = {{1, 0}, {2, 1}, {3, 2}, {0, 0}};
  for (const auto& m : modes) {
    p()->mode_select = static_cast<uint8_t>(m[0]);
    Log().clear();
    Write_parameter_94_Tessmar(o);
    EXPECT_EQ(Last_written(1052), m[1]);
  }
}

// Each setter: a value it refuses stores 8 and answers 0; one it takes marks its item.
TEST_F(TessmarTest, SettersRefuseOrMarkTheirItems) {
  // Setting a value the object already has succeeds but marks nothing: acquisition mode 1, frame
  // count 1 and parameter 98 at 1024 are the defaults. The largest frame count is 0xFFFE.
  struct Case {
    int slot;
    int32_t value;
    int32_t result;
    uint32_t readout, hw;
  } const cases[] = {
      {kSet_timing_mode, 0, 0, 0, 0},       {kSet_timing_mode, 4, 0, 0, 0},
      {kSet_timing_mode, 2, 1, 0x2, 0},     {kSet_ContSetup_sensorMode, 2, 0, 0, 0},
      {kSet_ContSetup_sensorMode, 3, 1, 0, 0}, {kSet_acqmode, 2, 0, 0, 0},
      {kSet_acqmode, 3, 1, 0x2, 0},         {kSet_acqmode, 1, 1, 0, 0},
      {kSet_controller_speed, 12, 0, 0, 0}, {kSet_controller_ad_converter, 7, 0, 0, 0},
      {kSet_shutter_type, 5, 0, 0, 0},      {kSet_shutter_type, 6, 1, 0, 0},
      {kSet_frame_count, -1, 0, 0, 0},      {kSet_frame_count, 0xFFFF, 0, 0, 0},
      {kSet_frame_count, 0xFFFE, 1, 0x8, 0}, {kSet_frame_count, 1, 1, 0, 0},
      {270, 1, 0, 0, 0},                    {270, 2, 1, 0x2, 0},
      {kSet_sensor_type, 1, 0, 0, 0},       {kSet_parameter_98, 1025, 0, 0, 0},
      {kSet_parameter_98, 512, 1, 0, 0x200}, {kSet_parameter_98, 1024, 1, 0, 0},
  };
  for (const Case& c : cases) {
    Open();
    // A new object has everything pending, so the masks are cleared to show only what this setter
    // marks.
    o->Readout_update_mask = o->Hw_update_mask = 0;
    EXPECT_EQ(call_slot<int32_t>(o, c.slot, c.value), c.result) << c.slot << " " << c.value;
    // Parameter 98 refuses without an error code.
    const int32_t refused_status = c.slot == kSet_parameter_98 ? 0 : 8;
    EXPECT_EQ(o->status, c.result == 0 ? refused_status : 0) << c.slot << " " << c.value;
    EXPECT_EQ(o->Readout_update_mask, c.readout) << c.slot << " " << c.value;
    EXPECT_EQ(o->Hw_update_mask, c.hw) << c.slot << " " << c.value;
    call_slot<int32_t>(o, kDestroy);
    o = nullptr;
  }
  Open();
  EXPECT_EQ(call_slot<int32_t>(o, kSet_interface_type, int32_t{11}, uint32_t{0}), 0);
  EXPECT_EQ(o->status, 8);
  EXPECT_NE(o->port, nullptr) << "the 1394 port stays";
  // The sensors of type 25: 132 with its 500 of parameter 61.
  ASSERT_EQ(call_slot<int32_t>(o, kSet_sensor_type, int32_t{132}), 1);
  EXPECT_EQ(o->sensor_rows, 1042);
  EXPECT_EQ(o->param98, 521);
  EXPECT_EQ(o->param61, 500);
  ASSERT_EQ(call_slot<int32_t>(o, kSet_sensor_type, int32_t{134}), 1);
  EXPECT_EQ(o->sensor_rows, 2048);
  EXPECT_EQ(o->sensor_columns, 2050);
  EXPECT_EQ(o->param98, 1025);
  // Coming from 132, this shows that a sensor change also brings parameter 61 back from 500.
  EXPECT_EQ(o->param61, 50);
  // The kinetics window takes what parameter 126 describes (0 .. columns).
  EXPECT_EQ(call_slot<int32_t>(o, kSet_kinetics_window_size, int32_t{2050}), 1);
  EXPECT_EQ(call_slot<int32_t>(o, kSet_kinetics_window_size, int32_t{2051}), 0);
  EXPECT_EQ(call_slot<int32_t>(o, kGet_kinetics_window_size), 2050);
}

TEST_F(TessmarTest, StartStopAndReset) {
  Open();
  // Without a frame buffer the port refuses the stream start (1224).
  EXPECT_EQ(call_slot<int32_t>(o, kStart_controller), 0);
  EXPECT_EQ(o->status & 1, 0);
  // The stream start comes last, so the head command and the run bit have already been written
  // when the port refuses.
  EXPECT_EQ(Written_registers(), (std::vector<uint32_t>{2040, 1016, 0}));
  EXPECT_EQ(Last_written(1016), 0xFF0004u);
  EXPECT_EQ(Last_written(0), 2u);
  // The refused start left the running bit clear, so it is set by hand to give the stop something
  // to clear.
  o->status = 1;
  Log().clear();
  EXPECT_NE(call_slot<int32_t>(o, kStop_controller), 0);
  EXPECT_EQ(Written_registers(), (std::vector<uint32_t>{1216, 0}));
  EXPECT_EQ(Last_written(0), 0u);
  EXPECT_EQ(o->status & 1, 0);
  // Reset: the reset bit, then the defaults.
  call_slot<int32_t>(o, kProgram_controller);
  o->acqmode = 3;
  Log().clear();
  call_slot<int32_t>(o, kReset_controller);
  // The reset writes only its own bit. The restored defaults are merely marked and reach the head
  // with the next programming.
  EXPECT_EQ(Written_registers(), (std::vector<uint32_t>{0}));
  EXPECT_EQ(Last_written(0), 1u);
  EXPECT_EQ(o->Readout_update_mask, 0x201Fu);
  EXPECT_EQ(o->Hw_update_mask, 0x1221u);
  EXPECT_EQ(o->acqmode, 1);
  // Slot 419 clears the head command register.
  Log().clear();
  EXPECT_NE(reinterpret_cast<int32_t (*)(Controller_object*)>(o->reserved_fn[2])(o), 0);
  EXPECT_EQ(Written_registers(), (std::vector<uint32_t>{2040}));
}

// The hand-over: the head status is polled 777 ms after register 192 goes
// to 0, then every 50 ms, at most 50 times; 192 goes back to idle in every case.
TEST_F(TessmarTest, HandOverInTimeLateNeverAndWithAnError) {
  // The first poll that counts is at 777 + 50 = 827 ms and the last at 777 + 50 * 50 = 3277 ms. A
  // delay of 1000 is seen by the fifth poll at 1027, a delay of 3277 is just in time and 4000 is
  // too late. An error ends the wait at the first poll.
  struct Case {
    uint32_t delay;
    bool error;
    int16_t polarity;
    int32_t result;
    uint32_t elapsed;
  } const cases[] = {
      {0, false, 0, 1, 827},   {1000, false, 0, 1, 1027}, {3277, false, 1, 1, 3277},
      {4000, false, 0, 0, 3277}, {sim::TessmarHead::kNever, false, 1, 0, 3277}, {0, true, 0, 0, 827},
  };
  for (const Case& c : cases) {
    Open();
    head.set_handover_delay(c.delay);
    head.inject_error(c.error);
    p()->program_polarity = c.polarity;
    const uint32_t start = os::tick_count();
    EXPECT_EQ(Wait_program_done_Tessmar(o), c.result) << c.delay;
    EXPECT_EQ(os::tick_count() - start, c.elapsed) << c.delay;
    EXPECT_EQ(o->status, c.result == 1 ? 0 : 8) << c.delay;
    // Bit 4 carries the polarity and stays steady throughout. Only the low two bits drop to 0 for
    // the hand-over and return to 3.
    const uint32_t idle = c.polarity == 0 ? 4u : 0u;
    const Quadlets w = Writes();
    ASSERT_GE(w.size(), 3u);
    EXPECT_EQ(w[0], (std::pair<uint32_t, uint32_t>{2040, 0}));
    EXPECT_EQ(w[1], (std::pair<uint32_t, uint32_t>{192, idle}));
    EXPECT_EQ(w.back(), (std::pair<uint32_t, uint32_t>{192, idle | 3}));
    // The error register is read only when the head reports an error, so a timeout alone must not
    // touch it.
    bool error_read = false;
    for (const auto& r : Reads()) error_read = error_read || r.first == reg::kErrorInfoA;
    EXPECT_EQ(error_read, c.error);
    head.inject_error(false);
    call_slot<int32_t>(o, kDestroy);
    o = nullptr;
  }
}

TEST_F(TessmarTest, ReadoutTimeComesFromTheHeadAfterTheHandOver) {
  Open();
  head.faults().clear();
  ASSERT_EQ(call_slot<int32_t>(o, kProgram_controller), 1);
  // The head gives milliseconds and the object keeps seconds. Programming includes the hand-over,
  // after which the time is read.
  EXPECT_DOUBLE_EQ(o->readout_time, head.readout_ms() * 0.001);
}

TEST_F(TessmarTest, TemperatureLockAndProbe) {
  Open();
  ASSERT_EQ(call_slot<int32_t>(o, kSet_temperature, -20.0), 1);
  // Not locked: the set point, and parameter 301 answers 1.
  head.set_temperature_tenths(0x00FB);
  EXPECT_EQ(call_slot<int32_t>(o, kGet_temperature_locked), 0);
  EXPECT_EQ(call_slot<double>(o, kRead_temperature), -20.0);
  int32_t v = -1;
  ASSERT_EQ(call_slot<int32_t>(o, kGetLongParam, int32_t{301}, &v), 1);
  EXPECT_EQ(v, 1);
  head.set_locked(true);
  EXPECT_EQ(call_slot<int32_t>(o, kGet_temperature_locked), 1);
  ASSERT_EQ(call_slot<int32_t>(o, kGetLongParam, int32_t{301}, &v), 1);
  EXPECT_EQ(v, 0);
  // Signed tenths are rounded to the nearest half degree: 25.1 gives 25.0, 25.3 gives 25.5 and
  // 24.9 gives 25.0. 0xFFFD is -0.3 and gives -0.5.
  const struct {
    uint16_t tenths;
    double degrees;
  } reads[] = {{0x00FB, 25.0}, {0x00FD, 25.5}, {0xFF1A, -23.0}, {0x00F9, 25.0}, {0xFFFF, 0.0}, {0xFFFD, -0.5}};
  for (const auto& r : reads) {
    head.set_temperature_tenths(static_cast<int16_t>(r.tenths));
    EXPECT_EQ(call_slot<double>(o, kRead_temperature), r.degrees) << r.tenths;
  }
  ASSERT_EQ(call_slot<int32_t>(o, kGetLongParam, int32_t{525}, &v), 1);
  // The same reading in hundredths of a degree: the last row's -0.5 is -50.
  EXPECT_EQ(v, -50);
  EXPECT_EQ(p()->head_command, 0u) << "the command word is restored";

  // Probe: the head answers 128 to command 128 with register 0 = 0x82.
  p()->head_command = 0xFF0004;
  Log().clear();
  EXPECT_EQ(Probe_head_Tessmar(o), 128);
  EXPECT_EQ(p()->head_command, 0xFF0004u);
  EXPECT_EQ(Last_written(1016), 0xFF0004u);
  EXPECT_EQ(Last_written(0), 0u) << "the run bit read back was clear";
  Parameter_info info{};
  ASSERT_EQ(call_slot<int32_t>(o, kIsAvail, int32_t{168}, &info), 1);
  // The probe's answer is kept and becomes the current value of parameter 168.
  EXPECT_EQ(info.current, 128.0);
  // A head that does not take register 0 never answers.
  head.faults().fail(0);
  EXPECT_EQ(Probe_head_Tessmar(o), 0);
}

TEST_F(TessmarTest, DestroyReleasesEverything) {
  Open();
  ASSERT_EQ(call_slot<int32_t>(o, kProgram_controller), 1);
  EXPECT_EQ(call_slot<int32_t>(o, kDestroy), 1);
  o = nullptr;
}

}  // namespace

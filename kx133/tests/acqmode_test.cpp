// The KX133 acquisition mode and readout codes, the head-alive test on the
// simulated head, the intrapixel pattern from the generated data file, and
// the small slots beside the head information.
#include <gtest/gtest.h>

#include <vector>

#include "headinfo_fixture.h"
#include "intrapixel/brisk.h"
#include "kx133/kx133_headinfo.h"
#include "kx133/kx133_registers.h"
#include "kx133_fixture.h"

namespace {

// ---- Acquisition mode -----------------------------------------------------------------------

struct Mode_case {
  int32_t mode, code, kind, flag1, flag2;
};
const Mode_case kModes[] = {
    {1, 0, 1, 0, 0},     {20, 0, 1, 0, 0},    {3, 1, 1, 0, 0},     {4, 17, 3, 0, 0},    {5, 25, 3, 0, 1},
    {6, 4, 1, 0, 0},     {7, 20, 1, 0, 0},    {8, 28, 1, 0, 0},    {21, 1, 1, 0, 0},    {22, 1, 1, 0, 0},
    {23, 9700, 23, 0, 0}, {24, 9701, 24, 0, 0}, {25, 9702, 25, 0, 0}, {26, 1, 1, 0, 0}, {29, 9703, 29, 0, 1},
    {30, 9704, 30, 0, 1},
};

TEST_F(KX133HeadInfoTest, AcquisitionModesGiveTheirReadoutCodesAndOutputKinds) {
  for (const Mode_case& c : kModes) {
    SCOPED_TRACE(c.mode);
    Controller_object* o = Object();
    KX133_headinfo_fields& h = KX133_private(o)->head;
    h.readout_code = -7;
    o->Readout_update_mask = 0;
    ASSERT_EQ(call_slot<int32_t>(o, kSet_acqmode, c.mode), 1);
    EXPECT_EQ(o->acqmode, c.mode);
    EXPECT_EQ(h.readout_code, c.code);
    EXPECT_EQ(o->Readout_update_mask, 2u);
    EXPECT_EQ(h.output_kind, c.kind);
    EXPECT_EQ(h.readout_flag1, c.flag1);
    EXPECT_EQ(h.readout_flag2, c.flag2);
    // The same mode again changes no code.
    o->Readout_update_mask = 0;
    ASSERT_EQ(call_slot<int32_t>(o, kSet_acqmode, c.mode), 1);
    EXPECT_EQ(o->Readout_update_mask, 0u);
  }
}

TEST_F(KX133HeadInfoTest, UnknownAcquisitionModesAreRefusedWithMessage101) {
  for (int32_t mode : {2, 0, -1, 9, 19, 27, 28, 31, 1000}) {
    SCOPED_TRACE(mode);
    Controller_object* o = Object();
    o->acqmode = 5;
    Fake().reports.clear();
    EXPECT_EQ(call_slot<int32_t>(o, kSet_acqmode, mode), 0);
    EXPECT_EQ(o->status, kObjStatusInvalidValue);
    EXPECT_EQ(o->acqmode, 5);
    ASSERT_EQ(Fake().reports.size(), 1u);
    EXPECT_EQ(Fake().reports[0], std::make_pair(3, 101));
    EXPECT_EQ(Long(279), -12345);  // untouched
  }
}

TEST_F(KX133HeadInfoTest, Parameter279FollowsTheRevisionForModes21And22) {
  struct Case {
    int32_t mode;
    uint8_t source;
    int16_t port;
    int32_t late;
    int32_t p279;
  } cases[] = {{21, 1, 1, 1, 1}, {21, 1, 1, 0, 0}, {21, 2, 1, 1, 0}, {22, 1, 1, 0, 1},
               {22, 1, 2, 0, 0}, {26, 0, 0, 0, 1}, {3, 1, 1, 1, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    Controller_object* o = Object();
    KX133_headinfo_fields& h = KX133_private(o)->head;
    h.revision_source = c.source;
    h.readout_port = c.port;
    h.late_revision = c.late;
    Fake().longs[279] = 7;
    ASSERT_EQ(call_slot<int32_t>(o, kSet_acqmode, c.mode), 1);
    EXPECT_EQ(Long(279), c.p279);
  }
}

TEST_F(KX133HeadInfoTest, SensorModeThreeKeepsTheOutputKind) {
  Controller_object* o = Object();
  o->sensorMode = 3;
  KX133_private(o)->head.output_kind = 26;
  ASSERT_EQ(call_slot<int32_t>(o, kSet_acqmode, 4), 1);
  EXPECT_EQ(KX133_private(o)->head.readout_code, 17);
  EXPECT_EQ(KX133_private(o)->head.output_kind, 26);
}

TEST_F(KX133HeadInfoTest, UnknownReadoutCodesDecodeAsKindOne) {
  int32_t kind = 0, f1 = 9, f2 = 9;
  EXPECT_EQ(Decode_readout_code_KX133(21, &kind, &f1, &f2), 1);
  EXPECT_EQ(kind, 3);
  EXPECT_EQ(f1, 1);
  EXPECT_EQ(f2, 0);
  EXPECT_EQ(Decode_readout_code_KX133(128, &kind, &f1, &f2), 1);
  EXPECT_EQ(kind, 1);
  for (int32_t code : {1, 4, 20, 28, 9699, 9705}) {
    EXPECT_EQ(Decode_readout_code_KX133(code, &kind, &f1, &f2), 0);
    EXPECT_EQ(kind, 1);
    EXPECT_EQ(f1, 0);
    EXPECT_EQ(f2, 0);
  }
}

// ---- Small slots --------------------------------------------------------------------------------

TEST_F(KX133HeadInfoTest, FamilySlotsOfTheHeadArea) {
  Controller_object* o = Object();
  auto M = [](auto* fn) { return reinterpret_cast<Controller_method>(fn); };
  EXPECT_EQ(o->slot[35], M(&Set_clean_strips_KX133));
  EXPECT_EQ(o->slot[36], M(&Get_clean_strips_KX133));
  EXPECT_EQ(o->slot[62], M(&Get_param329_double_KX133));
  EXPECT_EQ(o->slot[76], M(&Get_intrapixel_pixel_time_KX133));
  EXPECT_EQ(o->slot[111], M(&Set_acqmode_KX133));
  EXPECT_EQ(o->slot[150], M(&Read_status_option_KX133));
  EXPECT_EQ(o->slot[198], M(&Probe_speed_option_KX133));
  EXPECT_EQ(o->slot[200], M(&Set_speed_option_KX133));
  EXPECT_EQ(o->slot[201], M(&Get_speed_option_KX133));
  EXPECT_EQ(o->slot[273], M(&Get_run_mode_word_KX133));
  EXPECT_EQ(o->slot[274], M(&Read_head_option_byte_KX133));
  EXPECT_EQ(o->slot[275], M(&Clear_head_option_byte_KX133));
  EXPECT_EQ(o->slot[395], M(&Read_nvram_info_KX133));
  // The same on every type of the family.
  for (int32_t type : {kTypeKX133_5MHz, kTypeKX133_2MHz, kTypeNelto}) {
    Controller_object* x = Object(type);
    EXPECT_EQ(x->slot[111], M(&Set_acqmode_KX133));
    EXPECT_EQ(x->slot[398], M(&Fake_read_nvram));
    EXPECT_EQ(KX133_private(x)->head.selection_mask, 7);
  }
}

TEST_F(KX133HeadInfoTest, CleanStripRowsWithinTheSensorAndClassThreeAlwaysAtTheMaximum) {
  Controller_object* o = Object();
  o->sensor_type = 50;
  o->sensor_rows = 256;
  EXPECT_EQ(call_slot<int32_t>(o, 35, 100), 1);
  EXPECT_EQ(call_slot<int32_t>(o, 36), 100);
  EXPECT_EQ(call_slot<int32_t>(o, 35, 0), 0);
  EXPECT_EQ(call_slot<int32_t>(o, 35, 257), 0);
  EXPECT_EQ(call_slot<int32_t>(o, 36), 100);
  o->sensor_type = 117;  // class 3
  EXPECT_EQ(call_slot<int32_t>(o, 35, 5000), 1);
  EXPECT_EQ(call_slot<int32_t>(o, 36), 256);
  o->param98 = 3;
  EXPECT_EQ(call_slot<int32_t>(o, 36), 256);
}

TEST_F(KX133HeadInfoTest, SensorClassesSelectionsAndPresetTimes) {
  for (auto [sensor, cls] : {std::pair{95, 4}, {96, 4}, {122, 4}, {126, 4}, {117, 3}, {59, 2}, {1, 1}, {94, 1}})
    EXPECT_EQ(Sensor_class_KX133(sensor), cls) << sensor;

  Controller_object* o = Object();
  KX133_headinfo_fields& h = KX133_private(o)->head;
  h.selection_mask = 0x1A | 0x100;  // bits 2, 8, 16 and one beyond the low 8
  EXPECT_EQ(Selection_count_KX133(o), 3);
  int32_t s = 0;
  ASSERT_TRUE(Selection_item_KX133(o, 0, &s));
  EXPECT_EQ(s, 2);
  ASSERT_TRUE(Selection_item_KX133(o, 1, &s));
  EXPECT_EQ(s, 3);
  ASSERT_TRUE(Selection_item_KX133(o, 2, &s));
  EXPECT_EQ(s, 8);
  EXPECT_FALSE(Selection_item_KX133(o, 3, &s));
  h.all_selections = 1;
  EXPECT_EQ(Selection_count_KX133(o), 6);
  ASSERT_TRUE(Selection_item_KX133(o, 0, &s));
  EXPECT_EQ(s, 1);
  ASSERT_TRUE(Selection_item_KX133(o, 5, &s));
  EXPECT_EQ(s, 1);  // bit 32
  EXPECT_FALSE(Selection_item_KX133(o, 6, &s));

  const int32_t codes[] = {76, 77, 78, 79, 80};
  for (int32_t c : codes) EXPECT_TRUE(Set_preset_time_KX133(o, c, c * 1.5));
  EXPECT_FALSE(Set_preset_time_KX133(o, 81, 1.0));
  EXPECT_EQ(h.preset_times[0][0], 76 * 1.5);
  EXPECT_EQ(h.preset_times[0][1], 77 * 1.5);
  EXPECT_EQ(h.preset_times[1][0], 78 * 1.5);
  EXPECT_EQ(h.preset_times[1][1], 79 * 1.5);
  EXPECT_EQ(h.preset_times[1][2], 80 * 1.5);
  double v = 0;
  ASSERT_TRUE(Get_preset_time_KX133(o, 79, &v));
  EXPECT_EQ(v, 79 * 1.5);
  EXPECT_FALSE(Get_preset_time_KX133(o, 75, &v));
}

TEST_F(KX133HeadInfoTest, AuxPortNibblesAndTheTimingOption) {
  Controller_object* o = Object();
  Write_aux_nibbles_KX133(o, 0x1F3, 0x2C);
  EXPECT_EQ(Fake().aux_writes, (std::vector<int32_t>{0x23, 0xA3, 0x23, 0x0C, 0x8C, 0x0C}));

  o->controller_version = 3;
  KX133_private(o)->head.timing_option = 1;
  for (auto [chip, active] : {std::pair{71, true}, {68, true}, {32, true}, {50, false}}) {
    o->sensor_type = chip;
    EXPECT_EQ(Timing_option_active_KX133(o), active) << chip;
  }
  o->controller_version = 2;
  o->sensor_type = 71;
  EXPECT_FALSE(Timing_option_active_KX133(o));
}

TEST_F(KX133HeadInfoTest, Parameter329AsADouble) {
  Controller_object* o = Object();
  EXPECT_EQ(call_slot<double>(o, 62), -1.0);
  Fake().doubles[329] = 12.25;
  EXPECT_EQ(call_slot<double>(o, 62), 12.25);
  call_slot<int32_t>(o, 272, 17);
  EXPECT_EQ(call_slot<int32_t>(o, 273), 17);
}

struct Fake_speeds {
  int32_t fast, slow;
};
Fake_speeds g_check_speeds{0, 0};
int g_checks = 0;
int32_t Fake_check(Controller_object* o) {
  ++g_checks;
  o->speed_word_a = g_check_speeds.fast;
  o->speed_word_b = g_check_speeds.slow;
  return 1;
}

TEST_F(KX133HeadInfoTest, AdcKindFallsBackToAConverterThatIsThere) {
  struct Case {
    int32_t kind, fast, slow, result, after;
  } cases[] = {{kConverterKindFast, 11, 0, 0, kConverterKindFast}, {kConverterKindSlow, 0, 6, 0, kConverterKindSlow},
               {kConverterKindSlow, 11, 0, 1, kConverterKindFast}, {kConverterKindFast, 0, 6, 1, kConverterKindSlow},
               {kConverterKindFast, 11, 6, 0, kConverterKindFast}, {kConverterKindFast, 0, 0, 0, kConverterKindFast},
               {0, 0, 4, 1, kConverterKindSlow}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind * 100 + c.fast * 10 + c.slow);
    Controller_object* o = Object();
    set_slot(o, kCheck_controller, &Fake_check);
    g_check_speeds = {c.fast, c.slow};
    g_checks = 0;
    KX133_private(o)->converter_kind = c.kind;
    EXPECT_EQ(Adc_kind_fallback_KX133(o), c.result);
    EXPECT_EQ(KX133_private(o)->converter_kind, c.after);
    EXPECT_EQ(g_checks, 1);
  }
}

// ---- Intrapixel pattern -------------------------------------------------------------------------

TEST_F(KX133HeadInfoTest, IntrapixelFileAndSpeedCodeByType) {
  EXPECT_STREQ(Intrapixel_file_KX133(kTypeKX133), "briskb.dat");
  EXPECT_STREQ(Intrapixel_file_KX133(kTypeKX133_5MHz), "briskb5.dat");
  EXPECT_STREQ(Intrapixel_file_KX133(kTypeKX133_2MHz), "briskb2.dat");
  EXPECT_STREQ(Intrapixel_file_KX133(kTypeNelto), "neltob.dat");
  EXPECT_STREQ(Intrapixel_file_KX133(99), "briskb.dat");
  struct Case {
    int32_t type, speed, code;
  } cases[] = {{kTypeKX133, 0, 11}, {kTypeKX133_5MHz, 0, 13}, {kTypeKX133_2MHz, 0, 12}, {kTypeNelto, 0, 12},
               {kTypeNelto, 8, 8}};
  for (const Case& c : cases) {
    Controller_object* o = Object(c.type);
    o->controller_speed = c.speed;
    EXPECT_EQ(Intrapixel_speed_code_KX133(o), c.code);
  }
}

// Over the generated "briskb.dat": the pattern of a listed sensor, and the
// pixel time of slot 76 from its sixth routine time.
TEST_F(KX133HeadInfoTest, PixelTimeFromTheGeneratedDataFile) {
  Controller_object* o = Object();
  o->sensor_type = 50;
  o->controller_speed = 11;
  o->timing_count_e = 3;
  o->timing_count_f = 2;
  // What the library gives for the same request.
  double times[BRISK_TIME_ENTRIES_MAX] = {};
  int16_t c_count = 255;
  uint8_t n_count = 255;
  ASSERT_NE(ZyCM_Define_Intrapixel_Pattern(nullptr, times, 50, 11, 0, &c_count, &n_count, 3, 2, "briskb.dat"), 0);
  const double expected = (times[5] - 0.2) / (n_count * 2.0);
  ASSERT_GT(expected, 0.0);

  const double t = call_slot<double>(o, kKX133SlotPixelTime);
  EXPECT_DOUBLE_EQ(t, expected);
  EXPECT_EQ(o->timing_count_b, n_count);
  EXPECT_EQ(o->timing_count_d, c_count & 0xFF);

  // The pattern itself fills the routine slots.
  std::vector<uint8_t> pattern(BRISK_BYTECODE_SLOTS_MAX * BRISK_SLOT_BYTES, 0);
  int16_t error = 255;
  uint8_t count = 255;
  double timing[BRISK_TIME_ENTRIES_MAX] = {};
  ASSERT_NE(Define_intrapixel_pattern_KX133(o, pattern.data(), &error, &count, timing), 0);
  EXPECT_EQ(pattern[0], 0x01);
  EXPECT_EQ(pattern[BRISK_SLOT_BYTES], 0x02);
}

TEST_F(KX133HeadInfoTest, NoPixelTimeWithoutAPatternOrAMultiplier) {
  Controller_object* o = Object();
  o->controller_speed = 11;
  o->timing_count_f = 2;
  o->sensor_type = 4321;  // in no group of the file
  EXPECT_EQ(call_slot<double>(o, kKX133SlotPixelTime), -1.0);
  o->sensor_type = 50;
  o->timing_count_f = 0;  // no multiplier: no division by zero
  EXPECT_EQ(call_slot<double>(o, kKX133SlotPixelTime), -1.0);
  // A type whose data file is not there.
  Controller_object* b = Object(kTypeKX133_2MHz);
  b->controller_speed = 99;
  b->timing_count_f = 2;
  EXPECT_EQ(call_slot<double>(b, kKX133SlotPixelTime), -1.0);
}

// ---- Head alive on the simulated head -----------------------------------------------------------

class KX133HeadAlive : public KX133SimTest {
 protected:
  void SetUp() override {
    KX133SimTest::SetUp();
    Open_object();
  }
};

TEST_F(KX133HeadAlive, TheTestTogglesBit7AndRestoresIt) {
  Write_register(Object_port(), 64, 0x45);  // head reads 0x44
  log().clear();
  EXPECT_EQ(Check_head_alive_KX133(o), 1);
  const Lines lines = Register_lines();
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[0].substr(0, 7), "R 0x40=");
  // Written with bit 7 set, the other bits as read (bit 0 back inverted).
  EXPECT_EQ(lines[1], W(64, 0xC5));
  EXPECT_EQ(lines[3], W(64, 0x45));
  EXPECT_EQ(ctl.last_word64(), 0x45u);
}

TEST_F(KX133HeadAlive, ADeadHeadFailsTheTest) {
  ctl.head_alive = false;
  ctl.dead_value = 0;
  EXPECT_EQ(Check_head_alive_KX133(o), 0);
  ctl.dead_value = 0xFF;
  EXPECT_EQ(Check_head_alive_KX133(o), 0);
}

TEST_F(KX133HeadAlive, TheDemoInterfaceIsAliveWithoutARegister) {
  o->interface_type = kDemoInterfaceType;
  ctl.head_alive = false;
  log().clear();
  EXPECT_EQ(Check_head_alive_KX133(o), 1);
  EXPECT_TRUE(Register_lines().empty());
}

TEST_F(KX133HeadAlive, ToggleBitAndTheHeadTypeByte) {
  ASSERT_EQ(Write_head_toggle_bit_KX133(o, 1), 1);
  EXPECT_EQ(ctl.last_word64() & 0x80u, 0x80u);
  EXPECT_EQ(KX133_private(o)->control_status & 0x80, 0x80);
  ASSERT_EQ(Write_head_toggle_bit_KX133(o, 0), 1);
  EXPECT_EQ(ctl.last_word64() & 0x80u, 0u);

  ctl.status66 = 0x04;
  ASSERT_EQ(call_slot<int32_t>(o, 150), 1);
  EXPECT_EQ(o->slot150_word, 1);
  ctl.status66 = 0xF8;
  ASSERT_EQ(call_slot<int32_t>(o, 150), 1);
  EXPECT_EQ(o->slot150_word, 2);
}

TEST_F(KX133HeadAlive, HeadOptionByteFromRegister2) {
  Write_register(Object_port(), 2, 0x1A5);
  KX133_private(o)->head.status_mask = 0x0F;
  EXPECT_EQ(call_slot<int32_t>(o, 274), 0x05);
  EXPECT_EQ(KX133_private(o)->head.head_status, 0xA5);
  EXPECT_EQ(call_slot<int32_t>(o, 275), 1);
  EXPECT_EQ(KX133_private(o)->head.head_status, 0);
}

}  // namespace

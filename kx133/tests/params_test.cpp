// The KX133 parameter hooks through the generic dispatchers (slots 9, 13, 8,
// 12): every parameter of the family set and read back from a table, with
// the refusals (result 0 or 2, the value kept) and what they leave in the
// status word and the error message.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <functional>
#include <limits>
#include <string>

#include "core/controller_object.h"
#include "core/generic.h"
#include "kx133/kx133.h"
#include "kx133/kx133_params.h"
#include "platform/os.h"

namespace {

using O = Controller_object;
using Prepare = std::function<void(O*)>;

// Marks a table row whose code has no get, and is also what the short form of Get answers when the
// get is refused. No row can therefore expect this number as a real value.
constexpr int32_t kNoGet = INT32_MIN;

// One row of the table and one test, run on a fresh object. Status and preparation have defaults,
// so a plain row gives just name, code, value, result and the value read back.
struct Long_case {
  const char* name;
  int32_t code;
  int32_t value;
  // 1 means accepted. 0 and 2 mean the value was not taken as given, but 2 does not always leave
  // the old value: setting 194 to 40 answers 2 and stores the limit 30.
  int32_t result;       // SetLongParam's answer
  int32_t read_back;    // GetLongParam's value afterwards; kNoGet: the code has no get
  int32_t status = 0;   // the status word afterwards
  Prepare prepare = nullptr;
};

// Gives each test a new type-10 object without a port, so the hooks work on the object's memory
// and no hardware is involved. Calls go through the generic slots, which try the family hooks and
// the generic code alike.
class KX133ParamsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    os::use_virtual_clock(true, 0);
    o = Create_controller_KX133();
    ASSERT_NE(o, nullptr);
    // A new object carries the port-reinit status bit. It is cleared here because the table
    // compares the whole status word with 0 or 8.
    o->status = 0;
  }
  void TearDown() override {
    Destroy_KX133(o);
    os::use_virtual_clock(false);
  }
  int32_t Set(int32_t code, int32_t value) { return call_slot<int32_t>(o, kSetLongParam, code, value); }
  int32_t Get(int32_t code, int32_t* value) { return call_slot<int32_t>(o, kGetLongParam, code, value); }
  // Short form for comparisons: the value itself, or kNoGet when the get is refused. Tests that
  // need the result, or what a refused get leaves in the variable, use the form with a pointer.
  int32_t Get(int32_t code) {
    int32_t v = kNoGet;
    return Get(code, &v) != 0 ? v : kNoGet;
  }
  int32_t SetD(int32_t code, double value) { return call_slot<int32_t>(o, kSetDoubleParam, code, value); }
  // Returns -9999.0 when the get leaves the variable alone; the result code is handed out only if
  // the caller passes a pointer for it.
  double GetD(int32_t code, int32_t* result = nullptr) {
    double v = -9999.0;
    const int32_t r = call_slot<int32_t>(o, kGetDoubleParam, code, &v);
    if (result != nullptr) *result = r;
    return v;
  }
  KX133_private_block* P() { return KX133_private(o); }
  O* o = nullptr;
};

// Opens the geometry codes 53 to 59 and the clock flag 330. Without it the rows for 53, 59 and 330
// are refused with 0.
void Geometry_from_head(O* o) { o->custom_geometry = 1; }
// Gives the object the model and speed word under which the speed option is accepted. Codes 82 and
// 94 answer 0 on an object without this preparation.
void Speed_option_head(O* o) {
  KX133_private(o)->preamp_model = 227;
  o->speed_word_b = 0;
}
void Analog_board(O* o) { KX133_private(o)->params.analog_board_word = 1; }
// Sets both the sensor mode and the readout scheme, the state in which codes 255 and 256 accept a
// value.
void Kinetics(O* o) {
  o->sensorMode = 2;
  o->readout_scheme = 4;
}

class KX133LongParamTable : public KX133ParamsTest, public ::testing::WithParamInterface<Long_case> {};

TEST_P(KX133LongParamTable, SetThenGet) {
  const Long_case& c = GetParam();
  // A row without a preparation holds an empty std::function, and calling that would throw, hence
  // the test.
  if (c.prepare) c.prepare(o);
  EXPECT_EQ(Set(c.code, c.value), c.result);
  // The status is checked before the value is read back, because a get can change the status
  // itself, as code 525 does without a port.
  EXPECT_EQ(o->status, c.status);
  // The hooks report no message of their own, nor do the setters they call.
  EXPECT_EQ(o->error_message, 0);
  if (c.read_back != kNoGet) {
    EXPECT_EQ(Get(c.code), c.read_back);
  }
}

// Rows ending in _refused or _beyond probe the limits. Three kinds of narrowing appear. A low byte
// is kept, so 0x1234 through 42 reads 0x34. A low 16-bit word is kept with its sign, so 0x18001
// through 271 becomes 0x8001, which is -32767. Compensation is rounded up to an even number, so 5
// becomes 6 and 8 stays 8. Code 51 is different: 0x101 is refused although its low byte is 1, so
// the whole value is checked first.
const Long_case kLongCases[] = {
    {"host_word_13", 13, 77, 1, 77},
    {"host_word_14", 14, -5, 1, -5},
    {"host_word_15", 15, 1, 1, 1},
    {"host_word_16", 16, 0x7FFFFFFF, 1, 0x7FFFFFFF},
    {"vertical_shift_41", 41, 12, 1, 12},
    {"vertical_shift_166", 166, 20, 1, 20},
    {"vertical_shift_negative_refused", 41, -1, 0, 0, 8},
    {"default_serial_count_low_byte", 42, 0x1234, 1, 0x34},
    {"default_parallel_count_low_byte", 45, 0x105, 1, 5},
    {"fast_mode", 48, 1, 1, 1},
    {"parallel_clock_byte", 50, 5, 1, 5},
    {"parallel_clock_byte_16", 50, 16, 1, 16},
    {"parallel_clock_byte_0_refused", 50, 0, 2, 7, 0, [](O* o) { KX133_private(o)->parallel_clock_count = 7; }},
    {"parallel_clock_byte_17_refused", 50, 17, 2, 7, 0, [](O* o) { KX133_private(o)->parallel_clock_count = 7; }},
    {"serial_clock_byte", 51, 1, 1, 1},
    {"serial_clock_byte_negative_refused", 51, -3, 2, 4, 0, [](O* o) { KX133_private(o)->serial_clock_count = 4; }},
    {"serial_clock_byte_low_byte_1_refused", 51, 0x101, 2, 4, 0,
     [](O* o) { KX133_private(o)->serial_clock_count = 4; }},
    {"geometry_52", 52, 9, 1, 9},
    {"geometry_53_without_head_geometry", 53, 4, 0, 0},
    {"geometry_53", 53, 4, 1, 4, 0, Geometry_from_head},
    {"geometry_54", 54, 5, 1, 5, 0, Geometry_from_head},
    {"geometry_55", 55, 6, 1, 6, 0, Geometry_from_head},
    {"geometry_56", 56, 7, 1, 7, 0, Geometry_from_head},
    {"geometry_57", 57, 512, 1, 512, 0, Geometry_from_head},
    {"geometry_58", 58, 1024, 1, 1024, 0, Geometry_from_head},
    {"geometry_59_without_head_geometry", 59, 3, 0, 0},
    {"geometry_59", 59, 3, 1, 3, 0, Geometry_from_head},
    {"geometry_60", 60, 2, 1, 2},
    {"geometry_61", 61, 5, 1, 5},
    {"register48_mode_0", 66, 0, 1, 0},
    {"register48_mode_1", 66, 1, 1, 1},
    {"register48_mode_other_refused", 66, 2, 0, 1},
    {"register_6", 70, 1, 1, kNoGet},
    {"flag_75", 75, 5, 1, 1},
    {"speed_option_without_option", 82, 1, 0, 0},
    {"speed_option_9", 82, 1, 1, 1, 0, Speed_option_head},
    {"geometry_from_head_flag", 87, 1, 1, 1},
    {"timing_from_head_flag", 88, 1, 1, 1},
    {"controller_version", 89, 5, 1, kNoGet},
    {"aux_port_without_port", 91, 3, 1, 0},
    {"speed_class", 93, 2816, 1, 1},
    {"speed_class_other_value", 93, 5, 2, 0},
    {"gain_path_through_94", 94, 3, 1, 3, 0, [](O* o) { KX133_private(o)->params.path_2mhz = 4; }},
    {"speed_option_through_94", 94, 9, 1, 9, 0, Speed_option_head},
    {"speed_option_94_without_option", 94, 9, 0, 0},
    {"speed_code", 95, 6, 1, 6},
    {"speed_code_not_installed", 95, 7, 0, 11, 8},
    {"converter_slow", 96, 9, 1, 9},
    {"converter_unknown", 96, 5, 0, 8, 8},
    {"clean_strips", 98, 10, 1, 10, 0, [](O* o) { o->sensor_rows = 100; }},
    {"clean_strips_beyond_rows", 98, 101, 0, 0, 0, [](O* o) { o->sensor_rows = 100; }},
    {"shutter_control", 106, 2, 1, 2},
    {"shutter_control_negative", 106, -1, 0, 0, 8},
    {"gain", 111, 3, 1, kNoGet},
    {"gain_out_of_range", 111, 9, 0, kNoGet, 8},
    {"register_82_code", 112, 5, 1, kNoGet},
    {"readout_timing_speed_113", 113, 7, 1, kNoGet},
    {"readout_timing_speed_beyond_9", 113, 10, 0, kNoGet, 8},
    {"readout_timing_subkind_114", 114, 3, 1, kNoGet},
    {"readout_timing_subkind_115", 115, 0, 1, kNoGet},
    {"readout_timing_kind_116", 116, 3, 1, kNoGet},
    {"readout_timing_kind_117", 117, 4, 0, kNoGet, 8},
    {"readout_timing_kind_169", 169, 3, 1, 3},
    {"readout_timing_subkind_170", 170, 2, 1, 2},
    {"readout_timing_speed_171", 171, 9, 1, 9},
    {"readout_timing_speed_171_refused", 171, 10, 0, 5, 8},
    {"output_port_selection", 119, 2, 1, 2},
    {"two_port_121", 121, 1, 1, 1},
    {"two_port_540", 540, 1, 1, 1},
    {"output_port_code", 122, 26, 1, 26},
    {"run_mode_1", 125, 1, 1, 1},
    {"run_mode_other", 125, 3, 1, 0},
    {"host_word_126", 126, 44, 1, 44},
    {"serial_count_low_byte", 151, 0x1FF, 1, 0xFF},
    {"parallel_count", 152, 4, 1, 4},
    {"custom_compensation_rounded_up", 194, 5, 1, 6},
    {"custom_compensation_multiple", 194, 8, 1, 8},
    {"custom_compensation_above", 194, 40, 2, 30},
    {"custom_compensation_below", 194, -5, 2, 0},
    {"custom_compensation_519", 519, 7, 1, 8},
    {"private_word_199", 199, 99, 1, 99},
    {"analog_board_word_16_bits", 215, 0x12345, 1, 0x2345},
    {"analog_level_without_board", 216, 100, 1, 0},
    {"analog_level_clamped", 216, 300, 1, 255, 0, Analog_board},
    {"analog_level_negative", 216, -3, 1, 0, 0, Analog_board},
    {"analog_board_mode", 217, 2, 1, 2, 0, Analog_board},
    {"analog_board_mode_beyond", 217, 3, 2, 0, 0, Analog_board},
    {"analog_board_mode_without_board", 217, 2, 1, 0},
    {"gain_path_220", 220, 2, 1, 2},
    {"head_option_bits", 221, 0x10011, 1, 0x0011},
    {"preamp_223", 223, 2, 1, 2},
    {"preamp_224", 224, 1, 1, 1},
    {"preamp_225", 225, 2, 1, 2},
    {"preamp_226", 226, 2, 1, 2},
    {"preamp_227", 227, 1, 1, 1},
    {"preamp_229", 229, 2, 1, 2},
    {"preamp_i2c_231", 231, 5, 1, kNoGet},
    {"preamp_i2c_232", 232, 5, 1, kNoGet},
    {"analog_flag", 233, 1, 1, 1},
    {"preamp_model", 235, 583, 1, 583},
    {"head_information_defaults", 236, 1, 1, kNoGet},
    {"analog_pulse", 244, 1, 1, kNoGet},
    {"byte_246", 246, 0x1FF, 1, 0xFF},
    {"aux_register_248", 248, 3, 1, kNoGet},
    {"aux_register_249", 249, 3, 1, kNoGet},
    {"aux_register_251", 251, 0x12345, 1, kNoGet},
    {"aux_register_252", 252, 3, 1, kNoGet},
    {"option_mask", 253, 5, 1, 5},
    {"option_mask_beyond", 253, 9, 1, 0},
    {"option_mask_zero", 253, 0, 1, 0},
    {"kinetics_mode_on", 254, 1, 1, 1},
    {"kinetics_mode_off", 254, 0, 1, 0},
    {"kinetics_first_not_kinetics", 255, 5, 0, kNoGet},
    {"kinetics_first", 255, 5, 1, 5, 0, Kinetics},
    {"kinetics_second", 256, 8, 1, 8, 0, Kinetics},
    {"readout_program_mode", 258, 2, 1, 2},
    {"preamp_register_5", 263, 7, 1, kNoGet},
    {"path_2mhz", 269, 3, 1, 3},
    {"word_271_16_bits", 271, 0x18001, 1, -32767},
    {"amplifier_272", 272, 1, 1, 1},
    {"amplifier_273", 273, 1, 1, 1},
    {"output_amplifier_without_special", 279, 1, 0, 0},
    {"output_amplifier", 279, 1, 1, 1, 0, [](O* o) { KX133_private(o)->head.special_mode = 1; }},
    {"special_mode", 281, 2, 1, 2},
    {"special_mode_beyond", 281, 3, 1, 0},
    {"short_exposure_allowed", 282, 1, 1, 1},
    {"byte_293", 293, 12, 1, 12},
    {"control_word_rewrite", 295, 0x80, 1, kNoGet},
    {"output_select_old_controller", 300, 2, 0, kNoGet},
    {"output_select", 300, 2, 1, 2, 0, [](O* o) { o->controller_version = 5; }},
    {"exposure_override_cleared", 303, 0, 1, kNoGet},
    {"private_word_304", 304, 4, 1, 4},
    {"word_306_16_bits", 306, 0x10002, 1, 2},
    {"preamp_word_without_byte", 317, 1, 0, kNoGet},
    {"preamp_word", 317, 3, 1, 3, 0, [](O* o) { KX133_private(o)->params.preamp_word_byte = 1; }},
    {"preamp_offset_without_byte", 318, 5, 0, kNoGet},
    {"preamp_offset", 318, 4095, 1, 4095, 0, [](O* o) { KX133_private(o)->params.preamp_word_byte = 1; }},
    {"preamp_offset_beyond", 319, 4096, 2, 0, 0, [](O* o) { KX133_private(o)->params.preamp_word_byte = 1; }},
    {"preamp_offset_written", 319, 12, 1, 12, 0, [](O* o) { KX133_private(o)->params.preamp_word_byte = 1; }},
    {"exposure_program", 326, 2, 1, 2, 0, [](O* o) { o->sensor_type = 94; }},
    {"exposure_program_other_sensor", 326, 2, 2, kNoGet},
    {"private_word_328", 328, 3, 1, 3},
    {"preamp_clock_flag_without_head_geometry", 330, 1, 0, 0},
    {"preamp_clock_flag", 330, 1, 1, 1, 0, Geometry_from_head},
    {"set_point_hundredths", 526, -2000, 1, kNoGet},
    {"set_point_hundredths_refused", 526, 10000, 2, kNoGet, 8},
    {"word_536", 536, 123456, 1, 123456},
};

// The row's name becomes part of the test's name, so names must be unique and may hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(AllCodes, KX133LongParamTable, ::testing::ValuesIn(kLongCases),
                         [](const ::testing::TestParamInfo<Long_case>& i) { return std::string(i.param.name); });

// ---- Read-only codes ------------------------------------------------------------------------

TEST_F(KX133ParamsTest, ReadOnlyCodes) {
  // The answer is derived from the fast mode byte: 1 while it is 0, and 2 once it is set.
  EXPECT_EQ(Get(196), 1);
  P()->fast_mode = 1;
  EXPECT_EQ(Get(196), 2);
  // The pointer is cut to 32 bits, so on a 64-bit build this compares its low half only and the
  // value cannot be turned back into an address.
  EXPECT_EQ(Get(202), static_cast<int32_t>(reinterpret_cast<uintptr_t>(P()->comm)));
  EXPECT_EQ(Get(218), 0);
  EXPECT_EQ(Get(301), 1);  // no port: the temperature is not locked
  // This code has an answer only for certain sensors: the default sensor type is refused, and type
  // 68 reads 1.
  EXPECT_EQ(Get(302), kNoGet);
  o->sensor_type = 68;
  EXPECT_EQ(Get(302), 1);
  EXPECT_EQ(Get(353), 1);
  // No port, no measured temperature: the set point is not passed off as one.
  EXPECT_EQ(Get(525), kNoGet);
  EXPECT_EQ(o->status, kObjStatusFailure);
}

TEST_F(KX133ParamsTest, ControllerVersionOutsideZeroToFiveIsKept) {
  // Version 3 is what the new object starts with. The values next to the range, 6 and -1, leave it
  // alone, while the lower end 0 is accepted and stored.
  EXPECT_EQ(Set(89, 6), 2);
  EXPECT_EQ(o->controller_version, 3);
  EXPECT_EQ(Set(89, -1), 2);
  EXPECT_EQ(o->controller_version, 3);
  EXPECT_EQ(Set(89, 0), 1);
  EXPECT_EQ(o->controller_version, 0);
}

TEST_F(KX133ParamsTest, ClockBytesMarkTheHardwareOnlyOnChange) {
  // Three cases follow from count 4: setting 4 again is accepted without a mark, 20 is refused
  // without a mark, and 5 is stored and marked. The mask is compared whole, so it is cleared
  // before code 151, which sets a different bit.
  P()->serial_clock_count = 4;
  o->Hw_update_mask = 0;
  EXPECT_EQ(Set(51, 4), 1);
  EXPECT_EQ(o->Hw_update_mask, 0u);
  EXPECT_EQ(Set(51, 20), 2);
  EXPECT_EQ(o->Hw_update_mask, 0u);
  EXPECT_EQ(Set(51, 5), 1);
  EXPECT_EQ(o->Hw_update_mask, kKX133HwClockChanged);
  o->Hw_update_mask = 0;
  EXPECT_EQ(Set(151, 3), 1);
  EXPECT_EQ(o->Hw_update_mask, kKX133HwCountChanged);
}

TEST_F(KX133ParamsTest, OutputPortCodeUnchangedTouchesNothing) {
  EXPECT_EQ(Set(122, 26), 1);
  EXPECT_EQ(P()->head.readout_code, 1);
  EXPECT_EQ(P()->params.output_amplifier, 1);
  EXPECT_EQ(P()->head.output_port_selection, 1);
  o->Readout_update_mask = 0;
  // Changes the amplifier byte behind the setter's back. If setting 26 again did the full work,
  // the byte would return to 1; that it stays 0 shows an unchanged code stops early.
  P()->params.output_amplifier = 0;
  EXPECT_EQ(Set(122, 26), 1);
  EXPECT_EQ(o->Readout_update_mask, 0u);
  EXPECT_EQ(P()->params.output_amplifier, 0);
  // Code 8 is a real change: the readout code becomes 28, the amplifier goes off, and the readout
  // mask gets its bit.
  EXPECT_EQ(Set(122, 8), 1);
  EXPECT_EQ(P()->head.readout_code, 28);
  EXPECT_EQ(P()->params.output_amplifier, 0);
  EXPECT_EQ(o->Readout_update_mask, kKX133ReadoutCodeChanged);
}

TEST_F(KX133ParamsTest, OutputAmplifierConditionsOfTheOutputPortCode) {
  KX133_headinfo_fields& h = P()->head;
  h.special_mode = 1;
  h.analog_board_mode = 1;
  EXPECT_EQ(Set(122, 22), 1);
  EXPECT_EQ(P()->params.output_amplifier, 1);
  EXPECT_EQ(Set(122, 21), 1);  // 21 needs the head's alternate output too
  EXPECT_EQ(P()->params.output_amplifier, 0);
  P()->params.alternate_output = 1;
  // Moves to another code first, because 21 is already stored and setting it again would be
  // skipped as unchanged, without looking at the new alternate output byte.
  EXPECT_EQ(Set(122, 1), 1);
  EXPECT_EQ(Set(122, 21), 1);
  EXPECT_EQ(P()->params.output_amplifier, 1);
  // The third way to turn the amplifier on: code 30 with pre-amplifier 583 in sensor mode 8.
  P()->preamp_model = 583;
  o->sensorMode = 8;
  EXPECT_EQ(Set(122, 30), 1);
  EXPECT_EQ(P()->params.output_amplifier, 1);
}

TEST_F(KX133ParamsTest, AmplifierSelectionLinksOnlyBytesInUse) {
  KX133_params_fields& q = P()->params;
  // 247 with the channel and output 0: only the selection moves.
  EXPECT_EQ(Set(247, 1), 1);
  EXPECT_EQ(q.amp_selection, 1);
  EXPECT_EQ(q.amp_channel, 0);
  EXPECT_EQ(q.amp_output, 0);
  // A byte of 0 counts as not in use and is left at 0. With the output at 1 it now takes part, and
  // selection 1 pairs with output 2, the opposite number.
  q.amp_output = 1;
  EXPECT_EQ(Set(247, 1), 1);
  EXPECT_EQ(q.amp_output, 2);
  EXPECT_EQ(q.amp_channel, 0);
  EXPECT_EQ(Set(247, 3), 0);
  // 219 needs its channel or an availability byte.
  q.amp_output = 0;
  EXPECT_EQ(Set(219, 2), 0);
  // The availability bytes are indexed from zero, so index 1 stands for channel 2. With it set the
  // channel is accepted and the selection follows.
  q.amp_available[1] = 1;
  EXPECT_EQ(Set(219, 2), 1);
  EXPECT_EQ(q.amp_channel, 2);
  EXPECT_EQ(q.amp_selection, 2);
  EXPECT_EQ(Get(247), 2);
  // 228: output 2 selects amplifier 1 on channel 1.
  q.amp_output = 1;
  EXPECT_EQ(Set(228, 2), 1);
  EXPECT_EQ(q.amp_output, 2);
  EXPECT_EQ(q.amp_selection, 1);
  EXPECT_EQ(q.amp_channel, 1);
  // Sensors without the selection refuse 247.
  o->sensor_type = 104;
  EXPECT_EQ(Set(247, 2), 0);
  EXPECT_EQ(q.amp_selection, 1);
}

TEST_F(KX133ParamsTest, CustomCompensationReachesThePrivateTimeOnlyForShutterType6) {
  o->Hw_update_mask = 0;
  // 11 is rounded up to 12 in both sets. Through 194 the compensation time stays 0.0 and nothing
  // is marked for the hardware; after 519 the shutter type is 6, the time is 12.0 and the hardware
  // mask is set.
  EXPECT_EQ(Set(194, 11), 1);
  EXPECT_EQ(o->shutter_compensation, 0.0);
  EXPECT_EQ(o->Hw_update_mask, 0u);
  EXPECT_EQ(Set(519, 11), 1);
  EXPECT_EQ(o->shutter_type, 6);
  EXPECT_EQ(o->shutter_compensation, 12.0);
  EXPECT_EQ(o->Hw_update_mask, kKX133HwCompensation);
  // Pre-amplifier 583 counts in single steps up to 31.
  P()->preamp_model = 583;
  // With this model 31 is kept as it is, where the other models would round up to an even number
  // and stop at 30.
  EXPECT_EQ(Set(194, 31), 1);
  EXPECT_EQ(Get(194), 31);
  EXPECT_EQ(Set(194, 32), 2);
  EXPECT_EQ(Get(194), 31);
}

TEST_F(KX133ParamsTest, HeadInformationFallsBackToTheTypeDefaults) {
  struct Row {
    int32_t type, model, board;
  } rows[] = {{10, 227, 0}, {18, 378, 6}, {24, 555, 6}, {26, 624, 5}};
  for (const Row& r : rows) {
    // The type word is changed on one and the same object, so the defaults must be looked up from
    // it at each call of 236. Without a port there is no head information to prefer over them.
    o->controller_type = r.type;
    EXPECT_EQ(Set(236, 1), 1);
    EXPECT_EQ(Get(235), r.model) << r.type;
    EXPECT_EQ(Get(215), r.board) << r.type;
  }
}

TEST_F(KX133ParamsTest, AnalogBoardModeOnlyWithTheBoard) {
  // The flag can be set without the board, unlike the mode in 217, which keeps its value only once
  // the board is present.
  EXPECT_EQ(Set(233, 1), 1);
  EXPECT_EQ(Get(233), 1);
  Analog_board(o);
  EXPECT_EQ(Set(217, 1), 1);
  EXPECT_EQ(Get(217), 1);
  EXPECT_EQ(Set(217, -1), 2);
  EXPECT_EQ(Get(217), 1);
}

TEST_F(KX133ParamsTest, OptionMaskBitNumber) {
  EXPECT_EQ(Set(253, 5), 1);
  // Number n is stored as the single bit n-1: 5 gives 0x10 and 8 gives 0x80. The get turns the bit
  // back into its number.
  EXPECT_EQ(P()->params.option_mask, 0x10);
  EXPECT_EQ(Get(253), 5);
  EXPECT_EQ(Set(253, 8), 1);
  EXPECT_EQ(P()->params.option_mask, 0x80);
  EXPECT_EQ(Set(253, 0), 1);
  // Zero names no bit; the call answers 1, but the mask from the previous set remains.
  EXPECT_EQ(P()->params.option_mask, 0x80);
}

TEST_F(KX133ParamsTest, KineticsValuesNeedKineticsReadout) {
  // Starts at 77 to show that a refused get still writes the variable, with 0.
  int32_t v = 77;
  EXPECT_EQ(Get(256, &v), 0);
  EXPECT_EQ(v, 0);
  // Readout scheme 4 is chosen through its parameter here, not by writing the field; together with
  // sensor mode 2 it opens code 256.
  EXPECT_EQ(Set(258, 4), 1);
  o->sensorMode = 2;
  EXPECT_EQ(Set(256, 9), 1);
  EXPECT_EQ(Get(256), 9);
  // No chip record: parameter 255 has no items, so a selection is refused.
  EXPECT_EQ(Set(257, 0), 2);
}

TEST_F(KX133ParamsTest, SpeedOptionItemThroughParameter512) {
  Speed_option_head(o);
  // Code 512 takes a position in the list of parameter 94, counted from 1: item 1 is option 1 and
  // item 2 is option 9.
  EXPECT_EQ(Set(512, 2), 1);  // item 2 of parameter 94 is 9
  EXPECT_EQ(Get(94), 9);
  EXPECT_EQ(Get(512), 2);
  EXPECT_EQ(Set(512, 1), 1);
  EXPECT_EQ(Get(94), 1);
  EXPECT_EQ(Get(512), 1);
  EXPECT_EQ(Set(512, 3), 2);
  EXPECT_EQ(Set(512, 0), 2);
  // The smallest 32-bit number matters because taking 1 from it to get a zero-based index would
  // overflow, so the range has to be checked on the position itself.
  EXPECT_EQ(Set(512, INT32_MIN), 2);
  EXPECT_EQ(Get(94), 1);
}

TEST_F(KX133ParamsTest, ConverterFollowsTheGetOfParameter96) {
  EXPECT_EQ(Get(96), 8);
  // Codes 1 and 2 are accepted as well, but the get answers with 9 and 8, so a value read back
  // need not equal the one set.
  EXPECT_EQ(Set(96, 1), 1);
  EXPECT_EQ(Get(96), 9);
  EXPECT_EQ(Set(96, 2), 1);
  EXPECT_EQ(Get(96), 8);
}

TEST_F(KX133ParamsTest, DiagnosticCodesGoToTheDiagnostics) {
  EXPECT_EQ(Set(180, 3), 1);
  EXPECT_EQ(Get(180), 3);
  EXPECT_EQ(Set(181, 7), 1);
  int32_t v = 0;
  EXPECT_EQ(Get(181, &v), 1);
}

// ---- Times from counts: no division by zero, no conversion out of range -------------------

TEST_F(KX133ParamsTest, SerialTimeAndCount) {
  P()->serial_clock_count = 2;
  P()->pixel_time = 0.05;
  // With clock count 2 and pixel time 0.05 one step is 0.1, or 100 in the unit of this code. 600
  // is six steps and gives count 4, so two steps are not part of the count here. 2000 makes 20
  // steps and goes past count 16; 200 makes two and leaves no count.
  EXPECT_EQ(Set(545, 600), 1);
  EXPECT_EQ(Get(151), 4);
  EXPECT_EQ(Get(545), 600);
  // A time beyond 16 counts or below 1 count is refused, the count kept.
  EXPECT_EQ(Set(545, 2000), 2);
  EXPECT_EQ(Set(545, 200), 2);
  EXPECT_EQ(Set(545, INT32_MIN), 2);
  EXPECT_EQ(Set(545, INT32_MAX), 2);
  EXPECT_EQ(Get(151), 4);
  // No clock or no pixel time: nothing to divide by.
  P()->serial_clock_count = 0;
  EXPECT_EQ(Set(545, 600), 2);
  P()->serial_clock_count = 2;
  P()->pixel_time = 0.0;
  EXPECT_EQ(Set(545, 600), 2);
  // A negative pixel time is refused like a zero one, so the test on the divisor is for a positive
  // value and not merely a nonzero one.
  P()->pixel_time = -1.0;
  EXPECT_EQ(Set(545, 600), 2);
  EXPECT_EQ(Get(151), 4);
}

TEST_F(KX133ParamsTest, SerialTimeBeyondThe32BitRangeIsNotAnswered) {
  P()->serial_clock_count = 16;
  // Makes a time far beyond 32 bits. Converting such a double to an integer is undefined in C++,
  // so the get must check the range first and answer 0.
  P()->pixel_time = 1e12;
  o->timing_count_e = 255;
  int32_t v = 5;
  EXPECT_EQ(Get(545, &v), 0);
  // Every ordered comparison with NaN is false, so the range check has to be written so that a
  // failed comparison refuses the value.
  P()->pixel_time = std::numeric_limits<double>::quiet_NaN();
  EXPECT_EQ(Get(545, &v), 0);
  EXPECT_EQ(Set(545, 600), 2);
}

TEST_F(KX133ParamsTest, ParallelTimeAndCount) {
  P()->parallel_clock_count = 3;
  const double row_time = 2.0;
  // The row time is a double laid over the block's bytes from this field on, which is why it is
  // copied in as bytes and not assigned.
  std::memcpy(&P()->timing_value_low, &row_time, sizeof row_time);
  // Clock count 3 times row time 2.0 makes 6 per count, so 24 gives count 4. 1000 would be over
  // 166 counts and -6 would be -1, and both are refused.
  EXPECT_EQ(Set(546, 24), 1);
  EXPECT_EQ(Get(152), 4);
  EXPECT_EQ(Get(546), 24);
  EXPECT_EQ(Set(546, 1000), 2);
  EXPECT_EQ(Set(546, -6), 2);
  EXPECT_EQ(Get(152), 4);
  const double none = 0.0;
  std::memcpy(&P()->timing_value_low, &none, sizeof none);
  EXPECT_EQ(Set(546, 24), 2);
  EXPECT_EQ(Get(152), 4);
}

// ---- 64-bit parameters ----------------------------------------------------------------------

TEST_F(KX133ParamsTest, DoubleParameters) {
  int32_t r = 0;
  // The fractions 0.25 and 0.5 are exact in binary, so plain equality is enough for these round
  // trips.
  for (int32_t code = 62; code <= 65; ++code) {
    EXPECT_EQ(SetD(code, code + 0.25), 1);
    EXPECT_EQ(GetD(code), code + 0.25);
  }
  for (int32_t code = 76; code <= 80; ++code) {
    EXPECT_EQ(SetD(code, code * 0.5), 1) << code;
    EXPECT_EQ(GetD(code), code * 0.5) << code;
  }
  EXPECT_EQ(SetD(139, -25.0), 1);
  EXPECT_EQ(GetD(139), -25.0);
  // The temperature 100.0 is refused with 0 and the earlier set point of -25.0 remains.
  EXPECT_EQ(SetD(139, 100.0), 0);
  EXPECT_EQ(GetD(139), -25.0);
  P()->program.total_time = 12.5;
  EXPECT_EQ(GetD(179), 12.5);
  o->shutter_compensation = 8.0;
  EXPECT_EQ(GetD(266), 8.0);
  // With this mode set the same stored 8.0 is answered as 0.008, a thousandth of it, while the
  // stored field itself is unchanged.
  P()->params.shutter_mode = 1;
  EXPECT_DOUBLE_EQ(GetD(266), 0.008);
  P()->serial_clock_count = 2;
  P()->pixel_time = 0.05;
  o->timing_count_e = 4;
  // The same timing as in the serial time test, given here as 0.6 where code 545 answers 600.
  EXPECT_DOUBLE_EQ(GetD(329), 0.6);
  GetD(43, &r);
  // The expected result is taken from the pixel time slot itself: a time below zero means the get
  // must fail, so the test holds whatever the slot answers.
  EXPECT_EQ(r, call_slot<double>(o, kKX133SlotPixelTime) >= 0.0 ? 1 : 0);
  GetD(500, &r);
  EXPECT_EQ(r, 0);
  EXPECT_EQ(SetD(500, 1.0), 0);
}

template <typename Fn>
Controller_method M(Fn* fn) {
  return reinterpret_cast<Controller_method>(fn);
}

// Uses no fixture, because each of the four constructors has to build its own object. The same
// hooks must be found in all of them, since the parameter tests run on the type-10 object alone.
TEST(KX133ParamsSlots, EveryConstructorInstallsTheHooksAndDescriptions) {
  Controller_object* (*const constructors[])() = {&Create_controller_KX133, &Create_controller_KX133_5MHz,
                                                   &Create_controller_KX133_2MHz, &Create_controller_NELTO};
  for (auto* make : constructors) {
    O* x = make();
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(x->slot[kSet_long_parameter], M(&Set_long_parameter_KX133)) << x->controller_type;
    EXPECT_EQ(x->slot[kGet_long_parameter], M(&Get_long_parameter_KX133));
    EXPECT_EQ(x->slot[kSet_double_parameter], M(&Set_double_parameter_KX133));
    EXPECT_EQ(x->slot[kGet_double_parameter], M(&Get_double_parameter_KX133));
    // The variants describe through the type-10 routines as well.
    EXPECT_EQ(x->slot[kGet_parameter_info], M(&Get_parameter_info_KX133)) << x->controller_type;
    EXPECT_EQ(x->slot[kGet_enum_item], M(&Get_enum_item_KX133)) << x->controller_type;
    Destroy_KX133(x);
  }
}

TEST_F(KX133ParamsTest, UnknownCodesAreLeftToTheGenericCode) {
  int32_t v = 0;
  // The hook is called directly, not through the dispatcher, to see its own answer: 0 for a code
  // it does not know, which leaves the code to the generic routine.
  EXPECT_EQ(Set_long_parameter_KX133(o, 5000, 1), 0);
  EXPECT_EQ(Get_long_parameter_KX133(o, 5000, &v), 0);
  // Code 13 is known and readable, so the 0 here comes from the null result pointer alone.
  EXPECT_EQ(Get_long_parameter_KX133(o, 13, nullptr), 0);
  // The generic code still answers its own codes.
  EXPECT_EQ(Set(262, 9), 1);
  EXPECT_EQ(Get(262), 9);
}

}  // namespace

namespace {

TEST_F(KX133ParamsTest, NvramInformationWithoutAPortFails) {
  // The information is read from the head, so without a port the set is refused, while 236 still
  // succeeds with the type's defaults.
  EXPECT_EQ(call_slot<int32_t>(o, kSetLongParam, int32_t{234}, int32_t{1}), 0);
}

}  // namespace

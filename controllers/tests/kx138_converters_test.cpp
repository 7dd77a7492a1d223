// KX138 converters and speeds from the installed-options byte, the speed
// and converter selection, register 54 by speed, shutter types,
// digitisation codes, the sensor timing and the messages 280 to 284.
#include "controllers/kx138.h"
#include "core/sensor.h"
#include "kx138_fixture.h"

namespace {

using O = Controller_object;

// One row gives the options byte and version the simulated controller reports, then the values the
// check must leave behind. The object's arrays don't share one order: speed_mask holds converter 9
// at index 0 and converter 8 at index 1, while converter_option_masks and resolution_code hold
// converter 8 first.
struct Options_case {
  const char* name;
  uint8_t options, version;
  int32_t type8, type9;
  uint32_t combined, speeds9, speeds8;
  int32_t mask8, mask9, resolution8, resolution9;
  int32_t last8, last9, gain_option;
};
// googletest finds this by argument-dependent lookup, so it must stay in the namespace of
// Options_case. Without it a failing row would print as raw bytes.
void PrintTo(const Options_case& c, std::ostream* os) { *os << c.name; }

class Kx138Options : public Kx138Test, public ::testing::WithParamInterface<Options_case> {};

TEST_P(Kx138Options, CheckReadsTheConverterTables) {
  const Options_case& c = GetParam();
  ctl.options = c.options;
  ctl.version = c.version;
  Open();
  // An ASSERT, because every value below is filled in by the check and would mean nothing after a
  // failed one.
  ASSERT_EQ(call_slot<int32_t>(o, kCheck_controller), 1);
  EXPECT_EQ(p()->options_byte, c.options);
  EXPECT_EQ(get_word(o, kWConverterType8), c.type8);
  EXPECT_EQ(get_word(o, kWConverterType9), c.type9);
  EXPECT_EQ(static_cast<uint32_t>(o->speed_mask), c.combined);
  EXPECT_EQ(static_cast<uint32_t>(p()->speed_mask[0]), c.speeds9);
  EXPECT_EQ(static_cast<uint32_t>(p()->speed_mask[1]), c.speeds8);
  EXPECT_EQ(p()->converter_option_masks[0], c.mask8);
  EXPECT_EQ(p()->converter_option_masks[1], c.mask9);
  EXPECT_EQ(p()->resolution_code[0], c.resolution8);
  EXPECT_EQ(p()->resolution_code[1], c.resolution9);
  EXPECT_EQ(p()->last_speed_8, c.last8);
  EXPECT_EQ(p()->last_speed_9, c.last9);
  EXPECT_EQ(o->gain_option, c.gain_option);
  EXPECT_EQ(call_slot<int32_t>(o, kGet_controller_speeds), static_cast<int32_t>(c.combined));
  EXPECT_EQ(call_slot<int32_t>(o, kGet_controller_status), c.options);
}

// Speed n is bit n - 1 of a mask: 0x69 has bits 0, 3, 5 and 6, so speeds 1, 4, 6 and 7, and last9
// is 7. The combined mask is the OR of the two converter masks except for options 0x0A, where it
// keeps 0x200 (speed 10) although converter 8's own mask is 0x1E9. Option 0x04 without 0x10 takes
// speed 1 away and sets gain_option, as 0x07 shows; 0x1D and 0x3C carry both bits and leave
// gain_option 0.
INSTANTIATE_TEST_SUITE_P(
    OptionBytes, Kx138Options,
    ::testing::Values(
        Options_case{"types_1_and_2", 0x03, 36, 2, 1, 0x3E9, 0x69, 0x3A9, 1, 0x1C0, 1, 4, 10, 7, 0},
        Options_case{"type_1_only", 0x01, 36, 0, 1, 0x69, 0x69, 0, 0, 0x1C0, 0, 4, 0, 7, 0},
        Options_case{"type_2_only", 0x02, 36, 2, 0, 0x3A9, 0, 0x3A9, 1, 0, 1, 0, 10, 0, 0},
        Options_case{"type_3", 0x08, 36, 3, 0, 0x1E9, 0, 0x1E9, 0x1C0, 0, 3, 0, 9, 0, 0},
        Options_case{"type_3_over_type_2", 0x0A, 36, 3, 0, 0x3E9, 0, 0x1E9, 0x1C0, 0, 3, 0, 9, 0, 0},
        Options_case{"no_speed_1", 0x07, 36, 2, 1, 0x3E8, 0x68, 0x3A8, 1, 0x1C0, 1, 4, 10, 7, 1},
        Options_case{"alternate_speed_9", 0x1D, 46, 2, 3, 0x500, 0x100, 0x400, 1, 0x1C0, 1, 3, 11, 9, 0},
        Options_case{"alternate_wide_speed_8", 0x3C, 46, 2, 3, 0x480, 0x80, 0x400, 0x40, 0x1C0, 2, 3, 11, 8, 0},
        Options_case{"alternate_old_version", 0x38, 40, 2, 3, 0x408, 0x08, 0x400, 1, 0x1C0, 1, 3, 11, 4, 0}),
    [](const ::testing::TestParamInfo<Options_case>& i) { return std::string(i.param.name); });

// The demo interface takes options 0xBD and version byte 46 without asking.
TEST_F(Kx138Test, DemoInterfaceTakesTheAlternateSet) {
  // No interface is set and no card attached, so the values can't come from a controller; the
  // empty register log at the end confirms it. The mask 0x500 has bits 8 and 10, which are speeds
  // 9 and 11.
  Open(0, false);
  o->interface_type = 15;
  Read_adc_config_KX138(o);
  EXPECT_EQ(p()->options_byte, 0xBD);
  EXPECT_EQ(p()->controller_version, 46);
  EXPECT_EQ(o->speed_mask, 0x500);
  EXPECT_EQ(p()->converter_option_masks[0], 0x40);
  EXPECT_NE(o->Hw_update_mask & kKx138HwReg36, 0u);
  EXPECT_TRUE(lines().empty());
}

// Speed 7 on options 0x03 selects converter 9, speed 10 converter 8; speed
// 2 is offered by neither and fails.
TEST_F(Kx138Test, SpeedSelectsItsConverter) {
  ctl.options = 0x03;
  Open_checked();
  // The rows share one object and their order matters. Speed 4 is in both converter masks (0x69
  // and 0x3A9) and must move the selection from 8 back to 9. The refused speed 2 comes last and
  // expects what speed 9 left: converter 8, type 2, image 0x50 and bit 0x80 set.
  const struct {
    int32_t speed, result, converter, type;
    uint8_t reg54;
    bool bit80;
  } cases[] = {{7, 1, 9, 1, 0x40, false}, {10, 1, 8, 2, 0x58, true}, {4, 1, 9, 1, 0x2A, false},
               {9, 1, 8, 2, 0x50, true},  {2, 0, 8, 2, 0x50, true}};
  for (const auto& c : cases) {
    // Cleared for each row so that the 8 checked after a refusal belongs to this call.
    o->status = 0;
    EXPECT_EQ(call_slot<int32_t>(o, kSet_controller_speed, c.speed), c.result) << c.speed;
    EXPECT_EQ(o->ad_converter, c.converter) << c.speed;
    EXPECT_EQ(get_word(o, kWConverterType), c.type);
    EXPECT_EQ(p()->reg54_image, c.reg54) << c.speed;
    EXPECT_EQ((p()->reg36_image & 0x80) != 0, c.bit80);
    if (c.result == 1) EXPECT_EQ(o->controller_speed, c.speed);
    else EXPECT_EQ(o->status, 8);
  }
  EXPECT_TRUE(messages().empty()) << "a refused converter reports nothing";
  // Codes 1, 4, 5 name converter 9 by its type, 2 and 3 converter 8.
  EXPECT_EQ(call_slot<int32_t>(o, kSet_controller_ad_converter, int32_t{1}), 1);
  EXPECT_EQ(o->ad_converter, 9);
  EXPECT_EQ(call_slot<int32_t>(o, kSet_controller_ad_converter, int32_t{2}), 1);
  EXPECT_EQ(o->ad_converter, 8);
  // Code 3 asks for a type 3 converter, which options 0x03 doesn't include, so it fails although
  // code 2 has just selected converter 8.
  EXPECT_EQ(call_slot<int32_t>(o, kSet_controller_ad_converter, int32_t{3}), 0);
  EXPECT_EQ(o->status, 8);
}

// Calls the timing routine directly on an unattached object, with its three inputs set by hand.
// The image depends on more than the speed: at speed 6, option 0x04 changes 0x39 to 0x59, and with
// that option gain selection 2 instead of 1 drops bit 0x40 and gives 0x19.
TEST_F(Kx138Test, Register54BySpeed) {
  Open(0, false);
  const struct {
    uint8_t options;
    int32_t speed, gain_selection;
    uint8_t image;
  } cases[] = {{0x03, 1, 1, 0x1B}, {0x03, 6, 1, 0x39}, {0x03, 10, 1, 0x58}, {0x07, 6, 1, 0x59},
               {0x07, 6, 2, 0x19}, {0x05, 10, 1, 0x38}, {0x05, 4, 1, 10},   {0x13, 11, 1, 0x10},
               {0x13, 9, 1, 0},    {0x03, 2, 1, 0x77},  {0x07, 1, 1, 0x77}};
  for (const auto& c : cases) {
    p()->options_byte = c.options;
    o->controller_speed = c.speed;
    o->gain_selection = c.gain_selection;
    // 0x77 is a marker that no computed row produces. The last two rows expect it back, because
    // speed 2, and speed 1 with option 0x04, leave the image alone.
    p()->reg54_image = 0x77;
    o->Hw_update_mask = 0;
    Set_speed_timing_KX138(o);
    EXPECT_EQ(p()->reg54_image, c.image) << int{c.options} << " speed " << c.speed;
    // Both update bits are expected in every row, even where the image of register 54 was not
    // changed.
    EXPECT_EQ(o->Hw_update_mask, kKx138HwReg48 | kKx138HwReg54);
  }
}

TEST_F(Kx138Test, SpeedSupportFollowsTheSelectedConverter) {
  Open(0, false);
  o->speed_mask = 0x3E9;
  set_word(o, kWConverterType, 1);
  EXPECT_TRUE(Is_speed_supported_KX138(o, 7));
  // Speed 8 is bit 0x80 and is present in 0x3E9, so this refusal comes from the converter type.
  // Speed 2 below is bit 0x02, which the mask itself lacks.
  EXPECT_FALSE(Is_speed_supported_KX138(o, 8)) << "speeds 8 to 10 need another converter type";
  EXPECT_FALSE(Is_speed_supported_KX138(o, 2));
  set_word(o, kWConverterType, 2);
  EXPECT_TRUE(Is_speed_supported_KX138(o, 8));
  // Converter type 2 stays selected from above. Under option 0x10 the mask 0x500 offers speeds 9
  // and 11, and speed 1 fails because bit 0x01 is absent.
  p()->options_byte = 0x10;
  o->speed_mask = 0x500;
  EXPECT_TRUE(Is_speed_supported_KX138(o, 11));
  EXPECT_TRUE(Is_speed_supported_KX138(o, 9));
  EXPECT_FALSE(Is_speed_supported_KX138(o, 1));
}

// Shutter types 1 to 5 set fixed bits of register 38 (0x81 kept); type 6
// takes the custom value each time it is set; the same type again does
// nothing for the others.
TEST_F(Kx138Test, ShutterTypes) {
  Open(0, false);
  // The custom value is truncated, not rounded: 13.9 becomes 13 (0x0D), and its bits outside 0x81
  // are 0x0C, so the image is 0x8D. Rounding to 14 would give 0x8F.
  o->shutter_compensation = 13.9;
  const struct {
    int32_t type;
    uint8_t bits;
  } cases[] = {{1, 0x5C}, {2, 0x30}, {3, 0x10}, {4, 0x10}, {5, 0x0A}, {6, 0x0C}};
  for (const auto& c : cases) {
    // Starting from all ones shows which bits a type clears as well as those it sets: type 1 must
    // turn 0xFF into 0xDD, which is 0x81 | 0x5C. It also makes type 4 prove its own write, since
    // its bits equal those of type 3.
    p()->reg38_image = 0xFF;
    o->Hw_update_mask = 0;
    EXPECT_EQ(call_slot<int32_t>(o, kSet_shutter_type, c.type), 1);
    EXPECT_EQ(p()->reg38_image, 0x81 | c.bits) << c.type;
    EXPECT_EQ(o->Hw_update_mask, kKx138HwReg38);
  }
  o->shutter_compensation = 40.0;
  EXPECT_EQ(call_slot<int32_t>(o, kSet_shutter_type, int32_t{6}), 1);
  EXPECT_EQ(p()->reg38_image, 0x81 | 40) << "type 6 again recomputes from the custom value";
  EXPECT_EQ(call_slot<int32_t>(o, kSet_shutter_type, int32_t{1}), 1);
  // The image is altered behind the setter's back. If the repeated type 1 wrote again, bits 0x5C
  // would return and the update bit would be set.
  p()->reg38_image = 0x00;
  o->Hw_update_mask = 0;
  EXPECT_EQ(call_slot<int32_t>(o, kSet_shutter_type, int32_t{1}), 1);
  EXPECT_EQ(p()->reg38_image, 0x00) << "type 1 twice: nothing the second time";
  EXPECT_EQ(o->Hw_update_mask, 0u);
}

// Digitisation codes of the type-1 and type-3 converters; type 2 needs its
// option bit.
TEST_F(Kx138Test, DigitisationCodes) {
  Open(0, false);
  // The setter refuses a converter type whose option bit is missing, with message 280. Options
  // 0x03 cover types 1 and 2, both used below.
  p()->options_byte = 0x03;
  set_word(o, kWConverterType, 1);
  const struct {
    int32_t code;
    uint8_t bits;
    int32_t resolution;
  } cases[] = {{1, 0x08, 3}, {2, 0x10, 2}, {3, 0x20, 3}, {4, 0x40, 2}, {5, 0x28, 2}, {0, 0, 4}, {9, 0, 4}};
  for (const auto& c : cases) {
    // Seven ones show that the low three bits are kept and 0x78 is replaced: code 5 gives 0x07 |
    // 0x28 = 0x2F. Code 0 and the unlisted code 9 both clear the field and give resolution 4, yet
    // slot 257 still returns the code as passed.
    p()->reg28_image = 0x7F;
    EXPECT_EQ(call_slot<int32_t>(o, kCheck_adc_installed, c.code), 1);
    EXPECT_EQ(p()->reg28_image, 0x07 | c.bits) << c.code;
    EXPECT_EQ(o->adc_resolution, c.resolution) << c.code;
    EXPECT_EQ(call_slot<int32_t>(o, 257), c.code);
  }
  set_word(o, kWConverterType, 2);
  // With type 2 the passed code 5 has no effect on the image and slot 257 reads 0. The resolution
  // already set decides instead: 2 gives 0x01, 3 gives 0x08 and 1 gives neither. Starting from
  // 0x09, both bits have to be cleared where they don't apply.
  for (const auto& c : {std::pair<int32_t, uint8_t>{2, 0x01}, {3, 0x08}, {1, 0x00}}) {
    o->adc_resolution = c.first;
    p()->reg28_image = 0x09;
    EXPECT_EQ(call_slot<int32_t>(o, kCheck_adc_installed, int32_t{5}), 1);
    EXPECT_EQ(p()->reg28_image, c.second);
    EXPECT_EQ(call_slot<int32_t>(o, 257), 0);
  }
  EXPECT_EQ(call_slot<int32_t>(o, 258, int32_t{1}), 1);
  EXPECT_EQ(call_slot<int32_t>(o, 259), 1);
  EXPECT_EQ(call_slot<int32_t>(o, 258, int32_t{0}), 1);
  EXPECT_EQ(call_slot<int32_t>(o, 259), 0);
}

// Each refused setter reports its message with severity 3 and stores 8.
TEST_F(Kx138Test, MessagesOfTheRefusedSetters) {
  Open(0, false);
  struct Case {
    const char* name;
    int32_t message;
    // A plain function pointer, so the lambdas can't capture the fixture and get the object as
    // their argument.
    int32_t (*call)(O*);
  };
  const Case cases[] = {
      {"converter not installed", 280,
       [](O* x) {
         // Type 2 is selected while options 0x01 offer type 1 only, which is the mismatch that
         // message 280 reports.
         set_word(x, kWConverterType, 2);
         Kx138_private(x)->options_byte = 0x01;
         return call_slot<int32_t>(x, kCheck_adc_installed, int32_t{1});
       }},
      {"resolution", 281, [](O* x) { return call_slot<int32_t>(x, kSet_controller_adc_resolution, int32_t{6}); }},
      {"sensor mode", 282, [](O* x) { return call_slot<int32_t>(x, kSet_ContSetup_sensorMode, int32_t{4}); }},
      {"sensor type", 283, [](O* x) { return call_slot<int32_t>(x, kSet_sensor_type, int32_t{9999}); }},
      {"shutter type", 284, [](O* x) { return call_slot<int32_t>(x, kSet_shutter_type, int32_t{7}); }},
  };
  for (const Case& c : cases) {
    // Cleared for each row, so that comparing the whole list proves that exactly one message was
    // sent.
    messages().clear();
    o->status = 0;
    EXPECT_EQ(c.call(o), 0) << c.name;
    EXPECT_EQ(o->status, 8) << c.name;
    EXPECT_EQ(messages(), std::vector<int32_t>{c.message}) << c.name;
    EXPECT_EQ(o->error_message, c.message);
    EXPECT_EQ(o->error_severity, 3);
  }
}

TEST_F(Kx138Test, SensorModeSetsTheFrameTransferBit) {
  Open_checked();
  // Mode 2 runs first so that mode 3 has a set bit to clear. The update mask must be register 36
  // alone each time.
  for (int32_t mode : {2, 3, 1}) {
    o->Hw_update_mask = 0;
    EXPECT_EQ(call_slot<int32_t>(o, kSet_ContSetup_sensorMode, mode), 1);
    EXPECT_EQ((p()->reg36_image & 0x40) != 0, mode == 2);
    EXPECT_EQ(o->Hw_update_mask, kKx138HwReg36);
    EXPECT_EQ(o->sensorMode, mode);
  }
}

// The chip timing of the sensor at the current speed: the speed class's
// pair, the set of the gain count, the packed registers 48, 50 and 52, and
// timing word 61 for the listed chips at speed 11 with the wide converter.
TEST_F(Kx138Test, SensorTimingFromTheChipDatabase) {
  Open(0, false);
  ASSERT_EQ(call_slot<int32_t>(o, kSet_sensor_type, int32_t{1}), 1);
  // Writing the field recomputes nothing; the refresh below looks the timing up again for this
  // speed.
  o->controller_speed = 6;
  ASSERT_EQ(Refresh_sensor_info_KX138(o), 1);
  Chip_timing_values v{};
  ASSERT_EQ(Get_chip_timing_values(1, 1, 6, &v), 1);
  EXPECT_EQ(o->timing_count_b, v.count_b & 0xFF);
  EXPECT_EQ(o->timing_count_d, v.count_d & 0xFF);
  EXPECT_EQ(o->timing_count_e, v.count_e);
  EXPECT_EQ(o->timing_count_f, v.count_f);
  EXPECT_EQ(o->timing_word_f, v.word_f);
  EXPECT_DOUBLE_EQ(o->timing_doubles[0], v.time_step);
  EXPECT_DOUBLE_EQ(o->timing_doubles[1], 16.0 * v.time_step);
  EXPECT_EQ(get_byte(o, kBSlot57Byte), v.count_b & 0xFF) << "count a follows count b";
  EXPECT_EQ(get_byte(o, kBSlot59Byte), v.count_d & 0xFF);
  // After the cast to a byte only bit 0 of word_e survives, as bit 7, above the low six bits of
  // word_f. With word_e 3 and word_f 61 the sum is 0x1BD and the register gets 0xBD.
  EXPECT_EQ(p()->reg48_image, static_cast<uint8_t>((v.word_e & 0xFF) << 7 | (v.word_f & 0x3F)));
  // Counts are stored less one, a nibble each: count_d 5 and count_e 16 give 0x4F. Register 50
  // below pairs count_b with count_f in the same way.
  EXPECT_EQ(p()->reg52_image, static_cast<uint8_t>(((v.count_d & 0xFF) - 1) << 4 | ((v.count_e - 1) & 0xF)));
  EXPECT_EQ(p()->reg50_image, static_cast<uint8_t>(((v.count_b & 0xFF) - 1) << 4 | ((v.count_f - 1) & 0xF)));
  EXPECT_EQ(o->Hw_update_mask & 0x230000u, 0x230000u);

  // The first two rows meet every condition for timing word 61. Each later row breaks one of them:
  // the chip, option 0x20, the speed, the version, or param88 being 0. The word must then be the
  // database's own.
  const struct {
    int32_t chip;
    uint8_t options;
    int32_t speed, version, from_host;
    bool word61;
  } cases[] = {{1, 0x23, 11, 46, 0, true},  {50, 0x23, 11, 46, 0, true},  {75, 0x23, 11, 46, 0, false},
               {1, 0x03, 11, 46, 0, false}, {1, 0x23, 10, 46, 0, false}, {1, 0x23, 11, 45, 0, false},
               {1, 0x23, 11, 46, 1, false}};
  for (const auto& c : cases) {
    ASSERT_EQ(call_slot<int32_t>(o, kSet_sensor_type, c.chip), 1);
    // The sensor is selected first and the other inputs are then overwritten by hand, so the
    // refresh below is what has to combine them.
    p()->options_byte = c.options;
    p()->controller_version = static_cast<uint8_t>(c.version);
    o->controller_speed = c.speed;
    o->param88 = c.from_host;
    ASSERT_EQ(Refresh_sensor_info_KX138(o), 1);
    ASSERT_EQ(Get_chip_timing_values(c.chip, 1, c.speed, &v), 1);
    EXPECT_EQ(o->timing_word_f, c.word61 ? 61 : v.word_f) << c.chip << " " << int{c.options} << " " << c.speed;
  }
  // Reset so that the unknown sensor is the only reason left for the failure. The type is written
  // straight into the field because the setter refuses unknown types.
  o->param88 = 0;
  o->sensor_type = 12345;
  EXPECT_EQ(Refresh_sensor_info_KX138(o), 0) << "no timing row";
}

// A row whose flag bit 0 is set halves its count at speed 11: the y
// pattern is then doubled.
TEST_F(Kx138Test, ChipTimingHalvesAtSpeed11) {
  Open(0, false);
  Chip_timing_values at10{}, at11{};
  ASSERT_EQ(Get_chip_timing_values(25, 2, 10, &at10), 1);
  ASSERT_EQ(Get_chip_timing_values(25, 2, 11, &at11), 1);
  EXPECT_EQ(at10.doubled_y, 0);
  EXPECT_EQ(at11.doubled_y, 1);
  // Integer division, so an odd count loses its half: 61 would become 30.
  EXPECT_EQ(at11.word_f, at10.word_f / 2);
  Chip_timing_values b{};
  ASSERT_EQ(Get_chip_timing_values(25, 1, 11, &b), 1);
  EXPECT_NE(b.value, at11.value) << "gain count 1 takes set B, 2 set A";
  // The result for gain count 1 also carries the value of the other set, in extra_b.
  EXPECT_DOUBLE_EQ(b.extra_b, at11.value);
  EXPECT_EQ(Get_chip_timing_values(12345, 1, 6, &b), 0);
}

}  // namespace

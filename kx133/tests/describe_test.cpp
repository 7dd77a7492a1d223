// The KX133 parameter descriptions (slot 20 through IsAvail, slot 21) and
// enumerations (slot 22 through GetEnumParam, slot 23) from tables: each
// row sets the object up and expects the whole record or none.
#include <gtest/gtest.h>

#include <cmath>

#include <functional>
#include <string>
#include <vector>

#include "core/controller_object.h"
#include "core/generic.h"
#include "core/manager.h"
#include "kx133/kx133.h"
#include "kx133/kx133_params.h"
#include "platform/os.h"

namespace {

using O = Controller_object;
using Prepare = std::function<void(O*)>;

class KX133DescribeTest : public ::testing::Test {
 protected:
  // The virtual clock is started at 0 before the object is created and is switched off after the
  // object is destroyed, so the object spends its whole life on one clock.
  void SetUp() override {
    os::use_virtual_clock(true, 0);
    o = Create_controller_KX133();
    ASSERT_NE(o, nullptr);
  }
  void TearDown() override {
    Destroy_KX133(o);
    os::use_virtual_clock(false);
  }
  // This goes through the object's slot, so a code that the KX133 part refuses can still be
  // answered by the generic description. The table tests call Describe_parameter_KX133 directly
  // and do not get that second chance.
  int32_t Describe(int32_t code, Parameter_info* info) { return call_slot<int32_t>(o, kIsAvail, code, info); }
  // Collects items from index 0 until the slot returns 0, so an empty vector means that the first
  // index was refused. The bound of 64 ends the loop if the slot never refuses; a longer list
  // would be cut there.
  std::vector<int32_t> Items(int32_t code) {
    std::vector<int32_t> items;
    int32_t v = 0;
    for (int32_t i = 0; i < 64 && call_slot<int32_t>(o, kGetEnumParam, code, i, &v) != 0; ++i) items.push_back(v);
    return items;
  }
  KX133_private_block* P() { return KX133_private(o); }
  O* o = nullptr;
};

// kind, type, minimum, maximum, default, increment, current, access
struct Info {
  // kind is compared with Parameter_info::count. It is 1 for plain values and ranges, while list
  // rows carry a number of choices that need not equal the maximum: outputs_with_amplifiers has 4
  // and 3.
  int32_t kind, type;
  double minimum, maximum, def, increment, current;
  // Rows of value type 10 carry access 3; the other described rows carry 1 or 2.
  int32_t access;
};

// A row with described false leaves info empty, since the test stops before comparing it. prepare
// may be left out, in which case the object is examined as it was created.
struct Describe_case {
  // The name becomes part of the GoogleTest test name, so it has to be unique in its table and
  // made of letters, digits and underscores.
  const char* name;
  int32_t code;
  bool described;
  Info info;
  Prepare prepare = nullptr;
};

// Codes 57 and 330 get access 2 with this set, while geometry_53_read_only runs without it and
// gets access 1.
void Geometry_from_head(O* o) { o->custom_geometry = 1; }
void Analog_board(O* o) { KX133_private(o)->params.analog_board_word = 1; }
// The sizes matter as well as the first word: register_82 expects a maximum of 99, which is
// sensor_rows - 1. Changing 100 here changes that row.
void Dual_capable(O* o) {
  o->param24_30[0] = 2;
  o->sensor_rows = 100;
  o->sensor_columns = 200;
}

// GoogleTest builds a new fixture for each row, so whatever prepare changes in the object is gone
// before the next row runs.
class KX133DescribeTable : public KX133DescribeTest, public ::testing::WithParamInterface<Describe_case> {};

TEST_P(KX133DescribeTable, Record) {
  const Describe_case& c = GetParam();
  if (c.prepare) c.prepare(o);
  // The record is zeroed first, so a member that the call does not fill reads as 0 instead of
  // leftover stack contents.
  Parameter_info info{};
  EXPECT_EQ(Describe_parameter_KX133(o, c.code, &info), c.described ? 1 : 0);
  // For a refused code the return value is the whole test; the contents of the record are left
  // open.
  if (!c.described) return;
  EXPECT_EQ(info.count, c.info.kind);
  EXPECT_EQ(info.value_type, c.info.type);
  EXPECT_DOUBLE_EQ(info.minimum, c.info.minimum);
  EXPECT_DOUBLE_EQ(info.maximum, c.info.maximum);
  EXPECT_DOUBLE_EQ(info.default_value, c.info.def);
  EXPECT_DOUBLE_EQ(info.increment, c.info.increment);
  // NaN compares unequal to itself, so EXPECT_DOUBLE_EQ could not pass for temperature_hundredths,
  // whose current value is NaN. Such a row has to be matched with isnan.
  if (std::isnan(c.info.current))
    EXPECT_TRUE(std::isnan(info.current)) << info.current;
  else
    EXPECT_DOUBLE_EQ(info.current, c.info.current);
  EXPECT_EQ(info.access, c.info.access);
}

// Many codes appear more than once, with one condition changed between the rows. Read such rows
// together: the difference in prepare is what moves the limits, the default or the access, or
// makes the code refused.
const Describe_case kDescribeCases[] = {
    {"outputs_with_amplifiers", 24, true, {4, 9, 0, 3, 1, 1, 2, 2},
     [](O* o) {
       // The 2 stored here comes back as the current value while the default stays 1. In
       // outputs_fixed, with no amplifier set, the stored 4 is both default and current and the
       // access drops to 1.
       o->param24_30[0] = 2;
       KX133_private(o)->params.amp_available[0] = 1;
     }},
    {"outputs_fixed", 24, true, {1, 9, 0, 0, 4, 1, 4, 1}, [](O* o) { o->param24_30[0] = 4; }},
    {"outputs_none", 24, false, {}},
    {"vertical_shift", 41, true, {1, 1, 0, 254, 0, 1, 7, 2}, [](O* o) { KX133_private(o)->vertical_shift = 7; }},
    {"vertical_shift_mode_8", 166, true, {1, 1, 0, 508, 0, 2, 0, 2}, [](O* o) { o->sensorMode = 8; }},
    {"fast_mode", 48, true, {2, 9, 0, 2, 1, 1, 0, 2}},
    {"parallel_clock", 50, true, {1, 1, 1, 16, 3, 1, 3, 1}, [](O* o) { KX133_private(o)->parallel_clock_count = 3; }},
    {"serial_clock_timing_from_head", 51, true, {1, 1, 1, 16, 2, 1, 2, 2},
     [](O* o) {
       // The count of 2 supplies both default and current. Access is 2 with param88 set, whereas
       // the parallel_clock row, which does not set it, expects 1.
       KX133_private(o)->serial_clock_count = 2;
       o->param88 = 1;
     }},
    {"clock_on_type_18", 50, false, {}, [](O* o) { o->controller_type = 18; }},
    {"geometry_57", 57, true, {1, 6, 1, 30000, 0, 1, 512, 2},
     [](O* o) {
       // The rows of the sensor show up as the current value 512; the default stays 0 and the
       // maximum stays 30000.
       o->sensor_rows = 512;
       Geometry_from_head(o);
     }},
    {"geometry_53_read_only", 53, true, {1, 6, 1, 30000, 0, 1, 0, 1}},
    {"geometry_59_without_feature", 59, false, {}},
    {"geometry_59", 59, true, {1, 6, 1, 30000, 0, 1, 0, 1}, [](O* o) { KX133_private(o)->params.head_option_bits = 4; }},
    {"word_60_class_3", 60, true, {1, 1, 1, 1, 1, 1, 1, 2}, [](O* o) { o->sensor_type = 117; }},
    {"word_60", 60, true, {1, 1, 1, 100, 2, 1, 0, 2}, [](O* o) { o->sensor_rows = 100; }},
    {"word_61_class_3", 61, true, {1, 1, 1, 200, 1, 1, 0, 2},
     [](O* o) {
       // For sensor type 117 the maximum follows sensor_columns, here 200, and the default is 1.
       // The word_61 row below takes its maximum from sensor_rows and has default 5.
       o->sensor_type = 117;
       o->sensor_columns = 200;
     }},
    {"word_61", 61, true, {1, 1, 1, 100, 5, 1, 0, 2}, [](O* o) { o->sensor_rows = 100; }},
    {"register48_mode_227", 66, false, {}, [](O* o) { KX133_private(o)->preamp_model = 227; }},
    {"register48_mode", 66, true, {2, 9, 0, 2, 1, 1, 1, 2}, [](O* o) { KX133_private(o)->preamp_model = 583; }},
    {"shutter_type", 86, true, {6, 9, 0, 6, 4, 1, 1, 2}},
    {"shutter_type_class_3", 86, false, {}, [](O* o) { o->sensor_type = 117; }},
    {"geometry_flag", 87, true, {1, 11, 0, 0, 0, 0, 0, 2}},
    {"timing_flag", 88, true, {1, 11, 0, 0, 0, 0, 1, 2}, [](O* o) { o->param88 = 1; }},
    {"timing_flag_type_18", 88, false, {}, [](O* o) { o->controller_type = 18; }},
    {"version", 89, true, {1, 1, 1, 5, 5, 1, 3, 2}},
    {"aux_port", 91, true, {1, 7, 0, 255, 0, 1, 0, 2}},
    {"speed_class", 93, true, {1, 9, 0, 1, 0, 1, 0, 1}},
    {"speed_option", 94, true, {2, 9, 0, 1, 1, 1, 1, 2},
     [](O* o) {
       // Code 94 is refused on an untouched object, as speed_option_absent_no_220 shows. This
       // model together with a zero speed_word_b makes it available.
       KX133_private(o)->preamp_model = 227;
       o->speed_word_b = 0;
     }},
    {"speed_option_absent_as_220", 94, true, {3, 9, 0, 3, 1, 0, 2, 2},
     [](O* o) {
       // With path_2mhz set, code 94 is answered with a gain path record: three choices, and
       // gain_path 2 as the current value.
       KX133_private(o)->params.path_2mhz = 3;
       KX133_private(o)->params.gain_path = 2;
     }},
    {"speed_option_absent_no_220", 94, false, {}},
    {"speeds_both", 95, true, {2, 9, 0, 2, 11, 1, 11, 2}},
    {"speeds_one", 95, true, {1, 9, 0, 1, 11, 1, 11, 2}, [](O* o) { o->speed_word_b = 0; }},
    {"converters_both", 96, true, {2, 9, 0, 2, 8, 1, 8, 2}},
    {"converters_slow_only", 96, true, {1, 9, 0, 1, 9, 1, 9, 2},
     [](O* o) {
       // Clearing speed_word_a drops one of the two converters, so the count falls from 2 to 1 and
       // the default moves from 8 to 9, the one item left in the converter_slow_only list.
       o->speed_word_a = 0;
       KX133_private(o)->converter_kind = 2;
     }},
    {"clean_scans", 97, true, {1, 1, 0, 7, 1, 1, 1, 2}},
    {"clean_strips", 98, true, {1, 1, 1, 100, 100, 1, 0, 2}, [](O* o) { o->sensor_rows = 100; }},
    {"clean_strips_class_3", 98, true, {1, 1, 100, 100, 100, 1, 100, 2},
     [](O* o) {
       // Under sensor type 117 minimum, maximum, default and current all equal sensor_rows, so 100
       // is the sole value. For the sensor of the previous row the range is 1 to 100 and the
       // current value is 0, below the minimum.
       o->sensor_rows = 100;
       o->sensor_type = 117;
     }},
    {"actions_104", 104, true, {1, 10, 0, 0, 0, 0, 0, 3}},
    {"actions_105", 105, true, {1, 10, 0, 0, 0, 0, 0, 3}},
    {"shutter_control", 106, true, {2, 9, 0, 2, 3, 1, 0, 2}},
    {"timing_mode", 107, true, {3, 9, 0, 3, 1, 1, 1, 2}},
    {"dual_flag_not_capable", 108, false, {}},
    {"dual_flag", 108, true, {1, 11, 0, 0, 0, 0, 0, 2}, Dual_capable},
    {"dual_action_167", 167, true, {1, 10, 0, 0, 0, 0, 1, 3}, Dual_capable},
    {"dual_action_109", 109, true, {1, 10, 0, 0, 0, 0, 0, 3}, Dual_capable},
    {"dual_capable_not_class_4", 109, false, {},
     [](O* o) {
       // Everything that dual_action_109 needs is in place here; the sensor type alone turns the
       // answer into a refusal.
       Dual_capable(o);
       o->sensor_type = 95;
     }},
    {"analog_gain", 111, true, {1, 1, 0, 6, 5, 1, 0, 2}, Dual_capable},
    {"register_82", 112, true, {1, 1, 0, 99, 20, 1, 0, 2}, Dual_capable},
    {"timing_action_114_kind_2", 114, true, {1, 10, 0, 0, 0, 0, 0, 3}, Dual_capable},
    {"timing_action_115_kind_2", 115, false, {}, Dual_capable},
    {"output_selection", 119, true, {1, 11, 0, 0, 0, 0, 0, 2},
     [](O* o) { KX133_private(o)->head.output_port_code = 3; }},
    {"output_selection_other_port", 119, false, {}},
    {"two_port", 121, true, {1, 11, 0, 0, 0, 0, 1, 2},
     [](O* o) {
       // Port code 3 makes the parameter available and two_port_flag supplies its current value.
       KX133_private(o)->head.output_port_code = 3;
       KX133_private(o)->head.two_port_flag = 1;
     }},
    {"two_port_old_controller", 540, false, {}, [](O* o) { KX133_private(o)->head.output_port_code = 21; }},
    {"two_port_version_5", 540, true, {1, 11, 0, 0, 0, 0, 0, 2},
     [](O* o) {
       // Port code 21 needs the newer controller: the row above has the same code with the version
       // left as created, and is refused.
       KX133_private(o)->head.output_port_code = 21;
       o->controller_version = 5;
     }},
    {"output_port_normal", 122, true, {3, 9, 0, 3, 1, 1, 0, 2}},
    {"output_port_mode_3", 122, true, {3, 9, 0, 3, 20, 1, 0, 2}, [](O* o) { o->sensorMode = 3; }},
    {"output_port_mode_8_583", 122, true, {2, 9, 0, 2, 30, 1, 0, 2},
     [](O* o) {
       // Both settings are needed for this record. Its default 30 is the first item of the
       // output_ports_583_mode_8 list.
       o->sensorMode = 8;
       KX133_private(o)->preamp_model = 583;
     }},
    {"run_mode", 125, true, {4, 9, 0, 4, 0, 1, 0, 2}},
    {"word_126_mode_3", 126, true, {1, 1, 0, 100, 1, 1, 0, 2},
     [](O* o) {
       // Code 126 exists in sensor mode 3 and is refused in the mode of a new object. Its maximum
       // is sensor_rows.
       o->sensorMode = 3;
       o->sensor_rows = 100;
     }},
    {"word_126_other_mode", 126, false, {}},
    {"exposure", 127, true, {1, 4, 0, 8355.84, 0.5, 0.001, 0, 2}},
    {"exposure_fine_head", 127, true, {1, 4, 2e-05, 8355.84, 0.5, 2e-07, 0, 2},
     [](O* o) {
       // The sensor and the option bit together lower the minimum from 0 to 2e-05 and the
       // increment from 0.001 to 2e-07. The maximum and the default stay as in the exposure row.
       o->sensor_type = 95;
       KX133_private(o)->params.head_option_bits = 4;
     }},
    {"set_point", 139, true, {1, 4, -120, 40, 0, 0.5, -40, 2}},
    {"set_point_333", 333, true, {1, 4, -120, 40, 0, 0.5, -40, 1}},
    {"serial_count", 151, true, {1, 1, 1, 16, 3, 1, 5, 2},
     [](O* o) {
       // Default and current come from different fields: timing_count_b gives 3 and timing_count_e
       // gives 5. Giving them unequal values shows a mix-up of the two. The parallel row does the
       // same with timing_count_d and timing_count_f.
       o->timing_count_b = 3;
       o->timing_count_e = 5;
       o->sensorMode = 2;
     }},
    {"parallel_count", 152, true, {1, 1, 1, 16, 2, 1, 4, 1},
     [](O* o) {
       o->timing_count_d = 2;
       o->timing_count_f = 4;
     }},
    {"head_alive_demo", 168, true, {1, 11, 0, 0, 0, 0, 1, 1}},
    {"readout_time", 179, true, {1, 4, 0, 8355.84, 3.5, 0.001, 3.5, 1},
     [](O* o) { KX133_private(o)->program.total_time = 3.5; }},
    {"compensation", 194, true, {1, 1, 0, 30, 8, 2, 0, 2}},
    {"compensation_583", 519, true, {1, 1, 0, 31, 8, 1, 0, 2}, [](O* o) { KX133_private(o)->preamp_model = 583; }},
    {"analog_board_word", 215, true, {1, 11, 0, 0, 0, 0, 1, 1}, Analog_board},
    {"analog_level", 216, true, {1, 1, 0, 255, 0, 1, 0, 2}, Analog_board},
    {"analog_level_sensor_28", 216, true, {1, 1, 0, 255, 0, 1, 0, 2}, [](O* o) { o->sensor_type = 28; }},
    {"analog_level_none", 216, false, {}},
    {"analog_mode", 217, true, {3, 9, 0, 3, 0, 1, 0, 2}, Analog_board},
    {"head_kind_demo", 218, true, {1, 11, 0, 0, 0, 0, 1, 1}},
    {"channel", 219, true, {2, 9, 0, 2, 2, 1, 0, 2}, [](O* o) { KX133_private(o)->params.amp_available[1] = 1; }},
    {"channel_sensor_54", 219, true, {2, 9, 0, 2, 2, 1, 0, 1},
     [](O* o) {
       // The channel row has the same amplifier setting and expects access 2; sensor type 54
       // changes nothing but the access, to 1.
       KX133_private(o)->params.amp_available[1] = 1;
       o->sensor_type = 54;
     }},
    {"channel_excluded_sensor", 219, false, {},
     [](O* o) {
       // Sensor type 182 overrides the available amplifier, so the code is refused altogether.
       KX133_private(o)->params.amp_available[1] = 1;
       o->sensor_type = 182;
     }},
    {"gain_path_272_path_1", 220, true, {4, 9, 0, 4, 1, 0, 0, 2},
     [](O* o) {
       // The amplifier opens all four paths with access 2. The next row has path_2mhz 1 without it
       // and gets one path with access 1.
       KX133_private(o)->params.amp_available[0] = 1;
       KX133_private(o)->params.path_2mhz = 1;
     }},
    {"gain_path_1_alone", 220, true, {1, 9, 0, 1, 1, 0, 0, 1}, [](O* o) { KX133_private(o)->params.path_2mhz = 1; }},
    {"head_options", 221, true, {6, 9, 0, 6, 0, 1, 0, 2}},
    {"preamp_225", 225, true, {2, 9, 0, 2, 2, 1, 1, 2}, [](O* o) { KX133_private(o)->params.preamp_setting[2] = 1; }},
    {"preamp_224_absent", 224, false, {}},
    {"output_byte", 228, true, {2, 9, 0, 2, 1, 1, 2, 2}, [](O* o) { KX133_private(o)->params.amp_output = 2; }},
    {"analog_flag", 233, true, {1, 11, 0, 1, 0, 1, 0, 2}, [](O* o) { KX133_private(o)->head.analog_board_mode = 1; }},
    {"selection_as_228_swapped", 247, true, {2, 9, 0, 2, 2, 1, 1, 2},
     [](O* o) {
       // For sensor type 182 code 247 reports the output byte exchanged, so a stored 2 reads as 1.
       // Code 228 above reports the same stored 2 unchanged.
       KX133_private(o)->params.amp_output = 2;
       o->sensor_type = 182;
     }},
    {"selection_as_219", 247, true, {2, 9, 0, 2, 2, 1, 1, 2}, [](O* o) { KX133_private(o)->params.amp_channel = 1; }},
    {"option_mask", 253, true, {1, 1, 1, 8, 1, 1, 0, 2}},
    {"readout_program_mode", 258, true, {4, 9, 0, 4, 0, 1, 0, 2}},
    {"preamp_register", 263, true, {1, 1, 0, 255, 0, 0, 0, 2}},
    {"action_267", 267, true, {1, 10, 0, 0, 0, 0, 0, 3}},
    {"frame_splitting", 277, true, {3, 9, 0, 3, 0, 1, 0, 2}},
    {"frame_splitting_version_1", 277, false, {}, [](O* o) { o->controller_version = 1; }},
    {"path_2mhz", 269, true, {1, 1, 0, 0, 3, 0, 0, 2}, Analog_board},
    {"path_2mhz_none", 269, false, {}},
    {"vertical_offset", 274, true, {1, 1, 0, 255, 0, 1, 0, 2}},
    {"output_amplifier", 279, true, {1, 11, 0, 0, 0, 0, 0, 2}, [](O* o) { KX133_private(o)->head.special_mode = 2; }},
    {"output_amplifier_none", 279, false, {}},
    {"head_kinds", 283, true, {2, 9, 0, 2, 0, 1, 2, 1}},
    {"head_kinds_326", 283, true, {3, 9, 0, 3, 0, 1, 3, 1}, [](O* o) { KX133_private(o)->preamp_model = 326; }},
    {"output_select", 300, true, {1, 11, 0, 0, 0, 0, 2, 2},
     [](O* o) {
       // Version 5 alone is not enough, as output_select_unset shows; output_select must also be
       // set, and it is returned as the current value.
       o->controller_version = 5;
       KX133_private(o)->params.output_select = 2;
     }},
    {"output_select_unset", 300, false, {}, [](O* o) { o->controller_version = 5; }},
    {"not_locked", 301, true, {1, 11, 0, 0, 0, 0, 1, 1}},
    {"sensor_302", 302, true, {1, 11, 0, 0, 1, 0, 1, 1}, [](O* o) { o->sensor_type = 27; }},
    {"sensor_302_other", 302, false, {}},
    {"override_speeds", 312, true, {6, 9, 0, 6, 11, 1, 11, 2},
     [](O* o) { KX133_private(o)->params.override_available = 1; }},
    {"preamp_word", 317, true, {1, 11, 0, 0, 1, 0, 1, 2}, [](O* o) { KX133_private(o)->params.preamp_word_byte = 1; }},
    {"preamp_offset", 318, true, {1, 6, 0, 4095, 1000, 1, 0, 2},
     [](O* o) { KX133_private(o)->params.preamp_word_byte = 1; }},
    {"preamp_offset_absent", 319, false, {}},
    {"exposure_program", 326, true, {4, 9, 0, 4, 3, 1, 0, 2}, [](O* o) { o->sensor_type = 102; }},
    {"word_328_sensor_33", 328, true, {1, 7, 0, 4, 0, 1, 0, 2}, [](O* o) { o->sensor_type = 33; }},
    {"line_time", 329, true, {1, 4, 0, 10000, 1, 0.001, 0.2, 1}},
    {"preamp_clock", 330, true, {1, 11, 0, 0, 0, 0, 0, 2}, Geometry_from_head},
    {"private_double", 331, true, {1, 4, 0, 8355.84, 0, 0.001, 0, 2}},
    {"analog_353", 353, true, {1, 9, 0, 1, 1, 1, 1, 1}, [](O* o) { KX133_private(o)->head.analog_board_mode = 1; }},
    // Without a port there is no measurement: the current value is no number.
    {"temperature_hundredths", 525, true, {1, 1, -12000, 4000, 0, 50, std::nan(""), 1}},
    {"set_point_hundredths", 526, true, {1, 1, -12000, 4000, 0, 50, -4000, 2}},
    {"word_536", 536, true, {1, 2, 1, 2147483647.0, 5, 1, 0, 2}},
    {"word_536_class_3", 536, true, {1, 2, 1, 2147483647.0, 1, 1, 0, 2}, [](O* o) { o->sensor_type = 117; }},
    {"serial_time", 545, true, {1, 2, 300, 1800, 500, 100, 600, 2},
     [](O* o) {
       // The expected numbers fit a step of 0.05 * 2 * 1000 = 100, which is the increment. The
       // counts enter with 2 added: timing_count_b 3 gives the default 500, timing_count_e 4 gives
       // the current 600, and the count limits 1 and 16 give 300 and 1800.
       KX133_private(o)->serial_clock_count = 2;
       KX133_private(o)->pixel_time = 0.05;
       o->timing_count_b = 3;
       o->timing_count_e = 4;
     }},
    {"serial_time_type_18", 545, false, {}, [](O* o) { o->controller_type = 18; }},
    {"unknown", 5000, false, {}},
};

INSTANTIATE_TEST_SUITE_P(AllCodes, KX133DescribeTable, ::testing::ValuesIn(kDescribeCases),
                         [](const ::testing::TestParamInfo<Describe_case>& i) { return std::string(i.param.name); });

// ---- Enumerations ---------------------------------------------------------------------------

struct Enum_case {
  const char* name;
  int32_t code;
  // The order is part of the expectation, since callers select by index: shutter_types, for one,
  // has 4 in second place. An empty list means that index 0 is already refused.
  std::vector<int32_t> items;
  Prepare prepare = nullptr;
};

class KX133EnumTable : public KX133DescribeTest, public ::testing::WithParamInterface<Enum_case> {};

TEST_P(KX133EnumTable, Items) {
  const Enum_case& c = GetParam();
  if (c.prepare) c.prepare(o);
  // The list is read through the slot, while the two boundary calls below go straight to
  // Get_enum_list_KX133.
  EXPECT_EQ(Items(c.code), c.items);
  // The value -7 appears in no list, so finding it intact at the end shows that refused indexes,
  // one past the end and -1, do not write to the cell. For an empty list the first of them is
  // index 0.
  int32_t v = -7;
  EXPECT_EQ(Get_enum_list_KX133(o, c.code, static_cast<int32_t>(c.items.size()), &v), 0);
  EXPECT_EQ(Get_enum_list_KX133(o, c.code, -1, &v), 0);
  EXPECT_EQ(v, -7);
}

// The lists do not depend on the matching description being available. The timing rows 169 to 171
// are listed on a new object although their descriptions need controller version 5.
const Enum_case kEnumCases[] = {
    {"outputs_with_amplifiers", 24, {1, 2, 4, 0}, [](O* o) { KX133_private(o)->params.amp_available[0] = 1; }},
    {"outputs_fixed", 24, {2}, [](O* o) { o->param24_30[0] = 2; }},
    {"outputs_none", 24, {}},
    {"fast_mode", 48, {0, 1}},
    {"register48_mode", 66, {0, 1}},
    {"sensor_modes_default", 85, {1, 2, 4}},
    {"shutter_types", 86, {1, 4, 2, 3, 5, 6}},
    {"speed_class", 93, {0}},
    {"speed_option", 94, {1, 9},
     [](O* o) {
       KX133_private(o)->speed_option_enabled = 1;
     }},
    {"gain_path_as_94", 94, {1, 2, 3}, [](O* o) { KX133_private(o)->params.path_2mhz = 3; }},
    {"speeds", 95, {6, 11}},
    {"speed_fast_only", 95, {11}, [](O* o) { o->speed_word_b = 0; }},
    {"converters", 96, {9, 8}},
    {"converter_slow_only", 96, {9}, [](O* o) { o->speed_word_a = 0; }},
    {"shutter_control", 106, {2, 3}},
    {"timing_modes", 107, {1, 2, 3}},
    {"output_ports", 122, {1, 3, 26}},
    {"output_ports_special", 122, {26},
     [](O* o) {
       // With both head fields set, the normal list of 1, 3 and 26 shrinks to 26.
       KX133_private(o)->head.special_mode = 1;
       KX133_private(o)->head.analog_board_mode = 1;
     }},
    {"output_ports_mode_3", 122, {20, 21, 22}, [](O* o) { o->sensorMode = 3; }},
    {"output_ports_mode_3_special", 122, {21, 22},
     [](O* o) {
       // The same two fields remove just the first item in sensor mode 3: 20, 21, 22 becomes 21,
       // 22.
       o->sensorMode = 3;
       KX133_private(o)->head.special_mode = 1;
       KX133_private(o)->head.analog_board_mode = 1;
     }},
    {"output_ports_option_bit_1", 122, {1, 23, 24, 25}, [](O* o) { KX133_private(o)->params.head_option_bits = 2; }},
    {"output_ports_option_bit_1_type_18", 122, {1, 3, 26},
     [](O* o) {
       // Controller type 18 cancels the effect of option bit 1, so the list returns to the one of
       // an untouched object.
       KX133_private(o)->params.head_option_bits = 2;
       o->controller_type = 18;
     }},
    {"output_ports_583_mode_8", 122, {30, 29},
     [](O* o) {
       o->sensorMode = 8;
       KX133_private(o)->preamp_model = 583;
     }},
    {"run_modes", 125, {0, 2, 3, 1}},
    {"timing_kinds", 169, {2, 3}},
    {"timing_subkinds", 170, {1, 2, 3}},
    {"timing_speeds", 171, {1, 2, 3, 4, 5, 6, 7, 8, 9}},
    {"analog_modes", 217, {0, 2, 1}},
    {"analog_modes_583_mode_8", 217, {1, 2},
     [](O* o) {
       // In this combination item 0 is gone and 1 comes before 2, whereas the normal order is 0,
       // 2, 1. An index is therefore not portable between the two states.
       o->sensorMode = 8;
       KX133_private(o)->preamp_model = 583;
     }},
    {"channels", 219, {1, 2}},
    {"selections", 247, {1, 2}},
    {"gain_paths_272", 220, {1, 2, 3, 4},
     [](O* o) {
       // The available amplifier widens the choice to four paths; the next row, without it, offers
       // only the path currently in gain_path.
       KX133_private(o)->params.amp_available[0] = 1;
       KX133_private(o)->params.path_2mhz = 1;
     }},
    {"gain_paths_current_only", 220, {3},
     [](O* o) {
       KX133_private(o)->params.path_2mhz = 1;
       KX133_private(o)->params.gain_path = 3;
     }},
    {"gain_paths_4", 220, {1, 2, 3, 4}, [](O* o) { KX133_private(o)->params.path_2mhz = 4; }},
    {"head_options", 221, {1, 2, 4, 8, 16, 32}},
    {"preamp_224", 224, {1, 2}},
    {"preamp_229", 229, {1, 2}},
    {"outputs_228", 228, {2, 1}},
    {"kinetics_without_chip", 255, {}},
    {"frame_splitting", 277, {0, 1, 2}},
    {"head_kinds", 283, {1, 2, 1001}},
    {"head_kinds_analog", 283, {1, 2, 1001, 1007, 1006, 1008}, Analog_board},
    {"override_speeds", 312, {4, 6, 8, 10, 11, 12}},
    {"exposure_programs", 326, {0, 1, 2, 3}},
    {"no_list", 127, {}},
};

INSTANTIATE_TEST_SUITE_P(AllCodes, KX133EnumTable, ::testing::ValuesIn(kEnumCases),
                         [](const ::testing::TestParamInfo<Enum_case>& i) { return std::string(i.param.name); });

TEST_F(KX133DescribeTest, InterfaceListFollowsThePlatform) {
  const std::vector<int32_t> items = Items(99);
  // The size is asserted fatally because items[0] and items[3] are read next.
  ASSERT_EQ(items.size(), 5u);
  EXPECT_EQ(items[0], 11);
  EXPECT_EQ(items[3], Get_os_platform() == 2 ? 22 : 2);
  Parameter_info info{};
  ASSERT_EQ(Describe(99, &info), 1);
  // The described count is 3 or 4 while the list has 5 items, so for this code the count must not
  // be used as the length of the list.
  EXPECT_EQ(info.count, Get_os_platform() == 2 ? 3 : 4);
  EXPECT_EQ(info.default_value, 11.0);
}

// ---- Slot 20's own rows and the fall-back to the generic description -----------------------

TEST_F(KX133DescribeTest, ExposureOfSensor59) {
  // This sensor has its own limits: the maximum is 8.388 instead of the 8355.84 in the table's
  // exposure rows, and the increment is 1e-06.
  o->sensor_type = 59;
  o->expoTUnit = 2;
  Parameter_info info{};
  ASSERT_EQ(Describe(127, &info), 1);
  EXPECT_DOUBLE_EQ(info.maximum, 8.388);
  EXPECT_DOUBLE_EQ(info.default_value, 0.1);
  EXPECT_DOUBLE_EQ(info.increment, 1e-06);
  EXPECT_EQ(o->expoTUnit, 2);  // the unit is restored
}

TEST_F(KX133DescribeTest, ReadoutTimingNeedsVersion5) {
  Parameter_info info{};
  // Calls the KX133 function directly to show that it refuses the code before the version is
  // raised; the later calls go through the slot.
  EXPECT_EQ(Get_parameter_info_KX133(o, 169, &info), 0);
  o->controller_version = 5;
  ASSERT_EQ(Describe(171, &info), 1);
  // The count is 3 although the maximum is 9 and the timing_speeds list has nine items.
  EXPECT_EQ(info.count, 3);
  EXPECT_DOUBLE_EQ(info.maximum, 9);
  EXPECT_DOUBLE_EQ(info.default_value, 5);
  EXPECT_DOUBLE_EQ(info.current, 5);
  ASSERT_EQ(Describe(169, &info), 1);
  EXPECT_DOUBLE_EQ(info.current, 2);
}

TEST_F(KX133DescribeTest, Byte296) {
  P()->params.byte296 = 1;
  Parameter_info info{};
  ASSERT_EQ(Describe(296, &info), 1);
  EXPECT_EQ(info.value_type, kValueTypeBool);
  EXPECT_DOUBLE_EQ(info.current, 1);
}

TEST_F(KX133DescribeTest, ClockOnType18FallsToTheGenericDescription) {
  o->controller_type = 18;
  Parameter_info info{};
  // clock_on_type_18 in the table shows the KX133 part refusing code 50. The slot then tries the
  // generic description, which refuses it too, hence 0.
  EXPECT_EQ(Describe(50, &info), 0);
}

TEST_F(KX133DescribeTest, GenericCodesStillDescribed) {
  Parameter_info info{};
  // Code 240 gets its answer through the fall-back described above, so it is asked through the
  // slot.
  ASSERT_EQ(Describe(240, &info), 1);
  EXPECT_EQ(info.count, 2);
}

TEST_F(KX133DescribeTest, SpeedOptionItemCountOfParameter512) {
  // These are the settings that make code 94 available in the speed_option row. The maximum here
  // is 2, against 1 there.
  P()->preamp_model = 227;
  o->speed_word_b = 0;
  Parameter_info info{};
  ASSERT_EQ(Describe(512, &info), 1);
  EXPECT_DOUBLE_EQ(info.maximum, 2);
  EXPECT_DOUBLE_EQ(info.current, 1);
  // A second call must succeed as well: describing the parameter does not use up or alter what
  // made it available.
  EXPECT_EQ(Describe(512, &info), 1);
  // The four assignments together take away what made the option available. They are tested as a
  // group, so the result does not tell which of them would be enough alone.
  o->speed_word_b = 6;
  P()->speed_option_enabled = 0;
  P()->speed_option = -1;
  P()->preamp_model = 0;
  EXPECT_EQ(Describe(512, &info), 0);
}

TEST_F(KX133DescribeTest, SerialCompensationIncrementTakesTheProgrammedShutter) {
  // The compensation record that the programming reads for register 54.
  Parameter_info info{};
  ASSERT_EQ(Describe(194, &info), 1);
  EXPECT_DOUBLE_EQ(info.increment, 2);
}

TEST_F(KX133DescribeTest, NullRecordIsRefused) {
  // Code 48 is valid for both functions and index 0 is in its list, so the null pointer is the one
  // reason left for refusal.
  EXPECT_EQ(Describe_parameter_KX133(o, 48, nullptr), 0);
  EXPECT_EQ(Get_parameter_info_KX133(o, 48, nullptr), 0);
  EXPECT_EQ(Get_enum_list_KX133(o, 48, 0, nullptr), 0);
}

}  // namespace

// ---- Rows that ask the chip database --------------------------------------------------------

namespace {

// The first chip of the database whose readout is frame transfer (or not).
int32_t Find_chip(bool frame_transfer) {
  const Chip_database* db = Get_chip_database();
  for (int32_t chip = 1; chip < 400; ++chip) {
    // The pointer is cleared on each pass so that a record found for an earlier chip cannot make a
    // later one look present.
    const Chip_info_record* rec = nullptr;
    // Numbers without a record are skipped before the readout is asked for. Otherwise an unused
    // number for which check_high_spd_pos returns 0 would be taken for a full-frame chip.
    if (db->get_cur_chip_info(chip, &rec) == 0 || rec == nullptr) continue;
    if ((db->check_high_spd_pos(chip) != 0) == frame_transfer) return chip;
  }
  // No match gives 0, which cannot be mistaken for a chip because the search starts at 1. The
  // caller asserts on it.
  return 0;
}

}  // namespace

TEST_F(KX133DescribeTest, KineticsRowsOnlyForFrameTransferSensors) {
  // The database is bound before the two searches, and the asserts after them end the test if
  // either kind of chip is not found.
  ASSERT_EQ(Bind_chip_database(), 1);
  const int32_t full_frame = Find_chip(false), frame_transfer = Find_chip(true);
  ASSERT_NE(full_frame, 0);
  ASSERT_NE(frame_transfer, 0);
  Parameter_info info{};
  o->sensor_type = full_frame;
  EXPECT_EQ(Describe(254, &info), 0);
  o->sensor_type = frame_transfer;
  ASSERT_EQ(Describe(254, &info), 1);
  EXPECT_EQ(info.value_type, kValueTypeBool);
  EXPECT_DOUBLE_EQ(info.current, 0);
  // 255 and 256 need the kinetics readout.
  EXPECT_EQ(Describe_parameter_KX133(o, 256, &info), 0);
  // Switching the kinetics readout on through the object's own set slot is what makes codes 255
  // and 256 available; until then 256 is refused even for a frame transfer sensor.
  ASSERT_EQ(call_slot<int32_t>(o, kSetLongParam, int32_t{254}, int32_t{1}), 1);
  ASSERT_EQ(Describe(254, &info), 1);
  EXPECT_DOUBLE_EQ(info.current, 1);
  o->sensor_columns = 300;
  ASSERT_EQ(Describe(256, &info), 1);
  EXPECT_DOUBLE_EQ(info.maximum, 300);
  const std::vector<int32_t> items = Items(255);
  // front() and back() below are undefined on an empty vector, so this assert has to be fatal.
  ASSERT_FALSE(items.empty());
  {
    ASSERT_EQ(Describe(255, &info), 1);
    // For code 255 the record is derived from the list: its length is the count, and the first and
    // last items are the minimum and maximum.
    EXPECT_EQ(info.count, static_cast<int32_t>(items.size()));
    EXPECT_DOUBLE_EQ(info.minimum, items.front());
    EXPECT_DOUBLE_EQ(info.maximum, items.back());
    // A selection takes its item as the first kinetics value.
    o->sensorMode = 2;
    const int32_t last = static_cast<int32_t>(items.size()) - 1;
    // Code 257 takes an index into the list of code 255, not a value. Writing the last index makes
    // 255 read back the last item.
    ASSERT_EQ(call_slot<int32_t>(o, kSetLongParam, int32_t{257}, last), 1);
    int32_t first = 0;
    ASSERT_EQ(call_slot<int32_t>(o, kGetLongParam, int32_t{255}, &first), 1);
    EXPECT_EQ(first, items.back());
    // One past the end gives result 2, distinct from the 1 of success, and the earlier selection
    // stays, as the next two lines confirm.
    EXPECT_EQ(call_slot<int32_t>(o, kSetLongParam, int32_t{257}, last + 1), 2);
    ASSERT_EQ(call_slot<int32_t>(o, kGetLongParam, int32_t{255}, &first), 1);
    EXPECT_EQ(first, items.back());
  }
}

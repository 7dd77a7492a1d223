// The KX133 exposure decisions: resolution code, conversion to the timer's
// range, the programmed exposure under short exposure, the long-exposure
// flag and the preset and clean-during-exposure decisions.
#include <gtest/gtest.h>

#include "headinfo_fixture.h"

namespace {

// The rows show an order of precedence. Option bit 2 wins: type KX133 with sensor 326 and chip 59
// gives 3 with it and 5 without. Sensor 326 then selects by chip, 59, 122 and 50 giving 5, 7 and
// 4. Without it the 5 MHz type gives 8, or 9 under short exposure.
TEST_F(KX133HeadInfoTest, ResolutionCodeByOptionsSensorAndType) {
  struct Case {
    int32_t type, option_bits, nvram_sensor, chip, short_exposure;
    double threshold;
    int32_t timing_option, previous, code;
  } cases[] = {
      {kTypeKX133, 2, 326, 59, 0, 0, 0, 0, 3},       {kTypeKX133_5MHz, 2, 0, 0, 0, 0, 0, 0, 4},
      {kTypeKX133_5MHz, 0, 0, 0, 0, 150, 0, 0, 8},   {kTypeKX133_5MHz, 0, 0, 0, 1, 150, 0, 0, 9},
      {kTypeKX133, 0, 326, 59, 0, 0, 0, 0, 5},       {kTypeKX133, 0, 326, 122, 0, 0, 0, 0, 7},
      {kTypeKX133, 0, 326, 50, 0, 0, 0, 0, 4},       {kTypeKX133, 0, 0, 59, 0, 0, 0, 0, 1},
      {kTypeKX133, 0, 0, 71, 0, 0, 1, 0, 2},         {kTypeKX133, 0, 0, 50, 0, 0, 0, 4, 4},
      {kTypeKX133, 0, 0, 50, 0, 0, 0, 3, 0},         {kTypeKX133_5MHz, 0, 326, 59, 0, 0, 0, 0, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    Controller_object* o = Object(c.type);
    KX133_headinfo_fields& h = KX133_private(o)->head;
    o->option_bits = c.option_bits;
    h.sensor_id = c.nvram_sensor;
    o->sensor_type = c.chip;
    h.short_exposure = c.short_exposure;
    // The threshold column is the total readout time, which the two rows giving codes 8 and 9 set
    // to 150.
    KX133_private(o)->total_readout_time = c.threshold;
    o->controller_version = 3;
    h.timing_option = c.timing_option;
    // The previous code is an input too, so it is set before the call. With chip 50 an earlier 4
    // is kept, while an earlier 3 is replaced by 0.
    h.resolution_code = c.previous;
    EXPECT_EQ(Get_exposure_resolution_code_KX133(o), c.code);
    EXPECT_EQ(h.resolution_code, c.code);
  }
}

TEST_F(KX133HeadInfoTest, ConversionClampsToTheTimersRange) {
  // One object serves all the steps, and each change of sensor or option bits switches the
  // resolution code and with it the limits. The order of the lines matters.
  Controller_object* o = Object();
  o->sensor_type = 50;
  EXPECT_EQ(Convert_exposure_KX133(o, 12.0), 12.0);
  // The conversion also stores its result in the object, besides returning it.
  EXPECT_EQ(o->exposuretime_setting, 12.0);
  EXPECT_EQ(Convert_exposure_KX133(o, 1e9), 8355840.0);   // code 0
  o->sensor_type = 59;                                     // code 1: thousandths
  // Zero is raised to the smallest time of this code, 0.002, not passed through.
  EXPECT_EQ(Convert_exposure_KX133(o, 0.0), 0.002);
  EXPECT_EQ(Convert_exposure_KX133(o, 1e9), 8388.48);
  o->option_bits = 2;                                      // code 3
  EXPECT_EQ(Convert_exposure_KX133(o, 1e6), 1e6);
  // The upper limit is 54760833.024, so the 1e6 of the line before passes unchanged.
  EXPECT_EQ(Convert_exposure_KX133(o, 1e12), 547608330240.0 / 10000.0);
}

TEST_F(KX133HeadInfoTest, ProgrammedExposureUnderShortExposure) {
  Controller_object* o = Object();
  KX133_headinfo_fields& h = KX133_private(o)->head;
  // The programmed value is this readout time less the stored exposure: 1000 - 4 = 996 in the
  // first row and 1000 - 600 = 400 in the last.
  KX133_private(o)->total_readout_time = 1000.0;
  o->exposuretime_setting = 10.0;
  EXPECT_EQ(Get_programmed_exposure_KX133(o), 10.0);  // not short: as stored
  h.short_exposure = 1;
  struct Case {
    double requested, programmed, stored;
  } cases[] = {{10.0, 996.0, 4.0}, {1.0, 1000.0, 0.0}, {600.0, 400.0, 600.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.requested);
    // The call overwrites this field, 10 becoming 4 and 1 becoming 0, so it has to be set again
    // for every row. Calling the function twice in a row would start from the reduced value.
    o->exposuretime_setting = c.requested;
    EXPECT_EQ(Get_programmed_exposure_KX133(o), c.programmed);
    EXPECT_EQ(o->exposuretime_setting, c.stored);
  }
}

TEST_F(KX133HeadInfoTest, LongExposureFlag) {
  struct Case {
    int32_t version, chip, timing_option, sensor_mode, output_kind, program_mode;
    double exposure;
    uint8_t override_enable, override_value;
    // In program mode 0 the exposure is measured against the readout time of 10: 20 sets the flag
    // and 5 does not. Version 2, chip 50 or a set timing option each keep it at 0.
    int32_t flag;
  } cases[] = {
      {3, 71, 0, 1, 1, 0, 20.0, 0, 0, 1},  {3, 71, 0, 1, 1, 0, 5.0, 0, 0, 0},
      {2, 71, 0, 1, 1, 0, 20.0, 0, 0, 0},  {3, 50, 0, 1, 1, 0, 20.0, 0, 0, 0},
      {3, 68, 1, 1, 1, 0, 20.0, 0, 0, 0},  {3, 32, 0, 8, 3, 0, 20.0, 0, 0, 0},
      {3, 32, 0, 8, 1, 0, 20.0, 0, 0, 1},  {3, 71, 0, 1, 1, 2, 3.0, 0, 0, 1},
      {3, 71, 0, 1, 1, 2, 2.9, 0, 0, 0},   {3, 71, 0, 1, 1, 1, 20.0, 0, 0, 0},
      {3, 71, 1, 1, 1, 0, 1.0, 1, 1, 1},   {3, 71, 0, 1, 1, 0, 20.0, 1, 0, 0},
  };
  for (const Case& c : cases) {
    Controller_object* o = Object();
    KX133_headinfo_fields& h = KX133_private(o)->head;
    o->controller_version = c.version;
    o->sensor_type = c.chip;
    h.timing_option = c.timing_option;
    o->sensorMode = c.sensor_mode;
    h.output_kind = c.output_kind;
    o->readout_scheme = c.program_mode;
    o->exposuretime_setting = c.exposure;
    KX133_private(o)->total_readout_time = 10.0;
    h.preset_row = 1;
    h.preset_column = 2;
    // Program mode 2 compares with the preset time picked by row and column instead of the readout
    // time. The limit is inclusive: 3.0 sets the flag and 2.9 does not.
    h.preset_times[1][2] = 3.0;
    // With the override enabled its value is the answer. It gives 1 at an exposure of 1.0 with the
    // timing option set, and 0 at 20.0, where the flag would otherwise be 1.
    h.override_enable = c.override_enable;
    h.override_value = c.override_value;
    EXPECT_EQ(Long_exposure_flag_KX133(o), c.flag) << c.chip << " " << c.exposure;
    EXPECT_EQ(Clean_during_exposure_KX133(o), c.flag);
  }
}

TEST_F(KX133HeadInfoTest, PresetCheckAndTheCleanDecision) {
  struct Case {
    int32_t program_mode, timing_mode, layout, chip;
    uint8_t override_enable, override_value, preset_byte;
    double exposure;
    bool allowed, preset;
  } cases[] = {
      {2, 1, 1, 94, 0, 0, 0, 0.5, true, true},   {2, 1, 1, 94, 0, 0, 0, 2.0, true, false},
      {3, 1, 1, 94, 0, 0, 0, 0.5, false, false}, {2, 2, 1, 94, 0, 0, 0, 0.5, false, false},
      {2, 4, 1, 27, 0, 0, 0, 0.5, false, false}, {2, 1, 0, 104, 0, 0, 0, 0.5, false, false},
      {2, 1, 1, 50, 0, 0, 0, 0.5, false, false}, {2, 1, 1, 104, 1, 0, 1, 0.5, true, false},
      {2, 1, 1, 104, 1, 1, 2, 5.0, true, true},  {2, 1, 1, 27, 0, 0, 1, 5.0, true, true},
      {2, 1, 1, 27, 0, 0, 2, 0.5, true, false},
  };
  for (const Case& c : cases) {
    Controller_object* o = Object();
    KX133_headinfo_fields& h = KX133_private(o)->head;
    o->readout_scheme = c.program_mode;
    o->timing_mode = c.timing_mode;
    h.layout_kind = c.layout;
    o->sensor_type = c.chip;
    h.override_enable = c.override_enable;
    h.override_value = c.override_value;
    // Byte 0 leaves the decision to the threshold, 1 selects the preset even at 5.0, and 2
    // declines it even at 0.5. An enabled override comes before the byte: value 0 beats byte 1 and
    // value 1 beats byte 2.
    h.preset_byte = c.preset_byte;
    // With the threshold at 1.0, chip 94 takes the preset at 0.5 and not at 2.0.
    h.preset_threshold = 1.0;
    o->exposuretime_setting = c.exposure;
    EXPECT_EQ(Preset_allowed_KX133(o), c.allowed);
    // A preset that is not allowed is never selected in these rows, even at 0.5, below the
    // threshold. Those in program mode 2 therefore end up cleaning.
    EXPECT_EQ(Preset_check_KX133(o), c.preset);
    // Without long exposure, program mode 2 cleans when there is no preset.
    EXPECT_EQ(Clean_during_exposure_KX133(o), c.program_mode == 2 && !c.preset ? 1 : 0);
  }
}

}  // namespace

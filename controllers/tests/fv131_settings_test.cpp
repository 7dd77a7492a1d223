// The FV131's setting slots over a bare object and private block.
#include <gtest/gtest.h>

#include "controllers/fv131.h"
#include "core/controller_object.h"
#include "datacollect/kelda.h"
#include "port/dorvik.h"

namespace {

using O = Controller_object;

// Runs the FV131 setting functions on an object without a port and compares their return codes
// with the fields they leave behind. The object's private_block points at a zeroed block inside
// the fixture, so a test can read both stores directly. The tables within a test share one object:
// a refused case shows what the call leaves standing, and rows that need a known start reset the
// fields first.
class Fv131Settings : public ::testing::Test {
 protected:
  // Speed mask 5120 is 0x1000 + 0x400, the bits that speeds 13 and 11 need, so both speeds are
  // selectable until a test narrows the mask.
  Fv131Settings() : o(new Controller_object()) {
    o->private_block = &p;
    p.control_code = 1;
    p.control04_selector = 2;
    p.mode04_value = 2;
    o->speed_mask = 5120;
    o->controller_speed = 13;
    o->run_code = 3;
  }
  // The object is deleted last because its datacollect and port pointers are read from it. The
  // private block is a fixture member and outlives this body, so the object never points at a dead
  // block.
  ~Fv131Settings() override {
    if (o->datacollect != nullptr) Kelda_Destroy(static_cast<Datacollect_object*>(o->datacollect));
    if (o->port != nullptr) Dorvik_Destroy(static_cast<Physical_port*>(o->port));
    delete o;
  }
  Fv131_private_block p{};
  O* o;
};

// Codes 3 to 8 become combinations of 16, 256 and 512, for example 8 gives 784. A refused code
// returns 0 but still stores 528, the bits of code 7.
TEST_F(Fv131Settings, ControlCodes) {
  const struct {
    int32_t code, result, bits, reads;
  } cases[] = {{3, 1, 0, 3},     {4, 1, 256, 4}, {5, 1, 16, 5},  {6, 1, 272, 6},
               {7, 1, 528, 7},   {8, 1, 784, 8}, {9, 0, 528, 7}, {2, 0, 528, 7},
               {-1, 0, 528, 7}};
  for (const auto& c : cases) {
    // Starting from 1 shows that the 528 after a refusal was written by that call and not left
    // over from the row before.
    p.control_code = 1;
    EXPECT_EQ(Set_control_code_FV131(o, c.code), c.result) << c.code;
    EXPECT_EQ(p.control_code, c.bits) << c.code;
    EXPECT_EQ(Get_control_code_FV131(o), c.reads) << c.code;
  }
  p.control_code = 1;  // the default reads as code 7
  EXPECT_EQ(Get_control_code_FV131(o), 7);
}

// A speed needs mask bit code - 1: 11 needs 0x400, 13 needs 0x1000. Speed 11 brings run code 2 and
// 13 brings 3; a refusal changes neither and sets status 8.
TEST_F(Fv131Settings, SpeedsNeedTheirMaskBit) {
  const struct {
    int32_t mask, code, result, speed, run;
  } cases[] = {{5120, 11, 1, 11, 2}, {5120, 13, 1, 13, 3}, {0x400, 13, 0, 13, 3},
               {0x1000, 11, 0, 13, 3}, {5120, 12, 0, 13, 3}, {5120, 6, 0, 13, 3}};
  for (const auto& c : cases) {
    o->speed_mask = c.mask, o->controller_speed = 13, o->run_code = 3, o->status = 0;
    EXPECT_EQ(Set_controller_speed_FV131(o, c.code), c.result) << c.code;
    EXPECT_EQ(o->controller_speed, c.speed);
    EXPECT_EQ(o->run_code, c.run);
    EXPECT_EQ(o->status, c.result != 0 ? 0 : 8);
  }
  o->speed_mask = 0x1000;
  EXPECT_EQ(Get_controller_speeds_FV131(o), 0x1000);
}

TEST_F(Fv131Settings, ConvertersAndResolution) {
  const struct {
    int32_t type, result, stored, resolution, run;
  } cases[] = {{1, 1, 1, 4, 2}, {2, 1, 2, 1, 3}, {6, 1, 6, 1, 2},
               {9, 1, 5, 7, 2}, {8, 1, 5, 7, 3}, {3, 0, 5, 7, 0}};  // 8 and 9 keep the stored type
  for (const auto& c : cases) {
    o->ad_converter = 5, o->adc_resolution = 7, o->run_code = 0;
    EXPECT_EQ(Set_controller_ad_converter_FV131(o, c.type), c.result) << c.type;
    EXPECT_EQ(o->ad_converter, c.stored) << c.type;
    EXPECT_EQ(o->adc_resolution, c.resolution) << c.type;
    EXPECT_EQ(o->run_code, c.run) << c.type;
  }
  // The loop ends on 4, the value that the refused code 2 below must leave in place.
  for (int32_t code : {1, 4}) {
    EXPECT_EQ(Set_controller_adc_resolution_FV131(o, code), 1);
    EXPECT_EQ(o->adc_resolution, code);
  }
  o->status = 0;
  EXPECT_EQ(Set_controller_adc_resolution_FV131(o, 2), 0);
  EXPECT_EQ(o->status, 8);
  EXPECT_EQ(o->adc_resolution, 4);
}

TEST_F(Fv131Settings, ShutterTypesSetTheCompensation) {
  o->shutter_compensation = 12.5;  // the custom compensation
  const struct {
    int32_t type, result;
    double ms;
  } cases[] = {{2, 1, 28.0}, {3, 1, 8.0}, {4, 1, 8.0}, {5, 1, 6.0}, {6, 1, 12.5}, {1, 1, 0.0}, {7, 0, 0.0}, {0, 0, 0.0}};
  for (const auto& c : cases) {
    EXPECT_EQ(Set_shutter_type_FV131(o, c.type), c.result) << c.type;
    EXPECT_DOUBLE_EQ(p.shutter_compensation, c.ms) << c.type;
  }
  // The same type again keeps the compensation; type 6 takes the custom one anew.
  p.shutter_compensation = 3.0;
  EXPECT_EQ(Set_shutter_type_FV131(o, 1), 1);
  EXPECT_DOUBLE_EQ(p.shutter_compensation, 3.0);
  // Switching to type 6 copies 12.5. The object's value then changes while the type stays 6, so
  // only a fresh copy can give 20.0.
  EXPECT_EQ(Set_shutter_type_FV131(o, 6), 1);
  o->shutter_compensation = 20.0;
  EXPECT_EQ(Set_shutter_type_FV131(o, 6), 1);
  EXPECT_DOUBLE_EQ(p.shutter_compensation, 20.0);
}

// Only mode 1 raises the timing flag. Unknown modes such as 0 and 7 are accepted and stored as 2.
TEST_F(Fv131Settings, TimingModes) {
  const struct {
    int32_t mode, flag, timing;
  } cases[] = {{1, 1, 1}, {2, 0, 2}, {3, 0, 3}, {0, 0, 2}, {7, 0, 2}};
  for (const auto& c : cases) {
    EXPECT_EQ(Set_timing_mode_FV131(o, c.mode), 1);
    EXPECT_EQ(p.timing_flag, c.flag) << c.mode;
    EXPECT_EQ(o->timing_mode, c.timing) << c.mode;
  }
}

TEST_F(Fv131Settings, ControlAndModeInputs) {
  EXPECT_EQ(Set_control_bit04_FV131(o, 1), 1);
  EXPECT_EQ(p.control04_selector, 1);
  EXPECT_EQ(Get_control_bit04_FV131(o), 1);
  // The selector becomes 2 for the value 5, yet the getter returns 5, so the given value is kept
  // apart from the selector.
  EXPECT_EQ(Set_control_bit04_FV131(o, 5), 1);
  EXPECT_EQ(p.control04_selector, 2);
  EXPECT_EQ(Get_control_bit04_FV131(o), 5);
  const struct {
    int32_t (*set)(O*, int32_t);
    int32_t (*get)(O*);
    int32_t* field;  // null: an object word
  } cases[] = {
      {&Set_control_bit02_FV131, &Get_control_bit02_FV131, &p.control_flag02},
      {&Set_control_bit08_FV131, &Get_control_bit08_FV131, &p.control_flag08},
      {&Set_control_bit01_FV131, &Get_control_bit01_FV131, nullptr},
      {&Set_register4_value_FV131, &Get_register4_value_FV131, &p.register4_value},
      {&Set_spare_value_FV131, &Get_spare_value_FV131, &p.spare_value},
      {&Set_mode_bit04_FV131, &Get_mode_bit04_FV131, &p.mode04_value},
  };
  // The value -3 must come back unchanged: these slots neither clamp nor refuse. The entry without
  // a field is checked through its object word after the loop.
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
    EXPECT_EQ(cases[i].set(o, -3), 1) << i;
    EXPECT_EQ(cases[i].get(o), -3) << i;
    if (cases[i].field != nullptr) {
      EXPECT_EQ(*cases[i].field, -3) << i;
    }
  }
  EXPECT_EQ(get_word(o, kWFv131ControlFlag01), -3);
  EXPECT_EQ(Set_controller_version_FV131(o, 4), 1);
  EXPECT_EQ(Get_controller_version_FV131(o), 4);
}

TEST_F(Fv131Settings, InterfaceTypes) {
  for (int32_t type : {1, 3, 21, 22, 0}) {
    o->status = 0;
    EXPECT_EQ(Set_interface_type_FV131(o, type, 0), 0) << type;
    EXPECT_EQ(o->status, 8) << type;
    EXPECT_EQ(o->port, nullptr);
  }
  // The only accepted type here; whatever port or datacollect object it leaves is freed by the
  // fixture's destructor.
  EXPECT_EQ(Set_interface_type_FV131(o, 15, 0), 1);
  EXPECT_EQ(o->interface_type, 15);
}

}  // namespace

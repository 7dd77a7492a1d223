// Camera kinds and the head register writes of PBC, light and EM gain DAC
// through the camera object's slots.
#include <utility>
#include <vector>

#include "lorq/lorq.h"
#include "plugin_fixture.h"

namespace {

using Writes = std::vector<std::pair<int32_t, int32_t>>;

class Head_access_test : public Plugin_test {};

TEST_F(Head_access_test, CameraKindsByTypeAndSensor) {
  struct Kind_case {
    int32_t type;
    int32_t sensor;
    int32_t kind;
  };
  const Kind_case cases[] = {
      {28, 135, 1}, {28, 136, 1}, {28, 144, 1}, {28, 151, 1}, {28, 152, 1},
      {28, 156, 2}, {35, 135, 2}, {35, 136, 2}, {35, 157, 2},
  };
  for (const Kind_case& c : cases) fake_lorq::add_camera("cam", c.type, c.sensor);
  Init();
  for (int16_t i = 0; i < static_cast<int16_t>(std::size(cases)); ++i) {
    SCOPED_TRACE(testing::Message() << "type " << cases[i].type << " sensor " << cases[i].sensor);
    ASSERT_EQ(calvette::Register_camera_kind(i), C90_SUCCESS);
    EXPECT_EQ(calvette::Get_camera_kind(i), cases[i].kind);
  }
  EXPECT_EQ(calvette::Get_camera_kind(100), 0);
  fake_lorq::fail_next("GetCameraObject");
  EXPECT_EQ(calvette::Register_camera_kind(0), C90_UNKNOWN_ERROR);
}

TEST_F(Head_access_test, AFullKindTableIsAnUnknownError) {
  fake_lorq::add_camera("cam0");
  Init();
  for (int i = 0; i < calvette::kTableCapacity; ++i) ASSERT_EQ(calvette::Register_camera_kind(0), C90_SUCCESS);
  EXPECT_EQ(calvette::Register_camera_kind(0), C90_UNKNOWN_ERROR);
  EXPECT_EQ(calvette::g_state.camera_kinds.count, calvette::kTableCapacity);
}

TEST_F(Head_access_test, RegisterWritesOfPbcLightAndEmGainDac) {
  struct Write_case {
    const char* what;
    int32_t pbc_word;  // register 1566 before
    std::function<int16_t()> call;
    Writes writes;
    int32_t library_gain;  // EM gain the library was given, -1 none
  };
  const std::vector<Write_case> cases = {
      {"PBC on", 0x0F, [] { return calvette::Set_pbc_enabled(0, true); }, {{1566, 0x0E}}, -1},
      {"PBC off", 0x0E, [] { return calvette::Set_pbc_enabled(0, false); }, {{1566, 0x0F}, {100, 0}, {106, 0}}, -1},
      {"light 0", 0, [] { return calvette::Set_calibration_light(0, 0); }, {{1554, 0}}, -1},
      {"light 320", 0, [] { return calvette::Set_calibration_light(0, 320); }, {{1554, 1}, {1552, 0x1140}}, -1},
      {"light 768", 0, [] { return calvette::Set_calibration_light(0, 768); }, {{1554, 1}, {1552, 0x1300}}, -1},
      {"light 0x7FF keeps 10 bits", 0, [] { return calvette::Set_calibration_light(0, 0x7FF); },
       {{1554, 1}, {1552, 0x13FF}}, -1},
      {"EM gain DAC 0", 0, [] { return calvette::Set_em_gain_dac(0, 0); }, {{1538, 0}}, 1},
      {"EM gain DAC 0x1234", 0, [] { return calvette::Set_em_gain_dac(0, 0x1234); }, {{1538, 0x234}}, 100},
  };
  for (const Write_case& c : cases) {
    SCOPED_TRACE(c.what);
    fake_lorq::reset();
    fake_lorq::Camera& cam = fake_lorq::add_camera("cam0");
    cam.registers[1566] = c.pbc_word;
    EXPECT_EQ(c.call(), C90_SUCCESS);
    EXPECT_EQ(cam.register_writes, c.writes);
    auto gain = cam.params.find({kLorqParamEmGain, kLorqAttrCurrent});
    EXPECT_EQ(gain == cam.params.end() ? -1 : gain->second, c.library_gain);
  }
}

TEST_F(Head_access_test, WithoutACameraObjectNothingIsWritten) {
  fake_lorq::Camera& cam = fake_lorq::add_camera("cam0");
  cam.has_object = false;
  uint16_t pbc = 0;
  EXPECT_EQ(calvette::Set_pbc_enabled(0, true), C90_UNKNOWN_ERROR);
  EXPECT_EQ(calvette::Set_calibration_light(0, 320), C90_UNKNOWN_ERROR);
  EXPECT_EQ(calvette::Set_em_gain_dac(0, 5), C90_UNKNOWN_ERROR);
  EXPECT_EQ(calvette::Read_pbc_value(0, &pbc), C90_UNKNOWN_ERROR);
  EXPECT_TRUE(cam.register_writes.empty());
  cam.has_object = true;
  // A refused library gain leaves the DAC register alone.
  fake_lorq::fail_next("SetParam");
  EXPECT_EQ(calvette::Set_em_gain_dac(0, 5), C90_UNKNOWN_ERROR);
  EXPECT_TRUE(cam.register_writes.empty());
}

TEST_F(Head_access_test, PbcValueIsRegister30As16Bits) {
  fake_lorq::Camera& cam = fake_lorq::add_camera("cam0");
  cam.registers[30] = 0x1ABCD;
  uint16_t pbc = 0;
  ASSERT_EQ(calvette::Read_pbc_value(0, &pbc), C90_SUCCESS);
  EXPECT_EQ(pbc, 0xABCD);
}

}  // namespace

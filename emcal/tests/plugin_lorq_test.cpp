// The plug-in on libLorq32 and the simulated Dasku heads: its exports by
// name, handles, the open's steps under the library's fault injection,
// uninit with a failing close, camera kinds and the head register writes.
#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>

#include "calvette_lorq_fixture.h"
#include "core/generic.h"

namespace {

using calvette::g_state;

// ---- Exports -------------------------------------------------------------------------------
TEST_F(CalvetteLorqTest, TheLibraryExportsTheElevenEntriesInOrdinalOrder) {
  char exe[PATH_MAX] = {};
  ASSERT_GT(readlink("/proc/self/exe", exe, sizeof exe - 1), 0);
  const std::string library = std::filesystem::path(exe).parent_path() / "libCalvette.so";
  void* module = dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(module, nullptr) << dlerror();
  int32_t ordinal = 0;
  for (const Emc_ordinal_entry& e : kEmcOrdinals) {
    EXPECT_EQ(e.ordinal, ++ordinal) << e.name;
    EXPECT_NE(dlsym(module, e.name), nullptr) << e.name;
  }
  EXPECT_EQ(ordinal, 11);
  dlclose(module);
}

// ---- Handles and uninit ----------------------------------------------------------------------
TEST_F(CalvetteLorqTest, PluginHandlesOfLibraryHandlesZeroAndTwo) {
  Install_heads({{28, 151}, {35, 135}, {28, 136}});
  ASSERT_EQ(lq_emc_init_plugin(), 1);
  EXPECT_EQ(Plugin_open("dasku0"), 0x0100);
  EXPECT_EQ(Plugin_open("dasku2"), 0x0300);
  EXPECT_EQ(Lorq_open_cameras(), 2);
  ASSERT_EQ(lq_emc_uninit_plugin(), 1);
  EXPECT_EQ(Lorq_open_cameras(), 0);
}

TEST_F(CalvetteLorqTest, UninitClosesThreeCamerasAndKeepsTheFirstFailedClose) {
  Install_heads({{28, 151}, {35, 135}, {28, 136}});
  ASSERT_EQ(lq_emc_init_plugin(), 1);
  for (const char* n : {"dasku0", "dasku1", "dasku2"}) Plugin_open(n);
  Lorq_reset_control();
  Lorq_fail(Lorq_op::CloseCamera, 1234, 1);  // the second close
  EXPECT_EQ(lq_emc_uninit_plugin(), 0);
  EXPECT_EQ(lq_emc_error_code(), C90_UNKNOWN_ERROR);
  EXPECT_EQ(Lorq_GetErrorCode(), 1234);
  EXPECT_EQ(Lorq_calls(Lorq_op::CloseCamera), 3);
  EXPECT_EQ(Lorq_open_cameras(), 1) << "the refused close left its camera open in the library";
  EXPECT_EQ(g_state.open_cameras.count, 0);
  EXPECT_EQ(g_state.initialised, 1);
  ASSERT_EQ(lq_emc_uninit_plugin(), 1);
  EXPECT_EQ(g_state.initialised, 0);
}

// ---- The steps of an open ---------------------------------------------------------------------
struct Open_fault {
  const char* what;
  std::function<void()> inject;
  int16_t code;
  int32_t closes;         // library closes the open made
  int16_t library_error;  // the library's code after the open (-1: not checked)
};

TEST_F(CalvetteLorqTest, OpenStepsFailInOrderCloseAgainAndPutTheLibraryCodeBack) {
  Install_heads({{28, 151}});
  const Open_fault cases[] = {
      {"library open", [] { Lorq_fail(Lorq_op::OpenCamera, 501); }, C90_UNKNOWN_ERROR, 0, 501},
      {"EM gain query", [] { Lorq_fail(Lorq_op::GetParam, 502); }, C90_UNKNOWN_ERROR, 1, 502},
      {"EM gain not available", [] { Lorq_answer_param(kLorqParamEmGain, kLorqAttrAvailable, 0); },
       C90_CAMERA_NOT_SUPPORTED, 1, -1},
      {"capability query", [] { Lorq_fail(Lorq_op::Capability, 503); }, C90_UNKNOWN_ERROR, 1, 503},
      {"capability 0", [] { Lorq_answer(Lorq_op::Capability, 0); }, C90_CAMERA_NOT_SUPPORTED, 1, -1},
      {"camera object for the kind", [] { Lorq_fail(Lorq_op::CameraObject, 504); }, C90_UNKNOWN_ERROR, 1, 504},
      {"setpoint access read", [] { Lorq_fail(Lorq_op::GetParam, 505, 1); }, C90_UNKNOWN_ERROR, 1, 505},
      {"setpoint read-only", [] { Lorq_answer_param(kLorqParamSetpoint, kLorqAttrAccess, 1); }, C90_PARAM_READONLY,
       1, -1},
      {"setpoint write", [] { Lorq_fail(Lorq_op::SetParam, 506); }, C90_UNKNOWN_ERROR, 1, 506},
  };
  ASSERT_EQ(lq_emc_init_plugin(), 1);
  for (const Open_fault& c : cases) {
    SCOPED_TRACE(c.what);
    Lorq_reset_control();
    c.inject();
    int16_t h = 0x55;
    EXPECT_EQ(lq_emc_cam_open("dasku0", &h), 0);
    EXPECT_EQ(lq_emc_error_code(), c.code);
    EXPECT_EQ(h, -1);
    EXPECT_EQ(Lorq_calls(Lorq_op::CloseCamera), c.closes);
    EXPECT_EQ(Lorq_open_cameras(), 0);
    if (c.library_error >= 0) {
      EXPECT_EQ(Lorq_GetErrorCode(), c.library_error);
    }
    EXPECT_EQ(g_state.open_cameras.count, 0);
    EXPECT_EQ(g_state.camera_kinds.count, 0);
  }
  Lorq_reset_control();
  EXPECT_EQ(Plugin_open("dasku0"), 0x0100) << "opens once nothing is spoiled";
}

// ---- Parameter answers from the camera --------------------------------------------------------
double Controller_current(int16_t camera, int32_t parameter) {
  void* object = nullptr;
  EXPECT_EQ(Lorq_GetCameraObject(camera, &object), 1);
  Parameter_info info{};
  EXPECT_NE(call_slot<int32_t>(static_cast<Controller_object*>(object), kIsAvail, parameter, &info), 0) << parameter;
  return info.current;
}

TEST_F(CalvetteLorqTest, AnswersComeFromTheCameraAndTheLibrary) {
  Install_heads({{28, 151}});
  ASSERT_EQ(lq_emc_init_plugin(), 1);
  const int16_t h = Plugin_open("dasku0");
  const int16_t camera = 0;
  struct Forward_case {
    uint32_t id;
    uint32_t library_id;
    int16_t attribute;
  };
  const Forward_case forwards[] = {
      {EMC_PARAM_CURRENT_TEMPERATURE, kLorqParamTemperature, 0}, {EMC_PARAM_CURRENT_TEMPERATURE, kLorqParamTemperature, 3},
      {EMC_PARAM_CURRENT_TEMPERATURE, kLorqParamTemperature, 7}, {EMC_PARAM_CALIBRATION_SETPOINT, kLorqParamSetpoint, 0},
      {EMC_PARAM_CALIBRATION_SETPOINT, kLorqParamSetpoint, 3},   {EMC_PARAM_CALIBRATION_SETPOINT, kLorqParamSetpoint, 4},
      {EMC_PARAM_CALIBRATION_SETPOINT, kLorqParamSetpoint, 7},
  };
  for (const Forward_case& c : forwards) {
    SCOPED_TRACE(testing::Message() << std::hex << c.id << std::dec << "/" << c.attribute);
    int16_t ours = 0x5555, theirs = 0x6666;
    ASSERT_EQ(lq_emc_get_param(h, c.id, c.attribute, &ours), 1) << lq_emc_error_code();
    ASSERT_EQ(Lorq_GetParam(camera, c.library_id, c.attribute, &theirs), 1);
    EXPECT_EQ(ours, theirs);
  }
  int16_t setpoint_default = 0;
  ASSERT_EQ(lq_emc_get_param(h, EMC_PARAM_CALIBRATION_SETPOINT, EMC_ATTR_DEFAULT, &setpoint_default), 1);
  EXPECT_EQ(setpoint_default, static_cast<int16_t>(std::trunc(Controller_current(camera, 349) * 100)));
  int32_t date = -1;
  ASSERT_EQ(lq_emc_get_param(h, EMC_PARAM_CALIBRATION_DATE, EMC_ATTR_CURRENT, &date), 1);
  EXPECT_EQ(date, static_cast<int32_t>(std::trunc(Controller_current(camera, 348))));
  int16_t locked = -1;
  ASSERT_EQ(lq_emc_get_param(h, EMC_PARAM_TEMPERATURE_LOCKED, EMC_ATTR_CURRENT, &locked), 1);
  EXPECT_EQ(locked, static_cast<int16_t>(Controller_current(camera, 301)));
  // The open wrote the default as the setpoint.
  int16_t setpoint = 0;
  ASSERT_EQ(lq_emc_get_param(h, EMC_PARAM_CALIBRATION_SETPOINT, EMC_ATTR_CURRENT, &setpoint), 1);
  EXPECT_EQ(setpoint, setpoint_default);
}

// ---- Camera kinds and head registers ----------------------------------------------------------
TEST_F(CalvetteLorqTest, CameraKindsOfTheSimulatedHeads) {
  struct Kind_case {
    int32_t type;
    uint16_t chip;
    int32_t kind;
  };
  const Kind_case cases[] = {{35, 135, 2}, {28, 136, 1}, {28, 156, 2}};
  Install_heads({{35, 135}, {28, 136}, {28, 156}});
  ASSERT_EQ(lq_emc_init_plugin(), 1);
  for (int16_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(testing::Message() << "type " << cases[i].type << " sensor " << cases[i].chip);
    Plugin_open(("dasku" + std::to_string(i)).c_str());
    EXPECT_EQ(calvette::Get_camera_kind(i), cases[i].kind);
  }
}

TEST_F(CalvetteLorqTest, HeadRegisterWritesOnTheHeadsLog) {
  Install_heads({{28, 151}});
  ASSERT_EQ(lq_emc_init_plugin(), 1);
  Plugin_open("dasku0");
  struct Write_case {
    const char* what;
    std::function<int16_t()> call;
    std::vector<std::pair<uint32_t, std::vector<uint32_t>>> writes;  // register: values
    int32_t library_gain;                                            // -1: not checked
  };
  const Write_case cases[] = {
      {"PBC off", [] { return calvette::Set_pbc_enabled(0, false); }, {{1566, {1}}, {100, {0}}, {106, {0}}}, -1},
      {"PBC on", [] { return calvette::Set_pbc_enabled(0, true); }, {{1566, {0}}, {100, {}}, {106, {}}}, -1},
      {"light 0", [] { return calvette::Set_calibration_light(0, 0); }, {{1554, {0}}, {1552, {}}}, -1},
      {"light 320", [] { return calvette::Set_calibration_light(0, 320); }, {{1554, {1}}, {1552, {0x1140}}}, -1},
      {"light 768", [] { return calvette::Set_calibration_light(0, 768); }, {{1554, {1}}, {1552, {0x1300}}}, -1},
      {"EM gain DAC 0", [] { return calvette::Set_em_gain_dac(0, 0); }, {}, 1},
      {"EM gain DAC 0x1234", [] { return calvette::Set_em_gain_dac(0, 0x1234); }, {}, 100},
  };
  for (const Write_case& c : cases) {
    SCOPED_TRACE(c.what);
    Head()->registers().log().clear();
    ASSERT_EQ(c.call(), C90_SUCCESS) << "library " << Lorq_GetErrorCode();
    for (const auto& [reg, values] : c.writes) EXPECT_EQ(Writes(0, reg), values) << "register " << reg;
    if (c.library_gain >= 0) {
      uint16_t gain = 0;
      ASSERT_EQ(Lorq_GetParam(0, kLorqParamEmGain, kLorqAttrCurrent, &gain), 1);
      EXPECT_EQ(gain, c.library_gain);
      // The raw DAC written last, after whatever the library's gain wrote.
      const std::vector<uint32_t> dac = Writes(0, 1538);
      ASSERT_FALSE(dac.empty());
      EXPECT_EQ(dac.back(), c.library_gain == 100 ? 0x234u : 0u);
    }
  }
}

}  // namespace

// ---- Trace files on the library ---------------------------------------------------------------
TEST_F(CalvetteLorqTest, TraceFilesTakeTheLibrarysCameraNameAndDisableTheShutter) {
  Install_heads({{28, 151}});
  ASSERT_EQ(lq_emc_init_plugin(), 1);
  Plugin_open("dasku0");
  int16_t shutter = -1;
  ASSERT_EQ(Lorq_GetParam(0, kLorqParamShutterMode, kLorqAttrCurrent, &shutter), 1);
  ASSERT_NE(shutter, 0) << "enabled before";
  std::FILE* control = std::fopen("emc_trace", "w");
  ASSERT_NE(control, nullptr);
  std::fputs(" characterize = 1\n verify = 2\n", control);
  std::fclose(control);
  calvette::Trace_files files{};
  calvette::Trace_switches switches{};
  ASSERT_EQ(calvette::Open_trace_files(0, &files, &switches), C90_SUCCESS);
  calvette::Close_trace_files(&files);
  EXPECT_TRUE(switches.characterize);
  EXPECT_TRUE(switches.verify_only);
  ASSERT_EQ(Lorq_GetParam(0, kLorqParamShutterMode, kLorqAttrCurrent, &shutter), 1);
  EXPECT_EQ(shutter, 0);
  for (const char* n : {"emc_intensity_search_dasku0", "emc_led_search_dasku0", "emc_calibration_data_dasku0",
                        "emc_verify_dasku0"})
    EXPECT_TRUE(std::filesystem::exists(n)) << n;
  Lorq_fail(Lorq_op::CameraName, 507);
  EXPECT_EQ(calvette::Open_trace_files(0, &files, &switches), C90_UNKNOWN_ERROR);
}

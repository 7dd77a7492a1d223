// The exports' checks and their order, the error texts, init and uninit,
// handles and the steps of an open.
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "lorq/lorq.h"
#include "plugin_fixture.h"

namespace {

using fake_lorq::library;

// ---- Check orders -------------------------------------------------------------------
// Each case runs one export on a plug-in in a given state; the answer must be
// the first failing check's code.
enum class State { kUninitialised, kInitialised, kCameraOpen };
// One row of the table below: the state to build, the export to run in it and the code expected in
// the plug-in's error cell. The return value has no field because a refused call is expected to
// return 0 in each row.
struct Check_case {
  const char* what;
  State state;
  // Receives the handle of the opened cam0, or -1 in the states where no camera was opened; rows
  // that test other checks ignore it.
  std::function<int16_t(int16_t open_handle)> call;
  int16_t code;
};

// Has the shape of a real plug-in handle, library handle plus one in the high byte, here 118 + 1 =
// 0x77. Only cam0 (0x0100) is opened in these cases, so the value is refused because no entry
// holds it, not because of its form.
constexpr int16_t kUnknownHandle = 0x7700;
constexpr uint32_t kUnknownId = 0x12345678;

class Check_order_test : public Plugin_test {};

// The order is shown by passing several bad arguments at once: the code that comes back names the
// check that ran first. "get unknown handle" also has an unknown id, attribute 9 and a null
// pointer, so C90_INVALID_HANDLE means the handle is looked up before the other three. Later rows
// repair one argument at a time to reach the next check.
TEST_F(Check_order_test, EveryExportChecksInItsOrder) {
  // A valid target for the rows that must get past the null check, such as the read-only ones. The
  // lambdas hold it by reference, so it has to outlive the table.
  int16_t value = 0;
  int16_t* const none = nullptr;
  // Attributes -1 and 9 are refused while 8 gets as far as the null pointer check, which fixes 8
  // as the last valid attribute. When adding a row, keep the arguments behind the tested check bad
  // as well, or the row no longer says anything about order.
  const std::vector<Check_case> cases = {
      // description and version: only the pointer
      {"description null", State::kUninitialised, [](int16_t) { return lq_emc_get_plugin_description(nullptr); },
       C90_NULL_POINTER},
      {"version null", State::kUninitialised, [](int16_t) { return lq_emc_get_ver(nullptr); }, C90_NULL_POINTER},
      // uninit
      {"uninit uninitialised", State::kUninitialised, [](int16_t) { return lq_emc_uninit_plugin(); },
       C90_EMC_NOT_INITED},
      // open: initialised, then the handle pointer
      {"open uninitialised", State::kUninitialised, [&](int16_t) { return lq_emc_cam_open(nullptr, none); },
       C90_EMC_NOT_INITED},
      {"open null handle", State::kInitialised, [&](int16_t) { return lq_emc_cam_open("cam0", none); },
       C90_NULL_POINTER},
      {"open null name", State::kInitialised, [&](int16_t) { return lq_emc_cam_open(nullptr, &value); },
       C90_NULL_POINTER},
      // close
      {"close uninitialised", State::kUninitialised, [](int16_t) { return lq_emc_cam_close(kUnknownHandle); },
       C90_EMC_NOT_INITED},
      {"close unknown handle", State::kCameraOpen, [](int16_t) { return lq_emc_cam_close(kUnknownHandle); },
       C90_INVALID_HANDLE},
      // get: initialised, handle, id, attribute, pointer
      {"get uninitialised", State::kUninitialised,
       [](int16_t) { return lq_emc_get_param(kUnknownHandle, kUnknownId, 9, nullptr); }, C90_EMC_NOT_INITED},
      {"get unknown handle", State::kCameraOpen,
       [](int16_t) { return lq_emc_get_param(kUnknownHandle, kUnknownId, 9, nullptr); }, C90_INVALID_HANDLE},
      {"get unknown id before attribute 9", State::kCameraOpen,
       [](int16_t h) { return lq_emc_get_param(h, kUnknownId, 9, nullptr); }, C90_PARAMETER_INVALID},
      {"get attribute -1", State::kCameraOpen,
       [](int16_t h) { return lq_emc_get_param(h, EMC_PARAM_CALIBRATION_DATE, -1, nullptr); },
       C90_ATTRIBUTE_INVALID},
      {"get attribute 9", State::kCameraOpen,
       [](int16_t h) { return lq_emc_get_param(h, EMC_PARAM_TEMPERATURE_LOCKED, 9, nullptr); },
       C90_ATTRIBUTE_INVALID},
      {"get null value", State::kCameraOpen,
       [](int16_t h) { return lq_emc_get_param(h, EMC_PARAM_TEMPERATURE_LOCKED, 8, nullptr); }, C90_NULL_POINTER},
      // set: initialised, handle, id, pointer, access
      {"set uninitialised", State::kUninitialised,
       [](int16_t) { return lq_emc_set_param(kUnknownHandle, kUnknownId, nullptr); }, C90_EMC_NOT_INITED},
      {"set unknown handle", State::kCameraOpen,
       [](int16_t) { return lq_emc_set_param(kUnknownHandle, kUnknownId, nullptr); }, C90_INVALID_HANDLE},
      {"set unknown id", State::kCameraOpen, [](int16_t h) { return lq_emc_set_param(h, kUnknownId, nullptr); },
       C90_PARAMETER_INVALID},
      {"set setpoint null", State::kCameraOpen,
       [](int16_t h) { return lq_emc_set_param(h, EMC_PARAM_CALIBRATION_SETPOINT, nullptr); }, C90_NULL_POINTER},
      {"set date read-only", State::kCameraOpen,
       [&](int16_t h) { return lq_emc_set_param(h, EMC_PARAM_CALIBRATION_DATE, &value); }, C90_PARAM_READONLY},
      {"set locked read-only", State::kCameraOpen,
       [&](int16_t h) { return lq_emc_set_param(h, EMC_PARAM_TEMPERATURE_LOCKED, &value); }, C90_PARAM_READONLY},
      {"set temperature read-only (library access 1)", State::kCameraOpen,
       [&](int16_t h) { return lq_emc_set_param(h, EMC_PARAM_CURRENT_TEMPERATURE, &value); }, C90_PARAM_READONLY},
      // calibrate
      {"calibrate uninitialised", State::kUninitialised,
       [](int16_t) { return lq_emc_calibrate(kUnknownHandle, nullptr, nullptr); }, C90_EMC_NOT_INITED},
      {"calibrate unknown handle", State::kCameraOpen,
       [](int16_t) { return lq_emc_calibrate(kUnknownHandle, nullptr, nullptr); }, C90_INVALID_HANDLE},
      // error message: pointer, then range
      {"message null", State::kUninitialised, [](int16_t) { return lq_emc_error_message(9000, nullptr); },
       C90_NULL_POINTER},
  };
  for (const Check_case& c : cases) {
    SCOPED_TRACE(c.what);
    fake_lorq::reset();
    // The plug-in's state is global and survives the previous row. Without this reset the init
    // below would be refused as a second one, and the uninitialised rows would run on an
    // initialised plug-in.
    calvette::g_state = {};
    fake_lorq::add_camera("cam0");
    int16_t handle = -1;
    if (c.state != State::kUninitialised) {
      ASSERT_EQ(lq_emc_init_plugin(), 1);
    }
    // An open camera needs the init above too, so this state passes through both branches.
    if (c.state == State::kCameraOpen) {
      ASSERT_EQ(lq_emc_cam_open("cam0", &handle), 1);
    }
    EXPECT_EQ(c.call(handle), 0);
    // Read straight after the call, since the next export overwrites the cell.
    EXPECT_EQ(lq_emc_error_code(), c.code);
  }
}

TEST_F(Check_order_test, SuccessClearsTheErrorCell) {
  int16_t version = 0;
  // Fails on purpose so that the cell holds a code; otherwise the 0 expected at the end would show
  // nothing.
  EXPECT_EQ(lq_emc_get_ver(nullptr), 0);
  EXPECT_EQ(lq_emc_get_ver(&version), 1);
  EXPECT_EQ(version, 0x0103);
  EXPECT_EQ(lq_emc_error_code(), 0);
}

// ---- Description and error texts -------------------------------------------------------
TEST_F(Check_order_test, DescriptionNamesThePluginAndTheMaker) {
  char text[80];
  // Leaves no zero byte in the buffer, so the terminator that ends the string below must come from
  // the export.
  std::memset(text, 'x', sizeof text);
  ASSERT_EQ(lq_emc_get_plugin_description(text), 1);
  const std::string s(text);
  EXPECT_EQ(s.rfind("REDazoz Plugin, ", 0), 0u);
  // The prefix alone is 16 characters long, so something has to follow it.
  EXPECT_GT(s.size(), 16u);
  // 79 characters and the terminator just fill the 80-byte buffer.
  EXPECT_LE(s.size(), 79u);
}

TEST_F(Check_order_test, ErrorTextsArePaddedNamesAndSentences) {
  struct Text_case {
    int16_t code;
    const char* name;
    const char* sentence;
  };
  // The codes run without a gap from 9000 to 9011; a code added at the end also moves the upper
  // bound that the next test checks with 9012.
  const Text_case cases[] = {
      {9000, "C90_UNKNOWN_ERROR", "Unknown error"},
      {9001, "C90_EMC_NOT_INITED", "The emc plugin was never initialized"},
      {9002, "C90_EMC_ALREADY_INITED", "Init has already been called"},
      {9003, "C90_NULL_POINTER", "Input pointer is null"},
      {9004, "C90_OUT_OF_RANGE", "Input is out of range"},
      {9005, "C90_CAMERA_NOT_SUPPORTED", "Camera not supported"},
      {9006, "C90_INVALID_HANDLE", "This is not the handle of an open camera"},
      {9007, "C90_PARAMETER_INVALID", "The requested parameter is invalid"},
      {9008, "C90_ATTRIBUTE_INVALID", "The requested attribute is invalid"},
      {9009, "C90_PARAM_READONLY", "Cannot write a read-only parameter"},
      {9010, "C90_TEMP_NOT_LOCKED", "Can only calibrate when temperature is locked"},
      {9011, "C90_CALIBRATION_CANCELED", "Calibration was canceled"},
  };
  for (const Text_case& c : cases) {
    SCOPED_TRACE(c.code);
    char text[255];
    lq_emc_get_ver(nullptr);  // leaves 9003 in the cell
    ASSERT_EQ(lq_emc_error_message(c.code, text), 1);
    std::string expected = c.name;
    // Pads to 28 columns and cuts nothing, as the longest names here have 24 characters.
    // C90_NULL_POINTER has 16, so 12 spaces stand before "EMC PLUGIN - ".
    expected.resize(28, ' ');
    expected += std::string("EMC PLUGIN - ") + c.sentence;
    EXPECT_EQ(std::string(text), expected);
    // The cell held 9003 before the call, so 0 shows that success cleared it and that asking for a
    // code's text does not store that code.
    EXPECT_EQ(lq_emc_error_code(), 0);
  }
}

TEST_F(Check_order_test, CodesOutsideTheTableAreOutOfRange) {
  // 8999 and 9012 lie directly beside the two ends of the table. 0, the cell's value after
  // success, has no text either.
  for (int16_t code : {int16_t{8999}, int16_t{9012}, int16_t{0}, int16_t{-1}}) {
    SCOPED_TRACE(code);
    char text[255] = "old text";
    EXPECT_EQ(lq_emc_error_message(code, text), 0);
    EXPECT_EQ(lq_emc_error_code(), C90_OUT_OF_RANGE);
    // The buffer started with "old text", so a refused code must empty it; a caller who ignores
    // the return value then prints nothing stale.
    EXPECT_EQ(text[0], '\0');
  }
}

// ---- Init and uninit ----------------------------------------------------------------------
class Lifecycle_test : public Plugin_test {};

TEST_F(Lifecycle_test, InitTwiceFailsAndChangesNothing) {
  fake_lorq::add_camera("cam0");
  Init();
  // Gives the second init something to lose: had it started afresh, both counts below would be 0
  // and the close of this handle would fail.
  const int16_t h = Open("cam0");
  EXPECT_EQ(lq_emc_init_plugin(), 0);
  EXPECT_EQ(lq_emc_error_code(), C90_EMC_ALREADY_INITED);
  EXPECT_EQ(calvette::g_state.open_cameras.count, 1);
  EXPECT_EQ(calvette::g_state.camera_kinds.count, 1);
  EXPECT_EQ(lq_emc_cam_close(h), 1);
}

TEST_F(Lifecycle_test, UninitClosesThreeCamerasAndLeavesTheState) {
  for (const char* n : {"cam0", "cam1", "cam2"}) fake_lorq::add_camera(n);
  Init();
  for (const char* n : {"cam0", "cam1", "cam2"}) Open(n);
  ASSERT_EQ(lq_emc_uninit_plugin(), 1);
  EXPECT_EQ(lq_emc_error_code(), 0);
  // The fake numbers its cameras in the order they were added, so 0 to 2 are cam0 to cam2.
  for (int16_t i = 0; i < 3; ++i) EXPECT_FALSE(fake_lorq::camera(i)->open) << i;
  EXPECT_EQ(calvette::g_state.open_cameras.count, 0);
  EXPECT_EQ(calvette::g_state.camera_kinds.count, 0);
  int16_t h = 0;
  EXPECT_EQ(lq_emc_cam_open("cam0", &h), 0);
  EXPECT_EQ(lq_emc_error_code(), C90_EMC_NOT_INITED);
}

TEST_F(Lifecycle_test, UninitWithFailingClosesKeepsTheFirstCodes) {
  for (const char* n : {"cam0", "cam1", "cam2"}) fake_lorq::add_camera(n);
  Init();
  for (const char* n : {"cam0", "cam1", "cam2"}) Open(n);
  // Keeps the successful close of cam2 from changing the library's error code, so the value read
  // at the end comes from the failed closes.
  library().close_touches_error = false;
  library().next_error = 601;
  fake_lorq::fail_next("CloseCamera", 2);  // cam0 and cam1 fail with 601 and 602
  EXPECT_EQ(lq_emc_uninit_plugin(), 0);
  EXPECT_EQ(lq_emc_error_code(), C90_UNKNOWN_ERROR);
  // The second failure left 602 in the library, so 601 here means the first failure's code was put
  // back after the loop.
  EXPECT_EQ(Lorq_GetErrorCode(), 601);
  // A refused close does not stop the others: cam2 is still closed after two failures.
  EXPECT_EQ(fake_lorq::count_calls("CloseCamera"), 3);
  // The entries go even for cameras the library refused to close, which is why the second uninit
  // has no work left.
  EXPECT_EQ(calvette::g_state.open_cameras.count, 0);
  EXPECT_EQ(calvette::g_state.initialised, 1);
  // Still initialised: a second uninit finds nothing to close and succeeds.
  EXPECT_EQ(lq_emc_uninit_plugin(), 1);
}

// ---- Handles ------------------------------------------------------------------------------
TEST_F(Lifecycle_test, PluginHandlesFollowTheLibraryHandles) {
  for (const char* n : {"cam0", "cam1", "cam2"}) fake_lorq::add_camera(n);
  Init();
  // Library handle 0 becomes (0 + 1) << 8 = 0x0100 and 2 becomes 0x0300; the added one keeps 0
  // from being a valid plug-in handle.
  EXPECT_EQ(Open("cam0"), 0x0100);
  EXPECT_EQ(Open("cam2"), 0x0300);
  // 254 is the last library handle that fits: 255 << 8 = 0xFF00, while 255 would need 0x10000. As
  // int16_t the result is -256, so a negative handle can be valid and only -1 may be taken as the
  // failure mark.
  EXPECT_EQ(calvette::Plugin_handle_of(254), static_cast<int16_t>(0xFF00));
}

TEST_F(Lifecycle_test, The256thOpenIsOutOfRangeAndWritesMinusOne) {
  fake_lorq::add_camera("cam0");
  Init();
  // Opening one camera over and over fills the table, since each open adds an entry even when its
  // handle is already there.
  for (int i = 0; i < 255; ++i) ASSERT_EQ(Open("cam0"), 0x0100) << i;
  // Any value but -1 will do, so that the -1 expected below must have been written by the failed
  // open.
  int16_t h = 0x55;
  EXPECT_EQ(lq_emc_cam_open("cam0", &h), 0);
  EXPECT_EQ(lq_emc_error_code(), C90_OUT_OF_RANGE);
  EXPECT_EQ(h, -1);
  // Still 255, not 256: the full table is noticed before the library is called, so no camera is
  // left open without an entry.
  EXPECT_EQ(fake_lorq::count_calls("OpenCamera"), 255);
  // The same handle stands 255 times: each close takes the later entry.
  for (int i = 255; i > 0; --i) {
    ASSERT_EQ(lq_emc_cam_close(0x0100), 1);
    // One close removes one entry although all share the handle: 254 remain after the first, 0
    // after the last.
    ASSERT_EQ(calvette::g_state.open_cameras.count, i - 1);
  }
  EXPECT_EQ(lq_emc_cam_close(0x0100), 0);
  EXPECT_EQ(lq_emc_error_code(), C90_INVALID_HANDLE);
}

TEST_F(Lifecycle_test, CloseRemovesTheEntriesEvenWhenTheLibraryRefuses) {
  fake_lorq::add_camera("cam0");
  fake_lorq::add_camera("cam1");
  Init();
  const int16_t h0 = Open("cam0");
  const int16_t h1 = Open("cam1");
  // A result filed under 0, the library handle of cam0, to show that a close drops the camera's
  // calibration result together with its other entries.
  calvette::g_state.calibration_results.append({0, 12262026, -8500});
  fake_lorq::fail_next("CloseCamera");
  EXPECT_EQ(lq_emc_cam_close(h0), 0);
  EXPECT_EQ(lq_emc_error_code(), C90_UNKNOWN_ERROR);
  EXPECT_EQ(calvette::g_state.open_cameras.count, 1);
  // The entry of cam1 moves from index 1 to 0, so the used entries stay contiguous, and the freed
  // slot is set back to -1 in both handles.
  EXPECT_EQ(calvette::g_state.open_cameras.entries[0].handle, h1);
  EXPECT_EQ(calvette::g_state.open_cameras.entries[1].handle, -1);
  EXPECT_EQ(calvette::g_state.open_cameras.entries[1].library_handle, -1);
  EXPECT_EQ(calvette::g_state.camera_kinds.count, 1);
  // This table is keyed by the library handle: 1 for cam1, not its plug-in handle 0x0200.
  EXPECT_EQ(calvette::g_state.camera_kinds.entries[0].handle, 1);
  EXPECT_EQ(calvette::g_state.calibration_results.count, 0);
}

// ---- The steps of an open -------------------------------------------------------------------
// Each case spoils one step; the camera must be closed again (when the
// library had opened it), nothing left in the tables, -1 in the handle, the
// step's code in the cell and the library's code of the failure put back.
struct Open_case {
  const char* what;
  // Runs after the init and just before the open, so an injected failure is met by the open's own
  // calls.
  std::function<void(fake_lorq::Camera&)> spoil;
  int16_t code;
  // False only where the library's open itself fails, as there is then nothing to close.
  bool closed_again;
};

TEST_F(Lifecycle_test, OpenStepsFailInOrderAndCloseAgain) {
  using fake_lorq::Camera;
  // The rows follow the order of the open's steps. A failure set by name hits the next call of
  // that name: "GetParam" stops the EM gain query, not the later access query, and
  // "GetCameraObject" stops the lookup of the kind. The stored temperature, fetched by the second
  // such call, is therefore spoiled through its offered flag instead.
  const std::vector<Open_case> cases = {
      {"library open fails", [](Camera&) { fake_lorq::fail_next("OpenCamera"); }, C90_UNKNOWN_ERROR, false},
      {"EM gain query fails", [](Camera&) { fake_lorq::fail_next("GetParam"); }, C90_UNKNOWN_ERROR, true},
      {"EM gain not available",
       [](Camera& c) { c.params[{kLorqParamEmGain, kLorqAttrAvailable}] = 0; }, C90_CAMERA_NOT_SUPPORTED, true},
      {"capability query fails", [](Camera&) { fake_lorq::fail_next("GetCapability"); }, C90_UNKNOWN_ERROR, true},
      {"capability 2", [](Camera& c) { c.capability = 2; }, C90_CAMERA_NOT_SUPPORTED, true},
      {"capability 0", [](Camera& c) { c.capability = 0; }, C90_CAMERA_NOT_SUPPORTED, true},
      {"no camera object for the kind", [](Camera&) { fake_lorq::fail_next("GetCameraObject"); },
       C90_UNKNOWN_ERROR, true},
      {"stored temperature not offered", [](Camera& c) { c.controller_params[349].offered = false; },
       C90_UNKNOWN_ERROR, true},
      {"setpoint access read-only", [](Camera& c) { c.params[{kLorqParamSetpoint, kLorqAttrAccess}] = 1; },
       C90_PARAM_READONLY, true},
      {"setpoint write fails", [](Camera&) { fake_lorq::fail_next("SetParam"); }, C90_UNKNOWN_ERROR, true},
  };
  for (const Open_case& c : cases) {
    SCOPED_TRACE(c.what);
    fake_lorq::reset();
    calvette::g_state = {};
    // Taken after the reset, which discards the cameras of the previous row.
    Camera& cam = fake_lorq::add_camera("cam0");
    Init();
    // An injected failure reports 700, and the next line presets the same code for rows where the
    // plug-in itself refuses the camera. Both kinds of row can then share one expectation at the
    // end.
    library().next_error = 700;
    library().error = 700;  // a refused check leaves no code of its own
    c.spoil(cam);
    int16_t h = 0x55;
    EXPECT_EQ(lq_emc_cam_open("cam0", &h), 0);
    EXPECT_EQ(lq_emc_error_code(), c.code);
    EXPECT_EQ(h, -1);
    EXPECT_EQ(fake_lorq::count_calls("CloseCamera"), c.closed_again ? 1 : 0);
    EXPECT_FALSE(cam.open);
    EXPECT_EQ(Lorq_GetErrorCode(), 700);  // the close's own code was not left
    EXPECT_EQ(calvette::g_state.open_cameras.count, 0);
    EXPECT_EQ(calvette::g_state.camera_kinds.count, 0);
  }
}

TEST_F(Lifecycle_test, OpenSetsTheSetpointToTheStoredCalibrationTemperature) {
  fake_lorq::Camera& cam = fake_lorq::add_camera("cam0");
  // Has to be in place before the open, which reads it once and derives the setpoint from it.
  cam.controller_params[349].current = -62.5;
  Init();
  Open("cam0");
  // The setpoint is in hundredths of the stored unit: -62.5 x 100 = -6250.
  EXPECT_EQ((cam.params[{kLorqParamSetpoint, kLorqAttrCurrent}]), -6250);
  // The steps in their order.
  std::vector<std::string> order;
  // Name queries are left out, so their number and place can change without failing this test.
  for (const std::string& call : library().calls)
    if (call.rfind("GetCameraName", 0) != 0) order.push_back(call);
  // The number after the slash is the attribute: 8 asks whether EM gain is available, 7 reads the
  // setpoint's access and 0 writes its current value. The two GetCameraObject calls fetch the
  // camera's kind and then the stored temperature. The write comes last, so a camera refused by an
  // earlier step keeps its setpoint.
  const std::vector<std::string> expected = {
      "OpenCamera cam0",       "GetParam 0x06020219/8", "GetCapability",
      "GetCameraObject",       "GetCameraObject",       "GetParam 0x0102020E/7",
      "SetParam 0x0102020E/0=-6250",
  };
  EXPECT_EQ(order, expected);
}

}  // namespace

// libLorq32: the cameras of "lorq.ini" (count, names, open, close, reopen),
// the controller object and the capability of the simulated Dasku heads.
#include <cstring>

#include "core/controller_object.h"
#include "lorq_fixture.h"

namespace {

// ---- Cameras of "lorq.ini" ------------------------------------------------------------------

TEST_F(LorqTest, CamerasAreTheIniEntriesInFileOrder) {
  Install({.cameras = {{.name = "first", .driver = "zygige"},
                       {.name = "not a camera", .type = 0, .driver = "zygige"},
                       {.name = "second", .driver = "zygige"},
                       {.name = "no driver", .driver = ""},
                       {.name = "behind the end", .driver = "zygige"}}});
  ASSERT_EQ(Lorq_OpenLibrary(), 1);
  int16_t count = -1;
  ASSERT_EQ(Lorq_GetCameraCount(&count), 1);
  EXPECT_EQ(count, 3) << "Type 0 is no camera; the list ends after an entry without a driver";
  const char* const names[] = {"first", "second", "no driver"};
  for (int16_t n = 0; n < 3; ++n) {
    char name[32];
    std::memset(name, 'x', sizeof name);
    ASSERT_EQ(Lorq_GetCameraName(n, name), 1);
    EXPECT_STREQ(name, names[n]);
  }
  char name[32] = "kept";
  EXPECT_EQ(Lorq_GetCameraName(3, name), 0);
  EXPECT_EQ(Lorq_GetErrorCode(), kLorqErrNoCamera);
  EXPECT_EQ(Lorq_GetCameraName(-1, name), 0);
  EXPECT_STREQ(name, "kept");
}

TEST_F(LorqTest, NamesAreCutToTheirBuffer) {
  const std::string longer(40, 'n');
  Install({.cameras = {{.name = longer, .driver = "zygige"}}});
  ASSERT_EQ(Lorq_OpenLibrary(), 1);
  char name[40];
  std::memset(name, 'x', sizeof name);
  ASSERT_EQ(Lorq_GetCameraName(0, name), 1);
  EXPECT_EQ(std::strlen(name), 31u);
  EXPECT_EQ(name[32], 'x') << "nothing written past 32 bytes";
}

TEST_F(LorqTest, WithoutIniThereAreNoCameras) {
  ASSERT_EQ(Lorq_OpenLibrary(), 1);
  int16_t count = -1;
  ASSERT_EQ(Lorq_GetCameraCount(&count), 1);
  EXPECT_EQ(count, 0);
  int16_t h = 5;
  EXPECT_EQ(Lorq_OpenCamera("any", &h, 0), 0);
  EXPECT_EQ(Lorq_GetErrorCode(), kLorqErrNoCamera);
  EXPECT_EQ(h, 5);
}

// Calls before the library is open, with null pointers, on bad handles.
struct Refusal {
  const char* name;
  int16_t (*call)();
  int16_t error;
};
char g_name[32];
int16_t g_word;
const Refusal kRefusals[] = {
    {"count_closed", [] { return Lorq_GetCameraCount(&g_word); }, kLorqErrNotOpen},
    {"name_closed", [] { return Lorq_GetCameraName(0, g_name); }, kLorqErrNotOpen},
    {"open_closed", [] { return Lorq_OpenCamera("dasku0", &g_word, 0); }, kLorqErrNotOpen},
    {"close_closed", [] { return Lorq_CloseCamera(0); }, kLorqErrNotOpen},
    {"sequencing_closed", [] { return Lorq_StartSequencing(); }, kLorqErrNotOpen},
    {"close_library_closed", [] { return Lorq_CloseLibrary(); }, kLorqErrNotOpen},
    {"text_null", [] { return Lorq_GetErrorText(0, nullptr); }, kLorqErrNullPointer},
    {"free_foreign", [] { return Lorq_Free(&g_word, 0); }, kLorqErrBadBlock},
    {"free_null", [] { return Lorq_Free(nullptr, 0); }, kLorqErrBadBlock},
};

class LorqRefusal : public LorqTest, public testing::WithParamInterface<Refusal> {};

TEST_P(LorqRefusal, FailsWithItsCode) {
  Lorq_SetErrorCode(0);
  EXPECT_EQ(GetParam().call(), 0);
  EXPECT_EQ(Lorq_GetErrorCode(), GetParam().error);
}

INSTANTIATE_TEST_SUITE_P(Closed, LorqRefusal, testing::ValuesIn(kRefusals),
                         [](const testing::TestParamInfo<Refusal>& i) { return std::string(i.param.name); });

// ---- Opening the simulated Dasku heads -----------------------------------------------------------

class LorqDasku : public LorqTest, public testing::WithParamInterface<int32_t> {};

TEST_P(LorqDasku, OpensTheHeadOfItsEntryAsItsController) {
  Install_dasku({GetParam()});
  const int16_t h = Open("dasku0");
  EXPECT_EQ(h, 0) << "the handle is the camera's number";
  void* object = nullptr;
  ASSERT_EQ(Lorq_GetCameraObject(h, &object), 1);
  auto* o = static_cast<Controller_object*>(object);
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(call_slot<int32_t>(o, kGet_controller_type), GetParam());
  EXPECT_NE(o->status & kObjStatusProgrammed, 0) << "opened and programmed";
  EXPECT_TRUE(Head()->configured());
  int16_t supported = -1;
  ASSERT_EQ(Lorq_GetCapability(h, &supported), 1);
  EXPECT_EQ(supported, 1);
  EXPECT_EQ(Lorq_open_cameras(), 1);
  ASSERT_EQ(Lorq_CloseCamera(h), 1);
  EXPECT_EQ(Lorq_open_cameras(), 0);
  EXPECT_EQ(Lorq_GetCameraObject(h, &object), 0);
  EXPECT_EQ(Lorq_GetErrorCode(), kLorqErrBadHandle);
}

INSTANTIATE_TEST_SUITE_P(Types, LorqDasku, testing::Values(28, 35));

TEST_F(LorqTest, TwoCamerasHaveTheirOwnHandlesAndControllers) {
  Install_dasku({28, 35});
  const int16_t a = Open("dasku0");
  int16_t b = -1;
  ASSERT_EQ(Lorq_OpenCamera("dasku1", &b, 0), 1) << Lorq_GetErrorCode();
  EXPECT_EQ(a, 0);
  EXPECT_EQ(b, 1);
  void *oa = nullptr, *ob = nullptr;
  ASSERT_EQ(Lorq_GetCameraObject(a, &oa), 1);
  ASSERT_EQ(Lorq_GetCameraObject(b, &ob), 1);
  EXPECT_NE(oa, ob);
  EXPECT_EQ(call_slot<int32_t>(static_cast<Controller_object*>(oa), kGet_controller_type), 28);
  EXPECT_EQ(call_slot<int32_t>(static_cast<Controller_object*>(ob), kGet_controller_type), 35);
  // Closing one leaves the other working.
  ASSERT_EQ(Lorq_CloseCamera(a), 1);
  int16_t supported = 0;
  EXPECT_EQ(Lorq_GetCapability(b, &supported), 1);
  EXPECT_EQ(supported, 1);
}

TEST_F(LorqTest, ReopeningGivesTheSameHandle) {
  Install_dasku({28});
  const int16_t h = Open("dasku0");
  void* first = nullptr;
  ASSERT_EQ(Lorq_GetCameraObject(h, &first), 1);
  int16_t again = -1;
  ASSERT_EQ(Lorq_OpenCamera("dasku0", &again, 0), 1);
  EXPECT_EQ(again, h);
  void* same = nullptr;
  ASSERT_EQ(Lorq_GetCameraObject(again, &same), 1);
  EXPECT_EQ(same, first) << "an open camera is not opened twice";
  ASSERT_EQ(Lorq_CloseCamera(h), 1);
  EXPECT_EQ(Lorq_CloseCamera(h), 0);
  EXPECT_EQ(Lorq_GetErrorCode(), kLorqErrBadHandle);
  ASSERT_EQ(Lorq_OpenCamera("dasku0", &again, 0), 1);
  EXPECT_EQ(again, h) << "after a close";
}

TEST_F(LorqTest, ACameraWithoutItsHeadDoesNotOpen) {
  Install({.cameras = {{.name = "gone", .type = 28, .driver = "zygige", .id = "NOBODY"}}});
  ASSERT_EQ(Lorq_OpenLibrary(), 1);
  int16_t h = -1;
  EXPECT_EQ(Lorq_OpenCamera("gone", &h, 0), 0);
  EXPECT_EQ(Lorq_GetErrorCode(), kLorqErrOpenFailed);
  EXPECT_EQ(h, -1);
  EXPECT_EQ(Lorq_open_cameras(), 0);
}

TEST_F(LorqTest, ClosingTheLibraryClosesItsCameras) {
  Install_dasku({28, 35});
  Open("dasku0");
  int16_t b = -1;
  ASSERT_EQ(Lorq_OpenCamera("dasku1", &b, 0), 1);
  EXPECT_EQ(Lorq_open_cameras(), 2);
  ASSERT_EQ(Lorq_CloseLibrary(), 1);
  EXPECT_EQ(Lorq_open_cameras(), 0);
  ASSERT_EQ(Lorq_OpenLibrary(), 1);
  int16_t h = -1;
  EXPECT_EQ(Lorq_OpenCamera("dasku1", &h, 0), 1) << "opens again after the library's reopen";
  EXPECT_EQ(h, 1);
}

}  // namespace

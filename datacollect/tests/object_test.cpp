// The data-collection object: constructors by interface kind, the exports'
// null-object answers, the long-parameter space and the version exports.
#include <gtest/gtest.h>

#include <cstring>
#include <set>

#include "datacollect/kelda.h"
#include "object.h"
#include "platform/device.h"
#include "platform/sync.h"

namespace {

// The system version is shared by the whole process and some tests change it, so it is set to NT
// 5.1 both before and after each test. Objects kept in dc are destroyed by TearDown; those a test
// holds in a local variable it destroys itself.
class KeldaObjectTest : public ::testing::Test {
 protected:
  void SetUp() override { os::set_system_version({os::kPlatformNt, 5, 1}); }
  void TearDown() override {
    if (dc) Kelda_Destroy(dc);
    os::set_system_version({os::kPlatformNt, 5, 1});
  }
  Datacollect_object* dc = nullptr;
};

TEST_F(KeldaObjectTest, AnObjectForEachKindWithADataPathAndNullForTheRest) {
  // The loop runs past the highest kind listed, 24, and compares both ways: a listed kind that
  // gives null fails, and so does an unlisted one that gives an object.
  const std::set<uint32_t> with_path = {2, 4, 7, 8, 11, 15, 17, 20, 22, 23, 24};
  for (uint32_t kind = 0; kind <= 40; ++kind) {
    SCOPED_TRACE(kind);
    Datacollect_object* made = Kelda_Create_datacollect_object(kind, kModeSequential);
    EXPECT_EQ(made != nullptr, with_path.count(kind) == 1);
    if (made) {
      // Fresh from the base: the mode given, one frame per group, status 0.
      EXPECT_EQ(made->mode, uint32_t{kModeSequential});
      uint32_t v = 0;
      EXPECT_EQ(Kelda_GetLongParam(made, kDcFramesPerGroup, &v), 1u);
      EXPECT_EQ(v, 1u);
      EXPECT_EQ(made->frames_ready, 0u);
      EXPECT_EQ(made->status, 0u);
      EXPECT_EQ(Kelda_Destroy(made), 0u);
    }
  }
  EXPECT_EQ(Kelda_Create_datacollect_object(0xFFFFFFFFu, 2), nullptr);
}

TEST_F(KeldaObjectTest, SystemVersionGivesTheDriverFamily) {
  struct Case {
    os::SystemVersion version;
    uint32_t os_kind;
  } cases[] = {
      {{os::kPlatformWin9x, 4, 10}, 1},
      {{os::kPlatformNt, 4, 0}, 3},
      {{os::kPlatformNt, 5, 0}, 4},
      {{os::kPlatformNt, 6, 1}, 4},
  };
  for (const Case& c : cases) {
    // The version must be set before the object is created, since os_kind is checked on the fresh
    // object with no other call in between.
    os::set_system_version(c.version);
    Datacollect_object* made = Kelda_Create_datacollect_object(kKindDemo, 2);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->os_kind, c.os_kind);
    Kelda_Destroy(made);
  }
}

TEST_F(KeldaObjectTest, EveryExportGivenANullObjectAnswersZeroAndTouchesNothing) {
  // The outputs start with a recognisable pattern and address points at frames, so a write through
  // any of them shows in the checks at the end.
  const uint32_t sentinel = 0xA5A5A5A5u;
  uint32_t frames = sentinel, value = sentinel;
  void* address = &frames;
  // The count and the lookup by name below show that Kelda_SetUserEvent created no event before it
  // noticed the null object.
  const int events_before = os::open_event_handles();
  EXPECT_EQ(Kelda_SetPhysicalPort(nullptr, nullptr), 0u);
  EXPECT_EQ(Kelda_Initialize(nullptr), 0u);
  EXPECT_EQ(Kelda_Enable(nullptr), 0u);
  EXPECT_EQ(Kelda_Disable(nullptr), 0u);
  EXPECT_EQ(Kelda_CheckData(nullptr, &frames), 0u);
  EXPECT_EQ(Kelda_LockFrameData(nullptr, &address), 0u);
  EXPECT_EQ(Kelda_UnlockFrameData(nullptr, 0), 0u);
  EXPECT_EQ(Kelda_SetUserEvent(nullptr, 0, 1, 0, "KeldaNull", 7), 0u);
  EXPECT_EQ(Kelda_SetLongParam(nullptr, kDcPixelsPerFrame, 5), 0u);
  EXPECT_EQ(Kelda_GetLongParam(nullptr, kDcPixelsPerFrame, &value), 0u);
  EXPECT_EQ(Kelda_Destroy(nullptr), 0u);
  EXPECT_EQ(frames, sentinel);
  EXPECT_EQ(value, sentinel);
  EXPECT_EQ(address, static_cast<void*>(&frames));
  EXPECT_EQ(os::open_event_handles(), events_before);
  EXPECT_EQ(os::open_event("KeldaNull"), 0u);
}

TEST_F(KeldaObjectTest, LongParametersReadBackWhatWasSet) {
  dc = Kelda_Create_datacollect_object(kKindPciInitiator, kModeSequential);
  ASSERT_NE(dc, nullptr);
  // The rows run in order on one object and some depend on earlier ones. Bytes per pixel comes
  // first, so 1000 pixels read back as 1000 * 2 = 2000 bytes, and the host buffer is switched on
  // before its size is set, or the size would read 0.
  struct Case {
    uint32_t id, value, expected;
  } cases[] = {
      {kDcBytesPerPixel, 2, 2},
      {kDcPixelsPerFrame, 1000, 2000},  // read back as bytes per frame
      {kDcParam5, 0x12345678, 0x12345678},
      {kDcFramesPerGroup, 3, 3},
      {kDcBoard, 3, 2},  // 1-based in, 0-based out
      {kDcFrameInfoBytes, 2, 2},
      {kDcParam15, 15, 15},
      {kDcParam16, 16, 16},
      {kDcUserFieldB, 0xB0B0, 0xB0B0},
      {kDcUserFieldA, 0xA0A0, 0xA0A0},
      {kDcImageRows, 480, 480},
      {kDcImageColumns, 640, 640},
      {kDcInfoIncluded, 1, 1},
      {kDcUserBufferOn, 1, 1},
      {kDcUserBufferBytes, 4096, 4096},
      {kDcDemoPattern, 4, 4},
      {kDcRowOffset, 12, 12},
      {kDcColumnOffset, 34, 34},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(Kelda_SetLongParam(dc, c.id, c.value), 1u);
    uint32_t out = 0;
    EXPECT_EQ(Kelda_GetLongParam(dc, c.id, &out), 1u);
    EXPECT_EQ(out, c.expected);
  }
  // The two user fields do not mix.
  uint32_t a = 0, b = 0;
  // The loop reads each field straight after setting it, which would miss a later write spilling
  // into an earlier field. Reading both again once both are set catches that.
  Kelda_GetLongParam(dc, kDcUserFieldA, &a);
  Kelda_GetLongParam(dc, kDcUserFieldB, &b);
  EXPECT_EQ(a, 0xA0A0u);
  EXPECT_EQ(b, 0xB0B0u);
  // Mode and the demo sensor size are set only; 21 and 22 are stored.
  EXPECT_EQ(Kelda_SetLongParam(dc, kDcMode, kModeNewest), 1u);
  // These values are checked in the object's own members, as the getter does not serve them.
  EXPECT_EQ(dc->mode, uint32_t{kModeNewest});
  EXPECT_EQ(Kelda_SetLongParam(dc, kDcSensorRows, 256), 1u);
  EXPECT_EQ(Kelda_SetLongParam(dc, kDcSensorColumns, 1024), 1u);
  EXPECT_EQ(dc->sensor_rows, 256u);
  EXPECT_EQ(dc->sensor_columns, 1024u);
}

TEST_F(KeldaObjectTest, UnhandledIdsReturnZeroAndChangeNothing) {
  dc = Kelda_Create_datacollect_object(kKindDemo, kModeSequential);
  ASSERT_NE(dc, nullptr);
  auto* before = new Datacollect_object;
  // The snapshot is a raw copy of the bytes, padding included, so the memcmp after the loop
  // notices a change in any field without naming it.
  std::memcpy(static_cast<void*>(before), dc, sizeof *dc);
  for (uint32_t id : {0u, 3u, 7u, 10u, 12u, 13u, 23u, 24u, 25u, 37u, 100u, 0xFFFFFFFFu}) {
    SCOPED_TRACE(id);
    EXPECT_EQ(Kelda_SetLongParam(dc, id, 77), 0u);
  }
  EXPECT_EQ(std::memcmp(before, dc, sizeof *dc), 0);
  // This list differs from the setter's: 21 and 22, for example, can be set but not read, while 13
  // and 23 are refused by the setter and belong to the getter.
  for (uint32_t id : {0u, 7u, 8u, 21u, 22u, 25u, 32u, 33u, 34u, 37u, 100u}) {
    SCOPED_TRACE(id);
    uint32_t out = 0x5A5A5A5A;
    // Refilled on each pass, so a write by any single id is seen.
    EXPECT_EQ(Kelda_GetLongParam(dc, id, &out), 0u);
    EXPECT_EQ(out, 0x5A5A5A5Au);
  }
  // No buffer yet: its size answers 0 with result 0 (13) and result 1 (23).
  uint32_t out = 9;
  EXPECT_EQ(Kelda_GetLongParam(dc, kDcBufferBytes, &out), 0u);
  EXPECT_EQ(Kelda_GetLongParam(dc, kDcBufferBytesAlso, &out), 1u);
  EXPECT_EQ(out, 0u);
  // The id is one the getter handles; the null output pointer alone makes it answer 0.
  EXPECT_EQ(Kelda_GetLongParam(dc, kDcPixelsPerFrame, nullptr), 0u);
  delete before;
}

TEST_F(KeldaObjectTest, TheHostBufferAddressAndSize) {
  dc = Kelda_Create_datacollect_object(kKindPciInitiator, kModeSequential);
  ASSERT_NE(dc, nullptr);
  // The size is ignored while the host buffer is off.
  EXPECT_EQ(Kelda_SetLongParam(dc, kDcUserBufferBytes, 8192), 1u);
  // Starts at 1 so that the 0 expected below must have been written by the call.
  uint32_t v = 1;
  Kelda_GetLongParam(dc, kDcUserBufferBytes, &v);
  EXPECT_EQ(v, 0u);
  dc->buffer_address = 0x00500000;  // as if the driver's buffer were mapped there
  Kelda_SetLongParam(dc, kDcUserBufferOn, 1);
  Kelda_SetLongParam(dc, kDcUserBuffer, 0x00700000);
  // The same 8192 that was dropped above is kept now, because the switch was turned on first.
  Kelda_SetLongParam(dc, kDcUserBufferBytes, 8192);
  Kelda_GetLongParam(dc, kDcUserBuffer, &v);
  EXPECT_EQ(v, 0x00700000u);
  Kelda_GetLongParam(dc, kDcUserBufferBytes, &v);
  EXPECT_EQ(v, 8192u);
  // Handing back the driver's own buffer turns the host buffer off.
  EXPECT_EQ(Kelda_SetLongParam(dc, kDcUserBuffer, 0x00500000), 1u);
  Kelda_GetLongParam(dc, kDcUserBufferOn, &v);
  EXPECT_EQ(v, 0u);
  Kelda_GetLongParam(dc, kDcUserBuffer, &v);
  EXPECT_EQ(v, 0u);
}

// No simulated card is set up, so requests have no driver to answer them. The three versions give
// os_kind 1, 3 and 4, and the expected results depend on that value.
TEST_F(KeldaObjectTest, DriverRequestsWithoutADriverFailAndLeaveTheObject) {
  struct Case {
    os::SystemVersion version;
  } cases[] = {{{os::kPlatformWin9x, 4, 10}}, {{os::kPlatformNt, 4, 0}}, {{os::kPlatformNt, 5, 1}}};
  for (const Case& c : cases) {
    os::set_system_version(c.version);
    Datacollect_object* made = Kelda_Create_datacollect_object(kKindPciInitiator, kModeSequential);
    ASSERT_NE(made, nullptr);
    SCOPED_TRACE(made->os_kind);
    // The driver register pair: only on the virtual driver, and there is none.
    EXPECT_EQ(Kelda_SetLongParam(made, kDcDriverRegister, 5), 0u);
    // The value is stored in the object even though the call reports failure, so a result of 0
    // does not mean that nothing changed.
    EXPECT_EQ(made->register_value, 5u);
    uint32_t v = 0x77;
    EXPECT_EQ(Kelda_GetLongParam(made, kDcDriverRegister, &v), 0u);
    // A failed read leaves the caller's variable alone, unlike the driver version below, which
    // reports success and writes 0.
    EXPECT_EQ(v, 0x77u);
    // The driver version reads 0 when the request fails.
    EXPECT_EQ(Kelda_GetLongParam(made, kDcDriverVersion, &v), 1u);
    EXPECT_EQ(v, 0u);
    // The buffer address: on Windows 9x the query fails and leaves the value.
    v = 0x77;
    // For os_kind 1 the result is 0 and v keeps 0x77; for 3 and 4 the result is 1 and v becomes 0.
    EXPECT_EQ(Kelda_GetLongParam(made, kDcBufferAddress, &v), made->os_kind == 1 ? 0u : 1u);
    EXPECT_EQ(v, made->os_kind == 1 ? 0x77u : 0u);
    // The forwarded parameters report success off Windows 2000 and fail there.
    EXPECT_EQ(Kelda_SetLongParam(made, kDcForward34, 1), made->os_kind == 4 ? 0u : 1u);
    EXPECT_EQ(Kelda_SetLongParam(made, kDcForward33, 1), made->os_kind == 4 ? 0u : 1u);
    EXPECT_EQ(Kelda_SetLongParam(made, kDcForward32, 1), made->os_kind == 4 ? 0u : 1u);
    // Binding no port fails; binding is otherwise always reported done.
    EXPECT_EQ(made->slot.set_physical_port(made, nullptr), 0u);
    EXPECT_EQ(Kelda_SetPhysicalPort(made, nullptr), 1u);
    Kelda_Destroy(made);
  }
}

TEST(KeldaVersionTest, SelectorsSixAndSevenOnly) {
  for (uint32_t which = 0; which < 40; ++which) {
    SCOPED_TRACE(which);
    char text[32];
    // Filling the text with 'x' shows whether a refused selector wrote to it.
    std::memset(text, 'x', sizeof text);
    uint32_t n = Kelda_Get_DLLVersionString(which, text);
    uint32_t number = 0xDEAD;
    uint32_t r = Kelda_Get_DLLVersion(which, &number);
    if (which == 6 || which == 7) {
      EXPECT_EQ(n, 8u);
      EXPECT_STREQ(text, "2.6.24.0");
      EXPECT_EQ(r, 8u);
      // The same version with two decimal digits for each part after the first: 2, 06, 24, 00.
      EXPECT_EQ(number, 2062400u);
    } else {
      EXPECT_EQ(n, 0u);
      EXPECT_EQ(text[0], 'x');
      EXPECT_EQ(r, 0u);
      // The two exports differ for a refused selector: the text is left as it was, but the number
      // is overwritten with 0.
      EXPECT_EQ(number, 0u);
    }
  }
  // Selector 6 is valid, so the 0 here comes from the null output pointer.
  EXPECT_EQ(Kelda_Get_DLLVersionString(6, nullptr), 0u);
  EXPECT_EQ(Kelda_Get_DLLVersion(6, nullptr), 0u);
}

}  // namespace

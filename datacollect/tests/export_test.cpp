// The shared library's export surface: its fourteen names and nothing inside, and a
// demo acquisition through them.
#include <gtest/gtest.h>

#include <cstdint>

#include "datacollect/kelda.h"
#include "platform/os.h"

namespace {

TEST(KeldaExports, TheLibraryExportsItsFourteenNames) {
  static int anchor;
  void* lib = os::load_library_beside(&anchor, "Kelda32");
  ASSERT_NE(lib, nullptr);
  for (const char* name :
       {"Kelda_Create_datacollect_object", "Kelda_SetPhysicalPort", "Kelda_Initialize", "Kelda_Enable",
        "Kelda_Disable", "Kelda_CheckData", "Kelda_LockFrameData", "Kelda_UnlockFrameData", "Kelda_SetUserEvent",
        "Kelda_SetLongParam", "Kelda_GetLongParam", "Kelda_Destroy", "Kelda_Get_DLLVersion",
        "Kelda_Get_DLLVersionString"})
    EXPECT_NE(os::find_symbol(lib, name), nullptr) << name;
  // Internal routines stay inside.
  EXPECT_EQ(os::find_symbol(lib, "_ZN5kelda15base_initializeEP18Datacollect_objectj"), nullptr);
  EXPECT_EQ(os::find_symbol(lib, "_ZN5kelda10demo_pixelEjjjjj"), nullptr);
  os::free_library(lib);
}

TEST(KeldaExports, ADemoFrameThroughTheSharedLibrary) {
  Datacollect_object* dc = Kelda_Create_datacollect_object(kKindDemoPort, kModeNewest);
  ASSERT_NE(dc, nullptr);
  Kelda_SetLongParam(dc, kDcPixelsPerFrame, 16);
  Kelda_SetLongParam(dc, kDcBytesPerPixel, 2);
  Kelda_SetLongParam(dc, kDcImageRows, 4);
  Kelda_SetLongParam(dc, kDcImageColumns, 4);
  Kelda_SetLongParam(dc, kDcDemoPattern, 3);
  ASSERT_EQ(Kelda_Initialize(dc), 1u);
  ASSERT_EQ(Kelda_Enable(dc), 1u);
  uint32_t frames = 0, bytes = 0;
  EXPECT_EQ(Kelda_CheckData(dc, &frames), uint32_t{kStatusNewFrame});
  EXPECT_EQ(Kelda_GetLongParam(dc, kDcPixelsPerFrame, &bytes), 1u);
  EXPECT_EQ(bytes, 32u);
  void* frame = nullptr;
  Kelda_LockFrameData(dc, &frame);
  ASSERT_NE(frame, nullptr);
  const auto* px = static_cast<const uint16_t*>(frame);
  EXPECT_EQ(px[0], 0u);
  EXPECT_EQ(px[5], 2u);   // x 1 + y 1
  EXPECT_EQ(px[15], 6u);  // x 3 + y 3
  Kelda_UnlockFrameData(dc, 0);
  EXPECT_EQ(Kelda_Disable(dc), 1u);
  EXPECT_EQ(Kelda_Destroy(dc), 0u);
  uint32_t version = 0;
  EXPECT_EQ(Kelda_Get_DLLVersion(7, &version), 8u);
  EXPECT_EQ(version, 2062400u);
}

}  // namespace

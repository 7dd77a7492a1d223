// A stand-in for the sensor-chip database used by the binding tests. Built
// twice: complete (all ten entry points, version text "9.8.7.6" for selectors
// 25 and 26) and, with WENDEL_STUB_INCOMPLETE, without Wendel_GenCleanedUpChipDB.
#include <cstdint>
#include <cstring>

#include "platform/export.h"

namespace {
const char kVersion[] = "9.8.7.6";
int32_t g_calls = 0;
}  // namespace

// An address inside this library: the tests load the chip database beside it.
VX_EXPORT int32_t Stub_anchor() { return g_calls; }

VX_EXPORT int16_t Wendel_CheckHighSpdPos(int32_t chip) { ++g_calls; return chip == 26 ? 1 : 0; }
VX_EXPORT int32_t Wendel_GetCurChipInfo(int32_t chip, const void** out) {
  ++g_calls;
  if (out) *out = nullptr;
  return 0;
}
VX_EXPORT int32_t Wendel_GetCurChipTimingInfo(int32_t chip, const void** out) { return Wendel_GetCurChipInfo(chip, out); }
VX_EXPORT int32_t Wendel_GetCurChipNameInfo(int32_t chip, const void** out) { return Wendel_GetCurChipInfo(chip, out); }
VX_EXPORT int32_t Wendel_GetEnumSupportedCCD(int32_t type, int32_t index) { ++g_calls; return 0; }
VX_EXPORT int16_t Wendel_GetNumOfSupportedCCD(int32_t type) { ++g_calls; return 0; }
VX_EXPORT int32_t Wendel_Get_DLLVersionString(int32_t selector, char* buffer) {
  ++g_calls;
  if (selector != 25 && selector != 26) return 0;
  std::memcpy(buffer, kVersion, sizeof kVersion);
  return static_cast<int32_t>(sizeof kVersion - 1);
}
VX_EXPORT int32_t Wendel_Get_DLLVersion(int32_t selector, int32_t* number) {
  char text[20];
  int32_t n = Wendel_Get_DLLVersionString(selector, text);
  *number = n ? 9080706 : 0;
  return n;
}
VX_EXPORT int16_t Wendel_IsChipSupportedBy(int32_t type, int32_t chip) { ++g_calls; return 0; }
#ifndef WENDEL_STUB_INCOMPLETE
VX_EXPORT int32_t Wendel_GenCleanedUpChipDB(int32_t mask, int32_t options) { ++g_calls; return 1; }
#endif

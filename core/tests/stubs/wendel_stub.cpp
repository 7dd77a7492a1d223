// A stand-in for the sensor-chip database used by the binding tests. Built
// twice: complete (all ten entry points, version text "9.8.7.6" for selectors
// 25 and 26) and, with WENDEL_STUB_INCOMPLETE, without Wendel_GenCleanedUpChipDB.
#include <cstring>

#include "chipdb/wendel.h"
#include "platform/export.h"

namespace {
const char kVersion[] = "9.8.7.6";
}  // namespace

// An address inside this library: the tests load the chip database beside it.
VX_EXPORT int32_t Stub_anchor() { return 0; }

int16_t Wendel_CheckHighSpdPos(int32_t chip) { return chip == 26 ? 1 : 0; }
int16_t Wendel_GetCurChipInfo(int32_t chip, const Chip_info_record** record) {
  if (record != nullptr) *record = nullptr;
  return 0;
}
int16_t Wendel_GetCurChipTimingInfo(int32_t chip, const Chip_timing_record** record) {
  if (record != nullptr) *record = nullptr;
  return 0;
}
int16_t Wendel_GetCurChipNameInfo(int32_t chip, const Chip_name_record** record) {
  if (record != nullptr) *record = nullptr;
  return 0;
}
int32_t Wendel_GetEnumSupportedCCD(int32_t controller_type, int32_t index) { return 0; }
int16_t Wendel_GetNumOfSupportedCCD(int32_t controller_type) { return 0; }
int32_t Wendel_Get_DLLVersionString(int32_t selector, char* buffer) {
  if ((selector != 25 && selector != 26) || buffer == nullptr) return 0;
  std::memcpy(buffer, kVersion, sizeof kVersion);
  return static_cast<int32_t>(sizeof kVersion - 1);
}
int32_t Wendel_Get_DLLVersion(int32_t selector, uint32_t* number) {
  char text[20];
  int32_t n = Wendel_Get_DLLVersionString(selector, text);
  *number = n ? 9080706u : 0u;
  return n;
}
int16_t Wendel_IsChipSupportedBy(int32_t controller_type, int32_t chip) { return 0; }
#ifndef WENDEL_STUB_INCOMPLETE
int32_t Wendel_GenCleanedUpChipDB(uint32_t camera_mask, uint32_t options) { return 0; }
#endif

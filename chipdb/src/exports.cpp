// The exported entry points of Wendel.
#include <cstring>

#include "chip_tables.h"
#include "platform/export.h"
#include "platform/os.h"

using namespace wendel;

namespace {

// Only the low 16 bits of a chip or type argument count, taken as signed.
int16_t low16(int32_t value) { return static_cast<int16_t>(value & 0xFFFF); }

constexpr int kVersionTextSize = 20;  // characters including the terminator

}  // namespace

// The record is found by the low 16 bits, so 0x10010 is looked up as chip 16. The test looks at
// the 0x02 bit alone: a chip that also has the full-frame bit still gives 1.
VX_EXPORT int16_t Wendel_CheckHighSpdPos(int32_t chip) {
  const Chip_info_record* info = find_info(low16(chip));
  return info != nullptr && (info->readout & kFrameTransfer) != 0 ? 1 : 0;
}

// On a miss the caller's pointer is overwritten with null, so an earlier record does not survive a
// failed lookup.
VX_EXPORT int16_t Wendel_GetCurChipInfo(int32_t chip, const Chip_info_record** record) {
  if (record == nullptr) return 0;
  *record = find_info(low16(chip));
  return *record != nullptr ? 1 : 0;
}

VX_EXPORT int16_t Wendel_GetCurChipTimingInfo(int32_t chip, const Chip_timing_record** record) {
  if (record == nullptr) return 0;
  *record = find_timing(low16(chip));
  return *record != nullptr ? 1 : 0;
}

VX_EXPORT int16_t Wendel_GetCurChipNameInfo(int32_t chip, const Chip_name_record** record) {
  if (record == nullptr) return 0;
  *record = find_name(low16(chip));
  return *record != nullptr ? 1 : 0;
}

// Uses the same bit test and table as Wendel_GetNumOfSupportedCCD, so the indexes 0 to that count
// minus 1 give a chip each.
VX_EXPORT int32_t Wendel_GetEnumSupportedCCD(int32_t controller_type, int32_t index) {
  uint32_t bit = support_bit(controller_type);
  if (bit == 0 || index < 0) return 0;
  int32_t seen = 0;
  for (const Chip_info_record& row : kChipInfo) {
    if ((row.support & bit) == 0) continue;
    if (seen == index) return row.chip;
    ++seen;
  }
  return 0;
}

VX_EXPORT int16_t Wendel_GetNumOfSupportedCCD(int32_t controller_type) {
  uint32_t bit = support_bit(controller_type);
  if (bit == 0) return 0;
  // At most kChipInfoRows (189) can be counted, well within 16 bits.
  int16_t count = 0;
  for (const Chip_info_record& row : kChipInfo)
    if ((row.support & bit) != 0) ++count;
  return count;
}

VX_EXPORT int32_t Wendel_Get_DLLVersionString(int32_t selector, char* buffer) {
  if (buffer == nullptr) return 0;
  switch (selector) {
    case 25: return load_string(48, buffer, kVersionTextSize);
    case 26: return load_string(49, buffer, kVersionTextSize);
    default: return 0;
  }
}

VX_EXPORT int32_t Wendel_Get_DLLVersion(int32_t selector, uint32_t* number) {
  if (number == nullptr) return 0;
  *number = 0;
  // Sized for the full copy that the text call may make.
  char text[kVersionTextSize] = {};
  int32_t result = Wendel_Get_DLLVersionString(selector, text);
  // An unknown selector leaves the number at the 0 set above.
  if (result != 0) *number = fold_version(text);
  return result;
}

// The first row with the number decides; later rows are not consulted.
VX_EXPORT int16_t Wendel_IsChipSupportedBy(int32_t controller_type, int32_t chip) {
  uint32_t bit = support_bit(controller_type);
  if (bit == 0) return 0;
  // The chip counts in full here: a number outside 16 bits matches no row.
  for (const Chip_info_record& row : kChipInfo)
    if (int32_t(row.chip) == chip) return (row.support & bit) != 0 ? 1 : 0;
  return 0;
}

VX_EXPORT int32_t Wendel_GenCleanedUpChipDB(uint32_t camera_mask, uint32_t options) {
  FILE* file = os::open_host_file("ccdlistWS.db", "w");
  if (file == nullptr) return -1;  // nothing written
  int written = write_chip_list(file, camera_mask, options);
  // Closes the file even after a failed write, and keeps the result because the last buffered text
  // is flushed here.
  int closed = std::fclose(file);
  // A write failure takes precedence over the result of the close.
  return written != 0 ? written : closed;
}

// A stand-in for the sensor-chip database's name lookup, loaded by name by the
// tests in place of the real library. Its "not found" answer carries junk in
// the upper 16 bits, as a 16-bit boolean result may on this platform.
#include <cstdint>

#include "chip_names.h"
#include "platform/export.h"

namespace {

const vxtxt::Chip_name_record kRows[] = {
    {1001, "DA0128S", "Diode Array 128"},
    {155, "CHWA_512x640", "Zy InGaAs 640L"},
    // A display name that fills its 48-byte field without a terminator.
    {777, "FULL_FIELD", {'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I', 'J', 'K', 'L', 'M', 'N', 'O', 'P',
                         'Q', 'R', 'S', 'T', 'U', 'V', 'W', 'X', 'Y', 'Z', 'a', 'b', 'c', 'd', 'e', 'f',
                         'g', 'h', 'i', 'j', 'k', 'l', 'm', 'n', 'o', 'p', 'q', 'r', 's', 't', 'u', 'v'}},
};

}  // namespace

VX_EXPORT int32_t Wendel_GetCurChipNameInfo(int32_t chip, const vxtxt::Chip_name_record** record) {
  for (const auto& row : kRows) {
    if (row.chip == static_cast<int16_t>(chip)) {
      *record = &row;
      return 1;
    }
  }
  *record = nullptr;
  return static_cast<int32_t>(0xFFFF0000u);
}

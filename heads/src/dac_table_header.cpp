// The header rules of the DAC offsets table (see dac_table.h).
#include "heads/dac_table.h"

#include "diag/diag_nvram.h"

// Checks the word header of a DAC offsets table and derives the byte size of the whole table from
// it, with the version limits and failure texts beside it. The header is four leading words and
// then one pair of words per group, five groups for types 30 and 35 and four otherwise.
// Get_dac_table_size runs the check first and multiplies the pairs only after it has passed, so
// its result needs no range test for the header.
int32_t Get_dac_group_count(int32_t product_type) { return product_type == 30 || product_type == 35 ? 5 : 4; }

int32_t Check_dac_table_header(const uint16_t* header, int32_t groups, int32_t* reason) {
  auto set = [&](int32_t r) {
    // Stores the reason if the caller wants it and turns it into the 1 or 0 result.
    if (reason) *reason = r;
    return r == kDacHeaderValid ? 1 : 0;
  };
  if (header == nullptr) return set(kDacHeaderBadWords);
  // Tested before the signed rules, which would read 0xFFFF as -1 and report bad words instead.
  if (header[0] == 0xFFFF && header[1] == 0xFFFF && header[2] == 0xFFFF && header[3] == 0xFFFF)
    return set(kDacHeaderUnprogrammed);
  // Words from 0x8000 up become negative here and fail the tests below.
  auto s = [&](int32_t i) { return static_cast<int32_t>(static_cast<int16_t>(header[i])); };
  if (!(s(0) > 0 && s(1) >= 0 && s(2) >= 28 && s(3) > 0)) return set(kDacHeaderBadWords);
  int64_t total = 0;
  for (int32_t g = 0; g < groups; ++g) {
    if (s(4 + 2 * g) <= 0 || s(5 + 2 * g) <= 0) return set(kDacHeaderBadGroup);
    total += int64_t{s(4 + 2 * g)} * s(5 + 2 * g);
  }
  // The sum is 64-bit because one product can reach 32767 * 32767.
  if (total >= 0x10000) return set(kDacHeaderTooLarge);
  return set(kDacHeaderValid);
}

int32_t Get_dac_table_size(int32_t product_type, const uint16_t* header, int32_t* size) {
  const int32_t groups = Get_dac_group_count(product_type);
  if (!Check_dac_table_header(header, groups, nullptr)) {
    if (size) *size = -1;
    return 0;
  }
  int32_t words = 4 + 2 * groups;
  // Four groups of 10 by 3 give 12 + 120 = 132 words, so 264 bytes.
  for (int32_t g = 0; g < groups; ++g) words += header[4 + 2 * g] * header[5 + 2 * g];
  if (size) *size = 2 * words;
  return 1;
}

int32_t Is_dac_table_version_supported(int32_t product_type, int32_t sensor, uint16_t major, uint16_t minor) {
  // Packs the version into one number: 65536 is 1.0, 65540 is 1.4, 65542 is 1.6 and 0x20000 is
  // 2.0, the last one accepted for types 28 and 35.
  const int32_t v = major * 65536 + minor;
  switch (product_type) {
    case 28:
    case 35:
      return v > 0xFFFF && v <= 0x20000;
    case 29:
      if (sensor == 135 || sensor == 136 || sensor == 159 || sensor == 176) return v > 65540 && v <= 65542;
      return v > 0xFFFF && v <= 65542;
    default:
      return major == 1;
  }
}

const char* Dac_header_message(int32_t reason) {
  switch (reason) {
    case kDacHeaderUnprogrammed:
      return "DAC_TABLE_LOAD_FAILED: DAC page is not programmed yet";
    case kDacHeaderBadWords:
      return "DAC_TABLE_LOAD_FAILED: Invalid Header entry(s)";
    case kDacHeaderBadGroup:
      return "DAC_TABLE_LOAD_FAILED: Invalid Group Entry size";
    case kDacHeaderTooLarge:
      return "DAC_TABLE_LOAD_FAILED: Invalid DAC table size";
    default:
      return "DAC_TABLE_LOAD_FAILED: Verification of the headers";
  }
}

const char* Dac_table_source_file(int32_t product_type) {
  return Get_table_source_file_name(product_type, kTableSourceGainsOffsets);
}

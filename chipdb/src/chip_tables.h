#pragma once
// The three constant tables of the chip database and the routines that walk
// them. Internal to the library; the exports in exports.cpp sit on these.
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "chipdb/wendel.h"

namespace wendel {

constexpr size_t kChipInfoRows = 189;
constexpr size_t kChipNameRows = 188;

// Controller support bits: one bit per controller family.
enum SupportBit : uint32_t {
  kFV131 = 0x00000001,
  kKX133 = 0x00000002,  // types 10, 15, 16, 17
  kKX138 = 0x00000004,
  kKX130 = 0x00000008,
  kTJV100 = 0x00000020,
  kSpare400 = 0x00000400,  // present in the data, selected by no type
  kKX133_5MHz = 0x00001000,
  kSpare2000 = 0x00002000,  // present in the data, selected by no type
  kKX120 = 0x00004000,  // types 6, 7, 8, 12
  kHalden = 0x00010000,
  kKX133_2MHz = 0x00020000,
  kTessmar = 0x00040000,
  kNelto = 0x00080000,
  kKarvok = 0x00100000,
  kYarvane = 0x00200000,
  kDasku = 0x00400000,
  kZorV = 0x00800000,  // Ulmeth and Oskavel-SI
  kGulta = 0x01000000,
  kKarvokIR = 0x02000000,
  kOskavelLN = 0x04000000,
  kDaskuHS = 0x08000000,
};

// Readout mode bits of a chip.
enum ReadoutBit : uint8_t { kFullFrame = 0x01, kFrameTransfer = 0x02, kInterline = 0x08, kSpecial = 0x80 };

extern const Chip_info_record kChipInfo[kChipInfoRows];
extern const Chip_name_record kChipNames[kChipNameRows];
extern const Chip_timing_record kChipTiming[kChipInfoRows];

// The support bit of a controller type code (low 16 bits, signed); 0 for a
// type that no chip can be supported by.
uint32_t support_bit(int32_t controller_type);

// First row with the chip number, or null; no row beyond the table is taken.
const Chip_info_record* find_info(int16_t chip);
const Chip_name_record* find_name(int16_t chip);
const Chip_timing_record* find_timing(int16_t chip);

// Export names with their fixed ordinals.
struct ExportOrdinal {
  int ordinal;
  const char* name;
};
constexpr size_t kExportCount = 10;
extern const ExportOrdinal kExportOrdinals[kExportCount];
// The ordinal of an export name, 0 for a name that is not exported.
int export_ordinal(const char* name);

// The version text behind a string resource id, or null when it is missing.
const char* version_resource(unsigned id);
// Copies a resource as a string-resource load does: at most size - 1
// characters and the terminator; returns the characters copied (0 when the
// resource is missing or size is 0).
int load_string(unsigned id, char* buffer, int size);
// Folds a dotted version text: each part separated by "." or "," is appended
// as number = number * 100 + part.
uint32_t fold_version(const char* text);

// Support bits that a camera selection mask and option bits select in the
// chip list.
uint32_t chip_list_selection(uint32_t camera_mask, uint32_t options);
// Writes the chip list to an open file; returns 0, or -1 when a write failed.
int write_chip_list(FILE* file, uint32_t camera_mask, uint32_t options);

}  // namespace wendel

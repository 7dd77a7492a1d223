#pragma once
// Wendel: the sensor-chip database. Three constant tables (chip information,
// chip names, chip timing) with lookups by chip number, the support test by
// controller type, the enumeration of the chips a controller type supports,
// the frame-transfer test, the version exports and the generator of the
// cleaned-up chip list "ccdlistWS.db".
//
// The records are handed out as pointers into the library's tables; their
// byte layout is fixed (32-bit x86, little-endian) and shared with the other
// libraries. They stay valid while the library is loaded and are read-only.
#include <stddef.h>
#include <stdint.h>

// Declarations carry C linkage and default visibility, as the definitions do.
#ifdef __cplusplus
#define WENDEL_C extern "C" __attribute__((visibility("default")))
#else
#define WENDEL_C __attribute__((visibility("default")))
#endif

// Natural alignment gives the fixed layout on 32-bit x86; the asserts below
// hold it.

// Geometry, cell size, controller support bits and readout kind of one sensor.
typedef struct Chip_info_record {
  int16_t chip;            // chip number (the key)
  int16_t active_lines;    // active rows per parallel tap (Par)
  int16_t active_pixels;   // active columns per serial tap (Ser)
  int16_t pre_lines;       // dummy rows before the active area (prePar)
  int16_t post_lines;      // dummy rows after the active area (pstPar)
  int16_t pre_pixels;      // dummy pixels before the active pixels (preSer)
  int16_t post_pixels;     // dummy pixels after them (pstSer)
  int16_t ft_dummies;      // dummy rows between image and storage area (FtD)
  int16_t serial_taps;     // taps along a line (TapSer)
  int16_t parallel_taps;   // taps along a column (TapPar)
  int16_t reserved1;       // 0
  int16_t reserved2;       // 0
  double cell_x;           // pixel cell width, micrometres
  double cell_y;           // pixel cell height, micrometres
  double gap_x;            // 0
  double gap_y;            // 0
  uint32_t support;        // controller support bits (Wendel_support_bit)
  uint8_t readout;         // 0x01 full frame, 0x02 frame transfer, 0x08 interline, 0x80 special
  uint8_t reserved3;       // 0
  uint16_t special;        // 0
} Chip_info_record;

// Enum string and display name of one sensor.
typedef struct Chip_name_record {
  int16_t chip;
  char enum_string[48];    // zero-terminated, e.g. "DA0128S"
  char display_name[48];   // zero-terminated, e.g. "Diode Array 128"
} Chip_name_record;

// Readout timing values of one sensor; -1 marks a value that does not apply.
typedef struct Chip_timing_record {
  int16_t chip;
  int16_t option;          // 0 or 1; readers take its low byte
  int16_t count;           // -1 to 8; halved for speed index 11 when flags bit 0 is set
  int16_t speed_pairs[7][2];  // one pair per speed class 0 to 6
  int16_t set_a[2];        // used when the reader's selector is not 1
  int16_t zero_a;          // 0
  double time_a;           // set A's time value
  int16_t set_b[2];        // used when the selector is 1
  int16_t zero_b[2];       // 0
  double time_b;           // set B's time value
  int16_t pipeline;        // 2024, 4072, 6120 or 8168; not read by the callers
  uint16_t flags;          // bit 0: halve the count at speed index 11
  int16_t zero_c[2];       // 0
  double extra_time;       // 0, 5.0 or 10.0
} Chip_timing_record;

#ifdef __cplusplus
static_assert(sizeof(Chip_info_record) == 64, "Chip_info_record is 64 bytes");
static_assert(offsetof(Chip_info_record, cell_x) == 24, "cell size X at 24");
static_assert(offsetof(Chip_info_record, support) == 56, "support bits at 56");
static_assert(offsetof(Chip_info_record, readout) == 60, "readout bits at 60");
static_assert(offsetof(Chip_info_record, special) == 62, "special word at 62");
static_assert(sizeof(Chip_name_record) == 98, "Chip_name_record is 98 bytes");
static_assert(offsetof(Chip_name_record, display_name) == 50, "display name at 50");
static_assert(sizeof(Chip_timing_record) == 80, "Chip_timing_record is 80 bytes");
static_assert(offsetof(Chip_timing_record, set_a) == 34, "set A at 34");
static_assert(offsetof(Chip_timing_record, time_a) == 40, "time A at 40");
static_assert(offsetof(Chip_timing_record, set_b) == 48, "set B at 48");
static_assert(offsetof(Chip_timing_record, time_b) == 56, "time B at 56");
static_assert(offsetof(Chip_timing_record, pipeline) == 64, "pipeline word at 64");
static_assert(offsetof(Chip_timing_record, flags) == 66, "flags at 66");
static_assert(offsetof(Chip_timing_record, extra_time) == 72, "extra time at 72");
#endif

// Entry points. Chip numbers and controller type codes travel in 32-bit
// arguments of which only the low 16 bits count (taken as signed), except the
// chip of Wendel_IsChipSupportedBy and the index of Wendel_GetEnumSupportedCCD,
// which count in full. Boolean results are 1 or 0.

// 1 when the chip is known and its readout bits have 0x02 (frame transfer).
WENDEL_C int16_t Wendel_CheckHighSpdPos(int32_t chip);
// Write the chip's record address (or null) to *record; 1 when found.
// A null out pointer gives 0.
WENDEL_C int16_t Wendel_GetCurChipInfo(int32_t chip, const Chip_info_record** record);
WENDEL_C int16_t Wendel_GetCurChipTimingInfo(int32_t chip, const Chip_timing_record** record);
WENDEL_C int16_t Wendel_GetCurChipNameInfo(int32_t chip, const Chip_name_record** record);
// Chip number of the index-th row (from 0, in table order) that the controller
// type supports; 0 when the type has no bit or fewer rows qualify.
WENDEL_C int32_t Wendel_GetEnumSupportedCCD(int32_t controller_type, int32_t index);
// Number of rows that the controller type supports; 0 when it has no bit.
WENDEL_C int16_t Wendel_GetNumOfSupportedCCD(int32_t controller_type);
// Selectors 25 and 26: copy the version text (at most size 20 with the
// terminator) and return the number of characters copied; any other selector
// (or a null buffer) returns 0 and leaves the buffer alone.
WENDEL_C int32_t Wendel_Get_DLLVersionString(int32_t selector, char* buffer);
// The version text folded to a number, each dotted part appended as two
// decimal digits ("2.6.24.0" gives 2062400); returns the text call's result.
WENDEL_C int32_t Wendel_Get_DLLVersion(int32_t selector, uint32_t* number);
// 1 when the first row with this chip number has the controller type's bit.
WENDEL_C int16_t Wendel_IsChipSupportedBy(int32_t controller_type, int32_t chip);
// Write "ccdlistWS.db" beside the host program for the selected cameras with
// the chosen content; 0 when the file was written and closed, non-zero when it
// could not be created or written.
WENDEL_C int32_t Wendel_GenCleanedUpChipDB(uint32_t camera_mask, uint32_t options);

// Pointer types of the entry points, for callers that bind them by name.
typedef int16_t (*Wendel_CheckHighSpdPos_fn)(int32_t chip);
typedef int16_t (*Wendel_GetCurChipInfo_fn)(int32_t chip, const Chip_info_record** record);
typedef int16_t (*Wendel_GetCurChipTimingInfo_fn)(int32_t chip, const Chip_timing_record** record);
typedef int16_t (*Wendel_GetCurChipNameInfo_fn)(int32_t chip, const Chip_name_record** record);
typedef int32_t (*Wendel_GetEnumSupportedCCD_fn)(int32_t controller_type, int32_t index);
typedef int16_t (*Wendel_GetNumOfSupportedCCD_fn)(int32_t controller_type);
typedef int32_t (*Wendel_Get_DLLVersionString_fn)(int32_t selector, char* buffer);
typedef int32_t (*Wendel_Get_DLLVersion_fn)(int32_t selector, uint32_t* number);
typedef int16_t (*Wendel_IsChipSupportedBy_fn)(int32_t controller_type, int32_t chip);
typedef int32_t (*Wendel_GenCleanedUpChipDB_fn)(uint32_t camera_mask, uint32_t options);

#undef WENDEL_C

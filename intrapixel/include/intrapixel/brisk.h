#pragma once
// Brisk32: builds intrapixel (pixel-clock) programs from the intrapixel data
// files and reports the versions of the library and of those files.
//
// Data files are looked up in the folder of libBrisk32.so itself; names match
// without regard to case. Every 16-bit or 8-bit argument is passed in a 32-bit
// argument of which only the low 16 or 8 bits count.
#include <cstdint>

#include "platform/export.h"

// ---- Buffer sizes every caller provides ------------------------------------
// Summary of a platform-layout program (argument 6): at least this many 16-bit
// words. Word 30 carries the error code of a failed request.
#define BRISK_SUMMARY_WORDS 32
#define BRISK_ERROR_WORD 30
// Code buffer of a platform-layout program (argument 1): at least this many
// 16-bit words (each routine a count word and its code words). A file whose
// program does not fit is refused with BRISK_ERR_MALFORMED.
#define BRISK_PLATFORM_CODE_WORDS 512
// State counts of a platform-layout program (argument 7): at most this many
// words are written (the routine counts and the group-data words).
#define BRISK_STATE_COUNT_WORDS 17
// Byte-code layout: one slot of this many bytes per routine, 16 or 32 slots,
// so a code buffer of BRISK_BYTECODE_SLOTS_MAX x BRISK_SLOT_BYTES serves every
// file; a 16-slot file writes only the first half.
#define BRISK_SLOT_BYTES 2048
#define BRISK_BYTECODE_SLOTS_MAX 32
// Byte-code layout: the time table holds the slot count + 2 doubles (18 for a
// 16-slot file, 34 for a 32-slot file).
#define BRISK_TIME_ENTRIES_MAX 34

// ---- Error codes ----------------------------------------------------------
// Platform layouts put them in summary word 30 (BRISK_ERROR_WORD); a missing
// file and a file of unknown layout put theirs in summary word 0.
enum BriskError {
  BRISK_OK = 0,
  BRISK_ERR_MEMORY = 1,          // row or code buffers cannot be allocated
  BRISK_ERR_NO_FILE = 2,         // the data file cannot be opened
  BRISK_ERR_VERSION_READ = 3,    // version or minor word cannot be read
  BRISK_ERR_TYPE_READ = 4,       // layout type word cannot be read
  BRISK_ERR_OFFSET_READ = 5,     // code-section offset word cannot be read
  BRISK_ERR_WRONG_TYPE = 6,      // layout type is not the reader's, or unknown
  BRISK_ERR_NO_SENSOR = 7,       // no group for the sensor, or no row for the ADC rate and port
  BRISK_ERR_NO_ROUTINE = 8,      // a routine of the row is missing from the code section
  BRISK_ERR_NEWER_FILE = 9,      // the file is of a version the reader does not handle
  BRISK_ERR_MALFORMED = 10,      // counts beyond the file's end, a broken run table,
                                 // or a program that would overrun its buffer
};

// Version number of the version text for `selector` (dotted parts folded as
// number x 100 + part, "2.6.24.0" -> 2062400); *number is 0 when the selector
// is not this library's. Result: the result of Brisk_Get_DLLVersionString.
VX_EXPORT int32_t Brisk_Get_DLLVersion(int32_t selector, int32_t* number);

// Selector 4: copies "2.6.24.0" into buffer (at most 20 characters with the
// terminator) and answers its length; any other selector answers 0 and leaves
// the buffer alone.
VX_EXPORT int32_t Brisk_Get_DLLVersionString(int32_t selector, char* buffer);

// Reads the first three words of the data file: a negative first word gives
// major = minus it and minor = the second word; otherwise both are 0.
// Result 1 when the file opened and its header words could be read, else 0.
VX_EXPORT int32_t Brisk_Get_DataFileVersion(const char* file_name, int32_t* major, int32_t* minor);

// Builds the intrapixel program of `sensor`, ADC rate code `adc_rate` and
// `port_selector` from the data file `file_name`. Result 1 when built, else 0.
//
// Platform layouts (the newer camera heads):
//   code          BRISK_PLATFORM_CODE_WORDS words: per routine a count word and
//                 that many code words (null: no code is written)
//   times         unused
//   summary       BRISK_SUMMARY_WORDS int16 words: the program summary; on
//                 failure the versions and the error code (word 30)
//   state_counts  uint16 words: the expanded word count of each routine, then
//                 the group's state data
// Byte-code layout (the KX133 family):
//   code          16 or 32 slots of BRISK_SLOT_BYTES bytes, each filled up
//                 with 0xFF (null: no code is written)
//   times         null, or the slot count + 2 doubles: routine times in
//                 microseconds, ended by -1.0 for files of version 2 and 3
//   summary       one in-out byte, the count C: kept when 1 to 16, else
//                 replaced by the file's value
//   state_counts  one in-out byte, the count N: kept when 1 to 16, else
//                 replaced by the file's value
//   time_a        the A of the code-byte time computation
//   time_b        the B multiplier of the routine times
// A missing file sets summary word 0 to 2 in both layouts.
VX_EXPORT int32_t ZyCM_Define_Intrapixel_Pattern(void* code, double* times, int32_t sensor,
                                                 int32_t adc_rate, int32_t port_selector,
                                                 void* summary, void* state_counts,
                                                 int32_t time_a, int32_t time_b,
                                                 const char* file_name);

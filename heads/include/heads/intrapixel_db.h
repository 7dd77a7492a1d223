#pragma once
// The intrapixel data base of the newer camera heads: the intrapixel
// programs of every ADC speed of a camera, built from the family's data file
// by Brisk32 and kept as NVRAM table 4 (page 2), loaded into the private
// block at open, and the ADC-rate lists read from a data file or from the
// data base.
//
// Image layout (little-endian): u16 marker 0x2BD4, u16 indicator 0, u16 major
// and minor version of the data file, u32 size (the bytes from byte 12 on),
// then from byte 12 the table: u16 block count N (at most 8), eight u32
// block offsets (from byte 78) and eight u32 code sizes in bytes; from byte
// 78 the blocks, each the routine code (R length-prefixed routines), S
// summary words and T state-count words.
#include <cstdint>

#include "core/controller_object.h"

constexpr uint16_t kIntrapixelDbMarker = 0x2BD4;
constexpr int32_t kIntrapixelDbHeaderBytes = 14;   // up to and with the block count
constexpr int32_t kIntrapixelDbSizeOffset = 12;    // the size counts from here
constexpr int32_t kIntrapixelDbTableBytes = 66;    // block count, offsets, sizes
constexpr int32_t kIntrapixelDbBlocksOffset = 78;  // first block, in the image
constexpr int32_t kIntrapixelDbMaxBlocks = 8;
constexpr int32_t kIntrapixelDbImageBytes = 16384;
constexpr int32_t kIntrapixelDbPage = 2;
constexpr int32_t kIntrapixelDbPageBytes = 0x10000;
constexpr int32_t kIntrapixelCodeBufferBytes = 4096;
// The largest S and T of any layout.
constexpr int32_t kIntrapixelMaxSummaryWords = 16;
constexpr int32_t kIntrapixelMaxStateWords = 17;
// Private word 24 once the open has loaded the data base.
constexpr int32_t kIntrapixelFromNvram = 2;
constexpr const char* kIntrapixelDbCopyFile = "@@IntrPxDBInNVRAM.bin";

// Error codes of the data base routines.
enum Intrapixel_db_error : int32_t {
  kIpxDbOk = 0,
  kIpxDbNoMemory = 1,
  kIpxDbBadArguments = 4,  // no buffer, or a header or block that does not fit
  kIpxDbNoLayout = 7,
  kIpxDbNoDataFile = 22,
  kIpxDbWriteFailed = 101,
  kIpxDbReadFailed = 102,
  kIpxDbPatternRefused = 251,
  kIpxDbTooLarge = 252,  // a build of more than 8 blocks or 16384 bytes
  kIpxDbBadMarker = 253,
};

// ---- NVRAM ------------------------------------------------------------------------
// Builds the data base of every ADC speed (one or two passes by type) and
// writes it as table 4 (slot 397). 1 on success (also when the data file
// has major version 0: nothing is built or written).
int32_t Write_intrapixel_db_to_nvram(Controller_object* o, int32_t* error);
// Loads the data base into the private block (words 25 to 42). 1/0.
int32_t Load_intrapixel_db_from_nvram(Controller_object* o, int32_t* error);
// The 14-byte header of table 4; refused (error 4) when the size cannot hold
// the table or does not fit the page, or the count exceeds 8.
int32_t Read_intrapixel_db_header(Controller_object* o, int32_t* major, int32_t* minor, int32_t* size,
                                  int32_t* block_count, int32_t* error);
// size bytes of table 4 from byte 12 into buffer; the offsets and sizes
// tables (8 words each) copied out when given.
int32_t Read_intrapixel_db(Controller_object* o, int32_t size, void* buffer, int32_t* offsets, int32_t* sizes,
                           int32_t* error);
// The block of the current ADC speed from the loaded data base; code_bytes
// is the capacity of code. 1 when there is one and it fits.
int32_t Get_intrapixel_code_from_nvram(Controller_object* o, uint16_t* code, int32_t code_bytes, uint16_t* summary,
                                       uint16_t* state_counts);
// Block k of a data base of db_size bytes (from byte 12 on). Every out may be
// null; error 4 and nothing copied when the block lies outside the data
// base or its code exceeds code_bytes.
int32_t Extract_intrapixel_code(Controller_object* o, int32_t k, int32_t major, const void* db, int32_t db_size,
                                const int32_t* offsets, const int32_t* sizes, uint16_t* code, int32_t code_bytes,
                                uint16_t* summary, uint16_t* state_counts, int32_t* error = nullptr);
int32_t Erase_intrapixel_page(Controller_object* o);
// The end of the farthest block of a data base (from byte 12 on): the table
// alone without blocks, INT32_MAX when its count or a block is malformed.
int32_t Blocks_extent(Controller_object* o, int32_t major, const void* db, const int32_t* offsets,
                      const int32_t* sizes);

// ---- Layouts and names ---------------------------------------------------------------
// T, R, S and the summary words of the code's versions of the object's type
// for data-base major version `major`; 0 outside types 28 to 36.
int32_t Get_intrapixel_layout(Controller_object* o, int32_t major, int32_t* t, int32_t* r, int32_t* s,
                              int32_t* major_index, int32_t* minor_index);
// R: the routines of the type (type 28 by the code major version of the
// last program built, private half-word at byte 92).
int32_t Get_intrapixel_mode(Controller_object* o);
// Bytes of r length-prefixed routines: 2 x the sum of (count + 1).
int32_t Get_intrapixel_code_size(const uint16_t* code, int32_t r);
// Index of the current ADC speed in the block order; negative when none
// (-7 outside types 28 to 36).
int32_t Get_adc_index(Controller_object* o);
const char* Get_intrapixel_dat_name(int32_t product_type);
int32_t Get_platform_code(int32_t product_type);
int32_t Get_product_of_platform(int32_t platform);
const char* Get_intrapixel_header_field_name(Controller_object* o, int32_t index);
const char* Get_intrapixel_routine_name(Controller_object* o, int32_t index);

// ---- ADC rates ------------------------------------------------------------------------
// Mask of the ADC rates (bits of Get_adc_rate_bit) with a scheme of the
// sensor for the readout kind in the type's data file beside the host
// program; 0 when the file is missing, foreign, newer or shorter than its
// counts.
uint32_t Get_dat_adc_speeds(int32_t product_type, int32_t sensor, int32_t readout_kind);
// The same from the data base in NVRAM.
uint32_t Get_nvram_adc_speeds(Controller_object* o, int32_t readout_kind);

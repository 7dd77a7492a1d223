#pragma once
// The NVRAM tools of the newer camera heads, reached through the diagnostic
// parameters 181 to 185 while code 1, 50, 51 or 52 is selected: the table
// tool (code 1: the gains/offsets, defaults and defect-map tables from their
// source files into NVRAM, read-backs, the page info report, the access
// speed test and the binary listing of table files), the page tool (code
// 50: erase, page files "@@NVRAM%d.BIN") and raw access (code 51: test
// patterns and hex dumps of any region). Every tool leaves a diagnostic
// error number in an argument cell and shows nothing. Contents read from
// files or NVRAM are bounded before anything is allocated or copied.
#include <cstdint>
#include <cstdio>

#include "diag/diag_errors.h"
#include "diag/diag_nvram.h"

struct Controller_object;

// Diagnostic error numbers of the NVRAM tools.
constexpr int32_t kToolOk = 0;
constexpr int32_t kToolMemAlloc = 1;
constexpr int32_t kToolNumBytes = 3;
constexpr int32_t kToolMismatchSystem = 6;
constexpr int32_t kToolUnknownSystem = 7;
constexpr int32_t kToolMismatchLsdType = 10;
constexpr int32_t kToolFileOpenW = 21;
constexpr int32_t kToolFileOpenR = 22;
constexpr int32_t kToolFileRead = 24;
constexpr int32_t kToolFileEmpty = 25;
constexpr int32_t kToolInvalidVersion = 41;
constexpr int32_t kToolInvalidKind = 43;
constexpr int32_t kToolSendSysid = 101;
constexpr int32_t kToolReadSysid = 102;
constexpr int32_t kToolValueMismatch = 103;
constexpr int32_t kToolNoData = 104;
constexpr int32_t kToolInvalidPage = 105;
constexpr int32_t kToolInvalidMarker = 107;
constexpr int32_t kToolPageSize = 108;
constexpr int32_t kToolInvalidHeader = 109;

constexpr int32_t kNvramPageBytes = 0x10000;
// Tables sized from 16-bit NVRAM counts are read only up to this many bytes.
constexpr int32_t kNvramCountedTableBytes = 32767;

// ---- Files -------------------------------------------------------------------------------
constexpr const char* kRbDacFile = "@@RB_Dac.txt";
constexpr const char* kRbDacBadFile = "@@RB_Dac_Bad.txt";
constexpr const char* kRbBadFile = "@@RB_Bad.txt";
constexpr const char* kRbGainsOffsetsFile = "@@RB_GainsOffsets.txt";
constexpr const char* kRbGainsOffsetsBadFile = "@@RB_GainsOffsets_Bad.txt";
constexpr const char* kGainsOffsetsBinFile = "@@GainsOffsets.BIN";
constexpr const char* kGainsOffsetsBinSource = "dunmey_gainsoffsets.txt";
constexpr const char* kRbDefaultsFile = "@@RB_Dflts.txt";
constexpr const char* kRbBadDefaultsFile = "@@RB_Bad_Dflts.txt";
constexpr const char* kRbDefectMapFile = "@@RB_DefectMap.txt";
constexpr const char* kRbBadDefectMapFile = "@@RB_Bad_DefectMap.txt";
constexpr const char* kPageInfoReportFile = "@@PageInfoTable.txt";
constexpr const char* kRbNvramFile = "@@RB_NVRAM.txt";
constexpr const char* kSpeedTestFile = "@@NVRAM_AccessTime.txt";
constexpr const char* kBinaryListingFile = "@@BinaryListingOfTextFile.txt";
constexpr const char* kTestDefectMapFile = "@@Test_ReadDefectMap.txt";
constexpr const char* kReadbackTitle = "Readback from NVRAM";

// ---- Table words from a reader -----------------------------------------------------------
// A table reader of heads/nvram_text.h: words null counts only.
using Table_word_reader = int32_t (*)(const void* context, uint16_t* words, int32_t* count);
// Counting pass, mapped error, 2 x count bytes, second pass. 0 with the
// words (none, count 0, for a file without data words), the mapped reader
// error, or 1 when the buffer cannot be had. The caller frees *words with
// delete[].
int32_t Read_table_words(Table_word_reader reader, const void* context, uint16_t** words, int32_t* count);

// ---- Page files and regions (cells 181 table, 182 offset or page, 183 count) ------------------
int32_t Write_nvram_fill_pattern(Controller_object* o, uint8_t fill);
int32_t Read_nvram_dump(Controller_object* o, const char* file_name);
int32_t Dump_nvram_page_to_file(Controller_object* o);
int32_t Load_nvram_page_from_file(Controller_object* o);

// ---- The dispatcher of codes 1, 50, 51, 52 ---------------------------------------------------
// 1 when handled; 4 without diagnostic block. A current code without a tool answers 1.
int32_t Set_diag_nvram_tools(Controller_object* o, int32_t code, int32_t value);
int32_t Get_diag_nvram_tools(Controller_object* o, int32_t code, int32_t* value);

// ---- Code 1 --------------------------------------------------------------------------------
int32_t Set_diag_nvram_tables(Controller_object* o, int32_t code, int32_t value);
int32_t Get_diag_nvram_tables(Controller_object* o, int32_t code, int32_t* value);
int32_t Write_dac_table_to_nvram(Controller_object* o, bool dump);
int32_t Write_gains_offsets_readback(Controller_object* o);
int32_t Reload_dac_table_and_program(Controller_object* o);
int32_t Write_gains_offsets_bin_file(Controller_object* o);
int32_t Write_defaults_to_nvram(Controller_object* o, bool dump);
int32_t Write_defect_map_to_nvram(Controller_object* o, bool dump);
void Read_back_dac_table(Controller_object* o);
void Read_back_defaults_table(Controller_object* o);
int32_t Read_back_defect_map(Controller_object* o);
int32_t Write_page_info_report(Controller_object* o);
int32_t Clear_page_info_entry_diag(Controller_object* o);
void Dump_page_info_table(Controller_object* o, FILE* f, int32_t width);
// Parameter 185 of code 1: cell 181 -90 the speed test, -91 the binary listing, else 0.
int32_t Run_nvram_tool(Controller_object* o, int32_t value);

// ---- Codes 50 and 51 --------------------------------------------------------------------------
int32_t Set_diag_nvram_pages(Controller_object* o, int32_t code, int32_t value);
int32_t Get_diag_nvram_pages(Controller_object* o, int32_t code, int32_t* value);
int32_t Set_diag_nvram_raw_dump(Controller_object* o, int32_t code, int32_t value);
int32_t Get_diag_nvram_raw_dump(Controller_object* o, int32_t code, int32_t* value);
// mode 1: write the pattern of value; mode 2: read and dump into the file.
int32_t Write_nvram_raw_dump(Controller_object* o, int32_t mode, int32_t value, const char* file_name);

// ---- Code 52 ---------------------------------------------------------------------------------
// The timing-generator board tables of the intensified head (diag/tg_tables.h).
int32_t Set_diag_tg_tables(Controller_object* o, int32_t code, int32_t value);
int32_t Get_diag_tg_tables(Controller_object* o, int32_t code, int32_t* value);

// ---- Access speed test ---------------------------------------------------------------------------
constexpr int32_t kSpeedTestPage = 6;
constexpr int32_t kSpeedNewMethod = 1, kSpeedRamp = 2, kSpeedDump = 4, kSpeedCompare = 8, kSpeedWrite = 16,
                  kSpeedRead = 32, kSpeedErase = 64;
int32_t Run_nvram_speed_test(Controller_object* o);
// The 14-character name of an NVRAM access error.
const char* Get_nvram_error_name(int32_t error);
int32_t Compare_speed_test_buffers(const uint8_t* written, const uint8_t* read, int32_t count);

// ---- Binary listing and the defect-map test read ---------------------------------------------
int32_t Run_binary_listing(Controller_object* o);
// Selectors 2 to 7.
int32_t List_dac_table_binary(Controller_object* o);
int32_t List_defaults_binary(Controller_object* o);
int32_t List_defect_map_binary(Controller_object* o);
int32_t List_tg_calib_binary(Controller_object* o);
int32_t List_tg_option_calib_binary(Controller_object* o);
int32_t List_nelto_gains_binary(Controller_object* o);
// Kinds 2 (gains/offsets), 3 (defaults), 4 (defect map) by file index 1..9
// or 99; null with error 7 for another index, 43 for another kind.
const char* Get_listing_source_file_name(int32_t kind, int32_t index, int32_t* error);
// The four "***" header lines of a table text file; values not found stay -1.
int32_t Read_table_text_lines(const char* file_name, int32_t* system_type, int32_t* target_ccd, int32_t* major,
                              int32_t* minor);
void Write_binary_listing_header(const char* title, const char* file_name, int32_t major, int32_t minor,
                                 const uint16_t* words, int32_t bytes);

struct Defect_map_record {
  uint16_t* columns = nullptr;  // x, y, length
  int32_t column_count = 0;
  uint16_t* rows = nullptr;  // x, y, length
  int32_t row_count = 0;
  uint16_t* points = nullptr;  // x, y
  int32_t point_count = 0;
};
// The record is freed with Free_defect_map_record.
int32_t Read_defect_map_from_nvram(Controller_object* o, Defect_map_record** record);
void Free_defect_map_record(Defect_map_record* record);
int32_t Test_read_defect_map(Controller_object* o);

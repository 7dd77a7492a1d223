#pragma once
// Diagnostic code 52: the tables of the intensified head's timing-generator
// board memory (table ids 371 to 376 through the NVRAM slots): the board
// switches of parameter 181 (GPM markers, diagnostic word, write enable,
// clears), the fill and dump of area 371, and the EM-gain constants block
// of area 371 from offset 512. Every action answers a diagnostic error number.
#include <cstdint>

struct Controller_object;

constexpr const char* kEmConstantsFile = "Yarvane3_EM_Constants.txt";
constexpr const char* kRbEmConstantsFile = "@@RB_Yarvane3_EM_Constants.txt";
constexpr const char* kRbNvramTgFile = "@@RB_NVRAM_TG.txt";
constexpr const char* kRbTgCalibFile = "@@RB_TGCalib.txt";
constexpr const char* kTgCalibFile = "Yarvane3_TG_Calib.txt";
constexpr const char* kTgCalibReportFile = "@@TGCalib.txt";
constexpr const char* kTgOptionCalibFile = "Yarvane3_TG_OB_Calib.txt";
constexpr const char* kRbTgOptionCalibFile = "@@RB_TG_OB_Calib.txt";
constexpr const char* kRbTgRfmFile = "@@RB_TG_RFM_Param.txt";

// Bits of the table-presence word (area 371, offset 82).
constexpr uint16_t kTgPresentCalib = 0x2, kTgPresentOptionCalib = 0x4, kTgPresentRfm = 0x8;

constexpr int32_t kToolInvalidValue = 5;
constexpr int32_t kToolEmptyList = 14;
constexpr int32_t kToolEntryNotFound = 43;
constexpr int32_t kToolInvalidRevision = 106;
constexpr int32_t kToolTgCalibEntry = 351;
constexpr int32_t kToolTgOptionBoard = 352;

// The gate-width calibration table into area 372 with "@@TGCalib.txt"; cell
// 182: 0x1 list the words, 0x2 read back and verify, 0x4 transfer times,
// 0x8 do not write. A table larger than the area gives 108.
int32_t Write_tg_calib_table(Controller_object* o);
// The gate-width calibration table (area 372) listed into "@@RB_TGCalib.txt";
// pairs that would not fit the area after their header give 108.
int32_t Read_back_tg_calib_table(Controller_object* o);

// Reads the presence word, sets the bit and writes it back: 0, 102 or 101.
int32_t Mark_tg_table_present(Controller_object* o, uint16_t bit);
// The option-board table: specifier 1 is stored (area 373), others give 352;
// failures are shown in a message of type 8. Tables larger than their
// 1024-byte area give 108.
int32_t Write_tg_option_calib_table(Controller_object* o);
int32_t Store_tg_option_calib_table(Controller_object* o, const char* file_name);
// The RF parameters (area 376).
int32_t Write_rfm_table(Controller_object* o);
// Listings of areas 373 (rows in hex with bit 0x10 of cell 183) and 376.
int32_t Read_back_tg_option_calib_table(Controller_object* o);
int32_t Read_back_rfm_table(Controller_object* o);

// Board block, file into board memory (write) and/or the camera's constants (update).
int32_t Load_em_constants(Controller_object* o, bool write, bool update);
int32_t Read_back_em_constants(Controller_object* o);
int32_t Erase_em_constants(Controller_object* o);

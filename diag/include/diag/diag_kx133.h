#pragma once
// Diagnostics of the KX133-type controllers and the Nelto camera: the
// dispatcher behind parameters 180 to 185, the pre-amplifier change log and
// the small file helpers the listings use. All of it is off until the host
// selects a code (parameter 180) or a marker file stands beside the host.
#include <cstdint>
#include <cstdio>

#include "diag/report_files.h"

struct Controller_object;

constexpr int32_t kDiagParamCode = 180;
constexpr int32_t kDiagParamFirstCell = 181;
constexpr int32_t kDiagParamLastCell = 185;

// The diagnostic codes the older controllers answer.
enum Kx133_diag_code : int32_t {
  kDiagDacTable = 1,
  kDiagScanDump = 2,
  kDiagNvramDump = 50,
  kDiagPreampEpld = 2001,
  kDiagIndirectSet = 20823,
  kDiagIndirectGet = 20824,
  kDiagChipReports = 30800,
};
constexpr int32_t kDiagErrorPreampWrite = 701;

// ---- Code 1 of the Nelto: its DAC table (NVRAM table 102) ----------------------------
constexpr const char* kNeltoSourceFile = "NELTO_gainsoffsets.txt";
constexpr const char* kNeltoReadbackFile = "@@RB_NELTO_gainsoffsets.txt";
// Values of parameter 181.
constexpr int32_t kNeltoLoadSource = -1;
constexpr int32_t kNeltoWriteReadback = -3;
constexpr int32_t kNeltoLoadReadback = -11;
// Parameter 181 = -1 or -11 loads the source or the read-back file into the
// table, -3 writes the read-back file (the result in cell 185, cell 181
// kept); another value of 181 is stored. Only on the Nelto (type 26); on
// other types 181 does nothing. 182 to 185 are stored. 1.
int32_t Set_diag_dac_table_NELTO(Controller_object* o, int32_t parameter, int32_t value);
// Reads the 24 rows of the file (mode -11: the read-back file) and writes the
// 768 bytes to table 102 through slot 397: 0, 22 no file, 108 fewer than 24
// rows, 43 a row line without ']', a parser error as its diagnostic number
// (13 a value of 0x10000 or more), 101 the write failed.
int32_t Load_dac_table_file_NELTO(Controller_object* o, int32_t mode);
// Reads table 102 through slot 398 (101 when that fails) and writes the
// read-back file (21 when it cannot be created): 0.
int32_t Write_dac_table_readback_NELTO(Controller_object* o);

// The code selected last on any of the older controllers (shared by all).
int32_t Get_old_diag_code();
void Set_old_diag_code(int32_t code);

// Parameter 180 selects the code and clears the five argument cells; 181 to
// 185 go to the selected code's handler. 1.
int32_t Set_diag_parameter_KX133(Controller_object* o, int32_t parameter, int32_t value);
// 180 gives the selected code; 181 to 185 what the code's handler gives
// (the cells), else the value cell is left as it is. 1.
int32_t Get_diag_parameter_KX133(Controller_object* o, int32_t parameter, int32_t* value);

// Appends the word with the amplifier mode (1 "LN ", 2 "HC ") and the
// horizontal direction (1 "NML", 2 "RVS", 3 "SPT") to "@@KX133PreAmp.txt",
// only while the marker file "KX133_DumpPreAmp.txt" exists.
void Log_preamp_change_KX133(uint32_t word, int32_t amp_mode, int32_t horizontal_direction);
const char* Amp_mode_text(int32_t amp_mode);
const char* Horizontal_direction_text(int32_t direction);


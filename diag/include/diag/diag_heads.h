#pragma once
// Diagnostics of the camera heads of the newer generation (types 27 to 36):
// the diagnostic block of an object and the diagnostic area of its private
// block, the parameter dispatcher of 180 to 185 over a code table, the
// options file "quelldiag.ini", the failed-step and register-access logs,
// register protection and the record of software writes, the
// register-configuration loader, diagnostic markers and message boxes.
// Every log is off unless its switch is set; a routine whose log is off
// answers as if it had succeeded.
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "diag/diag_errors.h"
#include "diag/report_files.h"
#include "heads/camera_private.h"

struct Controller_object;

constexpr int32_t kDiagBlockBytes = 140;
constexpr int32_t kDiagMarkerCode = 35;
constexpr int32_t kDiagMessageTypes = 11;
constexpr int32_t kDiagConfNameBytes = 32;
constexpr const char* kDiagOptionsFile = "quelldiag.ini";

// Register-access log classes (bits of Register_log_control).
constexpr int32_t kLogSingleWrite = 1;
constexpr int32_t kLogBlockWrite = 2;
constexpr int32_t kLogSingleRead = 4;
constexpr int32_t kLogBlockRead = 8;
// Marker bits of Register_log_control ("AddMarker" << 4).
constexpr int32_t kLogNvramMarkers = 0x10;
constexpr int32_t kLogScanMarkers = 0x20;
constexpr int32_t kLogIntrapixelMarker = 0x40;
// Hw_config_flags.
constexpr int32_t kHwConfigProtect = 1;
constexpr int32_t kHwConfigSort = 2;
// Bit 8 of a listing word: the files grow instead of being written anew.
constexpr int32_t kDiagAppendBit = 0x100;

// The diagnostic record of one camera object, kept at private word 367.
struct Diag_block {
  int32_t code;                    // word 0: the current diagnostic code (parameter 180)
  int32_t scan_listing;            // 1: "GSCC"; bits 0..4 scan kinds 1..5, bit 8 append
  int32_t register_group;          // 2: "CSCReg"; bits 0..2 register files and listings, bit 8 append
  int32_t exec_time;               // 3: "PxExecTime"; bit 2 intrapixel time listings, bit 8 append
  int32_t intrapixel;              // 4: "IntrPix"
  int32_t failed_init_log;         // 5: "FailedInit"; any bit but bit 8 switches the log on
  int32_t gate_timing;             // 6: "GateTiming", bit 3 from "ConfTGSys"
  int32_t gain_ctrl;               // 7: "GainCtrl"
  int32_t shutter_mode;            // 8: "ShutterMode"
  int32_t dlg_kinetics;            // 9: "DlgKinetics"
  uint8_t system_info;             // byte 40: "SystemInfo"
  uint8_t do_not_load;             // byte 41: "DoNotLoad"
  uint8_t message_switch[kDiagMessageTypes];  // bytes 42..52: message types 1..11
  char conf_file_name[kDiagConfNameBytes];    // bytes 53..84: "Conf File Name"
  uint8_t spare_85[3];
  int32_t report_words[4];         // words 22..25: the pipelining reports
  uint8_t use_custom_adc_rates;    // byte 104: "UseCustomADCRates"
  uint8_t spare_105[3];
  uint32_t custom_adc_words[3];    // words 27..29: "NmlPrt", "Port-1", "Port-2"
  uint8_t load_from_src_file;      // byte 120: "LoadFromSrcFile"
  uint8_t spare_121[19];
};
static_assert(sizeof(Diag_block) == kDiagBlockBytes, "the diagnostic block is 140 bytes");
static_assert(offsetof(Diag_block, gain_ctrl) == 7 * 4, "the gain-control word is word 7");
static_assert(offsetof(Diag_block, system_info) == 40 && offsetof(Diag_block, message_switch) == 42 &&
                  offsetof(Diag_block, conf_file_name) == 53 && offsetof(Diag_block, report_words) == 88 &&
                  offsetof(Diag_block, use_custom_adc_rates) == 104 &&
                  offsetof(Diag_block, custom_adc_words) == 108 && offsetof(Diag_block, load_from_src_file) == 120,
              "diagnostic block layout");

// The diagnostic area of the private block (word and byte positions; the
// bytes 1472 to 1477 and 1484 are named in heads/camera_private.h).
constexpr int kPWordSprNumber = 361;
constexpr int kPByteExtendedParams = kPByte1473;  // code 2002
constexpr int kPByteUserRoiListing = 1478;
constexpr int kPWordLoadNvramTime = 370;
constexpr int kPWordDacTimeFlags = 372;
constexpr int kPWordAccessStamps = 373;  // 373..378: start and end stamps
// Service fields of the private block the options file sets.
constexpr int kPWordScanPaging = 74;
constexpr int kPByteNoPlhShift = 300;
constexpr int kPBytePbcOption = 302;
constexpr int kPByteCacheNvram = 1230;
// The SPR case of Apply_spr_option.
constexpr int32_t kSprDaskuOption9 = 3922;
constexpr int32_t kOptionMaskBit9 = 0x20;

// Library-wide diagnostic state shared by every camera (the last camera
// created with or without the options file decides it).
struct Register_diag_switches {
  int32_t register_log_control = 0;  // RegWRITE | RegREAD << 2 | AddMarker << 4 | ForcedLog << 8
  int32_t target_register = -1;      // "TargetReg"
  int32_t hw_config_flags = 0;       // bit 0 protection, bit 1 sorted lists
  int32_t log_filter_type = 0;       // the type whose register-log filter is installed
};
// Inline: the register writers ask these switches at every access.
extern Register_diag_switches g_register_diag;
inline Register_diag_switches& Register_diag() { return g_register_diag; }
// One entry of a register list: address, last value, access count.
struct Register_list_entry {
  uint32_t address;
  uint32_t value;
  uint32_t count;
  bool operator==(const Register_list_entry&) const = default;
};
using Software_register_entry = Register_list_entry;
// The registers the last configuration file named (at most 100, in order of
// first appearance).
const std::vector<Register_list_entry>& Configured_registers();
void Clear_configured_registers();
// The registers software wrote (at most 100).
const std::vector<Register_list_entry>& Software_register_record();
void Clear_software_register_record();

// ---- Block life --------------------------------------------------------------------
// Allocates the block zero-filled, reads the options file (defaults without
// it), copies the dialog options of type 29, applies the SPR option. A
// failed allocation leaves the object without block; the result is 1 then
// too (the object works, its diagnostic parameters answer 1 and do nothing).
int32_t Create_diag_block(Controller_object* o);
// 1 when the file was read, 0 when it is absent or has no "Version".
int32_t Read_diag_options_file(Controller_object* o);
int32_t Run_diag_options_at_open(Controller_object* o);
void Destroy_diag_block(Controller_object* o);
Diag_block* Get_diag_block(Controller_object* o);

// ---- The dispatcher ----------------------------------------------------------------
int32_t Set_diag_parameter(Controller_object* o, int32_t code, int32_t value);
int32_t Get_diag_parameter(Controller_object* o, int32_t code, int32_t* value);
void Store_diag_arguments(Controller_object* o, int32_t code, int32_t value);
int32_t Get_diag_arguments(Controller_object* o, int32_t code, int32_t* value);
// One row of the code table: codes first..last go to these handlers.
using Diag_set_handler = int32_t (*)(Controller_object*, int32_t code, int32_t value);
using Diag_get_handler = int32_t (*)(Controller_object*, int32_t code, int32_t* value);
struct Diag_code_row {
  int32_t first;
  int32_t last;
  Diag_set_handler set;
  Diag_get_handler get;
};
// The row of a diagnostic code, or null.
const Diag_code_row* Find_diag_code(int32_t code);
int32_t Set_diag_option_flag(Controller_object* o, int32_t code, int32_t value);
int32_t Get_diag_option_flag(Controller_object* o, int32_t code, int32_t* value);
int32_t Set_diag_spr_number(Controller_object* o, int32_t code, int32_t value);
int32_t Get_diag_spr_number(Controller_object* o, int32_t code, int32_t* value);
void Apply_spr_option(Controller_object* o);
int32_t Set_diag_reinit(Controller_object* o, int32_t code, int32_t value);
int32_t Get_diag_reinit(Controller_object* o, int32_t code, int32_t* value);

// ---- Switches ----------------------------------------------------------------------
// Whether message type n (1..11) is switched on; 0 without block.
int32_t Is_diag_message_enabled(Controller_object* o, int32_t n);
// Whether the register log file or report of an item is to be written, and
// its open mode ("a" when the deciding word has bit 8, else "w").
bool Is_log_file_enabled(Controller_object* o, int32_t item, const char** mode);
bool Is_listing_file_enabled(Controller_object* o, int32_t item, const char** mode);

// ---- Logs, markers, register lists ----------------------------------------------------
// Posts an event marker into the register log: kinds 1 (table write) and 2
// (table read) with the table id, 3 bulk erase, 4 page erase, 11 to 15 a
// scan-program download, 21 the intrapixel download. The host's code and
// argument cells are left as they were.
void Post_diag_marker(Controller_object* o, int32_t kind, int32_t table_id);
// Runs the code-35 handler with each (parameter, value) in turn, keeping the
// current code and the argument cells.
struct Marker_parameter {
  int32_t parameter;
  int32_t value;
};
void Post_marker_parameters(Controller_object* o, std::initializer_list<Marker_parameter> parameters);
// The set handler of code 35: phase banners (182 application, 183 load),
// table ids and item markers (184), 185 closes the log.
int32_t Set_diag_log_marker(Controller_object* o, int32_t code, int32_t value);
// "@@FailedInit.txt": one time-stamped line per failed step, when its log is on.
void Log_failed_init_step(Controller_object* o, uint32_t bit, int32_t value, const char* name);
// Logs one access when its class is switched on and the type's filter (or
// the one target register) accepts the address; opens the log when needed.
// (Inline: with the class switched off an access costs no call.)
void Log_register_access_line(int32_t log_class, uint32_t reg, uint32_t value, const char* text);
inline void Log_register_access(int32_t log_class, uint32_t reg, uint32_t value, const char* text) {
  constexpr int32_t kClasses = kLogSingleWrite | kLogBlockWrite | kLogSingleRead | kLogBlockRead;
  if ((Register_diag().register_log_control & log_class & kClasses) != 0) Log_register_access_line(log_class, reg, value, text);
}
// The address classes of a negative target register and the forced bits.
int32_t Filter_register_log(uint32_t address);
int32_t Filter_register_log_Dasku(uint32_t address);    // types 28, 35
int32_t Filter_register_log_Yarvane(uint32_t address);  // 29
int32_t Filter_register_log_Gv10P(uint32_t address);    // 30
int32_t Filter_register_log_Zor_V(uint32_t address);    // 31, 36: register 98 once per run of polls
int32_t Filter_register_log_Gulta(uint32_t address);    // 32
int32_t Filter_register_log_Zor1D(uint32_t address);    // 33
int32_t Filter_register_log_SkvLN(uint32_t address);    // 34: as 31
int32_t Filter_register_log_Common(uint32_t address);   // every other type
// "@@LogRegs.txt", or "@@LogReg0x%04X.txt" for one target register, written
// anew at its first open; 1 when open.
int32_t Open_register_log();
void Close_register_log();
bool Is_register_log_open();
// The table id the next NVRAM write or read marker names (0 = none).
int32_t Get_marker_table_id();
// Closes the log and forgets the marker table and the filters' memory.
void Reset_register_log();
// 0 only when protection is on and the configured list holds the register
// (inline: without protection a write costs no call).
bool Is_configured_register(uint32_t reg);
inline int32_t Is_register_writable(uint32_t reg) {
  return (Register_diag().hw_config_flags & kHwConfigProtect) == 0 || !Is_configured_register(reg) ? 1 : 0;
}
// Enters a software write in its list (value replaced, count + 1); 1.
// Inline for the usual case, the register written last written again.
extern std::vector<Register_list_entry> g_software_registers;
extern size_t g_software_last;
int32_t Record_new_software_register_write(uint32_t reg, uint32_t value);
inline int32_t Record_software_register_write(uint32_t reg, uint32_t value) {
  if (g_software_last < g_software_registers.size() && g_software_registers[g_software_last].address == reg) {
    Register_list_entry& e = g_software_registers[g_software_last];
    e.value = value;
    ++e.count;
    return 1;
  }
  return Record_new_software_register_write(reg, value);
}
// Programs the registers of a configuration file beside the host (the given
// name, else "progregs.txt", else the options file's "Conf File Name"):
// 0 done, 8 no diagnostic block, 22 no file, 26 a register write failed
// (the rest of the file is not applied).
int32_t Load_register_config_file(Controller_object* o, const char* name);
// Clears the argument cells as selecting the code does (all five unless the
// code is 35, cell 182 preset to 10 for code 8; none from 30800 on), without
// any other effect of the selection.
void Reset_diag_cells(Controller_object* o, int32_t code);

// ---- Message boxes -----------------------------------------------------------------
void Show_diag_message(Controller_object* o, int32_t type, const char* text);
// The messages Show_diag_message showed (caption, text), for tests.
struct Diag_message {
  std::string caption;
  std::string text;
};
std::vector<Diag_message>& Shown_diag_messages();

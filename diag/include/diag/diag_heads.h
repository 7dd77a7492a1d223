#pragma once
// Diagnostics of the camera heads of the newer generation, the least that
// the head base needs: the diagnostic block of an object, the failed-step
// and register-access logs, register protection and the record of software
// writes, the register-configuration loader, diagnostic markers and
// messages, and the small file and date helpers. Every log is off unless
// its switch is set (the ini-file reader that sets them comes later; tests
// set the switches directly); a routine whose log is off answers as if it
// had succeeded.
#include <cstdint>
#include <string>
#include <vector>

struct Controller_object;

constexpr int32_t kDiagBlockBytes = 140;
constexpr int32_t kDiagMarkerCode = 35;
constexpr int32_t kDiagMessageTypes = 11;

// Register-access log classes.
constexpr int32_t kLogSingleWrite = 1;
constexpr int32_t kLogBlockWrite = 2;
constexpr int32_t kLogSingleRead = 4;

struct Diag_block {
  int32_t code;                    // 0: the current diagnostic code (parameter 180)
  uint8_t do_not_load;             // byte 4: "DoNotLoad" of "Loading From NVRAM"
  uint8_t failed_init_log;         // byte 5: the failed-initialisation log
  uint8_t dac_listing;             // byte 6
  uint8_t timing_listing;          // byte 7
  int32_t spare2[5];               // 2..6
  int32_t gain_ctrl;               // 7: "GainCtrl" of the log-to-file section
  uint8_t message_box[12];         // 8..10: the "Error Message" switch of types 1..11
  int32_t use_custom_adc_rates;    // 11: "UseCustomADCRates" of "ADC Rates"
  uint32_t custom_adc_words[3];    // 12..14: "NmlPrt", "Port-1", "Port-2"
  int32_t load_from_src_file;      // 15: "LoadFromSrcFile" of "DAC Table"
  int32_t system_info;             // 16: "SystemInfo"
  int32_t marker_log;              // 17: the marker log
  int32_t spare[17];               // 18..34
};
static_assert(sizeof(Diag_block) == kDiagBlockBytes, "the diagnostic block is 140 bytes");

// Process-wide switches of the register-access log and of register
// protection (they are kept by the diagnostics, not per object).
struct Register_diag_switches {
  int32_t log_classes = 0;       // kLogSingleWrite | kLogBlockWrite | kLogSingleRead
  int32_t log_target = -1;       // one register only ("@@LogReg0x%04X.txt"), or -1 for all
  int32_t protect = 0;           // bit 0 of "ProtectRegs"
};
Register_diag_switches& Register_diag();
// The registers the hardware configuration file programmed (at most 100).
const std::vector<uint32_t>& Configured_registers();
void Clear_configured_registers();
// The registers software wrote: address, last value, write count (at most 100).
struct Software_register_entry {
  uint32_t address;
  uint32_t value;
  uint32_t count;
};
const std::vector<Software_register_entry>& Software_register_record();
void Clear_software_register_record();

// Allocates the 140-byte block at private word 367: all options off and the
// message-box switches 1 and 3 to 11 on; 0 without memory.
int32_t Create_diag_block(Controller_object* o);
void Destroy_diag_block(Controller_object* o);
Diag_block* Get_diag_block(Controller_object* o);

int32_t Set_diag_parameter(Controller_object* o, int32_t code, int32_t value);
int32_t Get_diag_parameter(Controller_object* o, int32_t code, int32_t* value);
int32_t Get_diag_arguments(Controller_object* o, int32_t code, int32_t* value);

int32_t Run_diag_options_at_open(Controller_object* o);
void Post_diag_marker(Controller_object* o, int32_t marker, int32_t value);
// "@@FailedInit.txt": one time-stamped line per failed step, when its log is on.
void Log_failed_init_step(Controller_object* o, uint32_t bit, int32_t value, const char* name);
void Log_register_access(int32_t log_class, uint32_t reg, uint32_t value, const char* text);
int32_t Is_register_writable(uint32_t reg);
int32_t Record_software_register_write(uint32_t reg, uint32_t value);
// Programs the "ADDR, VALUE" lines of a file beside the host (the given
// name, else "progregs.txt"); 1 when a file was read.
int32_t Load_register_config_file(Controller_object* o, const char* name);
void Show_diag_message(Controller_object* o, int32_t type, const char* text);
// The messages Show_diag_message showed (caption, text), for tests.
struct Diag_message {
  std::string caption;
  std::string text;
};
std::vector<Diag_message>& Shown_diag_messages();

// A one-value option file beside the host: when it exists the flag becomes 1
// if the number on its last meaningful line is not 0, else 0; otherwise the
// flag is left as it was.
void Read_flag_file(const char* name, uint8_t* flag);
uint16_t Get_packed_date();
uint16_t Get_packed_time();

#pragma once
// The DAC and NVRAM timing logs of the camera heads: "@@DACTable_Time.txt"
// (parts switched by the "DAC Table" bits of private word 372: bit 0 table
// write into NVRAM, bit 1 table load, bit 2 register programming) and
// "@@NVRAM_LoadTime.txt" (private word 370 not 0). The timed routines stamp
// start and end in private words 373 to 378 and then call these writers.
// Both files are created at the first block after they are switched on and
// stay open, shared by every camera, until switched off (code 80) or a
// diagnostic block is destroyed. A file that cannot be created is retried
// at the next block.
#include <cstdint>

struct Controller_object;

constexpr const char* kDacTimeLogFile = "@@DACTable_Time.txt";
constexpr const char* kNvramLoadTimeFile = "@@NVRAM_LoadTime.txt";
// Bits of Dac_time_flags.
constexpr int32_t kDacTimeTableWrite = 1;
constexpr int32_t kDacTimeTableLoad = 2;
constexpr int32_t kDacTimeProgramming = 4;

// The time between the access stamps in milliseconds.
double Get_diag_elapsed_ms(Controller_object* o);

void Open_dac_time_log(Controller_object* o);
void Close_dac_time_log();
bool Is_dac_time_log_open();
void Open_nvram_load_time_log(Controller_object* o, const char* name);
void Close_nvram_load_time_log();
bool Is_nvram_load_time_log_open();

// The blocks. A time per byte or per access over a count of 0 is 0.000.
void Log_dac_table_access_time(Controller_object* o, const char* source, int32_t bytes);
void Log_dac_program_header(Controller_object* o, int32_t adc_rate, int32_t gain);
double Log_dac_register_time(Controller_object* o, uint32_t address, int32_t accesses);
void Log_dac_program_total(Controller_object* o, int32_t accesses, double total_ms);
double Log_dac_table_write_time(Controller_object* o, int32_t bytes);
void Log_nvram_load_time(Controller_object* o, const char* table, const char* source, int32_t bytes);

// Code 80.
int32_t Set_diag_dac_time_log(Controller_object* o, int32_t code, int32_t value);
int32_t Get_diag_dac_time_log(Controller_object* o, int32_t code, int32_t* value);

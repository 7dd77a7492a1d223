#pragma once
// The service reports of the newer camera heads (diagnostic codes 30800 to
// 30910): the report dispatcher, the system configuration report and the
// stripped script, the sensor chip reports, the prime-number and pipelining
// reports and the number tables. Every report is a text file beside the host
// program, written and closed within one call; a file that cannot be opened
// means no output and no message.
#include <cstdint>
#include <cstdio>

struct Controller_object;
struct Chip_info_record;

constexpr int32_t kDiagReportsFirst = 30800;
constexpr int32_t kDiagReportsLast = 30910;

// ---- Dispatcher (codes 30800 to 30910) --------------------------------------------------
// Parameters 180 to 185 while the current code lies in 30800..30910; 1 always.
int32_t Set_diag_reports(Controller_object* o, int32_t code, int32_t value);
// 181 to 185 give their argument cell; 180 gives nothing (the dispatcher
// fills in the code); 1 always.
int32_t Get_diag_reports(Controller_object* o, int32_t code, int32_t* value);
// The argument cell of parameter 181.
int32_t Get_report_argument(Controller_object* o);

// ---- System configuration and stripped script -----------------------------------------
constexpr int32_t kSystemInfoAdcRates = 2;
constexpr int32_t kSystemInfoPageTable = 4;
// "@@SystemConf.txt", only while the "SystemInfo" switch is non-zero.
void Write_system_config_report(Controller_object* o);
// "Rev. %2X.%02X\n" (hex) or "Rev. %d.%d\n" of the high and low byte.
void Write_revision_text(FILE* f, int32_t revision, int32_t hex);
// "2060-%04X\n" (hex) or "2060-%04d\n".
void Write_part_number_text(FILE* f, int32_t id, int32_t hex);
void Write_port_rates_report(Controller_object* o, FILE* f, int32_t width);
// One block: port 0 writes no port line; rates[0..count) in rising speed.
void Write_adc_rates_report(Controller_object* o, FILE* f, int32_t port, int32_t count, const int32_t* rates,
                            int32_t width);
// "@@StrippedScript.txt" from "SrcScript.txt".
void Strip_script_file();

// The board identities of an intensified head (type 29) as its extension
// record holds them; false when the object has no record that covers them.
struct Yarvane_board_info {
  int32_t option_kind;  // 0 none, 2 "Sub-nsec", 3 "RF modulation", 101 "DID-3917"
  int32_t hv_present;   // the high-voltage (GPM) board is fitted
  int32_t tg_id, tg_revision;
  int32_t hv_id, hv_revision;
  int32_t option_id, option_revision;
};
bool Get_yarvane_board_info(const Controller_object* o, Yarvane_board_info* info);

// ---- Sensor chip reports ------------------------------------------------------------------
// "@@CCDChipInfo.txt": the information report or the diagram (the later
// replaces the earlier).
void Write_chip_info_report(int16_t chip);
void Write_chip_diagram_report(int16_t chip);
// "@@CCDChipList.txt": mode 2 the database-coverage listing, else the names;
// nothing for a system type outside the list.
void Write_chip_list_report(int16_t system_type, int16_t mode);
void Write_chip_support_flags(FILE* f, const Chip_info_record* chip);
// The name of a system type of the chip list (10, 18, 24, 25, 26, 28 to 36),
// or null.
const char* Get_system_type_name(int32_t type);

// ---- Prime numbers and pipelining ----------------------------------------------------------
constexpr int32_t kPrimeFactorRoom = 100;
constexpr int32_t kPrimeTextBytes = 128;
// The number of primes p with 2 <= p < limit, stored in rising order when a
// list is given (room for that many).
int16_t Sieve_primes(int16_t* list, int16_t limit);
// Appends the prime factors of n (rising) and counts them; a prime or any
// n below 4 gives none. factors has room for kPrimeFactorRoom.
void Decompose_primes(int16_t n, int16_t* factors, int16_t* count);
void Divide_out_primes(int16_t n, int16_t* factors, int16_t* count, const int16_t* primes, int16_t prime_count,
                       int16_t position);
// " 2 x 2 x 3" and " 2^2 x 3" into a text of size bytes; the length.
int32_t Format_prime_product(const int16_t* factors, int16_t count, char* text, int32_t size);
int32_t Format_prime_powers(const int16_t* factors, int16_t count, char* text, int32_t size);
int16_t Write_prime_numbers_report(int16_t limit);
int16_t Write_prime_decomposition_report(int16_t n);
int16_t Write_pipeline_decomposition_report(int16_t first, int16_t last, int16_t border);
// 0 written, 9 the sensor has no EM port, 21 the file cannot be opened.
int32_t Write_pipeline_list_report(int16_t chip, int16_t largest_predummy);

// ---- Number tables ---------------------------------------------------------------------------
constexpr int32_t kSampleProfileEntries = 1024;
constexpr int32_t kDefaultTableEntries = 1036;
struct Number_table_request {
  int32_t width;    // 4: 32-bit entries, 2: 16-bit
  int32_t step;     // ramp step, sine amplitude, profile factor
  int32_t start;    // constant, ramp start, sine offset, profile addend
  int32_t decimal;  // 0: hexadecimal
  int32_t count;
};
// The built-in sample profile.
const uint16_t* Sample_profile();
// "@@NumberTables.txt": one table by the report words of the diagnostic block.
void Write_number_tables_report(Controller_object* o);
void Write_constant_table(FILE* f, const Number_table_request& r);
void Write_ramp_table(FILE* f, const Number_table_request& r);
void Write_sine_table(FILE* f, const Number_table_request& r);
void Write_sample_profile_table(FILE* f, const Number_table_request& r);
// "@@NumberTables.txt": the fixed gain and offset set.
void Write_gain_offset_tables_report();

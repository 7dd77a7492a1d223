#pragma once
// The files of the diagnostics: every listing, log and report is a text
// file beside the host program, and input files are read from there too.
// The helpers find those files, read their lines, write the common parts of
// the reports (rules, headers, system and sensor blocks, hex dumps, timing
// blocks) and pack dates and times into 16-bit words. Every writer does
// nothing when given no file. Lines end with LF; readers accept CR LF.
#include <cstdint>
#include <cstdio>

struct Controller_object;

constexpr int kTextLineBytes = 255;  // a line holds at most 254 characters
constexpr int32_t kSeekFromStart = 911;
constexpr int32_t kSeekFromCurrent = 666;

// ---- File access ----------------------------------------------------------------------
// The file of that name beside the host program, or null.
FILE* Open_app_file(const char* name, const char* mode);
// The next meaningful line: tabs become blanks, the line is cut at the
// first LF, CR, ';' or "//" and loses its leading blanks; an empty result
// is passed over. A longer line is cut to 254 characters and its rest
// skipped. Null at the end of the file.
char* Read_text_line(char (&buffer)[kTextLineBytes], FILE* file);
// Whether the file exists; when it does the flag becomes 1 if the "%d" of
// its last line that holds a number is not 0 (0 when no line does).
bool Read_flag_file(const char* name, uint8_t* flag);
bool Open_dat_file(const char* name, FILE** handle);
bool Seek_dat_file(FILE* handle, int32_t item_size, int32_t count, int32_t mode);
bool Read_dat_file(FILE* handle, void* buffer, int32_t item_size, int32_t count);

// ---- Report parts ---------------------------------------------------------------------
void Write_rule_line(FILE* f, char fill, int32_t width, char comment, int32_t before, int32_t after);
void Write_rule_line_only(FILE* f, char fill, int32_t width, char comment, int32_t after);
// Pads the text with blanks up to length within a buffer of size bytes;
// the number of blanks appended.
int32_t Pad_with_blanks(char* text, int32_t length, int32_t size);
void Write_report_header(FILE* f, const char* name, int32_t width, char comment);
void Write_diag_sequence_box(FILE* f, const char* usage, int32_t width, char comment);
void Write_adc_rate_line(FILE* f, int32_t rate_code, int32_t speed_index);
void Write_sensor_line(FILE* f, int32_t chip);
void Write_sensor_mode_block(Controller_object* o, FILE* f, int32_t hardware, int32_t settings, int32_t width);
void Write_system_line(FILE* f, int32_t product_type);
void Write_system_info_block(Controller_object* o, FILE* f, int32_t width);
void Write_transfer_time_block(FILE* f, double ms, int32_t bytes, int32_t width, char comment, const char* title);

// ---- Register and value listings -------------------------------------------------------
void Write_register_log_line(FILE* f, uint32_t address, uint32_t value, const char* comment);
void Write_register_log_file(Controller_object* o, const char* name, uint32_t address, uint32_t value,
                             const char* comment);
void Write_value_list_file(Controller_object* o, const char* name, const char* const* labels, int32_t item,
                           const void* values, int32_t count, const char* title);

// ---- Hex dumps -------------------------------------------------------------------------
void Write_hex_dump(const char* name, int32_t append, int32_t layout, const void* data, int32_t count);
void Write_located_hex_dump(const char* name, int32_t append, int32_t layout, int32_t location, int32_t offset,
                            const void* data, int32_t count);
void Write_hex_dump_lines(FILE* f, int32_t newlines, int32_t layout, const void* data, int32_t count,
                          int32_t width);

// ---- Time words ------------------------------------------------------------------------
uint16_t Get_packed_time();
void Unpack_time(uint16_t packed, int32_t* hours, int32_t* minutes, int32_t* seconds);
uint16_t Get_packed_date();
void Unpack_date(uint16_t packed, int32_t* year, int32_t* month, int32_t* day);
// "%02d:%02d:%02d" of now, in a static buffer overwritten by the next call.
const char* Format_time_of_day();

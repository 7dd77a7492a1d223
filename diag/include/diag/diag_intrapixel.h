#pragma once
// Diagnostic code 60 of the newer camera heads: the intrapixel program's two
// sources (the family's data file through Brisk32, the data base in NVRAM),
// the supported-ADC check, the compare of both sources, the program listings
// and failure logs of the families' intrapixel programming, and the read-back
// of the stored data base in three forms.
#include <cstdint>
#include <cstdio>

struct Controller_object;

constexpr int32_t kDiagIntrapixelCode = 60;

// Results beyond the named diagnostic errors.
constexpr int32_t kIpxAdcMismatch = 257;
constexpr int32_t kIpxCompareSame = 0;
constexpr int32_t kIpxCompareNoDataFile = 7;
constexpr int32_t kIpxCompareBuildFailed = 251;
constexpr int32_t kIpxCompareNoStoredProgram = 252;
constexpr int32_t kIpxCompareCodeDiffers = 254;
constexpr int32_t kIpxCompareSettingsDiffer = 255;
constexpr int32_t kIpxCompareStatesDiffer = 256;
// The read-back refused a header that the bytes cannot hold (size beyond the
// page, more than eight groups, a group outside the bytes read).
constexpr int32_t kIpxReadbackInvalidHeader = 109;

// Read-back forms and listing sections.
constexpr int32_t kIpxFormText = 1;
constexpr int32_t kIpxFormHex = 2;
constexpr int32_t kIpxFormRaw = 3;
constexpr int32_t kIpxSectionHeader = 0x01;
constexpr int32_t kIpxSectionVariables = 0x02;
constexpr int32_t kIpxSectionSettings = 0x04;
constexpr int32_t kIpxSectionHorizontal = 0x08;
constexpr int32_t kIpxSectionVertical = 0x10;
constexpr int32_t kIpxSectionCode = 0x20;
constexpr int32_t kIpxSectionsAll = 0x3F;

// Private-block fields of the intrapixel program the families fill when they
// build one: the version words (16-bit halves 46 and 47) and the special
// settings (16-bit words from byte 172; a failed build leaves the library's
// error code in word 30, or in word 0 for a missing or foreign file).
constexpr int kPByteIntrapixelVersion = 92;
constexpr int kPByteIntrapixelSettings = 172;
constexpr int kIntrapixelSettingsWords = 32;
constexpr int kPBytePbcEnabled = 245;  // 1: pixel bias correction available
constexpr int kPWordAmplifierCode = 12;

// ---- Code 60 ------------------------------------------------------------------------------
int32_t Set_diag_intrapixel(Controller_object* o, int32_t code, int32_t value);
int32_t Get_diag_intrapixel(Controller_object* o, int32_t code, int32_t* value);
int32_t Show_supported_adcs(Controller_object* o);
int32_t Format_supported_adcs_both(Controller_object* o, uint32_t first_mask, uint32_t second_mask,
                                   int32_t first_port, int32_t second_port, char* text);
int32_t Format_supported_adcs_one(Controller_object* o, char* text);
uint32_t Lookup_adc_definition(Controller_object* o, int32_t source);
int32_t Reset_intrapixel_result(Controller_object* o, int32_t value);
// The port index of an amplifier code: 1, 2, 3 as they are, 6 -> 4, 7 -> 5, else 0.
int32_t Amplifier_port_index(int32_t amplifier);
constexpr int kSupportedAdcTextBytes = 204;

// ---- The compare ------------------------------------------------------------------------
int32_t Compare_intrapixel_sources(Controller_object* o);

// ---- Listings and failure log ------------------------------------------------------------
// Open only while the options file's "IntrPix" is not 0; the header is written.
FILE* Open_diag_log_file(Controller_object* o, const char* name);
void Close_diag_log_file(FILE* f);
void Write_intrapixel_log_header(Controller_object* o, FILE* f);
void Write_intrapixel_code_lines(FILE* f, int32_t routine, int32_t address, const uint16_t* code, int32_t count,
                                 int32_t per_line);
void Write_intrapixel_code_dump(FILE* f, int32_t routine, int32_t address, const uint16_t* code, int32_t count);
void Write_intrapixel_failure_log(Controller_object* o);
// The failure-log file of a type, or null.
const char* Intrapixel_failure_log_name(int32_t type);
// The library's error name ("GIP_UNKNOWN" for codes it does not define).
const char* Intrapixel_error_name(int32_t code);

// ---- Read-back ---------------------------------------------------------------------------
int32_t Write_intrapixel_readback(Controller_object* o, int32_t form, int32_t sections);
void Write_intrapixel_group_listing(Controller_object* o, int32_t group, int32_t major, int32_t sections, FILE* f,
                                    int32_t width, const uint16_t* code, const int16_t* settings,
                                    const uint16_t* states, int32_t horizontal, int32_t special, int32_t routines);

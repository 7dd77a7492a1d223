#pragma once
// Result numbers of the diagnostic tools (Diag_error), the mapping of the
// table readers' codes onto them, and the diagnostic message boxes. The
// names are texts of VantixTXT32, in a range of their own.
#include <cstdint>

struct Controller_object;

constexpr int32_t kDiagErrorUnknown = 9999;
// Text numbers: diagnostic error n is text kDiagErrorTextBase + n (n below
// 1000), the "UNKNOWN" name is kDiagUnknownText; NVRAM access status s is
// text kNvramStatusTextBase + s.
constexpr int32_t kDiagErrorTextBase = 20000;
constexpr int32_t kDiagUnknownText = 20999;
constexpr int32_t kNvramStatusTextBase = 21000;

// The name of a diagnostic error number ("UNKNOWN" when it has none). The
// text is constant: it stays valid and unchanged for the life of the library.
const char* Get_diag_error_name(int32_t number);
// The diagnostic error number of a table reader's code (9999 when it has
// none), also stored through out when given.
int32_t Map_table_error_code(int32_t reader_code, int32_t* out);
// Nothing for 0; otherwise "Diagnostic function reports an error, NAME (n)"
// as a message of the given type.
void Report_diag_error(Controller_object* o, int32_t type, int32_t number);
// For type 29 and address 0x40000 a type-2 message with the first data
// byte; nothing without data or with a count of 0. 1.
int32_t Warn_dac_offsets_page_write(Controller_object* o, int32_t data_word, uint32_t address, const uint8_t* data,
                                    int32_t count);

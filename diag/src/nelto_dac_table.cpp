// Code 1 of the Nelto camera (type 26): its DAC table (NVRAM table 102, 24
// rows of 16 words) between the text file "NELTO_gainsoffsets.txt" and the
// head's NVRAM, and the read-back file "@@RB_NELTO_gainsoffsets.txt", which
// is itself a valid source (mode -11).
#include <cstring>

#include "core/controller_object.h"
#include "diag/diag_errors.h"
#include "diag/diag_kx133.h"
#include "heads/nvram_text.h"
#include "kx133/kx133.h"
#include "kx133/kx133_registers.h"

namespace {

using O = Controller_object;

constexpr int32_t kRows = 24;
constexpr int32_t kRowWords = 16;
constexpr int32_t kReadbackWidth = 108;
static_assert(kRows * kRowWords * 2 == kNeltoDacTableBytes, "the Nelto DAC table is 768 bytes");

// Result numbers.
constexpr int32_t kOk = 0;
constexpr int32_t kCreateFailed = 21;
constexpr int32_t kOpenFailed = 22;
constexpr int32_t kNoLabelEnd = 43;
constexpr int32_t kNvramAccessFailed = 101;
constexpr int32_t kTooFewRows = 108;

// The row's label: readout port, ADC speed, analog gain, binning.
void Row_label(int32_t row, const char** port, const char** speed, const char** gain, const char** binning) {
  static const char* const kGains[] = {"L", "M", "H"};
  *port = row < 12 ? "LN" : "HC";
  *speed = row % 12 < 6 ? "S" : "F";
  *gain = kGains[(row % 6) / 2];
  *binning = row % 2 == 0 ? "NB" : "Bn";
}

// The 768 bytes of the table as they lie in memory, low byte first.
void To_bytes(const uint16_t (&rows)[kRows][kRowWords], uint8_t* bytes) {
  for (int32_t r = 0; r < kRows; ++r)
    for (int32_t i = 0; i < kRowWords; ++i) {
      const uint16_t v = rows[r][i];
      bytes[(r * kRowWords + i) * 2] = static_cast<uint8_t>(v & 0xFF);
      bytes[(r * kRowWords + i) * 2 + 1] = static_cast<uint8_t>(v >> 8);
    }
}

int32_t Read_rows(FILE* f, uint16_t (&rows)[kRows][kRowWords]) {
  Table_file file(f);
  for (int32_t r = 0; r < kRows; ++r) {
    const char* line = file.next();
    if (line == nullptr) return kTooFewRows;
    const char* end = std::strchr(line, ']');
    // A row without the end of its label has no start of its values.
    if (end == nullptr) return kNoLabelEnd;
    const int32_t parsed = Parse_row_values(&file, end + 1, rows[r], kRowWords, kRowHex);
    if (parsed != 0) return Map_table_error_code(parsed, nullptr);
  }
  return kOk;
}

}  // namespace

int32_t Load_dac_table_file_NELTO(O* o, int32_t mode) {
  FILE* f = Open_app_file(mode == kNeltoLoadReadback ? kNeltoReadbackFile : kNeltoSourceFile, "r");
  if (f == nullptr) return kOpenFailed;
  uint16_t rows[kRows][kRowWords] = {};
  const int32_t result = Read_rows(f, rows);
  std::fclose(f);
  if (result != kOk) return result;
  uint8_t bytes[kNeltoDacTableBytes];
  To_bytes(rows, bytes);
  if (call_slot<int32_t>(o, kWrite_nvram, kNvramTableNeltoDac, int32_t{0}, bytes, kNeltoDacTableBytes) == 0)
    return kNvramAccessFailed;
  return kOk;
}

int32_t Write_dac_table_readback_NELTO(O* o) {
  uint8_t bytes[kNeltoDacTableBytes] = {};
  // A failed read gives 101 here (the other tools give 102 for a read).
  if (call_slot<int32_t>(o, kRead_nvram, kNvramTableNeltoDac, int32_t{0}, bytes, kNeltoDacTableBytes) == 0)
    return kNvramAccessFailed;
  FILE* f = Open_app_file(kNeltoReadbackFile, "w");
  if (f == nullptr) return kCreateFailed;
  Write_report_header(f, kNeltoReadbackFile, kReadbackWidth, ';');
  std::fprintf(f,
               "; Set Prm180=1 then Prm181=-1 to Load DAC Table from File into NVRAM (File Name: "
               "NELTO_gainsoffsets.txt)\n");
  std::fprintf(f, "; Set Prm180=1 then Prm181=-3 to Read back DAC Table from NVRAM to File, '%s'\n",
               kNeltoReadbackFile);
  Write_rule_line_only(f, '=', kReadbackWidth, ';', 1);
  std::fputs(";\n; NELTO DAC Table (in HEX)\n", f);
  std::fputs(";\n", f);
  std::fputs("; +------ Readout Port: Low Noise / High Cap\n", f);
  std::fputs("; | +------- ADC Speed: Slow / Fast\n", f);
  std::fputs("; | | +--- Analog Gain: Low / Mid / High\n", f);
  std::fputs("; | | | +--- Horz. Bin: NonBin / Binned\n", f);
  std::fputs("; | | | | \n; | | | | \n", f);
  std::fputs("; | | | |    0     1     2     3     4     5     6     7     8     9     A     B     C     D     E     F\n",
             f);
  std::fputs(";-|-|-|-|----------------------------------------------------------------------------------------------------\n",
             f);
  std::fputs("; | | | | \n", f);
  for (int32_t r = 0; r < kRows; ++r) {
    const char *port, *speed, *gain, *binning;
    Row_label(r, &port, &speed, &gain, &binning);
    char label[32];
    std::snprintf(label, sizeof label, "[%s,%s,%s,%s]", port, speed, gain, binning);
    for (int32_t i = 0; i < kRowWords; ++i) {
      const uint8_t* b = bytes + (r * kRowWords + i) * 2;
      const unsigned v = static_cast<unsigned>(b[0] | b[1] << 8);
      if (i == 0) std::fprintf(f, "%s %04X", label, v);
      else std::fprintf(f, ", %04X", v);
    }
    std::fputs(r % 6 == 5 ? "\n\n" : "\n", f);
  }
  Write_rule_line_only(f, '=', kReadbackWidth, ';', 1);
  std::fclose(f);
  return kOk;
}

int32_t Set_diag_dac_table_NELTO(O* o, int32_t parameter, int32_t value) {
  int32_t* cells = o->Diag_argument_cells;
  if (parameter != 181) {
    cells[parameter - 181] = value;
    return 1;
  }
  if (o->controller_type != kTypeNelto) return 1;
  switch (value) {
    case kNeltoLoadSource:
    case kNeltoLoadReadback: cells[4] = Load_dac_table_file_NELTO(o, value); break;
    case kNeltoWriteReadback: cells[4] = Write_dac_table_readback_NELTO(o); break;
    default: cells[0] = value; break;
  }
  return 1;
}

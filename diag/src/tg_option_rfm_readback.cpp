// The listings of the option-board calibration table (area 373,
// "@@RB_TG_OB_Calib.txt") and the RF parameters (area 376,
// "@@RB_TG_RFM_Param.txt") of the intensified head's timing-generator board.
#include <cstdio>
#include <cstring>
#include <memory>

#include "core/controller_object.h"
#include "diag/diag_errors.h"
#include "diag/nvram_tools.h"
#include "diag/report_files.h"
#include "diag/tg_tables.h"
#include "nvram_tools_common.h"

using namespace nvram_tools;

namespace {

using O = Controller_object;

// Reads two tables of the board and writes each as a text listing. Write_listing opens the file,
// hands it to a listing function together with an empty word buffer, then closes it and reports
// the result. Each listing function checks a short header first, sizes the buffer from it, reads
// the data in one go and then prints, so the titles appear once all reads have succeeded.
constexpr int32_t kOptionArea = 373, kRfmArea = 376;
// After the headers, 1016 bytes remain for the option table, which is 127 rows of 8 bytes, and
// 1004 bytes for the RF table, which is 502 words.
constexpr int32_t kAreaBytes = 1024;
constexpr int32_t kOptionHeaderBytes = 8, kRfmHeaderBytes = 20;
constexpr int32_t kWidth = 63;
constexpr char kComment = ';';
constexpr const char* kReadFailedLine = "***** ERROR: Read_SYSID() returns FALSE%d\n";

void Rule(FILE* f, char fill) { Write_rule_line_only(f, fill, kWidth, kComment, 1); }

// Words read from the board: zeroed first, so a failed read shows no old memory.
struct Board_words {
  // Owned by Write_listing's local object, so the words are still there for the hex dump after the
  // listing function has returned.
  std::unique_ptr<int16_t[]> words;
  int32_t bytes = 0;
  bool Allocate(int64_t n) {
    bytes = static_cast<int32_t>(n);
    // The trailing () zeroes the array; nothrow turns a lack of memory into null, which the
    // callers return as kToolMemAlloc.
    words.reset(new (std::nothrow) int16_t[static_cast<size_t>(n / 2)]());
    return words != nullptr;
  }
};

const char* const kOptionColumns[] = {
    "; Programmed    Measured    Prop.     PECL-  \n",
    "; 0x356 Value,  Gate Width  Delay     Stop   \n",
    "; in decimal    (--in 10psec resolution--) \n",
};

// The row numbers count from the start of the whole table, so both parts share one numbering. With
// 2 enumerated and 3 interpolated points the two calls print rows 0 to 1 and 2 to 4, and last is
// 4. A table of one row gets the minimum mark, as i == 0 is tested first.
void List_option_rows(FILE* f, const int16_t* rows, int32_t first, int32_t n, int32_t last, bool hex) {
  for (int32_t i = first; i < first + n; ++i) {
    const int16_t* w = rows + 4 * i;
    // The casts to uint16_t prevent sign extension: a word of -1 prints as 0xFFFF and not as
    // 0xFFFFFFFF.
    if (hex)
      std::fprintf(f, "      0x%04X,   0x%04X,   0x%04X,   0x%04X   ", static_cast<uint16_t>(w[0]),
                   static_cast<uint16_t>(w[1]), static_cast<uint16_t>(w[2]), static_cast<uint16_t>(w[3]));
    else
      std::fprintf(f, "       %5d,    %5d,    %5d,    %5d   ", w[0], w[1], w[2], w[3]);
    std::fputs(i == 0 ? "; (Min Width)\n" : i == last ? "; (Max Width)\n" : "\n", f);
  }
}

int32_t List_option_table(O* o, FILE* f, Board_words* entries) {
  // Header words: option, revision, number of enumerated rows, number of interpolated rows.
  int16_t h[4] = {};
  if (!Read_table(o, kOptionArea, 0, h, kOptionHeaderBytes)) return std::fprintf(f, kReadFailedLine, 0), kToolReadSysid;
  if (h[0] != 1 || h[1] != 1)
    return std::fprintf(f, "***** ERROR: ILLEGAL Option(%d) and Rev(%d) in NVRAM\n", h[0], h[1]), kToolInvalidRevision;
  const int32_t enumerated = h[2], interpolated = h[3];
  const int64_t bytes = (int64_t{enumerated} + interpolated) * 8;
  // Each count is tested on its own, because -1 and 3 would add up to a plausible 2 rows.
  if (enumerated < 0 || interpolated < 0 || bytes > kAreaBytes - kOptionHeaderBytes) {
    std::fprintf(f, "***** ERROR: Calib Table (%d, %d entries) does not fit its TG NVRAM area\n", enumerated,
                 interpolated);
    return kToolPageSize;
  }
  // An empty table leaves the pointer null; the row loops then run zero times and do not touch it.
  if (bytes > 0) {
    if (!entries->Allocate(bytes)) return kToolMemAlloc;
    // The buffer exists by now, so this result makes Write_listing append a dump; a failed header
    // read leaves nothing to dump.
    if (!Read_table(o, kOptionArea, kOptionHeaderBytes, entries->words.get(), entries->bytes)) return kToolReadSysid;
  }
  // Bit 4 of cell 183 switches the rows to hexadecimal; the counts above them stay decimal.
  const bool hex = (Cell(o, 183) & 0x10) != 0;
  Write_report_header(f, kRbTgOptionCalibFile, kWidth, kComment);
  std::fputs("; Diag Sequence: Prm180=52, Prm181=-14 \n", f);
  Rule(f, '=');
  std::fprintf(f, "\n[Option Bd.]                         %5d   ; ", h[0]);
  std::fputs(h[0] == 1 ? "Sub-NS bd.\n" : "unknown bd.\n", f);
  std::fprintf(f, "[Revision]                           %5d   ;\n\n", h[1]);
  Rule(f, '=');
  std::fputs("; Sub-NS Bd. Calib Table Entries\n", f);
  Rule(f, '-');
  std::fprintf(f, "[Number of Enumeration Points]       %5d   ;\n", enumerated);
  std::fprintf(f, "[Number of Interpolation Points]     %5d   ;\n\n", interpolated);
  const int32_t last = enumerated + interpolated - 1;
  Rule(f, '=');
  std::fputs("; Calib Table for Enumerated Values\n; \n", f);
  for (const char* line : kOptionColumns) std::fputs(line, f);
  Rule(f, '-');
  List_option_rows(f, entries->words.get(), 0, enumerated, last, hex);
  Rule(f, '=');
  std::fputs("; Calib Table for Interporation Values\n; \n", f);
  for (const char* line : kOptionColumns) std::fputs(line, f);
  Rule(f, '-');
  List_option_rows(f, entries->words.get(), enumerated, interpolated, last, hex);
  Rule(f, '=');
  return kToolOk;
}

// The RF listing's groups: title, rule, comment lines, the listing's words per entry.
struct Rfm_group {
  const char* lines;
  char rule;
  int32_t words;
};
// Indexed by the same group number as the header pairs and List_rfm_entry. The last member must
// equal the number of words the entry's format reads: 5, 2 and 1.
const Rfm_group kRfmGroups[] = {
    {"; Group 1: Bias & Drive Level\n;\n; BiasVoltage: Reg:0x3AA\n; Bias Twist : Reg:0x3AC\n"
     "; Drive Level: Reg:0x38A=0x0409 Then set Reg:0x38C\n;\n; Frequency  Bias Volt  Bias Twist  Drive Level\n"
     ";    (MHz)    in HEX     in HEX      in HEX\n;   in Dec.                         MSW,   LSW\n",
     '#', 5},
    {"; Group 2: Best MCP-IN Settings\n;\n; MCP-In Volt: Reg:0x308, DAC B\n;\n;  Freq, Value\n; (DEC), (HEX)\n", '%', 2},
    {"; Group 3: RF Default Delay\n;\n;    RF Delay: Reg:0x388\n;\n; (Value in 100nsec)\n", '&', 1},
};

void List_rfm_entry(FILE* f, int32_t group, const int16_t* w) {
  const auto x = [&](int k) { return static_cast<unsigned>(static_cast<uint16_t>(w[k])); };
  if (group == 0) std::fprintf(f, "    %3d,       %04X,      %04X,    %04X,  %04X\n", w[0], x(1), x(2), x(3), x(4));
  else if (group == 1) std::fprintf(f, "    %3d, %04X\n", w[0], x(1));
  else std::fprintf(f, "    %3d\n", w[0]);
}

int32_t List_rfm_table(O* o, FILE* f, Board_words* data) {
  // Words 0 to 3 identify the table. From word 4 on, each group has two words whose product is its
  // size in words.
  int16_t h[10] = {};
  const bool read = Read_table(o, kRfmArea, 0, h, kRfmHeaderBytes) != 0;
  bool valid = read;
  // A single header word of 0xFFFF is enough to refuse the table. The file then gets the same line
  // as after a failed read, and the return code tells the two apart.
  for (int16_t w : h) valid = valid && static_cast<uint16_t>(w) != 0xFFFF;
  if (!valid) return std::fprintf(f, kReadFailedLine, 0), read ? kToolInvalidHeader : kToolReadSysid;
  int64_t words = 0;
  for (int32_t g = 0; g < 3; ++g) words += int64_t{h[4 + 2 * g]} * h[5 + 2 * g];
  bool negative = false;
  // Two negative factors would give a positive product, so the signs are checked word by word.
  for (int32_t k = 4; k < 10; ++k) negative = negative || h[k] < 0;
  if (negative || 2 * words > kAreaBytes - kRfmHeaderBytes) {
    std::fprintf(f, "***** ERROR: RF table (%lld words) does not fit its TG NVRAM area\n", static_cast<long long>(words));
    return kToolPageSize;
  }
  if (words > 0) {
    if (!data->Allocate(2 * words)) return kToolMemAlloc;
    if (!Read_table(o, kRfmArea, kRfmHeaderBytes, data->words.get(), data->bytes)) return kToolReadSysid;
  }
  Write_report_header(f, kRbTgRfmFile, kWidth, kComment);
  std::fputs("; Diag Sequence: Prm180=52, Prm181=-34 \n", f);
  Rule(f, '=');
  std::fprintf(f, "***** Major Version   : %d\n", h[0]);
  std::fprintf(f, "***** Minor Version   : %d\n", h[1]);
  std::fprintf(f, "***** Common Platform : %d\n", h[2]);
  std::fprintf(f, "***** Target CCD      : %d\n\n\n", h[3]);
  Write_rule_line_only(f, '$', kWidth, 0, 1);
  std::fputs("; Numbers of entries\n;\n", f);
  Rule(f, '-');
  std::fprintf(f, "[Group 1: Bias & Drive Level  ]  %2d, %2d\n", h[4], h[5]);
  std::fprintf(f, "[Group 2: Best MCP-IN Settings]  %2d, %2d\n", h[6], h[7]);
  std::fprintf(f, "[Group 3: RF Default Delay    ]  %2d, %2d\n\n\n", h[8], h[9]);
  // Each group starts where the header places it; its entries are walked
  // with the listing's own width and never past the group's words.
  int64_t start = 0;
  // With header pairs of 4 x 5, 3 x 2 and 1 x 1 the total is 27 words and the groups start at
  // words 0, 20 and 26.
  for (int32_t g = 0; g < 3; ++g) {
    const Rfm_group& group = kRfmGroups[g];
    const int64_t group_words = int64_t{h[4 + 2 * g]} * h[5 + 2 * g];
    if (g > 0) std::fputs("\n\n", f);
    Rule(f, group.rule);
    std::fputs(group.lines, f);
    Rule(f, '-');
    // The third group prints at most one value, however large its count is.
    const int64_t entries = g == 2 ? (h[8] > 0 ? 1 : 0) : h[4 + 2 * g];
    // A header that gives 5 entries of 4 words makes a group of 20 words, from which the five-word
    // format prints 4 entries. With no data the bound fails at once, so the null buffer is not
    // read.
    for (int64_t e = 0; e < entries && (e + 1) * group.words <= group_words; ++e)
      List_rfm_entry(f, g, data->words.get() + start + e * group.words);
    // Advances by the size in the header and not by what was printed, so the next group is found
    // even if some words were left out.
    start += group_words;
  }
  Rule(f, '=');
  return kToolOk;
}

// Runs a listing into its file; a failed read of the data appends its (zeroed) buffer as a hex dump.
int32_t Write_listing(O* o, const char* name, int32_t (*list)(O*, FILE*, Board_words*), bool report) {
  FILE* f = Open_app_file(name, "w");
  if (f == nullptr) return kToolFileOpenW;
  Board_words data;
  const int32_t r = list(o, f, &data);
  // Closed before the dump, which is given the file by name and not by this handle.
  std::fclose(f);
  if (r == kToolReadSysid && data.words != nullptr) Write_hex_dump(name, 1, 0, data.words.get(), data.bytes);
  if (report) Report_diag_error(o, 8, r);
  return r;
}

}  // namespace

int32_t Read_back_tg_option_calib_table(O* o) {
  return Write_listing(o, kRbTgOptionCalibFile, &List_option_table, true);
}

int32_t Read_back_rfm_table(O* o) { return Write_listing(o, kRbTgRfmFile, &List_rfm_table, true); }

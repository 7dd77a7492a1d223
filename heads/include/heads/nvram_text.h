#pragma once
// The text files of the camera heads' NVRAM tables (beside the host
// program): their grammar, the readers that turn a file into the 16-bit
// word image written as an NVRAM table, and the dumps that write an image
// back in the same form (a dump reads back to the same image).
//
// Lines: at most kTableLineChars characters (the rest of a longer line is
// passed over); LF and CRLF alike; tabs are blanks; ';' and "//" start a
// comment; leading blanks are skipped; empty lines do not count.
//
// Every reader takes an image that may be null: with null it checks the
// file and gives the word count only. Readers answer 0 or a negative code.
// The image carries the caller's product type and target CCD (the file's
// target CCD line is not checked).
#include <cstdint>
#include <cstdio>

constexpr int32_t kTableLineChars = 254;
// The total of a gains/offsets/DAC file's groups must stay below this.
constexpr int32_t kTableMaxWords = 415030;

enum Table_result : int32_t {
  kTableOk = 0,
  kTableNoMemory = -3,
  kTableNoCalibPoints = -4,
  kTableOverShort = -11,
  kTableOverUshort = -12,
  kTableNotFound = -22,
  kTableMismatchSystem = -41,
  kTableEntryCount = -42,  // too few header lines, values, rows or count lines; a row not starting with a digit
  kTableOutOfOrder = -43,
  kTableUnknownSystem = -44,
  kTableSizeRows = -50,
  kTableGroupEntries = -50,  // -50 - group: more entries than its size, or too few
  kTableGroupItems = -60,    // -60 - group: an entry with a bad value list
  kTableDefaultsShort = -70,
  kTableBracket = -101,      // a '[' line without its closing ']'
  kTableCalibEntry = -701,
};

// Table kinds of the common header.
enum Table_kind : int32_t { kTableDefaults = 1, kTableGainsOffsets = 2, kTableDefectMap = 3, kTableRfm = 4 };

// Value modes of a row.
enum Row_mode : int32_t { kRowHex = 0, kRowDecimal = 1, kRowSigned = 2 };

// A file read line by line (the shared line reader).
class Table_file {
 public:
  explicit Table_file(FILE* f) : file_(f) {}
  // The next meaningful line (comments cut, leading blanks skipped), or
  // null at the end. The text stays valid until the next call.
  const char* next();
  long tell() const;
  void seek(long position);
  void rewind();

 private:
  FILE* file_;
  char line_[kTableLineChars + 2] = {};
};

// Opens a file beside the host program (found without regard to case).
FILE* Open_table_file(const char* name, const char* mode);
const char* Read_table_line(Table_file& file);

// Reads n values starting at text (and on the following lines of the file
// while the row is not full; file may be null). 16-bit values; mode 2 takes
// a sign and refuses 0x8000 or more (-11), modes 0 and 1 refuse 0x10000 or
// more (-12); -42 for a row that does not start with a digit or runs out.
int32_t Parse_row_values(Table_file* file, const char* text, uint16_t* values, int32_t n, int32_t mode);
// The same with 32-bit values and no range check.
int32_t Parse_row_values_32(Table_file* file, const char* text, int32_t* values, int32_t n, int32_t mode);
// rows lines of k values each into consecutive k-word rows (-42 when lines run out).
int32_t Parse_table_rows(Table_file& file, uint16_t* rows, int32_t row_count, int32_t k, int32_t mode);

struct Table_header {
  int32_t major = 0, minor = 0, platform = 0, target_ccd = 0;
  int32_t product_type = 0;  // the platform as a product type
  int32_t header_words = 0;
};
// The four "***" header lines of a file of kinds 1 to 4, checked against
// the product type the caller expects.
int32_t Read_table_common_header(Table_file& file, int32_t kind, int32_t expected_type, Table_header* header);
// Number of header words of a table kind for a product type (0: none).
int32_t Table_header_words(int32_t kind, int32_t product_type);
// Skips to the '$' line; false at the end of the file.
bool Skip_to_dollar_line(Table_file& file);
// The (entries, items) size rows after the '$' line: groups rows.
struct Table_sizes {
  int32_t entries[5] = {}, items[5] = {};
  int32_t groups = 0;
  int32_t total = 0;
};
int32_t Read_table_sizes(Table_file& file, int32_t groups, bool bound_total, Table_sizes* sizes);

// ---- Readers ------------------------------------------------------------------------
int32_t Read_GODACTableFromFile(int32_t product_type, int32_t target_ccd, const char* file_name, uint16_t* image,
                                int32_t* major, int32_t* minor, int32_t* word_count);
int32_t Read_godac_table(int32_t product_type, int32_t target_ccd, const char* file_name, uint16_t* image,
                         int32_t* word_count);
int32_t Read_defaults_table_file(int32_t product_type, int32_t target_ccd, const char* file_name, uint16_t* image,
                                 int32_t* word_count);
int32_t Read_defect_map_file(int32_t product_type, int32_t target_ccd, const char* file_name, uint16_t* image,
                             int32_t* word_count);
int32_t Read_rfm_table_file(int32_t target_ccd, uint16_t* image, int32_t* word_count);
int32_t Read_tg_calib_table_file(const char* file_name, FILE* log, uint16_t* image, int32_t* word_count);
int32_t Read_tg_option_calib_table_file(const char* file_name, uint16_t* image, int32_t* word_count);

// ---- Dumps --------------------------------------------------------------------------
// A rule of width characters; with a comment character the rule starts
// with it (it counts in the width). newline: end the line.
void Write_rule_chars(FILE* f, char fill, int32_t width, char comment, int32_t newline);
void Write_table_file_banner(FILE* f, const char* name, int32_t width, char comment);
void Write_table_header_lines(FILE* f, const char* title, const uint16_t* image, int32_t width);
// The system name and common platform code of a product type ("UNKNOWN", 0 for others).
const char* Table_system_name(int32_t product_type, int32_t* platform_code);
// file_name null: "@@NVRAMDump.txt". 1 when the byte count matches the
// sizes in the image.
int32_t Dump_gains_offsets_table(const char* file_name, const char* title, const uint16_t* image,
                                 int32_t byte_count, int32_t intrapixel_major, int32_t intrapixel_minor);
int32_t Dump_defect_map(const char* file_name, const char* title, const uint16_t* image);

constexpr const char* kNvramDumpFile = "@@NVRAMDump.txt";
constexpr const char* kGodacLogFile = "@@Read_GODACTableFromFile.txt";
constexpr const char* kRfmFile = "yarvane3_RFM.txt";

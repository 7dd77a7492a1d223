// The table text files: line reader, value rows, common header, size rows,
// the group reader and the six readers (see nvram_text.h).
#include "heads/nvram_text.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "core/memory.h"
#include "diag/diag_kx133.h"

// ---- Lines -----------------------------------------------------------------------------

FILE* Open_table_file(const char* name, const char* mode) { return Open_app_file(name, mode); }

// The returned text lies in line_ and lasts until the next call, which overwrites it. A caller
// gets text without comments, line ends or leading blanks, and nullptr at the end of the file or
// without a file.
const char* Table_file::next() {
  if (file_ == nullptr) return nullptr;
  for (;;) {
    if (std::fgets(line_, kTableLineChars + 1, file_) == nullptr) return nullptr;
    size_t n = std::strlen(line_);
    // A last line without a newline has already set the end-of-file flag, so it is kept as it is
    // and nothing is drained.
    if (n > 0 && line_[n - 1] != '\n' && !std::feof(file_)) {
      // A line longer than the limit: its rest is passed over.
      int c;
      while ((c = std::fgetc(file_)) != EOF && c != '\n') {
      }
    }
    for (size_t i = 0; i < n; ++i) {
      // Tabs become blanks here so that the later scans need to test for ' ' alone.
      if (line_[i] == '\t') line_[i] = ' ';
      // Looking at line_[i + 1] stays inside the string because the terminator follows the last
      // character. "12, 5 ; note" is cut to "12, 5 ", with the trailing blank left for the parsers
      // to skip.
      if (line_[i] == '\n' || line_[i] == '\r' || line_[i] == ';' || (line_[i] == '/' && line_[i + 1] == '/')) {
        line_[i] = '\0';
        n = i;
        break;
      }
    }
    const char* s = line_;
    while (*s == ' ') ++s;
    // A line that held nothing but blanks or a comment is empty by now, and the loop goes on to
    // the next one.
    if (*s != '\0') return s;
  }
}

// The position is that of the next unread line. Read_tg_calib_table_file saves it to read its
// point list a second time through seek().
long Table_file::tell() const { return file_ ? std::ftell(file_) : 0; }
void Table_file::seek(long position) {
  if (file_) std::fseek(file_, position, SEEK_SET);
}
void Table_file::rewind() {
  if (file_) std::rewind(file_);
}

const char* Read_table_line(Table_file& file) { return file.next(); }

// ---- Values ----------------------------------------------------------------------------

namespace {

// The cast is needed because isdigit is undefined for negative char values, which bytes above 0x7F
// can give.
bool is_mode_digit(char c, int32_t mode) {
  return std::isdigit(static_cast<unsigned char>(c)) ||
         (mode == kRowHex && ((c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f')));
}

const char* skip_blanks(const char* s) {
  while (*s == ' ') ++s;
  return s;
}

// One value at s: 0 and its end, or a result code.
int32_t parse_one(const char* s, int32_t mode, bool wide, int64_t* value, const char** end) {
  const char* p = s;
  // The sign is stepped over just for the digit test. The conversion below starts at s again, so
  // it still counts.
  if (mode == kRowSigned && *p == '-') ++p;
  // strtoll would accept leading blanks or a '+', and would return 0 for text without digits.
  // Testing the first character turns such text, and an empty string, into an entry count error.
  if (!is_mode_digit(*p, mode)) return kTableEntryCount;
  char* e = nullptr;
  // strtoll sets errno on overflow but does not clear it on success, so an old ERANGE would
  // otherwise be taken for a new one.
  errno = 0;
  const long long v = std::strtoll(s, &e, mode == kRowHex ? 16 : 10);
  *end = e;
  // Narrow values must fit the 16-bit cell: up to 32767 in signed mode and up to 65535 in the
  // other modes. Wide values skip these limits.
  if (!wide) {
    if (errno == ERANGE) return mode == kRowSigned && v > 0 ? kTableOverShort : kTableOverUshort;
    if (mode == kRowSigned && v >= 0x8000) return kTableOverShort;
    if (mode != kRowSigned && v >= 0x10000) return kTableOverUshort;
  }
  *value = v;
  return kTableOk;
}

// Fills exactly n values, going on to further lines of the file when the text runs out. With n =
// 4, the text "1, 2" and a next line "3 4" give 1, 2, 3, 4. Values left on the last line are
// ignored, and without a file a short text is an entry count error.
template <typename T>
int32_t parse_values(Table_file* file, const char* text, T* values, int32_t n, int32_t mode, bool wide) {
  // With a null text the empty string sends the loop straight to the file's next line.
  const char* s = text ? skip_blanks(text) : "";
  for (int32_t i = 0; i < n;) {
    if (*s == '\0') {
      s = file ? file->next() : nullptr;
      if (s == nullptr) return kTableEntryCount;
      // The index is not advanced, so the fresh line is used for the same value.
      continue;
    }
    int64_t v = 0;
    const char* end = nullptr;
    const int32_t r = parse_one(s, mode, wide, &v, &end);
    if (r != kTableOk) return r;
    // In a uint16_t row a signed value keeps its two's complement bits: -1 is stored as 0xFFFF.
    values[i++] = static_cast<T>(v);
    s = skip_blanks(end);
    // One comma is optional between values, so "1 2" and "1, 2" read alike. In "1,,2" the second
    // comma is no digit and fails as the next value. A comma at the end of a line lets the row go
    // on in the next line.
    if (*s == ',') s = skip_blanks(s + 1);
  }
  return kTableOk;
}

}  // namespace

// Pass a null file when the values must all stand in text itself, as the bracket rows of the
// readers do.
int32_t Parse_row_values(Table_file* file, const char* text, uint16_t* values, int32_t n, int32_t mode) {
  return parse_values(file, text, values, n, mode, false);
}

int32_t Parse_row_values_32(Table_file* file, const char* text, int32_t* values, int32_t n, int32_t mode) {
  return parse_values(file, text, values, n, mode, true);
}

// Row r goes to rows + r * k, so the block needs row_count * k words. Each row starts on a fresh
// line, though it may run over several. Rows stored before a failure stay in the block.
int32_t Parse_table_rows(Table_file& file, uint16_t* rows, int32_t row_count, int32_t k, int32_t mode) {
  for (int32_t r = 0; r < row_count; ++r) {
    const char* line = file.next();
    if (line == nullptr) return kTableEntryCount;
    const int32_t e = Parse_row_values(&file, line, rows + r * k, k, mode);
    if (e != kTableOk) return e;
  }
  return kTableOk;
}

// ---- Header and sizes ------------------------------------------------------------------

namespace {

// "***...: value" lines: the decimal number after the ':'.
bool header_value(const char* line, int32_t* value) {
  // Both the stars and a colon are required, and value is left alone without them. The first colon
  // counts, and strtol gives 0 when no number follows it.
  if (std::strstr(line, "***") == nullptr) return false;
  const char* colon = std::strchr(line, ':');
  if (colon == nullptr) return false;
  *value = static_cast<int32_t>(std::strtol(colon + 1, nullptr, 10));
  return true;
}

// The numbers 11 to 19 are a second form of the types 28 to 36: 13 becomes 30. The result 0 means
// unknown, which the header reader tests for.
int32_t platform_type(int32_t platform) {
  if (platform >= 11 && platform <= 19) return platform + 17;
  if ((platform >= 28 && platform <= 36) || platform == 51 || platform == 52) return platform;
  return 0;
}

}  // namespace

int32_t Table_header_words(int32_t kind, int32_t product_type) {
  switch (kind) {
    case kTableDefaults:
      return 5;
    case kTableDefectMap:
      return 3;
    case kTableRfm:
      return 10;
    case kTableGainsOffsets:
      // Each total is the four common words plus an entries/items pair per group: 14 is five
      // groups, 12 is four and 10 is three. Types 30 and 35 must be tested before the range 28 to
      // 36, which contains them.
      if (product_type == 30 || product_type == 35) return 14;
      if (product_type == 51 || product_type == 52) return 10;
      if (product_type >= 28 && product_type <= 36) return 12;
      return 0;
    default:
      return 0;
  }
}

// The first four "***...: value" lines count by their order, not by their wording, and other lines
// between them are skipped. The header is filled in only when all four are found and the platform
// matches.
int32_t Read_table_common_header(Table_file& file, int32_t kind, int32_t expected_type, Table_header* header) {
  int32_t values[4] = {};
  int32_t found = 0;
  while (found < 4) {
    const char* line = file.next();
    if (line == nullptr) return kTableEntryCount;
    if (!header_value(line, &values[found])) continue;
    // The platform is checked as soon as it is read, so a file for another system is reported as
    // such even when its fourth line is missing.
    if (++found == 3) {
      const int32_t type = platform_type(values[2]);
      if (type == 0) return kTableUnknownSystem;
      if (type != expected_type) return kTableMismatchSystem;
    }
  }
  header->major = values[0];
  header->minor = values[1];
  header->platform = values[2];
  header->target_ccd = values[3];
  header->product_type = platform_type(values[2]);
  header->header_words = Table_header_words(kind, header->product_type);
  return kTableOk;
}

// Leaves the file just behind the '$' line, where the size rows or count lines are read next.
bool Skip_to_dollar_line(Table_file& file) {
  for (const char* line = file.next(); line != nullptr; line = file.next())
    if (line[0] == '$') return true;
  return false;
}

namespace {
constexpr char kGroupMarks[] = "#%&@<";
int32_t group_mark(char c) {
  const char* m = std::strchr(kGroupMarks, c);
  // strchr also finds the terminator, so '\0' has to be ruled out. The number is the 1-based place
  // in the list: '%' gives 2, and any other character gives 0.
  return c != '\0' && m != nullptr ? static_cast<int32_t>(m - kGroupMarks) + 1 : 0;
}
}  // namespace

// Expects one "[...] entries, items" row per group, in group order, and skips other lines in
// between. The total counts data words without the header.
int32_t Read_table_sizes(Table_file& file, int32_t groups, bool bound_total, Table_sizes* sizes) {
  *sizes = Table_sizes{};
  sizes->groups = groups;
  int32_t rows = 0;
  int64_t total = 0;
  while (rows < groups) {
    const char* line = file.next();
    // A group mark here means that the data has begun before all the size rows were seen.
    if (line == nullptr || group_mark(line[0]) != 0) return kTableSizeRows;
    if (line[0] != '[') continue;
    const char* close = std::strchr(line, ']');
    if (close == nullptr) return kTableBracket;
    uint16_t v[2];
    // The null file keeps both numbers on the row's own line, so a short row cannot take values
    // from the next one.
    if (Parse_row_values(nullptr, close + 1, v, 2, kRowDecimal) != kTableOk) return kTableSizeRows;
    sizes->entries[rows] = v[0];
    sizes->items[rows] = v[1];
    // The product is formed in 64 bits, since two 16-bit factors can exceed an int32_t.
    total += int64_t{v[0]} * v[1];
    ++rows;
  }
  if (bound_total && total >= kTableMaxWords) return kTableSizeRows;
  sizes->total = static_cast<int32_t>(total);
  return kTableOk;
}

// ---- The group reader ------------------------------------------------------------------

namespace {

// Walks the group marks and entry lines of a gains/offsets or RFM file
// after its size rows, filling one array per group.
struct Group_reader {
  // This is a reference, so the sizes must outlive the reader. Call allocate() before read(), and
  // copy_data() after read() has succeeded.
  const Table_sizes& sizes;
  // The arrays are owned here and freed by the destructor, also after a failed allocate() or
  // read(). A group without data keeps a null pointer. There is one place for each of the five
  // group marks.
  uint16_t* arrays[5] = {};
  int32_t group = 0;        // 0: outside any group
  int32_t entry = 0;        // entries read in the current group
  int32_t failed_at = 0;    // entry index + 1, or the group number, for the log

  explicit Group_reader(const Table_sizes& s) : sizes(s) {}
  ~Group_reader() {
    for (uint16_t* a : arrays)
      if (a != nullptr) Free_memory(a);
  }
  int32_t allocate() {
    for (int32_t g = 0; g < sizes.groups; ++g) {
      const int64_t n = int64_t{sizes.entries[g]} * sizes.items[g];
      if (n <= 0) continue;
      arrays[g] = static_cast<uint16_t*>(Alloc_memory(static_cast<size_t>(n) * 2));
      if (arrays[g] == nullptr) return kTableNoMemory;
    }
    return kTableOk;
  }
  // A line starting with a group mark.
  int32_t mark(int32_t m) {
    // With three groups, '@' and '<' both become 4. The first of them may close a complete group
    // 3, but a data line after it is refused by next_row().
    if (m > sizes.groups) m = sizes.groups + 1;  // a mark of a group the type does not have
    // Marks must follow in order, and each one closes the group before it. Once the order test has
    // passed, group is at least 1, so sizes.entries[group - 1] is a valid index. Mark 1 has no
    // group before it to check.
    if (m > 1) {
      if (group != m - 1) {
        failed_at = m;
        return kTableOutOfOrder;
      }
      if (entry < sizes.entries[group - 1]) {
        failed_at = entry + 1;
        // The group number is folded into the code, and log_status gets it back out for the
        // message.
        return kTableGroupEntries - group;
      }
    }
    group = m;
    entry = 0;
    return kTableOk;
  }
  // The row of the next entry of the current group, or a code.
  int32_t next_row(uint16_t** row) {
    const int32_t g = group - 1;
    // Refuses an entry beyond the announced count before any pointer into the array is formed. It
    // relies on group being at least 1, which read() ensures.
    if (g >= sizes.groups || entry >= sizes.entries[g]) {
      failed_at = entry + 1;
      return kTableGroupEntries - group;
    }
    *row = arrays[g] + entry * sizes.items[g];
    return kTableOk;
  }
  // At the end of the file every group must be whole.
  int32_t finish() {
    for (int32_t g = 0; g < sizes.groups; ++g) {
      // Groups before the current one were found complete by mark(), the current one has entry
      // rows, and later ones have none. For sizes 2, 2, 2 and a file that ends after one row of
      // group 2, the counts are 2, 1, 0 and group 2 fails at entry 2.
      const bool passed = g + 1 < group;
      const int32_t have = passed ? sizes.entries[g] : (g + 1 == group ? entry : 0);
      if (have < sizes.entries[g]) {
        failed_at = have + 1;
        return kTableGroupEntries - (g + 1);
      }
    }
    return kTableOk;
  }
  // Reads the groups of the file (the callback parses one data line into a row).
  template <typename Data>
  int32_t read(Table_file& file, bool bracket_rows, Data parse_data) {
    for (const char* line = file.next(); line != nullptr; line = file.next()) {
      const int32_t m = group_mark(line[0]);
      if (m != 0) {
        const int32_t r = mark(m);
        if (r != kTableOk) return r;
        continue;
      }
      const char* values = nullptr;
      // Bracket files carry a "[...]" label before the values. In the other form a data line
      // begins with a digit, so its size rows are passed over by that test.
      if (bracket_rows) {
        if (line[0] != '[') continue;
        const char* close = std::strchr(line, ']');
        if (close == nullptr) return kTableBracket;
        values = close + 1;
      } else {
        if (!std::isdigit(static_cast<unsigned char>(line[0]))) continue;
        values = line;
      }
      // Everything before the first group mark is skipped, including the bracketed size rows. That
      // is what lets the callers rewind the file and read it from the top.
      if (group == 0) continue;
      uint16_t* row = nullptr;
      int32_t r = next_row(&row);
      if (r != kTableOk) return r;
      // The parser may take further lines from the file when a row is continued, so the loop
      // resumes behind the last line it used.
      r = parse_data(file, values, row, sizes.items[group - 1]);
      if (r != kTableOk) {
        failed_at = entry + 1;
        // The parser's own code is replaced, so a value out of range and a missing value are
        // reported alike, by group and entry.
        return kTableGroupItems - group;
      }
      ++entry;
    }
    return finish();
  }
  // Appends the data of every group, entry by entry.
  uint16_t* copy_data(uint16_t* out) const {
    for (int32_t g = 0; g < sizes.groups; ++g) {
      const int32_t n = sizes.entries[g] * sizes.items[g];
      if (n > 0 && arrays[g] != nullptr) std::memcpy(out, arrays[g], static_cast<size_t>(n) * 2);
      out += n > 0 ? n : 0;
    }
    return out;
  }
};

// Owns the stream and closes it on every way out of a reader. f is null when the name is null or
// the file does not open, so readers test it first.
struct Table_source {
  FILE* f;
  explicit Table_source(const char* name) : f(name ? Open_table_file(name, "r") : nullptr) {}
  ~Table_source() {
    if (f) std::fclose(f);
  }
};

void set(int32_t* cell, int32_t v) {
  if (cell) *cell = v;
}

// With an image, the caller's word count holds on entry the words the image
// has room for (the counting pass's answer): a file that has grown since
// that pass is refused instead of being written past the image.
int32_t Image_room(const uint16_t* image, const int32_t* word_count) {
  // Without an image nothing is stored, so the largest count lets every room test pass. With an
  // image but no usable count the room is 0, and a table of any size is refused.
  if (image == nullptr) return INT32_MAX;
  return word_count != nullptr && *word_count > 0 ? *word_count : 0;
}

// ---- The gains/offsets/DAC reader's log ------------------------------------------------

void log_step(FILE* log, int32_t step, const char* what) {
  if (log) std::fprintf(log, "  Step %2d: %s\n", step, what);
}

// The same code can mean different things by step, so step and code are tested together. detail is
// the entry or group at which the group reader stopped, and it is printed just for step 3
// failures.
void log_status(FILE* log, int32_t step, int32_t code, int32_t detail) {
  if (log == nullptr) return;
  std::fprintf(log, "   Status: ");
  if (code == kTableOk) {
    std::fprintf(log, "PASS\n\n");
    return;
  }
  std::fprintf(log, "FAILED--");
  if (code == kTableNotFound) {
    std::fprintf(log, "Source File NOT FOUND");
  } else if (step == 1 && code == kTableEntryCount) {
    std::fprintf(log, "Num of Common Header");
  } else if (step == 1 && code == kTableMismatchSystem) {
    std::fprintf(log, "Mismatch Camera indicator");
  } else if (step == 2 && code == kTableBracket) {
    std::fprintf(log, "Syntax error (mismatched bracket)");
  } else if (step == 2 && code <= -51 && code >= -55) {
    std::fprintf(log, "Group %d: Unexpected entry indicators", -50 - code);
  } else if (step == 2 && code == kTableSizeRows) {
    std::fprintf(log, "Missing table entry");
  } else if (step == 3 && code <= -61 && code >= -65) {
    // Code -62 gives -60 + 62 = 2, the number of the group.
    std::fprintf(log, "Group %d: Unexpected num of items in the entry(%d)", -60 - code, detail);
  } else if (step == 3 && code <= -51 && code >= -55) {
    std::fprintf(log, "Group %d: Unexpected number of entries (%d)", -50 - code, detail);
  } else if (step == 3 && code == kTableOutOfOrder) {
    std::fprintf(log, "Group Entry is OUT-OF-ORDER (Group %d)", detail);
  } else if (step == 3 && code == kTableNoMemory) {
    std::fprintf(log, "Memory allocation of local arrays");
  } else {
    std::fprintf(log, "Unknown Error Code (%d)", code);
  }
  std::fprintf(log, "\n\n");
}

// The first four image words of a table: versions, product type, target CCD.
uint16_t* put_table_words(uint16_t* image, const Table_header& h, int32_t product_type, int32_t target_ccd) {
  image[0] = static_cast<uint16_t>(h.major);
  image[1] = static_cast<uint16_t>(h.minor);
  // The caller's type goes in, not the platform number from the file, which may be in the 11 to 19
  // form.
  image[2] = static_cast<uint16_t>(product_type);
  image[3] = static_cast<uint16_t>(target_ccd);
  return image + 4;
}

// The next n "***...: value" lines; how many were found.
int32_t read_count_lines(Table_file& file, int32_t* values, int32_t n) {
  int32_t found = 0;
  while (found < n) {
    const char* line = file.next();
    if (line == nullptr) break;
    if (header_value(line, &values[found])) ++found;
  }
  return found;
}

// Image words of the header and the size pairs of a gains/offsets or RFM table.
uint16_t* put_header(uint16_t* image, const Table_header& h, int32_t product_type, int32_t target_ccd,
                     const Table_sizes& s) {
  // Four words and two per group make up the header, which equals header_words, so the returned
  // pointer is where copy_data() continues.
  uint16_t* w = put_table_words(image, h, product_type, target_ccd);
  for (int32_t g = 0; g < s.groups; ++g) {
    *w++ = static_cast<uint16_t>(s.entries[g]);
    *w++ = static_cast<uint16_t>(s.items[g]);
  }
  return w;
}

int32_t read_hex_row(Table_file& file, const char* text, uint16_t* row, int32_t items) {
  return Parse_row_values(&file, text, row, items, kRowHex);
}

}  // namespace

// ---- Readers ---------------------------------------------------------------------------

int32_t Read_GODACTableFromFile(int32_t product_type, int32_t target_ccd, const char* file_name, uint16_t* image,
                                int32_t* major, int32_t* minor, int32_t* word_count) {
  FILE* log = Open_app_file(kGodacLogFile, "w");
  if (log) {
    Write_table_file_banner(log, kGodacLogFile, 75, '\0');
    std::fprintf(log, " SRC File: %s\n", file_name ? file_name : "");
    Write_rule_chars(log, '-', 75, '\0', 1);
  }
  // Every return from here on goes through this, so the log gets its closing rule and is closed. A
  // log that did not open is tolerated throughout.
  auto finish = [&](int32_t code) {
    if (log) {
      Write_rule_chars(log, '=', 75, '\0', 1);
      std::fclose(log);
    }
    return code;
  };
  // The room must be taken before word_count is overwritten with the size found in this file.
  const int32_t room = Image_room(image, word_count);
  Table_source src(file_name);
  log_step(log, 1, "Read Common Header Info");
  if (src.f == nullptr) {
    log_status(log, 1, kTableNotFound, 0);
    return finish(kTableNotFound);
  }
  Table_file file(src.f);
  Table_header h;
  int32_t r = Read_table_common_header(file, kTableGainsOffsets, product_type, &h);
  log_status(log, 1, r, 0);
  if (r != kTableOk) return finish(r);

  log_step(log, 2, "Read Table Sizes");
  Table_sizes sizes;
  // The header words give the number of size pairs back: (14 - 4) / 2 = 5 groups.
  r = Skip_to_dollar_line(file) ? Read_table_sizes(file, (h.header_words - 4) / 2, true, &sizes) : kTableSizeRows;
  log_status(log, 2, r, 0);
  if (r != kTableOk) return finish(r);
  set(word_count, h.header_words + sizes.total);
  set(major, h.major);
  set(minor, h.minor);
  // The outputs are set already, so a caller refused for lack of room still learns the size the
  // file needs.
  if (h.header_words + sizes.total > room) return finish(kTableSizeRows);

  log_step(log, 3, "Loading DAC Tables");
  Group_reader groups(sizes);
  r = groups.allocate();
  // A failed allocation falls through to log_status instead of returning here, so that step 3 gets
  // its status line.
  if (r == kTableOk) {
    file.rewind();
    r = groups.read(file, true, read_hex_row);
  }
  log_status(log, 3, r, groups.failed_at);
  // The image is written after all groups were read and found complete, so a failed read leaves it
  // as it was.
  if (r == kTableOk && image != nullptr) groups.copy_data(put_header(image, h, product_type, target_ccd, sizes));
  return finish(r);
}

int32_t Read_godac_table(int32_t product_type, int32_t target_ccd, const char* file_name, uint16_t* image,
                         int32_t* word_count) {
  return Read_GODACTableFromFile(product_type, target_ccd, file_name, image, nullptr, nullptr, word_count);
}

int32_t Read_defaults_table_file(int32_t product_type, int32_t target_ccd, const char* file_name, uint16_t* image,
                                 int32_t* word_count) {
  const int32_t room = Image_room(image, word_count);
  Table_source src(file_name);
  if (src.f == nullptr) return kTableNotFound;
  Table_file file(src.f);
  Table_header h;
  int32_t r = Read_table_common_header(file, kTableDefaults, product_type, &h);
  if (r != kTableOk) return r;
  if (!Skip_to_dollar_line(file)) return kTableEntryCount;
  int32_t count = -1;
  // Without its count line the file has no defined size.
  if (read_count_lines(file, &count, 1) < 1 || count < 0 || count > kTableMaxWords) return kTableEntryCount;
  set(word_count, 5 + count);
  // The size is settled before the rows are read, because the loop below stores straight into the
  // image. A failure further on can therefore leave it partly filled.
  if (5 + count > room) return kTableSizeRows;
  int32_t read = 0;
  // Stops at the announced count and ignores what follows in the file. The text in the brackets is
  // not compared with the position.
  while (read < count) {
    const char* line = file.next();
    if (line == nullptr) break;
    if (line[0] != '[') continue;
    const char* close = std::strchr(line, ']');
    if (close == nullptr) return kTableBracket;
    uint16_t v = 0;
    r = Parse_row_values(nullptr, close + 1, &v, 1, kRowHex);
    if (r != kTableOk) return r;
    if (image) image[5 + read] = v;
    ++read;
  }
  if (read < count) return kTableDefaultsShort;
  // put_table_words returns the address of word 4, which takes the count. The values already stand
  // from word 5 on.
  if (image) *put_table_words(image, h, product_type, target_ccd) = static_cast<uint16_t>(count);
  return kTableOk;
}

int32_t Read_defect_map_file(int32_t product_type, int32_t target_ccd, const char* file_name, uint16_t* image,
                             int32_t* word_count) {
  const int32_t room = Image_room(image, word_count);
  Table_source src(file_name);
  if (src.f == nullptr) return kTableNotFound;
  Table_file file(src.f);
  Table_header h;
  int32_t r = Read_table_common_header(file, kTableDefectMap, product_type, &h);
  if (r != kTableOk) return r;
  if (!Skip_to_dollar_line(file)) return kTableEntryCount;
  int32_t counts[3] = {};
  if (read_count_lines(file, counts, 3) < 3) return kTableEntryCount;
  for (int32_t c : counts)
    if (c < 0) return kTableEntryCount;
  // Twelve header words, two words per row of the first list and three per row of the others:
  // counts 2, 1, 1 give 12 + 4 + 3 + 3 = 22. The sum is 64-bit so that large counts cannot wrap
  // before the limit is tested.
  const int64_t words = 12 + 2 * int64_t{counts[0]} + 3 * int64_t{counts[1]} + 3 * int64_t{counts[2]};
  if (words >= kTableMaxWords) return kTableSizeRows;
  set(word_count, static_cast<int32_t>(words));
  // The counting pass ends here, so errors in the rows themselves show up when an image is given.
  if (image == nullptr) return kTableOk;
  if (words > room) return kTableSizeRows;
  // The three lists, read into one block in image order.
  auto* lists = static_cast<uint16_t*>(Alloc_memory(static_cast<size_t>(words - 12) * 2 + 2));
  if (lists == nullptr) return kTableNoMemory;
  r = Parse_table_rows(file, lists, counts[0], 2, kRowDecimal);
  if (r == kTableOk) r = Parse_table_rows(file, lists + 2 * counts[0], counts[1], 3, kRowDecimal);
  if (r == kTableOk) r = Parse_table_rows(file, lists + 2 * counts[0] + 3 * counts[1], counts[2], 3, kRowDecimal);
  if (r == kTableOk) {
    put_table_words(image, h, product_type, target_ccd);
    image[4] = image[5] = 0x5A5A;
    for (int32_t i = 0; i < 3; ++i) {
      // Each count takes two words, the low half first, which fills words 6 to 11 and leaves the
      // lists to start at word 12.
      image[6 + 2 * i] = static_cast<uint16_t>(counts[i]);
      image[7 + 2 * i] = static_cast<uint16_t>(static_cast<uint32_t>(counts[i]) >> 16);
    }
    std::memcpy(image + 12, lists, static_cast<size_t>(words - 12) * 2);
  }
  Free_memory(lists);
  return r;
}

int32_t Read_rfm_table_file(int32_t target_ccd, uint16_t* image, int32_t* word_count) {
  const int32_t room = Image_room(image, word_count);
  Table_source src(kRfmFile);
  if (src.f == nullptr) return kTableNotFound;
  Table_file file(src.f);
  Table_header h;
  // The file name and type 29 are fixed, so the platform line must say 29 or its other form 12.
  int32_t r = Read_table_common_header(file, kTableRfm, 29, &h);
  if (r != kTableOk) return r;
  Table_sizes sizes;
  r = Skip_to_dollar_line(file) ? Read_table_sizes(file, 3, false, &sizes) : kTableSizeRows;
  if (r != kTableOk) return r;
  set(word_count, 10 + sizes.total);
  if (10 + sizes.total > room) return kTableSizeRows;
  Group_reader groups(sizes);
  r = groups.allocate();
  if (r != kTableOk) return r;
  file.rewind();
  // A data line: the first value in decimal, the rest after the first comma in hexadecimal.
  r = groups.read(file, false, [](Table_file& f, const char* text, uint16_t* row, int32_t items) {
    // In "100, 1F, 2A" the first value is decimal 100 and the rest are 0x1F and 0x2A. Just the
    // hexadecimal part may continue on further lines.
    const char* comma = std::strchr(text, ',');
    int32_t e = Parse_row_values(nullptr, text, row, 1, kRowDecimal);
    if (e != kTableOk || items <= 1) return e;
    return comma ? Parse_row_values(&f, comma + 1, row + 1, items - 1, kRowHex) : kTableEntryCount;
  });
  if (r == kTableOk && image != nullptr) groups.copy_data(put_header(image, h, 29, target_ccd, sizes));
  return r;
}

namespace {

// Index (1-based) of the value that carries the point count, by table kind.
int32_t calib_count_index(int32_t kind) {
  switch (kind) {
    case 1:
      return 8;
    case 2:
      return 9;
    case 3:
    case 4:
      return 14;
    default:
      // The caller compares this with a value number that is at least 1, so 0 means that no point
      // list is read for an unknown kind.
      return 0;
  }
}

// A growing word list for the readers whose size is known only at the end;
// words beyond the image's room are counted, not stored.
struct Word_list {
  uint16_t* image;
  int32_t room;
  int32_t n = 0;
  void push(uint16_t w) {
    if (image && n < room) image[n] = w;
    // n grows even when the word is not stored. It gives the size in a counting pass, and
    // overflowed() uses it to detect a short image.
    ++n;
  }
  bool overflowed() const { return image != nullptr && n > room; }
};

}  // namespace

int32_t Read_tg_calib_table_file(const char* file_name, FILE* log, uint16_t* image, int32_t* word_count) {
  Table_source src(file_name);
  if (src.f == nullptr) return kTableNotFound;
  Table_file file(src.f);
  Word_list out{image, Image_room(image, word_count)};
  int32_t kind = 0;
  int32_t values = 0;
  for (const char* line = file.next(); line != nullptr; line = file.next()) {
    if (line[0] != '[') continue;
    const char* close = std::strchr(line, ']');
    if (close == nullptr) return kTableBracket;
    int32_t v = 0;
    // values is still the number read before this one, so the test picks the fifth value of kinds
    // above 2.
    const int32_t mode = values == 4 && kind > 2 ? kRowHex : kRowSigned;
    int32_t r = Parse_row_values_32(nullptr, close + 1, &v, 1, mode);
    if (r != kTableOk) return r;
    if (values == 0) kind = v;
    out.push(static_cast<uint16_t>(v));
    ++values;
    if (log) std::fprintf(log, "Read(#%03d): %d\n", values, v);
    if (values != calib_count_index(kind)) continue;
    const int32_t points = v;
    if (points < 1) {
      if (log) std::fprintf(log, "                : FAILED that CalibPoints is ZERO\n");
      return kTableNoCalibPoints;
    }
    if (log) std::fprintf(log, "\nRead Calib Table: #of Calib Points=%d\n", points);
    // The place just behind the count row and the matching output index let the second attempt
    // start over from the same state.
    const long start = file.tell();
    const int32_t first_point = out.n;
    bool wide = false;
    int32_t lines = 0;
    // The first attempt stores one word per value, and the second, made if a value is 0x8000 or
    // more, stores two. The pair 100, 40000 ends the first attempt and becomes 100, 0, 0x9C40, 0
    // in the second.
    for (int32_t attempt = 0; attempt < 2; ++attempt) {
      out.n = first_point;
      lines = 0;
      r = kTableOk;
      for (; lines < points; ++lines) {
        const char* p = file.next();
        // The next bracket row or the end of the file ends the list early, which the comparison of
        // lines with points reports below.
        if (p == nullptr || p[0] == '[') break;
        int32_t pair[2] = {};
        r = Parse_row_values_32(&file, p, pair, 2, kRowSigned);
        if (r != kTableOk) break;
        if (!wide && (pair[0] >= 0x8000 || pair[1] >= 0x8000)) {
          r = kTableOverShort;
          break;
        }
        for (int32_t x : pair) {
          out.push(static_cast<uint16_t>(x));
          if (wide) out.push(static_cast<uint16_t>(static_cast<uint32_t>(x) >> 16));
        }
      }
      if (r != kTableOverShort || wide) break;
      // A value beyond 15 bits: the points again, as 32-bit values.
      wide = true;
      file.seek(start);
    }
    if (r != kTableOk) return r;
    // This must come before the verification, which reads the points back from the image and would
    // otherwise reach words that were not stored.
    if (out.overflowed()) return kTableSizeRows;
    if (lines < points) {
      if (log)
        std::fprintf(log, "                : FAILED that CalibPoints(%d) and the actual entries(%d)\n", points,
                     lines);
      return kTableCalibEntry;
    }
    // A negative kind in word 0 marks points stored as 32-bit values: kind 3 becomes 0xFFFD.
    if (wide && image) image[0] = static_cast<uint16_t>(-kind);
    if (image) {
      auto point = [&](int32_t i, int32_t which) -> int64_t {
        // which is 0 for the programmed value and 1 for the measured one. In wide form a point
        // takes four words, so the measured value of point 2 lies at 2 * 4 + 2 = 10 words from the
        // first point.
        const uint16_t* p = image + first_point + i * (wide ? 4 : 2) + which * (wide ? 2 : 1);
        return wide ? static_cast<int64_t>(static_cast<int32_t>(p[0] | (uint32_t{p[1]} << 16))) : int64_t{p[0]};
      };
      if (log) std::fprintf(log, "    Verification:  ------Programmed-----    -------Measured------\n");
      for (int32_t i = 0; i + 1 < points; ++i) {
        // Programmed values are compared as signed and measured ones as unsigned, in both widths.
        // The stored word 0xFFFB counts as -5 in the first column and as 65531 in the second.
        const int64_t p0 = wide ? point(i, 0) : static_cast<int16_t>(point(i, 0));
        const int64_t p1 = wide ? point(i + 1, 0) : static_cast<int16_t>(point(i + 1, 0));
        const int64_t m0 = wide ? static_cast<uint32_t>(point(i, 1)) : point(i, 1);
        const int64_t m1 = wide ? static_cast<uint32_t>(point(i + 1, 1)) : point(i + 1, 1);
        if (log)
          std::fprintf(log, "              %2d:  P%02d(%5d) < P%02d(%5d) && M%02d(%5d) < M%02d(%5d)\n", i, i,
                       static_cast<int>(p0), i + 1, static_cast<int>(p1), i, static_cast<int>(m0), i + 1,
                       static_cast<int>(m1));
        // Both columns must rise strictly, so equal neighbours fail. A single point has no
        // neighbour and passes.
        if (!(p0 < p1) || !(m0 < m1)) {
          if (log) std::fprintf(log, "\n      >>>>>>>>>>>> FAILED the verification test at the entry %d\n", i);
          return kTableCalibEntry;
        }
      }
      if (log) std::fprintf(log, "\n      >>>>>>>>>>>> PASS the entry verification test\n");
    }
  }
  // Rows after the point list also add words, so the room is tested once more before the count is
  // handed out.
  if (out.overflowed()) return kTableSizeRows;
  set(word_count, out.n);
  return kTableOk;
}

int32_t Read_tg_option_calib_table_file(const char* file_name, uint16_t* image, int32_t* word_count) {
  Table_source src(file_name);
  if (src.f == nullptr) return kTableNotFound;
  Table_file file(src.f);
  Word_list out{image, Image_room(image, word_count)};
  int32_t values = 0;
  int32_t rows[2] = {};
  for (const char* line = file.next(); line != nullptr; line = file.next()) {
    if (line[0] != '[') continue;
    const char* close = std::strchr(line, ']');
    if (close == nullptr) return kTableBracket;
    uint16_t v = 0;
    int32_t r = Parse_row_values(nullptr, close + 1, &v, 1, kRowDecimal);
    if (r != kTableOk) return r;
    out.push(v);
    ++values;
    // The third and fourth values are the row counts of the two lists that follow the fourth one
    // directly.
    if (values == 3) rows[0] = v;
    if (values == 4) rows[1] = v;
    if (values != 4) continue;
    const int32_t list_start = out.n;
    for (int32_t list = 0; list < 2; ++list) {
      for (int32_t i = 0; i < rows[list]; ++i) {
        uint16_t row[4];
        const char* p = file.next();
        r = p == nullptr ? kTableEntryCount : Parse_row_values(&file, p, row, 4, kRowDecimal);
        // A second list that is too short gets its own code, while the same shortage in the first
        // list stays an entry count error.
        if (r != kTableOk) return list == 1 && r == kTableEntryCount ? kTableCalibEntry : r;
        for (uint16_t w : row) out.push(w);
      }
    }
    if (out.overflowed()) return kTableSizeRows;
    if (image) {
      int32_t at = list_start;
      for (int32_t list = 0; list < 2; ++list) {
        for (int32_t i = 0; i + 1 < rows[list]; ++i) {
          const uint16_t* a = image + at + 4 * i;
          const uint16_t* b = a + 4;
          // Along each list the first word must fall and the second must rise, both strictly. The
          // other two words are not compared, nor is the end of one list with the start of the
          // next.
          if (!(b[0] < a[0]) || !(b[1] > a[1])) return kTableCalibEntry;
        }
        at += 4 * rows[list];
      }
    }
  }
  // Row counts 2 and 1 require 4 + 4 * 3 = 16 words. Bracket rows after the lists, or fewer than
  // four leading values, break this equality, and so does an empty file.
  if (out.n != 4 + 4 * (rows[0] + rows[1])) return kTableCalibEntry;
  set(word_count, out.n);
  return kTableOk;
}

// The binary listing of table text files (code 1, cell 181 = -91, the
// selector written to parameter 185, the file index in cell 184): the words
// the table readers make of a file, as a hex dump in
// "@@BinaryListingOfTextFile.txt"; and the defect-map test read from NVRAM
// into "@@Test_ReadDefectMap.txt".
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <new>

#include "core/controller_object.h"
#include "diag/nvram_tools.h"
#include "diag/report_files.h"
#include "heads/nvram_store.h"
#include "heads/nvram_text.h"
#include "nvram_tools_common.h"

using namespace nvram_tools;

namespace {

using O = Controller_object;

constexpr int32_t kWidth = 80;
constexpr int32_t kReadbackIndex = 99;
constexpr int32_t kNeltoRows = 24;
constexpr int32_t kNeltoColumns = 16;

// Selectors 2 to 4 name the source file by index: the file of a product
// type, or the read-back listing for 99.
constexpr int32_t kTypeOfIndex[] = {28, 30, 29, 31, 32, 33, 34, 35, 36};  // indexes 1..9
constexpr const char* kReadbackFiles[] = {"@@RB_GainsOffsets.txt", "@@RB_Dflts.txt", "@@RB_DefectMap.txt"};

// Selectors 5 to 7: the read-back listing (cell 184 = 99) or the source file.
struct Readback_or_source {
  const char* readback;
  const char* source;
};
const char* Pick(O* o, const Readback_or_source& files) {
  return Cell(o, 184) == kReadbackIndex ? files.readback : files.source;
}
constexpr Readback_or_source kTgCalibFiles = {"@@RB_TGCalib.txt", "Yarvane3_TG_Calib.txt"};
constexpr Readback_or_source kTgOptionFiles = {"@@RB_TG_OB_Calib.txt", "Yarvane3_TG_OB_Calib.txt"};
constexpr Readback_or_source kNeltoFiles = {"@@RB_gainsoffsets.txt", "NELTO_gainsoffsets.txt"};

int32_t Platform_type(int32_t platform) {
  if (platform >= 11 && platform <= 19) return platform + 17;
  if (platform >= 28 && platform <= 36) return platform;
  return 0;
}

// Selectors 2 to 4: the file of cell 184, its header lines, the reader with
// the header's system and CCD.
int32_t List_typed_table(O* o, int32_t kind, Typed_table_reader reader, const char* title) {
  int32_t error = kToolOk;
  const char* file = Get_listing_source_file_name(kind, Cell(o, 184), &error);
  if (file == nullptr) return error;
  int32_t type = -1, ccd = -1, major = -1, minor = -1;
  if (const int32_t r = Read_table_text_lines(file, &type, &ccd, &major, &minor); r != kToolOk) return r;
  Words words;
  int32_t count = 0;
  if (const int32_t r = Read_source_table(reader, type, ccd, file, &words, &count); r != kToolOk) return r;
  if (count > 0) Write_binary_listing_header(title, file, major, minor, words.get(), 2 * count);
  return kToolOk;
}

struct Tg_source {
  const char* file;
  bool option_board;
};
int32_t Read_tg(const void* context, uint16_t* words, int32_t* count) {
  const auto* s = static_cast<const Tg_source*>(context);
  return s->option_board ? Read_tg_option_calib_table_file(s->file, words, count)
                         : Read_tg_calib_table_file(s->file, nullptr, words, count);
}

int32_t List_tg_table(const char* file, bool option_board, const char* title) {
  const Tg_source source{file, option_board};
  uint16_t* w = nullptr;
  int32_t count = 0;
  const int32_t r = Read_table_words(&Read_tg, &source, &w, &count);
  Words words(w);
  if (r != kToolOk) return r;
  if (count > 0) Write_binary_listing_header(title, file, -1, -1, words.get(), 2 * count);
  return kToolOk;
}

}  // namespace

const char* Get_listing_source_file_name(int32_t kind, int32_t index, int32_t* error) {
  const auto fail = [&](int32_t e) -> const char* {
    if (error != nullptr) *error = e;
    return nullptr;
  };
  if (kind < 2 || kind > 4) return fail(kToolInvalidKind);
  if (index == kReadbackIndex) return kReadbackFiles[kind - 2];
  constexpr int32_t kIndexes = static_cast<int32_t>(std::size(kTypeOfIndex));
  if (index < 1 || index > kIndexes) return fail(kToolUnknownSystem);
  // Listing kinds 2 to 4 are the source kinds 1 to 3.
  return Get_table_source_file_name(kTypeOfIndex[index - 1], kind - 1);
}

int32_t Read_table_text_lines(const char* file_name, int32_t* system_type, int32_t* target_ccd, int32_t* major,
                              int32_t* minor) {
  *system_type = *target_ccd = *major = *minor = -1;
  FILE* f = file_name != nullptr ? Open_table_file(file_name, "r") : nullptr;
  if (f == nullptr) return kToolFileOpenR;
  int32_t values[4] = {-1, -1, -1, -1};
  int32_t found = 0;
  char line[kTextLineBytes];
  while (found < 4 && Read_text_line(line, f) != nullptr) {
    const char* colon = std::strchr(line, ':');
    if (std::strstr(line, "***") == nullptr || colon == nullptr) continue;
    values[found++] = static_cast<int32_t>(std::strtol(colon + 1, nullptr, 10));
  }
  std::fclose(f);
  *major = values[0];
  *minor = values[1];
  *target_ccd = values[3];
  if (values[2] != -1) {
    *system_type = Platform_type(values[2]);
    if (*system_type == 0) return kToolUnknownSystem;
  }
  return kToolOk;
}

void Write_binary_listing_header(const char* title, const char* file_name, int32_t major, int32_t minor,
                                 const uint16_t* words, int32_t bytes) {
  FILE* f = Open_app_file(kBinaryListingFile, "w");
  if (f == nullptr) return;
  Write_report_header(f, kBinaryListingFile, kWidth, 0);
  std::fprintf(f, "\n  BinDump: %s\n\n", title);
  std::fprintf(f, " SRC File: %s\n", file_name);
  if (major > 0) {
    std::fprintf(f, "Major Ver: %d\n", major);
    std::fprintf(f, "Minor Ver: %d\n", minor);
  }
  Write_rule_line(f, '=', kWidth, 0, 1, 1);
  Write_hex_dump_lines(f, 2, 2, words, bytes, kWidth);
  std::fclose(f);
}

int32_t List_dac_table_binary(O* o) {
  return List_typed_table(o, 2, &Read_godac_table, "Gains, Offsets and DACs Table");
}
int32_t List_defaults_binary(O* o) { return List_typed_table(o, 3, &Read_defaults_table_file, "Defaults Table"); }
int32_t List_defect_map_binary(O* o) { return List_typed_table(o, 4, &Read_defect_map_file, "Defect Map"); }
int32_t List_tg_calib_binary(O* o) { return List_tg_table(Pick(o, kTgCalibFiles), false, "TG Calib Table"); }
int32_t List_tg_option_calib_binary(O* o) {
  return List_tg_table(Pick(o, kTgOptionFiles), true, "TG Option bd. Calib Table");
}

int32_t List_nelto_gains_binary(O* o) {
  const char* file = Pick(o, kNeltoFiles);
  FILE* f = Open_table_file(file, "r");
  if (f == nullptr) return kToolFileOpenR;
  uint16_t table[kNeltoRows][kNeltoColumns] = {};
  int32_t rows = 0, error = kToolOk;
  Table_file lines(f);
  while (rows < kNeltoRows) {
    const char* line = lines.next();
    if (line == nullptr) break;
    const char* bracket = std::strchr(line, ']');
    const int32_t r = Parse_row_values(&lines, bracket != nullptr ? bracket + 1 : line, table[rows], kNeltoColumns,
                                       kRowHex);
    if (r != 0) {
      error = Map_table_error_code(r, nullptr);
      break;
    }
    ++rows;
  }
  std::fclose(f);
  if (error != kToolOk) return error;
  if (rows < kNeltoRows) return kToolPageSize;
  Write_binary_listing_header("Gains, Offsets and DACs Table for NELTO", file, -1, -1, &table[0][0], sizeof table);
  return kToolOk;
}

// ---- The defect map as the camera reads it ------------------------------------------------

void Free_defect_map_record(Defect_map_record* record) {
  if (record == nullptr) return;
  delete[] record->points;
  delete[] record->columns;
  delete[] record->rows;
  delete record;
}

int32_t Read_defect_map_from_nvram(O* o, Defect_map_record** record) {
  *record = nullptr;
  uint16_t h[kDefectHeaderWords];
  if (!Read_table(o, kNvramTableDefectMap, 0, h, sizeof h)) return kToolReadSysid;
  const Defect_counts c = Defect_map_counts(h);
  if ((uint32_t{h[0]} << 16 | h[1]) < 0x10000u) return kToolInvalidVersion;
  if (c.points == 0 && c.columns == 0 && c.rows == 0) return kToolInvalidHeader;
  if (h[4] != kDefectMarker || h[5] != kDefectMarker) return kToolInvalidMarker;
  if (h[2] != o->controller_type) return kToolMismatchSystem;
  if (h[3] != o->sensor_type) return kToolMismatchLsdType;
  // The entries are sized from the counts: no more than the camera reads.
  if (!Defect_map_fits(c, kDefectHeaderWords * 2 + kNvramCountedTableBytes)) return kToolMemAlloc;
  const int32_t bytes = 2 * c.entry_words();
  Bytes entries = Allocate_bytes(bytes);
  if (entries == nullptr) return kToolMemAlloc;
  if (!Read_table(o, kNvramTableDefectMap, 2 * kDefectHeaderWords, entries.get(), bytes)) return kToolReadSysid;
  auto* r = new (std::nothrow) Defect_map_record;
  if (r == nullptr) return kToolMemAlloc;
  const auto* words = reinterpret_cast<const uint16_t*>(entries.get());
  auto part = [&](uint16_t** array, int32_t* count, int32_t n, int32_t per_entry) {
    *count = n;
    if (n == 0) return true;
    *array = new (std::nothrow) uint16_t[static_cast<size_t>(n * per_entry)];
    if (*array == nullptr) return false;
    std::memcpy(*array, words, static_cast<size_t>(n * per_entry) * 2);
    words += n * per_entry;
    return true;
  };
  if (!part(&r->points, &r->point_count, c.points, 2) || !part(&r->columns, &r->column_count, c.columns, 3) ||
      !part(&r->rows, &r->row_count, c.rows, 3)) {
    Free_defect_map_record(r);
    return kToolMemAlloc;
  }
  *record = r;
  return kToolOk;
}

int32_t Test_read_defect_map(O* o) {
  Defect_map_record* map = nullptr;
  if (const int32_t r = Read_defect_map_from_nvram(o, &map); r != kToolOk) return r;
  constexpr int32_t kMapWidth = 72;
  if (FILE* f = Open_app_file(kTestDefectMapFile, "w")) {
    auto rule = [&](char c) { Write_rule_line(f, c, kMapWidth, ';', 0, 1); };
    Write_report_header(f, kTestDefectMapFile, kMapWidth, ';');
    std::fputs("\n", f);
    rule('=');
    std::fputs("; Number of entries\n", f);
    rule('-');
    std::fprintf(f, "***** POINT Defects   : %6d ; 0x%08X\n", map->point_count,
                 static_cast<unsigned>(map->point_count));
    std::fprintf(f, "***** COLUMM defects  : %6d ; 0x%08X\n", map->column_count,
                 static_cast<unsigned>(map->column_count));
    std::fprintf(f, "***** ROW defects     : %6d ; 0x%08X\n", map->row_count, static_cast<unsigned>(map->row_count));
    std::fputs("\n\n", f);
    auto section = [&](const char* title, const char* columns, const uint16_t* e, int32_t n, int32_t per_entry) {
      rule('=');
      std::fputs(title, f);
      rule('-');
      std::fputs(columns, f);
      rule('-');
      for (int32_t i = 0; i < n; ++i, e += per_entry) {
        if (per_entry == 2) std::fprintf(f, " %6d, %6d,               ; 0x%04X  0x%04X\n", e[0], e[1], e[0], e[1]);
        else
          std::fprintf(f, " %6d, %6d, %6d,       ; 0x%04X  0x%04X  0x%04X\n", e[0], e[1], e[2], e[0], e[1], e[2]);
      }
      std::fputs("\n\n", f);
    };
    section("; POINT DEFECTS: Entries are sorted by X\n", ";     X       Y\n", map->points, map->point_count, 2);
    section("; COLUMN DEFECTS: Entries are sorted by X\n", ";     X       Y     Length\n", map->columns,
            map->column_count, 3);
    section("; ROW DEFECTS: Entries are sorted by Y\n", ";     X       Y     Length\n", map->rows, map->row_count, 3);
    rule('=');
    std::fclose(f);
  }
  Free_defect_map_record(map);
  return kToolOk;
}

namespace {

struct Listing {
  int32_t selector;
  int32_t (*list)(O*);
};
const Listing kListings[] = {
    {1, &Test_read_defect_map},        {2, &List_dac_table_binary},       {3, &List_defaults_binary},
    {4, &List_defect_map_binary},      {5, &List_tg_calib_binary},        {6, &List_tg_option_calib_binary},
    {7, &List_nelto_gains_binary},
};

}  // namespace

int32_t Run_binary_listing(O* o) {
  for (const Listing& l : kListings)
    if (l.selector == Cell(o, 185)) return l.list(o);
  return kToolOk;
}

// Diagnostic code 1 of the newer camera heads: the gains/offsets (DAC),
// defaults and defect-map tables from their source files into NVRAM, their
// read-backs, reload and reprogramming, the page info report, two switches,
// and the tools of parameter 185; and the dispatcher of codes 1, 50, 51, 52.
#include <cstdio>
#include <cstring>
#include <new>

#include "core/controller_object.h"
#include "diag/diag_heads.h"
#include "diag/timing_logs.h"
#include "diag/nvram_tools.h"
#include "diag/report_files.h"
#include "heads/heads.h"
#include "heads/nvram_access.h"
#include "heads/nvram_store.h"
#include "heads/nvram_text.h"
#include "nvram_tools_common.h"

using namespace nvram_tools;

namespace nvram_tools {

namespace {

struct Typed_source {
  Typed_table_reader reader;
  int32_t type, chip;
  const char* file;
};

int32_t Read_typed(const void* context, uint16_t* words, int32_t* count) {
  const auto* s = static_cast<const Typed_source*>(context);
  return s->reader(s->type, s->chip, s->file, words, count);
}

}  // namespace

int32_t Read_source_table(Typed_table_reader reader, int32_t product_type, int32_t target_ccd, const char* file,
                          Words* words, int32_t* count) {
  const Typed_source source{reader, product_type, target_ccd, file};
  uint16_t* w = nullptr;
  const int32_t r = Read_table_words(&Read_typed, &source, &w, count);
  words->reset(w);
  return r;
}

void Intrapixel_code_version(const Controller_object* o, int32_t* major, int32_t* minor) {
  int16_t v[2];
  std::memcpy(v, static_cast<const unsigned char*>(o->private_block) + 92, sizeof v);
  *major = v[0];
  *minor = v[1];
}

}  // namespace nvram_tools

namespace {

using O = Controller_object;

constexpr int32_t kDacPage = 0x40000;
constexpr int32_t kDefaultsPage = 0x30000;
constexpr int32_t kDefectMapPage = 0x10000;
constexpr int32_t kPageInfoPage = 6;
constexpr int32_t kSpeedTestSelector = -90;
constexpr int32_t kBinaryListingSelector = -91;
constexpr int32_t kDefaultsHeaderWords = 5;

int32_t Dac_header_words(int32_t type) { return type == 30 || type == 35 ? 14 : 12; }

// ---- Writing a table from its source file ------------------------------------------------

struct Source_write {
  int32_t result = kToolOk;
  Words words;
  int32_t bytes = 0;  // 0: nothing was written
};

Source_write Write_source_table(O* o, Typed_table_reader reader, const char* file, int32_t table, bool timed) {
  Source_write w;
  int32_t count = 0;
  w.result = Read_source_table(reader, o->controller_type, o->sensor_type, file, &w.words, &count);
  if (w.result != kToolOk || count <= 0) return w;
  w.bytes = 2 * count;
  const auto write = [&] { return Write_table(o, table, 0, w.words.get(), w.bytes); };
  const int32_t ok = timed ? Timed(o, write) : write();
  w.result = ok ? kToolOk : kToolSendSysid;
  return w;
}

// The read-back of a table just written, or null.
Bytes Read_back(O* o, int32_t table, int32_t bytes) {
  Bytes buffer = Allocate_bytes(bytes);
  if (buffer != nullptr && !Read_table(o, table, 0, buffer.get(), bytes)) buffer.reset();
  return buffer;
}

const uint16_t* As_words(const Bytes& b) { return reinterpret_cast<const uint16_t*>(b.get()); }

}  // namespace

int32_t Write_dac_table_to_nvram(O* o, bool dump) {
  const char* file = Get_table_source_file_name(o->controller_type, kTableSourceGainsOffsets);
  Source_write w = Write_source_table(o, &Read_godac_table, file, kNvramTableDacOffsets, true);
  if (w.bytes == 0) return w.result;
  if (w.result == kToolOk) Log_dac_table_write_time(o, w.bytes);
  if (dump) {
    int32_t major = 0, minor = 0;
    Intrapixel_code_version(o, &major, &minor);
    Dump_gains_offsets_table(nullptr, file, w.words.get(), w.bytes, major, minor);
    w.words.reset();
    if (Bytes rb = Read_back(o, kNvramTableDacOffsets, w.bytes)) {
      if (!Dump_gains_offsets_table(kRbDacFile, kReadbackTitle, As_words(rb), w.bytes, major, minor))
        Write_hex_dump(kRbDacBadFile, 0, 0, rb.get(), w.bytes);
    }
  }
  return w.result;
}

int32_t Write_gains_offsets_readback(O* o) {
  return Write_source_table(o, &Read_godac_table, kRbGainsOffsetsFile, kNvramTableDacOffsets, false).result;
}

int32_t Reload_dac_table_and_program(O* o) {
  Camera_private_block* p = private_block(o);
  const uint32_t kept = o->Hw_update_mask;
  if (p->load_nvram_tables != nullptr) p->load_nvram_tables(o, 2);
  uint32_t mask = kHwAdcOffset;
  if (o->controller_type == 34) mask |= kHwShutterDac;
  if (o->controller_type == 30) mask |= kHwShutterDac | kHwShutterComp;
  o->Hw_update_mask = mask;
  if (p->mark_csc_updates_by_param != nullptr) p->mark_csc_updates_by_param(o, 94);
  call_slot<int32_t>(o, kProgram_controller);
  o->Hw_update_mask = kept;
  return kToolOk;
}

int32_t Write_gains_offsets_bin_file(O* o) {
  (void)o;
  Words words;
  int32_t count = 0;
  const int32_t r = Read_source_table(&Read_godac_table, 51, 102, kGainsOffsetsBinSource, &words, &count);
  if (r != kToolOk) return r;
  FILE* f = Open_app_file(kGainsOffsetsBinFile, "wb");
  if (f == nullptr) return kToolFileOpenW;
  for (int32_t i = 0; i < count; ++i) {
    const uint8_t le[2] = {static_cast<uint8_t>(words[i]), static_cast<uint8_t>(words[i] >> 8)};
    std::fwrite(le, 1, 2, f);
  }
  std::fclose(f);
  return kToolOk;
}

int32_t Write_defaults_to_nvram(O* o, bool dump) {
  const char* file = Get_table_source_file_name(o->controller_type, kTableSourceDefaults);
  Source_write w = Write_source_table(o, &Read_defaults_table_file, file, kNvramTableDefaults, false);
  if (w.bytes == 0) return w.result;
  if (dump) {
    if (Bytes rb = Read_back(o, kNvramTableDefaults, w.bytes)) Write_hex_dump(kRbDefaultsFile, 0, 2, rb.get(), w.bytes);
  }
  return w.result;
}

namespace {

// "@@RB_DefectMap.txt" of a map whose counts fit its words. The listing
// combines the count words on its own: it is given the counts as checked.
void List_defect_map(uint16_t* h, const Defect_counts& c, const char* title) {
  const int32_t counts[3] = {c.points, c.columns, c.rows};
  for (int k = 0; k < 3; ++k) {
    h[6 + 2 * k] = static_cast<uint16_t>(counts[k]);
    h[7 + 2 * k] = 0;
  }
  Dump_defect_map(kRbDefectMapFile, title, h);
}

}  // namespace

int32_t Write_defect_map_to_nvram(O* o, bool dump) {
  const char* file = Get_table_source_file_name(o->controller_type, kTableSourceDefectMap);
  Source_write w = Write_source_table(o, &Read_defect_map_file, file, kNvramTableDefectMap, false);
  if (w.bytes == 0) return w.result;
  if (dump && w.bytes >= 2 * kDefectHeaderWords) {
    Bytes rb = Read_back(o, kNvramTableDefectMap, w.bytes);
    // The listing walks the counts of the header read back: only a map whose
    // counts stay within the bytes read is listed.
    if (rb != nullptr) {
      auto* h = reinterpret_cast<uint16_t*>(rb.get());
      const Defect_counts c = Defect_map_counts(h);
      if (Defect_map_fits(c, w.bytes)) List_defect_map(h, c, kReadbackTitle);
    }
  }
  return w.result;
}

void Read_back_dac_table(O* o) {
  const int32_t header_words = Dac_header_words(o->controller_type);
  uint16_t header[14];
  if (!Read_table(o, kNvramTableDacOffsets, 0, header, 2 * header_words)) return;
  const int32_t version = int32_t{static_cast<int16_t>(header[0])} * 0x10000 + static_cast<int16_t>(header[1]);
  const bool system_ok =
      header[2] == o->controller_type || (o->controller_type == 36 && header[2] == 31);
  if (version < 0x10000 || !system_ok) {
    Write_hex_dump(kRbBadFile, 0, 0, header, 2 * header_words);
    return;
  }
  // The length from the header's counts, refused beyond one page.
  int64_t words = header_words;
  for (int32_t g = 0; g < (header_words - 4) / 2; ++g) words += int64_t{header[4 + 2 * g]} * header[5 + 2 * g];
  if (2 * words > kNvramPageBytes) return;
  const int32_t bytes = static_cast<int32_t>(2 * words);
  Bytes table = Read_back(o, kNvramTableDacOffsets, bytes);
  if (table == nullptr) return;
  int32_t major = 0, minor = 0;
  Intrapixel_code_version(o, &major, &minor);
  if (!Dump_gains_offsets_table(kRbGainsOffsetsFile, kReadbackTitle, As_words(table), bytes, major, minor))
    Write_hex_dump(kRbGainsOffsetsBadFile, 0, 0, table.get(), bytes);
}

void Read_back_defaults_table(O* o) {
  uint16_t header[kDefaultsHeaderWords];
  if (!Read_table(o, kNvramTableDefaults, 0, header, sizeof header)) return;
  for (uint16_t w : header)
    if (w == 0xFFFF) {
      Write_hex_dump(kRbBadDefaultsFile, 0, 0, header, sizeof header);
      return;
    }
  const int32_t bytes = 2 * kDefaultsHeaderWords + 2 * int32_t{header[4]};
  if (bytes > kNvramCountedTableBytes) return;
  if (Bytes table = Read_back(o, kNvramTableDefaults, bytes)) Write_hex_dump(kRbDefaultsFile, 0, 2, table.get(), bytes);
}

int32_t Read_back_defect_map(O* o) {
  uint16_t header[kDefectHeaderWords];
  if (!Read_table(o, kNvramTableDefectMap, 0, header, sizeof header)) return kToolReadSysid;
  const Defect_counts c = Defect_map_counts(header);
  if (static_cast<int16_t>(header[0]) <= 0 || header[4] != kDefectMarker || header[5] != kDefectMarker ||
      c.negative()) {
    Write_hex_dump(kRbBadDefectMapFile, 0, 0, header, sizeof header);
    return kToolInvalidHeader;
  }
  if (!Defect_map_fits(c, kNvramCountedTableBytes)) return kToolMemAlloc;
  const int32_t bytes = 2 * c.words();
  Bytes map = Allocate_bytes(bytes);
  if (map == nullptr) return kToolMemAlloc;
  if (!Read_table(o, kNvramTableDefectMap, 0, map.get(), bytes)) return kToolReadSysid;
  List_defect_map(reinterpret_cast<uint16_t*>(map.get()), c, "Defect Map read back from NVRAM");
  return kToolOk;
}

// ---- Page info ------------------------------------------------------------------------------

namespace {

const char* const kPageNames[kNvramPageInfoSlots] = {
    "Legacy page", "Defect Map",      "Intrpx Code", "Defaults",    "DAC Table",
    "Camera Specific (Dasku:EM Calib Table)", "Page Info Table", "Camera ID", "TG Defaults", "TG Calib Table",
    "TG Function Specific (SubNS/RFM...)"};

}  // namespace

void Dump_page_info_table(O* o, FILE* f, int32_t width) {
  if (f == nullptr) return;
  uint16_t header[8];
  std::memset(header, 0xFF, sizeof header);  // a failed read shows as an empty table
  Read_nvram_page_info_header(o, reinterpret_cast<uint8_t*>(header));
  Write_rule_line(f, '=', width, 0, 2, 1);
  std::fputs("Dump Page Info Table in NVRAM", f);
  Write_rule_line(f, '=', width, 0, 1, 2);
  std::fputs("   Header:\n", f);
  static const char* const kLines[] = {
      "         Major Ver: 0x%04X\n", "         Minor Ver: 0x%04X\n", "        # of Pages: 0x%04X\n",
      "         Page Size: 0x%04X\n", "        Reserved-0: 0x%04X\n", "        Reserved-1: 0x%04X\n",
      "        Reserved-2: 0x%04X\n", "        Reserved-3: 0x%04X\n\n"};
  for (int i = 0; i < 8; ++i) std::fprintf(f, kLines[i], static_cast<unsigned>(header[i]));
  if (header[0] == 0xFFFF || header[1] == 0xFFFF) {
    std::fputs("\n***** Page Info Table is EMPTY\n", f);
  } else {
    int32_t pages = static_cast<int16_t>(header[2]);
    if (pages <= 0) pages = 8;
    // The table has an entry and a name for 11 pages only.
    if (pages > kNvramPageInfoSlots) pages = kNvramPageInfoSlots;
    for (int32_t i = 0; i < pages; ++i) {
      uint16_t checksum = 0, date = 0, time = 0;
      uint32_t size = 0;
      const bool valid = Read_nvram_page_info(o, i, &checksum, &size, &date, &time) != 0;
      std::fprintf(f, "\n  Page %2d: %s", i, kPageNames[i]);
      if (!valid) {
        std::fputs(": (N/A)\n", f);
        continue;
      }
      int32_t year = 0, month = 0, day = 0, hours = 0, minutes = 0, seconds = 0;
      Unpack_date(date, &year, &month, &day);
      Unpack_time(time, &hours, &minutes, &seconds);
      std::fprintf(f, "\n          CheckSum: 0x%04X\n", static_cast<unsigned>(checksum));
      std::fprintf(f, "           BinSize: 0x%04X (%d)\n", static_cast<unsigned>(size), static_cast<int>(size));
      std::fprintf(f, "              Date: 0x%04X (%02d/%02d/%4d)\n", static_cast<unsigned>(date), month, day, year);
      std::fprintf(f, "              Time: 0x%04X (%02d:%02d:%02d)\n", static_cast<unsigned>(time), hours, minutes,
                   seconds);
    }
  }
  Write_rule_line(f, '=', width, 0, 1, 1);
}

int32_t Write_page_info_report(O* o) {
  constexpr int32_t kWidth = 60;
  FILE* f = Open_app_file(kPageInfoReportFile, "w");
  if (f == nullptr) return kToolFileOpenW;
  Write_report_header(f, kPageInfoReportFile, kWidth, 0);
  Write_system_line(f, o->controller_type);
  Write_sensor_line(f, o->sensor_type);
  Write_rule_line(f, '=', kWidth, 0, 0, 1);
  Dump_page_info_table(o, f, kWidth);
  std::fclose(f);
  return kToolOk;
}

int32_t Clear_page_info_entry_diag(O* o) {
  const int32_t index = Cell(o, 181);
  if (index >= 0 && index < kNvramPageInfoSlots) Clear_nvram_page_info_entry(o, index);
  return kToolOk;
}

int32_t Run_nvram_tool(O* o, int32_t) {
  switch (Cell(o, 181)) {
    case kSpeedTestSelector:
      return Run_nvram_speed_test(o);
    case kBinaryListingSelector:
      return Run_binary_listing(o);
    default:
      return kToolOk;
  }
}

// ---- The sub-functions of code 1 ---------------------------------------------------------------

namespace {

enum class Keep { Nothing, Result };

struct Sub_function {
  int32_t parameter;
  int32_t value;
  int32_t (*action)(O*);
  Keep keep;
};

int32_t Set_switch(O* o, int byte, uint8_t on) {
  set_private_byte(o, byte, on);
  return kToolOk;
}

int32_t Reload_after(O* o, int32_t result) { return result == kToolOk ? Reload_dac_table_and_program(o) : result; }

const Sub_function kSubFunctions[] = {
    {181, -1, [](O* o) { return Write_dac_table_to_nvram(o, false); }, Keep::Result},
    {181, -2, [](O* o) { return Write_dac_table_to_nvram(o, true); }, Keep::Result},
    {181, -3, [](O* o) { return Read_back_dac_table(o), kToolOk; }, Keep::Nothing},
    {181, -4, &Reload_dac_table_and_program, Keep::Result},
    {181, -5, [](O* o) { return Reload_after(o, Write_dac_table_to_nvram(o, false)); }, Keep::Result},
    {181, -11, [](O* o) { return Reload_after(o, Write_gains_offsets_readback(o)); }, Keep::Result},
    {181, -37, [](O* o) { return Set_switch(o, kPByteGainOffset, 1); }, Keep::Nothing},
    {181, -39, [](O* o) { return Set_switch(o, kPByteGainOffset, 0); }, Keep::Nothing},
    {181, -99, [](O* o) { return Erase_nvram_page(o, kDacPage), kToolOk; }, Keep::Nothing},
    {181, 911, &Write_gains_offsets_bin_file, Keep::Result},
    {182, -1, [](O* o) { return Write_defaults_to_nvram(o, false); }, Keep::Result},
    {182, -2, [](O* o) { return Write_defaults_to_nvram(o, true); }, Keep::Result},
    {182, -3, [](O* o) { return Read_back_defaults_table(o), kToolOk; }, Keep::Nothing},
    {182, -4,
     [](O* o) {
       if (Head_load_hook load = private_block(o)->load_nvram_tables) load(o, 1);
       return kToolOk;
     },
     Keep::Nothing},
    {182, -99, [](O* o) { return Erase_nvram_page(o, kDefaultsPage), kToolOk; }, Keep::Nothing},
    {183, -1, [](O* o) { return Write_defect_map_to_nvram(o, false); }, Keep::Result},
    {183, -2, [](O* o) { return Write_defect_map_to_nvram(o, true); }, Keep::Result},
    {183, -3, &Read_back_defect_map, Keep::Result},
    {183, -99, [](O* o) { return Erase_nvram_page(o, kDefectMapPage), kToolOk; }, Keep::Nothing},
    {184, -3, &Write_page_info_report, Keep::Result},
    {184, -71, [](O* o) { return Set_switch(o, kPByteCacheNvram, 1); }, Keep::Nothing},
    {184, -72, [](O* o) { return Set_switch(o, kPByteCacheNvram, 0); }, Keep::Nothing},
    {184, -98, &Clear_page_info_entry_diag, Keep::Result},
    {184, -99, [](O* o) { return Erase_nvram_page(o, kPageInfoPage), kToolOk; }, Keep::Nothing},
};

}  // namespace

int32_t Set_diag_nvram_tables(O* o, int32_t code, int32_t value) {
  if (code < 181 || code > 185) return 0;
  // Every value of 184 and 185 is kept in its cell first.
  if (code >= 184) Cell(o, code) = value;
  if (code == 185) {
    Cell(o, 185) = Run_nvram_tool(o, value);
    return 0;
  }
  for (const Sub_function& s : kSubFunctions) {
    if (s.parameter != code || s.value != value) continue;
    const int32_t r = s.action(o);
    if (s.keep == Keep::Result) Cell(o, 185) = r;
    return 0;
  }
  if (code != 184) Cell(o, code) = value;
  if (code == 182 && Cell(o, 181) == kSpeedTestSelector) Set_nvram_poll_count(value);
  return 0;
}

int32_t Get_diag_nvram_tables(O* o, int32_t code, int32_t* value) {
  if (code == 182 && Cell(o, 181) == kSpeedTestSelector && value != nullptr) *value = Set_nvram_poll_count(0);
  else Get_diag_arguments(o, code, value);
  return 0;
}

// ---- The dispatcher (code 52 is in tg_tables.cpp) ------------------------------------------

namespace {

struct Tool_row {
  int32_t code;
  Diag_set_handler set;
  Diag_get_handler get;
};
const Tool_row kTools[] = {
    {1, &Set_diag_nvram_tables, &Get_diag_nvram_tables},
    {50, &Set_diag_nvram_pages, &Get_diag_nvram_pages},
    {51, &Set_diag_nvram_raw_dump, &Get_diag_nvram_raw_dump},
    {52, &Set_diag_tg_tables, &Get_diag_tg_tables},
};

const Tool_row* Find_tool(O* o) {
  const Diag_block* d = Get_diag_block(o);
  if (d == nullptr) return nullptr;
  for (const Tool_row& t : kTools)
    if (t.code == d->code) return &t;
  return nullptr;
}

}  // namespace

int32_t Set_diag_nvram_tools(O* o, int32_t code, int32_t value) {
  if (Get_diag_block(o) == nullptr) return 4;
  const Tool_row* t = Find_tool(o);
  if (t == nullptr) return 1;
  return t->set(o, code, value) != 0 ? 4 : 1;
}

int32_t Get_diag_nvram_tools(O* o, int32_t code, int32_t* value) {
  if (Get_diag_block(o) == nullptr) return 4;
  const Tool_row* t = Find_tool(o);
  if (t == nullptr) return 1;
  return t->get(o, code, value) != 0 ? 4 : 1;
}

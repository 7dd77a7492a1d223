// Text dumps of NVRAM table images in the grammar of the table files, so
// that the matching reader reads a dump back to the same image.
#include <cstring>

#include "diag/diag_kx133.h"
#include "heads/nvram_text.h"
#include "platform/os.h"

void Write_rule_chars(FILE* f, char fill, int32_t width, char comment, int32_t newline) {
  if (f == nullptr) return;
  int32_t i = 0;
  if (comment != '\0') {
    std::fputc(comment, f);
    ++i;
  }
  for (; i < width; ++i) std::fputc(fill, f);
  if (newline) std::fputc('\n', f);
}

void Write_table_file_banner(FILE* f, const char* name, int32_t width, char comment) {
  if (f == nullptr) return;
  char stamp[40] = {};
  os::time_stamp(stamp, sizeof stamp);
  const os::LocalTime t = os::local_time();
  Write_rule_chars(f, '=', width, comment, 1);
  if (comment != '\0') {
    std::fprintf(f, "%cFileName: %s\n", comment, name ? name : "");
    std::fprintf(f, "%c Created: %.19s %d\n", comment, stamp, t.year);
  } else {
    std::fprintf(f, "File Name: %s\n", name ? name : "");
    std::fprintf(f, "  Created: %.19s %d\n", stamp, t.year);
  }
  Write_rule_chars(f, '=', width, comment, 1);
}

const char* Table_system_name(int32_t product_type, int32_t* platform_code) {
  static const char* const kNames[] = {"Dasku",  "Yarvane3", "Karvok",     "Ulmeth",    "Gulta",
                                       "KarvokIR", "OSKAVEL-LN", "Dasku-HS", "OSKAVEL-SI"};
  if (product_type >= 28 && product_type <= 36) {
    if (platform_code) *platform_code = product_type - 17;
    return kNames[product_type - 28];
  }
  if (platform_code) *platform_code = 0;
  return "UNKNOWN";
}

void Write_table_header_lines(FILE* f, const char* title, const uint16_t* image, int32_t width) {
  if (f == nullptr || image == nullptr) return;
  if (title != nullptr) {
    Write_rule_chars(f, '=', width, ';', 1);
    std::fprintf(f, "; %s\n", title);
    Write_rule_chars(f, '=', width, ';', 1);
  }
  int32_t platform = 0;
  const char* name = Table_system_name(image[2], &platform);
  std::fprintf(f, "***** Major Version   :  %5d\n", image[0]);
  std::fprintf(f, "***** Minor Version   :  %5d\n", image[1]);
  std::fprintf(f, "***** Common Platform :  %5d  ;  %s\n", platform, name);
  std::fprintf(f, "***** Target CCD      :  %5d\n", image[3]);
}

namespace {

int32_t dump_group_count(int32_t product_type) {
  if (product_type == 30 || product_type == 35) return 5;
  return product_type >= 28 && product_type <= 36 ? 4 : 0;
}

struct Dump_file {
  FILE* f;
  explicit Dump_file(const char* name) : f(Open_app_file(name ? name : kNvramDumpFile, "w")) {}
  ~Dump_file() {
    if (f) std::fclose(f);
  }
};

}  // namespace

int32_t Dump_gains_offsets_table(const char* file_name, const char* title, const uint16_t* image,
                                 int32_t byte_count, int32_t intrapixel_major, int32_t intrapixel_minor) {
  if (image == nullptr) return 0;
  Dump_file out(file_name);
  FILE* f = out.f;
  constexpr int32_t kWidth = 76;
  const int32_t groups = dump_group_count(image[2]);
  // The size the image's own header words give.
  int64_t total = 0;
  const bool header_fits = byte_count >= 2 * (4 + 2 * groups);
  if (header_fits)
    for (int32_t g = 0; g < groups; ++g) total += int64_t{image[4 + 2 * g]} * image[5 + 2 * g];
  const int64_t expected = 2 * (4 + 2 * groups + total);
  const bool match = groups > 0 && header_fits && expected == byte_count;
  if (f == nullptr) return match ? 1 : 0;

  Write_table_file_banner(f, file_name ? file_name : kNvramDumpFile, kWidth, ';');
  std::fprintf(f, "; GainsOffsets based on Intrapixel.dat Version %d.%d\n", intrapixel_major, intrapixel_minor);
  Write_table_header_lines(f, title, image, kWidth);
  if (!match) {
    std::fprintf(f, "***** A CALCULATED SIZE DOES NOT MATCH TO THE ANTICIPATED SIZE\n");
    Write_rule_chars(f, '=', kWidth, ';', 1);
    return 0;
  }
  static const char* const kTitles[] = {" Group 1:", " Group 2:", " Group 3:", " Group 4:", " Group 5:"};
  static const char* const kTitles30[] = {" Group 1:    N-BIN  BINNED", " Group 2:  En-PBC Dis-PBC  Normalize"};
  static const char kMarks[] = "#%&@<";
  Write_rule_chars(f, '$', kWidth, '\0', 1);
  std::fprintf(f, "; Group:  Num of    Items\n");
  std::fprintf(f, ";         Entries,  per Entry\n");
  Write_rule_chars(f, '-', kWidth, ';', 1);
  for (int32_t g = 0; g < groups; ++g) std::fprintf(f, "[ Group %2d ] %4d, %4d\n", g + 1, image[4 + 2 * g], image[5 + 2 * g]);
  const uint16_t* data = image + 4 + 2 * groups;
  for (int32_t g = 0; g < groups; ++g) {
    const int32_t entries = image[4 + 2 * g];
    const int32_t items = image[5 + 2 * g];
    Write_rule_chars(f, kMarks[g], kWidth, '\0', 1);
    std::fprintf(f, ";%s\n", image[2] == 30 && g < 2 ? kTitles30[g] : kTitles[g]);
    Write_rule_chars(f, '-', kWidth, ';', 1);
    const int32_t per_line = items > 80 ? 10 : 8;
    for (int32_t e = 0; e < entries; ++e) {
      std::fprintf(f, "[ Entry %2d ] ", e);
      int32_t breaks = 0;
      for (int32_t i = 0; i < items; ++i) {
        const bool last = i + 1 == items;
        std::fprintf(f, last ? "%04X\n" : "%04X, ", *data++);
        if (!last && (i + 1) % per_line == 0) {
          ++breaks;
          if (breaks % 10 == 0) {
            std::fprintf(f, " ; %4d\n             ", i + 1);
          } else {
            std::fprintf(f, "\n             ");
          }
        }
      }
      if (breaks > 10) std::fprintf(f, "\n");
    }
  }
  Write_rule_chars(f, '=', kWidth, ';', 1);
  return 1;
}

int32_t Dump_defect_map(const char* file_name, const char* title, const uint16_t* image) {
  if (image == nullptr) return 0;
  Dump_file out(file_name);
  FILE* f = out.f;
  if (f == nullptr) return 1;
  constexpr int32_t kWidth = 72;
  const uint32_t np = image[6] | (uint32_t{image[7]} << 16);
  const uint32_t nc = image[8] | (uint32_t{image[9]} << 16);
  const uint32_t nr = image[10] | (uint32_t{image[11]} << 16);
  Write_table_file_banner(f, file_name ? file_name : kNvramDumpFile, kWidth, ';');
  Write_table_header_lines(f, title, image, kWidth);
  Write_rule_chars(f, '$', kWidth, '\0', 1);
  std::fprintf(f, "; Number of entries\n");
  std::fprintf(f, "***** POINT Defects   : %6u\n", np);
  std::fprintf(f, "***** COLUMM defects  : %6u\n", nc);
  std::fprintf(f, "***** ROW defects     : %6u\n", nr);
  const uint16_t* p = image + 12;
  Write_rule_chars(f, ';', kWidth, ';', 1);
  std::fprintf(f, "; POINT DEFECTS: Entries are sorted by X\n");
  std::fprintf(f, ";     X       Y\n");
  Write_rule_chars(f, ';', kWidth, ';', 1);
  for (uint32_t i = 0; i < np; ++i, p += 2) std::fprintf(f, " %6d, %6d\n", p[0], p[1]);
  const char* const sections[] = {"; COLUMN DEFECTS: Entries are sorted by X\n", "; ROW DEFECTS: Entries are sorted by Y\n"};
  const uint32_t counts[] = {nc, nr};
  for (int32_t s = 0; s < 2; ++s) {
    Write_rule_chars(f, ';', kWidth, ';', 1);
    std::fprintf(f, "%s", sections[s]);
    std::fprintf(f, ";     X       Y     Length\n");
    Write_rule_chars(f, ';', kWidth, ';', 1);
    for (uint32_t i = 0; i < counts[s]; ++i, p += 3) std::fprintf(f, " %6d, %6d, %6d\n", p[0], p[1], p[2]);
  }
  Write_rule_chars(f, ';', kWidth, ';', 1);
  return 1;
}

// The writers of the option-board calibration table (area 373) and the RF
// parameters (area 376) of the intensified head's timing-generator board,
// and the table-presence word of area 371 that they mark.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/controller_object.h"
#include "diag/diag_errors.h"
#include "diag/diag_heads.h"
#include "diag/nvram_tools.h"
#include "diag/report_files.h"
#include "diag/tg_tables.h"
#include "heads/nvram_text.h"
#include "nvram_tools_common.h"

using namespace nvram_tools;

namespace {

using O = Controller_object;

constexpr int32_t kGeneralArea = 371, kOptionArea = 373, kRfmArea = 376;
constexpr int32_t kPresenceAt = 82;
constexpr int32_t kAreaBytes = 1024;
constexpr int32_t kMessageType = 8;

struct Option_source {
  const char* file;
};
int32_t Read_option_words(const void* context, uint16_t* words, int32_t* count) {
  return Read_tg_option_calib_table_file(static_cast<const Option_source*>(context)->file, words, count);
}
int32_t Read_rfm_words(const void* context, uint16_t* words, int32_t* count) {
  return Read_rfm_table_file(*static_cast<const int32_t*>(context), words, count);
}

// The words of a table file written at offset 0 of an area it must fit, then its presence bit.
int32_t Store_table(O* o, Table_word_reader reader, const void* context, int32_t area, uint16_t bit) {
  uint16_t* raw = nullptr;
  int32_t count = 0;
  const int32_t r = Read_table_words(reader, context, &raw, &count);
  Words words(raw);
  if (r != kToolOk) return r;
  const int64_t bytes = 2 * int64_t{count};
  if (bytes > kAreaBytes) return kToolPageSize;
  if (!Write_table(o, area, 0, words.get(), static_cast<int32_t>(bytes))) return kToolSendSysid;
  return Mark_tg_table_present(o, bit);
}

const char* Option_message(int32_t result, int32_t specifier, char (&text)[128]) {
  switch (result) {
    case kToolFileOpenR: return "TG Option bd. Calib Table file NOT FOUND";
    case kToolTgOptionBoard:
      std::snprintf(text, sizeof text, "TG Option bd. specifier (%d) is not supported", specifier);
      return text;
    case kToolTgCalibEntry: return "TG Calib Table may contain bogus entries.";
    case kToolSendSysid: return "Writing TG Calib Table into NVRAM FAILED";
    case kToolReadSysid: return "Reading NVRAM contents FAILED";
    default:
      std::snprintf(text, sizeof text, "Diagnostic function reports an error, %s (%d)", Get_diag_error_name(result),
                    result);
      return text;
  }
}

}  // namespace

int32_t Mark_tg_table_present(O* o, uint16_t bit) {
  uint16_t flags = 0;
  if (!Read_table(o, kGeneralArea, kPresenceAt, &flags, 2)) return kToolReadSysid;
  flags = static_cast<uint16_t>(flags | bit);
  return Write_table(o, kGeneralArea, kPresenceAt, &flags, 2) ? kToolOk : kToolSendSysid;
}

int32_t Store_tg_option_calib_table(O* o, const char* file_name) {
  const Option_source source{file_name};
  return Store_table(o, &Read_option_words, &source, kOptionArea, kTgPresentOptionCalib);
}

int32_t Write_tg_option_calib_table(O* o) {
  int32_t specifier = 0;
  int32_t result = kToolOk;
  if (FILE* f = Open_app_file(kTgOptionCalibFile, "r")) {
    char line[kTextLineBytes];
    while (const char* text = Read_text_line(line, f)) {
      if (text[0] != '[') continue;
      if (const char* close = std::strchr(text, ']')) specifier = static_cast<int32_t>(std::strtol(close + 1, nullptr, 10));
      break;
    }
    std::fclose(f);
    result = specifier == 1 ? Store_tg_option_calib_table(o, kTgOptionCalibFile) : kToolTgOptionBoard;
  } else {
    result = kToolFileOpenR;
  }
  if (result != kToolOk) {
    char text[128];
    Show_diag_message(o, kMessageType, Option_message(result, specifier, text));
  }
  return result;
}

int32_t Write_rfm_table(O* o) {
  const int32_t chip = o->sensor_type;
  return Store_table(o, &Read_rfm_words, &chip, kRfmArea, kTgPresentRfm);
}

// The gate-width calibration table of the intensified head: from
// "Yarvane3_TG_Calib.txt" (or "yarvane3 tg calib.txt") into area 372 of
// the timing-generator board, with the report "@@TGCalib.txt".
#include <cstdio>
#include <memory>

#include "core/controller_object.h"
#include "diag/diag_errors.h"
#include "diag/diag_heads.h"
#include "diag/nvram_tools.h"
#include "diag/report_files.h"
#include "diag/tg_tables.h"
#include "diag/timing_logs.h"
#include "heads/nvram_text.h"
#include "nvram_tools_common.h"

using namespace nvram_tools;

namespace {

using O = Controller_object;

constexpr int32_t kArea = 372;
constexpr int32_t kAreaBytes = 1024;
constexpr int32_t kWidth = 81;
constexpr const char* kFallbackFile = "yarvane3 tg calib.txt";
constexpr int32_t kListWords = 0x1, kVerify = 0x2, kTimes = 0x4, kNoWrite = 0x8;

// The report's fixed lines, in their order.
constexpr const char* kMismatchLine = "***** Error: Values between Writing and Read back\n";
constexpr const char* kDifferenceLine = "         At: %3d            0x%04X      0x%04X \n";
constexpr const char* kMatchLine = "***** Values between Writing and Read back match\n";
constexpr const char* kReadFailedLine = "***** Error: Reading back Calib Table from NVRAM failed\n";
constexpr const char* kWriteFailedLine = "***** Error: Writing Calib Table into NVRAM failed\n";

void Rule(FILE* f, char fill) { Write_rule_line_only(f, fill, kWidth, 0, 1); }

int32_t Count_words(const char* file, int32_t* count) {
  *count = 0;
  return Map_table_error_code(Read_tg_calib_table_file(file, nullptr, nullptr, count), nullptr);
}

void Verify(O* o, FILE* f, const uint16_t* written, int32_t bytes, bool times) {
  std::unique_ptr<uint16_t[]> back(new (std::nothrow) uint16_t[static_cast<size_t>(bytes / 2)]());
  if (back == nullptr || !Timed(o, [&] { return Read_table(o, kArea, 0, back.get(), bytes); })) {
    std::fputs(kReadFailedLine, f);
    return;
  }
  Write_hex_dump_lines(f, 2, 2, back.get(), bytes, kWidth);
  if (times) Write_transfer_time_block(f, Get_diag_elapsed_ms(o), bytes, kWidth, 0, "NVRAM Reading Time");
  Rule(f, '=');
  std::fputs(" Verification of Read back values\n", f);
  Rule(f, '-');
  bool differ = false;
  for (int32_t i = 0; i < bytes / 2; ++i) {
    if (written[i] == back[i]) continue;
    if (!differ) std::fputs(kMismatchLine, f);
    differ = true;
    std::fprintf(f, kDifferenceLine, i, written[i], back[i]);
  }
  if (!differ) std::fputs(kMatchLine, f);
}

int32_t Write_table_words(O* o, FILE* f, const char* file, int32_t count, int32_t switches) {
  // Sized in 32 bits from the file's count, and refused beyond the area.
  const int64_t bytes = 2 * int64_t{count};
  if (bytes > kAreaBytes) return kToolPageSize;
  if (bytes <= 0) return kToolEmptyList;
  std::unique_ptr<uint16_t[]> words(new (std::nothrow) uint16_t[static_cast<size_t>(count)]());
  if (words == nullptr) return kToolMemAlloc;
  int32_t room = count;
  int32_t result = Map_table_error_code(Read_tg_calib_table_file(file, f, words.get(), &room), nullptr);
  if (result != kToolOk) return result;
  const int32_t n = static_cast<int32_t>(bytes);
  bool write_failed = false;
  if ((switches & kNoWrite) == 0) {
    write_failed = !Timed(o, [&] { return Write_table(o, kArea, 0, words.get(), n); });
    if (write_failed) result = kToolSendSysid;
    // The result of the presence update is not reported.
    Mark_tg_table_present(o, kTgPresentCalib);
  }
  if (switches & kListWords) {
    Write_hex_dump_lines(f, 2, 2, words.get(), n, kWidth);
    if (switches & kTimes) Write_transfer_time_block(f, Get_diag_elapsed_ms(o), n, kWidth, 0, "NVRAM Writing Time");
  }
  if (switches & kVerify) Verify(o, f, words.get(), n, (switches & kTimes) != 0);
  if (write_failed) std::fputs(kWriteFailedLine, f);
  return result;
}

const char* Calib_message(int32_t result, char (&text)[128]) {
  if (result == kToolFileOpenR) return "TG Calib Table file NOT FOUND";
  if (result == kToolTgCalibEntry) return "TG Calib Table may contain bogus entries.";
  std::snprintf(text, sizeof text, "Diagnostic function reports an error, %s (%d)", Get_diag_error_name(result),
                result);
  return text;
}

}  // namespace

int32_t Write_tg_calib_table(O* o) {
  const char* file = kTgCalibFile;
  int32_t count = 0;
  int32_t result = Count_words(file, &count);
  FILE* f = Open_app_file(kTgCalibReportFile, "w");
  Write_report_header(f, kTgCalibReportFile, kWidth, 0);
  if (result == kToolFileOpenR) {
    file = kFallbackFile;
    result = Count_words(file, &count);
  }
  const int32_t switches = Cell(o, 182);
  if (result == kToolOk) result = Write_table_words(o, f, file, count, switches);
  if (result != kToolOk) {
    char text[128];
    const char* message = Calib_message(result, text);
    Show_diag_message(o, 8, message);
    if (f != nullptr) {
      std::fprintf(f, "***** %s\n", message);
      Rule(f, '=');
    }
  }
  if (f != nullptr) std::fclose(f);
  return result;
}

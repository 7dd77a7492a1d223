// The NVRAM access speed test of the newer camera heads (code 1, cell 181
// = -90, parameter 185 = the switches): write, read and erase times of page
// 6 with either access method, single size or a ramp of sizes, into
// "@@NVRAM_AccessTime.txt".
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "core/controller_object.h"
#include "diag/nvram_tools.h"
#include "diag/report_files.h"
#include "diag/timing_logs.h"
#include "heads/nvram_access.h"
#include "heads/nvram_protocol.h"
#include "heads/nvram_store.h"
#include "nvram_tools_common.h"

using namespace nvram_tools;

namespace {

using O = Controller_object;

constexpr int32_t kWidth = 80;
constexpr int32_t kBufferBytes = 0x10000;
constexpr int32_t kDumpBytes = 128;
constexpr int32_t kRamp[] = {128, 256, 500, 1000, 2000, 4000, 8000, 16000, 24000, 32000};

int32_t Switches(O* o) { return Cell(o, 185); }
bool On(O* o, int32_t bit) { return (Switches(o) & bit) != 0; }

// One step of a pass: its time in milliseconds, success and error code.
struct Step {
  double ms = 0;
  bool ok = true;
  int32_t error = 0;
};

struct Sums {
  double write = 0, read = 0, erase = 0;
};

// The access sets the step's error code itself.
template <typename Fn>
void Run_step(O* o, Step* s, Fn access) {
  s->ok = Timed(o, access) != 0;
  // The stamps count whole milliseconds: the difference is kept free of
  // the rounding noise of its seconds-and-fractions arithmetic.
  s->ms = s->ok ? std::round(Get_diag_elapsed_ms(o) * 1000.0) / 1000.0 : 0;
}

void Blanks(FILE* f, int n) { std::fprintf(f, "%*s", n, ""); }

}  // namespace

const char* Get_nvram_error_name(int32_t error) {
  switch (error) {
    case kNvramErrNoPort:
      return "No COMM Obj   ";
    case kNvramErrPage:
      return "Invalid Page  ";
    case kNvramErrReady:
      return "Not Complete  ";
    case kNvramErrEraseBusy:
      return "ERASE Not Done";
    case kNvramErrWriteBusy:
      return "WRITE Not Done";
    case kNvramErrNoData:
      return "READ Not Ready";
    case kNvramErrBusy:
      return "NVRAM Busy    ";
    default:
      return "Unknown Error ";
  }
}

int32_t Compare_speed_test_buffers(const uint8_t* written, const uint8_t* read, int32_t count) {
  if (count <= 0) return kToolOk;
  return std::memcmp(written, read, static_cast<size_t>(count)) == 0 ? kToolOk : kToolValueMismatch;
}

void Write_speed_test_help(FILE* f) {
  Write_report_header(f, kSpeedTestFile, kWidth, 0);
  static const char* const kLines[] = {
      "\n  Set:\n",
      "    Parm180 = 1\n",
      "    Parm181 = -90 (NVRAM Access Speed Test)\n",
      "    Parm183 = Data size in byte for a single test (Default=256)\n",
      "    Parm184 = Number of Repeat for Single size test (Default=5)\n",
      "              Number of Ramp sizes (=< 10, Default=3)\n",
      "              { 128, 256, 500, 1000, 2000, 4000, 8000, 16000, 24000, 32000 }\n",
      "  Then, set:\n",
      "    Parm185 = Bit combined value to perform the test:\n",
      "\n",
      "      7 6 5 4 3 2 1 0      Switch for:  0            1\n",
      "        | | | | | | |  ----------------------------------------------------\n",
      "        | | | | | | +-- Access Method:  Current      New         (1)\n",
      "        | | | | | +----     Data Size:  Single size  Ramp Sizes  (2)\n",
      "        | | | | +------   Dump Values:  No           At the end  (4)\n",
      "        | | | +--------   Compare W/R:  No           Yes         (8)\n",
      "        | | |\n",
      "        | | |                                Set to 1 for\n",
      "        | | +-------------------------------------------  Write (16)\n",
      "        | +---------------------------------------------  Read  (32)\n",
      "        +-----------------------------------------------  Erase (64)\n",
      "                                                         (All = 112)\n",
  };
  for (const char* line : kLines) std::fputs(line, f);
  Write_rule_line(f, '=', kWidth, 0, 1, 3);
}

void Write_speed_test_header(O* o, FILE* f, const char* title) {
  std::fprintf(f, "  TEST: %s\n\n", title);
  std::fprintf(f, " Start: %s\n", Format_time_of_day());
  Write_rule_line(f, '=', kWidth, 0, 0, 1);
  std::fputs("   Size     WRITE   (Wr/Byte)     READ    (Rd/Byte)     Erase", f);
  std::fputs(On(o, kSpeedCompare) ? "      Compare W/R\n" : "\n", f);
  Write_rule_line(f, '-', kWidth, 0, 0, 1);
}

void Write_speed_test_line(O* o, FILE* f, int32_t size, const uint8_t* source, const uint8_t* readback,
                           const Step& write, const Step& read, const Step& erase) {
  std::fprintf(f, "  %5d   ", size);
  if (!On(o, kSpeedWrite)) Blanks(f, 22);
  else if (write.ok) std::fprintf(f, "%9.2f (%7.5f)   ", write.ms, write.ms / size);
  else std::fprintf(f, " %3d:%s  ", write.error, Get_nvram_error_name(write.error));
  if (!On(o, kSpeedRead)) Blanks(f, 21);
  else if (read.ok) std::fprintf(f, "%9.2f (%7.5f)  ", read.ms, read.ms / size);
  else std::fprintf(f, " %3d:%s  ", read.error, Get_nvram_error_name(read.error));
  if (!On(o, kSpeedErase)) Blanks(f, 16);
  else if (erase.ok) std::fprintf(f, "%8.2f        ", erase.ms);
  else std::fprintf(f, "%3d:%s", erase.error, Get_nvram_error_name(erase.error));
  if (!On(o, kSpeedCompare)) {
    std::fputs("\n", f);
  } else if (!On(o, kSpeedWrite) || !On(o, kSpeedRead)) {
    std::fputs(On(o, kSpeedWrite) ? "No Rd\n" : "No Wr\n", f);
  } else if (write.ok && read.ok) {
    std::fputs(Compare_speed_test_buffers(source, readback, size) == kToolOk ? "Pass\n" : "Fail\n", f);
  } else {
    std::fputs(write.ok ? "R:Fail\n" : "W:Fail\n", f);
  }
}

void Write_speed_test_average(O* o, FILE* f, int32_t passes, const Sums& sums) {
  if (passes > 1) {
    Write_rule_line(f, '-', kWidth, 0, 0, 1);
    std::fputs("Average              ", f);
    if (On(o, kSpeedWrite)) std::fprintf(f, "%7.5f               ", sums.write / passes);
    else Blanks(f, 22);
    if (On(o, kSpeedRead)) std::fprintf(f, "%7.5f   ", sums.read / passes);
    else Blanks(f, 10);
    if (On(o, kSpeedErase)) std::fprintf(f, "%8.2f       ", sums.erase / passes);
    else Blanks(f, 15);
    std::fputs("(msec)\n", f);
  }
  Write_rule_line(f, '=', kWidth, 0, 0, 1);
  std::fprintf(f, "   End: %s\n", Format_time_of_day());
}

// One pass of size bytes at the start of the page.
void Test_nvram_size(O* o, FILE* f, int32_t page, const uint8_t* source, uint8_t* readback, int32_t size,
                     Sums* sums) {
  const bool new_method = On(o, kSpeedNewMethod);
  const int32_t address = page * kNvramPageBytes;
  Step write, read, erase;
  if (On(o, kSpeedWrite))
    Run_step(o, &write, [&] {
      return new_method ? Write_nvram_new_method(o, address, source, size, &write.error)
                        : Write_nvram_by_command(o, address, source, size, &write.error);
    });
  if (On(o, kSpeedRead))
    Run_step(o, &read, [&] {
      return new_method ? Read_nvram_new_method(o, address, readback, size, &read.error)
                        : Read_nvram_by_command(o, address, readback, size, &read.error);
    });
  if (On(o, kSpeedErase))
    Run_step(o, &erase, [&] {
      return new_method ? Erase_nvram_page_new_method(o, page, 0, &erase.error) : Erase_nvram_page(o, page);
    });
  Write_speed_test_line(o, f, size, source, readback, write, read, erase);
  sums->write += write.ms / size;
  sums->read += read.ms / size;
  sums->erase += erase.ms;
}

void Test_nvram_single_size(O* o, FILE* f, int32_t page, const uint8_t* source, uint8_t* readback) {
  const int32_t cell_size = Cell(o, 183), cell_repeats = Cell(o, 184);
  const int32_t size = cell_size >= 1 && cell_size <= 65535 ? cell_size : 256;
  const int32_t repeats = cell_repeats >= 1 && cell_repeats <= 10 ? cell_repeats : 5;
  Write_speed_test_header(o, f,
                          On(o, kSpeedNewMethod) ? "Single Size Test using New Method"
                                                 : "Single Size Test using Current Method");
  Sums sums;
  for (int32_t i = 0; i < repeats; ++i) Test_nvram_size(o, f, page, source, readback, size, &sums);
  Write_speed_test_average(o, f, repeats, sums);
}

void Test_nvram_ramp_sizes(O* o, FILE* f, int32_t page, const uint8_t* source, uint8_t* readback) {
  const int32_t cell_sizes = Cell(o, 184);
  const int32_t sizes = cell_sizes >= 1 && cell_sizes <= 10 ? cell_sizes : 3;
  Write_speed_test_header(o, f,
                          On(o, kSpeedNewMethod) ? "Ramp Sizes Test using New Method"
                                                 : "Ramp Sizes Test using Current Method");
  Sums sums;
  for (int32_t i = 0; i < sizes; ++i) Test_nvram_size(o, f, page, source, readback, kRamp[i], &sums);
  Write_speed_test_average(o, f, sizes, sums);
}

int32_t Run_nvram_speed_test(O* o) {
  FILE* f = Open_app_file(kSpeedTestFile, "w");
  if (f == nullptr) return kToolFileOpenW;
  std::unique_ptr<uint8_t[]> source(new (std::nothrow) uint8_t[kBufferBytes]);
  std::unique_ptr<uint8_t[]> readback(new (std::nothrow) uint8_t[kBufferBytes]);
  Write_speed_test_help(f);
  if (source == nullptr || readback == nullptr) {
    std::fputs("***** Memory Allocation for Data FAILED", f);
    std::fclose(f);
    return kToolMemAlloc;
  }
  for (int32_t i = 0; i < kBufferBytes / 2; ++i) {
    source[2 * i] = static_cast<uint8_t>(i);
    source[2 * i + 1] = static_cast<uint8_t>(i >> 8);
  }
  std::memset(readback.get(), 0, kBufferBytes);
  if (On(o, kSpeedRamp)) Test_nvram_ramp_sizes(o, f, kSpeedTestPage, source.get(), readback.get());
  else Test_nvram_single_size(o, f, kSpeedTestPage, source.get(), readback.get());
  if (On(o, kSpeedDump)) {
    std::fputs("\n\n  Source: \n", f);
    Write_hex_dump_lines(f, 0, 2, source.get(), kDumpBytes, kWidth);
    std::fputs("\n\n  Readback: \n", f);
    Write_hex_dump_lines(f, 0, 2, readback.get(), kDumpBytes, kWidth);
  }
  std::fclose(f);
  return kToolOk;
}

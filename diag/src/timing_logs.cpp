// The DAC and NVRAM timing logs of the camera heads and code 80.
#include "diag/timing_logs.h"

#include <cstdio>

#include "core/controller_object.h"
#include "diag/diag_heads.h"
#include "heads/heads.h"

namespace {

using O = Controller_object;

// Writes blocks of timing figures to two log files, one for DAC work and one for NVRAM loads. The
// file pointers are global, so the cameras of a process share them; a log is created on demand
// when its switch is on and stays open until it is closed. Times come from stamps in the camera's
// private block, which have to be set before a logging call. Code 80 switches the three DAC parts
// on and off, one bit each.
constexpr int32_t kTimingWidth = 65;

FILE* g_dac_log = nullptr;
FILE* g_nvram_log = nullptr;

int32_t Dac_flags(O* o) { return private_block(o)->dac_table_bits; }
bool Dac_part_on(O* o, int32_t bit) { return o != nullptr && o->private_block != nullptr && (Dac_flags(o) & bit) != 0; }

// A time per byte or per access; 0 for a count of 0.
double Per(double ms, int32_t count) { return count != 0 ? ms / count : 0.0; }

FILE* Create_log(const char* name) {
  FILE* f = Open_app_file(name, "w");
  if (f != nullptr) Write_report_header(f, name, kTimingWidth, 0);
  return f;
}

// Taken by reference so that the global itself becomes null: a second close does nothing, and the
// next open creates the log again.
void Close_log(FILE*& f) {
  if (f == nullptr) return;
  std::fclose(f);
  f = nullptr;
}

void Rule(FILE* f, char fill) { Write_rule_line_only(f, fill, kTimingWidth, 0, 1); }
// The '=' rule that starts a block, after two newlines.
void Block_start(FILE* f) { Write_rule_line(f, '=', kTimingWidth, 0, 2, 1); }

// Source, size, access time and time per byte of a table load.
void Write_load_lines(FILE* f, const char* source, int32_t bytes, double ms) {
  // Printing a null pointer with %s is undefined, so a missing source becomes an empty text.
  std::fprintf(f, "   Source: %s\n", source != nullptr ? source : "");
  std::fprintf(f, "TableSize: %6d     (bytes)\n", bytes);
  std::fprintf(f, "AccssTime: %10.3f (msec)\n", ms);
  std::fprintf(f, "AvTm/Byte: %10.3f (msec)\n", Per(ms, bytes));
  Rule(f, '=');
  // The log stays open between blocks, so the flush is what hands the figures over to the file
  // now.
  std::fflush(f);
}

// The average is derived here: 40 accesses in 10 ms print as 0.250.
void Write_total(FILE* f, int32_t count, double ms) {
  std::fprintf(f, "    Total:    %5d      %10.3f      %8.3f\n", count, ms, Per(ms, count));
  Rule(f, '=');
  std::fflush(f);
}

}  // namespace

double Get_diag_elapsed_ms(O* o) {
  if (o == nullptr || o->private_block == nullptr) return 0.0;
  // Each stamp: seconds, then milliseconds in the low half of the next word.
  const int32_t* s = private_block(o)->load_stamps;
  // With s[0] = 10, s[1] = 250, s[3] = 12 and s[4] = 100 the start is 10.25 s, the end 12.1 s and
  // the result 1850 ms. s[2] and the upper halves of s[1] and s[4] are not used.
  const double start = s[0] + (s[1] & 0xFFFF) / 1000.0;
  const double end = s[3] + (s[4] & 0xFFFF) / 1000.0;
  return (end - start) * 1000.0;
}

void Open_dac_time_log(O* o) {
  // One part being on is enough to create the log; a log that is already open is kept.
  if (g_dac_log == nullptr && o != nullptr && o->private_block != nullptr && Dac_flags(o) != 0)
    g_dac_log = Create_log(kDacTimeLogFile);
}
void Close_dac_time_log() { Close_log(g_dac_log); }
bool Is_dac_time_log_open() { return g_dac_log != nullptr; }

// The name counts only while the log is closed. Log_nvram_load_time passes a fixed one, so a
// caller that wants another name has to open the log first.
void Open_nvram_load_time_log(O* o, const char* name) {
  if (g_nvram_log == nullptr && o != nullptr && o->private_block != nullptr && private_block(o)->load_nvram_time != 0)
    g_nvram_log = Create_log(name);
}
void Close_nvram_load_time_log() { Close_log(g_nvram_log); }
bool Is_nvram_load_time_log_open() { return g_nvram_log != nullptr; }

void Log_dac_table_access_time(O* o, const char* source, int32_t bytes) {
  if (!Dac_part_on(o, kDacTimeTableLoad)) return;
  Open_dac_time_log(o);
  if (g_dac_log == nullptr) return;
  Block_start(g_dac_log);
  std::fputs("DAC Table:\n", g_dac_log);
  Rule(g_dac_log, '-');
  Write_load_lines(g_dac_log, source, bytes, Get_diag_elapsed_ms(o));
}

// Starts a programming block; Log_dac_register_time then adds a row per register and
// Log_dac_program_total ends it. Those two do not open the log themselves, so with a closed log
// and no call of this function they write nothing.
void Log_dac_program_header(O* o, int32_t adc_rate, int32_t gain) {
  if (!Dac_part_on(o, kDacTimeProgramming)) return;
  Open_dac_time_log(o);
  if (g_dac_log == nullptr) return;
  Block_start(g_dac_log);
  std::fputs("Program DAC Values into Registers:\n", g_dac_log);
  std::fprintf(g_dac_log, " Envrnmnt:  ADC = %s         GAIN = %s\n", Get_adc_rate_name(adc_rate),
               gain == 1 ? "Low Gain" : "High Gain");
  Rule(g_dac_log, '-');
  std::fputs("            #Access      Access Time    AvrTime/Reg   (msec)\n", g_dac_log);
  Rule(g_dac_log, '-');
  std::fflush(g_dac_log);
}

// The time is returned even when logging is off, so a caller can add it up and pass the sum to
// Log_dac_program_total.
double Log_dac_register_time(O* o, uint32_t address, int32_t accesses) {
  const double ms = Get_diag_elapsed_ms(o);
  if (g_dac_log == nullptr || !Dac_part_on(o, kDacTimeProgramming)) return ms;
  std::fprintf(g_dac_log, "Reg0x%04X:    %5d      %10.3f      %8.3f\n", static_cast<unsigned>(address), accesses, ms,
               Per(ms, accesses));
  std::fflush(g_dac_log);
  return ms;
}

void Log_dac_program_total(O* o, int32_t accesses, double total_ms) {
  if (g_dac_log == nullptr || !Dac_part_on(o, kDacTimeProgramming)) return;
  Rule(g_dac_log, '-');
  Write_total(g_dac_log, accesses, total_ms);
}

// Writes its heading and its single total line in one call, so it needs no call before or after
// it.
double Log_dac_table_write_time(O* o, int32_t bytes) {
  const double ms = Get_diag_elapsed_ms(o);
  if (!Dac_part_on(o, kDacTimeTableWrite)) return ms;
  Open_dac_time_log(o);
  if (g_dac_log == nullptr) return ms;
  Block_start(g_dac_log);
  std::fputs("Write DAC Table into NVRAM: \n", g_dac_log);
  std::fputs("            # Bytes      Access Time    AvrTime/Byte  (msec)\n", g_dac_log);
  Rule(g_dac_log, '-');
  Write_total(g_dac_log, bytes, ms);
  return ms;
}

void Log_nvram_load_time(O* o, const char* table, const char* source, int32_t bytes) {
  if (o == nullptr || o->private_block == nullptr || private_block(o)->load_nvram_time == 0) return;
  Open_nvram_load_time_log(o, kNvramLoadTimeFile);
  if (g_nvram_log == nullptr) return;
  Block_start(g_nvram_log);
  std::fprintf(g_nvram_log, "    NVRAM: %s\n", table != nullptr ? table : "");
  Rule(g_nvram_log, '-');
  Write_load_lines(g_nvram_log, source, bytes, Get_diag_elapsed_ms(o));
}

// ---- Code 80 ---------------------------------------------------------------------------------

namespace {
// Cell 181 selects a part: 1 programming, 2 table load, 3 table write.
int32_t Selected_bit(O* o) {
  // The result 0 means that no part is selected; the set and get functions both test for it.
  switch (o->Diag_argument_cells[0]) {
    case 1: return kDacTimeProgramming;
    case 2: return kDacTimeTableLoad;
    case 3: return kDacTimeTableWrite;
    default: return 0;
  }
}
}  // namespace

int32_t Set_diag_dac_time_log(O* o, int32_t code, int32_t value) {
  // Stored before the selection is read, so a write of 181 picks the part that the next write of
  // 182 switches.
  Store_diag_arguments(o, code, value);
  const int32_t bit = Selected_bit(o);
  if (code != 182 || bit == 0) return 1;
  int32_t& flags = private_block(o)->dac_table_bits;
  if (value != 0) {
    flags |= bit;
    return 1;
  }
  // Tested before the bit is cleared, so switching off a part that is already off leaves the log
  // open. The three parts share one log, and closing it closes it for all of them; a part that is
  // still on opens it again with its next block.
  if ((flags & bit) != 0) Close_dac_time_log();
  flags &= ~bit;
  return 1;
}

int32_t Get_diag_dac_time_log(O* o, int32_t code, int32_t* value) {
  const int32_t bit = Selected_bit(o);
  // Reports the state of the selected part as 1 or 0; another code, or no valid part, goes to
  // Get_diag_arguments.
  if (code == 182 && bit != 0) *value = (private_block(o)->dac_table_bits & bit) != 0 ? 1 : 0;
  else Get_diag_arguments(o, code, value);
  return 1;
}

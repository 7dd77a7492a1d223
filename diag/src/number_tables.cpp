// Number tables in the text form of the camera tables, written to
// "@@NumberTables.txt": a constant, a ramp, a sine or the built-in sample
// profile shaped by the report words of the diagnostic block, and the fixed
// gain and offset set. Every table writer is one loop over its entries and
// differs only in the entry function.
#include <climits>
#include <cmath>
#include <iterator>
#include <numbers>

#include "core/controller_object.h"
#include "diag/diag_heads.h"
#include "diag/diag_reports.h"

namespace {

using O = Controller_object;

constexpr const char* kTablesFile = "@@NumberTables.txt";

// A flat base (median 29, 922 entries at or below 53, smallest 10) with
// isolated peaks of a few neighbouring entries; the highest are 3156 at 484,
// 2607 at 930, 2357 at 301, 1942 at 485 and 1266 at 793. The entries add up
// to 58430.
constexpr uint16_t kSampleProfile[kSampleProfileEntries] = {
    25, 19, 28, 30, 32, 31, 27, 24, 17, 30, 28, 38, 29, 22, 11, 23,
    28, 32, 31, 35, 27, 23, 35, 33, 35, 24, 23, 31, 28, 28, 14, 38,
    34, 24, 27, 32, 26, 55, 97, 258, 567, 258, 97, 27, 26, 20, 30, 28,
    17, 22, 30, 34, 43, 25, 30, 30, 15, 32, 22, 33, 32, 27, 24, 26,
    39, 44, 24, 26, 30, 26, 30, 27, 25, 24, 28, 42, 18, 17, 33, 33,
    38, 25, 25, 30, 38, 26, 25, 28, 37, 28, 28, 33, 68, 80, 211, 466,
    211, 80, 38, 26, 39, 24, 37, 19, 27, 33, 31, 33, 33, 30, 23, 37,
    28, 26, 19, 29, 28, 30, 24, 19, 23, 27, 36, 23, 33, 28, 41, 33,
    35, 40, 20, 17, 20, 23, 33, 37, 10, 38, 20, 28, 22, 31, 33, 23,
    28, 29, 29, 28, 29, 121, 266, 121, 25, 28, 28, 28, 38, 28, 28, 24,
    39, 36, 32, 25, 30, 19, 32, 31, 36, 22, 25, 22, 34, 29, 26, 29,
    26, 34, 28, 41, 28, 33, 36, 24, 27, 40, 22, 21, 41, 39, 26, 31,
    24, 29, 31, 32, 29, 34, 28, 28, 27, 21, 23, 24, 19, 29, 21, 33,
    25, 108, 238, 108, 28, 29, 39, 23, 24, 30, 25, 30, 29, 27, 24, 29,
    36, 41, 23, 31, 26, 26, 31, 18, 25, 25, 30, 29, 28, 25, 26, 32,
    24, 24, 38, 23, 37, 35, 29, 22, 24, 21, 27, 27, 31, 55, 97, 213,
    97, 67, 30, 30, 38, 27, 29, 22, 32, 24, 29, 31, 28, 36, 20, 20,
    33, 25, 24, 13, 22, 21, 16, 13, 24, 28, 28, 33, 17, 28, 29, 24,
    21, 34, 31, 34, 37, 21, 24, 25, 31, 28, 37, 88, 410, 2357, 520, 96,
    25, 23, 34, 34, 31, 35, 35, 25, 26, 25, 38, 19, 24, 29, 27, 30,
    17, 28, 43, 32, 34, 38, 13, 20, 39, 38, 29, 18, 13, 33, 25, 23,
    30, 22, 31, 17, 38, 19, 30, 16, 34, 34, 19, 58, 61, 135, 298, 135,
    66, 22, 22, 27, 38, 22, 27, 28, 33, 24, 31, 23, 35, 34, 23, 27,
    22, 23, 29, 30, 33, 30, 27, 38, 30, 34, 24, 24, 27, 37, 22, 33,
    30, 21, 25, 38, 40, 23, 29, 24, 37, 41, 29, 31, 23, 30, 31, 24,
    29, 34, 38, 28, 33, 27, 22, 30, 64, 168, 368, 167, 66, 30, 30, 31,
    33, 29, 25, 24, 25, 44, 16, 19, 25, 41, 31, 35, 35, 26, 29, 27,
    34, 22, 30, 23, 40, 33, 17, 28, 27, 30, 31, 35, 26, 32, 26, 24,
    35, 30, 20, 25, 32, 23, 126, 280, 126, 31, 42, 31, 25, 29, 33, 32,
    20, 37, 21, 28, 24, 34, 33, 24, 22, 27, 20, 25, 36, 29, 32, 40,
    38, 32, 74, 380, 3156, 1942, 450, 81, 27, 29, 40, 19, 29, 17, 33, 29,
    25, 24, 26, 31, 25, 34, 27, 27, 32, 21, 40, 13, 31, 20, 30, 27,
    34, 36, 28, 28, 24, 34, 38, 25, 27, 32, 33, 25, 22, 35, 29, 19,
    61, 156, 346, 156, 33, 39, 34, 19, 28, 31, 32, 25, 19, 29, 27, 27,
    27, 29, 36, 20, 33, 24, 42, 30, 31, 31, 27, 30, 25, 30, 32, 24,
    32, 22, 30, 39, 23, 27, 29, 33, 27, 20, 28, 38, 25, 41, 31, 23,
    25, 25, 69, 183, 403, 183, 69, 29, 25, 20, 41, 25, 20, 24, 40, 33,
    33, 39, 28, 28, 24, 33, 18, 23, 23, 32, 32, 16, 22, 26, 27, 23,
    29, 25, 31, 36, 37, 33, 23, 22, 35, 32, 34, 26, 27, 24, 26, 32,
    22, 27, 40, 24, 24, 31, 37, 28, 21, 29, 31, 25, 28, 27, 144, 379,
    836, 379, 144, 27, 22, 26, 25, 33, 25, 21, 34, 25, 27, 27, 36, 14,
    25, 24, 34, 33, 24, 29, 32, 29, 36, 25, 24, 25, 29, 34, 18, 35,
    24, 25, 31, 26, 40, 23, 22, 31, 25, 25, 26, 23, 28, 37, 34, 26,
    38, 37, 32, 35, 25, 36, 23, 38, 42, 33, 148, 392, 865, 392, 148, 29,
    32, 25, 35, 30, 24, 23, 18, 30, 28, 20, 32, 23, 27, 36, 27, 24,
    31, 35, 30, 29, 19, 28, 21, 29, 29, 31, 28, 36, 26, 33, 38, 30,
    28, 21, 30, 23, 32, 28, 31, 31, 20, 29, 21, 23, 58, 150, 331, 150,
    66, 25, 31, 30, 26, 27, 31, 35, 34, 34, 36, 30, 25, 28, 26, 31,
    30, 30, 22, 30, 30, 37, 28, 28, 38, 19, 27, 33, 25, 29, 33, 34,
    36, 26, 32, 34, 25, 30, 25, 70, 260, 1266, 310, 66, 34, 33, 32, 22,
    30, 26, 22, 19, 26, 35, 25, 20, 22, 19, 31, 28, 39, 40, 26, 24,
    24, 25, 28, 39, 28, 24, 22, 25, 40, 31, 32, 22, 36, 43, 24, 23,
    19, 33, 14, 30, 33, 30, 26, 40, 25, 36, 29, 54, 87, 193, 87, 62,
    35, 20, 28, 27, 26, 39, 30, 24, 22, 34, 25, 23, 24, 37, 31, 30,
    32, 25, 22, 32, 26, 31, 30, 17, 35, 36, 33, 22, 26, 15, 16, 36,
    36, 28, 69, 90, 238, 525, 238, 90, 22, 29, 36, 24, 31, 37, 28, 37,
    25, 29, 40, 43, 26, 42, 30, 12, 23, 20, 26, 31, 34, 25, 27, 31,
    21, 23, 29, 35, 41, 29, 19, 21, 32, 45, 24, 25, 12, 35, 27, 36,
    92, 640, 2607, 590, 77, 25, 21, 26, 27, 32, 31, 32, 27, 30, 31, 36,
    27, 23, 31, 30, 39, 34, 31, 41, 29, 34, 29, 26, 28, 23, 27, 27,
    27, 23, 27, 20, 23, 27, 30, 29, 25, 28, 23, 31, 76, 155, 409, 902,
    409, 155, 17, 30, 25, 31, 30, 24, 23, 20, 42, 42, 29, 27, 37, 24,
    32, 23, 26, 30, 24, 21, 16, 25, 29, 24, 32, 29, 25, 24, 29, 23,
    35, 139, 308, 139, 34, 23, 21, 29, 26, 39, 32, 25, 41, 26, 27, 25,
};

using Entry_fn = int32_t (*)(const Number_table_request& r, int32_t i);

int32_t Constant_entry(const Number_table_request& r, int32_t) { return r.start; }

int32_t Ramp_entry(const Number_table_request& r, int32_t i) {
  return static_cast<int32_t>(static_cast<uint32_t>(r.start) + static_cast<uint32_t>(r.step) * static_cast<uint32_t>(i));
}

int32_t Sine_entry(const Number_table_request& r, int32_t i) {
  const double v = (std::sin(i * std::numbers::pi / 180.0) + 1.0) * r.step + r.start + 0.5;
  // Out of the 32-bit range the entry is clamped rather than left undefined.
  if (!(v > -2147483648.0)) return INT32_MIN;
  if (!(v < 2147483648.0)) return INT32_MAX;
  return static_cast<int32_t>(v);
}

int32_t Profile_entry(const Number_table_request& r, int32_t i) {
  const uint32_t v = static_cast<uint32_t>(kSampleProfile[i % kSampleProfileEntries]) * static_cast<uint32_t>(r.step) +
                     static_cast<uint32_t>(r.start);
  return r.width == 4 ? static_cast<int32_t>(v) : static_cast<int16_t>(static_cast<uint16_t>(v));
}

void Write_table(FILE* f, const Number_table_request& r, Entry_fn entry) {
  if (f == nullptr) return;
  const char* format = r.width == 4 ? (r.decimal != 0 ? " %10d" : " %08X") : (r.decimal != 0 ? " %5d" : " %04X");
  std::fputs(" ", f);
  for (int32_t i = 0; i < r.count; ++i) {
    std::fprintf(f, format, entry(r, i));
    if (i + 1 < r.count) std::fputs(",", f);
    const int32_t k = i + 1;
    if (k % 10 == 0) std::fputs("\n ", f);
    if (k % 100 == 0) std::fputs("\n ", f);
  }
  std::fputs("\n\n", f);
}

constexpr const char* kGainHeadings[] = {"[AR-1, LN, Gain ]\n", "[AR-1, HC, Gain ]\n", "[AR-2, LN, Gain ]\n",
                                         "[AR-2, HC, Gain ]\n", "[AR-3, LN, Gain ]\n", "[AR-3, HC, Gain ]\n"};
constexpr const char* kOffsetHeadings[] = {"[AR-1, LN, Offset ]\n", "[AR-1, HC, Offset ]\n", "[AR-2, LN, Offset ]\n",
                                           "[AR-2, HC, Offset ]\n", "[AR-3, LN, Offset ]\n", "[AR-3, HC, Offset ]\n"};
constexpr int32_t kFirstGain = 600, kGainStep = 50, kOffsetStep = 500, kOffsetStart = 500;

}  // namespace

const uint16_t* Sample_profile() { return kSampleProfile; }

void Write_constant_table(FILE* f, const Number_table_request& r) { Write_table(f, r, Constant_entry); }
void Write_ramp_table(FILE* f, const Number_table_request& r) { Write_table(f, r, Ramp_entry); }
void Write_sine_table(FILE* f, const Number_table_request& r) { Write_table(f, r, Sine_entry); }
void Write_sample_profile_table(FILE* f, const Number_table_request& r) { Write_table(f, r, Profile_entry); }

void Write_number_tables_report(O* o) {
  const Diag_block* d = Get_diag_block(o);
  if (d == nullptr) return;
  const auto words = [&](int n) { return static_cast<uint32_t>(d->report_words[n - 1]); };
  Number_table_request r{};
  r.width = words(4) != 0 ? 4 : 2;
  r.decimal = words(3) != 0 ? 1 : 0;
  r.count = words(1) != 0 ? static_cast<int32_t>(words(1)) : kDefaultTableEntries;
  r.step = o->Diag_argument_cells[184 - 181];
  r.start = o->Diag_argument_cells[183 - 181];
  FILE* f = Open_app_file(kTablesFile, "w");
  if (f == nullptr) return;
  switch (words(2)) {
    case 1: Write_constant_table(f, r); break;
    case 2: Write_ramp_table(f, r); break;
    case 3: Write_sine_table(f, r); break;
    case 4: Write_sample_profile_table(f, r); break;
    default: break;
  }
  std::fclose(f);
}

void Write_gain_offset_tables_report() {
  FILE* f = Open_app_file(kTablesFile, "w");
  if (f == nullptr) return;
  Number_table_request r{2, 0, 0, 0, kDefaultTableEntries};
  for (size_t i = 0; i < std::size(kGainHeadings); ++i) {
    std::fputs(kGainHeadings[i], f);
    r.start = kFirstGain + kGainStep * static_cast<int32_t>(i);
    Write_constant_table(f, r);
  }
  r.step = kOffsetStep;
  r.start = kOffsetStart;
  for (const char* heading : kOffsetHeadings) {
    std::fputs(heading, f);
    Write_sine_table(f, r);
  }
  std::fclose(f);
}

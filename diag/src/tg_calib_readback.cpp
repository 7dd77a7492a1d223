// The listing of the gate-width calibration table of the intensified
// head's timing-generator board (area 372) into "@@RB_TGCalib.txt".
#include <cstdio>
#include <cstring>
#include <memory>

#include "core/controller_object.h"
#include "diag/diag_errors.h"
#include "diag/nvram_tools.h"
#include "diag/report_files.h"
#include "diag/tg_tables.h"
#include "nvram_tools_common.h"

using namespace nvram_tools;

namespace {

using O = Controller_object;

constexpr int32_t kArea = 372;
constexpr int32_t kAreaBytes = 1024;
constexpr int32_t kHeaderBytes = 32;
constexpr int32_t kWidth = 50;
constexpr char kComment = ';';

// Header word indexes of a revision; -1 where the revision has none.
struct Calib_layout {
  int32_t month, fpga, base, delay, t0, fine, points, pairs_at;
};
constexpr Calib_layout kLayouts[] = {
    {-1, -1, -1, 1, -1, 4, 7, 16},  // 1
    {-1, -1, -1, 1, 4, 5, 8, 18},   // 2
    {1, 4, 5, 6, 9, 10, 13, 28},    // 3
    {1, 4, 5, 6, 9, 10, 13, 28},    // 4
};

const char* const kDelayLines[] = {"[Prop Delay Start]  %5d  ;  %9.2f\n", "[Prop Delay Stop ]  %5d  ;  %9.2f\n",
                                   "[Prop Delay Aux1 ]  %5d  ;  %9.2f\n"};
const char* const kFineLines[] = {"[Fine Res.  Start]  %5d  ;  %9.2f\n", "[Fine Res.  Stop ]  %5d  ;  %9.2f\n",
                                  "[Fine Res.  Aux1 ]  %5d  ;  %9.2f\n\n"};
const char* const kDateLines[] = {"\n[Date Month      ]  %5d\n", "[Date Day        ]  %5d\n",
                                  "[Date Year       ]  %5d\n"};

void Rule(FILE* f, char fill) { Write_rule_line_only(f, fill, kWidth, kComment, 1); }

int32_t List_pairs(O* o, FILE* f, const Calib_layout& l, int32_t points, bool wide) {
  const int64_t bytes = int64_t{points} * 2 * (wide ? 4 : 2);
  if (bytes <= 0) return std::fputs("\n\n; Calib Table is empty.\n", f), kToolEmptyList;
  // The pairs must lie within the area after the header.
  if (bytes > kAreaBytes - l.pairs_at) {
    std::fprintf(f, "\n\n; Calib Table (%lld bytes) does not fit its TG NVRAM area.\n", static_cast<long long>(bytes));
    return kToolPageSize;
  }
  std::unique_ptr<uint8_t[]> data(new (std::nothrow) uint8_t[static_cast<size_t>(bytes)]());
  if (data == nullptr) return std::fputs("\n\n; Mem Alloc for the calibration table FAILED.\n", f), kToolMemAlloc;
  if (!Read_table(o, kArea, l.pairs_at, data.get(), static_cast<int32_t>(bytes)))
    return std::fputs("\n\n; Reading TG NVRAM for the calibration table FAILED.\n", f), kToolReadSysid;
  std::fputs(";  +---- Gate Width ----+  : Masured Time\n", f);
  std::fputs(";  Programmed    Measured  :    in NSEC\n", f);
  Rule(f, '-');
  for (int32_t i = 0; i < points; ++i) {
    int32_t programmed = 0;
    uint32_t measured = 0;
    if (wide) {
      std::memcpy(&programmed, data.get() + 8 * i, 4);
      std::memcpy(&measured, data.get() + 8 * i + 4, 4);
    } else {
      int16_t p = 0;
      uint16_t m = 0;
      std::memcpy(&p, data.get() + 4 * i, 2);
      std::memcpy(&m, data.get() + 4 * i + 2, 2);
      programmed = p;
      measured = m;
    }
    std::fprintf(f, "       %5d,       %5u  ;     %6.2f\n", programmed, measured, measured * 0.01);
  }
  return kToolOk;
}

int32_t List_calib_table(O* o, FILE* f) {
  int16_t h[kHeaderBytes / 2] = {};
  const bool read = Read_table(o, kArea, 0, h, kHeaderBytes) != 0;
  Write_report_header(f, kRbTgCalibFile, kWidth, kComment);
  if (!read) return std::fputs("\n\n; Reading TG NVRAM for Header FAILED!! \n", f), kToolReadSysid;
  // A revision word below -3: 32-bit pairs, the revision negated.
  const bool wide = h[0] < -3;
  const int32_t revision = wide ? -h[0] : h[0];
  if (revision < 1 || revision > 4) {
    std::fprintf(f, "\n\n; Calib Rev (%d:0x%04X) is not supported.\n", revision, static_cast<unsigned>(revision) & 0xFFFF);
    return kToolInvalidRevision;
  }
  const Calib_layout& l = kLayouts[revision - 1];
  std::fprintf(f, "\n[Revision        ]  %5d\n\n", revision);
  if (l.month >= 0) {
    for (int32_t k = 0; k < 3; ++k) std::fprintf(f, kDateLines[k], h[l.month + k]);
    std::fprintf(f, "\n[TG FPGA Rev     ]   %04X\n", static_cast<uint16_t>(h[l.fpga]));
    std::fprintf(f, "[Calib Base      ]  %5d\n\n", h[l.base]);
  }
  Rule(f, '=');
  std::fputs("; Propagation Delay        ; Time in NSEC\n", f);
  Rule(f, '-');
  for (int32_t k = 0; k < 3; ++k) std::fprintf(f, kDelayLines[k], h[l.delay + k], h[l.delay + k] * 0.01);
  if (l.t0 >= 0) std::fprintf(f, "[Prop Delay T0   ]  %5d  ;  %9.2f\n\n", h[l.t0], h[l.t0] * 0.01);
  else std::fputs("\n", f);
  Rule(f, '=');
  std::fputs("; Fine Resolution          : Time in PSEC\n", f);
  Rule(f, '-');
  for (int32_t k = 0; k < 3; ++k) std::fprintf(f, kFineLines[k], h[l.fine + k], h[l.fine + k] * 0.001);
  Rule(f, '=');
  std::fputs("; Gate Width Calibration Table\n", f);
  Rule(f, '-');
  std::fprintf(f, "\n[Num of Clb Pnts ]  %5d\n\n", h[l.points]);
  Rule(f, '-');
  return List_pairs(o, f, l, h[l.points], wide);
}

}  // namespace

int32_t Read_back_tg_calib_table(O* o) {
  FILE* f = Open_app_file(kRbTgCalibFile, "w");
  if (f == nullptr) return kToolFileOpenW;
  const int32_t r = List_calib_table(o, f);
  Rule(f, '=');
  std::fclose(f);
  Report_diag_error(o, 8, r);
  return r;
}

// The EM-gain constants of the intensified head: parsed from
// "Yarvane3_EM_Constants.txt" into the block of area 371 from offset 512
// and/or the camera's running constants, listed back from the block, and
// erased.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "core/controller_object.h"
#include "diag/nvram_tools.h"
#include "diag/report_files.h"
#include "diag/tg_tables.h"
#include "nvram_tools_common.h"
#include "yarvane/yarvane.h"

using namespace nvram_tools;

namespace {

using O = Controller_object;

// Moves the EM-gain constants between a text file, a block of board memory and the camera's
// running records. A load parses the whole file into an Em_constants before anything else happens,
// so a refused file changes neither the board nor the camera; the board write then comes before
// the camera update. The listing reads the block field by field and prints bracketed labels with
// their values in the order the parser expects. In each direction the revision decides which
// fields take part.
constexpr int32_t kArea = 371;
// The first three fields are two bytes wide and Mg, Os and the split eight, so the fixed part ends
// at byte 543. From 560 on, each further rate takes 16 bytes, Mg and then Os: the third rate has
// its Mg at 576 and its Os at 584.
constexpr int32_t kRevisionAt = 512, kEquationAt = 514, kRatesAt = 516, kMgAt = 520, kOsAt = 528, kSplitAt = 536,
                  kMoreRatesAt = 560;
constexpr int32_t kBlockBytes = 256;
// Revision 3 with eight rates needs 2 * 8 + 2 = 18 values; nine rates would need 20 and are
// refused as an invalid header.
constexpr int32_t kMaxValues = 18;
constexpr int32_t kWidth = 80;

struct File_closer {
  // unique_ptr skips its deleter for a null pointer, so a file that failed to open does not reach
  // fclose.
  void operator()(FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<FILE, File_closer>;

// The text after the first ']' of the next line that begins with '[', or null.
const char* Next_value(char (&line)[kTextLineBytes], FILE* f) {
  while (const char* text = Read_text_line(line, f)) {
    if (text[0] != '[') continue;
    const char* close = std::strchr(text, ']');
    // Without a ']' the result is an empty text, which strtol and strtod turn into 0.
    return close != nullptr ? close + 1 : text + std::strlen(text);
  }
  return nullptr;
}

struct Em_constants {
  int32_t revision = 0;
  int32_t rates = 1;
  int32_t equation = 1;
  std::vector<double> mg, os;  // per ADC rate
  double split = 0.0;
};

// Values are taken by position; the labels inside the brackets are not compared. The reads share
// one line buffer, so each text is converted before the next one overwrites it.
int32_t Parse_em_constants(FILE* f, Em_constants* c) {
  char line[kTextLineBytes];
  const char* text = Next_value(line, f);
  if (text == nullptr) return kToolInvalidVersion;
  c->revision = static_cast<int32_t>(std::strtol(text, nullptr, 10));
  if (c->revision < 1 || c->revision > 3) return kToolInvalidVersion;
  // If the file ends here, rates stays 1 and the value loop below reports the missing entry.
  if (c->revision == 3)
    if (const char* n = Next_value(line, f)) c->rates = static_cast<int32_t>(std::strtol(n, nullptr, 10));
  // Revision 1 holds Mg, Os and the split; revision 2 puts the equation selector in front;
  // revision 3 has the selector, a pair per rate and the split, so 10 values for four rates. The
  // 64-bit product keeps a huge rate count from overflowing before the range test.
  const int64_t count = c->revision == 1 ? 3 : c->revision == 2 ? 4 : 2 * int64_t{c->rates} + 2;
  if (count < 1 || count > kMaxValues) return kToolInvalidHeader;
  double values[kMaxValues] = {};
  for (int64_t i = 0; i < count; ++i) {
    const char* v = Next_value(line, f);
    if (v == nullptr) return kToolEntryNotFound;
    values[i] = std::strtod(v, nullptr);
  }
  const double* v = values;
  // Revision 1 carries no selector, so the equation keeps its default of 1, and Write_block stores
  // that too.
  if (c->revision > 1) c->equation = static_cast<int32_t>(*v++);
  const int32_t pairs = c->revision == 3 ? c->rates : 1;
  for (int32_t k = 0; k < pairs; ++k) {
    c->mg.push_back(*v++);
    c->os.push_back(*v++);
  }
  c->split = *v;
  // Strictly between 0 and 1 (a NaN is refused as well).
  if (!(c->split > 0.0 && c->split < 1.0)) return kToolInvalidValue;
  return kToolOk;
}

// The number of bytes follows from the type of the value, so callers cast to int16_t first: a
// four-byte write at 512 would run over the selector at 514.
template <typename T>
bool Put(O* o, int32_t offset, T value) {
  return Write_table(o, kArea, offset, &value, static_cast<int32_t>(sizeof value)) != 0;
}
template <typename T>
bool Get(O* o, int32_t offset, T* value) {
  *value = T{};
  return Read_table(o, kArea, offset, value, static_cast<int32_t>(sizeof *value)) != 0;
}

// The && chain stops at the first refused write, and fields stored before it stay on the board.
// Revisions 1 and 2 leave the rate count and the further pairs as they were.
bool Write_block(O* o, const Em_constants& c) {
  bool ok = Put(o, kRevisionAt, static_cast<int16_t>(c.revision)) && Put(o, kMgAt, c.mg[0]) &&
            Put(o, kOsAt, c.os[0]) && Put(o, kSplitAt, c.split) &&
            Put(o, kEquationAt, static_cast<int16_t>(c.equation));
  if (ok && c.revision == 3) {
    ok = Put(o, kRatesAt, static_cast<int16_t>(c.rates));
    // Rate index 0 went to the fixed Mg and Os fields, so slot k takes index k + 1.
    for (int32_t k = 0; ok && k + 1 < c.rates; ++k)
      ok = Put(o, kMoreRatesAt + 16 * k, c.mg[k + 1]) && Put(o, kMoreRatesAt + 8 + 16 * k, c.os[k + 1]);
  }
  return ok;
}

// The family record holds four ADC rates; rates beyond them stay in the board block only.
void Update_camera(O* o, const Em_constants& c) {
  Yarvane_ext_record* x = Yarvane_ext(o);
  Yarvane_csc_record* csc = Yarvane_csc(o);
  if (x == nullptr || csc == nullptr) return;
  // With two rates the first two entries change and the later ones keep their earlier values.
  const int32_t n = c.mg.size() < kEmPoints ? static_cast<int32_t>(c.mg.size()) : kEmPoints;
  for (int32_t i = 0; i < n; ++i) {
    x->em_magnitude[i] = c.mg[i];
    x->em_offset[i] = c.os[i];
  }
  x->em_gain_law = static_cast<int16_t>(c.equation);
  x->em_constants_version = static_cast<int16_t>(c.revision);
  csc->split_ratio = c.split;
}

const char* Equation_text(int32_t selector) {
  return selector == 1 ? "DAC = Ln(gain-0.99999) * Mg + Os" : "DAC = Mg * (Ln(gain - Os) + 0.999945) ^ 0.455";
}

// The fixed lines of the read-back, in their order.
const char* const kUsageLines[] = {
    "; P180=52 P181=-41 Load into NVRAM, then update internal variables\n",
    "; P180=52 P181=-42 Load into NVRAM, but not update internals\n",
    "; P180=52 P181=-43 Update Internal variables (untouch NVRAM)\n",
    "; P180=52 P181=-44 Read from NVRAM & Save to File\n",
    "; P180=52 P181=-49 Erase EM Const table from NVRAM\n",
};
constexpr const char* kReadFailedLine = "***** ERROR: Read_SYSID() returns FALSE%d\n";
constexpr const char* kBadRevisionLine = "***** ERROR: Unsupported REV number%d\n";

int32_t List_em_constants(O* o, FILE* f) {
  int16_t revision = 0;
  const bool read = Get(o, kRevisionAt, &revision);
  Write_report_header(f, kRbEmConstantsFile, kWidth, ';');
  if (!read) return std::fprintf(f, kReadFailedLine, 0), kToolReadSysid;
  // An erased block holds 0xFFFF here, which is -1 as int16_t, so listing it ends with the
  // revision error.
  if (revision < 1 || revision > 3) return std::fprintf(f, kBadRevisionLine, revision), kToolInvalidRevision;
  double mg = 0.0, os = 0.0, split = 0.0;
  int16_t equation = 1, rates = 1;
  bool ok = Get(o, kMgAt, &mg) && Get(o, kOsAt, &os) && Get(o, kSplitAt, &split);
  // Fields that the revision does not use are not read and keep the defaults above.
  if (ok && revision > 1) ok = Get(o, kEquationAt, &equation);
  if (ok && revision == 3) ok = Get(o, kRatesAt, &rates);
  if (!ok) return std::fprintf(f, kReadFailedLine, 0), kToolReadSysid;
  for (const char* line : kUsageLines) std::fputs(line, f);
  Write_rule_line_only(f, '=', kWidth, ';', 1);
  std::fprintf(f, "[Revision   ]  %d\n\n", revision);
  if (revision == 3) std::fprintf(f, "[Num of ADC Rates]  %d\n\n", rates);
  if (revision > 1) std::fprintf(f, "[Eq to use]  %d: %s\n\n", equation, Equation_text(equation));
  if (revision == 3) {
    std::fprintf(f, "[ADC-%d Mg] %15.8f\n", 1, mg);
    std::fprintf(f, "[      Os] %15.8f\n\n", os);
    // Slot k holds rate k + 2, so three rates give k = 0 and 1. A failed read ends the pairs, but
    // the split ratio and the closing rule still follow.
    for (int32_t k = 0; k + 2 <= rates; ++k) {
      double m = 0.0, s = 0.0;
      if (!Get(o, kMoreRatesAt + 16 * k, &m) || !Get(o, kMoreRatesAt + 8 + 16 * k, &s)) break;
      std::fprintf(f, "[ADC-%d Mg] %15.8f\n", k + 2, m);
      std::fprintf(f, "[      Os] %15.8f\n\n", s);
    }
  } else {
    std::fprintf(f, "[    Mg   ] %15.8f\n", mg);
    std::fprintf(f, "[    Os   ] %15.8f\n\n", os);
  }
  std::fprintf(f, "[Split Ratio] %15.8f\n\n", split);
  Write_rule_line_only(f, '=', kWidth, ';', 1);
  return kToolOk;
}

}  // namespace

int32_t Load_em_constants(O* o, bool write, bool update) {
  File f(Open_app_file(kEmConstantsFile, "r"));
  if (f == nullptr) return kToolFileOpenR;
  Em_constants c;
  int32_t r = Parse_em_constants(f.get(), &c);
  // A failed board write also holds back the camera update, so the running constants do not get
  // ahead of the stored ones.
  if (r == kToolOk && write && !Write_block(o, c)) r = kToolSendSysid;
  if (r == kToolOk && update) Update_camera(o, c);
  return r;
}

// Covers bytes 512 to 767, which takes in the fixed fields and the pairs of up to eight rates,
// whose last Os ends at byte 671. The rest of area 371 is not written.
int32_t Erase_em_constants(O* o) {
  uint8_t erased[kBlockBytes];
  std::memset(erased, 0xFF, sizeof erased);
  return Write_table(o, kArea, kRevisionAt, erased, kBlockBytes) != 0 ? kToolOk : kToolSendSysid;
}

int32_t Read_back_em_constants(O* o) {
  File f(Open_app_file(kRbEmConstantsFile, "w"));
  if (f == nullptr) return kToolFileOpenW;
  return List_em_constants(o, f.get());
}

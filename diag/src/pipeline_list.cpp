// Code 8, the pipeline readout row configurator: "@@Pipeline Readout.txt"
// lists the frame-transfer pipelining pairs of a sensor (or of given row
// numbers) as a summary, a detailed or a software list.
#include <cstdio>
#include <string>
#include <vector>

#include "chipdb/wendel.h"
#include "core/controller_object.h"
#include "core/manager.h"
#include "diag/readout_options.h"
#include "diag/report_files.h"
#include "scan/superroi.h"

namespace {

using O = Controller_object;

// Used for the boxes, the header and the rules alike, so that all parts of the report line up at
// 76 columns.
constexpr int32_t kWidth = 76;
constexpr int32_t kCreateFailed = 21;
// Cell 185, index 4 here because parameter 181 is index 0, picks the source of the row numbers: 1
// takes them from the chip record, 2 from the cells themselves.
constexpr int32_t kListSensor = 1;
constexpr int32_t kListNumbers = 2;
constexpr int32_t kSummary = 0;
constexpr int32_t kDetailed = 1;
// Kind 2 has no constant because Write_pairs falls through to the software list for whatever is
// not 0 or 1; kind 3 gets the same list with the C struct printed in front of it.
constexpr int32_t kSoftwareWithRecord = 3;
constexpr uint8_t kFrameTransfer = 0x02;

// What Find_loop_factors is asked, plus the list form. Both request functions set all five fields
// when they succeed, so these defaults do not reach a list.
struct Pipeline_request {
  int32_t masked_rows = 0, pre_dummies = 0, ft_dummies = 0, minimum = 10, kind = 0;
};

// Each usage line is appended to the text built so far.
std::string Usage(std::initializer_list<const char*> lines) {
  std::string text;
  for (const char* l : lines) {
    char line[128];
    // The usage line is itself the format string, so it may hold no conversion other than its
    // single %s. Text beyond 127 characters is cut.
    std::snprintf(line, sizeof line, l, "");
    text += line;
  }
  return text;
}

// The sensor's numbers from its database record; false for a chip the
// database does not know or one without frame transfer.
bool Sensor_request(O* o, FILE* f, Pipeline_request* r) {
  const int32_t* cells = o->Diag_argument_cells;
  // A cell of 0 or less means the controller's present sensor.
  const int32_t chip = cells[0] > 0 ? cells[0] : o->sensor_type;
  const Chip_database* db = Get_chip_database();
  const Chip_info_record* c = nullptr;
  // This test comes before anything is written, so after a false return the file holds only its
  // header and the caller can add its one-line message.
  if (db == nullptr || db->get_cur_chip_info == nullptr || db->get_cur_chip_info(chip, &c) == 0 || c == nullptr ||
      (c->readout & kFrameTransfer) == 0)
    return false;
  // Half of the active lines by integer division: 1024 lines give 512 masked rows.
  r->masked_rows = c->active_lines / 2;
  r->pre_dummies = c->pre_lines;
  r->ft_dummies = c->ft_dummies;
  r->minimum = cells[1];
  r->kind = cells[2];
  const std::string usage = Usage({"%s  Prm180 = 8 (Pipeline Readout Row Configurator)\n",
                                   "%s  Prm181 = [enum value of the target CCD (0 for the current CCD)]\n",
                                   "%s  Prm182 = Minimum image size (default=10)\n",
                                   "%s  Prm183 = 0 for a summary list (default)\n",
                                   "%s           1 for a detailed list\n", "%s           2 for SW list\n",
                                   "%s  Prm185 = 1 to generate the list\n"});
  Write_diag_sequence_box(f, usage.c_str(), kWidth, 0);
  // Write_sensor_mode_block takes the controller and no chip number, so sensor_type holds the
  // requested chip during the call. It must be put back, or listing another sensor would leave the
  // controller set to that one.
  const int32_t own = o->sensor_type;
  o->sensor_type = chip;
  Write_sensor_mode_block(o, f, 1, 0, kWidth);
  o->sensor_type = own;
  return true;
}

// Fills the request from the cells without the chip database, so it cannot fail. The kind is fixed
// at 2 and the minimum at 10; cell 183 is not consulted.
void Numbers_request(O* o, FILE* f, Pipeline_request* r) {
  const int32_t* cells = o->Diag_argument_cells;
  r->masked_rows = cells[0];
  r->pre_dummies = 0;
  r->ft_dummies = cells[1];
  r->minimum = 10;
  r->kind = 2;
  const std::string usage = Usage({"%s  Prm180 = 8 (Pipeline Readout Row Configurator)\n",
                                   "%s  Prm181 = Masked row size\n", "%s  Prm182 = Pre-active dummy rows\n",
                                   "%s  Prm185 = 2 to generate the list\n"});
  Write_diag_sequence_box(f, usage.c_str(), kWidth, 0);
  std::fprintf(f, "MaskedRws: %d\n", r->masked_rows);
  std::fprintf(f, "   FT Dmy: %d\n", r->ft_dummies);
}

// A rule that starts its own line (the summary and detailed lists start
// every line with its line feed).
void Rule_before(FILE* f) { Write_rule_line(f, '-', kWidth, 0, 1, 0); }
void Rule_after(FILE* f) { Write_rule_line(f, '-', kWidth, 0, 0, 1); }
void Closing_rule(FILE* f) { Write_rule_line(f, '-', kWidth, 0, 1, 1); }

// Prints pairs that are already found, numbered from 1 in the order given. The summary and
// detailed forms return early; the software form is the remainder of the function.
void Write_pairs(FILE* f, const Pipeline_request& r, const std::vector<Loop_factor_record>& pairs) {
  // Variant 1 is the pattern without dummies ahead of the active rows; other variants carry
  // ft_dummies there. The post dummies are what remains of the shift: lead 520, block 500 and 4
  // pre dummies leave 16.
  auto pre = [&](const Loop_factor_record& p) { return p.variant == 1 ? 0 : r.ft_dummies; };
  if (r.kind == kSummary) {
    Rule_before(f);
    std::fputs("\n     Num :   Rows   FTDmy               Readout   Rep.Rate", f);
    Rule_before(f);
    int n = 0;
    for (const Loop_factor_record& p : pairs)
      std::fprintf(f, "\n\n     %3d :  %5d   %5d               _______    _______", ++n, p.block, pre(p));
    Closing_rule(f);
    return;
  }
  if (r.kind == kDetailed) {
    Rule_before(f);
    std::fputs("\n     Active Pre-  Post-          #Images          Readout  Rep. Rate", f);
    std::fputs("\nNum:  size   Act   Act    Total  in mask           (msec)    (Hz)", f);
    Rule_before(f);
    int n = 0;
    for (const Loop_factor_record& p : pairs)
      std::fprintf(f, "\n\n%3d: %5d    %2d   %3d   %5d    %3d             ______    ______", ++n, p.block, pre(p),
                   p.lead - p.block - pre(p), p.lead, p.repeats);
    Closing_rule(f);
    return;
  }
  if (r.kind == kSoftwareWithRecord) {
    std::fputs("\n  typedef struct \n", f);
    std::fputs("  {\n", f);
    std::fputs("    short FTSize;      // FT shift rows\n", f);
    std::fputs("    short ImageSize;   // Active area\n", f);
    std::fputs("    short Pattern;     // Pre dummies(=0) or not(=1)\n", f);
    std::fputs("    short NumOfImages; // in the masked area\n", f);
    std::fputs("  } HiSpd;\n", f);
  }
  Rule_after(f);
  std::fputs("          +-- Frame Transfer shift     Custom chip settings:\n", f);
  std::fputs("          |                            ---------------------\n", f);
  std::fputs("          |     +--------------------- # of Pre and FT dummies\n", f);
  std::fputs("          |     |       +------------- Active rows\n", f);
  std::fputs("          |     |       |       +----- # of Post dummies\n", f);
  std::fputs("          |     |       |       |     \n", f);
  std::fputs("Num:  FTSize   Pre   Active   Extra    : #Img", f);
  Write_rule_line(f, '-', kWidth, 0, 1, 1);
  int n = 0;
  for (const Loop_factor_record& p : pairs)
    std::fprintf(f, "%3d: %6d  %4d   %5d     (%2d)     : %3d\n", ++n, p.lead, pre(p), p.block,
                 p.lead - p.block - pre(p), p.repeats);
  Rule_after(f);
}

}  // namespace

// Returns 21 when the file cannot be opened and 0 otherwise, even if the report only says that
// there are no pairs. The code 8 setter stores this result in cell 185, over the value that
// selected the list.
int32_t Write_pipeline_readout_list(O* o) {
  FILE* f = Open_app_file(kPipelineReadoutFile, "w");
  if (f == nullptr) return kCreateFailed;
  Write_report_header(f, kPipelineReadoutFile, kWidth, 0);
  Pipeline_request r;
  bool listed = false;
  if (o->Diag_argument_cells[4] == kListSensor) {
    listed = Sensor_request(o, f, &r);
  } else if (o->Diag_argument_cells[4] == kListNumbers) {
    Numbers_request(o, f, &r);
    listed = true;
  }
  if (!listed) {
    std::fputs("This chip does not do the pipeline transfer.", f);
    std::fclose(f);
    return 0;
  }
  int32_t count = 0;
  // The first call passes no buffer and only asks for the number of pairs, which sizes the vector
  // for the second call with the same arguments.
  if (Find_loop_factors(r.masked_rows, r.pre_dummies, r.ft_dummies, r.minimum, nullptr, &count) == 0) {
    std::fputs("Failed to find any pairs!", f);
  } else if (count <= 0) {
    std::fputs("No pair found!", f);
  } else {
    std::vector<Loop_factor_record> pairs(static_cast<size_t>(count));
    Find_loop_factors(r.masked_rows, r.pre_dummies, r.ft_dummies, r.minimum, pairs.data(), &count);
    // The second call gets count again, so the vector is brought to the number it reports before
    // the pairs are printed.
    pairs.resize(static_cast<size_t>(count));
    Write_pairs(f, r, pairs);
  }
  std::fclose(f);
  return 0;
}

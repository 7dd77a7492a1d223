// Reports on the sensors of the chip database: the information report and
// the chip diagram ("@@CCDChipInfo.txt", the later replacing the earlier)
// and the chips a system supports ("@@CCDChipList.txt"). A chip id without
// a geometry or name record gets fixed texts; a missing record is never
// read.
#include <iterator>

#include "chipdb/wendel.h"
#include "core/manager.h"
#include "diag/diag_heads.h"
#include "diag/diag_reports.h"

namespace {

constexpr const char* kChipInfoFile = "@@CCDChipInfo.txt";
constexpr const char* kChipListFile = "@@CCDChipList.txt";
constexpr int32_t kInfoWidth = 60, kDiagramWidth = 80, kListWidth = 76;
constexpr const char* kUnknownName = "UNKNOWN";
constexpr const char* kNoGeometry = " ***** No chip information in the chip database\n";
constexpr uint8_t kFrameTransfer = 0x02;

struct Named_bit {
  uint32_t bit;
  const char* name;
};
// Controller-support bits in their printed order.
constexpr Named_bit kSupportBits[] = {
    {0x2, "KX133"},       {0x20000, "KX133_2MHz"}, {0x1000, "KX133_5MHz"}, {0x40000, "Tessmar"},
    {0x80000, "NELTO"},   {0x400000, "Dasku"},     {0x200000, "Yarvane3"}, {0x100000, "Karvok"},
    {0x800000, "Ulmeth"}, {0x1000000, "Gulta"},    {0x2000000, "KarvokIR"},
};
constexpr Named_bit kReadoutBits[] = {
    {0x01, "FullFrame"}, {0x02, "FrameTrans"}, {0x08, "Interline"}, {0x80, "Special"}};

struct System_type {
  int32_t type;
  const char* name;
};
constexpr System_type kSystemTypes[] = {
    {10, "KX133"},  {18, "KX133_5MHz"}, {24, "KX133_2MHz"}, {25, "Tessmar"},    {26, "NELTO"},
    {28, "Dasku"},  {29, "Yarvane3"},   {30, "Karvok"},     {31, "Ulmeth"},     {32, "Gulta"},
    {33, "KarvokIR"}, {34, "OSKAVEL-LN"}, {35, "Dasku-HS"}, {36, "OSKAVEL-SI"},
};

// The three records of a chip; a pointer is null when the database has none.
struct Chip_records {
  const Chip_info_record* info = nullptr;
  const Chip_name_record* name = nullptr;
  const Chip_timing_record* timing = nullptr;
  const char* display() const { return name != nullptr ? name->display_name : kUnknownName; }
  const char* enumeration() const { return name != nullptr ? name->enum_string : kUnknownName; }
};

Chip_records Look_up(int32_t chip) {
  Chip_records r;
  const Chip_database* db = Get_chip_database();
  if (db == nullptr) return r;
  if (db->get_cur_chip_info == nullptr || db->get_cur_chip_info(chip, &r.info) == 0) r.info = nullptr;
  if (db->get_cur_chip_name_info == nullptr || db->get_cur_chip_name_info(chip, &r.name) == 0) r.name = nullptr;
  if (db->get_cur_chip_timing_info == nullptr || db->get_cur_chip_timing_info(chip, &r.timing) == 0)
    r.timing = nullptr;
  return r;
}

FILE* Open_report(const char* name, int32_t width) {
  FILE* f = Open_app_file(name, "w");
  if (f != nullptr) Write_report_header(f, name, width, 0);
  return f;
}

void Write_bits(FILE* f, const char* label, uint32_t value, const Named_bit* bits, size_t n) {
  std::fprintf(f, "%s0x%08X ( ", label, static_cast<unsigned>(value));
  for (size_t i = 0; i < n; ++i)
    if ((value & bits[i].bit) != 0) std::fprintf(f, "%s ", bits[i].name);
  std::fputs(")\n", f);
}

// ---- The diagram ------------------------------------------------------------------------------

// The values a diagram line prints, computed from the geometry record.
enum class Value : uint8_t {
  None, SerialTotal, SerialPre, SerialActive, SerialPost, ParallelPre, MaskedArea, FtDummies, ActiveLead,
  ActiveRows, ParallelPost
};

int32_t Value_of(Value v, const Chip_info_record& c, bool ft) {
  switch (v) {
    case Value::SerialTotal: return c.pre_pixels + c.active_pixels + c.post_pixels;
    case Value::SerialPre: return c.pre_pixels;
    case Value::SerialActive: return c.active_pixels;
    case Value::SerialPost: return c.post_pixels;
    case Value::ParallelPre: return c.pre_lines;
    case Value::MaskedArea: return c.pre_lines + c.active_lines / 2 + c.post_lines;
    case Value::FtDummies: return c.ft_dummies;
    case Value::ActiveLead:
      return ft ? c.ft_dummies + c.active_lines / 2 + c.post_lines : c.pre_lines + c.active_lines + c.post_lines;
    case Value::ActiveRows: return ft ? c.active_lines / 2 : c.active_lines;
    case Value::ParallelPost: return c.post_lines;
    case Value::None: break;
  }
  return 0;
}

// Which chips a line belongs to.
enum class Shown : uint8_t { Always, FrameTransfer, FullFrame };

// One line of the drawing: its format, up to three values, and the text of
// the frame-transfer column for the formats that end in "%s".
struct Diagram_row {
  Shown shown;
  const char* format;
  Value a, b, c;
  const char* ft_text;
};

constexpr const char* kHashes = "         ###########################      |           |           |       \n";
constexpr const char* kBlank = "         |                              %s\n";
constexpr const char* kDashes = "         |--------------------------    %s\n";
constexpr Value N = Value::None;

constexpr Diagram_row kDiagram[] = {
    {Shown::Always, "         |<--------  %4d -------->|\n", Value::SerialTotal, N, N, nullptr},
    {Shown::Always, "         | Pre |    Active   | Post|    %s\n", N, N, N, "           Readout Mode"},
    {Shown::Always, "         +=====+=============+=====+    %s\n", N, N, N, "=================================="},
    {Shown::Always, "  ADC <<-| %3d |     %4d    | %3d |    %s\n", Value::SerialPre, Value::SerialActive,
     Value::SerialPost, "  FF          FT         Kinetics"},
    {Shown::Always, "        -+=====+=============+=====+    %s\n", N, N, N, "==+=======  ==+=======  ==+======="},
    {Shown::FrameTransfer, "         ######(Pre Dummies = %4d)#      |           |           |       \n",
     Value::ParallelPre, N, N, nullptr},
    {Shown::FrameTransfer, kHashes, N, N, N, nullptr},
    {Shown::FrameTransfer, kHashes, N, N, N, nullptr},
    {Shown::FrameTransfer, kHashes, N, N, N, nullptr},
    {Shown::FrameTransfer, "               Masked Area  = %4d       Pre         Storage     Storage\n",
     Value::MaskedArea, N, N, nullptr},
    {Shown::FrameTransfer, kHashes, N, N, N, nullptr},
    {Shown::FrameTransfer, kHashes, N, N, N, nullptr},
    {Shown::FrameTransfer, kHashes, N, N, N, nullptr},
    {Shown::FrameTransfer, kHashes, N, N, N, nullptr},
    {Shown::FrameTransfer, "        -+==========================    = | ======  ==+=======  = | ======\n", N, N, N,
     nullptr},
    {Shown::FrameTransfer, "         |      FT dummies  = %4d        |          Pre          |\n", Value::FtDummies,
     N, N, nullptr},
    {Shown::FullFrame, "         |     Pre dummies  = %4d\n", Value::ParallelPre, N, N, nullptr},
    {Shown::Always, kDashes, N, N, N, "--+-------  --+-------    |"},
    {Shown::Always, kBlank, N, N, N, "  |           |           |"},
    {Shown::Always, kBlank, N, N, N, "  |           |           |"},
    {Shown::Always, "       %4d    Active Area  = %4d      %s\n", Value::ActiveLead, Value::ActiveRows, N,
     " Act         Act          |"},
    {Shown::Always, kBlank, N, N, N, "  |           |         --+-------"},
    {Shown::Always, kBlank, N, N, N, "  |           |          Act (KinWin)"},
    {Shown::Always, kDashes, N, N, N, "--+-------  --+-------  --+-------"},
    {Shown::Always, "         |     Post dummies = %4d      %s\n", Value::ParallelPost, N, N,
     " Post                             "},
    {Shown::Always, "        -+==========================    %s\n", N, N, N, "==+=======  ==+=======  ==+======= "},
};

void Write_diagram_row(FILE* f, const Diagram_row& r, const Chip_info_record& c, bool ft) {
  const char* text = r.ft_text == nullptr ? "" : ft ? r.ft_text : "";
  const int32_t a = Value_of(r.a, c, ft), b = Value_of(r.b, c, ft), d = Value_of(r.c, c, ft);
  if (r.a == Value::None) std::fprintf(f, r.format, text);
  else if (r.b == Value::None) std::fprintf(f, r.format, a, text);
  else if (r.c == Value::None) std::fprintf(f, r.format, a, b, text);
  else std::fprintf(f, r.format, a, b, d, text);
}

}  // namespace

const char* Get_system_type_name(int32_t type) {
  for (const System_type& s : kSystemTypes)
    if (s.type == type) return s.name;
  return nullptr;
}

void Write_chip_support_flags(FILE* f, const Chip_info_record* c) {
  if (f == nullptr || c == nullptr) return;
  Write_bits(f, "  ContSup: ", c->support, kSupportBits, std::size(kSupportBits));
  Write_bits(f, "HW RdMode: ", c->readout, kReadoutBits, std::size(kReadoutBits));
  std::fprintf(f, "  Special: 0x%08X\n", static_cast<unsigned>(c->special));
}

void Write_chip_info_report(int16_t chip) {
  const Chip_records r = Look_up(chip);
  FILE* f = Open_report(kChipInfoFile, kInfoWidth);
  if (f == nullptr) return;
  std::fprintf(f, "   Sensor: %.48s [%d:0x%04X]\n", r.display(), chip, static_cast<unsigned>(chip & 0xFFFF));
  Write_rule_line_only(f, '-', kInfoWidth, 0, 1);
  if (const Chip_info_record* c = r.info) {
    std::fprintf(f, "    index: %4d   : %.48s\n", c->chip, r.enumeration());
    const int32_t lines[] = {c->active_pixels, c->pre_pixels,  c->post_pixels, c->serial_taps,  c->active_lines,
                             c->pre_lines,     c->post_lines,  c->ft_dummies,  c->parallel_taps};
    static const char* const kLabels[] = {"   pixels", "prePixels", "postPxels", "TapPixels", "    lines",
                                          " preLines", "postLines", "ftDummies", " TapLines"};
    for (size_t i = 0; i < std::size(lines); ++i) std::fprintf(f, "%s: %4d \n", kLabels[i], lines[i]);
    std::fprintf(f, "CellSizeX: %g \nCellSizeY: %g \n CellGapX: %g \n CellGapY: %g \n", c->cell_x, c->cell_y, c->gap_x,
                 c->gap_y);
    Write_chip_support_flags(f, c);
  } else {
    std::fputs(kNoGeometry, f);
  }
  Write_rule_line_only(f, '=', kInfoWidth, 0, 1);
  std::fclose(f);
}

void Write_chip_diagram_report(int16_t chip) {
  const Chip_records r = Look_up(chip);
  FILE* f = Open_report(kChipInfoFile, kDiagramWidth);
  if (f == nullptr) return;
  std::fprintf(f, "   Sensor: %.48s [enum: %d:0x%04X]  (%.48s)\n", r.display(), chip,
               static_cast<unsigned>(chip & 0xFFFF), r.enumeration());
  Write_rule_line_only(f, '-', kDiagramWidth, 0, 1);
  if (const Chip_info_record* c = r.info) {
    const bool ft = (c->readout & kFrameTransfer) != 0;
    std::fputs("             Pre   Act  Post    FT       Tap   Size  Gap\n", f);
    std::fprintf(f, "H/Pix/Ser:  %4d  %4d  %4d           %4d  %4g  %4g\n", c->pre_pixels, c->active_pixels,
                 c->post_pixels, c->serial_taps, c->cell_x, c->gap_x);
    std::fprintf(f, "V/Row/Par:  %4d  %4d  %4d  %4d     %4d  %4g  %4g\n", c->pre_lines, c->active_lines,
                 c->post_lines, c->ft_dummies, c->parallel_taps, c->cell_y, c->gap_y);
    Write_rule_line_only(f, '-', kDiagramWidth, 0, 1);
    Write_chip_support_flags(f, c);
    Write_rule_line_only(f, '-', kDiagramWidth, 0, 3);
    for (const Diagram_row& row : kDiagram)
      if (row.shown == Shown::Always || (row.shown == Shown::FrameTransfer) == ft) Write_diagram_row(f, row, *c, ft);
  } else {
    std::fputs(kNoGeometry, f);
  }
  Write_rule_line(f, '=', kDiagramWidth, 0, 2, 1);
  std::fclose(f);
}

void Write_chip_list_report(int16_t system_type, int16_t mode) {
  const char* system = Get_system_type_name(system_type);
  const Chip_database* db = Get_chip_database();
  if (system == nullptr || db == nullptr) return;
  const int32_t count = db->get_num_of_supported_ccd != nullptr ? db->get_num_of_supported_ccd(system_type) : 0;
  FILE* f = Open_report(kChipListFile, kListWidth);
  if (f == nullptr) return;
  const bool coverage = mode == 2;
  std::fprintf(f, "   System: %s -- Wendel has %d CCDs for the system\n", system, count);
  std::fputs(coverage ? "  List of: DB's Info/Name/Timing implementation\n" : "  List of: Chip names for Intrapixel dat\n",
             f);
  Write_rule_line_only(f, '=', kListWidth, 0, 1);
  std::fputs(coverage ? "   #: I-N-T: enum(Name) Info/Name/Timing\n" : "   #: enum(in HEX): Name \n", f);
  Write_rule_line_only(f, '-', kListWidth, 0, 1);
  for (int32_t i = 0; i < count; ++i) {
    const int32_t chip = db->get_enum_supported_ccd != nullptr ? db->get_enum_supported_ccd(system_type, i) : 0;
    const Chip_records r = Look_up(chip);
    if (coverage)
      std::fprintf(f, "  %2d: %s-%s-%s: %3d (%.48s)\n", i + 1, r.info != nullptr ? "x" : " ",
                   r.name != nullptr ? "x" : " ", r.timing != nullptr ? "x" : " ", chip, r.enumeration());
    else
      std::fprintf(f, "  %2d: %3d (0x%04X): {%.48s} \n", i + 1, chip, static_cast<unsigned>(chip), r.display());
  }
  Write_rule_line_only(f, '=', kListWidth, 0, 1);
  std::fclose(f);
}

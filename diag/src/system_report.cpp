// "@@SystemConf.txt": the system family and sensor from the head's product
// id, the serial number, each board's identity and revision, and on request
// the ADC rates of each readout port and the NVRAM page information table;
// and "@@StrippedScript.txt", "SrcScript.txt" without comments and empty
// lines.
#include <cstring>

#include "chipdb/wendel.h"
#include "core/controller_object.h"
#include "core/manager.h"
#include "diag/diag_heads.h"
#include "diag/diag_reports.h"
#include "diag/nvram_tools.h"
#include "heads/heads.h"
#include "yarvane/yarvane.h"

namespace {

using O = Controller_object;

constexpr const char* kReportFile = "@@SystemConf.txt";
constexpr int32_t kWidth = 60;
constexpr int32_t kYarvaneCode = 0x1800;

// The system families by product id & 0xF800: the system type whose name is
// printed and whether board revisions are written in hexadecimal.
struct System_family {
  int32_t code;
  int32_t type;
  bool hex;
};
constexpr System_family kFamilies[] = {
    {0x1000, 28, true}, {0x1800, 29, false}, {0x2000, 31, true}, {0x2800, 30, true},
    {0x3000, 32, true}, {0x3800, 33, true},  {0x4000, 34, true}, {0x5000, 36, true},
};

struct Option_board {
  int32_t kind;
  const char* name;
};
constexpr Option_board kOptionBoards[] = {{2, "Sub-nsec"}, {3, "RF modulation"}, {101, "DID-3917"}};


// Readout ports of the rate section by type: amplifier codes (0: one block
// from the object's supported-rate mask).
struct Port_pair {
  int32_t first, second;
};
constexpr int32_t kLn = 6, kEm = 7, kLowNoise = 1, kHighSpeed = 3;
constexpr int32_t kYarvaneEmChips[] = {135, 136, 159, 176};

Port_pair Rate_ports(const O* o) {
  switch (o->controller_type) {
    case 28:
    case 35: return {kLn, kEm};
    case 29:
      for (int32_t chip : kYarvaneEmChips)
        if (o->sensor_type == chip) return {kLn, kEm};
      return {0, 0};
    case 32: return {kLowNoise, kHighSpeed};
    default: return {0, 0};
  }
}

void Rule(FILE* f, char fill) { Write_rule_line_only(f, fill, kWidth, 0, 1); }

void Write_board_lines(FILE* f, int32_t id, int32_t revision, bool part_hex, bool revision_hex) {
  std::fprintf(f, "  FPGA ID: 0x%04X: ", static_cast<unsigned>(id & 0xFFFF));
  Write_part_number_text(f, id, part_hex ? 1 : 0);
  std::fprintf(f, " FPGA REV: 0x%04X: ", static_cast<unsigned>(revision & 0xFFFF));
  Write_revision_text(f, revision, revision_hex ? 1 : 0);
}

void Write_yarvane_boards(FILE* f, const Yarvane_board_info& b, bool hex) {
  Rule(f, '=');
  std::fputs("    TG bd: \n", f);
  Rule(f, '-');
  Write_board_lines(f, b.tg_id, b.tg_revision, false, hex);
  Rule(f, '=');
  if (b.hv_present == 0) {
    std::fputs("    HV bd: NOT INSTALLED \n", f);
    return;
  }
  std::fputs("    HV bd: \n", f);
  Rule(f, '-');
  Write_board_lines(f, b.hv_id, b.hv_revision, true, hex);
  Rule(f, '=');
  std::fputs("Option bd: ", f);
  if (b.option_kind == 0) {
    std::fputs("NOT INSTALLED \n", f);
    return;
  }
  const char* name = nullptr;
  for (const Option_board& k : kOptionBoards)
    if (k.kind == b.option_kind) name = k.name;
  if (name != nullptr) std::fprintf(f, "%s\n", name);
  else std::fprintf(f, "UNKNOWN (kind %d)\n", b.option_kind);
  Rule(f, '-');
  Write_board_lines(f, b.option_id, b.option_revision, true, hex);
}

}  // namespace

bool Get_yarvane_board_info(const O* o, Yarvane_board_info* info) {
  if (o == nullptr || info == nullptr || o->controller_type != kYarvaneType) return false;
  const Camera_private_block* p = private_block(o);
  const Head_family_row* row = Head_family_of(o);
  if (p == nullptr || p->ext_record == nullptr || row == nullptr ||
      row->ext_record_bytes < static_cast<int32_t>(sizeof(Yarvane_ext_record)))
    return false;
  const auto* e = static_cast<const Yarvane_ext_record*>(p->ext_record);
  *info = {e->gate_board_kind, e->gpm_enabled, e->tg_board_id,  e->tg_board_revision,
           e->gpm_board_id,    e->gpm_board_revision,            e->gate_board_id, e->gate_board_revision};
  return true;
}

void Write_revision_text(FILE* f, int32_t revision, int32_t hex) {
  if (f == nullptr) return;
  const unsigned high = (static_cast<unsigned>(revision) >> 8) & 0xFF, low = static_cast<unsigned>(revision) & 0xFF;
  if (hex != 0) std::fprintf(f, "Rev. %2X.%02X\n", high, low);
  else std::fprintf(f, "Rev. %d.%d\n", static_cast<int>(high), static_cast<int>(low));
}

void Write_part_number_text(FILE* f, int32_t id, int32_t hex) {
  if (f == nullptr) return;
  if (hex != 0) std::fprintf(f, "2060-%04X\n", static_cast<unsigned>(id));
  else std::fprintf(f, "2060-%04d\n", id);
}

void Write_adc_rates_report(O*, FILE* f, int32_t port, int32_t count, const int32_t* rates, int32_t width) {
  if (f == nullptr) return;
  if (port != 0) {
    std::fprintf(f, "RdOt Port: %s\n", Get_amplifier_name(port));
    Write_rule_line_only(f, '-', width, 0, 1);
  }
  // An empty mask lists no rate: say so instead of naming a first rate.
  if (count <= 0 || rates == nullptr) {
    std::fputs("ADC Rates: (none)\n", f);
    return;
  }
  std::fprintf(f, "ADC Rates: %s\n", Get_adc_rate_name(rates[0]));
  for (int32_t i = 1; i < count; ++i) std::fprintf(f, "           %s\n", Get_adc_rate_name(rates[i]));
}

void Write_port_rates_report(O* o, FILE* f, int32_t width) {
  if (f == nullptr || o == nullptr) return;
  Write_rule_line(f, '=', width, 0, 2, 1);
  const Port_pair ports = Rate_ports(o);
  const Head_family_row* row = Head_family_of(o);
  auto block = [&](int32_t port, uint32_t mask) {
    int32_t rates[32];
    const int32_t n = List_adc_rates(mask, rates);
    Write_adc_rates_report(o, f, port, n, rates, width);
  };
  auto port_mask = [&](int32_t port) {
    return row != nullptr && row->get_port_rate_mask != nullptr ? row->get_port_rate_mask(o, port) : 0u;
  };
  if (ports.first == 0) {
    block(0, static_cast<uint32_t>(o->speed_mask));
  } else {
    block(ports.first, port_mask(ports.first));
    Write_rule_line_only(f, '=', width, 0, 1);
    block(ports.second, port_mask(ports.second));
  }
  Write_rule_line_only(f, '=', width, 0, 1);
}

void Write_system_config_report(O* o) {
  const Diag_block* d = Get_diag_block(o);
  const Camera_private_block* p = o != nullptr ? private_block(o) : nullptr;
  if (d == nullptr || p == nullptr || d->system_info == 0) return;
  FILE* f = Open_app_file(kReportFile, "w");
  if (f == nullptr) return;
  const int32_t product = p->system_id & 0xFFFF;
  const int32_t family = product & kHeadCodeMask, chip = product & kHeadChipMask;
  const char* system = "UNKNOWN";
  bool hex = false;
  for (const System_family& s : kFamilies)
    if (s.code == family) system = Get_system_type_name(s.type), hex = s.hex;
  const char* sensor = "UNKNOWN";
  const Chip_database* db = Get_chip_database();
  const Chip_name_record* name = nullptr;
  if (db != nullptr && db->get_cur_chip_name_info != nullptr && db->get_cur_chip_name_info(chip, &name) != 0 &&
      name != nullptr)
    sensor = name->display_name;

  Write_report_header(f, kReportFile, kWidth, 0);
  std::fprintf(f, "   System: %s\n", system);
  std::fprintf(f, " Serial #: %.*s\n", static_cast<int>(sizeof o->serial_number_text), o->serial_number_text);
  Rule(f, '=');
  std::fputs("Camera bd: \n", f);
  Rule(f, '-');
  std::fprintf(f, " Prdct ID: 0x%04X: ", static_cast<unsigned>(product));
  std::fprintf(f, "%.48s\n", sensor);
  Write_board_lines(f, p->fpga_id, p->fpga_revision, false, hex);
  Yarvane_board_info boards{};
  if (family == kYarvaneCode && Get_yarvane_board_info(o, &boards)) Write_yarvane_boards(f, boards, hex);
  Rule(f, '=');
  if ((d->system_info & kSystemInfoAdcRates) != 0) Write_port_rates_report(o, f, kWidth);
  if ((d->system_info & kSystemInfoPageTable) != 0) Dump_page_info_table(o, f, kWidth);
  std::fclose(f);
}

void Strip_script_file() {
  FILE* out = Open_app_file("@@StrippedScript.txt", "w");
  FILE* in = Open_app_file("SrcScript.txt", "r");
  if (out != nullptr && in != nullptr) {
    char line[kTextLineBytes];
    while (const char* text = Read_text_line(line, in)) std::fprintf(out, "%s\n", text);
  }
  if (in != nullptr) std::fclose(in);
  if (out != nullptr) std::fclose(out);
}

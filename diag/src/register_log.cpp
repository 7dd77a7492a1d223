// The register-access log of the newer camera heads and its event markers:
// one library-wide file beside the host program, filtered by access class
// and register address, with phase banners and item markers interleaved.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <iterator>

#include "core/controller_object.h"
#include "diag/diag_heads.h"
#include "heads/heads.h"
#include "heads/nvram_store.h"

namespace {

using O = Controller_object;

constexpr int32_t kLogWidth = 60;
constexpr int32_t kBannerText = 51;  // fill characters after the text: 51 minus its length
constexpr int32_t kAccessClasses = kLogSingleWrite | kLogBlockWrite | kLogSingleRead | kLogBlockRead;
constexpr uint32_t kPolledRegister = 98;
constexpr int32_t kTgMarkerLogged = 0x100;

FILE* g_log = nullptr;
int32_t g_marker_table_id = 0;

// The register-log filter of each type; the rows with the polling rule
// refuse register 98 right after register 98.
struct Filter_row {
  int32_t type_a;
  int32_t type_b;
  bool polled_98_once;
};
constexpr Filter_row kFilters[] = {
    {28, 35, false},  // Dasku
    {29, 29, false},  // Yarvane
    {30, 30, false},  // Gv10P
    {31, 36, true},   // Zor_V
    {32, 32, false},  // Gulta
    {33, 33, false},  // Zor1D
    {34, 34, true},   // SkvLN
    {0, 0, false},    // Common: every other type
};
constexpr size_t kFilterCount = sizeof kFilters / sizeof kFilters[0];
// Each filter's memory of the last address it was asked about.
int64_t g_last_address[kFilterCount] = {-1, -1, -1, -1, -1, -1, -1, -1};

size_t Filter_of_type(int32_t type) {
  for (size_t i = 0; i + 1 < kFilterCount; ++i)
    if (type == kFilters[i].type_a || type == kFilters[i].type_b) return i;
  return kFilterCount - 1;
}

bool Run_filter(size_t i, uint32_t address) {
  const bool repeat = kFilters[i].polled_98_once && address == kPolledRegister && g_last_address[i] == kPolledRegister;
  g_last_address[i] = address;
  if (repeat) return false;
  const int32_t target = Register_diag().target_register;
  if (target < 0) return Filter_register_log(address) != 0;
  return target == 0;
}

enum class Line { Access, Banner, Item };

// The one writer of every line form of the log; opens the log first.
void Write_log_line(Line kind, const char* text, char fill = 0, uint32_t address = 0, uint32_t value = 0) {
  if (Open_register_log() == 0) return;
  switch (kind) {
    case Line::Access:
      std::fprintf(g_log, "   0x%04X:  0x%08X ", static_cast<unsigned>(address), static_cast<unsigned>(value));
      if (text != nullptr) std::fprintf(g_log, ": %s\n", text);
      else std::fputs("\n", g_log);
      break;
    case Line::Banner: {
      const int32_t length = static_cast<int32_t>(std::strlen(text));
      std::fprintf(g_log, "%c%c%c%c< %s >", fill, fill, fill, fill, text);
      for (int32_t i = 0; i < kBannerText - length; ++i) std::fputc(fill, g_log);
      std::fputs("\n", g_log);
      break;
    }
    case Line::Item: std::fprintf(g_log, "   [%s]\n", text); break;
  }
  std::fflush(g_log);
}

const char* Text_of(const char* const* texts, size_t count, int32_t n) {
  return n >= 1 && static_cast<size_t>(n) <= count ? texts[n - 1] : nullptr;
}

constexpr const char* kApplicationPhases[] = {
    "Quell Init Done. Ready for Action", "HWSetup (Before)", "HWSetup (After)", "ExpSetup (Before)",
    "ExpSetup (After)", "ACQ (Before)", "ACQ (After)", "Focus (Before)", "Focus (After)"};
constexpr const char* kLoadPhases[] = {"LoadCMReg (Before)",
                                       "LoadCMReg (After)",
                                       "HW Def Download (Vantix32 object created)",
                                       "HW Def Download (at exit)",
                                       "ConfigFile (Before)",
                                       "ConfigFile (After)"};
constexpr const char* kScanMarkers[] = {"GSCC :  Wr Readout ", "GSCC :  Wr PreClean", "GSCC :  Wr Cleans  ",
                                        "GSCC :  Wr Cont Cln", "GSCC :  Wr ClnWExpo"};

bool Is_tg_table(int32_t id) { return id >= 371 && id <= 376; }

void Set_marker_table(int32_t v) {
  const int32_t target = Register_diag().target_register;
  const int32_t id = -v;
  g_marker_table_id = 0;
  if (target >= 0) return;
  if ((target & 1) != 0 && !Is_tg_table(id)) g_marker_table_id = id;
  else if ((target & 4) != 0 && Is_tg_table(id)) g_marker_table_id = id;
}

void Write_item_marker(int32_t n) {
  const int32_t control = Register_diag().register_log_control;
  char text[64];
  if (n >= 1 && n <= 4) {
    if ((control & kLogNvramMarkers) == 0) return;
    if (n <= 2) {
      if (g_marker_table_id == 0) return;
      std::snprintf(text, sizeof text, "NVRAM:  %s %s: %3d", n == 1 ? "Wr" : "Rd",
                    Get_nvram_table_name(g_marker_table_id), g_marker_table_id);
    } else {
      std::snprintf(text, sizeof text, "%s", n == 3 ? "NVRAM:  BULK ERASE" : "NVRAM:  PAGE ERASE");
    }
  } else if (n >= 11 && n <= 15) {
    if ((control & kLogScanMarkers) == 0) return;
    std::snprintf(text, sizeof text, "%s", kScanMarkers[n - 11]);
  } else if (n == 21) {
    if ((control & kLogIntrapixelMarker) == 0) return;
    std::snprintf(text, sizeof text, "IntPx:  Wr");
  } else {
    return;
  }
  Write_log_line(Line::Item, text);
}

}  // namespace

int32_t Filter_register_log(uint32_t address) {
  const int32_t target = Register_diag().target_register;
  const int32_t forced = Register_diag().register_log_control;
  if ((target & 1) != 0 && address < 256) {
    switch (address) {
      case 110: return (forced & 0x100) != 0;
      case 32: case 34: case 36: case 38: return (forced & 0x200) != 0;
      case 40: case 42: case 44: return (forced & 0x400) != 0;
      case 48: return (forced & 0x800) != 0;
      default: return 1;
    }
  }
  if ((target & 2) != 0 && address >= 1536 && address <= 2559) return 1;
  if ((target & 4) != 0 && address >= 512 && address <= 767) {
    if (address == 572 || address == 574) return (forced & 0x1000) != 0;
    return 1;
  }
  if ((target & 8) != 0 && address >= 768 && address <= 1023) return 1;
  return 0;
}

int32_t Filter_register_log_Dasku(uint32_t a) { return Run_filter(0, a); }
int32_t Filter_register_log_Yarvane(uint32_t a) { return Run_filter(1, a); }
int32_t Filter_register_log_Gv10P(uint32_t a) { return Run_filter(2, a); }
int32_t Filter_register_log_Zor_V(uint32_t a) { return Run_filter(3, a); }
int32_t Filter_register_log_Gulta(uint32_t a) { return Run_filter(4, a); }
int32_t Filter_register_log_Zor1D(uint32_t a) { return Run_filter(5, a); }
int32_t Filter_register_log_SkvLN(uint32_t a) { return Run_filter(6, a); }
int32_t Filter_register_log_Common(uint32_t a) { return Run_filter(7, a); }

void Log_register_access_line(int32_t log_class, uint32_t reg, uint32_t value, const char* text) {
  const Register_diag_switches& s = Register_diag();
  if ((s.register_log_control & log_class & kAccessClasses) == 0) return;
  const bool accepted = Run_filter(Filter_of_type(s.log_filter_type), reg);
  if (!accepted && !(s.target_register > 0 && static_cast<int64_t>(reg) == s.target_register)) return;
  Write_log_line(Line::Access, text, 0, reg, value);
}

int32_t Open_register_log() {
  if (g_log != nullptr) return 1;
  const int32_t target = Register_diag().target_register;
  char name[32];
  if (target > 0) std::snprintf(name, sizeof name, "@@LogReg0x%04X.txt", static_cast<unsigned>(target));
  else std::snprintf(name, sizeof name, "@@LogRegs.txt");
  g_log = Open_app_file(name, "w");
  if (g_log == nullptr) return 0;
  Write_report_header(g_log, name, kLogWidth, 0);
  std::fputs(" Reg.Addr: Value in HEX: OP: Comment\n", g_log);
  Write_rule_line_only(g_log, '-', kLogWidth, 0, 1);
  std::fflush(g_log);
  return 1;
}

void Close_register_log() {
  if (g_log == nullptr) return;
  Write_rule_line_only(g_log, '=', kLogWidth, 0, 1);
  std::fclose(g_log);
  g_log = nullptr;
}

bool Is_register_log_open() { return g_log != nullptr; }

int32_t Get_marker_table_id() { return g_marker_table_id; }

void Reset_register_log() {
  Close_register_log();
  g_marker_table_id = 0;
  std::fill(std::begin(g_last_address), std::end(g_last_address), -1);
}

int32_t Set_diag_log_marker(O* o, int32_t code, int32_t value) {
  const int32_t control = Register_diag().register_log_control;
  if ((control & kAccessClasses) == 0) return 1;
  Store_diag_arguments(o, code, value);
  char text[32];
  switch (code) {
    case 181:
      std::snprintf(text, sizeof text, "MARKER: %d", value);
      Write_log_line(Line::Item, text);
      break;
    case 182:
      if (const char* t = Text_of(kApplicationPhases, std::size(kApplicationPhases), value))
        Write_log_line(Line::Banner, t, '=');
      break;
    case 183:
      if (Register_diag().target_register >= 0) break;
      if (const char* t = Text_of(kLoadPhases, std::size(kLoadPhases), value)) Write_log_line(Line::Banner, t, '-');
      break;
    case 184:
      if (value < 0) Set_marker_table(value);
      else Write_item_marker(value);
      break;
    case 185: {
      Close_register_log();
      const Head_family_row* row = o->controller_type == 29 ? Head_family_of(o) : nullptr;
      if (row != nullptr && row->write_tg_marker_word != nullptr)
        row->write_tg_marker_word(o, static_cast<uint16_t>((control & 0xFF) | kTgMarkerLogged));
      break;
    }
    default: break;
  }
  return 1;
}

void Post_marker_parameters(O* o, std::initializer_list<Marker_parameter> parameters) {
  Diag_block* d = Get_diag_block(o);
  if (d == nullptr) return;
  // The host's code and cells are saved and put back as they were: selecting
  // the saved code again would re-run its selection effects (a camera reset
  // for 30912, a report for 30800 to 30910).
  const int32_t code = d->code;
  int32_t cells[kDiagCellCount];
  std::copy(o->Diag_argument_cells, o->Diag_argument_cells + kDiagCellCount, cells);
  d->code = kDiagMarkerCode;
  for (const Marker_parameter& p : parameters) Set_diag_log_marker(o, p.parameter, p.value);
  d->code = code;
  std::copy(cells, cells + kDiagCellCount, o->Diag_argument_cells);
}

void Post_diag_marker(O* o, int32_t kind, int32_t table_id) {
  if (kind == 1 || kind == 2) Post_marker_parameters(o, {{184, -table_id}, {184, kind}});
  else Post_marker_parameters(o, {{184, kind}});
}

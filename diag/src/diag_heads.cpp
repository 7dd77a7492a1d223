// Diagnostics of the newer camera heads: the diagnostic block, the logs that
// the head base writes, register protection and the software-write record.
#include "diag/diag_heads.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/controller_object.h"
#include "core/memory.h"
#include "diag/diag_kx133.h"
#include "heads/heads.h"
#include "platform/os.h"

namespace {

using O = Controller_object;

constexpr size_t kRegisterListLimit = 100;
constexpr const char* kFailedInitFile = "@@FailedInit.txt";
constexpr const char* kRegisterLogFile = "@@LogRegs.txt";
constexpr const char* kMarkerLogFile = "@@DiagMarkers.txt";
constexpr const char* kDefaultRegisterFile = "progregs.txt";

Register_diag_switches g_switches;
std::vector<uint32_t> g_configured;
std::vector<Software_register_entry> g_software;
std::vector<Diag_message> g_messages;

void Append_line(const char* file, const char* line) {
  if (FILE* f = Open_app_file(file, "a")) {
    std::fputs(line, f);
    std::fclose(f);
  }
}

int32_t* Cells(O* o) { return o->Diag_argument_cells; }

}  // namespace

Register_diag_switches& Register_diag() { return g_switches; }
const std::vector<uint32_t>& Configured_registers() { return g_configured; }
void Clear_configured_registers() { g_configured.clear(); }
const std::vector<Software_register_entry>& Software_register_record() { return g_software; }
void Clear_software_register_record() { g_software.clear(); }
std::vector<Diag_message>& Shown_diag_messages() { return g_messages; }

int32_t Create_diag_block(O* o) {
  Camera_private_block* p = private_block(o);
  if (p == nullptr) return 0;
  auto* d = static_cast<Diag_block*>(Alloc_memory(sizeof(Diag_block)));
  if (d == nullptr) return 0;
  std::memset(d, 0, sizeof *d);
  // Without the ini file every option is off and the message boxes of types
  // 1 and 3 to 11 are on.
  d->message_box[1] = 1;
  for (int t = 3; t <= kDiagMessageTypes; ++t) d->message_box[t] = 1;
  p->diag_block = d;
  return 1;
}

void Destroy_diag_block(O* o) {
  Camera_private_block* p = private_block(o);
  if (p == nullptr || p->diag_block == nullptr) return;
  Free_memory(p->diag_block);
  p->diag_block = nullptr;
}

Diag_block* Get_diag_block(O* o) {
  const Camera_private_block* p = private_block(o);
  return p != nullptr ? static_cast<Diag_block*>(p->diag_block) : nullptr;
}

int32_t Set_diag_parameter(O* o, int32_t code, int32_t value) {
  Diag_block* d = Get_diag_block(o);
  if (code == 180) {
    if (d != nullptr) d->code = value;
    if (value != kDiagMarkerCode) std::fill(Cells(o), Cells(o) + kDiagCellCount, 0);
    return 1;
  }
  if (code < 181 || code > 185) return 0;
  // The family handlers of the diagnostic codes come with the families; the
  // argument cells keep what the host set.
  Cells(o)[code - 181] = value;
  return 1;
}

int32_t Get_diag_parameter(O* o, int32_t code, int32_t* value) {
  if (value == nullptr) return 0;
  if (code == 180) {
    const Diag_block* d = Get_diag_block(o);
    *value = d != nullptr ? d->code : 0;
    return 1;
  }
  return Get_diag_arguments(o, code, value);
}

int32_t Get_diag_arguments(O* o, int32_t code, int32_t* value) {
  if (value == nullptr || code < 181 || code > 185) return 0;
  *value = Cells(o)[code - 181];
  return 1;
}

int32_t Run_diag_options_at_open(O*) {
  // The system report and the timing-generator exchange items come with the
  // diagnostics and the family that have them.
  return 1;
}

void Post_diag_marker(O* o, int32_t marker, int32_t value) {
  Diag_block* d = Get_diag_block(o);
  if (d == nullptr) return;
  const int32_t code = d->code;
  int32_t cells[kDiagCellCount];
  std::copy(Cells(o), Cells(o) + kDiagCellCount, cells);
  Set_diag_parameter(o, 180, kDiagMarkerCode);
  if (marker == 1 || marker == 2) Set_diag_parameter(o, 184, -value);
  Set_diag_parameter(o, 184, marker);
  if (d->marker_log != 0) {
    char line[64] = {};
    switch (marker) {
      case 1: std::snprintf(line, sizeof line, "NVRAM:  Wr %s: %3d\n", "", value); break;
      case 2: std::snprintf(line, sizeof line, "NVRAM:  Rd %s: %3d\n", "", value); break;
      case 3: std::snprintf(line, sizeof line, "NVRAM:  BULK ERASE\n"); break;
      case 4: std::snprintf(line, sizeof line, "NVRAM:  PAGE ERASE\n"); break;
      case 21: std::snprintf(line, sizeof line, "IntPx:  Wr\n"); break;
      default: break;
    }
    if (line[0] != '\0') Append_line(kMarkerLogFile, line);
  }
  d->code = code;
  std::copy(cells, cells + kDiagCellCount, Cells(o));
}

void Log_failed_init_step(O* o, uint32_t bit, int32_t value, const char* name) {
  const Diag_block* d = Get_diag_block(o);
  if (d == nullptr || d->failed_init_log == 0) return;
  char stamp[40];
  os::time_stamp(stamp, sizeof stamp);
  const Head_family_row* row = Head_family_of(o);
  char line[200];
  std::snprintf(line, sizeof line, "[%s %s] Addr=0x%04X: Data=0x%04X  : %s\n", stamp,
                row != nullptr ? row->family_word : "", static_cast<unsigned>(bit), static_cast<unsigned>(value),
                name != nullptr ? name : "");
  Append_line(kFailedInitFile, line);
}

void Log_register_access(int32_t log_class, uint32_t reg, uint32_t value, const char* text) {
  if ((g_switches.log_classes & log_class) == 0) return;
  if (g_switches.log_target >= 0 && static_cast<uint32_t>(g_switches.log_target) != reg) return;
  char file[32];
  if (g_switches.log_target >= 0)
    std::snprintf(file, sizeof file, "@@LogReg0x%04X.txt", static_cast<unsigned>(g_switches.log_target));
  else
    std::snprintf(file, sizeof file, "%s", kRegisterLogFile);
  char line[96];
  std::snprintf(line, sizeof line, "   0x%04X:  0x%08X : %s\n", static_cast<unsigned>(reg),
                static_cast<unsigned>(value), text != nullptr ? text : "");
  Append_line(file, line);
}

int32_t Is_register_writable(uint32_t reg) {
  if ((g_switches.protect & 1) == 0 || g_configured.empty()) return 1;
  return std::find(g_configured.begin(), g_configured.end(), reg) == g_configured.end() ? 1 : 0;
}

int32_t Record_software_register_write(uint32_t reg, uint32_t value) {
  for (Software_register_entry& e : g_software)
    if (e.address == reg) {
      e.value = value;
      ++e.count;
      return 1;
    }
  if (g_software.size() < kRegisterListLimit) g_software.push_back({reg, value, 1});
  return 1;
}

int32_t Load_register_config_file(O* o, const char* name) {
  FILE* f = name != nullptr ? Open_app_file(name, "r") : nullptr;
  if (f == nullptr) f = Open_app_file(kDefaultRegisterFile, "r");
  if (f == nullptr) return 0;
  char line[128];
  while (Read_text_line(line, sizeof line, f) != nullptr) {
    unsigned reg = 0, value = 0;
    if (std::sscanf(line, " %x , %x", &reg, &value) != 2) continue;
    Output_camera_register(reg, value, Head_port(o));
    if (std::find(g_configured.begin(), g_configured.end(), reg) == g_configured.end() &&
        g_configured.size() < kRegisterListLimit)
      g_configured.push_back(reg);
  }
  std::fclose(f);
  return 1;
}

void Show_diag_message(O* o, int32_t type, const char* text) {
  const Diag_block* d = Get_diag_block(o);
  if (d == nullptr || type < 1 || type > kDiagMessageTypes || d->message_box[type] == 0) return;
  const bool information = type == 2 || type == 10;
  const char* caption = information ? "DIAGNOSTIC INFORMATION" : "DIAGNOSTIC ERROR";
  g_messages.push_back({caption, text != nullptr ? text : ""});
  constexpr unsigned kIconWarning = 0x30;
  os::message_box(text != nullptr ? text : "", caption, information ? 0u : kIconWarning);
}

void Read_flag_file(const char* name, uint8_t* flag) {
  if (name == nullptr || flag == nullptr) return;
  FILE* f = Open_app_file(name, "r");
  if (f == nullptr) return;
  char line[128];
  char last[128] = {};
  while (Read_text_line(line, sizeof line, f) != nullptr) std::snprintf(last, sizeof last, "%s", line);
  std::fclose(f);
  int value = 0;
  if (std::sscanf(last, "%d", &value) != 1) value = 0;
  *flag = value != 0 ? 1 : 0;
}

uint16_t Get_packed_date() {
  const os::LocalTime t = os::local_time();
  return static_cast<uint16_t>(((t.year - 2000) << 9) | (t.month << 5) | t.day);
}

uint16_t Get_packed_time() {
  const os::LocalTime t = os::local_time();
  return static_cast<uint16_t>((t.hour << 11) | (t.minute << 5) | (t.second / 2));
}

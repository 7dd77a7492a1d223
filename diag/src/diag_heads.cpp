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
#include "heads/nvram_store.h"
#include "platform/os.h"

namespace {

using O = Controller_object;

constexpr size_t kRegisterListLimit = 100;
constexpr const char* kFailedInitFile = "@@FailedInit.txt";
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


}  // namespace

Register_diag_switches& Register_diag() { return g_switches; }
const std::vector<uint32_t>& Configured_registers() { return g_configured; }
void Clear_configured_registers() { g_configured.clear(); }
const std::vector<Software_register_entry>& Software_register_record() { return g_software; }
void Clear_software_register_record() { g_software.clear(); }
std::vector<Diag_message>& Shown_diag_messages() { return g_messages; }

void Log_failed_init_step(O* o, uint32_t bit, int32_t value, const char* name) {
  const Diag_block* d = Get_diag_block(o);
  if (d == nullptr || (d->failed_init_log & ~kDiagAppendBit) == 0) return;
  char stamp[40];
  os::time_stamp(stamp, sizeof stamp);
  const Head_family_row* row = Head_family_of(o);
  char line[200];
  std::snprintf(line, sizeof line, "[%s %s] Addr=0x%04X: Data=0x%04X  : %s\n", stamp,
                row != nullptr ? row->family_word : "", static_cast<unsigned>(bit), static_cast<unsigned>(value),
                name != nullptr ? name : "");
  Append_line(kFailedInitFile, line);
}

int32_t Is_register_writable(uint32_t reg) {
  if ((g_switches.hw_config_flags & kHwConfigProtect) == 0 || g_configured.empty()) return 1;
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
  char line[kTextLineBytes];
  while (Read_text_line(line, f) != nullptr) {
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

int32_t Is_diag_message_enabled(O* o, int32_t n) {
  const Diag_block* d = Get_diag_block(o);
  if (d == nullptr || n < 1 || n > kDiagMessageTypes) return 0;
  return d->message_switch[n - 1] != 0 ? 1 : 0;
}

void Show_diag_message(O* o, int32_t type, const char* text) {
  if (Is_diag_message_enabled(o, type) == 0) return;
  const char* caption = type == 2 || type == 10 ? "DIAGNOSTIC INFORMATION" : "DIAGNOSTIC ERROR";
  g_messages.push_back({caption, text != nullptr ? text : ""});
  os::message_box(text != nullptr ? text : "", caption, os::kMbOk | os::kMbIconWarning);
}

namespace {

const char* Mode_of(int32_t word) { return (word & kDiagAppendBit) != 0 ? "a" : "w"; }

bool Answer(bool on, int32_t word, const char** mode) {
  if (on && mode != nullptr) *mode = Mode_of(word);
  return on;
}

}  // namespace

bool Is_log_file_enabled(O* o, int32_t item, const char** mode) {
  const Diag_block* d = Get_diag_block(o);
  if (d == nullptr) return false;
  switch (item) {
    case 48: {
      const int kind = Get_scan_kind(o);
      return Answer(kind >= 1 && kind <= 5 && (d->scan_listing & (1 << (kind - 1))) != 0, d->scan_listing, mode);
    }
    case 1536: return Answer((d->register_group & 0x2) != 0, d->register_group, mode);
    case 1540:
    case 1546:
    case 1548: return Answer((d->register_group & 0x1) != 0, d->register_group, mode);
    default: return false;
  }
}

bool Is_listing_file_enabled(O* o, int32_t item, const char** mode) {
  const Diag_block* d = Get_diag_block(o);
  if (d == nullptr) return false;
  switch (item) {
    case 40:
    case 42: return Answer((d->exec_time & 0x4) != 0, d->exec_time, mode);
    case 1540:
    case 1546:
    case 1548: return Answer((d->register_group & 0x4) != 0, d->register_group, mode);
    default: return false;
  }
}

// Register programming of the camera heads from configuration files, the
// lists of configured and software-written registers, register protection,
// and the handlers of code 10 and codes 2000 to 2002.
#include "diag/register_config.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/controller_object.h"
#include "diag/diag_heads.h"
#include "heads/heads.h"

namespace {

using O = Controller_object;

constexpr size_t kRegisterListLimit = 100;
constexpr int32_t kListWidth = 52;
constexpr uint32_t kCscMarkedByCode2002 = 0x8;
constexpr int32_t kLoadPhaseMarker = 183;
constexpr int32_t kConfigFileBefore = 5, kConfigFileAfter = 6;
constexpr const char* kConfigComment = "By Config File";

std::vector<Register_list_entry> g_configured;

constexpr size_t kNotListed = ~size_t{0};

// An address already listed gets the new value and one more access; a new
// one is appended while the list has room. The entry's index, or kNotListed.
size_t Enter(std::vector<Register_list_entry>& list, uint32_t address, uint32_t value) {
  for (size_t i = 0; i < list.size(); ++i)
    if (list[i].address == address) {
      list[i].value = value;
      ++list[i].count;
      return i;
    }
  if (list.size() >= kRegisterListLimit) return kNotListed;
  list.push_back({address, value, 1});
  return list.size() - 1;
}

FILE* Open_config_file(const Diag_block* d, const char* name) {
  char conf[kDiagConfNameBytes + 1] = {};
  std::memcpy(conf, d->conf_file_name, kDiagConfNameBytes);
  const char* names[] = {name, kFallbackConfigFile, conf[0] != '\0' ? conf : kDefaultConfFileName};
  for (const char* n : names)
    if (n != nullptr && n[0] != '\0')
      if (FILE* f = Open_app_file(n, "r")) return f;
  return nullptr;
}

// A hexadecimal number after optional blanks; false when none is there
// (the destination keeps its value). Out-of-range numbers saturate.
bool Parse_hex(const char* text, uint32_t* out, const char** end) {
  char* stop = nullptr;
  const unsigned long v = std::strtoul(text, &stop, 16);
  if (stop == text) return false;
  *out = static_cast<uint32_t>(v);
  if (end != nullptr) *end = stop;
  return true;
}

struct Config_line {
  bool comma = false;   // ", VALUE": a new value for the previous address
  bool address = false;  // an address was parsed
  int32_t repeat = 1;
};

// Parses an upper-cased line into the running address and value.
Config_line Parse_config_line(const char* line, uint32_t* address, uint32_t* value) {
  Config_line c;
  const char* p = std::strstr(line, "JEB") != nullptr ? line + 3 : line;
  if (const char* star = std::strchr(p, '*')) {
    const long n = std::strtol(star + 1, nullptr, 10);
    c.repeat = n > 0 && n <= INT32_MAX ? static_cast<int32_t>(n) : 1;
  }
  if (*p == ',') {
    c.comma = true;
    Parse_hex(p + 1, value, nullptr);
    return c;
  }
  const char* end = nullptr;
  uint32_t a = 0;
  if (Parse_hex(p, &a, &end)) {
    *address = a;
    c.address = true;
    if (*end == ',') Parse_hex(end + 1, value, nullptr);
  }
  return c;
}

// Posts a load-phase marker and clears the cells as the selection of the
// saved code would.
void Post_load_phase(O* o, int32_t phase) {
  Post_marker_parameters(o, {{kLoadPhaseMarker, phase}});
  if (const Diag_block* d = Get_diag_block(o)) Reset_diag_cells(o, d->code);
}

const std::vector<Register_list_entry>& List(int32_t which) { return which == 0 ? g_configured : g_software_registers; }

// The configuration files code 10 loads, by type: the second name is tried
// only when the first load found no file.
struct Family_config_files {
  int32_t type;
  const char* first;
  const char* second;
};
constexpr Family_config_files kFamilyConfigFiles[] = {
    {28, "dasku_config.txt", "dk2_config.txt"},    {29, "yrvn3_config.txt", nullptr},
    {30, "karvok_config.txt", "gv10p_config.txt"}, {31, "ulmeth_config.txt", "zor_v_config.txt"},
    {32, "gulta_config.txt", nullptr},             {33, "zor1d_config.txt", nullptr},
    {34, "skvln_config.txt", nullptr},             {35, "daskuhs_config.txt", nullptr},
    {36, "skvsi_config.txt", nullptr},
};

bool Load_family_config(O* o, int32_t* result) {
  for (const Family_config_files& f : kFamilyConfigFiles) {
    if (f.type != o->controller_type) continue;
    *result = Load_register_config_file(o, f.first);
    if (*result == kDiagErrFileOpenRead && f.second != nullptr) *result = Load_register_config_file(o, f.second);
    return true;
  }
  return false;
}

int32_t* Cell(O* o, int32_t parameter) { return &o->Diag_argument_cells[parameter - 181]; }

void Set_bit(int32_t* word, int32_t bit, bool on) { *word = on ? (*word | bit) : (*word & ~bit); }

// The 8-bit flag of a code-2002 selector, or null when the camera has none.
uint8_t* Feature_flag(O* o, int32_t selector) {
  switch (selector) {
    case 1: return private_bytes(o) + kPByteExtendedParams;
    case 2: {
      if (private_block(o)->csc_record == nullptr) return nullptr;
      const Head_family_row* row = Head_family_of(o);
      return row != nullptr && row->csc_option_flag != nullptr ? row->csc_option_flag(o) : nullptr;
    }
    case 3: return private_bytes(o) + kPByteFeatureSwitch3;
    case 4: return private_bytes(o) + kPByteFeatureSwitch4;
    default: return nullptr;
  }
}

void Set_feature_flag(O* o, int32_t selector, int32_t value) {
  uint8_t* flag = Feature_flag(o, selector);
  if (flag == nullptr) return;
  *flag = value != 0 ? 1 : 0;
  if (selector != 2) return;
  Camera_private_block* p = private_block(o);
  *static_cast<uint32_t*>(p->csc_record) |= kCscMarkedByCode2002;
  if (p->update_csc != nullptr) p->update_csc(o);
}

}  // namespace

std::vector<Register_list_entry> g_software_registers;
size_t g_software_last = 0;

const std::vector<Register_list_entry>& Configured_registers() { return g_configured; }
void Clear_configured_registers() { g_configured.clear(); }
const std::vector<Register_list_entry>& Software_register_record() { return g_software_registers; }
void Clear_software_register_record() { g_software_registers.clear(); }

bool Is_configured_register(uint32_t reg) {
  return std::any_of(g_configured.begin(), g_configured.end(),
                     [reg](const Register_list_entry& e) { return e.address == reg; });
}

int32_t Record_new_software_register_write(uint32_t reg, uint32_t value) {
  if (const size_t i = Enter(g_software_registers, reg, value); i != kNotListed) g_software_last = i;
  return 1;
}

int32_t Load_register_config_file(O* o, const char* name) {
  const Diag_block* d = Get_diag_block(o);
  if (d == nullptr) return kDiagErrNoDiagBlock;
  FILE* f = Open_config_file(d, name);
  if (f == nullptr) return kDiagErrFileOpenRead;
  Post_load_phase(o, kConfigFileBefore);
  g_configured.clear();
  int32_t result = 0;
  uint32_t address = 0, value = 0;
  bool have_address = false;
  char line[kTextLineBytes];
  while (Read_text_line(line, f) != nullptr) {
    for (char* c = line; *c != '\0'; ++c) *c = static_cast<char>(std::toupper(static_cast<unsigned char>(*c)));
    const Config_line c = Parse_config_line(line, &address, &value);
    have_address = have_address || c.address;
    if (!have_address) continue;
    if (!c.comma) Enter(g_configured, address, value);
    if (address == 0) {
      private_block(o)->system_id = static_cast<int32_t>(value);
      continue;
    }
    int32_t written = 0;
    for (int32_t i = 0; i < c.repeat; ++i) written = Output_camera_register(address, value, Head_port(o));
    Write_register_log_file(o, kConfigRegisterLogFile, address, value, kConfigComment);
    if (written == 0) {
      result = kDiagErrFileRegisterWrite;
      break;
    }
  }
  std::fclose(f);
  Post_load_phase(o, kConfigFileAfter);
  return result;
}

int32_t Write_register_lists_log(O*, int32_t which) {
  std::vector<Register_list_entry> entries = List(which);
  if ((Register_diag().hw_config_flags & kHwConfigSort) != 0)
    std::stable_sort(entries.begin(), entries.end(),
                     [](const Register_list_entry& a, const Register_list_entry& b) { return a.address < b.address; });
  const char* name = which == 0 ? kConfiguredListFile : kSoftwareListFile;
  FILE* f = Open_app_file(name, "w");
  if (f == nullptr) return 1;
  Write_report_header(f, name, kListWidth, 0);
  std::fputs(" # :   Addr:  Value:    Dec: Access\n", f);
  Write_rule_line_only(f, '-', kListWidth, 0, 1);
  int32_t n = 0;
  for (const Register_list_entry& e : entries)
    std::fprintf(f, "%3d: 0x%04X: 0x%04X: %6d: %6d\n", ++n, static_cast<unsigned>(e.address),
                 static_cast<unsigned>(e.value), static_cast<int>(e.value), static_cast<int>(e.count));
  Write_rule_line_only(f, '=', kListWidth, 0, 1);
  std::fclose(f);
  return 1;
}

// ---- Code 10 -------------------------------------------------------------------------------

int32_t Set_diag_hw_config(O* o, int32_t code, int32_t value) {
  if (Get_diag_block(o) == nullptr) return 1;
  int32_t& flags = Register_diag().hw_config_flags;
  switch (code) {
    case 181:
      switch (value) {
        case 1: Write_reset_register(1, 0, Head_port(o)); break;
        case 2: {
          int32_t result = 0;
          if (Load_family_config(o, &result)) *Cell(o, 185) = result;
          break;
        }
        case 3: Write_register_lists_log(o, 0); break;
        case 4: Write_register_lists_log(o, 1); break;
        case 5: g_software_registers.clear(); break;
        default: break;
      }
      break;
    case 182: Set_bit(&flags, kHwConfigProtect, value != 0); break;
    case 183: Set_bit(&flags, kHwConfigSort, value != 0); break;
    default: Store_diag_arguments(o, code, value); break;
  }
  return 1;
}

int32_t Get_diag_hw_config(O* o, int32_t code, int32_t* value) {
  const int32_t flags = Register_diag().hw_config_flags;
  switch (code) {
    case 181: *value = flags; break;
    case 182: *value = (flags & kHwConfigProtect) != 0 ? 1 : 0; break;
    case 183: *value = (flags & kHwConfigSort) != 0 ? 1 : 0; break;
    default: Get_diag_arguments(o, code, value); break;
  }
  return 1;
}

// ---- Codes 2000 to 2002 ----------------------------------------------------------------------

int32_t Set_diag_register_access(O* o, int32_t code, int32_t value) {
  const Diag_block* d = Get_diag_block(o);
  if (d == nullptr) return 1;
  if (d->code == 2001 && code == 184) {
    *Cell(o, 184) = Write_camera_register(static_cast<uint32_t>(*Cell(o, 181)), static_cast<uint32_t>(*Cell(o, 182)),
                                          Head_port(o)) != 0
                        ? 1
                        : 0;
  } else if (d->code == 2001 && code == 185) {
    *Cell(o, 185) = Read_camera_register(static_cast<uint32_t>(*Cell(o, 181)), static_cast<uint32_t>(*Cell(o, 183)),
                                         Head_port(o));
  } else if (d->code == 2002 && code == 181) {
    *Cell(o, 181) = value;
    const uint8_t* flag = Feature_flag(o, value);
    *Cell(o, 182) = flag != nullptr ? *flag : 0;
  } else if (d->code == 2002 && code == 182) {
    *Cell(o, 182) = value;
    Set_feature_flag(o, *Cell(o, 181), value);
  } else {
    Store_diag_arguments(o, code, value);
  }
  return 1;
}

int32_t Get_diag_register_access(O* o, int32_t code, int32_t* value) { return Get_diag_arguments(o, code, value); }

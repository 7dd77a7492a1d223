// Diagnostics of the newer camera heads: the library-wide switches, the
// message boxes and the checks of the log and listing switches.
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

std::vector<Diag_message> g_messages;

}  // namespace

Register_diag_switches g_register_diag;
std::vector<Diag_message>& Shown_diag_messages() { return g_messages; }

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

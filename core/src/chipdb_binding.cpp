// Binding of the sensor-chip database: Wendel is loaded by name from this
// library's own folder and its ten entry points are looked up by name. A
// binding that misses the library or any entry point is fatal (message 158)
// and leaves nothing bound.
#include "core/errors.h"
#include "core/manager.h"
#include "platform/os.h"

namespace {

Chip_database g_chip_database;
bool g_bound = false;
const void* g_anchor = nullptr;  // null: this library's own folder

// An address inside this library: the chip database is loaded beside it.
void Own_anchor() {}

template <typename Fn>
bool Find(void* library, const char* name, Fn& slot) {
  slot = reinterpret_cast<Fn>(os::find_symbol(library, name));
  return slot != nullptr;
}

}  // namespace

int32_t Bind_chip_database() {
  const void* anchor = g_anchor != nullptr ? g_anchor : reinterpret_cast<const void*>(&Own_anchor);
  Chip_database db{};
  db.library = os::load_library_beside(anchor, "Wendel");
  bool ok = db.library != nullptr;
  ok = ok && Find(db.library, "Wendel_CheckHighSpdPos", db.check_high_spd_pos);
  ok = ok && Find(db.library, "Wendel_GetCurChipInfo", db.get_cur_chip_info);
  ok = ok && Find(db.library, "Wendel_GetCurChipTimingInfo", db.get_cur_chip_timing_info);
  ok = ok && Find(db.library, "Wendel_GetCurChipNameInfo", db.get_cur_chip_name_info);
  ok = ok && Find(db.library, "Wendel_GetEnumSupportedCCD", db.get_enum_supported_ccd);
  ok = ok && Find(db.library, "Wendel_GetNumOfSupportedCCD", db.get_num_of_supported_ccd);
  ok = ok && Find(db.library, "Wendel_Get_DLLVersionString", db.get_dll_version_string);
  ok = ok && Find(db.library, "Wendel_Get_DLLVersion", db.get_dll_version);
  ok = ok && Find(db.library, "Wendel_IsChipSupportedBy", db.is_chip_supported_by);
  ok = ok && Find(db.library, "Wendel_GenCleanedUpChipDB", db.gen_cleaned_up_chip_db);
  // A new binding replaces the previous one; loading the same library again
  // only adds a reference, which releasing the previous binding drops.
  void* previous = g_bound ? g_chip_database.library : nullptr;
  g_chip_database = ok ? db : Chip_database{};
  g_bound = ok;
  if (previous != nullptr) os::free_library(previous);
  if (!ok) {
    os::free_library(db.library);
    Fatal_message_id(158);
    return 0;
  }
  return 1;
}

const Chip_database* Get_chip_database() { return g_bound ? &g_chip_database : nullptr; }

int32_t Chipdb_CheckHighSpdPos(int32_t chip) {
  const Chip_database* db = Get_chip_database();
  if (db == nullptr || db->check_high_spd_pos == nullptr) return 0;
  return db->check_high_spd_pos(static_cast<int16_t>(chip)) != 0 ? 1 : 0;
}

void Set_chip_database_anchor(const void* anchor) { g_anchor = anchor; }

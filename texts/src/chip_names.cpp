// Binding of the sensor-chip database for sensor display names.
#include "chip_names.h"

#include <cstring>
#include <mutex>
#include <string>

#include "copy_text.h"
#include "platform/os.h"

namespace vxtxt {
namespace {

// The database answers with a 16-bit boolean; only the low 16 bits count.
using GetNameInfoFn = int32_t (*)(int32_t chip, const Chip_name_record** record);

std::mutex g_lock;
std::string g_library_name = "Wendel";
void* g_library = nullptr;
GetNameInfoFn g_get_name_info = nullptr;

// Loads the library on first use; a failed load is tried again on the next
// request, so that a database installed later is still found.
GetNameInfoFn bind_locked() {
  if (g_get_name_info != nullptr) return g_get_name_info;
  if (g_library == nullptr) {
    g_library = os::load_library_beside(reinterpret_cast<const void*>(&chip_display_name),
                                        g_library_name.c_str());
    if (g_library == nullptr) return nullptr;
  }
  g_get_name_info =
      reinterpret_cast<GetNameInfoFn>(os::find_symbol(g_library, "Wendel_GetCurChipNameInfo"));
  if (g_get_name_info == nullptr) {
    os::free_library(g_library);
    g_library = nullptr;
  }
  return g_get_name_info;
}

}  // namespace

bool chip_display_name(int32_t chip, char* buffer, int32_t size) {
  if (buffer == nullptr || size <= 0) return false;
  std::lock_guard<std::mutex> guard(g_lock);
  GetNameInfoFn get = bind_locked();
  if (get == nullptr) return false;
  const Chip_name_record* record = nullptr;
  if ((get(chip, &record) & 0xFFFF) == 0 || record == nullptr) return false;
  // The name field is 48 bytes; a name that fills it without a terminator is
  // still read only within the field.
  copy_text(buffer, size, record->display_name, sizeof(record->display_name));
  return true;
}

void set_chip_library(const char* name) {
  std::lock_guard<std::mutex> guard(g_lock);
  if (g_library != nullptr) os::free_library(g_library);
  g_library = nullptr;
  g_get_name_info = nullptr;
  g_library_name = name != nullptr ? name : "";
}

}  // namespace vxtxt

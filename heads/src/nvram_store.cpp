// The NVRAM page store of a camera-head object: the table slots, the page
// info table, the cache files, the legacy status page, loading at open and
// the erases (see nvram_store.h).
#include <cstring>

#include "core/controller_object.h"
#include "core/lifecycle.h"
#include "core/memory.h"
#include "core/registers.h"
#include "diag/diag_heads.h"
#include "diag/diag_nvram_log.h"
#include "heads/dac_table.h"
#include "heads/heads.h"
#include "heads/nvram_access.h"
#include "heads/nvram_store.h"

namespace {

Nvram_tg_transfer g_tg_transfer = nullptr;

bool demo(const Controller_object* o) { return o->interface_type == kInterfaceDemo; }
bool load_from_bin_file(Controller_object* o) { return get_private_byte(o, kPByteLoadFromBinFile) != 0; }

void stamp(Controller_object* o, int which) { Nvram_stamp(private_block(o)->load_stamps, which); }

int32_t transfer(Controller_object* o, int32_t table, int32_t offset, void* data, int32_t n, bool write) {
  if (o == nullptr || o->private_block == nullptr) return 0;
  if (demo(o)) return 1;
  int32_t address = 0;
  const Nvram_table_row* row = nullptr;
  if (!Map_nvram_table_id_by_type(o->controller_type, table, &address, &row) || offset < 0) return 0;
  if (row->route == Nvram_route::TimingGenerator)
    return g_tg_transfer != nullptr ? g_tg_transfer(o, table, address + offset, data, n, write) : 0;
  return write ? Write_nvram_address(o, address + offset, data, n) : Read_nvram_address(o, address + offset, data, n);
}

}  // namespace

void Set_nvram_tg_transfer(Nvram_tg_transfer transfer) { g_tg_transfer = transfer; }

int32_t Write_nvram_Common(Controller_object* o, int32_t table, int32_t offset, const void* data, int32_t n) {
  const int32_t result = transfer(o, table, offset, const_cast<void*>(data), n, true);
  if (result != 0 && !demo(o)) {
    Post_diag_marker(o, 1, table);
    Write_nvram_page_info(o, table, data, n);
  }
  return result;
}

int32_t Read_nvram_Common(Controller_object* o, int32_t table, int32_t offset, void* data, int32_t n) {
  const int32_t result = transfer(o, table, offset, data, n, false);
  if (result != 0 && !demo(o)) Post_diag_marker(o, 2, table);
  return result;
}

// ---- Page info ------------------------------------------------------------------------

int32_t Write_nvram_page_info(Controller_object* o, int32_t table, const void* data, int32_t count) {
  if (count < 1 || count > kNvramLargestRecorded || data == nullptr) return 0;
  const int32_t slot = Get_nvram_table_page(o->controller_type, table);
  if (slot < 0) return 0;
  return Store_nvram_page_info_entry(o, slot, Nvram_checksum(data, count), static_cast<uint32_t>(count),
                                     Get_packed_date(), Get_packed_time());
}

int32_t Store_nvram_page_info_entry(Controller_object* o, int32_t slot, uint16_t checksum, uint32_t count,
                                    uint16_t date, uint16_t time) {
  if (slot < 0 || slot >= kNvramPageInfoSlots) return 0;
  uint8_t table[kNvramPageInfoBytes];
  if (!Read_nvram_Common(o, kNvramTablePageInfo, 0, table, kNvramPageInfoBytes)) return 0;
  Record_page_info_entry(table, slot, {checksum, count, date, time});
  return Write_nvram_address(o, kNvramPageInfoAddress, table, kNvramPageInfoBytes);
}

int32_t Read_nvram_page_info(Controller_object* o, int32_t slot, uint16_t* checksum, uint32_t* count, uint16_t* date,
                             uint16_t* time) {
  if (slot < 0 || slot >= kNvramPageInfoSlots) return 0;
  uint8_t entry[kNvramPageInfoEntryBytes];
  if (!Read_nvram_Common(o, kNvramTablePageInfo, 16 + kNvramPageInfoEntryBytes * slot, entry, sizeof entry))
    return 0;
  // Decode as the first entry of a table image whose header sits 16 bytes before.
  uint8_t image[16 + kNvramPageInfoEntryBytes] = {};
  std::memcpy(image + 16, entry, sizeof entry);
  const Nvram_page_info_entry e = Get_page_info_entry(image, 0);
  if (!Is_page_info_entry_valid(e)) return 0;
  if (checksum) *checksum = e.checksum;
  if (count) *count = e.count;
  if (date) *date = e.date;
  if (time) *time = e.time;
  return 1;
}

int32_t Read_nvram_page_info_header(Controller_object* o, uint8_t* header16) {
  return header16 != nullptr && Read_nvram_Common(o, kNvramTablePageInfo, 0, header16, 16);
}

int32_t Clear_nvram_page_info_entry(Controller_object* o, int32_t slot) {
  if (slot < 0 || slot >= kNvramPageInfoSlots) return 0;
  uint8_t table[kNvramPageInfoBytes];
  if (!Read_nvram_Common(o, kNvramTablePageInfo, 0, table, kNvramPageInfoBytes)) return 0;
  std::memset(table + 16 + kNvramPageInfoEntryBytes * slot, 0xFF, kNvramPageInfoEntryBytes);
  return Write_nvram_Common(o, kNvramTablePageInfo, 0, table, kNvramPageInfoBytes);
}

// ---- Cache files ----------------------------------------------------------------------

int32_t Read_nvram_cache_header(Controller_object* o, int32_t table, int32_t* count) {
  if (!load_from_bin_file(o)) return 0;
  const int32_t slot = Get_nvram_table_page(o->controller_type, table);
  Nvram_page_info_entry e;
  if (!Read_nvram_page_info(o, slot, &e.checksum, &e.count, &e.date, &e.time)) return 0;
  return Check_nvram_cache_file(slot, e, count);
}

int32_t Read_nvram_cache(Controller_object* o, int32_t table, void* buffer, int32_t buffer_size) {
  return Read_nvram_cache_file(Get_nvram_table_page(o->controller_type, table), buffer, buffer_size, nullptr);
}

int32_t Write_nvram_cache(Controller_object* o, int32_t table, const void* data, int32_t data_size) {
  if (!load_from_bin_file(o)) return 0;
  const int32_t slot = Get_nvram_table_page(o->controller_type, table);
  if (Get_nvram_cache_file_name(slot) == nullptr) return 0;
  uint8_t raw[kNvramPageInfoEntryBytes] = {};
  uint8_t image[16 + kNvramPageInfoEntryBytes] = {};
  if (Read_nvram_Common(o, kNvramTablePageInfo, 16 + kNvramPageInfoEntryBytes * slot, raw, sizeof raw))
    std::memcpy(image + 16, raw, sizeof raw);
  return Write_nvram_cache_file(slot, Get_page_info_entry(image, 0), data, data_size);
}

int32_t Read_status_page_from_cache(Controller_object* o, uint8_t* buffer) {
  int32_t count = 0;
  if (buffer == nullptr || !Read_nvram_cache_header(o, kNvramTableStatus, &count)) return 0;
  if (count < kNvramPageHeadBytes || count > kNvramPageBytes) return 0;
  if (!Read_nvram_cache(o, kNvramTableStatus, buffer, kNvramPageBytes)) return 0;
  const int32_t length = (buffer[6] << 8) | buffer[7];
  return buffer[0] == 'Z' && buffer[1] == 'Z' && length >= kNvramPageHeadBytes && length <= count;
}

// ---- The legacy status page -----------------------------------------------------------

int32_t Read_nvram_info_with_error(Controller_object* o, int32_t* error) {
  int32_t code = 0;
  if (error) *error = 0;
  if (o == nullptr || o->private_block == nullptr) return 0;
  if (demo(o)) return 1;
  auto* page = static_cast<uint8_t*>(Alloc_memory(kNvramPageBytes));
  if (page == nullptr) return 0;
  Camera_private_block* p = private_block(o);
  bool from_cache = false;
  stamp(o, 0);
  bool read = Read_status_page_from_cache(o, page) != 0;
  if (read) {
    from_cache = true;
  } else {
    std::memset(page, 0, kNvramPageBytes);
    stamp(o, 0);
    read = Read_head_nvram_page(o, kNvramTableStatus, page, &code) != 0;
  }
  stamp(o, 1);
  if (read) {
    const int32_t length = (page[6] << 8) | page[7];
    double value = 0.0;
    if (Nvram_get_double(kLegacyTemperatureItem, &value, 0, page, nullptr) != 0) {
      p->temp_setpoint = p->temp_default_setpoint = value;
    } else {
      Parameter_info info{};
      if (call_slot<int32_t>(o, kIsAvail, int32_t{333}, &info) != 0)
        p->temp_setpoint = p->temp_default_setpoint = info.default_value;
    }
    p->temp_offset = Nvram_get_double(kLegacyTemperatureOffsetItem, &value, 0, page, nullptr) != 0 ? value : 0.0;
    char text[24] = {};
    if (Nvram_get_text(kLegacySerialItem, text, sizeof text, 0, page, nullptr) != 0) {
      const char* s = text;
      for (int i = 0; i < 21 && *s == ' '; ++i) ++s;
      char serial[kBSerialNumberEnd - kBSerialNumberText + 1] = {};
      for (size_t i = 0; i + 1 < sizeof serial && s[i] != '\0' && s[i] != ' '; ++i) serial[i] = s[i];
      std::memcpy(o->serial_number_text, serial, sizeof serial);
    }
    if (!from_cache && p->cache_nvram != 0) Write_nvram_cache(o, kNvramTableStatus, page, length);
    Log_nvram_load_time(o, "CCM_CAMERA_STATUS (Legacy Page)", from_cache ? "Bin File" : "NVRAM", length);
  } else {
    Show_diag_message(o, 1, "Reading NVRAM for basic defaults settings FAILED");
  }
  Free_memory(page);
  if (error) *error = from_cache ? 0 : code;
  return read ? 1 : 0;
}

int32_t Read_nvram_info_Common(Controller_object* o) { return Read_nvram_info_with_error(o, nullptr); }

int32_t Load_constants_and_tables_by_type(Controller_object* o, int32_t* error) {
  if (error) *error = 0;
  if (o == nullptr || o->private_block == nullptr) return 0;
  const Diag_block* d = Get_diag_block(o);
  if (d != nullptr && d->do_not_load != 0) {
    Show_diag_message(o, 11,
                      "Constants and Tables are not loaded from NVRAM.\n(If it is not intended, check QuellDiag.ini)");
    return 1;
  }
  if (demo(o)) return 1;
  if (o->controller_type < 28 || o->controller_type > 36) return 0;
  // Every family: the legacy page, then its table loader with all flags,
  // whatever the first step gave.
  Read_nvram_info_with_error(o, error);
  Head_load_hook loader = private_block(o)->load_nvram_tables;
  return loader != nullptr ? loader(o, 0xFFFFFFFFu) : 1;
}

int32_t Load_nvram_tables_Common(Controller_object* o, uint32_t flags) {
  return (flags & 2) != 0 ? Load_dac_table(o) : 1;
}

// ---- A family's tables ------------------------------------------------------------------

int32_t Write_nvram_table_by_type(Controller_object* o, int32_t table, int32_t offset, const void* data, int32_t n) {
  int32_t address = 0;
  if (Map_nvram_table_id_by_type(o->controller_type, table, &address) == 0) return 0;
  return Write_nvram_Common(o, table, offset, data, n);
}

int32_t Read_nvram_table_by_type(Controller_object* o, int32_t table, int32_t offset, void* data, int32_t n) {
  int32_t address = 0;
  if (Map_nvram_table_id_by_type(o->controller_type, table, &address) == 0) return 0;
  return Read_nvram_Common(o, table, offset, data, n);
}

int32_t Erase_nvram_table_by_type(Controller_object* o, int32_t table) {
  int32_t address = 0;
  if (Map_nvram_table_id_by_type(o->controller_type, table, &address) == 0) return 0;
  return Erase_nvram_page(o, Get_nvram_page_of_address(address));
}

// ---- Erasing --------------------------------------------------------------------------

int32_t Erase_nvram_bulk(Controller_object* o) {
  if (o == nullptr || Head_port(o) == nullptr) return 0;
  if (demo(o)) return 1;
  Erase_nvram_by_command(o, -1);
  Post_diag_marker(o, 3, 0);
  return 1;
}

int32_t Erase_nvram_page(Controller_object* o, int32_t page) {
  if (o == nullptr || Head_port(o) == nullptr) return 0;
  if (demo(o)) return 1;
  Erase_nvram_by_command(o, page);
  Post_diag_marker(o, 4, 0);
  const int32_t slot = page >= 0 && page <= 7 ? page : Get_nvram_page_of_address(page);
  if (slot >= 0) Clear_nvram_page_info_entry(o, slot);
  return 1;
}

// The table-id rows of the NVRAM page store, the maps over them, the page
// info table records and the cache files.
#include <cstdio>
#include <cstring>

#include "diag/diag_kx133.h"
#include "heads/nvram_store.h"

namespace {

constexpr Nvram_route C = Nvram_route::Command;
constexpr Nvram_route TG = Nvram_route::TimingGenerator;

// Family rows map their four ids to the generic 2, 3, 4, 5 in this order.
#define VX_FAMILY_ROWS(first, t1, t2, n1, n2, n3, n4)                                             \
  {first, {t1, t2}, 2, 0, 3, n1, C}, {first + 1, {t1, t2}, 3, 0, 1, n2, C},                       \
      {first + 2, {t1, t2}, 4, 0, 2, n3, C}, {first + 3, {t1, t2}, 5, 0, 4, n4, C}

constexpr Nvram_table_row kRows[] = {
    // The generic ids.
    {1, {0, 0}, 0, 0x00000, 0, "CAMERA_STATUS ", C},
    {2, {0, 0}, 0, 0x30000, 3, "CAMERA_DFLTS  ", C},
    {3, {0, 0}, 0, 0x10000, 1, "DEFECT_MAP    ", C},
    {4, {0, 0}, 0, 0x20000, 2, "INTRAPIX_CODE ", C},
    {5, {0, 0}, 0, 0x40000, 4, "DAC_OFFSETS   ", C},
    {6, {0, 0}, 0, 0x60000, 6, "", C},
    {90, {0, 0}, 0, 0x00000, 0, "", C},
    {91, {0, 0}, 0, 0x10000, 1, "", C},
    {92, {0, 0}, 0, 0x20000, 2, "", C},
    {93, {0, 0}, 0, 0x30000, 3, "", C},
    {94, {0, 0}, 0, 0x40000, 4, "", C},
    {95, {0, 0}, 0, 0x50000, 5, "", C},
    {96, {0, 0}, 0, 0x60000, 6, "", C},
    {97, {0, 0}, 0, 0x70000, 7, "", C},
    // The families.
    VX_FAMILY_ROWS(201, 28, 35, "DK_CAMERA_DEFS", "DK_DEFECT_MAP ", "DK_INTRAPIX_CD", "DK_DAC_OFFSETS"),
    {205, {28, 35}, 0, 0x50000, 5, "DK_EMGAIN_TBLE", C},
    VX_FAMILY_ROWS(301, 29, 29, "YV_CAMERA_DEFS", "YV_DEFECT_MAP ", "YV_INTRAPIX_CD", "YV_DAC_OFFSETS"),
    {371, {29, 29}, 0, 0x0000, 8, "YV_TG_DEFAULTS", TG},
    {372, {29, 29}, 0, 0x1000, 9, "YV_TG_CALIB   ", TG},
    {373, {29, 29}, 0, 0x1400, 10, "YV_TG_CALIB2  ", TG},
    {374, {29, 29}, 0, 0x1800, 10, "YV_TG_CALIB3  ", TG},
    {375, {29, 29}, 0, 0x1C00, 10, "YV_TG_CALIB4  ", TG},
    {376, {29, 29}, 0, 0x1400, 10, "YV_TG_RFM_PRMS", TG},
    VX_FAMILY_ROWS(401, 30, 30, "G+_CAMERA_DEFS", "G+_DEFECT_MAP ", "G+_INTRAPIX_CD", "G+_DAC_OFFSETS"),
    VX_FAMILY_ROWS(501, 31, 36, "ZV_CAMERA_DEFS", "ZV_DEFECT_MAP ", "ZV_INTRAPIX_CD", "ZV_DAC_OFFSETS"),
    VX_FAMILY_ROWS(601, 32, 32, "KF_CAMERA_DEFS", "KF_DEFECT_MAP ", "KF_INTRAPIX_CD", "KF_DAC_OFFSETS"),
    VX_FAMILY_ROWS(701, 33, 33, "Z1_CAMERA_DEFS", "Z1_DEFECT_MAP ", "Z1_INTRAPIX_CD", "Z1_DAC_OFFSETS"),
    VX_FAMILY_ROWS(801, 34, 34, "", "", "", ""),
};
#undef VX_FAMILY_ROWS

bool generic(const Nvram_table_row& r) { return r.types[0] == 0; }
bool of_type(const Nvram_table_row& r, int32_t type) { return r.types[0] == type || r.types[1] == type; }

const Nvram_table_row* find(int32_t id, int32_t type) {
  for (const Nvram_table_row& r : kRows)
    if (r.id == id && (type == 0 ? generic(r) : of_type(r, type))) return &r;
  return nullptr;
}

const Nvram_table_row* resolve(int32_t product_type, int32_t id) {
  const bool family = product_type >= 28 && product_type <= 36;
  if (family) {
    if (const Nvram_table_row* r = find(id, product_type)) {
      if (r->generic_id == 0) return r;
      return find(r->generic_id, 0);
    }
  }
  return find(id, 0);
}

}  // namespace

const Nvram_table_row* Nvram_table_rows(int32_t* count) {
  if (count) *count = static_cast<int32_t>(sizeof kRows / sizeof kRows[0]);
  return kRows;
}

int32_t Map_nvram_table_id_by_type(int32_t product_type, int32_t id, int32_t* address, const Nvram_table_row** row) {
  const Nvram_table_row* r = resolve(product_type, id);
  if (r == nullptr) return 0;
  if (address) *address = r->address;
  if (row) *row = r;
  return 1;
}

int32_t Map_nvram_table_id_Common(int32_t id, int32_t* address) { return Map_nvram_table_id_by_type(27, id, address); }
int32_t Map_nvram_table_id_Dasku(int32_t id, int32_t* address) { return Map_nvram_table_id_by_type(28, id, address); }
int32_t Map_nvram_table_id_Yarvane(int32_t id, int32_t* address) { return Map_nvram_table_id_by_type(29, id, address); }
int32_t Map_nvram_table_id_Gv10P(int32_t id, int32_t* address) { return Map_nvram_table_id_by_type(30, id, address); }
int32_t Map_nvram_table_id_Zor_V(int32_t id, int32_t* address) { return Map_nvram_table_id_by_type(31, id, address); }
int32_t Map_nvram_table_id_Gulta(int32_t id, int32_t* address) { return Map_nvram_table_id_by_type(32, id, address); }
int32_t Map_nvram_table_id_Zor1D(int32_t id, int32_t* address) { return Map_nvram_table_id_by_type(33, id, address); }
int32_t Map_nvram_table_id_SkvLN(int32_t id, int32_t* address) { return Map_nvram_table_id_by_type(34, id, address); }

int32_t Get_nvram_table_page(int32_t product_type, int32_t id) {
  if (product_type < 27 || product_type > 36) return -1;
  const Nvram_table_row* r = resolve(product_type, id);
  return r ? r->slot : -1;
}

int32_t Get_nvram_page_of_address(int32_t address) {
  if (address < 0 || address > 0x70000 || (address & 0xFFFF) != 0) return -1;
  return address >> 16;
}

const char* Get_nvram_table_name(int32_t id) {
  for (const Nvram_table_row& r : kRows)
    if (r.id == id && r.name[0] != '\0') return r.name;
  return "?";
}

// ---- Page info ------------------------------------------------------------------------

namespace {
uint16_t get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
void put16(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
uint32_t get32(const uint8_t* p) { return get16(p) | (uint32_t{get16(p + 2)} << 16); }
void put32(uint8_t* p, uint32_t v) {
  put16(p, v);
  put16(p + 2, v >> 16);
}
Nvram_page_info_entry decode(const uint8_t* p) { return {get16(p), get32(p + 2), get16(p + 6), get16(p + 8)}; }
void encode(uint8_t* p, const Nvram_page_info_entry& e) {
  put16(p, e.checksum);
  put32(p + 2, e.count);
  put16(p + 6, e.date);
  put16(p + 8, e.time);
}
}  // namespace

uint16_t Nvram_checksum(const void* data, int32_t count) {
  const auto* b = static_cast<const uint8_t*>(data);
  uint16_t x = 0;
  for (int32_t i = 0; i + 1 < count; i += 2) x ^= get16(b + i);
  return x;
}

Nvram_page_info_entry Get_page_info_entry(const uint8_t* table, int32_t slot) {
  return decode(table + 16 + kNvramPageInfoEntryBytes * slot);
}

void Put_page_info_entry(uint8_t* table, int32_t slot, const Nvram_page_info_entry& entry) {
  encode(table + 16 + kNvramPageInfoEntryBytes * slot, entry);
}

bool Is_page_info_entry_valid(const Nvram_page_info_entry& e) {
  return e.count != 0 && e.count != 0xFFFFFFFFu && e.date != 0 && e.date != 0xFFFF && e.time != 0xFFFF;
}

void Record_page_info_entry(uint8_t* table, int32_t slot, const Nvram_page_info_entry& entry) {
  put16(table + 0, 1);
  put16(table + 2, 0);
  put16(table + 4, kNvramPageInfoSlots);
  put16(table + 6, kNvramPageInfoEntryBytes);
  Put_page_info_entry(table, slot, entry);
  Put_page_info_entry(table, kNvramPageInfoSelfSlot,
                      {kNvramPageInfoMark, kNvramPageInfoBytes, entry.date, entry.time});
}

// ---- Cache files ----------------------------------------------------------------------

const char* Get_nvram_cache_file_name(int32_t slot) {
  static const char* const kNames[kNvramPageInfoSlots] = {
      "bindata_0.bin", "bindata_1.bin", "bindata_2.bin", "bindata_3.bin", "bindata_4.bin", "bindata_5.bin",
      "bindata_6.bin", "bindata_7.bin", "bindata_8.bin", "bindata_9.bin", "bindata_10.bin"};
  return slot >= 0 && slot < kNvramPageInfoSlots ? kNames[slot] : nullptr;
}

namespace {
struct Cache_file {
  FILE* f;
  Cache_file(int32_t slot, const char* mode) {
    const char* name = Get_nvram_cache_file_name(slot);
    f = name ? Open_app_file(name, mode) : nullptr;
  }
  ~Cache_file() {
    if (f) std::fclose(f);
  }
  bool header(Nvram_page_info_entry* e) {
    uint8_t h[kNvramCacheHeaderBytes];
    if (f == nullptr || std::fread(h, 1, sizeof h, f) != sizeof h) return false;
    *e = decode(h);
    return true;
  }
};
}  // namespace

int32_t Check_nvram_cache_file(int32_t slot, const Nvram_page_info_entry& entry, int32_t* count) {
  if (!Is_page_info_entry_valid(entry)) return 0;
  Cache_file file(slot, "rb");
  Nvram_page_info_entry e;
  if (!file.header(&e) || !(e == entry)) return 0;
  if (count) *count = static_cast<int32_t>(e.count);
  return 1;
}

int32_t Read_nvram_cache_file(int32_t slot, void* buffer, int32_t buffer_size, int32_t* count) {
  Cache_file file(slot, "rb");
  Nvram_page_info_entry e;
  if (!file.header(&e) || buffer == nullptr || buffer_size < 0) return 0;
  // The count comes from the file: never more than the caller's buffer, and
  // a file cut short is no copy of the table.
  if (e.count > static_cast<uint32_t>(buffer_size)) return 0;
  if (std::fread(buffer, 1, e.count, file.f) != e.count) return 0;
  if (count) *count = static_cast<int32_t>(e.count);
  return 1;
}

int32_t Write_nvram_cache_file(int32_t slot, const Nvram_page_info_entry& entry, const void* data, int32_t data_size) {
  if (Get_nvram_cache_file_name(slot) == nullptr || data_size < 0 || entry.count > static_cast<uint32_t>(data_size) ||
      (entry.count > 0 && data == nullptr))
    return 0;
  Cache_file file(slot, "wb");
  if (file.f == nullptr) return 0;
  uint8_t h[kNvramCacheHeaderBytes];
  encode(h, entry);
  const bool ok = std::fwrite(h, 1, sizeof h, file.f) == sizeof h &&
                  std::fwrite(data, 1, entry.count, file.f) == entry.count;
  return ok ? 1 : 0;
}

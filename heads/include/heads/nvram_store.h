#pragma once
// The NVRAM page store of the newer camera heads: which table id lives
// where (one table of rows that every map and dispatcher reads), the page
// info table that records every table written, and the cache files
// "bindata_%d.bin" beside the host program.
//
// NVRAM layout: eight 64 KB pages, page n at n << 16; page-info slots 0..7
// are the pages, slots 8..10 the areas of the Yarvane timing-generator
// memory.
#include <cstdint>

// ---- Table ids ------------------------------------------------------------------------
enum Nvram_table_id : int32_t {
  kNvramTableStatus = 1,
  kNvramTableDefaults = 2,
  kNvramTableDefectMap = 3,
  kNvramTableIntrapixel = 4,
  kNvramTableDacOffsets = 5,
  kNvramTablePageInfo = 6,
  kNvramTableRawPage = 90,  // 90 + n: raw page n
};

// Where a table's bytes go.
enum class Nvram_route : uint8_t {
  Command,          // the command method at the row's address
  TimingGenerator,  // the family's timing-generator memory (the row's address is inside it)
};

// One table id: the product types whose map knows it (none: the generic
// map, known to every type), the generic id it stands for or its own
// address, its page-info slot, its name in the logs and its route.
struct Nvram_table_row {
  int32_t id;
  int32_t types[2];
  int32_t generic_id;
  int32_t address;
  int32_t slot;
  const char* name;
  Nvram_route route;
};

// Every row, generic rows first.
const Nvram_table_row* Nvram_table_rows(int32_t* count);
// The generic map: 1 and the address, or 0 for an id it does not know.
int32_t Map_nvram_table_id_Common(int32_t id, int32_t* address);
// The map of a product type: the family's ids, then the generic ones (type
// 27 and any type without family rows: the generic map only). 1 and the
// address (and the row that decided, when asked), or 0.
int32_t Map_nvram_table_id_by_type(int32_t product_type, int32_t id, int32_t* address,
                                   const Nvram_table_row** row = nullptr);
int32_t Map_nvram_table_id_Dasku(int32_t id, int32_t* address);
int32_t Map_nvram_table_id_Yarvane(int32_t id, int32_t* address);
int32_t Map_nvram_table_id_Gv10P(int32_t id, int32_t* address);
int32_t Map_nvram_table_id_Zor_V(int32_t id, int32_t* address);
int32_t Map_nvram_table_id_Gulta(int32_t id, int32_t* address);
int32_t Map_nvram_table_id_Zor1D(int32_t id, int32_t* address);
int32_t Map_nvram_table_id_SkvLN(int32_t id, int32_t* address);
// The page-info slot of a table of a product type (27..36), or -1.
int32_t Get_nvram_table_page(int32_t product_type, int32_t id);
// 0..7 for the page addresses 0x00000..0x70000, else -1.
int32_t Get_nvram_page_of_address(int32_t address);
// The 14-character log name of a table id ("?" for ids without one).
const char* Get_nvram_table_name(int32_t id);

// ---- Page info table ------------------------------------------------------------------
constexpr int32_t kNvramPageInfoBytes = 192;
constexpr int32_t kNvramPageInfoSlots = 11;
constexpr int32_t kNvramPageInfoEntryBytes = 16;
constexpr int32_t kNvramPageInfoSelfSlot = 6;
constexpr uint16_t kNvramPageInfoMark = 0x900D;
constexpr int32_t kNvramPageInfoAddress = 0x60000;
// Writes of 1..65534 bytes are recorded.
constexpr int32_t kNvramLargestRecorded = 65534;

struct Nvram_page_info_entry {
  uint16_t checksum = 0;
  uint32_t count = 0;
  uint16_t date = 0;
  uint16_t time = 0;
  bool operator==(const Nvram_page_info_entry&) const = default;
};
// XOR of the count / 2 little-endian words (an odd last byte does not count).
uint16_t Nvram_checksum(const void* data, int32_t count);
Nvram_page_info_entry Get_page_info_entry(const uint8_t* table, int32_t slot);
// Sets the first 10 bytes of the entry; its last 6 bytes stay as they are.
void Put_page_info_entry(uint8_t* table, int32_t slot, const Nvram_page_info_entry& entry);
bool Is_page_info_entry_valid(const Nvram_page_info_entry& entry);
// Records a write into a 192-byte table image: the header words 1, 0, 11,
// 16, the entry of the slot and entry 6 (0x900D, 192) with the same date
// and time. The reserved header words stay as they are.
void Record_page_info_entry(uint8_t* table, int32_t slot, const Nvram_page_info_entry& entry);

// ---- Cache files ----------------------------------------------------------------------
constexpr int32_t kNvramCacheHeaderBytes = 10;
// "bindata_%d.bin" for slots 0..10, else null.
const char* Get_nvram_cache_file_name(int32_t slot);
// 1 when the cache file of the slot opens and its header equals the entry
// (which must be valid); the byte count then goes to count.
int32_t Check_nvram_cache_file(int32_t slot, const Nvram_page_info_entry& entry, int32_t* count);
// The file's bytes into a buffer of buffer_size bytes: 1 and the count, or
// 0 when the file is missing, its count is larger than the buffer, or the
// file is shorter than its count.
int32_t Read_nvram_cache_file(int32_t slot, void* buffer, int32_t buffer_size, int32_t* count);
// Creates or overwrites the file: the entry as header, then entry.count
// bytes of data. 0 (and no file) when data_size holds fewer bytes than that.
int32_t Write_nvram_cache_file(int32_t slot, const Nvram_page_info_entry& entry, const void* data,
                               int32_t data_size);

// ---- The store of a camera-head object ---------------------------------------------
struct Controller_object;

// The timing-generator memory transfer of the family that has one (ids
// routed to Nvram_route::TimingGenerator); 0 while none is set.
using Nvram_tg_transfer = int32_t (*)(Controller_object* o, int32_t id, int32_t address, void* data,
                                      int32_t count, bool write);
void Set_nvram_tg_transfer(Nvram_tg_transfer transfer);

// Slots 397 and 398 (declared with the base): bytes of one table at its
// address + offset, by the map of the object's product type; a good
// transfer posts marker 1 or 2, a write is recorded in the page info table.
int32_t Write_nvram_page_info(Controller_object* o, int32_t table, const void* data, int32_t count);
int32_t Store_nvram_page_info_entry(Controller_object* o, int32_t slot, uint16_t checksum, uint32_t count,
                                    uint16_t date, uint16_t time);
// 1 when the slot is below 11, the read succeeded and the entry is valid.
int32_t Read_nvram_page_info(Controller_object* o, int32_t slot, uint16_t* checksum, uint32_t* count,
                             uint16_t* date, uint16_t* time);
int32_t Read_nvram_page_info_header(Controller_object* o, uint8_t* header16);
int32_t Clear_nvram_page_info_entry(Controller_object* o, int32_t slot);

// Cache files of a table id ("LoadFromBinFile", private byte 1484).
int32_t Read_nvram_cache_header(Controller_object* o, int32_t table, int32_t* count);
// The file's bytes into a buffer of buffer_size bytes (refused when they do not fit).
int32_t Read_nvram_cache(Controller_object* o, int32_t table, void* buffer, int32_t buffer_size);
// Header from the slot's entry as it stands in NVRAM; data holds data_size bytes.
int32_t Write_nvram_cache(Controller_object* o, int32_t table, const void* data, int32_t data_size);
// The legacy status page (2048-byte buffer) from its valid cache file.
int32_t Read_status_page_from_cache(Controller_object* o, uint8_t* buffer);

// The legacy status page: set points, temperature offset and serial number
// (slot 395 is Read_nvram_info_Common, the same without the error cell).
int32_t Read_nvram_info_with_error(Controller_object* o, int32_t* error);
// At open of a real head: the legacy page, then the family's table loader
// (private word 364) with all flags.
int32_t Load_constants_and_tables_by_type(Controller_object* o, int32_t* error);
// The table loader of a family without its own (private word 364): bit 2
// loads the DAC offsets table (its result); other bits have nothing to load.
int32_t Load_nvram_tables_Common(Controller_object* o, uint32_t flags);
int32_t Erase_nvram_bulk(Controller_object* o);
int32_t Erase_nvram_page(Controller_object* o, int32_t page);
// A family's Write_/Read_/Erase_nvram_table: an id the object's type does
// not map answers 0 and touches nothing; else slots 397/398 or the page erase.
int32_t Write_nvram_table_by_type(Controller_object* o, int32_t table, int32_t offset, const void* data, int32_t n);
int32_t Read_nvram_table_by_type(Controller_object* o, int32_t table, int32_t offset, void* data, int32_t n);
int32_t Erase_nvram_table_by_type(Controller_object* o, int32_t table);

constexpr int32_t kLegacyTemperatureItem = 0x2038;
constexpr int32_t kLegacyTemperatureOffsetItem = 0x20C6;
constexpr int32_t kLegacySerialItem = 0xE006;

// The intrapixel data base in NVRAM: loading it at open, taking the block of
// the current ADC speed, the block layouts of the types, the data file names
// and platform codes, the labels of the read-back listing.
#include <cstdint>
#include <cstring>

#include "core/memory.h"
#include "heads/heads.h"
#include "heads/intrapixel_db.h"
#include "heads/nvram_store.h"

namespace {

using O = Controller_object;

// Type 27, the common base row, is not included.
bool head_type(int32_t type) { return type >= 28 && type <= 36; }

void set_error(int32_t* error, int32_t code) {
  if (error != nullptr) *error = code;
}

// Puts the value together from single bytes, low byte first, so the position in the buffer needs
// no alignment.
uint16_t u16_at(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t u32_at(const uint8_t* p) { return u16_at(p) | (static_cast<uint32_t>(u16_at(p + 2)) << 16); }

// The table of a data base (from byte 12 on): block count, offsets, sizes.
constexpr int32_t kTableOffsets = 2;
// Byte 34 follows from the table before it: 2 bytes of count and 8 offsets of 4 bytes.
constexpr int32_t kTableSizes = 34;

// A label's position is the index of its header word. The order must agree with
// Get_intrapixel_layout: "IP MjrVer" is entry 9 here, and the layout gives 9 as the major index of
// type 28.
const char* const kFieldsDasku[] = {" PBC Type", "     #PBC", "  #EndPBC", "#SkpBfPBC", "HPrescale",
                                    "VPreScl 0", "VPreScl 1", "VPreScl 2", "VPreScl 3", "IP MjrVer",
                                    "IP MnrVer", "#IdleInst", " ADC Rate", "RdOt Port"};
const char* const kFieldsYarvane[] = {" PBC Type", "     #PBC", "  #EndPBC", "#SkpBfPBC", "HPrescale",
                                      "IP MjrVer", "IP MnrVer", " ADC Rate", "RdOt Port"};
// Serves types 30 and 32. The version labels are entries 10 and 11, as in the layout.
const char* const kFieldsGulta[] = {" PBC Type", "     #PBC", "  #EndPBC", "#SkpBfPBC", "#IdleInst",
                                    "HPrescale", "VPreScl 0", "VPreScl 1", "VPreScl 2", "VPreScl 3",
                                    "IP MjrVer", "IP MnrVer", " ADC Rate", "RdOt Port"};
const char* const kFieldsZor1D[] = {"IP MjrVer", "IP MnrVer", " ADC rate"};
const char* const kFieldsSkvLN[] = {"IP MjrVer", "IP MnrVer", "VPreScl 0", "VPreScl 1"};
const char* const kFieldsDaskuHs[] = {" PBC Type", "     #PBC", "  #EndPBC", "#SkpBfPBC", "#IdleInst",
                                      "HPrescale", "RdOt Port", " ADC Rate", "VPreScl 0", "VPreScl 1",
                                      "VPreScl 2", "VPreScl 3", "IP MjrVer", "IP MnrVer"};
const char* const kFieldsZorV[] = {"IP MjrVer", "IP MnrVer", " ADC rate", "RdOt Port",
                                   "VPreScl 0", "VPreScl 1", "VPreScl 2"};

// Differs from the 11-entry table by IXH_IDLE at index 6, so all names behind it are shifted by
// one between the two.
const char* const kRoutines12[] = {"IXH_DMY  ", "IXH_SKIP ", "IXH_NRML ", "IXH_BEGGP", "IXH_GROUP", "IXH_ENDGP",
                                   "IXH_IDLE ", "IXV_VSTUP", "IXV_DMY  ", "IXV_VS_1 ", "IXV_VS_2 ", "IXV_VS_3 "};
const char* const kRoutines11[] = {"IXH_DMY  ", "IXH_SKIP ", "IXH_NRML ", "IXH_BEGGP", "IXH_GROUP", "IXH_ENDGP",
                                   "IXV_VSTUP", "IXV_DMY  ", "IXV_VS_1 ", "IXV_VS_2 ", "IXV_VS_3 "};
const char* const kRoutinesYarvane[] = {"IXH_DMY  ", "IXH_SKIP ", "IXH_NRML ", "IXH_BEGGP", "IXH_GROUP", "IXH_ENDGP",
                                        "IXV_DMY  ", "IXV_VS_1 ", "IXV_VS_2 ", "IXV_VS_3 ", "IXV_VSTUP", "IXV_DF1  ",
                                        "IXV_DF2  ", "IXV_DF3  ", "IXV_HZEN ", "IXV_EXDN ", "IXV_DGCLR"};
const char* const kRoutinesZor1D[] = {"IXH_DMY  ", "IXH_SKIP ", "IXH_NRML ", "IXH_BNRML", "IXH_ENRML"};
const char* const kRoutinesSkvLN[] = {"IXH_DMY  ", "IXH_SKIP ", "IXH_NRML ", "IXV_DMY  ", "IXV_VS   ", "IXV_FSYNC"};
// Word 9 of the Dasku-HS record has no routine.
const char* const kRoutinesDaskuHs[] = {"IXH_DMY  ", "IXH_SKIP ", "IXH_NRML ", "IXH_BEGGP", "IXH_GROUP",
                                        "IXH_ENDGP", "IXH_IDLE ", "IXV_VSTUP", "IXV_DMY  ", "",
                                        "IXV_VS_1 ", "IXV_VS_2 ", "IXV_VS_3 "};
const char* const kRoutinesZorV[] = {"IXH_DMY  ", "IXH_SKIP ", "IXH_NRML ", "IXV_DMY  ", "IXV_VS   "};

// The count travels with the labels, since the arrays differ in length. Of takes it from the array
// type, so adding a label needs no second change.
struct Label_table {
  const char* const* labels;
  int32_t count;
};
template <size_t N>
constexpr Label_table Of(const char* const (&a)[N]) {
  return {a, static_cast<int32_t>(N)};
}

// The code major version of the last program built (type 28).
int16_t Last_code_major(const O* o) {
  // Copied from byte 92 of the private block, which must not be null here.
  int16_t v;
  std::memcpy(&v, static_cast<const unsigned char*>(o->private_block) + 92, 2);
  return v;
}

// End of a block counted from the start of the table: code bytes, then s and t words of two bytes
// each. Offset 0, size 100, s 16 and t 12 end 156 bytes behind the table. A negative value or an
// odd size gives INT64_MAX, which fails the range tests of the callers.
int64_t Block_end(int32_t offset, int32_t size, int32_t s, int32_t t) {
  if (offset < 0 || size < 0 || (size & 1) != 0) return INT64_MAX;
  return int64_t{kIntrapixelDbTableBytes} + offset + size + 2 * int64_t{s} + 2 * int64_t{t};
}

}  // namespace

// The end of the farthest block of a data base (from byte 12 on) whose
// block count is its first word; the table alone when it has no block;
// INT32_MAX when the count or a block is malformed.
int32_t Blocks_extent(Controller_object* o, int32_t major, const void* db, const int32_t* offsets,
                      const int32_t* sizes) {
  int32_t s = 0, t = 0;
  if (db == nullptr || !Get_intrapixel_layout(o, major, &t, nullptr, &s, nullptr, nullptr)) return INT32_MAX;
  const int32_t n = u16_at(static_cast<const uint8_t*>(db));
  if (n > kIntrapixelDbMaxBlocks) return INT32_MAX;
  int64_t end = kIntrapixelDbTableBytes;
  for (int32_t k = 0; k < n; ++k) {
    const int64_t e = Block_end(offsets[k], sizes[k], s, t);
    // Covers both malformed blocks and ends too large for the 32-bit result.
    if (e > INT32_MAX) return INT32_MAX;
    if (e > end) end = e;
  }
  return static_cast<int32_t>(end);
}

// ---- Names and codes ----------------------------------------------------------------

const char* Get_intrapixel_dat_name(int32_t type) {
  switch (type) {
    case 28: return "dk2b.dat";
    case 29: return "yarvane3b.dat";
    case 30: return "gv10pb.dat";
    case 31:
    case 36: return "zorvb.dat";
    case 32: return "gultab.dat";
    case 33: return "zor1db.dat";
    case 34: return "skvlnb.dat";
    case 35: return "daskuhsb.dat";
    default: return nullptr;
  }
}

// Type 28 gives 11 and type 36 gives 19; the next function is the inverse. Values outside the
// range give 0 in both.
int32_t Get_platform_code(int32_t type) { return head_type(type) ? type - 17 : 0; }
int32_t Get_product_of_platform(int32_t platform) { return platform >= 11 && platform <= 19 ? platform + 17 : 0; }

const char* Get_intrapixel_header_field_name(O* o, int32_t index) {
  // An unsupported type gives an empty label, whereas an index past the end for a supported type
  // gives "(spare)" below.
  if (o == nullptr || !head_type(o->controller_type)) return "";
  Label_table t{};
  switch (o->controller_type) {
    case 28: t = Of(kFieldsDasku); break;
    case 29: t = Of(kFieldsYarvane); break;
    case 30:
    case 32: t = Of(kFieldsGulta); break;
    case 33: t = Of(kFieldsZor1D); break;
    case 34: t = Of(kFieldsSkvLN); break;
    case 35: t = Of(kFieldsDaskuHs); break;
    default: t = Of(kFieldsZorV); break;  // 31, 36
  }
  return index >= 0 && index < t.count ? t.labels[index] : "  (spare)";
}

const char* Get_intrapixel_routine_name(O* o, int32_t index) {
  Label_table t{};
  const int32_t type = o != nullptr ? o->controller_type : 0;
  switch (type) {
    // The names must fit the program that was built last, so type 28 chooses by its major version.
    case 28: t = Last_code_major(o) > 1 ? Of(kRoutines12) : Of(kRoutines11); break;
    case 30:
    case 32: t = Of(kRoutines12); break;
    case 29: t = Of(kRoutinesYarvane); break;
    case 33: t = Of(kRoutinesZor1D); break;
    case 34: t = Of(kRoutinesSkvLN); break;
    case 35: t = Of(kRoutinesDaskuHs); break;
    case 31:
    case 36: t = Of(kRoutinesZorV); break;
    default: break;
  }
  // The empty name at index 9 of the type 35 table is treated like an index out of range. A null
  // object leaves the table empty and ends here too.
  return index >= 0 && index < t.count && t.labels[index][0] != '\0' ? t.labels[index] : "IX???    ";
}

// ---- Layouts ------------------------------------------------------------------------------

int32_t Get_intrapixel_mode(O* o) {
  // The result is handed out as r by Get_intrapixel_layout. For type 28 it depends on the last
  // program built, so it can change while the camera is open.
  switch (o != nullptr ? o->controller_type : 0) {
    case 28: return Last_code_major(o) > 1 ? 7 : 6;
    case 29: return 6;
    case 30:
    case 32:
    case 35: return 7;
    case 31:
    case 34:
    case 36: return 3;
    case 33: return 5;
    default: return 0;
  }
}

int32_t Get_intrapixel_layout(O* o, int32_t major, int32_t* t, int32_t* r, int32_t* s, int32_t* major_index,
                              int32_t* minor_index) {
  // On a return of 0 none of the outputs has been written; on success null outputs are skipped.
  if (o == nullptr) return 0;
  int32_t lt = 0, ls = 0, mj = 0, mn = 0;
  switch (o->controller_type) {
    case 28: lt = major < 2 ? 11 : 12, ls = 16, mj = 9, mn = 10; break;
    // For type 29 the sizes change at different versions: major 1 gives 16 and 8, major 2 gives 16
    // and 10, major 3 gives 17 and 10.
    case 29: lt = major > 2 ? 17 : 16, ls = major < 2 ? 8 : 10, mj = 5, mn = 6; break;
    case 30:
    case 32: lt = 12, ls = 16, mj = 10, mn = 11; break;
    case 33: lt = 8, ls = 4, mj = 0, mn = 1; break;
    case 34: lt = 7, ls = 5, mj = 0, mn = 1; break;
    case 35: lt = 13, ls = 16, mj = 12, mn = 13; break;
    case 31:
    case 36: lt = 5, ls = 7, mj = 0, mn = 1; break;
    default: return 0;
  }
  if (t) *t = lt;
  // Taken from the last program built, not from the major argument.
  if (r) *r = Get_intrapixel_mode(o);
  if (s) *s = ls;
  if (major_index) *major_index = mj;
  if (minor_index) *minor_index = mn;
  return 1;
}

int32_t Get_intrapixel_code_size(const uint16_t* code, int32_t r) {
  if (code == nullptr) return 0;
  int32_t words = 0;
  // Walks r blocks, each a length word and its data. With r 2 and lengths 3 and 5, words goes from
  // 0 to 4 to 10 and the result is 20 bytes. No buffer size is known here, so the code passed in
  // must hold r complete blocks.
  for (int32_t i = 0; i < r; ++i) words += code[words] + 1;
  return 2 * words;
}

int32_t Get_adc_index(O* o) {
  // A negative result is rejected as a block index by Get_intrapixel_code_from_nvram.
  if (o == nullptr || !head_type(o->controller_type)) return -7;
  const Head_family_row* row = Head_family_of(o);
  // A family hook takes precedence over the position of the current speed in the rate mask.
  if (row != nullptr && row->get_adc_index != nullptr) return row->get_adc_index(o);
  return Find_adc_rate_index(static_cast<uint32_t>(o->speed_mask), o->controller_speed);
}

// ---- Reading and loading ---------------------------------------------------------------

int32_t Read_intrapixel_db_header(O* o, int32_t* major, int32_t* minor, int32_t* size, int32_t* block_count,
                                  int32_t* error) {
  // Cleared first, so after the call the code belongs to this call alone.
  set_error(error, 0);
  uint8_t h[kIntrapixelDbHeaderBytes];
  if (o == nullptr || call_slot<int32_t>(o, kRead_nvram, int32_t{kNvramTableIntrapixel}, int32_t{0},
                                         static_cast<void*>(h), int32_t{sizeof h}) == 0) {
    set_error(error, kIpxDbReadFailed);
    return 0;
  }
  if (u16_at(h) != kIntrapixelDbMarker) {
    set_error(error, kIpxDbBadMarker);
    return 0;
  }
  const uint32_t n = u32_at(h + 8);
  // Byte 12 is already the first word of the table, the same count Read_intrapixel_db finds at the
  // start of its buffer.
  const int32_t count = u16_at(h + 12);
  // The table must fit the page behind its 12 header bytes and hold the
  // block count and both tables; more than 8 blocks cannot be described.
  if (n < static_cast<uint32_t>(kIntrapixelDbTableBytes) ||
      n > static_cast<uint32_t>(kIntrapixelDbPageBytes - kIntrapixelDbSizeOffset) ||
      count > kIntrapixelDbMaxBlocks) {
    set_error(error, kIpxDbBadArguments);
    return 0;
  }
  // Outputs are written once all tests have passed, so a failure leaves the caller's values alone.
  if (major) *major = u16_at(h + 4);
  if (minor) *minor = u16_at(h + 6);
  if (size) *size = static_cast<int32_t>(n);
  if (block_count) *block_count = count;
  return 1;
}

int32_t Read_intrapixel_db(O* o, int32_t size, void* buffer, int32_t* offsets, int32_t* sizes, int32_t* error) {
  set_error(error, 0);
  if (o == nullptr || size < kIntrapixelDbTableBytes || buffer == nullptr) {
    set_error(error, kIpxDbBadArguments);
    return 0;
  }
  // Skips the header, so byte 0 of the buffer is the block count. The buffer must hold size bytes.
  if (call_slot<int32_t>(o, kRead_nvram, int32_t{kNvramTableIntrapixel}, int32_t{kIntrapixelDbSizeOffset}, buffer,
                         size) == 0) {
    set_error(error, kIpxDbReadFailed);
    return 0;
  }
  const auto* b = static_cast<const uint8_t*>(buffer);
  // Tested again because this count comes from a new read, and the function can be called without
  // the header check.
  if (u16_at(b) > kIntrapixelDbMaxBlocks) {
    set_error(error, kIpxDbBadArguments);
    return 0;
  }
  // All entries are copied whatever the count says; callers must look at the count before using
  // one.
  for (int k = 0; k < kIntrapixelDbMaxBlocks; ++k) {
    if (offsets) offsets[k] = static_cast<int32_t>(u32_at(b + kTableOffsets + 4 * k));
    if (sizes) sizes[k] = static_cast<int32_t>(u32_at(b + kTableSizes + 4 * k));
  }
  return 1;
}

int32_t Load_intrapixel_db_from_nvram(O* o, int32_t* error) {
  set_error(error, 0);
  if (o == nullptr || o->private_block == nullptr) {
    set_error(error, kIpxDbBadArguments);
    return 0;
  }
  int32_t major = 0, size = 0;
  // Nothing has been changed yet, so a bad header leaves a data base loaded earlier in place.
  if (!Read_intrapixel_db_header(o, &major, nullptr, &size, nullptr, error)) return 0;
  Camera_private_block* p = private_block(o);
  p->intrapixel_db_major = static_cast<int16_t>(major);
  // From here on the old data base is gone, and a later failure leaves the camera with none.
  if (p->intrapixel_db != nullptr) Free_memory(p->intrapixel_db);
  p->intrapixel_db = Alloc_memory(static_cast<uint32_t>(size));
  // Cleared before the first failure can return, so offsets of the old data base do not outlive
  // it.
  for (int k = 0; k < kIntrapixelDbMaxBlocks; ++k) p->intrapixel_block_offsets[k] = p->intrapixel_code_sizes[k] = 0;
  if (p->intrapixel_db == nullptr) {
    set_error(error, kIpxDbNoMemory);
    return 0;
  }
  // Held locally until the blocks have been checked, and copied to the private block at the end.
  int32_t offsets[kIntrapixelDbMaxBlocks], sizes[kIntrapixelDbMaxBlocks];
  if (!Read_intrapixel_db(o, size, p->intrapixel_db, offsets, sizes, error)) {
    // A data base that could not be read in whole is not kept.
    Free_memory(p->intrapixel_db);
    p->intrapixel_db = nullptr;
    return 0;
  }
  // Every block must lie inside what was read; a data base that does not
  // hold its own blocks is not kept.
  if (Blocks_extent(o, major, p->intrapixel_db, offsets, sizes) > size) {
    Free_memory(p->intrapixel_db);
    p->intrapixel_db = nullptr;
    set_error(error, kIpxDbBadArguments);
    return 0;
  }
  std::memcpy(p->intrapixel_block_offsets, offsets, sizeof offsets);
  std::memcpy(p->intrapixel_code_sizes, sizes, sizeof sizes);
  return 1;
}

int32_t Extract_intrapixel_code(O* o, int32_t k, int32_t major, const void* db, int32_t db_size,
                                const int32_t* offsets, const int32_t* sizes, uint16_t* code, int32_t code_bytes,
                                uint16_t* summary, uint16_t* state_counts, int32_t* error) {
  set_error(error, 0);
  int32_t t = 0, s = 0;
  if (o == nullptr || db == nullptr || offsets == nullptr || sizes == nullptr || k < 0 ||
      k >= kIntrapixelDbMaxBlocks || !Get_intrapixel_layout(o, major, &t, nullptr, &s, nullptr, nullptr)) {
    set_error(error, kIpxDbBadArguments);
    return 0;
  }
  // Offsets count from the end of the table, not from the start of the data base.
  const int64_t start = int64_t{kIntrapixelDbTableBytes} + offsets[k];
  const int64_t n = sizes[k];
  // Tests the whole block, including the parts the caller did not ask for. The size of the code
  // buffer matters only when there is one.
  if (Block_end(offsets[k], sizes[k], s, t) > db_size ||
      (code != nullptr && n > code_bytes)) {
    set_error(error, kIpxDbBadArguments);
    return 0;
  }
  const auto* b = static_cast<const uint8_t*>(db) + start;
  if (code) std::memcpy(code, b, static_cast<size_t>(n));
  if (summary) std::memcpy(summary, b + n, 2 * static_cast<size_t>(s));
  // The three parts lie one behind the other. With 100 code bytes and s 16, the summary starts at
  // byte 100 of the block and the state counts at 132. Both targets must have room for the s and t
  // words of the layout, as no sizes are passed for them.
  if (state_counts) std::memcpy(state_counts, b + n + 2 * s, 2 * static_cast<size_t>(t));
  return 1;
}

int32_t Get_intrapixel_code_from_nvram(O* o, uint16_t* code, int32_t code_bytes, uint16_t* summary,
                                       uint16_t* state_counts) {
  if (o == nullptr || o->private_block == nullptr) return 0;
  Camera_private_block* p = private_block(o);
  if (p->intrapixel_db == nullptr) return 0;
  // The count at the start of the data base limits the index, because the offset table also has
  // entries for unused blocks.
  const int32_t n = u16_at(static_cast<const uint8_t*>(p->intrapixel_db));
  // Blocks are stored in the order of the ADC rate index, so the current speed selects the block.
  // The -7 of an unsupported type is refused below.
  const int32_t k = Get_adc_index(o);
  if (k < 0 || k >= n) return 0;
  // The loaded blocks were checked against the loaded size.
  const int32_t extent = Blocks_extent(o, p->intrapixel_db_major, p->intrapixel_db, p->intrapixel_block_offsets,
                                       p->intrapixel_code_sizes);
  // The extent stands in for the loaded size, which the load does not store. Failures show only as
  // a return of 0, since no error pointer is passed.
  return Extract_intrapixel_code(o, k, p->intrapixel_db_major, p->intrapixel_db, extent,
                                 p->intrapixel_block_offsets, p->intrapixel_code_sizes, code, code_bytes, summary,
                                 state_counts);
}

// Nothing here drops the copy in the private block, so code can still be taken from it after the
// erase.
int32_t Erase_intrapixel_page(O* o) { return Erase_nvram_page(o, kIntrapixelDbPage); }

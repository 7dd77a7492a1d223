// NVRAM regions and page files of the camera heads: fill a region with one
// byte, dump a region, save a page into "@@NVRAM%d.BIN" and load it back;
// and the two-pass table reading that every table tool shares.
#include <algorithm>
#include <cstdio>
#include <memory>
#include <new>
#include <string>

#include "core/controller_object.h"
#include "diag/nvram_tools.h"
#include "diag/report_files.h"
#include "heads/nvram_protocol.h"
#include "heads/nvram_store.h"
#include "nvram_tools_common.h"

namespace nvram_tools {

int32_t Region_size(const Controller_object* o, int32_t* size) {
  const uint32_t n = static_cast<uint32_t>(o->Diag_argument_cells[2]);
  if (n > kNvramBytes) return kToolNumBytes;
  *size = n == 0 ? kDefaultRegionBytes : static_cast<int32_t>(n);
  return kToolOk;
}

Bytes Allocate_bytes(int32_t n) {
  return Bytes(n > 0 ? new (std::nothrow) uint8_t[static_cast<size_t>(n)] : nullptr);
}

int32_t Write_table(Controller_object* o, int32_t table, int32_t offset, const void* data, int32_t n) {
  return call_slot<int32_t>(o, kWrite_nvram, table, offset, data, n);
}

int32_t Read_table(Controller_object* o, int32_t table, int32_t offset, void* data, int32_t n) {
  return call_slot<int32_t>(o, kRead_nvram, table, offset, data, n);
}

}  // namespace nvram_tools

using namespace nvram_tools;

int32_t Read_table_words(Table_word_reader reader, const void* context, uint16_t** words, int32_t* count) {
  *words = nullptr;
  *count = 0;
  int32_t n = 0;
  int32_t code = reader(context, nullptr, &n);
  if (code != 0) return Map_table_error_code(code, nullptr);
  if (n <= 0) return kToolOk;
  std::unique_ptr<uint16_t[]> buffer(new (std::nothrow) uint16_t[static_cast<size_t>(n)]);
  if (buffer == nullptr) return kToolMemAlloc;
  int32_t second = n;
  code = reader(context, buffer.get(), &second);
  if (code != 0) return Map_table_error_code(code, nullptr);
  *words = buffer.release();
  *count = n;
  return kToolOk;
}

int32_t Write_nvram_fill_pattern(Controller_object* o, uint8_t fill) {
  int32_t size = 0;
  if (const int32_t r = Region_size(o, &size); r != kToolOk) return r;
  Bytes buffer = Allocate_bytes(size);
  if (buffer == nullptr) return kToolMemAlloc;
  std::fill(buffer.get(), buffer.get() + size, fill);
  return Write_table(o, Cell(o, 181), Cell(o, 182), buffer.get(), size) ? kToolOk : kToolSendSysid;
}

int32_t Read_nvram_dump(Controller_object* o, const char* file_name) {
  int32_t size = 0;
  if (const int32_t r = Region_size(o, &size); r != kToolOk) return r;
  Bytes buffer = Allocate_bytes(size);
  if (buffer == nullptr) return kToolMemAlloc;
  const int32_t table = Cell(o, 181), offset = Cell(o, 182);
  if (!Read_table(o, table, offset, buffer.get(), size)) return kToolReadSysid;
  Write_located_hex_dump(file_name, 0, 2, table, offset, buffer.get(), size);
  return kToolOk;
}

namespace {

std::string Page_file_name(int32_t page) {
  char name[32];
  std::snprintf(name, sizeof name, "@@NVRAM%d.BIN", page);
  return name;
}

}  // namespace

int32_t Dump_nvram_page_to_file(Controller_object* o) {
  const int32_t page = Cell(o, 182);
  const int32_t count = Cell(o, 183);
  if (count <= 0) return kToolNoData;
  if (count > kNvramPageBytes) return kToolPageSize;
  Bytes buffer = Allocate_bytes(count);
  if (buffer == nullptr) return kToolMemAlloc;
  if (!Read_table(o, kNvramTableRawPage + page, 0, buffer.get(), count)) return kToolReadSysid;
  // Erased NVRAM at the end of the page is not saved.
  int32_t n = count;
  while (n > 0 && buffer[n - 1] == 0xFF) --n;
  if (n == 0) return kToolNoData;
  FILE* f = Open_app_file(Page_file_name(page).c_str(), "wb");
  if (f == nullptr) return kToolFileOpenW;
  const uint8_t size[4] = {static_cast<uint8_t>(n), static_cast<uint8_t>(n >> 8), static_cast<uint8_t>(n >> 16),
                           static_cast<uint8_t>(n >> 24)};
  std::fwrite(size, 1, 4, f);
  std::fwrite(buffer.get(), 1, static_cast<size_t>(n), f);
  std::fclose(f);
  o->Diag_argument_cells[3] = n;
  return kToolOk;
}

int32_t Load_nvram_page_from_file(Controller_object* o) {
  const int32_t page = Cell(o, 182);
  FILE* f = Open_app_file(Page_file_name(page).c_str(), "rb");
  if (f == nullptr) return kToolFileOpenR;
  const int32_t result = [&]() {
    uint8_t size[4];
    if (std::fread(size, 1, 4, f) != 4) return kToolFileRead;
    const uint32_t n = size[0] | size[1] << 8 | size[2] << 16 | static_cast<uint32_t>(size[3]) << 24;
    if (n == 0) return kToolFileEmpty;
    // The count comes from the file: no more than one page is taken.
    if (n > static_cast<uint32_t>(kNvramPageBytes)) return kToolPageSize;
    const int32_t count = static_cast<int32_t>(n);
    Bytes buffer = Allocate_bytes(count);
    if (buffer == nullptr) return kToolMemAlloc;
    if (std::fread(buffer.get(), 1, n, f) != n) return kToolFileRead;
    if (!Write_table(o, kNvramTableRawPage + page, 0, buffer.get(), count)) return kToolSendSysid;
    o->Diag_argument_cells[3] = count;
    return kToolOk;
  }();
  std::fclose(f);
  return result;
}

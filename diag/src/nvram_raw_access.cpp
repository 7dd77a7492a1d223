// Diagnostic codes 50 and 51 of the newer camera heads: erase a page or the
// whole NVRAM and time it, save and load page files; write test patterns
// into any NVRAM region and dump any region.
#include <cstdio>
#include <cstring>

#include "core/controller_object.h"
#include "diag/diag_heads.h"
#include "diag/nvram_tools.h"
#include "diag/report_files.h"
#include "diag/timing_logs.h"
#include "heads/nvram_access.h"
#include "heads/nvram_store.h"
#include "nvram_tools_common.h"

using namespace nvram_tools;

namespace {

using O = Controller_object;

constexpr int32_t kOpErase = 1, kOpSave = 2, kOpLoad = 3;
constexpr uint32_t kPages = 8;
constexpr uint32_t kClampedCount = 0x800;

bool Page_file_op(int32_t op) { return op == kOpSave || op == kOpLoad; }
bool Valid_page(int32_t page) { return static_cast<uint32_t>(page) < kPages; }

}  // namespace

int32_t Set_diag_nvram_pages(O* o, int32_t code, int32_t value) {
  const int32_t op = Cell(o, 181);
  switch (code) {
    case 181:
      Cell(o, 181) = value;
      if (value == kOpErase) Cell(o, 182) = 0;
      if (Page_file_op(value)) {
        if (!Valid_page(Cell(o, 182))) Cell(o, 182) = 0;
        if (static_cast<uint32_t>(Cell(o, 183)) > static_cast<uint32_t>(kNvramPageBytes)) Cell(o, 183) = kClampedCount;
      }
      break;
    case 182:
    case 184:
      Cell(o, code) = value;
      break;
    case 183:
      if (!Page_file_op(op) || (value >= 1 && value <= kNvramPageBytes)) Cell(o, 183) = value;
      break;
    case 185:
      if (op == kOpErase) {
        const int32_t page = Cell(o, 182);
        Timed(o, [&] { return Valid_page(page) ? Erase_nvram_page(o, page) : Erase_nvram_bulk(o); });
        Cell(o, 185) = static_cast<int32_t>(Get_diag_elapsed_ms(o) + 0.5);
      } else if (op == kOpSave) {
        Cell(o, 185) = Valid_page(Cell(o, 182)) ? Dump_nvram_page_to_file(o) : kToolInvalidPage;
      } else if (op == kOpLoad) {
        Cell(o, 185) = Valid_page(Cell(o, 182)) ? Load_nvram_page_from_file(o) : kToolInvalidPage;
      } else {
        Cell(o, 185) = value;
      }
      break;
    default:
      break;
  }
  return 0;
}

int32_t Get_diag_nvram_pages(O* o, int32_t code, int32_t* value) {
  Get_diag_arguments(o, code, value);
  return 0;
}

int32_t Set_diag_nvram_raw_dump(O* o, int32_t code, int32_t value) {
  if (code >= 181 && code <= 183) Cell(o, code) = value;
  if (code == 184) Cell(o, 184) = Write_nvram_raw_dump(o, 1, value, "");
  if (code == 185) Cell(o, 185) = Write_nvram_raw_dump(o, 2, value, kRbNvramFile);
  return 0;
}

int32_t Get_diag_nvram_raw_dump(O* o, int32_t code, int32_t* value) {
  Get_diag_arguments(o, code, value);
  return 0;
}

namespace {

constexpr int32_t kRampNoVerify = -1, kRampVerify = -2, kDoublesNoVerify = -3, kDoublesVerify = -4;

bool Doubles(int32_t value) { return value == kDoublesNoVerify || value == kDoublesVerify; }

// Fills size bytes with the pattern of the value.
void Fill_pattern(uint8_t* b, int32_t size, int32_t value) {
  if (value == kRampNoVerify || value == kRampVerify) {
    for (int32_t i = 0; i < size; ++i) b[i] = static_cast<uint8_t>(i);
  } else if (Doubles(value)) {
    for (int32_t k = 0; k < size / 8; ++k) {
      const double d = k + 1.0;
      std::memcpy(b + 8 * k, &d, 8);
    }
  } else {
    std::memset(b, value & 0xFF, static_cast<size_t>(size));
  }
}

void Append_translation(const char* name, const uint8_t* b, int32_t size) {
  constexpr int32_t kWidth = 81;
  if (size < 8) return;
  FILE* f = Open_app_file(name, "a");
  if (f == nullptr) return;
  Write_rule_line(f, '=', kWidth, 0, 2, 1);
  std::fputs("Translate: ----- Bytes read ------  = Value in DOUBLE\n", f);
  Write_rule_line(f, '-', kWidth, 0, 0, 1);
  for (int32_t k = 0; k < size / 8; ++k) {
    std::fprintf(f, "     %4d: ", k + 1);
    for (int32_t i = 0; i < 8; ++i) std::fprintf(f, "%02X ", b[8 * k + i]);
    double d;
    std::memcpy(&d, b + 8 * k, 8);
    std::fprintf(f, " = %8.4f\n", d);
  }
  Write_rule_line(f, '=', kWidth, 0, 0, 1);
  std::fclose(f);
}

}  // namespace

int32_t Write_nvram_raw_dump(O* o, int32_t mode, int32_t value, const char* file_name) {
  const int32_t table = Cell(o, 181), offset = Cell(o, 182);
  int32_t size = 0;
  if (const int32_t r = Region_size(o, &size); r != kToolOk) return r;
  Bytes buffer = Allocate_bytes(size);
  if (buffer == nullptr) return kToolMemAlloc;
  if (mode == 2) {
    if (!Read_table(o, table, offset, buffer.get(), size)) return kToolReadSysid;
    Write_located_hex_dump(file_name, 0, 2, table, offset, buffer.get(), size);
    if (Doubles(value)) Append_translation(file_name, buffer.get(), size);
    return kToolOk;
  }
  if (mode != 1) return kToolOk;
  if (Doubles(value)) {
    if (size < 8) return kToolNumBytes;
    size = 8 * (size / 8);
  }
  Fill_pattern(buffer.get(), size, value);
  if (!Write_table(o, table, offset, buffer.get(), size)) return kToolSendSysid;
  if (value != kRampVerify && value != kDoublesVerify) return kToolOk;
  Bytes check = Allocate_bytes(size);
  if (check == nullptr) return kToolMemAlloc;
  if (!Read_table(o, table, offset, check.get(), size)) return kToolReadSysid;
  return std::memcmp(buffer.get(), check.get(), static_cast<size_t>(size)) == 0 ? kToolOk : kToolValueMismatch;
}

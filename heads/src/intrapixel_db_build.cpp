// The intrapixel data base: built from the family's data file through
// Brisk32 and written to NVRAM, and the ADC-rate masks read from a data file
// or from the data base.
#include <cstdio>
#include <cstring>

#include "core/memory.h"
#include "heads/heads.h"
#include "heads/intrapixel_db.h"
#include "heads/nvram_store.h"
#include "intrapixel/brisk.h"
#include "intrapixel/brisk_layout.h"
#include "platform/os.h"

namespace {

using O = Controller_object;

constexpr int32_t kParamAdcSpeed = 95;
constexpr int32_t kParamAmplifier = 219;
constexpr int32_t kParamReadoutPort = 228;
constexpr int32_t kDiagArgumentCopy = -2;
constexpr int32_t kBlocksRoom = kIntrapixelDbImageBytes - kIntrapixelDbBlocksOffset;

void set_error(int32_t* error, int32_t code) {
  if (error != nullptr) *error = code;
}

void put16(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
void put32(uint8_t* p, uint32_t v) {
  put16(p, v & 0xFFFFu);
  put16(p + 2, v >> 16);
}
uint16_t u16_at(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

// Reads of a data file, each checked against the file's end, so that no
// count read from the file moves a read past it.
class Bounded_file {
 public:
  explicit Bounded_file(const char* name) {
    if (name == nullptr || (f_ = os::open_host_file(name, "rb")) == nullptr) return;
    if (std::fseek(f_, 0, SEEK_END) == 0) size_ = std::ftell(f_);
    std::fseek(f_, 0, SEEK_SET);
  }
  ~Bounded_file() {
    if (f_ != nullptr) std::fclose(f_);
  }
  Bounded_file(const Bounded_file&) = delete;
  Bounded_file& operator=(const Bounded_file&) = delete;
  bool is_open() const { return f_ != nullptr; }
  bool word(int16_t& w) {
    uint8_t b[2];
    if (f_ == nullptr || pos_ + 2 > size_ || std::fread(b, 1, 2, f_) != 2) return false;
    pos_ += 2;
    w = static_cast<int16_t>(u16_at(b));
    return true;
  }
  bool skip_words(int64_t n) {
    if (f_ == nullptr || n < 0 || pos_ + 2 * n > size_) return false;
    pos_ += 2 * n;
    return std::fseek(f_, static_cast<long>(pos_), SEEK_SET) == 0;
  }

 private:
  FILE* f_ = nullptr;
  int64_t size_ = 0;
  int64_t pos_ = 0;
};

// The platform whose file layout and summary a product type uses: type 36
// shares the data file and layout of type 31.
int32_t Layout_platform(int32_t product_type) {
  const int32_t platform = Get_platform_code(product_type);
  return platform == 19 ? 14 : platform;
}

// The rate bit of a rate code (0 for a code without one).
uint32_t Rate_mask_bit(int32_t code) {
  const int32_t bit = Get_adc_rate_bit(code);
  return bit > 0 ? 1u << bit : 0u;
}

// Current value and description of a parameter through the dispatcher slots.
int32_t Get_long(O* o, int32_t code) {
  int32_t v = 0;
  call_slot<int32_t>(o, kGetLongParam, code, &v);
  return v;
}
int32_t Item_count(O* o, int32_t code) {
  Parameter_info info{};
  return call_slot<int32_t>(o, kIsAvail, code, &info) != 0 ? info.count : 0;
}

struct Build {
  O* o;
  uint8_t* image;
  const char* file_name;
  int32_t major;
  int32_t blocks = 0;      // blocks built
  int32_t block_bytes = 0; // bytes from byte 78
};

// Builds `count` blocks of the current ADC speed items with the pass value;
// 0 (and the error) when a program is refused or would not fit.
int32_t Build_intrapixel_db_blocks(Build& b, int32_t count, int32_t pass_value, int32_t* error) {
  int32_t t = 0, s = 0;
  if (!Get_intrapixel_layout(b.o, b.major, &t, nullptr, &s, nullptr, nullptr)) {
    set_error(error, kIpxDbNoLayout);
    return 0;
  }
  // Brisk32 writes up to its full summary (an error goes to word 30) and
  // state-count record, whatever S and T the block keeps.
  auto* code = static_cast<uint16_t*>(Alloc_memory(kIntrapixelCodeBufferBytes));
  auto* summary = static_cast<uint16_t*>(Alloc_memory(2 * BRISK_SUMMARY_WORDS));
  auto* states = static_cast<uint16_t*>(Alloc_memory(2 * BRISK_STATE_COUNT_WORDS));
  static_assert(kIntrapixelCodeBufferBytes >= 2 * BRISK_PLATFORM_CODE_WORDS, "code buffer");
  static_assert(kIntrapixelMaxSummaryWords <= BRISK_SUMMARY_WORDS && kIntrapixelMaxStateWords <= BRISK_STATE_COUNT_WORDS,
                "summary and state-count buffers hold S and T");
  int32_t result = 1;
  if (code == nullptr || summary == nullptr || states == nullptr) {
    set_error(error, kIpxDbNoMemory);
    result = 0;
  }
  // The routines of a block: type 28 counts them by the data file's version.
  const int32_t r = b.o->controller_type == 28 ? (b.major > 1 ? 7 : 6) : Get_intrapixel_mode(b.o);
  for (int32_t i = 0; result != 0 && i < count; ++i) {
    int32_t rate = 0;
    call_slot<int32_t>(b.o, kGetEnumParam, kParamAdcSpeed, i, &rate);
    std::memset(code, 0, kIntrapixelCodeBufferBytes);
    std::memset(summary, 0, 2 * BRISK_SUMMARY_WORDS);
    std::memset(states, 0, 2 * BRISK_STATE_COUNT_WORDS);
    if (ZyCM_Define_Intrapixel_Pattern(code, nullptr, b.o->sensor_type, rate, pass_value, summary, states,
                                       get_byte(b.o, kBSlot59Byte), get_byte(b.o, kBSlot57Byte), b.file_name) == 0) {
      set_error(error, kIpxDbPatternRefused);
      result = 0;
      break;
    }
    int32_t words = 0;
    for (int32_t k = 0; k < r && words < BRISK_PLATFORM_CODE_WORDS; ++k) words += code[words] + 1;
    const int32_t code_bytes = 2 * words;
    const int32_t block = code_bytes + 2 * s + 2 * t;
    if (words > BRISK_PLATFORM_CODE_WORDS || b.blocks >= kIntrapixelDbMaxBlocks || b.block_bytes + block > kBlocksRoom) {
      set_error(error, kIpxDbTooLarge);
      result = 0;
      break;
    }
    put32(b.image + 14 + 4 * b.blocks, static_cast<uint32_t>(b.block_bytes));
    put32(b.image + 46 + 4 * b.blocks, static_cast<uint32_t>(code_bytes));
    uint8_t* out = b.image + kIntrapixelDbBlocksOffset + b.block_bytes;
    std::memcpy(out, code, static_cast<size_t>(code_bytes));
    std::memcpy(out + code_bytes, summary, 2 * static_cast<size_t>(s));
    std::memcpy(out + code_bytes + 2 * s, states, 2 * static_cast<size_t>(t));
    b.block_bytes += block;
    ++b.blocks;
  }
  if (code) Free_memory(code);
  if (summary) Free_memory(summary);
  if (states) Free_memory(states);
  return result;
}

void Init_intrapixel_db_header(Build& b, int32_t minor) {
  put16(b.image, kIntrapixelDbMarker);
  put16(b.image + 2, 0);
  put16(b.image + 4, static_cast<uint32_t>(b.major));
  put16(b.image + 6, static_cast<uint32_t>(minor));
  put32(b.image + 8, static_cast<uint32_t>(kIntrapixelDbTableBytes + b.block_bytes));
  put16(b.image + 12, static_cast<uint32_t>(b.blocks));
}

// Opens the data file for its versions; 0 and error 22 when it is missing.
int32_t Read_data_file_versions(const char* name, int32_t* major, int32_t* minor, int32_t* error) {
  Bounded_file f(name);
  int16_t w0 = 0, w1 = 0;
  if (!f.is_open() || !f.word(w0) || !f.word(w1)) {
    set_error(error, kIpxDbNoDataFile);
    return 0;
  }
  *major = -w0;
  *minor = w1;
  return 1;
}

// One pass: the blocks of every item of parameter 95. The byte count to
// write goes to bytes (0: nothing to write).
int32_t Build_intrapixel_db_one_pass(Build& b, int32_t minor, int32_t* error) {
  Parameter_info kept{};
  call_slot<int32_t>(b.o, kIsAvail, kParamAdcSpeed, &kept);
  const int32_t result = Build_intrapixel_db_blocks(b, kept.count, 0, error);
  call_slot<int32_t>(b.o, kSetLongParam, kParamAdcSpeed, static_cast<int32_t>(kept.current));
  if (result != 0) Init_intrapixel_db_header(b, minor);
  return result;
}

// Two passes over parameter p: the items of value v1, then those of v2.
int32_t Build_intrapixel_db_two_passes(Build& b, int32_t minor, int32_t p, int32_t v1, int32_t v2, int32_t* error) {
  const int32_t kept_p = Get_long(b.o, p);
  const int32_t kept_speed = Get_long(b.o, kParamAdcSpeed);
  int32_t result = 1;
  for (int32_t v : {v1, v2}) {
    call_slot<int32_t>(b.o, kSetLongParam, p, v);
    if (!Build_intrapixel_db_blocks(b, Item_count(b.o, kParamAdcSpeed), v, error)) {
      // An image that would not fit keeps its own code.
      if (error != nullptr && *error != kIpxDbTooLarge) *error = kIpxDbPatternRefused;
      result = 0;
      break;
    }
  }
  call_slot<int32_t>(b.o, kSetLongParam, p, kept_p);
  call_slot<int32_t>(b.o, kSetLongParam, kParamAdcSpeed, kept_speed);
  if (result != 0) Init_intrapixel_db_header(b, minor);
  return result;
}

void Write_copy_file(const uint8_t* image, int32_t n) {
  FILE* f = os::open_host_file(kIntrapixelDbCopyFile, "wb");
  if (f == nullptr) return;
  std::fwrite(image, 1, static_cast<size_t>(n), f);
  std::fclose(f);
}

}  // namespace

int32_t Write_intrapixel_db_to_nvram(O* o, int32_t* error) {
  set_error(error, 0);
  if (o == nullptr || o->private_block == nullptr) {
    set_error(error, kIpxDbBadArguments);
    return 0;
  }
  const int32_t type = o->controller_type;
  const char* name = Get_intrapixel_dat_name(type);
  if (!Get_intrapixel_layout(o, 0, nullptr, nullptr, nullptr, nullptr, nullptr) || name == nullptr) {
    set_error(error, kIpxDbNoLayout);
    return 0;
  }
  int32_t major = 0, minor = 0;
  if (!Read_data_file_versions(name, &major, &minor, error)) return 0;
  if (major == 0) return 1;
  auto* image = static_cast<uint8_t*>(Alloc_memory(kIntrapixelDbImageBytes));
  if (image == nullptr) {
    set_error(error, kIpxDbNoMemory);
    return 0;
  }
  Build b{o, image, name, major};
  int32_t built = 0;
  switch (type) {
    case 28:
    case 35: built = Build_intrapixel_db_two_passes(b, minor, kParamReadoutPort, 4, 5, error); break;
    case 29:
      built = Get_long(o, kParamReadoutPort) == 0 ? Build_intrapixel_db_one_pass(b, minor, error)
                                                  : Build_intrapixel_db_two_passes(b, minor, kParamReadoutPort, 4, 5, error);
      break;
    case 32: built = Build_intrapixel_db_two_passes(b, minor, kParamAmplifier, 1, 3, error); break;
    default: built = Build_intrapixel_db_one_pass(b, minor, error); break;
  }
  int32_t result = built;
  if (built != 0 && b.block_bytes > 0) {
    const int32_t n = kIntrapixelDbBlocksOffset + b.block_bytes;
    if (call_slot<int32_t>(o, kWrite_nvram, int32_t{kNvramTableIntrapixel}, int32_t{0},
                           static_cast<const void*>(image), n) == 0) {
      set_error(error, kIpxDbWriteFailed);
      result = 0;
    } else if (o->Diag_argument_cells[0] == kDiagArgumentCopy) {
      Write_copy_file(image, n);
    }
  }
  Free_memory(image);
  return result;
}

// ---- ADC rates ------------------------------------------------------------------------

uint32_t Get_dat_adc_speeds(int32_t product_type, int32_t sensor, int32_t readout_kind) {
  const int32_t platform = Layout_platform(product_type);
  Bounded_file f(Get_intrapixel_dat_name(product_type));
  if (!f.is_open()) return 0;
  int16_t w0, minor, file_type, offset, groups;
  if (!f.word(w0) || !f.word(minor) || !f.word(file_type) || !f.word(offset) || !f.word(groups)) return 0;
  const int32_t major = -w0;
  Brisk_platform_layout l{};
  // The layout of the file must be the type's, of a version it knows.
  if (file_type != platform || !Brisk_get_platform_layout(platform, major, readout_kind, &l) ||
      major > l.newest_version)
    return 0;
  const int64_t row_words = l.row_words;
  for (int32_t g = 0; g < groups; ++g) {
    int16_t ids = 0;
    if (!f.word(ids) || ids < 0) return 0;
    bool found = false;
    int32_t i = 0;
    for (; i < ids && !found; ++i) {
      int16_t id = 0;
      if (!f.word(id)) return 0;
      found = id == static_cast<int16_t>(sensor);
    }
    if (!f.skip_words(ids - i)) return 0;
    int16_t schemes = 0;
    if (!f.word(schemes) || schemes < 0) return 0;
    if (!found) {
      if (!f.skip_words(schemes * (row_words + 1) + l.data_words)) return 0;
      continue;
    }
    uint32_t mask = 0;
    int16_t row[16] = {};
    static_assert(sizeof row / sizeof row[0] >= 14, "the widest row");
    for (int32_t k = 0; k < schemes; ++k) {
      int16_t rate = 0;
      if (!f.word(rate)) return 0;
      for (int32_t w = 0; w < row_words; ++w)
        if (!f.word(row[w])) return 0;
      if (l.port_column < 0 || row[l.port_column] == l.wanted_port) mask |= Rate_mask_bit(rate);
    }
    return mask;
  }
  return 0;
}

uint32_t Get_nvram_adc_speeds(O* o, int32_t readout_kind) {
  int32_t major = 0, size = 0, n = 0;
  if (o == nullptr || !Read_intrapixel_db_header(o, &major, nullptr, &size, &n, nullptr)) return 0;
  auto* db = static_cast<uint8_t*>(Alloc_memory(static_cast<size_t>(size)));
  if (db == nullptr) return 0;
  int32_t offsets[kIntrapixelDbMaxBlocks], sizes[kIntrapixelDbMaxBlocks];
  uint32_t mask = 0;
  Brisk_platform_layout l{};
  int32_t s = 0;
  if (Read_intrapixel_db(o, size, db, offsets, sizes, nullptr) &&
      Brisk_get_platform_layout(Layout_platform(o->controller_type), major, readout_kind, &l) &&
      Get_intrapixel_layout(o, major, nullptr, nullptr, &s, nullptr, nullptr) && l.summary_rate < s) {
    // A block holds the port selector it was built with; it serves the
    // readout kind when both ask for the same port value of the row.
    const bool selection = l.port_column >= 0 && l.summary_port >= 0 && l.summary_port < s;
    const int32_t blocks = u16_at(db);
    for (int32_t k = 0; k < blocks; ++k) {
      uint16_t summary[kIntrapixelMaxSummaryWords] = {};
      if (!Extract_intrapixel_code(o, k, major, db, size, offsets, sizes, nullptr, 0, summary, nullptr)) continue;
      Brisk_platform_layout built{};
      Brisk_get_platform_layout(Layout_platform(o->controller_type), major,
                                selection ? static_cast<int16_t>(summary[l.summary_port]) : 0, &built);
      if (!selection || built.wanted_port == l.wanted_port)
        mask |= Rate_mask_bit(static_cast<int16_t>(summary[l.summary_rate]));
    }
  }
  Free_memory(db);
  return mask;
}

#pragma once
// The layout of a "ZZ" NVRAM page, and a small writer of page images (for
// tools and tests that prepare a head's page).
//
//   bytes 0-1   "ZZ"
//   bytes 2-3   the page's stamp (type or layout kind), high byte first
//   bytes 4-5   check sum: the 16-bit sum of bytes 8 .. length-1, high byte first
//   bytes 6-7   page length in bytes, head included (8 .. 2048), high byte first
//   bytes 8...  items, up to the length or to an id of 0:
//                 id (2 bytes, high byte first), size (1 byte), value (size bytes)
//
// The high hexadecimal digit of an id gives its value type: 0x2 a real
// (IEEE-754 double, 8 bytes, high byte first); 0x4, 0x6, 0x8 and 0xC a
// signed number of 1 to 4 bytes, high byte first; 0xE and 0xF a text of up
// to 255 bytes (a zero byte ends it early). An id may occur more than once:
// its occurrences are the entries 0, 1, 2, ... of that item. The head's ADC
// list is the item kNvramAdcListId, one 2-byte entry per converter.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

constexpr int32_t kNvramPageMax = 2048;
constexpr int32_t kNvramHeadBytes = 8;
constexpr int32_t kNvramItemHeadBytes = 3;
constexpr int32_t kNvramAdcListId = 0x4ADC;

inline uint16_t Nvram_page_sum(const uint8_t* page, int32_t length) {
  uint16_t sum = 0;
  for (int32_t i = kNvramHeadBytes; i < length; ++i) sum = static_cast<uint16_t>(sum + page[i]);
  return sum;
}

// Builds a page image item by item; bytes() gives the finished page.
class Nvram_page_writer {
 public:
  explicit Nvram_page_writer(uint16_t stamp = 0) : stamp_(stamp) {}
  Nvram_page_writer& number(int32_t id, int32_t value, int size = 4) {
    std::vector<uint8_t> v;
    for (int i = size - 1; i >= 0; --i) v.push_back(static_cast<uint8_t>(static_cast<uint32_t>(value) >> (8 * i)));
    return raw(id, v);
  }
  Nvram_page_writer& real(int32_t id, double value) {
    uint64_t bits;
    std::memcpy(&bits, &value, 8);
    std::vector<uint8_t> v;
    for (int i = 7; i >= 0; --i) v.push_back(static_cast<uint8_t>(bits >> (8 * i)));
    return raw(id, v);
  }
  Nvram_page_writer& text(int32_t id, const std::string& s) { return raw(id, std::vector<uint8_t>(s.begin(), s.end())); }
  Nvram_page_writer& adc(int16_t code) { return number(kNvramAdcListId, code, 2); }
  Nvram_page_writer& raw(int32_t id, const std::vector<uint8_t>& value) {
    items_.push_back(static_cast<uint8_t>(id >> 8));
    items_.push_back(static_cast<uint8_t>(id));
    items_.push_back(static_cast<uint8_t>(value.size()));
    items_.insert(items_.end(), value.begin(), value.end());
    return *this;
  }
  std::vector<uint8_t> bytes() const {
    std::vector<uint8_t> page(kNvramHeadBytes);
    page.insert(page.end(), items_.begin(), items_.end());
    const auto length = static_cast<uint16_t>(page.size());
    page[0] = 'Z';
    page[1] = 'Z';
    page[2] = static_cast<uint8_t>(stamp_ >> 8);
    page[3] = static_cast<uint8_t>(stamp_);
    const uint16_t sum = Nvram_page_sum(page.data(), static_cast<int32_t>(page.size()));
    page[4] = static_cast<uint8_t>(sum >> 8);
    page[5] = static_cast<uint8_t>(sum);
    page[6] = static_cast<uint8_t>(length >> 8);
    page[7] = static_cast<uint8_t>(length);
    return page;
  }

 private:
  uint16_t stamp_;
  std::vector<uint8_t> items_;
};

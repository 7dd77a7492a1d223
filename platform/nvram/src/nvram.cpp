// Attribute lookups over a "ZZ" NVRAM page image (layout in nvram_page.h).
// Every read is bounded by both the caller's buffer size and the page's own
// length field; a malformed item ends the walk.
#include "nvram/nvram.h"

#include <cstring>

#include "nvram/nvram_page.h"

namespace {

const char kVersionText[] = "1.2.0.0";

void Set_error(int16_t* error, int16_t code) {
  if (error != nullptr) *error = code;
}

int32_t Group_of(int32_t id) { return (id >> 12) & 0xF; }
bool Is_real_id(int32_t id) { return Group_of(id) == 0x2; }
bool Is_number_id(int32_t id) {
  const int32_t g = Group_of(id);
  return g == 0x4 || g == 0x6 || g == 0x8 || g == 0xC;
}
bool Is_text_id(int32_t id) {
  const int32_t g = Group_of(id);
  return g == 0xE || g == 0xF;
}

// The usable length of a page: its length field when the head is sound and
// the page lies within the buffer; 0 otherwise.
int32_t Page_length(const uint8_t* page, int32_t page_size) {
  if (page == nullptr || page_size < kNvramHeadBytes) return 0;
  if (page[0] != 'Z' || page[1] != 'Z') return 0;
  const int32_t length = (page[6] << 8) | page[7];
  if (length < kNvramHeadBytes || length > page_size || length > kNvramPageMax) return 0;
  return length;
}

struct Item {
  const uint8_t* value;
  int32_t size;
};

enum class Walk { kFound, kMissing, kBroken };

// Finds the index-th occurrence of id.
Walk Find_item(const uint8_t* page, int32_t length, int32_t id, int32_t index, Item* out) {
  int32_t at = kNvramHeadBytes;
  int32_t seen = 0;
  while (at < length) {
    if (at + 2 > length) return Walk::kBroken;
    const int32_t item_id = (page[at] << 8) | page[at + 1];
    if (item_id == 0) return Walk::kMissing;
    if (at + kNvramItemHeadBytes > length) return Walk::kBroken;
    const int32_t size = page[at + 2];
    const int32_t value = at + kNvramItemHeadBytes;
    if (value + size > length) return Walk::kBroken;
    if (item_id == id && seen++ == index) {
      *out = Item{page + value, size};
      return Walk::kFound;
    }
    at = value + size;
  }
  return Walk::kMissing;
}

// Common front of a lookup: the page's length and the item, or 0 with the
// error set.
int16_t Lookup(const uint8_t* page, int32_t page_size, int32_t id, int32_t index, Item* item, int16_t* error) {
  if (index < 0) {
    Set_error(error, kNvramBadArgument);
    return 0;
  }
  const int32_t length = Page_length(page, page_size);
  if (length == 0) {
    Set_error(error, kNvramBadPage);
    return 0;
  }
  switch (Find_item(page, length, id, index, item)) {
    case Walk::kFound: return 1;
    case Walk::kBroken: Set_error(error, kNvramBadPage); return 0;
    default: Set_error(error, kNvramMissing); return 0;
  }
}

bool Read_number(const Item& item, int32_t* value) {
  if (item.size < 1 || item.size > 4) return false;
  uint32_t v = 0;
  for (int32_t i = 0; i < item.size; ++i) v = (v << 8) | item.value[i];
  const int shift = 32 - 8 * item.size;
  // Sign-extend from the item's size.
  *value = shift == 0 ? static_cast<int32_t>(v) : static_cast<int32_t>(v << shift) >> shift;
  return true;
}

}  // namespace

int16_t Nvram_GetAdcEntry(int16_t* value, int32_t index, const uint8_t* page, int32_t page_size, int16_t* error) {
  if (value == nullptr) {
    Set_error(error, kNvramBadArgument);
    return 0;
  }
  Item item{};
  if (!Lookup(page, page_size, kNvramAdcListId, index, &item, error)) return 0;
  int32_t v = 0;
  if (item.size != 2 || !Read_number(item, &v)) {
    Set_error(error, kNvramBadPage);
    return 0;
  }
  *value = static_cast<int16_t>(v);
  Set_error(error, kNvramOk);
  return 1;
}

int16_t Nvram_GetDoubleAttr(int32_t id, double* value, int32_t index, const uint8_t* page, int32_t page_size,
                            int16_t* error) {
  if (value == nullptr) {
    Set_error(error, kNvramBadArgument);
    return 0;
  }
  if (!Is_real_id(id)) {
    Set_error(error, kNvramWrongType);
    return 0;
  }
  Item item{};
  if (!Lookup(page, page_size, id, index, &item, error)) return 0;
  if (item.size != 8) {
    Set_error(error, kNvramBadPage);
    return 0;
  }
  uint64_t bits = 0;
  for (int i = 0; i < 8; ++i) bits = (bits << 8) | item.value[i];
  std::memcpy(value, &bits, 8);
  Set_error(error, kNvramOk);
  return 1;
}

int16_t Nvram_GetNumberAttr(int32_t id, int32_t* value, int32_t index, const uint8_t* page, int32_t page_size,
                            int16_t* error) {
  if (value == nullptr) {
    Set_error(error, kNvramBadArgument);
    return 0;
  }
  if (!Is_number_id(id)) {
    Set_error(error, kNvramWrongType);
    return 0;
  }
  Item item{};
  if (!Lookup(page, page_size, id, index, &item, error)) return 0;
  if (!Read_number(item, value)) {
    Set_error(error, kNvramBadPage);
    return 0;
  }
  Set_error(error, kNvramOk);
  return 1;
}

int16_t Nvram_GetTextAttr(int32_t id, char* text, int32_t text_size, int32_t index, const uint8_t* page,
                          int32_t page_size, int16_t* error) {
  if (text == nullptr || text_size < 1) {
    Set_error(error, kNvramBadArgument);
    return 0;
  }
  text[0] = '\0';
  if (!Is_text_id(id)) {
    Set_error(error, kNvramWrongType);
    return 0;
  }
  Item item{};
  if (!Lookup(page, page_size, id, index, &item, error)) return 0;
  int32_t n = 0;
  while (n < item.size && item.value[n] != 0) ++n;
  const bool cut = n > text_size - 1;
  if (cut) n = text_size - 1;
  std::memcpy(text, item.value, static_cast<size_t>(n));
  text[n] = '\0';
  Set_error(error, cut ? kNvramTextCut : kNvramOk);
  return 1;
}

int32_t Nvram_GetVersionString(char* buffer, int32_t size) {
  if (buffer == nullptr || size < 1) return 0;
  int32_t n = static_cast<int32_t>(sizeof kVersionText) - 1;
  if (n > size - 1) n = size - 1;
  std::memcpy(buffer, kVersionText, static_cast<size_t>(n));
  buffer[n] = '\0';
  return n;
}

int16_t Nvram_CheckPage(const uint8_t* page, int32_t page_length, int16_t* error) {
  const int32_t length = Page_length(page, page_length);
  if (length == 0) {
    Set_error(error, kNvramBadPage);
    return 0;
  }
  Item unused{};
  // Walking for an id that never occurs reaches the end or a broken item.
  if (Find_item(page, length, 0x10000, 0, &unused) == Walk::kBroken) {
    Set_error(error, kNvramBadPage);
    return 0;
  }
  const uint16_t stored = static_cast<uint16_t>((page[4] << 8) | page[5]);
  if (stored != Nvram_page_sum(page, length)) {
    Set_error(error, kNvramBadPage);
    return 0;
  }
  Set_error(error, kNvramOk);
  return 1;
}

const char* Nvram_NameOfOrdinal(int32_t ordinal) {
  for (const Nvram_ordinal_entry& e : kNvramOrdinals)
    if (e.ordinal == ordinal) return e.name;
  return nullptr;
}

// The head's "ZZ" NVRAM pages: the page reader over the object's Read_nvram
// slot and the attribute lookups of the NVRAM library, which is loaded
// beside this library on first use and bound by ordinal (the library names
// the entry point of each ordinal).
#include <cstring>

#include "core/controller_object.h"
#include "core/registers.h"
#include "nvram/nvram.h"
#include "platform/os.h"

namespace {

using O = Controller_object;

// An address inside this library: the NVRAM library is loaded beside it.
void Own_anchor() {}

struct Nvram_binding {
  bool tried = false;
  void* library = nullptr;
  decltype(&Nvram_GetAdcEntry) adc_entry = nullptr;              // ordinal 4
  decltype(&Nvram_GetDoubleAttr) get_double = nullptr;           // ordinal 7
  decltype(&Nvram_GetNumberAttr) get_number = nullptr;           // ordinal 8
  decltype(&Nvram_GetTextAttr) get_text = nullptr;               // ordinal 9
  decltype(&Nvram_GetVersionString) version = nullptr;           // ordinal 22
  decltype(&Nvram_CheckPage) check_page = nullptr;               // ordinal 32
};

template <typename Fn>
void Bind(void* library, const char* (*name_of)(int32_t), int32_t ordinal, Fn& slot) {
  const char* name = name_of(ordinal);
  slot = name != nullptr ? reinterpret_cast<Fn>(os::find_symbol(library, name)) : nullptr;
}

// Bound once per process; a library that is missing leaves every entry
// point null, and each lookup then answers "not found".
const Nvram_binding& Binding() {
  static Nvram_binding b;
  if (b.tried) return b;
  b.tried = true;
  b.library = os::load_library_beside(reinterpret_cast<const void*>(&Own_anchor), "nvram");
  if (b.library == nullptr) return b;
  auto name_of = reinterpret_cast<const char* (*)(int32_t)>(os::find_symbol(b.library, "Nvram_NameOfOrdinal"));
  if (name_of == nullptr) return b;
  Bind(b.library, name_of, 4, b.adc_entry);
  Bind(b.library, name_of, 7, b.get_double);
  Bind(b.library, name_of, 8, b.get_number);
  Bind(b.library, name_of, 9, b.get_text);
  Bind(b.library, name_of, 22, b.version);
  Bind(b.library, name_of, 32, b.check_page);
  return b;
}

void Missing(int16_t* error) {
  if (error != nullptr) *error = kNvramMissing;
}

const char kNotAvailable[] = "N.A.";
constexpr int32_t kVersionTextSize = 20;

}  // namespace

int16_t Nvram_get_adc_entry(int16_t* value, int32_t index, const uint8_t* page, int16_t* error) {
  const Nvram_binding& b = Binding();
  if (b.adc_entry == nullptr) {
    Missing(error);
    return 0;
  }
  return b.adc_entry(value, index, page, kNvramPageBytes, error);
}

int16_t Nvram_get_double(int32_t id, double* value, int32_t index, const uint8_t* page, int16_t* error) {
  const Nvram_binding& b = Binding();
  if (b.get_double == nullptr) {
    Missing(error);
    return 0;
  }
  return b.get_double(id, value, index, page, kNvramPageBytes, error);
}

int16_t Nvram_get_number(int32_t id, int32_t* value, int32_t index, const uint8_t* page, int16_t* error) {
  const Nvram_binding& b = Binding();
  if (b.get_number == nullptr) {
    Missing(error);
    return 0;
  }
  return b.get_number(id, value, index, page, kNvramPageBytes, error);
}

int16_t Nvram_get_text(int32_t id, char* text, int32_t text_size, int32_t index, const uint8_t* page,
                       int16_t* error) {
  const Nvram_binding& b = Binding();
  if (b.get_text == nullptr) {
    if (text != nullptr && text_size > 0) text[0] = '\0';
    Missing(error);
    return 0;
  }
  return b.get_text(id, text, text_size, index, page, kNvramPageBytes, error);
}

int16_t Nvram_get_number_either(int32_t newer, int32_t older, int32_t* value, const uint8_t* page, int16_t* error) {
  if (Nvram_get_number(newer, value, 0, page, error) != 0) return 1;
  return Nvram_get_number(older, value, 0, page, error);
}

int16_t Nvram_get_text_either(int32_t newer, int32_t older, char* text, int32_t text_size, const uint8_t* page,
                              int16_t* error) {
  if (Nvram_get_text(newer, text, text_size, 0, page, error) != 0) return 1;
  return Nvram_get_text(older, text, text_size, 0, page, error);
}

int16_t Nvram_check_page(const uint8_t* page, int32_t length) {
  const Nvram_binding& b = Binding();
  if (b.check_page == nullptr) return 0;
  int16_t error = 0;
  return b.check_page(page, length, &error);
}

int32_t Nvram_version_text(int32_t, char* buffer) {
  if (buffer == nullptr) return 0;
  const Nvram_binding& b = Binding();
  if (b.version == nullptr) {
    std::memcpy(buffer, kNotAvailable, sizeof kNotAvailable);
    return 0;
  }
  return b.version(buffer, kVersionTextSize);
}

int32_t Read_head_nvram_page(O* o, int32_t page, uint8_t* buffer, int32_t* error) {
  int32_t unused = 0;
  int32_t& code = error != nullptr ? *error : unused;
  code = 0;
  if (o == nullptr || buffer == nullptr || !slot_installed(o, kRead_nvram)) {
    code = kNvramReadFailed;
    return 0;
  }
  std::memset(buffer, 0, kNvramPageHeadBytes);
  if (call_slot<int32_t>(o, kRead_nvram, page, int32_t{0}, buffer, kNvramPageHeadBytes) == 0) {
    code = kNvramReadFailed;
    return 0;
  }
  if (buffer[0] != 'Z' || buffer[1] != 'Z') {
    code = kNvramNotAPage;
    return 0;
  }
  // The length comes from the head: a page that would not fit the buffer,
  // or is shorter than its own head, is not read.
  const int32_t length = (buffer[6] << 8) | buffer[7];
  if (length < kNvramPageHeadBytes || length > kNvramPageBytes) {
    code = kNvramNotAPage;
    return 0;
  }
  if (call_slot<int32_t>(o, kRead_nvram, page, int32_t{0}, buffer, length) == 0) {
    code = kNvramReadFailed;
    return 0;
  }
  std::memset(buffer + length, 0, static_cast<size_t>(kNvramPageBytes - length));
  if (Nvram_check_page(buffer, length) == 0) {
    code = kNvramCheckFailed;
    return 0;
  }
  return 1;
}

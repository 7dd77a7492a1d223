// A head's "ZZ" NVRAM attribute page, as the NVRAM library reads it: the page
// check, then every lookup for the ids that stand in the page and a few that
// do not, at several entry indexes and text buffer sizes.
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz_check.h"
#include "nvram/nvram.h"

namespace {

bool Error_is(int16_t error, std::initializer_list<int16_t> codes) {
  for (int16_t c : codes)
    if (error == c) return true;
  return false;
}

void Look_up(int32_t id, const uint8_t* page, int32_t size, int32_t text_size) {
  for (int32_t index = 0; index < 3; ++index) {
    int16_t error = -1;
    int32_t number = 0;
    if (Nvram_GetNumberAttr(id, &number, index, page, size, &error) != 0)
      FUZZ_CHECK(error == kNvramOk);
    else
      FUZZ_CHECK(Error_is(error, {kNvramMissing, kNvramBadPage, kNvramWrongType}));

    error = -1;
    double real = 0.0;
    if (Nvram_GetDoubleAttr(id, &real, index, page, size, &error) != 0)
      FUZZ_CHECK(error == kNvramOk);
    else
      FUZZ_CHECK(Error_is(error, {kNvramMissing, kNvramBadPage, kNvramWrongType}));

    // A buffer of exactly text_size bytes: a write past it is a finding.
    std::vector<char> text(static_cast<size_t>(text_size), 'x');
    error = -1;
    if (Nvram_GetTextAttr(id, text.data(), text_size, index, page, size, &error) != 0) {
      FUZZ_CHECK(error == kNvramOk || error == kNvramTextCut);
      FUZZ_CHECK(std::memchr(text.data(), '\0', text.size()) != nullptr);
    } else {
      FUZZ_CHECK(Error_is(error, {kNvramMissing, kNvramBadPage, kNvramWrongType}));
      FUZZ_CHECK(text[0] == '\0');
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return 0;
  // An exact copy: the library must stay within the size it is given.
  std::vector<uint8_t> copy(data, data + size);
  const uint8_t* page = copy.data();
  const auto n = static_cast<int32_t>(size);

  int16_t error = -1;
  const int16_t whole = Nvram_CheckPage(page, n, &error);
  FUZZ_CHECK(whole != 0 ? error == kNvramOk : error == kNvramBadPage);

  // The ids of the page's items, walked here without trusting the page.
  std::vector<int32_t> ids = {0x2001, 0x4ADC, 0x8001, 0xE001, 0x0000, 0xFFFF};
  for (size_t at = 8; at + 3 <= size && ids.size() < 24; at += 3 + page[at + 2])
    ids.push_back((page[at] << 8) | page[at + 1]);
  const int32_t text_size = size > 2 ? 1 + page[size - 1] % 40 : 1;
  for (int32_t id : ids) Look_up(id, page, n, text_size);

  for (int32_t index = 0; index < 100; ++index) {
    int16_t entry = 0;
    error = -1;
    if (Nvram_GetAdcEntry(&entry, index, page, n, &error) == 0) {
      FUZZ_CHECK(Error_is(error, {kNvramMissing, kNvramBadPage}));
      break;
    }
    FUZZ_CHECK(error == kNvramOk);
  }
  return 0;
}

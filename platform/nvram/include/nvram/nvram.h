#pragma once
// libnvram: attribute lookups over a camera head's "ZZ" NVRAM page that the
// caller has already read into its own buffer. The callers know the entry
// points by ordinal; since this platform has no ordinals, the library names
// each one and answers the name of an ordinal (Nvram_NameOfOrdinal), and
// kNvramOrdinals below is the same table for readers of the code.
//
// Every lookup takes, after its own arguments, the page buffer, the size of
// that buffer and a 16-bit error cell (which may be null), and answers
// non-zero when the item was found. Nothing is read outside the buffer or
// past the page's own length. The page format is described in README.md
// and in nvram/nvram_page.h.
#include <cstdint>

#include "platform/export.h"

// Codes left in the error cell.
enum Nvram_error : int16_t {
  kNvramOk = 0,
  kNvramMissing = 1,      // no such item (or no entry with that index)
  kNvramBadPage = 2,      // no "ZZ", a length outside the buffer, a broken item or a wrong sum
  kNvramBadArgument = 3,  // a null cell or buffer, a negative index or size
  kNvramWrongType = 4,    // the id's group holds another type of value
  kNvramTextCut = 5,      // the text was found but cut to the caller's buffer
};

// Ordinal 4: the index-th entry of the head's ADC list (a signed 16-bit code).
VX_EXPORT int16_t Nvram_GetAdcEntry(int16_t* value, int32_t index, const uint8_t* page, int32_t page_size,
                                    int16_t* error);
// Ordinal 7: a real item (ids 0x2000..0x2FFF).
VX_EXPORT int16_t Nvram_GetDoubleAttr(int32_t id, double* value, int32_t index, const uint8_t* page,
                                      int32_t page_size, int16_t* error);
// Ordinal 8: a number item (ids 0x4..., 0x6..., 0x8..., 0xC...), sign-extended.
VX_EXPORT int16_t Nvram_GetNumberAttr(int32_t id, int32_t* value, int32_t index, const uint8_t* page,
                                      int32_t page_size, int16_t* error);
// Ordinal 9: a text item (ids 0xE..., 0xF...), written terminated into the
// caller's buffer of text_size bytes (cut to text_size - 1 characters).
VX_EXPORT int16_t Nvram_GetTextAttr(int32_t id, char* text, int32_t text_size, int32_t index, const uint8_t* page,
                                    int32_t page_size, int16_t* error);
// Ordinal 22: the library's version text, terminated within size bytes.
// Returns its length (0 when nothing fits).
VX_EXPORT int32_t Nvram_GetVersionString(char* buffer, int32_t size);
// Ordinal 32: non-zero when the page of page_length bytes is whole: "ZZ", a
// length field within 8..page_length, every item inside the page, and the
// check sum right.
VX_EXPORT int16_t Nvram_CheckPage(const uint8_t* page, int32_t page_length, int16_t* error);
// The name of the entry point with that ordinal, or null.
VX_EXPORT const char* Nvram_NameOfOrdinal(int32_t ordinal);

struct Nvram_ordinal_entry {
  int32_t ordinal;
  const char* name;
};
inline constexpr Nvram_ordinal_entry kNvramOrdinals[] = {
    {4, "Nvram_GetAdcEntry"},       {7, "Nvram_GetDoubleAttr"},     {8, "Nvram_GetNumberAttr"},
    {9, "Nvram_GetTextAttr"},       {22, "Nvram_GetVersionString"}, {32, "Nvram_CheckPage"},
};

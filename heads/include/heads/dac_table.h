#pragma once
// The DAC offsets table of a newer camera head (NVRAM table 5): 16-bit
// words, a header of 4 + 2 x groups words (major, minor, product type, a
// count, then entries and entry size of each group) and the data of each
// group in order. Types 30 and 35 have five groups, the others four.
#include <cstdint>

enum Dac_header_reason : int32_t {
  kDacHeaderValid = 0,
  kDacHeaderUnprogrammed = 1,  // words 0..3 all 0xFFFF
  kDacHeaderBadWords = 2,
  kDacHeaderBadGroup = 3,
  kDacHeaderTooLarge = 4,  // the groups hold 0x10000 words or more
};

int32_t Get_dac_group_count(int32_t product_type);
// Header words of a type: 12 or 14.
inline int32_t Get_dac_header_words(int32_t product_type) { return 4 + 2 * Get_dac_group_count(product_type); }
// 1 when the header is valid; the reason goes to reason. The words are
// compared as signed 16-bit values.
int32_t Check_dac_table_header(const uint16_t* header, int32_t groups, int32_t* reason);
// The header check of the type; size gets the whole table in bytes, or -1
// for a bad header. 1/0.
int32_t Get_dac_table_size(int32_t product_type, const uint16_t* header, int32_t* size);
// 1 when major.minor is accepted for the type (and, for type 29, the sensor).
int32_t Is_dac_table_version_supported(int32_t product_type, int32_t sensor, uint16_t major, uint16_t minor);
// "DAC_TABLE_LOAD_FAILED: ..." of a header reason.
const char* Dac_header_message(int32_t reason);
// The family's source file of the table by product type, or null (type 27).
const char* Dac_table_source_file(int32_t product_type);

// ---- Loading into a camera-head object ---------------------------------------------
struct Controller_object;

// At open: the cache file ("Cache NVRAM"), else NVRAM table 5, else the
// family's source file ("LoadFromSrcFile"). 1 when a table was loaded.
int32_t Load_dac_table(Controller_object* o);
int32_t Load_dac_table_from_cache(Controller_object* o);
int32_t Load_dac_table_from_nvram(Controller_object* o);
// write_to_nvram: the parsed table also programs NVRAM table 5 (result of
// that write); without it the table is only loaded for this open.
int32_t Load_dac_table_from_source(Controller_object* o, bool write_to_nvram = true);
// Checks the table of word_count words and puts its groups into the
// private block (replacing the groups of an earlier load). 1/0; a failure
// shows its message (message type 3) and keeps the earlier groups.
int32_t Parse_dac_table(Controller_object* o, const uint16_t* words, int32_t word_count);
int32_t Is_dac_table_version_supported(Controller_object* o);

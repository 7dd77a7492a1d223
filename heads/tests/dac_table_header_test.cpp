// The DAC offsets table's header rules: reasons, sizes, versions per type.
#include "heads/dac_table.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// One table covers each refusal reason, and both outputs are checked for each row: the return
// value, which is 1 only for a valid header, and the reason code. The blank header also has
// negative words, so its row shows that the all-0xFFFF case is told apart from ordinary bad words.
TEST(DacTableHeader, Reasons) {
  struct Case {
    const char* what;
    std::vector<uint16_t> header;
    int32_t groups;
    int32_t reason;
  };
  // Four fixed words (major, minor, type, count) come first, then an (entries, entry size) pair
  // per group. The last two rows sit on either side of the size limit: 4 * 128 * 128 = 65536 words
  // is refused, while 3 * 16384 + 127 * 129 = 65535 passes.
  const Case cases[] = {
      {"valid", {1, 0, 32, 1, 2, 3, 1, 1, 1, 1, 1, 1}, 4, kDacHeaderValid},
      {"unprogrammed", {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF},
       4, kDacHeaderUnprogrammed},
      {"major 0", {0, 0, 32, 1, 2, 3, 1, 1, 1, 1, 1, 1}, 4, kDacHeaderBadWords},
      {"minor negative", {1, 0x8000, 32, 1, 2, 3, 1, 1, 1, 1, 1, 1}, 4, kDacHeaderBadWords},
      {"type below 28", {1, 0, 27, 1, 2, 3, 1, 1, 1, 1, 1, 1}, 4, kDacHeaderBadWords},
      {"count 0", {1, 0, 32, 0, 2, 3, 1, 1, 1, 1, 1, 1}, 4, kDacHeaderBadWords},
      {"group 3 size 0", {1, 0, 32, 1, 2, 3, 1, 1, 1, 0, 1, 1}, 4, kDacHeaderBadGroup},
      {"group entries negative", {1, 0, 32, 1, 0xFFFE, 3, 1, 1, 1, 1, 1, 1}, 4, kDacHeaderBadGroup},
      {"group 5 missing for five groups", {1, 0, 30, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0}, 5, kDacHeaderBadGroup},
      {"65536 words of data", {1, 0, 32, 1, 128, 128, 128, 128, 128, 128, 128, 128}, 4, kDacHeaderTooLarge},
      {"65535 words of data", {1, 0, 32, 1, 128, 128, 128, 128, 128, 128, 127, 129}, 4, kDacHeaderValid},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Starts at a value no row expects, so a check that leaves the reason unset fails here.
    int32_t reason = -1;
    EXPECT_EQ(Check_dac_table_header(c.header.data(), c.groups, &reason), c.reason == kDacHeaderValid ? 1 : 0);
    EXPECT_EQ(reason, c.reason);
  }
  EXPECT_STREQ(Dac_header_message(kDacHeaderUnprogrammed), "DAC_TABLE_LOAD_FAILED: DAC page is not programmed yet");
  EXPECT_STREQ(Dac_header_message(kDacHeaderTooLarge), "DAC_TABLE_LOAD_FAILED: Invalid DAC table size");
  // A code without a text of its own still gets a message, the general one.
  EXPECT_STREQ(Dac_header_message(9), "DAC_TABLE_LOAD_FAILED: Verification of the headers");
}

TEST(DacTableHeader, SizeFollowsTheGroupsOfTheType) {
  // The same words: five groups and 28 header bytes for type 30, four and
  // 24 for type 32.
  const std::vector<uint16_t> words = {1, 0, 30, 1, 2, 3, 1, 4, 1, 1, 2, 2, 1, 8};
  // The type argument decides the layout, not the 30 in the words. Type 30 gives 2 * 37 = 74
  // bytes. For type 32 the pair 1, 8 is no longer header, and the size is 2 * 27 = 54 bytes.
  int32_t size = 0;
  ASSERT_EQ(Get_dac_table_size(30, words.data(), &size), 1);
  EXPECT_EQ(size, 2 * (14 + 6 + 4 + 1 + 4 + 8));
  ASSERT_EQ(Get_dac_table_size(32, words.data(), &size), 1);
  EXPECT_EQ(size, 2 * (12 + 6 + 4 + 1 + 4));
  const std::vector<uint16_t> bad(14, 0xFFFF);
  // A refused header also overwrites the size with -1, so the previous 54 does not linger.
  EXPECT_EQ(Get_dac_table_size(32, bad.data(), &size), 0);
  EXPECT_EQ(size, -1);
  EXPECT_EQ(Get_dac_header_words(35), 14);
  EXPECT_EQ(Get_dac_header_words(28), 12);
}

TEST(DacTableHeader, VersionsPerTypeAndSensor) {
  struct Case {
    int32_t type, sensor;
    uint16_t major, minor;
    int32_t ok;
  };
  // The limits depend on the type, and for type 29 on the sensor too: sensor 135 refuses 1.4 and
  // takes 1.5, whereas sensor 100 takes 1.0 through 1.6 at both ends and refuses 1.7.
  const Case cases[] = {
      {28, 0, 1, 0, 1},   {28, 0, 2, 0, 1},   {28, 0, 2, 1, 0},   {28, 0, 0, 9, 0},   {35, 0, 1, 5, 1},
      {32, 0, 2, 0, 0},   {32, 0, 1, 99, 1},  {27, 0, 1, 0, 1},   {36, 0, 0, 5, 0},   {29, 135, 1, 4, 0},
      {29, 135, 1, 5, 1}, {29, 176, 1, 6, 1}, {29, 159, 1, 7, 0}, {29, 100, 1, 0, 1}, {29, 100, 1, 6, 1},
      {29, 100, 1, 7, 0}, {29, 100, 0, 9, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Is_dac_table_version_supported(c.type, c.sensor, c.major, c.minor), c.ok)
        << c.type << " " << c.sensor << " " << c.major << "." << c.minor;
  EXPECT_EQ(Get_dac_group_count(30), 5);
  EXPECT_EQ(Get_dac_group_count(33), 4);
  EXPECT_STREQ(Dac_table_source_file(32), "gulta_hwconfig.txt");
  EXPECT_STREQ(Dac_table_source_file(36), "zor_v_gainsoffsets.txt");
  EXPECT_EQ(Dac_table_source_file(27), nullptr);
}

}  // namespace

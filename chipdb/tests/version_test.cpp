// The version exports and the dotted-number fold.
#include <gtest/gtest.h>

#include <cstring>

#include "chip_tables.h"
#include "chipdb/wendel.h"

using namespace wendel;

namespace {

TEST(ChipdbVersion, SelectorsOfThisLibraryGiveTheVersionText) {
  for (int32_t selector : {25, 26}) {
    char buffer[32];
    // Filled with non-zero bytes, so the text compare below holds only if the call writes the
    // terminating zero itself; the 8 it returns leaves that zero out.
    std::memset(buffer, 'x', sizeof buffer);
    EXPECT_EQ(Wendel_Get_DLLVersionString(selector, buffer), 8);
    EXPECT_STREQ(buffer, "2.6.24.0");
    uint32_t number = 7;
    EXPECT_EQ(Wendel_Get_DLLVersion(selector, &number), 8);
    EXPECT_EQ(number, 2062400u);
  }
}

TEST(ChipdbVersion, OtherSelectorsLeaveTheBufferAlone) {
  // 0x10019 has 25 in its low 16 bits, so it is refused only if the selector is compared at full
  // width.
  for (int32_t selector : {0, 3, 24, 27, 29, -25, 0x10019}) {
    char buffer[8] = "keepme";
    EXPECT_EQ(Wendel_Get_DLLVersionString(selector, buffer), 0) << selector;
    EXPECT_STREQ(buffer, "keepme");
    uint32_t number = 7;
    EXPECT_EQ(Wendel_Get_DLLVersion(selector, &number), 0);
    EXPECT_EQ(number, 0u);  // set to 0 before the text is asked for
  }
}

TEST(ChipdbVersion, NullArgumentsAreRefused) {
  EXPECT_EQ(Wendel_Get_DLLVersionString(25, nullptr), 0);
  EXPECT_EQ(Wendel_Get_DLLVersion(25, nullptr), 0);
}

TEST(ChipdbVersion, FoldAppendsEachPartAsTwoDigits) {
  struct Case {
    const char* text;
    uint32_t number;
  };
  // Each part multiplies the number so far by 100 and is added: 2, 206, 20624, 2062400. An empty
  // part adds no digits, so "2..6" gives 206, not 20006, and "3." stays 3.
  const Case cases[] = {
      {"2.6.24.0", 2062400}, {"2,6,24,0", 2062400}, {"1.2", 102},  {"7", 7},
      {"", 0},               {"2..6", 206},         {"3.", 3},     {"1.2.3.4.5", 102030405},
      {"10.0", 1000},        {"1.99", 199},
  };
  for (const Case& c : cases) EXPECT_EQ(fold_version(c.text), c.number) << c.text;
  EXPECT_EQ(fold_version(nullptr), 0u);
}

TEST(ChipdbVersion, StringLoadCutsToTheBufferSize) {
  char buffer[8];
  // The size counts the terminating zero: 4 bytes hold three characters, and 1 byte holds just the
  // terminator, giving 0.
  EXPECT_EQ(load_string(48, buffer, 4), 3);
  EXPECT_STREQ(buffer, "2.6");
  EXPECT_EQ(load_string(49, buffer, 1), 0);
  EXPECT_STREQ(buffer, "");
  EXPECT_EQ(load_string(50, buffer, 8), 0);  // no such resource
  EXPECT_EQ(load_string(48, buffer, 0), 0);
}

}  // namespace

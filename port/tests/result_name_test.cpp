// Result codes of outside libraries are checked before they index a table.
#include <gtest/gtest.h>

#include "../src/result_name.h"

namespace {

TEST(ResultName, InRangeNamesAndOutOfRangeNumbers) {
  const char* const names[] = {"OK\n", "ABORTED\n", nullptr};
  EXPECT_EQ(dorvik::result_name(names, 3, 0), "OK\n");
  EXPECT_EQ(dorvik::result_name(names, 3, 1), "ABORTED\n");
  EXPECT_EQ(dorvik::result_name(names, 3, 2), "2\n") << "a hole in the table";
  EXPECT_EQ(dorvik::result_name(names, 3, 3), "3\n");
  EXPECT_EQ(dorvik::result_name(names, 3, -1), "-1\n");
  EXPECT_EQ(dorvik::result_name(names, 3, 100000, ""), "100000");
  EXPECT_EQ(dorvik::result_name(nullptr, 0, 0), "0\n");
}

}  // namespace

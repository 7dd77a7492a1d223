// The system's version-number rule: each dotted part appended as two digits.
#include <gtest/gtest.h>

#include "murrel_internal.h"

namespace {

TEST(VersionRule, PartsAreFoldedAsHundreds) {
  struct Case {
    const char* text;
    uint32_t number;
  } cases[] = {
      {"2.6.24.0", 2062400}, {"2.5.22.1", 2052201}, {"1,2,3,4", 1020304}, {"3", 3}, {"1.0", 100}, {"", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(murrel::version_number(c.text), c.number) << c.text;
}

}  // namespace

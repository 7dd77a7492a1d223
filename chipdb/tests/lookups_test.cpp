// The lookup, support, enumeration and frame-transfer exports.
#include <gtest/gtest.h>

#include <vector>

#include "chip_tables.h"
#include "chipdb/wendel.h"

using namespace wendel;

namespace {

// 0x10087 keeps 0x0087, which is 135, and so finds that row. 0xFFFF0000 keeps 0 and finds nothing.
// -135 stays negative as a 16-bit number and matches no row either.
TEST(ChipdbLookup, RecordsAreFoundByTheLow16BitsOfTheChip) {
  struct Case {
    int32_t chip;
    int16_t found_chip;  // 0: not found
    bool has_name;
  };
  const Case cases[] = {
      {135, 135, true},      {1001, 1001, true}, {179, 179, true},  // last row
      {0x10087, 135, true},  // upper bits are ignored
      {82, 82, false},       // information and timing, no name
      {0, 0, false},         {-1, 0, false},     {-135, 0, false},  {99, 99, true},
      {83, 0, false},        {1015, 0, false},   {int32_t(0xFFFF0000u), 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.chip);
    // The pointers start at a non-null dummy value, so the null checks below prove that a miss
    // writes null and does not just leave the caller's variable alone. The dummies are never
    // dereferenced.
    const Chip_info_record* info = reinterpret_cast<const Chip_info_record*>(1);
    const Chip_timing_record* timing = reinterpret_cast<const Chip_timing_record*>(1);
    const Chip_name_record* name = reinterpret_cast<const Chip_name_record*>(1);
    EXPECT_EQ(Wendel_GetCurChipInfo(c.chip, &info), c.found_chip != 0 ? 1 : 0);
    EXPECT_EQ(Wendel_GetCurChipTimingInfo(c.chip, &timing), c.found_chip != 0 ? 1 : 0);
    EXPECT_EQ(Wendel_GetCurChipNameInfo(c.chip, &name), c.has_name ? 1 : 0);
    // Information and timing share one expectation because both tables hold the same chips. The
    // name has its own flag for the sake of chip 82.
    if (c.found_chip != 0) {
      ASSERT_NE(info, nullptr);
      ASSERT_NE(timing, nullptr);
      EXPECT_EQ(info->chip, c.found_chip);
      EXPECT_EQ(timing->chip, c.found_chip);
    } else {
      EXPECT_EQ(info, nullptr);
      EXPECT_EQ(timing, nullptr);
    }
    if (c.has_name) {
      ASSERT_NE(name, nullptr);
      EXPECT_EQ(name->chip, c.found_chip);
    } else {
      EXPECT_EQ(name, nullptr);
    }
  }
}

// Two calls for one chip must give the same address inside kChipInfo, from its first row up to but
// not including the end. A lookup that filled a shared buffer would fail the range check.
TEST(ChipdbLookup, RecordsPointIntoTheTablesAndStayPut) {
  const Chip_info_record* a = nullptr;
  const Chip_info_record* b = nullptr;
  ASSERT_EQ(Wendel_GetCurChipInfo(26, &a), 1);
  ASSERT_EQ(Wendel_GetCurChipInfo(26, &b), 1);
  EXPECT_EQ(a, b);
  EXPECT_GE(a, &kChipInfo[0]);
  EXPECT_LT(a, &kChipInfo[0] + kChipInfoRows);
}

// Chip 135 has a row in all three tables, so the 0 can only come from the missing out pointer.
TEST(ChipdbLookup, NullOutPointerIsRefused) {
  EXPECT_EQ(Wendel_GetCurChipInfo(135, nullptr), 0);
  EXPECT_EQ(Wendel_GetCurChipTimingInfo(135, nullptr), 0);
  EXPECT_EQ(Wendel_GetCurChipNameInfo(135, nullptr), 0);
}

// Several types may share one bit: 10, 15, 16 and 17 all give 0x2, and 31 and 36 both give
// 0x800000. A type without a bit gives 0, which masks every support word to nothing. 0x10019 keeps
// 0x19, which is 25, hence 0x40000.
TEST(ChipdbSupport, TypesMapToTheirBits) {
  struct Case {
    int32_t type;
    uint32_t bit;
  };
  const Case cases[] = {
      {5, 0x1},        {10, 0x2},       {15, 0x2},        {16, 0x2},        {17, 0x2},        {3, 0x4},
      {2, 0x8},        {14, 0x20},      {18, 0x1000},     {6, 0x4000},      {7, 0x4000},      {8, 0x4000},
      {12, 0x4000},    {23, 0x10000},   {24, 0x20000},    {25, 0x40000},    {26, 0x80000},    {30, 0x100000},
      {29, 0x200000},  {28, 0x400000},  {31, 0x800000},   {36, 0x800000},   {32, 0x1000000},  {33, 0x2000000},
      {34, 0x4000000}, {35, 0x8000000}, {0x10019, 0x40000},  // low 16 bits count
      {0, 0},          {1, 0},          {4, 0},           {9, 0},           {11, 0},          {13, 0},
      {19, 0},         {20, 0},         {21, 0},          {22, 0},          {27, 0},          {37, 0},
      {-1, 0},         {0x7FFF, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(support_bit(c.type), c.bit) << "type " << c.type;
}

// The type is cut to 16 bits but the chip is not: 0x1001D counts as type 29, while chip 0x10087 is
// unknown here even though the record lookups take it as 135. For chip 50 the support word is
// 0x000A000E, so type 10 (0x2) gives 1 and type 5 (0x1) gives 0.
TEST(ChipdbSupport, IsChipSupportedByTakesTheFirstRowOfTheChip) {
  struct Case {
    int32_t type, chip;
    int16_t expected;
  };
  const Case cases[] = {
      {29, 135, 1}, {30, 135, 0}, {28, 135, 1}, {35, 135, 1},
      {27, 135, 0}, {27, 16, 0},  {0, 1001, 0},  // types without a bit
      {25, 16, 1},  {25, 132, 1}, {25, 134, 1}, {25, 50, 0},
      {8, 1004, 1}, {26, 50, 1},  {10, 50, 1},  {5, 50, 0},
      {0x1001D, 135, 1},                       // type: low 16 bits
      {29, 0x10087, 0},                        // chip: counted in full
      {29, -135, 0}, {29, 0, 0},  {29, 12345, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Wendel_IsChipSupportedBy(c.type, c.chip), c.expected) << "type " << c.type << " chip " << c.chip;
  // Chip 82 is supported by no type at all.
  for (int type = -2; type <= 40; ++type) EXPECT_EQ(Wendel_IsChipSupportedBy(type, 82), 0) << type;
}

// The order is that of the rows, not of the chip numbers, so 134 comes before 132. Indexes start
// at 0, and an index equal to the count or below 0 gives 0.
TEST(ChipdbSupport, TessmarListsItsThreeChipsInTableOrder) {
  ASSERT_EQ(Wendel_GetNumOfSupportedCCD(25), 3);
  EXPECT_EQ(Wendel_GetEnumSupportedCCD(25, 0), 16);
  EXPECT_EQ(Wendel_GetEnumSupportedCCD(25, 1), 134);
  EXPECT_EQ(Wendel_GetEnumSupportedCCD(25, 2), 132);
  EXPECT_EQ(Wendel_GetEnumSupportedCCD(25, 3), 0);
  EXPECT_EQ(Wendel_GetEnumSupportedCCD(25, -1), 0);
  // Cut to 16 bits this index would be 0 and would return chip 16.
  EXPECT_EQ(Wendel_GetEnumSupportedCCD(25, 0x10000), 0);  // the index counts in full
}

TEST(ChipdbSupport, EnumerationAgreesWithCountAndSupportForEveryType) {
  for (int type = -1; type <= 40; ++type) {
    SCOPED_TRACE(type);
    int16_t n = Wendel_GetNumOfSupportedCCD(type);
    // A type without a bit must have an empty list, so there is nothing to walk.
    if (support_bit(type) == 0) {
      EXPECT_EQ(n, 0);
      EXPECT_EQ(Wendel_GetEnumSupportedCCD(type, 0), 0);
      continue;
    }
    // The walk gives the supporting rows in table order.
    std::vector<int32_t> expected;
    for (const auto& r : kChipInfo)
      if (r.support & support_bit(type)) expected.push_back(r.chip);
    // This has to be fatal, because the loop below indexes expected up to n. A negative n turns
    // into a huge size_t and fails here as well.
    ASSERT_EQ(size_t(n), expected.size());
    for (int i = 0; i < n; ++i) {
      int32_t chip = Wendel_GetEnumSupportedCCD(type, i);
      EXPECT_EQ(chip, expected[i]);
      // Each listed chip is fed back to the support query, so the two exports cannot drift apart.
      EXPECT_EQ(Wendel_IsChipSupportedBy(type, chip), 1);
    }
    EXPECT_EQ(Wendel_GetEnumSupportedCCD(type, n), 0);
  }
}

// The answer is 1 when the readout byte has bit 0x02, whatever else is set: 0x03 and 0x82 pass,
// 0x01 and 0x08 do not. It is normalised to 1, not the masked value 2. An unknown chip also gives
// 0, so the result does not tell it from a known chip without the bit.
TEST(ChipdbReadout, HighSpeedPositionFollowsTheFrameTransferBit) {
  struct Case {
    int32_t chip;
    int16_t expected;
  };
  const Case cases[] = {
      {26, 1},    // 0x02
      {78, 1},    // 0x03: full frame and frame transfer
      {104, 1},   // 0x03
      {144, 1},   // 0x82
      {1001, 0},  // 0x01
      {32, 0},    // 0x08
      {82, 0},    // 0x00
      {0x1001A, 1},  // low 16 bits: chip 26
      {0, 0}, {-26, 0}, {5000, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(Wendel_CheckHighSpdPos(c.chip), c.expected) << c.chip;
}

}  // namespace

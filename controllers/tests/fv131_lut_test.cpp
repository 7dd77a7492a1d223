// The FV131's look-up table: the curve kinds on the shared engine, the
// bounds of start and end, and the setting slots.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "controllers/fv131.h"
#include "core/controller_object.h"
#include "core/errors.h"

namespace {

constexpr size_t kGuard = 64;

class Fv131Lut : public ::testing::Test {
 protected:
  Fv131Lut() {
    // The defaults of the controller's look-up table.
    p.lut_start = 0;
    p.lut_end = 4095;
    p.lut_low = 0;
    p.lut_high = 255;
    p.scaling_type = 10;
    p.gamma = 0.45;
  }
  // The table, computed into a buffer with a guard behind it.
  const std::vector<uint8_t>& Table() {
    buffer.assign(kFv131LutEntries + kGuard, 0xA5);
    Compute_lut_FV131(p, buffer.data());
    for (size_t i = kFv131LutEntries; i < buffer.size(); ++i) EXPECT_EQ(buffer[i], 0xA5) << "past the table";
    return buffer;
  }
  Fv131_private_block p{};
  std::vector<uint8_t> buffer;
};

TEST_F(Fv131Lut, TheDefaultGammaCurveAndItsTail) {
  const auto& t = Table();
  const struct {
    int index, value;
  } cases[] = {{0, 0}, {1, 2}, {100, 18}, {1000, 53}, {16384, 187}, {32759, 255}};
  for (const auto& c : cases) EXPECT_EQ(t[c.index], c.value) << c.index;
  for (int i = 32760; i < kFv131LutEntries; ++i) EXPECT_EQ(t[i], t[32759]) << "the last curve value " << i;
  for (int i = 1; i < 32760; ++i) ASSERT_GE(t[i], t[i - 1]) << i;
}

TEST_F(Fv131Lut, CurveKindsWithTheirLevels) {
  p.lut_low = 10;
  p.lut_high = 200;
  p.lut_start = 100;  // entry 800
  p.lut_end = 200;    // entry 1600
  const struct {
    int32_t kind;
    int before, first, last, after;  // entries 799, 800, 1599, 1600
  } cases[] = {
      {1, 10, 10, 199, 200},   // linear
      {2, 200, 200, 10, 10},   // inverse linear
      {3, 10, 10, 200, 200},   // logarithmic
      {4, 200, 201, 10, 10},   // inverse logarithmic: low + levels at the start
      {7, 10, 10, 200, 200},   // square root
      {8, 0, 1, 1, 0},         // double binary threshold
      {9, 0, 1, 1, 1},         // single binary threshold
      {0, 10, 10, 10, 10},     // user defined: no curve
      {5, 10, 10, 10, 10},     // no such curve
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    p.scaling_type = c.kind;
    const auto& t = Table();
    EXPECT_EQ(t[0], c.before);
    EXPECT_EQ(t[799], c.before);
    EXPECT_EQ(t[800], c.first);
    EXPECT_EQ(t[1599], c.last);
    EXPECT_EQ(t[1600], c.after);
    EXPECT_EQ(t[32767], c.after);
  }
}

TEST_F(Fv131Lut, LinearOverTheWholeRange) {
  p.scaling_type = 1;
  const auto& t = Table();
  EXPECT_EQ(t[0], 0);
  EXPECT_EQ(t[32759], 254);  // trunc(255 x 32759 / 32761)
  for (int i = 32760; i < kFv131LutEntries; ++i) EXPECT_EQ(t[i], 255) << i;
}

// The inverse logarithm's first entry would be high + 1, which wraps to 0
// in a byte: it stays at 255.
TEST_F(Fv131Lut, TheInverseLogarithmNeverWrapsToBlack) {
  p.scaling_type = 4;
  const auto& t = Table();
  EXPECT_EQ(t[0], 255);
  EXPECT_EQ(t[1], 238);  // 256 - ln 2 x 256 / ln 32762
  EXPECT_EQ(t[32767], 0);
}

TEST_F(Fv131Lut, BitRangesRunToTheTableEnd) {
  const struct {
    int32_t kind, start;
    int index, value;
  } cases[] = {
      {11, 0, 100, 50},  {11, 0, 511, 255}, {11, 0, 512, 255}, {11, 0, 32767, 255},
      {12, 0, 1023, 255}, {12, 0, 400, 100}, {17, 0, 32767, 255}, {17, 0, 12800, 100},
      {11, 10, 79, 0},   {11, 10, 180, 50},  // the offset counts from the start (entry 80)
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind * 100000 + c.index);
    p.scaling_type = c.kind;
    p.lut_start = c.start;
    p.lut_end = 1;  // the end does not bound a bit range
    EXPECT_EQ(Table()[static_cast<size_t>(c.index)], c.value);
  }
}

// Start and end in units of 8: a start whose product is negative as a 32-bit
// value is 0, one beyond the table leaves only the leading level; an end
// beyond the table is its end. The trailing level runs from the end on.
TEST_F(Fv131Lut, StartAndEndAreBoundedToTheTable) {
  const struct {
    int32_t start, end;
    int32_t s, e;
  } cases[] = {
      {0, 4095, 0, 32760},        {-1, 4095, 0, 32760},       {0x10000000, 4095, 0, 32760},
      {0x7FFFFFFF, 4095, 0, 32760}, {5000, 4095, 32768, 32760}, {4096, 4096, 32768, 32768},
      {0, 5000, 0, 32768},        {0, 0x7FFFFFFF, 0, -8},     {0, -5, 0, -40},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.start);
    int32_t s = 0, e = 0;
    Lut_bounds_FV131(c.start, c.end, &s, &e);
    EXPECT_EQ(s, c.s);
    EXPECT_EQ(e, c.e);
    p.scaling_type = 1;
    p.lut_start = c.start;
    p.lut_end = c.end;
    p.lut_low = 3;
    p.lut_high = 250;
    const auto& t = Table();
    if (c.e <= c.s) {
      const int end = std::max(c.e, 0);
      for (int i = 0; i < end; ++i) ASSERT_EQ(t[i], 3) << "leading " << i;
      for (int i = end; i < kFv131LutEntries; ++i) ASSERT_EQ(t[i], 250) << "trailing " << i;
    }
  }
}

// ---- Setting slots --------------------------------------------------------------------------

class Fv131LutSlots : public ::testing::Test {
 protected:
  Fv131LutSlots() : object(new Controller_object()) { object->private_block = &p; }
  ~Fv131LutSlots() override { delete object; }
  Fv131_private_block p{};
  Controller_object* object;
};

TEST_F(Fv131LutSlots, LevelsKeepTheirLowByteAndTheRangeIsKeptWhole) {
  Controller_object* o = object;
  EXPECT_EQ(Set_lut_high_FV131(o, 0x1F0), 1);
  EXPECT_EQ(Get_lut_high_FV131(o), 0xF0);
  EXPECT_EQ(Set_lut_low_FV131(o, -1), 1);
  EXPECT_EQ(Get_lut_low_FV131(o), 0xFF);
  EXPECT_EQ(Set_lut_start_FV131(o, -70000), 1);
  EXPECT_EQ(Get_lut_start_FV131(o), -70000);
  EXPECT_EQ(Set_lut_end_FV131(o, 0x12345678), 1);
  EXPECT_EQ(Get_lut_end_FV131(o), 0x12345678);
}

TEST_F(Fv131LutSlots, TheScalingTypeTakesTheKnownCurves) {
  Controller_object* o = object;
  for (int32_t kind : {0, 1, 2, 3, 4, 7, 8, 9, 10, 11, 17}) {
    EXPECT_EQ(Set_scaling_type_FV131(o, kind), 1) << kind;
    EXPECT_EQ(Get_scaling_type_FV131(o), kind);
  }
  for (int32_t kind : {5, 6, 18, -1, 100}) {
    o->error_message = 0;
    EXPECT_EQ(Set_scaling_type_FV131(o, kind), 0) << kind;
    EXPECT_EQ(o->error_message, 285);
    EXPECT_EQ(Get_scaling_type_FV131(o), 17) << "unchanged";
  }
}

}  // namespace

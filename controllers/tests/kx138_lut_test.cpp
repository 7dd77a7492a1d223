// KX138 look-up table: the register-26 brackets around the table writes,
// every curve kind against the curve formulas, the caller's table, the
// read-back, the pages, the refused settings, the register-26 mode bits,
// the register-28 counters and the bounds of a page's input range.
#include <cmath>
#include <string>
#include <vector>

#include "controllers/kx138.h"
#include "kx138_fixture.h"

namespace {

using O = Controller_object;

// The table entry the curve formulas give (D = E - S and the slopes in
// single precision; ln, exp and sqrt in double precision).
int32_t Curve(int32_t kind, int32_t s, int32_t e, int32_t l, int32_t h, int32_t i) {
  // r counts the output values with both ends included: 16..0xF1 gives 226.
  const float d = static_cast<float>(e - s), r = static_cast<float>(h - l + 1);
  // Kinds 2 and 4 fall, so they hold the high value before the range and the low one after it.
  if (i < s) return kind == 2 || kind == 4 ? h : kind == 8 || kind == 9 ? 0 : l;
  // The end index already takes the trailing value. Together with the test above this also covers
  // an empty range: with s equal to e no index reaches the formulas, so kind 5 never divides by
  // zero.
  if (i >= e) {
    switch (kind) {
      case 2: case 4: return l;
      case 8: return 0;
      case 9: return 1;
      default: return h;
    }
  }
  switch (kind) {
    case 1: {
      // The slope is rounded to single precision on purpose to match the table under test. The
      // result is truncated, so a difference in the last bit can move an entry by one.
      const float slope = d > 0.1f ? static_cast<float>(h - l) / d : 0.0f;
      const float b = static_cast<float>(l) - static_cast<float>(s) * slope;
      return static_cast<int32_t>(static_cast<float>(i) * slope + b);
    }
    case 2: {
      const float slope = d > 0.1f ? static_cast<float>(l - h) / d : 0.0f;
      const float b = static_cast<float>(h) - static_cast<float>(s) * slope;
      return static_cast<int32_t>(static_cast<float>(i) * slope + b);
    }
    case 3:
    case 4: {
      // The low 8 bits are taken before l is added. For an output range of 0..255 r is 256, so
      // kind 4 gives 256 & 0xFF = 0 at i = s.
      const float slope = d >= 0.1f ? static_cast<float>(r / std::log(static_cast<double>(d) + 1.0)) : 0.0f;
      const double lg = std::log(static_cast<double>(i - s + 1)) * slope;
      return (static_cast<int32_t>(kind == 3 ? lg : r - lg) & 0xFF) + l;
    }
    case 5: {
      // x runs from 0 up to but not including 1, and the slope scales e^x - 1 to r. Halfway
      // through 100..200 with outputs 16..0xF1, 0.6487 * 131.5 is 85.3, so the entry is 85 + 16 =
      // 101.
      const float slope = static_cast<float>(r / (std::exp(1.0) - 1.0));
      const double x = static_cast<double>(i - s) / (e - s);
      return (static_cast<int32_t>((std::exp(x) - 1.0) * slope) & 0xFF) + l;
    }
    case 6: {
      // The square of the position in the range: the same midpoint gives 226 * 0.25 = 56.5, so 56
      // + 16 = 72.
      const float t = d >= 0.1f ? static_cast<float>(i - s) / d : 0.0f;
      return (static_cast<int32_t>(r * t * t) & 0xFF) + l;
    }
    case 7: {
      // The square root rises fastest at the start: the same midpoint gives 159.8, so 159 + 16 =
      // 175.
      const float slope = d > 0.1f ? static_cast<float>(r / std::sqrt(static_cast<double>(d))) : 0.0f;
      return (static_cast<int32_t>(std::sqrt(static_cast<double>(i - s)) * slope) & 0xFF) + l;
    }
    // Kinds 8 and 9 are 1 inside the range and differ only from the end index on, where 8 returns
    // to 0 and 9 stays at 1.
    default: return 1;
  }
}

class Kx138Lut : public Kx138Test {
 protected:
  // The base set-up must run first: Open needs the simulated card, and the tap whose log it
  // clears.
  void SetUp() override {
    Kx138Test::SetUp();
    Open();
  }
  int32_t Set(int slot, int32_t v) { return call_slot<int32_t>(o, slot, v); }
  int32_t Get(int slot) { return call_slot<int32_t>(o, slot); }
  // A null table asks for the computed curve of the current page. A failed ASSERT leaves only this
  // helper, and the calling test goes on.
  void Load(const uint8_t* table = nullptr) { ASSERT_EQ(call_slot<O*>(o, kLoad_lut, table), o); }
  // The register-26 writes and the count of other accesses between them.
  Lines Brackets() {
    // Any access other than a write to register 26 is counted, reads included, and the count is
    // put out before the next such write. A load of 4096 entries thus shrinks to four lines: two
    // writes, "4096 between", and the closing write.
    Lines out;
    int32_t others = 0;
    for (const std::string& l : lines()) {
      if (l.rfind("W 26=", 0) == 0) {
        if (others != 0) out.push_back(std::to_string(others) + " between");
        others = 0;
        out.push_back(l);
      } else {
        ++others;
      }
    }
    if (others != 0) out.push_back(std::to_string(others) + " more");
    return out;
  }
  // Page settings through the slots.
  void Page(int32_t kind, int32_t start, int32_t end, int32_t low, int32_t high) {
    // The setters act on the page selected at the time, so a test picks the page before calling
    // this.
    ASSERT_EQ(Set(kSet_scaling_type, kind), 1);
    ASSERT_EQ(Set(kSet_lut_start, start), 1);
    ASSERT_EQ(Set(kSet_lut_end, end), 1);
    ASSERT_EQ(Set(kSet_lut_low, low), 1);
    ASSERT_EQ(Set(kSet_lut_high, high), 1);
  }
};

TEST_F(Kx138Lut, Register26AroundTheTableWrites) {
  const struct {
    int32_t code, entries;
  } cases[] = {{1, 4096}, {2, 0x4000}, {3, 0x8000}, {4, 0x10000}};
  for (const auto& c : cases) {
    o->adc_resolution = c.code;
    // The simulator adds up table writes across loads, so the count is reset for each row.
    ctl.lut_writes = 0;
    lines().clear();
    Load();
    EXPECT_EQ(Brackets(), (Lines{W(26, 0x30), W(26, 0x20), std::to_string(c.entries) + " between", W(26, 0)}))
        << "resolution " << c.code;
    EXPECT_EQ(ctl.lut_writes, static_cast<uint32_t>(c.entries));
  }
  // The image's own bits ride along; the mode bits never stay in it.
  ASSERT_EQ(Set(kSet_lut_page, 2), 1);
  // Page 2 and this flag contribute 0x08 and 0x80. The brackets are therefore 0x88 | 0x30 = 0xB8,
  // then 0x88 | 0x20 = 0xA8, and last 0x88 alone.
  ASSERT_EQ(Set(246, 1), 1);
  o->adc_resolution = 1;
  lines().clear();
  Load();
  EXPECT_EQ(Brackets(), (Lines{W(26, 0xB8), W(26, 0xA8), "4096 between", W(26, 0x88)}));
  EXPECT_EQ(p()->reg26_image, 0x88);
  EXPECT_EQ(o->Hw_update_mask & kKx138HwLut, 0u) << "loading clears the table's update bit";
}

TEST_F(Kx138Lut, DefaultTable) {
  Load();
  EXPECT_EQ(ctl.lut[0], 16);
  // The slope is 225 / 65535, so entry 32768 is 16 + 112.5, truncated to 128. Entry 65534 is
  // 240.997, truncated to 240, and only the end index reaches 0xF1.
  EXPECT_EQ(ctl.lut[32768], 128);
  EXPECT_EQ(ctl.lut[65534], 240);
  EXPECT_EQ(ctl.lut[65535], 0xF1);
  for (int32_t i = 0; i < 65535; i += 97) ASSERT_EQ(ctl.lut[i], Curve(1, 0, 65535, 16, 0xF1, i)) << i;
}

TEST_F(Kx138Lut, EveryCurveKind) {
  o->adc_resolution = 1;  // 4096 entries
  // The ranges cover a usual span, the full table with full output, a span with one entry inside,
  // and an empty one that steps straight from the leading to the trailing value at 300.
  const struct {
    int32_t start, end, low, high;
  } ranges[] = {{100, 200, 16, 0xF1}, {0, 4095, 0, 255}, {1000, 1001, 40, 90}, {300, 300, 7, 200}};
  for (int32_t kind = 1; kind <= 9; ++kind)
    for (const auto& r : ranges) {
      Page(kind, r.start, r.end, r.low, r.high);
      Load();
      for (int32_t i = 0; i < 4096; ++i)
        ASSERT_EQ(ctl.lut[i], Curve(kind, r.start, r.end, r.low, r.high, i) & 0xFF)
            << "kind " << kind << " range " << r.start << ".." << r.end << " entry " << i;
    }
  // The window of kind 8: index E takes the trailing value.
  Page(8, 100, 199, 16, 0xF1);
  Load();
  EXPECT_EQ(ctl.lut[99], 0);
  EXPECT_EQ(ctl.lut[100], 1);
  EXPECT_EQ(ctl.lut[198], 1);
  EXPECT_EQ(ctl.lut[199], 0);
}

TEST_F(Kx138Lut, CallerTableAndReadBack) {
  o->adc_resolution = 2;
  std::vector<uint8_t> table(0x4000);
  for (size_t i = 0; i < table.size(); ++i) table[i] = static_cast<uint8_t>(i * 7 + 3);
  Load(table.data());
  EXPECT_EQ(std::vector<uint8_t>(ctl.lut.begin(), ctl.lut.begin() + 0x4000), table);
  EXPECT_EQ(ctl.lut_writes, 0x4000u);

  // Mixing in the high byte makes the 256-entry blocks differ, so a wrong upper address byte in
  // the read-back shows up.
  for (size_t i = 0; i < ctl.lut.size(); ++i) ctl.lut[i] = static_cast<uint8_t>(i ^ (i >> 8));
  std::vector<uint8_t> back(kKx138LutBytes, 0);
  lines().clear();
  ASSERT_EQ(call_slot<uint8_t*>(o, 245, back.data()), back.data());
  EXPECT_EQ(back, ctl.lut);
  // Reading uses mode bit 0x10 where loading uses 0x20. It covers all 65536 entries although the
  // resolution set above loads only 0x4000.
  EXPECT_EQ(Brackets(), (Lines{W(26, 0x30), W(26, 0x10), "65536 between", W(26, 0)}));
  EXPECT_EQ(call_slot<uint8_t*>(o, 245, static_cast<uint8_t*>(nullptr)), nullptr) << "no buffer, no reads";
}

TEST_F(Kx138Lut, PagesKeepTheirOwnSettings) {
  EXPECT_EQ(Get(kGet_lut_page), 1);
  Page(3, 10, 20, 30, 40);
  ASSERT_EQ(Set(kSet_lut_page, 2), 1);
  EXPECT_EQ(Get(kGet_lut_page), 2);
  EXPECT_NE(o->Hw_update_mask & kKx138HwReg26, 0u);
  // Page 2 still has its defaults, untouched by what was stored for page 1.
  EXPECT_EQ(Get(kGet_scaling_type), 1);
  EXPECT_EQ(Get(kGet_lut_start), 0);
  EXPECT_EQ(Get(kGet_lut_end), 0xFFFF);
  EXPECT_EQ(Get(kGet_lut_low), 16);
  EXPECT_EQ(Get(kGet_lut_high), 0xF1);
  Page(7, 1, 2, 3, 0x104);
  EXPECT_EQ(Get(kGet_lut_high), 4) << "the low 8 bits";
  ASSERT_EQ(Set(kSet_lut_page, 1), 1);
  EXPECT_EQ(Get(kGet_lut_page), 1);
  EXPECT_EQ(Get(kGet_scaling_type), 3);
  EXPECT_EQ(Get(kGet_lut_start), 10);
  EXPECT_EQ(Get(kGet_lut_end), 20);
  EXPECT_EQ(Get(kGet_lut_low), 30);
  EXPECT_EQ(Get(kGet_lut_high), 40);
  // The array index is the page number less one. Page 2 keeps its kind 7 while page 1 is selected.
  EXPECT_EQ(p()->scaling_type[1], 7);
}

TEST_F(Kx138Lut, RefusedKindAndPage) {
  ASSERT_EQ(Set(kSet_scaling_type, 4), 1);
  // A marker value: unlike the setters that store 8, these two refusals report only their message.
  o->status = 0x2000;
  for (int32_t kind : {0, 10, -1}) {
    messages().clear();
    EXPECT_EQ(Set(kSet_scaling_type, kind), 0);
    EXPECT_EQ(messages(), std::vector<int32_t>{285});
    EXPECT_EQ(o->status, 0x2000) << "the status word is left";
    EXPECT_EQ(Get(kGet_scaling_type), 4);
  }
  for (int32_t page : {0, 3}) {
    messages().clear();
    EXPECT_EQ(Set(kSet_lut_page, page), 0);
    EXPECT_EQ(messages(), std::vector<int32_t>{286});
    EXPECT_EQ(Get(kGet_lut_page), 1);
  }
}

TEST_F(Kx138Lut, Register26Flags) {
  // Bit 0x01 excludes 0x02 and 0x04, and setting either side clears the other, while 0x02 and 0x04
  // can be on together. The steps below go through both directions.
  ASSERT_EQ(Set(250, 1), 1);
  EXPECT_EQ(p()->reg26_image, 0x01);
  ASSERT_EQ(Set(238, 1), 1);
  EXPECT_EQ(p()->reg26_image, 0x04) << "0x04 clears 0x01";
  ASSERT_EQ(Set(238, 0), 1);
  EXPECT_EQ(p()->reg26_image & 0x07, 0) << "0x04 on then off leaves 0x01 to 0x04 clear";
  ASSERT_EQ(Set(236, 1), 1);
  ASSERT_EQ(Set(238, 1), 1);
  EXPECT_EQ(p()->reg26_image & 0x07, 0x06);
  EXPECT_EQ(Get(237), 0x02);
  EXPECT_EQ(Get(239), 0x04);
  EXPECT_EQ(Trailer_pixels_KX138(o), 3);
  ASSERT_EQ(Set(250, 1), 1);
  EXPECT_EQ(p()->reg26_image & 0x07, 0x01) << "bit 0x01 clears the other two";
  EXPECT_EQ(Get(251), 1);
  ASSERT_EQ(Set(250, 2), 1);
  EXPECT_EQ(Get(251), 0);

  ASSERT_EQ(Set(246, 1), 1);
  EXPECT_EQ(Get(247), 1);
  EXPECT_EQ(p()->reg26_image, 0x80);
  // A nonzero start value, so that the reset made by slot 248 can be seen.
  o->slot248_word = 5;
  o->Hw_update_mask = 0;
  ASSERT_EQ(Set(248, 1), 1);
  EXPECT_EQ(Get(249), 1);
  EXPECT_EQ(p()->reg26_image, 0xC0);
  EXPECT_EQ(get_word(o, kWKx138FreeRun), 1);
  EXPECT_EQ(o->slot248_word, 0);
  EXPECT_EQ(o->Hw_update_mask, 0u) << "the free-run flag marks no update";
  ASSERT_EQ(Set(248, 0), 1);
  EXPECT_EQ(Get(249), 0);
  EXPECT_EQ(get_word(o, kWKx138FreeRun), 0);
  EXPECT_TRUE(lines().empty()) << "the flag setters write nothing at once";
}

TEST_F(Kx138Lut, CountersOfRegister28) {
  // The two bytes of each value differ, so a swapped order can't pass. Each slot raises bit 0x04
  // and drops it again before reading; slot 254 then makes two reads and slot 255 four.
  ctl.counter_a = 0x1234;
  ctl.counter_b = 0xABCD;
  for (uint8_t image : {uint8_t{0x00}, uint8_t{0x02}, uint8_t{0x81}, uint8_t{0x83}}) {
    p()->reg28_image = image;
    lines().clear();
    EXPECT_EQ(Get(254), 0x1234) << std::hex << int{image};
    EXPECT_EQ(lines(), (Lines{W(28, image | 0x04), W(28, image), R(28), R(28)}));
    lines().clear();
    EXPECT_EQ(Get(255), 0xABCD) << std::hex << int{image};
    EXPECT_EQ(lines(), (Lines{W(28, image | 0x04), W(28, image), R(28), R(28), R(28), R(28)}));
  }
  // The byte order follows bit 0x02: a controller that sent the other order
  // would give the swapped value.
  p()->reg28_image = 0x02;
  ctl.counter_a = 0x00FF;
  EXPECT_EQ(Get(254), 0x00FF);
}

// A page's start and end outside 0..M: still exactly M + 1 entries, the
// bounds applied before the curve.
TEST_F(Kx138Lut, RangeBoundsGiveWholeTables) {
  o->adc_resolution = 1;
  // Both ends are limited to 0..4095 and a start above the end is lowered to it, so 300..200
  // becomes 200..200. For 5000..6000 both become 4095: entries 0 to 4094 hold 20 and only the last
  // holds 220.
  const struct {
    int32_t start, end, bounded_start, bounded_end;
  } cases[] = {{-50, 100, 0, 100},  {100, 5000, 100, 4095}, {300, 200, 200, 200},
               {-9, -3, 0, 0},      {5000, 6000, 4095, 4095}, {0, 4095, 0, 4095}};
  for (const auto& c : cases) {
    Page(1, c.start, c.end, 20, 220);
    ctl.lut_writes = 0;
    Load();
    EXPECT_EQ(ctl.lut_writes, 4096u) << c.start << ".." << c.end;
    for (int32_t i = 0; i < 4096; ++i)
      ASSERT_EQ(ctl.lut[i], Curve(1, c.bounded_start, c.bounded_end, 20, 220, i) & 0xFF)
          << c.start << ".." << c.end << " entry " << i;
  }
}

// Programming loads the table only while it is in use.
TEST_F(Kx138Lut, ProgrammingLoadsTheTableInUse) {
  ASSERT_EQ(call_slot<int32_t>(o, kCheck_controller), 1);
  // Either the enable value 1 or the flag of slot 246 makes the table count as in use. Enable 2 is
  // stored and reads back, but loads nothing.
  const struct {
    int32_t enable, scaling;
    bool loads;
  } cases[] = {{0, 0, false}, {2, 0, false}, {1, 0, true}, {0, 1, true}};
  for (const auto& c : cases) {
    ASSERT_EQ(Set(234, c.enable), 1);
    EXPECT_EQ(Get(235), c.enable);
    ASSERT_EQ(Set(246, c.scaling), 1);
    // Set again for each row, because a load clears it and the next row would have nothing
    // pending.
    o->Hw_update_mask |= kKx138HwLut;
    ctl.lut_writes = 0;
    ASSERT_EQ(call_slot<int32_t>(o, kProgram_controller), 1);
    EXPECT_EQ(ctl.lut_writes, c.loads ? 65536u : 0u) << c.enable << " " << c.scaling;
    EXPECT_EQ((o->Hw_update_mask & kKx138HwLut) != 0, !c.loads) << "the bit stays pending when not loaded";
  }
}

}  // namespace

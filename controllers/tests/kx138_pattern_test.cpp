// KX138 readout codes and the readout patterns: the words the builder
// composes for small fixtures, the skip encoder, the download, the zoom
// walk and the guards on windows, region lists and rectangles.
#include <memory>

#include "controllers/kx138.h"
#include "core/regions.h"
#include "kx138_fixture.h"

namespace {

using O = Controller_object;
using Words = std::vector<uint16_t>;

Words Repeat(uint16_t w, size_t n) { return Words(n, w); }
Words operator+(Words a, const Words& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The patterns are stored high byte first, so the bytes 0xC0, 0x01 become 0xC001. The buffer must
// hold at least 2 x n bytes.
Words Decode(const uint8_t* bytes, int32_t n) {
  Words w(static_cast<size_t>(n));
  for (int32_t i = 0; i < n; ++i) w[static_cast<size_t>(i)] = static_cast<uint16_t>(bytes[2 * i] << 8 | bytes[2 * i + 1]);
  return w;
}

class Kx138Pattern : public Kx138Test {
 protected:
  // A sensor of the given size without pre- or post-skips.
  void Sensor(int32_t columns, int32_t rows) {
    Open(0, false);
    o->sensor_type = 1;
    o->sensor_columns = columns;
    o->sensor_rows = rows;
    // With all four skips at zero, the composed words come from the sensor size and regions alone.
    // Tests that need skips set them after this call.
    o->row_predummy = o->row_postdummy = o->col_predummy = o->col_postdummy = 0;
  }
  // The corners count from 1 and both ends are included, so 11 to 20 is ten columns. The region
  // counts once the two use flags are set as well.
  void Region(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    const int32_t rect[4] = {x1, y1, x2, y2};
    ASSERT_EQ(call_slot<int32_t>(o, kSet_image_access_rect, rect, int32_t{0}), 1);
    o->use_accesspattern_x = o->use_accesspattern_y = 1;
  }
  bool Compose() { return Compose_readout_patterns_KX138(o, pt.get()); }
  // The pattern words before the repeats (n of them) and what follows.
  Words X(size_t n) { return Decode(pt->x, static_cast<int32_t>(n)); }
  Words Y(size_t n) { return Decode(pt->y, static_cast<int32_t>(n)); }
  // The buffer has three zones: n composed words, then repeats of the last of them up to
  // kKx138PatternWordsMax, then the fill word to the end. ASSERT stops at the first wrong word, so
  // a broken tail does not report thousands of failures.
  void Expect_tail(const uint8_t* bytes, size_t n, uint16_t fill) {
    const Words all = Decode(bytes, kKx138PatternBytes / 2);
    for (size_t i = n; i < static_cast<size_t>(kKx138PatternWordsMax); ++i)
      ASSERT_EQ(all[i], all[n - 1]) << "repeat at word " << i;
    for (size_t i = kKx138PatternWordsMax; i < all.size(); ++i) ASSERT_EQ(all[i], fill) << "fill at word " << i;
  }
  std::unique_ptr<Kx138_patterns> pt = std::make_unique<Kx138_patterns>();
};

TEST_F(Kx138Pattern, FullFrame) {
  Sensor(1024, 256);
  ASSERT_TRUE(Compose());
  // Bit 0x4000 marks a read group and the low bits hold its size, here 1. Bit 0x8000 marks the end
  // of the pattern, so the last of the 1024 words is 0xC001.
  EXPECT_EQ(X(1024), Repeat(0x4001, 1023) + Words{0xC001});
  EXPECT_EQ(pt->x[2 * 1023], 0xC0);
  EXPECT_EQ(pt->x[2 * 1023 + 1], 0x01);
  Expect_tail(pt->x, 1024, 0x8000 | 10);
  EXPECT_EQ(pt->x_groups, 1024);
  EXPECT_EQ(Y(256), Repeat(0x4001, 255) + Words{0xC001});
  // The fill word on the y side carries the total number of lines, pre-skip plus rows plus
  // post-skip: 256 here, and 2 + 4 + 1 = 7 in the test with skips.
  Expect_tail(pt->y, 256, 0x8000 | 256);
  EXPECT_EQ(pt->y_groups, 256);
  EXPECT_EQ(pt->x_bytes, 32768);
  EXPECT_EQ(pt->y_bytes, 32768);
}

TEST_F(Kx138Pattern, SkipsAroundTheFullFrame) {
  Sensor(8, 4);
  // The row fields act on x and the column fields on y. The x skips are split into steps of 2, so
  // 3 becomes 2, 1 and 5 becomes 2, 2, 1 with the end bit on the last. The y skips stay single
  // words, 2 and 1.
  o->row_predummy = 3;   // x pre-skip: first skip 3 - 1 + 1
  o->row_postdummy = 5;  // x post-skip
  o->col_predummy = 2;
  o->col_postdummy = 1;
  ASSERT_TRUE(Compose());
  EXPECT_EQ(X(2 + 8 + 3), (Words{2, 1} + Repeat(0x4001, 8) + Words{2, 2, 0x8001}));
  EXPECT_EQ(pt->x_groups, 8);
  EXPECT_EQ(Y(6), (Words{2} + Repeat(0x4001, 4) + Words{0x8001}));
  Expect_tail(pt->y, 6, 0x8000 | (2 + 4 + 1));
}

TEST_F(Kx138Pattern, KineticsWindows) {
  const struct {
    int32_t size, window, trigger;
    Words words;
  } cases[] = {{1024, 100, 0, Repeat(0x1064, 9) + Words{0x9018}},
               {1000, 100, 0, Repeat(0x1064, 8) + Words{0x9064}},
               {1024, 100, 1, Words{0x1064} + Repeat(0x3064, 8) + Words{0xB018}}};
  for (const auto& c : cases) {
    Sensor(c.size, 4);
    o->sensorMode = 3;
    o->kinetics_window_size = c.window;
    o->slot74_word = c.trigger;
    ASSERT_TRUE(Compose());
    EXPECT_EQ(X(c.words.size()), c.words) << c.size << " " << c.trigger;
    // Asking for one word more shows that the end bit in the last shift word closes just that
    // part, and the pattern goes on with read groups.
    EXPECT_EQ(X(c.words.size() + 1).back(), 0x4001) << "the read groups follow";
    Destroy_KX138(o);
    o = nullptr;
  }
}

TEST_F(Kx138Pattern, FrameTransfer) {
  Sensor(64, 4);
  o->sensorMode = 2;
  o->param59 = 4;
  ASSERT_TRUE(Compose());
  // The shift covers the 64 columns plus the 4 of param59, 68 lines in all, split into 67 and a
  // last 1 that carries the end bit.
  EXPECT_EQ(X(4), (Words{0x3000 | 67, 0x9001, 0x4001, 0x4001}));
  EXPECT_EQ(pt->x_groups, 64);
}

// Two binned regions with gaps: x gaps are encoded skips, y gaps single
// skip words; the remainder after the last region is the tail.
TEST_F(Kx138Pattern, RegionsWithGapsAndBinning) {
  Sensor(100, 60);
  ASSERT_EQ(call_slot<int32_t>(o, kSet_groupsize_x, int32_t{2}), 1);
  ASSERT_EQ(call_slot<int32_t>(o, kSet_groupsize_y, int32_t{3}), 1);
  Region(11, 5, 20, 10);
  Region(41, 31, 50, 39);
  ASSERT_TRUE(Compose());
  // In x, the gap of 10 before column 11 gives five skips of 2, and ten columns binned by 2 give
  // five reads. The gap 21..40 gives ten skips, and the remaining 50 columns give 25, the last
  // with the end bit.
  const Words x = Repeat(2, 5) + Repeat(0x4002, 5) + Repeat(2, 10) + Repeat(0x4002, 5) + Repeat(2, 24) +
                  Words{0x8002};
  EXPECT_EQ(X(x.size()), x);
  EXPECT_EQ(pt->x_groups, 10);
  // In y, rows 5..10 binned by 3 give two reads and rows 31..39 give three. The gaps of 4 and 20
  // rows and the remainder of 21 take one word each.
  const Words y = Words{4} + Repeat(0x4003, 2) + Words{20} + Repeat(0x4003, 3) + Words{0x8000 | 21};
  EXPECT_EQ(Y(y.size()), y);
  EXPECT_EQ(pt->y_groups, 5);
}

TEST_F(Kx138Pattern, DoubledY) {
  Sensor(4, 10);
  o->col_predummy = 2;
  o->doubled_y = 1;
  ASSERT_TRUE(Compose());
  // The pre-skip of 2 goes out doubled as 4. The fill word checked next also counts doubled lines:
  // 4 + 2 x 10 = 24.
  EXPECT_EQ(Y(13), (Words{1, 4} + Repeat(0x4001, 10) + Words{0x8000 | 10}));
  Expect_tail(pt->y, 13, 0x8000 | (4 + 20 + 0));
  ASSERT_EQ(call_slot<int32_t>(o, kSet_groupsize_y, int32_t{2}), 1);
  Region(1, 1, 4, 10);
  ASSERT_TRUE(Compose());
  EXPECT_EQ(Y(8), (Words{1, 4} + Repeat(0x4003, 5) + Words{0x8000 | 10})) << "a group word of 2 x 2 - 1";
}

// With register 54 at 16, no look-up table and interface 2, skip words of 1
// follow the reads: y groups / (rate / 10) rounded, the rate 17 when 0.
TEST_F(Kx138Pattern, DummyRateWords) {
  // The counts follow from the 19 read words that come before the skips: 19 / 1.7 = 11.2 gives 11,
  // 19 / 3.4 = 5.6 gives 6 and 19 / 1.0 gives 19. The closing 0x8001 comes on top of them.
  const struct {
    int32_t rate, dummies;
  } cases[] = {{0, 11}, {34, 6}, {10, 19}};
  for (const auto& c : cases) {
    Sensor(4, 20);
    p()->reg54_image = 16;
    o->interface_type = 2;
    set_word(o, kWPatternDummyRate, c.rate);
    ASSERT_TRUE(Compose());
    EXPECT_EQ(Y(20 + c.dummies), Repeat(0x4001, 19) + Repeat(1, c.dummies) + Words{0x8001}) << c.rate;
    Destroy_KX138(o);
    o = nullptr;
  }
  Sensor(4, 20);
  p()->reg54_image = 16;
  o->interface_type = 11;
  ASSERT_TRUE(Compose());
  // Without the skip words the last read itself carries the end bit, so all 20 groups appear as
  // reads.
  EXPECT_EQ(Y(20), Repeat(0x4001, 19) + Words{0xC001}) << "other interfaces: no dummies";
}

TEST(Kx138Skip, EncoderCases) {
  // Each row gives the lines to skip, whether the end bit is wanted, the step and the limit on
  // words. When the plain split would need too many words, lines move into the earlier ones: 9
  // with limit 3 becomes 3, 2, 2, 2 instead of 2, 2, 2, 2, 1. With step 1 the limit has no such
  // effect. Zero lines with the end bit still need a word, the bare 0x8000.
  const struct {
    int32_t n, end, step, limit;
    Words words;
  } cases[] = {{5, 0, 2, 2000, {2, 2, 1}},
               {4, 0, 2, 2000, {2, 2}},
               {3, 1, 2, 2000, {2, 0x8001}},
               {4003, 0, 2, 2000, Words{3} + Repeat(2, 1999) + Words{2}},
               {9, 0, 2, 3, {3, 2, 2, 2}},
               {20, 0, 2, 3, {5, 5, 4, 2, 2, 2}},
               {0, 1, 2, 2000, {0x8000}},
               {7, 0, 1, 2000, Repeat(1, 7)},
               {9, 0, 1, 3, Repeat(1, 9)},
               {40, 1, 1, 30, Repeat(1, 39) + Words{0x8001}}};
  for (const auto& c : cases) {
    uint16_t words[8192] = {};
    int32_t count = 0;
    const int32_t bytes = Encode_skip_KX138(words, &count, 8192, c.n, c.end, c.step, c.limit);
    EXPECT_EQ(Words(words, words + count), c.words) << c.n << " step " << c.step << " limit " << c.limit;
    EXPECT_EQ(bytes, 2 * count);
    int32_t lines = 0;
    // The low twelve bits hold the line count, so masking drops the end bit. The sum must equal
    // the request, however the lines are spread over the words.
    for (int32_t i = 0; i < count; ++i) lines += words[i] & 0xFFF;
    EXPECT_EQ(lines, c.n) << "the words shift the lines asked for";
  }
  uint16_t small[3];
  int32_t count = 0;
  // The array has room for three words while 5000 single steps are asked for. The negative result
  // tells the caller, and the count must not pass the capacity.
  EXPECT_LT(Encode_skip_KX138(small, &count, 3, 5000, 0, 1, 9000), 0) << "no room: refused";
  EXPECT_LE(count, 3);
}

TEST(Kx138Codes, ReadoutCodeTables) {
  // Kind 3 sets 0x10 in the code, flag b adds 8, flag c adds 0x20, and flag a adds 4, or 1 when it
  // is clear. So 57 is 0x20 + 0x10 + 8 + 1. In the registers, flag c becomes bit 0x20 of register
  // 6, b becomes bit 0x10 of register 36 and a bit 0x20.
  const struct {
    int32_t mode, code, kind, a, b, c;
    uint8_t reg6, bits36;
  } cases[] = {{1, 0, 1, 0, 0, 0, 0, 0},          {2, 3, 1, 0, 0, 0, 3, 0},       {3, 1, 3, 0, 0, 0, 1, 0},
               {4, 17, 3, 0, 0, 0, 1, 0},         {5, 25, 3, 0, 1, 0, 1, 0x10},   {6, 4, 3, 1, 0, 0, 1, 0x20},
               {7, 20, 3, 1, 0, 0, 1, 0x20},      {8, 28, 3, 1, 1, 0, 1, 0x30},   {9, 32, 1, 0, 0, 1, 0x20, 0},
               {10, 49, 3, 0, 0, 1, 0x21, 0},     {11, 57, 3, 0, 1, 1, 0x21, 0x10}, {12, 52, 3, 1, 0, 1, 0x21, 0x20},
               {13, 60, 3, 1, 1, 1, 0x21, 0x30}};
  for (const auto& c : cases) {
    int32_t kind = -1, a = -1, b = -1, flag_c = -1;
    // Code 3 has no decoding into kind and flags, yet it still translates to a register 6 value of
    // 3. The two functions accept different sets of codes.
    EXPECT_EQ(Decode_acqmode_KX138(c.code, &kind, &a, &b, &flag_c), c.code == 3 ? 0 : 1) << c.code;
    if (c.code != 3) {
      EXPECT_EQ(kind, c.kind) << c.code;
      EXPECT_EQ(a, c.a);
      EXPECT_EQ(b, c.b);
      EXPECT_EQ(flag_c, c.c);
      // Codes 1 and 4 decode as 17 and 20 do.
      const int32_t composed = c.code == 1 ? 17 : c.code == 4 ? 20 : c.code;
      EXPECT_EQ(Get_readout_code_KX138(kind, a, b, flag_c), composed) << c.code;
    }
    uint8_t reg6 = 0xEE, bits = 0xEE;
    EXPECT_TRUE(Translate_readout_code_KX138(c.code, &reg6, &bits));
    EXPECT_EQ(reg6, c.reg6) << c.code;
    EXPECT_EQ(bits, c.bits36) << c.code;
  }
  int32_t kind, a, b, c;
  EXPECT_EQ(Decode_acqmode_KX138(99, &kind, &a, &b, &c), 0);
  // Even a refused code leaves the kind at 1, so the output is not simply untouched as it is with
  // the translation below.
  EXPECT_EQ(kind, 1);
  uint8_t reg6 = 0xEE, bits = 0xEE;
  EXPECT_FALSE(Translate_readout_code_KX138(99, &reg6, &bits));
  EXPECT_EQ(reg6, 0xEE);
  // With kind 1 the flags a and b have no effect on the code; c alone decides between 0x20 and 0.
  EXPECT_EQ(Get_readout_code_KX138(1, 1, 1, 1), 0x20);
  EXPECT_EQ(Get_readout_code_KX138(1, 1, 1, 0), 0);
}

TEST_F(Kx138Test, AcquisitionModes) {
  Open(0, false);
  o->Readout_update_mask = 0;
  EXPECT_EQ(call_slot<int32_t>(o, kSet_acqmode, int32_t{10}), 1);
  // Mode 10 stands for code 49, which is 0x31: kind 3 with the third flag set and the other two
  // clear.
  EXPECT_EQ(o->acqmode, 49);
  EXPECT_EQ(get_word(o, kWReadoutKind), 3);
  EXPECT_EQ(get_word(o, kWReadoutFlagA), 0) << "parameter 121";
  EXPECT_EQ(get_word(o, kWReadoutFlagB), 0) << "parameter 119";
  EXPECT_EQ(get_word(o, kWReadoutFlagC), 1);
  EXPECT_EQ(o->Readout_update_mask, kKx138RoMode);
  EXPECT_EQ(call_slot<int32_t>(o, kGet_acqmode), 10);
  // The mark from the first call is cleared so that a second one would show. Setting the current
  // mode again must not cause needless reprogramming.
  o->Readout_update_mask = 0;
  EXPECT_EQ(call_slot<int32_t>(o, kSet_acqmode, int32_t{10}), 1);
  EXPECT_EQ(o->Readout_update_mask, 0u) << "the same code changes nothing";
  // The modes run from 1 to 13, so 0 and 14 are the nearest values outside. A refusal must leave
  // the code from the accepted call in place.
  for (int32_t refused : {0, 14}) {
    messages().clear();
    EXPECT_EQ(call_slot<int32_t>(o, kSet_acqmode, refused), 0);
    EXPECT_EQ(o->status, 8);
    EXPECT_EQ(messages(), std::vector<int32_t>{101});
    EXPECT_EQ(o->acqmode, 49);
  }
}

// The readout code reaches register 6 and bits 0x10/0x20 of register 36
// at programming.
TEST_F(Kx138Test, ReadoutCodeAtProgramming) {
  Open_checked();
  ASSERT_EQ(call_slot<int32_t>(o, kSet_acqmode, int32_t{13}), 1);
  ASSERT_EQ(call_slot<int32_t>(o, kProgram_controller), 1);
  EXPECT_EQ(ctl.image(6), 0x21u);
  EXPECT_EQ(ctl.image(36) & 0x30, 0x30u);
  // Going back to mode 1 after mode 13 shows that programming also clears the bits that the
  // earlier code had set in both registers.
  ASSERT_EQ(call_slot<int32_t>(o, kSet_acqmode, int32_t{1}), 1);
  ASSERT_EQ(call_slot<int32_t>(o, kProgram_controller), 1);
  EXPECT_EQ(ctl.image(6), 0u);
  EXPECT_EQ(ctl.image(36) & 0x30, 0u);
}

// A window below 1 is refused with message 147 and status 8, and slot 55
// answers 0.
TEST_F(Kx138Test, KineticsWindowBelowOneIsRefused) {
  Open(0, false);
  for (int32_t rows : {0, -5}) {
    messages().clear();
    // The status is cleared in each round, because the 8 left by the first refusal would satisfy
    // the check in the second.
    o->status = 0;
    EXPECT_EQ(call_slot<int32_t>(o, kSet_kinetics_window_size, rows), 0);
    EXPECT_EQ(o->status, 8);
    EXPECT_EQ(messages(), std::vector<int32_t>{147});
    EXPECT_EQ(call_slot<int32_t>(o, kGet_kinetics_window_size), 1);
  }
  EXPECT_EQ(call_slot<int32_t>(o, kSet_kinetics_window_size, int32_t{100}), 1);
  EXPECT_EQ(call_slot<int32_t>(o, kGet_kinetics_window_size), 100);
  EXPECT_EQ(call_slot<int32_t>(o, 74, int32_t{2}), 1);
  EXPECT_EQ(call_slot<int32_t>(o, 75), 2);
}

// A region list that would give more than 12288 words before the repeats
// fails the programming (status 32) and downloads nothing.
TEST_F(Kx138Test, OverlongPatternFailsTheProgramming) {
  Open_checked();
  ASSERT_EQ(call_slot<int32_t>(o, kSet_sensor_columns, int32_t{13000}), 1);
  // The two regions give 6000 and 6900 read words, and 12900 is over the limit of 12288 even
  // before the gap between them is counted.
  const int32_t a[4] = {1, 1, 6000, 10}, b[4] = {6101, 1, 13000, 10};
  ASSERT_EQ(call_slot<int32_t>(o, kSet_image_access_rect, a, int32_t{0}), 1);
  ASSERT_EQ(call_slot<int32_t>(o, kSet_image_access_rect, b, int32_t{0}), 1);
  call_slot<int32_t>(o, kSet_use_accesspattern_x, int32_t{1});
  const size_t blocks = ctl.blocks.size();
  lines().clear();
  EXPECT_EQ(call_slot<int32_t>(o, kProgram_controller), 0);
  EXPECT_EQ(o->status, 32);
  EXPECT_EQ(ctl.blocks.size(), blocks) << "nothing downloaded";
  for (const std::string& l : lines()) EXPECT_NE(l, W(46, 0));
  EXPECT_NE(o->Readout_update_mask & kKx138RoPattern, 0u) << "the pattern stays pending";
  // Within the limit the same sensor programs (skip step 2: the 2000-line
  // tail takes 1000 words).
  ASSERT_EQ(call_slot<int32_t>(o, 97, int32_t{2}), 1);
  call_slot<int32_t>(o, kClear_access_pattern);
  // The region leaves 11000 read words, and the tail of columns 11001..13000 takes 1000 more, so
  // about 12000 words stay under the limit. With single steps the tail alone would take 2000 and
  // go over it.
  const int32_t c[4] = {1, 1, 11000, 10};
  ASSERT_EQ(call_slot<int32_t>(o, kSet_image_access_rect, c, int32_t{0}), 1);
  call_slot<int32_t>(o, kSet_use_accesspattern_x, int32_t{1});
  EXPECT_EQ(call_slot<int32_t>(o, kProgram_controller), 1);
  EXPECT_EQ(ctl.blocks.size(), blocks + 1);
  EXPECT_EQ(o->image_width, 11000);
}

TEST_F(Kx138Test, ProgrammingWithoutChipBuildsNoPattern) {
  Open();
  lines().clear();
  EXPECT_EQ(call_slot<int32_t>(o, kProgram_controller), 1);
  EXPECT_TRUE(ctl.blocks.empty());
  for (const std::string& l : lines()) EXPECT_NE(l, W(46, 0));
}

// Slot 319 sends the host's own word lists with their counts.
TEST_F(Kx138Test, HostPatternDownload) {
  Open();
  const int32_t x[2] = {0x1234, 0xC001}, y[3] = {0x4002, 0x4002, 0x8003};
  // Each host word leaves as two bytes, high byte first, through register 32 for x and 34 for y.
  // No repeats or fill words are added, so the byte counts are twice the word counts. Success is
  // reported as 0 here, unlike most slots in these tests.
  EXPECT_EQ(call_slot<int32_t>(o, kDownload_scan_program, x, int32_t{2}, y, int32_t{3}), 0);
  EXPECT_EQ(lines(), (Lines{W(46, 0), R(36), W(32, 0x12), W(32, 0x34), W(32, 0xC0), W(32, 0x01), W(34, 0x40),
                            W(34, 0x02), W(34, 0x40), W(34, 0x02), W(34, 0x80), W(34, 0x03), R(36), R(46)}));
  ASSERT_EQ(ctl.blocks.size(), 1u);
  EXPECT_EQ(ctl.blocks[0].x_bytes, 4u);
  EXPECT_EQ(ctl.blocks[0].y_bytes, 6u);
  EXPECT_EQ(ctl.x_pattern(), (Words{0x1234, 0xC001}));
  EXPECT_EQ(ctl.y_pattern(), (Words{0x4002, 0x4002, 0x8003}));
}

TEST_F(Kx138Test, TimingModeOnlineAndPatternFill) {
  Open_checked();
  p()->reg36_image = 0x80;
  // Mode 2 sets bit 0x02 in register 36 and writes it at once, 0x80 becoming 0x82. Mode 1 must
  // take the bit out of the image again, or the next programming would bring it back.
  EXPECT_EQ(call_slot<int32_t>(o, kSet_timing_mode_online, int32_t{2}), 1);
  EXPECT_EQ(lines(), Lines{W(36, 0x82)});
  EXPECT_EQ(o->timing_mode, 2);
  EXPECT_EQ(call_slot<int32_t>(o, kSet_timing_mode_online, int32_t{1}), 1);
  EXPECT_EQ(p()->reg36_image, 0x80);
  // The accepted range is 1 up to the number of sensor columns, tried here just outside both ends.
  // The refused values leave the default of 10.
  for (int32_t refused : {0, o->sensor_columns + 1}) EXPECT_EQ(call_slot<int32_t>(o, kSet_parameter_98, refused), 0);
  EXPECT_EQ(o->param98, 10);
  EXPECT_EQ(call_slot<int32_t>(o, kSet_parameter_98, int32_t{5}), 1);
  EXPECT_EQ(o->param98, 5);
}

TEST(Kx138Samples, SampleLists) {
  const struct {
    int32_t n, a, b;
    std::vector<int32_t> positions;
    int32_t taken;
  } cases[] = {{7, 1, 4, {0, 1, 2, 3}, 7}, {3, 1, 8, {0, 2, 5}, 3}, {7, 2, 5, {1, 2, 3, 4}, 7}, {0, 1, 4, {}, 0}};
  for (const auto& c : cases) {
    // The list holds pairs of position and flag, with one more pair for the terminator. The loop
    // below stops at the flag 0, so it depends on that last pair being written.
    std::vector<int32_t> list(2 * (static_cast<size_t>(c.n) + 1), -1);
    EXPECT_EQ(Make_sample_list_KX138(list.data(), c.n, c.a, c.b), c.taken);
    std::vector<int32_t> got;
    size_t i = 0;
    for (; list[2 * i + 1] != 0; ++i) {
      got.push_back(list[2 * i]);
      EXPECT_EQ(list[2 * i + 1], 1);
    }
    EXPECT_EQ(list[2 * i], 0) << "the terminator";
    EXPECT_EQ(got, c.positions) << c.n << " over " << c.a << ".." << c.b;
  }
}

// The zoom walk adds one-pixel regions along both sample lists; a list that
// ends keeps its last position while the other goes on.
TEST_F(Kx138Test, ZoomWalk) {
  Open(0, false);
  o->sensor_type = 1;
  o->sensor_columns = o->sensor_rows = 16;
  const int16_t source[4] = {1, 1, 8, 4}, target[4] = {1, 1, 4, 8};
  EXPECT_EQ(call_slot<int32_t>(o, 230, source, target), 1);
  std::vector<std::pair<int32_t, int32_t>> regions;
  for (auto* r = static_cast<const Access_rect_node*>(o->first_region); r != nullptr; r = r->newer) {
    regions.push_back({r->x_start, r->y_start});
    EXPECT_EQ(r->x_end, r->x_start);
    EXPECT_EQ(r->y_end, r->y_start);
  }
  // Three x samples over columns 1..8 give 0, 2, 5 and seven y samples over rows 1..4 give 0 to 3.
  // Counted from 1 these are x 1, 3, 6 and y 1 to 4. The x list ends first, so the fourth region
  // uses 6 again.
  EXPECT_EQ(regions, (std::vector<std::pair<int32_t, int32_t>>{{1, 1}, {3, 2}, {6, 3}, {6, 4}}));
  EXPECT_EQ(o->use_accesspattern_x, 1);
  EXPECT_EQ(o->use_accesspattern_y, 1);
  EXPECT_EQ(o->groupsize_x, 1);
}

// Reversed rectangles (source or target) are refused and leave the regions
// as they were.
TEST_F(Kx138Test, ZoomRefusesReversedRectangles) {
  Open(0, false);
  o->sensor_type = 1;
  o->sensor_columns = o->sensor_rows = 16;
  const int32_t kept[4] = {2, 2, 5, 5};
  ASSERT_EQ(call_slot<int32_t>(o, kSet_image_access_rect, kept, int32_t{0}), 1);
  const int16_t good[4] = {1, 1, 8, 8};
  // One rectangle is reversed in x and the other in y, and each is tried as source and as target,
  // so every corner check is exercised separately.
  const int16_t reversed[][4] = {{8, 1, 1, 8}, {1, 8, 8, 1}};
  for (const auto& r : reversed) {
    for (bool as_source : {true, false}) {
      o->status = 0;
      EXPECT_EQ(call_slot<int32_t>(o, 230, as_source ? r : good, as_source ? good : r), 0);
      EXPECT_EQ(o->status, 8);
      const auto* first = static_cast<const Access_rect_node*>(o->first_region);
      ASSERT_NE(first, nullptr);
      // One region, still starting at column 2, shows that the refusal comes before the old list
      // is cleared or anything is added to it.
      EXPECT_EQ(first->newer, nullptr);
      EXPECT_EQ(first->x_start, 2);
    }
  }
}

}  // namespace

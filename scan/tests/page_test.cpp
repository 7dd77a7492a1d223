// Emitters, builders, the readout-time estimate, the listings and the
// hand-written pages of the camera heads' scan pages.
#include <cmath>
#include <functional>

#include "head_fixture.h"
#include "scan/region_axes.h"
#include "test_family.h"

namespace {

using Words = std::vector<uint16_t>;
// Loop flags, ORed with a selector in the low byte. The word after an X word is the loop's count,
// not an instruction, and the loop repeats what lies behind the M word up to and including the X
// word. So {M | 2, X | 2, 99} makes 1 + 99 = 100 pixels: the mark word runs once, the exec word 99
// times.
constexpr uint16_t M = kSwJmpMark, X = kSwJmpExec;

// Runs a builder over one cursor twice: counting, then writing.
template <typename F>
Words Two_passes(F build) {
  // A null cursor makes the builder count without writing. The builder runs twice in full, so a
  // side effect of the lambda happens twice, and values it stores are those of the writing pass.
  const int32_t counted = build(nullptr);
  // Four spare words carry the fill 0xDEAD, so a small overrun stays inside the vector and shows
  // up in the check of the first spare word below.
  Words w(static_cast<size_t>(counted) + 4, 0xDEAD);
  uint16_t* p = w.data();
  const int32_t written = build(&p);
  EXPECT_EQ(written, counted);
  // The cursor must have moved by the same count that was returned. Pieces are chained on one
  // cursor, so a piece that left it short or too far would shift whatever is written next.
  EXPECT_EQ(p - w.data(), counted);
  EXPECT_EQ(w[static_cast<size_t>(counted)], 0xDEAD);
  w.resize(static_cast<size_t>(counted));
  return w;
}

// Fixture for tests that build words and estimate times without running the simulated head. The
// settings below are the base that the expected words and numbers rest on; a test that needs
// others changes them on its own object.
class PageTest : public HeadTest {
 protected:
  test_family::Row row;
  void SetUp() override {
    HeadTest::SetUp();
    Create(kFirstHeadType);
    // With the dummies set below, a full line is 3 + 24 + 2 = 29 pixels. The clean lengths, the
    // pipeline lines and the PBC frame line in the tests all rest on this number.
    o->sensor_rows = 40;
    o->sensor_columns = 24;
    o->col_predummy = 3;
    o->col_postdummy = 2;
    // Speed code 12 gives a pixel time of 0.5 us (see DefaultTimes), which the worked line times
    // use.
    o->controller_speed = 12;
    Scan_settings(o)->loop_chunk = 0;  // word-by-word runs, no pixel loops
    Scan_settings(o)->loop_no_dummy = 0;
  }
  Scan_page_settings* S() { return Scan_settings(o); }
};

// Expected words for runs of n pixels. A run that does not divide by the chunk writes the
// remainder first and puts the mark on its last word: 100 = 4 + 12 x 8. Without a remainder, a
// dummy word M carries the mark: 24 = 3 x 8. Binned pixels come as groups of a first (3), middle
// (4) and last (5) selector.
TEST_F(PageTest, WorkedRunsAndGroups) {
  struct Case {
    const char* name;
    int32_t n, binning, chunk;
    bool loops;
    Words words;
  } cases[] = {
      {"run of 3", 3, 1, 0, true, {2, 2, 2}},
      {"run of 4 without a chunk", 4, 1, 0, true, {2, 2, 2, 2}},
      {"run of 100, chunk 8", 100, 1, 8, true, {2, 2, 2, M | 2, 2, 2, 2, 2, 2, 2, 2, X | 2, 12}},
      {"run of 24, chunk 8", 24, 1, 8, true, {M, 2, 2, 2, 2, 2, 2, 2, X | 2, 3}},
      {"run of 100, chunk 1", 100, 1, 1, true, {M | 2, X | 2, 99}},
      {"chunk 0: no loop, no division", 5, 1, 0, true, {2, 2, 2, 2, 2}},
      {"negative chunk", 5, 1, -3, true, {2, 2, 2, 2, 2}},
      {"loops off", 100, 1, 8, false, Words(100, 2)},
      {"ten groups of 4", 40, 4, 0, true, {3, 4, 4, M | 5, 3, 4, 4, X | 5, 9}},
      {"two groups of 4", 8, 4, 0, true, {3, 4, 4, 5, 3, 4, 4, 5}},
      {"remainder 5 before groups of 8", 21, 8, 0, true, {M | 3, X | 4, 3, 5, 3, M | 4, X | 4, 5, 5, 3, M | 4, X | 4, 5, 5}},
      {"nothing", 0, 1, 8, true, {}},
  };
  // In the remainder case 21 = 5 + 2 x 8. The remainder group is 3, three 4s as a loop, 5. A group
  // of 8 is {3, M | 4, X | 4, 5, 5}: the first 5 is the loop count, the second the closing
  // selector, so it makes 1 + 1 + 5 + 1 = 8 pixels.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The builder takes the chunk from the object's settings, not as an argument, so it must be
    // set before both passes.
    S()->loop_chunk = c.chunk;
    EXPECT_EQ(Two_passes([&](Scan_cursor cur) { return Build_pixel_run(o, cur, c.n, c.binning, kHzNormal, c.loops, false); }),
              c.words);
  }
  // Four repeats are the shortest run looped here: a dummy mark word and one exec word run three
  // times. Three repeats would need as many words as a loop and are written out.
  EXPECT_EQ(Two_passes([&](Scan_cursor c) { return Emit_horizontal_repeat(c, 4, kHzDummy); }), (Words{M, X, 3}));
  EXPECT_EQ(Two_passes([&](Scan_cursor c) { return Emit_horizontal_repeat(c, 3, kHzDummy); }), (Words{0, 0, 0}));
}

TEST_F(PageTest, RunsWithTheNoDummyFlagAndTheTail) {
  S()->loop_chunk = 8;
  // With this flag no dummy word may carry the mark. The first chunk is written out instead and
  // its last pixel is marked: 8 + 2 x 8 = 24, so the count drops from 3 to 2. The last argument of
  // the builder adds the closing 0x8000.
  S()->loop_no_dummy = 1;
  EXPECT_EQ(Two_passes([&](Scan_cursor c) { return Build_pixel_run(o, c, 24, 1, kHzSkip, true, true); }),
            (Words{1, 1, 1, 1, 1, 1, 1, M | 1, 1, 1, 1, 1, 1, 1, 1, X | 1, 2, 0x8000}));
}

TEST_F(PageTest, KineticsAndFrameTransferPieces) {
  o->kinetics_window_size = 5;  // 40 rows: eight frames
  // The frame loop of this piece and the accumulation loop of the Kupfel piece below do not depend
  // on this switch: both still appear while it is false.
  test_family::Loops_allowed() = false;
  // One frame of the eight stays where it is, so seven are shifted. The dummy M word carries the
  // mark, and the loop body is five shifts and the exposure mark.
  const Words k = Two_passes([&](Scan_cursor c) { return Build_kinetics_shifts(o, c, kVsI, kSwScanExp); });
  // VS_SETUP, seven frames of 5 shifts and an exposure mark, looped; no rest.
  EXPECT_EQ(k, (Words{kVsSetup, M, kVsI, kVsI, kVsI, kVsI, kVsI, kSwScanExp, X, 7}));
  // Four frames of 10 rows: too few to loop, plain frames; a rest of 3 rows.
  o->sensor_rows = 33;
  o->kinetics_window_size = 10;
  const Words plain = Two_passes([&](Scan_cursor c) { return Build_kinetics_shifts(o, c, kVsI, kSwScanExp); });
  // 33 rows hold three whole windows of 10 and a rest of 3. Two windows are shifted, each ten
  // shifts and a mark, and the rest follows: 1 + 2 x 11 + 3 = 26 words.
  EXPECT_EQ(plain.size(), 1u + 2 * 11 + 3);
  // Index 0 is VS_SETUP and 1 to 10 are the first window's shifts, so the first exposure mark
  // stands at 11.
  EXPECT_EQ(plain[11], kSwScanExp);
  EXPECT_EQ(plain.back(), kVsI);
  o->sensor_rows = 40;
  // The build leaves the length of its piece in the settings, here from the writing pass of the
  // call above.
  EXPECT_EQ(S()->kinetics_words, static_cast<int32_t>(plain.size()));
  Words at(plain.size());
  uint16_t* end = at.data();
  Scan_cursor cur = &end;
  o->sensor_rows = 33;
  Build_kinetics_shifts(o, cur, kVsI, kSwScanExp);
  o->sensor_rows = 40;
  // After a writing pass the settings also hold the address just behind the last word of the
  // piece. The rows had to be 33 again for that build, as the buffer was sized for the 33-row
  // piece.
  EXPECT_EQ(S()->kinetics_end, static_cast<int32_t>(Address_of(at.data() + at.size())));
  Build_kinetics_shifts(o, nullptr, kVsI, kSwScanExp);
  // A counting pass has no buffer, so it resets the stored end to 0 instead of leaving the address
  // of an earlier build.
  EXPECT_EQ(S()->kinetics_end, 0);
  o->kinetics_window_size = 0;
  // A window of 0 rows gives an empty piece, without even the VS_SETUP word.
  EXPECT_TRUE(Two_passes([&](Scan_cursor c) { return Build_kinetics_shifts(o, c, kVsI, kSwScanExp); }).empty());

  // Kupfel accumulations: nothing without rows, accumulations or two frames.
  struct Kupfel {
    // The first accumulation shifts and exposes; each further one returns the rows, exposes,
    // shifts and exposes again. Two accumulations are written out, four put the last three into a
    // loop. For {1, 4, 2} that makes 4 shifts, 3 returns and 1 + 3 x 2 = 7 exposure marks.
    int32_t rows, accumulations, frames;
    Words words;
  } kupfel[] = {
      {0, 1, 3, {}},
      {2, 0, 3, {}},
      {2, 1, 1, {}},
      {2, 1, 3, {kVsSetup, 1, 1, 0x1000, 1, 1, 0x1000}},
      {1, 2, 2, {kVsSetup, 1, 0x1000, kVsReturn, 0x1000, 1, 0x1000}},
      {1, 4, 2, {kVsSetup, 1, 0x1000, M, kVsReturn, 0x1000, 1, 0x1000, X, 3}},
  };
  for (const Kupfel& c : kupfel) {
    EXPECT_EQ(Two_passes([&](Scan_cursor v) {
                return Build_Kupfel_scan(o, v, c.rows, c.accumulations, c.frames, kVsI, kSwScanExp);
              }),
              c.words)
        << c.rows << " " << c.accumulations << " " << c.frames;
  }

  test_family::Loops_allowed() = true;
  // The frame transfer shifts the storage rows: the mark word once and the exec word 39 times make
  // 40.
  S()->storage_rows = 40;
  const Words ft = Two_passes([&](Scan_cursor c) {
    int32_t h = 0, v = 0;
    // The horizontal cursor stays null even while the vertical words are written, so the
    // horizontal program is just counted and its count is dropped.
    Build_ft_shift_block(o, nullptr, c, 1, false, 1, 0, 0, &h, &v);
    return v;
  });
  EXPECT_EQ(ft, (Words{M | kVsI, X | kVsI, 39, 0x4000}));
}

// PBC pieces, span lines, looped bands and spectra kinetics, word by word.
TEST_F(PageTest, WorkedPbcAndBandPieces) {
  // The table's numbers go to pbc_counts[0] to [2] and pbc_min_col_bin before each build. In
  // grouped output 19 opens a PBC group, 20 is a middle pixel, 21 closes the group, and 23 closes
  // the END_PBC group.
  Camera_private_block* p = P();
  struct Case {
    const char* name;
    int32_t pbc, end_pbc, skips, min_bin;
    // The remainder of a group block comes first: 9 pixels by 5 give 19, 20, 20, 21 (the two
    // middle pixels as a loop) and then a full group of 5. In the overscan run the length covers
    // the PBC groups too: three skipped groups of 2 and two PBC groups of 2 make the 10 pixels.
    std::function<int32_t(Scan_cursor)> build;
    Words words;
  } cases[] = {
      {"PBC groups of 2, the last an END_PBC group", 3, 1, 0, 2,
       [&](Scan_cursor c) { return Build_pbc_group_block(o, c, false); }, {19, 21, 19, 23}},
      {"groups of one pixel are plain words", 3, 1, 0, 1,
       [&](Scan_cursor c) { return Build_pbc_group_block(o, c, true); }, {6, 6, 6, 7, 0x8000}},
      {"a remainder of 4 as a loop", 9, 0, 0, 5, [&](Scan_cursor c) { return Build_pbc_group_block(o, c, false); },
       {M | 19, X | 20, 2, 21, 19, 20, 20, 20, 21}},
      {"no PBC pixels", 0, 0, 0, 3, [&](Scan_cursor c) { return Build_pbc_group_block(o, c, false); }, {}},
      {"block: skips, then one PBC and two END_PBC", 1, 2, 0, 1,
       [&](Scan_cursor c) { return Build_pbc_block(o, c, 5, false); }, {1, 1, 1, 1, 1, 6, 7, 7}},
      {"overscan: skipped groups, then PBC groups", 1, 1, 0, 2,
       [&](Scan_cursor c) { return Build_pbc_overscan_run(o, c, 10, true); },
       {3, M | 17, 3, X | 17, 2, 19, 21, 19, 23, 0x8000}},
  };
  Scan_page_settings* st = S();
  // PBC usage must be on for the overscan case of the table; the same builder is called without it
  // after the loop.
  st->pbc_usage = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    p->pbc_counts[0] = c.pbc;
    p->pbc_counts[1] = c.end_pbc;
    p->pbc_counts[2] = c.skips;
    st->pbc_min_col_bin = c.min_bin;
    EXPECT_EQ(Two_passes(c.build), c.words);
  }
  // Without PBC usage the overscan is skipped with the rest of the line.
  st->pbc_usage = 0;
  st->pbc_min_col_bin = 1;
  // The counts left by the last table case are still set here, so the plain skip words show that
  // the usage switch decides and not the counts.
  EXPECT_EQ(Two_passes([&](Scan_cursor c) { return Build_pbc_overscan_run(o, c, 5, false); }), (Words{1, 1, 1, 1, 1}));

  // The frame line: only in scheme 2 with PBC usage on; the whole register
  // and the PBC skips, then the PBC pixels.
  p->pbc_counts[0] = 1;
  p->pbc_counts[1] = 0;
  p->pbc_counts[2] = 1;
  // Starts at 0 so that the check after the build can see the frame line raise it to 1.
  st->pbc_min_col_bin = 0;
  int32_t hw = 0, vw = 0;
  p->pbc_mode = 2;
  // Scheme 2 alone is not enough: with usage off the call returns 0 and adds nothing to either
  // count.
  EXPECT_EQ(Build_pbc_frame_line(o, nullptr, &hw, nullptr, &vw), 0);
  EXPECT_EQ(hw + vw, 0);
  st->pbc_usage = 1;
  // Both buffers are larger than needed: the piece writes 32 horizontal words and one vertical
  // word.
  Words h(40, 0xDEAD), v(4, 0xDEAD);
  uint16_t *hp = h.data(), *vp = v.data();
  ASSERT_EQ(Build_pbc_frame_line(o, &hp, &hw, &vp, &vw), 1);
  EXPECT_EQ(st->pbc_min_col_bin, 1);
  EXPECT_EQ(vw, 1);
  EXPECT_EQ(v[0], kSwHEn);
  // The register's 3 + 24 + 2 pixels and one PBC skip make 30 skip words; the counts {1, 0} add
  // one PBC word, and EOL ends the line.
  ASSERT_EQ(hw, 30 + 2);
  EXPECT_EQ(Words(h.begin(), h.begin() + 30), Words(30, kHzSkip));
  EXPECT_EQ(h[30], kHzNrmlPbc);
  EXPECT_EQ(h[31], kSwEnd);
  // Scheme and usage go back to off, so the band pieces below are built without PBC words.
  p->pbc_mode = 0;
  st->pbc_usage = 0;

  // One band of two spans read with span lines: first pixel 3, closing 4.
  Superroi_node band{}, span1{}, span2{};
  band.start = 1;
  band.end = 8;
  band.group = 2;
  // The band reaches its first span through spans, and a span reaches its right-hand neighbour
  // through the same field. Bands are chained through next_band instead.
  band.spans = &span1;
  span1.start = 2;
  span1.end = 7;
  span1.group = 1;
  span1.spans = &span2;
  // The group of this span stays 0 from the initialisation; the one-pixel span still gives exactly
  // one word.
  span2.start = 10;
  span2.end = 10;
  int32_t width = 0;
  // 4 skips, 3 + 4 NORMAL (one loop) + 4, 2 skips, the one-pixel span, the rest (24 + 2 - 10) and EOL.
  Words span_line{1, 1, 1, 1, 3, M | 2, X | 2, 3, 4, 1, 1, 3};
  // The pixels must add up to a full line: 4 skipped, 6 of the first span (one 3, four 2s, one 4),
  // 2 skipped, 1 of the second span and 16 to the end make 29.
  span_line.insert(span_line.end(), 16, kHzSkip);
  span_line.push_back(kSwEnd);
  EXPECT_EQ(Two_passes([&](Scan_cursor c) { return Build_span_line_program(o, c, &band, &width, 3, 4); }), span_line);
  // The width is 6 + 1 pixels. It is still 7 after two passes, so the builder sets the value anew
  // instead of adding to it.
  EXPECT_EQ(width, 7);
  // The band as one loop of four binned rows (shift mode 2: a row and a skip line first).
  test_family::Loops_allowed() = true;
  // Without the second span the lines below are 6 pixels wide.
  span1.spans = nullptr;
  for (int32_t mode : {0, 2}) {
    st->band_shift_mode = mode;
    // The word counts are local to the lambda and start at 0 for each pass; the line width and the
    // number of lines are checked in both passes.
    const Words looped = Two_passes([&](Scan_cursor c) {
      int32_t hw2 = 0, vw2 = 0, line = 0, rows = 0;
      Build_looped_band_scan(o, nullptr, c, &band, 1, &hw2, &vw2, &line, &rows);
      EXPECT_EQ(rows, 4);
      EXPECT_EQ(line, 6);
      return vw2;
    });
    // Rows 1 to 8 binned by 2 are four passes of two shifts and one H_EN. Shift mode 2 puts one
    // more shift and H_EN in front inside the loop body, so they are repeated with each pass as
    // well.
    if (mode == 0) EXPECT_EQ(looped, (Words{M, 1, 1, 0x80, X, 4}));
    else EXPECT_EQ(looped, (Words{M, 1, 0x80, 1, 1, 0x80, X, 4}));
  }
  st->band_shift_mode = 0;

  // Spectra kinetics: two frames of a window of 20 rows (no frame loop),
  // the rows before the window only in mode 1.
  o->kinetics_window_size = 20;
  // The window now starts at row 3, and each frame of mode 0 opens with two dummy words for the
  // two rows before it. The 20 window rows follow as 1 + 19 shifts, and an exposure mark stands
  // between the two frames.
  band.start = 3;
  EXPECT_EQ(Two_passes([&](Scan_cursor c) { return Build_spectra_kinetics_shifts(o, c, &band, 0, kVsI, kSwScanExp); }),
            (Words{kVsSetup, 0, 0, M | 1, X | 1, 19, 0x1000, 0, 0, M | 1, X | 1, 19}));
  // For mode 1 just the length is compared: one setup word, seven words for each of the two frames
  // and two words more, 17 in all.
  EXPECT_EQ(Two_passes([&](Scan_cursor c) {
              return Build_spectra_kinetics_shifts(o, c, &band, 1, kVsI, kSwScanExp, kVsEndDg);
            }).size(),
            1u + 2 * (1 + 2 + 1 + 3) + 1 + 1);
  o->kinetics_window_size = 0;
  EXPECT_TRUE(Two_passes([&](Scan_cursor c) { return Build_spectra_kinetics_shifts(o, c, &band, 1, kVsI, 0x1000); })
                  .empty());
}

// The pipeline length is the register without its pre-dummies, divided by the line and rounded
// down. Chip 176 shows that the pre-dummies matter: (1088 - 16) / 29 gives 36, while 1088 / 29
// would give 37. A chip without such a register returns false, zero lengths and no lines.
TEST_F(PageTest, PipelineLinesOfTheEmRegister) {
  struct Case {
    int32_t chip;
    uint16_t length, predummy;
    int32_t lines;  // over lines of 29 pixels
  } cases[] = {{135, 568, 12, 19}, {176, 1088, 16, 36}, {161, 1664, 16, 56}, {98, 0, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.chip);
    uint16_t length = 0, predummy = 0;
    EXPECT_EQ(Get_chip_readout_length(c.chip, &length, &predummy), c.lines != 0);
    EXPECT_EQ(length, c.length);
    EXPECT_EQ(predummy, c.predummy);
    o->sensor_type = c.chip;
    EXPECT_EQ(Get_pipeline_lines(o), c.lines);
  }
  o->sensor_columns = o->col_predummy = o->col_postdummy = 0;  // no line: no pipeline, no division
  o->sensor_type = 135;
  EXPECT_EQ(Get_pipeline_lines(o), 0);
}

// Family hooks of the family row: type 29's emitters and time, the family's
// time slots.
TEST_F(PageTest, FamilyHooksOfTheScanPages) {
  Head_family_row* r = Head_family(27);
  // The hooks are plain function pointers, so their lambdas cannot capture and the counter has to
  // be static. It keeps its value when the test is repeated in one process, hence the reset that
  // follows.
  static int32_t shifts_seen = 0;
  shifts_seen = 0;
  // The hook replaces the whole run: seven shifts become one word, 0x40 | 1 = 0x41, and the H_EN
  // request is answered with the family's own word 0x81.
  r->emit_vertical_shifts = [](Controller_object*, uint16_t** c, int32_t n, uint16_t p, bool, bool h_en) {
    shifts_seen += n;
    return Emit_scan_word(c, static_cast<uint16_t>(0x40 | p)) + (h_en ? Emit_scan_word(c, 0x81) : 0);
  };
  r->emit_h_en = [](Controller_object*, uint16_t** c) { return Emit_scan_word(c, 0x81); };
  r->get_vertical_time = [](Controller_object*, int32_t rows, int32_t bin, int32_t) { return rows * 0.5 / bin; };
  EXPECT_EQ(Two_passes([&](Scan_cursor c) { return Emit_vertical_shifts(o, c, 7, kVsI, true, true); }),
            (Words{0x41, 0x81}));
  EXPECT_EQ(shifts_seen, 14);  // both passes
  EXPECT_EQ(Two_passes([&](Scan_cursor c) { return Emit_h_en(o, c); }), (Words{0x81}));
  // The row count and the binning reach the hook as given: 10 x 0.5 / 2 = 2.5.
  EXPECT_DOUBLE_EQ(Get_vertical_time(o, 10, 2, 0), 2.5);
  // A null hook selects the common path: one VS_I word for each row and the plain H_EN word, and a
  // vertical time of 0.
  r->emit_vertical_shifts = nullptr;
  r->emit_h_en = nullptr;
  r->get_vertical_time = nullptr;
  EXPECT_EQ(Two_passes([&](Scan_cursor c) { return Emit_vertical_shifts(o, c, 2, kVsI, true, true); }),
            (Words{1, 1, 0x80}));
  EXPECT_DOUBLE_EQ(Get_vertical_time(o, 10, 2, 0), 0.0);

  // Default times, then the family's slots (the test family: horizontal 0x30).
  Build_intrapixel_times(o, nullptr);
  // Without a family record the slot holds the test family's default of 0.75; with the record
  // below, the record's value takes its place.
  EXPECT_DOUBLE_EQ(Get_intrapixel_time(o, true, 0x30), 0.75);
  const double record = 2.5;
  Build_intrapixel_times(o, &record);
  EXPECT_DOUBLE_EQ(Get_intrapixel_time(o, true, 0x30), 2.5);
  EXPECT_DOUBLE_EQ(Get_intrapixel_time(o, true, 99), 0.0);  // the family has none (-1): no time
  // The low byte 0x30 is the routine and 0x4000 a flag. The word costs the dearer of the two, and
  // the routine's 2.5 is above the flag's 1.2.
  EXPECT_DOUBLE_EQ(Get_scan_word_time(o, true, 0x4030), 2.5);
  // A line with the family's routine costs its time.
  const Words h{0x30, 2, 0x8000};
  int32_t at = 0;
  // The routine, one NORMAL pixel (slot 16) and EOL (slot 27): 2.5 + 0.5 + 1.6 us with the default
  // times of rate 12.
  EXPECT_DOUBLE_EQ(Compute_line_time(o, h.data(), 3, &at), 2.5 + Intrapixel_times(o)[16] + Intrapixel_times(o)[27]);
}

// Every builder of a page: the counting pass counts what the word pass writes.
TEST_F(PageTest, CountingAndWordPassesAgree) {
  struct Setting {
    const char* name;
    // The chunk goes to loop_chunk, the next three to repeat_group_size, repeat_group_count and
    // chunk_size of the readout block. The binning is applied to the second region alone, whose 10
    // pixels do not divide by 3, so that case also has a remainder.
    int32_t kind, chunk, min_block, min_blocks, decim_chunk;
    bool loops;
    int32_t row_bin, col_bin;
  } settings[] = {
      {"readout", kScanReadout, 0, 0, 0, 0, true, 1, 1},
      {"readout, chunk 8, decimation", kScanReadout, 8, 3, 2, 4, true, 1, 1},
      {"readout binned, no loops", kScanReadout, 0, 2, 3, 0, false, 2, 3},
      {"pre-clean", kScanPreClean, 8, 0, 0, 0, true, 1, 1},
      {"clean decimated", kScanClean, 0, 4, 2, 5, true, 1, 1},
      {"continuous clean", kScanContClean, 4, 0, 0, 0, true, 1, 1},
      {"exposure clean", kScanExpoClean, 0, 0, 0, 0, false, 1, 1},
  };
  test_family::Regions regions;
  regions.add(2, 9, 1, 1, 24, 1);
  regions.add(20, 31, 1, 3, 12, 1);
  for (const Setting& s : settings) {
    SCOPED_TRACE(s.name);
    regions.nodes[1].group_x = s.row_bin;
    regions.nodes[1].group_y = s.col_bin;
    // Attached again in each round, after the binning of the second region has changed.
    regions.attach(o);
    S()->loop_chunk = s.chunk;
    Scan_readout_block* rb = Readout_block(o);
    rb->repeat_group_size = s.min_block;
    rb->repeat_group_count = s.min_blocks;
    rb->chunk_size = s.decim_chunk;
    rb->clean_line_count = 40;
    rb->clean_y_length = 29;
    S()->cont_clean_pixels = 29;
    S()->expo_clean_pixels = 29;
    test_family::Loops_allowed() = s.loops;
    Set_scan_kind(o, static_cast<uint8_t>(s.kind));
    int32_t hn = -1, vn = -1;
    // Null buffers ask for the counts alone. The starting value -1 makes a count that was never
    // stored show up at once.
    ASSERT_EQ(Build_scan_page(o, nullptr, &hn, nullptr, &vn), 1);
    // One word more than counted, so a single word too many changes the fill value instead of
    // running past the vector.
    Words h(static_cast<size_t>(hn) + 1, 0xDEAD), v(static_cast<size_t>(vn) + 1, 0xDEAD);
    int32_t hn2 = hn, vn2 = vn;
    ASSERT_EQ(Build_scan_page(o, h.data(), &hn2, v.data(), &vn2), 1);
    EXPECT_EQ(hn2, hn);
    EXPECT_EQ(vn2, vn);
    EXPECT_EQ(h.back(), 0xDEAD);
    EXPECT_EQ(v.back(), 0xDEAD);
    EXPECT_EQ(v[static_cast<size_t>(vn) - 1], kSwEnd);
  }
  // The regions are a local of this test, so the object must not keep pointing at them. With no
  // regions and null counts the build answers 0.
  o->regions_by_x = nullptr;
  EXPECT_EQ(Build_scan_page(o, nullptr, nullptr, nullptr, nullptr), 0);
}

// Every builder and piece over a table of settings: both passes give the
// same counts for both programs, and the word pass writes exactly them.
TEST_F(PageTest, EveryBuilderCountsWhatItWrites) {
  struct Setting {
    const char* name;
    // A non-zero pbc_scheme also turns PBC usage on; dg goes to both dg_flags. The rows pair
    // types, page kinds and modes so that the builders take different branches.
    int32_t type, kind, chunk, pbc_scheme, min_bin, readout_mode, shift_mode;
    bool loops, bin_in_lines, dg;
  } settings[] = {
      {"plain", 27, kScanReadout, 0, 0, 1, 0, 0, true, false, false},
      {"chunked, no loops", 27, kScanReadout, 8, 0, 1, 0, 0, false, false, false},
      {"idle type, pre-clean, PBC line", 32, kScanPreClean, 4, 1, 2, 0, 0, true, true, false},
      {"idle type, pre-clean, PBC overscan", 30, kScanPreClean, 0, 3, 3, 0, 0, true, false, false},
      {"PBC frame, binned in lines", 27, kScanClean, 8, 2, 4, 0, 2, true, true, false},
      {"EM port extra rows", 27, kScanReadout, 8, 0, 1, 5, 0, true, false, false},
      {"_DG shifts", 28, kScanReadout, 0, 0, 1, 0, 0, true, false, true},
  };
  Superroi_node band{}, span{}, band2{}, span2{};
  // The first band has 12 rows by 2 and 20 pixels by 3, which leaves a remainder of 2; the second
  // is unbinned. Builders given a band count of 1 stop after the first, the looped band is given
  // both.
  band.start = 3, band.end = 14, band.group = 2, band.spans = &span, band.next_band = &band2;
  span.start = 2, span.end = 21, span.group = 3;
  band2.start = 20, band2.end = 31, band2.group = 1, band2.spans = &span2;
  span2.start = 5, span2.end = 9, span2.group = 1;
  using Both = std::function<void(Scan_cursor, Scan_cursor, int32_t*, int32_t*)>;
  // Adapters to one common signature for builders that return their count. The count is added to
  // the caller's total, as the builders with count pointers do themselves. The function is
  // captured by value because the parameter is gone when the adapter is called.
  auto h_only = [](std::function<int32_t(Scan_cursor)> f) -> Both {
    return [f](Scan_cursor hc, Scan_cursor, int32_t* hw, int32_t*) { *hw += f(hc); };
  };
  auto v_only = [](std::function<int32_t(Scan_cursor)> f) -> Both {
    return [f](Scan_cursor, Scan_cursor vc, int32_t*, int32_t* vw) { *vw += f(vc); };
  };
  int32_t out = 0;
  // Shared by both passes of the region walk. Their counts can agree only if the walk sets its
  // result anew on each call.
  Superroi_scan_result walk{};
  // The lambdas hold references to the bands and to o, so one table serves each round of settings:
  // what a builder emits depends on the settings at the time of the call.
  const std::pair<const char*, Both> builders[] = {
      {"pixel run", h_only([&](Scan_cursor c) { return Build_pixel_run(o, c, 37, 1, kHzNormal, true, true); })},
      {"binned run", h_only([&](Scan_cursor c) { return Build_pixel_run(o, c, 37, 4, kHzSkip, true, true); })},
      {"pixel groups", h_only([&](Scan_cursor c) { return Build_pixel_groups(c, 7, 6, 3, 4, 5); })},
      {"skip line", h_only([&](Scan_cursor c) { return Build_skip_line(o, c, 29, 2, true); })},
      {"line start", h_only([&](Scan_cursor c) { return Build_line_start(o, c, 29, 1, true); })},
      {"row shift block", [&](Scan_cursor hc, Scan_cursor vc, int32_t* hw, int32_t* vw) {
         Build_row_shift_block(o, hc, vc, 3, 23, 29, 1, hw, vw);
       }},
      {"ROI line", h_only([&](Scan_cursor c) { return Build_roi_line_program(o, c, &band, &out); })},
      {"span line", h_only([&](Scan_cursor c) { return Build_span_line_program(o, c, &band, &out, 3, 4); })},
      {"band", [&](Scan_cursor hc, Scan_cursor vc, int32_t* hw, int32_t* vw) {
         Build_band_scan(o, hc, vc, &band, 1, hw, vw, &out, &out, 1, 1);
       }},
      {"region walk", [&](Scan_cursor hc, Scan_cursor vc, int32_t* hw, int32_t* vw) {
         Build_superroi_scan(o, hc, vc, &band, 1, &walk);
         *hw += walk.h_words;
         *vw += walk.v_words;
       }},
      {"looped band", [&](Scan_cursor hc, Scan_cursor vc, int32_t* hw, int32_t* vw) {
         Build_looped_band_scan(o, hc, vc, &band, 2, hw, vw, &out, &out);
       }},
      {"pipeline band", [&](Scan_cursor hc, Scan_cursor vc, int32_t* hw, int32_t* vw) {
         Build_pipeline_band_scan(o, hc, vc, &band2, 1, hw, vw, &out, &out);
       }},
      {"PBC block", h_only([&](Scan_cursor c) { return Build_pbc_block(o, c, 9, true); })},
      {"PBC groups", h_only([&](Scan_cursor c) { return Build_pbc_group_block(o, c, true); })},
      {"PBC overscan", h_only([&](Scan_cursor c) { return Build_pbc_overscan_run(o, c, 31, true); })},
      {"PBC frame line", [&](Scan_cursor hc, Scan_cursor vc, int32_t* hw, int32_t* vw) {
         // This builder takes each cursor together with its count, while the others here take both
         // cursors first. Outside scheme 2 it adds nothing, and both passes must then agree on 0.
         Build_pbc_frame_line(o, hc, hw, vc, vw);
       }},
      {"frame transfer", [&](Scan_cursor hc, Scan_cursor vc, int32_t* hw, int32_t* vw) {
         Build_ft_shift_block(o, hc, vc, 3, true, 3, 24, 15, hw, vw);
       }},
      {"kinetics", v_only([&](Scan_cursor c) { return Build_kinetics_shifts(o, c, kVsI, kSwScanExp); })},
      {"spectra kinetics",
       v_only([&](Scan_cursor c) { return Build_spectra_kinetics_shifts(o, c, &band, 1, kVsIS, kSwSyncExp, kVsEndDg); })},
      {"Kupfel", v_only([&](Scan_cursor c) { return Build_Kupfel_scan(o, c, 4, 4, 3, kVsI, kSwScanExp); })},
      {"shift run", v_only([&](Scan_cursor c) { return Build_shift_run(o, c, kVtDummy, kVsS, 9); })},
  };
  Camera_private_block* p = P();
  p->pbc_counts[0] = 3;
  p->pbc_counts[1] = 2;
  p->pbc_counts[2] = 2;
  // 40 rows by 7 give five frames and a rest of 5 rows, so the kinetics piece has both parts.
  o->kinetics_window_size = 7;
  // Chip 135 has a register of 568 pixels, 19 lines of 29, so the pipeline band is longer than its
  // own 12 rows.
  o->sensor_type = 135;
  Intrapixel_times(o)[3] = 1.6;
  Intrapixel_times(o)[24] = 0.4;
  Intrapixel_times(o)[15] = 0.5;
  for (const Setting& st : settings) {
    SCOPED_TRACE(st.name);
    o->controller_type = st.type;
    Set_scan_kind(o, static_cast<uint8_t>(st.kind));
    test_family::Loops_allowed() = st.loops;
    *S() = Scan_page_settings{};
    // The settings were just reset to their defaults, so nothing carries over from the round
    // before; the fields the round needs are set from here on.
    S()->loop_chunk = st.chunk;
    S()->pbc_usage = st.pbc_scheme != 0;
    p->pbc_mode = st.pbc_scheme;
    S()->pbc_min_col_bin = st.min_bin;
    S()->readout_mode = st.readout_mode;
    S()->band_shift_mode = st.shift_mode;
    S()->row_bin_in_lines = st.bin_in_lines;
    S()->dg_flags[0] = S()->dg_flags[1] = st.dg;
    S()->idle_count = 2;
    S()->storage_rows = 40;
    S()->early_lines = 1;
    S()->extra_rows = 3;
    for (const auto& [name, build] : builders) {
      SCOPED_TRACE(name);
      // Both totals start at 0 because the builders add to them.
      int32_t hn = 0, vn = 0;
      build(nullptr, nullptr, &hn, &vn);
      // The extra word also gives a builder that writes nothing to one program a valid buffer.
      Words h(static_cast<size_t>(hn) + 1, 0xDEAD), v(static_cast<size_t>(vn) + 1, 0xDEAD);
      uint16_t *hp = h.data(), *vp = v.data();
      int32_t hn2 = 0, vn2 = 0;
      build(&hp, &vp, &hn2, &vn2);
      EXPECT_EQ(hn2, hn);
      EXPECT_EQ(vn2, vn);
      // Checked apart from the count: the words really written to each program must be as many as
      // were reported.
      EXPECT_EQ(hp - h.data(), hn);
      EXPECT_EQ(vp - v.data(), vn);
      EXPECT_EQ(h.back(), 0xDEAD);
      EXPECT_EQ(v.back(), 0xDEAD);
    }
  }
  o->controller_type = kFirstHeadType;
}

TEST_F(PageTest, ContinuousCleanSearchIsBounded) {
  Build_intrapixel_times(o, nullptr);
  int32_t hn = 0, vn = 0;
  ASSERT_EQ(Build_cont_clean_scan(o, nullptr, &hn, nullptr, &vn), 1);
  // 256 is also the vertical limit the page simulation tests pass for pages other than the
  // readout.
  EXPECT_LE(vn, 256);
  EXPECT_GT(hn, 0);
  // The build adds words until a wanted time is reached. With a word time of 0 that would never
  // end, so the call has to give up and return 0. A tiny positive time ends the same way because
  // of the word limit.
  Intrapixel_times(o)[3] = 0.0;  // no clean time: the length is never reached
  EXPECT_EQ(Build_cont_clean_scan(o, nullptr, &hn, nullptr, &vn), 0);
  Intrapixel_times(o)[3] = 1e-6;  // too short a clean time for 256 words
  EXPECT_EQ(Build_cont_clean_scan(o, nullptr, &hn, nullptr, &vn), 0);
}

TEST_F(PageTest, DefaultTimes) {
  struct Case {
    int32_t code;
    double pixel;
  } cases[] = {{4, 20}, {12, 0.5}, {18, 1.0 / 3}, {27, 0.14992503748125938}, {33, 1.0 / 36}, {99, 1}};
  // Slots 16, 21 and 31 cost one pixel time, and slot 14, the horizontal dummy, half of it. Code
  // 99 gives the pixel time 1.
  for (const Case& c : cases) {
    o->controller_speed = c.code;
    Build_intrapixel_times(o, nullptr);
    const double* t = Intrapixel_times(o);
    EXPECT_DOUBLE_EQ(t[14], c.pixel / 2);
    EXPECT_DOUBLE_EQ(t[16], c.pixel);
    EXPECT_DOUBLE_EQ(t[21], c.pixel);
    EXPECT_DOUBLE_EQ(t[31], c.pixel);
  }
  // The pointer shows the times of the last code of the loop, 99.
  const double* t = Intrapixel_times(o);
  EXPECT_DOUBLE_EQ(t[0], 0.1);
  EXPECT_DOUBLE_EQ(t[4], 1.0);
  EXPECT_DOUBLE_EQ(t[12], 1.2);
  EXPECT_DOUBLE_EQ(t[26], 1.2);
  EXPECT_DOUBLE_EQ(t[27], 1.6);
  // A word costs the larger of its flag part and its selector.
  EXPECT_DOUBLE_EQ(Get_scan_word_time(o, false, 0x4001), 1.6);
  // Here the flag's 1.2 beats VT_DUMMY's 0.1; in the word above, VS_I's own 1.6 beats the flag.
  EXPECT_DOUBLE_EQ(Get_scan_word_time(o, false, 0x4000), 1.2);
}

TEST_F(PageTest, LoopCostsOfTheEstimate) {
  Build_intrapixel_times(o, nullptr);
  // These are the live times the estimate reads, not a copy. Powers of ten for the mark, first,
  // intermediate and last pass make each sum show how often each cost was counted.
  double* t = Intrapixel_times(o);
  t[1] = 0.01;  // VS_I cheaper than every pass cost
  t[6] = 1;
  t[7] = 10;
  t[8] = 100;
  t[9] = 1000;
  t[13] = 0;
  Set_scan_kind(o, kScanPreClean);
  struct Case {
    Words v;
    double us;
  } cases[] = {
      // The mark, one first pass, no intermediate or last pass; EOF's VT_DUMMY.
      {{M | 1, X | 1, 1, 0x8000}, 1 + 10 + 0.1},
      // A count of 2: one last pass, no intermediate pass.
      {{M | 1, X | 1, 2, 0x8000}, 1 + 10 + 1000 + 0.1},
      {{M | 1, X | 1, 4, 0x8000}, 1 + 10 + 2 * 100 + 1000 + 0.1},
  };
  // With a count of 4 the estimate is 1 + 10 + 2 x 100 + 1000 + 0.1 us. VS_I's 0.01 never appears,
  // as a word costs the larger of its selector and its loop cost. The result is in milliseconds,
  // hence the factor.
  for (const Case& c : cases) EXPECT_NEAR(Compute_scan_page_time(o, nullptr, 0, c.v.data(), 4), c.us * 0.001, 1e-12);
}

TEST_F(PageTest, LineWalkRules) {
  Build_intrapixel_times(o, nullptr);  // rate 12: HZ_DUMMY 0.25, pixels 0.5, EOL 1.6, H_B_CLR 1.2
  struct Case {
    const char* name;
    Words h;
    double us;
    int32_t next;  // the position after the line
  } cases[] = {
      {"plain line", {2, 2, 0x8000}, 0.5 + 0.5 + 1.6, 3},
      // The loop words cost more than HZ_DUMMY: mark 0.2, first 0.4, one intermediate 0.2, last 0.3.
      {"loop of three", {M, 2, X, 3, 0x8000}, 0.25 + 3 * 0.5 + (0.4 + 0.25 + 0.3) + 1.6, 5},
      // Loops nest in a hand-written line; pixel selectors cost more than every pass.
      {"nested loops", {M | 2, 1, M | 1, X | 1, 2, X | 2, 3, 0x8000}, 0.5 + 3 * (0.5 + 0.5 + 2 * 0.5) + 3 * 0.5 + 1.6, 8},
      // After the busy clear nothing counts; the loop end's count word is still skipped.
      {"busy clear", {2, 0x4000 | 1, 2, M | 2, X | 2, 0x8000, 0x8000, 2, 0x8000}, 0.5 + 1.2, 7},
      {"EOL inside a loop", {M, 2, 0x8000}, -1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The position goes in as the start of the line and comes out just behind its end, so a caller
    // can walk a program line by line.
    int32_t at = 0;
    const double t = Compute_line_time(o, c.h.data(), static_cast<int32_t>(c.h.size()), &at);
    if (c.us < 0) {
      // A line that ends with a loop still open gives exactly -1, and the position is then not
      // checked.
      EXPECT_EQ(t, -1.0);
      continue;
    }
    EXPECT_NEAR(t, c.us, 1e-12);
    EXPECT_EQ(at, c.next);
  }
}

// One fault makes the time of the whole page -1, not a partial sum. In the H_EN case the first
// H_EN uses up {2, 0x8000} and the second finds no line.
TEST_F(PageTest, MalformedPagesTimeAsMinusOne) {
  Build_intrapixel_times(o, nullptr);
  Set_scan_kind(o, kScanPreClean);
  struct Case {
    const char* name;
    Words h, v;
  } cases[] = {
      {"no vertical program", {0x8000}, {}},
      {"JMP_EXEC without its count", {}, {M | 1, X | 1}},
      {"H_EN with no line left", {2, 0x8000}, {0x80, 0x80, 0x8000}},
      {"line without EOL", {2, 2}, {0x80, 0x8000}},
      {"horizontal JMP_EXEC without count", {M | 2, X | 2}, {0x80, 0x8000}},
      {"loop left open", {}, {M | 1, 0x8000}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // An empty program is passed as null with length 0, the form in which callers leave out a
    // program.
    EXPECT_EQ(Compute_scan_page_time(o, c.h.empty() ? nullptr : c.h.data(), static_cast<int32_t>(c.h.size()),
                                     c.v.empty() ? nullptr : c.v.data(), static_cast<int32_t>(c.v.size())),
              -1.0);
  }
}

TEST_F(PageTest, ReadoutEstimateLimitIs3072Or4096Words) {
  // Single rows read one by one without loops: about one vertical word per row.
  test_family::Loops_allowed() = false;
  o->sensor_rows = 1800;
  o->sensor_columns = 4;
  std::vector<Host_region> regions;
  // 900 regions of one row each, on the odd rows 1 to 1799, with an unread row after each.
  for (int32_t r = 1; r <= 1800; r += 2) regions.push_back({r, r, 1, 1, 4, 1});
  ASSERT_NO_FATAL_FAILURE(Set_host_regions(o, regions));
  Set_scan_kind(o, kScanReadout);
  int32_t hn = 0, vn = 0;
  {
    // The builders' view of the host's regions, as the estimate takes them.
    const Scan_regions_scope scope(o);
    ASSERT_EQ(Build_scan_page(o, nullptr, &hn, nullptr, &vn), 1);
  }
  // The page has to lie between the two limits. Otherwise the two results below would not show
  // which limit was used.
  ASSERT_GE(vn, 3072);
  ASSERT_LT(vn, 4096);
  // Without paging the estimate refuses the page at 3072 words; with paging the limit is 4096 and
  // the same page gets its time, stored in slot 0.
  P()->scan_paging = 0;
  EXPECT_EQ(Compute_readout_time(o), 0);
  P()->scan_paging = 1;
  EXPECT_EQ(Compute_readout_time(o), 1);
  EXPECT_GT(P()->scan_times[0], 0.0);
}

// ---- Listings -----------------------------------------------------------------------------

TEST_F(PageTest, ListingOfASmallPage) {
  Build_intrapixel_times(o, nullptr);
  Set_scan_kind(o, kScanContClean);
  const Words v{0x80, M | 3, X | 3, 5, 0x8000};
  // 0x42 is no selector of the common set, so the listing must mark it instead of failing. In the
  // vertical program the 5 stands behind an exec word and must not be looked up as a selector.
  const Words h{0x4000, 2, 0x42, 0x8000};
  Dump_scan_page(o, 0, h.data(), 4, v.data(), 5);
  EXPECT_EQ(Host_file("@@SCC_ContClean.txt"), "");  // item 48 off: nothing
  Get_diag_block(o)->scan_listing |= 0x1F;  // item 48: every page kind
  Dump_scan_page(o, 0, h.data(), 4, v.data(), 5);
  const std::string text = Host_file("@@SCC_ContClean.txt");
  EXPECT_NE(text.find(" LnNm Vert SCC:  Num of Instructions = 5"), std::string::npos) << text;
  EXPECT_NE(text.find(" 0001   0x0080: H_EN\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\n 0002   0x0803: VS_IS JMP_MARK\n"), std::string::npos) << text;
  // The count word is listed as a count.
  EXPECT_NE(text.find(" 0004   0x0005:                5\n"), std::string::npos) << text;
  EXPECT_NE(text.find(" 0003   0x0042:  **UNHANDLED**\n"), std::string::npos) << text;
  EXPECT_NE(text.find(" 0001   0x4000: HZ_DUMMY H_B_CLR\n"), std::string::npos) << text;
  EXPECT_NE(text.find("Cln Px(H):      0\nCln Rw(V):      1\n"), std::string::npos) << text;
  // The listing ends with a rule of 64 signs and a newline, 65 characters.
  EXPECT_EQ(text.substr(text.size() - 65), std::string(64, '=') + "\n");
  // The execution-time option adds each word's time.
  S()->exec_time_listing = 1;
  Dump_scan_page(o, 0, h.data(), 4, v.data(), 5);
  std::string timed_line = " 0001   0x0080: H_EN";
  timed_line.resize(45, ' ');
  // The time starts after column 45, ten characters wide with four decimals; H_EN costs the
  // default 1.0 us.
  EXPECT_NE(Host_file("@@SCC_ContClean.txt").find(timed_line + "    1.0000\n"), std::string::npos)
      << Host_file("@@SCC_ContClean.txt");
}

namespace printer {
// A family printer: selector 0x42 is "FAM_LOOP", a loop end whose next word
// is its count, set off by a blank line before; its H_EN lines are numbered.
void Print(Controller_object*, bool horizontal, uint16_t word, char* line, int32_t size, int32_t flags[3],
           int32_t* line_number) {
  // The line already holds the position and the hexadecimal word, so the printer appends at its
  // end and may use just the room that is left.
  const size_t n = std::strlen(line);
  if ((word & 0xFF) == 0x42) {
    std::snprintf(line + n, static_cast<size_t>(size) - n, "FAM_LOOP");
    // flags[0] asks for the blank line before this one, flags[2] has the next word listed as a
    // count.
    flags[0] = flags[2] = 1;
  } else if (!horizontal && word == 0x80) {
    // The counter belongs to the caller and lives through the whole listing, so the two H_EN words
    // come out as #1 and #2.
    std::snprintf(line + n, static_cast<size_t>(size) - n, "H_EN #%d", ++*line_number);
  }
}
}  // namespace printer

TEST_F(PageTest, TheFamilyPrinterListsItsWords) {
  // With a family printer its names replace the common ones: a word it leaves without text, such
  // as 0x8000 here, is listed as unhandled.
  Head_family(27)->print_scan_word = &printer::Print;
  Get_diag_block(o)->scan_listing |= 0x1F;
  Set_scan_kind(o, kScanExpoClean);
  const Words v{0x80, 0x42, 7, 0x80, 0x8000};
  Dump_scan_page(o, 0, nullptr, 0, v.data(), 5);
  const std::string text = Host_file("@@SCC_ExpoClean.txt");
  EXPECT_NE(text.find(" 0001   0x0080: H_EN #1\n"
                      "\n"
                      " 0002   0x0042: FAM_LOOP\n"
                      " 0003   0x0007:                7\n"
                      " 0004   0x0080: H_EN #2\n"
                      " 0005   0x8000:  **UNHANDLED**\n"),
            std::string::npos)
      << text;
}

// The sections of a readout page's listing after the sensor-mode block,
// text for text.
TEST_F(PageTest, ListingSectionsOfAReadoutPage) {
  test_family::Regions regions;
  regions.add(5, 8, 1, 4, 9, 1);
  regions.attach(o);
  Get_diag_block(o)->scan_listing |= 0x1F;
  Set_scan_kind(o, kScanReadout);
  // The total line of the listing is the sum of this and the last-line time: 1.25 + 0.5 = 1.75 ms.
  P()->scan_times[0] = 1.25;
  S()->last_line_time = 0.5;
  set_private_byte(o, 336, 1);  // Kupfel readout: rows 100, one accumulation, two frames
  set_private_word(o, 85, 100);
  set_private_word(o, 86, 1);
  set_private_word(o, 87, 2);
  Readout_block(o)->repeat_group_size = 3;
  Readout_block(o)->repeat_group_count = 2;
  o->sensorMode = 8;  // DIF: no family record, every value 0
  const Words v{0x80, M, X, 2, 0x8000}, h{2, 0x8000};
  Dump_scan_page(o, 0, h.data(), 2, v.data(), 5);
  int32_t amp = 0;
  // The amplifier is asked from the object, so the expected text follows the port that is
  // selected.
  call_slot<int32_t>(o, kGet_long_parameter, int32_t{356}, &amp);
  const std::string dash(64, '-');
  // The size 6 x 4 is pixels 4 to 9 by rows 5 to 8. In the vertical part a blank line goes before
  // the loop and another after its count word.
  const std::string expected = std::string(" ROIs    :  Start -   End   Bin       ROI Size \n") +
                               "Pixels(H):      4 -     9     1\n"
                               "  Rows(V):      5 -     8     1        6 x 4    \n"
                               "RdOt Time:        1.2500000 (msec)\n"
                               "LstLnTime:        0.5000000\n"
                               "TTLROTime:        1.7500000\n"
                               "RdOt Port: " + Get_amplifier_name(amp) + "\n" +
                               " ADC Rate: " + Get_adc_rate_name(12) + "\n" +
                               "PBCScheme: OFF            \n"
                               "PBC usage: Disabled\n"
                               "      PBC: 0\n"
                               "  END_PBC: 0\n"
                               "PBC Skips: 0\n"
                               "Kupfel   : ENABLED\n"
                               "KpFl Frms: 2\n"
                               "KpFl Rows: 100\n"
                               "KpFl Accm: 1\n"
                               "ROW DECMP: Settings for Discarded Rows\n"
                               "Min Block:      3\n"
                               "NumMinBlk:      2\n"
                               "DIF Slow Delay:            (usec)\n"
                               "    DIF1 Delay:    0.00000 (Read from NVRAM)\n"
                               "    DIF1 Width:    0.00000 (Read from NVRAM)\n"
                               "Dly after DIF1:    0.00000 (Phosphor decay or 0.015)\n"
                               "Calc Slw Delay:    0.00000 \n"
                               "\n\n" +
                               dash + "\n LnNm Vert SCC:  Num of Instructions = 5\n" + dash + "\n" +
                               " 0001   0x0080: H_EN\n"
                               "\n"
                               " 0002   0x0800: VT_DUMMY JMP_MARK\n"
                               " 0003   0x0400: VT_DUMMY JMP_EXEC\n"
                               " 0004   0x0002:                2\n"
                               "\n"
                               " 0005   0x8000: VT_DUMMY EOF\n" +
                               dash + "\n LnNm Horz SCC:  Num of Instructions = 2\n" + dash + "\n" +
                               " 0001   0x0002: NORMAL\n"
                               " 0002   0x8000: HZ_DUMMY EOL\n" +
                               std::string(64, '=') + "\n";
  const std::string text = Host_file("@@SCC_Normal.txt");
  const size_t at = text.find(" ROIs    :");
  ASSERT_NE(at, std::string::npos) << text;
  // The comparison runs to the end of the file, so an extra line after the horizontal program
  // would fail too.
  EXPECT_EQ(text.substr(at), expected);
  o->regions_by_x = nullptr;
}

TEST_F(PageTest, UserDefinedRoisInTheOrderGiven) {
  // Given in this order by the host; the walk by first row takes the second first.
  ASSERT_NO_FATAL_FAILURE(Set_host_regions(o, {{20, 23, 2, 10, 21, 3}, {5, 12, 1, 4, 9, 1}}));
  Get_diag_block(o)->scan_listing |= 0x1F;
  Set_scan_kind(o, kScanReadout);
  // Adds the second list, numbered in the host's order. Sizes are after binning: pixels 10 to 21
  // by 3 are 4, rows 20 to 23 by 2 are 2.
  S()->user_roi_flag = 1;
  const Words v{0x8000};
  {
    // Listed as the page download lists it: the bands from the builders' view.
    const Scan_regions_scope scope(o);
    Dump_scan_page(o, 0, nullptr, 0, v.data(), 1);
  }
  const std::string text = Host_file("@@SCC_Normal.txt");
  EXPECT_NE(text.find(" ROIs    :  Start -   End   Bin       ROI Size \n"
                      "Pixels(H):      4 -     9     1\n"
                      "  Rows(V):      5 -    12     1        6 x 8    \n"
                      "Pixels(H):     10 -    21     3\n"
                      "  Rows(V):     20 -    23     2        4 x 2    \n"
                      "              User Defined ROIs\n"
                      "ROI 1   X:     10 -    21     3\n"
                      "        Y:     20 -    23     2        4 x 2    \n"
                      "ROI 2   X:      4 -     9     1\n"
                      "        Y:      5 -    12     1        6 x 8    \n"
                      "RdOt Time:"),
            std::string::npos)
      << text;
}

// The overhead beside the readout time: the first positive of the last-line
// time, the vertical-shift overhead and the chip overhead (type 34), which the
// readout time already holds.
TEST_F(PageTest, OverheadLinesOfTheTimes) {
  Get_diag_block(o)->scan_listing |= 0x1F;
  Set_scan_kind(o, kScanReadout);
  struct Case {
    const char* name;
    int32_t type;
    double last_line, vshift;
    int32_t chip_us;
    const char* lines;
  } cases[] = {
      {"none", 27, 0, 0, 0, ""},
      {"last line", 27, 0.5, 0.25, 0, "LstLnTime:        0.5000000\nTTLROTime:        1.7500000\n"},
      {"vertical-shift overhead", 27, 0, 0.25, 0, "VShftOvTm:        0.2500000\nTTLROTime:        1.5000000\n"},
      {"chip overhead", 34, 0, 0, 200, "Chip OvTm:        0.2000000\nTTLROTime:        1.4500000\n"},
      {"last line on type 34", 34, 0.5, 0, 200, "LstLnTime:        0.5000000\nTTLROTime:        1.9500000\n"},
      {"chip overhead of another type", 27, 0, 0, 200, ""},
  };
  const int32_t own_type = o->controller_type;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    o->controller_type = c.type;
    P()->scan_times[0] = 1.25;
    S()->last_line_time = c.last_line;
    S()->vshift_overhead = c.vshift;
    // Given in microseconds and listed in milliseconds: 200 becomes 0.2. On type 34 it is part of
    // the total even when the last-line time is the one listed: 1.25 + 0.5 + 0.2 = 1.95.
    S()->chip_overhead = c.chip_us;
    const Words v{0x8000};
    Dump_scan_page(o, 0, nullptr, 0, v.data(), 1);
    const std::string text = Host_file("@@SCC_Normal.txt");
    const size_t a = text.find("RdOt Time:        1.2500000 (msec)\n"), b = text.find("RdOt Port: ");
    ASSERT_NE(a, std::string::npos) << text;
    ASSERT_NE(b, std::string::npos) << text;
    // 35 is the length of the readout-time line with its newline, so what is left is exactly the
    // text between that line and the port line; for no overhead it must be empty.
    EXPECT_EQ(text.substr(a + 35, b - a - 35), c.lines);
  }
  o->controller_type = own_type;
}

namespace vclock {
// A head whose vertical clock is a list of four speeds, index 2 selected, 0.8 us a shift.
int32_t Describe(Controller_object*, int32_t code, Parameter_info* info) {
  // Other codes and a null record are answered with 0, so the listing gets a description for the
  // vertical clock alone.
  if (code != 547 || info == nullptr) return 0;
  *info = Parameter_info{4, kValueTypeEnum, 0, 4, 1, 2, 1, kAccessReadWrite};
  return 1;
}
int32_t Get_double(Controller_object*, int32_t code, double* value) {
  if (code != 329 || value == nullptr) return 0;
  *value = 0.8;
  return 1;
}
}  // namespace vclock

TEST_F(PageTest, VerticalClockLinesOnlyForAListOfSpeeds) {
  Get_diag_block(o)->scan_listing |= 0x1F;
  Set_scan_kind(o, kScanPreClean);
  const Words v{0x8000};
  Dump_scan_page(o, 0, nullptr, 0, v.data(), 1);
  EXPECT_EQ(Host_file("@@SCC_PreClean.txt").find("VSft"), std::string::npos);  // the base: a numeric range
  // Both slots are needed for the two lines: the description says the clock is a list and gives
  // index 2, the double parameter gives the 0.8 us.
  set_slot(o, kIsAvail, &vclock::Describe);
  set_slot(o, kGet_double_parameter, &vclock::Get_double);
  Dump_scan_page(o, 0, nullptr, 0, v.data(), 1);
  const std::string text = Host_file("@@SCC_PreClean.txt");
  EXPECT_NE(text.find(" ADC Rate: " + std::string(Get_adc_rate_name(12)) + "\nVSft Indx: 2\nVSft Time: 0.8 (usec)\n"),
            std::string::npos)
      << text;
}

TEST_F(PageTest, DifValuesComeFromTheType29Record) {
  Get_diag_block(o)->scan_listing |= 0x1F;
  Set_scan_kind(o, kScanClean);
  o->sensorMode = 8;
  // The family record (296 bytes, as the type-29 row reads it): the four DIF
  // doubles from byte 160.
  std::vector<double> record(37, 0.0);
  // Element 20 is byte 20 x 8 = 160, and the 37 doubles make the 296 bytes of the record.
  record[20] = 1.5;
  record[21] = 0.25;
  record[22] = 3000;
  record[23] = 2926.25;
  // The object borrows the vector's memory. The pointer is cleared again before the vector goes
  // out of scope.
  P()->ext_record = record.data();
  const int32_t own_type = o->controller_type;
  // Set just around the listing, so the rest of the test and the teardown see the type the object
  // was created with.
  o->controller_type = 29;
  const Words v{0x8000};
  Dump_scan_page(o, 0, nullptr, 0, v.data(), 1);
  o->controller_type = own_type;
  P()->ext_record = nullptr;
  EXPECT_NE(Host_file("@@SCC_Cleans.txt")
                .find("DIF Slow Delay:            (usec)\n"
                      "    DIF1 Delay:    1.50000 (Read from NVRAM)\n"
                      "    DIF1 Width:    0.25000 (Read from NVRAM)\n"
                      "Dly after DIF1: 3000.00000 (Phosphor decay or 0.015)\n"
                      "Calc Slw Delay: 2926.25000 \n\n\n"),
            std::string::npos)
      << Host_file("@@SCC_Cleans.txt");
}

// The read-back listing gives the sizes the diagnostic asked for (cells 182
// and 183); with cell 185 set it ends at the page's EOF and last EOL.
TEST_F(PageTest, ReadBackSizesAndTruncation) {
  Get_diag_block(o)->scan_listing |= 0x1F;
  Set_scan_kind(o, kScanReadout);
  const Words v{0x80, M, X, 0x8000, 0x8000, 0, 0, 0, 0, 0}, h{2, 0x8000, 2, 0x8000, 0, 0, 0, 0};
  // The cells count from 181, so index 1 is cell 182, index 2 is 183 and index 4 is 185.
  o->Diag_argument_cells[1] = 10;
  o->Diag_argument_cells[2] = 8;
  struct Case {
    int32_t truncate;
    const char* sizes;
    int32_t v_listed, h_listed;
  } cases[] = {
      {0, "Vert Size:   10\nHorz Size:    8\n", 10, 8},
      // The count word 0x8000 is no EOF.
      {1, "Vert Size:   10 (EOF at:    5)\nHorz Size:    8 (EOL at:    4)\n", 5, 4},
  };
  // Positions count from 1. Vertical word 4 is the count behind X, so EOF is word 5 although word
  // 4 has the same value. The horizontal program holds two lines and is cut after the last EOL,
  // word 4, not after the first.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.truncate);
    o->Diag_argument_cells[4] = c.truncate;
    Dump_scan_page(o, 1, h.data(), 8, v.data(), 10);
    const std::string text = Host_file("@@SCC_Normal_RB.txt");
    EXPECT_NE(text.find(std::string("SRAM Page: ReadOut\n") + c.sizes + "\n\n"), std::string::npos) << text;
    EXPECT_NE(text.find(" LnNm Vert SCC:  Num of Instructions = " + std::to_string(c.v_listed) + "\n"),
              std::string::npos);
    EXPECT_NE(text.find(" LnNm Horz SCC:  Num of Instructions = " + std::to_string(c.h_listed) + "\n"),
              std::string::npos);
  }
}

// ---- Hand-written pages ---------------------------------------------------------------------

class ManualTest : public PageTest {
 protected:
  // Opening with "w" replaces an earlier file of the name. A failed ASSERT here leaves just this
  // helper, and the test goes on.
  void Write(const std::string& name, const std::string& text) {
    FILE* f = os::open_host_file(name.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs(text.c_str(), f);
    std::fclose(f);
  }
  // Loads in two passes as a page download needs it: count, size the vectors, then store. When
  // counting fails the vectors keep their old contents. The result is that of the storing pass,
  // the one that checks the syntax.
  int32_t Load(Words* h, Words* v) {
    int32_t hn = 0, vn = 0;
    if (!Load_manual_scan_page(o, nullptr, &hn, nullptr, &vn)) return 0;
    h->assign(static_cast<size_t>(hn), 0);
    v->assign(static_cast<size_t>(vn), 0);
    return Load_manual_scan_page(o, h->data(), &hn, v->data(), &vn);
  }
};

const char* const kGoodPage =
    "Vert SCC\n0001   0x0080\n0002   0x8000\nHorz SCC\n0001   0x0002\n0002   0x8000\n";

TEST_F(ManualTest, FailureTexts) {
  struct Case {
    const char* name;
    const char* kind_file;
    const char* common;
    const char* failure;  // null: no report
  } cases[] = {
      {"no file", nullptr, nullptr, "***** Source File Not Found"},
      {"common file without kind", nullptr, kGoodPage, "***** Missing a kind of SCC specifier in ManualSCC.txt"},
      {"data before a section", "1   0x0080\n", nullptr, "***** Leading Vert or Horz Specifier is missing"},
      {"no word", "Vert SCC\n1   0x80\n2\n", nullptr, "***** Missing Line Number or Scan Code at 3"},
      {"two H_EN and one EOL", "Vert SCC\n1 0x80\n2 0x80\n3 0x8000\nHorz SCC\n1 0x8000\n", nullptr,
       "***** Check the following basic syntax\n"
       "        - Vertical Lp & Exec pairing  : OK\n"
       "        - Horizontal Lp & Exec pairing: OK\n"
       "        - EnHz(V) and EOLN(H) pairing : BAD\n"
       "        - End Of Frame marker         : OK\n"},
      {"open loop, no EOF", "Vert SCC\n1 0x0801\n2 0x80\nHorz SCC\n1 0x8000\n", nullptr,
       "        - Vertical Lp & Exec pairing  : BAD\n"},
      {"common file of another kind", nullptr, "[Kind of SCC] 3\nVert SCC\n1 0x8000\n", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Files of the case before are removed, the report included. Otherwise an old kind file would
    // be loaded, or an old report would pass for a new one.
    std::remove((folder_ + "/ManualSCC_ContClean.txt").c_str());
    std::remove((folder_ + "/ManualSCC.txt").c_str());
    std::remove((folder_ + "/@@FailedLoadingManSCC.txt").c_str());
    if (c.kind_file != nullptr) Write("ManualSCC_ContClean.txt", c.kind_file);
    if (c.common != nullptr) Write("ManualSCC.txt", c.common);
    Set_scan_kind(o, kScanContClean);
    Words h, v;
    EXPECT_EQ(Load(&h, &v), 0);
    const std::string report = Host_file("@@FailedLoadingManSCC.txt");
    if (c.failure == nullptr) {
      // A common file written for another kind (3, while this page is 4) is not an error: nothing
      // is loaded and no report is written.
      EXPECT_EQ(report, "");
    } else {
      // Searching backwards from position 0 matches at the very start alone, so the report must
      // begin with the kind.
      EXPECT_EQ(report.rfind("Kind of SCC: 4\n\n", 0), 0u) << report;
      EXPECT_NE(report.find(c.failure), std::string::npos) << report;
    }
  }
}

TEST_F(ManualTest, KindFileBeforeTheCommonFile) {
  Write("ManualSCC.txt", std::string("[Kind of SCC] 1\n") + "Vert SCC\n1 0x80\n2 0x80\n3 0x8000\nHorz SCC\n1 0x8000\n2 0x8000\n");
  Set_scan_kind(o, kScanReadout);
  Words h, v;
  ASSERT_EQ(Load(&h, &v), 1);
  // Three vertical words can come just from the common file, as the kind file added next has two.
  EXPECT_EQ(v.size(), 3u);
  Write("ManualSCC_Normal.txt", kGoodPage);
  ASSERT_EQ(Load(&h, &v), 1);
  EXPECT_EQ(v, (Words{0x80, 0x8000}));
  EXPECT_EQ(h, (Words{0x0002, 0x8000}));
}

TEST_F(ManualTest, WordPassStoresNoMoreThanCounted) {
  Write("ManualSCC_Normal.txt", kGoodPage);
  Set_scan_kind(o, kScanReadout);
  Words h(2, 0), v(2, 0);
  // The file grew after the counting pass.
  Write("ManualSCC_Normal.txt", std::string(kGoodPage) + "Vert SCC\n3 0x80\n4 0x80\n5 0x8000\n");
  // On the storing pass the counts go in as the room in the buffers. The second Vert section would
  // continue the program to five words, and the extra ones are dropped without an error.
  int32_t hn = 2, vn = 2;
  EXPECT_EQ(Load_manual_scan_page(o, h.data(), &hn, v.data(), &vn), 1);
  EXPECT_EQ(vn, 2);
  EXPECT_EQ(v, (Words{0x80, 0x8000}));
}

TEST_F(ManualTest, CountingPassSkipsTheChecks) {
  Write("ManualSCC_Normal.txt", "Vert SCC\n1 0x80\n2 0x80\nHorz SCC\n1 0x8000\n");
  Set_scan_kind(o, kScanReadout);
  int32_t hn = 0, vn = 0;
  // Two H_EN words, one EOL and no EOF still count as a success here. A caller must therefore look
  // at the result of the storing pass before it uses the words.
  EXPECT_EQ(Load_manual_scan_page(o, nullptr, &hn, nullptr, &vn), 1);
  EXPECT_EQ(vn, 2);
  Words h(1), v(2);
  EXPECT_EQ(Load_manual_scan_page(o, h.data(), &hn, v.data(), &vn), 0);
}

}  // namespace

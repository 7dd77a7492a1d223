// The scan-control-code writer: byte-exact programs for a table of settings,
// line and conversion totals for region sets, the buffer limit, padding,
// failures and the listing files.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>

#include "platform/os.h"
#include "scan/superroi.h"
#include "scan/writer.h"
#include "scan_fixture.h"

namespace {

using namespace scantest;

// Runs the writer on a buffer with 32 extra bytes of 0xEE behind the size it is told about, so a
// write past the end shows up as a changed guard byte. The returned bytes are cut to the buffer,
// while count_out carries the count as the writer reported it, which can be larger than size.
Bytes Write(Controller_object* o, Scan_code_request* r = nullptr, int32_t size = 0x8000, int16_t* result = nullptr,
            int32_t* count_out = nullptr) {
  Bytes buf(static_cast<size_t>(size) + 32, 0xEE);
  int32_t count = -1;
  const int16_t res = Write_scan_control_code(o, r, &count, buf.data(), size);
  for (size_t i = static_cast<size_t>(size); i < buf.size(); ++i) EXPECT_EQ(buf[i], 0xEE) << "past the buffer";
  if (result != nullptr) *result = res;
  if (count_out != nullptr) *count_out = count;
  // Clamps in both directions: a count of 13 with a size of 8 keeps 8 bytes, and a count still at
  // -1 gives an empty result instead of a huge resize.
  buf.resize(static_cast<size_t>(std::max(0, std::min(count, size))));
  return buf;
}

// One row of the table: setup changes a fresh object, and bytes is the expected program as
// space-separated hex. A loop end is followed by a 16-bit count, low byte first, and its body runs
// count + 1 times, so "46 02 00" means three passes.
struct WriterCase {
  const char* name;
  std::function<void(Object&)> setup;
  const char* bytes;
  int32_t lines, pixels;  // image size stored after a readout (-1: not a readout)
};
class WriterTable : public ::testing::TestWithParam<WriterCase> {};

TEST_P(WriterTable, WritesTheProgram) {
  const WriterCase& c = GetParam();
  Object obj;
  // Preset to -1 so that a clean program, which must leave the image size alone, can be told from
  // a readout that stores one. image_width2 is not preset, hence the 0 expected for it further
  // down.
  obj.o->image_width = obj.o->image_height = -1;
  c.setup(obj);
  int16_t result = 0;
  int32_t count = 0;
  const Bytes b = Write(obj.o, nullptr, 0x8000, &result, &count);
  EXPECT_EQ(result, 1);
  EXPECT_EQ(Hex(b), c.bytes);
  EXPECT_EQ(count, static_cast<int32_t>(Parse_hex(c.bytes).size()));
  // image_width holds the number of lines and image_height the number of pixels per line, so the
  // names are crossed against the usual reading.
  EXPECT_EQ(obj.o->image_width, c.lines);
  EXPECT_EQ(obj.o->image_width2, c.lines == -1 ? 0 : c.lines);
  EXPECT_EQ(obj.o->image_height, c.pixels);
  // The counting pass gives the same length (no padding in these cases).
  int32_t counted = -1;
  // A null buffer with size 0 asks for the length alone. It runs on the object that has just been
  // written from, so it also shows that the first pass left nothing behind that changes the
  // second.
  EXPECT_EQ(Write_scan_control_code(obj.o, nullptr, &counted, nullptr, 0), 1);
  EXPECT_EQ(counted, count);
}

INSTANTIATE_TEST_SUITE_P(
    Settings, WriterTable,
    ::testing::Values(
        // 3 lines of 4 pixels, one loop level, line preference 1: a flush line,
        // the three lines as a software repeat, two frame ends.
        WriterCase{"WholeSensorDepth1",
                   [](Object& b) {
                     // With one loop level the lines are written out in full: 4 flush skips, 3
                     // times one shift and 4 conversions, and 2 frame ends make 4 + 15 + 2 = 21
                     // bytes.
                     b.sensor(3, 4);
                     b.rb()->loop_depth = 1;
                     b.rb()->loop_preference = 1;
                   },
                   "10 10 10 10 50 00 00 00 00 50 00 00 00 00 50 00 00 00 00 70 70", 3, 4},
        WriterCase{"WholeSensorDepth2", [](Object& b) { b.sensor(3, 4); },
                   "10 10 10 10 44 50 00 00 00 00 46 02 00 70 70", 3, 4},
        // One binned region: a skipped line before and after, two shifts per
        // binned line, two skips, two groups of two, two skips.
        WriterCase{"BinnedRegion",
                   [](Object& b) {
                     b.sensor(4, 8);
                     b.set_regions({{2, 3, 3, 6, 2, 2}});
                   },
                   "50 14 16 06 00 50 50 10 10 20 30 20 30 10 10 50 14 16 06 00 70 70", 1, 2},
        WriterCase{"DualFrameEnd",
                   [](Object& b) {
                     // The two leading conversions are the first two bytes. They are not part of
                     // the stored image size, which stays 1 line of 2 pixels although four
                     // conversions run.
                     b.sensor(1, 2);
                     b.rb()->dual_readout = 0;
                     b.rb()->interrupt_option = 3;
                     b.rb()->leading_conversions = 2;
                   },
                   "00 00 60 10 10 50 00 00 60 70 70", 1, 2},
        WriterCase{"FrameTransferShift",
                   [](Object& b) {
                     // "D4 D6 04 00" makes six PxVSEOL shifts in front of the readout: one as the
                     // loop start and 4 + 1 at the loop end.
                     b.sensor(2, 2);
                     b.o->sensorMode = 2;
                     b.rb()->storage_x_length = 4;
                   },
                   "D4 D6 04 00 10 10 44 50 00 00 46 01 00 70 70", 2, 2},
        WriterCase{"CleanBySkips",
                   [](Object& b) {
                     // Two shifts and four skips per pass, with a count of 2 and so three passes:
                     // 3 x 2 covers the 6 clean lines. NeverWritesPastTheBuffer reuses this
                     // 13-byte program.
                     b.sensor(6, 4);
                     Set_scan_program_kind(b.o, 2);
                     b.rb()->clean_line_count = 6;
                     b.rb()->clean_y_length = 4;
                   },
                   "40 44 50 50 10 10 10 10 46 02 00 70 70", -1, -1},
        WriterCase{"CleanWithPxClean", [](Object& b) { Set_scan_program_kind(b.o, 3); }, "40 80 70 70", -1, -1},
        WriterCase{"CleanVramEnd",
                   [](Object& b) {
                     // dual_readout turns the frame ends from 0x70 into 0x78, the same code with
                     // the VRAM flag set.
                     Set_scan_program_kind(b.o, 5);
                     b.rb()->dual_readout = 1;
                   },
                   "78 78 78", -1, -1},
        // Kind 8: the readout, a PxVSEOL, and the same readout again.
        WriterCase{"ReadoutTwice",
                   [](Object& b) {
                     // The stored size is that of one readout, 2 by 2, although the program
                     // converts the sensor twice.
                     b.sensor(2, 2);
                     Set_scan_program_kind(b.o, 8);
                   },
                   "61 10 10 44 50 00 00 46 01 00 D0 10 10 44 50 00 00 46 01 00 70 70", 2, 2},
        WriterCase{"ReadoutTwiceType18",
                   [](Object& b) {
                     // Controller type 18 opens with 0x71 where the other case has 0x61. A single
                     // line needs no loop, so shift and conversion stand alone.
                     b.sensor(1, 1);
                     b.o->controller_type = 18;
                     Set_scan_program_kind(b.o, 8);
                   },
                   "71 10 50 00 D0 10 50 00 70 70", 1, 1},
        // Kind 9: exposure scans between groups of lines, then the shutter closes.
        WriterCase{"ExposureScan",
                   [](Object& b) {
                     // The final loop has a count of 6 and reads all 7 lines, one shift and one
                     // conversion per pass.
                     b.sensor(7, 1);
                     Set_scan_program_kind(b.o, 9);
                     b.rb()->lines_per_expo_group = 2;
                     b.rb()->output_code = 22;
                   },
                   "44 50 50 B7 01 00 F1 50 10 44 50 00 46 06 00 70 70", 7, 1},
        // Split readout: the line before the window shifted and skipped with
        // the class's size-3 skip (301 VRAM skips, a loop), the window line
        // read from both halves at once, the line after it shifted with the
        // VRAM flag; VRAM frame ends.
        WriterCase{"SplitReadout",
                   [](Object& b) {
                     // The skip loop's count is 0x012B = 299: one skip as the start and 300 at the
                     // end give the 301 of size 3. Two conversions yield 4 pixels because both
                     // halves are read together.
                     b.sensor(3, 4);
                     b.rb()->dual_readout = 1;
                     b.rb()->y_placement = 2;
                     b.set_regions({{2, 2, 2, 3, 1, 1}});
                   },
                   "50 1C 1E 2B 01 50 00 00 58 1C 1E 2B 01 78 78", 1, 4},
        // Kind 102 without a request: the band's lines as PxVSEOL, then a
        // hardware loop over the window lines.
        WriterCase{"WindowWithVseolLead",
                   [](Object& b) {
                     b.sensor(4, 4);
                     Set_scan_program_kind(b.o, 102);
                     b.set_regions({{3, 4, 2, 3, 1, 1}});
                   },
                   "D0 D0 44 50 18 00 06 01 00 70 70", 2, 2}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Writer, LeadingDummiesInWholeLoops) {
  Object obj;
  obj.sensor(1, 1);
  obj.rb()->leading_dummies = 2 * 0xFFFF;
  // The 23 characters are the first eight bytes. The inner loop has count 0xFFFD: one dummy as its
  // start and 0xFFFE at its end make 0xFFFF, and the outer count of 1 runs that loop twice.
  EXPECT_EQ(Hex(Write(obj.o)).substr(0, 23), "44 44 46 FD FF 46 01 00");
  obj.rb()->leading_dummies = 0xFFFF;
  EXPECT_EQ(Hex(Write(obj.o)).substr(0, 11), "44 46 FD FF");
  obj.rb()->leading_dummies = 0xFFFF + 2;
  // Here the total is checked by running the program instead of comparing bytes. 65537 dummies
  // would not fit the 0x8000-byte buffer unrolled, so the tally under 0x40 has to include the loop
  // forms 0x44 and 0x46.
  std::map<int, long long> runs;
  ASSERT_TRUE(Execute(Write(obj.o), &runs));
  EXPECT_EQ(runs[0x40], 0xFFFF + 2);
}

TEST(Writer, RequestOptions) {
  Object obj;
  obj.sensor(2, 2);
  Scan_code_request r;
  Init_scan_code_request(obj.o, &r, 0, 0);
  // The request is reused for the whole test, so each option is set back to 0 before the next one
  // is tried; otherwise the expected programs would mix two effects. Here two 0x80 cleans lead and
  // the flush skips are gone.
  r.two_cleans = 1;
  r.no_flush = 1;
  EXPECT_EQ(Hex(Write(obj.o, &r)), "80 80 44 50 00 00 46 01 00 70 70");
  r.two_cleans = 0;
  r.no_flush = 0;
  // The loop start and end are already separate dummies in a whole-sensor readout, so this option
  // leaves the usual shape unchanged.
  r.separate_loop_ops = 1;
  EXPECT_EQ(Hex(Write(obj.o, &r)), "10 10 44 50 00 00 46 01 00 70 70");
  r.separate_loop_ops = 0;
  // Pixels 1 and 2 of 4 are converted and the line stops there. The flush line in front still
  // skips all four pixels.
  r.no_trailing_skip = 1;
  obj.sensor(2, 4);
  obj.set_regions({{1, 2, 1, 2, 1, 1}});
  EXPECT_EQ(Hex(Write(obj.o, &r)), "10 10 10 10 44 50 00 00 46 01 00 70 70") << "no skip behind the span";
  r.no_trailing_skip = 0;
  r.no_trailing_rows = 1;
  obj.set_regions({{1, 1, 1, 4, 1, 1}});
  EXPECT_EQ(Hex(Write(obj.o, &r)), "10 10 10 10 50 00 00 00 00 70 70") << "no lines behind the region";
}

// Over random region sets and loop settings: every sensor line is shifted
// exactly once and every binned pixel of the SuperROI is converted once.
TEST(Writer, BandReadoutTotals) {
  // The fixed seed lets a failing round, whose number is in the message, be repeated with the same
  // build.
  std::mt19937 rng(777);
  for (int round = 0; round < 200; ++round) {
    Object obj;
    obj.sensor(40 + rng() % 40, 30 + rng() % 60);
    obj.rb()->x_pre_count = rng() % 3;
    obj.rb()->x_post_count = rng() % 3;
    obj.rb()->y_pre_count = rng() % 4;
    obj.rb()->y_post_count = rng() % 4;
    obj.rb()->loop_depth = 1 + rng() % 2;
    obj.rb()->loop_preference = 1 + rng() % 2;
    obj.rb()->conversion_dummies = rng() % 2;
    obj.rb()->group_start_option = rng() % 2;
    std::vector<std::array<int32_t, 6>> regions;
    const int n = rng() % 5;
    for (int i = 0; i < n; ++i) {
      const int32_t gx = 1 + rng() % 3, gy = 1 + rng() % 3;
      const int32_t xs = 1 + rng() % 30, ys = 1 + rng() % 25;
      // The end is start plus a whole number of bins minus one, so a region never ends in a
      // partial bin. For example start 5, bin 3 and two bins give 5 to 10, six lines.
      regions.push_back({xs, xs + gx * (1 + static_cast<int32_t>(rng() % 4)) - 1, ys,
                         ys + gy * (1 + static_cast<int32_t>(rng() % 4)) - 1, gx, gy});
    }
    std::sort(regions.begin(), regions.end());
    // With no regions drawn, set_regions is not called and the whole sensor is read. Passing an
    // empty set is a different case: it makes the SuperROI fail, as FailuresReportTheirStatus
    // shows.
    if (!regions.empty()) obj.set_regions(regions);
    Scan_code_request r;
    Init_scan_code_request(obj.o, &r, 0, 0);
    // These two switches change how the loops are encoded, not what the program does. That is why
    // the test compares executed totals and not bytes.
    r.software_pixel_loops = rng() % 2;
    r.separate_loop_ops = rng() % 2;
    int16_t result = 0;
    const Bytes p = Write(obj.o, &r, 0x8000, &result);
    ASSERT_EQ(result, 1) << round;
    std::map<int, long long> runs;
    ASSERT_TRUE(Execute(p, &runs)) << round;
    const Scan_readout_block* rb = obj.rb();
    EXPECT_EQ(runs[0x50], rb->x_pre_count + rb->sensor_x_length + rb->x_post_count) << "round " << round;
    Superroi_node* first = nullptr;
    int32_t bands = 0;
    // The expected number comes from the SuperROI and not from the drawn regions, because those
    // may overlap and a sum of their areas would count shared pixels twice.
    ASSERT_EQ(Build_superroi(obj.o, &first, &bands), 1);
    long long conversions = 0;
    for (const Superroi_node* b = first; b != nullptr; b = b->next_band) {
      long long px = 0;
      // The field spans is both the head of a band's list and the link from one span to the next.
      // A span from 3 to 6 in groups of 2 adds (6 - 3 + 1) / 2 = 2 pixels.
      for (const Superroi_node* s = b->spans; s != nullptr; s = s->spans) px += (s->end - s->start + 1) / s->group;
      conversions += px * ((b->end - b->start + 1) / b->group);
    }
    // The list built above belongs to the test, so it is freed here; the sum no longer needs it.
    Free_superroi(first);
    // An unbinned pixel is a 0x00, while a binned one is counted at the 0x30 that closes its
    // group. The 0x20 bytes before it are left out, or a group would count more than once.
    EXPECT_EQ(runs[0x00] + runs[0x30], conversions) << "round " << round;
    EXPECT_EQ(Hex(Bytes(p.end() - 2, p.end())), "70 70");
  }
}

TEST(Writer, SplitReadoutShiftsEveryLine) {
  for (int32_t xs : {1, 3, 10})
    for (uint8_t place : {1, 2, 3})
      for (int32_t mode : {0, 3}) {
        Object obj;
        obj.sensor(30, 41);
        obj.rb()->x_pre_count = 1;
        obj.rb()->dual_readout = 1;
        obj.rb()->y_placement = place;
        obj.rb()->skip_mode = static_cast<uint8_t>(mode);
        obj.rb()->option8 = mode != 0;
        obj.set_regions({{xs, xs + 9, 5, 14, 1, 1}});
        int16_t result = 0;
        const Bytes p = Write(obj.o, nullptr, 0x8000, &result);
        ASSERT_EQ(result, 1);
        std::map<int, long long> runs;
        ASSERT_TRUE(Execute(p, &runs));
        // With the line halves (skip mode 3 and option 8 here) a shift moves
        // a line out of each half, the longer half's extra line alone; each
        // conversion reads all four amplifiers.
        const bool halves = mode != 0;
        // One pre-count line and 30 sensor lines make 31 shifts. With line halves, 15 shifts move
        // two lines and one moves the extra line, which gives 16.
        EXPECT_EQ(runs[0x50], halves ? 16 : 31) << xs << " " << int(place);
        // The pixel count is halved in both modes because both halves convert at once; the lines
        // are halved as well when four amplifiers are read.
        EXPECT_EQ((obj.o->image_width / (halves ? 2 : 1)) * (obj.o->image_height / 2), runs[0x00]);
        EXPECT_EQ(runs[0x90] % 2, 0) << "the line halves go off again";
        EXPECT_EQ(Hex(Bytes(p.end() - 2, p.end())), "78 78");
      }
}

TEST(Writer, OtherKindsBalance) {
  for (uint8_t kind : {4, 6, 7, 102, 103, 104}) {
    for (int32_t depth : {1, 2}) {
      Object obj;
      obj.sensor(20, 16);
      obj.rb()->loop_depth = depth;
      obj.rb()->kinds67_x_length = 20;
      obj.rb()->kinds67_y_length = 16;
      // The readout block keeps a pointer to this local record, so it has to stay alive until
      // Write has returned.
      Kinds67_window_record w{2, 3, 0, 0, 0};
      obj.rb()->kinds67_window = &w;
      // Answers the parameter query with 2 and reports success. FourPortNeedsItsSelector installs
      // no such answer, and kind 103 fails there. The unary plus turns the captureless lambda into
      // a plain function pointer.
      set_slot(obj.o, kGetLongParam, +[](Controller_object*, int32_t, int32_t* v) -> int32_t {
        *v = 2;
        return 1;
      });
      Set_scan_program_kind(obj.o, kind);
      obj.set_regions({{3, 6, 5, 12, 1, 1}, {10, 12, 2, 3, 1, 1}});
      Scan_code_request r;
      Init_scan_code_request(obj.o, &r, 0, 0);
      r.kind102_line_total = 10;
      r.kind102_variant = static_cast<int16_t>(depth == 1 ? 2 : 0);
      int16_t result = 0;
      const Bytes p = Write(obj.o, &r, 0x8000, &result);
      ASSERT_EQ(result, 1) << int(kind);
      std::map<int, long long> runs;
      // Beyond a result of 1, most kinds are held to one thing here: the program runs to its end
      // with its loops balanced. Kind 4 has exact totals below.
      EXPECT_TRUE(Execute(p, &runs)) << int(kind);
      if (kind == 4) {
        // Lines are not shifted one by one in kind 4: skips and conversions
        // cover every pixel of the frame plus ten, and the band lines convert.
        EXPECT_EQ(runs[0x10] + runs[0x00], 20 * 16 + 10) << depth;
        EXPECT_EQ(runs[0x00], 4 * 8 + 3 * 2) << depth;
        // Lines add up over the two bands, 4 + 3 = 7, while the 8 pixels are the width of the
        // wider band.
        EXPECT_EQ(obj.o->image_width, 7);
        EXPECT_EQ(obj.o->image_height, 8);
      }
    }
  }
}

TEST(Writer, Kind4ByteExact) {
  Object obj;
  obj.sensor(3, 2);
  Set_scan_program_kind(obj.o, 4);
  obj.set_regions({{2, 3, 1, 1, 1, 1}});
  // Lead 1 line x 2 + 10 = 12, one less for the loop start (11 = 0x14 and
  // ten more); a loop of 2 lines: one conversion, one skip closing the loop.
  EXPECT_EQ(Hex(Write(obj.o)), "14 16 09 00 14 00 16 01 00 78 70 70");
}

TEST(Writer, FourPortNeedsItsSelector) {
  Object obj;
  obj.sensor(8, 8);
  Set_scan_program_kind(obj.o, 103);
  Scan_code_request r;
  Init_scan_code_request(obj.o, &r, 0, 0);
  // Result and count start at values the writer must not leave, so a failure that forgets to set
  // them is caught too.
  int16_t result = 1;
  int32_t count = -1;
  Write(obj.o, &r, 0x8000, &result, &count);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(r.status, kScanStatusModeQuery);
  EXPECT_EQ(count, 0);
}

TEST(Writer, FailuresReportTheirStatus) {
  Object obj;
  obj.sensor(4, 4);
  // An explicitly empty region set, unlike a set that was never given, leaves nothing to build a
  // SuperROI from.
  obj.set_regions({});
  Scan_code_request r;
  Init_scan_code_request(obj.o, &r, 0, 0);
  int16_t result = 1;
  int32_t count = -1;
  Write(obj.o, &r, 0x8000, &result, &count);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(r.status, kScanStatusSuperroi);
  EXPECT_EQ(count, 0);
}

// A node lost for lack of memory would give another program: the writer fails.
TEST(Writer, OutOfMemoryIsAFailureNotAShorterProgram) {
  Object obj;
  obj.sensor(20, 30);
  obj.set_regions({{2, 9, 3, 20, 1, 1}});
  int32_t full = 0;
  // Takes the full length before any failure is injected, as the reference for the last check.
  Write_scan_control_code(obj.o, nullptr, &full, nullptr, 0);
  // The different values move the failing allocation to different points, so the clean-up is tried
  // with lists of different lengths.
  for (int skip : {0, 1, 5, 17}) {
    Scan_code_request r;
    Init_scan_code_request(obj.o, &r, 0, 0);
    // Read before the failure is armed; the same number afterwards means that a half-built list
    // was given back.
    const long live = Memory_manager_state().live_blocks;
    os::heap_fail(skip, 1);
    int16_t result = 1;
    int32_t count = -1;
    const Bytes b = Write(obj.o, &r, 0x8000, &result, &count);
    // Disarmed straight after the call, before the checks, so the failure cannot reach later
    // allocations.
    os::heap_fail(0, 0);
    EXPECT_EQ(result, 0) << skip;
    EXPECT_EQ(r.status, kScanStatusSuperroi);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(Memory_manager_state().live_blocks, live) << "the list is freed";
  }
  // The same length as at the start shows that the failed runs left the object usable and
  // unchanged.
  int32_t again = 0;
  EXPECT_EQ(Write_scan_control_code(obj.o, nullptr, &again, nullptr, 0), 1);
  EXPECT_EQ(again, full);
}

// A program longer than the buffer is an error, and nothing lands beyond it.
TEST(Writer, NeverWritesPastTheBuffer) {
  Object obj;
  obj.sensor(6, 4);
  Set_scan_program_kind(obj.o, 2);
  obj.rb()->clean_line_count = 6;
  obj.rb()->clean_y_length = 4;
  int16_t result = 1;
  int32_t count = 0;
  const Bytes b = Write(obj.o, nullptr, 8, &result, &count);  // the program is 13 bytes
  EXPECT_EQ(result, 0);
  // The count reports the length the program needs, 13, not the 8 bytes that fitted. A caller can
  // tell from it how large the buffer must be.
  EXPECT_EQ(count, 13);
  EXPECT_EQ(Hex(b), "40 44 50 50 10 10 10 10");
  Scan_code_request r;
  Init_scan_code_request(obj.o, &r, 0, 0);
  // Both limits apply and the smaller one decides: 13 bytes fit the 0x8000 buffer but not the
  // request's 10.
  r.size = 10;  // the request's limit below the buffer's
  Write(obj.o, &r, 0x8000, &result, &count);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(r.status, kScanStatusTooLong);
  // Padding to a minimum length beyond the buffer fails instead of overrunning.
  obj.rb()->minimum_length = 600;
  obj.rb()->fill_byte = 0x70;
  Write(obj.o, nullptr, 512, &result, &count);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(count, 600);
}

TEST(Writer, PaddingToTheMinimumLength) {
  Object obj;
  Set_scan_program_kind(obj.o, 3);
  obj.rb()->minimum_length = 256;
  obj.rb()->fill_byte = 0x170;  // the low byte is used
  int16_t result = 0;
  int32_t count = 0;
  const Bytes b = Write(obj.o, nullptr, 512, &result, &count);
  EXPECT_EQ(result, 1);
  // The clean program takes 4 bytes and the other 252 are fill, so the reported count includes the
  // padding.
  EXPECT_EQ(count, 256);
  EXPECT_EQ(Hex(Bytes(b.begin(), b.begin() + 4)), "40 80 70 70");
  for (size_t i = 4; i < 256; ++i) ASSERT_EQ(b[i], 0x70);
  int32_t counted = 0;
  Write_scan_control_code(obj.o, nullptr, &counted, nullptr, 0);
  EXPECT_EQ(counted, 4) << "a counting pass keeps the unpadded count";
}

// Settings out of every range never crash the writer nor make it write past
// its buffer; it answers 1 or 0.
TEST(Writer, OutOfRangeSettingsNeverCrash) {
  std::mt19937 rng(4242);
  // Both ends are included: pick(-5, 40) draws from 46 values. lo must not exceed hi; hi = lo - 1
  // would make the divisor zero.
  auto pick = [&](int32_t lo, int32_t hi) { return lo + static_cast<int32_t>(rng() % static_cast<uint32_t>(hi - lo + 1)); };
  const uint8_t kinds[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 102, 103, 104, 200};
  for (int round = 0; round < 400; ++round) {
    Object obj;
    Scan_readout_block* rb = obj.rb();
    obj.sensor(pick(-10, 3000), pick(-10, 3000));
    rb->x_pre_count = pick(-5, 40);
    rb->x_post_count = pick(-5, 40);
    rb->y_pre_count = pick(-5, 40);
    rb->y_post_count = pick(-5, 40);
    rb->storage_x_length = pick(-5, 100);
    rb->lines_per_expo_group = pick(-2, 50);
    rb->conversion_dummies = pick(-2, 3);
    rb->leading_conversions = pick(-2, 10);
    rb->leading_dummies = pick(-2, 70000);
    rb->loop_depth = pick(-1, 3);
    rb->loop_preference = static_cast<uint8_t>(pick(0, 3));
    rb->skip_mode = static_cast<uint8_t>(pick(0, 8));
    rb->custom_skip_factor = pick(-1, 5);
    rb->custom_skip_ratio = pick(-1, 5);
    rb->dual_readout = pick(0, 1);
    rb->chip_class = pick(0, 6);
    // These sizes count when chip_class comes out as 3, the class that SizesByClass shows reading
    // them.
    for (int32_t& v : rb->custom_sizes) v = pick(-5, 2000);
    rb->option1 = static_cast<uint8_t>(pick(0, 1));
    rb->option2 = static_cast<uint8_t>(pick(0, 1));
    rb->option8 = static_cast<uint8_t>(pick(0, 1));
    rb->x_placement = static_cast<uint8_t>(pick(0, 4));
    rb->y_placement = static_cast<uint8_t>(pick(0, 4));
    rb->minimum_length = pick(-5, 3000);
    rb->fill_byte = pick(0, 255);
    rb->repeat_group_count = pick(-1, 7);
    rb->repeat_group_size = pick(-1, 7);
    rb->chunk_size = pick(-1, 20);
    rb->clean_line_count = pick(-5, 3000);
    rb->clean_y_length = pick(-5, 3000);
    rb->interrupt_option = pick(0, 4);
    rb->kinds67_x_length = static_cast<int16_t>(pick(-5, 3000));
    rb->kinds67_y_length = static_cast<int16_t>(pick(-5, 3000));
    rb->kinds67_shift_count = static_cast<int16_t>(pick(-5, 100));
    obj.o->sensorMode = pick(0, 5);
    // sizeof gives the number of kinds because the elements are single bytes; a wider element type
    // would index past the array.
    Set_scan_program_kind(obj.o, kinds[rng() % (sizeof kinds)]);
    std::vector<std::array<int32_t, 6>> regions;
    for (int i = pick(0, 4); i > 0; --i)
      regions.push_back({pick(-5, 3000), pick(-5, 3000), pick(-5, 3000), pick(-5, 3000), pick(-1, 4), pick(-1, 4)});
    std::sort(regions.begin(), regions.end());
    // One time in four an empty draw is still passed on, to reach the failing SuperROI; otherwise
    // the whole sensor is read.
    if (!regions.empty() || rng() % 4 == 0) obj.set_regions(regions);
    Scan_code_request r;
    Init_scan_code_request(obj.o, &r, 0, 0);
    // The request's limit is drawn apart from the real buffer size below, so it may be negative or
    // far larger than the buffer. The guard bytes in Write then show whether the buffer size still
    // holds.
    r.size = pick(-10, 0x8000);
    r.kind102_line_total = static_cast<int16_t>(pick(-10, 3000));
    r.kind102_variant = static_cast<int16_t>(pick(0, 3));
    int16_t result = -1;
    int32_t count = -1;
    Write(obj.o, &r, pick(0, 4096), &result, &count);
    ASSERT_TRUE(result == 0 || result == 1) << round;
    ASSERT_GE(count, 0) << round;
  }
}

// ---- Chip-class sizes -------------------------------------------------------------------------
TEST(ChipClass, SizesByClass) {
  Object obj;
  struct Case {
    int32_t cls, s1, s2, s3;
  };
  // Classes 4 and 5 share one set of sizes, while 0 and 9 both get the default set. Size 4 answers
  // like size 3, and size 5 is outside the range and gives 0.
  for (const Case& c : {Case{2, 576, 741, 287}, Case{4, 482, 640, 244}, Case{5, 482, 640, 244},
                        Case{0, 486, 756, 301}, Case{9, 486, 756, 301}}) {
    obj.rb()->chip_class = c.cls;
    EXPECT_EQ(Get_chip_class_size(obj.o, 1), c.s1);
    EXPECT_EQ(Get_chip_class_size(obj.o, 2), c.s2);
    EXPECT_EQ(Get_chip_class_size(obj.o, 3), c.s3);
    EXPECT_EQ(Get_chip_class_size(obj.o, 4), c.s3);
    EXPECT_EQ(Get_chip_class_size(obj.o, 5), 0);
  }
  obj.rb()->chip_class = 3;
  // 0x10064 is 65636; its low 16 bits are 0x0064 = 100.
  obj.rb()->custom_sizes[0] = 0x10064;
  obj.rb()->custom_sizes[1] = 200;
  EXPECT_EQ(Get_chip_class_size(obj.o, 1), 100) << "low 16 bits";
  EXPECT_EQ(Get_chip_class_size(obj.o, 2), 200);
  // The three calls mark the edge for a size 1 of 100: 48 is accepted, 49 is one too many, and a
  // first value of 101 fails even with 48.
  EXPECT_EQ(Get_half_chip_split(obj.o, 100, 48), 1);
  EXPECT_EQ(Get_half_chip_split(obj.o, 100, 49), 0);
  EXPECT_EQ(Get_half_chip_split(obj.o, 101, 48), 0);
}

// ---- Listings -----------------------------------------------------------------------------------
class WriterListing : public ::testing::Test {
 protected:
  // Each test gets a folder named after itself, emptied first, so files of an earlier run cannot
  // satisfy a check. The counter is reset because numbered listings would otherwise go on from the
  // previous test.
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           ("scan_listing_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    saved_ = os::host_folder();
    os::set_host_folder(dir_.string());
    Reset_scan_listing_counter();
  }
  void TearDown() override {
    // The host folder is put back before the directory is deleted, so it does not point to a
    // missing folder.
    os::set_host_folder(saved_);
    std::filesystem::remove_all(dir_);
  }
  // Replaces the whole file, so conditions from an earlier call do not add up. The temporary
  // stream is closed at the end of the statement, which puts the text on disk before the next
  // Write.
  void conditions(const std::string& lines) { std::ofstream(dir_ / "Scrivel.ini") << "[Log]\n" << lines; }
  // A file that does not exist reads as an empty string, so a missing listing shows up as a text
  // mismatch.
  std::string read(const std::string& name) {
    std::ifstream f(dir_ / name);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
  }
  bool exists(const std::string& name) { return std::filesystem::exists(dir_ / name); }
  std::filesystem::path dir_;
  std::string saved_;
};

TEST_F(WriterListing, HexadecimalListingOfAReadout) {
  // Condition1 turns the listing on and Condition102 switches it from mnemonics to hexadecimal
  // codes.
  conditions("Condition1=1\nCondition102=1\n");
  Object obj;
  obj.sensor(3, 4);
  obj.o->sensor_type = 42;
  obj.rb()->loop_depth = 1;
  obj.rb()->loop_preference = 1;
  Write(obj.o);
  // Sizes are printed pixels first, so sensor(3, 4) appears as 4 x 3. The repeat is listed once
  // with its count, while the byte count is that of the unrolled program, 4 + 3 x 5 + 2 = 21.
  EXPECT_EQ(read("GSCC-NML.SCC"),
            " Target CCD: 42 (4 x 3)\n Image size: 4 x 3 (Bin by: 1 x 1)\nKind of SCC: 1\n"
            "-------------------------\n\n"
            "  0x10\n  0x10\n  0x10\n  0x10\n"
            "REPEAT(     3)\n  0x50\n  0x00\n  0x00\n  0x00\n  0x00\nENDREPEAT\n\n"
            "  0x70\n  0x70\n"
            "\n\n-------------------------\nBytes Count: 21");
}

TEST_F(WriterListing, MnemonicsPaddingAndTheCleanName) {
  conditions("Condition1=1\n");
  Object obj;
  Set_scan_program_kind(obj.o, 3);
  // The program has 4 bytes, so two fill bytes are added; the listing shows them as a repeat of
  // their own behind the frame ends.
  obj.rb()->minimum_length = 6;
  obj.rb()->fill_byte = 0x78;
  Write(obj.o);
  EXPECT_EQ(read("GSCC-CLN.SCC"),
            " Target CCD: 0 (0 x 0)\n Image size: 0 x 0 (Bin by: 1 x 1)\nKind of SCC: 3\n"
            "-------------------------\n\n"
            "  PxDummy\n  PxClean\n  PxEOFrame\n  PxEOFrame\n"
            "\nREPEAT(     2)\n  PxEOFrame & VRAMEn\nENDREPEAT\n\n"
            "\n\n-------------------------\nBytes Count: 6");
}

TEST_F(WriterListing, NumberedFilesAndRegionBinning) {
  conditions("Condition1=1\nCondition11=1\nCondition102=1\n");
  Object obj;
  obj.sensor(4, 8);
  obj.set_regions({{2, 3, 3, 6, 2, 3}});
  Write(obj.o);
  Write(obj.o);
  EXPECT_TRUE(exists("GSCC-001.SCC"));
  EXPECT_TRUE(exists("GSCC-002.SCC"));
  EXPECT_FALSE(exists("GSCC-NML.SCC"));
  const std::string head = " Target CCD: 0 (8 x 4)\n Image size: 1 x 1 (Bin by: 3 x 2)\nKind of SCC: 1\n";
  EXPECT_EQ(read("GSCC-002.SCC").substr(0, head.size()), head);
}

TEST_F(WriterListing, FailedSuperroiAndSuppressedLogging) {
  conditions("Condition1=1\n");
  Object obj;
  obj.sensor(4, 4);
  obj.set_regions({});
  Write(obj.o);
  const std::string text = read("GSCC-NML.SCC");
  EXPECT_NE(text.find("\n\n-------------------------\nSuperROI Construction FAILED"), std::string::npos) << text;
  // Removed so that the next check sees whether the following call writes a listing, not the one
  // left by this call.
  std::filesystem::remove(dir_ / "GSCC-NML.SCC");
  // Condition101 wins over Condition1, which is still set.
  conditions("Condition1=1\nCondition101=1\n");
  Write(obj.o);
  EXPECT_FALSE(exists("GSCC-NML.SCC")) << "logging suppressed";
  conditions("");
  Write(obj.o);
  EXPECT_FALSE(exists("GSCC-NML.SCC")) << "logging not wanted";
}

TEST_F(WriterListing, TheListingDoesNotChangeTheProgram) {
  Object obj;
  obj.sensor(5, 9);
  obj.set_regions({{2, 4, 3, 7, 1, 1}});
  const Bytes plain = Write(obj.o);
  conditions("Condition1=1\nCondition102=1\n");
  EXPECT_EQ(Write(obj.o), plain);
  // Without this check the comparison above would also pass if no listing had been made at all.
  EXPECT_TRUE(exists("GSCC-NML.SCC"));
}

}  // namespace

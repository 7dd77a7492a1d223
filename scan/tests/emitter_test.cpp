// The emitter of the scan-control byte code: loops, merges, software
// repeats, copy and insert blocks, the byte limit, formatting and listing.
#include <gtest/gtest.h>

#include "scan_fixture.h"

namespace {

using namespace scantest;

struct EmitCase {
  const char* name;
  Nodes nodes;
  int16_t depth;
  uint8_t separate;
  const char* bytes;
};

class EmitTable : public ::testing::TestWithParam<EmitCase> {};

TEST_P(EmitTable, GivesTheBytes) {
  const EmitCase& c = GetParam();
  OpList list(c.nodes);
  int32_t count = 0;
  EXPECT_EQ(Hex(list.emit(c.depth, 0x8000, c.separate, &count)), c.bytes);
  // A counting pass gives the same length.
  uint8_t* none = nullptr;
  EXPECT_EQ(Emit_scan_program(list.head->next, &none, 2, c.separate, c.depth, 0x8000, 0, 0, nullptr), count);
  EXPECT_EQ(Emit_scan_program(list.head->next, nullptr, 2, c.separate, c.depth, 0x8000, 0, 0, nullptr), count);
}

constexpr int R = kScanFlagsRepeat;
constexpr int V = kScanFlagsVram;

INSTANTIATE_TEST_SUITE_P(
    Programs, EmitTable,
    ::testing::Values(
        EmitCase{"Plain", {{0, 0x10, 0}, {0, 0x00, V}, {0, 0x70, 0}}, 1, 0, "10 08 70"},
        // The last body operation closes the loop: 5 PxSkip as 0x14, 0x16, count 3.
        EmitCase{"MergedEnd", {{4, 0x14, 0}, {0, 0x10, 0}, {-1, 0x46, R}}, 1, 0, "14 16 03 00"},
        EmitCase{"EolCloses", {{2, 0x44, R}, {0, 0x50, 0}, {-1, 0x46, R}}, 1, 0, "44 56 01 00"},
        EmitCase{"NormalCloses", {{2, 0x44, R}, {0, 0x00, 0}, {-1, 6, R}}, 1, 0, "44 06 01 00"},
        EmitCase{"VramCloses", {{2, 0x44, R}, {0, 0x30, V}, {-1, 0x46, R}}, 1, 0, "44 3E 01 00"},
        EmitCase{"SeparateDummyEnd", {{3, 0x44, R}, {0, 0x00, 0}, {-1, 3, R}}, 1, 0, "44 00 46 02 00"},
        EmitCase{"OneExecution", {{1, 0x44, R}, {0, 0x10, 0}, {-1, 0x46, R}}, 1, 0, "44 16 00 00"},
        EmitCase{"SeparateLoopFlag", {{4, 0x14, 0}, {0, 0x10, 0}, {-1, 0x46, R}}, 1, 1, "14 10 46 03 00"},
        EmitCase{"SoftwareOnly", {{3, 1, R}, {0, 0x10, 0}, {-1, 1, R}}, 2, 0, "10 10 10"},
        // A hardware loop beyond the depth is unrolled, its start counting once more.
        EmitCase{"UnrolledAtDepth1",
                 {{2, 0x44, R}, {3, 0x14, 0}, {0, 0x10, 0}, {-1, 0x46, R}, {-1, 3, R}},
                 1, 0, "44 10 10 10 10 46 01 00"},
        // A loop marked by a PxDummy runs its body n times; unrolled it is
        // written n times, the mark adding no execution.
        EmitCase{"MarkedLoopUnrolledAtDepth1",
                 {{2, 0x44, R}, {3, 0x44, R}, {0, 0x10, 0}, {-1, 0x46, R}, {-1, 3, R}},
                 1, 0, "44 10 10 10 46 01 00"},
        EmitCase{"NestedAtDepth2",
                 {{2, 0x44, R}, {3, 0x14, 0}, {0, 0x10, 0}, {-1, 0x46, R}, {-1, 3, R}},
                 2, 0, "44 14 16 02 00 46 01 00"},
        EmitCase{"EmptyBody", {{2, 0x44, R}, {-1, 0x46, R}}, 1, 0, "44 46 01 00"},
        EmitCase{"CopyBlockNotInPlace", {{-5, 1, 0}, {0, 0x10, 0}, {-7, 0, 0}, {0, 0x20, 0}}, 1, 0, "20"},
        EmitCase{"InsertTwice",
                 {{-5, 0, 0}, {0, 0x10, 0}, {-7, 0, 0}, {0, 0xD0, 0}, {-9, 2, 0}, {0, 0x70, 0}},
                 1, 0, "10 D0 10 10 70"},
        EmitCase{"InsertWithoutMarkers", {{0, 0x10, 0}, {-9, 1, 0}, {0, 0x70, 0}}, 1, 0, "10 70"},
        EmitCase{"InsertZeroTimes", {{-5, 0, 0}, {0, 0x10, 0}, {-7, 0, 0}, {-9, 0, 0}}, 1, 0, "10"}),
    [](const auto& info) { return std::string(info.param.name); });

// A replayed node emits what its first emission did: a loop closed by its
// own PxDummy stays so in every copy of a software repeat.
TEST(EmitReplay, SoftwareRepeatCopiesAreIdentical) {
  OpList list({{2, 1, R}, {2, 0x44, R}, {0, 0x10, 0}, {-1, 3, R}, {-1, 1, R}});
  EXPECT_EQ(Hex(list.emit(1)), "44 10 46 01 00 44 10 46 01 00");
  // And emitting the same list again gives the same bytes.
  EXPECT_EQ(Hex(list.emit(1)), "44 10 46 01 00 44 10 46 01 00");
}

TEST(EmitReplay, InsertedBlockMatchesItsFirstEmission) {
  OpList list({{-5, 0, 0}, {2, 0x44, R}, {0, 0x00, 0}, {-1, 3, R}, {-7, 0, 0}, {0, 0xD0, 0}, {-9, 1, 0}});
  EXPECT_EQ(Hex(list.emit(1)), "44 00 46 01 00 D0 44 00 46 01 00");
  // The merged form replays merged too, and the list is left as it was.
  OpList merged({{-5, 0, 0}, {2, 0x44, R}, {0, 0x00, 0}, {-1, 0x46, R}, {-7, 0, 0}, {-9, 1, 0}});
  const Nodes before = merged.nodes();
  EXPECT_EQ(Hex(merged.emit(1)), "44 06 01 00 44 06 01 00");
  EXPECT_EQ(merged.nodes(), before);
}

TEST(EmitLimit, CountsOnButWritesOnlyBelowTheLimit) {
  OpList list({{0, 0x10, 0}, {0, 0x10, 0}, {4, 0x14, 0}, {0, 0x10, 0}, {-1, 0x46, R}, {0, 0x70, 0}});
  int32_t count = 0;
  EXPECT_EQ(Hex(list.emit(1, 8, 0, &count)), "10 10 14 16 03 00 70");
  EXPECT_EQ(count, 7);
  // A limit between the loop end and its count: the count bytes are not written.
  Bytes b = list.emit(1, 4, 0, &count);
  EXPECT_EQ(count, 7);
  EXPECT_EQ(Hex(b), "10 10 14 16");
  b = list.emit(1, 5, 0, &count);  // offset 4 is limit - 1: no room for both count bytes
  EXPECT_EQ(Hex(b).substr(0, 11), "10 10 14 16");
  EXPECT_EQ(list.emit(1, 5)[4], 0xEE) << "count bytes half written";
}

TEST(EmitLimit, LongLoopCountsAreLittleEndian) {
  OpList list({{0x1235, 0x44, R}, {0, 0x10, 0}, {-1, 0x46, R}});
  EXPECT_EQ(Hex(list.emit(1)), "44 16 34 12");
  std::map<int, long long> runs;
  ASSERT_TRUE(Execute(list.emit(1), &runs));
  EXPECT_EQ(runs[0x10], 0x1235);
  EXPECT_EQ(runs[0x40], 1);
}

TEST(EmitFormat, HexBinaryAndMnemonics) {
  char t[64];
  Format_scan_op(t, 0x30, V, 2, 0, 0);
  EXPECT_STREQ(t, "  0x38");
  Format_scan_op(t, 0x16, 0, 2, 0, 0);
  EXPECT_STREQ(t, "  0x16");
  Format_scan_op(t, 0x30, V, 1, 0, 0);
  EXPECT_STREQ(t, "  0  0  1  1  1  0  0  0");
  Format_scan_op(t, 0x14, 0, 3, 0, 0);
  EXPECT_STREQ(t, "  PxSkip & LPMark");
  Format_scan_op(t, 0x56, 0, 3, 0, 0);
  EXPECT_STREQ(t, "  PxEOL & LPEnd");
  Format_scan_op(t, 0x30, V, 3, 0, 0);
  EXPECT_STREQ(t, "  PxEndGroup & VRAMEn");
  Format_scan_op(t, 0x90, 0, 3, 1, 0);
  EXPECT_STREQ(t, "  PxCMOSEN");
  Format_scan_op(t, 0x90, 0, 3, 0, 0);
  EXPECT_STREQ(t, "  PxVFTgl");
  Format_scan_op(t, 0xE0, 0, 3, 0, 1);
  EXPECT_STREQ(t, "  PxBegGroup");
  Format_scan_op(t, 0xE0, 0, 3, 0, 0);
  EXPECT_STREQ(t, "  PxRevShift");
  Format_scan_op(t, 0x71, 0, 3, 0, 0);
  EXPECT_STREQ(t, "  PxScanExpo");
  Format_scan_op(t, 0xF1, 0, 3, 0, 0);
  EXPECT_STREQ(t, "  PxShttrCls");
  Format_scan_op(t, 0x01, 0, 3, 0, 0);
  EXPECT_STREQ(t, "") << "no mnemonic";
}

TEST(EmitListing, LoopsRepeatsAndMarkers) {
  Listing_text().clear();
  OpList list({{-5, 0, 0}, {2, 0x44, R}, {0, 0x10, 0}, {-1, 0x46, R}, {2, 1, R}, {0, 0x00, V}, {-1, 1, R},
               {-7, 0, 0}, {-9, 0, 0}});
  list.emit(1, 0x8000, 0, nullptr, &Capture_listing, 3);
  EXPECT_EQ(Listing_text(),
            "; [COPY BLOCK MARKER: 0]\n"
            "  PxDummy & LPMark\n"
            "  PxSkip & LPEnd\n"
            "  LOOP(     1)\n\n"
            "REPEAT(     2)\n"
            "  PxNormal & VRAMEn\n"
            "ENDREPEAT\n\n"
            "; [COPY BLOCK END MARKER]\n"
            "; [INSERT BLOCK: 0]\n");
  Listing_text().clear();
  OpList hex({{0x100, 0x44, R}, {0, 0x10, 0}, {-1, 0x46, R}});
  hex.emit(1, 0x8000, 0, nullptr, &Capture_listing, 2);
  EXPECT_EQ(Listing_text(), "  0x44\n  0x16\n  LOOP( 0x00FF)\n\n");
}

TEST(EmitList, AppendAndFree) {
  const long before = Memory_manager_state().live_blocks;
  {
    OpList list;
    EXPECT_EQ(Append_scan_op(&list.last, 3, 0x44, R), 1);
    EXPECT_EQ(Append_scan_op(&list.last, -1, 3, R), 1);
    EXPECT_EQ(list.nodes(), (Nodes{{3, 0x44, R}, {-1, 3, R}}));
    EXPECT_EQ(list.last->previous->next, list.last);
    Scan_op_node* null_list = nullptr;
    EXPECT_EQ(Append_scan_op(&null_list, 0, 0, 0), 0);
    os::heap_fail(0, 1);
    EXPECT_EQ(Append_scan_op(&list.last, 0, 0x10, 0), 0) << "allocation failure drops the node";
    os::heap_fail(0, 0);
    EXPECT_EQ(list.nodes().size(), 2u);
  }
  EXPECT_EQ(Memory_manager_state().live_blocks, before);
}

TEST(EmitRequest, InitFillsTheDefaults) {
  Object obj;
  Scan_code_request r;
  std::memset(&r, 0x5A, sizeof r);
  double dummy = 0.75;
  uint32_t halves[2];
  std::memcpy(halves, &dummy, 8);
  Init_scan_code_request(obj.o, &r, halves[0], halves[1]);
  EXPECT_EQ(r.size, 0x8000);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.two_cleans, 0);
  EXPECT_EQ(r.separate_loop_ops, 0);
  EXPECT_DOUBLE_EQ(r.dummy_time, 0.75);
  EXPECT_DOUBLE_EQ(r.line_delay, 0.0) << "no slot 92: no delay";
  Init_scan_code_request(nullptr, &r, 0, 0);  // nothing happens
  Init_scan_code_request(obj.o, nullptr, 0, 0);
}

}  // namespace

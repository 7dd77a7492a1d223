// Programs of the byte-code layout (the KX133 family): 2048-byte slots,
// count bytes and routine times, from the build's files and from files the
// tests write.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "test_files.h"

namespace {

constexpr double kUnsetTime = -77.0;

struct ByteProgram {
  std::vector<uint8_t> code = std::vector<uint8_t>(BRISK_BYTECODE_SLOTS_MAX * BRISK_SLOT_BYTES, 0xAB);
  std::vector<double> times = std::vector<double>(BRISK_TIME_ENTRIES_MAX, kUnsetTime);
  uint16_t count_c = 255;  // the caller's 16-bit cell, as the KX133 family keeps it
  uint8_t count_n = 255;

  int define(const std::string& file, int sensor, int rate, int gain, int a, int b, bool with_times = true) {
    return ZyCM_Define_Intrapixel_Pattern(code.data(), with_times ? times.data() : nullptr, sensor, rate, gain,
                                          &count_c, &count_n, a, b, file.c_str());
  }
  std::vector<uint8_t> slot(int j) const {  // slot j from 1
    auto at = code.begin() + (j - 1) * BRISK_SLOT_BYTES;
    return std::vector<uint8_t>(at, at + BRISK_SLOT_BYTES);
  }
};

// Routine r of the build's byte-code files (types 1 and 2): r*2 (0x4k 0x2k*2)*3 k, k = r % 8.
std::vector<uint8_t> routine_bytes(int r) {
  uint8_t k = static_cast<uint8_t>(r % 8);
  std::vector<uint8_t> out = {uint8_t(r), uint8_t(r)};
  for (int i = 0; i < 3; ++i) out.insert(out.end(), {uint8_t(0x40 | k), uint8_t(0x20 | k), uint8_t(0x20 | k)});
  out.push_back(k);
  return out;
}

std::vector<uint8_t> filled_slot(std::vector<uint8_t> bytes) {
  bytes.resize(BRISK_SLOT_BYTES, 0xFF);
  return bytes;
}

// Slot ids of briskb.dat for gain selection 1 (the first half of X1) and others.
const std::vector<int> kBriskbSlots1 = {1, 2, 3, 4, 5, 7, 15, 16, 8, 17, 18, 19, 6, 9, 10, 20,
                                        5, 5, 5, 5, 5, 5, 21, 5, 5, 23, 5, 22, 5, 5, 5, 24};
const std::vector<int> kBriskbSlots0 = {1, 2, 3, 4, 5, 11, 15, 16, 12, 17, 18, 19, 6, 13, 14, 20,
                                        5, 5, 5, 5, 5, 5, 21, 5, 5, 23, 5, 22, 5, 5, 5, 24};

TEST(ByteCodeBuildFiles, Version3FillsThirtyTwoSlotsByTheMap) {
  for (int gain : {1, 0}) {
    ByteProgram p;
    ASSERT_EQ(p.define("briskb.dat", 50, 11, gain, 10, 3), 1);
    const std::vector<int>& ids = gain == 1 ? kBriskbSlots1 : kBriskbSlots0;
    for (int j = 1; j <= 32; ++j) {
      // Slots the pieces copied into (23, 26, 28, 32) start with copies; see below.
      if (j == 23 || j == 26 || j == 28 || j == 32) continue;
      std::vector<uint8_t> expect = ids[j - 1] == 3 ? std::vector<uint8_t>{3,    3,    0x43, 0x23, 0x23, 0x43, 0x23,
                                                                           0x23, 0x43, 0x23, 0x23, 0xFF, 3,    3,
                                                                           3,    3,    3,    0x63, 0x63}
                                                    : routine_bytes(ids[j - 1]);
      EXPECT_EQ(p.slot(j), filled_slot(expect)) << "gain " << gain << " slot " << j;
    }
  }
}

TEST(ByteCodeBuildFiles, CountBytesAreKeptFromOneToSixteenElseTakenFromTheFile) {
  struct Case {
    uint16_t c_in;
    uint8_t n_in;
    int rate;
    uint16_t c_out;
    uint8_t n_out;
  };
  // The file: C = 4 (last group-data word), N = 4 for rate 11 and 2 for rate 12.
  for (const Case& c : {Case{8, 8, 11, 8, 8}, Case{0, 0, 11, 4, 4}, Case{17, 17, 11, 4, 4}, Case{255, 255, 12, 4, 2},
                        Case{16, 1, 12, 16, 1}, Case{0x0100, 0, 11, 0x0104, 4}}) {
    ByteProgram p;
    p.count_c = c.c_in;
    p.count_n = c.n_in;
    ASSERT_EQ(p.define("briskb.dat", 26, c.rate, 0, 10, 3), 1);
    EXPECT_EQ(p.count_c, c.c_out) << c.c_in;  // only the low byte is the count
    EXPECT_EQ(p.count_n, c.n_out) << int{c.n_in};
  }
}

TEST(ByteCodeBuildFiles, ARateTheGroupLacksTakesItsLastScheme) {
  ByteProgram p;
  ASSERT_EQ(p.define("briskb.dat", 94, 13, 0, 10, 3), 1);
  EXPECT_EQ(p.count_n, 2);  // the row of rate 12
  ByteProgram q;
  ASSERT_EQ(q.define("briskb.dat", 25, 12, 0, 10, 3), 1);  // the second group
  EXPECT_EQ(q.count_n, 8);
  EXPECT_EQ(q.count_c, 8);
}

// Times with A = 10, B = 3, C = 4, N = 4. A routine without a time pair:
// T = 9, S = 6, H = 3 -> (9 + (10 - 6) x 3 x 4) x 0.05 = 2.85. Slot 3 stops
// at 0xFF: (8 + 48) x 0.05 = 2.8, the rest (T 5, S 2, H 2) goes to entry 16:
// (5 + 8 x 2 x 4) x 0.05 = 3.45. Routines 7 and 11 carry the pairs (7, 2) and
// (11, 2): 4 x 3 x 7 / 2 + 0.2 = 42.2 and 66.2.
TEST(ByteCodeBuildFiles, RoutineTimesFromPairsAndCodeBytes) {
  for (int gain : {1, 0}) {
    ByteProgram p;
    ASSERT_EQ(p.define("briskb.dat", 50, 11, gain, 10, 3), 1);
    std::vector<double> expect(34, 2.85);
    expect[2] = 2.8;
    expect[5] = gain == 1 ? 42.2 : 66.2;
    expect[16] = 3.45;  // slot 17 is not timed
    expect[32] = 0.2;   // raised like every entry of the first 33
    expect[33] = -1.0;  // end mark
    for (int i = 0; i < 34; ++i) EXPECT_NEAR(p.times[i], expect[i], 1e-9) << "gain " << gain << " entry " << i;
    // What the KX133 family makes of it: (sixth time - 0.2) / (count x B).
    EXPECT_NEAR((p.times[5] - 0.2) / (p.count_c * 3), gain == 1 ? 3.5 : 5.5, 1e-9);
  }
}

TEST(ByteCodeBuildFiles, ANegativeSumIsRaisedToTheFloor) {
  // A = 0, N = 16: 9 + (0 - 6) x 3 x 16 < 0 -> 0.2; entry 7 -> 0.25.
  ByteProgram p;
  p.count_n = 16;
  ASSERT_EQ(p.define("briskb2.dat", 50, 12, 1, 0, 3), 1);
  EXPECT_DOUBLE_EQ(p.times[0], 0.2);
  EXPECT_DOUBLE_EQ(p.times[7], 0.25);
  EXPECT_DOUBLE_EQ(p.times[33], -1.0);
}

TEST(ByteCodeBuildFiles, Version3Types1And2CopyFourPiecesInsideTheBuffer) {
  ByteProgram p;
  ASSERT_EQ(p.define("briskb2.dat", 50, 12, 1, 10, 3), 1);
  const int pieces[4][2] = {{0x3400, 0xB000}, {0x4C00, 0xC800}, {0x5C00, 0xD800}, {0x7C00, 0xF800}};
  for (const auto& piece : pieces) {
    EXPECT_TRUE(std::equal(p.code.begin() + piece[0], p.code.begin() + piece[0] + 1024, p.code.begin() + piece[1]));
  }
  // The second half of a destination slot keeps its fill.
  EXPECT_EQ(p.code[0xB000 + 1024], 0xFF);
}

TEST(ByteCodeBuildFiles, Type5TimesEndAtTheFirstByteWithBit80) {
  // briskb5.dat: C = 2, N = 2 (rate 13); a routine without a pair counts 12
  // bytes up to its 0x8k byte: 0.3; routines 8 and 12 carry (8, 2), (12, 2).
  for (int gain : {1, 0}) {
    ByteProgram p;
    ASSERT_EQ(p.define("BriskB5.dat", 32, 13, gain, 10, 3), 1);
    EXPECT_EQ(p.count_c, 2);
    EXPECT_EQ(p.count_n, 2);
    std::vector<double> expect(34, 0.3);
    expect[5] = gain == 1 ? 2 * 3 * 8 / 2.0 + 0.2 : 2 * 3 * 12 / 2.0 + 0.2;
    expect[32] = -1.0;  // end mark at the slot count for type 5
    expect[33] = 0.0;
    for (int i = 0; i < 34; ++i) EXPECT_NEAR(p.times[i], expect[i], 1e-9) << "entry " << i;
    // Slot 3 holds routine 4: 4*2 (0x14 0x24*2)*3 0x84 0x04*4, no copies for type 5.
    std::vector<uint8_t> r4 = {4, 4, 0x14, 0x24, 0x24, 0x14, 0x24, 0x24, 0x14, 0x24, 0x24, 0x84, 4, 4, 4, 4};
    EXPECT_EQ(p.slot(3), filled_slot(r4));
    EXPECT_EQ(p.slot(23), filled_slot({6, 6, 0x16, 0x26, 0x26, 0x16, 0x26, 0x26, 0x16, 0x26, 0x26, 0x86, 6, 6, 6, 6}));
  }
}

TEST(ByteCodeBuildFiles, Version2UsesSixteenSlots) {
  ByteProgram p;
  ASSERT_EQ(p.define("neltob.dat", 26, 12, 1, 10, 3), 1);
  // List: row 1-6, half 7 8 9, X2 13-19; map 0,1,2,3,4,6,9,10,7,11,12,13,5,8,14,15.
  const int ids[16] = {1, 2, 3, 4, 5, 7, 13, 14, 8, 15, 16, 17, 6, 9, 18, 19};
  for (int j = 1; j <= 16; ++j) {
    if (ids[j - 1] != 3) {
      EXPECT_EQ(p.slot(j), filled_slot(routine_bytes(ids[j - 1]))) << j;
    }
  }
  EXPECT_EQ(p.code[16 * BRISK_SLOT_BYTES], 0xAB);  // no seventeenth slot
  // C = 4, N = 2, A = 10, B = 3: (9 + 4 x 3 x 2) x 0.05 = 1.65; slot 6 is routine 7: 42.2.
  EXPECT_NEAR(p.times[0], 1.65, 1e-9);
  EXPECT_NEAR(p.times[5], 42.2, 1e-9);
  EXPECT_NEAR(p.times[2], (8 + 24) * 0.05, 1e-9);
  EXPECT_NEAR(p.times[16], (5 + 8 * 2 * 2) * 0.05, 1e-9);
  EXPECT_DOUBLE_EQ(p.times[17], -1.0);
}

TEST(ByteCodeBuildFiles, CodeAndTimesMayBeLeftOut) {
  uint16_t c = 0;
  uint8_t n = 0;
  EXPECT_EQ(ZyCM_Define_Intrapixel_Pattern(nullptr, nullptr, 50, 11, 0, &c, &n, 10, 3, "briskb.dat"), 1);
  EXPECT_EQ(c, 4);
  EXPECT_EQ(n, 4);
  EXPECT_EQ(ZyCM_Define_Intrapixel_Pattern(nullptr, nullptr, 50, 11, 0, nullptr, nullptr, 10, 3, "briskb.dat"), 1);
}

TEST(ByteCodeFailures, MissingFileSetsTheErrorCellToTwo) {
  ByteProgram p;
  EXPECT_EQ(p.define("nosuch.dat", 50, 11, 0, 10, 3), 0);
  EXPECT_EQ(p.count_c, 2);
  EXPECT_EQ(p.count_n, 255);
  EXPECT_TRUE(std::all_of(p.code.begin(), p.code.end(), [](uint8_t b) { return b == 0xAB; }));
}

TEST(ByteCodeFailures, AnUnlistedSensorAnswersZeroAndWritesNothing) {
  ByteProgram p;
  EXPECT_EQ(p.define("briskb.dat", 999, 11, 0, 10, 3), 0);
  EXPECT_EQ(p.count_c, 255);
  EXPECT_EQ(p.count_n, 255);
  EXPECT_EQ(p.code[0], 0xAB);
  EXPECT_EQ(p.times[0], kUnsetTime);
}

TEST(ByteCodeFailures, VersionsAndTypesWithoutSizesAreRefused) {
  DataFolder folder;
  std::vector<uint8_t> image = read_file(brisk_folder() + "/briskb2.dat");
  ASSERT_GT(image.size(), 8u);
  // Type 2 with version 2, version 4, and a versioned type-1 file of version 1.
  for (auto [major, type] : {std::pair{2, 2}, std::pair{4, 2}, std::pair{1, 1}, std::pair{0, 5}}) {
    std::vector<uint8_t> v = image;
    v[0] = static_cast<uint8_t>(-major);
    v[1] = major == 0 ? 0 : 0xFF;
    v[4] = static_cast<uint8_t>(type);
    ByteProgram p;
    EXPECT_EQ(p.define(folder.write("v.dat", v), 50, 12, 1, 10, 3), 0) << major << " " << type;
    EXPECT_EQ(p.code[0], 0xAB);
  }
}

// Every prefix of a build file: refused or, when the cut leaves all that the
// request reads, the same program.
TEST(ByteCodeFailures, EveryTruncationIsRefusedOrGivesTheSameProgram) {
  DataFolder folder;
  ByteProgram whole;
  ASSERT_EQ(whole.define("neltob.dat", 50, 11, 0, 10, 3), 1);
  std::vector<uint8_t> image = read_file(brisk_folder() + "/neltob.dat");
  for (size_t n = 0; n < image.size(); ++n) {
    ByteProgram p;
    std::string name = folder.write("cut.dat", std::vector<uint8_t>(image.begin(), image.begin() + static_cast<long>(n)));
    if (p.define(name, 50, 11, 0, 10, 3) == 1) {
      EXPECT_EQ(p.code, whole.code) << n;
      EXPECT_EQ(p.times, whole.times) << n;
    }
  }
}

TEST(ByteCodeFailures, MemoryThatCannotBeHadAnswersZero) {
  ByteProgram p;
  os::heap_fail(0, 1);
  EXPECT_EQ(p.define("briskb.dat", 50, 11, 0, 10, 3), 0);
  os::heap_fail(0, 0);
}

// Files written by the tests. Type 1 version 2: 16 slots from 16 list
// positions (row 6, half of X1 3, X2 7); all name routine 1 unless changed.
std::string type1(int version, const std::string& routines, const std::string& row = "1 1 1 1 1 1",
                  int n = 3, int c = 2) {
  std::string text = "layout bytecode 1\nversion " + std::to_string(version) + "\ngroup\nsensors 9\n";
  text += "scheme 11 : " + row + (version == 0 ? "" : " " + std::to_string(n)) + "\n";
  text += "data : 1 1 1 1 1 1  1 1 1 1 1 1 1 " + std::to_string(c) + "\nend\n";
  return text + routines;
}

TEST(ByteCodeFiles, Version0ReadsTheOffsetFirstAndTimesEveryRecordByItsPair) {
  DataFolder folder;
  // Routine 1: pair (3, 4); routine 2: pair (1, 2) and the idle pair (5, 2).
  std::string name = folder.generate("v0.dat", type1(0, R"(
    routine 1
      time 3 4
      code 0x10*4
    end
    routine 2
      time 1 2
      idle 5 2
      code 0x20
    end
  )", "1 1 1 1 1 2"));
  ByteProgram p;
  p.count_c = 0;
  p.count_n = 0;
  ASSERT_EQ(p.define(name, 9, 11, 0, 10, 5), 1);
  EXPECT_EQ(p.count_c, 2);
  EXPECT_EQ(p.count_n, 0);  // no row value before version 2
  // C x B x N / D + 0.2 = 2 x 5 x 3 / 4 + 0.2 = 7.7; slot 13 (list position 5) is routine 2.
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(p.times[i], i == 12 ? 2 * 5 * 1 / 2.0 + 0.2 : 7.7, 1e-9) << i;
  EXPECT_DOUBLE_EQ(p.times[16], 2.5);
  EXPECT_DOUBLE_EQ(p.times[17], 2.5);
  EXPECT_EQ(p.slot(1), filled_slot({0x10, 0x10, 0x10, 0x10}));
  EXPECT_EQ(p.slot(13), filled_slot({0x20}));
}

TEST(ByteCodeFiles, Version0TimesAreNotRaised) {
  DataFolder folder;
  ByteProgram p;
  ASSERT_EQ(p.define(folder.generate("z.dat", type1(0, "routine 1\n time 0 1\n code 1\nend\n")), 9, 11, 0, 10, 5), 1);
  EXPECT_DOUBLE_EQ(p.times[7], 0.2);  // would be 0.25 from version 2
  EXPECT_DOUBLE_EQ(p.times[16], 0.0);
  EXPECT_DOUBLE_EQ(p.times[17], 0.0);
}

TEST(ByteCodeFiles, TheSignedSixteenBitProductWraps) {
  // T = 100, S = H = 256, A = 0, N = 1: (0 - 256) x 256 x 1 = -65536 -> 0 as a
  // 16-bit value, so the time is 100 x 0.05 = 5.0 and not below zero.
  DataFolder folder;
  ByteProgram p;
  p.count_n = 1;
  ASSERT_EQ(p.define(folder.generate("w.dat", type1(2, "routine 1\n code 0*100 0x60*256\nend\n")), 9, 11, 0, 0, 5), 1);
  EXPECT_DOUBLE_EQ(p.times[0], 5.0);
}

TEST(ByteCodeFiles, ARoutineMustFitItsSlot) {
  DataFolder folder;
  ByteProgram fits;
  ASSERT_EQ(fits.define(folder.generate("f.dat", type1(2, "routine 1\n code (1 2*3)*512\nend\n")), 9, 11, 0, 0, 5), 1);
  EXPECT_EQ(fits.code[BRISK_SLOT_BYTES - 1], 2);  // no fill left
  EXPECT_EQ(fits.code[BRISK_SLOT_BYTES], 1);
  ByteProgram over;
  EXPECT_EQ(over.define(folder.generate("o.dat", type1(2, "routine 1\n code (1 2*3)*512 7\nend\n")), 9, 11, 0, 0, 5), 0);
  EXPECT_EQ(over.code[0], 0xAB);
}

TEST(ByteCodeFiles, AZeroDivisorIsRefusedWhenTimesAreAsked) {
  DataFolder folder;
  std::string name = folder.generate("d.dat", type1(2, "routine 1\n time 3 0\n code 1\nend\n"));
  ByteProgram p;
  EXPECT_EQ(p.define(name, 9, 11, 0, 0, 5), 0);
  ByteProgram q;
  EXPECT_EQ(q.define(name, 9, 11, 0, 0, 5, false), 1);
}

TEST(ByteCodeFiles, AMissingRoutineAnswersZero) {
  DataFolder folder;
  ByteProgram p;
  EXPECT_EQ(p.define(folder.generate("m.dat", type1(2, "routine 1\n code 1\nend\n", "1 1 1 1 1 2")), 9, 11, 0, 0, 5), 0);
}

TEST(ByteCodeFiles, Type5Version2UsesItsOwnMapAndSixteenSlots) {
  DataFolder folder;
  // Row ids 1-7, X1 halves 8 9 10 | 11 12 13, X2 ids 14-19: map
  // 0,1,3,4,5,7,10,11,8,12,13,14,6,9,2,15 over that list.
  std::string text = R"(
    layout bytecode 5
    version 2 0
    group
      sensors 9
      scheme 11 : 1 2 3 4 5 6 7 3
      data : 8 9 10 11 12 13   14 15 16 17 18 19 5
    end
  )";
  for (int r = 1; r <= 19; ++r) text += "routine " + std::to_string(r) + "\n code " + std::to_string(r) + "\nend\n";
  std::string name = folder.generate("t5.dat", text);
  for (int gain : {1, 2}) {
    ByteProgram p;
    ASSERT_EQ(p.define(name, 9, 11, gain, 0, 5), 1);
    const int h = gain == 1 ? 8 : 11;
    const int ids[16] = {1, 2, 4, 5, 6, h, 14, 15, h + 1, 16, 17, 18, 7, h + 2, 3, 19};
    for (int j = 1; j <= 16; ++j) EXPECT_EQ(p.slot(j), filled_slot({uint8_t(ids[j - 1])})) << gain << " " << j;
    // No byte with bit 0x80: 0.2 each; entry 7 raised; the end mark at 16.
    for (int i = 0; i < 16; ++i) EXPECT_DOUBLE_EQ(p.times[i], i == 7 ? 0.25 : 0.2);
    EXPECT_DOUBLE_EQ(p.times[16], -1.0);
  }
}

}  // namespace

// Programs of the platform layouts (the newer camera heads), read from the
// generated data files of the build and from files written by the tests.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "test_files.h"

namespace {

constexpr int16_t kUnset = 0x5555;

// Routine r of the build's platform files: 0xr00*2 (0xr01 0xr02*3)*2 0xr03.
std::vector<int16_t> routine_words(int r) {
  int16_t b = static_cast<int16_t>(r << 8);
  return {b, b, int16_t(b + 1), int16_t(b + 2), int16_t(b + 2), int16_t(b + 2),
          int16_t(b + 1), int16_t(b + 2), int16_t(b + 2), int16_t(b + 2), int16_t(b + 3)};
}

struct Program {
  std::vector<int16_t> code = std::vector<int16_t>(BRISK_PLATFORM_CODE_WORDS + 16, kUnset);
  std::vector<int16_t> summary = std::vector<int16_t>(BRISK_SUMMARY_WORDS, kUnset);
  std::vector<uint16_t> counts = std::vector<uint16_t>(24, static_cast<uint16_t>(kUnset));

  int define(const std::string& file, int sensor, int rate, int port) {
    return ZyCM_Define_Intrapixel_Pattern(code.data(), nullptr, sensor, rate, port, summary.data(), counts.data(), 0,
                                          0, file.c_str());
  }
  int error() const { return summary[BRISK_ERROR_WORD]; }
  // The code buffer past the largest program any file may give is never written.
  bool tail_untouched() const {
    return std::all_of(code.begin() + BRISK_PLATFORM_CODE_WORDS, code.end(), [](int16_t w) { return w == kUnset; });
  }
};

struct BuildFileCase {
  const char* file;
  int sensor, rate, port;
  std::vector<int> routines;       // ids in row order
  std::vector<int16_t> summary;    // the words written from word 0
  std::vector<uint16_t> group;     // the group words after the routine counts
};

class BuildFiles : public testing::TestWithParam<BuildFileCase> {};

TEST_P(BuildFiles, GiveTheRowsRoutinesSummaryAndStateCounts) {
  const BuildFileCase& c = GetParam();
  Program p;
  ASSERT_EQ(p.define(c.file, c.sensor, c.rate, c.port), 1) << "error " << p.error() << " word0 " << p.summary[0];
  // Code: per routine its count word and its words.
  std::vector<int16_t> expect;
  for (int r : c.routines) {
    std::vector<int16_t> w = routine_words(r);
    expect.push_back(static_cast<int16_t>(w.size()));
    expect.insert(expect.end(), w.begin(), w.end());
  }
  EXPECT_EQ(std::vector<int16_t>(p.code.begin(), p.code.begin() + static_cast<long>(expect.size())), expect);
  EXPECT_EQ(p.code[expect.size()], kUnset);
  // Summary words, and nothing after them.
  EXPECT_EQ(std::vector<int16_t>(p.summary.begin(), p.summary.begin() + static_cast<long>(c.summary.size())),
            c.summary);
  for (size_t i = c.summary.size(); i < p.summary.size(); ++i) EXPECT_EQ(p.summary[i], kUnset) << "summary " << i;
  // State counts: the expanded count of each routine, then the group words.
  std::vector<uint16_t> counts(c.routines.size(), 11);
  counts.insert(counts.end(), c.group.begin(), c.group.end());
  EXPECT_EQ(std::vector<uint16_t>(p.counts.begin(), p.counts.begin() + static_cast<long>(counts.size())), counts);
  EXPECT_EQ(p.counts[counts.size()], static_cast<uint16_t>(kUnset));
}

INSTANTIATE_TEST_SUITE_P(
    Heads, BuildFiles,
    testing::Values(
        // Gulta, layout 15: amplifier 3 takes the rows of port value 1.
        BuildFileCase{"gultab.dat", 162, 13, 1, {11, 12, 13, 14, 15, 16, 17},
                      {2, 4, 2, 1, 3, 4, 4, 4, 8, 8, 1, 4, 13, 1}, {40, 80, 80, 80, 20}},
        BuildFileCase{"GULTAB.DAT", 164, 13, 3, {21, 22, 23, 24, 25, 26, 27},
                      {0, 0, 0, 0, 2, 1, 4, 4, 8, 8, 1, 4, 13, 3}, {40, 80, 80, 80, 20}},
        BuildFileCase{"gultab.dat", 162, 11, 0, {1, 2, 3, 4, 5, 6, 7}, {2, 4, 2, 1, 3, 1, 4, 4, 8, 8, 1, 4, 11, 0},
                      {40, 80, 80, 80, 20}},
        BuildFileCase{"gultab.dat", 167, 11, 0, {1, 2, 3, 4, 5, 6, 7}, {1, 2, 1, 0, 2, 1, 2, 2, 4, 4, 1, 4, 11, 0},
                      {30, 60, 60, 60, 10}},
        // Dasku, layout 11 version 2: port 5 (EM) the rows of value 1, port 4 value 0.
        BuildFileCase{"dk2b.dat", 144, 13, 5, {1, 2, 3, 4, 5, 6, 7}, {2, 4, 2, 1, 2, 1, 2, 3, 4, 2, 1, 5, 13, 5},
                      {40, 80, 80, 80, 20}},
        BuildFileCase{"dk2b.dat", 144, 13, 4, {11, 12, 13, 14, 15, 16, 17},
                      {0, 0, 0, 0, 2, 1, 2, 3, 4, 2, 1, 3, 13, 4}, {40, 80, 80, 80, 20}},
        // Dasku-HS, layout 18.
        BuildFileCase{"daskuhsb.dat", 158, 21, 5, {1, 2, 3, 4, 5, 6, 7}, {2, 4, 2, 1, 4, 1, 5, 21, 1, 2, 3, 4, 1, 2},
                      {40, 80, 80, 80, 20, 10}},
        BuildFileCase{"daskuhsb.dat", 135, 11, 4, {11, 12, 13, 14, 15, 16, 17},
                      {2, 4, 2, 1, 4, 4, 4, 11, 1, 2, 3, 4, 1, 2}, {40, 80, 80, 80, 20, 10}},
        // Yarvane, layout 12 version 3: port 5 value 2, port 4 value 1, else 0.
        BuildFileCase{"yarvane3b.dat", 170, 13, 5, {21, 22, 23, 24, 25, 26}, {1, 2, 1, 0, 2, 3, 0, 13, 5},
                      {10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110}},
        BuildFileCase{"yarvane3b.dat", 170, 13, 4, {11, 12, 13, 14, 15, 16}, {0, 0, 0, 0, 2, 3, 0, 13, 4},
                      {10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110}},
        BuildFileCase{"yarvane3b.dat", 141, 13, 0, {1, 2, 3, 4, 5, 6}, {2, 4, 2, 1, 2, 3, 0, 13, 0},
                      {10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110}},
        BuildFileCase{"yarvane3b.dat", 32, 12, 0, {1, 2, 3, 4, 5, 6}, {0, 0, 0, 0, 1, 3, 0, 12, 0},
                      {5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5}},
        // Karvok, layout 13: no port column.
        BuildFileCase{"gv10pb.dat", 173, 10, 7, {1, 2, 3, 4, 5, 6, 7}, {2, 4, 2, 1, 3, 4, 2, 2, 4, 4, 1, 0, 10, 7},
                      {40, 80, 80, 80, 20}},
        BuildFileCase{"gv10pb.dat", 107, 11, 0, {11, 12, 13, 14, 15, 16, 17},
                      {0, 0, 0, 0, 3, 2, 1, 1, 2, 2, 1, 0, 11, 0}, {30, 60, 60, 60, 10}},
        // Ulmeth and Oskavel-SI, layout 14.
        BuildFileCase{"zorvb.dat", 180, 13, 0, {4, 5, 6}, {1, 1, 13, 0, 1, 2, 4}, {100, 200}},
        // KarvokIR, layout 16: a row naming its routines in falling order.
        BuildFileCase{"zor1db.dat", 169, 12, 0, {10, 9, 8, 7, 6}, {1, 0, 12, 0}, {}},
        BuildFileCase{"zor1db.dat", 1011, 11, 2, {1, 2, 3, 4, 5}, {1, 0, 11, 2}, {}},
        BuildFileCase{"zor1db.dat", 96, 13, 0, {6, 7, 8, 9, 10}, {1, 0, 13, 0}, {}},
        // Oskavel-LN, layout 17 version 2.
        BuildFileCase{"skvlnb.dat", 123, 19, 0, {4, 5, 6}, {2, 0, 2, 4, 19}, {64, 128, 32}}));

TEST(PlatformNulls, CodeSummaryAndCountsMayBeLeftOut) {
  EXPECT_EQ(ZyCM_Define_Intrapixel_Pattern(nullptr, nullptr, 162, 11, 1, nullptr, nullptr, 0, 0, "gultab.dat"), 1);
}

struct MissCase {
  const char* file;
  int sensor, rate, port;
  int major_at;
  int major, minor;
};

class Misses : public testing::TestWithParam<MissCase> {};

// A sensor the file does not list, a rate its group lacks, a port value its
// rows lack: error 7 in word 30 and the versions in their failure words.
TEST_P(Misses, GiveErrorSevenAndTheVersions) {
  const MissCase& c = GetParam();
  Program p;
  EXPECT_EQ(p.define(c.file, c.sensor, c.rate, c.port), 0);
  EXPECT_EQ(p.error(), BRISK_ERR_NO_SENSOR);
  EXPECT_EQ(p.summary[c.major_at], c.major);
  EXPECT_EQ(p.summary[c.major_at + 1], c.minor);
  for (int i = 0; i < BRISK_SUMMARY_WORDS; ++i) {
    if (i != c.major_at && i != c.major_at + 1 && i != BRISK_ERROR_WORD) {
      EXPECT_EQ(p.summary[i], kUnset) << i;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Misses,
    testing::Values(MissCase{"gultab.dat", 999, 11, 1, 10, 1, 4},   // sensor
                    MissCase{"gultab.dat", 162, 21, 1, 10, 1, 4},   // rate
                    MissCase{"gultab.dat", 162, 19, 1, 10, 1, 4},   // 10 MHz only for amplifier 3
                    MissCase{"gultab.dat", 162, 6, 3, 10, 1, 4},    // 100 kHz only for amplifier 1
                    MissCase{"dk2b.dat", 135, 19, 4, 9, 2, 1},      // 10 MHz only on the EM port
                    MissCase{"daskuhsb.dat", 50, 13, 4, 12, 1, 2},  // versions where its summary keeps them
                    MissCase{"yarvane3b.dat", 32, 12, 5, 5, 3, 0},
                    MissCase{"gv10pb.dat", 50, 6, 0, 10, 1, 0},
                    MissCase{"zorvb.dat", 155, 6, 0, 0, 1, 1},
                    MissCase{"zor1db.dat", 168, 6, 0, 0, 1, 0},
                    MissCase{"skvlnb.dat", 179, 12, 0, 0, 2, 0}));

TEST(PlatformMissingFile, SetsWordZeroToTwoAndWritesNothingElse) {
  Program p;
  EXPECT_EQ(p.define("nosuch.dat", 162, 11, 1), 0);
  EXPECT_EQ(p.summary[0], BRISK_ERR_NO_FILE);
  for (int i = 1; i < BRISK_SUMMARY_WORDS; ++i) EXPECT_EQ(p.summary[i], kUnset);
  EXPECT_TRUE(std::all_of(p.code.begin(), p.code.end(), [](int16_t w) { return w == kUnset; }));
  EXPECT_EQ(p.counts[0], static_cast<uint16_t>(kUnset));
  EXPECT_EQ(ZyCM_Define_Intrapixel_Pattern(nullptr, nullptr, 1, 1, 0, nullptr, nullptr, 0, 0, "nosuch.dat"), 0);
  EXPECT_EQ(ZyCM_Define_Intrapixel_Pattern(nullptr, nullptr, 1, 1, 0, p.summary.data(), nullptr, 0, 0, nullptr), 0);
}

// Files written by the tests.
class PlatformFiles : public testing::Test {
 protected:
  DataFolder folder;
  Program p;
};

constexpr const char* kType12v2 = R"(
  layout platform 12
  version 2 5
  group
    sensors 7
    scheme 11 : 1 2 3 4 5 6   9 8 7 6 5   0
    scheme 11 : 1 2 3 4 5 6   1 1 1 1 1   1
    data : 1 2 3 4 5 6 7 8 9 10
  end
  routine 1
    code 1
  end
  routine 2
    code 2
  end
  routine 3
    code 3
  end
  routine 4
    code 4
  end
  routine 5
    code 5
  end
  routine 6
    code 6*3
  end
)";

TEST_F(PlatformFiles, Type12Version2ReadsTwelveRowWordsAndTenDataWords) {
  std::string name = folder.generate("y2.dat", kType12v2);
  ASSERT_EQ(p.define(name, 7, 11, 4), 1) << p.error();
  EXPECT_EQ(std::vector<int16_t>(p.summary.begin(), p.summary.begin() + 9),
            (std::vector<int16_t>{1, 1, 1, 1, 1, 2, 5, 11, 4}));
  EXPECT_EQ(std::vector<uint16_t>(p.counts.begin(), p.counts.begin() + 17),
            (std::vector<uint16_t>{1, 1, 1, 1, 1, 3, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, kUnset}));
  EXPECT_EQ(std::vector<int16_t>(p.code.begin(), p.code.begin() + 14),
            (std::vector<int16_t>{1, 1, 1, 2, 1, 3, 1, 4, 1, 5, 3, 6, 6, 6}));
}

TEST_F(PlatformFiles, ANewerMajorVersionIsErrorNine) {
  std::vector<uint8_t> image = generated(kType12v2);
  image[0] = static_cast<uint8_t>(-4);  // major version 4
  image[1] = 0xFF;
  ASSERT_EQ(p.define(folder.write("y4.dat", image), 7, 11, 4), 0);
  EXPECT_EQ(p.error(), BRISK_ERR_NEWER_FILE);
  EXPECT_EQ(p.summary[5], 4);
  EXPECT_EQ(p.summary[6], 0);  // refused before the minor version is read
}

TEST_F(PlatformFiles, Type12Version1HasNoPortTest) {
  std::string name = folder.generate("y1.dat", R"(
    layout platform 12
    version 1 0
    group
      sensors 7
      scheme 11 : 1 1 1 1 1 1   9 8 7 6 5
      data : 1 2 3 4 5 6 7 8 9 10
    end
    routine 1
      code 0x77
    end
  )");
  ASSERT_EQ(p.define(name, 7, 11, 5), 1) << p.error();
  EXPECT_EQ(std::vector<int16_t>(p.summary.begin(), p.summary.begin() + 9),
            (std::vector<int16_t>{9, 8, 7, 6, 5, 1, 0, 11, 5}));
  // The same routine six times over.
  EXPECT_EQ(std::vector<int16_t>(p.code.begin(), p.code.begin() + 12),
            (std::vector<int16_t>{1, 0x77, 1, 0x77, 1, 0x77, 1, 0x77, 1, 0x77, 1, 0x77}));
}

// Version 1 of layout 11: six routines, row words 6 to 10, 0 in word 11, and
// the versions only from minor version 8 on.
TEST_F(PlatformFiles, Type11Version1WritesTheVersionsOnlyFromMinorEight) {
  for (int minor : {7, 8}) {
    std::string text = R"(
      layout platform 11
      version 1 )" + std::to_string(minor) + R"(
      group
        sensors 7
        scheme 13 : 1 1 1 1 1 1   21 22 23 24 25   0
        scheme 13 : 1 1 1 1 1 1   31 32 33 34 35   1
        data : 1 2 3 4 5   6 7 8 9
      end
      routine 1
        extra 1 2 3
        code 0x10
      end
    )";
    Program q;
    ASSERT_EQ(q.define(folder.generate("d" + std::to_string(minor) + ".dat", text), 7, 13, 5), 1) << q.error();
    int16_t v = minor == 8 ? int16_t{1} : kUnset;
    int16_t m = minor == 8 ? int16_t{8} : kUnset;
    EXPECT_EQ(std::vector<int16_t>(q.summary.begin(), q.summary.begin() + 15),
              (std::vector<int16_t>{31, 32, 33, 34, 35, 6, 7, 8, 9, v, m, 0, 13, 5, kUnset}));
    EXPECT_EQ(std::vector<uint16_t>(q.counts.begin(), q.counts.begin() + 12),
              (std::vector<uint16_t>{1, 1, 1, 1, 1, 1, 1, 2, 3, 4, 5, kUnset}));
  }
}

TEST_F(PlatformFiles, Type17Version1HasThreeRowWords) {
  std::string name = folder.generate("s1.dat", R"(
    layout platform 17
    version 1 3
    group
      sensors 7
      scheme 11 : 1 1 1
      data : 1 2 3 4 5
    end
    routine 1
      code 1
    end
  )");
  ASSERT_EQ(p.define(name, 7, 11, 0), 1) << p.error();
  EXPECT_EQ(std::vector<int16_t>(p.summary.begin(), p.summary.begin() + 6),
            (std::vector<int16_t>{1, 3, 4, 5, 11, kUnset}));
}

TEST_F(PlatformFiles, AnUnknownTypeWordIsErrorSixInWordZero) {
  for (int type : {0, 3, 10, 19, 200}) {
    Program q;
    EXPECT_EQ(q.define(folder.write_words("t.dat", {-1, 0, type, 0, 0}), 7, 11, 0), 0);
    EXPECT_EQ(q.summary[0], BRISK_ERR_WRONG_TYPE) << type;
    for (int i = 1; i < BRISK_SUMMARY_WORDS; ++i) EXPECT_EQ(q.summary[i], kUnset);
  }
}

TEST_F(PlatformFiles, HeaderWordsThatCannotBeReadAreErrorsThreeAndFive) {
  EXPECT_EQ(p.define(folder.write_words("h2.dat", {-1, 0}), 7, 11, 0), 0);
  EXPECT_EQ(p.summary[0], BRISK_ERR_VERSION_READ);
  Program q;
  EXPECT_EQ(q.define(folder.write_words("h3.dat", {-1, 2, 16}), 7, 11, 0), 0);
  EXPECT_EQ(q.error(), BRISK_ERR_OFFSET_READ);
  EXPECT_EQ(q.summary[0], 1);
  EXPECT_EQ(q.summary[1], 2);
}

constexpr const char* kSmall16 = R"(
  layout platform 16
  version 1 0
  group
    sensors 7
    scheme 11 : 1 2 3 4 5
    data :
  end
  routine 1
    code 1
  end
  routine 2
    code 2
  end
  routine 3
    code 3
  end
  routine 4
    code 4
  end
)";

// Groups with more ids than one chunk of ten: a group without the sensor is
// passed over whole, and in the sensor's group the ids after it are skipped.
TEST_F(PlatformFiles, LongIdListsAreSearchedAndSkippedWhole) {
  std::string first, second;
  for (int i = 0; i < 25; ++i) first += " " + std::to_string(100 + i);
  for (int i = 0; i < 23; ++i) second += " " + std::to_string(200 + i);
  std::string name = folder.generate("long.dat", std::string(R"(
    layout platform 16
    version 1 0
    group
      sensors)") + first + R"(
      scheme 11 : 1 1 1 1 1
      scheme 12 : 1 1 1 1 1
    data :
    end
    group
      sensors)" + second + R"(
      scheme 12 : 2 2 2 2 2
      scheme 11 : 2 3 2 3 2
      data :
    end
    routine 1
      code 1
    end
    routine 2
      code 2*2
    end
    routine 3
      code 3*3
    end
  )");
  for (int sensor : {200, 209, 210, 211, 222}) {
    Program q;
    ASSERT_EQ(q.define(name, sensor, 11, 0), 1) << sensor << " error " << q.error();
    EXPECT_EQ(std::vector<int16_t>(q.code.begin(), q.code.begin() + 16),
              (std::vector<int16_t>{2, 2, 2, 3, 3, 3, 3, 2, 2, 2, 3, 3, 3, 3, 2, 2}));
  }
  for (int sensor : {109, 110, 124}) {
    Program q;
    ASSERT_EQ(q.define(name, sensor, 12, 0), 1) << sensor << " error " << q.error();
    EXPECT_EQ(q.code[0], 1);
    EXPECT_EQ(q.code[1], 1);
  }
  Program miss;
  EXPECT_EQ(miss.define(name, 223, 11, 0), 0);
  EXPECT_EQ(miss.error(), BRISK_ERR_NO_SENSOR);
}

TEST_F(PlatformFiles, ARoutineMissingFromTheCodeSectionIsErrorEight) {
  ASSERT_EQ(p.define(folder.generate("m.dat", kSmall16), 7, 11, 0), 0);
  EXPECT_EQ(p.error(), BRISK_ERR_NO_ROUTINE);
  EXPECT_EQ(p.summary[0], 1);
}

TEST_F(PlatformFiles, AProgramLargerThanTheCodeBufferIsRefusedUnwritten) {
  std::string text = std::string(kSmall16) + "routine 5\n code (1 2)*300\nend\n";
  ASSERT_EQ(p.define(folder.generate("big.dat", text), 7, 11, 0), 0);
  EXPECT_EQ(p.error(), BRISK_ERR_MALFORMED);
  EXPECT_TRUE(p.tail_untouched());
  // One word less fits: 4 x 2 words, then the count word and 503 words.
  Program q;
  text = std::string(kSmall16) + "routine 5\n code 9*503\nend\n";
  ASSERT_EQ(q.define(folder.generate("fits.dat", text), 7, 11, 0), 1) << q.error();
  EXPECT_EQ(q.code[8], 503);
  EXPECT_EQ(q.code[BRISK_PLATFORM_CODE_WORDS - 1], 9);
  EXPECT_TRUE(q.tail_untouched());
  Program r;
  text = std::string(kSmall16) + "routine 5\n code 9*504\nend\n";
  EXPECT_EQ(r.define(folder.generate("over.dat", text), 7, 11, 0), 0);
  EXPECT_EQ(r.error(), BRISK_ERR_MALFORMED);
  EXPECT_TRUE(r.tail_untouched());
}

TEST_F(PlatformFiles, ABrokenRunTableIsRefused) {
  std::vector<uint8_t> image = generated(std::string(kSmall16) + "routine 5\n code (5 6)*2\nend\n");
  // The last run-table words are -2, 2, 1, 1: make the group longer than the code.
  size_t at = image.size() - 6;
  ASSERT_EQ(image[at], 2);
  image[at] = 3;
  ASSERT_EQ(p.define(folder.write("run.dat", image), 7, 11, 0), 0);
  EXPECT_EQ(p.error(), BRISK_ERR_MALFORMED);
}

TEST_F(PlatformFiles, CountsBeyondTheFilesEndAreRefused) {
  // A group count, an id count, a scheme count and a record count far larger
  // than the file holds.
  const std::vector<std::vector<int>> files = {
      {-1, 0, 16, 0, 30000},
      {-1, 0, 16, 0, 1, 30000, 7},
      {-1, 0, 16, 0, 1, 1, 7, 30000, 11},
      {-1, 0, 16, 2, 1, 1, 7, 1, 11, 1, 2, 3, 4, 5, 30000, 1, 5, 0},
      {-1, 0, 16, 0, -1},
  };
  for (size_t i = 0; i < files.size(); ++i) {
    Program q;
    EXPECT_EQ(q.define(folder.write_words("c.dat", files[i]), 7, 11, 0), 0) << i;
    EXPECT_EQ(q.error(), BRISK_ERR_MALFORMED) << i;
  }
}

// Every prefix of a build file: refused with a header or malformed-file
// error, or (when the cut leaves all that the request reads) the same program.
TEST_F(PlatformFiles, EveryTruncationIsRefusedOrGivesTheSameProgram) {
  Program whole;
  ASSERT_EQ(whole.define("dk2b.dat", 144, 13, 5), 1);
  std::vector<uint8_t> image = read_file(brisk_folder() + "/dk2b.dat");
  ASSERT_FALSE(image.empty());
  for (size_t n = 0; n < image.size(); ++n) {
    Program q;
    std::string name = folder.write("cut.dat", std::vector<uint8_t>(image.begin(), image.begin() + static_cast<long>(n)));
    if (q.define(name, 144, 13, 5) == 1) {
      EXPECT_EQ(q.code, whole.code) << n;
      EXPECT_EQ(q.summary, whole.summary) << n;
      continue;
    }
    int error = n < 6 ? q.summary[0] : q.error();
    int expect = n < 6 ? BRISK_ERR_VERSION_READ : n < 8 ? BRISK_ERR_OFFSET_READ : BRISK_ERR_MALFORMED;
    EXPECT_EQ(error, expect) << n;
    EXPECT_TRUE(q.tail_untouched());
  }
}

TEST_F(PlatformFiles, MemoryThatCannotBeHadIsErrorOne) {
  os::heap_fail(0, 1);
  EXPECT_EQ(p.define("gultab.dat", 162, 11, 1), 0);
  os::heap_fail(0, 0);
  EXPECT_EQ(p.error(), BRISK_ERR_MEMORY);
  EXPECT_EQ(p.summary[10], 1);
  // A later failure, for a routine's buffers.
  Program q;
  os::heap_fail(4, 1);
  EXPECT_EQ(q.define("gultab.dat", 162, 11, 1), 0);
  os::heap_fail(0, 0);
  EXPECT_EQ(q.error(), BRISK_ERR_MEMORY);
  Program r;
  EXPECT_EQ(r.define("gultab.dat", 162, 11, 1), 1);
}

}  // namespace

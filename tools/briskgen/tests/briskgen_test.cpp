// The generator's parser and file writer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "briskgen/briskgen.h"

namespace {

std::vector<int> words_of(const std::vector<uint8_t>& image, size_t from_byte, size_t count) {
  std::vector<int> out;
  for (size_t i = 0; i < count; ++i) {
    size_t at = from_byte + 2 * i;
    out.push_back(static_cast<int16_t>(image[at] | (image[at + 1] << 8)));
  }
  return out;
}

struct CodeCase {
  const char* text;
  std::vector<int> code;
  std::vector<int> runs;
};

class CodeSyntax : public testing::TestWithParam<CodeCase> {};

TEST_P(CodeSyntax, GivesElementsAndRunTable) {
  std::vector<int> code, runs;
  std::string error;
  ASSERT_TRUE(briskgen::parse_code(GetParam().text, code, runs, error)) << error;
  EXPECT_EQ(code, GetParam().code);
  EXPECT_EQ(runs, GetParam().runs);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CodeSyntax,
    testing::Values(CodeCase{"", {}, {}}, CodeCase{"7", {7}, {1}}, CodeCase{"0x10*3 0x20*0", {16, 32}, {3, 0}},
                    // A A A, then (B, C C C C) twice.
                    CodeCase{"0xA*3 (0xB 0xC*4)*2", {10, 11, 12}, {3, -2, 2, 1, 4}},
                    CodeCase{"(1 2 3)*5", {1, 2, 3}, {-5, 3, 1, 1, 1}}, CodeCase{"()*2 9", {9}, {-2, 0, 1}},
                    CodeCase{"  -1*2  65535 ", {-1, 65535}, {2, 1}}));

TEST(CodeSyntaxErrors, AreRefused) {
  for (const char* bad : {"(1 2", "1 2)", "((1)*2)*2", "1*", "1*-2", "x", "(1)*0", "1*40000", "70000"}) {
    std::vector<int> code, runs;
    std::string error;
    EXPECT_FALSE(briskgen::parse_code(bad, code, runs, error)) << bad;
    EXPECT_FALSE(error.empty()) << bad;
  }
}

TEST(PlatformFile, IsWrittenWordForWord) {
  const char* text = R"(
    layout platform 16     # five row words, no group data
    version 1 3
    group
      sensors 50 51
      scheme 13 : 1 2 3 4 5
      data :
    end
    routine 1
      extra 9 8
      code 0x100*2 (0x200 0x300*3)*4
    end
  )";
  std::vector<uint8_t> image;
  std::string error;
  ASSERT_TRUE(briskgen::generate(text, image, error)) << error;
  // Header; group section from word 4: 1 group, 2 ids, 1 scheme, rate and row.
  std::vector<int> expect = {-1, 3, 16, 0, 1, 2, 50, 51, 1, 13, 1, 2, 3, 4, 5};
  const int code_start = static_cast<int>(expect.size()) * 2;
  expect[3] = code_start - 8;
  // Code section: 1 record: id, -extras, extras, count, run count, code, runs.
  for (int v : {1, 1, -2, 9, 8, 3, 5, 0x100, 0x200, 0x300, 2, -4, 2, 1, 3}) expect.push_back(v);
  ASSERT_EQ(image.size(), expect.size() * 2);
  EXPECT_EQ(words_of(image, 0, expect.size()), expect);
}

TEST(ByteCodeFile, UnversionedHeaderIsTheOffsetAndIdlePairNegatesTheNumerator) {
  const char* text = R"(
    layout bytecode 1
    version 0
    group
      sensors 7
      scheme 11 : 1 2 3 4 5 6
      data : 1 2 3 4 5 6 7 8 9 10 11 12 13 14
    end
    routine 2
      time 3 4
      idle 5 6
      code 0x41 0x42*2 0x44
    end
    routine 3
      time 7 8
      code 0x43
    end
  )";
  std::vector<uint8_t> image;
  std::string error;
  ASSERT_TRUE(briskgen::generate(text, image, error)) << error;
  // Word 0 is the code-section offset; the section starts at offset + 2.
  int offset = words_of(image, 0, 1)[0];
  size_t start = static_cast<size_t>(offset) + 2;
  EXPECT_EQ(start, 2u * (1 + 1 + 2 + 1 + 7 + 14));
  EXPECT_EQ(words_of(image, start, 9), (std::vector<int>{2, 2, -3, 4, 5, 6, 3, 3, 0x4241}));
  // Odd byte count: the run table follows the bytes without padding.
  EXPECT_EQ(image[start + 18], 0x44);
  EXPECT_EQ(words_of(image, start + 19, 3), (std::vector<int>{1, 2, 1}));
  const size_t second = start + 25;
  EXPECT_EQ(words_of(image, second, 5), (std::vector<int>{3, 7, 8, 1, 1}));
  EXPECT_EQ(image[second + 10], 0x43);
  EXPECT_EQ(words_of(image, second + 11, 1), (std::vector<int>{1}));
  EXPECT_EQ(image.size(), second + 13);
}

TEST(ByteCodeFile, VersionedRecordsCarryTheTimePairInNegativeCounts) {
  const char* text = R"(
    layout bytecode 5
    version 2 1
    group
      sensors 7
      scheme 11 : 1 2 3 4 5 6 7 8
      data : 1 2 3 4 5 6 7 8 9 10 11 12 13
    end
    routine 4
      time 10 3
      code 0x80
    end
  )";
  std::vector<uint8_t> image;
  std::string error;
  ASSERT_TRUE(briskgen::generate(text, image, error)) << error;
  EXPECT_EQ(words_of(image, 0, 3), (std::vector<int>{-2, 1, 5}));
  size_t start = static_cast<size_t>(words_of(image, 6, 1)[0]) + 8;
  EXPECT_EQ(words_of(image, start, 6), (std::vector<int>{1, 4, -10, 3, 1, 1}));
}

struct BadCase {
  const char* text;
  const char* message;
};

// Names a case by the reason it is refused, so that test names stay the same.
void PrintTo(const BadCase& c, std::ostream* os) { *os << c.message; }

class BadDescription : public testing::TestWithParam<BadCase> {};

TEST_P(BadDescription, IsRefusedWithItsReason) {
  std::vector<uint8_t> image;
  std::string error;
  EXPECT_FALSE(briskgen::generate(GetParam().text, image, error));
  EXPECT_NE(error.find(GetParam().message), std::string::npos) << error;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BadDescription,
    testing::Values(
        BadCase{"version 1\n", "no \"layout\""}, BadCase{"layout platform 16\n", "no \"version\""},
        BadCase{"layout platform 19\nversion 1\n", "no platform layout of type 19"},
        BadCase{"layout platform 11\nversion 3\n", "no platform layout of type 11 version 3"},
        BadCase{"layout bytecode 2\nversion 2\n", "no byte-code layout of type 2 version 2"},
        BadCase{"layout platform 16\nversion 1\ngroup\nsensors 1\nscheme 2 : 1 2 3\nend\n", "has 3 row words"},
        BadCase{"layout platform 14\nversion 1\ngroup\nsensors 1\nend\n", "has 0 data words"},
        BadCase{"layout platform 16\nversion 1\ngroup\nsensors 1\n", "missing \"end\""},
        BadCase{"layout platform 16\nversion 1\nroutine 1\ntime 1 2\nend\n", "belong to the byte-code layout"},
        BadCase{"layout bytecode 1\nversion 2\nroutine 1\nextra 1\nend\n", "belongs to the platform layouts"},
        BadCase{"layout bytecode 1\nversion 2\nroutine 1\ncode 256\nend\n", "byte-code values are 0 to 255"},
        BadCase{"layout bytecode 1\nversion 2\nroutine 1\ntime 1 1\nidle 1 1\nend\n", "version 0 files"},
        BadCase{"layout bytecode 1\nversion 0\nroutine 1\ncode 1\nend\n", "need \"time\""},
        BadCase{"layout bytecode 1\nversion 0 1\n", "no minor version"},
        BadCase{"layout platform 16\nversion 1\nroutine 1\ncode (1\nend\n", "line 4: group without"},
        BadCase{"layout platform 16\nversion 1\nfrobnicate\n", "line 3: unknown statement"},
        BadCase{"layout platform 16\nversion 1\ngroup\nsensors 99999\nend\n", "line 4: number out of range"}));

}  // namespace

namespace {

struct LayoutCase {
  bool bytecode;
  int type, major, row_words, data_words;
};

// Names a case by its layout, so that test names stay the same from run to run.
void PrintTo(const LayoutCase& c, std::ostream* os) {
  *os << (c.bytecode ? "bytecode" : "platform") << c.type << "v" << c.major;
}

class EveryLayout : public testing::TestWithParam<LayoutCase> {};

// A file of one group and one scheme of each layout: its header and the
// offset word that puts the code section right after the group section.
TEST_P(EveryLayout, IsWrittenWithItsSizesAndOffset) {
  const LayoutCase& c = GetParam();
  const int w = c.row_words, x = c.data_words;  // a wrong size is refused by the writer
  std::string text = std::string("layout ") + (c.bytecode ? "bytecode " : "platform ") + std::to_string(c.type) +
                     "\nversion " + std::to_string(c.major) + "\ngroup\nsensors 5\nscheme 11 :";
  for (int i = 0; i < w; ++i) text += " 1";
  text += "\ndata :";
  for (int i = 0; i < x; ++i) text += " 2";
  text += "\nend\nroutine 1\n";
  if (c.bytecode && c.major == 0) text += "time 1 1\n";
  text += "code 3*4\nend\n";
  std::vector<uint8_t> image;
  std::string error;
  ASSERT_TRUE(briskgen::generate(text, image, error)) << error;
  const bool unversioned = c.bytecode && c.major == 0;
  const size_t header = unversioned ? 2 : 8;
  const size_t groups = 2 * (1 + 1 + 1 + 1 + 1 + w + x);
  if (unversioned) {
    EXPECT_EQ(words_of(image, 0, 1), (std::vector<int>{static_cast<int>(groups)}));
  } else {
    EXPECT_EQ(words_of(image, 0, 4), (std::vector<int>{-c.major, 0, c.type, static_cast<int>(groups)}));
  }
  EXPECT_EQ(words_of(image, header + groups, 2), (std::vector<int>{1, 1}));  // one record, id 1
}

INSTANTIATE_TEST_SUITE_P(
    Table, EveryLayout,
    testing::Values(LayoutCase{false, 11, 1, 12, 9}, LayoutCase{false, 11, 2, 14, 9}, LayoutCase{false, 12, 1, 11, 10},
                    LayoutCase{false, 12, 2, 12, 10}, LayoutCase{false, 12, 3, 12, 11},
                    LayoutCase{false, 13, 1, 13, 9}, LayoutCase{false, 14, 1, 3, 5}, LayoutCase{false, 15, 1, 14, 9},
                    LayoutCase{false, 16, 1, 5, 0}, LayoutCase{false, 17, 1, 3, 5}, LayoutCase{false, 17, 2, 4, 5},
                    LayoutCase{false, 18, 1, 14, 10}, LayoutCase{true, 1, 0, 6, 14}, LayoutCase{true, 1, 2, 7, 14},
                    LayoutCase{true, 1, 3, 7, 19}, LayoutCase{true, 2, 3, 7, 19}, LayoutCase{true, 5, 2, 8, 13},
                    LayoutCase{true, 5, 3, 8, 16}));

}  // namespace

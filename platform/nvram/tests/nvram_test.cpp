// libnvram over page images of our format: each lookup kind, repeated
// items, texts cut to the caller's buffer, and pages that are malformed.
#include "nvram/nvram.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "nvram/nvram_page.h"

namespace {

// Builds one well-formed page before each test, then runs every lookup kind and the page check
// against it. SetUp writes the items through the page writer and copies the result to the front of
// a full-size buffer, so a lookup has to stop at the length in the page's head, not at the
// buffer's end. Tests read the page through p() and share one error cell, which each call
// overwrites, so it must be checked before the next call. Tests of damage work on copies or on
// pages of their own.
class NvramPageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Nvram_page_writer w(10);
    w.adc(3).adc(-2).adc(7)
        .real(8248, -25.5)
        .real(8384, 0.62)
        .number(16385, 4)
        .number(16439, -120, 2)
        .number(16439, 300, 2)
        .number(32910, 0xFF, 1)      // one byte, sign-extended
        .number(49333, 0x12345678)
        .text(57350, "SN 0421")
        .text(61610, "HEAD-ID-0001-LONGER-THAN-TWENTY")
        .raw(0x1234, {1, 2, 3});     // a group no lookup reads
    bytes = w.bytes();
    page.assign(kNvramPageMax, 0xEE);  // stale bytes past the page's length
    std::memcpy(page.data(), bytes.data(), bytes.size());
  }
  const uint8_t* p() const { return page.data(); }
  std::vector<uint8_t> bytes;
  std::vector<uint8_t> page;
  int16_t error = -1;
};

TEST_F(NvramPageTest, AdcListEntriesUntilTheListEnds) {
  std::vector<int16_t> codes;
  int16_t v = 0;
  // The failing call ends the loop: indexes 0 to 2 yield 3, -2 and 7, and index 3 returns zero and
  // leaves kNvramMissing in the error cell.
  for (int32_t i = 0; Nvram_GetAdcEntry(&v, i, p(), kNvramPageMax, &error); ++i) codes.push_back(v);
  EXPECT_EQ(codes, (std::vector<int16_t>{3, -2, 7}));
  EXPECT_EQ(error, kNvramMissing);
}

TEST_F(NvramPageTest, RealsNumbersAndTextsByIdAndIndex) {
  double d = 0;
  ASSERT_TRUE(Nvram_GetDoubleAttr(8248, &d, 0, p(), kNvramPageMax, &error));
  EXPECT_EQ(d, -25.5);
  EXPECT_EQ(error, kNvramOk);
  ASSERT_TRUE(Nvram_GetDoubleAttr(8384, &d, 0, p(), kNvramPageMax, &error));
  // An exact comparison holds only if the page keeps full double precision; 0.62 passed through a
  // float would come back different.
  EXPECT_EQ(d, 0.62);

  struct Case {
    // The index counts items that share an id: 16439 was written twice, so index 0 gives -120,
    // index 1 gives 300 and index 2 is missing.
    int32_t id, index;
    int16_t found;
    int32_t value;
  } numbers[] = {
      {16385, 0, 1, 4},   {16439, 0, 1, -120}, {16439, 1, 1, 300},       {16439, 2, 0, 0},
      {32910, 0, 1, -1},  {49333, 0, 1, 0x12345678}, {24697, 0, 0, 0},
  };
  for (const Case& c : numbers) {
    SCOPED_TRACE(testing::Message() << "id " << c.id << " index " << c.index);
    int32_t v = 0;
    // The lookup returns an integer, so both sides are reduced to true or false before they are
    // compared.
    EXPECT_EQ(Nvram_GetNumberAttr(c.id, &v, c.index, p(), kNvramPageMax, &error) != 0, c.found != 0);
    if (c.found) {
      EXPECT_EQ(v, c.value);
    }
    EXPECT_EQ(error, c.found ? kNvramOk : kNvramMissing);
  }

  char text[100];
  ASSERT_TRUE(Nvram_GetTextAttr(57350, text, sizeof text, 0, p(), kNvramPageMax, &error));
  EXPECT_STREQ(text, "SN 0421");
  EXPECT_FALSE(Nvram_GetTextAttr(57460, text, sizeof text, 0, p(), kNvramPageMax, &error));
  // A failed text lookup still terminates the buffer, which here replaces the serial text left by
  // the call before.
  EXPECT_STREQ(text, "");
  EXPECT_EQ(error, kNvramMissing);
}

TEST_F(NvramPageTest, TextsAreCutToTheCallersBuffer) {
  char text[24];
  std::memset(text, 'x', sizeof text);
  // Size 21 leaves room for 20 characters and the terminator at text[20]. A cut text still counts
  // as found; only the error cell tells it from a whole one.
  ASSERT_TRUE(Nvram_GetTextAttr(61610, text, 21, 0, p(), kNvramPageMax, &error));
  EXPECT_STREQ(text, "HEAD-ID-0001-LONGER-");
  EXPECT_EQ(error, kNvramTextCut);
  EXPECT_EQ(text[21], 'x') << "wrote past the size given";
  // With size 0 not even the terminator fits, so the call is refused instead of reporting a cut
  // text.
  EXPECT_EQ(Nvram_GetTextAttr(61610, text, 0, 0, p(), kNvramPageMax, &error), 0);
  EXPECT_EQ(error, kNvramBadArgument);
}

TEST_F(NvramPageTest, AnIdOfAnotherGroupIsNotReadAsTheWrongType) {
  double d = 0;
  int32_t v = 0;
  char text[8];
  // Item 16385 is on the page, but as a number: the answer is wrong type, not missing.
  EXPECT_FALSE(Nvram_GetDoubleAttr(16385, &d, 0, p(), kNvramPageMax, &error));
  EXPECT_EQ(error, kNvramWrongType);
  EXPECT_FALSE(Nvram_GetNumberAttr(8248, &v, 0, p(), kNvramPageMax, &error));
  EXPECT_EQ(error, kNvramWrongType);
  EXPECT_FALSE(Nvram_GetTextAttr(16385, text, sizeof text, 0, p(), kNvramPageMax, &error));
  EXPECT_EQ(error, kNvramWrongType);
  EXPECT_FALSE(Nvram_GetNumberAttr(16385, nullptr, 0, p(), kNvramPageMax, &error));
  EXPECT_EQ(error, kNvramBadArgument);
  EXPECT_FALSE(Nvram_GetNumberAttr(16385, &v, -1, p(), kNvramPageMax, &error));
  EXPECT_EQ(error, kNvramBadArgument);
  // A null error cell is allowed.
  EXPECT_TRUE(Nvram_GetNumberAttr(16385, &v, 0, p(), kNvramPageMax, nullptr));
}

TEST_F(NvramPageTest, TheCheckAcceptsAWholePageAndRefusesDamagedOnes) {
  const auto length = static_cast<int32_t>(bytes.size());
  EXPECT_TRUE(Nvram_CheckPage(p(), length, &error));
  EXPECT_EQ(error, kNvramOk);
  EXPECT_TRUE(Nvram_CheckPage(p(), kNvramPageMax, &error)) << "the buffer may be larger than the page";

  struct Damage {
    const char* what;
    size_t at;
    uint8_t value;
  } damages[] = {
      {"no ZZ", 1, 'Y'},
      {"a changed byte", 12, 0x55},
      {"a length past the buffer", 6, 0x09},
      {"a length below the head", 6, 0x00},
  };
  for (const Damage& d : damages) {
    SCOPED_TRACE(d.what);
    std::vector<uint8_t> bad = page;
    bad[d.at] = d.value;
    // The length is stored high byte first in bytes 6 and 7. Clearing byte 6 alone would leave a
    // page shorter than 256 bytes with its true length, so byte 7 is set too, making the length 4.
    if (d.at == 6 && d.value == 0) bad[7] = 4;
    EXPECT_FALSE(Nvram_CheckPage(bad.data(), kNvramPageMax, &error));
    EXPECT_EQ(error, kNvramBadPage);
  }
  EXPECT_FALSE(Nvram_CheckPage(p(), length - 1, &error)) << "page longer than what was read";
  EXPECT_FALSE(Nvram_CheckPage(nullptr, length, &error));
}

TEST_F(NvramPageTest, AnItemRunningPastThePageEndsTheWalk) {
  // The last item claims more bytes than the page holds: the page is refused
  // and lookups never read the stale bytes behind it.
  std::vector<uint8_t> bad = Nvram_page_writer().number(16385, 1).raw(57350, {'a', 'b'}).bytes();
  // The item ends the page with its size byte, 'a' and 'b', so the size lies third from the end.
  bad[bad.size() - 3] = 200;  // the text's size
  bad.resize(kNvramPageMax, 'z');
  EXPECT_FALSE(Nvram_CheckPage(bad.data(), kNvramPageMax, &error));
  // Larger than the claimed 200 bytes, so the buffer's size cannot be what stops the copy.
  char text[300];
  EXPECT_FALSE(Nvram_GetTextAttr(57350, text, sizeof text, 0, bad.data(), kNvramPageMax, &error));
  EXPECT_EQ(error, kNvramBadPage);
  int32_t v = 0;
  // Lookups walk item by item without requiring the whole page to pass the check, so the intact
  // number ahead of the damaged text is still found.
  EXPECT_TRUE(Nvram_GetNumberAttr(16385, &v, 0, bad.data(), kNvramPageMax, &error));
  EXPECT_EQ(v, 1);
  // A page shorter than its head claims, for the buffer it is given.
  EXPECT_FALSE(Nvram_GetNumberAttr(16385, &v, 0, p(), 16, &error));
  EXPECT_EQ(error, kNvramBadPage);
}

TEST(NvramLibrary, OrdinalsNameTheirEntryPointsAndTheVersionFitsTheBuffer) {
  EXPECT_STREQ(Nvram_NameOfOrdinal(4), "Nvram_GetAdcEntry");
  EXPECT_STREQ(Nvram_NameOfOrdinal(32), "Nvram_CheckPage");
  EXPECT_EQ(Nvram_NameOfOrdinal(5), nullptr);
  char v[32];
  const int32_t n = Nvram_GetVersionString(v, sizeof v);
  EXPECT_EQ(n, static_cast<int32_t>(std::strlen(v)));
  EXPECT_GT(n, 0);
  char small[4] = {'x', 'x', 'x', 'x'};
  // The result counts characters without the terminator: size 3 gives two characters, a terminator
  // at small[2], and small[3] untouched.
  EXPECT_EQ(Nvram_GetVersionString(small, 3), 2);
  EXPECT_EQ(small[2], '\0');
  EXPECT_EQ(small[3], 'x');
}

}  // namespace

// The head's "ZZ" page reader over the object's Read_nvram slot and the
// attribute lookups of the NVRAM library, over page images of its format.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/generic.h"
#include "core/memory.h"
#include "core/registers.h"
#include "nvram/nvram.h"
#include "nvram/nvram_page.h"

namespace {

// What the head's NVRAM holds, and the reads it was asked for.
struct Head_nvram {
  // The bytes of page 1, the one page this head has; tests overwrite single bytes to damage it.
  std::vector<uint8_t> image;
  // Failed reads are entered too, so the size of this list is also the number of the next read.
  std::vector<int32_t> lengths;
  // Reads are numbered from 0, so -1 matches none.
  int fail_read = -1;  // the read with this number fails
};
Head_nvram& head() {
  static Head_nvram h;
  return h;
}

// Stands in the object's reader slot as a plain function, which is why it finds its data through
// head(). It answers 0 for a failed read or another page, and 1 with exactly length bytes, zeros
// following where the image ends.
int32_t Fake_read_nvram(Controller_object*, int32_t page, int32_t address, uint8_t* bytes, int32_t length) {
  Head_nvram& h = head();
  const int number = static_cast<int>(h.lengths.size());
  h.lengths.push_back(length);
  if (number == h.fail_read || page != 1) return 0;
  std::memset(bytes, 0, static_cast<size_t>(length));
  // The comparison keeps the unsigned subtraction from wrapping when the address lies past the end
  // of the image.
  const size_t have = h.image.size() > static_cast<size_t>(address) ? h.image.size() - address : 0;
  std::memcpy(bytes, h.image.data() + address, std::min(have, static_cast<size_t>(length)));
  return 1;
}

class NvramPageReaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The head is a static object, so the lengths and the failing read number of the previous test
    // would otherwise carry over.
    head() = Head_nvram{};
    o = static_cast<Controller_object*>(Alloc_memory(sizeof(Controller_object)));
    ASSERT_NE(o, nullptr);
    Install_methods_Generic(o);
    // Comes after the method table is filled, so the installation cannot replace the fake reader.
    set_slot(o, kRead_nvram, &Fake_read_nvram);
    head().image = Nvram_page_writer(10)
                       .adc(4).adc(6)
                       .real(8248, -30.0)
                       .number(16392, 2)
                       .number(16439, -7, 2)
                       .number(16405, 11)
                       .text(57360, "CCD-0326")
                       .text(61588, "NEW-0555")
                       .text(57350, "  SER 12 ")
                       .bytes();
    // A fill that is not zero shows which bytes the reader wrote or cleared.
    buffer.assign(kNvramPageBytes, 0xCC);
  }
  void TearDown() override { Free_memory(o); }
  int32_t Read(int32_t page = 1) { return Read_head_nvram_page(o, page, buffer.data(), &error); }
  // The page's length stands in bytes 6 and 7, high byte first; only the low 16 bits of the
  // argument are kept.
  void Set_length(int32_t length) {
    head().image[6] = static_cast<uint8_t>(length >> 8);
    head().image[7] = static_cast<uint8_t>(length);
  }
  Controller_object* o = nullptr;
  std::vector<uint8_t> buffer;
  // Starts at -1, so a 0 afterwards proves that the reader wrote it.
  int32_t error = -1;
};

TEST_F(NvramPageReaderTest, AWholePageIsReadInTwoStepsAndItsItemsLookedUp) {
  ASSERT_NE(Read(), 0);
  EXPECT_EQ(error, 0);
  const auto length = static_cast<int32_t>(head().image.size());
  // The second read asks for the whole page again, with the length found in the head, and not just
  // for the remainder.
  EXPECT_EQ(head().lengths, (std::vector<int32_t>{kNvramPageHeadBytes, length}));
  EXPECT_TRUE(std::equal(head().image.begin(), head().image.end(), buffer.begin()));
  EXPECT_TRUE(std::all_of(buffer.begin() + length, buffer.end(), [](uint8_t b) { return b == 0; }))
      << "the buffer past the page keeps no stale bytes";

  int16_t status = -1;
  std::vector<int16_t> adc;
  int16_t code = 0;
  // The lookup answers false past the last entry, which ends the loop after the codes 4 and 6.
  for (int32_t i = 0; Nvram_get_adc_entry(&code, i, buffer.data(), &status); ++i) adc.push_back(code);
  EXPECT_EQ(adc, (std::vector<int16_t>{4, 6}));
  double d = 0;
  ASSERT_TRUE(Nvram_get_double(8248, &d, 0, buffer.data(), &status));
  EXPECT_EQ(d, -30.0);
  int32_t v = 0;
  ASSERT_TRUE(Nvram_get_number(16439, &v, 0, buffer.data(), &status));
  EXPECT_EQ(v, -7);
  // Index 1 asks for a second item of the same id; the page holds one, so the status says missing.
  EXPECT_FALSE(Nvram_get_number(16439, &v, 1, buffer.data(), &status));
  EXPECT_EQ(status, kNvramMissing);

  char text[24];
  ASSERT_TRUE(Nvram_get_text(57350, text, sizeof text, 0, buffer.data(), &status));
  EXPECT_STREQ(text, "  SER 12 ");
  char small[6];
  // Six bytes hold five characters and the terminator, so CCD-0326 becomes CCD-0. The call still
  // succeeds, and only the status tells of the cut.
  ASSERT_TRUE(Nvram_get_text(57360, small, sizeof small, 0, buffer.data(), &status));
  EXPECT_STREQ(small, "CCD-0");
  EXPECT_EQ(status, kNvramTextCut);
}

TEST_F(NvramPageReaderTest, TheNewerIdIsAskedFirstAndTheOlderOnlyWhenItIsMissing) {
  ASSERT_NE(Read(), 0);
  int16_t status = 0;
  char text[100];
  ASSERT_TRUE(Nvram_get_text_either(61588, 57361, text, sizeof text, buffer.data(), &status));
  EXPECT_STREQ(text, "NEW-0555");
  // 61587 is not on the page, so the answer comes from 57360.
  ASSERT_TRUE(Nvram_get_text_either(61587, 57360, text, sizeof text, buffer.data(), &status));
  EXPECT_STREQ(text, "CCD-0326");
  EXPECT_FALSE(Nvram_get_text_either(61610, 57460, text, sizeof text, buffer.data(), &status));
  int32_t v = 0;
  // The number lookup falls back in the same way: 49271 is missing and 16405 holds 11.
  ASSERT_TRUE(Nvram_get_number_either(49271, 16405, &v, buffer.data(), &status));
  EXPECT_EQ(v, 11);
}

TEST_F(NvramPageReaderTest, FailedReadsMissingMarksAndDamagedPagesAreRefusedWithTheirCodes) {
  // A case overwrites one byte, and Z at position 0 leaves the page as it was. The number of reads
  // shows where the refusal falls: a missing mark after the head, a damaged item only after the
  // whole page.
  struct Case {
    const char* what;
    int fail_read;
    size_t at;
    uint8_t value;
    int32_t code;
    size_t reads;
  } cases[] = {
      {"first read fails", 0, 0, 'Z', kNvramReadFailed, 1},
      {"page read fails", 1, 0, 'Z', kNvramReadFailed, 2},
      {"no ZZ", -1, 1, 'z', kNvramNotAPage, 1},
      {"damaged item", -1, 20, 0x99, kNvramCheckFailed, 2},
  };
  const std::vector<uint8_t> good = head().image;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    head().image = good;
    head().image[c.at] = c.value;
    // The fake numbers its reads by the size of this list, so it must be empty for fail_read to
    // hit the right one.
    head().lengths.clear();
    head().fail_read = c.fail_read;
    EXPECT_EQ(Read(), 0);
    EXPECT_EQ(error, c.code);
    EXPECT_EQ(head().lengths.size(), c.reads);
  }
  head().image = good;
  head().fail_read = -1;
  EXPECT_EQ(Read(2), 0) << "a page the head does not have";
  EXPECT_EQ(error, kNvramReadFailed);
}

TEST_F(NvramPageReaderTest, ALengthOutsideTheBufferOrBelowTheHeadIsRefusedBeforeTheRead) {
  for (int32_t length : {kNvramPageBytes + 1, 0xFFFF, kNvramPageHeadBytes - 1, 0}) {
    SCOPED_TRACE(testing::Message() << "length " << length);
    Set_length(length);
    head().lengths.clear();
    // The 16 extra bytes show a write past the page limit and keep it inside the vector.
    buffer.assign(kNvramPageBytes + 16, 0xCC);
    EXPECT_EQ(Read(), 0);
    EXPECT_EQ(error, kNvramNotAPage);
    EXPECT_EQ(head().lengths, (std::vector<int32_t>{kNvramPageHeadBytes}));
    EXPECT_EQ(buffer[kNvramPageBytes], 0xCC);
  }
  // The largest page that fits is read whole.
  Set_length(kNvramPageBytes);
  head().lengths.clear();
  EXPECT_NE(Read(), 0);
  EXPECT_EQ(error, 0);
  // The image is shorter than this length; the fake fills the rest with zeros and the page is
  // still accepted.
  EXPECT_EQ(head().lengths, (std::vector<int32_t>{kNvramPageHeadBytes, kNvramPageBytes}));
}

TEST_F(NvramPageReaderTest, AnObjectWithoutAReaderOrBufferFails) {
  o->slot[kRead_nvram] = nullptr;
  EXPECT_EQ(Read(), 0);
  EXPECT_EQ(error, kNvramReadFailed);
  EXPECT_EQ(Read_head_nvram_page(o, 1, nullptr, &error), 0);
  // The error pointer may be null; the refusal then shows only in the return value.
  EXPECT_EQ(Read_head_nvram_page(nullptr, 1, buffer.data(), nullptr), 0);
}

TEST(NvramVersion, SelectorTwentyTwoAsksTheLibrary) {
  char text[21] = {};
  const int32_t n = Nvram_version_text(22, text);
  // The library is told 20, which leaves the last of the 21 bytes as a zero.
  char direct[21] = {};
  EXPECT_EQ(n, Nvram_GetVersionString(direct, 20));
  EXPECT_STREQ(text, direct);
  EXPECT_GT(n, 0);
}

}  // namespace

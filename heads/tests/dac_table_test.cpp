// Loading the DAC offsets table into a camera-head object: from NVRAM
// table 5, from its cache file and from the family's source file, with the
// header messages and the group buffers.
#include "heads/dac_table.h"

#include <gtest/gtest.h>

#include "nvram_head_fixture.h"

namespace {

using Words = std::vector<uint16_t>;

// A table of four groups (type 32) or five (type 30).
Words Dac_table(int32_t type, uint16_t major = 1, uint16_t minor = 3, uint16_t ccd = 98) {
  // After the four fixed words come the group pairs 2x3, 1x2, 3x1 and 1x4, so 6 + 2 + 3 + 4 = 15
  // data words must follow. Type 30 adds a 1x2 pair here and its two data words at the end. That
  // makes 27 words for type 32 and 31 for type 30; changing a pair means changing the data with
  // it.
  Words w = {major, minor, static_cast<uint16_t>(type), ccd, 2, 3, 1, 2, 3, 1, 1, 4};
  if (type == 30) w.insert(w.end(), {1, 2});
  // The high byte is the group's number and the low byte the position in it, so a word that lands
  // in the wrong buffer shows at once.
  for (uint16_t v : {0x101, 0x102, 0x103, 0x104, 0x105, 0x106, 0x201, 0x202, 0x301, 0x302, 0x303, 0x401, 0x402,
                     0x403, 0x404})
    w.push_back(v);
  if (type == 30) w.insert(w.end(), {0x501, 0x502});
  return w;
}
// Flash holds each word low byte first: 0x0103 becomes 03 01.
std::vector<uint8_t> Bytes(const Words& w) {
  std::vector<uint8_t> b;
  for (uint16_t v : w) {
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
  }
  return b;
}
// Copies a group's entries out of the object, rows times entry size. The index starts at 0, so
// group 1 of the source text is g = 0. A group without a buffer comes back empty.
Words Group(Controller_object* o, int g) {
  const Camera_private_block* p = private_block(o);
  const auto* d = static_cast<const uint16_t*>(p->dac_groups[g]);
  return d ? Words(d, d + p->dac_entry_counts[g] * p->dac_entry_sizes[g]) : Words{};
}

// The same table as the family's source text.
const char* kGultaSource =
    "***** Major Version   :  1\n***** Minor Version   :  3\n***** Common Platform :  15\n***** Target CCD      :  0\n"
    "$$$$\n[ Group 1 ] 2, 3\n[ Group 2 ] 1, 2\n[ Group 3 ] 3, 1\n[ Group 4 ] 1, 4\n"
    "####\n[ Entry 0 ] 0101, 0102, 0103\n[ Entry 1 ] 0104, 0105, 0106\n%%%%\n[ Entry 0 ] 0201, 0202\n"
    "&&&&\n[ Entry 0 ] 0301\n[ Entry 1 ] 0302\n[ Entry 2 ] 0303\n@@@@\n[ Entry 0 ] 0401, 0402, 0403, 0404\n";

class DacTable : public NvramHeadTest {};

TEST_F(DacTable, LoadsFromNvramIntoTheGroupBuffers) {
  // The flash is filled before the opening, because the opening itself loads the table.
  flash().load(0x40000, Bytes(Dac_table(32)));
  Open_with({});
  const Camera_private_block* p = P();
  EXPECT_EQ(p->dac_table_version[0], 1);
  EXPECT_EQ(p->dac_table_version[1], 3);
  // The arrays have five places for every type; with four groups the fifth count and size stay 0
  // and its buffer stays null.
  EXPECT_EQ(Words(p->dac_entry_counts, p->dac_entry_counts + 5), (Words{2, 1, 3, 1, 0}));
  EXPECT_EQ(Words(p->dac_entry_sizes, p->dac_entry_sizes + 5), (Words{3, 2, 1, 4, 0}));
  EXPECT_EQ(Group(o, 0), (Words{0x101, 0x102, 0x103, 0x104, 0x105, 0x106}));
  EXPECT_EQ(Group(o, 3), (Words{0x401, 0x402, 0x403, 0x404}));
  EXPECT_EQ(p->dac_groups[4], nullptr);
  EXPECT_TRUE(Shown_diag_messages().empty() || Shown_diag_messages().back().text.find("DAC") == std::string::npos);
}

TEST_F(DacTable, HeaderMessagesAndVersions) {
  // The opening only supplies the object. Each case then hands its words straight to the parser,
  // so the flash plays no part.
  Open_with({});
  struct Case {
    const char* what;
    Words words;
    const char* message;  // null: loads
  };
  Words too_large = {1, 0, 32, 1, 128, 128, 128, 128, 128, 128, 128, 128};
  Words short_words = Dac_table(32);
  // Leaves 26 words where the header asks for 27.
  short_words.pop_back();
  const Case cases[] = {
      {"unprogrammed", Words(12, 0xFFFF), "DAC_TABLE_LOAD_FAILED: DAC page is not programmed yet"},
      {"bad header word", {1, 0, 12, 1, 2, 3, 1, 2, 3, 1, 1, 4}, "DAC_TABLE_LOAD_FAILED: Invalid Header entry(s)"},
      {"bad group", {1, 0, 32, 1, 2, 3, 1, 0, 3, 1, 1, 4}, "DAC_TABLE_LOAD_FAILED: Invalid Group Entry size"},
      {"65536 words of data", too_large, "DAC_TABLE_LOAD_FAILED: Invalid DAC table size"},
      {"fewer words than the groups", short_words, "DAC_TABLE_LOAD_FAILED: Invalid DAC table size"},
      {"version 2.0 of type 32", Dac_table(32, 2, 0), "DAC_TABLE_LOAD_FAILED: Unsupported Version (2.00)"},
      {"version 1.3", Dac_table(32), nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Cleared for each case, so that the count of exactly one message belongs to this parse alone.
    Shown_diag_messages().clear();
    EXPECT_EQ(Parse_dac_table(o, c.words.data(), static_cast<int32_t>(c.words.size())), c.message ? 0 : 1);
    if (c.message) {
      ASSERT_EQ(Shown_diag_messages().size(), 1u);
      EXPECT_EQ(Shown_diag_messages()[0].text, c.message);
      EXPECT_EQ(Shown_diag_messages()[0].caption, "DIAGNOSTIC ERROR");
    } else {
      EXPECT_TRUE(Shown_diag_messages().empty());
    }
  }
  // A failed parse keeps the groups of the last good one.
  EXPECT_EQ(Parse_dac_table(o, too_large.data(), 12), 0);
  EXPECT_EQ(Group(o, 1), (Words{0x201, 0x202}));
}

TEST_F(DacTable, UnprogrammedNvramTakesTheSourceFileAndProgramsTableFive) {
  // Upper case here and lower case in the tests below: the file is found under either spelling.
  Write_host_file("GULTA_HWCONFIG.TXT", kGultaSource);
  Open_with({.load_from_src_file = true});
  EXPECT_EQ(Group(o, 2), (Words{0x301, 0x302, 0x303}));
  // The source's entries are hexadecimal without a prefix, 0101 being 0x101. Its platform 15 and
  // CCD 0 are not what gets programmed: the expected table carries type 32 and CCD 98.
  const auto table = Bytes(Dac_table(32));
  EXPECT_EQ(flash().bytes(0x40000, static_cast<uint32_t>(table.size())), table);
  // Entries count from 0, so table 5 is Entry(4). Its count is in bytes, 54 here, and the checksum
  // covers the same bytes.
  EXPECT_EQ(Entry(4).count, table.size());
  EXPECT_EQ(Entry(4).checksum, Nvram_checksum(table.data(), static_cast<int32_t>(table.size())));
  // The next open reads it from NVRAM: the source file is gone.
  Close();
  std::remove((folder_ + "/GULTA_HWCONFIG.TXT").c_str());
  // Reset after the first opening, whose programming would otherwise count in the erase check
  // below.
  flash().clear_counts();
  Open_with({.load_from_src_file = true});
  EXPECT_EQ(Group(o, 2), (Words{0x301, 0x302, 0x303}));
  EXPECT_EQ(flash().sector_erases(), 0u);  // nothing written this time
}

TEST_F(DacTable, ADamagedNvramTableIsReplacedFromTheSourceFile) {
  Words damaged = Dac_table(32);
  // Word 7 is the entry size of group 2.
  damaged[7] = 0;  // a group of entry size 0
  flash().load(0x40000, Bytes(damaged));
  // A marker byte that must survive, showing that rewriting the table stays within its own page.
  flash().load(0x50000, {0x55});  // the neighbour page
  Write_host_file("gulta_hwconfig.txt", kGultaSource);
  Open_with({.load_from_src_file = true});
  EXPECT_EQ(Group(o, 1), (Words{0x201, 0x202}));
  const auto table = Bytes(Dac_table(32));
  EXPECT_EQ(flash().bytes(0x40000, static_cast<uint32_t>(table.size())), table);
  EXPECT_EQ(flash().bytes(0x50000, 1)[0], 0x55);
}

TEST_F(DacTable, AHeaderThatCannotBeReadLoadsTheSourceButLeavesNvramAlone) {
  // Opened before the file exists and while the flash still answers, so the opening cannot load
  // the source and program it. The failure then meets only the explicit load.
  Open_with({.load_from_src_file = true});
  Write_host_file("gulta_hwconfig.txt", kGultaSource);
  flash().load(0x40000, {0x12, 0x34});
  flash().faults().no_complete = true;  // no byte ever comes back
  EXPECT_EQ(Load_dac_table(o), 1);
  flash().faults() = {};
  EXPECT_EQ(Group(o, 0).size(), 6u);
  // Unlike a blank or damaged table, one that could not be read may still be good, so it is
  // neither erased nor overwritten.
  EXPECT_EQ(flash().bytes(0x40000, 2), (std::vector<uint8_t>{0x12, 0x34}));
  EXPECT_EQ(flash().sector_erases(), 0u);
}

TEST_F(DacTable, WithoutASourceTheLoadFails) {
  Open_with({.load_from_src_file = true});
  EXPECT_EQ(Load_dac_table(o), 0);  // no table in NVRAM, no file
  // 200 characters end inside the first entry of group 1: the header and group sizes are complete,
  // but the data is not.
  Write_host_file("gulta_hwconfig.txt", std::string(kGultaSource).substr(0, 200));  // cut short
  EXPECT_EQ(Load_dac_table(o), 0);
  // With the option off, even the complete file written next must not be used.
  Diag()->load_from_src_file = 0;
  Write_host_file("gulta_hwconfig.txt", kGultaSource);
  Shown_diag_messages().clear();
  EXPECT_EQ(Load_dac_table(o), 0);
  EXPECT_TRUE(Shown_diag_messages().empty());  // an unprogrammed NVRAM table ends its source silently
}

TEST_F(DacTable, CacheFileFirstWhenItIsValid) {
  Open_with({.load_from_bin_file = true, .cache_nvram = true});
  const auto table = Bytes(Dac_table(32));
  ASSERT_EQ(Call<int32_t>(kWrite_nvram, int32_t{604}, int32_t{0}, table.data(), static_cast<int32_t>(table.size())), 1);
  ASSERT_EQ(Load_dac_table(o), 1);  // from NVRAM, which writes the cache file
  // The cache file is the table's 54 bytes plus 10 more.
  ASSERT_EQ(Host_file("bindata_4.bin").size(), 10 + table.size());
  // Blanks the table in flash, so the right groups after the second load can only have come from
  // the cache file.
  flash().load(0x40000, std::vector<uint8_t>(table.size(), 0xFF));
  flash().clear_counts();
  ASSERT_EQ(Load_dac_table(o), 1);
  EXPECT_EQ(Group(o, 3), (Words{0x401, 0x402, 0x403, 0x404}));
  EXPECT_LT(flash().accesses(), 200u);
}

class DacTableFiveGroups : public NvramHeadTest {
 protected:
  DacTableFiveGroups() : NvramHeadTest(0x2800, 171, 30) {}
};

TEST_F(DacTableFiveGroups, ReadsTheLongerHeader) {
  // The table names CCD 98 although the fixture is built with 171, and it is still expected to
  // load.
  flash().load(0x40000, Bytes(Dac_table(30)));
  Open_with({});
  EXPECT_EQ(P()->dac_entry_counts[4], 1);
  EXPECT_EQ(P()->dac_entry_sizes[4], 2);
  // The last two data words. A reader that took 12 header words would treat the fifth pair as data
  // and shift each group by two words.
  EXPECT_EQ(Group(o, 4), (Words{0x501, 0x502}));
}

}  // namespace

// The table-id rows and maps, the page info records and the cache files.
#include "heads/nvram_store.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "host_folder.h"

namespace {

// Covers the parts of the store that need no camera object: the lookup from product type and table
// id to a flash address and a page info slot, the bytes of the page info table, and the cache
// files. A page info entry ties the last two together: it describes a table as last written, is
// copied into the header of the cache file, and is compared with that header before the file is
// used.
TEST(NvramTableIds, MapsAndSlotsByProductType) {
  struct Case {
    int32_t type, id;
    int32_t known;
    int32_t address;
    int32_t slot;
  };
  // Address and slot are separate answers. Type 26 id 1 has an address but no slot. On type 29 the
  // ids from 371 up have small addresses and the slots 8 to 10, which are no flash pages, and 375
  // and 376 share slot 10.
  const Case cases[] = {
      {32, 2, 1, 0x30000, 3},   {32, 601, 1, 0x30000, 3}, {32, 604, 1, 0x40000, 4}, {32, 602, 1, 0x10000, 1},
      {32, 603, 1, 0x20000, 2}, {32, 201, 0, 0, -1},      {27, 601, 0, 0, -1},      {27, 1, 1, 0x00000, 0},
      {27, 6, 1, 0x60000, 6},   {27, 90, 1, 0x00000, 0},  {27, 97, 1, 0x70000, 7},  {27, 98, 0, 0, -1},
      {28, 205, 1, 0x50000, 5}, {35, 204, 1, 0x40000, 4}, {35, 205, 1, 0x50000, 5}, {30, 205, 0, 0, -1},
      {29, 372, 1, 0x1000, 9},  {29, 375, 1, 0x1C00, 10}, {29, 371, 1, 0x0000, 8},  {29, 376, 1, 0x1400, 10},
      {32, 372, 0, 0, -1},      {31, 501, 1, 0x30000, 3}, {36, 504, 1, 0x40000, 4}, {33, 701, 1, 0x30000, 3},
      {34, 804, 1, 0x40000, 4}, {30, 401, 1, 0x30000, 3}, {26, 1, 1, 0x00000, -1},  {37, 2, 1, 0x30000, -1},
      {29, 5, 1, 0x40000, 4},   {32, 7, 0, 0, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "type " << c.type << " id " << c.id);
    int32_t address = -1;
    EXPECT_EQ(Map_nvram_table_id_by_type(c.type, c.id, &address), c.known);
    if (c.known) {
      EXPECT_EQ(address, c.address);
    }
    EXPECT_EQ(Get_nvram_table_page(c.type, c.id), c.slot);
  }
  int32_t a = 0;
  // The family maps are separate: id 201 is found by Dasku and refused by Gulta and Common.
  EXPECT_EQ(Map_nvram_table_id_Gulta(601, &a), 1);
  EXPECT_EQ(Map_nvram_table_id_Gulta(201, &a), 0);
  EXPECT_EQ(Map_nvram_table_id_Dasku(201, &a), 1);
  EXPECT_EQ(Map_nvram_table_id_Common(201, &a), 0);
  EXPECT_EQ(Map_nvram_table_id_Yarvane(373, &a), 1);
  EXPECT_EQ(a, 0x1400);
}

TEST(NvramTableIds, EveryCommandRowsSlotIsItsPage) {
  int32_t n = 0;
  const Nvram_table_row* rows = Nvram_table_rows(&n);
  for (int32_t i = 0; i < n; ++i) {
    const Nvram_table_row& r = rows[i];
    // Checked only for command rows without a generic id, whose slot must be address / 0x10000:
    // 0x40000 gives 4.
    if (r.route != Nvram_route::Command || r.generic_id != 0) continue;
    EXPECT_EQ(r.slot, Get_nvram_page_of_address(r.address)) << r.id;
  }
  EXPECT_EQ(Get_nvram_page_of_address(0x30000), 3);
  EXPECT_EQ(Get_nvram_page_of_address(0x30001), -1);
  EXPECT_EQ(Get_nvram_page_of_address(0x80000), -1);
  // -0x10000 is a multiple of the page size too, so the sign needs its own refusal.
  EXPECT_EQ(Get_nvram_page_of_address(-0x10000), -1);
}

TEST(NvramTableIds, LogNames) {
  EXPECT_STREQ(Get_nvram_table_name(1), "CAMERA_STATUS ");
  EXPECT_STREQ(Get_nvram_table_name(5), "DAC_OFFSETS   ");
  EXPECT_STREQ(Get_nvram_table_name(205), "DK_EMGAIN_TBLE");
  EXPECT_STREQ(Get_nvram_table_name(704), "Z1_DAC_OFFSETS");
  EXPECT_STREQ(Get_nvram_table_name(601), "KF_CAMERA_DEFS");
  EXPECT_STREQ(Get_nvram_table_name(801), "?");
  EXPECT_STREQ(Get_nvram_table_name(6), "?");
  EXPECT_STREQ(Get_nvram_table_name(97), "?");
  EXPECT_STREQ(Get_nvram_table_name(12345), "?");
  int32_t n = 0;
  const Nvram_table_row* rows = Nvram_table_rows(&n);
  for (int32_t i = 0; i < n; ++i) {
    const size_t len = std::strlen(rows[i].name);
    // A name is either empty or padded with blanks to 14 characters, as "CAMERA_STATUS " is by
    // one.
    EXPECT_TRUE(len == 0 || len == 14) << rows[i].id;
  }
}

TEST(NvramPageInfo, ChecksumAndRecords) {
  const uint8_t data[] = {0x01, 0x02, 0x10, 0x20, 0xFF};
  // Words are taken low byte first and combined by exclusive or: 0x0201 ^ 0x2010 is 0x2211.
  EXPECT_EQ(Nvram_checksum(data, 5), 0x0201 ^ 0x2010);  // the odd last byte does not count
  EXPECT_EQ(Nvram_checksum(data, 0), 0);

  std::vector<uint8_t> table(kNvramPageInfoBytes, 0xFF);
  table[8] = 0x12;  // reserved words stay as read
  table[16 + 16 * 4 + 12] = 0x34;  // and the last 6 bytes of an entry
  // Recording slot 4 also writes the header and entry 6, the table's own entry, which takes the
  // fixed mark 0x900D, the length 192 and the same date and time. 192 is the 16-byte header plus
  // 11 entries of 16 bytes.
  Record_page_info_entry(table.data(), 4, {0xBEEF, 70, 0x5A21, 0x6000});
  EXPECT_EQ(std::vector<uint8_t>(table.begin(), table.begin() + 10),
            (std::vector<uint8_t>{1, 0, 0, 0, 11, 0, 16, 0, 0x12, 0xFF}));
  EXPECT_EQ(Get_page_info_entry(table.data(), 4), (Nvram_page_info_entry{0xBEEF, 70, 0x5A21, 0x6000}));
  EXPECT_EQ(table[16 + 16 * 4 + 12], 0x34);
  EXPECT_EQ(Get_page_info_entry(table.data(), 6), (Nvram_page_info_entry{0x900D, 192, 0x5A21, 0x6000}));
  EXPECT_FALSE(Is_page_info_entry_valid(Get_page_info_entry(table.data(), 3)));  // erased

  struct Case {
    Nvram_page_info_entry e;
    bool valid;
  };
  // The count must not be 0 or 0xFFFFFFFF, the date not 0 or 0xFFFF, the time not 0xFFFF. A time
  // of 0 is valid, and the checksum does not decide: 0xFFFF passes.
  const Case cases[] = {{{1, 1, 1, 0}, true},       {{1, 0, 1, 0}, false},      {{1, 0xFFFFFFFF, 1, 0}, false},
                        {{1, 1, 0, 0}, false},      {{1, 1, 0xFFFF, 0}, false}, {{1, 1, 1, 0xFFFF}, false},
                        {{0xFFFF, 65534, 1, 1}, true}};
  for (const Case& c : cases) EXPECT_EQ(Is_page_info_entry_valid(c.e), c.valid) << c.e.count << " " << c.e.date;
}

TEST(NvramCacheFiles, ValidOnlyWhileTheEntryIsUnchanged) {
  Host_folder host;
  EXPECT_STREQ(Get_nvram_cache_file_name(0), "bindata_0.bin");
  EXPECT_STREQ(Get_nvram_cache_file_name(10), "bindata_10.bin");
  EXPECT_EQ(Get_nvram_cache_file_name(11), nullptr);
  EXPECT_EQ(Get_nvram_cache_file_name(-1), nullptr);

  const std::vector<uint8_t> data = {1, 2, 3, 4, 5, 6};
  const Nvram_page_info_entry entry{0x0703, 6, 0x5A21, 0x6001};
  ASSERT_EQ(Write_nvram_cache_file(4, entry, data.data(), 6), 1);
  const std::string file = host.read("bindata_4.bin");
  // The 10-byte header holds checksum, count, date and time, low byte first, and the data follows.
  // The length 16 is given because the text contains zero bytes.
  EXPECT_EQ(file, std::string("\x03\x07\x06\x00\x00\x00\x21\x5A\x01\x60\x01\x02\x03\x04\x05\x06", 16));
  int32_t count = 0;
  EXPECT_EQ(Check_nvram_cache_file(4, entry, &count), 1);
  EXPECT_EQ(count, 6);
  Nvram_page_info_entry newer = entry;
  // One changed field is enough to make the file stale, even with the same count and checksum.
  newer.date = 0x5A22;
  EXPECT_EQ(Check_nvram_cache_file(4, newer, &count), 0);
  EXPECT_EQ(Check_nvram_cache_file(3, entry, &count), 0);  // no file
  EXPECT_EQ(Check_nvram_cache_file(4, {}, &count), 0);     // an invalid entry validates nothing

  std::vector<uint8_t> buf(8, 0xEE);
  ASSERT_EQ(Read_nvram_cache_file(4, buf.data(), 8, &count), 1);
  EXPECT_EQ(std::vector<uint8_t>(buf.begin(), buf.begin() + 6), data);
  EXPECT_EQ(buf[6], 0xEE);
}

TEST(NvramCacheFiles, CountsAreCheckedAgainstTheBufferAndTheFile) {
  Host_folder host;
  const std::vector<uint8_t> data(3000, 0x42);
  // More data than the caller's buffer: refused, nothing written past it.
  ASSERT_EQ(Write_nvram_cache_file(0, {1, 3000, 1, 1}, data.data(), 3000), 1);
  // 16 guard bytes follow the 2048 that the call is told of.
  std::vector<uint8_t> buf(2048 + 16, 0xEE);
  int32_t count = -1;
  EXPECT_EQ(Read_nvram_cache_file(0, buf.data(), 2048, &count), 0);
  EXPECT_EQ(count, -1);
  EXPECT_EQ(buf[2048], 0xEE);
  // A file shorter than its byte count.
  host.write("bindata_1.bin", std::string("\x00\x00\x10\x00\x00\x00\x01\x00\x01\x00" "abc", 13));
  // The header promises 0x10 = 16 data bytes, but only 3 follow it.
  EXPECT_EQ(Read_nvram_cache_file(1, buf.data(), 2048, &count), 0);
  // A header longer than the data given is never written.
  EXPECT_EQ(Write_nvram_cache_file(2, {1, 100, 1, 1}, data.data(), 99), 0);
  EXPECT_FALSE(host.exists("bindata_2.bin"));
  EXPECT_EQ(Write_nvram_cache_file(11, {1, 1, 1, 1}, data.data(), 1), 0);
}

}  // namespace

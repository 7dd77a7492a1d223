// The NVRAM page store of a camera-head object on the simulated head: the
// table slots by product type, the page info table, the erases, the cache
// files and the legacy status page.
#include <gtest/gtest.h>

#include "core/registers.h"
#include "heads/nvram_access.h"
#include "nvram_head_fixture.h"

namespace {

// Runs the page store through a camera-head object on the simulated head, partly through the
// object's read and write slots, partly by direct calls that take the object. Opening the head
// already loads the legacy page, so flash content meant for the open has to be loaded before
// Open_with. A successful write through the slot is also recorded in the page info table on page
// 6, and that entry later decides whether a cache file may replace a read. clear_counts just
// before a step makes accesses() count that step alone.
class NvramStore : public NvramHeadTest {};
// The legacy page alone, on a type whose family adds no tables or sensor set-up.
class NvramStoreLegacy : public NvramHeadTest {
 protected:
  NvramStoreLegacy() : NvramHeadTest(0x3800, 95, 33) {}
  void SetUp() override {
    NvramHeadTest::SetUp();
    Use_plain_family(33, 0x3800, 95);
  }
};

TEST_F(NvramStore, SlotsReadAndWriteTheTablesOfTheType) {
  Open_with({});
  struct Case {
    int32_t id;
    int32_t address;  // -1: refused
  };
  const Case cases[] = {{2, 0x30000}, {601, 0x30000}, {604, 0x40000}, {95, 0x50000}, {201, -1}, {372, -1}, {98, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    // The low byte of the id tells the two writes to 0x30000 apart: 0x02 for id 2, 0x59 for id
    // 601.
    const std::vector<uint8_t> data = {0x11, static_cast<uint8_t>(c.id), 0x33, 0x44};
    flash().clear_counts();
    EXPECT_EQ(Call<int32_t>(kWrite_nvram, c.id, int32_t{4}, data.data(), int32_t{4}), c.address >= 0 ? 1 : 0);
    if (c.address < 0) {
      EXPECT_EQ(flash().accesses(), 0u);
      continue;
    }
    EXPECT_EQ(flash().bytes(static_cast<uint32_t>(c.address) + 4, 4), data);
    std::vector<uint8_t> back(4);
    EXPECT_EQ(Call<int32_t>(kRead_nvram, c.id, int32_t{4}, back.data(), int32_t{4}), 1);
    EXPECT_EQ(back, data);
  }
}

TEST_F(NvramStore, WritesAreRecordedInThePageInfoTable) {
  os::advance_clock(3 * 3600 * 1000 + 61 * 1000);
  Open_with({});
  std::vector<uint8_t> data(70);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 7);
  ASSERT_EQ(Call<int32_t>(kWrite_nvram, int32_t{604}, int32_t{0}, data.data(), int32_t{70}), 1);
  const Nvram_page_info_entry e = Entry(4);
  EXPECT_EQ(e.checksum, Nvram_checksum(data.data(), 70));
  EXPECT_EQ(e.count, 70u);
  EXPECT_EQ(e.date, Get_packed_date());
  EXPECT_EQ(e.time, Get_packed_time());
  // Hours start at bit 11, minutes at bit 5, and seconds are halved below them: 3:01:01 gives 6144
  // + 32 + 0 = 6176.
  EXPECT_EQ(e.time, (3 << 11) | (1 << 5) | 0);
  // Entry 6 describes the table itself and gets the date and time of the latest record.
  EXPECT_EQ(Entry(6), (Nvram_page_info_entry{0x900D, 192, e.date, e.time}));
  const auto t = Page_info();
  EXPECT_EQ(std::vector<uint8_t>(t.begin(), t.begin() + 8), (std::vector<uint8_t>{1, 0, 0, 0, 11, 0, 16, 0}));
  uint16_t cs = 0, date = 0, time = 0;
  uint32_t count = 0;
  EXPECT_EQ(Read_nvram_page_info(o, 4, &cs, &count, &date, &time), 1);
  EXPECT_EQ(count, 70u);
  EXPECT_EQ(Read_nvram_page_info(o, 3, &cs, &count, &date, &time), 0);  // never written
  EXPECT_EQ(Read_nvram_page_info(o, 11, &cs, &count, &date, &time), 0);

  // The page info table written whole through the slot keeps its own mark.
  std::vector<uint8_t> table(kNvramPageInfoBytes, 0xFF);
  // Entry 6 must show 0x900D and not a computed checksum, which would be 0 for 96 equal words. The
  // other entries are taken from the data written, so entry 4 turns back into an erased one.
  ASSERT_EQ(Call<int32_t>(kWrite_nvram, int32_t{6}, int32_t{0}, table.data(), kNvramPageInfoBytes), 1);
  EXPECT_EQ(Entry(6).checksum, 0x900D);
  EXPECT_EQ(Entry(6).count, 192u);
  EXPECT_FALSE(Is_page_info_entry_valid(Entry(4)));

  // 0 and 65535 bytes are not recorded.
  ASSERT_EQ(Call<int32_t>(kWrite_nvram, int32_t{2}, int32_t{0}, data.data(), int32_t{0}), 1);
  EXPECT_FALSE(Is_page_info_entry_valid(Entry(3)));
  const std::vector<uint8_t> largest(65535, 0x5A);
  EXPECT_EQ(Write_nvram_page_info(o, 2, largest.data(), 65535), 0);
  // Id 201 has no slot on this type, so there is nowhere to record it.
  EXPECT_EQ(Write_nvram_page_info(o, 201, data.data(), 10), 0);
  EXPECT_FALSE(Is_page_info_entry_valid(Entry(3)));
  // 65534 is the largest count that is recorded.
  EXPECT_EQ(Write_nvram_page_info(o, 2, largest.data(), 65534), 1);
  EXPECT_EQ(Entry(3).count, 65534u);
}

TEST_F(NvramStore, AWriteNeverSpillsIntoTheNextTable) {
  flash().load(0x40000, {0x44});
  flash().load(0x50000, {0x55});
  Open_with({});
  // A DAC table of 0xFFFF words would run 0x10000 bytes past its page.
  const std::vector<uint8_t> big(2 * 0xFFFF, 0);
  int32_t error = 0;
  flash().clear_counts();
  // 0x1FFFE bytes from 0x40000 would end inside page 5. The length check must come before the
  // erase, or the old table would already be gone when the call fails.
  EXPECT_EQ(Call<int32_t>(kWrite_nvram, int32_t{5}, int32_t{0}, big.data(), static_cast<int32_t>(big.size())), 0);
  EXPECT_EQ(Write_nvram_by_command(o, 0x40000, big.data(), 0x10001, &error), 0);
  EXPECT_EQ(error, kNvramErrPage);
  EXPECT_EQ(flash().sector_erases(), 0u);
  EXPECT_EQ(flash().bytes(0x40000, 1)[0], 0x44);
  EXPECT_EQ(flash().bytes(0x50000, 1)[0], 0x55);
  EXPECT_FALSE(Is_page_info_entry_valid(Entry(4)));
  // An offset inside the page still erases the whole page first.
  ASSERT_EQ(Call<int32_t>(kWrite_nvram, int32_t{5}, int32_t{0x100}, big.data(), int32_t{4}), 1);
  // This byte was not part of the write and is lost all the same. A write at an offset keeps
  // nothing of the old page, so changing part of a table means writing the whole table again.
  EXPECT_EQ(flash().bytes(0x40000, 1)[0], 0xFF);
  EXPECT_EQ(flash().bytes(0x50000, 1)[0], 0x55);
}

TEST_F(NvramStore, AFailedProgrammingRecordsNoEntry) {
  Open_with({});
  // Command 0x02 programs the bytes, so the erase before it succeeds and the failure comes when
  // the old content is already gone.
  flash().faults().stall_command = 0x02;
  const uint8_t data[4] = {1, 2, 3, 4};
  int32_t error = 0;
  EXPECT_EQ(Write_nvram_by_command(o, 0x30000, data, 4, &error), 0);
  EXPECT_EQ(error, kNvramErrReady);
  EXPECT_EQ(Call<int32_t>(kWrite_nvram, int32_t{2}, int32_t{0}, data, int32_t{4}), 0);
  flash().faults() = {};
  // Without a valid entry no cache file can pass as a copy of this page.
  EXPECT_FALSE(Is_page_info_entry_valid(Entry(3)));
}

TEST_F(NvramStore, ErasesClearTheirEntries) {
  Open_with({});
  const uint8_t data[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  // The ids are not page numbers: id 2 lies on page 3 and id 5 on page 4.
  for (int32_t id : {2, 3, 4, 5})
    ASSERT_EQ(Call<int32_t>(kWrite_nvram, id, int32_t{0}, data, int32_t{8}), 1);
  ASSERT_EQ(Erase_nvram_page(o, 2), 1);  // by index
  EXPECT_FALSE(Is_page_info_entry_valid(Entry(2)));
  EXPECT_EQ(flash().bytes(0x20000, 1)[0], 0xFF);
  EXPECT_TRUE(Is_page_info_entry_valid(Entry(3)));
  ASSERT_EQ(Erase_nvram_page(o, 0x30000), 1);  // by address
  EXPECT_FALSE(Is_page_info_entry_valid(Entry(3)));
  EXPECT_TRUE(Is_page_info_entry_valid(Entry(4)));
  // Page 6 holds the page info table, so erasing it forgets the entries of tables whose own pages
  // are untouched.
  ASSERT_EQ(Erase_nvram_page(o, 6), 1);  // a fresh table: header and entry 6 only
  EXPECT_FALSE(Is_page_info_entry_valid(Entry(4)));
  EXPECT_EQ(Entry(6).checksum, 0x900D);
  EXPECT_EQ(Page_info()[4], 11);
  ASSERT_EQ(Erase_nvram_bulk(o), 1);
  // The bulk erase still runs when the call returns; the flash finishes it.
  EXPECT_EQ(flash().bulk_erases(), 1u);
  // Unlike the erase of page 6, the bulk erase writes no new table, so even entry 6 is invalid.
  for (int32_t slot = 0; slot < kNvramPageInfoSlots; ++slot) EXPECT_FALSE(Is_page_info_entry_valid(Entry(slot)));
}

TEST_F(NvramStoreLegacy, LegacyPageGivesSetPointsAndSerialNumber) {
  // The page has to be in the flash before Open_with, since the open reads it. Leading blanks of
  // the text are skipped, and the next blank ends the serial number, which drops the X.
  flash().load(0, Legacy_page().real(0x2038, -55.0).real(0x20C6, 1.5).text(0xE006, "   AB123 X").bytes());
  Open_with({});
  EXPECT_EQ(P()->temp_setpoint, -55.0);
  EXPECT_EQ(P()->temp_default_setpoint, -55.0);
  EXPECT_EQ(P()->temp_offset, 1.5);
  EXPECT_STREQ(o->serial_number_text, "AB123");
  EXPECT_TRUE(Shown_diag_messages().empty());
}

TEST_F(NvramStore, LegacyPageWithoutItemsTakesTheDefaults) {
  // The text starts with 23 blanks, two more than are skipped, so a blank still comes first and
  // the serial number ends up empty.
  flash().load(0, Legacy_page().text(0xE006, std::string(23, ' ') + "LONGSERIALNUMBERTEXT12345").bytes());
  Open_with({});
  Parameter_info info{};
  // Parameter 333 supplies the default that becomes the set point when item 0x2038 is absent.
  ASSERT_EQ(Call<int32_t>(kIsAvail, int32_t{333}, &info), 1);
  EXPECT_EQ(P()->temp_setpoint, info.default_value);
  EXPECT_EQ(P()->temp_offset, 0.0);
  // 21 leading blanks at most are skipped; the rest is cut to the 24-byte
  // text and 20 characters.
  EXPECT_STREQ(o->serial_number_text, "");
}

TEST_F(NvramStoreLegacy, AMissingLegacyPageIsReportedAndChangesNothing) {
  // Opened by hand and not with Open_with, so that old values can be set between the creation and
  // the open.
  Create(type_);
  std::strcpy(o->serial_number_text, "OLD");
  P()->temp_setpoint = 7.0;
  ASSERT_EQ(Call<int32_t>(kSet_interface_type, kInterfaceGige, int32_t{1}), 1);
  ASSERT_FALSE(Shown_diag_messages().empty());
  EXPECT_EQ(Shown_diag_messages().front().text, "Reading NVRAM for basic defaults settings FAILED");
  EXPECT_STREQ(o->serial_number_text, "OLD");
  EXPECT_EQ(P()->temp_setpoint, 7.0);
  int32_t error = 0;
  EXPECT_EQ(Read_nvram_info_with_error(o, &error), 0);
  EXPECT_EQ(error, 64);
}

TEST_F(NvramStore, LegacyPageCacheIsWrittenThenReadWhileValid) {
  const auto page = Legacy_page().real(0x2038, -20.0).text(0xE006, "SN42").bytes();
  flash().load(0, page);
  Open_with({.load_from_bin_file = true, .cache_nvram = true});
  // The page must have a page-info entry for a cache file to validate.
  ASSERT_EQ(Call<int32_t>(kWrite_nvram, int32_t{1}, int32_t{0}, page.data(), static_cast<int32_t>(page.size())), 1);
  ASSERT_EQ(Read_nvram_info_with_error(o, nullptr), 1);
  ASSERT_TRUE(Host_file("bindata_0.bin").size() == 10 + page.size());

  flash().clear_counts();
  // Loading the flash directly leaves the page info entry unchanged, so the file still counts as
  // valid. A read of the flash itself would find only 0xFF and fail.
  flash().load(0, std::vector<uint8_t>(page.size(), 0xFF));  // NVRAM not read: the cache serves
  std::strcpy(o->serial_number_text, "");
  ASSERT_EQ(Read_nvram_info_with_error(o, nullptr), 1);
  EXPECT_STREQ(o->serial_number_text, "SN42");
  const uint32_t cached_accesses = flash().accesses();
  EXPECT_LT(cached_accesses, 200u);  // the 16-byte entry only

  // A changed entry: the file is stale, the page comes from NVRAM and the
  // file is written again.
  const auto newer = Legacy_page().real(0x2038, -20.0).text(0xE006, "SN43").bytes();
  // A day later the new entry carries another date, which alone makes the old file stale.
  os::advance_clock(24u * 3600 * 1000);
  ASSERT_EQ(Call<int32_t>(kWrite_nvram, int32_t{1}, int32_t{0}, newer.data(), static_cast<int32_t>(newer.size())), 1);
  flash().clear_counts();
  ASSERT_EQ(Read_nvram_info_with_error(o, nullptr), 1);
  EXPECT_STREQ(o->serial_number_text, "SN43");
  EXPECT_GT(flash().accesses(), cached_accesses);
  EXPECT_NE(Host_file("bindata_0.bin").find("SN43"), std::string::npos);
}

TEST_F(NvramStore, WithoutLoadFromBinFileNoCacheFileIsReadOrWritten) {
  const auto page = Legacy_page().text(0xE006, "SN1").bytes();
  flash().load(0, page);
  // load_from_bin_file governs both directions: with it off, cache_nvram writes no file and the
  // header check answers 0 although a valid entry exists.
  Open_with({.load_from_bin_file = false, .cache_nvram = true});
  ASSERT_EQ(Call<int32_t>(kWrite_nvram, int32_t{1}, int32_t{0}, page.data(), static_cast<int32_t>(page.size())), 1);
  ASSERT_EQ(Read_nvram_info_with_error(o, nullptr), 1);
  EXPECT_TRUE(Host_file("bindata_0.bin").empty());
  int32_t count = 0;
  EXPECT_EQ(Read_nvram_cache_header(o, 1, &count), 0);
}

TEST_F(NvramStore, ACacheFileLongerThanThePageBufferIsRefused) {
  // Eleven filler items hold 2100 bytes plus 11 * 3 for their heads; with the 8-byte page header
  // the page has 2141 bytes.
  const auto page = Legacy_page().filler(2100).bytes();  // a page longer than 2048 bytes
  Open_with({.load_from_bin_file = true});
  // A cache file of 3000 bytes whose header matches the NVRAM entry.
  std::vector<uint8_t> data(3000, 0x5A);
  std::memcpy(data.data(), page.data(), 8);
  // Entry and file are made to agree on a count of 3000, so the header check passes and the buffer
  // limit has to refuse the file. The checksum 0x1234 does no harm, because the header is compared
  // with the entry and not with the data.
  ASSERT_EQ(Store_nvram_page_info_entry(o, 0, 0x1234, 3000, Get_packed_date(), Get_packed_time()), 1);
  ASSERT_EQ(Write_nvram_cache(o, 1, data.data(), 3000), 1);
  int32_t count = 0;
  EXPECT_EQ(Read_nvram_cache_header(o, 1, &count), 1);
  EXPECT_EQ(count, 3000);
  std::vector<uint8_t> buffer(kNvramPageBytes + 64, 0xEE);
  EXPECT_EQ(Read_status_page_from_cache(o, buffer.data()), 0);
  EXPECT_EQ(buffer[kNvramPageBytes], 0xEE);
  // And the page in NVRAM itself is refused by its length.
  flash().load(0, page);
  int32_t error = 0;
  EXPECT_EQ(Read_nvram_info_with_error(o, &error), 0);
  EXPECT_EQ(error, 64);
}

TEST_F(NvramStore, DoNotLoadSkipsEveryTable) {
  flash().load(0, Legacy_page().text(0xE006, "SN9").bytes());
  // The page in the flash is well formed, so an empty serial number shows that the load was
  // skipped.
  Open_with({.do_not_load = true});
  EXPECT_STREQ(o->serial_number_text, "");
  ASSERT_FALSE(Shown_diag_messages().empty());
  EXPECT_EQ(Shown_diag_messages().back().text,
            "Constants and Tables are not loaded from NVRAM.\n(If it is not intended, check QuellDiag.ini)");
  EXPECT_EQ(flash().reads(110), 0u);
}

TEST_F(NvramStore, DemoInterfaceAnswersWithoutAccess) {
  Create(type_);
  ASSERT_EQ(Call<int32_t>(kSet_interface_type, kInterfaceDemo, int32_t{0}), 1);
  uint8_t buf[4] = {};
  EXPECT_EQ(Call<int32_t>(kWrite_nvram, int32_t{2}, int32_t{0}, buf, int32_t{4}), 1);
  EXPECT_EQ(Call<int32_t>(kRead_nvram, int32_t{2}, int32_t{0}, buf, int32_t{4}), 1);
  EXPECT_EQ(Call<int32_t>(kRead_nvram_info), 1);
  int32_t error = 0;
  EXPECT_EQ(Write_nvram_new_method(o, 0, buf, 4, &error), Port() != nullptr ? 1 : 0);
  EXPECT_EQ(flash().accesses(), 0u);
  EXPECT_EQ(Load_constants_and_tables_by_type(o, &error), 1);
}

TEST_F(NvramStore, NoPortGivesErrorEleven) {
  Create(type_);
  uint8_t buf[2];
  int32_t error = 0;
  EXPECT_EQ(Read_nvram_by_command(o, 0, buf, 2, &error), 0);
  EXPECT_EQ(error, kNvramErrNoPort);
  EXPECT_EQ(Write_nvram_by_command(o, 0, buf, 2, &error), 0);
  EXPECT_EQ(error, kNvramErrNoPort);
  // Without a port the block erase reports the page code, not kNvramErrNoPort as the command
  // transfers do.
  EXPECT_EQ(Erase_nvram_page_new_method(o, 1, 1, &error), 0);
  EXPECT_EQ(error, kNvramErrPage);
  EXPECT_EQ(Erase_nvram_bulk(o), 0);
}

TEST_F(NvramStore, BothMethodsOverThePort) {
  Open_with({});
  std::vector<uint8_t> data(300);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i);
  int32_t error = -1;
  // Written by the block method and read back by commands, so the two must agree on the byte
  // order.
  ASSERT_EQ(Write_nvram_new_method(o, 0x50000, data.data(), 300, &error), 1);
  std::vector<uint8_t> back(300);
  ASSERT_EQ(Read_nvram_by_command(o, 0x50000, back.data(), 300, &error), 1);
  EXPECT_EQ(back, data);
  o->Diag_argument_cells[4] = 0x80;  // argument 185: no busy check
  std::fill(back.begin(), back.end(), 0);
  flash().clear_counts();
  ASSERT_EQ(Read_nvram_new_method(o, 0x50000, back.data(), 300, &error), 1);
  EXPECT_EQ(back, data);
  EXPECT_EQ(flash().reads(2064), 2u);  // the ready polls of the two bursts only
}

}  // namespace

namespace {

// A Yarvane-type head: its timing-generator ids reach the family's transfer.
class NvramStoreYarvane : public NvramHeadTest {
 protected:
  NvramStoreYarvane() : NvramHeadTest(0x1800, 135, 29) {}
  // The transfer is set without naming an object and would stay in place for later tests, so it is
  // taken out here.
  void TearDown() override {
    Set_nvram_tg_transfer(nullptr);
    NvramHeadTest::TearDown();
  }
  // Static because the transfer is a lambda without captures, which has no fixture object to
  // reach.
  static inline std::vector<int32_t> tg_addresses;
};

TEST_F(NvramStoreYarvane, TimingGeneratorIdsReachTheirTransferAndSlots) {
  Open_with({});
  const uint8_t data[6] = {1, 2, 3, 4, 5, 6};
  EXPECT_EQ(Call<int32_t>(kWrite_nvram, int32_t{372}, int32_t{0}, data, int32_t{6}), 0);  // no transfer yet
  tg_addresses.clear();
  Set_nvram_tg_transfer([](Controller_object*, int32_t, int32_t address, void*, int32_t, bool) {
    tg_addresses.push_back(address);
    return int32_t{1};
  });
  flash().clear_counts();
  ASSERT_EQ(Call<int32_t>(kWrite_nvram, int32_t{372}, int32_t{2}, data, int32_t{6}), 1);
  ASSERT_EQ(Call<int32_t>(kWrite_nvram, int32_t{375}, int32_t{0}, data, int32_t{6}), 1);
  // The offset is added to the address of the table: 0x1000 + 2 and 0x1C00 + 0.
  EXPECT_EQ(tg_addresses, (std::vector<int32_t>{0x1002, 0x1C00}));
  EXPECT_EQ(Entry(9).count, 6u);
  EXPECT_EQ(Entry(10).count, 6u);
  // The two tables themselves go to the transfer, so these erases come from the page info table
  // alone.
  EXPECT_EQ(flash().sector_erases(), 2u);  // page 6 only, once per record
  // A write of the DAC offsets page shows its warning (message type 2).
  Diag()->message_switch[2 - 1] = 1;
  // Emptied so that front() below is the message of this write.
  Shown_diag_messages().clear();
  // data + 4 starts with the byte 5, the value named in the message.
  ASSERT_EQ(Call<int32_t>(kWrite_nvram, int32_t{304}, int32_t{0}, data + 4, int32_t{2}), 1);
  ASSERT_FALSE(Shown_diag_messages().empty());
  EXPECT_EQ(Shown_diag_messages().front().text, "Writing to YARVANE_DAC_OFFSETS: 0x05");
  EXPECT_EQ(Shown_diag_messages().front().caption, "DIAGNOSTIC INFORMATION");
}

}  // namespace

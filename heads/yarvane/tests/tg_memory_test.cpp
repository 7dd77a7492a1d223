// The timing-generator board memory of the Yarvane head: the byte protocol
// over 572/574 with its busy bits and write lock, the table areas, the
// items of table 371 and the EM constants kept there.
#include <gtest/gtest.h>

#include <limits>

#include "yarvane_fixture.h"

namespace {

using namespace yarvane_test;

// Revision 326 is the default because it is the lowest revision tested here that uses the write
// lock. The default argument also keeps the class default-constructible, which TEST_F needs, while
// TgLock passes a revision of its own.
class TgMemory : public YarvaneTest {
 protected:
  explicit TgMemory(uint16_t revision = 326) : YarvaneTest(Options(revision)) {}
  // Static, because it runs to make the argument of the base class, before the fixture itself
  // exists.
  static sim::YarvaneOptions Options(uint16_t revision) {
    sim::YarvaneOptions y;
    y.tg_revision = revision;
    return y;
  }
  // Sets the flags in the extension record of the open object, so Open_yarvane must come first.
  // The next memory call already works by the new flags.
  void Poll(bool write, bool read) {
    Ext()->tg_write_poll = write ? 1 : 0;
    Ext()->tg_read_poll = read ? 1 : 0;
  }
};

TEST_F(TgMemory, EachByteWritesTheAddressThenTheDataAndIsPolledUntilNotBusy) {
  Open_yarvane();
  Poll(true, false);
  // Each byte takes four reads of 574, three busy and one clear, so the two bytes below take 2 x 4
  // = 8.
  tg().set_write_busy_reads(3);
  const uint8_t data[2] = {0xA5, 0x5A};
  ASSERT_EQ(Write_tg_memory_Yarvane(o, 0x100, data, 2), 1);
  EXPECT_EQ(tg().bytes(0x100, 2), (std::vector<uint8_t>{0xA5, 0x5A}));
  const Lines expected = {W(572, 0x100), W(574, 0xA5), W(572, 0x101), W(574, 0x5A)};
  Lines pair;
  // Registers 572 and 574 are 0x23c and 0x23e in the log. Filtering both in one pass keeps the
  // order between address and data, which two Writes_of calls would lose, and drops the lock
  // writes to 518.
  for (const std::string& w : Writes())
    if (w.rfind("W 0x23c=", 0) == 0 || w.rfind("W 0x23e=", 0) == 0) pair.push_back(w);
  EXPECT_EQ(pair, expected);
  EXPECT_EQ(Reads_of(574), 8u) << "three busy reads and the one that is clear, per byte";
}

TEST_F(TgMemory, AWriteThatStaysBusyForAll512ReadsFailsAndEndsTheLoop) {
  Open_yarvane();
  Poll(true, false);
  tg().set_write_busy_reads(sim::YarvaneTgMemory::kStuck);
  const uint8_t data[3] = {1, 2, 3};
  EXPECT_EQ(Write_tg_memory_Yarvane(o, 0x200, data, 3), 0);
  // 512 is the limit for one byte. A loop that went on to the second byte would read 1024 times
  // here.
  EXPECT_EQ(Reads_of(574), 512u);
  EXPECT_EQ(Writes_of(574).size(), 1u) << "the loop ends at the first time-out";
  // The lock is set again after the failure.
  EXPECT_EQ(head->registers().peek(518) & 0x0800u, 0x0800u);
}

// Unlike a write, a read does not stop at a time-out: the byte becomes 0xFF, the next address is
// tried and the result is still 1.
TEST_F(TgMemory, AReadThatStaysBusyGivesFFAndTheReadStillSucceeds) {
  Open_yarvane();
  tg().load(0x300, {0x11, 0x22});
  Poll(false, true);
  tg().set_read_busy_reads(sim::YarvaneTgMemory::kStuck);
  uint8_t buffer[2] = {};
  EXPECT_EQ(Read_tg_memory_Yarvane(o, 0x300, buffer, 2), 1);
  EXPECT_EQ(buffer[0], 0xFF);
  EXPECT_EQ(buffer[1], 0xFF);
  EXPECT_EQ(Reads_of(574), 1024u) << "512 reads per byte";
  // A busy bit that clears: the byte is read.
  tg().set_read_busy_reads(2);
  // The 1024 reads of the first part must leave the log before the count of 6 below.
  log().clear();
  EXPECT_EQ(Read_tg_memory_Yarvane(o, 0x300, buffer, 2), 1);
  EXPECT_EQ(buffer[0], 0x11);
  EXPECT_EQ(buffer[1], 0x22);
  // Two busy reads and one clear read make three per byte. There is no further read for the data,
  // so the byte comes from the same read that shows the busy bit clear.
  EXPECT_EQ(Reads_of(574), 6u);
  EXPECT_TRUE(Writes_of(518).empty()) << "a read takes no write enable";
}

TEST_F(TgMemory, RequestsPastTheEndOrWithoutABufferTouchNoRegister) {
  Open_yarvane();
  const uint8_t data[2] = {1, 2};
  uint8_t buffer[2];
  // Two bytes from 8191 would end at 8193, one past the 8192 bytes of the memory. The one-byte
  // write at the end of this test just fits.
  EXPECT_EQ(Write_tg_memory_Yarvane(o, 8191, data, 2), 0);
  EXPECT_EQ(Read_tg_memory_Yarvane(o, 8191, buffer, 2), 0);
  EXPECT_EQ(Write_tg_memory_Yarvane(o, 0, nullptr, 2), 0);
  EXPECT_EQ(Read_tg_memory_Yarvane(o, 0, nullptr, 2), 0);
  EXPECT_EQ(Fill_tg_memory_Yarvane(o, -1, 2, 0), 0);
  EXPECT_EQ(Clear_tg_table_Yarvane(o, 377), 0);
  // Open_yarvane left the log empty, so an empty log here shows that all six calls were refused
  // before any register access. The check must stand ahead of the accepted write below.
  EXPECT_TRUE(log().lines().empty());
  // The last byte and whole areas are accepted.
  EXPECT_EQ(Write_tg_memory_Yarvane(o, 8191, data, 1), 1);
  EXPECT_EQ(tg().bytes(8191, 1), std::vector<uint8_t>{1});
}

TEST_F(TgMemory, TablesLieInTheirAreasAnd376SharesTheAreaOf373) {
  Open_yarvane();
  Ext()->tg_write_poll = 0;
  // The two fill values differ so that an overlap of the areas shows in the bytes.
  const std::vector<uint8_t> a(16, 0x73), b(8, 0x76);
  ASSERT_EQ(Call<int32_t>(kWrite_nvram, int32_t{373}, int32_t{0}, a.data(), int32_t{16}), 1);
  ASSERT_EQ(Call<int32_t>(kWrite_nvram, int32_t{376}, int32_t{0}, b.data(), int32_t{8}), 1);
  // The 8 bytes of table 376 replace the start of the 16 bytes of table 373: eight times 0x76,
  // then the eight 0x73 that were not overwritten.
  auto expected = b;
  expected.insert(expected.end(), 8, 0x73);
  EXPECT_EQ(tg().bytes(0x1400, 16), expected);
  // Table 375 starts at 0x1C00 and 1024 bytes more end at 0x2000 = 8192, so a full table also
  // reaches the last byte of the memory.
  const std::vector<uint8_t> full(1024, 0x75);
  ASSERT_EQ(Call<int32_t>(kWrite_nvram, int32_t{375}, int32_t{0}, full.data(), int32_t{1024}), 1);
  EXPECT_EQ(tg().bytes(0x1C00, 1024), full);
  std::vector<uint8_t> back(1024);
  ASSERT_EQ(Call<int32_t>(kRead_nvram, int32_t{375}, int32_t{0}, back.data(), int32_t{1024}), 1);
  EXPECT_EQ(back, full);
  // Clearing: one area, then the whole memory.
  ASSERT_EQ(Clear_tg_table_Yarvane(o, 375), 1);
  EXPECT_EQ(tg().bytes(0x1C00, 1024), std::vector<uint8_t>(1024, 0));
  // The 0x76 written through table 376 is still there, so clearing 375 stayed inside its own area.
  EXPECT_EQ(tg().bytes(0x1400, 1), std::vector<uint8_t>{0x76});
  // Table id 0 stands for the whole memory.
  ASSERT_EQ(Clear_tg_table_Yarvane(o, 0), 1);
  EXPECT_EQ(tg().bytes(0, 8192), std::vector<uint8_t>(8192, 0));
}

TEST_F(TgMemory, FlashTablesOfTheFamilyIdsReachTheFlash) {
  Open_yarvane();
  int32_t address = 0;
  ASSERT_EQ(Map_nvram_table_id_Yarvane(304, &address), 1);
  EXPECT_EQ(Write_nvram_table_Yarvane(o, 999, 0, "x", 1), 0);
  const uint8_t data[4] = {9, 8, 7, 6};
  ASSERT_EQ(Write_nvram_table_Yarvane(o, 302, 0, data, 4), 1);
  // The flash address is taken from the id mapping, not written out here, so the test holds the
  // write to the same address that Map_nvram_table_id_Yarvane gives.
  int32_t defect = 0;
  ASSERT_EQ(Map_nvram_table_id_Yarvane(302, &defect), 1);
  EXPECT_EQ(flash().bytes(static_cast<uint32_t>(defect), 4), (std::vector<uint8_t>{9, 8, 7, 6}));
  uint8_t back[4] = {};
  ASSERT_EQ(Read_nvram_table_Yarvane(o, 302, 0, back, 4), 1);
  EXPECT_EQ(back[3], 6);
}

// The write lock of register 518 by board revision.
struct Lock_case {
  uint16_t revision;
  bool refuse_data;  // the data write is refused by the link
};
class TgLock : public TgMemory, public testing::WithParamInterface<Lock_case> {
 protected:
  // GetParam can be used this early because gtest sets the parameter before it constructs the
  // fixture.
  TgLock() : TgMemory(GetParam().revision) {}
};

TEST_P(TgLock, NewerBoardsUnlockBeforeAndLockAfterEvenAfterAFailure) {
  const Lock_case& c = GetParam();
  Open_yarvane();
  Poll(false, false);
  // Bit 0x0800 is the lock. Bit 0x0001 is set as well to show that unlocking and locking change
  // the lock bit alone: 0x0801 to 0x0001 and back.
  head->registers().poke(518, 0x0801);
  // The refusal hits one data write: the fill further down sends its byte through the same
  // register and succeeds.
  if (c.refuse_data) head->refuse_write(574);
  const uint8_t data[2] = {0x42, 0x43};
  EXPECT_EQ(Write_tg_memory_Yarvane(o, 0x40, data, 2), c.refuse_data ? 0 : 1);
  EXPECT_EQ(Fill_tg_memory_Yarvane(o, 0x50, 1, 0x99), 1);
  const Lines writes = Writes_of(518);
  if (c.revision < 326) {
    EXPECT_TRUE(Accesses_of(518).empty());
    EXPECT_EQ(tg().bytes(0x40, 1), std::vector<uint8_t>{static_cast<uint8_t>(c.refuse_data ? 0 : 0x42)});
  } else {
    // Cleared before and set after: the write and then the fill.
    EXPECT_EQ(writes, (Lines{W(518, 0x0001), W(518, 0x0801), W(518, 0x0001), W(518, 0x0801)}));
    EXPECT_EQ(tg().refused_writes(), 0u) << "every byte was written unlocked";
  }
  EXPECT_EQ(tg().bytes(0x50, 1), std::vector<uint8_t>{0x99});
  // A refused data write ends the loop: the second byte is never sent.
  EXPECT_EQ(Writes_of(574).size(), c.refuse_data ? 1u : 3u);
  // A refused write is not logged. With the refusal there remain the addresses of the first byte
  // and of the fill, and the fill's data; without it, two bytes and the fill give three of each.
  EXPECT_EQ(Writes_of(572).size(), c.refuse_data ? 2u : 3u);
}

INSTANTIATE_TEST_SUITE_P(Revisions, TgLock,
                         testing::Values(Lock_case{325, false}, Lock_case{325, true}, Lock_case{326, false},
                                         Lock_case{326, true}));

TEST_F(TgMemory, WithoutTheUnlockARevision326BoardRefusesTheBytes) {
  Open_yarvane();
  Poll(false, false);
  Ext()->tg_write_enable = 0;
  head->registers().poke(518, 0x0800);
  const uint8_t data[1] = {0x42};
  // The result tells that the register writes went through, not that the board stored the byte.
  // The refusal shows only in the simulated board's own counter.
  EXPECT_EQ(Write_tg_memory_Yarvane(o, 0x40, data, 1), 1);
  EXPECT_EQ(tg().refused_writes(), 1u);
  EXPECT_TRUE(Accesses_of(518).empty());
}

// ---- Items of table 371 ----------------------------------------------------------------------

TEST_F(TgMemory, TheGpmMarkerSetsTheHoldOnlyForItsOwnValue) {
  Open_yarvane();
  Ext()->hold = 1;
  ASSERT_EQ(Write_tg_gpm_marker_Yarvane(o, kGpmMarkerHold), 1);
  EXPECT_EQ(Ext()->gpm_marker_set, 1);
  EXPECT_EQ(Word_at(80), 0xCA1B);
  ASSERT_FALSE(Writes_of(576).empty());
  // With hold set, register 576 is 0x81 without the marker and 0x01 with it.
  EXPECT_EQ(Writes_of(576).back(), W(576, 0x01)) << "the marker clears the hold bit 0x80";
  log().clear();
  ASSERT_EQ(Write_tg_gpm_marker_Yarvane(o, 0x1234), 1);
  EXPECT_EQ(Word_at(80), 0x1234);
  // A value that is neither the marker nor 0 is stored in item 80 but changes nothing else: the
  // flag keeps the 1 from the first call and 576 is not written.
  EXPECT_EQ(Ext()->gpm_marker_set, 1);
  EXPECT_TRUE(Writes_of(576).empty());
  ASSERT_EQ(Write_tg_gpm_marker_Yarvane(o, 0), 1);
  EXPECT_EQ(Ext()->gpm_marker_set, 0);
  EXPECT_EQ(Writes_of(576).back(), W(576, 0x81));
}

TEST_F(TgMemory, TheOpenWritesTheExchangeItemsAndThePollFlags) {
  // The items are filled with 0xFF before the open, so the zeros found afterwards must have been
  // written by it.
  tg().load(260, {0xFF, 0xFF});
  tg().load(3842, {0xFF, 0xFF});
  tg().load(80, {0xFF, 0xFF});
  Open_yarvane();
  EXPECT_EQ(Word_at(80), 0);
  EXPECT_EQ(Word_at(260), 0);
  EXPECT_EQ(Word_at(3842), 0);
  EXPECT_EQ(Word_at(3850), 1) << "write poll on, read poll off";
  Ext()->tg_read_poll = 1;
  ASSERT_EQ(Write_tg_poll_flags_Yarvane(o), 1);
  // Write poll is bit 1 and read poll bit 2, so both on give 3.
  EXPECT_EQ(Word_at(3850), 3);
  // The DIF flag edits bit 0x4 of the state word only.
  Put_word(260, 0x0103);
  Ext()->dif_from_file = 1;
  ASSERT_EQ(Write_tg_dif_flag_Yarvane(o), 1);
  // 0x0103 with bit 0x4 added is 0x0107; the other bits of the word must survive both directions.
  EXPECT_EQ(Word_at(260), 0x0107);
  Ext()->dif_from_file = 0;
  ASSERT_EQ(Write_tg_dif_flag_Yarvane(o), 1);
  EXPECT_EQ(Word_at(260), 0x0103);
  // At the end of the object the diagnostic, marker and flag items are 0 again.
  Put_word(3840, 7);
  Put_word(3842, 7);
  Call<int32_t>(kDestroy);
  // The object is gone after kDestroy, so the pointer must not be used again. The board memory
  // belongs to the fixture and can still be read.
  o = nullptr;
  EXPECT_EQ(Word_at(3840), 0);
  EXPECT_EQ(Word_at(3842), 0);
}

TEST_F(TgMemory, TheDifDelayAndWidthComeFromTable371OrTheFile) {
  Open_yarvane();
  Put_double(288, 12.5);
  Put_double(296, 3.25);
  double delay = 0, width = 0;
  ASSERT_EQ(Read_dif_delay_width_Yarvane(o, &delay, &width), 1);
  EXPECT_EQ(delay, 12.5);
  EXPECT_EQ(width, 3.25);
  ASSERT_EQ(Read_dif_delay_width_Yarvane(o, nullptr, &width), 1);
  Ext()->dif_from_file = 1;
  delay = width = 0;
  EXPECT_EQ(Read_dif_delay_width_Yarvane(o, &delay, &width), 0) << "no file";
  const double file[2] = {7.0, 1.5};
  // Twelve bytes hold the first double and half of the second. The temporary stream closes at the
  // end of the statement, so the file is complete before it is read.
  std::ofstream(folder_ + "/YARVANE_DIF.bin", std::ios::binary).write(reinterpret_cast<const char*>(file), 12);
  EXPECT_EQ(Read_dif_delay_width_Yarvane(o, &delay, &width), 0) << "a short file";
  // The delay is handed out as soon as it is read, so a result of 0 does not mean that both
  // outputs are unchanged.
  EXPECT_EQ(delay, 7.0);
  EXPECT_EQ(width, 0.0) << "the width stays untouched";
  std::ofstream(folder_ + "/YARVANE_DIF.bin", std::ios::binary).write(reinterpret_cast<const char*>(file), 16);
  ASSERT_EQ(Read_dif_delay_width_Yarvane(o, &delay, &width), 1);
  EXPECT_EQ(width, 1.5);
}

// ---- EM constants ------------------------------------------------------------------------------

struct Em_case {
  const char* name;
  int16_t version;  // -1: nothing written
  uint16_t law, count;
  double split;
  // Expected.
  int16_t law_loaded;
  double magnitude0, split_loaded;
  // The count in the block includes point 0, and just version 3 reads further points: count 4
  // gives 3, count 8 is cut to 4 and gives 3 too, counts 0 and 1 give none.
  int32_t points;  // points taken from the block (after point 0)
};

constexpr double kNan = std::numeric_limits<double>::quiet_NaN();
const Em_case kEmCases[] = {
    {"Version0", 0, 2, 3, 0.5, 1, kEmDefaultMagnitude, kEmDefaultSplitRatio, 0},
    {"Version4", 4, 2, 3, 0.5, 1, kEmDefaultMagnitude, kEmDefaultSplitRatio, 0},
    {"Version1KeepsLaw1", 1, 2, 3, 0.5, 1, 100.0, 0.5, 0},
    {"Version2WithLaw2", 2, 2, 3, 0.5, 2, 100.0, 0.5, 0},
    {"Version3Count1", 3, 1, 1, 0.5, 1, 100.0, 0.5, 0},
    {"Version3Count4", 3, 1, 4, 0.5, 1, 100.0, 0.5, 3},
    {"Version3Count8IsLimitedTo4", 3, 1, 8, 0.5, 1, 100.0, 0.5, 3},
    {"Version3Count0ReadsNoPoint", 3, 1, 0, 0.5, 1, 100.0, 0.5, 0},
    {"SplitRatioNotANumber", 2, 1, 1, kNan, 1, 100.0, kEmDefaultSplitRatio, 0},
    {"SplitRatioAboveOne", 2, 1, 1, 1.5, 1, 100.0, kEmDefaultSplitRatio, 0},
    {"SplitRatioZero", 2, 1, 1, 0.0, 1, 100.0, kEmDefaultSplitRatio, 0},
};

class EmConstants : public TgMemory, public testing::WithParamInterface<Em_case> {};

TEST_P(EmConstants, ByVersion) {
  const Em_case& c = GetParam();
  Open_yarvane();
  Put_word(512, static_cast<uint16_t>(c.version));
  Put_word(514, c.law);
  Put_word(516, c.count);
  Put_double(520, 100.0);
  Put_double(528, 200.0);
  Put_double(536, c.split);
  // More pairs are written than may be read, each with its index in the value, so a wrong offset
  // or a missed limit shows as a wrong number.
  for (int i = 0; i < 7; ++i) {
    Put_double(560 + 16 * i, 1000.0 + i);
    Put_double(568 + 16 * i, 2000.0 + i);
  }
  // No block holds -1.0, so a point that still has it was not touched by the load.
  for (int i = 0; i < kEmPoints; ++i) Ext()->em_magnitude[i] = Ext()->em_offset[i] = -1.0;
  Ext()->em_constants_version = 9;
  // An unknown version is no failure: the result is 1 and the defaults are loaded.
  ASSERT_EQ(Load_em_constants_Yarvane(o), 1);
  EXPECT_EQ(Ext()->em_gain_law, c.law_loaded);
  EXPECT_EQ(Ext()->em_magnitude[0], c.magnitude0);
  EXPECT_EQ(Csc()->split_ratio, c.split_loaded);
  const bool valid = c.version >= 1 && c.version <= 3;
  EXPECT_EQ(Ext()->em_constants_version, valid ? c.version : 9) << "an invalid block leaves the version";
  EXPECT_EQ(Ext()->em_offset[0], valid ? 200.0 : kEmDefaultOffset);
  for (int i = 1; i < kEmPoints; ++i) {
    // Point i comes from pair i - 1 of the block, since point 0 has its own place at 520 and 528:
    // point 1 is 1000, point 3 is 1002.
    EXPECT_EQ(Ext()->em_magnitude[i], i <= c.points ? 1000.0 + (i - 1) : -1.0) << i;
    EXPECT_EQ(Ext()->em_offset[i], i <= c.points ? 2000.0 + (i - 1) : -1.0) << i;
  }
}

// gtest accepts just letters, digits and underscores in these names, and each must be unique,
// which binds the name column of kEmCases.
INSTANTIATE_TEST_SUITE_P(Blocks, EmConstants, testing::ValuesIn(kEmCases),
                         [](const testing::TestParamInfo<Em_case>& i) { return std::string(i.param.name); });

TEST_F(TgMemory, EmConstantsNeedBothRecords) {
  Open_yarvane();
  void* csc = P()->csc_record;
  P()->csc_record = nullptr;
  EXPECT_EQ(Load_em_constants_Yarvane(o), 0);
  // The record is put back so that the object is whole again when the fixture takes it down.
  P()->csc_record = csc;
}

}  // namespace

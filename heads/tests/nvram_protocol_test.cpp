// The command and block methods against the simulated flash: the register
// sequences, the flash content after each transfer and the faults.
#include "heads/nvram_protocol.h"

#include <gtest/gtest.h>

#include <numeric>

#include "nvram_flash_bus.h"

namespace {

// Runs the command and block transfer functions on a bare bus, with no camera object: the
// fixture's bus hands each register access to the simulated flash and notes it in fb.log. A test
// places bytes in the flash directly, which leaves no log entry, runs a transfer, then compares
// return value, error code, log and flash content. The poll count is shared by the tests, so the
// one that changes it sets it back to 10000.
std::vector<uint8_t> counting(size_t n, uint8_t first = 1) {
  std::vector<uint8_t> v(n);
  // The values are bytes and wrap after 255: counting(301, 7) holds 0 at index 249.
  std::iota(v.begin(), v.end(), first);
  return v;
}

class NvramProtocol : public ::testing::Test {
 protected:
  void SetUp() override { fb.flash.set_busy_reads(2); }
  Flash_bus fb;
  // fb must stay declared above bus: the initializer calls fb.bus(), which stores pointers to fb
  // and to its stamps array.
  Nvram_bus bus = fb.bus();
  int32_t error = -7;
};

TEST_F(NvramProtocol, TwoByteReadSendsCommandAddressAndClocksEachByte) {
  fb.flash.load(0x030010, {0xAB, 0xCD});
  // The third byte lies past the two requested and must keep its 0x5A.
  uint8_t buf[3] = {0, 0, 0x5A};
  ASSERT_EQ(Nvram_command_read(bus, 0x030010, buf, 2, &error), 1);
  EXPECT_EQ(error, 0);
  EXPECT_EQ(buf[0], 0xAB);
  EXPECT_EQ(buf[1], 0xCD);
  EXPECT_EQ(buf[2], 0x5A);
  // Each byte goes out as 0x8000 plus its value and is complete when the read shows bit 15. The
  // first 0x8003 is the read command, the second the high byte of address 0x030010, followed by
  // 0x8000 and 0x8010. Each further 0x8000 clocks one data byte in, found in the low byte of the
  // answer: 0x80AB gives 0xAB. A plain 0 opens and closes the command.
  const std::vector<Flash_access> expected = {
      {'w', 110, 0},      {'w', 110, 0x8003}, {'r', 110, 0x80FF}, {'w', 110, 0x8003}, {'r', 110, 0x80FF},
      {'w', 110, 0x8000}, {'r', 110, 0x80FF}, {'w', 110, 0x8010}, {'r', 110, 0x80FF}, {'w', 110, 0x8000},
      {'r', 110, 0x80AB}, {'w', 110, 0x8000}, {'r', 110, 0x80CD}, {'w', 110, 0},
  };
  EXPECT_EQ(fb.log, expected);
}

TEST_F(NvramProtocol, WriteAcrossAFlashPageBoundaryErasesThenProgramsBothParts) {
  fb.flash.load(0x40000, std::vector<uint8_t>(0x10000, 0x00));  // an old table on the page
  fb.flash.load(0x50000, {0x77});                                // the neighbour page
  const auto data = counting(10, 0x10);
  // The ten bytes end at 0x40103, so six fit before the 256-byte boundary at 0x40100 and four
  // follow it.
  ASSERT_EQ(Nvram_command_write(bus, 0x400FA, data.data(), 10, &error), 1);
  EXPECT_EQ(error, 0);
  EXPECT_EQ(fb.flash.sector_erases(), 1u);
  EXPECT_EQ(fb.flash.bytes(0x400FA, 10), data);
  EXPECT_EQ(fb.flash.bytes(0x40000, 1)[0], 0xFF);  // erased whole
  EXPECT_EQ(fb.flash.bytes(0x40104, 1)[0], 0xFF);
  EXPECT_EQ(fb.flash.bytes(0x50000, 1)[0], 0x77);

  // The shifted bytes: sector erase of 0x040000, then a program of 6 bytes
  // at 0x0400FA and one of 4 at 0x040100, then write disable.
  std::vector<int32_t> shifted;
  const auto w = fb.writes_to(110);
  // Drops the status polls and the zeros around the commands, which leaves command, address and
  // data bytes. This works because no address or data byte here is 0x05, which would look like a
  // poll.
  for (size_t i = 0; i < w.size(); ++i) {
    if (w[i] == 0x8005) {
      ++i;  // a status poll and the clock of its byte
    } else if (w[i] != 0) {
      shifted.push_back(w[i] & 0xFF);
    }
  }
  // Write enable 0x06 comes before the erase and again before each program, since the flash drops
  // it after each of them.
  const std::vector<int32_t> expected = {0x06, 0xD8, 0x04, 0x00, 0x00,                  // erase
                                         0x06, 0x02, 0x04, 0x00, 0xFA, 0x10, 0x11, 0x12, 0x13, 0x14, 0x15,  // first part
                                         0x06, 0x02, 0x04, 0x01, 0x00, 0x16, 0x17, 0x18, 0x19,       // from the boundary
                                         0x04};
  EXPECT_EQ(shifted, expected);
  EXPECT_EQ(fb.log.back(), (Flash_access{'w', 110, 0}));  // no command left open
}

TEST_F(NvramProtocol, ZeroByteWriteStillErasesItsPage) {
  fb.flash.load(0x20000, {1, 2, 3});
  // A null pointer is accepted with a count of 0, and the erase covers the page from its start
  // although the address is 0x100 into it.
  ASSERT_EQ(Nvram_command_write(bus, 0x20100, nullptr, 0, &error), 1);
  EXPECT_EQ(fb.flash.bytes(0x20000, 3), (std::vector<uint8_t>{0xFF, 0xFF, 0xFF}));
}

// The page argument may be an index 0 to 7, a page start address such as 0x30000 for page 3, or -1
// for the whole flash. An address inside a page, page 8 and -2 are refused.
TEST_F(NvramProtocol, EraseForms) {
  struct Case {
    int32_t page;
    int32_t result;
    int32_t erased_page;  // -1 none, 8 all
  };
  const Case cases[] = {{3, 1, 3},  {0x30000, 1, 3}, {0, 1, 0},         {7, 1, 7},         {0x70000, 1, 7},
                        {8, 0, -1}, {0x80000, 0, -1}, {0x12345, 0, -1}, {-2, 0, -1},       {-1, 1, 8}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.page);
    Flash_bus f;
    for (uint32_t p = 0; p < 8; ++p) f.flash.load(p << 16, {0});
    Nvram_bus b = f.bus();
    EXPECT_EQ(Nvram_command_erase(b, c.page, &error), c.result);
    for (int32_t p = 0; p < 8; ++p) {
      const bool erased = c.erased_page == 8 || c.erased_page == p;
      EXPECT_EQ(f.flash.bytes(static_cast<uint32_t>(p) << 16, 1)[0], erased ? 0xFF : 0x00) << p;
    }
    if (c.erased_page == -1) {
      EXPECT_TRUE(f.log.empty());
    }
    // The bulk erase returns while it still runs: no status poll.
    const auto w = f.writes_to(110);
    EXPECT_EQ(std::count(w.begin(), w.end(), 0x8005) > 0, c.erased_page >= 0 && c.erased_page < 8);
  }
  EXPECT_EQ(fb.flash.bulk_erases(), 0u);
}

TEST_F(NvramProtocol, EachMethodReadsWhatTheOtherWrote) {
  const auto a = counting(301, 7);
  // From the page start, 301 bytes split into programs of 256 and 45 bytes, and the odd count
  // makes the block read end on half a word.
  ASSERT_EQ(Nvram_command_write(bus, 0x30000, a.data(), 301, &error), 1);
  std::vector<uint8_t> back(301);
  ASSERT_EQ(Nvram_block_read(bus, 0x30000, back.data(), 301, false, &error), 1);
  EXPECT_EQ(back, a);

  const auto b = counting(513, 100);
  ASSERT_EQ(Nvram_block_write(bus, 0x50100, b.data(), 513, &error), 1);
  EXPECT_EQ(error, 0);
  std::vector<uint8_t> back2(513);
  ASSERT_EQ(Nvram_command_read(bus, 0x50100, back2.data(), 513, &error), 1);
  EXPECT_EQ(back2, b);
  EXPECT_EQ(fb.flash.bytes(0x50100 + 513, 1)[0], 0xFF);
}

TEST_F(NvramProtocol, BlockReadOfFiveBytesTakesThreeWordsAndFillsFive) {
  fb.flash.load(0x10000, {1, 2, 3, 4, 5, 6});
  uint8_t buf[8];
  std::fill(std::begin(buf), std::end(buf), 0xEE);
  ASSERT_EQ(Nvram_block_read(bus, 0x10000, buf, 5, false, &error), 1);
  // The flash holds a sixth byte, 6, which arrives with the third word but must not reach the
  // buffer.
  EXPECT_EQ(std::vector<uint8_t>(buf, buf + 8), (std::vector<uint8_t>{1, 2, 3, 4, 5, 0xEE, 0xEE, 0xEE}));
  EXPECT_EQ(fb.flash.reads(2070), 3u);
  EXPECT_EQ(fb.writes_to(2064), (std::vector<int32_t>{3}));
  EXPECT_EQ(fb.writes_to(2066), (std::vector<int32_t>{1}));
}

TEST_F(NvramProtocol, BlockReadBusyCheckAndItsSkip) {
  fb.flash.faults().block_busy_stuck = true;
  uint8_t buf[2];
  EXPECT_EQ(Nvram_block_read(bus, 0, buf, 2, false, &error), 0);
  EXPECT_EQ(error, kNvramErrBusy);
  EXPECT_TRUE(fb.writes_to(2064).empty());  // nothing read
  fb.log.clear();
  fb.flash.faults() = {};
  fb.flash.load(0, {9, 8});
  ASSERT_EQ(Nvram_block_read(bus, 0, buf, 2, true, &error), 1);
  EXPECT_EQ(fb.log.front(), (Flash_access{'w', 2066, 0}));  // starts without the busy check
  EXPECT_EQ(buf[0], 9);
}

// The setter returns the count in force after the call, so 0 and -3 give back the count they left
// unchanged.
TEST_F(NvramProtocol, PollCountIsSharedAndOnlyPositiveCountsReplaceIt) {
  EXPECT_EQ(Set_nvram_poll_count(0), 10000);
  EXPECT_EQ(Set_nvram_poll_count(5), 5);
  fb.flash.faults().block_busy_stuck = true;
  uint8_t b[2] = {1, 2};
  // The erase command goes to register 2064 first; the same register is then polled until the
  // count runs out.
  EXPECT_EQ(Nvram_block_erase(bus, 2, 0, &error), 0);
  EXPECT_EQ(error, kNvramErrEraseBusy);
  EXPECT_EQ(fb.flash.reads(2064), 6u);  // poll count + 1
  EXPECT_EQ(fb.writes_to(2064), (std::vector<int32_t>{0x4000}));
  EXPECT_EQ(Set_nvram_poll_count(-3), 5);
  EXPECT_EQ(Nvram_block_write(bus, 0x20000, b, 2, &error), 0);
  EXPECT_EQ(error, kNvramErrEraseBusy);
  fb.flash.faults() = {};
  fb.flash.set_block_busy_reads(100);  // write busy outlasts the polls
  // 100 busy answers exceed the six polls allowed, while the 3 set below fit in them.
  EXPECT_EQ(Nvram_block_write(bus, 0x20000, b, 2, &error), 0);
  EXPECT_EQ(error, kNvramErrEraseBusy);
  fb.flash.set_block_busy_reads(3);
  EXPECT_EQ(Nvram_block_write(bus, 0x20000, b, 2, &error), 1);
  fb.flash.faults().block_no_data = true;
  EXPECT_EQ(Nvram_block_read(bus, 0x20000, b, 2, true, &error), 0);
  EXPECT_EQ(error, kNvramErrNoData);
  // The count outlives this test. The checks above are EXPECTs, so a failed one still lets this
  // line run.
  Set_nvram_poll_count(10000);
}

TEST_F(NvramProtocol, BlockEraseRefusesPagesBeyondSeven) {
  EXPECT_EQ(Nvram_block_erase(bus, 8, 1, &error), 0);
  EXPECT_EQ(error, kNvramErrPage);
  EXPECT_TRUE(fb.log.empty());
  ASSERT_EQ(Nvram_block_erase(bus, 7, 1, &error), 1);
  EXPECT_EQ(fb.writes_to(2064), (std::vector<int32_t>{0x6000}));
}

TEST_F(NvramProtocol, WriteThatWouldLeaveItsPageIsRefusedBeforeAnyErase) {
  fb.flash.load(0x40000, {0x11});
  fb.flash.load(0x50000, {0x22});
  const std::vector<uint8_t> data(32, 0);
  // 0x4FFF0 + 32 is 0x50010, 16 bytes into the next page. Both methods must refuse it while the
  // old tables are still whole.
  EXPECT_EQ(Nvram_command_write(bus, 0x4FFF0, data.data(), 32, &error), 0);
  EXPECT_EQ(error, kNvramErrPage);
  EXPECT_EQ(Nvram_block_write(bus, 0x4FFF0, data.data(), 32, &error), 0);
  EXPECT_EQ(error, kNvramErrPage);
  EXPECT_TRUE(fb.log.empty());
  EXPECT_EQ(fb.flash.bytes(0x40000, 1)[0], 0x11);
  EXPECT_EQ(fb.flash.bytes(0x50000, 1)[0], 0x22);
  // Up to the very end of the page is fine.
  ASSERT_EQ(Nvram_command_write(bus, 0x4FFE0, data.data(), 32, &error), 1);
  EXPECT_EQ(fb.flash.bytes(0x50000, 1)[0], 0x22);
}

TEST_F(NvramProtocol, StatusWaitRunsAsLongAsTheFlashIsBusyAndNoLonger) {
  fb.flash.set_busy_reads(40);
  ASSERT_EQ(Wait_nvram_ready(bus, 2, &error), 1);  // nothing running yet: one poll
  EXPECT_EQ(fb.writes_to(110), (std::vector<int32_t>{0x8005, 0x8000, 0}));
  const uint8_t b = 0x42;
  ASSERT_EQ(Nvram_command_write(bus, 0x10000, &b, 1, &error), 1);
  const auto w = fb.writes_to(110);
  // The log still holds the single poll of the first wait, which makes 83 in all.
  EXPECT_EQ(std::count(w.begin(), w.end(), 0x8005), 1 + 41 + 41);  // erase and program: 40 busy + 1
}

// Faults that must end a transfer with an error, bounded, never a hang and
// never a success.
TEST_F(NvramProtocol, FaultsFailTheTransferWithTheirCode) {
  // page_erased_by_write tells what a failed write leaves behind: a stalled program comes after
  // the erase, so the old bytes are already gone.
  struct Case {
    const char* name;
    void (*arm)(sim::NvramFlash&);
    int32_t write_result, write_error, read_result, read_error;
    bool page_erased_by_write;
  };
  const Case cases[] = {
      {"busy never clears", [](sim::NvramFlash& f) { f.faults().busy_forever = true; }, 0, 110, 1, 0, false},
      {"bit 15 never comes", [](sim::NvramFlash& f) { f.faults().no_complete = true; }, 0, 110, 0, 113, false},
      {"stalls while programming", [](sim::NvramFlash& f) { f.faults().stall_command = 0x02; }, 0, 110, 1, 0,
       true},
      {"reads of -1", [](sim::NvramFlash& f) { f.faults().reads_fail = true; }, 0, 110, 0, 110, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Flash_bus f;
    f.logging = false;
    f.flash.load(0x30000, {0x5A, 0x5B});
    Nvram_bus b = f.bus();
    c.arm(f.flash);
    const uint8_t data[2] = {1, 2};
    int32_t e = -1;
    EXPECT_EQ(Nvram_command_write(b, 0x30000, data, 2, &e), c.write_result);
    EXPECT_EQ(e, c.write_error);
    EXPECT_EQ(f.flash.bytes(0x30000, 1)[0], c.page_erased_by_write ? 0xFF : 0x5A);
    uint8_t buf[2] = {0, 0};
    e = -1;
    if (c.page_erased_by_write) f.flash.load(0x30000, {0x5A, 0x5B});
    if (c.read_result == 1) f.flash.faults() = {};  // a busy flash answers no reads at all
    EXPECT_EQ(Nvram_command_read(b, 0x30000, buf, 2, &e), c.read_result);
    EXPECT_EQ(e, c.read_error);
    if (c.read_result == 0) {
      EXPECT_NE(buf[0], 0xFF);  // a failed register read is never a 0xFF byte
    } else {
      EXPECT_EQ(buf[0], 0x5A);
    }
  }
}

TEST_F(NvramProtocol, StampsFrameTheTransferOnTheClock) {
  uint8_t buf[4];
  ASSERT_EQ(Nvram_command_read(bus, 0, buf, 4, &error), 1);
  EXPECT_GE(Nvram_elapsed_ms(fb.stamps), 0);
  // From 10 s 900 ms to 12 s 100 ms is 2 * 1000 - 800 = 1200; the milliseconds difference may be
  // negative.
  const int32_t s[6] = {10, 900, 0, 12, 100, 0};
  EXPECT_EQ(Nvram_elapsed_ms(s), 1200);
}

}  // namespace

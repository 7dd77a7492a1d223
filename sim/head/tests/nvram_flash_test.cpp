// The simulated serial flash as a device: command bytes on register 110 and
// the block registers 2064..2070, driven register by register.
#include "sim/nvram_flash.h"

#include <gtest/gtest.h>

namespace {

using sim::NvramFlash;

// Shifts one byte and answers what the next read of 110 shows.
int32_t shift(NvramFlash& f, uint8_t b) {
  f.write_register(110, 0x8000 | b);
  return f.read_register(110);
}
void command(NvramFlash& f, std::initializer_list<uint8_t> bytes) {
  for (uint8_t b : bytes) shift(f, b);
  f.write_register(110, 0);
}
uint8_t status(NvramFlash& f) {
  shift(f, 0x05);
  const int32_t s = shift(f, 0x00);
  f.write_register(110, 0);
  return static_cast<uint8_t>(s);
}

TEST(NvramFlash, ByteShowsCompleteOnceThenStays) {
  NvramFlash f;
  f.load(0x030010, {0x12, 0x34});
  shift(f, 0x03);
  shift(f, 0x03);
  shift(f, 0x00);
  shift(f, 0x10);
  f.write_register(110, 0x8000);
  EXPECT_EQ(f.read_register(110), 0x8012);
  EXPECT_EQ(f.read_register(110), 0x0012);  // bit 15 clears, the byte stays
  EXPECT_EQ(shift(f, 0x00), 0x8034);
  f.write_register(110, 0);
  EXPECT_FALSE(f.chip_selected());
}

TEST(NvramFlash, ProgramNeedsWriteEnableWrapsInsideItsPageAndOnlyClearsBits) {
  NvramFlash f;
  f.set_busy_reads(0);
  command(f, {0x02, 0x00, 0x01, 0xFE, 0x11, 0x22, 0x33});  // no write enable: nothing
  EXPECT_EQ(f.bytes(0x1FE, 2), (std::vector<uint8_t>{0xFF, 0xFF}));

  command(f, {0x06});
  EXPECT_TRUE(f.write_enabled());
  command(f, {0x02, 0x00, 0x01, 0xFE, 0x11, 0x22, 0x33});
  EXPECT_FALSE(f.write_enabled());
  EXPECT_EQ(f.bytes(0x1FE, 2), (std::vector<uint8_t>{0x11, 0x22}));
  EXPECT_EQ(f.bytes(0x100, 1)[0], 0x33);  // wrapped to the start of the 256-byte page
  EXPECT_EQ(f.bytes(0x200, 1)[0], 0xFF);

  command(f, {0x06});
  command(f, {0x02, 0x00, 0x01, 0xFE, 0xF0});  // without an erase: 0x11 AND 0xF0
  EXPECT_EQ(f.bytes(0x1FE, 1)[0], 0x10);
}

TEST(NvramFlash, EraseAndBusyStatusForTheReadsTheTestSets) {
  NvramFlash f;
  f.set_busy_reads(3);
  f.load(0x20000, std::vector<uint8_t>(16, 0));
  f.load(0x30000, std::vector<uint8_t>(16, 0));
  command(f, {0x06});
  EXPECT_EQ(status(f), 0x02);
  command(f, {0xD8, 0x02, 0x12, 0x34});  // any address inside the sector
  EXPECT_EQ(f.bytes(0x20000, 1)[0], 0xFF);
  EXPECT_EQ(f.bytes(0x30000, 1)[0], 0x00);
  EXPECT_EQ(status(f), 0x01);
  command(f, {0x06});  // ignored while busy
  EXPECT_EQ(status(f), 0x01);
  EXPECT_EQ(status(f), 0x01);
  EXPECT_EQ(status(f), 0x00);

  command(f, {0x06});
  command(f, {0xC7});
  EXPECT_EQ(f.bytes(0x30000, 1)[0], 0xFF);
  EXPECT_EQ(f.sector_erases(), 1u);
  EXPECT_EQ(f.bulk_erases(), 1u);
}

TEST(NvramFlash, BlockRegistersProgramReadAndEraseWords) {
  NvramFlash f;
  f.write_register(2066, 3);
  f.write_register(2068, 0x10);  // word 0x10 = byte 0x20 of the page
  f.write_register(2070, 0x2211);
  f.write_register(2070, 0x4433);
  f.write_register(2064, 0x8002);
  EXPECT_EQ(f.read_register(2064), 0x8000);  // busy for one read
  EXPECT_EQ(f.read_register(2064), 0);
  EXPECT_EQ(f.bytes(0x30020, 4), (std::vector<uint8_t>{0x11, 0x22, 0x33, 0x44}));

  f.write_register(2068, 0x10);
  f.write_register(2064, 2);
  EXPECT_EQ(f.read_register(2064) & 0x1000, 0x1000);
  EXPECT_EQ(f.read_register(2070), 0x2211);
  EXPECT_EQ(f.read_register(2070), 0x4433);
  EXPECT_EQ(f.read_register(2064), 0);  // ready clears once the words are taken

  f.write_register(2064, 0x4000);
  EXPECT_EQ(f.read_register(2064), 0x4000);
  EXPECT_EQ(f.bytes(0x30020, 1)[0], 0xFF);
  EXPECT_EQ(f.reads(2070), 2u);
  EXPECT_EQ(f.writes(2070), 2u);
}

TEST(NvramFlash, Faults) {
  NvramFlash f;
  f.faults().no_complete = true;
  EXPECT_EQ(shift(f, 0x05) & 0x8000, 0);
  f.write_register(110, 0);
  f.faults() = {};
  f.faults().stall_command = 0x02;
  EXPECT_EQ(shift(f, 0x02) & 0x8000, 0x8000);  // the command byte itself completes
  EXPECT_EQ(shift(f, 0x00) & 0x8000, 0);
  f.write_register(110, 0);
  f.faults() = {};
  f.faults().busy_forever = true;
  for (int i = 0; i < 5; ++i) EXPECT_EQ(status(f) & 1, 1);
  f.faults() = {};
  f.faults().reads_fail = true;
  EXPECT_EQ(f.read_register(110), -1);
  EXPECT_EQ(f.read_register(2064), -1);
  f.faults() = {};
  f.faults().block_busy_stuck = true;
  EXPECT_EQ(f.read_register(2064) & 0xC000, 0xC000);
}

}  // namespace

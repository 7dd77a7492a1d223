// The head's NVRAM pages through slots 397 and 398 against the simulated
// head: where each page lies, the bounds of a page, the register-48 bracket,
// the refusals without I/O, the serial-link page and the port's own page.
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <vector>

#include "kx133/kx133_headinfo.h"
#include "kx133/kx133_registers.h"
#include "kx133_fixture.h"

namespace {

class KX133NvramPages : public KX133SimTest {
 protected:
  void SetUp() override {
    KX133SimTest::SetUp();
    Open_object();
  }
  int32_t Write(int32_t page, int32_t address, std::vector<uint8_t>& bytes) {
    return call_slot<int32_t>(o, kWrite_nvram, page, address, bytes.data(), static_cast<int32_t>(bytes.size()));
  }
  int32_t Read(int32_t page, int32_t address, std::vector<uint8_t>& bytes) {
    return call_slot<int32_t>(o, kRead_nvram, page, address, bytes.data(), static_cast<int32_t>(bytes.size()));
  }
  bool Touched_register(uint32_t reg) {
    for (const sim::LogEntry& e : log().entries())
      if (e.address == reg && e.kind != sim::Access::Request) return true;
    return false;
  }
  static std::vector<uint8_t> Counting(size_t n, uint8_t first = 1) {
    std::vector<uint8_t> v(n);
    std::iota(v.begin(), v.end(), first);
    return v;
  }
};

TEST_F(KX133NvramPages, SlotsAreTheFamilysPageRoutines) {
  EXPECT_EQ(o->slot[kWrite_nvram], reinterpret_cast<Controller_method>(&Write_nvram_KX133));
  EXPECT_EQ(o->slot[kRead_nvram], reinterpret_cast<Controller_method>(&Read_nvram_KX133));
}

// Each page lands at its device, select code and start offset.
TEST_F(KX133NvramPages, PagesLieAtTheirDevicesAndOffsets) {
  struct Case {
    int32_t page;
    uint32_t select, base;
    int32_t offset;
  } cases[] = {{1, 84, 160, 0},     {2, 4, 160, 0},      {1001, 74, 160, 0}, {1005, 74, 160, 0},
               {1006, 74, 128, 1300}, {1007, 74, 128, 0}, {1008, 74, 128, 1800}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.page);
    std::vector<uint8_t> data = Counting(40, static_cast<uint8_t>(c.page));
    ASSERT_EQ(Write(c.page, 8, data), 1);
    const std::vector<uint8_t>& cells = ctl.eeprom(c.select, c.base);
    EXPECT_TRUE(std::equal(data.begin(), data.end(), cells.begin() + c.offset + 8));
    std::vector<uint8_t> back(40, 0);
    ASSERT_EQ(Read(c.page, 8, back), 1);
    EXPECT_EQ(back, data);
  }
}

TEST_F(KX133NvramPages, ALongRequestIsCutToThePage) {
  // 1000 bytes of page 1008 are its 248 bytes at offset 1800.
  std::vector<uint8_t> data = Counting(1000);
  ASSERT_EQ(Write(1008, 0, data), 1);
  std::vector<uint8_t>& cells = ctl.eeprom(74, 128);
  EXPECT_TRUE(std::equal(data.begin(), data.begin() + 248, cells.begin() + 1800));
  EXPECT_EQ(cells[1799], 0xFF);
  std::vector<uint8_t> back(1000, 0xEE);
  ASSERT_EQ(Read(1008, 0, back), 1);
  EXPECT_TRUE(std::equal(data.begin(), data.begin() + 248, back.begin()));
  EXPECT_TRUE(std::all_of(back.begin() + 248, back.end(), [](uint8_t b) { return b == 0xEE; }));

  // Within the page the length is cut to what is left of it.
  std::vector<uint8_t> tail(300, 0x5A);
  ASSERT_EQ(Write(1008, 200, tail), 1);
  EXPECT_TRUE(std::all_of(cells.begin() + 2000, cells.end(), [](uint8_t b) { return b == 0x5A; }));
  // Page 1006 ends where page 1008's neighbour 1007 is not touched.
  std::vector<uint8_t> big(600, 0x33);
  ASSERT_EQ(Write(1006, 0, big), 1);
  EXPECT_EQ(cells[1299], 0xFF);
  EXPECT_EQ(cells[1300], 0x33);
  EXPECT_EQ(cells[1799], 0x33);
  EXPECT_EQ(cells[1800], 1);  // page 1008 as written above
}

TEST_F(KX133NvramPages, AnAddressAtOrBeyondThePageIsRefusedWithoutTouchingTheDevice) {
  struct Case {
    int32_t page, address;
  } cases[] = {{1008, 248}, {1008, 5000}, {1006, 500}, {1007, 1300}, {1, 2048}, {1001, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.page);
    SCOPED_TRACE(c.address);
    std::vector<uint8_t> data(16, 0x77);
    const size_t transfers = ctl.transfers.size();
    EXPECT_EQ(Write(c.page, c.address, data), 0);
    EXPECT_EQ(Read(c.page, c.address, data), 0);
    EXPECT_EQ(ctl.transfers.size(), transfers);
  }
  EXPECT_EQ(ctl.eeprom(74, 160)[0], 0xFF);
  // The page routine itself keeps the bound too.
  std::vector<uint8_t> data(16, 0x11);
  EXPECT_EQ(Write_nvram_page_KX133(1008, 248, data.data(), 16, 12, Object_port()), 0);
  EXPECT_EQ(Read_nvram_page_KX133(1006, 600, data.data(), 16, 12, Object_port(), nullptr), 0);
}

TEST_F(KX133NvramPages, HeadPagesAreBracketedByTheRegister48LinesPagesOneAndTwoAreNot) {
  std::vector<uint8_t> data(8, 1);
  ASSERT_EQ(Write(1001, 0, data), 1);
  EXPECT_TRUE(Touched_register(48));
  EXPECT_EQ(KX133_private(o)->register48_state, 2);
  log().clear();
  ASSERT_EQ(Read(2, 0, data), 1);
  EXPECT_FALSE(Touched_register(48));
  // The bus argument of the head pages is 12, of pages 1 and 2 it is 0.
  ASSERT_GE(ctl.transfers.size(), 2u);
  EXPECT_EQ(ctl.transfers.back().bus_argument, 0u);
  EXPECT_EQ(ctl.transfers.front().bus_argument, 12u);
}

TEST_F(KX133NvramPages, RefusedRequestsReturnZeroWithoutIo) {
  std::vector<uint8_t> data(8, 1);
  // Pages outside the table, and the read-only pages for writing.
  for (int32_t page : {0, 3, 77, 1002, 1009, 3001, 3002}) {
    SCOPED_TRACE(page);
    log().clear();
    EXPECT_EQ(Write(page, 0, data), 0);
    EXPECT_TRUE(Register_lines().empty());
  }
  for (int32_t page : {0, 1002, 4000}) {
    log().clear();
    EXPECT_EQ(Read(page, 0, data), 0);
    EXPECT_TRUE(Register_lines().empty());
  }
  // A controller before version 2 has no head pages.
  o->controller_version = 1;
  for (int32_t page : {1, 2, 1001, 1008, 3002}) {
    SCOPED_TRACE(page);
    log().clear();
    EXPECT_EQ(Read(page, 0, data), 0);
    EXPECT_TRUE(Register_lines().empty());
  }
}

TEST_F(KX133NvramPages, AHeadThatDoesNotAnswerIsNotAccessed) {
  ctl.head_alive = false;
  std::vector<uint8_t> data(8, 1);
  EXPECT_EQ(Write(1, 0, data), 0);
  EXPECT_EQ(Read(1001, 0, data), 0);
  EXPECT_TRUE(ctl.transfers.empty());
  // Only register 64 was asked.
  for (const std::string& line : Register_lines()) EXPECT_NE(line.find(" 0x40="), std::string::npos) << line;
}

TEST_F(KX133NvramPages, Page3001IsServedByTheSerialLinkNotByTheBus) {
  std::vector<uint8_t> data(16, 0);
  log().clear();
  Read(3001, 0, data);
  EXPECT_TRUE(ctl.transfers.empty());
  EXPECT_FALSE(Touched_register(38));
  // The link's EEPROM exchange went out on its data and status registers.
  EXPECT_TRUE(Touched_register(160) || Touched_register(162));
  // Page 3002 is read over the bus at select 136.
  ctl.load_eeprom(136, 160, Counting(16, 9));
  ASSERT_EQ(Read(3002, 0, data), 1);
  EXPECT_EQ(data, Counting(16, 9));
}

TEST_F(KX133NvramPages, Page501IsThePortsOwnNvramInformation) {
  std::vector<uint8_t> data(16, 0);
  EXPECT_EQ(Write(501, 0, data), 1);
  EXPECT_EQ(Read(501, 0, data), 1);
  EXPECT_TRUE(ctl.transfers.empty());
}

TEST_F(KX133NvramPages, AnObjectWithoutAPortReachesNoPageItsDemoHeadIsAlive) {
  Destroy_KX133(o);
  o = Create_controller_KX133();
  // A fresh object is on the demo interface without a port: no page is reachable.
  std::vector<uint8_t> data(8, 0);
  EXPECT_EQ(Read(1, 0, data), 0);
  EXPECT_EQ(Check_head_alive_KX133(o), 1);
}

}  // namespace

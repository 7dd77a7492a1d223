// The demo port, the I/O port and the ISA and ECP card ports.
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "port_fixture.h"

namespace {

using OtherPorts = PortTest;

TEST_F(OtherPorts, TheDemoPortAnswersEveryReadWith0x55) {
  Physical_port* p = Dorvik_Create_physical_port(15);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->device_count, 10u);
  // The four register numbers get the same answer from the word read and the byte read, so the
  // reply depends on neither register nor width.
  for (uint32_t reg : {0u, 2u, 66u, 226u}) {
    EXPECT_EQ(Dorvik_Input(p, reg), 0x55u);
    EXPECT_EQ(Dorvik_Input_Byte(p, reg), 0x55u);
  }
  EXPECT_EQ(Dorvik_Output(p, 0, 7), 1u);
  uint8_t block[6] = {};
  EXPECT_EQ(Dorvik_Input_Multiple(p, 32, block, 6), 1u);
  for (uint8_t b : block) EXPECT_EQ(b, 0x55);
  // A null buffer must be refused with 0, where the same call with a real buffer answered 1.
  EXPECT_EQ(Dorvik_Input_Multiple(p, 32, nullptr, 6), 0u);
  // Long parameters are the generic ones.
  EXPECT_EQ(Dorvik_SetLongParam(p, 30, 0x900), 1u);
  uint32_t v = 0;
  EXPECT_EQ(Dorvik_GetLongParam(p, 30, &v), 1u);
  EXPECT_EQ(v, 0x900u);
  // Id 58 is refused here, while the PCI card accepts it as a write to its register 0x208.
  EXPECT_EQ(Dorvik_SetLongParam(p, 58, 0), 0u);
  EXPECT_TRUE(sys().requests().empty()) << "no driver behind the demo port";
  EXPECT_EQ(Dorvik_Destroy(p), 1u);
  expect_nothing_left();
}

// Stands in for the machine's I/O space. Values are stored by address alone and the width goes
// just into the log, so "w770=43981/2" is a two-byte write of 0xABCD to 0x302. An address not yet
// written reads as 0.
struct IoSpace : os::IoPortHandler {
  std::vector<std::string> log;
  std::map<uint32_t, uint32_t> mem;
  uint32_t read(uint32_t a, uint32_t w) override {
    log.push_back("r" + std::to_string(a) + "/" + std::to_string(w));
    return mem[a];
  }
  void write(uint32_t a, uint32_t v, uint32_t w) override {
    log.push_back("w" + std::to_string(a) + "=" + std::to_string(v) + "/" + std::to_string(w));
    mem[a] = v;
  }
};

TEST_F(OtherPorts, TheIoPortAddressesRegistersFromItsBase) {
  auto io = std::make_shared<IoSpace>();
  os::register_io_ports(0x300, 0x20, io);
  Physical_port* p = Dorvik_Create_physical_port(1);
  Dorvik_SetUIParam(p, 30, 0x300);
  // The port adds the base from id 30 to the register: 0x300 + 2 = 0x302, which the log shows as
  // 770.
  Dorvik_Output(p, 2, 0xABCD);
  EXPECT_EQ(Dorvik_Input(p, 2), 0xABCDu);
  // A byte write keeps the low eight bits, so 0x1FF arrives as 255 at 0x304 with width 1.
  Dorvik_Output_Byte(p, 4, 0x1FF);
  EXPECT_EQ(io->log, (std::vector<std::string>{"w770=43981/2", "r770/2", "w772=255/1"}));
  Dorvik_SetUIParam(p, 30, 0x400);  // nothing there
  // Base 0x400 lies outside the registered range 0x300 to 0x31F, and a 16-bit read there gives all
  // ones.
  EXPECT_EQ(Dorvik_Input(p, 0), 0xFFFFu);
  Dorvik_Destroy(p);
  os::unregister_io_ports(0x300);
  expect_nothing_left();
}

TEST_F(OtherPorts, TaxiPortsReachTheIsaCardAtTheirIoAddress) {
  Physical_port* p = Dorvik_Create_physical_port(3);
  ASSERT_NE(p, nullptr);
  auto opens = sys().opens();
  ASSERT_EQ(opens.size(), 1u);
  EXPECT_EQ(opens[0].device, "\\\\.\\zyisadev");
  Dorvik_SetUIParam(p, 30, 0x900);
  Dorvik_Output(p, 4, 0x77);
  EXPECT_EQ(Dorvik_Input(p, 4), 0x77u);
  EXPECT_EQ(sys().isa_registers().log().lines(), (std::vector<std::string>{"W 0x904=0x77/2", "R 0x904=0x77/2"}));
  auto w = sys().requests(0xC350A484);
  ASSERT_EQ(w.size(), 1u);
  // The ISA driver is sent the full address, 0x900 + 4, where the PCI driver is sent the bare
  // register number.
  EXPECT_EQ(w[0].word(0), 0x904u);
  EXPECT_EQ(Dorvik_Destroy(p), 1u);
  expect_nothing_left();
}

TEST_F(OtherPorts, TheDriverBufferQueryAndItsRefusals) {
  Physical_port* p = Dorvik_Create_physical_port(2);
  uint32_t v = 0;
  EXPECT_EQ(Dorvik_GetLongParam(p, 31, &v), 1u);
  // The size is in pages of 4096 bytes: 8 pages give 8 << 12 = 32768.
  EXPECT_EQ(v, sys().buffer_pages() << 12);
  auto q = sys().requests(0xC350644C);
  ASSERT_EQ(q.size(), 1u);
  EXPECT_EQ(q[0].in.size(), 316u);
  EXPECT_EQ(q[0].out_size, 316u);
  sys().set_buffer_pages(0);  // the driver reports -1 as the address
  EXPECT_EQ(Dorvik_GetLongParam(p, 31, &v), 1u);
  EXPECT_EQ(v, 0u);
  Dorvik_Destroy(p);
  // The same on Windows 9x through the virtual driver.
  use_os(kOsWin9x);
  // The step above left the page count at 0, so it is set again before the second port asks.
  sys().set_buffer_pages(8);
  p = Dorvik_Create_physical_port(8);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(sys().opens().back().device, "\\\\.\\zyvxdisa");
  EXPECT_EQ(Dorvik_GetLongParam(p, 31, &v), 1u);
  EXPECT_EQ(v, 8u << 12);
  auto vq = sys().requests(0x9005);
  ASSERT_EQ(vq.size(), 1u);
  EXPECT_EQ(vq[0].in.size(), 316u);
  // Word 78 is the last of the block: 316 bytes hold 79 words.
  EXPECT_EQ(vq[0].word(78), 0u);
  Dorvik_Destroy(p);
  expect_nothing_left();
}

TEST_F(OtherPorts, TheEcpPortOnWindows9x) {
  use_os(kOsWin9x);
  Physical_port* p = Dorvik_Create_physical_port(16);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(sys().opens().back().device, "\\\\.\\zyvxdecp.vxd");
  Dorvik_Output_Byte(p, 1, 0x42);
  EXPECT_EQ(Dorvik_Input_Byte(p, 1), 0x42u);
  auto w = sys().requests(0xA001);
  ASSERT_EQ(w.size(), 1u);
  // The block holds register, value and width code; a 16-bit PCI write carries 1 in the third word
  // instead of 0.
  EXPECT_EQ(w[0].word(0), 1u);
  EXPECT_EQ(w[0].word(1), 0x42u);
  EXPECT_EQ(w[0].word(2), 0u) << "byte width code";
  Dorvik_Destroy(p);
  expect_nothing_left();
}

}  // namespace

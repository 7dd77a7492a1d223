// The PCI initiator card through the exports, over the simulated card and
// its drivers.
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "port_fixture.h"

namespace {

// A controller on the card's link: keeps what it is written; register 226
// (mailbox status) reads as ready.
struct Controller : sim::ControllerLink {
  std::map<uint32_t, uint32_t> regs;
  void write_register(uint32_t reg, uint32_t value, uint32_t) override { regs[reg] = value; }
  // The lookup goes through count, so reading an unknown register answers 0 without adding an
  // entry. Tests rely on that when they check that regs is empty.
  uint32_t read_register(uint32_t reg, uint32_t) override {
    // The answer is fixed, whatever was written to 226 before, so a wait for bit 7 ends at the
    // first read.
    if (reg == 226) return 0x80;
    return regs.count(reg) ? regs[reg] : 0;
  }
};

// Turns a request's input into decimal strings, one for each 32-bit word, so that a whole block
// can be compared at once. A 12-byte block gives three strings.
std::vector<std::string> words(const sim::Request& r) {
  std::vector<std::string> out;
  for (size_t i = 0; i * 4 < r.in.size(); ++i) out.push_back(std::to_string(r.word(i)));
  return out;
}

class PciPort : public PortTest {
 protected:
  // The base set-up builds the simulated system, so it has to run before the controllers can be
  // attached to its cards.
  void SetUp() override {
    PortTest::SetUp();
    sys().card(0).attach(&controller);
    sys().card(1).attach(&controller_b);
  }
  // Ports go first, while the simulated system still exists; the base tear-down then destroys it.
  void TearDown() override {
    for (Physical_port* p : ports) Dorvik_Destroy(p);
    PortTest::TearDown();
  }
  // Creates a port and leaves its destruction to TearDown. A test must not destroy such a port
  // itself, or it would be destroyed twice. A null result is returned but not recorded.
  Physical_port* create(uint32_t type, uint32_t board) {
    Physical_port* p = Dorvik_Create_physical_port_ex(type, board);
    if (p) ports.push_back(p);
    return p;
  }
  // Creation itself talks to the driver, so the requests and the card register log are cleared
  // afterwards and a test counts from zero. Use create directly when the requests made during
  // creation are what is being checked.
  Physical_port* port() {
    Physical_port* p = create(11, 1);
    sys().clear_requests();
    sys().card(0).registers().log().clear();
    return p;
  }
  // Returns 0xBAD if the call leaves the value alone. The call's own result is handed out just
  // when asked for, so most comparisons look at the value alone.
  uint32_t get(Physical_port* p, uint32_t id, uint32_t* result = nullptr) {
    uint32_t v = 0xBAD;
    uint32_t r = Dorvik_GetLongParam(p, id, &v);
    if (result) *result = r;
    return v;
  }
  // The cards are given plain pointers to these, so they live in the fixture and outlast the
  // simulated system, which the tear-down resets.
  Controller controller, controller_b;
  std::vector<Physical_port*> ports;
};

TEST_F(PciPort, ControllerRegistersReachTheControllerInTheOrderWritten) {
  Physical_port* p = port();
  ASSERT_NE(p, nullptr);
  // Scan-memory address 0x7E00 with strobe, register 48 into state 1, then
  // one head mailbox message: wait for 226 bit 7, data to 224, command to 226.
  Dorvik_Output(p, 34, 0x7E00 >> 8);
  Dorvik_Output(p, 36, 1);
  for (uint32_t v : {2u, 0u, 1u}) Dorvik_Output(p, 48, v);
  EXPECT_EQ(Dorvik_Input(p, 226) & 0x80, 0x80u);
  Dorvik_Output(p, 224, 29);
  Dorvik_Output(p, 226, 29);
  // The log shows registers and values in hexadecimal, then the width in bytes: register 34 with
  // 0x7E is "W 0x22=0x7e/2".
  EXPECT_EQ(sys().card(0).mailbox().log().lines(),
            (std::vector<std::string>{"W 0x22=0x7e/2", "W 0x24=0x1/2", "W 0x30=0x2/2", "W 0x30=0x0/2",
                                      "W 0x30=0x1/2", "R 0xe2=0x80/2", "W 0xe0=0x1d/2", "W 0xe2=0x1d/2"}));
  // Each write is one driver request: the 16-bit write code, register then value.
  auto writes = sys().requests(0xC350A484);
  // One write to 34, one to 36, three to 48 and one each to 224 and 226 make seven. The read of
  // 226 travels under a different code.
  ASSERT_EQ(writes.size(), 7u);
  EXPECT_EQ(writes[0].in.size(), 6u);
  EXPECT_EQ(writes[0].word(0), 34u);
  // The value follows the 4-byte register number, low byte first, which makes the request 4 + 2 =
  // 6 bytes long.
  EXPECT_EQ(writes[0].in[4] | writes[0].in[5] << 8, 0x7E);
  auto reads = sys().requests(0xC3506444);
  ASSERT_EQ(reads.size(), 1u);
  // A read sends just the register number and has room for a 2-byte answer.
  EXPECT_EQ(reads[0].in.size(), 4u);
  EXPECT_EQ(reads[0].out_size, 2u);
  EXPECT_TRUE(controller_b.regs.empty()) << "the other card saw nothing";
}

TEST_F(PciPort, BlocksMoveOneByteAnAccess) {
  Physical_port* p = port();
  const uint8_t bytes[3] = {0x70, 0x02, 0xFF};
  EXPECT_EQ(Dorvik_Output_Multiple(p, 32, bytes, 3), 1u);
  // Three bytes become three 16-bit writes to the same register; the register number does not
  // advance and bytes are not packed in pairs.
  EXPECT_EQ(sys().card(0).mailbox().log().lines(),
            (std::vector<std::string>{"W 0x20=0x70/2", "W 0x20=0x2/2", "W 0x20=0xff/2"}));
  controller.regs[32] = 0xA1B2;
  uint8_t in[3] = {};
  EXPECT_EQ(Dorvik_Input_Multiple(p, 32, in, 3), 1u);
  // The register holds 0xA1B2, and each 16-bit read stores its low byte, so the buffer fills with
  // 0xB2.
  EXPECT_EQ(in[0], 0xB2);
  EXPECT_EQ(in[2], 0xB2);
  EXPECT_EQ(sys().requests(0xC3506444).size(), 3u) << "three reads";
  EXPECT_EQ(Dorvik_Output_Multiple(p, 32, nullptr, 4), 0u) << "no buffer";
  sys().card(0).mailbox().log().clear();
  Dorvik_Output_Byte(p, 2, 0x1FF);
  EXPECT_EQ(Dorvik_Input_Byte(p, 2), 0xFFu);
  EXPECT_EQ(sys().card(0).mailbox().log().lines(), (std::vector<std::string>{"W 0x2=0xff/1", "R 0x2=0xff/1"}));
  EXPECT_EQ(sys().requests(0xC350A480).size(), 1u);
  // A byte write is a 4-byte register number and one value byte, 5 in total.
  EXPECT_EQ(sys().requests(0xC350A480)[0].in.size(), 5u);
}

TEST_F(PciPort, ASecondRegisterFamilyUsesItsOwnCodes) {
  // The flag is set before the port is created, because the family is already expected in the new
  // port two lines further on.
  sys().card(0).second_register_family = true;
  Physical_port* p = port();
  EXPECT_EQ(p->register_width_family, 3u);
  Dorvik_Output_Byte(p, 2, 7);
  Dorvik_Output(p, 2, 7);
  Dorvik_SetLongParam(p, 58, 0);  // a card register: 32-bit
  ASSERT_EQ(sys().requests(0xC3508158).size(), 1u);
  // Request length tells the widths apart in this family: 4 bytes of register number plus 1, 2 or
  // 4 bytes of value give 5, 6 and 8.
  EXPECT_EQ(sys().requests(0xC3508158)[0].in.size(), 5u);
  ASSERT_EQ(sys().requests(0xC350A55C).size(), 1u);
  EXPECT_EQ(sys().requests(0xC350A55C)[0].in.size(), 6u);
  ASSERT_EQ(sys().requests(0xC350A560).size(), 1u);
  EXPECT_EQ(sys().requests(0xC350A560)[0].in.size(), 8u);
  Dorvik_Input(p, 2);
  EXPECT_EQ(sys().requests(0xC3506550).size(), 1u);
}

TEST_F(PciPort, OnNt4TheResourceAnswerIsShortAndCarriesNoFamily) {
  use_os(kOsNt4);
  sys().card(0).second_register_family = true;
  // This uses create and not port(), since port() would clear the resource request examined below.
  Physical_port* p = create(11, 1);
  // The card has the second family, yet the 20-byte answer does not report it, and the field stays
  // 0.
  EXPECT_EQ(p->register_width_family, 0u);
  auto res = sys().requests(0xC3506400);
  ASSERT_FALSE(res.empty());
  EXPECT_EQ(res.back().out_size, 20u);
}

TEST_F(PciPort, DeviceSelectionCountAndHandle) {
  Physical_port* p = create(19, 1);
  EXPECT_EQ(get(p, 83), 2u) << "two cards";
  EXPECT_EQ(get(p, 30), sys().card(0).bar());
  EXPECT_EQ(p->interrupt_line, static_cast<int32_t>(sys().card(0).interrupt_line()));
  // Writing id 30 selects a card by its number, counted from 1. Reading the same id gives the
  // selected card's base address, not that number.
  EXPECT_EQ(Dorvik_SetUIParam(p, 30, 2), 1u);
  EXPECT_EQ(get(p, 30), sys().card(1).bar());
  EXPECT_EQ(sys().open_handles(), 1) << "the first card's device was closed";
  EXPECT_EQ(p->type_word[0], sim::kCardIdentity);
  uint32_t handle = get(p, 79);
  EXPECT_NE(handle, os::kInvalidDeviceHandle);
  // A card that is not there keeps the one selected.
  EXPECT_EQ(Dorvik_SetUIParam(p, 30, 5), 1u);
  EXPECT_EQ(get(p, 30), sys().card(1).bar());
  EXPECT_EQ(get(p, 79), handle);
  EXPECT_EQ(p->error_code, 2u);
  // The kernel driver is opened for reading and writing, shared, existing.
  auto opens = sys().opens();
  ASSERT_FALSE(opens.empty());
  // Device names count from 0, so card 2 is opened as zypci1.
  EXPECT_EQ(opens.back().device, "\\\\.\\zypci1");
  EXPECT_EQ(opens.back().how.access, os::kGenericRead | os::kGenericWrite);
  EXPECT_EQ(opens.back().how.share, os::kShareRead | os::kShareWrite);
  EXPECT_EQ(opens.back().how.creation, os::kOpenExisting);
}

TEST_F(PciPort, EachPortWritesToItsOwnCardWhicheverWasOpenedLast) {
  Physical_port* a = create(11, 1);
  Physical_port* b = create(11, 2);
  ASSERT_NE(a, b);
  Dorvik_SetUIParam(b, 30, 2);  // b opens the second card after a
  // The write through a comes after b has opened its card, so a device handle shared between ports
  // would send 0x11 to the second controller.
  Dorvik_Output(a, 0, 0x11);
  Dorvik_Output(b, 0, 0x22);
  EXPECT_EQ(controller.regs[0], 0x11u);
  EXPECT_EQ(controller_b.regs[0], 0x22u);
}

TEST_F(PciPort, CardLongParametersDriveTheCardRegisters) {
  Physical_port* p = port();
  struct Case {
    uint32_t id, value;
    std::vector<std::string> card_log;
  };
  // Pairs a parameter id and value with the card register write it must cause. Ids 48 and 58 both
  // end in register 0x208; for id 48, value 2 writes 2 and value 3 writes 0.
  const Case cases[] = {
      {37, 255, {"W 0x20c=0xff/4"}},
      {47, 0, {"W 0x210=0x0/4"}},
      {48, 2, {"W 0x208=0x2/4"}},
      {48, 3, {"W 0x208=0x0/4"}},
      {58, 0, {"W 0x208=0x0/4"}},
      {82, 255, {"W 0x204=0xff/4"}},
  };
  for (const Case& c : cases) {
    // Clearing the log for each case keeps a comparison to that case's own write.
    sys().card(0).registers().log().clear();
    EXPECT_EQ(Dorvik_SetLongParam(p, c.id, c.value), 1u) << c.id;
    EXPECT_EQ(sys().card(0).registers().log().lines(), c.card_log) << c.id;
  }
  EXPECT_EQ(get(p, 37), 255u);
  // Value 3 was written to the card as 0 but reads back as 3, so the answer is not the register's
  // content.
  EXPECT_EQ(get(p, 48), 3u);
  // With no flag raised the low half is zero and the upper half reads as ones.
  EXPECT_EQ(get(p, 82), 0xFFFF0000u) << "no flag raised";
  Dorvik_Enable_DMA_Communication(p);
  // Id 58 was set to 0 by the table above, so the 1 comes from enabling DMA.
  EXPECT_EQ(get(p, 58), 1u);
  EXPECT_EQ(sys().card(0).dma_control(), 1u);
  // Counters and restarts go to the driver as commands without data.
  sys().clear_requests();
  for (uint32_t id : {47u, 54u, 65u, 77u}) Dorvik_SetLongParam(p, id, 0);
  std::vector<uint32_t> codes;
  // Id 47 also writes card register 0x210, and that request carries data. Keeping just the
  // requests with neither input nor output leaves one command for each id, in the order the ids
  // were set.
  for (const sim::Request& r : sys().requests())
    if (r.in.empty() && r.out_size == 0) codes.push_back(r.code);
  EXPECT_EQ(codes, (std::vector<uint32_t>{0xC350A510, 0xC350A51C, 0xC350A518, 0xC350A514}));
}

TEST_F(PciPort, DriverReportItemsAsLongParameters) {
  Physical_port* p = port();
  sim::PciCard& card = sys().card(0);
  // Each item is one report; the driver counts done groups, errors and
  // overruns since its last report.
  auto fill = [&] {
    // Sets the card's counters again before each item, because a report uses up the groups, as the
    // two reads of id 64 below show: 5, then 0.
    card.groups_done = 5;
    card.error = true;
    card.overrun = true;
    card.groups_total = 9;
    card.counter_a = 3;
    card.counter_b = 4;
  };
  // Id 81 expects 36, a value that fill does not set; the other ids return what fill put on the
  // card.
  const std::pair<uint32_t, uint32_t> items[] = {{64, 5}, {76, 1}, {75, 1}, {67, 9}, {66, 3}, {78, 4}, {81, 36}};
  for (auto [id, expect] : items) {
    fill();
    EXPECT_EQ(get(p, id), expect) << id;
  }
  fill();
  EXPECT_EQ(get(p, 64), 5u);
  EXPECT_EQ(get(p, 64), 0u) << "counted since the last report";
  EXPECT_EQ(get(p, 67), 9u) << "the total stays";
  // Windows 2000 and later ask items 5 and 6 with the extended report.
  EXPECT_EQ(sys().requests(0xC350A564).size(), 2u);
  uint32_t result = 9;
  // The injected failure must reach the caller as 0, and out must keep its 77 instead of receiving
  // a half-made answer.
  sys().faults().fail(0xC3506544);
  uint32_t out = 77;
  EXPECT_EQ(Dorvik_GetLongParam(p, 81, &out), 0u) << "failed request";
  EXPECT_EQ(out, 77u);
  get(p, 55, &result);
  // The variable started at 9, so the 0 was written by the call: id 55 answers failure until a
  // group has finished.
  EXPECT_EQ(result, 0u) << "no group finished yet";
}

TEST_F(PciPort, OnNt4ItemsFiveAndSixUseTheOrdinaryReport) {
  use_os(kOsNt4);
  Physical_port* p = port();
  get(p, 66);
  get(p, 78);
  EXPECT_EQ(sys().requests(0xC350A564).size(), 0u);
  // Both items come through the ordinary 32-byte report, and the code of the extended one is not
  // used.
  EXPECT_EQ(sys().requests(0xC350A504).size(), 2u);
  EXPECT_EQ(sys().requests(0xC350A504)[0].out_size, 32u);
}

TEST_F(PciPort, DescriptorsWriteProtectionAndTheRing) {
  Physical_port* p = port();
  const uint32_t phys = sys().buffer_physical();
  Dorvik_DownLoad_PhyAdd(p, 0, phys, 16, 0, 0);
  Dorvik_DownLoad_PhyAdd(p, 1, phys + 16, 16, 0, 134);
  // A descriptor takes four card writes: index to 0x220, address to 0x224, length to 0x228 and the
  // last argument to 0x22c, here 134 = 0x86. The index goes first in both groups.
  EXPECT_EQ(sys().card(0).registers().log().lines(),
            (std::vector<std::string>{"W 0x220=0x0/4", "W 0x224=0x1f000000/4", "W 0x228=0x10/4", "W 0x22c=0x0/4",
                                      "W 0x220=0x1/4", "W 0x224=0x1f000010/4", "W 0x228=0x10/4",
                                      "W 0x22c=0x86/4"}));
  Dorvik_SetLongParam(p, 47, 0);
  Dorvik_Enable_DMA_Communication(p);
  uint8_t frame[32];
  memset(frame, 0x5A, sizeof frame);
  // The 32-byte frame fills both 16-byte descriptors, which completes the group. deliver answers 1
  // when the card took the frame.
  EXPECT_EQ(sys().deliver(0, frame, 32), 1);
  uint32_t address = 0, length = 0, status = 0, result = 0;
  EXPECT_EQ(Dorvik_UpLoad_PhyAdd(p, 1, &address, &length, &status), 1u);
  EXPECT_EQ(address, phys + 16);
  EXPECT_EQ(length, 16u);
  EXPECT_EQ(status & 1, 1u) << "complete";
  // The value 0 is the group's number and not a failure; success is in result, which is why both
  // are checked.
  EXPECT_EQ(get(p, 55, &result), 0u) << "group 0 finished";
  EXPECT_EQ(result, 1u);
  EXPECT_EQ(get(p, 82) & 0x02, 0x02u) << "new-frame flag";
  // Sequential ring: the card wrote the group and protected it; the host hands it back.
  EXPECT_EQ(sys().deliver(0, frame, 32), 0) << "overrun";
  EXPECT_EQ(get(p, 82) & 0x10, 0x10u);
  sys().card(0).registers().log().clear();
  // Clears the protection for two descriptors starting at 0. The three writes carry start, count
  // and the new state, and the card accepts a frame again afterwards.
  EXPECT_EQ(Dorvik_SetorClr_WP(p, 0, 2, 0), 1u);
  EXPECT_EQ(sys().card(0).registers().log().lines(),
            (std::vector<std::string>{"W 0x230=0x0/4", "W 0x234=0x2/4", "W 0x238=0x0/4"}));
  EXPECT_EQ(sys().deliver(0, frame, 32), 1);
  // In overwrite mode the ring never stops.
  Dorvik_SetLongParam(p, 48, 2);
  // Neither delivery is preceded by a hand-back, although the group was just filled. In sequential
  // mode the same sequence gave 0.
  EXPECT_EQ(sys().deliver(0, frame, 32), 1);
  EXPECT_EQ(sys().deliver(0, frame, 32), 1);
}

TEST_F(PciPort, DiagnoseReportsTheInterfaceStatusFirst) {
  Physical_port* p = port();
  // The data path's check: clear the flags, then the status word must read idle, ten times.
  Dorvik_SetLongParam(p, 82, 255);
  for (int i = 0; i < 10; ++i) {
    uint32_t c[9] = {};
    Dorvik_Diagnose_Interface(p, &c[0], &c[1], &c[2], &c[3], &c[4], &c[5], &c[6], &c[7], &c[8]);
    EXPECT_EQ(c[0], 0xFFFF0000u);
    EXPECT_EQ(c[5], sim::kCardIdentity);
    EXPECT_EQ(c[8], 1u) << "the selected card";
    // The flags are cleared at the end of each pass as well, so the next pass starts from the same
    // state as the first.
    Dorvik_SetLongParam(p, 82, 255);
  }
  // A link error shows up as flag bit 0 until written back.
  sys().card(0).attach(nullptr);  // the controller is gone: the link fails
  // The value read does not matter; the access is made so that the missing controller raises the
  // link error flag.
  Dorvik_Input(p, 70);
  uint32_t c0 = 0;
  // Null is passed for the eight values the caller does not want.
  Dorvik_Diagnose_Interface(p, &c0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(c0 & 1, 1u);
  // Writing a set flag back clears it, so handing c0 back unchanged removes exactly the flags that
  // were seen.
  Dorvik_SetLongParam(p, 82, c0);
  EXPECT_EQ(get(p, 82), 0xFFFF0000u);
}

TEST_F(PciPort, ResetAndDisableStopTheCard) {
  Physical_port* p = port();
  Dorvik_SetLongParam(p, 37, 255);
  Dorvik_Enable_DMA_Communication(p);
  EXPECT_EQ(Dorvik_Disable(p), 1u);
  EXPECT_EQ(sys().card(0).dma_control(), 0u);
  // Disable also takes id 37 from 255 back to 0, beyond stopping DMA.
  EXPECT_EQ(get(p, 37), 0u);
  EXPECT_EQ(Dorvik_Initialize(p), 1u);
  sys().card(0).registers().log().clear();
  EXPECT_EQ(Dorvik_Reset_Interface(p), 1u);
  // The order counts: 0x208 is cleared to stop DMA and 0x20c is zeroed before 0xff to 0x204 clears
  // the flags.
  EXPECT_EQ(sys().card(0).registers().log().lines(),
            (std::vector<std::string>{"W 0x208=0x0/4", "W 0x20c=0x0/4", "W 0x204=0xff/4"}));
}

// ---- Windows 9x: the virtual driver ----------------------------------------------
class PciPortVxd : public PciPort {
 protected:
  // The base set-up selects Windows NT itself, so the change to Windows 9x must follow it. Ports
  // are created later, in the tests, and see the changed version.
  void SetUp() override {
    PciPort::SetUp();
    use_os(kOsWin9x);
  }
};

TEST_F(PciPortVxd, OpensTheVirtualDriverAndSelectsTheCardThroughIt) {
  Physical_port* p = create(11, 2);
  ASSERT_NE(p, nullptr);
  auto opens = sys().opens();
  ASSERT_EQ(opens.size(), 1u);
  EXPECT_EQ(opens[0].device, "\\\\.\\zyvxdpci.vxd");
  EXPECT_EQ(opens[0].how.access, 0u);
  EXPECT_EQ(opens[0].how.share, 0u);
  // Here the device is opened with no access and no sharing, as a new file deleted on close,
  // unlike the read-write open of an existing device on NT.
  EXPECT_EQ(opens[0].how.creation, os::kCreateNew);
  EXPECT_EQ(opens[0].how.flags, os::kFlagDeleteOnClose);
  EXPECT_EQ(get(p, 83), 2u);
  sys().clear_requests();
  Dorvik_SetUIParam(p, 30, 2);
  auto r = sys().requests();
  ASSERT_GE(r.size(), 2u);
  EXPECT_EQ(r[0].code, 0x9006u);
  // Selecting card 2 first asks for device index 1, in the last word of the block. The second
  // request then hands the driver that card's base address and the same index.
  EXPECT_EQ(words(r[0]), (std::vector<std::string>{"0", "0", "0", "0", "1"})) << "device index 1";
  EXPECT_EQ(r[1].code, 0xB009u);
  EXPECT_EQ(r[1].in.size(), 16u);
  EXPECT_EQ(r[1].word(0), sys().card(1).bar());
  EXPECT_EQ(r[1].word(3), 1u);
  Dorvik_Output(p, 4, 0x33);
  EXPECT_EQ(controller_b.regs[4], 0x33u);
}

TEST_F(PciPortVxd, RegisterAndInformationBlocks) {
  Physical_port* p = create(11, 2);
  sys().clear_requests();
  controller.regs[6] = 0xBEEF;
  Dorvik_Output(p, 4, 0x1234);
  EXPECT_EQ(Dorvik_Input(p, 6), 0xBEEFu);
  auto w = sys().requests(0xA001);
  ASSERT_EQ(w.size(), 1u);
  // The words are register, value and width code: 4, 0x1234 = 4660, and 1 for 16 bits. A read
  // sends the same block with a value of 0.
  EXPECT_EQ(words(w[0]), (std::vector<std::string>{"4", "4660", "1"}));
  EXPECT_EQ(w[0].out_size, 12u);
  auto rd = sys().requests(0xA003);
  ASSERT_EQ(rd.size(), 1u);
  EXPECT_EQ(words(rd[0]), (std::vector<std::string>{"6", "0", "1"}));
  sys().card(1).groups_done = 4;
  sys().card(1).counter_a = 2;
  EXPECT_EQ(get(p, 64), 4u);
  EXPECT_EQ(get(p, 66), 2u);
  auto info = sys().requests(0xB000);
  ASSERT_EQ(info.size(), 2u);
  // Eleven words make up the 44 bytes, and the device index sits in the last of them.
  EXPECT_EQ(info[0].in.size(), 44u);
  EXPECT_EQ(info[0].word(10), 1u) << "device number 2 minus 1";
  EXPECT_EQ(info[0].word(6), 0u);
  EXPECT_EQ(get(p, 81), 36u);
  // Id 81 has a request code of its own and does not add to the two information requests counted
  // above.
  EXPECT_EQ(sys().requests(0xB008).size(), 1u);
  sys().clear_requests();
  for (uint32_t id : {47u, 54u, 65u, 77u}) Dorvik_SetLongParam(p, id, 0);
  std::vector<uint32_t> codes;
  for (const sim::Request& r : sys().requests())
    if (r.in.empty()) codes.push_back(r.code);
  EXPECT_EQ(codes, (std::vector<uint32_t>{0xB001, 0xB004, 0xB002, 0xB003}));
}

}  // namespace

namespace {

TEST_F(PciPort, AFailedRegisterReadGivesZeroAndAFailedWriteStillAnswersOne) {
  Physical_port* p = port();
  controller.regs[6] = 0x1234;
  sys().faults().fail(0xC3506444);
  EXPECT_EQ(Dorvik_Input(p, 6), 0u);
  // The injected fault hits one request, so the second read gets the real value.
  EXPECT_EQ(Dorvik_Input(p, 6), 0x1234u);
  sys().faults().fail(0xC350A484);
  EXPECT_EQ(Dorvik_Output(p, 6, 1), 1u) << "the write primitive drops the driver's result";
  // The register still holds 0x1234: the write was lost although the call answered 1.
  EXPECT_EQ(controller.regs[6], 0x1234u);
}

class OlderPciDriver : public PortTest {
 protected:
  // The base set-up builds a system without cards, which the test then replaces with its own.
  int cards() const override { return 0; }
};

TEST_F(OlderPciDriver, ServesOneCardUnderItsSingleName) {
  sys_ = std::make_unique<sim::SimPciSystem>(1, true);
  Controller controller;
  sys().card(0).attach(&controller);
  Physical_port* p = Dorvik_Create_physical_port(19);
  ASSERT_NE(p, nullptr);
  uint32_t count = 0;
  Dorvik_SetLongParam(p, 30, 1);
  EXPECT_EQ(Dorvik_GetLongParam(p, 83, &count), 1u);
  EXPECT_EQ(count, 1u);
  EXPECT_EQ(sys().opens().back().device, "\\\\.\\zypcidev");
  Dorvik_Output(p, 0, 5);
  EXPECT_EQ(controller.regs[0], 5u);
  // This fixture keeps no list of ports, so the test destroys its port itself.
  EXPECT_EQ(Dorvik_Destroy(p), 1u);
  expect_nothing_left();
}

}  // namespace

/*
 * Sends device requests as a host program would and compares the answers with the simulated
 * system's own state. The PCI fixture opens the first card of a two-card system, the ECP fixture
 * the virtual ECP driver of a one-card system; two further tests build their own system to control
 * its lifetime or its controller. A system must exist before a name is opened, because its
 * constructor registers the names. The PCI fixture also switches to the virtual clock, so a link
 * timeout passes without real waiting.
 */
#include "sim/pci_card.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>

#include "platform/os.h"

namespace {

// A controller that keeps what it is written and answers it back.
struct EchoController : sim::ControllerLink {
  std::map<uint32_t, uint32_t> regs;
  void write_register(uint32_t reg, uint32_t value, uint32_t) override { regs[reg] = value; }
  // A register not yet written answers 0x1234, which cannot be mistaken for an empty register or
  // the all ones of a dead link.
  uint32_t read_register(uint32_t reg, uint32_t) override { return regs.count(reg) ? regs[reg] : 0x1234; }
};

class SimPciTest : public ::testing::Test {
 protected:
  void SetUp() override {
    os::use_virtual_clock(true, 0);
    h = os::open_device("\\\\.\\zypci0", {});
    ASSERT_NE(h, os::kInvalidDeviceHandle);
  }
  void TearDown() override {
    os::close_device(h);
    os::use_virtual_clock(false);
  }
  // Builds the kernel driver's block: register number, then only the value bytes that the code is
  // wide. The width may be at most 4, or the block would overflow.
  bool write(uint32_t code, uint32_t reg, uint32_t value, uint32_t bytes) {
    uint8_t block[8];
    memcpy(block, &reg, 4);
    memcpy(block + 4, &value, bytes);
    return os::device_io_control(h, code, block, 4 + bytes, nullptr, 0, nullptr);
  }
  // Returns 0 when the request fails, so a test for which 0 is a valid answer should pass ok. That
  // is set only if the full width came back.
  uint32_t read(uint32_t code, uint32_t reg, uint32_t bytes, bool* ok = nullptr) {
    uint32_t v = 0, got = 0;
    bool r = os::device_io_control(h, code, &reg, 4, &v, bytes, &got);
    if (ok) *ok = r && got == bytes;
    return v;
  }
  // A member, so it is built before SetUp opens a name and still exists when TearDown closes the
  // handle.
  sim::SimPciSystem sys{2};
  os::DeviceHandle h = os::kInvalidDeviceHandle;
};

TEST_F(SimPciTest, ControllerRegistersGoThroughTheMailboxAndCardRegistersStayOnTheCard) {
  EchoController ctl;
  sys.card(0).attach(&ctl);
  ASSERT_TRUE(write(0xC350A484, 0x22, 0x7E, 2));
  EXPECT_EQ(ctl.regs[0x22], 0x7Eu);
  EXPECT_EQ(read(0xC3506444, 0x22, 2), 0x7Eu);
  ASSERT_TRUE(write(0xC350A488, sim::kCardIrqEnable, 0xFF, 4));
  EXPECT_EQ(read(0xC3506448, sim::kCardId, 4), sim::kCardIdentity);
  // The mailbox log shows only the accesses that crossed the link, while the card's log below also
  // has those to its own registers.
  EXPECT_EQ(sys.card(0).mailbox().log().lines(), (std::vector<std::string>{"W 0x22=0x7e/2", "R 0x22=0x7e/2"}));
  EXPECT_EQ(sys.card(0).registers().log().lines(),
            (std::vector<std::string>{"W 0x22=0x7e/2", "R 0x22=0x7e/2", "W 0x20c=0xff/4", "R 0x200=0x5a50c001/4"}));
  // A block of the wrong size for its code is refused.
  uint8_t short_block[5] = {};
  // This code wants 6 bytes, 4 for the register and 2 for the value.
  EXPECT_FALSE(os::device_io_control(h, 0xC350A484, short_block, 5, nullptr, 0, nullptr));
}

TEST_F(SimPciTest, WithoutAControllerReadsAnswerOnesAndRaiseTheLinkError) {
  EXPECT_EQ(read(0xC3506444, 0x40, 2), 0xFFFFu);
  // The failed read above left the error bit behind; it stays until a 1 is written to it.
  EXPECT_EQ(read(0xC3506448, sim::kCardStatus, 4), sim::kStatusIdle | sim::kStatusLinkError);
  write(0xC350A488, sim::kCardStatus, 0xFF, 4);  // write 1s to clear
  EXPECT_EQ(read(0xC3506448, sim::kCardStatus, 4), sim::kStatusIdle);
  // A link that times out behaves the same, after its time.
  EchoController ctl;
  sys.card(0).attach(&ctl);
  sys.card(0).mailbox().faults().time_out(0x40, 25);
  uint32_t t0 = os::tick_count();
  EXPECT_EQ(read(0xC3506444, 0x40, 2), 0xFFFFu);
  // Exactly 25, because the wait runs on the virtual clock.
  EXPECT_EQ(os::tick_count() - t0, 25u);
  // The timeout was used up by the first read, so this one reaches the controller.
  EXPECT_EQ(read(0xC3506444, 0x40, 2), 0x1234u);
}

TEST_F(SimPciTest, DmaFillsTheRingGroupByGroupAndProtectsWhatItFilled) {
  sim::PciCard& card = sys.card(0);
  // Two groups of two 8-byte pieces in the driver buffer.
  const uint32_t phys = sys.buffer_physical();
  // Flags 6 close a group, and 134 is 6 + 128, which also sends the ring back to descriptor 0. So
  // descriptors 0 and 1 form group 0, and 2 and 3 form group 1.
  const uint32_t flags[4] = {0, 6, 0, 134};
  for (uint32_t e = 0; e < 4; ++e) {
    write(0xC350A488, sim::kCardDescSelect, e, 4);
    write(0xC350A488, sim::kCardDescAddress, phys + 8 * e, 4);
    write(0xC350A488, sim::kCardDescLength, 8, 4);
    write(0xC350A488, sim::kCardDescFlags, flags[e], 4);
  }
  uint8_t frame[16];
  for (int i = 0; i < 16; ++i) frame[i] = static_cast<uint8_t>(i + 1);
  EXPECT_EQ(sys.deliver(0, frame, 16), 0) << "DMA is off";
  // Bit 0 alone turns the DMA on without overwriting, so filled descriptors become protected.
  write(0xC350A488, sim::kCardDmaControl, 1, 4);
  EXPECT_EQ(sys.deliver(0, frame, 16), 1);
  EXPECT_EQ(memcmp(sys.buffer(), frame, 16), 0);
  EXPECT_TRUE(card.descriptor(1).done);
  EXPECT_EQ(read(0xC3506448, sim::kCardLastGroup, 4), 0u);
  EXPECT_EQ(read(0xC3506448, sim::kCardStatus, 4) & sim::kStatusNewFrame, sim::kStatusNewFrame);
  // The flags register shows the selected descriptor, and the setup loop left 3 selected.
  write(0xC350A488, sim::kCardDescSelect, 1, 4);
  EXPECT_EQ(read(0xC3506448, sim::kCardDescFlags, 4), 7u) << "flags 6 and the done bit";

  EXPECT_EQ(sys.deliver(0, frame, 16), 1);
  EXPECT_EQ(read(0xC3506448, sim::kCardLastGroup, 4), 1u);
  EXPECT_EQ(read(0xC3506448, sim::kCardRingIndex, 4), 0u) << "wrapped after flags 134";
  // The ring is full and nothing was handed back: the next frame is an overrun.
  EXPECT_EQ(sys.deliver(0, frame, 16), 0);
  EXPECT_TRUE(card.overrun);
  // One overrun for the lost frame, not one for each 8-byte piece, as delivery stops at the first
  // protected descriptor.
  EXPECT_EQ(card.counter_b, 1u);
  // Handing group 0 back makes room again.
  write(0xC350A488, sim::kCardWpFirst, 0, 4);
  // The count is in descriptors, not groups; group 0 has two of them.
  write(0xC350A488, sim::kCardWpCount, 2, 4);
  write(0xC350A488, sim::kCardWpCommand, 0, 4);
  EXPECT_EQ(sys.deliver(0, frame, 16), 1);

  uint32_t report[8] = {};
  uint32_t got = 0;
  ASSERT_TRUE(os::device_io_control(h, 0xC350A504, nullptr, 0, report, 32, &got));
  EXPECT_EQ(got, 32u);
  // Two groups before the overrun and one after the hand-back.
  EXPECT_EQ(report[2], 3u) << "groups done";
  EXPECT_EQ(report[3], 1u) << "overrun";
  // Equal to the done count because no group was acknowledged with 0xC350A50C.
  EXPECT_EQ(report[4], 3u) << "groups pending";
  // The first report cleared the done count, so the second one starts at 0.
  ASSERT_TRUE(os::device_io_control(h, 0xC350A504, nullptr, 0, report, 32, &got));
  EXPECT_EQ(report[2], 0u) << "done counts since the last report";
}

TEST_F(SimPciTest, BufferQueryTakesBothBlockSizes) {
  for (uint32_t size : {316u, 24u}) {
    std::vector<uint32_t> in(size / 4, 0), out(size / 4, 0);
    uint32_t got = 0;
    ASSERT_TRUE(os::device_io_control(h, 0xC350644C, in.data(), size, out.data(), size, &got)) << size;
    EXPECT_EQ(got, size);
    EXPECT_EQ(out[0], sys.buffer_physical());
    EXPECT_EQ(out[3], sys.buffer_pages());
  }
  uint32_t in[8] = {}, out[8] = {};
  EXPECT_FALSE(os::device_io_control(h, 0xC350644C, in, 32, out, 32, nullptr));
  // The two good queries and the refused one; requests are recorded before they are judged.
  EXPECT_EQ(sys.requests(0xC350644C).size(), 3u);
  EXPECT_EQ(sys.requests(0xC350644C)[1].in.size(), 24u);
}

TEST_F(SimPciTest, FaultsFailRequestsAndRemovalRefusesOpens) {
  sys.faults().fail(0xC3506544);
  uint32_t v = 0;
  EXPECT_FALSE(os::device_io_control(h, 0xC3506544, nullptr, 0, &v, 4, nullptr));
  // A scripted failure applies once, so the same request succeeds the second time.
  EXPECT_TRUE(os::device_io_control(h, 0xC3506544, nullptr, 0, &v, 4, nullptr));
  EXPECT_EQ(v, 36u);
  sys.faults().remove();
  EXPECT_EQ(os::open_device("\\\\.\\zypci1", {}), os::kInvalidDeviceHandle);
  EXPECT_FALSE(os::device_io_control(h, 0xC3506544, nullptr, 0, &v, 4, nullptr));
  sys.faults().restore();
  // Restoring the device does not help here, since this name was not registered for a system of
  // two cards.
  EXPECT_EQ(os::open_device("\\\\.\\zypci2", {}), os::kInvalidDeviceHandle) << "only two cards";
}

}  // namespace

namespace {

// The inner block destroys the system while the handle is open. Requests must then fail, closing
// must still work, and the name must be gone.
TEST(SimPciLifetime, HandlesOutlivingTheSystemFailInsteadOfReachingIt) {
  os::DeviceHandle h;
  {
    sim::SimPciSystem sys(1);
    h = os::open_device("\\\\.\\zypci0", {});
    ASSERT_NE(h, os::kInvalidDeviceHandle);
  }
  uint32_t v = 0;
  EXPECT_FALSE(os::device_io_control(h, 0xC3506544, nullptr, 0, &v, 4, nullptr));
  EXPECT_TRUE(os::close_device(h));
  EXPECT_EQ(os::open_device("\\\\.\\zypci0", {}), os::kInvalidDeviceHandle);
}

}  // namespace

namespace {

TEST(RegisterController, KeepsWritesAndAnswersScriptedReads) {
  sim::SimPciSystem sys(1);
  sim::RegisterController ctl;
  sys.card(0).attach(&ctl);
  // Two answers for register 226, given out in order by the two reads below; the log shows the
  // register as 0xe2.
  ctl.registers().script(226, {0x00, 0x80});
  os::DeviceHandle h = os::open_device("\\\\.\\zypci0", {});
  // Little-endian: 40 00 00 00 is register 0x40, and 34 12 is the value 0x1234.
  uint8_t block[6] = {0x40, 0, 0, 0, 0x34, 0x12};
  EXPECT_TRUE(os::device_io_control(h, 0xC350A484, block, 6, nullptr, 0, nullptr));
  EXPECT_EQ(ctl.registers().peek(0x40), 0x1234u);
  uint32_t reg = 226, v = 0, got = 0;
  os::device_io_control(h, 0xC3506444, &reg, 4, &v, 2, &got);
  EXPECT_EQ(v, 0u);
  os::device_io_control(h, 0xC3506444, &reg, 4, &v, 2, &got);
  EXPECT_EQ(v, 0x80u);
  EXPECT_EQ(ctl.registers().log().lines(), (std::vector<std::string>{"W 0x40=0x1234/2", "R 0xe2=0x0/2", "R 0xe2=0x80/2"}));
  os::close_device(h);
}

}  // namespace

namespace {

// The ECP driver as the ECP data path and port reach it on Windows 9x.
class SimEcpDriver : public ::testing::Test {
 protected:
  void SetUp() override {
    h = os::open_device("\\\\.\\ZYVXDECP.VXD", {});
    ASSERT_NE(h, os::kInvalidDeviceHandle);
  }
  void TearDown() override { os::close_device(h); }
  // Succeeds only if exactly out_size bytes come back, so a request without an answer must report
  // 0 bytes.
  bool ring(uint32_t code, uint32_t* out = nullptr, uint32_t out_size = 0) {
    uint32_t board = 0, got = 0;
    return os::device_io_control(h, code, &board, 4, out, out_size, &got) && got == out_size;
  }
  uint32_t written() {
    // Starts at all ones, so a failed request cannot pass for a count of 0.
    uint32_t n = 0xFFFFFFFFu;
    EXPECT_TRUE(ring(0x900B, &n, 4));
    return n;
  }
  bool deliver(uint8_t fill, uint32_t bytes) {
    std::vector<uint8_t> frame(bytes, fill);
    return sys.deliver_ecp(frame.data(), bytes);
  }
  sim::SimPciSystem sys{1};
  os::DeviceHandle h = os::kInvalidDeviceHandle;
};

TEST_F(SimEcpDriver, RegistersGoToTheAttachedControllerOrElseThePlainFile) {
  EchoController ctl;
  // Register, value and width selector; selector 1 stands for 2 bytes.
  uint32_t block[3] = {0x15, 4, 1}, out[3] = {};
  uint32_t got = 0;
  sys.attach_ecp(&ctl);
  ASSERT_TRUE(os::device_io_control(h, 0xA001, block, 12, out, 12, &got));
  EXPECT_EQ(ctl.regs[0x15], 4u);
  block[0] = 0x99;
  ASSERT_TRUE(os::device_io_control(h, 0xA003, block, 12, out, 12, &got));
  EXPECT_EQ(out[1], 0x1234u) << "read from the controller";
  // With a controller attached, nothing may leak into the plain register file.
  EXPECT_TRUE(sys.ecp_registers().log().lines().empty());
  sys.attach_ecp(nullptr);
  block[0] = 0x15;
  block[1] = 9;
  ASSERT_TRUE(os::device_io_control(h, 0xA001, block, 12, out, 12, &got));
  EXPECT_EQ(sys.ecp_registers().peek(0x15), 9u);
  // Still the old value, so the last write went past the detached controller.
  EXPECT_EQ(ctl.regs[0x15], 4u);
}

TEST_F(SimEcpDriver, TheRingTakesFramesOnlyWhileEnabledAtTheSlotsItReports) {
  // The buffer is reported in pages of 2048 bytes.
  std::vector<uint32_t> query(79, 0), answer(79, 0);
  uint32_t got = 0;
  ASSERT_TRUE(os::device_io_control(h, 0x9005, query.data(), 316, answer.data(), 316, &got));
  // 128 pages of 2048 bytes are the same 262144 bytes as 64 pages of 4096.
  EXPECT_EQ(answer[1] * 2048, sys.buffer_pages() * 4096);
  EXPECT_EQ(answer[4], static_cast<uint32_t>(reinterpret_cast<uintptr_t>(sys.buffer())));

  // Blocks of three frames of 100 bytes with 20-byte gaps, 400 bytes a block.
  sys.set_ecp_ring({0, 3, 400, 20, 0});
  uint32_t info[5] = {};
  ASSERT_TRUE(ring(0x900A, info, 20));
  EXPECT_EQ(std::vector<uint32_t>(info, info + 5), (std::vector<uint32_t>{0, 3, 400, 20, 0}));
  EXPECT_FALSE(deliver(0x11, 100)) << "not enabled";
  ASSERT_TRUE(ring(0x900C));
  EXPECT_EQ(written(), 0u);
  // 262144 / 400 gives 655 whole blocks, times 3 is 1965 slots. The division must come first, as
  // in the driver, so that the unfinished block at the end is not counted.
  const uint32_t slots = sys.buffer_pages() * 4096 / 400 * 3;
  // One frame more than there are slots, to make the ring go round once.
  for (uint32_t f = 0; f < slots + 1; ++f) ASSERT_TRUE(deliver(static_cast<uint8_t>(f + 1), 100)) << f;
  EXPECT_EQ(written(), slots + 1);
  const uint8_t* b = sys.buffer();
  EXPECT_EQ(b[0], static_cast<uint8_t>(slots + 1)) << "the last frame went round to slot 0";
  // The second frame starts at 100 + 20 = 120 and ends at 219; the third covers 240 to 339, and
  // the next block begins at 400.
  EXPECT_EQ(b[120], 2);
  EXPECT_EQ(b[219], 2);
  EXPECT_EQ(b[220], 0) << "the gap between frames stays untouched";
  EXPECT_EQ(b[240], 3);
  EXPECT_EQ(b[340], 0) << "so does the rest of the block";
  EXPECT_EQ(b[400], 4);
  // Packed slots step by the packed stride.
  sys.set_ecp_ring({1, 2, 300, 0, 150});
  // Enabling again sets the count back to 0; the new layout alone would have gone on from the old
  // count.
  ASSERT_TRUE(ring(0x900C));
  ASSERT_TRUE(deliver(0xA1, 100));
  ASSERT_TRUE(deliver(0xA2, 100));
  ASSERT_TRUE(deliver(0xA3, 100));
  // Two frames a block, 150 apart, so the third frame opens the second block at 300.
  EXPECT_EQ(b[150], 0xA2);
  EXPECT_EQ(b[300], 0xA3);
  ASSERT_TRUE(ring(0x900E));
  EXPECT_EQ(sys.ecp_frames_returned(), 1u);
  ASSERT_TRUE(ring(0x900D));
  EXPECT_FALSE(deliver(0x55, 100));
  // Neither the refused frame nor disabling the ring changes the count.
  EXPECT_EQ(written(), 3u);
  // The frame sent before the ring was first enabled and the one just refused; enabling does not
  // reset this count.
  EXPECT_EQ(sys.ecp_frames_dropped(), 2u);
  // No layout: frames back to back; a frame larger than the buffer is dropped.
  sys.set_ecp_ring({});
  ASSERT_TRUE(ring(0x900C));
  ASSERT_TRUE(deliver(0x61, 70));
  ASSERT_TRUE(deliver(0x62, 70));
  EXPECT_EQ(b[69], 0x61);
  EXPECT_EQ(b[70], 0x62);
  // Without a layout the frame length is the stride, so a frame longer than the buffer leaves no
  // slots and is dropped.
  EXPECT_FALSE(deliver(0x63, sys.buffer_pages() * 4096 + 2));
  // Ring requests take the 4-byte board block; the PCI and ISA drivers do not serve them.
  uint32_t two[2] = {};
  EXPECT_FALSE(os::device_io_control(h, 0x900B, two, 8, &got, 4, &got));
  os::DeviceHandle isa = os::open_device("\\\\.\\zyvxdisa", {});
  uint32_t board = 0, n = 0;
  EXPECT_FALSE(os::device_io_control(isa, 0x900B, &board, 4, &n, 4, &got));
  os::close_device(isa);
}

}  // namespace

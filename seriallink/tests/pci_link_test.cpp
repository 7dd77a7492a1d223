// The whole road: Murrel32 over a PCI initiator port of Dorvik32, through the
// simulated card driver and the card's link, to the simulated head.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/device.h"
#include "platform/os.h"
#include "port/dorvik.h"
#include "seriallink/murrel.h"
#include "sim/pci_card.h"
#include "sim/scc/scc_head.h"

namespace {

using sim::scc::SccFault;
using sim::scc::SccHead;
using Bytes = std::vector<uint8_t>;

// The controller behind the card: the head link on registers 42 and 44 and
// the serial EEPROM's head on 160 and 162.
struct Controller : sim::ControllerLink {
  SccHead head{42, 44};
  SccHead eeprom_head{160, 162};
  void write_register(uint32_t reg, uint32_t value, uint32_t) override {
    head.write(reg, value);
    eeprom_head.write(reg, value);
  }
  uint32_t read_register(uint32_t reg, uint32_t) override {
    if (head.owns(reg)) return head.read(reg);
    return eeprom_head.read(reg);
  }
};

class PciLinkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    os::use_virtual_clock(true, 0);
    saved_version_ = os::system_version();
    os::set_system_version({os::kPlatformNt, 5, 1});
    heap_before_ = os::heap_live_blocks();
    system_ = std::make_unique<sim::SimPciSystem>(1);
    system_->card(0).attach(&controller);
    port = Dorvik_Create_physical_port_ex(11, 1);
    ASSERT_NE(port, nullptr);
    object = Murrel_CreateCommunicationObject(kMurrelFramed);
    ASSERT_NE(object, nullptr);
  }
  void TearDown() override {
    EXPECT_EQ(Murrel_DestroyCommunicationObject(object), 1);
    Dorvik_Destroy(port);
    system_.reset();
    EXPECT_EQ(os::heap_live_blocks(), heap_before_);
    os::set_system_version(saved_version_);
    os::use_virtual_clock(false);
  }
  int32_t run(uint32_t op, uint16_t dr, uint16_t sr, uint16_t address, int32_t mode, uint8_t* data,
              int32_t length, int32_t* error) {
    return Murrel_Communicate(object, port, op, dr, sr, address, mode, data, length, error);
  }

  Controller controller;
  std::unique_ptr<sim::SimPciSystem> system_;
  Physical_port* port = nullptr;
  Communication_object* object = nullptr;
  os::SystemVersion saved_version_;
  long heap_before_ = 0;
};

TEST_F(PciLinkTest, HeadLinkFramesCrossTheCard) {
  controller.head.set_busy_reads(2);
  int32_t error = -1;
  uint8_t setup = 0x93;
  ASSERT_EQ(run(2, 42, 44, 0, 1, &setup, 1, &error), 1);
  EXPECT_EQ(error, 0);
  uint8_t six[6] = {0, 144, 12, 0, 2, 0};
  ASSERT_EQ(run(4, 42, 44, 2, 4, six, 6, &error), 1);
  EXPECT_EQ(controller.head.received(),
            (Bytes{0xC1, 0xF1, 0x01, 0x00, 0x93, 0xFF, 0xC2, 0xF1, 0x02, 0x00, 0x05, 0x06, 0x00, 0, 144, 12, 0, 2, 0,
                   0xFF}));
  controller.head.memory(SccHead::kShort2, 0x10) = 0x3C;
  uint8_t back = 0;
  ASSERT_EQ(run(2, 42, 44, 0x10, 2, &back, 1, &error), 1);
  EXPECT_EQ(back, 0x3C);
  // Every byte went through the card's link as a write of the data register.
  int data_writes = 0;
  for (const std::string& line : system_->card(0).mailbox().log().lines())
    data_writes += line.rfind("W 0x2a=", 0) == 0;
  EXPECT_EQ(data_writes, 20 + 5);
}

TEST_F(PciLinkTest, SerialEepromPagesRoundTripAndErrorsComeBack) {
  Bytes page(16);
  for (int i = 0; i < 16; ++i) page[i] = static_cast<uint8_t>(0xA0 + i);
  int32_t error = -1;
  ASSERT_EQ(run(6, 160, 162, 0x0130, 8, page.data(), 16, &error), 1);
  Bytes back(16, 0);
  ASSERT_EQ(run(6, 160, 162, 0x0130, 7, back.data(), 16, &error), 1);
  EXPECT_EQ(back, page);
  EXPECT_EQ(controller.eeprom_head.bridge_eeprom(0)[0x130], 0xA0);

  controller.eeprom_head.inject(SccFault::kErrorCode, 4, 0x44);
  EXPECT_EQ(run(6, 160, 162, 0x0130, 8, page.data(), 16, &error), 0);
  EXPECT_EQ(error, 0x44);
}

TEST_F(PciLinkTest, SilentHeadTimesOutWithinTheWaits) {
  controller.head.inject(SccFault::kNoAck, 1, 0, -1);
  uint8_t value = 1;
  int32_t error = 0;
  uint32_t start = os::tick_count();
  EXPECT_EQ(run(2, 42, 44, 0, 1, &value, 1, &error), 0);
  EXPECT_EQ(error, 16);
  uint32_t took = os::tick_count() - start;
  EXPECT_GE(took, 100u);
  EXPECT_LE(took, 110u);
  EXPECT_EQ(controller.head.received(), Bytes{0xC1});
}

}  // namespace

namespace {

// The demo port has no head behind it: every register reads 0x55, which
// carries the error bit 0x04, so an exchange fails at once with that code
// instead of waiting out the time-outs.
TEST(DemoPortLink, ExchangeFailsAtOnceWithTheDemoValue) {
  os::use_virtual_clock(true, 0);
  Physical_port* demo = Dorvik_Create_physical_port(15);
  ASSERT_NE(demo, nullptr);
  Communication_object* object = Murrel_CreateCommunicationObject(kMurrelFramed);
  Bytes back(4, 0);
  int32_t error = 0;
  uint32_t start = os::tick_count();
  EXPECT_EQ(Murrel_Communicate(object, demo, 6, 160, 162, 0x0010, 7, back.data(), 4, &error), 0);
  EXPECT_EQ(error, 0x55);
  EXPECT_EQ(os::tick_count() - start, 0u);
  EXPECT_EQ(back, Bytes(4, 0));
  Murrel_DestroyCommunicationObject(object);
  Dorvik_Destroy(demo);
  os::use_virtual_clock(false);
}

}  // namespace

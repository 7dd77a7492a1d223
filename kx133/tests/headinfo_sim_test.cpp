// The head information read from the simulated head through the family's
// own NVRAM slots and the head's I2C bus, then the controller check that
// takes the speeds from the head's ADC list.
#include <gtest/gtest.h>

#include "kx133/kx133_headinfo.h"
#include "kx133_fixture.h"
#include "nvram/nvram_page.h"

namespace {

class KX133HeadInfoSim : public KX133SimTest {
 protected:
  KX133HeadInfoSim() : KX133SimTest(sim::kx133_heads::nvram_speeds({8, 12})) {}
  void SetUp() override {
    KX133SimTest::SetUp();
    Open_object();
  }
};

TEST_F(KX133HeadInfoSim, IdentityLayoutAndSpeedsFromTheHeadsPages) {
  Nvram_page_writer page1(1);
  for (int16_t code : ctl.head().adc_codes) page1.adc(code);
  page1.text(61610, "HEAD-SERIAL-7").text(57350, "KX133 head").text(61587, "EEV-0326").number(32910, 0x0B);
  ctl.load_eeprom(84, 160, page1.bytes());
  ctl.load_eeprom(74, 160, Nvram_page_writer(1004).number(16392, 4).bytes());

  int32_t error = -1;
  ASSERT_EQ(call_slot<int32_t>(o, kRead_nvram_info, &error), 1);
  EXPECT_EQ(error, 0);
  EXPECT_STREQ(o->serial_number_text, "HEAD-SERIAL-7");
  EXPECT_STREQ(o->head_id_text, "KX133 head");
  KX133_private_block* p = KX133_private(o);
  EXPECT_EQ(p->head.sensor_id, 326);
  EXPECT_EQ(p->head.layout_kind, 2);
  EXPECT_EQ(p->head.selection_mask, 0x0B);
  EXPECT_EQ(o->sensorMode, 4);
  ASSERT_EQ(p->adc_code_count, 2);
  // The register-48 lines end in state 2.
  EXPECT_EQ(p->register48_state, 2);

  // The check reads no speed bits from register 66 and takes the list.
  ASSERT_EQ(call_slot<int32_t>(o, kCheck_controller), 1);
  EXPECT_EQ(o->speed_word_a, 12);
  EXPECT_EQ(o->speed_word_b, 8);
  EXPECT_EQ(o->speed_mask, (1 << 11) | (1 << 7));
  // No page 3001 behind the link, no page 3002 image: no revision.
  EXPECT_EQ(p->head.revision_source, 0);
}

TEST_F(KX133HeadInfoSim, AHeadWithoutAPageOneGivesNothing) {
  ctl.load_eeprom(84, 160, std::vector<uint8_t>(2048, 0xFF));
  int32_t error = 0;
  EXPECT_EQ(call_slot<int32_t>(o, kRead_nvram_info, &error), 0);
  EXPECT_EQ(error, kNvramNotAPage);
  EXPECT_EQ(KX133_private(o)->adc_code_count, 0);
  EXPECT_EQ(KX133_private(o)->register48_state, 2);
  // A head that does not answer at all.
  ctl.head_alive = false;
  EXPECT_EQ(call_slot<int32_t>(o, kRead_nvram_info, &error), 0);
  EXPECT_EQ(error, kNvramReadFailed);
}

// Page 3001 lies in the EEPROM behind the serial scan-code link (registers
// 160 and 162, EEPROM address 0xA000): the check reads the head's revision
// from it, and slot 398 reads the page at an offset.
TEST_F(KX133HeadInfoSim, Page3001ComesOverTheSerialLinkWithTheHeadRevision) {
  const std::vector<uint8_t> page = Nvram_page_writer(3001).text(57361, "rev 2E").bytes();
  ctl.load_page3001(page);
  ctl.load_eeprom(136, 160, Nvram_page_writer(3002).bytes());
  ASSERT_EQ(call_slot<int32_t>(o, kAttach_port, 0x900), 1);
  ASSERT_EQ(call_slot<int32_t>(o, kCheck_controller), 1);
  KX133_private_block* p = KX133_private(o);
  EXPECT_EQ(p->head.revision_source, 1) << "page 3001 is found first";
  EXPECT_EQ(p->head.revision_number, 2);
  EXPECT_EQ(p->head.revision_letter, 5);
  EXPECT_EQ(p->head.late_revision, 1);
  EXPECT_EQ(p->head.page3002_flag, 0);
  // Every byte went over the link's EEPROM bridge, none over the head's bus
  // or the head processor's link.
  EXPECT_TRUE(ctl.link().received().empty());
  ASSERT_FALSE(ctl.eeprom_link().frames().empty());
  const std::vector<uint8_t>& first = ctl.eeprom_link().frames().front();
  ASSERT_GE(first.size(), 5u);
  EXPECT_EQ(std::vector<uint8_t>(first.begin(), first.begin() + 5), (std::vector<uint8_t>{0x80, 0x00, 0x05, 0x02, 0x00}));
  EXPECT_EQ(first[5], 0xA0) << "device byte of EEPROM address 0xA000";
  for (const auto& t : ctl.transfers) EXPECT_NE(t.select, 136u) << "page 3002 was not needed";
  // Slot 398 reads the page from an offset: its items, then the erased rest.
  ASSERT_EQ(page.size(), 17u);
  std::vector<uint8_t> bytes(12, 0);
  ASSERT_EQ(call_slot<int32_t>(o, kRead_nvram, int32_t{3001}, int32_t{8}, bytes.data(), int32_t{12}), 1);
  std::vector<uint8_t> expected(page.begin() + 8, page.end());
  expected.resize(12, 0xFF);
  EXPECT_EQ(bytes, expected);
}

TEST_F(KX133HeadInfoSim, Page3002GivesTheRevisionSourceOfATypeTenHead) {
  ctl.load_eeprom(136, 160, Nvram_page_writer(3002).bytes());
  EXPECT_EQ(Read_head_version_KX133(o), 2);
  EXPECT_EQ(KX133_private(o)->head.output_port_code, 26);
  EXPECT_EQ(KX133_private(o)->head.readout_code, 1);
}

}  // namespace

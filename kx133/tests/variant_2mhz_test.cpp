// The programming writes that only the KX133 2 MHz variant makes, on the
// access log of the simulated 2 MHz head: register 80 chosen by the speed
// code (step 15) and the ADC offset of the current readout in the head's
// offset shift register after the vertical shift (step 21).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/generic.h"
#include "core/manager.h"
#include "kx133/kx133_program.h"
#include "kx133_fixture.h"

namespace {

class KX133TwoMhz : public KX133SimTest {
 protected:
  KX133TwoMhz() : KX133SimTest(sim::kx133_heads::two_mhz()) {}
  void Ready(Controller_object* object) {
    ASSERT_EQ(Bind_chip_database(), 1);
    o = object;
    ASSERT_NE(o, nullptr);
    ASSERT_EQ(call_slot<int32_t>(o, kSet_interface_type, int32_t{11}, int32_t{0}), 1);
    ASSERT_EQ(call_slot<int32_t>(o, kAttach_port, 0x900), 1);
    int32_t error = 0;
    ASSERT_EQ(call_slot<int32_t>(o, kRead_nvram_info, &error), 1);
    ASSERT_EQ(call_slot<int32_t>(o, kCheck_controller), 1);
    // The head's converters: 2 MHz (code 12) fast, 200 kHz (code 8) slow (a
    // type-10 object takes them from the ADC list of page 1).
    o->speed_word_a = 12;
    o->speed_word_b = 8;
    o->speed_mask = Speed_code_bit_KX133(12) | Speed_code_bit_KX133(8);
    ASSERT_EQ(call_slot<int32_t>(o, kSet_sensor_type, 50), 1);
    // One port, one gain, speeds 8 and 12 (parameter 95's order): two
    // channels per speed.
    int16_t* cells = KX133_private(o)->head.adc_offsets;
    cells[0] = -201, cells[1] = 202, cells[2] = 101, cells[3] = 102;
    KX133_private(o)->gain = 3;
  }
  // The programming's register lines from the vertical shift (register 60) on.
  Lines From_vertical_shift(const Lines& lines) {
    for (size_t i = 0; i < lines.size(); ++i)
      if (lines[i].rfind("W 0x3c=", 0) == 0) return Lines(lines.begin() + static_cast<long>(i), lines.end());
    return {};
  }
  std::vector<uint32_t> Offset_words(size_t from) {
    std::vector<uint32_t> words;
    for (size_t i = from; i < ctl.three_wire_words.size(); ++i)
      if (ctl.three_wire_words[i].bits == 24) words.push_back(ctl.three_wire_words[i].value);
    return words;
  }
};

TEST_F(KX133TwoMhz, SpeedCodeChoosesRegister80AndTheOffsetFollowsTheVerticalShift) {
  Ready(Create_controller_KX133_2MHz());
  struct Case {
    int32_t speed;
    uint32_t word80;  // gain 3, fast converter bit for the head's fast speed
    int32_t offset;
  } cases[] = {{12, 0x83, 101}, {8, 0x03, -201}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.speed);
    ASSERT_EQ(call_slot<int32_t>(o, kSet_controller_speed, c.speed), 1);
    log().clear();
    const size_t words_before = ctl.three_wire_words.size();
    ASSERT_EQ(call_slot<int32_t>(o, kProgram_controller), 1);
    const Lines lines = Register_lines();
    int writes80 = 0;
    for (const std::string& l : lines)
      if (l.rfind("W 0x50=", 0) == 0) {
        ++writes80;
        EXPECT_EQ(l, W(80, c.word80));
      }
    EXPECT_EQ(writes80, 1);
    // Right after register 60: the 3-wire transfer to the pre-amplifier's
    // bus (register 38 = select 74, bus argument 12).
    const Lines tail = From_vertical_shift(lines);
    ASSERT_GE(tail.size(), 2u);
    EXPECT_EQ(tail[1], W(38, 74 | 12 << 8));
    EXPECT_EQ(Offset_words(words_before),
              (std::vector<uint32_t>{Shift_register_word_value_KX133_2MHz(0, c.offset)}));
  }
  EXPECT_EQ(Shift_register_word_value_KX133_2MHz(0, -201), 0x30FF37u);
  EXPECT_EQ(Shift_register_word_value_KX133_2MHz(1, 202), 0x3100CAu);
}

TEST_F(KX133TwoMhz, OtherTypesWriteTheirRegister80AndNoOffsetWord) {
  Ready(Create_controller_KX133());
  ASSERT_EQ(call_slot<int32_t>(o, kSet_controller_speed, 12), 1);
  const size_t words_before = ctl.three_wire_words.size();
  log().clear();
  ASSERT_EQ(call_slot<int32_t>(o, kProgram_controller), 1);
  EXPECT_TRUE(Offset_words(words_before).empty());
  const Lines tail = From_vertical_shift(Register_lines());
  ASSERT_GE(tail.size(), 2u);
  EXPECT_NE(tail[1], W(38, 74 | 12 << 8));
}

TEST_F(KX133TwoMhz, OffsetCellOfTheReadoutPortSpeedAndGain) {
  Ready(Create_controller_KX133_2MHz());
  KX133_headinfo_fields& h = KX133_private(o)->head;
  for (int i = 0; i < kKX133AdcOffsetCells; ++i) h.adc_offsets[i] = static_cast<int16_t>(i);
  h.two_port = 1;
  h.gain_count = 2;
  ASSERT_EQ(call_slot<int32_t>(o, kSet_controller_speed, 8), 1);
  KX133_private(o)->gain = 1;
  h.output_port_selection = 2;
  // Port 1, speed 8 (index 0 of 2), gain 1 of 2: ((1 x 2 + 0) x 2 + 1) x 2.
  EXPECT_EQ(Offset_table_entry_KX133_2MHz(o, 0), 10);
  EXPECT_EQ(Offset_table_entry_KX133_2MHz(o, 1), 11);
  // A gain beyond the head's gains takes its last.
  KX133_private(o)->gain = 7;
  EXPECT_EQ(Offset_table_entry_KX133_2MHz(o, 0), 10);
  // Port 0, speed 12 (index 1), gain 0: (1 x 2 + 0) x 2.
  h.output_port_selection = 1;
  KX133_private(o)->gain = 0;
  ASSERT_EQ(call_slot<int32_t>(o, kSet_controller_speed, 12), 1);
  EXPECT_EQ(Offset_table_entry_KX133_2MHz(o, 0), 4);
}

}  // namespace

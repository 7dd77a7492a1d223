// The simulated FV131: the start and stop rule over the family's write
// sequences, the scan memory behind register 2 and the special output, the
// look-up table behind registers 18 and 16, the exposure registers, the
// program start and the head EEPROM on the bus.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "platform/os.h"
#include "sim/fv131_controller.h"

namespace {

using Writes = std::vector<std::pair<uint32_t, uint32_t>>;

class SimFv131 : public ::testing::Test {
 protected:
  void SetUp() override { os::use_virtual_clock(true, 0); }
  void TearDown() override { os::use_virtual_clock(false); }
  void Send(const Writes& w) {
    for (const auto& [reg, value] : w) ctl.write_register(reg, value, 2);
  }
  sim::SimPciSystem sys{1};
  sim::Fv131Controller ctl{sys, 0};
};

// Control words: 0x0401 arms (start flag, run code 0), 0x0678 runs (run
// code 3 with flag 0x08), 0x0670 runs without 0x08, 0x0420 idles.
TEST_F(SimFv131, StartAndStopFollowTheWriteSequences) {
  const struct {
    const char* what;
    Writes writes;
    bool running;
    double exposure;
  } cases[] = {
      {"start: arm, exposure, run", {{0, 0x401}, {8, 2}, {6, 25}, {0, 0x678}}, true, 100},
      {"start run (version 3 and up): exposure, arm, run", {{8, 0x88}, {6, 195}, {0, 0x401}, {0, 0x678}}, true, 49.92},
      {"start run (versions 1, 2): one zeroing after the start keeps it running",
       {{12, 0}, {0, 0x401}, {8, 0}, {6, 40}, {0, 0x670}, {8, 0}, {6, 0}, {0, 0x670}},
       true,
       40},
      {"programming: arm, then other registers disarm", {{0, 0x401}, {12, 1}, {8, 0}, {6, 0}, {0, 0x670}}, false, 0},
      {"the idle word disarms", {{0, 0x401}, {0, 0x420}, {0, 0x678}}, false, 0},
      {"stop: repeated zeroings", {{0, 0x401}, {8, 1}, {6, 9}, {0, 0x678}, {8, 0}, {6, 0}, {8, 0}, {6, 0}}, false, 18},
      {"online change while running", {{0, 0x401}, {8, 0}, {6, 5}, {0, 0x678}, {8, 1}, {6, 30}, {0, 0x678}}, true, 60},
      {"no online change without flag 0x08", {{0, 0x401}, {8, 0}, {6, 5}, {0, 0x678}, {8, 1}, {6, 30}, {0, 0x670}},
       true,
       5},
      {"counted mode: register 24 zero stops", {{24, 3}, {14, 0x40}, {0, 0x401}, {0, 0x678}, {24, 0}}, false, 0},
  };
  for (const auto& c : cases) {
    sim::Fv131Controller fresh{sys, 0};
    for (const auto& [reg, value] : c.writes) fresh.write_register(reg, value, 2);
    EXPECT_EQ(fresh.running(), c.running) << c.what;
    EXPECT_NEAR(fresh.exposure_ms(), c.exposure, 1e-9) << c.what;
  }
}

TEST_F(SimFv131, CountedModeDeliversItsFramesAndStops) {
  ctl.scan_memory[0] = 0x70;
  Send({{24, 2}, {14, 0x40}, {8, 0}, {6, 10}, {0, 0x401}, {0, 0x678}});
  ASSERT_TRUE(ctl.running());
  os::advance_clock(15);
  EXPECT_TRUE(ctl.running());
  os::advance_clock(10);
  EXPECT_FALSE(ctl.running()) << "two cycles, then it stops by itself";
  EXPECT_EQ(ctl.frames, 0u) << "the card's DMA is off: nothing delivered";
  // The start run of the versions without the counted mode: one exposure.
  Send({{24, 0}, {14, 0}, {12, 0}, {0, 0x401}, {8, 0}, {6, 10}, {0, 0x670}, {8, 0}, {6, 0}, {0, 0x670}});
  ASSERT_TRUE(ctl.running());
  os::advance_clock(15);
  EXPECT_FALSE(ctl.running());
  // The start, then an online change to 0 ms, keeps running.
  Send({{0, 0x401}, {8, 0}, {6, 10}, {0, 0x678}, {8, 0}, {6, 0}, {0, 0x678}});
  os::advance_clock(50);
  EXPECT_TRUE(ctl.running());
}

TEST_F(SimFv131, ScanBytesAtTheAddressRefusedBeyondTheMemory) {
  Send({{2, 0x7E00}});
  for (uint32_t b : {0x50u, 0x00u, 0x70u}) ctl.special_output(0, b);
  ctl.special_output(5, 0x99);  // another selector is not scan code
  EXPECT_EQ(ctl.scan_memory[0x7E00], 0x50);
  EXPECT_EQ(ctl.scan_memory[0x7E02], 0x70);
  EXPECT_EQ(ctl.scan_memory[0x7E03], 0x00);
  Send({{2, 32767}});
  ctl.special_output(0, 1);
  ctl.special_output(0, 2);
  EXPECT_EQ(ctl.scan_memory[32767], 1);
  EXPECT_EQ(ctl.refused_scan_bytes, 1u);
  Send({{2, 40000}});
  ctl.special_output(0, 3);
  EXPECT_EQ(ctl.refused_scan_bytes, 2u);
  // The program at register 4's start reads the frame.
  Send({{4, 0x7E00}});
  const sim::ScanFrame f = ctl.execute();
  ASSERT_TRUE(f.ok) << f.error;
  EXPECT_EQ(f.pixels, (std::vector<uint16_t>{sim::Scan_pixel_value(1, 1)}));
}

TEST_F(SimFv131, LookUpTableAfterRegister18) {
  Send({{16, 7}});
  Send({{18, 0}, {16, 1}, {16, 2}});
  EXPECT_EQ(ctl.lut[0], 1);
  EXPECT_EQ(ctl.lut[1], 2);
  EXPECT_EQ(ctl.lut_position, 2u);
  Send({{18, 0}});
  for (uint32_t i = 0; i < sim::Fv131Controller::kLutEntries + 2; ++i) ctl.write_register(16, i & 0xFF, 1);
  EXPECT_EQ(ctl.refused_lut_bytes, 2u);
  EXPECT_EQ(ctl.lut[32767], 0xFF);
}

TEST_F(SimFv131, RegistersAreWriteOnlyAndDecoded) {
  Send({{0, 0x0670}, {14, 0x1014}});
  EXPECT_EQ(ctl.read_register(0, 2), 0u);
  EXPECT_EQ(ctl.read_register(14, 2), 0u);
  EXPECT_EQ(ctl.writes, (Writes{{0, 0x0670}, {14, 0x1014}}));
  const sim::Fv131ControlWord c = ctl.control();
  EXPECT_TRUE(c.bit20 && c.bit40 && c.bit400);
  EXPECT_EQ(c.code, 0x210u);
  EXPECT_FALSE(c.flag01 || c.flag08);
  const sim::Fv131ModeWord m = ctl.mode();
  EXPECT_EQ(m.base, 0x1010u);
  EXPECT_TRUE(m.flag04);
  EXPECT_FALSE(m.bit100 || m.timing02);
  // The short exposure counts microseconds.
  Send({{8, 0x88}, {6, 195}});
  EXPECT_DOUBLE_EQ(ctl.exposure_registers_ms(), 49.92);
}

TEST_F(SimFv131, HeadEepromHoldsPage1) {
  const std::vector<uint8_t>& e = ctl.eeprom(28, 0xA0);
  EXPECT_EQ(e[0], 'Z');
  EXPECT_EQ(e[1], 'Z');
  const std::vector<uint8_t> page = sim::Fv131Controller::page1();
  const size_t length = static_cast<size_t>(page[6] << 8 | page[7]);  // the page's own length, big-endian
  ASSERT_GT(length, 8u);
  EXPECT_EQ(std::vector<uint8_t>(e.begin(), e.begin() + static_cast<long>(length)),
            std::vector<uint8_t>(page.begin(), page.begin() + static_cast<long>(length)));
}

}  // namespace

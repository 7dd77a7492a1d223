// KX138 exposure timing: counter bytes and time base, units, the direct
// setters and the online change with its wait between counter and time base.
#include <cmath>

#include "controllers/kx138.h"
#include "kx138_fixture.h"

namespace {

using O = Controller_object;

struct Counter_case {
  double ms;
  bool fine;
  int32_t count;
  uint8_t b40, b42, b44;
};

// The counter bytes reach registers 40, 42, 44 at the next programming,
// with the time base in register 38.
TEST_F(Kx138Test, ExposureCounterBytesAtProgramming) {
  const Counter_case cases[] = {{1000.0, true, 5000000, 0xBE, 0xB4, 0xB3},
                                {1000.001, false, 200, 0x36, 0xFF, 0xFF},
                                {0.0, true, 0, 0xFE, 0xFF, 0xFF},
                                {83886075.0, false, 16777215, 0xFF, 0xFF, 0xFF}};
  Open_checked();
  o->expoTUnit = 2;
  for (const Counter_case& c : cases) {
    o->Hw_update_mask = 0;
    o->Readout_update_mask = 0;
    ASSERT_EQ(call_slot<int32_t>(o, kSet_exposuretime, c.ms), 1) << c.ms;
    EXPECT_EQ(get_word(o, kWExposureCount), c.count) << c.ms;
    EXPECT_EQ((p()->reg38_image & 1) != 0, c.fine) << c.ms;
    EXPECT_EQ(o->Hw_update_mask, kKx138HwReg38) << "nothing written yet";
    EXPECT_EQ(o->Readout_update_mask, kKx138RoExposure);
    lines().clear();
    ASSERT_EQ(call_slot<int32_t>(o, kProgram_controller), 1);
    EXPECT_EQ(ctl.image(40), c.b40) << c.ms;
    EXPECT_EQ(ctl.image(42), c.b42) << c.ms;
    EXPECT_EQ(ctl.image(44), c.b44) << c.ms;
    EXPECT_EQ(ctl.image(38) & 1, c.fine ? 1u : 0u);
    EXPECT_DOUBLE_EQ(ctl.exposure_ms(), c.count * (c.fine ? 0.0002 : 5.0)) << "the simulator decodes it back";
  }
  for (double refused : {83886075.5, -0.001}) {
    o->status = 0;
    EXPECT_EQ(call_slot<int32_t>(o, kSet_exposuretime, refused), 0) << refused;
    EXPECT_EQ(o->status, 8);
  }
  EXPECT_TRUE(messages().empty()) << "the range check reports nothing";
}

// A time in each unit becomes milliseconds, and the programmed time reads
// back in the unit.
TEST_F(Kx138Test, ExposureUnitsReadBack) {
  const struct {
    int32_t unit;
    double time;
    int32_t count;
    bool fine;
  } cases[] = {{1, 500.0, 2500, true}, {2, 20.0, 100000, true}, {3, 2.5, 500, false},
               {4, 0.5, 6000, false},  {5, 0.01, 7200, false}};
  Open(0, false);
  for (const auto& c : cases) {
    o->expoTUnit = c.unit;
    ASSERT_EQ(call_slot<int32_t>(o, kSet_exposuretime, c.time), 1) << c.unit;
    EXPECT_EQ(get_word(o, kWExposureCount), c.count) << c.unit;
    EXPECT_EQ((p()->reg38_image & 1) != 0, c.fine);
    EXPECT_DOUBLE_EQ(call_slot<double>(o, kGet_exposuretime_setting), c.time);
    EXPECT_NEAR(call_slot<double>(o, kGet_exposuretime), c.time, c.time * 1e-12) << c.unit;
    EXPECT_DOUBLE_EQ(call_slot<double>(o, 108), c.fine ? 0.2 : 5000.0);
    EXPECT_DOUBLE_EQ(call_slot<double>(o, kGet_exposure_step, c.unit), c.unit >= 3 ? 5.0 : 0.0002);
  }
  o->expoTUnit = 9;
  o->status = 0;
  EXPECT_EQ(call_slot<int32_t>(o, kSet_exposuretime, 1.0), 0);
  EXPECT_EQ(o->status, 8);
}

// Slots 109 and 110 write at once and never fail: a fine time above
// 3355.44 ms (more than 24 bits of count) sends the low 24 bits of E.
TEST_F(Kx138Test, DirectExposureSettersWriteAtOnce) {
  Open();
  const struct {
    int slot;
    double ms;
    int32_t count;
    uint8_t b40, b42, b44;
    bool fine;
  } cases[] = {{109, 3400.0, 17000000, 0xBE, 0x99, 0xFC, true}, {110, 500.0, 100, 0x9A, 0xFF, 0xFF, false}};
  for (const auto& c : cases) {
    o->expoTUnit = 3;
    lines().clear();
    EXPECT_EQ(call_slot<int32_t>(o, c.slot, c.ms), 1);
    EXPECT_EQ(o->expoTUnit, 2);
    EXPECT_EQ(get_word(o, kWExposureCount), c.count);
    EXPECT_EQ(lines(), (Lines{W(40, c.b40), W(42, c.b42), W(44, c.b44), W(38, p()->reg38_image)}));
    EXPECT_EQ((p()->reg38_image & 1) != 0, c.fine);
  }
  // A time that is no number still answers 1 and writes count 0.
  EXPECT_EQ(call_slot<int32_t>(o, 109, std::nan("")), 1);
  EXPECT_EQ(get_word(o, kWExposureCount), 0);
}

TEST(Kx138Exposure, ExposureToMs) {
  const struct {
    double time;
    int32_t unit;
    bool ok;
    double ms;
  } cases[] = {{5.0, 2, true, 5.0},          {2.5, 3, true, 2500.0},    {1.0, 4, true, 60000.0},
               {1.0, 5, true, 3600000.0},    {5.0, 1, false, 0.0},      {24.0, 5, false, 0.0},
               {-1.0, 2, false, 0.0},        {83886075.0, 2, true, 83886075.0}, {1.0, 6, false, 0.0}};
  for (const auto& c : cases) {
    double ms = -7.0;
    EXPECT_EQ(Exposure_to_ms_KX138(c.time, c.unit, &ms), c.ok) << c.time << " " << c.unit;
    EXPECT_DOUBLE_EQ(ms, c.ok ? c.ms : -7.0) << "stored only when true";
  }
  EXPECT_TRUE(Exposure_to_ms_KX138(1e12, 2, nullptr)) << "without an output the unit alone counts";
  EXPECT_FALSE(Exposure_to_ms_KX138(1.0, 1, nullptr));
}

// The online change while running: fine to coarse writes the counter,
// waits at least 1500 ms of tick count, then register 38; coarse to fine
// writes register 38 first; the same base writes the counter only.
TEST_F(Kx138Test, OnlineExposureChangeOrdering) {
  Open();
  auto& log = sys.card(0).mailbox().log();
  const struct {
    double from_ms, to_ms;
    const char* name;
  } cases[] = {{500.0, 2000.0, "fine to coarse"}, {2000.0, 500.0, "coarse to fine"}, {500.0, 600.0, "same base"}};
  for (const auto& c : cases) {
    o->expoTUnit = 2;
    ASSERT_EQ(call_slot<int32_t>(o, kSet_exposuretime, c.from_ms), 1);
    const int32_t old_count = get_word(o, kWExposureCount);
    log.clear();
    lines().clear();
    ASSERT_EQ(call_slot<int32_t>(o, kSet_Exposure_Online, c.to_ms, int32_t{2}), 1) << c.name;
    const int32_t count = get_word(o, kWExposureCount);
    const uint32_t e = static_cast<uint32_t>(-count - 2);
    const std::string b40 = W(40, e & 0xFF), b42 = W(42, (e >> 8) & 0xFF), b44 = W(44, (e >> 16) & 0xFF);
    const Lines counter = count > old_count ? Lines{b40, b42, b44} : Lines{b44, b42, b40};
    Lines expected;
    const std::string r38 = W(38, p()->reg38_image);
    if (c.from_ms <= 1000.0 && c.to_ms > 1000.0) {
      expected = counter;
      expected.push_back(r38);
      // The time between the last counter byte and register 38.
      uint32_t counter_tick = 0, base_tick = 0;
      for (const sim::LogEntry& l : log.entries()) {
        if (l.kind != sim::Access::Write) continue;
        if (l.address == 40 || l.address == 42 || l.address == 44) counter_tick = l.tick;
        if (l.address == 38) base_tick = l.tick;
      }
      EXPECT_GE(base_tick - counter_tick, 1500u);
    } else if (c.from_ms > 1000.0 && c.to_ms <= 1000.0) {
      expected = {r38};
      expected.insert(expected.end(), counter.begin(), counter.end());
    } else {
      expected = counter;
    }
    EXPECT_EQ(lines(), expected) << c.name;
    EXPECT_DOUBLE_EQ(call_slot<double>(o, kGet_exposuretime), c.to_ms);
  }
  // A current unit of 1 fails the conversion of the time as set.
  o->expoTUnit = 1;
  o->status = 0;
  lines().clear();
  EXPECT_EQ(call_slot<int32_t>(o, kSet_Exposure_Online, 10.0, int32_t{2}), 0);
  EXPECT_EQ(o->status, 8);
  EXPECT_TRUE(lines().empty());
  o->expoTUnit = 2;
  EXPECT_EQ(call_slot<int32_t>(o, kSet_Exposure_Online, 10.0, int32_t{1}), 0) << "unit 1 is refused";
  EXPECT_EQ(call_slot<int32_t>(o, kSet_Exposure_Online, 9e7, int32_t{2}), 0) << "above the limit";
}

}  // namespace

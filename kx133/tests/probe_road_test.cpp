// The host's road up to the check on each simulated head variant: set the
// interface, attach, read the head's NVRAM, check the controller. The speeds
// come from register 66 or, on heads without speed bits, from the ADC list
// of the head's page 1 read over the head's I2C bus.
#include <gtest/gtest.h>

#include "kx133_fixture.h"
#include "core/manager.h"
#include "sim/kx133_controller.h"

namespace {

struct Road_case {
  sim::Kx133HeadVariant head;
  int32_t fast, slow, mask, speed, head_type;
  bool mailbox;
};

void PrintTo(const Road_case& c, std::ostream* os) { *os << c.head.name; }

class KX133ProbeRoad : public KX133SimTest, public ::testing::WithParamInterface<Road_case> {
 protected:
  KX133ProbeRoad() : KX133SimTest(GetParam().head) {}
};

TEST_P(KX133ProbeRoad, TheCheckFindsTheHeadsConvertersAndSpeeds) {
  const Road_case& c = GetParam();
  Open_object();
  ASSERT_EQ(call_slot<int32_t>(o, kAttach_port, 0x900), 1);
  int32_t error = 0;
  call_slot<int32_t>(o, kRead_nvram_info, &error);
  ASSERT_EQ(call_slot<int32_t>(o, kCheck_controller), 1);
  EXPECT_EQ(o->speed_word_a, c.fast);
  EXPECT_EQ(o->speed_word_b, c.slow);
  EXPECT_EQ(o->speed_mask, c.mask);
  EXPECT_EQ(o->controller_speed, c.speed);
  EXPECT_EQ(o->slot150_word, c.head_type);
  // The head's identity from page 1.
  for (const auto& [id, text] : c.head.texts) {
    if (id == sim::kKx133SerialTextId) {
      EXPECT_STREQ(o->serial_number_text, text.c_str());
    }
    if (id == sim::kKx133HeadIdTextId) {
      EXPECT_STREQ(o->head_id_text, text.c_str());
    }
  }
  // Every speed the mask names can be chosen, others are refused.
  for (int32_t code = 1; code <= 13; ++code) {
    o->status = 0;
    const bool supported = (c.mask & Speed_code_bit_KX133(code)) != 0;
    EXPECT_EQ(call_slot<int32_t>(o, kSet_controller_speed, code), supported ? 1 : 0) << code;
  }
  // The mailbox answers only on the heads that have one.
  Head_mailbox_record* r = KX133_private(o)->mailbox;
  Probe_head_mailbox(r, Object_port());
  EXPECT_EQ(r->available != 0, c.mailbox);
}

INSTANTIATE_TEST_SUITE_P(
    Heads, KX133ProbeRoad,
    ::testing::Values(Road_case{sim::kx133_heads::standard(), 11, 10, 0x600, 11, 1, true},
                      Road_case{sim::kx133_heads::slow_only(), 8, 4, 0x88, 8, 2, false},
                      Road_case{sim::kx133_heads::five_mhz(), 13, 11, 0x1400, 13, 1, true},
                      Road_case{sim::kx133_heads::two_mhz(), 12, 8, 0x880, 12, 1, true},
                      Road_case{sim::kx133_heads::nvram_speeds({6}), 6, 0, 0x20, 6, 1, true}));

}  // namespace

namespace {

// The sensor's clock counts come from the chip database for the head type:
// head type 1 takes the second set; the chips whose count halves at speed 11
// double the parallel count.
struct Timing_case {
  sim::Kx133HeadVariant head;
  int32_t chip;
  int32_t serial, parallel;
};
void PrintTo(const Timing_case& c, std::ostream* os) { *os << c.head.name << " chip " << c.chip; }

class KX133SensorTiming : public KX133SimTest, public ::testing::WithParamInterface<Timing_case> {
 protected:
  KX133SensorTiming() : KX133SimTest(GetParam().head) {}
};

TEST_P(KX133SensorTiming, SensorChoiceTakesTheChipsClockCountsForTheHeadType) {
  ASSERT_EQ(Bind_chip_database(), 1);
  const Timing_case& c = GetParam();
  Open_object();
  o->controller_speed = 11;
  ASSERT_EQ(call_slot<int32_t>(o, kSet_sensor_type, c.chip), 1);
  EXPECT_EQ(KX133_private(o)->serial_clock_count, c.serial);
  EXPECT_EQ(KX133_private(o)->parallel_clock_count, c.parallel);
  double times[kKX133ChipTimingDoubles] = {};
  ASSERT_EQ(call_slot<int32_t>(o, kGet_chip_timing, c.chip, 1, 11, times), 1);
  EXPECT_EQ(times[5], c.serial);
  EXPECT_EQ(times[6], c.parallel);
  EXPECT_DOUBLE_EQ(times[4], 16.0 * KX133_private(o)->pixel_time);
}

INSTANTIATE_TEST_SUITE_P(Chips, KX133SensorTiming,
                         ::testing::Values(Timing_case{sim::kx133_heads::standard(), 98, 4, 2},
                                           Timing_case{sim::kx133_heads::slow_only(), 98, 6, 3},
                                           Timing_case{sim::kx133_heads::standard(), 25, 4, 4}));

}  // namespace

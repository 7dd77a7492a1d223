// The check-controller probe: converters and speeds from status register 66
// or from the head's NVRAM list, the demo interface, the port hooks.
#include <gtest/gtest.h>

#include <vector>

#include "kx133_fixture.h"

namespace {

// State planted in the object before a detection. The result depends on it as well as on the
// register: a lone speed bit lands in the fast or the slow word according to the kind already set.
struct Start {
  int32_t converter, kind, speed;
};
constexpr Start kFresh{0, 0, 0};
constexpr Start kFastDefaults{2, kConverterKindFast, 11};
constexpr Start kSlowKind{2, kConverterKindSlow, 11};

struct Status_case {
  const char* name;
  // Speed bits as the table pairs them: 0x80 is code 11, 0x40 is 10, 0x20 is 6, 0x10 is 4 and 0x08
  // is 8. The low bits of 0xC5 change nothing in the result.
  uint32_t status66;
  Start start;
  // The mask holds bit code - 1 for each speed found: codes 11 and 10 give 0x400 + 0x200 = 0x600,
  // codes 8 and 4 give 0x80 + 0x08 = 0x88. A word of 0 means no speed on that side.
  int32_t fast, slow, mask, converter, kind, speed;
};

const Status_case kStatusCases[] = {
    {"fast 11 and 10", 0xC0, kFresh, 11, 10, 0x600, 2, 3, 11},
    {"fast 11 and 10, head type and lock bits", 0xC5, kFastDefaults, 11, 10, 0x600, 2, 3, 11},
    {"8 with 0x10: fast 8, slow 4", 0x18, kFresh, 8, 4, 0x88, 2, 3, 8},
    {"8 with 0x20: fast 8, slow 6", 0x28, kFresh, 8, 6, 0xA0, 2, 3, 8},
    {"0x20 and 0x10: fast 6 on converter 3", 0x30, kFresh, 6, 4, 0x28, 3, 3, 6},
    {"8 alone is slow", 0x08, kFresh, 0, 8, 0x80, 1, 2, 8},
    {"10 alone on a fast kind", 0x40, kFastDefaults, 10, 0, 0x200, 2, 3, 10},
    {"4 on a slow kind", 0x10, kSlowKind, 0, 4, 0x08, 1, 2, 4},
    {"6 on a slow kind", 0x20, kSlowKind, 0, 6, 0x20, 1, 2, 6},
};

class KX133Probe : public KX133SimTest {
 protected:
  // The cases of a test share one object, and a detection rewrites these three fields, so they
  // must be set again before each call or a case would start from the previous result.
  void Prepare(const Start& s) {
    o->ad_converter = s.converter;
    KX133_private(o)->converter_kind = s.kind;
    o->controller_speed = s.speed;
  }
};

TEST_F(KX133Probe, Register66GivesTheConvertersAndSpeeds) {
  Open_object();
  for (const Status_case& c : kStatusCases) {
    SCOPED_TRACE(c.name);
    ctl.status66 = c.status66;
    Prepare(c.start);
    EXPECT_EQ(Detect_adc_options_KX133(o), 1);
    // 0 marks speeds taken from the register bits; the list test below expects 1 for the other
    // source.
    EXPECT_EQ(KX133_private(o)->nvram_speeds, 0);
    EXPECT_EQ(o->speed_word_a, c.fast);
    EXPECT_EQ(o->speed_word_b, c.slow);
    EXPECT_EQ(o->speed_mask, c.mask);
    EXPECT_EQ(o->ad_converter, c.converter);
    EXPECT_EQ(KX133_private(o)->converter_kind, c.kind);
    EXPECT_EQ(o->controller_speed, c.speed);
  }
}

// Of the first two codes, the larger is expected as fast and the smaller as slow, whatever their
// order. The speed goes by position instead: a fast kind takes the first code, a slow kind the
// second. So {4, 13, 12} on a fast kind gives fast 13, slow 4 and speed 4, and 12 adds no mask
// bit.
struct List_case {
  const char* name;
  std::vector<int32_t> codes;
  int32_t kind;
  int32_t fast, slow, mask, speed;
};

TEST_F(KX133Probe, WithoutSpeedBitsTheNvramListGivesTheSpeeds) {
  const List_case cases[] = {
      {"one code", {6}, kConverterKindSlow, 6, 0, 0x20, 6},
      {"two codes, fast kind", {11, 10}, kConverterKindFast, 11, 10, 0x600, 11},
      {"two codes, slow kind takes the second", {8, 11}, kConverterKindSlow, 11, 8, 0x480, 11},
      {"equal codes", {7, 7}, kConverterKindFast, 7, 7, 0x40, 7},
      {"only the first two count", {4, 13, 12}, kConverterKindFast, 13, 4, 0x1008, 4},
      {"codes outside 1-13 add no bit", {14, 0}, kConverterKindSlow, 14, 0, 0, 0},
  };
  Open_object();
  for (const List_case& c : cases) {
    SCOPED_TRACE(c.name);
    ctl.status66 = 0x05;  // head type and lock only
    KX133_private_block* p = KX133_private(o);
    p->adc_code_count = static_cast<int32_t>(c.codes.size());
    for (size_t i = 0; i < c.codes.size(); ++i) p->adc_codes[i] = c.codes[i];
    // Converter and speed start at 0, so the 2 and the speed expected below can't be leftovers
    // from the case before.
    Prepare({0, c.kind, 0});
    EXPECT_EQ(Detect_adc_options_KX133(o), 1);
    EXPECT_EQ(p->nvram_speeds, 1);
    EXPECT_EQ(o->speed_word_a, c.fast);
    EXPECT_EQ(o->speed_word_b, c.slow);
    EXPECT_EQ(o->speed_mask, c.mask);
    EXPECT_EQ(o->ad_converter, 2);
    EXPECT_EQ(o->controller_speed, c.speed);
  }
}

TEST_F(KX133Probe, AnEmptyOrOversizedListIsHandledWithinItsField) {
  Open_object();
  ctl.status66 = 0;
  KX133_private_block* p = KX133_private(o);
  // With no speed bits and no codes, the mask and the fast word fall to 0 while the chosen speed
  // survives.
  p->adc_code_count = 0;
  Prepare(kFastDefaults);
  EXPECT_EQ(Detect_adc_options_KX133(o), 1);
  EXPECT_EQ(o->speed_mask, 0);
  EXPECT_EQ(o->speed_word_a, 0);
  EXPECT_EQ(o->controller_speed, 11);  // left as it was
  // A count beyond the field reads only the field.
  p->adc_code_count = 1000;
  for (int i = 0; i < kKX133AdcCodeCells; ++i) p->adc_codes[i] = 6;
  EXPECT_EQ(Detect_adc_options_KX133(o), 1);
  EXPECT_EQ(o->speed_word_a, 6);
}

TEST_F(KX133Probe, SpeedCodeBits) {
  // The range runs past both ends: code 1 gives 1, code 13 gives 0x1000, and -1, 0, 14 and 15 give
  // 0. The condition also keeps the shift count from going negative.
  for (int32_t code = -1; code <= 15; ++code)
    EXPECT_EQ(Speed_code_bit_KX133(code), code >= 1 && code <= 13 ? 1 << (code - 1) : 0) << code;
}

TEST_F(KX133Probe, TheCheckReadsTheHeadOnThePciInterface) {
  Open_object();
  // Set by hand so that its clearing by the check can be seen.
  o->status |= static_cast<int32_t>(kObjStatusPortReinit);
  ctl.status66 = 0xC5;
  EXPECT_EQ(call_slot<int32_t>(o, kCheck_controller), 1);
  EXPECT_EQ(o->status & static_cast<int32_t>(kObjStatusPortReinit), 0);
  EXPECT_EQ(o->speed_word_a, 11);
  EXPECT_EQ(o->speed_word_b, 10);
  EXPECT_EQ(o->speed_mask, 0x600);
  EXPECT_EQ(call_slot<int32_t>(o, kGet_controller_speeds), 0x600);
  EXPECT_EQ(call_slot<int32_t>(o, kGet_controller_status), 0xC5);
  EXPECT_EQ(call_slot<int32_t>(o, kGet_temperature_locked), 1);
  // The control status is the head's echo of register 64.
  EXPECT_EQ(KX133_private(o)->control_status, static_cast<int32_t>(ctl.last_word64() ^ 1u));
  bool read66 = false;
  // Register 66 is 0x42 in the log. rfind with position 0 matches only at the start of the line.
  for (const std::string& l : Register_lines()) read66 = read66 || l.rfind("R 0x42=", 0) == 0;
  EXPECT_TRUE(read66);
}

TEST_F(KX133Probe, OnTheDemoInterfaceTheCheckSetsFixedSpeedsWithoutTheCard) {
  o = Create_controller_KX133();
  ASSERT_NE(o, nullptr);
  ASSERT_EQ(call_slot<int32_t>(o, kSet_interface_type, kDemoInterfaceType, 0), 1);
  // Cleared first, so the values expected below must come from the check itself and not from
  // setting the interface.
  o->speed_mask = 0;
  o->speed_word_a = o->speed_word_b = 0;
  KX133_private(o)->converter_kind = 0;
  log().clear();
  EXPECT_EQ(call_slot<int32_t>(o, kCheck_controller), 1);
  EXPECT_EQ(o->controller_speed, 11);
  EXPECT_EQ(o->speed_word_b, 6);
  EXPECT_EQ(o->speed_word_a, 11);
  // Codes 11 and 6: 0x400 + 0x20.
  EXPECT_EQ(o->speed_mask, 0x420);
  EXPECT_EQ(o->ad_converter, 2);
  EXPECT_EQ(KX133_private(o)->converter_kind, kConverterKindFast);
  EXPECT_EQ(o->slot150_word, 2);
  EXPECT_TRUE(Register_lines().empty());
}

TEST_F(KX133Probe, AttachKeepsTheAddressThePortReportsAndClearsTheReinitBit) {
  Open_object();
  o->status |= static_cast<int32_t>(kObjStatusPortReinit);
  EXPECT_EQ(call_slot<int32_t>(o, kAttach_port, 0x900), 1);
  uint32_t reported = 0;
  // The expected address is asked from the port itself, not assumed to equal the 0x900 passed to
  // attach.
  Dorvik_GetUIParam(Object_port(), 30, &reported);
  EXPECT_EQ(o->device_address, static_cast<int32_t>(reported));
  EXPECT_EQ(o->status & static_cast<int32_t>(kObjStatusPortReinit), 0);
}

TEST_F(KX133Probe, AnExposureChangeReachesTheTimerOnlyWhileRunning) {
  Open_object();
  o->expoTUnit = 2;  // milliseconds
  // Counts writes to registers 0x32 and 0x34 in the log, at most one per line. The log must be
  // cleared before a step for the count to cover that step alone.
  auto timer_writes = [&] {
    int n = 0;
    for (const std::string& l : Register_lines()) n += l.rfind("W 0x32=", 0) == 0 || l.rfind("W 0x34=", 0) == 0;
    return n;
  };
  ASSERT_EQ(call_slot<int32_t>(o, kSet_Exposure_Online, 20.0), 1);
  EXPECT_EQ(timer_writes(), 0);
  EXPECT_EQ(o->exposure_ms, 20);
  // The running bit alone is set, without a start sequence, so the difference in timer writes
  // comes from this bit.
  o->status |= static_cast<int32_t>(kObjStatusRunning);
  log().clear();
  ASSERT_EQ(call_slot<int32_t>(o, kSet_Exposure_Online, 50.0), 1);
  EXPECT_EQ(o->exposure_ms, 50);
  EXPECT_GE(timer_writes(), 2);
  // A negative time is refused and nothing is written.
  log().clear();
  EXPECT_EQ(call_slot<int32_t>(o, kSet_Exposure_Online, -1.0), 0);
  EXPECT_EQ(o->status, kObjStatusInvalidValue);
  EXPECT_EQ(timer_writes(), 0);
  EXPECT_EQ(o->exposure_ms, 50);
}

TEST_F(KX133Probe, DestroyWithAPortStopsAndReleasesEverything) {
  // Taken before the object exists, so the final comparison covers the object together with its
  // port and data collection.
  const long heap_before = os::heap_live_blocks();
  Open_object();
  ASSERT_NE(o->port, nullptr);
  ASSERT_NE(o->datacollect, nullptr);
  EXPECT_GT(os::heap_live_blocks(), heap_before);
  EXPECT_EQ(Destroy_KX133(o), 1);
  // The fixture's pointer would otherwise still refer to the destroyed object.
  o = nullptr;
  EXPECT_EQ(os::heap_live_blocks(), heap_before);
}

}  // namespace

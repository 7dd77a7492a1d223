// What the KX133 family takes from the head's NVRAM pages: identity texts,
// sensor id, options, layout kind, factory defaults, the ADC list and
// offset table, the double attributes and the head revision.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "headinfo_fixture.h"

namespace {

// The stamp passed to the writer is what later tells the reader which kind of page it has. A fresh
// writer comes back by value, so a test can chain its own items without touching another test's
// page.
Nvram_page_writer Page1() { return Nvram_page_writer(1); }

// Page 1 carries both the newer and the older id for the serial text, so this also fixes the
// precedence: the newer one wins. The 26 characters of the serial text are cut to the first 21,
// ending in "ABC".
TEST_F(KX133HeadInfoTest, IdentityOptionsAndSensorComeFromPageOne) {
  Controller_object* o = Object();
  Page(1, Page1()
              .text(kIdText1New, "SERIAL-0123456789-ABCDEFGH")  // longer than 21 characters
              .text(kIdText1Old, "older id")
              .text(kIdText2, "second")
              .text(kIdSensorNew, "PA-0100")
              .number(kIdOptionBits, 0x12)
              .number(kIdTimingOption, 3)
              .number(kIdSensorMode, 8)
              .number(kIdOutA, 44)
              .adc(11)
              .adc(10));
  int32_t error = -1;
  ASSERT_EQ(call_slot<int32_t>(o, kRead_nvram_info, &error), 1);
  EXPECT_STREQ(o->serial_number_text, "SERIAL-0123456789-ABC");
  EXPECT_STREQ(o->head_id_text, "second");
  KX133_private_block* p = KX133_private(o);
  // The last four characters "0100" are read as decimal, giving 100; the leading zero does not
  // make them octal. The same number is stored as parameter 235.
  EXPECT_EQ(p->head.sensor_id, 100);
  EXPECT_EQ(Long(235), 100);
  EXPECT_EQ(p->head.selection_mask, 7);  // none on the page
  EXPECT_EQ(p->head.layout_kind, 0);     // sensor 100 has no page 1001
  EXPECT_EQ(p->adc_code_count, 2);
  // The codes keep the order in which they stand on the page, 11 before 10; the list is not
  // sorted.
  EXPECT_EQ(p->adc_codes[0], 11);
  EXPECT_EQ(p->adc_codes[1], 10);

  // The slot call above fills the object, while the routine called directly also hands the single
  // values back through its pointers. layout starts at -1, so the 0 expected for it must really
  // have been written.
  int32_t a = 0, options = 0, sensor = 0, layout = -1, timing = 0, mode = 0;
  ASSERT_EQ(Read_head_nvram_info_KX133(o, &a, &options, &sensor, &layout, &timing, &mode, 0, &error), 1);
  EXPECT_EQ(a, 44);
  EXPECT_EQ(options, 0x12);
  EXPECT_EQ(sensor, 100);
  EXPECT_EQ(layout, 0);
  EXPECT_EQ(timing, 3);
  EXPECT_EQ(mode, 8);
}

// With only the older ids on the page, the serial text and the sensor id still arrive. The null
// error pointer shows that a caller may leave the error code out.
TEST_F(KX133HeadInfoTest, TheOlderIdsAnswerWhenTheNewerAreMissing) {
  Controller_object* o = Object();
  Page(1, Page1().text(kIdText1Old, "older id").text(kIdSensorOld, "CCD0522"));
  ASSERT_EQ(call_slot<int32_t>(o, kRead_nvram_info, static_cast<int32_t*>(nullptr)), 1);
  EXPECT_STREQ(o->serial_number_text, "older id");
  EXPECT_EQ(KX133_private(o)->head.sensor_id, 522);
}

// Texts of fewer than four characters, or not ending in four digits, are no
// sensor id: the fallback applies and nothing before the text is read.
TEST_F(KX133HeadInfoTest, SensorIdFromTheLastFourDigitsOrTheFallback) {
  // A text of four digits at the end wins over both fallbacks, as "0555" gives 555 even for type
  // Nelto. Without a usable text, a KX133 head becomes 326 only if the page carries the fallback
  // attribute, otherwise 0. Type Nelto becomes 624 with or without that attribute. "12a4" is long
  // enough but has a letter among its last four characters, so it counts as no id.
  struct Case {
    const char* text;  // null: no sensor text
    bool fallback_attr;
    int32_t type;
    int32_t sensor;
  } cases[] = {
      {"0326", false, kTypeKX133, 326},   {"XYZ1234", false, kTypeKX133, 1234},
      {"326", false, kTypeKX133, 0},      {"", false, kTypeKX133, 0},
      {"12a4", true, kTypeKX133, 326},    {"A", true, kTypeKX133, 326},
      {nullptr, true, kTypeKX133, 326},   {nullptr, false, kTypeKX133, 0},
      {nullptr, false, kTypeNelto, 624},  {"abc", true, kTypeNelto, 624},
      {"0555", false, kTypeNelto, 555},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text != nullptr ? c.text : "(none)");
    SCOPED_TRACE(c.type);
    // Parameter 235 from the case before must go, or a case that stores nothing would still find
    // the old sensor id.
    Fake().longs.clear();
    Controller_object* o = Object(c.type);
    Nvram_page_writer w = Page1();
    if (c.text != nullptr) w.text(kIdSensorNew, c.text);
    if (c.fallback_attr) w.number(kIdSensorFallback, 1);
    Page(1, w);
    int32_t sensor = -1;
    // Each output except the sensor is null here, so the routine has to treat its result pointers
    // as optional.
    ASSERT_EQ(Read_head_nvram_info_KX133(o, nullptr, nullptr, &sensor, nullptr, nullptr, nullptr, 0, nullptr), 1);
    EXPECT_EQ(sensor, c.sensor);
    // A sensor id of 0 is not stored: parameter 235 then stays unset, which Long reports as
    // -12345.
    EXPECT_EQ(Long(235), c.sensor != 0 ? c.sensor : -12345);
  }
}

// Two failures are told apart by the error code: a page that cannot be read, and one that is read
// but lacks the page mark. In both the slot returns 0.
TEST_F(KX133HeadInfoTest, AMissingPageOneLeavesTheHeadFieldsAsTheyWere) {
  Controller_object* o = Object();
  std::strcpy(o->serial_number_text, "kept");
  int32_t error = 0;
  EXPECT_EQ(call_slot<int32_t>(o, kRead_nvram_info, &error), 0);
  EXPECT_EQ(error, kNvramReadFailed);
  EXPECT_STREQ(o->serial_number_text, "kept");
  // A page that is not a "ZZ" page.
  Fake().pages[1] = std::vector<uint8_t>(2048, 0x41);
  EXPECT_EQ(call_slot<int32_t>(o, kRead_nvram_info, &error), 0);
  EXPECT_EQ(error, kNvramNotAPage);
  // Neither of the two failed calls stored a long parameter, so page 1 has to be accepted before
  // values are passed on.
  EXPECT_TRUE(Fake().long_sets.empty());
}

// The page is fetched as number 1001, but the stamp inside it decides the layout kind: 1003, 1004
// and 1005 give 1, 2 and 3. Other stamps give 6, except that stamp 77 on type Nelto gives 5. No
// page at all gives 0.
TEST_F(KX133HeadInfoTest, LayoutKindFromTheStampOfPage1001) {
  struct Case {
    int32_t type;
    int stamp;  // -1: no page 1001
    int32_t kind;
  } cases[] = {{kTypeKX133, 1003, 1}, {kTypeKX133, 1004, 2}, {kTypeKX133, 1005, 3}, {kTypeKX133, 18, 6},
               {kTypeKX133, 77, 6},   {kTypeNelto, 77, 5},   {kTypeNelto, 18, 6},   {kTypeKX133, -1, 0},
               {kTypeKX133_5MHz, 1004, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stamp);
    SCOPED_TRACE(c.type);
    // The case with stamp -1 relies on this clear; page 1001 of the case before would otherwise
    // still answer and give a kind other than 0.
    Fake().pages.clear();
    Controller_object* o = Object(c.type);
    Page(1, Page1().text(kIdSensorNew, "0326"));
    if (c.stamp >= 0)
      Page(1001, Nvram_page_writer(static_cast<uint16_t>(c.stamp)).number(kIdSelectionMask, 0x1B).number(kIdSensorMode, 4));
    ASSERT_EQ(call_slot<int32_t>(o, kRead_nvram_info, static_cast<int32_t*>(nullptr)), 1);
    EXPECT_EQ(KX133_private(o)->head.layout_kind, c.kind);
    // The class is coarser than the kind: kind 0 is class 0, kind 5 is class 3, and the other
    // kinds in the table, 1, 2, 3 and 6, share class 1.
    EXPECT_EQ(Get_head_kind_class_KX133(o), c.kind == 0 ? 0 : c.kind == 5 ? 3 : 1);
    if (c.stamp >= 0) {
      EXPECT_EQ(KX133_private(o)->head.selection_mask, 0x1B);
      EXPECT_EQ(o->sensorMode, 4);
    }
  }
}

// The option bits of both pages are ORed into what the object already holds: 0x100 | 0x01 | 0x04 =
// 0x105. Replacing the word instead would lose the caller's 0x100.
TEST_F(KX133HeadInfoTest, Page1001OptionsJoinTheObjectsOptionWordAndSetTheTimingOption) {
  Controller_object* o = Object();
  o->option_bits = 0x100;
  Page(1, Page1().text(kIdSensorNew, "0326").number(kIdOptionBits, 0x01).number(kIdTimingOption, 3));
  Page(1001, Nvram_page_writer(1003).number(kIdOptionBits, 0x04));
  ASSERT_EQ(call_slot<int32_t>(o, kRead_nvram_info, static_cast<int32_t*>(nullptr)), 1);
  EXPECT_EQ(o->option_bits, 0x105);
  // Option bit 4 of the object's word makes the timing option 1.
  EXPECT_EQ(KX133_private(o)->head.timing_option, 1);

  // The second object gets a page 1001 without options, so bit 4 is missing from its word and the
  // timing option 3 of page 1 stands.
  Controller_object* b = Object();
  Page(1001, Nvram_page_writer(1003));
  ASSERT_EQ(call_slot<int32_t>(b, kRead_nvram_info, static_cast<int32_t*>(nullptr)), 1);
  EXPECT_EQ(KX133_private(b)->head.timing_option, 3);
}

// Stamp 1003 gives layout kind 1, the kind for which page 1006 is read as well. Its attribute
// 49229 ends up in parameter 271, and "REV-0042" yields 42 from its last four digits.
TEST_F(KX133HeadInfoTest, LayoutKindOneTakesPage1006AndTheFiveMegahertzPreampRevision) {
  Controller_object* o = Object(kTypeKX133_5MHz);
  Page(1, Page1().text(kIdSensorNew, "0100"));
  Page(1001, Nvram_page_writer(1003).text(kIdPreampRevision, "REV-0042"));
  Page(1006, Nvram_page_writer(1006).number(49229, 17).number(kIdShortExposure, 1));
  ASSERT_EQ(call_slot<int32_t>(o, kRead_nvram_info, static_cast<int32_t*>(nullptr)), 1);
  EXPECT_EQ(Long(271), 17);
  EXPECT_EQ(KX133_private(o)->head.short_exposure_allowed, 1);
  EXPECT_EQ(KX133_private(o)->head.preamp_revision, 42);

  // A revision text without four digits is revision 0.
  Page(1001, Nvram_page_writer(1003).text(kIdPreampRevision, "R4"));
  ASSERT_EQ(call_slot<int32_t>(o, kRead_nvram_info, static_cast<int32_t*>(nullptr)), 1);
  EXPECT_EQ(KX133_private(o)->head.preamp_revision, 0);
}

// Both values are clamped to the limits of parameter 333, here -10 to 40. They are 16-bit two's
// complement on the page: 0xFFF6 is 65526 - 65536 = -10, and 0xFFFF is -1.
TEST_F(KX133HeadInfoTest, NeltoOptionAndValuesWithinTheRangeOfParameter333) {
  Fake().ranges[333] = Range(-10, 40);
  struct Case {
    bool upper, lower;
    int32_t upper_value, lower_value;
    double upper_got, lower_got;
  } cases[] = {{true, true, 30, -5, 30, -5},
               {true, true, 50, -20, 40, -10},   // outside: to the limits
               {false, false, 0, 0, 40, -10},    // missing: the limits
               {true, true, 0xFFF6, 0xFFFF, -10, -1}};  // signed 16-bit values
  for (const Case& c : cases) {
    SCOPED_TRACE(c.upper_value);
    Controller_object* o = Object(kTypeNelto);
    // The values read last, from page 1001, are the ones kept.
    Page(1, Page1().real(kIdNeltoA, 9.0).number(kIdNeltoUpper, 1, 2).number(kIdNeltoLower, 2, 2));
    Nvram_page_writer w = Nvram_page_writer(1003).real(kIdNeltoA, 2.5).number(kIdNeltoOption, 1);
    if (c.upper) w.number(kIdNeltoUpper, c.upper_value, 2);
    if (c.lower) w.number(kIdNeltoLower, c.lower_value, 2);
    Page(1001, w);
    ASSERT_EQ(call_slot<int32_t>(o, kRead_nvram_info, static_cast<int32_t*>(nullptr)), 1);
    const KX133_headinfo_fields& h = KX133_private(o)->head;
    EXPECT_EQ(h.nelto_value_a, 2.5);
    EXPECT_EQ(h.nelto_upper, c.upper_got);
    EXPECT_EQ(h.nelto_lower, c.lower_got);
    EXPECT_EQ(h.nelto_option, 1);
  }
}

// The ratio is matched against 0.62 with a small tolerance: 0.6200004 is off by 0.0000004 and
// accepted, 0.619994 is off by 0.000006 and refused. A match stores exactly 0.62, not the page's
// figure; anything else in the table gives 0.5.
TEST_F(KX133HeadInfoTest, ClockRatioIsOnlyHalfOr062) {
  struct Case {
    bool present;
    double value, ratio;
  } cases[] = {{true, 0.6200004, 0.62}, {true, 0.7, 0.5}, {true, 0.5, 0.5},
               {true, 0.62, 0.62},      {false, 0, 0.5},  {true, 0.619994, 0.5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    Controller_object* o = Object();
    // Starting from 0.62 shows that 0.5 is actively written, also when the attribute is missing
    // from the page.
    KX133_private(o)->head.clock_ratio = 0.62;
    Nvram_page_writer w = Page1();
    if (c.present) w.real(kIdRatio, c.value);
    // The routine takes the raw page bytes, so no page has to be registered in the fake. A
    // temporary buffer is enough, because it lives until the call has returned.
    Read_head_double_attributes_KX133(o, w.bytes().data());
    EXPECT_EQ(KX133_private(o)->head.clock_ratio, c.ratio);
  }
}

// The page's set point is clamped to -60..0, so 10 becomes 0 and -80 becomes -60. Parameter 139
// itself is changed only when its current value lies outside that range: 5 and -70 are replaced by
// the new default, while -20 is kept.
TEST_F(KX133HeadInfoTest, SetPointDefaultIsClampedIntoParameter139) {
  Fake().ranges[139] = Range(-60, 0);
  struct Case {
    double setpoint, current;
    double got;
    bool parameter_set;
  } cases[] = {{-40, -20, -40, false}, {10, -20, 0, false}, {-80, 5, -60, true}, {-30, -70, -30, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.setpoint);
    Controller_object* o = Object();
    Fake().doubles.clear();
    Fake().doubles[139] = c.current;
    Read_head_double_attributes_KX133(o, Page1().real(kIdSetpoint, c.setpoint).bytes().data());
    EXPECT_EQ(KX133_private(o)->head.setpoint_default, c.got);
    EXPECT_EQ(Fake().doubles[139], c.parameter_set ? c.got : c.current);
  }
}

// ---- Head defaults --------------------------------------------------------------------------

TEST_F(KX133HeadInfoTest, HeadDefaultsFillUnsetParametersOrAllUnderForce) {
  Controller_object* o = Object();
  // The bytes are kept in a named vector because several calls below read the same page through
  // its pointer.
  const std::vector<uint8_t> page = Nvram_page_writer(1003)
                                        .number(kIdOptionBits, 0x40)
                                        .number(49256, 5)
                                        .number(49257, 6)
                                        .number(49260, 8)
                                        .number(49296, 3)
                                        .number(32948, 7)
                                        .number(24697, 9)
                                        .number(16405, 21)
                                        .number(49263, 19)
                                        .number(49262, 2)
                                        .number(49323, 1)
                                        .bytes();
  Fake().longs[225] = 66;  // already set: kept without force
  Fake().longs[226] = 77;  // set, and missing on the page
  int32_t options = 1;
  // The page's option bits are ORed into the caller's word, 1 | 0x40 = 0x41. The later calls pass
  // null, so this output is optional.
  ASSERT_EQ(Apply_head_defaults_KX133(o, page.data(), 0, &options), 1);
  EXPECT_EQ(options, 0x41);
  EXPECT_EQ(Long(224), 5);
  EXPECT_EQ(Long(225), 66);
  EXPECT_EQ(Long(226), 77);
  EXPECT_EQ(Long(227), 8);
  EXPECT_EQ(Long(293), 3);
  EXPECT_EQ(Long(304), 7);   // 293 set non-zero: attribute 32948
  EXPECT_EQ(Long(269), 4);   // limited to 4
  EXPECT_EQ(Long(220), 21);  // the older id
  EXPECT_EQ(Long(219), 19);
  EXPECT_EQ(Long(228), 2);
  EXPECT_EQ(Long(247), 1);   // 228 found 2
  EXPECT_EQ(Long(229), 0);   // missing: 0 under the rule
  EXPECT_EQ(Long(271), 0);   // always set
  EXPECT_EQ(Long(300), 2);   // found non-zero with 300 still 0

  // Under force every parameter takes the page's value or 0.
  ASSERT_EQ(Apply_head_defaults_KX133(o, page.data(), 1, nullptr), 1);
  EXPECT_EQ(Long(225), 6);
  EXPECT_EQ(Long(226), 0);
  // Parameter 293 already set and no force: 304 becomes 1.
  Fake().longs[304] = 0;
  ASSERT_EQ(Apply_head_defaults_KX133(o, page.data(), 0, nullptr), 1);
  EXPECT_EQ(Long(304), 1);
  // 293 set to 0 under the rule: 304 is 1.
  Fake().longs[293] = 0;
  ASSERT_EQ(Apply_head_defaults_KX133(o, Nvram_page_writer(1003).number(32948, 7).bytes().data(), 0, nullptr), 1);
  EXPECT_EQ(Long(293), 0);
  EXPECT_EQ(Long(304), 1);
  EXPECT_EQ(Long(300), 0);   // missing: 0
}

// The offset table spread over ports x speeds x gains x 2 cells.
TEST_F(KX133HeadInfoTest, AdcOffsetTableIsSpreadOverTheExpectedCells) {
  // The expected count is ports x speeds x gains x 2, where two_port 0 means one port. One port, 2
  // speeds and 2 gains make 1 x 2 x 2 x 2 = 8 cells; two ports, 3 speeds and 8 gains make 96. How
  // a shorter list is spread depends on the ratio of its entries to that count.
  struct Case {
    int entries;
    int two_port, speeds, gains;
    std::vector<int16_t> first;  // the first cells expected
    int filled;                  // cells written (the rest stay 0)
  } cases[] = {
      {1, 0, 2, 2, {1, 1, 1, 1, 1, 1, 1, 1}, 8},
      {4, 0, 2, 2, {1, 1, 2, 2, 3, 3, 4, 4}, 8},          // N/2 with one port: doubled in place
      {4, 1, 1, 2, {1, 2, 3, 4, 1, 2, 3, 4}, 8},          // N/2 with two ports: copied behind
      {2, 0, 2, 2, {1, 1, 2, 2, 1, 1, 2, 2}, 8},          // N/4: doubled, then copied behind
      {3, 0, 2, 2, {1, 2, 3, 0, 0, 0, 0, 0}, 3},          // any other count: as read
      {8, 0, 2, 2, {1, 2, 3, 4, 5, 6, 7, 8}, 8},          // as expected
      {48, 1, 3, 8, {1, 2, 3, 4, 5, 6, 7, 8}, 96},        // 48 of 96 with two ports
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entries);
    Controller_object* o = Object();
    KX133_headinfo_fields& h = KX133_private(o)->head;
    h.two_port = static_cast<uint8_t>(c.two_port);
    h.gain_count = static_cast<uint8_t>(c.gains);
    // The number of speeds is not a field of the head: it comes from the third value of the range
    // of parameter 95.
    Fake().ranges[95] = Range(0, 0, c.speeds);
    Nvram_page_writer w(1003);
    // Entries share one id and are taken in page order. Each value is its position plus 1, so a
    // cell's content shows which entry it came from.
    for (int i = 0; i < c.entries; ++i) w.number(kIdAdcOffset, i + 1, 2);
    ASSERT_EQ(Apply_head_defaults_KX133(o, w.bytes().data(), 0, nullptr), 1);
    for (size_t i = 0; i < c.first.size(); ++i) EXPECT_EQ(h.adc_offsets[i], c.first[i]) << "cell " << i;
    for (int i = c.filled; i < kKX133AdcOffsetCells; ++i) EXPECT_EQ(h.adc_offsets[i], 0) << "cell " << i;
    // Half of the 96 cells were on the page, and with two ports the block is copied whole behind
    // itself: cell 48 equals cell 0 and cell 95 equals cell 47.
    if (c.entries == 48) {
      for (int i = 0; i < 48; ++i) EXPECT_EQ(h.adc_offsets[48 + i], i + 1);
    }
  }
}

// The head claims 2 ports x 13 speeds x 250 gains x 2 = 13000 cells, while the table has 96. Both
// reading and spreading must stop at the size of the table, whatever the head's own figures say.
TEST_F(KX133HeadInfoTest, AdcOffsetTableNeverGrowsPastItsCells) {
  Controller_object* o = Object();
  KX133_private_block* p = KX133_private(o);
  KX133_headinfo_fields& h = p->head;
  h.two_port = 1;
  h.gain_count = 250;  // the head claims far more cells than the table has
  // This is a marker: spreading or reading past the table could change it, so it is compared after
  // both calls.
  h.readout_code = 0x5A5A;
  Fake().ranges[95] = Range(0, 0, 13);
  Nvram_page_writer w(1003);
  // These are 24 entries more than the table holds, so the values 1000 to 1095 are kept and 1096
  // to 1119 are dropped.
  for (int i = 0; i < 120; ++i) w.number(kIdAdcOffset, 1000 + i, 2);
  // Entries beyond the 96 cells are not even asked for.
  ASSERT_EQ(Apply_head_defaults_KX133(o, w.bytes().data(), 0, nullptr), 1);
  for (int i = 0; i < kKX133AdcOffsetCells; ++i) EXPECT_EQ(h.adc_offsets[i], 1000 + i);
  EXPECT_EQ(h.readout_code, 0x5A5A);

  // One entry spread over a claimed table of thousands of cells fills the 96.
  Nvram_page_writer one(1003);
  one.number(kIdAdcOffset, -3, 2);
  ASSERT_EQ(Apply_head_defaults_KX133(o, one.bytes().data(), 0, nullptr), 1);
  for (int i = 0; i < kKX133AdcOffsetCells; ++i) EXPECT_EQ(h.adc_offsets[i], -3);
  EXPECT_EQ(h.readout_code, 0x5A5A);
}

// The page offers 20 codes, numbered from 1, so the last cell must hold the number of cells
// itself. A stored count above that size would send later users of the list past its end.
TEST_F(KX133HeadInfoTest, TheAdcListIsBoundedByItsCells) {
  Controller_object* o = Object();
  Nvram_page_writer w = Page1();
  for (int i = 0; i < 20; ++i) w.adc(static_cast<int16_t>(i + 1));
  Page(1, w);
  KX133_private_block* p = KX133_private(o);
  p->control_status = 0x1234;  // the word after the list's cells
  ASSERT_EQ(call_slot<int32_t>(o, kRead_nvram_info, static_cast<int32_t*>(nullptr)), 1);
  EXPECT_EQ(p->adc_code_count, kKX133AdcCodeCells);
  EXPECT_EQ(p->adc_codes[kKX133AdcCodeCells - 1], kKX133AdcCodeCells);
  EXPECT_EQ(p->control_status, 0x1234);
  // Only type 10 reads the list.
  Controller_object* b = Object(kTypeKX133_2MHz);
  // Page 1 with its 20 codes is still in place, so the count of 0 comes from the controller type
  // alone.
  ASSERT_EQ(call_slot<int32_t>(b, kRead_nvram_info, static_cast<int32_t*>(nullptr)), 1);
  EXPECT_EQ(KX133_private(b)->adc_code_count, 0);
}

// The configuration is accepted only behind its "PE" mark, and preamp_config starts right after
// it: element 0 is the 1 that follows the mark, element 4 the 2 four bytes on. The signed value is
// stored high byte first, so 0xFF 0xFE is 0xFFFE = -2.
TEST_F(KX133HeadInfoTest, PreampEpldConfigurationOfAHeadWithoutPage1001) {
  Controller_object* o = Object();
  Page(1, Page1().text(kIdSensorNew, "0100"));
  std::vector<uint8_t> config = {'P', 'E', 1, 2, 3, 4, 2, 6, 1, 3, 7, 8, 0xFF, 0xFE, 0, 0};
  Fake().pages[kPreampEpldPage] = config;
  // A non-zero start value proves that taking over a configuration resets this field.
  KX133_private(o)->head.preamp_callback = 99;
  ASSERT_EQ(call_slot<int32_t>(o, kRead_nvram_info, static_cast<int32_t*>(nullptr)), 1);
  const KX133_headinfo_fields& h = KX133_private(o)->head;
  EXPECT_EQ(h.preamp_config[0], 1);
  EXPECT_EQ(h.preamp_config[4], 2);
  EXPECT_EQ(h.two_port, 1);
  EXPECT_EQ(h.two_port_work, 1);  // the fifth byte 2 makes the working copy 1
  EXPECT_EQ(h.gain_count, 3);
  EXPECT_EQ(h.preamp_value, -2);
  EXPECT_EQ(h.preamp_callback, 0);
  // A page 2 without the mark leaves the fields alone.
  Controller_object* b = Object();
  Fake().pages[kPreampEpldPage] = std::vector<uint8_t>(16, 0xFF);
  ASSERT_EQ(call_slot<int32_t>(b, kRead_nvram_info, static_cast<int32_t*>(nullptr)), 1);
  EXPECT_EQ(KX133_private(b)->head.gain_count, 0);
}

// ---- Head revision ------------------------------------------------------------------------------

TEST_F(KX133HeadInfoTest, RevisionTextGivesNumberLetterAndTheLateFlag) {
  // Letters count from A = 1 in either case, and the last one in the text wins: "rev b12" gives 2
  // and "A-D-2" gives 4. The late flag starts at D1 and compares the letter before the number, so
  // C9 is not late but E without a number is. The number is kept in 8 bits: 300 - 256 = 44.
  struct Case {
    const char* text;
    int number, letter, late;
  } cases[] = {{"D0", 0, 4, 0}, {"D1", 1, 4, 1}, {"C9", 9, 3, 0}, {"E", 0, 5, 1},
               {"rev b12", 12, 2, 0}, {"A-D-2", 2, 4, 1}, {"", 0, 0, 0}, {"300", 44, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    uint8_t number = 0, letter = 0;
    // Starting at -1 shows that the parser writes the flag in each case, also for an empty text.
    int32_t late = -1;
    Parse_head_revision_KX133(c.text, &number, &letter, &late);
    EXPECT_EQ(number, c.number);
    EXPECT_EQ(letter, c.letter);
    EXPECT_EQ(late, c.late);
  }
}

// The return value is the source of the revision: 1 for page 3001, 2 for page 3002, 0 for neither.
// The text "E2" lies beyond D1 and so also sets the late flag.
TEST_F(KX133HeadInfoTest, RevisionSourceIsPage3001ThenPage3002ForTypeTenOnly) {
  Controller_object* o = Object();
  Page(3001, Nvram_page_writer(3001).text(kIdRevisionOld, "E2"));
  EXPECT_EQ(Read_head_version_KX133(o), 1);
  EXPECT_EQ(KX133_private(o)->head.revision_source, 1);
  EXPECT_EQ(KX133_private(o)->head.late_revision, 1);

  // Page 3001 has to disappear first, since the source would otherwise be 1 again. Page 3002
  // carries no items here; being a valid page is enough to set the flag, the output port and the
  // readout code.
  Fake().pages.clear();
  Page(3002, Nvram_page_writer(3002));
  Controller_object* b = Object();
  EXPECT_EQ(Read_head_version_KX133(b), 2);
  EXPECT_EQ(KX133_private(b)->head.page3002_flag, 1);
  EXPECT_EQ(KX133_private(b)->head.output_port_code, 26);
  EXPECT_EQ(KX133_private(b)->head.readout_code, 1);  // the code of output port 26
  EXPECT_EQ(b->Readout_update_mask & 2u, 2u);
  // Page 3002 is still present for this object, so it is the type that makes the result 0.
  Controller_object* c = Object(kTypeKX133_2MHz);
  EXPECT_EQ(Read_head_version_KX133(c), 0);

  // Sensor 583 without page 3001 loses selection bit 0x10.
  Fake().pages.clear();
  // Both pages are gone at this point. Only bit 0x10 is removed, 0x1F becoming 0x0F, and the other
  // selection bits must survive.
  Controller_object* d = Object();
  KX133_private(d)->preamp_model = 583;
  KX133_private(d)->head.selection_mask = 0x1F;
  EXPECT_EQ(Read_head_version_KX133(d), 0);
  EXPECT_EQ(KX133_private(d)->head.selection_mask, 0x0F);
}

}  // namespace

// The Dasku EM gain table and the gain-to-DAC conversion: tables in both
// layouts read at open from the simulated head's flash, every edge of the
// conversion in one table of cases, the update's register order, and a
// table written through slot 397 that the next open reads.
#include <cmath>

#include "dasku_fixture.h"

namespace dasku_test {
namespace {

using Curve = img::EmgainCurve;
const int16_t kHeader[4] = {1, 2, 3, 151};
const Curve kCurve = {{0, 1.0}, {1000, 10.0}, {2000, 100.0}};
const Curve kCurve2 = {{500, 2.0}, {3000, 50.0}};

enum class Image : uint8_t { None, A, B };
struct Case {
  const char* name;
  Image image;
  int32_t em_word;         // register 0x606 (rates rising: bit 10 1 MHz, 12 5 MHz, 13 10 MHz)
  std::vector<Curve> curves;
  double ceiling;
  int16_t header1;         // header word h1
  int32_t count_override;  // -1: the curve's own
  int32_t speed;           // index in the EM rate list, or -code for a code outside it
  int32_t gain;            // CSC word 3
  int32_t dac;             // expected conversion
  int32_t loaded;          // expected load result
  const char* message;     // the failure shown (null: none)
};

const Case kCases[] = {
    {"exact point", Image::A, 0x2000, {kCurve}, 100.0, 2, -1, 0, 10, 1000, 1, nullptr},
    {"interpolated", Image::A, 0x2000, {kCurve}, 100.0, 2, -1, 0, 55, 1500, 1, nullptr},
    {"below the first point", Image::A, 0x2000, {kCurve2}, 50.0, 2, -1, 0, 1, 0, 1, nullptr},
    {"between 1 and the first point", Image::A, 0x2000, {{{1000, 3.0}}}, 3.0, 2, -1, 0, 2, 500, 1, nullptr},
    {"above the last point: its DAC", Image::A, 0x2000, {kCurve}, 200.0, 2, -1, 0, 150, 2000, 1, nullptr},
    {"gain above the ceiling: the ceiling", Image::A, 0x2000, {kCurve}, 55.0, 2, -1, 0, 90, 1500, 1, nullptr},
    {"below gain 1 clamps at 0", Image::A, 0x2000, {{{10, 2.0}}}, 2.0, 2, -1, 0, 0, 0, 1, nullptr},
    {"a span of zero or less: the upper point's DAC", Image::A, 0x2000, {{{700, 0.5}, {900, 2.0}}}, 2.0, 2, -1, 0, 0, 700,
     1, nullptr},
    {"built-in line past 1000 clamps at 4095", Image::B, 0x3400, {kCurve}, 2000.0, 2, -1, 2, 1500, 4095, 1, nullptr},
    {"layout A, two speeds, first", Image::A, 0x3000, {kCurve, kCurve2}, 100.0, 2, -1, 0, 10, 1000, 1, nullptr},
    {"layout A, two speeds, second", Image::A, 0x3000, {kCurve, kCurve2}, 100.0, 2, -1, 1, 26, 1750, 1, nullptr},
    {"layout A, rate outside the list: curve 1", Image::A, 0x3000, {kCurve, kCurve2}, 100.0, 2, -1, -6, 26, 1750, 1, nullptr},
    {"layout B, first speed: built-in", Image::B, 0x3400, {kCurve}, 1000.0, 2, -1, 0, 500, 2045, 1, nullptr},
    {"layout B, second speed: calibrated", Image::B, 0x3400, {kCurve}, 1000.0, 2, -1, 1, 55, 1500, 1, nullptr},
    {"layout B, third speed: the line", Image::B, 0x3400, {kCurve}, 1000.0, 2, -1, 2, 500, 2045, 1, nullptr},
    {"no table: the built-in curve", Image::None, 0x3400, {}, 0, 2, -1, 0, 500, 2045, 0,
     "EMG_TABLE_LOAD_FAILED: Verification of the Table Header"},
    {"header word -1", Image::A, 0x2000, {kCurve}, 100.0, -1, -1, 0, 500, 2045, 0,
     "EMG_TABLE_LOAD_FAILED: Verification of the Table Header"},
    {"no EM speed", Image::A, 0, {kCurve}, 100.0, 2, -1, 0, 500, 2045, 0,
     "EMG_TABLE_LOAD_FAILED: no ADC speed for EM port "},
    {"maximum below 1", Image::A, 0x2000, {kCurve}, 0.5, 2, -1, 0, 500, 2045, 0,
     "EMG_TABLE_LOAD_FAILED: maximum EM gain below 1"},
    {"maximum above 1000 kept", Image::A, 0x2000, {{{0, 1.0}, {4000, 5000.0}}}, 5000.0, 2, -1, 0, 2500, 2000, 1, nullptr},
    {"layout A count past the page", Image::A, 0x2000, {kCurve}, 100.0, 2, 7000, 0, 500, 2045, 0,
     "EMG_TABLE_LOAD_FAILED: point count beyond the table"},
    {"layout B count past the page", Image::B, 0x3400, {kCurve}, 100.0, 2, 6600, 0, 500, 2045, 0,
     "EMG_TABLE_LOAD_FAILED: point count beyond the table"},
};

class EmgainTest : public DaskuTest {
 protected:
  void Open_case(const Case& c) {
    sim::DaskuFixture f;
    f.rates_em = c.em_word;
    Plug(f);
    int16_t h[4] = {kHeader[0], c.header1, kHeader[2], kHeader[3]};
    if (c.image == Image::A) Load_emgain(img::Emgain_image_A(h, 12312026, -70.0, c.ceiling, c.curves, c.count_override));
    if (c.image == Image::B)
      Load_emgain(img::Emgain_image_B(h, c.ceiling, 12312026, -70.0, c.curves[0], c.count_override));
    o = Create_controller_Dasku(28);
    ASSERT_NE(o, nullptr);
    Shown_diag_messages().clear();
    Call<int32_t>(kSet_interface_type, kInterfaceGige, int32_t{1});
  }
  void Select_speed(int32_t speed) {
    int32_t codes[32];
    const int32_t n = List_adc_rates(Csc()->rates_em, codes);
    Csc()->rate_em = speed >= 0 && speed < n ? codes[speed] : -speed;
  }
};

TEST_F(EmgainTest, ConversionAndLoadingEdges) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Open_case(c);
    if (c.em_word != 0) Select_speed(c.speed);
    Csc()->em_gain = c.gain;
    EXPECT_EQ(Compute_emgain_dac_Dasku(o), c.dac);
    // Loading again gives the same answer as at open.
    Shown_diag_messages().clear();
    EXPECT_EQ(Load_emgain_table_Dasku(o), c.loaded);
    EXPECT_EQ(Compute_emgain_dac_Dasku(o), c.dac);
    if (c.message != nullptr) {
      ASSERT_EQ(Messages().size(), 1u);
      EXPECT_EQ(Messages()[0], c.message);
      EXPECT_EQ(Ext()->max_gain, 1000.0);
      EXPECT_EQ(Ext()->curve_count, 1);
    } else {
      EXPECT_TRUE(Messages().empty());
    }
  }
}

TEST_F(EmgainTest, TableValuesAndGainRange) {
  Open_case({"A", Image::A, 0x2000, {kCurve}, 100.9, 2, -1, 0, 1, 0, 1, nullptr});
  EXPECT_EQ(Get(348), 12312026);
  double v = 0;
  ASSERT_EQ(Call<int32_t>(kGetDoubleParam, int32_t{349}, &v), 1);
  EXPECT_EQ(v, -70.0);
  Parameter_info info{};
  ASSERT_EQ(Call<int32_t>(kIsAvail, int32_t{318}, &info), 1);
  EXPECT_EQ(info.minimum, 1);
  EXPECT_EQ(info.maximum, 100);
  // 318 and 319 accept 1..floor(ceiling).
  for (int32_t code : {318, 319}) {
    EXPECT_EQ(Set(code, 0), 0) << code;
    EXPECT_EQ(Set(code, 101), 0) << code;
    EXPECT_EQ(Set(code, 100), 1) << code;
    EXPECT_EQ(Set(code, 1), 1) << code;
  }
}

TEST_F(EmgainTest, DemoObjectHasTheDefaultTable) {
  Open_demo(28);
  EXPECT_EQ(Ext()->max_gain, 1000.0);
  EXPECT_EQ(Set(318, 1000), 1);
  EXPECT_EQ(Set(318, 1001), 0);
  EXPECT_EQ(Compute_emgain_dac_Dasku(o), 4095);
}

// 319 writes at once: the control word (EM port, bit 0x4 while the DAC is 0)
// before the DAC; 318 only marks CSC bits 1 and 2.
TEST_F(EmgainTest, ParameterWritesControlWordBeforeDac) {
  Open_case({"built-in", Image::None, 0x3400, {}, 0, 2, -1, 0, 1, 0, 0, nullptr});
  Csc()->mask = 0;
  log().clear();
  ASSERT_EQ(Set(319, 1), 1);
  // Gain 3, EM port with the zero-DAC bit, not the fastest rate, revision 0x400.
  EXPECT_EQ(Writes(), (Lines{W(0x600, 0x3 | 0x8 | 0x4 | 0x10 | 0x20), W(0x602, 0)}));
  log().clear();
  ASSERT_EQ(Set(319, 500), 1);
  EXPECT_EQ(Writes(), (Lines{W(0x600, 0x3 | 0x8 | 0x10 | 0x20), W(0x602, 2045)}));
  log().clear();
  Csc()->mask = 0;
  ASSERT_EQ(Set(318, 10), 1);
  EXPECT_TRUE(Writes().empty());
  EXPECT_EQ(Csc()->mask, kDaskuCamCtrl | kDaskuEmgain);
  // A refused control-word write fails the update and writes no DAC.
  log().clear();
  head->refuse_write(0x600);
  EXPECT_EQ(Set(319, 20), 0);
  EXPECT_TRUE(Writes_of(0x602).empty());
}

// The calibration writes its block through slot 397 (table 205, offset 0);
// the next open reads it and converts as a preloaded image does.
TEST_F(EmgainTest, TableWrittenThroughSlot397IsReadAtNextOpen) {
  const std::vector<Curve> curves = {kCurve, kCurve2, {{0, 1.0}, {4095, 900.0}}};
  const auto image = img::Emgain_image_A(kHeader, 12312026, -70.0, 900.0, curves);
  std::vector<int32_t> expected;
  Plug({});
  Load_emgain(image);
  Open_dasku();
  for (int32_t speed = 0; speed < 3; ++speed)
    for (int32_t gain : {1, 7, 30, 99, 450}) {
      Select_speed(speed);
      Csc()->em_gain = gain;
      expected.push_back(Compute_emgain_dac_Dasku(o));
    }
  Plug({});
  Open_dasku();
  ASSERT_EQ(Call<int32_t>(kWrite_nvram, int32_t{205}, int32_t{0}, static_cast<const void*>(image.data()),
                          static_cast<int32_t>(image.size())),
            1);
  EXPECT_EQ(head->flash().bytes(img::kEmgainAddress, image.size()), image);
  call_slot<int32_t>(o, kDestroy);
  o = nullptr;
  Open_dasku();
  std::vector<int32_t> got;
  for (int32_t speed = 0; speed < 3; ++speed)
    for (int32_t gain : {1, 7, 30, 99, 450}) {
      Select_speed(speed);
      Csc()->em_gain = gain;
      got.push_back(Compute_emgain_dac_Dasku(o));
    }
  EXPECT_EQ(got, expected);
  EXPECT_EQ(Ext()->curve_count, 3);
  EXPECT_EQ(Get(348), 12312026);
}

}  // namespace
}  // namespace dasku_test

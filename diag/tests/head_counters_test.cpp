// Codes 21 and 22 (the custom counters), 20823 and 20824 (the indirect
// parameter access) and 1000/1001 (the sensor type) on a camera head over
// the simulated head: the cells, the head's register accesses and the
// parameters reached, and the two self-targets that would call themselves.
#include <cmath>
#include <limits>

#include "diag/diag_counters.h"
#include "head_diag_fixture.h"

namespace {

class DiagCountersTest : public DiagHeadTest {
 protected:
  void Select(int32_t code) { ASSERT_EQ(Set(180, code), 1); }
  Lines Counter_writes() {
    Lines out;
    for (const std::string& l : Writes())
      if (l.rfind("W 0xa=", 0) == 0 || l.rfind("W 0xc=", 0) == 0 || l.rfind("W 0x4e=", 0) == 0) out.push_back(l);
    return out;
  }
};

TEST_F(DiagCountersTest, Code21WritesAndReadsTheCounterControl) {
  Open(27);
  Select(21);
  Set(181, 0x000F);
  EXPECT_EQ(Cells()[0], 0x000F);
  EXPECT_EQ(Counter_writes(), (Lines{W(10, 0x000F)}));
  // 182 reads register 10 into the cell and the nine flags; the value is not used.
  P()->counter_option = 1;
  Set(182, 12345);
  EXPECT_EQ(Cells()[1], 0x000F);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(P()->counter_enable[i], 1) << i;
  for (int i = 0; i < 4; ++i) EXPECT_EQ(P()->counter_16bit[i], 0) << i;
  EXPECT_EQ(P()->counter_option, 0);
  // 183 writes register 78 and keeps the value, the cell stays.
  log().clear();
  Set(183, 0x1234);
  EXPECT_EQ(Counter_writes(), (Lines{W(78, 0x1234)}));
  EXPECT_EQ(Cells()[2], 0);
  EXPECT_EQ(P()->counter_register78, 0x1234);
  EXPECT_EQ(Get(183), 0x1234) << "register 78 read now";
  // 185: a pulse of 0x8D00 over the bits as read; cell 185 unchanged.
  log().clear();
  Set(185, 99);
  EXPECT_EQ(Counter_writes(), (Lines{W(10, 0x8D0F), W(10, 0x000F)}));
  EXPECT_EQ(Cells()[4], 0);
  Set(184, 7);
  EXPECT_EQ(Get(184), 7);
  EXPECT_EQ(Get(182), 0x000F) << "register 10 read now";
}

TEST_F(DiagCountersTest, Code22ClearsRegister12AndReadsTheCounters) {
  Open(27);
  Select(22);
  Set(181, 5);
  EXPECT_EQ(Counter_writes(), (Lines{W(12, 0)}));
  EXPECT_EQ(Cells()[0], 1) << "the result of the clear";
  // No counter enabled: all four -1, the value cell left.
  Set(183, 3);
  EXPECT_EQ(Get(181, -55), -55);
  EXPECT_EQ(Cells(), (std::vector<int32_t>{1, -1, -1, -1, -1}));
  // Counters 1 (32-bit) and 3 (16-bit) enabled.
  Select(21);
  Set(181, 0x0045);
  head->set_counters(0x00012345, 7, 0xABCD, 9);
  Select(22);
  Get(181);
  EXPECT_EQ(Cells(), (std::vector<int32_t>{0, 0x00012345, -1, 0xABCD, -1}));
  EXPECT_EQ(Get(184), 0xABCD);
}

TEST_F(DiagCountersTest, Code20823SetsAndGetsAParameterByNumber) {
  Open(27);
  Select(20823);
  // Parameter 97 (the clean-scan count) is the head's.
  Set(181, 97);
  Set(182, 5);
  EXPECT_EQ(Cells()[1], 5);
  EXPECT_EQ(Cells()[2], 1) << "the slot's result";
  int32_t direct = -1;
  ASSERT_EQ(Call<int32_t>(kGetLongParam, int32_t{97}, &direct), 1);
  EXPECT_EQ(direct, 5);
  Set(182, 0);
  EXPECT_EQ(Get(184), 0) << "get 184 returns what it read";
  EXPECT_EQ(Cells(), (std::vector<int32_t>{97, 0, 1, 0, 1}));
  // Parameter 100 is no parameter of the head: both slots answer 0.
  Set(181, 100);
  Set(182, 5);
  EXPECT_EQ(Cells()[2], 0);
  Get(184);
  EXPECT_EQ(Cells()[4], 0);
}

TEST_F(DiagCountersTest, Code20823RefusesTheTwoSelfTargets) {
  Open(27);
  Select(20823);
  Set(181, 182);
  Set(183, 9);
  Set(182, 4);  // would set 182 through slot 9 again and again
  EXPECT_EQ(Cells(), (std::vector<int32_t>{182, 4, 0, 0, 0}));
  Set(181, 184);
  Set(184, 6);
  Set(185, 9);
  EXPECT_EQ(Get(184), 6);  // would read 184 through slot 13 again and again
  EXPECT_EQ(Cells(), (std::vector<int32_t>{184, 4, 0, 6, 0}));
  // Another cell as target is reached as any parameter.
  Set(181, 185);
  Set(182, 3);
  EXPECT_EQ(Cells()[4], 3);
  EXPECT_EQ(Cells()[2], 1);
}

TEST_F(DiagCountersTest, Code20824GivesOneFieldOfTheDescription) {
  Open(27);
  // Parameter 127, the exposure time: a double parameter with limits.
  Parameter_info info{};
  ASSERT_NE(Call<int32_t>(kIsAvail, int32_t{127}, &info), 0);
  ASSERT_GT(info.maximum, 1.0);
  Select(20824);
  Set(181, 127);
  struct Case {
    int32_t field;
    int32_t expected;
  };
  const Case cases[] = {{1, info.count},
                        {2, info.value_type},
                        {3, Clamp_to_int32(info.minimum)},
                        {4, static_cast<int32_t>(std::trunc(info.maximum))},
                        {6, Clamp_to_int32(info.current)},
                        {8, info.access}};
  for (const Case& c : cases) {
    Set(182, c.field);
    Set(184, -77);
    Set(183, 0);
    EXPECT_EQ(Cells()[3], c.expected) << c.field;
    EXPECT_EQ(Cells()[2], 1);
  }
  Set(182, 9);
  Set(184, -77);
  Set(183, 0);
  EXPECT_EQ(Cells()[3], -77) << "another field number leaves cell 184";
}

// A family's description hook that answers one parameter with doubles
// outside the 32-bit range.
int32_t Wide_description(Controller_object*, int32_t code, Parameter_info* info) {
  if (code != 127) return 4;  // not this hook's
  info->count = 1;
  info->access = 2;
  info->minimum = -1e12;
  info->maximum = 1e12;
  info->current = std::nan("");
  return 1;
}

TEST_F(DiagCountersTest, Code20824ClampsFieldsOutsideThe32BitRange) {
  Create(28);
  P()->is_avail = &Wide_description;
  Select(20824);
  Set(181, 127);
  struct Case {
    int32_t field, expected;
  };
  for (const Case& c : {Case{4, std::numeric_limits<int32_t>::max()}, Case{3, std::numeric_limits<int32_t>::min()},
                        Case{6, 0}}) {
    Set(182, c.field);
    Set(183, 0);
    EXPECT_EQ(Cells()[3], c.expected) << c.field;
  }
}

TEST_F(DiagCountersTest, DescriptionDoublesAreClampedToThe32BitRange) {
  struct Case {
    double value;
    int32_t expected;
  };
  const Case cases[] = {{1e12, std::numeric_limits<int32_t>::max()},
                        {-1e12, std::numeric_limits<int32_t>::min()},
                        {std::nan(""), 0},
                        {2147483647.9, std::numeric_limits<int32_t>::max()},
                        {-7.9, -7},
                        {7.9, 7}};
  for (const Case& c : cases) EXPECT_EQ(Clamp_to_int32(c.value), c.expected) << c.value;
}

TEST_F(DiagCountersTest, Code1001ChangesTheSensorType) {
  // A family's object: the chip database lists chips for it.
  Create(32);
  const int32_t chip = o->sensor_type;
  Select(1001);
  Set(181, 1);
  EXPECT_EQ(Cells()[1], chip) << "the current chip";
  Set(185, 30000);
  EXPECT_EQ(Cells()[4], kDiagErrorSensorRefused);
  EXPECT_EQ(o->sensor_type, chip);
  int32_t other = 0;
  for (int32_t c = 1; c < 1000 && other == 0; ++c)
    if (c != chip && Chipdb_IsChipSupportedBy(o, o->controller_type, c)) other = c;
  ASSERT_NE(other, 0);
  Set(185, other);
  EXPECT_EQ(Cells()[4], 0);
  EXPECT_EQ(Cells()[1], other);
  EXPECT_EQ(o->sensor_type, other);
  EXPECT_EQ(Get(182), other);
  // Without 181 = 1 the value is only stored.
  Set(181, 2);
  Set(185, chip);
  EXPECT_EQ(o->sensor_type, other);
  EXPECT_EQ(Cells()[4], chip);
}

TEST_F(DiagCountersTest, Code1000ChangesNoCell) {
  Open(27);
  Select(1000);
  for (int32_t p = 181; p <= 185; ++p) Set(p, p);
  EXPECT_EQ(Cells(), (std::vector<int32_t>{0, 0, 0, 0, 0}));
  EXPECT_EQ(Get(183, -1), 0);
}

}  // namespace

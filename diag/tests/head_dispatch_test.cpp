// The diagnostic parameters of the newer heads as the host drives them
// (slots 9 and 13): selecting codes, the argument cells, the codes that act
// when selected, the small handlers, the family codes that only their own
// type reaches, and an object whose diagnostic block could not be made.
#include <map>

#include "head_diag_fixture.h"

namespace {

// The fake family hooks are lambdas without captures, so they can't see the fixture and report
// through this global list. SetUp empties it, which lets a test compare the entire list and so
// catch an extra call as well as a lost one.
std::vector<std::string> g_calls;

// Turns a call into one line of text, so Record("set-301", 181, 4) stores "set-301 181 4". A hook
// that passes one number gets a 0 in the last place, as in "get-35x 183 0". Text past 63
// characters is cut off.
void Record(const char* what, int32_t a, int32_t b = 0) {
  char line[64];
  std::snprintf(line, sizeof line, "%s %d %d", what, a, b);
  g_calls.emplace_back(line);
}

class DiagDispatchTest : public DiagHeadTest {
 protected:
  void SetUp() override {
    DiagHeadTest::SetUp();
    g_calls.clear();
  }
  // Cells 181..185 = 1..5 under a code that keeps its arguments.
  void Fill_cells() {
    // Code 70 stores what it is given, except that -1 in 181 ties 182 to the family option flag.
    // The fill values 1 to 5 stay clear of that.
    ASSERT_EQ(Set(180, 70), 1);
    for (int32_t c = 181; c <= 185; ++c) ASSERT_EQ(Set(c, c - 180), 1);
    ASSERT_EQ(Cells(), (std::vector<int32_t>{1, 2, 3, 4, 5}));
  }
};

TEST_F(DiagDispatchTest, SelectingACodeClearsPresetsOrKeepsTheCells) {
  Open(27);
  struct Case {
    int32_t code;
    std::vector<int32_t> cells;
  };
  const Case cases[] = {
      {8, {0, 10, 0, 0, 0}},      // the row configurator presets 182
      {35, {1, 2, 3, 4, 5}},      // the marker code keeps them
      {2000, {0, 0, 0, 0, 0}},    // any other code below the reports clears them
      {30850, {1, 2, 3, 4, 5}},   // the reports are handed on as they are
      {-7, {0, 0, 0, 0, 0}},
  };
  // The cells are filled again for each case, since the selection before it may have cleared them.
  for (const Case& c : cases) {
    Fill_cells();
    EXPECT_EQ(Set(180, c.code), 1) << c.code;
    EXPECT_EQ(Cells(), c.cells) << c.code;
    EXPECT_EQ(Get(180), c.code);
  }
}

TEST_F(DiagDispatchTest, ReadingTheCodeLooksAtTheIncomingValue) {
  Open(27);
  Set(180, 70);
  // Get hands its second argument in as the starting content of the value cell, so getting 40000
  // back means nothing was written there.
  EXPECT_EQ(Get(180, 40000), 40000) << "above 30910 the value cell is left alone";
  EXPECT_EQ(Get(180, 30850), 70) << "a report code gives the current code";
  EXPECT_EQ(Get(180, 12), 70);
  EXPECT_EQ(Get_diag_parameter(o, 181, nullptr), 1) << "no value cell: 1, nothing written";
}

TEST_F(DiagDispatchTest, ANegativeOrHighCodeLeavesTheArgumentsInert) {
  Open(27);
  for (int32_t code : {-1, 30911, 40000}) {
    Set(180, code);
    EXPECT_EQ(Set(182, 9), 1);
    // Set answers 1 even though the 9 is dropped, so the zero in the cell is what shows that
    // nothing was stored.
    EXPECT_EQ(o->Diag_argument_cells[1], 0) << code;
    EXPECT_EQ(Get(182, 77), 77) << code;
  }
  EXPECT_TRUE(Writes().empty()) << "only 30912 acts";
}

TEST_F(DiagDispatchTest, SlotTwentyDescribesTheDiagnosticParameters) {
  Open(27);
  Fill_cells();
  for (int32_t code = 180; code <= 185; ++code) {
    Parameter_info info{};
    ASSERT_EQ(Call<int32_t>(kGet_parameter_info, code, &info), 1) << code;
    EXPECT_EQ(info.count, 1);
    EXPECT_EQ(info.access, 2);
    EXPECT_EQ(info.minimum, 0.0);
    EXPECT_EQ(info.maximum, 0.0);
    // The current value of 180 is the selected code, 70 after Fill_cells, and those of 181 to 185
    // are the cells, so 183 must show 3.
    EXPECT_EQ(info.current, code == 180 ? 70.0 : code - 180.0) << code;
  }
}

TEST_F(DiagDispatchTest, WithoutABlockEveryParameterAnswersOneAndKeepsTheCells) {
  Open(27);
  Fill_cells();
  // The block is destroyed and then made again while allocation fails. Create_diag_block answers 1
  // even so, and the null Diag() is what proves the failure. The filter type is zeroed in between
  // so that the 27 found later can only come from this call.
  Destroy_diag_block(o);
  os::heap_fail(0, 1);
  Register_diag().log_filter_type = 0;
  EXPECT_EQ(Create_diag_block(o), 1);
  os::heap_fail(0, 0);
  ASSERT_EQ(Diag(), nullptr);
  EXPECT_EQ(Register_diag().log_filter_type, 27) << "the type's register-log filter is installed all the same";
  EXPECT_EQ(Set(180, 8), 1);
  EXPECT_EQ(Set(181, 9), 1);
  // The argument cells belong to the object and not to the block, so the values filled in before
  // are still there and must not change.
  EXPECT_EQ(Cells(), (std::vector<int32_t>{1, 2, 3, 4, 5}));
  EXPECT_EQ(Get(180, 33), 33);
  EXPECT_EQ(Get(181, 33), 33);
  EXPECT_EQ(Is_diag_message_enabled(o, 1), 0);
}

TEST_F(DiagDispatchTest, ResettingTheCameraWritesRegisterSixAndMarksEverything) {
  Open(27);
  Set(180, 30911);
  EXPECT_TRUE(Writes().empty());
  Set(180, 30912);
  EXPECT_EQ(Writes(), (Lines{W(6, 1)}));
  Call<int32_t>(kDestroy);
  o = nullptr;

  // The row is shared by all tests in the process. The fixture saves and restores the rows of
  // types 28, 29 and 33, so a hook put into another type's row would leak into later tests.
  Head_family(28)->mark_all_updates = [](Controller_object*) {
    Record("mark-all", 0);
    return int32_t{1};
  };
  Create(28);
  Set(180, 30912);
  // On type 27 the same code wrote register 6 directly; here the family hook has to be called, and
  // exactly once.
  EXPECT_EQ(g_calls, (std::vector<std::string>{"mark-all 0 0"}));
}

TEST_F(DiagDispatchTest, TheSprNumberAddsOptionNineOnlyToTheDaskuWithChip135) {
  struct Case {
    int32_t type, chip;
    bool option;
  };
  // The second case has the right type with another chip and the third the right chip with another
  // type, so a check of just one of the two conditions would fail.
  for (const Case c : {Case{28, 135, true}, Case{28, 151, false}, Case{32, 135, false}}) {
    Create(c.type);
    o->sensor_type = c.chip;
    // Starts from an empty mask so that the comparison below sees what the set of 181 added and
    // nothing else.
    P()->option_mask = 0;
    Set(180, 21330);
    EXPECT_EQ(Set(181, 3922), 1);
    EXPECT_EQ(P()->spr_number, 3922);
    EXPECT_EQ(Get(181), 3922);
    EXPECT_EQ(P()->option_mask, c.option ? kOptionMaskBit9 : 0) << c.type << " " << c.chip;
    Set(183, 6);
    EXPECT_EQ(Get(183), 6);
    Call<int32_t>(kDestroy);
    o = nullptr;
  }
}

TEST_F(DiagDispatchTest, CodeSeventyReadsAndSetsTheFamilyOptionFlag) {
  Open(27);
  Set(180, 70);
  P()->family_option = 1;
  Set(181, -1);
  EXPECT_EQ(Get(182), 1) << "-1 in 181 copies the flag";
  // The flag ends as 1 and not as 5.
  Set(182, 5);
  EXPECT_EQ(P()->family_option, 1);
  Set(182, 0);
  EXPECT_EQ(P()->family_option, 0);
  Set(181, 2);
  Set(182, 7);
  EXPECT_EQ(P()->family_option, 0) << "only with -1 in 181";
  // With 2 in 181 the 7 went into the ordinary cell 182, while the flag kept its 0.
  EXPECT_EQ(Get(182), 7);
  EXPECT_EQ(Get(185), 0);
}

TEST_F(DiagDispatchTest, FamilyCodesReachOnlyTheirOwnType) {
  Head_family_row* row = Head_family(29);
  // An entry holds the first and last code it serves, then a set hook and a get hook, where null
  // means that direction has none. The second entry covers 350 to 353, so code 351 selected below
  // must reach it.
  row->diag_codes[0] = {301, 301,
                        [](Controller_object*, int32_t code, int32_t value) {
                          Record("set-301", code, value);
                          return int32_t{1};
                        },
                        nullptr};
  row->diag_codes[1] = {350, 353, nullptr, [](Controller_object*, int32_t code, int32_t* value) {
                          Record("get-35x", code);
                          *value = 352;
                          return int32_t{1};
                        }};
  for (int32_t type : {29, 28, 27}) {
    Create(type);
    // The intensified head's codes answer 0 on another type and write
    // nothing (the family's own parameter slots).
    const int32_t answer = type == 29 ? 1 : 0;
    Set(180, 301);
    // The hook is given the parameter number and the value, not the selected code, which is why
    // the log reads "set-301 181 4".
    EXPECT_EQ(Call<int32_t>(kSet_long_parameter, int32_t{181}, int32_t{4}), answer);
    EXPECT_EQ(o->Diag_argument_cells[0], 0) << "nothing stored by the dispatcher";
    Set(180, 351);
    int32_t v = 9;
    EXPECT_EQ(Call<int32_t>(kGet_long_parameter, int32_t{183}, &v), answer);
    EXPECT_EQ(v, type == 29 ? 352 : 9);
    for (int32_t code : {400, 421, 441}) {
      Set(180, code);
      EXPECT_EQ(Set(181, 1), 1);
      EXPECT_EQ(Get(181, 8), 8);
    }
    Call<int32_t>(kDestroy);
    o = nullptr;
  }
  // The loop ran for three types, yet there is one set and one get, both from type 29.
  EXPECT_EQ(g_calls, (std::vector<std::string>{"set-301 181 4", "get-35x 183 0"}));
}

}  // namespace

// The controller factory's type table: the name text of every type code, the
// constructor chosen by code, and the codes whose family is not built.
#include <cstring>
#include <map>

#include "kx133/kx133.h"
#include "stubs/manager_fixture.h"

using namespace vx_test;

// The GigE device search that the factory runs before codes 27 to 36 waits
// on the platform clock: the virtual clock lets those waits pass at once.
class FactoryTest : public ManagerFixture {
 protected:
  void SetUp() override {
    ManagerFixture::SetUp();
    os::use_virtual_clock(true, 0);
  }
  void TearDown() override {
    os::use_virtual_clock(false);
    ManagerFixture::TearDown();
  }
};

TEST_F(FactoryTest, EveryTypeCodeHasItsNameText) {
  const std::map<int32_t, const char*> named = {
      {1, "Gorvenn"},     {2, "KX130"},       {3, "KX138"},       {4, "Sarnel Box"},
      {5, "Quorlen"},     {8, "KX121"},       {10, "KX133"},      {11, "Sarnel"},
      {14, "TJV-100"},    {15, "Rostiva"},    {16, "Pelvarin"},   {17, "Faldric"},
      {18, "Kx133 5MHz"}, {19, "Empty 5MHz"}, {20, "Jorrin"},     {21, "Lorq"},
      {23, "HJD THESSEL-100"}, {24, "KX133 2MHz"}, {25, "TESSMAR"}, {26, "NELTO"},
      {28, "Dasku"},      {29, "Yarvane3"},   {30, "Karvok"},     {31, "Ulmeth"},
      {32, "Gulta"},      {33, "KarvokIR"},   {34, "OSKAVEL-LN"}, {35, "Dasku-HS"},
      {36, "OSKAVEL-SI"},
  };
  for (int32_t code = -2; code <= 40; ++code) {
    auto it = named.find(code);
    if (it == named.end())
      EXPECT_EQ(Controller_type_name(code), nullptr) << code;
    else
      EXPECT_STREQ(Controller_type_name(code), it->second) << code;
  }
}

TEST_F(FactoryTest, ConstructorReceivesTheTypeCodeOfItsRow) {
  Create_manager();
  // Families that serve several codes (28 and 35, 31 and 36) are told the code.
  Controller_constructor saved28 = Replace_controller_constructor(28, &Test_constructor);
  Controller_constructor saved35 = Replace_controller_constructor(35, &Test_constructor);
  Set_Current_Controller_Number_export(1);
  Controller_object* a = Create_controller_export(28);
  Set_Current_Controller_Number_export(2);
  Controller_object* b = Create_controller_export(35);
  Replace_controller_constructor(28, saved28);
  Replace_controller_constructor(35, saved35);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(record().types_built, (std::vector<int32_t>{28, 35}));
  EXPECT_EQ(a->controller_type, 28);
  EXPECT_EQ(b->controller_type, 35);
  EXPECT_EQ(Count_controllers(), 2);
}

TEST_F(FactoryTest, CodeWithoutConstructorBuildsNothing) {
  Create_manager();
  Controller_object* listed = Create_controller_export(kTestType);
  ASSERT_NE(listed, nullptr);
  // Every code whose family is not built, and a code emptied for the test,
  // builds nothing and leaves the listed object of the same number alone.
  for (int32_t code = 1; code <= 36; ++code) {
    Controller_constructor c = Replace_controller_constructor(code, nullptr);
    Replace_controller_constructor(code, c);
    if (code == kTestType) {
      Replace_controller_constructor(code, nullptr);
    } else if (c != nullptr) {
      continue;  // a built family: its own tests cover it
    }
    EXPECT_EQ(Create_controller_export(code), nullptr) << code;
    if (code == kTestType) Replace_controller_constructor(code, &Test_constructor);
  }
  EXPECT_EQ(List(), std::vector<Controller_object*>{listed});
  EXPECT_TRUE(record().destroyed.empty());
}

TEST_F(FactoryTest, CodesOutsideTheTableShareOneRow) {
  Create_manager();
  Controller_constructor saved = Replace_controller_constructor(0, &Test_constructor);
  EXPECT_EQ(Replace_controller_constructor(37, &Test_constructor), &Test_constructor);
  Controller_object* a = Create_controller_export(99);
  Set_Current_Controller_Number_export(2);
  Controller_object* b = Create_controller_export(-5);
  Replace_controller_constructor(0, saved);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(record().types_built, (std::vector<int32_t>{99, -5}));
  EXPECT_EQ(List(), (std::vector<Controller_object*>{a, b}));
  // The row of a table code is its own.
  EXPECT_EQ(Replace_controller_constructor(kTestType, &Test_constructor), &Test_constructor);
}

// The codes of the KX133 family build its objects, which link and unlink
// themselves as the manager's rules say.
TEST_F(FactoryTest, Kx133CodesBuildTheFamilyAndLinkByNumber) {
  Replace_controller_constructor(kTestType, &Construct_KX133_by_type);
  Create_manager();
  const int32_t blocks = Memory_manager_state().live_blocks;
  const struct {
    int32_t code, type;
  } cases[] = {{1, 10},  {4, 10},  {9, 10},  {10, 10}, {11, 10}, {12, 10}, {13, 10}, {15, 10},
               {16, 10}, {17, 10}, {18, 18}, {22, 10}, {24, 24}, {26, 26}, {0, 10},  {99, 10}};
  int32_t number = 0;
  for (const auto& c : cases) {
    Set_Current_Controller_Number_export(++number);
    Controller_object* o = Create_controller_export(c.code);
    ASSERT_NE(o, nullptr) << c.code;
    EXPECT_EQ(o->controller_type, c.type) << c.code;
    EXPECT_EQ(o->controller_number, number);
    EXPECT_EQ(o->port, nullptr);
    EXPECT_EQ(Get_current_controller(), List()[0]);
  }
  EXPECT_EQ(Count_controllers(), number);
  // A second object under number 3 replaces the first in its place.
  Controller_object* third = List()[2];
  Set_Current_Controller_Number_export(3);
  Controller_object* again = Create_controller_export(24);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(Count_controllers(), number);
  EXPECT_EQ(List()[2], again);
  EXPECT_EQ(List()[3]->controller_number, 4);
  EXPECT_EQ(Find_controller(24, 3), again);
  (void)third;
  // The family's Destroy unlinks: the head's successor becomes current.
  Controller_object* second = List()[1];
  call_slot<int32_t>(List()[0], kDestroy);
  EXPECT_EQ(List()[0], second);
  EXPECT_EQ(Get_current_controller(), second);
  EXPECT_EQ(Destroy_controllermanager_export(), 1);
  EXPECT_EQ(Memory_manager_state().live_blocks, blocks - 1) << "the objects and the record are freed";
}

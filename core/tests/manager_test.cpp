// The controller manager: creation and destruction, the linking rules of the
// factory (replace by number in place, destroy through slot 5, current object
// follows the head) and the internal list operations.
#include <algorithm>
#include <cstring>

#include "datacollect/kelda.h"
#include "platform/device.h"
#include "stubs/manager_fixture.h"

using namespace vx_test;

class ManagerTest : public ManagerFixture {
 protected:
  // Builds one test object under each current controller number in turn.
  void Build_under(const std::vector<int32_t>& numbers) {
    for (int32_t n : numbers) {
      ASSERT_EQ(Set_Current_Controller_Number_export(n), 1);
      ASSERT_NE(Create_controller_export(kTestType), nullptr);
    }
  }
  static std::vector<int> Indexes(const std::vector<Controller_object*>& objects) {
    std::vector<int> v;
    for (Controller_object* o : objects) v.push_back(Test_id(o));
    return v;
  }
};

TEST_F(ManagerTest, FreshManagerHoldsItsCreationValues) {
  Create_manager();
  Controller_manager* m = Get_controller_manager();
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->list_head, nullptr);
  EXPECT_EQ(m->access_mode, 1);
  EXPECT_STREQ(m->name, "");
  EXPECT_EQ(m->device_count, 1);
  EXPECT_EQ(m->current_controller_number, 1);
  EXPECT_EQ(m->multi_device, 0);
  EXPECT_EQ(m->reserved, 0);
  EXPECT_EQ(Get_Current_Controller_Number_export(), 1);
  EXPECT_EQ(Get_current_controller(), nullptr);
  EXPECT_TRUE(record().fatal_texts.empty());
}

TEST_F(ManagerTest, SecondManagerIsRefusedAndTheFirstKept) {
  Create_manager();
  Controller_manager* first = Get_controller_manager();
  Set_Current_Controller_Number_export(4);
  EXPECT_EQ(Create_controllermanager_export(), 0);
  EXPECT_EQ(Get_controller_manager(), first);
  EXPECT_EQ(Get_Current_Controller_Number_export(), 4);
  EXPECT_TRUE(record().fatal_texts.empty());
}

TEST_F(ManagerTest, ManagerAllocationFailureIsFatal66) {
  os::heap_fail(0, 1);
  EXPECT_EQ(Create_controllermanager_export(), 0);
  os::heap_fail(0, 0);
  EXPECT_EQ(Get_controller_manager(), nullptr);
  char text[100];
  ASSERT_EQ(record().fatal_texts.size(), 1u);
  EXPECT_EQ(record().fatal_texts[0], Load_message_text(66, text, sizeof text));
}

TEST_F(ManagerTest, CurrentNumberExportsWithoutManagerAnswerZero) {
  EXPECT_EQ(Get_controller_manager(), nullptr);
  EXPECT_EQ(Get_Current_Controller_Number_export(), 0);
  EXPECT_EQ(Set_Current_Controller_Number_export(3), 0);
  EXPECT_EQ(Get_Current_Controller_Number_export(), 0);
}

struct LinkCase {
  const char* name;
  std::vector<int32_t> numbers;  // current controller number of each creation
  std::vector<int> list;         // expected list, as construction indexes
  std::vector<int> destroyed;    // expected destructions, as construction indexes
  int current;                   // expected current object
};

class LinkingTest : public ManagerTest, public ::testing::WithParamInterface<LinkCase> {};

TEST_P(LinkingTest, ReplacesByNumberInPlaceAndCurrentFollowsTheHead) {
  const LinkCase& c = GetParam();
  Create_manager();
  Build_under(c.numbers);
  EXPECT_EQ(Indexes(List()), c.list);
  EXPECT_EQ(record().destroyed_ids, c.destroyed);
  EXPECT_EQ(Indexes({Get_current_controller()}), std::vector<int>{c.current});
  EXPECT_EQ(Count_controllers(), static_cast<int32_t>(c.list.size()));
  std::vector<int32_t> numbers;
  for (Controller_object* o : List()) numbers.push_back(o->controller_number);
  std::sort(numbers.begin(), numbers.end());
  EXPECT_EQ(std::adjacent_find(numbers.begin(), numbers.end()), numbers.end()) << "one object per number";
}

INSTANTIATE_TEST_SUITE_P(
    Sequences, LinkingTest,
    ::testing::Values(LinkCase{"first_becomes_head", {1}, {0}, {}, 0},
                      LinkCase{"same_number_replaces_head", {1, 1}, {1}, {0}, 1},
                      LinkCase{"third_replaces_first_in_place", {1, 2, 1}, {2, 1}, {0}, 2},
                      LinkCase{"new_numbers_append", {1, 2, 3}, {0, 1, 2}, {}, 0},
                      LinkCase{"middle_replaced_in_place", {1, 2, 3, 2}, {0, 3, 2}, {1}, 0},
                      LinkCase{"tail_replaced_in_place", {1, 2, 3, 3}, {0, 1, 3}, {2}, 0},
                      LinkCase{"repeated_replacement", {5, 5, 5}, {2}, {0, 1}, 2},
                      LinkCase{"order_is_creation_not_number", {3, 1}, {0, 1}, {}, 0}),
    [](const ::testing::TestParamInfo<LinkCase>& info) { return std::string(info.param.name); });

TEST_F(ManagerTest, FactoryNumbersTheObjectClearsItsPortAndCallsSlot276) {
  Create_manager();
  Set_Current_Controller_Number_export(7);
  Controller_object* o = Create_controller_export(kTestType);
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(o->controller_number, 7);
  EXPECT_EQ(o->port, nullptr);
  EXPECT_EQ(record().slot276_args, std::vector<int32_t>{0});
  EXPECT_EQ(record().types_built, std::vector<int32_t>{kTestType});
  EXPECT_EQ(o->next, nullptr);
}

TEST_F(ManagerTest, FailedConstructorLinksNothing) {
  Create_manager();
  Controller_object* first = Create_controller_export(kTestType);
  record().fail_next = true;
  EXPECT_EQ(Create_controller_export(kTestType), nullptr);
  EXPECT_EQ(List(), std::vector<Controller_object*>{first});
  EXPECT_TRUE(record().destroyed.empty());
  EXPECT_EQ(Get_current_controller(), first);
  EXPECT_TRUE(record().fatal_texts.empty());
}

TEST_F(ManagerTest, WithoutManagerTheObjectIsBuiltButNotListed) {
  Controller_object* o = Create_controller_export(kTestType);
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(o->controller_number, 0);
  EXPECT_EQ(o->port, nullptr);
  EXPECT_EQ(record().slot276_args, std::vector<int32_t>{0});
  EXPECT_EQ(Get_current_controller(), nullptr);
  call_slot<int32_t>(o, kDestroy);
}

TEST_F(ManagerTest, DestroyingTheManagerDestroysEveryListedObject) {
  Create_manager();
  Build_under({1, 2, 3});
  long blocks = os::heap_live_blocks();
  EXPECT_EQ(Destroy_controllermanager_export(), 1);
  EXPECT_EQ(record().destroyed_ids, (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(Get_controller_manager(), nullptr);
  EXPECT_EQ(Get_current_controller(), nullptr);
  EXPECT_EQ(os::heap_live_blocks(), blocks - 4);  // three objects and the record
  EXPECT_EQ(Destroy_controllermanager_export(), 1);
  // A new manager starts afresh.
  Create_manager();
  EXPECT_EQ(Count_controllers(), 0);
  EXPECT_EQ(Get_Current_Controller_Number_export(), 1);
}

TEST_F(ManagerTest, UnlinkMakesTheHeadCurrent) {
  Create_manager();
  Build_under({1, 2, 3});
  std::vector<Controller_object*> b = record().built;
  ASSERT_TRUE(Move_controller_to_head(b[2]));
  EXPECT_EQ(List(), (std::vector<Controller_object*>{b[2], b[0], b[1]}));
  EXPECT_EQ(Get_current_controller(), b[2]);
  Unlink_controller(b[0]);  // a middle object
  EXPECT_EQ(List(), (std::vector<Controller_object*>{b[2], b[1]}));
  EXPECT_EQ(Get_current_controller(), b[2]);
  Unlink_controller(b[2]);  // the head
  EXPECT_EQ(List(), std::vector<Controller_object*>{b[1]});
  EXPECT_EQ(Get_current_controller(), b[1]);
  Unlink_controller(b[2]);  // no longer listed: nothing changes
  Unlink_controller(nullptr);
  EXPECT_EQ(List(), std::vector<Controller_object*>{b[1]});
  EXPECT_FALSE(Move_controller_to_head(b[0]));
  Unlink_controller(b[1]);
  EXPECT_EQ(Get_current_controller(), nullptr);
  for (Controller_object* o : {b[0], b[2], b[1]}) Free_memory(o);
}

TEST_F(ManagerTest, FindAndCountByTypeAndNumber) {
  Create_manager();
  Controller_constructor saved = Replace_controller_constructor(2, &Test_constructor);
  Build_under({1, 2});
  Set_Current_Controller_Number_export(3);
  Controller_object* other = Create_controller_export(2);
  Replace_controller_constructor(2, saved);
  std::vector<Controller_object*> b = record().built;
  EXPECT_EQ(Count_controllers(), 3);
  EXPECT_EQ(Find_controller(kTestType, 2), b[1]);
  EXPECT_EQ(Find_controller(2, 3), other);
  EXPECT_EQ(Find_controller(2, 1), nullptr);
  EXPECT_EQ(Find_controller(kTestType, 3), nullptr);
  EXPECT_EQ(Find_current_number_controller(), other);
  Set_Current_Controller_Number_export(9);
  EXPECT_EQ(Find_current_number_controller(), nullptr);
}

TEST_F(ManagerTest, OperationsWithoutManagerAreHarmless) {
  EXPECT_EQ(Count_controllers(), 0);
  EXPECT_EQ(Find_controller(1, 1), nullptr);
  EXPECT_EQ(Find_current_number_controller(), nullptr);
  EXPECT_FALSE(Set_manager_name("x.ini"));
  EXPECT_FALSE(Set_datacollect_mode_all(2));
  Set_device_count_word(5);
  EXPECT_EQ(Get_device_count_word(), 0);
  EXPECT_EQ(Get_multi_device_word(), 0);
  EXPECT_EQ(Manager_zero_query(), 0);
}

TEST_F(ManagerTest, DiscoveryWordsAreKept) {
  Create_manager();
  Set_device_count_word(4);
  Set_multi_device_word(1);
  EXPECT_EQ(Get_device_count_word(), 4);
  EXPECT_EQ(Get_multi_device_word(), 1);
  EXPECT_EQ(Get_controller_manager()->device_count, 4);
  EXPECT_EQ(Get_controller_manager()->multi_device, 1);
}

TEST_F(ManagerTest, NameIsTheFileNamePartOfAPath) {
  Create_manager();
  const struct {
    const char* path;
    const char* name;
  } cases[] = {
      {"C:\\Program Files\\Host\\camera.ini", "camera"},
      {"/opt/host/setup.cfg", "setup"},
      {"D:plain", "plain"},
      {"noext", "noext"},
      {"dir\\a.b.c", "a.b"},
      {"folder.d\\file", "file"},
      {"", ""},
  };
  for (const auto& c : cases) {
    EXPECT_TRUE(Set_manager_name(c.path));
    EXPECT_STREQ(Get_controller_manager()->name, c.name) << c.path;
  }
  std::string long_name(150, 'n');
  EXPECT_TRUE(Set_manager_name((long_name + ".txt").c_str()));
  EXPECT_EQ(std::string(Get_controller_manager()->name), long_name.substr(0, 99));
  EXPECT_FALSE(Set_manager_name(nullptr));
}

TEST_F(ManagerTest, AccessModeAcceptsOneAnd9999) {
  char text[100];
  EXPECT_EQ(Set_access_mode(1), 0);  // no manager yet
  ASSERT_EQ(record().fatal_texts.size(), 1u);
  EXPECT_EQ(record().fatal_texts[0], Load_message_text(69, text, sizeof text));
  Create_manager();
  EXPECT_EQ(Set_access_mode(9999), 1);
  EXPECT_EQ(Get_controller_manager()->access_mode, 9999);
  EXPECT_EQ(Set_access_mode(2), 0);
  EXPECT_EQ(Get_controller_manager()->access_mode, 9999);
  ASSERT_EQ(record().fatal_texts.size(), 2u);
  EXPECT_EQ(record().fatal_texts[1], Load_message_text(68, text, sizeof text));
  EXPECT_EQ(Set_access_mode(1), 1);
  EXPECT_EQ(Get_controller_manager()->access_mode, 1);
}

TEST_F(ManagerTest, DatacollectModeNeedsAListedObject) {
  Create_manager();
  EXPECT_FALSE(Set_datacollect_mode_all(3));
  Build_under({1, 2});
  // One object with a data collection, one without.
  Datacollect_object* dc = Kelda_Create_datacollect_object(kKindDemoPort, kModeNewest);
  ASSERT_NE(dc, nullptr);
  record().built[0]->datacollect = dc;
  EXPECT_TRUE(Set_datacollect_mode_all(3));
  record().built[0]->datacollect = nullptr;
  Kelda_Destroy(dc);
}

TEST_F(ManagerTest, OsPlatformIsTheSystemVersionsPlatform) {
  EXPECT_EQ(Get_os_platform(), 2);
  os::SystemVersion old = os::system_version();
  os::set_system_version(os::SystemVersion{os::kPlatformWin9x, 4, 10});
  EXPECT_EQ(Get_os_platform(), 1);
  os::set_system_version(old);
}

// The factory, the shared-instance list, failed creations and the versions.
#include <cstring>
#include <string>
#include <vector>

#include "port_fixture.h"

namespace {

using Factory = PortTest;

// Exercises the create and destroy exports against a simulated system: which port types can be
// built, when two requests yield the same record, and what is left behind when a creation fails.
// The state shared between calls is the process-wide list of ports. Creation normally adds an
// entry or a reference to it, Dorvik_Destroy takes one away, and Dorvik_Get_Handle reads it by
// position. A test that creates ports therefore gives them all back before it calls
// expect_nothing_left.
struct Buildable {
  uint32_t type;
  uint32_t os_kind;
  const char* classname;
  uint32_t device_count;
};

TEST_F(Factory, EveryBuildableTypeIsCreatedSharedAndDestroyed) {
  const Buildable types[] = {
      {1, kOsNt5, "IO PORT", 1},          {2, kOsNt5, "TAXI PORT", 1},
      {3, kOsNt5, "TAXI Type B PORT", 1}, {5, kOsNt5, "GPIB PORT", 1},
      {8, kOsNt5, "TAXI Type F PORT", 1}, {11, kOsNt5, "PCI Initiator PORT", 2},
      {15, kOsNt5, "DEMO PORT", 10},      {16, kOsWin9x, "ECP PORT", 1},
      {18, kOsNt5, "PCI Initiator PORT", 2}, {19, kOsWin9x, "PCI Initiator PORT", 2},
      {22, kOsNt5, "HJD", 1},
  };
  // The OS has to be chosen before the create call, because type 16 is built under Windows 9x but
  // gives null under the fixture's default.
  for (const Buildable& b : types) {
    SCOPED_TRACE(b.type);
    use_os(b.os_kind);
    Physical_port* p = Dorvik_Create_physical_port_ex(b.type, 2);
    ASSERT_NE(p, nullptr);
    EXPECT_STREQ(Dorvik_Get_classname(p), b.classname);
    EXPECT_EQ(p->port_type, b.type);
    EXPECT_EQ(p->device_count, b.device_count);
    uint32_t v = 0;
    EXPECT_EQ(Dorvik_GetLongParam(p, 21, &v), 1u);
    EXPECT_EQ(v, b.type);
    // Ports that keep the device number of their constructor (0) are not
    // shared by a request for device 2; the others are.
    bool keyed = b.type == 11 || b.type == 19 || b.type == 22;
    // Sharing goes by type and device number. Type 18, for example, is listed with device 0, so a
    // request for device 2 does not match it and builds a second record.
    Physical_port* again = Dorvik_Create_physical_port_ex(b.type, 2);
    if (keyed) {
      EXPECT_EQ(again, p);
      EXPECT_EQ(p->device_number, 2u);
      // Two creates gave two references to one record, so this call only drops the first and p
      // stays valid for the destroy after the branch.
      EXPECT_EQ(Dorvik_Destroy(p), 1u) << "still referenced";
    } else {
      EXPECT_NE(again, p);
      EXPECT_EQ(Dorvik_Destroy(again), 1u);
    }
    EXPECT_EQ(Dorvik_Destroy(p), 1u);
    expect_nothing_left();
  }
}

TEST_F(Factory, TypesElevenAndNineteenAreOneCard) {
  Physical_port* a = Dorvik_Create_physical_port_ex(11, 2);
  // Type 19 is looked up as the same port as type 11, so (11, 2) and (19, 2) meet in one record
  // with two references, while device 1 below gets its own.
  Physical_port* b = Dorvik_Create_physical_port_ex(19, 2);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a, b);
  Physical_port* other_board = Dorvik_Create_physical_port_ex(19, 1);
  EXPECT_NE(other_board, a);
  Physical_port* variant = Dorvik_Create_physical_port_ex(18, 2);
  EXPECT_NE(variant, a) << "type 18 is a port of its own";
  EXPECT_EQ(variant->device_number, 0u) << "type 18 keeps its constructor's device number";
  EXPECT_EQ(Dorvik_Destroy(a), 1u);
  // The three handles belong to the shared port, counted once, to other_board and to variant.
  EXPECT_EQ(sys().open_handles(), 3) << "the shared port is still open";
  EXPECT_EQ(Dorvik_Destroy(b), 1u) << "the last reference runs Destroy";
  EXPECT_EQ(Dorvik_Destroy(b), 0u) << "gone from the list";
  Dorvik_Destroy(other_board);
  Dorvik_Destroy(variant);
  expect_nothing_left();
}

TEST_F(Factory, TwoIoPortsThroughTheShortCreateAreTwoPorts) {
  Physical_port* a = Dorvik_Create_physical_port(1);
  Physical_port* b = Dorvik_Create_physical_port(1);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_NE(a, b);
  // Both carry the same key (type 1, device 0): each destroy takes its own.
  EXPECT_EQ(Dorvik_Destroy(b), 1u);
  // Destroying b first is the telling order: a stands earlier in the list under the same key, so a
  // search by key alone would have removed a.
  EXPECT_EQ(Dorvik_Get_classname(a), std::string("IO PORT"));
  EXPECT_EQ(Dorvik_Destroy(a), 1u);
  expect_nothing_left();
}

TEST_F(Factory, TypesNothingBuildsGiveNullAndLeaveNothing) {
  // Type 20 is in this list although it can be built: without an FTDI device its creation fails as
  // well.
  for (uint32_t type : {0u, 4u, 7u, 9u, 10u, 12u, 13u, 14u, 20u, 21u, 23u, 24u, 25u, 26u, 27u, 1000u}) {
    EXPECT_EQ(Dorvik_Create_physical_port(type), nullptr) << type;
    EXPECT_EQ(Dorvik_Get_Handle(0), nullptr) << "nothing listed";
  }
  expect_nothing_left();
}

TEST_F(Factory, DestroyOfAPortNeverListedIsRefused) {
  // This record never went through a create call. It copies the type and device number of the
  // listed port, so only a comparison by address can tell the two apart.
  Physical_port stray{};
  Dorvik_HookGenericFcns(&stray);
  stray.port_type = 15;
  stray.device_number = 0;
  Physical_port* listed = Dorvik_Create_physical_port(15);  // same type and device number
  EXPECT_EQ(Dorvik_Destroy(&stray), 0u);
  EXPECT_STREQ(Dorvik_Get_classname(listed), "DEMO PORT") << "the listed look-alike is untouched";
  EXPECT_EQ(Dorvik_Destroy(listed), 1u);
  expect_nothing_left();
}

TEST_F(Factory, GetHandleCountsFromTheHead) {
  Physical_port* a = Dorvik_Create_physical_port(15);
  Physical_port* b = Dorvik_Create_physical_port(5);
  Physical_port* c = Dorvik_Create_physical_port(22);
  // New entries join at the tail, so a, b and c have the indexes 0, 1 and 2. An index past the end
  // yields the last port rather than null; null means that the list is empty.
  EXPECT_EQ(Dorvik_Get_Handle(0), a);
  EXPECT_EQ(Dorvik_Get_Handle(2), c);
  EXPECT_EQ(Dorvik_Get_Handle(1), b);
  EXPECT_EQ(Dorvik_Get_Handle(7), c) << "stops at the tail";
  Dorvik_Destroy(a);
  EXPECT_EQ(Dorvik_Get_Handle(0), b) << "the head moved on";
  Dorvik_Destroy(c);
  Dorvik_Destroy(b);
  EXPECT_EQ(Dorvik_Get_Handle(0), nullptr);
  expect_nothing_left();
}

// Every creation that fails gives back exactly what it had set up.
TEST_F(Factory, AFailedRecordAllocationOpensNothing) {
  for (uint32_t type : {1u, 2u, 5u, 11u, 15u, 22u}) {
    // The first argument is how many allocations still succeed, the second how many then fail. (0,
    // 1) hits the port record itself, and (0, 0) switches the failures off again.
    os::heap_fail(0, 1);
    EXPECT_EQ(Dorvik_Create_physical_port(type), nullptr) << type;
    os::heap_fail(0, 0);
    expect_nothing_left();
  }
  EXPECT_TRUE(sys().requests().empty()) << "no driver was asked anything";
}

TEST_F(Factory, AListEntryThatCannotBeAllocatedLeavesThePortUnlisted) {
  os::heap_fail(1, 1);  // the record succeeds, the entry fails
  Physical_port* p = Dorvik_Create_physical_port(15);
  ASSERT_NE(p, nullptr);
  EXPECT_STREQ(Dorvik_Get_classname(p), "DEMO PORT");
  EXPECT_EQ(Dorvik_Get_Handle(0), nullptr);
  EXPECT_EQ(Dorvik_Destroy(p), 0u) << "not listed";
  EXPECT_NE(Dorvik_Create_physical_port(15), p) << "and not shared";
  // Release what the test holds.
  Dorvik_Destroy(Dorvik_Get_Handle(0));
  // Dorvik_Destroy refuses a port that is not listed, so the test has to return the record to the
  // heap itself.
  os::global_free(p);
  expect_nothing_left();
}

TEST_F(Factory, CardPortsWithoutTheirDriverAreNotBuilt) {
  // The ECP port has only a Windows 9x driver.
  EXPECT_EQ(Dorvik_Create_physical_port(16), nullptr);
  expect_nothing_left();
  // The ISA card's driver is missing.
  sys().faults().remove();
  for (uint32_t type : {2u, 3u, 8u, 11u, 19u}) EXPECT_EQ(Dorvik_Create_physical_port(type), nullptr) << type;
  use_os(kOsWin9x);
  // Type 16 is tried only in this pass, because under the default OS it fails even with its driver
  // present and would prove nothing.
  for (uint32_t type : {2u, 11u, 16u}) EXPECT_EQ(Dorvik_Create_physical_port(type), nullptr) << type;
  sys().faults().restore();
  expect_nothing_left();
}

TEST_F(Factory, APciCardWhoseResourcesCannotBeReadIsClosedAgain) {
  sys().faults().fail(0xC3506400, 8);  // every card's resource query
  EXPECT_EQ(Dorvik_Create_physical_port_ex(11, 1), nullptr);
  expect_nothing_left();
  EXPECT_EQ(sys().open_handles(), 0);
  // A first card that fails is passed over for the next one.
  sys().faults().clear();
  sys().faults().fail(0xC3506400, 1);
  Physical_port* p = Dorvik_Create_physical_port_ex(11, 1);
  ASSERT_NE(p, nullptr);
  // Cards are indexed from 0, so card(1) is the second one: the single armed failure used up the
  // first card's query.
  EXPECT_EQ(p->io_address, sys().card(1).bar());
  // One handle means that the card passed over was closed again before the next was opened.
  EXPECT_EQ(sys().open_handles(), 1);
  Dorvik_Destroy(p);
  expect_nothing_left();
}

TEST_F(Factory, WithoutAnyCardNoPciPortIsBuilt) {
  sys_ = std::make_unique<sim::SimPciSystem>(0);
  EXPECT_EQ(Dorvik_Create_physical_port(19), nullptr);
  EXPECT_EQ(Dorvik_Create_physical_port(11), nullptr);
  use_os(kOsWin9x);
  EXPECT_EQ(Dorvik_Create_physical_port(11), nullptr);
  expect_nothing_left();
}

TEST(Versions, SelectorsTenAndElevenAndTheNumberRule) {
  char buf[32];
  // The filler leaves no zero byte in the buffer, so the string comparison holds only if the
  // export writes its own terminator. The returned 8 is the text length without it.
  memset(buf, 'x', sizeof buf);
  EXPECT_EQ(Dorvik_Get_DLLVersionString(10, buf), 8u);
  EXPECT_STREQ(buf, "2.6.24.0");
  EXPECT_EQ(Dorvik_Get_DLLVersionString(11, buf), 8u);
  EXPECT_STREQ(buf, "2.6.24.0");
  for (uint32_t other : {0u, 6u, 9u, 12u}) EXPECT_EQ(Dorvik_Get_DLLVersionString(other, buf), 0u);
  uint32_t number = 7;
  EXPECT_EQ(Dorvik_Get_DLLVersion(10, &number), 8u);
  // The parts are packed as decimal digits: 2 * 1000000 + 6 * 10000 + 24 * 100 + 0 = 2062400.
  EXPECT_EQ(number, 2062400u);
  EXPECT_EQ(Dorvik_Get_DLLVersion(3, &number), 0u);
  // An unknown selector clears the caller's number instead of leaving the earlier 2062400 in
  // place.
  EXPECT_EQ(number, 0u);
}

}  // namespace

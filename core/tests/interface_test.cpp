// Interface set-up and port binding: the port and data collection that each
// interface kind gets, the refusals, the release of an old binding, shared
// PCI boards, the data-collection mode, the GigE record and Attach_port.
#include <cstring>
#include <memory>

#include "datacollect/kelda.h"
#include "lifecycle_fixture.h"
#include "port/dorvik.h"
#include "sim/pci_card.h"

namespace {

// A null field stays null through the cast, so both helpers also serve the checks that a card has
// no port or no data collection.
Physical_port* Port(Controller_object* x) { return static_cast<Physical_port*>(x->port); }
Datacollect_object* Dc(Controller_object* x) { return static_cast<Datacollect_object*>(x->datacollect); }

// The call goes through the object's own slot. The device argument is a board number for the kinds
// that take a board; the GigE tests pass a record's address in it instead.
int32_t Set_interface(Controller_object* x, int32_t type, uint32_t device = 1) {
  return call_slot<int32_t>(x, kSet_interface_type, type, device);
}

// Adds two simulated PCI cards and a fixed system version to the generic object's set-up, so that
// boards 1 and 2 can be opened without hardware.
class InterfaceTest : public GenericObjectTest {
 protected:
  void SetUp() override {
    GenericObjectTest::SetUp();
    // The system version is process-wide and outlives the object, so it is read before it is
    // overwritten and put back in TearDown.
    saved_version_ = os::system_version();
    os::set_system_version({os::kPlatformNt, 5, 1});
    sys_ = std::make_unique<sim::SimPciSystem>(2);
  }
  void TearDown() override {
    // The base goes first because it releases the bindings of the objects it made. Their ports may
    // stand on the simulated cards, which therefore have to live until that is done.
    GenericObjectTest::TearDown();
    sys_.reset();
    os::set_system_version(saved_version_);
  }
  // Held by pointer so that TearDown can end the cards at a chosen point, after the bindings and
  // before the version is restored.
  std::unique_ptr<sim::SimPciSystem> sys_;
  os::SystemVersion saved_version_{};
};

// The port type and bus kind of each accepted interface kind, and whether
// the data-collection library has a data path for it. Whether the port
// library builds a port of that type (with two PCI cards present) is asked
// of the port library itself, so that the cases hold while its port types
// are still being added.
struct Kind_case {
  int32_t interface_type;
  // Matters for kind 22, which has two rows: controller type 0 gets the USB port and
  // kControllerTypeNelto gets its own port type.
  int32_t controller_type;
  uint32_t port_type;  // 0: the kind gets no port
  bool board;          // created with the board number
  int32_t bus_type;    // -1: left as it was
  // A port alone is not enough for success: Set_interface answers 1 when the kind has both a port
  // and a data path.
  bool data_path;
};
const Kind_case kKinds[] = {
    {1, 0, kPortIo, false, 1, false},
    {2, 0, kPortTaxi, false, 1, true},
    {3, 0, 4, false, 2, false},  // the port library builds no type 4
    {4, 0, kPortTaxiB, false, 1, true},
    {5, 0, 0, false, 3, false},  // GPIB gets no port here
    {6, 0, 0, false, -1, false},
    {7, 0, kPortSerial, false, 1, true},  // the data-collection library serves kind 7 by its demo path
    {8, 0, kPortTaxiF, false, 1, true},
    {9, 0, 10, false, 1, false},  // nor type 10
    {10, 0, 0, false, -1, false},
    {11, 0, kPortPci, true, 1, true},
    {12, 0, kPortPci, true, 1, false},  // no data path for kind 12
    {15, 0, kPortDemo, false, 1, true},
    {16, 0, 4, false, 2, false},
    {17, 0, kPortEcp, false, 1, true},
    {18, 0, kPortSerial2, false, 1, false},
    {19, 0, kPortPciVariant, false, 1, false},
    {20, 0, kPortPciTimer, true, 1, true},
    {21, 0, kPortSerial2, false, 1, false},
    {22, 0, kPortUsbFx2, true, 1, true},
    {22, kControllerTypeNelto, kPortNelto, true, 1, true},
    {23, 0, kPort1394, true, 1, true},
};

// Finds out by trial: a port of the row's type is created and destroyed again before the object
// under test asks for its own. Rows with a board try board 1, the same number that Set_interface
// passes by default.
bool Port_library_builds(const Kind_case& k) {
  if (k.port_type == 0) return false;
  Physical_port* p = k.board ? Dorvik_Create_physical_port_ex(k.port_type, 1) : Dorvik_Create_physical_port(k.port_type);
  if (p == nullptr) return false;
  // The trial port is given back at once, so the probe holds nothing while the object under test
  // binds.
  Dorvik_Destroy(p);
  return true;
}

TEST_F(InterfaceTest, EachKindBuildsItsPortAndDataCollection) {
  for (const Kind_case& k : kKinds) {
    SCOPED_TRACE(testing::Message() << "interface " << k.interface_type << " controller " << k.controller_type);
    const bool built = Port_library_builds(k);
    Controller_object* x = New_object();
    x->controller_type = k.controller_type;
    // No row uses 77 as its bus kind, so finding it afterwards proves that the rows marked -1 left
    // the field alone.
    x->bus_type = 77;
    // A routine that belongs to another slot serves as a marker: if it is still there after a port
    // was built, the interface set-up did not write the slot.
    set_slot(x, kEnable_data_path, &Check_controller_Generic);  // any other routine
    // Kind 12 shows why both terms are needed: its port is built, yet the call returns 0 because
    // there is no data path.
    EXPECT_EQ(Set_interface(x, k.interface_type), built && k.data_path ? 1 : 0);
    // The kind is stored even when the call returns 0, as long as the kind itself is an accepted
    // one.
    EXPECT_EQ(x->interface_type, k.interface_type);
    EXPECT_EQ(x->bus_type, k.bus_type < 0 ? 77 : k.bus_type);
    if (!built) {
      EXPECT_EQ(Port(x), nullptr);
    } else {
      ASSERT_NE(Port(x), nullptr);
      EXPECT_EQ(Port(x)->port_type, k.port_type);
      if (k.board) {
        EXPECT_EQ(Port(x)->device_number, 1u);
      }
      // A new port brings the generic data path enable.
      EXPECT_EQ(x->slot[kEnable_data_path], reinterpret_cast<Controller_method>(&Enable_data_path_Generic));
    }
    EXPECT_EQ(Dc(x) != nullptr, built && k.data_path);
    EXPECT_EQ(x->datacollect_valid, built && k.data_path ? 1 : 0) << "the flag follows the object";
    EXPECT_EQ(x->status, 0);
    EXPECT_TRUE(Reports().empty());
    // One binding at a time: each row starts from a released card.
    Release_interface_binding(x);
  }
}

TEST_F(InterfaceTest, TheKindsThatAlwaysHaveAPortAndADataPath) {
  // These stand in the port library already; the table above must not pass
  // by finding no port at all.
  for (int32_t t : {2, 4, 8, 11, 15, 20}) {
    Controller_object* x = New_object();
    EXPECT_EQ(Set_interface(x, t), 1) << t;
    Release_interface_binding(x);
  }
}

TEST_F(InterfaceTest, RefusedKindsChangeNothing) {
  // A working demo binding comes first, so that a refusal has a port, a data collection and an
  // interface kind that it could damage.
  ASSERT_EQ(Set_interface(o, kInterfaceDemo), 1);
  Physical_port* port = Port(o);
  Datacollect_object* dc = Dc(o);
  // 13 and 14 fall in the gap of the kind table between 12 and 15; the other values lie below its
  // first kind or above its last.
  for (int32_t t : {0, -1, 13, 14, 25, 1000}) {
    SCOPED_TRACE(t);
    // Cleared in each round, so that the error value checked below comes from this round's call
    // and not from the one before.
    o->status = 0;
    EXPECT_EQ(Set_interface(o, t), 0);
    EXPECT_EQ(o->status, kObjStatusInvalidValue);
    // Last_report also empties the record, so the next round sees its own report and fails if a
    // call reports twice.
    EXPECT_EQ(Last_report(), (Reported{3, kMsgSetInterfaceType}));
    EXPECT_EQ(o->interface_type, kInterfaceDemo);
    EXPECT_EQ(Port(o), port);
    EXPECT_EQ(Dc(o), dc);
  }
}

TEST_F(InterfaceTest, GpibAfterAWorkingInterfaceReleasesTheOldBinding) {
  // Counted after the fixture has made the object, so the difference seen later belongs to the
  // binding alone.
  const long blocks_before = os::heap_live_blocks();
  ASSERT_EQ(Set_interface(o, kInterfaceDemo), 1);
  ASSERT_NE(Dc(o), nullptr);
  EXPECT_GT(os::heap_live_blocks(), blocks_before);
  // The 0 here is not a refusal: the new kind and its bus kind are stored, the old binding is
  // released and nothing is reported. A refused kind would have kept the demo port.
  EXPECT_EQ(Set_interface(o, kInterfaceGpib), 0);
  EXPECT_EQ(Port(o), nullptr);
  EXPECT_EQ(Dc(o), nullptr);
  EXPECT_EQ(o->datacollect_valid, 0);
  EXPECT_EQ(o->bus_type, 3);
  EXPECT_EQ(o->interface_type, kInterfaceGpib);
  EXPECT_EQ(os::heap_live_blocks(), blocks_before) << "the port is gone";
  EXPECT_TRUE(Reports().empty()) << "no message for a kind without a port";
}

TEST_F(InterfaceTest, ReplacingTheInterfaceRebindsANewDataCollection) {
  ASSERT_EQ(Set_interface(o, kInterfaceDemo), 1);
  ASSERT_EQ(Set_interface(o, kInterfacePci, 1), 1);
  ASSERT_NE(Dc(o), nullptr);
  EXPECT_EQ(Port(o)->port_type, kPortPci);
  // The data collection is the PCI one: it answers the card's buffer size.
  uint32_t bytes = 0;
  // Asking the data collection itself shows that it was rebuilt for the new port; a pointer left
  // over from the demo binding would pass a plain null check.
  EXPECT_EQ(Kelda_GetLongParam(Dc(o), kDcBufferBytes, &bytes), 1u);
  EXPECT_GT(bytes, 0u);
}

TEST_F(InterfaceTest, TwoControllersOnOneBoardShareThePort) {
  Controller_object* a = o;
  Controller_object* b = New_object();
  EXPECT_EQ(Set_interface(a, 11, 2), 1);
  // The 0 concerns the missing data path; the port is bound all the same, which is what the
  // pointer comparison below relies on.
  EXPECT_EQ(Set_interface(b, 12, 2), 0) << "kind 12 has no data path";
  ASSERT_NE(Port(a), nullptr);
  EXPECT_EQ(Port(a), Port(b));
  EXPECT_EQ(Port(a)->port_type, kPortPci);
  EXPECT_EQ(Port(a)->device_number, 2u);
  // Releasing one controller's binding leaves the other's port working.
  Release_interface_binding(a);
  uint32_t cards = 0;
  // Read through the second controller after the first has let go: the shared port has to last
  // until its last user releases it. The answer 2 is the number of simulated cards, not of users.
  EXPECT_EQ(Dorvik_GetLongParam(Port(b), kLpPciCardCount, &cards), 1u);
  EXPECT_EQ(cards, 2u);
}

TEST_F(InterfaceTest, DataCollectionModeFollowsTheDataModeFlagOnPciKinds) {
  o->data_mode_flag = 0;
  ASSERT_EQ(Set_interface(o, 11, 1), 1);
  EXPECT_EQ(o->datacollect_mode, 3);
  // With the flag at 0 the PCI kind chose mode 3; with a value other than 0 it chooses 2. The
  // interface is set again because the mode is decided during that call.
  o->data_mode_flag = 5;
  ASSERT_EQ(Set_interface(o, 11, 1), 1);
  EXPECT_EQ(o->datacollect_mode, 2);
  // Neither 2 nor 3, so a write by the demo kind would show.
  o->datacollect_mode = 7;
  ASSERT_EQ(Set_interface(o, kInterfaceDemo), 1);
  EXPECT_EQ(o->datacollect_mode, 7) << "the demo kind leaves the mode";
}

TEST_F(InterfaceTest, NoDataCollectionMeansNoKeldaCall) {
  static int disables = 0;
  // A static outlives the test, so the count is set back in case the test runs more than once in a
  // process.
  disables = 0;
  set_slot(o, kDisable_data_path, +[](Controller_object*) -> int32_t { return ++disables; });
  ASSERT_EQ(Set_interface(o, 12, 1), 0);
  ASSERT_NE(Port(o), nullptr);
  ASSERT_EQ(Dc(o), nullptr);
  EXPECT_EQ(o->datacollect_valid, 0);
  // The replaced slot returns its own count, so the 1 is that routine's result handed on by the
  // stop.
  EXPECT_EQ(Call<int32_t>(kStop_acquisition), 1);
  EXPECT_EQ(disables, 1) << "without a data collection the stop runs slot 338";
  EXPECT_EQ(Call<int32_t>(kInitialize), 0);
  EXPECT_EQ(Call<int32_t>(kReinitialize_interface), 1) << "the port initialises";
  EXPECT_EQ(Call<void*>(kRead_frame, static_cast<void*>(nullptr)), nullptr);
}

TEST_F(InterfaceTest, AttachPortOnPciUsesTheControllerNumber) {
  o->controller_number = 2;
  ASSERT_EQ(Set_interface(o, 11, 1), 1);
  // Two bits are set so that the check below can tell them apart: attaching clears the reinit
  // request and keeps the running bit.
  o->status = kObjStatusPortReinit | kObjStatusRunning;
  EXPECT_EQ(Call<int32_t>(kAttach_port, int32_t{0x300}), 1);
  uint32_t selected = 0;
  Dorvik_GetUIParam(Port(o), kLpIoAddress, &selected);
  // The address passed in, 0x300, is not what is stored on a PCI port; the object takes over the
  // address that the port reports.
  EXPECT_EQ(static_cast<uint32_t>(o->device_address), selected) << "what the port reports";
  EXPECT_NE(o->device_address, 0x300);
  EXPECT_EQ(o->status, static_cast<int32_t>(kObjStatusRunning));
  EXPECT_EQ(Call<int32_t>(126), o->device_address);

  // Card 1 answers another register window than card 2.
  Controller_object* other = New_object();
  other->controller_number = 1;
  // Both objects open board 1, so what differs between them is the controller number, and that is
  // what picks the register window.
  ASSERT_EQ(Set_interface(other, 11, 1), 1);
  ASSERT_EQ(call_slot<int32_t>(other, kAttach_port, int32_t{0x300}), 1);
  EXPECT_NE(other->device_address, o->device_address);
}

TEST_F(InterfaceTest, AttachPortOnTheDemoPortKeepsTheAddress) {
  ASSERT_EQ(Set_interface(o, kInterfaceDemo), 1);
  EXPECT_EQ(Call<int32_t>(kAttach_port, int32_t{0x900}), 1);
  EXPECT_EQ(o->device_address, 0x900);
}

TEST_F(InterfaceTest, AttachPortWithoutAPortFails) {
  ASSERT_EQ(Set_interface(o, kInterfaceGpib), 0);
  EXPECT_EQ(Call<int32_t>(kAttach_port, int32_t{0x300}), 0);
  // The whole word is compared: the failure bit is set and nothing else is left in the status.
  EXPECT_EQ(o->status, kObjStatusFailure);
}

TEST_F(InterfaceTest, FamilyDataPathIsReplacedByTheGenericOne) {
  // The 9 is a marker. The call after the set-up returns 1, so the family's routine is no longer
  // in the slot; a family that needs its own has to install it after the interface is set.
  set_slot(o, kEnable_data_path, +[](Controller_object*) -> int32_t { return 9; });
  ASSERT_EQ(Set_interface(o, kInterfaceDemo), 1);
  EXPECT_EQ(Call<int32_t>(kEnable_data_path), 1);
}

TEST_F(InterfaceTest, BoardIndexOfTheDataCollectionIsTheCurrentControllerNumber) {
  ASSERT_EQ(Set_interface(o, kInterfaceDemo), 1);
  // Starts at 99 so that the 0 expected below must have been written by the call.
  uint32_t board = 99;
  ASSERT_EQ(Kelda_GetLongParam(Dc(o), kDcBoard, &board), 1u);
  EXPECT_EQ(board, 0u) << "controller 1 without a manager, read back 0-based";
}

TEST_F(InterfaceTest, ComputerBusTypeAcceptsOneToThree) {
  // The order matters: the loop ends on 3, the value that the refusals below must leave in place.
  for (int32_t v : {1, 2, 3}) {
    EXPECT_EQ(Set_computer_bus_type_Generic(o, v), 1);
    EXPECT_EQ(Get_computer_bus_type_Generic(o), v);
  }
  for (int32_t v : {0, 4, -1}) {
    EXPECT_EQ(Set_computer_bus_type_Generic(o, v), 0);
    EXPECT_EQ(Last_report(), (Reported{3, kMsgSetComputerBusType}));
    EXPECT_EQ(o->status, kObjStatusInvalidValue);
    EXPECT_EQ(Get_computer_bus_type_Generic(o), 3);
  }
}

TEST_F(InterfaceTest, PortByteAndDiagnosisNeedAPort) {
  uint32_t cells[9] = {};
  EXPECT_EQ(Call<int32_t>(kWrite_port_byte, int32_t{1}, int32_t{2}), 0);
  EXPECT_EQ(Call<int32_t>(kRead_port_byte, int32_t{1}), 0);
  EXPECT_EQ(Call<int32_t>(kDiagnose_interface, cells), 0);
  ASSERT_EQ(Set_interface(o, kInterfaceDemo), 1);
  EXPECT_EQ(Call<int32_t>(kRead_port_byte, int32_t{1}), 0x55) << "the demo port answers 0x55";
}

// ---- GigE ---------------------------------------------------------------------------
class GigeInterfaceTest : public InterfaceTest {
 protected:
  void SetUp() override {
    InterfaceTest::SetUp();
    GigE_device_entry e[2] = {};
    // The texts and ids carry the 0-based position in the table, while camera_index counts from 1:
    // entry 1 is reached by camera index 2.
    for (int i = 0; i < 2; ++i) {
      std::snprintf(e[i].first_text, sizeof e[i].first_text, "first-%d", i);
      std::snprintf(e[i].second_text, sizeof e[i].second_text, "second-%d", i);
      std::snprintf(e[i].long_text, sizeof e[i].long_text, "long-text-%d", i);
      e[i].device_id = 0xA000u + static_cast<uint32_t>(i);
    }
    // The base fixture's TearDown empties this table again, so it does not leak into other tests.
    Set_gige_device_table(e, 2);
  }
  uint32_t Device(GigE_device_record* r) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(r)); }
};

TEST_F(GigeInterfaceTest, CameraIndexOutsideTheTableIsRefusedBeforeAnythingChanges) {
  ASSERT_EQ(Set_interface(o, kInterfaceDemo), 1);
  Physical_port* port = Port(o);
  // With two entries the accepted indices are 1 and 2, so 0 and 3 are the nearest values outside
  // on either side.
  for (int32_t index : {0, 3, -5, 1 << 30}) {
    SCOPED_TRACE(index);
    GigE_device_record r{};
    r.camera_index = index;
    o->status = 0;
    EXPECT_EQ(Set_interface(o, kInterfaceGige, Device(&r)), 0);
    EXPECT_EQ(Last_report(), (Reported{3, kMsgSetInterfaceType}));
    EXPECT_EQ(o->status, kObjStatusInvalidValue);
    EXPECT_EQ(Port(o), port);
    EXPECT_EQ(o->interface_type, kInterfaceDemo);
    EXPECT_EQ(r.device_id, 0u) << "the record is not touched";
  }
  // Small numbers, such as a board number passed by habit, are refused before they are used as an
  // address, so no record is read through them.
  for (uint32_t not_a_record : {0u, 1u, 0xFFFFu}) {
    EXPECT_EQ(Set_interface(o, kInterfaceGige, not_a_record), 0) << "a board number is no record";
    EXPECT_EQ(Last_report(), (Reported{3, kMsgSetInterfaceType}));
    EXPECT_EQ(Port(o), port);
  }
}

TEST_F(GigeInterfaceTest, RecordIsFilledFromItsTableEntry) {
  // The demo binding gives the later null checks a meaning: the old port and data collection are
  // released even though the GigE port is not built.
  ASSERT_EQ(Set_interface(o, kInterfaceDemo), 1);
  GigE_device_record r{};
  r.camera_index = 2;
  // No GigE head answers at the entry's addresses, so the GigE port cannot
  // connect: the record is filled all the same and the interface reports
  // that it has no port.
  EXPECT_EQ(Set_interface(o, kInterfaceGige, Device(&r)), 0);
  EXPECT_TRUE(Reports().empty());
  EXPECT_EQ(r.device_id, 0xA001u);
  // The first two texts cross over: text_a takes the entry's second_text and text_b its
  // first_text.
  EXPECT_STREQ(r.text_a, "second-1");
  EXPECT_STREQ(r.text_b, "first-1");
  EXPECT_STREQ(r.text_c, "long-text-1");
  EXPECT_EQ(r.device_count, 2u);
  EXPECT_EQ(r.camera_index, 2);
  EXPECT_EQ(o->interface_type, kInterfaceGige);
  EXPECT_EQ(Port(o), nullptr);
  EXPECT_EQ(Dc(o), nullptr);
}

TEST_F(GigeInterfaceTest, EmptyTableRefusesEveryIndex) {
  Set_gige_device_table(nullptr, 0);
  GigE_device_record r{};
  // Index 1 is accepted with the fixture's two entries, so the refusal here comes from the empty
  // table.
  r.camera_index = 1;
  EXPECT_EQ(Set_interface(o, kInterfaceGige, Device(&r)), 0);
  EXPECT_EQ(Last_report(), (Reported{3, kMsgSetInterfaceType}));
}

}  // namespace

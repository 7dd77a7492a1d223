// Discovery over GigE: the device finder's tables (bounded, texts cut into
// their fields, new addresses on the adapter's network), the type probe by
// the head's identity register, the search for a camera by its identity
// text, and Get_Controller_ID's checks of the host's record.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/discovery.h"
#include "core/exports.h"
#include "core/manager.h"
#include "kx133/kx133.h"
#include "platform/os.h"
#include "sim/installation.h"

namespace {

using O = Controller_object;

gige::HeadIdentity Head(int n, const std::string& ip, const std::string& adapter = "eth0",
                        const std::string& adapter_ip = "[192.168.1.10]",
                        const std::string& mask = "[255.255.255.0]") {
  char mac[32];
  std::snprintf(mac, sizeof mac, "[00-11-22-33-%02X-%02X]", (n >> 8) & 0xFF, n & 0xFF);
  return {mac, ip, adapter, adapter_ip, mask, static_cast<uint32_t>(n)};
}

// What the stand-in camera-head objects saw.
struct Spy {
  // Recorded before the arguments are checked, so a refused device still leaves an entry here but
  // none in boards.
  std::vector<uint32_t> devices;   // Set_interface_type's device argument
  std::vector<int32_t> boards;     // the camera index of the record behind it
  int32_t identity = 0;            // parameter 344
  std::string serial = "X", head_id = "Y";
  // A record whose camera index is not 0 never matches the default, so its head reports `serial`.
  // With no board recorded yet the fallback board is 0 as well, and then `id_text` is reported.
  int32_t match_board = 0;         // the board whose head carries `id_text`
  std::string id_text;
  int32_t numbers_seen = 0;        // a controller number the probes got
};
// The slots are plain functions with no state of their own, so what they record and answer has to
// be global. SetUp resets it, and a test that probes several times assigns a fresh Spy in between.
Spy g_spy;

int32_t Spy_set_interface(O* o, int32_t interface_type, uint32_t device) {
  g_spy.devices.push_back(device);
  // The device word is the address of a record, so 0 must be refused before it is dereferenced
  // below.
  if (interface_type != 24 || device == 0) return 0;
  const auto* r = reinterpret_cast<const GigE_device_record*>(static_cast<uintptr_t>(device));
  g_spy.boards.push_back(r->camera_index);
  // This function stands in the object's own slot, so it has to store the interface itself.
  o->interface_type = interface_type;
  return 1;
}
// Parameter 344 is answered with the identity the test chose; another code fails and leaves the
// value cell as it was.
int32_t Spy_get_long(O*, int32_t code, int32_t* value) {
  if (code != 344) return 0;
  *value = g_spy.identity;
  return 1;
}
// Answers for the board seen last by Spy_set_interface, so the interface must be set before the
// read. With match_board 3 and id_text "SN-42", boards 1 and 2 report "X" and board 3 reports
// "SN-42".
int32_t Spy_read_info(O* o, int32_t*) {
  const int32_t board = g_spy.boards.empty() ? 0 : g_spy.boards.back();
  const std::string s = board == g_spy.match_board ? g_spy.id_text : g_spy.serial;
  std::snprintf(o->serial_number_text, sizeof o->serial_number_text, "%s", s.c_str());
  std::snprintf(o->head_id_text, sizeof o->head_id_text, "%s", g_spy.head_id.c_str());
  g_spy.numbers_seen = o->controller_number;
  return 1;
}
int32_t Spy_attach(O*, int32_t) { return 1; }

// A camera head of the given type: a plain object whose interface, identity
// and NVRAM slots are the spy's.
O* Spy_constructor(int32_t type) {
  // A complete KX133 object is the base, so the slots not replaced below stay usable. The type is
  // overwritten after construction, as the object is built as type 10 whatever type was asked for.
  O* o = Construct_KX133_by_type(10);
  if (o == nullptr) return nullptr;
  o->controller_type = type;
  set_slot(o, kSet_interface_type, &Spy_set_interface);
  set_slot(o, kGet_long_parameter, &Spy_get_long);
  set_slot(o, kRead_nvram_info, &Spy_read_info);
  set_slot(o, kAttach_port, &Spy_attach);
  return o;
}

// Fixture that isolates a test from state shared by the process: the clock, the host folder, the
// finder's tables, the spy, the controller manager and the constructor table. SetUp puts them in a
// known state and TearDown undoes that, so a test may install heads and replace constructors
// without cleaning up itself.
class DiscoveryGige : public ::testing::Test {
 protected:
  void SetUp() override {
    os::use_virtual_clock(true, 0);
    // The test's name is part of the path, so two tests of this fixture do not share a folder.
    folder_ = std::filesystem::temp_directory_path() /
              (std::string("vx_discovery_gige_") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(folder_);
    saved_folder_ = os::host_folder();
    os::set_host_folder(folder_.string());
    Reset_gige_tables();
    g_spy = Spy{};
    ASSERT_EQ(Create_controllermanager_export(), 1);
  }
  // The manager goes first, while the replaced constructors and the simulated installation are
  // still in place; the installation is released after that, and the folder is removed once the
  // host folder no longer points to it.
  void TearDown() override {
    Destroy_controllermanager_export();
    // The constructors go back in the order they were saved, so the last entry for a type wins. A
    // test must therefore name a type just once in Spy_types.
    for (auto& [type, c] : replaced_) Replace_controller_constructor(type, c);
    install_.reset();
    Reset_gige_tables();
    os::set_host_folder(saved_folder_);
    std::filesystem::remove_all(folder_);
    os::use_virtual_clock(false);
  }
  void Install(const sim::InstallDescription& d) { install_ = std::make_unique<sim::Installation>(d); }
  // Replace_controller_constructor hands back the constructor it displaced, which is kept for
  // TearDown.
  void Spy_types(std::initializer_list<int32_t> types) {
    for (int32_t t : types) replaced_.push_back({t, Replace_controller_constructor(t, &Spy_constructor)});
  }
  // Numbers start at 1 and addresses at .101, so Heads(3) gives .101, .102 and .103, clear of the
  // adapter's own .10. The finder has no reason to assign new ones.
  std::vector<gige::HeadIdentity> Heads(int n) {
    std::vector<gige::HeadIdentity> h;
    for (int i = 1; i <= n; ++i) h.push_back(Head(i, "[192.168.1." + std::to_string(100 + i) + "]"));
    return h;
  }

  std::filesystem::path folder_;
  std::string saved_folder_;
  std::unique_ptr<sim::Installation> install_;
  std::vector<std::pair<int32_t, Controller_constructor>> replaced_;
};

TEST_F(DiscoveryGige, FinderListsEachDeviceOnceAndPublishesTheTable) {
  Install({.gige = Heads(2)});
  EXPECT_EQ(Find_gige_devices(), 2);
  EXPECT_EQ(Find_gige_devices(), 2) << "a second run lists nothing twice";
  int32_t count = 0, adapters = 0;
  const Gige_found_device* d = Gige_devices(&count);
  Gige_adapters(&adapters);
  ASSERT_EQ(count, 2);
  EXPECT_STREQ(d[0].first_text, "[192.168.1.101]");
  EXPECT_STREQ(d[0].second_text, "[00-11-22-33-00-01]");
  EXPECT_STREQ(d[0].long_text, "eth0");
  EXPECT_EQ(d[1].device_id, 2u);
  // Both heads name eth0, which is listed once.
  EXPECT_EQ(adapters, 1);
  int32_t published = 0;
  Get_gige_device_table(&published);
  EXPECT_EQ(published, 2) << "the interface set-up sees the devices";
}

TEST_F(DiscoveryGige, TooManyDevicesAndAdaptersAreCountedAndLeftOut) {
  std::vector<gige::HeadIdentity> heads;
  // Three heads more than the table holds, so exactly three must be dropped. The remainder by 12
  // limits the adapters to twelve names, which is still more than the adapter table takes.
  for (int i = 1; i <= kGigeTableEntries + 3; ++i)
    heads.push_back(Head(i, "[10.0.0." + std::to_string(i) + "]", "adapter-" + std::to_string(i % 12), "[10.0.0.250]"));
  Install({.gige = heads});
  EXPECT_EQ(Find_gige_devices(), kGigeTableEntries);
  EXPECT_EQ(Gige_devices_dropped(), 3);
  int32_t adapters = 0;
  Gige_adapters(&adapters);
  EXPECT_EQ(adapters, kGigeAdapterEntries);
  // Only a lower bound is checked, since the names repeat from head to head and the count depends
  // on how repeats of a left-out adapter are counted.
  EXPECT_GT(Gige_adapters_dropped(), 0);
}

TEST_F(DiscoveryGige, LongTextsAreCutIntoTheirFields) {
  const std::string mac(60, 'M'), adapter(200, 'A'), ip = "[" + std::string(700, '9') + "]";
  Install({.gige = {{mac, ip, adapter, "[192.168.1.10]", "[255.255.255.0]", 7}}});
  EXPECT_EQ(Find_gige_devices(), 1);
  int32_t count = 0, adapters = 0;
  const Gige_found_device* d = Gige_devices(&count);
  const Gige_found_adapter* a = Gige_adapters(&adapters);
  // One byte of the field belongs to the terminator, hence the size less 1. The same form is used
  // for the other fields, so the test follows their sizes if these change.
  EXPECT_EQ(std::string(d[0].second_text), mac.substr(0, sizeof d[0].second_text - 1));
  EXPECT_EQ(std::string(d[0].long_text), adapter.substr(0, sizeof d[0].long_text - 1));
  EXPECT_EQ(std::string(a[0].adapter_id), adapter.substr(0, sizeof a[0].adapter_id - 1));
  EXPECT_EQ(std::string(d[0].first_text), ip.substr(0, sizeof d[0].first_text - 1));
}

TEST_F(DiscoveryGige, DevicesWithoutAUsableAddressGetTheSmallestFreeOne) {
  // The heads are handled in order and an address just given counts as taken for the next one.
  // Head 1 keeps .1, so head 2 gets .2, head 3 gets .3 and head 4, which claims the adapter's .10,
  // gets .4.
  Install({.gige = {Head(1, "[192.168.1.1]"), Head(2, ""), Head(3, "[192.168.1.1]"), Head(4, "[192.168.1.10]")}});
  EXPECT_EQ(Find_gige_devices(), 4);
  int32_t count = 0;
  const Gige_found_device* d = Gige_devices(&count);
  EXPECT_STREQ(d[0].first_text, "[192.168.1.1]");
  EXPECT_STREQ(d[1].first_text, "[192.168.1.2]") << "empty address";
  EXPECT_STREQ(d[2].first_text, "[192.168.1.3]") << "another device has it";
  EXPECT_STREQ(d[3].first_text, "[192.168.1.4]") << "the adapter has it";
}

TEST_F(DiscoveryGige, AMaskWithFourNonZeroOctetsLeavesTheAddressAlone) {
  Install({.gige = {Head(1, "", "eth0", "[192.168.1.10]", "[255.255.255.255]")}});
  // A head that cannot be given an address is still listed and counted.
  EXPECT_EQ(Find_gige_devices(), 1);
  int32_t count = 0;
  EXPECT_STREQ(Gige_devices(&count)[0].first_text, "");
}

// In these cases k is the number of non-zero mask octets and also the index of the octet that is
// replaced. The out bytes matter only when ok is true.
struct Address_case {
  const char* label;
  uint8_t mask[4];
  bool ok;
  int32_t k;
  uint8_t out[4];
};
// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of the
// type; a failure then shows the label instead of raw bytes.
void PrintTo(const Address_case& c, std::ostream* os) { *os << c.label; }
class DiscoveryAddress : public ::testing::TestWithParam<Address_case> {};

TEST_P(DiscoveryAddress, NewAddressRule) {
  const Address_case& c = GetParam();
  const uint8_t adapter[4] = {10, 20, 30, 40};
  bool in_use[256] = {};
  // With 1, 2 and 40 taken, 3 is the smallest free value, which is the octet expected in the
  // successful cases.
  in_use[1] = in_use[2] = in_use[40] = true;
  uint8_t out[4] = {0, 0, 0, 0};
  // Starts at a value no case expects, so the comparison also proves that k is written when the
  // address is refused.
  int32_t k = -1;
  EXPECT_EQ(Gige_new_address(adapter, c.mask, in_use, out, &k), c.ok);
  EXPECT_EQ(k, c.k);
  if (c.ok) {
    for (int i = 0; i < 4; ++i) EXPECT_EQ(out[i], c.out[i]) << i;
  }
}

// For class B, k is 2: octets 0 and 1 come from the adapter, octet 2 becomes the free 3 and octet
// 3 keeps the adapter's 40, giving 10.20.3.40. With k at 4 there is no octet left to change, and k
// at 0 is refused too.
INSTANTIATE_TEST_SUITE_P(
    Masks, DiscoveryAddress,
    ::testing::Values(Address_case{"class C", {255, 255, 255, 0}, true, 3, {10, 20, 30, 3}},
                      Address_case{"class B", {255, 255, 0, 0}, true, 2, {10, 20, 3, 40}},
                      Address_case{"class A", {255, 0, 0, 0}, true, 1, {10, 3, 30, 40}},
                      Address_case{"four octets", {255, 255, 255, 255}, false, 4, {}},
                      Address_case{"no octet", {0, 0, 0, 0}, false, 0, {}}));

TEST(DiscoveryAddressText, ParsesOnlyDottedAddresses) {
  uint8_t a[4];
  // The brackets are optional as a pair: the same address parses with and without them.
  EXPECT_TRUE(Parse_address_text("[1.2.3.4]", a));
  EXPECT_EQ(a[3], 4);
  EXPECT_TRUE(Parse_address_text("1.2.3.4", a));
  EXPECT_FALSE(Parse_address_text("", a));
  EXPECT_FALSE(Parse_address_text("[1.2.3]", a));
  EXPECT_FALSE(Parse_address_text("[1.2.3.256]", a));
  EXPECT_FALSE(Parse_address_text("[1.2.3.4x", a));
  EXPECT_FALSE(Parse_address_text(nullptr, a));
}

TEST(DiscoveryIdentity, CodesNameTheTypes) {
  EXPECT_EQ(Gige_type_of_identity(0x1000), 28);
  EXPECT_EQ(Gige_type_of_identity(0x2800), 30);
  EXPECT_EQ(Gige_type_of_identity(0x4000), 34);
  EXPECT_EQ(Gige_type_of_identity(0x5000), 36);
  // The comparison is exact here, although Select_gige_camera accepts the same code after masking
  // it.
  EXPECT_EQ(Gige_type_of_identity(0x4001), 0);
  EXPECT_EQ(Gige_type_of_identity(0), 0);
}

// ---- Probes over interface 24 ------------------------------------------------------

TEST_F(DiscoveryGige, FindControllerHandsTheFindersRecordNeverTheBoardNumber) {
  Install({.gige = Heads(2)});
  ASSERT_EQ(Find_gige_devices(), 2);
  // These are the nine candidate types for interface 24. All are replaced, so no probe reaches a
  // real head object.
  Spy_types({28, 29, 30, 31, 32, 33, 34, 35, 36});
  g_spy.identity = 0x4000;
  int32_t interface_type = 24, status = 0;
  EXPECT_EQ(Marvale_FindController(2, &interface_type, &status), 34);
  EXPECT_EQ(status, 4);
  // The match on type 34 does not end the search; the remaining candidates are probed as well.
  ASSERT_EQ(g_spy.devices.size(), 9u) << "every candidate is probed";
  for (uint32_t d : g_spy.devices) EXPECT_NE(d, 2u) << "a board number is no record address";
  for (int32_t b : g_spy.boards) EXPECT_EQ(b, 2);
  EXPECT_EQ(Count_controllers(), 0);

  // 0x4001 is no identity code under the exact comparison.
  g_spy = Spy{};
  g_spy.identity = 0x4001;
  EXPECT_EQ(Marvale_FindController(2, &interface_type, &status), 0);
  EXPECT_EQ(status, 1);

  // A board the finder did not list is refused before any interface set-up.
  g_spy = Spy{};
  // The identity would match, so the 0 below can come only from the board number.
  g_spy.identity = 0x4000;
  EXPECT_EQ(Marvale_FindController(3, &interface_type, &status), 0);
  // The spy records even refused devices, so an empty list means that the slot was never called.
  EXPECT_TRUE(g_spy.devices.empty());
}

TEST_F(DiscoveryGige, SelectCameraFindsTheIdentityAndMasksTheCode) {
  Install({.gige = Heads(3)});
  ASSERT_EQ(Find_gige_devices(), 3);
  // The search reads the heads through objects of type 27, so this is the one constructor it
  // needs.
  Spy_types({27});
  // The low bit is masked off before the lookup: 0x4001 becomes 0x4000, which is type 34.
  g_spy.identity = 0x4001;
  g_spy.match_board = 3;
  g_spy.id_text = "SN-42";
  int32_t board = 1, type = 0;
  EXPECT_EQ(Select_gige_camera(&board, &type, "SN-42"), 1);
  EXPECT_EQ(board, 3);
  EXPECT_EQ(type, 34);
  EXPECT_EQ((std::vector<int32_t>{1, 2, 3}), g_spy.boards);
  EXPECT_EQ(Count_controllers(), 0);
}

TEST_F(DiscoveryGige, SelectCameraMakesOneBoundedPass) {
  Install({.gige = Heads(3)});
  ASSERT_EQ(Find_gige_devices(), 3);
  Spy_types({27});
  int32_t board = 2, type = 0;
  // Every head reports identity texts that never match: one pass, the
  // caller's board first, then "not found".
  EXPECT_EQ(Select_gige_camera(&board, &type, "nobody"), 0);
  EXPECT_EQ((std::vector<int32_t>{2, 1, 3}), g_spy.boards);
  // A failed search leaves both of the caller's cells as they were.
  EXPECT_EQ(board, 2);
  EXPECT_EQ(type, 0);
  EXPECT_EQ(Select_gige_camera(&board, &type, ""), 0) << "nothing without an id";
  EXPECT_EQ(Get_controller_manager()->current_controller_number, 1) << "the saved numbers are restored";
  EXPECT_EQ(Get_device_count_word(), 1);
}

TEST_F(DiscoveryGige, CreateThroughTheIniOpensTheMatchingHead) {
  Install({.gige = Heads(2), .cameras = {{.name = "gige", .driver = "zygige", .id = "SN-7"}}});
  // Type 27 serves the search by identity text, and type 32 is the head opened for code 0x3000.
  // The finder is not called by the test; the opening has to fill the tables itself.
  Spy_types({27, 32});
  g_spy.identity = 0x3000;
  g_spy.match_board = 2;
  g_spy.id_text = "SN-7";
  int32_t status = 0;
  O* o = Marvale_CreateControllerNvram(1, 1, 0, &status);
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(o->controller_type, 32);
  EXPECT_EQ(g_spy.boards.back(), 2) << "the opened head's record is that of the matching camera";
  EXPECT_EQ(Count_controllers(), 1);
}

// ---- Get_Controller_ID -----------------------------------------------------------------------

TEST_F(DiscoveryGige, ControllerIdChecksTheIndexAndCapsTheRecordsCount) {
  Spy_types({27});
  GigE_device_record record{};
  // In the finder's table these three texts appear as second_text, first_text and long_text.
  std::snprintf(record.text_a, sizeof record.text_a, "[00-11-22-33-44-55]");
  std::snprintf(record.text_b, sizeof record.text_b, "[192.168.1.5]");
  std::snprintf(record.text_c, sizeof record.text_c, "eth0");
  // Far more than the table holds, so the count must be capped before it is used.
  record.device_count = 100000;
  char buffer[64] = "untouched";
  // Each of the six calls breaks one condition: index too high, index negative, no record, no
  // buffer, no length, unknown type. None may write to the buffer.
  EXPECT_EQ(Get_Controller_ID(26, kGigeTableEntries, buffer, sizeof buffer, &record), 0) << "past the table";
  EXPECT_EQ(Get_Controller_ID(26, -1, buffer, sizeof buffer, &record), 0);
  EXPECT_EQ(Get_Controller_ID(26, 0, buffer, sizeof buffer, nullptr), 0);
  EXPECT_EQ(Get_Controller_ID(26, 0, nullptr, 8, &record), 0);
  EXPECT_EQ(Get_Controller_ID(26, 0, buffer, 0, &record), 0);
  EXPECT_EQ(Get_Controller_ID(99, 0, buffer, sizeof buffer, &record), 0);
  EXPECT_STREQ(buffer, "untouched");

  g_spy.serial = "SERIAL-NUMBER-TEXT-OF-24";
  // The last valid index, the counterpart of the first refused one above.
  EXPECT_EQ(Get_Controller_ID(26, kGigeTableEntries - 1, buffer, sizeof buffer, &record), 1);
  EXPECT_STREQ(buffer, "SERIAL-NUMBER-TEXT-OF-24");
  int32_t count = 0;
  const Gige_found_device* d = Gige_devices(&count);
  EXPECT_EQ(count, kGigeTableEntries) << "the record's count is capped at the table";
  EXPECT_STREQ(d[kGigeTableEntries - 1].first_text, "[192.168.1.5]");
  EXPECT_STREQ(d[kGigeTableEntries - 1].second_text, "[00-11-22-33-44-55]");
  EXPECT_STREQ(d[kGigeTableEntries - 1].long_text, "eth0");
  EXPECT_EQ(Count_controllers(), 0);

  // The text is cut to the caller's length.
  char small[5];
  // Five bytes hold four characters and the terminator, so the result is "SERI", and a cut text
  // still counts as success.
  EXPECT_EQ(Get_Controller_ID(26, 0, small, sizeof small, &record), 1);
  EXPECT_STREQ(small, "SERI");
  g_spy.serial = "";
  EXPECT_EQ(Get_Controller_ID(26, 0, buffer, sizeof buffer, &record), 1);
  EXPECT_STREQ(buffer, "Y") << "the head id when the serial text is empty";
}

TEST_F(DiscoveryGige, ControllerIdOfTheKx133OnThePciCard) {
  Install({.pci = {sim::InstallPciCard{}}});
  // This takes number 1 of type 10 before the probe, so a probe that used the same number would
  // displace it.
  O* held = Create_controller_export(10);
  ASSERT_NE(held, nullptr);
  char buffer[64] = "";
  // A null record is accepted for type 19, whereas type 26 above refuses it.
  ASSERT_EQ(Get_Controller_ID(19, 0, buffer, sizeof buffer, nullptr), 1);
  std::string serial;
  for (const auto& [id, text] : install_->controller(0)->head().texts)
    if (id == sim::kKx133SerialTextId) serial = text;
  // The expected text comes from the simulated head, cut to the identity field less its
  // terminator.
  EXPECT_EQ(std::string(buffer), serial.substr(0, kIdentityTextBytes - 1));
  EXPECT_EQ(Count_controllers(), 1);
  EXPECT_EQ(Find_controller(10, 1), held) << "the probe did not replace the host's controller";
}

}  // namespace

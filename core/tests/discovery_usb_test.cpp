// Discovery over USB: the USB 2 links counted by product id, the FTDI
// devices counted and their descriptions listed (safely while devices come
// and go), the chip that a description names, and the opening paths of
// interface 22.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "core/discovery.h"
#include "core/exports.h"
#include "core/manager.h"
#include "platform/os.h"
#include "sim/installation.h"

namespace {

using O = Controller_object;

constexpr uint32_t kNumberOnly = 0x80000000u;
constexpr uint32_t kListAll = 0x20000000u;

// A listing that behaves like the vendor's: the number of devices, or each
// device's description into the caller's array (64 bytes each, not
// terminated when it fills them) up to the array's null end, with the
// number of devices now present. It can plug devices in while it lists.
sim::Installation* g_install = nullptr;
int g_plug_during_list = 0;
int g_list_calls = 0;

uint32_t Test_list(void* arg1, void* arg2, uint32_t flags) {
  if (g_install == nullptr) return 2;
  if (flags & kNumberOnly) {
    *static_cast<uint32_t*>(arg1) = static_cast<uint32_t>(g_install->ftdi_descriptions().size());
    return 0;
  }
  if (!(flags & kListAll)) return 6;
  ++g_list_calls;
  if (g_plug_during_list > 0) {
    --g_plug_during_list;
    g_install->plug_ftdi("plugged 1024x6 f");
  }
  const std::vector<std::string> d = g_install->ftdi_descriptions();
  char** out = static_cast<char**>(arg1);
  for (size_t i = 0; i < d.size() && out[i] != nullptr; ++i) {
    std::memset(out[i], 0, 64);
    std::memcpy(out[i], d[i].data(), d[i].size() < 64 ? d[i].size() : 64);
  }
  *static_cast<uint32_t*>(arg2) = static_cast<uint32_t>(d.size());
  return 0;
}

class DiscoveryUsb : public ::testing::Test {
 protected:
  void SetUp() override {
    os::use_virtual_clock(true, 0);
    folder_ = std::filesystem::temp_directory_path() /
              (std::string("vx_discovery_usb_") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(folder_);
    saved_folder_ = os::host_folder();
    os::set_host_folder(folder_.string());
    Reset_gige_tables();
    g_plug_during_list = 0;
    g_list_calls = 0;
    ASSERT_EQ(Create_controllermanager_export(), 1);
  }
  void TearDown() override {
    Destroy_controllermanager_export();
    Set_ftdi_list_function(nullptr);
    g_install = nullptr;
    install_.reset();
    os::set_host_folder(saved_folder_);
    std::filesystem::remove_all(folder_);
    os::use_virtual_clock(false);
  }
  void Install(const sim::InstallDescription& d, bool listing = true) {
    install_ = std::make_unique<sim::Installation>(d);
    if (listing) {
      g_install = install_.get();
      Set_ftdi_list_function(&Test_list);
    }
  }

  std::filesystem::path folder_;
  std::string saved_folder_;
  std::unique_ptr<sim::Installation> install_;
};

TEST_F(DiscoveryUsb, CountsTheLinksByProductIdAndTheFtdiDevices) {
  EXPECT_EQ(Count_usb_devices(), 0);
  Install({.usb_products = {0xA010, 0xA026, 0xA010, 0x1234}, .ftdi = {{"a"}, {"b"}}}, false);
  EXPECT_EQ(Count_usb_product(0xA010), 2);
  EXPECT_EQ(Count_usb_product(0xA026), 1);
  EXPECT_EQ(Count_usb_product(0x1234), 1) << "any product id is counted by its own query";
  EXPECT_EQ(Count_ftdi_devices(), 2) << "through the FTDI library beside this one";
  EXPECT_EQ(Count_usb_devices(), 5);
}

struct Chip_case {
  const char* description;
  int32_t chip;
};
class DiscoveryFtdiChip : public ::testing::TestWithParam<Chip_case> {};

TEST_P(DiscoveryFtdiChip, DescriptionNamesTheChip) {
  EXPECT_EQ(Ftdi_chip_of_description(GetParam().description), GetParam().chip) << GetParam().description;
}

INSTANTIATE_TEST_SUITE_P(
    Descriptions, DiscoveryFtdiChip,
    ::testing::Values(Chip_case{"CAM 1024X25 B", 110}, Chip_case{"1024x25 f", 93}, Chip_case{"1024x12b", 109},
                      Chip_case{"1024X12 F", 92}, Chip_case{"1024x6 B", 108}, Chip_case{"1024x5 f", 91},
                      Chip_case{"1024x25", 0}, Chip_case{"fb 512x25", 0}, Chip_case{"", 0},
                      // Only the first 64 characters count.
                      Chip_case{"xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx1024x25 b", 0}));

TEST(DiscoveryFtdiChipNull, NullDescription) { EXPECT_EQ(Ftdi_chip_of_description(nullptr), 0); }

TEST_F(DiscoveryUsb, FtdiChipOfTheOrdinal) {
  Install({.ftdi = {{"plain"}, {"KX 1024x12 B"}}});
  int32_t type = -1, chip = -1;
  EXPECT_EQ(Get_ftdi_chip(2, &type, &chip), 1);
  EXPECT_EQ(type, 23);
  EXPECT_EQ(chip, 109);
  EXPECT_EQ(Get_ftdi_chip(1, &type, &chip), 0);
  EXPECT_EQ(type, 0);
  EXPECT_EQ(chip, 0);
  EXPECT_EQ(Get_ftdi_chip(3, &type, &chip), 0) << "past the devices";
  EXPECT_EQ(Get_ftdi_chip(0, &type, &chip), 0);
}

TEST_F(DiscoveryUsb, DescriptionThatFillsItsBufferIsCutNotOverrun) {
  Install({.ftdi = {{std::string("1024x25 b") + std::string(80, 'z')}}});
  int32_t type = 0, chip = 0;
  EXPECT_EQ(Get_ftdi_chip(1, &type, &chip), 1);
  EXPECT_EQ(chip, 110);
}

TEST_F(DiscoveryUsb, ADevicePluggedInDuringTheListingNeverOverflowsIt) {
  Install({.ftdi = {{"a 1024x25 f"}}});
  g_plug_during_list = 2;  // one more device at each of the first two listings
  int32_t type = 0, chip = 0;
  EXPECT_EQ(Get_ftdi_chip(1, &type, &chip), 1);
  EXPECT_EQ(chip, 93);
  EXPECT_EQ(g_list_calls, 3) << "the list is taken again while the count moves";
  EXPECT_EQ(install_->ftdi_descriptions().size(), 3u);
}

TEST_F(DiscoveryUsb, ACountThatNeverSettlesGivesNothing) {
  Install({.ftdi = {{"a 1024x25 f"}}});
  g_plug_during_list = 100;
  int32_t type = 0, chip = 0;
  EXPECT_EQ(Get_ftdi_chip(1, &type, &chip), 0);
  EXPECT_EQ(g_list_calls, 3);
}

TEST_F(DiscoveryUsb, SelectUsbControllerByKind) {
  Install({.usb_products = {0xA010}, .ftdi = {{"none"}, {"cam 1024x5 B"}}});
  int32_t type = -1, chip = -1, board = -1;
  EXPECT_EQ(Select_usb_controller(2, 20, "", &type, &chip, &board), 1);
  EXPECT_EQ(type, 23);
  EXPECT_EQ(chip, 108);
  EXPECT_EQ(board, 2);
  EXPECT_EQ(Select_usb_controller(1, 20, "", &type, &chip, &board), 0);
  EXPECT_EQ(board, 0);
  // A link that carries no head of the candidate types: nothing, and the
  // probe objects are gone.
  EXPECT_EQ(Select_usb_controller(1, 21, "", &type, &chip, &board), 0);
  EXPECT_EQ(Select_usb_controller(1, 7, "", &type, &chip, &board), 0) << "no such kind";
  EXPECT_EQ(Count_controllers(), 0);
  EXPECT_EQ(Get_controller_manager()->current_controller_number, 1);
}

TEST_F(DiscoveryUsb, CreateOnAnFtdiEntryBuildsTheHaldenWithTheChipOfItsDescription) {
  // Type 23 is found from the description and built on interface 22 with
  // the chip the description names.
  Install({.ftdi = {{"cam 1024x25 b"}}, .cameras = {{.name = "ftdi", .driver = "ftd2xx"}}});
  int32_t status = -1;
  Controller_object* o = Marvale_CreateControllerNvram(1, 1, 0, &status);
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(o->controller_type, 23);
  EXPECT_EQ(o->interface_type, 22);
  EXPECT_EQ(o->sensor_type, 110);
  EXPECT_EQ(Count_controllers(), 1);
  EXPECT_EQ(call_slot<int32_t>(o, kDestroy), 1);
  EXPECT_EQ(Count_controllers(), 0);
}

TEST_F(DiscoveryUsb, CreateOnAnEmptyUsbLinkGivesNothing) {
  Install({.usb_products = {0xA010}, .cameras = {{.name = "fx2", .driver = "korusb"}}});
  int32_t status = -1;
  EXPECT_EQ(Marvale_CreateControllerNvram(1, 1, 0, &status), nullptr);
  EXPECT_EQ(status, kDiscoveryNotBuilt) << "devices were counted, none opened";
  EXPECT_EQ(Count_controllers(), 0);
}

}  // namespace

// Discovery over the simulated PCI cards and "lorq.ini": counting cards,
// probing the controller type by the type stamp of the head's NVRAM page 1,
// and opening a KX133 through Marvale_CreateControllerNvram from arguments
// and from the ini file.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "core/discovery.h"
#include "core/exports.h"
#include "core/manager.h"
#include "platform/os.h"
#include "scan_exec.h"
#include "sim/installation.h"

namespace {

using O = Controller_object;

// Fixture for the PCI and ini paths. It gives a test a virtual clock, a host folder of its own,
// empty finder tables and a new controller manager, and puts the shared state back afterwards. No
// card exists until Install is called, which lets tests check the case without a device first.
class Discovery : public ::testing::Test {
 protected:
  void SetUp() override {
    os::use_virtual_clock(true, 0);
    folder_ = std::filesystem::temp_directory_path() /
              ("vx_discovery_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // The name of a parameterized test contains a slash, such as "ReadsTheCameraEntry/0", so the
    // path can be two levels deep and both have to be created.
    std::filesystem::create_directories(folder_);
    saved_folder_ = os::host_folder();
    // Keeps the ini entries of one test out of the next.
    os::set_host_folder(folder_.string());
    Reset_gige_tables();
    ASSERT_EQ(Create_controllermanager_export(), 1);
  }
  void TearDown() override {
    // The controllers are destroyed while the simulated cards they were opened on still exist.
    Destroy_controllermanager_export();
    install_.reset();
    Reset_gige_tables();
    os::set_host_folder(saved_folder_);
    std::filesystem::remove_all(folder_);
    os::use_virtual_clock(false);
  }
  void Install(const sim::InstallDescription& d) { install_ = std::make_unique<sim::Installation>(d); }
  // Changes just the type stamp and leaves the card's other settings at their defaults.
  static sim::InstallPciCard Card(uint16_t stamp) {
    sim::InstallPciCard c;
    c.type_stamp = stamp;
    return c;
  }

  std::filesystem::path folder_;
  std::string saved_folder_;
  std::unique_ptr<sim::Installation> install_;
};

TEST_F(Discovery, FindPCICardsCountsTheCards) {
  EXPECT_EQ(Marvale_FindPCICards(), 0) << "no card, no driver";
  // The third card has no KX133 behind it and still counts: cards are counted, not controllers.
  Install({.pci = {Card(10), Card(10), {.kx133 = false}}});
  EXPECT_EQ(Marvale_FindPCICards(), 3);
}

// The type stamp of page 1 names the controller; the probe of interface 20
// tries 10, 24, 5 and 18 and takes the last match.
struct Stamp_case {
  uint16_t stamp;
  int32_t type, status;
};
// Uses WithParamInterface because Discovery already derives from ::testing::Test; TestWithParam
// would bring in that base a second time.
class DiscoveryStamp : public Discovery, public ::testing::WithParamInterface<Stamp_case> {};

TEST_P(DiscoveryStamp, FindControllerProbesTheTypeStamp) {
  const Stamp_case c = GetParam();
  Install({.pci = {Card(c.stamp)}});
  // A status of -1 is no expected result, so the check below also proves that the cell is written.
  int32_t interface_type = 20, status = -1;
  EXPECT_EQ(Marvale_FindController(1, &interface_type, &status), c.type);
  EXPECT_EQ(status, c.status);
  EXPECT_EQ(interface_type, 20);
  EXPECT_EQ(Count_controllers(), 0) << "every probe object is destroyed";
}

// Stamps 10, 24 and 18 are candidates and give their own number with status 4. Stamps 1 and 26
// belong to no candidate of interface 20, so the type is 0 and the status 1.
INSTANTIATE_TEST_SUITE_P(Stamps, DiscoveryStamp,
                         ::testing::Values(Stamp_case{10, 10, 4}, Stamp_case{24, 24, 4}, Stamp_case{18, 18, 4},
                                           Stamp_case{1, 0, 1}, Stamp_case{26, 0, 1}));

TEST_F(Discovery, FindControllerWithoutAControllerOrCandidates) {
  // The card is present but has no controller, so the probes run and none of them matches.
  Install({.pci = {{.kx133 = false}}});
  int32_t interface_type = 20, status = -1;
  EXPECT_EQ(Marvale_FindController(1, &interface_type, &status), 0);
  EXPECT_EQ(status, 1);
  interface_type = 11;  // no candidate record for interface 11
  EXPECT_EQ(Marvale_FindController(1, &interface_type, &status), 0);
  EXPECT_EQ(status, 1);
  EXPECT_EQ(Marvale_FindController(1, nullptr, nullptr), 0) << "null cells are no crash";
}

TEST_F(Discovery, FindControllerAnswersFromAListedControllerWithoutProbing) {
  // The stamp deliberately differs from the type of the held controller: a probe would answer 24,
  // so the 10 below shows that the list was used.
  Install({.pci = {Card(24)}});
  O* held = Create_controller_export(10);
  ASSERT_NE(held, nullptr);
  int32_t interface_type = 11, status = 0;
  // Number 1 is listed and its number equals the board: its type, and the
  // interface of its first pair (type 10: interface 22).
  EXPECT_EQ(Marvale_FindController(1, &interface_type, &status), 10);
  // The interface cell is an output too: the caller's 11 is replaced by 22.
  EXPECT_EQ(interface_type, 22);
  EXPECT_EQ(status, 4);
  EXPECT_EQ(Find_controller(10, 1), held);
}

TEST_F(Discovery, ProbingNeverReplacesAControllerTheHostHolds) {
  Install({.pci = {Card(10), Card(10)}});
  O* held = Create_controller_export(10);  // number 1, the current number
  ASSERT_NE(held, nullptr);
  int32_t interface_type = 20, status = 0;
  // Board 2 is not the held object's number: the candidates are probed, under
  // a number of their own.
  EXPECT_EQ(Marvale_FindController(2, &interface_type, &status), 10);
  EXPECT_EQ(Count_controllers(), 1);
  EXPECT_EQ(Find_controller(10, 1), held);
  // Probing under another number must also put the current number back, or the host's next call
  // would address a different controller.
  EXPECT_EQ(Get_controller_manager()->current_controller_number, 1);
}

TEST_F(Discovery, CreateFromArgumentsOpensTheKx133OnTheCard) {
  Install({.pci = {Card(10)}});
  int32_t status = -1;
  O* o = Marvale_CreateControllerNvram(0, 1, 20, &status);
  ASSERT_NE(o, nullptr);
  // Checks two bits rather than the whole status, so other bits may be set on a successful
  // opening.
  EXPECT_EQ(status & (kDiscoveryNoDevice | kDiscoveryNotBuilt), 0);
  EXPECT_EQ(o->controller_type, 10);
  EXPECT_EQ(o->interface_type, 20);
  EXPECT_NE(o->port, nullptr);
  EXPECT_NE(o->datacollect, nullptr);
  EXPECT_STRNE(o->serial_number_text, "") << "the head's NVRAM was read";
  EXPECT_EQ(Count_controllers(), 1) << "only the opened controller is kept";
  EXPECT_EQ(Find_controller(10, 1), o);
}

// The controller that discovery opened takes frames: sensor, speed and
// exposure, initialise, start, one frame from the card's DMA, stop.
TEST_F(Discovery, OpenedControllerTakesAFullFrame) {
  Install({.pci = {Card(10)}, .cameras = {{.name = "KX133", .driver = "zypci"}}});
  // Set before the controller is opened, so the buffer already has this size when the acquisition
  // is set up.
  install_->pci()->set_buffer_pages(4096);
  int32_t status = 0;
  O* o = Marvale_CreateControllerNvram(1, 1, 0, &status);
  ASSERT_NE(o, nullptr);
  // The settings come before kInitialize, and that comes before the start. A frame can be
  // delivered only after the start, as it arrives through the card's DMA.
  ASSERT_EQ(call_slot<int32_t>(o, kSet_sensor_type, int32_t{50}), 1);
  ASSERT_EQ(call_slot<int32_t>(o, kSet_controller_speed, int32_t{11}), 1);
  ASSERT_EQ(call_slot<int32_t>(o, kSet_exposuretime, 0.01), 1);
  ASSERT_EQ(call_slot<int32_t>(o, kInitialize), 1);
  ASSERT_EQ(call_slot<int32_t>(o, kStart_acquisition), 1);
  sim::Kx133ScanFrame f;
  ASSERT_GE(sim::Deliver_kx133_frame(*install_->pci(), 0, *install_->controller(0), &f), 0) << f.error;
  const auto rows = static_cast<uint32_t>(o->sensor_rows), columns = static_cast<uint32_t>(o->sensor_columns);
  // One factor is widened to size_t so that the product is formed in that type.
  ASSERT_EQ(f.pixels.size(), size_t{rows} * columns);
  // The fill value makes pixels that the read leaves unwritten show up as wrong ones.
  std::vector<uint16_t> frame(f.pixels.size(), 0xDEAD);
  // The slot returns the buffer it was given, so success is seen from the pointer.
  EXPECT_EQ(call_slot<void*>(o, kRead_frame, static_cast<void*>(frame.data())), frame.data());
  EXPECT_EQ(call_slot<int32_t>(o, kStop_acquisition), 1);
  // The sensor sends dummy rows and columns ahead of the image, and the simulated values count
  // from 1. With 2 dummy rows and 4 dummy columns, pixel (0, 0) of the frame must hold the value
  // of row 3, column 5.
  const auto pre_rows = static_cast<uint32_t>(o->row_predummy), pre_columns = static_cast<uint32_t>(o->col_predummy);
  size_t wrong = 0;
  for (uint32_t r = 0; r < rows; ++r)
    for (uint32_t c = 0; c < columns; ++c)
      if (frame[size_t{r} * columns + c] != sim::Kx133_pixel_value(pre_rows + r + 1, pre_columns + c + 1)) ++wrong;
  // Counting first gives one failure with the total instead of one message for each wrong pixel.
  EXPECT_EQ(wrong, 0u);
}

TEST_F(Discovery, CreateOpensTheTwoMegahertzHeadByItsStamp) {
  Install({.pci = {Card(24)}});
  int32_t status = 0;
  O* o = Marvale_CreateControllerNvram(0, 1, 20, &status);
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(o->controller_type, 24);
}

TEST_F(Discovery, CreateWithoutAnyDevice) {
  int32_t status = 0;
  EXPECT_EQ(Marvale_CreateControllerNvram(0, 1, 20, &status), nullptr);
  // Compared as a whole: without a device the status carries neither the type-not-found bit nor
  // the not-built bit.
  EXPECT_EQ(status, kDiscoveryNoDevice);
  EXPECT_EQ(Count_controllers(), 0);
}

TEST_F(Discovery, CreateWhenNoTypeIsFound) {
  Install({.pci = {Card(1)}});
  int32_t status = 0;
  EXPECT_EQ(Marvale_CreateControllerNvram(0, 1, 20, &status), nullptr);
  // A card was found here, so the no-device bit is absent, and the two later stages each set their
  // own.
  EXPECT_EQ(status, kDiscoveryTypeNotFound | kDiscoveryNotBuilt);
  EXPECT_EQ(Count_controllers(), 0);
}

TEST_F(Discovery, CreateFromTheIniFileSkipsSectionsOfTypeZero) {
  // The section of type 0 takes no index and no card. "first" is therefore index 1 with card 1,
  // and "second" is index 2 with card 2.
  Install({.pci = {Card(10), Card(10)},
           .cameras = {{.name = "not a camera", .type = 0, .driver = "pci"},
                       {.name = "first", .driver = "pci"},
                       {.name = "second", .driver = "pci"}}});
  int32_t status = 0;
  // Index 2 is the second camera: the second PCI card.
  O* o = Marvale_CreateControllerNvram(1, 2, 0, &status);
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(o->controller_type, 10);
  EXPECT_EQ(o->interface_type, 20);
  // Two devices were counted: the opened controller carries the host's index.
  EXPECT_EQ(o->controller_number, 2);
  EXPECT_EQ(Get_device_count_word(), 2);
  EXPECT_EQ(Get_multi_device_word(), 1);
}

TEST_F(Discovery, CreateWithTwoCardsKeepsTheControllerTheHostHolds) {
  Install({.pci = {Card(10), Card(10)}});
  // The status cell is optional, also when the opening succeeds.
  O* first = Marvale_CreateControllerNvram(0, 1, 20, nullptr);
  ASSERT_NE(first, nullptr);
  O* second = Marvale_CreateControllerNvram(0, 2, 20, nullptr);
  // This opening probes with objects of its own while the first controller is listed; the checks
  // below show that neither the probes nor the new controller took number 1.
  ASSERT_NE(second, nullptr);
  EXPECT_NE(first, second);
  EXPECT_EQ(Count_controllers(), 2);
  EXPECT_EQ(Find_controller(10, 1), first);
  EXPECT_EQ(Find_controller(10, 2), second);
}

TEST_F(Discovery, CreateFromAMissingIniEntryBuildsNothing) {
  Install({.pci = {Card(10)}, .cameras = {{.name = "only", .driver = "pci"}}});
  int32_t status = 0;
  EXPECT_EQ(Marvale_CreateControllerNvram(1, 5, 0, &status), nullptr);
  // Only the not-built bit is required; the test leaves open which other bits accompany it.
  EXPECT_NE(status & kDiscoveryNotBuilt, 0);
  EXPECT_EQ(Count_controllers(), 0);
}

// ---- The ini reader -----------------------------------------------------------------

struct Ini_case {
  // The label is used for failure messages and index is the camera index asked for. The other
  // fields are the expected return value and the two output cells, which are not compared when
  // interface_type is 0.
  const char* label;
  int32_t index;
  int32_t interface_type, ordinal, second;
};
void PrintTo(const Ini_case& c, std::ostream* os) { *os << c.label; }

class DiscoveryIni : public Discovery, public ::testing::WithParamInterface<Ini_case> {};

TEST_P(DiscoveryIni, ReadsTheCameraEntry) {
  // Indexes count from 1 and pass over the section of type 0, so "ftdi" is index 1 and "ftdi2" is
  // index 10. The skipped section does not use up a usb ordinal either: "fx2" still gets 1.
  sim::Write_lorq_ini({{.name = "skipped", .type = 0, .driver = "korusb"},
                       {.name = "ftdi", .driver = "ftd2xx", .id = "SN-1"},
                       {.name = "fx2", .driver = "korusb"},
                       {.name = "nelto", .driver = "korusb nelto"},
                       {.name = "1394", .driver = "zy1394"},
                       {.name = "gige", .driver = "zygige"},
                       {.name = "pci", .driver = "zypci"},
                       {.name = "pci irq", .driver = "zypci irq"},
                       {.name = "demo", .driver = "demo:0:0"},
                       {.name = "demo2", .driver = "demo:3:-2"},
                       {.name = "ftdi2", .driver = "ftd2xx"}});
  const Ini_case c = GetParam();
  int32_t ordinal = -1, second = -1;
  char id[64] = "junk";
  EXPECT_EQ(Read_camera_ini_entry(c.index, &ordinal, &second, id, sizeof id), c.interface_type);
  if (c.interface_type != 0) {
    EXPECT_EQ(ordinal, c.ordinal);
    EXPECT_EQ(second, c.second);
  }
  // Entry 1 is the one whose id text is compared, as it is the camera here that is written with an
  // id.
  if (c.index == 1) {
    EXPECT_STREQ(id, "SN-1");
  }
}

// Ordinals count per kind of driver, not per section. "ftdi2" is the second ftd2xx entry and gets
// 2, while "korusb nelto" continues the count of "korusb" and "zypci irq" that of "zypci".
// Interface 22 covers three drivers, told apart by the second value: 20, 21 or 24. For the demo
// driver both numbers come from its text, with 0:0 replaced by 10 and 5.
INSTANTIATE_TEST_SUITE_P(Entries, DiscoveryIni,
                         ::testing::Values(Ini_case{"ftdi after a skipped section", 1, 22, 1, 20},
                                           Ini_case{"fx2", 2, 22, 1, 21}, Ini_case{"nelto shares the usb ordinal", 3, 22, 2, 24},
                                           Ini_case{"1394", 4, 23, 1, 0}, Ini_case{"gige", 5, 24, 1, 0},
                                           Ini_case{"pci", 6, 20, 1, 0}, Ini_case{"pci irq shares the ordinal", 7, 11, 2, 0},
                                           Ini_case{"demo zeros", 8, 15, 10, 5}, Ini_case{"demo numbers", 9, 15, 3, -2},
                                           Ini_case{"second ftdi", 10, 22, 2, 20}, Ini_case{"past the end", 11, 0, 0, 0},
                                           Ini_case{"index 0", 0, 0, 0, 0}));

TEST_F(Discovery, IniWalkEndsAtAnEmptyNameOrDriver) {
  sim::Write_lorq_ini({{.name = "no driver", .driver = ""}, {.name = "after", .driver = "zypci"}});
  int32_t ordinal = 0, second = 0;
  char id[8];
  // The section after the incomplete one is valid, so 0 shows that the walk stopped instead of
  // skipping ahead.
  EXPECT_EQ(Read_camera_ini_entry(2, &ordinal, &second, id, sizeof id), 0);
  sim::Write_lorq_ini({{.name = "", .driver = "zypci"}, {.name = "after", .driver = "zypci"}});
  EXPECT_EQ(Read_camera_ini_entry(1, &ordinal, &second, id, sizeof id), 0);
}

TEST_F(Discovery, IniIdIsCutToTheCallersBuffer) {
  sim::Write_lorq_ini({{.name = "a", .driver = "zypci", .id = "A-VERY-LONG-IDENTITY-TEXT"}});
  int32_t ordinal = 0, second = 0;
  char id[8] = {};
  // Eight bytes hold seven characters and the terminator. The cut does not affect the result,
  // which is still interface 20.
  EXPECT_EQ(Read_camera_ini_entry(1, &ordinal, &second, id, sizeof id), 20);
  EXPECT_STREQ(id, "A-VERY-");
}

TEST_F(Discovery, CreateOnTheIeee1394PathWaitsForItsFamily) {
  // Type 25 has no constructor yet: nothing is built and the status says so.
  Install({.pci = {Card(10)}, .cameras = {{.name = "1394", .driver = "zy1394"}}});
  int32_t status = 0;
  EXPECT_EQ(Marvale_CreateControllerNvram(1, 1, 0, &status), nullptr);
  // The exact value shows that neither the no-device bit nor the type-not-found bit is set,
  // although nothing was built.
  EXPECT_EQ(status, kDiscoveryNotBuilt);
  EXPECT_EQ(Count_controllers(), 0);
}

TEST_F(Discovery, DemoOpenBuildsTheNumberedType) {
  Install({.pci = {Card(10)}, .cameras = {{.name = "demo", .driver = "demo:0:0"}}});
  int32_t status = 0;
  O* o = Marvale_CreateControllerNvram(1, 1, 0, &status);
  ASSERT_NE(o, nullptr);
  // The text "demo:0:0" yields ordinal 10, and on interface 15 that ordinal is the controller type
  // to build. The installed card's stamp is 10 as well.
  EXPECT_EQ(o->controller_type, 10);
  EXPECT_EQ(o->interface_type, 15);
}

}  // namespace

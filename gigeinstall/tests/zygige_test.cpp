// The installer's whole run over simulated adapters and the installer
// library's stand-in: the debugger lines one by one, the library calls, the
// adapters' drivers and the registry file.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "ebsetup/PtPublic.h"
#include "ebsetup/fixture.h"
#include "gigeinstall/zygige.h"
#include "platform/os.h"
#include "platform/registry_keys.h"
#include "sim/net_adapter.h"

namespace {

using setupapi::Bind_step;
using zygige::Text;
using Lines = std::vector<std::string>;

// One debugger line from the program's table.
template <class... Args>
std::string L(Text t, Args... args) {
  // The arguments end up in a C variadic call, so callers pass const char* or int and never a
  // std::string. Expected lines built here come from the program's own table, so they check order
  // and arguments, not spelling.
  return zygige::format_text(zygige::text(t), args...);
}

// The registry file's section and value for one adapter.
std::string registry_entry(const std::string& mac) {
  // Entries joined in the order the run writes its keys must equal the whole file, so comparing
  // against a sum of entries also proves that nothing else was written.
  return "[HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Services\\Pro1000\\Parameters\\" + mac +
         "]\n\"DeviceSharing\"=dword:00000000\n";
}

const ebsetup::DriverEntry kFilter{"Filter", "2.4.0.12", "2.4.0.12"};
// Installed and available differ, which is the condition under which scan_adapters calls UpdateAll
// for an adapter on this driver.
const ebsetup::DriverEntry kHpdOld{"HPD", "3.1.0.40", "3.1.0.42"};
const ebsetup::DriverEntry kHpdCurrent{"HPD", "3.1.0.42", "3.1.0.42"};
const ebsetup::DriverEntry kHpdNew{"HPD", "", "3.1.0.42"};
const std::vector<std::string> kBoth{"Filter", "HPD"};

// GoogleTest builds a new fixture for each test, so every test has its own folder, captured lines
// and adapters. The adapters_ member already exists when SetUp clears the device interfaces; tests
// add their adapters only afterwards.
class ZyGigETest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/vx_zygige_XXXXXX";
    // mkdtemp replaces the X characters in place, so the template has to be a writable array and
    // not a pointer to a literal.
    folder_ = mkdtemp(tmpl);
    os::set_host_folder(folder_);
    os::registry_reset_keys();
    setupapi::clear_device_interfaces();
    ebsetup::reset();
    // The sink captures this, so it must not outlive the fixture; TearDown replaces it first. An
    // event of any other kind than debugger output fails the test at once.
    os::set_ui_sink([this](os::UiEvent event, const std::string& text, const std::string&, unsigned) {
      if (event == os::UiEvent::DebugOutput)
        lines_.push_back(text);
      else
        ADD_FAILURE() << "the installer shows nothing but debugger lines: " << text;
      return 0;
    });
  }
  void TearDown() override {
    os::set_ui_sink({});
    // Checked before the keys are reset, so that the count is the one the runs left behind. It
    // covers update_registry's early returns as well as its normal path.
    EXPECT_EQ(os::registry_open_key_count(), 0) << "a registry key left open";
    os::registry_reset_keys();
    os::set_host_folder("");
    std::filesystem::remove_all(folder_);
    ebsetup::reset();
  }

  // The run, which ends with exit code 0 and leaves no PtString or PtResult alive.
  void run() {
    // Only the debugger lines start afresh. The recorded library calls are left alone, so a test
    // that runs twice sees the calls of both runs together.
    lines_.clear();
    EXPECT_EQ(zygige::run(), 0);
    // By now zygige::run() has destroyed its installer record and all its temporaries, so a count
    // above zero means that a string or result was leaked.
    EXPECT_EQ(ptpublic::live_strings(), 0);
    EXPECT_EQ(ptpublic::live_results(), 0);
  }

  // A missing file reads as an empty string, so a test that expects no registry output needs no
  // separate check for the file's existence. Lines longer than the buffer arrive in pieces and are
  // joined again.
  std::string registry_file() const {
    std::string text;
    FILE* f = fopen((folder_ + "/VxRegistry.txt").c_str(), "r");
    if (!f) return text;
    char buf[512];
    while (fgets(buf, sizeof buf, f)) text += buf;
    fclose(f);
    return text;
  }

  // The lines of a run that finds `adapters` and lists these driver lines.
  static Lines head(int adapters, const Lines& driver_lines) {
    // Every run begins this way, whatever follows. The adapter total is the library's count, so it
    // includes adapters that cannot be read and those without support.
    Lines l{L(Text::kTotalCards, adapters), L(Text::kSearching)};
    l.insert(l.end(), driver_lines.begin(), driver_lines.end());
    return l;
  }
  static Lines supported(const char* name, const char* mac) {
    // Both lines appear before the run looks at the adapter's current driver, so they come first
    // for upgraded and for pending adapters alike.
    return {L(Text::kHasSupport, name), L(Text::kMacAddress, mac)};
  }
  static Lines upgraded(const char* installed, const char* available, const char* mac) {
    // The order follows the end of the loop body in scan_adapters. These four lines appear whether
    // or not UpdateAll was called and whether or not the registry write succeeds.
    return {L(Text::kAlreadyInstalled), L(Text::kInstalledVersion, installed),
            L(Text::kAvailableVersion, available), L(Text::kUpdatingRegistry, mac)};
  }
  // Two adapters "NIC A" and "NIC B" on the one driver "HPD", available 3.1.0.42.
  static Lines two_on_hpd(const char* installed) {
    // An adapter already on the driver is finished within the scan, so all lines of NIC A, its
    // registry line included, come before the first line of NIC B. For pending adapters the
    // registry lines follow the whole scan instead.
    return join({head(2, {L(Text::kDriverIs, 0, "HPD")}), supported("NIC A", "00-11-1C-00-00-01"),
                 upgraded(installed, "3.1.0.42", "00-11-1C-00-00-01"), supported("NIC B", "00-11-1C-00-00-02"),
                 upgraded(installed, "3.1.0.42", "00-11-1C-00-00-02")});
  }
  static Lines join(std::initializer_list<Lines> parts) {
    Lines out;
    for (const Lines& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
  }

  std::string folder_;
  Lines lines_;
  // Tests that loop over several cases build a local set for each case instead, so that every case
  // starts with fresh adapters.
  sim::NetAdapters adapters_;
};

// ---- The lines as the debugger shows them -------------------------------------

TEST_F(ZyGigETest, PrintsItsLinesAsTheyHaveAlwaysBeenSpelt) {
  // The three adapters take the three paths of the scan: NIC 1 is upgraded, NIC 2 is put on the
  // pending list and NIC 3 is passed over as unsupported.
  ebsetup::set_drivers({kFilter, kHpdOld});
  adapters_.add({"NIC 1", "00-11-1C-00-2A-01", "HPD", kBoth});
  adapters_.add({"NIC 2", "00-11-1C-00-2A-02", "Filter", kBoth});
  adapters_.add({"NIC 3", "00-11-1C-00-2A-03", "Vendor", {"Vendor"}});
  run();
  // Spelt out in full rather than built with L, because a change in the text table would alter
  // both sides of an L comparison. The odd spelling and the single \r\n ending are part of what is
  // pinned here.
  EXPECT_EQ(lines_, (Lines{
                        "Total Ethernet Cards Installed =3\n",
                        "Searching Pleora Library for HPD...\n",
                        "Driver 0 is Filter\n",
                        "Driver 1 is HPD\n",
                        "NIC 1 Has IPORT High Peformance Driver Support\n",
                        "Supported NIC has MAC Address = 00-11-1C-00-2A-01\n",
                        "High Performance Driver Already Installed.  Performing Upgrade If Available\n",
                        "Installed Version = 3.1.0.40\n",
                        "Available Version = 3.1.0.42\n",
                        "Updating Registry entry for MAC:00-11-1C-00-2A-01\r\n",
                        "NIC 2 Has IPORT High Peformance Driver Support\n",
                        "Supported NIC has MAC Address = 00-11-1C-00-2A-02\n",
                        "NIC 3 Isn't Supported By The IPORT High Performance Driver\n",
                        "Installing HPD ...\n",
                        "Updating Registry entry for MAC:00-11-1C-00-2A-02\r\n",
                        "Installation Successful\n",
                    }));
  // UpdateAll comes first because it is called during the scan, while installs wait until the scan
  // is over. The number in brackets is the driver's position in the list: Filter is 0, HPD is 1.
  EXPECT_EQ(ebsetup::calls(), (Lines{"UpdateAll()", "Install(NIC 2, HPD [1])"}));
  EXPECT_EQ(registry_file(), registry_entry("00-11-1C-00-2A-01") + registry_entry("00-11-1C-00-2A-02"));
  EXPECT_EQ(adapters_[1].driver(), "HPD");
  EXPECT_EQ(adapters_[2].driver(), "Vendor");
  // No install fails in this run, so the one word that its lines cannot show is checked directly.
  EXPECT_STREQ(zygige::text(Text::kFailed), "Failed");
}

// ---- Drivers and the first lines ---------------------------------------------

TEST_F(ZyGigETest, ListsTheDriversAndKeepsTheLastHpd) {
  // The entry marked false takes index 2 but prints no line. The numbering does not close up, so
  // the lines show drivers 0, 1 and 3.
  ebsetup::DriverEntry unreadable{"Lost", "", "", false};
  ebsetup::DriverEntry second_hpd{"HPD", "", "3.2.0.1"};
  ebsetup::set_drivers({kHpdNew, kFilter, unreadable, second_hpd});
  // Unreadable adapters count towards the total of 3 but are skipped by the scan without a line.
  // Placing one on each side of the good adapter shows that the loop goes on past them.
  adapters_.add_unreadable();
  adapters_.add({"NIC", "00-11-1C-00-00-01", "Filter", kBoth});
  adapters_.add_unreadable();
  run();
  EXPECT_EQ(lines_, join({head(3, {L(Text::kDriverIs, 0, "HPD"), L(Text::kDriverIs, 1, "Filter"),
                                    L(Text::kDriverIs, 3, "HPD")}),
                          supported("NIC", "00-11-1C-00-00-01"),
                          {L(Text::kInstalling), L(Text::kUpdatingRegistry, "00-11-1C-00-00-01"),
                           L(Text::kInstallation, "Successful")}}));
  // find_driver overwrites its choice at each match and does not stop at the first, so index 3
  // wins over index 0.
  EXPECT_EQ(ebsetup::calls(), Lines{"Install(NIC, HPD [3])"}) << "the last driver named HPD";
}

TEST_F(ZyGigETest, WithoutTheDriverNothingChanges) {
  // "HPD2" begins with the wanted name but is not equal to it, so it is listed and not chosen.
  ebsetup::set_drivers({kFilter, {"HPD2", "", "1.0"}});
  adapters_.add({"NIC", "00-11-1C-00-00-01", "Filter", kBoth});
  run();
  EXPECT_EQ(lines_, join({head(1, {L(Text::kDriverIs, 0, "Filter"), L(Text::kDriverIs, 1, "HPD2")}),
                          {L(Text::kNotFound)}}));
  // Without the driver the scan is skipped altogether, so the pending list stays empty and
  // install_pending returns before printing anything, although this adapter would support HPD.
  EXPECT_TRUE(ebsetup::calls().empty());
  EXPECT_TRUE(adapters_[0].steps().empty());
  EXPECT_EQ(registry_file(), "");
}

TEST_F(ZyGigETest, AMachineWithoutSupportedAdaptersOnlyListsThem) {
  ebsetup::set_drivers({kFilter, kHpdNew});
  adapters_.add({"NIC A", "00-11-1C-00-00-01", "Filter", {"Filter"}});
  adapters_.add({"NIC B", "00-11-1C-00-00-02", "", {}});
  run();
  // The driver is found, but no adapter becomes pending, so neither the installing line nor a
  // result line appears.
  EXPECT_EQ(lines_, join({head(2, {L(Text::kDriverIs, 0, "Filter"), L(Text::kDriverIs, 1, "HPD")}),
                          {L(Text::kNotSupported, "NIC A"), L(Text::kNotSupported, "NIC B")}}));
  EXPECT_TRUE(ebsetup::calls().empty());
  EXPECT_EQ(registry_file(), "");

  // The same test goes on with a machine that has no adapters: the total is 0 and only the driver
  // list follows.
  setupapi::clear_device_interfaces();
  run();
  EXPECT_EQ(lines_, head(0, {L(Text::kDriverIs, 0, "Filter"), L(Text::kDriverIs, 1, "HPD")}));
}

// ---- Adapters already on the driver ------------------------------------------

TEST_F(ZyGigETest, AtTheAvailableVersionNoUpgradeButTheRegistryValue) {
  ebsetup::set_drivers({kHpdCurrent});
  adapters_.add({"NIC", "00-11-1C-00-00-01", "HPD", {"HPD"}});
  run();
  EXPECT_EQ(lines_, join({head(1, {L(Text::kDriverIs, 0, "HPD")}), supported("NIC", "00-11-1C-00-00-01"),
                          upgraded("3.1.0.42", "3.1.0.42", "00-11-1C-00-00-01")}));
  // Equal versions skip UpdateAll, yet the "Already Installed" line is still printed and
  // DeviceSharing is still written.
  EXPECT_TRUE(ebsetup::calls().empty());
  EXPECT_EQ(registry_file(), registry_entry("00-11-1C-00-00-01"));
}

TEST_F(ZyGigETest, EveryAdapterOnAnOlderVersionAsksForTheUpgrade) {
  ebsetup::set_drivers({kHpdOld});
  adapters_.add({"NIC A", "00-11-1C-00-00-01", "HPD", {"HPD"}});
  adapters_.add({"NIC B", "00-11-1C-00-00-02", "HPD", {"HPD"}});
  run();
  // The upgrade shows after a restart: both adapters report the old version.
  EXPECT_EQ(lines_, two_on_hpd("3.1.0.40"));
  EXPECT_EQ(ebsetup::calls(), (Lines{"UpdateAll()", "UpdateAll()"}));
  EXPECT_EQ(registry_file(), registry_entry("00-11-1C-00-00-01") + registry_entry("00-11-1C-00-00-02"));

  // After the restart there is nothing left to upgrade.
  ebsetup::restart();
  run();
  // Still the two calls of the first run: the list keeps growing across runs, so an unchanged list
  // shows that the second run made none.
  EXPECT_EQ(ebsetup::calls(), (Lines{"UpdateAll()", "UpdateAll()"}));
  EXPECT_EQ(lines_, two_on_hpd("3.1.0.42"));
}

TEST_F(ZyGigETest, TheVersionsPrintedAreReadAfterTheUpgrade) {
  ebsetup::set_drivers({kHpdOld});
  ebsetup::set_upgrade_effect(ebsetup::UpgradeEffect::kAtOnce);
  adapters_.add({"NIC A", "00-11-1C-00-00-01", "HPD", {"HPD"}});
  adapters_.add({"NIC B", "00-11-1C-00-00-02", "HPD", {"HPD"}});
  run();
  EXPECT_EQ(lines_, two_on_hpd("3.1.0.42"));
  EXPECT_EQ(ebsetup::calls(), Lines{"UpdateAll()"}) << "the second adapter finds the driver upgraded";
}

// ---- Installing --------------------------------------------------------------

TEST_F(ZyGigETest, InstallsEveryPendingAdapterInOrder) {
  ebsetup::set_drivers({kFilter, kHpdNew});
  adapters_.add({"NIC A", "00-11-1C-00-00-01", "Filter", kBoth});
  adapters_.add({"NIC B", "00-11-1C-00-00-02", "", kBoth});  // runs no driver at all
  run();
  // Both adapters are scanned before the first install starts, and the result line appears once
  // for the whole batch, not once per adapter.
  EXPECT_EQ(lines_, join({head(2, {L(Text::kDriverIs, 0, "Filter"), L(Text::kDriverIs, 1, "HPD")}),
                          supported("NIC A", "00-11-1C-00-00-01"), supported("NIC B", "00-11-1C-00-00-02"),
                          {L(Text::kInstalling), L(Text::kUpdatingRegistry, "00-11-1C-00-00-01"),
                           L(Text::kUpdatingRegistry, "00-11-1C-00-00-02"), L(Text::kInstallation, "Successful")}}));
  EXPECT_EQ(ebsetup::calls(), (Lines{"Install(NIC A, HPD [1])", "Install(NIC B, HPD [1])"}));
  EXPECT_EQ(adapters_[0].driver(), "HPD");
  EXPECT_EQ(adapters_[1].driver(), "HPD");
  EXPECT_EQ(registry_file(), registry_entry("00-11-1C-00-00-01") + registry_entry("00-11-1C-00-00-02"));
}

TEST_F(ZyGigETest, InstallsNineAndMoreAdapters) {
  ebsetup::set_drivers({kFilter, kHpdNew});
  // The expected output is collected in two parts, because the scan lines of all ten adapters come
  // before any install line. The install part is appended after the loop.
  Lines expected = head(10, {L(Text::kDriverIs, 0, "Filter"), L(Text::kDriverIs, 1, "HPD")});
  Lines installs{L(Text::kInstalling)}, calls;
  std::string registry;
  std::vector<std::string> names, macs;
  for (int i = 0; i < 10; ++i) {
    names.push_back("NIC " + std::to_string(i));
    // Starting at 10 keeps the last group at two digits: adapter 0 ends in 10 and adapter 9 in 19.
    macs.push_back("00-11-1C-00-00-" + std::to_string(10 + i));
  }
  for (int i = 0; i < 10; ++i) {
    adapters_.add({names[i], macs[i], "Filter", kBoth});
    auto s = supported(names[i].c_str(), macs[i].c_str());
    expected.insert(expected.end(), s.begin(), s.end());
    installs.push_back(L(Text::kUpdatingRegistry, macs[i].c_str()));
    calls.push_back("Install(" + names[i] + ", HPD [1])");
    registry += registry_entry(macs[i]);
  }
  installs.push_back(L(Text::kInstallation, "Successful"));
  expected.insert(expected.end(), installs.begin(), installs.end());
  run();
  EXPECT_EQ(lines_, expected);
  EXPECT_EQ(ebsetup::calls(), calls);
  EXPECT_EQ(registry_file(), registry);
  for (size_t i = 0; i < adapters_.size(); ++i) EXPECT_EQ(adapters_[i].driver(), "HPD") << i;
}

TEST_F(ZyGigETest, AFailedInstallStopsTheRest) {
  struct Case {
    // An index into the set built for each case. With 0 nothing is installed and no key is
    // written; with 1 NIC A keeps its new driver and its registry value, as earlier installs are
    // not undone.
    int failing;             // the adapter whose bind fails
    Lines calls;
    std::string registry;
    Lines drivers;           // afterwards
  } cases[] = {
      {0, {"Install(NIC A, HPD [1])"}, "", {"Filter", "Filter", "Filter"}},
      {1, {"Install(NIC A, HPD [1])", "Install(NIC B, HPD [1])"}, registry_entry("00-11-1C-00-00-01"),
       {"HPD", "Filter", "Filter"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.failing);
    // SetUp runs once per test, not once per case, so adapters, recorded calls and the registry
    // file are cleared here by hand.
    setupapi::clear_device_interfaces();
    ebsetup::reset();
    std::filesystem::remove(folder_ + "/VxRegistry.txt");
    ebsetup::set_drivers({kFilter, kHpdNew});
    sim::NetAdapters set;
    set.add({"NIC A", "00-11-1C-00-00-01", "Filter", kBoth});
    set.add({"NIC B", "00-11-1C-00-00-02", "Filter", kBoth});
    set.add({"NIC C", "00-11-1C-00-00-03", "Filter", kBoth});
    set[c.failing].faults().fail(static_cast<uint32_t>(Bind_step::kBind));
    run();
    Lines tail{L(Text::kInstalling)};
    // The registry line follows a successful install only. NIC A therefore has one when NIC B
    // fails, and the failing adapter never does.
    if (c.failing == 1) tail.push_back(L(Text::kUpdatingRegistry, "00-11-1C-00-00-01"));
    tail.push_back(L(Text::kInstallation, "Failed"));
    EXPECT_EQ(lines_, join({head(3, {L(Text::kDriverIs, 0, "Filter"), L(Text::kDriverIs, 1, "HPD")}),
                            supported("NIC A", "00-11-1C-00-00-01"), supported("NIC B", "00-11-1C-00-00-02"),
                            supported("NIC C", "00-11-1C-00-00-03"), tail}));
    EXPECT_EQ(ebsetup::calls(), c.calls);
    EXPECT_EQ(registry_file(), c.registry);
    for (size_t i = 0; i < set.size(); ++i) {
      EXPECT_EQ(set[i].driver(), c.drivers[i]) << i;
      // The adapter whose bind failed must also be running again, on the driver it had before.
      EXPECT_TRUE(set[i].running()) << i;
    }
    EXPECT_TRUE(set[2].steps().empty()) << "the third adapter is not tried";
  }
}

TEST_F(ZyGigETest, AFailureAtAnyBindingStepKeepsTheOldDriver) {
  // Five steps from two starting states, less the one combination without a driver to unbind, make
  // nine runs.
  for (Bind_step step : {Bind_step::kStop, Bind_step::kUnbind, Bind_step::kCopy, Bind_step::kBind, Bind_step::kStart}) {
    for (const char* old : {"Filter", ""}) {
      if (step == Bind_step::kUnbind && !*old) continue;  // nothing to unbind
      SCOPED_TRACE(std::to_string(static_cast<int>(step)) + " from '" + old + "'");
      setupapi::clear_device_interfaces();
      ebsetup::reset();
      ebsetup::set_drivers({kFilter, kHpdNew});
      sim::NetAdapters set;
      sim::NetAdapter& a = set.add({"NIC", "00-11-1C-00-00-01", old, kBoth});
      a.faults().fail(static_cast<uint32_t>(step));
      run();
      // An assertion that ends the test, because calling back() on an empty vector in the next
      // check would be undefined.
      ASSERT_FALSE(lines_.empty());
      EXPECT_EQ(lines_.back(), L(Text::kInstallation, "Failed"));
      EXPECT_EQ(a.driver(), old);
      EXPECT_TRUE(a.running());
      // No case here gets as far as a registry write, so the file needs no removal between the
      // runs.
      EXPECT_EQ(registry_file(), "");
    }
  }
}

// ---- The registry --------------------------------------------------------------

TEST_F(ZyGigETest, RegistryFailuresAreSilentAndTheRunGoesOn) {
  struct Case {
    const char* what;
    // How many of the next open and create calls are to fail. Two open failures cover both
    // adapters, so each key has to come from the create call; one of each makes NIC A's write fail
    // and leaves NIC B's to succeed.
    int open_failures, create_failures;
    std::string before, after;
  } cases[] = {
      {"no key yet: created", 0, 0, "", registry_entry("00-11-1C-00-00-01") + registry_entry("00-11-1C-00-00-02")},
      {"an existing key is opened and its value replaced", 0, 0,
       "[HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Services\\Pro1000\\Parameters\\00-11-1C-00-00-01]\n"
       "\"DeviceSharing\"=dword:00000001\n",
       registry_entry("00-11-1C-00-00-01") + registry_entry("00-11-1C-00-00-02")},
      {"open refused, create opens it", 2, 0,
       "[HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Services\\Pro1000\\Parameters\\00-11-1C-00-00-01]\n",
       registry_entry("00-11-1C-00-00-01") + registry_entry("00-11-1C-00-00-02")},
      {"open and create fail for the first", 1, 1, "", registry_entry("00-11-1C-00-00-02")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    setupapi::clear_device_interfaces();
    ebsetup::reset();
    ebsetup::set_drivers({kHpdCurrent});
    // Opening with "w" empties the file, so each case starts from its own contents and not from
    // what the previous case wrote.
    if (FILE* f = fopen((folder_ + "/VxRegistry.txt").c_str(), "w")) {
      fputs(c.before.c_str(), f);
      fclose(f);
    }
    os::registry_fail(os::RegistryCall::kOpen, c.open_failures);
    os::registry_fail(os::RegistryCall::kCreate, c.create_failures);
    sim::NetAdapters set;
    set.add({"NIC A", "00-11-1C-00-00-01", "HPD", {"HPD"}});
    set.add({"NIC B", "00-11-1C-00-00-02", "HPD", {"HPD"}});
    run();
    // The same lines are expected in every case, because the "Updating Registry" line is printed
    // before the key is opened and a failure adds no line.
    EXPECT_EQ(lines_, two_on_hpd("3.1.0.42"));
    EXPECT_EQ(registry_file(), c.after);
    os::registry_reset_keys();
  }
}

TEST_F(ZyGigETest, AMacThatWouldNameAnotherKeyWritesNone) {
  ebsetup::set_drivers({kFilter, kHpdNew});
  adapters_.add({"NIC A", "", "Filter", kBoth});
  // Put into the key path, the backslash would make this "Other" below a key "00-11".
  // update_registry prints its line and then returns before it builds a path.
  adapters_.add({"NIC B", "00-11\\Other", "Filter", kBoth});
  adapters_.add({"NIC C", "00-11-1C-00-00-03", "Filter", kBoth});
  run();
  // All three adapters are installed and the result is "Successful": a skipped registry write does
  // not count as a failed install and does not stop the adapters after it.
  EXPECT_EQ(lines_, join({head(3, {L(Text::kDriverIs, 0, "Filter"), L(Text::kDriverIs, 1, "HPD")}),
                          supported("NIC A", ""), supported("NIC B", "00-11\\Other"),
                          supported("NIC C", "00-11-1C-00-00-03"),
                          {L(Text::kInstalling), L(Text::kUpdatingRegistry, ""),
                           L(Text::kUpdatingRegistry, "00-11\\Other"),
                           L(Text::kUpdatingRegistry, "00-11-1C-00-00-03"), L(Text::kInstallation, "Successful")}}));
  EXPECT_EQ(registry_file(), registry_entry("00-11-1C-00-00-03"));
}

}  // namespace

// The installer library's stand-in over simulated adapters: what it finds,
// all-or-nothing binding with roll-back at every step, upgrades and restart,
// and the objects it hands out.
#include <gtest/gtest.h>

#include "ebsetup/EbSetupLib.h"
#include "ebsetup/fixture.h"
#include "sim/net_adapter.h"

namespace {

using setupapi::Bind_step;

class EbInstallerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setupapi::clear_device_interfaces();
    ebsetup::reset();
    ebsetup::set_drivers({{"Filter", "1.0.0.3", "1.0.0.3"},
                          {"Broken", "", "", false},
                          {"HPD", "3.1.0.40", "3.1.0.42"}});
  }
  void TearDown() override {
    EXPECT_EQ(ptpublic::live_strings(), 0);
    EXPECT_EQ(ptpublic::live_results(), 0);
    ebsetup::reset();
  }
  sim::NetAdapters adapters_;
};

TEST_F(EbInstallerTest, FindsAdaptersAndDriversWithTheirNullEntries) {
  adapters_.add({"NIC A", "00-11-1C-00-00-01", "Filter", {"Filter", "HPD"}});
  adapters_.add_unreadable();
  adapters_.add({"NIC C", "00-11-1C-00-00-03", "", {"Filter"}});
  adapters_.add({"NIC D", "00-11-1C-00-00-04", "Vendor", {}});
  EbInstaller installer;
  EXPECT_EQ(installer.GetNetworkAdapterCount(), 0u) << "nothing before Initialize";
  EXPECT_TRUE(installer.Initialize().IsOK());
  ASSERT_EQ(installer.GetNetworkAdapterCount(), 4u);
  ASSERT_EQ(installer.GetDriverCount(), 3u);
  EXPECT_EQ(installer.GetDriver(1), nullptr);
  EXPECT_EQ(installer.GetDriver(3), nullptr);
  EXPECT_EQ(installer.GetNetworkAdapter(1), nullptr);
  EXPECT_EQ(installer.GetNetworkAdapter(4), nullptr);
  const EbDriver* filter = installer.GetDriver(0);
  const EbDriver* hpd = installer.GetDriver(2);
  EXPECT_TRUE(hpd->GetName() == "HPD");
  EXPECT_FALSE(hpd->GetName() == "HP");
  EXPECT_STREQ(hpd->GetInstalledVersion().GetAscii(), "3.1.0.40");
  EXPECT_TRUE(hpd->GetInstalledVersion() != hpd->GetAvailableVersion());
  EXPECT_FALSE(filter->GetInstalledVersion() != filter->GetAvailableVersion());

  const EbNetworkAdapter* a = installer.GetNetworkAdapter(0);
  EXPECT_STREQ(a->GetName().GetAscii(), "NIC A");
  EXPECT_STREQ(a->GetMACAddress().GetAscii(), "00-11-1C-00-00-01");
  EXPECT_TRUE(a->IsDriverSupported(hpd));
  EXPECT_FALSE(a->IsDriverSupported(nullptr));
  EXPECT_EQ(a->GetCurrentDriver(), filter);
  const EbNetworkAdapter* c = installer.GetNetworkAdapter(2);
  EXPECT_FALSE(c->IsDriverSupported(hpd));
  EXPECT_EQ(c->GetCurrentDriver(), nullptr) << "runs no driver";
  // A driver the library does not carry is known by its name, without versions.
  const EbDriver* vendor = installer.GetNetworkAdapter(3)->GetCurrentDriver();
  ASSERT_NE(vendor, nullptr);
  EXPECT_TRUE(vendor->GetName() == "Vendor");
  EXPECT_STREQ(vendor->GetInstalledVersion().GetAscii(), "");
  EXPECT_EQ(installer.GetNetworkAdapter(3)->GetCurrentDriver(), vendor);
}

TEST_F(EbInstallerTest, InstallBindsInStepsAndRecordsTheCall) {
  sim::NetAdapter& a = adapters_.add({"NIC A", "M1", "Filter", {"Filter", "HPD"}});
  sim::NetAdapter& b = adapters_.add({"NIC B", "M2", "", {"HPD"}});
  EbInstaller installer;
  installer.Initialize();
  const EbDriver* hpd = installer.GetDriver(2);
  EXPECT_TRUE(installer.Install(installer.GetNetworkAdapter(0), hpd).IsOK());
  EXPECT_TRUE(installer.Install(installer.GetNetworkAdapter(1), hpd).IsOK());
  EXPECT_FALSE(installer.Install(nullptr, hpd).IsOK());
  EXPECT_EQ(a.steps(), (std::vector<std::string>{"stop", "unbind Filter", "copy HPD", "bind HPD", "start"}));
  EXPECT_EQ(b.steps(), (std::vector<std::string>{"stop", "copy HPD", "bind HPD", "start"}));
  EXPECT_EQ(a.driver(), "HPD");
  EXPECT_EQ(installer.GetNetworkAdapter(0)->GetCurrentDriver(), hpd);
  EXPECT_EQ(ebsetup::calls(),
            (std::vector<std::string>{"Install(NIC A, HPD [2])", "Install(NIC B, HPD [2])", "Install(null, HPD [2])"}));
}

TEST_F(EbInstallerTest, AFailedStepLeavesTheOldDriverRunning) {
  struct Case {
    Bind_step step;
    const char* old;
  } cases[] = {{Bind_step::kStop, "Filter"},   {Bind_step::kUnbind, "Filter"}, {Bind_step::kCopy, "Filter"},
               {Bind_step::kBind, "Filter"},   {Bind_step::kStart, "Filter"},  {Bind_step::kStop, ""},
               {Bind_step::kCopy, ""},         {Bind_step::kBind, ""},         {Bind_step::kStart, ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("step ") + std::to_string(static_cast<int>(c.step)) + " old '" + c.old + "'");
    setupapi::clear_device_interfaces();
    sim::NetAdapters set;
    sim::NetAdapter& a = set.add({"NIC", "M", c.old, {"HPD"}});
    a.faults().fail(static_cast<uint32_t>(c.step));
    EbInstaller installer;
    installer.Initialize();
    EXPECT_FALSE(installer.Install(installer.GetNetworkAdapter(0), installer.GetDriver(2)).IsOK());
    EXPECT_EQ(a.driver(), c.old);
    EXPECT_TRUE(a.running());
    const auto steps = a.steps();
    ASSERT_FALSE(steps.empty());
    EXPECT_EQ(steps.back(), "start");
  }
  // The roll-back of a failed start: the new driver off again, the old one on.
  setupapi::clear_device_interfaces();
  sim::NetAdapters set;
  sim::NetAdapter& a = set.add({"NIC", "M", "Filter", {"HPD"}});
  a.faults().fail(static_cast<uint32_t>(Bind_step::kStart));
  EbInstaller installer;
  installer.Initialize();
  installer.Install(installer.GetNetworkAdapter(0), installer.GetDriver(2));
  EXPECT_EQ(a.steps(), (std::vector<std::string>{"stop", "unbind Filter", "copy HPD", "bind HPD", "start failed",
                                                 "stop", "unbind HPD", "bind Filter", "start"}));
}

TEST_F(EbInstallerTest, UpgradesShowAfterARestartOrAtOnce) {
  adapters_.add({"NIC A", "M1", "HPD", {"HPD"}});
  {
    EbInstaller installer;
    installer.Initialize();
    const EbDriver* hpd = installer.GetDriver(2);
    EXPECT_TRUE(installer.UpdateAll().IsOK());
    EXPECT_STREQ(hpd->GetInstalledVersion().GetAscii(), "3.1.0.40") << "until the restart";
    ebsetup::restart();
    EXPECT_STREQ(hpd->GetInstalledVersion().GetAscii(), "3.1.0.42");
  }
  EXPECT_EQ(ebsetup::drivers()[0].installed, "1.0.0.3") << "nothing to upgrade";

  ebsetup::set_drivers({{"HPD", "3.1.0.40", "3.1.0.42"}, {"New", "", "2.0"}});
  ebsetup::set_upgrade_effect(ebsetup::UpgradeEffect::kAtOnce);
  EbInstaller installer;
  installer.Initialize();
  installer.UpdateAll();
  EXPECT_EQ(ebsetup::drivers()[0].installed, "3.1.0.42");
  EXPECT_EQ(ebsetup::drivers()[1].installed, "") << "UpdateAll installs nothing new";
  EXPECT_TRUE(installer.Install(installer.GetNetworkAdapter(0), installer.GetDriver(1)).IsOK());
  EXPECT_EQ(ebsetup::drivers()[1].installed, "2.0") << "installing puts the library's version in place";
}

}  // namespace

// Simulated adapters: what they announce, the binding steps and their order
// rules, and injected step failures.
#include <gtest/gtest.h>

#include "sim/net_adapter.h"

namespace {

using setupapi::Bind_step;

uint32_t count_interfaces() {
  const uint32_t list = SetupDiGetClassDevsA(&kGuidDevinterfaceNet, nullptr, 0, kDigcfPresent | kDigcfDeviceInterface);
  uint32_t n = 0;
  Sp_device_interface_data data{};
  data.cb_size = sizeof data;
  while (SetupDiEnumDeviceInterfaces(list, nullptr, &kGuidDevinterfaceNet, n, &data)) ++n;
  SetupDiDestroyDeviceInfoList(list);
  return n;
}

TEST(NetAdapterTest, AnnouncesItsPropertiesAndLeavesWithTheSet) {
  setupapi::clear_device_interfaces();
  {
    sim::NetAdapters set;
    sim::NetAdapter& a = set.add({"Gigabit Network Adapter", "00-11-1C-00-00-01", "Filter", {"Filter", "HPD"}});
    set.add_unreadable();
    EXPECT_EQ(count_interfaces(), 2u);
    std::string v;
    ASSERT_TRUE(a.property(setupapi::kPropertyFriendlyName, &v));
    EXPECT_EQ(v, "Gigabit Network Adapter");
    ASSERT_TRUE(a.property(setupapi::kPropertyNetworkAddress, &v));
    EXPECT_EQ(v, "00-11-1C-00-00-01");
    ASSERT_TRUE(a.property(setupapi::kPropertyCompatibleDrivers, &v));
    EXPECT_EQ(v, "Filter\nHPD");
    EXPECT_FALSE(a.property("Other", &v));
    EXPECT_EQ(a.bound_driver(), "Filter");
    EXPECT_TRUE(a.running());
  }
  EXPECT_EQ(count_interfaces(), 0u);
}

TEST(NetAdapterTest, BindingStepsKeepTheirOrderRules) {
  sim::NetAdapter a({"A", "M", "Filter", {"HPD"}});
  EXPECT_FALSE(a.bind_step(Bind_step::kUnbind, "Filter")) << "still running";
  EXPECT_TRUE(a.bind_step(Bind_step::kStop, ""));
  EXPECT_FALSE(a.bind_step(Bind_step::kUnbind, "HPD")) << "not the bound driver";
  EXPECT_FALSE(a.bind_step(Bind_step::kBind, "HPD")) << "another driver still bound";
  EXPECT_TRUE(a.bind_step(Bind_step::kUnbind, "Filter"));
  EXPECT_EQ(a.driver(), "");
  EXPECT_TRUE(a.bind_step(Bind_step::kCopy, "HPD"));
  EXPECT_TRUE(a.bind_step(Bind_step::kBind, "HPD"));
  EXPECT_TRUE(a.bind_step(Bind_step::kStart, ""));
  EXPECT_EQ(a.driver(), "HPD");
  EXPECT_TRUE(a.running());
  EXPECT_EQ(a.steps(), (std::vector<std::string>{"unbind Filter failed", "stop", "unbind HPD failed",
                                                 "bind HPD failed", "unbind Filter", "copy HPD", "bind HPD",
                                                 "start"}));
}

TEST(NetAdapterTest, AnInjectedFailureChangesNothing) {
  sim::NetAdapter a({"A", "M", "Filter", {"HPD"}});
  a.faults().fail(static_cast<uint32_t>(Bind_step::kStop));
  EXPECT_FALSE(a.bind_step(Bind_step::kStop, ""));
  EXPECT_TRUE(a.running());
  EXPECT_TRUE(a.bind_step(Bind_step::kStop, "")) << "the fault was used up";
  a.faults().fail(static_cast<uint32_t>(Bind_step::kUnbind));
  EXPECT_FALSE(a.bind_step(Bind_step::kUnbind, "Filter"));
  EXPECT_EQ(a.driver(), "Filter");
}

}  // namespace

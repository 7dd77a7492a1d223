// Interface lists: present interfaces of one class in order, their paths, the errors.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/overlapped.h"
#include "platform/setupapi_devices.h"

namespace {

const Setup_guid kClass = {0x11111111, 0x2222, 0x3333, {1, 2, 3, 4, 5, 6, 7, 8}};
const Setup_guid kOther = {0x11111111, 0x2222, 0x3333, {1, 2, 3, 4, 5, 6, 7, 9}};

std::vector<std::string> paths(uint32_t flags) {
  std::vector<std::string> out;
  const uint32_t list = SetupDiGetClassDevsA(&kClass, nullptr, 0, flags);
  EXPECT_NE(list, kSetupInvalidHandle);
  for (uint32_t i = 0;; ++i) {
    Sp_device_interface_data data{};
    data.cb_size = sizeof data;
    if (!SetupDiEnumDeviceInterfaces(list, nullptr, &kClass, i, &data)) {
      EXPECT_EQ(os::last_error(), kSetupErrorNoMoreItems);
      break;
    }
    uint32_t need = 0;
    EXPECT_EQ(SetupDiGetDeviceInterfaceDetailA(list, &data, nullptr, 0, &need, nullptr), 0);
    EXPECT_EQ(os::last_error(), kSetupErrorInsufficientBuffer);
    std::vector<char> block(need + 8);
    auto* detail = reinterpret_cast<Sp_device_interface_detail_data_a*>(block.data());
    detail->cb_size = 6;
    EXPECT_EQ(SetupDiGetDeviceInterfaceDetailA(list, &data, detail, need, nullptr, nullptr), 0);
    EXPECT_EQ(os::last_error(), kSetupErrorInvalidUserBuffer);
    detail->cb_size = kSetupDetailSize;
    EXPECT_EQ(SetupDiGetDeviceInterfaceDetailA(list, &data, detail, need - 1, nullptr, nullptr), 0);
    EXPECT_EQ(SetupDiGetDeviceInterfaceDetailA(list, &data, detail, need, nullptr, nullptr), 1);
    out.emplace_back(detail->device_path);
  }
  EXPECT_EQ(SetupDiDestroyDeviceInfoList(list), 1);
  EXPECT_EQ(SetupDiDestroyDeviceInfoList(list), 0);
  return out;
}

TEST(SetupApiTest, ListsThePresentInterfacesOfAClassInOrder) {
  setupapi::clear_device_interfaces();
  setupapi::add_device_interface(kClass, "\\\\?\\a");
  setupapi::add_device_interface(kOther, "\\\\?\\other");
  setupapi::add_device_interface(kClass, "\\\\?\\gone", false);
  setupapi::add_device_interface(kClass, "\\\\?\\b");
  EXPECT_EQ(paths(kDigcfPresent | kDigcfDeviceInterface), (std::vector<std::string>{"\\\\?\\a", "\\\\?\\b"}));
  EXPECT_EQ(paths(kDigcfDeviceInterface),
            (std::vector<std::string>{"\\\\?\\a", "\\\\?\\gone", "\\\\?\\b"}));
  setupapi::remove_device_interface("\\\\?\\a");
  EXPECT_EQ(paths(kDigcfPresent | kDigcfDeviceInterface), std::vector<std::string>{"\\\\?\\b"});
  EXPECT_EQ(SetupDiGetClassDevsA(&kClass, nullptr, 0, kDigcfPresent), kSetupInvalidHandle);
  EXPECT_EQ(setupapi::open_lists(), 0);
  setupapi::clear_device_interfaces();
}

// A device node that answers one property and records the steps it is sent.
class FakeNode : public setupapi::Device_node {
 public:
  bool property(const std::string& name, std::string* value) override {
    if (name != setupapi::kPropertyFriendlyName) return false;
    *value = "Adapter";
    return true;
  }
  std::string bound_driver() override { return driver; }
  bool bind_step(setupapi::Bind_step step, const std::string& d) override {
    steps.push_back(static_cast<int>(step));
    if (step == setupapi::Bind_step::kBind) driver = d;
    return step != setupapi::Bind_step::kCopy;
  }
  std::string driver = "Old";
  std::vector<int> steps;
};

TEST(SetupApiTest, ReachesTheDeviceNodeBehindAPath) {
  setupapi::clear_device_interfaces();
  auto node = std::make_shared<FakeNode>();
  setupapi::add_device_node(kGuidDevinterfaceNet, "\\\\?\\net#1", node);
  setupapi::add_device_node(kGuidDevinterfaceNet, "\\\\?\\net#2", nullptr);
  setupapi::add_device_interface(kGuidDevinterfaceNet, "\\\\?\\net#3");
  std::string v;
  EXPECT_TRUE(setupapi::device_property("\\\\?\\net#1", setupapi::kPropertyFriendlyName, &v));
  EXPECT_EQ(v, "Adapter");
  EXPECT_FALSE(setupapi::device_property("\\\\?\\net#1", setupapi::kPropertyNetworkAddress, &v));
  EXPECT_TRUE(setupapi::device_driver("\\\\?\\net#1", &v));
  EXPECT_EQ(v, "Old");
  EXPECT_TRUE(setupapi::device_bind_step("\\\\?\\net#1", setupapi::Bind_step::kBind, "New"));
  EXPECT_FALSE(setupapi::device_bind_step("\\\\?\\net#1", setupapi::Bind_step::kCopy, "New"));
  EXPECT_EQ(node->driver, "New");
  EXPECT_EQ(node->steps, (std::vector<int>{4, 3}));
  // Without a readable device, or an unknown path: nothing is answered.
  for (const char* path : {"\\\\?\\net#2", "\\\\?\\net#3", "\\\\?\\none"}) {
    EXPECT_FALSE(setupapi::device_property(path, setupapi::kPropertyFriendlyName, &v)) << path;
    EXPECT_FALSE(setupapi::device_driver(path, &v)) << path;
    EXPECT_FALSE(setupapi::device_bind_step(path, setupapi::Bind_step::kStop, "")) << path;
  }
  // The node's interfaces list like any other.
  const uint32_t list = SetupDiGetClassDevsA(&kGuidDevinterfaceNet, nullptr, 0, kDigcfPresent | kDigcfDeviceInterface);
  Sp_device_interface_data data{};
  data.cb_size = sizeof data;
  EXPECT_EQ(SetupDiEnumDeviceInterfaces(list, nullptr, &kGuidDevinterfaceNet, 2, &data), 1);
  EXPECT_EQ(SetupDiDestroyDeviceInfoList(list), 1);
  setupapi::remove_device_interface("\\\\?\\net#1");
  EXPECT_FALSE(setupapi::device_driver("\\\\?\\net#1", &v));
  setupapi::clear_device_interfaces();
}

}  // namespace

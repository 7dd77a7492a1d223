// Interface lists: present interfaces of one class in order, their paths, the errors.
#include <gtest/gtest.h>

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

}  // namespace

#include "platform/device.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// Records what reaches it and answers a fixed pattern.
struct RecordingDriver : os::DeviceDriver {
  std::vector<std::string> events;
  os::DeviceOpen last_open;
  bool refuse = false;
  uint32_t claim = 0;  // bytes the driver claims to answer

  bool open(os::DeviceHandle, const std::string& name, const os::DeviceOpen& how) override {
    events.push_back("open " + name);
    last_open = how;
    return !refuse;
  }
  void close(os::DeviceHandle, const std::string& name) override { events.push_back("close " + name); }
  bool ioctl(os::DeviceHandle, const std::string& name, uint32_t code, const void* in, uint32_t in_size, void* out,
             uint32_t out_size, uint32_t* returned) override {
    events.push_back("ioctl " + std::to_string(code) + " " + std::to_string(in_size) + " " +
                     std::to_string(out_size));
    if (out) std::memset(out, 0xAB, out_size);
    *returned = claim ? claim : out_size;
    return code != 0xDEAD;
  }
};

class DeviceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    driver = std::make_shared<RecordingDriver>();
    os::register_device("\\\\.\\ZyTest0", driver);
  }
  void TearDown() override { os::unregister_device("\\\\.\\zytest0"); }
  std::shared_ptr<RecordingDriver> driver;
};

TEST_F(DeviceTest, OpensByNameWithoutRegardToCaseAndPassesTheOpenArguments) {
  os::DeviceOpen how{os::kGenericRead | os::kGenericWrite, os::kShareRead | os::kShareWrite, os::kOpenExisting, 0};
  os::DeviceHandle h = os::open_device("\\\\.\\ZYTEST0", how);
  ASSERT_NE(h, os::kInvalidDeviceHandle);
  EXPECT_EQ(driver->last_open.access, how.access);
  EXPECT_EQ(driver->last_open.share, how.share);
  EXPECT_EQ(driver->last_open.creation, how.creation);
  EXPECT_EQ(os::open_device_handles("\\\\.\\zytest0"), 1);
  EXPECT_TRUE(os::close_device(h));
  EXPECT_FALSE(os::close_device(h)) << "a handle closes once";
  EXPECT_EQ(os::open_device_handles("\\\\.\\zytest0"), 0);
  ASSERT_EQ(driver->events.size(), 2u);
  EXPECT_EQ(driver->events[1], "close \\\\.\\zytest0");
}

TEST_F(DeviceTest, UnknownNamesAndRefusedOpensGiveNoHandle) {
  int before = os::open_device_handles();
  EXPECT_EQ(os::open_device("\\\\.\\nothing", {}), os::kInvalidDeviceHandle);
  EXPECT_EQ(os::open_device(nullptr, {}), os::kInvalidDeviceHandle);
  driver->refuse = true;
  EXPECT_EQ(os::open_device("\\\\.\\zytest0", {}), os::kInvalidDeviceHandle);
  EXPECT_EQ(os::open_device_handles(), before);
}

TEST_F(DeviceTest, IoControlReachesTheDriverAndClipsWhatItClaims) {
  os::DeviceHandle h = os::open_device("\\\\.\\zytest0", {});
  uint32_t in[2] = {1, 2};
  uint8_t out[6] = {};
  uint32_t returned = 99;
  driver->claim = 100;  // more than the caller's buffer
  EXPECT_TRUE(os::device_io_control(h, 0xC350A504, in, sizeof in, out, sizeof out, &returned));
  EXPECT_EQ(returned, 6u);
  EXPECT_EQ(out[5], 0xAB);
  EXPECT_EQ(driver->events.back(), "ioctl " + std::to_string(0xC350A504u) + " 8 6");
  EXPECT_FALSE(os::device_io_control(h, 0xDEAD, nullptr, 0, nullptr, 0, &returned));
  // A size given without a buffer reaches the driver as size 0.
  os::device_io_control(h, 7, nullptr, 40, nullptr, 40, nullptr);
  EXPECT_EQ(driver->events.back(), "ioctl 7 0 0");
  os::close_device(h);
  EXPECT_FALSE(os::device_io_control(h, 7, nullptr, 0, nullptr, 0, &returned)) << "closed handle";
  EXPECT_EQ(returned, 0u);
}

TEST_F(DeviceTest, ReadAndWriteWithoutDriverSupportFail) {
  os::DeviceHandle h = os::open_device("\\\\.\\zytest0", {});
  char buf[4];
  uint32_t n = 7;
  EXPECT_FALSE(os::read_device(h, buf, 4, &n));
  EXPECT_EQ(n, 0u);
  EXPECT_FALSE(os::write_device(h, buf, 4, &n));
  EXPECT_FALSE(os::read_device(os::kInvalidDeviceHandle, buf, 4, &n));
  os::close_device(h);
}

struct IoLog : os::IoPortHandler {
  std::vector<std::string> log;
  uint32_t read(uint32_t address, uint32_t width) override {
    log.push_back("r " + std::to_string(address) + "/" + std::to_string(width));
    return 0x12345678;
  }
  void write(uint32_t address, uint32_t value, uint32_t width) override {
    log.push_back("w " + std::to_string(address) + "=" + std::to_string(value) + "/" + std::to_string(width));
  }
};

TEST(IoPorts, ARegisteredRangeAnswersAndTheEmptyBusReadsAllOnes) {
  auto dev = std::make_shared<IoLog>();
  os::register_io_ports(0x300, 8, dev);
  EXPECT_EQ(os::io_port_read(0x302, 2), 0x5678u) << "cut to the access width";
  os::io_port_write(0x307, 0x1FF, 1);
  EXPECT_EQ(os::io_port_read(0x308, 1), 0xFFu) << "past the range";
  EXPECT_EQ(os::io_port_read(0x2FF, 2), 0xFFFFu) << "below the range";
  os::io_port_write(0x308, 1, 1);
  ASSERT_EQ(dev->log.size(), 2u);
  EXPECT_EQ(dev->log[0], "r 770/2");
  EXPECT_EQ(dev->log[1], "w 775=255/1");
  os::unregister_io_ports(0x300);
  EXPECT_EQ(os::io_port_read(0x302, 4), 0xFFFFFFFFu);
}

TEST(SystemVersion, DefaultsToNtAndCanBeReplaced) {
  os::SystemVersion saved = os::system_version();
  EXPECT_EQ(saved.platform, os::kPlatformNt);
  os::set_system_version({os::kPlatformWin9x, 4, 10});
  EXPECT_EQ(os::system_version().platform, os::kPlatformWin9x);
  EXPECT_EQ(os::system_version().minor, 10u);
  os::set_system_version(saved);
}

}  // namespace

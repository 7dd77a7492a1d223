#pragma once
// Shared set-up of the port tests: virtual time, a chosen Windows version and
// two simulated PCI cards with the ISA and ECP drivers beside them.
#include <gtest/gtest.h>

#include <memory>

#include "platform/device.h"
#include "platform/os.h"
#include "port/dorvik.h"
#include "sim/pci_card.h"

class PortTest : public ::testing::Test {
 protected:
  void SetUp() override {
    os::use_virtual_clock(true, 0);
    saved_version_ = os::system_version();
    use_os(kOsNt5);
    sys_ = std::make_unique<sim::SimPciSystem>(cards());
    heap_before_ = os::heap_live_blocks();
    handles_before_ = os::open_device_handles();
  }
  void TearDown() override {
    sys_.reset();
    os::heap_fail(0, 0);
    os::set_system_version(saved_version_);
    os::use_virtual_clock(false);
  }
  virtual int cards() const { return 2; }

  static void use_os(uint32_t kind) {
    if (kind == kOsWin9x)
      os::set_system_version({os::kPlatformWin9x, 4, 10});
    else if (kind == kOsNt4)
      os::set_system_version({os::kPlatformNt, 4, 0});
    else
      os::set_system_version({os::kPlatformNt, 5, 1});
  }
  // Nothing the test built is left: no heap block, no open device.
  void expect_nothing_left() {
    EXPECT_EQ(os::heap_live_blocks(), heap_before_) << "heap blocks left";
    EXPECT_EQ(os::open_device_handles(), handles_before_) << "devices left open";
  }
  sim::SimPciSystem& sys() { return *sys_; }

  std::unique_ptr<sim::SimPciSystem> sys_;
  os::SystemVersion saved_version_;
  long heap_before_ = 0;
  int handles_before_ = 0;
};

#pragma once
// A fixture for the USB 2 camera links: a simulated camera on usbdrvd, the
// virtual clock, a host frame buffer, and waits that give the port's data
// thread real time to reach the state the test expects.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>
#include <vector>

#include "../../platform/os/tests/eventually.h"
#include "platform/os.h"
#include "platform/sync.h"
#include "platform/thread.h"
#include "platform/usbdrv_device.h"
#include "port/dorvik.h"
#include "sim/usb_camera.h"

namespace usbtest {

// The data thread runs on its own: conditions are waited for in real time.
using ::eventually;
using ::eventually_moving_clock;

inline uint32_t address_of(const void* p) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p)); }

inline bool event_set(const char* name) {
  os::EventHandle h = os::open_event(name);
  if (!h) return false;
  bool set = os::wait_for_event(h, 0) == os::kWaitObject0;
  os::close_event(h);
  return set;
}

class UsbLinkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    os::use_virtual_clock(true, 1000);
    events_before_ = os::open_event_handles();
    threads_before_ = os::running_threads();
  }
  void TearDown() override {
    if (port_) {
      EXPECT_EQ(Dorvik_Destroy(port_), 1u);
    }
    port_ = nullptr;
    if (camera_) camera_->unplug();
    EXPECT_EQ(usbdrv::open_devices(), 0) << "a device handle was left open";
    EXPECT_EQ(usbdrv::open_pipes(), 0) << "a pipe was left open";
    EXPECT_EQ(os::open_event_handles(), events_before_) << "an event was left open";
    EXPECT_EQ(os::running_threads(), threads_before_) << "a data thread was left running";
    os::use_virtual_clock(false);
  }

  // The transfer settings as the data path gives them, then Initialize.
  uint32_t configure(uint32_t frame, uint32_t buffer_bytes, uint32_t max_transfer, uint32_t mode = 2) {
    buffer_.assign(buffer_bytes + 64, 0xEE);  // 64 guard bytes past the end
    Dorvik_SetLongParam(port_, 48, mode);
    Dorvik_SetLongParam(port_, 104, buffer_bytes);
    Dorvik_SetLongParam(port_, 12, frame);
    Dorvik_SetLongParam(port_, 32, address_of(buffer_.data()));
    Dorvik_SetLongParam(port_, 3, max_transfer);
    return Dorvik_Initialize(port_);
  }

  bool queued(uint32_t pipe, uint32_t length) {
    return eventually([&] { return camera_->queued_reads(pipe) == 1 && camera_->queued_length(pipe) == length; });
  }

  // Collects the byte total until it adds up to `bytes`.
  bool collected(uint32_t bytes) {
    uint32_t total = 0;
    bool ok = eventually([&] {
      total += Dorvik_Input_Multiple(port_, 0, nullptr, 0);
      return total >= bytes;
    });
    return ok && total == bytes;
  }

  bool all(uint32_t from, uint32_t n, uint8_t value) const {
    for (uint32_t i = from; i < from + n; ++i)
      if (buffer_[i] != value) return false;
    return true;
  }

  std::shared_ptr<sim::UsbCamera> camera_;
  Physical_port* port_ = nullptr;
  std::vector<uint8_t> buffer_;
  int events_before_ = 0;
  int threads_before_ = 0;
};

}  // namespace usbtest

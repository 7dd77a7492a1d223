#pragma once
// A rig of the driver's tests: the driver loaded as the system loads it
// (libkvwdm2k.so), simulated cards added and started through the PnP
// harness, requests sent through the platform's device calls, debugger
// output captured, and on tear-down the checks that nothing leaked.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "kernel/manager.h"
#include "kvwdm2k.h"
#include "platform/device.h"
#include "platform/object_rights.h"
#include "platform/sync.h"
#include "sim/kvcard.h"

namespace kvtest {

constexpr uint32_t code(uint32_t function) {
  bool direct = function == 0xFA7 || function == 0xFB0 || function == 0xFB2 || function == 0xFB3 ||
                function == 0xFB5 || function == 0xFB6;
  return 0x220000 + (function << 2) + (direct ? 1 : 0);
}

struct Answer {
  bool ok = false;
  uint32_t bytes = 0;
  kn::Status status = 0;
  std::vector<uint8_t> out;
  uint32_t word(size_t i) const;
  uint16_t half(size_t i) const;
};

// Four user events, manual reset, as the camera access library makes them.
struct UserEvents {
  UserEvents();
  ~UserEvents();
  bool signalled(int i) const;
  os::EventHandle handle[4];
};

// A page-aligned buffer with guard bytes on both sides.
struct GuardedBuffer {
  explicit GuardedBuffer(uint32_t bytes, uint32_t offset = 0);
  ~GuardedBuffer();
  uint8_t* data() const { return base_ + kGuard + offset_; }
  uint32_t size() const { return size_; }
  bool guards_intact() const;
  static constexpr uint32_t kGuard = 4096;
  static constexpr uint8_t kFill = 0xEE;

 private:
  uint8_t* base_;
  uint32_t size_, offset_, span_;
};

class Rig : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Adds a card (and its simulated hardware); answers its index, or -1 when
  // the driver refused it.
  int add_card(const sim::KvCard::Config& config = {}, const kn::LowerDriver& lower = {});
  kn::Status start(int card, uint32_t ranges = 0);
  int add_started_card(const sim::KvCard::Config& config = {});
  kn::Status stop(int card);
  kn::Status remove(int card);
  sim::KvCard& card(int i) { return *cards_[static_cast<size_t>(i)]; }
  kvwdm2k::Device_extension& ext(int i);

  os::DeviceHandle open_link(uint32_t n);
  os::DeviceHandle open_card(int card);  // the link of the card's device
  // A control request; `out_size` bytes of answer buffer.
  Answer ioctl(os::DeviceHandle h, uint32_t function, const std::vector<uint8_t>& in = {}, uint32_t out_size = 0);
  // A direct request over a caller buffer.
  Answer ioctl_direct(os::DeviceHandle h, uint32_t function, const std::vector<uint8_t>& in, void* buffer,
                      uint32_t size);
  Answer open_camera(os::DeviceHandle h, const UserEvents& events);
  Answer open_camera(os::DeviceHandle h, const uint32_t handles[4]);
  Answer start_acquisition(os::DeviceHandle h, void* buffer, uint32_t size, uint32_t count = 0);
  Answer split(os::DeviceHandle h, uint32_t frame, uint32_t total, bool ring, uint32_t mode);
  Answer status(os::DeviceHandle h) { return ioctl(h, 0xFA5, {}, 12); }
  std::vector<kvwdm2k::Scatter_entry> list(os::DeviceHandle h, uint32_t max_entries = 0x1000);
  Answer read(os::DeviceHandle h, uint32_t size);
  Answer write(os::DeviceHandle h, const std::vector<uint8_t>& bytes);

  std::vector<std::string> debug_lines() const { return *debug_; }
  bool printed(const std::string& line) const;
  void clear_debug() { debug_->clear(); }

  kn::LoadedDriver* driver_ = nullptr;
  std::vector<std::unique_ptr<sim::KvCard>> cards_;
  std::vector<kn::PnpCard*> pnp_;
  std::vector<os::DeviceHandle> handles_;
  std::shared_ptr<std::vector<std::string>> debug_ = std::make_shared<std::vector<std::string>>();
  int events_before_ = 0;
};

// One started card and a handle on its link; open() opens the camera with
// four events.
class CardRig : public Rig {
 protected:
  void SetUp() override {
    Rig::SetUp();
    c_ = add_started_card();
    h_ = open_card(c_);
  }
  void open() { ASSERT_EQ(open_camera(h_, events_).half(0), 0); }
  int c_ = -1;
  os::DeviceHandle h_ = os::kInvalidDeviceHandle;
  UserEvents events_;
};

std::vector<uint8_t> words(std::initializer_list<uint32_t> values);

}  // namespace kvtest

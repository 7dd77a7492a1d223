// The FTDI USB serial port (port type 20) over the simulated byte-stream
// device behind ftd2xx: creation and the shared device, byte and block
// transfers, queue status, purge masks, device selection and use counts.
#include <gtest/gtest.h>

#include <vector>

#include "platform/ftdi_device.h"
#include "platform/os.h"
#include "port/dorvik.h"
#include "sim/ftdi_device.h"

namespace {

// Checks the serial port by pushing bytes into a simulated device and reading back what the port
// wrote to it. Creating a port does not yet open the device: setting long parameter 30 does, and
// open_port performs both steps. Ports collected in ports_ are destroyed in TearDown, each
// expected to answer 1, so a test that destroys one itself must also take it off that list. Only
// after that are the open handles counted, which shows that the shared handle goes with its last
// user.
class FtdiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    os::use_virtual_clock(true, 0);
    device_ = sim::FtdiDevice::create();
  }
  void TearDown() override {
    for (Physical_port* p : ports_) EXPECT_EQ(Dorvik_Destroy(p), 1u);
    if (device_) device_->unplug();
    EXPECT_EQ(ftdi::open_handles(), 0) << "the shared handle was left open";
    os::use_virtual_clock(false);
  }
  Physical_port* open_port() {
    // The device number grows with the list, 1 and then 2, so a second call builds another port
    // instead of taking a second reference to the first.
    Physical_port* p = Dorvik_Create_physical_port_ex(kPortFtdi, static_cast<uint32_t>(ports_.size() + 1));
    if (p) {
      ports_.push_back(p);
      Dorvik_SetLongParam(p, 30, 1);
    }
    return p;
  }
  std::shared_ptr<sim::FtdiDevice> device_;
  std::vector<Physical_port*> ports_;
};

TEST_F(FtdiTest, CreationNeedsADevice) {
  device_->unplug();
  device_.reset();
  EXPECT_EQ(Dorvik_Create_physical_port_ex(kPortFtdi, 1), nullptr);
  // With a device the port opens it with its time-outs.
  device_ = sim::FtdiDevice::create();
  Physical_port* p = open_port();
  ASSERT_NE(p, nullptr);
  EXPECT_STREQ(Dorvik_Get_classname(p), "ftd2xx");
  EXPECT_EQ(ftdi::open_handles(), 1);
  EXPECT_EQ(device_->read_timeout(), 50u);
  EXPECT_EQ(device_->write_timeout(), 250u);
}

TEST_F(FtdiTest, SecondPortSharesTheHandleAndTheLastClosesIt) {
  Physical_port* a = open_port();
  Physical_port* b = open_port();
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  ASSERT_NE(a, b);
  EXPECT_EQ(ftdi::open_handles(), 1);
  EXPECT_EQ(Dorvik_Destroy(a), 1u);
  // Left in the list, the port would be destroyed again in TearDown, where the answer would be 0
  // instead of 1.
  ports_.erase(ports_.begin());
  EXPECT_EQ(ftdi::open_handles(), 1) << "the other port still uses it";
  device_->push({0x5A});
  EXPECT_EQ(Dorvik_Input(b, 0), 0x5Au);
}

TEST_F(FtdiTest, BytesAndBlocks) {
  Physical_port* p = open_port();
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(Dorvik_Output(p, 99, 0x1AB), 1u) << "the low byte, whatever the register";
  const uint8_t out[4] = {1, 2, 3, 4};
  EXPECT_EQ(Dorvik_Output_Multiple(p, 0, out, 4), 4u);
  // Of 0x1AB only 0xAB is sent, and register 99 leaves no trace in the stream; the block follows
  // in order.
  EXPECT_EQ(device_->written(), (std::vector<uint8_t>{0xAB, 1, 2, 3, 4}));
  // Through the pass-through export as well.
  uint8_t more[2] = {9, 8};
  EXPECT_EQ(Dorvik_PassThroughSerial(p, more, 2, 2), 2u);
  device_->push({7, 6, 5});
  uint8_t in[8] = {};
  // The last argument gives the direction, 2 for writing and 1 for reading. Eight bytes are asked
  // for, but three are queued, so three come back.
  EXPECT_EQ(Dorvik_PassThroughSerial(p, in, 8, 1), 3u) << "reads never wait for more than is queued";
  EXPECT_EQ(in[0], 7);
  EXPECT_EQ(in[2], 5);
}

TEST_F(FtdiTest, InputMultipleReadsAtMost32KiB) {
  Physical_port* p = open_port();
  ASSERT_NE(p, nullptr);
  std::vector<uint8_t> big(70000, 0x33);
  device_->push(big);
  uint32_t waiting = 0;
  EXPECT_EQ(Dorvik_GetLongParam(p, 12, &waiting), 1u);
  EXPECT_EQ(waiting, 70000u);
  std::vector<uint8_t> buffer(100000);
  // The buffer could take all 70000 bytes, so the limit is the port's own: 0x8000 is 32768, which
  // leaves 37232 queued until the purge drops them.
  EXPECT_EQ(Dorvik_Input_Multiple(p, 0, buffer.data(), 100000), 0x8000u);
  device_->purge(1);
  EXPECT_EQ(Dorvik_Input_Multiple(p, 0, buffer.data(), 100000), 0u) << "nothing waiting";
}

TEST_F(FtdiTest, PurgeMasks) {
  Physical_port* p = open_port();
  ASSERT_NE(p, nullptr);
  struct Case {
    uint32_t which, mask;
  } cases[] = {{1, 1}, {2, 2}, {3, 3}, {7, 0}, {0, 0}};
  for (const Case& c : cases) {
    // The device counts purges per mask. Arguments 7 and 0 both arrive as mask 0, so the count is
    // taken afresh for each case.
    uint32_t before = device_->purges(c.mask);
    EXPECT_EQ(Dorvik_Flush_Buffer(p, c.which), 1u);
    EXPECT_EQ(device_->purges(c.mask), before + 1) << "argument " << c.which;
  }
  EXPECT_EQ(Dorvik_Reset_Interface(p), 1u);
  EXPECT_EQ(device_->resets(), 1u);
}

TEST_F(FtdiTest, SetAddressSelectsTheValueMinusOne) {
  // Created after device_, this one takes index 1. The port below is made without open_port, which
  // would select index 0.
  auto second = sim::FtdiDevice::create();
  Physical_port* p = Dorvik_Create_physical_port_ex(kPortFtdi, 1);
  ASSERT_NE(p, nullptr);
  ports_.push_back(p);
  // Two devices: value 2 selects device index 1.
  EXPECT_EQ(Dorvik_SetLongParam(p, 30, 2), 1u);
  second->push({0x22});
  device_->push({0x11});
  EXPECT_EQ(Dorvik_Input(p, 0), 0x22u);
  // TearDown unplugs only device_, so the second device has to be removed here.
  second->unplug();
}

TEST_F(FtdiTest, OperationsWithoutTheHandleAnswerZero) {
  Physical_port* p = Dorvik_Create_physical_port_ex(kPortFtdi, 1);
  ASSERT_NE(p, nullptr);
  ports_.push_back(p);
  // Not opened yet (no slot 12 call).
  EXPECT_EQ(Dorvik_Input(p, 0), 0u);
  EXPECT_EQ(Dorvik_Output(p, 0, 1), 0u);
  EXPECT_EQ(Dorvik_Flush_Buffer(p, 1), 0u);
  EXPECT_TRUE(device_->written().empty());
}

}  // namespace

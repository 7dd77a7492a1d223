// COM ports: opens, line settings, queues, line errors, read and write time-outs.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/comm.h"
#include "platform/os.h"

namespace {

class Line : public os::CommDevice {
 public:
  void receive(const uint8_t* data, uint32_t n) override { got.insert(got.end(), data, data + n); }
  bool clear_to_send() override { return cts; }
  void set_dtr(bool on) override { dtr = on; }
  std::vector<uint8_t> got;
  bool cts = true, dtr = true;
};

class CommTest : public ::testing::Test {
 protected:
  void SetUp() override {
    os::use_virtual_clock(true, 0);
    line_ = std::make_shared<Line>();
    os::attach_comm_device("COM4", line_);
    h_ = os::open_comm("com4", 0xC0000000u, 0, 3);
    ASSERT_NE(h_, os::kInvalidCommHandle);
  }
  void TearDown() override {
    if (h_ != os::kInvalidCommHandle) os::close_comm(h_);
    os::detach_comm_device("COM4");
    os::use_virtual_clock(false);
  }
  std::shared_ptr<Line> line_;
  os::CommHandle h_ = os::kInvalidCommHandle;
};

TEST_F(CommTest, APortIsOpenedOnceAndOnlyWhereADeviceIs) {
  EXPECT_EQ(os::open_comm("COM4", 0, 0, 3), os::kInvalidCommHandle);
  EXPECT_EQ(os::open_comm("COM9", 0, 0, 3), os::kInvalidCommHandle);
  EXPECT_TRUE(os::close_comm(h_));
  EXPECT_FALSE(os::close_comm(h_));
  h_ = os::open_comm("COM4", 0, 0, 3);
  EXPECT_NE(h_, os::kInvalidCommHandle);
}

TEST_F(CommTest, SettingsTheLineCannotTakeAreRefused) {
  os::Dcb d{};
  ASSERT_TRUE(os::get_comm_state(h_, &d));
  EXPECT_EQ(d.dcb_length, sizeof(os::Dcb));
  struct Case {
    uint32_t baud;
    uint8_t bits, parity, stop;
    bool ok;
  };
  for (const Case& c : {Case{9600, 8, 0, 0, true}, Case{0, 8, 0, 0, false}, Case{9600, 4, 0, 0, false},
                        Case{9600, 9, 0, 0, false}, Case{9600, 5, 4, 2, true}, Case{9600, 8, 5, 0, false},
                        Case{9600, 8, 0, 3, false}}) {
    os::Dcb t = d;
    t.baud_rate = c.baud;
    t.byte_size = c.bits;
    t.parity = c.parity;
    t.stop_bits = c.stop;
    EXPECT_EQ(os::set_comm_state(h_, &t), c.ok) << c.baud << " " << int(c.bits);
  }
  os::Dcb back{};
  os::get_comm_state(h_, &back);
  EXPECT_EQ(back.byte_size, 5);
}

TEST_F(CommTest, ReadsTakeWhatIsWaitingOrWaitOutTheTotalTimeOut) {
  uint8_t buf[8];
  uint32_t got = 9;
  const os::CommTimeouts immediate{0xFFFFFFFFu, 0, 0, 0, 0};
  os::set_comm_timeouts(h_, &immediate);
  EXPECT_TRUE(os::read_comm(h_, buf, 8, &got));
  EXPECT_EQ(got, 0u);
  EXPECT_EQ(os::tick_count(), 0u);
  const os::CommTimeouts second{0xFFFFFFFFu, 0, 1000, 0, 1000};
  os::set_comm_timeouts(h_, &second);
  EXPECT_TRUE(os::read_comm(h_, buf, 8, &got));
  EXPECT_EQ(got, 0u);
  EXPECT_GE(os::tick_count(), 1000u);
  // Bytes that arrive during the wait end it.
  const uint32_t start = os::tick_count();
  int id = os::add_clock_observer([&](uint32_t now) {
    static const uint8_t data[3] = {1, 2, 3};
    if (now == start + 300) os::comm_deliver("COM4", data, 3);
  });
  EXPECT_TRUE(os::read_comm(h_, buf, 8, &got));
  os::remove_clock_observer(id);
  EXPECT_EQ(got, 3u);
  EXPECT_EQ(os::tick_count(), start + 300);
}

TEST_F(CommTest, QueuesOverflowAndHoldOutputWhileTheLineIsNotReady) {
  ASSERT_TRUE(os::setup_comm(h_, 4, 2));
  const uint8_t six[6] = {1, 2, 3, 4, 5, 6};
  EXPECT_EQ(os::comm_deliver("COM4", six, 6), 4u);
  uint32_t errors = 0;
  os::ComStat st{};
  ASSERT_TRUE(os::clear_comm_error(h_, &errors, &st));
  EXPECT_EQ(errors, uint32_t{os::kCeRxOver});
  EXPECT_EQ(st.in_queue, 4u);
  ASSERT_TRUE(os::clear_comm_error(h_, &errors, &st));
  EXPECT_EQ(errors, 0u) << "cleared by the call";
  EXPECT_TRUE(os::purge_comm(h_, os::kPurgeRxClear));
  os::clear_comm_error(h_, &errors, &st);
  EXPECT_EQ(st.in_queue, 0u);

  os::Dcb d{};
  os::get_comm_state(h_, &d);
  d.flags |= os::kDcbOutxCtsFlow;
  ASSERT_TRUE(os::set_comm_state(h_, &d));
  line_->cts = false;
  uint32_t put = 0;
  EXPECT_TRUE(os::write_comm(h_, six, 1, &put));
  EXPECT_EQ(put, 1u);
  EXPECT_TRUE(os::transmit_comm_char(h_, 'x'));
  EXPECT_EQ(line_->got, std::vector<uint8_t>{'x'});
  os::clear_comm_error(h_, &errors, &st);
  EXPECT_EQ(st.out_queue, 1u);
  line_->cts = true;
  os::comm_line_ready("COM4");
  EXPECT_EQ(line_->got, (std::vector<uint8_t>{'x', 1}));
  EXPECT_TRUE(os::escape_comm_function(h_, os::kClrDtr));
  EXPECT_FALSE(line_->dtr);
  EXPECT_FALSE(os::escape_comm_function(h_, 99));
}

TEST_F(CommTest, ADetachedDeviceLeavesTheHandleToClose) {
  os::detach_comm_device("COM4");
  uint32_t put = 0;
  const uint8_t b = 1;
  EXPECT_FALSE(os::write_comm(h_, &b, 1, &put));
  EXPECT_FALSE(os::transmit_comm_char(h_, 'a'));
  EXPECT_TRUE(os::close_comm(h_));
  h_ = os::kInvalidCommHandle;
  EXPECT_EQ(os::open_comm("COM4", 0, 0, 3), os::kInvalidCommHandle);
}

}  // namespace

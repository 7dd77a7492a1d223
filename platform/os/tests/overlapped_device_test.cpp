// Devices opened for overlapped I/O: requests answered at once, queued and
// completed later, refused, cancelled by CancelIo and by the close.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/overlapped_device.h"
#include "platform/sync.h"

namespace {

// Code 1 is queued, 2 answered at once (4 bytes), 3 refused as busy.
class QueueingDriver : public os::OverlappedDeviceDriver {
 public:
  // A false return has two meanings, told apart by the last error: kErrorIoPending means the
  // request was queued, anything else that it was refused. Code 1 without a record has nothing to
  // queue and falls through to the busy refusal.
  bool ioctl_overlapped(os::DeviceHandle, const std::string& name, uint32_t code, const void*, uint32_t, void* out,
                        uint32_t out_size, uint32_t* returned, os::Overlapped* ov) override {
    last_name = name;
    if (code == 1 && ov) {
      // Only the pointer is kept, so the caller's record must stay alive until it is completed or
      // cancelled.
      queued.push_back(ov);
      os::set_last_error(os::kErrorIoPending);
      return false;
    }
    // An output buffer under four bytes also ends as busy, since the answer would not fit.
    if (code == 2 && out_size >= 4) {
      *static_cast<uint32_t*>(out) = 0xABCD;
      *returned = 4;
      return true;
    }
    os::set_last_error(os::kErrorBusy);
    return false;
  }
  // Ends every queued record as aborted with zero bytes. The queue is emptied afterwards so that a
  // second cancel does not complete the same record again.
  void cancel(os::DeviceHandle) override {
    ++cancels;
    for (os::Overlapped* ov : queued) os::complete_overlapped(ov, os::kErrorOperationAborted, 0);
    queued.clear();
  }
  std::vector<os::Overlapped*> queued;
  int cancels = 0;
  std::string last_name;
};

// A driver that knows nothing of records.
class PlainDriver : public os::DeviceDriver {
 public:
  bool ioctl(os::DeviceHandle, const std::string&, uint32_t code, const void*, uint32_t, void* out, uint32_t,
             uint32_t* returned) override {
    // Sets no error of its own; the caller of the request then sees kErrorGenFailure, as the last
    // test checks.
    if (code != 7) return false;
    *static_cast<uint32_t*>(out) = 7;
    *returned = 4;
    return true;
  }
};

class OverlappedDeviceTest : public ::testing::Test {
 protected:
  // Registers both drivers, then opens the first under a lower-case name, so every test here also
  // relies on device lookup ignoring case.
  void SetUp() override {
    driver_ = std::make_shared<QueueingDriver>();
    os::register_device("\\\\.\\Queueing", driver_);
    os::register_device("\\\\.\\Plain", std::make_shared<PlainDriver>());
    // Manual reset keeps a completion visible over several waits, until the next request resets
    // it.
    event_ = os::create_event(true, false, nullptr);
    ov_ = os::Overlapped{};
    ov_.event = event_;
    file_ = os::open_overlapped_device("\\\\.\\queueing", how());
    ASSERT_NE(file_, 0u);
  }
  // The file goes first: its close can still end queued requests, whose records point to the event
  // and whose driver must still be there.
  void TearDown() override {
    if (file_) os::close_overlapped_device(file_);
    os::close_event(event_);
    os::unregister_device("\\\\.\\Queueing");
    os::unregister_device("\\\\.\\Plain");
  }
  static os::DeviceOpen how() {
    os::DeviceOpen h;
    h.access = os::kGenericRead | os::kGenericWrite;
    h.creation = os::kOpenExisting;
    h.flags = os::kFlagOverlapped;
    return h;
  }
  std::shared_ptr<QueueingDriver> driver_;
  os::EventHandle event_ = 0;
  os::Overlapped ov_{};
  // Zero means no open file, and TearDown then skips the close.
  os::FileHandle file_ = 0;
};

TEST_F(OverlappedDeviceTest, RequestsEndAtOnceQueuedOrRefused) {
  uint32_t out = 0, got = 99;
  EXPECT_TRUE(os::device_io_control_overlapped(file_, 2, nullptr, 0, &out, 4, &got, &ov_));
  EXPECT_EQ(out, 0xABCDu);
  EXPECT_EQ(got, 4u);
  EXPECT_FALSE(os::overlapped_pending(&ov_));
  // A request answered at once signals the event too. This wait does not clear it, which lets the
  // queued request below prove that queueing resets it.
  EXPECT_EQ(os::wait_for_event(event_, 0), os::kWaitObject0);
  // The driver is given the name used to open the device, not the spelling it was registered with.
  EXPECT_EQ(driver_->last_name, "\\\\.\\queueing");

  EXPECT_FALSE(os::device_io_control_overlapped(file_, 1, nullptr, 0, &out, 4, &got, &ov_));
  EXPECT_EQ(os::last_error(), os::kErrorIoPending);
  EXPECT_TRUE(os::overlapped_pending(&ov_));
  EXPECT_NE(os::wait_for_event(event_, 0), os::kWaitObject0) << "reset when queued";
  // The test plays the device here and finishes the request with 3 bytes, the count that
  // get_overlapped_result then reports.
  os::complete_overlapped(driver_->queued.at(0), os::kErrorSuccess, 3);
  // The record is finished, so it must leave the queue by hand; a later cancel would complete it a
  // second time.
  driver_->queued.clear();
  EXPECT_EQ(os::wait_for_event(event_, 0), os::kWaitObject0);
  EXPECT_TRUE(os::get_overlapped_result(file_, &ov_, &got));
  EXPECT_EQ(got, 3u);

  EXPECT_FALSE(os::device_io_control_overlapped(file_, 3, nullptr, 0, &out, 4, &got, &ov_));
  EXPECT_EQ(os::last_error(), os::kErrorBusy);
  EXPECT_FALSE(os::overlapped_pending(&ov_));
  // The refusal is stored in the record, so asking for the result fails with the same busy error
  // as the request did.
  EXPECT_FALSE(os::get_overlapped_result(file_, &ov_, &got));
  EXPECT_EQ(os::last_error(), os::kErrorBusy);

  EXPECT_FALSE(os::device_io_control_overlapped(0x1234, 2, nullptr, 0, &out, 4, &got, &ov_));
  EXPECT_EQ(os::last_error(), os::kErrorInvalidHandle);
}

TEST_F(OverlappedDeviceTest, CancelIoAndTheCloseEndQueuedRequests) {
  uint32_t out = 0;
  ASSERT_FALSE(os::device_io_control_overlapped(file_, 1, nullptr, 0, &out, 4, nullptr, &ov_));
  // CancelIo answers 1 for an open file and 0 for a closed one, as the end of this test shows.
  EXPECT_EQ(CancelIo(file_), 1);
  EXPECT_EQ(driver_->cancels, 1);
  EXPECT_FALSE(os::overlapped_pending(&ov_));
  EXPECT_FALSE(os::get_overlapped_result(file_, &ov_, nullptr));
  EXPECT_EQ(os::last_error(), os::kErrorOperationAborted);

  // This record has no event; its end can be seen only through overlapped_pending.
  os::Overlapped second{};
  ASSERT_FALSE(os::device_io_control_overlapped(file_, 1, nullptr, 0, &out, 4, nullptr, &second));
  const int files = os::open_file_handles();
  EXPECT_TRUE(os::close_overlapped_device(file_));
  EXPECT_FALSE(os::overlapped_pending(&second)) << "the close ended it";
  EXPECT_EQ(os::open_file_handles(), files - 1);
  EXPECT_FALSE(os::close_overlapped_device(file_));
  EXPECT_EQ(CancelIo(file_), 0);
  // Already closed above; zero keeps TearDown from closing it again.
  file_ = 0;
}

TEST_F(OverlappedDeviceTest, APlainDriverAnswersEveryRequestAtOnce) {
  EXPECT_EQ(os::open_overlapped_device("\\\\.\\nobody", how()), 0u);
  os::FileHandle plain = os::open_overlapped_device("\\\\.\\Plain", how());
  ASSERT_NE(plain, 0u);
  // The overlapped file wraps a device handle of its own, which exists even for a driver without
  // overlapped support.
  EXPECT_NE(os::overlapped_device_handle(plain), os::kInvalidDeviceHandle);
  uint32_t out = 0, got = 0;
  EXPECT_TRUE(os::device_io_control_overlapped(plain, 7, nullptr, 0, &out, 4, &got, &ov_));
  EXPECT_EQ(out, 7u);
  EXPECT_FALSE(os::overlapped_pending(&ov_));
  EXPECT_FALSE(os::device_io_control_overlapped(plain, 8, nullptr, 0, &out, 4, &got, &ov_));
  EXPECT_EQ(os::last_error(), os::kErrorGenFailure);
  EXPECT_TRUE(os::get_overlapped_result(plain, &ov_, &got) == false);
  // Without a record a queueing driver answers at once too.
  EXPECT_TRUE(os::device_io_control_overlapped(file_, 2, nullptr, 0, &out, 4, &got, nullptr));
  EXPECT_TRUE(os::close_overlapped_device(plain));
}

}  // namespace

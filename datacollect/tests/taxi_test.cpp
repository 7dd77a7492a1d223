// The TAXI ISA and ECP data paths over a card driver that this test plays:
// it reports its buffer and ring layout, counts the frames it writes, and the
// test writes each frame into the slot where the layout puts it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "datacollect/kelda.h"
#include "object.h"
#include "card_driver.h"
#include "platform/device.h"

namespace {

// Runs the card data path, from initialise and enable through check, lock and unlock, against a
// driver whose buffer and written-frame count the test moves by hand. The fixture registers that
// driver under one device name, opens it through a bare port and gives the port to a collection
// object. A test then plays both sides: it writes a frame as the card would, then reads it back as
// the host. The tests share the driver, port and object through the fixture, and run once for each
// kind and system version listed at the end.
constexpr char kDevice[] = "\\\\.\\kelda_test_card";

using kelda_test::CardDriver;

// The sum wraps at 256: frame 2, offset 250 gives 264, stored as 8. As 7 is odd, frames less than
// 256 apart differ at every offset, so a stale slot can't pass for the expected frame.
uint8_t frame_byte(uint32_t frame, uint32_t offset) { return static_cast<uint8_t>(frame * 7 + offset); }

struct Case {
  const char* name;
  uint32_t kind;
  os::SystemVersion version;
  uint32_t page_bytes;
};

class CardPathTest : public ::testing::TestWithParam<Case> {
 protected:
  void SetUp() override {
    // The system version is process-wide, so the old value is kept here and put back in TearDown.
    saved_ = os::system_version();
    os::set_system_version(GetParam().version);
    driver_ = std::make_shared<CardDriver>();
    driver_->pages = 8;
    // The size must agree with the page count reported above: 8 pages of 4096 give 32768 bytes, or
    // 32 plain frames of 1024; pages of 2048 give 16.
    driver_->buffer.assign(8 * GetParam().page_bytes, 0);
    os::register_device(kDevice, driver_);
    // A port that only knows its driver's device.
    port_ = static_cast<Physical_port*>(std::calloc(1, sizeof(Physical_port)));
    Dorvik_HookGenericFcns(port_);
    port_->device_handle = os::open_device(kDevice, {});
    ASSERT_NE(port_->device_handle, os::kInvalidDeviceHandle);
  }
  void TearDown() override {
    // The object goes first because it still refers to the port, whose handle and memory are
    // released next. A test that destroys the object itself must clear or replace dc_.
    if (dc_) Kelda_Destroy(dc_);
    os::close_device(port_->device_handle);
    std::free(port_);
    os::unregister_device(kDevice);
    os::set_system_version(saved_);
  }
  // Give an even frame_bytes: it is set as frame_bytes / 2 pixels of 2 bytes, so an odd size would
  // lose a byte. Zero is allowed, and Initialize then fails.
  void open(uint32_t mode, uint32_t frame_bytes = 1024) {
    dc_ = Kelda_Create_datacollect_object(GetParam().kind, mode);
    ASSERT_NE(dc_, nullptr);
    Kelda_SetPhysicalPort(dc_, port_);
    Kelda_SetLongParam(dc_, kDcBoard, 1);
    Kelda_SetLongParam(dc_, kDcPixelsPerFrame, frame_bytes / 2);
    Kelda_SetLongParam(dc_, kDcBytesPerPixel, 2);
    frame_bytes_ = frame_bytes;
  }
  // The card writes frame n into its slot at `offset`.
  void card_writes(uint32_t n, uint32_t offset) {
    // The bytes go in before the count rises, and at() throws if a test's offset runs past the
    // buffer.
    for (uint32_t i = 0; i < frame_bytes_; ++i) driver_->buffer.at(offset + i) = frame_byte(n, i);
    ++driver_->written;
  }
  // Locking is expected to return 1 even with no frame ready; a null pointer is the sign of that.
  uint8_t* lock() {
    void* frame = nullptr;
    EXPECT_EQ(Kelda_LockFrameData(dc_, &frame), 1u);
    return static_cast<uint8_t*>(frame);
  }
  bool holds(const uint8_t* frame, uint32_t n) {
    if (!frame) return false;
    for (uint32_t i = 0; i < frame_bytes_; ++i)
      if (frame[i] != frame_byte(n, i)) return false;
    return true;
  }
  uint32_t check(uint32_t* frames = nullptr) {
    uint32_t n = 0;
    uint32_t s = Kelda_CheckData(dc_, &n);
    if (frames) *frames = n;
    return s;
  }

  os::SystemVersion saved_;
  std::shared_ptr<CardDriver> driver_;
  Physical_port* port_ = nullptr;
  Datacollect_object* dc_ = nullptr;
  uint32_t frame_bytes_ = 0;
};

TEST_P(CardPathTest, FramesComeInOrderFromTheDriversBuffer) {
  open(kModeSequential);
  EXPECT_EQ(dc_->slot.describe_piece(dc_, 0, 0, 0, 0), 0u);
  EXPECT_EQ(dc_->slot.reserved_query(dc_), 0u);
  ASSERT_EQ(Kelda_Initialize(dc_), 1u);
  uint32_t bytes = 0;
  EXPECT_EQ(Kelda_GetLongParam(dc_, kDcBufferBytes, &bytes), 1u);
  EXPECT_EQ(bytes, 8 * GetParam().page_bytes);
  const uint32_t slots = bytes / 1024;
  EXPECT_EQ(dc_->ring_frames, slots);
  uint32_t frames = 0;
  EXPECT_EQ(check(&frames), 0u);  // not enabled
  ASSERT_EQ(Kelda_Enable(dc_), 1u);
  EXPECT_EQ(check(&frames), 0u);
  for (uint32_t n = 0; n < 3; ++n) card_writes(n, n * 1024);
  EXPECT_EQ(check(&frames), uint32_t{kStatusNewFrame});
  EXPECT_EQ(frames, 3u);
  for (uint32_t n = 0; n < 3; ++n) {
    uint8_t* frame = lock();
    // The pointer lies in the driver's own buffer, so the frame is handed out without a copy.
    EXPECT_EQ(frame, driver_->buffer.data() + n * 1024);
    EXPECT_TRUE(holds(frame, n)) << n;
    EXPECT_EQ(Kelda_UnlockFrameData(dc_, 0), 1u);
  }
  EXPECT_EQ(driver_->handed_back, 3);
  EXPECT_EQ(lock(), nullptr);
  EXPECT_EQ(check(&frames), 0u);
  // Round the end of the ring.
  for (uint32_t n = 3; n < slots + 2; ++n) card_writes(n, (n % slots) * 1024);
  EXPECT_EQ(check(&frames), uint32_t{kStatusNewFrame});
  // With 32 slots this writes frames 3 to 33, which is 31 frames; 32 and 33 land in slots 0 and 1
  // again.
  EXPECT_EQ(frames, slots - 1);
  for (uint32_t n = 3; n < slots + 2; ++n) {
    EXPECT_TRUE(holds(lock(), n)) << n;
    Kelda_UnlockFrameData(dc_, 0);
  }
  EXPECT_EQ(Kelda_Disable(dc_), 1u);
  EXPECT_FALSE(driver_->enabled);
}

TEST_P(CardPathTest, OverwrittenFramesAreSkippedWithAnOverrun) {
  open(kModeSequential);
  ASSERT_EQ(Kelda_Initialize(dc_), 1u);
  ASSERT_EQ(Kelda_Enable(dc_), 1u);
  const uint32_t slots = dc_->ring_frames;
  // Two frames stay locked; the card writes on round the ring.
  card_writes(0, 0);
  card_writes(1, 1024);
  check();
  uint8_t* first = lock();
  uint8_t* second = lock();
  EXPECT_TRUE(holds(first, 0));
  EXPECT_TRUE(holds(second, 1));
  for (uint32_t n = 2; n < slots + 5; ++n) card_writes(n, (n % slots) * 1024);
  // slots + 3 new frames for slots - 2 free slots: the five oldest are gone.
  uint32_t frames = 0;
  EXPECT_EQ(check(&frames), uint32_t{kStatusNewFrame | kStatusOverrun});
  EXPECT_EQ(frames, slots - 2);
  // With 32 slots, 37 frames are written in all and 30 can be kept, so the oldest is 37 - 30 = 7.
  // Frames 5 and 6 are dropped although their bytes are intact, because the two locked slots count
  // against the ring.
  EXPECT_TRUE(holds(lock(), 7)) << "the oldest frame left";
  Kelda_UnlockFrameData(dc_, 0);
  Kelda_UnlockFrameData(dc_, 0);
  Kelda_UnlockFrameData(dc_, 0);
  EXPECT_EQ(dc_->locked_frames, 0u);
  // The overrun was reported by the earlier check and isn't repeated, while the frames still
  // waiting are.
  EXPECT_EQ(check(), uint32_t{kStatusNewFrame});
}

TEST_P(CardPathTest, NewestModeDropsTheOlderFrames) {
  open(kModeNewest);
  ASSERT_EQ(Kelda_Initialize(dc_), 1u);
  ASSERT_EQ(Kelda_Enable(dc_), 1u);
  for (uint32_t n = 0; n < 5; ++n) card_writes(n, n * 1024);
  EXPECT_EQ(check(), uint32_t{kStatusNewFrame});
  EXPECT_TRUE(holds(lock(), 4));
  // One lock uses up all five waiting frames, not just the one it returns.
  EXPECT_EQ(dc_->frames_ready, 0u);
  Kelda_UnlockFrameData(dc_, 0);
  EXPECT_EQ(check(), 0u);
  card_writes(5, 5 * 1024);
  EXPECT_EQ(check(), uint32_t{kStatusNewFrame});
  EXPECT_TRUE(holds(lock(), 5));
}

TEST_P(CardPathTest, TheRingLayoutTheDriverReports) {
  struct Layout {
    // In order: packed flag, frames in a block, block bytes, gap after a frame, packed stride.
    uint32_t info[5];
    uint32_t slot, offset;  // where slot `slot` starts
    uint32_t slots;         // frames in the ring (8 pages)
  };
  const uint32_t buffer = 8 * GetParam().page_bytes;
  const Layout layouts[] = {
      // packed, 4 frames a block, blocks of 8192, packed stride 1536
      {{1, 4, 8192, 0, 1536}, 5, 8192 + 1536, buffer / 8192 * 4},
      // not packed: frames 1024 + a gap of 256 apart
      {{0, 4, 8192, 256, 0}, 6, 8192 + 2 * 1280, buffer / 8192 * 4},
      // a layout whose block does not hold its frames: the plain one instead
      {{0, 8, 4096, 0, 0}, 5, 5 * 1024, buffer / 1024},
  };
  for (const Layout& l : layouts) {
    SCOPED_TRACE(l.slot);
    driver_->report_ring = true;
    std::memcpy(driver_->ring, l.info, sizeof l.info);
    open(kModeSequential);
    ASSERT_EQ(Kelda_Initialize(dc_), 1u);
    EXPECT_EQ(dc_->ring_frames, l.slots);
    ASSERT_EQ(Kelda_Enable(dc_), 1u);
    // Raises the count by slot + 1, and card_writes adds one more, which is taken back below. Only
    // the last frame gets real bytes; the earlier ones are locked and unlocked unread just to
    // reach it.
    for (uint32_t n = 0; n <= l.slot; ++n) driver_->written++;
    card_writes(l.slot, l.offset);
    driver_->written--;
    check();
    for (uint32_t n = 0; n < l.slot; ++n) {
      lock();
      Kelda_UnlockFrameData(dc_, 0);
    }
    uint8_t* frame = lock();
    EXPECT_EQ(frame, driver_->buffer.data() + l.offset);
    EXPECT_TRUE(holds(frame, l.slot));
    Kelda_Destroy(dc_);
    // Cleared so that TearDown doesn't destroy the last layout's object a second time.
    dc_ = nullptr;
  }
}

TEST_P(CardPathTest, NoBufferOrNoFrameSizeGivesNoPath) {
  driver_->pages = 0;
  open(kModeSequential);
  EXPECT_EQ(Kelda_Initialize(dc_), 0u);
  EXPECT_EQ(Kelda_Enable(dc_), 0u);
  EXPECT_EQ(lock(), nullptr);
  Kelda_Destroy(dc_);
  driver_->pages = 8;
  open(kModeSequential, 0);
  EXPECT_EQ(Kelda_Initialize(dc_), 0u);
  // A driver that stops answering: the check reports the error.
  Kelda_SetLongParam(dc_, kDcPixelsPerFrame, 512);
  ASSERT_EQ(Kelda_Initialize(dc_), 1u);
  ASSERT_EQ(Kelda_Enable(dc_), 1u);
  driver_->enabled = false;
  EXPECT_EQ(check(), uint32_t{kStatusError});
}

// The ECP case has half-size pages, so ring sizes in the tests are computed, not fixed.
INSTANTIATE_TEST_SUITE_P(Kinds, CardPathTest,
                         ::testing::Values(Case{"TaxiKernelDriver", kKindTaxi, {os::kPlatformNt, 5, 1}, 4096},
                                           Case{"TaxiTypeFVirtualDriver", kKindTaxiF, {os::kPlatformWin9x, 4, 10}, 4096},
                                           Case{"TaxiTypeBNt4", kKindTaxiB, {os::kPlatformNt, 4, 0}, 4096},
                                           Case{"EcpVirtualDriver", kKindEcp, {os::kPlatformWin9x, 4, 10}, 2048}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

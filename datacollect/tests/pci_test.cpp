// The PCI data paths over the simulated card: the ring as the card sees it,
// frames arriving by DMA with every byte checked, new-frame and overrun
// status, locking by mode, write protection and the user event.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "datacollect/kelda.h"
#include "object.h"
#include "platform/device.h"
#include "platform/os.h"
#include "platform/sync.h"
#include "sim/dma_frames.h"
#include "sim/pci_card.h"

namespace {

struct Frame {
  uint32_t columns, rows, bpp, info;
};
constexpr Frame kSmall{64, 32, 2, 0};  // 4096 bytes

class PciPathTest : public ::testing::Test {
 protected:
  void SetUp() override {
    os::use_virtual_clock(true, 0);
    saved_version_ = os::system_version();
    use_os(4);
    events_before_ = os::open_event_handles();
  }
  void TearDown() override {
    close();
    cam_.reset();
    sys_.reset();
    os::set_ui_sink({});
    os::set_system_version(saved_version_);
    os::use_virtual_clock(false);
    EXPECT_EQ(os::open_event_handles(), events_before_) << "event handles left open";
  }

  static void use_os(uint32_t kind) {
    if (kind == 1)
      os::set_system_version({os::kPlatformWin9x, 4, 10});
    else if (kind == 3)
      os::set_system_version({os::kPlatformNt, 4, 0});
    else
      os::set_system_version({os::kPlatformNt, 5, 1});
  }

  // A card whose driver buffer has `pages` pages, its port and a camera.
  void start_card(uint32_t pages) {
    sys_ = std::make_unique<sim::SimPciSystem>(1);
    sys_->set_buffer_pages(pages);
    handles_before_ = os::open_device_handles();
    port_ = Dorvik_Create_physical_port(11);
    ASSERT_NE(port_, nullptr);
    cam_ = std::make_unique<sim::DmaCamera>(*sys_, 0);
  }

  void open(uint32_t kind, uint32_t mode, const Frame& f, uint32_t frames_per_group = 1) {
    dc_ = Kelda_Create_datacollect_object(kind, mode);
    ASSERT_NE(dc_, nullptr);
    ASSERT_EQ(Kelda_SetPhysicalPort(dc_, port_), 1u);
    Kelda_SetLongParam(dc_, kDcBoard, 1);
    Kelda_SetLongParam(dc_, kDcPixelsPerFrame, f.columns * f.rows);
    Kelda_SetLongParam(dc_, kDcBytesPerPixel, f.bpp);
    Kelda_SetLongParam(dc_, kDcFramesPerGroup, frames_per_group);
    Kelda_SetLongParam(dc_, kDcFrameInfoBytes, f.info);
    cam_->set_frame(f.columns, f.rows, f.bpp, f.info);
  }

  void close() {
    if (dc_) Kelda_Destroy(dc_);
    dc_ = nullptr;
    if (port_) Dorvik_Destroy(port_);
    port_ = nullptr;
    if (sys_) {
      EXPECT_EQ(os::open_device_handles(), handles_before_) << "devices left open";
    }
  }

  uint32_t check(uint32_t* frames = nullptr) {
    uint32_t n = 0;
    uint32_t status = Kelda_CheckData(dc_, &n);
    if (frames) *frames = n;
    return status;
  }

  uint8_t* lock() {
    void* frame = reinterpret_cast<void*>(1);
    EXPECT_EQ(Kelda_LockFrameData(dc_, &frame), 1u);
    return static_cast<uint8_t*>(frame);
  }

  // Locks the next frame, checks it is camera frame n, unlocks it.
  void take(uint32_t n) {
    uint8_t* frame = lock();
    ASSERT_NE(frame, nullptr) << "frame " << n;
    EXPECT_EQ(cam_->first_mismatch(n, frame), -1) << "frame " << n;
    EXPECT_EQ(Kelda_UnlockFrameData(dc_, 0), 1u);
  }

  std::unique_ptr<sim::SimPciSystem> sys_;
  std::unique_ptr<sim::DmaCamera> cam_;
  Physical_port* port_ = nullptr;
  Datacollect_object* dc_ = nullptr;
  os::SystemVersion saved_version_;
  int events_before_ = 0, handles_before_ = 0;
};

// ---- The initiator kind on each driver family ---------------------------------------

class PciFamilyTest : public PciPathTest, public ::testing::WithParamInterface<uint32_t> {};

TEST_P(PciFamilyTest, SequentialFramesArriveInOrderAroundTheRing) {
  use_os(GetParam());
  start_card(8);  // eight groups of one 4096-byte frame
  open(kKindPciInitiator, kModeSequential, kSmall);
  ASSERT_EQ(Kelda_Initialize(dc_), 1u);
  EXPECT_EQ(dc_->ring_frames, 7u);
  // The driver's buffer, as the controller core reads it back.
  uint32_t address = 0, bytes = 0;
  EXPECT_EQ(Kelda_GetLongParam(dc_, kDcBufferAddress, &address), 1u);
  EXPECT_EQ(address, kelda::address_of(sys_->buffer()));
  EXPECT_EQ(Kelda_GetLongParam(dc_, kDcBufferBytes, &bytes), 1u);
  EXPECT_EQ(bytes, 8u * 4096);
  ASSERT_EQ(Kelda_Enable(dc_), 1u);

  uint32_t frames = 9;
  EXPECT_EQ(check(&frames), 0u);
  EXPECT_EQ(frames, 0u);
  EXPECT_EQ(cam_->send(3), 3);
  EXPECT_EQ(check(&frames), uint32_t{kStatusNewFrame});
  EXPECT_EQ(frames, 3u);
  for (uint32_t n = 0; n < 3; ++n) {
    uint8_t* frame = lock();
    EXPECT_EQ(frame, sys_->buffer() + n * 4096);
    EXPECT_EQ(cam_->first_mismatch(n, frame), -1);
    Kelda_UnlockFrameData(dc_, 0);
  }
  EXPECT_EQ(check(&frames), 0u);
  EXPECT_EQ(frames, 0u);
  // Eight more go round the end of the ring into the groups handed back.
  EXPECT_EQ(cam_->send(8), 8);
  EXPECT_EQ(check(&frames), uint32_t{kStatusNewFrame});
  EXPECT_EQ(frames, 8u);
  for (uint32_t n = 3; n < 11; ++n) take(n);
  EXPECT_EQ(dc_->current_frame, 3u);

  EXPECT_EQ(Kelda_Disable(dc_), 1u);
  EXPECT_EQ(sys_->card(0).dma_control(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Families, PciFamilyTest, ::testing::Values(1u, 3u, 4u),
                         [](const auto& info) { return "os_kind_" + std::to_string(info.param); });

// ---- Ring building --------------------------------------------------------------------

TEST_F(PciPathTest, TheRingAsTheCardSeesIt) {
  start_card(8);
  open(kKindPciInitiator, kModeSequential, {32, 32, 2, 2});  // stride 2050: groups cross pages
  ASSERT_EQ(Kelda_Initialize(dc_), 1u);
  const uint32_t stride = 2050, groups = 8 * 4096 / stride;  // 15
  EXPECT_EQ(dc_->ring_frames, groups - 1);
  // One piece: every group is one entry, given once more with its end flags.
  const sim::PciCard& card = sys_->card(0);
  for (uint32_t g = 0; g < groups; ++g) {
    SCOPED_TRACE(g);
    EXPECT_EQ(dc_->group_table[g], g);
    EXPECT_EQ(card.descriptor(g).address, sys_->buffer_physical() + g * stride);
    EXPECT_EQ(card.descriptor(g).length, stride);
    EXPECT_EQ(card.descriptor(g).flags, g + 1 == groups ? 134u : 6u);
  }
  EXPECT_EQ(card.descriptor(groups).length, 0u);
  // The info bytes are skipped in the address handed out.
  ASSERT_EQ(Kelda_Enable(dc_), 1u);
  cam_->send(1);
  check();
  uint8_t* frame = lock();
  EXPECT_EQ(frame, sys_->buffer() + 2);
  EXPECT_EQ(frame[-2], 0u);  // frame 0's info bytes
  Kelda_UnlockFrameData(dc_, 0);
  Kelda_SetLongParam(dc_, kDcInfoIncluded, 1);
  cam_->send(1);
  check();
  frame = lock();
  EXPECT_EQ(frame, sys_->buffer() + stride);
  EXPECT_EQ(cam_->first_mismatch(1, frame), -1);
}

TEST_F(PciPathTest, AtMost255GroupsInTheRing) {
  start_card(300);
  open(kKindPciInitiator, kModeSequential, kSmall);
  ASSERT_EQ(Kelda_Initialize(dc_), 1u);
  EXPECT_EQ(dc_->ring_frames, 254u);
  EXPECT_EQ(sys_->card(0).descriptor(254).flags, 134u);
  EXPECT_EQ(sys_->card(0).descriptor(253).flags, 6u);
  EXPECT_EQ(sys_->card(0).descriptor(255).length, 0u);
}

TEST_F(PciPathTest, AHostBufferOfMoreThan1024PiecesUsesTheFirst1024) {
  start_card(8);
  sys_->host_piece_bytes = 4096;
  std::vector<uint8_t> host(1100 * 4096);
  const Frame big{256, 160, 2, 0};  // 81920 bytes: 20 pieces a frame
  open(kKindPciInitiator, kModeSequential, big);
  Kelda_SetLongParam(dc_, kDcUserBufferOn, 1);
  Kelda_SetLongParam(dc_, kDcUserBuffer, kelda::address_of(host.data()));
  Kelda_SetLongParam(dc_, kDcUserBufferBytes, static_cast<uint32_t>(host.size()));
  ASSERT_EQ(Kelda_Initialize(dc_), 1u);
  EXPECT_EQ(dc_->ring_frames, 1024u / 20 - 1);
  // Each group is 20 entries; the first group's are the host buffer's first pieces.
  EXPECT_EQ(dc_->group_table[0], 19u);
  EXPECT_EQ(dc_->group_table[1], 39u);
  EXPECT_EQ(sys_->card(0).descriptor(19).flags, 6u);
  ASSERT_EQ(Kelda_Enable(dc_), 1u);
  cam_->send(2);
  uint32_t frames = 0;
  EXPECT_EQ(check(&frames), uint32_t{kStatusNewFrame});
  EXPECT_EQ(frames, 2u);
  uint8_t* frame = lock();
  EXPECT_EQ(frame, host.data());
  EXPECT_EQ(cam_->first_mismatch(0, frame), -1);
  EXPECT_EQ(Kelda_UnlockFrameData(dc_, 0), 1u);
  // The group's write protection is cleared from its first entry over its 20.
  for (uint32_t e = 0; e < 20; ++e) EXPECT_FALSE(sys_->card(0).descriptor(e).protected_) << e;
  EXPECT_TRUE(sys_->card(0).descriptor(20).protected_);
  take(1);
}

TEST_F(PciPathTest, GroupsAbove16MegabytesAreFourEqualPieces) {
  const Frame huge{2048, 2048, 2, 0};  // 8 MB
  const uint32_t group = 3 * 8u * 1024 * 1024;
  start_card(group / 4096 + 1);
  open(kKindPciInitiator, kModeSequential, huge, 3);
  ASSERT_EQ(Kelda_Initialize(dc_), 1u);
  EXPECT_EQ(dc_->ring_frames, 0u);
  const sim::PciCard& card = sys_->card(0);
  for (uint32_t e = 0; e < 4; ++e) {
    SCOPED_TRACE(e);
    EXPECT_EQ(card.descriptor(e).address, sys_->buffer_physical() + e * (group / 4));
    EXPECT_EQ(card.descriptor(e).length, group / 4);
    EXPECT_EQ(card.descriptor(e).flags, e == 3 ? 134u : 0u);
  }
  EXPECT_EQ(dc_->group_table[0], 3u);
  EXPECT_EQ(card.descriptor(4).length, 0u);
  ASSERT_EQ(Kelda_Enable(dc_), 1u);
  EXPECT_EQ(cam_->send(3), 1);
  uint32_t frames = 0;
  EXPECT_EQ(check(&frames), uint32_t{kStatusNewFrame});
  EXPECT_EQ(frames, 3u);
  for (uint32_t n = 0; n < 3; ++n) take(n);
}

TEST_F(PciPathTest, NoRingWithoutAGroupSizeOrABuffer) {
  start_card(0);  // the driver reports no buffer
  open(kKindPciInitiator, kModeSequential, kSmall);
  EXPECT_EQ(Kelda_Initialize(dc_), 0u);
  EXPECT_EQ(dc_->frame_list, nullptr);
  EXPECT_EQ(lock(), nullptr);
  Kelda_Destroy(dc_);
  dc_ = nullptr;
  sys_->set_buffer_pages(8);
  open(kKindPciInitiator, kModeSequential, {0, 0, 2, 0});
  EXPECT_EQ(Kelda_Initialize(dc_), 0u);
  EXPECT_EQ(lock(), nullptr);
}

// ---- Status and locking ------------------------------------------------------------------

TEST_F(PciPathTest, OverrunWhenTheHostDoesNotKeepUp) {
  start_card(8);
  open(kKindPciInitiator, kModeSequential, kSmall);
  ASSERT_EQ(Kelda_Initialize(dc_), 1u);
  ASSERT_EQ(Kelda_Enable(dc_), 1u);
  // Ten frames into a ring of eight that nobody empties: two are lost.
  EXPECT_EQ(cam_->send(10), 8);
  uint32_t frames = 0;
  EXPECT_EQ(check(&frames), uint32_t{kStatusNewFrame | kStatusOverrun});
  EXPECT_EQ(frames, 8u);
  for (uint32_t n = 0; n < 8; ++n) take(n);
  // The ring is free again; the overrun was reported once.
  EXPECT_EQ(cam_->send(1), 1);
  EXPECT_EQ(check(&frames), uint32_t{kStatusNewFrame});
  EXPECT_EQ(frames, 1u);
  take(10);
}

TEST_F(PciPathTest, ALinkErrorIsReported) {
  start_card(8);
  open(kKindPciInitiator, kModeSequential, kSmall);
  ASSERT_EQ(Kelda_Initialize(dc_), 1u);
  ASSERT_EQ(Kelda_Enable(dc_), 1u);
  sys_->card(0).error = true;
  EXPECT_EQ(check(), uint32_t{kStatusError});
  EXPECT_EQ(check(), 0u);
}

TEST_F(PciPathTest, NewestModeLocksTheNewestFrame) {
  start_card(8);
  open(kKindPciInitiator, kModeNewest, kSmall);
  ASSERT_EQ(Kelda_Initialize(dc_), 1u);
  ASSERT_EQ(Kelda_Enable(dc_), 1u);
  EXPECT_EQ(cam_->send(5), 5);
  uint32_t frames = 0;
  EXPECT_EQ(check(&frames), uint32_t{kStatusNewFrame});
  EXPECT_EQ(frames, 5u);
  uint8_t* frame = lock();
  EXPECT_EQ(frame, sys_->buffer() + 4 * 4096);
  EXPECT_EQ(cam_->first_mismatch(4, frame), -1);
  EXPECT_EQ(dc_->frames_ready, 0u);  // the older frames are dropped
  Kelda_UnlockFrameData(dc_, 0);
  // The card overwrites the ring without an overrun; the newest is handed out.
  EXPECT_EQ(cam_->send(10), 10);
  EXPECT_EQ(check(&frames), uint32_t{kStatusNewFrame});
  frame = lock();
  EXPECT_EQ(frame, sys_->buffer() + (14 % 8) * 4096);
  EXPECT_EQ(cam_->first_mismatch(14, frame), -1);
  // A current frame beyond the last group gives no frame.
  dc_->current_frame = dc_->ring_frames + 1;
  EXPECT_EQ(lock(), nullptr);
}

TEST_F(PciPathTest, ThreeFramesPerGroupReleaseTheGroupWithTheThird) {
  start_card(24);  // eight groups of three 4096-byte frames
  open(kKindPciInitiator, kModeSequential, kSmall, 3);
  ASSERT_EQ(Kelda_Initialize(dc_), 1u);
  EXPECT_EQ(dc_->ring_frames, 7u);
  ASSERT_EQ(Kelda_Enable(dc_), 1u);
  EXPECT_EQ(cam_->send(6), 2);
  uint32_t frames = 0;
  EXPECT_EQ(check(&frames), uint32_t{kStatusNewFrame});
  EXPECT_EQ(frames, 6u);
  const sim::PciCard& card = sys_->card(0);
  take(0);
  take(1);
  EXPECT_TRUE(card.descriptor(0).protected_);
  take(2);
  EXPECT_FALSE(card.descriptor(0).protected_);
  EXPECT_TRUE(card.descriptor(1).protected_);
  take(3);
  take(4);
  take(5);
  EXPECT_FALSE(card.descriptor(1).protected_);
}

TEST_F(PciPathTest, AFailedEnableAsksForTheTimerInterface) {
  start_card(8);
  std::vector<std::string> boxes;
  os::set_ui_sink([&](os::UiEvent e, const std::string& text, const std::string& caption, unsigned) {
    if (e == os::UiEvent::MessageBox) boxes.push_back(caption + ": " + text);
    return os::kIdOk;
  });
  open(kKindPciInitiator, kModeSequential, kSmall);
  ASSERT_EQ(Kelda_Initialize(dc_), 1u);
  sys_->faults().fail(0xC3506548);
  EXPECT_EQ(Kelda_Enable(dc_), 0u);
  EXPECT_EQ(boxes, std::vector<std::string>{"Error: Irq Conflict, Try PCI(Timer) Interface"});
  EXPECT_EQ(sys_->card(0).dma_control() & 1, 0u);
}

TEST_F(PciPathTest, DestroyUnmapsTheDriverBuffer) {
  start_card(8);
  open(kKindPciInitiator, kModeSequential, kSmall);
  EXPECT_EQ(dc_->buffer_mapped, 1u);  // mapped when the port was bound
  ASSERT_EQ(Kelda_Initialize(dc_), 1u);
  EXPECT_EQ(sys_->requests(0x80002000).size(), 1u);
  Kelda_Destroy(dc_);
  dc_ = nullptr;
  ASSERT_EQ(sys_->requests(0x80002004).size(), 1u);
  EXPECT_EQ(sys_->requests(0x80002004)[0].word(0), kelda::address_of(sys_->buffer()));
}

// ---- The timer kind -------------------------------------------------------------------

TEST_F(PciPathTest, TimerKindFindsFinishedGroupsByPolling) {
  start_card(8);
  open(kKindPciTimer, kModeSequential, kSmall);
  ASSERT_EQ(Kelda_Initialize(dc_), 1u);
  uint32_t frames = 0;
  EXPECT_EQ(check(&frames), 0u);  // not enabled
  ASSERT_EQ(Kelda_Enable(dc_), 1u);
  EXPECT_TRUE(sys_->requests(0xC3506548).empty()) << "the timer path arms no interrupt";
  EXPECT_EQ(check(&frames), 0u);
  EXPECT_EQ(cam_->send(2), 2);
  // One finished group is found per check.
  EXPECT_EQ(check(&frames), uint32_t{kStatusNewFrame});
  EXPECT_EQ(frames, 1u);
  EXPECT_EQ(check(&frames), uint32_t{kStatusNewFrame});
  EXPECT_EQ(frames, 2u);
  uint8_t* frame = lock();
  EXPECT_EQ(frame, sys_->buffer());
  EXPECT_EQ(cam_->first_mismatch(0, frame), -1);
  EXPECT_EQ(dc_->path_status & kStatusNewFrame, 0u);
  EXPECT_EQ(Kelda_UnlockFrameData(dc_, 0), 1u);
  EXPECT_EQ(sys_->requests(0xC350A50C).size(), 1u);
  // The flag word was written back, which clears it on the card.
  EXPECT_EQ(sys_->card(0).registers().peek(sim::kCardStatus), sim::kStatusIdle);
  // The unlock moved on to the second frame, still waiting.
  EXPECT_EQ(dc_->frames_ready, 1u);
  frame = lock();
  EXPECT_EQ(frame, sys_->buffer() + 4096);
  EXPECT_EQ(cam_->first_mismatch(1, frame), -1);
  EXPECT_EQ(Kelda_UnlockFrameData(dc_, 0), 1u);
  EXPECT_EQ(check(&frames), 0u) << "both frames handed back: nothing new";
  EXPECT_EQ(frames, 0u);
}

TEST_F(PciPathTest, TimerKindOverrunAndNewestMode) {
  start_card(8);
  open(kKindPciTimer, kModeSequential, kSmall);
  ASSERT_EQ(Kelda_Initialize(dc_), 1u);
  ASSERT_EQ(Kelda_Enable(dc_), 1u);
  EXPECT_EQ(cam_->send(9), 8);  // the ninth finds the ring full
  EXPECT_EQ(check() & kStatusOverrun, uint32_t{kStatusOverrun});
  EXPECT_EQ(dc_->overrun_latch, 1u);
  Kelda_Destroy(dc_);
  dc_ = nullptr;

  open(kKindPciTimer, kModeNewest, kSmall);
  ASSERT_EQ(Kelda_Initialize(dc_), 1u);
  ASSERT_EQ(Kelda_Enable(dc_), 1u);
  EXPECT_EQ(cam_->send(3), 3);
  uint32_t frames = 0;
  EXPECT_EQ(check(&frames), uint32_t{kStatusNewFrame});
  EXPECT_EQ(dc_->current_frame, 2u);
  uint8_t* frame = lock();
  EXPECT_EQ(frame, sys_->buffer() + 2 * 4096);
  EXPECT_EQ(cam_->first_mismatch(9 + 2, frame), -1);  // the camera counts on from the first run
  EXPECT_EQ(Kelda_UnlockFrameData(dc_, 0), 0u);  // nothing to hand back in this mode
}

// ---- The user event -------------------------------------------------------------------

TEST_P(PciFamilyTest, TheUserEventIsSignalledPerFrame) {
  use_os(GetParam());
  start_card(8);
  open(kKindPciInitiator, kModeSequential, kSmall);
  ASSERT_EQ(Kelda_Initialize(dc_), 1u);
  ASSERT_EQ(Kelda_Enable(dc_), 1u);
  // On Windows NT 4 the driver opens the host's named event itself.
  os::EventHandle host = 0;
  uint32_t kept;
  if (GetParam() == 3) {
    host = os::create_event(false, false, "KeldaFrames");
    kept = Kelda_SetUserEvent(dc_, 0, 0, 0, "KeldaFrames", 0x55);
    EXPECT_EQ(kept, 0u);
  } else {
    kept = Kelda_SetUserEvent(dc_, 0, 0, 0, nullptr, 0x55);
    ASSERT_NE(kept, 0u);
    host = kept;
  }
  EXPECT_EQ(sys_->event_code, 0x55u);
  uint32_t v = 0;
  EXPECT_EQ(Kelda_GetLongParam(dc_, kDcUserEvent, &v), 1u);
  EXPECT_EQ(v, kept);
  EXPECT_EQ(os::wait_for_event(host, 0), os::kWaitTimeout);
  cam_->send(1);
  EXPECT_EQ(os::wait_for_event(host, 0), os::kWaitObject0);
  EXPECT_EQ(os::wait_for_event(host, 0), os::kWaitTimeout);  // automatic reset
  cam_->send(2);
  EXPECT_EQ(cam_->signals(), 3u);
  EXPECT_EQ(os::wait_for_event(host, 0), os::kWaitObject0);
  // The camera on the virtual clock: the host's wait returns with the frame.
  cam_->set_period(40);
  uint32_t start = os::tick_count();
  EXPECT_EQ(os::wait_for_event(host, 1000), os::kWaitObject0);
  EXPECT_EQ(os::tick_count() - start, 40u);
  cam_->set_period(0);
  if (GetParam() == 3) os::close_event(host);
}

TEST_F(PciPathTest, UnlockSignalsTheEventWhileFramesAreReady) {
  start_card(8);
  open(kKindPciInitiator, kModeSequential, kSmall);
  ASSERT_EQ(Kelda_Initialize(dc_), 1u);
  ASSERT_EQ(Kelda_Enable(dc_), 1u);
  uint32_t e = Kelda_SetUserEvent(dc_, 0, 1, 0, nullptr, 0);
  ASSERT_NE(e, 0u);
  cam_->send(2);
  check();
  os::reset_event(e);
  take(0);
  EXPECT_EQ(os::wait_for_event(e, 0), os::kWaitObject0) << "one more frame is ready";
  os::reset_event(e);
  take(1);
  EXPECT_EQ(os::wait_for_event(e, 0), os::kWaitObject0);
  os::reset_event(e);
  // No frame ready: the unlock leaves the event alone.
  EXPECT_EQ(Kelda_UnlockFrameData(dc_, 0), 1u);
  EXPECT_EQ(os::wait_for_event(e, 0), os::kWaitTimeout);
}

}  // namespace

namespace {

// ---- Driver requests of the base over the card's driver ----------------------------------

TEST_P(PciFamilyTest, DriverVersionRegisterAndForwardedParameters) {
  use_os(GetParam());
  start_card(8);
  open(kKindPciInitiator, kModeSequential, kSmall);
  uint32_t v = 0;
  EXPECT_EQ(Kelda_GetLongParam(dc_, kDcDriverVersion, &v), 1u);
  EXPECT_EQ(v, sys_->driver_version);
  // The driver's register pair exists on the virtual driver only.
  const bool vxd = GetParam() == 1;
  EXPECT_EQ(Kelda_SetLongParam(dc_, kDcDriverRegister, 0x1234), vxd ? 1u : 0u);
  v = 0;
  EXPECT_EQ(Kelda_GetLongParam(dc_, kDcDriverRegister, &v), vxd ? 1u : 0u);
  EXPECT_EQ(v, vxd ? 0x1234u : 0u);
  if (vxd) {
    ASSERT_EQ(sys_->requests(0x9008).size(), 1u);
    EXPECT_EQ(sys_->requests(0x9008)[0].word(1), 30u);
    EXPECT_EQ(sys_->requests(0x9008)[0].word(2), 0x1234u);
  }
  // The forwarded parameters reach the kernel driver on Windows 2000 only.
  for (uint32_t id : {kDcForward32, kDcForward33, kDcForward34}) EXPECT_EQ(Kelda_SetLongParam(dc_, id, 5), 1u);
  EXPECT_EQ(sys_->requests(0xC350A5C8).size(), GetParam() == 4 ? 1u : 0u);
  EXPECT_EQ(sys_->requests(0xC350A5CC).size(), GetParam() == 4 ? 1u : 0u);
  EXPECT_EQ(sys_->requests(0xC350A5D0).size(), GetParam() == 4 ? 1u : 0u);
  if (GetParam() == 4) {
    EXPECT_EQ(sys_->requests(0xC350A5C8)[0].word(0), 1u);
    EXPECT_EQ(sys_->requests(0xC350A5C8)[0].word(2), 5u);
    EXPECT_EQ(sys_->requests(0xC350A5D0)[0].word(0), 5u);
  }
}

TEST_F(PciPathTest, AnOlderNt4DriverServesTheCommonBufferOnly) {
  use_os(3);
  start_card(8);
  sys_->driver_version = 30;
  std::vector<uint8_t> host(8 * 4096);
  open(kKindPciInitiator, kModeSequential, kSmall);
  Kelda_SetLongParam(dc_, kDcUserBufferOn, 1);
  Kelda_SetLongParam(dc_, kDcUserBuffer, kelda::address_of(host.data()));
  Kelda_SetLongParam(dc_, kDcUserBufferBytes, static_cast<uint32_t>(host.size()));
  ASSERT_EQ(Kelda_Initialize(dc_), 1u);
  EXPECT_TRUE(sys_->requests(0x80002009).empty());
  EXPECT_EQ(sys_->card(0).descriptor(0).address, sys_->buffer_physical());
  // With version 35 the host buffer is locked and described instead.
  sys_->driver_version = 35;
  ASSERT_EQ(Kelda_Initialize(dc_), 1u);
  EXPECT_EQ(sys_->requests(0x80002009).size(), 1u);
  EXPECT_NE(sys_->card(0).descriptor(0).address, sys_->buffer_physical());
}

TEST_F(PciPathTest, AFrameOutsideTheBufferIsNotHandedOut) {
  start_card(8);
  open(kKindPciInitiator, kModeSequential, kSmall);
  ASSERT_EQ(Kelda_Initialize(dc_), 1u);
  ASSERT_EQ(Kelda_Enable(dc_), 1u);
  cam_->send(1);
  check();
  // The host doubles the frame size without building the ring again.
  Kelda_SetLongParam(dc_, kDcPixelsPerFrame, 64 * 32 * 2);
  dc_->current_frame = 4;
  EXPECT_EQ(lock(), nullptr);
  dc_->current_frame = 3;
  EXPECT_NE(lock(), nullptr);
  // A frame size beyond 32 bits builds no ring.
  Kelda_SetLongParam(dc_, kDcPixelsPerFrame, 0x80000000u);
  EXPECT_EQ(Kelda_Initialize(dc_), 0u);
  EXPECT_EQ(lock(), nullptr);
}

}  // namespace

namespace {

TEST_P(PciFamilyTest, FramesArriveInTheHostsOwnBuffer) {
  use_os(GetParam());
  start_card(8);
  sys_->host_piece_bytes = 4096;
  std::vector<uint8_t> host(6 * 4096 + 100);
  open(kKindPciInitiator, kModeSequential, kSmall);
  Kelda_SetLongParam(dc_, kDcUserBufferOn, 1);
  Kelda_SetLongParam(dc_, kDcUserBuffer, kelda::address_of(host.data()));
  Kelda_SetLongParam(dc_, kDcUserBufferBytes, static_cast<uint32_t>(host.size()));
  ASSERT_EQ(Kelda_Initialize(dc_), 1u);
  EXPECT_EQ(dc_->ring_frames, 5u);  // six whole frames; the last 100 bytes stay unused
  ASSERT_EQ(Kelda_Enable(dc_), 1u);
  EXPECT_EQ(cam_->send(7), 6);  // the seventh finds the ring full
  uint32_t frames = 0;
  EXPECT_EQ(check(&frames), uint32_t{kStatusNewFrame | kStatusOverrun});
  EXPECT_EQ(frames, 6u);
  for (uint32_t n = 0; n < 6; ++n) {
    uint8_t* frame = lock();
    EXPECT_EQ(frame, host.data() + n * 4096);
    EXPECT_EQ(cam_->first_mismatch(n, frame), -1) << n;
    Kelda_UnlockFrameData(dc_, 0);
  }
  // Nothing reached the driver's own buffer.
  EXPECT_EQ(sys_->buffer()[0], 0u);
}

}  // namespace

namespace {

TEST_F(PciPathTest, TheInterfaceDiagnosisPassesOnAnIdleCard) {
  start_card(8);
  for (uint32_t kind : {uint32_t{kKindPciInitiator}, uint32_t{kKindPciTimer}}) {
    SCOPED_TRACE(kind);
    open(kind, kModeSequential, kSmall);
    sys_->card(0).registers().poke(sim::kCardStatus, sim::kStatusIdle | sim::kStatusOverrun);
    EXPECT_EQ(dc_->slot.diagnose(dc_), 1u);  // the flag is cleared before the first look
    EXPECT_EQ(sys_->card(0).registers().peek(sim::kCardStatus), sim::kStatusIdle);
    Kelda_Destroy(dc_);
    dc_ = nullptr;
  }
}

}  // namespace

namespace {

TEST_F(PciPathTest, GroupsCutAcrossPiecesOfAnOddSize) {
  start_card(8);
  sys_->host_piece_bytes = 1500;  // frames of 4096 bytes begin and end inside pieces
  std::vector<uint8_t> host(10 * 4096);
  open(kKindPciInitiator, kModeSequential, kSmall);
  Kelda_SetLongParam(dc_, kDcUserBufferOn, 1);
  Kelda_SetLongParam(dc_, kDcUserBuffer, kelda::address_of(host.data()));
  Kelda_SetLongParam(dc_, kDcUserBufferBytes, static_cast<uint32_t>(host.size()));
  ASSERT_EQ(Kelda_Initialize(dc_), 1u);
  EXPECT_EQ(dc_->ring_frames, 9u);
  // Group 0: 1500 + 1500 + 1096; group 1 starts 1096 bytes into the third piece.
  const Frame_group* g = dc_->frame_list;
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->piece_count, 3u);
  EXPECT_EQ(g->entries[2].length, 1096u);
  ASSERT_NE(g->next, nullptr);
  EXPECT_EQ(g->next->first_entry, 3u);
  EXPECT_EQ(g->next->offset, 1096u);
  EXPECT_EQ(g->next->entries[0].length, 404u);
  ASSERT_EQ(Kelda_Enable(dc_), 1u);
  EXPECT_EQ(cam_->send(10), 10);
  uint32_t frames = 0;
  EXPECT_EQ(check(&frames), uint32_t{kStatusNewFrame});
  EXPECT_EQ(frames, 10u);
  for (uint32_t n = 0; n < 10; ++n) take(n);
  EXPECT_EQ(cam_->send(2), 2);
  EXPECT_EQ(check(&frames), uint32_t{kStatusNewFrame});
  take(10);
  take(11);
}

}  // namespace

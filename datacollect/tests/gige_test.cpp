// The GigE data path: its arithmetic over a port the test plays (bytes
// reported, parameters received, the named overrun event), then frames end
// to end through the GigE port's grab thread from a simulated head.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <thread>
#include <utility>
#include <vector>

#include "datacollect/kelda.h"
#include "gige/cy.h"
#include "object.h"
#include "platform/os.h"
#include "platform/sync.h"
#include "platform/thread.h"
#include "port/dorvik.h"
#include "sim/gige_head.h"

namespace {

struct Record {
  uint32_t device_id;
  char text_a[20];
  char text_b[20];
  char text_c[32];
  uint32_t device_count;
  int32_t camera_index;
};
static_assert(sizeof(Record) == 84);

uint32_t Addr(const void* p) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p)); }

// ---- A port the test plays --------------------------------------------------------

struct Fake_port {
  Physical_port base;
  Record record;
  std::vector<std::pair<uint32_t, uint32_t>> sets;  // long parameters set, in order
  std::vector<uint32_t> replies;                   // bytes each read reports
  std::vector<std::pair<uint32_t, uint32_t>> reads;  // address, count of each read
  int initialized = 0;
};

Fake_port* F(Physical_port* p) { return reinterpret_cast<Fake_port*>(p); }
uint32_t Fake_set(Physical_port* p, uint32_t id, uint32_t value) {
  F(p)->sets.emplace_back(id, value);
  return 1;
}
uint32_t Fake_get(Physical_port* p, uint32_t id, uint32_t* out) {
  if (id != 8) return 0;
  *out = Addr(&F(p)->record);
  return 1;
}
uint32_t Fake_read(Physical_port* p, uint32_t reg, void* address, uint32_t count) {
  Fake_port* f = F(p);
  if (reg != 0) return 0;
  f->reads.emplace_back(Addr(address), count);
  if (f->replies.empty()) return 0;
  uint32_t r = f->replies.front();
  f->replies.erase(f->replies.begin());
  return r;
}
uint32_t Fake_initialize(Physical_port* p) {
  ++F(p)->initialized;
  return 1;
}

constexpr uint32_t kRows = 10, kColumns = 24, kFrame = kRows * kColumns * 2;

class GigeKindTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fake = new Fake_port();
    Dorvik_HookGenericFcns(&fake->base);
    fake->base.slot[69] = reinterpret_cast<Port_routine>(&Fake_set);
    fake->base.slot[70] = reinterpret_cast<Port_routine>(&Fake_get);
    fake->base.slot[17] = reinterpret_cast<Port_routine>(&Fake_read);
    fake->base.slot[1] = reinterpret_cast<Port_routine>(&Fake_initialize);
    fake->record.camera_index = 5;
    dc = Kelda_Create_datacollect_object(kKindGige, kModeSequential);
    ASSERT_NE(dc, nullptr);
    Kelda_SetPhysicalPort(dc, &fake->base);
    events_before = os::open_event_handles();
  }
  void TearDown() override {
    Kelda_Destroy(dc);
    delete fake;
    EXPECT_EQ(os::open_event_handles(), events_before);
  }
  // The geometry as the controller's Initialize passes it: rows as 19, columns as 20.
  void Geometry(uint32_t slots, uint32_t mode = kModeSequential) {
    buffer.assign(static_cast<size_t>(kFrame) * slots, 0);
    Kelda_SetLongParam(dc, kDcMode, mode);
    Kelda_SetLongParam(dc, kDcPixelsPerFrame, kRows * kColumns);
    Kelda_SetLongParam(dc, kDcBytesPerPixel, 2);
    Kelda_SetLongParam(dc, kDcImageRows, kRows);
    Kelda_SetLongParam(dc, kDcImageColumns, kColumns);
    Kelda_SetLongParam(dc, kDcUserBufferOn, 1);
    Kelda_SetLongParam(dc, kDcUserBuffer, Addr(buffer.data()));
    Kelda_SetLongParam(dc, kDcUserBufferBytes, static_cast<uint32_t>(buffer.size()));
  }
  uint32_t Check(uint32_t* frames = nullptr) {
    uint32_t f = 0;
    uint32_t r = Kelda_CheckData(dc, &f);
    if (frames) *frames = f;
    return r;
  }
  uint8_t* Lock() {
    void* a = nullptr;
    EXPECT_EQ(Kelda_LockFrameData(dc, &a), 1u);
    return static_cast<uint8_t*>(a);
  }

  Fake_port* fake = nullptr;
  Datacollect_object* dc = nullptr;
  std::vector<uint8_t> buffer;
  int events_before = 0;
};

TEST_F(GigeKindTest, InitializeGivesThePortItsGeometryInOrder) {
  Geometry(3);
  fake->sets.clear();
  EXPECT_EQ(Kelda_Initialize(dc), 1u);
  const std::vector<std::pair<uint32_t, uint32_t>> expected = {
      {48, kModeSequential}, {104, 3 * kFrame}, {12, kFrame}, {32, Addr(buffer.data())},
      {106, kColumns},       {107, kRows}};
  EXPECT_EQ(fake->sets, expected);
  EXPECT_EQ(fake->initialized, 1);
}

TEST_F(GigeKindTest, InitializeWithoutGeometryLeavesThePortAlone) {
  Geometry(3);
  Kelda_SetLongParam(dc, kDcPixelsPerFrame, 0);
  fake->sets.clear();
  EXPECT_EQ(Kelda_Initialize(dc), 1u);
  EXPECT_TRUE(fake->sets.empty());
  EXPECT_EQ(fake->initialized, 0);
  Datacollect_object* lone = Kelda_Create_datacollect_object(kKindGige, kModeSequential);
  EXPECT_EQ(Kelda_Initialize(lone), 0u);  // no port
  Kelda_Destroy(lone);
}

TEST_F(GigeKindTest, ABacklogIsReportedOneFrameAtATime) {
  Geometry(4);
  Kelda_Initialize(dc);
  Kelda_Enable(dc);
  fake->replies = {3 * kFrame};
  uint32_t frames = 0;
  EXPECT_EQ(Check(&frames), kStatusNewFrame);
  EXPECT_EQ(frames, 3u);
  EXPECT_EQ(Check(&frames), kStatusNewFrame);
  EXPECT_EQ(frames, 2u);
  EXPECT_EQ(Check(&frames), kStatusNewFrame);
  EXPECT_EQ(frames, 1u);
  EXPECT_EQ(Check(), 0u);
  // Each read asks for what completes the frame in progress, at its place.
  ASSERT_GE(fake->reads.size(), 2u);
  EXPECT_EQ(fake->reads[0], std::make_pair(Addr(buffer.data()), kFrame));
}

TEST_F(GigeKindTest, PartialFramesAddUp) {
  Geometry(2);
  Kelda_Initialize(dc);
  Kelda_Enable(dc);
  fake->replies = {kFrame / 2, kFrame / 2};
  EXPECT_EQ(Check(), 0u);
  EXPECT_EQ(Check(), kStatusNewFrame);
  ASSERT_EQ(fake->reads.size(), 2u);
  EXPECT_EQ(fake->reads[1], std::make_pair(Addr(buffer.data()) + kFrame / 2, kFrame / 2));
}

TEST_F(GigeKindTest, HostBufferOffReadsNothing) {
  Geometry(2);
  Kelda_SetLongParam(dc, kDcUserBufferOn, 0);
  fake->replies = {kFrame};
  EXPECT_EQ(Check(), 0u);
  EXPECT_TRUE(fake->reads.empty());
}

TEST_F(GigeKindTest, LocksAdvanceOneSlotInEitherMode) {
  struct Case {
    uint32_t mode;
    uint32_t slots_bytes;  // buffer size in frames (0: half a frame)
    uint32_t ready;        // frames the port reported
    std::vector<uint32_t> slots;  // slot of each lock
    uint32_t frames_after;
  };
  const Case cases[] = {
      {kModeNewest, 4, 3, {0, 1}, 0},
      {kModeSequential, 4, 3, {0, 1, 2}, 0},
      {kModeSequential, 4, 0, {0}, 0},      // nothing ready stays at 0
      {kModeSequential, 0, 1, {0, 0, 0}, 0},  // smaller than a frame: a ring of one
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode * 100 + c.slots_bytes);
    Geometry(c.slots_bytes == 0 ? 1 : c.slots_bytes, c.mode);
    if (c.slots_bytes == 0) Kelda_SetLongParam(dc, kDcUserBufferBytes, kFrame / 2);
    Kelda_Initialize(dc);
    Kelda_Enable(dc);
    fake->replies = {c.ready * kFrame};
    Check();
    for (uint32_t slot : c.slots) EXPECT_EQ(Lock(), buffer.data() + static_cast<size_t>(slot) * kFrame);
    EXPECT_EQ(dc->frames_ready, c.frames_after);
  }
}

TEST_F(GigeKindTest, ASlotOutsideAShrunkRingGivesNoAddress) {
  Geometry(3);
  Kelda_Initialize(dc);
  Kelda_Enable(dc);
  fake->replies = {kFrame, kFrame, kFrame};
  Check();
  Lock();
  Lock();  // slot 2 is next
  Kelda_SetLongParam(dc, kDcUserBufferBytes, 2 * kFrame);
  Check();  // the ring is two slots now
  EXPECT_EQ(Lock(), nullptr);
  EXPECT_EQ(Lock(), buffer.data() + kFrame);  // wrapped: (2 + 1) % 2 is slot 1
}

TEST_F(GigeKindTest, UnlockReleasesTheSlotLockedLast) {
  Geometry(4);
  Kelda_Initialize(dc);
  Kelda_Enable(dc);
  fake->replies = {2 * kFrame};
  Check();
  Lock();
  Lock();
  fake->sets.clear();
  EXPECT_EQ(Kelda_UnlockFrameData(dc, 0), 1u);
  EXPECT_EQ(Kelda_UnlockFrameData(dc, 0), 1u);
  const std::vector<std::pair<uint32_t, uint32_t>> expected = {{51, 1}, {51, 1}};
  EXPECT_EQ(fake->sets, expected);
}

TEST_F(GigeKindTest, TheSignalledOverrunIsReportedOnce) {
  Geometry(2);
  Kelda_Initialize(dc);
  Kelda_Enable(dc);
  os::EventHandle mine = os::create_event(true, false, "Check GigE Overrun4");
  os::EventHandle other = os::create_event(true, true, "Check GigE Overrun0");
  EXPECT_EQ(Check(), 0u);  // another camera's overrun is not this one's
  os::set_event(mine);
  EXPECT_EQ(Check(), kStatusOverrun);
  EXPECT_EQ(Check(), 0u);  // reset once reported
  os::set_event(mine);
  fake->replies = {kFrame};
  EXPECT_EQ(Check(), kStatusNewFrame);  // a frame first; the overrun waits
  EXPECT_EQ(Check(), kStatusOverrun);
  os::close_event(mine);
  os::close_event(other);
}

TEST_F(GigeKindTest, EnableDisableAndForwardedParameters) {
  Geometry(2);
  EXPECT_EQ(Kelda_Enable(dc), 0u);
  EXPECT_EQ(Kelda_Disable(dc), 0u);
  fake->sets.clear();
  EXPECT_EQ(Kelda_SetLongParam(dc, kDcForward34, 2), 1u);
  EXPECT_EQ(Kelda_SetLongParam(dc, kDcForward33, 0x1234), 1u);
  EXPECT_EQ(Kelda_SetLongParam(dc, kDcForward32, 0x5678), 1u);
  const std::vector<std::pair<uint32_t, uint32_t>> expected = {{109, 2}, {111, 0x1234}, {110, 0x5678}};
  EXPECT_EQ(fake->sets, expected);
}

// ---- End to end through the GigE port -------------------------------------------------

class GigePathTest : public ::testing::Test {
 protected:
  void SetUp() override {
    os::use_virtual_clock(true, 1000);
    os::set_ui_sink([](os::UiEvent, const std::string&, const std::string&, unsigned) { return 1; });
    threads_before = os::running_threads();
    gige::HeadIdentity id;
    id.mac_address = "[00-50-C2-00-00-09]";
    id.ip_address = "[192.0.2.9]";
    head = sim::GigeHead::plug(id);
    record = Record{};
    std::memcpy(record.text_a, id.mac_address.data(), id.mac_address.size());
    record.device_count = 1;
    record.camera_index = 1;
    port = Dorvik_Create_physical_port_ex(kPortGige, Addr(&record));
    ASSERT_NE(port, nullptr);
    dc = Kelda_Create_datacollect_object(kKindGige, kModeSequential);
    Kelda_SetPhysicalPort(dc, port);
  }
  void TearDown() override {
    Kelda_Destroy(dc);
    EXPECT_EQ(Dorvik_Destroy(port), 1u);
    EXPECT_EQ(os::running_threads(), threads_before);
    EXPECT_EQ(CyStandIn_LiveObjects(), 0u);
    head.reset();
    sim::GigeHead::unplug_all();
    os::set_ui_sink({});
    os::use_virtual_clock(false);
  }
  void Open(uint32_t slots) {
    buffer.assign(static_cast<size_t>(kFrame) * slots, 0);
    Kelda_SetLongParam(dc, kDcPixelsPerFrame, kRows * kColumns);
    Kelda_SetLongParam(dc, kDcBytesPerPixel, 2);
    Kelda_SetLongParam(dc, kDcImageRows, kRows);
    Kelda_SetLongParam(dc, kDcImageColumns, kColumns);
    Kelda_SetLongParam(dc, kDcUserBufferOn, 1);
    Kelda_SetLongParam(dc, kDcUserBuffer, Addr(buffer.data()));
    Kelda_SetLongParam(dc, kDcUserBufferBytes, static_cast<uint32_t>(buffer.size()));
    ASSERT_EQ(Kelda_Initialize(dc), 1u);
    Kelda_Enable(dc);
    ASSERT_EQ(Dorvik_Output(port, 8, 1), 2u);
  }
  // Checks, moving virtual time on, until a check answers `status`.
  bool Check_until(uint32_t status) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    uint32_t frames;
    while (Kelda_CheckData(dc, &frames) != status) {
      if (std::chrono::steady_clock::now() > until) return false;
      os::advance_clock(1);
      std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
    return true;
  }
  void Expect_frame(const uint8_t* p, uint32_t n) {
    ASSERT_NE(p, nullptr);
    for (uint32_t y = 0; y < kRows; ++y)
      for (uint32_t x = 0; x < kColumns; ++x, p += 2)
        if (static_cast<uint16_t>(p[0] | (p[1] << 8)) != sim::GigeHead::pixel_value(n, x, y)) {
          ADD_FAILURE() << "frame " << n << " pixel " << x << "," << y;
          return;
        }
  }
  uint8_t* Lock() {
    void* a = nullptr;
    Kelda_LockFrameData(dc, &a);
    return static_cast<uint8_t*>(a);
  }

  std::shared_ptr<sim::GigeHead> head;
  Record record;
  Physical_port* port = nullptr;
  Datacollect_object* dc = nullptr;
  std::vector<uint8_t> buffer;
  int threads_before = 0;
};

TEST_F(GigePathTest, NonSquareFramesArriveTheRightWayRound) {
  Open(3);
  head->send_frames(2);
  ASSERT_TRUE(Check_until(kStatusNewFrame));
  EXPECT_EQ(head->last_format().width, kColumns);
  EXPECT_EQ(head->last_format().height, kRows);
  Expect_frame(Lock(), 0);
  Kelda_UnlockFrameData(dc, 0);
  ASSERT_TRUE(Check_until(kStatusNewFrame));
  Expect_frame(Lock(), 1);
  Kelda_UnlockFrameData(dc, 0);
  ASSERT_EQ(Dorvik_Output(port, 8, 2), 2u);
  Kelda_Disable(dc);
}

TEST_F(GigePathTest, AFullRingReportsOverrunOnceAndGoesOnAfterTheRelease) {
  Open(2);
  head->send_frames(3);
  ASSERT_TRUE(Check_until(kStatusNewFrame));
  uint32_t frames = 0;
  // The second frame is reported by the next check, then the port's overrun.
  ASSERT_TRUE(Check_until(kStatusNewFrame));
  ASSERT_TRUE(Check_until(kStatusOverrun));
  EXPECT_EQ(Kelda_CheckData(dc, &frames), 0u);  // reported once
  Expect_frame(Lock(), 0);
  Kelda_UnlockFrameData(dc, 0);  // slot 0 is free again: the third frame comes in
  ASSERT_TRUE(Check_until(kStatusNewFrame));
  Expect_frame(Lock(), 1);
  Expect_frame(buffer.data(), 2);
}

}  // namespace

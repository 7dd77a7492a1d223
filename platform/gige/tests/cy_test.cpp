// The capture-library stand-in on its own, over a head the test plays:
// handles are checked, a grabber connects to the head its configuration
// names (one grabber per head), the buffer queue keeps order, drops what
// does not fit and marks the next frame, reads break off on an abort, the
// FIFO-overflow callback needs its extension switched on, and the finder
// reports every head that is up.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "gige/cy.h"
#include "gige/head.h"
#include "platform/os.h"

namespace {

class Fake_head : public gige::CameraHead {
 public:
  explicit Fake_head(std::string mac) { id_.mac_address = std::move(mac); }
  gige::HeadIdentity identity() const override { return id_; }
  bool link_up() const override { return up; }
  void attach(gige::FrameSink* s) override { sink = s; }
  bool serial_send(uint32_t, const uint8_t* b, uint32_t n) override {
    sent.assign(b, b + n);
    return true;
  }
  uint32_t serial_receive(uint32_t, uint8_t* out, uint32_t n) override {
    uint32_t k = n < answer.size() ? n : static_cast<uint32_t>(answer.size());
    std::memcpy(out, answer.data(), k);
    answer.erase(answer.begin(), answer.begin() + k);
    return k;
  }
  void serial_reset(uint32_t) override { answer.clear(); }
  bool has_extension(uint32_t id) const override { return id == 4096; }

  gige::HeadIdentity id_;
  bool up = true;
  gige::FrameSink* sink = nullptr;
  std::vector<uint8_t> sent, answer;
};

uint32_t g_overflow_calls = 0;
uint32_t On_event(void*, uint32_t event, uint32_t flags) {
  if (event == 1 && (flags & kCyEventFifoOverflowFlag)) ++g_overflow_calls;
  return 1;
}

class CyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    os::use_virtual_clock(true, 0);
    head = std::make_shared<Fake_head>("[mac-1]");
    head->id_.ip_address = "[192.0.2.1]";
    head->id_.adapter_id = "{a}";
    head->id_.adapter_ip = "[192.0.2.254]";
    head->id_.adapter_mask = "[255.255.255.0]";
    gige::register_head(head);
    g_overflow_calls = 0;
  }
  void TearDown() override {
    gige::unregister_all_heads();
    EXPECT_EQ(CyStandIn_LiveObjects(), 0u);
    os::use_virtual_clock(false);
  }
  // A grabber connected to the head by its MAC address.
  CyGrabber Connect(CyConfig* config) {
    *config = CyConfig_Init();
    EXPECT_EQ(CyConfig_AddDevice(*config), kCyResultOk);
    CyParameterRepository_SetParameterStringByID(*config, 11, "[mac-1]");
    CyGrabber g = CyGrabber_Init(0, 0);
    EXPECT_EQ(CyGrabber_Connect(g, *config, 2), kCyResultOk);
    return g;
  }
  std::shared_ptr<Fake_head> head;
};

TEST_F(CyTest, HandlesAreCheckedAndStaleOnesRefused) {
  CyConfig c = CyConfig_Init();
  int32_t v = 5;
  EXPECT_EQ(CyParameterRepository_GetParameterIntByID(c, 3, &v), kCyResultOk);
  EXPECT_EQ(v, 0);  // never set
  EXPECT_EQ(CyParameterRepository_SetParameterIntByID(c, 3, 7), kCyResultOk);
  EXPECT_EQ(CyParameterRepository_GetParameterIntByID(c, 3, &v), kCyResultOk);
  EXPECT_EQ(v, 7);
  EXPECT_EQ(CyConfig_DeleteDevice(c), kCyResultInvalidArgument);  // none added
  EXPECT_EQ(CyConfig_Destroy(c), kCyResultOk);
  EXPECT_EQ(CyConfig_Destroy(c), kCyResultInvalidArgument);
  EXPECT_EQ(CyParameterRepository_SetParameterIntByID(c, 3, 7), kCyResultInvalidArgument);
  EXPECT_EQ(CyGrabber_Destroy(nullptr), kCyResultInvalidArgument);
  EXPECT_EQ(CyDeviceFinder_Destroy(nullptr), kCyResultInvalidArgument);
  CyBufferQueue q = CyBufferQueue_Init(100);
  EXPECT_EQ(CyGrabber_Destroy(q), kCyResultInvalidArgument) << "a queue is no grabber";
  CyBufferQueue_Destroy(q);
}

TEST_F(CyTest, GrabberConnectsToTheNamedHeadOnce) {
  CyConfig c1;
  CyGrabber g1 = Connect(&c1);
  ASSERT_NE(head->sink, nullptr);
  ASSERT_NE(CyGrabber_GetDevice(g1), nullptr);
  CyGrabber g2 = CyGrabber_Init(0, 0);
  EXPECT_EQ(CyGrabber_Connect(g2, c1, 2), kCyResultStateError) << "the head has its grabber";
  CyConfig other = CyConfig_Init();
  CyConfig_AddDevice(other);
  CyParameterRepository_SetParameterStringByID(other, 10, "[192.0.2.9]");
  EXPECT_EQ(CyGrabber_Connect(g2, other, 2), kCyResultNotFound);
  EXPECT_EQ(CyGrabber_GetDevice(g2), nullptr);
  EXPECT_EQ(CyGrabber_SaveConfig(g2), kCyResultNotConnected);
  CyGrabber_Destroy(g1);
  EXPECT_EQ(head->sink, nullptr);
  CyParameterRepository_SetParameterStringByID(other, 10, "[192.0.2.1]");  // by IP now
  EXPECT_EQ(CyGrabber_Connect(g2, other, 2), kCyResultOk);
  CyGrabber_Destroy(g2);
  CyConfig_Destroy(c1);
  CyConfig_Destroy(other);
}

TEST_F(CyTest, CommandChannelPassesBytesAndWaitsOutMissingAnswers) {
  CyConfig c;
  CyGrabber g = Connect(&c);
  CyDevice d = CyGrabber_GetDevice(g);
  const uint8_t cmd[3] = {1, 2, 3};
  EXPECT_EQ(CyDevice_SendCommand(d, 4, cmd, 3, 1000), kCyResultOk);
  EXPECT_EQ(head->sent, std::vector<uint8_t>(cmd, cmd + 3));
  head->answer = {9, 8};
  uint8_t out[2] = {};
  EXPECT_EQ(CyDevice_ReceiveAnswer(d, 4, out, 2, 2500, 0), kCyResultOk);
  EXPECT_EQ(out[0], 9);
  const uint32_t before = os::tick_count();
  EXPECT_EQ(CyDevice_ReceiveAnswer(d, 4, out, 2, 2500, 0), kCyResultTimeout);
  EXPECT_EQ(os::tick_count() - before, 2500u);
  head->up = false;
  EXPECT_EQ(CyDevice_SendCommand(d, 4, cmd, 3, 1000), kCyResultNetworkLinkDown);
  CyGrabber_Destroy(g);
  CyConfig_Destroy(c);
}

TEST_F(CyTest, QueueKeepsOrderDropsWhatDoesNotFitAndMarksTheNextFrame) {
  CyConfig c;
  CyGrabber g = Connect(&c);
  CyBufferQueue q = CyBufferQueue_Init(1000);
  ASSERT_EQ(CyBufferQueue_SetQueueSize(q, 2), kCyResultOk);
  EXPECT_EQ(CyBufferQueue_GetCapacity(q), 2u);
  const uint8_t a[4] = {1, 1, 1, 1}, b[4] = {2, 2, 2, 2};
  head->sink->deliver(a, 4, 0);  // not grabbing: dropped
  EXPECT_EQ(CyBufferQueue_GetQueueItemCount(q), 0u);
  ASSERT_EQ(CyGrabber_StartGrabbing(g, 0, q, 0x10000), kCyResultOk);
  EXPECT_EQ(CyGrabber_IsGrabbing(g), 1u);
  head->sink->deliver(a, 4, 0);
  head->sink->deliver(b, 4, 0);
  head->sink->deliver(a, 4, 0);  // full: dropped
  EXPECT_EQ(CyBufferQueue_GetQueueItemCount(q), 2u);
  const void* data = nullptr;
  uint32_t size = 0, index = 0, status = 0, id = 0;
  ASSERT_EQ(CyBufferQueue_LockForRead(q, &data, &size, &index, 2), kCyResultOk);
  EXPECT_EQ(size, 4u);
  EXPECT_EQ(static_cast<const uint8_t*>(data)[0], 1);
  EXPECT_EQ(CyBufferQueue_GetReadImageID(q, &id), kCyResultOk);
  EXPECT_EQ(id, index);
  EXPECT_EQ(CyBufferQueue_SignalReadEnd(q), kCyResultOk);
  EXPECT_EQ(CyBufferQueue_SignalReadEnd(q), kCyResultStateError);
  head->sink->deliver(b, 4, 0);  // room again: carries the drop's marks
  ASSERT_EQ(CyBufferQueue_LockForRead(q, &data, &size, &index, 2), kCyResultOk);
  EXPECT_EQ(static_cast<const uint8_t*>(data)[0], 2);
  CyBufferQueue_GetReadImageStatus(q, &status);
  EXPECT_EQ(status, 0u);
  CyBufferQueue_SignalReadEnd(q);
  ASSERT_EQ(CyBufferQueue_LockForRead(q, &data, &size, &index, 2), kCyResultOk);
  CyBufferQueue_GetReadImageStatus(q, &status);
  EXPECT_EQ(status, kCyImageFrameOverrun | kCyImageDropped);
  CyBufferQueue_SignalReadEnd(q);
  // Empty on the virtual clock: no wait.
  EXPECT_EQ(CyBufferQueue_LockForRead(q, &data, &size, &index, 2), kCyResultTimeout);
  EXPECT_EQ(CyBufferQueue_AbortRead(q), kCyResultOk);
  EXPECT_EQ(CyBufferQueue_LockForRead(q, &data, &size, &index, 2), kCyResultAborted);
  // Destroying the queue the grabber fills stops the grabbing.
  EXPECT_EQ(CyBufferQueue_Destroy(q), kCyResultOk);
  EXPECT_EQ(CyGrabber_IsGrabbing(g), 0u);
  head->sink->deliver(a, 4, 0);
  CyGrabber_Destroy(g);
  CyConfig_Destroy(c);
}

TEST_F(CyTest, OverflowCallbackNeedsTheExtensionSwitchedOn) {
  CyConfig c;
  CyGrabber g = Connect(&c);
  CyDevice d = CyGrabber_GetDevice(g);
  ASSERT_EQ(CyDevice_RegisterCallback2(d, 1, On_event, nullptr), kCyResultOk);
  head->sink->fifo_overflow();
  EXPECT_EQ(g_overflow_calls, 0u) << "extension not set up";
  ASSERT_EQ(CyDevice_HasExtension(d, 4096), 1u);
  CyDeviceExtension e = CyDevice_GetExtension(d, 4096);
  ASSERT_NE(e, nullptr);
  CyParameterRepository_SetParameterIntByID(e, 0, 1);
  head->sink->fifo_overflow();
  EXPECT_EQ(g_overflow_calls, 0u) << "not saved to the device";
  CyDeviceExtension_SaveToDevice(e);
  head->sink->fifo_overflow();
  EXPECT_EQ(g_overflow_calls, 1u);
  EXPECT_EQ(CyDevice_GetExtension(d, 5), nullptr);
  CyGrabber_Destroy(g);
  CyConfig_Destroy(c);
}

struct Found {
  std::vector<std::string> macs, ips;
  std::vector<uint32_t> modes;
};
void On_found(void* context, const CyDeviceEntry* e) {
  auto* f = static_cast<Found*>(context);
  f->macs.emplace_back(e->mac_address);
  f->ips.emplace_back(e->ip_address);
  f->modes.push_back(e->access_mode);
}

TEST_F(CyTest, FinderReportsTheHeadsThatAreUpAndTheirAdapters) {
  static_assert(offsetof(CyDeviceEntry, access_mode) == 1544 && offsetof(CyDeviceEntry, adapter_id) == 1550 &&
                offsetof(CyDeviceEntry, ip_address) == 1806 && offsetof(CyDeviceEntry, mac_address) == 2574);
  auto second = std::make_shared<Fake_head>("[mac-2]");
  second->id_.access_mode = 2;
  auto third = std::make_shared<Fake_head>("[mac-3]");
  third->up = false;
  gige::register_head(second);
  gige::register_head(third);
  CyDeviceFinder f = CyDeviceFinder_Init();
  Found found;
  ASSERT_EQ(CyDeviceFinder_Find(f, 0, 250, On_found, &found), kCyResultOk);
  EXPECT_EQ(found.macs, (std::vector<std::string>{"[mac-1]", "[mac-2]"}));
  EXPECT_EQ(found.ips, (std::vector<std::string>{"[192.0.2.1]", ""}));
  EXPECT_EQ(found.modes, (std::vector<uint32_t>{0, 2}));
  CyDeviceFinder_Destroy(f);
  char text[50];
  ASSERT_EQ(CyAdapterID_GetAdapterIP("{a}", 0, text, sizeof text), kCyResultOk);
  EXPECT_STREQ(text, "[192.0.2.254]");
  ASSERT_EQ(CyAdapterID_GetAdapterSubnetMask("{a}", 0, text, sizeof text), kCyResultOk);
  EXPECT_STREQ(text, "[255.255.255.0]");
  EXPECT_EQ(CyAdapterID_GetAdapterIP("{a}", 0, text, 5), kCyResultBufferTooSmall);
  EXPECT_EQ(CyAdapterID_GetAdapterIP("{none}", 0, text, sizeof text), kCyResultNotFound);
}

}  // namespace

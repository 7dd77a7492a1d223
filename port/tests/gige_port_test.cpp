// The GigE camera link over a simulated camera head: creation and
// connection, the command channel, the grab thread's frames in the host
// buffer, overwrite modes, frame limits, overruns, FIFO overflows, stop,
// restart and destroy with the thread running. Time is virtual: the test
// moves it, the grab thread only waits on it.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "gige/cy.h"
#include "platform/os.h"
#include "platform/sync.h"
#include "platform/thread.h"
#include "port/dorvik.h"
#include "sim/gige_head.h"

namespace {

// Creation gets the address of this record, not a copy, and parameters 8 and 30 answer that same
// address again. The fixture therefore keeps its record as a member, so the address stays good for
// as long as the port lives.
struct Record {
  uint32_t device_id;
  char text_a[20];
  char text_b[20];
  char text_c[32];
  uint32_t device_count;
  int32_t camera_index;
};
// 4 + 20 + 20 + 32 + 4 + 4 = 84: the text fields are multiples of 4 long, so no padding comes
// between the members. The port sees a bare address, so a changed or moved field would shift what
// it reads.
static_assert(sizeof(Record) == 84);

// Works for one-digit n: n = 2 ends the hardware address in 02 and the IP address in 12. From 10
// on, the last group of the hardware address would get three digits.
gige::HeadIdentity Identity(int n) {
  gige::HeadIdentity id;
  id.mac_address = "[00-50-C2-00-00-0" + std::to_string(n) + "]";
  id.ip_address = "[192.0.2." + std::to_string(10 + n) + "]";
  id.adapter_id = "{adapter-1}";
  id.access_mode = 3;
  return id;
}

// Copies at most N bytes and adds no terminator. The bracketed hardware address has 19 characters,
// so in a field of 20 its closing zero is the one the cleared record already held.
template <size_t N>
void Put(char (&field)[N], const std::string& text) {
  std::memcpy(field, text.data(), text.size() < N ? text.size() : N);
}

// The record starts out all zero, which ends the shorter texts. A count of 0 makes a record for
// which creation fails even though the head is plugged in.
Record Record_for(const gige::HeadIdentity& id, int camera_index, uint32_t count = 1) {
  Record r{};
  r.device_id = id.access_mode;
  Put(r.text_a, id.mac_address);
  Put(r.text_b, id.ip_address);
  Put(r.text_c, id.adapter_id);
  r.device_count = count;
  r.camera_index = camera_index;
  return r;
}

// Parameters and the device argument are 32 bits wide, so the upper half of a longer pointer is
// cut off. The tests rely on their records and buffers lying at addresses that fit.
uint32_t Addr(const void* p) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p)); }

// One frame is 24 * 10 * 2 = 480 bytes. Width and height differ so that a swap of the two shows in
// the format and in the pixels.
constexpr uint32_t kWidth = 24, kHeight = 10, kFrame = kWidth * kHeight * 2;

class GigePortTest : public ::testing::Test {
 protected:
  // The counts of threads and event handles are taken before any port exists, because TearDown and
  // the thread waits compare with them. The virtual clock comes first, so that everything created
  // later runs on it.
  void SetUp() override {
    os::use_virtual_clock(true, 1000);
    os::set_ui_sink([this](os::UiEvent e, const std::string& text, const std::string&, unsigned) {
      if (e == os::UiEvent::DebugOutput) {
        // Debug text can come from the grab thread while the test thread searches the list, so
        // both sides take this lock.
        std::lock_guard<std::mutex> g(debug_lock_);
        debug_.push_back(text);
      }
      return 1;
    });
    threads_before_ = os::running_threads();
    events_before_ = os::open_event_handles();
    head = sim::GigeHead::plug(Identity(1));
    record = Record_for(Identity(1), 1);
  }
  // The destroy must drop the last reference, so a test that creates the same port twice has to
  // give one back itself. Thread, event and object counts are compared right after it, with no
  // clock movement that could let a late thread finish.
  void TearDown() override {
    if (port != nullptr) {
      EXPECT_EQ(Dorvik_Destroy(port), 1u);
    }
    port = nullptr;
    EXPECT_EQ(os::running_threads(), threads_before_);
    EXPECT_EQ(os::open_event_handles(), events_before_);
    EXPECT_EQ(CyStandIn_LiveObjects(), 0u);
    head.reset();
    sim::GigeHead::unplug_all();
    // The sink holds a pointer to this fixture and has to go before the fixture does.
    os::set_ui_sink({});
    os::use_virtual_clock(false);
  }

  Physical_port* Create(Record* r) { return Dorvik_Create_physical_port_ex(kPortGige, Addr(r)); }
  void Open() {
    port = Create(&record);
    ASSERT_NE(port, nullptr);
  }
  // A ring of `slots` frames of kWidth x kHeight 16-bit pixels in the host buffer.
  void Configure(uint32_t overwrite_mode, uint32_t slots, uint32_t width = kWidth, uint32_t height = kHeight) {
    // The slot count is not handed over; the port derives it from the buffer size and the frame
    // size, 1440 / 480 = 3 for three slots.
    const uint32_t frame = width * height * 2;
    // This clears the buffer and can move it, so no grab thread may be running here, and the
    // address is set anew below.
    host.assign(static_cast<size_t>(frame) * slots, 0);
    Dorvik_SetLongParam(port, 48, overwrite_mode);
    Dorvik_SetLongParam(port, 104, static_cast<uint32_t>(host.size()));
    Dorvik_SetLongParam(port, 12, frame);
    Dorvik_SetLongParam(port, 32, Addr(host.data()));
    Dorvik_SetLongParam(port, 106, width);
    Dorvik_SetLongParam(port, 107, height);
    // Comes after the sizes and the address, which it works from. It does not start the grab
    // thread.
    EXPECT_EQ(Dorvik_Initialize(port), 1u);
  }
  // Writing 1 to register 8 starts the stream and the grab thread, writing 2 stops them. The
  // result 2 is the number of bytes in a 16-bit register.
  void Start() { ASSERT_EQ(Dorvik_Output(port, 8, 1), 2u); }
  void Stop() { ASSERT_EQ(Dorvik_Output(port, 8, 2), 2u); }

  // Moves virtual time on 1 ms at a time until done() holds (bounded in real time).
  template <typename F>
  bool Pump(F done) {
    // The limit uses the real clock, since virtual time moves along with the loop and says nothing
    // about a thread that hangs.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // The condition is tested before time moves, so one that already holds costs no virtual time.
    while (!done()) {
      if (std::chrono::steady_clock::now() > until) return false;
      os::advance_clock(1);
      // Gives the grab thread real time to run after each virtual step; without it the clock could
      // race far ahead of the thread.
      std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
    return true;
  }
  // Bytes the grab thread placed since the last look (the port's byte total).
  uint32_t Take_bytes() { return Dorvik_Input_Multiple(port, 0, nullptr, 0); }
  // Each look takes the total away, so the parts are added up here: 480 now and 480 later make
  // 960. With bytes = 0 the first look already satisfies the wait, and the 30 ms that follow are
  // the whole test.
  bool Wait_bytes(uint32_t bytes) {
    uint32_t seen = 0;
    bool ok = Pump([&] {
      seen += Take_bytes();
      return seen >= bytes;
    });
    // A little more time: nothing beyond the expected bytes may come.
    for (int i = 0; i < 30; ++i) {
      os::advance_clock(1);
      std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
    seen += Take_bytes();
    // Surplus bytes fail here, while the return value tells just whether enough arrived in time.
    EXPECT_EQ(seen, bytes);
    return ok;
  }
  // Compares with the count from SetUp, so it means that no thread started by the test is left.
  bool Wait_thread_end() { return Pump([&] { return os::running_threads() == threads_before_; }); }

  // The pixels of slot `slot` hold frame `n` of the head.
  void Expect_frame(uint32_t slot, uint32_t n, uint32_t width = kWidth, uint32_t height = kHeight) {
    // Slots lie end to end without a gap: slot 1 of the usual frame begins at byte 480.
    const uint8_t* p = host.data() + static_cast<size_t>(slot) * width * height * 2;
    for (uint32_t y = 0; y < height; ++y)
      for (uint32_t x = 0; x < width; ++x) {
        // Pixels lie in the buffer with the low byte first, whatever the byte order of the
        // machine.
        const uint16_t v = static_cast<uint16_t>(p[0] | (p[1] << 8));
        p += 2;
        if (v != sim::GigeHead::pixel_value(n, x, y)) {
          ADD_FAILURE() << "slot " << slot << " frame " << n << " pixel " << x << "," << y;
          // Ends at the first wrong pixel; a misplaced frame would otherwise report up to 240
          // failures.
          return;
        }
      }
  }
  bool Debug_has(const std::string& text) {
    std::lock_guard<std::mutex> g(debug_lock_);
    for (auto& d : debug_)
      if (d.find(text) != std::string::npos) return true;
    return false;
  }

  std::shared_ptr<sim::GigeHead> head;
  Record record;
  Physical_port* port = nullptr;
  // The grab thread writes here through the raw address given in Configure. Resizing the vector is
  // for times when that thread has ended.
  std::vector<uint8_t> host;
  int threads_before_ = 0, events_before_ = 0;
  std::mutex debug_lock_;
  std::vector<std::string> debug_;
};

// ---- Creation and destruction -------------------------------------------------------

TEST_F(GigePortTest, CreationConnectsAndAnswersItsParameters) {
  Open();
  EXPECT_STREQ(Dorvik_Get_classname(port), "JEB_GIGE");
  EXPECT_TRUE(head->connected());
  uint32_t v = 0;
  ASSERT_EQ(Dorvik_GetLongParam(port, 8, &v), 1u);
  EXPECT_EQ(v, Addr(&record));
  ASSERT_EQ(Dorvik_GetLongParam(port, 16, &v), 1u);
  EXPECT_EQ(v, 1u);
  ASSERT_EQ(Dorvik_GetLongParam(port, 81, &v), 1u);
  EXPECT_EQ(v, 816u);
  // A value other than the expected 0, so that the next check proves the port wrote the answer.
  v = 7;
  ASSERT_EQ(Dorvik_GetLongParam(port, 12, &v), 1u);
  EXPECT_EQ(v, 0u);
  EXPECT_EQ(Dorvik_GetLongParam(port, 9999, &v), 0u);
  // Parameter 30 selects the record itself as the port's address.
  ASSERT_EQ(Dorvik_SetLongParam(port, 30, 0x300), 1u);
  ASSERT_EQ(Dorvik_GetLongParam(port, 30, &v), 1u);
  EXPECT_EQ(v, Addr(&record));
  EXPECT_EQ(Dorvik_Reset_Interface(port), 1u);
  EXPECT_EQ(Dorvik_Flush_Buffer(port, 0), 1u);
  // The overrun event exists under the camera index's name while the port lives.
  os::EventHandle e = os::open_event("Check GigE Overrun0");
  EXPECT_NE(e, 0u);
  // This handle is the test's own and counts in the TearDown comparison like the port's handles.
  os::close_event(e);

  EXPECT_EQ(Dorvik_Destroy(port), 1u);
  port = nullptr;
  EXPECT_FALSE(head->connected());
  EXPECT_EQ(os::open_event("Check GigE Overrun0"), 0u);
}

// Creating again with the same record address returns the same port and adds a reference. The
// first destroy therefore leaves the head connected, and TearDown gives back the last one.
TEST_F(GigePortTest, SameRecordSharesThePort) {
  Open();
  Physical_port* again = Create(&record);
  EXPECT_EQ(again, port);
  EXPECT_EQ(Dorvik_Destroy(again), 1u);  // one reference left
  EXPECT_TRUE(head->connected());
}

// Each row breaks one condition and keeps the others: a count of 0 with a plugged head, a head
// number that is not plugged, and a good record over a dead link. Afterwards no object and no
// event handle may remain from the half-made port.
TEST_F(GigePortTest, CreationFailsCleanly) {
  struct Case {
    const char* name;
    uint32_t count;
    int head_number;
    bool link;
  };
  const Case cases[] = {
      {"not present", 0, 1, true},
      {"no such head", 1, 7, true},
      {"link down", 1, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    head->set_link(c.link);
    Record r = Record_for(Identity(c.head_number), 1, c.count);
    EXPECT_EQ(Create(&r), nullptr);
    EXPECT_EQ(CyStandIn_LiveObjects(), 0u);
    EXPECT_EQ(os::open_event_handles(), events_before_);
    // The link comes back so that the next row fails for its own reason alone.
    head->set_link(true);
  }
  // No record, or a board number where the record's address belongs.
  for (uint32_t device : {0u, 1u, 2u, 0xFFFFu}) EXPECT_EQ(Dorvik_Create_physical_port_ex(kPortGige, device), nullptr);
  EXPECT_EQ(Dorvik_Create_physical_port(kPortGige), nullptr);
}

// The event's number is one less than the camera index: index 1 owns Overrun0 and index 2 owns
// Overrun1. Two ports alive together show that neither the record nor the event is shared.
TEST_F(GigePortTest, EachPortHasItsOwnRecordAndOverrunEvent) {
  auto second = sim::GigeHead::plug(Identity(2));
  Record r2 = Record_for(Identity(2), 2, 2);
  Open();
  Physical_port* p2 = Create(&r2);
  ASSERT_NE(p2, nullptr);
  ASSERT_NE(p2, port);
  uint32_t v = 0;
  Dorvik_GetLongParam(port, 8, &v);
  EXPECT_EQ(v, Addr(&record));  // not the record of the port created last
  Dorvik_GetLongParam(p2, 8, &v);
  EXPECT_EQ(v, Addr(&r2));
  os::EventHandle e1 = os::open_event("Check GigE Overrun0"), e2 = os::open_event("Check GigE Overrun1");
  EXPECT_NE(e1, 0u);
  EXPECT_NE(e2, 0u);
  os::close_event(e1);
  os::close_event(e2);
  // TearDown knows the fixture's port alone, so the second one is destroyed here.
  EXPECT_EQ(Dorvik_Destroy(p2), 1u);
}

// ---- Command channel ---------------------------------------------------------------------

TEST_F(GigePortTest, RegistersThroughTheCommandChannel) {
  Open();
  EXPECT_EQ(Dorvik_Output(port, 0x20, 0x1234), 2u);
  EXPECT_EQ(head->registers().peek(0x20), 0x1234u);
  ASSERT_FALSE(head->commands().empty());
  // The register address goes low byte first, then comes 2 for a write and the value, again low
  // byte first. The read further down has 3 in that place and two zero bytes for the value.
  EXPECT_EQ(head->commands().back(), (std::vector<uint8_t>{1, 0x20, 0, 2, 0x34, 0x12}));
  EXPECT_EQ(Dorvik_Special_Output(port, 0x22, 0xBEEF), 2u);
  EXPECT_EQ(head->registers().peek(0x22), 0xBEEFu);

  head->registers().poke(0x130, 0xA55A);
  EXPECT_EQ(Dorvik_Input(port, 0x130), 0xA55Au);
  EXPECT_EQ(head->commands().back(), (std::vector<uint8_t>{1, 0x30, 1, 3, 0, 0}));

  const uint8_t block[6] = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06};
  EXPECT_EQ(Dorvik_Output_Multiple(port, 0x40, block, 6), 6u);
  // A block travels as one command: 3 bytes in front and 3 for each 16-bit word, so 6 data bytes
  // make 3 words and 12 bytes. A single write follows the same sum, 3 + 3 = 6.
  EXPECT_EQ(head->commands().back().size(), 3u + 3u * 3u);
  // Two neighbouring bytes form one register with the first as its low byte: 01 02 becomes 0x0201,
  // and the next pair goes to the address 2 higher.
  EXPECT_EQ(head->registers().peek(0x40), 0x0201u);
  EXPECT_EQ(head->registers().peek(0x42), 0x0403u);
  EXPECT_EQ(head->registers().peek(0x44), 0x0605u);
  uint8_t back[6] = {};
  EXPECT_EQ(Dorvik_Input_Multiple(port, 0x40, back, 6), 6u);
  EXPECT_EQ(std::memcmp(back, block, 6), 0);
}

// A failed write answers 0 bytes, a failed single read answers all ones. A 16-bit register cannot
// hold 0xFFFFFFFF, so the caller can tell that failure from data.
TEST_F(GigePortTest, FailedCommandsAreReported) {
  Open();
  head->faults().fail(sim::FaultPlan::kAny);
  EXPECT_EQ(Dorvik_Output(port, 0x20, 1), 0u);
  head->faults().fail(sim::FaultPlan::kAny);
  EXPECT_EQ(Dorvik_Input(port, 0x20), 0xFFFFFFFFu);
  // Taken but never answered: the answer times out.
  head->faults().time_out(0x20, 0);
  EXPECT_EQ(Dorvik_Input(port, 0x20), 0xFFFFFFFFu);
  uint8_t buf[4];
  head->faults().time_out(0x20, 0);
  EXPECT_EQ(Dorvik_Input_Multiple(port, 0x20, buf, 4), 0u);
  // A block larger than one command carries, and no buffer, are refused.
  std::vector<uint8_t> big(0x10002);
  EXPECT_EQ(Dorvik_Input_Multiple(port, 0x20, big.data(), static_cast<uint32_t>(big.size())), 0u);
  EXPECT_EQ(Dorvik_Output_Multiple(port, 0x20, big.data(), static_cast<uint32_t>(big.size())), 0u);
  EXPECT_EQ(Dorvik_Output_Multiple(port, 0x20, nullptr, 4), 0u);
  // Unplugged: every command fails.
  head->set_link(false);
  EXPECT_EQ(Dorvik_Output(port, 0x20, 1), 0u);
  EXPECT_EQ(Dorvik_Input(port, 0x20), 0xFFFFFFFFu);
  head->set_link(true);
  // The same port works again once the link is back; it need not be created anew.
  EXPECT_EQ(Dorvik_Output(port, 0x20, 5), 2u);
}

// ---- Frames ---------------------------------------------------------------------------------

TEST_F(GigePortTest, FramesOfANonSquareImageFillTheRingInOrder) {
  Open();
  Configure(3, 3);
  Start();
  EXPECT_TRUE(head->streaming());
  head->send_frames(2);
  // 2 * 480 = 960 bytes. The third slot stays free, so neither a full ring nor a wrap plays a part
  // here.
  ASSERT_TRUE(Wait_bytes(2 * kFrame));
  gige::ImageFormat f = head->last_format();
  EXPECT_EQ(f.width, kWidth);
  EXPECT_EQ(f.height, kHeight);
  EXPECT_EQ(f.bits_per_pixel, 16u);
  Expect_frame(0, 0);
  Expect_frame(1, 1);
  Stop();
  EXPECT_FALSE(head->streaming());
  EXPECT_TRUE(Wait_thread_end());
}

// Frames 1 and 2 are dropped without using a slot, but they keep their numbers. The next frame
// sent is therefore number 3, and it lands in slot 1.
TEST_F(GigePortTest, NewestFrameModeDropsFramesThatWaited) {
  Open();
  Configure(2, 3);
  Start();
  head->send_frames(3);  // arrive together: only the first is taken
  ASSERT_TRUE(Wait_bytes(kFrame));
  Expect_frame(0, 0);
  head->send_frames(1);
  ASSERT_TRUE(Wait_bytes(kFrame));
  Expect_frame(1, 3);
}

TEST_F(GigePortTest, SequentialModeSignalsOverrunAndWaitsForARelease) {
  Open();
  Configure(3, 2);
  // Created before the start, under the name the port signals, so that the first overrun cannot be
  // missed.
  os::EventHandle overrun = os::create_event(true, false, "Check GigE Overrun0");
  Start();
  head->send_frames(3);
  ASSERT_TRUE(Wait_bytes(2 * kFrame));  // the third waits: the ring is full
  // A timeout of 0 just looks at the event. Pump does the waiting, because time stands still
  // inside a blocking wait of the test.
  EXPECT_TRUE(Pump([&] { return os::wait_for_event(overrun, 0) == os::kWaitObject0; }));
  Dorvik_SetLongParam(port, 51, 0);  // the host releases slot 0
  ASSERT_TRUE(Wait_bytes(kFrame));
  // The waiting frame 2 was held back, not lost: it goes into the released slot 0, and slot 1
  // still holds frame 1.
  Expect_frame(0, 2);
  Expect_frame(1, 1);
  // Out-of-range slots are ignored.
  EXPECT_EQ(Dorvik_SetLongParam(port, 51, 99), 1u);
  EXPECT_EQ(Dorvik_SetLongParam(port, 50, 99), 1u);
  os::close_event(overrun);
}

// The slot count is worked out again from the current sizes: the buffer has 960 bytes and a frame
// now takes 960, which leaves one slot. Keeping the old two would write a whole frame beyond the
// end.
TEST_F(GigePortTest, SizesChangedAfterInitializeStayInsideTheBuffer) {
  Open();
  Configure(3, 2);  // two slots of one frame each
  // Frames of twice the size, without a new Initialize: the buffer holds one.
  Dorvik_SetLongParam(port, 12, 2 * kFrame);
  Dorvik_SetLongParam(port, 107, 2 * kHeight);
  os::EventHandle overrun = os::create_event(true, false, "Check GigE Overrun0");
  Start();
  head->send_frames(2);
  ASSERT_TRUE(Wait_bytes(2 * kFrame));  // one frame: the ring of one slot is then full
  EXPECT_TRUE(Pump([&] { return os::wait_for_event(overrun, 0) == os::kWaitObject0; }));
  Expect_frame(0, 0, kWidth, 2 * kHeight);
  os::close_event(overrun);
}

// The stray frame has 100 bytes where 480 are expected. It takes neither a slot nor a frame
// number, so the good frame after it is number 0 in slot 0, and the drop leaves a trace in the
// debug output.
TEST_F(GigePortTest, FrameOfAnotherSizeIsDropped) {
  Open();
  Configure(3, 2);
  Start();
  head->send_raw_frame(100);
  head->send_frames(1);
  ASSERT_TRUE(Wait_bytes(kFrame));
  Expect_frame(0, 0);
  EXPECT_TRUE(Debug_has("ImageStatus =0x00000000(Camera "));
}

// Registers 60 and 62 give 3 + 0 * 65536 = 3. With eight slots and five frames sent, it is the
// limit and not a full ring that ends the run, and no stop is written.
TEST_F(GigePortTest, FrameLimitEndsTheThreadByItself) {
  Open();
  Configure(3, 8);
  EXPECT_EQ(Dorvik_Output(port, 60, 3), 2u);
  EXPECT_EQ(Dorvik_Output(port, 62, 0), 2u);
  Start();
  head->send_frames(5);
  ASSERT_TRUE(Wait_bytes(3 * kFrame));
  EXPECT_TRUE(Wait_thread_end());
}

TEST_F(GigePortTest, LimitRegistersCombineAndANegativeLowWordSetsNone) {
  Open();
  Configure(3, 4);
  // 60 takes the value as it comes (negative: no limit), 62 adds 65536 per unit.
  EXPECT_EQ(Dorvik_Output(port, 60, 0xFFFFFFFFu), 2u);
  Start();
  head->send_frames(6);
  ASSERT_TRUE(Wait_bytes(4 * kFrame));  // ring of four: two wait, no limit ends the thread
  EXPECT_NE(os::running_threads(), threads_before_);
  Stop();
  EXPECT_TRUE(Wait_thread_end());
  // 4464 + 1 * 65536 = 70000. No run of that length is made; the checks below show that both words
  // also reach the head's registers.
  EXPECT_EQ(Dorvik_Output(port, 60, 4464), 2u);
  EXPECT_EQ(Dorvik_Output(port, 62, 1), 2u);
  EXPECT_EQ(head->registers().peek(60), 4464u);
  EXPECT_EQ(head->registers().peek(62), 1u);
}

TEST_F(GigePortTest, NotificationModeCountsFramesAndSignalsTheHost) {
  Open();
  Configure(2, 2);
  os::EventHandle frame_event = os::create_event(false, false, nullptr);
  Dorvik_SetLongParam(port, 111, frame_event);
  Dorvik_SetLongParam(port, 109, 2);
  Start();
  head->send_frames(1);
  ASSERT_TRUE(Wait_bytes(kFrame));
  // The event is polled with Pump because the grab thread may still be on its way to signalling
  // when the bytes are already counted.
  EXPECT_TRUE(Pump([&] { return os::wait_for_event(frame_event, 0) == os::kWaitObject0; }));
  uint32_t v = 0;
  Dorvik_GetLongParam(port, 66, &v);
  EXPECT_EQ(v, 1u);
  // Writing parameter 65 sets the frame count back, which parameter 66 reads.
  Dorvik_SetLongParam(port, 65, 0);
  Dorvik_GetLongParam(port, 66, &v);
  EXPECT_EQ(v, 0u);
  Stop();
  EXPECT_TRUE(Wait_thread_end());
  // Closed after the thread has ended, so the port cannot signal a handle that is gone.
  os::close_event(frame_event);
}

// Mode 1 counts and signals; 5 = 1 + 4 also writes the message; 4 alone does nothing here. Without
// the head's extension even mode 1 counts nothing. No stream is started, so the count does not
// depend on the grab thread.
TEST_F(GigePortTest, FifoOverflowsAreCountedWhenNotificationIsOn) {
  struct Case {
    uint32_t mode;
    bool extension;
    uint32_t overflows;
    bool message;
  };
  const Case cases[] = {{1, true, 1, false}, {5, true, 1, true}, {4, true, 0, false}, {1, false, 0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    {
      std::lock_guard<std::mutex> g(debug_lock_);
      // The message of the second row would otherwise still be found in the rows that expect none.
      debug_.clear();
    }
    head->set_extension(4096, c.extension);
    Open();
    // A new event for each row, so a signal from one cannot pass for that of the next.
    os::EventHandle e = os::create_event(true, false, nullptr);
    Dorvik_SetLongParam(port, 110, e);
    Dorvik_SetLongParam(port, 109, c.mode);
    head->overflow();
    uint32_t v = 99;
    Dorvik_GetLongParam(port, 78, &v);
    EXPECT_EQ(v, c.overflows);
    EXPECT_EQ(os::wait_for_event(e, 0) == os::kWaitObject0, c.overflows == 1);
    EXPECT_EQ(Debug_has("Pleora FIFO Overflow\r\n"), c.message);
    Dorvik_SetLongParam(port, 77, 0);
    Dorvik_GetLongParam(port, 78, &v);
    EXPECT_EQ(v, 0u);
    EXPECT_EQ(Dorvik_Destroy(port), 1u);
    port = nullptr;
    os::close_event(e);
  }
}

// ---- Stop, restart, destroy -------------------------------------------------------------------

TEST_F(GigePortTest, StopAndRestartWithANewGeometry) {
  Open();
  Configure(3, 2);
  Start();
  head->send_frames(1);
  ASSERT_TRUE(Wait_bytes(kFrame));
  Stop();
  // The thread must be gone before Configure empties and refills the buffer it writes to.
  ASSERT_TRUE(Wait_thread_end());
  // The image turned round: it takes effect at the next start.
  Configure(3, 2, kHeight, kWidth);
  Start();
  head->send_frames(1);
  ASSERT_TRUE(Wait_bytes(kFrame));
  EXPECT_EQ(head->last_format().width, kHeight);
  EXPECT_EQ(head->last_format().height, kWidth);
  // The turned image has 480 bytes as well, so the byte count proves nothing about its shape; the
  // format and the pixels do. Frame numbers run on over a restart, the ring begins at slot 0
  // again.
  Expect_frame(0, 1, kHeight, kWidth);
}

TEST_F(GigePortTest, SecondStartStopsTheRunningThreadFirst) {
  Open();
  Configure(3, 4);
  Start();
  head->send_frames(1);
  ASSERT_TRUE(Wait_bytes(kFrame));
  Start();  // no stop in between: the old thread is ended, not waited for without end
  // Exactly one thread above the count from SetUp: the first run's thread has already ended when
  // the second start returns.
  EXPECT_EQ(os::running_threads(), threads_before_ + 1);
  head->send_frames(1);
  ASSERT_TRUE(Wait_bytes(kFrame));
  Expect_frame(0, 1);  // the new run starts at slot 0
}

TEST_F(GigePortTest, DestroyWithTheThreadRunningEndsItFirst) {
  Open();
  Configure(3, 4);
  // The head now sends by itself as virtual time moves, so the destroy falls into a live stream.
  head->set_frame_period(2);
  Start();
  ASSERT_TRUE(Pump([&] { return head->frames_sent() >= 3; }));
  EXPECT_EQ(Dorvik_Destroy(port), 1u);
  port = nullptr;
  // Checked without Pump: Destroy itself has to wait for the thread's end.
  EXPECT_EQ(os::running_threads(), threads_before_);
  EXPECT_FALSE(head->connected());
}

// Frame 1 finds the single slot taken and no release ever comes. The destroy must end this pause
// by itself, since the test no longer moves the clock.
TEST_F(GigePortTest, DestroyWhileReadingWaitsForAReleaseEndsTheThread) {
  Open();
  Configure(3, 1);
  Start();
  head->send_frames(2);  // the ring of one is full: the thread pauses between looks
  ASSERT_TRUE(Wait_bytes(kFrame));
  EXPECT_EQ(Dorvik_Destroy(port), 1u);
  port = nullptr;
  EXPECT_EQ(os::running_threads(), threads_before_);
}

TEST_F(GigePortTest, LinkLostWhileStreaming) {
  Open();
  Configure(3, 4);
  Start();
  head->send_frames(1);
  ASSERT_TRUE(Wait_bytes(kFrame));
  head->set_link(false);
  head->send_frames(2);  // nothing comes over a dead link
  // Expects no bytes at all, so the 30 ms of watching do the work.
  ASSERT_TRUE(Wait_bytes(0));
  // The stop cannot reach the head, but the grab thread still ends.
  EXPECT_EQ(Dorvik_Output(port, 8, 2), 0u);
  EXPECT_TRUE(Wait_thread_end());
  EXPECT_EQ(Dorvik_Input(port, 8), 0xFFFFFFFFu);
  head->set_link(true);
  Start();
  head->send_frames(1);
  ASSERT_TRUE(Wait_bytes(kFrame));
  // Frame 0 came in the first run, and the two sent over the dead link used up numbers 1 and 2.
  // The first frame of the new run is number 3, in slot 0.
  Expect_frame(0, 3);
}

// No frame is ever sent, so each read runs into its time limit as Pump moves the clock.
TEST_F(GigePortTest, ReadTimeOutsAreReportedByName) {
  Open();
  Configure(3, 2);
  Start();
  ASSERT_TRUE(Pump([&] { return Debug_has("reported status:CY_RESULT_TIMEOUT\n"); }));
  Stop();
  EXPECT_TRUE(Wait_thread_end());
}

}  // namespace

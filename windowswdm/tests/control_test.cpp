// Control requests: the codes, what is served before open, camera open and
// its register writes, user events, size checks, texts, settings,
// identification, the command mailbox, counters and state requests.
#include <cstring>

#include "platform/os.h"

#include "control_codes.h"
#include "fixture.h"

namespace kvtest {
namespace {

using Control = CardRig;

TEST(ControlCodes, TheTableHoldsTheCardsTwentyNineCodes) {
  const uint32_t expected[][2] = {
      {0xFA1, 0x223E84}, {0xFA2, 0x223E88}, {0xFA3, 0x223E8C}, {0xFA4, 0x223E90}, {0xFA5, 0x223E94},
      {0xFA6, 0x223E98}, {0xFA7, 0x223E9D}, {0xFA8, 0x223EA0}, {0xFA9, 0x223EA4}, {0xFAA, 0x223EA8},
      {0xFAB, 0x223EAC}, {0xFAC, 0x223EB0}, {0xFAD, 0x223EB4}, {0xFAE, 0x223EB8}, {0xFAF, 0x223EBC},
      {0xFB0, 0x223EC1}, {0xFB1, 0x223EC4}, {0xFB2, 0x223EC9}, {0xFB3, 0x223ECD}, {0xFB4, 0x223ED0},
      {0xFB5, 0x223ED5}, {0xFB6, 0x223ED9}, {0xFB7, 0x223EDC}, {0xFB8, 0x223EE0}, {0xFB9, 0x223EE4},
      {0xFBA, 0x223EE8}, {0xFBB, 0x223EEC}, {0xFBC, 0x223EF0}, {0xFBD, 0x223EF4},
  };
  ASSERT_EQ(kvwdm2k::kControlCodeCount, 29u);
  for (const auto& e : expected) {
    const kvwdm2k::Control_code* c = kvwdm2k::find_control_code(e[1]);
    ASSERT_NE(c, nullptr) << std::hex << e[1];
    EXPECT_EQ(c->function, e[0]);
    EXPECT_EQ(code(e[0]), e[1]);
    bool before_open = e[0] == 0xFA2 || e[0] == 0xFAF || e[0] == 0xFB2;
    EXPECT_EQ(c->before_open, before_open) << std::hex << e[0];
    // Another method or access on the same function is no code of the card.
    EXPECT_EQ(kvwdm2k::find_control_code(e[1] ^ 2), nullptr);
    EXPECT_EQ(kvwdm2k::find_control_code(e[1] | 0x4000), nullptr);
  }
  EXPECT_EQ(kvwdm2k::find_control_code(0x223E80), nullptr);
  EXPECT_EQ(kvwdm2k::find_control_code(0x223EF8), nullptr);
}

TEST_F(Control, BeforeOpenOnlyOpenIdentificationAndCommand76AreServed) {
  for (uint32_t f = 0xFA1; f <= 0xFBD; ++f) {
    if (f == 0xFA2 || f == 0xFAF || f == 0xFB2) continue;
    GuardedBuffer buf(16);
    Answer a = (code(f) & 3) ? ioctl_direct(h_, f, words({16}), buf.data(), 16) : ioctl(h_, f, words({1, 2, 3, 4}), 16);
    EXPECT_FALSE(a.ok) << std::hex << f;
    // The status completed and the one returned are the same.
    EXPECT_EQ(a.status, kn::kFileClosed) << std::hex << f;
  }
  Answer id = ioctl(h_, 0xFAF, {}, 6);
  ASSERT_TRUE(id.ok);
  EXPECT_EQ(id.bytes, 6u);
  const uint8_t expect[6] = {0x10, 0x02, 0x21, 0x56, 0x4B, 0x00};
  EXPECT_EQ(0, memcmp(id.out.data(), expect, 6));
  uint16_t cmd[2] = {0x1111, 0x2222};
  EXPECT_TRUE(ioctl_direct(h_, 0xFB2, {}, cmd, 4).ok);
  EXPECT_EQ(card(c_).commands(), (std::vector<uint32_t>{76, 0x1111, 0x2222}));
  // A code outside the table.
  EXPECT_EQ(ioctl(h_, 0xFBE, {}, 4).status, kn::kInvalidParameter);
  EXPECT_EQ(kn::uncompleted_requests(), 0);
}

TEST_F(Control, OpenWritesTheCardAndReferencesTheFourEvents) {
  card(c_).clear_log();
  Answer a = open_camera(h_, events_);
  ASSERT_TRUE(a.ok);
  EXPECT_EQ(a.bytes, 2u);
  EXPECT_EQ(a.half(0), 0);
  EXPECT_EQ(card(c_).register_writes(), (std::vector<std::string>{"W 0x3c=0xe009300/4", "W 0xd=0xf8/4",
                                                                   "W 0x3c=0x8009300/4", "W 0x38=0x20021400/4"}));
  EXPECT_EQ(kn::live_object_references(), 4);
  EXPECT_TRUE(printed("DRV: FUNCTION:CamReferenceUserEvent - Entry\n"));
  EXPECT_TRUE(printed("DRV: FUNCTION:CamReferenceUserEvent - Exit\n"));
  EXPECT_EQ(ext(c_).setting_a, 1000);
  EXPECT_EQ(ext(c_).printed_frame_count, -1);
  // The events' own handles may go: the driver holds its references.
  GuardedBuffer buf(8192);
  ASSERT_TRUE(start_acquisition(h_, buf.data(), buf.size()).ok);

  // A second open answers 50, writes the control register only and leaves the run alone.
  card(c_).clear_log();
  clear_debug();
  Answer again = open_camera(h_, events_);
  EXPECT_TRUE(again.ok);
  EXPECT_EQ(again.half(0), 50);
  EXPECT_EQ(card(c_).register_writes(), (std::vector<std::string>{"W 0x3c=0xe009300/4"}));
  EXPECT_TRUE(printed("DRV: PD_CAM_OPEN_Handler: Camera already open - please close first\n"));
  EXPECT_EQ(kn::live_object_references(), 4);
  EXPECT_EQ(status(h_).word(0), 100u);

  // Close forgets and dereferences the events.
  EXPECT_TRUE(ioctl(h_, 0xFA1).ok);
  EXPECT_EQ(kn::live_object_references(), 0);
  EXPECT_EQ(kn::locked_pages(), 0);
  EXPECT_EQ(status(h_).status, kn::kFileClosed);
}

TEST_F(Control, AnOpenWhoseEventsCannotBeReferencedAnswers198AndKeepsNone) {
  os::DeviceHandle device = open_card(c_);
  os::EventHandle closed = os::create_event(true, false, nullptr);
  os::close_event(closed);
  os::EventHandle wait_only = os::duplicate_event(events_.handle[2], os::kEventSynchronize);
  struct Case {
    const char* what;
    uint32_t bad;
    kn::Status status;
  } cases[] = {
      {"no handle", 0, kn::kInvalidHandle},
      {"a closed handle", closed, kn::kInvalidHandle},
      {"a handle without the right to set", wait_only, kn::kAccessDenied},
      {"a device handle", device, kn::kObjectTypeMismatch},
  };
  for (const Case& c : cases) {
    for (int slot : {0, 3}) {
      uint32_t handles[4] = {events_.handle[0], events_.handle[1], events_.handle[2], events_.handle[3]};
      handles[slot] = c.bad;
      clear_debug();
      card(c_).clear_log();
      Answer a = open_camera(h_, handles);
      EXPECT_TRUE(a.ok) << c.what;
      EXPECT_EQ(a.half(0), 198) << c.what;
      EXPECT_EQ(kn::live_object_references(), 0) << c.what;
      EXPECT_TRUE(printed("DRV: FUNCTION:CamReferenceUserEvent - ObjReferenceObjectByHandleFailed - Status(" +
                          std::to_string(c.status) + ")\n"))
          << c.what;
      EXPECT_TRUE(printed("DRV: PD_CAM_OPEN_Handler: Referencing one or more user mode events failed\n"));
      // The card is set up all the same, but the camera is not open.
      EXPECT_EQ(card(c_).register_writes().size(), 4u);
      EXPECT_EQ(ioctl(h_, 0xFA9, {}, 2).status, kn::kFileClosed);
    }
  }
  os::close_event(wait_only);
}

TEST_F(Control, EveryRequestChecksItsSizesAndItsBuffer) {
  open();
  struct Case {
    uint32_t function;
    uint32_t least_in, least_out;
  } cases[] = {
      {0xFA2, 20, 2}, {0xFA5, 0, 12}, {0xFA7, 4, 0}, {0xFA9, 0, 2}, {0xFAB, 0, 2}, {0xFAC, 2, 0},
      {0xFAD, 0, 2},  {0xFAE, 2, 0},  {0xFAF, 0, 6}, {0xFB1, 16, 0}, {0xFB8, 0, 8}, {0xFBC, 0, 2},
  };
  for (const Case& c : cases) {
    const kvwdm2k::Control_code* entry = kvwdm2k::find_control_code(code(c.function));
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->least_input, c.least_in) << std::hex << c.function;
    EXPECT_EQ(entry->least_output, c.least_out) << std::hex << c.function;
    bool direct = code(c.function) & 3;
    GuardedBuffer buf(4096);
    if (c.least_in) {
      std::vector<uint8_t> shorter(c.least_in - 1, 0);
      Answer a = direct ? ioctl_direct(h_, c.function, shorter, buf.data(), 4096)
                        : ioctl(h_, c.function, shorter, c.least_out + 4);
      EXPECT_EQ(a.status, kn::kBufferTooSmall) << std::hex << c.function;
      EXPECT_EQ(a.bytes, 0u);
    }
    if (c.least_out) {
      std::vector<uint8_t> in(c.least_in, 0);
      Answer a = ioctl(h_, c.function, in, c.least_out - 1);
      EXPECT_EQ(a.status, kn::kBufferTooSmall) << std::hex << c.function;
      EXPECT_EQ(a.bytes, 0u);
    }
    EXPECT_TRUE(buf.guards_intact());
  }
  // Input-direct codes without a caller buffer have no MDL to work on.
  for (uint32_t f : {0xFA7u, 0xFB0u, 0xFB2u, 0xFB3u, 0xFB5u, 0xFB6u}) {
    Answer a = ioctl_direct(h_, f, words({4096}), nullptr, 0);
    EXPECT_EQ(a.status, kn::kInvalidParameter) << std::hex << f;
  }
  // A camera open still answers, the camera stays open.
  EXPECT_EQ(ioctl(h_, 0xFA9, {}, 2).half(0), 128);
  EXPECT_TRUE(card(c_).commands().empty());
}

// Every code of the table at the edges of its sizes, with null buffers: the
// answer never passes the output, no byte outside the caller's buffers
// changes, and a refusal is the size status.
TEST_F(Control, EveryCodeAtTheBoundariesOfItsSizes) {
  for (size_t k = 0; k < kvwdm2k::kControlCodeCount; ++k) {
    const kvwdm2k::Control_code& c = kvwdm2k::kControlCodes[k];
    if (c.function == 0xFA1 || c.function == 0xFA6) continue;  // close and abort end the run under test
    bool direct = c.method != kn::kMethodBuffered;
    std::vector<uint32_t> ins = {0, c.least_input, c.least_input + 1u, 64};
    if (c.least_input) ins.push_back(c.least_input - 1u);
    std::vector<uint32_t> outs = {0, c.least_output, c.least_output + 1u, 4096};
    if (c.least_output) outs.push_back(c.least_output - 1u);
    for (uint32_t in_size : ins) {
      for (uint32_t out_size : outs) {
        for (bool null_out : {false, true}) {
          SCOPED_TRACE(::testing::Message() << std::hex << c.function << std::dec << " in " << in_size << " out "
                                            << out_size << (null_out ? " null" : ""));
          open();
          GuardedBuffer in(in_size), out(out_size);
          memset(in.data(), 0, in_size);
          if (in_size >= 4) in.data()[0] = 1;  // a start of one byte
          if (c.function == 0xFA2 && in_size >= 20)
            for (int i = 0; i < 4; ++i) memcpy(in.data() + 4 + 4 * i, &events_.handle[i], 4);
          uint32_t got = 0xDEAD;
          bool ok = os::device_io_control(h_, kvwdm2k::code_of(c), in_size ? in.data() : nullptr, in_size,
                                          null_out ? nullptr : out.data(), out_size, &got);
          kn::Status st = kn::last_status();
          uint32_t out_seen = null_out ? 0 : out_size;
          EXPECT_LE(got, out_seen);
          EXPECT_TRUE(in.guards_intact());
          EXPECT_TRUE(out.guards_intact());
          bool short_in = in_size < c.least_input;
          bool short_out = !direct && out_seen < c.least_output;
          if (short_in || short_out) {
            EXPECT_EQ(st, kn::kBufferTooSmall);
          } else if (direct && out_seen == 0) {
            EXPECT_EQ(st, kn::kInvalidParameter);
          } else if (ok) {
            EXPECT_TRUE(kn::succeeded(st));
          }
          ioctl(h_, 0xFA1);
        }
      }
    }
  }
}

TEST_F(Control, TheVersionTextIsCutToItsBuffer) {
  open();
  struct Case {
    uint32_t out;
    uint32_t bytes;
  } cases[] = {{0, 0}, {1, 1}, {10, 10}, {255, 255}, {300, 255}};
  for (const Case& c : cases) {
    Answer a = ioctl(h_, 0xFA8, {}, c.out);
    EXPECT_TRUE(a.ok);
    EXPECT_EQ(a.bytes, c.bytes) << c.out;
    if (c.bytes == 0) continue;
    std::string text(reinterpret_cast<const char*>(a.out.data()));
    EXPECT_LE(text.size(), c.bytes - 1);
    if (c.out == 10) {
      EXPECT_EQ(text, "kvwdm2k P");
    }
    if (c.out >= 255) {
      EXPECT_NE(text.find("kvwdm2k"), std::string::npos);
      EXPECT_NE(text.find("Version 1.3"), std::string::npos);
      EXPECT_NE(text.find("\r\nCopyright"), std::string::npos);
      // No byte past the text goes back unwritten.
      for (uint32_t i = static_cast<uint32_t>(text.size()); i < c.bytes; ++i) EXPECT_EQ(a.out[i], 0) << i;
      if (c.out > 255) {
        EXPECT_EQ(a.out[255], 0xCC);
      }
    }
  }
}

TEST_F(Control, SettingsNumberAndStateRequests) {
  open();
  EXPECT_EQ(ioctl(h_, 0xFAB, {}, 2).half(0), 1000);
  EXPECT_EQ(ioctl(h_, 0xFAD, {}, 2).half(0), 1000);
  EXPECT_TRUE(ioctl(h_, 0xFAC, {0x34, 0x12}).ok);
  EXPECT_TRUE(ioctl(h_, 0xFAE, {0x78, 0x56, 0xFF}).ok);
  EXPECT_EQ(ioctl(h_, 0xFAB, {}, 2).half(0), 0x1234);
  EXPECT_EQ(ioctl(h_, 0xFAD, {}, 2).half(0), 0x5678);
  Answer n = ioctl(h_, 0xFA9, {}, 4);
  EXPECT_EQ(n.bytes, 2u);
  EXPECT_EQ(n.half(0), 128);
  for (uint32_t f : {0xFA3u, 0xFA4u, 0xFAAu}) EXPECT_TRUE(ioctl(h_, f).ok) << std::hex << f;

  EXPECT_TRUE(ioctl(h_, 0xFBA).ok);
  EXPECT_EQ(status(h_).word(0), 103u);
  // No error yet: 0xFBB fails, 0xFBD succeeds.
  EXPECT_EQ(ioctl(h_, 0xFBB).status, kn::kUnsuccessful);
  EXPECT_TRUE(ioctl(h_, 0xFBD).ok);

  ext(c_).frame_counter1 = 5;
  ext(c_).frame_counter2 = 7;
  Answer counters = ioctl(h_, 0xFB8, {}, 8);
  EXPECT_EQ(counters.bytes, 8u);
  EXPECT_EQ(counters.word(0), 7u);
  EXPECT_EQ(counters.word(1), 5u);
  EXPECT_TRUE(ioctl(h_, 0xFB7).ok);
  EXPECT_EQ(ioctl(h_, 0xFB8, {}, 8).word(0), 0u);

  GuardedBuffer buf(8192);
  ASSERT_TRUE(start_acquisition(h_, buf.data(), buf.size()).ok);
  Answer reset = ioctl(h_, 0xFBC, {}, 2);
  EXPECT_EQ(reset.bytes, 2u);
  EXPECT_EQ(reset.half(0), 0);
  EXPECT_EQ(ext(c_).acquisition_state, 103u);
  EXPECT_EQ(ext(c_).card_status, 103u);
  EXPECT_EQ(ext(c_).total_bytes, 0u);
  // The reset keeps the buffer locked: the card still writes into it.
  EXPECT_EQ(card(c_).transfer(100), 100u);
  EXPECT_EQ(buf.data()[0], sim::KvCard::pattern(64, 0, 0));
}

TEST_F(Control, TheCommandMailboxSendsCommandAndWords) {
  open();
  uint16_t w[3] = {0x0102, 0xFFFF, 0x8000};
  struct Case {
    uint32_t function;
    std::vector<uint32_t> sent;
  } cases[] = {
      {0xFB2, {76, 0x0102, 0xFFFF, 0x8000}},
      {0xFB3, {66, 0x0102, 0xFFFF, 0x8000}},
      {0xFB4, {70}},
      {0xFB5, {0x0102, 0xFFFF, 0x8000}},
      {0xFB6, {69, 0x0102, 0xFFFF, 0x8000}},
  };
  for (const Case& c : cases) {
    card(c_).clear_log();
    Answer a = (code(c.function) & 3) ? ioctl_direct(h_, c.function, {}, w, 6) : ioctl(h_, c.function);
    EXPECT_TRUE(a.ok);
    EXPECT_EQ(a.bytes, 0u);
    EXPECT_EQ(card(c_).commands(), c.sent) << std::hex << c.function;
  }
  // An odd byte count sends the whole words only.
  card(c_).clear_log();
  EXPECT_TRUE(ioctl_direct(h_, 0xFB5, {}, w, 5).ok);
  EXPECT_EQ(card(c_).commands(), (std::vector<uint32_t>{0x0102, 0xFFFF}));
}

TEST_F(Control, TheStatusBeforeAnyFrameIsTheRunningStateWithNothingDone) {
  open();
  GuardedBuffer buf(64 * 1024);
  ASSERT_TRUE(start_acquisition(h_, buf.data(), buf.size()).ok);
  Answer s = status(h_);
  ASSERT_TRUE(s.ok);
  EXPECT_EQ(s.bytes, 12u);
  EXPECT_EQ(s.word(0), 100u);
  EXPECT_EQ(s.word(1), 0u);
  EXPECT_EQ(s.word(2), 0u);
  EXPECT_TRUE(printed("DRV: PD_GET_IMAGE_DATA_STATUS_Handler: nFrameCount(         0)\n"));
  // Frames and the bytes before the DMA position, without a frame split.
  card(c_).run_frames(3);
  clear_debug();
  s = status(h_);
  EXPECT_EQ(s.word(2), 3u);
  ASSERT_EQ(card(c_).frame_bytes(), 4096u);
  EXPECT_EQ(s.word(1), 3u * 4096u);
  EXPECT_TRUE(printed("DRV: PD_GET_IMAGE_DATA_STATUS_Handler: nFrameCount(         3)\n"));
  // The same count is printed once.
  clear_debug();
  status(h_);
  EXPECT_TRUE(debug_lines().empty());
  EXPECT_EQ(ext(c_).last_state, 100u);
}

}  // namespace
}  // namespace kvtest

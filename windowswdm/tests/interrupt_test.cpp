// The card's interrupts: error answers and their table, status words, the
// end of an abort, extended status, a shared line, interrupts held before
// one DPC; and the mailbox read and write requests.
#include "fixture.h"
#include "platform/os.h"

namespace kvtest {
namespace {

class Interrupts : public CardRig {
 protected:
  void SetUp() override {
    CardRig::SetUp();
    open();
    ASSERT_TRUE(start_acquisition(h_, buf_.data(), buf_.size()).ok);
  }
  kvwdm2k::Device_extension& x() { return ext(c_); }
  GuardedBuffer buf_{64 * 1024};
};

TEST_F(Interrupts, ErrorAnswersAreTranslatedAndSignalEventZero) {
  const uint32_t table[][2] = {{0, 200},  {1, 220},  {2, 216},  {3, 204},  {4, 205},  {5, 213},  {6, 209},
                               {7, 206},  {8, 200},  {9, 201},  {10, 202}, {11, 210}, {12, 208}, {13, 211},
                               {14, 212}, {15, 214}, {16, 207}, {17, 215}, {18, 203}, {19, 217}, {20, 218},
                               {21, 219}, {22, 216}, {23, 220}, {48, 220}, {0x7FFF, 220}};
  for (const auto& e : table) {
    x().acquisition_state = 100;
    os::reset_event(events_.handle[0]);
    card(c_).error_answer(e[0]);
    EXPECT_EQ(x().card_status, e[1]) << e[0];
    EXPECT_TRUE(events_.signalled(0)) << e[0];
    EXPECT_EQ(x().error_pending, 1u);
    // 200 and 203 are no errors: the state moves to answered, and the status request shows the state.
    bool error = e[1] != 200 && e[1] != 203;
    EXPECT_EQ(x().acquisition_state, error ? 100u : 102u) << e[0];
    EXPECT_EQ(status(h_).word(0), error ? e[1] : 102u) << e[0];
  }
  EXPECT_EQ(card(c_).queued_interrupts(), 0u);
}

TEST_F(Interrupts, APendingErrorLastsUntilTheNextMailboxRequest) {
  card(c_).error_answer(5);
  EXPECT_EQ(x().card_status, 213u);
  EXPECT_TRUE(ioctl(h_, 0xFBB).ok);
  EXPECT_TRUE(ioctl(h_, 0xFBB).ok);
  // A second error while event 0 is still set is an overrun of the notification.
  EXPECT_TRUE(ioctl(h_, 0xFBD).ok);
  card(c_).error_answer(6);
  EXPECT_EQ(ioctl(h_, 0xFBD).status, kn::kUnsuccessful);
  EXPECT_EQ(read(h_, 0).status, kn::kSuccess);
  EXPECT_FALSE(events_.signalled(0));
  EXPECT_EQ(ioctl(h_, 0xFBB).status, kn::kUnsuccessful);
  card(c_).error_answer(6);
  EXPECT_TRUE(ioctl(h_, 0xFBD).ok);
  EXPECT_EQ(write(h_, {}).status, kn::kSuccess);
  EXPECT_EQ(ioctl(h_, 0xFBB).status, kn::kUnsuccessful);
}

TEST_F(Interrupts, StatusWordsSetTheCardStatusByTheirLowestFlag) {
  const uint32_t table[][2] = {{0x0001, 104}, {0x0002, 115}, {0x0006, 115}, {0x0004, 106}, {0x0008, 112},
                               {0x0010, 107}, {0x0020, 114}, {0x0040, 115}, {0x0080, 104}, {0x0100, 256},
                               {0x4200, 0x4200}};
  for (const auto& e : table) {
    card(c_).status_word(e[0]);
    EXPECT_EQ(x().card_status, e[1]) << std::hex << e[0];
    EXPECT_EQ(status(h_).word(0), e[1]);
  }
  EXPECT_FALSE(events_.signalled(0));
}

TEST_F(Interrupts, TheZeroWordEndsAnAbortOrTheAcquisition) {
  card(c_).clear_log();
  os::set_event(events_.handle[3]);
  EXPECT_TRUE(ioctl(h_, 0xFA6).ok);
  EXPECT_FALSE(events_.signalled(3));  // cleared by the abort request
  EXPECT_EQ(card(c_).register_writes(), (std::vector<std::string>{"W 0x4=0xdeaddead/4"}));
  EXPECT_EQ(x().abort_pending, 1u);
  EXPECT_TRUE(card(c_).finish_abort());
  EXPECT_TRUE(events_.signalled(3));
  EXPECT_EQ(x().abort_pending, 0u);
  EXPECT_EQ(x().acquisition_state, 100u);
  // Without an abort and without a split the zero word finishes the acquisition.
  card(c_).status_word(0);
  EXPECT_EQ(x().acquisition_state, 103u);
  // With a split it does not.
  ASSERT_TRUE(start_acquisition(h_, buf_.data(), buf_.size()).ok);
  ASSERT_TRUE(split(h_, 4096, buf_.size(), false, 2).ok);
  card(c_).status_word(0);
  EXPECT_EQ(x().acquisition_state, 100u);
  EXPECT_EQ(x().frame_counter2, 1u);
}

TEST_F(Interrupts, ExtendedStatusIsPrintedOnly) {
  clear_debug();
  uint32_t before = x().card_status;
  card(c_).extended_status(0x1234);
  EXPECT_TRUE(printed("QvPciDpcRoutine = Extended Status - Mailbox2Data (0x1234)\n"));
  EXPECT_EQ(x().card_status, before);
}

TEST_F(Interrupts, AnotherDeviceOnTheLineIsLeftToItsOwnRoutine) {
  int theirs = 0;
  int id = kn::connect_foreign_interrupt(card(c_).config().vector, [&] {
    theirs++;
    return true;
  });
  int unclaimed = kn::unclaimed_interrupts();
  kn::signal_interrupt(card(c_).config().vector);  // not this card's: no status bit 17
  EXPECT_EQ(theirs, 1);
  EXPECT_EQ(kn::queued_dpcs(), 0);
  card(c_).status_word(0x0004);  // this card's: its routine claims it first
  EXPECT_EQ(theirs, 1);
  EXPECT_EQ(x().card_status, 106u);
  kn::disconnect_foreign_interrupt(id);
  kn::signal_interrupt(card(c_).config().vector);
  EXPECT_EQ(kn::unclaimed_interrupts(), unclaimed + 1);
}

TEST_F(Interrupts, InterruptsBeforeOneDpcAreAllHandled) {
  ASSERT_TRUE(split(h_, 4096, buf_.size(), false, 3).ok);
  kn::hold_dpcs(true);
  card(c_).run_frames(2);  // header mark, end mark, header mark, end mark
  EXPECT_EQ(kn::queued_dpcs(), 1);  // queued once
  EXPECT_EQ(x().frame_counter1, 0u);
  EXPECT_EQ(kn::run_dpcs(), 1);
  EXPECT_EQ(x().frame_counter1, 2u);
  EXPECT_EQ(x().frame_counter2, 2u);
  EXPECT_EQ(x().ring_overflows, 0u);
  // More than the ring holds: the rest are counted as lost.
  for (uint32_t i = 0; i < kvwdm2k::kInterruptRingSize + 3; ++i) card(c_).status_word(1u << (i % 8));
  kn::hold_dpcs(false);
  kn::run_dpcs();
  EXPECT_EQ(x().ring_overflows, 3u);
  // A stop removes a queued DPC.
  kn::hold_dpcs(true);
  card(c_).status_word(1);
  EXPECT_EQ(kn::queued_dpcs(), 1);
  ASSERT_EQ(stop(c_), kn::kSuccess);
  EXPECT_EQ(kn::queued_dpcs(), 0);
}

TEST_F(Interrupts, WritesPackTheMessageMostSignificantByteFirst) {
  card(c_).clear_log();
  x().mailbox_state = 0;
  Answer w = write(h_, {0x02, 0xAA, 0xBB, 1, 2, 3, 4, 5, 6, 7});
  EXPECT_TRUE(w.ok);
  EXPECT_EQ(w.bytes, 10u);  // the platform reports no more than was given
  auto m = card(c_).messages();
  ASSERT_EQ(m.size(), 1u);
  EXPECT_EQ(m[0], (std::vector<uint8_t>{0x02, 0x00, 0x07, 1, 2, 3, 4, 5, 6, 7}));
  // The card answers after its busy time: a read while busy gets 181 and nothing.
  Answer busy = read(h_, 10);
  EXPECT_TRUE(busy.ok);
  EXPECT_EQ(busy.status, kvwdm2k::kBusyStatus);
  EXPECT_EQ(busy.bytes, 0u);
  EXPECT_EQ(x().mailbox_state, 2u);
  os::advance_clock(5);
  EXPECT_TRUE(printed("QvPciDpcRoutine = Extended Status - Mailbox2Data (0x000a)\n"));
  Answer reply = read(h_, 10);
  EXPECT_EQ(reply.status, kn::kSuccess);
  ASSERT_EQ(reply.bytes, 10u);
  EXPECT_EQ(reply.out, (std::vector<uint8_t>{0x82, 0x00, 0x07, 1, 2, 3, 4, 5, 6, 7}));
  EXPECT_EQ(x().mailbox_state, 0u);
}

TEST_F(Interrupts, MailboxRequestsRefuseWhatDoesNotFit) {
  x().mailbox_state = 0;
  struct Case {
    const char* what;
    uint32_t size;
    bool is_write;
    kn::Status status;
    size_t messages;
  } cases[] = {
      {"empty write", 0, true, kn::kSuccess, 0},
      {"one byte", 1, true, kn::kUnsuccessful, 0},
      {"two bytes", 2, true, kn::kUnsuccessful, 0},
      {"three bytes", 3, true, kn::kSuccess, 1},
      {"longest write", 4099, true, kn::kSuccess, 1},
      {"write of the whole mailbox", 4100, true, kn::kUnsuccessful, 0},
      {"empty read", 0, false, kn::kSuccess, 0},
      {"read of the whole mailbox", 4100, false, kn::kSuccess, 0},
      {"read past the mailbox", 4101, false, kn::kUnsuccessful, 0},
  };
  for (const Case& c : cases) {
    card(c_).clear_log();
    os::advance_clock(10);
    Answer a = c.is_write ? write(h_, std::vector<uint8_t>(c.size, 0x02)) : read(h_, c.size);
    EXPECT_EQ(a.status, c.status) << c.what;
    EXPECT_EQ(card(c_).messages().size(), c.messages) << c.what;
    if (!c.is_write && c.status == kn::kSuccess) {
      EXPECT_EQ(a.bytes, c.size);
    }
  }
}

TEST_F(Interrupts, TheFirstMessageAfterAStartKeepsTheMailboxBusyUntilAFrameEvent) {
  EXPECT_EQ(x().mailbox_state, 1u);
  EXPECT_TRUE(write(h_, {0x01, 0, 0}).ok);
  EXPECT_EQ(x().mailbox_state, 2u);
  Answer second = write(h_, {0x01, 0, 0});
  EXPECT_EQ(second.status, kvwdm2k::kBusyStatus);
  EXPECT_EQ(card(c_).messages().size(), 1u);
  card(c_).status_word(0x0010);
  EXPECT_EQ(x().mailbox_state, 0u);
  EXPECT_EQ(write(h_, {0x01, 0, 0}).status, kn::kSuccess);
  EXPECT_EQ(card(c_).messages().size(), 2u);
  // An unknown command is answered with an error.
  os::advance_clock(5);
  EXPECT_TRUE(write(h_, {0x7E, 0, 0}).ok);
  EXPECT_EQ(x().card_status, 204u);
  EXPECT_EQ(x().requests_pending, 3);
}

}  // namespace
}  // namespace kvtest

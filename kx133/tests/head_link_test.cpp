// The head-link commands: operation, command byte, sub-command, data and
// retries of each exchange, seen by a link object whose operation slots the
// test plays; the block download with its register writes on the card.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/errors.h"
#include "kx133_fixture.h"
#include "seriallink/murrel.h"

namespace {

struct Call {
  uint32_t operation;
  uint16_t data_register, status_register, command;
  int32_t subcommand;
  std::vector<uint8_t> data;
  bool operator==(const Call& c) const {
    return operation == c.operation && data_register == c.data_register && status_register == c.status_register &&
           command == c.command && subcommand == c.subcommand && data == c.data;
  }
};
std::ostream& operator<<(std::ostream& os, const Call& c) {
  os << "op " << c.operation << " cmd " << c.command << " sub " << c.subcommand << " [";
  for (uint8_t b : c.data) os << int(b) << ' ';
  return os << "]";
}

// The played head: records every exchange; fails the first `failures`
// exchanges (all of them when negative) with error code 77.
struct Played_link {
  std::vector<Call> calls;
  int failures = 0;
  int32_t answer(uint32_t op, uint16_t dr, uint16_t sr, uint16_t cmd, int32_t sub, uint8_t* data, int32_t len,
                 int32_t* error) {
    calls.push_back({op, dr, sr, cmd, sub, std::vector<uint8_t>(data, data + (len > 0 ? len : 0))});
    if (failures != 0) {
      if (failures > 0) --failures;
      if (error != nullptr) *error = 77;
      return 0;
    }
    return 1;
  }
};
Played_link* g_link = nullptr;

// Operations 1 to 6 call slots 0, 2, 3, 1, 4 and 5.
template <uint32_t Op>
int32_t Slot(Physical_port*, uint16_t dr, uint16_t sr, uint16_t address, int32_t mode, uint8_t* data, int32_t length,
             int32_t* error) {
  return g_link->answer(Op, dr, sr, address, mode, data, length, error);
}

class KX133HeadLink : public KX133SimTest {
 protected:
  void SetUp() override {
    KX133SimTest::SetUp();
    g_link = &link;
    comm.slot[0] = &Slot<1>;
    comm.slot[2] = &Slot<2>;
    comm.slot[3] = &Slot<3>;
    comm.slot[1] = &Slot<4>;
    comm.slot[4] = &Slot<5>;
    comm.slot[5] = &Slot<6>;
    Open_port();
  }
  void TearDown() override {
    g_link = nullptr;
    Set_message_box_switch(0);
    os::set_ui_sink(nullptr);
    KX133SimTest::TearDown();
  }
  Call C(uint32_t op, uint16_t cmd, int32_t sub, std::vector<uint8_t> data) { return {op, 42, 44, cmd, sub, data}; }
  Played_link link;
  Communication_object comm{};
};

TEST_F(KX133HeadLink, EachCommandSendsItsFrame) {
  struct Case {
    const char* name;
    std::function<int32_t()> send;
    std::vector<Call> expected;
  };
  const uint8_t six[6] = {9, 8, 7, 6, 5, 4};
  const std::vector<Case> cases = {
      {"setup", [&] { return Send_head_setup_KX133(3, 1, 0, 2, 1, 2, 0, 1, &comm, port); },
       {C(2, 0, 1, {0x02 | 0x04 | 0x80 | 0x40 | 0x10})}},
      {"setup sensor mode 8", [&] { return Send_head_setup_KX133(4, 0, 1, 0, 0, 8, 29, 0, &comm, port); },
       {C(2, 0, 1, {0x03 | 0x08 | 0x60})}},
      {"head word", [&] { return Write_head_word_KX133(&comm, port, 0x5A); },
       {C(4, 0, 6, {0}), C(4, 0, 4, {0, 0x5A})}},
      {"cmd2 sensor123", [&] { return Send_head_cmd2_sensor123_KX133(&comm, port, 1, 1); },
       {C(4, 2, 4, {0, 144, 12, 0, 2, 0})}},
      {"cmd2 sensor123 plain", [&] { return Send_head_cmd2_sensor123_KX133(&comm, port, 0, 0); },
       {C(4, 2, 4, {0, 128, 12, 0, 0, 0})}},
      {"cmd2 sensor28 default", [&] { return Send_head_cmd2_sensor28_KX133(&comm, port, nullptr); },
       {C(4, 2, 4, {192, 2, 0, 0, 0, 0})}},
      {"cmd2 sensor28 given", [&] { return Send_head_cmd2_sensor28_KX133(&comm, port, six); },
       {C(4, 2, 4, {9, 8, 7, 6, 5, 4})}},
      {"cmd40 type 1 flag A", [&] { return Send_head_cmd40_KX133(&comm, port, 1, 1, 0); }, {C(6, 40, 1, {2})}},
      {"cmd40 type 2 flags A B", [&] { return Send_head_cmd40_KX133(&comm, port, 2, 1, 1); },
       {C(6, 40, 1, {5}), C(6, 40, 1, {1})}},
      {"cmd40 type 0", [&] { return Send_head_cmd40_KX133(&comm, port, 0, 0, 0); }, {C(6, 40, 1, {1})}},
      {"cmd88", [&] { return Send_head_cmd88_KX133(&comm, port, 0x33); }, {C(6, 88, 4, {0, 0x33})}},
      {"cmd42 on", [&] { return Send_head_cmd42_KX133(&comm, port, 1); }, {C(6, 42, 1, {2})}},
      {"cmd42 off", [&] { return Send_head_cmd42_KX133(&comm, port, 0); }, {C(6, 42, 1, {0})}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    link.calls.clear();
    EXPECT_NE(c.send(), 0);
    EXPECT_EQ(link.calls, c.expected);
  }
}

TEST_F(KX133HeadLink, AHeadThatNeverAnswersGetsExactlyTenAttempts) {
  struct Case {
    const char* name;
    std::function<int32_t()> send;
  };
  const std::vector<Case> cases = {
      {"setup", [&] { return Send_head_setup_KX133(2, 0, 0, 0, 0, 0, 0, 0, &comm, port); }},
      {"head word", [&] { return Write_head_word_KX133(&comm, port, 1); }},
      {"cmd2 sensor123", [&] { return Send_head_cmd2_sensor123_KX133(&comm, port, 0, 0); }},
      {"cmd2 sensor28", [&] { return Send_head_cmd2_sensor28_KX133(&comm, port, nullptr); }},
      {"cmd40", [&] { return Send_head_cmd40_KX133(&comm, port, 2, 1, 1); }},
      {"cmd88", [&] { return Send_head_cmd88_KX133(&comm, port, 1); }},
      {"cmd42", [&] { return Send_head_cmd42_KX133(&comm, port, 1); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    link.calls.clear();
    link.failures = -1;
    EXPECT_EQ(c.send(), 0);
    EXPECT_EQ(link.calls.size(), 10u);
  }
}

TEST_F(KX133HeadLink, AnExchangeThatSucceedsLateEndsItsRetries) {
  link.failures = 9;
  EXPECT_NE(Send_head_cmd88_KX133(&comm, port, 1), 0);
  EXPECT_EQ(link.calls.size(), 10u);
  // The word write repeats both steps per attempt.
  link.calls.clear();
  link.failures = 1;
  EXPECT_NE(Write_head_word_KX133(&comm, port, 7), 0);
  EXPECT_EQ(link.calls, (std::vector<Call>{C(4, 0, 6, {0}), C(4, 0, 6, {0}), C(4, 0, 4, {0, 7})}));
}

TEST_F(KX133HeadLink, NoLinkObjectFailsEveryCommand) {
  EXPECT_EQ(Send_head_cmd42_KX133(nullptr, port, 1), 0);
  EXPECT_EQ(Write_head_word_KX133(nullptr, port, 1), 0);
}

// ---- Block download -------------------------------------------------------------------

class KX133HeadDownload : public KX133HeadLink {
 protected:
  // The register writes the download makes for one block.
  static Lines Block_writes(int i, int flag_d, int n, bool high_bit) {
    Lines l = {W(64, 0x92 | (flag_d ? 4 : 0)), W(64, 0x93 | (flag_d ? 4 : 0)), W(78, (2 * i) & 0xFF)};
    if (!high_bit) {
      l.push_back(W(72, 128));
    } else {
      for (int k = 0; k < n / 2; ++k) l.push_back(W(72, k == n / 2 - 3 ? 128 : 0));
    }
    return l;
  }
};

TEST_F(KX133HeadDownload, SendsTheNonBlankBytesOfEachBlockAndMarksTheBlocks) {
  std::vector<uint8_t> data(16 * 2048, 0xFF);
  for (int k = 0; k < 10; ++k) data[2048 + 5 + k] = static_cast<uint8_t>(0x81 + k);  // block 1: 10 bytes, bit 7
  data[3 * 2048] = 0x11;                                                       // block 3: one byte
  data[3 * 2048 + 2047] = 0x22;
  EXPECT_NE(Download_head_data_KX133(0, 1, &comm, data.data(), static_cast<int32_t>(data.size()), port), 0);

  std::vector<Call> expected = {C(2, 129, 4, {0, 1}), C(2, 3, 1, {0}), C(2, 128, 2, {0}), C(2, 128, 1, {0}),
                                C(2, 128, 2, {0})};
  for (int i = 0; i < 16; ++i) {
    expected.push_back(C(2, 1, 1, {static_cast<uint8_t>(2 * i)}));
    std::vector<uint8_t> bytes;
    if (i == 1)
      for (int k = 0; k < 10; ++k) bytes.push_back(static_cast<uint8_t>(0x81 + k));
    if (i == 3) bytes = {0x11, 0x22};
    expected.push_back(C(2, 2, 4, bytes));
  }
  expected.push_back(C(2, 128, 2, {0}));
  EXPECT_EQ(link.calls, expected);

  Lines writes;
  for (int i = 0; i < 16; ++i) {
    const Lines b = Block_writes(i, 1, i == 1 ? 10 : i == 3 ? 2 : 0, i == 1);
    writes.insert(writes.end(), b.begin(), b.end());
  }
  EXPECT_EQ(Register_lines(), writes);
}

TEST_F(KX133HeadDownload, ThirtyTwoBlocksWithTheFlagAndNothingReadPastTheBuffer) {
  // A buffer far shorter than the blocks: the rest counts as blank.
  std::vector<uint8_t> data(100, 0x05);
  EXPECT_NE(Download_head_data_KX133(1, 0, &comm, data.data(), static_cast<int32_t>(data.size()), port), 0);
  ASSERT_EQ(link.calls.size(), 5u + 2 * 32 + 1);
  EXPECT_EQ(link.calls[6].data, data);
  EXPECT_EQ(link.calls[5 + 2 * 31].data, (std::vector<uint8_t>{62}));
  for (int i = 1; i < 32; ++i) EXPECT_TRUE(link.calls[6 + 2 * i].data.empty());
  // The two register-64 writes, 78 and one 72 per block.
  EXPECT_EQ(Register_lines().size(), 32u * 4);
}

TEST_F(KX133HeadDownload, AFailedStepStopsTheExchangesShowsTheErrorButStillMarksTheBlocks) {
  std::vector<std::string> boxes;
  os::set_ui_sink([&](os::UiEvent e, const std::string& text, const std::string& caption, unsigned) {
    if (e == os::UiEvent::MessageBox) boxes.push_back(caption + "|" + text);
    return 1;
  });
  std::vector<uint8_t> data(16 * 2048, 0xFF);
  link.failures = -1;
  Set_message_box_switch(1);
  EXPECT_EQ(Download_head_data_KX133(0, 0, &comm, data.data(), static_cast<int32_t>(data.size()), port), 0);
  EXPECT_EQ(link.calls.size(), 10u);  // only the first step, ten times
  EXPECT_EQ(boxes, (std::vector<std::string>{"Serial Communication Failure|Head Communication Error: 77"}));
  EXPECT_EQ(Register_lines().size(), 16u * 4);

  // With the message-box switch off nothing is shown.
  boxes.clear();
  link.calls.clear();
  Set_message_box_switch(0);
  EXPECT_EQ(Download_head_data_KX133(0, 0, &comm, data.data(), static_cast<int32_t>(data.size()), port), 0);
  EXPECT_TRUE(boxes.empty());
}

}  // namespace

namespace {

// The same commands over the family's own link object and the card to the
// simulated head's processor.
class KX133HeadLinkOverTheCard : public KX133SimTest {};

TEST_F(KX133HeadLinkOverTheCard, FramesReachTheHeadAndAHeadThatDropsBytesFails) {
  Open_object();
  Communication_object* comm = KX133_private(o)->comm;
  ASSERT_NE(comm, nullptr);
  const uint8_t setup = Head_setup_byte_KX133(2, 0, 1, 0, 1, 0, 0, 0);
  ASSERT_NE(Send_head_setup_KX133(2, 0, 1, 0, 1, 0, 0, 0, comm, Object_port()), 0);
  ASSERT_EQ(ctl.link().frames().size(), 1u);
  const std::vector<uint8_t>& frame = ctl.link().frames()[0];
  ASSERT_GE(frame.size(), 3u);
  EXPECT_EQ(frame[0], 0xC1);
  EXPECT_EQ(frame[1], 0xF1);
  EXPECT_NE(std::find(frame.begin(), frame.end(), setup), frame.end());

  ctl.link().inject(sim::scc::SccFault::kNoAck, 0, 0, -1);
  int32_t error = 0;
  uint8_t data[1] = {setup};
  EXPECT_EQ(Head_link_exchange_KX133(comm, Object_port(), 2, 0, 1, data, 1, &error), 0);
  EXPECT_EQ(error, kSccErrNoAck);
}

}  // namespace

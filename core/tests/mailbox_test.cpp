// The head mailbox and the exposure timer over the PCI port, against the
// simulated controller's head: waits, probe, on/off, item reads, the timer's
// count and encoding, and the head's exposure display.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/registers.h"
#include "platform/os.h"
#include "port/dorvik.h"
#include "sim/ctl_generic.h"
#include "sim/pci_card.h"

namespace {

using Lines = std::vector<std::string>;
using M = sim::GenericController::Message;

std::string W(uint32_t reg, uint32_t value) {
  char line[40];
  std::snprintf(line, sizeof line, "W 0x%x=0x%x/2", reg, value & 0xFFFFu);
  return line;
}
std::string R(uint32_t reg, uint32_t value) {
  char line[40];
  std::snprintf(line, sizeof line, "R 0x%x=0x%x/2", reg, value & 0xFFFFu);
  return line;
}

class MailboxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    os::use_virtual_clock(true, 0);
    sys.card(0).attach(&ctl);
    port = Dorvik_Create_physical_port(kPortPci);
    ASSERT_NE(port, nullptr);
    log().clear();
  }
  void TearDown() override {
    Dorvik_Destroy(port);
    os::use_virtual_clock(false);
  }
  sim::AccessLog& log() { return sys.card(0).mailbox().log(); }
  size_t Count(const std::string& line) {
    size_t n = 0;
    for (const std::string& l : log().lines()) n += l == line;
    return n;
  }
  sim::SimPciSystem sys{1};
  sim::GenericController ctl;
  Physical_port* port = nullptr;
  Head_mailbox_record record{};
};

// ---- Sending and replies -------------------------------------------------------------------
TEST_F(MailboxTest, SendWaitsForTheHeadThenWritesDataAndCommand) {
  ctl.busy_reads = 2;
  EXPECT_EQ(Send_mailbox(5, 3, port), 1);
  EXPECT_EQ(log().lines(), (Lines{R(226, 0x80), W(224, 5), W(226, 3)}));
  log().clear();
  EXPECT_EQ(Send_mailbox(7, 9, port), 1);  // the head is busy with command 3 for two reads
  EXPECT_EQ(log().lines(), (Lines{R(226, 0), R(226, 0), R(226, 0x83), W(224, 7), W(226, 9)}));
  EXPECT_EQ(ctl.messages, (std::vector<M>{{3, 5}, {9, 7}}));
}

TEST_F(MailboxTest, WaitsGiveUpAfterTwoHundredReadsAndGoOn) {
  ctl.head_has_mailbox = false;
  EXPECT_EQ(Send_mailbox(5, 3, port), 0);
  EXPECT_EQ(Count(R(226, 0)), static_cast<size_t>(kMailboxWaitReads));
  EXPECT_EQ(log().lines().back(), W(226, 3)) << "sent all the same";
  log().clear();
  EXPECT_EQ(Read_mailbox_reply(port, 27), 0u);
  EXPECT_EQ(Count(R(226, 0)), static_cast<size_t>(kMailboxWaitReads));
  EXPECT_EQ(log().lines().back(), R(224, 0));
}

TEST_F(MailboxTest, ProbeFindsOutWhetherTheHeadAnswers) {
  EXPECT_EQ(Probe_head_mailbox(&record, port), 1);
  EXPECT_EQ(record.probed, 1);
  EXPECT_EQ(record.available, 1);
  EXPECT_EQ(ctl.messages, (std::vector<M>{{27, 27}}));

  Head_mailbox_record silent{};
  ctl.head_has_mailbox = false;
  EXPECT_EQ(Probe_head_mailbox(&silent, port), 0);
  EXPECT_EQ(silent.probed, 1);
  EXPECT_EQ(silent.available, 0);
}

// ---- On and off -----------------------------------------------------------------------------
TEST_F(MailboxTest, SwitchingOnProbesOnceRestoresTheSavedWordsAndReadsRegister50) {
  record.saved_word80 = 0x0A80;
  record.saved_word64 = 0x0040;
  EXPECT_EQ(Head_mailbox_on(&record, port), 1);
  EXPECT_EQ(ctl.messages, (std::vector<M>{{27, 27}, {29, 29}}));
  EXPECT_EQ(record.on, 1);
  EXPECT_TRUE(ctl.mailbox_on);
  const Lines all = log().lines();
  const Lines tail(all.end() - 3, all.end());
  EXPECT_EQ(tail, (Lines{W(80, 0x0A80), W(64, 0x0040), R(50, 0)}));

  log().clear();
  EXPECT_EQ(Head_mailbox_on(&record, port), 1);
  EXPECT_EQ(log().lines(), (Lines{R(50, 0)})) << "already on";

  log().clear();
  EXPECT_EQ(Head_mailbox_off(&record, port), 1);
  EXPECT_EQ(record.on, 0);
  EXPECT_FALSE(ctl.mailbox_on);
  EXPECT_EQ(log().lines().back(), R(48, 0));
  log().clear();
  EXPECT_EQ(Head_mailbox_off(&record, port), 1);
  EXPECT_EQ(log().lines(), (Lines{R(48, 0)})) << "already off";
  EXPECT_EQ(ctl.messages.size(), 3u);
}

TEST_F(MailboxTest, AHeadWithoutMailboxIsProbedOnceAndNeverSwitched) {
  ctl.head_has_mailbox = false;
  EXPECT_EQ(Head_mailbox_on(&record, port), 1);
  EXPECT_EQ(record.probed, 1);
  EXPECT_EQ(record.on, 0);
  log().clear();
  EXPECT_EQ(Head_mailbox_on(&record, port), 1);
  EXPECT_EQ(log().lines(), (Lines{R(50, 0)}));
  EXPECT_EQ(Resume_head_mailbox(&record, port), 1);
  EXPECT_EQ(Suspend_head_mailbox(&record, port), 1);
  EXPECT_EQ(Head_mailbox_on(nullptr, port), 1);
  EXPECT_EQ(log().lines(), (Lines{R(50, 0), R(50, 0)}));
}

TEST_F(MailboxTest, ResumeReadsTheHeadItemsAndSuspendSwitchesOff) {
  const uint32_t values[] = {0, 1, 40, 20, 0, 4, 6, 7, 8, 5, 2};  // by item number
  for (uint32_t item = 1; item <= 10; ++item) ctl.items[item] = values[item];
  record.saved_word80 = 0x11;
  record.saved_word64 = 0x22;
  ASSERT_EQ(Resume_head_mailbox(&record, port), 1);
  std::vector<M> expected = {{27, 27}, {29, 29}};
  for (uint32_t item : {9, 10, 2, 1, 3, 5, 8, 7, 6}) expected.push_back({28, item});
  EXPECT_EQ(ctl.messages, expected);
  EXPECT_EQ(ctl.registers().peek(80), 0x11u);
  EXPECT_EQ(record.item9, 5);
  EXPECT_EQ(record.item10, 2);
  EXPECT_EQ(record.item2, 40);
  EXPECT_EQ(record.item1, 6 - 1);
  EXPECT_EQ(record.item3, 150 - 2 * 20);
  EXPECT_EQ(record.item5, 4);
  EXPECT_EQ(record.item8, 8);
  EXPECT_EQ(record.item7, 7);
  EXPECT_EQ(record.item6, 6);
  EXPECT_EQ(record.item9_shifted, 5 << 2);

  EXPECT_EQ(Suspend_head_mailbox(&record, port), 1);
  EXPECT_EQ(ctl.messages.back(), (M{30, 30}));
}

TEST_F(MailboxTest, AShiftFromTheHeadBeyondTheWordGivesNoShiftedItem) {
  ctl.items[9] = 3;
  ctl.items[10] = 40;
  record.probed = record.available = 1;
  ASSERT_EQ(Read_head_mailbox_items(&record, port), 1);
  EXPECT_EQ(record.item10, 40);
  EXPECT_EQ(record.item9_shifted, 0);
}

// ---- Exposure timer ---------------------------------------------------------------------------
TEST(ExposureCount, CountsAndScalesByResolutionCode) {
  struct Case {
    double time;
    int32_t code;
    double count, scale;
  } cases[] = {
      {0.5, 1, 500, 1000},        {0.0015, 1, 2, 1000},      {0.003, 1, 4, 1000},  // even thousandths
      {1.2344, 2, 12340, 10000},  {1.2344, 3, 12340, 10000},
      {1.5, 4, 15000, 10000},     {3.0, 4, 3, 1},            {150.5, 4, 151, 1},    // whole or long: seconds
      {1.5, 7, 15000, 10000},
      {1.5, 5, 15000, 10000},     {0.0015, 5, 20, 10000},    {2.0, 5, 2, 1},
      {2.5, 6, 3, 1},             {2.25, 8, 2.25, 1},
      {2.25, 9, 22500, 10000},    {2.0, 9, 2, 1},
      {2.5, 0, 3, 1},             {2.4, 11, 2, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "time " << c.time << " code " << c.code);
    double scale = -1;
    EXPECT_DOUBLE_EQ(Convert_exposure_time(c.time, c.code, &scale), c.count);
    EXPECT_EQ(scale, c.scale);
  }
}

TEST(ExposureCount, MantissaAndExponent) {
  struct Case {
    double count;
    uint32_t mantissa_limit, exponent_limit;
    bool ok;
    uint32_t mantissa, exponent;
  } cases[] = {
      {256, 255, 15, true, 128, 1}, {255, 255, 15, true, 255, 0}, {0, 255, 15, true, 0, 0},
      {1, 255, 15, true, 1, 0},     {70000, 65535, 7, true, 35000, 1},
      {255.0 * 32768, 255, 15, true, 255, 15}, {255.0 * 32768 + 1, 255, 15, false, 0, 0},
      {-1, 255, 15, false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "count " << c.count);
    uint32_t m = 99, e = 99;
    EXPECT_EQ(Encode_mantissa_exponent(c.count, c.mantissa_limit, c.exponent_limit, &m, &e), c.ok);
    if (c.ok) {
      EXPECT_EQ(m, c.mantissa);
      EXPECT_EQ(e, c.exponent);
    }
  }
}

TEST_F(MailboxTest, TimerRegistersWithoutAMailbox) {
  ASSERT_EQ(Write_exposure_timer(nullptr, 0.5, 1, port), 1);
  EXPECT_EQ(log().lines(), (Lines{W(52, 0), W(50, 500), W(52, 0)}));
  log().clear();
  ASSERT_EQ(Write_exposure_timer(nullptr, 3.0, 4, port), 1);  // whole seconds: no fine flag
  EXPECT_EQ(log().lines(), (Lines{W(52, 0x80), W(50, 3), W(52, 0)}));
  EXPECT_TRUE(ctl.messages.empty());
}

TEST_F(MailboxTest, TimerWithAMailboxSendsTheWordsAndTheDisplayTwice) {
  record.probed = record.available = 1;
  ASSERT_EQ(Write_exposure_timer(&record, 1.5, 4, port), 1);  // 15000 in tenths of ms
  const Lines all = log().lines();
  const Lines writes(all.begin(), all.begin() + 3);
  EXPECT_EQ(writes, (Lines{W(52, 0x80), W(50, 234), W(52, 0x86)}));
  std::vector<M> expected = {{9, 234}, {10, 0x86}};
  for (int i = 0; i < 2; ++i)
    for (M m : std::vector<M>{{35, 1}, {36, 5}, {37, 0}, {38, 1}, {39, 2}}) expected.push_back(m);
  EXPECT_EQ(ctl.messages, expected);
}

TEST_F(MailboxTest, ACountBeyondTheTimerWritesNothingAndFails) {
  record.probed = record.available = 1;
  EXPECT_EQ(Write_exposure_timer(&record, 1e9, 6, port), 0);
  EXPECT_EQ(Write_exposure_timer(&record, -5.0, 6, port), 0);
  EXPECT_TRUE(log().lines().empty());
  EXPECT_TRUE(ctl.messages.empty());
}

TEST_F(MailboxTest, DisplayDigitsAndFormatByRange) {
  struct Case {
    double count;
    std::vector<uint32_t> sent;  // digits 1-3 and the two format parts; empty: nothing
  } cases[] = {
      {10000.0, {1, 0, 0, 1, 2}}, {42, {0, 4, 2, 0, 0}},     {0, {0, 0, 0, 0, 0}},
      {512, {5, 1, 2, 0, 0}},     {2345, {2, 3, 4, 1, 1}},   {54321, {5, 4, 3, 1, 2}},
      {100000, {1, 0, 0, 1, 0}},  {123456, {1, 2, 3, 1, 0}}, {999999, {9, 9, 9, 1, 0}},
      {1000000, {}},              {-1, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "count " << c.count);
    ctl.messages.clear();
    EXPECT_EQ(Send_exposure_display(port, c.count), c.sent.empty() ? 0 : 1);
    std::vector<M> expected;
    for (size_t i = 0; i < c.sent.size(); ++i) expected.push_back({static_cast<uint32_t>(35 + i), c.sent[i]});
    EXPECT_EQ(ctl.messages, expected);
  }
}

}  // namespace

// One byte out and one byte in over the handshake, against the simulated head.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/os.h"
#include "seriallink/murrel.h"
#include "sim/scc/scc_head.h"
#include "sim_port.h"

namespace {

using sim::scc::SccFault;
using sim::scc::SccHead;

// Connects a simulated head to a logging port and runs on the virtual clock, so waits of 100 ms
// and more can be measured without spending real time.
class SccLinkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The clock starts at 5000, so the timing checks compare differences from a start tick and not
    // absolute ticks.
    os::use_virtual_clock(true, 5000);
    port.attach(head);
  }
  void TearDown() override { os::use_virtual_clock(false); }

  int32_t output(uint32_t byte, int32_t* error) { return SCC_Output(42, 44, byte, error, port.port()); }
  int32_t input(uint8_t* byte, int32_t* error) { return SCC_Input(42, 44, byte, error, port.port()); }
  // Counts writes to the data register, 42, and leaves out whatever the handshake writes
  // elsewhere.
  int data_writes() const {
    int n = 0;
    for (auto& a : port.log()) n += a.write && a.reg == 42;
    return n;
  }

  // Must be declared before the port, whose device callbacks hold a reference to it. Members are
  // destroyed in reverse order, so the head outlives those callbacks.
  SccHead head;
  murrel_test::SimPort port;
};

TEST_F(SccLinkTest, OutputWaitsOutBusyThenWritesLowByteAndIsAcknowledged) {
  head.set_busy_reads(5);
  int32_t error = -1;
  // 0x1A5 needs nine bits; the head must receive just the low eight, 0xA5.
  EXPECT_EQ(output(0x1A5, &error), 1);
  EXPECT_EQ(error, 0);
  EXPECT_EQ(head.received(), std::vector<uint8_t>{0xA5});
  EXPECT_EQ(data_writes(), 1);
}

// One way for an output to fail: how the head is prepared, the expected code, and whether the byte
// still reaches the data register before the failure.
struct OutputCase {
  std::string name;
  std::function<void(SccHead&)> setup;
  int32_t error;
  bool written;
  uint32_t min_ms, max_ms;  // time the call takes on the virtual clock
};

class SccOutputFailure : public SccLinkTest, public ::testing::WithParamInterface<OutputCase> {};

TEST_P(SccOutputFailure, FailsWithItsErrorCode) {
  const OutputCase& c = GetParam();
  // The setup works on the head directly and not through the port. The write to register 42 in
  // BusyForever is therefore missing from the port's log and does not count as the byte sent.
  c.setup(head);
  uint32_t start = os::tick_count();
  int32_t error = 0;
  EXPECT_EQ(output(0x42, &error), 0);
  uint32_t took = os::tick_count() - start;
  EXPECT_EQ(error, c.error);
  // Exactly one write is demanded, so a byte that is answered with an error or never acknowledged
  // must not be sent again.
  EXPECT_EQ(data_writes(), c.written ? 1 : 0);
  EXPECT_GE(took, c.min_ms);
  EXPECT_LE(took, c.max_ms);
}

// The times show which waits were run through. BusyForever spends 100 ms on busy and another 100
// ms on the missing acknowledge, hence 200 ms and code 16. With the acknowledge bit standing the
// second wait ends at once, leaving 100 ms and code 129. Status flag 0x04 makes the result the
// head's own code, such as 0x35, while 0x08 carries no code and gives 128. The upper limits leave
// a few milliseconds for polling.
INSTANTIATE_TEST_SUITE_P(
    Cases, SccOutputFailure,
    ::testing::Values(
        // Busy never clears; the acknowledge does not come either.
        OutputCase{"BusyForever", [](SccHead& h) { h.inject(SccFault::kStuckBusy); h.write(42, 0); }, 16, false,
                   200, 205},
        // Busy never clears but the acknowledge bit stands: the busy time-out.
        OutputCase{"BusyWithAcknowledge", [](SccHead& h) { h.force_status(0x03); }, 129, false, 100, 102},
        // An error flag before the byte: its code, nothing written.
        OutputCase{"ErrorCodeBeforeByte",
                   [](SccHead& h) { h.raise_error_code(0x35); h.force_status(0x04); }, 0x35, false, 0, 1},
        OutputCase{"ErrorBeforeByte", [](SccHead& h) { h.force_status(0x08); }, 128, false, 0, 1},
        // The head answers the byte with an error instead of the acknowledge.
        OutputCase{"ErrorCodeAnswer", [](SccHead& h) { h.inject(SccFault::kErrorCode, 0, 0x35); }, 0x35, true,
                   0, 1},
        OutputCase{"ErrorAnswer", [](SccHead& h) { h.inject(SccFault::kError); }, 128, true, 0, 1},
        OutputCase{"ErrorCodeAfterBusy",
                   [](SccHead& h) { h.set_busy_reads(4); h.inject(SccFault::kErrorCode, 0, 0x77); }, 0x77,
                   true, 0, 10},
        // The byte is lost: no acknowledge within 100 ms.
        OutputCase{"NoAcknowledge", [](SccHead& h) { h.inject(SccFault::kNoAck); }, 16, true, 100, 102}),
    [](const ::testing::TestParamInfo<OutputCase>& info) { return info.param.name; });

TEST_F(SccLinkTest, InputTakesReadyByte) {
  head.memory(SccHead::kShort1, 0x10) = 0x5C;
  // The request has to go out first, because without one no byte becomes ready. Its last byte is
  // the address filled above.
  for (uint8_t b : {0x81, 0x02, 0x10}) ASSERT_EQ(output(b, nullptr), 1);
  uint8_t byte = 0;
  int32_t error = -1;
  EXPECT_EQ(input(&byte, &error), 1);
  EXPECT_EQ(byte, 0x5C);
  EXPECT_EQ(error, 0);
}

struct InputCase {
  std::string name;
  std::function<void(SccHead&)> setup;
  int32_t error;
  uint32_t min_ms, max_ms;
};

class SccInputFailure : public SccLinkTest, public ::testing::WithParamInterface<InputCase> {};

TEST_P(SccInputFailure, FailsWithItsErrorCodeAndKeepsTheByte) {
  const InputCase& c = GetParam();
  c.setup(head);
  uint32_t start = os::tick_count();
  // 0xEE is a marker: a failed input must leave the caller's byte alone, so it has to be there
  // afterwards.
  uint8_t byte = 0xEE;
  int32_t error = 0;
  EXPECT_EQ(input(&byte, &error), 0);
  uint32_t took = os::tick_count() - start;
  EXPECT_EQ(error, c.error);
  EXPECT_EQ(byte, 0xEE);
  EXPECT_GE(took, c.min_ms);
  EXPECT_LE(took, c.max_ms);
}

// An idle head costs the full 100 ms and gives 129, the same code as the busy time-out of an
// output. In the last case status 0x06 holds the error flag 0x04 together with the ready flag; the
// error must be reported and the byte not taken.
INSTANTIATE_TEST_SUITE_P(
    Cases, SccInputFailure,
    ::testing::Values(InputCase{"NothingComes", [](SccHead&) {}, 129, 100, 102},
                      InputCase{"ErrorCode", [](SccHead& h) { h.raise_error_code(0x35); }, 0x35, 0, 1},
                      InputCase{"Error", [](SccHead& h) { h.raise_error(); }, 128, 0, 1},
                      InputCase{"ErrorWinsOverReady",
                                [](SccHead& h) { h.raise_error_code(0x12); h.force_status(0x06); }, 0x12, 0, 1}),
    [](const ::testing::TestParamInfo<InputCase>& info) { return info.param.name; });

TEST_F(SccLinkTest, NullCellsAreAccepted) {
  EXPECT_EQ(output(0x81, nullptr), 1);
  // Makes the next input fail, so the null error cell is tried on the path that has a code to
  // report.
  head.raise_error();
  uint8_t byte;
  EXPECT_EQ(input(&byte, nullptr), 0);
  // No byte cell: refused without touching the port.
  port.clear_log();
  int32_t error = -1;
  EXPECT_EQ(input(nullptr, &error), 0);
  EXPECT_TRUE(port.log().empty());
}

TEST_F(SccLinkTest, NullPortTimesOutInsteadOfCrashing) {
  int32_t error = 0;
  // With no port the calls end in the codes of a silent head: 16 for the missing acknowledge, 129
  // for the byte that never comes.
  EXPECT_EQ(SCC_Output(42, 44, 0x81, &error, nullptr), 0);
  EXPECT_EQ(error, 16);
  uint8_t byte;
  EXPECT_EQ(SCC_Input(42, 44, &byte, &error, nullptr), 0);
  EXPECT_EQ(error, 129);
}

}  // namespace

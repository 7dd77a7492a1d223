/*
 * Drives the generic controller through its register interface as a host would: data first, then
 * the command, then polling the status until the busy reads are used up. The scan memory is
 * checked both directly and through the registers.
 */
#include "sim/ctl_generic.h"

#include <gtest/gtest.h>

namespace {

TEST(SimGenericController, MailboxAnswersCommandsAndItemsAfterItsBusyReads) {
  sim::GenericController c;
  c.items[9] = 0x33;
  c.busy_reads = 2;
  EXPECT_EQ(c.read_register(226, 2), 0x80u) << "ready before the first command";
  c.write_register(224, 9, 2);
  c.write_register(226, 28, 2);
  EXPECT_EQ(c.read_register(226, 2), 0u);
  EXPECT_EQ(c.read_register(226, 2), 0u);
  EXPECT_EQ(c.read_register(226, 2), 128u + 9);
  EXPECT_EQ(c.read_register(224, 2), 0x33u);
  c.write_register(224, 27, 2);
  c.write_register(226, 27, 2);
  // These two reads use up the busy answers, which each command sets anew.
  c.read_register(226, 2);
  c.read_register(226, 2);
  EXPECT_EQ(c.read_register(226, 2), 128u + 27);
  EXPECT_EQ(c.read_register(224, 2), 27u);
  EXPECT_EQ(c.messages, (std::vector<sim::GenericController::Message>{{28, 9}, {27, 27}}));
}

TEST(SimGenericController, AHeadWithoutMailboxNeverAnswers) {
  sim::GenericController c;
  c.head_has_mailbox = false;
  c.write_register(224, 27, 2);
  c.write_register(226, 27, 2);
  EXPECT_EQ(c.read_register(226, 2), 0u);
  EXPECT_EQ(c.read_register(224, 2), 0u);
  EXPECT_TRUE(c.messages.empty());
}

TEST(SimGenericController, ScanMemoryBehindRegisters34And32) {
  sim::GenericController c;
  c.write_register(34, 0x7E, 2);
  c.write_register(32, 0xA1, 2);
  c.write_register(32, 0xB2, 2);
  EXPECT_EQ(c.scan_memory[0x7E00], 0xA1);
  EXPECT_EQ(c.scan_memory[0x7E01], 0xB2);
  // The two writes moved the address on to 0x7E02, so it is set back before reading.
  c.write_register(34, 0x7E, 2);
  EXPECT_EQ(c.read_register(32, 2), 0xA1u);
  EXPECT_EQ(c.read_register(32, 2), 0xB2u);
  // Register 34 still answers the value written, not the address the reads have moved on.
  EXPECT_EQ(c.read_register(34, 2), 0x7Eu);
}

}  // namespace

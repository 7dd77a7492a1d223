/*
 * Pins down how a register file and a fault plan behave, on a virtual clock starting at tick 1000
 * so that time stamps and time-outs can be compared exactly. Reads and writes leave log entries
 * and may be taken over by scripts or hooks, while poke and peek set up and inspect the stored
 * values. Each check on the plan can use up part of a planned fault, so the order of the calls
 * matters.
 */
#include "sim/base.h"

#include <gtest/gtest.h>

#include "platform/os.h"

namespace {

class SimBaseTest : public ::testing::Test {
 protected:
  void SetUp() override { os::use_virtual_clock(true, 1000); }
  // Runs after a failed assertion too, so the virtual clock does not leak into the next test.
  void TearDown() override { os::use_virtual_clock(false); }
};

TEST_F(SimBaseTest, RegisterFileLogsEveryAccessInOrderWithWidthAndTick) {
  sim::RegisterFile regs(0xFFFF);
  regs.write(0x22, 0x17E, 1);  // cut to the width
  os::advance_clock(5);
  EXPECT_EQ(regs.read(0x22, 2), 0x7Eu);
  EXPECT_EQ(regs.read(0x30, 2), 0xFFFFu) << "never written: the unset value";
  auto e = regs.log().entries();
  ASSERT_EQ(e.size(), 3u);
  EXPECT_EQ(e[0].tick, 1000u);
  EXPECT_EQ(e[1].tick, 1005u);
  EXPECT_EQ(regs.log().lines(), (std::vector<std::string>{"W 0x22=0x7e/1", "R 0x22=0x7e/2", "R 0x30=0xffff/2"}));
  EXPECT_EQ(regs.log().lines(sim::Access::Write).size(), 1u);
  regs.log().clear();
  EXPECT_EQ(regs.log().size(), 0u);
}

TEST_F(SimBaseTest, ScriptedRepliesComeBeforeHooksAndStoredValues) {
  sim::RegisterFile regs;
  regs.poke(0x10, 7);
  int hook_calls = 0;
  regs.on_read(0x10, [&](uint32_t, uint32_t stored) {
    ++hook_calls;
    return stored + 1;
  });
  regs.script(0x10, {0x80, 0x81});
  EXPECT_EQ(regs.scripted(0x10), 2u);
  EXPECT_EQ(regs.read(0x10, 4), 0x80u);
  EXPECT_EQ(regs.read(0x10, 4), 0x81u);
  EXPECT_EQ(hook_calls, 0);
  EXPECT_EQ(regs.read(0x10, 4), 8u) << "script used up: the hook answers";
  EXPECT_EQ(hook_calls, 1);
}

TEST_F(SimBaseTest, AWriteHookDecidesWhatIsStored) {
  sim::RegisterFile regs;
  // With 0x03 written over 0xFFFF0013 the hook keeps 0xFFFF0010; the written value itself is not
  // stored.
  regs.on_write(0x204, [&](uint32_t a, uint32_t v) { regs.poke(a, regs.peek(a) & ~v); });  // write 1 to clear
  regs.poke(0x204, 0xFFFF0013);
  regs.write(0x204, 0x03, 4);
  EXPECT_EQ(regs.peek(0x204), 0xFFFF0010u);
}

TEST_F(SimBaseTest, FaultPlanFailsTimesOutAndRemoves) {
  sim::FaultPlan plan;
  EXPECT_EQ(plan.check(1), sim::Fault::None);
  plan.fail(5, 2, 1);  // skip one matching op, then fail two
  EXPECT_EQ(plan.check(4), sim::Fault::None) << "other ops are untouched";
  EXPECT_EQ(plan.check(5), sim::Fault::None);
  EXPECT_EQ(plan.check(5), sim::Fault::Error);
  EXPECT_EQ(plan.check(5), sim::Fault::Error);
  EXPECT_EQ(plan.check(5), sim::Fault::None);

  // Taken before the check, because the check itself moves the clock on.
  uint32_t before = os::tick_count();
  plan.time_out(sim::FaultPlan::kAny, 250);
  EXPECT_EQ(plan.check(9), sim::Fault::Timeout);
  EXPECT_EQ(os::tick_count() - before, 250u) << "the time-out passes on the virtual clock";

  plan.remove();
  EXPECT_EQ(plan.check(1), sim::Fault::Removed);
  plan.restore();
  EXPECT_EQ(plan.check(1), sim::Fault::None);
  // No check comes between fail and clear, so the None below shows that clear drops a fault still
  // waiting.
  plan.fail(sim::FaultPlan::kAny);
  plan.clear();
  EXPECT_EQ(plan.check(1), sim::Fault::None);
}

}  // namespace

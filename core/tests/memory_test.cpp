// The memory manager: counters, zeroed blocks, the heap's rounded sizes,
// injected heap failures, the low-memory warnings, the budget from physical
// memory and the fatal bad free.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/errors.h"
#include "core/memory.h"
#include "platform/os.h"

namespace {

// Checks the memory manager through its one state record, comparing the block and byte counters
// before and after allocations, frees and injected heap failures. The fixture sends message boxes
// and fatal exits to a list instead of the screen, and afterwards takes back injected failures,
// the physical memory size, the callbacks and the budget. Tests that need the fatal callback
// install Record_fatal, whose texts land in a global list that SetUp empties. The state outlives
// each fixture and TearDown does not restore the counters, so a test measures against its own
// starting values and frees what it allocated.
struct UiRecord {
  os::UiEvent event;
  std::string text, caption;
  unsigned flags;
};

std::vector<std::string> g_fatal_texts;
// The callback is a plain function pointer, so it cannot carry the fixture and writes to a global
// instead. It returns, which lets a test go on after a bad free and look at the counters.
int32_t Record_fatal(const char* text) {
  g_fatal_texts.emplace_back(text);
  return 0;
}

class MemoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A copy taken before the test changes the record; TearDown takes the two budget words from
    // it.
    saved_ = Memory_manager_state();
    // The sink captures this, so TearDown has to remove it before the fixture is destroyed. It
    // answers as if OK had been pressed.
    os::set_ui_sink([this](os::UiEvent e, const std::string& t, const std::string& c, unsigned f) {
      ui_.push_back({e, t, c, f});
      return static_cast<int>(os::kIdOk);
    });
    Vantix_Initialize_Error_CallBacks(nullptr, nullptr, nullptr);
    Set_message_box_switch(1);
    g_fatal_texts.clear();
  }
  void TearDown() override {
    os::heap_fail(0, 0);
    os::set_total_physical_memory(0);
    Vantix_Initialize_Error_CallBacks(nullptr, nullptr, nullptr);
    Set_message_box_switch(0);
    // Only the budget words and the warning mark are put back. The counters stay, because
    // overwriting them would no longer match the blocks that are really live.
    Memory_manager& m = Memory_manager_state();
    m.byte_budget = saved_.byte_budget;
    m.budget_percent = saved_.budget_percent;
    m.warned = 0;
    os::set_ui_sink(nullptr);
  }
  // Counts message boxes only, so a recorded FatalExit never adds to the result.
  int Boxes(const std::string& caption) const {
    int n = 0;
    for (const UiRecord& r : ui_)
      if (r.event == os::UiEvent::MessageBox && r.caption == caption) ++n;
    return n;
  }
  Memory_manager saved_;
  std::vector<UiRecord> ui_;
};

// The byte counter follows the size the heap gives a block and not the request: 13 counts as 16
// and 100 as 104, while 30000 is already a multiple of 8 and stays.
TEST_F(MemoryTest, CountsBlocksAndTheHeapsRoundedSizes) {
  struct Case {
    size_t request, heap_size;
  } cases[] = {{1, 8}, {8, 8}, {13, 16}, {100, 104}, {30000, 30000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.request);
    // This has to be a copy; a reference would follow the counters and make the comparisons below
    // meaningless.
    const Memory_manager before = Memory_manager_state();
    auto* p = static_cast<unsigned char*>(Alloc_memory(c.request));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(Memory_manager_state().live_blocks, before.live_blocks + 1);
    EXPECT_EQ(Memory_manager_state().bytes_in_use, before.bytes_in_use + static_cast<int32_t>(c.heap_size));
    std::vector<unsigned char> zero(c.request, 0);
    EXPECT_EQ(std::memcmp(p, zero.data(), c.request), 0) << "block is zeroed";
    Free_memory(p);
    EXPECT_EQ(Memory_manager_state().live_blocks, before.live_blocks);
    EXPECT_EQ(Memory_manager_state().bytes_in_use, before.bytes_in_use) << "freed by the heap's size";
  }
  EXPECT_TRUE(ui_.empty());
}

TEST_F(MemoryTest, WrappersShareTheCounters) {
  const int32_t live = Memory_manager_state().live_blocks;
  void* a = Alloc_memory2(10);
  void* b = Xmalloc_wrapper(10);
  EXPECT_EQ(Memory_manager_state().live_blocks, live + 2);
  Free_memory(a);  // any free routine takes any block
  EXPECT_EQ(Xfree_wrapper(b), 1);
  EXPECT_EQ(Memory_manager_state().live_blocks, live);
  EXPECT_EQ(Xinit_memory_manager(), 1);
  EXPECT_EQ(Xcheck_memory_manager(), 1);
}

TEST_F(MemoryTest, FailedAllocationCountsNothingAndWarnsOnlyWithTheSwitch) {
  for (int32_t box_switch : {1, 0}) {
    SCOPED_TRACE(box_switch);
    Set_message_box_switch(box_switch);
    // The box of the first pass must not be counted in the second, which expects none.
    ui_.clear();
    const Memory_manager before = Memory_manager_state();
    // Skips no allocation and fails one, so exactly the request on the next line is refused.
    os::heap_fail(0, 1);
    EXPECT_EQ(Alloc_memory(64), nullptr);
    EXPECT_EQ(Memory_manager_state().live_blocks, before.live_blocks);
    EXPECT_EQ(Memory_manager_state().bytes_in_use, before.bytes_in_use);
    ASSERT_EQ(ui_.size(), box_switch == 1 ? 1u : 0u);
    if (box_switch == 1) {
      EXPECT_EQ(ui_[0].text, "Error_report");
      EXPECT_EQ(ui_[0].caption, "Out of physical and virtual memory!");
    }
  }
}

TEST_F(MemoryTest, InjectedFailureAfterSkippedAllocations) {
  const int32_t live = Memory_manager_state().live_blocks;
  // Lets two allocations through and fails the one after them: a and b succeed, c is null and d
  // succeeds again, which leaves three more live blocks.
  os::heap_fail(2, 1);
  void* a = Alloc_memory(8);
  void* b = Alloc_memory(8);
  void* c = Alloc_memory(8);
  void* d = Alloc_memory(8);
  EXPECT_NE(a, nullptr);
  EXPECT_NE(b, nullptr);
  EXPECT_EQ(c, nullptr);
  EXPECT_NE(d, nullptr);
  EXPECT_EQ(Memory_manager_state().live_blocks, live + 3);
  // c is left out because it is null, and freeing null is itself a fatal bad free.
  Free_memory(a);
  Free_memory(b);
  Free_memory(d);
  EXPECT_EQ(Memory_manager_state().live_blocks, live);
}

TEST_F(MemoryTest, BadFreeIsFatal159AndTouchesNothing) {
  // Gives the double-free case an address that was once valid. The case needs that address to stay
  // unused until the loop runs.
  void* freed = Alloc_memory(16);
  Free_memory(freed);
  int on_stack = 0;
  char* block = static_cast<char*>(Alloc_memory(32));
  struct Case {
    const char* what;
    void* address;
  } cases[] = {{"null", nullptr}, {"double free", freed}, {"foreign", &on_stack}, {"inside a block", block + 8}};
  // With a callback that returns, Xfree answers 0 and the loop can go on; without one the bad free
  // goes to the platform's fatal exit, as the next test shows.
  Vantix_Initialize_Error_CallBacks(nullptr, nullptr, &Record_fatal);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    g_fatal_texts.clear();
    const Memory_manager before = Memory_manager_state();
    EXPECT_EQ(Xfree(c.address), 0);
    ASSERT_EQ(g_fatal_texts.size(), 1u);
    EXPECT_EQ(g_fatal_texts[0], "Xfree:WRONG MEM POINTER");
    EXPECT_EQ(Memory_manager_state().live_blocks, before.live_blocks);
    EXPECT_EQ(Memory_manager_state().bytes_in_use, before.bytes_in_use);
  }
  // The start address is still good, since the refused free at block + 8 left the block alone.
  Free_memory(block);
}

// The sink stands in for the real exit, so the process survives and the event can be read.
TEST_F(MemoryTest, BadFreeWithoutFatalCallbackEndsTheProcessThroughThePlatform) {
  Free_memory(nullptr);
  ASSERT_EQ(ui_.size(), 1u);
  EXPECT_EQ(ui_[0].event, os::UiEvent::FatalExit);
  EXPECT_EQ(ui_[0].text, "Xfree:WRONG MEM POINTER");
}

TEST_F(MemoryTest, BudgetShortageLiftsTheBudgetWarnsOnceAndStillAllocates) {
  Memory_manager& m = Memory_manager_state();
  m.byte_budget = m.bytes_in_use + 100;  // the next 200-byte block does not fit
  void* p = Alloc_memory(200);
  ASSERT_NE(p, nullptr);
  // A shortage is met by lifting the budget to its unlimited value, so the caller gets its block
  // and not null.
  EXPECT_EQ(m.byte_budget, kUnlimitedBudget);
  EXPECT_EQ(Boxes("Physical memory runs short!"), 1);
  EXPECT_EQ(ui_[0].text, "Error_report");
  EXPECT_EQ(m.warned, 1);
  void* q = Alloc_memory(200);  // fits now: the run of shortages is over
  EXPECT_EQ(m.warned, 0);
  EXPECT_EQ(Boxes("Physical memory runs short!"), 1);
  Free_memory(p);
  Free_memory(q);
}

TEST_F(MemoryTest, AboveTheBlockCapEveryAllocationProceedsAndARunWarnsOnce) {
  Memory_manager& m = Memory_manager_state();
  // The loop below stops at one block above the cap. The allocation that goes from the cap to cap
  // + 1 does not warn, because the count is tested as it stood before the new block.
  std::vector<void*> blocks;
  while (m.live_blocks <= kMemoryBlockCap) blocks.push_back(Alloc_memory(1));
  EXPECT_EQ(Boxes("Physical memory runs short!"), 0);
  ASSERT_EQ(m.live_blocks, kMemoryBlockCap + 1);

  blocks.push_back(Alloc_memory(1));  // 60001 live: the hook runs and warns
  ASSERT_NE(blocks.back(), nullptr);
  EXPECT_EQ(Boxes("Physical memory runs short!"), 1);
  blocks.push_back(Alloc_memory(1));  // same run: no second box
  ASSERT_NE(blocks.back(), nullptr);
  EXPECT_EQ(Boxes("Physical memory runs short!"), 1);

  // Break the run: back to the cap, one allocation without shortage, then again.
  while (m.live_blocks > kMemoryBlockCap) {
    Free_memory(blocks.back());
    blocks.pop_back();
  }
  // The count is at the cap again, so this call sees no shortage and clears the mark. The next one
  // starts from cap + 1 and opens a new run, which brings the second box.
  blocks.push_back(Alloc_memory(1));
  EXPECT_EQ(m.warned, 0);
  blocks.push_back(Alloc_memory(1));
  EXPECT_EQ(Boxes("Physical memory runs short!"), 2);

  for (void* b : blocks) Free_memory(b);
}

TEST_F(MemoryTest, BudgetFromPhysicalMemory) {
  Memory_manager& m = Memory_manager_state();
  os::set_total_physical_memory(1000000);
  // The percentage is limited to 100, so 150 gives a budget of the whole 1000000 bytes.
  EXPECT_EQ(Xshow_freemem(150), 1000000u);
  EXPECT_EQ(m.budget_percent, 100);
  EXPECT_EQ(m.byte_budget, 1000000);

  EXPECT_EQ(Xshow_freemem(50), 1000000u);
  EXPECT_EQ(m.budget_percent, 50);
  EXPECT_EQ(m.byte_budget, 500000);
  Xshow_freemem(0);
  EXPECT_EQ(m.byte_budget, 500000) << "0 keeps the 50 % budget";

  m.byte_budget = 1000;  // below the share: raised to it
  Xshow_freemem(0);
  EXPECT_EQ(m.byte_budget, 500000);
  m.byte_budget = kUnlimitedBudget;  // above the total: cut to it
  // A negative percentage keeps the stored 50, as 0 does. The budget is held between the share and
  // the total, so it comes down to 1000000 and not to 500000.
  Xshow_freemem(-5);
  EXPECT_EQ(m.byte_budget, 1000000);
  EXPECT_EQ(m.budget_percent, 50);
}

TEST_F(MemoryTest, BudgetOfALargeMemoryStaysWithinTheSignedWord) {
  Memory_manager& m = Memory_manager_state();
  os::set_total_physical_memory(8ull << 30);
  EXPECT_EQ(Xshow_freemem(100), 8ull << 30);
  EXPECT_EQ(m.byte_budget, kUnlimitedBudget);
  // 40 % of 8 GiB is about 3.4 billion bytes, still more than a signed 32-bit word can hold, so
  // this share ends at the limit too.
  Xshow_freemem(40);
  EXPECT_EQ(m.byte_budget, kUnlimitedBudget);
  void* p = Alloc_memory(64);  // no shortage
  EXPECT_NE(p, nullptr);
  EXPECT_EQ(Boxes("Physical memory runs short!"), 0);
  Free_memory(p);
}

TEST_F(MemoryTest, UnlimitedBudgetHook) {
  Memory_manager& m = Memory_manager_state();
  m.byte_budget = 5;
  EXPECT_EQ(Xset_unlimited_budget(), 0);
  EXPECT_EQ(m.byte_budget, kUnlimitedBudget);
  // The hook in the state record is this same routine, which is why a shortage during an
  // allocation leaves the budget unlimited.
  EXPECT_EQ(m.low_memory_hook, &Xset_unlimited_budget);
}

}  // namespace

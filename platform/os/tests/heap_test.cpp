/*
 * Drives the heap layer through its handles and checks what a caller can observe: sizes, zero
 * fill, lookup from a pointer back to its handle, the count of live blocks, allocations made to
 * fail, and a physical memory figure that tests can replace.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "platform/os.h"

namespace {

TEST(Heap, MoveableBlocksAreZeroedLockedAndSizedByEight) {
  long before = os::heap_live_blocks();
  // 13 bytes round up to the next multiple of eight, 16, and the zero fill has to cover the three
  // extra bytes too.
  os::Handle h = os::global_alloc(os::kGmemMoveable | os::kGmemZeroInit, 13);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(os::global_size(h), 16u);
  auto* p = static_cast<unsigned char*>(os::global_lock(h));
  ASSERT_NE(p, nullptr);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(p[i], 0);
  EXPECT_EQ(os::global_handle(p), h);
  EXPECT_EQ(os::global_handle(p + 1), nullptr);
  EXPECT_EQ(os::heap_live_blocks(), before + 1);
  EXPECT_FALSE(os::global_unlock(h));  // last lock released
  EXPECT_EQ(os::global_free(h), nullptr);
  EXPECT_EQ(os::global_size(h), 0u);
  EXPECT_EQ(os::global_free(h), h) << "a second free fails";
  EXPECT_EQ(os::heap_live_blocks(), before);
}

TEST(Heap, InjectedFailuresSkipThenFail) {
  // Lets one allocation through and fails the next two; the fourth then succeeds without any call
  // to end the injection.
  os::heap_fail(1, 2);
  os::Handle a = os::global_alloc(os::kGmemMoveable, 4);
  EXPECT_NE(a, nullptr);
  EXPECT_EQ(os::global_alloc(os::kGmemMoveable, 4), nullptr);
  EXPECT_EQ(os::global_alloc(os::kGmemMoveable, 4), nullptr);
  os::Handle d = os::global_alloc(os::kGmemMoveable, 4);
  EXPECT_NE(d, nullptr);
  os::global_free(a);
  os::global_free(d);
}

TEST(Heap, PhysicalMemoryCanBeSetForTests) {
  EXPECT_GT(os::total_physical_memory(), 0u);
  os::set_total_physical_memory(1000);
  EXPECT_EQ(os::total_physical_memory(), 1000u);
  // Zero ends the override, so the figure rises above the 1000 set before.
  os::set_total_physical_memory(0);
  EXPECT_GT(os::total_physical_memory(), 1000u);
}

}  // namespace

#pragma once
// The memory manager of Vantix32: every dynamic block of the library
// (controller objects, private blocks, region nodes, scan buffers) comes from
// this small allocator over the moveable global heap. It counts live blocks
// and bytes, calls a low-memory hook when a block cap or a byte budget would
// be passed, and treats a bad free as fatal (message 159). No locking: the
// library runs on its caller's thread.
#include <cstddef>
#include <cstdint>

#include "platform/os.h"

// Library-wide state of the manager.
struct Memory_manager {
  int32_t live_blocks;      // blocks counted and not yet freed
  int32_t bytes_in_use;     // sum of the heap's sizes of the live blocks
  int32_t byte_budget;      // 2147483647 at load
  int32_t budget_percent;   // 100 at load
  int32_t (*low_memory_hook)();  // Xset_unlimited_budget
  int32_t warned;           // the shortage warning has been shown
};

constexpr int32_t kMemoryBlockCap = 60000;
constexpr int32_t kUnlimitedBudget = 2147483647;

// The manager's state (for reports and tests).
Memory_manager& Memory_manager_state();

// A zeroed, locked block of size bytes, or null.
void* Alloc_memory(size_t size);
// Frees a block of Alloc_memory; null or a foreign address is fatal (159).
void Free_memory(void* address);
// The two further forwarding wrappers of the same pair.
void* Alloc_memory2(size_t size);
void Free_memory2(void* address);

void* Xmalloc(size_t size);
void* Xmalloc_wrapper(size_t size);
// The allocation with the budget and cap checks; the heap handle or null.
os::Handle Xalloc_global(size_t size);
void* Xlock_memory(os::Handle handle);
int32_t Xunlock_memory(os::Handle handle);
// Counts the block down by the heap's size and frees it; 1.
int32_t Xfree_handle(os::Handle handle);
// Finds the handle of the address, unlocks and frees it: 1. A null address or
// one that starts no heap block: fatal message 159 and 0.
int32_t Xfree(void* address);
int32_t Xfree_wrapper(void* address);
// Sets the byte budget from the physical memory; returns the total physical
// bytes (0 and fatal message 160 when it cannot be read).
uint64_t Xshow_freemem(int32_t percentage);
// The built-in low-memory hook: budget 2147483647; returns 0.
int32_t Xset_unlimited_budget();
// The manager's two further entry points that only answer 1.
int32_t Xinit_memory_manager();
int32_t Xcheck_memory_manager();

// The memory manager: every block of Vantix32 comes from the moveable global
// heap through Xalloc_global, which counts live blocks and bytes and calls
// the low-memory hook when the block cap or the byte budget would be passed.
// With the built-in hook the budget is lifted at once, so the manager itself
// never refuses a block; it only warns.
#include "core/memory.h"

#include <algorithm>

#include "core/errors.h"

namespace {

Memory_manager g_memory = {0, 0, kUnlimitedBudget, 100, &Xset_unlimited_budget, 0};

// A budget computed from the physical memory, kept within the signed 32-bit word.
int32_t Clamp_budget(uint64_t bytes) {
  return static_cast<int32_t>(std::min<uint64_t>(bytes, static_cast<uint64_t>(kUnlimitedBudget)));
}

}  // namespace

Memory_manager& Memory_manager_state() { return g_memory; }

os::Handle Xalloc_global(size_t size) {
  Memory_manager& m = g_memory;
  // Computed wide: a budget near the 32-bit limit less a large size must not wrap.
  const int64_t limit = static_cast<int64_t>(m.byte_budget) - static_cast<int64_t>(size);
  bool hook_failed = false;
  while (m.live_blocks > kMemoryBlockCap || static_cast<int64_t>(m.bytes_in_use) >= limit) {
    if (m.low_memory_hook() == 0) {
      if (!m.warned) Show_error_report("Physical memory runs short!");
      m.warned = 1;
      hook_failed = true;
      break;
    }
    // A hook that answered non-zero has made room: test again.
  }
  m.warned = hook_failed ? 1 : 0;

  os::Handle handle = os::global_alloc(os::kGmemMoveable | os::kGmemZeroInit, size);
  if (handle == nullptr) {
    // Nothing was allocated, so nothing is counted.
    Show_error_report("Out of physical and virtual memory!");
    return nullptr;
  }
  ++m.live_blocks;
  m.bytes_in_use += static_cast<int32_t>(os::global_size(handle));
  return handle;
}

void* Xlock_memory(os::Handle handle) { return os::global_lock(handle); }

int32_t Xunlock_memory(os::Handle handle) {
  os::global_unlock(handle);
  return 1;
}

int32_t Xfree_handle(os::Handle handle) {
  Memory_manager& m = g_memory;
  --m.live_blocks;
  m.bytes_in_use -= static_cast<int32_t>(os::global_size(handle));
  os::global_free(handle);
  return 1;
}

void* Xmalloc(size_t size) {
  os::Handle handle = Xalloc_global(size);
  if (handle == nullptr) return nullptr;
  return Xlock_memory(handle);
}

void* Xmalloc_wrapper(size_t size) { return Xmalloc(size); }

int32_t Xfree(void* address) {
  os::Handle handle = address != nullptr ? os::global_handle(address) : nullptr;
  if (handle == nullptr) {
    // Null, foreign or already freed: nothing is touched.
    Fatal_message_id(kMsgWrongMemPointer);
    return 0;
  }
  Xunlock_memory(handle);
  return Xfree_handle(handle);
}

int32_t Xfree_wrapper(void* address) { return Xfree(address); }

void* Alloc_memory(size_t size) { return Xmalloc(size); }
void Free_memory(void* address) { Xfree(address); }
void* Alloc_memory2(size_t size) { return Xmalloc_wrapper(size); }
void Free_memory2(void* address) { Xfree_wrapper(address); }

uint64_t Xshow_freemem(int32_t percentage) {
  Memory_manager& m = g_memory;
  const uint64_t total = os::total_physical_memory();
  if (total == 0) {
    Fatal_message_id(kMsgCannotEvaluateMemory);
    return 0;
  }
  if (percentage > 100) {
    m.budget_percent = 100;
    m.byte_budget = Clamp_budget(total);
  } else if (percentage >= 1) {
    m.budget_percent = percentage;
    m.byte_budget = Clamp_budget(total * static_cast<uint64_t>(percentage) / 100);
  } else {
    const int32_t share = Clamp_budget(total * static_cast<uint64_t>(m.budget_percent) / 100);
    if (m.byte_budget < share) {
      m.byte_budget = share;
    } else if (static_cast<uint64_t>(m.byte_budget) > total) {
      m.byte_budget = Clamp_budget(total);
    }
  }
  return total;
}

int32_t Xset_unlimited_budget() {
  g_memory.byte_budget = kUnlimitedBudget;
  return 0;
}

int32_t Xinit_memory_manager() { return 1; }
int32_t Xcheck_memory_manager() { return 1; }

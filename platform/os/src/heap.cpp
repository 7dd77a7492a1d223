// The moveable global heap: blocks are reached through handles, locked for
// their address, and report their size rounded up to 8 bytes.
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_map>

#include "platform/os.h"

namespace os {
namespace {

struct Block {
  void* data;
  size_t size;
  int locks;
};

struct Heap {
  std::mutex lock;
  std::unordered_map<void*, Block> by_handle;
  std::unordered_map<void*, void*> handle_of;  // address -> handle
  int fail_skip = 0;
  int fail_count = 0;
  uint64_t physical_override = 0;
};

Heap& heap() {
  static Heap* h = new Heap;  // outlives every static destructor that frees blocks
  return *h;
}

}  // namespace

Handle global_alloc(unsigned flags, size_t size) {
  Heap& h = heap();
  std::lock_guard<std::mutex> g(h.lock);
  if (h.fail_count > 0) {
    if (h.fail_skip > 0) {
      --h.fail_skip;
    } else {
      --h.fail_count;
      return nullptr;
    }
  }
  size_t rounded = (size + 7) & ~static_cast<size_t>(7);
  if (rounded < size) return nullptr;
  void* data = malloc(rounded == 0 ? 8 : rounded);
  if (data == nullptr) return nullptr;
  if (flags & kGmemZeroInit) memset(data, 0, rounded == 0 ? 8 : rounded);
  // A fixed block's handle is its address; a moveable block gets a token.
  void* handle = (flags & kGmemMoveable) ? static_cast<void*>(new char) : data;
  h.by_handle[handle] = Block{data, rounded, 0};
  h.handle_of[data] = handle;
  return handle;
}

void* global_lock(Handle hd) {
  Heap& h = heap();
  std::lock_guard<std::mutex> g(h.lock);
  auto it = h.by_handle.find(hd);
  if (it == h.by_handle.end()) return nullptr;
  ++it->second.locks;
  return it->second.data;
}

bool global_unlock(Handle hd) {
  Heap& h = heap();
  std::lock_guard<std::mutex> g(h.lock);
  auto it = h.by_handle.find(hd);
  if (it == h.by_handle.end() || it->second.locks == 0) return false;
  return --it->second.locks > 0;
}

Handle global_free(Handle hd) {
  Heap& h = heap();
  std::lock_guard<std::mutex> g(h.lock);
  auto it = h.by_handle.find(hd);
  if (it == h.by_handle.end()) return hd;
  void* data = it->second.data;
  h.handle_of.erase(data);
  h.by_handle.erase(it);
  free(data);
  if (hd != data) delete static_cast<char*>(hd);
  return nullptr;
}

size_t global_size(Handle hd) {
  Heap& h = heap();
  std::lock_guard<std::mutex> g(h.lock);
  auto it = h.by_handle.find(hd);
  return it == h.by_handle.end() ? 0 : it->second.size;
}

Handle global_handle(const void* address) {
  Heap& h = heap();
  std::lock_guard<std::mutex> g(h.lock);
  auto it = h.handle_of.find(const_cast<void*>(address));
  return it == h.handle_of.end() ? nullptr : it->second;
}

uint64_t total_physical_memory() {
  Heap& h = heap();
  {
    std::lock_guard<std::mutex> g(h.lock);
    if (h.physical_override != 0) return h.physical_override;
  }
  long pages = sysconf(_SC_PHYS_PAGES);
  long page = sysconf(_SC_PAGE_SIZE);
  if (pages <= 0 || page <= 0) return 0;
  return static_cast<uint64_t>(pages) * static_cast<uint64_t>(page);
}

void heap_fail(int skip, int count) {
  Heap& h = heap();
  std::lock_guard<std::mutex> g(h.lock);
  h.fail_skip = skip;
  h.fail_count = count;
}

void set_total_physical_memory(uint64_t bytes) {
  Heap& h = heap();
  std::lock_guard<std::mutex> g(h.lock);
  h.physical_override = bytes;
}

long heap_live_blocks() {
  Heap& h = heap();
  std::lock_guard<std::mutex> g(h.lock);
  return static_cast<long>(h.by_handle.size());
}

}  // namespace os

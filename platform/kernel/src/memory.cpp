// Pool memory, memory descriptor lists, page locks with bus addresses, common
// buffers, DMA adapters and the bus that devices reach by address.
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <vector>

#include "internal.h"

namespace kn {

// Filled by probe_and_lock_pages and emptied by unlock_pages. Entry i belongs to the page i places
// after the one holding start_va, and both map_transfer and unlock_pages depend on that order.
struct MdlPages {
  std::vector<uint32_t> bus_pages;  // bus page number of each page of the buffer
};

struct DmaAdapter {
  DeviceObject* physical;
  uint32_t maximum_length;
};

namespace {

constexpr uint32_t kFirstUserBusPage = 0x10000;     // 0x10000000
// Page 0xBFFFF ends at bus address 0xBFFFFFFF, one byte short of kCommonBusBase, so a locked page
// and a common buffer can't share a bus address.
constexpr uint32_t kLastUserBusPage = 0xBFFFF;      // below the common buffers
constexpr uint32_t kCommonBusBase = 0xC0000000u;

// One entry stands for one virtual page however many MDLs cover it: they share the bus page, and
// `locks` counts them.
struct LockedPage {
  uint32_t bus_page;
  int locks;
};

struct CommonBuffer {
  uint8_t* va;
  uint32_t length;
};

// by_va_page and by_bus_page are inverses of each other and must change together; lock_page and
// unlock_page are the two places that do so. Common buffers appear in neither map. Everything here
// is guarded by the kernel lock, which the helpers below expect their caller to hold.
struct Memory {
  std::map<uintptr_t, LockedPage> by_va_page;  // virtual page number -> lock
  std::map<uint32_t, uintptr_t> by_bus_page;   // bus page number -> virtual page number
  std::map<uint32_t, CommonBuffer> common;     // bus base -> buffer
  std::vector<StrayAccess> strays;
  Placement placement = Placement::Scattered;
  uint32_t run_pages = 4;
  // A cursor that moves forward on placement, so a page just unlocked isn't handed out again until
  // the cursor has come round the bus.
  uint32_t next_bus_page = kFirstUserBusPage;
  uint32_t placed_in_run = 0;
  uint32_t wraps = 0;
  bool zero_armed = false;
  std::set<void*> pool;
  int pool_skip = 0, pool_fail = 0;
  int adapter_fail = 0, common_fail = 0;
  int mdls = 0, adapters = 0;
};

Memory& memory() {
  static Memory* m = new Memory;
  return *m;
}

// Returns how far the cursor moves after placing a page. With run_pages 4, Runs yields steps 1, 1,
// 1, 2, so from page 0x10000 the pages are 0x10000 to 0x10003, then 0x10005 to 0x10008: one unused
// page separates the runs.
uint32_t step_for_placement(Memory& m) {
  switch (m.placement) {
    case Placement::Scattered:
      return 2;
    case Placement::Runs:
      if (++m.placed_in_run >= m.run_pages) {
        m.placed_in_run = 0;
        return 2;
      }
      return 1;
    default:
      return 1;
  }
}

uint32_t place_page(Memory& m) {
  // Bus page 0 lies outside the cursor's range, so this is the one way to reach it. The flag is
  // spent on one page; the buffer's second page comes from the cursor. While page 0 is still
  // locked, the flag stays armed.
  if (m.zero_armed && !m.by_bus_page.count(0)) {
    m.zero_armed = false;
    return 0;
  }
  for (;;) {
    // The cursor moves before the page is tested, so an occupied page is stepped over and also
    // counts toward the current run. After the first wrap `wraps & 1` is 1 and Scattered continues
    // at 0x10001, taking odd pages; after the second it is back at 0x10000.
    uint32_t page = m.next_bus_page;
    m.next_bus_page += step_for_placement(m);
    // Around the end of the bus the next pass takes the pages the last one stepped over.
    if (m.next_bus_page > kLastUserBusPage) m.next_bus_page = kFirstUserBusPage + (++m.wraps & 1);
    if (!m.by_bus_page.count(page)) return page;
  }
}

void lock_page(Memory& m, uintptr_t va_page, MdlPages* pages) {
  // A page that is already locked keeps its bus page, so two buffers sharing a virtual page see
  // the same bus address for it. A second placement would break the one-to-one pairing of the
  // maps.
  auto it = m.by_va_page.find(va_page);
  if (it != m.by_va_page.end()) {
    it->second.locks++;
    pages->bus_pages.push_back(it->second.bus_page);
    return;
  }
  uint32_t bus = place_page(m);
  m.by_va_page[va_page] = LockedPage{bus, 1};
  m.by_bus_page[bus] = va_page;
  pages->bus_pages.push_back(bus);
}

void unlock_page(Memory& m, uintptr_t va_page) {
  auto it = m.by_va_page.find(va_page);
  if (it == m.by_va_page.end()) return;
  // The bus address stays valid until the last lock goes. The by_bus_page entry is erased first
  // because its key is read through `it`.
  if (--it->second.locks > 0) return;
  m.by_bus_page.erase(it->second.bus_page);
  m.by_va_page.erase(it);
}

// Whether this pool allocation is one the test asked to fail.
bool pool_fails(Memory& m) {
  // Skips are used up before failures: after fail_pool(2, 1) two allocations succeed, the third
  // fails and later ones succeed. allocate_pool and allocate_mdl draw on the same counters.
  if (m.pool_skip > 0) {
    m.pool_skip--;
    return false;
  }
  if (m.pool_fail > 0) {
    m.pool_fail--;
    return true;
  }
  return false;
}

// The host address behind a bus address and the bytes valid from there; null
// when nothing is there.
uint8_t* resolve(Memory& m, uint32_t bus, uint32_t* room) {
  // upper_bound finds the first buffer starting beyond `bus`, so the one before it is the sole
  // candidate. For a buffer at 0xC0000000 of length 0x1800, address 0xC0001000 gives a room of
  // 0x800. The exact length is tested, so the tail of its last page counts as nothing there.
  auto c = m.common.upper_bound(bus);
  if (c != m.common.begin()) {
    --c;
    if (bus - c->first < c->second.length) {
      *room = c->second.length - (bus - c->first);
      return c->second.va + (bus - c->first);
    }
  }
  auto p = m.by_bus_page.find(bus / kPageSize);
  if (p == m.by_bus_page.end()) return nullptr;
  *room = kPageSize - bus % kPageSize;
  return reinterpret_cast<uint8_t*>(p->second * kPageSize + bus % kPageSize);
}

// Splits a transfer wherever the host memory behind it may change, since neighbouring bus pages
// can belong to unrelated virtual pages. `copy` gets the host pointer, the offset into the
// caller's data and the chunk size; a null host marks a stray chunk.
template <typename Copy>
void bus_access(uint32_t bus, uint32_t length, bool write, Copy copy) {
  std::lock_guard<std::recursive_mutex> g(detail::kernel_lock());
  Memory& m = memory();
  uint32_t done = 0;
  while (done < length) {
    uint32_t addr = bus + done;
    uint32_t room = 0;
    uint8_t* host = resolve(m, addr, &room);
    uint32_t chunk = length - done;
    if (!host) {
      room = kPageSize - addr % kPageSize;
      if (chunk > room) chunk = room;
      // Extends the last record when this chunk continues it in the same direction. An access of
      // 0x2000 bytes at unlocked 0x10000800 runs as chunks of 0x800, 0x1000 and 0x800 but leaves
      // one record of 0x2000 bytes.
      if (!m.strays.empty() && m.strays.back().write == write &&
          m.strays.back().bus_address + m.strays.back().length == addr)
        m.strays.back().length += chunk;
      else
        m.strays.push_back(StrayAccess{addr, chunk, write});
      copy(nullptr, done, chunk);
    } else {
      if (chunk > room) chunk = room;
      copy(host, done, chunk);
    }
    done += chunk;
    if (addr + chunk < addr) break;  // the bus ends at 4 GB
  }
}

}  // namespace

// ---- Pool ---------------------------------------------------------------------------
void* allocate_pool(PoolType, size_t bytes, uint32_t) {
  std::lock_guard<std::recursive_mutex> g(detail::kernel_lock());
  Memory& m = memory();
  if (pool_fails(m)) return nullptr;
  // A request for zero bytes still gets a block of its own, so null means failure and nothing
  // else.
  void* p = malloc(bytes ? bytes : 1);
  if (!p) return nullptr;
  // Pool memory is not cleared: stale bytes show a driver that reads what it never wrote.
  memset(p, 0xA5, bytes);
  m.pool.insert(p);
  return p;
}

void free_pool(void* block) {
  if (!block) return;
  std::lock_guard<std::recursive_mutex> g(detail::kernel_lock());
  memory().pool.erase(block);
  free(block);
}

void fail_pool(int skip, int count) {
  std::lock_guard<std::recursive_mutex> g(detail::kernel_lock());
  memory().pool_skip = skip;
  memory().pool_fail = count;
}

long live_pool_blocks() {
  std::lock_guard<std::recursive_mutex> g(detail::kernel_lock());
  return static_cast<long>(memory().pool.size());
}

// ---- MDLs and page locks -----------------------------------------------------------------
Mdl* allocate_mdl(void* va, uint32_t length) {
  if (!length) return nullptr;
  std::lock_guard<std::recursive_mutex> g(detail::kernel_lock());
  Memory& m = memory();
  if (pool_fails(m)) return nullptr;
  auto* mdl = new Mdl{nullptr, va, length, 0, new MdlPages};
  m.mdls++;
  return mdl;
}

Status probe_and_lock_pages(Mdl* mdl, AccessMode, LockOperation) {
  // An MDL holds at most one lock on each of its pages, so locking it again is refused until
  // unlock_pages has run.
  if (!mdl || mdl->locked) return kInvalidParameter;
  uintptr_t start = reinterpret_cast<uintptr_t>(mdl->start_va);
  // The second test catches a buffer whose end wraps round the address space, which would put
  // `last` before `first`.
  if (!start || start + mdl->byte_count < start) return kInvalidUserBuffer;
  std::lock_guard<std::recursive_mutex> g(detail::kernel_lock());
  Memory& m = memory();
  // The last page is that of the final byte, not of the byte after it. A buffer at 0x1FF0 of 0x20
  // bytes ends at 0x200F and locks pages 1 and 2; one ending exactly on a page boundary doesn't
  // lock the page beyond.
  uintptr_t first = start / kPageSize, last = (start + mdl->byte_count - 1) / kPageSize;
  mdl->pages->bus_pages.clear();
  for (uintptr_t p = first; p <= last; ++p) lock_page(m, p, mdl->pages);
  mdl->locked = 1;
  return kSuccess;
}

void unlock_pages(Mdl* mdl) {
  if (!mdl || !mdl->locked) return;
  std::lock_guard<std::recursive_mutex> g(detail::kernel_lock());
  Memory& m = memory();
  uintptr_t first = reinterpret_cast<uintptr_t>(mdl->start_va) / kPageSize;
  // The page count comes from the recorded list, so exactly the pages that were locked are
  // released. The list must be cleared after this loop, not before.
  for (size_t i = 0; i < mdl->pages->bus_pages.size(); ++i) unlock_page(m, first + i);
  mdl->pages->bus_pages.clear();
  mdl->locked = 0;
}

void free_mdl(Mdl* mdl) {
  if (!mdl) return;
  // Unlocking comes first because it needs the page list deleted below; it does nothing if the MDL
  // isn't locked. Otherwise the page locks would outlive the MDL.
  unlock_pages(mdl);
  std::lock_guard<std::recursive_mutex> g(detail::kernel_lock());
  delete mdl->pages;
  delete mdl;
  memory().mdls--;
}

// Driver and caller share one address space here, so the system address is the caller's own
// pointer, given out only while the pages are locked.
void* mdl_system_address(Mdl* mdl) { return mdl && mdl->locked ? mdl->start_va : nullptr; }

int live_mdls() {
  std::lock_guard<std::recursive_mutex> g(detail::kernel_lock());
  return memory().mdls;
}

// Counts distinct pages, not locks: two MDLs over the same page add one.
int locked_pages() {
  std::lock_guard<std::recursive_mutex> g(detail::kernel_lock());
  return static_cast<int>(memory().by_va_page.size());
}

bool page_locked(const void* va) {
  std::lock_guard<std::recursive_mutex> g(detail::kernel_lock());
  return memory().by_va_page.count(reinterpret_cast<uintptr_t>(va) / kPageSize) != 0;
}

// Affects pages placed from now on; pages already locked keep their bus addresses. The cursor
// moves to the next multiple of 0x100, so 0x10006 becomes 0x10100.
void set_page_placement(Placement placement, uint32_t run_pages) {
  std::lock_guard<std::recursive_mutex> g(detail::kernel_lock());
  Memory& m = memory();
  m.placed_in_run = 0;
  m.run_pages = run_pages ? run_pages : 1;
  if (placement == Placement::ZeroFirst) {
    m.zero_armed = true;
    m.placement = Placement::Contiguous;
  } else {
    m.zero_armed = false;
    m.placement = placement;
  }
  // Each placement starts on a fresh stretch of the bus, so runs begin where they should.
  m.next_bus_page = (m.next_bus_page + 0x100) & ~0xFFu;
  if (m.next_bus_page > kLastUserBusPage) m.next_bus_page = kFirstUserBusPage;
}

// ---- DMA adapters and common buffers ----------------------------------------------------------
DmaAdapter* get_dma_adapter(DeviceObject* physical, const DeviceDescription* description, uint32_t* map_registers) {
  std::lock_guard<std::recursive_mutex> g(detail::kernel_lock());
  Memory& m = memory();
  // An injected failure is used up before the description is looked at, so a call with an
  // unsuitable description consumes one too.
  if (m.adapter_fail > 0) {
    m.adapter_fail--;
    return nullptr;
  }
  if (!description || !description->master || !description->scatter_gather) return nullptr;
  m.adapters++;
  // In and out: the caller passes the number it wants and reads back at most 256, so 300 becomes
  // 256 and 16 stays 16.
  if (map_registers && *map_registers > 256) *map_registers = 256;
  return new DmaAdapter{physical, description->maximum_length};
}

void put_dma_adapter(DmaAdapter* adapter) {
  if (!adapter) return;
  std::lock_guard<std::recursive_mutex> g(detail::kernel_lock());
  memory().adapters--;
  delete adapter;
}

void* allocate_common_buffer(DmaAdapter* adapter, uint32_t length, uint64_t* bus_address, bool) {
  std::lock_guard<std::recursive_mutex> g(detail::kernel_lock());
  Memory& m = memory();
  if (!adapter || !length) return nullptr;
  if (m.common_fail > 0) {
    m.common_fail--;
    return nullptr;
  }
  uint32_t span = (length + kPageSize - 1) & ~(kPageSize - 1);
  uint64_t base = kCommonBusBase;
  // First fit over buffers sorted by bus address. With 0x1800 bytes at 0xC0000000 and another
  // buffer at 0xC0004000, a request for 0x2000 moves base to 0xC0002000, ends exactly at
  // 0xC0004000 and takes the gap. Base is 64-bit so that an end at 4 GB doesn't wrap to 0.
  for (auto& [start, buf] : m.common) {
    if (base + span <= start) break;
    uint64_t end = static_cast<uint64_t>(start) + ((buf.length + kPageSize - 1) & ~(kPageSize - 1));
    if (end > base) base = end;
  }
  if (base + span > 0x100000000ull) return nullptr;
  auto* va = static_cast<uint8_t*>(malloc(length));
  if (!va) return nullptr;
  memset(va, 0xA5, length);
  m.common[static_cast<uint32_t>(base)] = CommonBuffer{va, length};
  *bus_address = base;
  return va;
}

void free_common_buffer(DmaAdapter*, uint32_t, uint64_t bus_address, void* va, bool) {
  std::lock_guard<std::recursive_mutex> g(detail::kernel_lock());
  Memory& m = memory();
  auto it = m.common.find(static_cast<uint32_t>(bus_address));
  // Both the bus address and the pointer must match the record made at allocation; otherwise
  // nothing is freed. The adapter and length aren't consulted.
  if (it == m.common.end() || it->second.va != va) return;
  free(it->second.va);
  m.common.erase(it);
}

// Gives the bus address of current_va and cuts *length to the part that is contiguous on the bus,
// so a caller repeats with an advanced address until its transfer is covered. A zero *length marks
// failure; a returned 0 alone doesn't, since a page may lie at bus address 0.
uint64_t map_transfer(DmaAdapter* adapter, Mdl* mdl, void*, void* current_va, uint32_t* length, bool) {
  if (!adapter || !mdl || !mdl->locked || !length) {
    if (length) *length = 0;
    return 0;
  }
  uintptr_t start = reinterpret_cast<uintptr_t>(mdl->start_va);
  uintptr_t cur = reinterpret_cast<uintptr_t>(current_va);
  if (cur < start || cur - start >= mdl->byte_count) {
    *length = 0;
    return 0;
  }
  uint32_t remaining = mdl->byte_count - static_cast<uint32_t>(cur - start);
  uint32_t want = *length < remaining ? *length : remaining;
  const auto& pages = mdl->pages->bus_pages;
  size_t i = cur / kPageSize - start / kPageSize;
  uint32_t bus = pages[i] * kPageSize + static_cast<uint32_t>(cur % kPageSize);
  uint32_t run = kPageSize - static_cast<uint32_t>(cur % kPageSize);
  // Joins pages while their bus numbers follow on. With start and current_va at 0x1F00, 0x1800
  // bytes and bus pages 5, 6, 9, the address is 0x5F00 and the run grows from 0x100 to 0x1100,
  // then stops at 9. The next call, at 0x3000, gives 0x9000 and the last 0x700 bytes.
  while (run < want && i + 1 < pages.size() && pages[i + 1] == pages[i] + 1) {
    run += kPageSize;
    ++i;
  }
  *length = run < want ? run : want;
  return bus;
}

void fail_dma_adapter(int count) {
  std::lock_guard<std::recursive_mutex> g(detail::kernel_lock());
  memory().adapter_fail = count;
}

void fail_common_buffer(int count) {
  std::lock_guard<std::recursive_mutex> g(detail::kernel_lock());
  memory().common_fail = count;
}

int live_dma_adapters() {
  std::lock_guard<std::recursive_mutex> g(detail::kernel_lock());
  return memory().adapters;
}

int live_common_buffers() {
  std::lock_guard<std::recursive_mutex> g(detail::kernel_lock());
  return static_cast<int>(memory().common.size());
}

// ---- The bus -----------------------------------------------------------------------------------
void bus_write(uint32_t bus_address, const void* data, uint32_t length) {
  const auto* src = static_cast<const uint8_t*>(data);
  bus_access(bus_address, length, true, [&](uint8_t* host, uint32_t offset, uint32_t n) {
    if (host) memcpy(host, src + offset, n);
  });
}

void bus_read(uint32_t bus_address, void* data, uint32_t length) {
  auto* dst = static_cast<uint8_t*>(data);
  bus_access(bus_address, length, false, [&](uint8_t* host, uint32_t offset, uint32_t n) {
    if (host)
      memcpy(dst + offset, host, n);
    else
      memset(dst + offset, 0, n);
  });
}

std::vector<StrayAccess> stray_accesses() {
  std::lock_guard<std::recursive_mutex> g(detail::kernel_lock());
  return memory().strays;
}

void clear_stray_accesses() {
  std::lock_guard<std::recursive_mutex> g(detail::kernel_lock());
  memory().strays.clear();
}

}  // namespace kn

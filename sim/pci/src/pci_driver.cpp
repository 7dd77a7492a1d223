// The simulated drivers of the PCI card, the ISA card and the ECP port: the
// kernel driver's and the virtual drivers' requests with their blocks, and
// the ECP driver's frame ring in its buffer.
#include <algorithm>
#include <atomic>
#include <cstring>
#include <map>
#include <mutex>

#include "sim/pci_card.h"

namespace sim {

// A word that the input does not fully cover reads as 0: a 12-byte block has words 0 to 2, and
// word 3 gives 0. Handlers that must tell a missing word from a zero check the block size first.
uint32_t Request::word(size_t i) const {
  uint32_t w = 0;
  if (in.size() >= (i + 1) * 4) memcpy(&w, in.data() + i * 4, 4);
  return w;
}

namespace {

// Derived from the device name. It decides which request set answers, kernel() or vxd(), and where
// register accesses end up.
enum class Kind { PciKernel, PciVxd, IsaKernel, IsaVxd, EcpVxd };

struct Kernel_register_code {
  uint32_t write, read, bytes;
};
// Each row pairs the write and read codes of one access width. The row number is also the width
// selector in word 2 of requests 0xA001 and 0xA003, so the order of the rows matters: selector 4
// means 2 bytes.
constexpr Kernel_register_code kRegisterCodes[6] = {
    {0xC350A480, 0xC3506440, 1}, {0xC350A484, 0xC3506444, 2}, {0xC350A488, 0xC3506448, 4},
    {0xC3508158, 0xC350654C, 1}, {0xC350A55C, 0xC3506550, 2}, {0xC350A560, 0xC3506554, 4},
};

// Answer blocks are made of 32-bit words, so only the low 32 bits of a pointer are kept.
uint32_t addr(const void* p) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p)); }

}  // namespace

// One object serves all the device names of a system and is also the memory that the cards' DMA
// writes to. It is shared, so it can outlive the system; entry points that need the system
// therefore test sys_ first.
class SimPciSystem::Driver : public os::DeviceDriver, public PciCard::Memory {
 public:
  explicit Driver(SimPciSystem* sys) : sys_(sys) {}
  // The system is gone: handles still open on its names fail from now on.
  void detach() { sys_ = nullptr; }
  SimPciSystem* sysp() const { return sys_.load(); }

  // The attempt is recorded before the removal check, so opens() also lists opens that were
  // refused because the device was removed.
  bool open(os::DeviceHandle h, const std::string& name, const os::DeviceOpen& how) override {
    if (!sys_) return false;
    std::lock_guard<std::mutex> g(lock_);
    opens_.push_back(SimPciSystem::Open{name, how});
    if (sysp()->faults_.removed()) return false;
    handles_[h] = Handle{name, card_of(name)};
    return true;
  }
  // Needs no system, so a handle can still be closed after detach().
  void close(os::DeviceHandle h, const std::string&) override {
    std::lock_guard<std::mutex> g(lock_);
    handles_.erase(h);
  }
  int open_handles() {
    std::lock_guard<std::mutex> g(lock_);
    return static_cast<int>(handles_.size());
  }

  // Copies the input, records the request, applies scripted faults and then hands over to the
  // request set of the device. The copy matters when a caller passes the same memory as input and
  // output. Recording comes before the fault check, so failed requests show up in requests() too.
  bool ioctl(os::DeviceHandle h, const std::string& name, uint32_t code, const void* in, uint32_t in_size,
             void* out, uint32_t out_size, uint32_t* returned) override {
    if (!sys_) return false;
    Request r{name, code, {}, out_size};
    if (in && in_size) r.in.assign(static_cast<const uint8_t*>(in), static_cast<const uint8_t*>(in) + in_size);
    {
      std::lock_guard<std::mutex> g(lock_);
      requests_.push_back(r);
    }
    if (sysp()->faults_.check(code) != Fault::None) return false;
    Kind kind = kind_of(name);
    int card;
    {
      // The lock is released again before the handlers run, because request 0xB009 takes it itself
      // and a std::mutex must not be locked twice by one thread.
      std::lock_guard<std::mutex> g(lock_);
      // The card stored with the handle wins over the one in the name, since 0xB009 can move a
      // handle to another board.
      card = handles_.count(h) ? handles_[h].card : card_of(name);
    }
    Call c{h, kind, card, r, out, out_size, returned};
    switch (kind) {
      case Kind::PciKernel:
      case Kind::IsaKernel: return kernel(c);
      default: return vxd(c);
    }
  }

  std::vector<Request> requests() {
    std::lock_guard<std::mutex> g(lock_);
    return requests_;
  }
  std::vector<SimPciSystem::Open> opens() {
    std::lock_guard<std::mutex> g(lock_);
    return opens_;
  }
  // Only the request list is emptied; the record of opens stays.
  void clear() {
    std::lock_guard<std::mutex> g(lock_);
    requests_.clear();
  }

  // Physical memory the card's DMA reaches: the driver buffer and a locked host buffer.
  uint8_t* host(uint32_t physical, uint32_t length) override {
    if (!sys_) return nullptr;
    uint32_t base = sysp()->buffer_physical();
    if (physical >= base && physical - base + length <= sysp()->buffer_.size())
      return sysp()->buffer_.data() + (physical - base);
    // The second window is the locked host buffer, which the DMA sees from kHostPhysical on. An
    // address in neither window gives null, and PciCard::deliver then drops the bytes.
    if (host_buffer_ && physical >= kHostPhysical && physical - kHostPhysical + length <= host_bytes_)
      return host_buffer_ + (physical - kHostPhysical);
    return nullptr;
  }

 private:
  // Start of the made-up physical range for the locked host buffer. The piece lists of 0x8000200C
  // and 0x9007 hand out addresses from here, and host() turns them back into pointers.
  static constexpr uint32_t kHostPhysical = 0x30000000u;

  struct Handle {
    std::string name;
    int card;
  };
  // Holds the request by reference and the caller's pointers as they are, so it is valid only
  // while ioctl() runs.
  struct Call {
    os::DeviceHandle handle;
    Kind kind;
    int card;
    const Request& r;
    void* out;
    uint32_t out_size;
    uint32_t* returned;
    // Writes the answer words; fails when the caller's buffer is smaller.
    bool answer(const uint32_t* words, uint32_t bytes) const {
      // A larger buffer than needed is accepted, and an answer of no bytes needs no buffer at all.
      if (out_size < bytes || (!out && bytes)) return false;
      if (bytes) memcpy(out, words, bytes);
      *returned = bytes;
      return true;
    }
    // Success with nothing to hand back.
    bool done() const {
      *returned = 0;
      return true;
    }
  };

  // The comparison is with the lower-case spelling, so that is the form in which the name has to
  // arrive. What matches none of the four counts as the PCI kernel driver.
  static Kind kind_of(const std::string& name) {
    if (name == "\\\\.\\zyvxdpci.vxd") return Kind::PciVxd;
    if (name == "\\\\.\\zyisadev") return Kind::IsaKernel;
    if (name == "\\\\.\\zyvxdisa") return Kind::IsaVxd;
    if (name == "\\\\.\\zyvxdecp.vxd") return Kind::EcpVxd;
    return Kind::PciKernel;
  }
  // The last character picks the card: zypci3 gives 3, while zypcidev ends in a letter and gives
  // 0. The other drivers begin at card 0, and the virtual PCI driver picks its board later with
  // 0xB009.
  static int card_of(const std::string& name) {
    if (kind_of(name) != Kind::PciKernel) return 0;
    char last = name.empty() ? '0' : name.back();
    return (last >= '0' && last <= '7') ? last - '0' : 0;
  }

  // Null means that the request has no PCI card behind it. Callers then skip the card's state or
  // answer fixed values.
  PciCard* pci(const Call& c) {
    if (c.kind != Kind::PciKernel && c.kind != Kind::PciVxd) return nullptr;
    if (c.card < 0 || c.card >= sysp()->card_count()) return nullptr;
    return &sysp()->card(c.card);
  }
  void reg_write(const Call& c, uint32_t reg, uint32_t value, uint32_t width) {
    if (PciCard* p = pci(c)) return p->write(reg, value, width);
    // Read once into a local, because attach_ecp() may change the pointer between the test and the
    // call.
    ControllerLink* link = c.kind == Kind::EcpVxd ? ecp_link_.load() : nullptr;
    if (link) return link->write_register(reg, value, width);
    (c.kind == Kind::EcpVxd ? sysp()->ecp_regs_ : sysp()->isa_regs_).write(reg, value, width);
  }
  uint32_t reg_read(const Call& c, uint32_t reg, uint32_t width) {
    if (PciCard* p = pci(c)) return p->read(reg, width);
    ControllerLink* link = c.kind == Kind::EcpVxd ? ecp_link_.load() : nullptr;
    if (link) return link->read_register(reg, width);
    return (c.kind == Kind::EcpVxd ? sysp()->ecp_regs_ : sysp()->isa_regs_).read(reg, width);
  }

  // Answers the buffer query in the layout of the asking driver. The kernel form puts the physical
  // address in word 0, the process address in word 1 and the pages in word 3; the virtual drivers'
  // form uses words 5, 4 and 1. The 64 pages of a new system are reported as 128 to the ECP side.
  bool buffer_answer(const Call& c, bool vxd) {
    uint32_t size = static_cast<uint32_t>(c.r.in.size());
    // 316 bytes are the 79 words below. The short form of 24 bytes exists for the kernel drivers
    // only, and the output size must equal the input size.
    if ((size != 316 && !(size == 24 && !vxd)) || c.out_size != size) return false;
    uint32_t a[79] = {};
    if (vxd) {
      // The ECP driver counts its buffer in pages of 2048 bytes.
      a[1] = c.kind == Kind::EcpVxd ? static_cast<uint32_t>(sysp()->buffer_.size() / 2048) : sysp()->buffer_pages();
      a[4] = addr(sysp()->buffer());
      a[5] = sysp()->buffer_pages() ? sysp()->buffer_physical() : 0xFFFFFFFFu;
    } else {
      // Without a buffer the physical address is all ones, which keeps it apart from a real
      // address of 0.
      a[0] = sysp()->buffer_pages() ? sysp()->buffer_physical() : 0xFFFFFFFFu;
      a[1] = addr(sysp()->buffer());
      a[3] = sysp()->buffer_pages();
    }
    return c.answer(a, size);
  }

  // Tries the six register widths first, then the single requests. Requests that only reset or
  // count something succeed without a card too, and change nothing then.
  bool kernel(const Call& c) {
    const Request& r = c.r;
    for (int w = 0; w < 6; ++w) {
      const Kernel_register_code& rc = kRegisterCodes[w];
      if (r.code == rc.write) {
        // The block is a 4-byte register number followed by exactly as many value bytes as the
        // code is wide, so a 2-byte write takes 6 bytes and a block of 5 is refused.
        if (r.in.size() != 4 + rc.bytes) return false;
        uint32_t value = 0;
        memcpy(&value, r.in.data() + 4, rc.bytes);
        reg_write(c, r.word(0), value, rc.bytes);
        return c.done();
      }
      if (r.code == rc.read) {
        if (r.in.size() != 4 || c.out_size < rc.bytes || !c.out) return false;
        uint32_t value = reg_read(c, r.word(0), rc.bytes);
        memcpy(c.out, &value, rc.bytes);
        *c.returned = rc.bytes;
        return true;
      }
    }
    PciCard* p = pci(c);
    switch (r.code) {
      case 0xC350A504:
      case 0xC350A564: {
        uint32_t a[8] = {};
        if (p) {
          a[0] = p->interrupts;
          a[1] = p->error;
          a[2] = p->groups_done;
          a[3] = p->overrun;
          a[4] = p->groups_pending;
          a[5] = p->groups_total;
          a[6] = p->counter_a;
          a[7] = p->counter_b;
          // Reading the report starts a new period for the done count and the two flags. That
          // happens only if the answer fits, so a call with too small a buffer does not lose them.
          // Pending and total counts run on.
          if (c.out_size >= 32) p->groups_done = 0, p->error = false, p->overrun = false;
        }
        return c.answer(a, 32);
      }
      case 0xC350A510:  // restart the frame report
        // Unlike the report, this also forgets the pending groups. The total and the two counters
        // are left alone.
        if (p) p->groups_done = p->groups_pending = 0, p->error = p->overrun = false;
        return c.done();
      case 0xC350A51C:
        if (p) p->interrupts = 0;
        return c.done();
      case 0xC350A518:
        if (p) p->counter_a = 0;
        return c.done();
      case 0xC350A514:
        if (p) p->counter_b = 0;
        return c.done();
      case 0xC3506544: {
        uint32_t v = sysp()->driver_version;
        return c.answer(&v, 4);
      }
      case 0xC350644C: return buffer_answer(c, false);
      case 0xC3506400: {
        // Both block sizes get the same leading words; the 20-byte form just ends before word 5,
        // the second register family.
        if (c.out_size != 20 && c.out_size != 24) return false;
        uint32_t a[6] = {};
        if (p) {
          a[0] = p->bar();
          a[1] = 0x1000;
          a[2] = p->interrupt_line();
          a[3] = 1;
          a[4] = static_cast<uint32_t>(p->index());
          a[5] = p->second_register_family ? 1 : 0;
        } else {
          a[0] = 0x300;
          a[1] = 0x20;
          a[2] = 5;
        }
        return c.answer(a, c.out_size);
      }
      case 0xC3506548:
        // PciCard::deliver counts an interrupt only after this and only while kCardIrqEnable is
        // not 0.
        if (p) p->interrupt_armed = true;
        return c.done();
      case 0x80002000: {  // map the driver buffer into the process
        if (r.in.size() != 24) return false;
        // The caller names the buffer by the physical address that the buffer query gave it;
        // another address is refused.
        uint32_t a = r.word(2) == sysp()->buffer_physical() ? addr(sysp()->buffer()) : 0;
        if (!a) return false;
        return c.answer(&a, 4);
      }
      case 0x80002004: return r.in.size() == 4 ? c.done() : false;
      case 0x80002009:  // lock the host buffer given as the answer block
        if (r.in.size() != 4 || !c.out) return false;
        // Only the pointer is kept, so the caller's buffer must stay alive after this request for
        // as long as descriptors point into it.
        host_buffer_ = static_cast<uint8_t*>(c.out);
        host_bytes_ = c.out_size;
        *c.returned = 0;
        return true;
      // Lists the locked buffer as pairs of address and length, 8 bytes a pair, so 8192 bytes hold
      // 1024 of them. With pieces of 4096, a buffer of 10000 bytes gives lengths 4096, 4096 and
      // 1808; the pairs after that stay zero.
      case 0x8000200C: {
        if (r.in.size() != 8192 || c.out_size != 8192) return false;
        std::vector<uint32_t> a(2048, 0);
        uint32_t piece = sysp()->host_piece_bytes ? sysp()->host_piece_bytes : 4096;
        for (uint32_t off = 0, i = 0; host_buffer_ && off < host_bytes_ && i < 1024; off += piece, ++i) {
          a[2 * i] = kHostPhysical + off;
          a[2 * i + 1] = std::min(piece, host_bytes_ - off);
        }
        return c.answer(a.data(), 8192);
      }
      case 0xC350A50C:
        // Acknowledges one finished group. At 0 it stays 0, so extra calls do no harm.
        if (p && p->groups_pending) --p->groups_pending;
        return c.done();
      // Registers the user event as code, name, handle. The virtual drivers' 0xB007 sends the
      // handle first, then the code, and no name.
      case 0xC350A508:
        if (r.in.size() != 12) return false;
        sysp()->event_code = r.word(0);
        sysp()->event_name = r.word(1);
        sysp()->event_handle = r.word(2);
        {
          uint32_t a[3] = {};
          return c.out_size ? c.answer(a, 12) : c.done();
        }
      case 0xC350A5C8:
      case 0xC350A5CC: {
        if (r.in.size() != 12) return false;
        uint32_t a[3] = {r.word(0), r.word(1), r.word(2)};
        return c.answer(a, 12);
      }
      case 0xC350A5D0: return r.in.size() == 4 ? c.done() : false;
      default: return false;
    }
  }

  // Register accesses and counter resets use the card bound to the handle. Requests that carry a
  // board index in their block look that board up instead.
  bool vxd(const Call& c) {
    const Request& r = c.r;
    PciCard* p = pci(c);
    switch (r.code) {
      case 0xA001:
      case 0xA003: {
        if (r.in.size() != 12 || c.out_size != 12) return false;
        // Word 2 selects a row of kRegisterCodes. The block {0x15, 4, 1} writes 4 to register 0x15
        // with 2 bytes; a read brings its value back in word 1.
        uint32_t w = r.word(2);
        if (w > 5) return false;
        uint32_t bytes = kRegisterCodes[w].bytes;
        uint32_t a[3] = {r.word(0), r.word(1), r.word(2)};
        if (r.code == 0xA001)
          reg_write(c, r.word(0), r.word(1), bytes);
        else
          a[1] = reg_read(c, r.word(0), bytes);
        return c.answer(a, 12);
      }
      // Same report as the kernel driver's 0xC350A504 but with its own word order, for the board
      // named in word 10. An unknown board is answered with zeros, not refused. The sizes are
      // checked before the counts are cleared, so a wrong block costs nothing.
      case 0xB000: {
        if (r.in.size() != 44 || c.out_size != 44) return false;
        PciCard* q = board(r.word(10));
        uint32_t a[11] = {};
        if (q) {
          a[0] = q->groups_done;
          a[1] = q->groups_total;
          a[2] = q->counter_a;
          a[3] = q->counter_b;
          a[4] = q->error;
          a[5] = q->overrun;
          a[9] = q->groups_pending;
          q->groups_done = 0, q->error = false, q->overrun = false;
        }
        return c.answer(a, 44);
      }
      case 0xB001:
        if (p) p->groups_done = p->groups_pending = 0, p->error = p->overrun = false;
        return c.done();
      case 0xB004:
        if (p) p->interrupts = 0;
        return c.done();
      case 0xB002:
        if (p) p->counter_a = 0;
        return c.done();
      case 0xB003:
        if (p) p->counter_b = 0;
        return c.done();
      case 0xB008: {
        if (r.in.size() != 4) return false;
        uint32_t v = sysp()->driver_version;
        return c.answer(&v, 4);
      }
      case 0x9005: return buffer_answer(c, true);
      // Binds the handle to the board in word 3, so later requests without a board index go there.
      case 0xB009: {
        if (r.in.size() != 16 || c.out_size != 16) return false;
        PciCard* q = board(r.word(3));
        if (c.kind == Kind::PciVxd && !q) return false;
        {
          std::lock_guard<std::mutex> g(lock_);
          if (q) handles_[c.handle].card = static_cast<int>(q->index());
        }
        // The shift binds tighter than the or: 0x1000 becomes 0x100 and then 0x80000100. A zero
        // stays zero, so an unused entry is not turned into an address.
        uint32_t a[4] = {r.word(0) ? 0x80000000u | r.word(0) >> 4 : 0, r.word(1) ? 0x80000000u | r.word(1) >> 4 : 0,
                         r.word(2) ? 0x80000000u | r.word(2) >> 4 : 0, r.word(3)};
        return c.answer(a, 16);
      }
      case 0x9006: {
        if (r.in.size() != 20 || c.out_size != 20) return false;
        uint32_t a[5] = {};
        if (c.kind == Kind::PciVxd) {
          PciCard* q = board(r.word(4));
          if (!q) return false;
          a[0] = q->bar();
          // The second address lies one 0x1000-byte window after the first, the window size that
          // the kernel driver reports in 0xC3506400.
          a[1] = q->bar() + 0x1000;
          a[3] = q->interrupt_line();
        } else {
          a[0] = 0x300;
          a[3] = 5;
        }
        a[4] = r.word(4);
        return c.answer(a, 20);
      }
      case 0x8001:
      case 0x8002: {
        if (r.in.size() != 8 || c.out_size != 8) return false;
        PciCard* q = board(r.word(1));
        if (!q) return false;
        // One code arms and the other disarms; the board comes from word 1, not from the handle.
        q->interrupt_armed = r.code == 0x8001;
        uint32_t a[2] = {r.word(0), r.word(1)};
        return c.answer(a, 8);
      }
      // Locks the host buffer given by address and length in words 1 and 2 and lists its pieces at
      // once. The caller keeps ownership, as with 0x80002009.
      case 0x9007: {
        if (r.in.size() != 12 || c.out_size != 8216) return false;
        host_buffer_ = reinterpret_cast<uint8_t*>(static_cast<uintptr_t>(r.word(1)));
        host_bytes_ = r.word(2);
        std::vector<uint32_t> a(8216 / 4, 0);
        uint32_t piece = sysp()->host_piece_bytes ? sysp()->host_piece_bytes : 4096;
        uint32_t n = 0;
        for (uint32_t off = 0; host_buffer_ && off < host_bytes_ && n < 1024; off += piece, ++n) {
          // Word 0 holds the count, so the pairs start at word 1: piece 0 fills words 1 and 2,
          // piece 1 words 3 and 4. The last possible piece, 1023, ends at word 2048 of 2054.
          a[1 + 2 * n] = kHostPhysical + off;
          a[2 + 2 * n] = std::min(piece, host_bytes_ - off);
        }
        a[0] = n;
        return c.answer(a.data(), 8216);
      }
      case 0x9008:
      case 0x9009: {
        if (r.in.size() != 32 || c.out_size != 32) return false;
        uint32_t a[8] = {r.word(0), r.word(1), r.word(2)};
        if (r.code == 0x9008)
          vxd_registers_[r.word(1)] = r.word(2);
        else
          a[2] = vxd_registers_[r.word(1)];
        return c.answer(a, 32);
      }
      case 0xB006:
        if (p && p->groups_pending) --p->groups_pending;
        return c.done();
      case 0x900A:
      case 0x900B:
      case 0x900C:
      case 0x900D:
      case 0x900E: return c.kind == Kind::EcpVxd && ecp_ring(c);
      case 0xB007: {
        if (r.in.size() != 8) return false;
        sysp()->event_handle = r.word(0);
        sysp()->event_code = r.word(1);
        uint32_t a[2] = {r.word(0), r.word(1)};
        return c.out_size ? c.answer(a, 8) : c.done();
      }
      default: return false;
    }
  }

  // The ECP driver's ring requests; each takes the board index.
  bool ecp_ring(const Call& c) {
    // Only the size of the block is checked. There is one ring, so the index in it makes no
    // difference here.
    if (c.r.in.size() != 4) return false;
    std::lock_guard<std::mutex> g(ring_lock_);
    switch (c.r.code) {
      case 0x900A: {  // the ring information
        const SimPciSystem::RingLayout& l = layout_;
        const uint32_t a[5] = {l.packed, l.frames_per_block, l.block_stride, l.gap, l.packed_stride};
        return c.answer(a, 20);
      }
      case 0x900B: return c.answer(&written_, 4);
      case 0x900C:  // enable: from slot 0, count 0
        ring_on_ = true;
        written_ = 0;
        return c.done();
      case 0x900D:
        // The count survives, so the frames written up to this point can still be read with
        // 0x900B.
        ring_on_ = false;
        return c.done();
      default:  // the oldest locked slot comes back
        // Just a count: write_ecp_frame() does not look at it, and a slot is overwritten when its
        // turn comes whether it was returned or not.
        ++returned_;
        return c.done();
    }
  }

  // The index is compared unsigned, so a huge value from a block gives null as well.
  PciCard* board(uint32_t index) {
    return index < static_cast<uint32_t>(sysp()->card_count()) ? &sysp()->card(static_cast<int>(index)) : nullptr;
  }

  // Null once the system has been destroyed; atomic because detach() may run while another thread
  // is in a request.
  std::atomic<SimPciSystem*> sys_;
  // Guards the handles, the requests and the opens. The ring has its own lock, so delivering
  // frames does not hold up opens.
  std::mutex lock_;
  std::map<os::DeviceHandle, Handle> handles_;
  std::vector<Request> requests_;
  std::vector<SimPciSystem::Open> opens_;
  std::map<uint32_t, uint32_t> vxd_registers_;
  // Borrowed from the caller and never freed here.
  uint8_t* host_buffer_ = nullptr;
  uint32_t host_bytes_ = 0;

 public:
  // ---- The ECP port's controller and ring ----
  std::atomic<ControllerLink*> ecp_link_{nullptr};
  // Guards the layout and the four ring values below it.
  mutable std::mutex ring_lock_;
  SimPciSystem::RingLayout layout_;
  bool ring_on_ = false;
  uint32_t written_ = 0, dropped_ = 0, returned_ = 0;

  // Puts one frame into the next slot, or counts it as dropped. With blocks of 3 frames, 400 bytes
  // a block and gaps of 20, frames of 100 bytes step by 120; slot 4 is the second one of block 1,
  // at 400 + 120 = 520.
  bool write_ecp_frame(const void* data, uint32_t bytes) {
    std::lock_guard<std::mutex> g(ring_lock_);
    SimPciSystem* sys = sysp();
    const uint64_t size = sys ? sys->buffer_.size() : 0;
    const bool blocks = layout_.frames_per_block != 0;
    const uint64_t per_block = blocks ? layout_.frames_per_block : 1;
    // Without blocks a slot is as long as the frame itself, so the frames lie back to back.
    const uint64_t stride = blocks ? layout_.block_stride : bytes;
    const uint64_t step = layout_.packed ? layout_.packed_stride : static_cast<uint64_t>(bytes) + layout_.gap;
    // Only whole blocks count: 262144 bytes hold 655 blocks of 400, which is 1965 slots. A stride
    // of 0 gives no slots instead of a division by zero.
    uint64_t slots = stride == 0 ? 0 : size / stride * per_block;
    if (slots > 0xFFFF) slots = 0xFFFF;
    if (!ring_on_ || bytes == 0 || slots == 0) {
      ++dropped_;
      return false;
    }
    // written_ keeps counting past the end of the ring and the remainder picks the slot, so frame
    // 1965 of 1965 slots lands in slot 0 again.
    const uint64_t slot = written_ % slots;
    const uint64_t offset = slot / per_block * stride + slot % per_block * step;
    // A frame longer than its place in the layout could run past the buffer from the last block,
    // so the end is checked for the actual slot.
    if (offset + bytes > size) {
      ++dropped_;
      return false;
    }
    std::memcpy(sys->buffer_.data() + offset, data, bytes);
    ++written_;
    return true;
  }
};

// Builds at most 8 cards, or one when the single device name is asked for. The names are
// registered last, when the cards, the buffer and the driver are ready for an open.
SimPciSystem::SimPciSystem(int cards, bool single_device_name) : isa_regs_(0xFFFF), ecp_regs_(0xFF) {
  if (single_device_name && cards > 1) cards = 1;
  for (int i = 0; i < cards && i < 8; ++i) cards_.push_back(std::make_unique<PciCard>(static_cast<uint32_t>(i)));
  buffer_.assign(64 * 4096, 0);
  driver_ = std::make_shared<Driver>(this);
  if (single_device_name && cards == 1)
    names_.push_back("\\\\.\\zypcidev");
  else
    for (int i = 0; i < card_count(); ++i) names_.push_back("\\\\.\\zypci" + std::to_string(i));
  names_.push_back("\\\\.\\ZYVXDPCI.VXD");
  names_.push_back("\\\\.\\zyisadev");
  names_.push_back("\\\\.\\zyvxdisa");
  names_.push_back("\\\\.\\ZYVXDECP.VXD");
  for (const std::string& n : names_) os::register_device(n, driver_);
}

// The names go first, so no new handle can appear; then the driver is cut off, and handles still
// open fail instead of reaching freed cards.
SimPciSystem::~SimPciSystem() {
  for (const std::string& n : names_) os::unregister_device(n);
  driver_->detach();
}

std::vector<Request> SimPciSystem::requests() const { return driver_->requests(); }

std::vector<Request> SimPciSystem::requests(uint32_t code) const {
  std::vector<Request> out;
  for (const Request& r : driver_->requests())
    if (r.code == code) out.push_back(r);
  return out;
}

void SimPciSystem::clear_requests() { driver_->clear(); }

// The driver is passed as the memory, so descriptors may point into the driver buffer or the
// locked host buffer.
int SimPciSystem::deliver(int i, const void* data, uint32_t bytes) {
  return card(i).deliver(static_cast<const uint8_t*>(data), bytes, driver_.get());
}

int SimPciSystem::open_handles() const { return driver_->open_handles(); }

// Null sends ECP register accesses back to the plain register file. The controller is not owned
// and must stay alive until it is replaced here.
void SimPciSystem::attach_ecp(ControllerLink* controller) { driver_->ecp_link_ = controller; }

// Changes the layout only. The count runs on in the new layout until 0x900C starts again from slot
// 0.
void SimPciSystem::set_ecp_ring(const RingLayout& layout) {
  std::lock_guard<std::mutex> g(driver_->ring_lock_);
  driver_->layout_ = layout;
}

bool SimPciSystem::deliver_ecp(const void* data, uint32_t bytes) { return driver_->write_ecp_frame(data, bytes); }

uint32_t SimPciSystem::ecp_frames_written() const {
  std::lock_guard<std::mutex> g(driver_->ring_lock_);
  return driver_->written_;
}
uint32_t SimPciSystem::ecp_frames_dropped() const {
  std::lock_guard<std::mutex> g(driver_->ring_lock_);
  return driver_->dropped_;
}
uint32_t SimPciSystem::ecp_frames_returned() const {
  std::lock_guard<std::mutex> g(driver_->ring_lock_);
  return driver_->returned_;
}

std::vector<SimPciSystem::Open> SimPciSystem::opens() const { return driver_->opens(); }

}  // namespace sim

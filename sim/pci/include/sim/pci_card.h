#pragma once
// The simulated PCI interface card and the simulated drivers behind its
// device names. The card has a register window: below 0x100 the controller's
// registers, which it forwards over its link mailbox to whatever controller is
// attached; from 0x100 its own interface, DMA and ring registers.
//
// SimPciSystem registers the card driver under "\\.\zypci0".."\\.\zypci<n-1>"
// (or the older "\\.\zypcidev" for a single card)
// and the Windows 9x "\\.\ZYVXDPCI.VXD", the ISA card driver under
// "\\.\zyisadev" and "\\.\zyvxdisa" and the ECP driver under
// "\\.\ZYVXDECP.VXD". Every request reaches a log with its blocks as received.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/device.h"
#include "sim/base.h"

namespace sim {

// ---- The controller on the card's link ---------------------------------------------
// What a simulated controller implements to sit on the card's link.
class ControllerLink {
 public:
  virtual ~ControllerLink() = default;
  virtual void write_register(uint32_t reg, uint32_t value, uint32_t width) = 0;
  virtual uint32_t read_register(uint32_t reg, uint32_t width) = 0;
  // A special output of the port (the card's register kCardSpecialOutput):
  // the controller's own message; ignored unless the controller takes it.
  virtual void special_output(uint32_t /*selector*/, uint32_t /*value*/) {}
};

// A controller that is only a register file: it keeps what it is written and
// answers it back, or what a test scripted. Controller simulators can start
// from it and give single registers behaviour with the file's hooks.
class RegisterController : public ControllerLink {
 public:
  RegisterFile& registers() { return regs_; }
  void write_register(uint32_t reg, uint32_t value, uint32_t width) override { regs_.write(reg, value, width); }
  uint32_t read_register(uint32_t reg, uint32_t width) override { return regs_.read(reg, width); }

 private:
  RegisterFile regs_;
};

// The card's mailbox to the controller: each controller-register access is
// one message. Without a controller, or when the link fails, a read answers
// all ones and the card raises its link-error flag.
class Mailbox {
 public:
  void attach(ControllerLink* controller) { controller_ = controller; }
  ControllerLink* controller() const { return controller_; }
  // false when the message did not get through.
  bool write(uint32_t reg, uint32_t value, uint32_t width);
  bool read(uint32_t reg, uint32_t width, uint32_t* value);
  // A special output, logged as a write of selector << 16 | value at the
  // card's special-output address.
  bool special_output(uint32_t selector, uint32_t value);
  AccessLog& log() { return log_; }
  FaultPlan& faults() { return faults_; }

 private:
  ControllerLink* controller_ = nullptr;
  AccessLog log_;
  FaultPlan faults_;
};

// ---- The card ---------------------------------------------------------------------
enum PciCardRegister : uint32_t {
  kCardInterfaceControl = 0x100,
  kCardInterfaceOption = 0x101,
  kCardId = 0x200,
  kCardStatus = 0x204,      // bits 0-7 flags (write 1 to clear), 16-31 read as ones
  kCardDmaControl = 0x208,  // bit 0 DMA on, bit 1 overwrite
  kCardIrqEnable = 0x20C,
  kCardRingIndex = 0x210,
  kCardLastGroup = 0x214,
  kCardDescSelect = 0x220,
  kCardDescAddress = 0x224,
  kCardDescLength = 0x228,
  kCardDescFlags = 0x22C,   // read: flags | 1 when its transfer completed
  kCardWpFirst = 0x230,
  kCardWpCount = 0x234,
  kCardWpCommand = 0x238,
  kCardSpecialOutput = 0x240,  // write: selector << 16 | value, handed to the controller
};
enum : uint32_t {
  kCardIdentity = 0x5A50C001,
  kStatusLinkError = 0x01,
  kStatusNewFrame = 0x02,
  kStatusOverrun = 0x10,
  kStatusIdle = 0xFFFF0000u,
  kDescDone = 0x01,
  kDescLastOfGroup = 0x02,
  kDescLastOfRing = 0x80,
  kMaxDescriptors = 1024,
};

struct Descriptor {
  uint32_t address = 0, length = 0, flags = 0;
  bool done = false;
  bool protected_ = false;
};

class PciCard {
 public:
  explicit PciCard(uint32_t index);

  uint32_t index() const { return index_; }
  RegisterFile& registers() { return regs_; }
  Mailbox& mailbox() { return mailbox_; }
  void attach(ControllerLink* controller) { mailbox_.attach(controller); }

  // The bus side of the register window, as the driver reaches it.
  void write(uint32_t reg, uint32_t value, uint32_t width);
  uint32_t read(uint32_t reg, uint32_t width);

  // Resources the driver reports.
  uint32_t bar() const { return 0xE0000000u + index_ * 0x10000u; }
  uint32_t interrupt_line() const { return 9 + index_; }
  bool second_register_family = false;

  const Descriptor& descriptor(uint32_t i) const { return desc_[i % kMaxDescriptors]; }
  uint32_t dma_control() const { return regs_.peek(kCardDmaControl); }

  // The controller sends `bytes` of frame data: the card moves them by DMA
  // into the ring, descriptor by descriptor, through `memory`. Returns the
  // number of ring groups completed.
  class Memory {
   public:
    virtual ~Memory() = default;
    // Host address of a physical range, or null when nothing is there.
    virtual uint8_t* host(uint32_t physical, uint32_t length) = 0;
  };
  int deliver(const uint8_t* data, uint32_t bytes, Memory* memory);

  // Counters the driver reads (its frame report).
  uint32_t groups_done = 0;     // since the last report
  uint32_t groups_pending = 0;  // finished and not yet handed back
  uint32_t groups_total = 0;
  uint32_t interrupts = 0;
  uint32_t counter_a = 0;       // interrupts serviced since cleared
  uint32_t counter_b = 0;       // groups lost to overruns since cleared
  bool error = false, overrun = false;
  bool interrupt_armed = false;

 private:
  void raise(uint32_t flags);
  uint32_t index_;
  RegisterFile regs_;
  Mailbox mailbox_;
  Descriptor desc_[kMaxDescriptors];
  uint32_t fill_offset_ = 0;  // bytes already in the current descriptor
};

// ---- The drivers ------------------------------------------------------------------------
// One request as a driver received it.
struct Request {
  std::string device;   // the name opened (lower case)
  uint32_t code;
  std::vector<uint8_t> in;  // the input block
  uint32_t out_size;
  uint32_t word(size_t i) const;  // word i of the input block (0 past its end)
};

class SimPciSystem {
 public:
  // `cards` PCI cards (at most 8); the ISA and ECP drivers are always there.
  // With `single_device_name` the kernel driver is the older one that serves
  // one card under "\\.\zypcidev" instead of "\\.\zypci0".
  explicit SimPciSystem(int cards, bool single_device_name = false);
  ~SimPciSystem();
  SimPciSystem(const SimPciSystem&) = delete;
  SimPciSystem& operator=(const SimPciSystem&) = delete;

  int card_count() const { return static_cast<int>(cards_.size()); }
  PciCard& card(int i) { return *cards_.at(static_cast<size_t>(i)); }
  // Registers of the ISA card and of the ECP port, by the address the driver is given.
  RegisterFile& isa_registers() { return isa_regs_; }
  RegisterFile& ecp_registers() { return ecp_regs_; }

  // ---- The ECP port's controller and frame ring ----
  // The controller behind the ECP port: the driver passes the port's
  // register reads and writes to it (null: to ecp_registers() again).
  void attach_ecp(ControllerLink* controller);
  // The ring information the ECP driver reports: frames_per_block frames
  // make a block, block k starts at k x block_stride of the driver buffer,
  // frame j of a block at j x packed_stride when packed, else at
  // j x (frame bytes + gap). All 0 (the default) reports no layout: frames
  // lie back to back from the buffer's start.
  struct RingLayout {
    uint32_t packed = 0, frames_per_block = 0, block_stride = 0, gap = 0, packed_stride = 0;
  };
  void set_ecp_ring(const RingLayout& layout);
  // A frame from the ECP port's controller. While the data path has the
  // ring enabled it goes into the next slot, round the ring, and is counted
  // as written; otherwise (or when no slot of its size fits the buffer) it
  // is dropped. Returns whether it was written.
  bool deliver_ecp(const void* data, uint32_t bytes);
  uint32_t ecp_frames_written() const;  // since the ring was last enabled
  uint32_t ecp_frames_dropped() const;
  uint32_t ecp_frames_returned() const;  // slots the data path handed back

  // Every request to any of the drivers, in order.
  std::vector<Request> requests() const;
  std::vector<Request> requests(uint32_t code) const;
  void clear_requests();
  // Faults by request code (FaultPlan::kAny for all); removal fails opens too.
  FaultPlan& faults() { return faults_; }

  uint32_t driver_version = 36;
  // The driver's frame buffer: physical and process address, pages of 4096.
  uint32_t buffer_physical() const { return 0x1F000000u; }
  uint32_t buffer_pages() const { return static_cast<uint32_t>(buffer_.size() / 4096); }
  uint8_t* buffer() { return buffer_.data(); }
  void set_buffer_pages(uint32_t pages) { buffer_.assign(pages * 4096u, 0); }
  // Piece size in which a locked host buffer is reported.
  uint32_t host_piece_bytes = 65536;

  // Frame data from card i's controller, through its DMA into the ring.
  int deliver(int card, const void* data, uint32_t bytes);

  // The last user event the driver was handed (code, name address, handle).
  uint32_t event_code = 0, event_name = 0, event_handle = 0;
  int open_handles() const;
  // Every open a driver was asked for: the name (lower case) and its arguments.
  struct Open {
    std::string device;
    os::DeviceOpen how;
  };
  std::vector<Open> opens() const;

  class Driver;

 private:
  friend class Driver;
  std::vector<std::unique_ptr<PciCard>> cards_;
  RegisterFile isa_regs_;
  RegisterFile ecp_regs_;
  std::vector<uint8_t> buffer_;
  std::shared_ptr<Driver> driver_;
  std::vector<std::string> names_;
  FaultPlan faults_;
};

}  // namespace sim
